// The presentation surfaces over the real module and a real window on an X
// server of the test's own: what HXPPresent shows, where, after a move and a
// resize, and what a destroyed window does to the blit.
#include "display_support.h"
#include "x_screen.h"

#include <gfx/hxp.h>
#include <platform_internal/display.h>
#include <platform_testing/ddraw_hooks.h>
#include <platform_testing/hooks.h>
#include <platform/user.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zv::test::PumpUntil;

// Lets the events of the next moments arrive and be handled.
void Settle() {
    // 150 milliseconds; the tests call it after a window change has been seen, so that the events
    // that follow it also arrive.
    zv::test::Settle(150ms);
}

// Maps the client area's top-left corner to screen coordinates, which is where the layer's
// clientRect is expected to begin.
POINT ClientOrigin(HWND hwnd) {
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    return origin;
}

// Red depends on x, green on y and blue on both, each wrapping at 256, so a shifted, swapped or
// mirrored image does not match; Pattern(7, 0) is 0x310007 (red 49, green 0, blue 7).
uint32_t Pattern(int x, int y) {
    return static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
           static_cast<uint32_t>((y * 5) & 0xFF) << 8 | static_cast<uint32_t>((x + y) & 0xFF);
}

// Row by row, width times height values, in the order ScreenPixels is compared against.
std::vector<uint32_t> PatternOf(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(Pattern(x, y));
    return pixels;
}

class WindowPresent : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen pixels are compared as raw 32-bit values, so any other screen depth cannot
        // match.
        ASSERT_EQ(zv::display::GetScreenFormat().bitsPerPixel, 32);
        // The function-local static registers the class only once per process; every later test
        // reuses it, since registering the same class name again would fail.
        static const ATOM registered = [] {
            WNDCLASSA windowClass = {};
            windowClass.lpfnWndProc = DefWindowProcA;
            windowClass.lpszClassName = "ZevraPresentTest";
            return RegisterClassA(&windowClass);
        }();
        ASSERT_NE(registered, 0);
        // Placed at 60, 40 with an outer size of 200 by 150; the client area is smaller by the
        // frame.
        hwnd = CreateWindowExA(0, "ZevraPresentTest", "Present", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               60, 40, 200, 150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // Waits until the window is mapped, then lets its first events settle before the layer
        // reads its position.
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != 0; }));
        Settle();

        // The layer's global state is reset before HXPInitialize, so nothing left by an earlier
        // test is seen.
        g_hxp = GraphicsState{};
        ASSERT_EQ(HXPInitialize(), 1);
        HXPSetPreferRgb(1);
    }

    // The layer is cleaned up and its libraries freed before the window goes; the window is
    // destroyed only if the test has not already done so.
    void TearDown() override {
        HXPCleanup();
        HXPFreeLibraries();
        g_hxp = GraphicsState{};
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }

    // Draws the pattern, its colours flipped by the tint, into the whole
    // back surface.
    static void PaintBackSurface(uint32_t tint = 0) {
        // Writes 4 bytes per pixel, which is why the format must be 32 bits; the whole surface is
        // painted, using the size and pitch the lock reports.
        DDSURFACEDESC desc = {};
        desc.dwSize = DDSURFACEDESC_SIZE;
        ASSERT_EQ(g_hxp.backSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        ASSERT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                const uint32_t pixel = Pattern(static_cast<int>(x), static_cast<int>(y)) ^ tint;
                std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, &pixel,
                            4);
            }
        ASSERT_EQ(g_hxp.backSurface->Unlock(desc.lpSurface), DD_OK);
    }

    // True once the client area shows the pattern where the layer believes
    // it to be.
    static bool ClientAreaShowsThePattern(uint32_t tint = 0) {
        // The expectation uses the layer's own width, height and clientRect, so a wrong size or
        // origin fails even when the pixels are right; it returns a bool so that PumpUntil can
        // poll it.
        std::vector<uint32_t> pattern = PatternOf(g_hxp.width, g_hxp.height);
        for (uint32_t& pixel : pattern)
            pixel ^= tint;
        return ScreenPixels(g_hxp.clientRect) == pattern;
    }

    // Looked up in the module the layer itself loaded; it is null unless that module is the test
    // build.
    static LoseSurfaceFn LoseHook() {
        return reinterpret_cast<LoseSurfaceFn>(
            GetProcAddress(g_hxp.ddrawModule, kLoseSurfaceEntryPoint));
    }

    // A strip just left of the client area and as tall.
    static RECT LeftOfClientArea() {
        // Four pixels wide: for a client area starting at x = 61 the strip covers 57 up to 61.
        const RECT& r = g_hxp.clientRect;
        return {r.left - 4, r.top, r.left, r.bottom};
    }

    // The layer loads the test build of "ddraw.dll", which can lose a surface.
    zv::testing::ModuleSearchDir testBuild{ZV_TEST_HOOK_MODULES_DIR};
    HWND hwnd = nullptr;
    zv::testing::DebugCapture debug;
};

