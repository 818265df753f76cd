// The program's frame through each backend and, for comparison, through
// Mesa's llvmpipe (one thread) via OSMesa. Prints each time and the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "llvmpipe_frame.h"
#include "raster_test_support.h"
#include "zv/raster.h"

namespace {

using namespace zv::raster;

// DenseRange(0, 1) passes the row index, and main prints one row per index.
constexpr int kSizes[][2] = {{640, 480}, {1920, 1080}};

// Texture coordinates of the 50 x 50 nodes: 0.02 apart plus a small ripple.
struct Grid {
    float u[50][50], v[50][50];
    Grid() {
        for (int i = 0; i < 50; ++i)
            for (int j = 0; j < 50; ++j) {
                // The ripple stays under a fifth of the 0.02 spacing, so neighbouring nodes keep
                // their order. For example, node (1, 1) gets 0.004 * sin(0.58), about 0.0022,
                // giving u about 0.0222 and v about 0.0178.
                double ripple = 0.004 * std::sin(0.37 * i + 0.21 * j);
                u[i][j] = static_cast<float>(0.02 * j + ripple);
                v[i][j] = static_cast<float>(0.02 * i - ripple);
            }
    }
    // Calls draw(fan) with the four corners of each quad, as the program does.
    template <class Draw> void each_quad(Draw draw) const {
        TLVertex fan[4];
        // There are 49 x 49 = 2401 quads, each drawn as one four-vertex fan, which is 4802
        // triangles per frame.
        for (int i = 0; i < 49; ++i)
            for (int j = 0; j < 49; ++j) {
                const int rows[4] = {i, i, i + 1, i + 1}, cols[4] = {j, j + 1, j + 1, j};
                for (int k = 0; k < 4; ++k)
                    fan[k] = {
                        10.0f * cols[k],     10.0f * rows[k],    0.0f, 10000.0f, 0xFFFFFFFFu, 0,
                        u[rows[k]][cols[k]], v[rows[k]][cols[k]]};
                draw(fan);
            }
    }
};

struct Picture {
    std::vector<uint8_t> indices = std::vector<uint8_t>(256 * 256);
    PaletteEntry entries[256];
    Picture() {
        for (int i = 0; i < 256; ++i)
            entries[i] = {uint8_t(i), uint8_t(i * 7), uint8_t(255 - i), 0};
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                indices[y * 256 + x] = uint8_t((x / 32 + y / 32) % 2 * 128 + ((x ^ y) & 127));
    }
};

// Both are built on first use and shared by every benchmark, so no case times their construction.
const Grid& grid() {
    static Grid g;
    return g;
}
const Picture& picture() {
    static Picture p;
    return p;
}

// The frame's target, depth buffer, texture and device at one size.
struct Scene {
    // Members are initialised in declaration order, so target and zbuffer point into vectors that
    // are already sized. Reordering the fields would break this. The texture holds the palette's
    // address; the palette is filled in the body, after the device is built.
    Scene(Backend backend, int width, int height)
        : w(width), h(height), pixels(size_t(w) * h),
          depth(size_t(w) * h), target{pixels.data(), w * 4, w, h, PixelFormat::XRGB8888},
          zbuffer{depth.data(), w * 2, w, h, PixelFormat::Z16},
          texture{
              {const_cast<uint8_t*>(picture().indices.data()), 256, 256, 256, PixelFormat::Pal8},
              &palette},
          device(backend, target, nullptr, &zbuffer) {
        palette.SetEntries(0, picture().entries, 256);
    }
    // Copying is deleted because the surfaces point into this object's own vectors and the texture
    // points at its own palette.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The clear fills the whole target with 0xFFFFFFFF and the depth buffer with 1.0.
    void Clear() { device.Clear({0, 0, w, h}, kClearTarget | kClearZBuffer, 0xFFFFFFFFu, 1.0f); }
    void DrawQuads() {
        device.SetTexture(&texture);
        grid().each_quad([&](const TLVertex* fan) { device.Draw(kTriangleFan, fan, 4); });
        // The device is left without a texture between draws, so nothing outside DrawQuads depends
        // on it.
        device.SetTexture(nullptr);
    }

