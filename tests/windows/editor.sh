#!/usr/bin/env bash
# The Windows editor under Wine with Qt's windows platform: the start-up preview on screen,
# an option, a text, 更新 and 出力 through Windows' save dialog to a typed name, PNG で保存…
# with its check for transparent corners, バージョン, ｼｽﾃﾑ情報
# with no registry entry (Windows' one message box) and with the entry naming a tool of the
# test's own (started, no message), and 終了.
# Usage: editor.sh STAGE WINE_DIR MARK_TOOL EXPECTED_BUTTON_TOOL
set -euo pipefail
stage=$1 marktool=$3 expected_tool=$4
source "$(dirname "$0")/session.sh"
session_begin "$2" editor

msinfo='HKLM\SOFTWARE\Microsoft\Shared Tools\MSINFO'
location='HKLM\SOFTWARE\Microsoft\Shared Tools Location'
wine64 reg delete "$msinfo" /v PATH /f </dev/null >/dev/null 2>&1 || true
wine64 reg delete "$location" /f </dev/null >/dev/null 2>&1 || true

# shown INDEX TEXT: the preview on screen holds what the composer makes of them.
shown() {
    local x y
    read -r x y < <(preview_on_screen)
    for _ in $(seq 10); do
        import -window root "$work/shot.png"
        "$expected_tool" compare "$1" "$2" "$work/shot.png" "$x" "$y" 2>"$work/compare.log" &&
            return 0
        sleep 0.3
    done
    return 1
}

start_editor "$stage/bin/corvane-button-editor.exe"
shown 11 ABCDE || fail "the start-up preview differs from the composed button: $(tail -n 1 "$work/compare.log")"

press template3
press text
xdotool key ctrl+a
xdotool type --delay 30 'NCC'
press refresh
shown 3 NCC || fail "the preview after 更新 differs: $(tail -n 1 "$work/compare.log")"

# registry NAME: the live registry's two trees as text, to hold against each other. Windows'
# save dialog remembers the folder each program last saved in, for every program alike: that
# key is the system's, not the editor's.
registry() {
    local root
    for root in HKCU HKLM; do
        wine64 reg export "$root" "$(windows_path "$work/$1-$root.reg")" /y </dev/null >/dev/null 2>&1 ||
            fail "reg export $root failed"
        iconv -f UTF-16 -t UTF-8 "$work/$1-$root.reg" | tr -d '\r' |
            awk '/^\[/ { system_key = index($0, "\\Explorer\\ComDlg32") > 0 } !system_key' \
            >"$work/$1-$root.txt"
    done
}
# What another Qt program's dialog left in the key all of them share, which must stay as it is.
shared='HKCU\Software\QtProject\OrganizationDefaults\FileDialog'
wine64 reg add "$shared" /v lastVisited /t REG_SZ /d 'file:///C:/users' /f </dev/null >/dev/null 2>&1
wine64 reg add "$shared" /v history /t REG_MULTI_SZ /d 'file:///C:/users\0file:///C:/windows' /f \
    </dev/null >/dev/null 2>&1
registry before-save
grep -q '^"lastVisited"="file:///C:/users"$' "$work/before-save-HKCU.txt" ||
    fail "the other program's dialog settings were not put in place"

press save
# Windows' own save dialog, with no title of the program's: Wine's English one says "Save As".
dialog=$(wait_for_windows "$editor_pid" '^Save As$' | head -n 1) ||
    fail "the save dialog did not appear"
xdotool windowfocus --sync "$dialog"
# A name without an extension is used as typed. Windows' dialog opens in a folder of its own
# choosing, so the name comes with its folder.
xdotool type --delay 30 "$(windows_path "$work/out/button")"
xdotool key Return
for _ in $(seq 100); do [ -s "$work/out/button" ] && break; sleep 0.1; done
[ "$(ls -A "$work/out")" = button ] || fail "the save wrote: $(ls -A "$work/out" | xargs)"
"$expected_tool" bmp 3 NCC "$work/expected.bmp"
cmp "$work/expected.bmp" "$work/out/button" || fail "the file differs from the composed button"
# The save dialog keeps nothing: on Windows Qt's settings would go to the registry.
registry after-save
for root in HKCU HKLM; do
    changes=$(diff "$work/before-save-$root.txt" "$work/after-save-$root.txt" || true)
    [ -z "$changes" ] ||
        fail "the save changed the registry ($root): $(grep '^[<>]' <<<"$changes" | head -n 8 | xargs)"
