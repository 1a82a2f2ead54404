// The stored forms of two sub-objects of a skin manager, read and written as streams: the
// "Data" of a stored skin (a whole packed skin) and the seventeen class-name lists of
// foreign controls under their property names. Integers are 32-bit little-endian.
//
//   Data:   byte count n, then the n bytes
//   lists:  entry count, then per entry the property name (one length byte and the
//           characters) and the list's text (its length and the characters)
//
// The lists are written in their published order, which is not their index order; a
// reader takes them in any order. Readers check every count and length against the bytes
// left before allocating; a breach raises EReadError, keeping what was read before.
#pragma once

#include <array>
#include <string>

#include "Components/skins/core/kThirdParty.h"

class TStream;
class TMemoryStream;

void WriteStoredSkinData(TStream* Stream, TMemoryStream& Data);
// Data takes the bytes, rewound; a count below 0 or beyond the bytes left leaves it as it was.
void ReadStoredSkinData(TStream* Stream, TMemoryStream& Data);

using TThirdPartyTexts = std::array<std::string, ThirdPartyCategoryCount>;
// The property names of the lists, by index ("ThirdEdits", "ThirdButtons", ...).
extern const std::array<const char*, ThirdPartyCategoryCount> ThirdPartyPropertyNames;
// The indexes of the lists in published order.
extern const std::array<int, ThirdPartyCategoryCount> ThirdPartyPublishedOrder;
void WriteThirdPartyTexts(TStream* Stream, const TThirdPartyTexts& Texts);
// Each entry read replaces the text of its list; a name of no list raises EReadError
// "Property <name> does not exist".
void ReadThirdPartyTexts(TStream* Stream, TThirdPartyTexts& Texts);
