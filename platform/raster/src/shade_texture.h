// Shading, lane-generic: texture sampling and the texture blend of the chunk
// shader. Nearest sampling with wrap, and the texel formats a four-byte read
// can serve, are vectorised; the rest samples lane by lane.
#pragma once

#include "shade_planes.h"
#include "store.h"

namespace zv::raster::detail {
namespace {

// Chooses each chunk's texture path once per draw. The constructor works out whether sampling can
// use vector gathers or a vector wrap, and whether the blend can be skipped or vectorised. Shade
// then samples the masked lanes and blends them with the diffuse colour.
template <class V, bool kPair> class TextureShader {
    using F = typename V::F;
    using I = typename V::I;
    using Site = typename PlaneLanes<V, kPair>::Site;

public:
    TextureShader(const DrawState& st, const Shading& a, const Shading& b)
        : texture_(st.texture), sampler_(a.minify ? st.minify : st.magnify),
          mode_(st.textureBlend) {
        const TextureView& t = st.texture;
        // WrapNearest only implements nearest sampling with wrap, so the fast path needs both axes
        // to wrap and no linear filtering.
        fast_ = st.textured && !sampler_.linear && sampler_.addressU == kAddressWrap &&
                sampler_.addressV == kAddressWrap;
        if (st.textured) {
            // 4-byte reads of narrow texels must stop at the texture's last byte.
            int tbpp = BytesPerPixel(t.format);
            // A byte offset one past the last texel of the last row. For example, with height 4,
            // pitch 64, width 16 and 4 bytes per texel: 3 * 64 + 16 * 4 = 256. Without a positive
            // pitch, only the first row's bytes are counted.
            end_ = (t.pitch > 0 ? int64_t{t.height - 1} * t.pitch : 0) + int64_t{t.width} * tbpp;
            // Gathers need at least four readable bytes, and a format whose texel lies within one
            // four-byte read.
            gather_ =
                end_ >= 4 && (t.format == PixelFormat::Pal8 || t.format == PixelFormat::XRGB8888 ||
                              t.format == PixelFormat::ARGB8888 ||
                              t.format == PixelFormat::RGB565 || t.format == PixelFormat::RGB888);
        }
        bool modulateFamily = mode_ == kTexBlendModulate || mode_ == kTexBlendModulateMask ||
                              mode_ == kTexBlendModulateAlpha;
        // Modulating by opaque white is the texel itself: div255(t * 255) == t.
        bool white = a.flatColor == 0xFFFFFFFFu && (!kPair || b.flatColor == 0xFFFFFFFFu);
        // The texel already is the final colour only under flat shading of the first triangle. For
        // example, modulating with 0xFFFFFFFF keeps each channel t unchanged.
        texelIsColor_ = st.textured && !a.gouraud &&
                        (mode_ == kTexBlendDecal || mode_ == kTexBlendDecalMask ||
                         mode_ == kTexBlendCopy || (modulateFamily && white));
        // These are the modes BlendTexel handles with whole-vector operations; every other mode
        // goes lane by lane through TextureBlend.
        vectorBlend_ = modulateFamily || mode_ == kTexBlendDecal || mode_ == kTexBlendDecalMask ||
                       mode_ == kTexBlendCopy;
    }

    // The texture combined with the diffuse colour, for the lanes of `mask`.
    I Shade(const PlaneLanes<V, kPair>& planes, const Site& s, F invW, I diffuse, I mask) const {
        // The blend runs on all lanes, masked or not; only sampling looks at the mask.
        return BlendTexel(SampleLanes(planes, s, invW, mask), diffuse);
    }

private:
    // There are two coordinate sources: wrapped fixed-point planes and float planes. The first
    // triangle's flags choose between them for both triangles of a pair.
    I SampleLanes(const PlaneLanes<V, kPair>& planes, const Site& s, F invW, I mask) const {
        const TextureView& t = texture_;
        if (planes.FirstShading().wrappedUv) {
            I su = planes.AtWrapped(&Shading::su, s), sv = planes.AtWrapped(&Shading::sv, s);
            if (!sampler_.linear && gather_)
                return Gather(V::Mulhi(su, V::Set(t.width)), V::Mulhi(sv, V::Set(t.height)));
            Spill<V> ls, lr;
            V::Store(ls.i, su);
            V::Store(lr.i, sv);
            // Only the lanes of the mask are sampled. The loop ends at the mask's highest set bit,
            // and unmasked lanes below it read as 0.
            for (int bits = V::Bits(mask), k = 0; bits; bits >>= 1, ++k)
                ls.i[k] =
                    bits & 1
                        ? static_cast<int32_t>(SampleWrapped(t, sampler_.linear, ls.i[k], lr.i[k]))
                        : 0;
            return V::Load(ls.i);
        }
        F u = planes.At(&Shading::u, s), v = planes.At(&Shading::v, s);
        // With perspective, each lane's interpolated u and v are multiplied by its own invW.
        if (planes.FirstShading().perspective)
            u = V::Mul(u, invW), v = V::Mul(v, invW);
        if (fast_) {
            I i = WrapNearest(u, t.scaleU, t.width);
            I j = WrapNearest(v, t.scaleV, t.height);
            // Texel formats that gathers cannot serve fall back to fetching lane by lane, still
            // with the vector wrap.
            return gather_ ? Gather(i, j) : FetchLanes(i, j, mask);
        }
        // This is the path for linear filtering or addressing other than wrap: the scalar sampler
        // sees each lane's float coordinates.
        Spill<V> lu, lv;
        V::StoreF(lu.f, u);
        V::StoreF(lv.f, v);
        for (int bits = V::Bits(mask), k = 0; bits; bits >>= 1, ++k)
            lu.i[k] = bits & 1 ? static_cast<int32_t>(Sample(t, sampler_, lu.f[k], lv.f[k])) : 0;
        return V::Load(lu.i);
    }

    // floor(c) for |c| <= 2^23, as FloorLimited().
    static F FloorLimitedV(F c) {
        F t = V::ToFloat(V::ToInt(c));
        // The conversion may land one above the floor; the comparison corrects it. For example, c
        // = -1.25 converts to -1, and -1 > -1.25, so the result is -2.
        return V::Sub(t, V::AndF(V::GtF(t, c), V::Set(1.0f)));
    }

    // As WrappedFixed() then the nearest index folded into [0, size).
    static I WrapNearest(F u, float scale, int32_t size) {
        // Clamping keeps c within FloorLimitedV's range.
        F c = V::Min(V::Max(u, V::Set(-kCoordLimit)), V::Set(kCoordLimit));
        // The fractional part of the coordinate, in [0, 1).
        F f = V::Sub(c, FloorLimitedV(c));
        I i = V::Srai(V::ToInt(V::Mul(f, V::Set(scale))), 8);
        // Rounding at a fraction near 1 can give an index equal to size; such lanes fold back
        // once. For example, with size 64, an index of 64 becomes 0.
        return V::Sub(i, V::And(V::Gt(i, V::Set(size - 1)), V::Set(size)));
    }

    I BlendTexel(I texel, I diffuse) const {
        if (texelIsColor_)
            return texel;
        if (!vectorBlend_) {
            Spill<V> lt, ld;
            V::Store(lt.i, texel);
            V::Store(ld.i, diffuse);
            // All N lanes are blended, including unmasked ones.
            for (int k = 0; k < V::N; ++k)
                lt.i[k] =
                    static_cast<int32_t>(TextureBlend(mode_, lt.i[k], ld.i[k], texture_.hasAlpha));
            return V::Load(lt.i);
        }
        switch (mode_) {
        case kTexBlendDecal:
        case kTexBlendDecalMask:
        // These modes are reached here only with Gouraud shading or a non-white diffuse, where
        // texelIsColor_ is false.
        case kTexBlendCopy:
            return texel;
        case kTexBlendModulateAlpha:
            // All four bytes are multiplied, alpha included.
            return V::MulBytes(texel, diffuse);
        default: {
            // Modulate and modulate-mask take alpha from the texel only if the texture has alpha,
            // otherwise from the diffuse colour.
            I alphaFrom = texture_.hasAlpha ? texel : diffuse;
            I rgb = V::And(V::MulBytes(texel, diffuse), V::Set(0x00FFFFFF));
            return V::Or(rgb, V::And(alphaFrom, V::Set(int32_t(0xFF000000u))));
        }
        }
    }

    I Gather(I i, I j) const {
        const TextureView& t = texture_;
        // The byte offset of each lane's row; each format adds its texel's byte offset within the
        // row.
        I row = V::Mullo(j, V::Set(t.pitch));
        switch (t.format) {
        case PixelFormat::Pal8: {
            I index = V::And(Narrow(V::Add(row, i)), V::Set(0xFF));
            // The low byte is the palette index; entries are four bytes apart.
            return V::Gather(t.palette, V::Slli(index, 2));
        }
        case PixelFormat::RGB565:
            // 565 texels sit at 2 * i bytes; the low 16 bits are kept.
            return From565<V>(V::And(Narrow(V::Add(row, V::Add(i, i))), V::Set(0xFFFF)));
        case PixelFormat::RGB888: {
            // 888 texels sit at 3 * i bytes; the low 24 bits are kept and made opaque.
            I p = V::And(Narrow(V::Add(row, V::Add(i, V::Add(i, i)))), V::Set(0x00FFFFFF));
            return V::Or(p, V::Set(int32_t(0xFF000000u)));
        }
        case PixelFormat::XRGB8888:
            return V::Or(V::Gather(t.pixels, V::Add(row, V::Slli(i, 2))),
                         V::Set(int32_t(0xFF000000u)));
        default:
            return V::Gather(t.pixels, V::Add(row, V::Slli(i, 2)));
        }
    }

    // Four bytes from each texel offset, read no further than the texture's
    // end: past it, read the last four bytes and shift the wanted ones down.
    I Narrow(I offset) const {
        I last = V::Set(static_cast<int32_t>(end_ - 4));
        I over = V::Gt(offset, last);
        I readAt = V::Select(over, last, offset);
        I shift = V::Slli(V::Sub(offset, readAt), 3);
        // Example: with end_ = 10 and a 565 texel at offset 8, last = 6, readAt = 6 and shift =
        // 16, so bytes 8 and 9 land in the low half. gather_ guarantees end_ >= 4, so last is
        // never negative.
        return V::Srlv(V::Gather(texture_.pixels, readAt), shift);
    }

    I FetchLanes(I i, I j, I mask) const {
        Spill<V> li, lj;
        V::Store(li.i, i);
        V::Store(lj.i, j);
        for (int bits = V::Bits(mask), k = 0; bits; bits >>= 1, ++k)
            li.i[k] = bits & 1 ? static_cast<int32_t>(FetchTexel(texture_, li.i[k], lj.i[k])) : 0;
        return V::Load(li.i);
    }

    const TextureView texture_;
    const SamplerState sampler_;
    const uint32_t mode_;
    // These stay at their defaults when the draw is untextured.
    bool fast_ = false;
    bool gather_ = false;
    int64_t end_ = 0;
    bool texelIsColor_ = false;
    bool vectorBlend_ = false;
};

} // namespace
} // namespace zv::raster::detail
