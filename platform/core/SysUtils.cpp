/*
 * Converts between text and numbers and compares strings, keeping separators and currency layout
 * in one shared TFormatSettings that each call reads. Integers are parsed by ScanInteger, which
 * handles an optional sign, hexadecimal prefixes and range limits by width, for StrToInt, Val and
 * the functions built on them. Floating-point values are turned into a rounded decimal digit
 * string (TDecimal) and laid out in general, exponent, fixed, number or currency form. Parsing
 * rewrites the text for std::from_chars. Locale comparisons use a per-byte code page 1252
 * collation table built on first use and compared level by level, alongside case mapping,
 * trimming, quoting, searching and replacing.
 */
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "platform/core/AnsiText.h"

namespace {
// ---- integers ----

int DigitValue(char C, bool Hex)
{
    // Answers -1 for a character that is no digit in the base, so 'f' counts only when Hex is set.
    if (C >= '0' && C <= '9')
        return C - '0';
    if (Hex && C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (Hex && C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// Reads an integer of 32 or 64 bits. Answers 0 or the 1-based position of the first
// character that cannot be read; Value holds what was read before it.
int ScanInteger(std::string_view S, int Bits, int64_t& Value)
{
    const size_t N = S.size();
    size_t I = 0;
    Value = 0;
    // Only spaces are skipped before the number; a tab there, or a space after the number, ends
    // reading with an error position.
    while (I < N && S[I] == ' ')
        ++I;
    bool Negative = false;
    if (I < N && (S[I] == '-' || S[I] == '+')) {
        Negative = S[I] == '-';
        ++I;
    }
    bool Hex = false;
    // A hexadecimal number starts with '$', 'x', 'X' or "0x" after the sign, so "x1F" and "0x1F"
    // both read as 31.
    if (I < N && (S[I] == '$' || S[I] == 'x' || S[I] == 'X')) {
        Hex = true;
        ++I;
    } else if (I + 1 < N && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    // Text with nothing after the spaces, sign or prefix fails just after them: "" gives 1 and "-"
    // gives 2.
    if (I >= N)
        return static_cast<int>(I + 1);

    const uint64_t Base = Hex ? 16 : 10;
    uint64_t Limit;
    // Decimal limits allow one more for negatives, so "-2147483648" reads at 32 bits. Hexadecimal
    // allows the full unsigned range of the width, so "$FFFFFFFF" at 32 bits reads as -1.
    if (Hex)
        Limit = Bits == 32 ? 0xFFFFFFFFull : std::numeric_limits<uint64_t>::max();
    else if (Bits == 32)
        Limit = Negative ? 0x80000000ull : 0x7FFFFFFFull;
    else
        Limit = Negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;

    uint64_t Magnitude = 0;
    for (; I < N; ++I) {
        const int Digit = DigitValue(S[I], Hex);
        // Rejects a digit before Magnitude * Base + Digit can pass Limit. At 32 bits, 214748364
        // followed by 8 fails, since (2147483647 - 8) / 10 is 214748363, while a following 7 is
        // accepted.
        if (Digit < 0 || Magnitude > (Limit - static_cast<uint64_t>(Digit)) / Base)
            return static_cast<int>(I + 1);
        Magnitude = Magnitude * Base + static_cast<uint64_t>(Digit);
        // Two's complement wrap-around: hexadecimal texts may set the sign bit.
        const uint64_t Bits64 = Negative ? 0 - Magnitude : Magnitude;
        // Value is refreshed after each digit, so on failure it holds the number read so far:
        // "12a" answers 3 with Value 12.
        Value = Bits == 32 ? static_cast<int32_t>(static_cast<uint32_t>(Bits64)) : static_cast<int64_t>(Bits64);
    }
    return 0;
}

[[noreturn]] void InvalidInteger(const std::string& S)
{
    throw EConvertError("'" + S + "' is not a valid integer value");
}

bool IsBlank(char C)
{
    // Any byte up to the space counts as blank, control characters included.
    return static_cast<uint8_t>(C) <= ' ';
}

char AsciiUpper(char C)
{
    // Maps only a to z; every other byte passes unchanged.
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C;
}

char AsciiLower(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C;
}

template <class Map>
std::string Mapped(const std::string& S, Map F)
{
    // Maps a copy byte by byte, so the result always has the length of S.
    std::string Result(S);
    std::transform(Result.begin(), Result.end(), Result.begin(), F);
    return Result;
}

// ---- collation of code page 1252 ----

// Each byte gets three weights: Primary orders symbols before digits before letters (a
// letter's accented forms share its primary weight), Secondary tells the accented forms
// apart, Tertiary puts lower case before upper case. No two bytes share all three.
struct TCollationKey {
    uint16_t Primary;
    uint8_t Secondary;
    uint8_t Tertiary;
};

// The plain letter of the accented letters of the upper half, by byte from $C0.
constexpr char AccentBase[] = "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUY\0S"
                               "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUY\0Y";
// One entry for each byte from $C0 to $FF; a zero entry gives BaseLetter no letter, so that byte
// keeps a symbol key.
static_assert(sizeof AccentBase == 64 + 1);

char BaseLetter(uint8_t B)
{
    // Answers the upper-case plain letter of B, or 0 when B is not treated as a letter.
    if ((B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z'))
        return AsciiUpper(static_cast<char>(B));
    if (B >= 0xC0)
        return AccentBase[B - 0xC0];
    switch (B) {
    case 0x83: return 'F';             // ƒ
    case 0x8A: case 0x9A: return 'S';  // Š š
    case 0x8C: case 0x9C: return 'O';  // Œ œ
    case 0x8E: case 0x9E: return 'Z';  // Ž ž
    case 0x9F: return 'Y';             // Ÿ
    case 0xAA: return 'A';             // ª
    case 0xBA: return 'O';             // º
    default: return 0;
    }
}

int DigitOf(uint8_t B)
{
    if (B >= '0' && B <= '9')
        return B - '0';
    switch (B) {
    case 0xB9: return 1; // superscripts
    case 0xB2: return 2;
    case 0xB3: return 3;
    default: return -1;
    }
}

std::array<TCollationKey, 256> BuildCollation()
{
    std::array<TCollationKey, 256> Keys{};
    for (int I = 0; I < 256; ++I) {
        const auto B = static_cast<uint8_t>(I);
        const char C = static_cast<char>(B);
        const bool Ascii = B < 128;
        TCollationKey& K = Keys[I];
        // Every byte starts with a symbol key, 0x100 plus its own value. Symbols thus keep byte
        // order among themselves and all come before digits (from 0x200) and letters (from 0x300).
        K = {static_cast<uint16_t>(0x100 + B), 0, 0};
        if (const int Digit = DigitOf(B); Digit >= 0) {
            K.Primary = static_cast<uint16_t>(0x200 + Digit);
            // ASCII digits get secondary 0 and the superscripts their byte, so a superscript two
            // ties with '2' at the first level and sorts after it at the second.
            K.Secondary = Ascii ? 0 : B;
            continue;
        }
        char Base = BaseLetter(B);
        if (B == 0xDE || B == 0xFE)
            Base = 'Z' + 1; // thorn after z
        else if (B == 0xB5)
            Base = 'Z' + 2; // micro sign
        if (!Base)
            continue;
        // Letters rank by plain letter, then, for non-ASCII letters, by the lower-case form of the
        // byte. An accented letter therefore follows its plain letter only where the strings
        // otherwise tie.
        K.Primary = static_cast<uint16_t>(0x300 + (Base - 'A'));
        K.Secondary = Ascii ? 0 : static_cast<uint8_t>(AnsiLowerChar(C));
        // Tertiary is 1 for a byte that AnsiLowerChar changes, so 'a' sorts before 'A'.
        K.Tertiary = AnsiLowerChar(C) != C ? 1 : 0;
    }
    return Keys;
}

const std::array<TCollationKey, 256>& Collation()
{
    // A function-local static, so the table is built once, on first use.
    static const std::array<TCollationKey, 256> Keys = BuildCollation();
    return Keys;
}

template <class Weight>
int CompareLevel(const std::string& A, const std::string& B, Weight W)
{
    const auto& Keys = Collation();
    // Compares one weight at a time over the common length; when that prefix ties, the shorter
    // string comes first.
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
        const int WA = W(Keys[static_cast<uint8_t>(A[I])]);
        const int WB = W(Keys[static_cast<uint8_t>(B[I])]);
        if (WA != WB)
            return WA < WB ? -1 : 1;
    }
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    return 0;
}

int AnsiCompare(const std::string& A, const std::string& B, bool WithCase)
{
    // Each level scans the whole strings before the next begins. "ab" and "Ab" tie on the first
    // two levels and differ only in the third, which AnsiCompareText skips; "a" and "ab" differ at
    // the first level already, by length.
    if (int R = CompareLevel(A, B, [](const TCollationKey& K) { return K.Primary; }))
        return R;
    if (int R = CompareLevel(A, B, [](const TCollationKey& K) { return K.Secondary; }))
        return R;
    if (!WithCase)
        return 0;
    return CompareLevel(A, B, [](const TCollationKey& K) { return K.Tertiary; });
}

// ---- floating point ----

// A finite value as 0.Digits x 10^Exponent; Digits carries no trailing zeros and is
// empty for zero.
struct TDecimal {
    bool Negative = false;
    int Exponent = 0;
    std::string Digits;
};

constexpr int SourceDigits = 17; // enough to tell every two doubles apart

// Formats |Value| with 17 significant digits and reads off digits and exponent. 1500 gives
// "1.5000000000000000e+03", then Digits 15 and Exponent 4, since 1500 is 0.15 x 10^4.
TDecimal ToDecimal(double Value)
{
    TDecimal D;
    D.Negative = std::signbit(Value);
    // Zero keeps its sign bit but has no digits.
    if (Value == 0)
        return D;
    char Buffer[64];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(Value), std::chars_format::scientific,
                                      SourceDigits - 1);
    const std::string_view Text(Buffer, static_cast<size_t>(Result.ptr - Buffer));
    const size_t E = Text.find('e');
    D.Digits.push_back(Text[0]);
    D.Digits.append(Text.substr(2, E - 2));
    int Exp = 0;
    // Skips a '+' after 'e', which from_chars does not accept for integers.
    std::from_chars(Text.data() + E + (Text[E + 1] == '+' ? 2 : 1), Text.data() + Text.size(), Exp);
    D.Exponent = Exp + 1;
    while (!D.Digits.empty() && D.Digits.back() == '0')
        D.Digits.pop_back();
    return D;
}

// Keeps the first Keep digits, rounding a following 5 or more up (away from zero).
void RoundDecimal(TDecimal& D, int Keep)
{
    if (Keep >= static_cast<int>(D.Digits.size()))
        return;
    // Keep below zero drops every digit, so the value rounds to zero; a Keep of zero still rounds
    // 0.6 up to 1.
    if (Keep < 0) {
        D.Digits.clear();
    } else {
        const bool Up = D.Digits[static_cast<size_t>(Keep)] >= '5';
        D.Digits.resize(static_cast<size_t>(Keep));
        // Rounding 9.95 (Digits 995, Exponent 1) to two digits carries through both nines, giving
        // Digits 1 and Exponent 2, which is 10.
        if (Up) {
            int I = Keep - 1;
            while (I >= 0 && D.Digits[static_cast<size_t>(I)] == '9')
                D.Digits[static_cast<size_t>(I--)] = '0';
            if (I >= 0) {
                ++D.Digits[static_cast<size_t>(I)];
            } else {
                D.Digits.insert(D.Digits.begin(), '1');
                ++D.Exponent;
            }
        }
        while (!D.Digits.empty() && D.Digits.back() == '0')
            D.Digits.pop_back();
    }
    // An empty digit string always has Exponent 0, so zero has one form.
    if (D.Digits.empty())
        D.Exponent = 0;
}

char DigitAt(const TDecimal& D, int Index)
{
    // Positions outside the digits read as '0', which pads integer parts and decimals.
    return (Index >= 0 && Index < static_cast<int>(D.Digits.size())) ? D.Digits[static_cast<size_t>(Index)] : '0';
}

std::string Grouped(const std::string& Integer, char Separator)
{
    std::string Result;
    const size_t N = Integer.size();
    for (size_t I = 0; I < N; ++I) {
        // Puts a separator before each position that has a multiple of three digits after it: with
        // ',', 1234567 becomes 1,234,567.
        if (I > 0 && (N - I) % 3 == 0)
            Result.push_back(Separator);
        Result.push_back(Integer[I]);
    }
    return Result;
}

// The unsigned fixed-point text of D, already rounded to Decimals.
std::string FixedDigits(const TDecimal& D, int Decimals, bool Group)
{
    const TFormatSettings& FS = FormatSettings();
    std::string Integer;
    // Values below 1 get the integer part "0".
    if (D.Digits.empty() || D.Exponent <= 0)
        Integer = "0";
    for (int I = 0; I < D.Exponent && !D.Digits.empty(); ++I)
        Integer.push_back(DigitAt(D, I));
    std::string Result = Group ? Grouped(Integer, FS.ThousandSeparator) : Integer;
    if (Decimals > 0) {
        Result.push_back(FS.DecimalSeparator);
        // Decimals start at digit Exponent: 0.05 (Digits 5, Exponent -1) with two decimals reads
        // positions -1 and 0 and gives 0.05.
        for (int I = 0; I < Decimals; ++I)
            Result.push_back(DigitAt(D, D.Exponent + I));
    }
    return Result;
}

std::string ExponentText(int Exponent, int MinDigits, bool PlusSign)
{
    std::string Result = "E";
    if (Exponent < 0)
        Result.push_back('-');
    else if (PlusSign)
        Result.push_back('+');
    std::string Number = std::to_string(std::abs(Exponent));
    // Pads to MinDigits: Exponent -3 with MinDigits 2 gives E-03, and 3 with PlusSign gives E+03.
    if (static_cast<int>(Number.size()) < MinDigits)
        Number.insert(0, static_cast<size_t>(MinDigits) - Number.size(), '0');
    return Result + Number;
}

std::string Signed(const TDecimal& D, std::string Text)
{
    // A value with no digits loses its sign, so negative zero prints without a minus.
    return (D.Negative && !D.Digits.empty()) ? "-" + Text : Text;
}

std::string FormatGeneral(TDecimal D, int Precision, int Digits)
{
    RoundDecimal(D, Precision);
    if (D.Digits.empty())
        return "0";
    const char Sep = FormatSettings().DecimalSeparator;
    std::string Text;
    // Uses exponent form when the integer part has more digits than Precision or the value is
    // below 0.0001. With Precision 15, 1e-5 (Exponent -4) prints as 0.00001 but 1e-6 prints as
    // 1E-6.
    if (D.Exponent > Precision || D.Exponent < -4) {
        Text.push_back(D.Digits[0]);
        if (D.Digits.size() > 1) {
            Text.push_back(Sep);
            Text.append(D.Digits, 1);
        }
        Text += ExponentText(D.Exponent - 1, Digits, false);
    } else if (D.Exponent <= 0) {
        Text = "0";
        Text.push_back(Sep);
        Text.append(static_cast<size_t>(-D.Exponent), '0');
        Text += D.Digits;
    } else {
        // Whole numbers with fewer digits than Exponent are padded with zeros, so 1500 prints as
        // 1500.
        for (int I = 0; I < D.Exponent; ++I)
            Text.push_back(DigitAt(D, I));
        if (static_cast<int>(D.Digits.size()) > D.Exponent) {
            Text.push_back(Sep);
            Text.append(D.Digits, static_cast<size_t>(D.Exponent));
        }
    }
    return Signed(D, Text);
}

std::string FormatExponent(TDecimal D, int Precision, int Digits)
{
    RoundDecimal(D, Precision);
    // Always shows Precision digits, padding with zeros: 1500 at Precision 3 and Digits 2 gives
    // 1.50E+03.
    std::string Text(1, DigitAt(D, 0));
    if (Precision > 1) {
        Text.push_back(FormatSettings().DecimalSeparator);
        for (int I = 1; I < Precision; ++I)
            Text.push_back(DigitAt(D, I));
    }
    Text += ExponentText(D.Digits.empty() ? 0 : D.Exponent - 1, Digits, true);
    return Signed(D, Text);
}

std::string CurrencyText(const std::string& Amount, bool Negative)
{
    const TFormatSettings& FS = FormatSettings();
    const std::string& C = FS.CurrencyString;
    if (!Negative) {
        // CurrencyFormat places the currency string for non-negative amounts and NegCurrFormat for
        // negative ones; unlisted values take the default case.
        switch (FS.CurrencyFormat) {
        case 1: return Amount + C;
        case 2: return C + " " + Amount;
        case 3: return Amount + " " + C;
        default: return C + Amount;
        }
    }
    switch (FS.NegCurrFormat) {
    case 1: return "-" + C + Amount;
    case 2: return C + "-" + Amount;
    case 3: return C + Amount + "-";
    case 4: return "(" + Amount + C + ")";
    case 5: return "-" + Amount + C;
    case 6: return Amount + "-" + C;
    case 7: return Amount + C + "-";
    case 8: return "-" + Amount + " " + C;
    case 9: return "-" + C + " " + Amount;
    case 10: return Amount + " " + C + "-";
    case 11: return C + " " + Amount + "-";
    case 12: return C + " -" + Amount;
    case 13: return Amount + "- " + C;
    case 14: return "(" + C + " " + Amount + ")";
    case 15: return "(" + Amount + " " + C + ")";
    default: return "(" + C + Amount + ")";
    }
}

// The most significant digits FloatToStrF keeps, against the 17 that ToDecimal produces.
constexpr int MaxPrecision = 18;
}

TFormatSettings& FormatSettings()
{
    // One settings object shared by every formatting and parsing call; SetDecimalSeparator changes
    // it for all later calls.
    static TFormatSettings Settings;
    return Settings;
}

char DecimalSeparator()
{
    return FormatSettings().DecimalSeparator;
}

void SetDecimalSeparator(char Value)
{
    FormatSettings().DecimalSeparator = Value;
}

std::string IntToStr(int64_t Value)
{
    return std::to_string(Value);
}

std::string IntToHex(uint64_t Value, int Digits)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string Result;
    // A do-while, so 0 still gives one digit. Digits pads with leading zeros but never shortens:
    // IntToHex(255, 4) gives 00FF.
    do {
        Result.insert(Result.begin(), HexDigits[Value & 15]);
        Value >>= 4;
    } while (Value != 0);
    if (static_cast<int>(Result.size()) < Digits)
        Result.insert(0, static_cast<size_t>(Digits) - Result.size(), '0');
    return Result;
}

int32_t StrToInt(const std::string& S)
{
    int32_t Value;
    // Parses through Val, that is ScanInteger at 32 bits; any error position becomes
    // EConvertError.
    if (Val(S, Value) != 0)
        InvalidInteger(S);
    return Value;
}

int64_t StrToInt64(const std::string& S)
{
    int64_t Value;
    if (ScanInteger(S, 64, Value) != 0)
        InvalidInteger(S);
    return Value;
}

int64_t StrToInt64Radix(const std::string& S, int Radix)
{
    // Radix 10 goes through StrToInt64 and so accepts spaces, '+' and hexadecimal prefixes; other
    // radixes accept only an optional '-' and digits.
    if (Radix == 10)
        return StrToInt64(S);
    if (Radix < 2 || Radix > 36)
        InvalidInteger(S);
    const bool Negative = !S.empty() && S[0] == '-';
    const size_t First = Negative ? 1 : 0;
    if (S.size() <= First)
        InvalidInteger(S);
    const uint64_t Limit = Negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
    uint64_t Magnitude = 0;
    for (size_t I = First; I < S.size(); ++I) {
        const char C = AsciiUpper(S[I]);
        // 99 marks a character that is no digit in any radix up to 36, so the test below rejects
        // it. "ff" gives 255 in radix 16 and fails in radix 8.
        int Digit = 99;
        if (C >= '0' && C <= '9')
            Digit = C - '0';
        else if (C >= 'A' && C <= 'Z')
            Digit = C - 'A' + 10;
        if (Digit >= Radix || Magnitude > (Limit - static_cast<uint64_t>(Digit)) / static_cast<uint64_t>(Radix))
            InvalidInteger(S);
        Magnitude = Magnitude * static_cast<uint64_t>(Radix) + static_cast<uint64_t>(Digit);
    }
    return static_cast<int64_t>(Negative ? 0 - Magnitude : Magnitude);
}

std::string IntToStrRadix(int64_t Value, int Radix)
{
    if (Value == 0)
        return "0";
    const uint64_t Base = static_cast<uint64_t>(std::clamp(Radix, 2, 36));
    // Negating in unsigned arithmetic gives the magnitude even of the most negative int64_t; with
    // the radix clamped to 2..36, 255 in radix 16 gives FF.
    uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    std::string Digits;
    for (; Magnitude > 0; Magnitude /= Base)
        Digits.insert(Digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[Magnitude % Base]);
    return Value < 0 ? "-" + Digits : Digits;
}

int32_t StrToIntDef(const std::string& S, int32_t Default)
{
    int32_t Value;
    return TryStrToInt(S, Value) ? Value : Default;
}

bool TryStrToInt(const std::string& S, int32_t& Value)
{
    return Val(S, Value) == 0;
}

int Val(const std::string& S, int32_t& Value)
{
    int64_t Read;
    const int Code = ScanInteger(S, 32, Read);
    // ScanInteger at 32 bits keeps Read within int32_t, even on failure, so this narrowing loses
    // nothing.
    Value = static_cast<int32_t>(Read);
    return Code;
}

bool TryStrToBool(const std::string& S, bool& Value)
{
    int32_t Number;
    // "True" and "False" match in any ASCII case; otherwise any integer ScanInteger accepts
    // counts, nonzero meaning true.
    if (SameText(S, "True") || SameText(S, "False"))
        Value = SameText(S, "True");
    else if (TryStrToInt(S, Number))
        Value = Number != 0;
    else
        return false;
    return true;
}

std::string Trim(const std::string& S)
{
    return TrimLeft(TrimRight(S));
}

std::string TrimLeft(const std::string& S)
{
    auto It = std::find_if_not(S.begin(), S.end(), IsBlank);
    return std::string(It, S.end());
}

std::string TrimRight(const std::string& S)
{
    auto It = std::find_if_not(S.rbegin(), S.rend(), IsBlank);
    return std::string(S.begin(), It.base());
}

std::string UpperCase(const std::string& S)
{
    // Only ASCII letters change; AnsiUpperCase and AnsiLowerCase map bytes through AnsiUpperChar
    // and AnsiLowerChar.
    return Mapped(S, AsciiUpper);
}

std::string LowerCase(const std::string& S)
{
    return Mapped(S, AsciiLower);
}

std::string AnsiUpperCase(const std::string& S)
{
    return Mapped(S, AnsiUpperChar);
}

std::string AnsiLowerCase(const std::string& S)
{
    return Mapped(S, AnsiLowerChar);
}

int CompareStr(const std::string& A, const std::string& B)
{
    const size_t N = std::min(A.size(), B.size());
    // Answers the difference of the first differing bytes, taken as unsigned, or else of the
    // lengths, so "ab" against "abc" gives -1.
    for (size_t I = 0; I < N; ++I)
        if (A[I] != B[I])
            return static_cast<uint8_t>(A[I]) - static_cast<uint8_t>(B[I]);
    return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

int CompareText(const std::string& A, const std::string& B)
{
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
        // Upper-cases ASCII letters only, so "a" equals "A" while bytes above 127 compare as they
        // are.
        const auto CA = static_cast<uint8_t>(AsciiUpper(A[I]));
        const auto CB = static_cast<uint8_t>(AsciiUpper(B[I]));
        if (CA != CB)
            return CA - CB;
    }
    return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

bool SameText(const std::string& A, const std::string& B)
{
    return A.size() == B.size() && CompareText(A, B) == 0;
}

int AnsiCompareStr(const std::string& A, const std::string& B)
{
    return AnsiCompare(A, B, true);
}

int AnsiCompareText(const std::string& A, const std::string& B)
{
    return AnsiCompare(A, B, false);
}

bool AnsiSameText(const std::string& A, const std::string& B)
{
    return A.size() == B.size() && AnsiCompareText(A, B) == 0;
}

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits)
{
    // NaN and infinities skip the decimal conversion and print as NAN, INF or -INF in every
    // format.
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    Precision = std::clamp(Precision, 1, MaxPrecision);
    const TDecimal Source = ToDecimal(Value);
    if (Format == ffGeneral)
        return FormatGeneral(Source, Precision, std::clamp(Digits, 0, 4));
    if (Format == ffExponent)
        return FormatExponent(Source, Precision, std::clamp(Digits, 0, 4));

    // Fixed, number and currency: more integer digits than the precision fall back to
    // the general form.
    if (Source.Exponent > Precision)
        return FormatGeneral(Source, Precision, 0);
    Digits = std::clamp(Digits, 0, MaxPrecision);
    TDecimal D = Source;
    // Keeps digits only up to Digits decimals: 1234.5678 with two decimals keeps six digits,
    // 123457, and prints 1234.57.
    RoundDecimal(D, std::min(Precision, D.Exponent + Digits));
    const bool Negative = D.Negative && !D.Digits.empty();
    switch (Format) {
    case ffNumber: return (Negative ? "-" : "") + FixedDigits(D, Digits, true);
    case ffCurrency: return CurrencyText(FixedDigits(D, Digits, true), Negative);
    default: return (Negative ? "-" : "") + FixedDigits(D, Digits, false);
    }
}

std::string FloatToStr(double Value)
{
    // Fifteen significant digits, so 0.1 prints as 0.1 although ToDecimal reads it as
    // 0.10000000000000001.
    return FloatToStrF(Value, ffGeneral, 15, 0);
}

double StrToFloat(const std::string& S)
{
    double Value;
    if (!TryStrToFloat(S, Value))
        throw EConvertError("'" + S + "' is not a valid floating point value");
    return Value;
}

bool TryStrToFloat(const std::string& S, double& Value)
{
    // Surrounding blanks are trimmed; inside, only a sign, digits, the current decimal separator
    // and an exponent are accepted.
    const std::string T = Trim(S);
    const char Sep = DecimalSeparator();
    // Rewritten with '.' for the locale-free reader, and checked against the rules here
    // so that the reader never sees forms of its own (hexadecimal, "inf", "nan").
    std::string Plain;
    size_t I = 0;
    bool Negative = false;
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) {
        Negative = T[I] == '-';
        ++I;
    }
    int IntegerDigits = 0;
    int LeadingZeros = 0;      // zeros before the first significant digit
    bool Significant = false;
    auto TakeDigits = [&](bool Integer) {
        int Count = 0;
        for (; I < T.size() && T[I] >= '0' && T[I] <= '9'; ++I, ++Count) {
            Plain.push_back(T[I]);
            if (T[I] != '0')
                Significant = true;
            else if (!Significant)
                ++LeadingZeros;
            if (Integer)
                ++IntegerDigits;
        }
        return Count;
    };
    int MantissaDigits = TakeDigits(true);
    if (I < T.size() && T[I] == Sep) {
        Plain.push_back('.');
        ++I;
        MantissaDigits += TakeDigits(false);
    }
    // Accepts ".5" and "5." but not "." alone, which has no mantissa digit.
    if (MantissaDigits == 0)
        return false;
    int64_t Exponent = 0;
    if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
        Plain.push_back('e');
        ++I;
        if (I < T.size() && (T[I] == '+' || T[I] == '-'))
            Plain.push_back(T[I++]);
        const bool NegativeExponent = !Plain.empty() && Plain.back() == '-';
        const size_t First = I;
        for (; I < T.size() && T[I] >= '0' && T[I] <= '9'; ++I) {
            Plain.push_back(T[I]);
            // The exponent is capped at 1,000,000,000 so its accumulation cannot overflow; below,
            // only its sign and size matter.
            Exponent = std::min<int64_t>(Exponent * 10 + (T[I] - '0'), 1'000'000'000);
        }
        if (I == First)
            return false;
        if (NegativeExponent)
            Exponent = -Exponent;
    }
    // Any character left over, such as a second sign or separator, rejects the text.
    if (I != T.size())
        return false;

    double Parsed = 0;
    const auto Result = std::from_chars(Plain.data(), Plain.data() + Plain.size(), Parsed);
    if (Result.ptr != Plain.data() + Plain.size())
        return false;
    if (Result.ec == std::errc::result_out_of_range) {
        // The decimal exponent of the first significant digit tells overflow from underflow.
        const int64_t Magnitude = (IntegerDigits - LeadingZeros - 1) + Exponent;
        // For 1e400 the first significant digit sits at exponent 0 + 400, so the text is rejected
        // as too large. For 0.00012e-400 it sits at 1 - 4 - 1 - 400 = -404, so the value becomes
        // zero.
        if (Magnitude > 0)
            return false;
        Parsed = 0;
    } else if (Result.ec != std::errc()) {
        return false;
    }
    // The sign is applied after parsing, since Plain carries none.
    Value = Negative ? -Parsed : Parsed;
    return true;
}

std::string GUIDToString(const TGUID& Guid)
{
    // Prints each field in hex at a fixed width, with a dash after the second byte of D4, giving
    // the 8-4-4-4-12 form in braces.
    std::string Result = "{" + IntToHex(Guid.D1, 8) + "-" + IntToHex(Guid.D2, 4) + "-" + IntToHex(Guid.D3, 4) + "-";
    for (int I = 0; I < 8; ++I) {
        if (I == 2)
            Result.push_back('-');
        Result += IntToHex(Guid.D4[I], 2);
    }
    return Result + "}";
}

std::string QuotedStr(const std::string& S)
{
    // Doubles each single quote inside: it's becomes 'it''s'.
    std::string Result = "'";
    for (char C : S) {
        if (C == '\'')
            Result.push_back('\'');
        Result.push_back(C);
    }
    return Result + "'";
}

int Pos(const std::string& Substr, const std::string& S)
{
    // Answers a 1-based position, with 0 both for not found and for an empty Substr.
    if (Substr.empty())
        return 0;
    const size_t At = S.find(Substr);
    return At == std::string::npos ? 0 : static_cast<int>(At) + 1;
}

std::string StringReplace(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                          TReplaceFlags Flags)
{
    // An empty OldPattern leaves S unchanged.
    if (OldPattern.empty())
        return S;
    const bool IgnoreCase = Flags.Contains(rfIgnoreCase);
    // Case mapping keeps lengths, so positions found in the mapped text hold for S.
    const std::string Haystack = IgnoreCase ? AnsiUpperCase(S) : S;
    const std::string Needle = IgnoreCase ? AnsiUpperCase(OldPattern) : OldPattern;
    std::string Result;
    size_t From = 0;
    // Copies from S, not from the upper-cased copy, so text outside the matches keeps its case:
    // replacing x by - in aXbx with both flags gives a-b-.
    while (From <= S.size()) {
        const size_t At = Haystack.find(Needle, From);
        if (At == std::string::npos)
            break;
        Result.append(S, From, At - From);
        Result += NewPattern;
        From = At + Needle.size();
        if (!Flags.Contains(rfReplaceAll))
            break;
    }
    // Appends what follows the last match, or all of S when nothing matched.
    Result.append(S, std::min(From, S.size()), std::string::npos);
    return Result;
}
