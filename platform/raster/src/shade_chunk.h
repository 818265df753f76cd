// Shading, lane-generic: the chunk shader, for any state. It shades N
// horizontally adjacent pixels of one triangle, or of two whose coverage
// cannot overlap: depth test, diffuse colour, texture, then the store.
#pragma once

#include "depth.h"
#include "shade_texture.h"

namespace zv::raster::detail {
namespace {

template <class V, bool kPair>
class ChunkShader {
  using F = typename V::F;
  using I = typename V::I;

 public:
  ChunkShader(const DrawState& st, const Shading& a, const Shading& b)
      : depth_pixels_(st.depth_test ? st.depth_pixels : nullptr),
        depth_pitch_(st.depth_pitch),
        depth_format_(st.depth_format),
        depth_func_(st.depth_func),
        depth_write_(st.depth_write),
        textured_(st.textured),
        planes_(a, b),
        texture_(st, a, b),
        target_(st) {}

  // `mask`: lanes to shade; `in_a`: lanes of the first triangle (pairs only).
  void shade(int32_t xs, int32_t y, I mask, I in_a) {
    const auto site = planes_.site(xs, y, in_a);
    uint8_t* depth = nullptr;
    I z = V::zero(), stored = V::zero();
    if (depth_pixels_) {
      bool z16 = depth_format_ == PixelFormat::Z16;
      depth = depth_pixels_ + static_cast<ptrdiff_t>(y) * depth_pitch_ +
              static_cast<ptrdiff_t>(xs) * (z16 ? 2 : 4);
      F clamped = V::min(V::max(planes_.at(&Shading::z, site), V::set(0.0f)), V::set(1.0f));
      const F scale = V::set(depth_scale(depth_format_));
      z = V::to_int(V::min(V::add(V::mul(clamped, scale), V::set(0.5f)), scale));
      stored = z16 ? V::load16(depth) : V::load(depth);
      mask = V::and_(mask, depth_pass<V>(depth_func_, z, stored));
      if (!V::bits(mask)) return;
    }

    F inv_w = V::set(1.0f);
    if (planes_.first().perspective)
      inv_w = V::div(V::set(1.0f), V::max(planes_.at(&Shading::rhw, site), V::set(kMinRhw)));
    I color = planes_.diffuse(site, inv_w);
    if (textured_) color = texture_.shade(planes_, site, inv_w, color, mask);
    target_.store(target_.address(xs, y), color, mask);

    if (depth && depth_write_) {
      I out = V::select(mask, z, stored);
      if (depth_format_ == PixelFormat::Z16) V::store16(depth, out);
      else V::store(depth, out);
    }
  }

 private:
  uint8_t* const depth_pixels_;
  const int32_t depth_pitch_;
  const PixelFormat depth_format_;
  const uint32_t depth_func_;
  const bool depth_write_;
  const bool textured_;
  const PlaneLanes<V, kPair> planes_;
  const TextureShader<V, kPair> texture_;
  const TargetStore<V> target_;
};

// Coverage for the chunk shader when edge values fit 32 bits: the tile
// walker's visitor, one row of N lanes per tile.
template <class V, bool kPair>
class ChunkCoverage {
  using I = typename V::I;

 public:
  explicit ChunkCoverage(ChunkShader<V, kPair>& shader) : shader_(shader) {}

  void row(int32_t y, bool) { y_ = y; }

  [[gnu::always_inline]] void tile(int32_t xs, I, const I* e, I range, bool partial) {
    I in_a = inside<V>(e[0], e[1], e[2]);
    if (partial) in_a = V::and_(in_a, range);
    I mask = in_a;
    if constexpr (kPair) {
      I in_b = inside<V>(e[3], e[4], e[5]);
      if (partial) in_b = V::and_(in_b, range);
      mask = V::or_(in_a, in_b);
    }
    if (V::bits(mask)) shader_.shade(xs, y_, mask, in_a);
  }

 private:
  ChunkShader<V, kPair>& shader_;
  int32_t y_ = 0;
};

template <class V, bool kPair, int kEdges>
void shade_chunks_narrow(const DrawState& st, const Edges<kEdges>& g,
                         ChunkShader<V, kPair>& shader) {
  const TileLanes<V, 1> lanes;
  Stepped<V, kEdges> edges;
  for (int k = 0; k < kEdges; ++k) edges.set_edge(k, g, k, lanes);
  ChunkCoverage<V, kPair> visit(shader);
  walk_tiles<V, 1>(g.x0, g.y0, g.x1, g.y1, st.row_width, lanes, edges, visit);
}

// Any size: each lane's edge values in 64 bits.
template <class V, bool kPair, int kEdges>
void shade_chunks_wide(const DrawState& st, const Edges<kEdges>& g,
                       ChunkShader<V, kPair>& shader) {
  using I = typename V::I;
  constexpr int N = V::N;
  for (int32_t y = g.y0; y <= g.y1; ++y) {
    for (int32_t xc = g.x0; xc <= g.x1; xc += N) {
      int32_t xs = std::min(xc, st.row_width - N);
      Lanes<V> covered[2];
      for (int k = 0; k < N; ++k) {
        int32_t x = xs + k;
        for (int t = 0; t < kEdges / 3; ++t) {
          bool in = x >= xc && x <= g.x1;
          for (int i = 3 * t; i < 3 * t + 3; ++i)
            in = in && g.e[i] + g.ex[i] * (x - g.x0) + g.ey[i] * (y - g.y0) >= 0;
          covered[t].i[k] = in ? -1 : 0;
        }
      }
      I in_a = V::load(covered[0].i);
      I mask = in_a;
      if constexpr (kPair) mask = V::or_(in_a, V::load(covered[1].i));
      if (V::bits(mask)) shader.shade(xs, y, mask, in_a);
    }
  }
}

}  // namespace
}  // namespace zv::raster::detail
