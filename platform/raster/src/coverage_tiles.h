// The one row and tile walker of the vectorised coverage stage. A tile is
// kRows rows of V::N / kRows pixels; the walker visits a box's tiles row by
// row, those wholly inside the box and the row first, then the ones that
// reach past its right side, stepping back those that would leave the row.
// What is done at a tile is the visitor's: which lanes are covered, the
// depth test, the texel and the stores.
#pragma once

#include <algorithm>

#include "coverage.h"

namespace zv::raster::detail {
namespace {

// Values linear over the screen, one per lane of a tile: edge values and
// wrapped texture coordinates, modulo 2^32.
template <class V, int kCount> struct Stepped {
    using I = typename V::I;
    I start[kCount];           // at the first tile of the row being walked
    I across[kCount];          // to the next tile
    I down[kCount];            // to the next row of tiles
    uint32_t perPixel[kCount]; // one pixel across

    // value + stepX * (x - x0) + stepY * (y - y0), with value at (x0, y0).
    template <int kRows>
    void Set(int k, uint32_t value, uint32_t stepX, uint32_t stepY, const TileLanes<V, kRows>& l) {
        constexpr int kCols = V::N / kRows;
        start[k] = V::Add(V::Add(V::Set(static_cast<int32_t>(value)),
                                 V::Mullo(l.cols, V::Set(static_cast<int32_t>(stepX)))),
                          V::Mullo(l.rows, V::Set(static_cast<int32_t>(stepY))));
        across[k] = V::Set(static_cast<int32_t>(stepX * kCols));
        down[k] = V::Set(static_cast<int32_t>(stepY * kRows));
        perPixel[k] = stepX;
    }
    template <int kRows, int kEdges>
    void SetEdge(int k, const Edges<kEdges>& g, int edge, const TileLanes<V, kRows>& l) {
        Set<kRows>(k, static_cast<uint32_t>(g.e[edge]), static_cast<uint32_t>(g.ex[edge]),
                   static_cast<uint32_t>(g.ey[edge]), l);
    }
    template <int kRows>
    void SetCoordinate(int k, const FixedPlane& p, const Shading& s, int32_t x0, int32_t y0,
                       const TileLanes<V, kRows>& l) {
        Set<kRows>(k, p.At(x0 - s.xref, y0 - s.yref), p.dx, p.dy, l);
    }
};

// The box x0..x1, y0..y1 (inclusive) of a target whose rows are rowWidth
// pixels wide. The visitor gets Row(y, secondRow) at each row of tiles, then
// Tile(xs, x, values, range, partial) at each tile whose top-left pixel is
// (xs, y): x holds each lane's column, values the stepped values there. A
// partial tile's lanes are limited to `range`; the others lie wholly inside
// the box.
template <class V, int kRows, int kCount, class Visitor>
[[gnu::always_inline]] inline void WalkTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                             int32_t rowWidth, const TileLanes<V, kRows>& lanes,
                                             Stepped<V, kCount>& s, Visitor& visit) {
    using I = typename V::I;
    constexpr int kCols = V::N / kRows;
    const I right = V::Set(x1 + 1);
    const I firstRowOnly = V::Gt(V::Set(1), lanes.rows);
    const int32_t lastStart = rowWidth - kCols;
    for (int32_t y = y0; y <= y1; y += kRows) {
        const bool secondRow = kRows == 2 && y + 1 <= y1;
        const I rowsIn = kRows == 2 && !secondRow ? firstRowOnly : V::Set(-1);
        visit.Row(y, secondRow);
        I cur[kCount];
#pragma GCC unroll 16
        for (int k = 0; k < kCount; ++k)
            cur[k] = s.start[k];
        auto advance = [&] {
#pragma GCC unroll 16
            for (int k = 0; k < kCount; ++k)
                cur[k] = V::Add(cur[k], s.across[k]);
        };
        int32_t xc = x0;
        // A visitor whose tiles never leave the row (kStaysInRow) needs no check.
        const int32_t inBox = x1 + 1 - kCols;
        const int32_t wholeEnd = !secondRow && kRows == 2 ? x0 - 1
                                 : Visitor::kStaysInRow   ? inBox
                                                          : std::min(inBox, lastStart);
        for (; xc <= wholeEnd; xc += kCols) {
            visit.Tile(xc, V::Add(V::Set(xc), lanes.cols), cur, rowsIn, false);
            advance();
        }
        for (; xc <= x1; xc += kCols) {
            I x = V::Add(V::Set(xc), lanes.cols);
            if (Visitor::kStaysInRow || xc <= lastStart) {
                visit.Tile(xc, x, cur, V::And(V::Gt(right, x), rowsIn), true);
            } else { // would leave the row: step back, mask the lanes already done
                const int32_t xs = lastStart;
                const uint32_t back = static_cast<uint32_t>(xc - xs);
                x = V::Add(V::Set(xs), lanes.cols);
                const I range = V::And(V::And(V::Gt(x, V::Set(xc - 1)), V::Gt(right, x)), rowsIn);
                I steppedBack[kCount];
#pragma GCC unroll 16
                for (int k = 0; k < kCount; ++k)
                    steppedBack[k] =
                        V::Sub(cur[k], V::Set(static_cast<int32_t>(s.perPixel[k] * back)));
                visit.Tile(xs, x, steppedBack, range, true);
            }
            advance();
        }
#pragma GCC unroll 16
        for (int k = 0; k < kCount; ++k)
            s.start[k] = V::Add(s.start[k], s.down[k]);
    }
}

// Loads and stores of a tile's lanes; the rows of a two-row tile go to the
// lower and upper lanes. A tile's second row, when there is none, repeats the
// first with its lanes masked off; it is stored first, so the first row wins.
template <class V, int kRows> struct TileMemory {
    using I = typename V::I;
    static I Load32(const uint32_t* p, const uint32_t* next) {
        if constexpr (kRows == 1)
            return V::Load(p);
        else
            return V::LoadRows(p, next);
    }
    static void Store32(uint32_t* p, uint32_t* next, I v) {
        if constexpr (kRows == 1)
            V::Store(p, v);
        else
            V::StoreRows(p, next, v);
    }
    static I Load16(const uint16_t* p, const uint16_t* next) {
        if constexpr (kRows == 1)
            return V::Load16(p);
        else
            return V::Load16Rows(p, next);
    }
    static void Store16(uint16_t* p, uint16_t* next, I v) {
        if constexpr (kRows == 1)
            V::Store16(p, v);
        else
            V::Store16Rows(p, next, v);
    }
    static void StorePacked16(uint16_t* p, uint16_t* next, typename V::Packed16 packed) {
        if constexpr (kRows == 1)
            V::StorePacked16(p, packed);
        else
            V::StorePacked16Rows(p, next, packed);
    }
    // A value per row of the tile.
    template <class T> static auto PerRow(T first, T second) {
        if constexpr (kRows == 1)
            return V::Set(first);
        else
            return V::Rows(first, second);
    }
};

} // namespace
} // namespace zv::raster::detail
