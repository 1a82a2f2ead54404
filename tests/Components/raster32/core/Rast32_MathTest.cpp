/*
 * Checks rounding of 16.16 fixed-point values, where 0x10000 is 1.0. FixedRound sends exact halves
 * down, so 1.5 gives 1 and −0.5 gives −1, and it reaches 32768 from INT_MAX without overflow.
 * FloatToFixed rounds halves to even in units of 1/65536, so 1.5 and 2.5 units both give 2.
 */
#include "Components/raster32/core/Rast32_Math.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(FixedPoint, RoundsHalvesDown)
{
    const struct {
        TFixed Value;
        int32_t Expected;
    } Cases[] = {
        {0x18000, 1}, {0x18001, 2}, {0x17FFF, 1}, {-0x8000, -1}, {-0x7FFF, 0}, {INT_MAX, 32768}, {INT_MIN, -32768},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(FixedRound(C.Value), C.Expected);
    }
}

TEST(FixedPoint, FromFloatRoundsHalvesToEven)
{
    const struct {
        double Value;
        TFixed Expected;
    } Cases[] = {
        {1.5, 0x18000}, {-1.0, -0x10000}, {0.5 / 65536, 0}, {1.5 / 65536, 2}, {2.5 / 65536, 2}, {-2.5 / 65536, -2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(FloatToFixed(C.Value), C.Expected);
    }
}

}  // namespace
