// What a device can draw into: the formats and sizes of usable surfaces,
// their rectangles and the target as the pixel stages see it.
#pragma once

#include <cstdint>

#include "pixel.h"
#include "zv/raster.h"

namespace zv::raster::detail {

inline bool IsTargetFormat(PixelFormat f) {
    return f == PixelFormat::XRGB8888 || f == PixelFormat::RGB565 || f == PixelFormat::XRGB1555 ||
           f == PixelFormat::Pal8;
}
inline bool IsDepthFormat(PixelFormat f) {
    return f == PixelFormat::Z16 || f == PixelFormat::Z32;
}

// Rows must not overlap; bottom-up surfaces (negative pitch) are fine.
inline bool Usable(const Surface& s) {
    int64_t rowBytes = int64_t{s.width} * BytesPerPixel(s.format);
    int64_t pitch = s.pitch < 0 ? -int64_t{s.pitch} : s.pitch;
    return s.pixels && s.width > 0 && s.height > 0 && pitch >= rowBytes;
}

inline bool TargetUsable(const Surface& target, const Palette* palette) {
    return Usable(target) && IsTargetFormat(target.format) &&
           (target.format != PixelFormat::Pal8 || palette);
}

inline bool DepthUsable(const Surface& depth) {
    return Usable(depth) && IsDepthFormat(depth.format);
}

inline Rect Bounds(const Surface& s) {
    return {0, 0, s.width, s.height};
}

inline bool SameSurface(const Surface& a, const Surface& b) {
    return a.pixels == b.pixels && a.pitch == b.pitch && a.width == b.width &&
           a.height == b.height && a.format == b.format;
}

inline TargetView MakeTargetView(const Surface& s, const Palette* palette) {
    return {static_cast<uint8_t*>(s.pixels), s.pitch, s.width, s.height, s.format, palette};
}

} // namespace zv::raster::detail
