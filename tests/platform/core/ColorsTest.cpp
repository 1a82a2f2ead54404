/*
 * These tests check conversion of colours to and from names, '$' hex text or decimal text; names
 * are read ignoring case. System colours keep 0xFF in the top byte and their index in the low
 * byte. RGB puts red in the low byte.
 */
#include "platform/core/Colors.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Exceptions.h"

namespace {

// One test case: a colour and the text it must print as and be read from.
struct TNameCase {
    TColor Color;
    const char* Text;
};

class ColorNames : public testing::TestWithParam<TNameCase> {};

TEST_P(ColorNames, TravelBothWays)
{
    EXPECT_EQ(ColorToString(GetParam().Color), GetParam().Text);
    EXPECT_EQ(StringToColor(GetParam().Text), GetParam().Color);
}

// Colours with no name print as '$' followed by all eight hex digits, including the top byte.
INSTANTIATE_TEST_SUITE_P(Colors, ColorNames,
                         testing::Values(TNameCase{clRed, "clRed"}, TNameCase{clBtnFace, "clBtnFace"},
                                         TNameCase{clHighlight, "clHighlight"}, TNameCase{clNone, "clNone"},
                                         TNameCase{clDefault, "clDefault"}, TNameCase{0x123456, "$00123456"},
                                         TNameCase{clSilver, "clSilver"},
                                         TNameCase{static_cast<TColor>(0xFF000042), "$FF000042"}));

TEST(Colors, TextsIgnoreCaseAndTakeNumbers)
{
    EXPECT_EQ(StringToColor("CLRED"), clRed);
    // clLtGray is only read; the ColorNames cases show that clSilver prints under its own name.
    EXPECT_EQ(StringToColor("clLtGray"), clSilver);
    EXPECT_EQ(StringToColor("$00FF00"), clLime);
    // Decimal 255 is red because red sits in the low byte, as the RGB test shows.
    EXPECT_EQ(StringToColor("255"), clRed);
    // Unlike ColorToString, ColorToIdent gives no text at all for a colour that has no name.
    EXPECT_EQ(ColorToIdent(0x010203), std::nullopt);
    EXPECT_EQ(IdentToColor("clWindow"), clWindow);
    try {
        StringToColor("bogus");
        FAIL();
    } catch (const EConvertError& E) {
        // An unknown name is tried as a number, so the error is the one for a bad integer.
        EXPECT_EQ(E.Message(), "'bogus' is not a valid integer value");
    }
}

TEST(Colors, SystemColoursCarryTheirIndexInTheLowByte)
{
    EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0xFF00000Fu);
    EXPECT_EQ(static_cast<uint32_t>(clWindowText), 0xFF000008u);
    EXPECT_TRUE(IsSystemColor(clBtnShadow));
    // clBtnShadow is 0xFF000010, so its index is 16; clNone and clWhite lack the system top byte.
    EXPECT_EQ(SystemColorIndex(clBtnShadow), 16);
    EXPECT_FALSE(IsSystemColor(clNone));
    EXPECT_FALSE(IsSystemColor(clWhite));
}

TEST(Colors, ChannelsOfAPlainColour)
{
    const TColor C = RGB(0x12, 0x34, 0x56);
    // 0x12, 0x34, 0x56 pack as 0x563412, with red lowest.
    EXPECT_EQ(C, 0x563412);
    EXPECT_EQ(GetRValue(C), 0x12);
    EXPECT_EQ(GetGValue(C), 0x34);
    EXPECT_EQ(GetBValue(C), 0x56);
}

}  // namespace
