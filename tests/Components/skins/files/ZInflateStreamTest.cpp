/*
 * Tests a decompression stream that inflates zlib data read from a source stream, starting at the
 * source's position when the stream is made. The helpers build a memory source that holds a
 * prefix, one compressed sample and a suffix. Each test reads, seeks, sizes or feeds bad bytes
 * through the stream and checks the output against the plain sample. The tests cover where the
 * source is left afterwards, forward-only seeking, zlib error codes and messages, short reads and
 * progress reports.
 */
#include "Components/skins/files/ZInflateStream.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
std::vector<uint8_t> Compressed(const std::string& Text)
{
    // compressBound gives the worst-case packed size, compress lowers Length to the real size, and
    // the resize trims the vector to it.
    uLongf Length = compressBound(uLong(Text.size()));
    std::vector<uint8_t> Packed(Length);
    compress(Packed.data(), &Length, reinterpret_cast<const Bytef*>(Text.data()), uLong(Text.size()));
    Packed.resize(Length);
    return Packed;
}

// Builds 20000 letters from (I*7)%26, for example I=4 gives 28%26=2, which is 'c'. The pattern
// repeats every 26 characters, so it compresses well.
std::string Sample()
{
    std::string Text;
    for (int I = 0; I < 20000; ++I)
        Text += char('a' + I * 7 % 26);
    return Text;
}

void Append(TMemoryStream& Stream, const std::vector<uint8_t>& Bytes)
{
    Stream.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
}

void Append(TMemoryStream& Stream, const std::string& Text)
{
    Stream.WriteBuffer(Text.data(), int32_t(Text.size()));
}

std::string ReadText(TStream& Stream, int32_t Count)
{
    std::string Text(size_t(Count), '\0');
    // Shrinks the string to the count Read reports, so a short read gives a shorter string and a
    // read at the end gives an empty one.
    Text.resize(size_t(Stream.Read(Text.data(), Count)));
    return Text;
}

// A source with a prefix, one compressed sample and a suffix; the inflation starts after
// the prefix.
struct TPackedSource {
    TPackedSource()
    {
        Append(Source, std::string("PREFIX"));
        Append(Source, Compressed(Sample()));
        Append(Source, std::string("AFTER"));
        // Skips the six bytes of "PREFIX", so the decompression stream begins at the first
        // compressed byte.
        Source.SetPosition(6);
    }
    TMemoryStream Source;
};
}  // namespace

TEST(ZInflateStream, ReadingTheWholeDataLeavesTheSourceRightAfterTheTrailer)
{
    TPackedSource Packed;
    TZDecompressionStream Unpacked(&Packed.Source);
    EXPECT_EQ(ReadText(Unpacked, int32_t(Sample().size())), Sample());
    // After a full inflate the source must sit just past the zlib trailer, so its next five bytes
    // are the suffix.
    EXPECT_EQ(ReadText(Packed.Source, 5), "AFTER");
    EXPECT_EQ(ReadText(Unpacked, 10), "");
}

TEST(ZInflateStream, ReadingOnAfterAnotherReaderMovedTheSourceGoesOnWhereItStopped)
{
    TPackedSource Packed;
    TZDecompressionStream Unpacked(&Packed.Source);
    const std::string Head = ReadText(Unpacked, 100);
    // Moving the source under the stream must not lose its place: the next read still continues at
    // sample offset 100.
    Packed.Source.SetPosition(0);
    EXPECT_EQ(Head + ReadText(Unpacked, int32_t(Sample().size()) - 100), Sample());
}

