#!/usr/bin/env bash
# Builds the benchmarks with optimisation and prints their figures:
# the wave step and mesh, the rasteriser, the whole Direct3D frame (rendered,
# and rendered and presented into a window, at 640 x 480, 1920 x 1080 and
# 3840 x 2160) against Mesa's llvmpipe, DirectDraw blits and the present.
#   scripts/bench.sh [benchmark-name ...]   (default: all of them)
# The whole-frame benchmark runs REPETITIONS times (default 5) and leaves its
# figures in $build/d3d_frame_bench.json, from which scripts/plot-frame-cost.sh
# draws docs/frame-cost.svg.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
all=(sim_bench raster_frame_bench d3d_frame_bench ddraw_blit_bench present_bench)
wanted=("${@:-${all[@]}}")
scripts/build.sh "$build" Release "${wanted[@]}"
# Each benchmark runs on one processor, the first this shell may use: the
# ratios then compare work done on the same core. Cores of a virtual machine
# can differ by half in speed, and a process that moved between them would
# mix the two. The X server, whose time the present counts, is not held.
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
pin=(taskset -c "$cpu")
echo "load: $(uptime)"
echo "benchmarks run on processor $cpu"
for bench in "${wanted[@]}"; do
    echo
    echo "== $bench"
    case "$bench" in
        present_bench)
            scripts/with-display.sh --size 4000x2300 "${pin[@]}" "$build/bin/$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true ;;
        d3d_frame_bench)
            # The present needs a screen as large as the largest frame.
            scripts/with-display.sh --size 3840x2160 "${pin[@]}" "$build/bin/$bench" \
                --benchmark_repetitions="${REPETITIONS:-5}" \
                --benchmark_out="$build/d3d_frame_bench.json" --benchmark_out_format=json ;;
        *)
            "${pin[@]}" "$build/bin/$bench" ;;
    esac
done
