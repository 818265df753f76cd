// AVX2: eight lanes with hardware gathers. Everything this file defines is
// compiled for AVX2 and only reached after the CPU was checked for it.
#include <immintrin.h>

#include <algorithm>

#include "backend.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "rasterise_vector.h"

namespace zv::raster::detail {
namespace {

struct Avx2 {
    static constexpr int N = 8;
    using F = __m256;
    using I = __m256i;
    using Packed16 = __m128i;

    // Overloaded by argument type, so Set(1.0f) fills float lanes and Set(1) integer lanes.
    static F Set(float x) { return _mm256_set1_ps(x); }
    static I Set(int32_t x) { return _mm256_set1_epi32(x); }
    static I Zero() { return _mm256_setzero_si256(); }
    static I LaneIndices() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

    static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F Div(F a, F b) { return _mm256_div_ps(a, b); }
    static F Min(F a, F b) { return _mm256_min_ps(a, b); }
    static F Max(F a, F b) { return _mm256_max_ps(a, b); }
    // An ordered compare: a lane holding NaN gives a false mask.
    static I GtF(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GT_OQ)); }
    static F AndF(I m, F a) { return _mm256_and_ps(_mm256_castsi256_ps(m), a); }
    // Truncates toward zero; a lane out of int32 range becomes 0x80000000.
    static I ToInt(F a) { return _mm256_cvttps_epi32(a); }
    static F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
    static void StoreF(float* p, F a) { _mm256_storeu_ps(p, a); }

