"""The service seen from outside, over real HTTP on loopback: http_tests.py CHECK SERVER
RENDERER. Each check starts a server of its own and stops it again."""

import http.client
import os
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from serverrun import (LOOPBACK, Server, TestFailure, check, percentile, raw_exchange,
                       request)

# Query, the renderer's arguments for the same button (its --output and --format added).
SAME_BYTES = [
    ("/button.png?template=11&text=ABCDE", ["--template", "11", "--text", "ABCDE"]),
    ("/button.bmp?template=11&text=ABCDE", ["--template", "11", "--text", "ABCDE"]),
    ("/button.bmp?template=3", ["--template", "3", "--text", ""]),
    ("/button.bmp?template=011&text=WWWWW", ["--template", "11", "--text", "WWWWW"]),
    ("/button.png?template=0&text=A+B", ["--template", "0", "--text", "A B"]),
    ("/button.png?template=8&text=%E6%97%A5%E6%9C%AC",
     ["--template", "8", "--text", "\u65e5\u672c"]),
    ("/button.png?color=3366CC&text-color=%23FFFFFF&text=GO&scale=4&transparent=1",
     ["--color", "#3366CC", "--text-color", "#FFFFFF", "--text", "GO", "--scale", "4",
      "--transparent"]),
    ("/button.bmp?template=4&text=ok&scale=2&text-color=ff0000",
     ["--template", "4", "--text", "ok", "--scale", "2", "--text-color", "#FF0000"]),
    ("/button.png?template=11&text=ABCDE&font=builtin",
     ["--template", "11", "--text", "ABCDE", "--builtin-font"]),
    ("/button.bmp?color=112233&text=%C3%85gW&font=builtin&scale=3",
     ["--color", "#112233", "--text", "\u00c5gW", "--builtin-font", "--scale", "3"]),
    # A character the built-in font lacks: no other font stands in.
    ("/button.png?template=5&text=%E6%97%A5A&font=builtin",
     ["--template", "5", "--text", "\u65e5A", "--builtin-font"]),
    ("/button.png?text=12345&template=2&transparent=true&download=panel",
     ["--template", "2", "--text", "12345", "--transparent"]),
]

# Target, status, the start of the one-line reason (the renderer's words where it has them).
REFUSED = [
    ("/button.png?template=1&text=ABCDEF", 400,
     'text "ABCDEF" has 6 characters; a button takes at most 5'),
    ("/button.png?template=12", 400, 'template index "12" is not a number from 0 to 11'),
    ("/button.png?template=-1", 400, 'template index "-1" is not a number from 0 to 11'),
    ("/button.png?text=A", 400, "template is missing"),
    ("/button.png?template=1&size=3", 400, 'unknown parameter "size"'),
    ("/button.png?template=1&template=2", 400, "template is given more than once"),
    ("/button.png?template=1&color=12345", 400,
     'color "12345" is not a colour written #RRGGBB'),
    ("/button.png?template=1&text-color=%23GGGGGG", 400,
     'text-color "#GGGGGG" is not a colour written #RRGGBB'),
    ("/button.png?template=1&scale=0", 400, 'scale "0" is not a whole number from 1 to 16'),
    ("/button.png?template=1&scale=17", 400, 'scale "17" is not a whole number from 1 to 16'),
    ("/button.bmp?template=1&transparent=1", 400,
     "transparent needs /button.png; bmp has no transparency"),
    ("/button.png?template=1&transparent=yes", 400,
     'transparent "yes" is not 1, true, 0 or false'),
    ("/button.png?template=1&text=%FF", 400, "text is not UTF-8"),
    ("/button.png?template=1&text=%4", 400, "the query holds a '%' not followed by two"),
    ("/button.png?template=1&download=..%2Fx", 400, 'download "../x" is not a file name'),
    ("/button.png?template=1&text=%1B%5B2J%1B%5BH", 400, 'text "\\x1B[2J\\x1B[H" has 7'),
    ("/button.png?template=1&font=%2Fetc%2Fpasswd", 400,
     'font "/etc/passwd" is not builtin, the one font a URL may ask for'),
    ("/button.gif?template=1", 404, "no such page"),
    ("/Button.png", 404, "no such page"),
]


