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

} // namespace corvane
