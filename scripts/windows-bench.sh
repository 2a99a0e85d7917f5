#!/usr/bin/env bash
# The Windows renderer's 1,000-button batch under Wine against the native renderer's, in the
# same run: each takes its turn in every round, into a fresh folder on a disk folder beside
# the builds, timed by bench_timed_run; medians. Also each one's start with an empty list, so
# that the time per 100 buttons beyond the start shows. Wine runs on one server kept warm, as
# a user's session would have it. For information; there is no goal.
#   bash scripts/windows-bench.sh      (after scripts/windows-build.sh; about a minute)
# ROUNDS (default 7), BENCH_BUTTONS (default 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${ROUNDS:-7}
buttons=${BENCH_BUTTONS:-1000}
native_build=build/release

cmake --build "$native_build" --target bench_timed_run corvane-button >/dev/null
timer=$root/$native_build/bench/bench_timed_run
native=$root/$native_build/cli/corvane-button
windows=$root/build/windows/stage/bin/corvane-button.exe
[ -f "$windows" ] || { echo "no $windows: run scripts/windows-build.sh first" >&2; exit 1; }

source tests/windows/wine.sh
mkdir -p build/bench-work
work=$(mktemp -d "$root/build/bench-work/windows.XXXXXX")
wine_dir=$work/wine
mkdir -p "$wine_dir"
wine_prefix "$wine_dir" >/dev/null
unset DISPLAY
wine_start_server
trap 'wine_stop_server; rm -rf "$work"' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }

for i in $(seq 0 $((buttons - 1))); do
    printf '%d\t%s\tb%06d.bmp\n' $((i % 12)) "$(printf 'B%04d' $((i % 10000)) | cut -c1-5)" "$i"
done >"$work/list.txt"
: >"$work/empty.txt"

timed() { # NAME COMMAND...: appends "NAME MICROSECONDS KILOBYTES" to $work/times
    local name=$1 figures
    shift
    sync
    figures=$("$timer" "$@" 2>/dev/null </dev/null) || { echo "$name failed" >&2; exit 1; }
    echo "$name $figures" >>"$work/times"
}

for round in $(seq "$rounds"); do
    mkdir "$work/n$round" "$work/w$round"
    timed native "$native" --batch "$work/list.txt" --output-dir "$work/n$round"
    timed windows wine64 "$windows" --batch "$(winpath "$work/list.txt")" \
        --output-dir "$(winpath "$work/w$round")"
    timed native-start "$native" --batch "$work/empty.txt" --output-dir "$work/n$round"
    timed windows-start wine64 "$windows" --batch "$(winpath "$work/empty.txt")" \
        --output-dir "$(winpath "$work/w$round")"
    diff -rq "$work/n$round" "$work/w$round" >/dev/null ||
        { echo "the two renderers wrote different files" >&2; exit 1; }
    [ "$(ls "$work/n$round" | wc -l)" -eq "$buttons" ] || { echo "missing files" >&2; exit 1; }
    rm -rf "$work/n$round" "$work/w$round"
done

median() { # NAME: the median time in ms
    awk -v name="$1" '$1 == name { v[++n] = $2 }
        END {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            printf "%.1f", ((n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) / 1000
        }' "$work/times"
}
echo "== $buttons buttons into a fresh folder on $work ($(findmnt -n -o FSTYPE -T "$work")), median of $rounds rounds"
for who in native windows; do
    batch=$(median "$who") start=$(median "$who-start")
    printf '%-8s batch %8.1f ms   start %7.1f ms   per 100 beyond the start %6.1f ms\n' \
        "$who" "$batch" "$start" "$(awk -v b="$batch" -v s="$start" -v n="$buttons" 'BEGIN { printf "%.1f", (b - s) * 100 / n }')"
done
