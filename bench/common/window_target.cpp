/*
 * Opens a visible popup window through the platform and, separately, an Xlib connection of its own
 * to the same server. The constructor checks the screen, creates the window and pumps it until
 * shown, then records the server's process and the client area's screen rectangle. Any failure
 * sets problem_ and stops there. ShownLastPixel samples the root window at that rectangle's last
 * pixel, and ServerSeconds reads the server's processor time from /proc.
 */
#include "window_target.h"

#include <platform/user.h>
#include <platform_internal/display.h>
#include <platform_testing/hooks.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/socket.h>

#include <fstream>

namespace {

// The X server's process, from the credentials of its end of a local
// connection.
int ServerPid(Display* x) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // Peer credentials exist only for a local socket. A failed call or a non-positive pid gives
    // -1, which ServerSeconds reads as unavailable.
    if (getsockopt(ConnectionNumber(x), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return -1;
    return peer.pid > 0 ? peer.pid : -1;
}

} // namespace

WindowTarget::WindowTarget(int width, int height) : width_(width), height_(height) {
    const zv::display::ScreenFormat screen = zv::display::GetScreenFormat();
    x_ = XOpenDisplay(nullptr);
    if (x_ == nullptr) {
        problem_ = "needs an X server";
        return;
    }
    if (screen.bitsPerPixel != 32 || screen.width < width || screen.height < height) {
        problem_ = "needs a 24-bit X server of at least " + std::to_string(width) + "x" +
                   std::to_string(height);
        return;
    }
    // Registered once per process; later instances reuse the class, or its failure.
    static const ATOM registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "FrameBench";
        return RegisterClassA(&windowClass);
    }();
    if (registered != 0)
        hwnd_ = CreateWindowExA(0, "FrameBench", "Frame", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                height, nullptr, nullptr, nullptr, nullptr);
    if (hwnd_ == nullptr) {
        problem_ = "no window";
        return;
    }
    // Mapped, exposed and painted before the first frame.
    for (int i = 0; i < 200; ++i) {
        Pump();
        zv::testing::PlatformIdle();
    }
    serverPid_ = ServerPid(x_);
    // The window stays put: asked once, not at every look at the screen.
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    clientOnScreen_ = {origin.x, origin.y, origin.x + width_, origin.y + height_};
}

WindowTarget::~WindowTarget() {
    if (hwnd_ != nullptr)
        DestroyWindow(hwnd_);
    if (x_ != nullptr)
        XCloseDisplay(x_);
}

void WindowTarget::Pump() {
    int exitCode = 0;
    // At most 100 messages per call, so a steady stream of messages cannot keep it from returning.
    for (int i = 0; i < 100 && zv::testing::MessageWaiting(); ++i)
        zv::testing::DispatchNextMessage(exitCode);
}

uint32_t WindowTarget::ShownLastPixel() const {
    const RECT& client = clientOnScreen_;
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), client.right - 1, client.bottom - 1, 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    // Masked to the low 24 bits for comparison with 0xRRGGBB marks; the constructor required 32
    // bits per pixel.
    const uint32_t pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

double WindowTarget::ServerSeconds() const {
    if (serverPid_ < 0)
        return -1;
    // Nanoseconds on the processor, first of the three figures.
    std::ifstream schedstat("/proc/" + std::to_string(serverPid_) + "/schedstat");
    unsigned long long ns = 0;
    // The first figure is in nanoseconds: 1500000000 gives 1.5 seconds.
    if (!(schedstat >> ns))
        return -1;
    return static_cast<double>(ns) * 1e-9;
}
