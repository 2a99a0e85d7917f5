#!/usr/bin/env bash
# Usage: sealed.sh WRITABLE_FOLDER... -- COMMAND...
# Runs COMMAND, as the calling user, in a mount namespace of its own in which every user's home
# folder and /etc/cups are read-only, apart from the WRITABLE_FOLDERs (created if missing),
# and the machine's cupsd has no socket. Whatever COMMAND starts then fails, in its own name,
# when it writes there; and as no other process sees these mounts, other programs keep writing
# into their homes meanwhile. The namespace ends with COMMAND's last process. Needs root (or
# sudo) for the mounts.
set -euo pipefail

if [ "${1-}" != --inside ]; then
    writable=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        # Made by the caller, so that a folder new to a home belongs to the user.
        mkdir -p "$1"
        writable+=("$(realpath "$1")")
        shift
    done
    if [ "${1-}" != -- ] || [ $# -lt 2 ]; then
        echo "usage: $0 WRITABLE_FOLDER... -- COMMAND..." >&2
        exit 2
    fi
    shift
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo --preserve-env)
    # Private propagation: nothing mounted here reaches the machine's own namespace.
    exec "${sudo[@]}" unshare --mount --propagation private \
        bash "$0" --inside "$(id -u)" "$(id -g)" "${writable[@]}" -- "$@"
fi

shift
uid=$1 gid=$2
shift 2
writable=()
while [ "$1" != -- ]; do
    writable+=("$1")
    shift
done
shift

# The homes of root and of the people using the machine (uids 1000 and up, nobody aside).
read_only=()
while read -r place; do
    [ -d "$place" ] && [ "$place" != / ] && read_only+=("$place")
done < <(echo /etc/cups
         getent passwd | awk -F: '$3 == 0 || ($3 >= 1000 && $3 < 65534) { print $6 }' | sort -u)

# Each place becomes a mount of its own first, so that making it read-only touches nothing
# else; the writable folders inside are mounted on top before that, and stay writable.
for place in "${read_only[@]}"; do
    mount --rbind "$place" "$place"
done
for folder in "${writable[@]}"; do
    mount --bind "$folder" "$folder"
done
for place in "${read_only[@]}"; do
    mount -o remount,bind,ro "$place"
done
# The machine's default printer is the machine's cupsd's to keep: the tests have their own.
if [ -d /run/cups ]; then
    mount -t tmpfs -o ro,mode=755 none /run/cups
fi

if [ "$uid" -eq 0 ]; then
    exec "$@"
fi
exec setpriv --reuid="$uid" --regid="$gid" --init-groups -- "$@"
