#include "editorpage.h"

#include "buttonrequest.h"
#include "fieldquote.h"
#include "querystring.h"
#include "startbutton.h"
#include "templates.h"

#include <QHash>

#include <array>
#include <optional>

namespace corvane::server {

namespace {

// The page's fields that hold a value of their own, each with a message beside it.
enum class Field { Template, Text, Colour, TextColour, Scale, Transparent };
constexpr int kFieldCount = 6;
constexpr std::array<const char *, kFieldCount> kFieldNames{"template",   "text",  "color",
                                                            "text-color", "scale", "transparent"};
// The fields as the page's captions name them, for its messages.
constexpr std::array<const char *, kFieldCount> kFieldLabels{
    "背景の番号", "文字", "バーの色", "文字の色", "倍率", "角を透明にするの値"};

// A field as the query gives it: its bytes, and whether its escapes could be read.
struct FieldValue {
    bool given = false;
    QByteArray bytes;    // decoded; the raw bytes when an escape is broken
    bool broken = false; // a '%' not followed by two hexadecimal digits
};

struct PageState {
    ButtonRequest button; // scale 1, opaque: the preview
    int scale = 1;
    bool transparent = false;
    bool bar = false;
    bool ink = false;
    // What the user gave, shown again as given when it is refused.
    QString text = startText();
    QString scaleText = QStringLiteral("1");
    QString templateText;
    std::array<QString, kFieldCount> messages; // empty for a good field
    bool composed = true;                      // every field is good, so there is a button to show
};

QString decodedText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes); // a bad sequence shows as U+FFFD
}

// The page's words for why a field's value is refused; `value` is what was given.
QString fieldMessage(Field field, const FieldValue &value, const RequestFault *fault)
{
    const QString label = QString::fromUtf8(kFieldLabels[int(field)]);
    const QString given = cli::quoteField(decodedText(value.bytes));
    if (value.broken)
        return QStringLiteral("%1 %2 には、16 進数 2 桁の続かない '%' があります。")
            .arg(label, given);
    if (fault && fault->problem == RequestProblem::NotUtf8)
        return QStringLiteral("%1が UTF-8 で書かれていません。").arg(label);
    switch (field) {
    case Field::Template:
        return QStringLiteral("%1 %2 は 0 から %3 の数ではありません。")
            .arg(label, given)
            .arg(kTemplateCount - 1);
    case Field::Text:
        if (fault && fault->problem == RequestProblem::TextControl)
            return QStringLiteral("%1 %2 には制御文字 (タブ、改行など) があります。使えません。")
                .arg(label, given);
        return QStringLiteral("%1は %2 文字までです (%3 は %4 文字)。")
            .arg(label)
            .arg(kMaxTextLength)
            .arg(given)
            .arg(codePointCount(decodedText(value.bytes)));
    case Field::Colour:
    case Field::TextColour:
        return QStringLiteral("%1 %2 は #RRGGBB の形の色ではありません。").arg(label, given);
    case Field::Scale:
        return QStringLiteral("%1 %2 は 1 から 16 の整数ではありません。").arg(label, given);
    case Field::Transparent:
        return QStringLiteral("%1 %2 は 1 ではありません。").arg(label, given);
    }
    return {};
}

// The query's fields that the page knows, each read alone so that one bad field leaves the
// others; a repeated field counts as given last.
std::array<FieldValue, kFieldCount> readFields(QByteArrayView query, bool &bar, bool &ink,
                                               bool &restoreDefault, bool &anyField)
{
    std::array<FieldValue, kFieldCount> values;
    qsizetype start = 0;
    while (start <= query.size()) {
        qsizetype end = query.indexOf('&', start);
        if (end < 0)
            end = query.size();
        const QByteArrayView part = query.sliced(start, end - start);
        start = end + 1;
        if (part.isEmpty())
            continue;
        const qsizetype equals = part.indexOf('=');
        const QByteArrayView rawName = equals < 0 ? part : part.first(equals);
        const std::optional<QList<QueryField>> split = splitQuery(part);
        const std::optional<QList<QueryField>> name = splitQuery(rawName);
        if (!name || name->isEmpty())
            continue;
        anyField = true;
        const QByteArray &fieldName = name->constFirst().name;
        if (fieldName == "bar") {
            bar = split && split->constFirst().value == "1";
            continue;
        }
        if (fieldName == "ink") {
            ink = split && split->constFirst().value == "1";
            continue;
        }
        if (fieldName == "action") {
            restoreDefault = split && split->constFirst().value == "default";
            continue;
        }
        for (int i = 0; i < kFieldCount; ++i) {
            if (fieldName != kFieldNames[i])
                continue;
            FieldValue &value = values[i];
            value.given = true;
            value.broken = !split;
            value.bytes = split
                              ? split->constFirst().value
                              : (equals < 0 ? QByteArray() : part.sliced(equals + 1).toByteArray());
        }
    }
    return values;
}

