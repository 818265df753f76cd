/*
 * Starts a private Xvfb server, and optionally a window manager or the nested Weston compositor,
 * then wraps an Xlib connection to it with window queries and synthetic input for the end-to-end
 * tests. The Display constructor forks Xvfb, reads its display number from a pipe, points DISPLAY
 * at it and opens m_x. It then starts the manager and counts it ready only once it has announced
 * itself on the root and has framed a probe window. Under Weston, m_x moves to XWayland's display
 * while m_outer keeps the Xvfb connection for keys and screen grabs. Queries read window
 * properties through Property and Cardinals; actions call Xlib directly or send client messages to
 * the root for the manager to carry out. DrawCounter counts Damage reports on a connection of its
 * own.
 */
#include "virtual_display.h"

#include "program.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace zv::e2e {

namespace {

::Display* X(void* display) {
    return static_cast<::Display*>(display);
}

// Windows come and go while the tests look at them; a request about a window
// that has just gone is no reason to end the test process.
int IgnoreErrors(::Display*, XErrorEvent*) {
    // Returning 0 lets Xlib carry on, where its default handler prints the error and exits the
    // process.
    return 0;
}

Atom AtomNamed(::Display* x, const char* name) {
    // With only_if_exists False, the server creates an atom it has not seen, so the lookup does
    // not fail for a new name.
    return XInternAtom(x, name, False);
}

std::vector<unsigned char> Property(::Display* x, Window window, const char* name, Atom type,
                                    int* format = nullptr, unsigned long* items = nullptr) {
    Atom actual;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    // This asks for up to 4096 four-byte units of the given type without deleting the property; a
    // missing property or one of another type yields no items, so the vector stays empty.
    if (XGetWindowProperty(x, window, AtomNamed(x, name), 0, 4096, False, type, &actual,
                           &actualFormat, &count, &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands format-32 items to the client as longs, so each one takes sizeof(long) bytes
        // in memory; formats 8 and 16 take 1 and 2. For example, four format-32 items on a 64-bit
        // build make 32 bytes.
        size_t unit = actualFormat == 32 ? sizeof(long) : static_cast<size_t>(actualFormat / 8);
        bytes.assign(data, data + count * unit);
        XFree(data);
    }
    // When the property could not be read, both outputs report 0.
    if (format != nullptr)
        *format = actualFormat;
    if (items != nullptr)
        *items = count;
    return bytes;
}

// Callers ask only for format-32 types (CARDINAL, WINDOW, ATOM, WM_STATE), whose items Property
// has already laid out as longs, so the bytes copy straight across.
std::vector<long> Cardinals(::Display* x, Window window, const char* name, Atom type) {
    unsigned long items = 0;
    std::vector<unsigned char> bytes = Property(x, window, name, type, nullptr, &items);
    std::vector<long> values(items);
    if (items > 0)
        std::memcpy(values.data(), bytes.data(), items * sizeof(long));
    return values;
}

std::vector<Window> Children(::Display* x, Window window) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    // A failed query, or a window with no children, leaves the result empty.
    if (XQueryTree(x, window, &root, &parent, &children, &count) && children != nullptr) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

Window ParentOf(::Display* x, Window window) {
    // parent starts at None, so a failed query, like the root's own parent, returns None.
    Window root, parent = None, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, window, &root, &parent, &children, &count) && children != nullptr)
        XFree(children);
    return parent;
}

bool Viewable(::Display* x, Window window) {
    XWindowAttributes attributes;
    // IsViewable needs the window and all its ancestors to be mapped; a query on a window that has
    // gone counts as not viewable.
    return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
}

// The event goes to the root with the substructure masks, which is where a manager listens for
// these requests. Data beyond five longs is dropped.
void SendRootMessage(::Display* x, Window window, const char* type, std::vector<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomNamed(x, type);
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(x);
}

KeyCode CodeOf(::Display* x, const std::string& name) {
    KeySym sym = XStringToKeysym(name.c_str());
    // An unknown key name gives keycode 0.
    return sym == NoSymbol ? 0 : XKeysymToKeycode(x, sym);
}

