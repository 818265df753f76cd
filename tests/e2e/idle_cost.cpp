// Prints what Zevra costs in each state of its window, on a virtual X server
// of its own with a window manager: the share of one processor its threads
// use (user and system time from /proc), the share of the time its main
// thread is running or ready to run, and the frames drawn.
//   zv_e2e_idle_cost [--seconds S] [-- command ...]   (default: 5 seconds)
// Frames are counted by the X server's reports of drawing into the window,
// which may merge two frames into one: the counts are lower bounds.
#include "desktop.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace zv::e2e;

int main(int argc, char** argv) {
    double seconds = 5;
    std::vector<std::string> command = {ProgramPath()};
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (option == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S] [-- command ...]\n", argv[0]);
            return 2;
        }
    }

    Display display(true);
    if (!display.Ready()) {
        std::printf("failed: no virtual X server\n");
        return 1;
    }
    Program zevra(command, DataDir());
    unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
    if (window == 0 || !display.ActivateAndWait(window)) {
        std::printf("failed: no focused window\n");
        return 1;
    }
    Point origin = display.ClientOrigin(window);
    // Beside the program's window, so that nothing covers it.
    unsigned long other = display.CreateWindow(0, 0, std::max(origin.x - 20, 50), 100);
    // The manager gives a new window the focus once it has mapped it.
    display.ActivateAndWait(other);

    struct State {
        const char* name;
        std::function<bool()> enter;
    };
    const State states[] = {
        {"focused (drawing)", [&] { return display.ActivateAndWait(window); }},
        {"another window focused", [&] { return display.ActivateAndWait(other); }},
        {"focus on no window",
         [&] {
             display.FocusNothing();
             return !display.Focused(window);
         }},
        {"minimised",
         [&] {
             display.Iconify(window);
             return Eventually([&] { return display.Iconic(window); }, 10s);
         }},
    };
    std::printf("%-24s %8s %8s %8s\n", "state", "cpu %", "busy %", "frames");
    for (const State& state : states) {
        if (!state.enter()) {
            std::printf("failed: could not reach the state '%s'\n", state.name);
            return 1;
        }
        // Frames already on their way may still land.
        std::this_thread::sleep_for(300ms);
        Display::DrawCounter frames(display, window);
        double cpu = zevra.CpuSeconds(), busy = zevra.BusySeconds();
        auto from = Clock::now();
        long drawn = frames.CountFor(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
        double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
        std::printf("%-24s %8.1f %8.1f %8ld\n", state.name,
                    100 * (zevra.CpuSeconds() - cpu) / elapsed,
                    100 * (zevra.BusySeconds() - busy) / elapsed, drawn);
        std::fflush(stdout);
    }

    if (!display.ActivateAndWait(window)) {
        std::printf("failed: no focus for Escape\n");
        return 1;
    }
    display.Key("Escape");
    int status = zevra.WaitForExit();
    std::printf("exit status: %d\n", status);
    return status == 0 ? 0 : 1;
}
