#include "editorpage.h"

#include "buttonrequest.h"
#include "querystring.h"
#include "requestwords.h"
#include "templates.h"

namespace corvane::server {

namespace {

constexpr int kDefaultTemplate = 11;
const QString kDefaultText = QStringLiteral("ABCDE");

// The templates' colours as the desktop names them, indexed like the templates.
constexpr std::array<const char *, kTemplateCount> kColourNames{
    "くすんだ紫", "薄い藤色", "オレンジ", "明るい琥珀色", "淡い黄色",       "白",
    "くすんだ赤", "サーモン", "中間の青", "明るい青紫",   "淡いラベンダー", "真っ赤",
};

struct PageState {
    ButtonRequest button; // scale 1, opaque: the preview
    int scale = 1;
    bool transparent = false;
    bool bar = false;
    bool ink = false;
    QString message;
};

// The image routes' query for the page's fields, built from what the page knows, so that
// the routes' own rules judge the values.
PageState readState(QByteArrayView query)
{
    PageState state;
    state.button.templateIndex = kDefaultTemplate;
    state.button.text = kDefaultText;
    const std::optional<QList<QueryField>> fields = splitQuery(query);
    if (!fields || fields->isEmpty())
        return state;

    QByteArray templateValue = QByteArray::number(kDefaultTemplate), text, colour, textColour,
               scale = "1", transparent;
    bool restoreDefault = false;
    for (const QueryField &field : *fields) {
        if (field.name == "template")
            templateValue = field.value;
        else if (field.name == "text")
            text = field.value;
        else if (field.name == "color")
            colour = field.value;
        else if (field.name == "text-color")
            textColour = field.value;
        else if (field.name == "scale")
            scale = field.value;
        else if (field.name == "transparent")
            transparent = field.value;
        else if (field.name == "bar")
            state.bar = field.value == "1";
        else if (field.name == "ink")
            state.ink = field.value == "1";
        else if (field.name == "action")
            restoreDefault = field.value == "default";
    }
    if (restoreDefault)
        text = kDefaultText.toUtf8();

    QByteArray image =
        "template=" + percentEncoded(templateValue) + "&text=" + percentEncoded(text);
    if (state.bar)
        image += "&color=" + percentEncoded(colour);
    if (state.ink)
        image += "&text-color=" + percentEncoded(textColour);
    const ParsedButtonRequest preview = parseButtonRequest(ImageFormat::Png, image);
    if (const auto *fault = std::get_if<RequestFault>(&preview)) {
        state.message = describeFault(*fault);
        state.bar = state.ink = false;
        return state;
    }
    state.button = std::get<ButtonRequest>(preview);

    image += "&scale=" + percentEncoded(scale);
    if (!transparent.isEmpty())
        image += "&transparent=" + percentEncoded(transparent);
    const ParsedButtonRequest output = parseButtonRequest(ImageFormat::Png, image);
    if (const auto *fault = std::get_if<RequestFault>(&output)) {
        state.message = describeFault(*fault);
        return state;
    }
    state.scale = std::get<ButtonRequest>(output).scale;
    state.transparent = std::get<ButtonRequest>(output).transparent;
    return state;
}

QString hexColour(std::optional<QRgb> colour)
{
    return u'#' + QString::number(colour.value_or(0) & 0xFFFFFF, 16).rightJustified(6, u'0');
}

QString previewName(const ButtonRequest &button)
{
    QString name =
        QStringLiteral("出来上がり: ") + QString::fromUtf8(kColourNames[button.templateIndex]);
    if (!button.text.isEmpty())
        name += u'「' + button.text + u'」';
    return name;
}

// Markdown's own marks in the alt text would end it early or format it.
QString markdownEscaped(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        if (QStringView(u"\\[]()*_`<>!#").contains(c))
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

QByteArray escapeHtml(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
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
    ButtonRequest output = button;
    output.scale = state.scale;
    const QByteArray bmp = canonicalQuery(output);
    output.transparent = state.transparent;
    const QByteArray png = canonicalQuery(output);
    const QString alt =
        button.text.isEmpty() ? QString::fromUtf8(kColourNames[button.templateIndex]) : button.text;
    // Every URL is relative to the page, which may be reached under a proxy's path prefix.
    // The server does not know for sure under which address it is reached: the embed box
    // holds the relative URL, and the script makes it absolute from the page's own address.
    const QString pngPath = QStringLiteral("button.png?") + QString::fromUtf8(png);
    const QByteArray width = QByteArray::number(69 * state.scale);
    const QByteArray height = QByteArray::number(23 * state.scale);
    const QByteArray imgTag = "<img src=\"" + escapeHtml(pngPath) + "\" width=\"" + width +
                              "\" height=\"" + height + "\" alt=\"" + escapeHtml(alt) + "\">";

    QByteArray filled = page;
    const auto fill = [&filled](const QByteArray &name, const QByteArray &value) {
        filled.replace("{{" + name + "}}", value);
    };
    for (int i = 0; i < kTemplateCount; ++i)
        fill("checked-" + QByteArray::number(i), i == button.templateIndex ? " checked" : "");
    fill("preview-src",
         escapeHtml(QStringLiteral("button.png?") + QString::fromUtf8(canonicalQuery(button))));
    fill("preview-alt", escapeHtml(previewName(button)));
    fill("text", escapeHtml(button.text));
    fill("bmp-href", escapeHtml(QStringLiteral("button.bmp?") + QString::fromUtf8(bmp) +
                                QStringLiteral("&download=button.bmp")));
    fill("png-href", escapeHtml(pngPath + QStringLiteral("&download=button.png")));
    fill("bar-checked", state.bar ? " checked" : "");
    fill("ink-checked", state.ink ? " checked" : "");
    const TemplateColour &face = kTemplateColours[button.templateIndex];
    fill("color",
         escapeHtml(hexColour(button.colours.bar.value_or(qRgb(face.red, face.green, face.blue)))));
    fill("text-color", escapeHtml(hexColour(button.colours.text)));
    fill("scale", QByteArray::number(state.scale));
    fill("transparent-checked", state.transparent ? " checked" : "");
    fill("embed-html", escapeHtml(QString::fromUtf8(imgTag)));
    fill("embed-markdown", escapeHtml("![" + markdownEscaped(alt) + "](" + pngPath + ')'));
    fill("message", escapeHtml(state.message));
    return filled;
}

} // namespace corvane::server
