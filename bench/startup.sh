#!/usr/bin/env bash
# Start-up of the editor beside a bare Qt window that shows one label: the time from starting
# the process to its window being mapped, and the memory the process holds at that moment
# (VmRSS), each the median of several runs on an X server of its own.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-20}
editor=$build/app/corvane-button-editor
bare=$build/bench/bench_bare_window
for program in "$editor" "$bare"; do
    [ -x "$program" ] || { echo "missing $program: build $build first" >&2; exit 1; }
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

# One run: prints "microseconds kilobytes". xdotool's own --sync polls only twice a second,
# so the window is looked for in a tight loop instead.
measure() { # program title
    local start end pid rss
    start=$(date +%s%N)
    "$1" </dev/null >/dev/null 2>&1 &
    pid=$!
    until xdotool search --all --onlyvisible --pid "$pid" --name "^$2\$" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "$1 ended before showing a window" >&2; exit 1; }
    done
    end=$(date +%s%N)
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$(((end - start) / 1000)) $rss"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A first run of each fills the page cache; the runs then alternate so that drift hits both.
measure "$editor" 'Corvane Button Editor' >/dev/null
measure "$bare" 'Bare Window' >/dev/null
for _ in $(seq "$runs"); do
    measure "$editor" 'Corvane Button Editor' >>"$work/editor"
    measure "$bare" 'Bare Window' >>"$work/bare"
done

editor_ms=$(cut -d' ' -f1 "$work/editor" | median)
bare_ms=$(cut -d' ' -f1 "$work/bare" | median)
editor_kb=$(cut -d' ' -f2 "$work/editor" | median)
bare_kb=$(cut -d' ' -f2 "$work/bare" | median)
awk -v et="$editor_ms" -v bt="$bare_ms" -v em="$editor_kb" -v bm="$bare_kb" -v n="$runs" 'BEGIN {
    printf "median of %d runs       editor    bare window    ratio (goal <= 1.3)\n", n
    printf "start to window shown  %7.1f ms  %7.1f ms     %.2f\n", et / 1000, bt / 1000, et / bt
    printf "memory held then       %7.1f MB  %7.1f MB     %.2f\n", em / 1024, bm / 1024, em / bm
}'
