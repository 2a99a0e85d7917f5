#!/usr/bin/env bash
# The Windows packages: the ZIP holds exactly the program folder; the installer, run silently
# into a fresh Wine prefix over an older version made here, takes that away and puts the same
# files and one Start-menu shortcut in place, with the entry Windows lists it by; both
# programs run from there; neither the uninstaller nor the installer runs beside the editor;
# the renderer's folder goes on the PATH only when asked for, and the uninstaller takes
# everything away again.
# Usage: packages.sh STAGE WINE_DIR PACKAGES_DIR EXPECTED_BUTTON_TOOL SHORTCUT_LAUNCHER WINDRES
set -euo pipefail
stage=$1 packages=$3 expected_tool=$4 launcher=$5 windres=$6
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

# setup.exe names itself as the programs do, in Japanese.
version_info=$("$windres" -i "${setups[0]}" -J coff -O rc | sed -n '/^1 VERSIONINFO/,/^END/p' |
    sed 's/^ *//')
expected_info='1 VERSIONINFO
FILEVERSION 1, 0, 0, 0
PRODUCTVERSION 1, 0, 0, 0
FILEOS 0x4
FILETYPE 0x1
BEGIN
BLOCK "StringFileInfo"
BEGIN
BLOCK "041103a4"
BEGIN
VALUE "CompanyName", L"\x3053\x308d\x3082\x3061"
VALUE "FileDescription", L"Corvane Button Editor \x30bb\x30c3\x30c8\x30a2\x30c3\x30d7"
VALUE "FileVersion", "1.0.0"
VALUE "LegalCopyright", L"Copyright (C) 2026 \x3053\x308d\x3082\x3061"
VALUE "ProductName", "Corvane Button Editor"
VALUE "ProductVersion", "1.0.0"
END
END
BLOCK "VarFileInfo"
BEGIN
VALUE "Translation", 0x411, 932
END
END'
[ "$version_info" = "$expected_info" ] ||
    fail "setup.exe's version information: $(diff <(echo "$expected_info") <(echo "$version_info") | grep '^[<>]' | xargs)"

# Its manifest tells Windows it draws sharp at any scale.
grep -aqF '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>' \
    "${setups[0]}" || fail "setup.exe's manifest does not declare it DPI-aware"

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

# Wine's prefix says Windows 7 (build 7601), older than the editor needs: the installer says
# so and installs nothing.
(cd "$work" && WINEDEBUG=-all,trace+msgbox exec wine64 setup.exe) </dev/null \
    >"$work/setup-old-windows.log" 2>&1 &
setup_pid=$!
CORVANE_SERVICE_PIDS+=("$setup_pid")
refusal=$(wait_for_windows "$setup_pid" '^Corvane Button Editor セットアップ$' | head -n 1) ||
    fail "the installer showed nothing on Windows 7"
texts=$(sed -n 's/.*:trace:msgbox:MSGBOX_OnInit L"\(.*\)"$/\1/p' "$work/setup-old-windows.log")
[ "$texts" = "$(wine_text 'Corvane Button Editor には Windows 10 バージョン 1703 (ビルド 15063) 以降が必要です。このコンピューターの Windows はビルド 7601 です。')" ] ||
    fail "on Windows 7 the installer said: $texts"
xdotool windowfocus --sync "$refusal"
xdotool key Return
status=0
wait "$setup_pid" || status=$?
[ "$status" -ne 0 ] || fail "the installer ended with status 0 on Windows 7"
[ ! -e "$WINEPREFIX/drive_c/Program Files/Corvane Button Editor" ] ||
    fail "the installer installed on Windows 7"
wine64 winecfg /v win10 </dev/null >/dev/null 2>&1
[ "$(wine64 reg query 'HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion' /v CurrentBuildNumber \
    </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "CurrentBuildNumber" { print $3 }')" -ge 15063 ] ||
    fail "winecfg did not make the prefix Windows 10"

# The installer speaks Japanese, whatever the system's language (this prefix's is English).
(cd "$work" && exec wine64 setup.exe) </dev/null >"$work/setup-window.log" 2>&1 &
setup_pid=$!
CORVANE_SERVICE_PIDS+=("$setup_pid")
wait_for_windows "$setup_pid" '^Corvane Button Editor セットアップ$' >/dev/null ||
    fail "the installer's window is not titled in Japanese: $(xdotool search --all --onlyvisible --pid "$setup_pid" --name . getwindowname %@ 2>/dev/null | xargs)"
