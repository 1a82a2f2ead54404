/*
 * Tests the network object base: joining and leaving the global NetObjectList, the NetChanged,
 * PeriodicRefresh and ApplyProperty hooks, path names, update receivers, and reading data and
 * status records from a stream. TProbeNet records each hook it is told and stores one word after
 * the inherited fields. TProbeRoot adds lookup of its direct children by unique id, counts
 * PublishChanges and logs ForwardToRoot. The fixture registers both probe classes under their ids
 * before each test, and Tree builds a root with one child, so records can be aimed at unique id 7.
 * Record builds each record's header, whose first word is the record's absolute end position.
 */
#include "tarnnet/NetObjects.h"

#include <algorithm>
#include <utility>

#include "platform/core/Streams.h"
#include "tests/tarnnet/TarnnetTestSupport.h"

namespace {

// Class ids for the probes, registered in SetUp; records and UpdateReceiver are matched against
// them.
constexpr uint32_t ProbeId = 9301;
constexpr uint32_t ProbeRootId = 9302;

// A network object with one stored word, which records the hooks it is told.
class TProbeNet : public TTarnnetObject {
    TARN_CLASS(TProbeNet, TTarnnetObject)
public:
    uint16_t Word = 0;
    std::vector<std::pair<int32_t, int32_t>> NetChanges;
    std::vector<std::pair<uint8_t, uint16_t>> Applied;
    int Refreshes = 0;

    void NetChanged(int32_t A, int32_t B) override { NetChanges.push_back({A, B}); }
    void PeriodicRefresh() override { ++Refreshes; }
    void ApplyProperty(uint8_t Flag, uint16_t PropId, const void*) override { Applied.push_back({Flag, PropId}); }
    // The inherited fields come first in both StoreFields and LoadFields, so the word sits right
    // after them in a stream. The two methods must keep the same order.
    void StoreFields(TSWriter& Writer) override
    {
        inherited::StoreFields(Writer);
        Writer.WriteWord(Word);
    }
    void LoadFields(TSReader& Reader) override
    {
        inherited::LoadFields(Reader);
        Word = Reader.ReadWord();
    }
};

// A root that resolves the unique ids of its children, as a mirrored tree would.
class TProbeRoot : public TProbeNet {
    TARN_CLASS(TProbeRoot, TProbeNet)
public:
    int Published = 0;

    TTarnObject* GetRoot() override { return this; }
    // Searches only the direct children, in order, and answers the first with the id, or nullptr.
    // The second argument is ignored.
    TTarnObject* FindObjectById(uint32_t Id, uint8_t) override
    {
        for (int32_t I = 0; I < GetSubCount(); ++I) {
            if (GetSubObject(I)->UniqueId() == Id)
                return GetSubObject(I);
        }
        return nullptr;
    }
    void PublishChanges() override
    {
        // Counts before passing on, so a test can tell whether the receiver published.
        ++Published;
        inherited::PublishChanges();
    }

    std::vector<std::string> Forwarded;
    void ForwardToRoot(int32_t A, int32_t B, int32_t V, const std::string& S1, const std::string& S2,
                       uint16_t W) override
    {
        // Joins the arguments with spaces so a test can compare one string.
        Forwarded.push_back(std::to_string(A) + " " + std::to_string(B) + " " + std::to_string(V) + " " + S1 + " " +
                            S2 + " " + std::to_string(W));
    }
};

// A network object that answers itself as its root and leaves ForwardToRoot as it is.
class TSelfRoot : public TProbeNet {
    TARN_CLASS(TSelfRoot, TProbeNet)
public:
    // Is its own root but keeps the inherited ForwardToRoot, so a test can check that forwarding
    // to itself does not throw.
    TTarnObject* GetRoot() override { return this; }
};

// A root of a tree that is no network object.
class TPlainRoot : public TTarnObject {
    TARN_CLASS(TPlainRoot, TTarnObject)
public:
    // A plain TTarnObject as root; forwarding from a network child under it must fail the cast.
    TTarnObject* GetRoot() override { return this; }
};

class NetObjectsTest : public TarnnetTest {
protected:
    void SetUp() override
    {
        TarnnetTest::SetUp();
        RegisterSobjClass<TProbeNet>(ProbeId);
        RegisterSobjClass<TProbeRoot>(ProbeRootId);
    }

