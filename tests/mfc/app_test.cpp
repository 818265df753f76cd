// A whole program on the class library, from its static application object
// through the library's main to its exit status, on a virtual X server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one run of a program left behind: its standard output cut into lines, and its exit status.
// The status is -1 when popen failed or the program did not end through a normal exit.
struct Outcome {
    std::vector<std::string> lines;
    int status;
};

// Runs the command through the shell and reads all of its standard output before it waits for the
// exit. fgets takes at most 255 bytes at a time, so a longer line arrives in pieces, but joining
// them restores it. Standard error is only included when the command redirects it itself. A last
// line without a line end is still kept by getline.
Outcome RunProgram(const std::string& command) {
    Outcome outcome{{}, -1};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    int status = pclose(pipe);
    // A program killed by a signal is reported as -1, so it can never pass for an expected 0 or 1.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        outcome.lines.push_back(line);
    return outcome;
}

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits until the program shows a popup menu besides its main window.
const std::string kWaitForMenu =
    "until [ $(xdotool search --onlyvisible --pid $PROBE_PID | wc -l) -ge 2 ]; do sleep 0.02; "
    "done; sleep 0.05";

// Joins the display wrapper, the driving script, the probe program and then each command as one
// single-quoted argument. The single quotes stop the shell that popen starts from expanding
// $PROBE_PID and $(...), so those stay in the text as written. The commands use double quotes
// inside for this reason.
std::string Drive(const std::vector<std::string>& commands) {
    std::string command = std::string(ZV_WITH_DISPLAY) + " " + ZV_DRIVE_PROBE + " " + ZV_PROBE_APP;
    for (const auto& c : commands)
        command += " '" + c + "'";
    return command;
}

TEST(ProgramOnTheLibrary, StartsWithSizeAndMoveBeforeInitDialogAndEndsWithStatusZero) {
    if (!Installed("Xvfb") || !Installed("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool";
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        std::vector<std::string> ending;
    };
    // Each case gives the keys to send and the lines the output must end with. In the third case
    // the About box is closed first, and then the main window is focused again and gets its own
    // Escape.
    const Case cases[] = {
        {"Escape",
         {"xdotool key Escape"},
         {"Cancel", "Destroy", "PostNcDestroy", "ExitInstance 0"}},
        {"Close from the system menu",
         {"xdotool key alt+space; " + kWaitForMenu + "; xdotool key c"},
         {"Close", "Destroy", "PostNcDestroy", "ExitInstance 0"}},
        {"About box, then Escape",
         {"xdotool key alt+space; " + kWaitForMenu + "; xdotool key a",
          "timeout 15 xdotool search --sync --onlyvisible --name \"^Probe Box$\" windowfocus "
          "--sync key "
          "Escape",
          "timeout 15 xdotool search --sync --onlyvisible --pid $PROBE_PID windowfocus --sync key "
          "Escape"},
         {"About 2", "Cancel", "Destroy", "PostNcDestroy", "ExitInstance 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = RunProgram(Drive(c.commands));
        EXPECT_EQ(outcome.status, 0);
        // Three opening lines plus the expected ending, so that both the indexing below and the
        // tail slice stay inside the output.
        ASSERT_GE(outcome.lines.size(), 3 + c.ending.size());
        EXPECT_EQ(outcome.lines[0], "Size 0 420 418");
        EXPECT_EQ(outcome.lines[1], "Move");
        EXPECT_EQ(outcome.lines[2], "InitDialog");
        // The tail is exactly as long as the expected ending. Move lines are dropped from it only
        // after it has been cut out.
        std::vector<std::string> ending(outcome.lines.end() - static_cast<long>(c.ending.size()),
                                        outcome.lines.end());
        // Moves may come at any time; the rest of the ending is fixed.
        std::erase(ending, "Move");
        EXPECT_EQ(ending, c.ending);
    }
}

// Standard error is merged into the pipe, so the single diagnostic is what gets read, and the
// status must be 1.
TEST(ProgramOnTheLibrary, WithoutADisplayEndsWithStatusOne) {
    Outcome outcome = RunProgram(std::string("env -u DISPLAY ") + ZV_PROBE_APP + " 2>&1");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.lines,
              std::vector<std::string>{"zv_mfc_probe_app: no display (DISPLAY is not set)"});
}

} // namespace
