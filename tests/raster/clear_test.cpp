// A clear to the value a surface already holds rewrites only what was drawn
// or written over it since; the result must be that of a full clear.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "raster_test_support.h"

namespace zv::raster::testing {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kBackground = 0xFF336699u;

struct Target {
    Image colour{kWidth, kHeight, PixelFormat::XRGB8888};
    Image depth{kWidth, kHeight, PixelFormat::Z16};
    Device device{BestVectorBackend(), colour.surface(), nullptr, &depth.surface()};
    FrameTexture texture;

    Target() {
        set_frame_states(device);
        device.SetTexture(&texture.texture);
    }
    void ClearAll(uint32_t argb = kBackground, float z = 1.0f) {
        device.Clear({0, 0, kWidth, kHeight}, kClearTarget | kClearZBuffer, argb, z);
    }
    void Triangle(float x, float y, float size) {
        const TLVertex v[] = {vertex(x, y), vertex(x + size, y), vertex(x, y + size)};
        device.Draw(kTriangleList, v, 3);
    }
};

// What the surfaces hold after a full clear by a device that never drew.
struct FullyCleared {
    Image colour{kWidth, kHeight, PixelFormat::XRGB8888, 0x5A};
    Image depth{kWidth, kHeight, PixelFormat::Z16, 0x5A};
    FullyCleared(uint32_t argb, float z) {
        Device device(Backend::Reference, colour.surface(), nullptr, &depth.surface());
        device.Clear({0, 0, kWidth, kHeight}, kClearTarget | kClearZBuffer, argb, z);
    }
};

TEST(Clear, AfterDrawingLeavesWhatAFullClearLeaves) {
    struct Case {
        const char* name;
        std::function<void(Target&)> between;
        uint32_t argb = kBackground;
    };
    const Case cases[] = {
        {"the program's frame", [](Target& t) { draw_frame(t.device); }},
        {"two frames", [](Target& t) { draw_frame(t.device, 1), draw_frame(t.device, 9); }},
        // More separate places than the rectangles that are kept apart.
        {"triangles scattered over the target",
         [](Target& t) {
             for (int i = 0; i < 12; ++i)
                 t.Triangle(static_cast<float>(53 * i % kWidth),
                            static_cast<float>(97 * i % kHeight), 7.0f);
         }},
        {"a triangle reaching out of the target", [](Target& t) { t.Triangle(600, 440, 200); }},
        {"written by someone else, and said so",
         [](Target& t) {
             t.colour.set(630, 5, 0x123456);
             t.depth.set(3, 470, 0x1234);
             t.device.MarkWritten({630, 5, 631, 6}, {3, 470, 4, 471});
         }},
        {"a partial clear to another colour",
         [](Target& t) {
             t.device.Clear({100, 100, 300, 200}, kClearTarget, 0xFF00FF00u, 0);
         }},
        {"a full clear to another colour", [](Target& t) { t.ClearAll(0xFF000000u, 0.5f); }},
        {"a different colour next", [](Target& t) { draw_frame(t.device); }, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        t.ClearAll();
        draw_frame(t.device, 5);
        t.ClearAll();
        c.between(t);
        t.ClearAll(c.argb);
        const FullyCleared expected(c.argb, 1.0f);
        EXPECT_EQ(t.colour.pixels(), expected.colour.pixels());
        EXPECT_EQ(t.depth.pixels(), expected.depth.pixels());
        EXPECT_TRUE(t.colour.guard_intact());
        EXPECT_TRUE(t.depth.guard_intact());
    }
}

TEST(Clear, ToTheValueHeldLeavesWhatNothingDrewOver) {
    Target t;
    t.ClearAll();
    draw_frame(t.device);
    // Written behind the device's back: the clear has no reason to look there.
    t.colour.set(kWidth - 1, kHeight - 1, 0x123456);
    t.ClearAll();
    EXPECT_EQ(t.colour.at(kWidth - 1, kHeight - 1), 0x123456u);
    EXPECT_EQ(t.colour.at(20, 20), FullyCleared(kBackground, 1.0f).colour.at(20, 20));
}

TEST(Clear, ANewTargetIsClearedWhole) {
    Target t;
    t.ClearAll();
    Image other(kWidth, kHeight, PixelFormat::XRGB8888, 0x77);
    t.device.SetRenderTarget(other.surface());
    t.device.Clear({0, 0, kWidth, kHeight}, kClearTarget, kBackground, 1.0f);
    EXPECT_EQ(other.pixels(), FullyCleared(kBackground, 1.0f).colour.pixels());
}

TEST(Region, CoversEveryRectangleAddedAndKeepsALoneOneApart) {
    Region region;
    std::vector<Rect> added;
    // A grid drawn row by row, as the program's quads are, then one pixel far
    // away.
    for (int y = 0; y < 490; y += 10)
        for (int x = 0; x < 490; x += 10)
            added.push_back({x - 1, y - 1, x + 12, y + 12});
    added.push_back({1919, 1079, 1920, 1080});
    for (const Rect& r : added)
        region.Add(r);

    size_t parts = 0;
    int64_t area = 0;
    for (const Rect& part : region) {
        ++parts;
        area += int64_t{part.right - part.left} * (part.bottom - part.top);
    }
    EXPECT_LE(parts, Region::kMaxParts);
    // Far less than the bounding box of everything, 1921 x 1081.
    EXPECT_LT(area, 600 * 600);
    for (const Rect& r : added) {
        // Every pixel of r lies in some part: check its corners and centre.
        const int32_t xs[] = {r.left, r.right - 1, (r.left + r.right) / 2};
        const int32_t ys[] = {r.top, r.bottom - 1, (r.top + r.bottom) / 2};
        for (int32_t x : xs)
            for (int32_t y : ys) {
                bool covered = false;
                for (const Rect& part : region)
                    covered = covered || (x >= part.left && x < part.right && y >= part.top &&
                                          y < part.bottom);
                EXPECT_TRUE(covered) << x << "," << y;
            }
    }
    region.Clear();
    EXPECT_TRUE(region.Empty());
}

} // namespace
} // namespace zv::raster::testing
