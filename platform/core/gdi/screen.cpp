// Device contexts of the screen and of windows: what GDI tells about the
// display. Drawing goes to windows through DirectDraw, not through these.
#include "objects.h"

#include <platform_internal/display.h>
#include <platform/gdi.h>
#include <platform/user.h>

#include <algorithm>

using namespace zv::gdi;

// A null window asks for the screen's context. A window handle that is not a live window gets
// null, and so does a full table.
HDC WINAPI GetDC(HWND hWnd) {
    if (hWnd && !IsWindow(hWnd))
        return nullptr;
    DeviceContext dc;
    dc.kind = hWnd ? DcKind::Window : DcKind::Screen;
    dc.window = hWnd;
    auto lock = LockObjects();
    return AddDeviceContext(std::move(dc));
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    auto lock = LockObjects();
    const DeviceContext* dc = FindDeviceContext(hDC);
    // Only screen and window contexts are released here, and only with the same window they were
    // got for. Memory contexts and mismatched pairs return 0 and stay in the table.
    if (!dc || (dc->kind != DcKind::Screen && dc->kind != DcKind::Window) || dc->window != hWnd)
        return 0;
    RemoveObject(hDC);
    return 1;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    // Values are copied while the table is locked. The display is queried only after the lock is
    // released.
    int bitsPerPixel, width, height;
    {
        auto lock = LockObjects();
        const DeviceContext* dc = FindDeviceContext(hdc);
        if (!dc)
            return 0;
        // Only surface contexts report their own format and size. Any other context leaves
        // bitsPerPixel at 0, and the screen's values are used instead.
        bitsPerPixel = dc->kind == DcKind::Surface ? dc->surfaceFormat.bitsPerPixel : 0;
        width = dc->surfaceWidth;
        height = dc->surfaceHeight;
    }
    // Screen, window and memory contexts all describe the screen.
    if (bitsPerPixel == 0) {
        const zv::display::ScreenFormat screen = zv::display::GetScreenFormat();
        bitsPerPixel = screen.bitsPerPixel;
        width = screen.width;
        height = screen.height;
    }
    const bool palettised = bitsPerPixel <= 8;
    switch (index) {
    case HORZRES:
        return width;
    case VERTRES:
        return height;
    case BITSPIXEL:
        return bitsPerPixel;
    case PLANES:
        return 1;
    // Worked examples: 8 bits gives min(20, 256) = 20, 4 bits gives 16, and 1 bit gives 2.
    case NUMCOLORS:
        // Palettised devices count their static colours; others have no
        // colour table (-1).
        return palettised ? std::min(20, 1 << bitsPerPixel) : -1;
    case RASTERCAPS:
        return palettised ? RC_PALETTE : 0;
    case SIZEPALETTE:
        return palettised ? 1 << bitsPerPixel : 0;
    case NUMRESERVED:
        return palettised ? std::min(20, 1 << bitsPerPixel) : 0;
    default:
        return 0;
    }
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries,
                                    LPPALETTEENTRY pPalEntries) {
    {
        auto lock = LockObjects();
        if (!FindDeviceContext(hdc))
            return 0;
    }
    // The same fixed table is answered for any live context, whatever its depth.
    const std::vector<uint32_t>& palette = SystemPalette();
    // A null buffer asks only for the size, 256.
    if (!pPalEntries)
        return static_cast<UINT>(palette.size());
    if (iStart >= palette.size())
        return 0;
    // Clamped to what remains. For example, iStart 250 with cEntries 10 copies 6 entries.
    const UINT count = std::min<UINT>(cEntries, static_cast<UINT>(palette.size() - iStart));
    for (UINT i = 0; i < count; ++i) {
        const uint32_t colour = palette[iStart + i];
        // Red comes from bits 16 to 23 of the stored colour, and the flags byte is 0.
        pPalEntries[i] = PALETTEENTRY{static_cast<BYTE>(colour >> 16),
                                      static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour), 0};
    }
    return count;
}
