#!/usr/bin/env bash
# Measures how long Zevra takes to start on a virtual X server: from the
# process's start to its window being mapped and to the first frame of the
# picture drawn into it, over several runs, and prints every run, the medians
# and when each line of its standard error first arrived.
#   scripts/startup.sh [runs]      (default 9)
# Builds the program with optimisation in build-bench/ (BUILD_DIR), as
# scripts/bench.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
scripts/build.sh "$build" Release zevra zv_ddraw zv_d3drm zv_startup_probe >/dev/null
echo "load: $(uptime)"
scripts/with-display.sh "$build/bin/zv_startup_probe" --runs "${1:-9}" --folder data \
    -- "$PWD/$build/bin/zevra"
