// Per-pixel operations, scalar. The reference backend is built from these
// alone; the vectorised backends either mirror them operation for operation
// or call them lane by lane, so both produce the same bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "zv/raster.h"

namespace zv::raster::detail {

// SSE's min/max: the second operand wins when unordered, so NaNs travel the
// same way through scalar and vector code.
inline float MaxPs(float a, float b) {
    return a > b ? a : b;
}
inline float MinPs(float a, float b) {
    return a < b ? a : b;
}

// round(x / 255) for x <= 65535 (one product of two bytes).
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
    uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}
inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

inline uint32_t Expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline uint32_t Expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

inline uint32_t ArgbFrom565(uint32_t p) {
    return 0xFF000000u | Expand5(p >> 11) << 16 | Expand6((p >> 5) & 63) << 8 | Expand5(p & 31);
}
inline uint32_t RgbFrom555(uint32_t p) {
    return Expand5((p >> 10) & 31) << 16 | Expand5((p >> 5) & 31) << 8 | Expand5(p & 31);
}
inline uint32_t To565(uint32_t c) {
    return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
}
inline uint32_t To555(uint32_t c) {
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
}

struct TargetView {
    uint8_t* pixels;
    int32_t pitch, width, height;
    PixelFormat format;
    const Palette* palette;
};

inline uint8_t* PixelAddress(const TargetView& t, int32_t x, int32_t y, int bpp) {
    return t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + static_cast<ptrdiff_t>(x) * bpp;
}

// Colour of a target pixel as 0xFFRRGGBB; targets carry no alpha.
inline uint32_t ReadTarget(const TargetView& t, const uint8_t* p) {
    switch (t.format) {
    case PixelFormat::RGB565:
        return ArgbFrom565(Load16(p));
    case PixelFormat::XRGB1555:
        return 0xFF000000u | RgbFrom555(Load16(p));
    case PixelFormat::Pal8:
        return t.palette->Argb()[*p];
    default:
        return 0xFF000000u | Load32(p);
    }
}

// The unused bits of a target pixel are written as zero.
inline void WriteTarget(const TargetView& t, uint8_t* p, uint32_t argb) {
    switch (t.format) {
    case PixelFormat::RGB565:
        Store16(p, To565(argb));
        break;
    case PixelFormat::XRGB1555:
        Store16(p, To555(argb));
        break;
    case PixelFormat::Pal8:
        *p = t.palette->Nearest(argb & 0xFFFFFF);
        break;
    default:
        Store32(p, argb & 0xFFFFFF);
        break;
    }
}

// The largest depth a buffer of the format stores.
inline float DepthScale(PixelFormat format) {
    return format == PixelFormat::Z16 ? 65535.0f : 16777215.0f;
}

// Depth as stored: 16 bits, or 24 significant bits in a 32-bit word. 1.0
// is the largest value: rounding 2^24 - 0.5 in float would give 2^24.
inline uint32_t DepthValue(float z, PixelFormat format) {
    float clamped = MinPs(MaxPs(z, 0.0f), 1.0f);
    float scale = DepthScale(format);
    return static_cast<uint32_t>(static_cast<int32_t>(MinPs(clamped * scale + 0.5f, scale)));
}

inline bool DepthPass(uint32_t func, uint32_t incoming, uint32_t stored) {
    switch (func) {
    case kCmpNever:
        return false;
    case kCmpLess:
        return incoming < stored;
    case kCmpEqual:
        return incoming == stored;
    case kCmpLessEqual:
        return incoming <= stored;
    case kCmpGreater:
        return incoming > stored;
    case kCmpNotEqual:
        return incoming != stored;
    case kCmpGreaterEqual:
        return incoming >= stored;
    default:
        return true;
    }
}

// Keeps 1/rhw finite where extrapolation near a sliver's edge reaches zero.
constexpr float kMinRhw = 1e-30f;

// An interpolated colour channel (0..255 nominal) to a byte.
inline uint32_t ChannelByte(float c) {
    return static_cast<uint32_t>(static_cast<int32_t>(MinPs(MaxPs(c, 0.0f), 255.0f) + 0.5f));
}

struct TextureView {
    const uint8_t* pixels;
    int32_t pitch, width, height;
    PixelFormat format;
    const uint32_t* palette; // ARGB, for Pal8
    bool hasAlpha;
    float scaleU, scaleV; // size * 256: to texel space with 8 fraction bits
};