// The state the page's fields name, each judged by the image routes' own rules.
PageState readState(QByteArrayView query)
{
    PageState state;
    state.button.templateIndex = kStartTemplate;
    state.button.text = startText();
    bool restoreDefault = false, anyField = false;
    std::array<FieldValue, kFieldCount> values =
        readFields(query, state.bar, state.ink, restoreDefault, anyField);
    FieldValue &text = values[int(Field::Text)];
    // No query at all is the editor at its start, with its start text.
    if (restoreDefault || !anyField)
        text = {true, startText().toUtf8(), false};
    state.text = decodedText(text.bytes);
    if (values[int(Field::Scale)].given)
        state.scaleText = decodedText(values[int(Field::Scale)].bytes);
    state.templateText = decodedText(values[int(Field::Template)].bytes);

    // Each field alone, in a query that needs nothing else from the user.
    const auto judge = [&](Field field, const QByteArray &prefix) -> std::optional<ButtonRequest> {
        const FieldValue &value = values[int(field)];
        QByteArray image = prefix + kFieldNames[int(field)] + '=' + percentEncoded(value.bytes);
        if (!value.broken) {
            const ParsedButtonRequest parsed = parseButtonRequest(ImageFormat::Png, image);
            if (const auto *request = std::get_if<ButtonRequest>(&parsed))
                return *request;
            state.messages[int(field)] =
                fieldMessage(field, value, &std::get<RequestFault>(parsed));
        } else {
            state.messages[int(field)] = fieldMessage(field, value, nullptr);
        }
        state.composed = false;
        return std::nullopt;
    };

    ButtonRequest &button = state.button;
    if (values[int(Field::Template)].given) {
        if (const auto read = judge(Field::Template, {}))
            button.templateIndex = read->templateIndex;
    }
    button.text = state.text;
    if (text.given && !judge(Field::Text, "template=0&"))
        button.text.clear();
    if (state.bar && values[int(Field::Colour)].given) {
        if (const auto read = judge(Field::Colour, {}))
            button.colours.bar = read->colours.bar;
    }
    if (state.ink && values[int(Field::TextColour)].given) {
        if (const auto read = judge(Field::TextColour, "template=0&"))
            button.colours.text = read->colours.text;
    }
    if (values[int(Field::Scale)].given) {
        if (const auto read = judge(Field::Scale, "template=0&"))
            state.scale = read->scale;
    }
    if (values[int(Field::Transparent)].given) {
        if (const auto read = judge(Field::Transparent, "template=0&"))
            state.transparent = read->transparent;
    }
    return state;
}

QString hexColour(QRgb colour)
{
    return u'#' + QString::number(colour & 0xFFFFFF, 16).rightJustified(6, u'0').toUpper();
}

// The bar's colour by its name, or by its value when the user chose it.
QString barName(const PageState &state)
{
    const ButtonRequest &button = state.button;
    if (button.colours.bar)
        return QStringLiteral("指定色 ") + hexColour(*button.colours.bar);
    return QString::fromUtf8(kTemplateColours[button.templateIndex].japaneseName);
}

// The button as the preview's text alternative and the page's title name it.
QString buttonName(const PageState &state)
{
    QString name = barName(state);
    if (state.button.colours.text)
        name += QStringLiteral("、文字色 ") + hexColour(*state.button.colours.text);
    if (!state.button.text.isEmpty())
        name += u'「' + state.button.text + u'」';
    return name;
}

