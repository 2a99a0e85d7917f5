#include "blockpng.h"

#include "blockpngdeflate.h"
#include "scaledimage.h"

#include <QtEndian>

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// PNG's row filters used here: the bytes as they are, or each less the byte above it.
constexpr char kFilterNone = 0;
constexpr char kFilterSub = 1;
constexpr char kFilterUp = 2;
constexpr char kFilterPaeth = 4;
// Not PNG's: each row Sub or Paeth, whichever leaves bytes of the smaller magnitudes (the
// standard's own suggestion for choosing a row's filter).
constexpr char kFilterSubOrPaeth = -1;

constexpr int kPaletteSize = 256;

// PNG's Paeth predictor: of left, above and above-left, the one closest to left + above -
// above-left.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Chunks written in place, into room the caller has made for them.
class ChunkWriter {
public:
    explicit ChunkWriter(uchar *out) : out(out) {}
    // The chunk's length and type; its data follows, then end() adds the CRC.
    void begin(const char type[4], std::size_t length)
    {
        word(quint32(length));
        start = out;
        std::memcpy(out, type, 4);
        out += 4;
    }
    void byte(int value) { *out++ = uchar(value); }
    void word(quint32 value)
    {
        qToBigEndian(value, out);
        out += 4;
    }
    // Data written there by someone else.
    void skip(std::size_t length) { out += length; }
    void end() { word(quint32(crc32(0, start, uInt(out - start)))); }
    uchar *position() const { return out; }

private:
    uchar *out;
    uchar *start = nullptr;
};

// The pixels as PNG stores them: palette indices or grey levels a byte each, or RGB or RGBA
// bytes.
struct PngPixels {
    std::vector<uchar> levels; // indices, or grey levels (grey and alpha side by side)
    QImage converted;          // or RGB888 or RGBA8888 rows, straight alpha, as Qt made them
    std::vector<QRgb> palette; // for indices
    int colourType = 0;        // PNG's: 3 palette, 0 grey, 4 grey and alpha, 2 RGB, 6 RGBA
    int bytesPerPixel = 0;
    int bitDepth = 8; // below 8 for a palette of 16 entries or fewer, several pixels a byte
    int transparentLevel = -1; // for grey levels: the one that is see-through

    const uchar *row(int y, int width) const
    {
        return converted.isNull() ? levels.data() + qsizetype(y) * width * bytesPerPixel
                                  : converted.constScanLine(y);
    }
};

PngPixels truecolour(const QImage &image)
{
    PngPixels pixels;
    const bool alpha = image.hasAlphaChannel();
    pixels.converted =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    pixels.colourType = alpha ? 6 : 2;
    pixels.bytesPerPixel = alpha ? 4 : 3;
    return pixels;
}

// Grey levels when every pixel of `argb` is grey, as on a white bar with black text: a byte a
// pixel (two with alpha) and no palette.
std::optional<PngPixels> greys(const QImage &argb)
{
    // One level may stand for the see-through pixels (tRNS names it), as for transparent
    // corners on a white bar: then a byte a pixel suffices, without an alpha byte.
    int key = -1;
    bool keyed = true;
    std::array<bool, 256> opaque{}, used{};
    const int width = argb.width(), height = argb.height();
    for (int y = 0; y < height; ++y) {
        const auto *pixel = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb c = pixel[x];
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return std::nullopt;
            used[std::size_t(qRed(c))] = true;
            if (qAlpha(c) == 255)
                opaque[size_t(qRed(c))] = true;
            else if (qAlpha(c) != 0 || (key >= 0 && key != qRed(c)))
                keyed = false;
            else
                key = qRed(c);
        }
    }
    keyed = keyed && (key < 0 || !opaque[size_t(key)]);
    PngPixels pixels;
    pixels.bytesPerPixel = keyed ? 1 : 2;
    pixels.colourType = keyed ? 0 : 4;
    pixels.levels.resize(std::size_t(width) * std::size_t(height) *
                         std::size_t(pixels.bytesPerPixel));
    uchar *out = pixels.levels.data();
    for (int y = 0; y < height; ++y) {
        const auto *pixel = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        if (keyed) {
            for (int x = 0; x < width; ++x)
                *out++ = uchar(qRed(pixel[x]));
        } else {
            for (int x = 0; x < width; ++x, out += 2) {
                out[0] = uchar(qRed(pixel[x]));
                out[1] = uchar(qAlpha(pixel[x]));
            }
        }
    }
    if (!keyed)
        return pixels;
    pixels.transparentLevel = key;
    // Levels that fewer bits hold exactly (black and white in one) are stored in them: the
    // levels used say which, without another look at every pixel.
    for (const int bits : {1, 2, 4}) {
        const int unit = 255 / ((1 << bits) - 1);
        bool fits = true;
        for (int level = 0; level < 256 && fits; ++level)
            fits = !used[std::size_t(level)] || level % unit == 0;
        if (!fits)
            continue;
        for (uchar &level : pixels.levels)
            level = uchar(level / unit);
        pixels.bitDepth = bits;
        pixels.transparentLevel = key < 0 ? -1 : key / unit;
        break;
    }
    return pixels;
}

