// Windows on an X server whose toolkit doubles everything (GDK_SCALE=2, set
// by the test's launcher): sizes stay the program's own, and presented
// pixels arrive as 2 x 2 blocks, changed parts at the edges included.
#include "display_fixture.h"

#include <platform/gdi.h>

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace zv::test {
namespace {

constexpr int kScale = 2;

using Scaled = DisplayTest;

uint32_t Pattern(int x, int y) {
    return static_cast<uint32_t>((x * 5) & 0xFF) << 16 |
           static_cast<uint32_t>((y * 3) & 0xFF) << 8 | 0x40;
}

TEST_F(Scaled, SizesAreTheProgramsOwnPixels) {
    // Odd sizes: each is exactly half of the server's.
    HWND hwnd = PlainWindow("Probe Sizes", 161, 121);
    const unsigned long xWindow = WaitForXWindow("Probe Sizes");
    ASSERT_NE(xWindow, 0u);
    Settle();
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 161);
    EXPECT_EQ(client.bottom, 121);

    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, xWindow, &attributes);
    const int screenWidth = DisplayWidth(x, DefaultScreen(x)),
              screenHeight = DisplayHeight(x, DefaultScreen(x));
    XCloseDisplay(x);
    EXPECT_EQ(attributes.width, 161 * kScale);
    EXPECT_EQ(attributes.height, 121 * kScale);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screenWidth / kScale);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screenHeight / kScale);
}

TEST_F(Scaled, ChangedPartsAtTheEdgesArriveAsBlocksAndSurviveAnExpose) {
    ASSERT_EQ(zv::display::GetScreenFormat().bitsPerPixel, 32);
    constexpr int kWidth = 161, kHeight = 121;
    HWND hwnd = PlainWindow("Probe Blocks", kWidth, kHeight);
    const unsigned long xWindow = WaitForXWindow("Probe Blocks");
    ASSERT_NE(xWindow, 0u);
    Settle();
    const POINT origin = ClientOrigin(hwnd);
    // The server counts its own pixels.
    const POINT device = server.ScreenOrigin(xWindow);
    auto memory = zv::display::MakeSharedPixels(hwnd, size_t{kWidth} * kHeight * 4);
    ASSERT_NE(memory, nullptr);
    auto* pixels = reinterpret_cast<uint32_t*>(memory->Data());
    auto fill = [&](uint32_t tint) {
        memory->AwaitDisplay();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[y * kWidth + x] = Pattern(x, y) ^ tint;
    };
    auto present = [&](const zv::display::Changes& changes) {
        return zv::display::PresentToWindow(hwnd, origin.x, origin.y, kWidth, kHeight, memory, 0,
                                            kWidth * 4, changes);
    };
    // Every server pixel of the client pixel's block.
    auto block = [&](int x, int y, uint32_t wanted) {
        for (int dy = 0; dy < kScale; ++dy)
            for (int dx = 0; dx < kScale; ++dx)
                if (server.PixelAt(device.x + x * kScale + dx, device.y + y * kScale + dy) !=
                    wanted)
                    return false;
        return true;
    };
    // The right column and bottom row tinted one way, the rest another.
    auto shows = [&](uint32_t edges, uint32_t inside) {
        const POINT samples[] = {{0, 0},
                                 {kWidth - 1, 0},
                                 {0, kHeight - 1},
                                 {kWidth - 1, kHeight - 1},
                                 {kWidth - 2, kHeight - 2},
                                 {37, 29},
                                 {kWidth - 1, 60},
                                 {80, kHeight - 1}};
        for (POINT p : samples) {
            const bool edge = p.x == kWidth - 1 || p.y == kHeight - 1;
            if (!block(p.x, p.y, Pattern(p.x, p.y) ^ (edge ? edges : inside)))
                return false;
        }
        return true;
    };

    fill(0);
    ASSERT_TRUE(present({}));
    ASSERT_TRUE(PumpUntil([&] { return shows(0, 0); }));
    Settle();
    // All of the memory changes, but only the edges are said to have.
    constexpr uint32_t kTint = 0x8080;
    fill(kTint);
    const RECT edges[] = {{kWidth - 1, 0, kWidth, kHeight}, {0, kHeight - 1, kWidth, kHeight}};
    ASSERT_TRUE(present({false, edges}));
    EXPECT_TRUE(PumpUntil([&] { return shows(kTint, 0); }));

    // Covered and uncovered, the window shows the same blocks again.
    unsigned long cover =
        server.CreateWindow(device.x, device.y, kWidth * kScale, kHeight * kScale);
    ASSERT_EQ(server.PixelAt(device.x + 37 * kScale, device.y + 29 * kScale), 0xFFFFFFu);
    server.DestroyWindow(cover);
    EXPECT_TRUE(PumpUntil([&] { return shows(kTint, 0); }));
}

TEST_F(Scaled, WhenTheDesktopChangesTheScaleTheKeptPictureIsEnlargedAnew) {
    ASSERT_EQ(zv::display::GetScreenFormat().bitsPerPixel, 32);
    constexpr int kWidth = 60, kHeight = 40;
    HWND hwnd = PlainWindow("Probe Rescale", kWidth, kHeight);
    const unsigned long xWindow = WaitForXWindow("Probe Rescale");
    ASSERT_NE(xWindow, 0u);
    Settle();
    const POINT origin = ClientOrigin(hwnd);
    std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] = Pattern(x, y);
    ASSERT_TRUE(zv::display::PresentToWindow(hwnd, origin.x, origin.y, kWidth, kHeight,
                                             pixels.data(), kWidth * 4));
    auto showsBlocksOf = [&](int scale) {
        const POINT device = server.ScreenOrigin(xWindow);
        const POINT samples[] = {{0, 0}, {kWidth - 1, kHeight - 1}, {17, 23}};
        for (POINT p : samples)
            for (int d = 0; d < scale; ++d)
                if (server.PixelAt(device.x + p.x * scale + d, device.y + p.y * scale + d) !=
                    Pattern(p.x, p.y))
                    return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil([&] { return showsBlocksOf(kScale); }));

    // As a desktop's setting changes it: the toolkit resizes the window to
    // keep its size in the program's pixels, and the expose that follows
    // shows the same picture in larger blocks, without a new present.
    gdk_x11_display_set_window_scale(gdk_display_get_default(), 3);
    EXPECT_TRUE(PumpUntil([&] { return showsBlocksOf(3); }));
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    gdk_x11_display_set_window_scale(gdk_display_get_default(), kScale);
}

} // namespace
} // namespace zv::test
