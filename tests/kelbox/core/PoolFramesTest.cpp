/*
 * Checks the pool datagram code: the run-length coder and decoder, the full, coded and partial
 * frames built for a block of levels, the sixteen multicast group addresses, and the parsing of
 * received frames. As the decode cases trace, a token with its top bit set repeats the next byte
 * as many times as its low seven bits say. Any other token copies that many following bytes. Sent
 * frames are compared with golden frames built by the shared test data, and a last test feeds each
 * kind of sent frame back to the parser.
 */
#include "kelbox/core/PoolFrames.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "tests/kelbox/PoolTestData.h"

namespace {

using namespace pooltest;

// Encodes into a buffer of RleBufferSize, so a coding longer than Limit is still seen in full. It
// returns the C bytes written and, when asked, passes the encoder's result out through Fits.
TBytes Encoded(const TBytes& Levels, int Limit, bool* Fits = nullptr)
{
    std::array<uint8_t, poolwire::RleBufferSize> Out{};
    uint16_t C = 0;
    const bool Result = PoolRleEncode(Levels, Out, C, Limit);
    if (Fits)
        *Fits = Result;
    return TBytes(Out.begin(), Out.begin() + C);
}

// ---- Run-length coding ----

struct TCodingCase {
    const char* Name;
    TBytes Levels;
    // The expected number of coded bytes.
    size_t C;
    std::string Head;   // the first coded bytes
};

class PoolRleCoding : public testing::TestWithParam<TCodingCase> {};

// The encoder reports success only when the coding is at most 512 bytes, yet it still writes a
// longer coding in full.
TEST_P(PoolRleCoding, CodesToGoldenBytesAndDecodesBack)
{
    const TCodingCase& Case = GetParam();
    bool Fits = false;
    const TBytes Coded = Encoded(Case.Levels, 512, &Fits);
    EXPECT_EQ(Coded.size(), Case.C);
    EXPECT_EQ(Fits, Case.C <= 512);
    EXPECT_EQ(HexText(Coded).substr(0, Case.Head.size()), Case.Head);

    std::array<uint8_t, 512> Back{};
    PoolRleDecode(Coded, Back);
    // 512 coded bytes read as plain levels: such a block must go out uncoded.
    EXPECT_EQ(TBytes(Back.begin(), Back.end()), Case.C == 512 ? Coded : Case.Levels);
}

// A run token takes the count PoolRleRunLength gives, which is one less than the equal bytes seen,
// so the last equal byte starts the next token. That is why 512 equal levels end in a run of 3 and
// a literal of 1, 12 bytes in all. Five literal counts add 5 to the ramp's 512 bytes. Each pair
// costs 4 bytes, so 256 pairs make 1024. Seven equal bytes give a run of 6, and the seventh opens
// the literal, which lands exactly on 512.
INSTANTIATE_TEST_SUITE_P(
    Table, PoolRleCoding,
    testing::Values(
        // Four runs of 127, one of 3, and the last level as a literal of its own.
        TCodingCase{"EqualLevels", Equal(512, 0x2A), 12, "ff2aff2aff2aff2a832a012a"},
        TCodingCase{"NoEqualNeighbours", Ramp(512), 517, "7f00010203"},
        // Each pair costs a run of one and a literal of one.
        TCodingCase{"AlternatingPairs", Pairs(512), 1024, "8100010081010101810201028103"},
        TCodingCase{"SevenEqualThenNone", CodedInto512(), 512, "8600" "7f000708090a"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Each 127-byte literal costs one count byte, so the counts sit 128 apart at 0, 128, 256 and 384.
// The last 4 levels follow a count of 4 at byte 512, and because the ramp wraps they are fc to ff.
TEST(PoolFramesTest, LiteralsOfNoEqualNeighboursAreCutAt127)
{
    const TBytes Coded = Encoded(Ramp(512), 512);
    ASSERT_EQ(Coded.size(), 517u);
    EXPECT_EQ(Coded[0], 127);
    EXPECT_EQ(Coded[128], 127);
    EXPECT_EQ(Coded[256], 127);
    EXPECT_EQ(Coded[384], 127);
    EXPECT_EQ(Coded[512], 4);
    EXPECT_EQ(HexText(TBytes(Coded.begin() + 512, Coded.end())), "04fcfdfeff");
}

// PoolRleRunLength counts the bytes after the first that equal it, up to 127, so a single byte, or
// a first byte unlike the second, gives 0. PoolRleLiteralLength counts bytes up to the first one
// that equals its successor, also up to 127, so {1, 2, 3, 3} gives 2 and a single byte gives 1.
TEST(PoolFramesTest, ScansStopAt127AndAtTheEnd)
{
    EXPECT_EQ(PoolRleRunLength(Equal(300, 1)), 127);
    EXPECT_EQ(PoolRleRunLength(Equal(4, 1)), 3);
    EXPECT_EQ(PoolRleRunLength(Equal(1, 1)), 0);
    EXPECT_EQ(PoolRleRunLength(TBytes{1, 2, 2}), 0);
    EXPECT_EQ(PoolRleLiteralLength(Ramp(300)), 127);
    EXPECT_EQ(PoolRleLiteralLength(TBytes{1, 2, 3, 3}), 2);
    EXPECT_EQ(PoolRleLiteralLength(TBytes{9}), 1);
}

// With an 8-byte output, the encoder writes a token only when the whole token fits. The 21-byte
// literal of a 20-level ramp leaves C at 0, while the pairs stop after two whole 4-byte pairs.
TEST(PoolFramesTest, EncoderNeverWritesPastItsOutput)
{
    std::array<uint8_t, 8> Small{};
    uint16_t C = 0;
    EXPECT_FALSE(PoolRleEncode(Ramp(20), Small, C, 512));
    EXPECT_EQ(C, 0) << "the literal of 20 levels does not fit";
    EXPECT_FALSE(PoolRleEncode(Pairs(20), Small, C, 512));
    EXPECT_EQ(HexText(TBytes(Small.begin(), Small.begin() + C)), "8100010081010101");
}

// Data is the hex fed to the decoder, and OutSize is the size of the output it decodes into.
struct TDecodeCase {
    const char* Name;
    std::string Data;
    size_t OutSize;
    std::string Levels;   // Out after decoding, which starts filled with ee
};

class PoolRleDecoding : public testing::TestWithParam<TDecodeCase> {};

// The decoder stops at the end of either the input or the output and leaves output bytes it does
// not reach as they were, which the ee filler makes visible.
TEST_P(PoolRleDecoding, TokensAreBoundedByInputAndOutput)
{
    const TDecodeCase& Case = GetParam();
    TBytes Out(Case.OutSize, 0xEE);
    PoolRleDecode(Unhex(Case.Data), Out);
    EXPECT_EQ(HexText(Out), Case.Levels);
}

// In RunAndLiteral, 83 repeats 05 three times and 02 copies aa bb. A token is cut short by
// whichever of input or output ends first, and a run token with no byte after it writes nothing.
// In EmptyTokens, the run of 0 still uses up its byte 09, so only 82 0a writes levels.
INSTANTIATE_TEST_SUITE_P(
    Table, PoolRleDecoding,
    testing::Values(TDecodeCase{"RunAndLiteral", "830502aabb", 6, "050505aabbee"},
                    TDecodeCase{"LiteralCutByTheInput", "050102", 4, "0102eeee"},
                    TDecodeCase{"RunWithoutItsByte", "0101" "83", 4, "01eeeeee"},
                    TDecodeCase{"RunCutByTheOutput", "ff07", 4, "07070707"},
                    TDecodeCase{"LiteralCutByTheOutput", "04010203040507", 2, "0102"},
                    TDecodeCase{"EmptyTokens", "00" "8009" "820a", 4, "0a0aeeee"},
                    TDecodeCase{"NoData", "", 2, "eeee"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Data of exactly 512 bytes is taken as levels, not read as tokens.
TEST(PoolFramesTest, DataOf512BytesArePlainLevels)
{
    const TBytes Plain = Pairs(512);
    TBytes Out(512, 0);
    PoolRleDecode(Plain, Out);
    EXPECT_EQ(Out, Plain);
}

// ---- Frames sent ----

TEST(PoolFramesTest, EqualLevelsGoAsA24ByteCodedFrame)
{
    // A coded frame is 10 header bytes, then the coded length as two bytes, low byte first (12
    // here), then the coded bytes: 10 + 2 + 12 = 24. Only the low byte 05 of universe 0x1305
    // appears in the header.
    const TBytes Frame = PoolFrame(0x21, 0x1305, 0, Equal(512, 0x2A), true);
    EXPECT_EQ(HexText(Frame), "0a002105000000000002"
                              "0c00"
                              "ff2aff2aff2aff2a832a012a");
}

struct TFullCase {
    const char* Name;
    TBytes Levels;
    bool Compress;
};

class PoolFullFrames : public testing::TestWithParam<TFullCase> {};

// Coding is used only when it is shorter than 512 bytes. A coding of 517, 1024 or exactly 512
// bytes, or no compression at all, gives the plain full frame. The start of 40 does not appear in
// that frame, and universe 0x0102 becomes 2.
TEST_P(PoolFullFrames, GoPlainWhenCodingDoesNotShortenOrIsNotWanted)
{
    const TFullCase& Case = GetParam();
    const TBytes Frame = PoolFrame(7, 0x0102, 40, Case.Levels, Case.Compress);
    EXPECT_EQ(Frame, FullFrame(7, 2, Case.Levels));
}

INSTANTIATE_TEST_SUITE_P(Table, PoolFullFrames,
                         testing::Values(TFullCase{"NoEqualNeighbours", Ramp(512), true},
                                         TFullCase{"AlternatingPairs", Pairs(512), true},
                                         TFullCase{"CodedIntoExactly512", CodedInto512(), true},
                                         TFullCase{"NotCompressed", Equal(512, 1), false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Any level count other than 512 makes a partial frame, whatever the compress flag says. After six
// header bytes come the start and the count, two bytes each with the low byte first, then the
// levels: start 10 and three levels give 0a 00 03 00.
TEST(PoolFramesTest, AnyOtherCountGoesAsAPartialFrame)
{
    EXPECT_EQ(HexText(PoolFrame(3, 4, 10, TBytes{9, 8, 7}, true)), "090003040001"
                                                                   "0a00"
                                                                   "0300"
                                                                   "090807");
    EXPECT_EQ(HexText(PoolFrame(3, 4, 0, TBytes{}, true)), "09000304000100000000");
    EXPECT_EQ(PoolFrame(3, 4, 1, Ramp(511), false), PartialFrame(3, 4, 1, Ramp(511)));
}

// More than 512 levels give an empty datagram instead of a frame.
TEST(PoolFramesTest, MoreThan512LevelsMakeNoFrame)
{
    EXPECT_TRUE(PoolFrame(0, 0, 0, Equal(513, 0), true).empty());
}

TEST(PoolFramesTest, GroupsMapOntoSixteenAddresses)
{
    EXPECT_EQ(PoolGroupText(0), "237.1.2.1");
    EXPECT_EQ(PoolGroupText(15), "237.1.2.16");
    EXPECT_EQ(PoolGroupAddress(PoolGroupIndex(17)), 237u | 1u << 8 | 2u << 16 | 2u << 24);
    EXPECT_EQ(PoolGroupText(PoolGroupIndex(17)), "237.1.2.2");
}

// ---- Frames received ----

struct TReceiveCase {
    const char* Name;
    TBytes Datagram;
    bool Taken;
    TBytes Levels;
};

// A coded frame that covers fewer than 512 levels leaves the rest at zero, so expected levels are
// padded with zeros to 512.
TBytes Padded(TBytes Levels)
{
    Levels.resize(512, 0);
    return Levels;
}

class PoolReceivedFrames : public testing::TestWithParam<TReceiveCase> {};

// The group comes from byte 2 of the datagram and the universe from byte 3.
TEST_P(PoolReceivedFrames, OnlyWholeFramesAreTaken)
{
    const TReceiveCase& Case = GetParam();
    auto F = ParsePoolFrame(Case.Datagram);
    ASSERT_EQ(F.has_value(), Case.Taken);
    if (!F)
        return;
    EXPECT_EQ(F->Group, Case.Datagram[2]);
    EXPECT_EQ(F->Universe, Case.Datagram[3]);
    EXPECT_EQ(TBytes(F->Levels.begin(), F->Levels.end()), Case.Levels);
}

TBytes Truncated(TBytes B, size_t Size)
{
    B.resize(Size);
    return B;
}

// A coded frame whose length field claims more than the datagram holds.
TBytes Overlong()
{
    TBytes B = RleFrame(1, 1, Unhex("ff2aff2a"));
    // Byte 10 is the low byte of the coded length, and 5 claims one byte more than the four that
    // follow.
    B[10] = 5;
    return B;
}

// A full frame must be whole (516 bytes is too few) but may carry extra bytes, and FullFrame's
// extra argument of 1 is still taken. Coded data e4 09 is one run of 100 nines, a coded frame with
// no data gives all zeros, and 512 coded bytes are taken as plain levels. Datagrams cut below the
// 12-byte coded header are refused, as are partial frames and those starting 04 00 or 03 01.
INSTANTIATE_TEST_SUITE_P(
    Table, PoolReceivedFrames,
    testing::Values(
        TReceiveCase{"Full", FullFrame(1, 2, Ramp(512)), true, Ramp(512)},
        TReceiveCase{"FullFromPort1", FullFrame(1, 2, Ramp(512), 1), true, Ramp(512)},
        TReceiveCase{"FullOf516Bytes", Truncated(FullFrame(1, 2, Ramp(512)), 516), false, {}},
        TReceiveCase{"FullWithBytesBeyond", FullFrame(1, 2, Ramp(512)) + TBytes{1, 2, 3}, true, Ramp(512)},
        TReceiveCase{"Coded", RleFrame(17, 3, Unhex("ff2aff2aff2aff2a832a012a")), true, Equal(512, 0x2A)},
        TReceiveCase{"CodedCovering100Levels", RleFrame(1, 2, Unhex("e409")), true, Padded(Equal(100, 9))},
        TReceiveCase{"CodedOfNoData", RleFrame(1, 2, {}), true, Equal(512, 0)},
        TReceiveCase{"CodedPlain512", RleFrame(1, 2, Pairs(512)), true, Pairs(512)},
        TReceiveCase{"CodedLengthBeyondTheDatagram", Overlong(), false, {}},
        TReceiveCase{"CodedShorterThanItsHeader", Truncated(RleFrame(1, 2, {}), 11), false, {}},
        TReceiveCase{"ShortDatagram", TBytes{3, 0}, false, {}},
        TReceiveCase{"Empty", TBytes{}, false, {}},
        TReceiveCase{"Partial", PartialFrame(1, 2, 0, Ramp(20)), false, {}},
        TReceiveCase{"OtherOpcode", TBytes{4, 0} + Ramp(515), false, {}},
        TReceiveCase{"OpcodeHighByte", TBytes{3, 1} + Ramp(515), false, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Each frame the sender makes from 512 levels, coded or full, parses back to the same levels.
TEST(PoolFramesTest, FramesTheSenderMakesAreTakenBack)
{
    for (const TBytes& Levels : {Equal(512, 0), Ramp(512), Pairs(512), CodedInto512()}) {
        const auto F = ParsePoolFrame(PoolFrame(5, 6, 0, Levels, true));
        ASSERT_TRUE(F);
        EXPECT_EQ(TBytes(F->Levels.begin(), F->Levels.end()), Levels);
    }
}

} // namespace
