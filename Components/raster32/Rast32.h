// The raster library's unit of the bitmap: the conversions between the platform's colour
// values and pixels. The window-free types and helpers are in Rast32_Types.h.
#pragma once

#include "Components/raster32/Rast32_Types.h"
#include "platform/Colors.h"

// A system colour is first resolved to the platform's current value; the pixel is opaque.
TColor32 ColorToColor32(TColor Color);
// The alpha is dropped.
TColor Color32ToColor(TColor32 Color32);
