#pragma once

#include <QByteArray>
#include <QImage>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace corvane {

// Every image format the editor and the renderer write. A new one is added here, to
// kImageFormats and to traits() in imageformat.cpp; help and error texts follow the list.
enum class ImageFormat { Bmp, Png };

// In the order help texts list them.
inline constexpr std::array kImageFormats{ImageFormat::Bmp, ImageFormat::Png};
static_assert(kImageFormats.size() == std::size_t(ImageFormat::Png) + 1,
              "every format is in the list");

// The format's name as users type it: "bmp", "png".
QLatin1StringView imageFormatName(ImageFormat format);

// The format named `name`, in any case.
std::optional<ImageFormat> imageFormatFromName(QStringView name);

// Every format's name in list order, joined by `separator`: "bmp|png".
QString imageFormatNames(QStringView separator);

// The encoded file contents; empty when the image cannot be encoded. BMP is uncompressed
// 24-bit: a 69 x 23 image gives 4838 bytes, 54 of headers and 23 rows of 208.
QByteArray encodeImage(const QImage &image, ImageFormat format);

// The same for `image` with every pixel a `factor` x `factor` block (1 to kMaxScale): the
// pixels of encodeImage(scaledByBlocks(image, factor), format), where PNG takes a quicker way
// to them. A factor of 1 gives encodeImage's bytes.
QByteArray encodeScaledImage(const QImage &image, ImageFormat format, int factor);

// The button with its rounded corners see-through, for pages that are not black: the pixels
// outside the bar's shape become fully transparent, except where `ink` (the text's coverage,
// as PictureBox::ink() gives it) is not zero; those and every other pixel stay opaque with
// their exact colour (ARGB32, not premultiplied). The corners are known by place, never by
// colour, since ink blended toward black over a black corner stays black. `button` is the
// button's size or a whole multiple of it (each pixel an N x N block) and `ink` an 8-bit
// alpha mask of the same size; anything else gives a null image.
QImage withTransparentCorners(const QImage &button, const QImage &ink);

} // namespace corvane
