// A section's gradient: bands in the order of the skin text; only the first band's mode
// gives the direction of the whole gradient.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Colors.h"
#include "platform/core/Types.h"

class TBitmap;

struct TkGradBand {
    TColor Color1 = 0;    // at the start of the band
    TColor Color2 = 0;    // at its end
    uint8_t Percent = 0;  // share of the painted height or width, 0..100
    int32_t Mode = 0;     // 0 vertical, 1 horizontal, 2 four triangles meeting in the centre
};

using TkGradArray = std::vector<TkGradBand>;

// Parses the words of a GRADIENTDATA text, separated by ";" (empty words do not count),
// five to a band: Color1, Color2, Percent, Mode and a word that is read past. Words that
// do not complete a band are ignored; Percent is held to 0..100. A word that is not an
// integer raises the platform's conversion error.
void PrepareGradArray(const std::string& Text, TkGradArray& Data);

// Paints the gradient into R of a 24-bit bitmap, R cut to the bitmap. OffsetY moves the
// first vertical band down and is added to the height the percentages count on. Mode 2
// is drawn by the platform's GradientFill; another mode paints nothing.
void PaintGrad(TBitmap* Bmp, const TRect& R, const TkGradArray& Data, int OffsetY);
