#!/usr/bin/env bash
# A batch and a single button into a folder whose path is 300 characters long, past Windows'
# MAX_PATH of 260: the files are written, and every file call naming them uses the \\?\ form,
# with which Windows takes such paths whatever its long path setting (Wine takes any path, so
# its trace of the calls shows what Windows would refuse). Both programs declare themselves
# long path aware.
# Usage: longpaths.sh STAGE WINE_DIR NATIVE_RENDERER
set -euo pipefail
stage=$1 native=$3
source "$(dirname "$0")/wine.sh"
work=$(realpath -m "$2/longpaths")
rm -rf "$work" && mkdir -p "$work/native"
wine_env "$2"
unset DISPLAY
wine_start_server
trap wine_stop_server EXIT
renderer=$stage/bin/corvane-button.exe
winpath() { printf 'Z:%s' "${1//\//\\}"; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# One folder of two names under 255 characters each, 300 characters as Windows writes it.
base="$work/long/"
rest=$((300 - ${#base} - 2 - 1))
first=$(printf 'd%.0s' $(seq $((rest / 2))))
second=$(printf 'e%.0s' $(seq $((rest - rest / 2))))
folder=$base$first/$second
mkdir -p "$folder"
[ "$(winpath "$folder" | wc -m)" -eq 300 ] || fail "the folder's path is $(winpath "$folder" | wc -m) characters long"

# plain_calls TRACE: the file calls in TRACE that name a path in the folder without \\?\.
# Wine's traces cut long paths short, so the folder is told by the start of its first name.
plain_calls() {
    grep -E ':trace:file:(CreateFileW|MoveFileWithProgressW|DeleteFileW|SetFileAttributesW|GetFileAttributesW|GetFileAttributesExW|CreateDirectoryW|FindFirstFileExW) L"' "$1" |
        grep -F "${first:0:20}" | grep -vF 'L"\\\\?\\' || true
}

printf '11\tABCDE\tstart.bmp\n4\tOK\tok.png\n0\tA\tstart.bmp\n' >"$folder/list.txt"
status=0
WINEDEBUG=-all,trace+file wine64 "$renderer" --batch "$(winpath "$folder/list.txt")" \
    --output-dir "$(winpath "$folder")" </dev/null >"$work/batch.log" 2>"$work/batch.trace" ||
    status=$?
[ "$status" -eq 0 ] || fail "the batch ended with $status: $(grep -v ':trace:' "$work/batch.trace")"
mkdir "$work/native/batch"
"$native" --batch "$folder/list.txt" --output-dir "$work/native/batch"
for name in start.bmp ok.png; do
    cmp -s "$work/native/batch/$name" "$folder/$name" || fail "the batch wrote other bytes into $name"
done
[ "$(ls -A "$folder" | xargs)" = "list.txt ok.png start.bmp" ] ||
    fail "the batch left other files: $(ls -A "$folder" | xargs)"
[ -z "$(plain_calls "$work/batch.trace")" ] ||
    fail "the batch named the long folder without \\\\?\\: $(plain_calls "$work/batch.trace" | head -n 3 | cut -c1-160)"

status=0
WINEDEBUG=-all,trace+file wine64 "$renderer" --template 2 --text SAVE \
    --output "$(winpath "$folder/single.bmp")" </dev/null >"$work/single.log" 2>"$work/single.trace" ||
    status=$?
[ "$status" -eq 0 ] || fail "the single button ended with $status: $(grep -v ':trace:' "$work/single.trace")"
"$native" --template 2 --text SAVE --output "$work/native/single.bmp"
cmp -s "$work/native/single.bmp" "$folder/single.bmp" || fail "the single button came out otherwise"
[ -z "$(plain_calls "$work/single.trace")" ] ||
    fail "the single button named the long folder without \\\\?\\: $(plain_calls "$work/single.trace" | head -n 3 | cut -c1-160)"

# The manifest's own line, whole: Windows reads nothing else.
for program in corvane-button corvane-button-editor; do
    declared=$(grep -ao '<longPathAware[^>]*>[^<]*</longPathAware>' "$stage/bin/$program.exe" || true)
    [ "$declared" = '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' ] ||
        fail "$program.exe does not declare itself long path aware: \"$declared\""
done
echo PASS
