// Zevra started as a user starts it: the window it opens, what it writes
// to the debug channel on the way, and the picture of its first frames.
#include "desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace zv::e2e {
namespace {

struct StartCase {
    const char* name;
    bool windowManager;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class Start : public ::testing::TestWithParam<StartCase> {};

TEST_P(Start, OpensTheTemplatesWindowWithItsCaptionAndSetsUpOnTheFirstFrame) {
    Display display(GetParam().windowManager);
    ASSERT_TRUE(display.Ready());
    Program zevra(ProgramPath(), DataDir());
    unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
    ASSERT_NE(window, 0u) << "no window titled Zevra";
    EXPECT_EQ(display.WindowsOf(zevra.Pid()).size(), 1u) << "one window only";

    EXPECT_EQ(display.ClientSize(window), kTemplateClient);

    ASSERT_TRUE(display.ActivateAndWait(window));
    Display::DrawCounter frames(display, window);
    ASSERT_TRUE(Eventually([&] { return frames.Count() >= 5; })) << "no frames";

    // The size notification while the window is created comes before
    // anything else; the first frame then builds the graphics.
    std::vector<std::string> wanted = {"HXP:Resize Window"};
    for (const std::string& line : SetupLines(kTemplateClient))
        wanted.push_back(line);
    EXPECT_EQ(zevra.ProgramLines(), wanted);

    Image picture = ReadPicture(DataDir() + "/Can1.bmp");
    ASSERT_EQ(picture.width, 256) << "the picture could not be read";
    Image client = display.GrabClient(window);
    EXPECT_GE(PictureMatch(client, picture), 0.97);
    // The comparison tells a picture from its mirror image.
    EXPECT_LT(PictureMatch(client, FlippedVertically(picture)), 0.8);
}

// Centred on the screen as a whole, the manager's frame included; without a
// manager the frame extents are all zero and the client area is the window.
TEST_P(Start, CentresTheWindowWithItsFrameOnTheScreen) {
    Display display(GetParam().windowManager);
    ASSERT_TRUE(display.Ready());
    Program zevra(ProgramPath(), DataDir());
    unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
    ASSERT_NE(window, 0u);
    // The manager reports its frame once it has put the window in one.
    if (display.HasWindowManager()) {
        ASSERT_TRUE(Eventually([&] { return display.FrameExtents(window)[2] > 0; }));
    }
    std::vector<long> frame = display.FrameExtents(window); // left, right, top, bottom
    Size screen = display.ScreenSize();
    Point origin = display.ClientOrigin(window);
    Size client = display.ClientSize(window);
    EXPECT_EQ(client, kTemplateClient);
    long left = origin.x - frame[0], right = origin.x + client.width + frame[1];
    long top = origin.y - frame[2], bottom = origin.y + client.height + frame[3];
    // Within a pixel: odd leftovers cannot be split evenly.
    EXPECT_NEAR(left, screen.width - right, 1) << "left " << left << ", right " << right;
    EXPECT_NEAR(top, screen.height - bottom, 1) << "top " << top << ", bottom " << bottom;
    // Where no manager places the frame, the program's own placement puts the
    // odd pixel right and below.
    if (!display.HasWindowManager()) {
        EXPECT_EQ(left, (screen.width - client.width) / 2);
        EXPECT_EQ(top, (screen.height - client.height) / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Display, Start,
                         ::testing::Values(StartCase{"Bare", false}, StartCase{"Managed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Answers from the command line alone: no display at all, so a program
// that reached for one would fail to start instead.
TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRestWithoutADisplay) {
    struct Case {
        const char* arguments;
        int status;
        // What standard output and standard error start with.
        std::string out;
        std::string error;
    };
    const std::string kUsage = "Usage: zevra [--help | --version | [--] PICTURE]\n";
    const Case kCases[] = {
        {"--help", 0, kUsage, ""},
        {"--version", 0, "zevra " ZV_VERSION "\n", ""},
        {"--bogus", 2, "", kUsage},
        {"-h", 2, "", kUsage},
        {"--help --version", 2, "", kUsage},
        {"Can1.bmp Can1.bmp", 2, "", kUsage},
        {"Can1.bmp --help", 2, "", kUsage},
        {"'' ", 2, "", kUsage},
        {"-- --help --version", 2, "", kUsage},
    };
    const std::string errorFile =
        ::testing::TempDir() + "zevra-command-line-" + std::to_string(getpid());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arguments);
        int status = -1;
        std::string out = Output("cd '" + DataDir() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                     ProgramPath() + "' " + c.arguments + " 2>'" + errorFile + "'",
                                 &status);
        std::ifstream in(errorFile);
        std::string error((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        // Exactly one of the two channels answers.
        EXPECT_EQ(out.empty(), c.out.empty()) << out;
        EXPECT_EQ(error.empty(), c.error.empty()) << error;
        if (c.arguments == std::string("--version")) {
            EXPECT_EQ(out, c.out);
        }
        // The usage tells what the program is, its keys, files and statuses.
        const std::string& usage = c.status == 0 ? out : error;
        if (usage.starts_with(kUsage)) {
            for (const char* topic :
                 {"Can1.bmp", "Keys:", "Menu, Shift+F10", "left button", "Files:", "Exit status:"})
                EXPECT_NE(usage.find(topic), std::string::npos) << topic;
        }
    }
    std::remove(errorFile.c_str());
}

} // namespace
} // namespace zv::e2e
