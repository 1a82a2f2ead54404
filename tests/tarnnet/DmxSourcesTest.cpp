/*
 * Tests how output DMX blocks keep lists of source references and how those references find, lose
 * and regain the input blocks they name. A reference holds a node name and a source name, and it
 * binds to the input block with the matching path in whichever order the two appear: through
 * ResolveDmxSources, by growing an input area, or by loading an area from a stream. References are
 * made by typing text, by dropping a block, or by direct calls on the list. The tests also check
 * that references stream their names but not their binding, and how a reference shows its columns
 * and fields. The hub fixture lets the tests see when a list listens for notifications and what it
 * sends.
 */
#include "tarnnet/DmxSources.h"

#include <algorithm>

#include "tarnnet/Connections.h"
#include "tarnnet/EtherOutputs.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnMenus.h"
#include "tests/tarnnet/TarnnetTestSupport.h"
#include "tests/tarnobject/MapStorage.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {

// A connection that is the root of its own tree, so its areas have a root name.
class TRootedConnection : public TConnection {
    TARN_CLASS(TRootedConnection, TConnection)
public:
    // Because each connection is its own root, block paths start with the connection name: the
    // second input block of connection "Node" is "Node.DmxBlock.2", and most tests name their
    // sources this way.
    TTarnObject* GetRoot() override { return this; }
};

// The helpers are static so each test can build connections and references without repeating long
// argument lists; the objects are owned by the test body.
class DmxSourcesTest : public TarnnetTest {
protected:
    // A connection named Name with Count input blocks.
    static TOwned<TConnection> Sender(const std::string& Name, int32_t Count)
    {
        // The connection is owned by TOwned, so resetting it frees the connection and its areas;
        // several tests rely on that to unbind references.
        TOwned<TConnection> Conn(New<TRootedConnection>());
        Conn->SetName(Name);
        // Input blocks are the ones references bind to; changing this count later creates or frees
        // blocks, which binds or unbinds references naming them.
        Conn->SetInputBlockCount(Count, 0);
        return Conn;
    }
    // A connection named "Desk" with Count output blocks.
    static TOwned<TConnection> Receiver(int32_t Count)
    {
        TOwned<TConnection> Conn(New<TRootedConnection>());
        Conn->SetName("Desk");
        // Output blocks carry a source list (Sources() is not null). Input blocks have none, as
        // ABlockWithoutSourceListTakesNoSourceText checks.
        Conn->SetOutputBlockCount(Count, 0);
        return Conn;
    }
    static void AddRef(TDmxBlock* Block, const std::string& Node, const std::string& Source)
    {
        // Index -1 appends a new reference. Going by the later tests, the arguments after the
        // index are patch, timeout, priority, size, start, a flag, node, source and class id, so
        // this gives patch 1, priority 0, size 512, start 1 and TextSourceTimeout.
        Block->Sources()->AddOrUpdateRef(-1, 1, TextSourceTimeout, 0, 512, 1, false, Node, Source, DmxBlockClassId);
    }
    static TDmxBlock* OutBlock(TConnection* Conn, int32_t Index) { return Conn->GetOutputArea()->GetBlock(Index); }
    static TDmxBlock* InBlock(TConnection* Conn, int32_t Index) { return Conn->GetInputArea()->GetBlock(Index); }
    static TDeviceRef* RefOf(TDmxBlock* Block, int32_t Index) { return Block->Sources()->GetRef(Index); }
    // What the user's typing into the "Source" cell does.
    static void TypeSource(TDmxBlock* Block, std::string Text)
    {
        // Field id 1 of kind FK_Text is the block's "Source" cell; the set is expected to succeed
        // even for text that adds no reference, such as an empty string.
        ASSERT_TRUE(Block->SetFieldChecked(true, FK_Text, 1, &Text, 0, 0));
    }
    static TTarnObject* DropOn(TTarnObject* Target, TTarnObject* Dropped, uint8_t Mode)
    {
        TDropInfo Info;
        // Returns the object that accepted the drop, or nullptr when it refused. The drop mode is
        // passed through unchanged.
        return Target->DropObjects(Dropped, Target, Mode, Info);
    }
    static TTarnObject* CanDropOn(TTarnObject* Target, TTarnObject* Dragged, uint16_t& Actions)
    {
        TDropInfo Info;
        // Actions is cleared first, so a refused drag leaves 0, which the drop tests compare
        // against.
        Actions = 0;
        return Target->CanDrop(Dragged, Actions, 0, Info);
    }
};

// With the notification hub delivering at once, as on the main thread, and a listener
// that records what it hears.
class DmxSourcesHubTest : public DmxSourcesTest {
protected:
    // Order matters: the image data object that holds the listener list is created before the
    // notify window opens and the recording listener joins it.
    void SetUp() override
    {
        DmxSourcesTest::SetUp();
        // Cleared so that notifications are delivered during the test rather than dropped as if
        // the object system were closing.
        ObjSystemClosed = false;
        New<TImagedata>(nullptr);
        OpenNotifyWindow();
        AddListener(&Heard);
    }
    // Undoes SetUp in reverse order, so the listener leaves the list before the object holding
    // that list is freed.
    void TearDown() override
    {
        RemoveListener(&Heard);
        CloseNotifyWindow();
        FreeObject(Imagedata);
        DmxSourcesTest::TearDown();
    }
    // True when Obj is in the hub's listener list; a source list should appear there only while
    // one of its references is bound.
    static bool Listening(TObject* Obj)
    {
        const auto& List = Imagedata->Listeners;
        return std::find(List.begin(), List.end(), Obj) != List.end();
    }
    // Counts only messages that match both the message id and the object, so a test can require a
    // notice about one particular block.
    int HeardAbout(uint32_t Msg, TTarnObject* Obj) const
    {
        return static_cast<int>(std::count_if(Heard.Seen.begin(), Heard.Seen.end(),
                                              [&](const TSeenMessage& S) { return S.Msg == Msg && S.Obj == Obj; }));
    }

