// The stack of opaque items: order, limits, disposal and its stream form.
#include "Components/xc/core/XcDynLIFOBuffer.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/xc/XcTestBytes.h"

namespace {

// Items are zero-terminated texts in blocks of their own; the stack reports what it
// disposes of and sizes each item by its text.
class XcDynLIFOBuffer : public ::testing::Test {
protected:
    // Each disposed item is logged and then freed, because the stack hands items to this handler
    // instead of freeing them. The size handler counts the terminating zero, so "A" saves as 2
    // bytes.
    void SetUp() override
    {
        Stack.OnFreeItem = [this](TObject* Sender, void* Item) {
            EXPECT_EQ(Sender, &Stack);
            Disposed.push_back(static_cast<char*>(Item));
            std::free(Item);
        };
        Stack.OnGetItemSize = [](TObject*, void* Item, int32_t& Size) {
            Size = static_cast<int32_t>(std::strlen(static_cast<char*>(Item)) + 1);
        };
    }

    // A malloc block, the ownership that the free() calls in the handler and in the tests expect.
    static void* Block(const char* Text)
    {
        void* Item = std::malloc(std::strlen(Text) + 1);
        std::strcpy(static_cast<char*>(Item), Text);
        return Item;
    }

    // Expects every push to be accepted, so these calls only fill the stack and never test its
    // limit.
    void PushAll(std::initializer_list<const char*> Texts)
    {
        for (const char* Text : Texts)
            EXPECT_TRUE(Stack.Push(Block(Text)));
    }

    // Loads Bytes over a stack that holds only "old", and that has disposed of nothing yet.
    void LoadOverOld(const TBytes& Bytes)
    {
        // Clears first, so that "old" is the only item and any item disposed of during the load
        // shows up in Disposed.
        Stack.Clear();
        Disposed.clear();
        PushAll({"old"});
        TMemoryStream S;
        FillStream(S, Bytes);
        Stack.LoadFromStream(&S);
    }

    // Oldest first.
    std::vector<std::string> Held() const
    {
        // Walks the items from oldest to newest with a position, without removing any of them.
        std::vector<std::string> Texts;
        TXcBufferPosition Position;
        for (Stack.First(Position); !Stack.IsEnd(Position); Stack.Next(Position))
            Texts.push_back(static_cast<char*>(Stack.GetItem(Position)));
        return Texts;
    }

    // Before the stack: the stack's destructor still reports what it disposes of.
    std::vector<std::string> Disposed;
    TXcDynLIFOBuffer Stack;
};

using TTexts = std::vector<std::string>;

// Three items fill a limit of 3. When dropping the oldest, D is accepted and A is handed to the
// free handler. Otherwise Push returns false and D stays the test's to free.
TEST_F(XcDynLIFOBuffer, AFullStackDropsItsOldestOrRefusesTheNewItem)
{
    for (bool DropOldest : {true, false}) {
        SCOPED_TRACE(DropOldest);
        Stack.Clear();
        Disposed.clear();
        Stack.SetItemLimit(3);
        Stack.SetDropOldest(DropOldest);
        PushAll({"A", "B", "C"});
        EXPECT_TRUE(Stack.IsFull());
        void* D = Block("D");
        EXPECT_EQ(Stack.Push(D), DropOldest);
        EXPECT_EQ(Stack.ItemCount(), 3);
        if (DropOldest) {
            EXPECT_EQ(Held(), (TTexts{"B", "C", "D"}));
            EXPECT_EQ(Disposed, (TTexts{"A"}));
        } else {
            EXPECT_EQ(Held(), (TTexts{"A", "B", "C"}));
            EXPECT_TRUE(Disposed.empty());
            std::free(D);
        }
    }
}

// With room for one, each push disposes of the item already held, leaving only the last.
TEST_F(XcDynLIFOBuffer, ALimitOfOneClearsTheStackBeforeEachPush)
{
    Stack.SetItemLimit(1);
    PushAll({"A", "B", "C"});
    EXPECT_EQ(Held(), (TTexts{"C"}));
    EXPECT_EQ(Disposed, (TTexts{"A", "B"}));
}

// The limit holds from the next push on, also when it was lowered under the count; a limit
// under one (other than -1, no limit) holds nothing, so the pushed item stays the caller's.
TEST_F(XcDynLIFOBuffer, APushKeepsTheStackWithinItsLimit)
{
    const struct {
        int32_t Limit;
        bool Kept;
        TTexts Held;
        TTexts Disposed;
    } Cases[] = {
        {2, true, {"D", "E"}, {"A", "B", "C"}},
        {0, false, {"A", "B", "C", "D"}, {}},
        {-2, false, {"A", "B", "C", "D"}, {}},
        {-1, true, {"A", "B", "C", "D", "E"}, {}},
    };
    // Four items are pushed with no limit before the case's limit is set, so each case lowers the
    // limit under the count. With limit 2, A, B and C go when E comes in.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Limit);
        Stack.Clear();
        Stack.SetItemLimit(-1);
        PushAll({"A", "B", "C", "D"});
        Disposed.clear();
        Stack.SetItemLimit(C.Limit);
        void* E = Block("E");
        EXPECT_EQ(Stack.Push(E), C.Kept);
        EXPECT_EQ(Held(), C.Held);
        EXPECT_EQ(Stack.ItemCount(), static_cast<int32_t>(C.Held.size()));
        EXPECT_EQ(Disposed, C.Disposed);
        if (!C.Kept)
            std::free(E);
    }
}

