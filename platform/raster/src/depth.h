// The depth test, lane-generic: the comparison, and the depth steps the fast
// paths plug into the tile walker.
#pragma once

#include "coverage_tiles.h"

namespace zv::raster::detail {
namespace {

template <class V>
[[gnu::always_inline]] inline typename V::I depth_pass(uint32_t func, typename V::I z,
                                                       typename V::I stored) {
  switch (func) {
    case kCmpNever: return V::zero();
    case kCmpLess: return V::gt(stored, z);
    case kCmpEqual: return V::eq(z, stored);
    case kCmpLessEqual: return V::not_(V::gt(z, stored));
    case kCmpGreater: return V::gt(z, stored);
    case kCmpNotEqual: return V::not_(V::eq(z, stored));
    case kCmpGreaterEqual: return V::not_(V::gt(stored, z));
    default: return V::set(-1);
  }
}

// LESSEQUAL, the usual function, without the switch.
template <class V>
[[gnu::always_inline]] inline typename V::I depth_pass_usual(uint32_t func, typename V::I z,
                                                             typename V::I stored) {
  return func == kCmpLessEqual ? V::not_(V::gt(z, stored)) : depth_pass<V>(func, z, stored);
}

// As depth_value() for Z16.
template <class V>
[[gnu::always_inline]] inline typename V::I depth16(typename V::F z) {
  auto clamped = V::min(V::max(z, V::set(0.0f)), V::set(1.0f));
  return V::to_int(
      V::min(V::add(V::mul(clamped, V::set(65535.0f)), V::set(0.5f)), V::set(65535.0f)));
}

// Nothing stored can fail a depth at the near or far end for LESSEQUAL or
// GREATEREQUAL: the buffer then need not be read.
inline bool depth_sure(uint32_t func, bool all_near, bool all_far) {
  return func == kCmpAlways || (func == kCmpLessEqual && all_near) ||
         (func == kCmpGreaterEqual && all_far);
}

// Whether two triangles lie at one depth throughout, into `z`. z.row(fy) +
// z.dx * fx is the reference itself (bar the sign of a zero, which the clamp
// to 0..1 removes) when both steps are zero.
inline bool constant_depth(const Shading& a, const Shading& b, uint32_t& z) {
  if (a.z.dx != 0.0f || a.z.dy != 0.0f || b.z.dx != 0.0f || b.z.dy != 0.0f) return false;
  z = depth_value(a.z.ref, PixelFormat::Z16);
  return depth_value(b.z.ref, PixelFormat::Z16) == z;
}

// Where a tile's depths are and what the test read there.
template <class V>
struct DepthTile {
  uint16_t* p;
  uint16_t* p2;
  typename V::I z, stored;
};

// A 16-bit depth buffer, or none, under the planes of one triangle or two
// (lanes whose `second` has its sign bit set take the second's).
template <class V, bool kPair, int kRows>
class PlaneDepth {
  using F = typename V::F;
  using I = typename V::I;
  using Memory = TileMemory<V, kRows>;
  static constexpr int kAllLanes = (1 << V::N) - 1;

 public:
  PlaneDepth(const DrawState& st, const Shading& a, const Shading& b)
      : base_(st.depth_test ? st.depth_pixels : nullptr),
        pitch_(st.depth_pitch),
        func_(st.depth_func),
        write_(st.depth_write),
        // A depth that only changes from row to row is worked out once per row.
        per_row_(a.z.dx == 0.0f && (!kPair || b.z.dx == 0.0f)),
        za_(a.z),
        zb_(b.z),
        xref_a_(a.xref),
        xref_b_(b.xref),
        yref_a_(a.yref),
        yref_b_(b.yref) {}

  [[gnu::always_inline]] void row(int32_t y, bool second_row) {
    if (!base_) return;
    line_ = reinterpret_cast<uint16_t*>(base_ + static_cast<ptrdiff_t>(y) * pitch_);
    line2_ = second_row ? reinterpret_cast<uint16_t*>(base_ + static_cast<ptrdiff_t>(y + 1) * pitch_)
                        : line_;
    const int32_t dy_a = y - yref_a_, dy_b = y - yref_b_;
    row_a_ = Memory::per_row(za_.row(static_cast<float>(dy_a)), za_.row(static_cast<float>(dy_a + 1)));
    row_b_ = Memory::per_row(zb_.row(static_cast<float>(dy_b)), zb_.row(static_cast<float>(dy_b + 1)));
    sure_ = false;
    if (per_row_) {
      // row + 0 * fx is the row itself, whichever triangle a lane belongs to.
      z_a_ = depth16<V>(row_a_), z_b_ = depth16<V>(row_b_);
      sure_ = depth_sure(func_, V::bits(V::eq(V::or_(z_a_, z_b_), V::zero())) == kAllLanes,
                         V::bits(V::eq(V::and_(z_a_, z_b_), V::set(0xFFFF))) == kAllLanes);
    }
  }