    // A root named "Stage" with a child "Lamp" of unique id 7.
    TOwned<TProbeRoot> Tree()
    {
        TOwned<TProbeRoot> Root(New<TProbeRoot>());
        // The root must be free standing and have its sub-object list made before children are
        // added.
        Root->SetFreeStanding(true);
        Root->SetName("Stage");
        Root->EnsureSubObjects();
        Child = New<TProbeNet>();
        Child->SetName("Lamp");
        Child->SetUniqueId(7);
        Root->AddSubObject(Child, false);
        // Notices and the child's NetChanges are cleared, so each test sees only what it causes.
        Notices.clear();
        Child->NetChanges.clear();
        return Root;
    }

    static TOwned<TMemoryStream> StreamOf(const TBytes& Bytes)
    {
        TOwned<TMemoryStream> Stream(New<TMemoryStream>());
        // Writing is skipped when there are no bytes, and the stream is rewound so reading starts
        // at the first record.
        if (!Bytes.empty())
            Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        Stream->SetPosition(0);
        return Stream;
    }

    static TBytes Record(uint32_t ClassId, uint32_t TargetId, const TBytes& Body, uint32_t Start)
    {
        // The header is four 32-bit little-endian words (16 bytes), led by the absolute end
        // position: Start + 16 + body size. For the first record's 8-byte body at Start 0, that is
        // 24.
        const auto End = static_cast<uint32_t>(Start + 16 + Body.size());
        return LE32(End) + LE32(ClassId) + LE32(0) + LE32(TargetId) + Body;
    }

    TProbeNet* Child = nullptr;
};

bool Listed(TTarnnetObject* Obj)
{
    // Linear search of the global list.
    return std::find(NetObjectList->begin(), NetObjectList->end(), Obj) != NetObjectList->end();
}

TEST_F(NetObjectsTest, ObjectsJoinTheListInConstructionOrderAndLeaveItWhenFreed)
{
    TOwned<TProbeNet> First(New<TProbeNet>());
    TOwned<TProbeNet> Second(New<TProbeNet>());
    ASSERT_GE(NetObjectList->size(), 2u);
    // Each construction appends to the list, so the two newest objects are its last two entries,
    // in construction order.
    EXPECT_EQ(NetObjectList->end()[-2], First.get());
    EXPECT_EQ(NetObjectList->back(), Second.get());

    TProbeNet* Gone = First.get();
    // Freeing removes the object from the list; afterwards only the pointer value is compared.
    First.reset();
    EXPECT_FALSE(Listed(Gone));
    EXPECT_TRUE(Listed(Second.get()));
}

TEST_F(NetObjectsTest, AnObjectReadFromAStreamJoinsTheList)
{
    TOwned<TProbeNet> Original(New<TProbeNet>());
    Original->SetName("Copy me");
    Original->Word = 0x1234;
    // An object read back from a stream joins the list just as a constructed one does, and
    // LoadFields gives it back its word.
    TOwned<TProbeNet> Copy = ReadBack<TProbeNet>(Written(Original.get()));
    ASSERT_TRUE(Copy);
    EXPECT_EQ(Copy->Word, 0x1234);
    EXPECT_TRUE(Listed(Copy.get()));
}

TEST_F(NetObjectsTest, ChangesOfFieldsAndSubObjectsTellNetChanged)
{
    TOwned<TProbeRoot> Root = Tree();
    Root->NetChanges.clear();
    Child->SetName("Spot");
    // A name change reaches NetChanged as (0, 0). Adding and then deleting a child gives the root
    // one such call each.
    EXPECT_EQ(Child->NetChanges, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));

    auto* Extra = New<TProbeNet>();
    Root->AddSubObject(Extra, false);
    Root->DeleteChild(Extra, false);
    EXPECT_EQ(Root->NetChanges, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}}));
}

TEST_F(NetObjectsTest, RefreshMessageRunsPeriodicRefresh)
{
    TOwned<TProbeNet> Obj(New<TProbeNet>());
    TObjMessage Msg;
    Msg.Msg = OM_Refresh;
    // Dispatching OM_Refresh runs PeriodicRefresh once.
    Obj->Dispatch(Msg);
    EXPECT_EQ(Obj->Refreshes, 1);
}

TEST_F(NetObjectsTest, ImageIsTheNetworkTypeIcon)
{
    TOwned<TProbeNet> Obj(New<TProbeNet>());
    Obj->SetClassId(603);
    // Class id 603 gives image 50, and the unknown id 999 gives 255.
    EXPECT_EQ(Obj->GetImageIndex(0, 0), 50);
    Obj->SetClassId(999);
    EXPECT_EQ(Obj->GetImageIndex(0, 0), 255);
}

