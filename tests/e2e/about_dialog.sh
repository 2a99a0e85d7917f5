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
source "$(dirname "$0")/../lib/editor.sh"
trap 'stop_services; rm -rf "$work"' EXIT

use_test_display
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR" && mkdir "$HOME"

find_windows() { visible_windows "$program_pid" "$1"; }
wait_for_window() { wait_for_windows "$program_pid" "$1"; }
wait_until_gone() { wait_until_no_window "$program_pid" "$1"; }

"$editor" >"$work/editor.log" 2>&1 &
editor_pid=$!
program_pid=$editor_pid
CORVANE_SERVICE_PIDS+=("$editor_pid")

main=$(wait_for_window "$main_title") || fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$main")"
menu_height=$((HEIGHT - client_height))
[ "$menu_height" -gt 0 ] || fail "the main window has no menu bar above its client area"
client_area_at "$X" $((Y + menu_height))

open_about() {
    press version
    about=$(wait_for_window "$about_title") || fail "バージョン did not open the About dialog"
    [ "$(wc -l <<<"$about")" -eq 1 ] || fail "more than one About dialog: $(xargs <<<"$about")"
    # A moment later it is still the same one window, not one that vanished or was replaced.
    # No event marks a window that stays: the dialog would be replaced, if at all, as the
    # events of its first showing are handled, well within this time.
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
# answers.
open_about
press save
save=$(wait_for_window '^名前を付けて保存$') || fail "出力 did not open the save dialog"
xdotool windowfocus --sync "$about"
xdotool key Escape
wait_until_gone "$about_title" || fail "the About dialog froze while the save dialog was open"
find_windows '^名前を付けて保存$' >/dev/null || fail "Escape in the About dialog closed the save dialog"
xdotool windowfocus --sync "$save"
xdotool key Escape
wait_until_gone '^名前を付けて保存$' || fail "Escape did not cancel the save dialog"

open_about

quit_editor
wait_until_gone "$about_title" || fail "the About dialog outlived 終了"
wait_until_gone "$main_title" || fail "the main window outlived 終了"
echo "PASS"
