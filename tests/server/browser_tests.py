"""The editor's page in a real browser: headless Chromium against a server of the test's own
on a loopback port. The pictures are held against the renderer's bytes.

    browser_tests.py SERVER RENDERER WORK_DIR AXE_SCRIPT

AXE_SCRIPT is axe-core's axe.min.js, which the test command installs from npm into the build
folder.

One session with scripts serves most cases, one without scripts the form's, one at device
scale 2 the second screenshot. Every wait ends on what it waits for, within a bound."""

import base64
import html
import os
import re
import subprocess
import sys
import time
import traceback
import urllib.parse

from selenium.common.exceptions import (NoAlertPresentException, NoSuchElementException,
                                        StaleElementReferenceException)
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browserrun import start_browser  # noqa: E402
from serverrun import Server, TestFailure, check, request  # noqa: E402

SCREENSHOT_SIZE = (900, 900)  # CSS pixels: the whole page
WAIT = 30  # seconds; generous for a loaded machine, and every wait ends early on success

server_binary, renderer, work_dir, axe_script = sys.argv[1:5]
os.makedirs(work_dir, exist_ok=True)


def rendered(*arguments, format="png"):
    """The renderer's bytes for a button."""
    return subprocess.run([renderer, *arguments, "--format", format, "--output", "-"],
                          check=True, capture_output=True, timeout=60,
                          env={**os.environ, "QT_QPA_PLATFORM": ""}).stdout


def wait(driver, condition, what):
    # A form that is still being sent replaces the page under the condition's feet: its
    # elements are asked for again on the next poll.
    try:
        return WebDriverWait(driver, WAIT, poll_frequency=0.05,
                             ignored_exceptions=(NoSuchElementException,
                                                 StaleElementReferenceException)).until(
            lambda d: condition(d))
    except Exception as error:
        raise TestFailure(f"waited {WAIT} s for {what}: {error!r}") from None


def fetched(port, url):
    """The bytes at `url` (absolute, or a path of the server)."""
    parts = urllib.parse.urlsplit(url)
    check(parts.hostname in (None, "127.0.0.1") and (parts.port in (None, port)),
          f"{url} is not on the test's server")
    status, _, body = request(port, parts.path + ("?" + parts.query if parts.query else ""))
    check(status == 200, f"{url}: status {status}")
    return body


def preview_src(driver):
    return driver.find_element(By.ID, "preview").get_attribute("src")


def preview_shown(driver):
    """The preview's URL once its picture has loaded."""
    def loaded(d):
        ok = d.execute_script(
            "const p = document.getElementById('preview');"
            "return p.complete && p.naturalWidth === 69 && p.naturalHeight === 23;")
        return ok and preview_src(d)
    return wait(driver, loaded, "the preview to load")


def choose_template(driver, index):
    # A click on the option's picture, as a user picks it.
    driver.find_element(By.CSS_SELECTOR, f"input[name=template][value='{index}'] + img").click()
    check(driver.find_element(By.CSS_SELECTOR,
                              f"input[name=template][value='{index}']").is_selected(),
          f"template {index} is not chosen after a click on its picture")


def type_text(driver, text):
    box = driver.find_element(By.ID, "text")
    box.send_keys(Keys.CONTROL, "a")
    box.send_keys(Keys.DELETE)
    box.send_keys(text)


def open_page(driver, port, query=""):
    driver.get(f"http://127.0.0.1:{port}/{query}")
    wait(driver, lambda d: d.execute_script("return document.readyState") == "complete",
         "the page to load")


def allow_clipboard(driver, port):
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": f"http://127.0.0.1:{port}",
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})


def paste(driver, box, text):
    """`text` pasted into `box` with Ctrl+V from the real clipboard."""
    error = driver.execute_async_script(
        "navigator.clipboard.writeText(arguments[0]).then(() => arguments[1](''),"
        " e => arguments[1]('' + e));", text)
    check(not error, f"the clipboard refused {text!r}: {error}")
    box.send_keys(Keys.CONTROL, "v")


def no_alert(driver):
    try:
        driver.switch_to.alert
    except NoAlertPresentException:
        return True
    return False


# ---- the cases ------------------------------------------------------------------------------

def compose_and_keep(port, driver, _):
    """Template, text, 更新: the preview is the renderer's button; another template without
    更新 leaves it; the URL holds the state and the back button goes back to the last."""
    open_page(driver, port)
    first = preview_shown(driver)
    check(fetched(port, first) == rendered("--template", "11", "--text", "ABCDE"),
          "the first preview is not the default button")
    choose_template(driver, 3)
    type_text(driver, "GO")
    check(preview_src(driver) == first, "the preview changed before 更新")
    driver.find_element(By.ID, "refresh").click()
    shown = wait(driver, lambda d: preview_src(d) != first and preview_shown(d),
                 "the preview after 更新")
    check(fetched(port, shown) == rendered("--template", "3", "--text", "GO"),
          f"the preview {shown} is not template 3 with GO")
    check(urllib.parse.urlsplit(driver.current_url).query == "template=3&text=GO",
          f"the URL does not hold the state: {driver.current_url}")
    alt = driver.find_element(By.ID, "preview").get_attribute("alt")
    check(alt == "出来上がり: 明るい琥珀色「GO」", f"the preview's alt text: {alt!r}")

    choose_template(driver, 8)
    type_text(driver, "NO")
    check(preview_src(driver) == shown, "choosing a template changed the preview")

    # Enter in the text box composes, as 更新 does.
    driver.find_element(By.ID, "text").send_keys(Keys.ENTER)
    entered = wait(driver, lambda d: "text=NO" in preview_src(d) and preview_shown(d),
                   "the preview after Enter")
    check(fetched(port, entered) == rendered("--template", "8", "--text", "NO"),
          "Enter did not compose template 8 with NO")

    driver.back()
    wait(driver, lambda d: preview_src(d) == shown, "the preview after going back")
    check(driver.find_element(By.CSS_SELECTOR, "input[name=template][value='3']").is_selected()
          and driver.find_element(By.ID, "text").get_attribute("value") == "GO",
          "going back did not bring back the controls")


