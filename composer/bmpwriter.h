#pragma once

#include <QByteArray>
#include <QImage>

namespace corvane {

// The image as an uncompressed 24-bit Windows bitmap; empty if it cannot be encoded.
// A 69 x 23 image gives 4838 bytes: 54 of headers and 23 rows of 208.
QByteArray encodeBmp(const QImage &image);

} // namespace corvane
