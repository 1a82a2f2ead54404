/*
 * Encodes and decodes the tree stream and the clipboard records as little-endian bytes, one byte
 * at a time, so the layout does not depend on the machine's byte order or struct packing. Writers
 * put a chunk header of size 0 with BeginChunk and patch the size once the body is written,
 * through FinishChunkHeader or FinishOrDropChunk. Reading starts with ReadStreamStart.
 * TChunkReader then enters each anchor and inner chunk and pushes its end onto FLimits, so
 * Remaining, CheckFits and the body readers measure against the innermost chunk, and Leave seeks
 * to that end whatever the callback read. TReadOnlyMemoryStream serves the reader over a borrowed
 * block of memory.
 */
#include "Components/DataTreeview/core/DataTreeChunks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "Components/DataTreeview/core/DataTreeCore.h"

namespace treestream {
namespace {

// The identifier's values; the fourth (index 3) is the version and the sixth is not checked.
constexpr std::array<uint16_t, 6> IdentifierValues{0x2045, 0x0056, 0x0054, 0, 0x0020, 0x2046};
constexpr size_t VersionIndex = 3;
// Index 3 varies with the version and index 5 is never compared, so IdentifierVersion accepts any
// value in those places.
constexpr size_t CheckedValues[] = {0, 1, 2, 4};

uint16_t Get16(const uint8_t* P)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x1234, whatever the machine's order.
    return static_cast<uint16_t>(P[0] | P[1] << 8);
}

uint32_t Get32(const uint8_t* P)
{
    // Each byte is widened to 32 bits before shifting, so a byte of 0x80 or more shifted by 24
    // never lands in a signed int.
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

void Put16(uint8_t* P, uint16_t V)
{
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

void Put32(uint8_t* P, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        P[I] = static_cast<uint8_t>(V >> (8 * I));
}

[[noreturn]] void RaiseNotEnoughData()
{
    RaiseTreeError(L"Unable to load tree structure, not enough data available.", hcNotEnoughData);
}

int64_t StreamRemaining(TStream* Stream)
{
    // Measured to the stream's end, not to a chunk, since it runs before any TChunkReader exists.
    return Stream->Size() - Stream->Position();
}

}

void RaiseWrongFormat()
{
    RaiseTreeError(L"Unable to load tree structure, the format is wrong.", hcWrongFormat);
}

void RaiseAnchorMissing()
{
    RaiseTreeError(L"Stream data corrupt. A node's anchor chunk is missing.", hcAnchorMissing);
}

void RaiseDataAfterEnd()
{
    RaiseTreeError(L"Stream data corrupt. Unexpected data after node's end position.", hcDataAfterEnd);
}

// --- fixed records ---

void PutIdentifier(std::span<uint8_t, IdentifierSize> Out, uint16_t Version)
{
    for (size_t I = 0; I < IdentifierValues.size(); ++I)
        Put16(&Out[2 * I], I == VersionIndex ? Version : IdentifierValues[I]);
}

uint16_t IdentifierVersion(std::span<const uint8_t, IdentifierSize> In)
{
    for (size_t I : CheckedValues)
        if (Get16(&In[2 * I]) != IdentifierValues[I])
            RaiseWrongFormat();
    return Get16(&In[2 * VersionIndex]);
}

void PutChunkHeader(std::span<uint8_t, ChunkHeaderSize> Out, const TChunkHeader& Header)
{
    Put32(&Out[0], static_cast<uint32_t>(Header.ChunkType));
    Put32(&Out[4], Header.ChunkSize);
}

TChunkHeader GetChunkHeader(std::span<const uint8_t, ChunkHeaderSize> In)
{
    return {static_cast<int32_t>(Get32(&In[0])), Get32(&In[4])};
}

void PutBaseChunk(std::span<uint8_t, BaseChunkBodySize> Out, const TBaseChunkData& Data)
{
    Put32(&Out[0], Data.ChildCount);
    Put32(&Out[4], Data.NodeHeight);
    // Only the states in SavedStatesMask are written.
    Put16(&Out[8], Data.States & SavedStatesMask);
    Out[10] = Data.Align;
    Out[11] = Data.CheckState;
    Out[12] = Data.CheckType;
    // Bytes 13 to 16 are the reserved field and are written as zero: 4 + 4 + 2 + 3 + 4 makes the
    // 17 bytes.
    Put32(&Out[13], 0);
}

size_t BaseChunkBodySizeOf(uint16_t Version)
{
    // The version 1 body is 4 + 4 + 1 + 3 = 12 bytes: a one-byte state field and no reserved
    // bytes.
    return Version >= 2 ? BaseChunkBodySize : BaseChunkBodySize1;
}

TBaseChunkData GetBaseChunk(std::span<const uint8_t> In, uint16_t Version)
{
    // The size is checked before any byte is read, so the highest index read, At + 2 (11 in
    // version 1, 12 in later versions), stays inside In.
    if (In.size() < BaseChunkBodySizeOf(Version))
        RaiseWrongFormat();
    TBaseChunkData Data;
    Data.ChildCount = Get32(&In[0]);
    Data.NodeHeight = Get32(&In[4]);
    size_t At = 8;
    if (Version >= 2) {
        Data.States = Get16(&In[At]);
        At += 2;
    } else {
        const uint16_t Old = In[At++];
        // Worked: an old byte 0x81 becomes 0x181 (visible kept, selected added), and 0x01 becomes
        // 0x81, since every version 1 node is made visible.
        Data.States = Old | VisibleStateBit | ((Old & VisibleStateBit) ? SelectedStateBit : 0);
    }
    Data.Align = In[At];
    Data.CheckState = In[At + 1];
    Data.CheckType = In[At + 2];
    // The range checks run after decoding, so both versions refuse the same values.
    if (Data.CheckState > MaxCheckState || Data.CheckType > MaxCheckType)
        RaiseWrongFormat();
    return Data;
}

// --- writing ---

void WriteIdentifier(TStream* Stream, uint16_t Version)
{
    uint8_t Bytes[IdentifierSize];
    PutIdentifier(Bytes, Version);
    Stream->WriteBuffer(Bytes, IdentifierSize);
}

void WriteUInt32(TStream* Stream, uint32_t Value)
{
    uint8_t Bytes[4];
    Put32(Bytes, Value);
    Stream->WriteBuffer(Bytes, 4);
}

int64_t BeginChunk(TStream* Stream, int32_t ChunkType)
{
    const int64_t Start = Stream->Position();
    uint8_t Bytes[ChunkHeaderSize];
    // Size 0 is a placeholder; FinishChunkHeader or FinishOrDropChunk writes the real size once
    // the body is known.
    PutChunkHeader(Bytes, {ChunkType, 0});
    Stream->WriteBuffer(Bytes, ChunkHeaderSize);
    return Start;
}

void FinishChunkHeader(TStream* Stream, int64_t StartPos, int64_t EndPos)
{
    // Example: StartPos 100 and EndPos 130 write the size 22 at offset 104, the header's second
    // field.
    Stream->Seek(StartPos + 4, soBeginning);
    WriteUInt32(Stream, static_cast<uint32_t>(EndPos - StartPos - static_cast<int64_t>(ChunkHeaderSize)));
    Stream->Seek(EndPos, soBeginning);
}

void FinishOrDropChunk(TStream* Stream, int64_t StartPos)
{
    const int64_t End = Stream->Position();
    const int64_t HeaderEnd = StartPos + static_cast<int64_t>(ChunkHeaderSize);
    if (End != HeaderEnd) {
        FinishChunkHeader(Stream, StartPos, End);
        return;
    }
    // An empty chunk is taken back by seeking to its start. With StartPos 40 and position 48, the
    // stream goes back to 40, and its size is cut to 40 only when 48 was its end; otherwise later
    // writes overwrite the header.
    Stream->Seek(StartPos, soBeginning);
    if (Stream->Size() == HeaderEnd)
        Stream->SetSize(StartPos);
}

void WriteBaseChunkBody(TStream* Stream, const TBaseChunkData& Data)
{
    uint8_t Bytes[BaseChunkBodySize];
    PutBaseChunk(Bytes, Data);
    Stream->WriteBuffer(Bytes, BaseChunkBodySize);
}

void WriteCaptionChunk(TStream* Stream, std::wstring_view Caption)
{
    // Header and characters go into one buffer and one write; each character is stored as its low
    // 16 bits, low byte first.
    std::vector<uint8_t> Bytes(ChunkHeaderSize + 2 * Caption.size());
    PutChunkHeader(std::span<uint8_t, ChunkHeaderSize>(Bytes.data(), ChunkHeaderSize),
                   {CaptionChunk, static_cast<uint32_t>(2 * Caption.size())});
    for (size_t I = 0; I < Caption.size(); ++I)
        Put16(&Bytes[ChunkHeaderSize + 2 * I], static_cast<uint16_t>(Caption[I]));
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

// --- reading ---

TStreamStart ReadStreamStart(TStream* Stream)
{
    if (StreamRemaining(Stream) < static_cast<int64_t>(IdentifierSize))
        RaiseNotEnoughData();
    uint8_t Bytes[IdentifierSize];
    Stream->ReadBuffer(Bytes, IdentifierSize);
    TStreamStart Start;
    Start.Version = IdentifierVersion(Bytes);
    // The identifier is checked first, so a foreign stream raises 2002 rather than 2003.
    if (Start.Version > CurrentVersion)
        RaiseTreeError(L"Unable to load tree structure, the version is unknown.", hcWrongVersion);
    if (Start.Version < 2) {
        // Version 1 carries no count, so the largest value stands in for reading records until the
        // data runs out.
        Start.RecordCount = std::numeric_limits<uint64_t>::max();
        return Start;
    }
    if (StreamRemaining(Stream) < static_cast<int64_t>(RootCountSize))
        RaiseNotEnoughData();
    uint8_t Count[RootCountSize];
    Stream->ReadBuffer(Count, RootCountSize);
    Start.RecordCount = Get32(Count);
    return Start;
}

// The stream's size is taken once here; the top-level limit does not follow the stream if it grows
// later.
TChunkReader::TChunkReader(TStream* Stream, uint16_t Version)
    : FStream(Stream), FVersion(Version), FStreamEnd(Stream->Size())
{
}

int64_t TChunkReader::Remaining() const
{
    return Limit() - FStream->Position();
}

std::optional<TChunkHeader> TChunkReader::PeekHeader() const
{
    if (Remaining() < static_cast<int64_t>(ChunkHeaderSize))
        return std::nullopt;
    // The header is read and then the position is restored, so peeking consumes nothing.
    const int64_t At = FStream->Position();
    uint8_t Bytes[ChunkHeaderSize];
    FStream->ReadBuffer(Bytes, ChunkHeaderSize);
    FStream->Seek(At, soBeginning);
    return GetChunkHeader(Bytes);
}

void TChunkReader::ExpectNodeRecord() const
{
    const std::optional<TChunkHeader> Header = PeekHeader();
    if (!Header) {
        if (!InChunk())
            RaiseNotEnoughData();
        RaiseAnchorMissing();
    }
    if (Header->ChunkType != AnchorChunk)
        RaiseAnchorMissing();
    // The peeked header is still unread, so its 8 bytes count in the size that must fit. The sum
    // is taken in 64 bits, so a size near 0xFFFFFFFF does not wrap.
    CheckFits(uint64_t(ChunkHeaderSize) + Header->ChunkSize, true);
}

TChunkHeader TChunkReader::ReadHeader()
{
    if (Remaining() < static_cast<int64_t>(ChunkHeaderSize))
        RaiseDataAfterEnd();
    uint8_t Bytes[ChunkHeaderSize];
    FStream->ReadBuffer(Bytes, ChunkHeaderSize);
    return GetChunkHeader(Bytes);
}

void TChunkReader::CheckFits(uint64_t Size, bool Anchor) const
{
    // Size is at most 8 + 0xFFFFFFFF, far inside the int64 range, so the cast keeps it exact.
    if (static_cast<int64_t>(Size) <= Remaining())
        return;
    // A record cut short at the end of the stream lacks data; a chunk reaching past the
    // chunk around it is corrupt.
    if (Anchor && !InChunk())
        RaiseNotEnoughData();
    RaiseDataAfterEnd();
}

void TChunkReader::Enter(int64_t End)
{
    FLimits.push_back(End);
}

void TChunkReader::Leave()
{
    // Seeking to the recorded end skips whatever ReadChunk left unread and also gives back
    // anything it read beyond the end.
    FStream->Seek(FLimits.back(), soBeginning);
    FLimits.pop_back();
}

void TChunkReader::ReadNodeRecord(const std::function<void(const TChunkHeader&)>& ReadChunk)
{
    ExpectNodeRecord();
    // FDepth counts the records still open, and a base chunk reads its children by calling back in
    // here. Records nested 1000 deep are read, and the next level raises 2002.
    if (FDepth >= MaxNodeDepth)
        RaiseWrongFormat();
    const TChunkHeader Anchor = ReadHeader();
    CheckFits(Anchor.ChunkSize, true);
    // Inner chunks are read until the position reaches End. Example: an anchor of 13 bytes holding
    // one empty chunk leaves 5 bytes, too few for a header, so ReadHeader raises 2006.
    const int64_t End = FStream->Position() + Anchor.ChunkSize;
    Enter(End);
    ++FDepth;
    while (FStream->Position() < End) {
        const TChunkHeader Chunk = ReadHeader();
        CheckFits(Chunk.ChunkSize, false);
        Enter(FStream->Position() + Chunk.ChunkSize);
        ReadChunk(Chunk);
        // Unread data is passed over, data read beyond the chunk given back.
        Leave();
    }
    --FDepth;
    Leave();
}

void TChunkReader::SkipNodeRecord()
{
    // The anchor is read without a peek, so a missing header raises 2006 rather than 2004 or 2005.
    // No depth is counted because the body is skipped whole.
    const TChunkHeader Anchor = ReadHeader();
    if (Anchor.ChunkType != AnchorChunk)
        RaiseAnchorMissing();
    CheckFits(Anchor.ChunkSize, true);
    FStream->Seek(Anchor.ChunkSize, soCurrent);
}

TBaseChunkData TChunkReader::ReadBaseChunk(uint32_t ChunkSize)
{
    const size_t BodySize = BaseChunkBodySizeOf(FVersion);
    // A chunk larger than the body is allowed; the rest is skipped when ReadNodeRecord leaves the
    // chunk.
    if (ChunkSize < BodySize)
        RaiseWrongFormat();
    if (Remaining() < static_cast<int64_t>(BodySize))
        RaiseDataAfterEnd();
    // The buffer has room for the longer version 2 body, but only BodySize bytes are filled and
    // handed on.
    uint8_t Bytes[BaseChunkBodySize];
    FStream->ReadBuffer(Bytes, static_cast<int32_t>(BodySize));
    return GetBaseChunk(std::span<const uint8_t>(Bytes, BodySize), FVersion);
}

std::wstring TChunkReader::ReadCaption(uint32_t ChunkSize)
{
    // Bounding ChunkSize by Remaining first keeps the allocation within the data that is actually
    // there.
    if (static_cast<int64_t>(ChunkSize) > Remaining())
        RaiseDataAfterEnd();
    // A last odd byte holds no whole character; the record reader passes over it.
    const uint32_t Size = ChunkSize - ChunkSize % 2;
    // Example: ChunkSize 7 gives Size 6 and three characters.
    std::vector<uint8_t> Bytes(Size);
    FStream->ReadBuffer(Bytes.data(), static_cast<int32_t>(Size));
    std::wstring Caption(Size / 2, L'\0');
    for (size_t I = 0; I < Caption.size(); ++I)
        Caption[I] = static_cast<wchar_t>(Get16(&Bytes[2 * I]));
    return Caption;
}

// --- clipboard payloads ---

std::optional<std::span<const uint8_t>> TreeDataRecords(std::span<const uint8_t> Block)
{
    if (Block.size() < TreeDataCountSize)
        return std::nullopt;
    const uint32_t Count = Get32(Block.data());
    // The block holds at least 4 bytes here, so the subtraction cannot wrap. Example: a 10-byte
    // block with count 6 gives bytes 4 to 9, and count 7 gives none.
    if (Count > Block.size() - TreeDataCountSize)
        return std::nullopt;
    return Block.subspan(TreeDataCountSize, Count);
}

void PutTreeData(std::span<uint8_t> Block, std::span<const uint8_t> Records)
{
    Put32(Block.data(), static_cast<uint32_t>(Records.size()));
    std::copy(Records.begin(), Records.end(), Block.begin() + TreeDataCountSize);
}

void PutReference(std::span<uint8_t, ReferenceSize> Out, const TTreeReference& Reference)
{
    // Zeroing first leaves bytes 4 to 7, between the process id and the tree, at zero.
    std::fill(Out.begin(), Out.end(), uint8_t(0));
    Put32(&Out[ReferenceProcessAt], Reference.ProcessId);
    Put32(&Out[ReferenceTreeAt], static_cast<uint32_t>(Reference.Tree));
    // The 64-bit reference is stored as two 32-bit halves, low half first.
    Put32(&Out[ReferenceTreeAt + 4], static_cast<uint32_t>(Reference.Tree >> 32));
}

std::optional<TTreeReference> GetReference(std::span<const uint8_t> Block)
{
    if (Block.size() < ReferenceSize)
        return std::nullopt;
    TTreeReference Reference;
    Reference.ProcessId = Get32(&Block[ReferenceProcessAt]);
    Reference.Tree = uint64_t(Get32(&Block[ReferenceTreeAt])) | uint64_t(Get32(&Block[ReferenceTreeAt + 4])) << 32;
    return Reference;
}

}

// --- read-only memory stream ---

int32_t TReadOnlyMemoryStream::Read(void* Buffer, int32_t Count)
{
    const int64_t Size = static_cast<int64_t>(FData.size());
    // A negative or past-the-end position, or a count of zero or less, reads nothing and returns
    // 0.
    if (FPosition < 0 || Count <= 0 || FPosition >= Size)
        return 0;
    // Example: with 100 bytes, position 95 and count 10, Read copies 5 bytes and moves to 100.
    const int32_t Moved = static_cast<int32_t>(std::min<int64_t>(Size - FPosition, Count));
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(Moved));
    FPosition += Moved;
    return Moved;
}

int32_t TReadOnlyMemoryStream::Write(const void*, int32_t)
{
    // Every write raises, so the memory behind FData is never changed through this stream.
    throw EStreamError("Can't write to a read-only resource stream");
}

int64_t TReadOnlyMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
    // A target past the int64 range or before 0 answers -1 and leaves the position as it was. For
    // example, position 10 with soCurrent and offset -20 gives -1. Seeking past the end is
    // allowed, and Read then returns 0.
    if ((Offset > 0 && Base > std::numeric_limits<int64_t>::max() - Offset) || Base + Offset < 0)
        return -1;
    FPosition = Base + Offset;
    return FPosition;
}
