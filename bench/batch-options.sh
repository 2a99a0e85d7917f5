#!/usr/bin/env bash
# The cost of the renderer's look options on a 1,000-button batch, on a disk folder beside the
# build (where users write), each contender taking its turn in every round; medians. The
# contenders: BEFORE (another build, if given) and this build without options, this build as
# PNG, as PNG with transparent corners, and so at 4x, all on the same list. Each run is timed by
# bench_timed_run (wall time and peak memory, no shell clock around it), after a sync, so that
# no run flushes what an earlier one left.
#
#   bash bench/batch-options.sh [BEFORE]
#
# BEFORE          a corvane-button to compare this build's default run with (for example
#                 main's build)
# BUILD_DIR       where the renderer and bench_timed_run are built (default build/release)
# BENCH_DIR       where the files go (default: bench-disk beside BUILD_DIR)
# BENCH_BUTTONS   buttons per list (default 1000)
# ROUNDS          rounds (default 11)
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -le 1 ] || { echo "usage: $0 [BEFORE]" >&2; exit 2; }
before=${1:+$(realpath "$1")}
build=${BUILD_DIR:-build/release}
buttons=${BENCH_BUTTONS:-1000}
rounds=${ROUNDS:-11}
cmake --build "$build" --target corvane-button bench_timed_run >/dev/null
renderer=$(realpath "$build/cli/corvane-button")
timer=$(realpath "$build/bench/bench_timed_run")

dir=${BENCH_DIR:-$build/../bench-disk}
mkdir -p "$dir"
work=$(mktemp -d "$(realpath "$dir")/options.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Every template, texts of one to five characters, distinct names.
awk -v n="$buttons" 'BEGIN {
    for (i = 0; i < n; i++)
        printf "%d\t%s\tb%06d\n", i % 12, substr("ABCD", 1, i % 5) (i % 10), i
}' >"$work/list.txt"

declare -A command=(
    [default]="$renderer"
    [png]="$renderer --format png"
    [png-transparent]="$renderer --format png --transparent"
    [png-4x-transparent]="$renderer --format png --scale 4 --transparent"
)
contenders=(default png png-transparent png-4x-transparent)
if [ -n "$before" ]; then
    command[before]=$before
    contenders=(before "${contenders[@]}")
fi

source bench/turns.sh
run_batches_in_turns

median() {
    awk -v name="$1" -v f="$2" '$1 == name { v[++n] = $f }
        END {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            printf "%.1f", f == 2 ? m / 1000 : m / 1024
        }' "$work/times"
}
echo "== $buttons-button batch into a fresh folder on $work ($(findmnt -n -o FSTYPE -T "$work")), median of $rounds rounds"
base=$(median default 2)
for name in "${contenders[@]}"; do
    t=$(median "$name" 2)
    printf '%-22s %8s ms  %6s MB  %5.2fx the default\n' "$name" "$t" "$(median "$name" 3)" \
        "$(awk -v a="$t" -v b="$base" 'BEGIN { print a / b }')"
done
