// A section's gradient: bands in the order of the skin text; only the first band's mode
// gives the direction of the whole gradient.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Colors.h"

struct TkGradBand {
    TColor Color1 = 0;    // at the start of the band
    TColor Color2 = 0;    // at its end
    uint8_t Percent = 0;  // share of the painted height or width, 0..100
    int32_t Mode = 0;     // 0 vertical, 1 horizontal, 2 four triangles meeting in the centre
};

using TkGradArray = std::vector<TkGradBand>;
