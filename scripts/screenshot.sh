#!/usr/bin/env bash
# Takes the README's pictures again: a screenshot of the editor's main window from a private
# Xvfb, and a few example buttons from the command-line renderer, scaled up so that the pixels
# show. Usage: scripts/screenshot.sh [BUILD_DIR]   (default build/release, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
editor=$build/app/corvane-button-editor
renderer=$build/cli/corvane-button
for program in "$editor" "$renderer"; do
    [ -x "$program" ] || { echo "$program is missing: build $build first" >&2; exit 1; }
done
mkdir -p docs

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

source scripts/xvfb.sh
start_private_xvfb "$work"
pids+=("$XVFB_PID")
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$editor" </dev/null >"$work/editor.log" 2>&1 &
pids+=($!)
window=$(wait_for_windows "$!" '^Corvane Button Editor$' | head -n 1) || true
[ -n "$window" ] || { cat "$work/editor.log" >&2; echo "the editor window did not appear" >&2; exit 1; }
# The first paint follows the map; give it a moment before reading the pixels.
sleep 1
/usr/bin/import -window "$window" "png:$work/screenshot.png"
# Without metadata, so that taking the same pictures again changes no bytes.
/usr/bin/convert "$work/screenshot.png" -strip "png:docs/screenshot.png"
echo "docs/screenshot.png: $(/usr/bin/identify -format '%wx%h' docs/screenshot.png)"

# Template index and text of each example, one picture per line.
examples=(
    "11 ABCDE"
    "2 SAVE"
    "8 WARP"
    "4 OK"
    "0 A"
)
for example in "${examples[@]}"; do
    read -r index text <<<"$example"
    name=docs/button-$index-$(tr '[:upper:]' '[:lower:]' <<<"$text").png
    "$renderer" --template "$index" --text "$text" --output "$work/button.png" --format png
    /usr/bin/convert "$work/button.png" -filter point -resize 400% -strip "png:$name"
    echo "$name"
done
