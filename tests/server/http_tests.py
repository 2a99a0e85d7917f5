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
                       request, resident_kib)

CLOSE_REQUEST = " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"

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
              b'src="button.png?' in body, f"/: {status} {headers}")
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


def raw_with_header_bytes(target, header_bytes):
    """A request whose headers count `header_bytes` as the limit counts them (each name and
    value with 4 bytes for ": " and the line end)."""
    fixed = [("Host", "x"), ("Connection", "close")]
    used = sum(len(name) + len(value) + 4 for name, value in fixed) + len("X-Fill") + 4
    lines = [f"{name}: {value}" for name, value in fixed + [("X-Fill", "y" * (header_bytes - used))]]
    return f"GET {target} HTTP/1.1\r\n" + "\r\n".join(lines) + "\r\n\r\n"


# The request's own limits at the edge, each side: raw request, status line.
EDGES = [
    ("GET /healthz?x=" + "a" * (2048 - 11) + CLOSE_REQUEST, "HTTP/1.1 200 OK"),
    ("GET /healthz?x=" + "a" * (2048 - 10) + CLOSE_REQUEST, "HTTP/1.1 414 URI Too Long"),
    ("GET /button.png?template=1&download=" + "n" * 64 + CLOSE_REQUEST, "HTTP/1.1 200 OK"),
    ("GET /button.png?template=1&download=" + "n" * 65 + CLOSE_REQUEST,
     "HTTP/1.1 400 Bad Request"),
    (raw_with_header_bytes("/healthz", 8192), "HTTP/1.1 200 OK"),
    (raw_with_header_bytes("/healthz", 8193), "HTTP/1.1 431 Request Header Fields Too Large"),
]


def check_limits(server_binary, renderer):
    with Server(server_binary) as server:
        for data, status_line in EDGES:
            line = split_answer(raw_exchange(server.port, data.encode()))[0]
            check(line == status_line, f"{len(data)}-byte request {data[:40]!r}: {line!r}")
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


def split_answer(reply):
    """(status line, headers as a dict of lower-case names, body) of one raw answer."""
    head, _, body = reply.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = dict(line.split(": ", 1) for line in lines[1:])
    return lines[0], {name.lower(): value for name, value in headers.items()}, body


def exchange_closed(port, data, timeout=5):
    """Sends `data`, returns the whole answer and how long the server took to close."""
    start = time.monotonic()
    reply = raw_exchange(port, data, timeout=timeout)
    return reply, time.monotonic() - start


# Query fields (parts between '&', empty ones too) at and past the limit of 64: target,
# status line, body. Past it, whatever the count, the answer comes at once.
FIELD_LIMITS = [
    ("/healthz?" + "&" * 63, "HTTP/1.1 200 OK", b"ok\n"),
    ("/healthz?" + "&" * 64, "HTTP/1.1 400 Bad Request", b"the query has more than 64 fields\n"),
    ("/healthz?" + "a=1&" * 64, "HTTP/1.1 400 Bad Request",
     b"the query has more than 64 fields\n"),
    ("/healthz?" + "&" * 600, "HTTP/1.1 400 Bad Request",
     b"the query has more than 64 fields\n"),
    ("/healthz?" + "&" * 2037, "HTTP/1.1 400 Bad Request",
     b"the query has more than 64 fields\n"),
    ("/healthz?" + "&" * 2040, "HTTP/1.1 414 URI Too Long",
     b"the request target is longer than 2048 bytes\n"),
    ("/healthz?" + "&" * 20000, "HTTP/1.1 414 URI Too Long",
     b"the request target is longer than 2048 bytes\n"),
    ("/button.png?template=1" + "&" * 63, "HTTP/1.1 200 OK", None),
    ("/button.png?template=1" + "&" * 64, "HTTP/1.1 400 Bad Request",
     b"the query has more than 64 fields\n"),
]


