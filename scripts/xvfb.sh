# Sourced by the scripts that need a real X server of their own.
# start_private_xvfb WORK_DIR: starts Xvfb on whatever display number is free, exports DISPLAY,
# sets XVFB_PID (the caller stops it) and returns once the server answers; fails if it does not.
start_private_xvfb() {
    local work=$1 i
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/xvfb.display" </dev/null \
        >"$work/xvfb.log" 2>&1 &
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
