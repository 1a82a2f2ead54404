/*
 * Formats and parses dates by a pattern of D, M and Y runs, and maps positions in an edit text
 * onto the fields of that pattern. The pattern comes from GetFormatString, which picks the system
 * short or long format or the custom string and puts the date separator in place of each "/".
 * Formatting, parsing and field mapping all scan runs of one letter: D or M runs of 3 or 4 stand
 * for names, every other run for a number, and the edit form pads each field to a fixed width.
 * Parsing fills year, month and day over 1900-01-01 defaults and moves two-digit years into a
 * century window. Field positions are 1-based and recomputed from the text on every call.
 */
#include "Components/xc/core/XcDateFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"

namespace {

// Field mapping stops after this many fields; later runs of a longer pattern get no field.
constexpr int MaxDateFields = 24;

// Kind is 1 to 4 for D runs, 11 to 14 for M and 21 to 24 for Y; Start and End are 1-based
// positions in the edit text, End one past the field's last character.
struct TDateField {
    int Kind;
    int Start;
    int End;
};

bool IsDateLetter(char C)
{
    return C == 'D' || C == 'M' || C == 'Y';
}

// Counts the copies of the character at At: "DD/MM" at 0 gives 2.
size_t DateRunLength(const std::string& Format, size_t At)
{
    size_t End = At;
    while (End < Format.size() && Format[End] == Format[At])
        ++End;
    return End - At;
}

bool IsDateNameRun(char Letter, size_t Length)
{
    // Year runs are always numeric: MMM is a short month name, DDDD a long day name, YYYY a
    // number.
    return Letter != 'Y' && (Length == 3 || Length == 4);
}

template <size_t N>
size_t LongestDateName(const std::array<std::string, N>& Names)
{
    size_t Longest = 0;
    for (const std::string& Name : Names)
        Longest = std::max(Longest, Name.size());
    return Longest;
}

// The names a name run of Letter stands for: short names for 3 letters, long for 4.
template <class Visit>
void WithRunNames(char Letter, size_t Length, Visit&& VisitNames)
{
    const TFormatSettings& F = FormatSettings();
    if (Letter == 'D')
        Length == 3 ? VisitNames(F.ShortDayNames) : VisitNames(F.LongDayNames);
    else
        Length == 3 ? VisitNames(F.ShortMonthNames) : VisitNames(F.LongMonthNames);
}

// How many characters a field takes in the edit form.
size_t EditFieldWidth(char Letter, size_t Length)
{
    // A name field is as wide as the longest name of its list, so every value fits one width;
    // otherwise YY takes 2, any other Y run 4, and D or M runs 2.
    if (IsDateNameRun(Letter, Length)) {
        size_t Width = 0;
        WithRunNames(Letter, Length, [&](const auto& Names) { Width = LongestDateName(Names); });
        return Width;
    }
    if (Letter == 'Y' && Length != 2)
        return 4;
    return 2;
}

// Runs longer than 4 count as a single letter.
int DateFieldKind(char Letter, size_t Length)
{
    // Examples: DDDDD is kind 1, MM kind 12, YYYY kind 24.
    const int Base = Length <= 4 ? static_cast<int>(Length) : 1;
    return Letter == 'D' ? Base : Letter == 'M' ? Base + 10 : Base + 20;
}

std::string DateZeroPadded(int Value, size_t Digits)
{
    // Zeros go on the left up to Digits; a longer number stays whole.
    std::string Text = std::to_string(Value);
    if (Text.size() < Digits)
        Text.insert(0, Digits - Text.size(), '0');
    return Text;
}

std::string DatePaddedRight(std::string Text, size_t Width)
{
    if (Text.size() < Width)
        Text.append(Width - Text.size(), ' ');
    return Text;
}

struct TDateParts {
    uint16_t Year;
    uint16_t Month;
    uint16_t Day;
    int WeekDay;  // 0 = Sunday
};

TDateParts DatePartsOf(TDateTime Date)
{
    TDateParts P{};
    DecodeDate(Date, P.Year, P.Month, P.Day);
    // DayOfWeek counts Sunday as 1, so WeekDay indexes the day-name arrays directly.
    P.WeekDay = DayOfWeek(Date) - 1;
    return P;
}

// The text of one field; Fixed gives the edit form. Empty for a run that shows nothing.
std::string DateFieldText(char Letter, size_t Length, const TDateParts& P, bool Fixed)
{
    const TFormatSettings& F = FormatSettings();
    if (IsDateNameRun(Letter, Length)) {
        std::string Name;
        if (Letter == 'D')
            Name = Length == 3 ? F.ShortDayNames[P.WeekDay] : F.LongDayNames[P.WeekDay];
        else if (P.Month >= 1 && P.Month <= 12)
            Name = Length == 3 ? F.ShortMonthNames[P.Month - 1] : F.LongMonthNames[P.Month - 1];
        return Fixed ? DatePaddedRight(Name, EditFieldWidth(Letter, Length)) : Name;
    }
    if (Letter == 'Y') {
        // YY shows the last two digits, 2024 as "24"; YYY shows nothing outside the edit form,
        // which gives it the full year.
        if (Length == 2)
            return DateZeroPadded(P.Year % 100, 2);
        if (Fixed)
            return DatePaddedRight(std::to_string(P.Year), 4);
        return Length == 1 || Length == 4 ? std::to_string(P.Year) : std::string();
    }
    // DD is zero-padded and D plain; the edit form pads a single D with a trailing space, 5 as "5
    // ", and runs of 5 or more letters show nothing outside it.
    const int Value = Letter == 'D' ? P.Day : P.Month;
    if (Length == 2)
        return DateZeroPadded(Value, 2);
    if (Fixed)
        return DatePaddedRight(std::to_string(Value), 2);
    return Length == 1 ? std::to_string(Value) : std::string();
}

std::string FormatDateWith(const std::string& Format, TDateTime Date, bool Fixed)
{
    // Runs are found in the upper-cased copy, so "d" and "D" match alike, while every other
    // character is copied from the original with its case kept.
    const std::string Upper = UpperCase(Format);
    const TDateParts Parts = DatePartsOf(Date);
    std::string Text;
    for (size_t I = 0; I < Upper.size();) {
        if (!IsDateLetter(Upper[I])) {
            Text += Format[I++];
            continue;
        }
        const size_t Length = DateRunLength(Upper, I);
        Text += DateFieldText(Upper[I], Length, Parts, Fixed);
        I += Length;
    }
    return Text;
}

void SkipDateSpaces(const std::string& S, size_t& At)
{
    while (At < S.size() && S[At] == ' ')
        ++At;
}

// The 1-based number of the longest name that S starts with at At, or 0; At moves past
// it, or to the end of S when no name matches.
template <size_t N>
int ReadDateName(const std::string& S, size_t& At, const std::array<std::string, N>& Short,
                 const std::array<std::string, N>& Long)
{
    int Found = 0;
    size_t FoundLength = 0;
    // Both sides are compared upper-cased and a longer match replaces a shorter one, so when a
    // short name is a prefix of the long one, as "MAR" of "MARCH", the long one wins on "March 3".
    const std::string Rest = AnsiUpperCase(S.substr(At));
    for (size_t I = 0; I < N; ++I)
        for (const std::string* Name : {&Short[I], &Long[I]}) {
            const std::string Upper = AnsiUpperCase(*Name);
            if (!Upper.empty() && Upper.size() > FoundLength && Rest.compare(0, Upper.size(), Upper) == 0) {
                Found = static_cast<int>(I) + 1;
                FoundLength = Upper.size();
            }
        }
    // With no match At goes to the end, so parsing stops at the next field.
    At = Found ? At + FoundLength : S.size();
    return Found;
}

// Up to MaxDigits decimal digits; -1 when there is none.
int ReadDateNumber(const std::string& S, size_t& At, size_t MaxDigits)
{
    // "2024" with MaxDigits 2 gives 20 and leaves At on "24".
    int Value = -1;
    for (size_t Digits = 0; Digits < MaxDigits && At < S.size() && std::isdigit(static_cast<unsigned char>(S[At]));
         ++Digits, ++At)
        Value = (Value < 0 ? 0 : Value * 10) + (S[At] - '0');
    return Value;
}

std::vector<TDateField> DateFieldsOf(const std::string& Format, const std::string& T)
{
    const std::string Upper = UpperCase(Format);
    const int Last = static_cast<int>(T.size());
    std::vector<TDateField> Fields;
    int J = 1;
    // Positions are 1-based, T[Pos - 1] being the character at Pos; past the text nothing counts
    // as a space.
    auto IsSpaceAt = [&](int Pos) { return Pos <= Last && T[Pos - 1] == ' '; };
    for (size_t I = 0; I < Upper.size() && Fields.size() < MaxDateFields;) {
        const char C = Upper[I];
        // Before any non-space pattern character, spaces in the text are skipped.
        if (C != ' ')
            while (IsSpaceAt(J))
                ++J;
        if (!IsDateLetter(C)) {
            // A separator takes exactly one text character, whatever it is. Example: "DD/MM/YYYY"
            // on "05/03/2024" gives fields {2, 1, 3}, {12, 4, 6} and {24, 7, 11}.
            if (J <= Last)
                ++J;
            ++I;
            continue;
        }
        const size_t Length = DateRunLength(Upper, I);
        const int Start = J;
        const size_t After = I + Length;
        // The last run of the pattern takes the rest of the text; a run followed by a separator
        // reaches up to that separator's next place in the text.
        if (After >= Upper.size()) {
            J = Last + 1;
        } else if (!IsDateLetter(Upper[After])) {
            while (J <= Last && T[J - 1] != Upper[After])
                ++J;
        } else {
            // Another field follows at once: this one takes its own width.
            for (size_t Taken = 0; Taken < EditFieldWidth(C, Length) && J <= Last && !IsSpaceAt(J); ++Taken)
                ++J;
        }
        Fields.push_back({DateFieldKind(C, Length), Start, J});
        I = After;
    }
    return Fields;
}

int DateFieldIndexAt(const std::vector<TDateField>& Fields, int Pos, const std::string& T)
{
    // Answers 0 for a position more than one past the text and -1 for one between fields; the
    // first range holding Pos wins, so an End equal to the next Start belongs to the earlier
    // field.
    if (Pos > static_cast<int>(T.size()) + 1)
        return 0;
    for (size_t I = 0; I < Fields.size(); ++I)
        if (Fields[I].Start <= Pos && Pos <= Fields[I].End)
            return static_cast<int>(I) + 1;
    return -1;
}

}  // namespace

