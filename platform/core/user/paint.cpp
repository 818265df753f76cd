// Painting: paint contexts and asking for a repaint.
#include <platform/gdi.h>

#include "paint.h"

#include <backend/window.h>
#include <user/window_table.h>

#include <map>

namespace {

// Contexts come from GDI, which knows nothing about painting in progress.
std::map<HDC, HWND>& PaintContexts() {
    // Holds a DC only between BeginPaint and EndPaint; never deleted, so it outlives static
    // destruction.
    static auto* contexts = new std::map<HDC, HWND>;
    return *contexts;
}

} // namespace

// Null for a DC that is not in the middle of a paint.
HWND zv::user::WindowOfPaintContext(HDC dc) {
    auto found = PaintContexts().find(dc);
    return found == PaintContexts().end() ? nullptr : found->second;
}

extern "C" {

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    if (lpPaint == nullptr || !IsWindow(hWnd))
        return nullptr;
    *lpPaint = {};
    // The whole client area is always the paint rectangle; every other field stays zeroed.
    GetClientRect(hWnd, &lpPaint->rcPaint);
    lpPaint->hdc = GetDC(hWnd);
    if (lpPaint->hdc != nullptr)
        PaintContexts()[lpPaint->hdc] = hWnd;
    return lpPaint->hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    if (lpPaint == nullptr || lpPaint->hdc == nullptr)
        return FALSE;
    // Unregistered before release, so the handle no longer maps to a window once its paint ends.
    PaintContexts().erase(lpPaint->hdc);
    ReleaseDC(hWnd, lpPaint->hdc);
    return TRUE;
}

// The rectangle and erase flag are ignored and the whole window is invalidated; FALSE for a window
// without a native window.
BOOL WINAPI InvalidateRect(HWND hWnd, LPCRECT, BOOL) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native != nullptr)
        zv::backend::Invalidate(*native);
    return native != nullptr;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native != nullptr)
        zv::backend::Update(*native);
    return native != nullptr;
}
}
