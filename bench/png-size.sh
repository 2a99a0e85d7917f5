#!/usr/bin/env bash
# The renderer's PNG files against what Debian's zopflipng and optipng make of the same files,
# at every scale, and the time of a 1,000-button PNG batch against another build's.
#
# Sizes: three templates bare and with two texts, the batch's 60 distinct buttons (below) and
# 200 texts of 1 to 5 characters drawn at random (a fixed seed: the same every run) on every
# template, opaque and with transparent corners, at scales 1 to 16; for each scale the largest
# ratio of our size to zopflipng's (-m) and to optipng's (-o5), with the file that has it, and
# whether every file is within GOAL times zopflipng's. Both tools keep the pixels and the pHYs
# chunk (the resolution), as our files have it.
# Time: the renderer of this build and BEFORE each write the batch as PNG at every scale above,
# taking turns in every round, on a disk folder beside the build, each run timed by
# bench_timed_run after a sync; medians and the ratio to BEFORE.
#
#   bash bench/png-size.sh [BEFORE]
#
# BEFORE          a corvane-button to time against (for example main's build); sizes only
#                 without it
# BUILD_DIR       where the renderer and bench_timed_run are built (default build/release)
# BENCH_DIR       where the files go (default: bench-disk beside BUILD_DIR)
# BENCH_BUTTONS   buttons per batch (default 1000)
# ROUNDS          rounds (default 11)
# GOAL            the largest ratio to zopflipng allowed (default 1.25)
# JOBS            zopflipng and optipng runs at once (default 4: the machine may be shared)
# SEED            the random texts' seed (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -le 1 ] || { echo "usage: $0 [BEFORE]" >&2; exit 2; }
before=${1:+$(realpath "$1")}
build=${BUILD_DIR:-build/release}
buttons=${BENCH_BUTTONS:-1000}
rounds=${ROUNDS:-11}
goal=${GOAL:-1.25}
jobs=${JOBS:-4}
seed=${SEED:-1}
for tool in zopflipng optipng; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (Debian's zopfli, optipng)" >&2; exit 2; }
done
cmake --build "$build" --target corvane-button bench_timed_run >/dev/null
renderer=$(realpath "$build/cli/corvane-button")
timer=$(realpath "$build/bench/bench_timed_run")

dir=${BENCH_DIR:-$build/../bench-disk}
mkdir -p "$dir"
work=$(mktemp -d "$(realpath "$dir")/png.XXXXXX")
trap 'rm -rf "$work"' EXIT

# -- Sizes ---------------------------------------------------------------------------------
scales=(1 2 3 4 8 16)
# Three templates bare and with two texts, the batch's list (below), which repeats every 60
# lines, and the random texts, drawn by a Park-Miller generator that every awk computes exactly.
batch_list() {
    awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++)
            printf "%d\t%s\tb%06d.png\n", i % 12, substr("ABCD", 1, i % 5) (i % 10), i
    }'
}
printf '%s\n' 0 5 11 | while read -r t; do
    for text in "" OK ABCDE; do printf '%s\t%s\tt%s-%s.png\n' "$t" "$text" "$t" "${text:-bare}"; done
done >"$work/sizes.txt"
batch_list 60 >>"$work/sizes.txt"
awk -v seed="$seed" 'BEGIN {
    chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -+.,!?&#%/()"
    x = seed % 2147483646 + 1
    for (i = 0; i < 200; i++) {
        x = x * 16807 % 2147483647; t = x % 12
        x = x * 16807 % 2147483647; n = 1 + x % 5
        text = ""
        for (k = 0; k < n; k++) { x = x * 16807 % 2147483647; text = text substr(chars, 1 + x % length(chars), 1) }
        printf "%d\t%s\tr%03d.png\n", t, text, i
    }
}' >>"$work/sizes.txt"
for scale in "${scales[@]}"; do
    for look in opaque transparent; do
        out=$work/sizes/$scale-$look
        mkdir -p "$out"
        extra=()
        [ "$look" = transparent ] && extra=(--transparent)
        "$renderer" --batch "$work/sizes.txt" --output-dir "$out" --format png --scale "$scale" \
            "${extra[@]}"
    done
done
# Each tool on a copy of each file, several at once.
find "$work/sizes" -name '*.png' -print0 |
    xargs -0 -P "$jobs" -I{} sh -c 'zopflipng -y -m --keepchunks=pHYs "$1" "$1.zopfli" >/dev/null 2>&1 &&
        cp "$1" "$1.opti" && optipng -quiet -o5 "$1.opti"' sh {}
echo "== PNG sizes: our bytes against zopflipng -m --keepchunks=pHYs and optipng -o5 of the same files (largest ratio of $(wc -l <"$work/sizes.txt") buttons x 2 looks)"
met=yes
for scale in "${scales[@]}"; do
    line=$(for f in "$work/sizes/$scale"-*/*.png; do
        echo "$(stat -c %s "$f") $(stat -c %s "$f.zopfli") $(stat -c %s "$f.opti") ${f#"$work/sizes/"}"
    done | awk '{ z = $1 / $2; o = $1 / $3; if (z > zmax) { zmax = z; worst = $4 } if (o > omax) omax = o; s += $1; zs += $2; zr += z; os += o }
        END { printf "%.3f %.3f %d %d %s %.3f %.3f", zmax, omax, s / NR, zs / NR, worst, zr / NR, os / NR }')
    read -r zmax omax mean zmean worst zratio oratio <<<"$line"
    printf 'scale %2d: mean %6d bytes (zopflipng %6d); at most %.3fx zopflipng (%s), %.3fx optipng; mean %.3fx, %.3fx\n' \
        "$scale" "$mean" "$zmean" "$zmax" "$worst" "$omax" "$zratio" "$oratio"
    awk -v r="$zmax" -v g="$goal" 'BEGIN { exit !(r > g) }' && met=no
done
echo "every file within ${goal}x zopflipng: $met"

# -- Time ----------------------------------------------------------------------------------
[ -n "$before" ] || exit 0
batch_list "$buttons" >"$work/list.txt"
contenders=()
declare -A command=()
for scale in "${scales[@]}"; do
    command[before-$scale]="$before --format png --scale $scale"
    command[after-$scale]="$renderer --format png --scale $scale"
    contenders+=("before-$scale" "after-$scale")
done
source bench/turns.sh
run_batches_in_turns
median() {
    awk -v name="$1" '$1 == name { v[++n] = $2 }
        END {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            printf "%.1f", m / 1000
        }' "$work/times"
}
echo "== $buttons-button PNG batch into a fresh folder on $work ($(findmnt -n -o FSTYPE -T "$work")), median of $rounds rounds"
for scale in "${scales[@]}"; do
    b=$(median "before-$scale")
    a=$(median "after-$scale")
    printf 'scale %2d: before %8s ms, after %8s ms: %.2fx\n' "$scale" "$b" "$a" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')"
done
