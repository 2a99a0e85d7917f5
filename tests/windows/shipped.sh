#!/usr/bin/env bash
# What ships, checked as files, since Wine supplies what Windows lacks: every DLL that a shipped
# program or library imports is shipped beside the programs or is part of Windows (the list
# below), and every library that Qt's configure summary names as built into Qt's own DLLs has
# its notice shipped and its line in the licence statement.
# Usage: shipped.sh OBJDUMP STAGE QT_CONFIG_SUMMARY
set -euo pipefail
objdump=$1 stage=$2 summary=$3
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# Windows' own DLLs that the shipped files may import, and its API sets (api-ms-win-*, resolved
# by the loader itself). Anything else must travel with the programs.
system_dlls="advapi32 authz comdlg32 d3d11 d3d9 dwmapi dwrite dxgi gdi32 imm32 kernel32 mpr
msvcrt netapi32 ole32 oleaut32 shcore shell32 shlwapi user32 userenv uxtheme version winmm
winspool.drv ws2_32 wtsapi32"
is_system() {
    local name=${1,,}
    [[ $name == api-ms-win-* || $name == ext-ms-win-* ]] && return 0
    name=${name%.dll}
    grep -qwx -- "$name" <<<"$(tr ' ' '\n' <<<"$system_dlls")"
}

# Plugins import from the program's folder, where the loader finds the libraries already loaded.
shipped=$(find "$stage/bin" -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]')
mapfile -t files < <(cd "$stage" && find . -iname '*.exe' -o -iname '*.dll' | sed 's|^\./||' | sort)
[ "${#files[@]}" -gt 0 ] || fail "no programs or libraries in $stage"
declare -A importers=()
for file in "${files[@]}"; do
    while read -r dll; do
        importers[${dll,,}]+=" $file"
        if ! is_system "$dll" && ! grep -qx -- "${dll,,}" <<<"$shipped"; then
            fail "$file imports $dll, which is neither shipped nor part of Windows"
        fi
    done < <("$objdump" -p "$stage/$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
done
echo "Imported DLLs (shipped ones marked *), with what imports them:"
for dll in $(printf '%s\n' "${!importers[@]}" | sort); do
    mark=' '
    grep -qx -- "$dll" <<<"$shipped" && mark='*'
    echo "  $mark $dll:${importers[$dll]}"
done

# The bundled libraries: each "Using system X ... no" whose feature is on (the line above it,
# less indented, does not end in "no").
[ -f "$summary" ] || fail "Qt's configure summary $summary is missing"
bundled=$(awk '
    { match($0, /^ */); indent = RLENGTH }
    /Using system [^ ]+ \.+ no$/ {
        name = $0; sub(/^ *Using system /, "", name); sub(/ .*/, "", name)
        on = 1
        for (i = NR - 1; i > 0; i--) if (depth[i] < indent) { on = (last[i] != "no"); break }
        if (on) print name
    }
    { depth[NR] = indent; last[NR] = $NF }' "$summary")
[ -n "$bundled" ] || fail "the summary names no bundled library"
statement=$stage/licences.txt
if [ ! -f "$statement" ]; then
    fail "the licence statement licences.txt is not shipped"
    exit 1
fi
# Qt's line points to the exact source its DLLs were built from, Debian's version of it.
debian_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
grep -qF "from the original source (qt6-base_${debian_qt%-*}.orig.tar.xz) of Debian's source package qt6-base, version $debian_qt;" "$statement" ||
    fail "the licence statement does not name Debian's qt6-base $debian_qt as Qt's source"
for library in $bundled; do
    line=$(grep -E "^- .*\\b$library\\b.*licences\\\\Qt-3rdparty\\\\" "$statement" | head -n 1) || true
    if [ -z "$line" ]; then
        fail "Qt carries $library, and the licence statement has no line for it"
        continue
    fi
    folder=$(sed -E 's/.*licences\\Qt-3rdparty\\([A-Za-z0-9_-]+).*/\1/' <<<"$line")
    if [ -z "$(find "$stage/licences/Qt-3rdparty/$folder" -type f -size +0 2>/dev/null)" ]; then
        fail "the notice of $library (licences\\Qt-3rdparty\\$folder) is not shipped"
    fi
done
echo "Bundled in Qt, each with its notice: $(xargs <<<"$bundled")"
# Every notice folder the statement names is shipped, and no shipped one goes unnamed.
named=$(grep -oE 'licences\\Qt-3rdparty\\[A-Za-z0-9_-]+' "$statement" | sed 's/.*\\//' | sort -u)
present=$(find "$stage/licences/Qt-3rdparty" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' 2>/dev/null | sort)
[ "$named" = "$present" ] ||
    fail "the statement names other notice folders than are shipped: $(diff <(echo "$named") <(echo "$present") | grep '^[<>]' | xargs)"
[ "$status" -eq 0 ] && echo PASS
exit "$status"
