// The value types and rectangle helpers of the raster library that need no window: pixel
// colours, 16.16 fixed point, float rectangles, and the modes the bitmap passes to the
// pixel arithmetic and the samplers. The bitmap's own unit (Rast32.h) builds on them;
// IsRectEmpty is the platform's (Types.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

// A pixel: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7 (in memory blue first).
using TColor32 = uint32_t;
using TArrayOfColor32 = std::vector<TColor32>;
using TArrayOfInteger = std::vector<int32_t>;

// A signed 16.16 fixed-point number (value x 65536).
using TFixed = int32_t;

struct TFloatRect {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    friend bool operator==(const TFloatRect&, const TFloatRect&) = default;
};

enum TCombineMode : uint8_t { cmBlend = 0, cmMerge };
enum TWrapMode : uint8_t { wmClamp = 0, wmRepeat, wmMirror };

// How FloatRectToRect turns edges into integers.
enum TRectRounding : uint8_t {
    rrNearest = 0,  // each edge to the nearest integer, halves to even
    rrEnclosing,    // the smallest integer rectangle around the float one
    rrCeiling,      // every edge up, then right and bottom raised to left and top
};

TRect MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
// A mode outside the three gives the all-zero rectangle.
TRect FloatRectToRect(const TFloatRect& FR, TRectRounding Mode);
TFloatRect RectToFloatRect(const TRect& R);

// Unlike the platform's IntersectRect, a result of zero width or height still counts: only
// a crossed result becomes (0, 0, 0, 0) and answers False.
bool IntersectRects(TRect& Dst, const TRect& R1, const TRect& R2);
// R1 takes part even when it is empty; an empty R2 adds nothing; an empty result becomes
// (0, 0, 0, 0).
void UnionRects(TRect& Dst, const TRect& R1, const TRect& R2);