TEST_F(NetObjectsTest, PathNameIsRootNameBackslashNameOrTheNameAlone)
{
    TOwned<TProbeRoot> Root = Tree();
    // A child shows as the root's name, a backslash and its own name; an object outside a tree
    // shows its name alone.
    EXPECT_EQ(Child->GetPathName(), "Stage\\Lamp");
    TOwned<TProbeNet> Alone(New<TProbeNet>());
    Alone->SetName("Alone");
    EXPECT_EQ(Alone->GetPathName(), "Alone");
}

TEST_F(NetObjectsTest, UpdateReceiverIsTheObjectWhenItOrAnOwnerBearsTheClassId)
{
    TOwned<TProbeRoot> Root = Tree();
    // The child answers for its own class id, and for the root's too because its owner bears it.
    // No match gives nullptr, and the root has no owner bearing ProbeId.
    EXPECT_EQ(Child->UpdateReceiver(ProbeId), Child);
    EXPECT_EQ(Child->UpdateReceiver(ProbeRootId), Child);
    EXPECT_EQ(Child->UpdateReceiver(4711), nullptr);
    EXPECT_EQ(Root->UpdateReceiver(ProbeId), nullptr);
}

TEST_F(NetObjectsTest, EveryObjectIsLocalSoReferencesAreAppliedByTheCallerAndPropertiesAtOnce)
{
    TOwned<TProbeRoot> Root = Tree();
    EXPECT_TRUE(Child->HasLocalRoot());
    // SendReference returns false, so the caller applies the reference itself, and ApplyProperty
    // is not called.
    EXPECT_FALSE(Child->SendReference(303, Root.get()));
    EXPECT_TRUE(Child->Applied.empty());

    // Even under a root of a remote device type the object stays local.
    Root->SetClassId(201);
    // Class 201 on the root makes HasLocalRoot false, yet the child is still no remote mirror.
    EXPECT_FALSE(Child->HasLocalRoot());
    EXPECT_FALSE(Child->IsRemoteMirror());
    EXPECT_FALSE(Child->SendReference(303, nullptr));
    EXPECT_TRUE(Child->Applied.empty());

    const uint8_t Value = 1;
    // SendProperty calls ApplyProperty at once, with flag 0 and the property id.
    Child->SendProperty(305, &Value);
    EXPECT_EQ(Child->Applied, (std::vector<std::pair<uint8_t, uint16_t>>{{0, 305}}));
}

TEST_F(NetObjectsTest, BaseCompactUpdateWritesAndReadsNothing)
{
    TOwned<TProbeNet> Obj(New<TProbeNet>());
    std::vector<uint8_t> Buffer(8);
    uint16_t Pos = 3;
    // The base writes nothing yet reports success, and reads nothing, so Pos stays at 3 both ways.
    EXPECT_TRUE(Obj->WriteNetUpdate(Buffer, Pos));
    EXPECT_EQ(Pos, 3);
    EXPECT_EQ(Obj->ReadNetUpdate(Buffer, Pos), 0);
    EXPECT_EQ(Pos, 3);
}

TEST_F(NetObjectsTest, DataRecordsLoadTheTargetsFieldsAndSkipWhatNobodyTakes)
{
    TOwned<TProbeRoot> Root = Tree();
    // Golden bytes: a record for the lamp (name "Spot", word $0102), one for an unknown id
    // and one for a class id that nobody bears.
    const TBytes First = Record(ProbeRootId, 7, LongStr("Spot") + LE16(0x0102), 0);
    // Each Start is the sum of the sizes of the records before it, so every record's end word is
    // its true end in the joined stream.
    const TBytes Second = Record(ProbeRootId, 99, TBytes{1, 2, 3}, static_cast<uint32_t>(First.size()));
    const TBytes Third =
        Record(4711, 7, LongStr("Wrong") + LE16(9), static_cast<uint32_t>(First.size() + Second.size()));
    // The end word 0x18 is 24, and 0x56, 0x24 is 9302 in little-endian order, which is
    // ProbeRootId.
    EXPECT_EQ(First, (TBytes{0x18, 0, 0, 0, 0x56, 0x24, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0x80, 4, 'S', 'p', 'o', 't', 2, 1}));
    TOwned<TMemoryStream> Stream = StreamOf(First + Second + Third);

    // Only the first record is loaded and notified, once. The second names an id the root cannot
    // find, and the third a class id that neither the child nor its owner bears. The stream is
    // read to its end.
    Root->ReadDataUpdates(Stream.get());
    EXPECT_EQ(Child->GetStoredName(), "Spot");
    EXPECT_EQ(Child->Word, 0x0102);
    EXPECT_EQ(Count(OM_DataChanged, Child), 1);
    EXPECT_EQ(Stream->Position(), Stream->Size());
}

