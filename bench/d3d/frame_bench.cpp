// The program's whole frame at three window sizes, in one run:
//  - rendered through the module's MMX and RGB devices into an off-screen 3D
//    surface with a 16-bit Z buffer;
//  - rendered through the MMX device and presented as the program presents
//    it (a blit to the primary surface, clipped to a window, which hands the
//    pixels to the platform's present), until the X server shows it;
//  - the same frame through llvmpipe with one thread, alone and read back
//    with glReadPixels.
// The present needs an X server at least 3840 x 2160 at depth 24; without
// one those cases are skipped:
//   scripts/with-display.sh --size 3840x2160 build-bench/bin/d3d_frame_bench
// Prints the median time of each case over the repetitions
// (--benchmark_repetitions) and the ratios, in processor time (the process's
// threads and, for the present, the X server's) and in wall-clock time.
#include "program_frame.h"

#include <platform/kernel.h>

#include "llvmpipe_frame.h"
#include "window_target.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[][2] = {{640, 480}, {1920, 1080}, {3840, 2160}};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

const DisplacementField& Field() {
    static const DisplacementField field = RipplingField();
    return field;
}

std::string SizeLabel(int size) {
    return std::to_string(kSizes[size][0]) + "x" + std::to_string(kSizes[size][1]);
}

struct Module {
    HMODULE handle = LoadLibraryA("ddraw.dll");
    decltype(&DirectDrawCreate) create = handle ? reinterpret_cast<decltype(&DirectDrawCreate)>(
                                                      GetProcAddress(handle, "DirectDrawCreate"))
                                                : nullptr;
};

// The DirectDraw object at the normal cooperative level for the window (or
// none) and its Direct3D interface; false without the module.
bool OpenDirectDraw(HWND hwnd, zv::runtime::Com<IDirectDraw>& directDraw,
                    zv::runtime::Com<IDirect3D2>& direct3D) {
    static Module module;
    return module.create != nullptr && module.create(nullptr, directDraw.Put(), nullptr) == DD_OK &&
           directDraw->SetCooperativeLevel(hwnd, DDSCL_NORMAL) == DD_OK &&
           directDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(direct3D.Put())) ==
               S_OK;
}

void BM_Render(benchmark::State& state, GUID device) {
    const int width = kSizes[state.range(0)][0], height = kSizes[state.range(0)][1];
    zv::runtime::Com<IDirectDraw> directDraw;
    zv::runtime::Com<IDirect3D2> direct3D;
    if (!OpenDirectDraw(nullptr, directDraw, direct3D)) {
        state.SkipWithError("no ddraw.dll beside the benchmark");
        return;
    }
    ProgramFrame frame(directDraw.Get(), direct3D.Get(), device, width, height, ProgramPicture());
    if (frame.Failed()) {
        state.SkipWithError(frame.Failure().c_str());
        return;
    }
    // The first frame touches the new surfaces' memory for the first time.
    frame.Render(Field());
    for (auto _ : state)
        frame.Render(Field());
    state.SetLabel(SizeLabel(static_cast<int>(state.range(0))));
}

