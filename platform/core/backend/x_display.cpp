// The X display itself: whether it can be opened at all, and the end of the
// program when it goes away under it.
#include <backend/toolkit.h>

#include <X11/Xlib.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

int EndWithLostDisplay(Display* display) {
    // Every window went with the display: nothing is left to save. _exit,
    // because the exit handlers would talk to the lost server again.
    std::string line = std::string(program_invocation_short_name) +
                       ": lost the connection to display \"" + DisplayString(display) + "\"\n";
    ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
    _exit(1);
}

} // namespace

namespace zv::backend {

std::string DisplayProblem() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return "no display (DISPLAY is not set)";
    Display* x = XOpenDisplay(name);
    if (x == nullptr)
        return std::string("cannot open display \"") + name + "\"";
    XCloseDisplay(x);
    return "";
}

void EndWhenTheDisplayIsLost() {
    XSetIOErrorHandler(EndWithLostDisplay);
}

} // namespace zv::backend
