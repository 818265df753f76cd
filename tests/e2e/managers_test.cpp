// What a user does with the program, under each window manager people use:
// openbox, Xfce's, GNOME's and KDE's as X11 managers, and Weston, whose
// XWayland server the program uses as under any Wayland desktop. Each case
// has an X server and a manager of its own; a manager that is not installed
// fails the case.
#include "desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace zv::e2e {
namespace {

struct ManagerCase {
    Manager manager;
    // The close button's centre, left of the client area's right edge and
    // above its top, in the manager's stock theme.
    Point closeButton;
    // Weston puts each new X window where it likes (at random, a plain GTK
    // window as much as ours) and lets no client move it; the others let the
    // program centre its window.
    bool centres = true;
    // Weston offers no minimise for X windows, neither a button nor the
    // request.
    bool minimises = true;
};

void PrintTo(const ManagerCase& c, std::ostream* os) {
    *os << NameOf(c.manager);
}

const ManagerCase kManagers[] = {
    {Manager::Openbox, {11, 11}},
    {Manager::Xfwm4, {16, 14}},
    {Manager::Mutter, {19, 19}},
    {Manager::Kwin, {20, 21}},
    {Manager::Weston, {14, 12}, false, false},
};

// A laptop's screen.
constexpr Size kScreen = {1366, 768};

// When ZV_E2E_SCREENSHOTS names a folder, the steps leave screenshots there
// (PPM files) for a person to look at.
void Screenshot(const Display& display, const std::string& name) {
    const char* folder = std::getenv("ZV_E2E_SCREENSHOTS");
    if (folder == nullptr)
        return;
    Size screen = display.ScreenSize();
    Image shot = display.Grab(0, 0, screen.width, screen.height);
    std::ofstream out(std::string(folder) + "/" + NameOf(display.WindowManager()) + "-" + name +
                          ".ppm",
                      std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    for (uint32_t pixel : shot.pixels) {
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                             static_cast<char>(pixel)};
        out.write(rgb, 3);
    }
}

class UnderManager : public ::testing::TestWithParam<ManagerCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Ready()) << display.Problem();
        picture = ReadPicture(DataDir() + "/Can1.bmp");
        ASSERT_EQ(picture.width, 256);
        window = WaitForWindow(display, zevra.Pid(), "Zevra");
        ASSERT_NE(window, 0u) << "no window titled Zevra";
        ASSERT_TRUE(display.ActivateAndWait(window)) << "the window never took the focus";
        ASSERT_TRUE(Drawing()) << "no frames";
    }

    bool Drawing() {
        Display::DrawCounter frames(display, window);
        return Eventually([&] { return frames.Count() >= 5; });
    }

    // The picture in the grid's corner and white beside it, over the whole
    // client area, which must be on the screen.
    bool EventuallyShowsThePictureOnWhite() {
        std::string why;
        bool shown = Eventually([&] {
            Image client = display.GrabClient(window);
            Size size = display.ClientSize(window);
            if (client.width != size.width || client.height != size.height) {
                why = "client area partly off the screen";
                return false;
            }
            why = PictureOnWhiteProblem(client, picture);
            return why.empty();
        });
        if (!shown) {
            ADD_FAILURE() << why;
            Screenshot(display, "failed");
        }
        return shown;
    }

    Display display{GetParam().manager, kScreen};
    Program zevra{ProgramPath(), DataDir()};
    unsigned long window = 0;
    Image picture;
};

TEST_P(UnderManager, OpensCentredOnTheWorkAreaShowsThePictureAndMakesWavesOnSpace) {
    EXPECT_EQ(display.ClientSize(window), kTemplateClient);
    Rect area = display.WorkArea();
    // The frame as the manager reports it; Weston reports none.
    auto outer = [&] {
        std::vector<long> frame = display.FrameExtents(window); // left, right, top, bottom
        Point origin = display.ClientOrigin(window);
        Size client = display.ClientSize(window);
        return Rect{static_cast<int>(origin.x - frame[0]), static_cast<int>(origin.y - frame[2]),
                    static_cast<int>(origin.x + client.width + frame[1]),
                    static_cast<int>(origin.y + client.height + frame[3])};
    };
    // Twice the distance between the centres, so that halves count.
    auto offCentre = [&](const Rect& r) {
        return Point{r.left + r.right - area.left - area.right,
                     r.top + r.bottom - area.top - area.bottom};
    };
    if (GetParam().centres) {
        // A frame within a few pixels of the centre: the manager's frame
        // may come after the window, and the program moves it back then.
        const int kSlack = 3;
        bool centred = Eventually(
            [&] {
                Point off = offCentre(outer());
                return display.FrameExtents(window)[2] > 0 && std::abs(off.x) <= 2 * kSlack &&
                       std::abs(off.y) <= 2 * kSlack;
            },
            5s);
        Rect frame = outer();
        EXPECT_TRUE(centred) << "frame " << frame.left << "," << frame.top << " to " << frame.right
                             << "," << frame.bottom << ", work area " << area.left << ","
                             << area.top << " to " << area.right << "," << area.bottom;
    } else {
        Rect frame = outer();
        EXPECT_TRUE(frame.left >= area.left && frame.top >= area.top && frame.right <= area.right &&
                    frame.bottom <= area.bottom)
            << "off the screen at " << frame.left << "," << frame.top;
    }
    // A compositing manager shows the frames a moment later.
    double match = 0;
    EXPECT_TRUE(Eventually([&] {
        match = PictureMatch(display.GrabClient(window), picture);
        return match >= 0.97;
    })) << "the picture does not show: match "
        << match;
    Screenshot(display, "start");

    // Held, the space bar pulls the node at the grid's centre, (250, 250).
    constexpr int kBox = 60;
    auto centre = [&](const Image& image) {
        return image.Crop(250 - kBox / 2, 250 - kBox / 2, kBox, kBox);
    };
    Image before = display.GrabClient(window);
    Display::DrawCounter frames(display, window);
    display.KeyDown("space");
    bool drawn = Eventually([&] { return frames.Count() >= 30; });
    display.KeyUp("space");
    ASSERT_TRUE(drawn) << "no frames while the space bar was held";
    EXPECT_GT(Disturbed(centre(before), centre(display.GrabClient(window))), 0.2)
        << "no waves at the centre";
    Screenshot(display, "waves");
}