void TXcDateFormat::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcDateFormat*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // Copied directly, so assigning fires neither OnChanging nor Changed.
    FFormat = Other->FFormat;
    FYearDelta = Other->FYearDelta;
    FFormatStr = Other->FFormatStr;
}

void TXcDateFormat::SetFormatStr(const std::string& Value)
{
    if (Value == FFormatStr)
        return;
    // OnChanging fires even while the custom string is unused, but Changed only when dfCustom puts
    // the new string into effect.
    Fire(OnChanging, this);
    FFormatStr = Value;
    if (FFormat == dfCustom)
        Changed();
}

void TXcDateFormat::SetFormat(TXcDateFormats Value)
{
    if (Value == FFormat)
        return;
    FFormat = Value;
    Changed();
}

std::string TXcDateFormat::GetFormatString() const
{
    const TFormatSettings& F = FormatSettings();
    // The program's own formats use "/" for the separator as the custom one does.
    const std::string& Format = FFormat == dfShortSystem ? F.ShortDateFormat
                                : FFormat == dfLongSystem ? F.LongDateFormat
                                                          : FFormatStr;
    std::string Result = Format;
    // With the separator ".", "DD/MM/YYYY" becomes "DD.MM.YYYY"; every format other than the two
    // system ones uses FFormatStr.
    std::replace(Result.begin(), Result.end(), '/', F.DateSeparator);
    return Result;
}

