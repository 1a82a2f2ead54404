// Pixel arithmetic of the tree library's alpha blending (blended selection and images,
// the fading hint window, the drag image), on 32-bit device-independent bitmaps held
// as plain memory. The results are those of the processor's packed 16-bit vector
// arithmetic that the blending was first written for, reproduced in portable integer
// code so they are the same on every machine.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

enum TTreeBlendMode : uint8_t {
    tbmConstantAlpha,  // one alpha for all pixels
    tbmPerPixelAlpha,  // the source pixel's own alpha
    tbmMasterAlpha,    // the source alpha times a constant
    tbmColorWash,      // a constant colour over the destination
};

// The pixel memory of a 32-bit bitmap: pixels are four bytes blue, green, red, alpha.
// A positive Height means the rows are stored bottom-up, zero or negative top-down.
struct TBitmapBits {
    void* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
};

// The address of row Row (counted from the top) of a bitmap whose rows are Width x 4
// bytes long.
uint8_t* ScanlineAddress(void* Bits, int32_t Width, int32_t Height, int32_t Row);

// Blends Count pixels of Source into Destination with the first three modes. Every
// byte, alpha included, becomes D + Alpha x (S - D) / 256 with the division a shift of
// the 16-bit intermediate; Bias is then added and the result clamped to 0..255, so a
// negative bias darkens and a positive one lightens whatever its size.
void BlendLine(const uint8_t* Source, uint8_t* Destination, int32_t Count, TTreeBlendMode Mode,
               int32_t ConstantAlpha, int32_t Bias);

// Washes Count destination pixels with Color (a pixel value: blue in the low byte, alpha
// 0): every byte becomes (C x Alpha + D x (256 - Alpha)) / 256.
void ColorWashLine(uint8_t* Destination, int32_t Count, uint32_t Color, int32_t ConstantAlpha);

// Blends the rectangle R of Source into Destination with its top left at Target (for
// tbmColorWash: washes R of Destination with the pixel colour Bias). Only the pixels that
// lie inside both bitmaps are touched, so a rectangle reaching past either bitmap never
// reads or writes outside its memory.
void BlendRect(const TBitmapBits& Source, const TBitmapBits& Destination, const TRect& R, TPoint Target,
               TTreeBlendMode Mode, int32_t ConstantAlpha, int32_t Bias);
