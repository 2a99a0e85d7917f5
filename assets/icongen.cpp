// Build-time tool: turns the text pixel map into the ICO file, the bare image that the Windows
// resource script embeds, and the PNGs that desktop icon themes need: the design itself and,
// for the larger sizes menus and software centres ask for, copies blown up by whole factors;
// for the smaller ones, their own hand-placed maps, blown up or framed by whole pixels.
#include "iconmap.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool writeBytes(const char *path, const std::uint8_t *data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

// Each map pixel becomes a `factor` x `factor` block, so the larger icons stay as crisp as
// the map, on a transparent frame `margin` pixels wide.
QImage toImage(const std::vector<int> &pixels, int side, int factor, int margin = 0)
{
    using namespace corvane::icon;
    const int extent = side * factor + 2 * margin;
    QImage image(extent, extent, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < side * factor; ++y) {
        for (int x = 0; x < side * factor; ++x) {
            const int entry = pixels[std::size_t((y / factor) * side + x / factor)];
            if (entry != kTransparent) {
                const Rgb &c = kPalette[entry];
                image.setPixel(x + margin, y + margin, qRgb(c.red, c.green, c.blue));
            }
        }
    }
    return image;
}

std::string readText(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}
              : std::string();
}

bool save(const QImage &image, const char *path, std::string &error)
{
    if (image.save(QString::fromLocal8Bit(path), "PNG"))
        return true;
    error = std::string("cannot write ") + path;
    return false;
}

// One further PNG: SIZE from the 32 x 32 design (a whole multiple of it), or SIZE:MAP from a
// smaller map of its own, as large a whole multiple of it as fits, framed to SIZE.
bool writeFurther(const std::string &spec, const char *path, const std::vector<int> &design,
                  std::string &error)
{
    const auto colon = spec.find(':');
    const int size = std::atoi(spec.substr(0, colon).c_str());
    if (colon == std::string::npos) {
        if (size < corvane::icon::kSize || size % corvane::icon::kSize != 0) {
            error = spec + ": not a whole multiple of " + std::to_string(corvane::icon::kSize);
            return false;
        }
        return save(toImage(design, corvane::icon::kSize, size / corvane::icon::kSize), path,
                    error);
    }
    const std::string mapPath = spec.substr(colon + 1);
    const std::string text = readText(mapPath.c_str());
    // The map's side is its first row's length.
    std::size_t first = 0;
    while (first < text.size() && text[first] == '#') {
        const std::size_t end = text.find('\n', first);
        first = end == std::string::npos ? text.size() : end + 1;
    }
    const std::size_t rowEnd = text.find_first_of("\r\n", first);
    const int side = first < text.size() && rowEnd != std::string::npos ? int(rowEnd - first) : 0;
    std::vector<int> pixels;
    if (text.empty() || side <= 0 ||
        !corvane::icon::parseIconMapOfSize(text, side, pixels, error)) {
        error = mapPath + ": " + (error.empty() ? "cannot read" : error);
        return false;
    }
    const int factor = size / side;
    if (factor < 1 || (size - factor * side) % 2 != 0) {
        error = spec + ": a map of " + std::to_string(side) + " does not fit evenly";
        return false;
    }
    return save(toImage(pixels, side, factor, (size - factor * side) / 2), path, error);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5 || argc % 2 == 0) {
        std::fprintf(
            stderr, "usage: %s MAP.txt OUT.ico OUT-IMAGE.bin OUT.png [SIZE[:MAP.txt] OUT.png]...\n",
            argv[0]);
        return 2;
    }
    const std::string text = readText(argv[1]);
    corvane::icon::Pixels pixels;
    std::string error;
    if (text.empty()) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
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
    const std::vector<int> design(pixels.begin(), pixels.end());
    if (!toImage(design, corvane::icon::kSize, 1).save(QString::fromLocal8Bit(argv[4]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    for (int i = 5; i < argc; i += 2) {
        if (!writeFurther(argv[i], argv[i + 1], design, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return error.rfind("cannot write", 0) == 0 ? 1 : 2;
        }
    }
    return 0;
}
