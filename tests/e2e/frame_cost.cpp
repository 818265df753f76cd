// Prints what one drawn frame of the running program costs, at several
// window sizes, each on a virtual X server of its own without a window
// manager: the processor time of the program and of the X server, and the
// X requests the program sends and the replies it waits for.
//   zv_e2e_frame_cost [--seconds S] [--sizes WxH,...] [-- command ...]
// The program talks to the server through the X protocol tracer xtrace,
// which lists every request and reply; a frame is one image put. Processor
// time is the scheduler's account of every thread of the program and of
// the server (/proc/<pid>/task/*/schedstat); the tracer's own is not
// counted, but its relaying slows the frames a little.
#include "desktop.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace zv::e2e;

namespace {

// Nanoseconds every thread of the process has run, in seconds.
double RunningSeconds(pid_t pid) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return -1;
    unsigned long long total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long running = 0;
        if (in >> running)
            total += running;
    }
    closedir(dir);
    return static_cast<double>(total) / 1e9;
}

// The program the tracer started: its only child.
pid_t ChildOf(pid_t parent) {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
    pid_t child = 0;
    in >> child;
    return child;
}

struct Cost {
    double frames = 0, program = 0, server = 0, requests = 0, replies = 0;
};

// The window at the wanted client size, focused and drawing.
bool Ready(const Display& display, pid_t pid, Size size, unsigned long& window) {
    window = WaitForWindow(display, pid, "Zevra");
    if (window == 0 || !display.ActivateAndWait(window))
        return false;
    display.Resize(window, size.width, size.height);
    if (!Eventually([&] { return display.ClientSize(window) == size; }))
        return false;
    Display::DrawCounter frames(display, window);
    // The set-up for the new size, then the steady frames.
    return Eventually([&] { return frames.Count() >= 20; });
}

bool Measure(const std::vector<std::string>& command, Size size, double seconds, Cost& out) {
    Display display(false, {size.width + 64, size.height + 64});
    if (!display.Ready())
        return false;
    std::string log = TempName("frame-cost.xtrace");
    // The tracer's own display: the server's number moved well out of the way.
    std::string proxy = ":" + std::to_string(std::stoi(display.Name().substr(1)) + 200);
    std::vector<std::string> traced = {"xtrace",       "-n", "-o",  log, "-d",
                                       display.Name(), "-D", proxy, "--"};
    traced.insert(traced.end(), command.begin(), command.end());
    Program tracer(traced, DataDir());
    pid_t pid = 0;
    if (!Eventually([&] { return (pid = ChildOf(tracer.Pid())) > 0; }))
        return false;
    unsigned long window = 0;
    if (!Ready(display, pid, size, window))
        return false;
    struct stat before {};
    stat(log.c_str(), &before);
    Cost counted;
    counted.program = -RunningSeconds(pid);
    counted.server = -RunningSeconds(display.ServerPid());
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    counted.program += RunningSeconds(pid);
    counted.server += RunningSeconds(display.ServerPid());
    std::ifstream in(log);
    in.seekg(before.st_size);
    for (std::string line; std::getline(in, line);) {
        // "000:<:0123:  8: Request(44): QueryKeymap", "000:>:0123:40: Reply to ..."
        if (line.find(":<:") == 3) {
            ++counted.requests;
            if (line.find("PutImage") != std::string::npos)
                ++counted.frames;
        } else if (line.find(":>:") == 3 && line.find(": Reply to ") != std::string::npos) {
            ++counted.replies;
        }
    }
    out = counted;
    display.Key("Escape");
    tracer.WaitForExit();
    std::remove(log.c_str());
    return counted.frames > 0;
}

std::vector<Size> ParseSizes(const std::string& text) {
    std::vector<Size> sizes;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        int width = 0, height = 0;
        if (std::sscanf(item.c_str(), "%dx%d", &width, &height) == 2)
            sizes.push_back({width, height});
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    std::vector<Size> sizes = {{640, 480}, {1920, 1080}, {3840, 2160}};
    std::vector<std::string> command = {ProgramPath()};
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (option == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (option == "--sizes" && i + 1 < argc) {
            sizes = ParseSizes(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--sizes WxH,...] [-- command ...]\n",
                         argv[0]);
            return 2;
        }
    }

    std::printf("%-11s %8s %10s %10s %10s %10s %10s\n", "window", "frames/s", "program ms",
                "server ms", "total ms", "requests", "replies");
    for (Size size : sizes) {
        Cost cost;
        if (!Measure(command, size, seconds, cost)) {
            std::printf("failed: no steady frames at %dx%d\n", size.width, size.height);
            return 1;
        }
        double program = 1000 * cost.program / cost.frames;
        double server = 1000 * cost.server / cost.frames;
        std::printf("%5dx%-5d %8.1f %10.3f %10.3f %10.3f %10.2f %10.2f\n", size.width, size.height,
                    cost.frames / seconds, program, server, program + server,
                    cost.requests / cost.frames, cost.replies / cost.frames);
        std::fflush(stdout);
    }
    return 0;
}
