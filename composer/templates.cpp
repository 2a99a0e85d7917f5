/*
 * Draws the button backgrounds: cornerDepth shapes each row, makeBar paints it in one colour, and
 * templatePictures keeps one shared set.
 */
#include "templates.h"

#include <algorithm>

namespace corvane {

namespace {
// Black pixels at each end of a row, by its distance from the nearer edge; 0 from 6 on.
constexpr std::array<int, 6> kCornerProfile{6, 4, 3, 2, 1, 1};
} // namespace

int cornerDepth(int y)
{
    // Negative for a row outside the bar, which then gets 0; row 21 gives min(21, 1) = 1, so depth
    // 4.
    const int e = std::min(y, kButtonHeight - 1 - y);
    return e >= 0 && e < int(kCornerProfile.size()) ? kCornerProfile[e] : 0;
}

QImage makeBar(QRgb colour)
{
    const uchar fill[3] = {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour))};
    QImage image(kButtonWidth, kButtonHeight, QImage::Format_RGB888);
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    for (int y = 0; y < kButtonHeight; ++y) {
        const int k = cornerDepth(y);
        // Rows are padded to 4 bytes (207 become 208), so each row's start is asked for.
        uchar *row = image.scanLine(y);
        for (int x = 0; x < kButtonWidth; ++x) {
            const bool black = std::min(x, kButtonWidth - 1 - x) < k;
            for (int channel = 0; channel < 3; ++channel)
                row[3 * x + channel] = black ? 0 : fill[channel];
        }
    }
    return image;
}

QImage makeTemplate(int index)
{
    // at() throws for an index outside the table, negative ones included.
    const TemplateColour &c = kTemplateColours.at(index);
    return makeBar(qRgb(c.red, c.green, c.blue));
}

const std::array<QImage, kTemplateCount> &templatePictures()
{
    // Built on the first call, and only once even when threads race.
    static const std::array<QImage, kTemplateCount> pictures = [] {
        std::array<QImage, kTemplateCount> all;
        for (int i = 0; i < kTemplateCount; ++i)
            all[i] = makeTemplate(i);
        return all;
    }();
    return pictures;
}

} // namespace corvane