inline uint32_t FetchTexel(const TextureView& t, int32_t x, int32_t y) {
    const uint8_t* row = t.pixels + static_cast<ptrdiff_t>(y) * t.pitch;
    switch (t.format) {
    case PixelFormat::Pal8:
        return t.palette[row[x]];
    case PixelFormat::RGB565:
        return ArgbFrom565(Load16(row + 2 * x));
    case PixelFormat::XRGB1555:
        return 0xFF000000u | RgbFrom555(Load16(row + 2 * x));
    case PixelFormat::ARGB1555: {
        uint32_t p = Load16(row + 2 * x);
        return (p & 0x8000 ? 0xFF000000u : 0u) | RgbFrom555(p);
    }
    case PixelFormat::RGB888: {
        const uint8_t* p = row + 3 * x;
        return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case PixelFormat::XRGB8888:
        return 0xFF000000u | Load32(row + 4 * x);
    default:
        return Load32(row + 4 * x);
    }
}

// Coordinates are limited to +-2^23, where floats stop having fractions, so
// the float-to-int conversions below stay in range whatever comes in.
constexpr float kCoordLimit = 8388608.0f;

inline float FloorLimited(float c) {
    float t = static_cast<float>(static_cast<int32_t>(c));
    return t - (t > c ? 1.0f : 0.0f);
}

// Position inside one period [0, 1] of a repeating coordinate, in texel
// space with 8 fraction bits: 0 ..= scale.
inline int32_t WrappedFixed(float u, float scale) {
    float c = MinPs(MaxPs(u, -kCoordLimit), kCoordLimit);
    float f = c - FloorLimited(c);
    return static_cast<int32_t>(f * scale);
}

// Texel index pair (i0, i0 + 1 folded) and the 8-bit weight of i1.
struct Taps {
    int32_t i0, i1, weight;
};

inline int32_t FoldWrap(int32_t i, int32_t size) {
    if (i < 0)
        i += size;
    if (i >= size)
        i -= size;
    return i;
}
inline int32_t FoldMirror(int32_t i, int32_t size) {
    if (i < 0)
        i += 2 * size;
    if (i >= 2 * size)
        i -= 2 * size;
    return i >= size ? 2 * size - 1 - i : i;
}
inline int32_t FoldClamp(int32_t i, int32_t size) {
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// Fixed texel-space position and the fold that maps indices into the texture.
inline int32_t AddressFixed(float u, float scale, uint32_t mode) {
    switch (mode) {
    case kAddressClamp:
        return static_cast<int32_t>(MinPs(MaxPs(u, 0.0f), 1.0f) * scale);
    case kAddressMirror: {
        float c = MinPs(MaxPs(u, -kCoordLimit), kCoordLimit);
        float h = c * 0.5f;
        return static_cast<int32_t>((h - FloorLimited(h)) * (scale * 2.0f));
    }
    default:
        return WrappedFixed(u, scale);
    }
}
inline int32_t Fold(int32_t i, int32_t size, uint32_t mode) {
    switch (mode) {
    case kAddressClamp:
        return FoldClamp(i, size);
    case kAddressMirror:
        return FoldMirror(i, size);
    default:
        return FoldWrap(i, size);
    }
}

inline int32_t NearestIndex(float u, float scale, int32_t size, uint32_t mode) {
    return Fold(AddressFixed(u, scale, mode) >> 8, size, mode);
}
inline Taps LinearTaps(float u, float scale, int32_t size, uint32_t mode) {
    int32_t s = AddressFixed(u, scale, mode) - 128;
    int32_t i = s >> 8;
    return {Fold(i, size, mode), Fold(i + 1, size, mode), s & 255};
}

inline uint32_t Bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                       uint32_t fv) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t top = ((t00 >> shift) & 255) * (256 - fu) + ((t10 >> shift) & 255) * fu;
        uint32_t bottom = ((t01 >> shift) & 255) * (256 - fu) + ((t11 >> shift) & 255) * fu;
        out |= ((top * (256 - fv) + bottom * fv + 32768) >> 16) << shift;
    }
    return out;
}

// A wrapped coordinate held as a 32-bit fraction of the texture's period.
inline int32_t WrappedIndex(uint32_t s, int32_t size) {
    return static_cast<int32_t>((uint64_t{s} * static_cast<uint32_t>(size)) >> 32);
}

// Texel taps for bilinear sampling half a texel back, as LinearTaps().
inline Taps WrappedTaps(uint32_t s, int32_t size) {
    int64_t t =
        static_cast<int64_t>(uint64_t{s} * static_cast<uint32_t>(size)) - (int64_t{1} << 31);
    int32_t i = static_cast<int32_t>(t >> 32);
    return {FoldWrap(i, size), FoldWrap(i + 1, size), static_cast<int32_t>((t >> 24) & 255)};
}

