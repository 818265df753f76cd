// The scalar set-up: guard-band clipping, snapping, the raster triangles
// and the attribute planes of one triangle, and the pair set-up's fallback.
#include "setup.h"
#include "setup_raster.h"

#include <algorithm>
#include <cmath>

namespace zv::raster::detail {
namespace {

struct Point {
    double x, y;
};

// floor() for values well inside the int64 range, without a library call.
double FloorSmall(double v) {
    double t = static_cast<double>(static_cast<int64_t>(v));
    return t - static_cast<double>(t > v); // no branch: signs come in any order
}

// Positions are inside the guard band here.
int64_t Snap(double c) {
    return static_cast<int64_t>(FloorSmall(c * kSub + 0.5));
}

// Gradients can blow up on slivers; keep every plane finite so per-pixel
// arithmetic never meets a NaN it did not bring itself.
float FiniteFloat(double v) {
    if (std::isnan(v))
        return 0.0f;
    return static_cast<float>(std::clamp(v, -1e30, 1e30));
}

// One Sutherland-Hodgman pass: keeps the side where sign * coordinate <= limit.
int ClipSide(const Point* in, int n, Point* out, bool alongX, double sign) {
    auto coord = [&](const Point& p) { return sign * (alongX ? p.x : p.y); };
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const Point& a = in[i];
        const Point& b = in[(i + 1) % n];
        bool aIn = coord(a) <= kGuardBand, bIn = coord(b) <= kGuardBand;
        if (aIn)
            out[count++] = a;
        if (aIn != bIn) {
            double t = (kGuardBand - coord(a)) / (coord(b) - coord(a));
            Point p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            (alongX ? p.x : p.y) = sign * kGuardBand;
            out[count++] = p;
        }
    }
    return count;
}

int ClipToGuardBand(Point* poly, int n) {
    Point scratch[9];
    n = ClipSide(poly, n, scratch, true, 1.0);
    n = ClipSide(scratch, n, poly, true, -1.0);
    n = ClipSide(poly, n, scratch, false, 1.0);
    return ClipSide(scratch, n, poly, false, -1.0);
}

// Planes of one triangle's attributes, exact in double, then as floats.
struct PlaneBuilder {
    PlaneFrame f;

    struct Gradients {
        double ref, gx, gy;
    };
    Gradients Exact(double a0, double a1, double a2) const {
        if (f.area == 0.0)
            return {a0, 0.0, 0.0};
        double gx = ((a1 - a0) * f.dy2 - (a2 - a0) * f.dy1) * f.invArea;
        double gy = ((a2 - a0) * f.dx1 - (a1 - a0) * f.dx2) * f.invArea;
        return {a0 + gx * (f.xref - f.x0) + gy * (f.yref - f.y0), gx, gy};
    }
    Plane operator()(double a0, double a1, double a2) const {
        Gradients e = Exact(a0, a1, a2);
        return {FiniteFloat(e.ref), FiniteFloat(e.gx), FiniteFloat(e.gy)};
    }
    FixedPlane Wrapped(double a0, double a1, double a2) const {
        Gradients e = Exact(a0, a1, a2);
        return {PeriodFraction(e.ref), PeriodFraction(e.gx), PeriodFraction(e.gy)};
    }
};

// NaN and infinities fail the test as well.
bool InsideGuardBand(const TLVertex* const v[3]) {
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        inside = inside && std::fabs(v[i]->sx) <= kGuardBand && std::fabs(v[i]->sy) <= kGuardBand;
    return inside;
}

// The usual triangle, wholly inside the guard band: no clipping, one raster
// triangle whose box is the triangle's own.
[[gnu::always_inline]] inline bool RasterUnclipped(const DrawState& state,
                                                   const TLVertex* const v[3], Shading& shading,
                                                   RasterTriangle& t) {
    const int64_t X[3] = {SnapFloat(v[0]->sx), SnapFloat(v[1]->sx), SnapFloat(v[2]->sx)};
    const int64_t Y[3] = {SnapFloat(v[0]->sy), SnapFloat(v[1]->sy), SnapFloat(v[2]->sy)};
    return RasterSnapped(state, X, Y, shading, t);
}

// The pixels a clipped triangle may cover, inclusive.
struct PixelBox {
    int64_t x0, x1, y0, y1;
};

// A snapped convex polygon as a fan of raster triangles inside `box`.
int FanTriangles(const int64_t X[], const int64_t Y[], int n, bool clockwise, const PixelBox& box,
                 RasterTriangle* out) {
    int count = 0;
    for (int k = 1; k + 1 < n; ++k) {
        // Clockwise order for every triangle, so the inside is where e >= 0.
        int idx[3] = {0, clockwise ? k : k + 1, clockwise ? k + 1 : k};
        int64_t tx[3], ty[3];
        for (int i = 0; i < 3; ++i)
            tx[i] = X[idx[i]], ty[i] = Y[idx[i]];
        if ((tx[1] - tx[0]) * (ty[2] - ty[0]) - (tx[2] - tx[0]) * (ty[1] - ty[0]) <= 0)
            continue;

        RasterTriangle& t = out[count];
        t.x0 = static_cast<int32_t>(
            std::max<int64_t>(CeilPixel(std::min({tx[0], tx[1], tx[2]})), box.x0));
        t.x1 = static_cast<int32_t>(
            std::min<int64_t>(LastPixelBefore(std::max({tx[0], tx[1], tx[2]})), box.x1));
        t.y0 = static_cast<int32_t>(
            std::max<int64_t>(CeilPixel(std::min({ty[0], ty[1], ty[2]})), box.y0));
        t.y1 = static_cast<int32_t>(
            std::min<int64_t>(LastPixelBefore(std::max({ty[0], ty[1], ty[2]})), box.y1));
        if (t.x0 > t.x1 || t.y0 > t.y1)
            continue;
        EdgeFunctions(t, tx, ty);
        ++count;
    }
    return count;
}

} // namespace

