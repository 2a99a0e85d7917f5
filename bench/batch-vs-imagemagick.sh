#!/usr/bin/env bash
# The renderer's batch and single calls against their yardsticks, on a disk folder beside the
# build by default (where users write), each contender taking its turn in every round; medians.
#
# Batch of 1,000 buttons from one list:
#   corvane-button into a fresh folder, and again into a folder it already filled with the
#   same bytes (a build re-running it); the minimal safe writer (bench_minimal_writer: the
#   same files, written the same safe way, from bytes it already holds) as the floor, fresh
#   and filled; and, in the first rounds, a shell script that runs ImageMagick's convert once
#   per button on the same template.
# One button: one `corvane-button --template N --text T --output F` against one convert of the
#   same button (template bitmap + text, as the script's loop does it), the same call with
#   --builtin-font (fontconfig's configuration left unread), the renderer's process start
#   alone (an empty list), and a program that only loads Qt Gui (the floor of any Qt Gui
#   program).
# Each run is timed by bench_timed_run (wall time and peak memory, no shell clock around it),
# after a sync, so that no run flushes what an earlier one left.
#
#   bash bench/batch-vs-imagemagick.sh           the figures above (about a minute)
#   bash bench/batch-vs-imagemagick.sh --large   time and peak memory of a 100,000-line batch
#
# BUILD_DIR        where the renderer and the helpers are built (default build/release)
# CORVANE_BUTTON   the renderer to measure (default: the one in BUILD_DIR)
# BENCH_TMPDIR     where the files go (default: bench-work beside BUILD_DIR; /dev/shm shows
#                  the programs' own time without the disk)
# BENCH_BUTTONS    buttons per list (default 1000)
# ROUNDS           rounds of the batch contenders (default 9)
# IM_RUNS          rounds that also run the ImageMagick script (default 3; seconds each)
# CALLS            rounds of the single calls (default 20)
# LARGE_LINES      lines of the --large list (default 100000; about 480 MB of files)
# LARGE_RUNS       runs of the --large batch (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
    "" | --large) ;;
    *) echo "usage: $0 [--large]" >&2; exit 2 ;;
esac
build=${BUILD_DIR:-build/release}
buttons=${BENCH_BUTTONS:-1000}
rounds=${ROUNDS:-9}
im_runs=${IM_RUNS:-3}
calls=${CALLS:-20}
large_lines=${LARGE_LINES:-100000}
large_runs=${LARGE_RUNS:-3}
convert=/usr/bin/convert # ImageMagick itself, not a wrapper earlier in PATH
font=/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf
template=11

[ -x "$convert" ] || { echo "missing $convert: bash scripts/install-deps.sh test" >&2; exit 1; }
[ -f "$font" ] || { echo "missing $font: install fonts-bebas-neue" >&2; exit 1; }

targets=(bench_minimal_writer bench_timed_run bench_gui_floor)
[ -n "${CORVANE_BUTTON:-}" ] || targets+=(corvane-button)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null
renderer=$(realpath "${CORVANE_BUTTON:-$build/cli/corvane-button}")
writer=$(realpath "$build/bench/bench_minimal_writer")
timer=$(realpath "$build/bench/bench_timed_run")
gui_floor=$(realpath "$build/bench/bench_gui_floor")

tmp_root=${BENCH_TMPDIR:-$(dirname "$build")/bench-work}
mkdir -p "$tmp_root"
work=$(mktemp -d "$(realpath "$tmp_root")/corvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
where="$work ($(findmnt -n -o FSTYPE -T "$work"))"

# LINES list: the same texts every run, one to five letters and digits.
make_list() {
    awk -v n="$1" -v t="$template" 'BEGIN {
        chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; seed = 12345
        for (i = 0; i < n; i++) {
            seed = (seed * 1103515245 + 12345) % 2147483648
            len = 1 + seed % 5; text = ""
            for (k = 0; k < len; k++) {
                seed = (seed * 1103515245 + 12345) % 2147483648
                text = text substr(chars, 1 + int(seed / 65536) % 36, 1)
            }
            printf "%d\t%s\tb%06d.bmp\n", t, text, i
        }
    }'
}

