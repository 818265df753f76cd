// Surfaces with guard bytes around them, vertex helpers and the program's
// frame as a scene, for the rasteriser tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zv/raster.h"

namespace zv::raster::testing {

// A surface inside a larger buffer; the margin must stay untouched.
class Image {
public:
    // Every byte outside the surface starts as this value, and guard_intact checks that it still
    // is.
    static constexpr uint8_t kGuard = 0xA5;
    // Bytes of guard on each side of every row, in addition to one whole guard row above and one
    // below.
    static constexpr int kMargin = 64;

    // Pitch is width × bytes per pixel plus both margins, and the buffer holds height + 2 rows.
    // For example, a 64-wide surface at 4 bytes per pixel has a pitch of 384 and 66 rows.
    Image(int width, int height, PixelFormat format, uint8_t fill = 0)
        : bpp_(BytesPerPixel(format)), pitch_(width * bpp_ + 2 * kMargin),
          bytes_(static_cast<size_t>(pitch_) * (height + 2), kGuard) {
        // The pixels start one row down and kMargin bytes in, so that row(y) with y from 0 to
        // height − 1 never reaches a guard row.
        surface_ = {bytes_.data() + pitch_ + kMargin, pitch_, width, height, format};
        for (int y = 0; y < height; ++y)
            std::memset(row(y), fill, static_cast<size_t>(width) * bpp_);
    }
    // surface_ points into bytes_, so a copy would still point into the other image's buffer.
    Image(const Image&) = delete;

    const Surface& surface() const { return surface_; }
    uint8_t* row(int y) { return static_cast<uint8_t*>(surface_.pixels) + y * pitch_; }
    const uint8_t* row(int y) const {
        return static_cast<const uint8_t*>(surface_.pixels) + y * pitch_;
    }
    int width() const { return surface_.width; }
    int height() const { return surface_.height; }

    // Copies only bpp bytes into a zeroed word, so the upper bytes of narrower formats read as
    // zero.
    uint32_t at(int x, int y) const {
        uint32_t v = 0;
        std::memcpy(&v, row(y) + x * bpp_, bpp_);
        return v;
    }
    void set(int x, int y, uint32_t v) { std::memcpy(row(y) + x * bpp_, &v, bpp_); }

    // Each buffer index is split into a buffer row and a byte column. Only rows 1 to height,
    // within the width × bpp bytes after the left margin, may differ from kGuard. For example,
    // with a pitch of 384, index 384 is row 1 at column 0, which is left-margin guard.
    bool guard_intact() const {
        for (size_t i = 0; i < bytes_.size(); ++i) {
            size_t y = i / pitch_, x = i % pitch_;
            bool inside = y >= 1 && y <= static_cast<size_t>(surface_.height) && x >= kMargin &&
                          x < kMargin + static_cast<size_t>(surface_.width) * bpp_;
            if (!inside && bytes_[i] != kGuard)
                return false;
        }
        return true;
    }

