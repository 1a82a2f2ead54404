/*
 * Checks a two-dimensional integer map. It starts empty, and SetSize allocates Width by Height
 * zeroed entries in one row-major block. A later resize keeps entries by flat index and zeroes the
 * new tail. It fires OnResize and returns true only when the size really changes, and Delete
 * empties the map again.
 */
#include "Components/raster32/Rast32_OrdinalMaps.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using TMapPtr = std::unique_ptr<TIntegerMap, TObjectDeleter>;

TEST(IntegerMap, StartsEmptyAndHoldsRowsOfZeros)
{
    TMapPtr Map(New<TIntegerMap>());
    EXPECT_TRUE(Map->Empty());
    EXPECT_TRUE(Map->SetSize(3, 2));
    EXPECT_FALSE(Map->Empty());
    EXPECT_EQ(Map->Width(), 3);
    EXPECT_EQ(Map->Height(), 2);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X)
            EXPECT_EQ(*Map->ValPtr(X, Y), 0);
    // The row stride is the width, so (0,1) lies 3 entries past (0,0), and (2,1) lies 1*3+2 = 5
    // entries past it.
    EXPECT_EQ(Map->ValPtr(0, 1), Map->ValPtr(0, 0) + 3);
    EXPECT_EQ(Map->ValPtr(2, 1), Map->ValPtr(0, 0) + 5);
}

TEST(IntegerMap, AResizeKeepsEntriesByIndexAndZeroesNewOnes)
{
    TMapPtr Map(New<TIntegerMap>());
    Map->SetSize(2, 2);
    for (int I = 0; I < 4; ++I)
        Map->ValPtr(0, 0)[I] = -(I + 1);
    int Resizes = 0;
    Map->OnResize = [&Resizes](TObject*) { ++Resizes; };
    EXPECT_TRUE(Map->SetSize(3, 2));
    EXPECT_EQ(Resizes, 1);
    const int Expected[] = {-1, -2, -3, -4, 0, 0};
    for (int I = 0; I < 6; ++I)
        EXPECT_EQ(Map->ValPtr(0, 0)[I], Expected[I]) << I;
    EXPECT_FALSE(Map->SetSize(3, 2));
    EXPECT_EQ(Resizes, 1);
    Map->Delete();
    EXPECT_TRUE(Map->Empty());
    EXPECT_EQ(Map->Width(), 0);
}

}  // namespace
