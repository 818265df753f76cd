// The fast paths: the commonest state, the program's own among it, with
// every constant hoisted. Affine texturing that is the final colour (decal,
// or modulation by flat opaque white), nearest sampling with wrap from a
// palettised or 32-bit texture, into a 32-bit or RGB565 target, with a 16-bit
// depth buffer or none, and blending off or unable to change an opaque
// source. Same operations, in the same order, as the chunk shader and the
// reference. The tile walker steps edge values and texture coordinates from
// tile to tile; a coverage step, a depth step, the texel fetch and the colour
// store plug into it.
#pragma once

#include "depth.h"
#include "store.h"

namespace zv::raster::detail {
namespace {

// Eight lanes shade 4 x 2 tiles: a quad's 10-pixel rows then waste fewer lanes.
template <class V>
constexpr int kFastRows = V::N == 8 ? 2 : 1;

template <class V, bool kPair>
bool fast_path_eligible(const DrawState& st, const Shading& a, const Shading& b) {
  const TextureView& t = st.texture;
  if (!st.textured || !a.wrapped_uv || a.gouraud || st.magnify.linear || st.minify.linear)
    return false;
  if (st.target.format != PixelFormat::XRGB8888 && st.target.format != PixelFormat::RGB565)
    return false;
  if (st.depth_test && st.depth_format != PixelFormat::Z16) return false;
  bool narrow_texels = t.format == PixelFormat::Pal8;
  if (!narrow_texels && t.format != PixelFormat::XRGB8888 && t.format != PixelFormat::ARGB8888)
    return false;
  uint32_t mode = st.texture_blend;
  bool white = a.flat_color == 0xFFFFFFFFu && (!kPair || b.flat_color == 0xFFFFFFFFu);
  bool texel_is_color = mode == kTexBlendDecal || mode == kTexBlendDecalMask ||
                        mode == kTexBlendCopy ||
                        (white && (mode == kTexBlendModulate || mode == kTexBlendModulateMask ||
                                   mode == kTexBlendModulateAlpha));
  if (!texel_is_color) return false;
  // Alpha-less texels are opaque, and SRCALPHA/INVSRCALPHA then gives the source.
  return !st.blend ||
         (!t.has_alpha && st.src_blend == kBlendSrcAlpha && st.dst_blend == kBlendInvSrcAlpha);
}

// The texture as the fast paths sample it: wrapped coordinates are 32-bit
// fractions of its size, so a power-of-two size takes a shift.
template <class V>
class Texels {
  using I = typename V::I;

 public:
  explicit Texels(const TextureView& t)
      : pixels_(t.pixels),
        palette_(t.format == PixelFormat::Pal8 ? t.palette : nullptr),
        width_(t.width),
        height_(t.height),
        pitch_(t.pitch),
        shift_u_(power_of_two_shift(t.width)),
        shift_v_(power_of_two_shift(t.height)),
        // A power-of-two pitch (the usual case) saves the slow 32-bit multiply.
        pitch_shift_(t.pitch > 0 && (t.pitch & (t.pitch - 1)) == 0
                         ? __builtin_ctz(static_cast<uint32_t>(t.pitch))
                         : -1) {}

  [[gnu::always_inline]] I fetch(I su, I sv) const {
    const I i = shift_u_ ? V::srl(su, shift_u_) : V::mulhi(su, V::set(width_));
    const I j = shift_v_ ? V::srl(sv, shift_v_) : V::mulhi(sv, V::set(height_));
    const I row = pitch_shift_ >= 0 ? V::sll(j, pitch_shift_) : V::mullo(j, V::set(pitch_));
    const I offset = V::add(row, palette_ ? i : V::slli(i, 2));
    // Two dependent gathers stall; independent scalar loads overlap.
    return palette_ ? V::lookup2(palette_, pixels_, offset) : V::gather(pixels_, offset);
  }

 private:
  // 32 - log2(size) for a power of two, so a shift gives (s * size) >> 32; else 0.
  static int power_of_two_shift(int32_t size) {
    if (size < 2 || (size & (size - 1))) return 0;
    return 32 - __builtin_ctz(static_cast<uint32_t>(size));
  }

  const uint8_t* pixels_;
  const uint32_t* palette_;
  int32_t width_, height_, pitch_;
  int shift_u_, shift_v_, pitch_shift_;
};

// Coverage from the edges of one triangle (0 to 2), or of two sharing edge 2
// (the second's own edges as 3 and 4). The second triangle's lanes are those
// where the shared edge is negative: its sign bit serves V::pick.
template <class V, bool kPair>
struct EdgeCoverage {
  using I = typename V::I;
  static constexpr int kEdges = kPair ? 5 : 3;

