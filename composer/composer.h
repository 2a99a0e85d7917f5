#pragma once

#include "picturebox.h"
#include "templates.h"

#include <QImage>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace corvane {

struct ButtonFace;

inline constexpr int kMaxTextLength = 5;
inline constexpr qreal kTextFontPoints = 16;
inline constexpr qreal kTextTopTwips = 50;
// Start of the text's character cell by its length 1 to 5: 950 - 110 n twips.
inline constexpr std::array<qreal, kMaxTextLength> kTextLeftTwips{840, 730, 620, 510, 400};
// The last pixel column text may cover in a face that condenses to fit: columns 65 to 68 belong
// to the bar's rounded right end.
inline constexpr int kTextLastColumn = 64;

// Characters as the user sees them: a surrogate pair counts once, and so does any lone half.
qsizetype codePointCount(QStringView text);

// The first `count` characters of `text`, never splitting a surrogate pair.
QString leftCodePoints(const QString &text, qsizetype count);

// The button picture box, in the button font, holding template 0 as its first picture; a face
// that condenses to fit keeps its text left of the bar's rounded end.
PictureBox makeButtonPictureBox();

// The same for another face, such as one from a font file.
PictureBox makeButtonPictureBox(const ButtonFace &face);

// What the renderer may change beyond the editor's choices: the bar's colour instead of the
// template's, and the text's colour instead of black (smoothing then blends toward it).
struct ButtonColours {
    std::optional<QRgb> bar;
    QRgb text = qRgb(0, 0, 0);
};

// Composes the button into `preview`: the picture of every selected option (the last one
// wins), then `text` in black, placed by its length. A length of 0 or over 5 keeps the
// previous horizontal position.
void composeButton(const std::array<bool, kTemplateCount> &selected,
                   const std::array<QImage, kTemplateCount> &templates, const QString &text,
                   PictureBox &preview);

// What composing does after the background: `text` at 16 points in `colour`, placed by its
// length.
void drawButtonText(const QString &text, QRgb colour, PictureBox &preview);

// Template `index`, or the templates' shape in `colours.bar`, with `text` in `colours.text`;
// default colours give exactly what composeButton gives.
void composeColouredButton(int index, const QString &text, const ButtonColours &colours,
                           PictureBox &preview);

// The one-shot form: template `index` with `text`, as a fresh preview composes it.
QImage composeButtonImage(int index, const QString &text);

// Whether `text` drawn in `face` puts any ink into the button (a text of blanks, which has
// none to put, counts as shown): a font's metrics can place every glyph outside it.
bool textShowsInTheButton(const ButtonFace &face, const QString &text);

} // namespace corvane
