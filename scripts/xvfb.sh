# Sourced by the scripts that need a real X server, and that find a program's windows on it.
# start_private_xvfb WORK_DIR: starts Xvfb on whatever display number is free, exports DISPLAY,
# sets XVFB_PID (the caller stops it) and returns once the server answers; fails if it does not.
start_private_xvfb() {
    local work=$1 i
    # -noreset: when its last running client leaves, a server that resets drops every client
    # still in its connection setup, which then "could not connect to display": a program
    # starting just as the previous xdotool ends.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/xvfb.display" \
        </dev/null >"$work/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 100); do
        [ -s "$work/xvfb.display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/xvfb.display" ]; then
        cat "$work/xvfb.log" >&2
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$work/xvfb.display")"
    for i in $(seq 100); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb on $DISPLAY does not answer" >&2
    return 1
}

# visible_windows PID TITLE_REGEX: the ids of PID's visible windows whose title matches, one
# a line; fails when there is none. A window destroyed while xdotool walks the window tree
# makes xdotool stop with an X error and report nothing, so such a search is made again.
visible_windows() {
    local ids status err
    err=$(mktemp)
    for _ in $(seq 20); do
        status=0
        ids=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>"$err") || status=$?
        grep -q 'X Error' "$err" || break
    done
    if grep -q 'X Error' "$err"; then
        echo "xdotool kept failing: $(head -n 1 "$err")" >&2
        status=1 ids=
    fi
    rm -f "$err"
    [ -n "$ids" ] && echo "$ids"
    return "$status"
}

# wait_for_windows PID TITLE_REGEX: as visible_windows, waiting up to a minute for one while
# PID runs: a program's first start in a fresh Wine prefix can take tens of seconds on a busy
# two-core machine.
wait_for_windows() {
    local deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        visible_windows "$1" "$2" && return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# wait_until_no_window PID TITLE_REGEX: succeeds once no visible window of PID's matches,
# within twenty seconds.
wait_until_no_window() {
    for _ in $(seq 200); do
        visible_windows "$1" "$2" >/dev/null || return 0
        sleep 0.1
    done
    return 1
}
