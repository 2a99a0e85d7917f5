#include "bmpwriter.h"

#include <QBuffer>
#include <QImageWriter>

namespace corvane {

QByteArray encodeBmp(const QImage &image)
{
    // Qt's own writer stores any non-palette image as 24-bit BGR rows padded to four bytes,
    // with the image's resolution: exactly the layout the templates and exports use.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace corvane
