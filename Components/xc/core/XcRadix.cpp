#include "Components/xc/core/XcRadix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/SysUtils.h"

namespace {

constexpr char RadixDigitChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// 2^63: whole numbers from here on are beyond the platform's 64-bit conversions.
constexpr double Beyond64Bits = 9223372036854775808.0;

int RadixDigitOf(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'Z')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'z')
        return C - 'a' + 10;
    return 99;
}

[[noreturn]] void NotAFloat(const std::string& S)
{
    throw EConvertError("'" + S + "' is not a valid floating point value");
}

// A whole number of any size: 32-bit limbs from the lowest.
using TLimbs = std::vector<uint32_t>;
// Limbs enough for every whole double: a number that needs one more is 2^1024 or more.
constexpr size_t DoubleLimbs = 1024 / 32;

bool IsZero(const TLimbs& Limbs)
{
    return std::all_of(Limbs.begin(), Limbs.end(), [](uint32_t L) { return L == 0; });
}

bool BitAt(const TLimbs& Limbs, int Bit)
{
    return (Limbs[static_cast<size_t>(Bit / 32)] >> (Bit % 32) & 1) != 0;
}

// The digits of a whole double of any size in Radix, exactly.
std::string WholeDigits(double Whole, int Radix)
{
    int Exponent = 0;
    const auto Bits = static_cast<uint64_t>(std::ldexp(std::frexp(Whole, &Exponent), 53));
    Exponent -= 53;
    TLimbs Limbs(static_cast<size_t>(Exponent / 32) + 3, 0);
    const int Shift = Exponent % 32;
    const uint64_t Low = Bits << Shift;
    Limbs[static_cast<size_t>(Exponent / 32)] = static_cast<uint32_t>(Low);
    Limbs[static_cast<size_t>(Exponent / 32) + 1] = static_cast<uint32_t>(Low >> 32);
    Limbs[static_cast<size_t>(Exponent / 32) + 2] = Shift == 0 ? 0 : static_cast<uint32_t>(Bits >> (64 - Shift));
    std::string Digits;
    while (!IsZero(Limbs)) {
        uint64_t Rest = 0;
        for (auto It = Limbs.rbegin(); It != Limbs.rend(); ++It) {
            const uint64_t Part = Rest << 32 | *It;
            *It = static_cast<uint32_t>(Part / static_cast<uint64_t>(Radix));
            Rest = Part % static_cast<uint64_t>(Radix);
        }
        Digits.insert(Digits.begin(), RadixDigitChars[Rest]);
    }
    return Digits.empty() ? "0" : Digits;
}

// The whole digits of S (of any length) as the nearest double; infinite beyond the
// largest one. A number is refused at the first digit that takes it to 2^1024, so a long
// text costs no more than its length.
double WholeValue(const std::string& Digits, int Radix, const std::string& S)
{
    TLimbs Limbs;
    for (const char C : Digits) {
        const int Digit = RadixDigitOf(C);
        if (Digit >= Radix)
            NotAFloat(S);
        uint64_t Carry = static_cast<uint64_t>(Digit);
        for (uint32_t& L : Limbs) {
            const uint64_t Part = static_cast<uint64_t>(L) * static_cast<uint64_t>(Radix) + Carry;
            L = static_cast<uint32_t>(Part);
            Carry = Part >> 32;
        }
        if (Carry != 0) {
            if (Limbs.size() == DoubleLimbs)
                NotAFloat(S);
            Limbs.push_back(static_cast<uint32_t>(Carry));
        }
    }
    while (!Limbs.empty() && Limbs.back() == 0)
        Limbs.pop_back();
    const int Length = Limbs.empty() ? 0 : static_cast<int>(32 * Limbs.size()) - std::countl_zero(Limbs.back());
    // The top 64 bits; a lowest bit set for whatever lies below them rounds as the whole
    // number would.
    const int Below = std::max(Length - 64, 0);
    uint64_t Top = 0;
    for (int Bit = Length - 1; Bit >= Below; --Bit)
        Top = Top << 1 | (BitAt(Limbs, Bit) ? 1 : 0);
    for (int Bit = 0; Bit < Below && (Top & 1) == 0; ++Bit)
        Top |= BitAt(Limbs, Bit) ? 1 : 0;
    return std::ldexp(static_cast<double>(Top), Below);
}

// The decimal digits of X's fraction as plain text, without an exponent; at most 18 of
// them. A value too large for a fixed form has no fraction a double could hold.
std::string DecimalFraction(double X)
{
    std::string T = FloatToStr(X);
    if (T.find('E') != std::string::npos) {
        T = FloatToStrF(X, ffFixed, 18, 18);
        if (T.find('E') != std::string::npos)
            return {};
        while (!T.empty() && T.back() == '0')
            T.pop_back();
    }
    const size_t At = T.find(DecimalSeparator());
    return At == std::string::npos ? std::string() : T.substr(At + 1, 18);
}

