// Byte layout of the header stream and its column block: 32-bit little-endian values,
// texts as a length followed by the characters. The header and its columns each read and
// write their own part of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeHeader.h"
#include "platform/core/Streams.h"

namespace headerstream {
constexpr int32_t Marker = -1;
constexpr int32_t Version = 3;
// Fields every column record holds: text and hint lengths and ten settings.
constexpr int64_t MinimumRecordSize = 12 * 4;

int32_t ReadInt(TStream* Stream);
void WriteInt(TStream* Stream, int32_t Value);
int64_t Remaining(TStream* Stream);
[[noreturn]] void WrongFormat();
[[noreturn]] void NotEnoughData();
// A length read from the stream that must leave room for Length units of UnitSize bytes.
int32_t ReadLength(TStream* Stream, int64_t UnitSize);
std::wstring ReadWide(TStream* Stream);
void WriteWide(TStream* Stream, const std::wstring& Text);

// An enumeration value stored in the low byte (or the whole value) of a field.
template <class E>
E ReadEnum(int32_t Value, E Last)
{
    if (Value < 0 || Value > static_cast<int32_t>(Last))
        WrongFormat();
    return static_cast<E>(Value);
}

// One column record as read, applied to a column only once it is complete.
struct TColumnRecord {
    std::wstring Text;
    std::wstring Hint;
    int32_t Width = 0;
    int32_t MinWidth = 0;
    int32_t MaxWidth = 0;
    TDataTreeColumnStyle Style = nsText;
    int32_t ImageIndex = 0;
    TDTHeaderColumnLayout Layout = TDTHeaderColumnLayout::blGlyphLeft;
    int32_t Margin = 0;
    int32_t Spacing = 0;
    TBiDiMode BiDiMode = bdLeftToRight;
    TDTColumnOptions Options;
    int32_t Tag = 0;
    TAlignment Alignment = taLeftJustify;
    TColor Color = clWindow;
};

TColumnRecord ReadColumnRecord(TStream* Stream, int Version);
// The fields a column record of Version holds beyond the minimum.
int64_t RecordSize(int Version);
// True when Entries holds every index from 0 to its size - 1 once.
bool IsPermutation(const std::vector<TColumnIndex>& Entries);
}  // namespace headerstream
