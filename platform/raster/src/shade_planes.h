// Shading, lane-generic: the attribute planes of one triangle, or of two
// whose coverage cannot overlap, evaluated at N horizontally adjacent pixels;
// with two, each lane takes the planes of the triangle that covers it.
#pragma once

#include "lanes.h"

namespace zv::raster::detail {
namespace {

template <class V, bool kPair>
class PlaneLanes {
  using F = typename V::F;
  using I = typename V::I;

 public:
  // Where each lane sits relative to its triangle's planes.
  struct Site {
    F fx;
    float fy_a, fy_b;
    I in_a;
    I dx;  // the same offsets from the reference point as integers
    int32_t dy_a, dy_b;
  };

  // The states are copied, not referenced, so pixel stores cannot force them
  // to be reloaded.
  PlaneLanes(const Shading& a, const Shading& b) : a_(a), b_(b) {}

  const Shading& first() const { return a_; }

  // The chunk at (xs, y); `in_a`: the lanes of the first triangle (pairs only).
  Site site(int32_t xs, int32_t y, I in_a) const {
    I xref = V::set(a_.xref);
    if constexpr (kPair) xref = V::select(in_a, xref, V::set(b_.xref));
    I dx = V::sub(V::add(V::set(xs), V::lanes()), xref);
    return {V::to_float(dx), static_cast<float>(y - a_.yref), static_cast<float>(y - b_.yref),
            in_a, dx, y - a_.yref, y - b_.yref};
  }

  // plane.row(fy) + plane.dx * fx, with each lane's own triangle's plane.
  F at(const Plane Shading::*plane, const Site& s) const {
    const Plane& pa = a_.*plane;
    F row = V::set(pa.row(s.fy_a)), dx = V::set(pa.dx);
    if constexpr (kPair) {
      const Plane& pb = b_.*plane;
      row = V::select_f(s.in_a, row, V::set(pb.row(s.fy_b)));
      dx = V::select_f(s.in_a, dx, V::set(pb.dx));
    }
    return V::add(row, V::mul(dx, s.fx));
  }

  I at_wrapped(const FixedPlane Shading::*plane, const Site& s) const {
    const FixedPlane& pa = a_.*plane;
    I row = V::set(static_cast<int32_t>(pa.row(s.dy_a)));
    I dx = V::set(static_cast<int32_t>(pa.dx));
    if constexpr (kPair) {
      const FixedPlane& pb = b_.*plane;
      row = V::select(s.in_a, row, V::set(static_cast<int32_t>(pb.row(s.dy_b))));
      dx = V::select(s.in_a, dx, V::set(static_cast<int32_t>(pb.dx)));
    }
    return V::add(row, V::mullo(dx, s.dx));
  }

  // As channel_byte(); multiplying by exactly 1 when affine changes nothing,
  // as in the reference.
  I channel(const Plane Shading::*plane, const Site& s, F inv_w) const {
    F c = V::mul(at(plane, s), inv_w);
    return V::to_int(V::add(V::min(V::max(c, V::set(0.0f)), V::set(255.0f)), V::set(0.5f)));
  }

  // The diffuse colour of each lane.
  I diffuse(const Site& s, F inv_w) const {
    I color = V::set(static_cast<int32_t>(a_.flat_color));
    if constexpr (kPair)
      color = V::select(s.in_a, color, V::set(static_cast<int32_t>(b_.flat_color)));
    if (!a_.gouraud) return color;
    color = V::slli(channel(&Shading::a, s, inv_w), 24);
    color = V::or_(color, V::slli(channel(&Shading::r, s, inv_w), 16));
    color = V::or_(color, V::slli(channel(&Shading::g, s, inv_w), 8));
    return V::or_(color, channel(&Shading::b, s, inv_w));
  }

 private:
  const Shading a_;
  const Shading b_;
};

}  // namespace
}  // namespace zv::raster::detail
