#!/usr/bin/env bash
# Compares two corvane-button builds on the same lists, in turns (A, B, A, B, ...), and
# prints the medians of each: the wall time of a 1,000-button batch and of a 100,000-line
# batch, and the 100,000-line batch's peak memory. Each run is timed by bench_timed_run (wall
# time and peak resident set, no shell clock around it), after a sync, so that no run flushes
# what an earlier one left.
#
#   bash bench/batch-before-after.sh BEFORE AFTER
#
# BEFORE, AFTER   the two renderers (for example main's build and this tree's)
# BUILD_DIR       where bench_timed_run is built (default build/release)
# BENCH_DIR       where the files go (default: bench-disk beside BUILD_DIR, on disk, where
#                 users write)
# RUNS            turns of each list (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -eq 2 ] || { echo "usage: $0 BEFORE AFTER" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
runs=${RUNS:-5}
build=${BUILD_DIR:-build/release}
cmake --build "$build" --target bench_timed_run >/dev/null
timer=$(realpath "$build/bench/bench_timed_run")

dir=${BENCH_DIR:-$build/../bench-disk}
mkdir -p "$dir"
work=$(mktemp -d "$dir/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Lists like a panel's: every template, texts of one to five characters, distinct names.
make_list() {
    awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++)
            printf "%d\t%s\tb%06d.bmp\n", i % 12, substr("ABCD", 1, i % 5) (i % 10), i
    }' >"$2"
}
make_list 1000 "$work/1000.txt"
make_list 100000 "$work/100000.txt"

# One timed run: wall seconds and peak KiB appended to the side's file.
run() {
    local side=$1 program=$2 list=$3
    rm -rf "$work/out" && mkdir "$work/out" && sync
    "$timer" "$program" --batch "$list" --output-dir "$work/out" |
        awk '{ printf "%.3f %d\n", $1 / 1e6, $2 }' >>"$work/$side-$(basename "$list" .txt)"
}

for list in "$work/1000.txt" "$work/100000.txt"; do
    for _ in $(seq "$runs"); do
        run before "$before" "$list"
        run after "$after" "$list"
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$1" '{ print $c }' "$2" | median; }
printf '%-34s %12s %12s\n' "median of $runs turns" before after
for n in 1000 100000; do
    printf '%-34s %10.2f s %10.2f s\n' "$n-line batch, wall time" \
        "$(column 1 "$work/before-$n")" "$(column 1 "$work/after-$n")"
done
printf '%-34s %9.1f MB %9.1f MB\n' "100000-line batch, peak memory" \
    "$(column 2 "$work/before-100000" | awk '{ print $1 / 1024 }')" \
    "$(column 2 "$work/after-100000" | awk '{ print $1 / 1024 }')"
