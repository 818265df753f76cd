// The set-up in AVX2 lanes. The planes of both wrapped texture coordinates
// with four lanes: the steps across and down of tu and tv in one register,
// the references in another. Two triangles at once: their vertices snapped
// together, their areas and boxes in one pass, each one's edge functions in
// 64-bit lanes, and their planes with tu and tv of each in the lanes and z
// in two more. The same operations, in the same order, as the scalar set-up,
// so the bits are the same. Only reached after the CPU was checked for AVX2.
#include <immintrin.h>

#include <cmath>
#include <cstddef>

#include "setup.h"
#include "setup_raster.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace zv::raster::detail {
namespace {

// PeriodFraction() of every lane, as PeriodFractions() of setup_sse2.cpp,
// with the floor in one instruction: the whole number shows in the low bits
// of its sum with 2^52 (a -0 from the floor becomes +0 there).
[[gnu::always_inline]] inline __m128i PeriodFractions4(__m256d v) {
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    if (_mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(2251799813685248.0),
                                         _CMP_LT_OQ)) != 0xF) [[unlikely]] {
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, v);
        return _mm_setr_epi32(
            static_cast<int>(PeriodFraction(lanes[0])), static_cast<int>(PeriodFraction(lanes[1])),
            static_cast<int>(PeriodFraction(lanes[2])), static_cast<int>(PeriodFraction(lanes[3])));
    }
    __m256d fraction =
        _mm256_mul_pd(_mm256_sub_pd(v, _mm256_floor_pd(v)), _mm256_set1_pd(4294967296.0));
    __m256i bits = _mm256_castpd_si256(
        _mm256_add_pd(_mm256_floor_pd(fraction), _mm256_set1_pd(4503599627370496.0)));
    // The low half of each 64-bit lane, in order.
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(bits, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// (tu, tv) of one vertex, then of another: of the same one twice for a
// single triangle, of corresponding ones for a pair.
[[gnu::always_inline]] inline __m256d TextureCoordinatesOfBoth(const TLVertex* p,
                                                               const TLVertex* q) {
    return _mm256_cvtps_pd(_mm_setr_ps(p->tu, p->tv, q->tu, q->tv));
}

// The scalar set-up's conversion of a plane to floats in both lanes: NaN to
// zero, the rest clamped to +-1e30 and rounded.
[[gnu::always_inline]] inline __m128 FiniteFloats(__m128d v) {
    const __m128d clamped = _mm_max_pd(_mm_min_pd(v, _mm_set1_pd(1e30)), _mm_set1_pd(-1e30));
    return _mm_cvtpd_ps(_mm_and_pd(clamped, _mm_cmpord_pd(v, v)));
}

// Lanes (x0, x0, x1, x1) of a pair (x0, x1): one triangle's value for both
// of its texture coordinates.
[[gnu::always_inline]] inline __m256d Spread(__m128d pair) {
    return _mm256_permute4x64_pd(_mm256_castpd128_pd256(pair), 0x50);
}

// RasterSnapped() of two triangles at once, from vertex k of both in
// `snapped[k]`: lanes x, y of the first triangle's, then of the second's.
[[gnu::always_inline]] inline void RasterPair(const DrawState& state, const __m128i snapped[3],
                                              SetUp& outA, SetUp& outB) {
    const __m128i p0 = snapped[0], p1 = snapped[1], p2 = snapped[2];
    // Twice the areas, (X1 - X0) (Y2 - Y0) - (X2 - X0) (Y1 - Y0), exact in 64 bits.
    const __m128i d1 = _mm_sub_epi32(p1, p0), d2 = _mm_sub_epi32(p2, p0);
    const __m128i areas =
        _mm_sub_epi64(_mm_mul_epi32(d1, _mm_shuffle_epi32(d2, _MM_SHUFFLE(2, 3, 0, 1))),
                      _mm_mul_epi32(d2, _mm_shuffle_epi32(d1, _MM_SHUFFLE(2, 3, 0, 1))));
    // The boxes, first pixel and last, clipped.
    const Rect& clip = state.clip;
    const __m128i low = _mm_max_epi32(
        _mm_sub_epi32(_mm_setzero_si128(),
                      _mm_srai_epi32(_mm_sub_epi32(_mm_setzero_si128(),
                                                   _mm_min_epi32(p0, _mm_min_epi32(p1, p2))),
                                     kSubBits)),
        _mm_setr_epi32(clip.left, clip.top, clip.left, clip.top));
    const __m128i high = _mm_min_epi32(
        _mm_srai_epi32(_mm_sub_epi32(_mm_max_epi32(p0, _mm_max_epi32(p1, p2)), _mm_set1_epi32(1)),
                       kSubBits),
        _mm_setr_epi32(clip.right - 1, clip.bottom - 1, clip.right - 1, clip.bottom - 1));
    const int emptyBox = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(low, high)));
    alignas(16) int64_t twiceArea[2];
    alignas(16) int32_t lo[4], hi[4], vertex[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(twiceArea), areas);
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), high);
    for (int k = 0; k < 3; ++k)
        _mm_store_si128(reinterpret_cast<__m128i*>(vertex[k]), snapped[k]);

    auto one = [&](int n, SetUp& out) {
        out.count = 0;
        const int64_t area = twiceArea[n];
        if (area == 0)
            return;
        const bool clockwise = area > 0;
        if ((state.cull == kCullCW && clockwise) || (state.cull == kCullCCW && !clockwise))
            return;
        if (emptyBox & (3 << (2 * n)))
            return;
        out.count = 1;
        RasterTriangle& t = out.tris[0];
        t.x0 = lo[2 * n], t.y0 = lo[2 * n + 1], t.x1 = hi[2 * n], t.y1 = hi[2 * n + 1];
        out.shading.clockwise = clockwise;
        out.shading.xref = t.x0;
        out.shading.yref = t.y0;
        // EdgeFunctions() of the three edges in clockwise order, in lanes.
        const int first = clockwise ? 1 : 2, second = clockwise ? 2 : 1;
        const __m256i x = _mm256_cvtepi32_epi64(
            _mm_setr_epi32(vertex[0][2 * n], vertex[first][2 * n], vertex[second][2 * n], 0));
        const __m256i y = _mm256_cvtepi32_epi64(_mm_setr_epi32(
            vertex[0][2 * n + 1], vertex[first][2 * n + 1], vertex[second][2 * n + 1], 0));
        const __m256i dx =
            _mm256_sub_epi64(_mm256_permute4x64_epi64(x, _MM_SHUFFLE(3, 0, 2, 1)), x);
        const __m256i dy =
            _mm256_sub_epi64(_mm256_permute4x64_epi64(y, _MM_SHUFFLE(3, 0, 2, 1)), y);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i topLeft = _mm256_or_si256(
            _mm256_cmpgt_epi64(zero, dy),
            _mm256_and_si256(_mm256_cmpeq_epi64(dy, zero), _mm256_cmpgt_epi64(dx, zero)));
        const __m256i offX = _mm256_sub_epi64(_mm256_set1_epi64x(int64_t{t.x0} * kSub), x);
        const __m256i offY = _mm256_sub_epi64(_mm256_set1_epi64x(int64_t{t.y0} * kSub), y);
        const __m256i e = _mm256_sub_epi64(
            _mm256_sub_epi64(_mm256_mul_epi32(dx, offY), _mm256_mul_epi32(dy, offX)),
            _mm256_andnot_si256(topLeft, _mm256_set1_epi64x(1)));
        const __m256i ey = _mm256_slli_epi64(dx, kSubBits);
        // Three lanes each: the fourth of e and ex lands on the array after
        // and is written over by it.
        static_assert(offsetof(RasterTriangle, ex) == offsetof(RasterTriangle, e) + 24 &&
                      offsetof(RasterTriangle, ey) == offsetof(RasterTriangle, ex) + 24);
        char* const base = reinterpret_cast<char*>(&t);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(base + offsetof(RasterTriangle, e)), e);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(base + offsetof(RasterTriangle, ex)),
                            _mm256_slli_epi64(_mm256_sub_epi64(zero, dy), kSubBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(base + offsetof(RasterTriangle, ey)),
                         _mm256_castsi256_si128(ey));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(base + offsetof(RasterTriangle, ey) + 16),
                         _mm256_extracti128_si256(ey, 1));
    };
    one(0, outA);
    one(1, outB);
}