def default_text(port, driver, _):
    """デフォルト puts ABCDE back in the box and composes it."""
    open_page(driver, port, "?template=2&text=X")
    choose_template(driver, 4)
    type_text(driver, "Q")
    driver.find_element(By.ID, "default-text").click()
    wait(driver, lambda d: d.find_element(By.ID, "text").get_attribute("value") == "ABCDE",
         "the default text")
    shown = wait(driver, lambda d: "text=ABCDE" in preview_src(d) and preview_shown(d),
                 "the preview after デフォルト")
    check(fetched(port, shown) == rendered("--template", "4", "--text", "ABCDE"),
          "デフォルト did not compose the default text on the chosen template")


def text_rules(port, driver, _):
    """The box takes at most five characters (a surrogate pair is one) and no controls,
    typed or pasted; an insertion that does not fit keeps its first characters."""
    open_page(driver, port)
    box = driver.find_element(By.ID, "text")
    cases = [
        ("typed", "ABCDEFG", "ABCDE"),
        ("pasted tab", "A\tB", "AB"),
        ("pasted line end", "C\nD\u0007", "CD"),
        ("astral", "\U0001F600" * 7, "\U0001F600" * 5),
        ("joiner kept", "A\u200dB", "A\u200dB"),
    ]
    allow_clipboard(driver, port)
    for name, insertion, expected in cases:
        type_text(driver, "")
        if name == "typed":
            box.send_keys(insertion)
        else:
            paste(driver, box, insertion)
        value = box.get_attribute("value")
        check(value == expected, f"{name}: the box holds {value!r}, not {expected!r}")
    # A paste into the middle keeps what fits of it, where it went in.
    type_text(driver, "AB")
    driver.execute_script("arguments[0].setSelectionRange(1, 1);", box)
    paste(driver, box, "XYZW")
    check(box.get_attribute("value") == "AXYZB", f"a paste into AB: {box.get_attribute('value')!r}")


def downloaded(driver, downloads, name, what):
    target = os.path.join(downloads, name)
    wait(driver, lambda d: os.path.exists(target) and not any(
        n.endswith(".crdownload") for n in os.listdir(downloads)), what)
    check(sorted(os.listdir(downloads)) == [name],
          f"{what}: the downloads are {os.listdir(downloads)}, not {name}")
    with open(target, "rb") as file:
        data = file.read()
    os.remove(target)
    return data


def save_bitmap(port, driver, downloads):
    """出力 downloads the composed button as the renderer's (and the desktop's) BMP, under a
    name from its state; Space on 出力 and PNG で保存 presses them as on a button."""
    open_page(driver, port, "?template=9&text=SAVE%2F")
    for name in os.listdir(downloads):
        os.remove(os.path.join(downloads, name))
    # A template chosen after the last 更新 is not what 出力 writes.
    choose_template(driver, 0)
    driver.find_element(By.ID, "save").click()
    check(downloaded(driver, downloads, "button-9-SAVE.bmp", "the download of 出力") ==
          rendered("--template", "9", "--text", "SAVE/", format="bmp"),
          "出力's file is not the renderer's BMP")
    driver.find_element(By.ID, "save").send_keys(Keys.SPACE)
    check(downloaded(driver, downloads, "button-9-SAVE.bmp", "出力 by Space") ==
          rendered("--template", "9", "--text", "SAVE/", format="bmp"), "出力 by Space")
    driver.find_element(By.ID, "save-png").send_keys(Keys.SPACE)
    check(downloaded(driver, downloads, "button-9-SAVE.png", "PNG で保存 by Space") ==
          rendered("--template", "9", "--text", "SAVE/"), "PNG で保存 by Space")