// This splits on '+' and maps the lower-case modifier names to left-hand keysyms, so
// "ctrl+alt+Delete" becomes Control_L, Alt_L, Delete. Any other name passes through unchanged and
// is case-sensitive.
std::vector<std::string> SplitKeys(const std::string& keys) {
    std::vector<std::string> names;
    std::stringstream stream(keys);
    for (std::string name; std::getline(stream, name, '+');) {
        if (name == "alt")
            name = "Alt_L";
        else if (name == "ctrl")
            name = "Control_L";
        else if (name == "shift")
            name = "Shift_L";
        names.push_back(name);
    }
    return names;
}

// How each manager is started as a user's session starts it. The desktop
// managers want a session bus; none has one here.
std::vector<std::string> CommandOf(Manager manager) {
    // Bare yields an empty command; the constructor returns before any manager is started for
    // Bare.
    switch (manager) {
    case Manager::Bare:
        break;
    case Manager::Openbox:
        // The manager as installed, with its own key bindings: Alt+Space is
        // its window menu, so the program must be reachable without it.
        return {"openbox", "--config-file", "/etc/xdg/openbox/rc.xml"};
    case Manager::Xfwm4:
        // dbus-run-session gives the manager a private session bus that ends with it.
        return {"dbus-run-session", "--", "xfwm4", "--compositor=off"};
    case Manager::Mutter:
        return {"dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"};
    case Manager::Kwin:
        return {"dbus-run-session", "--", "kwin_x11", "--replace"};
    case Manager::Weston:
        // Without an idle time it never locks the screen in a long run.
        return {"weston", "--backend=x11-backend.so", "--xwayland", "--use-pixman",
                "--idle-time=0"};
    }
    // This is reached only for a value outside the enum.
    return {};
}