// The index of each colour as first met, in a small open-addressing table: a button has a
// few dozen colours, and a hash map's buckets and allocations cost more than the look-ups.
class ColourIndex {
public:
    // The colour's index, -1 when it is new.
    int find(QRgb colour) const
    {
        for (std::size_t slot = start(colour);; slot = (slot + 1) % kSlots) {
            if (index[slot] == 0)
                return -1;
            if (colours[slot] == colour)
                return index[slot] - 1;
        }
    }
    void insert(QRgb colour, int value)
    {
        std::size_t slot = start(colour);
        while (index[slot] != 0)
            slot = (slot + 1) % kSlots;
        colours[slot] = colour;
        index[slot] = quint16(value + 1);
    }

private:
    // Twice the palette's size, so that a probe ends soon even when it is full.
    static constexpr std::size_t kSlots = 2 * kPaletteSize;
    static std::size_t start(QRgb colour) { return (colour * 0x9e3779b1u) >> 23; }
    std::array<QRgb, kSlots> colours;
    std::array<quint16, kSlots> index{}; // the index plus one; zero for a free slot
};
static_assert(2 * kPaletteSize == 1 << (32 - 23), "start() gives every slot");

// Palette indices when `argb` has at most 256 colours, as a button has: a third or a quarter
// of the data to filter and compress, for the palette's own few hundred bytes.
std::optional<PngPixels> paletted(const QImage &argb)
{
    const int width = argb.width(), height = argb.height();
    PngPixels pixels;
    pixels.levels.resize(std::size_t(width) * std::size_t(height));
    ColourIndex indexOf;
    std::array<QRgb, kPaletteSize> palette;
    int colours = 0;
    uchar *index = pixels.levels.data();
    QRgb previous = 0;
    uchar previousIndex = 0;
    for (int y = 0; y < height; ++y, index += width) {
        const auto *pixel = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Neighbours mostly share a colour: no look-up for a repeat.
            const QRgb colour = pixel[x];
            if (x == 0 || colour != previous) {
                int found = indexOf.find(colour);
                if (found < 0) {
                    if (colours == kPaletteSize)
                        return std::nullopt;
                    found = colours++;
                    palette[std::size_t(found)] = colour;
                    indexOf.insert(colour, found);
                }
                previous = colour;
                previousIndex = uchar(found);
            }
            index[x] = previousIndex;
        }
    }
    // The entries that are not opaque go first, so that tRNS holds them alone: one for
    // transparent corners, where the order of first use could make it 148.
    std::array<uchar, kPaletteSize> moved{};
    pixels.palette.reserve(std::size_t(colours));
    for (const bool opaque : {false, true}) {
        for (std::size_t i = 0; i < std::size_t(colours); ++i) {
            if ((qAlpha(palette[i]) == 255) == opaque) {
                moved[i] = uchar(pixels.palette.size());
                pixels.palette.push_back(palette[i]);
            }
        }
    }
    // Mostly nothing moves: every colour opaque, or the corners' the first one met.
    bool reordered = false;
    for (std::size_t i = 0; i < std::size_t(colours); ++i)
        reordered = reordered || moved[i] != i;
    if (reordered)
        for (uchar &entry : pixels.levels)
            entry = moved[entry];
    // A bare template has two colours: one bit a pixel.
    pixels.bitDepth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
    pixels.colourType = 3;
    pixels.bytesPerPixel = 1;
    return pixels;
}

