#pragma once

#include <QImage>

namespace corvane {

// The largest whole-number enlargement the renderer offers: 1104 x 368 pixels.
inline constexpr int kMaxScale = 16;

// `image` with every pixel an exact `factor` x `factor` block of its colour (nearest neighbour,
// no smoothing), in the same pixel format and resolution; 1 gives the image as it is. Needs a
// format of whole bytes a pixel (RGB888, RGB32, ARGB32) and a factor from 1 to kMaxScale;
// anything else gives a null image.
QImage scaledByBlocks(const QImage &image, int factor);

} // namespace corvane
