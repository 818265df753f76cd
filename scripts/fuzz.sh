#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan in build-fuzz/
# and runs one of them for a number of minutes:
#   scripts/fuzz.sh <target> <minutes> [jobs]
#   targets: dib (bitmap reader), d3d_draw (Immediate Mode draw path),
#            ddraw_surface (DirectDraw surfaces)
# jobs defaults to every core. The campaign starts from the target's corpus in
# tests/fuzz/corpus/<target> (when there is one) and keeps what it finds in
# build-fuzz/corpus/<target>; crashes and hangs are written to
# build-fuzz/crashes/<target>/. Prints executions, coverage and crashes.
# Run it under `nice -n 19` on a shared machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [ $# -lt 2 ]; then
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
target=$1
minutes=$2
jobs=${3:-$(nproc)}
case $target in
dib | d3d_draw | ddraw_surface) ;;
*)
    echo "unknown target '$target' (dib, d3d_draw, ddraw_surface)" >&2
    exit 2
    ;;
esac

runtime=$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
if ! command -v clang++ >/dev/null || [ -z "$runtime" ]; then
    apt-get update -qq && apt-get install -y -qq clang libclang-rt-14-dev
fi

build=$root/build-fuzz
# Every library is instrumented for coverage, so that the fuzzer is guided by
# the code the module calls into as well as by the module itself. Clang does
# not take the rasteriser's per-file GCC target pragma, so the whole build is
# compiled for this machine's vector unit instead.
flags="-fsanitize=fuzzer-no-link -fno-sanitize-recover=all -march=native"
"$here/build.sh" "$build" RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZEVRA_FUZZ=ON -DZEVRA_SANITIZE=ON -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    "${target}_fuzz" >/dev/null

seeds=$root/tests/fuzz/corpus/$target
corpus=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$corpus" "$crashes"
inputs=("$corpus")
[ -d "$seeds" ] && inputs+=("$seeds")
options=()
[ -f "$root/tests/fuzz/$target.dict" ] && options+=(-dict="$root/tests/fuzz/$target.dict")

log=$build/fuzz-$target.log
echo "fuzzing $target for $minutes min on $jobs jobs (log: $log)"
cd "$build"
# Fork mode keeps going after a crash, so one campaign collects them all.
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 DISPLAY= \
    "$build/bin/${target}_fuzz" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -timeout=10 -rss_limit_mb=2048 -max_total_time=$((minutes * 60)) \
    -artifact_prefix="$crashes/" -print_final_stats=1 "${options[@]}" "${inputs[@]}" \
    >"$log" 2>&1 || status=$?

last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
executions=$(sed -nE 's/^#([0-9]+): .*/\1/p' <<<"$last")
coverage=$(sed -nE 's/.* cov: ([0-9]+) ft: ([0-9]+) .*/\1 edges, \2 features/p' <<<"$last")
failures=$(sed -nE 's#.*oom/timeout/crash: ([0-9/]+) .*#\1#p' <<<"$last")
echo "target:      $target"
echo "executions:  ${executions:-unknown}"
echo "coverage:    ${coverage:-unknown}"
echo "corpus:      $(ls "$corpus" | wc -l) inputs in $corpus"
echo "oom/timeout/crash: ${failures:-unknown}"
found=$(ls "$crashes" | wc -l)
echo "artifacts:   $found in $crashes"
ls "$crashes" | sed 's/^/  /'
[ "$status" -eq 0 ] || echo "fuzzer exit status: $status (see $log)"
