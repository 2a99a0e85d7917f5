#!/usr/bin/env bash
# Start-up of the editor beside a bare Qt window that shows one label: the time from starting
# the process to its first paint (its first pixels on the screen), and the memory it holds at
# that moment (VmRSS). bench_first_paint starts each program and hears of the paint from the
# X server itself, so the figure holds no polling of ours. They take turns on an X server
# of their own; medians.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS] [EARLIER_EDITOR]
# BUILD_DIR defaults to build/release, RUNS to 20. EARLIER_EDITOR, another build of the editor
# (one of the last commit, say), takes the same turns; the runs of one turn are then a pair,
# and the median of the pairs' differences tells how much sooner this build paints.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-20}
earlier=${3:-}
editor=$build/app/corvane-button-editor
bare=$build/bench/bench_bare_window
probe=$build/bench/bench_first_paint
for program in "$editor" "$bare" "$probe" ${earlier:+"$earlier"}; do
    [ -x "$program" ] || { echo "missing $program: build $build first (the probe needs libxcb-damage0-dev)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT

source scripts/xvfb.sh
start_private_xvfb "$work"
xvfb_pid=$XVFB_PID
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A first run of each fills the page cache; the runs then alternate so that drift hits all.
for program in "$editor" "$bare" ${earlier:+"$earlier"}; do "$probe" "$program" >/dev/null; done
for _ in $(seq "$runs"); do
    "$probe" "$editor" >>"$work/editor"
    "$probe" "$bare" >>"$work/bare"
    [ -z "$earlier" ] || "$probe" "$earlier" >>"$work/earlier"
done

# Each line: microseconds to the window's map, microseconds to its first paint, kilobytes.
field() { cut -d' ' -f"$2" "$work/$1" | median; }
awk -v em="$(field editor 1)" -v bm="$(field bare 1)" \
    -v ep="$(field editor 2)" -v bp="$(field bare 2)" \
    -v ek="$(field editor 3)" -v bk="$(field bare 3)" -v n="$runs" 'BEGIN {
    printf "median of %d runs each, in turns   editor   bare window   ratio\n", n
    printf "start to first paint            %7.1f ms   %7.1f ms   %5.2f   (goal: at most 1.3)\n", ep / 1000, bp / 1000, ep / bp
    printf "memory held then                %7.1f MB   %7.1f MB   %5.3f   (goal: at most 1.3)\n", ek / 1024, bk / 1024, ek / bk
    printf "start to window mapped          %7.1f ms   %7.1f ms   %5.2f\n", em / 1000, bm / 1000, em / bm
}'
[ -n "$earlier" ] || exit 0
sooner=$(paste -d' ' "$work/earlier" "$work/editor" | awk '{ print $2 - $5 }' | median)
awk -v ep="$(field earlier 2)" -v bp="$(field bare 2)" -v ek="$(field earlier 3)" \
    -v bk="$(field bare 3)" -v d="$sooner" 'BEGIN {
    printf "earlier editor: first paint     %7.1f ms                 %5.2f\n", ep / 1000, ep / bp
    printf "earlier editor: memory then     %7.1f MB                 %5.3f\n", ek / 1024, ek / bk
    printf "this build paints %.1f ms sooner than the earlier one (median of the paired runs)\n", d / 1000
}'
