// Build-time tool: turns the text pixel maps into the ICO file, its images as the Windows
// resource script embeds them together with the script's part that lists them, and the PNGs
// that desktop icon themes need: the design itself and, for the larger sizes menus and
// software centres ask for, copies blown up by whole factors; for the smaller ones, their own
// hand-placed maps, blown up or framed by whole pixels.
#include "iconmap.h"

#include <QBuffer>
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
std::vector<int> blownUp(const std::vector<int> &pixels, int side, int factor, int margin)
{
    const int extent = side * factor + 2 * margin;
    std::vector<int> out(std::size_t(extent) * std::size_t(extent), corvane::icon::kTransparent);
    for (int y = 0; y < side * factor; ++y)
        for (int x = 0; x < side * factor; ++x)
            out[std::size_t((y + margin) * extent + x + margin)] =
                pixels[std::size_t((y / factor) * side + x / factor)];
    return out;
}

QImage toImage(const std::vector<int> &pixels, int side)
{
    using namespace corvane::icon;
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int entry = pixels[std::size_t(y * side + x)];
            if (entry != kTransparent) {
                const Rgb &c = kPalette[entry];
                image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
            }
        }
    }
    return image;
}

std::string readText(const std::string &path)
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

// The pixels of one size: SIZE from the 32 x 32 design (a whole multiple of it), or SIZE:MAP
// from a smaller map of its own, as large a whole multiple of it as fits, framed to SIZE.
bool drawSize(const std::string &sizeArgument, const std::vector<int> &design,
              std::vector<int> &out, int &size, std::string &error)
{
    const auto colon = sizeArgument.find(':');
    size = std::atoi(sizeArgument.substr(0, colon).c_str());
    if (colon == std::string::npos) {
        if (size < corvane::icon::kSize || size % corvane::icon::kSize != 0) {
            error =
                sizeArgument + ": not a whole multiple of " + std::to_string(corvane::icon::kSize);
            return false;
        }
        out = blownUp(design, corvane::icon::kSize, size / corvane::icon::kSize, 0);
        return true;
    }
    const std::string mapPath = sizeArgument.substr(colon + 1);
    const std::string text = readText(mapPath);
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
        error = sizeArgument + ": a map of " + std::to_string(side) + " does not fit evenly";
        return false;
    }
    out = blownUp(pixels, side, factor, (size - factor * side) / 2);
    return true;
}

// An ICO image: 256 x 256 as a 32-bit PNG, as Windows reads that size, and every smaller one
// as a 16-colour image with a mask, like the design's.
bool icoImage(const std::vector<int> &pixels, int size, corvane::icon::IcoImage &image,
              std::string &error)
{
    if (size != 256) {
        image = corvane::icon::encodeIconImage(pixels, size);
        return true;
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !toImage(pixels, size).save(&buffer, "PNG")) {
        error = "cannot encode the 256 x 256 image";
        return false;
    }
    image = {size, 0, 32, std::vector<std::uint8_t>(png.begin(), png.end())};
    return true;
}

// The resource script's part for the icon: each ICO image as an RT_ICON of its own, numbered
// from 30001 in the file's order, and group 1 listing them all with their entries' values.
std::string resourceScript(const std::vector<corvane::icon::IcoImage> &images,
                           const std::string &imageName)
{
    std::string script =
        "// The program icon, written by corvane-icongen: the images of corvane.ico in its\n"
        "// order, then group 1 listing them.\n";
    for (std::size_t i = 0; i < images.size(); ++i)
        script += std::to_string(30001 + i) + " 3 \"" + imageName + "-" +
                  std::to_string(images[i].side) + ".bin\"\n";
    script += "\n1 14\nBEGIN\n    0, 1, " + std::to_string(images.size()) +
              ", // reserved, icon, images\n";
    char line[160];
    for (std::size_t i = 0; i < images.size(); ++i) {
        const corvane::icon::IcoImage &image = images[i];
        const int side = image.side & 0xff;
        std::snprintf(line, sizeof line,
                      "    0x%02x%02x, 0x%04x, 1, %d, %zuL, %zu%s // %d x %d, colours, planes, "
                      "bits, bytes, id\n",
                      side, side, image.colours & 0xff, image.bitCount, image.bytes.size(),
                      30001 + i, i + 1 < images.size() ? "," : "", image.side, image.side);
        script += line;
    }
    return script + "END\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // MAP OUT.ico OUT.rc OUT.png, then pairs of SIZE[:MAP] OUT.png, then --ico and the ICO's
    // images as SIZE[:MAP], the design's 32 first.
    int icoArguments = argc;
    for (int i = 5; i < argc; ++i)
        if (std::string(argv[i]) == "--ico")
            icoArguments = i;
    if (argc < 5 || (icoArguments - 5) % 2 != 0 || icoArguments + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: %s MAP.txt OUT.ico OUT.rc OUT.png [SIZE[:MAP.txt] OUT.png]... --ico "
                     "32 [SIZE[:MAP.txt]]...\n",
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
    const std::vector<int> design(pixels.begin(), pixels.end());
    if (std::string(argv[icoArguments + 1]) != "32") {
        std::fprintf(stderr, "the ICO's first image is the 32 x 32 design, not %s\n",
                     argv[icoArguments + 1]);
        return 2;
    }

    // The images sit beside the script, named after it.
    std::string imageName = argv[3];
    if (imageName.size() > 3 && imageName.compare(imageName.size() - 3, 3, ".rc") == 0)
        imageName.resize(imageName.size() - 3);
    std::vector<corvane::icon::IcoImage> images;
    for (int i = icoArguments + 1; i < argc; ++i) {
        std::vector<int> drawn;
        int size = 0;
        corvane::icon::IcoImage image;
        if (!drawSize(argv[i], design, drawn, size, error) || size > 256 ||
            !icoImage(drawn, size, image, error)) {
            std::fprintf(stderr, "%s\n",
                         error.empty() ? "an ICO image is at most 256" : error.c_str());
            return 2;
        }
        const std::string path = imageName + "-" + std::to_string(size) + ".bin";
        if (!writeBytes(path.c_str(), image.bytes.data(), image.bytes.size())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        images.push_back(std::move(image));
    }
    const std::vector<std::uint8_t> ico = corvane::icon::encodeIco(images);
    const std::size_t slash = imageName.find_last_of("/\\");
    const std::string script = resourceScript(
        images, slash == std::string::npos ? imageName : imageName.substr(slash + 1));
    if (!writeBytes(argv[2], ico.data(), ico.size()) ||
        !writeBytes(argv[3], reinterpret_cast<const std::uint8_t *>(script.data()),
                    script.size())) {
        std::fprintf(stderr, "cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    if (!save(toImage(design, corvane::icon::kSize), argv[4], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int i = 5; i < icoArguments; i += 2) {
        std::vector<int> drawn;
        int size = 0;
        if (!drawSize(argv[i], design, drawn, size, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        if (!save(toImage(drawn, size), argv[i + 1], error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
