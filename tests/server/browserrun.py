"""Headless Chromium for the page's tests and benchmark: Debian's chromium through its
chromedriver, each session in a new empty profile under the build folder, talking to no one
but the test's own server."""

import os
import shutil

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def start_browser(work_dir, name, scripts=True, scale=1, downloads=None, size=(900, 760)):
    """A Chromium session named `name` (its profile folder), with scripts on or off, at a
    device scale, downloading into `downloads` when given."""
    profile = os.path.join(work_dir, "profile-" + name)
    shutil.rmtree(profile, ignore_errors=True)
    os.makedirs(profile)
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-default-apps", "--lang=ja",
                     f"--user-data-dir={profile}", f"--window-size={size[0]},{size[1]}",
                     f"--force-device-scale-factor={scale}"):
        options.add_argument(argument)
    # Chromium's sandbox refuses to start as root; anyone else keeps it.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    prefs = {}
    if not scripts:
        prefs["profile.managed_default_content_settings.javascript"] = 2
    if downloads:
        prefs.update({"download.default_directory": downloads,
                      "download.prompt_for_download": False})
    options.add_experimental_option("prefs", prefs)
    # The console's messages, for the tests to see what the page's policy blocked.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(60)
    driver.set_script_timeout(30)
    if downloads:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
    return driver
