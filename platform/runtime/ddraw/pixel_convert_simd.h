// The vector loops behind PixelConverter. Each converts the leading whole
// blocks of every row and returns how many pixels of each row it did; the
// per-pixel loops finish the rows. The Avx2 and Avx512 ones run only on CPUs
// that have them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv::ddraw::simd {

struct Rows {
    const std::byte* source;
    ptrdiff_t sourcePitch;
    std::byte* destination;
    ptrdiff_t destinationPitch;
    int width;
    int height;
};

// 5-6-5 into 32 bits with red, green and blue at bits 16, 8 and 0, each
// rounded to the nearest 8-bit value; constantBits go into every pixel.
int Rgb565To32Sse2(const Rows& rows, uint32_t constantBits);
int Rgb565To32Avx2(const Rows& rows, uint32_t constantBits);
// 32 bits with red, green and blue at bits 16, 8 and 0 into 5-6-5, keeping
// the top bits of each channel.
int Rgb32To565Sse2(const Rows& rows);
int Rgb32To565Avx2(const Rows& rows);
// 8-bit indices through a table of 256 pixels, of which the low 16 or all 32
// bits are stored.
int PaletteTo16Avx512(const Rows& rows, const uint32_t* table);
int PaletteTo32Avx512(const Rows& rows, const uint32_t* table);

} // namespace zv::ddraw::simd
