#!/usr/bin/env bash
# A Windows program file carries its resource script's resources and no others: the icon's
# images 30001 (the 32 x 32 design) to 30008 under group 1, the version information and the
# manifest, in Japanese, with the same bytes as the script compiled on its own (whose contents
# tst_winresource checks against the ICO file, and tst_icon the ICO's against the maps); a
# module (.dll) its version information alone.
# Usage: resources.sh WINDRES OBJDUMP ICON_DIR (PROGRAM.exe|MODULE.dll SCRIPT.rc)...
set -euo pipefail
windres=$1 objdump=$2 icon_dir=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while [ $# -ge 2 ]; do
    program=$1 script=$2
    shift 2
    name=$(basename "$program")
    # The resource directory: type, name and language of every resource, as the loader sees it.
    found=$("$objdump" -p "$program" | sed -n '/The .rsrc Resource Directory section/,/Resources start/p' |
        awk -F'[ ,]+' '/Entry: ID:/ { depth = index($0, "Entry") }
            /Entry: ID:/ && depth <= 7 { type = $4 }
            /Entry: ID:/ && depth > 7 && depth <= 9 { name = $4 }
            /Entry: ID:/ && depth > 9 { print type "/" name "/" $4 }' | xargs)
    expected="0x000003/0x007531/0x000411 0x000003/0x007532/0x000411 0x000003/0x007533/0x000411 0x000003/0x007534/0x000411 0x000003/0x007535/0x000411 0x000003/0x007536/0x000411 0x000003/0x007537/0x000411 0x000003/0x007538/0x000411 0x00000e/0x000001/0x000411 0x000010/0x000001/0x000411 0x000018/0x000001/0x000411"
    [[ $name == *.dll ]] && expected="0x000010/0x000001/0x000411"
    if [ "$found" != "$expected" ]; then
        echo "FAIL: $name holds the resources $found, not $expected"
        status=1
        continue
    fi
    # Their data, read back from the file and from the script (the languages and memory
    # flags are not kept by windres's reading of a program file; the directory shows them).
    "$windres" -i "$program" -J coff -O rc -o "$work/program.rc"
    "$windres" -I "$icon_dir" -i "$script" -O rc -o "$work/script.rc"
    for rc in program script; do
        sed -E '/^LANGUAGE /d; s|(/\* RT_[A-Z_]+ \*/).*|\1|' "$work/$rc.rc" >"$work/$rc.data"
    done
    if ! cmp -s "$work/program.data" "$work/script.data"; then
        echo "FAIL: the resources in $name differ from $(basename "$script")"
        diff "$work/script.data" "$work/program.data" | head -n 20
        status=1
        continue
    fi
    echo "PASS $name"
done
exit "$status"