// Writes the colour into the frame's last pixel, so that its arrival on the
// screen can be seen; the colours alternate from frame to frame.
bool MarkLastPixel(IDirectDrawSurface* target, int width, int height, uint32_t colour) {
    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    // Only that pixel is locked: the next clear then knows the rest of the
    // frame is as the last one left it.
    RECT last = {width - 1, height - 1, width, height};
    if (target->Lock(&last, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    *static_cast<uint32_t*>(desc.lpSurface) = colour;
    target->Unlock(desc.lpSurface);
    return true;
}

void BM_RenderPresent(benchmark::State& state) {
    const int width = kSizes[state.range(0)][0], height = kSizes[state.range(0)][1];
    WindowTarget window(width, height);
    if (!window.Problem().empty()) {
        state.SkipWithError(window.Problem().c_str());
        return;
    }
    zv::runtime::Com<IDirectDraw> directDraw;
    zv::runtime::Com<IDirect3D2> direct3D;
    if (!OpenDirectDraw(window.Window(), directDraw, direct3D)) {
        state.SkipWithError("no ddraw.dll beside the benchmark");
        return;
    }
    // The program's windowed surfaces: the primary surface, clipped to the
    // window.
    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    zv::runtime::Com<IDirectDrawSurface> primary;
    zv::runtime::Com<IDirectDrawClipper> clipper;
    if (directDraw->CreateSurface(&desc, primary.Put(), nullptr) != DD_OK ||
        directDraw->CreateClipper(0, clipper.Put(), nullptr) != DD_OK ||
        clipper->SetHWnd(0, window.Window()) != DD_OK ||
        primary->SetClipper(clipper.Get()) != DD_OK) {
        state.SkipWithError("no windowed primary surface");
        return;
    }
    ProgramFrame frame(directDraw.Get(), direct3D.Get(), IID_IDirect3DMMXDevice, width, height,
                       ProgramPicture());
    if (frame.Failed()) {
        state.SkipWithError(frame.Failure().c_str());
        return;
    }
    RECT onScreen = window.ClientOnScreen();
    RECT source = {0, 0, width, height};
    constexpr uint32_t kMarks[] = {0x203040, 0xC08010};
    size_t frames = 0;
    // Looks at the screen until the frame is there: each one a round trip to
    // the server, counted, since they cost both sides a little.
    long polls = 0;
    auto renderAndPresent = [&] {
        frame.Render(Field());
        const uint32_t mark = kMarks[frames++ % 2];
        if (!MarkLastPixel(frame.Target(), width, height, mark) ||
            primary->Blt(&onScreen, frame.Target(), &source, DDBLT_WAIT, nullptr) != DD_OK)
            return false;
        for (++polls; window.ShownLastPixel() != mark; ++polls)
            WindowTarget::Pump();
        return true;
    };
    // The first frame touches the memory of the new surfaces and of the
    // present for the first time.
    if (!renderAndPresent()) {
        state.SkipWithError("the present failed");
        return;
    }
    polls = 0;
    const double serverFrom = window.ServerSeconds();
    for (auto _ : state)
        if (!renderAndPresent()) {
            state.SkipWithError("the present failed");
            break;
        }
    const double serverTo = window.ServerSeconds();
    if (serverFrom >= 0 && serverTo >= 0)
        state.counters["server_ms"] =
            benchmark::Counter((serverTo - serverFrom) * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["polls"] =
        benchmark::Counter(static_cast<double>(polls), benchmark::Counter::kAvgIterations);
    state.SetLabel(SizeLabel(static_cast<int>(state.range(0))));
}

void BM_Llvmpipe(benchmark::State& state, bool readBack) {
    const int width = kSizes[state.range(0)][0], height = kSizes[state.range(0)][1];
    const zv::Dib& picture = ProgramPicture();
    LlvmpipeFrame gl(width, height, ProgramPictureRgba(), picture.width, picture.height);
    if (!gl.Ready()) {
        state.SkipWithError(("not llvmpipe: " + gl.Renderer()).c_str());
        return;
    }
    std::vector<uint32_t> pixels(readBack ? size_t(width) * height : 0);
    auto render = [&] {
        gl.Begin();
        WarpedGridMesh(Field(), [](GridVertex* quad) { LlvmpipeFrame::DrawFan(quad); });
        gl.End();
        if (readBack) {
            gl.ReadBack(pixels.data());
            benchmark::DoNotOptimize(pixels.data());
        }
    };
    // As for the devices: the first frame is not timed.
    render();
    for (auto _ : state)
        render();
    state.SetLabel(SizeLabel(static_cast<int>(state.range(0))) + " " + gl.Renderer());
}

// llvmpipe rasterises on a thread of its own: processor time is counted over
// the whole process, so that it stays comparable on a busy machine.
BENCHMARK_CAPTURE(BM_Render, mmx, IID_IDirect3DMMXDevice)
    ->DenseRange(0, kSizeCount - 1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPresent)
    ->DenseRange(0, kSizeCount - 1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, rgb, IID_IDirect3DRGBDevice)
    ->DenseRange(0, kSizeCount - 1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Llvmpipe, render, false)
    ->DenseRange(0, kSizeCount - 1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Llvmpipe, readback, true)
    ->DenseRange(0, kSizeCount - 1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Every run's time per frame, by case and size, for the medians. Needs
// every run reported, so not --benchmark_report_aggregates_only.
class Recorder : public benchmark::ConsoleReporter {
public:
    struct Times {
        std::vector<double> cpu; // the process's, plus the X server's where measured
        std::vector<double> wall;
    };
    std::map<std::string, Times> ms;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double frames = static_cast<double>(run.iterations);
            Times& t = ms[run.run_name.function_name + "/" + run.run_name.args];
            double server = 0;
            if (auto found = run.counters.find("server_ms"); found != run.counters.end())
                server = found->second.value;
            t.cpu.push_back(run.cpu_accumulated_time / frames * 1e3 + server);
            t.wall.push_back(run.real_accumulated_time / frames * 1e3);
        }
    }
};

double Median(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintComparison(const Recorder& recorder, const char* title,
                     std::vector<double> Recorder::Times::*which) {
    std::printf("\n%s, ms per frame, median of the runs\n", title);
    std::printf("%-11s %9s %13s %9s %9s %18s %8s %9s %9s\n", "size", "MMX", "MMX+present", "RGB",
                "llvmpipe", "llvmpipe+readback", "MMX/llp", "pres/llp", "RGB/MMX");
    for (int size = 0; size < kSizeCount; ++size) {
        auto get = [&](const std::string& name) {
            auto found = recorder.ms.find(name + "/" + std::to_string(size));
            return found == recorder.ms.end() ? NAN : Median(found->second.*which);
        };
        const double mmx = get("BM_Render/mmx"), present = get("BM_RenderPresent"),
                     rgb = get("BM_Render/rgb"), gl = get("BM_Llvmpipe/render"),
                     readBack = get("BM_Llvmpipe/readback");
        std::printf("%-11s %9.3f %13.3f %9.3f %9.3f %18.3f %8.3f %9.3f %9.2f\n",
                    SizeLabel(size).c_str(), mmx, present, rgb, gl, readBack, mmx / gl,
                    present / readBack, rgb / mmx);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    PrintComparison(recorder, "Processor time (process; with the present also the X server's)",
                    &Recorder::Times::cpu);
    PrintComparison(recorder, "Wall-clock time", &Recorder::Times::wall);
    std::printf("\nMMX/llp: MMX over llvmpipe, rendering alone; pres/llp: MMX+present over "
                "llvmpipe+readback\n");
    benchmark::Shutdown();
    return 0;
}