    // Pixel bytes only, row by row.
    std::vector<uint8_t> pixels() const {
        std::vector<uint8_t> out;
        for (int y = 0; y < height(); ++y)
            out.insert(out.end(), row(y), row(y) + width() * bpp_);
        return out;
    }

private:
    int bpp_;
    int pitch_;
    std::vector<uint8_t> bytes_;
    Surface surface_;
};

inline const Backend kBackends[] = {Backend::Reference, Backend::Sse2, Backend::Avx2};

inline std::string backend_name(Backend backend) {
    switch (backend) {
    case Backend::Reference:
        return "Reference";
    case Backend::Sse2:
        return "Sse2";
    // Any backend other than the two above is named "Avx2".
    default:
        return "Avx2";
    }
}

// Names a test by its parameter, which must be a Backend.
template <class Info> std::string backend_param_name(const Info& info) {
    return backend_name(info.param);
}

// z and rhw follow the position, and the field after the colour is always 0.
inline TLVertex vertex(float x, float y, uint32_t color = 0xFFFFFFFFu, float u = 0, float v = 0,
                       float z = 0, float rhw = 1) {
    return {x, y, z, rhw, color, 0, u, v};
}

// An axis-aligned quad as the program submits it: a fan in the order
// top-left, top-right, bottom-right, bottom-left (clockwise on screen).
inline std::vector<TLVertex> quad(float x0, float y0, float x1, float y1, uint32_t color,
                                  float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    // Corners go top-left, top-right, bottom-right, bottom-left, and u and v vary along x and y.
    return {vertex(x0, y0, color, u0, v0), vertex(x1, y0, color, u1, v0),
            vertex(x1, y1, color, u1, v1), vertex(x0, y1, color, u0, v1)};
}

// The program's frame: 49 x 49 fans of 10-pixel quads, texture coordinates
// 0.02 apart plus a ripple, rhw 10000, z 0, opaque white.
inline void draw_frame(Device& device, int phase = 3) {
    // u is 0.02 × column plus the ripple, and v is 0.02 × row minus it. At node (0, 0) with phase
    // 3, the ripple is about 0.0136, giving u ≈ 0.0136 and v ≈ −0.0136.
    auto coordinate = [&](int i, int j, bool vertical) {
        double ripple = 0.013 * std::sin(0.37 * (i + phase) + 0.21 * j) +
                        0.007 * std::cos(0.19 * i - 0.43 * (j + phase));
        // The four quads sharing node (25, 25) get coordinates far outside 0..1.
        if (i == 25 && j == 25)
            ripple -= 2.5; // a node pulled far out of 0..1
        return static_cast<float>(0.02 * (vertical ? i : j) + (vertical ? -ripple : ripple));
    };
    TLVertex fan[4];
    // This draws 49 × 49 = 2401 quads that cover 0..490 on both axes. Row 48 spans y 480 to 490.
    for (int i = 0; i < 49; ++i) {
        for (int j = 0; j < 49; ++j) {
            // The corners follow the same order as quad().
            const int rows[4] = {i, i, i + 1, i + 1}, cols[4] = {j, j + 1, j + 1, j};
            for (int k = 0; k < 4; ++k) {
                fan[k] = {static_cast<float>(10 * cols[k]),
                          static_cast<float>(10 * rows[k]),
                          0.0f,
                          10000.0f,
                          0xFFFFFFFFu,
                          0,
                          coordinate(rows[k], cols[k], false),
                          coordinate(rows[k], cols[k], true)};
            }
            // Each quad is drawn on its own as a fan of four, and the result is ignored.
            device.Draw(kTriangleFan, fan, 4);
        }
    }
}

// The seven states the program sets before its quads.
inline void set_frame_states(Device& device) {
    device.SetRenderState(kCullMode, kCullNone);
    device.SetRenderState(kZWriteEnable, 1);
    device.SetRenderState(kZFunc, kCmpLessEqual);
    device.SetRenderState(kAlphaBlendEnable, 1);
    device.SetRenderState(kSrcBlend, kBlendSrcAlpha);
    device.SetRenderState(kDestBlend, kBlendInvSrcAlpha);
    device.SetRenderState(kShadeMode, kShadeGouraud);
}

// A 256 x 256 palettised picture with detail at every scale.
struct FrameTexture {
    Image image{256, 256, PixelFormat::Pal8};
    Palette palette;
    Texture texture;
    FrameTexture() {
        // Sets the first three bytes of entry i to i, 7i mod 256 and 255 − i.
        PaletteEntry entries[256];
        for (int i = 0; i < 256; ++i) {
            entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 7) & 255),
                          static_cast<uint8_t>(255 - i), 0};
        }
        palette.SetEntries(0, entries, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                image.set(x, y,
                          static_cast<uint8_t>(((x / 32 + y / 32) % 2) * 128 + ((x ^ y) & 127)));
        // The texture refers to this object's image and palette, so it is usable only while the
        // FrameTexture lives.
        texture = {image.surface(), &palette};
    }
};

} // namespace zv::raster::testing
