#include "buttonfont.h"

#include "composer.h"
#include "picturebox.h"
#include "templates.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>

namespace corvane {

namespace {

constexpr auto kLcarsFamily = "LCARS";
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
qreal typographicAscent(const QRawFont &raw, qreal fallback)
{
    const QByteArray os2 = raw.fontTable("OS/2");
    constexpr int kTypoAscenderOffset = 68;
    if (!raw.isValid() || os2.size() < kTypoAscenderOffset + 2 || raw.unitsPerEm() <= 0)
        return fallback;
    const auto ascender = qFromBigEndian<qint16>(os2.constData() + kTypoAscenderOffset);
    return ascender / raw.unitsPerEm();
}

qreal typographicAscent(const QFont &font, qreal fallback)
{
    return typographicAscent(QRawFont::fromFont(font), fallback);
}

// The tags an sfnt file starts with: TrueType outlines, OpenType's CFF outlines, Apple's
// TrueType, and a collection of faces. Other formats FreeType reads (Type 1, bitmap fonts)
// are refused, and so is anything else.
bool isSfnt(QByteArrayView data)
{
    static constexpr QByteArrayView kTags[] = {QByteArrayView("\0\1\0\0", 4), "OTTO", "true",
                                               "ttcf"};
    for (const QByteArrayView tag : kTags)
        if (data.startsWith(tag))
            return true;
    return false;
}

// Where the picture box puts the text's cell and how large it draws it, at the 96 dots per
// inch of its pictures.
const int kTextTopPixel = qRound(kTextTopTwips / kTwipsPerPixel);
const qreal kTextPixelSize = kTextFontPoints * qRound(kDotsPerMetre * 0.0254) / 72.0;

// Whether every table that the file's directories (a collection has one per face) list lies
// inside it. FreeType reads most tables only when it needs them, so a cut file loads and then
// draws a button without text, or without its kerning.
bool holdsItsTables(QByteArrayView data)
{
    const auto read = [&](quint64 at, int bytes) -> std::optional<quint32> {
        if (at + bytes > quint64(data.size()))
            return std::nullopt;
        return bytes == 2 ? qFromBigEndian<quint16>(data.data() + at)
                          : qFromBigEndian<quint32>(data.data() + at);
    };
    QList<quint32> directories{0};
    if (data.startsWith("ttcf")) {
        const std::optional<quint32> faces = read(8, 4);
        if (!faces || quint64(*faces) * 4 + 12 > quint64(data.size()))
            return false;
        directories.clear();
        for (quint32 i = 0; i < *faces; ++i)
            directories.append(*read(12 + quint64(i) * 4, 4));
    }
    for (const quint32 directory : directories) {
        const std::optional<quint32> tables = read(quint64(directory) + 4, 2);
        if (!tables)
            return false;
        for (quint32 i = 0; i < *tables; ++i) {
            const quint64 record = quint64(directory) + 12 + quint64(i) * 16;
            const std::optional<quint32> offset = read(record + 8, 4);
            const std::optional<quint32> length = read(record + 12, 4);
            if (!offset || !length || quint64(*offset) + *length > quint64(data.size()))
                return false;
        }
    }
    return true;
}

// Whether glyphs as high and as low as the head table's box (all of the font's glyphs) come
// near the button's rows from the baseline that `cellAscent` gives: an ascender of -32768 or
// 32767 units puts every glyph hundreds of pixels away, and every button would come out bare.
// Within a pixel is near: whether a text shows at its edge is told for each text.
bool reachesIntoTheButton(const QRawFont &raw, qreal cellAscent)
{
    const QByteArray head = raw.fontTable("head");
    constexpr int kYMinOffset = 38, kYMaxOffset = 42;
    if (head.size() < kYMaxOffset + 2 || raw.unitsPerEm() <= 0)
        return false;
    const qreal yMin = qFromBigEndian<qint16>(head.constData() + kYMinOffset);
    const qreal yMax = qFromBigEndian<qint16>(head.constData() + kYMaxOffset);
    const qreal baseline = kTextTopPixel + cellAscent * kTextPixelSize;
    const qreal top = baseline - std::max(yMin, yMax) * kTextPixelSize / raw.unitsPerEm();
    const qreal bottom = baseline - std::min(yMin, yMax) * kTextPixelSize / raw.unitsPerEm();
    return top < kButtonHeight + 1 && bottom > -1;
}

// The size, smoothing and place of the baseline every button face is drawn with.
ButtonFace finishFace(ButtonFace face)
{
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

ButtonFace lcarsFace()
{
    ButtonFace face;
    face.font = QFont(QString::fromLatin1(kLcarsFamily));
    face.isLcars = true;
    return finishFace(face);
}

ButtonFace embeddedFace()
{
    ButtonFace face;
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kEmbeddedButtonFont));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    face.font = QFont(families.value(0, QStringLiteral("Bebas Neue")));
    // The system may carry other Bebas Neue styles (Book, Light) under the same family.
    face.font.setStyleName(QStringLiteral("Regular"));
    face.font.setStretch(kReplacementStretch);
    face.condenseToFit = true;
    return finishFace(face);
}

} // namespace