TEST_F(NetObjectsTest, WithoutIdResolutionEveryDataRecordIsSkippedAndNothingNotified)
{
    TOwned<TProbeNet> Obj(New<TProbeNet>());
    Obj->SetUniqueId(7);
    const TBytes First = Record(ProbeId, 7, LongStr("X") + LE16(1), 0);
    const TBytes Second = Record(ProbeId, 7, LongStr("Y") + LE16(2), static_cast<uint32_t>(First.size()));
    TOwned<TMemoryStream> Stream = StreamOf(First + Second);
    // Obj is no TProbeRoot, so neither record finds its target. Both are skipped, no notice is
    // posted and the stream is still read to its end.
    Obj->ReadDataUpdates(Stream.get());
    EXPECT_EQ(Obj->Word, 0);
    EXPECT_TRUE(Notices.empty());
    EXPECT_EQ(Stream->Position(), Stream->Size());
}

TEST_F(NetObjectsTest, ADataRecordWhoseLoadingFailsIsSkippedByItsEndPosition)
{
    TOwned<TProbeRoot> Root = Tree();
    // A name that claims 32767 bytes the record does not hold.
    const TBytes Broken = Record(ProbeRootId, 7, TBytes{0xFF, 0xFF, 0, 0}, 0);
    const TBytes Good = Record(ProbeRootId, 7, LongStr("Good") + LE16(5), static_cast<uint32_t>(Broken.size()));
    TOwned<TMemoryStream> Stream = StreamOf(Broken + Good);
    // Loading the broken record fails, but reading goes on from that record's end word, so the
    // good record after it is applied.
    Root->ReadDataUpdates(Stream.get());
    EXPECT_EQ(Child->GetStoredName(), "Good");
    EXPECT_EQ(Child->Word, 5);
}

TEST_F(NetObjectsTest, StatusRecordsLoadTheTargetsStateAndTheReceiverPublishes)
{
    TOwned<TProbeRoot> Root = Tree();
    // The body is two 32-bit words, and the first, 5, lands in StatusFlags.
    const TBytes Bytes = Record(ProbeRootId, 7, LE32(5) + LE32(0), 0);
    TOwned<TMemoryStream> Stream = StreamOf(Bytes);
    Root->ReadStatusUpdates(Stream.get());
    EXPECT_EQ(Child->StatusFlags, 5u);
    // The root publishes once after reading the status records.
    EXPECT_EQ(Root->Published, 1);
}

TEST_F(NetObjectsTest, AStatusRecordWhoseLoadingFailsReachesTheCaller)
{
    TOwned<TProbeRoot> Root = Tree();
    // A 2-byte body is too short for a status record, so EReadError reaches the caller and nothing
    // is published.
    TOwned<TMemoryStream> Stream = StreamOf(Record(ProbeRootId, 7, TBytes{5, 0}, 0));
    EXPECT_THROW(Root->ReadStatusUpdates(Stream.get()), EReadError);
    EXPECT_EQ(Root->Published, 0);
}

} // namespace

TEST_F(NetObjectsTest, ForwardToRootReachesANetworkRootAndRefusesAnyOther)
{
    auto Root = Tree();
    // The child's root is a TProbeRoot, which records the arguments.
    Child->ForwardToRoot(1, 2, 3, "a", "b", 4);
    EXPECT_EQ(Root->Forwarded, (std::vector<std::string>{"1 2 3 a b 4"}));

    TOwned<TProbeNet> Alone(New<TProbeNet>());
    // A free object and one that is its own root both forward without throwing.
    EXPECT_NO_THROW(Alone->ForwardToRoot(1, 2, 3, "a", "b", 4));
    TOwned<TSelfRoot> OwnRoot(New<TSelfRoot>());
    EXPECT_NO_THROW(OwnRoot->ForwardToRoot(1, 2, 3, "a", "b", 4));

    TOwned<TPlainRoot> Plain(New<TPlainRoot>());
    Plain->SetFreeStanding(true);
    Plain->EnsureSubObjects();
    TTarnObject* Lamp = Plain->AddSubObject(New<TProbeNet>(), false);
    // Under a root that is no network object, ForwardToRoot throws EInvalidCast.
    EXPECT_THROW(static_cast<TProbeNet*>(Lamp)->ForwardToRoot(1, 2, 3, "a", "b", 4), EInvalidCast);
}
