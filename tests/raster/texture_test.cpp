// What a texture gives a covered pixel: addressing, formats, palettes,
// filtering, perspective and texture blending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster_test_support.h"

namespace zv::raster::testing {
namespace {

class Texturing : public ::testing::TestWithParam<Backend> {
protected:
    void draw_fan(Device& device, const std::vector<TLVertex>& v) {
        ASSERT_TRUE(device.Draw(kTriangleFan, v.data(), v.size()));
    }
};

// A 4 x 4 texture whose texel (i, j) reads back as i | j << 8, drawn on an
// 8 x 8 quad: each pixel samples half a texel further than its neighbour.
// The coordinates are exact in float, so each case has one right answer.
TEST_P(Texturing, TexelAddressing) {
    struct Case {
        uint32_t mode;
        float start;
        int texel[8];
    } cases[] = {
        {kAddressWrap, 0.0625f, {0, 0, 1, 1, 2, 2, 3, 3}},
        {kAddressWrap, -1000.0f + 0.0625f, {0, 0, 1, 1, 2, 2, 3, 3}},
        {kAddressWrap, 5000.5f + 0.0625f, {2, 2, 3, 3, 0, 0, 1, 1}},
        {kAddressWrap, -0.5f + 0.0625f, {2, 2, 3, 3, 0, 0, 1, 1}},
        {kAddressWrap, -3.0f - 0.4375f, {2, 2, 3, 3, 0, 0, 1, 1}},
        {kAddressMirror, 1.0625f, {3, 3, 2, 2, 1, 1, 0, 0}},
        {kAddressMirror, -1.0f + 0.0625f, {3, 3, 2, 2, 1, 1, 0, 0}},
        {kAddressMirror, -0.5f + 0.0625f, {1, 1, 0, 0, 0, 0, 1, 1}},
        {kAddressClamp, -0.5f + 0.0625f, {0, 0, 0, 0, 0, 0, 1, 1}},
        {kAddressClamp, 0.5f + 0.0625f, {2, 2, 3, 3, 3, 3, 3, 3}},
    };
    Image texels(4, 4, PixelFormat::XRGB8888);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            texels.set(i, j, static_cast<uint32_t>(i | j << 8));
    Texture texture{texels.surface()};
    for (const Case& c : cases) {
        Image image(8, 8, PixelFormat::XRGB8888);
        Device device(GetParam(), image.surface());
        device.SetRenderState(kTextureAddress, c.mode);
        device.SetRenderState(kTextureMapBlend, kTexBlendDecal);
        device.SetTexture(&texture);
        draw_fan(device, quad(0, 0, 8, 8, 0xFFFFFFFFu, c.start, c.start, c.start + 1, c.start + 1));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(image.at(x, y), static_cast<uint32_t>(c.texel[x] | c.texel[y] << 8))
                    << "mode " << c.mode << " start " << c.start << " at " << x << "," << y;
    }
}

// Texel (i, j) of a 4 x 4 palettised texture shows as the letter
// 'a' + 4j + i. The quad turns the texture a quarter (u runs down, v across)
// and shifts it by half a period, wrapping.
TEST_P(Texturing, TurnedTextureGolden) {
    Palette palette;
    PaletteEntry entries[16];
    for (int k = 0; k < 16; ++k)
        entries[k] = {uint8_t(k * 16), uint8_t(255 - k * 16), uint8_t(k), 0};
    palette.SetEntries(0, entries, 16);
    Image texels(4, 4, PixelFormat::Pal8);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            texels.set(i, j, static_cast<uint32_t>(4 * j + i));
    Texture texture{texels.surface(), &palette};
    Image image(8, 8, PixelFormat::XRGB8888);
    Device device(GetParam(), image.surface());
    device.SetTexture(&texture);
    draw_fan(device, {vertex(0, 0, ~0u, 0.5f, 0), vertex(8, 0, ~0u, 0.5f, 1),
                      vertex(8, 8, ~0u, 1.5f, 1), vertex(0, 8, ~0u, 1.5f, 0)});
    std::string drawn;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            drawn += static_cast<char>('a' + (image.at(x, y) >> 20));
        drawn += '\n';
    }
    EXPECT_EQ(drawn, "ccggkkoo\n"
                     "ccggkkoo\n"
                     "ddhhllpp\n"
                     "ddhhllpp\n"
                     "aaeeiimm\n"
                     "aaeeiimm\n"
                     "bbffjjnn\n"
                     "bbffjjnn\n");
}

TEST_P(Texturing, BilinearWrapBlendsAcrossTheSeam) {
    Image texels(2, 1, PixelFormat::XRGB8888);
    texels.set(0, 0, 0x000000);
    texels.set(1, 0, 0xFFFFFF);
    Texture texture{texels.surface()};
    struct Case {
        float u;
        uint32_t expected;
    } cases[] = {
        {0.0f, 0x808080},  // halfway between texel 1 (wrapped) and texel 0
        {0.25f, 0x000000}, // centre of texel 0
        {0.75f, 0xFFFFFF}, // centre of texel 1
        {-7.5f, 0x808080}, // the middle of the texture, many periods away
        {1.125f, 0x404040},
    };
    for (const Case& c : cases) {
        Image image(8, 8, PixelFormat::XRGB8888);
        Device device(GetParam(), image.surface());
        device.SetRenderState(kTextureMag, kFilterLinear);
        device.SetRenderState(kTextureMapBlend, kTexBlendDecal);
        device.SetTexture(&texture);
        draw_fan(device, quad(0, 0, 8, 8, 0xFFFFFFFFu, c.u, 0.5f, c.u, 0.5f));
        EXPECT_EQ(image.at(3, 3), c.expected) << "u " << c.u;
    }
}

// Every texture format, read back through a quad that puts one texel
// centre on each pixel centre; the last texel sits at the very end of the
// texture's memory.
TEST_P(Texturing, TextureFormatsDecodeToTheirColours) {
    struct Case {
        PixelFormat format;
        uint32_t raw[6];
        uint32_t expected[6];
    } cases[] = {
        {PixelFormat::XRGB8888,
         {0x12345678, 0xFF000000, 0x00FFFFFF, 1, 2, 0xAB89CDEF},
         {0x345678, 0x000000, 0xFFFFFF, 1, 2, 0x89CDEF}},
        {PixelFormat::ARGB8888,
         {0x12345678, 0xFF000000, 0x00FFFFFF, 1, 2, 0xAB89CDEF},
         {0x345678, 0x000000, 0xFFFFFF, 1, 2, 0x89CDEF}},
        {PixelFormat::RGB888,
         {0x332211, 0x000000, 0xFFFFFF, 0x010203, 0x800000, 0x0000FE},
         {0x332211, 0x000000, 0xFFFFFF, 0x010203, 0x800000, 0x0000FE}},
        {PixelFormat::RGB565,
         {0xF81F, 0x07E0, 0x8410, 0x0000, 0xFFFF, 0x0821},
         {0xFF00FF, 0x00FF00, 0x848284, 0x000000, 0xFFFFFF, 0x080408}},
        {PixelFormat::XRGB1555,
         {0x7C00, 0x03E0, 0x4210, 0x0000, 0xFFFF, 0x0421},
         {0xFF0000, 0x00FF00, 0x848484, 0x000000, 0xFFFFFF, 0x080808}},
        {PixelFormat::ARGB1555,
         {0xFC00, 0x83E0, 0xC210, 0x8000, 0xFFFF, 0x8421},
         {0xFF0000, 0x00FF00, 0x848484, 0x000000, 0xFFFFFF, 0x080808}},
    };
    for (const Case& c : cases) {
        Image texels(3, 2, c.format);
        for (int k = 0; k < 6; ++k)
            texels.set(k % 3, k / 3, c.raw[k]);
        Texture texture{texels.surface()};
        Image image(8, 8, PixelFormat::XRGB8888);
        Device device(GetParam(), image.surface());
        device.SetTexture(&texture); // MODULATE by opaque white
        draw_fan(device, quad(-0.5f, -0.5f, 2.5f, 1.5f, 0xFFFFFFFFu, 0, 0, 1, 1));
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(image.at(k % 3, k / 3), c.expected[k])
                << "format " << int(c.format) << " texel " << k;
    }
}

TEST_P(Texturing, PalettisedTextureReadsThroughItsPalette) {
    Palette palette;
    PaletteEntry entries[256] = {};
    entries[3] = {0x10, 0x20, 0x30, 0};
    entries[200] = {0xFF, 0x00, 0x80, 0};
    entries[7] = {0x01, 0x02, 0x03, 0};
    entries[255] = {0xFE, 0xFD, 0xFC, 0};
    palette.SetEntries(0, entries, 256);
    Image texels(2, 2, PixelFormat::Pal8);
    texels.set(0, 0, 3);
    texels.set(1, 0, 200);
    texels.set(0, 1, 7);
    texels.set(1, 1, 255);
    Texture texture{texels.surface(), &palette};
    Image image(8, 8, PixelFormat::XRGB8888);
    Device device(GetParam(), image.surface());
    device.SetTexture(&texture);
    draw_fan(device, quad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFFu, 0, 0, 1, 1));
    EXPECT_EQ(image.at(0, 0), 0x102030u);
    EXPECT_EQ(image.at(1, 0), 0xFF0080u);
    EXPECT_EQ(image.at(0, 1), 0x010203u);
    EXPECT_EQ(image.at(1, 1), 0xFEFDFCu);

