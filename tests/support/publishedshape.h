#pragma once

#include "templates.h"

namespace corvane::test {

// Fill-coloured pixels per row, top to bottom, as published; the rest of a row is black,
// half at each end.
inline constexpr int kRowWidths[kButtonHeight] = {57, 61, 63, 65, 67, 67, 69, 69, 69, 69, 69, 69,
                                                  69, 69, 69, 69, 69, 67, 67, 65, 63, 61, 57};

// Whether pixel (x, y) of a 69 x 23 button is on the bar rather than in a cut-off corner.
inline bool onBar(int x, int y)
{
    const int black = (kButtonWidth - kRowWidths[y]) / 2;
    return x >= black && x < kButtonWidth - black;
}

} // namespace corvane::test
