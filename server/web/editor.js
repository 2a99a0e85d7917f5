// The editor in place: composes without reloading, keeps the composed state in the URL (so it
// can be shared and the back button works) and holds the text box to the desktop's rules.
// Without this script the form does the same by submitting.
//
// The server alone reads a state: for 更新 and for the back button the script asks it for
// the page of the new state (as the form would) and takes the controls, messages, preview,
// links and embed box from its answer, so a URL shows the same whichever way it is reached.
// Every URL is relative to the page, which may sit under a proxy's path prefix.

const form = document.getElementById("editor");
const textBox = document.getElementById("text");
const scaleBox = document.getElementById("scale");
const preview = document.getElementById("preview");
const message = document.getElementById("message");

// The box counts characters itself (a surrogate pair once); the attribute, which counts
// UTF-16 units, is for the page without scripts. The server gives the editor's limit there.
const MAX_CHARACTERS = Number(textBox.getAttribute("maxlength"));
textBox.removeAttribute("maxlength");

// --- The text box: at most five characters (a surrogate pair counts as one), and none of
// those that typing never enters (controls such as a tab), pasted or typed.

const UNTYPABLE = /[\p{Cc}\p{Cs}\p{Cn}]/gu;

function characters(text) {
    return Array.from(text);
}

function leftCharacters(text, count) {
    return characters(text).slice(0, Math.max(count, 0)).join("");
}

// What an edit that turned `previous` into `edited` leaves: an insertion that does not fit
// keeps only its first characters that do, as the desktop's box does.
function fit(previous, edited) {
    if (characters(edited).length <= MAX_CHARACTERS)
        return { text: edited, cursor: edited.length };
    const shorter = Math.min(previous.length, edited.length);
    let prefix = 0;
    while (prefix < shorter && previous[prefix] === edited[prefix])
        ++prefix;
    if (prefix > 0 && /[\uD800-\uDBFF]/.test(edited[prefix - 1]))
        --prefix;
    let suffix = 0;
    while (suffix < shorter - prefix &&
           previous[previous.length - 1 - suffix] === edited[edited.length - 1 - suffix])
        ++suffix;
    if (suffix > 0 && /[\uDC00-\uDFFF]/.test(edited[edited.length - suffix]))
        --suffix;
    const head = edited.slice(0, prefix);
    const tail = edited.slice(edited.length - suffix);
    const room = MAX_CHARACTERS - characters(head).length - characters(tail).length;
    if (room < 0) {
        const kept = leftCharacters(edited, MAX_CHARACTERS);
        return { text: kept, cursor: kept.length };
    }
    const kept = leftCharacters(edited.slice(prefix, edited.length - suffix), room);
    return { text: head + kept + tail, cursor: head.length + kept.length };
}

let acceptedText = textBox.value;

// A typed or pasted insertion is judged before the browser makes it, since a single-line box
// would otherwise turn a pasted line end into a space.
textBox.addEventListener("beforeinput", (event) => {
    // Text still being composed (an input method's) is judged once it is committed, and a
    // drop, which lands away from the cursor, once it is in.
    if (!["insertText", "insertFromPaste"].includes(event.inputType) || event.isComposing)
        return;
    const insertion = event.data ?? event.dataTransfer?.getData("text/plain") ?? "";
    const start = textBox.selectionStart ?? textBox.value.length;
    const end = textBox.selectionEnd ?? start;
    const previous = textBox.value;
    const edited = previous.slice(0, start) + insertion.replace(UNTYPABLE, "") + previous.slice(end);
    const fitted = fit(previous, edited);
    if (fitted.text === previous.slice(0, start) + insertion + previous.slice(end))
        return;
    event.preventDefault();
    textBox.value = acceptedText = fitted.text;
    textBox.setSelectionRange(fitted.cursor, fitted.cursor);
});

// What reached the box some other way (an input method, autofill, a drop): held to the same
// rules once it is there.
function holdToRules() {
    const cursor = textBox.selectionStart ?? textBox.value.length;
    const before = textBox.value.slice(0, cursor).replace(UNTYPABLE, "");
    const edited = before + textBox.value.slice(cursor).replace(UNTYPABLE, "");
    const fitted = fit(acceptedText, edited);
    const position = fitted.text === edited ? before.length : fitted.cursor;
    if (fitted.text !== textBox.value) {
        textBox.value = fitted.text;
        textBox.setSelectionRange(position, position);
    }
    acceptedText = fitted.text;
}