done

# The preview's PNG save, in Windows' own dialog with the check 角を透明にする: Wine lays the
# dialog out at a fixed size, the check above the file name.
read -r x y < <(preview_on_screen)
xdotool mousemove $((x + 30)) $((y + 10)) click 3
sleep 0.5
xdotool key Down Down Return
png_dialog=$(wait_for_windows "$editor_pid" '^Save$' | head -n 1) ||
    fail "PNG で保存… did not open a save dialog"
eval "$(xdotool getwindowgeometry --shell "$png_dialog")"
xdotool mousemove $((X + 112)) $((Y + 439)) click 1
sleep 0.3
xdotool mousemove $((X + 431)) $((Y + 468)) click 1
sleep 0.3
xdotool type --delay 30 "$(windows_path "$work/out/corners.png")"
xdotool key Return
for _ in $(seq 100); do [ -s "$work/out/corners.png" ] && break; sleep 0.1; done
[ -s "$work/out/corners.png" ] || fail "the PNG save wrote nothing"
alpha=$(identify -format '%[fx:p{0,0}.a] %[fx:p{34,11}.a]' "$work/out/corners.png")
[ "$alpha" = "0 1" ] || fail "the checked PNG's corner and middle have the opacities $alpha"

press version
about=$(wait_for_windows "$editor_pid" '^Corvane Button Editorのﾊﾞｰｼﾞｮﾝ情報$') ||
    fail "バージョン did not open the About dialog"
[ "$(wc -l <<<"$about")" -eq 1 ] || fail "more than one About dialog"
eval "$(xdotool getwindowgeometry --shell "$about")"
# The dialog's frame is 3 pixels wide; ｼｽﾃﾑ情報 stands at 8, 96 and is 52 x 31.
sysinfo_x=$((X + 3 + 34)) sysinfo_y=$((Y + HEIGHT - 3 - 219 + 111))
press_sysinfo() { xdotool mousemove "$sysinfo_x" "$sysinfo_y" click 1; }

press_sysinfo
box=$(wait_for_box) || fail "ｼｽﾃﾑ情報 without a registry entry showed no message box"
texts=$(sed -n 's/.*:trace:msgbox:MSGBOX_OnInit L"\(.*\)"$/\1/p' "$work/editor.log")
[ "$texts" = "$(wine_text '現時点ではｼｽﾃﾑ情報を使用できません')" ] ||
    fail "the message boxes said: $texts"
xdotool windowfocus --sync "$box"
xdotool key Return
box_gone=false
for _ in $(seq 50); do
    visible_windows "$editor_pid" '^Corvane Button Editor$' | grep -qx "$box" || { box_gone=true; break; }
    sleep 0.1
done
$box_gone || fail "OK did not close the message box"
visible_windows "$editor_pid" '^Corvane Button Editorのﾊﾞｰｼﾞｮﾝ情報$' >/dev/null ||
    fail "the About dialog closed with the message box"

mkdir -p "$work/msinfo tools"
cp "$marktool" "$work/msinfo tools/tool.exe"
wine64 reg add "$msinfo" /v PATH /t REG_SZ /d "$(windows_path "$work/msinfo tools/tool.exe")" \
    /f </dev/null >/dev/null 2>&1
press_sysinfo
for _ in $(seq 100); do [ -s "$work/msinfo tools/started.txt" ] && break; sleep 0.1; done
[ -s "$work/msinfo tools/started.txt" ] || fail "ｼｽﾃﾑ情報 did not start the tool the registry names"
# No event marks a message box that never comes: the launcher would show one as soon as the
# start returned, which half a second after the tool's own mark leaves time for.
sleep 0.5
[ "$(message_boxes)" -eq 1 ] || fail "starting the tool showed a message box as well"

quit_editor
echo PASS
