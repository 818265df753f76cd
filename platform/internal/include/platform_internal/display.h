// The display as the runtime modules and GDI see it: the screen's pixel
// format and the one way pixels reach a window.
#pragma once

#include <platform/gdi.h>
#include <platform/types.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>

ZV_EXPORTS_BEGIN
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

// Memory that the display reads presented pixels from where they are, so
// that presenting them costs no copy. The display may go on reading after a
// present returns: whoever writes into the memory calls AwaitDisplay first.
class SharedPixels {
public:
    virtual ~SharedPixels() = default;
    virtual std::byte* Data() const = 0;
    virtual size_t Size() const = 0;
    // Returns once the display has read what was presented from the memory.
    virtual void AwaitDisplay() = 0;
};

// Memory for pixels in the screen format that presents to hwnd can read
// where they are. Null when hwnd is not a window, when the display cannot
// share memory with this process, and where the screen's pixels are not the
// screen format's (10 bits a channel), which needs a conversion anyway.
std::shared_ptr<SharedPixels> MakeSharedPixels(HWND hwnd, size_t bytes);

// The parts of a presented block of pixels that changed since it was last
// presented to the same window, in the block's coordinates.
struct Changes {
    bool all = true;
    std::span<const RECT> parts;
};

// PresentToWindow for pixels in memory from MakeSharedPixels, starting
// `offset` bytes into it. A present that covers the whole client area is
// read straight from that memory, which the window then keeps showing on
// exposes; a smaller one is copied. While the window shows that memory, a
// present puts only the parts that changed.
bool PresentToWindow(HWND hwnd, int screenX, int screenY, int width, int height,
                     const std::shared_ptr<SharedPixels>& memory, size_t offset, int pitch,
                     const Changes& changes = {});

// The palette that 8-bit pixels presented to hwnd index: its entries become
// the colours of the pixel values 0 to count - 1 in the window. False when
// hwnd is not a window or the screen is not palettised; the pixels of other
// screens carry their colours themselves.
bool SetWindowPalette(HWND hwnd, const PALETTEENTRY* entries, int count);

// Empty when the display can be opened; otherwise why not, in words that
// name it: "no display (DISPLAY is not set)", "cannot open display \":99\"".
std::string DisplayProblem();

} // namespace zv::display
ZV_EXPORTS_END
