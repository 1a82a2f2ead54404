// Numbers of the typed edit in any number base from 2 to 36: float texts with a fraction
// in that base, and the fixed and grouped forms the edit shows. Separators are the
// program's format settings; base 10 reads and writes through the platform's conversions.
#pragma once

#include <cstdint>
#include <string>

enum TXcRadixNumberMode : uint8_t { rnFixed, rnGrouped };

// Radix outside 2..36 is taken as the nearest end.
int ClampRadix(int Radix);
// "-" and an empty text read as 0; the fraction's digits count in the base, and whole
// digits beyond 64 bits are read too, as FloatToStrRadix writes them. A character that is
// no digit of the base raises EConvertError rather than count as 0 (the text would read
// as another number), as does a number beyond the largest double.
double StrToFloatRadix(int Radix, const std::string& S);
// X in Radix: its whole digits and, when Digits > 0 and X has a fraction, the fraction's
// digits in the base, as many as it takes to read back as X. Base 10 gives the
// platform's decimal digits of the fraction, and the platform's text (with its exponent)
// beyond 64 bits. A value between -1 and 0 keeps its minus.
std::string FloatToStrRadix(int Radix, int Digits, double X);
// Value cut toward zero and held within 32 bits, as the typed edit's integer texts hold
// it: the low 32 bits of a larger value would be a number of another size and sign. Not a
// number gives 0.
int32_t IntegerTextValue(double Value);
// Fixed: at least one fraction digit after the separator. Grouped: the group separator
// between every three digits left of the decimal separator.
std::string FormatRadixNumber(TXcRadixNumberMode Mode, int Radix, int Decimals, double X);
std::string RemoveGroupSeparators(const std::string& S);
// Group separators among the first N characters of S.
int CountGroupSeparators(const std::string& S, int N);
