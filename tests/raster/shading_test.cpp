// What a covered pixel becomes besides its texture: interpolation, flat
// shading, frame-buffer blending, depth, target formats and clears.
#include <gtest/gtest.h>

#include <vector>

#include "raster_test_support.h"

namespace zv::raster::testing {
namespace {

// Parameterised over Backend so that each TEST_P runs once per backend. Every test and case builds
// its own Image and Device, so no render state or pixel carries from one to the next.
class Shading : public ::testing::TestWithParam<Backend> {
protected:
    // Draws the vertices as a single triangle fan. ASSERT_TRUE in a helper returns only from the
    // helper, so after a failed draw the calling test goes on and its pixel checks report the
    // missing output.
    void draw_fan(Device& device, const std::vector<TLVertex>& v) {
        ASSERT_TRUE(device.Draw(kTriangleFan, v.data(), v.size()));
    }
};

TEST_P(Shading, FrameBufferBlending) {
    constexpr uint32_t kDest = 0x0032FA; // r 0, g 50, b 250
    // The expected values treat alpha 0x80 as one half. In the first case that gives red 200·½ +
    // 0·½ = 100, green 100·½ + 50·½ = 75 and blue 0·½ + 250·½ = 125, which is 0x644B7D. ONE/ONE
    // adds and clamps each channel, so 0xC8C8C8 gives 200, 250 and 450 clamped to 255.
    struct Case {
        uint32_t src_blend, dst_blend, color, expected;
    } cases[] = {
        {kBlendSrcAlpha, kBlendInvSrcAlpha, 0x80C86400, 0x644B7D},
        {kBlendSrcAlpha, kBlendInvSrcAlpha, 0xFFC86400, 0xC86400}, // opaque: the source exactly
        {kBlendSrcAlpha, kBlendInvSrcAlpha, 0x00C86400, 0x0032FA}, // clear: the target exactly
        {kBlendSrcAlpha, kBlendInvSrcAlpha, 0xFF010203, 0x010203},
        {kBlendOne, kBlendOne, 0xFFC86400, 0xC896FA},
        {kBlendOne, kBlendOne, 0x00C8C8C8, 0xC8FAFF}, // saturates
        {kBlendDestColor, kBlendZero, 0xFF808080, 0x00197D},
        {kBlendZero, kBlendSrcColor, 0xFF808080, 0x00197D},
        {kBlendInvDestColor, kBlendZero, 0xFFFFFFFF, 0xFFCD05},
        {kBlendInvSrcColor, kBlendOne, 0xFF00FF80, 0x0032FF},
        {kBlendZero, kBlendOne, 0xFFC86400, 0x0032FA},
        {kBlendBothSrcAlpha, kBlendOne, 0x80C86400, 0x644B7D}, // overrides DESTBLEND
        {kBlendBothInvSrcAlpha, kBlendZero, 0x7FC86400, 0x644B7D},
        {kBlendDestAlpha, kBlendInvDestAlpha, 0x10C86400, 0xC86400}, // the target is opaque
    };
    // Each case refills a fresh image with kDest, so every blend reads the same target colour.
    for (const Case& c : cases) {
        Image image(16, 16, PixelFormat::XRGB8888);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.set(x, y, kDest);
        Device device(GetParam(), image.surface());
        device.SetRenderState(kAlphaBlendEnable, 1);
        device.SetRenderState(kSrcBlend, c.src_blend);
        device.SetRenderState(kDestBlend, c.dst_blend);
        draw_fan(device, quad(0, 0, 16, 16, c.color));
        // std::hex comes after the blend numbers, so only the colour is printed in hex.
        EXPECT_EQ(image.at(9, 5), c.expected)
            << "blend " << c.src_blend << "/" << c.dst_blend << " colour " << std::hex << c.color;
    }
}

// Incoming depth 0.5 is 32768 in a 16-bit buffer; the stored value sits
// just below, at, or just above it.
TEST_P(Shading, DepthTestAndWrite) {
    struct Case {
        uint32_t func;
        // In kCmpLess, for example, the incoming 32768 against a stored 32767 fails, so pass_below
        // is false. Against 32769 it passes, so pass_above is true.
        bool pass_below, pass_equal, pass_above; // stored value relative to incoming
    } cases[] = {
        {kCmpNever, false, false, false},      {kCmpLess, false, false, true},
        {kCmpEqual, false, true, false},       {kCmpLessEqual, false, true, true},
        {kCmpGreater, true, false, false},     {kCmpNotEqual, true, false, true},
        {kCmpGreaterEqual, true, true, false}, {kCmpAlways, true, true, true},
    };
    for (const Case& c : cases) {
        // Each function runs with depth writes off and on. Whether the colour lands must not
        // depend on ZWriteEnable, but what the buffer holds afterwards must.
        for (int write = 0; write < 2; ++write) {
            const bool passes[3] = {c.pass_below, c.pass_equal, c.pass_above};
            for (int k = 0; k < 3; ++k) {
                // k = 0, 1, 2 gives 32767, 32768, 32769, matching the order of passes.
                uint32_t stored = 32767 + k;
                Image image(8, 8, PixelFormat::XRGB8888), depth(8, 8, PixelFormat::Z16);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        depth.set(x, y, stored);
                Device device(GetParam(), image.surface(), nullptr, &depth.surface());
                device.SetRenderState(kZFunc, c.func);
                device.SetRenderState(kZWriteEnable, write);
                // The same sz on all four corners gives one depth over the whole quad, stored as
                // 32768 in Z16.
                std::vector<TLVertex> q = quad(0, 0, 8, 8, 0xFFFF0000u);
                for (TLVertex& v : q)
                    v.sz = 0.5f;
                draw_fan(device, q);
                EXPECT_EQ(image.at(3, 3), passes[k] ? 0xFF0000u : 0u)
                    << "func " << c.func << " k " << k;
                // Depth changes only when the test passes and writes are on; otherwise the buffer
                // keeps stored.
                EXPECT_EQ(depth.at(3, 3), passes[k] && write ? 32768u : stored)
                    << "func " << c.func;
            }
        }
    }
}

// Depths as stored, cleared and drawn: 0..1 spans the format's significant
// bits, 1.0 and beyond are the largest value.
TEST_P(Shading, DepthValuesOfEveryFormat) {
    struct Case {
        PixelFormat format;
        float z;
        // Z32 keeps 24 significant bits, so 0.5 becomes 2^23 = 8388608 and 1.0 becomes 0xFFFFFF.
        // Values below 0 clamp to 0 and values above 1 clamp to the maximum.
        uint32_t stored;
    } cases[] = {
        {PixelFormat::Z16, 0.0f, 0u},        {PixelFormat::Z16, 0.5f, 32768u},
        {PixelFormat::Z16, 1.0f, 0xFFFFu},   {PixelFormat::Z16, 1.5f, 0xFFFFu},
        {PixelFormat::Z32, -0.5f, 0u},       {PixelFormat::Z32, 0.5f, 8388608u},
        {PixelFormat::Z32, 1.0f, 0xFFFFFFu}, {PixelFormat::Z32, 2.0f, 0xFFFFFFu},
    };
    for (const Case& c : cases) {
        Image image(8, 8, PixelFormat::XRGB8888), depth(8, 8, c.format, 0x5A);
        Device device(GetParam(), image.surface(), nullptr, &depth.surface());
        // The rectangle's right edge is exclusive, as the clipped-clear test shows, so the clear
        // covers columns 0 to 3. The quad below covers columns 4 to 7, so pixel (1, 1) reports the
        // clear and (5, 1) the draw.
        device.Clear({0, 0, 4, 8}, kClearZBuffer, 0, c.z);
        EXPECT_EQ(depth.at(1, 1), c.stored) << "cleared to " << c.z;
        // ALWAYS lets the draw pass whatever the buffer held, so only the depth conversion is
        // tested.
        device.SetRenderState(kZFunc, kCmpAlways);
        std::vector<TLVertex> q = quad(4, 0, 8, 8, 0xFFFF0000u);
        for (TLVertex& v : q)
            v.sz = c.z;
        draw_fan(device, q);
        EXPECT_EQ(depth.at(5, 1), c.stored) << "drawn at " << c.z;
    }
}

TEST_P(Shading, DepthOffLeavesTheBufferAlone) {
    Image image(8, 8, PixelFormat::XRGB8888), depth(8, 8, PixelFormat::Z32);
    Device device(GetParam(), image.surface(), nullptr, &depth.surface());
    // A new device reports the depth test as on.
    EXPECT_EQ(device.GetRenderState(kZEnable), 1u);
    device.Clear({0, 0, 8, 8}, kClearZBuffer, 0, 0.0f);
    std::vector<TLVertex> q = quad(0, 0, 8, 8, 0xFF00FF00u);
    for (TLVertex& v : q)
        v.sz = 0.5f;
    draw_fan(device, q); // fails LESSEQUAL against 0
    EXPECT_EQ(image.at(2, 2), 0u);
    // With the test off, the checks below show that the colour lands while the buffer keeps the
    // cleared 0.
    device.SetRenderState(kZEnable, 0);
    draw_fan(device, q);
    EXPECT_EQ(image.at(2, 2), 0x00FF00u);
    EXPECT_EQ(depth.at(2, 2), 0u);
    device.SetRenderState(kZEnable, 1);
    // With the test back on, 0.5 is GREATER than the stored 0, so this time the depth is written.
    device.SetRenderState(kZFunc, kCmpGreater);
    draw_fan(device, q);
    EXPECT_EQ(depth.at(2, 2), 8388608u); // 0.5 with 24 significant bits
}

TEST_P(Shading, NearerTriangleHidesFartherOneWhateverTheOrder) {
    for (bool near_first : {true, false}) {
        Image image(16, 16, PixelFormat::XRGB8888), depth(16, 16, PixelFormat::Z16);
        Device device(GetParam(), image.surface(), nullptr, &depth.surface());
        // 1.0 stores 0xFFFF, so either quad passes wherever nothing was drawn before it.
        device.Clear({0, 0, 16, 16}, kClearZBuffer, 0, 1.0f);
        std::vector<TLVertex> near = quad(0, 0, 12, 12, 0xFFFF0000u),
                              far = quad(4, 4, 16, 16, 0xFF0000FFu);
        for (TLVertex& v : near)
            v.sz = 0.25f;
        for (TLVertex& v : far)
            v.sz = 0.75f;
        // near covers 0 to 11 and far covers 4 to 15 on both axes. Pixel (8, 8) lies in the
        // overlap and (14, 14) lies in far alone. Both orders must leave red in the overlap, with
        // 0.25 stored as 16384.
        draw_fan(device, near_first ? near : far);
        draw_fan(device, near_first ? far : near);
        EXPECT_EQ(image.at(8, 8), 0xFF0000u);
        EXPECT_EQ(image.at(14, 14), 0x0000FFu);
        EXPECT_EQ(depth.at(8, 8), 16384u);
    }
}

// Targets other than XRGB: what the pixel becomes, for a drawn colour, a
// clear and a blend that has to read the pixel back.
TEST_P(Shading, TargetFormatsOnWrite) {
    Palette palette;
    PaletteEntry entries[256] = {};
    entries[1] = {0x80, 0x40, 0xC0, 0};
    entries[2] = {0x81, 0x40, 0xC0, 0};
    entries[5] = {20, 20, 20, 0};
    entries[9] = {0xFF, 0xFF, 0xFF, 0};
    palette.SetEntries(0, entries, 256); // entry 0 and the rest: black
    // Narrow formats keep each channel's top bits. In RGB565, 0x8040C0 gives 0x80>>3 = 16, 0x40>>2
    // = 16 and 0xC0>>3 = 24, packed as 16<<11 | 16<<5 | 24 = 0x8218. XRGB1555 gives green only 5
    // bits, which yields 0x4118. Pal8 picks the nearest entry: 0x8140C1 differs from entry 2 in
    // blue alone but from entry 1 in red and blue, so it maps to 2.
    struct Case {
        PixelFormat format;
        uint32_t color;
        uint32_t expected;
    } cases[] = {
        {PixelFormat::RGB565, 0xFF8040C0, 0x8218},   {PixelFormat::RGB565, 0xFFFFFFFF, 0xFFFF},
        {PixelFormat::XRGB1555, 0xFF8040C0, 0x4118}, {PixelFormat::XRGB1555, 0xFFFFFFFF, 0x7FFF},
        {PixelFormat::Pal8, 0xFF8040C0, 1},          {PixelFormat::Pal8, 0xFF8140C1, 2},
        {PixelFormat::Pal8, 0xFF0A0A0A, 0}, // as far from black as from entry 5: lower index
        {PixelFormat::Pal8, 0xFF0B0A0A, 5},          {PixelFormat::Pal8, 0xFFF0F0F0, 9},
    };
    for (const Case& c : cases) {
        Image drawn(8, 8, c.format), cleared(8, 8, c.format);
        Device device(GetParam(), drawn.surface(), &palette);
        draw_fan(device, quad(0, 0, 8, 8, c.color));
        EXPECT_EQ(drawn.at(5, 5), c.expected) << int(c.format) << " " << std::hex << c.color;
        // The clear goes to a second, untouched image and must convert the colour exactly as the
        // draw did.
        device.SetRenderTarget(cleared.surface(), &palette);
        device.Clear({0, 0, 8, 8}, kClearTarget, c.color, 0);
        EXPECT_EQ(cleared.at(5, 5), c.expected) << int(c.format) << " " << std::hex << c.color;
    }
}

TEST_P(Shading, BlendReadsNarrowTargetsBack) {
    struct Case {
        PixelFormat format;
        // ONE/ONE has to read the stored pixel back and widen it before adding, then pack the sum
        // into the narrow format again.
        uint32_t stored, color, expected;
    } cases[] = {
        {PixelFormat::RGB565, 0xF800, 0xFF000010, 0xF802},   // red 31 -> 255, plus blue 16
        {PixelFormat::XRGB1555, 0x001F, 0xFF080000, 0x041F}, // blue 31 -> 255, plus red 8
        {PixelFormat::Pal8, 1, 0xFF010000, 2},               // entry 1 plus red 1 is entry 2
    };
    Palette palette;
    // Entries 1 and 2 differ by one step of red, so adding red 1 to entry 1 lands exactly on entry
    // 2.
    PaletteEntry entries[3] = {{0, 0, 0, 0}, {0x80, 0x40, 0xC0, 0}, {0x81, 0x40, 0xC0, 0}};
    palette.SetEntries(0, entries, 3);
    for (const Case& c : cases) {
        Image image(8, 8, c.format);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.set(x, y, c.stored);
        Device device(GetParam(), image.surface(), &palette);
        device.SetRenderState(kAlphaBlendEnable, 1);
        device.SetRenderState(kSrcBlend, kBlendOne);
        device.SetRenderState(kDestBlend, kBlendOne);
        draw_fan(device, quad(0, 0, 8, 8, c.color));
        EXPECT_EQ(image.at(6, 1), c.expected) << int(c.format);
    }
}

// Flat shading takes the colour of each triangle's first vertex as the
// primitive orders them; for a fan that is the second of its three.
TEST_P(Shading, FlatShadingProvokingVertex) {
    constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                       kWhite = 0xFFFFFFFF;
    std::vector<TLVertex> fan = {vertex(0, 0, kRed), vertex(16, 0, kGreen), vertex(16, 16, kBlue),
                                 vertex(0, 16, kWhite)};
    // The fan makes triangles (0,1,2) above the diagonal and (0,2,3) below it, so they take green
    // and blue. The list starts its triangles with fan[0] and fan[2], giving red and blue. The
    // strip {1,2,0,3} forms (1,2,0) and (2,0,3), giving green and blue.
    struct Case {
        uint32_t primitive;
        std::vector<TLVertex> vertices;
        uint32_t upper_right, lower_left;
    } cases[] = {
        {kTriangleFan, fan, 0x00FF00, 0x0000FF},
        {kTriangleList, {fan[0], fan[1], fan[2], fan[2], fan[3], fan[0]}, 0xFF0000, 0x0000FF},
        {kTriangleStrip, {fan[1], fan[2], fan[0], fan[3]}, 0x00FF00, 0x0000FF},
    };
    for (const Case& c : cases) {
        Image image(16, 16, PixelFormat::XRGB8888);
        Device device(GetParam(), image.surface());
        // Culling is off, so every triangle is drawn whatever its winding.
        device.SetRenderState(kCullMode, kCullNone);
        device.SetRenderState(kShadeMode, kShadeFlat);
        ASSERT_TRUE(device.Draw(c.primitive, c.vertices.data(), c.vertices.size()));
        EXPECT_EQ(image.at(12, 3), c.upper_right) << "primitive " << c.primitive;
        EXPECT_EQ(image.at(3, 12), c.lower_left) << "primitive " << c.primitive;
    }
}

// Red 0 on the left edge, 255 on the right, 8 pixels apart; the right side
// four times nearer (rhw 4) when perspective applies.
TEST_P(Shading, GouraudInterpolation) {
    // With perspective, red at x is 255·4t / ((1 − t) + 4t) for t = x / 8. At x = 2 this is 255 /
    // 1.75 ≈ 145.7. The expected values are taken at whole pixel positions and rounded to nearest,
    // so 127.5 becomes 128.
    struct Case {
        float right_rhw;
        uint32_t perspective;
        uint32_t red_at[3]; // pixels 2, 4, 6
    } cases[] = {
        {1.0f, 1, {64, 128, 191}},  // 63.75, 127.5, 191.25
        {4.0f, 1, {146, 204, 235}}, // 145.7, 204, 235.4
        {4.0f, 0, {64, 128, 191}},  // perspective off: affine
    };
    for (const Case& c : cases) {
        Image image(8, 2, PixelFormat::XRGB8888);
        Device device(GetParam(), image.surface());
        // The last case shows that this state also decides whether colour is interpolated with
        // perspective.
        device.SetRenderState(kTexturePerspective, c.perspective);
        std::vector<TLVertex> q = {
            vertex(0, 0, 0xFF000000, 0, 0, 0, 1), vertex(8, 0, 0xFFFF0000, 0, 0, 0, c.right_rhw),
            vertex(8, 2, 0xFFFF0000, 0, 0, 0, c.right_rhw), vertex(0, 2, 0xFF000000, 0, 0, 0, 1)};
        draw_fan(device, q);
        // Shifting by 16 leaves the red byte of an XRGB8888 pixel, the only channel that varies.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(image.at(2 + 2 * k, 0) >> 16, c.red_at[k])
                << "rhw " << c.right_rhw << " pixel " << 2 + 2 * k;
    }
}

TEST_P(Shading, ClearFillsOnlyTheClippedArea) {
    Image image(10, 6, PixelFormat::RGB565), depth(10, 6, PixelFormat::Z16);
    Device device(GetParam(), image.surface(), nullptr, &depth.surface());
    // The rectangle clips to columns 0 to 3 and rows 2 to 5. Red becomes 0xF800 in RGB565, and
    // 0.25 becomes 16384 in Z16.
    device.Clear({-5, 2, 4, 100}, kClearTarget | kClearZBuffer, 0xFFFF0000u, 0.25f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inside = x < 4 && y >= 2;
            ASSERT_EQ(image.at(x, y), inside ? 0xF800u : 0u);
            ASSERT_EQ(depth.at(x, y), inside ? 16384u : 0u);
        }
    // The guards are checked on both surfaces after a rectangle that runs far past their edges.
    EXPECT_TRUE(image.guard_intact());
    EXPECT_TRUE(depth.guard_intact());
}

// Each TEST_P above is instantiated once per value in kBackends.
INSTANTIATE_TEST_SUITE_P(AllBackends, Shading, ::testing::ValuesIn(kBackends),
                         backend_param_name<::testing::TestParamInfo<Backend>>);

} // namespace
} // namespace zv::raster::testing
