/*
 * Tests the packed stream format and its block unpacker. Packed and Unpacked pass bytes through
 * in-memory streams and check that each side ends at the end of its stream. The tests compare
 * round trips, exact records for small inputs, block size limits, and the read errors raised by
 * truncated or corrupt records. A record starts with a four-byte little-endian total, followed by
 * blocks that each hold a four-byte length and then their bytes, as OneBlock builds them.
 */
#include "Components/xc/core/XcPack.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/Components/xc/XcTestBytes.h"

namespace {

TBytes Packed(const TBytes& Input)
{
    TMemoryStream Source, Dest;
    FillStream(Source, Input);
    PackStream(&Source, &Dest, Source.Size());
    EXPECT_EQ(Dest.Position(), Dest.Size());
    return StreamBytes(Dest);
}

TBytes Unpacked(const TBytes& Record)
{
    TMemoryStream Source, Dest;
    FillStream(Source, Record);
    UnpackStream(&Source, &Dest);
    // Unpacking must consume exactly the record, with no bytes left unread after the last block.
    EXPECT_EQ(Source.Position(), Source.Size());
    return StreamBytes(Dest);
}

TBytes RandomBytes(size_t Count, unsigned Seed)
{
    // A fixed seed makes the random inputs, and so any failure, repeat from run to run.
    std::mt19937 Random(Seed);
    TBytes Bytes(Count);
    for (uint8_t& B : Bytes)
        B = static_cast<uint8_t>(Random());
    return Bytes;
}

// Text-like data: words from a small vocabulary, so that copies and literals mix.
TBytes WordyBytes(size_t Count)
{
    static const char* const Words[] = {"tarn ", "device ", "browser ", "kel ", "box ", "\r\n", "port 17 "};
    std::mt19937 Random(7);
    TBytes Bytes;
    while (Bytes.size() < Count) {
        const char* Word = Words[Random() % std::size(Words)];
        Bytes.insert(Bytes.end(), Word, Word + std::char_traits<char>::length(Word));
    }
    // The last word may overrun Count; the resize cuts it so the length is exact.
    Bytes.resize(Count);
    return Bytes;
}

TEST(PackedStream, RoundTripsGiveTheInputBack)
{
    // The sizes straddle the block limit: 32781 bytes fill one block and 32782 need a second, for
    // both wordy and random data.
    const struct {
        const char* Name;
        TBytes Input;
    } Cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0x41, 0x42}},
        {"three bytes", {0x41, 0x42, 0x43}},
        {"16 equal bytes", TBytes(16, 0x61)},
        {"4095 equal bytes", TBytes(4095, 0x00)},
        {"4096 equal bytes", TBytes(4096, 0xFF)},
        {"random", RandomBytes(70000, 1)},
        {"words", WordyBytes(100000)},
        {"one full block", WordyBytes(32781)},
        {"one byte more than a block", WordyBytes(32782)},
        {"random full block", RandomBytes(32781, 2)},
        {"random block and a byte", RandomBytes(32782, 3)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Unpacked(Packed(C.Input)), C.Input);
    }
}

