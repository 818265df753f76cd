// The colormap of a palettised screen: on an 8-bit PseudoColor screen the
// program's palette becomes the colours of the client area's pixel values, in
// a colormap of the window's own.
#include "native_window.h"
#include "shared_segment.h" // ToolkitDisplay

#include <gtk/gtk.h>

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace zv::backend {

ClientColormap::~ClientColormap() {
    Display* x = ToolkitDisplay();
    if (x != nullptr && m_colormap != 0)
        XFreeColormap(x, m_colormap);
}

bool ClientColormap::Set(unsigned long clientWindow, unsigned long topWindow,
                         const PALETTEENTRY* entries, int count) {
    Display* x = ToolkitDisplay();
    XWindowAttributes attributes{};
    if (clientWindow == 0 || XGetWindowAttributes(x, clientWindow, &attributes) == 0)
        return false;
    Visual* visual = attributes.visual;
    if (visual->c_class != PseudoColor && visual->c_class != GrayScale)
        return false;
    count = std::min(count, visual->map_entries);
    if (m_colormap == 0) {
        m_colormap = XCreateColormap(x, clientWindow, visual, AllocAll);
        XSetWindowColormap(x, clientWindow, m_colormap);
        // The window manager installs the colormap of the window it manages,
        // or of those its WM_COLORMAP_WINDOWS names, when that one is active.
        Window windows[] = {clientWindow, topWindow};
        if (topWindow != 0) {
            XSetWindowColormap(x, topWindow, m_colormap);
            XSetWMColormapWindows(x, topWindow, windows, 2);
        }
        // Without a window manager (nobody redirects the root's children)
        // nobody else would install it.
        XWindowAttributes root{};
        if (XGetWindowAttributes(x, attributes.root, &root) != 0 &&
            (root.all_event_masks & SubstructureRedirectMask) == 0)
            XInstallColormap(x, m_colormap);
    }
    std::vector<XColor> colours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        colours[i].pixel = static_cast<unsigned long>(i);
        colours[i].red = static_cast<unsigned short>(entries[i].peRed * 257);
        colours[i].green = static_cast<unsigned short>(entries[i].peGreen * 257);
        colours[i].blue = static_cast<unsigned short>(entries[i].peBlue * 257);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(x, m_colormap, colours.data(), count);
    XFlush(x);
    return true;
}

namespace {

unsigned long TopXWindow(NativeWindow& window) {
    if (window.top == nullptr)
        return 0;
    GdkWindow* top = gtk_widget_get_window(window.top->GetHandle());
    return top != nullptr ? gdk_x11_window_get_xid(top) : 0;
}

} // namespace

bool SetPalette(NativeWindow& window, const PALETTEENTRY* entries, int count) {
    return window.colormap.Set(ClientXWindow(window), TopXWindow(window), entries, count);
}

} // namespace zv::backend
