# Sourced by test.sh: the services that the tests talk to, started here and stopped on exit.
# A private cupsd with a PDF file queue as its default printer, and an X server for real-window
# tests.

CORVANE_SERVICE_PIDS=()

stop_services() {
    local pid
    for pid in "${CORVANE_SERVICE_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    CORVANE_SERVICE_PIDS=()
}

# start_cups WORK_DIR: a cupsd of the run's own, with its configuration, spool, logs and socket
# in WORK_DIR/cups and no network port, so that neither the machine's print system nor a test
# run in another clone sees it. Its one queue, PDF, is its default printer and writes each job
# into WORK_DIR/cups/out/PDF.pdf through the tests' own PPD; CUPS_SERVER points libcups (Qt,
# lp, lpstat, Wine) at it, and CUPS_SERVERROOT at its configuration.
start_cups() {
    local dir i pid
    dir=$(realpath -m "$1")/cups
    rm -rf "$dir"
    mkdir -p "$dir"/{etc,spool,cache,state,log,out}
    local socket=$dir/cups.sock
    # A Unix socket's path has room for 107 bytes.
    if [ "${#socket}" -ge 100 ]; then
        echo "start_cups: $socket is too long for a socket path" >&2
        return 1
    fi
    cat >"$dir/etc/cupsd.conf" <<EOF
Listen $socket
Browsing No
WebInterface No
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool
Printcap $dir/state/printcap
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root $(id -gn)
FileDevice Yes
EOF
    cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null \
        >"$dir/log/cupsd.log" 2>&1 &
    pid=$!
    CORVANE_SERVICE_PIDS+=("$pid")
    export CUPS_SERVER=$socket
    # libcups reads a local server's PPDs, client.conf and lpoptions straight from this folder
    # (/etc/cups unless told): Wine would otherwise take the machine's PPD of a queue named PDF.
    export CUPS_SERVERROOT=$dir/etc
    # The run's default printer is the server's: a user's or a shell's choice does not count.
    unset PRINTER LPDEST
    for i in $(seq 100); do
        lpstat -r 2>/dev/null | grep -q '^scheduler is running' && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! lpstat -r 2>/dev/null | grep -q '^scheduler is running'; then
        cat "$dir/log/cupsd.log" "$dir/log/error_log" >&2 2>/dev/null
        echo "start_cups: cupsd did not start" >&2
        return 1
    fi
    # "Printer drivers are deprecated" is all lpadmin says about a PPD.
    lpadmin -p PDF -E -v "file://$dir/out/PDF.pdf" \
        -P "$(dirname "${BASH_SOURCE[0]}")/../tests/output/pdf-file-printer.ppd" 2>/dev/null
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
