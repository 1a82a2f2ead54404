/*
 * Converts between float and integer rectangles with a chosen rounding, and intersects and unites
 * integer rectangles. Unlike the platform's helpers, these keep results of zero width or height.
 * All of them are pure value functions.
 */
#include "Components/raster32/core/Rast32_Types.h"

#include <algorithm>
#include <cmath>

TRect MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    return {Left, Top, Right, Bottom};
}

TRect FloatRectToRect(const TFloatRect& FR, TRectRounding Mode)
{
    // Every input is already a whole number by the time it is cast.
    auto Whole = [](float V) { return static_cast<int32_t>(V); };
    switch (Mode) {
    case rrNearest:
        // With the default rounding mode, halves go to even: 2.5 gives 2 and 3.5 gives 4.
        return {Whole(std::nearbyint(FR.Left)), Whole(std::nearbyint(FR.Top)), Whole(std::nearbyint(FR.Right)),
                Whole(std::nearbyint(FR.Bottom))};
    case rrEnclosing:
        // For example, Left 1.2 and Right 3.7 give 1 and 4, covering every pixel the float
        // rectangle touches.
        return {Whole(std::floor(FR.Left)), Whole(std::floor(FR.Top)), Whole(std::ceil(FR.Right)),
                Whole(std::ceil(FR.Bottom))};
    case rrCeiling: {
        TRect R{Whole(std::ceil(FR.Left)), Whole(std::ceil(FR.Top)), Whole(std::ceil(FR.Right)),
                Whole(std::ceil(FR.Bottom))};
        // For example, Left 2.7 and Right 1.5 ceil to 3 and 2; Right is raised to 3, giving width
        // zero instead of a negative one.
        R.Right = std::max(R.Right, R.Left);
        R.Bottom = std::max(R.Bottom, R.Top);
        return R;
    }
    }
    return {};
}

TFloatRect RectToFloatRect(const TRect& R)
{
    return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
            static_cast<float>(R.Bottom)};
}

bool IntersectRects(TRect& Dst, const TRect& R1, const TRect& R2)
{
    const TRect R{std::max(R1.Left, R2.Left), std::max(R1.Top, R2.Top), std::min(R1.Right, R2.Right),
                  std::min(R1.Bottom, R2.Bottom)};
    // Touching rectangles such as (0,0,5,5) and (5,0,9,5) give (5,0,5,5) and answer true.
    if (R.Right < R.Left || R.Bottom < R.Top) {
        Dst = TRect{};
        return false;
    }
    Dst = R;
    return true;
}

void UnionRects(TRect& Dst, const TRect& R1, const TRect& R2)
{
    TRect R = R1;
    // An empty R1 still counts: R1 (0,0,0,0) with R2 (10,10,20,20) gives (0,0,20,20).
    if (!IsRectEmpty(R2)) {
        R.Left = std::min(R.Left, R2.Left);
        R.Top = std::min(R.Top, R2.Top);
        R.Right = std::max(R.Right, R2.Right);
        R.Bottom = std::max(R.Bottom, R2.Bottom);
    }
    Dst = IsRectEmpty(R) ? TRect{} : R;
}
