/*
 * Checks the rectangle helpers: float-to-integer rounding by mode, intersection and union.
 * rrNearest rounds halves to even (0.5 gives 0, 1.5 and 2.5 give 2), rrEnclosing floors left and
 * top and ceils right and bottom, and rrCeiling ceils all four. An unknown mode gives the zero
 * rect.
 */
#include "Components/raster32/core/Rast32_Types.h"

#include <gtest/gtest.h>

namespace {

TEST(RectHelpers, FloatRectsRoundByMode)
{
    // With rrCeiling, right 0.5 and bottom 0.7 would ceil to 1, before the left and top of 2, and
    // the expected result is the empty rect {2, 2, 2, 2}.
    const struct {
        TFloatRect Source;
        TRectRounding Mode;
        TRect Expected;
    } Cases[] = {
        {{0.5f, 1.5f, 2.5f, 3.49f}, rrNearest, {0, 2, 2, 3}},
        {{-0.5f, 0.2f, 2.1f, 3.0f}, rrEnclosing, {-1, 0, 3, 3}},
        {{-1.7f, -0.2f, -0.1f, 4.0f}, rrEnclosing, {-2, -1, 0, 4}},
        {{0.2f, 0.7f, 3.1f, 2.0f}, rrCeiling, {1, 1, 4, 2}},
        {{1.2f, 1.2f, 0.5f, 0.7f}, rrCeiling, {2, 2, 2, 2}},
        {{1.2f, 1.2f, 5.5f, 5.5f}, static_cast<TRectRounding>(7), {0, 0, 0, 0}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Mode));
        EXPECT_EQ(FloatRectToRect(C.Source, C.Mode), C.Expected);
    }
    EXPECT_EQ(RectToFloatRect(MakeRect(-1, 2, 30, 40)), (TFloatRect{-1.0f, 2.0f, 30.0f, 40.0f}));
}

TEST(RectHelpers, IntersectionOfZeroWidthStillCounts)
{
    const struct {
        TRect R1, R2, Expected;
        bool Result;
    } Cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, true},
        {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}, false},
        {{0, 0, 10, 10}, {2, 3, 20, 5}, {2, 3, 10, 5}, true},
        {{0, 0, 10, 10}, {0, 12, 10, 20}, {0, 0, 0, 0}, false},
    };
    for (const auto& C : Cases) {
        // Dst starts at −1 so each case shows it overwritten, with zeros when nothing overlaps;
        // rects that only touch give a zero-width intersection and true.
        TRect Dst{-1, -1, -1, -1};
        EXPECT_EQ(IntersectRects(Dst, C.R1, C.R2), C.Result);
        EXPECT_EQ(Dst, C.Expected);
    }
}

TEST(RectHelpers, UnionKeepsAnEmptyFirstRect)
{
    const struct {
        TRect R1, R2, Expected;
    } Cases[] = {
        {{5, 5, 5, 5}, {0, 0, 2, 2}, {0, 0, 5, 5}},
        {{0, 0, 2, 2}, {3, 3, 3, 3}, {0, 0, 2, 2}},
        {{5, 5, 5, 5}, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {{0, 0, 2, 2}, {-3, 1, 1, 6}, {-3, 0, 2, 6}},
    };
    for (const auto& C : Cases) {
        // An empty first rect still widens the union to its corner, an empty second rect is
        // ignored, and two empties give zeros.
        TRect Dst{-1, -1, -1, -1};
        UnionRects(Dst, C.R1, C.R2);
        EXPECT_EQ(Dst, C.Expected);
    }
}

}  // namespace
