#!/usr/bin/env bash
# The test command runs sealed (scripts/sealed.sh): every user's home folder and /etc/cups
# read-only, the build folder and the Windows Qt cache writable. Read from the mount table,
# so that nothing is written to find out. Skipped outside the test command.
# Usage: sealed_run.sh BUILD_DIR
set -euo pipefail
build=$1
if [ "${CORVANE_TEST_SEALED:-}" != 1 ]; then
    echo "SKIP: not run by scripts/test.sh"
    exit 77
fi

status=0
# expect PATH ro|rw: the mount that holds PATH is read-only or writable.
expect() {
    local options
    options=$(findmnt -n -o OPTIONS --target "$1" | head -n 1)
    if [[ ",$options," != *",$2,"* ]]; then
        echo "FAIL: $1 is on a mount with $options, not $2" >&2
        status=1
    fi
}
expect /etc/cups ro
while read -r home; do
    [ -d "$home" ] && [ "$home" != / ] && expect "$home" ro
done < <(getent passwd | awk -F: '$3 == 0 || ($3 >= 1000 && $3 < 65534) { print $6 }' | sort -u)
expect "$build" rw
expect "${CORVANE_QT_CACHE:?the test command names the Windows Qt cache}" rw
exit "$status"
