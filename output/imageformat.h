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

} // namespace corvane