def embed_and_share(port, driver, _):
    """A shared URL shows its state; the embed box's tag and Markdown name the same image."""
    open_page(driver, port, "?template=8&text=WARP")
    check(driver.find_element(By.CSS_SELECTOR, "input[name=template][value='8']").is_selected()
          and driver.find_element(By.ID, "text").get_attribute("value") == "WARP",
          "the shared URL's state is not in the controls")
    expected = rendered("--template", "8", "--text", "WARP")
    check(fetched(port, preview_shown(driver)) == expected, "the shared URL's preview")
    tag = driver.find_element(By.ID, "embed-html").get_attribute("value")
    match = re.fullmatch(r'<img src="([^"]+)" width="69" height="23" alt="WARP">', tag)
    check(match, f"the embed box's tag: {tag!r}")
    url = match.group(1).replace("&amp;", "&")
    check(url.startswith(f"http://127.0.0.1:{port}/"), f"the tag's URL is not absolute: {url}")
    check(fetched(port, url) == expected, "the embed box's image differs from the preview")
    markdown = driver.find_element(By.ID, "embed-markdown").get_attribute("value")
    check(markdown == f"![WARP]({url})", f"the Markdown: {markdown!r}")

    # The options reach the embedded image after 更新.
    driver.find_element(By.ID, "scale").clear()
    driver.find_element(By.ID, "scale").send_keys("3")
    driver.find_element(By.ID, "transparent").click()
    driver.find_element(By.ID, "refresh").click()
    wait(driver, lambda d: 'width="207"' in d.find_element(By.ID, "embed-html")
         .get_attribute("value"), "the scaled tag")
    url = re.search(r'src="([^"]+)"', driver.find_element(By.ID, "embed-html")
                    .get_attribute("value")).group(1).replace("&amp;", "&")
    check(fetched(port, url) == rendered("--template", "8", "--text", "WARP", "--scale", "3",
                                         "--transparent"),
          "the embedded image at 3x with transparent corners")

    # The copy button puts the tag on the clipboard.
    allow_clipboard(driver, port)
    driver.find_element(By.ID, "copy-html").click()
    wait(driver, lambda d: d.find_element(By.ID, "message").text == "コピーしました。",
         "the copy to be done")
    copied = driver.execute_async_script(
        "navigator.clipboard.readText().then(arguments[0], e => arguments[0]('' + e));")
    check(copied == driver.find_element(By.ID, "embed-html").get_attribute("value"),
          f"the clipboard holds {copied!r}")


HOSTILE_TEXTS = ['"><b>', "<i>", "'&lt;", "<script>alert(1)</script>",
                 '"><img src=x onerror=alert(1)>']


def hostile_text(port, driver, _):
    """Markup in the URL's text is shown as text, never run; the headers forbid inline
    script and other origins."""
    for text in HOSTILE_TEXTS:
        open_page(driver, port, "?template=2&text=" + urllib.parse.quote(text))
        check(no_alert(driver), f"{text!r} ran a script")
        counts = driver.execute_script(
            "return [document.images.length, document.querySelectorAll('b, i, script').length]")
        check(counts == [13, 1], f"{text!r} added elements: {counts}")
        value = driver.find_element(By.ID, "text").get_attribute("value")
        check(value == text, f"{text!r} is shown as {value!r}")
        message = driver.find_element(By.ID, "text-message").text
        if len(text) > 5:
            check(message.startswith("文字は 5 文字までです"),
                  f"{text!r} is refused without saying so: {message!r}")
    for path in ("/", "/editor.css", "/editor.js", "/?text=%3Cb%3E"):
        status, headers, _ = request(port, path)
        policy = headers.get("content-security-policy", "")
        check(status == 200 and "script-src 'self'" in policy and "default-src 'none'" in policy
              and "unsafe" not in policy and headers.get("x-content-type-options") == "nosniff"
              and headers.get("referrer-policy") == "no-referrer",
              f"{path}: headers {headers}")


def keyboard(port, driver, _):
    """Tab alone reaches every control, each showing its focus; the arrows choose a template
    and Enter composes."""
    open_page(driver, port)
    controls = driver.execute_script(
        "return [...document.querySelectorAll('input, button, a[href], textarea')]"
        ".filter(e => !e.hidden && e.getClientRects().length)"
        ".map(e => e.name === 'template' ? 'template' : e.id);")
    reached = []
    driver.find_element(By.TAG_NAME, "h1").click()
    for _ in range(len(controls) + 5):
        # Keys to whatever has the focus, as a keyboard sends them.
        ActionChains(driver).send_keys(Keys.TAB).perform()
        focused = driver.switch_to.active_element
        if focused.tag_name == "body":
            break  # past the last control, on to the browser's own
        key = "template" if focused.get_attribute("name") == "template" else focused.get_attribute("id")
        outline = driver.execute_script(
            "const s = getComputedStyle(arguments[0]); return [s.outlineStyle, s.outlineWidth];",
            focused)
        check(outline[0] != "none" and outline[1] != "0px", f"{key} shows no focus: {outline}")
        if key in reached:
            break
        reached.append(key)
    missing = [c for c in dict.fromkeys(controls) if c not in reached]
    check(not missing, f"Tab does not reach {missing} (reached {reached})")

    radio = driver.find_element(By.CSS_SELECTOR, "input[name=template]:checked")
    radio.send_keys(Keys.ARROW_UP)
    check(driver.find_element(By.CSS_SELECTOR, "input[name=template]:checked")
          .get_attribute("value") == "10", "the up arrow does not choose template 10")
    # Left and right move across the two columns the page shows (0-5 and 6-11).
    for key, expected in ((Keys.ARROW_LEFT, "4"), (Keys.ARROW_LEFT, "10"),
                          (Keys.ARROW_RIGHT, "4"), (Keys.ARROW_DOWN, "5"),
                          (Keys.ARROW_RIGHT, "11")):
        ActionChains(driver).send_keys(key).perform()
        chosen = driver.switch_to.active_element
        check(chosen.get_attribute("value") == expected and chosen.is_selected(),
              f"{key!r} chose {chosen.get_attribute('value')}, not {expected}")
    choose_template(driver, 10)
    box = driver.find_element(By.ID, "text")
    type_text(driver, "KEY")
    box.send_keys(Keys.ENTER)
    shown = wait(driver, lambda d: "text=KEY" in preview_src(d) and preview_shown(d),
                 "the preview after Enter")
    check(fetched(port, shown) == rendered("--template", "10", "--text", "KEY"),
          "the keyboard's button")