def renderer_bytes(renderer, arguments, image_format):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "button")
        subprocess.run([renderer, *arguments, "--format", image_format, "--output", path],
                       check=True, timeout=60, env={**os.environ, "QT_QPA_PLATFORM": ""})
        with open(path, "rb") as file:
            return file.read()


def check_routes(server_binary, renderer):
    with Server(server_binary) as server:
        for target, arguments in SAME_BYTES:
            image_format = "png" if target.startswith("/button.png") else "bmp"
            status, headers, body = request(server.port, target)
            check(status == 200, f"{target}: status {status} {body[:100]!r}")
            check(body == renderer_bytes(renderer, arguments, image_format),
                  f"{target}: bytes differ from the renderer's")
            check(headers["content-type"] == f"image/{image_format}", f"{target}: {headers}")
            check(headers["content-length"] == str(len(body)), f"{target}: length")
            check(headers["cache-control"] == "public, max-age=31536000, immutable",
                  f"{target}: {headers}")
            check(headers["access-control-allow-origin"] == "*", f"{target}: no CORS header")
            check(headers["etag"].startswith('"') and len(headers["etag"]) > 10,
                  f"{target}: ETag {headers.get('etag')}")
            if "download=" in target:
                check(headers.get("content-disposition") == 'attachment; filename="panel.png"',
                      f"{target}: {headers.get('content-disposition')}")
            else:
                check("content-disposition" not in headers, f"{target}: an attachment")

        for target, expected_status, reason in REFUSED:
            status, headers, body = request(server.port, target)
            text = body.decode()
            check(status == expected_status, f"{target}: status {status}, {text!r}")
            check(text.endswith("\n") and text.count("\n") == 1, f"{target}: {text!r}")
            if reason:
                check(text.startswith(reason), f"{target}: {text!r}")
            check("\x1b" not in text, f"{target}: a control character in {text!r}")

        status, headers, body = request(server.port, "/button.png", method="POST", body=b"")
        check(status == 405 and headers.get("allow") == "GET, HEAD", f"POST: {status} {headers}")
        status, headers, body = request(server.port, "/templates.json", method="DELETE")
        check(status == 405, f"DELETE: {status}")

        listed = subprocess.run([renderer, "--list-templates"], check=True, timeout=60,
                                capture_output=True, text=True).stdout.splitlines()
        status, headers, body = request(server.port, "/templates.json")
        import json
        templates = json.loads(body)
        check(status == 200 and headers["content-type"] == "application/json", "templates")
        check([f"{t['index']}\t{t['color']}\t{t['name']}" for t in templates] == listed,
              f"/templates.json differs from --list-templates: {templates}")

        status, headers, body = request(server.port, "/healthz")
        check((status, body) == (200, b"ok\n"), f"/healthz: {status} {body!r}")
        status, headers, body = request(server.port, "/")
        check(status == 200 and headers["content-type"].startswith("text/html") and
              b"/button.png" in body, f"/: {status} {headers}")
        status, headers, body = request(server.port, "/metrics")
        text = body.decode()
        check('corvane_http_requests_total{route="/button.png",status="200"}' in text and
              'route="/button.bmp",status="400"' in text and
              "corvane_render_seconds_count" in text and "corvane_open_connections" in text and
              "corvane_refused_connections_total" in text, f"/metrics: {text}")
        check(server.stop() == 0, "exit status")
    # The log names routes, never what clients wrote.
    log = "".join(server.log)
    check("GET /button.png 200" in log and "GET other 404" in log, f"log: {log[-500:]}")
    for secret in ("ABCDEF", "size", "Button", "WWWWW"):
        check(secret not in log, f"the log holds the client's {secret!r}")


