#!/usr/bin/env bash
# What one drawn frame of the running program costs, beside what the frame
# benchmark's render + present of the same size costs, in one run: the
# program focused and drawing on a virtual X server at 640 x 480,
# 1920 x 1080 and 3840 x 2160, its processor time and the X server's per
# frame, and the X requests it sends and the replies it waits for per frame.
#   scripts/frame-cost.sh [seconds per size] [-- command ...]   (default 3)
# A command measures another build of the program (its modules beside it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build-bench}
seconds=3
if [ $# -gt 0 ] && [ "$1" != -- ]; then
    seconds=$1
    shift
fi
[ "${1:-}" = -- ] && shift
command=("$@")

"$here/build.sh" "$build" Release zevra zv_ddraw zv_d3drm zv_e2e_frame_cost d3d_frame_bench >/dev/null
build=$(cd "$build" && pwd)
[ ${#command[@]} -gt 0 ] || command=("$build/bin/zevra")

echo "load: $(uptime)"
json=$(mktemp)
trap 'rm -f "$json"' EXIT
# The benchmark's present needs a screen as large as the largest frame.
"$here/with-display.sh" --size 3840x2160 "$build/bin/d3d_frame_bench" \
    --benchmark_filter='BM_RenderPresent' --benchmark_repetitions=5 \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null
table=$("$build/bin/zv_e2e_frame_cost" --seconds "$seconds" -- "${command[@]}")
echo "load: $(uptime)"
echo
python3 - "$json" "$table" <<'EOF'
import json, statistics, sys

# Render + present per frame of the benchmark: its process time and the X
# server's, median of the repetitions, by window size.
bench = {}
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run.get("run_type") == "iteration":
        bench.setdefault(run["label"], []).append(run["cpu_time"] + run.get("server_ms", 0))

lines = sys.argv[2].splitlines()
print(f"{'window':<11} {'frames/s':>8} {'program':>9} {'X server':>9} {'together':>9} "
      f"{'benchmark':>10} {'ratio':>6} {'requests':>9} {'replies':>8}")
for line in lines[1:]:
    fields = line.split()
    if len(fields) != 7:
        print(line)
        continue
    size, fps, program, server, total, requests, replies = fields
    reference = statistics.median(bench.get(size, [float("nan")]))
    print(f"{size:<11} {float(fps):8.1f} {float(program):9.3f} {float(server):9.3f} "
          f"{float(total):9.3f} {reference:10.3f} {float(total) / reference:6.2f} "
          f"{float(requests):9.2f} {float(replies):8.2f}")
print("\nms of processor time per drawn frame; benchmark: render + present of the same")
print("frame (scripts/bench.sh d3d_frame_bench); ratio: together / benchmark;")
print("requests and replies waited for per frame, counted by xtrace")
EOF
