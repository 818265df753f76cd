// Crisp enlargement of presented pixels: every pixel of the result is the
// source pixel it lies over, in the server's format, for each pixel size and
// scale, across the widths where the vector loop hands over to single
// pixels, and for changed rectangles at the picture's edges.
#include <backend/enlarge.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zv::backend::EnlargePixels;
using zv::backend::PixelLayout;

struct Format {
    const char* name;
    PixelLayout layout;
};

const Format kFormats[] = {
    {"8-bit palette indexes", {1, false}},
    {"16-bit 565", {2, false}},
    {"32-bit XRGB", {4, false}},
    {"32-bit XRGB on a 10-bit screen", {4, true}},
};

// A pixel value that differs from its neighbours in every byte.
uint32_t Pattern(int x, int y, uint32_t seed) {
    uint32_t value =
        static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    value ^= seed * 0xC2B2AE3Du;
    return value ^ value >> 15;
}

// Pixels of `bytes` bytes each, in rows `pitch` bytes apart.
struct Pixels {
    int width = 0, height = 0, bytes = 0, pitch = 0;
    std::vector<unsigned char> data;

    Pixels(int w, int h, int b, int padding = 0)
        : width(w), height(h), bytes(b), pitch(w * b + padding),
          data(static_cast<size_t>(pitch) * h, 0xA5) {}

    unsigned char* At(int x, int y) {
        return data.data() + static_cast<size_t>(y) * pitch + x * bytes;
    }
    uint32_t Get(int x, int y) const {
        uint32_t value = 0;
        std::memcpy(&value, data.data() + static_cast<size_t>(y) * pitch + x * bytes, bytes);
        return value;
    }
    void Set(int x, int y, uint32_t value) { std::memcpy(At(x, y), &value, bytes); }
    void Fill(uint32_t seed) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(x, y, Pattern(x, y, seed) & Mask());
    }
    uint32_t Mask() const { return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }
};

// What the server should hold for a source pixel, worked out channel by
// channel: a ten-bit channel keeps the eight bits on top and fills the two
// below from the top of the value, so that 0 stays 0 and 255 becomes 1023.
uint32_t Expected(uint32_t source, const PixelLayout& layout) {
    if (!layout.widenToTenBits)
        return source;
    uint32_t result = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const uint32_t eight = source >> (8 * channel) & 0xFF;
        const uint32_t ten = eight * 4 + eight / 64;
        result |= ten << (10 * channel);
    }
    return result;
}

// Where the enlarged picture differs from the source seen through blocks;
// empty when it does not. Padding at the end of each row must be untouched.
std::string Mismatch(const Pixels& source, const Pixels& enlarged, int scale,
                     const PixelLayout& layout) {
    for (int y = 0; y < enlarged.height; ++y) {
        for (int x = 0; x < enlarged.width; ++x) {
            const uint32_t wanted = Expected(source.Get(x / scale, y / scale), layout);
            if (enlarged.Get(x, y) != wanted)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                       std::to_string(enlarged.Get(x, y)) + ", not " + std::to_string(wanted);
        }
        const size_t end =
            static_cast<size_t>(y) * enlarged.pitch + enlarged.width * enlarged.bytes;
        for (size_t at = end; at < static_cast<size_t>(y + 1) * enlarged.pitch; ++at)
            if (enlarged.data[at] != 0xA5)
                return "row " + std::to_string(y) + " written past its end";
    }
    return {};
}

TEST(Enlarge, EveryPixelIsTheSourcePixelItLiesOver) {
    // Widths around the 16-byte steps of the vector loop for each pixel size.
    const int widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 421};
    for (const Format& format : kFormats)
        for (int scale : {1, 2, 3})
            for (int width : widths) {
                SCOPED_TRACE(std::string(format.name) + ", scale " + std::to_string(scale) +
                             ", width " + std::to_string(width));
                const int height = 3;
                Pixels source(width, height, format.layout.bytes, 3);
                source.Fill(static_cast<uint32_t>(width));
                Pixels enlarged(width * scale, height * scale, format.layout.bytes, 12);
                EnlargePixels(source.data.data(), source.pitch, enlarged.data.data(),
                              enlarged.pitch, width, height, format.layout, scale);
                EXPECT_EQ(Mismatch(source, enlarged, scale, format.layout), "");
            }
}

TEST(Enlarge, ChangedRectanglesAtTheEdgesUpdateOnlyTheirBlocks) {
    struct Change {
        const char* where;
        int left, top, right, bottom;
    };
    constexpr int kWidth = 37, kHeight = 23;
    const Change changes[] = {
        {"top-left pixel", 0, 0, 1, 1},
        {"right column", kWidth - 1, 0, kWidth, kHeight},
        {"bottom row", 0, kHeight - 1, kWidth, kHeight},
        {"bottom-right corner", kWidth - 5, kHeight - 3, kWidth, kHeight},
        {"odd block inside", 3, 5, 20, 6},
        {"everything", 0, 0, kWidth, kHeight},
    };
    for (const Format& format : kFormats)
        for (int scale : {1, 2, 3})
            for (const Change& change : changes) {
                SCOPED_TRACE(std::string(format.name) + ", scale " + std::to_string(scale) + ", " +
                             change.where);
                Pixels before(kWidth, kHeight, format.layout.bytes);
                before.Fill(1);
                Pixels enlarged(kWidth * scale, kHeight * scale, format.layout.bytes, 8);
                EnlargePixels(before.data.data(), before.pitch, enlarged.data.data(),
                              enlarged.pitch, kWidth, kHeight, format.layout, scale);

                // The source changes inside the rectangle only.
                Pixels after = before;
                Pixels changed(kWidth, kHeight, format.layout.bytes);
                changed.Fill(2);
                for (int y = change.top; y < change.bottom; ++y)
                    for (int x = change.left; x < change.right; ++x)
                        after.Set(x, y, changed.Get(x, y));
                EnlargePixels(after.At(change.left, change.top), after.pitch,
                              enlarged.At(change.left * scale, change.top * scale), enlarged.pitch,
                              change.right - change.left, change.bottom - change.top, format.layout,
                              scale);
                EXPECT_EQ(Mismatch(after, enlarged, scale, format.layout), "");
            }
}

TEST(Enlarge, NothingIsWrittenForAnEmptyBlock) {
    Pixels source(4, 4, 4);
    source.Fill(3);
    Pixels enlarged(8, 8, 4);
    const std::vector<unsigned char> untouched = enlarged.data;
    const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}};
    for (const auto& size : sizes) {
        EnlargePixels(source.data.data(), source.pitch, enlarged.data.data(), enlarged.pitch,
                      size[0], size[1], {4, false}, 2);
        EXPECT_EQ(enlarged.data, untouched);
    }
}

} // namespace
