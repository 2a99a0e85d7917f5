#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target corvane-button-editor

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No desktop to open a window on: the build draws the start-up button with the display-less
    # renderer, from the template and text the editor starts with.
    cmake --build build/release --target start-up-button
    out=build/release/start-up-button.bmp
    echo "No display, so the editor was not opened. The start-up button it would show"
    echo "is in $PWD/$out."
    echo "To open the editor, run 'bash scripts/run.sh' from a desktop session."
    echo "More buttons from the command line: build/release/cli/corvane-button --help"
    exit 0
fi
exec build/release/app/corvane-button-editor
