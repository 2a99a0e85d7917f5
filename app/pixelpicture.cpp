#include "pixelpicture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

void PixelPicture::paintEvent(QPaintEvent *event)
{
    const QPixmap shown = pixmap();
    if (shown.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);

    const qreal ratio = devicePixelRatio();
    // A whole factor, so that every pixel is a block of the same size; the small tolerance
    // takes a ratio such as 1.9999 for the 2 it means.
    const int factor = std::max(1, int(std::floor(ratio + 1e-3)));
    if (shown.cacheKey() != m_source || factor != m_factor) {
        m_enlarged = QPixmap::fromImage(shown.toImage().scaled(
            shown.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        m_source = shown.cacheKey();
        m_factor = factor;
    }
    // At the screen's own ratio the pixmap maps one to one on device pixels, from a start on
    // a whole device pixel: a fractional one would be resampled.
    m_enlarged.setDevicePixelRatio(ratio);
    const QRect area = contentsRect();
    const QPointF start(std::round(area.left() * ratio) / ratio,
                        std::round(area.top() * ratio) / ratio);
    painter.setClipRect(area);
    painter.drawPixmap(start, m_enlarged);
}

} // namespace corvane