TEST_F(XcDynLIFOBuffer, PopHandsTheNewestItemBackWithoutDisposingOfIt)
{
    // Popping an empty stack returns nullptr and leaves the count at 0.
    EXPECT_EQ(Stack.Pop(), nullptr);
    EXPECT_EQ(Stack.ItemCount(), 0);
    EXPECT_TRUE(Stack.IsEmpty());
    EXPECT_FALSE(Stack.IsFull());

    PushAll({"A", "B"});
    // Pop hands the item back to the caller, which frees it here; the free handler is not called.
    void* Newest = Stack.Pop();
    EXPECT_STREQ(static_cast<char*>(Newest), "B");
    EXPECT_EQ(Stack.ItemCount(), 1);
    EXPECT_TRUE(Disposed.empty());
    std::free(Newest);
}

// The nil item is counted but never reaches the free handler. Clear disposes of items newest
// first.
TEST_F(XcDynLIFOBuffer, ClearDisposesFromTheTopDownAndSkipsNilItems)
{
    PushAll({"A", "B"});
    Stack.Push(nullptr);
    PushAll({"C"});
    Stack.Clear();
    EXPECT_EQ(Disposed, (TTexts{"C", "B", "A"}));
    EXPECT_EQ(Stack.ItemCount(), 0);
    EXPECT_TRUE(Stack.IsEmpty());
}

// With no free handler, the stack frees dropped blocks itself: three of the five pushes here drop
// an item, and so does the sixth push. The test frees none of them.
TEST(XcDynLIFOBufferOwnership, WithoutAHandlerDroppedBlocksAreFreed)
{
    TXcDynLIFOBuffer Stack;
    Stack.SetItemLimit(2);
    for (int I = 0; I < 5; ++I)
        Stack.Push(std::malloc(8));
    EXPECT_EQ(Stack.ItemCount(), 2);
    Stack.Push(std::malloc(8));
}

// A 4-byte little-endian length of 23, then 23 tag bytes: 21 characters and two zeros.
const TBytes TagRecord = {23, 0,   0,   0,   '@', 'X', 'c', 'B', 'u', 'f', 'f', 'e', 'r', 'S',
                          't', 'r', 'e', 'a', 'm', '-', 'V', '0', '.', '1', '@', 0,   0};

// Appends Tail to a copy of Head.
TBytes ConcatBytes(TBytes Head, const TBytes& Tail)
{
    Head.insert(Head.end(), Tail.begin(), Tail.end());
    return Head;
}

TBytes WithTag(const TBytes& Items)
{
    return ConcatBytes(TagRecord, Items);
}

// An empty stack saves only the tag. Items follow oldest first, each as a 4-byte size and then
// that many bytes. A stack without a size handler writes size 0 for its item and no bytes.
TEST_F(XcDynLIFOBuffer, SavedFormIsTheTagThenEachItemOldestFirst)
{
    TMemoryStream S;
    Stack.SaveToStream(&S);
    EXPECT_EQ(StreamBytes(S), TagRecord);

    PushAll({"A", "bc"});
    S.Clear();
    Stack.SaveToStream(&S);
    EXPECT_EQ(StreamBytes(S), WithTag({2, 0, 0, 0, 'A', 0, 3, 0, 0, 0, 'b', 'c', 0}));

    TXcDynLIFOBuffer Unsized;
    Unsized.Push(Block("A"));
    S.Clear();
    Unsized.SaveToStream(&S);
    EXPECT_EQ(StreamBytes(S), WithTag({0, 0, 0, 0}));
}

