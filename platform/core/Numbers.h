// Rounding and scaling of numbers. Min and Max are std::min and std::max.
#pragma once

#include <cstdint>

#include "platform/core/Exceptions.h"

TARN_DECLARE_EXCEPTION(EMathError, Exception);
// Raised with "Invalid floating point operation" for a value that has no integer
// (not a number, infinite, or beyond 64 bits).
TARN_DECLARE_EXCEPTION(EInvalidOp, EMathError);

// To the nearest integer, halves to the even one (2.5 gives 2, 3.5 gives 4).
int64_t Round(double Value);
// Towards zero.
int64_t Trunc(double Value);

// Number × Numerator / Denominator with a 64-bit product, halves rounded away from zero;
// -1 when Denominator is 0 or the result does not fit. In the Windows build this is the
// platform's own function.
#ifdef _WIN32
extern "C" __declspec(dllimport) int __stdcall MulDiv(int Number, int Numerator, int Denominator);
#else
int MulDiv(int Number, int Numerator, int Denominator);
#endif