def check_tags(server_binary, renderer):
    with Server(server_binary, "--log-format", "json") as server:
        target = "/button.png?template=4&text=OK"
        status, headers, first_body = request(server.port, target)
        tag = headers["etag"]
        for same in ("/button.png?text=OK&template=04", "/button.png?template=4&text=OK&scale=1"
                     "&transparent=0&text-color=000000", "/button.png?template=4&text=O%4B"):
            check(request(server.port, same)[1]["etag"] == tag, f"{same}: another ETag")
        for other in ("/button.bmp?template=4&text=OK", "/button.png?template=4&text=OK&scale=2",
                      "/button.png?template=5&text=OK", "/button.png?template=4&text=Ok"):
            check(request(server.port, other)[1]["etag"] != tag, f"{other}: the same ETag")
        # The bar's own colour makes the template unused.
        check(request(server.port, "/button.png?color=FF0000&template=1")[1]["etag"] ==
              request(server.port, "/button.png?color=%23ff0000&template=9")[1]["etag"],
              "color with two templates")

        for match in (tag, "W/" + tag, f'"nope", {tag}', "*"):
            status, headers, body = request(server.port, target, headers={"If-None-Match": match})
            check(status == 304 and body == b"" and headers["etag"] == tag,
                  f"If-None-Match {match}: {status} {len(body)}")
        status, _, body2 = request(server.port, target, headers={"If-None-Match": '"other"'})
        check(status == 200 and body2 == first_body, "a tag that does not match")

        get_status, get_headers, _ = request(server.port, target)
        head_status, head_headers, head_body = request(server.port, target, method="HEAD")
        get_headers.pop("date"), head_headers.pop("date")
        check(head_status == get_status and head_body == b"" and head_headers == get_headers,
              f"HEAD: {head_headers} against {get_headers}")
        status, headers, body = request(server.port, "/button.png?template=99", method="HEAD")
        check(status == 400 and body == b"", f"HEAD of a bad query: {status}")
        check(server.stop() == 0, "exit status")
    import json
    lines = [json.loads(line) for line in server.log if line.startswith("{")]
    check(any(line == {**line, "method": "HEAD", "path": "/button.png", "status": 200,
                       "bytes": 0} for line in lines), f"JSON log: {lines[-3:]}")
    check(all(set(line) == {"method", "path", "status", "bytes", "us"} for line in lines),
          "JSON log fields")

    # Asked for, the targets are logged, escaped: no byte of a client's reaches the log raw.
    with Server(server_binary, "--log-targets") as server:
        raw_exchange(server.port, b'GET /a"\x1b\\b?text=%41 HTTP/1.1\r\nHost: x\r\n\r\n', timeout=2)
        check(server.stop() == 0, "exit status")
    logged = [line for line in server.log if line.startswith("GET other")]
    check(logged and logged[0].rstrip("\n").endswith(' "/a\\u0022\\u001b\\u005cb?text=%41"'),
          f"logged target: {logged}")


