// The window resized, moved, minimised and restored while it draws.
#include "desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace zv::e2e {
namespace {

// Each test gets its own server with a window manager and its own program. SetUp requires the
// reference picture to be 256 wide, then focuses the window and waits for five frames.
class Geometry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Ready());
        picture = ReadPicture(DataDir() + "/Can1.bmp");
        ASSERT_EQ(picture.width, 256);
        window = WaitForWindow(display, zevra.Pid(), "Zevra");
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(display.ActivateAndWait(window));
        ASSERT_TRUE(Drawing());
    }

    // Frames keep coming.
    bool Drawing() {
        // A new counter on each call, so only frames drawn after the call count.
        Display::DrawCounter frames(display, window);
        return Eventually([&] { return frames.Count() >= 5; });
    }

    // The picture in the grid's corner, and white wherever the grid does not
    // reach, for the window's present size.
    bool ShowsThePictureOnWhite(std::string* why) {
        Image client = display.GrabClient(window);
        Size size = display.ClientSize(window);
        // A grab smaller than the client size means part of the area lies off the screen, and the
        // picture check would be meaningless.
        if (client.width != size.width || client.height != size.height) {
            *why = "client area partly off the screen";
            return false;
        }
        *why = PictureOnWhiteProblem(client, picture);
        return why->empty();
    }

    bool EventuallyShowsThePicture() {
        std::string why;
        // The reason from the last attempt is reported, and the test goes on after the failure.
        bool shown = Eventually([&] { return ShowsThePictureOnWhite(&why); });
        if (!shown)
            ADD_FAILURE() << why;
        return shown;
    }

    Display display{true};
    Program zevra{ProgramPath(), DataDir()};
    unsigned long window = 0;
    Image picture;
};

TEST_F(Geometry, AResizeRebuildsTheGraphicsAndTheGridStaysInTheCornerOnWhite) {
    // Larger, then smaller, then close to the template's client size. Each size must trigger a new
    // set-up for exactly that size.
    const Size kSizes[] = {{700, 600}, {300, 200}, {520, 495}};
    for (Size wanted : kSizes) {
        SCOPED_TRACE(std::to_string(wanted.width) + " x " + std::to_string(wanted.height));
        // The surfaces are rebuilt at once for the new size, and the next frame
        // sets everything up again from the layer's reset.
        ASSERT_NO_FATAL_FAILURE(
            ExpectResizedAndSetUpAgain(display, zevra, window, wanted, SetupLines(wanted)));
        EXPECT_TRUE(EventuallyShowsThePicture());
        EXPECT_TRUE(Drawing());
    }
}

TEST_F(Geometry, AMoveKeepsTheFramesComingWithoutANewSetUp) {
    // Updated after each move, so every place must differ from where the window last was.
    Point before = display.ClientOrigin(window);
    const Point kPlaces[] = {{40, 60}, {600, 500}};
    for (Point place : kPlaces) {
        SCOPED_TRACE(std::to_string(place.x) + ", " + std::to_string(place.y));
        display.Move(window, place.x, place.y);
        ASSERT_TRUE(Eventually([&] {
            Point now = display.ClientOrigin(window);
            return now.x != before.x || now.y != before.y;
        }));
        before = display.ClientOrigin(window);
        // Wherever the window is, the frames land in its client area.
        size_t seen = zevra.ProgramLines().size();
        EXPECT_TRUE(EventuallyShowsThePicture());
        EXPECT_TRUE(Drawing());
        std::vector<std::string> since = zevra.ProgramLinesFrom(seen);
        EXPECT_EQ(std::count(since.begin(), since.end(), "HXP:Hexaplan Initialize"), 0);
    }
}

TEST_F(Geometry, AStormOfResizesLeavesItDrawingAtTheLastSize) {
    // Hundreds of sizes within a few seconds, faster than frames can follow.
    const int kResizes = 300;
    for (int i = 0; i < kResizes; ++i) {
        // Widths span 250 to 749 and heights 200 to 649. For example, i = 1 gives 287 x 253.
        // Running is checked after each resize, so a crash names its step.
        display.Resize(window, 250 + (i * 37) % 500, 200 + (i * 53) % 450);
        std::this_thread::sleep_for(8ms);
        ASSERT_TRUE(zevra.Running()) << "ended after " << i << " resizes";
    }
    const Size kLast = {640, 560};
    display.Resize(window, kLast.width, kLast.height);
    ASSERT_TRUE(Eventually([&] { return display.ClientSize(window) == kLast; }));
    EXPECT_TRUE(EventuallyShowsThePicture());
    EXPECT_TRUE(Drawing());
    ASSERT_TRUE(zevra.Running());

    std::vector<std::string> lines = zevra.ProgramLines();
    // Counts the " Hxp:" lines, one per resize the program handled. At least 50 of the 301 resizes
    // must show up.
    long rebuilt = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind(" Hxp:", 0) == 0;
    });
    EXPECT_GE(rebuilt, 50) << "the resizes did not reach the program";
    // "phase 4" closes SetupLines, so the set-up for the last size ran to its end.
    EXPECT_EQ(lines.back(), "phase 4") << "the last set-up did not finish";
}

// Five cycles of iconifying and then restoring by activation. Drawing must resume after each one.
TEST_F(Geometry, MinimisedAndRestoredAgainAndAgainItGoesOnDrawing) {
    for (int cycle = 0; cycle < 5; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        display.Iconify(window);
        ASSERT_TRUE(Eventually([&] { return display.Iconic(window); }));
        ASSERT_TRUE(display.ActivateAndWait(window));
        ASSERT_FALSE(display.Iconic(window));
        EXPECT_TRUE(Drawing());
        ASSERT_TRUE(zevra.Running());
    }
    EXPECT_TRUE(EventuallyShowsThePicture());
    // Size left unchanged by the cycles: 240*7/4 = 420 by (257*13+4)/8 = 418.
    EXPECT_EQ(display.ClientSize(window), kTemplateClient);
}

} // namespace
} // namespace zv::e2e
