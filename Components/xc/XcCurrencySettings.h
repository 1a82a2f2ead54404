// TXcCurrencySettings: a currency format taken from the user's locale (as the program's
// format settings hold it) or set by the user, and amounts held as integers scaled by
// 10000 turned into text by it and back (XcAmountText.h). In a pattern "1,1" stands for
// the number and the byte 0xA4 for the currency symbol.
#pragma once

#include <cstdint>
#include <string>

#include "Components/xc/core/XcAmountText.h"
#include "Components/xc/core/XcObject.h"

enum TXcCurrencyMode : uint8_t { cmSystem, cmUser };

class TXcCurrencySettings : public TXcObject {
    TARN_CLASS(TXcCurrencySettings, TXcObject)
public:
    TXcCurrencySettings();

    // From other settings: the mode, and in user mode the symbol, decimals, separators
    // and both patterns (not the group size).
    void Assign(TPersistent* Source) override;

    // Symbol, patterns, group size, decimals and both separators from the program's format
    // settings. A pattern number outside its table leaves that pattern as it was.
    void LoadSystemDefaults();
    // The amount Value / 10000 with the pattern for its sign: decimals beyond Decimals cut
    // off, missing ones filled with zeros, digits grouped, the sign left to the pattern.
    std::string FormatAmount(int64_t Value) const;
    // The amount of S times 10000, rounded: the first symbol removed, every digit and the
    // decimal separator kept; a minus anywhere or an opening bracket makes it negative.
    // 0 for a text that holds no number.
    int64_t ParseAmount(const std::string& S) const;
    // The 1-based place of the number in the pattern FormatAmount uses for Value; 0 when
    // the pattern has none.
    int NumberPosition(int64_t Value) const;

    TXcCurrencyMode SystemDefaults() const { return FSystemDefaults; }
    // Switching to cmSystem reloads the locale's values.
    void SetSystemDefaults(TXcCurrencyMode Value);
    const std::string& PositiveFormatStr() const { return FFormat.PositivePattern; }
    void SetPositiveFormatStr(const std::string& Value);
    const std::string& NegativeFormatStr() const { return FFormat.NegativePattern; }
    void SetNegativeFormatStr(const std::string& Value);
    const std::string& Symbol() const { return FFormat.Symbol; }
    void SetSymbol(const std::string& Value);
    uint8_t GroupSize() const { return FFormat.GroupSize; }
    uint8_t Decimals() const { return FFormat.Decimals; }
    // Stored without an announcement; the typed edit sets it with its own decimals.
    void SetDecimals(uint8_t Value) { FFormat.Decimals = Value; }
    char GroupSeparator() const { return FFormat.GroupSeparator; }
    char DecimalSeparator() const { return FFormat.DecimalSeparator; }

private:
    void SetPattern(std::string& Field, const std::string& Value);

    TXcCurrencyMode FSystemDefaults = cmSystem;
    TXcAmountFormat FFormat;
};