# Appends "NAME MICROSECONDS KILOBYTES" to $work/times; the arguments after NAME are the command.
timed() {
    local name=$1 figures
    shift
    sync
    figures=$("$timer" "$@") || { echo "$name failed" >&2; exit 1; }
    echo "$name $figures" >>"$work/times"
}

# The median of one contender's times in ms (field 2) or its memory in MB (field 3).
median() {
    awk -v name="$1" -v f="$2" '$1 == name { v[++n] = $f }
        END {
            if (n == 0) { print "nan"; exit }
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            printf "%.2f", f == 2 ? m / 1000 : m / 1024
        }' "$work/times"
}

expect_files() { # FOLDER COUNT
    local found
    found=$(find "$1" -type f | wc -l)
    [ "$found" -eq "$2" ] || { echo "expected $2 files in $1, found $found" >&2; exit 1; }
}

if [ "$mode" = --large ]; then
    make_list "$large_lines" >"$work/large.txt"
    for run in $(seq "$large_runs"); do
        mkdir "$work/large-$run"
        timed large "$renderer" --batch "$work/large.txt" --output-dir "$work/large-$run"
        expect_files "$work/large-$run" "$large_lines"
        rm -rf "$work/large-$run"
    done
    echo "== a batch of $large_lines lines into a fresh folder on $where, median of $large_runs runs"
    printf "time         %9.1f ms\n" "$(median large 2)"
    printf "peak memory  %9.1f MB   (max RSS)\n" "$(median large 3)"
    exit 0
fi

make_list "$buttons" >"$work/list.txt"
: >"$work/empty.txt"

# The bare template, as ImageMagick's starting picture.
"$renderer" --template "$template" --text "" --output "$work/template.bmp"

# The shell script a user would write: one convert per button, text placed by its length
# like the editor (950 - 110 n twips, 15 twips a pixel, rounded), 16 points at 96 dpi.
annotate=(-units PixelsPerInch -density 96 -font "$font" -pointsize 16 -fill black -gravity NorthWest)
cat >"$work/imagemagick.sh" <<EOF
while IFS=\$'\\t' read -r index text name; do
    n=\${#text}
    x=\$(( (950 - 110 * n + 7) / 15 ))
    "$convert" "$work/template.bmp" ${annotate[*]} -annotate "+\$x+3" "\$text" "BMP3:\$1/\$name"
done <"$work/list.txt"
EOF

# The renderer's files, as the writer's bytes and as the filled folders of the re-runs.
mkdir "$work/reference" "$work/filled-batch" "$work/filled-writer"
"$renderer" --batch "$work/list.txt" --output-dir "$work/reference"
cut -f3 "$work/list.txt" | while read -r name; do
    echo "$(stat -c %s "$work/reference/$name") $name"
done >"$work/manifest.txt"
cut -d' ' -f2 "$work/manifest.txt" | (cd "$work/reference" && xargs cat) >"$work/data.bin"
"$renderer" --batch "$work/list.txt" --output-dir "$work/filled-batch"
"$writer" "$work/manifest.txt" "$work/data.bin" "$work/filled-writer"

# One contender's turn: ROUND NAME.
turn() {
    local out=$work/fresh-$2-$1
    case "$2" in
        batch-fresh)
            mkdir "$out"
            timed "$2" "$renderer" --batch "$work/list.txt" --output-dir "$out" ;;
        batch-rerun)
            out=$work/filled-batch
            timed "$2" "$renderer" --batch "$work/list.txt" --output-dir "$out" ;;
        writer-fresh)
            mkdir "$out"
            timed "$2" "$writer" "$work/manifest.txt" "$work/data.bin" "$out" ;;
        writer-rerun)
            out=$work/filled-writer
            timed "$2" "$writer" "$work/manifest.txt" "$work/data.bin" "$out" ;;
        imagemagick)
            mkdir "$out"
            timed "$2" bash "$work/imagemagick.sh" "$out" ;;
    esac
    expect_files "$out" "$buttons"
    # The renderer's files must stay the renderer's, run after run.
    case "$2" in batch-* | writer-*) diff -rq "$work/reference" "$out" >/dev/null ||
        { echo "$2 wrote other bytes than the reference" >&2; exit 1; } ;; esac
    case "$out" in "$work"/fresh-*) rm -rf "$out" ;; esac
}

