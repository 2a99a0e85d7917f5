#!/usr/bin/env bash
# The programs in a console at code pages 932 and 1252, read back from the console's screen:
# the renderer's messages show Japanese and accented names as they are and paths as Windows
# writes them, its progress line is gone before the next message, and what it prints on
# standard output shows as it does in a file; the editor's --help and --version, typed in
# cmd.exe, show in its console. Redirected to files, both write UTF-8.
# Usage: console.sh STAGE WINE_DIR NATIVE_BUILD LAUNCHTOOL
set -euo pipefail
stage=$1 native=$3 launchtool=$4
source "$(dirname "$0")/wine.sh"
work=$(realpath -m "$2/console")
rm -rf "$work" && mkdir -p "$work"
wine_env "$2"
unset DISPLAY
wine_japanese_locale "$work"
wine_start_server
trap wine_stop_server EXIT
# script(1) sends the terminal an end of file once its own input ends, which can close Wine's
# console under the program, depending on who is first: its input is a FIFO that the test
# holds open and never writes.
mkfifo "$work/input"
exec {input}<>"$work/input"
renderer=$stage/bin/corvane-button.exe
editor=$stage/bin/corvane-button-editor.exe
winpath() { printf 'Z:%s' "${1//\//\\}"; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# on_screen MODE PROGRAM ARG...: runs PROGRAM in a console of a terminal (Wine gives a program
# started on one a console), with its standard handles (MODE screen) or none (attach), and
# sets $shown to the console's rows, $status to its exit status.
on_screen() {
    local mode=$1 program=$2 line=
    shift 2
    rm -f "$work/screen.txt"
    # script(1) takes one command line: each argument quoted for sh.
    printf -v line ' %q' wine64 "$launchtool" "$mode" "$(winpath "$work/screen.txt")" \
        "$(winpath "$program")" "$@"
    status=0
    script -qec "$line" /dev/null <&"$input" >"$work/script.log" 2>&1 || status=$?
    [ -f "$work/screen.txt" ] || fail "no screen was read of $(basename "$program") $* (status $status): $(cat "$work/script.log")"
    shown=$(cat "$work/screen.txt")
}

for case in 932:ja_JP.UTF-8 1252:C.UTF-8; do
    codepage=${case%%:*}
    export LC_ALL=${case#*:}
    [ "$(wine64 "$launchtool" acp </dev/null | tr -d '\r')" = "$codepage" ] ||
        fail "LC_ALL=$LC_ALL did not give code page $codepage"
    folder="$work/cp$codepage/ボタン café"
    mkdir -p "$folder/出力"

    # A Japanese name in a folder that is not there, in Windows' own form.
    missing=$(winpath "$folder/ない/ボタン é.bmp")
    on_screen screen "$renderer" --template 1 --text A --output "$missing"
    expected="corvane-button: cannot write \"$missing\": its folder does not exist"
    [ "$status" -eq 1 ] && [ "$shown" = "$expected" ] ||
        fail "cp$codepage: the console showed ($status):
$shown
instead of:
$expected"
    status=0
    wine64 "$renderer" --template 1 --text A --output "$missing" </dev/null >"$work/out.txt" \
        2>"$work/err.txt" || status=$?
    [ "$status" -eq 1 ] && [ "$(tr -d '\r' <"$work/err.txt")" = "$expected" ] ||
        fail "cp$codepage: redirected, the message was ($status): $(cat "$work/err.txt")"

    # The progress of a long list, then a refused line and the summary: nothing of the
    # progress line is left on the screen.
    for i in $(seq 250); do printf '%s\tA\tb%s.bmp\n' $((i % 12)) "$i"; done >"$folder/一覧.txt"
    printf '12\tA\tbad\n' >>"$folder/一覧.txt"
    on_screen screen "$renderer" --batch "$(winpath "$folder/一覧.txt")" \
        --output-dir "$(winpath "$folder/出力")"
    expected='corvane-button: line 251: template index "12" is not a number from 0 to 11
corvane-button: 1 of 251 lines not written'
    [ "$status" -eq 1 ] && [ "$shown" = "$expected" ] ||
        fail "cp$codepage: the batch's console showed ($status):
$(cat -A "$work/screen.txt")"
    [ "$(ls "$folder/出力" | wc -l)" -eq 250 ] || fail "cp$codepage: the batch did not write 250 files"

    # Standard output: the templates as a file gets them, the console's tab stops every eight
    # columns.
    on_screen screen "$renderer" --list-templates
    "$native/cli/corvane-button" --list-templates | expand >"$work/templates.txt"
    [ "$status" -eq 0 ] && [ "$shown" = "$(cat "$work/templates.txt")" ] ||
        fail "cp$codepage: --list-templates showed ($status):
$shown"

    # The editor, typed in cmd.exe: the console it was started from, and a file.
    for option in --help --version; do
        "$native/app/corvane-button-editor" "$option" >"$work/editor-native.txt"
        on_screen attach "$editor" "$option"
        [ "$status" -eq 0 ] && [ "$shown" = "$(cat "$work/editor-native.txt")" ] ||
            fail "cp$codepage: the editor's $option showed ($status):
$shown"
        status=0
        wine64 "$editor" "$option" </dev/null >"$work/editor.txt" 2>&1 || status=$?
        [ "$status" -eq 0 ] && [ "$(tr -d '\r' <"$work/editor.txt")" = "$(cat "$work/editor-native.txt")" ] ||
            fail "cp$codepage: the editor's $option into a file ended with $status: $(cat "$work/editor.txt")"
    done
done
echo PASS
