#include "blockpng.h"

#include "blockpngdeflate.h"
#include "scaledimage.h"

#include <QHash>
#include <QList>
#include <QtEndian>

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace corvane {

namespace {

// PNG's row filters used here: the bytes as they are, or each less the byte above it.
constexpr char kFilterNone = 0;
constexpr char kFilterSub = 1;
constexpr char kFilterUp = 2;
constexpr char kFilterPaeth = 4;

// PNG's Paeth predictor: of left, above and above-left, the one closest to left + above -
// above-left.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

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

// The pixels as PNG stores them: palette indices, or RGB or RGBA bytes.
struct PngPixels {
    QImage rows;         // Indexed8, Grayscale8 (grey and alpha side by side), RGB888 or
                         // RGBA8888, straight alpha
    QList<QRgb> palette; // for Indexed8
    int colourType = 0;  // PNG's: 3 palette, 0 grey, 4 grey and alpha, 2 RGB, 6 RGBA
    int bytesPerPixel = 0;
    int bitDepth = 8; // below 8 for a palette of 16 entries or fewer, several pixels a byte
    int transparentLevel = -1; // for grey levels: the one that is see-through
};

PngPixels truecolour(const QImage &image)
{
    if (image.hasAlphaChannel())
        return {image.convertToFormat(QImage::Format_RGBA8888), {}, 6, 4};
    return {image.convertToFormat(QImage::Format_RGB888), {}, 2, 3};
}

// Grey levels when every pixel is grey, as on a white bar with black text: a byte a pixel
// (two with alpha) and no palette.
std::optional<PngPixels> greys(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // One level may stand for the see-through pixels (tRNS names it), as for transparent
    // corners on a white bar: then a byte a pixel suffices, without an alpha byte.
    int key = -1;
    bool keyed = true;
    std::array<bool, 256> opaque{};
    const int width = argb.width(), height = argb.height();
    for (int y = 0; y < height; ++y) {
        const auto *pixel = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb c = pixel[x];
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return std::nullopt;
            if (qAlpha(c) == 255)
                opaque[size_t(qRed(c))] = true;
            else if (qAlpha(c) != 0 || (key >= 0 && key != qRed(c)))
                keyed = false;
            else
                key = qRed(c);
        }
    }
    keyed = keyed && (key < 0 || !opaque[size_t(key)]);
    const int bytesPerPixel = keyed ? 1 : 2;
    QImage levels(argb.width() * bytesPerPixel, argb.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        const auto *pixel = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *out = levels.scanLine(y);
        for (int x = 0; x < width; ++x, out += bytesPerPixel) {
            out[0] = uchar(qRed(pixel[x]));
            if (!keyed)
                out[1] = uchar(qAlpha(pixel[x]));
        }
    }
    if (!keyed)
        return PngPixels{levels, {}, 4, 2};
    // Levels that fewer bits hold exactly (black and white in one) are stored in them.
    for (const int bits : {1, 2, 4}) {
        const int unit = 255 / ((1 << bits) - 1);
        bool fits = true;
        const int levelBytes = levels.width();
        for (int y = 0; y < height && fits; ++y) {
            const uchar *level = levels.constScanLine(y);
            for (int x = 0; x < levelBytes && fits; ++x)
                fits = level[x] % unit == 0;
        }
        if (!fits)
            continue;
        for (int y = 0; y < height; ++y) {
            uchar *level = levels.scanLine(y);
            for (int x = 0; x < levelBytes; ++x)
                level[x] = uchar(level[x] / unit);
        }
        return PngPixels{levels, {}, 0, 1, bits, key < 0 ? -1 : key / unit};
    }
    return PngPixels{levels, {}, 0, 1, 8, key};
}

// Palette indices when the image has at most 256 colours, as a button has: a third or a
// quarter of the data to filter and compress, for the palette's own few hundred bytes.
std::optional<PngPixels> paletted(const QImage &image)
{
    constexpr int kPaletteSize = 256;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(argb.size(), QImage::Format_Indexed8);
    QHash<QRgb, int> indexOf;
    QList<QRgb> palette;
    const int width = argb.width(), height = argb.height();
    for (int y = 0; y < height; ++y) {
        const auto *pixel = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *index = indexed.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Neighbours mostly share a colour: no look-up for a repeat.
            if (x > 0 && pixel[x] == pixel[x - 1]) {
                index[x] = index[x - 1];
                continue;
            }
            const auto found = indexOf.constFind(pixel[x]);
            if (found != indexOf.constEnd()) {
                index[x] = uchar(*found);
                continue;
            }
            if (palette.size() == kPaletteSize)
                return std::nullopt;
            index[x] = uchar(palette.size());
            indexOf.insert(pixel[x], int(palette.size()));
            palette.append(pixel[x]);
        }
    }
    // The entries that are not opaque go first, so that tRNS holds them alone: one for
    // transparent corners, where the order of first use could make it 148.
    std::array<uchar, kPaletteSize> moved{};
    QList<QRgb> ordered;
    ordered.reserve(palette.size());
    for (const bool opaque : {false, true}) {
        for (qsizetype i = 0; i < palette.size(); ++i) {
            if ((qAlpha(palette[i]) == 255) == opaque) {
                moved[std::size_t(i)] = uchar(ordered.size());
                ordered.append(palette[i]);
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        uchar *index = indexed.scanLine(y);
        for (int x = 0; x < width; ++x)
            index[x] = moved[index[x]];
    }
    // A bare template has two colours: one bit a pixel.
    const int bits = ordered.size() <= 2    ? 1
                     : ordered.size() <= 4  ? 2
                     : ordered.size() <= 16 ? 4
                                            : 8;
    return PngPixels{indexed, ordered, 3, 1, bits};
}

// A PNG file made but for writing its image data: its size is known, so that of several
// only the smallest is written.
struct PngCandidate {
    QByteArray filtered;                // the rows, filtered, that `idat` compresses
    QByteArray head;                    // the chunks before the image data
    std::optional<PlannedDeflate> idat; // the image data

    qsizetype size() const
    {
        constexpr qsizetype kChunkFrame = 12; // length, type, CRC
        return head.size() + kChunkFrame + idat->size() + kChunkFrame;
    }
    QByteArray write() const
    {
        QByteArray png = head;
        png.reserve(size());
        appendChunk(png, "IDAT", idat->write());
        appendChunk(png, "IEND", {});
        return png;
    }
};

// The PNG file of `pixels` enlarged `factor` times, with the resolution of `image`.
PngCandidate encodeAs(const PngPixels &pixels, const QImage &image, int factor, char newRowFilter)
{
    const QImage &rows = pixels.rows;
    const int bytesPerPixel = pixels.bytesPerPixel;
    const qsizetype width = qsizetype(image.width()) * factor;
    const qsizetype height = qsizetype(image.height()) * factor;
    const int bits = pixels.bitDepth;
    const qsizetype rowBytes = bits == 8 ? width * bytesPerPixel : (width * bits + 7) / 8;

    // Every row as it is (PNG's filter None), but a row the same as the one above, which is
    // all the block's rows after its first and often its first too, is stored against it
    // (filter Up): all zeros. Then compressed as one stream.
    const qsizetype stride = 1 + rowBytes;
    QByteArray filtered(height * stride, '\0');
    const int step = bits < 8 ? 1 : bytesPerPixel;
    // The last row not the same as the one above it, unfiltered: in `filtered` itself when
    // rows stay unfiltered, else kept aside in `kept`.
    const uchar *above = nullptr;
    std::vector<uchar> row(static_cast<std::size_t>(rowBytes)), kept(row.size());
    for (int y = 0; y < image.height(); ++y) {
        char *first = filtered.data() + qsizetype(y) * factor * stride;
        for (int k = 1; k < factor; ++k)
            first[qsizetype(k) * stride] = kFilterUp;
        const uchar *pixel = rows.constScanLine(y);
        auto *out = reinterpret_cast<uchar *>(first + 1);
        if (bits < 8) {
            // Packed from the high bits down, the rest of the last byte left zero.
            for (qsizetype x = 0; x < width; ++x) {
                const qsizetype bit = x * bits;
                out[bit / 8] |= uchar(pixel[x / factor] << (8 - bits - bit % 8));
            }
        } else {
            for (int x = 0, across = image.width(); x < across; ++x, pixel += bytesPerPixel) {
                // Byte by byte: a copy of a size known only here would be a call a pixel.
                uchar *block = out + qsizetype(x) * factor * bytesPerPixel;
                for (int k = 0; k < factor; ++k, block += bytesPerPixel)
                    for (int b = 0; b < bytesPerPixel; ++b)
                        block[b] = pixel[b];
            }
        }
        if (above && std::memcmp(out, above, size_t(rowBytes)) == 0) {
            first[0] = kFilterUp;
            std::memset(out, 0, size_t(rowBytes));
            continue;
        }
        first[0] = newRowFilter;
        if (newRowFilter == kFilterNone) {
            above = out;
        } else {
            // Each byte less its prediction from the unfiltered bytes to its left and above.
            std::memcpy(row.data(), out, size_t(rowBytes));
            const uchar *left = row.data();
            const uchar *up = above;
            for (qsizetype i = 0; i < rowBytes; ++i) {
                const int a = i >= step ? left[i - step] : 0;
                const int b = up ? up[i] : 0;
                const int c = up && i >= step ? up[i - step] : 0;
                out[i] = uchar(left[i] - (newRowFilter == kFilterSub ? a : paeth(a, b, c)));
            }
            row.swap(kept);
            above = kept.data();
        }
    }
    // A pixel repeats the one to its left, a row the one above or the block's first row above
    // (when the rows between are the zeros of the Up filter).
    PngCandidate candidate;
    candidate.filtered = std::move(filtered);
    candidate.idat.emplace(candidate.filtered, std::initializer_list<qsizetype>{
                                                   1, step, stride, 2 * stride, factor * stride});

    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    // The bit depth, the colour type, deflate, the standard filters, not interlaced.
    for (const int field : {bits, pixels.colourType, 0, 0, 0})
        header.append(char(field));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    if (!pixels.palette.isEmpty()) {
        QByteArray colours, alphas;
        for (const QRgb entry : pixels.palette) {
            for (const int channel : {qRed(entry), qGreen(entry), qBlue(entry)})
                colours.append(char(channel));
            // The entries after the last one listed are opaque.
            if (qAlpha(entry) != 255)
                alphas.append(char(qAlpha(entry)));
        }
        appendChunk(png, "PLTE", colours);
        if (!alphas.isEmpty())
            appendChunk(png, "tRNS", alphas);
    }
    if (pixels.colourType == 0 && pixels.transparentLevel >= 0) {
        QByteArray level(2, '\0');
        level[1] = char(pixels.transparentLevel);
        appendChunk(png, "tRNS", level);
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray resolution;
        // Enlarged, the file has that many more pixels to the metre: a button made for a
        // screen of twice the density is printed or placed at the same size.
        appendBigEndian(resolution, quint32(image.dotsPerMeterX()) * quint32(factor));
        appendBigEndian(resolution, quint32(image.dotsPerMeterY()) * quint32(factor));
        resolution.append(char(1)); // per metre
        appendChunk(png, "pHYs", resolution);
    }
    candidate.head = std::move(png);
    return candidate;
}

} // namespace

QByteArray encodeBlockPng(const QImage &image, int factor)
{
    if (image.isNull() || factor < 1 || factor > kMaxScale)
        return {};
    // Which storage is smallest depends on the button: grey levels need no palette, a
    // palette's few hundred bytes pay off on a large image, RGB's three bytes a pixel can win
    // on a small one. Mostly the first that applies is taken; where two are close (grey with
    // alpha or a palette; a palette of many colours or RGB up to 4x), both are made, as
    // deflating at a few distances is cheap enough for that.
    constexpr int kManyColours = 64;
    constexpr int kLargestRgbScale = 4;
    constexpr int kLargestFilterTrialScale = 3;
    const std::optional<PngPixels> indexed = paletted(image);
    const bool packed = indexed && indexed->bitDepth < 8;
    const std::optional<PngPixels> grey = greys(image);
    std::optional<PngCandidate> best;
    const auto consider = [&](const PngPixels &pixels, bool alsoWhenFound) {
        if (best && !alsoWhenFound)
            return;
        // Grey levels of smoothed text at 2x and 3x, where a pixel's block is too short for
        // a match, keep less predicted from the left and above; elsewhere None wins.
        const bool greyLevels = pixels.colourType == 0 || pixels.colourType == 4;
        const bool tryFilters = greyLevels && factor > 1 && factor <= kLargestFilterTrialScale;
        for (const char filter : {kFilterNone, kFilterSub, kFilterPaeth}) {
            if (filter != kFilterNone && !tryFilters)
                break;
            PngCandidate candidate = encodeAs(pixels, image, factor, filter);
            if (!best || candidate.size() < best->size())
                best = std::move(candidate);
        }
    };
    // In the order of preference: grey levels packed into bits (no palette), a few colours
    // packed into bits, grey levels, a palette, grey levels with an alpha byte each, RGB.
    if (grey && grey->bitDepth < 8)
        consider(*grey, false);
    if (packed)
        consider(*indexed, false);
    if (grey && grey->bitDepth == 8 && grey->colourType == 0)
        consider(*grey, false);
    if (indexed && !packed)
        consider(*indexed, false);
    if (grey && grey->colourType == 4)
        consider(*grey, true);
    const bool alsoRgb =
        !grey && indexed && indexed->palette.size() > kManyColours && factor <= kLargestRgbScale;
    // Converted only when tried: most buttons never get this far.
    if (!best || alsoRgb)
        consider(truecolour(image), alsoRgb);
    return best->write();
}

} // namespace corvane
