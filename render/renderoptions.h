#pragma once

#include "buttonfont.h"
#include "composer.h"
#include "imageformat.h"
#include "picturebox.h"
#include "scaledimage.h"

#include <QByteArray>
#include <QRgb>
#include <QStringView>

#include <optional>

namespace corvane::cli {

// Colours chosen for a button; what is left unset falls back to the next choice (a list
// line's to the command line's, the command line's to the template's bar and black text).
struct ColourChoice {
    std::optional<QRgb> bar;
    std::optional<QRgb> text;
};

// The format without --format (and a single button's FILE not ending in .png).
inline constexpr ImageFormat kDefaultFormat = ImageFormat::Bmp;

// The format a file name asks for when --format does not say: PNG for a name ending in .png
// (in any case), else the default. A single button's FILE and a list's names alike.
ImageFormat formatForName(QStringView name);

// What the command line asks of every button it draws. The defaults give the editor's
// buttons, byte for byte.
struct RenderOptions {
    ImageFormat format = kDefaultFormat;
    ColourChoice colours;           // --color, --text-color
    std::optional<ButtonFace> face; // --font or --builtin-font; the button font otherwise
    QString fontPath;               // --font's file
    int scale = 1;                  // --scale
    bool transparent = false;       // --transparent, PNG only
};

// The colours to draw with: `line`'s where it gives them, else `commandLine`'s, else the
// template's bar and black text.
ButtonColours resolveColours(const ColourChoice &line, const ColourChoice &commandLine);

// A colour written #RRGGBB, in either case.
std::optional<QRgb> parseColour(QStringView text);

// A whole number up to `largest` as written on a command line or in a list: decimal digits
// only (toInt alone would also take " 3", "+3" and "0x3"), leading zeros taken however many.
std::optional<int> parseWholeNumber(QStringView text, int largest);

// A scale as written on the command line: decimal digits, 1 to kMaxScale.
std::optional<int> parseScale(QStringView text);

// The file contents of the button composed in `box` as the options want it: corners
// see-through (ink over them kept), every pixel an N x N block, in the format asked. With
// neither it is encodeImage's. Empty when the image cannot be encoded.
QByteArray encodeButton(const PictureBox &box, const RenderOptions &options);

} // namespace corvane::cli