textBox.addEventListener("input", (event) => {
    if (!event.isComposing)
        holdToRules();
});
textBox.addEventListener("compositionend", holdToRules);

// --- 倍率: a whole number from 1 to 16, said at once when something else is typed. The
// server's rule decides at 更新; this only tells early.

const scaleMessage = document.getElementById("scale-message");
scaleBox.addEventListener("input", () => {
    const value = scaleBox.value;
    const whole = /^[0-9]+$/.test(value) && Number(value) >= 1 && Number(value) <= 16;
    scaleMessage.textContent = whole ? "" : "倍率は 1 から 16 の整数で入力してください。";
    if (whole)
        scaleBox.removeAttribute("aria-invalid");
    else
        scaleBox.setAttribute("aria-invalid", "true");
});

// --- Announcements: what went wrong in the error colour, what was done in the success one.

function announce(text, kind = "error") {
    message.textContent = text;
    message.classList.toggle("success", kind === "success");
}

// --- The state, as the server reads it.

// The page's address for `query`, relative to this page.
function pageAddress(query) {
    return new URL(query ? "?" + query : "?", location.href);
}

// The server's page for `address`, as a document; null when the server cannot be reached.
async function serverPage(address) {
    try {
        const response = await fetch(address, { headers: { Accept: "text/html" } });
        if (!response.ok)
            return null;
        return new DOMParser().parseFromString(await response.text(), "text/html");
    } catch {
        return null;
    }
}