    // Records each message the hub delivers; tests clear Seen right before the step they check.
    TRecordingListener Heard;
};

// The block's source text depends on how many references the list holds. With none it is "No
// Source Defined". With one unbound reference it is node\(source), where the parentheses mark the
// missing binding. With two it is "Multiple Sources".
TEST_F(DmxSourcesTest, SourceTextSaysNoneOneOrMultiple)
{
    TOwned<TConnection> Desk = Receiver(1);
    TDmxBlock* Block = OutBlock(Desk.get(), 0);
    ASSERT_NE(Block->Sources(), nullptr);
    EXPECT_EQ(Block->Sources()->GetRefCount(), 0) << "a source list may be empty";
    EXPECT_EQ(Block->GetFieldText(FK_Special, 1, 0, 0), "No Source Defined");
    AddRef(Block, "Nd", "Src");
    EXPECT_EQ(Block->GetFieldText(FK_Special, 1, 0, 0), "Nd\\(Src)");
    AddRef(Block, "Nd", "Other");
    EXPECT_EQ(Block->GetFieldText(FK_Text, 1, 0, 0), "Multiple Sources");
}

// Both references name "Node.DmxBlock.2", but only the one whose node name is "Node" binds, to
// input block index 1; the "Elsewhere" reference stays unbound. Once bound, the block text drops
// its parentheses.
TEST_F(DmxSourcesTest, ResolvingAnInputAreaBindsReferencesByNodeAndSourceName)
{
    TOwned<TConnection> Desk = Receiver(2);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.2");
    AddRef(OutBlock(Desk.get(), 1), "Elsewhere", "Node.DmxBlock.2");
    TOwned<TConnection> Node = Sender("Node", 2);
    ResolveDmxSources(Node->GetInputArea());

    TDeviceRef* Bound = OutBlock(Desk.get(), 0)->Sources()->GetRef(0);
    EXPECT_EQ(Bound->Source(), InBlock(Node.get(), 1));
    EXPECT_EQ(Bound->SourceClassId(), DmxBlockClassId);
    EXPECT_EQ(OutBlock(Desk.get(), 0)->GetFieldText(FK_Special, 1, 0, 0), "Node\\Node.DmxBlock.2");
    EXPECT_EQ(Bound->GetDisplayName(), "SourceRef: Node.DmxBlock.2");
    EXPECT_EQ(OutBlock(Desk.get(), 1)->Sources()->GetRef(0)->Source(), nullptr) << "another node";
}

// The input area exists before the reference is added, so nothing binds until the output area is
// resolved; resolving it searches every input area present.
TEST_F(DmxSourcesTest, ResolvingAnOutputAreaBindsItsReferencesToEveryInputArea)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.1");
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), nullptr);
    ResolveDmxSources(Desk->GetOutputArea());
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), InBlock(Node.get(), 0));
}

// Growing from 1 to 3 blocks creates index 2, named "Node.DmxBlock.3", and the waiting reference
// binds without any explicit resolve.
TEST_F(DmxSourcesTest, GrowingAnInputAreaBindsReferencesToItsNewBlocks)
{
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.3");
    TOwned<TConnection> Node = Sender("Node", 1);
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), nullptr);
    Node->SetInputBlockCount(3, 0);
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), InBlock(Node.get(), 2));
}

// Shrinking to one block frees index 1, "Node.DmxBlock.2". Both references to it stay in their
// lists but lose their block, their class id goes back to 0, and their text returns to the
// parenthesised source name.
TEST_F(DmxSourcesTest, FreeingASourceBlockUnbindsEveryReferenceToIt)
{
    TOwned<TConnection> Node = Sender("Node", 2);
    TOwned<TConnection> Desk = Receiver(2);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.2");
    AddRef(OutBlock(Desk.get(), 1), "Node", "Node.DmxBlock.2");
    ResolveDmxSources(Desk->GetOutputArea());
    ASSERT_NE(OutBlock(Desk.get(), 1)->Sources()->GetRef(0)->Source(), nullptr);

    Node->SetInputBlockCount(1, 0);
    for (int32_t B = 0; B < 2; ++B) {
        TDeviceRef* Ref = OutBlock(Desk.get(), B)->Sources()->GetRef(0);
        EXPECT_EQ(Ref->Source(), nullptr);
        EXPECT_EQ(Ref->SourceClassId(), 0);
        EXPECT_EQ(Ref->GetFieldText(FK_Special, 1, 0, 0), "(Node.DmxBlock.2)");
    }
    // The same for a source whose whole connection goes.
    Node->SetInputBlockCount(2, 0);
    // Growing back to two blocks rebinds the reference; freeing the whole connection must then
    // unbind it again.
    EXPECT_NE(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), nullptr);
    Node.reset();
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), nullptr);
}

// FindRef takes the source name first and the node name second. The comparison is case-sensitive,
// and an empty node does not match "Nd".
TEST_F(DmxSourcesTest, FindRefComparesSourceAndNodeExactly)
{
    TOwned<TConnection> Desk = Receiver(1);
    TAcnDevs* List = OutBlock(Desk.get(), 0)->Sources();
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    EXPECT_EQ(List->FindRef("Src", "Nd"), List->GetRef(0));
    EXPECT_EQ(List->FindRef("src", "Nd"), nullptr);
    EXPECT_EQ(List->FindRef("Src", ""), nullptr);
}

