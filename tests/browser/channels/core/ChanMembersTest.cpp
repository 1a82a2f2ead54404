/*
 * Tests TChanMembers, a channel set whose Entries() come out in ascending channel order while
 * Order() keeps the order of addition, with a capacity that SetCapacity can lower. The
 * stored-block tests write the set with a TSWriter into a memory stream and read it back with a
 * TSReader. They compare the result against golden bytes that the carrying object's tests also
 * read. Each malformed block must raise EReadError and leave the set exactly as it was.
 */
#include "browser/channels/core/ChanMembers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Streams.h"
#include "tests/browser/channels/core/ChanMembersGolden.h"

namespace {

// Objects come from New<>, so owning pointers release them through TObjectDeleter.
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// Collects channel numbers in Entries() order, so comparing the result with an ascending vector
// checks the sort.
std::vector<uint16_t> Channels(const TChanMembers& M)
{
    std::vector<uint16_t> S;
    for (const TChanEntry& E : M.Entries())
        S.push_back(E.Channel);
    return S;
}

std::vector<uint16_t> OrderOf(const TChanMembers& M)
{
    return std::vector<uint16_t>(M.Order().begin(), M.Order().end());
}

TEST(ChanMembersTest, EntriesAscendAndOrderKeepsAddition)
{
    TChanMembers M(16);
    M.Add(7, 0);
    M.Add(3, 0);
    M.Add(5, 0);
    // Removing 3 must drop it from both views: Entries() becomes 5, 7 and Order() becomes 7, 5,
    // the addition order of the survivors.
    M.Remove(3);
    EXPECT_EQ(Channels(M), (std::vector<uint16_t>{5, 7}));
    EXPECT_EQ(OrderOf(M), (std::vector<uint16_t>{7, 5}));
    EXPECT_FALSE(M.Contains(3));
    EXPECT_TRUE(M.Contains(7));
    EXPECT_EQ(M.CountText(), "2 Channels");
}

TEST(ChanMembersTest, LoweringCapacityDropsMembersAbove)
{
    TChanMembers M(16);
    for (uint16_t Ch : {2, 12, 9, 15})
        M.Add(Ch, 0);
    // Capacity 10 drops 12 and 15, which lie above it, from both views; raising it back to 16
    // below does not restore them.
    M.SetCapacity(10);
    EXPECT_EQ(Channels(M), (std::vector<uint16_t>{2, 9}));
    EXPECT_EQ(OrderOf(M), (std::vector<uint16_t>{2, 9}));
    EXPECT_FALSE(M.Contains(12));
    M.SetCapacity(16);
    EXPECT_FALSE(M.Contains(12));
    EXPECT_FALSE(M.Contains(15));
}

// ---- Stored block ----

TBytes Stored(const TChanMembers& M)
{
    // Flush moves the writer's buffered bytes into the stream, and the writer's scope ends before
    // the stream's memory is copied out.
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, 0, StreamVersion));
        Writer->SetKeepStream(true);
        M.StoreBlock(*Writer);
        Writer->Flush();
    }
    return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
}

void LoadInto(TChanMembers& M, const TBytes& Bytes)
{
    auto* Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    // Rewinds after writing so the reader starts at the first byte.
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream, FilerBufSize, 0, StreamVersion));
    M.LoadBlock(*Reader);
}

TEST(ChanMembersStoredBlock, GoldenBytes)
{
    // Even an empty set stores eight bytes.
    TChanMembers Empty(512);
    EXPECT_EQ(Stored(Empty), (TBytes{0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}));

    TChanMembers Three(16);
    Three.Add(7, 0x11);
    Three.Add(3, 0x22);
    Three.Add(5, 0x33);
    EXPECT_EQ(Stored(Three), ThreeMembers);
}

TEST(ChanMembersStoredBlock, LoadRestoresMembersAndWritesTheSameBytes)
{
    // The capacity of 4 is replaced by the block's 16, which is why channel 7 loads; storing again
    // yields the same bytes, so entries, levels and addition order all survive.
    TChanMembers M(4);
    LoadInto(M, ThreeMembers);
    EXPECT_EQ(M.MaxChannels(), 16);
    EXPECT_TRUE(M.Contains(3));
    EXPECT_TRUE(M.Contains(7));
    EXPECT_FALSE(M.Contains(4));
    EXPECT_EQ(Stored(M), ThreeMembers);
}

// Returns a copy of B with the given bytes written from At onward; At plus their count must stay
// within B.
TBytes Patched(TBytes B, size_t At, std::initializer_list<uint8_t> Bytes)
{
    std::copy(Bytes.begin(), Bytes.end(), B.begin() + static_cast<ptrdiff_t>(At));
    return B;
}

TEST(ChanMembersStoredBlock, MalformedBlocksAreRefusedWholly)
{
    // Each case is the golden block with one spot overwritten or its tail cut off, and the name
    // says which rule it breaks.
    const struct {
        const char* Name;
        TBytes Bytes;
    } Cases[] = {
        {"NegativeCount", Patched(ThreeMembers, 4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"CountAboveCapacity", Patched(ThreeMembers, 2, {0x02, 0x00})},
        {"EntriesNotAscending", Patched(ThreeMembers, 8, {0x05, 0x00, 0x22, 0x03})},
        {"EntriesRepeated", Patched(ThreeMembers, 11, {0x03})},
        {"ChannelZero", Patched(ThreeMembers, 8, {0x00, 0x00})},
        {"ChannelAboveCapacity", Patched(ThreeMembers, 14, {0x11, 0x00})},
        {"OrderOfAnotherSet", Patched(ThreeMembers, 21, {0x04, 0x00})},
        {"OrderRepeated", Patched(ThreeMembers, 21, {0x07, 0x00})},
        {"TooFewBytes", TBytes(ThreeMembers.begin(), ThreeMembers.end() - 1)},
        {"HeaderCut", TBytes(ThreeMembers.begin(), ThreeMembers.begin() + 6)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The set holds a member of its own, so a partly applied load would show as changed stored
        // bytes or a lost channel 2.
        TChanMembers M(8);
        M.Add(2, 0x44);
        const TBytes Before = Stored(M);
        try {
            LoadInto(M, C.Bytes);
            ADD_FAILURE() << "loaded";
        } catch (const EReadError& E) {
            EXPECT_STREQ(E.what(), "Stream read error");
        }
        // Refused wholly: capacity, members and order all store exactly as before.
        EXPECT_EQ(Stored(M), Before);
        EXPECT_TRUE(M.Contains(2));
    }
}

}  // namespace
