// The program's frame through the module's hardware device, forced on
// whatever GL renderer there is (llvmpipe on a machine without a GPU), beside
// the MMX device and the same frame through llvmpipe directly (OSMesa). Each
// hardware frame ends with the read-back that presenting it takes here.
// Every llvmpipe runs one rasterising thread, so that the process's CPU time
// compares like with like on a shared machine.
#include "program_frame.h"

#include <platform/kernel.h>

#include "llvmpipe_frame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[][2] = {{640, 480}, {1920, 1080}};

const DisplacementField& Field() {
    static const DisplacementField field = RipplingField();
    return field;
}

struct Module {
    HMODULE handle = LoadLibraryA("ddraw.dll");
    decltype(&DirectDrawCreate) create = handle ? reinterpret_cast<decltype(&DirectDrawCreate)>(
                                                      GetProcAddress(handle, "DirectDrawCreate"))
                                                : nullptr;
};

// Waits for the frame and brings it into the surface's memory, as the blit
// to the window does.
bool ReadBack(IDirectDrawSurface* target) {
    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    if (target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    benchmark::DoNotOptimize(*static_cast<volatile const uint8_t*>(desc.lpSurface));
    return target->Unlock(desc.lpSurface) == DD_OK;
}

void BM_Device(benchmark::State& state, GUID device) {
    static Module module;
    const int width = kSizes[state.range(0)][0], height = kSizes[state.range(0)][1];
    zv::runtime::Com<IDirectDraw> directDraw;
    zv::runtime::Com<IDirect3D2> direct3D;
    if (module.create == nullptr || module.create(nullptr, directDraw.Put(), nullptr) != DD_OK ||
        directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK ||
        directDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(direct3D.Put())) !=
            S_OK) {
        state.SkipWithError("no ddraw.dll beside the benchmark");
        return;
    }
    ProgramFrame frame(directDraw.Get(), direct3D.Get(), device, width, height, ProgramPicture());
    if (frame.Failed()) {
        state.SkipWithError(frame.Failure().c_str());
        return;
    }
    for (auto _ : state) {
        frame.Render(Field());
        if (!ReadBack(frame.Target())) {
            state.SkipWithError("the frame could not be read back");
            return;
        }
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

void BM_Llvmpipe(benchmark::State& state) {
    const int width = kSizes[state.range(0)][0], height = kSizes[state.range(0)][1];
    const zv::Dib& picture = ProgramPicture();
    LlvmpipeFrame gl(width, height, ProgramPictureRgba(), picture.width, picture.height);
    if (!gl.Ready()) {
        state.SkipWithError(("not llvmpipe: " + gl.Renderer()).c_str());
        return;
    }
    for (auto _ : state) {
        gl.Begin();
        WarpedGridMesh(Field(), [](GridVertex* quad) { LlvmpipeFrame::DrawFan(quad); });
        gl.End();
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + " " + gl.Renderer());
}

BENCHMARK_CAPTURE(BM_Device, hal, IID_IDirect3DHALDevice)
    ->DenseRange(0, 1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Device, mmx, IID_IDirect3DMMXDevice)
    ->DenseRange(0, 1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Llvmpipe)->DenseRange(0, 1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The best time per frame of every benchmark over its runs, in CPU time and
// in wall-clock time.
class Recorder : public benchmark::ConsoleReporter {
public:
    struct Times {
        double cpu = INFINITY;
        double wall = INFINITY;
    };
    std::map<std::string, Times> ms;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double frames = static_cast<double>(run.iterations);
            Times& t = ms[run.run_name.function_name + "/" + run.run_name.args];
            t.cpu = std::min(t.cpu, run.cpu_accumulated_time / frames * 1e3);
            t.wall = std::min(t.wall, run.real_accumulated_time / frames * 1e3);
        }
    }
};

void PrintComparison(const Recorder& recorder) {
    std::printf("\nms/frame, best (CPU / wall)   hardware device     MMX device          "
                "llvmpipe            hardware/llvmpipe  hardware/MMX\n");
    for (int size = 0; size < 2; ++size) {
        auto get = [&](const std::string& name) {
            auto found = recorder.ms.find(name + "/" + std::to_string(size));
            return found == recorder.ms.end() ? Recorder::Times{NAN, NAN} : found->second;
        };
        const auto hal = get("BM_Device/hal"), mmx = get("BM_Device/mmx"), gl = get("BM_Llvmpipe");
        std::printf("%4d x %-4d                  %7.3f / %7.3f   %7.3f / %7.3f   %7.3f / %7.3f"
                    "   %17.2f  %12.2f\n",
                    kSizes[size][0], kSizes[size][1], hal.cpu, hal.wall, mmx.cpu, mmx.wall, gl.cpu,
                    gl.wall, hal.cpu / gl.cpu, hal.cpu / mmx.cpu);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The hardware device is offered on a software renderer only when forced;
    // a value given from outside stands.
    setenv("ZEVRA_HARDWARE", "force", 0);
    setenv("LP_NUM_THREADS", "1", 1);
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    PrintComparison(recorder);
    benchmark::Shutdown();
    return 0;
}
