#!/usr/bin/env bash
# Runs the Windows probe under wine64, headless, in a Wine prefix of its own inside the build
# folder, at the Japanese ANSI code page.
# Usage: run-wine-probe.sh <regprobe.exe> <work dir> [folder of wine64 and wineserver]
set -euo pipefail
probe=$1
work=$(realpath -m "$2")
mkdir -p "$work/home"

unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$work/wineprefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko downloads, no menu entries; the prefix links its folders to $HOME.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
export HOME="$work/home"
export PATH="${3:-/usr/lib/wine}:$PATH"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine64 wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || true
    wineserver -w
fi

# One server for the runs below; it outlives an aborted run by 30 s at most. Wine's services
# inherit the first process's output, so the first run must not write into the test runner's
# pipe, or the run never ends.
wineserver -p30 </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
cp "$probe" "$work/regprobe.exe"
LC_ALL=ja_JP.UTF-8 wine64 "$work/regprobe.exe" acp </dev/null >"$work/acp.log" 2>&1 || true

status=0
LC_ALL=ja_JP.UTF-8 wine64 "$work/regprobe.exe" run </dev/null >"$work/run.log" 2>&1 || status=$?
cat "$work/run.log"
[ -s "$work/run.log" ] || { echo "the probe printed nothing (exit $status)"; status=1; }
exit "$status"
