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
    return nginx_config(work, text)


def nginx_config(work, http):
    """A whole nginx configuration around `http` (the http block's contents), with its pid,
    logs and temporary files in `work`, in the foreground."""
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
{http}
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


def start_nginx(nginx, work, config, port):
    with open(f"{work}/nginx.conf", "w") as file:
        file.write(config)
    proxy = subprocess.Popen([nginx, "-p", work, "-c", f"{work}/nginx.conf", "-e", "stderr"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=open(f"{work}/nginx.stderr", "w"))
    wait_for_port(port, proxy)
    return proxy


def stop_nginx(proxy):
    proxy.send_signal(signal.SIGQUIT)
    try:
        proxy.wait(10)
    except subprocess.TimeoutExpired:
        proxy.kill()
        proxy.wait()


# ---- the page under a path prefix ----------------------------------------------------------
#     nginx_test.py prefix NGINX SERVER RENDERER WORK_DIR
# puts one instance behind nginx under /buttons/ and drives the editor's page there in
# headless Chromium, with and without scripts (Debian's python3-selenium).

PREFIX = "/buttons/"
# A prefix of characters that are syntax in Markdown and HTML, for the embed box's URLs.
ODD_PREFIX = "/p(1)&amp;'/"


def prefix_config(work, nginx_port, server_port):
    """A private nginx that passes PREFIX on to the server's root, as a site would."""
    return nginx_config(work, f"""    server {{
        listen 127.0.0.1:{nginx_port};
        location {PREFIX} {{ proxy_pass http://127.0.0.1:{server_port}/; }}
        location "{ODD_PREFIX}" {{ proxy_pass http://127.0.0.1:{server_port}/; }}
    }}""")


def run_prefix(nginx, server_binary, renderer, work):
    """The page under a path prefix: every file it loads, 更新 and the embed box's URL stay
    under the prefix, with scripts and as a plain form."""
    from browserrun import start_browser
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait

    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(f"{work}/temp")
    nginx_port = free_port()

    def button(*arguments):
        return subprocess.run([renderer, *arguments, "--format", "png", "--output", "-"],
                              check=True, capture_output=True, timeout=60,
                              env={**os.environ, "QT_QPA_PLATFORM": ""}).stdout

    def fetched(url):
        check(url.startswith(f"http://127.0.0.1:{nginx_port}{PREFIX}"),
              f"{url} is not under the prefix")
        status, _, body = request(nginx_port, url.split(f":{nginx_port}", 1)[1])
        check(status == 200, f"{url}: status {status}")
        return body

    def wait(driver, condition, what):
        try:
            return WebDriverWait(driver, 30, poll_frequency=0.05).until(condition)
        except Exception as error:
            raise TestFailure(f"waited for {what}: {error!r}") from None

    def everything_loaded(driver):
        """Every picture on the page has loaded, and the style sheet applies."""
        wait(driver, lambda d: d.execute_script("return document.readyState") == "complete",
             "the page")
        broken = wait(driver, lambda d: d.execute_script(
            "const images = [...document.images].filter(i => i.getAttribute('src'));"
            "if (!images.every(i => i.complete)) return null;"
            "return {broken: images.filter(i => i.naturalWidth === 0).map(i => i.src)};"),
            "the pictures")["broken"]
        check(broken == [], f"pictures that did not load: {broken}")
        check(driver.execute_script(
            "return getComputedStyle(document.getElementById('preview')).width") == "207px",
            "the style sheet does not apply")

    with Server(server_binary) as server:
        proxy = start_nginx(nginx, work, prefix_config(work, nginx_port, server.port),
                            nginx_port)
        try:
            page = f"http://127.0.0.1:{nginx_port}{PREFIX}"
            for scripts in (True, False):
                driver = start_browser(work, "scripts" if scripts else "no-scripts",
                                       scripts=scripts)
                try:
                    driver.get(page + "?template=8&text=WARP")
                    everything_loaded(driver)
                    driver.find_element(
                        By.CSS_SELECTOR, "input[name=template][value='3'] + img").click()
                    box = driver.find_element(By.ID, "text")
                    box.clear()
                    box.send_keys("GO")
                    driver.find_element(By.ID, "refresh").click()
                    wait(driver, lambda d: "template=3" in d.current_url, "the URL after 更新")
                    check(driver.current_url.startswith(page + "?"),
                          f"更新 left the prefix: {driver.current_url}")
                    everything_loaded(driver)
                    preview = driver.find_element(By.ID, "preview").get_attribute("src")
                    check(fetched(preview) == button("--template", "3", "--text", "GO"),
                          f"the preview under the prefix: {preview}")
                    save = driver.find_element(By.ID, "save").get_attribute("href")
                    check(save.startswith(page + "button.bmp?"), f"出力's link: {save}")
                    if scripts:
                        tag = driver.find_element(By.ID, "embed-html").get_attribute("value")
                        url = re.search(r'src="([^"]+)"', tag).group(1).replace("&amp;", "&")
                        check(url.startswith(page + "button.png?"),
                              f"the embed box's URL is not the page's absolute one: {url}")
                        check(fetched(url) == button("--template", "3", "--text", "GO"),
                              "the embed box's image")
                        errors = [e["message"] for e in driver.get_log("browser")
                                  if e["level"] == "SEVERE"]
                        check(not errors, f"the console under the prefix: {errors}")
                    print(f"ok   prefix, {'with' if scripts else 'without'} scripts")
                    if scripts:
                        odd_prefix(driver, nginx_port, fetched, button)
                finally:
                    driver.quit()
        finally:
            stop_nginx(proxy)


def odd_prefix(driver, nginx_port, fetched, button):
    """Under a prefix of Markdown and HTML syntax the embed box's URLs still hold together."""
    from selenium.webdriver.common.by import By
    import html
    driver.get(f"http://127.0.0.1:{nginx_port}{ODD_PREFIX}?template=5&text=ODD")
    tag = driver.find_element(By.ID, "embed-html").get_attribute("value")
    match = re.fullmatch(r'<img src="([^"<>]+)" width="69" height="23" alt="ODD">', tag)
    check(match, f"the tag under {ODD_PREFIX}: {tag!r}")
    url = html.unescape(match.group(1))
    markdown = driver.find_element(By.ID, "embed-markdown").get_attribute("value")
    match = re.fullmatch(r"!\[ODD\]\(([^\s()<>\\&]+(?:&text=ODD)?)\)", markdown)
    check(match and match.group(1) == url, f"the Markdown under {ODD_PREFIX}: {markdown!r}")
    status, _, body = request(nginx_port, url.split(f":{nginx_port}", 1)[1])
    check(status == 200 and body == button("--template", "5", "--text", "ODD"),
          f"{url}: status {status}")
    print("ok   prefix of Markdown and HTML syntax")


if __name__ == "__main__":
    try:
        if sys.argv[1] == "prefix":
            run_prefix(*sys.argv[2:6])
            print("nginx prefix: passed")
            sys.exit(0)
        run(*sys.argv[1:5])
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print("nginx: passed")
