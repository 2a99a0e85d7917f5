# Sourced by the tests that drive the editor's windows on an X server (tests/e2e and, under
# Wine, tests/windows): the display, failing with what the editor said, the main window's
# controls by name, and ending the editor. Sets nothing until called; `work` is the caller's
# folder, `editor_pid` the editor's process once it runs.

# The processes to stop at the end (CORVANE_SERVICE_PIDS, stop_services) and the X helpers.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/services.sh"

# Where each control of the main window is pressed, from the top left corner of its client
# area below the menu bar: the middle of each button, a point inside the others. バージョン is
# on the menu bar above.
declare -A CONTROL_AT=(
    [template3]="24 107"    # the fourth background's option button
    [text]="288 160"        # the text box
    [preview]="298 67"      # the preview 出来上がり
    [refresh]="51 208"      # 更新
    [save]="155 208"        # 出力
    [print]="51 256"        # 印刷
    [quit]="259 256"        # 終了
    [version]="20 -10"      # バージョン, the menu bar's one item
)
# The preview's top left corner in the client area, where a screenshot shows the button: it
# sits at 16, 24 in its frame 出来上がり, which sits at 248, 32 in the client area.
PREVIEW_AT="264 56"

# use_test_display: the test run's X server, or one of the test's own in $work.
use_test_display() {
    if [ -n "${CORVANE_TEST_DISPLAY:-}" ]; then
        export DISPLAY=$CORVANE_TEST_DISPLAY
    else
        start_private_xvfb "$work" || fail "no X server"
        CORVANE_SERVICE_PIDS+=("$XVFB_PID")
    fi
}

# fail MESSAGE: ends the test with MESSAGE, the screen as $work/fail.png and the editor's log
# (without Wine's notes of what it has not implemented).
fail() {
    [ -n "${DISPLAY:-}" ] && import -window root "$work/fail.png" 2>/dev/null || true
    echo "FAIL: $*" >&2
    [ -f "$work/editor.log" ] && grep -v ':fixme:' "$work/editor.log" | sed 's/^/editor: /' >&2
    exit 1
}

# client_area_at X Y: where the main window's client area starts on the screen, for press.
client_area_at() { cx=$1 cy=$2; }

# press CONTROL: clicks that control of the main window (see CONTROL_AT).
press() {
    local x y
    read -r x y <<<"${CONTROL_AT[$1]:?no control named $1}"
    xdotool mousemove $((cx + x)) $((cy + y)) click 1
}

# preview_on_screen: the preview's top left corner on the screen, as "X Y".
preview_on_screen() {
    local x y
    read -r x y <<<"$PREVIEW_AT"
    echo "$((cx + x)) $((cy + y))"
}

# editor_ended HOW: the editor ends after HOW, with status 0; within thirty seconds, which a
# busy two-core machine running Wine may need, although it usually takes well under one.
editor_ended() {
    for _ in $(seq 300); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$editor_pid" 2>/dev/null && fail "$1 did not end the program"
    local status=0
    wait "$editor_pid" || status=$?
    [ "$status" -eq 0 ] || fail "the editor ended with status $status after $1"
}

# quit_editor: presses 終了 and checks that the program ends at once, cleanly.
quit_editor() {
    press quit
    editor_ended 終了
}