def check_limits(server_binary, renderer):
    with Server(server_binary) as server:
        long_text = "A" * 2100
        status, _, body = request(server.port, "/button.png?template=1&text=" + long_text)
        check(status == 414, f"a 2100-byte target: {status}")
        status, _, _ = request(server.port, "/button.png?template=1&t=" + "A" * 1900 +
                               "&" * 100)
        check(status == 400, f"a target just under the limit: {status}")
        status, _, _ = request(server.port, "/healthz", headers={"X-Big": "y" * 9000})
        check(status == 431, f"9000 bytes of headers: {status}")
        status, _, _ = request(server.port, "/healthz",
                               headers={f"X-{i}": "y" * 70 for i in range(100)})
        check(status == 200, f"7.5 KiB of headers: {status}")
        # Beyond what a connection may hold at all: still refused, never read whole.
        reply = raw_exchange(server.port, b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " +
                             b"y" * 200000 + b"\r\n\r\n")
        check(reply.startswith(b"HTTP/1.1 431") or reply.startswith(b"HTTP/1.1 413") or
              reply == b"", f"200 KB of headers: {reply[:60]!r}")
        reply = raw_exchange(server.port, b"GET /" + b"a" * 100000 + b" HTTP/1.1\r\n\r\n")
        check(reply.startswith(b"HTTP/1.1 414") or reply == b"", f"a 100 KB target: {reply[:60]!r}")
        for method, headers in (("GET", {"Content-Length": "3"}),
                                ("GET", {"Transfer-Encoding": "chunked"})):
            body = b"abc" if "Content-Length" in headers else b"3\r\nabc\r\n0\r\n\r\n"
            status, _, text = request(server.port, "/healthz", method=method, headers=headers,
                                      body=body)
            check(status == 413, f"a body with {headers}: {status} {text!r}")
        status, _, _ = request(server.port, "/healthz")
        check(status == 200, "the server answers after the refusals")
        check(server.stop() == 0, "exit status")

    # Connections beyond the per-address limit are closed at once, and counted.
    with Server(server_binary, "--per-ip", "2") as server:
        held = [socket.create_connection((LOOPBACK, server.port), timeout=5) for _ in range(2)]
        time.sleep(0.2)
        extra = socket.create_connection((LOOPBACK, server.port), timeout=5)
        check(closed_by_server_within(extra, 2), "a third connection from one address was kept")
        for sock in held:
            sock.close()
        time.sleep(0.2)
        status, _, body = request(server.port, "/metrics")
        check(b"corvane_refused_connections_total 1\n" in body,
              f"refusals: {[l for l in body.splitlines() if b'refused' in l]}")
        check(server.stop() == 0, "exit status")


def open_slow(port):
    sock = socket.create_connection((LOOPBACK, port), timeout=5)
    sock.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: ")
    return sock


def closed_by_server(sock):
    try:
        sock.settimeout(0.05)
        return sock.recv(1024) == b""
    except socket.timeout:
        return False
    except (ConnectionResetError, BrokenPipeError):
        return True


