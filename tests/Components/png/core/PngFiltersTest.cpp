/*
 * Checks TPngRowFilter, which filters each row with the filters of a set and keeps the one whose
 * output scores highest. The filter is built with its set and the byte distance to the previous
 * pixel. Restart takes the row length and clears the remembered row above. Each ChooseFilter call
 * then filters one row against the one before it, and Row(filter) gives that filter's output for
 * the last row.
 */
#include "Components/png/core/PngFilters.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
using TRow = std::vector<uint8_t>;

TRow Ramp(size_t Length)
{
    TRow Row;
    for (size_t I = 0; I < Length; ++I)
        Row.push_back(uint8_t(I));
    return Row;
}
}  // namespace

// Counts the bytes from index 2 on that equal one of the two bytes before them. {1, 2, 1, 2}
// scores 2 and six equal bytes score 4, while a row of two bytes can never score.
TEST(PngFilters, ScoreCountsBytesEqualToOneOfTheTwoBefore)
{
    const struct {
        TRow Row;
        size_t Score;
    } Cases[] = {
        {{}, 0}, {{5, 5}, 0}, {{5, 5, 5}, 1}, {{1, 2, 1, 2}, 2}, {{1, 2, 3, 4}, 0}, {{7, 7, 7, 7, 7, 7}, 4},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TPngRowFilter::Score(C.Row.data(), C.Row.size()), C.Score);
}

// A set of one filter always uses that filter. With more than one, the highest score wins and ties
// go to the lower filter. When no filter scores, the row goes out with None, even if None is not
// in the set. An empty set also gives None.
TEST(PngFilters, ChooseFilterTakesTheHighestScoreWithTiesToTheLowerFilter)
{
    const TPngFilters All{pfNone, pfSub, pfUp, pfAverage, pfPaeth};
    const struct {
        const char* Name;
        TPngFilters Set;
        size_t Step;
        TRow Above;  // empty: the first row
        TRow Raw;
        TPngFilter Chosen;
        TRow Written;
    } Cases[] = {
        {"empty set", {}, 1, {}, Ramp(6), pfNone, Ramp(6)},
        {"None alone", {pfNone}, 1, {}, Ramp(6), pfNone, Ramp(6)},
        {"one filter without a score", {pfUp}, 1, {}, {1, 2, 4, 8}, pfUp, {1, 2, 4, 8}},
        {"Sub alone", {pfSub}, 1, {}, {9, 7, 4}, pfSub, {9, 254, 253}},
        {"equal bytes: all tie, None first", All, 1, {}, TRow(6, 7), pfNone, TRow(6, 7)},
        {"ramp: Sub and Paeth tie, Sub first", All, 1, {}, Ramp(10), pfSub, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"ramp without Sub", {pfUp, pfPaeth}, 1, {}, Ramp(10), pfPaeth, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"no score: None, though not in the set",
         {pfSub, pfUp},
         1,
         {},
         {1, 2, 4, 8, 16, 32},
         pfNone,
         {1, 2, 4, 8, 16, 32}},
        {"row like the one above: Up", All, 1, {3, 9, 1, 7, 2}, {3, 9, 1, 7, 2}, pfUp, {0, 0, 0, 0, 0}},
        {"Average against the row above", {pfAverage}, 1, {10, 20, 30}, {10, 20, 30}, pfAverage, {5, 5, 5}},
        {"Paeth against the row above", {pfPaeth}, 1, {10, 20, 30}, {11, 22, 29}, pfPaeth, {1, 2, 255}},
        {"three-byte pixels", All, 3, {}, {10, 20, 30, 11, 21, 31, 12, 22, 32}, pfSub, {10, 20, 30, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPngRowFilter Filter(C.Set, C.Step);
        Filter.Restart(C.Raw.size());
        // Filtering the row above first makes it the prior row for Up, Average and Paeth.
        if (!C.Above.empty())
            Filter.ChooseFilter(C.Above.data());
        const TPngFilter Chosen = Filter.ChooseFilter(C.Raw.data());
        EXPECT_EQ(Chosen, C.Chosen);
        // Only the first Raw.size() bytes of the chosen filter's output are compared.
        EXPECT_EQ(TRow(Filter.Row(Chosen), Filter.Row(Chosen) + C.Raw.size()), C.Written);
    }
}

// Restart clears the remembered row, so Up over the same row a second time gives the raw bytes
// rather than zeros.
TEST(PngFilters, RestartMakesTheRowAboveZero)
{
    TPngRowFilter Filter({pfUp}, 1);
    const TRow Row = {4, 5, 6};
    Filter.Restart(3);
    Filter.ChooseFilter(Row.data());
    Filter.Restart(3);
    Filter.ChooseFilter(Row.data());
    EXPECT_EQ(TRow(Filter.Row(pfUp), Filter.Row(pfUp) + 3), Row);
}