kill "$setup_pid"
wait "$setup_pid" 2>/dev/null || true
# reg_value KEY NAME: a value as `reg query` shows it, its type and its data.
reg_value() {
    wine64 reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
        awk -v name="$2" 'tolower($1) == tolower(name) { $1 = ""; sub(/^ +/, ""); print }'
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane Button Editor'
environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
installed="$WINEPREFIX/drive_c/Program Files/Corvane Button Editor"

# An older version, made here from the same folder with one file more, which the upgrade
# must take away.
mkdir -p "$work/old"
cp -r "$stage/." "$work/old/"
echo 'only in the older version' >"$work/old/bin/old-only.txt"
cpack --config "$packages/../CPackConfig.cmake" -G NSIS -D CPACK_PACKAGE_VERSION=0.9.0 \
    -D CPACK_INSTALL_CMAKE_PROJECTS= -D "CPACK_INSTALLED_DIRECTORIES=$work/old;." \
    -D CPACK_PACKAGE_DIRECTORY="$work/old-package" >"$work/old-cpack.log" 2>&1 ||
    fail "the older version's installer was not made: $(tail -n 3 "$work/old-cpack.log")"
cp "$work"/old-package/*-0.9.0-windows-x64-setup.exe "$work/old-setup.exe"
(cd "$work" && wine64 old-setup.exe /S) </dev/null >"$work/old-setup.log" 2>&1 ||
    fail "the older version's installer failed"
[ -f "$installed/bin/old-only.txt" ] || fail "the older version did not install"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "REG_SZ 0.9.0" ] ||
    fail "the older version's entry says: $(reg_value "$uninstall_key" DisplayVersion)"

(cd "$work" && wine64 setup.exe /S) </dev/null >"$work/setup.log" 2>&1 ||
    fail "the installer failed: $(cat "$work/setup.log")"
[ -d "$installed" ] || fail "nothing was installed in C:\\Program Files\\Corvane Button Editor"
installed_files=$(cd "$installed" && find . -type f | sed 's|^\./||' | sort)
[ "$installed_files" = "$(sort <<<"$expected"$'\n'Uninstall.exe)" ] ||
    fail "after the upgrade the folder holds other files: $(diff <(sort <<<"$expected"$'\n'Uninstall.exe) <(echo "$installed_files") | grep '^[<>]' | xargs)"

# The entry in Windows' list of programs: this version, its folder, its size in KiB, a
# silent uninstall.
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "REG_SZ 1.0.0" ] ||
    fail "the entry's version is $(reg_value "$uninstall_key" DisplayVersion)"
[ "$(reg_value "$uninstall_key" InstallLocation)" = 'REG_SZ C:\Program Files\Corvane Button Editor' ] ||
    fail "InstallLocation is $(reg_value "$uninstall_key" InstallLocation)"
[ "$(reg_value "$uninstall_key" QuietUninstallString)" = 'REG_SZ "C:\Program Files\Corvane Button Editor\Uninstall.exe" /S' ] ||
    fail "QuietUninstallString is $(reg_value "$uninstall_key" QuietUninstallString)"
read -r size_type size_hex <<<"$(reg_value "$uninstall_key" EstimatedSize)"
kib=$(du -sk --apparent-size "$installed" | cut -f1)
[ "$size_type" = REG_DWORD ] && [ $((size_hex)) -gt $((kib * 9 / 10)) ] &&
    [ $((size_hex)) -le $((kib * 11 / 10)) ] ||
    fail "EstimatedSize is $size_type $size_hex, the folder holds $kib KiB"
# The renderer's folder is not put on the PATH unless asked for.
grep -qi 'Corvane Button Editor' <<<"$(reg_value "$environment" PATH)" &&
    fail "the default install added to the PATH: $(reg_value "$environment" PATH)"

shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Corvane Button Editor/*' \
    -name 'Corvane Button Editor.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "the Start menu has no shortcut to the editor"
menu_entries=$(cd "$(dirname "$shortcut")" && ls -A)
[ "$menu_entries" = 'Corvane Button Editor.lnk' ] ||
    fail "the Start-menu folder holds: $(xargs <<<"$menu_entries")"

# save_bare_name PID: presses 出力 in that editor, types a name without a folder into Windows'
# dialog and prints where the file went.
save_bare_name() {
    local main dialog saved
    main=$(wait_for_windows "$1" '^Corvane Button Editor$' | head -n 1) ||
        fail "the main window did not appear"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    client_area_at $((X + 4)) $((Y + 41))
    press save
    dialog=$(wait_for_windows "$1" '^Save As$' | head -n 1) || fail "the save dialog did not appear"
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 30 bare-name
    xdotool key Return
    for _ in $(seq 100); do
        saved=$(find "$WINEPREFIX/drive_c" "$HOME" "$work/out" -name bare-name 2>/dev/null)
        [ -n "$saved" ] && break
        sleep 0.1
    done
    [ -n "$saved" ] || fail "the save wrote nothing"
    rm -f "$saved"
    realpath "$saved"
}
# Started from the Start-menu shortcut, 出力's first dialog opens in the user's own Pictures
# folder; started otherwise, where Windows' dialog chooses (Wine: the working folder).
pictures=$(wine64 winepath -u "$(wine64 cmd /c 'echo %USERPROFILE%\Pictures' </dev/null 2>/dev/null | tr -d '\r')" \
    </dev/null 2>/dev/null)
[ -n "$pictures" ] || fail "the user's Pictures folder has no name"
# The prefix links it to $HOME, where other folders are too: a folder of its own here.
rm -f "$pictures" && mkdir -p "$pictures"
(cd "$work/out" && exec wine64 "$launcher" "$(wine64 winepath -w "$shortcut" </dev/null 2>/dev/null)" \
    "C:\\Program Files\\Corvane Button Editor\\bin\\corvane-button-editor.exe") \
    </dev/null >"$work/shortcut-editor.log" 2>&1 &
launcher_pid=$!
CORVANE_SERVICE_PIDS+=("$launcher_pid")
# The editor is the launcher's child: its window names its process.
editor_pid=$(for _ in $(seq 300); do
    xdotool search --onlyvisible --name '^Corvane Button Editor$' getwindowpid %1 2>/dev/null && break
    sleep 0.1
done)
[ -n "$editor_pid" ] || fail "the shortcut did not start the editor"
from_shortcut=$(save_bare_name "$editor_pid")
[ "$from_shortcut" = "$(realpath "$pictures")/bare-name" ] ||
    fail "started from the shortcut, the dialog saved into $from_shortcut, not $pictures"
main=$(wait_for_windows "$editor_pid" '^Corvane Button Editor$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$main")"
client_area_at $((X + 4)) $((Y + 41))
press quit
wait "$launcher_pid" || fail "the editor started from the shortcut ended with an error"

# Windows' dialog now remembers that folder for the program; forgotten, as in a new profile.
wine64 reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32' /f \
    </dev/null >/dev/null 2>&1
start_editor "$installed/bin/corvane-button-editor.exe"
elsewhere=$(save_bare_name "$editor_pid")
[ "$elsewhere" = "$(realpath "$work/out")/bare-name" ] ||
    fail "started in out/, the dialog saved into $elsewhere"
# Neither the uninstaller nor the installer goes on while the editor runs. (Run from where it
# lies, _?=, the uninstaller does not hand over to a copy of itself and is done when it
# returns.)
(cd "$work" && wine64 "C:\\Program Files\\Corvane Button Editor\\Uninstall.exe" /S \
    '_?=C:\Program Files\Corvane Button Editor') </dev/null >"$work/uninstall-running.log" 2>&1 ||
    true
# A faulty one may still be at work when the call returns: the files are watched a while.
for _ in $(seq 20); do
    [ "$(cd "$installed" && find . -type f | wc -l)" -eq $(($(wc -l <<<"$expected") + 1)) ] ||
        fail "the uninstaller ran beside the editor"
    sleep 0.5
done
[ -n "$(reg_value "$uninstall_key" DisplayVersion)" ] ||
    fail "the uninstaller removed the entry beside the editor"
status=0
(cd "$work" && wine64 setup.exe /S) </dev/null >"$work/setup-running.log" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "the installer beside the editor ended with status $status"
quit_editor
(cd "$work" && wine64 "$installed/bin/corvane-button.exe" --template 11 --text ABCDE \
    --output out.bmp) </dev/null >"$work/renderer.log" 2>&1 ||
    fail "the installed renderer failed: $(cat "$work/renderer.log")"
"$expected_tool" bmp 11 ABCDE "$work/expected.bmp"
cmp -s "$work/expected.bmp" "$work/out.bmp" || fail "the installed renderer wrote other bytes"

# Installed again, asked to put the renderer's folder on the PATH (the options page's choice
# for all users), which the uninstaller takes off again.
(cd "$work" && wine64 setup.exe /S /PATH) </dev/null >"$work/setup-path.log" 2>&1 ||
    fail "the installer with /PATH failed"
path_bin='C:\Program Files\Corvane Button Editor\bin'
grep -qiF ";$path_bin" <<<";$(reg_value "$environment" PATH | cut -d' ' -f2-)" ||
    fail "/PATH did not add the folder: $(reg_value "$environment" PATH)"
path_before=$(reg_value "$environment" PATH)

(cd "$work" && wine64 "C:\\Program Files\\Corvane Button Editor\\Uninstall.exe" /S) \
    </dev/null >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed"
# The uninstaller copies itself away and goes on from there: the folder, then the shortcuts.
for _ in $(seq 300); do [ -e "$installed" ] || [ -e "$shortcut" ] || break; sleep 0.1; done
[ ! -e "$installed" ] || fail "the uninstaller left: $(cd "$installed" && find . | xargs)"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu shortcut"
path_after=$(reg_value "$environment" PATH)
grep -qi 'Corvane Button Editor' <<<"$path_after" && fail "the uninstaller left the PATH: $path_after"
[ -n "$path_after" ] || fail "the uninstaller emptied the PATH (it was $path_before)"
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
