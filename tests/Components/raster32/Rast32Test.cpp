#include "Components/raster32/Rast32.h"

#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {

TEST(ColorConversion, SwapsRedAndBlueAndMakesThePixelOpaque)
{
    const struct {
        TColor Color;
        TColor32 Pixel;
    } Cases[] = {
        {0x000000FF, 0xFFFF0000}, {0x00FF0000, 0xFF0000FF}, {0x00123456, 0xFF563412}, {0x00000000, 0xFF000000},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Color);
        EXPECT_EQ(ColorToColor32(C.Color), C.Pixel);
        EXPECT_EQ(Color32ToColor(C.Pixel), C.Color);
    }
    EXPECT_EQ(Color32ToColor(0x12345678), 0x00785634);
}

TEST(ColorConversion, ResolvesSystemColoursFirst)
{
    for (TColor System : {clBtnFace, clWindowText, clHighlight}) {
        SCOPED_TRACE(System);
        const uint32_t Rgb = static_cast<uint32_t>(ColorToRGB(System));
        const TColor32 Expected = 0xFF000000 | ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
        EXPECT_EQ(ColorToColor32(System), Expected);
    }
}

} // namespace
