/*
 * Tests the low-level word routines, span clipping, coordinate wrapping and truncating integer
 * division. Each table case runs under SCOPED_TRACE so a failure names its inputs. The cases reach
 * the ends of the int32 range to show that clamping, wrapping and division give defined results
 * there. An empty wrap range and a zero divisor both raise EDivByZero.
 */
#include "Components/raster32/core/Rast32_LowLevel.h"

#include <array>
#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(WordOperations, FillWritesCountWordsAndNothingForCountBelowOne)
{
    for (int32_t Count : {-3, 0, 1, 3}) {
        SCOPED_TRACE(Count);
        std::array<uint32_t, 5> Words{1, 2, 3, 4, 5};
        // Writing starts at index 1, so indexes 1..Count change, while index 0 and those past
        // Count keep their values.
        FillWords(Words.data() + 1, Count, 0xCAFEF00D);
        for (int32_t I = 0; I < 5; ++I)
            EXPECT_EQ(Words[I], I >= 1 && I <= Count ? 0xCAFEF00D : uint32_t(I + 1));
    }
}

TEST(WordOperations, MoveCopiesForwardAndLeavesTheSameRange)
{
    std::array<uint32_t, 6> Words{1, 2, 3, 4, 5, 6};
    // The source comes first: words 2..4 (3, 4, 5) move down onto 0..2, an overlapping copy to a
    // lower address.
    MoveWords(Words.data() + 2, Words.data(), 3);
    EXPECT_EQ(Words, (std::array<uint32_t, 6>{3, 4, 5, 4, 5, 6}));
    MoveWords(Words.data(), Words.data(), 6);
    EXPECT_EQ(Words, (std::array<uint32_t, 6>{3, 4, 5, 4, 5, 6}));
    MoveWords(Words.data(), Words.data() + 3, 0);
    EXPECT_EQ(Words, (std::array<uint32_t, 6>{3, 4, 5, 4, 5, 6}));
}

TEST(SpanClipping, OrdersClampsAndAnswersWhetherAnythingIsLeft)
{
    // The span is ordered, then A is raised to Min and B lowered to Max − 1, and the result says
    // whether A ≤ B remains. Example 12..−3 in 0..10 becomes −3..12, then 0..9, true; 15..20
    // leaves A at 15 and B at 9, false.
    const struct {
        int32_t A, B, Min, Max;
        bool Result;
        int32_t ExpectedA, ExpectedB;
    } Cases[] = {
        {12, -3, 0, 10, true, 0, 9}, {15, 20, 0, 10, false, 15, 9}, {-20, -5, 0, 10, false, 0, -5},
        {3, 3, 0, 10, true, 3, 3},   {9, 10, 0, 10, true, 9, 9},    {INT_MIN, INT_MAX, -5, 5, true, -5, 4},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.A << ".." << C.B);
        int32_t A = C.A, B = C.B;
        EXPECT_EQ(ClipSpan(A, B, C.Min, C.Max), C.Result);
        EXPECT_EQ(A, C.ExpectedA);
        EXPECT_EQ(B, C.ExpectedB);
    }
}