// A reference made through AddRef starts with patch 1, start 1, size 512 and TextSourceTimeout.
TEST_F(DmxSourcesTest, AddOrUpdateRefOverwritesTheReferenceAtTheIndexButKeepsItsTimeout)
{
    TOwned<TConnection> Desk = Receiver(1);
    TAcnDevs* List = OutBlock(Desk.get(), 0)->Sources();
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    TDeviceRef* Ref = List->GetRef(0);
    EXPECT_EQ(Ref->Timeout(), TextSourceTimeout);
    EXPECT_EQ(Ref->Patch(), 1);
    EXPECT_EQ(Ref->Start(), 1);
    EXPECT_EQ(Ref->Size(), 512);

    // Index 0 updates the existing object in place (Ref is the same pointer and the count stays
    // 1). Every value is replaced except the timeout: the 0 passed here is ignored and
    // TextSourceTimeout stays.
    List->AddOrUpdateRef(0, 7, 0, 3, 100, 20, false, "N2", "S2", 0);
    EXPECT_EQ(List->GetRefCount(), 1);
    EXPECT_EQ(Ref->NodeName(), "N2");
    EXPECT_EQ(Ref->SourceName(), "S2");
    EXPECT_EQ(Ref->Patch(), 7);
    EXPECT_EQ(Ref->Priority(), 3);
    EXPECT_EQ(Ref->Size(), 100);
    EXPECT_EQ(Ref->Start(), 20);
    EXPECT_EQ(Ref->Timeout(), TextSourceTimeout);

    TClassArr Classes;
    // The list reports exactly one class it can hold, TDeviceRef.
    EXPECT_EQ(List->GetSubClasses(Classes), 1);
    EXPECT_EQ(Classes, TClassArr{TDeviceRef::StaticClass()});
}

TEST_F(DmxSourcesTest, AReferenceStreamsItsNamesAndMergeValuesButNotItsBinding)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.1");
    ResolveDmxSources(Desk->GetOutputArea());
    TDeviceRef* Ref = OutBlock(Desk.get(), 0)->Sources()->GetRef(0);
    ASSERT_NE(Ref->Source(), nullptr);
    // Both counters are zeroed so the written bytes do not depend on what happened to the
    // reference before.
    Ref->StatusFlags = 0;
    Ref->DataChanges = 0;

    // In the stream the source name comes before the node name, and no field refers to the bound
    // block itself.
    const TBytes Golden = LE32(420) + LongStr("") + LE32(0) + LE32(0) + LE16(1) + LE16(401) +
                          LongStr("Node.DmxBlock.1") + LongStr("Node") + LE16(1) + LE16(512) + LE16(0) +
                          TBytes{0xDF, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x3F} + EmptyCollection(16);
    EXPECT_EQ(Written(Ref), Golden);

    // The copy read back is unbound, yet it keeps its names, its DmxBlockClassId and its timeout
    // from the stream.
    TOwned<TDeviceRef> Copy = ReadBack<TDeviceRef>(Golden);
    EXPECT_EQ(Copy->Source(), nullptr);
    EXPECT_EQ(Copy->NodeName(), "Node");
    EXPECT_EQ(Copy->SourceName(), "Node.DmxBlock.1");
    EXPECT_EQ(Copy->SourceClassId(), DmxBlockClassId);
    EXPECT_EQ(Copy->Timeout(), TextSourceTimeout);
}

// Writing an output area carries each block's source list and its references. The copy's reference
// is unbound because no block named "Src" exists, hence the parentheses.
TEST_F(DmxSourcesTest, SourceListsAndTheirReferencesRoundTripWithTheirArea)
{
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    TOwned<TDmxArea> Copy = ReadBack<TDmxArea>(Written(Desk->GetOutputArea()));
    TAcnDevs* List = Copy->GetBlock(0)->Sources();
    ASSERT_NE(List, nullptr);
    ASSERT_EQ(List->GetRefCount(), 1);
    EXPECT_EQ(List->GetRef(0)->NodeName(), "Nd");
    EXPECT_EQ(Copy->GetBlock(0)->GetFieldText(FK_Special, 1, 0, 0), "Nd\\(Src)");
}

// ---- Adding a source by text ----

