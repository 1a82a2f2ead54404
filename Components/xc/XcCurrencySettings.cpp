#include "Components/xc/XcCurrencySettings.h"

#include <cctype>
#include <cmath>
#include <iterator>

#include "Components/xc/XcSysIn.h"
#include "platform/SysUtils.h"

namespace {

constexpr char CurrencySymbolMark = '\xA4';
constexpr char NumberMark[] = "1,1";
// The monetary digit-group separator of the locale.
constexpr LCTYPE MonetaryGroupSeparator = 23;

// By the locale's negative and positive currency pattern numbers.
const char* const NegativeCurrencyPatterns[] = {
    "(\xA4"
    "1,1)",
    "-\xA4"
    "1,1",
    "\xA4-1,1",
    "\xA4"
    "1,1-",
    "(1,1\xA4)",
    "-1,1\xA4",
    "1,1-\xA4",
    "1,1\xA4-",
    "-1,1 \xA4",
    "-\xA4 1,1",
    "1,1 \xA4-",
    "\xA4 1,1-",
    "\xA4 -1,1",
    "1,1- \xA4",
    "(\xA4 1,1)",
    "(1,1 \xA4)",
};
const char* const PositiveCurrencyPatterns[] = {
    "\xA4"
    "1,1",
    "1,1\xA4",
    "\xA4 1,1",
    "1,1 \xA4",
};

bool ReadLocaleNumber(const std::string& Text, int32_t& Value)
{
    return TryStrToInt(Text, Value);
}

template <size_t N>
void TakeLocalePattern(std::string& Pattern, const std::string& Text, const char* const (&Table)[N])
{
    int32_t Index = 0;
    if (ReadLocaleNumber(Text, Index) && Index >= 0 && Index < static_cast<int32_t>(N))
        Pattern = Table[Index];
}

void TakeFirstCharacter(char& Field, const std::string& Text)
{
    if (!Text.empty())
        Field = Text[0];
}

}  // namespace

TXcCurrencySettings::TXcCurrencySettings()
{
    FGroupSize = 3;
    LoadSystemDefaults();
}

void TXcCurrencySettings::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCurrencySettings*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    SetSystemDefaults(Other->FSystemDefaults);
    if (FSystemDefaults != cmUser)
        return;
    FSymbol = Other->FSymbol;
    FDecimals = Other->FDecimals;
    FDecimalSeparator = Other->FDecimalSeparator;
    FGroupSeparator = Other->FGroupSeparator;
    FPositiveFormatStr = Other->FPositiveFormatStr;
    FNegativeFormatStr = Other->FNegativeFormatStr;
}

void TXcCurrencySettings::LoadSystemDefaults()
{
    TXcSystemService& System = XcSystemService();
    FSymbol = System.LocaleText(LOCALE_SCURRENCY);
    TakeLocalePattern(FNegativeFormatStr, System.LocaleText(LOCALE_INEGCURR), NegativeCurrencyPatterns);
    TakeLocalePattern(FPositiveFormatStr, System.LocaleText(LOCALE_ICURRENCY), PositiveCurrencyPatterns);
    const std::string Grouping = System.LocaleText(LOCALE_SMONGROUPING);
    int32_t Number = 0;
    FGroupSize = ReadLocaleNumber(Grouping.substr(0, Grouping.find(';')), Number) && Number >= 0 && Number <= 255
                     ? static_cast<uint8_t>(Number)
                     : 3;
    FDecimals = ReadLocaleNumber(System.LocaleText(LOCALE_ICURRDIGITS), Number) && Number >= 0 && Number <= 255
                    ? static_cast<uint8_t>(Number)
                    : 2;
    TakeFirstCharacter(FDecimalSeparator, System.LocaleText(LOCALE_SDECIMAL));
    TakeFirstCharacter(FGroupSeparator, System.LocaleText(MonetaryGroupSeparator));
}

void TXcCurrencySettings::SetSystemDefaults(TXcCurrencyMode Value)
{
    if (Value == FSystemDefaults)
        return;
    FSystemDefaults = Value;
    if (Value == cmSystem)
        LoadSystemDefaults();
}

void TXcCurrencySettings::SetPattern(std::string& Field, const std::string& Value)
{
    if (Field == Value)
        return;
    Field = Value;
    Changed();
}

void TXcCurrencySettings::SetPositiveFormatStr(const std::string& Value)
{
    SetPattern(FPositiveFormatStr, Value);
}

void TXcCurrencySettings::SetNegativeFormatStr(const std::string& Value)
{
    SetPattern(FNegativeFormatStr, Value);
}

void TXcCurrencySettings::SetSymbol(const std::string& Value)
{
    SetPattern(FSymbol, Value);
}

const std::string& TXcCurrencySettings::PatternFor(int64_t Value) const
{
    return Value >= 0 ? FPositiveFormatStr : FNegativeFormatStr;
}

std::string TXcCurrencySettings::NumberText(int64_t Value) const
{
    const std::string Plain = FloatToStr(static_cast<double>(Value) / 10000);
    std::string Whole, Fraction;
    bool InFraction = false;
    for (char C : Plain) {
        if (C == ::DecimalSeparator())
            InFraction = true;
        else if (std::isdigit(static_cast<unsigned char>(C)))
            (InFraction ? Fraction : Whole) += C;
    }
    Fraction.resize(FDecimals, '0');
    std::string Grouped;
    for (size_t I = 0; I < Whole.size(); ++I) {
        const size_t Left = Whole.size() - I;
        if (I > 0 && FGroupSize > 0 && Left % FGroupSize == 0)
            Grouped += FGroupSeparator;
        Grouped += Whole[I];
    }
    return FDecimals > 0 ? Grouped + FDecimalSeparator + Fraction : Grouped;
}

std::string TXcCurrencySettings::FormatAmount(int64_t Value) const
{
    const std::string& Pattern = PatternFor(Value);
    const std::string Number = NumberText(Value);
    std::string Text;
    for (size_t I = 0; I < Pattern.size();) {
        if (Pattern[I] == NumberMark[0]) {
            Text += Number;
            I += std::size(NumberMark) - 1;
        } else {
            Text += Pattern[I] == CurrencySymbolMark ? FSymbol : std::string(1, Pattern[I]);
            ++I;
        }
    }
    return Text;
}

int64_t TXcCurrencySettings::ParseAmount(const std::string& S) const
{
    std::string Text = S;
    const size_t SymbolAt = FSymbol.empty() ? std::string::npos : Text.find(FSymbol);
    if (SymbolAt != std::string::npos)
        Text.erase(SymbolAt, FSymbol.size());
    bool Negative = false;
    std::string Number;
    for (char C : Text) {
        if (std::isdigit(static_cast<unsigned char>(C)))
            Number += C;
        else if (C == FDecimalSeparator)
            Number += ::DecimalSeparator();
        else if (C == '-' || C == '(')
            Negative = true;
    }
    double Amount = 0;
    if (Number.empty() || !TryStrToFloat(Number, Amount))
        return 0;
    const double Scaled = std::nearbyint(Amount * 10000);
    // Beyond what 64 bits hold the text is no amount.
    if (!(Scaled < 9.2e18))
        return 0;
    const int64_t Value = static_cast<int64_t>(Scaled);
    return Negative ? -Value : Value;
}

int TXcCurrencySettings::NumberPosition(int64_t Value) const
{
    return Pos("1", PatternFor(Value));
}