// The digits of Fraction (0 < Fraction < 1) in Radix, one at a time, until Whole, the
// separator and the digits read back as X; they stop after as many places past the first
// digit that is not 0 as a double holds. (The fraction's decimal digits written as one
// number in the base would read back as another value: 0.5 as "0.5", which is 5/16 in
// base 16.)
std::string FractionDigits(int Radix, double Fraction, const std::string& Whole, double X)
{
    const int Places = static_cast<int>(std::ceil(64 / std::log2(Radix))) + 2;
    const std::string Start = Whole + DecimalSeparator();
    std::string Digits;
    // A base that is no power of two adds bits with every place: the wider type keeps
    // the places a double holds exact.
    long double Rest = Fraction;
    for (int Significant = 0; Significant < Places;) {
        Rest *= Radix;
        const int Digit = static_cast<int>(Rest);
        Rest -= Digit;
        Digits += RadixDigitChars[Digit];
        if (Digit == 0 && Significant == 0)
            continue;
        ++Significant;
        if (StrToFloatRadix(Radix, Start + Digits) == X)
            return Digits;
        if (Digit + 1 < Radix) {
            std::string Up = Digits;
            Up.back() = RadixDigitChars[Digit + 1];
            if (StrToFloatRadix(Radix, Start + Up) == X)
                return Up;
        }
    }
    return Digits;
}

}  // namespace

int ClampRadix(int Radix)
{
    return std::clamp(Radix, 2, 36);
}

double StrToFloatRadix(int Radix, const std::string& S)
{
    Radix = ClampRadix(Radix);
    if (S.empty() || S == "-")
        return 0;
    if (Radix == 10)
        return StrToFloat(S);
    const size_t At = S.find(DecimalSeparator());
    const std::string Whole = S.substr(0, At);
    const bool Negative = !Whole.empty() && Whole[0] == '-';
    const double Integer = WholeValue(Whole.substr(Negative ? 1 : 0), Radix, S);
    if (std::isinf(Integer))
        NotAFloat(S);
    double Fraction = 0;
    if (At != std::string::npos) {
        const std::string Digits = S.substr(At + 1);
        for (auto It = Digits.rbegin(); It != Digits.rend(); ++It) {
            const int Digit = RadixDigitOf(*It);
            if (Digit >= Radix)
                NotAFloat(S);
            Fraction = (Fraction + Digit) / Radix;
        }
    }
    return Negative ? -Integer - Fraction : Integer + Fraction;
}

std::string FloatToStrRadix(int Radix, int Digits, double X)
{
    Radix = ClampRadix(Radix);
    const double Magnitude = std::fabs(X);
    // Base 10 reads the platform's text back, exponent and all, where no integer holds it.
    if (!std::isfinite(X) || (Radix == 10 && Magnitude >= Beyond64Bits))
        return FloatToStr(X);
    const double Whole = std::trunc(Magnitude);
    const std::string Integer =
        (X < 0 ? "-" : "") +
        (Whole < Beyond64Bits ? IntToStrRadix(static_cast<int64_t>(Whole), Radix) : WholeDigits(Whole, Radix));
    if (Digits <= 0 || Whole == Magnitude)
        return Integer;
    const std::string Fraction =
        Radix == 10 ? DecimalFraction(Magnitude) : FractionDigits(Radix, Magnitude - Whole, Integer, X);
    return Fraction.empty() ? Integer : Integer + DecimalSeparator() + Fraction;
}

int32_t IntegerTextValue(double Value)
{
    if (std::isnan(Value))
        return 0;
    return static_cast<int32_t>(std::trunc(
        std::clamp<double>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

std::string FormatRadixNumber(TXcRadixNumberMode Mode, int Radix, int Decimals, double X)
{
    std::string S = FloatToStrRadix(Radix, Decimals, X);
    // The platform's text of a number beyond 64 bits keeps its exponent form.
    if (ClampRadix(Radix) == 10 && S.find('E') != std::string::npos)
        return S;
    const char Separator = DecimalSeparator();
    if (Mode == rnFixed) {
        if (S.find(Separator) == std::string::npos)
            S += Separator;
        if (S.back() == Separator)
            S += '0';
        return S;
    }
    const size_t End = std::min(S.find(Separator), S.size());
    const size_t First = !S.empty() && S[0] == '-' ? 1 : 0;
    for (size_t At = End; At > First + 3; At -= 3)
        S.insert(At - 3, 1, FormatSettings().ThousandSeparator);
    return S;
}

std::string RemoveGroupSeparators(const std::string& S)
{
    std::string Result;
    for (char C : S)
        if (C != FormatSettings().ThousandSeparator)
            Result += C;
    return Result;
}

int CountGroupSeparators(const std::string& S, int N)
{
    const auto End = S.begin() + std::clamp(N, 0, static_cast<int>(S.size()));
    return static_cast<int>(std::count(S.begin(), End, FormatSettings().ThousandSeparator));
}
