#include "tarnnet/core/UpdateRecords.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Streams.h"
#include "tarnobject/core/SObjects.h"

namespace {

using TBytes = std::vector<uint8_t>;

TBytes LE32(uint32_t V)
{
    return {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V >> 16),
            static_cast<uint8_t>(V >> 24)};
}

TBytes operator+(TBytes A, const TBytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// A record header: end position, class id, the reserved word, target id.
TBytes Header(uint32_t EndPos, uint32_t ClassId, uint32_t TargetId)
{
    return LE32(EndPos) + LE32(ClassId) + LE32(0xDEADBEEF) + LE32(TargetId);
}

// A reader over Bytes in the form of the data-record reader.
struct TRecordStream {
    explicit TRecordStream(const TBytes& Bytes)
    {
        Stream = New<TMemoryStream>();
        if (!Bytes.empty())
            Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        Stream->SetPosition(0);
        Reader = std::unique_ptr<TSReader, TObjectDeleter>(
            New<TSReader>(Stream, FilerBufSize, UpdateRecord::DataSubVersion, StreamVersion));
        Reader->SetNetFlag(true);
    }
    TMemoryStream* Stream;
    std::unique_ptr<TSReader, TObjectDeleter> Reader;
};

// Records the headers it is shown; takes the records whose target id is in Takes by
// reading BodyBytes of them, and raises for the target id Raises.
struct TTaker {
    std::vector<uint32_t> Takes;
    int BodyBytes = 0;
    uint32_t Raises = 0;
    std::vector<TUpdateRecordHeader> Seen;
    std::vector<int64_t> Positions;

    bool operator()(const TUpdateRecordHeader& H, TSReader& Reader)
    {
        Seen.push_back(H);
        Positions.push_back(Reader.GetPos());
        if (Raises != 0 && H.TargetId == Raises) {
            Reader.ReadByte();
            throw std::runtime_error("broken body");
        }
        for (uint32_t Id : Takes) {
            if (Id == H.TargetId) {
                for (int I = 0; I < BodyBytes; ++I)
                    Reader.ReadByte();
                return true;
            }
        }
        return false;
    }
    std::vector<uint32_t> TargetIds() const
    {
        std::vector<uint32_t> Ids;
        for (const TUpdateRecordHeader& H : Seen)
            Ids.push_back(H.TargetId);
        return Ids;
    }
};

void Walk(TRecordStream& S, TTaker& Taker, bool Guarded)
{
    WalkUpdateRecords(*S.Reader, std::ref(Taker), Guarded);
}

TEST(UpdateRecords, HeaderWordsAreReadLittleEndianInOrder)
{
    TRecordStream S(TBytes{0x14, 0, 0, 0, 0x66, 0, 0, 0, 1, 2, 3, 4, 0x39, 0x30, 0, 0, 0xAA});
    TUpdateRecordHeader H = ReadUpdateRecordHeader(*S.Reader);
    EXPECT_EQ(H.EndPos, 20u);
    EXPECT_EQ(H.ClassId, 102u);
    EXPECT_EQ(H.Reserved, 0x04030201u);
    EXPECT_EQ(H.TargetId, 12345u);
    EXPECT_EQ(S.Reader->GetPos(), UpdateRecord::BodyAt);
}

TEST(UpdateRecords, RecordsNobodyTakesAreSkippedOneByOneByTheirEndPosition)
{
    // Three records with bodies of 4, 1 and 8 bytes.
    const TBytes Bytes = Header(20, 102, 1) + TBytes{9, 9, 9, 9} + Header(37, 102, 2) + TBytes{7} +
                         Header(61, 102, 3) + TBytes(8, 5);
    TRecordStream S(Bytes);
    TTaker Taker;
    Walk(S, Taker, true);
    EXPECT_EQ(Taker.TargetIds(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Taker.Positions, (std::vector<int64_t>{16, 36, 53}));
    EXPECT_EQ(S.Reader->GetPos(), 61);
}

TEST(UpdateRecords, ATakenRecordIsNotRepositionedTheNextStartsWhereReadingStopped)
{
    // The first record claims to end at 40, but its target reads only 2 body bytes: the
    // next header follows right after them.
    const TBytes Bytes = Header(40, 102, 1) + TBytes{1, 2} + Header(39, 102, 2) + TBytes{3};
    TRecordStream S(Bytes);
    TTaker Taker;
    Taker.Takes = {1};
    Taker.BodyBytes = 2;
    Walk(S, Taker, true);
    EXPECT_EQ(Taker.TargetIds(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Taker.Positions[1], 34);
}

struct TStopCase {
    const char* Name;
    TBytes Bytes;
    std::vector<uint32_t> Seen;
};

class UpdateRecordStops : public testing::TestWithParam<TStopCase> {};

TEST_P(UpdateRecordStops, WalkEndsWithoutReadingFurther)
{
    TRecordStream S(GetParam().Bytes);
    TTaker Taker;
    Walk(S, Taker, true);
    EXPECT_EQ(Taker.TargetIds(), GetParam().Seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRecordStops,
    testing::Values(TStopCase{"EmptyStream", {}, {}},
                    TStopCase{"OnlyAHeader", Header(16, 102, 1), {}},
                    TStopCase{"ShortLastRecord", Header(17, 102, 1) + TBytes{0} + Header(40, 102, 2), {1}},
                    // EndPos 3 lies before the position after the header: the walk ends.
                    TStopCase{"EndPositionBehindTheReader", Header(3, 102, 1) + TBytes{0} + Header(34, 102, 2) + TBytes{0},
                              {1}},
                    TStopCase{"EndPositionZero", Header(0, 102, 1) + TBytes(20, 0), {1}},
                    TStopCase{"EndPositionBeyondTheStream", Header(0xFFFFFFF0u, 102, 1) + TBytes(20, 0), {1}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(UpdateRecords, GuardedWalkSkipsARecordWhoseTargetRaises)
{
    const TBytes Bytes = Header(20, 102, 7) + TBytes{1, 2, 3, 4} + Header(37, 102, 2) + TBytes{5};
    TRecordStream S(Bytes);
    TTaker Taker;
    Taker.Raises = 7;
    Walk(S, Taker, true);
    EXPECT_EQ(Taker.TargetIds(), (std::vector<uint32_t>{7, 2}));
}

TEST(UpdateRecords, ARaisingRecordThatPointsBackAtItselfEndsTheWalkInsteadOfRepeatingIt)
{
    // The second record's EndPos names its own start: seeking there would read it again
    // and again.
    const TBytes Bytes = Header(17, 102, 1) + TBytes{0} + Header(17, 102, 7) + TBytes(8, 0);
    TRecordStream S(Bytes);
    TTaker Taker;
    Taker.Raises = 7;
    Walk(S, Taker, true);
    EXPECT_EQ(Taker.TargetIds(), (std::vector<uint32_t>{1, 7}));
}

TEST(UpdateRecords, UnguardedWalkLetsTheFailureReachTheCaller)
{
    TRecordStream S(Header(20, 102, 7) + TBytes{1, 2, 3, 4});
    TTaker Taker;
    Taker.Raises = 7;
    EXPECT_THROW(Walk(S, Taker, false), std::runtime_error);
}

TEST(UpdateRecords, AStreamOfRandomHeadersAlwaysEnds)
{
    // Every header of a hostile stream either moves the walk on or ends it.
    TBytes Bytes;
    uint32_t Seed = 12345;
    for (int I = 0; I < 4096; ++I) {
        Seed = Seed * 1103515245u + 12345u;
        Bytes.push_back(static_cast<uint8_t>(Seed >> 16) % 48);
    }
    TRecordStream S(Bytes);
    TTaker Taker;
    Taker.Takes = {Bytes[12]};
    Taker.BodyBytes = 1;
    Walk(S, Taker, true);
    EXPECT_LE(Taker.Seen.size(), Bytes.size() / UpdateRecord::HeaderSize);
}

} // namespace