// Room past a row that widenRow() may write into.
constexpr std::size_t kWidenSlack = 8;

// `across` pixels of `bytesPerPixel` bytes each made `factor` times as wide. Stores of 8 bytes
// (4 for RGB) reach up to 7 bytes past the row.
template <int kBytesPerPixel>
void widenRowOf(const uchar *pixel, int across, int factor, uchar *out)
{
    const int blockBytes = factor * kBytesPerPixel;
    for (int x = 0; x < across; ++x, pixel += kBytesPerPixel, out += blockBytes) {
        quint64 value = 0; // the pixel's bytes, the first lowest
        for (int b = kBytesPerPixel; b-- > 0;)
            value = value << 8 | pixel[b];
        if constexpr (kBytesPerPixel == 3) {
            // Three bytes do not tile a word: a store a pixel, each overlapping the next.
            for (int k = 0; k < blockBytes; k += 3)
                qToLittleEndian(quint32(value), out + k);
        } else {
            // One, two or four bytes tile a 64-bit word: the block in a few stores.
            constexpr quint64 kTiling = kBytesPerPixel == 1   ? 0x0101010101010101u
                                        : kBytesPerPixel == 2 ? 0x0001000100010001u
                                                              : 0x0000000100000001u;
            for (int k = 0; k < blockBytes; k += 8)
                qToLittleEndian(value * kTiling, out + k);
        }
    }
}

// The pixel's size known to the compiler, so that its loops unroll.
void widenRow(const uchar *pixel, int across, int bytesPerPixel, int factor, uchar *out)
{
    if (factor == 1) {
        std::memcpy(out, pixel, std::size_t(across) * std::size_t(bytesPerPixel));
        return;
    }
    switch (bytesPerPixel) {
    case 1:
        return widenRowOf<1>(pixel, across, factor, out);
    case 2:
        return widenRowOf<2>(pixel, across, factor, out);
    case 3:
        return widenRowOf<3>(pixel, across, factor, out);
    default:
        return widenRowOf<4>(pixel, across, factor, out);
    }
}

// The same for pixels of `bits` bits, a byte each in `pixel`: packed from the high bits down,
// the rest of the last byte left zero.
void widenPackedRow(const uchar *pixel, int across, int bits, int factor, uchar *out)
{
    quint32 pending = 0; // bits not yet a whole byte, the first highest
    int count = 0;
    for (int x = 0; x < across; ++x) {
        for (int k = 0; k < factor; ++k) {
            pending = pending << bits | pixel[x];
            count += bits;
            if (count == 8) {
                *out++ = uchar(pending);
                pending = 0;
                count = 0;
            }
        }
    }
    if (count > 0)
        *out = uchar(pending << (8 - count));
}

constexpr std::size_t kChunkFrame = 12; // length, type, CRC

// The chunks before the image data: those of a candidate that loses are never written, but
// their size counts.
struct PngHead {
    std::size_t paletteEntries = 0;
    std::size_t alphas = 0; // the palette's entries that are not opaque, which come first
    bool transparentLevel = false;
    bool resolution = false;

