// Pixels enlarged by a whole factor with crisp edges: each pixel becomes a
// scale x scale block of its own value, which is how a screen that counts
// several of its pixels to each of the program's shows the program's
// frames. No toolkit type here, so the rows can be tested and measured on
// their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv::backend {

// How one pixel goes from the program's memory into the server's: as it is
// (1, 2 or 4 bytes), or 32-bit XRGB with eight bits a channel widened to the
// ten of a depth-30 screen.
struct PixelLayout {
    int bytes = 4;
    bool widenToTenBits = false;
};

namespace enlarge_detail {

// The top bits of each channel repeat below, so 0xFF becomes 0x3FF and 0
// stays 0.
inline uint32_t WidenToTenBits(uint32_t pixel) {
    const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    return (red << 2 | red >> 6) << 20 | (green << 2 | green >> 6) << 10 | (blue << 2 | blue >> 6);
}

template <class Pixel> inline Pixel Load(const unsigned char* at) {
    Pixel pixel;
    std::memcpy(&pixel, at, sizeof pixel);
    return pixel;
}

template <class Pixel> inline void Store(unsigned char* at, Pixel pixel) {
    std::memcpy(at, &pixel, sizeof pixel);
}

// Each pixel written twice side by side, sixteen bytes of the source at a
// time where the processor has SSE2; the rest one pixel at a time. Returns
// how many pixels it did.
template <class Pixel>
inline int DoubleVector(const unsigned char* from, unsigned char* to, int width) {
#if defined(__SSE2__)
    constexpr int kPerVector = 16 / static_cast<int>(sizeof(Pixel));
    int done = 0;
    for (; done + kPerVector <= width; done += kPerVector) {
        const __m128i pixels =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done * sizeof(Pixel)));
        __m128i low, high;
        if constexpr (sizeof(Pixel) == 4) {
            low = _mm_unpacklo_epi32(pixels, pixels);
            high = _mm_unpackhi_epi32(pixels, pixels);
        } else if constexpr (sizeof(Pixel) == 2) {
            low = _mm_unpacklo_epi16(pixels, pixels);
            high = _mm_unpackhi_epi16(pixels, pixels);
        } else {
            low = _mm_unpacklo_epi8(pixels, pixels);
            high = _mm_unpackhi_epi8(pixels, pixels);
        }
        unsigned char* out = to + static_cast<size_t>(done) * 2 * sizeof(Pixel);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
    }
    return done;
#else
    (void)from;
    (void)to;
    (void)width;
    return 0;
#endif
}

// One row of pixels, each written `scale` times.
template <class Pixel, bool kWiden>
inline void EnlargeRow(const unsigned char* from, unsigned char* to, int width, int scale) {
    int x = 0;
    if (!kWiden && scale == 2)
        x = DoubleVector<Pixel>(from, to, width);
    for (; x < width; ++x) {
        Pixel pixel = Load<Pixel>(from + static_cast<size_t>(x) * sizeof(Pixel));
        if constexpr (kWiden)
            pixel = WidenToTenBits(pixel);
        unsigned char* out = to + static_cast<size_t>(x) * scale * sizeof(Pixel);
        for (int copy = 0; copy < scale; ++copy)
            Store<Pixel>(out + copy * sizeof(Pixel), pixel);
    }
}

template <class Pixel, bool kWiden>
inline void EnlargeRows(const unsigned char* from, ptrdiff_t fromPitch, unsigned char* to,
                        ptrdiff_t toPitch, int width, int height, int scale) {
    const size_t rowBytes = static_cast<size_t>(width) * scale * sizeof(Pixel);
    for (int row = 0; row < height; ++row, from += fromPitch) {
        unsigned char* first = to + static_cast<ptrdiff_t>(row) * scale * toPitch;
        if (scale == 1 && !kWiden)
            std::memcpy(first, from, rowBytes);
        else
            EnlargeRow<Pixel, kWiden>(from, first, width, scale);
        // The enlarged row once more for each further row of the block:
        // copies at the speed of memory.
        for (int copy = 1; copy < scale; ++copy)
            std::memcpy(first + copy * toPitch, first, rowBytes);
    }
}

} // namespace enlarge_detail

// Writes the width x height pixels at `from` (rows `fromPitch` bytes apart)
// to `to` (rows `toPitch` bytes apart), each as a scale x scale block: the
// result is width * scale x height * scale pixels. Each row is enlarged
// once and then copied for the block's other rows.
inline void EnlargePixels(const unsigned char* from, ptrdiff_t fromPitch, unsigned char* to,
                          ptrdiff_t toPitch, int width, int height, PixelLayout layout, int scale) {
    using namespace enlarge_detail;
    if (width <= 0 || height <= 0 || scale <= 0)
        return;
    if (layout.widenToTenBits) {
        EnlargeRows<uint32_t, true>(from, fromPitch, to, toPitch, width, height, scale);
        return;
    }
    switch (layout.bytes) {
    case 1:
        EnlargeRows<uint8_t, false>(from, fromPitch, to, toPitch, width, height, scale);
        break;
    case 2:
        EnlargeRows<uint16_t, false>(from, fromPitch, to, toPitch, width, height, scale);
        break;
    case 4:
        EnlargeRows<uint32_t, false>(from, fromPitch, to, toPitch, width, height, scale);
        break;
    default:
        break;
    }
}

} // namespace zv::backend
