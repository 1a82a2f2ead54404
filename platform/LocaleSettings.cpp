/*
 * Fills the program's format settings from locale texts. A reader function supplies each text by
 * its locale item, and small Take helpers copy a text into a field only when it is usable. Empty
 * or out-of-range answers leave the field as it was. LoadLocaleFormatSettings reads the user's
 * default locale into the global settings.
 */
#include "platform/LocaleSettings.h"

namespace {

std::string UserLocaleText(LCTYPE Item)
{
    char Buffer[256] = {};
    const int Length = GetLocaleInfoA(LOCALE_USER_DEFAULT, Item, Buffer, sizeof(Buffer));
    // GetLocaleInfoA counts the closing zero, so 1 means an empty text and 0 a failed call; both
    // give an empty string.
    return Length > 1 ? std::string(Buffer, static_cast<size_t>(Length - 1)) : std::string();
}

void TakeText(std::string& Field, const std::string& Text)
{
    if (!Text.empty())
        Field = Text;
}

void TakeCharacter(char& Field, const std::string& Text)
{
    if (!Text.empty())
        Field = Text[0];
}

// A small number the locale gives (the digits before a ";" of a grouping), when it is one
// and at most Highest.
void TakeNumber(uint8_t& Field, const std::string& Text, int Highest)
{
    int32_t Value = 0;
    // A grouping such as "3;0" is cut at the ";" and reads as 3; text with no ";" is read whole.
    if (TryStrToInt(Text.substr(0, Text.find(';')), Value) && Value >= 0 && Value <= Highest)
        Field = static_cast<uint8_t>(Value);
}

// The locale writes the morning/afternoon mark as "t" or "tt"; the program's formats
// write "AMPM" for the locale's own marks. Quoted text is kept as it is.
std::string ProgramTimeFormat(const std::string& Format)
{
    std::string Result;
    char Quote = 0;
    for (size_t I = 0; I < Format.size(); ++I) {
        const char C = Format[I];
        // Inside quotes everything is copied; the same quote character closes them, so "'t'" stays
        // as it is.
        if (Quote) {
            Quote = C == Quote ? 0 : Quote;
            Result.push_back(C);
        } else if (C == '\'' || C == '"') {
            Quote = C;
            Result.push_back(C);
        } else if (C == 't') {
            // Any run of "t" gives one "AMPM": "h:mm:ss tt" becomes "h:mm:ss AMPM", and "h t"
            // becomes "h AMPM".
            while (I + 1 < Format.size() && Format[I + 1] == 't')
                ++I;
            Result += "AMPM";
        } else {
            Result.push_back(C);
        }
    }
    return Result;
}

void TakeTimeFormat(std::string& Field, const std::string& Text)
{
    if (!Text.empty())
        Field = ProgramTimeFormat(Text);
}

}  // namespace

void ReadLocaleFormatSettings(TFormatSettings& Settings, const TLocaleTextReader& Text)
{
    TakeCharacter(Settings.DecimalSeparator, Text(LOCALE_SDECIMAL));
    TakeCharacter(Settings.ThousandSeparator, Text(LOCALE_STHOUSAND));
    TakeCharacter(Settings.ListSeparator, Text(LOCALE_SLIST));
    TakeText(Settings.CurrencyString, Text(LOCALE_SCURRENCY));
    TakeNumber(Settings.CurrencyFormat, Text(LOCALE_ICURRENCY), 3);
    TakeNumber(Settings.NegCurrFormat, Text(LOCALE_INEGCURR), 15);
    // Only the first digits before a ";" are read, and any value up to 255 is taken.
    TakeNumber(Settings.CurrencyDecimals, Text(LOCALE_ICURRDIGITS), 255);
    TakeNumber(Settings.CurrencyGrouping, Text(LOCALE_SMONGROUPING), 255);
    TakeCharacter(Settings.CurrencyThousandSeparator, Text(LOCALE_SMONTHOUSANDSEP));
    TakeCharacter(Settings.DateSeparator, Text(LOCALE_SDATE));
    TakeCharacter(Settings.TimeSeparator, Text(LOCALE_STIME));
    TakeText(Settings.ShortDateFormat, Text(LOCALE_SSHORTDATE));
    TakeText(Settings.LongDateFormat, Text(LOCALE_SLONGDATE));
    TakeTimeFormat(Settings.ShortTimeFormat, Text(LOCALE_SSHORTTIME));
    TakeTimeFormat(Settings.LongTimeFormat, Text(LOCALE_STIMEFORMAT));
    TakeText(Settings.TimeAMString, Text(LOCALE_S1159));
    TakeText(Settings.TimePMString, Text(LOCALE_S2359));
    // The locale's month items are consecutive from MONTHNAME1, so index 0 is January.
    for (size_t Month = 0; Month < 12; ++Month) {
        TakeText(Settings.ShortMonthNames[Month], Text(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + Month)));
        TakeText(Settings.LongMonthNames[Month], Text(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + Month)));
    }
    // The locale counts its days from Monday, the settings from Sunday.
    for (size_t Day = 0; Day < 7; ++Day) {
        // Day 0 (Sunday) maps to 6, the locale's seventh day; day 1 (Monday) maps to 0.
        const LCTYPE FromMonday = static_cast<LCTYPE>((Day + 6) % 7);
        TakeText(Settings.ShortDayNames[Day], Text(LOCALE_SABBREVDAYNAME1 + FromMonday));
        TakeText(Settings.LongDayNames[Day], Text(LOCALE_SDAYNAME1 + FromMonday));
    }
}

void LoadLocaleFormatSettings()
{
    // UserLocaleText serves as the reader here; other readers can feed ReadLocaleFormatSettings
    // the same way.
    ReadLocaleFormatSettings(FormatSettings(), UserLocaleText);
}
