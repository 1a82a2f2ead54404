// Fixed-point rounding of the raster library, repeated per sample by the samplers.
#pragma once

#include "Components/raster32/core/Rast32_Types.h"

// The nearest integer of a 16.16 value, halves rounded down: (A + $7FFF) shr 16.
int32_t FixedRound(TFixed A);
// X x 65536 rounded to the nearest integer, halves to even.
TFixed FloatToFixed(double X);
