/*
 * Tests the shell item-id list helpers and the desktop shell folder that the skin engine's
 * start-up makes. MakeIdList builds lists byte by byte in blocks from AllocIdList, and BytesOf
 * reads them back whole, so sizes, walks, copies and joins are checked against exact bytes. Each
 * folder test runs in ShellFolderTest, whose destructor calls FinalizeSkinEngine. A test that
 * calls InitializeSkinEngine therefore leaves no desktop folder and no OLE initialization behind
 * for the next test.
 */
#include "Components/skins/engine/skShellCtrls.h"

#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Components/skins/engine/kSkinEngine.h"

namespace {
// An item-id list built from item sizes: each item's bytes after its size field count up
// from its first byte value, so that lists differ in content as well as in size.
TIdListPtr MakeIdList(const std::vector<uint16_t>& ItemSizes, uint8_t First = 1)
{
    // Total starts with the two-byte terminator, and each item's Size already counts its own
    // two-byte size field: {20, 6} gives 2 + 20 + 6 = 28 bytes.
    size_t Total = sizeof(uint16_t);
    for (uint16_t Size : ItemSizes)
        Total += Size;
    // AllocIdList hands back zero-filled memory (AFreshListIsZeroFilled checks it), so the last
    // two bytes already form the terminator and are never written here.
    TIdListPtr List(AllocIdList(Total));
    auto* Bytes = reinterpret_cast<uint8_t*>(List.get());
    uint8_t Value = First;
    for (uint16_t Size : ItemSizes) {
        std::memcpy(Bytes, &Size, sizeof(Size));
        // Value keeps counting across items, so {20, 6} from 1 fills the first item's 18 content
        // bytes with 1 to 18 and the second's 4 with 19 to 22.
        for (uint16_t I = sizeof(Size); I < Size; ++I)
            Bytes[I] = Value++;
        Bytes += Size;
    }
    return List;
}

// IdListSize includes the terminator, so two lists compare equal only if every byte matches, the
// ending included.
std::vector<uint8_t> BytesOf(LPCITEMIDLIST List)
{
    auto* Bytes = reinterpret_cast<const uint8_t*>(List);
    return {Bytes, Bytes + IdListSize(List)};
}

// OleInitialize returns S_FALSE when OLE is already initialized on this thread. Any success is
// undone at once, so the probe leaves the thread's OLE count as it found it.
bool OleIsInitialized()
{
    HRESULT Result = OleInitialize(nullptr);
    if (SUCCEEDED(Result))
        OleUninitialize();
    return Result == S_FALSE;
}

struct ShellFolderTest : testing::Test {
    ~ShellFolderTest() override { FinalizeSkinEngine(); }
};
}

TEST(ShellIdLists, SizesCountEveryItemAndTheTerminator)
{
    struct TCase {
        std::vector<uint16_t> Items;
        size_t Size;
    };
    // Each size is 2 plus the item sizes, e.g. {4, 4, 9} gives 2 + 4 + 4 + 9 = 19. The empty list
    // is its terminator alone.
    const TCase Cases[] = {{{}, 2}, {{20}, 22}, {{20, 6}, 28}, {{4, 4, 9}, 19}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Items.size() << " items");
        TIdListPtr List = MakeIdList(Case.Items);
        EXPECT_EQ(IdListSize(List.get()), Case.Size);
        LPCITEMIDLIST Item = List.get();
        for (uint16_t Size : Case.Items) {
            // NextIdItem steps by the current item's own size field, so the distance between items
            // must equal that item's size.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(NextIdItem(Item)) - reinterpret_cast<const uint8_t*>(Item),
                      Size);
            Item = NextIdItem(Item);
        }
        // Once every item is walked, Item rests on the terminator, whose size field is 0.
        EXPECT_EQ(Item->mkid.cb, 0);
    }
    EXPECT_EQ(IdListSize(nullptr), 0u);
}

TEST(ShellIdLists, CopiesAndJoinsKeepTheBytes)
{
    TIdListPtr First = MakeIdList({20, 6}, 1);
    TIdListPtr Second = MakeIdList({5}, 100);
    TIdListPtr Copy(CopyIdList(First.get()));
    ASSERT_NE(Copy, nullptr);
    EXPECT_NE(Copy.get(), First.get());
    EXPECT_EQ(BytesOf(Copy.get()), BytesOf(First.get()));

    TIdListPtr Joined(JoinIdLists(First.get(), Second.get()));
    std::vector<uint8_t> Expected = BytesOf(First.get());
    // A join is First without its two-byte terminator followed by the whole of Second: 28 - 2 + 7
    // = 33 bytes.
    Expected.resize(Expected.size() - 2);
    std::vector<uint8_t> Tail = BytesOf(Second.get());
    Expected.insert(Expected.end(), Tail.begin(), Tail.end());
    EXPECT_EQ(BytesOf(Joined.get()), Expected);
    EXPECT_EQ(IdListSize(Joined.get()), 33u);

    // With no first list the join is still a new block, not Second itself.
    TIdListPtr Alone(JoinIdLists(nullptr, Second.get()));
    EXPECT_NE(Alone.get(), Second.get());
    EXPECT_EQ(BytesOf(Alone.get()), BytesOf(Second.get()));
}

