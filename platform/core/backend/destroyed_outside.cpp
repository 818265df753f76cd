// Windows that another program destroys (`xdotool windowclose`, a manager's
// clean-up): as far as anyone can tell the user closed them. The program
// gets WM_CLOSE and ends or goes on as after any close, and the X errors its
// requests meet on the dead window in the meantime are expected, not fatal.
#include "native_window.h"

#include <platform/user.h>
#include <platform_internal/diagnostics.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <set>

namespace zv::backend {

namespace {

XErrorHandler g_toolkitErrorHandler = nullptr;

// A window the toolkit made for us and has not destroyed itself.
GdkWindow* LiveWindowOfOurs(Display* display, Window xid) {
    GdkDisplay* toolkit = gdk_x11_lookup_xdisplay(display);
    GdkWindow* window =
        toolkit != nullptr ? gdk_x11_window_lookup_for_display(toolkit, xid) : nullptr;
    return window != nullptr && !gdk_window_is_destroyed(window) ? window : nullptr;
}

// Requests already on their way to a window that is gone fail; the
// toolkit's own handler would end the process for them. It still has every
// other error, and every error while it traps them itself.
int OnXError(Display* display, XErrorEvent* error) {
    bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (gone && LiveWindowOfOurs(display, error->resourceid) != nullptr)
        return 0;
    return g_toolkitErrorHandler != nullptr ? g_toolkitErrorHandler(display, error) : 0;
}

// Seen before the toolkit, which would forget the window without telling
// its widget, and warn. The toolkit is left believing the window lives:
// the program's own close then destroys it the usual way.
GdkFilterReturn OnXEvent(GdkXEvent* xevent, GdkEvent*, gpointer) {
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type != DestroyNotify)
        return GDK_FILTER_CONTINUE;
    GdkWindow* window = LiveWindowOfOurs(event->xany.display, event->xdestroywindow.window);
    NativeWindow* native =
        window != nullptr ? FindTopLevel(gdk_window_get_toplevel(window)) : nullptr;
    if (native == nullptr)
        return GDK_FILTER_CONTINUE;
    // A window's children go with it, each with a notice of its own.
    static auto* closed = new std::set<HWND>;
    if (closed->insert(native->hwnd).second) {
        zv::diagnostics::Say("the window was destroyed by another program");
        PostMessageA(native->hwnd, WM_CLOSE, 0, 0);
    }
    return GDK_FILTER_REMOVE;
}

} // namespace

void WatchForDestructionFromOutside() {
    static const bool watching = [] {
        g_toolkitErrorHandler = XSetErrorHandler(OnXError);
        gdk_window_add_filter(nullptr, OnXEvent, nullptr);
        return true;
    }();
    (void)watching;
}

} // namespace zv::backend
