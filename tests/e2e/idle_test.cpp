// The program while it has nothing to draw: without the focus it sleeps
// instead of spinning, and the focus coming back wakes it at once.
#include "desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

namespace zv::e2e {
namespace {

struct Cost {
    double cpu = 0;  // share of one processor, all threads
    double busy = 0; // share of the time the main thread ran or waited to run
};

Cost CostOver(Program& zevra, std::chrono::milliseconds time) {
    double cpu = zevra.CpuSeconds(), busy = zevra.BusySeconds();
    auto from = Clock::now();
    std::this_thread::sleep_for(time);
    double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
    return {(zevra.CpuSeconds() - cpu) / elapsed, (zevra.BusySeconds() - busy) / elapsed};
}

// Without the focus, frames stop and the program costs next to nothing (a
// busy loop costs a whole processor: its main thread is busy all the time,
// however little of a crowded machine it gets); when the focus comes back,
// frames follow within a few frames' time, woken by that alone.
void ExpectSleepsAndWakes(const Display& display, Program& zevra, unsigned long window,
                          const std::function<bool()>& leave) {
    ASSERT_TRUE(leave());
    Display::DrawCounter frames(display, window);
    // Frames already on their way may still land, late on a crowded machine.
    ASSERT_TRUE(Eventually([&] { return frames.CountFor(300ms) == 0; }, 10s, 0ms))
        << "frames go on without the focus";
    // The picture stays as it is: frames change it, while the repaint of the
    // last one that the toolkit may still make does not.
    Image still = display.GrabClient(window);
    Cost cost = CostOver(zevra, 3s);
    EXPECT_LT(cost.cpu, 0.2) << "processor share without the focus";
    EXPECT_LT(cost.busy, 0.2) << "main thread's busy share without the focus";
    EXPECT_EQ(display.GrabClient(window), still) << "drawn without the focus";
    long before = frames.Count();

    // Timed from the moment the server has the focus on the window.
    display.Activate(window);
    ASSERT_TRUE(Eventually([&] { return display.Focused(window); }, 2s, 2ms) ||
                display.ActivateAndWait(window));
    auto back = Clock::now();
    bool resumed = Eventually([&] { return frames.Count() > before; }, 5s, 5ms);
    double latency = std::chrono::duration<double>(Clock::now() - back).count();
    std::printf("cpu %.1f %%, busy %.1f %%, first frame %.0f ms after the focus came back\n",
                100 * cost.cpu, 100 * cost.busy, 1000 * latency);
    ASSERT_TRUE(resumed) << "no frames after the focus came back";
    EXPECT_LT(latency, 2.0) << "frames came back late";
    EXPECT_TRUE(Eventually([&] { return frames.Count() >= before + 5; })) << "frames did not go on";
}

class Idle : public FocusedProgram {};

TEST_F(Idle, SleepsWhileAnotherWindowHasTheFocusOrItIsMinimised) {
    Point origin = display.ClientOrigin(window);
    // Beside the program's window, so that nothing covers it.
    unsigned long other = display.CreateWindow(0, 0, std::max(origin.x - 20, 50), 100);
    struct Case {
        const char* what;
        std::function<bool()> leave;
    };
    const Case cases[] = {
        {"another window focused", [&] { return display.ActivateAndWait(other); }},
        {"minimised",
         [&] {
             display.Iconify(window);
             return Eventually([&] { return display.Iconic(window); }, 10s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSleepsAndWakes(display, zevra, window, c.leave);
    }
    display.Key("Escape");
    EXPECT_EQ(zevra.WaitForExit(), 0);
}

// Without a window manager the focus can rest on no window at all, and
// nothing but the focus events themselves reaches the program when it goes
// and comes back.
TEST(IdleWithoutAWindowManager, SleepsWithTheFocusOnNoWindowAndTheFocusAloneWakesIt) {
    Display display(false);
    ASSERT_TRUE(display.Ready());
    Program zevra(ProgramPath(), DataDir());
    unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(display.ActivateAndWait(window));
    Display::DrawCounter frames(display, window);
    ASSERT_TRUE(Eventually([&] { return frames.Count() >= 5; })) << "no frames";

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ExpectSleepsAndWakes(display, zevra, window, [&] {
            display.FocusNothing();
            return !display.Focused(window);
        });
    }
    display.Key("Escape");
    EXPECT_EQ(zevra.WaitForExit(), 0);
}

} // namespace
} // namespace zv::e2e
