// Numbers of the typed edit in any number base from 2 to 36: float texts with a fraction
// in that base, and the fixed and grouped forms the edit shows. Separators are the
// program's format settings; base 10 reads and writes through the platform's conversions.
#pragma once

#include <cstdint>
#include <string>

enum TXcRadixNumberMode : uint8_t { rnFixed, rnGrouped };

// Radix outside 2..36 is taken as the nearest end.
int ClampRadix(int Radix);
// "-" and an empty text read as 0. A digit the base lacks, or an integer part beyond
// 64 bits, raises EConvertError.
double StrToFloatRadix(int Radix, const std::string& S);
// The integer part of X (held within 64 bits) and, when Digits > 0 and X has a fraction,
// the fraction's decimal digits: their leading zeros, then the rest read as one number
// and written in Radix. A value between -1 and 0 keeps its minus.
std::string FloatToStrRadix(int Radix, int Digits, double X);
// Fixed: at least one fraction digit after the separator. Grouped: the group separator
// between every three digits left of the decimal separator.
std::string FormatRadixNumber(TXcRadixNumberMode Mode, int Radix, int Decimals, double X);
std::string RemoveGroupSeparators(const std::string& S);
// Group separators among the first N characters of S.
int CountGroupSeparators(const std::string& S, int N);