std::string TXcDateFormat::FormatDate(TDateTime Date) const
{
    return FormatDateWith(GetFormatString(), Date, false);
}

std::string TXcDateFormat::FormatEditDate(TDateTime Date) const
{
    return FormatDateWith(GetFormatString(), Date, true);
}

int TXcDateFormat::TwoDigitYearWindow() const
{
    // -1 takes the global TwoDigitYearCenturyWindow; any other value is used as it stands.
    return FYearDelta == -1 ? FormatSettings().TwoDigitYearCenturyWindow : FYearDelta;
}

bool TXcDateFormat::DecodeDateText(const std::string& S, uint16_t& Year, uint16_t& Day, uint16_t& Month) const
{
    // Defaults for what the format or text leaves out: a format without Y gives 1900.
    Year = 1900;
    Day = 1;
    Month = 1;
    const TFormatSettings& F = FormatSettings();
    const std::string Format = UpperCase(GetFormatString());
    bool Read = true;
    size_t At = 0;
    for (size_t I = 0; I < Format.size();) {
        const char C = Format[I];
        if (!IsDateLetter(C)) {
            // A text that runs out ends parsing early with Read unchanged, keeping the defaults
            // for the rest; a separator takes one text character without checking it.
            if (At >= S.size())
                break;
            ++At;
            ++I;
            continue;
        }
        const size_t Length = DateRunLength(Format, I);
        SkipDateSpaces(S, At);
        if (At >= S.size())
            break;
        if (IsDateNameRun(C, Length)) {
            const int Number = C == 'M' ? ReadDateName(S, At, F.ShortMonthNames, F.LongMonthNames)
                                        : ReadDateName(S, At, F.ShortDayNames, F.LongDayNames);
            // A day name must match, but only a month name sets a part.
            Read = Read && Number != 0;
            if (C == 'M')
                Month = static_cast<uint16_t>(Number);
        } else {
            // YYYY reads up to 4 digits and every other numeric run up to 2, so a Y run on "2024"
            // reads 20.
            const int Number = ReadDateNumber(S, At, Length == 4 ? 4 : 2);
            Read = Read && Number >= 0;
            if (Number >= 0)
                (C == 'D' ? Day : C == 'M' ? Month : Year) = static_cast<uint16_t>(Number);
            // Every year below 100 is windowed, even one from "0024". With window 50 in 2024: 30
            // gives 2030, 70 gives 1970, being above the window.
            if (Number >= 0 && C == 'Y' && Year < 100) {
                const int Century = DatePartsOf(Date()).Year / 100 * 100;
                Year = static_cast<uint16_t>(Century + Year - (Year > TwoDigitYearWindow() ? 100 : 0));
            }
        }
        I += Length;
        // When the pattern's next character is not a space, spaces after the field are skipped
        // here; a pattern space is left to take one text character itself.
        if (I >= Format.size() || Format[I] != ' ')
            SkipDateSpaces(S, At);
    }
    return Read;
}

