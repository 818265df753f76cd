// SSE2, the x86-64 baseline: four lanes, texels fetched lane by lane.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "rasterise_vector.h"

namespace zv::raster::detail {
namespace {

// These are the lane operations that the RasteriseVector templates are written against: four
// 32-bit lanes, holding float or integer values.
struct Sse2 {
    static constexpr int N = 4;
    using F = __m128;
    using I = __m128i;
    using Packed16 = __m128i;

    static F Set(float x) { return _mm_set1_ps(x); }
    static I Set(int32_t x) { return _mm_set1_epi32(x); }
    static I Zero() { return _mm_setzero_si128(); }
    static I LaneIndices() { return _mm_setr_epi32(0, 1, 2, 3); }

    static F Add(F a, F b) { return _mm_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F Div(F a, F b) { return _mm_div_ps(a, b); }
    static F Min(F a, F b) { return _mm_min_ps(a, b); }
    static F Max(F a, F b) { return _mm_max_ps(a, b); }
    // Comparisons give all-ones or all-zero lanes. They are cast to the integer type so that
    // Select, And and Bits take them alike.
    static I GtF(F a, F b) { return _mm_castps_si128(_mm_cmpgt_ps(a, b)); }
    static F AndF(I m, F a) { return _mm_and_ps(_mm_castsi128_ps(m), a); }
    // The conversion truncates toward zero.
    static I ToInt(F a) { return _mm_cvttps_epi32(a); }
    static F ToFloat(I a) { return _mm_cvtepi32_ps(a); }
    static void StoreF(float* p, F a) { _mm_storeu_ps(p, a); }

    static I Add(I a, I b) { return _mm_add_epi32(a, b); }
    static I Sub(I a, I b) { return _mm_sub_epi32(a, b); }
    static I And(I a, I b) { return _mm_and_si128(a, b); }
    static I Or(I a, I b) { return _mm_or_si128(a, b); }
    static I Not(I a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
    // This is a signed comparison of each lane.
    static I Gt(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static I Eq(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    // Srai shifts in copies of the sign bit, while Srli shifts in zeros.
    static I Srai(I a, int n) { return _mm_srai_epi32(a, n); }
    static I Srli(I a, int n) { return _mm_srli_epi32(a, n); }
    static I Slli(I a, int n) { return _mm_slli_epi32(a, n); }
    static I Select(I m, I a, I b) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    static F SelectF(I m, F a, F b) {
        __m128 mf = _mm_castsi128_ps(m);
        return _mm_or_ps(_mm_and_ps(mf, a), _mm_andnot_ps(mf, b));
    }
    // b where the sign bit of s is set, else a.
    static I Pick(I s, I a, I b) { return Select(_mm_srai_epi32(s, 31), b, a); }
    static F PickF(I s, F a, F b) { return SelectF(_mm_srai_epi32(s, 31), b, a); }
    static I Andnot(I a, I b) { return _mm_andnot_si128(a, b); }
    // Bits packs each lane's sign bit into bit 0 to 3 of the result, so a full mask gives 15.
    static int Bits(I m) { return _mm_movemask_ps(_mm_castsi128_ps(m)); }
    static I Mullo(I a, I b) {
        // _mm_mul_epu32 multiplies only lanes 0 and 2 into 64-bit products. Shifting by 32 brings
        // lanes 1 and 3 into those places, and the shuffles and unpack gather the four low halves
        // back into order. The low 32 bits are the same for signed and unsigned inputs.
        I even = _mm_mul_epu32(a, b);
        I odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    }

    // High halves of the unsigned 32 x 32-bit products.
    static I Mulhi(I a, I b) {
        // The even products' high halves are shifted down into lanes 0 and 2. The odd products'
        // high halves already sit in lanes 1 and 3, and the mask keeps only those.
        I even = _mm_srli_epi64(_mm_mul_epu32(a, b), 32);
        I odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_or_si128(even, _mm_and_si128(odd, _mm_setr_epi32(0, -1, 0, -1)));
    }
    // The same count, taken from a register, shifts every lane.
    static I Sll(I a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static I Srl(I a, int n) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(n)); }

    static I Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, I v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static I Load16(const void* p) {
        // Loads eight bytes, four 16-bit values, and zero-extends each into its own 32-bit lane.
        return _mm_unpacklo_epi16(_mm_loadl_epi64(static_cast<const __m128i*>(p)),
                                  _mm_setzero_si128());
    }
    // The low 16 bits of each lane, in the low half.
    static __m128i Pack16(I v) {
        // Sign-extending the low 16 bits puts every lane in int16 range, so the saturating pack
        // keeps those bits unchanged. For example, 0x1FFFF becomes -1 and is stored as 0xFFFF.
        I s = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); // packs saturates signed
        return _mm_packs_epi32(s, s);
    }
    static void StorePacked16(void* p, __m128i packed) {
        _mm_storel_epi64(static_cast<__m128i*>(p), packed);
    }
    static void Store16(void* p, I v) { StorePacked16(p, Pack16(v)); }

    // div255(a * b) for each of the 16 bytes.
    static I MulBytes(I a, I b) {
        I z = _mm_setzero_si128();
        // The bytes are widened to 16 bits. The largest product, 255 * 255 = 65025, fits in 16
        // unsigned bits, so the 16-bit multiply loses nothing.
        I lo = Div255x16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z)));
        I hi = Div255x16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z)));
        // Every quotient is at most 255, so the unsigned saturating pack never clamps.
        return _mm_packus_epi16(lo, hi);
    }
    static I Div255x16(I x) {
        // Adding 128, then adding the value shifted right by 8, then shifting right by 8 rounds x
        // / 255. For example, 65025 + 128 = 65153, and 65153 + 254 = 65407, which shifts down to
        // 255. No step exceeds 16 bits.
        x = _mm_add_epi16(x, _mm_set1_epi16(128));
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    }
    // The add saturates each byte at 255 instead of wrapping.
    static I AddsU8(I a, I b) { return _mm_adds_epu8(a, b); }

    // No gather instruction: four scalar loads.
    static I Gather(const void* base, I byteOffsets) {
        // The offsets are spilled to an aligned array. memcpy then reads each four-byte texel
        // whatever its alignment.
        alignas(16) int32_t off[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(off), byteOffsets);
        const uint8_t* b = static_cast<const uint8_t*>(base);
        int32_t v[4];
        for (int k = 0; k < 4; ++k)
            std::memcpy(&v[k], b + off[k], 4);
        return _mm_setr_epi32(v[0], v[1], v[2], v[3]);
    }
    // table[bytes[offset]] per lane; the offsets are not negative.
    static I Lookup2(const uint32_t* table, const uint8_t* bytes, I offsets) {
        alignas(16) uint32_t off[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(off), offsets);
        return _mm_setr_epi32(
            static_cast<int32_t>(table[bytes[off[0]]]), static_cast<int32_t>(table[bytes[off[1]]]),
            static_cast<int32_t>(table[bytes[off[2]]]), static_cast<int32_t>(table[bytes[off[3]]]));
    }
    static I Srlv(I a, I n) {
        // SSE2 shifts every lane by one count, so the per-lane counts are applied one lane at a
        // time.
        alignas(16) uint32_t x[4], s[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(x), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(s), n);
        for (int k = 0; k < 4; ++k)
            x[k] >>= s[k];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(x));
    }
};

void RasteriseSse2(const DrawState& state, const Shading& shading, const RasterTriangle& tri) {
    // RasteriseSse2 instantiates the generic vector rasteriser with these four-lane operations.
    RasteriseVector<Sse2>(state, shading, tri);
}

void RasterisePairSse2(const DrawState& state, const Shading& a, const RasterTriangle& ta,
                       const Shading& b, const RasterTriangle& tb) {
    // The two neighbours are handed to the pair rasteriser, which scans both triangles together.
    RasteriseVectorPair<Sse2>(state, a, ta, b, tb);
}

} // namespace

// Pairs of neighbours scanned together; each triangle set up alone, and no
// box pairs.
const BackendOps kSse2Ops = {
    .wrappedPlanes = WrappedPlanesSse2,
    .pairSetup = nullptr,
    .rasterise = RasteriseSse2,
    .rasterisePair = RasterisePairSse2,
    .boxPairSetup = nullptr,
    .rasteriseBoxPair = nullptr,
};

} // namespace zv::raster::detail
