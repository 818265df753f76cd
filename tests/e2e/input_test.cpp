// The space bar, the mouse and the keyboard focus, as the user works them.
#include "desktop.h"

#include <gtest/gtest.h>

#include <thread>

namespace zv::e2e {
namespace {

// With the pictures of the regions the tests compare.
class Running : public FocusedProgram {
protected:
    Image Region(const Image& client, int centreX, int centreY) const {
        return client.Crop(centreX - kBox / 2, centreY - kBox / 2, kBox, kBox);
    }

    static constexpr int kBox = 60;
};

TEST_F(Running, HoldingTheSpaceBarDisturbsTheCentreMoreThanTheCorners) {
    Size size = display.ClientSize(window);
    // The poked node is the corner at client pixel (250, 250); the corners are
    // those of the client area, far from it.
    const Point kCorners[] = {{kBox / 2, kBox / 2},
                              {size.width - kBox / 2, kBox / 2},
                              {kBox / 2, size.height - kBox / 2},
                              {size.width - kBox / 2, size.height - kBox / 2}};
    struct Disturbance {
        double centre = 0;
        double corners = 0;
    };
    // The surface shimmers everywhere by a pixel or two; the pull moves the
    // picture near the centre much further.
    auto over30Frames = [&](bool space) {
        Image before = display.GrabClient(window);
        Display::DrawCounter frames(display, window);
        if (space)
            display.KeyDown("space");
        bool drawn = Eventually([&] { return frames.Count() >= 30; });
        if (space)
            display.KeyUp("space");
        EXPECT_TRUE(drawn);
        Image after = display.GrabClient(window);
        Disturbance d;
        d.centre = Disturbed(Region(before, 250, 250), Region(after, 250, 250));
        for (Point corner : kCorners)
            d.corners = std::max(d.corners, Disturbed(Region(before, corner.x, corner.y),
                                                      Region(after, corner.x, corner.y)));
        return d;
    };

    Disturbance still = over30Frames(false);
    EXPECT_LT(still.centre, 0.05) << "the centre moved without the space bar";
    Disturbance pulled = over30Frames(true);
    EXPECT_GT(pulled.centre, 0.2);
    EXPECT_GT(pulled.centre, 10 * pulled.corners)
        << "centre " << pulled.centre << ", corners up to " << pulled.corners;
}

TEST_F(Running, HoldingTheLeftButtonDisturbsThePictureAroundThePointerAndNotTheCentre) {
    // Node (37, 12) of the grid, far from the centre node at (250, 250).
    const Point kHeld = {120, 370};
    Point origin = display.ClientOrigin(window);
    Image before = display.GrabClient(window);
    Display::DrawCounter frames(display, window);
    display.ButtonDownAt(origin.x + kHeld.x, origin.y + kHeld.y);
    bool drawn = Eventually([&] { return frames.Count() >= 30; });
    display.ButtonUp();
    ASSERT_TRUE(drawn);
    Image after = display.GrabClient(window);

    double held = Disturbed(Region(before, kHeld.x, kHeld.y), Region(after, kHeld.x, kHeld.y));
    double centre = Disturbed(Region(before, 250, 250), Region(after, 250, 250));
    EXPECT_GT(held, 0.2);
    EXPECT_GT(held, 10 * centre) << "held point " << held << ", centre " << centre;
    // The click did not take the focus away from the picture.
    EXPECT_TRUE(display.Focused(window));
}

// Dragging the border of a window narrower or shorter than the grid holds
// the button just outside the client area, where the grid would still be.
// Without a manager nothing takes the focus or the pointer meanwhile, so
// frames go on while the button is held there.
TEST(ButtonOutsideTheClientArea, PullsNothing) {
    Display display(false);
    ASSERT_TRUE(display.Ready());
    Program zevra(ProgramPath(), DataDir());
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
    const Size kNarrow = {300, 260};
    ASSERT_NO_FATAL_FAILURE(
        ExpectResizedAndSetUpAgain(display, zevra, window, kNarrow, SetupLines(kNarrow)));
    Point origin = display.ClientOrigin(window);
    constexpr int kBox = 60;
    const struct {
        const char* name;
        Point held;    // in client coordinates, outside the client area
        Point watched; // the centre of a region inside it, next to the held point
    } cases[] = {
        {"right", {kNarrow.width + 2, 130}, {kNarrow.width - kBox / 2, 130}},
        {"below", {150, kNarrow.height + 2}, {150, kNarrow.height - kBox / 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto region = [&](const Image& client) {
            return client.Crop(c.watched.x - kBox / 2, c.watched.y - kBox / 2, kBox, kBox);
        };
        Image before = display.GrabClient(window);
        Display::DrawCounter frames(display, window);
        display.ButtonDownAt(origin.x + c.held.x, origin.y + c.held.y);
        bool drawn = Eventually([&] { return frames.Count() >= 30; });
        display.ButtonUp();
        ASSERT_TRUE(drawn);
        // A pull there moves this region as much as inside the grid (more
        // than 0.2); the surface's own shimmer far less.
        EXPECT_LT(Disturbed(region(before), region(display.GrabClient(window))), 0.05);
    }
}

TEST_F(Running, FramesStopWhileAnotherWindowHasTheFocusAndGoOnWhenItComesBack) {
    Point origin = display.ClientOrigin(window);
    // Beside the program's window, so that nothing covers it.
    unsigned long other = display.CreateWindow(0, 0, 200, 150);
    ASSERT_LT(200, origin.x);
    ASSERT_TRUE(display.ActivateAndWait(other));
    ASSERT_FALSE(display.Focused(window));
    // Frames already on their way may still land.
    std::this_thread::sleep_for(200ms);

    Image still = display.GrabClient(window);
    Display::DrawCounter frames(display, window);
    EXPECT_EQ(frames.CountFor(1000ms), 0) << "drawn without the focus";
    EXPECT_EQ(display.GrabClient(window), still);

    ASSERT_TRUE(display.ActivateAndWait(window));
    EXPECT_TRUE(Eventually([&] { return frames.Count() >= 5; })) << "no frames after refocus";
    EXPECT_TRUE(Eventually([&] { return Changed(display.GrabClient(window), still) > 0; }));
}

} // namespace
} // namespace zv::e2e
