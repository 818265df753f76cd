// The picture on screens of every depth, and the two ways frames reach the
// server: through shared memory where the server offers it, over the
// connection where it does not.
#include "desktop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace zv::e2e {
namespace {

int ChannelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0})
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                       static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// How far the shown picture is from the reference: for sampled pixels, the
// smallest colour distance to the reference within a few pixels (the surface
// shimmers from the first frame), as the mean and the share above `far`.
struct Difference {
    double mean = 0;
    double farShare = 0;
};

Difference Compare(const Image& shown, const Image& reference, int far) {
    Difference difference;
    if (shown.width != reference.width || shown.height != reference.height || shown.width == 0) {
        difference.mean = 255;
        difference.farShare = 1;
        return difference;
    }
    constexpr int kRadius = 3;
    long samples = 0, farOnes = 0;
    double total = 0;
    for (int y = kRadius; y < shown.height - kRadius; y += 3)
        for (int x = kRadius; x < shown.width - kRadius; x += 3) {
            int nearest = 255;
            for (int dy = -kRadius; dy <= kRadius; ++dy)
                for (int dx = -kRadius; dx <= kRadius; ++dx)
                    nearest = std::min(
                        nearest, ChannelDistance(shown.at(x, y), reference.at(x + dx, y + dy)));
            total += nearest;
            farOnes += nearest > far;
            ++samples;
        }
    difference.mean = total / static_cast<double>(samples);
    difference.farShare = static_cast<double>(farOnes) / static_cast<double>(samples);
    return difference;
}

// Shared-memory segments that a process created and that still exist.
int SegmentsCreatedBy(pid_t pid) {
    std::istringstream table(Output("ipcs -m -p"));
    std::string line;
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, owner;
        long creator = 0;
        if (fields >> id >> owner >> creator && creator == pid)
            ++count;
    }
    return count;
}

// The program's first frames, still (no key pressed), on a server of the
// given kind; empty when it did not get that far.
Image StillPicture(Display& display, Program& zevra) {
    unsigned long window = 0;
    WaitUntilDrawing(display, zevra, window);
    if (window == 0 || ::testing::Test::HasFatalFailure())
        return {};
    Size client = display.ClientSize(window);
    EXPECT_EQ(client, kTemplateClient);
    return display.GrabClient(window);
}

TEST(Depths, EveryDepthShowsTheSamePicture) {
    Image reference;
    {
        Display display(true, {1024, 768});
        ASSERT_TRUE(display.Ready());
        Program zevra(ProgramPath(), DataDir());
        reference = StillPicture(display, zevra);
        ASSERT_FALSE(reference.pixels.empty());
        // The reference itself is the picture file, warped.
        EXPECT_GE(PictureMatch(reference, ReadPicture(DataDir() + "/Can1.bmp")), 0.97);
    }
    struct Case {
        int depth;
        // The palette's colours are seen only once its colormap is
        // installed: by the manager, or by the program where there is none.
        bool windowManager;
        // The rounding each screen forces: 565 loses up to 8 of 255 in a
        // channel; 256 palette colours chosen for any picture, far more.
        double mean;
        int far;
        double farShare;
    };
    const Case cases[] = {
        {16, true, 4.0, 8, 0.02},
        {30, true, 1.0, 4, 0.01},
        {8, true, 24.0, 64, 0.05},
        {8, false, 24.0, 64, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) +
                     (c.windowManager ? " with a window manager" : " without one"));
        Display display(c.windowManager, {1024, 768}, {c.depth, {}});
        ASSERT_TRUE(display.Ready());
        Program zevra(ProgramPath(), DataDir());
        Image shown = StillPicture(display, zevra);
        ASSERT_FALSE(shown.pixels.empty());
        Difference difference = Compare(shown, reference, c.far);
        EXPECT_LE(difference.mean, c.mean);
        EXPECT_LE(difference.farShare, c.farShare);
        std::cout << "depth " << c.depth << ": mean distance " << difference.mean
                  << ", share beyond " << c.far << ": " << difference.farShare << "\n";
    }
}

TEST(Depths, FramesComeThroughSharedMemoryOrOverTheConnection) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool shared;
        // Its lines of its own on standard error.
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"with shared memory", {}, true, {}},
        {"without shared memory",
         {"-extension", "MIT-SHM"},
         false,
         {"zevra: the X server shares no memory (no MIT-SHM): frames go through plain image puts"}},
    };
    const Image picture = ReadPicture(DataDir() + "/Can1.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Display display(true, {1024, 768}, {24, c.options});
        ASSERT_TRUE(display.Ready());
        Program zevra(ProgramPath(), DataDir());
        unsigned long window = 0;
        ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
        EXPECT_GE(PictureMatch(display.GrabClient(window), picture), 0.97);
        // The frame's segment; the toolkit's drawing library may keep one of
        // its own beside it.
        const pid_t pid = zevra.Pid();
        const int segments = SegmentsCreatedBy(pid);
        if (c.shared)
            EXPECT_GE(segments, 1);
        else
            EXPECT_EQ(segments, 0);

        // A resize makes a picture of the new size; the old one goes.
        display.Resize(window, 300, 200);
        EXPECT_TRUE(Eventually([&] {
            Image client = display.GrabClient(window);
            return client.width == 300 && PictureMatch(client, picture) >= 0.97;
        }));
        // The server lets go of the old one a moment after the program does.
        EXPECT_TRUE(Eventually([&] { return SegmentsCreatedBy(pid) == segments; }))
            << SegmentsCreatedBy(pid) << " segments, not " << segments;

        display.Key("Escape");
        EXPECT_EQ(zevra.WaitForExit(), 0);
        EXPECT_EQ(SegmentsCreatedBy(pid), 0) << "left behind";
        // Said once, and nothing from Xlib's own question about the extension.
        std::vector<std::string> said;
        for (const std::string& line : zevra.Lines()) {
            EXPECT_NE(line.rfind("Xlib:", 0), 0u) << line;
            if (line.rfind("zevra: ", 0) == 0)
                said.push_back(line);
        }
        EXPECT_EQ(said, c.said);
    }
}

TEST(Depths, NoSegmentOutlivesTheProgramHoweverItEnds) {
    struct Case {
        const char* what;
        std::function<void(Display&, Program&)> end;
        int status;
    };
    const Case cases[] = {
        {"the display goes away", [](Display& display, Program&) { display.EndServer(); }, 1},
        {"killed", [](Display&, Program& zevra) { kill(zevra.Pid(), SIGKILL); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Display display(true, {1024, 768});
        ASSERT_TRUE(display.Ready());
        Program zevra(ProgramPath(), DataDir());
        unsigned long window = 0;
        ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
        const pid_t pid = zevra.Pid();
        ASSERT_GE(SegmentsCreatedBy(pid), 1);
        c.end(display, zevra);
        EXPECT_EQ(zevra.WaitForExit(), c.status);
        // The server lets go of its side when the connection closes.
        EXPECT_TRUE(Eventually([&] { return SegmentsCreatedBy(pid) == 0; })) << "left behind";
    }
}

} // namespace
} // namespace zv::e2e
