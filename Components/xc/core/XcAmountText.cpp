/*
 * Turns amounts scaled by 10000 into currency text and back, using a pattern. Formatting picks the
 * pattern by sign, builds the number from the floating-point text of Value / 10000, and replaces
 * the number and symbol marks. Parsing removes the symbol, keeps the digits and the decimal
 * separator, and takes the sign from a minus or an opening bracket.
 */
#include "Components/xc/core/XcAmountText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "platform/core/SysUtils.h"

namespace {

constexpr char AmountSymbolMark = '\244';
// Its first character starts the mark in a pattern, and the whole mark is stepped over at once.
constexpr char AmountNumberMark[] = "1,1";

const char* const NegativeAmountPatterns[] = {
    "(\2441,1)",
    "-\2441,1",
    "\244-1,1",
    "\2441,1-",
    "(1,1\244)",
    "-1,1\244",
    "1,1-\244",
    "1,1\244-",
    "-1,1 \244",
    "-\244 1,1",
    "1,1 \244-",
    "\244 1,1-",
    "\244 -1,1",
    "1,1- \244",
    "(\244 1,1)",
    "(1,1 \244)",
};
const char* const PositiveAmountPatterns[] = {
    "\2441,1",
    "1,1\244",
    "\244 1,1",
    "1,1 \244",
};

const std::string& AmountPatternFor(const TXcAmountFormat& Format, int64_t Value)
{
    return Value >= 0 ? Format.PositivePattern : Format.NegativePattern;
}

std::string AmountNumberText(const TXcAmountFormat& Format, int64_t Value)
{
    // The digits are split at the platform's separator; other characters, a minus among them, are
    // dropped and the sign is left to the pattern. Example: -1234567 gives -123.4567, Whole "123"
    // and Fraction "4567".
    const std::string Plain = FloatToStr(static_cast<double>(Value) / 10000);
    std::string Whole, Fraction;
    bool InFraction = false;
    for (char C : Plain) {
        if (C == DecimalSeparator())
            InFraction = true;
        else if (std::isdigit(static_cast<unsigned char>(C)))
            (InFraction ? Fraction : Whole) += C;
    }
    // With Decimals 2 the fraction "4567" becomes "45", cut rather than rounded; with Decimals 6
    // it becomes "456700".
    Fraction.resize(Format.Decimals, '0');
    std::string Grouped;
    for (size_t I = 0; I < Whole.size(); ++I) {
        const size_t Left = Whole.size() - I;
        // Example: Whole "1234567" with GroupSize 3 gets separators before I = 1 (6 left) and I =
        // 4 (3 left), giving "1,234,567"; GroupSize 0 groups nothing.
        if (I > 0 && Format.GroupSize > 0 && Left % Format.GroupSize == 0)
            Grouped += Format.GroupSeparator;
        Grouped += Whole[I];
    }
    return Format.Decimals > 0 ? Grouped + Format.DecimalSeparator + Fraction : Grouped;
}

}  // namespace

const char* NegativeAmountPattern(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(std::size(NegativeAmountPatterns)))
        return nullptr;
    return NegativeAmountPatterns[Index];
}

const char* PositiveAmountPattern(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(std::size(PositiveAmountPatterns)))
        return nullptr;
    return PositiveAmountPatterns[Index];
}

std::string FormatAmountText(const TXcAmountFormat& Format, int64_t Value)
{
    const std::string& Pattern = AmountPatternFor(Format, Value);
    const std::string Number = AmountNumberText(Format, Value);
    std::string Text;
    for (size_t I = 0; I < Pattern.size();) {
        if (Pattern[I] == AmountNumberMark[0]) {
            Text += Number;
            // std::size counts the terminating null, so the step is 3.
            I += std::size(AmountNumberMark) - 1;
        } else {
            Text += Pattern[I] == AmountSymbolMark ? Format.Symbol : std::string(1, Pattern[I]);
            ++I;
        }
    }
    return Text;
}

int64_t ParseAmountText(const TXcAmountFormat& Format, const std::string& S)
{
    std::string Text = S;
    // Only the first occurrence of the symbol is removed; an empty symbol is never searched for.
    const size_t SymbolAt = Format.Symbol.empty() ? std::string::npos : Text.find(Format.Symbol);
    if (SymbolAt != std::string::npos)
        Text.erase(SymbolAt, Format.Symbol.size());
    bool Negative = false;
    std::string Number;
    for (char C : Text) {
        if (std::isdigit(static_cast<unsigned char>(C)))
            Number += C;
        else if (C == Format.DecimalSeparator)
            Number += DecimalSeparator();
        else if (C == '-' || C == '(')
            Negative = true;
    }
    double Amount = 0;
    if (Number.empty() || !TryStrToFloat(Number, Amount))
        return 0;
    const double Scaled = std::nearbyint(Amount * 10000);
    // Example: 922000000000000 times 10000 is above LargestAmount and gives 0.
    if (!(Scaled <= static_cast<double>(LargestAmount)))
        return 0;
    const int64_t Value = static_cast<int64_t>(Scaled);
    return Negative ? -Value : Value;
}

int64_t AmountOf(double Value)
{
    if (std::isnan(Value))
        return 0;
    const double Largest = static_cast<double>(LargestAmount);
    // Clamping keeps the cast within 64 bits; 1.23456 gives 12345.6, rounded to 12346.
    return static_cast<int64_t>(std::nearbyint(std::clamp(Value * 10000, -Largest, Largest)));
}

int AmountNumberPosition(const TXcAmountFormat& Format, int64_t Value)
{
    // Pos gives the 1-based place of the first '1'; in the default positive pattern the symbol
    // byte comes first, so 2.
    return Pos("1", AmountPatternFor(Format, Value));
}
