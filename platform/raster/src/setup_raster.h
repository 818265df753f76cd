// From snapped vertices to a raster triangle: winding, culling, the box and
// the edge functions. Inline, so that the single set-up and the vectorised
// set-up of pairs share one definition.
#pragma once

#include <algorithm>

#include "setup.h"

namespace zv::raster::detail {

// A vertex's float coordinate on the sub-pixel grid: c * kSub + 0.5 lies
// above -2^20 inside the guard band and has no bits below 2^-33 unless it
// is close to 0.5, so adding 2^20 is exact and truncation rounds down.
constexpr double kSnapBias = 1048576.0;
inline int64_t SnapFloat(float c) {
    return static_cast<int64_t>(c * kSub + 0.5 + kSnapBias) - static_cast<int64_t>(kSnapBias);
}

// The last pixel centre strictly before a maximum: a centre exactly on a
// triangle's rightmost or lowest point lies only on right or bottom edges,
// which the fill rule leaves to the neighbours.
inline int64_t LastPixelBefore(int64_t sub) {
    return (sub - 1) >> kSubBits;
}
inline int64_t CeilPixel(int64_t sub) {
    return -((-sub) >> kSubBits);
}

// A clockwise triangle's edge functions at the corner (x0, y0) of its box.
[[gnu::always_inline]] inline void EdgeFunctions(RasterTriangle& t, const int64_t tx[3],
                                                 const int64_t ty[3]) {
    for (int i = 0; i < 3; ++i) {
        int j = i == 2 ? 0 : i + 1;
        int64_t dx = tx[j] - tx[i], dy = ty[j] - ty[i];
        // Top-left rule: pixel centres exactly on a top or left edge belong
        // to this triangle, on any other edge to its neighbour.
        bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        t.e[i] = dx * (int64_t{t.y0} * kSub - ty[i]) - dy * (int64_t{t.x0} * kSub - tx[i]) -
                 (topLeft ? 0 : 1);
        t.ex[i] = -dy * kSub;
        t.ey[i] = dx * kSub;
    }
}

// A triangle wholly inside the guard band, snapped, as one raster triangle
// whose box is the triangle's own. False when nothing of it is drawn;
// otherwise the shading has its winding and reference point, but no planes
// yet.
[[gnu::always_inline]] inline bool RasterSnapped(const DrawState& state, const int64_t X[3],
                                                 const int64_t Y[3], Shading& shading,
                                                 RasterTriangle& t) {
    int64_t twiceArea =
        (X[0] * Y[1] - X[1] * Y[0]) + (X[1] * Y[2] - X[2] * Y[1]) + (X[2] * Y[0] - X[0] * Y[2]);
    if (twiceArea == 0)
        return false;
    bool clockwise = twiceArea > 0;
    if ((state.cull == kCullCW && clockwise) || (state.cull == kCullCCW && !clockwise))
        return false;

    const Rect& clip = state.clip;
    int64_t bx0 = std::max<int64_t>(CeilPixel(std::min({X[0], X[1], X[2]})), clip.left);
    int64_t bx1 = std::min<int64_t>(LastPixelBefore(std::max({X[0], X[1], X[2]})), clip.right - 1);
    int64_t by0 = std::max<int64_t>(CeilPixel(std::min({Y[0], Y[1], Y[2]})), clip.top);
    int64_t by1 = std::min<int64_t>(LastPixelBefore(std::max({Y[0], Y[1], Y[2]})), clip.bottom - 1);
    if (bx0 > bx1 || by0 > by1)
        return false;

    shading.clockwise = clockwise;
    shading.xref = static_cast<int32_t>(bx0);
    shading.yref = static_cast<int32_t>(by0);
    t.x0 = static_cast<int32_t>(bx0);
    t.x1 = static_cast<int32_t>(bx1);
    t.y0 = static_cast<int32_t>(by0);
    t.y1 = static_cast<int32_t>(by1);
    // Clockwise order, so the inside is where e >= 0.
    int a = clockwise ? 1 : 2, b = clockwise ? 2 : 1;
    const int64_t tx[3] = {X[0], X[a], X[b]}, ty[3] = {Y[0], Y[a], Y[b]};
    EdgeFunctions(t, tx, ty);
    return true;
}

} // namespace zv::raster::detail
