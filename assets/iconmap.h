#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program icon as a text pixel map and its encoding as an ICO file of 16-colour images.
// Plain C++ so that the build can run the generator before any Qt tool.
namespace corvane::icon {

inline constexpr int kSize = 32;
inline constexpr int kTransparent = -1;

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Entries 9 to 15 are black and no pixel may use them.
extern const std::array<Rgb, 16> kPalette;
inline constexpr int kUsedEntries = 9;

// Palette entry of each pixel, row by row from the top, or kTransparent.
using Pixels = std::array<int, kSize * kSize>;

// Reads the map: lines starting with '#' are comments, then 32 rows of 32 characters, '.' for
// a transparent pixel and '0' to '8' for a palette entry. On failure returns false and says
// which line is wrong in `error`.
bool parseIconMap(std::string_view text, Pixels &pixels, std::string &error);

// The same for a map of `side` x `side` pixels, such as the smaller sizes' own designs.
bool parseIconMapOfSize(std::string_view text, int side, std::vector<int> &pixels,
                        std::string &error);

// One image of an ICO file as its directory entry describes it.
struct IcoImage {
    int side = 0;     // 1 to 256
    int colours = 0;  // 16, or 0 for a true-colour image
    int bitCount = 0; // bits per pixel
    std::vector<std::uint8_t> bytes;
};

// A `side` x `side` map (palette entries or kTransparent, top row first) as a 16-colour image
// with a transparency mask, as an ICO file or an RT_ICON resource holds it.
IcoImage encodeIconImage(const std::vector<int> &pixels, int side);

// The complete ICO file: directory, one entry per image, then the images in the same order.
std::vector<std::uint8_t> encodeIco(const std::vector<IcoImage> &images);

} // namespace corvane::icon