TEST_F(DmxSourcesTest, TypedSourceTextIsSplitAtTheFirstBackslash)
{
    // Each case gives the typed text, whether a reference should be added, and the expected node
    // and source names.
    struct TCase {
        std::string Text;
        bool Added;
        std::string Node;
        std::string Source;
    };
    // The text is split only at the first backslash. "Nd\\Sub\\Src" gives node "Nd" and source
    // "Sub\\Src". With no backslash, or a leading one, the node is empty. An empty source part
    // ("Nd\\" or "") adds nothing.
    const TCase Cases[] = {
        {"Nd\\Src", true, "Nd", "Src"},     {"Src", true, "", "Src"},  {"\\Src", true, "", "Src"},
        {"Nd\\Sub\\Src", true, "Nd", "Sub\\Src"}, {"Nd\\", false, "", ""}, {"", false, "", ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        // A fresh desk for each case keeps the references from one case out of the next.
        TOwned<TConnection> Desk = Receiver(1);
        TDmxBlock* Block = OutBlock(Desk.get(), 0);
        // Notices is cleared so the counts below cover only this typing.
        Notices.clear();
        TypeSource(Block, Case.Text);
        // OM_DataChanged comes even when nothing is added; OM_SObjNameChanged comes only when a
        // reference was added.
        EXPECT_EQ(Count(OM_DataChanged, Block), 1) << "the block notifies in every case";
        if (!Case.Added) {
            EXPECT_EQ(Block->Sources()->GetRefCount(), 0);
            EXPECT_EQ(Count(OM_SObjNameChanged, Block), 0);
            continue;
        }
        ASSERT_EQ(Block->Sources()->GetRefCount(), 1);
        TDeviceRef* Ref = RefOf(Block, 0);
        EXPECT_EQ(Ref->NodeName(), Case.Node);
        EXPECT_EQ(Ref->SourceName(), Case.Source);
        // A typed reference always targets DMX blocks and gets the same defaults as AddRef: patch
        // 1, priority 0, size 512, start 1 and TextSourceTimeout.
        EXPECT_EQ(Ref->SourceClassId(), DmxBlockClassId);
        EXPECT_EQ(Ref->Timeout(), TextSourceTimeout);
        EXPECT_EQ(Ref->Patch(), 1);
        EXPECT_EQ(Ref->Priority(), 0);
        EXPECT_EQ(Ref->Size(), 512);
        EXPECT_EQ(Ref->Start(), 1);
        EXPECT_EQ(Count(OM_IamInserted, Ref), 1);
        EXPECT_EQ(Count(OM_SObjNameChanged, Block), 1) << "the block's source text changed";
    }
}

// Duplicates are judged by the node and source pair together: the same text again adds nothing,
// but the same source under another node does.
TEST_F(DmxSourcesTest, TypingAListedSourceAgainAddsNothing)
{
    TOwned<TConnection> Desk = Receiver(1);
    TDmxBlock* Block = OutBlock(Desk.get(), 0);
    TypeSource(Block, "Nd\\Src");
    TypeSource(Block, "Nd\\Src");
    EXPECT_EQ(Block->Sources()->GetRefCount(), 1);
    TypeSource(Block, "Other\\Src");
    EXPECT_EQ(Block->Sources()->GetRefCount(), 2) << "the same source under another node is another source";
    EXPECT_EQ(Block->GetFieldText(FK_Special, 1, 0, 0), "Multiple Sources");
}

// An input block has no source list, so the typed text is dropped and the text stays "No Source
// Defined", but the block still sends OM_DataChanged.
TEST_F(DmxSourcesTest, ABlockWithoutSourceListTakesNoSourceText)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TDmxBlock* Block = InBlock(Node.get(), 0);
    TypeSource(Block, "Nd\\Src");
    EXPECT_EQ(Block->Sources(), nullptr);
    EXPECT_EQ(Block->GetFieldText(FK_Text, 1, 0, 0), "No Source Defined");
    EXPECT_EQ(Count(OM_DataChanged, Block), 1);
}

// The first reference binds at once to the existing block at index 1. The second waits unbound,
// shown in parentheses, until a connection named "Later" is created.
TEST_F(DmxSourcesTest, ATypedSourceBindsWhicheverComesFirstBlockOrReference)
{
    TOwned<TConnection> Node = Sender("Node", 2);
    TOwned<TConnection> Desk = Receiver(2);
    TypeSource(OutBlock(Desk.get(), 0), "Node\\Node.DmxBlock.2");
    EXPECT_EQ(RefOf(OutBlock(Desk.get(), 0), 0)->Source(), InBlock(Node.get(), 1)) << "block first";
    EXPECT_EQ(OutBlock(Desk.get(), 0)->GetFieldText(FK_Text, 1, 0, 0), "Node\\Node.DmxBlock.2");

    TypeSource(OutBlock(Desk.get(), 1), "Later\\Later.DmxBlock.1");
    TDeviceRef* Waiting = RefOf(OutBlock(Desk.get(), 1), 0);
    EXPECT_EQ(Waiting->Source(), nullptr);
    EXPECT_EQ(OutBlock(Desk.get(), 1)->GetFieldText(FK_Text, 1, 0, 0), "Later\\(Later.DmxBlock.1)");
    TOwned<TConnection> Later = Sender("Later", 1);
    EXPECT_EQ(Waiting->Source(), InBlock(Later.get(), 0)) << "reference first";
    EXPECT_EQ(OutBlock(Desk.get(), 1)->GetFieldText(FK_Text, 1, 0, 0), "Later\\Later.DmxBlock.1");
}

// An empty node name matches a block that is not under a named root. Loose is freed before
// reading, so the only "Src" block is the one loaded from InputBytes.
TEST_F(DmxSourcesTest, LoadedAreasBindTheReferencesThatNameTheirBlocks)
{
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "", "Src");
    TOwned<TDmxArea> Loose(TDmxArea::Create(AK_Input, 1));
    Loose->GetBlock(0)->SetName("Src");
    const TBytes InputBytes = Written(Loose.get());
    Loose.reset();
    EXPECT_EQ(RefOf(OutBlock(Desk.get(), 0), 0)->Source(), nullptr);

    TOwned<TDmxArea> Input = ReadBack<TDmxArea>(InputBytes);
    EXPECT_EQ(RefOf(OutBlock(Desk.get(), 0), 0)->Source(), Input->GetBlock(0)) << "an input area loaded later";

    // Reading the output area back binds its copied reference at once to the loaded input block.
    TOwned<TDmxArea> Output = ReadBack<TDmxArea>(Written(Desk->GetOutputArea()));
    EXPECT_EQ(Output->GetBlock(0)->Sources()->GetRef(0)->Source(), Input->GetBlock(0)) << "an output area loaded later";
}