def viewport(driver, width, height):
    """The page in a window `width` x `height` CSS pixels wide, as a phone or a zoomed window
    shows it."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def full_viewport(driver):
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


REFLOW_SIZES = [(320, 640), (375, 667), (512, 800)]  # 512: 200 % zoom of a 1024-wide window
MAIN_CONTROLS = ["preview", "text", "refresh", "save", "default-text", "print"]


def reflow(port, driver, _):
    """At 320 and 375 CSS px (and 200 % zoom) nothing leaves the window sideways: one
    column; where two fit, the preview stands beside the templates."""
    try:
        for width, height in REFLOW_SIZES:
            viewport(driver, width, height)
            open_page(driver, port, "?template=8&text=WARP")
            preview_shown(driver)
            # The window's width without its scroll bar, against the page's.
            sizes = driver.execute_script(
                "const e = document.documentElement; return [innerWidth, e.clientWidth,"
                " e.scrollWidth];")
            check(sizes[0] == width and sizes[2] == sizes[1] and sizes[1] >= width - 20,
                  f"at {width} px the page is {sizes[2]} px wide in {sizes[1]}")
            outside = driver.execute_script(
                "return arguments[0].filter(id => { const r = document.getElementById(id)"
                ".getBoundingClientRect(); return r.width === 0 || r.left < 0"
                " || r.right > document.documentElement.clientWidth; });", MAIN_CONTROLS)
            check(not outside, f"at {width} px outside the window: {outside}")
            driver.save_screenshot(os.path.join(work_dir, f"page-{width}x{height}.png"))
        viewport(driver, 1280, 800)
        open_page(driver, port)
        beside = driver.execute_script(
            "const t = document.querySelector('.templates').getBoundingClientRect();"
            "const p = document.getElementById('preview').getBoundingClientRect();"
            "return p.left > t.right && p.top < t.bottom;")
        check(beside, "at 1280 px the preview is not beside the templates")
    finally:
        full_viewport(driver)


# Texts that are syntax in HTML or in a CommonMark image: its alt or its destination.
EMBED_TEXTS = ["a)b", "a(b", "[x]", "<b>", "a b", "a\\b", "&lt;", "*_`", "!#", "\"'", "日本", "](x)"]


def unescape_markdown(text):
    return re.sub(r"\\([!-/:-@\[-`{-~])", r"\1", text)


def embedded(port, driver, text):
    """The embed box's image URLs and alt texts, checked for their syntax."""
    tag = driver.find_element(By.ID, "embed-html").get_attribute("value")
    match = re.fullmatch(r'<img src="([^"<>]+)" width="69" height="23" alt="([^"<>]*)">', tag)
    check(match, f"{text!r}: the tag {tag!r}")
    src, alt = html.unescape(match.group(1)), html.unescape(match.group(2))
    check(alt == text, f"{text!r}: the tag's alt is {alt!r}")
    markdown = driver.find_element(By.ID, "embed-markdown").get_attribute("value")
    # A CommonMark destination without <>: no space, control, unescaped parenthesis or
    # backslash (which would escape what follows), and no entity (&name;).
    match = re.fullmatch(r"!\[((?:[^\\\[\]]|\\.)*)\]\(([^\s()<>\\]+)\)", markdown)
    check(match and not re.search(r"&[A-Za-z0-9#]+;", match.group(2)),
          f"{text!r}: the Markdown {markdown!r}")
    check(unescape_markdown(match.group(1)) == text and "&" not in match.group(1).replace("\\&", ""),
          f"{text!r}: the Markdown's alt {match.group(1)!r}")
    check(match.group(2) == src, f"{text!r}: the Markdown's URL {match.group(2)} is not {src}")
    return src


def embed_texts(port, driver, _):
    """Every text that is HTML or Markdown syntax reaches both snippets as text, and their
    URL gives its button, whether the page was loaded for it or composed it."""
    for text in EMBED_TEXTS:
        expected = rendered("--template", "3", "--text", text)
        open_page(driver, port, "?template=3&text=" + urllib.parse.quote(text, safe=""))
        loaded = embedded(port, driver, text)
        check(fetched(port, loaded) == expected, f"{text!r}: the loaded page's image")
        open_page(driver, port, "?template=3&text=GO")
        type_text(driver, text)
        driver.find_element(By.ID, "refresh").click()
        wait(driver, lambda d: d.find_element(By.ID, "embed-html").get_attribute("value")
             .endswith(f'alt="{html.escape(text).replace("&#x27;", "&#39;")}">'),
             f"{text!r} in the embed box")
        check(embedded(port, driver, text) == loaded,
              f"{text!r}: composed and loaded give other URLs")


