/*
 * Turns a query into a ButtonRequest or the fault that stopped the reading, and a request back
 * into one canonical query. parseButtonRequest takes the fields in the order written: each passes
 * the name lookup, the repeat check and UTF-8 decoding before readValue judges it and stores it.
 * The first failure ends the parse, so a half-filled request is never returned. Conditions that
 * join several parameters wait until the loop is over.
 */
#include "buttonrequest.h"

#include "buttonrenderer.h"
#include "querystring.h"

#include <QStringDecoder>

#include <array>
#include <optional>

namespace corvane::server {

namespace {

// Every parameter the service takes.
enum class Parameter { Template, Text, Colour, TextColour, Scale, Transparent, Font, Download };
// Indexed by Parameter's value, so the order here must match the enumerators; a name out of place
// would route values to the wrong case in readValue and misname faults.
constexpr std::array<const char *, 8> kParameterNames{
    "template", "text", "color", "text-color", "scale", "transparent", "font", "download"};

std::optional<Parameter> parameterNamed(QByteArrayView name)
{
    // The comparison is byte for byte, so "Color" is an unknown parameter.
    for (std::size_t i = 0; i < kParameterNames.size(); ++i) {
        if (name == kParameterNames[i])
            return Parameter(i);
    }
    return std::nullopt;
}

RequestFault fault(RequestProblem problem, Parameter parameter, const QString &value = {})
{
    return {problem, QString::fromLatin1(kParameterNames[std::size_t(parameter)]), value};
}

// A colour written RRGGBB, with or without the '#' (%23 in a URL) that the renderer wants.
std::optional<QRgb> parseUrlColour(const QString &value)
{
    return cli::parseColour(value.startsWith(u'#') ? value : u'#' + value);
}

// Three outcomes: on, off, or nullopt for anything else, "TRUE" and an empty value included.
std::optional<bool> parseSwitch(const QString &value)
{
    if (value == u"1" || value == u"true")
        return true;
    if (value == u"0" || value == u"false")
        return false;
    return std::nullopt;
}

bool isSafeFileName(const QString &name)
{
    // The length is measured before downloadFileName adds an extension, so the final name can be
    // longer than the limit.
    if (name.isEmpty() || name.size() > kMaxDownloadNameLength || name.startsWith(u'.'))
        return false;
    for (const QChar c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (!plain)
            return false;
    }
    return true;
}

// The attachment's name: the one asked for, with the format's extension when it lacks it.
QString downloadFileName(const QString &name, ImageFormat format)
{
    const QString extension = u'.' + imageFormatName(format);
    // Only the extension of the format being served counts: "a.png" asked for as BMP becomes
    // "a.png.bmp", while "a.BMP" stays as it is.
    return name.endsWith(extension, Qt::CaseInsensitive) ? name : name + extension;
}

// Reads one parameter's value into `request`; a fault when the value is bad.
std::optional<RequestFault> readValue(Parameter parameter, const QString &value,
                                      ButtonRequest &request)
{
    switch (parameter) {
    case Parameter::Template:
        if (const std::optional<int> index = cli::parseTemplateIndex(value)) {
            request.templateIndex = *index;
            return std::nullopt;
        }
        return fault(RequestProblem::BadTemplate, parameter, value);
    case Parameter::Text:
        // Length is judged first, so a text that is too long and also holds a control character is
        // reported as too long.
        if (!cli::textProblem(value).isEmpty())
            return fault(RequestProblem::TextTooLong, parameter, value);
        if (!cli::textControlProblem(value).isEmpty())
            return fault(RequestProblem::TextControl, parameter, value);
        request.text = value;
        return std::nullopt;
    case Parameter::Colour:
    case Parameter::TextColour: {
        const std::optional<QRgb> colour = parseUrlColour(value);
        if (!colour)
            return fault(RequestProblem::BadColour, parameter, value);
        (parameter == Parameter::Colour ? request.colours.bar : request.colours.text) = colour;
        return std::nullopt;
    }
    case Parameter::Scale:
        if (const std::optional<int> scale = cli::parseScale(value)) {
            request.scale = *scale;
            return std::nullopt;
        }
        return fault(RequestProblem::BadScale, parameter, value);
    case Parameter::Transparent:
        // The condition tests whether the value could be read, not whether it is on; "0" enters
        // here too and stores false.
        if (const std::optional<bool> on = parseSwitch(value)) {
            request.transparent = *on;
            return std::nullopt;
        }
        return fault(RequestProblem::BadSwitch, parameter, value);
    case Parameter::Font:
        // Font files stay the command line's: a URL must not name a file on the server.
        if (value != u"builtin")
            return fault(RequestProblem::BadFont, parameter, value);
        request.builtinFont = true;
        return std::nullopt;
    case Parameter::Download:
        if (!isSafeFileName(value))
            return fault(RequestProblem::BadDownloadName, parameter, value);
        request.downloadName = downloadFileName(value, request.format);
        return std::nullopt;
    }
    return std::nullopt;
}

QByteArray hexColour(QRgb colour)
{
    // The mask drops the alpha byte and the padding keeps leading zeros: 0xFF0099CC gives "99CC"
    // from number(), then "0099CC", the six digits that parseUrlColour needs to read it back.
    return QByteArray::number(colour & 0xFFFFFF, 16).rightJustified(6, '0').toUpper();
}

} // namespace

ParsedButtonRequest parseButtonRequest(ImageFormat format, QByteArrayView query)
{
    const std::optional<QList<QueryField>> fields = splitQuery(query);
    if (!fields)
        return RequestFault{RequestProblem::MalformedEscape, {}, {}};
    ButtonRequest request;
    // Must come before the loop, because a download name takes its extension from the request's
    // format.
    request.format = format;
    std::array<bool, kParameterNames.size()> given{};
    for (const QueryField &field : *fields) {
        const std::optional<Parameter> parameter = parameterNamed(field.name);
        if (!parameter)
            return RequestFault{
                RequestProblem::UnknownParameter, QString::fromUtf8(field.name), {}};
        // A second occurrence is refused even when it repeats the same value, and before that
        // value is looked at.
        if (given[std::size_t(*parameter)])
            return fault(RequestProblem::RepeatedParameter, *parameter);
        given[std::size_t(*parameter)] = true;
        // Stateless makes a sequence cut off at the value's end an error instead of input held
        // back for a later call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion runs when the result becomes a QString; hasError() means something only
        // after that, so this must not become auto.
        const QString value = decoder(field.value);
        if (decoder.hasError())
            return fault(RequestProblem::NotUtf8, *parameter);
        if (std::optional<RequestFault> bad = readValue(*parameter, value, request))
            return *bad;
    }
    // Checked after the loop, since either parameter may come anywhere in the query; a bar colour
    // alone is enough because it replaces the template's picture.
    if (!given[std::size_t(Parameter::Template)] && !given[std::size_t(Parameter::Colour)])
        return fault(RequestProblem::MissingTemplate, Parameter::Template);
    // Tests the value, not its presence: transparent=0 is accepted for a BMP.
    if (request.transparent && format != ImageFormat::Png)
        return fault(RequestProblem::TransparentNeedsPng, Parameter::Transparent);
    return request;
}

QByteArray canonicalQuery(const ButtonRequest &request)
{
    // The fixed order of these steps makes the spelling unique: template 3, text "OK", black ink
    // and scale 2 give "template=3&text=OK&scale=2" however the query was ordered.
    QByteArrayList fields;
    // The bar's own colour makes the template's picture unused.
    if (request.colours.bar)
        fields << "color=" + hexColour(*request.colours.bar);
    else
        fields << "template=" + QByteArray::number(request.templateIndex);
    if (!request.text.isEmpty())
        fields << "text=" + percentEncoded(request.text.toUtf8());
    // Black is what an unset text colour resolves to, so text-color=000000 and no text-color must
    // share one spelling.
    if (request.colours.text && (*request.colours.text & 0xFFFFFF) != 0)
        fields << "text-color=" + hexColour(*request.colours.text);
    if (request.scale != 1)
        fields << "scale=" + QByteArray::number(request.scale);
    if (request.transparent)
        fields << "transparent=1";
    if (request.builtinFont)
        fields << "font=builtin";
    return fields.join('&');
}

QStringList buttonParameterNames()
{
    QStringList names;
    for (const char *name : kParameterNames)
        names << QString::fromLatin1(name);
    return names;
}

} // namespace corvane::server
