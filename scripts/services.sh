# Sourced by test.sh: the services that the tests talk to, started here and stopped on exit.
# cupsd with a cups-pdf queue as the default printer, and an X server for real-window tests.

CORVANE_SERVICE_PIDS=()

stop_services() {
    local pid
    for pid in "${CORVANE_SERVICE_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    CORVANE_SERVICE_PIDS=()
}

start_cups() {
    if lpstat -r 2>/dev/null | grep -q '^scheduler is running'; then
        echo "cupsd is already running; using it" >&2
    else
        cupsd -t >/dev/null 2>&1 || cupsd -t
        cupsd -f </dev/null >"$1/cupsd.log" 2>&1 &
        CORVANE_SERVICE_PIDS+=($!)
        local i
        for i in $(seq 100); do
            lpstat -r 2>/dev/null | grep -q '^scheduler is running' && break
            sleep 0.1
        done
    fi
    lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1
    cupsenable PDF && cupsaccept PDF
    lpadmin -d PDF
}

start_xvfb() {
    local display=:97
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$1/xvfb.log" 2>&1 &
    CORVANE_SERVICE_PIDS+=($!)
    local i
    for i in $(seq 100); do
        DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.1
    done
    # Real-window tests read this; everything else stays on the offscreen platform.
    export CORVANE_TEST_DISPLAY=$display
}