// Markdown's own marks in the alt text would end it early, format it or stand for another
// character (an entity reference).
QString markdownEscaped(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        if (QStringView(u"\\[]()*_`<>!#&").contains(c))
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// The file name a download suggests: the template (or the bar's colour) and the text's
// letters, digits, '-' and '_', so that two buttons saved one after the other keep apart.
QString downloadName(const PageState &state, ImageFormat format)
{
    const ButtonRequest &button = state.button;
    QString name = QStringLiteral("button-");
    name += button.colours.bar ? hexColour(*button.colours.bar).mid(1)
                               : QString::number(button.templateIndex);
    QString safe;
    for (const QChar c : button.text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u'-' || c == u'_')
            safe += c;
    }
    if (!safe.isEmpty())
        name += u'-' + safe;
    return name + u'.' + imageFormatName(format);
}

// The page's own query for the state, as the script puts it into the address bar.
QByteArray pageQuery(const PageState &state)
{
    const ButtonRequest &button = state.button;
    QByteArray query = "template=" + QByteArray::number(button.templateIndex) +
                       "&text=" + percentEncoded(button.text.toUtf8());
    if (button.colours.bar)
        query += "&bar=1&color=" + percentEncoded(hexColour(*button.colours.bar).toUtf8());
    if (button.colours.text)
        query += "&ink=1&text-color=" + percentEncoded(hexColour(*button.colours.text).toUtf8());
    if (state.scale != 1)
        query += "&scale=" + QByteArray::number(state.scale);
    if (state.transparent)
        query += "&transparent=1";
    return query;
}

QByteArray attribute(const char *name, const QString &value)
{
    return QByteArray(" ") + name + "=\"" + escapeHtml(value) + '"';
}

// `page` with each "{{name}}" that `slotValues` names replaced by its value, in one pass; other
// text, and a slot it does not name, stay as they are.
QByteArray filledPage(const QByteArray &page, const QHash<QByteArray, QByteArray> &slotValues)
{
    QByteArray filled;
    filled.reserve(page.size() + 4096);
    qsizetype from = 0;
    while (true) {
        const qsizetype open = page.indexOf("{{", from);
        const qsizetype close = open < 0 ? -1 : page.indexOf("}}", open + 2);
        if (close < 0)
            break;
        const auto value = slotValues.constFind(page.sliced(open + 2, close - open - 2));
        if (value == slotValues.constEnd()) {
            // Not a slot: its first brace stays, and the search goes on after it.
            filled += page.sliced(from, open + 1 - from);
            from = open + 1;
            continue;
        }
        filled += page.sliced(from, open - from);
        filled += *value;
        from = close + 2;
    }
    filled += page.sliced(from);
    return filled;
}

} // namespace

QByteArray escapeHtml(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // A single pass over the input, so the & of an inserted reference is not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += u"&amp;";
            break;
        case '<':
            escaped += u"&lt;";
            break;
        case '>':
            escaped += u"&gt;";
            break;
        case '"':
            escaped += u"&quot;";
            break;
        case '\'':
            escaped += u"&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped.toUtf8();
}

