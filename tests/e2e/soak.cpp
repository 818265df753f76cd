// A long random session with Zevra on a virtual X server of its own with a
// window manager, for scripts/soak.sh and the end-to-end tests:
//   zv_e2e_soak [--seconds S] [--seed N] [--warmup S] [--sample S]
//               [--rss-slack KB]
// Seeded random input for the given time: taps and holds of the space bar,
// resizes from 1 x 1 to the whole screen, moves, the focus given to another
// window, to none and back, minimise and restore, the About box opened from
// the system menu and closed with its OK button; never Escape. Every sample
// period the window is brought back to its first size with the focus and must
// draw again; its resident memory is read there, the same state every time.
// At the end: still running, still drawing, resident memory after the warm-up
// no more than the slack above the warm-up's peak, and Escape ends it with
// status 0. Frames are counted by the X server's reports of drawing into the
// window, which may merge frames: the counts are lower bounds.
#include "desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zv::e2e;

namespace {

const char kAboutTitle[] = "Zevraのﾊﾞｰｼﾞｮﾝ情報";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Options {
    double seconds = 60;
    unsigned seed = 1;
    double warmup = 10;
    double sample = 10;
    long rssSlackKb = 8192;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        double value = std::atof(argv[i + 1]);
        if (option == "--seconds")
            options.seconds = value;
        else if (option == "--seed")
            options.seed = static_cast<unsigned>(value);
        else if (option == "--warmup")
            options.warmup = value;
        else if (option == "--sample")
            options.sample = value;
        else if (option == "--rss-slack")
            options.rssSlackKb = static_cast<long>(value);
        else
            return false;
    }
    return argc % 2 == 1;
}

class Session {
public:
    Session(Display& display, Program& zevra, unsigned long window, unsigned seed)
        : m_display(display), m_zevra(zevra), m_window(window), m_random(seed),
          m_frames(display, window), m_screen(display.ScreenSize()),
          m_home(display.ClientSize(window)) {
        Point origin = display.ClientOrigin(window);
        m_other = display.CreateWindow(0, 0, std::max(origin.x - 20, 50), 100);
        // The manager gives a new window the focus once it has mapped it.
        display.ActivateAndWait(m_other);
        display.ActivateAndWait(window);
    }

    // Waits while the program runs, taking in the drawing reports.
    bool Pause(std::chrono::milliseconds time) {
        auto end = Clock::now() + time;
        while (Clock::now() < end) {
            if (!m_zevra.Running())
                return false;
            m_frames.Await(
                std::min(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()),
                         std::chrono::milliseconds(20)));
        }
        return m_zevra.Running();
    }

    bool PauseRandom(int mostMs) { return Pause(std::chrono::milliseconds(Uniform(0, mostMs))); }

    // One random action; false when the program ended or the About box
    // did not behave.
    bool Act() {
        struct Action {
            const char* name;
            int weight;
            std::function<bool()> run;
        };
        const Action actions[] = {
            {"space tap", 6,
             [&] {
                 m_display.Key("space");
                 return true;
             }},
            {"space hold", 4,
             [&] {
                 m_display.KeyDown("space");
                 bool running = PauseRandom(600);
                 m_display.KeyUp("space");
                 return running;
             }},
            {"resize", 5,
             [&] {
                 m_display.Resize(m_window, Uniform(1, m_screen.width),
                                  Uniform(1, m_screen.height));
                 return true;
             }},
            {"move", 3,
             [&] {
                 m_display.Move(m_window, Uniform(0, m_screen.width - 100),
                                Uniform(0, m_screen.height - 100));
                 return true;
             }},
            {"focus elsewhere", 2, [&] { return m_display.ActivateAndWait(m_other) || true; }},
            {"focus on nothing", 2,
             [&] {
                 m_display.FocusNothing();
                 return true;
             }},
            {"focus back", 5, [&] { return m_display.ActivateAndWait(m_window) || true; }},
            {"minimise and restore", 2,
             [&] {
                 m_display.Iconify(m_window);
                 bool running = PauseRandom(1500);
                 return running && Restore();
             }},
            {"About box", 1, [&] { return AboutBox(); }},
        };
        int total = 0;
        for (const Action& action : actions)
            total += action.weight;
        int pick = Uniform(0, total - 1);
        for (const Action& action : actions) {
            if (pick >= action.weight) {
                pick -= action.weight;
                continue;
            }
            ++m_done[action.name];
            if (!action.run()) {
                std::printf("failed: %s\n", action.name);
                return false;
            }
            return PauseRandom(400);
        }
        return false;
    }

    // Back to the first size with the focus, drawing: the state in which
    // memory is compared.
    bool Home() {
        if (!Restore())
            return false;
        m_display.Resize(m_window, m_home.width, m_home.height);
        return Eventually([&] { return m_display.ClientSize(m_window) == m_home; }, 10s) &&
               Drawing();
    }

    // Frames arrive: at least a few within a generous time.
    bool Drawing() {
        long from = m_frames.Count();
        auto end = Clock::now() + 20s;
        while (m_frames.Count() < from + 5) {
            if (Clock::now() > end || !Pause(20ms))
                return false;
        }
        return true;
    }

    bool Extremes() {
        for (Size size : {m_screen, Size{1, 1}}) {
            m_display.Resize(m_window, size.width, size.height);
            if (!Pause(300ms) || !Drawing())
                return false;
        }
        return true;
    }

    long Frames() { return m_frames.Count(); }
    const std::map<std::string, long>& Done() const { return m_done; }

