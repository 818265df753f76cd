// How long the program takes to start, seen from outside as a user sees it:
// from the moment the process is started to its window being mapped and to
// the first frame of the picture being drawn into it, on the X server that
// DISPLAY names (scripts/startup.sh gives it a virtual one of its own).
//   zv_startup_probe [--runs N] [--folder DIR] [--quiet] -- program [args...]
// Each run starts the program in the folder, gives its window the keyboard
// focus as soon as it is mapped (unless a window manager does that, as it
// does with a new window), waits for the server's first report of drawing
// that leaves the picture in the window, and ends the program at once, so
// that its processor time is the start-up's. The lines the program writes
// to standard error are timed as they arrive. Prints every run and the
// medians.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Run {
    double mapped = -1;
    double firstFrame = -1;
    // Processor time the program's threads had used by its first frame, and
    // how much of it the kernel spent for it (mapping, page faults).
    double cpuAtFirstFrame = -1;
    double systemAtFirstFrame = -1;
    long pageFaults = -1;
    // The first time each line appeared, in the order they first appeared.
    std::vector<std::pair<std::string, double>> lines;
};

pid_t Start(const std::vector<char*>& command, const std::string& folder, int errorPipe) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (dup2(errorPipe, STDERR_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(126);
        execvp(command[0], command.data());
        _exit(127);
    }
    return pid;
}

// Windows below the given one that draw (not input-only ones), with it.
std::vector<Window> DrawableTree(Display* x, Window top) {
    std::vector<Window> windows = {top};
    for (size_t i = 0; i < windows.size(); ++i) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, windows[i], &root, &parent, &children, &count) && children != nullptr) {
            windows.insert(windows.end(), children, children + count);
            XFree(children);
        }
    }
    std::erase_if(windows, [x](Window w) {
        XWindowAttributes attributes{};
        return !XGetWindowAttributes(x, w, &attributes) || attributes.c_class != InputOutput;
    });
    return windows;
}

// The window or one below it (inside a window manager's frame) belongs to
// the process, by its _NET_WM_PID.
bool OfProcess(Display* x, Window top, pid_t pid) {
    const Atom wmPid = XInternAtom(x, "_NET_WM_PID", False);
    for (Window w : DrawableTree(x, top)) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, w, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            const bool same =
                format == 32 && count == 1 &&
                *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
            XFree(data);
            if (same)
                return true;
        }
    }
    return false;
}

bool HasWindowManager(Display* x) {
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                       &count, &after, &data);
    if (data != nullptr)
        XFree(data);
    return count == 1;
}

// True when the middle of the window shows the picture: a patch of many
// colours, where the toolkit's own painting leaves one.
bool ShowsPicture(Display* x, Window top) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, top, &attributes) || attributes.width < 32 ||
        attributes.height < 32)
        return false;
    XImage* image = XGetImage(x, top, attributes.width / 2 - 16, attributes.height / 2 - 16, 32, 32,
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    std::set<unsigned long> colours;
    for (int y = 0; y < 32; ++y)
        for (int x1 = 0; x1 < 32; ++x1)
            colours.insert(XGetPixel(image, x1, y));
    XDestroyImage(image);
    return colours.size() >= 8;
}

