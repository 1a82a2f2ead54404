// Numbers of the typed edit in other bases: reading, writing, and the fixed and grouped
// forms.
#include "Components/xc/core/XcRadix.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/SysUtils.h"
#include "tests/support/ProcessorTime.h"

TEST(XcRadix, FloatTextsReadWithTheirFractionInTheBase)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    const struct {
        int Radix;
        const char* Text;
        double Value;
    } Cases[]{{16, "A.8", 10.5},  {2, "-1.1", -1.5},
              {2, "-0.1", -0.5},  {16, "-.8", -0.5},
              {10, "1.25", 1.25}, {16, "", 0},
              {16, "-", 0},       {36, "Z", 35},
              {1, "1.1", 1.5},    {16, "10000000000000000", 18446744073709551616.0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_DOUBLE_EQ(StrToFloatRadix(C.Radix, C.Text), C.Value);
    }
    // The last is 2^1024, beyond the largest double.
    for (const std::string& Bad :
         {std::string("1.G"), std::string("G"), std::string("1-"), "1" + std::string(256, '0')})
        EXPECT_THROW(StrToFloatRadix(16, Bad), EConvertError) << Bad;
}

TEST(XcRadix, LongTextsBeyondTheLargestDoubleAreRefusedInTimeTheirLengthGives)
{
    const TFormatSettingsScope Pinned;
    const struct {
        int Radix;
        std::string Text;
    } Cases[]{{36, std::string(200'000, 'Z')},
              {2, std::string(200'000, '1')},
              {16, "-1" + std::string(200'000, '0') + ".8"},
              {3, std::string(199'999, '0') + std::string(200'000, '2')}};
    const double Start = ProcessorSeconds();
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Radix) + ": " + C.Text.substr(0, 8) + "...");
        EXPECT_THROW(StrToFloatRadix(C.Radix, C.Text), EConvertError);
    }
    // Every digit read once takes far less.
    EXPECT_LT(ProcessorSeconds() - Start, 1.0);
}

TEST(XcRadix, FloatsWriteTheirDigitsInTheBase)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    const struct {
        int Radix;
        int Digits;
        double Value;
        const char* Text;
    } Cases[]{{16, 1, 10.5, "A.8"},
              {2, 1, -0.5, "-0.1"},
              {10, 1, 0.05, "0.05"},
              {16, 0, 10.5, "A"},
              {16, 1, 255, "FF"},
              {10, 1, 1e30, "1E30"},
              {16, 1, -1e30, "-C9F2C9CD04675000000000000"},
              {16, 1, -9223372036854775807.0, "-8000000000000000"},
              {16, 1, 0.1, "0.1999999999999A"},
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

TEST(XcRadix, FloatTextsReadBackAsTheValueTheyWereWrittenFrom)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    const double Values[]{0.5, -0.75, 0.1, 10.5, 1234.0625, 1e-5, 3e9, 1e300, -1e300, 18446744073709551616.0};
    for (const int Radix : {2, 8, 16, 32}) {
        for (const double Value : Values) {
            SCOPED_TRACE(std::to_string(Radix) + ": " + std::to_string(Value));
            EXPECT_EQ(StrToFloatRadix(Radix, FloatToStrRadix(Radix, 1, Value)), Value);
        }
    }
    // In a base that is no power of two the last place may differ by rounding. (Base 10
    // writes the platform's text, to its 15 digits.)
    for (const int Radix : {3, 36}) {
        for (const double Value : Values) {
            SCOPED_TRACE(std::to_string(Radix) + ": " + std::to_string(Value));
            EXPECT_DOUBLE_EQ(StrToFloatRadix(Radix, FloatToStrRadix(Radix, 1, Value)), Value);
        }
    }
}
