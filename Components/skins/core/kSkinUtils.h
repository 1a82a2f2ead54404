// Small routines the skin engine and the skinned controls share: byte and range tests,
// rectangle tests, words of a text, ini-style sections held in string lists, set-valued
// properties by name, and folder paths. Positions in texts are 1-based, as the skin files
// count them. The one-line choices and pairings (if-then of integers and texts, the
// larger or smaller of two, a rectangle from four sides) are the language's own ?:,
// std::max, std::min and TRect's constructor; ordinal and object properties by name are
// platform/core/NamedProperties.h's, which answer "none" with an empty optional.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/StringList.h"
#include "platform/core/Types.h"

// A set of single-byte characters.
using TkCharSet = std::bitset<256>;
TkCharSet CharSetOf(std::string_view Chars);
bool InCharSet(char Ch, const TkCharSet& Set);

uint8_t ClampByte(int Value);
// Min <= Value <= Max.
bool IsBetween(int Value, int Min, int Max);

// Right - Left and Bottom - Top, held at int's ends; with NonNegative an inverted rectangle
// measures 0.
int RectWidth(const TRect& R, bool NonNegative);
int RectHeight(const TRect& R, bool NonNegative);
// B is not empty and shares at least one pixel with A; touching edges do not count.
bool RectOverlaps(const TRect& A, const TRect& B);
// Inner's top-left and bottom-right corners both lie in Outer, right and bottom edges
// included.
bool RectContainsRect(const TRect& Outer, const TRect& Inner);

// A word is a longest run of characters that are not delimiters. The position of the
// first character of word N (from 1), 0 when S has fewer words.
int NthWordPosition(int N, const std::string& S, const TkCharSet& Delims);
// Word N, empty when S has fewer words.
std::string ExtractNthWord(int N, const std::string& S, const TkCharSet& Delims);
int CountWords(const std::string& S, const TkCharSet& Delims);
std::string DeleteChars(const std::string& S, char Ch);
// Every occurrence of Find, left to right, without looking into inserted text; an empty
// Find changes nothing.
std::string ReplaceAll(const std::string& S, const std::string& Find, const std::string& Repl);
// Count copies of Ch; empty for a Count of 0 or less.
std::string FillString(int Count, char Ch);
// "TRUE" or "FALSE".
std::string BoolToIniText(bool Value);

// Splits Source into sections: Sections is cleared and gets, for each line "[Name]", an
// entry Name holding a TStringList of the lines that follow. Empty lines and lines that
// start with ";" are skipped, lines before the first section dropped. Sections owns the
// lists it holds.
void ParseIniSections(const TStrings* Source, TStringList* Sections);
// The text after "Key=" on the first line of the section that starts with it; Default
// when the section or the key is missing.
std::string IniListValue(const TStringList* Sections, const std::string& Section, const std::string& Default,
                         const std::string& Key);
// The value as an integer: "0x" or "0X" with at least one more character is hexadecimal;
// Default when the key is missing or its value is no number.
int IniListInteger(const TStringList* Sections, const std::string& Section, int Default, const std::string& Key);

// Set-valued properties found by name (platform/core/NamedProperties.h): an ordinal bit
// set whose elements are named in TSetPropertyElements, compared exactly. True when the
// set holds Element; False when the object has no such property or element.
bool SetPropertyHasElement(const TObject* Obj, const std::string& Name, const std::string& Element);
// Puts Element into the set (Include) or takes it out, and writes the set back; nothing
// when the property or the element is missing, or when Element is to be taken out of a
// set that does not hold it. It works on the set's bits, not on its text: a search of the
// text took an element for present when its name was part of another element's name.
void ChangeSetProperty(TObject* Obj, const std::string& Name, const std::string& Element, bool Include);

// The path with a final backslash: a final "/" becomes "\", a drive letter alone gets
// ":\"; an empty path stays empty.
std::string AddSlash(const std::string& Path);