    // A later change of the palette shows in the next draw.
    PaletteEntry green{0, 0xFF, 0, 0};
    palette.SetEntries(3, &green, 1);
    draw_fan(device, quad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFFu, 0, 0, 1, 1));
    EXPECT_EQ(image.at(0, 0), 0x00FF00u);
}

// Texture blend modes: rgb and the alpha that then drives a SRCALPHA blend
// over a black target, so alpha shows as a scale of the colour.
TEST_P(Texturing, TextureBlendModes) {
    struct Case {
        uint32_t mode;
        PixelFormat format;
        uint32_t texel, diffuse, expected;
    } cases[] = {
        // rgb = texture x diffuse; alpha of an alpha-less texture: diffuse's
        {kTexBlendModulate, PixelFormat::XRGB8888, 0x808080, 0xFF804020, 0x402010},
        {kTexBlendModulate, PixelFormat::XRGB8888, 0xFFFFFF, 0x80FFFFFF, 0x808080},
        // ... and with texture alpha, the texture's alone
        {kTexBlendModulate, PixelFormat::ARGB8888, 0x80FFFFFF, 0x00FFFFFF, 0x808080},
        {kTexBlendModulateAlpha, PixelFormat::ARGB8888, 0x80FFFFFF, 0x80FFFFFF, 0x404040},
        {kTexBlendDecal, PixelFormat::XRGB8888, 0x123456, 0x00000000, 0x123456},
        {kTexBlendCopy, PixelFormat::XRGB8888, 0x123456, 0x00000000, 0x123456},
        {kTexBlendDecal, PixelFormat::ARGB8888, 0x80FFFFFF, 0xFF000000, 0x808080},
        // rgb = lerp(diffuse, texture, texture alpha), alpha = diffuse's
        {kTexBlendDecalAlpha, PixelFormat::ARGB8888, 0x80FF0000, 0xFF0000FF, 0x80007F},
    };
    for (const Case& c : cases) {
        Image texels(1, 1, c.format);
        texels.set(0, 0, c.texel);
        Texture texture{texels.surface()};
        Image image(8, 8, PixelFormat::XRGB8888);
        Device device(GetParam(), image.surface());
        device.SetRenderState(kTextureMapBlend, c.mode);
        device.SetRenderState(kAlphaBlendEnable, 1);
        device.SetRenderState(kSrcBlend, kBlendSrcAlpha);
        device.SetRenderState(kDestBlend, kBlendInvSrcAlpha);
        device.SetTexture(&texture);
        draw_fan(device, quad(0, 0, 8, 8, c.diffuse));
        EXPECT_EQ(image.at(4, 4), c.expected)
            << "mode " << c.mode << " texel " << std::hex << c.texel;
    }
}

