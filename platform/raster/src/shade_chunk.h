// Shading, lane-generic: the chunk shader, for any state. It shades N
// horizontally adjacent pixels of one triangle, or of two whose coverage
// cannot overlap: depth test, diffuse colour, texture, then the store.
#pragma once

#include "depth.h"
#include "shade_texture.h"

namespace zv::raster::detail {
namespace {

// Draw state that stays fixed for one draw: depth buffer, planes, texture and target.
// ChunkCoverage or ShadeChunksWide calls Shade() once per chunk, with the lanes already known to
// be covered.
template <class V, bool kPair> class ChunkShader {
    using F = typename V::F;
    using I = typename V::I;

public:
    // depthPixels_ is null when the depth test is off. Shade() then skips the whole depth step,
    // including the write, even if depthWrite is set.
    ChunkShader(const DrawState& st, const Shading& a, const Shading& b)
        : depthPixels_(st.depthTest ? st.depthPixels : nullptr), depthPitch_(st.depthPitch),
          depthFormat_(st.depthFormat), depthFunc_(st.depthFunc), depthWrite_(st.depthWrite),
          textured_(st.textured), planes_(a, b), texture_(st, a, b), target_(st) {}

    // `mask`: lanes to shade; `inA`: lanes of the first triangle (pairs only).
    void Shade(int32_t xs, int32_t y, I mask, I inA) {
        // Found once and reused for depth, rhw, colour and texture. For pairs, inA picks which
        // triangle's planes each lane reads.
        const auto site = planes_.Locate(xs, y, inA);
        uint8_t* depth = nullptr;
        I z = V::Zero(), stored = V::Zero();
        if (depthPixels_) {
            bool z16 = depthFormat_ == PixelFormat::Z16;
            // Row y times the pitch, plus xs times 2 bytes for Z16 or 4 otherwise.
            depth = depthPixels_ + static_cast<ptrdiff_t>(y) * depthPitch_ +
                    static_cast<ptrdiff_t>(xs) * (z16 ? 2 : 4);
            F clamped = V::Min(V::Max(planes_.At(&Shading::z, site), V::Set(0.0f)), V::Set(1.0f));
            const F scale = V::Set(DepthScale(depthFormat_));
            // Clamped to 0..1, scaled and given 0.5 for rounding. The Min caps it at the format's
            // full value: z = 1.0 gives scale + 0.5, which is cut back to scale.
            z = V::ToInt(V::Min(V::Add(V::Mul(clamped, scale), V::Set(0.5f)), scale));
            stored = z16 ? V::Load16(depth) : V::Load(depth);
            mask = V::And(mask, DepthPass<V>(depthFunc_, z, stored));
            // Every lane failed the depth test, so neither colour nor depth is written.
            if (!V::Bits(mask))
                return;
        }

        F invW = V::Set(1.0f);
        // rhw is held at kMinRhw or above, so the division never sees zero or a negative. Without
        // perspective, invW stays 1.
        if (planes_.FirstShading().perspective)
            invW = V::Div(V::Set(1.0f), V::Max(planes_.At(&Shading::rhw, site), V::Set(kMinRhw)));
        I color = planes_.DiffuseColour(site, invW);
        if (textured_)
            color = texture_.Shade(planes_, site, invW, color, mask);
        target_.Store(target_.PixelAt(xs, y), color, mask);

        if (depth && depthWrite_) {
            // Lanes outside the mask keep their stored depth, so the full-width store leaves those
            // pixels unchanged.
            I out = V::Select(mask, z, stored);
            if (depthFormat_ == PixelFormat::Z16)
                V::Store16(depth, out);
            else
                V::Store(depth, out);
        }
    }

private:
    uint8_t* const depthPixels_;
    const int32_t depthPitch_;
    const PixelFormat depthFormat_;
    const uint32_t depthFunc_;
    const bool depthWrite_;
    const bool textured_;
    const PlaneLanes<V, kPair> planes_;
    const TextureShader<V, kPair> texture_;
    const TargetStore<V> target_;
};

// Coverage for the chunk shader when edge values fit 32 bits: the tile
// walker's visitor, one row of N lanes per tile.
template <class V, bool kPair> class ChunkCoverage {
    using I = typename V::I;

public:
    // Coverage is tested lane by lane, and no tile is assumed to be full.
    static constexpr bool kStaysInRow = false;

    explicit ChunkCoverage(ChunkShader<V, kPair>& shader) : shader_(shader) {}

    // Only y is kept: with one row per tile, the second-row flag never applies.
    void Row(int32_t y, bool) { y_ = y; }

    [[gnu::always_inline]] void Tile(int32_t xs, I, const I* e, I range, bool partial) {
        I inA = Inside<V>(e[0], e[1], e[2]);
        // On a partial tile, range drops the lanes outside the box.
        if (partial)
            inA = V::And(inA, range);
        I mask = inA;
        if constexpr (kPair) {
            I inB = Inside<V>(e[3], e[4], e[5]);
            if (partial)
                inB = V::And(inB, range);
            mask = V::Or(inA, inB);
        }
        // No lane of either triangle is covered, so nothing is shaded.
        if (V::Bits(mask))
            shader_.Shade(xs, y_, mask, inA);
    }

private:
    ChunkShader<V, kPair>& shader_;
    int32_t y_ = 0;
};

template <class V, bool kPair, int kEdges>
void ShadeChunksNarrow(const DrawState& st, const Edges<kEdges>& g, ChunkShader<V, kPair>& shader) {
    // Tiles one row high, each N pixels wide.
    const TileLanes<V, 1> lanes;
    Stepped<V, kEdges> edges;
    for (int k = 0; k < kEdges; ++k)
        edges.SetEdge(k, g, k, lanes);
    ChunkCoverage<V, kPair> visit(shader);
    WalkTiles<V, 1>(g.x0, g.y0, g.x1, g.y1, st.rowWidth, lanes, edges, visit);
}

// Any size: each lane's edge values in 64 bits.
template <class V, bool kPair, int kEdges>
void ShadeChunksWide(const DrawState& st, const Edges<kEdges>& g, ChunkShader<V, kPair>& shader) {
    using I = typename V::I;
    constexpr int N = V::N;
    for (int32_t y = g.y0; y <= g.y1; ++y) {
        for (int32_t xc = g.x0; xc <= g.x1; xc += N) {
            // Pulled back so the N lanes end at rowWidth. With rowWidth 100, N = 8 and xc = 96, xs
            // is 92, and lanes 92 to 95 are dropped by the x >= xc test below, so no pixel is
            // shaded twice.
            int32_t xs = std::min(xc, st.rowWidth - N);
            Spill<V> covered[2];
            for (int k = 0; k < N; ++k) {
                int32_t x = xs + k;
                for (int t = 0; t < kEdges / 3; ++t) {
                    bool in = x >= xc && x <= g.x1;
                    for (int i = 3 * t; i < 3 * t + 3; ++i)
                        in = in && g.e[i] + g.ex[i] * (x - g.x0) + g.ey[i] * (y - g.y0) >= 0;
                    // -1 sets every bit, the lane-mask form V::Load and V::Bits expect.
                    covered[t].i[k] = in ? -1 : 0;
                }
            }
            I inA = V::Load(covered[0].i);
            I mask = inA;
            // The pair's shading mask is the union of both triangles, while inA still tells them
            // apart.
            if constexpr (kPair)
                mask = V::Or(inA, V::Load(covered[1].i));
            if (V::Bits(mask))
                shader.Shade(xs, y, mask, inA);
        }
    }
}

} // namespace
} // namespace zv::raster::detail
