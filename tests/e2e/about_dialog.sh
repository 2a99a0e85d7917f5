#!/usr/bin/env bash
# The About dialog in a real X server: opened from the menu bar, closed with Escape, opened
# again and closed with Escape while 出力's save dialog blocks the main window, opened once
# more, and then 終了 in the main window ends the program with both windows.
# Usage: about_dialog.sh <editor executable>
set -euo pipefail

editor=$1
main_title='^Corvane Button Editor$'
about_title='^Corvane Button Editorのﾊﾞｰｼﾞｮﾝ情報$'
client_height=286 # the main window's client area below the menu bar

for tool in xdotool Xvfb; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
editor_pid=
cleanup() {
    [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../../scripts/xvfb.sh"
if [ -n "${CORVANE_TEST_DISPLAY:-}" ]; then
    export DISPLAY=$CORVANE_TEST_DISPLAY
else
    # An X server of our own.
    start_private_xvfb "$work" || exit 1
    xvfb_pid=$XVFB_PID
fi
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR" && mkdir "$HOME"

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/editor.log" ] && sed 's/^/editor: /' "$work/editor.log" >&2
    exit 1
}

find_windows() { visible_windows "$program_pid" "$1"; }
wait_for_window() { wait_for_windows "$program_pid" "$1"; }
wait_until_gone() { wait_until_no_window "$program_pid" "$1"; }

"$editor" >"$work/editor.log" 2>&1 &
editor_pid=$!
program_pid=$editor_pid

main=$(wait_for_window "$main_title") || fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$main")"
menu_height=$((HEIGHT - client_height))
[ "$menu_height" -gt 0 ] || fail "the main window has no menu bar above its client area"

open_about() {
    # バージョン is the menu bar's first and only item, at its left end.
    xdotool mousemove --window "$main" 20 $((menu_height / 2)) click 1
    about=$(wait_for_window "$about_title") || fail "バージョン did not open the About dialog"
    [ "$(wc -l <<<"$about")" -eq 1 ] || fail "more than one About dialog: $(xargs <<<"$about")"
    # A moment later it is still the same one window, not one that vanished or was replaced.
    sleep 0.3
    local later
    later=$(wait_for_window "$about_title") || fail "the About dialog vanished after it appeared"
    [ "$later" = "$about" ] || fail "the About dialog $about became $(xargs <<<"$later")"
}

open_about
# Without a window manager the client area stands exactly where the dialog puts it.
geometry=$(xdotool getwindowgeometry --shell "$about" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | xargs)
[ "$geometry" = "X=156 Y=129 WIDTH=233 HEIGHT=219" ] || fail "the About dialog has $geometry"
xdotool windowfocus --sync "$about"
xdotool key Escape
wait_until_gone "$about_title" || fail "Escape did not close the About dialog"
mains=$(find_windows "$main_title") || fail "the main window went away with the dialog"
[ "$(wc -l <<<"$mains")" -eq 1 ] || fail "more than one main window: $(xargs <<<"$mains")"

# The save dialog blocks the main window only: the About dialog, which has no owner, still
# answers. 出力 stands at 104, 184 in the client area and is 103 x 48 pixels.
open_about
xdotool mousemove --window "$main" $((104 + 51)) $((menu_height + 184 + 24)) click 1
save=$(wait_for_window '^名前を付けて保存$') || fail "出力 did not open the save dialog"
xdotool windowfocus --sync "$about"
xdotool key Escape
wait_until_gone "$about_title" || fail "the About dialog froze while the save dialog was open"
find_windows '^名前を付けて保存$' >/dev/null || fail "Escape in the About dialog closed the save dialog"
xdotool windowfocus --sync "$save"
xdotool key Escape
wait_until_gone '^名前を付けて保存$' || fail "Escape did not cancel the save dialog"

open_about

# 終了 stands at 208, 232 in the client area and is 103 x 48 pixels.
xdotool mousemove --window "$main" $((208 + 51)) $((menu_height + 232 + 24)) click 1
for _ in $(seq 50); do
    kill -0 "$editor_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$editor_pid" 2>/dev/null; then
    fail "the program still runs after 終了"
fi
status=0
wait "$editor_pid" || status=$?
editor_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
wait_until_gone "$about_title" || fail "the About dialog outlived 終了"
wait_until_gone "$main_title" || fail "the main window outlived 終了"
echo "PASS"
