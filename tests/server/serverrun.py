"""What the service's tests share: starting a server of their own on a free loopback port,
plain HTTP requests to it, and stopping it again. Every wait is bounded."""

import http.client
import os
import select
import signal
import socket
import subprocess
import threading
import time

LOOPBACK = "127.0.0.1"


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


class Server:
    """corvane-button-server on 127.0.0.1, on a port the system picks (so parallel runs never
    meet), with its log kept as it comes."""

    def __init__(self, binary, *arguments, start_timeout=20, env=None, preexec_fn=None):
        self.process = subprocess.Popen(
            [binary, "--listen", f"{LOOPBACK}:0", *arguments],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env={**os.environ, "QT_QPA_PLATFORM": "", **(env or {})}, preexec_fn=preexec_fn)
        self.log = []
        marker = "listening on http://127.0.0.1:"
        deadline = time.monotonic() + start_timeout
        first = ""
        # Notes about the start (a file limit lowered, say) may come first.
        while marker not in first and time.monotonic() < deadline:
            first = self._read_line(deadline - time.monotonic())
            if not first:
                break
            self.log.append(first)
        if marker not in first:
            self.process.kill()
            raise TestFailure(f"the server did not start: {self.log!r}")
        self.port = int(first.split(marker)[1].rstrip("/\n"))
        self._drain = threading.Thread(target=self._keep_log, daemon=True)
        self._drain.start()

    def _read_line(self, timeout):
        line = b""
        deadline = time.monotonic() + timeout
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stderr], [], [], 0.2)
            if ready:
                byte = os.read(self.process.stderr.fileno(), 1)
                if not byte:
                    break
                line += byte
        return line.decode(errors="replace")

    def _keep_log(self):
        for line in self.process.stderr:
            self.log.append(line.decode(errors="replace"))

    def stop(self, signal_number=signal.SIGTERM, timeout=10):
        """Sends the signal and returns the exit status; fails when it takes too long."""
        if self.process.poll() is None:
            self.process.send_signal(signal_number)
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise TestFailure(f"the server did not stop within {timeout} s")
        self._drain.join(5)
        return status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def request(port, target, method="GET", headers=None, body=None, timeout=10):
    """(status, headers as a dict of lower-case names, body) of one request on a connection
    of its own."""
    connection = http.client.HTTPConnection(LOOPBACK, port, timeout=timeout)
    try:
        connection.request(method, target, body=body, headers=headers or {})
        response = connection.getresponse()
        data = response.read()
        return response.status, {k.lower(): v for k, v in response.getheaders()}, data
    finally:
        connection.close()


def raw_exchange(port, data, timeout=5):
    """Sends `data` as it is and returns all that comes back until the server closes or
    `timeout` passes."""
    with socket.create_connection((LOOPBACK, port), timeout=timeout) as sock:
        sock.sendall(data)
        received = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                chunk = sock.recv(65536)
            except (socket.timeout, ConnectionResetError):
                break
            if not chunk:
                break
            received += chunk
        return received


def resident_kib(pid):
    """The process's resident memory, in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise TestFailure(f"no VmRSS for process {pid}")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]
