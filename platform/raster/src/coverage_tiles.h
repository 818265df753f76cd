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
template <class V, int kCount>
struct Stepped {
  using I = typename V::I;
  I at[kCount];      // at the first tile of the row being walked
  I across[kCount];  // to the next tile
  I down[kCount];    // to the next row of tiles
  uint32_t per_pixel[kCount];  // one pixel across

  // value + step_x * (x - x0) + step_y * (y - y0), with value at (x0, y0).
  template <int kRows>
  void set(int k, uint32_t value, uint32_t step_x, uint32_t step_y, const TileLanes<V, kRows>& l) {
    constexpr int kCols = V::N / kRows;
    at[k] = V::add(V::add(V::set(static_cast<int32_t>(value)),
                          V::mullo(l.cols, V::set(static_cast<int32_t>(step_x)))),
                   V::mullo(l.rows, V::set(static_cast<int32_t>(step_y))));
    across[k] = V::set(static_cast<int32_t>(step_x * kCols));
    down[k] = V::set(static_cast<int32_t>(step_y * kRows));
    per_pixel[k] = step_x;
  }
  template <int kRows, int kEdges>
  void set_edge(int k, const Edges<kEdges>& g, int edge, const TileLanes<V, kRows>& l) {
    set<kRows>(k, static_cast<uint32_t>(g.e[edge]), static_cast<uint32_t>(g.ex[edge]),
               static_cast<uint32_t>(g.ey[edge]), l);
  }
  template <int kRows>
  void set_coordinate(int k, const FixedPlane& p, const Shading& s, int32_t x0, int32_t y0,
                      const TileLanes<V, kRows>& l) {
    set<kRows>(k, p.at(x0 - s.xref, y0 - s.yref), p.dx, p.dy, l);
  }
};

// The box x0..x1, y0..y1 (inclusive) of a target whose rows are row_width
// pixels wide. The visitor gets row(y, second_row) at each row of tiles, then
// tile(xs, x, values, range, partial) at each tile whose top-left pixel is
// (xs, y): x holds each lane's column, values the stepped values there. A
// partial tile's lanes are limited to `range`; the others lie wholly inside
// the box.
template <class V, int kRows, int kCount, class Visitor>
[[gnu::always_inline]] inline void walk_tiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                              int32_t row_width, const TileLanes<V, kRows>& lanes,
                                              Stepped<V, kCount>& s, Visitor& visit) {
  using I = typename V::I;
  constexpr int kCols = V::N / kRows;
  const I right = V::set(x1 + 1);
  const I first_row_only = V::gt(V::set(1), lanes.rows);
  const int32_t last_start = row_width - kCols;
  for (int32_t y = y0; y <= y1; y += kRows) {
    const bool second_row = kRows == 2 && y + 1 <= y1;
    const I rows_in = kRows == 2 && !second_row ? first_row_only : V::set(-1);
    visit.row(y, second_row);
    I cur[kCount];
#pragma GCC unroll 16
    for (int k = 0; k < kCount; ++k) cur[k] = s.at[k];
    auto advance = [&] {
#pragma GCC unroll 16
      for (int k = 0; k < kCount; ++k) cur[k] = V::add(cur[k], s.across[k]);
    };
    int32_t xc = x0;
    const int32_t whole_end =
        second_row || kRows == 1 ? std::min(x1 + 1 - kCols, last_start) : x0 - 1;
    for (; xc <= whole_end; xc += kCols) {
      visit.tile(xc, V::add(V::set(xc), lanes.cols), cur, rows_in, false);
      advance();
    }
    for (; xc <= x1; xc += kCols) {
      I x = V::add(V::set(xc), lanes.cols);
      if (xc <= last_start) {
        visit.tile(xc, x, cur, V::and_(V::gt(right, x), rows_in), true);
      } else {  // would leave the row: step back, mask the lanes already done
        const int32_t xs = last_start;
        const uint32_t back = static_cast<uint32_t>(xc - xs);
        x = V::add(V::set(xs), lanes.cols);
        const I range = V::and_(V::and_(V::gt(x, V::set(xc - 1)), V::gt(right, x)), rows_in);
        I stepped_back[kCount];
#pragma GCC unroll 16
        for (int k = 0; k < kCount; ++k)
          stepped_back[k] = V::sub(cur[k], V::set(static_cast<int32_t>(s.per_pixel[k] * back)));
        visit.tile(xs, x, stepped_back, range, true);
      }
      advance();
    }
#pragma GCC unroll 16
    for (int k = 0; k < kCount; ++k) s.at[k] = V::add(s.at[k], s.down[k]);
  }
}

// Loads and stores of a tile's lanes; the rows of a two-row tile go to the
// lower and upper lanes. A tile's second row, when there is none, repeats the
// first with its lanes masked off; it is stored first, so the first row wins.
template <class V, int kRows>
struct TileMemory {
  using I = typename V::I;
  static I load32(const uint32_t* p, const uint32_t* next) {
    if constexpr (kRows == 1) return V::load(p);
    else return V::load_rows(p, next);
  }
  static void store32(uint32_t* p, uint32_t* next, I v) {
    if constexpr (kRows == 1) V::store(p, v);
    else V::store_rows(p, next, v);
  }
  static I load16(const uint16_t* p, const uint16_t* next) {
    if constexpr (kRows == 1) return V::load16(p);
    else return V::load16_rows(p, next);
  }
  static void store16(uint16_t* p, uint16_t* next, I v) {
    if constexpr (kRows == 1) V::store16(p, v);
    else V::store16_rows(p, next, v);
  }
  static void store_packed16(uint16_t* p, uint16_t* next, typename V::Packed16 packed) {
    if constexpr (kRows == 1) V::store_packed16(p, packed);
    else V::store_packed16_rows(p, next, packed);
  }
  // A value per row of the tile.
  template <class T>
  static auto per_row(T first, T second) {
    if constexpr (kRows == 1) return V::set(first);
    else return V::rows(first, second);
  }
};

}  // namespace
}  // namespace zv::raster::detail
