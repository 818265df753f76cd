// The centred square and its resampling, by the colours that must come out
// at chosen places for pictures of awkward shapes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dib/square.h"

namespace zv {
namespace {

// Opaque ARGB colours for painting inputs; the probes below compare only the low 24 bits, so the
// alpha byte never takes part in a check.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kBlack = 0xFF000000;

// Pixels are pushed row by row, so the pixel at (x, y) sits at index y * width + x, the layout
// CentredSquare is expected to read.
ArgbPicture Painted(int width, int height, std::function<uint32_t(int, int)> colour) {
    ArgbPicture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(colour(x, y));
    return p;
}

// Four quadrants of the centred square: red, green / blue, yellow; outside
// it, black margins that must not show.
ArgbPicture Quadrants(int width, int height) {
    // For 3001 x 97 the square is 97 and left is (3001 - 97) / 2 = 1452. Integer division rounds
    // the offset down, so an odd extra column or row falls on the right or bottom.
    const int square = std::min(width, height);
    const int left = (width - square) / 2, top = (height - square) / 2;
    return Painted(width, height, [=](int x, int y) {
        if (x < left || x >= left + square || y < top || y >= top + square)
            return kBlack;
        // With an odd square the middle line counts as right or bottom: for 97, offset 48 gives 96
        // < 97 (left) and 49 gives 98 >= 97 (right).
        const bool right = (x - left) * 2 >= square, bottom = (y - top) * 2 >= square;
        return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
    });
}

// One expected colour at (x, y) of the output square, as 0xRRGGBB, with each channel allowed to
// differ by up to tolerance.
struct Probe {
    int x, y;
    uint32_t rgb;
    int tolerance;
};

// side is the output's width and height; what labels failures through SCOPED_TRACE.
struct Case {
    std::string what;
    ArgbPicture picture;
    int side;
    std::vector<Probe> probes;
};

TEST(CentredSquare, ColoursLandWhereTheyBelong) {
    // Worked means: a checkerboard halved gives 127.5, hence 0x80 within 1. One white column in
    // each 3 x 3 block gives 255 / 3 = 85 = 0x55. Enlarging 2 x 2 to 4 puts (1, 0) at three
    // quarters red and one quarter green: 0xBF3F00.
    const std::vector<Case> cases = {
        {"1 x 1 fills the square",
         Painted(1, 1, [](int, int) { return kBlue; }),
         8,
         {{0, 0, 0x0000FF, 0}, {7, 7, 0x0000FF, 0}, {3, 5, 0x0000FF, 0}}},
        {"same size is copied",
         Painted(
             4, 4,
             [](int x, int y) { return 0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60); }),
         4,
         {{0, 0, 0x000000, 0}, {3, 0, 0xB40000, 0}, {1, 3, 0x3C00B4, 0}}},
        {"odd wide: the middle square, the extra column right",
         Painted(5, 3,
                 [](int x, int) {
                     // Columns 0 and 4 are black margins. Cropping to the middle 3 x 3 keeps only
                     // red, green and blue.
                     return x == 1 ? kRed : x == 2 ? kGreen : x == 3 ? kBlue : kBlack;
                 }),
         3,
         {{0, 1, 0xFF0000, 0}, {1, 1, 0x00FF00, 0}, {2, 2, 0x0000FF, 0}}},
        {"odd tall: the extra row at the bottom",
         Painted(2, 5,
                 [](int, int y) { return y == 1 || y == 2 ? kGreen
                                         : y == 0         ? kBlack
                                                          : kRed; }),
         2,
         {{0, 0, 0x00FF00, 0}, {1, 0, 0x00FF00, 0}, {0, 1, 0x00FF00, 0}, {1, 1, 0x00FF00, 0}}},
        {"very wide, shrunk",
         Quadrants(3001, 97),
         16,
         {{2, 2, 0xFF0000, 0}, {13, 2, 0x00FF00, 0}, {2, 13, 0x0000FF, 0}, {13, 13, 0xFFFF00, 0}}},
        {"very tall, enlarged",
         Quadrants(10, 1000),
         256,
         {{10, 10, 0xFF0000, 0},
          {245, 10, 0x00FF00, 0},
          {10, 245, 0x0000FF, 0},
          {245, 245, 0xFFFF00, 0}}},
        {"a one-pixel checkerboard halved is its mean",
         Painted(64, 64, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : kBlack; }),
         32,
         {{0, 0, 0x808080, 1}, {17, 9, 0x808080, 1}, {31, 31, 0x808080, 1}}},
        {"a third: every new pixel the mean of its own 3 x 3",
         Painted(9, 9, [](int x, int) { return x % 3 == 0 ? 0xFFFFFFFFu : kBlack; }),
         3,
         {{0, 0, 0x555555, 1}, {2, 2, 0x555555, 1}}},
        {"enlarged quadrants blend only at the seam",
         Quadrants(2, 2),
         4,
         {{0, 0, 0xFF0000, 0},
          {3, 0, 0x00FF00, 0},
          {0, 3, 0x0000FF, 0},
          {3, 3, 0xFFFF00, 0},
          {1, 0, 0xBF3F00, 1}}},
        {"alpha: half-clear red is halfway to white",
         Painted(3, 1, [](int x, int) { return x == 1 ? 0x80FF0000u : kBlack; }),
         1,
         {{0, 0, 0xFF7F7F, 1}}},
        {"alpha, unscaled",
         Painted(2, 2,
                 [](int x, int y) {
                     // The expectations require composition over white: alpha 0 becomes 0xFFFFFF,
                     // and 0x80000000 gives 255 * 127 / 255 = 127 per channel, 0x7F7F7F.
                     return y == 0 ? (x == 0 ? 0x00123456u : 0x80000000u) : 0xFF00FF00u;
                 }),
         2,
         {{0, 0, 0xFFFFFF, 0}, {1, 0, 0x7F7F7F, 0}, {0, 1, 0x00FF00, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> square = CentredSquare(c.picture, c.side);
        // A wrong size stops the whole test here, before the indexing below could read past the
        // end; later cases then do not run.
        ASSERT_EQ(square.size(), static_cast<size_t>(c.side) * c.side);
        for (const Probe& p : c.probes) {
            const uint32_t got = square[static_cast<size_t>(p.y) * c.side + p.x];
            // Shifts 16, 8 and 0 pick red, green and blue, each checked on its own.
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(int(got >> shift & 0xFF), int(p.rgb >> shift & 0xFF), p.tolerance)
                    << "at " << p.x << "," << p.y << ": " << std::hex << got;
        }
    }
}

TEST(CentredSquare, NothingFromNothing) {
    // Each of these inputs gives an empty result, not a padded square: no pixels, a side of 0, or
    // fewer pixels than width * height.
    const ArgbPicture empty;
    EXPECT_TRUE(CentredSquare(empty, 16).empty());
    const ArgbPicture one{1, 1, {kRed}};
    EXPECT_TRUE(CentredSquare(one, 0).empty());
    // Fewer pixels than the size claims.
    const ArgbPicture short_{4, 4, {kRed}};
    EXPECT_TRUE(CentredSquare(short_, 4).empty());
}

} // namespace
} // namespace zv
