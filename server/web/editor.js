// The editor in place: composes through the service's own routes without reloading, keeps
// the composed state in the URL (so it can be shared and the back button works) and holds
// the text box to the desktop's rules. Without this script the form does the same by
// submitting.

const DEFAULT_TEMPLATE = 11;
const DEFAULT_TEXT = "ABCDE";
const MAX_CHARACTERS = 5;

const form = document.getElementById("editor");
const textBox = document.getElementById("text");
const preview = document.getElementById("preview");
const message = document.getElementById("message");
// The templates' colours as the desktop names them: the page's own names of the options.
const COLOUR_NAMES = [...form.querySelectorAll("input[name=template]")]
    .map((option) => option.labels[0].textContent.trim());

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

// --- The state: what the URL holds and what the preview shows.

function hex(colour) {
    return colour.replace(/^#/, "").toUpperCase();
}

// The state a query names; the server reads the same fields the same way.
function stateFromQuery(query) {
    const fields = new URLSearchParams(query);
    if ([...fields.keys()].length === 0)
        return { template: DEFAULT_TEMPLATE, text: DEFAULT_TEXT, bar: null, ink: null,
                 scale: 1, transparent: false };
    const template = Number.parseInt(fields.get("template") ?? "", 10);
    const scale = Number.parseInt(fields.get("scale") ?? "1", 10);
    const colour = (name, switchName) =>
        fields.get(switchName) === "1" && /^#?[0-9A-Fa-f]{6}$/.test(fields.get(name) ?? "")
            ? hex(fields.get(name)) : null;
    return {
        template: template >= 0 && template < COLOUR_NAMES.length ? template : DEFAULT_TEMPLATE,
        text: fields.get("action") === "default" ? DEFAULT_TEXT
                                                 : leftCharacters(fields.get("text") ?? "",
                                                                  MAX_CHARACTERS),
        bar: colour("color", "bar"),
        ink: colour("text-color", "ink"),
        scale: scale >= 1 && scale <= 16 ? scale : 1,
        transparent: fields.get("transparent") === "1",
    };
}

function stateFromControls() {
    const checked = form.querySelector("input[name=template]:checked");
    return stateFromQuery(new URLSearchParams([
        ["template", checked ? checked.value : String(DEFAULT_TEMPLATE)],
        ["text", textBox.value],
        ...(form.elements.bar.checked ? [["bar", "1"], ["color", form.elements.color.value]] : []),
        ...(form.elements.ink.checked
                ? [["ink", "1"], ["text-color", form.elements["text-color"].value]] : []),
        ["scale", form.elements.scale.value],
        ...(form.elements.transparent.checked ? [["transparent", "1"]] : []),
    ]));
}

// The page's own URL for a state.
function pageQuery(state) {
    const fields = new URLSearchParams({ template: state.template, text: state.text });
    if (state.bar)
        fields.append("bar", "1"), fields.append("color", state.bar);
    if (state.ink)
        fields.append("ink", "1"), fields.append("text-color", state.ink);
    if (state.scale !== 1)
        fields.append("scale", state.scale);
    if (state.transparent)
        fields.append("transparent", "1");
    return "?" + fields.toString();
}

// The image routes' query for a state, in the service's order.
function imageQuery(state, { sized = false, transparent = false } = {}) {
    const fields = [];
    fields.push(state.bar ? "color=" + state.bar : "template=" + state.template);
    if (state.text)
        fields.push("text=" + encodeURIComponent(state.text));
    if (state.ink && state.ink !== "000000")
        fields.push("text-color=" + state.ink);
    if (sized && state.scale !== 1)
        fields.push("scale=" + state.scale);
    if (transparent && state.transparent)
        fields.push("transparent=1");
    return fields.join("&");
}

function previewName(state) {
    let name = "出来上がり: " + COLOUR_NAMES[state.template];
    if (state.text)
        name += "「" + state.text + "」";
    return name;
}

function escapeMarkdown(text) {
    return text.replace(/[\\[\]()*_`<>!#]/g, "\\$&");
}

function escapeHtml(text) {
    const references = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
    return text.replace(/[&<>"']/g, (c) => references[c]);
}

// Shows `state` in the controls, the preview, the outputs and the embed box.
function showState(state) {
    form.querySelector(`input[name=template][value="${state.template}"]`).checked = true;
    textBox.value = acceptedText = state.text;
    form.elements.bar.checked = state.bar !== null;
    if (state.bar)
        form.elements.color.value = "#" + state.bar.toLowerCase();
    form.elements.ink.checked = state.ink !== null;
    if (state.ink)
        form.elements["text-color"].value = "#" + state.ink.toLowerCase();
    form.elements.scale.value = state.scale;
    form.elements.transparent.checked = state.transparent;

    preview.src = "button.png?" + imageQuery(state);
    preview.alt = previewName(state);
    document.getElementById("save").href =
        "button.bmp?" + imageQuery(state, { sized: true }) + "&download=button.bmp";
    document.getElementById("save-png").href =
        "button.png?" + imageQuery(state, { sized: true, transparent: true }) +
        "&download=button.png";
    // Relative to the page, which may sit under a proxy's path prefix.
    const image = new URL("button.png?" + imageQuery(state, { sized: true, transparent: true }),
                          location.href).href;
    const alt = state.text || COLOUR_NAMES[state.template];
    document.getElementById("embed-html").value =
        `<img src="${escapeHtml(image)}" width="${69 * state.scale}" ` +
        `height="${23 * state.scale}" alt="${escapeHtml(alt)}">`;
    document.getElementById("embed-markdown").value = `![${escapeMarkdown(alt)}](${image})`;
}

// 更新 (and Enter in the text box): the controls' state becomes the preview and the URL.
function refresh() {
    const state = stateFromControls();
    showState(state);
    message.textContent = "";
    const query = pageQuery(state);
    if (query !== location.search)
        history.pushState(null, "", query);
}

form.addEventListener("submit", (event) => {
    event.preventDefault();
    // デフォルト puts the default text back and composes, as on the desktop.
    if (event.submitter && event.submitter.value === "default")
        textBox.value = acceptedText = DEFAULT_TEXT;
    refresh();
});

window.addEventListener("popstate", () => showState(stateFromQuery(location.search)));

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
            message.textContent = "コピーしました。";
        } catch {
            document.getElementById(box).select();
            message.textContent = "選択しました。Ctrl+C でコピーできます。";
        }
    });
}

// The server filled the controls in for the URL's state; the embed box gets the name of this
// server, which only the browser knows for sure.
showState(stateFromControls());
