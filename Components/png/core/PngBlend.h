// Dimming and greying a PNG image, as the skinned tool bar makes its disabled glyphs:
// alpha scaled to a level, colours moved towards their grey value.
#pragma once

#include <cstdint>

#include "Components/png/core/PngImage.h"

// Scales the image's alpha to Level (255 keeps it, 0 clears it); a grey or palette image
// becomes RGB with alpha first, and an RGB image gets an alpha plane. The key colour of a
// single-colour transparent image ends fully clear.
void BlendPng(TPngImage& Png, uint8_t Level);
// Rebuilds a grey or palette image as RGB with alpha: the key pixels of a single-colour
// transparent image clear, the others at Level (a palette entry's alpha scaled to Level).
void ConvertPngToAlpha(TPngImage& Png, uint8_t Level);
// Moves the colours of an RGB or palette image towards grey by Amount (255: all grey);
// grey images, alpha and the low bytes of 16-bit samples stay.
void GrayscalePng(TPngImage& Png, uint8_t Amount);
// One colour's step of GrayscalePng.
void GrayscalePixel(uint8_t& Red, uint8_t& Green, uint8_t& Blue, uint8_t Amount);
