// An item of a collection by an index that may lie outside it.
#include "Components/png/core/PngCollection.h"

#include <vector>

#include <gtest/gtest.h>

namespace {
// A minimal collection exposing Count and Items, which is what CollectionItemOrNil is called with
// here. Items indexes the vector without a bounds check.
struct TNumbers {
    std::vector<int> Values;
    int Count() const { return int(Values.size()); }
    const int* Items(int Index) const { return &Values[size_t(Index)]; }
};
}  // namespace

// Only indices from 0 to Count minus 1 give an item pointer; -1, Count and anything beyond give
// nullptr.
TEST(PngCollection, AnIndexOutsideTheItemsAnswersNil)
{
    const TNumbers Numbers{{10, 20, 30}};
    const struct {
        int Index;
        const int* Expected;
    } Cases[] = {
        {-1, nullptr}, {0, &Numbers.Values[0]}, {2, &Numbers.Values[2]}, {3, nullptr}, {1000, nullptr},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(CollectionItemOrNil(&Numbers, C.Index), C.Expected) << C.Index;
    const TNumbers None;
    // An empty collection gives nullptr even at index 0.
    EXPECT_EQ(CollectionItemOrNil(&None, 0), nullptr);
}
