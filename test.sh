#!/usr/bin/env bash
# Installs what is missing, builds Zevra and runs the whole test suite; then
# builds it again with the address and undefined-behaviour sanitizers and runs
# the suite once more, where any finding fails the run. ZEVRA_SANITIZERS=off
# leaves the second run out.
set -euo pipefail
cd "$(dirname "$0")"
build=${BUILD_DIR:-build}

# run_suite <build folder> <sanitize ON|OFF> [ctest arguments...]
run_suite() {
    local dir=$1 sanitize=$2 started=$SECONDS
    shift 2
    scripts/build.sh "$dir" RelWithDebInfo -DZEVRA_SANITIZE="$sanitize"
    # Display tests drive real windows with xdotool; on a loaded machine one
    # can miss its moment, so a failing test gets one more run before it counts.
    (cd "$dir" && ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@")
    echo "$dir: built and tested in $((SECONDS - started)) s"
}

run_suite "$build" OFF
if [ "${ZEVRA_SANITIZERS:-on}" != off ]; then
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    # The tests read the program's standard error line by line: the table of
    # suppressions used would be read as lines of the program's own.
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
    # The soak checks that resident memory stays flat, which the address
    # sanitizer's quarantine of freed blocks defeats by design.
    run_suite "$build-sanitize" ON -E 'e2e\.Soak\.'
fi