def many_fields_requests(port, count, fields=600):
    """Sends `count` requests of `fields` query fields from 8 threads, one connection each;
    returns how many got their 400 whole."""
    data = b"GET /healthz?" + b"&" * (fields - 1) + b" HTTP/1.1\r\nHost: x\r\n\r\n"
    answered = [0] * 8

    def client(number):
        for _ in range(count // 8):
            with socket.create_connection((LOOPBACK, port), timeout=10) as sock:
                sock.sendall(data)
                reply = b""
                while chunk := sock.recv(65536):
                    reply += chunk
            answered[number] += reply.startswith(b"HTTP/1.1 400 ") and reply.endswith(
                b"the query has more than 64 fields\n")

    threads = [threading.Thread(target=client, args=(n,)) for n in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(600)
    return sum(answered)


def check_query_fields(server_binary, renderer):
    # The sanitizer's quarantine would hold every freed block: kept small, resident memory
    # shows what the server itself keeps.
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = {"ASAN_OPTIONS": f"{asan}:quarantine_size_mb=1:thread_local_quarantine_size_kb=64"}
    with Server(server_binary, "--per-ip", "1000", env=env) as server:
        for target, status_line, body in FIELD_LIMITS:
            reply, took = exchange_closed(
                server.port, f"GET {target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
                .encode())
            line, headers, got = split_answer(reply)
            check(line == status_line, f"{len(target)}-byte target {target[:30]!r}: {line!r}")
            check(took < 2, f"{target[:30]!r}: answered and closed after {took:.1f} s")
            if body is not None:
                check(got == body and headers["content-length"] == str(len(body)) and
                      headers["content-type"] == "text/plain; charset=utf-8",
                      f"{target[:30]!r}: {headers} {got!r}")
        # A HEAD past the limit, too, gets its refusal and the connection closes.
        reply, took = exchange_closed(server.port, b"HEAD /healthz?" + b"&" * 600 +
                                      b" HTTP/1.1\r\nHost: x\r\n\r\n")
        check(reply.startswith(b"HTTP/1.1 400 ") and took < 2, f"HEAD: {reply[:40]!r}")

        # Each such request is let go: resident memory stays flat over 100,000 of them.
        check(many_fields_requests(server.port, 10000) == 10000, "warm-up: answers missing")
        before = resident_kib(server.process.pid)
        answered = many_fields_requests(server.port, 100000)
        after = resident_kib(server.process.pid)
        print(f"100,000 requests of 600 fields: resident {before} KiB before, {after} KiB after")
        check(answered == 100000, f"only {answered} of 100,000 requests got their 400")
        check(after - before < 16 * 1024, f"resident memory grew by {after - before} KiB")
        status, _, body = request(server.port, "/metrics")
        check(b'corvane_http_requests_total{route="/healthz",status="400"} 110005\n' in body,
              f"counted: {[l for l in body.splitlines() if b'healthz' in l]}")
        # Nothing is left in flight: a stop takes no grace period.
        start = time.monotonic()
        check(server.stop() == 0, "exit status")
        check(time.monotonic() - start < 2, f"the stop took {time.monotonic() - start:.1f} s")
    refused = [line for line in server.log if " /healthz 400 34 bytes " in line]
    check(len(refused) == 110005, f"{len(refused)} refusals logged")


# Raw requests (each closing its connection), the whole status line, the headers the answer
# has (names, Date left out; None: not compared) and its body (None: not compared).
IMAGE_HEADERS = {"connection", "content-type", "etag", "cache-control",
                 "access-control-allow-origin", "x-content-type-options", "content-length"}
TEXT_HEADERS = {"connection", "content-type", "x-content-type-options", "content-length"}
HEALTH_HEADERS = TEXT_HEADERS | {"cache-control"}
CLOSE = "\r\nConnection: close\r\n\r\n"
PROTOCOL = [
    # A 304 names no length: RFC 9110 allows none but the 200's.
    ("GET /button.png?template=1 HTTP/1.1\r\nHost: x\r\nIf-None-Match: *" + CLOSE,
     "HTTP/1.1 304 Not Modified", IMAGE_HEADERS - {"content-length"}, b""),
    ("HEAD /button.png?template=1 HTTP/1.1\r\nHost: x\r\nIf-None-Match: *" + CLOSE,
     "HTTP/1.1 304 Not Modified", IMAGE_HEADERS - {"content-length"}, b""),
    # The absolute form names the same resource as the origin form.
    ("GET http://example.com/healthz HTTP/1.1\r\nHost: example.com" + CLOSE,
     "HTTP/1.1 200 OK", HEALTH_HEADERS, b"ok\n"),
    ("GET HTTPS://example.com/button.png?template=1 HTTP/1.1\r\nHost: x" + CLOSE,
     "HTTP/1.1 200 OK", IMAGE_HEADERS, "/button.png?template=1"),
    ("GET http://example.com?template=1 HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 200 OK",
     None, None),
    # One Host header, and for HTTP/1.1 exactly one.
    ("GET /healthz HTTP/1.1" + CLOSE, "HTTP/1.1 400 Bad Request", TEXT_HEADERS,
     b"an HTTP/1.1 request needs a Host header\n"),
    ("GET /healthz HTTP/1.1\r\nHost: a\r\nhost: b" + CLOSE, "HTTP/1.1 400 Bad Request",
     TEXT_HEADERS, b"the request has more than one Host header\n"),
    ("GET /healthz HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400 Bad Request",
     TEXT_HEADERS, b"the request has more than one Host header\n"),
    ("GET /healthz HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", HEALTH_HEADERS, b"ok\n"),
    # Refusals of the images' routes may be read from any origin, and so may a preflight.
    ("GET /button.png?template=99 HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 400 Bad Request",
     TEXT_HEADERS | {"access-control-allow-origin"},
     b'template index "99" is not a number from 0 to 11\n'),
    ("GET /button.bmp?template=1&transparent=1 HTTP/1.1\r\nHost: x" + CLOSE,
     "HTTP/1.1 400 Bad Request", TEXT_HEADERS | {"access-control-allow-origin"}, None),
    ("GET /nothing HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 404 Not Found", TEXT_HEADERS,
     b"no such page; see /\n"),
    ("OPTIONS /button.png?template=1 HTTP/1.1\r\nHost: x\r\nOrigin: http://a.example\r\n"
     "Access-Control-Request-Method: GET\r\nAccess-Control-Request-Headers: if-none-match" +
     CLOSE, "HTTP/1.1 204 No Content",
     {"connection", "x-content-type-options", "access-control-allow-origin",
      "access-control-allow-methods", "access-control-allow-headers", "access-control-max-age"},
     b""),
    ("OPTIONS /templates.json HTTP/1.1\r\nHost: x\r\nAccess-Control-Request-Method: GET" +
     CLOSE, "HTTP/1.1 204 No Content", None, b""),
    ("OPTIONS /button.png HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 405 Method Not Allowed",
     TEXT_HEADERS | {"allow", "access-control-allow-origin"},
     b"only GET and HEAD are answered\n"),
    ("OPTIONS /healthz HTTP/1.1\r\nHost: x\r\nAccess-Control-Request-Method: GET" + CLOSE,
     "HTTP/1.1 405 Method Not Allowed", TEXT_HEADERS | {"allow"}, None),
    # A target holds no NUL, space or other control character.
    ("GET /healthz\x00junk HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 400 Bad Request",
     TEXT_HEADERS, b"the request target holds a space or a control character\n"),
    ("GET /healthz?a b HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 400 Bad Request", TEXT_HEADERS,
     b"the request target holds a space or a control character\n"),
    ("GET /healthz?a\tb HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 400 Bad Request", None, None),
    ("GET /healthz?a\x7fb HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 400 Bad Request", None, None),
    ("GET /healthz?a%00b%20 HTTP/1.1\r\nHost: x" + CLOSE, "HTTP/1.1 200 OK", None, b"ok\n"),
    # What counts as a body: any Transfer-Encoding, a Content-Length other than zero.
    ("GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 0" + CLOSE, "HTTP/1.1 200 OK",
     HEALTH_HEADERS, b"ok\n"),
    ("GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 000" + CLOSE, "HTTP/1.1 200 OK",
     HEALTH_HEADERS, b"ok\n"),
    ("HEAD /button.png?template=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0" + CLOSE,
     "HTTP/1.1 200 OK", IMAGE_HEADERS, b""),
    ("GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 1" + CLOSE + "x",
     "HTTP/1.1 413 Content Too Large", TEXT_HEADERS, b"a request may have no body\n"),
    ("GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 10" + CLOSE + "0123456789",
     "HTTP/1.1 413 Content Too Large", TEXT_HEADERS, b"a request may have no body\n"),
    ("GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked" + CLOSE + "0\r\n\r\n",
     "HTTP/1.1 413 Content Too Large", TEXT_HEADERS, b"a request may have no body\n"),
]


def check_protocol(server_binary, renderer):
    with Server(server_binary) as server:
        for data, status_line, names, body in PROTOCOL:
            reply = raw_exchange(server.port, data.encode("latin-1"), timeout=5)
            line, headers, got = split_answer(reply)
            what = repr(data[:60])
            check(line == status_line, f"{what}: {line!r}")
            if names is not None:
                check(set(headers) - {"date"} == names, f"{what}: headers {sorted(headers)}")
            if isinstance(body, str):  # the same bytes as the origin form's answer
                body = request(server.port, body)[2]
            if body is not None:
                check(got == body, f"{what}: body {got[:80]!r}")
            if "access-control-allow-origin" in headers:
                check(headers["access-control-allow-origin"] == "*", f"{what}: {headers}")
            if status_line.startswith("HTTP/1.1 204"):
                check(headers.get("access-control-allow-methods", "GET, HEAD") == "GET, HEAD" and
                      headers.get("access-control-allow-headers", "If-None-Match") ==
                      "If-None-Match", f"{what}: {headers}")
        check(server.stop() == 0, "exit status")


def free_port():
    with socket.socket() as sock:
        sock.bind((LOOPBACK, 0))
        return sock.getsockname()[1]


def wait_until_answering(port, process, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        check(process.poll() is None, f"the server ended with status {process.returncode}")
        try:
            return request(port, "/healthz", timeout=2)
        except OSError:
            time.sleep(0.05)
    raise TestFailure("the server never answered")


def check_logging(server_binary, renderer):
    env = {**os.environ, "QT_QPA_PLATFORM": ""}
    # A reader of standard error that stops reading holds up no request: lines are dropped,
    # and counted, once the log cannot keep up.
    process = subprocess.Popen([server_binary, "--listen", f"{LOOPBACK}:0", "--log-targets"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=env)
    try:
        first = process.stderr.readline().decode()
        check("listening on" in first, f"start: {first!r}")
        port = int(first.rsplit(":", 1)[1].rstrip("/\n"))
        # Long lines (the targets logged) fill the pipe and the log's own 1 MiB quickly.
        target = "/healthz?" + "x" * 2000
        connection = http.client.HTTPConnection(LOOPBACK, port, timeout=5)
        try:
            for i in range(3000):
                connection.request("GET", target)
                response = connection.getresponse()
                check(response.status == 200 and response.read() == b"ok\n", f"request {i}")
        finally:
            connection.close()
        metrics = request(port, "/metrics")[2].decode()
        dropped = [line for line in metrics.splitlines()
                   if line.startswith("corvane_log_lines_dropped_total ")]
        check(dropped and int(dropped[0].split()[1]) > 0, f"nothing counted as dropped: {dropped}")
        # Read again from the stop on: every line is written whole or counted as dropped.
        written = []
        reader = threading.Thread(target=lambda: written.append(process.stderr.read()))
        reader.start()
        process.send_signal(signal.SIGTERM)
        status = process.wait(15)
        reader.join(15)
        check(status == 0, f"exit status {status}")
        lines = written[0].decode().splitlines(keepends=True)
        check(lines and lines[-1] == "corvane-button-server: stopped\n" and
              all(line.endswith("\n") for line in lines), f"the log's end: {lines[-3:]}")
        requests = [line for line in lines if line.startswith("GET /healthz 200 3 bytes ")]
        check(all(line.endswith(f' "{target}"\n') for line in requests), "a line cut short")
        check(len(requests) + int(dropped[0].split()[1]) == 3000,
              f"{len(requests)} lines written, {dropped[0]}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()

    # Standard error closed at start: no log line reaches a client.
    port = free_port()
    process = subprocess.Popen([server_binary, "--listen", f"{LOOPBACK}:{port}"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env,
                               preexec_fn=lambda: os.close(2))
    try:
        wait_until_answering(port, process)
        # Else the first file or socket opened takes descriptor 2, and the log's lines with it.
        check(os.readlink(f"/proc/{process.pid}/fd/2") == "/dev/null",
              f"standard error is {os.readlink(f'/proc/{process.pid}/fd/2')}")
        for i in range(20):
            reply = raw_exchange(port, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" * 2 +
                                 b"GET /healthz HTTP/1.1\r\nHost: x" + CLOSE.encode())
            check(reply.count(b"HTTP/1.1 200 OK\r\n") == 3 and b"GET /healthz" not in reply and
                  reply.endswith(b"ok\n"), f"answer {i}: {reply!r}")
        process.send_signal(signal.SIGTERM)
        check(process.wait(15) == 0, "exit status with standard error closed")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()

    # The library's own answers before a request line is whole are logged and counted too.
    with Server(server_binary) as server:
        for data, status in ((b"GET /healthz HTTP/2.0\r\nHost: x\r\n\r\n", b"505"),
                             (b"GET /" + b"a" * 40000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", b"414")):
            reply = raw_exchange(server.port, data)
            check(reply.startswith(b"HTTP/1.1 " + status), f"{data[:30]!r}: {reply[:40]!r}")
        metrics = request(server.port, "/metrics")[2].decode().splitlines()
        check(server.stop() == 0, "exit status")
    for status in ("414", "505"):
        line = f'corvane_http_requests_total{{route="other",status="{status}"}} 1'
        check(line in metrics, f"/metrics lacks {line}")
    logged = [line for line in server.log if line.startswith("other other ")]
    check([line.split(" ")[2] for line in logged] == ["505", "414"], f"logged: {logged}")

    # Lines wait for a batch only a moment: a running server's log shows a lone request, and
    # a run of them, before it stops.
    with Server(server_binary) as server:
        for count in (1, 700):
            for _ in range(count):
                check(request(server.port, "/healthz")[0] == 200, "/healthz")
            deadline = time.monotonic() + 10
            while (sum(" /healthz 200 " in line for line in server.log) < count and
                   time.monotonic() < deadline):
                time.sleep(0.05)
            logged = sum(" /healthz 200 " in line for line in server.log)
            check(logged == count, f"{logged} lines logged for {count} requests, while running")
            server.log.clear()
        check(server.stop() == 0, "exit status")


def check_signals(server_binary, renderer):
    # SIGHUP stops the service as SIGTERM and SIGINT do: the request in flight is answered,
    # the status is 0.
    for number in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
        with Server(server_binary) as server:
            held = socket.create_connection((LOOPBACK, server.port), timeout=10)
            held.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n")
            time.sleep(0.2)
            server.process.send_signal(number)
            time.sleep(0.3)
            held.sendall(b"\r\n")
            reply = held.recv(4096)
            held.close()
            status = server.stop(timeout=10)
        check(status == 0, f"signal {int(number)}: exit status {status}")
        check(reply.startswith(b"HTTP/1.1 503 "), f"signal {int(number)}: in flight {reply[:40]!r}")
        check(f"stopping on signal {int(number)}\n" in "".join(server.log), f"log: {server.log}")


def limit_files(soft, hard=None):
    def apply():
        import resource
        current_hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, current_hard if hard is None else hard))
    return apply


def open_limits(pid):
    with open(f"/proc/{pid}/limits") as limits:
        line = next(line for line in limits if line.startswith("Max open files"))
    return int(line.split()[3])


def hold_connections(port, count):
    """Opens `count` connections at once, a request on each; returns the answers (b"" for a
    connection closed unanswered), or fails when one is left hanging."""
    socks = [socket.create_connection((LOOPBACK, port), timeout=5) for _ in range(count)]
    try:
        sent = []
        for sock in socks:
            try:
                sock.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
                sent.append(True)
            except OSError:  # refused and reset already
                sent.append(False)
        replies = []
        for i, sock in enumerate(socks):
            sock.settimeout(5)
            try:
                replies.append(sock.recv(4096) if sent[i] else b"")
            except socket.timeout:
                raise TestFailure(f"connection {i} of {count} left hanging")
            except OSError:
                replies.append(b"")
        return replies
    finally:
        for sock in socks:
            sock.close()


def check_file_limit(server_binary, renderer):
    # A soft limit below what 1000 connections need is raised to it (the hard one allowing).
    with Server(server_binary, "--threads", "2", "--per-ip", "2000",
                preexec_fn=limit_files(256)) as server:
        needed = 1000 + 64 + 32 + 3 * 2
        check(open_limits(server.process.pid) >= needed,
              f"open files: {open_limits(server.process.pid)}")
        replies = hold_connections(server.port, 600)
        check(all(r.startswith(b"HTTP/1.1 200 ") for r in replies),
              f"{sum(not r for r in replies)} of 600 connections unanswered")
        check(server.stop() == 0, "exit status")
    # A hard limit below it: the start says so, and connections past what fits are refused
    # at once and counted, none left hanging.
    with Server(server_binary, "--threads", "2", "--per-ip", "2000",
                preexec_fn=limit_files(300, 300)) as server:
        fitting = 300 - (64 + 32 + 3 * 2)
        note = (f"corvane-button-server: 1000 connections need {1000 + 64 + 32 + 6} open files, "
                f"300 are allowed (ulimit -n, LimitNOFILE=): serving {fitting} at once\n")
        check(server.log[0] == note, f"start: {server.log[:2]}")
        replies = hold_connections(server.port, fitting + 150)
        answered = sum(r.startswith(b"HTTP/1.1 200 ") for r in replies)
        refused = replies.count(b"")
        # The two threads accepting at the same moment may each let one more in.
        check(fitting <= answered <= fitting + 2 and answered + refused == fitting + 150,
              f"{answered} answered, {refused} refused of {fitting + 150}")
        time.sleep(0.3)
        body = request(server.port, "/metrics")[2]
        check(f"corvane_refused_connections_total {refused}\n".encode() in body,
              f"{refused} refused: {[l for l in body.splitlines() if b'refused' in l]}")
        check(server.stop() == 0, "exit status")


def ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6) as sock:
            sock.bind(("::1", 0))
        return True
    except OSError:
        return False


def check_dual_stack(server_binary, renderer):
    if not ipv6_loopback():
        print("skipped: no IPv6 loopback here")
        return
    env = {**os.environ, "QT_QPA_PLATFORM": ""}
    # [::] takes IPv4 clients too; [::1] only IPv6 ones.
    for listen, reachable in (("[::]", ("127.0.0.1", "::1")), ("[::1]", ("::1",))):
        process = subprocess.Popen([server_binary, "--listen", f"{listen}:0"],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, env=env)
        try:
            first = process.stderr.readline().decode()
            check(f"listening on http://{listen}:" in first, f"start: {first!r}")
            port = int(first.rsplit(":", 1)[1].rstrip("/\n"))
            for host in ("127.0.0.1", "::1"):
                try:
                    connection = http.client.HTTPConnection(host, port, timeout=5)
                    connection.request("GET", "/healthz")
                    answered = connection.getresponse().read() == b"ok\n"
                    connection.close()
                except ConnectionRefusedError:
                    answered = False
                check(answered == (host in reachable), f"{listen}: {host} answered {answered}")
            process.send_signal(signal.SIGTERM)
            check(process.wait(10) == 0, "exit status")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


def check_sent_as_logged(server_binary, renderer):
    """Near the library's memory for one request, an answer may be queued and never sent:
    the log and /metrics tell what each client really got."""
    got = []
    with Server(server_binary, "--per-ip", "1000") as server:
        for fields in (0, 20):
            for headers in range(430, 500):
                reply = raw_exchange(server.port, b"GET /healthz?" + b"&" * max(0, fields - 1) +
                                     b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                     b"a:\r\n" * headers + b"\r\n", timeout=5)
                got.append(reply.split(b" ")[1].decode() if reply else "-")
        status, _, body = request(server.port, "/metrics")
        check(server.stop() == 0, "exit status")
    logged = [line.split(" ")[2] for line in server.log if " /healthz " in line]
    print(f"{len(got)} requests: {got.count('-')} got nothing, statuses {sorted(set(got))}")
    check("-" in got and "200" in got, f"the sweep no longer crosses the library's limit: {got}")
    check(logged == got, f"logged {logged} for {got}")
    text = body.decode()
    for status in set(got):
        label = "none" if status == "-" else status
        line = f'corvane_http_requests_total{{route="/healthz",status="{label}"}} {got.count(status)}'
        check(line in text.splitlines(), f"/metrics lacks {line}: {text[:600]}")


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
                        b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"):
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


def check_cache_by_format(server_binary, renderer):
    """A run of BMPs, twice the cache, pushes no PNG out: each format keeps its share."""
    def drawn(port):
        metrics = request(port, "/metrics")[2].decode().splitlines()
        return int(next(line.split()[1] for line in metrics
                        if line.startswith("corvane_render_seconds_count ")))

    with Server(server_binary, "--cache-size", "1") as server:
        kept = [f"/button.png?template={i}&text=KEEP" for i in range(12)]
        for target in kept:
            check(request(server.port, target)[0] == 200, target)
        before = drawn(server.port)
        connection = http.client.HTTPConnection(LOOPBACK, server.port, timeout=10)
        try:
            # 400 BMPs of about 4.9 KB each: 2 MB.
            for i in range(400):
                connection.request("GET", f"/button.bmp?template={i % 12}&text=B{i}")
                response = connection.getresponse()
                check(response.status == 200 and len(response.read()) > 4000, f"BMP {i}")
        finally:
            connection.close()
        check(drawn(server.port) == before + 400, "a BMP of the run came from the cache")
        # The PNGs, and the newest BMPs, come from the cache: nothing is drawn again.
        newest = ["/button.bmp?template=11&text=B395", "/button.bmp?template=3&text=B399"]
        for target in kept + newest:
            check(request(server.port, target)[0] == 200, target)
        check(drawn(server.port) == before + 400,
              f"{drawn(server.port) - before - 400} of the PNGs and newest BMPs drawn again")
        check(server.stop() == 0, "exit status")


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
