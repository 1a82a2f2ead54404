/*
 * Checks the rectangle and point helpers, whose right and bottom edges lie outside the rectangle.
 */
#include "platform/core/Types.h"

#include <gtest/gtest.h>

TEST(Types, IntersectAndUnion)
{
    struct Case {
        TRect A, B, Intersection, Union;
        bool Overlap;
    };
    // A missing overlap answers false and a zero TRect; a rectangle with no area adds nothing to a
    // union, which answers true in all three cases.
    const Case Cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), Rect(5, 5, 10, 10), Rect(0, 0, 20, 20), true},
        {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), TRect{}, Rect(0, 0, 20, 10), false}, // edges exclusive
        {Rect(0, 0, 0, 0), Rect(1, 1, 2, 2), TRect{}, Rect(1, 1, 2, 2), false},
    };
    for (const Case& C : Cases) {
        TRect I, U;
        EXPECT_EQ(IntersectRect(I, C.A, C.B), C.Overlap);
        EXPECT_EQ(I, C.Intersection);
        EXPECT_TRUE(UnionRect(U, C.A, C.B));
        EXPECT_EQ(U, C.Union);
    }
}

TEST(Types, PointsInsideExcludeRightAndBottom)
{
    TRect R = Bounds(10, 20, 5, 5);
    EXPECT_TRUE(PtInRect(R, Point(10, 20)));
    EXPECT_FALSE(PtInRect(R, Point(15, 22)));
    EXPECT_FALSE(PtInRect(R, Point(12, 25)));
    // Bounds(10, 20, 5, 5) is Rect(10, 20, 15, 25); inflating by 1 and 2 grows each side, and
    // after moving to the origin the 7 by 9 rectangle's centre rounds down to (3, 4).
    InflateRect(R, 1, 2);
    EXPECT_EQ(R, Rect(9, 18, 16, 27));
    OffsetRect(R, -9, -18);
    EXPECT_EQ(R.TopLeft(), Point(0, 0));
    EXPECT_EQ(CenterPoint(R), Point(3, 4));
}
