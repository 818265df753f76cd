// The vectorised backends' entry: a fast path when the state allows one,
// else the chunk shader over 32- or 64-bit edge values. Included by each
// backend file after its lane type.
#pragma once

#include "backend.h"
#include "shade_chunk.h"
#include "shade_fast.h"

namespace zv::raster::detail {
namespace {

// Two triangles that fill the box of their shared edge, shaded from that
// edge alone when they lie at one depth and the edge's values fit 32 bits;
// false, with nothing drawn, otherwise.
template <class V>
bool ShadeBoxPair(const DrawState& st, const Edges<1>& shared, const Shading& sa,
                  const Shading& sb) {
    uint32_t z = 0;
    if ((st.depthTest && !AtOneDepth(sa, sb, z)) || !Fits32(shared, 0, V::N))
        return false;
    ShadeFastBox<V>(st, shared, sa, sb, z);
    return true;
}

// Pairs of triangles sharing an edge take a fast path when that edge is found
// and the values the path steps fit 32 bits: only the shared edge when the
// two fill their box, all of them otherwise.
template <class V>
bool RasteriseFastPair(const DrawState& st, const Edges<6>& g, const Shading& sa,
                       const Shading& sb) {
    int order[5];
    if (!FindSharedEdge(g, order))
        return false;
    const int k = order[2];
    if (FillsBox(g, order, st.rowWidth, V::N / kFastRows<V>) &&
        ShadeBoxPair<V>(st, {g.x0, g.y0, g.x1, g.y1, {g.e[k]}, {g.ex[k]}, {g.ey[k]}}, sa, sb))
        return true;
    if (!AllFit32(g, V::N))
        return false;
    Edges<5> shared;
    SharedEdges(g, order, shared);
    ShadeFast<V, true>(st, shared, sa, sb);
    return true;
}

// A box pair, as RasteriseFastPair() shades the two triangles it stands for
// when they fill their box; false, with nothing drawn, where it would not.
template <class V> bool RasteriseBoxPair(const DrawState& st, const BoxPair& p) {
    return st.rowWidth >= V::N && FastPathEligible<V, true>(st, p.first, p.second) &&
           TilesStayInRow(p.x0, p.x1, st.rowWidth, V::N / kFastRows<V>) &&
           ShadeBoxPair<V>(st, {p.x0, p.y0, p.x1, p.y1, {p.e}, {p.ex}, {p.ey}}, p.first, p.second);
}

// Scans the union of the triangles' boxes in chunks of N lanes.
template <class V, bool kPair>
void RasteriseAny(const DrawState& st, const Shading& sa, const RasterTriangle& ta,
                  const Shading& sb, const RasterTriangle& tb) {
    if (st.rowWidth < V::N) { // chunks must not leave the row
        RasteriseReference(st, sa, ta);
        if constexpr (kPair)
            RasteriseReference(st, sb, tb);
        return;
    }
    Edges<kPair ? 6 : 3> g;
    UnionEdges(ta, tb, g);
    const bool eligible = FastPathEligible<V, kPair>(st, sa, sb);
    if constexpr (kPair)
        if (eligible && RasteriseFastPair<V>(st, g, sa, sb))
            return;
    const bool fits32 = AllFit32(g, V::N);
    if constexpr (!kPair)
        if (eligible && fits32)
            return ShadeFast<V, false>(st, g, sa, sb);
    ChunkShader<V, kPair> shader(st, sa, sb);
    if (fits32)
        ShadeChunksNarrow<V, kPair>(st, g, shader);
    else
        ShadeChunksWide<V, kPair>(st, g, shader);
}

template <class V>
void RasteriseVector(const DrawState& st, const Shading& sh, const RasterTriangle& t) {
    RasteriseAny<V, false>(st, sh, t, sh, t);
}

template <class V>
void RasteriseVectorPair(const DrawState& st, const Shading& sa, const RasterTriangle& ta,
                         const Shading& sb, const RasterTriangle& tb) {
    RasteriseAny<V, true>(st, sa, ta, sb, tb);
}

} // namespace
} // namespace zv::raster::detail