def chosen_colours(port, driver, _):
    """With a chosen bar colour the preview, the title and the embed box name it."""
    open_page(driver, port, "?template=3&text=&bar=1&color=%23336699")
    alt = driver.find_element(By.ID, "preview").get_attribute("alt")
    check(alt == "出来上がり: 指定色 #336699", f"the preview's alt: {alt!r}")
    tag = driver.find_element(By.ID, "embed-html").get_attribute("value")
    check(tag.endswith('alt="指定色 #336699">'), f"the tag: {tag!r}")
    check(driver.title == "指定色 #336699 - Corvane Button Editor", f"title {driver.title!r}")
    # Chosen in place: the colour picker, then 更新.
    open_page(driver, port, "?template=3&text=GO")
    driver.find_element(By.ID, "ink").click()
    driver.execute_script("document.getElementById('text-color').value = '#ffffff';")
    driver.find_element(By.ID, "refresh").click()
    wait(driver, lambda d: d.find_element(By.ID, "preview").get_attribute("alt") ==
         "出来上がり: 明るい琥珀色、文字色 #FFFFFF「GO」", "the alt of a chosen text colour")
    check(fetched(port, preview_shown(driver)) ==
          rendered("--template", "3", "--text-color", "#FFFFFF", "--text", "GO"),
          "the chosen text colour's preview")


def page_state(driver):
    """What the page shows: the controls, every message, the picture and its outputs."""
    return driver.execute_script("""
        const value = id => document.getElementById(id).value;
        const on = id => document.getElementById(id).checked;
        const attr = (id, name) => document.getElementById(id).getAttribute(name);
        const checked = document.querySelector('input[name=template]:checked');
        return {
            template: checked ? checked.value : null, text: value('text'),
            bar: on('bar'), color: value('color'), ink: on('ink'),
            textColor: value('text-color'), scale: value('scale'),
            transparent: on('transparent'),
            messages: [...document.querySelectorAll('.field-message, #message')]
                .map(e => e.id + ': ' + e.textContent),
            invalid: [...document.querySelectorAll('[aria-invalid]')].map(e => e.id),
            preview: attr('preview', 'src'), alt: attr('preview', 'alt'),
            save: attr('save', 'href'), savePng: attr('save-png', 'href'),
            html: value('embed-html'), markdown: value('embed-markdown'),
            title: document.title,
        };""")


# URLs that the rules refuse in part or read in a way of their own.
HOSTILE_URLS = ["?template=99&text=GO", "?template=3&text=%ZZ", "?template=3&text=A%09B",
                "?template=3&text=A%00B", "?template=3&text=A%0D%0AB", "?template=3&text=%7F",
                "?template=3&text=ABCDEF", "?template=3&text=GO&scale=1e1",
                "?template=3&text=GO&scale=016", "?template=3&text=GO&bar=1&color=zz",
                "?template=3&text=GO&bar=1&color=336699", "?template=-1&text=GO",
                "?template=3&text=%C3", "?template=03&text=a+b", "?text=GO",
                "?template=3&text=GO&text=NO", "?template=3&text=%F0%9F%98%80BCDE"]
LOADED = {}  # URL: the state the page showed on load, for the page without scripts


def one_reading(port, driver, _):
    """A URL shows one state, whether it is loaded or reached with the back button."""
    for query in HOSTILE_URLS:
        open_page(driver, port, query)
        loaded = page_state(driver)
        LOADED[query] = loaded
        if "%09" in query or "%00" in query or "%0D" in query or "%7F" in query:
            check(loaded["preview"] is None and "制御文字" in " ".join(loaded["messages"]),
                  f"{query}: a control character is drawn or not said: {loaded}")
        open_page(driver, port, "?template=1&text=X")
        driver.execute_script("history.pushState(null, '', arguments[0]);"
                              "history.pushState(null, '', '?template=2&text=Y');", query)
        driver.back()
        try:
            wait(driver, lambda d: page_state(d) == loaded, f"{query} after the back button")
        except TestFailure:
            raise TestFailure(f"{query}: loaded {loaded}\n  after back {page_state(driver)}")


