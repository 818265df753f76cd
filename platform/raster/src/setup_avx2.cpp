// The planes of both wrapped texture coordinates with four lanes: the steps
// across and down of tu and tv in one register, the references in another.
// The same operations, in the same order, as WrappedPlanesScalar(). Only
// reached after the CPU was checked for AVX2.
#include <immintrin.h>

#include "setup.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace zv::raster::detail {
namespace {

// PeriodFraction() of every lane, as PeriodFractions() of setup_sse2.cpp:
// below 2^51 adding and taking away 1.5 * 2^52 rounds to a whole number, which
// the floor corrects; the whole number shows in the low bits of its sum with
// 2^52.
[[gnu::always_inline]] inline __m256d Floor(__m256d x) {
    const __m256d round = _mm256_set1_pd(6755399441055744.0);
    const __m256d r = _mm256_sub_pd(_mm256_add_pd(x, round), round);
    return _mm256_sub_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, x, _CMP_GT_OQ), _mm256_set1_pd(1.0)));
}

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
    __m256d fraction = _mm256_mul_pd(_mm256_sub_pd(v, Floor(v)), _mm256_set1_pd(4294967296.0));
    __m256i bits =
        _mm256_castpd_si256(_mm256_add_pd(Floor(fraction), _mm256_set1_pd(4503599627370496.0)));
    // The low half of each 64-bit lane, in order.
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(bits, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// (tu, tv) of a vertex twice over.
[[gnu::always_inline]] inline __m256d TextureCoordinatesTwice(const TLVertex* p) {
    return _mm256_cvtps_pd(_mm_setr_ps(p->tu, p->tv, p->tu, p->tv));
}

} // namespace

void WrappedPlanesAvx2(const PlaneFrame& f, const TLVertex* const v[3], FixedPlane& su,
                       FixedPlane& sv) {
    const __m256d a0 = TextureCoordinatesTwice(v[0]), a1 = TextureCoordinatesTwice(v[1]),
                  a2 = TextureCoordinatesTwice(v[2]);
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
