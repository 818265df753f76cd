// Every test gets a DirectDraw object at the normal cooperative level, made
// by the test build of the module (the real one with the hook that loses a
// surface), and helpers to make surfaces and read their pixels.
#pragma once

#include <platform/ddraw.h>
#include <platform/kernel.h>

#include "common/com_ptr.h"
#include <platform_testing/ddraw_hooks.h>
#include <platform_testing/hooks.h>

#include <gtest/gtest.h>
#include <pixel_format_builders.h>

#include <cstdint>
#include <cstring>
#include <vector>

using zv::runtime::Com;

// DDPCAPS_ALLOW256: a palette flag the program itself never passes.
inline constexpr DWORD kPaletteAllow256 = 0x40;

// Each format is a bit count plus channel masks, and the tests compare it byte for byte (memcmp)
// with what the module reports, so the builders' output must match the module's own encoding
// exactly.
inline const DDPIXELFORMAT kXrgb8888 = RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
inline const DDPIXELFORMAT kArgb8888 = RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
inline const DDPIXELFORMAT kXbgr8888 = RgbPixelFormat(32, 0xFF, 0xFF00, 0xFF0000);
inline const DDPIXELFORMAT kRgb888 = RgbPixelFormat(24, 0xFF0000, 0xFF00, 0xFF);
inline const DDPIXELFORMAT kRgb565 = RgbPixelFormat(16, 0xF800, 0x07E0, 0x001F);
inline const DDPIXELFORMAT kArgb1555 = RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
inline const DDPIXELFORMAT kXrgb1555 = RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F);
inline const DDPIXELFORMAT kRgb332 = RgbPixelFormat(8, 0xE0, 0x1C, 0x03);
// The 8-bit palette-indexed format also carries the DDPF_RGB flag, as the builder is asked to set.
inline const DDPIXELFORMAT kPalette8 = PalettisedPixelFormat(8, DDPF_RGB);

// The description is zeroed first, so every field not set here is zero; the default size of 0
// suits calls whose flags name no width or height, such as the primary surface's.
inline DDSURFACEDESC Description(DWORD flags, DWORD caps, DWORD width = 0, DWORD height = 0) {
    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = width;
    desc.dwHeight = height;
    return desc;
}

class DirectDrawTest : public ::testing::Test {
protected:
    // Runs once per suite: the search directory must point at the hook modules before
    // LoadLibraryA, or the test build of the module that exports the lose hook would not be the
    // one loaded.
    static void SetUpTestSuite() {
        zv::testing::SetModuleSearchDir(ZV_TEST_HOOK_MODULES_DIR);
        module_ = LoadLibraryA("ddraw.dll");
        ASSERT_NE(module_, nullptr);
        create_ = reinterpret_cast<decltype(&DirectDrawCreate)>(
            GetProcAddress(module_, "DirectDrawCreate"));
        // The lose entry point exists only in the test build; the assertion below stops the suite
        // if it is absent.
        lose_ = reinterpret_cast<LoseSurfaceFn>(GetProcAddress(module_, kLoseSurfaceEntryPoint));
        ASSERT_NE(create_, nullptr);
        ASSERT_NE(lose_, nullptr);
    }
    // Frees the module and clears the search directory, in the reverse order of setup.
    static void TearDownTestSuite() {
        FreeLibrary(module_);
        zv::testing::SetModuleSearchDir(nullptr);
    }

    void SetUp() override {
        // Each test gets a fresh object at the normal level, because CreateSurface on an object
        // without a cooperative level fails with DDERR_NOCOOPERATIVELEVELSET.
        ASSERT_EQ(create_(nullptr, directDraw.Put(), nullptr), DD_OK);
        ASSERT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }

    // Returns a second object with no cooperative level set; callers set one when they need it.
    // EXPECT is used because gtest's ASSERT cannot return from a function with a value, so on
    // failure the result is simply empty.
    static Com<IDirectDraw> NewDirectDraw() {
        Com<IDirectDraw> other;
        EXPECT_EQ(create_(nullptr, other.Put(), nullptr), DD_OK);
        return other;
    }

