/*
 * Composes a button by putting a background into a PictureBox and then drawing the text over it.
 * The background goes first because setPicture replaces the image and clears the ink. Template and
 * coloured buttons both end in drawButtonText, which places text by code points rather than UTF-16
 * units, so a surrogate pair takes one cell.
 */
#include "composer.h"

#include "buttonfont.h"

#include <QPainterPath>
#include <QRawFont>

#include <algorithm>

namespace corvane {

qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return count;
}

QString leftCodePoints(const QString &text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < count && end < text.size(); ++n) {
        // A pair moves the end by 2 for one character, so a count of 1 keeps both halves.
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

PictureBox makeButtonPictureBox()
{
    return makeButtonPictureBox(buttonFace());
}

PictureBox makeButtonPictureBox(const ButtonFace &face)
{
    PictureBox box(face.font, face.cellAscent);
    if (face.condenseToFit)
        box.setLastTextColumn(kTextLastColumn);
    box.setPicture(templatePictures()[0]);
    return box;
}

void composeButton(const std::array<bool, kTemplateCount> &selected,
                   const std::array<QImage, kTemplateCount> &templates, const QString &text,
                   PictureBox &preview)
{
    // Every option is tested, with no early exit, so the highest selected index wins.
    for (int i = 0; i < kTemplateCount; ++i) {
        if (selected[i])
            preview.setPicture(templates[i]);
    }
    drawButtonText(text, qRgb(0, 0, 0), preview);
}

void drawButtonText(const QString &text, QRgb colour, PictureBox &preview)
{
    preview.setFontSize(kTextFontPoints);
    preview.setForeColor(colour);
    const qsizetype n = codePointCount(text);
    // Three characters read index 2 and start at 620 twips. For other lengths X stays where the
    // last drawText left it, which is 0 once a text has been drawn.
    if (n >= 1 && n <= kMaxTextLength)
        preview.setCurrentX(kTextLeftTwips[n - 1]);
    // drawText moves Y down a line, so a reused preview needs it set again for each text.
    preview.setCurrentY(kTextTopTwips);
    preview.drawText(text);
}

void composeColouredButton(int index, const QString &text, const ButtonColours &colours,
                           PictureBox &preview)
{
    if (colours.bar)
        preview.setPicture(makeBar(*colours.bar));
    else
        preview.setPicture(templatePictures().at(index));
    drawButtonText(text, colours.text, preview);
}

QImage composeButtonImage(int index, const QString &text)
{
    std::array<bool, kTemplateCount> selected{};
    selected.at(index) = true;
    PictureBox preview = makeButtonPictureBox();
    composeButton(selected, templatePictures(), text, preview);
    return preview.image();
}

bool textShowsInTheButton(const ButtonFace &face, const QString &text)
{
    const QRawFont raw = QRawFont::fromFont(face.font);
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    // A glyph without an outline leaves no ink, and all_of holds for an empty list, so blank and
    // empty texts return here.
    if (std::all_of(glyphs.begin(), glyphs.end(),
                    [&](quint32 glyph) { return raw.pathForGlyph(glyph).isEmpty(); }))
        return true;
    // Drawn as the button is, black on white, where the faintest ink shows; where a glyph
    // lands is the rasterizer's to say, to the pixel.
    QImage white(kButtonWidth, kButtonHeight, QImage::Format_RGB888);
    white.fill(Qt::white);
    PictureBox box = makeButtonPictureBox(face);
    box.setPicture(white);
    drawButtonText(text, qRgb(0, 0, 0), box);
    // setPicture keeps the RGB888 format, so only drawn ink can make the two images differ.
    return box.image() != white;
}

} // namespace corvane
