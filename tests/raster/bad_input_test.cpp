// Whatever an application hands in, nothing is written outside the surfaces
// and nothing crashes; run these under the sanitizers too.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "raster_test_support.h"

namespace zv::raster::testing {
namespace {

// The values below are mixed into vertex fields to make positions and attributes that are not
// numbers.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each test runs once per backend in kBackends, as instantiated at the end of the file, so every
// backend must pass the same checks.
class BadInput : public ::testing::TestWithParam<Backend> {};

TEST_P(BadInput, PrimitiveArgumentsAreChecked) {
    Image image(16, 16, PixelFormat::XRGB8888);
    Device device(GetParam(), image.surface());
    device.SetRenderState(kCullMode, kCullNone);
    std::vector<TLVertex> q = quad(0, 0, 16, 16, 0xFFFFFFFFu);
    // Primitive types 1 and 7 are not triangle primitives, so Draw refuses them, and a fan with
    // null vertices is refused too.
    EXPECT_FALSE(device.Draw(1, q.data(), 4)); // points
    EXPECT_FALSE(device.Draw(7, q.data(), 4));
    EXPECT_FALSE(device.Draw(kTriangleFan, nullptr, 4));
    // Zero, one or two vertices make no whole triangle for any of the three primitives; Draw still
    // returns true, and the target stays all zero, as checked next.
    for (uint32_t primitive : {kTriangleList, kTriangleStrip, kTriangleFan})
        for (size_t count : {0, 1, 2})
            EXPECT_TRUE(device.Draw(primitive, q.data(), count));
    EXPECT_EQ(image.pixels(), std::vector<uint8_t>(16 * 16 * 4, 0));
    // A list of four vertices draws its one whole triangle only.
    EXPECT_TRUE(device.Draw(kTriangleList, q.data(), 4));
    // The first three vertices of the quad cover its upper right half, so (14, 1) turns white
    // while (1, 14), beyond the diagonal, stays black; the fourth vertex is left over.
    EXPECT_EQ(image.at(14, 1), 0xFFFFFFu);
    EXPECT_EQ(image.at(1, 14), 0u);
    // A render state index equal to kRenderStateCount is refused.
    EXPECT_FALSE(device.SetRenderState(kRenderStateCount, 1));
}

// Positions and attributes that are not numbers, infinite, enormous, or
// degenerate, in every field.
TEST_P(BadInput, NonsenseVerticesNeverWriteOutside) {
    // These are NaN, both infinities, values near the float maximum, values far outside the 37 x
    // 23 target, zero, a tiny value, and two ordinary values.
    const float values[] = {kNaN,     kInf,      -kInf, 1e30f,  -1e30f, 3e38f,
                            16384.0f, -16385.0f, 0.0f,  1e-30f, -5.0f,  7.5f};
    // With a fixed seed, a failing round repeats on every run.
    std::mt19937 rng(11);
    static FrameTexture texture;
    Image image(37, 23, PixelFormat::XRGB8888), depth(37, 23, PixelFormat::Z16);
    Device device(GetParam(), image.surface(), nullptr, &depth.surface());
    device.SetRenderState(kCullMode, kCullNone);
    // Source-alpha blending makes each written pixel read the target and mix in the vertex alpha,
    // so blend arithmetic also meets the bad values.
    device.SetRenderState(kAlphaBlendEnable, 1);
    device.SetRenderState(kSrcBlend, kBlendSrcAlpha);
    device.SetRenderState(kDestBlend, kBlendInvSrcAlpha);
    device.SetTexture(&texture.texture);
    // Filtering alternates between nearest and linear, and the address mode cycles through 1, 2
    // and 3, so all six combinations recur every six rounds.
    for (int round = 0; round < 3000; ++round) {
        device.SetRenderState(kTextureMag, round % 2 ? kFilterLinear : kFilterNearest);
        device.SetRenderState(kTextureAddress, 1 + round % 3);
        // With kCmpAlways the depth comparison never rejects a pixel, so bad depth values reach
        // the depth buffer path.
        device.SetRenderState(kZFunc, kCmpAlways);
        TLVertex v[3];
        for (TLVertex& x : v) {
            float* fields[] = {&x.sx, &x.sy, &x.sz, &x.rhw, &x.tu, &x.tv};
            // Each vertex starts near or a little beyond the target with a random colour. Each of
            // its six float fields then has one chance in three of being replaced from the table.
            x = vertex(std::uniform_real_distribution<float>(-5, 40)(rng),
                       std::uniform_real_distribution<float>(-5, 30)(rng),
                       0xFF00FF00u ^ static_cast<uint32_t>(rng()), 0.3f, 0.7f, 0.5f, 1.0f);
            for (float* f : fields)
                if (rng() % 3 == 0)
                    *f = values[rng() % std::size(values)];
        }
        // Draw must accept every call; only the guards checked after the loop show whether
        // anything was written outside.
        EXPECT_TRUE(device.Draw(kTriangleList, v, 3));
    }
    EXPECT_TRUE(image.guard_intact());
    EXPECT_TRUE(depth.guard_intact());
}

TEST_P(BadInput, DegenerateTrianglesDrawNothing) {
    Image image(16, 16, PixelFormat::XRGB8888);
    Device device(GetParam(), image.surface());
    device.SetRenderState(kCullMode, kCullNone);
    TLVertex cases[][3] = {
        {vertex(4, 4), vertex(4, 4), vertex(4, 4)},
        {vertex(1, 1), vertex(8, 8), vertex(15, 15)},             // collinear
        {vertex(1, 1), vertex(8, 8.01f), vertex(15, 15)},         // collinear once snapped
        {vertex(-1e30f, 5), vertex(1e30f, 5), vertex(0, 5.001f)}, // a line seen from afar
    };
    // Each case has zero area once snapped, so even with culling off no pixel is written.
    for (auto& c : cases)
        EXPECT_TRUE(device.Draw(kTriangleList, c, 3));
    EXPECT_EQ(image.pixels(), std::vector<uint8_t>(16 * 16 * 4, 0));
}

TEST_P(BadInput, FarOutsideTheTargetDrawsNothing) {
    Image image(16, 16, PixelFormat::XRGB8888);
    Device device(GetParam(), image.surface());
    device.SetRenderState(kCullMode, kCullNone);
    // The offsets put the quad wholly past the 16-pixel target on each axis in turn. At 1e37f,
    // adding 10 rounds back to 1e37f, so that quad also has zero width or height in float.
    for (float offset : {-1e6f, -40.0f, 40.0f, 1e6f, 1e37f}) {
        std::vector<TLVertex> q = quad(offset, 0, offset + 10, 10, 0xFFFFFFFFu);
        // Return values are not checked here; only the untouched pixels and the guard matter.
        device.Draw(kTriangleFan, q.data(), q.size());
        q = quad(0, offset, 10, offset + 10, 0xFFFFFFFFu);
        device.Draw(kTriangleFan, q.data(), q.size());
    }
    EXPECT_EQ(image.pixels(), std::vector<uint8_t>(16 * 16 * 4, 0));
    EXPECT_TRUE(image.guard_intact());
}

// Surfaces narrower than a vector, depth buffers smaller than the target,
// viewports outside or inverted, unusable textures and targets.
TEST_P(BadInput, AwkwardSurfacesAndViewports) {
    // Rect values are left, top, right, bottom. The cases cover targets of one, six and 45 pixels,
    // depth buffers narrower or shorter than the target, a viewport far larger than the target, an
    // inverted viewport (15, 15, 5, 5), and one wholly outside.
    struct Case {
        int w, h, depth_w, depth_h;
        Rect viewport;
    } cases[] = {
        {1, 1, 1, 1, {0, 0, 1, 1}},       {3, 2, 3, 2, {0, 0, 3, 2}},
        {9, 5, 9, 5, {0, 0, 9, 5}},       {20, 20, 7, 30, {0, 0, 20, 20}},
        {20, 20, 30, 3, {0, 0, 20, 20}},  {20, 20, 20, 20, {-50, -50, 500, 500}},
        {20, 20, 20, 20, {15, 15, 5, 5}}, {20, 20, 20, 20, {30, 30, 40, 40}},
    };
    for (const Case& c : cases) {
        // An RGB565 target with a Z32 depth buffer, unlike the formats the other tests use.
        Image image(c.w, c.h, PixelFormat::RGB565), depth(c.depth_w, c.depth_h, PixelFormat::Z32);
        Device device(GetParam(), image.surface(), nullptr, &depth.surface());
        device.SetViewport(c.viewport);
        device.SetRenderState(kCullMode, kCullNone);
        device.SetRenderState(kZFunc, kCmpAlways);
        std::vector<TLVertex> q = quad(-3, -3, 40, 40, 0xFF123456u);
        device.Draw(kTriangleFan, q.data(), q.size());
        // The clear rectangle exceeds every surface, and it falls between two draws, so both
        // clearing and drawing are checked against the guards.
        device.Clear({-10, -10, 100, 100}, kClearTarget | kClearZBuffer, 0, 0.5f);
        device.Draw(kTriangleFan, q.data(), q.size());
        EXPECT_TRUE(image.guard_intact()) << c.w << "x" << c.h;
        EXPECT_TRUE(depth.guard_intact()) << c.w << "x" << c.h;
    }
}

TEST_P(BadInput, UnusableTextureOrTargetIsIgnored) {
    Image image(8, 8, PixelFormat::XRGB8888);
    Device device(GetParam(), image.surface());
    std::vector<TLVertex> q = quad(0, 0, 8, 8, 0xFF0000FFu);
    Image texels(4, 4, PixelFormat::Pal8);
    // Each texture here is one the device must decline, so drawing falls back to the vertex
    // colour.
    Texture unusable[] = {
        {{nullptr, 4, 4, 4, PixelFormat::Pal8}, nullptr},
        {texels.surface(), nullptr}, // palettised without a palette
        {{texels.surface().pixels, 4, 0, 4, PixelFormat::Pal8}, nullptr},
        {{texels.surface().pixels, 1, 4, 4, PixelFormat::XRGB8888}, nullptr}, // rows overlap
        {{texels.surface().pixels, 8, 2, 2, PixelFormat::Z16}, nullptr},
    };
    for (const Texture& t : unusable) {
        device.SetTexture(&t);
        device.Draw(kTriangleFan, q.data(), q.size());
        EXPECT_EQ(image.at(3, 3), 0x0000FFu); // diffuse alone
    }
    Image other(8, 8, PixelFormat::Pal8);
    // Drawing to and clearing a palettised target without a palette must succeed yet write
    // nothing, so its 8 x 8 one-byte pixels stay zero.
    device.SetRenderTarget(other.surface(), nullptr); // palettised without a palette
    EXPECT_TRUE(device.Draw(kTriangleFan, q.data(), q.size()));
    device.Clear({0, 0, 8, 8}, kClearTarget, 0xFFFFFFFFu, 0);
    EXPECT_EQ(other.pixels(), std::vector<uint8_t>(64, 0));
}

INSTANTIATE_TEST_SUITE_P(AllBackends, BadInput, ::testing::ValuesIn(kBackends),
                         backend_param_name<::testing::TestParamInfo<Backend>>);

} // namespace
} // namespace zv::raster::testing
