/*
 * Compresses byte blocks with a hashed LZ scheme and wraps them in a length-prefixed record.
 * PackLZRWBlock reads the input once and picks one item at each position: a run of one byte, a
 * copy from up to 4095 bytes back found through a hash of the next three bytes, or a literal. It
 * gathers one bit per item, sixteen to a control word, and stores the input unchanged when the
 * packed form grows past it. UnpackLZRWBlock replays the items, checking each one against the
 * block and the output. PackStream and UnpackStream cut a stream into such blocks and put it back
 * together.
 */
#include "Components/xc/core/XcPack.h"

#include <algorithm>
#include <cstring>

#include "Components/xc/core/XcStreams.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {

constexpr uint8_t PackedFlag = 0x40;
constexpr uint8_t StoredFlag = 0x80;
// One bit per item, the first item in the highest bit.
constexpr int ItemsPerControlWord = 16;
// A copy's 4-bit length field holds Length - MinCopy, so it covers 3..18 bytes.
constexpr int MinCopy = 3;
constexpr int MaxCopy = 18;
// Shorter runs are left to copies and literals; the run's field holds Run - MinRun.
constexpr int MinRun = 16;
constexpr int MaxRun = 4095;
constexpr int MaxOffset = 4095;
constexpr int HashSize = 4096;
// Positions of a block reach 32780, beyond a signed 16-bit entry; $FFFF marks an empty one.
constexpr uint16_t NoPosition = 0xFFFF;
// A control word and the longest item may follow once the output reached the input's size.
constexpr size_t PackSlack = 2 + 4;

// Every malformed block or record ends here, and so does a source read in PackStream that yields
// nothing.
[[noreturn]] void RaiseCorrupt()
{
    throw EReadError("Stream read error");
}

void PutWord(uint8_t* At, uint16_t Value)
{
    At[0] = static_cast<uint8_t>(Value >> 8);
    At[1] = static_cast<uint8_t>(Value);
}

uint16_t GetWord(const uint8_t* At)
{
    return static_cast<uint16_t>(At[0] << 8 | At[1]);
}

size_t HashOf(const uint8_t* At)
{
    // Different triples may share an entry; MatchLength then compares the real bytes and finds the
    // match short.
    uint32_t Key = ((uint32_t(At[0]) << 4 ^ At[1]) << 4) ^ At[2];
    return (Key * 40543u >> 4) & (HashSize - 1);
}

size_t RunLength(std::span<const uint8_t> Source, size_t At)
{
    // Counts the byte at At itself, so the result is at least 1.
    size_t Limit = std::min(Source.size(), At + MaxRun);
    size_t End = At + 1;
    while (End < Limit && Source[End] == Source[At])
        ++End;
    return End - At;
}

size_t MatchLength(std::span<const uint8_t> Source, size_t Earlier, size_t At)
{
    // Earlier + Length may reach into the bytes being matched, which the decoder's forward
    // byte-by-byte copy reproduces.
    size_t Limit = std::min<size_t>(MaxCopy, Source.size() - At);
    size_t Length = 0;
    while (Length < Limit && Source[Earlier + Length] == Source[At + Length])
        ++Length;
    return Length;
}

// Reads the bytes an item needs, or raises when the block ends first.
const uint8_t* Take(std::span<const uint8_t> Block, size_t& At, size_t Count)
{
    // At never passes Block.size(), so the subtraction cannot wrap.
    if (Block.size() - At < Count)
        RaiseCorrupt();
    const uint8_t* Item = Block.data() + At;
    At += Count;
    return Item;
}

}  // namespace

void PackLZRWBlock(std::span<const uint8_t> Source, std::vector<uint8_t>& Dest)
{
    const size_t Size = Source.size();
    // Room for the flag, the first control word and the input, plus PackSlack for what may be
    // written once Out has reached Size.
    Dest.assign(Size + PackSlack + 3, 0);
    // Each entry holds where the last item with that hash began.
    uint16_t Table[HashSize];
    std::fill(std::begin(Table), std::end(Table), NoPosition);

    Dest[0] = PackedFlag;
    size_t ControlAt = 1;
    size_t Out = 3;
    uint16_t Control = 0;
    int Items = 0;
    size_t In = 0;
    // Stops once the output passes the input's size, since the block is then stored.
    while (In < Size && Out <= Size) {
        // The full word goes into its slot, and two bytes are reserved for the next word ahead of
        // the item about to be written.
        if (Items == ItemsPerControlWord) {
            PutWord(&Dest[ControlAt], Control);
            ControlAt = Out;
            Out += 2;
            Control = 0;
            Items = 0;
        }
        bool Coded = true;
        size_t Run = RunLength(Source, In);
        // A run looks like a copy with offset 0: Run - MinRun stays below 4096, so the decoder's
        // offset bits are 0. For example, 20 equal bytes become 00 00 04 and then the byte.
        if (Run >= MinRun) {
            Dest[Out] = 0;
            PutWord(&Dest[Out + 1], static_cast<uint16_t>(Run - MinRun));
            Dest[Out + 3] = Source[In];
            Out += 4;
            In += Run;
        } else {
            size_t Match = 0, Offset = 0;
            // The entry takes In whether or not it matched, so it keeps the nearest position.
            if (Size - In >= MinCopy) {
                uint16_t& Entry = Table[HashOf(&Source[In])];
                if (Entry != NoPosition && In - Entry <= MaxOffset) {
                    Offset = In - Entry;
                    Match = MatchLength(Source, Entry, In);
                }
                Entry = static_cast<uint16_t>(In);
            }
            if (Match >= MinCopy) {
                // E.g. offset 5 and 7 bytes: 5 << 4 | 4 gives the bytes 00 54.
                PutWord(&Dest[Out], static_cast<uint16_t>(Offset << 4 | (Match - MinCopy)));
                Out += 2;
                In += Match;
            } else {
                Dest[Out++] = Source[In++];
                Coded = false;
            }
        }
        Control = static_cast<uint16_t>(Control << 1 | (Coded ? 1 : 0));
        ++Items;
    }
    // Moves the last word's bits to the top, as the decoder reads from 0x8000; for example, items
    // 1, 0, 1 become 101 followed by 13 zeros. With no input, Out is 3 and the block is stored as
    // the flag alone.
    PutWord(&Dest[ControlAt], static_cast<uint16_t>(Control << (ItemsPerControlWord - Items)));
    if (Out > Size) {
        Dest.assign(Size + 1, StoredFlag);
        std::copy(Source.begin(), Source.end(), Dest.begin() + 1);
        return;
    }
    Dest.resize(Out);
}