// (sx, sy) of two vertices.
[[gnu::always_inline]] inline __m256d PositionsOf(const TLVertex* p, const TLVertex* q) {
    return _mm256_cvtps_pd(_mm_setr_ps(p->sx, p->sy, q->sx, q->sy));
}

// Whether every coordinate lies inside the guard band; NaN and infinities
// fail the comparison as well.
template <int kCount>
[[gnu::always_inline]] inline bool InsideGuardBand(const __m256d (&positions)[kCount]) {
    __m256d inside = _mm256_set1_pd(-1.0);
    for (const __m256d& p : positions)
        inside = _mm256_and_pd(inside, _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), p),
                                                     _mm256_set1_pd(kGuardBand), _CMP_LE_OQ));
    return _mm256_movemask_pd(inside) == 0xF;
}

// SnapFloat() of four coordinates: scaling a float by 16 is exact in float
// and double alike.
[[gnu::always_inline]] inline __m128i Snap(__m256d positions) {
    const __m256d biased = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(positions, _mm256_set1_pd(double(kSub))), _mm256_set1_pd(0.5)),
        _mm256_set1_pd(kSnapBias));
    return _mm_sub_epi32(_mm256_cvttpd_epi32(biased),
                         _mm_set1_epi32(static_cast<int32_t>(kSnapBias)));
}

