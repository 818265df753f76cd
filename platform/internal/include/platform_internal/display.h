// The display as the runtime modules and GDI see it: the screen's pixel
// format and the one way pixels reach a window.
#pragma once

#include <platform/gdi.h>
#include <platform/types.h>

#include <string>

namespace zv::display {

struct ScreenFormat {
    int bitsPerPixel;
    DWORD redMask, greenMask, blueMask;
    int width, height;
};

// The X screen's format: depth 24 reports 32 bits per pixel with
// 0xFF0000/0xFF00/0xFF masks, depth 16 reports 16 (565), depth 8 reports 8
// (palettised: pixels are indexes into the window's palette). Without a display:
// 32-bit XRGB, 640 x 480, so off-screen tests run anywhere.
ScreenFormat GetScreenFormat();

// Copies a width x height block of pixels in the screen format (pitch in
// bytes) to the screen rectangle whose top-left corner is (screenX, screenY),
// clipped to the visible part of hwnd's client area. False when hwnd is not a
// window. Called once per frame: it must be fast.
bool PresentToWindow(HWND hwnd, int screenX, int screenY, int width, int height, const void* pixels,
                     int pitch);

// The palette that 8-bit pixels presented to hwnd index: its entries become
// the colours of the pixel values 0 to count - 1 in the window. False when
// hwnd is not a window or the screen is not palettised; the pixels of other
// screens carry their colours themselves.
bool SetWindowPalette(HWND hwnd, const PALETTEENTRY* entries, int count);

// Empty when the display can be opened; otherwise why not, in words that
// name it: "no display (DISPLAY is not set)", "cannot open display \":99\"".
std::string DisplayProblem();

} // namespace zv::display
