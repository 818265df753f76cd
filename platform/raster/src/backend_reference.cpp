// The reference backend: the per-pixel operations of pixel.h over every
// covered pixel, the definition the vectorised backends must match.
#include "backend.h"

namespace zv::raster::detail {
namespace {

// The depth test comes first, and a failing pixel returns before any shading, so neither colour
// nor depth is written for it; a passing pixel's depth is stored only after its colour.
void ShadePixel(const DrawState& st, const Shading& sh, const SamplerState& sampler, int32_t x,
                int32_t y, float fx, float fy) {
    uint8_t* depth = nullptr;
    uint32_t z = 0;
    if (st.depthTest) {
        // Z16 depth values take two bytes each, and every other depth format takes four.
        int zbpp = st.depthFormat == PixelFormat::Z16 ? 2 : 4;
        depth = st.depthPixels + static_cast<ptrdiff_t>(y) * st.depthPitch +
                static_cast<ptrdiff_t>(x) * zbpp;
        // z is computed once here and is reused for the depth store at the end.
        z = DepthValue(sh.z.At(fx, fy), st.depthFormat);
        uint32_t stored = zbpp == 2 ? Load16(depth) : Load32(depth);
        if (!DepthPass(st.depthFunc, z, stored))
            return;
    }

    // Without perspective invW stays 1, so the Gouraud and texture coordinate products below leave
    // their values unchanged.
    float invW = 1.0f;
    if (sh.perspective)
        invW = 1.0f / MaxPs(sh.rhw.At(fx, fy), kMinRhw);
    uint32_t color = sh.flatColor;
    if (sh.gouraud) {
        color = ChannelByte(sh.a.At(fx, fy) * invW) << 24 |
                ChannelByte(sh.r.At(fx, fy) * invW) << 16 |
                ChannelByte(sh.g.At(fx, fy) * invW) << 8 | ChannelByte(sh.b.At(fx, fy) * invW);
    }
    if (st.textured) {
        uint32_t texel;
        if (sh.wrappedUv) {
            // The wrapped path evaluates su and sv at whole-pixel offsets from the reference
            // point, and it skips the perspective divide.
            int32_t dx = x - sh.xref, dy = y - sh.yref;
            texel = SampleWrapped(st.texture, sampler.linear, sh.su.At(dx, dy), sh.sv.At(dx, dy));
        } else {
            float u = sh.u.At(fx, fy), v = sh.v.At(fx, fy);
            if (sh.perspective)
                u *= invW, v *= invW;
            texel = Sample(st.texture, sampler, u, v);
        }
        color = TextureBlend(st.textureBlend, texel, color, st.texture.hasAlpha);
    }

    int bpp = BytesPerPixel(st.target.format);
    uint8_t* p = PixelAddress(st.target, x, y, bpp);
    if (st.blend)
        color = Blend(color, ReadTarget(st.target, p), st.srcBlend, st.dstBlend);
    WriteTarget(st.target, p, color);
    // depth is non-null only when the depth test ran, so no depth write happens when testing is
    // off.
    if (depth && st.depthWrite) {
        if (st.depthFormat == PixelFormat::Z16)
            Store16(depth, z);
        else
            Store32(depth, z);
    }
}

} // namespace

void RasteriseReference(const DrawState& st, const Shading& sh, const RasterTriangle& t) {
    // The sampler is picked once per triangle from sh.minify, not per pixel.
    const SamplerState& sampler = sh.minify ? st.minify : st.magnify;
    int64_t row[3] = {t.e[0], t.e[1], t.e[2]};
    for (int32_t y = t.y0; y <= t.y1; ++y) {
        // Each row restarts from its own left-edge values. The values step by ex per pixel, and
        // row steps by ey once the row is done.
        int64_t e[3] = {row[0], row[1], row[2]};
        float fy = static_cast<float>(y - sh.yref);
        for (int32_t x = t.x0; x <= t.x1; ++x) {
            // The OR of the three values is negative exactly when any one of them is. For example,
            // e = {5, 0, -2} gives a negative OR, so the pixel is skipped.
            if ((e[0] | e[1] | e[2]) >= 0)
                ShadePixel(st, sh, sampler, x, y, static_cast<float>(x - sh.xref), fy);
            for (int i = 0; i < 3; ++i)
                e[i] += t.ex[i];
        }
        for (int i = 0; i < 3; ++i)
            row[i] += t.ey[i];
    }
}

// No vectorised set-up and no pairs: every triangle alone, pixel by pixel.
const BackendOps kReferenceOps = {
    .wrappedPlanes = WrappedPlanesScalar,
    .pairSetup = nullptr,
    .rasterise = RasteriseReference,
    .rasterisePair = nullptr,
    .boxPairSetup = nullptr,
    .rasteriseBoxPair = nullptr,
};

} // namespace zv::raster::detail
