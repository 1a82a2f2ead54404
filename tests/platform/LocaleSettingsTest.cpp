// The user's locale conventions taken into the program's format settings.
#include "platform/LocaleSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/core/DateTime.h"

namespace {

using TLocaleTexts = std::map<LCTYPE, std::string>;

// Reads Texts as a locale would; an item they do not hold reads as empty.
TLocaleTextReader Reader(const TLocaleTexts& Texts)
{
    // The lambda captures Texts by reference, so the map must outlive the reader. Every call here
    // passes a map that lives in the same scope.
    return [&Texts](LCTYPE Item) {
        auto Found = Texts.find(Item);
        return Found == Texts.end() ? std::string() : Found->second;
    };
}

// The user's locale gives Value for Item while the object lives.
class TUserLocaleValue {
public:
    TUserLocaleValue(LCTYPE Item, const char* Value) : FItem(Item)
    {
        // Saves the user's current value into FSaved before changing it, so the destructor can
        // restore it.
        GetLocaleInfoA(LOCALE_USER_DEFAULT, Item, FSaved, sizeof(FSaved));
        EXPECT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, Item, Value));
    }
    // Restores the saved value even when an expectation fails, so later tests and the machine keep
    // the user's setting.
    ~TUserLocaleValue() { SetLocaleInfoA(LOCALE_USER_DEFAULT, FItem, FSaved); }
    TUserLocaleValue(const TUserLocaleValue&) = delete;
    TUserLocaleValue& operator=(const TUserLocaleValue&) = delete;

private:
    LCTYPE FItem;
    char FSaved[80] = {};
};

}

