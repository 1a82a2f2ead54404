/*
 * Checks the built-in icon lists and the mapping from area states to state icons. Each list must
 * report its expected count and draw that many distinct icons, each with at least 20 fully opaque
 * pixels and no partly transparent ones.
 */
#include "tarnobject/core/TarnIcons.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace {
// Counts pixels whose top byte, the alpha, is 0xFF.
int OpaquePixels(const TIconPixels& P)
{
    return static_cast<int>(std::count_if(P.begin(), P.end(), [](uint32_t V) { return (V >> 24) == 0xFF; }));
}
}

TEST(TarnIcons, EveryListHasItsCountOfDistinctVisibleIcons)
{
    struct Case {
        TIconList List;
        int Count;
    };
    const Case Cases[] = {{ilTarnNet, 54}, {ilPelago, 5}, {ilState, 49}, {ilImageList1, 3}};
    for (const Case& C : Cases) {
        ASSERT_EQ(IconCount(C.List), C.Count);
        std::set<TIconPixels> Seen;
        for (int I = 0; I < C.Count; ++I) {
            const TIconPixels P = DrawIcon(C.List, I);
            EXPECT_GE(OpaquePixels(P), 20) << "list " << int(C.List) << " icon " << I;
            EXPECT_TRUE(std::all_of(P.begin(), P.end(), [](uint32_t V) { return V >> 24 == 0 || V >> 24 == 0xFF; }));
            // Comparing whole pixel arrays in a set makes any two icons that draw the same fail
            // the test.
            EXPECT_TRUE(Seen.insert(P).second) << "list " << int(C.List) << " icon " << I << " repeats another";
        }
    }
}

TEST(TarnIcons, AnIndexOutsideTheListDrawsNothing)
{
    // Index 54 is one past the last icon of ilTarnNet and -1 is before the first; both must draw
    // no opaque pixel.
    EXPECT_EQ(OpaquePixels(DrawIcon(ilTarnNet, 54)), 0);
    EXPECT_EQ(OpaquePixels(DrawIcon(ilState, -1)), 0);
}

TEST(AreaStateImageIndex, MapsOutputAndInputStatesToTheStateIcons)
{
    struct Case {
        uint8_t Out, In;
        int Default, Expected;
    };
    const Case Cases[] = {
        {0, 0, -1, 24}, {1, 1, -1, 25}, {2, 3, -1, 30}, {4, 4, -1, 37}, {0, 4, -1, 39},
        {4, 0, -1, 47}, {3, 2, -1, 41}, {5, 0, -1, -1}, {0, 5, 7, 7},
    };
    // A pair of states with no icon returns the given Default, as the (5,0) and (0,5) cases show.
    for (const Case& C : Cases)
        EXPECT_EQ(AreaStateImageIndex(C.Out, C.In, C.Default), C.Expected) << int(C.Out) << "," << int(C.In);
}
