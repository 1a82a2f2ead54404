/*
 * Converts between calendar dates, times of day and TDateTime day counts, and turns TDateTime
 * values into text and text back into them. Encoding maps a civil date to a day number, with the
 * time of day as the fraction of a day. Decoding first rounds to whole milliseconds in SplitValue,
 * then rebuilds the calendar fields. FormatDateTime decodes the value once into a TDateFormatter
 * and walks the format string against FormatSettings(). The StrTo functions parse with a TScanner,
 * which skips blanks before every token, and then validate through the TryEncode functions.
 */
#include "platform/core/DateTime.h"

#include <cmath>

#include "platform/core/SysUtils.h"

namespace {
// Day 0 of TDateTime, counted from 1970-01-01.
constexpr int64_t Day0FromUnix = -25569;
// The days of 0001-01-01 and 9999-12-31 in TDateTime.
constexpr double MinDay = -693593;
// MaxDay is an exclusive upper bound in SplitValue, so the last accepted value is just before the
// day after 9999-12-31; MinDay is inclusive.
constexpr double MaxDay = 2958466;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t Y, int64_t M, int64_t D)
{
    // Counts years from March, so the leap day falls at the end of a year. An era is 400 years of
    // 146097 days. Example: 1970-01-01 gives Y 1969, Era 4, YearOfEra 369, DayOfYear 306, DayOfEra
    // 135080, and 4*146097+135080-719468 = 0.
    Y -= M <= 2;
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const int64_t YearOfEra = Y - Era * 400;
    const int64_t DayOfYear = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    return Era * 146097 + DayOfEra - 719468;
}

void CivilFromDays(int64_t Z, int& Y, int& M, int& D)
{
    // The inverse of DaysFromCivil, with the same March-based years and 400-year eras; the floor
    // division in Era keeps days before the epoch correct.
    Z += 719468;
    const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const int64_t DayOfEra = Z - Era * 146097;
    const int64_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const int64_t MP = (5 * DayOfYear + 2) / 153;
    D = static_cast<int>(DayOfYear - (153 * MP + 2) / 5 + 1);
    M = static_cast<int>(MP < 10 ? MP + 3 : MP - 9);
    Y = static_cast<int>(YearOfEra + Era * 400 + (M <= 2));
}

// The value as whole days (towards zero) and the milliseconds of the time of day.
bool SplitValue(TDateTime Value, int64_t& Days, int64_t& TimeMs)
{
    if (!(Value >= MinDay && Value < MaxDay))
        return false;
    // Days are cut towards zero and the time is taken from the absolute value, so the time of day
    // of a negative value counts forward from midnight. Example: -1.25 gives Total -108000000,
    // Days -1 and TimeMs 21600000, which is 06:00.
    const auto Total = static_cast<int64_t>(std::nearbyint(Value * MSecsPerDay));
    Days = Total / MSecsPerDay;
    TimeMs = (Total < 0 ? -Total : Total) % MSecsPerDay;
    return true;
}

struct TParts {
    uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
    int WeekDay = 1;
};

class TDateFormatter {
public:
    // Decodes once, so every specifier reads the same fields; a value outside the supported range
    // leaves them zero.
    explicit TDateFormatter(TDateTime Value)
    {
        DecodeDate(Value, FParts.Year, FParts.Month, FParts.Day);
        DecodeTime(Value, FParts.Hour, FParts.Min, FParts.Sec, FParts.MSec);
        FParts.WeekDay = DayOfWeek(Value);
    }

    std::string Run(const std::string& Fmt)
    {
        Append(Fmt, 0);
        return FOut;
    }

private:
    static int Upper(char C) { return (C >= 'a' && C <= 'z') ? C - 32 : C; }

    // Counts how many times Letter repeats at At, in either case; the count picks the form of the
    // specifier, as in "mmm" for the short month name.
    static size_t RunLength(const std::string& Fmt, size_t At, int Letter)
    {
        size_t End = At;
        while (End < Fmt.size() && Upper(Fmt[End]) == Letter)
            ++End;
        return End - At;
    }

