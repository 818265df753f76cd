// Coverage, lane-generic: which pixels of a box the edge functions of one
// triangle, or of two neighbours, cover.
#pragma once

#include <algorithm>
#include <cstdint>

#include "lanes.h"

namespace zv::raster::detail {
namespace {

// Edge values relative to the corner (x0, y0) of the box being scanned.
template <int kEdges> struct Edges {
    int32_t x0, y0, x1, y1;
    int64_t e[kEdges], ex[kEdges], ey[kEdges];
};

// Lanes where all three edge values are >= 0.
template <class V>
[[gnu::always_inline]] inline typename V::I Inside(typename V::I e0, typename V::I e1,
                                                   typename V::I e2) {
    return V::Not(V::Srai(V::Or(V::Or(e0, e1), e2), 31));
}

// The edges of one triangle, or of two (the second's as 3 to 5), over the
// union of their boxes.
template <int kEdges>
void UnionEdges(const RasterTriangle& ta, const RasterTriangle& tb, Edges<kEdges>& g) {
    g.x0 = ta.x0, g.y0 = ta.y0, g.x1 = ta.x1, g.y1 = ta.y1;
    if constexpr (kEdges == 6) {
        g.x0 = std::min(g.x0, tb.x0), g.x1 = std::max(g.x1, tb.x1);
        g.y0 = std::min(g.y0, tb.y0), g.y1 = std::max(g.y1, tb.y1);
    }
    for (int k = 0; k < kEdges; ++k) {
        const RasterTriangle& t = k < 3 ? ta : tb;
        g.ex[k] = t.ex[k % 3], g.ey[k] = t.ey[k % 3];
        g.e[k] = t.e[k % 3] + g.ex[k] * (g.x0 - t.x0) + g.ey[k] * (g.y0 - t.y0);
    }
}

// Whether edge k's values fit 32 bits over the whole swept box: up to two
// chunks of `lanes` past it on either side and one row below it. The
// extremes of a linear function over the box are at its corners.
template <int kEdges> bool Fits32(const Edges<kEdges>& g, int k, int lanes) {
    const int64_t width = g.x1 - g.x0 + 4 * lanes, height = g.y1 - g.y0 + 1;
    const int64_t corner = g.e[k] - g.ex[k] * (2 * lanes);
    const int64_t across = g.ex[k] * width, down = g.ey[k] * height;
    const int64_t lo = corner + std::min<int64_t>(across, 0) + std::min<int64_t>(down, 0);
    const int64_t hi = corner + std::max<int64_t>(across, 0) + std::max<int64_t>(down, 0);
    return lo >= INT32_MIN && hi <= INT32_MAX;
}

template <int kEdges> bool AllFit32(const Edges<kEdges>& g, int lanes) {
    bool narrow = true;
    for (int k = 0; k < kEdges; ++k)
        narrow = narrow && Fits32(g, k, lanes);
    return narrow;
}

// Neighbours in a strip or fan share an edge, each with its own fill rule
// offset: one edge function is then the other's complement, -e - 1, at every
// pixel. Finds it, and lists in `order` the first triangle's other edges,
// the shared one (as the first triangle has it), then the second's others.
inline bool FindSharedEdge(const Edges<6>& g, int (&order)[5]) {
    for (int m = 0; m < 3; ++m)
        for (int k = 3; k < 6; ++k) {
            if (g.ex[k] != -g.ex[m] || g.ey[k] != -g.ey[m] || g.e[k] != -g.e[m] - 1)
                continue;
            order[0] = (m + 1) % 3, order[1] = (m + 2) % 3, order[2] = m;
            order[3] = 3 + (k + 1) % 3, order[4] = 3 + (k + 2) % 3;
            return true;
        }
    return false;
}

// The edges in that order, the shared one held once, as edge 2, for both.
inline void SharedEdges(const Edges<6>& g, const int (&order)[5], Edges<5>& shared) {
    shared.x0 = g.x0, shared.y0 = g.y0, shared.x1 = g.x1, shared.y1 = g.y1;
    for (int i = 0; i < 5; ++i)
        shared.e[i] = g.e[order[i]], shared.ex[i] = g.ex[order[i]], shared.ey[i] = g.ey[order[i]];
}

// Whether tiles `tileColumns` wide, from x0 on, stay inside a row
// `rowWidth` wide until they pass x1.
inline bool TilesStayInRow(int32_t x0, int32_t x1, int32_t rowWidth, int tileColumns) {
    const int32_t columns = x1 - x0 + 1;
    return x0 + (columns + tileColumns - 1) / tileColumns * tileColumns <= rowWidth;
}

// Whether two triangles sharing an edge cover their box exactly, with no
// tile `tileColumns` wide leaving the row: true when each of the other
// edges is >= 0 at the box's four corners, and so, being linear, all over it.
inline bool FillsBox(const Edges<6>& g, const int (&order)[5], int32_t rowWidth, int tileColumns) {
    if (!TilesStayInRow(g.x0, g.x1, rowWidth, tileColumns))
        return false;
    const int64_t w = g.x1 - g.x0, h = g.y1 - g.y0;
    for (int i : {0, 1, 3, 4}) {
        const int k = order[i];
        const int64_t e = g.e[k], across = g.ex[k] * w, down = g.ey[k] * h;
        if (e < 0 || e + across < 0 || e + down < 0 || e + across + down < 0)
            return false;
    }
    return true;
}

// Where the lanes of a tile of kRows rows of V::N / kRows pixels lie from
// its top-left pixel.
template <class V, int kRows> struct TileLanes {
    typename V::I cols = V::LaneIndices(), rows = V::Zero();
    TileLanes() {
        if constexpr (kRows == 2)
            cols = V::Rows(0, 1, 2, 3), rows = V::Rows(0, 1);
    }
};

} // namespace
} // namespace zv::raster::detail
