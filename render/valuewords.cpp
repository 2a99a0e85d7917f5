/*
 * Builds the refusal sentences for option values, taking the option's name from the caller so that
 * different front ends share one wording.
 */
#include "valuewords.h"

#include "fieldquote.h"
#include "scaledimage.h"

namespace corvane::cli {

QString colourValueProblem(QStringView name, QStringView value)
{
    // Both arguments go in during one pass, so a "%1" inside the quoted value stays as typed.
    return QStringLiteral("%1 %2 is not a colour written #RRGGBB").arg(name, quoteField(value));
}

QString scaleValueProblem(QStringView name, QStringView value)
{
    return QStringLiteral("%1 %2 is not a whole number from 1 to %3")
        .arg(name, quoteField(value))
        .arg(kMaxScale);
}

QString repeatedValueProblem(QStringView name)
{
    return QStringLiteral("%1 is given more than once").arg(name);
}

QString transparencyProblem(QStringView name, QStringView pngChoice, ImageFormat format)
{
    return QStringLiteral("%1 needs %2; %3 has no transparency")
        .arg(name, pngChoice, imageFormatName(format));
}

} // namespace corvane::cli
