#include "dib/square.h"

#include <algorithm>
#include <cmath>

namespace zv {
namespace {

// One new pixel along an axis: the old pixels it draws from and how much.
struct Tap {
    int index;
    float weight;
};
using Taps = std::vector<std::vector<Tap>>;

// Shrinking: each new pixel is the mean of the span of old ones it covers,
// partial pixels at its ends by the share covered. Nothing is skipped, so
// fine detail turns into its average colour instead of aliasing.
Taps AreaTaps(int from, int to) {
    Taps taps(static_cast<size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * scale;
        const double end = (i + 1) * scale;
        for (int j = static_cast<int>(begin); j < from && j < end; ++j) {
            const double covered = std::min<double>(end, j + 1) - std::max<double>(begin, j);
            if (covered > 1e-9)
                taps[static_cast<size_t>(i)].push_back({j, static_cast<float>(covered / scale)});
        }
    }
    return taps;
}

// Enlarging: linear between the centres of the two nearest old pixels; the
// outermost half pixel keeps the edge's colour.
Taps LinearTaps(int from, int to) {
    Taps taps(static_cast<size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double at = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
        const int left = static_cast<int>(std::floor(at));
        const int right = std::min(left + 1, from - 1);
        const float share = static_cast<float>(at - left);
        auto& tap = taps[static_cast<size_t>(i)];
        tap.push_back({left, 1.0f - share});
        if (right != left && share > 0.0f)
            tap.push_back({right, share});
    }
    return taps;
}

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// Straight alpha over white.
Rgb OverWhite(uint32_t argb) {
    const float alpha = static_cast<float>(argb >> 24) / 255.0f;
    const float white = 255.0f * (1.0f - alpha);
    return {static_cast<float>((argb >> 16) & 0xFF) * alpha + white,
            static_cast<float>((argb >> 8) & 0xFF) * alpha + white,
            static_cast<float>(argb & 0xFF) * alpha + white};
}

uint32_t Channel(float value) {
    return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

std::vector<uint32_t> CentredSquare(const ArgbPicture& picture, int side) {
    if (picture.width <= 0 || picture.height <= 0 || side < 1 ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height)
        return {};
    const int square = std::min(picture.width, picture.height);
    const int left = (picture.width - square) / 2;
    const int top = (picture.height - square) / 2;
    const Taps taps = square > side ? AreaTaps(square, side) : LinearTaps(square, side);

    // Across first, for every row of the square, then down.
    std::vector<Rgb> across(static_cast<size_t>(square) * side);
    for (int y = 0; y < square; ++y) {
        const uint32_t* row =
            picture.pixels.data() + static_cast<size_t>(top + y) * picture.width + left;
        for (int x = 0; x < side; ++x) {
            Rgb sum;
            for (const Tap& tap : taps[static_cast<size_t>(x)]) {
                const Rgb c = OverWhite(row[tap.index]);
                sum.r += c.r * tap.weight;
                sum.g += c.g * tap.weight;
                sum.b += c.b * tap.weight;
            }
            across[static_cast<size_t>(y) * side + x] = sum;
        }
    }
    std::vector<uint32_t> out(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            Rgb sum;
            for (const Tap& tap : taps[static_cast<size_t>(y)]) {
                const Rgb& c = across[static_cast<size_t>(tap.index) * side + x];
                sum.r += c.r * tap.weight;
                sum.g += c.g * tap.weight;
                sum.b += c.b * tap.weight;
            }
            out[static_cast<size_t>(y) * side + x] =
                Channel(sum.r) << 16 | Channel(sum.g) << 8 | Channel(sum.b);
        }
    return out;
}

} // namespace zv