TEST_P(UnderManager, TheMenuKeyOpensTheWindowMenuAndItsAboutBox) {
    unsigned long about = OpenAboutBox(display, zevra.Pid());
    ASSERT_NE(about, 0u) << "no About box from the Menu key";
    EXPECT_EQ(display.ClientSize(about), (Size{411, 89}));
    // The version line shows, in the template's face, at 40, 10 dialog units
    // (base units 7 x 13), once a compositing manager has shown the box.
    const Box rendered = InkBox(RenderText("Zevra Version 1.0", "IPAPGothic 9"));
    ASSERT_FALSE(rendered.empty());
    Box shown;
    EXPECT_TRUE(Eventually([&] {
        shown = InkBox(display.GrabClient(about).Crop(70, 16, 208, 13));
        return std::abs(shown.width() - rendered.width()) <= 1;
    })) << "the version line is "
        << shown.width() << " pixels wide, not " << rendered.width();
    EXPECT_TRUE(Eventually([&] { return display.PopupMenu() == 0; })) << "the menu stayed open";
    Screenshot(display, "about");
    display.Key("Escape");
    ASSERT_TRUE(Eventually([&] {
        return display.WindowTitled(zevra.Pid(), "Zevraのﾊﾞｰｼﾞｮﾝ情報") == 0;
    })) << "Escape did not close the box";
    ASSERT_TRUE(display.ActivateAndWait(window));
    EXPECT_TRUE(Drawing()) << "no frames after the box";
}

TEST_P(UnderManager, ResizedAndMaximisedItPaintsTheWholeClientArea) {
    // Smaller, so that it stays on the screen wherever the manager put it.
    const Size kResized = {380, 300};
    ASSERT_NO_FATAL_FAILURE(
        ExpectResizedAndSetUpAgain(display, zevra, window, kResized, SetupLines(kResized)));
    EXPECT_TRUE(EventuallyShowsThePictureOnWhite()) << "resized";

    display.Maximise(window, true);
    ASSERT_TRUE(Eventually([&] { return display.Maximised(window); })) << "not maximised";
    Rect area = display.WorkArea();
    ASSERT_TRUE(Eventually([&] {
        Size size = display.ClientSize(window);
        return size.width > (area.right - area.left) * 9 / 10 &&
               size.height > (area.bottom - area.top) * 3 / 4;
    })) << "the client area did not grow to the work area";
    EXPECT_TRUE(Drawing());
    EXPECT_TRUE(EventuallyShowsThePictureOnWhite()) << "maximised";
    Screenshot(display, "maximised");

    display.Maximise(window, false);
    ASSERT_TRUE(Eventually([&] { return display.ClientSize(window) == kResized; }))
        << "not restored to its size";
    EXPECT_TRUE(EventuallyShowsThePictureOnWhite()) << "restored";
    EXPECT_TRUE(Drawing());
}

TEST_P(UnderManager, TheCloseButtonEndsItWithStatusZero) {
    // The frame settles before the button is where the table says.
    ASSERT_TRUE(display.ActivateAndWait(window));
    Point origin = display.ClientOrigin(window);
    Size size = display.ClientSize(window);
    Point button = {origin.x + size.width - GetParam().closeButton.x,
                    origin.y - GetParam().closeButton.y};
    // Mutter takes a press on a button only once the pointer has been over
    // it for a moment, as a hand would have, and on a loaded machine that
    // moment may be longer: like a user, the test clicks again then. A
    // program that ignored the close would still fail every time.
    for (int attempt = 0; attempt < 3 && zevra.Running(); ++attempt) {
        display.PointAt(button.x, button.y);
        std::this_thread::sleep_for(300ms);
        display.Click(button.x, button.y);
        Eventually([&] { return !zevra.Running(); }, 4s);
    }
    int status = zevra.WaitForExit(10s);
    EXPECT_EQ(status, 0) << "the click at " << button.x << "," << button.y;
    if (status != 0)
        Screenshot(display, "close-failed");
    std::vector<std::string> lines = zevra.ProgramLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "HXP:Hexaplan Cleanup");
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderManager, ::testing::ValuesIn(kManagers),
                         [](const auto& info) { return std::string(NameOf(info.param.manager)); });

class MinimisedUnderManager : public UnderManager {};

TEST_P(MinimisedUnderManager, RestoredItDrawsThePictureAgain) {
    display.Iconify(window);
    ASSERT_TRUE(Eventually([&] { return display.Iconic(window); })) << "not minimised";
    ASSERT_TRUE(display.ActivateAndWait(window)) << "not restored";
    EXPECT_FALSE(display.Iconic(window));
    EXPECT_TRUE(Drawing());
    EXPECT_EQ(display.ClientSize(window), kTemplateClient);
    EXPECT_TRUE(EventuallyShowsThePictureOnWhite());
}

std::vector<ManagerCase> Minimising() {
    std::vector<ManagerCase> cases;
    for (const ManagerCase& c : kManagers)
        if (c.minimises)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Managers, MinimisedUnderManager, ::testing::ValuesIn(Minimising()),
                         [](const auto& info) { return std::string(NameOf(info.param.manager)); });

} // namespace
} // namespace zv::e2e
