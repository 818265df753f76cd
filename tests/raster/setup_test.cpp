// The set-up's vectorised planes of the wrapped texture coordinates give
// the bits of the scalar ones, the definition, in every corner of the
// arithmetic: tiny negative values, values past 2^51 and 2^52, NaN, a
// degenerate frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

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

} // namespace
} // namespace zv::raster::detail
