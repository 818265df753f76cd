#!/usr/bin/env bash
# A long random session with Zevra on a virtual X server of its own with a
# window manager: seeded random input (space taps and holds, resizes from
# 1 x 1 to the screen, moves, focus changes, minimise and restore, the About
# box; never Escape) for the given time, then the checks: still running,
# still drawing, resident memory flat after the warm-up, and Escape ends it
# with status 0. Prints the memory samples, the actions done and the frames.
#   scripts/soak.sh [build folder] [seconds] [seed]   (default: build, 1800, 1)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
seconds=${2:-1800}
seed=${3:-1}

"$here/build.sh" "$build" RelWithDebInfo zevra zv_ddraw zv_d3drm zv_e2e_soak >/dev/null
build=$(cd "$build" && pwd)
# A tenth of the run (at least 20 s) warms up; memory is sampled 30 times.
warmup=$(( seconds / 10 > 20 ? seconds / 10 : 20 ))
sample=$(( seconds / 30 > 5 ? seconds / 30 : 5 ))
"$build/bin/zv_e2e_soak" --seconds "$seconds" --seed "$seed" --warmup "$warmup" --sample "$sample"
