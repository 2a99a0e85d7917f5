// Build-time tool: turns the text pixel map into the ICO file, the bare image that the Windows
// resource script embeds, and the PNGs that desktop icon themes need: the design itself and,
// for the larger sizes menus and software centres ask for, copies blown up by whole factors.
#include "iconmap.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

bool writeBytes(const char *path, const std::uint8_t *data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

// Each design pixel becomes a `factor` x `factor` block, so the larger icons stay as crisp as
// the 32 x 32 one.
QImage toImage(const corvane::icon::Pixels &pixels, int factor)
{
    using namespace corvane::icon;
    const int side = kSize * factor;
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int entry = pixels[(y / factor) * kSize + x / factor];
            if (entry == kTransparent) {
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
            } else {
                const Rgb &c = kPalette[entry];
                image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
            }
        }
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s MAP.txt OUT.ico OUT-IMAGE.bin OUT.png [SIZE OUT.png]...\n",
                     argv[0]);
        return 2;
    }
    // The further PNGs, each of a whole multiple of the design's size.
    std::vector<std::pair<int, const char *>> scaled;
    for (int i = 5; i < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        if (size < corvane::icon::kSize || size % corvane::icon::kSize != 0) {
            std::fprintf(stderr, "%s: not a whole multiple of %d\n", argv[i], corvane::icon::kSize);
            return 2;
        }
        scaled.emplace_back(size / corvane::icon::kSize, argv[i + 1]);
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    corvane::icon::Pixels pixels;
    std::string error;
    if (!corvane::icon::parseIconMap(text, pixels, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> ico = corvane::icon::encodeIco(pixels);
    if (!writeBytes(argv[2], ico.data(), ico.size()) ||
        !writeBytes(argv[3], ico.data() + corvane::icon::kImageOffset, corvane::icon::kImageSize)) {
        std::fprintf(stderr, "cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    scaled.emplace(scaled.begin(), 1, argv[4]);
    for (const auto &[factor, path] : scaled) {
        if (!toImage(pixels, factor).save(QString::fromLocal8Bit(path), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path);
            return 1;
        }
    }
    return 0;
}
