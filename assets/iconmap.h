#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program icon as a text pixel map and its encoding as a 16-colour ICO file. Plain C++ so
// that the build can run the generator before any Qt tool.
namespace corvane::icon {

inline constexpr int kSize = 32;
inline constexpr int kTransparent = -1;
inline constexpr std::size_t kIcoSize = 766;
inline constexpr std::size_t kImageOffset = 22;
inline constexpr std::size_t kImageSize = 744;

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

// The complete ICO file: directory, one entry and the 744-byte image at offset 22.
std::vector<std::uint8_t> encodeIco(const Pixels &pixels);

} // namespace corvane::icon
