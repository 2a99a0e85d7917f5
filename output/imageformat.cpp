#include "imageformat.h"

#include <QBuffer>
#include <QImageWriter>
#include <QStringList>

namespace corvane {

namespace {

struct FormatTraits {
    QLatin1StringView name; // as users type it
    const char *writer;     // Qt's image writer's name for it
};

// -Wswitch names a format left out here.
FormatTraits traits(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp:
        // Qt stores any non-palette image as 24-bit BGR rows padded to four bytes, with the
        // image's resolution: exactly the layout the templates and exports use.
        return {QLatin1StringView("bmp"), "bmp"};
    case ImageFormat::Png:
        return {QLatin1StringView("png"), "png"};
    }
    return {};
}

} // namespace

QLatin1StringView imageFormatName(ImageFormat format)
{
    return traits(format).name;
}

std::optional<ImageFormat> imageFormatFromName(QStringView name)
{
    for (const ImageFormat format : kImageFormats) {
        if (name.compare(imageFormatName(format), Qt::CaseInsensitive) == 0)
            return format;
    }
    return std::nullopt;
}

QString imageFormatNames(QStringView separator)
{
    QStringList names;
    for (const ImageFormat format : kImageFormats)
        names.append(imageFormatName(format));
    return names.join(separator);
}

QByteArray encodeImage(const QImage &image, ImageFormat format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, traits(format).writer);
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace corvane
