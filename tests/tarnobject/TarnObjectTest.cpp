/*
 * Tests TTarnObject through small subclasses that override its hooks: TTestNode exposes one field
 * of each kind, TTestRoot answers queries and records or vetoes events and bubbles, and further
 * classes cover unique ids, references and dates. The TarnObjectTest fixture initialises the
 * object system, registers the test classes and installs a TNoticeKeeper. The keeper collects
 * every notification into Notices while passing deferred calls on to the service it replaced.
 * Stream tests compare exact byte records, built with LE32 and operator+, against Written, and
 * read them back with ReaderOn. TearDown reinstalls the saved service, so a test that swaps in a
 * local service leaves none behind.
 */
#include "tarnobject/TarnObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Component.h"
#include "platform/core/List.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/core/SConstants.h"
#include "tests/tarnobject/MapStorage.h"

namespace {

using TBytes = std::vector<uint8_t>;
// A unique_ptr that frees the object with TObjectDeleter, so a test's objects are freed even when
// an ASSERT leaves early.
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// An object with one field of each kind that the tests step and show.
class TTestNode : public TTarnObject {
    TARN_CLASS(TTestNode, TTarnObject)
public:
    uint16_t Id = 0;
    uint8_t Byte = 0;
    uint8_t Flag = 0;
    int16_t Small = 0;
    int32_t Int = 0;
    uint32_t Long = 0;
    int8_t Short = 0;
    double Time = 0;
    float Single = 0;
    uint16_t ProsWord = 0;
    uint8_t Mode = 0;
    uint8_t Bits = 0;

    // Field 1 maps to the member of its kind, and besides that FK_Word 0 is Id and FK_Integer 2 is
    // Int; anything else, such as FK_Byte 77 or a kind with no member, goes to inherited with P
    // still null.
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override
    {
        P = nullptr;
        if (FieldId == 1 || (FieldKind == FK_Word && FieldId == 0) || (FieldKind == FK_Integer && FieldId == 2)) {
            switch (FieldKind) {
            case FK_Word: P = &Id; break;
            case FK_Byte: P = &Byte; break;
            case FK_Bool: P = &Flag; break;
            case FK_SmallInt: P = &Small; break;
            case FK_Integer: P = &Int; break;
            case FK_LongWord: P = &Long; break;
            case FK_ShortInt: P = &Short; break;
            case FK_TimeDate: P = &Time; break;
            case FK_Single: P = &Single; break;
            case FK_ProsWord: P = &ProsWord; break;
            case FK_ByteKind: P = &Mode; break;
            case FK_ByteBits: P = &Bits; break;
            default: break;
            }
            if (P)
                return true;
        }
        return inherited::GetFieldPtr(FieldKind, FieldId, P);
    }

    // With a negative Index, Value is taken as a name index and its text is returned (2 gives
    // "Full"); with Index 0 to 2 it enumerates, setting Value to Index times ten, so Index 2 gives
    // "Full" with Value 20; Index 3 or more ends the list with an empty text.
    std::string GetEnumText(TSFieldKind FieldKind, uint32_t FieldId, int32_t Index, int32_t& Value) override
    {
        static const char* const Names[] = {"Off", "Dim", "Full"};
        if (FieldKind != FK_ByteKind || FieldId != 1)
            return inherited::GetEnumText(FieldKind, FieldId, Index, Value);
        if (Index < 0)
            return Value >= 0 && Value < 3 ? Names[Value] : "";
        if (Index >= 3)
            return "";
        Value = Index * 10;
        return Names[Index];
    }

    // Id follows the base fields as a little-endian word, so Id 7 is written as the bytes 7, 0
    // after the name; LoadFields must read in the same order.
    void StoreFields(TSWriter& Writer) override
    {
        inherited::StoreFields(Writer);
        Writer.WriteWord(Id);
    }
    void LoadFields(TSReader& Reader) override
    {
        inherited::LoadFields(Reader);
        Id = Reader.ReadWord();
    }
    // The state carries only Byte; in the expected records it appears as 0x2A only when the net
    // flag is set.
    void StoreState(TSWriter& Writer) override { Writer.WriteByte(Byte); }
    // Records each deferred call that Dispatch delivers, for the last test to check.
    void DeferredCall(uint16_t Code, int32_t Value) override { Calls.push_back({Code, Value}); }
    std::vector<std::pair<uint16_t, int32_t>> Calls;
    void LoadState(TSReader& Reader) override { Byte = Reader.ReadByte(); }
};

// A root whose children need unique IDs and which may veto what happens below it.
class TTestRoot : public TTarnObject {
    TARN_CLASS(TTestRoot, TTarnObject)
public:
    bool UniqueIds = false;
    uint16_t Veto = 0;
    uint8_t RootState = 0;
    std::vector<uint16_t> Events;

    // The root-busy test sets RootState directly to each value from 0 to 4.
    uint8_t GetRootState() override { return RootState; }

    // Answers QC_UniqueIds from UniqueIds and leaves every other query to the base class.
    int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2) override
    {
        if (Code == QC_UniqueIds)
            return UniqueIds ? 1 : 0;
        return inherited::Query(Code, Obj, W1, W2);
    }
    // Logs every event code that bubbles up and returns true only for the code held in Veto, which
    // the structure tests treat as refusing the step.
    bool BubbleEvent(TTarnObject*, uint16_t Code, uint32_t, TSFieldKind, int32_t, void*, uint8_t) override
    {
        Events.push_back(Code);
        return Code == Veto;
    }

    // Each bubble that arrives, as "<kind> <code> <values>"; the answer is 100 + code.
    std::vector<std::string> Bubbles;
    // Data is read as an int, so callers must pass an int's address; the tests pass a local int.
    int32_t BubbleData(uint16_t Code, void* Data, intptr_t A, intptr_t B) override
    {
        Bubbles.push_back("Data " + std::to_string(Code) + " " + std::to_string(*static_cast<int*>(Data)) + " " +
                          std::to_string(A) + " " + std::to_string(B));
        return 100 + Code;
    }
    int32_t BubbleText(uint16_t Code, void* Data, const std::string& S1, const std::string& S2) override
    {
        Bubbles.push_back("Text " + std::to_string(Code) + " " + std::to_string(*static_cast<int*>(Data)) + " " + S1 +
                          " " + S2);
        return 100 + Code;
    }
    int32_t BubbleQuery(uint16_t Code, intptr_t A, intptr_t B) override
    {
        Bubbles.push_back("Query " + std::to_string(Code) + " " + std::to_string(A) + " " + std::to_string(B));
        return 100 + Code;
    }
};

// A root that keeps the network identities of the objects below it: it hands out id 77
// and records what reaches it.
class TIdRoot : public TTestRoot {
    TARN_CLASS(TIdRoot, TTestRoot)
public:
    std::vector<std::string> Calls;

    // Every object asked about gets 77, the id that the loading test expects on the fresh child's
    // copy.
    void AssignUniqueId(TTarnObject* Obj) override
    {
        Calls.push_back("assign " + Obj->GetStoredName());
        Obj->SetUniqueId(77);
    }
    // A loading object registers before its name is read, so these name the id alone (0 when
    // the object does not carry it).
    void RegisterUniqueId(TTarnObject* Obj, uint32_t Id) override
    {
        Calls.push_back("register " + std::to_string(Obj->UniqueId() == Id ? Id : 0));
    }
    // Flag is logged as given; the deletion in the loading test logs 0.
    void UnregisterUniqueId(TTarnObject* Obj, uint32_t Id, uint8_t Flag) override
    {
        Calls.push_back("unregister " + std::to_string(Obj->UniqueId() == Id ? Id : 0) + " " + std::to_string(Flag));
    }
};

// A part of a larger object: its changes are told as changes of the whole, and its field 1
// of kind FK_UniqueId refers to another object.
class TTestPart : public TTestNode {
    TARN_CLASS(TTestPart, TTestNode)
public:
    TTarnObject* Whole = nullptr;
    TTarnObject* Referenced = nullptr;

    // Redirects notices to Whole when one is set; otherwise the part names itself.
    TTarnObject* NotifyTarget() override { return Whole ? Whole : this; }
    // Only FK_UniqueId 1 resolves to Referenced, which may be null; all other kinds go to the
    // base.
    TTarnObject* ResolveReference(TSFieldKind FieldKind, uint32_t FieldId) override
    {
        if (FieldKind == FK_UniqueId && FieldId == 1)
            return Referenced;
        return inherited::ResolveReference(FieldKind, FieldId);
    }
};

// Finds one object by class id and id, as a root finds the objects a reference names.
class TRefFinder : public TTestNode {
    TARN_CLASS(TRefFinder, TTestNode)
public:
    TTarnObject* Target = nullptr;
    uint16_t TargetClass = 0;
    uint32_t TargetId = 0;

