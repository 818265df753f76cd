#!/usr/bin/env bash
# Draws the whole-frame benchmark's figures as an SVG plot: milliseconds per
# frame against the window's pixel count, for our frame rendered, our frame
# rendered and presented, and llvmpipe's frame rendered and read back.
#   scripts/plot-frame-cost.sh [--wall] [figures.json] [plot.svg]
# The figures are d3d_frame_bench's --benchmark_format=json output (by
# default build-bench/d3d_frame_bench.json, as scripts/bench.sh leaves it);
# the medians over the repetitions are plotted when there are repetitions.
# Processor time by default (the process's threads, and for the present also
# the X server's); --wall plots wall-clock time instead.
set -euo pipefail
cd "$(dirname "$0")/.."
measure=cpu
if [ "${1:-}" = --wall ]; then
    measure=wall
    shift
fi
in=${1:-build-bench/d3d_frame_bench.json}
out=${2:-docs/frame-cost.svg}
[ -r "$in" ] || { echo "no figures in $in (run scripts/bench.sh d3d_frame_bench)" >&2; exit 1; }

awk -v measure="$measure" '
function field(line) {
    sub(/^[^:]*: */, "", line)
    sub(/,$/, "", line)
    gsub(/"/, "", line)
    return line
}
# One benchmark object of the JSON output per record, one key per line.
/^ *\{ *$/ { name = ""; run = ""; type = ""; agg = ""; real = ""; cpu = ""; server = 0; label = "" }
/"run_name":/       { run = field($0) }
/"run_type":/       { type = field($0) }
/"aggregate_name":/ { agg = field($0) }
/"real_time":/      { real = field($0) }
/"cpu_time":/       { cpu = field($0) }
/"server_ms":/      { server = field($0) }
/"time_unit":/      { unit = field($0) }
/"label":/          { label = field($0) }
/^ *\}/ {
    if (run == "" || real == "")
        next
    if (unit != "ms") { print "expected times in ms, got " unit > "/dev/stderr"; exit 1 }
    value = measure == "wall" ? real : cpu + server
    if (type == "aggregate" && agg == "median") {
        median[run] = value
    } else if (type == "iteration") {
        single[run] = value
        count[run]++
    }
    split(label, words, " ")
    size[run] = words[1]
}
END {
    # The cases plotted, by the name their runs share.
    ncases = 3
    caseName[1] = "BM_Render/mmx/";      caseText[1] = "Zevra, MMX device: render"
    caseColour[1] = "#2a7ab0";           caseDash[1] = ""
    caseName[2] = "BM_RenderPresent/";   caseText[2] = "Zevra, MMX device: render + present into the window"
    caseColour[2] = "#d0501c";           caseDash[2] = ""
    caseName[3] = "BM_Llvmpipe/readback/"; caseText[3] = "llvmpipe, 1 thread: render + glReadPixels"
    caseColour[3] = "#555555";           caseDash[3] = ""
    maxX = 0; maxY = 0
    for (c = 1; c <= ncases; c++) {
        n[c] = 0
        for (i = 0; i < 16; i++) {
            run = caseName[c] i "/process_time"
            if (run in median) v = median[run]
            else if (run in single && count[run] == 1) v = single[run]
            else continue
            split(size[run], wh, "x")
            n[c]++
            px[c, n[c]] = wh[1] * wh[2] / 1e6
            py[c, n[c]] = v
            sizeText[c, n[c]] = wh[1] " × " wh[2]
            if (px[c, n[c]] > maxX) maxX = px[c, n[c]]
            if (v > maxY) maxY = v
        }
    }
    if (maxY == 0) { print "no figures of the whole-frame benchmark" > "/dev/stderr"; exit 1 }
    # The target: the whole frame at most a fifth of llvmpipe'"'"'s.
    for (k = 1; k <= n[3]; k++) { tx[k] = px[3, k]; ty[k] = py[3, k] * 0.2 }

    W = 720; left = 70; right = 24; top = 44; ph = 330; pw = W - left - right
    legendTop = top + ph + 78; H = legendTop + 22 * (ncases + 1) + 10
    xStep = NiceStep(maxX); yStep = NiceStep(maxY)
    xMax = xStep * int(maxX / xStep + 0.999); yMax = yStep * int(maxY / yStep + 0.999)

    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"13\">\n", W, H, W, H
    printf "<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", W, H
    printf "<text x=\"%d\" y=\"26\" font-size=\"16\" font-weight=\"bold\">Cost of one whole frame against window size (%s)</text>\n", left, measure == "wall" ? "wall-clock time" : "processor time"
    for (v = 0; v <= yMax + yStep / 2; v += yStep) {
        y = Y(v)
        printf "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n", left, y, left + pw, y
        printf "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", left - 8, y + 4, v
    }
    for (v = 0; v <= xMax + xStep / 2; v += xStep) {
        x = X(v)
        printf "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#dddddd\"/>\n", x, top, x, top + ph
        printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x, top + ph + 18, v
    }
    printf "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"black\"/>\n", left, top, pw, ph
    # The window sizes measured, under their places on the axis.
    for (k = 1; k <= n[3]; k++) {
        printf "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#777777\"/>\n", X(px[3, k]), top + ph, X(px[3, k]), top + ph + 24
        printf "<text x=\"%.1f\" y=\"%d\" font-size=\"11\" fill=\"#555555\" text-anchor=\"middle\">%s</text>\n", X(px[3, k]), top + ph + 36, sizeText[3, k]
    }
    printf "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">window size, million pixels</text>\n", left + pw / 2, top + ph + 58
    printf "<text transform=\"translate(20 %d) rotate(-90)\" text-anchor=\"middle\">ms per frame</text>\n", top + ph / 2

    # The target as a dashed line, then the cases with their points; the
    # figures of the cheapest case go under its points, the others above.
    if (n[3] > 1) {
        printf "<polyline fill=\"none\" stroke=\"#d0501c\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\" points=\""
        for (k = 1; k <= n[3]; k++) printf "%.1f,%.1f ", X(tx[k]), Y(ty[k])
        printf "\"/>\n"
    }
    for (c = 1; c <= ncases; c++) {
        if (n[c] == 0) continue
        printf "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" points=\"", caseColour[c]
        for (k = 1; k <= n[c]; k++) printf "%.1f,%.1f ", X(px[c, k]), Y(py[c, k])
        printf "\"/>\n"
        for (k = 1; k <= n[c]; k++) {
            printf "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>\n", X(px[c, k]), Y(py[c, k]), caseColour[c]
            printf "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" font-weight=\"bold\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\" fill=\"%s\" text-anchor=\"%s\">%s</text>\n", X(px[c, k]) + (k == 1 || k == n[c] ? 8 : -8), Y(py[c, k]) + (c == 1 ? 17 : -8), caseColour[c], k == 1 || k == n[c] ? "start" : "end", Ms(py[c, k])
        }
    }

    lx = left + 8
    for (c = 1; c <= ncases; c++) {
        y = legendTop + 22 * (c - 1)
        printf "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"2.5\"/>\n", lx, y, lx + 28, y, caseColour[c]
        printf "<circle cx=\"%d\" cy=\"%d\" r=\"4\" fill=\"%s\"/>\n", lx + 14, y, caseColour[c]
        printf "<text x=\"%d\" y=\"%d\">%s</text>\n", lx + 38, y + 4, caseText[c]
    }
    y = legendTop + 22 * ncases
    printf "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#d0501c\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n", lx, y, lx + 28, y
    printf "<text x=\"%d\" y=\"%d\">target for render + present: 0.2 × llvmpipe'"'"'s render + glReadPixels</text>\n", lx + 38, y + 4
    printf "</svg>\n"
}
function X(v) { return left + v / xMax * pw }
function Y(v) { return top + ph - v / yMax * ph }
function Ms(v) { return v < 1 ? sprintf("%.2f", v) : v < 100 ? sprintf("%.1f", v) : sprintf("%.0f", v) }
# A round step that cuts 0..most into at most about six parts.
function NiceStep(most,    raw, power, step) {
    raw = most / 6
    power = 1
    while (power * 10 <= raw) power *= 10
    while (power > raw) power /= 10
    step = raw <= power ? power : raw <= 2 * power ? 2 * power : raw <= 5 * power ? 5 * power : 10 * power
    return step
}
' "$in" >"$out.tmp"
mv "$out.tmp" "$out"
echo "wrote $out"
