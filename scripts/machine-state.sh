# Sourced by test.sh: the test command must leave the machine's print system and the users'
# home folders as it found them. The one thing it keeps in a home on purpose is the Windows Qt
# that scripts/windows-qt.sh builds into the user's cache folder.

# kept_parents PATH: the folders above PATH, which its first build may create.
kept_parents() {
    local path=$1
    while [ "$path" != / ] && [ -n "$path" ]; do
        path=$(dirname "$path")
        echo "$path"
    done
}

# machine_state: the machine's cupsd configuration, its default printer, and the names in
# every user's home folder down to three levels (where a program's own folders begin).
machine_state() {
    local kept=${CORVANE_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane} home
    echo "/etc/cups:"
    find /etc/cups -printf '%M %u %g %s %T@ %p\n' 2>&1 | sort
    echo "the machine's default printer:"
    env -u CUPS_SERVER -u CUPS_SERVERROOT -u PRINTER -u LPDEST lpstat -d 2>&1 || true
    echo "home folders:"
    getent passwd | awk -F: '$3 == 0 || ($3 >= 1000 && $3 < 65534) { print $6 }' | sort -u |
        while read -r home; do
            [ -d "$home" ] && [ "$home" != / ] || continue
            find "$home" -xdev -maxdepth 3 -path "$kept" -prune -o -print 2>&1
        done | grep -vxF -f <(kept_parents "$kept") | sort
}

# machine_state_save DIR: notes the state in DIR/machine-before.
machine_state_save() {
    machine_state >"$1/machine-before"
}

# machine_state_check DIR: fails, with the differences, when the state is no longer the one
# that machine_state_save noted.
machine_state_check() {
    machine_state >"$1/machine-after"
    if ! diff -u "$1/machine-before" "$1/machine-after" >"$1/machine-changes"; then
        echo "The test run changed the machine (- before, + after):" >&2
        tail -n +3 "$1/machine-changes" >&2
        return 1
    fi
}
