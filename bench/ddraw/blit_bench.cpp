// What a present of a 1920 x 1080 frame costs the module itself: the copy,
// or the conversion into the screen's format, that a blit to the primary
// surface does before the pixels go to the window.
#include <platform/ddraw.h>
#include <platform/kernel.h>

#include "common/com_ptr.h"

#include <benchmark/benchmark.h>
#include <pixel_format_builders.h>

#include <cstdlib>

namespace {

using zv::runtime::Com;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A 32-bit format whose red, green and blue masks take the low three bytes, with red highest; the
// top byte is in no mask.
const DDPIXELFORMAT kXrgb = RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
// Sixteen bits per pixel, with five bits of red, six of green and five of blue.
const DDPIXELFORMAT k565 = RgbPixelFormat(16, 0xF800, 0x07E0, 0x1F);
const DDPIXELFORMAT kPalette8 = PalettisedPixelFormat(8, DDPF_RGB);

// The module is loaded once per process through the static, while DirectDrawCreate is looked up on
// each call. The benchmarks cannot run without either, so any failure aborts at once rather than
// skipping.
Com<IDirectDraw> OpenDirectDraw() {
    static HMODULE module = LoadLibraryA("ddraw.dll");
    auto create =
        reinterpret_cast<decltype(&DirectDrawCreate)>(GetProcAddress(module, "DirectDrawCreate"));
    Com<IDirectDraw> directDraw;
    if (create == nullptr || create(nullptr, directDraw.Put(), nullptr) != DD_OK ||
        directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK)
        std::abort();
    return directDraw;
}

// Both ends of every blit are made here at the fixed 1920 x 1080 size, differing only in format. A
// surface that cannot be made aborts the run.
Com<IDirectDrawSurface> Frame(IDirectDraw* directDraw, const DDPIXELFORMAT& format) {
    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = kWidth;
    desc.dwHeight = kHeight;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    desc.ddpfPixelFormat = format;
    Com<IDirectDrawSurface> surface;
    if (directDraw->CreateSurface(&desc, surface.Put(), nullptr) != DD_OK)
        std::abort();
    return surface;
}

void Blit(benchmark::State& state, const DDPIXELFORMAT& from, const DDPIXELFORMAT& to) {
    Com<IDirectDraw> directDraw = OpenDirectDraw();
    auto source = Frame(directDraw.Get(), from);
    auto target = Frame(directDraw.Get(), to);
    PALETTEENTRY entries[256] = {};
    Com<IDirectDrawPalette> palette;
    if (directDraw->CreatePalette(DDPCAPS_8BIT, entries, palette.Put(), nullptr) != DD_OK)
        std::abort();
    // Every source gets the palette, whatever its format, so one setup serves the palettised and
    // the RGB cases alike.
    source->SetPalette(palette.Get());
    RECT area = {0, 0, kWidth, kHeight};
    // A failed blit marks the run as errored, but the loop still runs out its iterations.
    for (auto _ : state)
        if (target->Blt(&area, source.Get(), &area, DDBLT_WAIT, nullptr) != DD_OK)
            state.SkipWithError("blit failed");
    // Items are pixels, 1920 x 1080 = 2,073,600 per blit, so the reported rate is pixels per
    // second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The back surface is made in the screen's format, so this is a present.
void BM_SameFormat(benchmark::State& state) {
    Blit(state, kXrgb, kXrgb);
}
// The conversions run both ways between 16 and 32 bits, and from the 8-bit palette into each.
void BM_Rgb565ToXrgb(benchmark::State& state) {
    Blit(state, k565, kXrgb);
}
void BM_XrgbToRgb565(benchmark::State& state) {
    Blit(state, kXrgb, k565);
}
void BM_Palette8ToXrgb(benchmark::State& state) {
    Blit(state, kPalette8, kXrgb);
}
void BM_Palette8ToRgb565(benchmark::State& state) {
    Blit(state, kPalette8, k565);
}

BENCHMARK(BM_SameFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rgb565ToXrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XrgbToRgb565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Palette8ToXrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Palette8ToRgb565)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
