// How the program ends: by the user's hand or another program's with status
// 0, and with its message and status 1 when the picture is missing or cannot
// be read.
#include "desktop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace zv::e2e {
namespace {

struct ExitCase {
    const char* name;
    // What the user does to the focused, drawing main window.
    std::function<void(const Display&, unsigned long window)> act;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class Exit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(Exit, EndsWithStatusZeroAfterReleasingTheGraphics) {
    Display display(true);
    ASSERT_TRUE(display.Ready());
    Program zevra(ProgramPath(), DataDir());
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));

    GetParam().act(display, window);
    EXPECT_EQ(zevra.WaitForExit(), 0);
    std::vector<std::string> lines = zevra.ProgramLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "HXP:Hexaplan Cleanup");
    // The set-up's own clean-up and the one at the end, nothing between.
    std::vector<std::string> wanted = {"HXP:Resize Window"};
    for (const std::string& line : SetupLines(kTemplateClient))
        wanted.push_back(line);
    wanted.push_back("HXP:Hexaplan Cleanup");
    EXPECT_EQ(lines, wanted);
}

void CloseBox(const Display& display, unsigned long window) {
    // The manager's close button sits at the right end of the title bar.
    std::vector<long> frame = display.FrameExtents(window); // left, right, top, bottom
    Point origin = display.ClientOrigin(window);
    Size size = display.ClientSize(window);
    display.Click(origin.x + size.width + static_cast<int>(frame[1]) - 11,
                  origin.y - static_cast<int>(frame[2]) + 10);
}

void SystemMenuClose(const Display& display, unsigned long) {
    display.Key("Menu");
    Eventually([&] { return display.PopupMenu() != 0; }, 10s);
    // The menu takes the keyboard once it is up; C is Close's mnemonic.
    usleep(200000);
    display.Key("c");
}

INSTANTIATE_TEST_SUITE_P(
    ByTheUser, Exit,
    ::testing::Values(ExitCase{"Escape", [](const Display& d, unsigned long) { d.Key("Escape"); }},
                      ExitCase{"Enter", [](const Display& d, unsigned long) { d.Key("Return"); }},
                      ExitCase{"CloseBox", CloseBox}, ExitCase{"SystemMenuClose", SystemMenuClose}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program destroys the window: as far as anyone can tell it was
// closed, so the program ends as after a close, and says why.
TEST(DestroyedFromOutside, EndsAsAfterACloseAndSaysWhy) {
    for (bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "with a window manager" : "without a window manager");
        Display display(manager);
        ASSERT_TRUE(display.Ready());
        Program zevra(ProgramPath(), DataDir());
        unsigned long window = 0;
        ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));

        display.DestroyFromOutside(window);
        EXPECT_EQ(zevra.WaitForExit(5s), 0);
        std::vector<std::string> lines = zevra.Lines();
        std::vector<std::string> own;
        for (const std::string& line : lines)
            if (line.rfind("HXP:", 0) != 0 && line.rfind(" Hxp:", 0) != 0 &&
                line.rfind("phase ", 0) != 0 && !line.empty())
                own.push_back(line);
        // One line, and no warning or error of the toolkit's.
        EXPECT_EQ(own,
                  std::vector<std::string>{"zevra: the window was destroyed by another program"});
        ASSERT_FALSE(zevra.ProgramLines().empty());
        EXPECT_EQ(zevra.ProgramLines().back(), "HXP:Hexaplan Cleanup");
    }
}

struct UnreadablePictureCase {
    const char* name;
    // Puts something that is not a readable picture under its name, or not.
    std::function<bool(const std::filesystem::path& picture)> make;
    // Why, in the line on standard error.
    const char* reason;
};

void PrintTo(const UnreadablePictureCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadablePicture : public ::testing::TestWithParam<UnreadablePictureCase> {};

TEST_P(UnreadablePicture, ShowsItsMessageAtTheFirstFrameAndEndsWithStatusOne) {
    Display display(true);
    ASSERT_TRUE(display.Ready());
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) /
        ("zevra-" + std::string(GetParam().name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(GetParam().make(folder / "Can1.bmp"));
    Program zevra(ProgramPath(), folder.string());
    // The box then takes the focus, with the program's caption.
    unsigned long window = 0, box = 0;
    ASSERT_NO_FATAL_FAILURE(AwaitMessageBox(display, zevra, window, box));
    EXPECT_EQ(display.Title(box), "Zevra");
    // The message in Japanese glyphs, in the toolkit's face, above the button.
    ASSERT_TRUE(Eventually([&] { return !InkBox(display.GrabClient(box)).empty(); }));
    Image shown = display.GrabClient(box);
    Box text = InkBox(shown.Crop(0, 0, shown.width, shown.height / 2));
    Box rendered = InkBox(RenderText("Can1.bmpﾌｧｲﾙが読み込めません", "Sans 10"));
    EXPECT_NEAR(text.width(), rendered.width(), 1);

    display.Key("Return");
    EXPECT_EQ(zevra.WaitForExit(), 1);
    // The set-up ran up to the texture; nothing was released on the way out.
    std::vector<std::string> wanted = {"HXP:Resize Window"};
    for (const std::string& line : SetupLines(kTemplateClient))
        wanted.push_back(line);
    EXPECT_EQ(zevra.ProgramLines(), wanted);
    // The box's text and why, also for whoever cannot see the box.
    std::vector<std::string> lines = zevra.Lines();
    std::string said =
        std::string("zevra: Can1.bmpﾌｧｲﾙが読み込めません (") + GetParam().reason + ")";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), said), 1) << ::testing::PrintToString(lines);
    std::filesystem::remove_all(folder);
}

// With no font at all every glyph is a box of its own size, and the text,
// wrapped, ran to tens of thousands of pixels: the box keeps to the screen.
TEST(UnreadablePictureWithoutFonts, TheBoxStaysOnTheScreen) {
    Display display(true, {1024, 768});
    ASSERT_TRUE(display.Ready());
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("zevra-nofonts-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    Program zevra({"env", "FONTCONFIG_FILE=" + config.string(), ProgramPath()}, folder.string());
    unsigned long window = 0, box = 0;
    ASSERT_NO_FATAL_FAILURE(AwaitMessageBox(display, zevra, window, box));
    // Once the manager has placed and framed it.
    Size screen = display.ScreenSize();
    auto onScreen = [&] {
        std::vector<long> frame = display.FrameExtents(box);
        Point at = display.ClientOrigin(box);
        Size size = display.ClientSize(box);
        return at.x - frame[0] >= 0 && at.y - frame[2] >= 0 &&
               at.x + size.width + frame[1] <= screen.width &&
               at.y + size.height + frame[3] <= screen.height;
    };
    EXPECT_TRUE(Eventually(onScreen))
        << "box at " << display.ClientOrigin(box).x << "," << display.ClientOrigin(box).y << ", "
        << display.ClientSize(box).width << " x " << display.ClientSize(box).height;

    display.Key("Return");
    EXPECT_EQ(zevra.WaitForExit(), 1);
    std::filesystem::remove_all(folder);
}

// A FIFO with no writer would block an ordinary open for ever, leaving the
// window blank and the box unshown.
INSTANTIATE_TEST_SUITE_P(
    Picture, UnreadablePicture,
    ::testing::Values(UnreadablePictureCase{"Missing", [](const auto&) { return true; },
                                            "No such file or directory"},
                      UnreadablePictureCase{"Fifo",
                                            [](const std::filesystem::path& picture) {
                                                return mkfifo(picture.c_str(), 0644) == 0;
                                            },
                                            "not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zv::e2e