    static bool StartsWithText(const std::string& Fmt, size_t At, const char* Text)
    {
        // Compares case-insensitively, because Text is given in upper case and each format
        // character is raised to upper case before the comparison.
        for (size_t I = 0; Text[I]; ++I)
            if (At + I >= Fmt.size() || Upper(Fmt[At + I]) != Text[I])
                return false;
        return true;
    }

    // A 12-hour clock applies when an am/pm specifier comes before the next hour.
    static bool TwelveHour(const std::string& Fmt, size_t From)
    {
        // Quoted text is skipped whole, and an unclosed quote ends the search with no am/pm found.
        // Another hour specifier stops the search, so each hour looks only as far as the next one.
        for (size_t I = From; I < Fmt.size(); ++I) {
            const char C = Fmt[I];
            if (C == '"' || C == '\'') {
                const size_t Close = Fmt.find(C, I + 1);
                if (Close == std::string::npos)
                    return false;
                I = Close;
            } else if (Upper(C) == 'H') {
                return false;
            } else if (StartsWithText(Fmt, I, "AM/PM") || StartsWithText(Fmt, I, "A/P") ||
                       StartsWithText(Fmt, I, "AMPM")) {
                return true;
            }
        }
        return false;
    }

    void Number(int Value, size_t Digits)
    {
        // Pads with zeros up to Digits but never shortens, so year 12345 with 4 digits stays
        // "12345".
        std::string Text = std::to_string(Value);
        if (Text.size() < Digits)
            Text.insert(0, Digits - Text.size(), '0');
        FOut += Text;
    }

    void Nested(const std::string& Fmt, int Depth)
    {
        // Settings may name each other; two levels are all a format needs.
        if (Depth < 2)
            Append(Fmt, Depth + 1);
    }

    void Append(const std::string& Fmt, int Depth)
    {
        const TFormatSettings& FS = FormatSettings();
        // Remembers the previous letter specifier for the minutes rule of 'm'. Separators and
        // quoted text leave it unchanged, so in "hh:mm" the mm still means minutes.
        int LastLetter = 0;
        size_t I = 0;
        while (I < Fmt.size()) {
            const char C = Fmt[I];
            const int Letter = Upper(C);
            if (C == '"' || C == '\'') {
                const size_t Close = Fmt.find(C, I + 1);
                const size_t End = Close == std::string::npos ? Fmt.size() : Close;
                FOut.append(Fmt, I + 1, End - I - 1);
                I = End + 1;
                continue;
            }
            if (C == '/') {
                FOut.push_back(FS.DateSeparator);
                ++I;
                continue;
            }
            if (C == ':') {
                FOut.push_back(FS.TimeSeparator);
                ++I;
                continue;
            }
            // A run of the same letter is handled as one specifier, and any other character alone;
            // the default case copies the whole run unchanged.
            const size_t Count = (Letter >= 'A' && Letter <= 'Z') ? RunLength(Fmt, I, Letter) : 1;
            switch (Letter) {
            case 'Y':
                // One or two y give the year modulo 100 in two digits (2005 gives "05"); three or
                // more give four digits.
                if (Count <= 2)
                    Number(FParts.Year % 100, 2);
                else
                    Number(FParts.Year, 4);
                break;
            case 'M':
                // Checks Month >= 1 before naming the month, because a value outside the range
                // decodes to month 0 and would index before the name tables.
                if (Count <= 2 && LastLetter == 'H')
                    Number(FParts.Min, Count);
                else if (Count <= 2)
                    Number(FParts.Month, Count);
                else if (FParts.Month >= 1)
                    FOut += Count == 3 ? FS.ShortMonthNames[FParts.Month - 1u] : FS.LongMonthNames[FParts.Month - 1u];
                break;
            case 'D':
                // Five d give the short date format, six or more the long date format, both
                // formatted at the next depth.
                if (Count <= 2)
                    Number(FParts.Day, Count);
                else if (Count == 3)
                    FOut += FS.ShortDayNames[static_cast<size_t>(FParts.WeekDay - 1)];
                else if (Count == 4)
                    FOut += FS.LongDayNames[static_cast<size_t>(FParts.WeekDay - 1)];
                else
                    Nested(Count == 5 ? FS.ShortDateFormat : FS.LongDateFormat, Depth);
                break;
            case 'H': {
                int Hour = FParts.Hour;
                // The search starts after the h run. Example: "h:nn am/pm" at 13:05 gives Hour 1;
                // at 00:05 it gives 12.
                if (TwelveHour(Fmt, I + Count)) {
                    Hour %= 12;
                    if (Hour == 0)
                        Hour = 12;
                }
                Number(Hour, Count == 1 ? 1 : 2);
                break;
            }
            case 'N': Number(FParts.Min, Count == 1 ? 1 : 2); break;
            case 'S': Number(FParts.Sec, Count == 1 ? 1 : 2); break;
            // One or two z give the milliseconds without padding; three or more pad them to three
            // digits.
            case 'Z': Number(FParts.MSec, Count <= 2 ? 1 : 3); break;
            case 'T': Nested(Count == 1 ? FS.ShortTimeFormat : FS.LongTimeFormat, Depth); break;
            case 'C':
                Nested(FS.ShortDateFormat, Depth);
                // The time part and its leading space are added only when some part of the time of
                // day is not zero, so midnight shows the date alone.
                if (FParts.Hour || FParts.Min || FParts.Sec || FParts.MSec) {
                    FOut.push_back(' ');
                    Nested(FS.LongTimeFormat, Depth);
                }
                break;
            case 'A': {
                I += AmPm(Fmt, I);
                LastLetter = 'A';
                continue;
            }
            default:
                FOut.append(Fmt, I, Count);
                break;
            }
            if (Letter >= 'A' && Letter <= 'Z')
                LastLetter = Letter;
            I += Count;
        }
    }