// Percent-encodes what CommonMark or HTML could take as syntax in a link destination
// (parentheses, brackets, a backslash, quotes, '&' that could start an entity), for the
// page's own address (the server has already encoded the button's query).
function linkSafe(url) {
    return url.replace(/[^A-Za-z0-9\-._~:/?#@!$*+,;=%]/g,
                       (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0"));
}

function escapeHtml(text) {
    const references = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
    return text.replace(/[&<>"']/g, (c) => references[c]);
}

// The embed box's URLs, relative in the server's snippets, made absolute from the page's
// own address.
function absoluteEmbed(html, markdown) {
    const base = linkSafe(new URL(".", location.href).href);
    return {
        html: html.replace(/^<img src="/, '<img src="' + escapeHtml(base)),
        markdown: markdown.replace(/\]\((?=button\.png\?)/, "](" + base),
    };
}

function showEmbed(html, markdown) {
    const absolute = absoluteEmbed(html, markdown);
    document.getElementById("embed-html").value = absolute.html;
    document.getElementById("embed-markdown").value = absolute.markdown;
}

const CONTROL_IDS = ["text", "bar", "color", "ink", "text-color", "scale", "transparent"];
const MESSAGE_IDS = ["template-message", "text-message", "color-message", "text-color-message",
                     "scale-message", "transparent-message"];

function copyAttribute(target, source, name) {
    if (source.hasAttribute(name))
        target.setAttribute(name, source.getAttribute(name));
    else
        target.removeAttribute(name);
}

// Takes the controls and their messages from the server's page `page`, and, when
// `composed`, the preview, the links, the embed box and the title too.
function showPage(page, { composed }) {
    const own = (id) => page.getElementById(id);
    // A refused template goes with the form again until an option is chosen.
    document.getElementById("template-given")?.remove();
    if (own("template-given"))
        form.prepend(document.importNode(own("template-given")));
    for (const option of form.querySelectorAll("input[name=template][type=radio]"))
        option.checked = page.querySelector(`input[type=radio][value="${option.value}"]`)
            .hasAttribute("checked");
    for (const id of CONTROL_IDS) {
        const control = document.getElementById(id);
        if (control.type === "checkbox")
            control.checked = own(id).hasAttribute("checked");
        else
            control.value = own(id).getAttribute("value");
        copyAttribute(control, own(id), "aria-invalid");
    }
    acceptedText = textBox.value;
    for (const id of MESSAGE_IDS)
        document.getElementById(id).textContent = own(id).textContent;
    announce(own("message").textContent);
    if (!composed)
        return;
    for (const name of ["src", "alt"])
        copyAttribute(preview, own("preview"), name);
    for (const id of ["save", "save-png"]) {
        for (const name of ["href", "download", "aria-disabled"])
            copyAttribute(document.getElementById(id), own(id), name);
    }
    showEmbed(own("embed-html").value, own("embed-markdown").value);
    document.title = page.title;
    form.dataset.query = page.getElementById("editor").dataset.query;
    form.dataset.composed = page.getElementById("editor").dataset.composed;
}

// Whether the picture at `address` can be shown; the previous one stays until it can.
async function pictureLoads(address) {
    if (!address)
        return true;
    const picture = new Image();
    picture.src = new URL(address, location.href).href;
    try {
        await picture.decode();
        return true;
    } catch {
        return false;
    }
}

const UNREACHABLE = "サーバーに接続できません。出来上がりは前のままです。";

// Only the last request for a state is shown: an earlier answer that arrives late is dropped.
let latestRequest = 0;

// 更新, デフォルト (and Enter in the text box): what the controls hold, read by the server,
// becomes the preview and the URL; a field to fix is said beside it and nothing is composed.
async function compose(action) {
    const fields = new URLSearchParams(new FormData(form));
    fields.set("action", action);
    const request = ++latestRequest;
    const page = await serverPage(pageAddress(fields.toString()));
    if (request !== latestRequest)
        return;
    if (!page) {
        announce(UNREACHABLE);
        return;
    }
    const composed = page.getElementById("editor").dataset.composed === "true";
    const loads = !composed || await pictureLoads(page.getElementById("preview").getAttribute("src"));
    if (request !== latestRequest)
        return;
    if (!loads) {
        announce(UNREACHABLE);
        return;
    }
    showPage(page, { composed });
    if (!composed)
        return;
    const query = "?" + form.dataset.query;
    if (query !== location.search)
        history.pushState(null, "", pageAddress(form.dataset.query));
}

form.addEventListener("submit", (event) => {
    event.preventDefault();
    compose(event.submitter && event.submitter.value === "default" ? "default" : "refresh");
});

// Back and forward: the server reads the URL, as it did when the page was loaded.
window.addEventListener("popstate", async () => {
    const request = ++latestRequest;
    const page = await serverPage(location.href);
    if (request !== latestRequest)
        return;
    if (!page) {
        announce(UNREACHABLE);
        return;
    }
    showPage(page, { composed: true });
});

// --- The commands beside the preview.

// 出力 and PNG で保存 are links, so that they work without scripts: Space presses them as it
// presses a button, and a server that cannot be reached is said instead of a failed download.
for (const id of ["save", "save-png"]) {
    const link = document.getElementById(id);
    link.setAttribute("role", "button");
    let checked = false;
    link.addEventListener("keydown", (event) => {
        if (event.key === " ") {
            event.preventDefault();
            link.click();
        }
    });
    link.addEventListener("click", async (event) => {
        if (checked || !link.hasAttribute("href")) {
            checked = false;
            return;
        }
        event.preventDefault();
        try {
            const response = await fetch(link.href, { method: "HEAD" });
            if (!response.ok)
                throw new Error(String(response.status));
        } catch {
            announce("サーバーに接続できません。保存できませんでした。");
            return;
        }
        checked = true;
        link.click();
    });
}

// The templates show as two columns (0 to 5 down the left, 6 to 11 down the right): the
// left and right arrows move across them, up and down along one.
const ROWS = 6;
const options = [...form.querySelectorAll("input[name=template][type=radio]")];
for (const option of options) {
    option.addEventListener("keydown", (event) => {
        const index = options.indexOf(option);
        const step = { ArrowLeft: -ROWS, ArrowRight: ROWS }[event.key];
        if (!step)
            return;
        event.preventDefault();
        const target = options[(index + step + options.length) % options.length];
        target.checked = true;
        target.focus();
    });
}

// 印刷: the browser's print; the print style sheet leaves the button alone on the page.
const printButton = document.getElementById("print");
printButton.hidden = false;
printButton.addEventListener("click", () => window.print());

for (const [button, box] of [["copy-html", "embed-html"], ["copy-markdown", "embed-markdown"]]) {
    const copy = document.getElementById(button);
    copy.hidden = false;
    copy.addEventListener("click", async () => {
        const text = document.getElementById(box).value;
        try {
            await navigator.clipboard.writeText(text);
            announce("コピーしました。", "success");
        } catch {
            document.getElementById(box).select();
            announce("選択しました。Ctrl+C でコピーできます。", "success");
        }
    });
}

// The server filled the page in for the URL's state; the embed box gets this page's own
// address, which only the browser knows for sure.
showEmbed(document.getElementById("embed-html").value,
          document.getElementById("embed-markdown").value);