  [[gnu::always_inline]] static I covered(const I* e, I range, bool partial, I& second) {
    second = kPair ? e[2] : V::zero();
    I mask = inside<V>(e[0], e[1], e[2]);
    if constexpr (kPair) mask = V::or_(mask, V::srai(V::andnot(V::or_(e[3], e[4]), e[2]), 31));
    return partial ? V::and_(mask, range) : mask;
  }
};

// Two triangles that fill their box exactly: only the edge they share (0)
// is followed, to tell which triangle's texture coordinates a lane takes.
template <class V>
struct SharedEdgeCoverage {
  using I = typename V::I;
  static constexpr int kEdges = 1;

  [[gnu::always_inline]] static I covered(const I* e, I range, bool partial, I& second) {
    second = e[0];
    return partial ? range : V::set(-1);
  }
};

// The tile walker's visitor: coverage, depth, texel, store. The stepped
// values are the coverage's edges, then su and sv of the first triangle and,
// for pairs, of the second.
template <class V, bool kPair, class Coverage, class Depth>
class FastTiles {
  using I = typename V::I;
  static constexpr int kAllLanes = (1 << V::N) - 1;
  static constexpr int kU = Coverage::kEdges;

 public:
  FastTiles(const DrawState& st, const Depth& depth)
      : texels_(st.texture), depth_(depth), colour_(st) {}

  [[gnu::always_inline]] void row(int32_t y, bool second_row) {
    depth_.row(y, second_row);
    colour_.row(y, second_row);
  }

  [[gnu::always_inline]] void tile(int32_t xs, I x, const I* s, I range, bool partial) {
    I second;
    I mask = Coverage::covered(s, range, partial, second);
    if (!V::bits(mask)) return;
    DepthTile<V> d{nullptr, nullptr, V::zero(), V::zero()};
    mask = depth_.test(xs, x, second, mask, d);
    const int bits = V::bits(mask);
    if (!bits) return;
    const I su = kPair ? V::pick(second, s[kU], s[kU + 2]) : s[kU];
    const I sv = kPair ? V::pick(second, s[kU + 1], s[kU + 3]) : s[kU + 1];
    colour_.store(xs, texels_.fetch(su, sv), mask, bits == kAllLanes);
    depth_.store(d, mask, bits == kAllLanes);
  }

 private:
  const Texels<V> texels_;
  Depth depth_;
  TileColourStore<V, kFastRows<V>> colour_;
};

// Walks the box x0..x1, y0..y1 with the coverage's edges `edges` of `g`.
template <class V, bool kPair, class Coverage, class Depth, int kEdges>
[[gnu::always_inline]] inline void walk_fast(const DrawState& st, const Edges<kEdges>& g,
                                             const int (&edges)[Coverage::kEdges],
                                             const Shading& a, const Shading& b,
                                             const Depth& depth) {
  constexpr int kRows = kFastRows<V>;
  constexpr int kU = Coverage::kEdges;
  const TileLanes<V, kRows> lanes;
  Stepped<V, kU + (kPair ? 4 : 2)> s;
  for (int k = 0; k < kU; ++k) s.set_edge(k, g, edges[k], lanes);
  s.set_coordinate(kU, a.su, a, g.x0, g.y0, lanes);
  s.set_coordinate(kU + 1, a.sv, a, g.x0, g.y0, lanes);
  if constexpr (kPair) {
    s.set_coordinate(kU + 2, b.su, b, g.x0, g.y0, lanes);
    s.set_coordinate(kU + 3, b.sv, b, g.x0, g.y0, lanes);
  }
  FastTiles<V, kPair, Coverage, Depth> visit(st, depth);
  walk_tiles<V, kRows>(g.x0, g.y0, g.x1, g.y1, st.row_width, lanes, s, visit);
}

// One triangle, or two sharing edge 2. Out of line: inside its caller the
// loop would compete for registers.
template <class V, bool kPair, int kEdges>
[[gnu::noinline]] void shade_fast(const DrawState& st, const Edges<kEdges>& g, const Shading& a,
                                  const Shading& b) {
  using Coverage = EdgeCoverage<V, kPair>;
  constexpr int kAll[5] = {0, 1, 2, 3, 4};
  int edges[Coverage::kEdges];
  for (int k = 0; k < Coverage::kEdges; ++k) edges[k] = kAll[k];
  walk_fast<V, kPair, Coverage>(st, g, edges, a, b, PlaneDepth<V, kPair, kFastRows<V>>(st, a, b));
}

// Two triangles that fill their box exactly (fills_box), at one depth `z`
// throughout or without a depth test.
template <class V>
[[gnu::noinline]] void shade_fast_box(const DrawState& st, const Edges<5>& g, const Shading& a,
                                      const Shading& b, uint32_t z) {
  const int shared[1] = {2};
  walk_fast<V, true, SharedEdgeCoverage<V>>(st, g, shared, a, b,
                                             ConstantDepth<V, kFastRows<V>>(st, z));
}

}  // namespace
}  // namespace zv::raster::detail
