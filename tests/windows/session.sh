# Sourced by the tests that drive the Windows editor under Wine on the test X server, with
# Qt's own windows platform. Sets `work` (a fresh folder) and provides the steps below besides
# those of tests/lib/editor.sh; the editor's stderr carries Wine's trace of every message box
# it shows.
# session_begin WINE_DIR NAME: the environment, the X server and one Wine server.
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/editor.sh"

session_end() {
    stop_services
    wine_stop_server
}

session_begin() {
    work=$1/$2
    rm -rf "$work" && mkdir -p "$work/out"
    trap session_end EXIT
    use_test_display
    wine_env "$1"
    wine_start_server
}

# start_editor EXE: starts it in $work/out and waits for the main window. Wine draws the
# window's frame itself: the client area below the menu bar lies 4 pixels in from the left
# edge and 41 below the top.
start_editor() {
    (cd "$work/out" && WINEDEBUG=-all,trace+msgbox exec wine64 "$1") </dev/null \
        >"$work/editor.log" 2>&1 &
    editor_pid=$!
    CORVANE_SERVICE_PIDS+=("$editor_pid")
    main=$(wait_for_windows "$editor_pid" '^Corvane Button Editor$' | head -n 1) ||
        fail "the main window did not appear"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    client_area_at $((X + 4)) $((Y + 41))
}

# message_boxes: how many of Windows' own message boxes Wine has shown so far.
message_boxes() { grep -c ':trace:msgbox:MSGBOX_OnInit' "$work/editor.log" || true; }

# wait_for_box: waits for a window titled as the main window besides it (a message box) and
# prints its id.
wait_for_box() {
    local ids
    for _ in $(seq 100); do
        if ids=$(visible_windows "$editor_pid" '^Corvane Button Editor$' | grep -vx "$main"); then
            head -n 1 <<<"$ids"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# wine_text TEXT: TEXT as Wine's traces write it, L"\xxxx..." with the non-ASCII characters as
# four hex digits.
wine_text() {
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -v -tx1 | tr -d ' \n' |
        sed -E 's/(....)/\1\n/g' | while read -r unit; do
        [ -n "$unit" ] || continue
        if [ $((16#$unit)) -ge 32 ] && [ $((16#$unit)) -lt 127 ]; then
            printf "\\x${unit:2:2}"
        else
            printf '\\%s' "$unit"
        fi
    done
}

# windows_path PATH: the absolute PATH as Wine's drive Z: shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
