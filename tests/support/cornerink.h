#pragma once

#include "publishedshape.h"

#include <QImage>
#include <QString>

namespace corvane::test {

// The black pixels of the eight columns at each end see-through, as --transparent clears the
// corners: a fixture made without the code under test.
inline QImage withClearCorners(const QImage &button)
{
    QImage corners = button.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < corners.height(); ++y)
        for (int x = 0; x < corners.width(); x = x == 7 ? corners.width() - 8 : x + 1)
            if (qGray(corners.pixel(x, y)) == 0)
                corners.setPixel(x, y, qRgba(0, 0, 0, 0));
    return corners;
}

// What a button with see-through corners holds in its corners.
struct CornerInk {
    int transparent = 0;
    int inked = 0;      // corner pixels kept opaque for the ink over them
    int inkedBlack = 0; // of those, the black ones: no colour tells them from the corner
    QString wrong;      // the first pixel that is neither clear nor exact, as "x,y"
};

// Reads `clear` (the button enlarged `scale` times, corners see-through) against `opaque`, the
// same button at 1x without transparency, and `inkShown`, a drawing of the same text at 1x
// where every pixel that differs from `uninked` has ink. A corner pixel must be clear where no
// ink lies; every other pixel must be the opaque button's, exactly.
inline CornerInk readCornerInk(const QImage &clear, const QImage &opaque, int scale,
                               const QImage &inkShown, QRgb uninked)
{
    CornerInk result;
    for (int y = 0; y < clear.height(); ++y) {
        for (int x = 0; x < clear.width(); ++x) {
            const int bx = x / scale, by = y / scale;
            const QRgb after = clear.pixel(x, y);
            const bool corner = !onBar(bx, by);
            const bool inked = ((inkShown.pixel(bx, by) ^ uninked) & RGB_MASK) != 0;
            bool right = false;
            if (corner && !inked) {
                right = qAlpha(after) == 0;
                ++result.transparent;
            } else {
                right = after == opaque.pixel(bx, by);
                result.inked += corner;
                result.inkedBlack += corner && after == qRgb(0, 0, 0);
            }
            if (!right && result.wrong.isEmpty())
                result.wrong = QStringLiteral("%1,%2").arg(x).arg(y);
        }
    }
    return result;
}

} // namespace corvane::test
