#!/usr/bin/env bash
# Draws the reference buttons in tests/reference again, from the command-line renderer, with no
# fonts but the embedded one. Only for a change that is meant to change how buttons look: the
# reference test then holds every later build to the new pictures. Look at them before
# committing (git diff shows which changed). Usage: scripts/reference-buttons.sh [BUILD_DIR]
# (default build/release, already built).
set -euo pipefail
cd "$(dirname "$0")/.."
renderer=${1:-build/release}/cli/corvane-button
[ -x "$renderer" ] || { echo "$renderer is missing: build it first" >&2; exit 1; }
"$renderer" --builtin-font --batch tests/reference/buttons.txt --output-dir tests/reference
# The PNG ones, each with its scale and corners.
while IFS=$'\t' read -r template text scale corners name; do
    case $template in '#'* | '') continue ;; esac
    transparent=()
    [ "$corners" = transparent ] && transparent=(--transparent)
    "$renderer" --builtin-font --template "$template" --text "$text" --scale "$scale" \
        "${transparent[@]}" --output "tests/reference/$name"
done <tests/reference/png-buttons.txt
git status --short tests/reference
