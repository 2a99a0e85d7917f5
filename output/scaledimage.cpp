/*
 * Enlarges an image by copying raw pixel bytes without reading them as colours. Each source row is
 * widened into the top row of its block, which is then copied down.
 */
#include "scaledimage.h"

#include <cstring>

namespace corvane {

QImage scaledByBlocks(const QImage &image, int factor)
{
    const int bytesPerPixel = image.depth() / 8;
    // Indexed8 has whole bytes too, but they point into a colour table that is not copied here.
    if (image.isNull() || factor < 1 || factor > kMaxScale || image.depth() % 8 != 0 ||
        image.format() == QImage::Format_Indexed8)
        return {};
    if (factor == 1)
        return image;
    QImage scaled(image.width() * factor, image.height() * factor, image.format());
    scaled.setDotsPerMeterX(image.dotsPerMeterX());
    scaled.setDotsPerMeterY(image.dotsPerMeterY());
    // Pixel bytes only, without the scan line's padding: 138 RGB888 pixels take 414 bytes in a
    // 416-byte line.
    const qsizetype rowBytes = qsizetype(scaled.width()) * bytesPerPixel;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *from = image.constScanLine(y);
        uchar *first = scaled.scanLine(y * factor);
        uchar *to = first;
        for (int x = 0; x < image.width(); ++x, from += bytesPerPixel) {
            for (int k = 0; k < factor; ++k, to += bytesPerPixel)
                std::memcpy(to, from, size_t(bytesPerPixel));
        }
        // The block's other rows are the same as its first.
        for (int k = 1; k < factor; ++k)
            std::memcpy(scaled.scanLine(y * factor + k), first, size_t(rowBytes));
    }
    return scaled;
}

} // namespace corvane
