/*
 * Keeps a currency format that either follows the user's locale or holds the user's own values,
 * and formats, parses and locates amounts through the shared amount-text routines. In system mode
 * the fields come from the program's format settings, and switching back to cmSystem reloads them.
 * The symbol and pattern setters announce a change only when the text really differs.
 */
#include "Components/xc/XcCurrencySettings.h"

#include "platform/core/SysUtils.h"

namespace {

// A pattern number outside its table leaves the pattern as it was.
void TakePattern(std::string& Pattern, int Number, const char* (*PatternByNumber)(int))
{
    // PatternByNumber gives nil for a number outside its table.
    if (const char* Found = PatternByNumber(Number))
        Pattern = Found;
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
    // The mode comes first: a switch to cmSystem loads the locale's values, and nothing more is
    // copied then.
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
    // The program's settings hold the user's locale (filled at start-up).
    const TFormatSettings& Locale = FormatSettings();
    FFormat.Symbol = Locale.CurrencyString;
    TakePattern(FFormat.NegativePattern, Locale.NegCurrFormat, NegativeAmountPattern);
    TakePattern(FFormat.PositivePattern, Locale.CurrencyFormat, PositiveAmountPattern);
    // Group size, decimals and separators are taken as they are; only the two patterns go through
    // a table lookup.
    FFormat.GroupSize = Locale.CurrencyGrouping;
    FFormat.Decimals = Locale.CurrencyDecimals;
    FFormat.DecimalSeparator = Locale.DecimalSeparator;
    FFormat.GroupSeparator = Locale.CurrencyThousandSeparator;
}

void TXcCurrencySettings::SetSystemDefaults(TXcCurrencyMode Value)
{
    if (Value == FSystemDefaults)
        return;
    // A switch to cmUser keeps the current values as the user's starting point.
    FSystemDefaults = Value;
    if (Value == cmSystem)
        LoadSystemDefaults();
}

void TXcCurrencySettings::SetPattern(std::string& Field, const std::string& Value)
{
    // Changed is announced only when the text differs, so setting the same text twice notifies
    // once.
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
    // Example: Value 123456 stands for 12.3456; with Decimals 2 the number part reads 12.34.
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