struct SamplerState {
    bool linear;
    uint32_t addressU, addressV;
};

inline uint32_t Sample(const TextureView& t, const SamplerState& s, float u, float v) {
    if (!s.linear) {
        return FetchTexel(t, NearestIndex(u, t.scaleU, t.width, s.addressU),
                          NearestIndex(v, t.scaleV, t.height, s.addressV));
    }
    Taps tu = LinearTaps(u, t.scaleU, t.width, s.addressU);
    Taps tv = LinearTaps(v, t.scaleV, t.height, s.addressV);
    return Bilerp(FetchTexel(t, tu.i0, tv.i0), FetchTexel(t, tu.i1, tv.i0),
                  FetchTexel(t, tu.i0, tv.i1), FetchTexel(t, tu.i1, tv.i1),
                  static_cast<uint32_t>(tu.weight), static_cast<uint32_t>(tv.weight));
}

inline uint32_t SampleWrapped(const TextureView& t, bool linear, uint32_t s, uint32_t r) {
    if (!linear)
        return FetchTexel(t, WrappedIndex(s, t.width), WrappedIndex(r, t.height));
    Taps tu = WrappedTaps(s, t.width), tv = WrappedTaps(r, t.height);
    return Bilerp(FetchTexel(t, tu.i0, tv.i0), FetchTexel(t, tu.i1, tv.i0),
                  FetchTexel(t, tu.i0, tv.i1), FetchTexel(t, tu.i1, tv.i1),
                  static_cast<uint32_t>(tu.weight), static_cast<uint32_t>(tv.weight));
}

inline uint32_t ByteAt(uint32_t c, int shift) {
    return (c >> shift) & 255;
}

// Texture colour combined with the diffuse colour.
inline uint32_t TextureBlend(uint32_t mode, uint32_t texel, uint32_t diffuse, bool textureAlpha) {
    uint32_t ta = texel >> 24, da = diffuse >> 24;
    uint32_t rgb = 0, alpha;
    switch (mode) {
    case kTexBlendDecal:
    case kTexBlendDecalMask:
    case kTexBlendCopy:
        return texel;
    case kTexBlendDecalAlpha:
        for (int s = 0; s < 24; s += 8) {
            uint32_t mixed =
                Div255(ByteAt(texel, s) * ta) + Div255(ByteAt(diffuse, s) * (255 - ta));
            rgb |= (mixed > 255 ? 255 : mixed) << s;
        }
        return da << 24 | rgb;
    default: // the modulate family
        for (int s = 0; s < 24; s += 8)
            rgb |= Div255(ByteAt(texel, s) * ByteAt(diffuse, s)) << s;
        if (mode == kTexBlendModulateAlpha)
            alpha = Div255(ta * da);
        else
            alpha = textureAlpha ? ta : da;
        return alpha << 24 | rgb;
    }
}

// The 0..255 factor one blend mode gives one colour channel.
// The BOTH modes are resolved into a pair when the state is decoded.
inline uint32_t BlendFactor(uint32_t mode, uint32_t src, uint32_t dst, int shift) {
    uint32_t sa = src >> 24;
    switch (mode) {
    case kBlendZero:
        return 0;
    case kBlendSrcColor:
        return ByteAt(src, shift);
    case kBlendInvSrcColor:
        return 255 - ByteAt(src, shift);
    case kBlendSrcAlpha:
        return sa;
    case kBlendInvSrcAlpha:
        return 255 - sa;
    case kBlendDestAlpha:
        return 255; // targets are opaque
    case kBlendInvDestAlpha:
        return 0;
    case kBlendDestColor:
        return ByteAt(dst, shift);
    case kBlendInvDestColor:
        return 255 - ByteAt(dst, shift);
    case kBlendSrcAlphaSat:
        return 0; // min(As, 1 - Ad) with an opaque target
    default:
        return 255; // ONE and anything unknown
    }
}

inline uint32_t Blend(uint32_t src, uint32_t dst, uint32_t srcMode, uint32_t dstMode) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        uint32_t sum = Div255(ByteAt(src, s) * BlendFactor(srcMode, src, dst, s)) +
                       Div255(ByteAt(dst, s) * BlendFactor(dstMode, src, dst, s));
        out |= (sum > 255 ? 255 : sum) << s;
    }
    return 0xFF000000u | out;
}

} // namespace zv::raster::detail
