/*
 * Tests the decoder against the writer and against hand-built files. DibRoundTrip encodes each
 * Variant, a picture plus a BmpFormat across depths, header kinds, top-down rows, short tables,
 * RLE and bit-field masks. It then decodes it and compares size, stride, table, masks, every pixel
 * through both read functions, and zeroed row padding. The same variants then require every prefix
 * to be refused. DibFixture pins exact byte layouts assembled with test::Bytes and InfoFile.
 * DibFile runs LoadDibFile on a per-test temporary directory holding real files and objects that
 * are not regular files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "bmp/bmp_writer.h"
#include "bmp_bytes.h"
#include "dib/dib.h"

namespace zv {
namespace {

using bmp::BmpCompression;
using bmp::BmpFormat;
using bmp::BmpHeader;
using bmp::BmpPicture;
using test::Bytes;

// Distinct colours for every index, so comparing colours compares indices.
uint32_t PaletteColour(uint32_t i) {
    // Index 1 gives 0x213345 and index 2 gives 0x22364A; the mask keeps the result within 24 bits.
    return (i * 0x010305u + 0x203040u) & 0xFFFFFF;
}

// The palette always has 2^bpp entries, even when colours is smaller. Pixels use (x*7 + y*3 + x*y)
// mod colours, so a short colorsUsed table still covers every index drawn. For example, (2, 1)
// gives 19 mod 16 = 3.
BmpPicture IndexedPicture(int width, int height, int bpp, uint32_t colours) {
    BmpPicture p{width, height, {}, {}};
    for (uint32_t i = 0; i < (1u << bpp); ++i)
        p.palette.push_back(PaletteColour(i));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back((x * 7 + y * 3 + x * y) % colours);
    return p;
}

// Long runs, short literals, alternating pairs, zero stretches longer than
// 255, an all-zero row between others and zeros up to the end, so RLE
// encoding uses every kind of run and escape (delta across rows included).
BmpPicture RlePicture(int bpp) {
    const int width = 300, height = 8;
    // top is the largest index for the depth, 15 at 4 bpp, and the varying values are reduced with
    // % (top + 1) to stay within it.
    const uint32_t top = (1u << bpp) - 1;
    BmpPicture p{width, height, {}, std::vector<uint32_t>(width * height, 0)};
    for (uint32_t i = 0; i <= top; ++i)
        p.palette.push_back(PaletteColour(i));
    auto set = [&](int x, int y, uint32_t v) { p.pixels[y * width + x] = v; };
    // Row 0 alternates 9 and 5 for 100 pixels. Row 2 holds 260 threes, more than one run can
    // carry, then varying values. Row 3 repeats groups of three 2s and three 1s. Row 7 ends in ten
    // 4s. Row 5 is left entirely zero.
    for (int x = 0; x < width; ++x) {
        if (x < 100)
            set(x, 0, x % 2 ? 5 : 9);
        set(x, 2, x < 260 ? 3 : (x % 5) % (top + 1));
        set(x, 3, (x / 3) % 2 ? 1 : 2);
        if (x >= 290)
            set(x, 7, 4);
    }
    set(150, 1, 6);
    for (int x = 50; x < 59; ++x)
        set(x, 4, (x * 5 + 1) % (top + 1));
    set(1, 6, 7);
    set(40, 6, 8);
    return p;
}

// Channel values that survive every mask width used below unchanged would be
// too few to find mistakes, so the expectation reduces each channel the way a
// bit-field reader must: keep the top bits, then repeat them.
uint32_t ThroughField(uint32_t value8, uint32_t mask) {
    const int bits = std::popcount(mask);
    if (bits >= 8)
        return value8;
    const uint32_t kept = value8 >> (8 - bits);
    // For mask 0xF800, 5 bits: 0x84 keeps 0x10 and becomes 0x80 | 0x04 = 0x84, and 0xFF becomes
    // 0xF8 | 0x07 = 0xFF. With 4 bits, kept is simply repeated, so 0xA0 becomes 0xAA. The masks
    // used here have 4 to 10 bits.
    return (kept << (8 - bits) | kept >> (2 * bits - 8)) & 0xFF;
}

BmpPicture RgbPicture(int width, int height) {
    BmpPicture p{width, height, {}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(((x * 57 + y * 13) & 0xFF) << 16 | ((x * 91 + y * 151) & 0xFF) << 8 |
                               ((255 - x * 31 - y * 17) & 0xFF));
    return p;
}

struct Variant {
    const char* name;
    BmpPicture picture;
    BmpFormat format;
};

std::string VariantName(const testing::TestParamInfo<Variant>& info) {
    return info.param.name;
}
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

std::vector<Variant> Variants() {
    using enum BmpHeader;
    using enum BmpCompression;
    // Each picture is shared by several formats, so variants with the same picture differ only in
    // encoding.
    const BmpPicture one = IndexedPicture(5, 3, 1, 2);
    const BmpPicture four = IndexedPicture(5, 3, 4, 16);
    // Width 13 at 8 bpp needs 13 bytes padded to 16; Bpp1Wide's 33 columns need 5 bytes padded to
    // 8, crossing a 32-bit word.
    const BmpPicture eight = IndexedPicture(13, 3, 8, 256);
    const BmpPicture rgb = RgbPicture(5, 3);
    return {
        {"Bpp1", one, {.bitsPerPixel = 1}},
        {"Bpp1TopDown", one, {.bitsPerPixel = 1, .topDown = true}},
        {"Bpp1Core", one, {.bitsPerPixel = 1, .header = Core}},
        {"Bpp1Wide", IndexedPicture(33, 2, 1, 2), {.bitsPerPixel = 1}},
        {"Bpp4", four, {.bitsPerPixel = 4}},
        {"Bpp4Core", four, {.bitsPerPixel = 4, .header = Core}},
        {"Bpp4ShortTable", IndexedPicture(5, 3, 4, 5), {.bitsPerPixel = 4, .colorsUsed = 5}},
        {"Bpp8", eight, {.bitsPerPixel = 8}},
        {"Bpp8TopDown", eight, {.bitsPerPixel = 8, .topDown = true}},
        {"Bpp8Core", eight, {.bitsPerPixel = 8, .header = Core}},
        {"Bpp8V4", eight, {.bitsPerPixel = 8, .header = V4}},
        {"Bpp8V5TopDown", eight, {.bitsPerPixel = 8, .header = V5, .topDown = true}},
        {"Bpp8ShortTable", IndexedPicture(5, 3, 8, 7), {.bitsPerPixel = 8, .colorsUsed = 7}},
        {"Rle8", RlePicture(8), {.bitsPerPixel = 8, .compression = Rle8}},
        {"Rle8SkipZero",
         RlePicture(8),
         {.bitsPerPixel = 8, .compression = Rle8, .rleSkipZero = true}},
        {"Rle8V5ShortTable",
         RlePicture(4),
         {.bitsPerPixel = 8,
          .header = V5,
          .compression = Rle8,
          .colorsUsed = 16,
          .rleSkipZero = true}},
        {"Rle4", RlePicture(4), {.bitsPerPixel = 4, .compression = Rle4}},
        {"Rle4SkipZero",
         RlePicture(4),
         {.bitsPerPixel = 4, .compression = Rle4, .rleSkipZero = true}},
        {"Rle4V4", RlePicture(4), {.bitsPerPixel = 4, .header = V4, .compression = Rle4}},
        {"Rle4OddWidth", IndexedPicture(7, 5, 4, 16), {.bitsPerPixel = 4, .compression = Rle4}},
        {"Bpp16", rgb, {.bitsPerPixel = 16}},
        {"Bpp16TopDown", rgb, {.bitsPerPixel = 16, .topDown = true}},
        {"Bpp16Fields565",
         rgb,
         {.bitsPerPixel = 16,
          .compression = BitFields,
          .redMask = 0xF800,
          .greenMask = 0x07E0,
          .blueMask = 0x001F}},
        {"Bpp16Fields565V4",
         rgb,
         {.bitsPerPixel = 16,
          .header = V4,
          .compression = BitFields,
          .redMask = 0xF800,
          .greenMask = 0x07E0,
          .blueMask = 0x001F}},
        {"Bpp16Fields444V5",
         rgb,
         {.bitsPerPixel = 16,
          .header = V5,
          .compression = BitFields,
          .redMask = 0x0F00,
          .greenMask = 0x00F0,
          .blueMask = 0x000F}},
        {"Bpp24", rgb, {.bitsPerPixel = 24}},
        {"Bpp24TopDown", rgb, {.bitsPerPixel = 24, .topDown = true}},
        {"Bpp24Core", rgb, {.bitsPerPixel = 24, .header = Core}},
        {"Bpp24V5", rgb, {.bitsPerPixel = 24, .header = V5}},
        {"Bpp32", rgb, {.bitsPerPixel = 32}},
        {"Bpp32TopDown", rgb, {.bitsPerPixel = 32, .topDown = true}},
        {"Bpp32FieldsSwapped",
         rgb,
         {.bitsPerPixel = 32,
          .compression = BitFields,
          .redMask = 0x0000FF,
          .greenMask = 0x00FF00,
          .blueMask = 0xFF0000}},
        {"Bpp32Fields101010V4",
         rgb,
         {.bitsPerPixel = 32,
          .header = V4,
          .compression = BitFields,
          .redMask = 0x3FF00000,
          .greenMask = 0x000FFC00,
          .blueMask = 0x000003FF}},
    };
}

class DibRoundTrip : public testing::TestWithParam<Variant> {};

TEST_P(DibRoundTrip, DecodesToThePictureItWasWrittenFrom) {
    const Variant& v = GetParam();
    const std::vector<uint8_t> file = bmp::EncodeBmp(v.picture, v.format);
    Dib dib;
    ASSERT_EQ(DecodeDib(file, dib), DibError::None);

    EXPECT_EQ(dib.width, v.picture.width);
    EXPECT_EQ(dib.height, v.picture.height);
    EXPECT_EQ(dib.bitsPerPixel, v.format.bitsPerPixel);
    // Bits per row round up to whole 32-bit words; 5 pixels at 24 bpp give (120 + 31) / 32 * 4 =
    // 16 bytes.
    EXPECT_EQ(dib.stride, (v.picture.width * v.format.bitsPerPixel + 31) / 32 * 4);
    ASSERT_EQ(dib.bits.size(), size_t{dib.stride} * dib.height);

    const bool indexed = v.format.bitsPerPixel <= 8;
    // Indexed formats expect colorsUsed entries when it is set, otherwise 2^bpp entries;
    // direct-colour formats expect no table.
    const size_t tableSize = !indexed              ? 0
                             : v.format.colorsUsed ? v.format.colorsUsed
                                                   : 1u << v.format.bitsPerPixel;
    ASSERT_EQ(dib.colorTable.size(), tableSize);
    for (size_t i = 0; i < tableSize; ++i) {
        const DibRgbQuad& q = dib.colorTable[i];
        // Each quad is compared as 0xRRGGBB against the source palette, and its reserved byte must
        // be zero.
        EXPECT_EQ(uint32_t{q.red} << 16 | q.green << 8 | q.blue, v.picture.palette[i])
            << "entry " << i;
        EXPECT_EQ(q.reserved, 0);
    }

    // Without BitFields, 16 bpp must report 5-5-5 masks and 32 bpp 8-8-8 masks; 24 bpp and indexed
    // formats report all masks as zero.
    uint32_t red = 0, green = 0, blue = 0;
    if (v.format.compression == BmpCompression::BitFields) {
        red = v.format.redMask, green = v.format.greenMask, blue = v.format.blueMask;
    } else if (v.format.bitsPerPixel == 16) {
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    } else if (v.format.bitsPerPixel == 32) {
        red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    }
    EXPECT_EQ(dib.redMask, red);
    EXPECT_EQ(dib.greenMask, green);
    EXPECT_EQ(dib.blueMask, blue);

    // Only 16 and 32 bpp pass through masks, so only there is each expected channel reduced by
    // ThroughField; 24 bpp keeps whole bytes.
    const bool masked = v.format.bitsPerPixel == 16 || v.format.bitsPerPixel == 32;
    std::vector<uint32_t> row(dib.width);
    for (int y = 0; y < dib.height; ++y) {
        DibRowToXrgb(dib, y, row.data());
        for (int x = 0; x < dib.width; ++x) {
            // Both the picture and the decoder are addressed by the same (x, y), so top-down and
            // bottom-up files must give identical rows.
            const uint32_t source = v.picture.at(x, y);
            uint32_t expected = indexed ? v.picture.palette[source] : source;
            if (masked)
                expected = ThroughField(source >> 16 & 0xFF, red) << 16 |
                           ThroughField(source >> 8 & 0xFF, green) << 8 |
                           ThroughField(source & 0xFF, blue);
            ASSERT_EQ(row[x], expected) << "pixel " << x << "," << y;
            ASSERT_EQ(DibPixelXrgb(dib, x, y), expected) << "pixel " << x << "," << y;
        }
        // Bytes past the ceil(width * bpp / 8) used bytes must be zero; 5 pixels at 4 bpp use 3
        // bytes of a 4-byte stride.
        const size_t usedBytes =
            (size_t{static_cast<uint32_t>(dib.width)} * dib.bitsPerPixel + 7) / 8;
        for (size_t i = usedBytes; i < dib.stride; ++i)
            EXPECT_EQ(dib.Row(y)[i], 0) << "padding of row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, DibRoundTrip, testing::ValuesIn(Variants()), VariantName);

// Every proper prefix of a valid file must be refused, whatever the layout.
TEST_P(DibRoundTrip, RefusesEveryTruncation) {
    const Variant& v = GetParam();
    const std::vector<uint8_t> file = bmp::EncodeBmp(v.picture, v.format);
    // Every size from 0 up to one byte short of the whole file is tried.
    for (size_t size = 0; size < file.size(); ++size) {
        Dib dib;
        // first(size) views the prefix in place, so no truncated copy is built.
        ASSERT_NE(DecodeDib(std::span(file).first(size), dib), DibError::None)
            << "prefix of " << size << " bytes";
        EXPECT_TRUE(dib.bits.empty() && dib.colorTable.empty() && dib.width == 0);
    }
}

// Fixtures below are assembled by hand, so they pin the decoder to the file
// format rather than to our own writer.
std::vector<uint32_t> AllPixels(const Dib& dib) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x)
            pixels.push_back(DibPixelXrgb(dib, x, y));
    return pixels;
}

std::vector<uint8_t> TwoByTwo24() {
    Bytes b;
    // 70 = 14 + 40 + 16 bytes: two rows of 6 bytes, each padded to 8. Pixels start at 54, and the
    // size-image field also says 16.
    b.u8({'B', 'M'}).u32(70).u32(0).u32(54);
    b.u32(40).u32(2).u32(2).u16(1).u16(24).u32(0).u32(16).u32(2835).u32(2835).u32(0).u32(0);
    b.u8({0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0}); // bottom row: blue, green
    b.u8({0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}); // top row: red, white
    return b.data;
}

TEST(DibFixture, TwentyFourBitRowsAreBottomUpAndBgr) {
    Dib dib;
    ASSERT_EQ(DecodeDib(TwoByTwo24(), dib), DibError::None);
    // AllPixels lists the top row first, so the file's second row (red, white) comes before its
    // first row (blue, green).
    EXPECT_EQ(AllPixels(dib), (std::vector<uint32_t>{0xFF0000, 0xFFFFFF, 0x0000FF, 0x00FF00}));
}

TEST(DibFixture, WriterProducesTheCanonicalLayout) {
    const BmpPicture picture{2, 2, {}, {0xFF0000, 0xFFFFFF, 0x0000FF, 0x00FF00}};
    // Requiring the writer to produce these exact bytes ties the round-trip tests to a layout
    // checked by hand.
    EXPECT_EQ(bmp::EncodeBmp(picture, {.bitsPerPixel = 24}), TwoByTwo24());
}

TEST(DibFixture, Rle8RunsAbsoluteDeltaAndEscapes) {
    const std::vector<uint8_t> stream = {
        0x03, 0x01, 0x00, 0x03,
        0x02, 0x03, 0x02, 0x00, // row 0: run of three 1s, absolute 2 3 2 padded
        0x00, 0x00,             // end of line
        0x00, 0x02, 0x02, 0x01, // delta: skip row 1 and two pixels of row 2
        0x02, 0x03, 0x00, 0x00, // two 3s, end of line
        0x01, 0x01, 0x00, 0x01, // row 3: one 1, end of bitmap
    };
    Dib dib;
    ASSERT_EQ(
        DecodeDib(test::InfoFile(
                      {.width = 6, .height = 4, .bitCount = 8, .compression = 1, .colorsUsed = 4},
                      test::Table({0x000000, 0x102030, 0x405060, 0x708090}), stream),
                  dib),
        DibError::None);
    const uint32_t o = 0, a = 0x102030, b = 0x405060, c = 0x708090;
    // Top row first: the stream's row 3 (one 1) leads and its row 0 comes last. Row 1, jumped over
    // by the delta, stays index 0.
    EXPECT_EQ(AllPixels(dib), (std::vector<uint32_t>{a, o, o, o, o, o, //
                                                     o, o, c, c, o, o, //
                                                     o, o, o, o, o, o, //
                                                     a, a, a, b, c, b}));
    EXPECT_EQ(dib.bitsPerPixel, 8);
    EXPECT_EQ(dib.colorTable.size(), 4u);
}

TEST(DibFixture, Rle4AlternatingRunsAndOddAbsolute) {
    // A run of 5 with byte 0x12 alternates nibbles 1 and 2. The absolute 3 pixels take two bytes,
    // 0x31 0x20, which is already even, so no pad byte follows. Row 1 lists first because rows
    // print top first.
    const std::vector<uint8_t> stream = {
        0x05, 0x12, 0x00, 0x00,             // row 0: 1 2 1 2 1, end of line
        0x00, 0x03, 0x31, 0x20, 0x00, 0x01, // row 1: absolute 3 1 2, end of bitmap
    };
    Dib dib;
    ASSERT_EQ(
        DecodeDib(test::InfoFile(
                      {.width = 5, .height = 2, .bitCount = 4, .compression = 2, .colorsUsed = 4},
                      test::Table({0x000000, 0x111111, 0x222222, 0x333333}), stream),
                  dib),
        DibError::None);
    EXPECT_EQ(dib.bitsPerPixel, 4);
    EXPECT_EQ(AllPixels(dib),
              (std::vector<uint32_t>{0x333333, 0x111111, 0x222222, 0, 0, //
                                     0x111111, 0x222222, 0x111111, 0x222222, 0x111111}));
}

TEST(DibFixture, CoreHeaderWithThreeByteTable) {
    Bytes b;
    // The 12-byte core header stores width and height as 16-bit values, and each table entry is 3
    // bytes in blue, green, red order. The total is 14 + 12 + 6 header and table bytes plus two
    // 4-byte rows.
    b.u8({'B', 'M'}).u32(14 + 12 + 6 + 8).u32(0).u32(14 + 12 + 6);
    b.u32(12).u16(3).u16(2).u16(1).u16(1);
    b.u8({0x10, 0x20, 0x30, 0xC0, 0xB0, 0xA0}); // black-ish, white-ish as blue, green, red
    b.u8({0xA0, 0, 0, 0, 0x40, 0, 0, 0});       // bottom row 1 0 1, top row 0 1 0
    Dib dib;
    ASSERT_EQ(DecodeDib(b.data, dib), DibError::None);
    // 0xA0 is bits 101 and 0x40 is bits 010. The bottom row is written first, so the top row 0 1 0
    // is listed first; entry 0's bytes 10 20 30 read as 0x302010.
    EXPECT_EQ(AllPixels(dib),
              (std::vector<uint32_t>{0x302010, 0xA0B0C0, 0x302010, 0xA0B0C0, 0x302010, 0xA0B0C0}));
}

TEST(DibFixture, BitFieldChannelsScaleToFullRange) {
    struct Case {
        uint16_t pixel;
        uint32_t xrgb;
    };
    // 0x8410 splits into red 10000, green 100000 and blue 10000. These widen to 0x84, 0x82 and
    // 0x84 by repeating their top bits. 0x0821 gives 1 in each field, which widens to 0x08, 0x04
    // and 0x08.
    const Case cases[] = {
        {0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x8410, 0x848284},
        {0x0821, 0x080408}, {0xFFFF, 0xFFFFFF}, {0x0000, 0x000000},
    };
    Bytes masks, pixels;
    masks.u32(0xF800).u32(0x07E0).u32(0x001F);
    for (const Case& c : cases)
        pixels.u16(c.pixel);
    // Seven 16-bit pixels fill 14 bytes, and one more u16 pads the row to 16.
    pixels.u16(0); // row padding
    Dib dib;
    ASSERT_EQ(DecodeDib(test::InfoFile({.width = static_cast<int32_t>(std::size(cases)),
                                        .height = 1,
                                        .bitCount = 16,
                                        .compression = 3,
                                        .colorsUsed = 0},
                                       masks.data, pixels.data),
                        dib),
              DibError::None);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(DibPixelXrgb(dib, static_cast<int>(i), 0), cases[i].xrgb)
            << std::hex << cases[i].pixel;
}

// Three 1-bit pixels use the top three bits of 0xBF, which are 101. The decoder must zero the
// other bits and the three padding bytes, leaving 0xA0 0 0 0.
TEST(DibFixture, PaddingBitsFromTheFileAreCleared) {
    Dib dib;
    ASSERT_EQ(DecodeDib(test::InfoFile({.width = 3, .height = 1, .bitCount = 1, .colorsUsed = 2},
                                       test::Table({0x000000, 0xFFFFFF}), {0xBF, 0xFF, 0xFF, 0xFF}),
                        dib),
              DibError::None);
    EXPECT_EQ((std::vector<uint8_t>(dib.bits.begin(), dib.bits.end())),
              (std::vector<uint8_t>{0xA0, 0, 0, 0}));
    EXPECT_EQ(AllPixels(dib), (std::vector<uint32_t>{0xFFFFFF, 0x000000, 0xFFFFFF}));
}

TEST(DibFixture, ColoursUsedBeyondTheDepthKeepsTheFullTable) {
    Dib dib;
    // The file stores only two table entries; the decoded table is limited to 2^1 entries rather
    // than refused, and 0x40 reads as indices 0 then 1.
    ASSERT_EQ(DecodeDib(test::InfoFile({.width = 2, .height = 1, .bitCount = 1, .colorsUsed = 1000},
                                       test::Table({0x010203, 0xA0B0C0}), {0x40, 0, 0, 0}),
                        dib),
              DibError::None);
    ASSERT_EQ(dib.colorTable.size(), 2u);
    EXPECT_EQ(AllPixels(dib), (std::vector<uint32_t>{0x010203, 0xA0B0C0}));
}

TEST(DibFixture, IndexPastAShortTableReadsBlack) {
    Dib dib;
    // Index 200 points past a one-entry table; it decodes as colour 0 rather than failing.
    ASSERT_EQ(DecodeDib(test::InfoFile({.width = 2, .height = 1, .bitCount = 8, .colorsUsed = 1},
                                       test::Table({0xABCDEF}), {0, 200, 0, 0}),
                        dib),
              DibError::None);
    EXPECT_EQ(DibPixelXrgb(dib, 0, 0), 0xABCDEFu);
    EXPECT_EQ(DibPixelXrgb(dib, 1, 0), 0u);
}

class DibFile : public testing::Test {
protected:
    void SetUp() override {
        // Adding the random seed and test name keeps concurrent or repeated runs out of each
        // other's directories; TearDown removes the whole tree.
        dir_ = std::filesystem::temp_directory_path() /
               ("dib_tests_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(DibFile, LoadsAValidFile) {
    const auto path = dir_ / "ok.bmp";
    ASSERT_TRUE(bmp::WriteBinaryFile(path.string(), TwoByTwo24()));
    Dib dib;
    ASSERT_EQ(LoadDibFile(path, dib), DibError::None);
    EXPECT_EQ(AllPixels(dib), (std::vector<uint32_t>{0xFF0000, 0xFFFFFF, 0x0000FF, 0x00FF00}));
}

TEST_F(DibFile, FailsCleanlyOnPathsThatAreNotBitmaps) {
    ASSERT_TRUE(bmp::WriteBinaryFile((dir_ / "empty.bmp").string(), {}));
    ASSERT_TRUE(bmp::WriteBinaryFile((dir_ / "file").string(), TwoByTwo24()));
    // why is filled only for Unreadable failures, so the Truncated case expects the caller's text
    // to be untouched.
    const struct {
        std::filesystem::path path;
        DibError error;
        // Why it is unreadable; left as it was for any other error.
        const char* why;
    } cases[] = {
        {dir_ / "missing.bmp", DibError::Unreadable, "No such file or directory"},
        {dir_, DibError::Unreadable, "Is a directory"},
        {dir_ / "file" / "child.bmp", DibError::Unreadable, "Not a directory"},
        {"/dev/null", DibError::Unreadable, "not a regular file"},
        {"", DibError::Unreadable, "No such file or directory"},
        {dir_ / "empty.bmp", DibError::Truncated, "untouched"},
    };
    for (const auto& c : cases) {
        Dib dib;
        // Presetting width to 99 shows that LoadDibFile resets the Dib on every failure.
        dib.width = 99;
        std::string why = "untouched";
        EXPECT_EQ(LoadDibFile(c.path, dib, &why), c.error) << c.path;
        EXPECT_EQ(dib.width, 0) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
}

// A regular file that claims more bytes than it delivers: sysfs attributes
// report a page and hold a line. Empty when this system has none.
std::filesystem::path ShortReadingFile() {
    // Returns the first candidate that stat calls a regular file and whose single 8192-byte fread
    // yields fewer bytes than st_size.
    for (const char* candidate :
         {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling",
          "/sys/power/state", "/sys/kernel/uevent_seqnum"}) {
        struct stat info {};
        if (stat(candidate, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        std::FILE* file = std::fopen(candidate, "rb");
        if (file == nullptr)
            continue;
        char buffer[8192];
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        if (got < static_cast<size_t>(info.st_size))
            return candidate;
    }
    return {};
}

// Each object is made under the picture's own name in a folder of its own,
// as the program would meet it; none of them may block or be read as a file.
TEST_F(DibFile, RefusesPictureNamesThatAreNotRegularFiles) {
    namespace fs = std::filesystem;
    // Computed once; when it is empty the ShortReadingFile case cannot be made and is reported as
    // a failure.
    const fs::path shortReading = ShortReadingFile();
    const struct {
        const char* name;
        std::function<bool(const fs::path&)> make;
    } cases[] = {
        {"Directory", [](const fs::path& p) { return fs::create_directory(p); }},
        {"Fifo", [](const fs::path& p) { return mkfifo(p.c_str(), 0644) == 0; }},
        {"FifoThroughSymlink",
         [](const fs::path& p) {
             // The link is created before the fifo exists, so the loader meets a fifo only by
             // following a symbolic link.
             fs::path target = p.parent_path() / "fifo";
             fs::create_symlink(target, p);
             return mkfifo(target.c_str(), 0644) == 0;
         }},
        {"ZeroDevice", [](const fs::path& p) { return symlink("/dev/zero", p.c_str()) == 0; }},
        {"NullDevice", [](const fs::path& p) { return symlink("/dev/null", p.c_str()) == 0; }},
        {"Socket",
         [](const fs::path& p) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // snprintf copies the path into the fixed-size sun_path, cutting it off if it is
             // longer.
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             const bool bound =
                 fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             if (fd >= 0)
                 close(fd);
             return bound;
         }},
        {"DanglingSymlink",
         [](const fs::path& p) { return symlink("nowhere.bmp", p.c_str()) == 0; }},
        {"LoopingSymlink", [](const fs::path& p) { return symlink("Can1.bmp", p.c_str()) == 0; }},
        {"SymlinkPairLoop",
         [](const fs::path& p) {
             return symlink("other.bmp", p.c_str()) == 0 &&
                    symlink("Can1.bmp", (p.parent_path() / "other.bmp").c_str()) == 0;
         }},
        {"SymlinkToDirectory", [](const fs::path& p) { return symlink(".", p.c_str()) == 0; }},
        {"ShortReadingFile",
         [&](const fs::path& p) {
             return !shortReading.empty() && symlink(shortReading.c_str(), p.c_str()) == 0;
         }},
    };
    for (const auto& c : cases) {
        const fs::path folder = dir_ / c.name;
        fs::create_directories(folder);
        const fs::path picture = folder / "Can1.bmp";
        // Failure to create the object is reported and the case skipped, since decoding would then
        // test nothing.
        if (!c.make(picture)) {
            ADD_FAILURE() << c.name << ": cannot make the object on this system";
            continue;
        }
        Dib dib;
        dib.width = 99;
        std::string why;
        // Every such object must be refused as Unreadable with a non-empty reason and a reset Dib.
        EXPECT_EQ(LoadDibFile(picture, dib, &why), DibError::Unreadable) << c.name;
        EXPECT_EQ(dib.width, 0) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

} // namespace
} // namespace zv