    // Matches only the one configured class id and id; the third argument is ignored.
    TTarnObject* FindTypedObject(uint16_t AClassId, uint32_t Id, uint8_t) override
    {
        return AClassId == TargetClass && Id == TargetId ? Target : nullptr;
    }
};

// An object with a date field (FK_Date, 4).
class TDated : public TTestNode {
    TARN_CLASS(TDated, TTestNode)
public:
    double Date = 45000.5;
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override
    {
        if (FieldKind == FK_Date && FieldId == 4) {
            P = &Date;
            return true;
        }
        return inherited::GetFieldPtr(FieldKind, FieldId, P);
    }
};

// A class without registration.
class TStrayObject : public TTarnObject {
    TARN_CLASS(TStrayObject, TTarnObject)
};

// Class ids used for registration; BoxClassId is registered only by the naming test, for
// TStrayObject.
constexpr uint32_t TestNodeId = 9101;
constexpr uint32_t TestRootId = 9102;
constexpr uint32_t BoxClassId = 9103;

// Keeps the message, object and first parameter, and the defaulted == compares all three, so whole
// notice lists can be compared at once.
struct TNotice {
    uint32_t Msg;
    TTarnObject* Obj;
    intptr_t A;
    friend bool operator==(const TNotice&, const TNotice&) = default;
};

// Lets gtest print a notice on a mismatch, with its numbers in hex.
std::ostream& operator<<(std::ostream& Out, const TNotice& N)
{
    return Out << std::hex << "{$" << N.Msg << ", " << N.Obj << ", " << N.A << "}";
}

// Keeps every notification; deferred calls go to the service installed before.
class TNoticeKeeper : public TObjectNotifyService {
public:
    explicit TNoticeKeeper(std::vector<TNotice>& Notices) : FNotices(Notices) {}
    // Saves the current service before replacing it, so Restore and the forwarded deferred calls
    // reach the one installed before; Install must run before either is used.
    void Install()
    {
        FSaved = &ObjectNotifyService();
        SetObjectNotifyService(this);
    }
    void Restore() { SetObjectNotifyService(FSaved); }

    void Notify(uint32_t Msg, TTarnObject* Obj, intptr_t A, intptr_t) override { FNotices.push_back({Msg, Obj, A}); }
    // Deferred calls are forwarded rather than kept, so objects still get their calls through the
    // earlier service.
    bool PostDeferredCall(uint16_t Code, int32_t Value, TTarnObject* Obj) override
    {
        return FSaved->PostDeferredCall(Code, Value, Obj);
    }
    bool PostDeferredCallLong(int32_t Value, TTarnObject* Obj) override
    {
        return FSaved->PostDeferredCallLong(Value, Obj);
    }

private:
    std::vector<TNotice>& FNotices;
    TObjectNotifyService* FSaved = nullptr;
};

class TarnObjectTest : public testing::Test {
protected:
    // Runs before each test, so every test starts with the test classes registered and the keeper
    // collecting notices.
    void SetUp() override
    {
        InitTarnObject();
        RegisterSobjClass<TTestNode>(TestNodeId, "Test Node");
        RegisterSobjClass<TTestRoot>(TestRootId);
        Keeper.Install();
    }
    void TearDown() override { Keeper.Restore(); }

    // The node is returned unowned: callers hand it to AddSubObject, after which its owner frees
    // it, or to a TOwned.
    TTestNode* Node(const std::string& Name, uint16_t Id = 0)
    {
        auto N = New<TTestNode>();
        N->SetName(Name);
        N->Id = Id;
        return N;
    }

    // Makes a free-standing root, whose freeing sends no OM_SobjToBeDeleted, with the given
    // collection or a default one, then clears Notices so each test starts from an empty list.
    TOwned<TTestRoot> Root(TSCollection* Coll = nullptr)
    {
        TOwned<TTestRoot> R(New<TTestRoot>());
        R->SetFreeStanding(true);
        if (Coll)
            R->SetSubObjects(Coll);
        else
            R->EnsureSubObjects();
        Notices.clear();
        return R;
    }

    std::vector<TNotice> Notices;
    TNoticeKeeper Keeper{Notices};
};

// The inner scope frees the writer after Flush and before the stream's bytes are copied out; the
// stream itself stays owned by this function.
TBytes Written(uint8_t Version, bool NetFlag, TSobject* Obj)
{
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, 0, Version));
        Writer->SetKeepStream(true);
        Writer->SetNetFlag(NetFlag);
        Writer->Put(Obj);
        Writer->Flush();
    }
    return TBytes(Stream->Memory(), Stream->Memory() + Stream->Size());
}

// The position is reset to 0 after filling, so the reader starts at the first byte.
TOwned<TSReader> ReaderOn(const TBytes& Bytes, uint8_t Version, bool NetFlag = false)
{
    auto Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream->SetPosition(0);
    TOwned<TSReader> R(New<TSReader>(Stream, FilerBufSize, 0, Version));
    R->SetNetFlag(NetFlag);
    return R;
}

