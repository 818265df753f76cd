// Storing, lane-generic: target pixel formats, blending with what the target
// holds, and the colour stores of the chunk shader and of the fast paths.
#pragma once

#include "coverage_tiles.h"

namespace zv::raster::detail {
namespace {

// As To565(), lane by lane.
template <class V> [[gnu::always_inline]] inline typename V::I Pack565(typename V::I c) {
    auto r = V::And(V::Srli(c, 8), V::Set(0xF800));
    auto g = V::And(V::Srli(c, 5), V::Set(0x07E0));
    auto b = V::And(V::Srli(c, 3), V::Set(0x001F));
    return V::Or(V::Or(r, g), b);
}

// As Expand5() and Expand6(), lane by lane.
template <class V> [[gnu::always_inline]] inline typename V::I Expand5Lanes(typename V::I v) {
    return V::Or(V::Slli(v, 3), V::Srli(v, 2));
}
template <class V> [[gnu::always_inline]] inline typename V::I Expand6Lanes(typename V::I v) {
    return V::Or(V::Slli(v, 2), V::Srli(v, 4));
}

// As ArgbFrom565(), lane by lane.
template <class V> [[gnu::always_inline]] inline typename V::I From565(typename V::I p) {
    auto r = Expand5Lanes<V>(V::Srli(p, 11));
    auto g = Expand6Lanes<V>(V::And(V::Srli(p, 5), V::Set(63)));
    auto b = Expand5Lanes<V>(V::And(p, V::Set(31)));
    return V::Or(V::Or(V::Set(int32_t(0xFF000000u)), V::Slli(r, 16)), V::Or(V::Slli(g, 8), b));
}

// Blending of a source colour with the target's, as Blend() of pixel.h.
template <class V> class Blender {
    using I = typename V::I;

public:
    Blender(uint32_t srcMode, uint32_t dstMode) : srcMode_(srcMode), dstMode_(dstMode) {}

    I operator()(I src, I dst) const {
        I s = V::MulBytes(src, factor(srcMode_, src, dst));
        I d = V::MulBytes(dst, factor(dstMode_, src, dst));
        return V::Or(V::AddsU8(s, d), V::Set(int32_t(0xFF000000u)));
    }

private:
    static I BroadcastAlpha(I c) {
        I a = V::Srli(c, 24);
        return V::Or(V::Or(a, V::Slli(a, 8)), V::Or(V::Slli(a, 16), V::Slli(a, 24)));
    }

    static I factor(uint32_t mode, I src, I dst) {
        switch (mode) {
        case kBlendZero:
        case kBlendInvDestAlpha:
        case kBlendSrcAlphaSat:
            return V::Zero();
        case kBlendSrcColor:
            return src;
        case kBlendInvSrcColor:
            return V::Not(src);
        case kBlendSrcAlpha:
            return BroadcastAlpha(src);
        case kBlendInvSrcAlpha:
            return V::Not(BroadcastAlpha(src));
        case kBlendDestColor:
            return dst;
        case kBlendInvDestColor:
            return V::Not(dst);
        default:
            return V::Set(-1);
        }
    }

    uint32_t srcMode_, dstMode_;
};

// The chunk shader's store: N horizontally adjacent pixels of any target
// format, blended or not. XRGB8888 and RGB565 go whole; the others lane by
// lane through the scalar helpers.
template <class V> class TargetStore {
    using I = typename V::I;

public:
    explicit TargetStore(const DrawState& st)
        : target_(st.target), bpp_(BytesPerPixel(st.target.format)),
          vectorTarget_(st.target.format == PixelFormat::XRGB8888 ||
                        st.target.format == PixelFormat::RGB565),
          blendEnabled_(st.blend),
          // With SRCALPHA/INVSRCALPHA an alpha of 255 gives the source exactly.
          opaqueSkipsBlend_(st.srcBlend == kBlendSrcAlpha && st.dstBlend == kBlendInvSrcAlpha),
          blend_(st.srcBlend, st.dstBlend) {}

    uint8_t* PixelAt(int32_t xs, int32_t y) const { return PixelAddress(target_, xs, y, bpp_); }

    // Stores the lanes of `mask`.
    void Store(uint8_t* p, I color, I mask) const {
        I old = V::Zero();
        if (vectorTarget_)
            old = bpp_ == 4 ? V::Load(p) : V::Load16(p);
        if (blendEnabled_) {
            I alpha = V::Srli(color, 24);
            bool skip = opaqueSkipsBlend_ &&
                        V::Bits(V::And(mask, V::Eq(alpha, V::Set(255)))) == V::Bits(mask);
            if (!skip)
                color = blend_(color, Destination(p, old, mask));
        }
        if (!vectorTarget_)
            return WriteLanes(p, mask, color);
        I out = bpp_ == 4 ? V::And(color, V::Set(0x00FFFFFF)) : Pack565<V>(color);
        out = V::Select(mask, out, old);
        if (bpp_ == 4)
            V::Store(p, out);
        else
            V::Store16(p, out);
    }

private:
    // What the target holds, as 0xFFRRGGBB.
    I Destination(const uint8_t* p, I old, I mask) const {
        if (vectorTarget_)
            return bpp_ == 4 ? V::Or(old, V::Set(int32_t(0xFF000000u))) : From565<V>(old);
        Spill<V> l;
        for (int bits = V::Bits(mask), k = 0; bits; bits >>= 1, ++k)
            l.i[k] = bits & 1 ? static_cast<int32_t>(ReadTarget(target_, p + k * bpp_)) : 0;
        return V::Load(l.i);
    }

    void WriteLanes(uint8_t* p, I mask, I color) const {
        Spill<V> l;
        V::Store(l.i, color);
        for (int bits = V::Bits(mask), k = 0; bits; bits >>= 1, ++k)
            if (bits & 1)
                WriteTarget(target_, p + k * bpp_, static_cast<uint32_t>(l.i[k]));
    }

    const TargetView target_;
    const int bpp_;
    const bool vectorTarget_;
    const bool blendEnabled_;
    const bool opaqueSkipsBlend_;
    const Blender<V> blend_;
};

// The fast paths' store: a tile's texels into an XRGB8888 or RGB565 target,
// or with kXrgbOnly into the first alone. A whole tile needs nothing of what
// was there.
template <class V, int kRows, bool kXrgbOnly = false> class TileColourStore {
    using I = typename V::I;
    using Memory = TileMemory<V, kRows>;

public:
    explicit TileColourStore(const DrawState& st)
        : pixels_(st.target.pixels), pitch_(st.target.pitch),
          target565_(st.target.format == PixelFormat::RGB565) {}

    [[gnu::always_inline]] void Row(int32_t y, bool secondRow) {
        line_ = pixels_ + static_cast<ptrdiff_t>(y) * pitch_;
        line2_ = secondRow ? line_ + pitch_ : line_;
    }

    [[gnu::always_inline]] void Store(int32_t xs, I texel, I mask, bool whole) const {
        if (!kXrgbOnly && target565_) {
            uint16_t* p = reinterpret_cast<uint16_t*>(line_) + xs;
            uint16_t* p2 = reinterpret_cast<uint16_t*>(line2_) + xs;
            I out = Pack565<V>(texel);
            if (!whole)
                out = V::Select(mask, out, Memory::Load16(p, p2));
            Memory::Store16(p, p2, out);
        } else {
            uint32_t* p = reinterpret_cast<uint32_t*>(line_) + xs;
            uint32_t* p2 = reinterpret_cast<uint32_t*>(line2_) + xs;
            I out = V::And(texel, V::Set(0x00FFFFFF));
            if (!whole)
                out = V::Select(mask, out, Memory::Load32(p, p2));
            Memory::Store32(p, p2, out);
        }
    }

private:
    uint8_t* const pixels_;
    const ptrdiff_t pitch_;
    const bool target565_;
    uint8_t* line_ = nullptr;
    uint8_t* line2_ = nullptr;
};

} // namespace
} // namespace zv::raster::detail
