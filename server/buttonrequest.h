#pragma once

#include "imageformat.h"
#include "renderoptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <variant>

namespace corvane::server {

// A button as a URL asks for it, its values checked by the renderer's rules.
struct ButtonRequest {
    ImageFormat format = ImageFormat::Png;
    int templateIndex = 0; // no meaning when colours.bar is set
    QString text;
    cli::ColourChoice colours;
    int scale = 1;
    bool transparent = false;
    bool builtinFont = false; // the embedded font only, as the renderer's --builtin-font
    QString downloadName;     // the attachment's file name; empty for an inline image
};

// Why a query asks for no button; the server words each (requestwords.h).
enum class RequestProblem {
    MalformedEscape,     // a '%' without two hexadecimal digits
    UnknownParameter,    // `parameter` is not one the service takes
    RepeatedParameter,   // `parameter` is given twice
    NotUtf8,             // `parameter`'s value is not UTF-8
    MissingTemplate,     // neither template nor color
    BadTemplate,         // `value` is no template index
    TextTooLong,         // `value` has more characters than a button takes
    TextControl,         // `value` holds a control character, which the editor never takes
    BadColour,           // `parameter`'s `value` is no RRGGBB colour
    BadScale,            // `value` is no scale
    BadSwitch,           // `parameter`'s `value` is not 1, true, 0 or false
    TransparentNeedsPng, // transparent corners asked of a BMP
    BadFont,             // `value` is not builtin, the one font a URL may name
    BadDownloadName,     // `value` is no safe file name
};

struct RequestFault {
    RequestProblem problem;
    QString parameter;
    QString value;

    friend bool operator==(const RequestFault &, const RequestFault &) = default;
};

using ParsedButtonRequest = std::variant<ButtonRequest, RequestFault>;

// Longest name that download= takes.
inline constexpr int kMaxDownloadNameLength = 64;

// The button that `query` (a URL's query, without '?') asks for in `format`, or why it asks
// for none. Parameters are named like the renderer's options: template, text, color,
// text-color, scale, transparent, font (builtin), and download for an attachment's name.
ParsedButtonRequest parseButtonRequest(ImageFormat format, QByteArrayView query);

// One spelling for every query that asks for the same picture (defaults and what the picture
// does not depend on left out, parameters in one order), without the format and the download
// name; parseButtonRequest reads it back to the same picture.
QByteArray canonicalQuery(const ButtonRequest &request);

// The parameters' names, in the order the help lists them.
QStringList buttonParameterNames();

} // namespace corvane::server