int UnpackLZRWBlock(std::span<const uint8_t> Block, std::span<uint8_t> Dest)
{
    if (Block.empty())
        RaiseCorrupt();
    if (Block[0] == StoredFlag) {
        if (Block.size() - 1 > Dest.size())
            RaiseCorrupt();
        std::copy(Block.begin() + 1, Block.end(), Dest.begin());
        return static_cast<int>(Block.size() - 1);
    }
    size_t In = 1;
    size_t Out = 0;
    uint16_t Control = 0;
    int BitsLeft = 0;
    // Ends when the block's bytes run out, so the zero bits that pad the last control word are
    // never read.
    while (In < Block.size()) {
        if (BitsLeft == 0) {
            Control = GetWord(Take(Block, In, 2));
            BitsLeft = ItemsPerControlWord;
        }
        bool Coded = (Control & 0x8000) != 0;
        Control = static_cast<uint16_t>(Control << 1);
        --BitsLeft;
        if (!Coded) {
            if (Out >= Dest.size())
                RaiseCorrupt();
            Dest[Out++] = *Take(Block, In, 1);
            continue;
        }
        const uint8_t* Item = Take(Block, In, 2);
        size_t Offset = size_t(Item[0]) << 4 | Item[1] >> 4;
        // Item[1] holds the high byte of Run - MinRun, Tail[0] its low byte, and Tail[1] the
        // repeated byte.
        if (Offset == 0) {
            const uint8_t* Tail = Take(Block, In, 2);
            size_t Run = (size_t(Item[1]) << 8 | Tail[0]) + MinRun;
            if (Run > Dest.size() - Out)
                RaiseCorrupt();
            std::fill_n(Dest.begin() + static_cast<ptrdiff_t>(Out), Run, Tail[1]);
            Out += Run;
            continue;
        }
        size_t Length = (Item[1] & 15u) + MinCopy;
        // Offset > Out would reach before Dest's start. The copy runs forward, so an offset
        // shorter than the length repeats bytes just written.
        if (Offset > Out || Length > Dest.size() - Out)
            RaiseCorrupt();
        for (size_t K = 0; K < Length; ++K, ++Out)
            Dest[Out] = Dest[Out - Offset];
    }
    return static_cast<int>(Out);
}

void PackStream(TStream* Source, TStream* Dest, int64_t Count)
{
    // The total is written as 0 and patched after the blocks, so Dest must allow seeking back.
    int64_t TotalAt = Dest->Position();
    WriteInt32(Dest, 0);
    int64_t Total = 0;
    // A negative Count writes a record whose total is 0.
    std::vector<uint8_t> Input(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(Count, 0), XcMaxBlockInput)));
    std::vector<uint8_t> Block;
    while (Count > 0) {
        // A short read becomes a block of its own.
        int32_t Read = Source->Read(Input.data(), static_cast<int32_t>(std::min<int64_t>(Count, XcMaxBlockInput)));
        if (Read <= 0)
            RaiseCorrupt();
        PackLZRWBlock(std::span<const uint8_t>(Input.data(), static_cast<size_t>(Read)), Block);
        WriteInt32(Dest, static_cast<int32_t>(Block.size()));
        Dest->WriteBuffer(Block.data(), static_cast<int32_t>(Block.size()));
        Total += static_cast<int64_t>(Block.size()) + 4;
        Count -= Read;
    }
    int64_t EndAt = Dest->Position();
    Dest->SetPosition(TotalAt);
    WriteInt32(Dest, static_cast<int32_t>(Total));
    Dest->SetPosition(EndAt);
}

void UnpackStream(TStream* Source, TStream* Dest)
{
    int64_t Total = ReadInt32(Source);
    std::vector<uint8_t> Block;
    std::vector<uint8_t> Output(XcMaxBlockInput);
    while (Total > 0) {
        int32_t Length = ReadInt32(Source);
        // The length is checked before Block is resized, and each block with its 4-byte length
        // must fit within Total.
        if (Length < 1 || Length > XcMaxBlockLength || Length + 4 > Total ||
            Length > Source->Size() - Source->Position())
            RaiseCorrupt();
        Block.resize(static_cast<size_t>(Length));
        Source->ReadBuffer(Block.data(), Length);
        // A block that unpacks to more than XcMaxBlockInput bytes raises.
        int Unpacked = UnpackLZRWBlock(Block, Output);
        Dest->WriteBuffer(Output.data(), Unpacked);
        Total -= Length + 4;
    }
}
