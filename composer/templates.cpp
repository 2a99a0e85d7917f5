#include "templates.h"

#include <algorithm>

namespace corvane {

namespace {
// Black pixels at each end of a row, by its distance from the nearer edge; 0 from 6 on.
constexpr std::array<int, 6> kCornerProfile{6, 4, 3, 2, 1, 1};
} // namespace

int cornerDepth(int y)
{
    const int e = std::min(y, kButtonHeight - 1 - y);
    return e >= 0 && e < int(kCornerProfile.size()) ? kCornerProfile[e] : 0;
}

QImage makeTemplate(int index)
{
    const TemplateColour &c = kTemplateColours.at(index);
    QImage image(kButtonWidth, kButtonHeight, QImage::Format_RGB888);
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    for (int y = 0; y < kButtonHeight; ++y) {
        const int k = cornerDepth(y);
        uchar *row = image.scanLine(y);
        for (int x = 0; x < kButtonWidth; ++x) {
            const bool black = std::min(x, kButtonWidth - 1 - x) < k;
            row[3 * x + 0] = black ? 0 : c.red;
            row[3 * x + 1] = black ? 0 : c.green;
            row[3 * x + 2] = black ? 0 : c.blue;
        }
    }
    return image;
}

const std::array<QImage, kTemplateCount> &templatePictures()
{
    static const std::array<QImage, kTemplateCount> pictures = [] {
        std::array<QImage, kTemplateCount> all;
        for (int i = 0; i < kTemplateCount; ++i)
            all[i] = makeTemplate(i);
        return all;
    }();
    return pictures;
}

} // namespace corvane
