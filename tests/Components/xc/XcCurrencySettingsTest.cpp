// Currency formats from a pinned locale or the user, amounts to text and back.
#include "Components/xc/XcCurrencySettings.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcSysIn.h"
#include "platform/core/SysUtils.h"
#include "tests/Components/xc/AmountPatternTexts.h"

namespace {

using TLocale = std::map<LCTYPE, std::string>;

const TLocale UnitedStates = {
    {LOCALE_SCURRENCY, "$"},  {LOCALE_INEGCURR, "0"}, {LOCALE_ICURRENCY, "0"}, {LOCALE_SMONGROUPING, "3;0"},
    {LOCALE_ICURRDIGITS, "2"}, {LOCALE_SDECIMAL, "."}, {23, ","},
};
// A decimal comma, the symbol after the number, and the euro sign of code page 1252.
const TLocale Germany = {
    {LOCALE_SCURRENCY, "\x80"}, {LOCALE_INEGCURR, "8"}, {LOCALE_ICURRENCY, "3"}, {LOCALE_SMONGROUPING, "3;0"},
    {LOCALE_ICURRDIGITS, "2"},  {LOCALE_SDECIMAL, ","}, {23, "."},
};

// A locale of fixed answers; an item it does not hold reads as empty.
class TPinnedLocale : public TXcSystemService {
public:
    TLocale Values;
    std::string LocaleText(LCTYPE Item) override
    {
        auto Found = Values.find(Item);
        return Found == Values.end() ? std::string() : Found->second;
    }
};

class XcCurrencySettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        Locale.Values = UnitedStates;
        SetXcSystemService(&Locale);
    }
    void TearDown() override
    {
        SetXcSystemService(nullptr);
        FormatSettings() = Saved;
    }

    TFormatSettings Saved = FormatSettings();
    TPinnedLocale Locale;
};

TEST_F(XcCurrencySettings, TheLocaleGivesSymbolPatternsGroupsDecimalsAndSeparators)
{
    Locale.Values = Germany;
    TXcCurrencySettings Money;
    EXPECT_EQ(Money.SystemDefaults(), cmSystem);
    EXPECT_EQ(Money.Symbol(), "\x80");
    EXPECT_EQ(Money.NegativeFormatStr(), "-1,1 \xA4");
    EXPECT_EQ(Money.PositiveFormatStr(), "1,1 \xA4");
    EXPECT_EQ(Money.GroupSize(), 3);
    EXPECT_EQ(Money.Decimals(), 2);
    EXPECT_EQ(Money.DecimalSeparator(), ',');
    EXPECT_EQ(Money.GroupSeparator(), '.');

    Locale.Values = {{LOCALE_SMONGROUPING, "4;0"}, {LOCALE_ICURRDIGITS, "3"}, {LOCALE_INEGCURR, "16"},
                     {LOCALE_ICURRENCY, "x"}};
    Money.LoadSystemDefaults();
    EXPECT_EQ(Money.Symbol(), "");
    EXPECT_EQ(Money.NegativeFormatStr(), "-1,1 \xA4");
    EXPECT_EQ(Money.PositiveFormatStr(), "1,1 \xA4");
    EXPECT_EQ(Money.GroupSize(), 4);
    EXPECT_EQ(Money.Decimals(), 3);
    EXPECT_EQ(Money.DecimalSeparator(), ',');
    EXPECT_EQ(Money.GroupSeparator(), '.');

    Locale.Values = {{LOCALE_SMONGROUPING, ";"}, {LOCALE_ICURRDIGITS, "two"}};
    Money.LoadSystemDefaults();
    EXPECT_EQ(Money.GroupSize(), 3);
    EXPECT_EQ(Money.Decimals(), 2);
}

TEST_F(XcCurrencySettings, AmountsFormatWithTheSignsPatternAndReadBack)
{
    TXcCurrencySettings Money;
    EXPECT_EQ(Money.FormatAmount(-98765432), "($9,876.54)");
    EXPECT_EQ(Money.ParseAmount("$9,876.54"), 98765400);
    EXPECT_EQ(Money.FormatAmount(98765432), "$9,876.54");
}