// Relative to the vertices as given, even when the triangle was clipped.
void BuildPlanes(const DrawState& state, const TLVertex* const v[3], Shading& sh) {
    const Point p[3] = {{v[0]->sx, v[0]->sy}, {v[1]->sx, v[1]->sy}, {v[2]->sx, v[2]->sy}};
    PlaneBuilder plane{{p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y, p[2].x - p[0].x,
                        p[2].y - p[0].y, 0.0, static_cast<double>(sh.xref),
                        static_cast<double>(sh.yref)}};
    PlaneFrame& frame = plane.f;
    frame.area = frame.dx1 * frame.dy2 - frame.dx2 * frame.dy1;
    if (!std::isfinite(frame.area))
        frame.area = 0.0;
    if (frame.area != 0.0)
        frame.invArea = 1.0 / frame.area;

    if (state.depthTest)
        sh.z = plane(v[0]->sz, v[1]->sz, v[2]->sz);
    double w[3] = {1.0, 1.0, 1.0};
    if (sh.perspective) {
        for (int i = 0; i < 3; ++i)
            w[i] = v[i]->rhw;
        sh.rhw = plane(w[0], w[1], w[2]);
    }
    if (sh.wrappedUv) {
        state.wrappedPlanes(frame, v, sh.su, sh.sv);
    } else if (state.textured) {
        sh.u = plane(v[0]->tu * w[0], v[1]->tu * w[1], v[2]->tu * w[2]);
        sh.v = plane(v[0]->tv * w[0], v[1]->tv * w[1], v[2]->tv * w[2]);
    }
    // Texture area per screen area decides between two different filters.
    if (state.textured && state.minify.linear != state.magnify.linear) {
        double du1 = double(v[1]->tu) - v[0]->tu, dv1 = double(v[1]->tv) - v[0]->tv;
        double du2 = double(v[2]->tu) - v[0]->tu, dv2 = double(v[2]->tv) - v[0]->tv;
        double texels =
            std::fabs(du1 * dv2 - du2 * dv1) * state.texture.width * state.texture.height;
        sh.minify = texels > std::fabs(frame.area);
    }
    if (sh.gouraud) {
        Plane* channels[4] = {&sh.a, &sh.r, &sh.g, &sh.b};
        for (int c = 0; c < 4; ++c) {
            int shift = 24 - 8 * c;
            double a[3];
            for (int i = 0; i < 3; ++i)
                a[i] = double((v[i]->color >> shift) & 255) * w[i];
            *channels[c] = plane(a[0], a[1], a[2]);
        }
    }
}

