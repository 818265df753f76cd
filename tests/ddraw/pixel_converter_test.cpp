// The vector loops of the pixel conversions against the per-pixel loops:
// every byte of the destination, padding included, over random pixels, widths
// that leave every length of row end and pitches that are not whole pixels.
#include "ddraw/pixel_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace zv::ddraw {

// Static, yet found by argument lookup: test names and failures show levels
// by name, not as bytes.
static const char* LevelName(SimdLevel level) {
    switch (level) {
    case SimdLevel::Scalar:
        return "Scalar";
    case SimdLevel::Sse2:
        return "Sse2";
    case SimdLevel::Avx2:
        return "Avx2";
    case SimdLevel::Avx512:
        return "Avx512";
    }
    return "?";
}

static void PrintTo(SimdLevel level, std::ostream* out) {
    *out << LevelName(level);
}

} // namespace zv::ddraw

namespace {

using zv::ddraw::FastestSimdLevel;
using zv::ddraw::FormatFromDescription;
using zv::ddraw::LevelName;
using zv::ddraw::Palette8Description;
using zv::ddraw::PixelConverter;
using zv::ddraw::PixelFormat;
using zv::ddraw::RgbDescription;
using zv::ddraw::SimdLevel;

const PixelFormat kRgb565 = *FormatFromDescription(RgbDescription(16, 0xF800, 0x07E0, 0x1F));
const PixelFormat kXrgb = *FormatFromDescription(RgbDescription(32, 0xFF0000, 0xFF00, 0xFF));
const PixelFormat kArgb =
    *FormatFromDescription(RgbDescription(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
const PixelFormat kPalette8 = *FormatFromDescription(Palette8Description());

struct Conversion {
    const char* name;
    PixelFormat from;
    PixelFormat to;
    // The levels that have a vector loop for the pair.
    SimdLevel narrowest = SimdLevel::Scalar;
    SimdLevel widest = SimdLevel::Scalar;
};

// Test names and failures show the conversion by name, not as bytes.
void PrintTo(const Conversion& conversion, std::ostream* out) {
    *out << conversion.name;
}

const Conversion kVectorised[] = {
    {"Rgb565ToXrgb", kRgb565, kXrgb, SimdLevel::Sse2, SimdLevel::Avx2},
    {"Rgb565ToArgb", kRgb565, kArgb, SimdLevel::Sse2, SimdLevel::Avx2},
    {"XrgbToRgb565", kXrgb, kRgb565, SimdLevel::Sse2, SimdLevel::Avx2},
    {"ArgbToRgb565", kArgb, kRgb565, SimdLevel::Sse2, SimdLevel::Avx2},
    {"Palette8ToXrgb", kPalette8, kXrgb, SimdLevel::Avx512, SimdLevel::Avx512},
    {"Palette8ToArgb", kPalette8, kArgb, SimdLevel::Avx512, SimdLevel::Avx512},
    {"Palette8ToRgb565", kPalette8, kRgb565, SimdLevel::Avx512, SimdLevel::Avx512},
};

const SimdLevel kVectorLevels[] = {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512};

// A palette shorter than 256 entries, so that some indices read as black.
std::vector<PALETTEENTRY> RandomPalette(std::mt19937& random) {
    std::vector<PALETTEENTRY> palette(200);
    for (PALETTEENTRY& entry : palette) {
        const uint32_t bits = random();
        entry = {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8),
                 static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 24)};
    }
    return palette;
}

// Offset of the first byte that differs, -1 when none does.
ptrdiff_t FirstDifference(const std::vector<std::byte>& a, const std::vector<std::byte>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<ptrdiff_t>(i);
    return -1;
}

class VectorConversion : public testing::TestWithParam<std::tuple<Conversion, SimdLevel>> {};

TEST_P(VectorConversion, GivesThePerPixelResultByteForByte) {
    const auto& [conversion, level] = GetParam();
    if (level > FastestSimdLevel())
        GTEST_SKIP() << "this CPU does not run " << LevelName(level);
    std::mt19937 random(20261212);
    const std::vector<PALETTEENTRY> palette = RandomPalette(random);
    PixelConverter reference, vector;
    reference.LimitSimdLevel(SimdLevel::Scalar);
    vector.LimitSimdLevel(level);
    ASSERT_TRUE(reference.Prepare(conversion.from, conversion.to, palette));
    ASSERT_TRUE(vector.Prepare(conversion.from, conversion.to, palette));
    ASSERT_EQ(reference.Level(), SimdLevel::Scalar);
    ASSERT_EQ(vector.Level(), level);

    std::vector<int> widths;
    for (int width = 1; width <= 67; ++width)
        widths.push_back(width);
    widths.insert(widths.end(), {127, 128, 129, 640, 1001, 1920});
    const int inBytes = conversion.from.bytesPerPixel, outBytes = conversion.to.bytesPerPixel;
    constexpr int kHeight = 3;
    for (int width : widths) {
        // Pitches that put every row at a different alignment.
        const ptrdiff_t inPitch = width * inBytes + 1 + width % 3;
        const ptrdiff_t outPitch = width * outBytes + 3;
        std::vector<std::byte> source(inPitch * kHeight);
        for (std::byte& byte : source)
            byte = static_cast<std::byte>(random());
        std::vector<std::byte> expected(outPitch * kHeight, std::byte{0xA5});
        std::vector<std::byte> actual = expected;
        reference.Convert(source.data(), inPitch, expected.data(), outPitch, width, kHeight);
        vector.Convert(source.data(), inPitch, actual.data(), outPitch, width, kHeight);
        EXPECT_EQ(FirstDifference(expected, actual), -1) << "width " << width;
    }
}

// Every level that has a vector loop for the pair.
std::vector<std::tuple<Conversion, SimdLevel>> VectorLoops() {
    std::vector<std::tuple<Conversion, SimdLevel>> loops;
    for (const Conversion& conversion : kVectorised)
        for (SimdLevel level : kVectorLevels)
            if (conversion.narrowest <= level && level <= conversion.widest)
                loops.emplace_back(conversion, level);
    return loops;
}

INSTANTIATE_TEST_SUITE_P(AllLevels, VectorConversion, testing::ValuesIn(VectorLoops()),
                         [](const testing::TestParamInfo<VectorConversion::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    LevelName(std::get<1>(info.param));
                         });

// Widening rounds to the nearest 8-bit value, v * 255 / (2^bits - 1), which is
// not what repeating the top bits gives for some values; narrowing keeps the
// top bits. Every level gives the same, in the vector loop and at the row end.
TEST(PixelConversionRounding, IsTheSameAtEveryLevel) {
    struct Case {
        const char* name;
        PixelFormat from;
        uint32_t in;
        PixelFormat to;
        uint32_t out;
    };
    const Case cases[] = {
        {"565 black", kRgb565, 0x0000, kXrgb, 0x00000000},
        {"565 white", kRgb565, 0xFFFF, kXrgb, 0x00FFFFFF},
        {"565 white into argb is opaque", kRgb565, 0xFFFF, kArgb, 0xFFFFFFFF},
        // Repeating the top bits would give 24, 44 and 198.
        {"565 red 3", kRgb565, 3 << 11, kXrgb, 0x00190000},
        {"565 green 11", kRgb565, 11 << 5, kXrgb, 0x00002D00},
        {"565 blue 24", kRgb565, 24, kXrgb, 0x000000C5},
        {"565 grey", kRgb565, 0x8410, kXrgb, 0x00848284},
        {"xrgb white", kXrgb, 0x00FFFFFF, kRgb565, 0xFFFF},
        {"xrgb just below one step", kXrgb, 0x00070307, kRgb565, 0x0000},
        {"xrgb one step", kXrgb, 0x00080408, kRgb565, 0x0821},
        {"argb alpha is dropped", kArgb, 0x80123456, kRgb565, 0x11AA},
    };
    constexpr int kWidth = 37;
    for (const Case& c : cases) {
        for (SimdLevel level :
             {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
            if (level > FastestSimdLevel())
                continue;
            PixelConverter converter;
            converter.LimitSimdLevel(level);
            ASSERT_TRUE(converter.Prepare(c.from, c.to, {}));
            std::vector<std::byte> source(kWidth * c.from.bytesPerPixel);
            for (int x = 0; x < kWidth; ++x)
                std::memcpy(&source[x * c.from.bytesPerPixel], &c.in, c.from.bytesPerPixel);
            std::vector<std::byte> target(kWidth * c.to.bytesPerPixel);
            converter.Convert(source.data(), 0, target.data(), 0, kWidth, 1);
            for (int x = 0; x < kWidth; ++x) {
                uint32_t out = 0;
                std::memcpy(&out, &target[x * c.to.bytesPerPixel], c.to.bytesPerPixel);
                EXPECT_EQ(out, c.out) << c.name << " at " << LevelName(level) << ", pixel " << x;
            }
        }
    }
}

// Other pairs keep to the per-pixel loops whatever the CPU runs.
TEST(PixelConversionLevel, IsScalarForPairsWithoutVectorLoops) {
    const PixelFormat rgb555 = *FormatFromDescription(RgbDescription(16, 0x7C00, 0x03E0, 0x1F));
    const PixelFormat rgb24 = *FormatFromDescription(RgbDescription(24, 0xFF0000, 0xFF00, 0xFF));
    const PixelFormat bgr32 = *FormatFromDescription(RgbDescription(32, 0xFF, 0xFF00, 0xFF0000));
    const PixelFormat rgb332 = *FormatFromDescription(RgbDescription(8, 0xE0, 0x1C, 0x03));
    const Conversion cases[] = {
        {"555 to xrgb", rgb555, kXrgb},          {"565 to 24-bit", kRgb565, rgb24},
        {"xrgb to argb", kXrgb, kArgb},          {"bgr to 565", bgr32, kRgb565},
        {"palette to 3-3-2", kPalette8, rgb332}, {"565 to itself", kRgb565, kRgb565},
    };
    for (const Conversion& c : cases) {
        PixelConverter converter;
        ASSERT_TRUE(converter.Prepare(c.from, c.to, {})) << c.name;
        EXPECT_EQ(converter.Level(), SimdLevel::Scalar) << c.name;
    }
    // Palettes have vector loops only with byte permutes.
    for (SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2}) {
        PixelConverter converter;
        converter.LimitSimdLevel(level);
        ASSERT_TRUE(converter.Prepare(kPalette8, kXrgb, {}));
        EXPECT_EQ(converter.Level(), SimdLevel::Scalar) << LevelName(level);
    }
}

} // namespace
