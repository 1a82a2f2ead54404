// Numbers of the typed edit in other bases: reading, writing, and the fixed and grouped
// forms.
#include "Components/xc/core/XcRadix.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/SysUtils.h"

TEST(XcRadix, FloatTextsReadWithTheirFractionInTheBase)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    const struct {
        int Radix;
        const char* Text;
        double Value;
    } Cases[]{{16, "A.8", 10.5}, {2, "-1.1", -1.5}, {2, "-0.1", -0.5}, {16, "-.8", -0.5}, {10, "1.25", 1.25},
              {16, "", 0},       {16, "-", 0},      {36, "Z", 35},     {1, "1.1", 1.5}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_DOUBLE_EQ(StrToFloatRadix(C.Radix, C.Text), C.Value);
    }
    for (const char* Bad : {"1.G", "G", "1-", "10000000000000000"})
        EXPECT_THROW(StrToFloatRadix(16, Bad), EConvertError) << Bad;
}

TEST(XcRadix, FloatsWriteTheirFractionDigitsAsOneNumberInTheBase)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    const struct {
        int Radix;
        int Digits;
        double Value;
        const char* Text;
    } Cases[]{{16, 1, 10.5, "A.5"},   {2, 1, -0.5, "-0.101"}, {10, 1, 0.05, "0.05"},
              {16, 0, 10.5, "A"},     {16, 1, 255, "FF"},     {10, 1, 1e30, "9223372036854775807"},
              {16, 1, -1e30, "-8000000000000000"}, {16, 1, -9223372036854775807.0, "-8000000000000000"},
              {10, 1, 1e-25, "0"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(FloatToStrRadix(C.Radix, C.Digits, C.Value), C.Text);
    }
}

TEST(XcRadix, FixedAndGroupedForms)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    EXPECT_EQ(FormatRadixNumber(rnFixed, 10, 1, 2), "2.0");
    EXPECT_EQ(FormatRadixNumber(rnFixed, 10, 1, 2.5), "2.5");
    EXPECT_EQ(FormatRadixNumber(rnGrouped, 10, 0, 1234567), "1,234,567");
    EXPECT_EQ(FormatRadixNumber(rnGrouped, 10, 0, -123), "-123");
    EXPECT_EQ(FormatRadixNumber(rnGrouped, 10, 1, -1234.5), "-1,234.5");
    EXPECT_EQ(FormatRadixNumber(rnGrouped, 10, 1, 123456.5), "123,456.5");
}

TEST(XcRadix, GroupSeparatorsAreRemovedAndCounted)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    EXPECT_EQ(RemoveGroupSeparators("1,234,567"), "1234567");
    EXPECT_EQ(CountGroupSeparators("1,234,567", 5), 1);
    EXPECT_EQ(CountGroupSeparators("1,234,567", 99), 2);
    EXPECT_EQ(ClampRadix(1), 2);
    EXPECT_EQ(ClampRadix(40), 36);
}