// Every negative and positive pattern of the locale, formatted and read back.
TEST_F(XcCurrencySettings, AllTwentyPatternsRoundTrip)
{
    using amounttest::NegativeDollars;
    using amounttest::PositiveDollars;
    for (int I = 0; I < 16; ++I) {
        SCOPED_TRACE(I);
        Locale.Values[LOCALE_INEGCURR] = std::to_string(I);
        TXcCurrencySettings Money;
        EXPECT_EQ(Money.FormatAmount(-98765432), NegativeDollars[I]);
        EXPECT_EQ(Money.ParseAmount(NegativeDollars[I]), -98765400);
    }
    for (int I = 0; I < 4; ++I) {
        SCOPED_TRACE(I);
        Locale.Values[LOCALE_ICURRENCY] = std::to_string(I);
        TXcCurrencySettings Money;
        EXPECT_EQ(Money.FormatAmount(98765432), PositiveDollars[I]);
        EXPECT_EQ(Money.ParseAmount(PositiveDollars[I]), 98765400);
    }
}

TEST_F(XcCurrencySettings, TheNumberIsCutFilledAndGrouped)
{
    const struct {
        const char* Grouping;
        const char* Decimals;
        int64_t Value;
        const char* Text;
    } Cases[] = {
        {"3;0", "2", 98765499, "$9,876.54"},
        {"3;0", "2", 10000, "$1.00"},
        {"3;0", "2", 5, "$0.00"},
        {"3;0", "4", 12345678901234, "$1,234,567,890.1234"},
        {"3;0", "0", 125000, "$12"},
        {"3;0", "0", 120000, "$12"},
        {"4;0", "1", 12345678900, "$123,4567.8"},
        {"0;0", "2", 12345678900, "$1234567.89"},
        {"3;2;0", "2", 1000000000000, "$100,000,000.00"},
        {"3;0", "2", 0, "$0.00"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Locale.Values[LOCALE_SMONGROUPING] = C.Grouping;
        Locale.Values[LOCALE_ICURRDIGITS] = C.Decimals;
        TXcCurrencySettings Money;
        EXPECT_EQ(Money.FormatAmount(C.Value), C.Text);
    }
}

TEST_F(XcCurrencySettings, ADecimalCommaLocaleBesideEitherProgramSeparator)
{
    Locale.Values = Germany;
    for (char ProgramSeparator : {'.', ','}) {
        SCOPED_TRACE(ProgramSeparator);
        FormatSettings().DecimalSeparator = ProgramSeparator;
        TXcCurrencySettings Money;
        EXPECT_EQ(Money.FormatAmount(-12345678900), "-1.234.567,89 \x80");
        EXPECT_EQ(Money.FormatAmount(12345678900), "1.234.567,89 \x80");
        EXPECT_EQ(Money.ParseAmount("-1.234.567,89 \x80"), -12345678900);
        EXPECT_EQ(Money.ParseAmount("7,5"), 75000);
    }
}

TEST_F(XcCurrencySettings, ParseAmountKeepsEveryDigitAndFindsTheSign)
{
    TXcCurrencySettings Money;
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
    EXPECT_EQ(Announced, 3);
    EXPECT_EQ(Money.FormatAmount(-10000), "-1.0000 EUR");
}

TEST_F(XcCurrencySettings, SwitchingBackToTheSystemReloadsTheLocale)
{
    TXcCurrencySettings Money;
    Money.SetSystemDefaults(cmUser);
    Money.SetSymbol("EUR");
    Locale.Values = Germany;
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

    Locale.Values = Germany;
    Locale.Values[LOCALE_SMONGROUPING] = "4;0";
    TXcCurrencySettings Copy;
    Copy.Assign(&User);
    EXPECT_EQ(Copy.SystemDefaults(), cmUser);
    EXPECT_EQ(Copy.Symbol(), "EUR");
    EXPECT_EQ(Copy.PositiveFormatStr(), "1,1 \xA4");
    EXPECT_EQ(Copy.NegativeFormatStr(), "-1,1 \xA4");
    EXPECT_EQ(Copy.Decimals(), 3);
    EXPECT_EQ(Copy.DecimalSeparator(), '.');
    EXPECT_EQ(Copy.GroupSeparator(), ',');
    EXPECT_EQ(Copy.GroupSize(), 4);

    TXcCurrencySettings System;
    Copy.Assign(&System);
    EXPECT_EQ(Copy.SystemDefaults(), cmSystem);
    EXPECT_EQ(Copy.Symbol(), "\x80");
}

}  // namespace