    PngHead(const PngPixels &pixels, const QImage &image)
        : paletteEntries(pixels.palette.size()),
          transparentLevel(pixels.colourType == 0 && pixels.transparentLevel >= 0),
          resolution(image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
    {
        while (alphas < paletteEntries && qAlpha(pixels.palette[alphas]) != 255)
            ++alphas;
    }
    // The signature, IHDR, PLTE, tRNS and pHYs as far as there are any.
    std::size_t size() const
    {
        return 8 + kChunkFrame + 13 + (paletteEntries > 0 ? kChunkFrame + 3 * paletteEntries : 0) +
               (alphas > 0 ? kChunkFrame + alphas : 0) + (transparentLevel ? kChunkFrame + 2 : 0) +
               (resolution ? kChunkFrame + 9 : 0);
    }
};

// The signature and chunks before the image data of `pixels` enlarged `factor` times, with the
// resolution of `image`; `head`'s size.
uchar *writeHead(const PngPixels &pixels, const PngHead &head, const QImage &image, int factor,
                 uchar *out)
{
    const uchar signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::memcpy(out, signature, sizeof signature);
    ChunkWriter png(out + sizeof signature);
    png.begin("IHDR", 13);
    png.word(quint32(image.width() * factor));
    png.word(quint32(image.height() * factor));
    // The bit depth, the colour type, deflate, the standard filters, not interlaced.
    for (const int field : {pixels.bitDepth, pixels.colourType, 0, 0, 0})
        png.byte(field);
    png.end();
    if (head.paletteEntries > 0) {
        png.begin("PLTE", 3 * head.paletteEntries);
        for (const QRgb entry : pixels.palette)
            for (const int channel : {qRed(entry), qGreen(entry), qBlue(entry)})
                png.byte(channel);
        png.end();
    }
    // The entries after the last one listed are opaque.
    if (head.alphas > 0) {
        png.begin("tRNS", head.alphas);
        for (std::size_t i = 0; i < head.alphas; ++i)
            png.byte(qAlpha(pixels.palette[i]));
        png.end();
    }
    if (head.transparentLevel) {
        png.begin("tRNS", 2);
        png.byte(0);
        png.byte(pixels.transparentLevel);
        png.end();
    }
    if (head.resolution) {
        png.begin("pHYs", 9);
        // Enlarged, the file has that many more pixels to the metre: a button made for a
        // screen of twice the density is printed or placed at the same size.
        png.word(quint32(image.dotsPerMeterX()) * quint32(factor));
        png.word(quint32(image.dotsPerMeterY()) * quint32(factor));
        png.byte(1); // per metre
        png.end();
    }
    Q_ASSERT(png.position() == out + head.size());
    return png.position();
}

// A PNG file made but for writing it: its size is known, so that of several only the
// smallest is written.
struct PngCandidate {
    const PngPixels *pixels = nullptr; // for the chunks before the image data
    std::size_t headSize = 0;
    std::vector<uchar> filtered;        // the rows, filtered, that `idat` compresses
    std::optional<PlannedDeflate> idat; // the image data

