#!/usr/bin/env bash
# The tests' X server keeps a client that is still in its connection setup when the last other
# client leaves. A server that resets at that moment drops the newcomer, and a program that
# starts just as the previous xdotool ends "could not connect to display".
set -euo pipefail

work=$(mktemp -d)
source "$(dirname "$0")/../lib/editor.sh"
trap 'stop_services; rm -rf "$work"' EXIT

use_test_display
python3 - "${DISPLAY#:}" <<'PY' || fail "the X server dropped a client in its connection setup"
import socket, struct, subprocess, sys

number = sys.argv[1]
newcomer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
newcomer.settimeout(10)
newcomer.connect("\0/tmp/.X11-unix/X" + number)
# Accepted by the server once a whole client has connected after it, and still in its setup
# when that client leaves.
subprocess.run(["xdotool", "getdisplaygeometry"], check=True, stdout=subprocess.DEVNULL)
subprocess.run(["xdotool", "getdisplaygeometry"], check=True, stdout=subprocess.DEVNULL)
try:
    # Little-endian, protocol 11.0, no authorization.
    newcomer.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
    answer = newcomer.recv(8)
except OSError as error:
    sys.exit(f"the connection failed: {error}")
if not answer:
    sys.exit("the server closed the connection")
if answer[0] != 1:
    sys.exit(f"the server refused the connection (status {answer[0]})")
PY
