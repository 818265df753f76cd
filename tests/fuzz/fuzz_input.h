// Values the graphics fuzz targets draw from their input: mostly ordinary
// ones, so that calls get past the checks into the drawing code, and often
// the ones that break arithmetic.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <platform/ddraw.h>
#include <pixel_format_builders.h>

#include <cstdint>
#include <limits>

namespace zv::fuzz {

// Returns one of the special values in one call of eight, any raw 32-bit pattern in another, and
// otherwise an ordinary value between -ordinaryRange and twice ordinaryRange. With ordinaryRange
// 10, for example, ordinary values lie from -10 to 20.
inline float FloatFrom(FuzzedDataProvider& in, float ordinaryRange) {
    // NaNs of both signs, infinities, the largest, smallest normal and subnormal magnitudes,
    // signed zeros, and values just past the 32-bit integer limits: 2147483648 is one more than
    // the largest signed 32-bit integer, and 4294967296 is one more than the largest unsigned one.
    constexpr float kSpecial[] = {
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.5f,
        1e-20f,
        1e20f,
        -1e20f,
        2147483648.0f,
        -2147483904.0f,
        4294967296.0f,
        65536.0f,
    };
    // Only selectors 0 and 1 leave the ordinary range, so six draws in eight stay near ordinary
    // values and reach the code past the argument checks.
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return in.PickValueInArray(kSpecial);
    case 1: {
        // Any bit pattern at all.
        const uint32_t bits = in.ConsumeIntegral<uint32_t>();
        // Copying the bytes instead of casting the pointer keeps the reinterpretation defined
        // behaviour; the static_assert guarantees that all four bytes are used.
        float value;
        static_assert(sizeof value == sizeof bits);
        __builtin_memcpy(&value, &bits, sizeof value);
        return value;
    }
    default:
        return in.ConsumeFloatingPointInRange(-ordinaryRange, 2 * ordinaryRange);
    }
}

// A count or size: usually small, sometimes at the edges of its type.
inline DWORD SizeFrom(FuzzedDataProvider& in, DWORD ordinaryMax) {
    // Values around the 16-bit and 31/32-bit limits, plus powers of two that wrap when multiplied
    // by a pixel size: 0x40000000 times 4 bytes is 2^32, which is 0 in a DWORD.
    constexpr DWORD kEdges[] = {0,          1,          0x7FFF,     0x8000,     0xFFFF,
                                0x10000,    16384,      16385,      0x7FFFFFFF, 0x80000000,
                                0xFFFFFFFF, 0xFFFFFFFE, 0x40000000, 0x20000000};
    // One call in sixteen takes an edge value; otherwise the result is uniform over 0 to
    // ordinaryMax inclusive, so SizeFrom(in, 24) gives 0 to 24.
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        return in.PickValueInArray(kEdges);
    return in.ConsumeIntegralInRange<DWORD>(0, ordinaryMax);
}

// A coordinate near a surface of the given size, or anywhere in LONG.
inline LONG CoordinateFrom(FuzzedDataProvider& in, LONG near) {
    // Both LONG extremes and their neighbours, so that right minus left or an added offset
    // overflows.
    constexpr LONG kEdges[] = {std::numeric_limits<LONG>::min(),
                               std::numeric_limits<LONG>::max(),
                               std::numeric_limits<LONG>::min() + 1,
                               std::numeric_limits<LONG>::max() - 1,
                               -1,
                               0x40000000,
                               -0x40000000};
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        return in.PickValueInArray(kEdges);
    // Ordinary coordinates reach two past each side: for near 24 they run from -2 to 26, so
    // rectangles often straddle the surface edge.
    return in.ConsumeIntegralInRange<LONG>(-2, near + 2);
}

// Each side is drawn independently, so right may be less than left and bottom less than top,
// giving empty or inverted rectangles. The fields are read in a fixed order, and changing that
// order changes what every saved input means.
inline RECT RectFrom(FuzzedDataProvider& in, LONG width, LONG height) {
    RECT r;
    r.left = CoordinateFrom(in, width);
    r.top = CoordinateFrom(in, height);
    r.right = CoordinateFrom(in, width);
    r.bottom = CoordinateFrom(in, height);
    return r;
}

// Every format the module knows, then any description at all.
inline DDPIXELFORMAT PixelFormatFrom(FuzzedDataProvider& in) {
    // Formats built with complete masks and sizes, including alpha and palettised ones, which are
    // chosen seven times in eight.
    const DDPIXELFORMAT known[] = {
        RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF),
        RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
        RgbPixelFormat(32, 0xFF, 0xFF00, 0xFF0000),
        RgbPixelFormat(24, 0xFF0000, 0xFF00, 0xFF),
        RgbPixelFormat(16, 0xF800, 0x07E0, 0x001F),
        RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F),
        RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
        RgbPixelFormat(8, 0xE0, 0x1C, 0x03),
        PalettisedPixelFormat(8, DDPF_RGB),
    };
    if (in.ConsumeIntegralInRange(0, 7) != 0)
        return in.PickValueInArray(known);
    DDPIXELFORMAT format = {};
    // dwSize is correct only half the time, so the size check is exercised along with the rest.
    format.dwSize = in.ConsumeBool() ? sizeof format : in.ConsumeIntegral<DWORD>();
    format.dwFlags = in.ConsumeIntegral<DWORD>();
    format.dwFourCC = in.ConsumeIntegral<DWORD>();
    // The bit count stays between 0 and 40, around real depths and a little past 32, while the
    // masks and flags take any value.
    format.dwRGBBitCount = in.ConsumeIntegralInRange<DWORD>(0, 40);
    format.dwRBitMask = in.ConsumeIntegral<DWORD>();
    format.dwGBitMask = in.ConsumeIntegral<DWORD>();
    format.dwBBitMask = in.ConsumeIntegral<DWORD>();
    format.dwRGBAlphaBitMask = in.ConsumeIntegral<DWORD>();
    return format;
}

} // namespace zv::fuzz