// Shading with a choice of filter or any plane besides z and the wrapped
// texture coordinates takes one triangle at a time.
inline bool OnlyWrapped(const DrawState& state, const Shading& sh) {
    return sh.wrappedUv && !sh.gouraud && state.minify.linear == state.magnify.linear;
}

// The z and wrapped texture planes of two triangles worked out together, for
// shading where those are all the planes there are. False, with nothing
// written, when the area of either is zero or not finite in double. Inline in
// the set-ups, whose other work it then overlaps.
[[gnu::always_inline]] inline bool PairPlanes(const DrawState& state, const TriangleInput& a,
                                              const TriangleInput& b, Shading& sa, Shading& sb) {
    const TLVertex* const* p = a.v;
    const TLVertex* const* q = b.v;
    auto pair = [](double first, double second) { return _mm_setr_pd(first, second); };

    const __m128d x0 = pair(p[0]->sx, q[0]->sx), y0 = pair(p[0]->sy, q[0]->sy);
    const __m128d dx1 = _mm_sub_pd(pair(p[1]->sx, q[1]->sx), x0);
    const __m128d dy1 = _mm_sub_pd(pair(p[1]->sy, q[1]->sy), y0);
    const __m128d dx2 = _mm_sub_pd(pair(p[2]->sx, q[2]->sx), x0);
    const __m128d dy2 = _mm_sub_pd(pair(p[2]->sy, q[2]->sy), y0);
    const __m128d area = _mm_sub_pd(_mm_mul_pd(dx1, dy2), _mm_mul_pd(dx2, dy1));
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), area);
    const __m128d usable = _mm_and_pd(_mm_cmpgt_pd(magnitude, _mm_setzero_pd()),
                                      _mm_cmplt_pd(magnitude, _mm_set1_pd(INFINITY)));
    if (_mm_movemask_pd(usable) != 3)
        return false;
    const __m128d inv = _mm_div_pd(_mm_set1_pd(1.0), area);
    const __m128d xoff = _mm_sub_pd(pair(sa.xref, sb.xref), x0);
    const __m128d yoff = _mm_sub_pd(pair(sa.yref, sb.yref), y0);

    if (state.depthTest) {
        const __m128d z0 = pair(p[0]->sz, q[0]->sz);
        const __m128d d1 = _mm_sub_pd(pair(p[1]->sz, q[1]->sz), z0);
        const __m128d d2 = _mm_sub_pd(pair(p[2]->sz, q[2]->sz), z0);
        const __m128d gx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, dy2), _mm_mul_pd(d2, dy1)), inv);
        const __m128d gy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, dx1), _mm_mul_pd(d1, dx2)), inv);
        const __m128d ref = _mm_add_pd(_mm_add_pd(z0, _mm_mul_pd(gx, xoff)), _mm_mul_pd(gy, yoff));
        alignas(16) float r[4], x[4], y[4];
        _mm_store_ps(r, FiniteFloats(ref));
        _mm_store_ps(x, FiniteFloats(gx));
        _mm_store_ps(y, FiniteFloats(gy));
        sa.z = {r[0], x[0], y[0]};
        sb.z = {r[1], x[1], y[1]};
    }

    const __m256d a0 = TextureCoordinatesOfBoth(p[0], q[0]);
    const __m256d d1 = _mm256_sub_pd(TextureCoordinatesOfBoth(p[1], q[1]), a0);
    const __m256d d2 = _mm256_sub_pd(TextureCoordinatesOfBoth(p[2], q[2]), a0);
    const __m256d gx = _mm256_mul_pd(
        _mm256_sub_pd(_mm256_mul_pd(d1, Spread(dy2)), _mm256_mul_pd(d2, Spread(dy1))), Spread(inv));
    const __m256d gy = _mm256_mul_pd(
        _mm256_sub_pd(_mm256_mul_pd(d2, Spread(dx1)), _mm256_mul_pd(d1, Spread(dx2))), Spread(inv));
    const __m256d ref = _mm256_add_pd(_mm256_add_pd(a0, _mm256_mul_pd(gx, Spread(xoff))),
                                      _mm256_mul_pd(gy, Spread(yoff)));
    alignas(16) uint32_t r[4], x[4], y[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), PeriodFractions4(ref));
    _mm_store_si128(reinterpret_cast<__m128i*>(x), PeriodFractions4(gx));
    _mm_store_si128(reinterpret_cast<__m128i*>(y), PeriodFractions4(gy));
    sa.su = {r[0], x[0], y[0]};
    sa.sv = {r[1], x[1], y[1]};
    sb.su = {r[2], x[2], y[2]};
    sb.sv = {r[3], x[3], y[3]};
    return true;
}

} // namespace

