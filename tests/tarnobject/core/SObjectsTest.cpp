/*
 * Tests a registry of persistent object classes, the collections built on it, a growable bit set,
 * and the writer and reader that turn objects into byte records and back. SetUp rebuilds the
 * registry and registers TTestItem for each test, and TearDown compares the count of live
 * TTestItem objects with its value after setup, so any leak or double free fails the test. Written
 * and ReaderOn are the shared helpers: one writes through a writer into a memory stream and
 * returns the bytes, the other wraps bytes in a reader. Golden cases pin exact bytes, and the
 * hostile cases feed broken records that must raise a read error without leaking items.
 */
#include "tarnobject/core/SObjects.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Streams.h"

namespace {

using TBytes = std::vector<uint8_t>;

// A registered object with one field, and a count of the live ones to see leaks and frees.
class TTestItem : public TSobject {
    TARN_CLASS(TTestItem, TSobject)
public:
    // Raised by each constructor and lowered by the destructor; the fixture compares it before and
    // after each test.
    static inline int Live = 0;
    TTestItem() { ++Live; }
    explicit TTestItem(int32_t AValue) : Value(AValue) { ++Live; }
    ~TTestItem() override { --Live; }

    // Reads the base fields before Value, the same order Store writes them, so a record written by
    // Store loads back field for field.
    void Load(TSReader& Reader) override
    {
        inherited::Load(Reader);
        Value = Reader.ReadInteger();
    }
    void Store(TSWriter& Writer) override
    {
        inherited::Store(Writer);
        Writer.WriteInteger(Value);
    }

    int32_t Value = 0;
};

// A class nobody registers.
class TUnregistered : public TSobject {
    TARN_CLASS(TUnregistered, TSobject)
};

// Each golden record that holds a TTestItem writes this id in front of the item's Value.
constexpr uint32_t TestItemId = 9001;

class SObjectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitSObjects();
        RegisterSobjClass<TTestItem>(TestItemId, "Test Item");
        // Taken after registration, so only items made by the test body count toward the balance
        // TearDown checks.
        LiveBefore = TTestItem::Live;
    }
    void TearDown() override { EXPECT_EQ(TTestItem::Live, LiveBefore) << "items leaked or freed twice"; }

    int LiveBefore = 0;
};

template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// The writer lives in an inner scope and is flushed there, so every buffered byte is in the stream
// before the stream's memory is copied out.
TBytes Written(uint8_t Version, const std::function<void(TSWriter&)>& Write)
{
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, 0, Version));
        // Keeps the stream alive after the writer is freed at the end of the scope, because its
        // bytes are still read afterwards.
        Writer->SetKeepStream(true);
        Write(*Writer);
        Writer->Flush();
    }
    return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
}

// Rewinds the stream to position 0 after filling it, so the reader starts at the first byte;
// Version must match the version the bytes were written with.
TOwned<TSReader> ReaderOn(const TBytes& Bytes, uint8_t Version = StreamVersion)
{
    auto Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream->SetPosition(0);
    return TOwned<TSReader>(New<TSReader>(Stream, FilerBufSize, 0, Version));
}