    // Writes an am/pm specifier at At; answers the characters it took.
    size_t AmPm(const std::string& Fmt, size_t At)
    {
        const bool Pm = FParts.Hour >= 12;
        if (StartsWithText(Fmt, At, "AM/PM")) {
            // Copies "AM" or "PM" from the format itself, so its case follows the format: "am/pm"
            // in the afternoon gives "pm".
            FOut.append(Fmt, At + (Pm ? 3 : 0), 2);
            return 5;
        }
        if (StartsWithText(Fmt, At, "A/P")) {
            // Takes the character before or after the slash, so "a/p" gives "a" or "p" in the case
            // written.
            FOut.push_back(Fmt[At + (Pm ? 2 : 0)]);
            return 3;
        }
        if (StartsWithText(Fmt, At, "AMPM")) {
            FOut += Pm ? FormatSettings().TimePMString : FormatSettings().TimeAMString;
            return 4;
        }
        FOut.push_back(Fmt[At]);
        return 1;
    }

    TParts FParts;
    std::string FOut;
};

// ---- reading date and time texts ----

class TScanner {
public:
    // Keeps a reference to S, which must outlive the scanner; both parse functions use it only
    // within the call.
    explicit TScanner(const std::string& S) : FText(S) {}

    void Blanks()
    {
        while (FPos < FText.size() && FText[FPos] == ' ')
            ++FPos;
    }

    // Up to four digits.
    bool Number(int& Value, int& Length)
    {
        Blanks();
        const size_t Start = FPos;
        Value = 0;
        // Reading stops once the value reaches 1000, so "12345" reads 1234 and leaves "5", which
        // then fails the end check. Length counts every digit read, leading zeros included, so
        // "05" has length 2.
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9' && Value < 1000)
            Value = Value * 10 + (FText[FPos++] - '0');
        Length = static_cast<int>(FPos - Start);
        return Length > 0;
    }

    bool Char(char C)
    {
        Blanks();
        if (FPos < FText.size() && FText[FPos] == C) {
            ++FPos;
            return true;
        }
        return false;
    }

    bool Text(const std::string& T)
    {
        Blanks();
        // An empty marker never matches, so an empty AM or PM setting is skipped rather than
        // matching everywhere; the comparison ignores case.
        if (T.empty() || FText.size() - FPos < T.size() || !AnsiSameText(FText.substr(FPos, T.size()), T))
            return false;
        FPos += T.size();
        return true;
    }