TEST_F(WindowPresent, TheBackSurfaceAppearsInTheClientAreaAndFollowsAMove) {
    // The layer's size must match GetClientRect, and its clientRect must start at the client
    // area's screen origin.
    ASSERT_EQ(CreateDirectDrawWin(hwnd), 1);
    RECT client = {};
    GetClientRect(hwnd, &client);
    POINT origin = ClientOrigin(hwnd);
    EXPECT_EQ(g_hxp.width, client.right);
    EXPECT_EQ(g_hxp.height, client.bottom);
    EXPECT_EQ(g_hxp.clientRect.left, origin.x);
    EXPECT_EQ(g_hxp.clientRect.top, origin.y);

    PaintBackSurface();
    // Captured before the present so that any write outside the client area shows up as a change.
    const std::vector<uint32_t> besideBefore = ScreenPixels(LeftOfClientArea());
    // Rendering is enabled before the first present.
    HXPSetRenderEnabled(1);
    ASSERT_EQ(HXPPresent(), 1);
    EXPECT_TRUE(PumpUntil([] { return ClientAreaShowsThePattern(); }));
    // Nothing lands outside the client area.
    EXPECT_EQ(ScreenPixels(LeftOfClientArea()), besideBefore);

    const RECT before = g_hxp.clientRect;
    // Moves the window without resizing it; the position is changed, while the size of 200 by 150
    // stays the same.
    MoveWindow(hwnd, 300, 260, 200, 150, TRUE);
    // Waits for the new origin to be visible, then settles, before the layer is told of the move.
    ASSERT_TRUE(PumpUntil([&] { return ClientOrigin(hwnd).x != before.left; }));
    Settle();
    // After HXPMoveWindow the origin follows the window while the size stays that of the earlier
    // rectangle, so a move builds nothing new.
    EXPECT_EQ(HXPMoveWindow(hwnd), 1);
    origin = ClientOrigin(hwnd);
    EXPECT_EQ(g_hxp.clientRect.left, origin.x);
    EXPECT_EQ(g_hxp.clientRect.top, origin.y);
    EXPECT_EQ(g_hxp.width, before.right - before.left);
    EXPECT_EQ(g_hxp.height, before.bottom - before.top);
    ASSERT_EQ(HXPPresent(), 1);
    EXPECT_TRUE(PumpUntil([] { return ClientAreaShowsThePattern(); }));
}

TEST_F(WindowPresent, AResizeBuildsSurfacesOfTheNewSize) {
    ASSERT_EQ(CreateDirectDrawWin(hwnd), 1);
    HXPSetRenderEnabled(1);
    // Grows the outer size to 260 by 190, so the client size differs from the layer's.
    MoveWindow(hwnd, 60, 40, 260, 190, TRUE);
    // Polls until the new client width is visible, so the resize call below sees the final size.
    ASSERT_TRUE(PumpUntil([&] {
        RECT client = {};
        GetClientRect(hwnd, &client);
        return client.right != g_hxp.width;
    }));
    Settle();
    RECT client = {};
    GetClientRect(hwnd, &client);

    // The layer is given the new client size; the back surface's own description must report it,
    // not just the layer's fields.
    ASSERT_EQ(HXPResizeWindow(hwnd, client.right, client.bottom), 1);
    EXPECT_EQ(g_hxp.width, client.right);
    EXPECT_EQ(g_hxp.height, client.bottom);
    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(g_hxp.backSurface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(client.right));
    EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(client.bottom));

    PaintBackSurface();
    ASSERT_EQ(HXPPresent(), 1);
    EXPECT_TRUE(PumpUntil([] { return ClientAreaShowsThePattern(); }));
}

TEST_F(WindowPresent, ALostPrimarySurfaceIsRestoredBeforeThePresent) {
    ASSERT_EQ(CreateDirectDrawWin(hwnd), 1);
    HXPSetRenderEnabled(1);
    LoseSurfaceFn lose = LoseHook();
    ASSERT_NE(lose, nullptr);
    // Losing the primary through the hook, and then seeing a direct Blt fail with
    // DDERR_SURFACELOST, proves the loss took effect before HXPRestoreSurfaces is asked to undo
    // it.
    ASSERT_EQ(lose(g_hxp.primarySurface), DD_OK);
    RECT source = {0, 0, g_hxp.width, g_hxp.height};
    EXPECT_EQ(g_hxp.primarySurface->Blt(&g_hxp.clientRect, g_hxp.backSurface, &source, DDBLT_WAIT,
                                        nullptr),
              DDERR_SURFACELOST);

    EXPECT_EQ(HXPRestoreSurfaces(), 1);
    PaintBackSurface();
    ASSERT_EQ(HXPPresent(), 1);
    EXPECT_TRUE(PumpUntil([] { return ClientAreaShowsThePattern(); }));
}