// Each prefix shorter than the whole stream, from 0 bytes up to size - 1, must throw. The global
// DmxAreaList must be unchanged after each one, so no half-read area is left registered.
TEST_F(DmxSourcesTest, ACutAreaStreamIsRefusedAndLeavesNoAreaBehind)
{
    TOwned<TConnection> Node = Sender("Node", 2);
    TOwned<TConnection> Desk = Receiver(2);
    AddRef(OutBlock(Desk.get(), 1), "Node", "Node.DmxBlock.2");
    const TBytes Whole = Written(Desk->GetOutputArea());
    // This copies the area list, so later comparisons see any area added or removed by a failed
    // read.
    const std::vector<TDmxArea*> Areas = *DmxAreaList;
    for (size_t Length = 0; Length < Whole.size(); ++Length) {
        SCOPED_TRACE(Length);
        EXPECT_THROW(ReadBack<TDmxArea>(TBytes(Whole.begin(), Whole.begin() + static_cast<ptrdiff_t>(Length))),
                     std::exception);
        EXPECT_EQ(*DmxAreaList, Areas);
    }
    // The original references still resolve normally after all the failed reads.
    ResolveDmxSources(Node->GetInputArea());
    EXPECT_EQ(RefOf(OutBlock(Desk.get(), 1), 0)->Source(), InBlock(Node.get(), 1));
}

TEST_F(DmxSourcesTest, NewNamesLoadedIntoAReferenceAreLookedUpInItsArea)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    TDeviceRef* Ref = RefOf(OutBlock(Desk.get(), 0), 0);

    TOwned<TAcnDevs> Scratch(New<TAcnDevs>());
    // The scratch list needs a collection for its references before AddOrUpdateRef can add one.
    Scratch->SetSubObjects(New<TSCollection>(1, 1));
    Scratch->AddOrUpdateRef(-1, 1, 0, 0, 512, 1, false, "Node", "Node.DmxBlock.1", DmxBlockClassId);
    const TBytes Bytes = Written(Scratch->GetRef(0));
    // The fields follow the class id.
    auto* Stream = New<TMemoryStream>();
    // The first four bytes are skipped, so LoadFields starts at the fields.
    Stream->WriteBuffer(Bytes.data() + 4, static_cast<int32_t>(Bytes.size() - 4));
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream, FilerBufSize, CloneSubVersion, StreamVersion));
    // Ref had "Nd"/"Src" and was unbound. Loading new names must look them up again and bind to
    // input block 0 of "Node".
    Ref->LoadFields(*Reader);

    EXPECT_EQ(Ref->NodeName(), "Node");
    EXPECT_EQ(Ref->Source(), InBlock(Node.get(), 0));
}

TEST_F(DmxSourcesTest, TheSettingsStoreNamesSourceBlocksButKeepsNoReferences)
{
    // Set up before any TEtherOutputProtocol is created.
    InitEtherOutputs();
    TOwned<TMapStorage> NodeSettings(New<TMapStorage>());
    // With two blocks, the second input block, at index 1, takes its name "Stage" from the
    // \Out2\Name key.
    NodeSettings->Values = {{"\\NumOut", "2"}, {"\\Out2\\Name", "Stage"}};
    TOwned<TConnection> Node(New<TConnection>());
    Node->LoadFromStorage(NodeSettings.get());
    TOwned<TMapStorage> OutputSettings(New<TMapStorage>());
    OutputSettings->Values = {{"\\RefKind", "324"}};
    TOwned<TEtherOutputProtocol> Output(New<TEtherOutputProtocol>());
    Output->SetName("Out");
    Output->LoadFromStorage(OutputSettings.get());
    TDmxBlock* Block = Output->GetOutputArea()->GetBlock(0);
    ASSERT_NE(Block->Sources(), nullptr) << "an Ethernet output's blocks take sources";

    // The typed path is split like any other text; the source name that results is the block's
    // name "Stage", and the reference binds to that block.
    TypeSource(Block, InBlock(Node.get(), 1)->GetPathName());
    EXPECT_EQ(RefOf(Block, 0)->SourceName(), "Stage");
    EXPECT_EQ(RefOf(Block, 0)->Source(), InBlock(Node.get(), 1));

    TOwned<TMapStorage> Saved(New<TMapStorage>());
    Output->SaveToStorage(Saved.get());
    // RefKind is saved again unchanged, but no key or value mentions "Stage", so the reference
    // does not survive in storage.
    EXPECT_EQ(Saved->Values["\\RefKind"], "324");
    for (const auto& [Key, Value] : Saved->Values) {
        EXPECT_EQ(Key.find("Stage"), std::string::npos) << Key;
        EXPECT_EQ(Value.find("Stage"), std::string::npos) << Key;
    }
    TOwned<TEtherOutputProtocol> Restored(New<TEtherOutputProtocol>());
    Restored->LoadFromStorage(Saved.get());
    EXPECT_EQ(Restored->GetOutputArea()->GetBlock(0)->Sources()->GetRefCount(), 0)
        << "references live in the object stream only";
}

// ---- Drops ----

