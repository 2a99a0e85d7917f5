#!/usr/bin/env bash
# The captions under Windows code page 1252 without Japanese fonts, from a folder whose name
# the code page cannot write: the editor loads its own IPA P Gothic whatever the path, so
# they look as they do where Japanese fonts are installed, not as boxes.
# Usage: fonts.sh STAGE WINE_DIR
set -euo pipefail
stage=$1
source "$(dirname "$0")/session.sh"
session_begin "$2" fonts
# Code page 1252, and file names in UTF-8 on this side.
export LC_ALL=C.UTF-8

# captions NAME: the five buttons, 更新 to 終了, as an image. They are taken from the
# window's lower edge: without Wine's fonts its title and menu bars are of other heights.
captions() {
    eval "$(xdotool getwindowgeometry --shell "$main")"
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "320x104+$((X + 4))+$((Y + HEIGHT - 108))" +repage "$work/$1.png"
}

# quit: ends the editor by 終了's shortcut, which needs no position.
quit() {
    xdotool windowfocus --sync "$main" key ctrl+q
    for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$editor_pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
    wait "$editor_pid" || fail "the editor ended with status $?"
}

# Where the test's prefix has the host's Japanese fonts (Wine offers them all).
start_editor "$stage/bin/corvane-button-editor.exe"
sleep 1
captions with-fonts
quit

# A prefix of its own that fontconfig offers no Japanese font: Latin fonts only.
wine_stop_server
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$work/fontconfig-cache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE=$work/fonts.conf
[ -z "$(fc-list :lang=ja)" ] || fail "the fontconfig file still offers Japanese fonts"
wine_prefix "$work"
wine_start_server
folder="$work/ボタン エディタ"
mkdir -p "$folder"
cp -r "$stage/." "$folder/"
start_editor "$folder/bin/corvane-button-editor.exe"
sleep 1
captions without-fonts
quit

compare -metric AE "$work/with-fonts.png" "$work/without-fonts.png" "$work/difference.png" \
    2>"$work/compare.log" ||
    fail "the captions differ from a folder outside the code page ($(cat "$work/compare.log") pixels)"
echo PASS
