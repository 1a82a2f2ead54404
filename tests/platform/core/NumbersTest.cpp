/*
 * Checks three functions. Round sends exact halves to the even neighbour, and Trunc drops the
 * fraction towards zero. MulDiv rounds halves away from zero and answers -1 when there is no
 * divisor or the result does not fit an int.
 */
#include "platform/core/Numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(Numbers, RoundTiesGoToEven)
{
    const std::vector<std::pair<double, int64_t>> Cases = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},    {-0.5, 0},   {-1.5, -2},
        {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {0.0, 0},    {1000000000000000.5, 1000000000000000},
        {9.0e18, 9000000000000000000},
    };
    for (const auto& [Value, Expected] : Cases)
        EXPECT_EQ(Round(Value), Expected) << Value;
}

TEST(Numbers, TruncCutsTowardsZero)
{
    EXPECT_EQ(Trunc(2.7), 2);
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_EQ(Trunc(0.9999), 0);
    EXPECT_EQ(Trunc(-9.2e18), -9200000000000000000);
}

TEST(Numbers, ValuesWithoutAnIntegerRaise)
{
    // 9223372036854775808.0 is 2^63, one past the largest int64. Like NaN, the infinities and plus
    // or minus 1e19, it has no int64 result. Trunc's error is caught through EMathError and
    // carries the same message.
    for (double Value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 1e19, -1e19, 9223372036854775808.0}) {
        EXPECT_THROW(Round(Value), EInvalidOp) << Value;
        try {
            Trunc(Value);
            ADD_FAILURE() << Value;
        } catch (const EMathError& E) {
            EXPECT_EQ(E.Message(), "Invalid floating point operation");
        }
    }
}

TEST(Numbers, MulDivRoundsHalvesAwayFromZero)
{
    struct TCase {
        int Number, Numerator, Denominator, Expected;
    };
    // Worked cases: 1 * 3 / 2 is 1.5 and rounds to 2, and 7 / 3 is 2.33 and rounds to 2.
    // 2147483647 * 2 / 2 succeeds, so the product is held wider than 32 bits. 46341 * 46341 =
    // 2147488281 exceeds the int range and gives -1.
    const std::vector<TCase> Cases = {
        {10, 3, 2, 15},        {1, 3, 2, 2},          {-1, 3, 2, -2},      {1, -3, 2, -2},
        {1, 3, -2, -2},        {-1, -3, 2, 2},        {-1, 3, -2, 2},      {7, 1, 3, 2},
        {8, 1, 3, 3},          {1, 1, 3, 0},          {2, 1, 4, 1},        {-2, 1, 4, -1},
        {0, 5, 3, 0},          {65536, 65536, 65536, 65536},              {100, 255, 100, 255},
        {2147483647, 2, 2, 2147483647},               {-2147483647, 1, 1, -2147483647},
        {5, 1, 0, -1},         {0, 0, 0, -1},          // no divisor
        {2147483647, 2, 1, -1}, {-2147483647, 2, 1, -1}, // does not fit
        {46341, 46341, 1, -1},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(MulDiv(C.Number, C.Numerator, C.Denominator), C.Expected)
            << C.Number << " * " << C.Numerator << " / " << C.Denominator;
}
