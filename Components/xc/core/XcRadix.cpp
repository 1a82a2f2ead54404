#include "Components/xc/core/XcRadix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/SysUtils.h"

namespace {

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

// X cut toward zero and held within 64 bits.
int64_t TruncatedWithin64(double X)
{
    constexpr double Top = 9223372036854775807.0;
    if (std::isnan(X))
        return 0;
    if (X >= Top)
        return std::numeric_limits<int64_t>::max();
    if (X <= -Top)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(X);
}

// The decimal digits of X's fraction as plain text, without an exponent; at most 18 of
// them, so that they read as one 64-bit number. A value too large for a fixed form has
// no fraction a double could hold.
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
    std::string Whole = S.substr(0, At);
    if (Whole.empty() || Whole == "-")
        Whole += '0';
    const bool Negative = Whole[0] == '-';
    const double Integer = static_cast<double>(StrToInt64Radix(Whole, Radix));
    double Fraction = 0;
    if (At != std::string::npos) {
        const std::string Digits = S.substr(At + 1);
        for (auto It = Digits.rbegin(); It != Digits.rend(); ++It) {
            const int Digit = RadixDigitOf(*It);
            if (Digit >= Radix)
                throw EConvertError("'" + S + "' is not a valid floating point value");
            Fraction = (Fraction + Digit) / Radix;
        }
    }
    return Negative ? Integer - Fraction : Integer + Fraction;
}

std::string FloatToStrRadix(int Radix, int Digits, double X)
{
    Radix = ClampRadix(Radix);
    const int64_t Integer = TruncatedWithin64(X);
    std::string Result = IntToStrRadix(Integer, Radix);
    if (Integer == 0 && X < 0)
        Result = "-" + Result;
    const std::string Fraction = DecimalFraction(X);
    if (Digits <= 0 || Fraction.empty())
        return Result;
    const size_t FirstNonZero = Fraction.find_first_not_of('0');
    Result += DecimalSeparator();
    if (FirstNonZero == std::string::npos)
        return Result + Fraction;
    Result += Fraction.substr(0, FirstNonZero);
    return Result + IntToStrRadix(StrToInt64(Fraction.substr(FirstNonZero)), Radix);
}

std::string FormatRadixNumber(TXcRadixNumberMode Mode, int Radix, int Decimals, double X)
{
    std::string S = FloatToStrRadix(Radix, Decimals, X);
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