PairSetUp SetupPairAvx2(const DrawState& state, const TriangleInput& a, const TriangleInput& b,
                        SetUp& outA, SetUp& outB) {
    // Vertex k of both triangles: x and y of the first, then of the second.
    const __m256d positions[3] = {PositionsOf(a.v[0], b.v[0]), PositionsOf(a.v[1], b.v[1]),
                                  PositionsOf(a.v[2], b.v[2])};
    if (!InsideGuardBand(positions))
        return PairSetUp::Apart;
    const __m128i snapped[3] = {Snap(positions[0]), Snap(positions[1]), Snap(positions[2])};
    RasterPair(state, snapped, outA, outB);
    Shading &sa = outA.shading, &sb = outB.shading;
    if (outA.count)
        ShadingFlags(state, a.v, a.flatColor, sa);
    if (outB.count)
        ShadingFlags(state, b.v, b.flatColor, sb);
    if (outA.count && outB.count && OnlyWrapped(state, sa) && OnlyWrapped(state, sb) &&
        PairPlanes(state, a, b, sa, sb))
        return PairSetUp::PlanesTogether;
    if (outA.count)
        BuildPlanes(state, a.v, sa);
    if (outB.count)
        BuildPlanes(state, b.v, sb);
    return PairSetUp::Together;
}

