#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace corvane {

// `font`, or the same font just small enough (by quarter points, down to 4), for `text`
// drawn with `flags` (QPainter::drawText's) in a box of `size` to put no ink outside it: a
// caption keeps its control's place and size and still shows whole at a large desktop font.
// Never larger than `font`.
QFont fittedCaptionFont(const QFont &font, const QSize &size, int flags, const QString &text);

} // namespace corvane
