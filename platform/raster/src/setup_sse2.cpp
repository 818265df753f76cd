// The part of setup the vectorised backends do two lanes at a time: the
// planes of both wrapped texture coordinates. The same operations, in the
// same order, as WrappedPlanesScalar().
#include <emmintrin.h>

#include "setup.h"

namespace zv::raster::detail {
namespace {

// PeriodFraction() of both lanes. Below 2^51 adding and taking away
// 1.5 * 2^52 rounds to a whole number, which the floor corrects; the whole
// number then shows in the low bits of its sum with 2^52.
[[gnu::always_inline]] inline void PeriodFractions(__m128d v, uint32_t& first, uint32_t& second) {
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(2251799813685248.0))) != 3)
        [[unlikely]] {
        alignas(16) double lanes[2];
        _mm_store_pd(lanes, v);
        first = PeriodFraction(lanes[0]);
        second = PeriodFraction(lanes[1]);
        return;
    }
    const __m128d round = _mm_set1_pd(6755399441055744.0), one = _mm_set1_pd(1.0);
    auto floor = [&](__m128d x) {
        __m128d r = _mm_sub_pd(_mm_add_pd(x, round), round);
        return _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, x), one));
    };
    __m128d fraction = _mm_mul_pd(_mm_sub_pd(v, floor(v)), _mm_set1_pd(4294967296.0));
    __m128i bits = _mm_castpd_si128(_mm_add_pd(floor(fraction), _mm_set1_pd(4503599627370496.0)));
    first = static_cast<uint32_t>(_mm_cvtsi128_si32(bits));
    second = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(bits, bits)));
}

} // namespace

void WrappedPlanesSse2(const PlaneFrame& f, const TLVertex* const v[3], FixedPlane& su,
                       FixedPlane& sv) {
    auto uv = [](const TLVertex* p) { return _mm_cvtps_pd(_mm_setr_ps(p->tu, p->tv, 0.0f, 0.0f)); };
    const __m128d a0 = uv(v[0]), a1 = uv(v[1]), a2 = uv(v[2]);
    __m128d ref = a0, gx = _mm_setzero_pd(), gy = _mm_setzero_pd();
    if (f.area != 0.0) {
        __m128d d1 = _mm_sub_pd(a1, a0), d2 = _mm_sub_pd(a2, a0), inv = _mm_set1_pd(f.invArea);
        gx = _mm_mul_pd(
            _mm_sub_pd(_mm_mul_pd(d1, _mm_set1_pd(f.dy2)), _mm_mul_pd(d2, _mm_set1_pd(f.dy1))),
            inv);
        gy = _mm_mul_pd(
            _mm_sub_pd(_mm_mul_pd(d2, _mm_set1_pd(f.dx1)), _mm_mul_pd(d1, _mm_set1_pd(f.dx2))),
            inv);
        ref = _mm_add_pd(_mm_add_pd(a0, _mm_mul_pd(gx, _mm_set1_pd(f.xref - f.x0))),
                         _mm_mul_pd(gy, _mm_set1_pd(f.yref - f.y0)));
    }
    PeriodFractions(ref, su.ref, sv.ref);
    PeriodFractions(gx, su.dx, sv.dx);
    PeriodFractions(gy, su.dy, sv.dy);
}

} // namespace zv::raster::detail