bool SetupBoxPairAvx2(const DrawState& state, const TLVertex fan[4], BoxPair& out) {
    const __m256d positions[2] = {PositionsOf(&fan[0], &fan[1]), PositionsOf(&fan[2], &fan[3])};
    if (!InsideGuardBand(positions))
        return false;
    alignas(16) int32_t xy[8]; // x, y of each vertex
    _mm_store_si128(reinterpret_cast<__m128i*>(xy), Snap(positions[0]));
    _mm_store_si128(reinterpret_cast<__m128i*>(xy + 4), Snap(positions[1]));
    const int64_t X[4] = {xy[0], xy[2], xy[4], xy[6]}, Y[4] = {xy[1], xy[3], xy[5], xy[7]};
    // Its sides, in fan order, alternate between horizontal and vertical.
    if (!(Y[0] == Y[1] && X[1] == X[2] && Y[2] == Y[3] && X[3] == X[0]) &&
        !(X[0] == X[1] && Y[1] == Y[2] && X[2] == X[3] && Y[3] == Y[0]))
        return false;
    // The triangles (0, 1, 2) and (0, 2, 3) wind the same way, and each
    // spans the rectangle: the first's raster triangle gives both their box,
    // winding and reference point.
    Shading &sa = out.first, &sb = out.second;
    RasterTriangle t;
    if (!RasterSnapped(state, X, Y, sa, t))
        return false;
    sb.clockwise = sa.clockwise, sb.xref = sa.xref, sb.yref = sa.yref;
    out.x0 = t.x0, out.y0 = t.y0, out.x1 = t.x1, out.y1 = t.y1;

    const TriangleInput a{{&fan[0], &fan[1], &fan[2]}, fan[1].color};
    const TriangleInput b{{&fan[0], &fan[2], &fan[3]}, fan[2].color};
    ShadingFlags(state, a.v, a.flatColor, sa);
    ShadingFlags(state, b.v, b.flatColor, sb);
    // Neither is then shaded in perspective nor by its vertices' colours, so
    // a draw would pair them.
    if (!OnlyWrapped(state, sa) || !OnlyWrapped(state, sb) || !PairPlanes(state, a, b, sa, sb))
        return false;

    // In clockwise order the first is (0, 1, 2), whose third edge runs from
    // 2 to 0 along the diagonal, or (0, 2, 1), whose first runs from 0 to 2.
    const int diagonal = sa.clockwise ? 2 : 0;
    out.e = t.e[diagonal], out.ex = t.ex[diagonal], out.ey = t.ey[diagonal];
    return true;
}

void WrappedPlanesAvx2(const PlaneFrame& f, const TLVertex* const v[3], FixedPlane& su,
                       FixedPlane& sv) {
    // (tu, tv) of each vertex twice over.
    const __m256d a0 = TextureCoordinatesOfBoth(v[0], v[0]),
                  a1 = TextureCoordinatesOfBoth(v[1], v[1]),
                  a2 = TextureCoordinatesOfBoth(v[2], v[2]);
    __m256d steps = _mm256_setzero_pd(); // gx of tu, tv; gy of tu, tv
    __m256d ref = a0;
    if (f.area != 0.0) {
        // gx = (d1 * dy2 - d2 * dy1) * inv, gy = (d2 * dx1 - d1 * dx2) * inv.
        const __m256d d1 = _mm256_sub_pd(a1, a0), d2 = _mm256_sub_pd(a2, a0);
        const __m256d first = _mm256_blend_pd(d1, d2, 0xC), second = _mm256_blend_pd(d2, d1, 0xC);
        steps = _mm256_mul_pd(
            _mm256_sub_pd(_mm256_mul_pd(first, _mm256_setr_pd(f.dy2, f.dy2, f.dx1, f.dx1)),
                          _mm256_mul_pd(second, _mm256_setr_pd(f.dy1, f.dy1, f.dx2, f.dx2))),
            _mm256_set1_pd(f.invArea));
        const __m256d gx = _mm256_permute2f128_pd(steps, steps, 0x00);
        const __m256d gy = _mm256_permute2f128_pd(steps, steps, 0x11);
        ref = _mm256_add_pd(_mm256_add_pd(a0, _mm256_mul_pd(gx, _mm256_set1_pd(f.xref - f.x0))),
                            _mm256_mul_pd(gy, _mm256_set1_pd(f.yref - f.y0)));
    }
    alignas(16) uint32_t s[4], r[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), PeriodFractions4(steps));
    _mm_store_si128(reinterpret_cast<__m128i*>(r), PeriodFractions4(ref));
    su = {r[0], s[0], s[2]};
    sv = {r[1], s[1], s[3]};
}

} // namespace zv::raster::detail

#pragma GCC pop_options
