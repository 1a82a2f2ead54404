// The pixel work of the bitmap effects on 24- and 32-bit bitmaps: grey scale, flips,
// inversion, brightness and blending. Each takes the rectangle R of Source and writes the
// area at P of Target (the same bitmap for work in place); both are cut to the bitmaps,
// the source's too and at negative places, so that no byte outside a bitmap is read or
// written. Only the three colour bytes of a pixel change.
#pragma once

#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

class TBitmap;

TARN_DECLARE_EXCEPTION(EXcWrongPixelFormat, Exception);

// 3 for pf24bit, 4 for pf32bit, 0 for other formats.
int GetBytesPerPixel(TBitmap* Bitmap);
// EXcWrongPixelFormat "Wrong PixelFormat in <Name> bitmap!" unless 24 or 32 bits.
void CheckEffectPixelFormat(TBitmap* Bitmap, const std::string& Name);

// A Source of another format is assigned to Target unchanged.
void GrayScaleBitmap(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P);
void FlipBitmapVertical(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P);
void FlipBitmapHorizontal(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P);
void InvertBitmap(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P);
// Delta is added to every colour byte, the result kept within 0..255.
void BrightenBitmap(TBitmap* Source, const TRect& R, TBitmap* Target, TPoint P, int Delta);
// Each colour byte moves from Source2's towards Source1's by Factor (0..1).
void BlendBitmaps(TBitmap* Source1, TBitmap* Source2, const TRect& R, TPoint Source2Pos, TBitmap* Target, double Factor,
                  TPoint TargetPos);
