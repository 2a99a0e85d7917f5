#include "imageformat.h"

#include "blockpng.h"
#include "scaledimage.h"
#include "templates.h"

#include <QBuffer>
#include <QImageWriter>
#include <QStringList>
#include <QtEndian>

namespace corvane {

namespace {

struct FormatTraits {
    QLatin1StringView name; // as users type it
    const char *writer;     // Qt's image writer's name for it
};

// -Wswitch names a format left out here.
FormatTraits traits(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp:
        // Qt stores any non-palette image as 24-bit BGR rows padded to four bytes, with the
        // image's resolution: exactly the layout the templates and exports use.
        return {QLatin1StringView("bmp"), "bmp"};
    case ImageFormat::Png:
        return {QLatin1StringView("png"), "png"};
    }
    return {};
}

// Qt's BMP bytes for an opaque true-colour image (BITMAPINFOHEADER, 24-bit BGR rows from the
// bottom up, each padded to four bytes), written directly: Qt's writer looks its plugin up
// under a lock shared by every thread, which a service drawing on several pays for each image.
// Other images are left to Qt's writer (an empty result).
QByteArray directBitmap(const QImage &image)
{
    const QImage::Format format = image.format();
    if ((format != QImage::Format_RGB888 && format != QImage::Format_RGB32) ||
        image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
        return {};
    constexpr int kHeaders = 14 + 40;
    const int width = image.width(), height = image.height();
    const qsizetype rowBytes = (qsizetype(width) * 3 + 3) / 4 * 4;
    const qsizetype pixelBytes = rowBytes * height;
    QByteArray bytes(kHeaders + pixelBytes, '\0');
    char *out = bytes.data();
    const auto put16 = [&out](int value) {
        qToLittleEndian(quint16(value), out);
        out += 2;
    };
    const auto put32 = [&out](qint64 value) {
        qToLittleEndian(quint32(value), out);
        out += 4;
    };
    *out++ = 'B';
    *out++ = 'M';
    put32(bytes.size());
    put32(0); // reserved
    put32(kHeaders);
    put32(40);
    put32(width);
    put32(height); // positive: the rows from the bottom up
    put16(1);      // planes
    put16(24);     // bits a pixel
    put32(0);      // not compressed
    put32(pixelBytes);
    put32(image.dotsPerMeterX());
    put32(image.dotsPerMeterY());
    put32(0); // no palette
    put32(0);
    for (int y = height - 1; y >= 0; --y, out += rowBytes) {
        const uchar *line = image.constScanLine(y);
        uchar *pixel = reinterpret_cast<uchar *>(out);
        if (format == QImage::Format_RGB888) {
            for (int x = 0; x < width; ++x, line += 3, pixel += 3) {
                pixel[0] = line[2];
                pixel[1] = line[1];
                pixel[2] = line[0];
            }
        } else {
            const auto *rgb = reinterpret_cast<const QRgb *>(line);
            for (int x = 0; x < width; ++x, pixel += 3) {
                pixel[0] = uchar(qBlue(rgb[x]));
                pixel[1] = uchar(qGreen(rgb[x]));
                pixel[2] = uchar(qRed(rgb[x]));
            }
        }
    }
    return bytes;
}

} // namespace

QLatin1StringView imageFormatName(ImageFormat format)
{
    return traits(format).name;
}

std::optional<ImageFormat> imageFormatFromName(QStringView name)
{
    for (const ImageFormat format : kImageFormats) {
        if (name.compare(imageFormatName(format), Qt::CaseInsensitive) == 0)
            return format;
    }
    return std::nullopt;
}

QString imageFormatNames(QStringView separator)
{
    QStringList names;
    for (const ImageFormat format : kImageFormats)
        names.append(imageFormatName(format));
    return names.join(separator);
}

QByteArray encodeImage(const QImage &image, ImageFormat format)
{
    // Qt's PNG writer gives a third more than the block encoder on a button.
    if (format == ImageFormat::Png)
        return encodeBlockPng(image, 1);
    // A null image has no format directBitmap takes: Qt's writer refuses it.
    if (format == ImageFormat::Bmp) {
        if (QByteArray direct = directBitmap(image); !direct.isEmpty())
            return direct;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, traits(format).writer);
    if (!writer.write(image))
        return {};
    return bytes;
}

QByteArray encodeScaledImage(const QImage &image, ImageFormat format, int factor)
{
    if (factor == 1)
        return encodeImage(image, format);
    switch (format) {
    case ImageFormat::Bmp: {
        // As many more pixels to the metre as the image has pixels, as in a PNG's pHYs: the
        // enlarged button claims the physical size of the original.
        QImage scaled = scaledByBlocks(image, factor);
        scaled.setDotsPerMeterX(image.dotsPerMeterX() * factor);
        scaled.setDotsPerMeterY(image.dotsPerMeterY() * factor);
        return encodeImage(scaled, format);
    }
    case ImageFormat::Png:
        // A general encoder tries every row filter on every row, most of its time on an
        // enlarged button; the blocks' repeated rows and pixels need none of that.
        return encodeBlockPng(image, factor);
    }
    return {};
}

QImage withTransparentCorners(const QImage &button, const QImage &ink)
{
    const int scale = button.width() / kButtonWidth;
    if (scale < 1 || button.width() != scale * kButtonWidth ||
        button.height() != scale * kButtonHeight || ink.size() != button.size() ||
        ink.format() != QImage::Format_Alpha8)
        return {};
    // Through RGB32, every pixel starts opaque whatever alpha the source had.
    QImage result =
        button.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        const int depth = cornerDepth(y / scale) * scale;
        auto *row = reinterpret_cast<QRgb *>(result.scanLine(y));
        const uchar *covered = ink.constScanLine(y);
        const auto clear = [row, covered](int from, int to) {
            for (int x = from; x < to; ++x) {
                if (covered[x] == 0)
                    row[x] = qRgba(0, 0, 0, 0);
            }
        };
        clear(0, depth);
        clear(result.width() - depth, result.width());
    }
    return result;
}

} // namespace corvane
