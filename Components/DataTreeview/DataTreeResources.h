// The tree library's own images: the check image strips, the utility strip and the
// header split cursor, drawn in code so that no image comes from elsewhere.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Graphics.h"

namespace dtv {

// Colour of the pixels a strip leaves transparent; the top-left pixel of every strip.
constexpr TColor StripMaskColor = 0xFF00FF;

// Draws the image strip named Name into Strip (24 bits per pixel, the images side by
// side, each as wide as the strip is high). False for a name the library has no strip for.
bool DrawTreeImageStrip(const std::string& Name, TBitmap* Strip);

// The header split cursor: two vertical bars with arrows to the left and the right.
HCURSOR CreateHeaderSplitCursor();

}
