// The LED control's own pictures, drawn in code: an on and an off glyph for each LED
// colour and for the bulb, found by their resource names ("LEDREDON", "LEDBULBOFF", ...).
#pragma once

#include <string>

#include "platform/Graphics.h"

constexpr int LedGlyphSize = 15;

// Draws the glyph named Name into Glyph (15 x 15, 16 colours; the bottom-left pixel is the
// background that transparent drawing leaves out). False for a name without a glyph.
bool DrawLedGlyph(const std::string& Name, TBitmap* Glyph);
