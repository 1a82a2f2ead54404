/*
 * Reads and writes the header stream's little-endian 32-bit integers and its texts, which are a
 * length followed by 16-bit characters, and reads one column record in the field layout of a given
 * stream version. Each length is checked against the bytes left before anything is allocated.
 * Negative or short input raises a tree error through WrongFormat or NotEnoughData, so a caller
 * gets either a complete record or none.
 */
#include "Components/DataTreeview/DataTreeHeaderStream.h"

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/core/ByteOrder.h"

namespace headerstream {

namespace {

// Column options of older streams: version 2 had no coAutoSpring; before it there was no
// coParentColor either, and the later options sat one bit lower.
TDTColumnOptions ConvertColumnOptions(int32_t Stored, int Version)
{
    const uint32_t Bits = static_cast<uint32_t>(Stored);
    if (Version >= 3)
        return TDTColumnOptions::FromBits(Bits & 0xFFFF);
    if (Version == 2)
        return TDTColumnOptions::FromBits(Bits & 0xFF);
    // Versions 0 and 1 keep the low four bits and move bits 4 to 6 up by one, which leaves bit 4
    // clear: stored 0x15 gives 0x05 | 0x20 = 0x25.
    return TDTColumnOptions::FromBits((Bits & 0x0F) | ((Bits & 0x70) << 1));
}

}

int32_t ReadInt(TStream* Stream)
{
    uint8_t Bytes[4];
    Stream->ReadBuffer(Bytes, 4);
    return static_cast<int32_t>(ReadLE32(Bytes));
}

void WriteInt(TStream* Stream, int32_t Value)
{
    uint8_t Bytes[4];
    WriteLE32(Bytes, 0, static_cast<uint32_t>(Value));
    Stream->WriteBuffer(Bytes, 4);
}

int64_t Remaining(TStream* Stream)
{
    return Stream->Size() - Stream->Position();
}

[[noreturn]] void WrongFormat()
{
    RaiseTreeError(L"Unable to load tree structure, the format is wrong.", dtv::hcWrongStreamFormat);
}

[[noreturn]] void NotEnoughData()
{
    RaiseTreeError(L"Unable to load tree structure, not enough data available.", dtv::hcStreamTooSmall);
}

int32_t ReadLength(TStream* Stream, int64_t UnitSize)
{
    const int32_t Length = ReadInt(Stream);
    if (Length < 0)
        WrongFormat();
    // The product is taken in 64 bits. A text of 10 characters needs 20 bytes left, otherwise
    // NotEnoughData is raised.
    if (Length * UnitSize > Remaining(Stream))
        NotEnoughData();
    return Length;
}

std::wstring ReadWide(TStream* Stream)
{
    const int32_t Length = ReadLength(Stream, 2);
    std::wstring Text(static_cast<size_t>(Length), L'\0');
    for (wchar_t& C : Text) {
        uint8_t Bytes[2];
        Stream->ReadBuffer(Bytes, 2);
        C = static_cast<wchar_t>(ReadLE16(Bytes));
    }
    return Text;
}

void WriteWide(TStream* Stream, const std::wstring& Text)
{
    WriteInt(Stream, static_cast<int32_t>(Text.size()));
    for (wchar_t C : Text) {
        uint8_t Bytes[2];
        WriteLE16(Bytes, 0, static_cast<uint16_t>(C));
        Stream->WriteBuffer(Bytes, 2);
    }
}

TColumnRecord ReadColumnRecord(TStream* Stream, int Version)
{
    TColumnRecord R;
    R.Text = ReadWide(Stream);
    R.Hint = ReadWide(Stream);
    R.Width = ReadInt(Stream);
    R.MinWidth = ReadInt(Stream);
    R.MaxWidth = ReadInt(Stream);
    // Only the low byte of each enumeration field counts, and a value past the last member raises
    // WrongFormat.
    R.Style = ReadEnum(ReadInt(Stream) & 0xFF, nsOwnerDraw);
    R.ImageIndex = ReadInt(Stream);
    R.Layout = ReadEnum(ReadInt(Stream) & 0xFF, TDTHeaderColumnLayout::blGlyphBottom);
    R.Margin = ReadInt(Stream);
    R.Spacing = ReadInt(Stream);
    R.BiDiMode = ReadEnum(ReadInt(Stream) & 0xFF, bdRightToLeftReadingOnly);
    R.Options = ConvertColumnOptions(ReadInt(Stream), Version);
    // A version 0 record ends after Options. Version 1 adds Tag and Alignment, and version 2 on
    // adds Color. Fields that are not read keep the defaults of TColumnRecord.
    if (Version > 0) {
        R.Tag = ReadInt(Stream);
        R.Alignment = ReadEnum(ReadInt(Stream) & 0xFF, taCenter);
    }
    if (Version > 1)
        R.Color = ReadInt(Stream);
    return R;
}

int64_t RecordSize(int Version)
{
    // This gives 48 bytes for version 0, 56 for version 1 and 60 from version 2 on, matching the
    // fixed fields that ReadColumnRecord reads.
    return MinimumRecordSize + (Version > 0 ? 8 : 0) + (Version > 1 ? 4 : 0);
}

bool IsPermutation(const std::vector<TColumnIndex>& Entries)
{
    std::vector<bool> Seen(Entries.size(), false);
    for (TColumnIndex Entry : Entries) {
        // An out-of-range or repeated entry fails at once: {1, 0, 2} passes, {0, 0} fails on the
        // second 0, and an empty list passes.
        if (Entry < 0 || static_cast<size_t>(Entry) >= Entries.size() || Seen[Entry])
            return false;
        Seen[Entry] = true;
    }
    return true;
}

}  // namespace headerstream
