// Currency formats from a pinned locale or the user, amounts to text and back.
#include "Components/xc/XcCurrencySettings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/SysUtils.h"
#include "tests/Components/xc/AmountPatternTexts.h"

namespace {

// A decimal comma, the symbol after the number, and the euro sign of code page 1252.
void TakeGermany(TFormatSettings& Settings)
{
    Settings.CurrencyString = "\x80";
    Settings.NegCurrFormat = 8;
    Settings.CurrencyFormat = 3;
    Settings.CurrencyGrouping = 3;
    Settings.CurrencyDecimals = 2;
    Settings.DecimalSeparator = ',';
    Settings.CurrencyThousandSeparator = '.';
}

// Each test changes Locale first and only then builds a TXcCurrencySettings. The tests show that
// an object reads the locale when it is made, on LoadSystemDefaults, or on
// SetSystemDefaults(cmSystem), and never while it formats or parses.
class XcCurrencySettings : public ::testing::Test {
protected:
    // The United States: the settings' start values.
    TFormatSettingsScope Pinned;
    // This is a reference to the global settings, not a copy. A write through it changes what the
    // next TXcCurrencySettings reads; Pinned holds the start values those writes begin from.
    TFormatSettings& Locale = FormatSettings();
};

TEST_F(XcCurrencySettings, TheLocaleGivesSymbolPatternsGroupsDecimalsAndSeparators)
{
    TakeGermany(Locale);
    TXcCurrencySettings Money;
    EXPECT_EQ(Money.SystemDefaults(), cmSystem);
    EXPECT_EQ(Money.Symbol(), "\x80");
    EXPECT_EQ(Money.NegativeFormatStr(), "-1,1 \xA4");
    EXPECT_EQ(Money.PositiveFormatStr(), "1,1 \xA4");
    EXPECT_EQ(Money.GroupSize(), 3);
    EXPECT_EQ(Money.Decimals(), 2);
    EXPECT_EQ(Money.DecimalSeparator(), ',');
    EXPECT_EQ(Money.GroupSeparator(), '.');

    // These locale changes reach the existing Money only through the LoadSystemDefaults call
    // below. After that the symbol, grouping and decimals take the new values, while both pattern
    // strings stay as they were.
    Locale.CurrencyString = "";
    Locale.CurrencyGrouping = 4;
    Locale.CurrencyDecimals = 3;
    Locale.NegCurrFormat = 16;
    Locale.CurrencyFormat = 4;
    Money.LoadSystemDefaults();
    EXPECT_EQ(Money.Symbol(), "");
    EXPECT_EQ(Money.NegativeFormatStr(), "-1,1 \xA4");
    EXPECT_EQ(Money.PositiveFormatStr(), "1,1 \xA4");
    EXPECT_EQ(Money.GroupSize(), 4);
    EXPECT_EQ(Money.Decimals(), 3);
    EXPECT_EQ(Money.DecimalSeparator(), ',');
    EXPECT_EQ(Money.GroupSeparator(), '.');
}

TEST_F(XcCurrencySettings, AmountsFormatWithTheSignsPatternAndReadBack)
{
    TXcCurrencySettings Money;
    // Amounts carry four implied decimals, so -98765432 stands for -9876.5432. It is shown cut to
    // two decimals as 9,876.54, and reading it back gives 98765400, so the cut digits are gone.
    EXPECT_EQ(Money.FormatAmount(-98765432), "($9,876.54)");
    EXPECT_EQ(Money.ParseAmount("$9,876.54"), 98765400);
    EXPECT_EQ(Money.FormatAmount(98765432), "$9,876.54");
}

// Every negative and positive pattern of the locale, formatted and read back.
TEST_F(XcCurrencySettings, AllTwentyPatternsRoundTrip)
{
    using amounttest::NegativeDollars;
    using amounttest::PositiveDollars;
    // The sixteen negative patterns and four positive ones make the twenty. Each pattern gets a
    // fresh Money because the pattern number is read only when the object is made.
    for (int I = 0; I < 16; ++I) {
        SCOPED_TRACE(I);
        Locale.NegCurrFormat = static_cast<uint8_t>(I);
        TXcCurrencySettings Money;
        EXPECT_EQ(Money.FormatAmount(-98765432), NegativeDollars[I]);
        EXPECT_EQ(Money.ParseAmount(NegativeDollars[I]), -98765400);
    }
    for (int I = 0; I < 4; ++I) {
        SCOPED_TRACE(I);
        Locale.CurrencyFormat = static_cast<uint8_t>(I);
        TXcCurrencySettings Money;
        EXPECT_EQ(Money.FormatAmount(98765432), PositiveDollars[I]);
        EXPECT_EQ(Money.ParseAmount(PositiveDollars[I]), 98765400);
    }
}

TEST_F(XcCurrencySettings, TheNumberIsCutFilledAndGrouped)
{
    // Worked numbers: 98765499 shows .54, so digits are cut, not rounded, and 5 (0.0005) shows
    // $0.00. 125000 with no decimals is $12. Grouping 4 gives 123,4567, and grouping 0 writes no
    // group separators.
    const struct {
        uint8_t Grouping;
        uint8_t Decimals;
        int64_t Value;
        const char* Text;
    } Cases[] = {
        {3, 2, 98765499, "$9,876.54"},
        {3, 2, 10000, "$1.00"},
        {3, 2, 5, "$0.00"},
        {3, 4, 12345678901234, "$1,234,567,890.1234"},
        {3, 0, 125000, "$12"},
        {3, 0, 120000, "$12"},
        {4, 1, 12345678900, "$123,4567.8"},
        {0, 2, 12345678900, "$1234567.89"},
        {3, 2, 1000000000000, "$100,000,000.00"},
        {3, 2, 0, "$0.00"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Locale.CurrencyGrouping = C.Grouping;
        Locale.CurrencyDecimals = C.Decimals;
        TXcCurrencySettings Money;
        EXPECT_EQ(Money.FormatAmount(C.Value), C.Text);
    }
}

TEST_F(XcCurrencySettings, ADecimalCommaLocaleBesideEitherProgramSeparator)
{
    TakeGermany(Locale);
    for (char ProgramSeparator : {'.', ','}) {
        SCOPED_TRACE(ProgramSeparator);
        Locale.DecimalSeparator = ',';
        TXcCurrencySettings Money;
        // The global separator changes after Money was made. The output stays the same, so the
        // object keeps the separator it read at construction.
        Locale.DecimalSeparator = ProgramSeparator;
        EXPECT_EQ(Money.FormatAmount(-12345678900), "-1.234.567,89 \x80");
        EXPECT_EQ(Money.FormatAmount(12345678900), "1.234.567,89 \x80");
        EXPECT_EQ(Money.ParseAmount("-1.234.567,89 \x80"), -12345678900);
        // With the decimal comma the object was made with, "7,5" is 7.5, that is 75000 in four
        // implied decimals.
        EXPECT_EQ(Money.ParseAmount("7,5"), 75000);
    }
}

TEST_F(XcCurrencySettings, ParseAmountKeepsEveryDigitAndFindsTheSign)
{
    TXcCurrencySettings Money;
    // Parsing rounds where formatting cuts: 1.23456 gives 12346. A trailing minus or parentheses
    // make the amount negative. Spaces and a repeated symbol are skipped. Two decimal points, a
    // lone sign, or more digits than fit all give 0.
    const struct {
        const char* Text;
        int64_t Value;
    } Cases[] = {
        {"", 0},          {"abc", 0},           {"9", 90000},      {"-5", -50000},     {"5-", -50000},
        {"(5)", -50000},  {"$1.23456", 12346},  {"1.2.3", 0},      {"$$7", 70000},     {"  12 . 5 ", 125000},
        {"-", 0},         {"99999999999999999999999", 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(Money.ParseAmount(C.Text), C.Value);
    }
}

TEST_F(XcCurrencySettings, TheNumberPositionIsThatOfThePatternForTheSign)
{
    TXcCurrencySettings Money;
    // A negative amount looks in the negative pattern and zero looks in the positive one. A
    // one-character pattern puts the number at position 0.
    EXPECT_EQ(Money.NumberPosition(-1), 3);
    EXPECT_EQ(Money.NumberPosition(0), 2);
    Money.SetPositiveFormatStr("\xA4");
    EXPECT_EQ(Money.NumberPosition(5), 0);
}

TEST_F(XcCurrencySettings, PatternAndSymbolChangesAreAnnounced)
{
    TXcCurrencySettings Money;
    int Announced = 0;
    Money.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Money);
        ++Announced;
    };
    Money.SetSymbol("$");
    Money.SetSymbol("EUR");
    Money.SetPositiveFormatStr("1,1 \xA4");
    Money.SetNegativeFormatStr("-1,1 \xA4");
    Money.SetNegativeFormatStr("-1,1 \xA4");
    Money.SetDecimals(4);
    // Three changes are announced: the symbol to EUR and the two new patterns. Setting "$", which
    // is already the start symbol, repeating the same negative pattern, and SetDecimals are not
    // announced, yet the four decimals still show in -1.0000.
    EXPECT_EQ(Announced, 3);
    EXPECT_EQ(Money.FormatAmount(-10000), "-1.0000 EUR");
}

TEST_F(XcCurrencySettings, SwitchingBackToTheSystemReloadsTheLocale)
{
    TXcCurrencySettings Money;
    Money.SetSystemDefaults(cmUser);
    Money.SetSymbol("EUR");
    TakeGermany(Locale);
    // A second SetSystemDefaults(cmUser) keeps the user's symbol. Only the switch to cmSystem
    // reloads the locale, which is now the German one.
    Money.SetSystemDefaults(cmUser);
    EXPECT_EQ(Money.Symbol(), "EUR");
    Money.SetSystemDefaults(cmSystem);
    EXPECT_EQ(Money.Symbol(), "\x80");
    EXPECT_EQ(Money.DecimalSeparator(), ',');
}

TEST_F(XcCurrencySettings, AssignCopiesTheUsersFormatButNotTheGroupSize)
{
    TXcCurrencySettings User;
    User.SetSystemDefaults(cmUser);
    User.SetSymbol("EUR");
    User.SetPositiveFormatStr("1,1 \xA4");
    User.SetNegativeFormatStr("-1,1 \xA4");
    User.SetDecimals(3);

    TakeGermany(Locale);
    Locale.CurrencyGrouping = 4;
    TXcCurrencySettings Copy;
    Copy.Assign(&User);
    EXPECT_EQ(Copy.SystemDefaults(), cmUser);
    EXPECT_EQ(Copy.Symbol(), "EUR");
    EXPECT_EQ(Copy.PositiveFormatStr(), "1,1 \xA4");
    EXPECT_EQ(Copy.NegativeFormatStr(), "-1,1 \xA4");
    EXPECT_EQ(Copy.Decimals(), 3);
    // The separators come from User, which was made under the start values. The group size 4 is
    // Copy's own, read from the locale when Copy was made, so Assign does not carry it over.
    EXPECT_EQ(Copy.DecimalSeparator(), '.');
    EXPECT_EQ(Copy.GroupSeparator(), ',');
    EXPECT_EQ(Copy.GroupSize(), 4);

    TXcCurrencySettings System;
    // Assigning a source set to cmSystem returns Copy to the locale's current values.
    Copy.Assign(&System);
    EXPECT_EQ(Copy.SystemDefaults(), cmSystem);
    EXPECT_EQ(Copy.Symbol(), "\x80");
}

}  // namespace