QByteArray editorPage(const QByteArray &page, QByteArrayView query)
{
    const PageState state = readState(query);
    const ButtonRequest &button = state.button;

    // Every slot's value, put into the page in one pass at the end, so that nothing filled
    // in is read again as a slot.
    QHash<QByteArray, QByteArray> slotValues;
    const auto fill = [&slotValues](const QByteArray &name, const QByteArray &value) {
        slotValues.insert(name, value);
    };
    // The templates' names and the text's limit are the editor's; what the user gave stays in
    // the controls, good or not.
    for (int i = 0; i < kTemplateCount; ++i) {
        fill("template-name-" + QByteArray::number(i),
             escapeHtml(QString::fromUtf8(kTemplateColours[i].japaneseName)));
        fill("checked-" + QByteArray::number(i),
             i == button.templateIndex && state.messages[int(Field::Template)].isEmpty()
                 ? " checked"
                 : "");
    }
    fill("text-limit", QByteArray::number(kMaxTextLength));
    // A refused template, which no option shows, goes with the form again until an option is
    // chosen (a chosen option comes later in the form, and the later field counts).
    fill("template-given", state.messages[int(Field::Template)].isEmpty()
                               ? QByteArray()
                               : "<input id=\"template-given\" type=\"hidden\" name=\"template\" "
                                 "value=\"" +
                                     escapeHtml(state.templateText) + "\">");
    fill("text", escapeHtml(state.text));
    fill("bar-checked", state.bar ? " checked" : "");
    fill("ink-checked", state.ink ? " checked" : "");
    const TemplateColour &face = kTemplateColours[button.templateIndex];
    fill("color",
         escapeHtml(hexColour(button.colours.bar.value_or(qRgb(face.red, face.green, face.blue)))
                        .toLower()));
    fill("text-color", escapeHtml(hexColour(button.colours.text.value_or(0)).toLower()));
    fill("scale", escapeHtml(state.scaleText));
    fill("transparent-checked", state.transparent ? " checked" : "");
    for (int i = 0; i < kFieldCount; ++i) {
        // Each field's message beside it, and its mark for assistive technology.
        const QByteArray slot = kFieldNames[i];
        fill(slot + "-message", escapeHtml(state.messages[i]));
        fill(slot + "-invalid", state.messages[i].isEmpty() ? "" : " aria-invalid=\"true\"");
    }

    const QString title = QStringLiteral(" - Corvane Button Editor");
    fill("composed", state.composed ? "true" : "false");
    if (!state.composed) {
        // Nothing is composed until every field is good: no picture, no file to save.
        fill("title", escapeHtml(QStringLiteral("入力を直してください") + title));
        fill("page-query", "");
        fill("preview-src", "");
        fill("preview-alt", "");
        fill("bmp-href", " aria-disabled=\"true\"");
        fill("png-href", " aria-disabled=\"true\"");
        fill("embed-html", "");
        fill("embed-markdown", "");
        fill("message", escapeHtml(QStringLiteral("直すまで出来上がりは変わりません。")));
        return filledPage(page, slotValues);
    }

    ButtonRequest output = button;
    output.scale = state.scale;
    const QByteArray bmp = canonicalQuery(output);
    output.transparent = state.transparent;
    const QByteArray png = canonicalQuery(output);
    const QString alt = button.text.isEmpty() ? barName(state) : button.text;
    // Every URL is relative to the page, which may be reached under a proxy's path prefix.
    // The server does not know for sure under which address it is reached: the embed box
    // holds the relative URL, and the script makes it absolute from the page's own address.
    const QString pngPath = QStringLiteral("button.png?") + QString::fromUtf8(png);
    const QByteArray width = QByteArray::number(69 * state.scale);
    const QByteArray height = QByteArray::number(23 * state.scale);
    const QByteArray imgTag = "<img src=\"" + escapeHtml(pngPath) + "\" width=\"" + width +
                              "\" height=\"" + height + "\" alt=\"" + escapeHtml(alt) + "\">";
    const QString bmpName = downloadName(state, ImageFormat::Bmp);
    const QString pngName = downloadName(state, ImageFormat::Png);

    fill("title", escapeHtml(buttonName(state) + title));
    fill("page-query", escapeHtml(QString::fromUtf8(pageQuery(state))));
    fill("preview-src", attribute("src", QStringLiteral("button.png?") +
                                             QString::fromUtf8(canonicalQuery(button))));
    fill("preview-alt", escapeHtml(QStringLiteral("出来上がり: ") + buttonName(state)));
    fill("bmp-href", attribute("href", QStringLiteral("button.bmp?") + QString::fromUtf8(bmp) +
                                           QStringLiteral("&download=") + bmpName) +
                         attribute("download", bmpName));
    fill("png-href", attribute("href", pngPath + QStringLiteral("&download=") + pngName) +
                         attribute("download", pngName));
    fill("embed-html", escapeHtml(QString::fromUtf8(imgTag)));
    fill("embed-markdown", escapeHtml("![" + markdownEscaped(alt) + "](" + pngPath + ')'));
    fill("message", "");
    return filledPage(page, slotValues);
}

} // namespace corvane::server
