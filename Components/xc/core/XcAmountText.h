// Amounts of money as text, for a given currency format. Amounts are integers scaled by
// 10000. In a pattern "1,1" stands for the number and the byte 0xA4 (octal 244 in the
// texts here: a hex escape would take the digits after it) for the currency symbol; every
// other character is copied. Needs no window: the typed edit's currency
// settings fill the format from the locale.
#pragma once

#include <cstdint>
#include <string>

struct TXcAmountFormat {
    std::string PositivePattern = "\2441,1";
    std::string NegativePattern = "-\2441,1";
    std::string Symbol;
    uint8_t GroupSize = 3;
    uint8_t Decimals = 2;
    char GroupSeparator = ',';
    char DecimalSeparator = '.';
};

// The largest amount (times 10000) the texts hold: 64 bits, with room for the rounding of
// a double near it.
constexpr int64_t LargestAmount = 9200000000000000000;

// The locale's currency patterns by number (16 negative, 4 positive); nil outside.
const char* NegativeAmountPattern(int Index);
const char* PositiveAmountPattern(int Index);

// Value / 10000 with the pattern for its sign: decimals beyond Decimals cut off, missing
// ones filled with zeros, digits grouped, the sign left to the pattern; 0 decimals leave
// no separator.
std::string FormatAmountText(const TXcAmountFormat& Format, int64_t Value);
// The amount of S times 10000, rounded: the first symbol removed, every digit and the
// decimal separator kept; a minus anywhere or an opening bracket makes it negative. 0 for
// a text that holds no number or one beyond LargestAmount.
int64_t ParseAmountText(const TXcAmountFormat& Format, const std::string& S);
// Value as an amount: times 10000, rounded, held within LargestAmount; not a number gives
// 0.
int64_t AmountOf(double Value);
// The 1-based place of the number in the pattern for Value; 0 when the pattern has none.
int AmountNumberPosition(const TXcAmountFormat& Format, int64_t Value);