// A missing list is the empty one: what is made from it still ends in a terminator that
// the shell's allocator really holds.
TEST(ShellIdLists, AMissingListCountsAsTheEmptyOne)
{
    IMalloc* Allocator = nullptr;
    // The shell's allocator is the task allocator.
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &Allocator), S_OK);
    TIdListPtr First = MakeIdList({20, 6}, 1);
    TIdListPtr Joined(JoinIdLists(First.get(), nullptr));
    ASSERT_NE(Joined, nullptr);
    // GetSize reports the block the task allocator holds. That block may be larger than requested,
    // hence the lower bounds 28 and 2.
    EXPECT_GE(Allocator->GetSize(Joined.get()), 28u);
    EXPECT_EQ(BytesOf(Joined.get()), BytesOf(First.get()));
    TIdListPtr Neither(JoinIdLists(nullptr, nullptr));
    ASSERT_NE(Neither, nullptr);
    EXPECT_GE(Allocator->GetSize(Neither.get()), 2u);
    EXPECT_EQ(IdListSize(Neither.get()), 2u);
    // Copying a null list gives null, while joining two null lists gives an empty list.
    EXPECT_EQ(CopyIdList(nullptr), nullptr);
    Allocator->Release();
}

TEST(ShellIdLists, AFreshListIsZeroFilled)
{
    TIdListPtr List(AllocIdList(12));
    auto* Bytes = reinterpret_cast<const uint8_t*>(List.get());
    EXPECT_EQ(std::vector<uint8_t>(Bytes, Bytes + 12), std::vector<uint8_t>(12, 0));
}

TEST(ShellIdLists, AFailedCallRaisesTheOleErrorWithItsCode)
{
    // Every success code passes, S_FALSE included; only a failure code raises EOleSysError.
    EXPECT_NO_THROW(OleCheck(S_OK));
    EXPECT_NO_THROW(OleCheck(S_FALSE));
    try {
        OleCheck(E_OUTOFMEMORY);
        FAIL() << "no exception";
    } catch (const EOleSysError& Error) {
        EXPECT_EQ(Error.ErrorCode(), E_OUTOFMEMORY);
        EXPECT_FALSE(Error.Message().empty());
    }
}

TEST_F(ShellFolderTest, StartUpMakesTheDesktopFolderAndShutDownFreesItWithOleBalanced)
{
    // The fixture's earlier cleanup is what lets these preconditions hold at the start.
    ASSERT_EQ(DesktopFolder, nullptr);
    ASSERT_FALSE(OleIsInitialized());
    InitializeSkinEngine();
    ASSERT_NE(DesktopFolder, nullptr);
    EXPECT_EQ(DesktopFolder->Parent(), nullptr);
    EXPECT_EQ(DesktopFolder->Level(), 0);
    EXPECT_NE(DesktopFolder->ShellFolder(), nullptr);
    EXPECT_EQ(DesktopFolder->Details()->Count(), 0);
    TIdListPtr Desktop(GetDesktopIdList());
    // The desktop's relative and absolute lists are both the list GetDesktopIdList returns.
    EXPECT_EQ(BytesOf(DesktopFolder->RelativeIdList()), BytesOf(Desktop.get()));
    EXPECT_EQ(BytesOf(DesktopFolder->AbsoluteIdList()), BytesOf(Desktop.get()));
    EXPECT_NE(ShellFoldersLock(), nullptr);

    // The fixture's destructor calls FinalizeSkinEngine again afterwards, on an engine already
    // finalized here.
    FinalizeSkinEngine();
    EXPECT_EQ(DesktopFolder, nullptr);
    EXPECT_EQ(ShellFoldersLock(), nullptr);
    EXPECT_FALSE(OleIsInitialized());
}

TEST_F(ShellFolderTest, AFolderCountsTheAncestorsAboveItsParentAndJoinsTheirLists)
{
    InitializeSkinEngine();
    TIdListPtr Item = MakeIdList({8}, 1);
    TIdListPtr SubItem = MakeIdList({6}, 50);
    // A folder made with a null parent gets DesktopFolder as its Parent, yet its Level is 0 like
    // the desktop's. Each step below it adds one.
    auto* Top = New<TskShellFolder>(nullptr, DesktopFolder->ShellFolder(), Item.get());
    auto* Child = New<TskShellFolder>(Top, DesktopFolder->ShellFolder(), SubItem.get());
    auto* Grandchild = New<TskShellFolder>(Child, DesktopFolder->ShellFolder(), SubItem.get());

    EXPECT_EQ(Top->Parent(), DesktopFolder);
    EXPECT_EQ(Child->Parent(), Top);
    EXPECT_EQ(Top->Level(), 0);
    EXPECT_EQ(Child->Level(), 1);
    EXPECT_EQ(Grandchild->Level(), 2);
    EXPECT_EQ(BytesOf(Child->RelativeIdList()), BytesOf(SubItem.get()));
    // A child's absolute list is its parent's absolute list joined with its own relative list,
    // checked at both depths below.
    TIdListPtr Expected(JoinIdLists(Top->AbsoluteIdList(), SubItem.get()));
    EXPECT_EQ(BytesOf(Child->AbsoluteIdList()), BytesOf(Expected.get()));
    TIdListPtr TopExpected(JoinIdLists(DesktopFolder->AbsoluteIdList(), Item.get()));
    EXPECT_EQ(BytesOf(Top->AbsoluteIdList()), BytesOf(TopExpected.get()));

    // The folders are freed from the deepest up.
    Grandchild->Free();
    Child->Free();
    Top->Free();
}
