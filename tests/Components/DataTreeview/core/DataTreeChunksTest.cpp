/*
 * Tests the tree stream format: the byte layouts of the identifier and of the base, caption and
 * user-data chunks, the chunk reader on well-formed and malformed input, and the clipboard payload
 * blocks. Streams are built by hand from small chunk helpers and then loaded by a walker that
 * calls ReadStreamStart once and ExpectNodeRecord before each ReadNodeRecord, reading the children
 * while the base chunk is handled. Malformed input is judged by the help context of the
 * EDataTreeError it raises.
 */
#include "Components/DataTreeview/core/DataTreeChunks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/core/DataTreeCore.h"
#include "tests/support/HexBytes.h"

namespace {

// A chunk is its 32-bit type, then its 32-bit body size, then the body.
TBytes Chunk(int32_t Type, const TBytes& Body)
{
    return Join({U32(static_cast<uint32_t>(Type)), U32(static_cast<uint32_t>(Body.size())), Body});
}

// Builds a base body in the 17-byte layout that BaseChunkBodyKeepsOnlyTheStoredStates checks. It
// holds the child count, node height 18, two state bytes, the byte 50, the check state, the check
// type and four zero bytes.
TBytes BaseBody(uint32_t ChildCount, uint16_t States = 0x80, uint8_t CheckState = 0, uint8_t CheckType = 0)
{
    return Join({U32(ChildCount), U32(18), {uint8_t(States), uint8_t(States >> 8), 50, CheckState, CheckType},
                 U32(0)});
}

// A record whose base chunk holds the records of Children.
TBytes Record(const std::vector<TBytes>& Children = {}, const TBytes& Extra = {})
{
    // Children go inside the base chunk after its body, so the size fields of the base and anchor
    // chunks cover the whole subtree. Extra chunks follow the base chunk within the anchor.
    TBytes Base = BaseBody(static_cast<uint32_t>(Children.size()));
    for (const TBytes& Child : Children)
        Base = Join({Base, Child});
    return Chunk(treestream::AnchorChunk, Join({Chunk(treestream::BaseChunk, Base), Extra}));
}

TBytes StreamOf(const std::vector<TBytes>& Records, uint32_t Count)
{
    // The identifier, then a record count that need not match the records appended, as
    // CountBeyondTheRecords uses.
    TBytes Result = BytesFromHex("4520 5600 5400 0200 2000 4620");
    Result = Join({Result, U32(Count)});
    for (const TBytes& R : Records)
        Result = Join({Result, R});
    return Result;
}

// What a record loads as: the parts the reader hands out.
struct TLoadedNode {
    treestream::TBaseChunkData Base;
    std::wstring Caption;
    TBytes UserData;
    std::vector<TLoadedNode> Children;
};

void LoadNode(treestream::TChunkReader& Reader, TLoadedNode& Node, size_t UserBytesToRead)
{
    // Chunk types with no case here, such as 77, are passed over. The reader tests show the next
    // record is still found whether a handler reads less or more than the chunk holds.
    Reader.ReadNodeRecord([&](const treestream::TChunkHeader& Chunk) {
        switch (Chunk.ChunkType) {
        case treestream::BaseChunk:
            Node.Base = Reader.ReadBaseChunk(Chunk.ChunkSize);
            // The loop trusts ChildCount, so the reader itself must raise once the announced
            // children run out, as in HugeChildCount.
            for (uint32_t I = 0; I < Node.Base.ChildCount; ++I) {
                Reader.ExpectNodeRecord();
                Node.Children.emplace_back();
                LoadNode(Reader, Node.Children.back(), UserBytesToRead);
            }
            break;
        case treestream::CaptionChunk:
            Node.Caption = Reader.ReadCaption(Chunk.ChunkSize);
            break;
        case treestream::UserDataChunk:
            // Asks for UserBytesToRead bytes whatever the chunk size, then shrinks the buffer to
            // what Read returned.
            Node.UserData.resize(UserBytesToRead);
            Node.UserData.resize(static_cast<size_t>(
                Reader.Stream()->Read(Node.UserData.data(), static_cast<int32_t>(UserBytesToRead))));
            break;
        }
    });
}

std::vector<TLoadedNode> Load(const TBytes& Bytes, size_t UserBytesToRead = 0)
{
    TReadOnlyMemoryStream Stream(Bytes);
    const treestream::TStreamStart Start = treestream::ReadStreamStart(&Stream);
    treestream::TChunkReader Reader(&Stream, Start.Version);
    std::vector<TLoadedNode> Nodes;
    // Stops at RecordCount or at the end of the data, whichever comes first.
    // Version1LoadsUntilTheDataEnds puts no count after the identifier, so there the end of the
    // data ends the loop.
    for (uint64_t I = 0; I < Start.RecordCount && Reader.Remaining() > 0; ++I) {
        Reader.ExpectNodeRecord();
        Nodes.emplace_back();
        LoadNode(Reader, Nodes.back(), UserBytesToRead);
    }
    return Nodes;
}

int HelpContextOfLoad(const TBytes& Bytes)
{
    // Returns the help context of the EDataTreeError raised, or 0 when the whole load succeeds;
    // other exceptions pass through.
    try {
        Load(Bytes);
    } catch (const EDataTreeError& E) {
        return E.HelpContext();
    }
    return 0;
}

TEST(TreeStreamLayout, IdentifierNamesItsVersion)
{
    uint8_t Bytes[treestream::IdentifierSize];
    treestream::PutIdentifier(Bytes, 2);
    EXPECT_EQ(TBytes(Bytes, Bytes + 12), BytesFromHex("4520 5600 5400 0200 2000 4620"));
    EXPECT_EQ(treestream::IdentifierVersion(Bytes), 2);
}

TEST(TreeStreamLayout, BaseChunkBodyKeepsOnlyTheStoredStates)
{
    // States 0xFFFF comes back as E9DD, keeping only the stored bits, while the node height
    // 0x12345 is written whole in four bytes.
    treestream::TBaseChunkData Data{3, 0x12345, 0xFFFF, 50, 2, 4};
    uint8_t Bytes[treestream::BaseChunkBodySize];
    treestream::PutBaseChunk(Bytes, Data);
    EXPECT_EQ(TBytes(Bytes, Bytes + 17), BytesFromHex("03000000 45230100 E9DD 32 02 04 00000000"));
}

struct TVersion1Case {
    const char* Name;
    uint8_t OldStates;
    uint16_t States;
};

class Version1StatesTest : public testing::TestWithParam<TVersion1Case> {};

TEST_P(Version1StatesTest, EveryNodeIsVisibleAndBit7MeansSelected)
{
    // A version 1 body has a single state byte and no trailing four bytes after the check type.
    const TBytes Body = Join({U32(0), U32(20), {GetParam().OldStates, 50, 2, 1}});
    const treestream::TBaseChunkData Data = treestream::GetBaseChunk(Body, 1);
    EXPECT_EQ(Data.States, GetParam().States);
    EXPECT_EQ(Data.NodeHeight, 20u);
    EXPECT_EQ(Data.CheckState, 2);
    EXPECT_EQ(Data.CheckType, 1);
}

// Every node gains 0x80, and an old 0x80 bit moves to 0x100: 0x21 gives 0xA1, and 0x81 gives
// 0x181.
INSTANTIATE_TEST_SUITE_P(Cases, Version1StatesTest,
                         testing::Values(TVersion1Case{"Plain", 0x21, 0xA1}, TVersion1Case{"Bit7", 0x81, 0x181}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TreeStreamLayout, CaptionChunkIsUtf16WithoutTerminator)
{
    TMemoryStream Stream;
    // Three UTF-16 code units give a size of 6, and no terminating zero follows.
    treestream::WriteCaptionChunk(&Stream, L"Ab\u20AC");
    EXPECT_EQ(TBytes(Stream.Memory(), Stream.Memory() + Stream.Size()),
              BytesFromHex("03000000 06000000 4100 6200 AC20"));
}

TEST(TreeStreamLayout, AnEmptyUserChunkIsTakenBack)
{
    TMemoryStream Stream;
    treestream::WriteUInt32(&Stream, 7);
    const int64_t Start = treestream::BeginChunk(&Stream, treestream::UserDataChunk);
    // Nothing was written since BeginChunk, so the header is taken off again, and the stream is
    // back at 4 bytes.
    treestream::FinishOrDropChunk(&Stream, Start);
    EXPECT_EQ(Stream.Size(), 4);
    EXPECT_EQ(Stream.Position(), 4);

    const int64_t Again = treestream::BeginChunk(&Stream, treestream::UserDataChunk);
    treestream::WriteUInt32(&Stream, 9);
    // This time the body has 4 bytes, so the header stays with its size field filled in.
    treestream::FinishOrDropChunk(&Stream, Again);
    EXPECT_EQ(TBytes(Stream.Memory(), Stream.Memory() + Stream.Size()),
              BytesFromHex("07000000 04000000 04000000 09000000"));
}

TEST(TreeStreamReader, LoadsNestedRecordsCaptionsAndUserData)
{
    const TBytes Caption = Chunk(treestream::CaptionChunk, BytesFromHex("4E00 6F00"));
    const TBytes User = Chunk(treestream::UserDataChunk, BytesFromHex("AABBCCDD"));
    const TBytes Unknown = Chunk(77, BytesFromHex("0102"));
    // The first record holds a child with a four-byte user chunk, plus an unknown chunk 77 before
    // its caption; the second record is empty.
    const TBytes Bytes = StreamOf({Record({Record({}, User)}, Join({Unknown, Caption})), Record()}, 2);

    const std::vector<TLoadedNode> Nodes = Load(Bytes, 2);
    ASSERT_EQ(Nodes.size(), 2u);
    EXPECT_EQ(Nodes[0].Caption, L"No");
    ASSERT_EQ(Nodes[0].Children.size(), 1u);
    // Reading stopped halfway through the user data; the next record was still found.
    EXPECT_EQ(Nodes[0].Children[0].UserData, BytesFromHex("AABB"));
    EXPECT_TRUE(Nodes[1].Children.empty());
}

TEST(TreeStreamReader, ACaptionOfAnOddSizeGivesItsWholeCharactersAndTheRestStillLoads)
{
    // Five bytes make two whole UTF-16 units and one odd byte, which is dropped.
    const TBytes Caption = Chunk(treestream::CaptionChunk, BytesFromHex("4100 4200 43"));
    const TBytes User = Chunk(treestream::UserDataChunk, BytesFromHex("AABB"));
    const TBytes Bytes = StreamOf({Record({}, Join({Caption, User})), Record()}, 2);
    const std::vector<TLoadedNode> Nodes = Load(Bytes, 2);
    ASSERT_EQ(Nodes.size(), 2u);
    EXPECT_EQ(Nodes[0].Caption, L"AB");
    EXPECT_EQ(Nodes[0].UserData, BytesFromHex("AABB"));
}

TEST(TreeStreamReader, DataReadBeyondAChunkIsGivenBack)
{
    const TBytes User = Chunk(treestream::UserDataChunk, BytesFromHex("AABB"));
    const TBytes Bytes = StreamOf({Record({}, User), Record()}, 2);
    // Asking 12 bytes of a 2-byte chunk reads into the next record, yet that record still loads.
    const std::vector<TLoadedNode> Nodes = Load(Bytes, 12);
    ASSERT_EQ(Nodes.size(), 2u);
    EXPECT_EQ(Nodes[0].UserData.size(), 12u);
}

TEST(TreeStreamReader, Version1LoadsUntilTheDataEnds)
{
    const TBytes Base1 = Join({U32(0), U32(18), {0x80, 50, 0, 0}});
    const TBytes Node = Chunk(treestream::AnchorChunk, Chunk(treestream::BaseChunk, Base1));
    const TBytes Bytes = Join({BytesFromHex("4520 5600 5400 0100 2000 4620"), Node, Node, Node});
    const std::vector<TLoadedNode> Nodes = Load(Bytes);
    ASSERT_EQ(Nodes.size(), 3u);
    EXPECT_EQ(Nodes[2].Base.States, 0x180);
}

struct THostileCase {
    const char* Name;
    TBytes Bytes;
    int HelpContext;
};

class HostileTreeStreamTest : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileTreeStreamTest, RaisesTheErrorOfItsKind)
{
    EXPECT_EQ(HelpContextOfLoad(GetParam().Bytes), GetParam().HelpContext);
}

// Builds Depth records nested one inside another; a Depth of 1 gives a single empty record.
TBytes DeepRecord(int Depth)
{
    TBytes Node = Record();
    for (int I = 1; I < Depth; ++I)
        Node = Record({Node});
    return Node;
}

// The identifier alone, with no record count after it.
const TBytes Id2 = BytesFromHex("4520 5600 5400 0200 2000 4620");

// The identifier cases change one 16-bit value at a time: the first, third and fifth are checked,
// the sixth is not, and version 3 is refused. The other cases break a record, by sizes reaching
// past the stream or past their enclosing chunk, a missing or wrong child, a short or out-of-range
// base body, or nesting one level past MaxNodeDepth. A child count of 0xFFFFFFFF fails as soon as
// the second child is missing. The cases expecting 0 must load without error.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileTreeStreamTest,
    testing::Values(
        THostileCase{"TooShort", BytesFromHex("4520 5600 5400 0200 2000"), treestream::hcNotEnoughData},
        THostileCase{"NoCount", Id2, treestream::hcNotEnoughData},
        THostileCase{"WrongFirstValue", BytesFromHex("4420 5600 5400 0200 2000 4620 00000000"),
                     treestream::hcWrongFormat},
        THostileCase{"WrongThirdValue", BytesFromHex("4520 5600 5500 0200 2000 4620 00000000"),
                     treestream::hcWrongFormat},
        THostileCase{"WrongFifthValue", BytesFromHex("4520 5600 5400 0200 2100 4620 00000000"),
                     treestream::hcWrongFormat},
        THostileCase{"SixthValueIsNotChecked", BytesFromHex("4520 5600 5400 0200 2000 0000 00000000"), 0},
        THostileCase{"Version3", BytesFromHex("4520 5600 5400 0300 2000 4620 00000000"), treestream::hcWrongVersion},
        THostileCase{"FirstChunkNotAnAnchor", StreamOf({Chunk(treestream::BaseChunk, BaseBody(0))}, 1),
                     treestream::hcAnchorMissing},
        THostileCase{"AnchorBeyondTheStream", Join({StreamOf({}, 1), U32(1), U32(1000), BaseBody(0)}),
                     treestream::hcNotEnoughData},
        THostileCase{"RecordCutShort", Join({StreamOf({}, 1), BytesFromHex("010000")}), treestream::hcNotEnoughData},
        THostileCase{"ChunkBeyondItsAnchor",
                     StreamOf({Chunk(treestream::AnchorChunk, Join({U32(4), U32(100), BytesFromHex("00")}))}, 1),
                     treestream::hcDataAfterEnd},
        THostileCase{"HeaderCutByItsAnchor", StreamOf({Chunk(treestream::AnchorChunk, BytesFromHex("020000"))}, 1),
                     treestream::hcDataAfterEnd},
        THostileCase{"AnnouncedChildMissing",
                     StreamOf({Chunk(treestream::AnchorChunk, Chunk(treestream::BaseChunk, BaseBody(1)))}, 1),
                     treestream::hcAnchorMissing},
        THostileCase{"HugeChildCount",
                     StreamOf({Chunk(treestream::AnchorChunk,
                                     Chunk(treestream::BaseChunk, Join({BaseBody(0xFFFFFFFF), Record()})))},
                              1),
                     treestream::hcAnchorMissing},
        THostileCase{
            "ChildReachesPastTheBaseChunk",
            StreamOf({Chunk(treestream::AnchorChunk,
                            Join({Chunk(treestream::BaseChunk, Join({BaseBody(1), U32(1), U32(33)})), TBytes(33, 0)}))},
                     1),
            treestream::hcDataAfterEnd},
        THostileCase{"ChildIsNoAnchor",
                     StreamOf({Chunk(treestream::AnchorChunk,
                                     Chunk(treestream::BaseChunk,
                                           Join({BaseBody(1), Chunk(treestream::UserDataChunk, {})})))},
                              1),
                     treestream::hcAnchorMissing},
        THostileCase{"BaseChunkTooShort",
                     StreamOf({Chunk(treestream::AnchorChunk, Chunk(treestream::BaseChunk, U32(0)))}, 1),
                     treestream::hcWrongFormat},
        THostileCase{"CheckStateOutOfRange",
                     StreamOf({Chunk(treestream::AnchorChunk, Chunk(treestream::BaseChunk, BaseBody(0, 0x80, 6)))}, 1),
                     treestream::hcWrongFormat},
        THostileCase{"CheckTypeOutOfRange",
                     StreamOf({Chunk(treestream::AnchorChunk, Chunk(treestream::BaseChunk, BaseBody(0, 0x80, 0, 5)))},
                              1),
                     treestream::hcWrongFormat},
        THostileCase{"OddCaption", StreamOf({Record({}, Chunk(treestream::CaptionChunk, BytesFromHex("410042")))}, 1),
                     0},
        THostileCase{"CaptionBeyondItsAnchor",
                     StreamOf({Chunk(treestream::AnchorChunk,
                                     Join({U32(treestream::CaptionChunk), U32(8), BytesFromHex("4100")}))},
                              1),
                     treestream::hcDataAfterEnd},
        THostileCase{"NestedTooDeeply", StreamOf({DeepRecord(treestream::MaxNodeDepth + 1)}, 1),
                     treestream::hcWrongFormat},
        THostileCase{"DeepestAllowed", StreamOf({DeepRecord(treestream::MaxNodeDepth)}, 1), 0},
        THostileCase{"CountBeyondTheRecords", StreamOf({Record()}, 1000), 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TreeClipboardPayloads, TreeDataIsCountedAndBounded)
{
    const TBytes Records = BytesFromHex("0102030405");
    TBytes Block(12, 0xEE);
    treestream::PutTreeData(Block, Records);
    // A 32-bit length, then the records; the rest of the block keeps its 0xEE filler.
    EXPECT_EQ(TBytes(Block.begin(), Block.begin() + 9), BytesFromHex("05000000 0102030405"));

    const auto Read = treestream::TreeDataRecords(Block);
    ASSERT_TRUE(Read);
    EXPECT_EQ(TBytes(Read->begin(), Read->end()), Records);
    // A length of 9 with only 5 bytes after it, and a block too short to hold a length, both give
    // nothing.
    EXPECT_FALSE(treestream::TreeDataRecords(BytesFromHex("09000000 0102030405")));
    EXPECT_FALSE(treestream::TreeDataRecords(BytesFromHex("0000")));
}

TEST(TreeClipboardPayloads, ReferenceHoldsProcessAndPointerSizedTree)
{
    uint8_t Block[treestream::ReferenceSize];
    treestream::PutReference(Block, {0x1234, 0x0102030405060708ull});
    // The process id is widened to 8 bytes and followed by the 8-byte tree value; 8 bytes alone
    // are rejected.
    EXPECT_EQ(TBytes(Block, Block + 16), BytesFromHex("34120000 00000000 0807060504030201"));
    const auto Reference = treestream::GetReference(TBytes(Block, Block + 16));
    ASSERT_TRUE(Reference);
    EXPECT_EQ(Reference->ProcessId, 0x1234u);
    EXPECT_EQ(Reference->Tree, 0x0102030405060708ull);
    EXPECT_FALSE(treestream::GetReference(BytesFromHex("34120000 00000000")));
}

TEST(ReadOnlyMemoryStream, ReadsAndRefusesWrites)
{
    const TBytes Data = BytesFromHex("0102030405");
    TReadOnlyMemoryStream Stream(Data);
    uint8_t Buffer[8] = {};
    Stream.Seek(3, soBeginning);
    // From position 3 only 2 of the 5 bytes remain, so Read returns 2.
    EXPECT_EQ(Stream.Read(Buffer, 8), 2);
    EXPECT_EQ(Buffer[0], 4);
    try {
        Stream.WriteBuffer(Buffer, 1);
        ADD_FAILURE() << "written";
    } catch (const EStreamError& E) {
        EXPECT_EQ(E.Message(), "Can't write to a read-only resource stream");
    }
}

}
