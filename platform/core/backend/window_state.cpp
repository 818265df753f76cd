// What a window shows of itself: its size and place, its visibility, its
// text and icons, and the WM_SIZE and WM_MOVE they are reported by.
#include "native_window.h"

#include <backend/toolkit.h>
#include <platform/user.h>

#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

namespace zv::backend {

wxWindow* NativeWindow::Widget() const {
    return top != nullptr ? static_cast<wxWindow*>(top) : client;
}

SIZE ClientSize(const NativeWindow& window) {
    wxSize size = window.Widget()->GetClientSize();
    return {size.x, size.y};
}

POINT ClientOrigin(const NativeWindow& window) {
    if (window.top != nullptr && !window.mapped) {
        // The server cannot place a window that is not mapped yet: work
        // from where it will go, with the frame the toolkit expects.
        wxPoint at = window.top->GetPosition();
        wxSize frame = window.top->GetSize() - window.top->GetClientSize();
        int side = frame.x / 2;
        return {at.x + side, at.y + frame.y - side};
    }
    wxPoint origin = window.Widget()->ClientToScreen(wxPoint(0, 0));
    // A manager may move the frame and say nothing the toolkit takes for a
    // move (Weston's notice gives the place in the frame, not on the
    // screen): once the server's answer differs from the last report, the
    // window procedure hears of it, so that its presents and the reported
    // origin agree again.
    if (TopWindow* top = window.top;
        top != nullptr && window.reportsGeometry && window.originReported && window.mapped &&
        (origin.x != window.lastOrigin.x || origin.y != window.lastOrigin.y))
        top->CallAfter([top] {
            if (top->native != nullptr && top->native->reportsGeometry)
                ReportGeometry(*top->native);
        });
    return {origin.x, origin.y};
}

POINT ReportedClientOrigin(const NativeWindow& window) {
    if (window.top != nullptr && window.originReported && window.mapped)
        return window.lastOrigin;
    return ClientOrigin(window);
}

RECT WindowRect(const NativeWindow& window) {
    wxRect rect = window.Widget()->GetScreenRect();
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

void SetClientSize(NativeWindow& window, SIZE size) {
    window.Widget()->SetClientSize(size.cx, size.cy);
}

void MoveTo(NativeWindow& window, POINT topLeft) {
    window.Widget()->Move(topLeft.x, topLeft.y);
    if (window.top != nullptr && !window.mapped) {
        window.hasPlacement = true;
        window.placement = topLeft;
        window.placementCentred = false;
    }
}

void MoveCentredTo(NativeWindow& window, POINT topLeft) {
    MoveTo(window, topLeft);
    if (window.hasPlacement && !window.mapped) {
        RECT outer = WindowRect(window);
        window.placementCentred = true;
        window.placementSize = {outer.right - outer.left, outer.bottom - outer.top};
    }
}

SIZE DialogBaseUnits(NativeWindow& window) {
    wxPoint base = window.Widget()->ConvertDialogToPixels(wxPoint(4, 8));
    return {base.x, base.y};
}

RECT WorkArea() {
    if (!StartToolkit())
        return {0, 0, 640, 480};
    wxRect area = wxDisplay(0u).GetClientArea();
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

void Show(NativeWindow& window, int command) {
    if (window.top == nullptr) {
        window.client->Show(command != SW_HIDE);
        return;
    }
    TopWindow* top = window.top;
    switch (command) {
    case SW_HIDE:
        top->Hide();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        top->Show();
        top->Iconize(true);
        break;
    case SW_MAXIMIZE:
        top->Show();
        top->Maximize(true);
        break;
    case SW_RESTORE:
        top->Show();
        if (top->IsIconized())
            top->Iconize(false);
        else if (top->IsMaximized())
            top->Maximize(false);
        break;
    default:
        top->Show();
        break;
    }
}

bool IsShown(const NativeWindow& window) {
    return window.Widget()->IsShown();
}

bool IsIconic(const NativeWindow& window) {
    return window.top != nullptr && window.top->IsIconized();
}

bool IsZoomed(const NativeWindow& window) {
    return window.top != nullptr && window.top->IsMaximized();
}

void Enable(NativeWindow& window, bool enable) {
    window.Widget()->Enable(enable);
}

bool IsEnabled(const NativeWindow& window) {
    return window.Widget()->IsThisEnabled();
}

void SetText(NativeWindow& window, const std::string& text) {
    window.Widget()->SetLabel(wxString::FromUTF8(text));
}

std::string GetText(const NativeWindow& window) {
    return window.Widget()->GetLabel().utf8_string();
}

void SetIcons(NativeWindow& window, const std::vector<const IconPixels*>& images) {
    if (window.top == nullptr)
        return;
    wxIconBundle bundle;
    for (const IconPixels* image : images) {
        wxIcon icon;
        icon.CopyFromBitmap(BitmapOf(*image));
        bundle.AddIcon(icon);
    }
    window.top->SetIcons(bundle);
}

void BeginMoveOrSize(NativeWindow& window, bool size) {
    if (window.top == nullptr)
        return;
    // Button 0 asks the window manager for its keyboard-driven mode.
    auto* gtkWindow = GTK_WINDOW(window.top->GetHandle());
    wxPoint pointer = wxGetMousePosition();
    if (size)
        gtk_window_begin_resize_drag(gtkWindow, GDK_WINDOW_EDGE_SOUTH_EAST, 0, pointer.x, pointer.y,
                                     GDK_CURRENT_TIME);
    else
        gtk_window_begin_move_drag(gtkWindow, 0, pointer.x, pointer.y, GDK_CURRENT_TIME);
}

void ReportGeometry(NativeWindow& window) {
    window.reportsGeometry = true;
    if (window.top == nullptr)
        return;
    HWND hwnd = window.hwnd;
    bool iconic = IsIconic(window);
    WPARAM type = iconic ? SIZE_MINIMIZED : IsZoomed(window) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SIZE size = iconic ? SIZE{0, 0} : ClientSize(window);
    if (type != window.lastSizeType || size.cx != window.lastSize.cx ||
        size.cy != window.lastSize.cy) {
        window.lastSizeType = type;
        window.lastSize = size;
        SendMessageA(hwnd, WM_SIZE, type, MAKELPARAM(size.cx, size.cy));
    }
    // A minimised window has no place on the screen worth reporting.
    NativeWindow* still = FindNative(window.top);
    if (still != &window || iconic)
        return;
    POINT origin = ClientOrigin(window);
    if (!window.originReported || origin.x != window.lastOrigin.x ||
        origin.y != window.lastOrigin.y) {
        window.originReported = true;
        window.lastOrigin = origin;
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
}

} // namespace zv::backend
