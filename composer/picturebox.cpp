#include "picturebox.h"

#include "templates.h"

#include <QFontMetricsF>
#include <QPainter>

namespace corvane {

PictureBox::PictureBox(const QFont &font, qreal cellAscent) : m_font(font), m_cellAscent(cellAscent)
{
    updateLineHeight();
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_image = picture.convertToFormat(QImage::Format_RGB888);
    // A deep copy even when the format already matches, so drawing never reaches the source.
    if (m_image.constBits() == picture.constBits())
        m_image = picture.copy();
    m_image.setDotsPerMeterX(kDotsPerMetre);
    m_image.setDotsPerMeterY(kDotsPerMetre);
}

void PictureBox::setFontSize(qreal points)
{
    m_font.setPointSizeF(points);
    updateLineHeight();
}

void PictureBox::updateLineHeight()
{
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.setDotsPerMeterX(kDotsPerMetre);
    probe.setDotsPerMeterY(kDotsPerMetre);
    m_lineHeight = QFontMetricsF(m_font, &probe).height() * kTwipsPerPixel;
}

void PictureBox::drawText(const QString &text)
{
    if (m_image.isNull())
        return;
    if (m_coverage.size() != m_image.size()) {
        m_coverage = QImage(m_image.size(), QImage::Format_ARGB32_Premultiplied);
        m_coverage.setDotsPerMeterX(kDotsPerMetre);
        m_coverage.setDotsPerMeterY(kDotsPerMetre);
    }

    // Whole pixels: a fractional start would smear every glyph edge.
    const int left = qRound(m_currentX / kTwipsPerPixel);
    const int top = qRound(m_currentY / kTwipsPerPixel);
    const qreal pixelSize = m_font.pointSizeF() * m_coverage.logicalDpiY() / 72.0;

    // The glyphs are drawn as coverage alone (the alpha of black on transparent, which Qt
    // blends linearly, without the gamma it applies on opaque pictures) and then blended
    // here, so smoothing stays grey and a fully covered pixel takes the fore colour exactly.
    m_coverage.fill(0);
    {
        QPainter painter(&m_coverage);
        painter.setFont(m_font);
        painter.setPen(QColor(0, 0, 0, 255));
        painter.drawText(QPointF(left, top + m_cellAscent * pixelSize), text);
    }
    blendCoverage();

    m_currentX = 0;
    m_currentY += m_lineHeight;
}

void PictureBox::blendCoverage()
{
    const int fore[3] = {qRed(m_foreColor), qGreen(m_foreColor), qBlue(m_foreColor)};
    const int width = m_image.width();
    for (int y = 0; y < m_image.height(); ++y) {
        const auto *cover = reinterpret_cast<const QRgb *>(m_coverage.constScanLine(y));
        uchar *pixel = m_image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int a = qAlpha(cover[x]);
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                uchar &channel = pixel[3 * x + c];
                channel = uchar((channel * (255 - a) + fore[c] * a + 127) / 255);
            }
        }
    }
}

} // namespace corvane
