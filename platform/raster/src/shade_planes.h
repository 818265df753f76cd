// Shading, lane-generic: the attribute planes of one triangle, or of two
// whose coverage cannot overlap, evaluated at N horizontally adjacent pixels;
// with two, each lane takes the planes of the triangle that covers it.
#pragma once

#include "lanes.h"

namespace zv::raster::detail {
namespace {

template <class V, bool kPair> class PlaneLanes {
    using F = typename V::F;
    using I = typename V::I;

public:
    // Where each lane sits relative to its triangle's planes.
    struct Site {
        F fx;
        float fyA, fyB;
        I inA;
        I dx; // the same offsets from the reference point as integers
        int32_t dyA, dyB;
    };

    // The states are copied, not referenced, so pixel stores cannot force them
    // to be reloaded.
    PlaneLanes(const Shading& a, const Shading& b) : a_(a), b_(b) {}

    const Shading& FirstShading() const { return a_; }

    // The chunk at (xs, y); `inA`: the lanes of the first triangle (pairs only).
    Site Locate(int32_t xs, int32_t y, I inA) const {
        I xref = V::Set(a_.xref);
        if constexpr (kPair)
            xref = V::Select(inA, xref, V::Set(b_.xref));
        I dx = V::Sub(V::Add(V::Set(xs), V::LaneIndices()), xref);
        return {V::ToFloat(dx),
                static_cast<float>(y - a_.yref),
                static_cast<float>(y - b_.yref),
                inA,
                dx,
                y - a_.yref,
                y - b_.yref};
    }

    // plane.row(fy) + plane.dx * fx, with each lane's own triangle's plane.
    F At(const Plane Shading::*plane, const Site& s) const {
        const Plane& pa = a_.*plane;
        F row = V::Set(pa.Row(s.fyA)), dx = V::Set(pa.dx);
        if constexpr (kPair) {
            const Plane& pb = b_.*plane;
            row = V::SelectF(s.inA, row, V::Set(pb.Row(s.fyB)));
            dx = V::SelectF(s.inA, dx, V::Set(pb.dx));
        }
        return V::Add(row, V::Mul(dx, s.fx));
    }

    I AtWrapped(const FixedPlane Shading::*plane, const Site& s) const {
        const FixedPlane& pa = a_.*plane;
        I row = V::Set(static_cast<int32_t>(pa.Row(s.dyA)));
        I dx = V::Set(static_cast<int32_t>(pa.dx));
        if constexpr (kPair) {
            const FixedPlane& pb = b_.*plane;
            row = V::Select(s.inA, row, V::Set(static_cast<int32_t>(pb.Row(s.dyB))));
            dx = V::Select(s.inA, dx, V::Set(static_cast<int32_t>(pb.dx)));
        }
        return V::Add(row, V::Mullo(dx, s.dx));
    }

    // As ChannelByte(); multiplying by exactly 1 when affine changes nothing,
    // as in the reference.
    I Channel(const Plane Shading::*plane, const Site& s, F invW) const {
        F c = V::Mul(At(plane, s), invW);
        return V::ToInt(V::Add(V::Min(V::Max(c, V::Set(0.0f)), V::Set(255.0f)), V::Set(0.5f)));
    }

    // The diffuse colour of each lane.
    I DiffuseColour(const Site& s, F invW) const {
        I color = V::Set(static_cast<int32_t>(a_.flatColor));
        if constexpr (kPair)
            color = V::Select(s.inA, color, V::Set(static_cast<int32_t>(b_.flatColor)));
        if (!a_.gouraud)
            return color;
        color = V::Slli(Channel(&Shading::a, s, invW), 24);
        color = V::Or(color, V::Slli(Channel(&Shading::r, s, invW), 16));
        color = V::Or(color, V::Slli(Channel(&Shading::g, s, invW), 8));
        return V::Or(color, Channel(&Shading::b, s, invW));
    }

private:
    const Shading a_;
    const Shading b_;
};

} // namespace
} // namespace zv::raster::detail
