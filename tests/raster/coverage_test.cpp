// Which pixels a triangle writes: fill rule, seams, culling, clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "raster_test_support.h"

namespace zv::raster::testing {
namespace {

// Counts writes per pixel with an additive blend of 1 on a black target.
class CountingTarget {
public:
    // Blending source one with destination one adds kOne to the pixel at each write. The low byte
    // therefore counts writes, up to 255, and count() reads it.
    CountingTarget(Backend backend, int w, int h)
        : image_(w, h, PixelFormat::XRGB8888), device_(backend, image_.surface()) {
        device_.SetRenderState(kCullMode, kCullNone);
        device_.SetRenderState(kAlphaBlendEnable, 1);
        device_.SetRenderState(kSrcBlend, kBlendOne);
        device_.SetRenderState(kDestBlend, kBlendOne);
    }
    Device& device() { return device_; }
    Image& image() { return image_; }
    int count(int x, int y) const { return static_cast<int>(image_.at(x, y) & 0xFF); }
    void fan(const std::vector<TLVertex>& v) { device_.Draw(kTriangleFan, v.data(), v.size()); }

private:
    Image image_;
    Device device_;
};

// Alpha is full and each colour channel is 1, so each write adds exactly 1 to every channel.
constexpr uint32_t kOne = 0xFF010101u;

class Coverage : public ::testing::TestWithParam<Backend> {};

// 49 x 49 quads ten pixels wide tile 0 to 490 on each axis of a 512 x 500 target. A pixel on an
// edge shared by neighbouring quads must be written by exactly one of them, and the rest of the
// target must stay zero.
TEST_P(Coverage, FrameGridWritesEachPixelOfItsSquareExactlyOnce) {
    CountingTarget t(GetParam(), 512, 500);
    for (int i = 0; i < 49; ++i)
        for (int j = 0; j < 49; ++j)
            t.fan(quad(10.0f * j, 10.0f * i, 10.0f * j + 10, 10.0f * i + 10, kOne));
    int wrong = 0;
    for (int y = 0; y < t.image().height(); ++y)
        for (int x = 0; x < t.image().width(); ++x)
            wrong += t.count(x, y) != (x < 490 && y < 490 ? 1 : 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(t.image().guard_intact());
}

TEST_P(Coverage, SquareWithCornersOnPixelCentresOwnsTopAndLeftEdgesOnly) {
    CountingTarget t(GetParam(), 8, 8);
    // Pixel centres sit at whole coordinates, so x from 2 up to but not including 6 takes columns
    // 2 to 5, and y from 1 to 4 takes rows 1 to 3, as drawn below.
    t.fan(quad(2, 1, 6, 4, kOne));
    std::string drawn;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            drawn += t.count(x, y) ? '#' : '.';
        drawn += '\n';
    }
    EXPECT_EQ(drawn, "........\n"
                     "..####..\n"
                     "..####..\n"
                     "..####..\n"
                     "........\n"
                     "........\n"
                     "........\n"
                     "........\n");
}

// A single triangle, its pixel centres at the sub-pixel snapped vertices.
TEST_P(Coverage, TriangleGoldenShapes) {
    // In the first case, row y keeps the pixels with x + y < 8: row 0 has all eight, row 1 has
    // seven, and the diagonal x + y = 8 is a right edge, so it is excluded.
    struct Case {
        TLVertex a, b, c;
        const char* golden;
    } cases[] = {
        {vertex(0, 0), vertex(8, 0), vertex(0, 8),
         "########\n"
         "#######.\n"
         "######..\n"
         "#####...\n"
         "####....\n"
         "###.....\n"
         "##......\n"
         "#.......\n"},
        {vertex(0.5f, 0.5f), vertex(7.5f, 3.5f), vertex(2.25f, 7.75f),
         "........\n"
         ".#......\n"
         ".###....\n" // (4, 2) lies exactly on the right edge
         "..#####.\n"
         "..#####.\n"
         "..####..\n"
         "..###...\n"
         "...#....\n"},
        // Thinner than a pixel, between centres: nothing at all.
        {vertex(0.1f, 0.2f), vertex(7.9f, 0.3f), vertex(7.9f, 0.8f),
         "........\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"},
    };
    for (const Case& c : cases) {
        CountingTarget t(GetParam(), 8, 8);
        TLVertex v[3] = {c.a, c.b, c.c};
        // Every vertex gets kOne, so a covered pixel reads a count of exactly 1.
        for (TLVertex& x : v)
            x.color = kOne;
        t.device().Draw(kTriangleList, v, 3);
        std::string drawn;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                drawn += t.count(x, y) ? '#' : '.';
            drawn += '\n';
        }
        EXPECT_EQ(drawn, c.golden);
    }
}

// Convex polygons around random centres, split into fans at sub-pixel
// positions: shared edges must neither overlap nor leave holes.
TEST_P(Coverage, FansAroundAPointNeitherOverlapNorLeaveHoles) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    for (int round = 0; round < 20; ++round) {
        CountingTarget t(GetParam(), 64, 64);
        // The centre moves up to 4 pixels from (32, 32), and the polygon has 3 to 11 sides as the
        // rounds go on.
        float cx = 32 + jitter(rng) * 8, cy = 32 + jitter(rng) * 8;
        int sides = 3 + round % 9;
        std::vector<TLVertex> fan{vertex(cx, cy, kOne)};
        std::vector<float> px, py;
        // The loop runs to k == sides so that the last fan vertex repeats the first outer one and
        // closes the polygon. Radii vary from 15 to 25.
        for (int k = 0; k <= sides; ++k) {
            double angle = 2 * M_PI * (k % sides) / sides + 0.3 * round;
            float r = 20 + 5 * std::sin(round + k % sides);
            if (k < sides)
                px.push_back(cx + r * std::cos(angle)), py.push_back(cy + r * std::sin(angle));
            fan.push_back(vertex(px[k % sides], py[k % sides], kOne));
        }
        t.fan(fan);
        int twice = 0, holes = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                twice += t.count(x, y) > 1;
                // Well inside the polygon: within a radius smaller than its inradius.
                double d = std::hypot(x - cx, y - cy);
                // Only pixels within 20 * cos(pi / sides) - 6 of the centre count as holes: 4
                // pixels for a triangle, about 13.2 for eleven sides.
                holes += d < 20 * std::cos(M_PI / sides) - 6 && t.count(x, y) == 0;
            }
        }
        EXPECT_EQ(twice, 0) << "round " << round;
        EXPECT_EQ(holes, 0) << "round " << round;
    }
}

