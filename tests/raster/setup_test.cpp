// The set-up's vectorised planes of the wrapped texture coordinates give
// the bits of the scalar ones, the definition, in every corner of the
// arithmetic: tiny negative values, values past 2^51 and 2^52, NaN, a
// degenerate frame. Two triangles set up together give what each gives on
// its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "setup.h"

namespace zv::raster::detail {
namespace {

struct PlanesCase {
    const char* name;
    float tu[3], tv[3];
    PlaneFrame frame;
};

// A frame as the set-up builds it for a triangle at (x0, y0) with the other
// corners d1 and d2 away, relative to (xref, yref).
PlaneFrame Frame(double x0, double y0, double dx1, double dy1, double dx2, double dy2, double xref,
                 double yref) {
    PlaneFrame f{x0, y0, dx1, dy1, dx2, dy2, dx1 * dy2 - dx2 * dy1, xref, yref};
    if (f.area != 0.0)
        f.invArea = 1.0 / f.area;
    return f;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const PlanesCase kCases[] = {
    {"frame quad", {0.5f, 0.52f, 0.52f}, {0.2f, 0.2f, 0.22f}, Frame(10, 20, 10, 0, 10, 10, 10, 20)},
    {"upper half", {0.5f, 0.52f, 0.5f}, {0.2f, 0.22f, 0.22f}, Frame(10, 20, 10, 10, 0, 10, 10, 20)},
    {"tiny negative",
     {-1e-20f, -3e-9f, 0.0f},
     {-1e-30f, 0.0f, -2e-10f},
     Frame(0.5, 0.25, 7, 1, 2, 9, 0, 0)},
    {"negative whole", {-3.0f, -2.0f, -2.5f}, {-1.0f, -7.0f, -0.5f}, Frame(3, 4, 5, 0, 0, 5, 3, 4)},
    {"past 2^51", {3e15f, 3.1e15f, 3e15f}, {1.0f, 2.0f, 3.0f}, Frame(0, 0, 4, 0, 0, 4, 0, 0)},
    {"past 2^52", {1e17f, -1e17f, 2e16f}, {0.25f, 0.5f, 0.75f}, Frame(1, 1, 3, 1, 1, 3, 1, 1)},
    {"steep slope",
     {0.0f, 1e6f, 0.0f},
     {0.0f, 0.0f, -1e6f},
     Frame(0, 0, 0.0625, 0, 0, 0.0625, 2, 2)},
    {"not a number", {kNaN, 0.5f, 0.5f}, {0.25f, kInf, 0.25f}, Frame(0, 0, 8, 0, 0, 8, 0, 0)},
    {"degenerate", {0.3f, 0.7f, 0.9f}, {0.1f, 0.2f, 0.4f}, Frame(2, 2, 4, 4, 8, 8, 2, 2)},
    {"far reference",
     {0.75f, 0.8f, 0.7f},
     {0.6f, 0.65f, 0.55f},
     Frame(-16000, 16000, 3, 1, -1, 3, 16000, -16000)},
};

std::string Describe(const FixedPlane& p) {
    return std::to_string(p.ref) + " " + std::to_string(p.dx) + " " + std::to_string(p.dy);
}

// The planes of one case through each implementation this CPU runs.
void ExpectSamePlanes(const PlanesCase& c) {
    TLVertex vertices[3] = {};
    for (int i = 0; i < 3; ++i)
        vertices[i].tu = c.tu[i], vertices[i].tv = c.tv[i];
    const TLVertex* const v[3] = {&vertices[0], &vertices[1], &vertices[2]};
    FixedPlane su, sv;
    WrappedPlanesScalar(c.frame, v, su, sv);
    struct Variant {
        const char* name;
        WrappedPlanesFn planes;
        bool runs;
    };
    const Variant variants[] = {
        {"sse2", WrappedPlanesSse2, true},
        {"avx2", WrappedPlanesAvx2, static_cast<bool>(__builtin_cpu_supports("avx2"))}};
    for (const Variant& variant : variants) {
        if (!variant.runs)
            continue;
        FixedPlane u, w;
        variant.planes(c.frame, v, u, w);
        EXPECT_EQ(Describe(u), Describe(su)) << c.name << ", tu, " << variant.name;
        EXPECT_EQ(Describe(w), Describe(sv)) << c.name << ", tv, " << variant.name;
    }
}

TEST(WrappedPlanes, VectorisedAgreeWithScalarInEveryCorner) {
    for (const PlanesCase& c : kCases)
        ExpectSamePlanes(c);
}

TEST(WrappedPlanes, VectorisedAgreeWithScalarOnRandomFrames) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-8.0f, 8.0f), position(-300.0f, 300.0f);
    for (int round = 0; round < 2000; ++round) {
        PlanesCase c{"random", {}, {}, {}};
        for (int i = 0; i < 3; ++i)
            c.tu[i] = coordinate(rng), c.tv[i] = coordinate(rng);
        c.frame = Frame(position(rng), position(rng), position(rng), position(rng), position(rng),
                        position(rng), std::floor(position(rng)), std::floor(position(rng)));
        ExpectSamePlanes(c);
    }
}

// Render states that reach different parts of the set-up: the planes worked
// out in pairs, and each way out of them.
struct PairCase {
    const char* name;
    bool depth = true;
    uint32_t cull = kCullNone;
    uint32_t address = kAddressWrap;
    bool flat = false;
    bool perspective = false;
    bool minifyLinear = false;
    bool textured = true;
    Rect clip = {0, 0, 640, 480};
};

const PairCase kPairCases[] = {
    {"program's frame"},
    {"no depth", false},
    {"clockwise culled", true, kCullCW},
    {"counter-clockwise culled", true, kCullCCW},
    {"clamped texture", true, kCullNone, kAddressClamp},
    {"flat", true, kCullNone, kAddressWrap, true},
    {"perspective", true, kCullNone, kAddressWrap, false, true},
    {"filter chosen per triangle", true, kCullNone, kAddressWrap, false, false, true},
    {"untextured", true, kCullNone, kAddressWrap, false, false, false, false},
    {"viewport inside the target",
     true,
     kCullNone,
     kAddressWrap,
     false,
     false,
     false,
     true,
     {13, 7, 600, 400}},
};

DrawState PairState(const PairCase& c, bool vectorised) {
    DrawState st{};
    st.wrappedPlanes = WrappedPlanesScalar;
    st.pairSetup = vectorised ? SetupPairAvx2 : nullptr;
    st.clip = c.clip;
    st.rowWidth = 640;
    st.depthTest = c.depth;
    st.cull = c.cull;
    st.flat = c.flat;
    st.perspectiveEnabled = c.perspective;
    st.textured = c.textured;
    st.texture.width = st.texture.height = 256;
    st.magnify = {false, c.address, c.address};
    st.minify = {c.minifyLinear, c.address, c.address};
    return st;
}

// Floats by their bits, so that -0 and 0 differ.
template <class T> bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Everything the rasteriser reads of a set-up triangle.
std::string Difference(const DrawState& st, const SetUp& a, const SetUp& b) {
    if (a.count != b.count)
        return "count " + std::to_string(a.count) + " against " + std::to_string(b.count);
    for (int i = 0; i < a.count; ++i)
        if (!SameBits(a.tris[i], b.tris[i]))
            return "raster triangle " + std::to_string(i);
    if (a.count == 0)
        return "";
    const Shading &x = a.shading, &y = b.shading;
    if (x.xref != y.xref || x.yref != y.yref || x.clockwise != y.clockwise ||
        x.perspective != y.perspective || x.gouraud != y.gouraud || x.minify != y.minify ||
        x.wrappedUv != y.wrappedUv || x.flatColor != y.flatColor)
        return "flags";
    if (st.depthTest && !SameBits(x.z, y.z))
        return "z plane";
    if (x.perspective && !SameBits(x.rhw, y.rhw))
        return "rhw plane";
    if (x.wrappedUv && (!SameBits(x.su, y.su) || !SameBits(x.sv, y.sv)))
        return "wrapped texture planes";
    if (st.textured && !x.wrappedUv && (!SameBits(x.u, y.u) || !SameBits(x.v, y.v)))
        return "texture planes";
    if (x.gouraud &&
        (!SameBits(x.a, y.a) || !SameBits(x.r, y.r) || !SameBits(x.g, y.g) || !SameBits(x.b, y.b)))
        return "colour planes";
    return "";
}

// Quads of the fan kind: the program's grid, and what goes wrong with it.
std::vector<std::array<TLVertex, 4>> PairQuads() {
    std::vector<std::array<TLVertex, 4>> quads;
    auto quad = [&](std::array<float, 8> xy, std::array<float, 8> uv, float z = 0.5f,
                    std::array<uint32_t, 4> colors = {~0u, ~0u, ~0u, ~0u},
                    std::array<float, 4> rhw = {1, 1, 1, 1}) {
        std::array<TLVertex, 4> q{};
        for (int k = 0; k < 4; ++k)
            q[k] = {xy[2 * k], xy[2 * k + 1], z + 0.01f * k, rhw[k], colors[k],
                    0,         uv[2 * k],     uv[2 * k + 1]};
        quads.push_back(q);
    };
    const std::array<float, 8> grid = {0.02f, 0.04f, 0.041f, 0.04f, 0.04f, 0.06f, 0.02f, 0.061f};
    quad({75, 35, 85, 35, 85, 45, 75, 45}, grid);
    quad({75, 45, 75, 35, 85, 35, 85, 45}, grid); // the other way round
    quad({0, 0, 10.5f, 0.25f, 10, 10, -3.75f, 9.5f}, {-1.5f, 2, 7, -3, 0.5f, 0.5f, 1e-20f, -0.0f});
    quad({630, 470, 650, 470, 650, 490, 630, 490}, grid);         // past the clip
    quad({700, 10, 720, 10, 720, 20, 700, 20}, grid);             // outside it
    quad({10, 10, 20, 10, 30, 10, 40, 10}, grid);                 // no area
    quad({10, 10, 10.01f, 10, 10.01f, 10.01f, 10, 10.01f}, grid); // smaller than a pixel
    quad({5, 5, 6e-39f, 5, 5, 5.00001f, 5, 7}, grid);             // a tiny area in double
    quad({-20000, 10, 20, 10, 20, 20, 0, 20}, grid);              // past the guard band
    quad({10, 10, 20, 10, std::nanf(""), 20, 10, 20}, grid);      // not a number
    quad({10, 10, 20, 10, 20, 20, 10, 20}, {3e15f, 1, 3.1e15f, 2, 1e17f, 3, 0, 0}); // huge
    quad({10, 10, 20, 10, 20, 20, 10, 20}, grid, 0.5f, {~0u, 0xFF00FF00u, ~0u, ~0u});
    quad({10, 10, 20, 10, 20, 20, 10, 20}, grid, 0.5f, {~0u, ~0u, ~0u, ~0u}, {1, 0.5f, 1, 1});
    quad({10, 10, 20, 10, 20, 20, 10, 20}, grid, 1e35f); // z past the clamp
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> position(-40.0f, 680.0f), coordinate(-3.0f, 3.0f);
    for (int round = 0; round < 3000; ++round) {
        // Every other quad with coordinates so large that the last bits of
        // their doubles show in the fractions; every third on half pixels,
        // where the fill rule settles ties.
        const float scale = round % 2 ? 1e7f : 1.0f;
        std::array<float, 8> xy, uv;
        for (int k = 0; k < 8; ++k)
            xy[k] = position(rng), uv[k] = scale * coordinate(rng);
        if (round % 3 == 0)
            for (float& p : xy)
                p = std::round(p * 2.0f) / 2.0f;
        quad(xy, uv, coordinate(rng));
    }
    return quads;
}

TEST(SetupPair, GivesWhatEachTriangleGivesOnItsOwn) {
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "the planes are worked out in pairs only with AVX2";
    const std::vector<std::array<TLVertex, 4>> quads = PairQuads();
    for (const PairCase& c : kPairCases) {
        const DrawState paired = PairState(c, true), single = PairState(c, false);
        for (size_t n = 0; n < quads.size(); ++n) {
            const std::array<TLVertex, 4>& q = quads[n];
            const TriangleInput a{{&q[0], &q[1], &q[2]}, q[1].color};
            const TriangleInput b{{&q[0], &q[2], &q[3]}, q[2].color};
            detail::SetUp together[2], alone[2];
            SetupTrianglePair(paired, a, b, together[0], together[1]);
            SetupTrianglePair(single, a, b, alone[0], alone[1]);
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(Difference(paired, together[k], alone[k]), "")
                    << c.name << ", quad " << n << ", triangle " << k;
        }
    }
    // The comparison means something only if the program's quads do take
    // the paired planes, and the single set-up does not.
    const std::array<TLVertex, 4>& q = quads[0];
    const TriangleInput a{{&q[0], &q[1], &q[2]}, q[1].color};
    const TriangleInput b{{&q[0], &q[2], &q[3]}, q[2].color};
    detail::SetUp first, second;
    EXPECT_EQ(SetupTrianglePair(PairState(kPairCases[0], true), a, b, first, second),
              PairSetUp::PlanesTogether);
    EXPECT_EQ(SetupTrianglePair(PairState(kPairCases[0], false), a, b, first, second),
              PairSetUp::Apart);
}

// Axis-aligned rectangles as fans, starting along either side and winding
// either way, on whole, half and odd fractions of pixels.
std::vector<std::array<TLVertex, 4>> RectangleQuads() {
    std::vector<std::array<TLVertex, 4>> quads;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    const float fractions[] = {0.0f, 0.5f, 0.25f, 0.9375f, 0.03f, 0.53125f};
    auto at = [&](int limit) {
        return static_cast<float>(static_cast<int>(rng() % limit) - 20) + fractions[rng() % 6];
    };
    for (int round = 0; round < 2000; ++round) {
        const float x0 = at(680), y0 = at(520), x1 = x0 + at(40) + 20.5f, y1 = y0 + at(40) + 20.5f;
        std::array<std::array<float, 2>, 4> corners = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
        if (round % 2)
            std::swap(corners[1], corners[3]); // along the other side: the other winding
        std::rotate(corners.begin(), corners.begin() + round % 4, corners.end());
        std::array<TLVertex, 4> q{};
        for (int k = 0; k < 4; ++k)
            q[k] = {corners[k][0],   corners[k][1],  0.25f, 1.0f, ~0u, 0,
                    coordinate(rng), coordinate(rng)};
        quads.push_back(q);
    }
    return quads;
}

bool IsRectangle(const std::array<TLVertex, 4>& q) {
    auto sides = [&](int first) { // sides from vertex `first` on: across, down, across, down
        auto x = [&](int k) { return q[(first + k) % 4].sx; };
        auto y = [&](int k) { return q[(first + k) % 4].sy; };
        return y(0) == y(1) && x(1) == x(2) && y(2) == y(3) && x(3) == x(0);
    };
    return sides(0) || sides(1);
}

// A fan of four on a rectangle set up as a box pair gives the planes and
// boxes of its two triangles set up one by one, and the first's raster edge
// along the diagonal; every other fan is turned away.
TEST(SetupBoxPair, GivesThePairsPlanesBoxAndDiagonal) {
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "box pairs are set up only with AVX2";
    std::vector<std::array<TLVertex, 4>> quads = RectangleQuads();
    const size_t rectangles = quads.size();
    for (const std::array<TLVertex, 4>& q : quads)
        ASSERT_TRUE(IsRectangle(q));
    for (const std::array<TLVertex, 4>& q : PairQuads())
        quads.push_back(q);
    for (const PairCase& c : kPairCases) {
        const DrawState st = PairState(c, false);
        size_t taken = 0;
        for (size_t n = 0; n < quads.size(); ++n) {
            const std::array<TLVertex, 4>& q = quads[n];
            BoxPair box;
            if (!SetupBoxPairAvx2(st, q.data(), box))
                continue;
            ++taken;
            const TriangleInput a{{&q[0], &q[1], &q[2]}, q[1].color};
            const TriangleInput b{{&q[0], &q[2], &q[3]}, q[2].color};
            detail::SetUp alone[2];
            SetupTrianglePair(st, a, b, alone[0], alone[1]);
            ASSERT_TRUE(alone[0].count == 1 && alone[1].count == 1) << c.name << ", quad " << n;
            for (int k = 0; k < 2; ++k) {
                const RasterTriangle& t = alone[k].tris[0];
                EXPECT_TRUE(t.x0 == box.x0 && t.y0 == box.y0 && t.x1 == box.x1 && t.y1 == box.y1)
                    << c.name << ", quad " << n << ", triangle " << k;
                detail::SetUp boxed;
                boxed.count = 1;
                boxed.tris[0] = t;
                boxed.shading = k ? box.second : box.first;
                EXPECT_EQ(Difference(st, boxed, alone[k]), "")
                    << c.name << ", quad " << n << ", triangle " << k;
            }
            const int diagonal = box.first.clockwise ? 2 : 0; // from vertex 2 to 0, or 0 to 2
            const RasterTriangle& t = alone[0].tris[0];
            EXPECT_TRUE(box.e == t.e[diagonal] && box.ex == t.ex[diagonal] &&
                        box.ey == t.ey[diagonal])
                << c.name << ", quad " << n;
            EXPECT_TRUE(IsRectangle(q)) << c.name << ", quad " << n;
        }
        // Only shading by z and wrapped texture coordinates is done in pairs;
        // culling takes one winding away and the smaller viewport many more.
        if (c.textured && c.address == kAddressWrap && !c.minifyLinear)
            EXPECT_GT(taken, rectangles / 3) << c.name;
        else
            EXPECT_EQ(taken, 0u) << c.name;
    }
}

} // namespace
} // namespace zv::raster::detail
