#pragma once

#include "imageformat.h"

#include <QString>
#include <QStringView>

namespace corvane::cli {

// The renderer's words for values its option rules refuse, shared by every front end that
// takes the same values: `name` is the option as that front end spells it ("--scale" on the
// command line, "scale" in a URL) and `value` what was given, quoted in the message.

// "NAME VALUE is not a colour written #RRGGBB"
QString colourValueProblem(QStringView name, QStringView value);

// "NAME VALUE is not a whole number from 1 to 16"
QString scaleValueProblem(QStringView name, QStringView value);

// "NAME is given more than once"
QString repeatedValueProblem(QStringView name);

// "NAME needs PNG; bmp has no transparency", with `pngChoice` saying how PNG is chosen there.
QString transparencyProblem(QStringView name, QStringView pngChoice, ImageFormat format);

} // namespace corvane::cli
