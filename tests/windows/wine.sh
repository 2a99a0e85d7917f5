# Sourced by the Windows tests: Wine headless or on the test X server, in a prefix of the
# build's own, with no Mono or Gecko downloads and nothing written to the user's home.
# wine_env PREFIX_DIR: exports the environment for that prefix (created by wine_prefix).
wine_env() {
    unset WAYLAND_DISPLAY
    export WINEPREFIX=$(realpath -m "$1")/prefix WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    # The prefix links its Desktop and Documents folders into $HOME.
    export HOME=${WINEPREFIX%/prefix}/home
    mkdir -p "$HOME"
    export PATH=/usr/lib/wine:$PATH
}

# wine_prefix PREFIX_DIR: makes a new prefix there (about 15 s). On an X server without a
# window manager Wine must draw the window frames itself, or each message box takes about
# 2 s to close.
wine_prefix() {
    wine_env "$1"
    rm -rf "$WINEPREFIX"
    (unset DISPLAY; wine64 wineboot --init </dev/null >"$1/wineboot.log" 2>&1) || true
    wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        </dev/null >>"$1/wineboot.log" 2>&1
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ]
}

# wine_start_server: one server for the runs that follow, stopped when the shell exits or by
# wine_stop_server. Wine's services inherit the first process's output, so that process
# writes nowhere near the test runner's pipe.
wine_start_server() {
    wineserver -p30 </dev/null >/dev/null 2>&1
    (unset DISPLAY; wine64 cmd /c exit </dev/null >/dev/null 2>&1) || true
}

wine_stop_server() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
}
