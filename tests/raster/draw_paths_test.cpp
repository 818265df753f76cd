// Which path each primitive takes, read from the device's counts: the
// program's quads as one box on AVX2 and as pairs on SSE2, what turns a fan
// of four away from the box, and how strips, lists and longer fans pair.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "raster_test_support.h"

namespace zv::raster::testing {
namespace {

std::string describe(const DrawPaths& p) {
    return "triangles " + std::to_string(p.triangles) + ", pairs " + std::to_string(p.pairs) +
           ", box pairs " + std::to_string(p.boxPairs) + ", declined " +
           std::to_string(p.boxPairsDeclined) + ", paired set-ups " +
           std::to_string(p.pairedSetUps) + ", paired planes " + std::to_string(p.pairedPlanes);
}

// The frame's texture, states and surfaces, 64 pixels square.
struct PathScene {
    Image colour{64, 64, PixelFormat::XRGB8888};
    Image depth{64, 64, PixelFormat::Z16};
    FrameTexture texture;
    Device device;

    explicit PathScene(Backend backend)
        : device(backend, colour.surface(), nullptr, &depth.surface()) {
        device.Clear({0, 0, 64, 64}, kClearTarget | kClearZBuffer, 0xFFFFFFFFu, 1.0f);
        set_frame_states(device);
        device.SetTexture(&texture.texture);
    }
};

// One of the program's quads: a clockwise fan on a rectangle, one depth,
// texture coordinates a grid step apart.
std::vector<TLVertex> program_quad() {
    return quad(10, 10, 20, 20, 0xFFFFFFFFu, 0.2f, 0.2f, 0.22f, 0.22f);
}

std::vector<TLVertex> with_depths(std::vector<TLVertex> v, std::vector<float> z) {
    for (size_t k = 0; k < v.size(); ++k)
        v[k].sz = z[k];
    return v;
}

std::vector<TLVertex> with_colours(std::vector<TLVertex> v, std::vector<uint32_t> colours) {
    for (size_t k = 0; k < v.size(); ++k)
        v[k].color = colours[k];
    return v;
}

// The program's quad as a strip and as a list of its fan's two triangles.
std::vector<TLVertex> as_strip(const std::vector<TLVertex>& q) {
    return {q[0], q[1], q[3], q[2]};
}
std::vector<TLVertex> as_list(const std::vector<TLVertex>& q) {
    return {q[0], q[1], q[2], q[0], q[2], q[3]};
}

struct PathCase {
    const char* name;
    Backend backend;
    uint32_t primitive;
    std::vector<TLVertex> vertices;
    DrawPaths expected;
    std::vector<std::pair<uint32_t, uint32_t>> states = {};
};

const std::vector<TLVertex> kQuad = program_quad();
const std::vector<TLVertex> kSlantedFan = {vertex(10, 10), vertex(22, 11), vertex(20, 20),
                                           vertex(9, 21)};
const std::vector<TLVertex> kPentagon = {vertex(10, 10), vertex(20, 10), vertex(24, 18),
                                         vertex(15, 24), vertex(6, 18)};
const std::vector<TLVertex> kCornerDepths = with_depths(kQuad, {0.1f, 0.2f, 0.3f, 0.4f});
// Colours to interpolate in both triangles, or in the first only.
const std::vector<TLVertex> kColouredQuad =
    with_colours(kQuad, {0xFF00FF00u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
const std::vector<TLVertex> kHalfColouredQuad =
    with_colours(kQuad, {0xFFFFFFFFu, 0xFF00FF00u, 0xFFFFFFFFu, 0xFFFFFFFFu});

const PathCase kPathCases[] = {
    {"QuadAsBoxPair", Backend::Avx2, kTriangleFan, kQuad, {.boxPairs = 1}},
    {"QuadAsPair", Backend::Sse2, kTriangleFan, kQuad, {.pairs = 1}},
    {"QuadAsTwoTriangles", Backend::Reference, kTriangleFan, kQuad, {.triangles = 2}},
    {"SlantedFanDeclined",
     Backend::Avx2,
     kTriangleFan,
     kSlantedFan,
     {.pairs = 1, .boxPairsDeclined = 1, .pairedSetUps = 1, .pairedPlanes = 1}},
    {"SlantedFanAsPair", Backend::Sse2, kTriangleFan, kSlantedFan, {.pairs = 1}},
    // Set up as a box, but a box is shaded at one depth only.
    {"DepthPerCornerDeclined",
     Backend::Avx2,
     kTriangleFan,
     kCornerDepths,
     {.pairs = 1, .boxPairsDeclined = 1, .pairedSetUps = 1, .pairedPlanes = 1}},
    // Colours to interpolate: more planes than a pair works out together.
    {"GouraudQuadDeclined",
     Backend::Avx2,
     kTriangleFan,
     kColouredQuad,
     {.pairs = 1, .boxPairsDeclined = 1, .pairedSetUps = 1}},
    // One triangle interpolated, the other not: scanned apart.
    {"HalfGouraudQuadAsTriangles",
     Backend::Avx2,
     kTriangleFan,
     kHalfColouredQuad,
     {.triangles = 2, .boxPairsDeclined = 1, .pairedSetUps = 1}},
    // Culled: set up, then nothing to scan.
    {"CulledQuadDeclined",
     Backend::Avx2,
     kTriangleFan,
     kQuad,
     {.boxPairsDeclined = 1, .pairedSetUps = 1},
     {{kCullMode, kCullCW}}},
    {"CulledQuadScansNothing", Backend::Sse2, kTriangleFan, kQuad, {}, {{kCullMode, kCullCW}}},
    {"StripAsPair",
     Backend::Avx2,
     kTriangleStrip,
     as_strip(kQuad),
     {.pairs = 1, .pairedSetUps = 1, .pairedPlanes = 1}},
    {"StripAsPairSse2", Backend::Sse2, kTriangleStrip, as_strip(kQuad), {.pairs = 1}},
    // A list's triangles are no neighbours, though set up two at a time.
    {"ListAsTriangles",
     Backend::Avx2,
     kTriangleList,
     as_list(kQuad),
     {.triangles = 2, .pairedSetUps = 1, .pairedPlanes = 1}},
    {"ListAsTrianglesSse2", Backend::Sse2, kTriangleList, as_list(kQuad), {.triangles = 2}},
    // The third triangle has no partner left.
    {"FanOfFive",
     Backend::Avx2,
     kTriangleFan,
     kPentagon,
     {.triangles = 1, .pairs = 1, .pairedSetUps = 1, .pairedPlanes = 1}},
    {"FanOfFiveSse2", Backend::Sse2, kTriangleFan, kPentagon, {.triangles = 1, .pairs = 1}},
};

class DrawPathsOf : public ::testing::TestWithParam<PathCase> {};

TEST_P(DrawPathsOf, Primitive) {
    const PathCase& c = GetParam();
    PathScene scene(c.backend);
    if (scene.device.ActiveBackend() != c.backend)
        GTEST_SKIP() << "the CPU does not run this backend";
    for (auto [state, value] : c.states)
        scene.device.SetRenderState(state, value);
    ASSERT_TRUE(scene.device.Draw(c.primitive, c.vertices.data(), c.vertices.size()));
    EXPECT_EQ(describe(scene.device.Paths()), describe(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawPathsOf, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name) + "_" +
                                    backend_name(info.param.backend);
                         });

// Every quad of the program's frame on the target, the far-pulled node's
// among them; its last row lies below a target of 480 lines.
TEST(DrawPaths, TheProgramsFrameIsAllBoxPairsOnAvx2AndAllPairsOnSse2) {
    constexpr uint64_t kOnTarget = 48 * 49, kBelow = 49;
    const struct {
        Backend backend;
        DrawPaths expected;
    } cases[] = {
        {Backend::Avx2,
         {.boxPairs = kOnTarget, .boxPairsDeclined = kBelow, .pairedSetUps = kBelow}},
        {Backend::Sse2, {.pairs = kOnTarget}},
        {Backend::Reference, {.triangles = 2 * kOnTarget}},
    };
    for (const auto& c : cases) {
        Image colour(640, 480, PixelFormat::XRGB8888), depth(640, 480, PixelFormat::Z16);
        FrameTexture texture;
        Device device(c.backend, colour.surface(), nullptr, &depth.surface());
        if (device.ActiveBackend() != c.backend)
            continue;
        device.Clear({0, 0, 640, 480}, kClearTarget | kClearZBuffer, 0xFFFFFFFFu, 1.0f);
        set_frame_states(device);
        device.SetTexture(&texture.texture);
        draw_frame(device);
        EXPECT_EQ(describe(device.Paths()), describe(c.expected)) << backend_name(c.backend);
    }
}

TEST(DrawPaths, ResetStartsTheCountAgain) {
    PathScene scene(Backend::Sse2);
    scene.device.Draw(kTriangleFan, kQuad.data(), kQuad.size());
    scene.device.Draw(kTriangleFan, kQuad.data(), kQuad.size());
    EXPECT_EQ(scene.device.Paths().pairs, 2u);
    scene.device.ResetPaths();
    EXPECT_EQ(describe(scene.device.Paths()), describe({}));
    scene.device.Draw(kTriangleFan, kPentagon.data(), kPentagon.size());
    EXPECT_EQ(describe(scene.device.Paths()), describe({.triangles = 1, .pairs = 1}));
}

} // namespace
} // namespace zv::raster::testing