uint32_t PeriodFraction(double v) {
    // From 2^52 on every double is whole; NaN fails the test as well.
    if (!(std::fabs(v) < 4503599627370496.0))
        return 0;
    double f = v - FloorSmall(v);
    return static_cast<uint32_t>(static_cast<int64_t>(f * 4294967296.0));
}

void WrappedPlanesScalar(const PlaneFrame& frame, const TLVertex* const v[3], FixedPlane& su,
                         FixedPlane& sv) {
    const PlaneBuilder plane{frame};
    su = plane.Wrapped(v[0]->tu, v[1]->tu, v[2]->tu);
    sv = plane.Wrapped(v[0]->tv, v[1]->tv, v[2]->tv);
}

int SetupTriangle(const DrawState& state, const TLVertex& v0, const TLVertex& v1,
                  const TLVertex& v2, uint32_t flatColor, Shading& shading, RasterTriangle* out) {
    const TLVertex* const v[3] = {&v0, &v1, &v2};
    if (InsideGuardBand(v)) {
        if (!RasterUnclipped(state, v, shading, out[0]))
            return 0;
        ShadingFlags(state, v, flatColor, shading);
        BuildPlanes(state, v, shading);
        return 1;
    }

    Point poly[9];
    int n = 3;
    bool insideGuardBand = true;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]->sx) || !std::isfinite(v[i]->sy))
            return 0;
        poly[i] = {v[i]->sx, v[i]->sy};
        if (std::fabs(poly[i].x) > kGuardBand || std::fabs(poly[i].y) > kGuardBand)
            insideGuardBand = false;
    }
    if (!insideGuardBand) {
        n = ClipToGuardBand(poly, n);
        if (n < 3)
            return 0;
    }

    int64_t X[9], Y[9];
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (int i = 0; i < n; ++i) {
        X[i] = Snap(poly[i].x);
        Y[i] = Snap(poly[i].y);
        minX = std::min(minX, X[i]);
        maxX = std::max(maxX, X[i]);
        minY = std::min(minY, Y[i]);
        maxY = std::max(maxY, Y[i]);
    }
    int64_t twiceArea = 0;
    for (int i = 0; i < n; ++i) {
        int j = i + 1 == n ? 0 : i + 1;
        twiceArea += X[i] * Y[j] - X[j] * Y[i];
    }
    if (twiceArea == 0)
        return 0;
    // y grows downward, so a positive area runs clockwise on the screen.
    bool clockwise = twiceArea > 0;
    if ((state.cull == kCullCW && clockwise) || (state.cull == kCullCCW && !clockwise))
        return 0;

    const Rect& clip = state.clip;
    int64_t bx0 = std::max<int64_t>(CeilPixel(minX), clip.left);
    int64_t bx1 = std::min<int64_t>(LastPixelBefore(maxX), clip.right - 1);
    int64_t by0 = std::max<int64_t>(CeilPixel(minY), clip.top);
    int64_t by1 = std::min<int64_t>(LastPixelBefore(maxY), clip.bottom - 1);
    if (bx0 > bx1 || by0 > by1)
        return 0;

    shading.clockwise = clockwise;
    shading.xref = static_cast<int32_t>(bx0);
    shading.yref = static_cast<int32_t>(by0);
    ShadingFlags(state, v, flatColor, shading);
    BuildPlanes(state, v, shading);

    return FanTriangles(X, Y, n, clockwise, {bx0, bx1, by0, by1}, out);
}

PairSetUp SetupTrianglePair(const DrawState& state, const TriangleInput& a, const TriangleInput& b,
                            SetUp& outA, SetUp& outB) {
    if (state.pairSetup) {
        const PairSetUp how = state.pairSetup(state, a, b, outA, outB);
        if (how != PairSetUp::Apart)
            return how;
    }
    outA.count =
        SetupTriangle(state, *a.v[0], *a.v[1], *a.v[2], a.flatColor, outA.shading, outA.tris);
    outB.count =
        SetupTriangle(state, *b.v[0], *b.v[1], *b.v[2], b.flatColor, outB.shading, outB.tris);
    return PairSetUp::Apart;
}

} // namespace zv::raster::detail