    int w, h;
    std::vector<uint32_t> pixels;
    std::vector<uint16_t> depth;
    Surface target, zbuffer;
    Palette palette;
    Texture texture;
    Device device;
};

void BM_Frame(benchmark::State& state, Backend backend) {
    Scene scene(backend, kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
    // The device may settle on another backend when the CPU lacks the one asked for, so the active
    // backend is compared.
    if (scene.device.ActiveBackend() != backend) {
        state.SkipWithError("backend not available on this CPU");
        return;
    }
    for (auto _ : state) {
        scene.Clear();
        zv::raster::testing::set_frame_states(scene.device);
        scene.DrawQuads();
        benchmark::DoNotOptimize(scene.pixels.data());
    }
    state.SetLabel(std::to_string(scene.w) + "x" + std::to_string(scene.h));
}

// Where the frame goes: the clear of colour and depth alone, and the quads
// alone (the depth then stays at the quads' own, as after a frame).
enum class Stage { Clear, Quads };

void BM_Stage(benchmark::State& state, Backend backend, Stage stage) {
    Scene scene(backend, kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
    if (scene.device.ActiveBackend() != backend) {
        state.SkipWithError("backend not available on this CPU");
        return;
    }
    // The first clear and the state setup happen once, outside the timed loop.
    scene.Clear();
    zv::raster::testing::set_frame_states(scene.device);
    for (auto _ : state) {
        if (stage == Stage::Clear)
            scene.Clear();
        else
            scene.DrawQuads();
        benchmark::DoNotOptimize(scene.pixels.data());
    }
    state.SetLabel(std::to_string(scene.w) + "x" + std::to_string(scene.h));
}

// The picture as RGBA texels, for llvmpipe.
std::vector<uint32_t> picture_rgba() {
    // Red goes in the low byte and opaque alpha in the top byte. Entry 40 (r 40, g 24, b 215)
    // becomes 0xFFD71828.
    std::vector<uint32_t> rgba(256 * 256);
    for (size_t i = 0; i < rgba.size(); ++i) {
        const PaletteEntry& e = picture().entries[picture().indices[i]];
        rgba[i] = 0xFF000000u | uint32_t(e.b) << 16 | uint32_t(e.g) << 8 | e.r;
    }
    return rgba;
}

void BM_FrameLlvmpipe(benchmark::State& state) {
    int w = kSizes[state.range(0)][0], h = kSizes[state.range(0)][1];
    LlvmpipeFrame gl(w, h, picture_rgba(), 256, 256);
    if (!gl.Ready()) {
        state.SkipWithError(("not llvmpipe: " + gl.Renderer()).c_str());
        return;
    }
    for (auto _ : state) {
        gl.Begin();
        grid().each_quad([](const TLVertex* quad) { LlvmpipeFrame::DrawFan(quad); });
        gl.End();
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h) + " " + gl.Renderer());
}

BENCHMARK_CAPTURE(BM_Frame, reference, Backend::Reference)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, sse2, Backend::Sse2)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, avx2, Backend::Avx2)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLlvmpipe)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stage, avx2_clear, Backend::Avx2, Stage::Clear)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stage, avx2_quads, Backend::Avx2, Stage::Quads)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond);

// Keeps the best time of every benchmark for the closing comparison.
class Recorder : public benchmark::ConsoleReporter {
public:
    // The key is the full benchmark name with its size argument, such as "BM_Frame/sse2/1".
    std::map<std::string, double> best_ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Only iteration runs that raised no error count, so with repetitions each repetition
            // competes for the best time.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // This is wall-clock time per frame in milliseconds; 0.5 s accumulated over 100
            // iterations gives 5 ms.
            double ms = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e3;
            // emplace inserts only when the name is new; otherwise the smaller time is kept.
            auto [it, fresh] = best_ms.emplace(run.benchmark_name(), ms);
            if (!fresh && ms < it->second)
                it->second = ms;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    std::printf("\nbest ms per frame          reference     sse2     avx2  llvmpipe  avx2/llvmpipe "
                " reference/avx2  avx2 clear  avx2 quads\n");
    for (int size = 0; size < 2; ++size) {
        auto get = [&](const std::string& name) {
            auto it = recorder.best_ms.find(name + "/" + std::to_string(size));
            // A benchmark that was skipped or filtered out yields NaN, which prints as nan and
            // makes its ratios nan too.
            return it == recorder.best_ms.end() ? NAN : it->second;
        };
        double ref = get("BM_Frame/reference"), sse2 = get("BM_Frame/sse2"),
               avx2 = get("BM_Frame/avx2");
        double gl = get("BM_FrameLlvmpipe");
        double clear = get("BM_Stage/avx2_clear"), quads = get("BM_Stage/avx2_quads");
        // Below 1, avx2/llvmpipe means the AVX2 backend is faster than llvmpipe. Above 1,
        // reference/avx2 is how many times slower the reference backend is.
        std::printf(
            "%4dx%-4d               %9.3f %8.3f %8.3f  %8.3f  %13.3f  %14.2f  %10.3f  %10.3f\n",
            kSizes[size][0], kSizes[size][1], ref, sse2, avx2, gl, avx2 / gl, ref / avx2, clear,
            quads);
    }
    benchmark::Shutdown();
    return 0;
}
