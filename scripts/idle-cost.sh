#!/usr/bin/env bash
# What Zevra costs in each state of its window (focused and drawing, another
# window focused, focus on no window, minimised), on a virtual X server with a
# window manager: the share of one processor its threads use, the share of
# the time its main thread runs or waits to run, and the frames drawn.
#   scripts/idle-cost.sh [build folder] [seconds per state]   (default: build, 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
seconds=${2:-5}

"$here/build.sh" "$build" RelWithDebInfo zevra zv_ddraw zv_d3drm zv_e2e_idle_cost >/dev/null
build=$(cd "$build" && pwd)
"$build/bin/zv_e2e_idle_cost" --seconds "$seconds"