TEST_P(Texturing, PerspectiveCorrectTextureCoordinates) {
    // u from 0 to 1 across 8 pixels, the right side four times nearer: the
    // middle pixel samples u = 0.5 * 4 / (0.5 + 0.5 * 4) = 0.8, texel 12 of 16.
    Image texels(16, 1, PixelFormat::XRGB8888);
    for (int i = 0; i < 16; ++i)
        texels.set(i, 0, static_cast<uint32_t>(i));
    Texture texture{texels.surface()};
    Image image(8, 2, PixelFormat::XRGB8888);
    Device device(GetParam(), image.surface());
    device.SetTexture(&texture);
    device.SetRenderState(kTextureMapBlend, kTexBlendDecal);
    std::vector<TLVertex> q = {vertex(0, 0, ~0u, 0, 0, 0, 1), vertex(8, 0, ~0u, 1, 0, 0, 4),
                               vertex(8, 2, ~0u, 1, 1, 0, 4), vertex(0, 2, ~0u, 0, 1, 0, 1)};
    draw_fan(device, q);
    EXPECT_EQ(image.at(4, 0), 12u);
}

INSTANTIATE_TEST_SUITE_P(AllBackends, Texturing, ::testing::ValuesIn(kBackends),
                         backend_param_name<::testing::TestParamInfo<Backend>>);

} // namespace
} // namespace zv::raster::testing
