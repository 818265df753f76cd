// The display missing at start, or going away under the running program: one
// line that names it, status 1, and no hang.
#include "desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace zv::e2e {
namespace {

// The lines of the debug channel that are not the graphics layer's.
std::vector<std::string> OtherLines(const Program& zevra) {
    // Matches the graphics layer's lines against the whole debug channel in order, keeping every
    // line that is not the next one expected. For example, lines {HXP:a, warn, HXP:b} with program
    // lines {HXP:a, HXP:b} leave {warn}.
    std::vector<std::string> lines = zevra.Lines(), program = zevra.ProgramLines();
    std::vector<std::string> other;
    size_t next = 0;
    for (const std::string& line : lines) {
        if (next < program.size() && line == program[next])
            ++next;
        else
            other.push_back(line);
    }
    return other;
}

// Each case runs the program without a usable display and requires exit status 1 with exactly one
// line of output.
TEST(MissingDisplay, OneLineNamesItAndTheStatusIsOne) {
    // A display nobody serves: far above the numbers the tests' servers take.
    int number = 4000;
    // Steps up from 4000 until no X socket file exists for that number, so no server answers on
    // it.
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0)
        ++number;
    const std::string unserved = ":" + std::to_string(number);
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::string line;
    };
    // Both an unset and an empty DISPLAY must produce the same "not set" line.
    const Case cases[] = {
        {"not set", {"-u", "DISPLAY"}, "zevra: no display (DISPLAY is not set)"},
        {"empty", {"DISPLAY="}, "zevra: no display (DISPLAY is not set)"},
        {"cannot be opened",
         {"DISPLAY=" + unserved},
         "zevra: cannot open display \"" + unserved + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The program is started through env, so "-u DISPLAY" removes the variable and
        // "DISPLAY=..." sets it just for this run.
        std::vector<std::string> command = {"env"};
        command.insert(command.end(), c.environment.begin(), c.environment.end());
        command.push_back(ProgramPath());
        Program zevra(command, DataDir());
        EXPECT_EQ(zevra.WaitForExit(), 1);
        EXPECT_EQ(zevra.Lines(), std::vector<std::string>{c.line}) << "and nothing else";
    }
}

// Each case starts its own server and program, then ends the server while the program is in a
// given state.
TEST(LostDisplay, EndsAtOnceWithOneLineAndStatusOne) {
    struct Case {
        const char* what;
        bool focused;
        bool aboutBox;
    };
    const Case cases[] = {
        {"drawing with the focus", true, false},
        {"waiting without the focus", false, false},
        {"inside the About box", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Display display(true);
        ASSERT_TRUE(display.Ready());
        Program zevra(ProgramPath(), DataDir());
        unsigned long window = 0;
        ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
        // Focuses a window of its own placed left of the client area, at least 50 wide, then waits
        // until no frame arrives for 300 ms.
        if (!c.focused) {
            Point origin = display.ClientOrigin(window);
            unsigned long other = display.CreateWindow(0, 0, std::max(origin.x - 20, 50), 100);
            ASSERT_TRUE(display.ActivateAndWait(other));
            // Frames stop once the program has seen the focus go.
            Display::DrawCounter frames(display, window);
            ASSERT_TRUE(Eventually([&] { return frames.CountFor(300ms) == 0; }, 10s, 0ms));
        }
        if (c.aboutBox) {
            ASSERT_NE(OpenAboutBox(display, zevra.Pid()), 0u) << "no About box";
        }
        std::string name = display.Name();
        // Only lines written after the server ends are checked below.
        size_t linesBefore = zevra.Lines().size();

        auto from = Clock::now();
        display.EndServer();
        int status = zevra.WaitForExit(10s);
        double took = std::chrono::duration<double>(Clock::now() - from).count();

        EXPECT_EQ(status, 1);
        // WaitForExit allows 10 s, so a slow ending is reported with its time rather than as a
        // hang.
        EXPECT_LT(took, 2.0) << "it took " << took << " s to end";
        std::vector<std::string> lines = zevra.Lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(linesBefore));
        EXPECT_EQ(lines, std::vector<std::string>{"zevra: lost the connection to display \"" +
                                                  name + "\""});
        // Across the whole run, the lost-connection line must be the only line that is not the
        // graphics layer's.
        EXPECT_EQ(OtherLines(zevra).size(), 1u) << "the toolkit had its own say";
    }
}

} // namespace
} // namespace zv::e2e