TEST_P(Coverage, StripAndListOfTheSameMeshMatch) {
    // A strip zig-zagging down a column; its odd triangles run the other way.
    std::vector<TLVertex> strip;
    // Twelve vertices alternate between x 3.1 and 20.3 as y grows by 2.7 per vertex, giving ten
    // triangles.
    for (int k = 0; k < 12; ++k)
        strip.push_back(vertex(k % 2 ? 20.3f : 3.1f, 2.7f * k + 0.4f, kOne));
    std::vector<TLVertex> list;
    // The list copies each triple in strip order without reordering, so its odd triangles keep the
    // opposite winding and b must cull nothing to draw them all.
    for (size_t k = 0; k + 2 < strip.size(); ++k)
        for (size_t m = 0; m < 3; ++m)
            list.push_back(strip[k + m]);

    CountingTarget a(GetParam(), 32, 40), b(GetParam(), 32, 40);
    for (CountingTarget* t : {&a, &b})
        t->device().SetRenderState(kCullMode, kCullCCW);
    // For a to match b under kCullCCW, the strip must treat its odd triangles as having the same
    // winding as the even ones, so none is culled.
    a.device().Draw(kTriangleStrip, strip.data(), strip.size());
    b.device().SetRenderState(kCullMode, kCullNone);
    b.device().Draw(kTriangleList, list.data(), list.size());
    EXPECT_EQ(a.image().pixels(), b.image().pixels());
    int written = 0, twice = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 32; ++x)
            written += a.count(x, y) > 0, twice += a.count(x, y) > 1;
    // Over 400 written pixels shows the triangles were drawn and not culled away; twice must be
    // zero because neighbouring strip triangles share edges.
    EXPECT_GT(written, 400);
    EXPECT_EQ(twice, 0);
}

TEST_P(Coverage, CullModesAgainstWinding) {
    struct Case {
        uint32_t cull;
        bool clockwise;
        bool drawn;
    } cases[] = {
        {kCullNone, true, true}, {kCullNone, false, true}, {kCullCW, true, false},
        {kCullCW, false, true},  {kCullCCW, true, true},   {kCullCCW, false, false},
    };
    for (const Case& c : cases) {
        CountingTarget t(GetParam(), 16, 16);
        t.device().SetRenderState(kCullMode, c.cull);
        std::vector<TLVertex> q = quad(2, 2, 12, 12, kOne); // clockwise on screen
        // Swapping the second and fourth vertices reverses the fan's order around the same square,
        // making it counter-clockwise.
        if (!c.clockwise)
            std::swap(q[1], q[3]);
        t.fan(q);
        EXPECT_EQ(t.count(6, 6), c.drawn ? 1 : 0) << "cull " << c.cull << " cw " << c.clockwise;
    }
}

TEST_P(Coverage, DefaultCullModeKeepsTheFramesClockwiseFans) {
    Image image(16, 16, PixelFormat::XRGB8888);
    Device device(GetParam(), image.surface());
    EXPECT_EQ(device.GetRenderState(kCullMode), kCullCCW);
    std::vector<TLVertex> q = quad(0, 0, 10, 10, 0xFFFF0000u);
    device.Draw(kTriangleFan, q.data(), q.size());
    // The red quad from quad() winds clockwise, so the default kCullCCW keeps it, and the pixel
    // reads back as 0xFF0000.
    EXPECT_EQ(image.at(5, 5), 0xFF0000u);
}

TEST_P(Coverage, ViewportLimitsDrawing) {
    CountingTarget t(GetParam(), 32, 32);
    // Right and bottom are exclusive, so only columns 5 to 20 and rows 7 to 18 may be written.
    t.device().SetViewport({5, 7, 21, 19});
    t.fan(quad(-100, -100, 100, 100, kOne));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(t.count(x, y), x >= 5 && x < 21 && y >= 7 && y < 19 ? 1 : 0) << x << "," << y;
}

// Vertices far beyond the guard band are clipped geometrically; the visible
// part must still be exactly the half-plane the huge triangle covers.
TEST_P(Coverage, HugeTriangleIsClippedToItsVisiblePart) {
    CountingTarget t(GetParam(), 40, 30);
    TLVertex v[3] = {vertex(-1e7f, -1e7f, kOne), vertex(1e7f, 1e7f, kOne),
                     vertex(-1e7f, 1e7f, kOne)}; // below the diagonal y = x
    t.device().Draw(kTriangleList, v, 3);
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (x != y)
                wrong += t.count(x, y) != (y > x ? 1 : 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(t.image().guard_intact());
}

// Each Coverage test runs once per backend, named through backend_param_name.
INSTANTIATE_TEST_SUITE_P(AllBackends, Coverage, ::testing::ValuesIn(kBackends),
                         backend_param_name<::testing::TestParamInfo<Backend>>);

} // namespace
} // namespace zv::raster::testing