TEST(ZInflateStream, SeeksMoveForwardOrRestartWhereTheCompressedDataBegan)
{
    struct TCase {
        const char* Name;
        int64_t Read;
        int64_t Offset;
        TSeekOrigin Origin;
        int64_t Position;
    };
    // Each case reads Read bytes, then seeks. For example, "forward from here" gives 300+200=500.
    // soEnd with offset 0 gives the sample length, 20000. Seeking to 0 restarts from where the
    // compressed data began.
    const TCase Cases[] = {
        {"report", 300, 0, soCurrent, 300},
        {"forward from here", 300, 200, soCurrent, 500},
        {"forward from the start", 300, 1000, soBeginning, 1000},
        {"to the end", 300, 0, soEnd, 20000},
        {"back to the start", 300, 0, soBeginning, 0},
        {"start before reading", 0, 0, soBeginning, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPackedSource Packed;
        TZDecompressionStream Unpacked(&Packed.Source);
        ReadText(Unpacked, int32_t(C.Read));
        EXPECT_EQ(Unpacked.Seek(C.Offset, C.Origin), C.Position);
        EXPECT_EQ(Unpacked.Position(), C.Position);
        // Comparing the next 40 bytes proves the seek moved the content and not just a counter.
        EXPECT_EQ(ReadText(Unpacked, 40), Sample().substr(size_t(C.Position), 40));
    }
}

TEST(ZInflateStream, BackwardMovesAndWritesAreInvalidOperations)
{
    struct TCase {
        const char* Name;
        int64_t Offset;
        TSeekOrigin Origin;
    };
    // After 300 bytes are read, each of these targets must throw, including soBeginning 300, which
    // equals the present position.
    const TCase Cases[] = {
        {"to the present position", 300, soBeginning},
        {"backwards from the start", 100, soBeginning},
        {"backwards from here", -1, soCurrent},
        {"from the end", -10, soEnd},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPackedSource Packed;
        TZDecompressionStream Unpacked(&Packed.Source);
        ReadText(Unpacked, 300);
        try {
            Unpacked.Seek(C.Offset, C.Origin);
            ADD_FAILURE() << "no exception";
        } catch (const EZDecompressionError& E) {
            EXPECT_EQ(E.Message(), "Invalid ZStream operation!");
        }
    }
    TPackedSource Packed;
    TZDecompressionStream Unpacked(&Packed.Source);
    EXPECT_THROW(Unpacked.Write("x", 1), EZDecompressionError);
}

TEST(ZInflateStream, SizeInflatesToTheEndAndComesBack)
{
    TPackedSource Packed;
    TZDecompressionStream Unpacked(&Packed.Source);
    ReadText(Unpacked, 1234);
    EXPECT_EQ(Unpacked.Size(), 20000);
    EXPECT_EQ(Unpacked.Position(), 1234);
    EXPECT_EQ(ReadText(Unpacked, 50), Sample().substr(1234, 50));
}

TEST(ZInflateStream, BadDataRaisesTheZlibErrorOfItsCode)
{
    std::vector<uint8_t> BadBlock = Compressed(Sample());
    // Byte 2 is the first byte after the two-byte zlib header.
    BadBlock[2] = 0xFF;  // a reserved block type
    std::vector<uint8_t> BadChecksum = Compressed(Sample());
    // Flipping a bit of the final byte corrupts the Adler-32 trailer, so inflating succeeds and
    // only the checksum check fails.
    BadChecksum.back() ^= 1;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Code;
        const char* Message;
    };
    const TCase Cases[] = {
        {"no zlib header", {0x12, 0x34, 0x56, 0x78}, Z_DATA_ERROR, "data error"},
        {"reserved block type", BadBlock, Z_DATA_ERROR, "data error"},
        {"wrong checksum", BadChecksum, Z_DATA_ERROR, "data error"},
        {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 1, 0x03, 0x00}, Z_NEED_DICT, "need dictionary"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryStream Source;
        Append(Source, C.Bytes);
        Source.SetPosition(0);
        TZDecompressionStream Unpacked(&Source);
        // 30000 is more than the 20000-byte sample, so one read runs through to the checksum.
        std::vector<uint8_t> Buffer(30000);
        try {
            Unpacked.Read(Buffer.data(), int32_t(Buffer.size()));
            ADD_FAILURE() << "no exception";
        } catch (const EZDecompressionError& E) {
            EXPECT_EQ(E.ZlibResult(), C.Code);
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}

TEST(ZInflateStream, ErrorsOfEveryCodeCarryZlibsName)
{
    const struct {
        int Code;
        const char* Message;
    } Cases[] = {{2, "need dictionary"},
                 {1, "stream end"},
                 {0, "ok"},
                 {-1, "file error"},
                 {-2, "stream error"},
                 {-3, "data error"},
                 {-4, "insufficient memory"},
                 {-5, "buffer error"},
                 {-6, "incompatible version"},
                 {-7, ""}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Code);
        EXPECT_EQ(EZDecompressionError(C.Code).Message(), C.Message);
        EXPECT_EQ(EZDecompressionError(C.Code).ZlibResult(), C.Code);
    }
    // Z_STREAM_END is passed back unchanged, while Z_BUF_ERROR throws.
    EXPECT_EQ(CheckZResult(Z_STREAM_END), Z_STREAM_END);
    EXPECT_THROW(CheckZResult(Z_BUF_ERROR), EZDecompressionError);
}

TEST(ZInflateStream, ASourceThatEndsEarlyGivesAShortReadAndAReadErrorForWholeReads)
{
    std::vector<uint8_t> Bytes = Compressed(Sample());
    // Halving the bytes cuts the stream mid-data. Read then returns only the part of the sample
    // that could be inflated, and ReadBuffer, which needs its whole count, raises EReadError.
    Bytes.resize(Bytes.size() / 2);
    TMemoryStream Source;
    Append(Source, Bytes);
    Source.SetPosition(0);
    TZDecompressionStream Unpacked(&Source);
    const std::string Got = ReadText(Unpacked, 20000);
    EXPECT_LT(Got.size(), 20000u);
    EXPECT_EQ(Got, Sample().substr(0, Got.size()));
    char Byte;
    EXPECT_THROW(Unpacked.ReadBuffer(&Byte, 1), EReadError);
}

TEST(ZInflateStream, EveryRefillIsReported)
{
    std::string Big;
    for (int I = 0; I < 200000; ++I)
        Big += char(I * 2654435761u >> 24);
    TMemoryStream Source;
    Append(Source, Compressed(Big));
    Source.SetPosition(0);
    TZDecompressionStream Unpacked(&Source);
    int Refills = 0;
    Unpacked.OnProgress = [&](TObject* Sender) {
        // The stream passes itself as the sender.
        EXPECT_EQ(Sender, &Unpacked);
        ++Refills;
    };
    EXPECT_EQ(ReadText(Unpacked, int32_t(Big.size())), Big);
    // One report is expected for each 65536-byte chunk of source, rounded up. For example, a
    // 150000-byte source gives (150000+65535)/65536 = 3.
    EXPECT_EQ(Refills, int((Source.Size() + 65535) / 65536));
}