// Loading disposes of "old" and then holds the stored items in stored order, "A" below "bc".
TEST_F(XcDynLIFOBuffer, LoadingReplacesTheContentInStoredOrder)
{
    PushAll({"old"});
    TMemoryStream S;
    FillStream(S, WithTag({2, 0, 0, 0, 'A', 0, 3, 0, 0, 0, 'b', 'c', 0}));
    Stack.LoadFromStream(&S);
    EXPECT_EQ(Held(), (TTexts{"A", "bc"}));
    EXPECT_EQ(Disposed, (TTexts{"old"}));
    EXPECT_EQ(Stack.ItemCount(), 2);
}

// Index 5 is the second tag character, just past the 4 length bytes. Each case differs from the
// tag or ends before it, and none of them disposes of anything or changes the content.
TEST_F(XcDynLIFOBuffer, AnotherTagLeavesTheContentAsItWas)
{
    TBytes OtherCharacter = WithTag({2, 0, 0, 0, 'A', 0});
    OtherCharacter[5] = 'Y';
    const struct {
        const char* Name;
        TBytes Bytes;
    } Cases[] = {
        {"another character", OtherCharacter},
        {"empty stream", {}},
        {"short length", {23, 0}},
        {"tag length 0", {0, 0, 0, 0}},
        {"tag length 24", ConcatBytes({24, 0, 0, 0}, TBytes(24, 'x'))},
        {"tag cut short by its length", ConcatBytes({20, 0, 0, 0}, TBytes(TagRecord.begin() + 4, TagRecord.end()))},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        LoadOverOld(C.Bytes);
        EXPECT_EQ(Held(), (TTexts{"old"}));
        EXPECT_TRUE(Disposed.empty());
    }
}

// Tag holds the 21 characters without their zeros. A declared length of 21 is accepted. A length
// of 30 is accepted too, with its bytes after the first zero skipped, so the item is read right
// after the declared length.
TEST_F(XcDynLIFOBuffer, TheTagIsReadUpToItsFirstZeroWhateverItsLength)
{
    const TBytes Tag(TagRecord.begin() + 4, TagRecord.begin() + 4 + 21);
    const TBytes Item = {2, 0, 0, 0, 'A', 0};
    const struct {
        const char* Name;
        TBytes Bytes;
    } Cases[] = {
        {"without its zeros", ConcatBytes(ConcatBytes({21, 0, 0, 0}, Tag), Item)},
        {"with one zero and more behind it",
         ConcatBytes(ConcatBytes(ConcatBytes({30, 0, 0, 0}, Tag), {0, 'x', 'y', 'z', 0, 0, 0, 0, 1}), Item)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        LoadOverOld(C.Bytes);
        EXPECT_EQ(Held(), (TTexts{"A"}));
    }
}

// A tag length of 22 with too few bytes raises, whereas 24 full bytes in the previous test only
// fail to match. Items read before a bad one stay on the stack ("A"). With a huge first item size,
// "old" is already disposed of and nothing is kept.
TEST_F(XcDynLIFOBuffer, HostileStreamsRaiseTheReadErrorKeepingWhatWasRead)
{
    const struct {
        const char* Name;
        TBytes Bytes;
        TTexts Kept;
    } Cases[] = {
        {"tag length 22", {22, 0, 0, 0, '@', 'X', 'c'}, {"old"}},
        {"huge tag length", {0xFF, 0xFF, 0xFF, 0x7F}, {"old"}},
        {"negative tag length", {0xFF, 0xFF, 0xFF, 0xFF, '@'}, {"old"}},
        {"short tag", {23, 0, 0, 0, '@', 'X', 'c'}, {"old"}},
        {"item beyond the bytes", WithTag({2, 0, 0, 0, 'A', 0, 9, 0, 0, 0, 'b'}), {"A"}},
        {"negative item size", WithTag({2, 0, 0, 0, 'A', 0, 0xFF, 0xFF, 0xFF, 0xFF}), {"A"}},
        {"huge item size", WithTag({0xFF, 0xFF, 0xFF, 0x7F, 'A'}), {}},
        {"short size field", WithTag({2, 0, 0, 0, 'A', 0, 1, 0}), {"A"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_THROW(LoadOverOld(C.Bytes), EReadError);
        EXPECT_EQ(Held(), C.Kept);
    }
}

}  // namespace
