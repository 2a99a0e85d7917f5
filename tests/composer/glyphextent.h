#pragma once

#include "templates.h"

#include <QImage>

#include <algorithm>

namespace corvane::test {

struct Extent {
    int left = 69, right = -1, top = 23, bottom = -1;
};

// Bounding box of the pixels that differ from `bare`.
inline Extent glyphExtent(const QImage &composed, const QImage &bare)
{
    Extent e{composed.width(), -1, composed.height(), -1};
    for (int y = 0; y < composed.height(); ++y)
        for (int x = 0; x < composed.width(); ++x)
            if (composed.pixel(x, y) != bare.pixel(x, y)) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// Bounding box of the pixels that differ from the template.
inline Extent glyphExtent(const QImage &composed, int templateIndex)
{
    return glyphExtent(composed, templatePictures()[templateIndex]);
}

} // namespace corvane::test
