#!/usr/bin/env bash
# Configures and builds Zevra: the build lines that run.sh, test.sh and the
# other scripts share. Installs what is missing first, compiles through ccache
# and keeps the configure step's report out of the way.
#   scripts/build.sh <build folder> <build type> [-D<name>=<value>...] [target...]
# Without a target it builds everything. A relative build folder is taken
# from the current folder.
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 <build folder> <build type> [-D<name>=<value>...] [target...]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
type=$2
shift 2
options=()
targets=()
for argument in "$@"; do
    case "$argument" in
        -D*) options+=("$argument") ;;
        *) targets+=(--target "$argument") ;;
    esac
done

# What it installs is reported even when the caller silences the build.
"$root/scripts/install-deps.sh" >&2
# Every script compiles the same way, so that a build folder two of them
# share is not rebuilt because its compiler launcher changed.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