TDateTime TXcDateFormat::ParseDate(const std::string& S) const
{
    uint16_t Year = 0, Day = 0, Month = 0;
    TDateTime Value = 0;
    // A text of nothing but spaces holds no date, though it decodes as the decoding's
    // start, 1 January 1900.
    const bool Read = !Trim(S).empty() && DecodeDateText(S, Year, Day, Month);
    // Only February's day is clamped, 30 February 2023 becoming the 28th; an impossible day in any
    // other month makes TryEncodeDate fail.
    if (Month == 2)
        Day = static_cast<uint16_t>(std::min<int>(Day, DaysInAMonth(Year, 2)));
    if (!Read || !TryEncodeDate(Year, Month, Day, Value))
        throw EConvertError("Invalid date format!");
    return Value;
}

int TXcDateFormat::FieldAt(int Pos, const std::string& T) const
{
    // 1-based field number, 0 more than one past the text, -1 between fields.
    return DateFieldIndexAt(DateFieldsOf(GetFormatString(), T), Pos, T);
}

int TXcDateFormat::FieldKindAt(int Pos, const std::string& T) const
{
    const auto Fields = DateFieldsOf(GetFormatString(), T);
    const int N = DateFieldIndexAt(Fields, Pos, T);
    // Kind, start and length are 0 for a position in no field.
    return N > 0 ? Fields[N - 1].Kind : 0;
}

int TXcDateFormat::FieldStartAt(int Pos, const std::string& T) const
{
    const auto Fields = DateFieldsOf(GetFormatString(), T);
    const int N = DateFieldIndexAt(Fields, Pos, T);
    return N > 0 ? Fields[N - 1].Start : 0;
}

int TXcDateFormat::FieldLengthAt(int Pos, const std::string& T) const
{
    const auto Fields = DateFieldsOf(GetFormatString(), T);
    const int N = DateFieldIndexAt(Fields, Pos, T);
    // End minus Start: 4 for YYYY at 7 to 11 in "05/03/2024".
    return N > 0 ? Fields[N - 1].End - Fields[N - 1].Start : 0;
}

int TXcDateFormat::NextFieldStart(int Pos, const std::string& T) const
{
    const auto Fields = DateFieldsOf(GetFormatString(), T);
    // With no fields the position stays.
    if (Fields.empty())
        return Pos;
    const int N = DateFieldIndexAt(Fields, Pos, T);
    // Inside field N, Fields[N] is the next field; the min keeps the last field on its own start.
    if (N > 0)
        return Fields[std::min<size_t>(N, Fields.size() - 1)].Start;
    // Outside every field, the first field starting after Pos, else the last field's start.
    for (const TDateField& Field : Fields)
        if (Field.Start > Pos)
            return Field.Start;
    return Fields.back().Start;
}

int TXcDateFormat::PreviousFieldStart(int Pos, const std::string& T) const
{
    const auto Fields = DateFieldsOf(GetFormatString(), T);
    const int N = DateFieldIndexAt(Fields, Pos, T);
    if (N > 1)
        return Fields[N - 2].Start;
    // Inside the first field the answer is 1; outside every field, the last start before Pos, or 1
    // when there is none.
    if (N == 1)
        return 1;
    int Start = 1;
    for (const TDateField& Field : Fields)
        if (Field.Start < Pos)
            Start = Field.Start;
    return Start;
}