TEST(LocaleSettings, TheLocaleGivesSeparatorsCurrencyDatesAndNames)
{
    // Only these items are given. Every other item reads as empty through Reader and so keeps its
    // TFormatSettings default.
    const TLocaleTexts Germany = {
        {LOCALE_SDECIMAL, ","},
        {LOCALE_STHOUSAND, "."},
        {LOCALE_SLIST, ";"},
        {LOCALE_SCURRENCY, "\x80"},
        {LOCALE_ICURRENCY, "3"},
        {LOCALE_INEGCURR, "8"},
        {LOCALE_ICURRDIGITS, "2"},
        {LOCALE_SMONGROUPING, "3;0"},
        {LOCALE_SMONTHOUSANDSEP, "."},
        {LOCALE_SDATE, "."},
        {LOCALE_STIME, ":"},
        {LOCALE_SSHORTDATE, "dd.MM.yyyy"},
        {LOCALE_SLONGDATE, "dddd, d. MMMM yyyy"},
        {LOCALE_SSHORTTIME, "HH:mm"},
        {LOCALE_STIMEFORMAT, "HH:mm:ss"},
        {LOCALE_SMONTHNAME3, "M\xE4rz"},
        {LOCALE_SABBREVMONTHNAME12, "Dez"},
        {LOCALE_SDAYNAME7, "Sonntag"},
        {LOCALE_SABBREVDAYNAME1, "Mo"},
    };
    TFormatSettings S;
    ReadLocaleFormatSettings(S, Reader(Germany));
    EXPECT_EQ(S.DecimalSeparator, ',');
    EXPECT_EQ(S.ThousandSeparator, '.');
    EXPECT_EQ(S.ListSeparator, ';');
    EXPECT_EQ(S.CurrencyString, "\x80");
    EXPECT_EQ(S.CurrencyFormat, 3);
    EXPECT_EQ(S.NegCurrFormat, 8);
    EXPECT_EQ(S.CurrencyDecimals, 2);
    EXPECT_EQ(S.CurrencyGrouping, 3);
    EXPECT_EQ(S.CurrencyThousandSeparator, '.');
    EXPECT_EQ(S.DateSeparator, '.');
    EXPECT_EQ(S.ShortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(S.LongDateFormat, "dddd, d. MMMM yyyy");
    EXPECT_EQ(S.ShortTimeFormat, "HH:mm");
    EXPECT_EQ(S.LongTimeFormat, "HH:mm:ss");
    // LOCALE_SMONTHNAME3 lands at index 2 because the name arrays count from zero.
    EXPECT_EQ(S.LongMonthNames[2], "M\xE4rz");
    EXPECT_EQ(S.ShortMonthNames[11], "Dez");
    // The locale counts its days from Monday, the settings from Sunday.
    EXPECT_EQ(S.LongDayNames[0], "Sonntag");
    EXPECT_EQ(S.ShortDayNames[1], "Mo");
    // What the locale leaves empty keeps its value.
    EXPECT_EQ(S.TimeAMString, "AM");
    EXPECT_EQ(S.LongMonthNames[3], "April");
    EXPECT_EQ(S.ShortDayNames[0], "Sun");
}

TEST(LocaleSettings, NumbersTheSettingsCannotTakeKeepTheirValues)
{
    struct TNumberCase {
        LCTYPE Item;
        const char* Text;
        // A pointer to member lets one loop check a different uint8_t field in each case.
        uint8_t TFormatSettings::*Field;
        uint8_t Expected;
    };
    // A value outside the accepted range, or not a number, leaves the field at its default.
    // ICURRENCY "4" and INEGCURR "16" both stay 0, and "two" keeps 2. For grouping only the first
    // number counts: "3;2;0" gives 3, and ";" keeps the default 3.
    const TNumberCase Cases[] = {
        {LOCALE_ICURRENCY, "1", &TFormatSettings::CurrencyFormat, 1},
        {LOCALE_ICURRENCY, "4", &TFormatSettings::CurrencyFormat, 0},
        {LOCALE_INEGCURR, "15", &TFormatSettings::NegCurrFormat, 15},
        {LOCALE_INEGCURR, "16", &TFormatSettings::NegCurrFormat, 0},
        {LOCALE_ICURRDIGITS, "3", &TFormatSettings::CurrencyDecimals, 3},
        {LOCALE_ICURRDIGITS, "two", &TFormatSettings::CurrencyDecimals, 2},
        {LOCALE_SMONGROUPING, "4;0", &TFormatSettings::CurrencyGrouping, 4},
        {LOCALE_SMONGROUPING, "3;2;0", &TFormatSettings::CurrencyGrouping, 3},
        {LOCALE_SMONGROUPING, "0;0", &TFormatSettings::CurrencyGrouping, 0},
        {LOCALE_SMONGROUPING, ";", &TFormatSettings::CurrencyGrouping, 3},
    };
    for (const TNumberCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        const TLocaleTexts Texts = {{C.Item, C.Text}};
        TFormatSettings S;
        ReadLocaleFormatSettings(S, Reader(Texts));
        EXPECT_EQ(S.*C.Field, C.Expected);
    }
}

TEST(LocaleSettings, TheLocalesMorningMarkBecomesTheSettingsMark)
{
    const struct {
        const char* Locale;
        const char* Settings;
    } Cases[] = {
        {"h:mm:ss tt", "h:mm:ss AMPM"}, {"tt h:mm", "AMPM h:mm"},   {"h:mm t", "h:mm AMPM"},
        {"HH:mm:ss", "HH:mm:ss"},       {"h 'at' mm", "h 'at' mm"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Locale);
        const TLocaleTexts Texts = {{LOCALE_STIMEFORMAT, C.Locale}};
        TFormatSettings S;
        ReadLocaleFormatSettings(S, Reader(Texts));
        EXPECT_EQ(S.LongTimeFormat, C.Settings);
    }
    const TFormatSettingsScope Pinned;
    // The global settings are changed only while Pinned is held.
    FormatSettings().LongTimeFormat = "h:mm:ss AMPM";
    // A format of "tt" is expected to expand to the long time format, so 13:04:05 prints as
    // "1:04:05 PM".
    EXPECT_EQ(FormatDateTime("tt", EncodeTime(13, 4, 5, 0)), "1:04:05 PM");
}

TEST(LocaleSettings, TheStartTakesTheUsersSeparatorsAndShortDate)
{
    // These change the real user locale, which LoadLocaleFormatSettings then reads. They are
    // declared before Pinned, so they are destroyed after it.
    const TUserLocaleValue Decimal(LOCALE_SDECIMAL, ",");
    const TUserLocaleValue Thousand(LOCALE_STHOUSAND, ".");
    const TUserLocaleValue List(LOCALE_SLIST, ";");
    const TUserLocaleValue ShortDate(LOCALE_SSHORTDATE, "dd.MM.yyyy");
    const TFormatSettingsScope Pinned;
    LoadLocaleFormatSettings();
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(FormatSettings().ThousandSeparator, '.');
    EXPECT_EQ(FormatSettings().ListSeparator, ';');
    EXPECT_EQ(FormatSettings().ShortDateFormat, "dd.MM.yyyy");
    // With the comma as decimal separator 1.5 prints as "1,5", and the dd.MM.yyyy short date gives
    // "14.12.2026".
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(DateToStr(EncodeDate(2026, 12, 14)), "14.12.2026");
}