TBytes operator+(TBytes A, const TBytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Little-endian order: LE32(9101) gives 0x8D, 0x23, 0, 0.
TBytes LE32(uint32_t V)
{
    return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
}

// ---- Identity ----

TEST_F(TarnObjectTest, NamesFallBackToTheClass)
{
    // Registered with a class id but no display name, so its name falls back to the bracketed
    // class name.
    RegisterSobjClass<TStrayObject>(BoxClassId);
    TOwned<TTarnObject> Named(New<TTestNode>());
    Named->SetName("Kitchen");
    TOwned<TTarnObject> Unnamed(New<TTestNode>());
    TOwned<TTarnObject> Plain(New<TTarnObject>());
    TOwned<TTarnObject> Registered(New<TStrayObject>());
    TOwned<TTarnObject> Device(New<TTarnObject>());
    Device->SetClassId(201);

    EXPECT_EQ(Named->GetName(), "Kitchen");
    EXPECT_EQ(Unnamed->GetName(), "Test Node");
    EXPECT_EQ(Plain->GetName(), "[TTarnObject]") << "id 101 has no display name";
    EXPECT_EQ(Registered->GetName(), "[TStrayObject]");
    EXPECT_EQ(Device->GetName(), "??");
    // GetStoredName returns only what was set, with no fallback, while the FK_Text 0 field text
    // uses the fallback.
    EXPECT_EQ(Unnamed->GetStoredName(), "");
    EXPECT_EQ(Named->GetFieldText(FK_Text, 0, 0, 0), "Kitchen");
    EXPECT_EQ(Unnamed->GetFieldText(FK_Text, 0, 0, 0), "Test Node");
}

TEST_F(TarnObjectTest, IdentityHelpers)
{
    auto R = Root();
    auto A = R->AddSubObject(Node("a", 3), false);
    auto B = R->AddSubObject(Node("b", 3), false);
    EXPECT_EQ(B->GetIdText(), "9101#1");
    TUniqueRef Ref{1, 2, 3, 4};
    // GetTypeId sets ClassId to the class's id and clears IdLow, which started nonzero.
    A->GetTypeId(Ref);
    EXPECT_EQ(Ref.ClassId, TestNodeId);
    EXPECT_EQ(Ref.IdLow, 0);

    // Level 0 accepts two nodes of the same class and level 1 also compares their names; here a
    // different class or null is not the same.
    EXPECT_TRUE(A->SameAs(B, 0));
    EXPECT_FALSE(A->SameAs(B, 1)) << "names differ";
    EXPECT_FALSE(A->SameAs(R.get(), 0));
    EXPECT_FALSE(A->SameAs(nullptr, 0));
    EXPECT_TRUE(R->SameAs(R.get(), 3));

    EXPECT_TRUE(A->IsWithinClass(TestRootId));
    EXPECT_FALSE(A->IsWithinClass(-1));
    EXPECT_TRUE(IsAncestorOrSelf(A, R.get()));
    EXPECT_TRUE(IsAncestorOrSelf(A, A));
    EXPECT_FALSE(IsAncestorOrSelf(R.get(), A));
    EXPECT_FALSE(IsAncestorOrSelf(A, nullptr));
    // Two nulls count as ancestor-or-self.
    EXPECT_TRUE(IsAncestorOrSelf(nullptr, nullptr));
    EXPECT_EQ(A->GetRoot(), nullptr) << "no root answers in this system";
}

// ---- Structure and its notices ----

TEST_F(TarnObjectTest, InsertAddDeleteAndClearSendTheirNotices)
{
    auto Holder = Root();
    auto R = Root();
    TTarnObject* A = Node("a");
    TTarnObject* B = Node("b");
    TTarnObject* C = Node("c");
    Notices.clear();

    // Only calls with true notify: A and B each send OM_IamInserted with their new owner as
    // parameter, while C, inserted with false, sends nothing.
    EXPECT_EQ(R->AddSubObject(A, true), A);
    EXPECT_EQ(R->InsertSubObject(B, 0, true), B);
    EXPECT_EQ(R->InsertSubObject(C, R->GetSubCount(), false), C);
    EXPECT_EQ(R->IndexOfSub(B), 0);
    EXPECT_EQ(C->GetIndex(), 2);
    EXPECT_EQ(C->Owner(), R.get());
    // The FK_Integer 0 text is the one-based place in the owner: 1 for B at index 0, and 0 for an
    // object without an owner.
    EXPECT_EQ(R->GetFieldText(FK_Integer, 0, 0, 0), "0") << "a root has no place in an owner";
    EXPECT_EQ(B->GetFieldText(FK_Integer, 0, 0, 0), "1");

    // The deletion sends OM_SobjToBeDeleted about A with A as parameter, then OM_SobjDeleted about
    // the owner.
    R->DeleteChild(A, true);
    EXPECT_EQ(R->GetSubCount(), 2);
    R->DeleteChild(A, true);  // no longer a sub-object: nothing

    // release hands R to Holder, which now frees it; Inner is the same object, so the earlier
    // notices already name it.
    Holder->AddSubObject(R.release(), false);
    TTarnObject* Inner = Holder->GetSubObject(0);
    // Clearing the sub-objects sends only OM_SobjSubsdirty about the owner.
    Inner->ClearSubObjects();
    EXPECT_EQ(Inner->GetSubCount(), 0);

    std::vector<TNotice> Expected{{OM_IamInserted, A, reinterpret_cast<intptr_t>(Inner)},
                                  {OM_IamInserted, B, reinterpret_cast<intptr_t>(Inner)},
                                  {OM_SobjToBeDeleted, A, reinterpret_cast<intptr_t>(A)},
                                  {OM_SobjDeleted, Inner, 0},
                                  {OM_SobjSubsdirty, Inner, 0}};
    EXPECT_EQ(Notices, Expected);
}

TEST_F(TarnObjectTest, RefusedAndVetoedInsertsStaySilent)
{
    auto R = Root();
    TOwned<TTestNode> Child(Node("c"));

    // Each veto is set before the step it stops; the later refused inserts, at an index past the
    // end and with null, add no event, so only the two vetoed steps reach Events.
    R->Veto = EV_BeforeAdd;
    EXPECT_EQ(R->AddSubObject(Child.get(), true), nullptr);
    R->Veto = EV_BeforeInsert;
    EXPECT_EQ(R->InsertSubObject(Child.get(), 0, true), nullptr);
    EXPECT_EQ(R->InsertSubObject(Child.get(), 1, true), nullptr) << "beyond the end";
    EXPECT_EQ(R->InsertSubObject(nullptr, 0, true), nullptr);

    // A root without a sub-object collection refuses both inserts with no notice; its events are
    // its own and do not reach R.
    auto Without = TOwned<TTestRoot>(New<TTestRoot>());
    Without->SetFreeStanding(true);
    Notices.clear();
    EXPECT_EQ(Without->InsertSubObject(Child.get(), 0, true), nullptr) << "no collection";
    EXPECT_EQ(Without->AddSubObject(Child.get(), true), nullptr);

    EXPECT_EQ(Child->Owner(), nullptr);
    EXPECT_EQ(R->GetSubCount(), 0);
    EXPECT_TRUE(Notices.empty());
    EXPECT_EQ(R->Events, (std::vector<uint16_t>{EV_BeforeAdd, EV_BeforeInsert})) << "no EV_Inserted";
}

TEST_F(TarnObjectTest, VetoedDeleteKeepsTheChild)
{
    auto R = Root();
    TTarnObject* A = R->AddSubObject(Node("a"), false);
    Notices.clear();
    // A vetoed delete leaves the child and sends nothing; Events shows BeforeDelete twice, once
    // for the veto and once for the delete that goes through.
    R->Veto = EV_BeforeDelete;
    R->DeleteChild(A, true);
    EXPECT_EQ(R->GetSubCount(), 1);
    EXPECT_TRUE(Notices.empty());
    R->Veto = 0;
    R->DeleteChildAt(0, false);
    EXPECT_EQ(R->GetSubCount(), 0);
    EXPECT_EQ(R->Events, (std::vector<uint16_t>{EV_BeforeAdd, EV_Inserted, EV_BeforeDelete, EV_BeforeDelete, EV_Deleted}));
}

TEST_F(TarnObjectTest, AListThatKeepsItsItemsLetsThemGoWithoutFreeingThem)
{
    // Sets the caller's flag in its destructor, so the test can tell whether a removal freed it.
    struct TFreedNode : TTestNode {
        bool* Freed = nullptr;
        ~TFreedNode() override { *Freed = true; }
    };
    struct {
        const char* Name;
        std::function<void(TTarnObject& List, TTarnObject* Item)> Remove;
    } Cases[] = {
        {"cleared", [](TTarnObject& List, TTarnObject*) { List.ClearSubObjects(); }},
        {"deleted", [](TTarnObject& List, TTarnObject* Item) { List.DeleteChild(Item, false); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        bool Freed = false;
        auto Owner = Root();
        auto* Item = New<TFreedNode>();
        Item->Freed = &Freed;
        Owner->AddSubObject(Item, false);
        // The drag collection lists Item without becoming its owner; Owner keeps it at index 0.
        TOwned<TSDdragCollection> List(New<TSDdragCollection>(std::vector<TTarnObject*>{Item}));

        // Removing with ClearSubObjects, or with DeleteChild and false, empties the list but
        // leaves Item unfreed until its owner goes.
        Case.Remove(*List, Item);
        EXPECT_EQ(List->GetSubCount(), 0);
        EXPECT_FALSE(Freed);
        EXPECT_EQ(Owner->GetSubObject(0), Item);
        Owner.reset();
        EXPECT_TRUE(Freed) << "its owner frees it";
    }
}

TEST_F(TarnObjectTest, WordIdCollectionKeepsChildrenSortedAndRefusesEqualIds)
{
    // TWordIdColl keeps children sorted by Id, so "two" with Id 2 ends up before "five" with Id 5.
    auto R = Root(New<TWordIdColl>(16, 16));
    R->AddSubObject(Node("five", 5), true);
    R->AddSubObject(Node("two", 2), true);
    TOwned<TTestNode> Twin(Node("twin", 5));
    Notices.clear();

    // The twin's Id 5 is taken, so the add fails with no notice, and the twin stays ownerless and
    // is freed by its TOwned.
    EXPECT_EQ(R->AddSubObject(Twin.get(), true), nullptr);
    EXPECT_TRUE(Notices.empty());
    EXPECT_EQ(Twin->Owner(), nullptr);
    ASSERT_EQ(R->GetSubCount(), 2);
    EXPECT_EQ(R->GetSubObject(0)->GetStoredName(), "two");
    EXPECT_EQ(R->GetSubObject(1)->GetStoredName(), "five");
}

TEST_F(TarnObjectTest, ChildrenOfAnOwnerWithUniqueIdsGetFreeIds)
{
    auto R = Root();
    // With the root answering QC_UniqueIds, added children get the next free Id: 1, then 2.
    R->UniqueIds = true;
    TTarnObject* A = R->AddSubObject(Node("a"), false);
    TTarnObject* B = R->AddSubObject(Node("b"), false);
    EXPECT_EQ(A->GetFieldValue(FK_Word, 0, 0, 0), 1);
    EXPECT_EQ(B->GetFieldValue(FK_Word, 0, 0, 0), 2);

    uint16_t Taken = 1;
    // A checked write of an Id that another child holds is refused; a free Id is stored.
    EXPECT_FALSE(B->SetFieldChecked(true, FK_Word, 0, &Taken, 0, 0));
    uint16_t Free = 7;
    EXPECT_TRUE(B->SetFieldChecked(true, FK_Word, 0, &Free, 0, 0));
    EXPECT_EQ(B->GetFieldValue(FK_Word, 0, 0, 0), 7);
}

TEST_F(TarnObjectTest, RootAnnouncesItsDestructionUnlessFreeStanding)
{
    TTarnObject* Loose = New<TTestNode>();
    TTarnObject* Standing = New<TTestNode>();
    // Freeing an object that is not free-standing sends OM_SobjToBeDeleted about it; the
    // free-standing one sends nothing.
    Standing->SetFreeStanding(true);
    Notices.clear();
    Loose->Free();
    Standing->Free();
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0].Msg, OM_SobjToBeDeleted);
    EXPECT_EQ(Notices[0].Obj, Loose);
}

TEST_F(TarnObjectTest, DestructionMarksTheOwnedTree)
{
    TObjectNotifyService Silent;
    auto R = Root();
    auto A = R->AddSubObject(Node("a"), false);
    std::vector<uint8_t> FlagsSeen;
    // A silent service replaces the keeper for the rest of the test; TearDown's Restore puts the
    // earlier service back.
    SetObjectNotifyService(&Silent);
    struct TWatcher : TTestNode {
        std::vector<uint8_t>* Seen = nullptr;
        TTarnObject* Parent = nullptr;
        // Reads the parent's flags while the tree is freed from the root, so the test sees
        // OF_Destroying already set on A.
        ~TWatcher() override { Seen->push_back(Parent->Flags()); }
    };
    auto W = New<TWatcher>();
    W->Seen = &FlagsSeen;
    W->Parent = A;
    A->EnsureSubObjects();
    A->AddSubObject(W, false);
    R.reset();
    ASSERT_EQ(FlagsSeen.size(), 1u);
    EXPECT_TRUE(FlagsSeen[0] & OF_Destroying);
}

TEST_F(TarnObjectTest, FieldAndNameNotices)
{
    TOwned<TTestNode> N(New<TTestNode>());
    N->SetFreeStanding(true);
    Notices.clear();

    N->SetName("x");
    // The second SetName with the same text adds no notice.
    N->SetName("x");
    uint8_t Same = 0;
    // The data notices carry the field kind as their first parameter; from these four writes the
    // list expects one OM_DataInc and three OM_DataChanged.
    N->SetFieldValue(FK_Byte, 1, &Same, true);
    uint8_t Five = 5;
    N->SetFieldValue(FK_Byte, 1, &Five, true);
    N->SetFieldValue(FK_Byte, 1, &Same, false);
    N->SetFieldValue(FK_Bool, 99, &Five, false);  // no such field: notified all the same
    N->BeginUpdate();
    N->EndUpdate();

    std::vector<TNotice> Expected{{OM_SObjNameChanged, N.get(), 0},       {OM_DataInc, N.get(), FK_Byte},
                                  {OM_DataChanged, N.get(), FK_Byte},     {OM_DataChanged, N.get(), FK_Byte},
                                  {OM_DataChanged, N.get(), FK_Bool},     {OM_BeginUpdate, N.get(), 0},
                                  {OM_EndUpdate, N.get(), 0}};
    EXPECT_EQ(Notices, Expected);
    // The change bits record both the name change and the field changes.
    EXPECT_TRUE(N->Changes() & CH_Name);
    EXPECT_TRUE(N->Changes() & CH_Field);
    EXPECT_FALSE(N->Flags() & OF_Updating);
}

TEST_F(TarnObjectTest, ChangeBitsMarkTheAncestors)
{
    auto R = Root();
    auto A = R->AddSubObject(Node("a"), false);
    // Change and modified marks on a child show on the root as a changed or modified descendant.
    A->AddChanges(CH_Field, false);
    EXPECT_TRUE(R->Flags() & OF_DescendantChanged);
    A->SetFlags(A->Flags() | OF_Modified);
    EXPECT_TRUE(R->Flags() & OF_DescendantModified);
}

// ---- Streams ----

struct TRecordCase {
    const char* Name;
    uint8_t Version;
    bool NetFlag;
    TBytes Bytes;
};

// Builds the record Written should give for the Box node with one child: class id, a zero byte for
// version 2 and older, the unique id and state only with the net flag, the name, Id 7 as a word,
// then the sub-objects. From version 2 the name has an extra 0x80 byte before its length.
TBytes NodeRecord(uint8_t Version, bool NetFlag)
{
    TBytes Name = Version < 2 ? TBytes{3, 'B', 'o', 'x'} : TBytes{0x80, 3, 'B', 'o', 'x'};
    TBytes Legacy = Version <= 2 ? TBytes{0} : TBytes{};
    TBytes Uid = NetFlag ? LE32(0x01020304) : TBytes{};
    TBytes State = NetFlag ? TBytes{0x2A} : TBytes{};
    // The child has an empty name, written as one zero byte, Id 0, and LE32(0) where its
    // sub-objects would go, as in the plain-object record.
    TBytes Child = LE32(TestNodeId) + Legacy + Uid + TBytes{0} + TBytes{0, 0} + State + LE32(0);
    TBytes Subs = LE32(2) + LE32(1) + LE32(16) + LE32(16) + Child;
    return LE32(TestNodeId) + Legacy + Uid + Name + TBytes{7, 0} + State + Subs;
}

class TarnObjectRecordTest : public TarnObjectTest, public testing::WithParamInterface<TRecordCase> {};

TEST_P(TarnObjectRecordTest, WritesAndReadsTheRecord)
{
    const TRecordCase& Case = GetParam();
    TOwned<TTestNode> N(New<TTestNode>());
    N->SetFreeStanding(true);
    N->SetName("Box");
    N->Id = 7;
    N->Byte = 0x2A;
    N->SetUniqueId(0x01020304);
    N->EnsureSubObjects();
    auto Child = N->AddSubObject(New<TTestNode>(), false);
    Child->SetUniqueId(0x01020304);
    static_cast<TTestNode*>(Child)->Byte = 0x2A;

    // Writing and reading both use the case's version and net flag.
    EXPECT_EQ(Written(Case.Version, Case.NetFlag, N.get()), Case.Bytes);

    Notices.clear();
    auto R = ReaderOn(Case.Bytes, Case.Version, Case.NetFlag);
    TOwned<TTestNode> Copy(R->GetAs<TTestNode>());
    ASSERT_TRUE(Copy);
    Copy->SetFreeStanding(true);
    // Reading the record sends no notice.
    EXPECT_TRUE(Notices.empty()) << "loading sends nothing";
    EXPECT_EQ(Copy->GetStoredName(), "Box");
    EXPECT_EQ(Copy->Id, 7);
    // The unique id and the Byte state come back only when the net flag wrote them; otherwise they
    // stay 0.
    EXPECT_EQ(Copy->UniqueId(), Case.NetFlag ? 0x01020304u : 0u);
    EXPECT_EQ(Copy->Byte, Case.NetFlag ? 0x2A : 0);
    ASSERT_EQ(Copy->GetSubCount(), 1);
    EXPECT_EQ(Copy->GetSubObject(0)->Owner(), Copy.get());
    EXPECT_FALSE(Copy->Flags() & OF_Constructing);
    // No bytes are left, so the reader consumed exactly the record that Written produced.
    EXPECT_EQ(R->BytesLeft(), 0);
}

// Each case pairs a version and net flag with the record that NodeRecord builds for them; the case
// name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Versions, TarnObjectRecordTest,
                         testing::Values(TRecordCase{"Version5", 5, false, NodeRecord(5, false)},
                                         TRecordCase{"Version5Net", 5, true, NodeRecord(5, true)},
                                         TRecordCase{"Version2", 2, false, NodeRecord(2, false)},
                                         TRecordCase{"Version1", 1, false, NodeRecord(1, false)}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TarnObjectTest, UniqueIdsReachTheRootUpTheOwnerChain)
{
    TOwned<TIdRoot> R(New<TIdRoot>());
    R->SetFreeStanding(true);
    R->EnsureSubObjects();
    // Mid gets id 5 while owned by R; the leaf gets 6 before it is owned and reaches Mid through a
    // collection that is set directly.
    TTarnObject* Mid = R->AddSubObject(Node("mid"), false);
    Mid->SetUniqueId(5);
    TTarnObject* Leaf = Node("leaf");
    Leaf->SetUniqueId(6);
    auto* Coll = New<TSCollection>(4, 4);
    Coll->Insert(Leaf);
    Mid->SetSubObjects(Coll);
    // The fresh child has no id, so adding it below the root asks R to assign one, logged as
    // "assign fresh".
    Mid->AddSubObject(Node("fresh"), false);

    const TBytes Bytes = Written(5, true, Mid);
    auto Reader = ReaderOn(Bytes, 5, true);
    // With IdOwner set, the loaded copy registers its ids with R: 5, 6 and 77, in record order.
    Reader->IdOwner = R.get();
    TOwned<TTestNode> Copy(Reader->GetAs<TTestNode>());
    ASSERT_TRUE(Copy);
    Copy->SetFreeStanding(true);
    EXPECT_EQ(Copy->GetSubObject(1)->UniqueId(), 77u);
    // Deleting the leaf unregisters its id 6, with flag 0.
    Mid->DeleteChild(Leaf, false);

    EXPECT_EQ(R->Calls, (std::vector<std::string>{"register 6", "register 5", "assign fresh", "register 5",
                                                  "register 6", "register 77", "unregister 6 0"}));
}

TEST_F(TarnObjectTest, PlainObjectRecordIsExact)
{
    TOwned<TTarnObject> Obj(New<TTarnObject>());
    Obj->SetFreeStanding(true);
    // A plain object with no name and no sub-objects: class id 101, one zero byte for the empty
    // name, then LE32(0).
    EXPECT_EQ(Written(5, false, Obj.get()), LE32(101) + TBytes{0} + LE32(0));
}

TEST_F(TarnObjectTest, CloneCopiesTheSubtree)
{
    auto R = Root();
    auto A = static_cast<TTestNode*>(R->AddSubObject(Node("a", 4), false));
    A->EnsureSubObjects();
    A->AddSubObject(Node("a1", 1), false);
    // The id is set on the original to show that the clone does not carry it.
    A->SetUniqueId(99);
    TOwned<TSobject> Copy(A->Clone());
    auto C = dynamic_cast<TTestNode*>(Copy.get());
    ASSERT_TRUE(C);
    C->SetFreeStanding(true);
    EXPECT_EQ(C->GetStoredName(), "a");
    EXPECT_EQ(C->Id, 4);
    EXPECT_EQ(C->UniqueId(), 0u);
    EXPECT_EQ(C->Owner(), nullptr);
    ASSERT_EQ(C->GetSubCount(), 1);
    EXPECT_EQ(C->GetSubObject(0)->Owner(), C);
    EXPECT_EQ(C->GetSubObject(0)->GetStoredName(), "a1");
    // The clone's child is a new object owned by the copy, not shared with A.
    EXPECT_NE(C->GetSubObject(0), A->GetSubObject(0));
}

struct TBadSubsCase {
    const char* Name;
    TBytes Subs;
    bool Assertion;
};

class BadSubObjectsTest : public TarnObjectTest, public testing::WithParamInterface<TBadSubsCase> {};

TEST_P(BadSubObjectsTest, LoadingRefusesAnythingButTarnObjects)
{
    // A version-5 node header with an empty name and Id 0, followed by the case's sub-object
    // bytes.
    TBytes Bytes = LE32(TestNodeId) + TBytes{0, 0, 0} + GetParam().Subs;
    auto R = ReaderOn(Bytes, 5);
    // Each case must throw: the nil child an EAssertionFailed with this text and path, the others
    // an EObjectStreamError; a load that does not throw fails the test.
    try {
        TOwned<TSobject> Obj(R->Get());
        ADD_FAILURE() << "loaded";
    } catch (const EAssertionFailed& E) {
        EXPECT_TRUE(GetParam().Assertion);
        EXPECT_EQ(E.Text(), "Subobject=NIL in Test Node");
        EXPECT_EQ(E.Path(), "TarnObject\\tarnobject");
    } catch (const EObjectStreamError&) {
        EXPECT_FALSE(GetParam().Assertion);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSubObjectsTest,
    testing::Values(TBadSubsCase{"NotACollection", LE32(1), false},
                    TBadSubsCase{"PlainObjectAmongChildren", LE32(2) + LE32(1) + LE32(1) + LE32(1) + LE32(1), false},
                    TBadSubsCase{"CollectionAmongChildren",
                                 LE32(2) + LE32(1) + LE32(1) + LE32(1) + LE32(2) + LE32(0) + LE32(0) + LE32(0), false},
                    TBadSubsCase{"NilChild", LE32(2) + LE32(1) + LE32(1) + LE32(1) + LE32(0), true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TarnObjectTest, SettingsStorageKeepsClassAndName)
{
    // The storage holds the class id under \SClass and the name under \Name.
    TOwned<TMapStorage> Storage(New<TMapStorage>());
    TOwned<TTestNode> N(New<TTestNode>());
    N->SetFreeStanding(true);
    N->SetName("Stage left");
    N->SaveToStorage(Storage.get());
    EXPECT_EQ(Storage->Values, (std::map<std::string, std::string>{{"\\SClass", "9101"}, {"\\Name", "Stage left"}}));

    TOwned<TTestNode> Other(New<TTestNode>());
    Other->SetFreeStanding(true);
    Other->LoadFromStorage(Storage.get());
    EXPECT_EQ(Other->GetStoredName(), "Stage left");

    N->SetName("");
    N->SaveToStorage(Storage.get());
    EXPECT_EQ(Storage->Values.count("\\Name"), 0u) << "an empty name removes the value";
}

// ---- Field protocol ----

struct TStepCase {
    const char* Name;
    TSFieldKind Kind;
    uint32_t FieldId;
    std::function<void(TTestNode&)> Start;
    int32_t Step;
    bool Wrote;
    std::string Text;
};

// Each case starts a node, steps one field and gives whether a write happened and the text after
// it. Results clamp at the kind's limits: 250 + 10 on a byte gives 255, a SmallInt stops at -32767
// rather than -32768, a LongWord stays unsigned, and a time stops at zero. A Single step of 5 adds
// 0.5, giving 1.50, while a step that cannot change the value, as at 255 or on 1e8, writes
// nothing.
std::vector<TStepCase> StepCases()
{
    return {
        {"ByteClampsAt255", FK_Byte, 1, [](TTestNode& N) { N.Byte = 250; }, 10, true, "255"},
        {"ByteAtTheTop", FK_Byte, 1, [](TTestNode& N) { N.Byte = 255; }, 1, false, "255"},
        {"Word", FK_Word, 0, [](TTestNode& N) { N.Id = 65530; }, 10, true, "65535"},
        {"SmallIntDown", FK_SmallInt, 1, [](TTestNode& N) { N.Small = -32760; }, -10, true, "-32767"},
        {"Integer", FK_Integer, 2, [](TTestNode& N) { N.Int = 5; }, -3, true, "2"},
        {"LongWordUnsigned", FK_LongWord, 1, [](TTestNode& N) { N.Long = 0xFFFFFFF0u; }, 100, true, "4294967295"},
        {"ShortInt", FK_ShortInt, 1, [](TTestNode& N) { N.Short = 120; }, 10, true, "127"},
        {"TimeNotBelowZero", FK_TimeDate, 1, [](TTestNode& N) { N.Time = 5 / 864000.0; }, -10, true, ""},
        {"TimeAtZero", FK_TimeDate, 1, [](TTestNode&) {}, -1, false, ""},
        {"Single", FK_Single, 1, [](TTestNode& N) { N.Single = 1; }, 5, true, "1.50"},
        {"SingleBelowItsPrecision", FK_Single, 1, [](TTestNode& N) { N.Single = 1e8f; }, 1, false, "100000000.00"},
        {"ProsWordTenfoldAbove100", FK_ProsWord, 1, [](TTestNode& N) { N.ProsWord = 995; }, 10, true, " 109%"},
        {"BoolHasNoStep", FK_Bool, 1, [](TTestNode& N) { N.Flag = 1; }, 1, false, "On"},
        {"MissingField", FK_Byte, 77, [](TTestNode&) {}, 1, false, "0"},
    };
}

class FieldStepTest : public TarnObjectTest, public testing::WithParamInterface<TStepCase> {
protected:
    // Texts in the fixed start format, whatever the user's locale.
    TFormatSettingsScope Pinned;
};

TEST_P(FieldStepTest, StepsByTheKindsRule)
{
    const TStepCase& Case = GetParam();
    TOwned<TTestNode> N(New<TTestNode>());
    N->SetFreeStanding(true);
    Case.Start(*N);
    Notices.clear();
    // A write must send OM_DataInc, then OM_DataChanged with the kind; a step that stores nothing
    // must send nothing.
    EXPECT_EQ(N->IncFieldChecked(true, Case.Kind, Case.FieldId, 0, Case.Step), Case.Wrote);
    EXPECT_EQ(N->GetFieldText(Case.Kind, Case.FieldId, 0, 0), Case.Text);
    if (Case.Wrote) {
        std::vector<TNotice> Expected{{OM_DataInc, N.get(), Case.Kind}, {OM_DataChanged, N.get(), Case.Kind}};
        EXPECT_EQ(Notices, Expected);
    } else {
        EXPECT_TRUE(Notices.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FieldStepTest, testing::ValuesIn(StepCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TarnObjectTest, PseudoFieldsAndMissingFields)
{
    auto R = Root();
    R->SetName("Root");
    // The child has an empty name, so the name fields fall back to the class's display name.
    auto A = R->AddSubObject(Node(""), false);
    EXPECT_EQ(A->GetFieldText(FK_Special, FI_DisplayName, 0, 0), "Test Node");
    EXPECT_EQ(A->GetFieldText(FK_Special, FI_Name, 0, 0), "Test Node");
    EXPECT_EQ(A->GetFieldText(FK_Special, FI_ClassName, 0, 0), "Test Node");
    // FI_ClassNumberName joins the class name with the number passed last, then the name: 4 gives
    // "Test Node 4, Test Node".
    EXPECT_EQ(A->GetFieldText(FK_Special, FI_ClassNumberName, 0, 4), "Test Node 4, Test Node");
    EXPECT_EQ(A->GetFieldText(FK_Special, FI_OwnerText, 0, 0), "Root");
    EXPECT_EQ(R->GetFieldText(FK_Special, FI_OwnerText, 0, 0), "");
    EXPECT_EQ(A->GetFieldText(FK_Integer, FI_Count, 0, 0), "0");
    // FK_Integer 0 shows the one-based place "1", while its value is the index 0.
    EXPECT_EQ(A->GetFieldText(FK_Integer, 0, 0, 0), "1");
    EXPECT_EQ(A->GetFieldValue(FK_Integer, 0, 0, 0), 0);
    EXPECT_EQ(R->GetFieldText(FK_Bool, 5, 0, 0), "??");
    EXPECT_EQ(R->GetFieldText(FK_Word, 5, 0, 0), "0");
    EXPECT_EQ(R->GetFieldValue(FK_FieldImage, 0, 0, 0), -1);
    EXPECT_EQ(R->GetFieldName(FK_Text, 0), "Name");
    EXPECT_EQ(R->GetFieldName(FK_Word, 0), "ID");
    void* P = nullptr;
    // FK_Subobject indexes the children: 65535 names the object itself, and an index past the end
    // still answers true with P null.
    EXPECT_TRUE(R->GetFieldPtr(FK_Subobject, 0, P));
    EXPECT_EQ(P, A);
    EXPECT_TRUE(R->GetFieldPtr(FK_Subobject, 65535, P));
    EXPECT_EQ(P, R.get());
    EXPECT_TRUE(R->GetFieldPtr(FK_Subobject, 3, P));
    EXPECT_EQ(P, nullptr);
}

TEST_F(TarnObjectTest, EnumerationsAndLists)
{
    auto R = Root();
    auto A = static_cast<TTestNode*>(R->AddSubObject(Node("a", 3), false));
    R->AddSubObject(Node("b", 9), false);
    A->Mode = 2;
    // Mode 2 is shown as "Full", the third name.
    EXPECT_EQ(A->GetFieldText(FK_ByteKind, 1, 0, 0), "Full");

    // The list holds the enumerated names with their values as objects, such as "Dim" with 10 and
    // "Full" with 20.
    std::unique_ptr<TStringList, TObjectDeleter> Names(A->GetFieldStrings(FK_ByteKind, 1));
    ASSERT_EQ(Names->Count(), 3);
    EXPECT_EQ(Names->Strings(1), "Dim");
    EXPECT_EQ(reinterpret_cast<intptr_t>(Names->Objects(2)), 20);

    // FI_SubList lists the children by name, each with its Id as object, so "b" carries 9.
    std::unique_ptr<TStringList, TObjectDeleter> Subs(R->GetFieldStrings(FK_Integer, FI_SubList));
    ASSERT_EQ(Subs->Count(), 2);
    EXPECT_EQ(Subs->Strings(1), "b");
    EXPECT_EQ(reinterpret_cast<intptr_t>(Subs->Objects(1)), 9);

    // With these flags the list gains a leading "----" entry, so the children start at index 1,
    // and "a 3" joins the name and the Id.
    std::unique_ptr<TStringList, TObjectDeleter> Listed(R->ListSubObjects(FK_Word, 0, true, true, true, false));
    ASSERT_EQ(Listed->Count(), 3);
    EXPECT_EQ(Listed->Strings(0), "----");
    EXPECT_EQ(Listed->Strings(1), "a 3");
    EXPECT_EQ(reinterpret_cast<intptr_t>(Listed->Objects(1)), 4);

    std::unique_ptr<TStringList, TObjectDeleter> Func(
        R->ListFromTextFunc([](int32_t I) { return I < 2 ? "x" + std::to_string(I) : std::string("?"); }, 9));
    EXPECT_EQ(Func->Count(), 2);

    // A sorts before B on Id (3 against 9) and on name; both Flag fields are 0, so that field
    // compares equal.
    EXPECT_EQ(A->CompareField(R->GetSubObject(1), FK_Word, 0), -1);
    EXPECT_EQ(A->CompareField(R->GetSubObject(1), FK_Text, 0), -1);
    EXPECT_EQ(A->CompareField(R->GetSubObject(1), FK_Bool, 1), 0);
}

TEST_F(TarnObjectTest, UniqueIdTextNamesTheObjectItRefersTo)
{
    TOwned<TTestNode> Target(New<TTestNode>());
    Target->SetFreeStanding(true);
    Target->SetName("Stage");
    TOwned<TRefFinder> Finder(New<TRefFinder>());
    Finder->SetFreeStanding(true);
    Finder->Target = Target.get();
    Finder->TargetClass = TestNodeId;
    // The finder answers only for class TestNodeId and id (1 << 16) + 4, which the ref
    // {TestNodeId, 1, 4, 0} names; with 0 in its second place it is not found, and with class 0
    // there is no text at all.
    Finder->TargetId = (1 << 16) + 4;
    struct {
        const char* What;
        TUniqueRef Ref;
        TTarnObject* Found;
        std::string Text;
    } Cases[] = {
        {"found", {TestNodeId, 1, 4, 0}, Target.get(), "Test Node 4, Stage"},
        {"not found", {TestNodeId, 0, 4, 0}, nullptr, "Test Node 4"},
        {"no class", {0, 1, 4, 0}, nullptr, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_EQ(UniqueRefObject(C.Ref, Finder.get()), C.Found);
        EXPECT_EQ(UniqueRefText(C.Ref, Finder.get()), C.Text);
    }
    EXPECT_EQ(UniqueRefText({TestNodeId, 1, 4, 0}, nullptr), "Test Node 4") << "no object to ask";
}

TEST_F(TarnObjectTest, CompareFieldOrdersAsTheCellsShow)
{
    // Each case is compared both ways, so the order must flip sign: an unsigned 0xFFFFFFFF is
    // above 5, a time of 0.25 is below 0.5, and a signed -1 is below 1.
    struct {
        const char* What;
        TSFieldKind Kind;
        std::function<void(TTestNode&, TTestNode&)> Set;
        int Order;
    } Cases[] = {
        {"long words unsigned", FK_LongWord,
         [](TTestNode& A, TTestNode& B) {
             A.Long = 0xFFFFFFFF;
             B.Long = 5;
         },
         1},
        {"long words equal", FK_LongWord, [](TTestNode& A, TTestNode& B) { A.Long = B.Long = 7; }, 0},
        {"times", FK_TimeDate,
         [](TTestNode& A, TTestNode& B) {
             A.Time = 0.25;
             B.Time = 0.5;
         },
         -1},
        {"small integers signed", FK_SmallInt,
         [](TTestNode& A, TTestNode& B) {
             A.Small = -1;
             B.Small = 1;
         },
         -1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TOwned<TTestNode> A(New<TTestNode>()), B(New<TTestNode>());
        A->SetFreeStanding(true);
        B->SetFreeStanding(true);
        C.Set(*A, *B);
        EXPECT_EQ(A->CompareField(B.get(), C.Kind, 1), C.Order);
        EXPECT_EQ(B->CompareField(A.get(), C.Kind, 1), -C.Order);
    }
}

TEST_F(TarnObjectTest, CheckedWritesRefuseVetoAndToggle)
{
    auto R = Root();
    auto A = static_cast<TTestNode*>(R->AddSubObject(Node("a"), false));

    R->Veto = EV_BeforeSetField;
    uint8_t Nine = 9;
    EXPECT_TRUE(A->SetFieldChecked(true, FK_Byte, 1, &Nine, 0, 0)) << "a veto counts as handled";
    EXPECT_EQ(A->Byte, 0);
    R->Veto = 0;
    EXPECT_TRUE(A->SetFieldChecked(true, FK_Byte, 1, &Nine, 0, 0));
    EXPECT_EQ(A->Byte, 9);

    // Each toggle flips Flag between 0 and 1.
    A->ToggleBoolField(true, 1);
    EXPECT_EQ(A->Flag, 1);
    A->ToggleBoolField(true, 1);
    EXPECT_EQ(A->Flag, 0);

    // Bit numbers count from 1: bit 1 of Byte 9 clears the value 1, giving 8; bit 3 of Bits sets
    // 4; and bit 0 changes nothing.
    A->ToggleBitField(true, FK_Byte, 1, 1);
    EXPECT_EQ(A->Byte, 8);
    A->ToggleBitField(true, FK_ByteBits, 1, 3);
    EXPECT_EQ(A->Bits, 4);
    A->ToggleBitField(true, FK_ByteBits, 1, 3);
    EXPECT_EQ(A->Bits, 0);
    A->ToggleBitField(true, FK_Byte, 1, 0);
    EXPECT_EQ(A->Byte, 8);

    // ClearField zeroes the byte, and on FK_Text 0 empties the name.
    A->ClearField(true, FK_Byte, 1);
    EXPECT_EQ(A->Byte, 0);
    A->ClearField(true, FK_Text, 0);
    EXPECT_EQ(A->GetStoredName(), "");

    R->Veto = EV_BeforeIncField;
    // A vetoed step still counts as handled and leaves Byte at 0, while a step of 0 is not
    // handled.
    EXPECT_TRUE(A->IncFieldChecked(true, FK_Byte, 1, 0, 1));
    EXPECT_EQ(A->Byte, 0);
    EXPECT_FALSE(A->IncFieldChecked(true, FK_Byte, 1, 0, 0));
}

TEST_F(TarnObjectTest, SortKeyChangesKeepTheObjectInItsOwner)
{
    auto R = Root(New<TWordIdColl>(16, 16));
    auto A = R->AddSubObject(Node("a", 1), false);
    auto B = R->AddSubObject(Node("b", 2), false);
    R->AddSubObject(Node("c", 3), false);
    Notices.clear();

    uint16_t Taken = 3;
    EXPECT_FALSE(A->SetFieldChecked(true, FK_Word, 0, &Taken, 0, 0)) << "the key cannot be edited in place";
    A->SetFieldValue(FK_Word, 0, &Taken, false);
    EXPECT_EQ(A->GetFieldValue(FK_Word, 0, 0, 0), 1) << "a taken key is refused";
    // 1 + 1 = 2, which B holds.
    EXPECT_FALSE(A->IncField(FK_Word, 0, 1)) << "a step onto a taken key stores nothing";
    EXPECT_EQ(A->GetFieldValue(FK_Word, 0, 0, 0), 1);
    EXPECT_EQ(R->GetSubCount(), 3);
    EXPECT_TRUE(Notices.empty());

    uint16_t Free = 5;
    // A free key moves B to the end of the sorted list, marks the owner with CH_Order, and sends
    // the owner's OM_SobjSubsdirty before B's OM_DataChanged.
    B->SetFieldValue(FK_Word, 0, &Free, false);
    ASSERT_EQ(R->GetSubCount(), 3);
    EXPECT_EQ(R->GetSubObject(2), B);
    EXPECT_EQ(R->IndexOfSub(B), 2);
    EXPECT_TRUE(R->Changes() & CH_Order);
    std::vector<TNotice> Expected{{OM_SobjSubsdirty, R.get(), 0}, {OM_DataChanged, B, FK_Word}};
    EXPECT_EQ(Notices, Expected);
}

// ---- Walks ----

TEST_F(TarnObjectTest, TraverseModes)
{
    auto R = Root();
    R->SetName("r");
    auto A = R->AddSubObject(Node("a"), false);
    A->EnsureSubObjects();
    auto A1 = A->AddSubObject(Node("a1"), false);
    R->AddSubObject(Node("b"), false);

    struct {
        uint8_t Mode;
        const char* Visited;
    } Cases[] = {{1, "r"}, {2, "a b"}, {3, "r a b"}, {6, "a a1 b"}, {7, "r a a1 b"}};
    for (auto& C : Cases) {
        std::string Seen;
        R->Traverse(
            [&](TTarnObject* Obj) {
                Seen += (Seen.empty() ? "" : " ") + Obj->GetStoredName();
                return false;
            },
            C.Mode, false);
        EXPECT_EQ(Seen, C.Visited) << int(C.Mode);
    }
    TTarnObject* Match = nullptr;
    // Iterate stops at the first true answer and returns the direct child through which the match
    // was found.
    auto Through = R->Iterate(
        [&](TTarnObject* Obj) {
            if (Obj->GetStoredName() == "a1")
                Match = Obj;
            return Match != nullptr;
        },
        6, true);
    EXPECT_EQ(Through, A) << "the direct child through which the match was found";
    EXPECT_EQ(Match, A1);
    // The callback throws on the first object it gets; the exception is swallowed and the call
    // returns null.
    auto Raising = R->Traverse([](TTarnObject* Obj) -> bool { throw Exception(Obj->GetStoredName()); }, 6, true);
    EXPECT_EQ(Raising, nullptr) << "an exception counts as no match";
}

TEST_F(TarnObjectTest, DataNoticesNameTheNotifyTargetAndTheFieldKind)
{
    TOwned<TTestNode> Whole(Node("whole"));
    Whole->SetFreeStanding(true);
    TOwned<TTestPart> Part(New<TTestPart>());
    Part->SetFreeStanding(true);
    Notices.clear();

    // Without Whole the notice names the part; once Whole is set, both calls name Whole, and
    // NotifyFieldChanged passes the field kind.
    Part->NotifyDataChanged(false, FK_Undefined, 0);
    Part->Whole = Whole.get();
    Part->NotifyDataChanged(false, FK_Undefined, 0);
    Part->NotifyFieldChanged(FK_Byte, 1, false);
    // While the part is being constructed, neither call sends anything.
    Part->SetConstructing();
    Part->NotifyDataChanged(false, FK_Byte, 1);
    Part->NotifyFieldChanged(FK_Byte, 1, false);

    std::vector<TNotice> Expected{{OM_DataChanged, Part.get(), FK_Undefined},
                                  {OM_DataChanged, Whole.get(), FK_Undefined},
                                  {OM_DataChanged, Whole.get(), FK_Byte}};
    EXPECT_EQ(Notices, Expected) << "nothing while the object is being constructed";
    EXPECT_EQ(Part->AsRealTime(), nullptr) << "a plain object has no real-time side";
}

TEST_F(TarnObjectTest, ReferencesAndTheirImages)
{
    TOwned<TTestNode> Other(Node("other"));
    Other->SetFreeStanding(true);
    struct TImages : TObjectLookService {
        TTarnObject* Other = nullptr;
        int32_t ImageIndex(TTarnObject* Obj, int32_t, int32_t) override { return Obj == Other ? 7 : 3; }
    } Images;
    Images.Other = Other.get();
    SetObjectLookService(&Images);
    TOwned<TTestPart> Part(New<TTestPart>());
    Part->SetFreeStanding(true);

    // For every kind other than FK_UniqueId 1 the part resolves to itself, and an image index
    // asked for itself is -1.
    EXPECT_EQ(Part->ResolveReference(FK_Byte, 1), Part.get()) << "every other kind names the object itself";
    EXPECT_EQ(Other->ResolveReference(FK_UniqueId, 1), nullptr) << "no such field";
    EXPECT_EQ(Part->ResolveReference(FK_UniqueId, 1), nullptr);
    EXPECT_EQ(Part->GetRefImageIndex(FK_UniqueId, 1), -1) << "nothing referenced";
    EXPECT_EQ(Part->GetRefImageIndex(FK_Byte, 1), -1) << "the object itself";
    Part->Referenced = Other.get();
    // A referenced object gets its image index from the look service, 7 for Other; a part that
    // references itself gets -1.
    EXPECT_EQ(Part->GetRefImageIndex(FK_UniqueId, 1), 7);
    Part->Referenced = Part.get();
    EXPECT_EQ(Part->GetRefImageIndex(FK_UniqueId, 1), -1);
    EXPECT_EQ(Part->GetImageIndex(0, 0), 3);
    EXPECT_EQ(Part->GetStateIndex(), -1);
    EXPECT_EQ(Part->FindReferrers(0, 0), nullptr);
    // The look service is cleared so that later tests do not reach the local Images.
    SetObjectLookService(nullptr);
}

TEST_F(TarnObjectTest, BubblesPassUpTheOwnerChainToTheRootThatAnswers)
{
    auto R = Root();
    TTarnObject* Mid = R->AddSubObject(Node("mid"), false);
    Mid->EnsureSubObjects();
    TTarnObject* Leaf = Mid->AddSubObject(Node("leaf"), false);
    int Payload = 5;
    // Each bubble climbs from the leaf through mid to the root, which logs it and answers 100 plus
    // the code.
    EXPECT_EQ(Leaf->BubbleData(7, &Payload, 1, 2), 107);
    EXPECT_EQ(Leaf->BubbleText(8, &Payload, "a", "b"), 108);
    EXPECT_EQ(Leaf->BubbleQuery(9, 3, 4), 109);
    EXPECT_EQ(R->Bubbles, (std::vector<std::string>{"Data 7 5 1 2", "Text 8 5 a b", "Query 9 3 4"}));

    TOwned<TTestNode> Alone(Node("alone"));
    // An object with no owner has no root to answer, and each bubble returns 0.
    EXPECT_EQ(Alone->BubbleData(7, &Payload, 1, 2), 0);
    EXPECT_EQ(Alone->BubbleText(8, &Payload, "a", "b"), 0);
    EXPECT_EQ(Alone->BubbleQuery(9, 3, 4), 0);
}

TEST_F(TarnObjectTest, NewOfClassMakesAnObjectOfTheClassOrNothing)
{
    TOwned<TTestNode> Maker(Node("maker"));
    // NewOfClass makes an object of a tarn-object class; null, or TList, which is not such a
    // class, gives null.
    TOwned<TTarnObject> Made(Maker->NewOfClass(TTestRoot::StaticClass()));
    EXPECT_EQ(Made->ClassType(), TTestRoot::StaticClass());
    EXPECT_EQ(Maker->NewOfClass(nullptr), nullptr);
    EXPECT_EQ(Maker->NewOfClass(TList::StaticClass()), nullptr);
}

TEST_F(TarnObjectTest, TheRootIsBusyInStatesTwoAndThree)
{
    auto R = Root();
    auto A = R->AddSubObject(Node("a"), false);
    // Busy only for root states 2 and 3 out of 0 to 4.
    const bool Busy[] = {false, false, true, true, false};
    for (uint8_t State = 0; State < 5; ++State) {
        R->RootState = State;
        EXPECT_EQ(A->RootIsBusy(), Busy[State]) << int(State);
    }
}

TEST_F(TarnObjectTest, DatesReadTheirFieldAndZeroWithoutOne)
{
    TOwned<TDated> N(New<TDated>());
    N->SetFreeStanding(true);
    // FK_Date field 4 reads Date; field 5 has no pointer and reads 0.
    EXPECT_EQ(N->GetFieldDate(4), 45000.5);
    EXPECT_EQ(N->GetFieldDate(5), 0);
}

TEST_F(TarnObjectTest, APropertyFrameIsMadeOfItsClassForTheGivenOwner)
{
    TOwned<TTestNode> N(New<TTestNode>());
    N->SetFreeStanding(true);
    TOwned<TComponent> Form(New<TComponent>(nullptr));
    // Without a class no frame is made; with TComponent a frame is made with Form as its owner.
    EXPECT_EQ(N->CreatePropsFrame(Form.get(), nullptr), nullptr);
    TComponent* Frame = N->CreatePropsFrame(Form.get(), TComponent::StaticClass());
    ASSERT_NE(Frame, nullptr);
    EXPECT_EQ(Frame->Owner(), Form.get());
    EXPECT_EQ(N->GetPropsFrameClass(), nullptr);
}

// ---- Services ----

TEST_F(TarnObjectTest, BrowserServicesAnswerNothingUntilInstalled)
{
    TOwned<TTestNode> N(New<TTestNode>());
    N->SetFreeStanding(true);
    // Without an installed browser service, ConfirmDelete says no.
    EXPECT_FALSE(ConfirmDelete(N.get()));
    struct TSayYes : TObjectBrowserService {
        bool ConfirmDelete(TTarnObject*) override { return true; }
    } SayYes;
    SetObjectBrowserService(&SayYes);
    EXPECT_TRUE(ConfirmDelete(N.get()));
    // A null object is refused even by a service that says yes.
    EXPECT_FALSE(ConfirmDelete(nullptr));
    SetObjectBrowserService(nullptr);
    EXPECT_EQ(ObjectBrowserService().FindOutputForm(nullptr), nullptr);
    EXPECT_EQ(ObjectBrowserService().CreateOutputForm(true, N.get()), nullptr);

    auto R = Root();
    auto A = R->AddSubObject(Node("a"), false);
    // The drag collection lists A without owning it, so resetting it leaves A in R with its name.
    TOwned<TSDdragCollection> Drag(New<TSDdragCollection>());
    EXPECT_EQ(Drag->First(), nullptr);
    Drag->Add(A);
    EXPECT_EQ(Drag->First(), A);
    EXPECT_EQ(A->Owner(), R.get()) << "the drag collection does not own what it lists";
    Drag.reset();
    EXPECT_EQ(R->GetSubCount(), 1);
    EXPECT_EQ(A->GetStoredName(), "a");
}

TEST_F(TarnObjectTest, ParametersAndFrameMode)
{
    TOwned<TTestNode> N(New<TTestNode>());
    N->SetFreeStanding(true);
    TLParamDef Arr;
    TParamsOpt Opt;
    // The default parameter list has one entry, the name column, 136 wide, bound to the node.
    ASSERT_EQ(N->GetParams(Arr, Opt), 1);
    EXPECT_EQ(Arr[0].Caption, "Name");
    EXPECT_EQ(Arr[0].Width, 136);
    EXPECT_EQ(Arr[0].Obj, N.get());
    uint16_t Index = 0;
    // AppendParam adds a column and advances Index by one.
    N->AppendParam(Arr, Index, FK_Byte, 1, "Level", 40, LP_Editable, 0, 0, nullptr);
    EXPECT_EQ(Index, 1);
    ASSERT_EQ(Arr.size(), 2u);
    EXPECT_EQ(Arr[1].Width, 40);
    N->Byte = 77;
    EXPECT_EQ(N->GetParamText(Arr[1], Opt), "77");

    EXPECT_EQ(N->Query(QC_FrameMode, N.get(), 0, 0), 0) << "no frame class and no children";
    struct TComponentFrames : TObjectBrowserService {
        TClass DefaultPropsFrameClass() override { return TComponent::StaticClass(); }
    } ComponentFrames;
    SetObjectBrowserService(&ComponentFrames);
    // With a browser service that offers a default frame class, the frame mode becomes 1.
    EXPECT_EQ(N->Query(QC_FrameMode, N.get(), 0, 0), 1);
    SetObjectBrowserService(nullptr);
    EXPECT_EQ(N->Query(QC_NoDelete, nullptr, 0, 0), 0);
    // For a plain node QC_FirstId answers 1 and QC_NoDelete 0, and no graphic field is painted.
    EXPECT_EQ(N->Query(QC_FirstId, nullptr, 0, 0), 1);
    EXPECT_FALSE(N->PaintField(nullptr, TRect{}, FK_Graphic, 0, 0, 0));
}

TEST_F(TarnObjectTest, DeferredCallsGoThroughTheNotificationService)
{
    struct TPoster : TObjectNotifyService {
        std::vector<std::string> Posted;
        bool PostDeferredCall(uint16_t Code, int32_t Value, TTarnObject*) override
        {
            Posted.push_back("short " + std::to_string(Code) + " " + std::to_string(Value));
            return true;
        }
        bool PostDeferredCallLong(int32_t Value, TTarnObject*) override
        {
            Posted.push_back("long " + std::to_string(Value));
            return true;
        }
    } Poster;
    TObjectNotifyService Nothing;
    // The base service posts nothing, so both posts report false.
    SetObjectNotifyService(&Nothing);
    TOwned<TTestNode> N(New<TTestNode>());
    N->SetFreeStanding(true);
    EXPECT_FALSE(N->PostDeferredCall(1, 2));
    EXPECT_FALSE(N->PostDeferredCallLong(3, 0));

    SetObjectNotifyService(&Poster);
    std::vector<std::string>& Posted = Poster.Posted;
    EXPECT_TRUE(N->PostDeferredCall(1, 2));
    // This short call is posted as a long one that carries only the value 70000.
    EXPECT_TRUE(N->PostDeferredCall(0xFFFF, 70000));
    EXPECT_TRUE(N->PostDeferredCallLong(-5, 0));
    EXPECT_EQ(Posted, (std::vector<std::string>{"short 1 2", "long 70000", "long -5"}));

    // A short call packs the code in the high 16 bits and the value in the low 16, so (7 << 16) |
    // 0x1234 reaches DeferredCall as code 7 and value 0x1234; a long call reaches it with code
    // 0xFFFF.
    TMessage Short{OM_DeferredCall, 0, (7 << 16) | 0x1234, 0};
    N->Dispatch(Short);
    TMessage Long{OM_DeferredCallLong, 0, 100000, 0};
    N->Dispatch(Long);
    EXPECT_EQ(N->Calls, (std::vector<std::pair<uint16_t, int32_t>>{{7, 0x1234}, {0xFFFF, 100000}}));
    // The keeper is put back before the local services go out of scope, so TearDown restores from
    // it.
    SetObjectNotifyService(&Keeper);
}

} // namespace
