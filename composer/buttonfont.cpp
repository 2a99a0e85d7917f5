#include "buttonfont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QtEndian>

namespace corvane {

namespace {

constexpr auto kLcarsFamily = "LCARS";
constexpr auto kEmbeddedFont = ":/corvane/fonts/BebasNeue-Regular.otf";
// Bebas Neue is a little wider than LCARS; this brings a character to about 110 twips.
constexpr int kReplacementStretch = 90;

// Grey smoothing only, and no hinting, so that every platform plugin draws identical pixels.
void setRenderingHints(QFont &font)
{
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
}

// The font's typographic ascender (OS/2 sTypoAscender) over its units per em. Qt's ascent
// follows the Windows ascent, which for Bebas Neue would put the baseline below the button.
qreal typographicAscent(const QFont &font, qreal fallback)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.fontTable("OS/2");
    constexpr int kTypoAscenderOffset = 68;
    if (!raw.isValid() || os2.size() < kTypoAscenderOffset + 2 || raw.unitsPerEm() <= 0)
        return fallback;
    const auto ascender = qFromBigEndian<qint16>(os2.constData() + kTypoAscenderOffset);
    return ascender / raw.unitsPerEm();
}

ButtonFace resolveFace()
{
    ButtonFace face;
    if (QFontDatabase::families().contains(QString::fromLatin1(kLcarsFamily))) {
        face.font = QFont(QString::fromLatin1(kLcarsFamily));
        face.isLcars = true;
    } else {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kEmbeddedFont));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        face.font = QFont(families.value(0, QStringLiteral("Bebas Neue")));
        // The system may carry other Bebas Neue styles (Book, Light) under the same family.
        face.font.setStyleName(QStringLiteral("Regular"));
        face.font.setStretch(kReplacementStretch);
        face.condenseToFit = true;
    }
    face.font.setWeight(QFont::Normal);
    face.font.setItalic(false);
    face.font.setPointSize(9);
    setRenderingHints(face.font);

    QFont sized = face.font;
    sized.setPixelSize(1000);
    const QFontMetricsF metrics(sized);
    const qreal qtAscent = metrics.ascent() / 1000;
    face.cellAscent = face.isLcars ? qtAscent : typographicAscent(sized, qtAscent);
    return face;
}

} // namespace

const ButtonFace &buttonFace()
{
    static const ButtonFace face = resolveFace();
    return face;
}

} // namespace corvane