def bad_fields(port, driver, _):
    """A bad field keeps what was typed, says why beside it and composes nothing; the good
    fields stay. 倍率 takes whole numbers from 1 to 16 alone, and says so at once."""
    open_page(driver, port, "?template=3&text=GO")
    before = page_state(driver)
    scale = driver.find_element(By.ID, "scale")
    for typed, good in (("1e1", False), ("0", False), ("17", False), ("1.5", False),
                        (" 2", False), ("", False), ("16", True), ("1", True)):
        scale.send_keys(Keys.CONTROL, "a")
        scale.send_keys(Keys.DELETE)
        if typed:
            scale.send_keys(typed)
        message = driver.find_element(By.ID, "scale-message").text
        check(bool(message) != good, f"倍率 {typed!r}: the message is {message!r}")
        if not good:
            check(message == "倍率は 1 から 16 の整数で入力してください。",
                  f"倍率 {typed!r}: {message!r}")
    scale.send_keys(Keys.CONTROL, "a")
    scale.send_keys("1e1")
    driver.find_element(By.ID, "refresh").click()
    wait(driver, lambda d: d.find_element(By.ID, "scale-message").text ==
         '倍率 "1e1" は 1 から 16 の整数ではありません。', "the server's word on 1e1")
    now = page_state(driver)
    check(now["template"] == "3" and now["text"] == "GO" and now["scale"] == "1e1"
          and now["invalid"] == ["scale"], f"the fields after 1e1: {now}")
    for key in ("preview", "alt", "save", "html", "markdown", "title"):
        check(now[key] == before[key], f"1e1 changed the {key}: {now[key]!r}")
    check(urllib.parse.urlsplit(driver.current_url).query == "template=3&text=GO",
          f"1e1 changed the URL: {driver.current_url}")
    scale.send_keys(Keys.CONTROL, "a")
    scale.send_keys("16")
    driver.find_element(By.ID, "refresh").click()
    wait(driver, lambda d: 'width="1104"' in d.find_element(By.ID, "embed-html")
         .get_attribute("value"), "the 16x tag")
    check(page_state(driver)["invalid"] == [] and
          not driver.find_element(By.ID, "scale-message").text, "16 still refused")

    # Too long a text in the URL: template and text as given, nothing composed.
    open_page(driver, port, "?template=3&text=ABCDEF&scale=2")
    state = page_state(driver)
    check(state["template"] == "3" and state["text"] == "ABCDEF" and state["scale"] == "2"
          and state["preview"] is None and state["save"] is None and state["html"] == ""
          and state["invalid"] == ["text"], f"a six-character URL: {state}")
    check(driver.find_element(By.ID, "text-message").text ==
          '文字は 5 文字までです ("ABCDEF" は 6 文字)。', "the text's message")
    refused_template(port, driver)


def refused_template(port, driver):
    """A refused template, which no option can show, stays refused at 更新 (no other
    template in its place) until an option is chosen."""
    open_page(driver, port, "?template=99&text=GO")
    type_text(driver, "NEW")
    driver.find_element(By.ID, "refresh").click()
    wait(driver, lambda d: "99" in d.find_element(By.ID, "template-message").text
         and d.find_element(By.ID, "text").get_attribute("value") == "NEW"
         and d.find_element(By.ID, "preview").get_attribute("src") is None,
         "template 99 still refused after 更新")
    choose_template(driver, 2)
    driver.find_element(By.ID, "refresh").click()
    shown = wait(driver, lambda d: "text=NEW" in (preview_src(d) or "") and preview_shown(d),
                 "the preview once a template is chosen")
    check(fetched(port, shown) == rendered("--template", "2", "--text", "NEW"),
          "the chosen template's preview")
    check(not driver.find_element(By.ID, "template-message").text, "the message stayed")


def stopped_server(port, driver, _):
    """A server that has gone: said in Japanese; the picture, URL and embed box stay."""
    with Server(server_binary) as own:
        open_page(driver, own.port, "?template=4&text=UP")
        preview_shown(driver)
        before = page_state(driver)
        url = driver.current_url
        check(own.stop() == 0, "the second server's exit")
        type_text(driver, "DOWN")
        driver.find_element(By.ID, "refresh").click()
        wait(driver, lambda d: d.find_element(By.ID, "message").text ==
             "サーバーに接続できません。出来上がりは前のままです。", "the message of 更新")
        now = page_state(driver)
        for key in ("preview", "alt", "save", "html", "markdown", "title"):
            check(now[key] == before[key], f"a failed 更新 changed the {key}: {now[key]!r}")
        check(driver.current_url == url, f"a failed 更新 changed the URL: {driver.current_url}")
        check(driver.execute_script("return document.getElementById('preview').naturalWidth")
              == 69, "the previous picture is gone")
        driver.find_element(By.ID, "save").click()
        wait(driver, lambda d: d.find_element(By.ID, "message").text ==
             "サーバーに接続できません。保存できませんでした。", "the message of 出力")


def dark_theme(port, driver, _):
    """Under a dark desktop theme the face turns dark and every caption keeps 4.5:1; the
    button's own pixels stay the same."""
    open_page(driver, port, "?template=8&text=WARP")
    preview_shown(driver)
    light = driver.find_element(By.ID, "preview").screenshot_as_png
    light_face = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    dark_scheme(driver, True)
    try:
        dark_face = driver.execute_script(
            "return getComputedStyle(document.body).backgroundColor")
        check(dark_face != light_face, f"no dark face: {dark_face}")
        check(driver.find_element(By.ID, "preview").screenshot_as_png == light,
              "the dark theme changed the button's pixels")
        labels_and_contrast(port, driver, None)
    finally:
        dark_scheme(driver, False)


def dark_scheme(driver, on):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": [
        {"name": "prefers-color-scheme", "value": "dark" if on else "light"}]})


def page_words(port, driver, _):
    """The page's title names the button, it has a description, and its announcements are
    Japanese, in a status region: done in the success colour, a fault in the error one."""
    open_page(driver, port, "?template=3&text=GO")
    check(driver.title == "明るい琥珀色「GO」 - Corvane Button Editor", f"title {driver.title!r}")
    description = driver.execute_script(
        "const m = document.querySelector('meta[name=description]'); return m && m.content;")
    check(description and "ボタン" in description, f"the description: {description!r}")
    check(driver.find_element(By.ID, "message").get_attribute("role") == "status",
          "the announcements are no status")
    allow_clipboard(driver, port)
    driver.find_element(By.ID, "copy-markdown").click()
    wait(driver, lambda d: d.find_element(By.ID, "message").text == "コピーしました。", "the copy")
    done = driver.execute_script(
        "return getComputedStyle(document.getElementById('message')).color")
    open_page(driver, port, "?template=3&text=ABCDEF")
    fault = driver.execute_script(
        "return getComputedStyle(document.getElementById('message')).color")
    check(done != fault and done == "rgb(23, 99, 26)" and fault == "rgb(160, 0, 0)",
          f"success in {done}, a fault in {fault}")


