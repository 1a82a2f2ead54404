// String helpers of the library, on 8-bit (ANSI) strings. Positions are 1-based. They live
// in a namespace of their own: the skin engine has helpers of the same names with other
// rules, and both libraries go into one program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class TStrings;

namespace xcstr {

// Empty or only spaces.
bool IsBlank(const std::string& Text);
std::string FillString(int Count, char Ch);
// Without leading and trailing spaces and control characters.
std::string TrimBlanks(const std::string& Text);
// The part before the first Ch; all of Text when Ch does not occur.
std::string TextBefore(const std::string& Text, char Ch);
// Up to 255 characters after the first Ch; all of Text when Ch does not occur.
std::string TextAfter(const std::string& Text, char Ch);
std::string JoinWithSeparator(std::span<const std::string> Parts, const std::string& Sep);
// Replaces the contents of List with the parts between separators. An empty part between
// two separators is kept; a separator at the very end adds no empty part. Nothing
// happens for a nil list or an empty text.
void SplitBySeparator(const std::string& Text, char Sep, TStrings* List);
// Count characters from Start; a Start before 1 counts from 1.
std::string SubText(const std::string& Text, int Start, int Count);
// Inserts Piece before Position (clamped to the text).
void InsertText(const std::string& Piece, std::string& Text, int Position);
// The character data; nil for an empty string.
const char* TextPtr(const std::string& Text);
// One trailing "\" added unless there is one; a blank path gets "\" too.
std::string AddSlash(const std::string& Path);
// The trailing "\" removed; a blank path is returned unchanged.
std::string RemoveSlash(const std::string& Path);
// 1 for an Exponent of 0 or below; a result beyond 64 bits wraps.
int64_t IntPower(int64_t Base, int Exponent);
int IncAndGet(int& Value);

}  // namespace xcstr
