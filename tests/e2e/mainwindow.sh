#!/usr/bin/env bash
# Drives the real editor in an X server: picks a template, types a text, presses 更新, saves
# through Qt's own save dialog by typing a name, copies the preview through its menu, ends
# with 終了, and holds the saved file, the preview on screen and the copied image against what
# the composer makes of the same choices.
# Usage: mainwindow.sh EDITOR EXPECTED_BUTTON_TOOL
# KEEP_WORK=1 keeps the work folder, with a screenshot taken at a failure.
set -euo pipefail

editor=$1
expected_tool=$2
work=$(mktemp -d)
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
    import -window root "$work/fail.png" 2>/dev/null || true
    echo "FAIL: $*" >&2
    [ -f "$work/editor.log" ] && sed 's/^/editor: /' "$work/editor.log" >&2
    exit 1
}

source "$(dirname "$0")/../../scripts/xvfb.sh"
if [ -n "${CORVANE_TEST_DISPLAY:-}" ]; then
    export DISPLAY=$CORVANE_TEST_DISPLAY
else
    # No shared X server: start one of our own.
    start_private_xvfb "$work" || fail "no X server"
    pids+=("$XVFB_PID")
fi
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# A fresh user, whose home must still be empty when the program ends.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$work/out" && cd "$work/out"

QT_QPA_PLATFORM=xcb "$editor" </dev/null >"$work/editor.log" 2>&1 &
editor_pid=$!
pids+=("$editor_pid")

find_window() { # title: the editor's visible window of that title, waited for
    local ids
    ids=$(wait_for_windows "$editor_pid" "$1") && head -n 1 <<<"$ids"
}
wid=$(find_window '^Corvane Button Editor$') || fail "the main window did not appear"

# No window manager: the window sits where it asks to be, its client area (below the menu
# bar) at 187, 140 and 363 x 286.
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X" -eq 187 ] && [ $((Y + HEIGHT)) -eq 426 ] && [ "$WIDTH" -eq 363 ] ||
    fail "window at $X,$Y size ${WIDTH}x$HEIGHT"

cx=187 cy=140
click() { xdotool mousemove $((cx + $1)) $((cy + $2)) click 1; }

click 24 107          # the option of template 3
click 288 160         # the text box
xdotool key ctrl+a
xdotool type --delay 30 'NCC'
click 51 208          # 更新
click 155 208         # 出力

dialog=$(find_window '^名前を付けて保存$') || fail "the save dialog did not appear"
xdotool windowfocus --sync "$dialog"
# A name without an extension is used as typed.
xdotool type --delay 30 'button'
xdotool key Return

for _ in $(seq 100); do [ -s "$work/out/button" ] && break; sleep 0.1; done
[ -s "$work/out/button" ] || fail "no file was written"
ls -A "$work/out" >"$work/written"
[ "$(cat "$work/written")" = button ] || fail "unexpected files: $(tr '\n' ' ' <"$work/written")"

"$expected_tool" bmp 3 NCC "$work/expected.bmp"
cmp "$work/expected.bmp" "$work/out/button" || fail "the file differs from the composed button"
[ "$(stat -c %s "$work/out/button")" -eq 4838 ] || fail "the file is not 4838 bytes long"

# The preview sits at 16, 24 in its frame 出来上がり, which sits at 248, 32 in the client area.
shown=false
for _ in $(seq 10); do
    import -window root "$work/shot.png"
    if "$expected_tool" compare 3 NCC "$work/shot.png" $((cx + 264)) $((cy + 56)) 2>"$work/compare.log"; then
        shown=true
        break
    fi
    sleep 0.3
done
$shown || fail "the preview on screen differs from the composed button: $(cat "$work/compare.log")"

# The preview's menu, opened with a right click, copies the image: its first item. The
# clipboard then offers it as PNG, the composed button pixel for pixel.
click 298 67           # the preview
xdotool click 3
menu_open=false
for _ in $(seq 50); do
    [ "$(visible_windows "$editor_pid" '' | wc -l)" -ge 2 ] && menu_open=true && break
    sleep 0.1
done
$menu_open || fail "the preview's menu did not open"
xdotool key Down Return
copied=false
for _ in $(seq 50); do
    if xclip -selection clipboard -t image/png -o >"$work/copied.png" 2>/dev/null &&
        "$expected_tool" compare 3 NCC "$work/copied.png" 0 0 2>"$work/compare.log"; then
        copied=true
        break
    fi
    sleep 0.1
done
$copied || fail "the clipboard does not hold the composed button: $(cat "$work/compare.log")"

click 259 256          # 終了
for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$editor_pid" 2>/dev/null && fail "終了 did not end the program"
status=0
wait "$editor_pid" || status=$?
[ "$status" -eq 0 ] || fail "the editor ended with status $status"
# A run keeps nothing: the saved file is all it leaves behind.
left=$(cd "$HOME" && find . -mindepth 1)
[ -z "$left" ] || fail "the run left files in its home: $(xargs <<<"$left")"

echo "PASS"
