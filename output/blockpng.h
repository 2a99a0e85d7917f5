#pragma once

#include <QByteArray>
#include <QImage>

namespace corvane {

// `image` enlarged `factor` times (every pixel a factor x factor block) as a PNG file, made
// without building the enlarged image and faster than a general encoder: a row the same as the
// one above is stored against it (all zeros), and the deflate stream looks for repeats only
// where blocks make them (the pixel to the left, the rows above). Grey levels, a palette or
// RGB(A), whichever is smallest for the button, at the image's resolution times `factor`.
// Empty for a null image or a factor out of 1 to kMaxScale.
QByteArray encodeBlockPng(const QImage &image, int factor);

// What decides which storages encodeBlockPng() makes and compares: exact facts of the button.
struct PngColours {
    int colours = 0;         // distinct colours (alpha included), above 256 when there are more
    bool grey = false;       // every pixel grey, so grey levels can store it
    bool packedGrey = false; // the grey levels fit in 1, 2 or 4 bits
};

// The row filters tried on a storage: None on every row, or each row Sub or Paeth,
// whichever leaves the smaller bytes.
enum PngRowFilters : unsigned {
    kPngNone = 1u << 0,
    kPngSubOrPaeth = 1u << 1,
};

// The storages tried beside the first that applies, and the row filters tried on each.
struct PngTrials {
    unsigned greyFilters = kPngNone;
    unsigned paletteFilters = kPngNone;
    bool alsoGreyBytes = false; // grey levels a byte each as well as a packed palette
    bool alsoRgb = false;       // RGB as well as the palette
};

PngTrials plannedPngTrials(const PngColours &colours, int factor);

} // namespace corvane
