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

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

start_xvfb() {
    # The shared server is for the real-window tests only: DISPLAY stays as it was.
    local saved_display=${DISPLAY-}
    start_private_xvfb "$1"
    CORVANE_SERVICE_PIDS+=("$XVFB_PID")
    # Real-window tests read this; everything else stays on the offscreen platform.
    export CORVANE_TEST_DISPLAY=$DISPLAY
    if [ -n "$saved_display" ]; then export DISPLAY=$saved_display; else unset DISPLAY; fi
}