private:
    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

    bool Restore() {
        bool restored = m_display.ActivateAndWait(m_window) &&
                        Eventually([&] { return !m_display.Iconic(m_window); }, 10s);
        if (!restored)
            std::printf("not restored: %s, %s, client %d x %d\n",
                        m_display.Iconic(m_window) ? "iconic" : "not iconic",
                        m_display.Focused(m_window) ? "focused" : "not focused",
                        m_display.ClientSize(m_window).width,
                        m_display.ClientSize(m_window).height);
        return restored;
    }

    bool AboutBox() {
        if (!Restore())
            return false;
        unsigned long about = OpenAboutBox(m_display, m_zevra.Pid());
        if (about == 0 || !PauseRandom(1000))
            return false;
        // OK: 50 x 14 dialog units at (178, 7), 7 x 13 pixels per 4 x 8 units.
        Point origin = m_display.ClientOrigin(about);
        m_display.Click(origin.x + (178 + 25) * 7 / 4, origin.y + (7 + 7) * 13 / 8);
        return Eventually([&] { return m_display.WindowTitled(m_zevra.Pid(), kAboutTitle) == 0; },
                          10s);
    }

    Display& m_display;
    Program& m_zevra;
    unsigned long m_window;
    std::mt19937 m_random;
    Display::DrawCounter m_frames;
    Size m_screen;
    Size m_home;
    unsigned long m_other = 0;
    std::map<std::string, long> m_done;
};

int Fail(Program& zevra, const char* what) {
    std::printf("failed: %s\n", what);
    if (!zevra.Running())
        std::printf("the program had ended with status %d\n", zevra.WaitForExit(0ms));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--seconds S] [--seed N] [--warmup S] [--sample S] "
                     "[--rss-slack KB]\n",
                     argv[0]);
        return 2;
    }
    Display display(true);
    if (!display.Ready()) {
        std::printf("failed: no virtual X server\n");
        return 1;
    }
    Program zevra(ProgramPath(), DataDir());
    unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
    if (window == 0 || !display.ActivateAndWait(window))
        return Fail(zevra, "no focused window");
    std::printf("seed %u, %.0f s, warm-up %.0f s, memory sampled every %.0f s\n", options.seed,
                options.seconds, options.warmup, options.sample);

    Session session(display, zevra, window, options.seed);
    auto start = Clock::now();
    // The largest and smallest buffers come first, inside the warm-up.
    if (!session.Extremes() || !session.Home())
        return Fail(zevra, "no frames at the extreme sizes");
    std::vector<std::pair<double, long>> samples;
    samples.emplace_back(Seconds(start), zevra.ResidentKb());
    double nextSample = options.sample;
    while (Seconds(start) < options.seconds) {
        if (!session.Act())
            return Fail(zevra, "a random action");
        if (Seconds(start) >= nextSample) {
            nextSample += options.sample;
            if (!session.Home())
                return Fail(zevra, "no frames at a memory sample");
            samples.emplace_back(Seconds(start), zevra.ResidentKb());
            std::printf("%7.1f s: %8ld frames, VmRSS %ld kB\n", samples.back().first,
                        session.Frames(), samples.back().second);
            std::fflush(stdout);
        }
    }
    if (!session.Home())
        return Fail(zevra, "no frames at the end");
    samples.emplace_back(Seconds(start), zevra.ResidentKb());
    double elapsed = Seconds(start);

    std::printf("actions:");
    for (const auto& [name, count] : session.Done())
        std::printf(" %s %ld;", name.c_str(), count);
    std::printf("\nframes: %ld in %.0f s (%.1f per second over the whole run)\n", session.Frames(),
                elapsed, static_cast<double>(session.Frames()) / elapsed);

    // Buffers come and go with the sizes, and the allocator may keep a large
    // freed one for a while, so a single sample can stand high. A leak is a
    // trend: the later half of the samples after the warm-up must stay near
    // the earlier half, and near the warm-up's peak.
    long mark = 0;
    std::vector<long> after;
    for (const auto& [time, rss] : samples) {
        if (time <= options.warmup)
            mark = std::max(mark, rss);
        else
            after.push_back(rss);
    }
    auto median = [](std::vector<long> values) {
        if (values.empty())
            return 0L;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    const auto half = after.begin() + static_cast<std::ptrdiff_t>(after.size() / 2);
    const long early = median({after.begin(), half});
    const long late = median({half, after.end()});
    const long peak = after.empty() ? 0 : *std::max_element(after.begin(), after.end());
    bool flat = late <= std::max(early, mark) + options.rssSlackKb;
    std::printf("VmRSS: warm-up peak %ld kB; afterwards median %ld kB in the first half, %ld kB "
                "in the second, last %ld kB, peak %ld kB (slack %ld kB)\n",
                mark, early, late, samples.back().second, peak, options.rssSlackKb);
    size_t otherLines = zevra.Lines().size() - zevra.ProgramLines().size();
    std::printf("debug channel: %zu lines, %zu of them not the graphics layer's\n",
                zevra.Lines().size(), otherLines);

    display.Key("Escape");
    int status = zevra.WaitForExit();
    std::printf("exit status: %d\n", status);
    if (!flat)
        std::printf("failed: resident memory grew after the warm-up\n");
    return status == 0 && flat ? 0 : 1;
}
