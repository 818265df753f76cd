// The fast paths: the commonest state, the program's own among it, with
// every constant hoisted. Affine texturing that is the final colour (decal,
// or modulation by flat opaque white), nearest sampling with wrap from a
// palettised or 32-bit texture, into a 32-bit or RGB565 target, with a 16-bit
// depth buffer or none, and blending off or unable to change an opaque
// source. Same operations, in the same order, as the chunk shader and the
// reference. The tile walker steps edge values and texture coordinates from
// tile to tile; a coverage step, a depth step, the texel fetch and the colour
// store plug into it.
#pragma once

#include "depth.h"
#include "store.h"

namespace zv::raster::detail {
namespace {

// Eight lanes shade 4 x 2 tiles: a quad's 10-pixel rows then waste fewer lanes.
template <class V> constexpr int kFastRows = V::N == 8 ? 2 : 1;

template <class V, bool kPair>
bool FastPathEligible(const DrawState& st, const Shading& a, const Shading& b) {
    const TextureView& t = st.texture;
    if (!st.textured || !a.wrappedUv || a.gouraud || st.magnify.linear || st.minify.linear)
        return false;
    if (st.target.format != PixelFormat::XRGB8888 && st.target.format != PixelFormat::RGB565)
        return false;
    if (st.depthTest && st.depthFormat != PixelFormat::Z16)
        return false;
    bool narrowTexels = t.format == PixelFormat::Pal8;
    if (!narrowTexels && t.format != PixelFormat::XRGB8888 && t.format != PixelFormat::ARGB8888)
        return false;
    uint32_t mode = st.textureBlend;
    bool white = a.flatColor == 0xFFFFFFFFu && (!kPair || b.flatColor == 0xFFFFFFFFu);
    bool texelIsColor = mode == kTexBlendDecal || mode == kTexBlendDecalMask ||
                        mode == kTexBlendCopy ||
                        (white && (mode == kTexBlendModulate || mode == kTexBlendModulateMask ||
                                   mode == kTexBlendModulateAlpha));
    if (!texelIsColor)
        return false;
    // Alpha-less texels are opaque, and SRCALPHA/INVSRCALPHA then gives the source.
    return !st.blend ||
           (!t.hasAlpha && st.srcBlend == kBlendSrcAlpha && st.dstBlend == kBlendInvSrcAlpha);
}

// The texture as the fast paths sample it: wrapped coordinates are 32-bit
// fractions of its size, so a power-of-two size takes a shift. Offsets run
// from the row lowest in memory, so they are never negative, whichever way
// the rows go, and index without sign extension.
template <class V, bool kPalettedPowerOfTwo = false> class Texels {
    using I = typename V::I;

public:
    explicit Texels(const TextureView& t)
        : lowestRow_(t.pitch < 0 ? -(t.height - 1) * t.pitch : 0), pixels_(t.pixels - lowestRow_),
          palette_(t.format == PixelFormat::Pal8 ? t.palette : nullptr), width_(t.width),
          height_(t.height), pitch_(t.pitch), shiftU_(PowerOfTwoShift(t.width)),
          shiftV_(PowerOfTwoShift(t.height)),
          // A power-of-two pitch (the usual case) saves the slow 32-bit multiply.
          pitchShift_(t.pitch > 0 && (t.pitch & (t.pitch - 1)) == 0
                          ? __builtin_ctz(static_cast<uint32_t>(t.pitch))
                          : -1) {}

    // 8-bit texels, with sides and pitch powers of two: the usual texture,
    // which kPalettedPowerOfTwo fetches without a choice at each tile.
    bool PalettedPowerOfTwo() const { return palette_ && shiftU_ && shiftV_ && pitchShift_ >= 0; }

    [[gnu::always_inline]] I Fetch(I su, I sv) const {
        if constexpr (kPalettedPowerOfTwo)
            return V::Lookup2(
                palette_, pixels_,
                V::Add(V::Sll(V::Srl(sv, shiftV_), pitchShift_), V::Srl(su, shiftU_)));
        const I i = shiftU_ ? V::Srl(su, shiftU_) : V::Mulhi(su, V::Set(width_));
        const I j = shiftV_ ? V::Srl(sv, shiftV_) : V::Mulhi(sv, V::Set(height_));
        const I row = pitchShift_ >= 0 ? V::Sll(j, pitchShift_)
                                       : V::Add(V::Mullo(j, V::Set(pitch_)), V::Set(lowestRow_));
        const I offset = V::Add(row, palette_ ? i : V::Slli(i, 2));
        // Two dependent gathers stall; independent scalar loads overlap.
        return palette_ ? V::Lookup2(palette_, pixels_, offset) : V::Gather(pixels_, offset);
    }

private:
    // 32 - log2(size) for a power of two, so a shift gives (s * size) >> 32; else 0.
    static int PowerOfTwoShift(int32_t size) {
        if (size < 2 || (size & (size - 1)))
            return 0;
        return 32 - __builtin_ctz(static_cast<uint32_t>(size));
    }

    const int32_t lowestRow_; // bytes from the lowest row in memory to the first
    const uint8_t* pixels_;
    const uint32_t* palette_;
    int32_t width_, height_, pitch_;
    int shiftU_, shiftV_, pitchShift_;
};

// Coverage from the edges of one triangle (0 to 2), or of two sharing edge 2
// (the second's own edges as 3 and 4). The second triangle's lanes are those
// where the shared edge is negative: its sign bit serves V::pick.
template <class V, bool kPair> struct EdgeCoverage {
    using I = typename V::I;
    static constexpr int kEdges = kPair ? 5 : 3;
    static constexpr bool kFillsTiles = false;

    [[gnu::always_inline]] static I Covered(const I* e, I range, bool partial, I& second) {
        second = kPair ? e[2] : V::Zero();
        I mask = Inside<V>(e[0], e[1], e[2]);
        if constexpr (kPair)
            mask = V::Or(mask, V::Srai(V::Andnot(V::Or(e[3], e[4]), e[2]), 31));
        return partial ? V::And(mask, range) : mask;
    }
};

// Two triangles that fill their box exactly: only the edge they share (0)
// is followed, to tell which triangle's texture coordinates a lane takes.
template <class V> struct SharedEdgeCoverage {
    using I = typename V::I;
    static constexpr int kEdges = 1;
    // Every lane of a tile inside the box is covered.
    static constexpr bool kFillsTiles = true;

    [[gnu::always_inline]] static I Covered(const I* e, I range, bool partial, I& second) {
        second = e[0];
        return partial ? range : V::Set(-1);
    }
};

// The tile walker's visitor: coverage, depth, texel, store. The stepped
// values are the coverage's edges, then su and sv of the first triangle and,
// for pairs, of the second. kUsual fixes the usual texture and target.
template <class V, bool kPair, class Coverage, class Depth, bool kUsual = false> class FastTiles {
    using I = typename V::I;
    static constexpr int kAllLanes = (1 << V::N) - 1;
    static constexpr int kU = Coverage::kEdges;

public:
    // Boxes are only filled when no tile of theirs leaves the row (FillsBox).
    static constexpr bool kStaysInRow = Coverage::kFillsTiles;

    FastTiles(const DrawState& st, const Depth& depth)
        : texels_(st.texture), depth_(depth), colour_(st) {}

    [[gnu::always_inline]] void Row(int32_t y, bool secondRow) {
        depth_.Row(y, secondRow);
        colour_.Row(y, secondRow);
    }

    [[gnu::always_inline]] void Tile(int32_t xs, I x, const I* s, I range, bool partial) {
        I second;
        I mask = Coverage::Covered(s, range, partial, second);
        DepthTile<V> d{nullptr, nullptr, V::Zero(), V::Zero()};
        if constexpr (Coverage::kFillsTiles) {
            // A tile inside the box stays whole unless the depth test takes lanes away.
            bool whole = !partial;
            if (depth_.Tests()) {
                mask = depth_.Test(xs, mask, d);
                const int bits = V::Bits(mask);
                if (!bits)
                    return;
                whole = whole && bits == kAllLanes;
            } else {
                depth_.Locate(xs, d);
            }
            Store(xs, s, second, mask, whole, d);
        } else {
            if (!V::Bits(mask))
                return;
            mask = depth_.Test(xs, x, second, mask, d);
            const int bits = V::Bits(mask);
            if (!bits)
                return;
            Store(xs, s, second, mask, bits == kAllLanes, d);
        }
    }

private:
    [[gnu::always_inline]] void Store(int32_t xs, const I* s, I second, I mask, bool whole,
                                      const DepthTile<V>& d) {
        const I su = kPair ? V::Pick(second, s[kU], s[kU + 2]) : s[kU];
        const I sv = kPair ? V::Pick(second, s[kU + 1], s[kU + 3]) : s[kU + 1];
        colour_.Store(xs, texels_.Fetch(su, sv), mask, whole);
        depth_.Store(d, mask, whole);
    }

    const Texels<V, kUsual> texels_;
    Depth depth_;
    TileColourStore<V, kFastRows<V>, kUsual> colour_;
};

// Walks the box x0..x1, y0..y1 with the coverage's edges `edges` of `g`.
template <class V, bool kPair, class Coverage, bool kUsual = false, class Depth, int kEdges>
[[gnu::always_inline]] inline void WalkFast(const DrawState& st, const Edges<kEdges>& g,
                                            const int (&edges)[Coverage::kEdges], const Shading& a,
                                            const Shading& b, const Depth& depth) {
    constexpr int kRows = kFastRows<V>;
    constexpr int kU = Coverage::kEdges;
    const TileLanes<V, kRows> lanes;
    Stepped<V, kU + (kPair ? 4 : 2)> s;
    for (int k = 0; k < kU; ++k)
        s.SetEdge(k, g, edges[k], lanes);
    s.SetCoordinate(kU, a.su, a, g.x0, g.y0, lanes);
    s.SetCoordinate(kU + 1, a.sv, a, g.x0, g.y0, lanes);
    if constexpr (kPair) {
        s.SetCoordinate(kU + 2, b.su, b, g.x0, g.y0, lanes);
        s.SetCoordinate(kU + 3, b.sv, b, g.x0, g.y0, lanes);
    }
    FastTiles<V, kPair, Coverage, Depth, kUsual> visit(st, depth);
    WalkTiles<V, kRows>(g.x0, g.y0, g.x1, g.y1, st.rowWidth, lanes, s, visit);
}

// One triangle, or two sharing edge 2. Out of line: inside its caller the
// loop would compete for registers.
template <class V, bool kPair, int kEdges>
[[gnu::noinline]] void ShadeFast(const DrawState& st, const Edges<kEdges>& g, const Shading& a,
                                 const Shading& b) {
    using Coverage = EdgeCoverage<V, kPair>;
    constexpr int kAll[5] = {0, 1, 2, 3, 4};
    int edges[Coverage::kEdges];
    for (int k = 0; k < Coverage::kEdges; ++k)
        edges[k] = kAll[k];
    WalkFast<V, kPair, Coverage>(st, g, edges, a, b, PlaneDepth<V, kPair, kFastRows<V>>(st, a, b));
}

// Two triangles that fill their box exactly (FillsBox), at one depth `z`
// throughout or without a depth test; the edge they share tells them apart.
// The usual state, an 8-bit texture of power-of-two size into a 32-bit
// target over depths that are written and never fail, is walked without a
// choice at each tile: that walk is most of the program's frame.
template <class V>
[[gnu::noinline]] void ShadeFastBox(const DrawState& st, const Edges<1>& shared, const Shading& a,
                                    const Shading& b, uint32_t z) {
    constexpr int kRows = kFastRows<V>;
    const int edges[1] = {0};
    const ConstantDepth<V, kRows> depth(st, z);
    if (Texels<V>(st.texture).PalettedPowerOfTwo() && st.target.format == PixelFormat::XRGB8888 &&
        depth.WritesOnly())
        return WalkFast<V, true, SharedEdgeCoverage<V>, true>(st, shared, edges, a, b,
                                                              ConstantDepth<V, kRows, true>(st, z));
    WalkFast<V, true, SharedEdgeCoverage<V>>(st, shared, edges, a, b, depth);
}

} // namespace
} // namespace zv::raster::detail
