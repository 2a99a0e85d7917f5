/*
 * Turns a text pixel map into palette indices and packs such indices into the bytes of an ICO
 * file. A map is parsed into a row-by-row array from the top, which the image encoder writes out
 * as a header, a palette, a colour plane and a mask. The file encoder then puts a directory in
 * front of finished images and does not look inside their bytes. Nothing is shared between calls
 * but the constant palette, whose order gives the map's digits their meaning.
 */
#include "iconmap.h"

#include <algorithm>

namespace corvane::icon {

// A map digit is an index into this list, so reordering the rows recolours existing maps. The
// seven entries left out are zero-initialised, hence black.
const std::array<Rgb, 16> kPalette{{
    {0, 0, 0},       // outlines and shadows
    {72, 56, 88},    // dark grey-violet outline of the arrowhead
    {104, 120, 120}, // slate-grey tip and shaded right side
    {176, 176, 192}, // light grey shading
    {160, 72, 24},   // brown bottom edge and right end of the oval
    {176, 176, 208}, // silver-lavender body
    {255, 160, 24},  // orange part of the oval
    {255, 208, 24},  // gold part of the oval
    {255, 240, 24},  // yellow highlight of the oval
}};

namespace {

// Low byte first, whatever the byte order of the machine running it; bits above the sixteenth are
// dropped.
void put16(std::vector<std::uint8_t> &out, unsigned value)
{
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

} // namespace

bool parseIconMapOfSize(std::string_view text, int side, std::vector<int> &pixels,
                        std::string &error)
{
    // Starts all transparent, and a failed parse leaves the rows read so far in place, so the
    // result counts only when true is returned.
    pixels.assign(std::size_t(side) * std::size_t(side), kTransparent);
    const std::string sideText = std::to_string(side);
    int row = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read: the whole rest is consumed and the loop
        // ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Skipped after counting, so comments may stand between rows and reported line numbers
        // still match the text.
        if (!line.empty() && line.front() == '#')
            continue;
        // Empty lines are accepted only after the last row; an earlier one fails the length check
        // below as 0 characters.
        if (row == side) {
            if (line.empty())
                continue;
            error = "line " + std::to_string(lineNumber) + ": more than " + sideText + " rows";
            return false;
        }
        if (line.size() != std::size_t(side)) {
            error = "line " + std::to_string(lineNumber) + ": " + std::to_string(line.size()) +
                    " characters instead of " + sideText;
            return false;
        }
        for (int x = 0; x < side; ++x) {
            const char c = line[x];
            int entry;
            if (c == '.')
                entry = kTransparent;
            else if (c >= '0' && c < '0' + kUsedEntries)
                entry = c - '0';
            else {
                error = "line " + std::to_string(lineNumber) + ", column " + std::to_string(x + 1) +
                        ": '" + std::string(1, c) + "' is neither '.' nor a palette entry 0 to 8";
                return false;
            }
            pixels[std::size_t(row * side + x)] = entry;
        }
        ++row;
    }
    if (row != side) {
        error = std::to_string(row) + " rows instead of " + sideText;
        return false;
    }
    return true;
}

bool parseIconMap(std::string_view text, Pixels &pixels, std::string &error)
{
    std::vector<int> parsed;
    if (!parseIconMapOfSize(text, kSize, parsed, error))
        return false;
    // Reached only on success, so a failed parse leaves the caller's pixels untouched.
    std::copy(parsed.begin(), parsed.end(), pixels.begin());
    return true;
}

IcoImage encodeIconImage(const std::vector<int> &pixels, int side)
{
    // Rows of both planes end on a 4-byte boundary.
    const int colourRow = (side * 4 + 31) / 32 * 4;
    // For side 24 a colour row takes 12 bytes, while a mask row needs 3 and is padded to 4.
    const int maskRow = (side + 31) / 32 * 4;
    IcoImage image{side, 16, 4, {}};
    std::vector<std::uint8_t> &out = image.bytes;
    out.reserve(std::size_t(40 + 16 * 4 + side * (colourRow + maskRow)));

    put32(out, 40);
    put32(out, side);
    put32(out, 2 * side); // colour image and mask stacked
    put16(out, 1);
    put16(out, 4);
    for (int field = 0; field < 4; ++field)
        put32(out, 0); // compression, image size, resolution
    put32(out, 16);    // colours used
    put32(out, 0);     // colours important

    // Stored as blue, green, red and a zero byte, the reverse of the order in Rgb.
    for (const Rgb &c : kPalette) {
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }

    // Both planes are stored bottom-up. A transparent pixel keeps index 0 so that the mask
    // alone decides what shows through.
    const auto entry = [&](int x, int y) { return pixels[std::size_t(y * side + x)]; };
    // Two pixels share a byte, the left one in the high half: entries 5 and 7 give 0x57. Bytes
    // past the row's end stay 0 as padding.
    for (int y = side - 1; y >= 0; --y) {
        for (int byte = 0; byte < colourRow; ++byte) {
            std::uint8_t pair = 0;
            for (int half = 0; half < 2; ++half) {
                const int x = byte * 2 + half;
                if (x < side && entry(x, y) != kTransparent)
                    pair |= entry(x, y) << (half == 0 ? 4 : 0);
            }
            out.push_back(pair);
        }
    }
    // A set bit means transparent, with the leftmost pixel in the highest bit: a byte whose first
    // two pixels alone are transparent is 0xc0.
    for (int y = side - 1; y >= 0; --y) {
        for (int byte = 0; byte < maskRow; ++byte) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (x < side && entry(x, y) == kTransparent)
                    bits |= 0x80 >> bit;
            }
            out.push_back(bits);
        }
    }
    return image;
}

std::vector<std::uint8_t> encodeIco(const std::vector<IcoImage> &images)
{
    std::vector<std::uint8_t> out;
    put16(out, 0); // reserved
    put16(out, 1); // icon
    put16(out, unsigned(images.size()));

    // Image data begins after the 6-byte header and 16 bytes per entry, so with two images the
    // first starts at 38. The offsets hold only while the loop at the end appends the images in
    // this same order.
    std::size_t offset = 6 + 16 * images.size();
    for (const IcoImage &image : images) {
        // 256 does not fit the byte and is written as 0.
        out.push_back(image.side & 0xff);
        out.push_back(image.side & 0xff);
        out.push_back(image.colours & 0xff);
        out.push_back(0);
        put16(out, 1); // planes
        put16(out, unsigned(image.bitCount));
        put32(out, std::uint32_t(image.bytes.size()));
        put32(out, std::uint32_t(offset));
        offset += image.bytes.size();
    }
    for (const IcoImage &image : images)
        out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    return out;
}

} // namespace corvane::icon
