// A screen whose desktop doubles everything (GDK_SCALE=2): the program sees
// the client area in its own pixels as on any screen, and the window shows
// each of them as a crisp 2 x 2 block over the whole client area, whatever
// its size.
#include "desktop.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace zv::e2e {
namespace {

constexpr int kScale = 2;
// Room for the doubled window at the largest size the tests give it.
constexpr Size kScreen = {2560, 1600};

Program Scaled(int scale) {
    return Program({"env", "GDK_SCALE=" + std::to_string(scale), ProgramPath()}, DataDir());
}

Size Times(Size size, int scale) {
    return {size.width * scale, size.height * scale};
}

// Where a grab of a scaled window is not made of blocks of one colour;
// empty when it is. A window of an odd size (a maximised one) cuts the last
// blocks: the toolkit gives the client area the half pixel more.
std::string Unblocky(const Image& shown, int scale) {
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.at(x, y) != shown.at(x - x % scale, y - y % scale))
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) +
                       " differs from its block";
    return {};
}

// The top-left pixel of every block: the picture as the program drew it.
Image Reduced(const Image& shown, int scale) {
    Image reduced;
    reduced.width = shown.width / scale;
    reduced.height = shown.height / scale;
    for (int y = 0; y < reduced.height; ++y)
        for (int x = 0; x < reduced.width; ++x)
            reduced.pixels.push_back(shown.at(x * scale, y * scale));
    return reduced;
}

// The client as each new frame arrives, from the first frames on, until
// `count` frames showing the picture were taken; `taken` sees each grab
// first and turns it into what is kept.
std::vector<Image> FramesShown(const Display& display, Program& zevra, int count,
                               const std::function<Image(const Image&)>& taken) {
    std::vector<Image> frames;
    unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
    if (window == 0) {
        ADD_FAILURE() << "no window";
        return frames;
    }
    Display::DrawCounter drawn(display, window);
    if (!display.ActivateAndWait(window)) {
        ADD_FAILURE() << "not focused";
        return frames;
    }
    const Image picture = ReadPicture(DataDir() + "/Can1.bmp");
    for (int report = 0; report < 20 * count && static_cast<int>(frames.size()) < count; ++report) {
        drawn.Await(500ms);
        Image frame = taken(display.GrabClient(window));
        if (PictureMatch(frame, picture) < 0.97)
            continue;
        if (frames.empty() || !(frames.back() == frame))
            frames.push_back(std::move(frame));
    }
    return frames;
}

TEST(Scale, TheDoubledFrameIsTheUnscaledFrameInBlocksOfTwo) {
    // The surface shimmers from the first frame on, the same way in every
    // run: frames grabbed as they arrive in both runs meet in some frames.
    constexpr int kFrames = 40;
    std::vector<Image> unscaled;
    {
        Display display(true);
        ASSERT_TRUE(display.Ready());
        Program zevra = Scaled(1);
        unscaled = FramesShown(display, zevra, kFrames, [](const Image& shown) {
            EXPECT_EQ((Size{shown.width, shown.height}), kTemplateClient);
            return shown;
        });
    }
    ASSERT_GE(unscaled.size(), 10u);

    Display display(true, kScreen);
    ASSERT_TRUE(display.Ready());
    Program zevra = Scaled(kScale);
    std::string problem;
    const std::vector<Image> doubled =
        FramesShown(display, zevra, kFrames, [&](const Image& shown) {
            EXPECT_EQ((Size{shown.width, shown.height}), Times(kTemplateClient, kScale));
            if (problem.empty())
                problem = Unblocky(shown, kScale);
            return Reduced(shown, kScale);
        });
    EXPECT_EQ(problem, "");
    ASSERT_GE(doubled.size(), 10u);
    int same = 0;
    for (const Image& frame : doubled)
        for (const Image& other : unscaled)
            if (frame == other) {
                ++same;
                break;
            }
    EXPECT_GE(same, 1) << "no doubled frame, halved, is one of the unscaled frames";
    std::cout << same << " of " << doubled.size() << " doubled frames equal an unscaled one\n";

    // The program itself knows nothing of the scale.
    EXPECT_GE(FindInOrder(zevra.ProgramLines(), SetupLines(kTemplateClient)), 0);
}

TEST(Scale, EveryDepthAndBothWaysToTheServerShowTheDoubledPicture) {
    struct Case {
        const char* what;
        ServerKind server;
    };
    const Case cases[] = {
        {"16 bits", {16, {}}},
        {"30 bits", {30, {}}},
        {"8 bits, palettised", {8, {}}},
        {"24 bits without shared memory", {24, {"-extension", "MIT-SHM"}}},
    };
    const Image picture = ReadPicture(DataDir() + "/Can1.bmp");
    // How close the program's first frames come to the picture file on such
    // a screen: a palette of 256 colours lands far from many of its colours.
    auto match = [&](const ServerKind& server, int scale) {
        Display display(true, kScreen, server);
        EXPECT_TRUE(display.Ready());
        Program zevra = Scaled(scale);
        unsigned long window = 0;
        WaitUntilDrawing(display, zevra, window);
        if (window == 0 || ::testing::Test::HasFatalFailure())
            return 0.0;
        const Image shown = display.GrabClient(window);
        EXPECT_EQ((Size{shown.width, shown.height}), Times(kTemplateClient, scale));
        EXPECT_EQ(Unblocky(shown, scale), "");
        display.Key("Escape");
        EXPECT_EQ(zevra.WaitForExit(), 0);
        return PictureMatch(Reduced(shown, scale), picture);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double unscaled = match(c.server, 1), doubled = match(c.server, kScale);
        // The surface shimmers, so the frames differ a little.
        EXPECT_GE(doubled, unscaled - 0.05);
        EXPECT_GE(doubled, 0.3);
        std::cout << c.what << ": picture match " << doubled << " doubled, " << unscaled
                  << " unscaled\n";
    }
}

class ScaledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Ready());
        picture = ReadPicture(DataDir() + "/Can1.bmp");
        ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
        ASSERT_EQ(display.ClientSize(window), Times(kTemplateClient, kScale));
    }

    // Doubled, the picture in the grid's corner and white wherever the grid
    // does not reach, as an unscaled window shows it at the same size.
    bool EventuallyShowsThePictureDoubled(Size device) {
        std::string why;
        const bool shown = Eventually([&] {
            const Image client = display.GrabClient(window);
            if (client.width != device.width || client.height != device.height) {
                why = "client " + std::to_string(client.width) + " x " +
                      std::to_string(client.height);
                return false;
            }
            why = Unblocky(client, kScale);
            if (why.empty())
                why = PictureOnWhiteProblem(Reduced(client, kScale), picture);
            return why.empty();
        });
        if (!shown)
            ADD_FAILURE() << why;
        return shown;
    }

    void SetMaximised(bool maximised) {
        ::Display* x = XOpenDisplay(display.Name().c_str());
        ASSERT_NE(x, nullptr);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = maximised ? 1 : 0;
        event.xclient.data.l[1] =
            static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        event.xclient.data.l[2] =
            static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        event.xclient.data.l[3] = 1;
        XSendEvent(x, DefaultRootWindow(x), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XCloseDisplay(x);
    }

    Display display{true, kScreen};
    Program zevra = Scaled(kScale);
    unsigned long window = 0;
    Image picture;
};

TEST_F(ScaledProgram, ResizedTheProgramSeesItsOwnPixelsAndTheWholeClientIsPainted) {
    EXPECT_TRUE(EventuallyShowsThePictureDoubled(Times(kTemplateClient, kScale)));
    // Sizes in the server's pixels; the program is told half of each.
    const Size kSizes[] = {{1400, 1200}, {600, 400}, {1202, 1002}};
    for (Size device : kSizes) {
        SCOPED_TRACE(std::to_string(device.width) + " x " + std::to_string(device.height));
        const Size logical = {device.width / kScale, device.height / kScale};
        size_t seen = zevra.ProgramLines().size();
        display.Resize(window, device.width, device.height);
        ASSERT_TRUE(Eventually([&] { return display.ClientSize(window) == device; }));
        const std::string sizes =
            std::to_string(logical.width) + "," + std::to_string(logical.height);
        std::vector<std::string> wanted = {"HXP:Resize Window",
                                           " Hxp:" + sizes + " - param " + sizes + " "};
        const std::vector<std::string> setup = SetupLines(logical);
        wanted.insert(wanted.end(), setup.begin(), setup.end());
        EXPECT_TRUE(Eventually([&] {
            return FindInOrder(zevra.ProgramLines(), wanted, seen) >= 0;
        })) << ::testing::PrintToString(zevra.ProgramLinesFrom(seen));
        EXPECT_TRUE(EventuallyShowsThePictureDoubled(device));
    }
}

TEST_F(ScaledProgram, MaximisedAndRestoredTheWholeClientIsPainted) {
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_NO_FATAL_FAILURE(SetMaximised(true));
        ASSERT_TRUE(Eventually([&] { return display.ClientSize(window).width > 2000; }));
        EXPECT_TRUE(EventuallyShowsThePictureDoubled(display.ClientSize(window)));
        ASSERT_NO_FATAL_FAILURE(SetMaximised(false));
        ASSERT_TRUE(Eventually(
            [&] { return display.ClientSize(window) == Times(kTemplateClient, kScale); }));
        EXPECT_TRUE(EventuallyShowsThePictureDoubled(Times(kTemplateClient, kScale)));
    }
}

TEST_F(ScaledProgram, TheAboutBoxIsScaledByTheToolkit) {
    const unsigned long about = OpenAboutBox(display, zevra.Pid());
    ASSERT_NE(about, 0u) << "no About box";
    // 235 x 55 dialog units, 411 x 89 pixels unscaled.
    EXPECT_EQ(display.ClientSize(about), Times({411, 89}, kScale));
    const Image box = display.GrabClient(about);
    EXPECT_FALSE(InkBox(box).empty()) << "nothing drawn in the box";
    display.Key("Escape");
    EXPECT_TRUE(
        Eventually([&] { return display.WindowTitled(zevra.Pid(), "Zevraのﾊﾞｰｼﾞｮﾝ情報") == 0; }));
    EXPECT_TRUE(zevra.Running());
}

} // namespace
} // namespace zv::e2e