    bool AtEnd()
    {
        Blanks();
        return FPos >= FText.size();
    }

private:
    const std::string& FText;
    size_t FPos = 0;
};

enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder DateOrder()
{
    // The first of d, y or m in the short date format decides the order; a format with none of
    // them reads as month, day, year.
    for (char C : FormatSettings().ShortDateFormat) {
        switch (C) {
        case 'd': case 'D': return doDMY;
        case 'y': case 'Y': return doYMD;
        case 'm': case 'M': return doMDY;
        default: break;
        }
    }
    return doMDY;
}

int CurrentYear()
{
    uint16_t Y, M, D;
    DecodeDate(Now(), Y, M, D);
    return Y;
}

int WindowedYear(int Year)
{
    const int Window = FormatSettings().TwoDigitYearCenturyWindow;
    // Puts the year into the century of Base, then moves it up one century when it would fall
    // before Base. Example: with Base 1974, "05" becomes 1905, which is before Base, so 2005,
    // while "80" stays 1980. With a window of 0, the year stays in the century of the current
    // year.
    const int Base = CurrentYear() - Window;
    Year += Base / 100 * 100;
    if (Window > 0 && Year < Base)
        Year += 100;
    return Year;
}

// Answers 0, 12 for an AM or PM marker at the scanner, else -1.
int ScanAmPm(TScanner& Scan)
{
    const TFormatSettings& FS = FormatSettings();
    // The settings' texts are tried before the plain "AM" and "PM", so both are accepted in any
    // case.
    if (Scan.Text(FS.TimeAMString) || Scan.Text("AM"))
        return 0;
    if (Scan.Text(FS.TimePMString) || Scan.Text("PM"))
        return 12;
    return -1;
}
}

