// The vector loops every x86-64 CPU runs.
#include "pixel_convert_simd.h"

#include <emmintrin.h>

namespace zv::ddraw::simd {

namespace {

// 5 and 6-bit channels to the nearest 8-bit value, v * 255 / 31 and
// v * 255 / 63 rounded: these multiply-and-shift forms give the same for
// every value and stay inside 16 bits.
inline __m128i Spread5(__m128i value) {
    // For example, 31 gives (31 * 527 + 23) >> 6 = 16360 >> 6 = 255, and 0 gives 23 >> 6 = 0. The
    // largest sum, 16360, fits a 16-bit lane.
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(value, _mm_set1_epi16(527)), _mm_set1_epi16(23)), 6);
}

inline __m128i Spread6(__m128i value) {
    // For 63 this gives (63 * 259 + 33) >> 6 = 16350 >> 6 = 255.
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(value, _mm_set1_epi16(259)), _mm_set1_epi16(33)), 6);
}

// Four 32-bit pixels as 5-6-5 in the low half of each lane.
inline __m128i Narrow(__m128i pixels) {
    // Each shift and mask moves the top bits of an 8-bit channel to its 5-6-5 place. The low bits
    // are dropped, not rounded, as the per-pixel tables also drop them.
    const __m128i red = _mm_and_si128(_mm_srli_epi32(pixels, 8), _mm_set1_epi32(0xF800));
    const __m128i green = _mm_and_si128(_mm_srli_epi32(pixels, 5), _mm_set1_epi32(0x07E0));
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(pixels, 3), _mm_set1_epi32(0x001F));
    // Without the sign extension a packed 0xF800 would saturate to 0x7FFF. Sign-extended it is
    // -2048, which packs back to 0xF800.
    const __m128i packed = _mm_or_si128(_mm_or_si128(red, green), blue);
    // Signed so that the saturating pack keeps all 16 bits.
    return _mm_srai_epi32(_mm_slli_epi32(packed, 16), 16);
}

} // namespace

int Rgb565To32Sse2(const Rows& rows, uint32_t constantBits) {
    // The loop takes whole blocks of eight 16-bit pixels, so width 13 gives 8 and Convert does the
    // other 5.
    const int done = rows.width / 8 * 8;
    const __m128i low5 = _mm_set1_epi16(0x1F);
    const __m128i low6 = _mm_set1_epi16(0x3F);
    // For example, 0xFF000000 splits into 0 for the low half and 0xFF00 for the high half.
    const __m128i constantLow = _mm_set1_epi16(static_cast<short>(constantBits & 0xFFFF));
    const __m128i constantHigh = _mm_set1_epi16(static_cast<short>(constantBits >> 16));
    for (int row = 0; row < rows.height; ++row) {
        const std::byte* in = rows.source + row * rows.sourcePitch;
        std::byte* out = rows.destination + row * rows.destinationPitch;
        for (int x = 0; x < done; x += 8) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * 2));
            const __m128i red = Spread5(_mm_srli_epi16(pixels, 11));
            const __m128i green = Spread6(_mm_and_si128(_mm_srli_epi16(pixels, 5), low6));
            const __m128i blue = Spread5(_mm_and_si128(pixels, low5));
            const __m128i low =
                _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi16(green, 8)), constantLow);
            const __m128i high = _mm_or_si128(red, constantHigh);
            auto* target = reinterpret_cast<__m128i*>(out + x * 4);
            // Interleaving makes each 32-bit pixel high << 16 | low: the low unpack gives pixels 0
            // to 3 and the high unpack gives pixels 4 to 7.
            _mm_storeu_si128(target, _mm_unpacklo_epi16(low, high));
            _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(low, high));
        }
    }
    return done;
}

int Rgb32To565Sse2(const Rows& rows) {
    const int done = rows.width / 8 * 8;
    for (int row = 0; row < rows.height; ++row) {
        const std::byte* in = rows.source + row * rows.sourcePitch;
        std::byte* out = rows.destination + row * rows.destinationPitch;
        for (int x = 0; x < done; x += 8) {
            const auto* pixels = reinterpret_cast<const __m128i*>(in + x * 4);
            // Two loads of four 32-bit pixels fill one store of eight 16-bit pixels.
            const __m128i first = Narrow(_mm_loadu_si128(pixels));
            const __m128i second = Narrow(_mm_loadu_si128(pixels + 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 2),
                             _mm_packs_epi32(first, second));
        }
    }
    return done;
}

} // namespace zv::ddraw::simd
