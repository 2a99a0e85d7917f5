#include "blockpng.h"

#include "scaledimage.h"

#include <QHash>
#include <QList>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace corvane {

namespace {

// PNG's row filters: each row starts with one of these.
constexpr char kFilterSub = 1; // each byte less the same byte of the pixel to its left
constexpr char kFilterUp = 2;  // each byte less the byte above it

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char type[4], QByteArrayView data)
{
    appendBigEndian(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data.data(), data.size());
    const auto *checked = reinterpret_cast<const Bytef *>(out.constData() + start);
    appendBigEndian(out, quint32(crc32(0, checked, uInt(out.size() - start))));
}

// `data` as a zlib stream. The filtered rows are mostly runs of zeros and of repeated bytes,
// which run-length matching finds at a fraction of the cost of a general search.
QByteArray deflated(const QByteArray &data)
{
    z_stream stream{};
    // Run-length matching looks back one pixel at most: a small window and hash suffice.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 9, 1, Z_RLE) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return done ? out : QByteArray();
}

// The pixels as PNG stores them: palette indices when the image has at most 256 colours, as a
// button has, a quarter of the data of RGBA to filter and compress; RGB or RGBA bytes
// otherwise.
struct PngPixels {
    QImage rows;         // Indexed8, RGB888 or RGBA8888, straight alpha
    QList<QRgb> palette; // for Indexed8
    int colourType = 0;  // PNG's: 3 palette, 2 RGB, 6 RGBA
    int bytesPerPixel = 0;
};

PngPixels pngPixels(const QImage &image)
{
    constexpr int kPaletteSize = 256;
    const bool alpha = image.hasAlphaChannel();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(argb.size(), QImage::Format_Indexed8);
    QHash<QRgb, int> indexOf;
    QList<QRgb> palette;
    for (int y = 0; y < argb.height() && palette.size() <= kPaletteSize; ++y) {
        const auto *pixel = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *index = indexed.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const auto found = indexOf.constFind(pixel[x]);
            if (found != indexOf.constEnd()) {
                index[x] = uchar(*found);
                continue;
            }
            if (palette.size() == kPaletteSize) {
                palette.append(pixel[x]); // one too many: no palette
                break;
            }
            index[x] = uchar(palette.size());
            indexOf.insert(pixel[x], int(palette.size()));
            palette.append(pixel[x]);
        }
    }
    if (palette.size() <= kPaletteSize)
        return {indexed, palette, 3, 1};
    if (alpha)
        return {image.convertToFormat(QImage::Format_RGBA8888), {}, 6, 4};
    return {image.convertToFormat(QImage::Format_RGB888), {}, 2, 3};
}

} // namespace

QByteArray encodeBlockPng(const QImage &image, int factor)
{
    if (image.isNull() || factor < 1 || factor > kMaxScale)
        return {};
    const PngPixels pixels = pngPixels(image);
    const QImage &rows = pixels.rows;
    const int bytesPerPixel = pixels.bytesPerPixel;
    const qsizetype width = qsizetype(rows.width()) * factor;
    const qsizetype height = qsizetype(rows.height()) * factor;
    const qsizetype rowBytes = width * bytesPerPixel;

    // Every filtered row, then compressed as one stream; a block's other rows stay zero.
    QByteArray filtered(height * (1 + rowBytes), '\0');
    for (int y = 0; y < rows.height(); ++y) {
        char *first = filtered.data() + qsizetype(y) * factor * (1 + rowBytes);
        first[0] = kFilterSub;
        const uchar *pixel = rows.constScanLine(y);
        for (int x = 0; x < rows.width(); ++x, pixel += bytesPerPixel) {
            // Only a block's first byte of each channel differs from its left neighbour.
            char *block = first + 1 + qsizetype(x) * factor * bytesPerPixel;
            for (int c = 0; c < bytesPerPixel; ++c)
                block[c] = char(x == 0 ? pixel[c] : pixel[c] - pixel[c - bytesPerPixel]);
        }
        for (int k = 1; k < factor; ++k)
            first[qsizetype(k) * (1 + rowBytes)] = kFilterUp;
    }
    const QByteArray compressed = deflated(filtered);
    if (compressed.isEmpty())
        return {};

    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    // Bit depth 8, the colour type, deflate, the standard filters, not interlaced.
    for (const int field : {8, pixels.colourType, 0, 0, 0})
        header.append(char(field));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    if (!pixels.palette.isEmpty()) {
        QByteArray colours, alphas;
        bool seeThrough = false;
        for (const QRgb entry : pixels.palette) {
            for (const int channel : {qRed(entry), qGreen(entry), qBlue(entry)})
                colours.append(char(channel));
            alphas.append(char(qAlpha(entry)));
            seeThrough |= qAlpha(entry) != 255;
        }
        appendChunk(png, "PLTE", colours);
        if (seeThrough)
            appendChunk(png, "tRNS", alphas);
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray resolution;
        appendBigEndian(resolution, quint32(image.dotsPerMeterX()));
        appendBigEndian(resolution, quint32(image.dotsPerMeterY()));
        resolution.append(char(1)); // per metre
        appendChunk(png, "pHYs", resolution);
    }
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace corvane
