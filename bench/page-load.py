#!/usr/bin/python3
"""The editor's page: its size as served (HTML, CSS, script, in bytes) and the time from
navigation to the preview shown, from Chromium's performance timeline, median of 20 loads
with the browser's cache off. Against a server of its own on a loopback port.

    /usr/bin/python3 bench/page-load.py [BUILD_DIR] [LOADS]
"""

import os
import statistics
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "server"))
from browserrun import start_browser  # noqa: E402
from serverrun import Server, request  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build/release"))
loads = int(sys.argv[2]) if len(sys.argv) > 2 else 20
work_dir = os.path.join(build, "bench-page")
os.makedirs(work_dir, exist_ok=True)

# When the preview's bytes arrived and when it was painted, on the page's own clock (which
# starts at the navigation): its resource entry and its element timing entry (the page marks
# the preview with elementtiming).
SHOWN = """
const done = arguments[0];
const preview = document.getElementById('preview');
new PerformanceObserver((list, observer) => {
    const painted = list.getEntries().find(e => e.identifier === 'preview');
    if (!painted) return;
    observer.disconnect();
    const entry = performance.getEntriesByName(preview.src)[0];
    done([entry ? entry.responseEnd : -1, painted.renderTime || painted.loadTime,
          performance.getEntriesByType('navigation')[0].responseEnd]);
}).observe({type: 'element', buffered: true});
"""

with Server(os.path.join(build, "server", "corvane-button-server")) as server:
    sizes = {}
    for name, path in (("HTML", "/"), ("CSS", "/editor.css"), ("script", "/editor.js")):
        status, _, body = request(server.port, path)
        sizes[name] = len(body)
    driver = start_browser(work_dir, "bench")
    try:
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        arrived, shown, html = [], [], []
        for i in range(loads + 1):
            # Another text each time, so that the server draws it too.
            driver.get(f"http://127.0.0.1:{server.port}/?template={i % 12}&text=L{i}")
            WebDriverWait(driver, 30).until(
                lambda d: d.execute_script("return document.readyState") == "complete")
            result = driver.execute_async_script(SHOWN)
            if result is None:
                sys.exit("the preview did not load")
            if i == 0:
                continue  # the first load starts the browser's own machinery
            arrived.append(result[0])
            shown.append(result[1])
            html.append(result[2])
    finally:
        driver.quit()
    server.stop()

print("page size in bytes: " + ", ".join(f"{k} {v}" for k, v in sizes.items()) +
      f", together {sum(sizes.values())}")
print(f"median of {loads} loads, cache off, in ms from navigation:")
print(f"  page's HTML received     {statistics.median(html):7.1f}")
print(f"  preview's bytes received {statistics.median(arrived):7.1f}")
print(f"  preview painted          {statistics.median(shown):7.1f}")
