// A shown top-level window of the platform to present frames into, with a
// connection of its own to the X server to see when a presented frame has
// arrived and what the server spent on it.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <string>

class WindowTarget {
public:
    // A borderless window at the screen's top-left corner whose client area
    // is width x height; Problem() says why not when it could not be had.
    WindowTarget(int width, int height);
    ~WindowTarget();
    WindowTarget(const WindowTarget&) = delete;
    WindowTarget& operator=(const WindowTarget&) = delete;

    const std::string& Problem() const { return problem_; }
    HWND Window() const { return hwnd_; }
    // The client area in screen coordinates, as a present takes it.
    RECT ClientOnScreen() const { return clientOnScreen_; }

    // Lets the platform handle what waits for it, as the program's loop does
    // between frames.
    static void Pump();
    // The colour (0xRRGGBB) the server shows at the client area's last
    // pixel: the last one of a frame to arrive.
    uint32_t ShownLastPixel() const;
    // Processor time the X server has used so far, in seconds; negative when
    // it cannot be read (a remote server, or /proc without schedstat).
    double ServerSeconds() const;

private:
    HWND hwnd_ = nullptr;
    struct _XDisplay* x_ = nullptr;
    int serverPid_ = -1;
    RECT clientOnScreen_{};
    int width_;
    int height_;
    std::string problem_;
};
