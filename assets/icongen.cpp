// Build-time tool: turns the text pixel map into the ICO file, the bare image that the Windows
// resource script embeds, and the PNG that desktop icon themes need.
#include "iconmap.h"

#include <QImage>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

bool writeBytes(const char *path, const std::uint8_t *data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

QImage toImage(const corvane::icon::Pixels &pixels)
{
    using namespace corvane::icon;
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int entry = pixels[y * kSize + x];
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
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s MAP.txt OUT.ico OUT-IMAGE.bin OUT.png\n", argv[0]);
        return 2;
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
    if (!toImage(pixels).save(QString::fromLocal8Bit(argv[4]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
