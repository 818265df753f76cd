// What the end-to-end tests share: a virtual X server of the test's own, the
// real program as a child process, the pictures they compare, and the steps
// of a session with Zevra that most tests take.
#pragma once

#include "image.h"
#include "program.h"
#include "virtual_display.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zv::e2e {

// The first visible window of the program, once it has one.
unsigned long WaitForWindow(const Display& display, pid_t pid, const std::string& title,
                            std::chrono::milliseconds limit = 20s);

// The About box of the program's focused window, opened from its system menu
// with the keyboard; 0 when it did not open.
unsigned long OpenAboutBox(const Display& display, pid_t pid);

// Lines from `from` on that equal the wanted ones in order, ignoring others:
// the index after the last match, or -1 when they are not all there.
long FindInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted,
                 size_t from = 0);

// The graphics set-up that the first frame after start or after a resize
// runs: from the layer's reset to its last phase, for a client area of
// this size, with the software devices of the runtime module.
std::vector<std::string> SetupLines(Size client);

// Resizes the window's client area and expects the resize's lines, then the
// given set-up for the new size, among the program's lines from then on.
inline void ExpectResizedAndSetUpAgain(const Display& display, const Program& zevra,
                                       unsigned long window, Size wanted,
                                       const std::vector<std::string>& setup) {
    size_t seen = zevra.ProgramLines().size();
    display.Resize(window, wanted.width, wanted.height);
    ASSERT_TRUE(Eventually([&] { return display.ClientSize(window) == wanted; }));
    std::string sizes = std::to_string(wanted.width) + "," + std::to_string(wanted.height);
    std::vector<std::string> wantedLines = {"HXP:Resize Window",
                                            " Hxp:" + sizes + " - param " + sizes + " "};
    wantedLines.insert(wantedLines.end(), setup.begin(), setup.end());
    EXPECT_TRUE(Eventually([&] {
        return FindInOrder(zevra.ProgramLines(), wantedLines, seen) >= 0;
    })) << "lines since the resize:\n"
        << ::testing::PrintToString(zevra.ProgramLinesFrom(seen));
}

// Template 102 is 240 x 257 dialog units; with the 9-point P-Gothic face
// the dialog base units are 7 x 13 pixels.
inline constexpr Size kTemplateClient = {240 * 7 / 4, (257 * 13 + 4) / 8};

// Where the program and its data live in this build.
std::string ProgramPath();
std::string DataDir();

// Waits for the program's window, focuses it and waits until it draws: the
// start of most tests. A step that does not happen fails the calling test.
inline void WaitUntilDrawing(const Display& display, const Program& zevra, unsigned long& window) {
    window = WaitForWindow(display, zevra.Pid(), "Zevra");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(display.ActivateAndWait(window));
    Display::DrawCounter frames(display, window);
    ASSERT_TRUE(Eventually([&] { return frames.Count() >= 5; })) << "no frames";
}

// Waits for the program's window, focuses it (the first frame, and with it
// a fatal message box, comes once it has the focus) and then for the box:
// the program's second window. The window found goes to `window`; a step
// that does not happen fails the calling test.
inline void AwaitMessageBox(const Display& display, const Program& zevra, unsigned long& window,
                            unsigned long& box) {
    window = WaitForWindow(display, zevra.Pid(), "Zevra");
    ASSERT_NE(window, 0u);
    display.Activate(window);
    box = 0;
    ASSERT_TRUE(Eventually([&] {
        for (unsigned long each : display.WindowsOf(zevra.Pid()))
            if (each != window)
                box = each;
        return box != 0;
    })) << "no message box";
}

// The program started under a window manager, its window focused and
// drawing frames.
class FocusedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Ready());
        ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
    }

    Display display{true};
    Program zevra{ProgramPath(), DataDir()};
    unsigned long window = 0;
};

} // namespace zv::e2e
