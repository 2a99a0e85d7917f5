# Sourced by the Windows tests: Wine headless or on the test X server, in a prefix of the
# build's own, with no Mono or Gecko downloads and nothing written to the user's home.
# wine_env PREFIX_DIR: exports the environment for that prefix (created by wine_prefix).
wine_env() {
    unset WAYLAND_DISPLAY
    export WINEPREFIX=$(realpath -m "$1")/prefix WINEARCH=win64 WINEDEBUG=-all
    # Wine also has its own copies of DLLs that Windows lacks: the Visual C++ runtimes are
    # native only, so that a program needing them fails here as it would on Windows. Its
    # zlib1.dll cannot be refused, since Wine's own user32.dll imports it: the check of the
    # shipped files' imports (shipped.sh) stands for that one.
    local not_windows="msvcp100,msvcp110,msvcp120,msvcp140,msvcp140_1,msvcp140_2,msvcr100"
    not_windows+=",msvcr110,msvcr120,vcruntime140,vcruntime140_1,concrt140,vcomp140"
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d;$not_windows=n"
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

# wine_japanese_locale DIR: a Japanese UTF-8 locale of the test's own in DIR/locale, taken for
# LOCPATH, since Wine reads Unix file names in the locale's character set and the machine may
# have no Japanese locale.
wine_japanese_locale() {
    mkdir -p "$1/locale"
    localedef -i ja_JP -f UTF-8 "$1/locale/ja_JP.UTF-8" >"$1/localedef.log" 2>&1 ||
        [ -f "$1/locale/ja_JP.UTF-8/LC_CTYPE" ] || { cat "$1/localedef.log"; return 1; }
    export LOCPATH=$1/locale
}