TEST(PackedStream, SmallInputsPackToTheseBytes)
{
    // For one byte, 0x41 packs to a total of 6 and a block length of 2, followed by the stored
    // flag 0x80 and the byte. The total counts the four length bytes plus the two block bytes.
    // Empty input gives only a zero total.
    const struct {
        const char* Name;
        TBytes Input;
        TBytes Record;
    } Cases[] = {
        {"empty", {}, {0, 0, 0, 0}},
        {"one byte", {0x41}, {6, 0, 0, 0, 2, 0, 0, 0, 0x80, 0x41}},
        {"two bytes", {0x41, 0x42}, {7, 0, 0, 0, 3, 0, 0, 0, 0x80, 0x41, 0x42}},
        {"three bytes", {0x41, 0x42, 0x43}, {8, 0, 0, 0, 4, 0, 0, 0, 0x80, 0x41, 0x42, 0x43}},
        // Flag, one control word, one run item.
        {"16 equal bytes", TBytes(16, 0x61), {11, 0, 0, 0, 7, 0, 0, 0, 0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x61}},
        {"4095 equal bytes", TBytes(4095, 0x61), {11, 0, 0, 0, 7, 0, 0, 0, 0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0x61}},
        // The longest run, then a literal.
        {"4096 equal bytes",
         TBytes(4096, 0x61),
         {12, 0, 0, 0, 8, 0, 0, 0, 0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0x61, 0x61}},
        // Too short to gain: stored.
        {"a repeated triple",
         {'a', 'b', 'c', 'a', 'b', 'c'},
         {11, 0, 0, 0, 7, 0, 0, 0, 0x80, 'a', 'b', 'c', 'a', 'b', 'c'}},
        // Three literals, then an overlapping copy of 9 bytes from 3 back.
        {"a triple four times",
         {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'},
         {12, 0, 0, 0, 8, 0, 0, 0, 0x40, 0x10, 0x00, 'a', 'b', 'c', 0x00, 0x36}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Packed(C.Input), C.Record);
    }
}

TEST(PackedStream, TheLastBytesOfAFullBlockFindTheirCopies)
{
    // Positions past 32767 are remembered too: the tail copies the triple written at 32768.
    TBytes Input(32768, 0x00);
    for (char C : std::string("XYZXYZXYZXYZX"))
        Input.push_back(static_cast<uint8_t>(C));
    // The expected block is the header, eight items for the zero run, then the literals X, Y and Z
    // and one copy for the rest of the tail.
    TBytes Block = {0x40, 0xFF, 0x44};
    for (int Run = 0; Run < 8; ++Run)
        Block.insert(Block.end(), {0x00, 0x0F, 0xEF, 0x00});
    Block.insert(Block.end(), {0x00, 0x00, 0x14, 'X', 'Y', 'Z', 0x00, 0x37});
    TBytes Record = Packed(Input);
    ASSERT_EQ(Record.size(), 8 + Block.size());
    EXPECT_EQ(TBytes(Record.begin() + 8, Record.end()), Block);
    EXPECT_EQ(Unpacked(Record), Input);
}

TEST(PackedStream, EachBlockTakesAtMost32781Bytes)
{
    TBytes Record = Packed(RandomBytes(32782, 4));
    // Random data is stored: the first block holds 32781 bytes and its flag, the second one.
    ASSERT_EQ(Record.size(), size_t(4 + 4 + 32782 + 4 + 2));
    // Bytes 4 to 6 hold the low 24 bits of the first block's length: 32781 stored bytes plus the
    // flag give 32782.
    EXPECT_EQ(Record[4] | Record[5] << 8 | Record[6] << 16, 32782);
    // The second block's length field follows the first block and reads 2, for the flag and the
    // one byte left over.
    EXPECT_EQ(Record[4 + 4 + 32782], 2);
}

TEST(PackedStream, PackingStopsWithAReadErrorWhenTheSourceEndsEarly)
{
    TMemoryStream Source, Dest;
    Source.WriteBuffer("abc", 3);
    Source.SetPosition(0);
    // Asking for 10 bytes from a 3-byte source must throw rather than write a short record.
    EXPECT_THROW(PackStream(&Source, &Dest, 10), EReadError);
}

// A record of one block.
TBytes OneBlock(const TBytes& Block)
{
    const uint32_t Length = static_cast<uint32_t>(Block.size());
    TBytes Record = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int I = 0; I < 4; ++I) {
        // Both fields are little-endian. The total counts the four length bytes plus the block, so
        // a 2-byte block gives a total of 6 and a length of 2.
        Record[I] = static_cast<uint8_t>((Length + 4) >> (8 * I));
        Record[4 + I] = static_cast<uint8_t>(Length >> (8 * I));
    }
    Record.insert(Record.end(), Block.begin(), Block.end());
    return Record;
}

