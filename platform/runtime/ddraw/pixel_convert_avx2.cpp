// The vector loops for CPUs with AVX2: sixteen 16-bit or eight 32-bit lanes,
//. Only reached after the CPU was checked for it.
#include "pixel_convert_simd.h"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace zv::ddraw::simd {

namespace {

// As the SSE2 loops: v * 255 / 31 and v * 255 / 63 rounded, within 16 bits.
inline __m256i Spread5(__m256i value) {
    // For v = 31: 31 * 527 = 16337, plus 23 is 16360, and >> 6 gives 255. For v = 16: 8432 + 23 =
    // 8455, and >> 6 gives 132, the rounded 16 * 255 / 31 = 131.6. The largest product stays below
    // 65536.
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(value, _mm256_set1_epi16(527)), _mm256_set1_epi16(23)),
        6);
}

inline __m256i Spread6(__m256i value) {
    // For v = 63: 63 * 259 = 16317, plus 33 is 16350, and >> 6 gives 255. For v = 32: 8288 + 33 =
    // 8321, and >> 6 gives 130, the rounded 32 * 255 / 63 = 129.5.
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(value, _mm256_set1_epi16(259)), _mm256_set1_epi16(33)),
        6);
}

// Within each 32-bit lane, takes bits 23-19, 15-10 and 7-3 into 5-6-5. The upper 16 bits stay
// zero, so the unsigned saturating pack that follows never clamps.
inline __m256i Narrow(__m256i pixels) {
    const __m256i red = _mm256_and_si256(_mm256_srli_epi32(pixels, 8), _mm256_set1_epi32(0xF800));
    const __m256i green = _mm256_and_si256(_mm256_srli_epi32(pixels, 5), _mm256_set1_epi32(0x07E0));
    const __m256i blue = _mm256_and_si256(_mm256_srli_epi32(pixels, 3), _mm256_set1_epi32(0x001F));
    return _mm256_or_si256(_mm256_or_si256(red, green), blue);
}

// The packs and unpacks work within 128-bit halves; this puts the 64-bit
// quarters 0, 2, 1, 3 back in order.
constexpr int kQuartersInOrder = 0xD8;

} // namespace

int Rgb565To32Avx2(const Rows& rows, uint32_t constantBits) {
    // Only whole 16-pixel blocks are done: width 40 gives 32, and the caller converts pixels 32 to
    // 39.
    const int done = rows.width / 16 * 16;
    const __m256i low5 = _mm256_set1_epi16(0x1F);
    const __m256i low6 = _mm256_set1_epi16(0x3F);
    const __m256i constantLow = _mm256_set1_epi16(static_cast<short>(constantBits & 0xFFFF));
    const __m256i constantHigh = _mm256_set1_epi16(static_cast<short>(constantBits >> 16));
    for (int row = 0; row < rows.height; ++row) {
        // Pitches are in bytes and may exceed width times the pixel size.
        const std::byte* in = rows.source + row * rows.sourcePitch;
        std::byte* out = rows.destination + row * rows.destinationPitch;
        for (int x = 0; x < done; x += 16) {
            // Unaligned loads and stores, so rows need no particular alignment.
            const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x * 2));
            // Red needs no mask, since the shift leaves only its 5 bits.
            const __m256i red = Spread5(_mm256_srli_epi16(pixels, 11));
            const __m256i green = Spread6(_mm256_and_si256(_mm256_srli_epi16(pixels, 5), low6));
            const __m256i blue = Spread5(_mm256_and_si256(pixels, low5));
            // Each pixel's low word carries blue in bits 0-7 and green in bits 8-15, and its high
            // word carries red; constantBits are split into halves and OR'd into the matching
            // word.
            const __m256i low =
                _mm256_or_si256(_mm256_or_si256(blue, _mm256_slli_epi16(green, 8)), constantLow);
            const __m256i high = _mm256_or_si256(red, constantHigh);
            // Pixels 0-3 and 8-11, then 4-7 and 12-15.
            const __m256i first = _mm256_unpacklo_epi16(low, high);
            const __m256i second = _mm256_unpackhi_epi16(low, high);
            auto* target = reinterpret_cast<__m256i*>(out + x * 4);
            // 0x20 takes the low 128-bit halves of first and second (pixels 0-3, then 4-7), and
            // 0x31 takes the high halves (8-11, then 12-15).
            _mm256_storeu_si256(target, _mm256_permute2x128_si256(first, second, 0x20));
            _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(first, second, 0x31));
        }
    }
    return done;
}

int Rgb32To565Avx2(const Rows& rows) {
    const int done = rows.width / 16 * 16;
    for (int row = 0; row < rows.height; ++row) {
        const std::byte* in = rows.source + row * rows.sourcePitch;
        std::byte* out = rows.destination + row * rows.destinationPitch;
        for (int x = 0; x < done; x += 16) {
            const auto* pixels = reinterpret_cast<const __m256i*>(in + x * 4);
            // Packing works per 128-bit half, which leaves the 64-bit quarters holding pixels 0-3,
            // 8-11, 4-7 and 12-15; the permute below puts them back in order.
            const __m256i packed = _mm256_packus_epi32(Narrow(_mm256_loadu_si256(pixels)),
                                                       Narrow(_mm256_loadu_si256(pixels + 1)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 2),
                                _mm256_permute4x64_epi64(packed, kQuartersInOrder));
        }
    }
    return done;
}

} // namespace zv::ddraw::simd

#pragma GCC pop_options
