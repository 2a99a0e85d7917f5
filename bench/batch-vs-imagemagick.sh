#!/usr/bin/env bash
# Renders 1,000 buttons from one list in one corvane-button process and, in the same run,
# draws the same 1,000 texts on the same template bitmap with ImageMagick, one convert per
# button, as a shell script would. Prints both times, their ratio, and the batch's time per
# 100 buttons beyond the process start (a batch of 0 and of 1 line, measured alone).
#
#   bash bench/batch-vs-imagemagick.sh
#
# CORVANE_BUTTON   the renderer to measure (default: built into build/release)
# BENCH_TMPDIR     where the files go (default /dev/shm, so that the disk's flushes do not
#                  hide the programs' own time; both sides write to the same place)
# BENCH_BUTTONS    buttons per list (default 1000)
# IM_RUNS          runs of the ImageMagick script (default 3; each takes several seconds)
# BATCH_RUNS       runs of each batch for the start-up figures (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."

buttons=${BENCH_BUTTONS:-1000}
im_runs=${IM_RUNS:-3}
batch_runs=${BATCH_RUNS:-30}
convert=/usr/bin/convert # ImageMagick itself, not a wrapper earlier in PATH
font=/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf
template=11

for tool in hyperfine "$convert"; do
    command -v "$tool" >/dev/null || { echo "missing $tool: bash scripts/install-deps.sh test" >&2; exit 1; }
done
[ -f "$font" ] || { echo "missing $font: install fonts-bebas-neue" >&2; exit 1; }

renderer=${CORVANE_BUTTON:-}
if [ -z "$renderer" ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build/release --target corvane-button >/dev/null
    renderer=build/release/cli/corvane-button
fi
renderer=$(realpath "$renderer")

tmp_root=${BENCH_TMPDIR:-/dev/shm}
[ -d "$tmp_root" ] && [ -w "$tmp_root" ] || tmp_root=${TMPDIR:-/tmp}
work=$(mktemp -d "$tmp_root/corvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/batch" "$work/imagemagick"

# The same texts every run: one to five letters and digits.
awk -v n="$buttons" -v t="$template" 'BEGIN {
    chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; seed = 12345
    for (i = 0; i < n; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648
        len = 1 + seed % 5; text = ""
        for (k = 0; k < len; k++) {
            seed = (seed * 1103515245 + 12345) % 2147483648
            text = text substr(chars, 1 + int(seed / 65536) % 36, 1)
        }
        printf "%d\t%s\tb%04d.bmp\n", t, text, i
    }
}' >"$work/list.txt"
: >"$work/empty.txt"
head -n 1 "$work/list.txt" >"$work/one.txt"

# The bare template, as both sides' starting picture.
"$renderer" --template "$template" --text "" --output "$work/template.bmp"

# The shell script a user would write: one convert per button, text placed by its length
# like the editor (950 - 110 n twips, 15 twips a pixel, rounded), 16 points at 96 dpi.
cat >"$work/imagemagick.sh" <<EOF
while IFS=\$'\\t' read -r index text name; do
    n=\${#text}
    x=\$(( (950 - 110 * n + 7) / 15 ))
    "$convert" "$work/template.bmp" -units PixelsPerInch -density 96 -font "$font" -pointsize 16 -fill black \\
        -gravity NorthWest -annotate "+\$x+3" "\$text" "BMP3:$work/imagemagick/\$name"
done <"$work/list.txt"
EOF

batch=("$renderer" --batch "$work/list.txt" --output-dir "$work/batch")
echo "== $buttons buttons: one corvane-button batch against one convert per button"
hyperfine -N --warmup 1 --runs "$im_runs" --export-csv "$work/side-by-side.csv" \
    -n "corvane-button batch" "${batch[*]}" \
    -n "ImageMagick script" "bash $work/imagemagick.sh"

echo
echo "== corvane-button start-up and batch"
hyperfine -N --warmup 3 --runs "$batch_runs" --export-csv "$work/start.csv" \
    -n "0 lines" "$renderer --batch $work/empty.txt --output-dir $work/batch" \
    -n "1 line" "$renderer --batch $work/one.txt --output-dir $work/batch" \
    -n "$buttons lines" "${batch[*]}"

written=$(find "$work/batch" -type f | wc -l)
drawn=$(find "$work/imagemagick" -type f | wc -l)
[ "$written" -eq "$buttons" ] && [ "$drawn" -eq "$buttons" ] || {
    echo "expected $buttons files from each side, got $written and $drawn" >&2
    exit 1
}

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max, in seconds.
mean() { awk -F, -v name="$2" 'NR > 1 && $1 == name { print $2 }' "$1"; }
awk -v b="$(mean "$work/side-by-side.csv" "corvane-button batch")" \
    -v im="$(mean "$work/side-by-side.csv" "ImageMagick script")" \
    -v zero="$(mean "$work/start.csv" "0 lines")" \
    -v one="$(mean "$work/start.csv" "1 line")" \
    -v full="$(mean "$work/start.csv" "$buttons lines")" \
    -v n="$buttons" 'BEGIN {
    printf "\n"
    printf "corvane-button batch     %9.1f ms\n", b * 1000
    printf "ImageMagick script       %9.1f ms\n", im * 1000
    printf "ratio                    %9.0f x   (goal: at least 100)\n", im / b
    printf "process start, 0 lines   %9.1f ms\n", zero * 1000
    printf "process start, 1 line    %9.1f ms   (adds loading the font)\n", one * 1000
    printf "per 100 buttons beyond the 0-line start %5.2f ms   (goal: at most 5)\n", (full - zero) * 100000 / n
    printf "per 100 buttons beyond the 1-line start %5.2f ms\n", (full - one) * 100000 / (n - 1)
}'