def closed_by_server_within(sock, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if closed_by_server(sock):
            return True
    return False


def check_slow_client(server_binary, renderer):
    timeout = 2
    with Server(server_binary, "--connection-timeout", str(timeout)) as server:
        sock = open_slow(server.port)
        start = time.monotonic()
        cut_after = None
        # One header byte a second: never silent for the timeout, yet never done.
        while time.monotonic() - start < timeout + 6:
            try:
                sock.sendall(b"x")
            except (BrokenPipeError, ConnectionResetError):
                cut_after = time.monotonic() - start
                break
            if closed_by_server(sock):
                cut_after = time.monotonic() - start
                break
            time.sleep(0.95)
        sock.close()
        check(cut_after is not None, "a client sending a header byte a second was never cut off")
        check(timeout - 0.5 <= cut_after <= timeout + 3, f"cut off after {cut_after:.1f} s")
        check(request(server.port, "/healthz")[0] == 200, "the server answers afterwards")
        check(server.stop() == 0, "exit status")


def check_many_slow_clients(server_binary, renderer):
    slow_count, probes = 200, 300
    with Server(server_binary, "--threads", "2", "--per-ip", "1000",
                "--connection-timeout", "30") as server:
        slow = [open_slow(server.port) for _ in range(slow_count)]
        stop = threading.Event()

        def trickle():
            # Every slow connection gets a byte a second, all the time the probes run.
            while not stop.wait(1.0):
                for sock in slow:
                    try:
                        sock.sendall(b"x")
                    except OSError:
                        pass

        feeder = threading.Thread(target=trickle, daemon=True)
        feeder.start()
        latencies = []
        try:
            deadline = time.monotonic() + 60
            for i in range(probes):
                check(time.monotonic() < deadline, "the probes took over a minute")
                start = time.monotonic()
                status, _, _ = request(server.port, f"/button.png?template={i % 12}&text=P{i}",
                                       timeout=5)
                latencies.append(time.monotonic() - start)
                check(status == 200, f"probe {i}: {status}")
            still_open = sum(not closed_by_server(sock) for sock in slow)
        finally:
            stop.set()
            feeder.join(5)
            for sock in slow:
                sock.close()
        p99 = percentile(latencies, 0.99)
        print(f"{slow_count} slow connections: probes' median "
              f"{percentile(latencies, 0.5) * 1000:.2f} ms, p99 {p99 * 1000:.2f} ms")
        check(still_open == slow_count, f"only {still_open} slow connections stayed open")
        check(p99 < 0.050, f"p99 {p99 * 1000:.1f} ms with {slow_count} slow connections")
        check(server.stop() == 0, "exit status")


def check_garbage(server_binary, renderer):
    generator = random.Random(20)
    timeout = 2
    with Server(server_binary, "--per-ip", "1000", "--connection-timeout", str(timeout)) as server:
        for i in range(300):
            size = generator.choice((1, 10, 100, 1000, 5000))
            data = bytes(generator.randrange(256) for _ in range(size))
            if i % 3 == 1:
                data = b"GET /button.png?" + data + b" HTTP/1.1\r\n\r\n"
            elif i % 3 == 2:
                data = b"GET /healthz HTTP/1.1\r\n" + data.replace(b"\n", b"") + b"\r\n\r\n"
            with socket.create_connection((LOOPBACK, server.port), timeout=5) as sock:
                try:
                    sock.sendall(data)
                    if i % 2:
                        sock.shutdown(socket.SHUT_WR)  # half-closed: nothing more will come
                    # An answer, when one comes, comes at once; else the close drops the rest.
                    sock.settimeout(0.1)
                    sock.recv(65536)
                except OSError:
                    pass
        # Half-closed in every state of a request: before, within and after its head. A
        # head cut short is closed at the latest when the timeout runs out.
        for partial in (b"", b"GE", b"GET /healthz HTTP/1.1\r\nHo",
                        b"GET /healthz HTTP/1.1\r\n\r\n"):
            with socket.create_connection((LOOPBACK, server.port), timeout=5) as sock:
                sock.sendall(partial)
                sock.shutdown(socket.SHUT_WR)
                sock.settimeout(timeout + 3)
                reply = b""
                try:
                    while chunk := sock.recv(65536):
                        reply += chunk
                except socket.timeout:
                    raise TestFailure(f"a half-closed {partial!r} stayed open")
                if partial.endswith(b"\r\n\r\n"):
                    check(reply.startswith(b"HTTP/1.1 200"), f"half-closed after a request: "
                          f"{reply[:40]!r}")
        check(server.process.poll() is None, "the server died")
        check(request(server.port, "/healthz")[0] == 200, "the server answers afterwards")
        check(server.stop() == 0, "exit status")


def check_stop_under_load(server_binary, renderer):
    with Server(server_binary, "--threads", "2", "--per-ip", "1000") as server:
        # Held in flight: its request line is in, its head not yet.
        held = socket.create_connection((LOOPBACK, server.port), timeout=10)
        held.sendall(b"GET /button.png?template=5&text=HELD HTTP/1.1\r\nHost: x\r\n")
        kept = socket.create_connection((LOOPBACK, server.port), timeout=10)
        results, stop = [], threading.Event()

        def client(number):
            i = 0
            while not stop.is_set() and i < 5000:
                i += 1
                try:
                    status, headers, body = request(server.port, f"/button.png?template="
                                                    f"{i % 12}&text={number}{i % 10000}", timeout=10)
                except (ConnectionRefusedError, ConnectionResetError, BrokenPipeError):
                    results.append("refused")  # never reached the server: allowed after stop
                    time.sleep(0.01)
                    continue
                except Exception as error:  # a cut answer lands here
                    results.append(f"broken: {error!r}")
                    continue
                whole = status == 200 and len(body) == int(headers["content-length"])
                results.append("whole" if whole else f"broken: {status} {len(body)}")

        clients = [threading.Thread(target=client, args=(n,)) for n in range(8)]
        for thread in clients:
            thread.start()
        time.sleep(1.0)
        served_before = results.count("whole")
        server.process.send_signal(signal.SIGTERM)
        time.sleep(0.3)
        # While the held request is in flight the server still answers its open connections.
        kept.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        health = kept.recv(1024)
        held.sendall(b"\r\n")
        held_reply = b""
        while chunk := held.recv(65536):
            held_reply += chunk
        status = server.stop(timeout=10)
        stop.set()
        for thread in clients:
            thread.join(20)
        broken = [r for r in results if r.startswith("broken")]
        print(f"{len(results)} requests: {results.count('whole')} whole, "
              f"{results.count('refused')} refused after the stop, {len(broken)} broken")
        check(served_before > 50, f"only {served_before} requests before the stop")
        check(not broken, f"requests cut: {broken[:5]}")
        check(health.startswith(b"HTTP/1.1 503"), f"/healthz while stopping: {health[:40]!r}")
        check(held_reply.startswith(b"HTTP/1.1 200") and b"image/png" in held_reply,
              f"the request in flight: {held_reply[:40]!r}")
        check(status == 0, f"exit status {status}")


# Looks a URL can ask for, each with the renderer's options for a batch of them: format,
# scale, transparent corners, and then the built-in font (the two of a pair differ in it).
LOOKS = [(image_format, scale, transparent, builtin)
         for image_format, scale, transparent in [
             ("png", 1, False), ("bmp", 1, False), ("png", 2, True), ("png", 16, False),
             ("bmp", 3, False), ("png", 5, True), ("png", 9, False), ("bmp", 16, False)]
         for builtin in (False, True)]
# Texts of up to five characters: wide letters that get condensed, thin ones, digits, a
# space, accented and Japanese characters (which the built-in font lacks).
TEXT_CHARACTERS = "WMABCijl.09 -\u00c5\u00e9\u65e5\u672c"


def distinct_buttons(count, seed):
    """`count` different buttons, each as (target, look, batch line fields); many come with a
    twin that differs in one thing only (the font, the text's colour or the bar's), which an
    answer kept for the other must not stand in for."""
    chosen, rng = {}, random.Random(seed)

    def add(look, template, text, bar, ink):
        image_format, scale, transparent, builtin = LOOKS[look]
        query = [("template", str(template)), ("text", text)]
        query += [("color", bar)] if bar else []
        query += [("text-color", ink)] if ink else []
        query += [("scale", str(scale))] if scale > 1 else []
        query += [("transparent", "1")] if transparent else []
        query += [("font", "builtin")] if builtin else []
        target = (f"/button.{image_format}?"
                  + urllib.parse.urlencode(query, quote_via=urllib.parse.quote))
        chosen.setdefault(target, (look, [str(template), text, f"#{bar}" if bar else "",
                                          f"#{ink}" if ink else ""]))

    def colour():
        return f"{rng.randrange(1, 1 << 24):06X}"

    while len(chosen) < count:
        look = rng.randrange(len(LOOKS))
        template = rng.randrange(12)
        text = "".join(rng.choice(TEXT_CHARACTERS) for _ in range(rng.randrange(6)))
        bar = colour() if rng.random() < 0.3 else ""
        ink = colour() if rng.random() < 0.3 else ""
        add(look, template, text, bar, ink)
        twin = rng.randrange(5)
        if twin == 0:
            add(look ^ 1, template, text, bar, ink)
        elif twin == 1:
            add(look, template, text, bar, "" if ink else colour())
        elif twin == 2:
            add(look, template, text, "" if bar else colour(), ink)
    return [(target, look, fields) for target, (look, fields) in chosen.items()]


def renderer_batches(renderer, buttons, folder):
    """The renderer's file for each button, drawn in one batch a look."""
    files = {}
    for look, (image_format, scale, transparent, builtin) in enumerate(LOOKS):
        lines, names = [], []
        for number, (target, button_look, fields) in enumerate(buttons):
            if button_look == look:
                template, text, bar, ink = fields
                lines.append("\t".join([template, text, f"b{number}", bar, ink]) + "\n")
                names.append((target, f"b{number}"))
        if not lines:
            continue
        out = os.path.join(folder, str(look))
        os.mkdir(out)
        with open(os.path.join(folder, f"{look}.txt"), "w", encoding="utf-8") as batch:
            batch.writelines(lines)
        arguments = ["--batch", os.path.join(folder, f"{look}.txt"), "--output-dir", out,
                     "--format", image_format, "--scale", str(scale)]
        arguments += ["--transparent"] if transparent else []
        arguments += ["--builtin-font"] if builtin else []
        subprocess.run([renderer, *arguments], check=True, timeout=600,
                       env={**os.environ, "QT_QPA_PLATFORM": ""})
        for target, name in names:
            with open(os.path.join(out, name), "rb") as file:
                files[target] = file.read()
    return files


def check_concurrent_bytes(server_binary, renderer):
    # Many buttons, every one different, each asked twice (the second time often while
    # others are drawn), by 16 clients of 8 server threads.
    buttons = distinct_buttons(400, seed=25)
    with tempfile.TemporaryDirectory() as folder:
        expected = renderer_batches(renderer, buttons, folder)
    targets = [target for target, _, _ in buttons] * 2
    random.Random(7).shuffle(targets)
    failures, lock, next_index = [], threading.Lock(), [0]

    def client():
        connection = None
        while True:
            with lock:
                if next_index[0] == len(targets) or len(failures) >= 5:
                    break
                target = targets[next_index[0]]
                next_index[0] += 1
            try:
                connection = connection or http.client.HTTPConnection(LOOPBACK, server.port,
                                                                      timeout=60)
                connection.request("GET", target)
                response = connection.getresponse()
                body = response.read()
                kind = response.getheader("content-type")
                length = response.getheader("content-length")
            except (OSError, http.client.HTTPException) as error:
                with lock:
                    failures.append(f"{target}: {error!r}")
                connection = None
                continue
            image_format = "png" if target.startswith("/button.png") else "bmp"
            problem = (f"status {response.status} {body[:80]!r}" if response.status != 200
                       else f"Content-Type {kind}" if kind != f"image/{image_format}"
                       else f"Content-Length {length} for {len(body)} bytes"
                       if length != str(len(body))
                       else f"{len(body)} bytes differ from the renderer's {len(expected[target])}"
                       if body != expected[target] else None)
            if problem:
                with lock:
                    failures.append(f"{target}: {problem}")
        if connection:
            connection.close()

    with Server(server_binary, "--threads", "8", "--per-ip", "64") as server:
        clients = [threading.Thread(target=client) for _ in range(16)]
        for thread in clients:
            thread.start()
        for thread in clients:
            thread.join(600)
        check(not any(thread.is_alive() for thread in clients), "a client is still waiting")
        check(not failures, "answers not the renderer's:\n" + "\n".join(failures))
        check(next_index[0] == len(targets), f"only {next_index[0]} of {len(targets)} asked")
        check(server.stop() == 0, "exit status")
    print(f"{len(targets)} answers of {len(buttons)} buttons, each the renderer's bytes")


CHECKS = {name[len("check_"):]: function for name, function in globals().items()
          if name.startswith("check_") and callable(function)}

if __name__ == "__main__":
    name, server_binary, renderer = sys.argv[1:4]
    try:
        CHECKS[name.replace("-", "_")](server_binary, renderer)
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"{name}: passed")