AXE_SIZES = [(1280, 800), (375, 667), (320, 640)]


def axe(port, driver, _):
    """axe-core finds no WCAG 2.1 A or AA violation at three widths, light and dark, with a
    button composed and with a field to fix."""
    with open(axe_script, encoding="utf-8") as file:
        source = file.read()
    found = []
    try:
        for width, height in AXE_SIZES:
            viewport(driver, width, height)
            for dark in (False, True):
                dark_scheme(driver, dark)
                for query in ("?template=8&text=WARP", "?template=3&text=ABCDEF"):
                    open_page(driver, port, query)
                    driver.execute_script(source)
                    result = driver.execute_async_script(
                        "axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', "
                        "'wcag2aa', 'wcag21a', 'wcag21aa']}}).then(r => arguments[0]("
                        "{violations: r.violations.map(v => v.id + ': ' + v.nodes.map("
                        "n => n.target.join(' ')).join(', ')), passes: r.passes.length}),"
                        " e => arguments[0]({error: '' + e}));")
                    check("error" not in result, f"axe: {result}")
                    check(result["passes"] > 10, f"axe checked too little: {result}")
                    where = f"{width}x{height} {'dark' if dark else 'light'} {query}"
                    found += [f"{where}: {v}" for v in result["violations"]]
                    if query.endswith("WARP"):
                        driver.save_screenshot(os.path.join(
                            work_dir, f"axe-{width}x{height}-{'dark' if dark else 'light'}.png"))
    finally:
        dark_scheme(driver, False)
        full_viewport(driver)
    check(not found, "axe-core's violations:\n  " + "\n  ".join(found))


def relative_luminance(rgb):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(first, second):
    lighter, darker = sorted((relative_luminance(first), relative_luminance(second)),
                             reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def labels_and_contrast(port, driver, _):
    """Every control has a name, every image an alt, and every caption 4.5:1 against what
    lies behind it."""
    open_page(driver, port)
    unnamed = driver.execute_script(
        "return [...document.querySelectorAll('input, textarea, select')]"
        ".filter(e => e.labels.length === 0 && !e.getAttribute('aria-label'))"
        ".map(e => e.outerHTML);")
    check(not unnamed, f"controls without a label: {unnamed}")
    no_alt = driver.execute_script(
        "return [...document.images].filter(i => !i.hasAttribute('alt')).map(i => i.outerHTML);")
    check(not no_alt, f"images without alt: {no_alt}")
    empty = driver.execute_script(
        "return [...document.querySelectorAll('button, a')].filter(e => !e.textContent.trim())"
        ".map(e => e.outerHTML);")
    check(not empty, f"buttons without a caption: {empty}")
    # The template options are named by their colour, read from their label.
    names = driver.execute_script(
        "return [...document.querySelectorAll('input[name=template]')]"
        ".map(e => e.labels[0].textContent.trim());")
    check(names[2] == "オレンジ" and names[11] == "真っ赤" and all(names), f"names: {names}")

    pairs = driver.execute_script("""
        const parse = c => c.match(/[\\d.]+/g).map(Number);
        const behind = e => {
            for (; e; e = e.parentElement) {
                const c = parse(getComputedStyle(e).backgroundColor);
                if (c.length < 4 || c[3] > 0) return c.slice(0, 3);
            }
            return [255, 255, 255];
        };
        return [...document.querySelectorAll('h1, h2, legend, label, button, a, p')]
            .filter(e => !e.hidden && e.textContent.trim() && e.getClientRects().length
                         && !e.classList.contains('visually-hidden'))
            .map(e => [e.textContent.trim().slice(0, 20),
                       parse(getComputedStyle(e).color).slice(0, 3), behind(e)]);
    """)
    check(len(pairs) > 10, f"too few captions found: {pairs}")
    low = [(text, round(contrast(fg, bg), 2)) for text, fg, bg in pairs if contrast(fg, bg) < 4.5]
    check(not low, f"captions below 4.5:1: {low}")


def print_layout(port, driver, _):
    """The print style sheet leaves the button alone, 51.75 x 17.25 pt at the top left, and
    no room for the browser's own header and footer (title, address, date, page number)."""
    open_page(driver, port)
    printed = driver.execute_cdp_cmd("Page.printToPDF", {"displayHeaderFooter": True})
    pdf = os.path.join(work_dir, "printed.pdf")
    with open(pdf, "wb") as file:
        file.write(base64.b64decode(printed["data"]))
    text = subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True,
                          text=True, timeout=60).stdout
    check(text.strip("\f\n") == "", f"printed beside the button: {text!r}")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    try:
        box = driver.execute_script(
            "const r = document.getElementById('preview').getBoundingClientRect();"
            "return [r.left + scrollX, r.top + scrollY, r.width, r.height];")
        # 51.75 pt = 69 CSS pixels.
        check(box == [0, 0, 69, 23], f"the printed button's box: {box}")
        visible = driver.execute_script(
            "return [...document.body.querySelectorAll('*')]"
            ".filter(e => e.id !== 'preview' && e.getClientRects().length"
            "        && getComputedStyle(e).visibility === 'visible').map(e => e.tagName);")
        check(not visible, f"printed beside the button: {visible}")
    finally:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})


