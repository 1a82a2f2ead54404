#include "Components/raster32/core/Rast32_Math.h"

#include <cmath>

int32_t FixedRound(TFixed A)
{
    // Widened so that values near the top of the range round instead of overflowing.
    return static_cast<int32_t>((static_cast<int64_t>(A) + 0x7FFF) >> 16);
}

TFixed FloatToFixed(double X)
{
    return static_cast<TFixed>(std::nearbyint(X * 65536.0));
}