    // Forwards to the module's hook, which marks the surface lost; for a null pointer it answers
    // DDERR_INVALIDOBJECT.
    static HRESULT Lose(IDirectDrawSurface* surface) { return lose_(surface); }

    // An off-screen surface in the given format; the display's without one.
    Com<IDirectDrawSurface> Offscreen(int width, int height, const DDPIXELFORMAT* format = nullptr,
                                      DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
        // DDSD_PIXELFORMAT is added only when a format is given, so a null format leaves the
        // module to pick the display's.
        DDSURFACEDESC desc = Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, caps, width, height);
        if (format != nullptr) {
            desc.dwFlags |= DDSD_PIXELFORMAT;
            desc.ddpfPixelFormat = *format;
        }
        Com<IDirectDrawSurface> surface;
        EXPECT_EQ(directDraw->CreateSurface(&desc, surface.Put(), nullptr), DD_OK);
        return surface;
    }

    // The depth is given through dwZBufferBitDepth rather than a pixel format; the surface tests
    // cover both ways of asking.
    Com<IDirectDrawSurface> ZBuffer(int width, int height, DWORD depth) {
        DDSURFACEDESC desc =
            Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH,
                        DDSCAPS_ZBUFFER, width, height);
        desc.dwZBufferBitDepth = depth;
        Com<IDirectDrawSurface> surface;
        EXPECT_EQ(directDraw->CreateSurface(&desc, surface.Put(), nullptr), DD_OK);
        return surface;
    }

    // The primary is asked for by caps alone; giving it a size is refused.
    Com<IDirectDrawSurface> Primary() {
        DDSURFACEDESC desc = Description(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
        Com<IDirectDrawSurface> surface;
        EXPECT_EQ(directDraw->CreateSurface(&desc, surface.Put(), nullptr), DD_OK);
        return surface;
    }

    // Pixel values of `bytes` each, row by row, read through Lock.
    static std::vector<uint32_t> ReadPixels(IDirectDrawSurface* surface, int bytes) {
        DDSURFACEDESC desc = {};
        desc.dwSize = DDSURFACEDESC_SIZE;
        std::vector<uint32_t> pixels;
        // Locks the whole surface; the width, height and pitch used below come from the
        // description that Lock fills in.
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // A failed lock leaves lpSurface null, so an empty vector is returned without unlocking.
        if (desc.lpSurface == nullptr)
            return pixels;
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                uint32_t value = 0;
                // Each row starts at y * lPitch, not y * width * bytes, because the pitch can be
                // wider: 13 pixels of 5-6-5 have a pitch of 28, not 26. Copying `bytes` bytes into
                // a zeroed value leaves the upper bytes at 0, so a 3-byte pixel reads as
                // 0x00RRGGBB on a little-endian machine.
                std::memcpy(&value,
                            static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch +
                                x * bytes,
                            bytes);
                pixels.push_back(value);
            }
        EXPECT_EQ(surface->Unlock(desc.lpSurface), DD_OK);
        return pixels;
    }

    // Takes the pixels row by row, as ReadPixels gives them; their count must equal width times
    // height, or the assertion stops before anything is written.
    static void WritePixels(IDirectDrawSurface* surface, int bytes,
                            const std::vector<uint32_t>& pixels) {
        DDSURFACEDESC desc = {};
        desc.dwSize = DDSURFACEDESC_SIZE;
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        ASSERT_EQ(pixels.size(), size_t{desc.dwWidth} * desc.dwHeight);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes,
                            &pixels[y * desc.dwWidth + x], bytes);
        ASSERT_EQ(surface->Unlock(desc.lpSurface), DD_OK);
    }

    // GetSurfaceDesc is refused without the dwSize stamp, so it is set here.
    static DDSURFACEDESC DescriptionOf(IDirectDrawSurface* surface) {
        DDSURFACEDESC desc = {};
        desc.dwSize = DDSURFACEDESC_SIZE;
        EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
        return desc;
    }

    Com<IDirectDraw> directDraw;

private:
    // Shared by every test of the suite; they are set once in SetUpTestSuite and freed in
    // TearDownTestSuite.
    static inline HMODULE module_ = nullptr;
    static inline decltype(&DirectDrawCreate) create_ = nullptr;
    static inline LoseSurfaceFn lose_ = nullptr;
};
