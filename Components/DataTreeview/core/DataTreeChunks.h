// Byte layouts of the tree stream and of the trees' clipboard payloads, and the checked
// reading of node records. A tree stream is an identifier, a count of top-level records
// and the records; a record is an anchor chunk holding the node's chunks, and the base
// chunk holds the records of the node's children. Every size read is checked against the
// chunk that encloses it, so no content makes a reader run past its data, allocate more
// than the data can describe or nest deeper than MaxNodeDepth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Streams.h"

namespace treestream {

// Help contexts of the stream errors (EDataTreeError).
constexpr int hcWrongFormat = 2002;
constexpr int hcWrongVersion = 2003;
constexpr int hcNotEnoughData = 2004;
constexpr int hcAnchorMissing = 2005;
constexpr int hcDataAfterEnd = 2006;

[[noreturn]] void RaiseWrongFormat();
[[noreturn]] void RaiseAnchorMissing();
[[noreturn]] void RaiseDataAfterEnd();

// Six 16-bit values; the fourth is the version.
constexpr size_t IdentifierSize = 12;
constexpr uint16_t CurrentVersion = 2;
// From version 2 on the identifier is followed by the number of top-level records.
constexpr size_t RootCountSize = 4;

// Every chunk starts with its type (signed) and the number of bytes after the header.
constexpr size_t ChunkHeaderSize = 8;
constexpr int32_t AnchorChunk = 1;
constexpr int32_t BaseChunk = 2;
constexpr int32_t CaptionChunk = 3;
constexpr int32_t UserDataChunk = 4;

// Base chunk body: child count, height, states, align, check state, check type (and 4
// reserved bytes in version 2).
constexpr size_t BaseChunkBodySize = 17;
constexpr size_t BaseChunkBodySize1 = 12;
// The node states a record carries: the transient ones ($2, $4, $10, $200, $2000) are left out.
constexpr uint16_t SavedStatesMask = 0xDDE9;
// Version 1 kept the states in a byte whose bit 7, the visible state, meant "selected".
constexpr uint16_t VisibleStateBit = 1u << 7;
constexpr uint16_t SelectedStateBit = 1u << 8;
// The largest check state and check type a record may name.
constexpr uint8_t MaxCheckState = 5;
constexpr uint8_t MaxCheckType = 4;

// Nodes deeper than this are refused: the tree's recursive operations would run out of stack.
constexpr int MaxNodeDepth = 1000;

struct TChunkHeader {
    int32_t ChunkType = 0;
    uint32_t ChunkSize = 0;
    bool operator==(const TChunkHeader&) const = default;
};

struct TBaseChunkData {
    uint32_t ChildCount = 0;
    uint32_t NodeHeight = 0;
    uint16_t States = 0;
    uint8_t Align = 0;
    uint8_t CheckState = 0;
    uint8_t CheckType = 0;
    bool operator==(const TBaseChunkData&) const = default;
};

// --- fixed records over byte spans ---
void PutIdentifier(std::span<uint8_t, IdentifierSize> Out, uint16_t Version);
// The version an identifier names; a wrong identifier raises the format error (2002).
uint16_t IdentifierVersion(std::span<const uint8_t, IdentifierSize> In);
void PutChunkHeader(std::span<uint8_t, ChunkHeaderSize> Out, const TChunkHeader& Header);
TChunkHeader GetChunkHeader(std::span<const uint8_t, ChunkHeaderSize> In);
// The version 2 body (states masked with SavedStatesMask).
void PutBaseChunk(std::span<uint8_t, BaseChunkBodySize> Out, const TBaseChunkData& Data);
// A body of BaseChunkBodySize (version 2 on) or BaseChunkBodySize1 bytes, states converted
// to the version 2 form. A check state or type out of range raises the format error.
TBaseChunkData GetBaseChunk(std::span<const uint8_t> In, uint16_t Version);
size_t BaseChunkBodySizeOf(uint16_t Version);

// --- writing ---
void WriteIdentifier(TStream* Stream, uint16_t Version);
void WriteUInt32(TStream* Stream, uint32_t Value);
// Writes a header of ChunkType with size 0 and answers where the chunk starts.
int64_t BeginChunk(TStream* Stream, int32_t ChunkType);
// Writes EndPos - StartPos - 8 as the size of the chunk at StartPos; the stream is left at EndPos.
void FinishChunkHeader(TStream* Stream, int64_t StartPos, int64_t EndPos);
// Finishes the chunk at StartPos, or takes its header back when nothing followed it.
void FinishOrDropChunk(TStream* Stream, int64_t StartPos);
void WriteBaseChunkBody(TStream* Stream, const TBaseChunkData& Data);
// A caption chunk: the UTF-16 characters, two bytes each, no terminator.
void WriteCaptionChunk(TStream* Stream, std::wstring_view Caption);

// --- reading ---

// What follows a stream's identifier: its version and how many top-level records it
// announces (unlimited for version 1). Raises 2004 for fewer than 12 bytes, 2002 for a
// wrong identifier, 2003 for an unknown version.
struct TStreamStart {
    uint16_t Version = 0;
    uint64_t RecordCount = 0;
};
TStreamStart ReadStreamStart(TStream* Stream);

// Reads chunks from a stream while keeping the end of every chunk entered, so that
// nothing inside a chunk is read beyond it.
class TChunkReader {
public:
    TChunkReader(TStream* Stream, uint16_t Version);

