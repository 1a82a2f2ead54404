// Text and number conversions of the toolkit layer: integers and floating-point values
// to and from text, trimming, case mapping and comparison, GUID text, quoting and
// replacing. One settings record holds the separators, currency and date conventions
// that every text of the program follows.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/Exceptions.h"
#include "platform/core/Sets.h"

struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char ListSeparator = ',';
    std::string CurrencyString = "$";
    uint8_t CurrencyFormat = 0;   // where the symbol stands: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    uint8_t NegCurrFormat = 0;    // 0..15: "($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                  // "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"
    uint8_t CurrencyDecimals = 2;
    uint8_t CurrencyGrouping = 3;          // digits per group of an amount
    char CurrencyThousandSeparator = ',';  // between the groups of an amount
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongDateFormat = "dddd, MMMM d, yyyy";
    std::string ShortTimeFormat = "h:mm AMPM";
    std::string LongTimeFormat = "h:mm:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Two-digit years fall into the 100 years that start this many years before now.
    int TwoDigitYearCenturyWindow = 50;
};

// The program's settings. They start with the fixed values above, so that texts are the
// same on every machine until start-up code sets them; the application's start fills them
// from the user's locale. Texts written to files or the wire never use them.
TFormatSettings& FormatSettings();

// Gives the program Settings for the scope's life (the fixed start values by default), then
// the settings it had before: for code, and tests, that need one known format.
class TFormatSettingsScope {
public:
    explicit TFormatSettingsScope(const TFormatSettings& Settings = {}) : FSaved(FormatSettings())
    {
        FormatSettings() = Settings;
    }
    ~TFormatSettingsScope() { FormatSettings() = FSaved; }
    TFormatSettingsScope(const TFormatSettingsScope&) = delete;
    TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

private:
    TFormatSettings FSaved;
};
char DecimalSeparator();
void SetDecimalSeparator(char Value);

// Integers.
std::string IntToStr(int64_t Value);
// Upper-case hexadecimal digits, at least Digits of them. A signed value shows the
// two's complement of its own width (IntToHex(-1, 2) is "FFFFFFFF").
std::string IntToHex(uint64_t Value, int Digits);
template <std::signed_integral T>
std::string IntToHex(T Value, int Digits)
{
    return IntToHex(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(Value)), Digits);
}

// Integer texts: leading blanks, a sign, then decimal digits or hexadecimal digits after
// "$", "x" or "0x"; nothing may follow. Hexadecimal texts may use all bits of the type.
// A bad text raises EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& S);
int64_t StrToInt64(const std::string& S);
int32_t StrToIntDef(const std::string& S, int32_t Default);
bool TryStrToInt(const std::string& S, int32_t& Value);
// An integer in a number base of 2 to 36 (digits 0-9, then the letters A-Z in either
// case), with an optional leading minus. Radix 10 reads as StrToInt64 does. A digit the
// base lacks, a text without digits or a value beyond 64 bits raises EConvertError
// "'<text>' is not a valid integer value".
int64_t StrToInt64Radix(const std::string& S, int Radix);
// The digits of Value in Radix (2 to 36, upper-case letters), a minus in front when
// negative.
std::string IntToStrRadix(int64_t Value, int Radix);
// The same rules; answers 0, or the 1-based position of the first character that could
// not be read (the length + 1 when the text ends too early). Value then holds what was
// read up to that character.
int Val(const std::string& S, int32_t& Value);
// "True" and "False" in any case, or an integer text (0 is false, any other true).
bool TryStrToBool(const std::string& S, bool& Value);

// Blanks and control characters (up to ' ') at either end.
std::string Trim(const std::string& S);
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);

// Case mapping of 'a'..'z' only, and of the whole code page 1252.
std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
std::string AnsiUpperCase(const std::string& S);
std::string AnsiLowerCase(const std::string& S);

// Byte-wise comparisons: negative, 0 or positive. CompareText and SameText ignore the
// case of 'a'..'z'.
int CompareStr(const std::string& A, const std::string& B);
int CompareText(const std::string& A, const std::string& B);
bool SameText(const std::string& A, const std::string& B);

// Comparisons in the order a reader expects: symbols, then digits, then letters, an
// accented letter beside its plain letter, lower case before upper case (AnsiCompareStr)
// or case ignored (AnsiCompareText). Answers -1, 0 or 1.
int AnsiCompareStr(const std::string& A, const std::string& B);
int AnsiCompareText(const std::string& A, const std::string& B);
bool AnsiSameText(const std::string& A, const std::string& B);

// Floating-point texts. Precision counts significant digits, Digits the decimals (fixed,
// number, currency) or the least number of exponent digits (general, exponent).
enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
std::string FloatToStr(double Value);
// Blanks around, a sign, digits with the decimal separator, an exponent. A bad text
// raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const std::string& S);
bool TryStrToFloat(const std::string& S, double& Value);

struct TGUID {
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];
};
static_assert(sizeof(TGUID) == 16);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string GUIDToString(const TGUID& Guid);

// S in single quotes, each quote inside doubled.
std::string QuotedStr(const std::string& S);
// 1-based position of the first occurrence of Substr in S; 0 when none (or Substr empty).
int Pos(const std::string& Substr, const std::string& S);

enum TReplaceFlag : uint8_t { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;
std::string StringReplace(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                          TReplaceFlags Flags);