TBytes operator+(TBytes A, const TBytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Splits V into four bytes with the lowest first, e.g. LE32(2) gives {2, 0, 0, 0}.
TBytes LE32(uint32_t V)
{
    return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
}

// Limit and Delta go straight to the collection, so callers can pin the capacity values a stored
// record must show.
TOwned<TSCollection> CollectionOf(std::initializer_list<int32_t> Values, int32_t Limit = 4, int32_t Delta = 8)
{
    TOwned<TSCollection> C(New<TSCollection>(Limit, Delta));
    for (int32_t V : Values)
        C->Insert(New<TTestItem>(V));
    return C;
}

std::vector<int32_t> ValuesOf(TSCollection* C)
{
    std::vector<int32_t> Values;
    for (int32_t I = 0; I < C->Count(); ++I)
        Values.push_back(static_cast<TTestItem*>(static_cast<TObject*>(C->At(I)))->Value);
    return Values;
}

// Turns an integer into a pointer so a TKeyCollection can hold bare keys instead of objects.
void* Key(intptr_t K)
{
    return reinterpret_cast<void*>(K);
}

// A sorted collection of plain keys (the items are their own keys and are not freed).
class TKeyCollection : public TSortedCollection {
    TARN_CLASS(TKeyCollection, TSortedCollection)
public:
    TKeyCollection() : TSortedCollection(8, 8) {}
    // The items are bare keys, not objects, so there is nothing to free.
    void FreeItem(void*) override {}
    bool HoldsObjects() const override { return false; }
};

std::vector<intptr_t> KeysOf(TSCollection* C)
{
    std::vector<intptr_t> Keys;
    for (int32_t I = 0; I < C->Count(); ++I)
        Keys.push_back(reinterpret_cast<intptr_t>(C->At(I)));
    return Keys;
}

// ---- Collections ----

TEST_F(SObjectsTest, CollectionIndexOperations)
{
    auto C = CollectionOf({10, 20, 30});
    void* Extra = New<TTestItem>(99);

    // An index past Count is refused and the item is not stored; inserting at exactly Count
    // appends it.
    EXPECT_FALSE(C->AtInsert(C->Count() + 1, Extra));
    EXPECT_EQ(ValuesOf(C.get()), (std::vector<int32_t>{10, 20, 30}));
    // Indexes outside 0..Count-1 return nullptr instead of an item.
    EXPECT_EQ(C->At(3), nullptr);
    EXPECT_EQ(C->At(-1), nullptr);
    EXPECT_TRUE(C->AtInsert(C->Count(), Extra));
    EXPECT_EQ(ValuesOf(C.get()), (std::vector<int32_t>{10, 20, 30, 99}));

    C->AtFree(1);
    EXPECT_EQ(ValuesOf(C.get()), (std::vector<int32_t>{10, 30, 99}));
    // Deleting at an index past the end leaves the collection as it was.
    C->AtDelete(7);
    EXPECT_EQ(C->Count(), 3);

    // A limit below the current count is raised to the count, here 3.
    C->SetLimit(1);
    EXPECT_EQ(C->Limit(), 3);
    EXPECT_EQ(C->Count(), 3);
    EXPECT_TRUE(C->AtInsert(0, New<TTestItem>(5)));
    // With all 3 slots full, one more insert grows the limit by Delta: 3 + 8 = 11.
    EXPECT_EQ(C->Limit(), 3 + 8);
}

TEST_F(SObjectsTest, DeletingLeavesItemsToTheCallerAndFreeingFreesThem)
{
    auto C = CollectionOf({1, 2, 3, 4});
    auto* Two = static_cast<TTestItem*>(C->At(1));
    // Delete only removes the pointer; Two stays alive and is reinserted below, so FreeAll can
    // free it.
    C->Delete(Two);
    EXPECT_EQ(ValuesOf(C.get()), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(TTestItem::Live, LiveBefore + 4) << "Delete frees nothing";
    C->DeleteAndFree(C->At(0));
    EXPECT_EQ(ValuesOf(C.get()), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(TTestItem::Live, LiveBefore + 3);

    auto* Three = static_cast<TTestItem*>(C->At(0));
    auto* Four = static_cast<TTestItem*>(C->At(1));
    C->DeleteAll();
    EXPECT_EQ(C->Count(), 0);
    EXPECT_EQ(TTestItem::Live, LiveBefore + 3) << "DeleteAll frees nothing";
    // Putting back the items that were deleted but not freed lets FreeAll release them, so the
    // live count returns to its starting value.
    for (TTestItem* Item : {Two, Three, Four})
        C->Insert(Item);
    C->FreeAll();
    EXPECT_EQ(C->Count(), 0);
    EXPECT_EQ(TTestItem::Live, LiveBefore);
}

TEST_F(SObjectsTest, IncludeAddsOnlyNewItems)
{
    auto C = CollectionOf({1});
    void* First = C->At(0);
    C->Include(First);
    // Neither a pointer already held nor nullptr adds an entry, so the count stays at 1.
    C->Include(nullptr);
    EXPECT_EQ(C->Count(), 1);

    TOwned<TKeyCollection> Sorted(New<TKeyCollection>());
    Sorted->Insert(Key(5));
    Sorted->Include(Key(1));
    EXPECT_EQ(KeysOf(Sorted.get()), (std::vector<intptr_t>{5, 1})) << "Include appends, also when sorted";
}

TEST_F(SObjectsTest, KeepItemsLeavesItemsToTheCaller)
{
    auto Item = New<TTestItem>(1);
    {
        auto C = CollectionOf({});
        // With KeepItems set, destroying the collection leaves Item alive, so the test frees it
        // itself.
        C->SetKeepItems(true);
        C->Insert(Item);
    }
    EXPECT_EQ(TTestItem::Live, LiveBefore + 1);
    Item->Free();
}

TEST_F(SObjectsTest, WalksSeeTheItemsInOrder)
{
    auto C = CollectionOf({1, 2, 3, 4});
    std::vector<int32_t> Seen;
    C->ForEach([&](void* P) { Seen.push_back(static_cast<TTestItem*>(static_cast<TObject*>(P))->Value); });
    EXPECT_EQ(Seen, (std::vector<int32_t>{1, 2, 3, 4}));
    auto Even = [](void* P) { return static_cast<TTestItem*>(static_cast<TObject*>(P))->Value % 2 == 0; };
    // The first even value is 2, at index 1, and the last is 4, at index 3.
    EXPECT_EQ(C->FirstThat(Even), C->At(1));
    EXPECT_EQ(C->LastThat(Even), C->At(3));
    EXPECT_EQ(C->FirstThat([](void*) { return false; }), nullptr);
}

TEST_F(SObjectsTest, WalkSurvivesAnActionThatRemovesItems)
{
    auto C = CollectionOf({1, 2, 3, 4});
    int Calls = 0;
    // Each call frees the last item: at index 0 the count drops to 3, at index 1 it drops to 2,
    // and the walk stops after two calls.
    C->ForEach([&](void*) {
        ++Calls;
        C->AtFree(C->Count() - 1);
    });
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(C->Count(), 2);
}

struct TSortedCase {
    const char* Name;
    bool Duplicates;
    bool AfterEqual;
    std::vector<intptr_t> Inserted;
    // Stored holds what each Insert returned; Order holds the values left in the collection, in
    // index order.
    std::vector<bool> Stored;
    std::vector<intptr_t> Order;
};

class SortedInsertTest : public testing::TestWithParam<TSortedCase> {};

TEST_P(SortedInsertTest, KeepsKeyOrderAndReportsRefusals)
{
    const TSortedCase& Case = GetParam();
    // Items are distinct objects; their key is the value they hold.
    std::vector<std::unique_ptr<int32_t>> Items;
    TOwned<TTempSortedCollection> C(New<TTempSortedCollection>(4, 4));
    // The unique_ptrs own the items, so the collection must not free them.
    C->SetKeepItems(true);
    C->SetDuplicates(Case.Duplicates);
    C->SetAfterEqual(Case.AfterEqual);
    // The key is value / 10, so 10, 11 and 12 share key 1, and 5 and 6 share key 0.
    C->OnKeyOf = [](void* Item) { return static_cast<TSortKey>(*static_cast<int32_t*>(Item) / 10); };

    std::vector<bool> Stored;
    for (intptr_t V : Case.Inserted) {
        Items.push_back(std::make_unique<int32_t>(static_cast<int32_t>(V)));
        Stored.push_back(C->Insert(Items.back().get()));
    }
    std::vector<intptr_t> Order;
    for (int32_t I = 0; I < C->Count(); ++I)
        Order.push_back(*static_cast<int32_t*>(C->At(I)));
    EXPECT_EQ(Stored, Case.Stored);
    EXPECT_EQ(Order, Case.Order);
    for (size_t I = 0; I < Items.size(); ++I) {
        // IndexOf looks for the exact pointer, so a refused item whose key is already held still
        // gives -1.
        int32_t Index = C->IndexOf(Items[I].get());
        if (Stored[I]) {
            EXPECT_EQ(C->At(Index), Items[I].get()) << "item " << I;
        } else {
            EXPECT_EQ(Index, -1) << "a refused item is not found, though its key is held";
        }
    }
}

// Values are key * 10 + a tag, so items of one key can be told apart.
INSTANTIATE_TEST_SUITE_P(Cases, SortedInsertTest,
                         testing::Values(TSortedCase{"Unique", false, false, {30, 10, 20}, {true, true, true}, {10, 20, 30}},
                                         TSortedCase{"EqualKeyRefused", false, false, {10, 11, 20}, {true, false, true}, {10, 20}},
                                         TSortedCase{"KeyZeroIsOrdinary", false, false, {5, 10, 6}, {true, true, false}, {5, 10}},
                                         TSortedCase{"DuplicatesBefore", true, false, {10, 11, 12}, {true, true, true}, {12, 11, 10}},
                                         TSortedCase{"DuplicatesAfterEqual", true, true, {10, 21, 11, 12}, {true, true, true, true}, {10, 11, 12, 21}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The stored keys are 0, 4 and 8; a missing key reports the index where it would be inserted, e.g.
// 5 gives 2.
TEST_F(SObjectsTest, SearchAnswersPositionOrInsertionPlace)
{
    TOwned<TKeyCollection> C(New<TKeyCollection>());
    for (intptr_t K : {0, 4, 8})
        ASSERT_TRUE(C->Insert(Key(K)));
    struct {
        intptr_t Key;
        bool Found;
        int32_t Index;
    } Cases[] = {{0, true, 0}, {4, true, 1}, {8, true, 2}, {5, false, 2}, {9, false, 3}, {-1, false, 3}};
    for (auto& Case : Cases) {
        // Starting from -5 shows that Search writes the index on every path, whether or not the
        // key is found.
        int32_t Index = -5;
        EXPECT_EQ(C->Search(Case.Key, Index), Case.Found) << Case.Key;
        // -1 compares as the largest unsigned key, so its insertion place is after 8, at index 3.
        EXPECT_EQ(Index, Case.Index) << Case.Key << " (keys compare unsigned)";
    }
}

TEST_F(SObjectsTest, SortKeepsItemsWhoseKeysCollide)
{
    std::vector<int32_t> Values{30, 10, 20};
    TOwned<TTempSortedCollection> C(New<TTempSortedCollection>(4, 4));
    C->SetKeepItems(true);
    C->OnKeyOf = [](void* Item) { return static_cast<TSortKey>(*static_cast<int32_t*>(Item)); };
    for (int32_t& V : Values)
        C->Insert(&V);
    // Keys are changed in place after insertion, so only Sort can restore the order, and the two
    // items that now share key 10 must both survive.
    Values[0] = 5;   // 30 -> 5
    Values[2] = 10;  // 20 -> 10, now equal to another key
    C->Sort();
    ASSERT_EQ(C->Count(), 3);
    EXPECT_EQ(*static_cast<int32_t*>(C->At(0)), 5);
    EXPECT_EQ(*static_cast<int32_t*>(C->At(1)), 10);
    EXPECT_EQ(*static_cast<int32_t*>(C->At(2)), 10);
    // The two equal keys may end up in either order, so each item is only required to sit at index
    // 1 or later.
    EXPECT_GE(C->IndexOf(&Values[1]), 1);
    EXPECT_GE(C->IndexOf(&Values[2]), 1);
}

// ---- Registry ----

TEST_F(SObjectsTest, RegistryNamesAndIds)
{
    EXPECT_EQ(SobjDisplayName(TestItemId), "Test Item");
    EXPECT_EQ(SobjDisplayName(2), "");
    EXPECT_EQ(SobjDisplayName(9999), "??");
    EXPECT_EQ(SobjClassId(TSortedCollection::StaticClass()), 3u);
    // An unregistered class gets id 0 even though its parent class is registered.
    EXPECT_EQ(SobjClassId(TUnregistered::StaticClass()), 0u) << "no ancestor matching";
    EXPECT_EQ(SobjRegistry->ClassOf(5), TTempSortedCollection::StaticClass());
    EXPECT_EQ(SobjRegistry->ClassOf(6), nullptr);

    // Registering a second class under an id already taken changes neither the class nor the
    // display name.
    RegisterSobjClass<TSobject>(TestItemId, "Second");
    EXPECT_EQ(SobjRegistry->ClassOf(TestItemId), TTestItem::StaticClass()) << "the first registration wins";
    EXPECT_EQ(SobjDisplayName(TestItemId), "Test Item");
}

TEST_F(SObjectsTest, ObjectsTakeTheirClassIdAtConstruction)
{
    TOwned<TSobject> Item(New<TTestItem>());
    TOwned<TSobject> Stray(New<TUnregistered>());
    // The id comes from the registry when the object is built; an unregistered class gets 0.
    EXPECT_EQ(Item->ClassId(), TestItemId);
    EXPECT_EQ(Stray->ClassId(), 0u);
}

// ---- Bits ----

TEST_F(SObjectsTest, BitsGrowAndCheckTheirRange)
{
    TOwned<TSBits> Bits(New<TSBits>());
    EXPECT_EQ(Bits->Bits(), nullptr);
    // Setting bit 40 grows the size to 41; 40 = 32 + 8, so it lands in word 1 at bit 8, which is
    // 1u << 8.
    Bits->SetBit(40, true);
    EXPECT_EQ(Bits->Size(), 41);
    EXPECT_EQ(Bits->Bits()[1], 1u << 8);
    EXPECT_TRUE(Bits->GetBit(40));
    EXPECT_FALSE(Bits->GetBit(39));
    // The error carries both the message text and the path of its source, and the test checks
    // both.
    try {
        Bits->GetBit(41);
        FAIL() << "no range error";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Text(), "BitIndex out of range");
        EXPECT_EQ(E.Path(), "tarnobject\\SObjects");
    }
    EXPECT_THROW(Bits->SetBit(-1, true), EAssertionFailed);
    EXPECT_THROW(Bits->SetSize(-1), EAssertionFailed);
    Bits->SetSize(100);
    EXPECT_TRUE(Bits->GetBit(40)) << "bits kept across growth";
    Bits->ClearAll();
    EXPECT_FALSE(Bits->GetBit(40));
    // Size 0 releases the storage, so Bits() goes back to nullptr.
    Bits->SetSize(0);
    EXPECT_EQ(Bits->Bits(), nullptr);
}

TEST_F(SObjectsTest, BitsCutOffBySizeComeBackCleared)
{
    struct {
        int32_t Bit;
        int32_t Smaller;
    } Cases[] = {{40, 33}, {25, 20}, {31, 0}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Bit);
        TOwned<TSBits> Bits(New<TSBits>());
        Bits->SetBit(Case.Bit, true);
        Bits->SetSize(Case.Smaller);
        Bits->SetSize(Case.Bit + 1);
        EXPECT_FALSE(Bits->GetBit(Case.Bit));
        Bits->SetBit(Case.Bit, true);
        Bits->SetSize(Case.Smaller);
        // Writing one bit past the shrunk size grows the set again, and the bit that was cut off
        // must come back cleared.
        Bits->SetBit(Case.Bit + 1, true);
        EXPECT_FALSE(Bits->GetBit(Case.Bit)) << "grown by a write";
    }
}

// ---- Stream records ----

struct TGoldenCase {
    const char* Name;
    uint8_t Version;
    std::function<void(TSWriter&)> Write;
    // The exact bytes the Write action must produce under Version.
    TBytes Bytes;
};

TBytes Repeated(size_t Count, uint8_t B)
{
    return TBytes(Count, B);
}

std::vector<TGoldenCase> GoldenCases()
{
    return {
        {"NilObject", 5, [](TSWriter& W) { W.Put(nullptr); }, {0, 0, 0, 0}},
        {"EmptyLongStr", 5, [](TSWriter& W) { W.WriteLongStr(""); }, {0x00}},
        {"OneCharLongStr", 5, [](TSWriter& W) { W.WriteLongStr("a"); }, {0x80, 0x01, 'a'}},
        {"LongStr300", 5, [](TSWriter& W) { W.WriteLongStr(std::string(300, 'x')); },
         TBytes{0x81, 0x2C} + Repeated(300, 'x')},
        {"LongStrVersion1", 1, [](TSWriter& W) { W.WriteLongStr("ab"); }, {2, 0, 0, 0, 'a', 'b'}},
        {"ShortStrCutAt255", 5, [](TSWriter& W) { W.WriteStr(std::string(300, 'y')); },
         TBytes{255} + Repeated(255, 'y')},
        {"ShortStrInOemCodePage", 5, [](TSWriter& W) { W.WriteStr("\xE9t\xE9"); }, {3, 0x82, 't', 0x82}},
        {"WordBigEndian", 5, [](TSWriter& W) { W.WriteWordBE(0x1234); }, {0x12, 0x34}},
        {"SeekBackInsideTheBufferKeepsTheBytesAfterIt",
         5,
         [](TSWriter& W) {
             // Writes bytes 01 02 03 04, then overwrites position 1 with 9 and appends 5 at
             // position 4; the bytes between the two seeks stay as they were.
             W.WriteLongWord(0x04030201);
             W.Seek(1);
             W.WriteByte(9);
             W.Seek(4);
             W.WriteByte(5);
         },
         {1, 9, 3, 4, 5}},
        {"Collection", 5,
         [](TSWriter& W) {
             // The record is the class id 2, then count 2, limit 16 and delta 16, then each item
             // as its class id and value; -1 is written as FFFFFFFF.
             auto C = CollectionOf({7, -1}, 16, 16);
             W.Put(C.get());
         },
         LE32(2) + LE32(2) + LE32(16) + LE32(16) + LE32(TestItemId) + LE32(7) + LE32(TestItemId) + LE32(0xFFFFFFFF)},
        {"SortedCollectionAddsDuplicatesByte", 5,
         [](TSWriter& W) {
             // The record starts with class id 3 and carries the same header as a plain
             // collection, followed by one more byte for the Duplicates flag.
             TOwned<TSortedCollection> C(New<TSortedCollection>(4, 2));
             C->SetDuplicates(true);
             W.Put(C.get());
         },
         LE32(3) + LE32(0) + LE32(4) + LE32(2) + TBytes{1}},
        {"OldCollection", 5,
         [](TSWriter& W) {
             auto C = CollectionOf({3}, 16, 8);
             // The old form writes count 1, limit 16 and delta 8 as two-byte little-endian values,
             // then each item as its class id and value.
             C->StoreOld(W);
         },
         TBytes{1, 0, 16, 0, 8, 0} + LE32(TestItemId) + LE32(3)},
    };
}

class StreamGoldenTest : public SObjectsTest, public testing::WithParamInterface<TGoldenCase> {};

TEST_P(StreamGoldenTest, WritesExactBytes)
{
    EXPECT_EQ(Written(GetParam().Version, GetParam().Write), GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(Records, StreamGoldenTest, testing::ValuesIn(GoldenCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SObjectsTest, StringsReadBackInEveryForm)
{
    // Runs under version 1 and version 5, whose long-string forms differ as the golden cases show,
    // and reads each back with the version it was written with.
    for (uint8_t Version : {1, 5}) {
        TBytes Bytes = Written(Version, [](TSWriter& W) {
            W.WriteLongStr("");
            W.WriteLongStr(std::string(300, 'q'));
            W.WriteStr("\xE9t\xE9");
            W.WriteStr("\x80");
        });
        auto R = ReaderOn(Bytes, Version);
        EXPECT_EQ(R->ReadLongStr(), "");
        EXPECT_EQ(R->ReadLongStr(), std::string(300, 'q'));
        EXPECT_EQ(R->ReadStr(), "\xE9t\xE9");
        EXPECT_EQ(R->ReadStr(), "?") << "the euro sign has no OEM character";
        // No byte is left over, so each read used exactly the bytes its write produced.
        EXPECT_EQ(R->BytesLeft(), 0);
    }
}

TEST_F(SObjectsTest, CollectionsReadBack)
{
    auto Sorted = TOwned<TSortedCollection>(New<TSortedCollection>(4, 2));
    Sorted->SetDuplicates(true);
    TBytes Bytes = Written(5, [&](TSWriter& W) {
        auto C = CollectionOf({4, 5, 6}, 16, 8);
        W.Put(C.get());
        W.Put(Sorted.get());
    });
    auto R = ReaderOn(Bytes);
    // GetAs rebuilds each object from its class id and checks that it is the requested type; the
    // two objects come back in the order they were written.
    TOwned<TSCollection> C(R->GetAs<TSCollection>());
    ASSERT_TRUE(C);
    EXPECT_EQ(C->ClassType(), TSCollection::StaticClass());
    EXPECT_EQ(ValuesOf(C.get()), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(C->Limit(), 16);
    EXPECT_EQ(C->Delta(), 8);
    TOwned<TSortedCollection> S(R->GetAs<TSortedCollection>());
    ASSERT_TRUE(S);
    EXPECT_TRUE(S->Duplicates());
    EXPECT_FALSE(S->AfterEqual());
    EXPECT_EQ(S->ClassId(), 3u);
}

TEST_F(SObjectsTest, StoredLimitBelowCountLoadsEveryItem)
{
    // The record holds count 3, limit 1 and delta 4; loading keeps all three items and raises the
    // limit to the count.
    TBytes Bytes = LE32(2) + LE32(3) + LE32(1) + LE32(4) + LE32(TestItemId) + LE32(1) + LE32(TestItemId) + LE32(2) +
                   LE32(TestItemId) + LE32(3);
    auto R = ReaderOn(Bytes);
    TOwned<TSCollection> C(R->GetAs<TSCollection>());
    EXPECT_EQ(ValuesOf(C.get()), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(C->Limit(), 3);
}

TEST_F(SObjectsTest, OldCollectionReadsBack)
{
    // The old header gives count 2, limit 1 and delta 4; the second item's id is 0, which loads as
    // nullptr, and the limit becomes 2.
    auto R = ReaderOn(TBytes{2, 0, 1, 0, 4, 0} + LE32(TestItemId) + LE32(8) + LE32(0));
    TOwned<TSCollection> C(New<TSCollection>());
    C->LoadOld(*R);
    ASSERT_EQ(C->Count(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(static_cast<TObject*>(C->At(0)))->Value, 8);
    EXPECT_EQ(C->At(1), nullptr);
    EXPECT_EQ(C->Limit(), 2);
}

TEST_F(SObjectsTest, WriterBuffersAFullBufferUntilTheNextWrite)
{
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    TOwned<TSWriter> W(New<TSWriter>(Stream.get(), FilerBufSize, 0, 5));
    W->SetKeepStream(true);
    TBytes Block(1024, 0xAB);
    W->Write(Block.data(), 1024);
    // A buffer filled to exactly 1024 bytes is held back; the next write pushes it out to the
    // stream.
    EXPECT_EQ(Stream->Size(), 0);
    EXPECT_EQ(W->GetPos(), 1024);
    W->WriteByte(1);
    EXPECT_EQ(Stream->Size(), 1024);
    EXPECT_EQ(W->GetPos(), 1025);

    // Position 1024 is still in the buffer, so the byte there is replaced rather than appended,
    // and the size stays at 1025 after the flush.
    W->Seek(1024);
    W->WriteByte(2);
    W->Flush();
    EXPECT_EQ(Stream->Size(), 1025);
    EXPECT_EQ(Stream->Memory()[1024], 2) << "a seek within the buffer rewrites the buffered byte";

    W->Seek(0);
    W->WriteByte(3);
    W->Flush();
    EXPECT_EQ(Stream->Memory()[0], 3);

    TBytes Large(3000, 0xCD);
    W->Write(Large.data(), 3000);
    // After the seek to 0 and one written byte the position is 1; a write of 3000 bytes then moves
    // it to 3001.
    EXPECT_EQ(W->GetPos(), 3001);
}

// ---- Clone ----

TEST_F(SObjectsTest, CloneCopiesThroughTheStream)
{
    auto Outer = CollectionOf({1, 2}, 8, 4);
    auto Inner = CollectionOf({3}, 2, 2);
    // Outer takes over Inner, so the unique_ptr lets go of it instead of freeing it a second time.
    Outer->Insert(Inner.release());
    TOwned<TSobject> Copy(Outer->Clone());
    auto C = dynamic_cast<TSCollection*>(Copy.get());
    ASSERT_TRUE(C);
    ASSERT_EQ(C->Count(), 3);
    // The copy is rebuilt from a written record, so it holds new objects, including a new nested
    // collection.
    EXPECT_NE(C->At(0), Outer->At(0));
    auto Nested = dynamic_cast<TSCollection*>(static_cast<TObject*>(C->At(2)));
    ASSERT_TRUE(Nested);
    EXPECT_EQ(ValuesOf(Nested), std::vector<int32_t>{3});
}

TEST_F(SObjectsTest, CloneOfUnknownClasses)
{
    TOwned<TSobject> Stray(New<TUnregistered>());
    try {
        Stray->Clone();
        FAIL() << "cloned an unregistered class";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Text(), "TUnregistered not registered");
        EXPECT_EQ(E.Path(), "tarnobject\\SObjects");
    }
    // With class id 201 set, Clone returns nullptr instead of raising.
    Stray->SetClassId(201);
    EXPECT_EQ(Stray->Clone(), nullptr) << "a device type code has no class to rebuild";
}

// ---- Hostile streams ----

struct THostileCase {
    const char* Name;
    TBytes Bytes;
};

class HostileStreamTest : public SObjectsTest, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileStreamTest, RaisesAndLeaksNothing)
{
    auto R = ReaderOn(GetParam().Bytes);
    // Wrapping the result in TOwned frees anything Get returns; the fixture's live count catches
    // items built before the error was raised.
    EXPECT_THROW(TOwned<TSobject>(R->Get()), EReadError);
}

// Each level is a collection header (class id 2, count 1, limit 1, delta 1) whose only item is the
// next level; a final 0 ends the chain with a nil item.
TBytes DeepNesting(int Levels)
{
    TBytes Bytes;
    for (int I = 0; I < Levels; ++I)
        Bytes = Bytes + LE32(2) + LE32(1) + LE32(1) + LE32(1);
    return Bytes + LE32(0);
}

// Each case breaks a record a different way: cut short, an unknown class id, a count the bytes
// cannot hold or that is negative, a missing Duplicates byte, or nesting one level past
// MaxNesting.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileStreamTest,
    testing::Values(THostileCase{"TruncatedClassId", {2, 0}},
                    THostileCase{"UnknownClassId", LE32(77777) + LE32(0)},
                    THostileCase{"TruncatedCollectionHeader", LE32(2) + LE32(1)},
                    THostileCase{"CountBeyondTheBytesLeft", LE32(2) + LE32(3) + LE32(3) + LE32(1) + LE32(0) + LE32(0)},
                    THostileCase{"HugeCount", LE32(2) + LE32(0x7FFFFFFF) + LE32(0x7FFFFFFF) + LE32(1)},
                    THostileCase{"NegativeCount", LE32(2) + LE32(0xFFFFFFFF) + LE32(0) + LE32(1)},
                    THostileCase{"ItemMissing", LE32(2) + LE32(2) + LE32(2) + LE32(1) + LE32(TestItemId) + LE32(5) + LE32(TestItemId)},
                    THostileCase{"UnknownItemAfterGoodOnes",
                                 LE32(2) + LE32(2) + LE32(2) + LE32(1) + LE32(TestItemId) + LE32(5) + LE32(4242) + LE32(0)},
                    THostileCase{"SortedWithoutDuplicatesByte", LE32(3) + LE32(0) + LE32(0) + LE32(0)},
                    THostileCase{"NestedTooDeep", DeepNesting(TSReader::MaxNesting + 1)}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SObjectsTest, NestingWithinTheLimitLoads)
{
    // Exactly MaxNesting levels still load, so the limit refuses only the level past it.
    auto R = ReaderOn(DeepNesting(TSReader::MaxNesting));
    TOwned<TSobject> Obj(R->Get());
    EXPECT_TRUE(Obj);
}

TEST_F(SObjectsTest, HugeStoredLimitAllocatesNothingForIt)
{
    // The first record asks for limit MaxCollectionSize with no items; the second holds one nil
    // item with limit 1; both use delta 0x7FFFFFFF.
    auto R = ReaderOn(LE32(2) + LE32(0) + LE32(MaxCollectionSize) + LE32(0x7FFFFFFF) + LE32(2) + LE32(1) + LE32(1) +
                      LE32(0x7FFFFFFF) + LE32(0));
    TOwned<TSCollection> Roomy(R->GetAs<TSCollection>());
    EXPECT_EQ(Roomy->Limit(), MaxCollectionSize);
    Roomy->Insert(New<TTestItem>(1));
    EXPECT_EQ(Roomy->Count(), 1);
    TOwned<TSCollection> Full(R->GetAs<TSCollection>());
    Full->Insert(New<TTestItem>(2));
    EXPECT_EQ(Full->Count(), 2);
    // Inserting into the full collection grows its limit, capped at MaxCollectionSize, instead of
    // reserving memory for the whole delta.
    EXPECT_EQ(Full->Limit(), MaxCollectionSize) << "a huge delta grows the limit, not the memory";
}

TEST_F(SObjectsTest, LongStringLengthsAreChecked)
{
    // The length prefix claims more bytes than follow, which raises a stream error; a version 1
    // length beyond the check raises an assertion, and a cut-short short string raises a read
    // error.
    auto Beyond = ReaderOn({0x80, 0x05, 'a', 'b'});
    EXPECT_THROW(Beyond->ReadLongStr(), EObjectStreamError);
    auto Old = ReaderOn(LE32(40000) + TBytes(10, 'x'), 1);
    EXPECT_THROW(Old->ReadLongStr(), EAssertionFailed);
    auto Short = ReaderOn({5, 'a'});
    EXPECT_THROW(Short->ReadStr(), EReadError);
}

TEST_F(SObjectsTest, WrongClassIsRefused)
{
    auto R = ReaderOn(LE32(TestItemId) + LE32(1));
    try {
        R->GetAs<TSCollection>();
        FAIL() << "accepted a TTestItem as a collection";
    } catch (const EObjectStreamError& E) {
        // The error names both the class found in the stream and the class that was asked for.
        EXPECT_EQ(E.Message(), "Object stream holds a TTestItem where a TSCollection belongs");
    }
}

} // namespace
