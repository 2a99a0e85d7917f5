#!/usr/bin/env bash
# The program files' icon as Windows reads it: for 16, 20, 24, 32, 40, 48, 64 and 256 pixels
# (Explorer's sizes at 100, 125 and 150 %) Windows picks the image of that size from group 1
# (the 32 x 32 design being 30001) and decodes it to the pixels of the map it is drawn from,
# blown up and framed.
# Usage: icon.sh STAGE WINE_DIR ICONTOOL ASSETS_DIR
set -euo pipefail
stage=$1 tool=$3 assets=$4
source "$(dirname "$0")/wine.sh"
wine_env "$2"
unset DISPLAY
wine_start_server
trap wine_stop_server EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }

expected="16: as its map
20: as its map
24: as its map
32: as its map
40: as its map
48: as its map
64: as its map
256: as its map"
status=0
for program in corvane-button-editor corvane-button; do
    found=$(WINEDEBUG=-all wine64 "$tool" "$(winpath "$stage/bin/$program.exe")" \
        16 30002 "$(winpath "$assets/corvane-icon-16.txt")" \
        20 30005 "$(winpath "$assets/corvane-icon-16.txt")" \
        24 30006 "$(winpath "$assets/corvane-icon-24.txt")" \
        32 30001 "$(winpath "$assets/corvane-icon.txt")" \
        40 30007 "$(winpath "$assets/corvane-icon.txt")" \
        48 30003 "$(winpath "$assets/corvane-icon-24.txt")" \
        64 30008 "$(winpath "$assets/corvane-icon.txt")" \
        256 30004 "$(winpath "$assets/corvane-icon.txt")" | tr -d '\r') || true
    if [ "$found" != "$expected" ]; then
        echo "FAIL: $program.exe's icon:"
        echo "$found"
        status=1
    else
        echo "PASS $program.exe"
    fi
done
exit "$status"
