#!/usr/bin/env bash
# The Windows packages: the ZIP holds exactly the program folder; the installer, run silently
# into a fresh Wine prefix, puts the same files and a Start-menu shortcut in place, both
# programs run from there, and the uninstaller takes everything away again.
# Usage: packages.sh STAGE WINE_DIR PACKAGES_DIR EXPECTED_BUTTON_TOOL
set -euo pipefail
packages=$3 expected_tool=$4
source "$(dirname "$0")/session.sh"
session_begin "$2" packages

# What a user gets, and nothing else: no tests, no import libraries, no debugging files.
expected="bin/corvane-button-editor.exe
bin/corvane-button.exe
bin/corvane-printing.dll
bin/Qt6Core.dll
bin/Qt6Gui.dll
bin/Qt6PrintSupport.dll
bin/Qt6Widgets.dll
bin/fonts/ipagp.ttf
bin/imageformats/qico.dll
bin/libgcc_s_seh-1.dll
bin/libstdc++-6.dll
bin/libwinpthread-1.dll
bin/platforms/qoffscreen.dll
bin/platforms/qwindows.dll
bin/qt.conf
bin/styles/qwindowsvistastyle.dll
licences/BebasNeue-OFL-1.1.txt
licences/GCC-runtime.txt
licences/GPL-3.txt
licences/IPAfont-IPA-1.0.txt
licences/Qt-LGPL-3.txt
licences/mingw-w64-winpthreads.txt
licences/zlib.txt
licences/Qt-3rdparty/blake2/COPYING
licences/Qt-3rdparty/double-conversion/LICENSE
licences/Qt-3rdparty/easing/LICENSE
licences/Qt-3rdparty/freetype/BDF-LICENSE.txt
licences/Qt-3rdparty/freetype/FTL.TXT
licences/Qt-3rdparty/freetype/LICENSE.txt
licences/Qt-3rdparty/freetype/PCF-LICENSE.txt
licences/Qt-3rdparty/freetype/ZLIB-LICENSE.txt
licences/Qt-3rdparty/harfbuzz-ng/COPYING
licences/Qt-3rdparty/icc/LICENSE.txt
licences/Qt-3rdparty/libpng/LICENSE
licences/Qt-3rdparty/md4c/LICENSE.md
licences/Qt-3rdparty/pcre2/LICENCE
licences/Qt-3rdparty/pcre2/LICENCE-SLJIT
licences/Qt-3rdparty/rfc6234/LICENSE
licences/Qt-3rdparty/sha3/BRG_ENDIAN_LICENSE
licences/Qt-3rdparty/sha3/CC0_LICENSE
licences/Qt-3rdparty/tinycbor/LICENSE
licences/Qt-3rdparty/zlib/LICENSE
licences.txt
translations/qtbase_ja.qm"
expected=$(sort <<<"$expected")

zips=("$packages"/*-windows-x64.zip)
setups=("$packages"/*-windows-x64-setup.exe)
[ -f "${zips[0]}" ] && [ -f "${setups[0]}" ] || fail "the packages are missing in $packages"

top=$(basename "${zips[0]}" .zip)
unzip -Z1 "${zips[0]}" | grep -v '/$' >"$work/zip.list"
grep -v "^$top/" "$work/zip.list" && fail "the ZIP holds files outside its folder $top"
zip_files=$(sed "s|^$top/||" "$work/zip.list" | sort)
[ "$zip_files" = "$expected" ] ||
    fail "the ZIP holds other files: $(diff <(echo "$expected") <(echo "$zip_files") | grep '^[<>]' | xargs)"

# A fresh prefix: nothing of the other tests' installs or registry.
wine_stop_server
wine_prefix "$work"
wine_start_server
cp "${setups[0]}" "$work/setup.exe"
# The installer speaks Japanese, whatever the system's language (this prefix's is English).
(cd "$work" && exec wine64 setup.exe) </dev/null >"$work/setup-window.log" 2>&1 &
setup_pid=$!
CORVANE_SERVICE_PIDS+=("$setup_pid")
wait_for_windows "$setup_pid" '^Corvane Button Editor セットアップ$' >/dev/null ||
    fail "the installer's window is not titled in Japanese: $(xdotool search --all --onlyvisible --pid "$setup_pid" --name . getwindowname %@ 2>/dev/null | xargs)"
kill "$setup_pid"
wait "$setup_pid" 2>/dev/null || true
(cd "$work" && wine64 setup.exe /S) </dev/null >"$work/setup.log" 2>&1 ||
    fail "the installer failed: $(cat "$work/setup.log")"
installed="$WINEPREFIX/drive_c/Program Files/Corvane Button Editor"
[ -d "$installed" ] || fail "nothing was installed in C:\\Program Files\\Corvane Button Editor"
installed_files=$(cd "$installed" && find . -type f | sed 's|^\./||' | sort)
[ "$installed_files" = "$(sort <<<"$expected"$'\n'Uninstall.exe)" ] ||
    fail "the installer put other files: $(diff <(sort <<<"$expected"$'\n'Uninstall.exe) <(echo "$installed_files") | grep '^[<>]' | xargs)"
shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Corvane Button Editor/*' \
    -name 'Corvane Button Editor.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "the Start menu has no shortcut to the editor"
# It starts the editor in the Pictures folder, where 出力's dialog then opens, not in the
# program's own.
start_in=$(wine64 winepath -u "C:\\users\\Public\\Pictures" </dev/null 2>/dev/null)
grep -aq "$(printf '%s' 'C:\users\Public\Pictures' | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n')" \
    <(od -An -v -tx1 "$shortcut" | tr -d ' \n') ||
    fail "the shortcut does not start in C:\\users\\Public\\Pictures"
[ -d "$start_in" ] || fail "the shortcut's folder $start_in does not exist"

start_editor "$installed/bin/corvane-button-editor.exe"
quit_editor
(cd "$work" && wine64 "$installed/bin/corvane-button.exe" --template 11 --text ABCDE \
    --output out.bmp) </dev/null >"$work/renderer.log" 2>&1 ||
    fail "the installed renderer failed: $(cat "$work/renderer.log")"
"$expected_tool" bmp 11 ABCDE "$work/expected.bmp"
cmp -s "$work/expected.bmp" "$work/out.bmp" || fail "the installed renderer wrote other bytes"

(cd "$work" && wine64 "C:\\Program Files\\Corvane Button Editor\\Uninstall.exe" /S) \
    </dev/null >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed"
# The uninstaller copies itself away and goes on from there: the folder, then the shortcuts.
for _ in $(seq 300); do [ -e "$installed" ] || [ -e "$shortcut" ] || break; sleep 0.1; done
[ ! -e "$installed" ] || fail "the uninstaller left: $(cd "$installed" && find . | xargs)"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu shortcut"
# Nor any key of its own in the registry: the vendor's key goes once it is empty, as the
# uninstaller's last step. Asked of the running registry until it is gone, as the files may
# be gone before it is.
vendor_key_left() {
    (cd "$work" && wine64 reg export 'HKLM\Software' software.reg /y) </dev/null >/dev/null 2>&1 ||
        return 0
    iconv -f UTF-16 -t UTF-8 "$work/software.reg" | grep -q 'ころもち'
}
for _ in $(seq 30); do vendor_key_left || break; sleep 0.5; done
wine_stop_server
if grep -q 'ころもち\|\\x3053\\x308d\\x3082\\x3061' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"; then
    fail "the uninstaller left the key: $(grep -h 'ころもち\|\\x3053\\x308d\\x3082\\x3061' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | head -n 3 | xargs)"
fi
echo PASS