bool Measure(Display* x, int damageEvent, const std::vector<char*>& command,
             const std::string& folder, Run& run) {
    Window root = DefaultRootWindow(x);
    XSelectInput(x, root, SubstructureNotifyMask);
    XSync(x, True);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const Clock::time_point start = Clock::now();
    pid_t pid = Start(command, folder, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }

    Window top = 0;
    std::vector<Damage> damage;
    std::string partial;
    std::map<std::string, bool> seen;
    const auto deadline = start + std::chrono::seconds(30);
    bool errorsOpen = true;
    while (run.firstFrame < 0 && Clock::now() < deadline) {
        if (XPending(x) == 0) {
            pollfd waits[2] = {{ConnectionNumber(x), POLLIN, 0}, {fds[0], POLLIN, 0}};
            poll(waits, errorsOpen ? 2 : 1, 50);
            if (errorsOpen && (waits[1].revents & (POLLIN | POLLHUP))) {
                char buffer[4096];
                ssize_t got = read(fds[0], buffer, sizeof buffer);
                if (got <= 0) {
                    errorsOpen = false;
                } else {
                    const double at = MsSince(start);
                    partial.append(buffer, static_cast<size_t>(got));
                    for (size_t end; (end = partial.find('\n')) != std::string::npos;) {
                        std::string line = partial.substr(0, end);
                        partial.erase(0, end + 1);
                        if (!seen[line]) {
                            seen[line] = true;
                            run.lines.emplace_back(line, at);
                        }
                    }
                }
            }
        }
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == MapNotify && top == 0 && !event.xmap.override_redirect &&
                event.xmap.event == root && OfProcess(x, event.xmap.window, pid)) {
                run.mapped = MsSince(start);
                // The window manager's frame, if there is one, with the
                // program's window inside.
                top = event.xmap.window;
                // A window manager gives a new window the focus itself.
                if (!HasWindowManager(x))
                    XSetInputFocus(x, top, RevertToParent, CurrentTime);
                for (Window w : DrawableTree(x, top))
                    damage.push_back(XDamageCreate(x, w, XDamageReportNonEmpty));
                // What was drawn before the reports began counts too.
                if (ShowsPicture(x, top))
                    run.firstFrame = MsSince(start);
            } else if (event.type == damageEvent + XDamageNotify) {
                XDamageSubtract(x, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None,
                                None);
                if (run.firstFrame < 0 && ShowsPicture(x, top))
                    run.firstFrame = MsSince(start);
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
    if (pid > 0) {
        // Ended at once, so that its processor time is the start-up's: all
        // its threads', also those that have ended.
        kill(pid, SIGKILL);
        rusage usage{};
        wait4(pid, nullptr, 0, &usage);
        auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec * 1e-3; };
        run.cpuAtFirstFrame = ms(usage.ru_utime) + ms(usage.ru_stime);
        run.systemAtFirstFrame = ms(usage.ru_stime);
        run.pageFaults = usage.ru_minflt + usage.ru_majflt;
    }
    close(fds[0]);
    // The damage objects went with the program's windows.
    XSelectInput(x, root, NoEventMask);
    XSync(x, True);
    return run.firstFrame >= 0;
}

// Windows come and go under the probe: a request about one that has just
// gone is no fault.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 9;
    bool quiet = false;
    std::string folder = ".";
    std::vector<char*> command;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folder = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--folder DIR] [--quiet] -- program...\n",
                         argv[0]);
            return 2;
        }
    }
    if (command.empty()) {
        std::fprintf(stderr, "no program to start\n");
        return 2;
    }
    command.push_back(nullptr);
    XSetErrorHandler(IgnoreError);
    Display* x = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (x == nullptr || !XDamageQueryExtension(x, &damageEvent, &damageError)) {
        std::fprintf(stderr, "needs an X server with the damage extension\n");
        return 1;
    }

    std::vector<double> mapped, firstFrame, cpu, system, faults;
    std::map<std::string, std::vector<double>> lineTimes;
    std::vector<std::string> lineOrder;
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!Measure(x, damageEvent, command, folder, run)) {
            std::fprintf(stderr, "run %d: no frame of the picture within 30 s\n", i + 1);
            return 1;
        }
        mapped.push_back(run.mapped);
        firstFrame.push_back(run.firstFrame);
        cpu.push_back(run.cpuAtFirstFrame);
        system.push_back(run.systemAtFirstFrame);
        faults.push_back(static_cast<double>(run.pageFaults));
        for (const auto& [line, at] : run.lines) {
            if (lineTimes.find(line) == lineTimes.end())
                lineOrder.push_back(line);
            lineTimes[line].push_back(at);
        }
        std::printf("run %d: window mapped %6.1f ms, first frame %6.1f ms; by then processor "
                    "time %6.1f ms (kernel %5.1f ms), %ld page faults\n",
                    i + 1, run.mapped, run.firstFrame, run.cpuAtFirstFrame, run.systemAtFirstFrame,
                    run.pageFaults);
        std::fflush(stdout);
    }
    auto [fastest, slowest] = std::minmax_element(firstFrame.begin(), firstFrame.end());
    std::printf("\nmedian of %d runs: window mapped %.1f ms, first frame %.1f ms (fastest %.1f, "
                "slowest %.1f ms)\n",
                runs, Median(mapped), Median(firstFrame), *fastest, *slowest);
    std::printf("by the first frame: processor time %.1f ms (kernel %.1f ms), %.0f page faults\n",
                Median(cpu), Median(system), Median(faults));
    if (!quiet) {
        std::printf("\nits standard error, each line's first arrival (median, ms):\n");
        for (const std::string& line : lineOrder)
            if (lineTimes[line].size() * 2 > static_cast<size_t>(runs))
                std::printf("%8.1f  %s\n", Median(lineTimes[line]), line.c_str());
    }
    XCloseDisplay(x);
    return 0;
}