TEST_F(DmxSourcesTest, ABlockTakesADraggedBlockOfTheOtherSideOnly)
{
    // Each case gives a label, the drop target, the dragged object, and whether the target should
    // accept it.
    TOwned<TConnection> Node = Sender("Node", 2);
    TOwned<TConnection> Desk = Receiver(2);
    struct TCase {
        const char* What;
        TTarnObject* Target;
        TTarnObject* Dragged;
        bool Taken;
    };
    // Only a block of the other side is accepted, with DA_FetchReference; blocks of the same side
    // and whole connections are refused with no actions.
    const TCase Cases[] = {
        {"input on output", OutBlock(Desk.get(), 0), InBlock(Node.get(), 0), true},
        {"output on input", InBlock(Node.get(), 0), OutBlock(Desk.get(), 0), true},
        {"output on output", OutBlock(Desk.get(), 0), OutBlock(Desk.get(), 1), false},
        {"input on input", InBlock(Node.get(), 0), InBlock(Node.get(), 1), false},
        {"a connection", OutBlock(Desk.get(), 0), Node.get(), false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        uint16_t Actions = 0;
        EXPECT_EQ(CanDropOn(Case.Target, Case.Dragged, Actions), Case.Taken ? Case.Target : nullptr);
        EXPECT_EQ(Actions, Case.Taken ? DA_FetchReference : 0);
    }
}

TEST_F(DmxSourcesTest, DroppingABlockOnABlockGivesTheOutputSideTheInputBlockAsTypedSource)
{
    TOwned<TConnection> Node = Sender("Node", 2);
    TOwned<TConnection> Desk = Receiver(2);
    // Either direction of an input/output pair adds the reference to the output block. A same-side
    // drop still returns its target but adds nothing.
    EXPECT_EQ(DropOn(OutBlock(Desk.get(), 0), InBlock(Node.get(), 1), 2), OutBlock(Desk.get(), 0));
    EXPECT_EQ(DropOn(InBlock(Node.get(), 0), OutBlock(Desk.get(), 1), 2), InBlock(Node.get(), 0));
    EXPECT_EQ(DropOn(OutBlock(Desk.get(), 0), OutBlock(Desk.get(), 1), 2), OutBlock(Desk.get(), 0));

    ASSERT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRefCount(), 1) << "a block of the same side adds nothing";
    TDeviceRef* Dropped = RefOf(OutBlock(Desk.get(), 0), 0);
    EXPECT_EQ(Dropped->Source(), InBlock(Node.get(), 1));
    // A block dropped on a block gets TextSourceTimeout, the same as a typed source.
    EXPECT_EQ(Dropped->Timeout(), TextSourceTimeout);
    ASSERT_EQ(OutBlock(Desk.get(), 1)->Sources()->GetRefCount(), 1);
    // Dropping output block 1 onto input block 0 gives output block 1 a reference to input block
    // 0.
    EXPECT_EQ(RefOf(OutBlock(Desk.get(), 1), 0)->Source(), InBlock(Node.get(), 0)) << "dragged from the output side";
}

TEST_F(DmxSourcesTest, ASourceListTakesADraggedBlockAndNothingElse)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TOwned<TConnection> Desk = Receiver(1);
    TAcnDevs* List = OutBlock(Desk.get(), 0)->Sources();
    uint16_t Actions = 0;
    // The list accepts a block with DA_AddReference and refuses a connection.
    EXPECT_EQ(CanDropOn(List, InBlock(Node.get(), 0), Actions), List);
    EXPECT_EQ(Actions, DA_AddReference);
    EXPECT_EQ(CanDropOn(List, Node.get(), Actions), nullptr);

    // The DM_Copy mode is accepted but adds nothing; only mode 4 adds a reference.
    EXPECT_EQ(DropOn(List, InBlock(Node.get(), 0), DM_Copy), List);
    EXPECT_EQ(List->GetRefCount(), 0) << "only the add-reference mode adds";
    EXPECT_EQ(DropOn(List, Node.get(), 4), nullptr);
    EXPECT_EQ(List->GetRefCount(), 0);

    EXPECT_EQ(DropOn(List, InBlock(Node.get(), 0), 4), List);
    ASSERT_EQ(List->GetRefCount(), 1);
    TDeviceRef* Ref = List->GetRef(0);
    EXPECT_EQ(Ref->Source(), InBlock(Node.get(), 0));
    EXPECT_EQ(Ref->SourceClassId(), DmxBlockClassId);
    EXPECT_EQ(Ref->Patch(), 1);
    // A reference dropped on the list keeps timeout 0, unlike references dropped on a block or
    // typed, which get TextSourceTimeout.
    EXPECT_EQ(Ref->Timeout(), 0);
    // The block sends OM_DataChanged because its source text changed.
    EXPECT_EQ(Count(OM_DataChanged, OutBlock(Desk.get(), 0)), 1) << "the block's source text changed";
    EXPECT_EQ(OutBlock(Desk.get(), 0)->GetFieldText(FK_Special, 1, 0, 0), "Node\\Node.DmxBlock.1");
}

TEST_F(DmxSourcesTest, ADroppedReferenceKeepsTheBlocksNamesAndBindsAgainAfterAReload)
{
    TOwned<TConnection> Node = Sender("Node", 2);
    TOwned<TConnection> Desk = Receiver(1);
    TAcnDevs* List = OutBlock(Desk.get(), 0)->Sources();
    // The reference takes the block's own source and node names, so it can find the block again by
    // name.
    DropOn(List, InBlock(Node.get(), 1), 4);
    TDeviceRef* Ref = List->GetRef(0);
    ASSERT_NE(Ref, nullptr);
    Ref->StatusFlags = 0;
    Ref->DataChanges = 0;
    const TBytes Golden = LE32(420) + LongStr("") + LE32(0) + LE32(0) + LE16(1) + LE16(401) +
                          LongStr("Node.DmxBlock.2") + LongStr("Node") + LE16(1) + LE16(512) + LE16(0) +
                          TBytes(8, 0) + EmptyCollection(16);
    EXPECT_EQ(Written(Ref), Golden);

    const TBytes Area = Written(Desk->GetOutputArea());
    // The original desk is freed first, so the reloaded area holds the only list naming that
    // block.
    Desk.reset();
    TOwned<TDmxArea> Reloaded = ReadBack<TDmxArea>(Area);
    TDeviceRef* Again = Reloaded->GetBlock(0)->Sources()->GetRef(0);
    EXPECT_EQ(Again->Source(), InBlock(Node.get(), 1)) << "the block was there first";

    // Freeing Node unbinds the reloaded reference; a new connection with the same name binds it
    // again.
    Node.reset();
    EXPECT_EQ(Again->Source(), nullptr);
    Node = Sender("Node", 2);
    EXPECT_EQ(Again->Source(), InBlock(Node.get(), 1)) << "the block came later";
}