bool IsLeapYear(int Year)
{
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInAMonth(int Year, int Month)
{
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12)
        return 0;
    return Days[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value)
{
    // A month outside 1..12 makes DaysInAMonth answer 0, so the day check rejects it as well.
    if (Year < 1 || Year > 9999 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    // Subtracting the negative offset moves the day count from the Unix epoch to TDateTime day 0,
    // so 1970-01-01 encodes as 25569.
    Value = static_cast<double>(DaysFromCivil(Year, Month, Day) - Day0FromUnix);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime Value;
    if (!TryEncodeDate(Year, Month, Day, Value))
        throw EConvertError("Invalid argument to date encode");
    return Value;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value)
{
    if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 || MSec >= 1000)
        return false;
    // Example: 12:00:00.000 is 43200000 ms, which gives 0.5.
    Value = (((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / static_cast<double>(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    TDateTime Value;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, Value))
        throw EConvertError("Invalid argument to time encode");
    return Value;
}

void DecodeDate(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day)
{
    int64_t Days, TimeMs;
    // The fields are zeroed first, so a value that fails either check decodes to zeros.
    Year = Month = Day = 0;
    if (!SplitValue(Value, Days, TimeMs))
        return;
    int Y, M, D;
    CivilFromDays(Days + Day0FromUnix, Y, M, D);
    if (Y < 1 || Y > 9999)
        return;
    Year = static_cast<uint16_t>(Y);
    Month = static_cast<uint16_t>(M);
    Day = static_cast<uint16_t>(D);
}

void DecodeTime(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec)
{
    int64_t Days, TimeMs;
    Hour = Min = Sec = MSec = 0;
    if (!SplitValue(Value, Days, TimeMs))
        return;
    MSec = static_cast<uint16_t>(TimeMs % 1000);
    Sec = static_cast<uint16_t>(TimeMs / 1000 % 60);
    Min = static_cast<uint16_t>(TimeMs / 60000 % 60);
    // TimeMs stays below MSecsPerDay, so Hour is 0..23.
    Hour = static_cast<uint16_t>(TimeMs / 3600000);
}

int DayOfWeek(TDateTime Value)
{
    int64_t Days, TimeMs;
    if (!SplitValue(Value, Days, TimeMs))
        return 1;
    // Day 0 was a Saturday.
    return static_cast<int>(((Days % 7) + 7 + 6) % 7) + 1;
}

TDateTime Now()
{
    return Clock().WallNow();
}

TDateTime Date()
{
    // Truncation goes towards zero, matching SplitValue, so a negative value keeps its day number.
    return std::trunc(Now());
}

TDateTime Time()
{
    const TDateTime Value = Now();
    return Value - std::trunc(Value);
}

std::string FormatDateTime(const std::string& Fmt, TDateTime Value)
{
    return TDateFormatter(Value).Run(Fmt);
}

std::string DateTimeToStr(TDateTime Value)
{
    return FormatDateTime("c", Value);
}

std::string DateToStr(TDateTime Value)
{
    return FormatDateTime("ddddd", Value);
}

std::string TimeToStr(TDateTime Value)
{
    return FormatDateTime("tt", Value);
}

bool TryStrToDate(const std::string& S, TDateTime& Value)
{
    TScanner Scan(S);
    const char Sep = FormatSettings().DateSeparator;
    const TDateOrder Order = DateOrder();
    int N1, N2, N3, L1, L2, L3;
    // Two or three numbers split by the date separator. Anything left over fails the AtEnd check
    // below.
    if (!Scan.Number(N1, L1) || !Scan.Char(Sep) || !Scan.Number(N2, L2))
        return false;
    int Year, Month, Day, YearLength;
    if (Scan.Char(Sep)) {
        if (!Scan.Number(N3, L3))
            return false;
        switch (Order) {
        case doDMY: Day = N1, Month = N2, Year = N3, YearLength = L3; break;
        case doYMD: Year = N1, YearLength = L1, Month = N2, Day = N3; break;
        default: Month = N1, Day = N2, Year = N3, YearLength = L3; break;
        }
    } else {
        // With no year given, the current year is taken at its full length, so it is never
        // windowed. Day-first order applies only to doDMY; both other orders read month first.
        Year = CurrentYear();
        YearLength = 4;
        Day = Order == doDMY ? N1 : N2;
        Month = Order == doDMY ? N2 : N1;
    }
    if (!Scan.AtEnd())
        return false;
    // Only a year of one or two digits, leading zeros included, goes through the century window:
    // "05" is windowed, while "0005" is year 5, which TryEncodeDate accepts.
    if (YearLength <= 2)
        Year = WindowedYear(Year);
    return TryEncodeDate(Year, Month, Day, Value);
}

TDateTime StrToDate(const std::string& S)
{
    TDateTime Value;
    if (!TryStrToDate(S, Value))
        throw EConvertError("'" + S + "' is not a valid date");
    return Value;
}

bool TryStrToTime(const std::string& S, TDateTime& Value)
{
    TScanner Scan(S);
    const TFormatSettings& FS = FormatSettings();
    // A marker before the hour is taken first, and then none is looked for after it; a second
    // marker is left unread and fails AtEnd.
    int BaseHour = ScanAmPm(Scan);
    int Hour, Min = 0, Sec = 0, MSec = 0, Length;
    if (!Scan.Number(Hour, Length))
        return false;
    if (Scan.Char(FS.TimeSeparator)) {
        if (!Scan.Number(Min, Length))
            return false;
        if (Scan.Char(FS.TimeSeparator)) {
            if (!Scan.Number(Sec, Length))
                return false;
            // A decimal separator must be followed by digits, and milliseconds are read only after
            // seconds.
            if (Scan.Char(FS.DecimalSeparator) && !Scan.Number(MSec, Length))
                return false;
        }
    }
    if (BaseHour < 0)
        BaseHour = ScanAmPm(Scan);
    if (BaseHour >= 0) {
        // With a marker the hour must be 1..12: 12 AM gives 0, 12 PM gives 12, and 1 PM gives 13.
        if (Hour == 0 || Hour > 12)
            return false;
        Hour = Hour % 12 + BaseHour;
    }
    if (!Scan.AtEnd())
        return false;
    return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}

TDateTime StrToTime(const std::string& S)
{
    TDateTime Value;
    if (!TryStrToTime(S, Value))
        throw EConvertError("'" + S + "' is not a valid time");
    return Value;
}