TBytes StoredBlock(size_t Count)
{
    // A stored block is the flag byte followed by Count filler bytes, so its length is Count + 1.
    TBytes Block(Count + 1, 0x55);
    Block[0] = 0x80;
    return Block;
}

// Eight runs of the longest length a run item can state (4095 + 16 bytes).
TBytes LongRuns()
{
    TBytes Block = {0x40, 0xFF, 0x00};
    for (int I = 0; I < 8; ++I)
        Block.insert(Block.end(), {0x00, 0x0F, 0xFF, static_cast<uint8_t>(I)});
    return Block;
}

TEST(PackedStream, CorruptRecordsRaiseTheReadError)
{
    // 32785 stored bytes make a 32786-byte block, past the 32782 that a full stored block takes.
    TBytes AboveTheLimit = OneBlock(StoredBlock(32785));
    // Each case breaks one rule of the reader; EXPECT_THROW fails if any of them raises something
    // other than EReadError or nothing at all.
    const struct {
        const char* Name;
        TBytes Record;
    } Cases[] = {
        {"total cut short", {5, 0}},
        {"block length cut short", {9, 0, 0, 0, 2, 0}},
        {"block length 0", {8, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x41, 0, 0}},
        {"negative block length", {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x41, 0, 0}},
        {"block length above the limit", AboveTheLimit},
        {"block beyond the total", {5, 0, 0, 0, 2, 0, 0, 0, 0x80, 0x41}},
        {"block beyond the stream", {0x20, 0, 0, 0, 0x10, 0, 0, 0, 0x80, 0x41}},
        {"copy before the block's start", OneBlock({0x40, 0x80, 0x00, 0x00, 0x10})},
        {"copy from before the bytes made", OneBlock({0x40, 0x40, 0x00, 'a', 0x00, 0x20})},
        {"control word without items", OneBlock({0x40, 0x80, 0x00})},
        {"copy item cut short", OneBlock({0x40, 0x80, 0x00, 0x00})},
        {"run item cut short", OneBlock({0x40, 0x80, 0x00, 0x00, 0x00})},
        {"runs beyond a block's output", OneBlock(LongRuns())},
        {"stored block beyond a block's output", OneBlock(StoredBlock(32782))},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_THROW(Unpacked(C.Record), EReadError);
    }
}

TEST(PackedStream, BlocksAtTheLimitsUnpack)
{
    EXPECT_EQ(Unpacked(OneBlock(StoredBlock(32781))), TBytes(32781, 0x55));
    TBytes SevenRuns = LongRuns();
    // Keeps the header and seven of the eight run items. 7 × 4111 = 28777 bytes fit in a block,
    // while eight runs (32888) exceed it.
    SevenRuns.resize(3 + 7 * 4);
    EXPECT_EQ(Unpacked(OneBlock(SevenRuns)).size(), size_t(7 * 4111));
}

TEST(LZRWBlock, UnpackingWritesNothingBeyondItsDestination)
{
    const TBytes Block = {0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x61};
    uint8_t Dest[20];
    std::fill(std::begin(Dest), std::end(Dest), 0xEE);
    // A 15-byte destination is one short of the 16 bytes this block makes. Unpacking must throw
    // without writing past it, so the guard byte at index 15 keeps 0xEE.
    EXPECT_THROW(UnpackLZRWBlock(Block, std::span<uint8_t>(Dest, 15)), EReadError);
    EXPECT_EQ(Dest[15], 0xEE);
    // With room for exactly 16 bytes it returns the count written and leaves the next byte
    // untouched.
    EXPECT_EQ(UnpackLZRWBlock(Block, std::span<uint8_t>(Dest, 16)), 16);
    EXPECT_EQ(Dest[15], 0x61);
    EXPECT_EQ(Dest[16], 0xEE);
}

}  // namespace
