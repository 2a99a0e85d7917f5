# Sourced by the tests that drive the Windows editor under Wine on the test X server, with
# Qt's own windows platform. Sets `work` (a fresh folder) and provides the steps below; the
# editor's stderr carries Wine's trace of every message box it shows.
# session_begin WINE_DIR NAME: the environment, the X server and one Wine server.
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
# The project's helper for processes to stop at the end, and for X servers.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/services.sh"

session_end() {
    stop_services
    wine_stop_server
}

fail() {
    import -window root "$work/fail.png" 2>/dev/null || true
    echo "FAIL: $*" >&2
    [ -f "$work/editor.log" ] && grep -v ':fixme:' "$work/editor.log" | sed 's/^/editor: /' >&2
    exit 1
}

session_begin() {
    work=$1/$2
    rm -rf "$work" && mkdir -p "$work/out"
    trap session_end EXIT
    if [ -n "${CORVANE_TEST_DISPLAY:-}" ]; then
        export DISPLAY=$CORVANE_TEST_DISPLAY
    else
        start_private_xvfb "$work" || fail "no X server"
        CORVANE_SERVICE_PIDS+=("$XVFB_PID")
    fi
    wine_env "$1"
    wine_start_server
}

# start_editor EXE: starts it in $work/out and waits for the main window. Wine draws the
# window's frame itself: the client area below the menu bar lies 4 pixels in from the left
# edge and 41 below the top, at (cx, cy).
start_editor() {
    (cd "$work/out" && WINEDEBUG=-all,trace+msgbox exec wine64 "$1") </dev/null \
        >"$work/editor.log" 2>&1 &
    editor_pid=$!
    CORVANE_SERVICE_PIDS+=("$editor_pid")
    main=$(wait_for_windows "$editor_pid" '^Corvane Button Editor$' | head -n 1) ||
        fail "the main window did not appear"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    cx=$((X + 4)) cy=$((Y + 41))
}

click() { xdotool mousemove $((cx + $1)) $((cy + $2)) click 1; }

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

# end_with_quit: presses 終了 and checks that the program ends at once, cleanly.
end_with_quit() {
    click 259 256
    for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$editor_pid" 2>/dev/null && fail "終了 did not end the program"
    local status=0
    wait "$editor_pid" || status=$?
    [ "$status" -eq 0 ] || fail "the editor ended with status $status"
}

# windows_path PATH: the absolute PATH as Wine's drive Z: shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
