// The cost of presenting one frame into a window: the call itself, and the
// time until the server shows the new frame (copied from ordinary memory, or
// put from memory shared with the server), beside a cold copy of the same
// frame in memory, the floor any present stands on. The third argument is
// the window's scale: at 2 each of the frame's pixels is shown as a 2 x 2
// block, which the present enlarges as it copies (BM_EnlargeCold alone).
// Needs a 24-bit X server at least 3840 x 2160 for every size, e.g.
//   scripts/with-display.sh --size 4000x2300 build/bin/present_bench
#include <backend/enlarge.h>
#include <platform_internal/display.h>
#include <platform/user.h>
#include <platform_testing/hooks.h>

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The first frame's colour differs from the window's background, and the
// frames alternate, so each one is seen to arrive.
constexpr uint32_t kColours[] = {0x203040, 0xC08010};

void Pump() {
    int exitCode = 0;
    for (int i = 0; i < 100 && zv::testing::MessageWaiting(); ++i)
        zv::testing::DispatchNextMessage(exitCode);
}

// A shown top-level window with the given client size in the program's
// pixels, shown at the given window scale (as GDK_SCALE would), or null.
HWND OpenWindow(int width, int height, int scale) {
    static const ATOM registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "PresentBench";
        return RegisterClassA(&windowClass);
    }();
    if (registered == 0)
        return nullptr;
    HWND hwnd = CreateWindowExA(0, "PresentBench", "Present", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                height, nullptr, nullptr, nullptr, nullptr);
    // The toolkit is up once a window exists; the scale holds for every
    // window of the display until the next case sets its own.
    if (GdkDisplay* toolkit = gdk_display_get_default(); toolkit != nullptr && hwnd != nullptr)
        gdk_x11_display_set_window_scale(toolkit, scale);
    for (int i = 0; i < 200 && hwnd != nullptr; ++i) {
        Pump();
        zv::testing::PlatformIdle();
    }
    return hwnd;
}

// The server's screen counts its own pixels, whatever the window scale.
bool FitsOnScreen(int width, int height, int scale) {
    if (zv::display::GetScreenFormat().bitsPerPixel != 32)
        return false;
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return false;
    const bool fits = DisplayWidth(x, DefaultScreen(x)) >= width * scale &&
                      DisplayHeight(x, DefaultScreen(x)) >= height * scale;
    XCloseDisplay(x);
    return fits;
}

struct Frames {
    Frames(int width, int height) : pitch(width * 4) {
        for (uint32_t colour : kColours)
            pixels.emplace_back(static_cast<size_t>(width) * height, colour);
    }
    int pitch;
    std::vector<std::vector<uint32_t>> pixels;
};

void BM_PresentCall(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int scale = static_cast<int>(state.range(2));
    HWND hwnd = OpenWindow(width, height, scale);
    if (hwnd == nullptr || !FitsOnScreen(width, height, scale)) {
        state.SkipWithError("needs a 24-bit X server this large");
        return;
    }
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    Frames frames(width, height);
    size_t frame = 0;
    for (auto _ : state) {
        zv::display::PresentToWindow(hwnd, origin.x, origin.y, width, height,
                                     frames.pixels[frame++ % 2].data(), frames.pitch);
        // What the program's loop does between frames.
        state.PauseTiming();
        Pump();
        state.ResumeTiming();
    }
    DestroyWindow(hwnd);
}

// Frames in memory shared with the server, which the present puts from
// where they are; empty where the server cannot share memory.
std::vector<std::shared_ptr<zv::display::SharedPixels>> SharedFrames(HWND hwnd,
                                                                     const Frames& frames) {
    std::vector<std::shared_ptr<zv::display::SharedPixels>> shared;
    for (const auto& pixels : frames.pixels) {
        const size_t bytes = pixels.size() * sizeof pixels[0];
        auto memory = zv::display::MakeSharedPixels(hwnd, bytes);
        if (memory == nullptr)
            return {};
        std::memcpy(memory->Data(), pixels.data(), bytes);
        shared.push_back(std::move(memory));
    }
    return shared;
}

