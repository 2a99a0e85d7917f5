"""The shipped nginx set-up, run privately: nginx_test.py NGINX SERVER EXAMPLE_CONF WORK_DIR.
Two server instances and nginx on free loopback ports, nginx as a foreground process with
its prefix, temporary files, cache and logs under WORK_DIR. Checks the same bytes through
nginx, a cache hit on the second request, that idle gaps longer than the instances' idle
timeout cost no request, that a hung instance (SIGSTOP) costs none and no request waits
longer than the proxy's timeout, and that killing one instance under load loses no
request."""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

from serverrun import LOOPBACK, Server, TestFailure, check, request


def free_port():
    with socket.socket() as sock:
        sock.bind((LOOPBACK, 0))
        return sock.getsockname()[1]


def private_config(example, work, nginx_port, upstream_ports):
    """The example with its ports and paths moved to this run's own."""
    text = open(example).read()
    text = text.replace("127.0.0.1:8081", f"127.0.0.1:{upstream_ports[0]}")
    text = text.replace("127.0.0.1:8082", f"127.0.0.1:{upstream_ports[1]}")
    text = text.replace("listen 127.0.0.1:8080;", f"listen 127.0.0.1:{nginx_port};")
    text = text.replace("/var/cache/nginx/corvane-buttons", f"{work}/cache")
    check(str(nginx_port) in text and f"{work}/cache" in text, "the example changed shape")
    temp = "\n".join(f"    {name}_temp_path {work}/temp/{name};"
                     for name in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    return f"""daemon off;
master_process off;
pid {work}/nginx.pid;
error_log {work}/error.log warn;
events {{ worker_connections 512; }}
http {{
    access_log {work}/access.log;
{temp}
{text}
}}
"""


def wait_for_port(port, process, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        check(process.poll() is None, "nginx ended at its start")
        try:
            socket.create_connection((LOOPBACK, port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise TestFailure("nginx did not listen")


def seconds_of(text, directive):
    """The value in seconds of `directive` ("name 3s;" or "name=3s") in the example; fails if
    it is not there."""
    found = re.search(rf"\b{directive}[\s=]+(\d+)s\b", text)
    check(found, f"the example sets no {directive}")
    return int(found.group(1))


def idle_timeout(server_binary):
    """The instances' idle timeout, as their --help states its default."""
    help_text = subprocess.run([server_binary, "--help"], capture_output=True, text=True,
                               timeout=30, env={**os.environ, "QT_QPA_PLATFORM": ""}).stdout
    found = re.search(r"--connection-timeout <S>\s+Seconds .*?\(default (\d+)\)", help_text,
                      re.DOTALL)
    check(found, f"no default in --help: {help_text}")
    return int(found.group(1))


def base36(n, width=4):
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return "".join(digits[n // 36 ** k % 36] for k in reversed(range(width)))


def load(nginx_port, clients, seconds, tag, max_requests=3000):
    """Distinct requests (each one a cache miss) from `clients` threads for `seconds`; returns
    (result, seconds taken) per request, result True for a whole 200."""
    results, stop = [], threading.Event()

    def client(number):
        i = 0
        while not stop.is_set() and i < max_requests:
            i += 1
            query = f"/button.png?template={i % 12}&text={tag}{base36(number * 10000 + i)}"
            start = time.monotonic()
            try:
                status, headers, body = request(nginx_port, query, timeout=30)
                result = status == 200 and len(body) == int(headers["content-length"]) or status
            except Exception as error:
                result = error
            results.append((result, time.monotonic() - start))

    threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
    for thread in threads:
        thread.start()
    time.sleep(seconds)
    stop.set()
    for thread in threads:
        thread.join(60)
    return results


def run(nginx, server_binary, example, work):
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(f"{work}/temp")
    first = Server(server_binary, "--threads", "2", "--per-ip", "1000")
    second = Server(server_binary, "--threads", "2", "--per-ip", "1000")
    nginx_port = free_port()
    with open(f"{work}/nginx.conf", "w") as file:
        file.write(private_config(example, work, nginx_port, [first.port, second.port]))
    proxy = subprocess.Popen([nginx, "-p", work, "-c", f"{work}/nginx.conf", "-e", "stderr"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=open(f"{work}/nginx.stderr", "w"))
    try:
        wait_for_port(nginx_port, proxy)
        target = "/button.png?template=7&text=NGINX"
        status, headers, direct = request(first.port, target)
        status, headers, proxied = request(nginx_port, target)
        check(status == 200 and proxied == direct, "nginx gives other bytes than the server")
        check(headers.get("x-cache-status") == "MISS", f"first request: {headers}")
        status, headers, again = request(nginx_port, target)
        check(status == 200 and again == direct and headers.get("x-cache-status") == "HIT",
              f"second request: {headers.get('x-cache-status')}")
        status, headers, _ = request(nginx_port, "/healthz")
        check(status == 200 and headers.get("x-cache-status") != "HIT", "health through nginx")

        # nginx must let an idle connection go before an instance closes it, or it sends
        # requests into connections being closed (502s with both instances healthy).
        text = open(example).read()
        idle = idle_timeout(server_binary)
        read_timeout = seconds_of(text, "proxy_read_timeout")
        check(seconds_of(text, "keepalive_timeout") < idle,
              f"nginx keeps idle connections as long as the instances ({idle} s) or longer")
        for gap in range(2):
            results = load(nginx_port, 6, 0.5, "ABC"[gap])
            bad = [r for r, _ in results if r is not True]
            check(results and not bad, f"before idle gap {gap}: {bad[:5]}")
            time.sleep(idle + 0.5)
        results = load(nginx_port, 6, 0.5, "C")
        bad = [r for r, _ in results if r is not True]
        check(results and not bad, f"after the idle gaps: {bad[:5]}")

        # A hung instance: its socket still accepts, nothing answers. Every request still
        # gets its button, none waiting much past the proxy's read timeout, also when the
        # hung instance is tried again after its fail_timeout.
        second.process.send_signal(signal.SIGSTOP)
        try:
            results = load(nginx_port, 6, seconds_of(text, "fail_timeout") + 3, "H")
        finally:
            second.process.send_signal(signal.SIGCONT)
        bad = [r for r, _ in results if r is not True]
        slowest = max(took for _, took in results)
        print(f"{len(results)} requests with one instance hung: {len(bad)} failed, the slowest "
              f"took {slowest:.1f} s")
        check(len(results) > 20 and not bad, f"with one instance hung: {bad[:5]}")
        check(slowest < read_timeout + 1.5, f"a request waited {slowest:.1f} s")
        # Running again, the instance is back in nginx's turn once its fail_timeout is over.
        time.sleep(seconds_of(text, "fail_timeout") + 1)
        results = load(nginx_port, 6, 0.5, "R")
        bad = [r for r, _ in results if r is not True]
        check(results and not bad, f"after the hung instance went on: {bad[:5]}")

        results, stop = [], threading.Event()

        def client(number):
            i = 0
            while not stop.is_set() and i < 3000:
                i += 1
                query = f"/button.png?template={i % 12}&text={number}{i % 10000}"
                try:
                    status, headers, body = request(nginx_port, query, timeout=10)
                    results.append(status == 200 and len(body) == int(headers["content-length"])
                                   or status)
                except Exception as error:
                    results.append(error)

        clients = [threading.Thread(target=client, args=(n,)) for n in range(6)]
        for thread in clients:
            thread.start()
        time.sleep(0.7)
        before = len(results)
        first.process.kill()
        first.process.wait()
        time.sleep(1.0)
        stop.set()
        for thread in clients:
            thread.join(30)
        lost = [r for r in results if r is not True]
        print(f"{len(results)} requests through nginx, {len(results) - before} after one "
              f"instance was killed, {len(lost)} lost")
        check(before > 20 and len(results) - before > 20, "too few requests to judge")
        check(not lost, f"requests lost: {lost[:5]}")
    finally:
        proxy.send_signal(signal.SIGQUIT)
        try:
            proxy.wait(10)
        except subprocess.TimeoutExpired:
            proxy.kill()
            proxy.wait()
        for server in (first, second):
            if server.process.poll() is None:
                server.stop()
            server.__exit__()


if __name__ == "__main__":
    try:
        run(*sys.argv[1:5])
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print("nginx: passed")