    static I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    static I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I And(I a, I b) { return _mm256_and_si256(a, b); }
    static I Or(I a, I b) { return _mm256_or_si256(a, b); }
    static I Not(I a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
    // A signed compare, so 0x80000000 counts as less than 0.
    static I Gt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static I Eq(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I Srai(I a, int n) { return _mm256_srai_epi32(a, n); }
    // Srli shifts in zeros, while Srai copies the sign bit.
    static I Srli(I a, int n) { return _mm256_srli_epi32(a, n); }
    static I Slli(I a, int n) { return _mm256_slli_epi32(a, n); }
    // Shifts each lane by its own count; a count above 31 gives 0.
    static I Srlv(I a, I n) { return _mm256_srlv_epi32(a, n); }
    // blendv_epi8 chooses per byte by that byte's top bit, so m must be a whole-lane mask such as
    // a compare gives; the result is a where m is set, else b.
    static I Select(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
    static F SelectF(I m, F a, F b) { return _mm256_blendv_ps(b, a, _mm256_castsi256_ps(m)); }
    // b where the sign bit of s is set, else a.
    static I Pick(I s, I a, I b) {
        // blendv_ps reads only each lane's sign bit, so s may be any signed value, such as an edge
        // function: negative picks b.
        return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b),
                                                    _mm256_castsi256_ps(s)));
    }
    static F PickF(I s, F a, F b) { return _mm256_blendv_ps(a, b, _mm256_castsi256_ps(s)); }
    static I Andnot(I a, I b) { return _mm256_andnot_si256(a, b); }
    // One bit per lane from its sign bit, lane 0 in bit 0, so the result is 0 to 255.
    static int Bits(I m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)); }
    static I Mullo(I a, I b) { return _mm256_mullo_epi32(a, b); }

    // High halves of the unsigned 32 x 32-bit products.
    static I Mulhi(I a, I b) {
        // _mm256_mul_epu32 multiplies only the even lanes into 64-bit products, so the even
        // products' high halves are shifted down into the even lanes. The odd lanes are shifted
        // down, multiplied, and their high halves left in the odd slots. Blend mask 0xAA takes
        // lanes 1, 3, 5 and 7 from odd. For example, 0x80000000 times 4 is 0x200000000, with a
        // high half of 2.
        I even = _mm256_srli_epi64(_mm256_mul_epu32(a, b), 32);
        I odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
        return _mm256_blend_epi32(even, odd, 0xAA);
    }
    // One count for all lanes, taken at run time; a count above 31 gives 0.
    static I Sll(I a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static I Srl(I a, int n) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(n)); }

    // Lanes 0-3 from the first argument(s), lanes 4-7 from the second: the
    // two rows of a 4 x 2 tile.
    static I Rows(int32_t first, int32_t second) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(first)),
                                       _mm_set1_epi32(second), 1);
    }
    static F Rows(float first, float second) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(first)), _mm_set1_ps(second),
                                    1);
    }
    // Puts the same four values in both rows, for instance a value per column of the tile.
    static I Rows(int32_t a, int32_t b, int32_t c, int32_t d) {
        return _mm256_setr_epi32(a, b, c, d, a, b, c, d);
    }
    // Reads 16 bytes at each address, which is four 32-bit pixels of a row.
    static I LoadRows(const void* p, const void* next) {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p))),
            _mm_loadu_si128(static_cast<const __m128i*>(next)), 1);
    }
    // Writes the second row first, so where the two addresses overlap, the first row's pixels are
    // the ones kept.
    static void StoreRows(void* p, void* next, I v) {
        _mm_storeu_si128(static_cast<__m128i*>(next), _mm256_extracti128_si256(v, 1));
        _mm_storeu_si128(static_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    }
    // Reads four 16-bit pixels from each row and zero-extends them into the lanes.
    static I Load16Rows(const void* p, const void* next) {
        __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(static_cast<const __m128i*>(p)),
                                          _mm_loadl_epi64(static_cast<const __m128i*>(next)));
        return _mm256_cvtepu16_epi32(both);
    }
    // Lanes of at most 16 bits, packed in order.
    static __m128i Pack16(I v) {
        // Unsigned saturation clamps each lane to 0 to 65535. Because the low half is the first
        // operand, lanes 0 to 7 come out in order.
        return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    }
    // Lanes 0 to 3 go to p and lanes 4 to 7 to next, again with next written first.
    static void StorePacked16Rows(void* p, void* next, __m128i packed) {
        _mm_storel_epi64(static_cast<__m128i*>(next), _mm_unpackhi_epi64(packed, packed));
        _mm_storel_epi64(static_cast<__m128i*>(p), packed);
    }
    static void Store16Rows(void* p, void* next, I v) { StorePacked16Rows(p, next, Pack16(v)); }

    static I Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static I Load16(const void* p) {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(static_cast<const __m128i*>(p)));
    }
    static void Store16(void* p, I v) { _mm_storeu_si128(static_cast<__m128i*>(p), Pack16(v)); }

    // div255(a * b) for each of the 32 bytes; unpack and pack stay within
    // 128-bit halves, so the bytes come back where they were.
    static I MulBytes(I a, I b) {
        // Widening against zero gives 16-bit lanes. 255 times 255 is 65025, which still fits, so
        // the low 16 bits of each product are exact.
        I z = _mm256_setzero_si256();
        I lo =
            Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, z), _mm256_unpacklo_epi8(b, z)));
        I hi =
            Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, z), _mm256_unpackhi_epi8(b, z)));
        return _mm256_packus_epi16(lo, hi);
    }
    // A rounded division by 255 for x up to 65025. For x = 65025: x + 128 = 65153, plus 65153 >> 8
    // (254) gives 65407, and 65407 >> 8 is 255. The sum stays below 65536.
    static I Div255x16(I x) {
        x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
        return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
    }
    // Each byte saturates at 255 instead of wrapping.
    static I AddsU8(I a, I b) { return _mm256_adds_epu8(a, b); }

    // table[bytes[offset]] per lane, with plain loads; the offsets are not
    // negative, so they need no sign extension.
    static I Lookup2(const uint32_t* table, const uint8_t* bytes, I offsets) {
        // Two lookups, a byte and then its table entry, done as eight scalar loads through an
        // aligned copy of the offsets. A byte can only index the table's first 256 entries.
        alignas(32) uint32_t off[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(off), offsets);
        auto at = [&](int k) { return static_cast<int>(table[bytes[off[k]]]); };
        __m128i lo = _mm_cvtsi32_si128(at(0)), hi = _mm_cvtsi32_si128(at(4));
        lo = _mm_insert_epi32(lo, at(1), 1), hi = _mm_insert_epi32(hi, at(5), 1);
        lo = _mm_insert_epi32(lo, at(2), 2), hi = _mm_insert_epi32(hi, at(6), 2);
        lo = _mm_insert_epi32(lo, at(3), 3), hi = _mm_insert_epi32(hi, at(7), 3);
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }

    static I Gather(const void* base, I byteOffsets) {
        // With a scale of 1, the offsets count bytes rather than elements, and each is read as a
        // signed 32-bit value.
        return _mm256_i32gather_epi32(static_cast<const int*>(base), byteOffsets, 1);
    }
};

// Wrappers that give the operations table plain function pointers of backend.h's types, with the
// templates instantiated under the avx2 target.
void RasteriseAvx2(const DrawState& state, const Shading& shading, const RasterTriangle& tri) {
    RasteriseVector<Avx2>(state, shading, tri);
}

void RasterisePairAvx2(const DrawState& state, const Shading& a, const RasterTriangle& ta,
                       const Shading& b, const RasterTriangle& tb) {
    RasteriseVectorPair<Avx2>(state, a, ta, b, tb);
}

bool RasteriseBoxPairAvx2(const DrawState& state, const BoxPair& pair) {
    return RasteriseBoxPair<Avx2>(state, pair);
}

} // namespace

// Every path: pairs set up in one pass, pairs scanned together, and a fan of
// four on a rectangle set up and shaded as one box.
const BackendOps kAvx2Ops = {
    .wrappedPlanes = WrappedPlanesAvx2,
    .pairSetup = SetupPairAvx2,
    .rasterise = RasteriseAvx2,
    .rasterisePair = RasterisePairAvx2,
    .boxPairSetup = SetupBoxPairAvx2,
    .rasteriseBoxPair = RasteriseBoxPairAvx2,
};

} // namespace zv::raster::detail

#pragma GCC pop_options