# Every round starts with the next contender, so that none always follows the same one.
contenders=(batch-fresh batch-rerun writer-fresh writer-rerun imagemagick)
for round in $(seq "$rounds"); do
    for k in "${!contenders[@]}"; do
        name=${contenders[(k + round) % ${#contenders[@]}]}
        [ "$name" = imagemagick ] && [ "$round" -gt "$im_runs" ] && continue
        turn "$round" "$name"
    done
done

mkdir "$work/calls"
for call in $(seq "$calls"); do
    if ((call % 2)); then order=(renderer convert builtin start gui); else order=(gui start builtin convert renderer); fi
    for name in "${order[@]}"; do
        case "$name" in
            renderer) timed call-renderer "$renderer" --template "$template" --text ABCDE \
                --output "$work/calls/corvane-$call.bmp" ;;
            builtin) timed call-builtin "$renderer" --builtin-font --template "$template" \
                --text ABCDE --output "$work/calls/builtin-$call.bmp" ;;
            convert) timed call-convert "$convert" "$work/template.bmp" "${annotate[@]}" \
                -annotate +30+3 ABCDE "BMP3:$work/calls/convert-$call.bmp" ;;
            start) timed call-start "$renderer" --batch "$work/empty.txt" --output-dir "$work/calls" ;;
            gui) timed call-gui "$gui_floor" ;;
        esac
    done
done
expect_files "$work/calls" $((3 * calls))
cmp -s "$work/calls/corvane-1.bmp" "$work/calls/builtin-1.bmp" ||
    { echo "the two renderer calls drew different buttons" >&2; exit 1; }

row() { # LABEL NAME
    printf "%-44s %9.1f ms %7.1f MB\n" "$1" "$(median "$2" 2)" "$(median "$2" 3)"
}
ratio() { # LABEL NUMERATOR DENOMINATOR GOAL
    awk -v a="$(median "$2" 2)" -v b="$(median "$3" 2)" -v label="$1" -v goal="$4" \
        'BEGIN { printf "%-44s %9.2f x    %s\n", label, a / b, goal }'
}
echo "== $buttons buttons on $where"
echo "   medians of $rounds rounds in turns (ImageMagick: $im_runs); time, peak memory (max RSS)"
row "corvane-button batch, fresh folder" batch-fresh
row "corvane-button batch, re-run, same bytes" batch-rerun
row "minimal safe writer, fresh folder" writer-fresh
row "minimal safe writer, re-run, same bytes" writer-rerun
row "ImageMagick script, one convert a button" imagemagick
echo
echo "== one button (template $template, ABCDE), medians of $calls calls in turns"
row "corvane-button --output" call-renderer
row "corvane-button --builtin-font --output" call-builtin
row "convert" call-convert
row "corvane-button, empty list (process start)" call-start
row "a program that only loads Qt Gui" call-gui
echo
echo "== ratios of the medians"
ratio "per call: corvane-button / convert" call-renderer call-convert ""
ratio "per call, --builtin-font / convert" call-builtin call-convert "goal: at most 1.5"
ratio "per call: Qt Gui alone / convert" call-gui call-convert "(the floor)"
ratio "re-run / fresh batch" batch-rerun batch-fresh "goal: at most 1.3"
ratio "fresh batch / minimal safe writer" batch-fresh writer-fresh "goal: at most 1.3"
ratio "ImageMagick script / fresh batch" imagemagick batch-fresh "(times faster)"
awk -v b="$(median batch-fresh 2)" -v s="$(median call-start 2)" -v n="$buttons" \
    'BEGIN { printf "%-44s %9.2f ms\n", "per 100 buttons beyond the process start", (b - s) * 100 / n }'
