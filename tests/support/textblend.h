#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace corvane::test {

inline int blendChannel(int from, int to, int a)
{
    return (from * (255 - a) + to * a + 127) / 255;
}

inline QRgb blend(QRgb from, QRgb to, int a)
{
    return qRgb(blendChannel(qRed(from), qRed(to), a), blendChannel(qGreen(from), qGreen(to), a),
                blendChannel(qBlue(from), qBlue(to), a));
}

// Whether two drawings of one text share their coverage: in drawing A the text is `inkA` on
// `bareA`, blended toward `colourA`; in B likewise. Every pixel must be explained by one
// coverage a, the same on all three channels and in both drawings. `broken` names the first
// pixel that is not; `full` and `partial` count the pixels of B fully and partly in `colourB`.
struct TextBlend {
    int full = 0, partial = 0;
    QString broken;
};

inline TextBlend textBlend(const QImage &bareA, const QImage &inkA, QRgb colourA,
                           const QImage &bareB, const QImage &inkB, QRgb colourB)
{
    TextBlend result;
    for (int y = 0; y < bareA.height(); ++y) {
        for (int x = 0; x < bareA.width(); ++x) {
            const QRgb fromA = bareA.pixel(x, y), toA = inkA.pixel(x, y);
            const QRgb fromB = bareB.pixel(x, y), toB = inkB.pixel(x, y);
            // a = 0 is a pixel without ink; a faint one may round to no change in one drawing.
            bool explained = false;
            for (int a = 0; a <= 255 && !explained; ++a)
                explained = blend(fromA, colourA, a) == toA && blend(fromB, colourB, a) == toB;
            if (!explained && result.broken.isEmpty())
                result.broken =
                    QStringLiteral("%1,%2: %3 -> %4 toward %5, %6 -> %7 toward %8")
                        .arg(x)
                        .arg(y)
                        .arg(QColor(fromA).name(), QColor(toA).name(), QColor(colourA).name(),
                             QColor(fromB).name(), QColor(toB).name(), QColor(colourB).name());
            if (toB != fromB) {
                result.full += toB == colourB;
                result.partial += toB != colourB;
            }
        }
    }
    return result;
}

// The same text in black and in `text` on one picture: the black one shows the coverage.
inline TextBlend textBlend(const QImage &bare, const QImage &black, const QImage &coloured,
                           QRgb text)
{
    return textBlend(bare, black, qRgb(0, 0, 0), bare, coloured, text);
}

} // namespace corvane::test