def without_scripts(port, driver, _):
    """With scripts off the form composes by submitting, and デフォルト too."""
    open_page(driver, port)
    check(driver.find_element(By.ID, "print").get_attribute("hidden") is not None,
          "印刷 shows without the script that runs it")
    choose_template(driver, 6)
    type_text(driver, "FORM")
    driver.find_element(By.ID, "refresh").click()
    wait(driver, lambda d: "text=FORM" in d.current_url, "the submitted form")
    check(fetched(port, preview_shown(driver)) == rendered("--template", "6", "--text", "FORM"),
          "the form's preview")
    check(driver.find_element(By.CSS_SELECTOR, "input[name=template][value='6']").is_selected(),
          "the form's answer lost the template")
    bmp = driver.find_element(By.ID, "save").get_attribute("href")
    check(fetched(port, bmp) == rendered("--template", "6", "--text", "FORM", format="bmp"),
          "the form's 出力 link")
    driver.find_element(By.ID, "default-text").click()
    wait(driver, lambda d: "action=default" in d.current_url, "the form's デフォルト")
    check(driver.find_element(By.ID, "text").get_attribute("value") == "ABCDE" and
          fetched(port, preview_shown(driver)) == rendered("--template", "6", "--text", "ABCDE"),
          "the form's デフォルト")
    # Colour options, through the form alone.
    open_page(driver, port, "?template=1&text=C&bar=1&color=%23336699&ink=1"
              "&text-color=%23FFFFFF&scale=2")
    check(fetched(port, preview_shown(driver)) ==
          rendered("--color", "#336699", "--text-color", "#FFFFFF", "--text", "C"),
          "the form's colours")
    refused_template(port, driver)
    # The box takes five UTF-16 units here (the script counts characters).
    type_text(driver, "ABCDEFG")
    check(driver.find_element(By.ID, "text").get_attribute("value") == "ABCDE",
          "the form's text box takes more than five")
    # Every URL shows what it shows with scripts (the embed box aside, whose URLs the script
    # makes absolute).
    check(len(LOADED) == len(HOSTILE_URLS), "the URLs were not loaded with scripts")
    for query, loaded in LOADED.items():
        open_page(driver, port, query)
        state = page_state(driver)
        for key in ("html", "markdown"):
            del state[key], loaded[key]
        check(state == loaded, f"{query} without scripts: {state}\n  with scripts: {loaded}")


def screenshot(driver, port, path):
    open_page(driver, port, "?template=8&text=WARP")
    preview_shown(driver)
    wait(driver, lambda d: d.execute_script(
        "return [...document.images].every(i => i.complete && i.naturalWidth > 0)"),
        "every picture")
    driver.save_screenshot(path)


def main():
    downloads = os.path.join(work_dir, "downloads")
    os.makedirs(downloads, exist_ok=True)
    failures = []
    with Server(server_binary) as server:
        port = server.port
        groups = [
            ("scripts", dict(downloads=downloads, size=SCREENSHOT_SIZE),
             [compose_and_keep, default_text, text_rules, save_bitmap, embed_and_share,
              hostile_text, keyboard, labels_and_contrast, print_layout, reflow, embed_texts,
              chosen_colours, one_reading, bad_fields, stopped_server, dark_theme, page_words,
              axe]),
            ("no-scripts", dict(scripts=False), [without_scripts]),
        ]
        for name, options, cases in groups:
            driver = start_browser(work_dir, name, **options)
            try:
                for case in cases:
                    started = time.monotonic()
                    try:
                        case(port, driver, downloads)
                        print(f"ok   {case.__name__} ({time.monotonic() - started:.1f} s)")
                    except Exception:
                        failures.append(case.__name__)
                        print(f"FAIL {case.__name__}\n{traceback.format_exc()}")
                if name == "scripts":
                    screenshot(driver, port, os.path.join(work_dir, "page-1x.png"))
                    # Nothing the page does breaks its own policy or fails to load, but for
                    # the server that the stopped-server case stops.
                    errors = [entry["message"] for entry in driver.get_log("browser")
                              if entry["level"] == "SEVERE"
                              and "ERR_CONNECTION_REFUSED" not in entry["message"]]
                    if errors:
                        failures.append("console")
                        print("FAIL console:", *errors, sep="\n  ")
            finally:
                driver.quit()
        driver = start_browser(work_dir, "scale-2", scale=2, size=SCREENSHOT_SIZE)
        try:
            screenshot(driver, port, os.path.join(work_dir, "page-2x.png"))
        finally:
            driver.quit()
        status = server.stop()
        check(status == 0, f"the server ended with {status}")
    print("screenshots:", os.path.join(work_dir, "page-1x.png"), os.path.join(work_dir, "page-2x.png"))
    if failures:
        print("failed:", " ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
