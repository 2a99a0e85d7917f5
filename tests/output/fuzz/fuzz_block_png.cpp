// The block PNG encoder under libFuzzer: images of any number of colours (one to more than a
// palette holds), grey or in colour, opaque, with transparent corners or with any alpha, at
// every factor, each file read back by libpng, which must give the image's pixels, each an
// exact factor x factor block.
#include "blockpng.h"
#include "imageformat.h"
#include "scaledimage.h"
#include "templates.h"

#include <QImage>

#include <png.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

// The input, read from the front; past its end, a generator seeded by the whole input goes on.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data(data), size(size)
    {
        state = 0x9e3779b97f4a7c15u ^ size;
        for (size_t i = 0; i < size; ++i)
            state = (state ^ data[i]) * 0x100000001b3u;
    }
    unsigned byte() { return at < size ? data[at++] : unsigned(next() >> 56); }
    unsigned word() { return byte() << 8 | byte(); }

private:
    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    const uint8_t *data;
    size_t size, at = 0;
    uint64_t state;
};

[[noreturn]] void fail(const char *what, int factor, const QImage &image)
{
    std::fprintf(stderr, "%s (%d x %d image, factor %d)\n", what, image.width(), image.height(),
                 factor);
    std::abort();
}

// `count` different colours (fewer when there are not that many): grey levels that a depth
// of 1, 2, 4 or 8 bits holds, or RGB; opaque, or of any alpha.
std::vector<QRgb> colours(Input &in, int count, bool grey, bool anyAlpha)
{
    std::vector<QRgb> chosen;
    std::set<QRgb> seen;
    std::vector<int> levels;
    const int unit = std::array{255, 85, 17, 1}[in.byte() % 4];
    for (int level = 0; level < 256; level += unit)
        levels.push_back(level);
    for (size_t i = levels.size() - 1; i > 0; --i)
        std::swap(levels[i], levels[in.byte() % (i + 1)]);
    for (int i = 0; int(chosen.size()) < count && i < 4 * count; ++i) {
        // See-through, partly so or opaque: one see-through level makes a grey key (tRNS).
        const unsigned see = anyAlpha ? in.byte() % 4 : 1;
        const int alpha = see == 0 ? 0 : see == 3 ? int(in.byte()) : 255;
        QRgb colour;
        if (grey) {
            // Each level in turn; with alpha, a level comes back at another alpha.
            const int level = levels[size_t(i) % levels.size()];
            colour = qRgba(level, level, level, alpha);
        } else {
            const int red = int(in.byte()), green = int(in.byte()), blue = int(in.byte());
            colour = qRgba(red, green, blue, alpha);
        }
        if (seen.insert(colour).second)
            chosen.push_back(colour);
    }
    return chosen;
}

// How many colours: often one at an edge of the encoder's choices (a bit depth, the palette's
// size), otherwise any up to well past a palette.
int colourCount(Input &in)
{
    constexpr std::array kEdges{1, 2, 3, 4, 5, 15, 16, 17, 255, 256, 257};
    const unsigned choice = in.word();
    return choice % 2 ? kEdges[(choice >> 1) % kEdges.size()] : 1 + int((choice >> 1) % 320);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const int factor = 1 + int(in.byte() % corvane::kMaxScale);
    const unsigned flags = in.byte();
    const bool grey = flags & 1, corners = flags & 2, anyAlpha = (flags & 4) && !corners;
    // A button's size (the only one transparent corners are made for), or any small one.
    int width = corvane::kButtonWidth, height = corvane::kButtonHeight;
    if (!corners && (flags & 8)) {
        width = 1 + int(in.byte() % 96);
        height = 1 + int(in.byte() % 32);
    }
    const std::vector<QRgb> palette = colours(in, colourCount(in), grey, anyAlpha);

    QImage image(width, height, anyAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Every colour once (as far as the pixels go), then any of them.
    int n = 0;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, ++n)
            row[x] = palette[size_t(n < int(palette.size()) ? n : int(in.word() % palette.size()))];
    }
    if (corners) {
        // Ink over the corners in places, which keeps them opaque.
        QImage ink(width, height, QImage::Format_Alpha8);
        for (int y = 0; y < height; ++y) {
            uchar *row = ink.scanLine(y);
            for (int x = 0; x < width; ++x)
                row[x] = in.byte() % 8 == 0 ? uchar(in.byte()) : 0;
        }
        image = corvane::withTransparentCorners(image, ink);
        if (image.isNull())
            fail("withTransparentCorners gave nothing", factor, image);
    }

    const QByteArray file = corvane::encodeBlockPng(image, factor);
    if (file.isEmpty())
        fail("no PNG", factor, image);

    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&decoded, file.constData(), size_t(file.size())))
        fail(decoded.message, factor, image);
    if (int(decoded.width) != width * factor || int(decoded.height) != height * factor)
        fail("the PNG's size is not the image's times the factor", factor, image);
    decoded.format = PNG_FORMAT_RGBA; // 8 bits a channel, straight alpha
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(decoded));
    if (!png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr))
        fail(decoded.message, factor, image);
    if (decoded.warning_or_error != 0)
        fail(decoded.message, factor, image);

    const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
    const png_byte *out = pixels.data();
    for (int y = 0; y < height * factor; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(expected.constScanLine(y / factor));
        for (int x = 0; x < width * factor; ++x, out += 4) {
            const QRgb want = row[x / factor];
            if (out[0] != qRed(want) || out[1] != qGreen(want) || out[2] != qBlue(want) ||
                out[3] != qAlpha(want)) {
                std::fprintf(stderr, "pixel (%d, %d) is %02x%02x%02x%02x, not %08x\n", x, y, out[0],
                             out[1], out[2], out[3], want);
                fail("libpng reads other pixels", factor, image);
            }
        }
    }
    return 0;
}