// The pixels copied from ordinary memory, or put from shared memory.
void BM_PresentUntilShown(benchmark::State& state, bool fromSharedMemory) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int scale = static_cast<int>(state.range(2));
    HWND hwnd = OpenWindow(width, height, scale);
    Display* x = XOpenDisplay(nullptr);
    if (hwnd == nullptr || x == nullptr || !FitsOnScreen(width, height, scale)) {
        state.SkipWithError("needs a 24-bit X server this large");
        if (x != nullptr)
            XCloseDisplay(x);
        return;
    }
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    Frames frames(width, height);
    const auto shared = fromSharedMemory
                            ? SharedFrames(hwnd, frames)
                            : std::vector<std::shared_ptr<zv::display::SharedPixels>>{};
    if (fromSharedMemory && shared.empty()) {
        state.SkipWithError("the server shares no memory");
        XCloseDisplay(x);
        return;
    }
    // The last pixel of the frame is the last one to arrive; the server
    // counts its own pixels.
    auto shown = [&] {
        XImage* image = XGetImage(x, DefaultRootWindow(x), (origin.x + width) * scale - 1,
                                  (origin.y + height) * scale - 1, 1, 1, AllPlanes, ZPixmap);
        unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
        if (image != nullptr)
            XDestroyImage(image);
        return pixel;
    };
    size_t frame = 0;
    for (auto _ : state) {
        const size_t which = frame++ % 2;
        if (fromSharedMemory)
            zv::display::PresentToWindow(hwnd, origin.x, origin.y, width, height, shared[which], 0,
                                         frames.pitch);
        else
            zv::display::PresentToWindow(hwnd, origin.x, origin.y, width, height,
                                         frames.pixels[which].data(), frames.pitch);
        while (shown() != frames.pixels[which][0])
            Pump();
    }
    XCloseDisplay(x);
    DestroyWindow(hwnd);
}

// One frame the size of the window copied from memory the caches do not hold
// to memory they do not hold: enough frames are cycled through that each one
// has left the caches before its turn comes again.
void BM_ColdCopy(benchmark::State& state) {
    // The window's size in the server's pixels.
    const size_t bytes =
        static_cast<size_t>(state.range(0)) * state.range(1) * 4 * state.range(2) * state.range(2);
    constexpr size_t kTouched = size_t{512} << 20;
    const size_t frames = std::max<size_t>(2, kTouched / 2 / bytes);
    std::vector<std::vector<unsigned char>> from(frames), to(frames);
    for (size_t i = 0; i < frames; ++i) {
        from[i].assign(bytes, static_cast<unsigned char>(i));
        to[i].assign(bytes, 0);
    }
    size_t frame = 0;
    for (auto _ : state) {
        std::memcpy(to[frame].data(), from[frame].data(), bytes);
        benchmark::DoNotOptimize(to[frame].data());
        frame = (frame + 1) % frames;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// One frame enlarged from memory the caches do not hold to memory they do
// not hold, as a present to a window of that scale stores it: the bytes
// counted are those written.
void BM_EnlargeCold(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int scale = static_cast<int>(state.range(2));
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const size_t written = bytes * scale * scale;
    constexpr size_t kTouched = size_t{512} << 20;
    const size_t frames = std::max<size_t>(2, kTouched / (bytes + written));
    std::vector<std::vector<unsigned char>> from(frames), to(frames);
    for (size_t i = 0; i < frames; ++i) {
        from[i].assign(bytes, static_cast<unsigned char>(i));
        to[i].assign(written, 0);
    }
    size_t frame = 0;
    for (auto _ : state) {
        zv::backend::EnlargePixels(from[frame].data(), width * 4, to[frame].data(),
                                   static_cast<ptrdiff_t>(width) * scale * 4, width, height,
                                   {4, false}, scale);
        benchmark::DoNotOptimize(to[frame].data());
        frame = (frame + 1) % frames;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    // A 1920 x 1080 frame also on a doubled screen, where the window is
    // 3840 x 2160 of the server's pixels.
    benchmark->Args({640, 480, 1})->Args({1920, 1080, 1})->Args({3840, 2160, 1});
    benchmark->Args({1920, 1080, 2});
    benchmark->Unit(benchmark::kMillisecond);
    // On a shared machine the fastest of several runs is the one least
    // disturbed by others (--benchmark_repetitions).
    benchmark->ComputeStatistics("min", [](const std::vector<double>& runs) {
        return runs.empty() ? 0.0 : *std::min_element(runs.begin(), runs.end());
    });
}

BENCHMARK(BM_ColdCopy)->Apply(Sizes);
BENCHMARK(BM_EnlargeCold)->Apply(Sizes);
BENCHMARK(BM_PresentCall)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_PresentUntilShown, copied, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_PresentUntilShown, shared, true)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
