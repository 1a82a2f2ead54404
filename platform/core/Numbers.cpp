/*
 * Converts doubles to 64-bit integers with a range check, and outside Windows scales integers
 * through a 64-bit product.
 */
#include "platform/core/Numbers.h"

#include <cmath>

namespace {
// The range of doubles that convert to int64_t: [-2^63, 2^63).
constexpr double Int64Low = -9223372036854775808.0;
constexpr double Int64High = 9223372036854775808.0;

int64_t ToInt64(double Whole)
{
    // Written negated so that NaN, for which every comparison is false, also raises.
    if (!(Whole >= Int64Low && Whole < Int64High))
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<int64_t>(Whole);
}
}

int64_t Round(double Value)
{
    return ToInt64(std::nearbyint(Value));
}

int64_t Trunc(double Value)
{
    return ToInt64(std::trunc(Value));
}

#ifndef _WIN32
int MulDiv(int Number, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    int64_t Product = static_cast<int64_t>(Number) * Numerator;
    int64_t Divisor = Denominator;
    // A negative divisor flips both signs so the half added below takes the product's sign: 3×1/2
    // gives (3+1)/2 = 2, and -3×1/2 gives (-3-1)/2 = -2.
    if (Divisor < 0) {
        Product = -Product;
        Divisor = -Divisor;
    }
    const int64_t Half = Divisor / 2;
    const int64_t Result = (Product >= 0 ? Product + Half : Product - Half) / Divisor;
    if (Result > 2147483647 || Result < -2147483647)
        return -1;
    return static_cast<int>(Result);
}
#endif