// From its first present on, the back surface's pixels are in memory the
// server reads directly; they must survive the move, keep arriving frame
// after frame, and come back after a loss.
TEST_F(WindowPresent, TheBackSurfaceKeepsItsPixelsAcrossPresentsAndALoss) {
    ASSERT_EQ(CreateDirectDrawWin(hwnd), 1);
    HXPSetRenderEnabled(1);
    PaintBackSurface();
    ASSERT_EQ(HXPPresent(), 1);
    ASSERT_TRUE(PumpUntil([] { return ClientAreaShowsThePattern(); }));

    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(g_hxp.backSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Checks the first row at x = 7 against Pattern(7, 0).
    const auto* row = static_cast<const uint32_t*>(desc.lpSurface);
    EXPECT_EQ(row[7], Pattern(7, 0));
    // The last row is found through lPitch, and its last pixel must hold Pattern(width - 1, height
    // - 1).
    const auto* last = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(desc.lpSurface) + (desc.dwHeight - 1) * desc.lPitch);
    EXPECT_EQ(last[desc.dwWidth - 1],
              Pattern(static_cast<int>(desc.dwWidth) - 1, static_cast<int>(desc.dwHeight) - 1));
    ASSERT_EQ(g_hxp.backSurface->Unlock(desc.lpSurface), DD_OK);

    // Three presents in a row with different tints, each of which must reach the screen.
    for (uint32_t tint : {0x00FF00u, 0xFF0000u, 0x0000FFu}) {
        PaintBackSurface(tint);
        ASSERT_EQ(HXPPresent(), 1);
        EXPECT_TRUE(PumpUntil([&] { return ClientAreaShowsThePattern(tint); })) << tint;
    }

    LoseSurfaceFn lose = LoseHook();
    ASSERT_NE(lose, nullptr);
    // A restored surface has new memory, so it is painted again (with a tint of 0x808080) before
    // the present that must show it.
    ASSERT_EQ(lose(g_hxp.backSurface), DD_OK);
    ASSERT_EQ(g_hxp.backSurface->Restore(), DD_OK);
    PaintBackSurface(0x808080);
    ASSERT_EQ(HXPPresent(), 1);
    EXPECT_TRUE(PumpUntil([] { return ClientAreaShowsThePattern(0x808080); }));
}

// After the first present only what changed is put: a write through a
// locked rectangle must still reach the window, and nothing else change.
TEST_F(WindowPresent, WhatALockedRectangleChangedIsShownByTheNextPresent) {
    ASSERT_EQ(CreateDirectDrawWin(hwnd), 1);
    HXPSetRenderEnabled(1);
    PaintBackSurface();
    ASSERT_EQ(HXPPresent(), 1);
    ASSERT_TRUE(PumpUntil([] { return ClientAreaShowsThePattern(); }));

    constexpr uint32_t kTint = 0xFFFFFF;
    // A rectangle 9 by 5 pixels, placed a third of the way across and a quarter of the way down;
    // each step moves it 20 pixels to the right.
    RECT area = {g_hxp.width / 3, g_hxp.height / 4, g_hxp.width / 3 + 9, g_hxp.height / 4 + 5};
    // Each step writes only inside a locked rectangle, then presents.
    for (int step = 0; step < 3; ++step) {
        DDSURFACEDESC desc = {};
        desc.dwSize = DDSURFACEDESC_SIZE;
        ASSERT_EQ(g_hxp.backSurface->Lock(&area, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x) {
                const uint32_t pixel = Pattern(x, y) ^ kTint;
                std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + (y - area.top) * desc.lPitch +
                                (x - area.left) * 4,
                            &pixel, 4);
            }
        ASSERT_EQ(g_hxp.backSurface->Unlock(desc.lpSurface), DD_OK);
        ASSERT_EQ(HXPPresent(), 1);
        std::vector<uint32_t> expected = PatternOf(g_hxp.width, g_hxp.height);
        // Every step's rectangle stays tinted.
        for (int done = 0; done <= step; ++done)
            for (LONG y = area.top; y < area.bottom; ++y)
                for (LONG x = area.left - 20 * (step - done); x < area.right - 20 * (step - done);
                     ++x)
                    expected[y * g_hxp.width + x] ^= kTint;
        // The expectation keeps every earlier step's rectangle tinted: at step 2 the rectangles
        // lie 40, 20 and 0 pixels left of the current one, so a present that dropped an earlier
        // change or repainted elsewhere would not match.
        EXPECT_TRUE(PumpUntil([&] { return ScreenPixels(g_hxp.clientRect) == expected; })) << step;
        area.left += 20;
        area.right += 20;
    }
}

// Once the window is gone, the Blt to the primary fails with DDERR_NOHWND, and both the clipper
// and the cooperative level refuse the dead handle with DDERR_INVALIDPARAMS.
TEST_F(WindowPresent, ADestroyedWindowTakesNoMoreBlits) {
    ASSERT_EQ(CreateDirectDrawWin(hwnd), 1);
    DestroyWindow(hwnd);
    RECT source = {0, 0, g_hxp.width, g_hxp.height};
    EXPECT_EQ(g_hxp.primarySurface->Blt(&g_hxp.clientRect, g_hxp.backSurface, &source, DDBLT_WAIT,
                                        nullptr),
              DDERR_NOHWND);
    EXPECT_EQ(g_hxp.clipper->SetHWnd(0, hwnd), DDERR_INVALIDPARAMS);
    EXPECT_EQ(g_hxp.ddraw->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DDERR_INVALIDPARAMS);
}

} // namespace