const ButtonFace &embeddedButtonFace()
{
    static const ButtonFace face = embeddedFace();
    return face;
}

const ButtonFace &buttonFace()
{
    static const std::optional<ButtonFace> lcars =
        QFontDatabase::families().contains(QString::fromLatin1(kLcarsFamily))
            ? std::optional(lcarsFace())
            : std::nullopt;
    return lcars ? *lcars : embeddedButtonFace();
}

std::optional<ButtonFace> buttonFaceFromFile(const QString &path, FontFileError *error)
{
    const auto fail = [error](FontFileError why) -> std::optional<ButtonFace> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(FontFileError::CannotRead);
    if (file.size() > kMaxFontFileBytes)
        return fail(FontFileError::TooLarge);
    // One byte more than allowed tells a file that grew since its size was looked at.
    const QByteArray data = file.read(kMaxFontFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(FontFileError::CannotRead);
    if (data.size() > kMaxFontFileBytes)
        return fail(FontFileError::TooLarge);
    // Shorter than the header that lists the tables, or the faces of a collection.
    constexpr int kHeaderSize = 12;
    if (!isSfnt(data) || data.size() < kHeaderSize)
        return fail(FontFileError::NotAFont);
    if (!holdsItsTables(data))
        return fail(FontFileError::Truncated);
    const QRawFont raw(data, 16);
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!raw.isValid() || id < 0 || families.isEmpty()) {
        if (id >= 0)
            QFontDatabase::removeApplicationFont(id);
        return fail(FontFileError::NotAFont);
    }

    ButtonFace face;
    // A collection registers every face; the raw font is its first.
    face.font = QFont(families.contains(raw.familyName()) ? raw.familyName() : families.first());
    // The style name picks this file's face even where the family has others.
    face.font.setStyleName(raw.styleName());
    face.font.setPointSize(9);
    setRenderingHints(face.font);
    face.condenseToFit = true;

    QFont sized = face.font;
    sized.setPixelSize(1000);
    face.cellAscent = typographicAscent(raw, QFontMetricsF(sized).ascent() / 1000);
    if (!reachesIntoTheButton(raw, face.cellAscent)) {
        QFontDatabase::removeApplicationFont(id);
        return fail(FontFileError::TextOutside);
    }
    return face;
}

QString missingCharacters(const ButtonFace &face, const QString &text)
{
    const QRawFont raw = QRawFont::fromFont(face.font);
    QList<char32_t> missing;
    for (const char32_t c : text.toUcs4())
        if (!raw.supportsCharacter(c) && !missing.contains(c))
            missing.append(c);
    return QString::fromUcs4(missing.constData(), missing.size());
}

} // namespace corvane
