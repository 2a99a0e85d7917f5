/*
 * Turns the fault found in a request into one line of text, chosen by its problem and built from
 * the parameter and value it carries. Mistakes the command line can make too get their words from
 * the cli helpers; those that belong to URLs are worded here.
 */
#include "requestwords.h"

#include "buttonrenderer.h"
#include "fieldquote.h"
#include "valuewords.h"

namespace corvane::server {

namespace {

// "template, text, ... or download"
QString parameterList()
{
    // The last name is set apart for the "or": a, b and c become "a, b or c". takeLast() needs a
    // list that is not empty.
    QStringList names = buttonParameterNames();
    const QString last = names.takeLast();
    return names.join(u", ") + QStringLiteral(" or ") + last;
}

} // namespace

QString describeFault(const RequestFault &fault)
{
    const QString &name = fault.parameter;
    switch (fault.problem) {
    case RequestProblem::MalformedEscape:
        return QStringLiteral("the query holds a '%' not followed by two hexadecimal digits");
    case RequestProblem::UnknownParameter:
        // One arg() call fills both markers in a single pass, so a "%2" inside the client's name
        // is not taken for a marker.
        return QStringLiteral("unknown parameter %1; use %2")
            .arg(cli::quoteField(name), parameterList());
    case RequestProblem::RepeatedParameter:
        return cli::repeatedValueProblem(name);
    case RequestProblem::NotUtf8:
        return QStringLiteral("%1 is not UTF-8").arg(name);
    case RequestProblem::MissingTemplate:
        return QStringLiteral("template is missing (or color, for a bar of that colour)");
    case RequestProblem::BadTemplate:
        return cli::templateIndexProblem(fault.value);
    case RequestProblem::TextTooLong:
        return cli::textProblem(fault.value);
    case RequestProblem::TextControl:
        return cli::textControlProblem(fault.value);
    case RequestProblem::BadColour:
        return cli::colourValueProblem(name, fault.value);
    case RequestProblem::BadScale:
        return cli::scaleValueProblem(name, fault.value);
    case RequestProblem::BadSwitch:
        return QStringLiteral("%1 %2 is not 1, true, 0 or false")
            .arg(name, cli::quoteField(fault.value));
    case RequestProblem::TransparentNeedsPng:
        return cli::transparencyProblem(name, u"/button.png", ImageFormat::Bmp);
    case RequestProblem::BadFont:
        return QStringLiteral("font %1 is not builtin, the one font a URL may ask for")
            .arg(cli::quoteField(fault.value));
    case RequestProblem::BadDownloadName:
        return QStringLiteral("download %1 is not a file name of 1 to %2 letters, digits, '.', "
                              "'_' and '-' that starts with no '.'")
            .arg(cli::quoteField(fault.value))
            .arg(kMaxDownloadNameLength);
    }
    // With no default in the switch, a compiler can warn when a new problem lacks its case; a
    // value outside the enum ends here with a null string.
    return {};
}

} // namespace corvane::server
