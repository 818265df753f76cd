#!/usr/bin/env bash
# The launcher of the display test programs: each run gets an X server of its
# own from scripts/with-display.sh, given the options before "--". Listing
# the tests, as CTest's discovery does after each build, needs no display:
# it runs without one, so that a build starts no server.
#   with-test-display.sh [with-display.sh options...] -- <test program> [arguments...]
set -euo pipefail
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
done
[ $# -gt 1 ] || { echo "usage: $0 [display options...] -- <test program> [arguments...]" >&2; exit 2; }
shift
for argument in "$@"; do
    if [ "$argument" = --gtest_list_tests ]; then
        exec env -u DISPLAY -u WAYLAND_DISPLAY "$@"
    fi
done
exec "$(dirname "$0")/../scripts/with-display.sh" "${options[@]}" "$@"