TEST(CoordinateFunctions, FoldValuesIntoTheRangeByWrapMode)
{
    // Clamp keeps Min..Max inclusive. Repeat folds by the width Max − Min + 1, e.g. 3 in 5..8
    // gives 5 + ((3 − 5) mod 4) = 7. Mirror folds by twice the width and reflects the upper half:
    // 11 in 0..9 gives 19 − 11 = 8, and −1 gives 19 − 19 = 0. INT_MIN in 0..9 repeats to 2,
    // because −2147483648 mod 10 is 2 once made non-negative.
    const struct {
        TWrapMode Mode;
        int32_t Value, Min, Max, Expected;
    } Cases[] = {
        {wmClamp, -5, 0, 9, 0},       {wmClamp, 15, 0, 9, 9},       {wmClamp, 4, 0, 9, 4},
        {wmClamp, INT_MIN, 0, 9, 0},  {wmClamp, INT_MAX, 0, 9, 9},  {wmRepeat, -1, 0, 9, 9},
        {wmRepeat, -3, 0, 9, 7},      {wmRepeat, 10, 0, 9, 0},      {wmRepeat, 25, 0, 9, 5},
        {wmRepeat, 3, 5, 8, 7},       {wmRepeat, 4, 5, 8, 8},       {wmRepeat, 123, 4, 4, 4},
        {wmRepeat, INT_MIN, 0, 9, 2}, {wmRepeat, INT_MAX, 0, 9, 7}, {wmRepeat, 0, INT_MIN, INT_MAX, 0},
        {wmClamp, 5, 9, 0, 9},        {wmMirror, -1, 0, 9, 0},      {wmMirror, -2, 0, 9, 1},
        {wmMirror, 10, 0, 9, 9},      {wmMirror, 11, 0, 9, 8},      {wmMirror, 20, 0, 9, 0},
        {wmMirror, -11, 0, 9, 9},     {wmMirror, -21, 0, 9, 0},     {wmMirror, 9, 5, 8, 8},
        {wmMirror, 4, 5, 8, 5},       {wmMirror, INT_MIN, 0, 9, 7}, {wmMirror, INT_MAX, 0, 9, 7},
        {wmMirror, -100, 3, 3, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(C.Mode) << " value " << C.Value << " in " << C.Min << ".."
                                        << C.Max);
        // CoordFunctions is indexed by the wrap mode.
        EXPECT_EQ(CoordFunctions[C.Mode](C.Value, C.Min, C.Max), C.Expected);
    }
}

// An empty range (a clip rectangle of no width) has nowhere to fold to: the fold is a
// division by the range's width of 0 or less, so it fails as a division would.
TEST(CoordinateFunctions, AnEmptyRangeRaisesTheDivisionError)
{
    const struct {
        TWrapMode Mode;
        int32_t Value, Min, Max;
    } Cases[] = {
        {wmRepeat, 0, 0, -1}, {wmRepeat, 5, 10, 9}, {wmRepeat, 5, 9, 0}, {wmRepeat, 0, INT_MAX, INT_MIN},
        {wmMirror, 0, 0, -1}, {wmMirror, 5, 10, 9}, {wmMirror, 5, 9, 0}, {wmMirror, 0, INT_MAX, INT_MIN},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(C.Mode) << " value " << C.Value << " in " << C.Min << ".."
                                        << C.Max);
        EXPECT_THROW(CoordFunctions[C.Mode](C.Value, C.Min, C.Max), EDivByZero);
    }
}

TEST(IntegerDivision, GivesTruncatingQuotientAndRemainder)
{
    const struct {
        int32_t Dividend, Divisor, Quotient, Remainder;
    } Cases[] = {
        {7, 2, 3, 1},
        {-7, 2, -3, -1},
        {7, -2, -3, 1},
        {-7, -2, 3, -1},
        {INT_MIN, 1, INT_MIN, 0},
        {INT_MIN, 10, -214748364, -8},
        {INT_MIN, -1, INT_MIN, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Dividend << " / " << C.Divisor);
        // Remainder starts at 99 so a case that never wrote it would show. The quotient truncates
        // toward zero and the remainder takes the dividend's sign (−7/2 gives −3 remainder −1);
        // INT_MIN / −1 gives INT_MIN with remainder 0.
        int32_t Remainder = 99;
        EXPECT_EQ(DivMod(C.Dividend, C.Divisor, Remainder), C.Quotient);
        EXPECT_EQ(Remainder, C.Remainder);
    }
}

TEST(IntegerDivision, ByZeroRaisesTheDivisionError)
{
    int32_t Remainder = 99;
    // A zero divisor raises before Remainder is written, so it keeps 99.
    EXPECT_THROW(DivMod(5, 0, Remainder), EDivByZero);
    EXPECT_EQ(Remainder, 99);
}

}  // namespace
