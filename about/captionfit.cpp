#include "captionfit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace corvane {

namespace {

// The smallest size tried; a caption that does not fit even so is cut, as any control cuts.
constexpr qreal kSmallestPoints = 4;
constexpr qreal kPointStep = 0.25;

// Whether `text`, drawn in `font` uncut, puts no ink outside the box. Ink, not line boxes: a
// line whose box reaches past the bottom while its glyphs stay inside shows whole.
bool fits(const QFont &font, const QSize &size, int flags, const QString &text)
{
    const QRect area(QPoint(0, 0), size);
    const QFontMetrics metrics(font);
    // Room for what runs past the box (an address cannot be wrapped), and for glyphs reaching
    // past their own boxes.
    const int room = metrics.height();
    const QRect canvasRect =
        metrics.boundingRect(area, flags, text).united(area).adjusted(-room, -room, room, room);
    QImage canvas(canvasRect.size(), QImage::Format_Grayscale8);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.translate(-canvasRect.topLeft());
    painter.drawText(area, flags | Qt::TextDontClip, text);
    painter.end();
    const QRect inside = area.translated(-canvasRect.topLeft());
    for (int y = 0; y < canvas.height(); ++y) {
        const uchar *row = canvas.constScanLine(y);
        for (int x = 0; x < canvas.width(); ++x) {
            if (row[x] != 0xFF && !inside.contains(x, y))
                return false;
        }
    }
    return true;
}

} // namespace

QFont fittedCaptionFont(const QFont &font, const QSize &size, int flags, const QString &text)
{
    if (fits(font, size, flags, text))
        return font;
    QFont smaller = font;
    qreal points = font.pointSizeF();
    if (points <= 0) // a font set in pixels
        points = QFontInfo(font).pointSizeF();
    do {
        points -= kPointStep;
        smaller.setPointSizeF(std::max(points, kSmallestPoints));
    } while (points > kSmallestPoints && !fits(smaller, size, flags, text));
    return smaller;
}

} // namespace corvane
