#!/usr/bin/env bash
# The Windows editor ended while 出力's save dialog is open, as a crash or Task Manager ends
# it: what another Qt program's file dialog left in the registry key that every Qt program's
# dialog shares stays as it was, and the editor left nothing else there either.
# Usage: savekill.sh STAGE WINE_DIR
set -euo pipefail
stage=$1
source "$(dirname "$0")/session.sh"
session_begin "$2" savekill

shared='HKCU\Software\QtProject\OrganizationDefaults\FileDialog'
wine64 reg delete 'HKCU\Software\QtProject' /f </dev/null >/dev/null 2>&1 || true
wine64 reg add "$shared" /v lastVisited /t REG_SZ /d 'file:///C:/users' /f </dev/null >/dev/null 2>&1
wine64 reg add "$shared" /v history /t REG_MULTI_SZ /d 'file:///C:/users\0file:///C:/windows' /f \
    </dev/null >/dev/null 2>&1

# user_registry NAME: HKCU as text, without the folders Windows' save dialog remembers for
# every program alike.
user_registry() {
    wine64 reg export HKCU "$(windows_path "$work/$1.reg")" /y </dev/null >/dev/null 2>&1 ||
        fail "reg export HKCU failed"
    iconv -f UTF-16 -t UTF-8 "$work/$1.reg" | tr -d '\r' |
        awk '/^\[/ { system_key = index($0, "\\Explorer\\ComDlg32") > 0 } !system_key' \
        >"$work/$1.txt"
}

start_editor "$stage/bin/corvane-button-editor.exe"
user_registry before
grep -qx '"lastVisited"="file:///C:/users"' "$work/before.txt" ||
    fail "the other program's dialog settings were not put in place"
press save
wait_for_windows "$editor_pid" '^Save As$' >/dev/null || fail "the save dialog did not appear"
# Given time to write what it writes when it opens.
sleep 1
kill -KILL "$editor_pid"
wait "$editor_pid" 2>/dev/null || true
user_registry after
changes=$(diff "$work/before.txt" "$work/after.txt" || true)
[ -z "$changes" ] ||
    fail "the registry changed: $(grep '^[<>]' <<<"$changes" | head -n 8 | xargs)"
echo PASS
