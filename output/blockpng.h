#pragma once

#include <QByteArray>
#include <QImage>

namespace corvane {

// `image` enlarged `factor` times (every pixel a factor x factor block) as a PNG file, made
// without building the enlarged image and faster than a general encoder: a block's first row
// is stored against its left neighbour and its other rows against the row above, which leaves
// them all zero. 8-bit RGB, or RGBA when the image has an alpha channel, at the image's
// resolution. Empty for a null image or a factor out of 1 to kMaxScale.
QByteArray encodeBlockPng(const QImage &image, int factor);

} // namespace corvane