    TStream* Stream() const { return FStream; }
    uint16_t Version() const { return FVersion; }
    // The end of the innermost chunk being read; outside any chunk, the stream's end.
    int64_t Limit() const { return FLimits.empty() ? FStreamEnd : FLimits.back(); }
    int64_t Remaining() const;
    // Whether a chunk is being read.
    bool InChunk() const { return !FLimits.empty(); }

    // The next chunk header without moving on; none when fewer than 8 bytes remain.
    std::optional<TChunkHeader> PeekHeader() const;
    // Raises unless a whole node record can start here: 2004 at the top level when data
    // is missing, 2005 inside a chunk or when the next chunk is not an anchor, 2006 for
    // an anchor reaching past the chunk around it.
    void ExpectNodeRecord() const;

    // Reads one node record: its anchor, then every chunk inside it, each handed to
    // ReadChunk, which may read any part of it; reading goes on at the chunk's end.
    void ReadNodeRecord(const std::function<void(const TChunkHeader&)>& ReadChunk);
    // Passes over the node record that starts here.
    void SkipNodeRecord();

    // Bodies of the chunks ReadNodeRecord hands out.
    TBaseChunkData ReadBaseChunk(uint32_t ChunkSize);
    // Size div 2 characters: the last byte of an odd size is left unread.
    std::wstring ReadCaption(uint32_t ChunkSize);

private:
    TChunkHeader ReadHeader();
    // Raises when a chunk of Size bytes does not fit in what is left of the innermost chunk.
    void CheckFits(uint64_t Size, bool Anchor) const;
    void Enter(int64_t End);
    void Leave();

    TStream* FStream;
    uint16_t FVersion;
    int64_t FStreamEnd;
    std::vector<int64_t> FLimits;
    int FDepth = 0;
};

// --- clipboard payloads ---

// "Data Tree Data" in global memory: a 32-bit byte count, then the node records. The
// records of a block of Size bytes; none when the count claims more than the block holds.
constexpr size_t TreeDataCountSize = 4;
std::optional<std::span<const uint8_t>> TreeDataRecords(std::span<const uint8_t> Block);
// Fills a block of at least TreeDataCountSize + Records.size() bytes.
void PutTreeData(std::span<uint8_t> Block, std::span<const uint8_t> Records);

// "Data Tree Reference": the process id and a pointer-sized reference to the source tree.
constexpr size_t ReferenceSize = 16;
constexpr size_t ReferenceProcessAt = 0;
constexpr size_t ReferenceTreeAt = 8;
struct TTreeReference {
    uint32_t ProcessId = 0;
    uint64_t Tree = 0;
};
void PutReference(std::span<uint8_t, ReferenceSize> Out, const TTreeReference& Reference);
// None when the block is shorter than a reference.
std::optional<TTreeReference> GetReference(std::span<const uint8_t> Block);

}

// A stream that reads a block of memory it does not own; writing to it raises
// EStreamError "Can't write to a read-only resource stream".
class TReadOnlyMemoryStream : public TStream {
    TARN_CLASS(TReadOnlyMemoryStream, TStream)
public:
    explicit TReadOnlyMemoryStream(std::span<const uint8_t> Data) : FData(Data) {}

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }

private:
    std::span<const uint8_t> FData;
    int64_t FPosition = 0;
};