// ---- Deleting sources ----

TEST_F(DmxSourcesHubTest, DeletingASourceBlockDeletesEveryReferenceBoundToIt)
{
    TOwned<TConnection> Node = Sender("Node", 2);
    TOwned<TConnection> Desk = Receiver(2);
    TDmxBlock* Twice = OutBlock(Desk.get(), 0);
    TDmxBlock* Mixed = OutBlock(Desk.get(), 1);
    TypeSource(Twice, "Node\\Node.DmxBlock.2");
    // A direct AddSource adds a second reference to the same block even though the typed one
    // already names it, so Twice ends up with two.
    Twice->Sources()->AddSource(InBlock(Node.get(), 1), 1, true);
    TypeSource(Mixed, "Node\\Node.DmxBlock.1");
    TypeSource(Mixed, "Node\\Node.DmxBlock.2");
    ASSERT_EQ(Twice->Sources()->GetRefCount(), 2);
    EXPECT_TRUE(Listening(Twice->Sources()));
    // Seen is cleared so that only the notices from the deletion are counted.
    Heard.Seen.clear();

    // This frees "Node.DmxBlock.2". With the hub delivering at once, the references bound to it
    // are removed from their lists. Without the hub, in
    // FreeingASourceBlockUnbindsEveryReferenceToIt, they stay in place unbound.
    Node->SetInputBlockCount(1, 0);

    EXPECT_EQ(Twice->Sources()->GetRefCount(), 0);
    EXPECT_EQ(Twice->GetFieldText(FK_Special, 1, 0, 0), "No Source Defined");
    EXPECT_GE(HeardAbout(OM_SObjNameChanged, Twice), 1);
    EXPECT_FALSE(Listening(Twice->Sources())) << "nothing bound is left to hear about";
    ASSERT_EQ(Mixed->Sources()->GetRefCount(), 1);
    EXPECT_EQ(RefOf(Mixed, 0)->Source(), InBlock(Node.get(), 0));
    EXPECT_EQ(Mixed->GetFieldText(FK_Special, 1, 0, 0), "Node\\Node.DmxBlock.1");
    // Mixed keeps its reference to block index 0, so it stays a listener.
    EXPECT_TRUE(Listening(Mixed->Sources()));
}

TEST_F(DmxSourcesHubTest, AListListensOnlyWhileAReferenceOfItIsBound)
{
    TOwned<TConnection> Desk = Receiver(1);
    TAcnDevs* List = OutBlock(Desk.get(), 0)->Sources();
    TypeSource(OutBlock(Desk.get(), 0), "Node\\Node.DmxBlock.1");
    // A list with only an unbound reference is not yet a listener; it joins when its reference
    // binds.
    EXPECT_FALSE(Listening(List));
    TOwned<TConnection> Node = Sender("Node", 1);
    EXPECT_TRUE(Listening(List));
    Node.reset();
    EXPECT_EQ(RefOf(OutBlock(Desk.get(), 0), 0)->Source(), nullptr) << "a freed connection takes no message per block";
    EXPECT_FALSE(Listening(List));

    Node = Sender("Node", 1);
    ASSERT_TRUE(Listening(List));
    // Freeing the desk frees its list, which must leave the hub, so only the recording listener
    // remains.
    Desk.reset();
    EXPECT_EQ(Imagedata->Listeners, std::vector<TObject*>{&Heard}) << "a freed list leaves the hub";
}

TEST_F(DmxSourcesTest, AFreedSourceLeavesNoReferenceBoundToItWhereverItsListIs)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    // The block stands alone, in no area or connection, but it still has a source list and
    // AddSource still binds.
    TOwned<TDmxBlock> Block(TDmxBlock::Create(true));
    TDeviceRef* Ref = Block->Sources()->AddSource(InBlock(Node.get(), 0), 1, false);
    ASSERT_NE(Ref, nullptr);
    EXPECT_EQ(Ref->Source(), InBlock(Node.get(), 0));
    Node.reset();
    EXPECT_EQ(Ref->Source(), nullptr);
    EXPECT_EQ(Ref->SourceClassId(), 0);
}

TEST_F(DmxSourcesTest, ReferencesMayAlwaysBeDeleted)
{
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    TAcnDevs* List = OutBlock(Desk.get(), 0)->Sources();
    // QC_NoDelete answers 0 and CanDelete is true, even for a reference to no block.
    EXPECT_EQ(List->Query(QC_NoDelete, List->GetRef(0), 0, 0), 0);
    EXPECT_TRUE(List->CanDelete(List->GetRef(0)));
}

// ---- Columns and fields ----

