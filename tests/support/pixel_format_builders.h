// Pixel formats as a DirectDraw surface or a device's texture list describes
// them, for tests and benchmarks.
#pragma once

#include <platform/ddraw.h>

// Alpha bits, when given, come with DDPF_ALPHAPIXELS.
constexpr DDPIXELFORMAT RgbPixelFormat(DWORD bits, DWORD red, DWORD green, DWORD blue,
                                       DWORD alpha = 0) {
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = bits;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    format.dwRGBAlphaBitMask = alpha;
    return format;
}

// 4 or 8 bits of palette index; `extraFlags` as the describing side adds them
// (the DirectDraw runtime describes its 8-bit surfaces with DDPF_RGB too).
constexpr DDPIXELFORMAT PalettisedPixelFormat(DWORD bits, DWORD extraFlags = 0) {
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = (bits == 4 ? DDPF_PALETTEINDEXED4 : DDPF_PALETTEINDEXED8) | extraFlags;
    format.dwRGBBitCount = bits;
    return format;
}
