#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target corvane-button-editor

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No desktop to open a window on: draw the start-up button with the display-less renderer.
    cmake --build build/release --target corvane-button
    out=build/release/start-up-button.bmp
    build/release/cli/corvane-button --template 11 --text ABCDE --output "$out"
    echo "No display, so the editor was not opened. The start-up button (template 11, \"ABCDE\")"
    echo "is in $PWD/$out."
    echo "To open the editor, run 'bash scripts/run.sh' from a desktop session."
    echo "More buttons from the command line: build/release/cli/corvane-button --help"
    exit 0
fi
exec build/release/app/corvane-button-editor
