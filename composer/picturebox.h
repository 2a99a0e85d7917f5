#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QTransform>

#include <optional>

namespace corvane {

inline constexpr int kTwipsPerPixel = 15;

// An off-screen picture box with a persistent image: a picture is assigned, text is drawn
// on a copy of it, and the result is read back as `Image`. Positions are in twips.
class PictureBox {
public:
    // Font face and cell ascent (a fraction of the pixel size) used by drawText.
    PictureBox(const QFont &font, qreal cellAscent);

    // The image becomes an exact copy of `picture`, dropping earlier drawing; the
    // source is shared, never written.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    void setFontSize(qreal points);
    qreal fontSize() const { return m_font.pointSizeF(); }

    void setForeColor(QRgb colour) { m_foreColor = colour; }

    void setCurrentX(qreal twips) { m_currentX = twips; }
    qreal currentX() const { return m_currentX; }
    void setCurrentY(qreal twips) { m_currentY = twips; }
    qreal currentY() const { return m_currentY; }

    // Draws `text` once with the top-left of its character cell at the current position;
    // only glyph pixels change and what falls outside the image is lost. Like a print
    // statement it ends the line: CurrentX returns to 0 and CurrentY moves one line down.
    void drawText(const QString &text);

    // When set, drawText condenses a text whose glyphs would cover a pixel right of `column`,
    // horizontally and about its first ink column, just enough that they end at that column.
    // A text that fits is drawn exactly as without it.
    void setLastTextColumn(std::optional<int> column) { m_lastTextColumn = column; }
    std::optional<int> lastTextColumn() const { return m_lastTextColumn; }

    // The persistent image, 24-bit RGB at the picture's size.
    const QImage &image() const { return m_image; }

    // Where the text drawn since the picture was assigned lies on the image: Alpha8 at the
    // image's size, each pixel the most any drawing covered it (0 where no glyph reached).
    // Colour alone cannot tell black ink on a black pixel from the pixel.
    const QImage &ink() const { return m_ink; }

private:
    // The first and last columns that the coverage touches, and how far (0 to 255) the last
    // one is covered at most.
    struct InkSpan {
        int left, right, rightCoverage;
    };

    void paintCoverage(const QString &text, QPointF origin, const QTransform &transform);
    bool coverageBeyond(int column) const;
    InkSpan inkSpan() const;
    void condenseCoverage(const QString &text, QPointF origin, int column);
    void blendCoverage();
    void updateLineHeight();

    QFont m_font;
    qreal m_cellAscent;
    QImage m_picture;
    QImage m_image;
    QImage m_coverage; // glyph coverage of the last drawing, reused between drawings
    QImage m_ink;
    QRgb m_foreColor = qRgb(0, 0, 0);
    qreal m_currentX = 0;
    qreal m_currentY = 0;
    qreal m_lineHeight = 0; // twips, for the current font size
    std::optional<int> m_lastTextColumn;
};

} // namespace corvane
