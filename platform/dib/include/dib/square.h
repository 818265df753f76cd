// The picture the program shows is square: any other picture gives up its
// largest centred square, resampled to the texture's side.
#pragma once

#include <cstdint>
#include <vector>

namespace zv {

// A picture as 0xAARRGGBB pixels (straight alpha), rows top first.
struct ArgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The largest centred square of `picture` (an odd margin leaves its extra
// pixel on the right or at the bottom), composed over white and resampled to
// side x side as 0x00RRGGBB, rows top first. Smaller squares are averaged
// over the area each new pixel covers; larger ones interpolated linearly
// between pixel centres. Empty for an empty picture or a side below 1.
std::vector<uint32_t> CentredSquare(const ArgbPicture& picture, int side);

} // namespace zv