// Starts the manager in a process group of its own (a session bus and the
// helpers it starts go with it), its output to the log, its settings in a
// folder of its own so that parallel tests share nothing.
pid_t StartManagerProcess(const std::vector<std::string>& command, const std::string& home,
                          const std::string& log) {
    // The parent gets the child's pid, or -1 if fork failed.
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // A new process group lets StopManager signal the manager together with everything it spawned.
    setpgid(0, 0);
    DieWithParent();
    // The manager's stdout and stderr go to the log, and stdin reads from /dev/null.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // All XDG folders lie under the private home, so each Display's manager writes settings and
    // caches only there.
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    // Settings live in memory only, not in a dconf database others share.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // Dropping the caller's bus address keeps the manager off the test runner's session bus.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("SESSION_MANAGER");
    // No accessibility bus for a manager nobody reads out.
    setenv("NO_AT_BRIDGE", "1", 1);
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // execvp searches PATH and returns only on failure; 127 is the shell's status for a command
    // that cannot be run.
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

const char* NameOf(Manager manager) {
    switch (manager) {
    case Manager::Bare:
        return "Bare";
    case Manager::Openbox:
        return "Openbox";
    case Manager::Xfwm4:
        return "Xfwm4";
    case Manager::Mutter:
        return "Mutter";
    case Manager::Kwin:
        return "Kwin";
    case Manager::Weston:
        return "Weston";
    }
    return "?";
}

Display::Display(Manager manager, Size screen, const ServerKind& server) : m_manager(manager) {
    // Xvfb's -displayfd picks a free display number itself and writes it, with a newline, to this
    // pipe once it accepts connections.
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_server = fork();
    if (m_server == 0) {
        DieWithParent();
        // The child keeps only the write end, whose descriptor number goes on Xvfb's command line.
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::string fd = std::to_string(fds[1]);
        // For example, a 1024 x 768 screen at depth 24 gives "1024x768x24".
        std::string geometry = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                               "x" + std::to_string(server.depth);
        std::vector<std::string> arguments = {"Xvfb",   "-displayfd", fd,    "-screen", "0",
                                              geometry, "-nolisten",  "tcp", "-noreset"};
        arguments.insert(arguments.end(), server.options.begin(), server.options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // With the parent's write end closed, read sees end of file if Xvfb exits without writing, and
    // the loop stops.
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    auto end = Clock::now() + 20s;
    // This reads one byte at a time, polling 100 ms at a time for up to 20 s, until a newline;
    // "7\n" gives ":7".
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
        pollfd wait{fds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        return;
    m_name = ":" + number.substr(0, number.find('\n'));
    // Processes started from here on inherit DISPLAY and so reach this server; with
    // WAYLAND_DISPLAY unset they have no Wayland socket to prefer over it.
    setenv("DISPLAY", m_name.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    m_x = XOpenDisplay(m_name.c_str());
    if (m_x == nullptr)
        return;
    // The handler is process-wide, so it covers every connection opened afterwards, DrawCounter's
    // included.
    XSetErrorHandler(IgnoreErrors);

    if (manager == Manager::Bare)
        return;
    // The manager's private home is readable by its owner only.
    m_home = TempName("manager");
    std::filesystem::create_directories(m_home);
    chmod(m_home.c_str(), 0700);
    // Ready means the manager has announced itself and has also framed a probe window.
    bool ready = manager == Manager::Weston ? StartWeston(screen) : StartManager(screen);
    if (ready)
        ready = ManagesAWindow();
    if (ready && manager == Manager::Weston) {
        // Weston draws the pointer into the screen it shows, where the server
        // put it, in the middle: it goes to the panel at the top, where no
        // window goes (at a border it would become a larger arrow). The move
        // also makes Weston show the screen again, which it does not after a
        // window goes away.
        XTestFakeMotionEvent(X(m_outer), 0, screen.width / 2, 0, CurrentTime);
        XSync(X(m_outer), False);
    }
    // On failure m_problem carries the manager's log, and m_x is closed and cleared; m_outer, if
    // set, is left for the destructor.
    if (!ready) {
        m_problem = std::string(NameOf(manager)) + " did not start; its output:\n" +
                    ReadFile(m_home + "/manager.log");
        XCloseDisplay(X(m_x));
        m_x = nullptr;
    }
}

// The Size parameter is unused; it gives the same signature as StartWeston. Readiness means the
// root carries _NET_SUPPORTING_WM_CHECK, checked every 20 ms for up to 30 s.
bool Display::StartManager(Size) {
    m_wm = StartManagerProcess(CommandOf(m_manager), m_home, m_home + "/manager.log");
    ::Display* x = X(m_x);
    return Eventually(
        [&] {
            return !Cardinals(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                        .empty();
        },
        30s, 20ms);
}

// Weston shows its desktop in a window of the virtual server, the size of its
// screen, and starts XWayland when the first X client comes; the program, the
// window queries and the activations go there. The outer server keeps the
// keyboard and the pointer, which Weston passes on as a seat's, and shows what
// Weston composed.
bool Display::StartWeston(Size screen) {
    std::vector<std::string> command = CommandOf(Manager::Weston);
    command.push_back("--width=" + std::to_string(screen.width));
    command.push_back("--height=" + std::to_string(screen.height));
    // A fixed socket name keeps Weston's clients from having to find it.
    command.push_back("--socket=wayland-zevra");
    command.push_back("--log=" + m_home + "/weston.log");
    m_wm = StartManagerProcess(command, m_home, m_home + "/manager.log");
    // Its log names the display it listens on for XWayland.
    const std::regex listening("xserver listening on display (:[0-9]+)");
    std::smatch found;
    std::string log;
    // The whole log is read again on each poll, every 50 ms for up to 30 s, until XWayland's
    // display appears in it.
    if (!Eventually(
            [&] {
                log = ReadFile(m_home + "/weston.log");
                return std::regex_search(log, found, listening);
            },
            30s, 50ms)) {
        // The Weston log is appended to manager.log so that the failure message in the constructor
        // shows it.
        std::ofstream(m_home + "/manager.log", std::ios::app) << log;
        return false;
    }
    // From here m_x talks to XWayland and m_outer to Xvfb, and DISPLAY is updated so the program
    // under test starts on XWayland.
    m_outer = m_x;
    m_name = found[1];
    setenv("DISPLAY", m_name.c_str(), 1);
    m_x = XOpenDisplay(m_name.c_str());
    // If XWayland cannot be reached, the Xvfb connection goes back into m_x so the constructor
    // closes the right one.
    if (m_x == nullptr) {
        m_x = m_outer;
        m_outer = nullptr;
        return false;
    }
    ::Display* x = X(m_x);
    // XWayland has a root of its own, which must carry the manager's check window before windows
    // there are managed.
    return Eventually(
        [&] {
            return !Cardinals(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                        .empty();
        },
        30s, 20ms);
}

// Some managers announce themselves before they manage windows (KDE's takes
// seconds more): a window of our own is put under management first.
bool Display::ManagesAWindow() const {
    ::Display* x = X(m_x);
    // The probe is a plain 100 x 80 window that the manager has to frame.
    Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 100, 80, 0, 0, 0);
    XStoreName(x, probe, "probe");
    XMapWindow(x, probe);
    XSync(x, False);
    bool managed = Eventually(
        [&] {
            std::vector<long> state = Cardinals(x, probe, "WM_STATE", AtomNamed(x, "WM_STATE"));
            // Managed means WM_STATE is NormalState and the window has been reparented into a
            // frame rather than left under the root.
            if (!state.empty() && state[0] == NormalState && ParentOf(x, probe) != None &&
                ParentOf(x, probe) != DefaultRootWindow(x))
                return true;
            // A manager still starting may drop the request (openbox does):
            // asked again, as a user would click again.
            if (!Viewable(x, probe)) {
                XMapWindow(x, probe);
                XFlush(x);
            }
            return false;
        },
        30s, 100ms);
    // The probe is destroyed whether or not the wait succeeded.
    XDestroyWindow(x, probe);
    XSync(x, False);
    return managed;
}

namespace {

// The manager and whatever it started in its group.
void StopManager(pid_t& pid) {
    // A negative pid signals the whole group: SIGTERM first, then the leader goes to StopChild,
    // then SIGKILL for anything in the group still left. The copy in group keeps the group id for
    // the last kill.
    pid_t group = pid;
    if (group <= 0)
        return;
    kill(-group, SIGTERM);
    StopChild(pid, SIGTERM);
    kill(-group, SIGKILL);
}

} // namespace

// Connections are closed before the servers are stopped, since Xlib ends the process when a server
// it is connected to goes away.
Display::~Display() {
    if (m_x != nullptr)
        XCloseDisplay(X(m_x));
    if (m_outer != nullptr)
        XCloseDisplay(X(m_outer));
    StopManager(m_wm);
    StopChild(m_server, SIGTERM);
    if (!m_home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }
}

// _NET_WORKAREA holds x, y, width and height per desktop; the first desktop's values become left,
// top, right and bottom. For example, {0, 30, 1024, 738} gives {0, 30, 1024, 768}. Without the
// property the whole screen is returned.
Rect Display::WorkArea() const {
    ::Display* x = X(m_x);
    std::vector<long> area = Cardinals(x, DefaultRootWindow(x), "_NET_WORKAREA", XA_CARDINAL);
    if (area.size() >= 4)
        return {static_cast<int>(area[0]), static_cast<int>(area[1]),
                static_cast<int>(area[0] + area[2]), static_cast<int>(area[1] + area[3])};
    Size screen = ScreenSize();
    return {0, 0, screen.width, screen.height};
}

Size Display::ScreenSize() const {
    ::Display* x = X(m_x);
    return {DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))};
}

// This is a depth-first search from the root down to depth 3. A viewable window whose _NET_WM_PID
// is pid is collected and not searched below; the root itself, at depth 0, is never a match. The
// result is sorted so the order does not depend on the stacking.
std::vector<unsigned long> Display::WindowsOf(pid_t pid) const {
    ::Display* x = X(m_x);
    std::vector<unsigned long> found;
    // Managed windows sit one or two levels down, inside their frames.
    std::vector<std::pair<Window, int>> pending = {{DefaultRootWindow(x), 0}};
    while (!pending.empty()) {
        auto [window, depth] = pending.back();
        pending.pop_back();
        std::vector<long> owner = Cardinals(x, window, "_NET_WM_PID", XA_CARDINAL);
        if (depth > 0 && owner.size() == 1 && owner[0] == pid && Viewable(x, window)) {
            found.push_back(window);
            continue;
        }
        if (depth < 3)
            for (Window child : Children(x, window))
                pending.emplace_back(child, depth + 1);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// This returns the lowest-numbered match, or 0 when none has the title.
unsigned long Display::WindowTitled(pid_t pid, const std::string& title) const {
    for (unsigned long window : WindowsOf(pid))
        if (Title(window) == title)
            return window;
    return 0;
}

// Only _NET_WM_NAME is read, as UTF-8 bytes; a window without it has an empty title.
std::string Display::Title(unsigned long window) const {
    ::Display* x = X(m_x);
    std::vector<unsigned char> name =
        Property(x, window, "_NET_WM_NAME", AtomNamed(x, "UTF8_STRING"));
    return std::string(name.begin(), name.end());
}

Point Display::ClientOrigin(unsigned long window) const {
    ::Display* x = X(m_x);
    int left = 0, top = 0;
    Window child;
    // Translating the window's own (0, 0) into root coordinates gives the client area's corner,
    // whatever frame it sits in.
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    return {left, top};
}

Size Display::ClientSize(unsigned long window) const {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(X(m_x), window, &attributes))
        return {};
    return {attributes.width, attributes.height};
}

std::vector<long> Display::FrameExtents(unsigned long window) const {
    // Values are left, right, top and bottom, padded with zeros, so a window without frame extents
    // reads as all zero.
    std::vector<long> extents = Cardinals(X(m_x), window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    extents.resize(4, 0);
    return extents;
}

bool Display::Iconic(unsigned long window) const {
    ::Display* x = X(m_x);
    std::vector<long> state = Cardinals(x, window, "WM_STATE", AtomNamed(x, "WM_STATE"));
    return !state.empty() && state[0] == IconicState;
}

bool Display::Focused(unsigned long window) const {
    ::Display* x = X(m_x);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    // This walks up at most 8 parents from the focus window, so focus on a descendant of window
    // also counts; None and PointerRoot count as unfocused.
    for (int depth = 0; focus != None && focus != PointerRoot && depth < 8; ++depth) {
        if (focus == window)
            return true;
        focus = ParentOf(x, focus);
    }
    return false;
}

// Only direct children of the root are checked, and only the first atom of each one's window type.
unsigned long Display::PopupMenu() const {
    ::Display* x = X(m_x);
    Atom popup = AtomNamed(x, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    for (Window window : Children(x, DefaultRootWindow(x))) {
        if (!Viewable(x, window))
            continue;
        std::vector<long> type = Cardinals(x, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (!type.empty() && static_cast<Atom>(type[0]) == popup)
            return window;
    }
    return 0;
}

Image Display::Grab(int x, int y, int width, int height) const {
    Image image;
    // Under Weston its window on the outer server shows the screen at 0, 0.
    ::Display* d = X(m_outer != nullptr ? m_outer : m_x);
    XImage* shot = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    Visual* visual = DefaultVisual(d, DefaultScreen(d));
    std::vector<uint32_t> cells;
    // With a colormap visual, pixels are indices: a table is built from the installed colormap,
    // each 16-bit component cut to 8 bits, so red 0xFFFF becomes 0xFF.
    if (visual->c_class == PseudoColor || visual->c_class == GrayScale) {
        int installed = 0;
        Colormap* maps = XListInstalledColormaps(d, DefaultRootWindow(d), &installed);
        Colormap shown = installed > 0 ? maps[0] : DefaultColormap(d, DefaultScreen(d));
        if (maps != nullptr)
            XFree(maps);
        std::vector<XColor> colours(static_cast<size_t>(visual->map_entries));
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i].pixel = i;
        XQueryColors(d, shown, colours.data(), static_cast<int>(colours.size()));
        for (const XColor& colour : colours)
            cells.push_back(static_cast<uint32_t>(colour.red >> 8) << 16 |
                            static_cast<uint32_t>(colour.green >> 8) << 8 |
                            static_cast<uint32_t>(colour.blue >> 8));
    }
    // A channel of any width, scaled to eight bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (mask == 0)
            return 0u;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const unsigned long top = mask >> shift;
        return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / top);
    };
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(shot, column, row);
            // The modulo keeps a pixel value beyond the colormap's entries inside the table.
            image.pixels[static_cast<size_t>(row) * width + column] =
                !cells.empty() ? cells[pixel % cells.size()]
                               : channel(pixel, visual->red_mask) << 16 |
                                     channel(pixel, visual->green_mask) << 8 |
                                     channel(pixel, visual->blue_mask);
        }
    XDestroyImage(shot);
    return image;
}

// The client area is clipped to the screen. For example, origin.x = -10 with width 100 grabs
// columns 0 to 89; an area entirely off the screen gives an empty Image.
Image Display::GrabClient(unsigned long window) const {
    Point origin = ClientOrigin(window);
    Size size = ClientSize(window);
    Size screen = ScreenSize();
    // Only what is on the screen can be read back.
    int left = std::max(origin.x, 0), top = std::max(origin.y, 0);
    int right = std::min(origin.x + size.width, screen.width);
    int bottom = std::min(origin.y + size.height, screen.height);
    if (right <= left || bottom <= top)
        return {};
    return Grab(left, top, right - left, bottom - top);
}

void Display::Activate(unsigned long window) const {
    ::Display* x = X(m_x);
    // The data are the source indication, a timestamp and the currently active window, here none.
    if (HasWindowManager()) {
        // Source 2: a pager, which the manager obeys at once.
        SendRootMessage(x, window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
    } else {
        // Without a manager this raises the window and sets the focus directly; on the window's
        // unmapping, focus reverts to its parent.
        XRaiseWindow(x, window);
        XSetInputFocus(x, window, RevertToParent, CurrentTime);
        XFlush(x);
    }
}

// The activation is sent again on each 100 ms poll until the focus arrives; false after 10 s.
bool Display::ActivateAndWait(unsigned long window) const {
    return Eventually(
        [&] {
            if (Focused(window))
                return true;
            Activate(window);
            return false;
        },
        10s, 100ms);
}

// This is a plain configure request, so a manager may adjust it and callers wait for the size they
// want. X rejects zero sizes, and the resulting error is swallowed by IgnoreErrors.
void Display::Resize(unsigned long window, int width, int height) const {
    XResizeWindow(X(m_x), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(X(m_x));
}

void Display::Move(unsigned long window, int x, int y) const {
    XMoveWindow(X(m_x), window, x, y);
    XFlush(X(m_x));
}

void Display::Iconify(unsigned long window) const {
    ::Display* x = X(m_x);
    // XIconifyWindow asks the manager through a WM_CHANGE_STATE message to the root; without a
    // manager nothing acts on it.
    XIconifyWindow(x, window, DefaultScreen(x));
    XFlush(x);
}

void Display::Maximise(unsigned long window, bool maximised) const {
    ::Display* x = X(m_x);
    // Action 1 adds both maximised states and action 0 removes them; the last item marks the
    // request as an application's.
    SendRootMessage(x, window, "_NET_WM_STATE",
                    {maximised ? 1 : 0,
                     static_cast<long>(AtomNamed(x, "_NET_WM_STATE_MAXIMIZED_HORZ")),
                     static_cast<long>(AtomNamed(x, "_NET_WM_STATE_MAXIMIZED_VERT")), 1});
}

bool Display::Maximised(unsigned long window) const {
    ::Display* x = X(m_x);
    std::vector<long> state = Cardinals(x, window, "_NET_WM_STATE", XA_ATOM);
    // Maximised needs both the horizontal and the vertical atom in the window's state.
    auto has = [&](const char* name) {
        return std::count(state.begin(), state.end(), static_cast<long>(AtomNamed(x, name))) > 0;
    };
    return has("_NET_WM_STATE_MAXIMIZED_HORZ") && has("_NET_WM_STATE_MAXIMIZED_VERT");
}

void Display::CloseThroughManager(unsigned long window) const {
    // The data are the timestamp and source 2, a pager.
    SendRootMessage(X(m_x), window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

void Display::DestroyFromOutside(unsigned long window) const {
    ::Display* x = X(m_x);
    XDestroyWindow(x, window);
    // XSync makes the destruction reach the server before returning.
    XSync(x, False);
}

unsigned long Display::CreateWindow(int left, int top, int width, int height) const {
    ::Display* x = X(m_x);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
    Window window = XCreateWindow(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWBackPixel, &attributes);
    XSizeHints hints{};
    // User-specified position and size ask the manager to place the window as given; InputHint
    // True lets it take the focus.
    hints.flags = USPosition | USSize;
    hints.x = left;
    hints.y = top;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(x, window, &hints);
    XWMHints input{};
    input.flags = InputHint;
    input.input = True;
    XSetWMHints(x, window, &input);
    XStoreName(x, window, "other");
    XMapRaised(x, window);
    XSync(x, False);
    return window;
}

void Display::FocusNothing() const {
    ::Display* x = X(m_x);
    // With focus None, keystrokes go to no window.
    XSetInputFocus(x, None, RevertToNone, CurrentTime);
    XSync(x, False);
}

void Display::EndServer() {
    // Our own connection first: losing it would end the test process.
    if (m_x != nullptr)
        XCloseDisplay(X(m_x));
    m_x = nullptr;
    if (m_outer != nullptr)
        XCloseDisplay(X(m_outer));
    m_outer = nullptr;
    StopChild(m_server, SIGTERM);
    StopManager(m_wm);
}

// Keys go down in order and come up in reverse: "ctrl+q" gives Control_L down, q down, q up,
// Control_L up.
void Display::Key(const std::string& keys) const {
    std::vector<std::string> names = SplitKeys(keys);
    for (const std::string& name : names)
        KeyDown(name);
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        KeyUp(*it);
}

void Display::KeyDown(const std::string& key) const {
    ::Display* x = X(m_outer != nullptr ? m_outer : m_x);
    XTestFakeKeyEvent(x, CodeOf(x, key), True, CurrentTime);
    XSync(x, False);
}

void Display::KeyUp(const std::string& key) const {
    ::Display* x = X(m_outer != nullptr ? m_outer : m_x);
    XTestFakeKeyEvent(x, CodeOf(x, key), False, CurrentTime);
    XSync(x, False);
}

void Display::Click(int left, int top) const {
    ButtonDownAt(left, top);
    // The 50 ms gap gives the press and the release separate times.
    std::this_thread::sleep_for(50ms);
    ButtonUp();
}

void Display::PointAt(int left, int top) const {
    ::Display* x = X(m_x);
    XTestFakeMotionEvent(x, DefaultScreen(x), left, top, CurrentTime);
    XSync(x, False);
}

// The pointer moves first and settles for 50 ms, so the press lands on the window now under it.
void Display::ButtonDownAt(int left, int top) const {
    ::Display* x = X(m_x);
    XTestFakeMotionEvent(x, DefaultScreen(x), left, top, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeButtonEvent(x, Button1, True, CurrentTime);
    XSync(x, False);
}

void Display::ButtonUp() const {
    ::Display* x = X(m_x);
    XTestFakeButtonEvent(x, Button1, False, CurrentTime);
    XSync(x, False);
}

Display::DrawCounter::DrawCounter(const Display& display, unsigned long window)
    // A connection of its own, so that its events queue apart.
    : m_x(XOpenDisplay(display.m_name.c_str())) {
    ::Display* x = X(m_x);
    if (x == nullptr)
        return;
    int error = 0;
    // m_event is the extension's first event code; without Damage no damage objects exist and
    // nothing is ever counted.
    if (!XDamageQueryExtension(x, &m_event, &error))
        return;
    // The list grows while it is walked by index, collecting the window and all its descendants
    // breadth first.
    std::vector<Window> windows = {window};
    for (size_t i = 0; i < windows.size(); ++i)
        for (Window child : Children(x, windows[i]))
            windows.push_back(child);
    for (Window each : windows) {
        XWindowAttributes attributes{};
        // Only InputOutput windows have contents to damage; InputOnly ones are skipped.
        if (XGetWindowAttributes(x, each, &attributes) && attributes.c_class == InputOutput)
            m_damage.push_back(XDamageCreate(x, each, XDamageReportNonEmpty));
    }
    XSync(x, False);
}

Display::DrawCounter::~DrawCounter() {
    if (m_x != nullptr)
        XCloseDisplay(X(m_x));
}

long Display::DrawCounter::Count() {
    ::Display* x = X(m_x);
    // Without a connection the count reads -1.
    if (x == nullptr)
        return -1;
    // XSync brings any reports the server holds into the queue before it is drained.
    XSync(x, False);
    while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == m_event + XDamageNotify) {
            ++m_count;
            // Subtracting with no regions clears the whole damage, which re-arms the next report.
            XDamageSubtract(x, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
        }
    }
    return m_count;
}

void Display::DrawCounter::Await(std::chrono::milliseconds most) {
    ::Display* x = X(m_x);
    if (x == nullptr)
        return;
    // This waits on the socket only when nothing is queued, up to most, and returns early once
    // data arrives.
    if (XPending(x) == 0) {
        pollfd wait{ConnectionNumber(x), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(most.count()));
    }
    Count();
}

// This samples every 5 ms for the given time and returns how many reports came in meanwhile.
long Display::DrawCounter::CountFor(std::chrono::milliseconds time) {
    long start = Count();
    auto end = Clock::now() + time;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(5ms);
        Count();
    }
    return Count() - start;
}

} // namespace zv::e2e
