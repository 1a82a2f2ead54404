// What the tests of the library's controls share: a tick of a control's own timer given
// by hand, and the name of a font they treat as a raster font.
#pragma once

#include <gtest/gtest.h>

#include "Components/xc/XcClass.h"

// The machines have no raster fonts, which cannot be drawn rotated: the tests name one
// and answer the TrueType question by that name.
inline constexpr const char* RasterFace = "Raster Sample";

// One tick of a control's timer, as the platform timer would give it.
inline void TickTimer(TXcTimer* Timer)
{
    ASSERT_NE(Timer, nullptr);
    Fire(Timer->OnTimer, Timer);
}
