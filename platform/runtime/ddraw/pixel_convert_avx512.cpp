// Palettised pixels with AVX-512 byte permutes: each byte of the looked-up
// pixels is a 256-entry byte table, four registers, looked up 64 indices at a
// time. Gathers and per-pixel loads are far slower. Only reached after the CPU
// was checked for AVX-512 BW and VBMI.
#include "pixel_convert_simd.h"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")

namespace zv::ddraw::simd {

namespace {

// One byte of every palette pixel, as four registers of 64 entries.
struct BytePlane {
    __m512i quarters[4];

    BytePlane(const uint32_t* table, int byte) {
        alignas(64) uint8_t bytes[256];
        for (int index = 0; index < 256; ++index)
            bytes[index] = static_cast<uint8_t>(table[index] >> (byte * 8));
        for (int quarter = 0; quarter < 4; ++quarter)
            quarters[quarter] = _mm512_load_si512(bytes + quarter * 64);
    }

    // Bits 0-6 pick within a half, bit 7 picks the half.
    __m512i Lookup(__m512i indices, __mmask64 upperHalf) const {
        const __m512i lower = _mm512_permutex2var_epi8(quarters[0], indices, quarters[1]);
        const __m512i upper = _mm512_permutex2var_epi8(quarters[2], indices, quarters[3]);
        return _mm512_mask_blend_epi8(upperHalf, lower, upper);
    }
};

// The unpacks that interleave the byte planes work within 128-bit lanes.
// Indices are first reordered so that the pixels come out in order: position
// lane * 16 + block * group + i of the reordered indices is pixel
// block * 64 / blocks + lane * group + i, for blocks of 4 (32-bit) or 2
// (16-bit) registers and groups of 16 / blocks pixels.
__m512i InterleaveOrder(int blocks) {
    const int group = 16 / blocks;
    alignas(64) uint8_t order[64];
    for (int lane = 0; lane < 4; ++lane)
        for (int block = 0; block < blocks; ++block)
            for (int i = 0; i < group; ++i)
                order[lane * 16 + block * group + i] =
                    static_cast<uint8_t>(block * (64 / blocks) + lane * group + i);
    return _mm512_load_si512(order);
}

// The masked form: the plain one draws a false uninitialised-use warning from
// GCC 12's headers.
inline __m512i Reorder(__m512i order, __m512i indices) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, indices);
}

} // namespace

int PaletteTo16Avx512(const Rows& rows, const uint32_t* table) {
    const int done = rows.width / 64 * 64;
    if (done == 0)
        return 0;
    const BytePlane low(table, 0), high(table, 1);
    const __m512i order = InterleaveOrder(2);
    for (int row = 0; row < rows.height; ++row) {
        const std::byte* in = rows.source + row * rows.sourcePitch;
        std::byte* out = rows.destination + row * rows.destinationPitch;
        for (int x = 0; x < done; x += 64) {
            const __m512i indices = Reorder(order, _mm512_loadu_si512(in + x));
            const __mmask64 upperHalf = _mm512_movepi8_mask(indices);
            const __m512i lows = low.Lookup(indices, upperHalf);
            const __m512i highs = high.Lookup(indices, upperHalf);
            std::byte* target = out + x * 2;
            _mm512_storeu_si512(target, _mm512_unpacklo_epi8(lows, highs));
            _mm512_storeu_si512(target + 64, _mm512_unpackhi_epi8(lows, highs));
        }
    }
    return done;
}

int PaletteTo32Avx512(const Rows& rows, const uint32_t* table) {
    const int done = rows.width / 64 * 64;
    if (done == 0)
        return 0;
    const BytePlane planes[4] = {{table, 0}, {table, 1}, {table, 2}, {table, 3}};
    const __m512i order = InterleaveOrder(4);
    for (int row = 0; row < rows.height; ++row) {
        const std::byte* in = rows.source + row * rows.sourcePitch;
        std::byte* out = rows.destination + row * rows.destinationPitch;
        for (int x = 0; x < done; x += 64) {
            const __m512i indices = Reorder(order, _mm512_loadu_si512(in + x));
            const __mmask64 upperHalf = _mm512_movepi8_mask(indices);
            const __m512i byte0 = planes[0].Lookup(indices, upperHalf);
            const __m512i byte1 = planes[1].Lookup(indices, upperHalf);
            const __m512i byte2 = planes[2].Lookup(indices, upperHalf);
            const __m512i byte3 = planes[3].Lookup(indices, upperHalf);
            const __m512i lowFirst = _mm512_unpacklo_epi8(byte0, byte1);
            const __m512i lowSecond = _mm512_unpackhi_epi8(byte0, byte1);
            const __m512i highFirst = _mm512_unpacklo_epi8(byte2, byte3);
            const __m512i highSecond = _mm512_unpackhi_epi8(byte2, byte3);
            std::byte* target = out + x * 4;
            _mm512_storeu_si512(target, _mm512_unpacklo_epi16(lowFirst, highFirst));
            _mm512_storeu_si512(target + 64, _mm512_unpackhi_epi16(lowFirst, highFirst));
            _mm512_storeu_si512(target + 128, _mm512_unpacklo_epi16(lowSecond, highSecond));
            _mm512_storeu_si512(target + 192, _mm512_unpackhi_epi16(lowSecond, highSecond));
        }
    }
    return done;
}

} // namespace zv::ddraw::simd

#pragma GCC pop_options