  // The lanes of `mask` that pass, at the tile whose lanes lie at columns x.
  [[gnu::always_inline]] I test(int32_t xs, I x, I second, I mask, DepthTile<V>& t) const {
    if (!base_) return mask;
    t.p = line_ + xs, t.p2 = line2_ + xs;
    if (per_row_) {
      t.z = kPair ? V::pick(second, z_a_, z_b_) : z_a_;
    } else {
      I xref = V::set(xref_a_);
      F row = row_a_, dz = V::set(za_.dx);
      if constexpr (kPair) {
        xref = V::pick(second, xref, V::set(xref_b_));
        row = V::pick_f(second, row, row_b_), dz = V::pick_f(second, dz, V::set(zb_.dx));
      }
      t.z = depth16<V>(V::add(row, V::mul(dz, V::to_float(V::sub(x, xref)))));
    }
    if (sure_) return mask;
    t.stored = Memory::load16(t.p, t.p2);
    return V::and_(mask, depth_pass_usual<V>(func_, t.z, t.stored));
  }

  [[gnu::always_inline]] void store(const DepthTile<V>& t, I mask, bool whole) const {
    if (!base_ || !write_) return;
    I out = t.z;
    if (!whole) out = V::select(mask, t.z, sure_ ? Memory::load16(t.p, t.p2) : t.stored);
    Memory::store16(t.p, t.p2, out);
  }

 private:
  uint8_t* const base_;
  const ptrdiff_t pitch_;
  const uint32_t func_;
  const bool write_;
  const bool per_row_;
  const Plane za_, zb_;
  const int32_t xref_a_, xref_b_, yref_a_, yref_b_;
  uint16_t* line_ = nullptr;
  uint16_t* line2_ = nullptr;
  F row_a_ = V::set(0.0f), row_b_ = V::set(0.0f);
  I z_a_ = V::zero(), z_b_ = V::zero();
  bool sure_ = false;
};

// A 16-bit depth buffer, or none, under triangles at one depth throughout.
template <class V, int kRows>
class ConstantDepth {
  using I = typename V::I;
  using Memory = TileMemory<V, kRows>;

 public:
  ConstantDepth(const DrawState& st, uint32_t z)
      : base_(st.depth_test ? st.depth_pixels : nullptr),
        pitch_(st.depth_pitch),
        func_(st.depth_func),
        write_(st.depth_write),
        sure_(depth_sure(func_, z == 0, z == 0xFFFF)),
        z_(V::set(static_cast<int32_t>(z))),
        packed_(V::pack16(z_)) {}

  [[gnu::always_inline]] void row(int32_t y, bool second_row) {
    if (!base_) return;
    line_ = reinterpret_cast<uint16_t*>(base_ + static_cast<ptrdiff_t>(y) * pitch_);
    line2_ = second_row ? reinterpret_cast<uint16_t*>(base_ + static_cast<ptrdiff_t>(y + 1) * pitch_)
                        : line_;
  }

  [[gnu::always_inline]] I test(int32_t xs, I, I, I mask, DepthTile<V>& t) const {
    if (!base_) return mask;
    t.p = line_ + xs, t.p2 = line2_ + xs;
    if (sure_) return mask;
    t.stored = Memory::load16(t.p, t.p2);
    return V::and_(mask, depth_pass_usual<V>(func_, z_, t.stored));
  }

  [[gnu::always_inline]] void store(const DepthTile<V>& t, I mask, bool whole) const {
    if (!base_ || !write_) return;
    if (whole) Memory::store_packed16(t.p, t.p2, packed_);
    else Memory::store16(t.p, t.p2, V::select(mask, z_, sure_ ? Memory::load16(t.p, t.p2) : t.stored));
  }

 private:
  uint8_t* const base_;
  const ptrdiff_t pitch_;
  const uint32_t func_;
  const bool write_;
  const bool sure_;
  const I z_;
  const typename V::Packed16 packed_;
  uint16_t* line_ = nullptr;
  uint16_t* line2_ = nullptr;
};

}  // namespace
}  // namespace zv::raster::detail
