#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace corvane {

// The replacement for "LCARS" that travels inside the program, as a resource.
inline constexpr char kEmbeddedButtonFont[] = ":/corvane/fonts/BebasNeue-Regular.otf";

// The face the button text is drawn in, with the distance from the top of a character cell
// to the baseline as a fraction of the font's pixel size.
struct ButtonFace {
    QFont font;
    qreal cellAscent = 0.8;
    bool isLcars = false;
    // Condense a text that would run into the bar's rounded end, so it stays whole; a face
    // whose own metrics the positions were made for is drawn as it is and cut at the edge.
    bool condenseToFit = false;
};

// "LCARS" when the system has it; otherwise the Bebas Neue embedded in the program,
// condensed to the spacing that the text positions assume, and further for wide texts. Resolved
// once per process; needs a QGuiApplication.
const ButtonFace &buttonFace();

// The embedded Bebas Neue as buttonFace() draws it where there is no "LCARS", without asking
// the system for "LCARS". Resolved once per process; needs a QGuiApplication.
const ButtonFace &embeddedButtonFace();

enum class FontFileError {
    None,
    CannotRead,
    NotAFont,
    TooLarge,
    Truncated,  // a table it lists runs past the file's end: cut short, or damaged
    TextOutside // its metrics place every glyph outside the button
};

// The largest font file read: real ones, CJK collections included, stay far below.
inline constexpr qint64 kMaxFontFileBytes = 256 * 1024 * 1024;

// The first face of the TrueType or OpenType file at `path` (a collection too), drawn as the
// replacement font is: the same size, smoothing and place of the baseline, condensed to fit.
// Nothing when the file cannot be read, holds no such font, is larger than kMaxFontFileBytes,
// lists a table it does not hold whole, or would place the text outside the button. Needs a
// QGuiApplication.
std::optional<ButtonFace> buttonFaceFromFile(const QString &path, FontFileError *error);

// The characters of `text` that `face` has no glyph for, each once, in order.
QString missingCharacters(const ButtonFace &face, const QString &text);

} // namespace corvane
