/*
 * Maps DirectDraw pixel formats to the rasteriser's, sorts them into those it can draw into, test
 * depth against or sample, and lists the formats offered for textures. RasterFormat decides by
 * kind first, then for RGB by bytes per pixel and an exact match of all four channels; anything
 * unmatched gives nothing. PaletteMirror::Copy converts a palette and records its stamp, so that
 * Sync can skip copying while the stamp stays the same.
 */
#include "d3d/formats.h"

#include <cstring>

namespace zv::d3d {

namespace {

using ddraw::Channel;

// Channel layouts for the 8-8-8(-8), 5-6-5 and 1-5-5-5 masks listed in kTextureFormats.
constexpr Channel kRed8 = {16, 8}, kGreen8 = {8, 8}, kBlue8 = {0, 8}, kAlpha8 = {24, 8};
constexpr Channel kRed5 = {11, 5}, kGreen6 = {5, 6}, kBlue5 = {0, 5};
constexpr Channel kRed555 = {10, 5}, kGreen555 = {5, 5}, kAlpha1 = {15, 1};

// True only when all four channels are equal, so a format with alpha never matches a pattern given
// none.
bool Channels(const ddraw::PixelFormat& f, Channel red, Channel green, Channel blue,
              Channel alpha) {
    return f.red == red && f.green == green && f.blue == blue && f.alpha == alpha;
}

constexpr DDPIXELFORMAT kTextureFormats[] = {
    ddraw::Palette8Description(),
    ddraw::RgbDescription(16, 0xF800, 0x07E0, 0x001F),
    ddraw::RgbDescription(16, 0x7C00, 0x03E0, 0x001F),
    ddraw::RgbDescription(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
    ddraw::RgbDescription(24, 0xFF0000, 0xFF00, 0xFF),
    ddraw::RgbDescription(32, 0xFF0000, 0xFF00, 0xFF),
    ddraw::RgbDescription(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
};

} // namespace

std::optional<raster::PixelFormat> RasterFormat(const ddraw::PixelFormat& f) {
    using K = ddraw::PixelFormat::Kind;
    using R = raster::PixelFormat;
    switch (f.kind) {
    case K::Palette8:
        return R::Pal8;
    case K::Depth:
        if (f.depthBits == 16)
            return R::Z16;
        // Both keep 24 significant bits in a 32-bit word.
        if (f.depthBits == 24 || f.depthBits == 32)
            return R::Z32;
        // Other depth widths, for example 8 bits, cannot be used as a depth buffer.
        return std::nullopt;
    case K::Rgb:
        break;
    }
    // A channel the format lacks compares equal to a default Channel.
    const Channel none = {};
    switch (f.bytesPerPixel) {
    case 4:
        if (Channels(f, kRed8, kGreen8, kBlue8, none))
            return R::XRGB8888;
        if (Channels(f, kRed8, kGreen8, kBlue8, kAlpha8))
            return R::ARGB8888;
        break;
    case 3:
        if (Channels(f, kRed8, kGreen8, kBlue8, none))
            return R::RGB888;
        break;
    case 2:
        if (Channels(f, kRed5, kGreen6, kBlue5, none))
            return R::RGB565;
        if (Channels(f, kRed555, kGreen555, kBlue5, none))
            return R::XRGB1555;
        // Alpha alone tells ARGB1555 from XRGB1555.
        if (Channels(f, kRed555, kGreen555, kBlue5, kAlpha1))
            return R::ARGB1555;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Alpha and 24-bit formats can be sampled but are not drawn into.
bool IsRenderTargetFormat(raster::PixelFormat format) {
    using R = raster::PixelFormat;
    return format == R::XRGB8888 || format == R::RGB565 || format == R::XRGB1555 ||
           format == R::Pal8;
}

bool IsDepthFormat(raster::PixelFormat format) {
    return format == raster::PixelFormat::Z16 || format == raster::PixelFormat::Z32;
}

bool IsTextureFormat(raster::PixelFormat format) {
    return !IsDepthFormat(format);
}

std::span<const DDPIXELFORMAT> TextureFormats() {
    return kTextureFormats;
}

raster::Palette* PaletteMirror::Copy(const ddraw::Palette* palette) {
    if (palette == nullptr)
        return nullptr;
    // Recorded so that the next Sync with an unchanged palette returns this copy.
    seen_ = palette->Stamp();
    // Indices past a 16-colour palette have no colour of their own: black.
    static_assert(sizeof(PALETTEENTRY) == sizeof(raster::PaletteEntry));
    raster::PaletteEntry converted[256] = {};
    const std::span<const PALETTEENTRY> entries = palette->Entries();
    std::memcpy(converted, entries.data(), entries.size_bytes());
    // All 256 entries are set each time, so colours from an earlier, larger palette do not linger.
    palette_.SetEntries(0, converted, 256);
    return &palette_;
}

} // namespace zv::d3d