TEST_F(DmxSourcesTest, ColumnsOfAReferenceToABlockNameItsSourceAndNode)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TOwned<TConnection> Desk = Receiver(2);
    TypeSource(OutBlock(Desk.get(), 0), "Node\\Node.DmxBlock.1");
    TypeSource(OutBlock(Desk.get(), 1), "Node\\Elsewhere");
    TDeviceRef* Bound = RefOf(OutBlock(Desk.get(), 0), 0);
    TDeviceRef* Unbound = RefOf(OutBlock(Desk.get(), 1), 0);
    ASSERT_EQ(Bound->Source(), InBlock(Node.get(), 0));

    struct TColumn {
        const char* Caption;
        TSFieldKind Kind;
        uint32_t Id;
        int32_t Width;
        int32_t Options;
        int32_t StatusMask;
    };
    // Editable merge columns combine LP_Editable and LP_WheelInc.
    constexpr int32_t Edit = LP_Editable + LP_WheelInc;
    // Seven columns are expected for any reference with DmxBlockClassId, bound or not. The field
    // ids do not follow column order: Start is id 4 but comes second among the merge values.
    const TColumn Expected[] = {
        {"Source", FK_Special, 1, 170 + 16, 0x8000, 4}, {"Patch", FK_Word, 1, 40, Edit, 0},
        {"Start", FK_Word, 4, 30, Edit, 0},             {"Size", FK_Word, 2, 30, Edit, 0},
        {"Priority", FK_Word, 3, 40, Edit, 0},          {"Timeout", FK_TimeDate, 1, 60, Edit, 0},
        {"Node", FK_Text, 2, 170, 0, 0},
    };
    for (TDeviceRef* Ref : {Bound, Unbound}) {
        TLParamDef Arr;
        TParamsOpt Opt;
        ASSERT_EQ(Ref->GetParams(Arr, Opt), 7);
        for (size_t I = 0; I < std::size(Expected); ++I) {
            SCOPED_TRACE(Expected[I].Caption);
            EXPECT_EQ(Arr[I].Caption, Expected[I].Caption);
            EXPECT_EQ(Arr[I].FieldKind, Expected[I].Kind);
            EXPECT_EQ(Arr[I].FieldId, Expected[I].Id);
            EXPECT_EQ(Arr[I].Width, Expected[I].Width);
            EXPECT_EQ(Arr[I].Options, Expected[I].Options);
            EXPECT_EQ(Arr[I].StatusMask, Expected[I].StatusMask);
            EXPECT_EQ(Arr[I].DataMask, 0);
            // Column 6, "Node", refers to the bound source block when there is one; every other
            // column, and every column of an unbound reference, refers to the reference itself.
            EXPECT_EQ(Arr[I].Obj, I == 6 && Ref == Bound ? static_cast<TTarnObject*>(InBlock(Node.get(), 0)) : Ref);
        }
    }
}

// With class id 0 there are only five columns: the first is emptied, and Patch and Node are left
// out.
TEST_F(DmxSourcesTest, AReferenceToNoBlockLeavesItsFirstColumnEmptyAndShowsTheMergeValues)
{
    TOwned<TConnection> Desk = Receiver(1);
    OutBlock(Desk.get(), 0)->Sources()->AddOrUpdateRef(-1, 1, 0, 0, 512, 1, false, "Nd", "Src", 0);
    TLParamDef Arr(1);
    // Slot 0 is filled beforehand so the test can show that GetParams clears it (width 0, empty
    // caption) rather than leaving stale values.
    Arr[0].Width = 99;
    Arr[0].Caption = "left over";
    TParamsOpt Opt;
    ASSERT_EQ(RefOf(OutBlock(Desk.get(), 0), 0)->GetParams(Arr, Opt), 5);
    EXPECT_EQ(Arr[0].Caption, "");
    EXPECT_EQ(Arr[0].Width, 0);
    const std::vector<std::string> Captions{Arr[1].Caption, Arr[2].Caption, Arr[3].Caption, Arr[4].Caption};
    EXPECT_EQ(Captions, (std::vector<std::string>{"Start", "Size", "Priority", "Timeout"}));
}

TEST_F(DmxSourcesTest, FieldTextsOfAReferenceFollowItsBinding)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TOwned<TConnection> Desk = Receiver(2);
    TypeSource(OutBlock(Desk.get(), 0), "Node\\Node.DmxBlock.1");
    TypeSource(OutBlock(Desk.get(), 1), "Nd\\Src");
    struct TCase {
        TSFieldKind Kind;
        uint32_t Id;
        const char* Bound;
        const char* Unbound;
    };
    // Each case gives a field kind and id with the text expected when bound and when unbound.
    // Bound fields show the names as they are; unbound ones put the source in parentheses.
    const TCase Cases[] = {
        {FK_Text, 0, "SourceRef: Node.DmxBlock.1", "(Src)"},
        {FK_Text, 2, "Node", "Nd"},
        {FK_Special, 1, "Node.DmxBlock.1", "(Src)"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Bound);
        EXPECT_EQ(RefOf(OutBlock(Desk.get(), 0), 0)->GetFieldText(Case.Kind, Case.Id, 0, 0), Case.Bound);
        EXPECT_EQ(RefOf(OutBlock(Desk.get(), 1), 0)->GetFieldText(Case.Kind, Case.Id, 0, 0), Case.Unbound);
    }
    EXPECT_EQ(RefOf(OutBlock(Desk.get(), 1), 0)->GetDisplayName(), "(Src)");
}

TEST_F(DmxSourcesTest, MergeValuesAreEditableFields)
{
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    TDeviceRef* Ref = RefOf(OutBlock(Desk.get(), 0), 0);
    struct TCase {
        uint32_t Id;
        uint16_t Value;
        uint16_t (TDeviceRef::*Read)() const;
    };
    // Field ids map to merge values: 1 Patch, 2 Size, 3 Priority, 4 Start; each is read back
    // through its own accessor.
    const TCase Cases[] = {
        {1, 9, &TDeviceRef::Patch}, {2, 100, &TDeviceRef::Size}, {3, 200, &TDeviceRef::Priority},
        {4, 33, &TDeviceRef::Start},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Id);
        uint16_t Value = Case.Value;
        EXPECT_TRUE(Ref->SetFieldChecked(true, FK_Word, Case.Id, &Value, 0, 0));
        EXPECT_EQ((Ref->*Case.Read)(), Case.Value);
    }
    // TDateTime counts days, so 2/86400 of a day is two seconds; the timeout must be stored
    // exactly as given.
    TDateTime Timeout = 2.0 / 86400.0;
    EXPECT_TRUE(Ref->SetFieldChecked(true, FK_TimeDate, 1, &Timeout, 0, 0));
    EXPECT_EQ(Ref->Timeout(), Timeout);
}

} // namespace