    qsizetype size() const { return qsizetype(headSize + 2 * kChunkFrame) + idat->size(); }
    // In one buffer of the file's size, which a cache can keep as it is.
    QByteArray write(const QImage &image, int factor) const
    {
        QByteArray png(size(), Qt::Uninitialized);
        auto *out = reinterpret_cast<uchar *>(png.data());
        ChunkWriter chunks(writeHead(*pixels, PngHead(*pixels, image), image, factor, out));
        const qsizetype idatSize = idat->size();
        chunks.begin("IDAT", std::size_t(idatSize));
        idat->write(reinterpret_cast<char *>(chunks.position()));
        chunks.skip(std::size_t(idatSize));
        chunks.end();
        chunks.begin("IEND", 0);
        chunks.end();
        return png;
    }
};

// The image data of `pixels` enlarged `factor` times into `candidate`, whose buffers are
// reused.
void encodeAs(const PngPixels &pixels, const QImage &image, int factor, char newRowFilter,
              PngCandidate &candidate)
{
    const int bytesPerPixel = pixels.bytesPerPixel;
    const int across = image.width();
    const qsizetype width = qsizetype(across) * factor;
    const qsizetype height = qsizetype(image.height()) * factor;
    const int bits = pixels.bitDepth;
    const qsizetype rowBytes = bits == 8 ? width * bytesPerPixel : (width * bits + 7) / 8;
    const std::size_t pixelBytes = std::size_t(across) * std::size_t(bytesPerPixel);

    // Every row as it is (PNG's filter None), but a row the same as the one above, which is
    // all the block's rows after its first and often its first too, is stored against it
    // (filter Up): all zeros. Then compressed as one stream.
    const qsizetype stride = 1 + rowBytes;
    candidate.idat.reset();
    std::vector<uchar> &filtered = candidate.filtered;
    filtered.assign(std::size_t(height * stride), 0);
    const int step = bits < 8 ? 1 : bytesPerPixel;
    // The row widened, with room for widenRow's last stores; the last row not the same as the
    // one above it, unfiltered, when rows are filtered.
    std::vector<uchar> row(std::size_t(rowBytes) + kWidenSlack), kept, noneAbove;
    std::vector<uchar> paethRow(newRowFilter == kFilterSubOrPaeth ? std::size_t(rowBytes) : 0);
    const uchar *above = nullptr;
    // The rows of zeros, which the deflate need not look at.
    std::vector<ZeroStretch> zeros;
    zeros.reserve(std::size_t(height));
    const auto zeroRows = [&](qsizetype from, qsizetype to) {
        for (qsizetype zeroRow = from; zeroRow < to; ++zeroRow)
            zeros.push_back({zeroRow * stride + 1, (zeroRow + 1) * stride});
    };
    for (int y = 0; y < image.height(); ++y) {
        const qsizetype firstRow = qsizetype(y) * factor;
        uchar *first = filtered.data() + firstRow * stride;
        for (int k = 0; k < factor; ++k)
            first[qsizetype(k) * stride] = kFilterUp;
        const uchar *pixel = pixels.row(y, across);
        // Widening keeps rows apart, so the pixels show a widened row that repeats the one
        // above before it is made.
        if (above && std::memcmp(pixel, pixels.row(y - 1, across), pixelBytes) == 0) {
            zeroRows(firstRow, firstRow + factor);
            continue;
        }
        zeroRows(firstRow + 1, firstRow + factor);
        uchar *out = first + 1;
        first[0] = uchar(newRowFilter);
        if (newRowFilter == kFilterNone) {
            if (bits < 8) {
                widenPackedRow(pixel, across, bits, factor, out);
            } else if (factor == 1) {
                std::memcpy(out, pixel, pixelBytes);
            } else {
                widenRow(pixel, across, bytesPerPixel, factor, row.data());
                std::memcpy(out, row.data(), std::size_t(rowBytes));
            }
            above = out;
            continue;
        }
        if (bits < 8)
            widenPackedRow(pixel, across, bits, factor, row.data());
        else
            widenRow(pixel, across, bytesPerPixel, factor, row.data());
        // Each byte less its prediction from the unfiltered bytes to its left and above, zero
        // before the row's first pixel and above the first row.
        const uchar *left = row.data();
        if (!above) {
            noneAbove.assign(std::size_t(rowBytes), 0);
            above = noneAbove.data();
        }
        // Inside a pixel's block both predictions are exact, as the bytes to the left and
        // above-left are the same pixel's as the byte and the one above it: only each
        // block's first pixel leaves anything, and the rest stays zero.
        const qsizetype blockBytes = bits < 8 ? 1 : qsizetype(factor) * step;
        qsizetype subSum = 0, paethSum = 0;
        for (qsizetype start = 0; start < rowBytes; start += blockBytes) {
            for (qsizetype i = start; i < std::min(start + step, rowBytes); ++i) {
                const int toLeft = i >= step ? left[i - step] : 0;
                const int aboveLeft = i >= step ? above[i - step] : 0;
                const auto sub = uchar(left[i] - toLeft);
                const auto predicted = uchar(left[i] - paeth(toLeft, above[i], aboveLeft));
                subSum += std::abs(int(qint8(sub)));
                paethSum += std::abs(int(qint8(predicted)));
                out[i] = newRowFilter == kFilterPaeth ? predicted : sub;
                if (newRowFilter == kFilterSubOrPaeth)
                    paethRow[std::size_t(i)] = predicted;
            }
        }
        if (newRowFilter == kFilterSubOrPaeth) {
            first[0] = paethSum < subSum ? kFilterPaeth : kFilterSub;
            if (paethSum < subSum)
                for (qsizetype start = 0; start < rowBytes; start += blockBytes)
                    for (qsizetype i = start; i < std::min(start + step, rowBytes); ++i)
                        out[i] = paethRow[std::size_t(i)];
        }
        kept.resize(row.size());
        row.swap(kept);
        above = kept.data();
    }
    // A pixel repeats the one to its left, a row the one above or the block's first row above
    // (when the rows between are the zeros of the Up filter).
    const QByteArrayView data(reinterpret_cast<const char *>(filtered.data()),
                              qsizetype(filtered.size()));
    candidate.idat.emplace(
        data, std::initializer_list<qsizetype>{1, step, stride, 2 * stride, factor * stride},
        std::move(zeros));
}

} // namespace

