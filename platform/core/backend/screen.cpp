// The X screen's pixel format, read on a connection of its own so that the
// runtime modules can ask before (or without) any window being opened.
#include <backend/toolkit.h>

#include <gdk/gdk.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The program counts the screen in its own pixels, as it counts its
// windows: on a screen the toolkit scales by a whole factor, in blocks of
// that many of the server's pixels. The toolkit's scale once it runs, else
// the one GDK_SCALE asks it for.
int WindowScale() {
    if (GdkDisplay* toolkit = gdk_display_get_default())
        if (GdkMonitor* monitor = gdk_display_get_monitor(toolkit, 0))
            return std::max(gdk_monitor_get_scale_factor(monitor), 1);
    const char* asked = std::getenv("GDK_SCALE");
    return asked != nullptr ? std::max(std::atoi(asked), 1) : 1;
}

} // namespace

bool zv::backend::QueryScreenFormat(display::ScreenFormat& format) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return false;
    Display* x = XOpenDisplay(name);
    if (x == nullptr)
        return false;
    int screen = DefaultScreen(x);
    Visual* visual = DefaultVisual(x, screen);
    int depth = DefaultDepth(x, screen);
    const int scale = WindowScale();
    // The depth says how many bits carry colour; the pixmap format says how
    // many a pixel occupies in memory (24-bit colour lives in 32-bit pixels).
    int bitsPerPixel = depth;
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(x, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth)
                bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    // Ten bits a channel (depth 30) is shown to programs as the common
    // 32-bit XRGB with eight: they know no other 32-bit layout, and the
    // present widens each channel as it copies the frame (present.cpp).
    if (depth == 30 && bitsPerPixel == 32 && visual->red_mask == 0x3FF00000 &&
        visual->green_mask == 0xFFC00 && visual->blue_mask == 0x3FF) {
        format = {32,
                  0xFF0000,
                  0xFF00,
                  0xFF,
                  DisplayWidth(x, screen) / scale,
                  DisplayHeight(x, screen) / scale};
        XCloseDisplay(x);
        return true;
    }
    format = {bitsPerPixel,
              static_cast<DWORD>(visual->red_mask),
              static_cast<DWORD>(visual->green_mask),
              static_cast<DWORD>(visual->blue_mask),
              DisplayWidth(x, screen) / scale,
              DisplayHeight(x, screen) / scale};
    XCloseDisplay(x);
    return true;
}
