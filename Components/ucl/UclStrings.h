// String helpers of the code library: single-byte strings, 0-based byte offsets.
#pragma once

#include <string>

#include "platform/core/Exceptions.h"

TARN_DECLARE_EXCEPTION(ERangeError, Exception);
TARN_DECLARE_EXCEPTION(EIntOverflow, Exception);

// The first Count characters of S: empty for Count <= 0, all of S when Count is longer.
std::string CopyLeftChars(const std::string& S, int Count);

// Copies Count bytes from Source, starting SourceOffset bytes in, over Dest starting
// DestOffset bytes in; Dest keeps its length. An offset outside its string, an empty
// string, a negative Count or a range that runs past the end of either string raises
// ERangeError "Range check error"; an offset of 2147483647 raises EIntOverflow
// "Integer overflow" first.
void MoveBytesToString(const std::string& Source, int SourceOffset, std::string& Dest, int DestOffset, int Count);
