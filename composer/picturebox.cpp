#include "picturebox.h"

#include "templates.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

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
    // Reused while the size stays; fill() detaches it from an ink() a caller still holds.
    if (m_ink.size() != m_image.size())
        m_ink = QImage(m_image.size(), QImage::Format_Alpha8);
    m_ink.fill(0);
}

void PictureBox::setFontSize(qreal points)
{
    // Every button sets the same size: measuring again would take Qt's font lock each time.
    if (points == m_font.pointSizeF())
        return;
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
    // Fitting needs to see how far a text reaches, so then the coverage runs on past the image.
    const QSize coverageSize(m_image.width() * (m_lastTextColumn ? 2 : 1), m_image.height());
    if (m_coverage.size() != coverageSize) {
        m_coverage = QImage(coverageSize, QImage::Format_ARGB32_Premultiplied);
        m_coverage.setDotsPerMeterX(kDotsPerMetre);
        m_coverage.setDotsPerMeterY(kDotsPerMetre);
    }

    // Whole pixels: a fractional start would smear every glyph edge.
    const int left = qRound(m_currentX / kTwipsPerPixel);
    const int top = qRound(m_currentY / kTwipsPerPixel);
    const qreal pixelSize = m_font.pointSizeF() * m_coverage.logicalDpiY() / 72.0;

    const QPointF origin(left, top + m_cellAscent * pixelSize);
    paintCoverage(text, origin, QTransform());
    if (m_lastTextColumn)
        condenseCoverage(text, origin, *m_lastTextColumn);
    blendCoverage();

    m_currentX = 0;
    m_currentY += m_lineHeight;
}

// The glyphs are drawn as coverage alone (the alpha of black on transparent, which Qt blends
// linearly, without the gamma it applies on opaque pictures) and then blended by
// blendCoverage, so smoothing stays grey and a fully covered pixel takes the fore colour exactly.
void PictureBox::paintCoverage(const QString &text, QPointF origin, const QTransform &transform)
{
    m_coverage.fill(0);
    QPainter painter(&m_coverage);
    painter.setTransform(transform);
    painter.setFont(m_font);
    painter.setPen(QColor(0, 0, 0, 255));
    painter.drawText(origin, text);
}

bool PictureBox::coverageBeyond(int column) const
{
    // Premultiplied: a pixel without coverage is all zero, so one OR per row tells.
    const int width = m_coverage.width();
    QRgb any = 0;
    for (int y = 0; y < m_coverage.height(); ++y) {
        const auto *cover = reinterpret_cast<const QRgb *>(m_coverage.constScanLine(y));
        for (int x = std::max(column + 1, 0); x < width; ++x)
            any |= cover[x];
    }
    return any != 0;
}

PictureBox::InkSpan PictureBox::inkSpan() const
{
    const int width = m_coverage.width();
    InkSpan span{width, -1, 0};
    for (int y = 0; y < m_coverage.height(); ++y) {
        const auto *cover = reinterpret_cast<const QRgb *>(m_coverage.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(cover[x]) == 0)
                continue;
            span.left = std::min(span.left, x);
            span.right = std::max(span.right, x);
        }
    }
    for (int y = 0; y < m_coverage.height() && span.right >= 0; ++y) {
        const auto *cover = reinterpret_cast<const QRgb *>(m_coverage.constScanLine(y));
        span.rightCoverage = std::max(span.rightCoverage, qAlpha(cover[span.right]));
    }
    return span;
}

void PictureBox::condenseCoverage(const QString &text, QPointF origin, int column)
{
    // Only drawn pixels are measured, never glyph outlines: Qt's outlines move by 1/64 pixel
    // with what its font engine has cached, which would tie the result to earlier drawings.
    if (!coverageBeyond(column))
        return;
    const InkSpan ink = inkSpan();
    // A text that starts beyond the column, or reaches past the end of the coverage, stays as
    // it is drawn and is cut at the image's edge.
    if (ink.left > column || ink.right == m_coverage.width() - 1)
        return;
    // Squeezed about the left side of the first ink column, which therefore stays the first.
    // The ink ends in its last column at about the share that column is covered. Smoothing and
    // that estimate may still spill past the column: then aim a little further left, in fixed
    // steps, so that every platform picks the same (the last try stands if none fits).
    const qreal reach = ink.right + ink.rightCoverage / 255.0 - ink.left;
    constexpr qreal kStep = 1.0 / 8;
    constexpr int kAttempts = 12;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const qreal edge = column + 1 - ink.left - attempt * kStep;
        if (edge <= 0)
            break;
        QTransform squeeze;
        squeeze.translate(ink.left, 0);
        squeeze.scale(edge / reach, 1);
        squeeze.translate(-ink.left, 0);
        paintCoverage(text, origin, squeeze);
        if (!coverageBeyond(column))
            return;
    }
}

void PictureBox::blendCoverage()
{
    const int fore[3] = {qRed(m_foreColor), qGreen(m_foreColor), qBlue(m_foreColor)};
    const int width = m_image.width();
    for (int y = 0; y < m_image.height(); ++y) {
        const auto *cover = reinterpret_cast<const QRgb *>(m_coverage.constScanLine(y));
        uchar *pixel = m_image.scanLine(y);
        uchar *ink = m_ink.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int a = qAlpha(cover[x]);
            if (a == 0)
                continue;
            ink[x] = uchar(std::max<int>(ink[x], a));
            for (int c = 0; c < 3; ++c) {
                uchar &channel = pixel[3 * x + c];
                channel = uchar((channel * (255 - a) + fore[c] * a + 127) / 255);
            }
        }
    }
}

} // namespace corvane
