// The program on the hardware device, forced on whatever GL renderer the
// machine has (ZEVRA_HARDWARE=force for this test program): its set-up lines,
// its picture, and its window resized, moved, minimised and restored, the
// About box, and the end with Escape.
#include "desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace zv::e2e {
namespace {

// The About box's window title; the test waits for a window of the program's process with this
// title and then for it to go.
const char kAboutTitle[] = "Zevraのﾊﾞｰｼﾞｮﾝ情報";

// The set-up as with the software devices, but the device selection accepts
// the hardware device, its Z buffer in video memory.
std::vector<std::string> HardwareSetupLines(Size client) {
    // The lines keep the order of the software set-up. The device-name line becomes two lines, the
    // HAL name and the choice of HAL. The GUID line is replaced. Lines starting "HXP:Created
    // Direct3DDevice" are dropped, and every other line is copied as it is.
    std::vector<std::string> lines;
    for (const std::string& line : SetupLines(client)) {
        // rfind with a start of 0 can only match at position 0, so this is a prefix test that
        // never scans the rest of the line.
        if (line.rfind("HXP:DeviceName :", 0) == 0) {
            lines.push_back("HXP:HAL DeviceName :Direct3D HAL 84e63de0");
            lines.push_back("HXP:I'll use HAL");
        } else if (line.rfind("HXP:DeviceGuid ", 0) == 0) {
            lines.push_back("HXP:DeviceGuid 84e63de0");
        } else if (line.rfind("HXP:Created Direct3DDevice", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

class Hardware : public FocusedProgram {
protected:
    // A fatal assertion in SetUp keeps the test body from running. A picture that could not be
    // read has width 0, so the tests stop here instead of comparing against an empty image.
    void SetUp() override {
        FocusedProgram::SetUp();
        picture = ReadPicture(DataDir() + "/Can1.bmp");
        ASSERT_EQ(picture.width, 256) << "the picture could not be read";
    }

    bool Drawing() {
        // The counter counts only frames reported after it is made, so this asks for five new
        // frames, not frames drawn earlier.
        Display::DrawCounter frames(display, window);
        return Eventually([&] { return frames.Count() >= 5; });
    }

    // The picture in the grid's corner and white beside the grid.
    bool EventuallyShowsThePicture() {
        std::string why;
        // `why` is overwritten on each try, so a failure reports the last problem seen.
        bool shown = Eventually([&] {
            why = PictureOnWhiteProblem(display.GrabClient(window), picture);
            return why.empty();
        });
        if (!shown)
            ADD_FAILURE() << why;
        return shown;
    }

    Image picture;
};

TEST_F(Hardware, SetsUpWithTheHardwareDeviceAndShowsThePicture) {
    // The log must be the resize line followed by exactly the hardware set-up for the template's
    // client size, with nothing extra in between.
    std::vector<std::string> wanted = {"HXP:Resize Window"};
    for (const std::string& line : HardwareSetupLines(kTemplateClient))
        wanted.push_back(line);
    EXPECT_EQ(zevra.ProgramLines(), wanted);

    Image client = display.GrabClient(window);
    EXPECT_GE(PictureMatch(client, picture), 0.97);
    // Upside-down drawing has the same colours, so it must score clearly lower for the first check
    // to mean the orientation is right.
    EXPECT_LT(PictureMatch(client, FlippedVertically(picture)), 0.8);
}

TEST_F(Hardware, ResizedMovedMinimisedAndRestoredItGoesOnDrawing) {
    for (Size wanted : {Size{700, 600}, Size{300, 200}, Size{520, 495}}) {
        SCOPED_TRACE(std::to_string(wanted.width) + " x " + std::to_string(wanted.height));
        ASSERT_NO_FATAL_FAILURE(
            ExpectResizedAndSetUpAgain(display, zevra, window, wanted, HardwareSetupLines(wanted)));
        EXPECT_TRUE(EventuallyShowsThePicture());
        EXPECT_TRUE(Drawing());
    }

    // Only lines logged after the move are checked; a move must not set the device up again.
    Point before = display.ClientOrigin(window);
    display.Move(window, 60, 80);
    ASSERT_TRUE(Eventually([&] {
        Point now = display.ClientOrigin(window);
        return now.x != before.x || now.y != before.y;
    }));
    size_t seen = zevra.ProgramLines().size();
    EXPECT_TRUE(EventuallyShowsThePicture());
    EXPECT_TRUE(Drawing());
    std::vector<std::string> since = zevra.ProgramLinesFrom(seen);
    EXPECT_EQ(std::count(since.begin(), since.end(), "HXP:Hexaplan Initialize"), 0);

    // Each cycle must reach the minimised state, regain the focus, draw again and leave the
    // process alive.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        display.Iconify(window);
        ASSERT_TRUE(Eventually([&] { return display.Iconic(window); }));
        ASSERT_TRUE(display.ActivateAndWait(window));
        EXPECT_TRUE(Drawing());
        ASSERT_TRUE(zevra.Running());
    }
    EXPECT_TRUE(EventuallyShowsThePicture());
}

TEST_F(Hardware, TheAboutBoxStopsTheFramesAndEscapeEndsWithStatusZero) {
    display.Key("Menu");
    ASSERT_TRUE(Eventually([&] { return display.PopupMenu() != 0; }, 10s));
    std::this_thread::sleep_for(200ms);
    display.Key("a");
    unsigned long about = WaitForWindow(display, zevra.Pid(), kAboutTitle, 10s);
    ASSERT_NE(about, 0u) << "no About box";
    // The pause lets frames already on their way land before counting starts.
    std::this_thread::sleep_for(300ms);
    Display::DrawCounter frames(display, window);
    EXPECT_EQ(frames.CountFor(1000ms), 0) << "frames drawn behind the About box";
    // This first Escape closes only the box; the second one below ends the program, whose last log
    // line must be the cleanup.
    display.Key("Escape");
    ASSERT_TRUE(Eventually([&] { return display.WindowTitled(zevra.Pid(), kAboutTitle) == 0; }));
    ASSERT_TRUE(display.ActivateAndWait(window));
    EXPECT_TRUE(Drawing()) << "no frames after the box";
    EXPECT_TRUE(EventuallyShowsThePicture());

    display.Key("Escape");
    EXPECT_EQ(zevra.WaitForExit(), 0);
    std::vector<std::string> lines = zevra.ProgramLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "HXP:Hexaplan Cleanup");
}

} // namespace
} // namespace zv::e2e