PngTrials plannedPngTrials(const PngColours &colours, int factor)
{
    // Which storage is smallest depends on the button: grey levels need no palette, a
    // palette's few hundred bytes pay off on a large image, RGB's three bytes a pixel can win
    // on a small one. Mostly the first that applies is taken; where two are close, both are
    // made, as deflating at a few distances is cheap enough for that.
    // At 1x the palette's own three bytes a colour can outweigh what it saves from 9 colours
    // on (smoothed text on a coloured bar); enlarged, its share shrinks, and RGB wins from
    // about 50 colours, up to 4x.
    constexpr int kRgbColoursAt1x = 8;
    constexpr int kRgbColoursEnlarged = 48;
    constexpr int kLargestRgbScale = 4;
    // At 2x and 3x a pixel's block is too short for a match: rows less their left neighbour
    // or their Paeth prediction keep less of smoothed text (Sub on a bar's rounded corners,
    // Paeth across letters); on palette indices None rarely beats them, and then by little,
    // so it is not tried there. Above 3x, None wins.
    constexpr int kLargestFilterTrialScale = 3;
    constexpr int kPackedColours = 16; // a palette of these fits in 4 bits
    PngTrials trials;
    const bool filtered = factor > 1 && factor <= kLargestFilterTrialScale;
    if (colours.grey) {
        trials.greyFilters = filtered ? kPngNone | kPngSubOrPaeth : kPngNone;
        // Grey levels stored in bytes spare a packed palette's PLTE: either may win.
        trials.alsoGreyBytes = !colours.packedGrey && colours.colours <= kPackedColours;
    }
    // Packed indices stay unfiltered: a byte of several indices is a poor prediction.
    if (filtered && colours.colours > kPackedColours)
        trials.paletteFilters = kPngSubOrPaeth;
    const int rgbFrom = factor == 1 ? kRgbColoursAt1x : kRgbColoursEnlarged;
    trials.alsoRgb = !colours.grey && colours.colours <= kPaletteSize &&
                     colours.colours > rgbFrom && factor <= kLargestRgbScale;
    return trials;
}

QByteArray encodeBlockPng(const QImage &image, int factor)
{
    if (image.isNull() || factor < 1 || factor > kMaxScale)
        return {};
    // Converted once for both the palette and the grey levels.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const std::optional<PngPixels> indexed = paletted(argb);
    const bool packed = indexed && indexed->bitDepth < 8;
    const std::optional<PngPixels> grey = greys(argb);
    PngColours colours;
    colours.colours = indexed ? int(indexed->palette.size()) : kPaletteSize + 1;
    colours.grey = grey.has_value();
    colours.packedGrey = grey && grey->bitDepth < 8;
    const PngTrials trials = plannedPngTrials(colours, factor);
    // The smallest so far, and the buffers of the one being tried.
    std::optional<PngCandidate> best;
    PngCandidate trial;
    const auto consider = [&](const PngPixels &pixels, bool alsoWhenFound, unsigned filters) {
        if (best && !alsoWhenFound)
            return;
        for (const auto &[bit, filter] :
             {std::pair{kPngNone, kFilterNone}, std::pair{kPngSubOrPaeth, kFilterSubOrPaeth}}) {
            if ((filters & bit) == 0)
                continue;
            trial.pixels = &pixels;
            trial.headSize = PngHead(pixels, image).size();
            encodeAs(pixels, image, factor, filter, trial);
            if (!best)
                best = std::move(trial);
            else if (trial.size() < best->size())
                std::swap(*best, trial);
        }
    };
    // In the order of preference: grey levels packed into bits (no palette), a few colours
    // packed into bits, grey levels, a palette, grey levels with an alpha byte each, RGB.
    const bool greyBytes = grey && grey->bitDepth == 8 && grey->colourType == 0;
    if (colours.packedGrey)
        consider(*grey, false, trials.greyFilters);
    if (packed)
        consider(*indexed, false, kPngNone);
    if (greyBytes)
        consider(*grey, trials.alsoGreyBytes, trials.greyFilters);
    if (indexed && !packed)
        consider(*indexed, false, trials.paletteFilters);
    if (grey && grey->colourType == 4)
        consider(*grey, true, trials.greyFilters);
    // Converted only when tried: most buttons never get this far.
    std::optional<PngPixels> rgb;
    if (!best || trials.alsoRgb) {
        rgb = truecolour(image);
        consider(*rgb, trials.alsoRgb, kPngNone);
    }
    return best->write(image, factor);
}

} // namespace corvane
