// Amounts to text and back for a currency format: every locale pattern, the number's
// decimals and groups, a decimal comma, and texts that hold no amount.
#include "Components/xc/core/XcAmountText.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/SysUtils.h"
#include "tests/Components/xc/AmountPatternTexts.h"

namespace {

// Pinned fixes the global format settings for each test and puts them back after it; Dollars is a
// default format with only its symbol set.
class XcAmountText : public ::testing::Test {
protected:
    // The fixed start values, whatever the user's locale; put back after the test.
    TFormatSettingsScope Pinned;
    TXcAmountFormat Dollars = [] {
        TXcAmountFormat F;
        F.Symbol = "$";
        return F;
    }();
};

}  // namespace

TEST_F(XcAmountText, AllTwentyPatternsFormatAndReadBack)
{
    using amounttest::NegativeDollars;
    using amounttest::PositiveDollars;
    // Amounts carry four implied decimals and the text shows two, so -98765432, that is
    // -9876.5432, prints with its last two digits cut and reads back as -98765400.
    for (int I = 0; I < 16; ++I) {
        SCOPED_TRACE(I);
        Dollars.NegativePattern = NegativeAmountPattern(I);
        EXPECT_EQ(FormatAmountText(Dollars, -98765432), NegativeDollars[I]);
        EXPECT_EQ(ParseAmountText(Dollars, NegativeDollars[I]), -98765400);
    }
    for (int I = 0; I < 4; ++I) {
        SCOPED_TRACE(I);
        Dollars.PositivePattern = PositiveAmountPattern(I);
        EXPECT_EQ(FormatAmountText(Dollars, 98765432), PositiveDollars[I]);
        EXPECT_EQ(ParseAmountText(Dollars, PositiveDollars[I]), 98765400);
    }
    // Indexes outside either pattern table give nullptr.
    EXPECT_EQ(NegativeAmountPattern(16), nullptr);
    EXPECT_EQ(PositiveAmountPattern(-1), nullptr);
}

// Digits past Decimals are cut, not rounded: 98765499 shows $9,876.54, and 5, that is 0.0005,
// shows $0.00. With no decimals 125000 shows $12 without a point, group size 4 splits 1234567 as
// 123,4567, and group size 0 writes no group separator.
TEST_F(XcAmountText, TheNumberIsCutFilledAndGrouped)
{
    const struct {
        uint8_t GroupSize;
        uint8_t Decimals;
        int64_t Value;
        const char* Text;
    } Cases[] = {
        {3, 2, 98765499, "$9,876.54"},    {3, 2, 5, "$0.00"},           {3, 4, 12345678901234, "$1,234,567,890.1234"},
        {3, 0, 125000, "$12"},            {4, 1, 12345678900, "$123,4567.8"}, {0, 2, 12345678900, "$1234567.89"},
        {3, 2, 0, "$0.00"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Dollars.GroupSize = C.GroupSize;
        Dollars.Decimals = C.Decimals;
        EXPECT_EQ(FormatAmountText(Dollars, C.Value), C.Text);
    }
}

// The program's own decimal separator changes nothing: both runs give the same text and amounts,
// and "7,5", with no sign or symbol, reads as 7.5, or 75000.
TEST_F(XcAmountText, ADecimalCommaFormatBesideEitherProgramSeparator)
{
    TXcAmountFormat Euro;
    Euro.Symbol = "\x80";
    Euro.PositivePattern = PositiveAmountPattern(3);
    Euro.NegativePattern = NegativeAmountPattern(8);
    Euro.DecimalSeparator = ',';
    Euro.GroupSeparator = '.';
    for (char ProgramSeparator : {'.', ','}) {
        SCOPED_TRACE(ProgramSeparator);
        FormatSettings().DecimalSeparator = ProgramSeparator;
        EXPECT_EQ(FormatAmountText(Euro, -12345678900), "-1.234.567,89 \x80");
        EXPECT_EQ(ParseAmountText(Euro, "-1.234.567,89 \x80"), -12345678900);
        EXPECT_EQ(ParseAmountText(Euro, "7,5"), 75000);
    }
}

// Parsing rounds at the fourth decimal, so $1.23456 gives 12346. A trailing minus or parentheses
// make it negative, and spaces and repeated symbols are passed over. Empty text, a lone sign, two
// points, letters or too many digits give 0.
TEST_F(XcAmountText, ParsingKeepsEveryDigitFindsTheSignAndRefusesWhatIsNoNumber)
{
    const struct {
        const char* Text;
        int64_t Value;
    } Cases[] = {
        {"", 0},         {"abc", 0},          {"9", 90000},  {"-5", -50000},  {"5-", -50000},
        {"(5)", -50000}, {"$1.23456", 12346}, {"1.2.3", 0},  {"$$7", 70000},  {"  12 . 5 ", 125000},
        {"-", 0},        {"99999999999999999999999", 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(ParseAmountText(Dollars, C.Text), C.Value);
    }
}

// With the default patterns the number sits at index 3 of the negative pattern and at index 2 of
// the positive one; a positive value uses the positive pattern, so a one-character pattern gives
// 0.
TEST_F(XcAmountText, TheNumberPositionIsThatOfThePatternForTheSign)
{
    EXPECT_EQ(AmountNumberPosition(Dollars, -1), 3);
    EXPECT_EQ(AmountNumberPosition(Dollars, 0), 2);
    Dollars.PositivePattern = "\xA4";
    EXPECT_EQ(AmountNumberPosition(Dollars, 5), 0);
}

// AmountOf scales by 10000 and rounds, so 12.34567 gives 123457; -0.00005 gives 0, values past the
// range clamp to plus or minus LargestAmount, and NaN gives 0.
TEST_F(XcAmountText, AValueBecomesAnAmountHeldWithinTheLargestOne)
{
    const struct {
        double Value;
        int64_t Amount;
    } Cases[]{{12.34567, 123457},
              {-0.00005, 0},
              {1e300, LargestAmount},
              {-1e300, -LargestAmount},
              {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(AmountOf(C.Value), C.Amount);
    }
    // The largest amount's text still reads as it.
    EXPECT_EQ(ParseAmountText(Dollars, FormatAmountText(Dollars, LargestAmount)), LargestAmount);
}
