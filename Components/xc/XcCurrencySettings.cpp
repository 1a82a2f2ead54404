#include "Components/xc/XcCurrencySettings.h"

#include "Components/xc/XcSysIn.h"
#include "platform/core/SysUtils.h"

namespace {

// The monetary digit-group separator of the locale.
constexpr LCTYPE MonetaryGroupSeparator = 23;

bool ReadLocaleNumber(const std::string& Text, int32_t& Value)
{
    return TryStrToInt(Text, Value);
}

void TakeLocalePattern(std::string& Pattern, const std::string& Text, const char* (*PatternByNumber)(int))
{
    int32_t Index = 0;
    if (!ReadLocaleNumber(Text, Index))
        return;
    if (const char* Found = PatternByNumber(Index))
        Pattern = Found;
}

void TakeFirstCharacter(char& Field, const std::string& Text)
{
    if (!Text.empty())
        Field = Text[0];
}

}  // namespace

TXcCurrencySettings::TXcCurrencySettings()
{
    FFormat.GroupSize = 3;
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
    FFormat.Symbol = Other->FFormat.Symbol;
    FFormat.Decimals = Other->FFormat.Decimals;
    FFormat.DecimalSeparator = Other->FFormat.DecimalSeparator;
    FFormat.GroupSeparator = Other->FFormat.GroupSeparator;
    FFormat.PositivePattern = Other->FFormat.PositivePattern;
    FFormat.NegativePattern = Other->FFormat.NegativePattern;
}

void TXcCurrencySettings::LoadSystemDefaults()
{
    TXcSystemService& System = XcSystemService();
    FFormat.Symbol = System.LocaleText(LOCALE_SCURRENCY);
    TakeLocalePattern(FFormat.NegativePattern, System.LocaleText(LOCALE_INEGCURR), NegativeAmountPattern);
    TakeLocalePattern(FFormat.PositivePattern, System.LocaleText(LOCALE_ICURRENCY), PositiveAmountPattern);
    const std::string Grouping = System.LocaleText(LOCALE_SMONGROUPING);
    int32_t Number = 0;
    FFormat.GroupSize = ReadLocaleNumber(Grouping.substr(0, Grouping.find(';')), Number) && Number >= 0 && Number <= 255
                            ? static_cast<uint8_t>(Number)
                            : 3;
    FFormat.Decimals = ReadLocaleNumber(System.LocaleText(LOCALE_ICURRDIGITS), Number) && Number >= 0 && Number <= 255
                           ? static_cast<uint8_t>(Number)
                           : 2;
    TakeFirstCharacter(FFormat.DecimalSeparator, System.LocaleText(LOCALE_SDECIMAL));
    TakeFirstCharacter(FFormat.GroupSeparator, System.LocaleText(MonetaryGroupSeparator));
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
    SetPattern(FFormat.PositivePattern, Value);
}

void TXcCurrencySettings::SetNegativeFormatStr(const std::string& Value)
{
    SetPattern(FFormat.NegativePattern, Value);
}

void TXcCurrencySettings::SetSymbol(const std::string& Value)
{
    SetPattern(FFormat.Symbol, Value);
}

std::string TXcCurrencySettings::FormatAmount(int64_t Value) const
{
    return FormatAmountText(FFormat, Value);
}

int64_t TXcCurrencySettings::ParseAmount(const std::string& S) const
{
    return ParseAmountText(FFormat, S);
}

int TXcCurrencySettings::NumberPosition(int64_t Value) const
{
    return AmountNumberPosition(FFormat, Value);
}
