/*
 * Tests of the connection base class and the DMX adapter. They cover the open state and time-outs,
 * driven by a fake clock and tick messages; the input and output areas of DMX blocks; the links to
 * MIDI ports; and storage in the object stream, a settings store and the registry. The fixture
 * registers three test classes under their own ids, so that objects can be read back by class id.
 * Each test gets a connection named Box whose OnChange counts changes. TearDown frees the
 * connection first, then puts back the MIDI port service saved at construction and clears the
 * object browser service.
 */
#include "tarnnet/Connections.h"

#include <algorithm>
#include <map>

#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/core/StringList.h"
#include "platform/ui/Forms.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/TarnIcons.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RegistryKeyFixture.h"
#include "tests/tarnnet/TarnnetTestSupport.h"
#include "tests/tarnobject/MapStorage.h"

namespace {

// The connection's id is the first four bytes of its streamed form. It is also the SClass value
// written to the settings store.
constexpr uint32_t TestConnectionId = 9401;
constexpr uint32_t TestAdapterId = 9402;
constexpr uint32_t TestPortId = 9403;

// A connection that counts what reaches its default handler and may keep its blocks
// exclusive.
class TTestConnection : public TConnection {
    TARN_CLASS(TTestConnection, TConnection)
public:
    // This counts the OM_ObjCommand messages that reach DefaultHandler. The override still passes
    // each message on to the inherited handler.
    int DefaultCommands = 0;
    // This holds the two arguments of each NetChanged call, in order. The time-code test counts
    // the (0, 1) pairs in it.
    std::vector<std::pair<int32_t, int32_t>> NetChanges;

    // These setters write flags kept by the base class. The exclusive-block and closed-image tests
    // switch them on.
    void SetExclusiveBlocks(bool On) { FExclusiveBlocks = On; }
    void SetClosedImage(bool On) { FClosedImage = On; }
    void DefaultHandler(TMessage& Message) override
    {
        if (Message.Msg == OM_ObjCommand)
            ++DefaultCommands;
        inherited::DefaultHandler(Message);
    }
    void NetChanged(int32_t A, int32_t B) override { NetChanges.push_back({A, B}); }
};

// Tells when it is freed.
class TFreeSpy : public TTarnObject {
    TARN_CLASS(TFreeSpy, TTarnObject)
public:
    bool* Freed = nullptr;
    // This sets the flag that Freed points at. A test can then see that the object was freed
    // without touching the freed object.
    ~TFreeSpy() override
    {
        if (Freed)
            *Freed = true;
    }
};

// A connection that owns an auxiliary object.
class TAuxConnection : public TConnection {
    TARN_CLASS(TAuxConnection, TConnection)
public:
    TTarnObject* Aux = nullptr;
    // Freeing the connection frees the object answered here, as
    // TheAuxiliaryObjectIsEmptiedAndFreedWithTheConnection shows.
    TTarnObject* GetAuxObject() override { return Aux; }
};

class TTestAdapter : public TDmxAdapter {
    TARN_CLASS(TTestAdapter, TDmxAdapter)
};

// Stands for a MIDI port.
class TTestPort : public TTarnnetObject {
    TARN_CLASS(TTestPort, TTarnnetObject)
};

class ConnectionsTest : public TarnnetTest {
protected:
    void SetUp() override
    {
        TarnnetTest::SetUp();
        // Registered under fixed ids, so that ReadBack can make a TTestConnection from the id at
        // the head of the bytes.
        RegisterSobjClass<TTestConnection>(TestConnectionId);
        RegisterSobjClass<TTestAdapter>(TestAdapterId);
        RegisterSobjClass<TTestPort>(TestPortId);
        Conn.reset(New<TTestConnection>());
        Conn->SetName("Box");
        // Checks that the sender is the fixture's connection and counts each call. Tests read
        // Changes to tell a real change from a setting repeated with the same value.
        Conn->OnChange = [this](TObject* Sender) {
            EXPECT_EQ(Sender, Conn.get());
            ++Changes;
        };
    }
    void TearDown() override
    {
        Conn.reset();
        SetMidiPortService(SavedMidiPorts);
        SetObjectBrowserService(nullptr);
        TarnnetTest::TearDown();
    }

    // Builds an object message with the given number and WParam and dispatches it to Obj. Tests
    // use it for ticks and commands.
    void Send(TTarnObject* Obj, uint32_t Msg, uintptr_t WParam = 0)
    {
        TObjMessage M;
        M.Msg = Msg;
        M.WParam = WParam;
        Obj->Dispatch(M);
    }

    TOwned<TTestConnection> Conn;
    // The MIDI ports' service when another test of the program installed it.
    TMidiPortService* const SavedMidiPorts = &MidiPortService();
    int Changes = 0;
};

// ---- Open, activity and time-out ----

struct TTimeoutCase {
    const char* Name;
    // Timeout is in seconds, and a value of 0 means no time-out. SilentMs is the fake clock time,
    // in milliseconds, that passes after the connection opened.
    uint16_t Timeout;
    uint64_t SilentMs;
    bool StaysOpen;
};

class Timeouts : public ConnectionsTest, public testing::WithParamInterface<TTimeoutCase> {};

TEST_P(Timeouts, ATickClosesAConnectionSilentForMoreThanItsTimeoutInRoundedSeconds)
{
    Conn->SetTimeout(GetParam().Timeout);
    Conn->SetOpen(true);
    FakeClock.Advance(GetParam().SilentMs);
    Send(Conn.get(), OM_Tick);
    EXPECT_EQ(Conn->Open(), GetParam().StaysOpen);
}

// The silence is rounded to whole seconds, and the connection closes only when that count exceeds
// the timeout. For example, 10600 ms rounds to 11, which is above 10, so it closes; 10500 ms
// rounds to 10, which is not above 10, so it stays open.
INSTANTIATE_TEST_SUITE_P(Cases, Timeouts,
                         testing::Values(TTimeoutCase{"TenPointFourStaysOpen", 10, 10400, true},
                                         TTimeoutCase{"TenPointFiveRoundsToTen", 10, 10500, true},
                                         TTimeoutCase{"TenPointSixCloses", 10, 10600, false},
                                         TTimeoutCase{"ElevenCloses", 10, 11000, false},
                                         TTimeoutCase{"NoTimeoutNeverCloses", 0, 3600000, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A second SetOpen(true) fires no OnChange but still moves LastContact to the current clock time.
// Closing also clears Activity, and it counts as the second change.
TEST_F(ConnectionsTest, OpeningAndClosingNotifyAndFireOnChangeOnlyOnAChange)
{
    Conn->SetOpen(true);
    EXPECT_TRUE(Conn->Open());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Count(OM_SobjStatusChanged, Conn.get()), 1);
    EXPECT_EQ(Conn->LastContact(), FakeClock.MonotonicMs());
    FakeClock.Advance(3000);
    Conn->SetOpen(true);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Conn->LastContact(), FakeClock.MonotonicMs()) << "every open stamps the contact";

    Conn->SetActivity(true);
    Conn->SetOpen(false);
    EXPECT_FALSE(Conn->Open());
    EXPECT_FALSE(Conn->Activity()) << "closing clears the activity";
    EXPECT_EQ(Changes, 2);
}

TEST_F(ConnectionsTest, ClosingAClosedConnectionOnlyClearsItsActivity)
{
    // SetActivity(true) opens the connection, so this first close is a real change. The counters
    // are cleared only after it, so only the repeated close is measured.
    Conn->SetActivity(true);
    Conn->SetOpen(false);
    Changes = 0;
    Notices.clear();
    Conn->SetOpen(false);
    EXPECT_EQ(Changes, 0);
    EXPECT_TRUE(Notices.empty());
}

// Without a timeout, activity still shows 1400 ms after it was set and is gone at 1600 ms, which
// rounds to two seconds as in the time-out cases. The connection itself stays open.
TEST_F(ConnectionsTest, ActivityOpensTheConnectionAndWithoutTimeoutClearsTwoSecondsLater)
{
    Conn->SetActivity(true);
    EXPECT_TRUE(Conn->Open());
    EXPECT_TRUE(Conn->Activity());
    FakeClock.Advance(1400);
    Send(Conn.get(), OM_Tick);
    EXPECT_TRUE(Conn->Activity());
    FakeClock.Advance(200);
    Send(Conn.get(), OM_Tick);
    EXPECT_FALSE(Conn->Activity());
    EXPECT_TRUE(Conn->Open());
}

// With a 10 s timeout the two-second clearing does not apply. Activity survives 5000 ms and ends
// only when 11000 ms of silence closes the connection.
TEST_F(ConnectionsTest, WithATimeoutActivityEndsWhenTheConnectionCloses)
{
    Conn->SetTimeout(10);
    Conn->SetActivity(true);
    FakeClock.Advance(5000);
    Send(Conn.get(), OM_Tick);
    EXPECT_TRUE(Conn->Activity());
    FakeClock.Advance(6000);
    Send(Conn.get(), OM_Tick);
    EXPECT_FALSE(Conn->Open());
    EXPECT_FALSE(Conn->Activity());
}

TEST_F(ConnectionsTest, AnOpenConnectionAskingForItReportsActivityOnEveryTick)
{
    // With CO_TickActivity, a tick on the closed connection sends no OM_Activity. Once the
    // connection is open, two ticks give exactly two.
    Conn->SetOptions({CO_TickActivity});
    Send(Conn.get(), OM_Tick);
    EXPECT_EQ(Count(OM_Activity, Conn.get()), 0) << "closed";
    Conn->SetOpen(true);
    Send(Conn.get(), OM_Tick);
    Send(Conn.get(), OM_Tick);
    EXPECT_EQ(Count(OM_Activity, Conn.get()), 2);
}

TEST_F(ConnectionsTest, DetectedIsStatusBitZeroAndAChangeNotifies)
{
    // Detection lives in bit 0 of StatusFlags. Setting the same value again fires no second
    // OnChange.
    Conn->SetDetected(true);
    EXPECT_TRUE(Conn->IsDetected());
    EXPECT_EQ(Conn->StatusFlags & 1u, 1u);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Count(OM_DataChanged, Conn.get()), 1);
    Conn->SetDetected(true);
    EXPECT_EQ(Changes, 1);
}

TEST_F(ConnectionsTest, ResetCommandClosesAndTheInheritedHandlingRunsOncePerCommand)
{
    Conn->SetOpen(true);
    // A command other than OC_Reset leaves the connection open. Both commands reach
    // DefaultHandler, once each.
    Send(Conn.get(), OM_ObjCommand, 1001);
    EXPECT_TRUE(Conn->Open());
    EXPECT_EQ(Conn->DefaultCommands, 1);
    Send(Conn.get(), OM_ObjCommand, OC_Reset);
    EXPECT_FALSE(Conn->Open());
    EXPECT_EQ(Conn->DefaultCommands, 2);
}

// ---- Areas ----

TEST_F(ConnectionsTest, BlockCountsCreateOwnedAreasOfTheirKind)
{
    // The second argument comes back as BlockUseCheck on the output area and as BlockMark on the
    // input area: 1 sets them, and 0 later clears the input mark.
    Conn->SetOutputBlockCount(2, 1);
    Conn->SetInputBlockCount(3, 1);
    TDmxArea* Output = Conn->GetOutputArea();
    TDmxArea* Input = Conn->GetInputArea();
    ASSERT_NE(Output, nullptr);
    ASSERT_NE(Input, nullptr);
    EXPECT_EQ(Output->Kind(), AK_Output);
    EXPECT_EQ(Output->Owner(), Conn.get());
    EXPECT_EQ(Conn->IndexOfSub(Output), -1) << "areas are no sub-objects";
    EXPECT_EQ(Output->BlockUseCheck(), 1);
    EXPECT_EQ(Input->Kind(), AK_Input);
    EXPECT_TRUE(Input->BlockMark());
    EXPECT_EQ(Input->GetBlockCount(), 3);

    Conn->SetInputBlockCount(1, 0);
    EXPECT_EQ(Conn->GetInputArea(), Input) << "the area stays, its count changes";
    EXPECT_EQ(Input->GetBlockCount(), 1);
    EXPECT_FALSE(Input->BlockMark());

    // Replacing the output area frees the old one, which is then absent from DmxAreaList. The
    // connection becomes the owner of the new area.
    TDmxArea* Replacement = TDmxArea::Create(AK_Output, 0);
    Conn->SetOutputArea(Replacement);
    EXPECT_EQ(std::find(DmxAreaList->begin(), DmxAreaList->end(), Output), DmxAreaList->end()) << "freed";
    EXPECT_EQ(Replacement->Owner(), Conn.get());
}

TEST_F(ConnectionsTest, StateImageIsTheHighestReceiveStateOfTheInputBlocks)
{
    // Without an input area the index is -1. With both blocks disabled it is 1. After block 1 is
    // enabled and given receive state 3, the highest state, 3, is answered.
    EXPECT_EQ(Conn->GetStateIndex(), -1);
    Conn->SetInputBlockCount(2, 0);
    Conn->EnableInputBlock(0, true);
    Conn->EnableInputBlock(0, false);
    Conn->EnableInputBlock(1, false);
    EXPECT_EQ(Conn->GetStateIndex(), 1);
    Conn->EnableInputBlock(1, true);
    Conn->GetInputArea()->GetBlock(1)->SetReceiveState(3);
    EXPECT_EQ(Conn->GetStateIndex(), 3);
}

TEST_F(ConnectionsTest, WithExclusiveBlocksEnablingOneSideDisablesTheOther)
{
    // With exclusive blocks, enabling input block 1 turns output block 1 off. Below, a checked
    // FK_Bool write of 1 to the output block enables it again and turns the input side off, so
    // field writes keep the rule too.
    Conn->SetExclusiveBlocks(true);
    Conn->SetOutputBlockCount(2, 0);
    Conn->SetInputBlockCount(2, 0);
    Conn->EnableOutputBlock(1, true);
    Conn->EnableInputBlock(1, true);
    EXPECT_FALSE(Conn->GetOutputArea()->IsBlockEnabled(1));
    EXPECT_TRUE(Conn->GetInputArea()->IsBlockEnabled(1));

    const uint8_t On = 1;
    Conn->GetOutputArea()->GetBlock(1)->SetFieldChecked(true, FK_Bool, 1, const_cast<uint8_t*>(&On), 0, 0);
    EXPECT_TRUE(Conn->GetOutputArea()->IsBlockEnabled(1));
    EXPECT_FALSE(Conn->GetInputArea()->IsBlockEnabled(1));
}

TEST_F(ConnectionsTest, WithoutExclusiveBlocksBothSidesMayBeEnabled)
{
    Conn->SetOutputBlockCount(1, 0);
    Conn->SetInputBlockCount(1, 0);
    Conn->EnableOutputBlock(0, true);
    Conn->EnableInputBlock(0, true);
    EXPECT_TRUE(Conn->GetOutputArea()->IsBlockEnabled(0));
    EXPECT_TRUE(Conn->GetInputArea()->IsBlockEnabled(0));
    // Index 7 lies past both areas, which hold two blocks each. The test asks only that the call
    // returns.
    Conn->EnableOutputBlock(7, true);
}

TEST_F(ConnectionsTest, ABlockMayBeUsedUnlessItsMarkIsCheckedAgainstIt)
{
    // CanUseBlock is false while there is no output area. Once the output area's use check is 1, a
    // block of the marked input area, or no block at all, may not be used, whatever checker is
    // passed. Clearing the input area's mark allows the block again.
    EXPECT_FALSE(Conn->CanUseBlock(nullptr, nullptr)) << "no output area";
    Conn->SetOutputBlockCount(1, 0);
    Conn->SetInputBlockCount(2, 1);
    TDmxBlock* Marked = Conn->GetInputArea()->GetBlock(0);
    TDmxBlock* Checker = Conn->GetOutputArea()->GetBlock(0);
    EXPECT_TRUE(Conn->CanUseBlock(Marked, nullptr)) << "the output area checks nothing";
    EXPECT_TRUE(Conn->CanUseBlock(Marked, Checker));
    Conn->GetOutputArea()->SetBlockUseCheck(1);
    EXPECT_FALSE(Conn->CanUseBlock(Marked, nullptr));
    EXPECT_FALSE(Conn->CanUseBlock(Marked, Checker));
    EXPECT_FALSE(Conn->CanUseBlock(nullptr, Checker));
    EXPECT_FALSE(Conn->CanUseBlock(nullptr, nullptr));
    Conn->GetInputArea()->SetBlockMark(false);
    EXPECT_TRUE(Conn->CanUseBlock(Marked, Checker));
}

TEST_F(ConnectionsTest, TraversalWalksTheAreasLikeChildren)
{
    Conn->SetOutputBlockCount(1, 0);
    Conn->SetInputBlockCount(1, 0);
    TDmxBlock* InBlock = Conn->GetInputArea()->GetBlock(0);
    // With 6 the input block matches and its area is answered. With 1 nothing is found.
    EXPECT_EQ(Conn->Traverse([&](TTarnObject* Obj) { return Obj == InBlock; }, 6, true), Conn->GetInputArea());
    EXPECT_EQ(Conn->Traverse([&](TTarnObject* Obj) { return Obj == InBlock; }, 1, true), nullptr);
}

TEST_F(ConnectionsTest, ShowOutputAndShowInputOpenWindowsOnTheAreas)
{
    // Every window it creates is one marker; counts the windows shown.
    struct TOutputForms : TObjectBrowserService {
        // Each creation's flag and object are recorded. Every form handed back is the address of
        // Marker, which is only passed on to ShowOutputForm.
        std::vector<std::pair<bool, TTarnObject*>> Creations;
        int Marker = 0;
        int Shown = 0;
        TOutputform* CreateOutputForm(bool NoSources, TTarnObject* Obj) override
        {
            Creations.push_back({NoSources, Obj});
            return reinterpret_cast<TOutputform*>(&Marker);
        }
        void ShowOutputForm(TOutputform*) override { ++Shown; }
    } Forms;
    SetObjectBrowserService(&Forms);
    TOwned<TMenuEntry> Menu(New<TMenuEntry>(nullptr));
    Conn->BuildPopupMenu(nullptr, 1, Menu.get(), FK_Text, 0, nullptr, 0, TMenuContext{}, 0);
    EXPECT_EQ(Menu->Count(), 0) << "no areas, no items";

    Conn->SetOutputBlockCount(1, 0);
    Conn->SetInputBlockCount(1, 0);
    Conn->BuildPopupMenu(nullptr, 4, Menu.get(), FK_Text, 0, nullptr, 0, TMenuContext{}, 0);
    ASSERT_EQ(Menu->Count(), 2);
    EXPECT_EQ(Menu->Items(0)->Caption(), "Show Output");
    EXPECT_EQ(Menu->Items(1)->Caption(), "Show Input");
    // The clicks make two forms: the output area's with NoSources true and the input area's with
    // false, and each is shown once.
    Menu->Items(0)->Click();
    Menu->Items(1)->Click();
    EXPECT_EQ(Forms.Creations, (std::vector<std::pair<bool, TTarnObject*>>{{true, Conn->GetOutputArea()},
                                                                           {false, Conn->GetInputArea()}}));
    EXPECT_EQ(Forms.Shown, 2);
}

// ---- Links and properties ----

TEST_F(ConnectionsTest, TimeCodePropertiesAreAppliedAsCheckedFieldWrites)
{
    // Each of the three settings is applied as a checked field write. Each one reports a
    // NetChanged(0, 1) pair, three in all.
    Conn->SetTimeCodeRate(2);
    Conn->SetTimeAsHour(true);
    const uint8_t Deny = 1;
    Conn->ApplyProperty(0, PR_DenyRemoteAdmin, &Deny);
    EXPECT_EQ(Conn->TimeCodeRate(), 2);
    EXPECT_TRUE(Conn->TimeAsHour());
    EXPECT_TRUE(Conn->DenyRemoteAdmin());
    EXPECT_EQ(Conn->GetFieldValue(FK_Byte, FI_TimeCodeRate, 0, 0), 2);
    EXPECT_EQ(Conn->GetFieldValue(FK_Bool, FI_TimeAsHour, 0, 0), 1);
    EXPECT_EQ(Conn->GetFieldValue(FK_Bool, FI_DenyRemoteAdmin, 0, 0), 1);
    EXPECT_EQ(std::count(Conn->NetChanges.begin(), Conn->NetChanges.end(), std::make_pair(0, 1)), 3);
}

TEST_F(ConnectionsTest, LinkingAPortClosesTheOldOneOpensTheNewAndKeepsItsPathName)
{
    struct TSwitchLog : TMidiPortService {
        std::vector<std::pair<TTarnObject*, bool>> Switches;
        void SwitchPort(TTarnObject* Port, bool Open) override { Switches.push_back({Port, Open}); }
    } Log;
    // The SwitchPort log shows the order: linking First opens it, and linking Second closes First
    // and opens Second. The stored name follows the linked port's name.
    SetMidiPortService(&Log);
    TOwned<TTestPort> First(New<TTestPort>());
    First->SetName("Port A");
    TOwned<TTestPort> Second(New<TTestPort>());
    Second->SetName("Port B");

    Conn->ApplyProperty(0, PR_MidiInPort, static_cast<TTarnObject*>(First.get()));
    Conn->ApplyProperty(0, PR_MidiInPort, static_cast<TTarnObject*>(Second.get()));
    EXPECT_EQ(Conn->MidiInPort(), Second.get());
    EXPECT_EQ(Conn->MidiInName(), "Port B");
    EXPECT_EQ(Log.Switches, (std::vector<std::pair<TTarnObject*, bool>>{{First.get(), true},
                                                                        {First.get(), false},
                                                                        {Second.get(), true}}));

    // A name cannot be resolved to a port: the link is dropped and the port closed.
    Conn->SetMidiInName("Elsewhere\\Port C");
    EXPECT_EQ(Conn->MidiInPort(), nullptr);
    EXPECT_EQ(Conn->MidiInName(), "Elsewhere\\Port C");
    EXPECT_EQ(Log.Switches.back(), std::make_pair(static_cast<TTarnObject*>(Second.get()), false));

    // The time-code source takes its name from the port, and a null source empties that name.
    // ApplyProperty with a null out port leaves MidiOutPort null.
    Conn->SetTimeCodeSource(First.get());
    EXPECT_EQ(Conn->TimeCodeSource(), First.get());
    EXPECT_EQ(Conn->TcSourceName(), "Port A");
    Conn->ApplyProperty(1, PR_MidiOutPort, nullptr);
    EXPECT_EQ(Conn->MidiOutPort(), nullptr);
    Conn->SetTimeCodeSource(nullptr);
    EXPECT_EQ(Conn->TcSourceName(), "");
}

TEST_F(ConnectionsTest, TheAuxiliaryObjectIsEmptiedAndFreedWithTheConnection)
{
    // The auxiliary object is freed with its owner, but the item in its sub-object list is not
    // freed. The item is owned by the test and is freed by TOwned.
    bool AuxFreed = false;
    bool ItemFreed = false;
    auto* Aux = New<TFreeSpy>();
    Aux->Freed = &AuxFreed;
    Aux->EnsureSubObjects();
    TOwned<TFreeSpy> Item(New<TFreeSpy>());
    Item->Freed = &ItemFreed;
    Aux->SubObjects()->Insert(Item.get());
    auto* Owner = New<TAuxConnection>();
    Owner->Aux = Aux;
    Owner->Free();
    EXPECT_TRUE(AuxFreed);
    EXPECT_FALSE(ItemFreed);
}

TEST_F(ConnectionsTest, SmallAnswersOfTheBase)
{
    uint16_t Min = 9;
    uint16_t Max = 9;
    bool Out = false;
    // For 255 the range is 0 to 255 and Out stays false. For 256 the call fails and sets Out.
    EXPECT_TRUE(Conn->GetNumberRange(true, 255, Min, Max, Out));
    EXPECT_EQ(Min, 0);
    EXPECT_EQ(Max, 255);
    EXPECT_FALSE(Out);
    EXPECT_FALSE(Conn->GetNumberRange(false, 256, Min, Max, Out));
    EXPECT_TRUE(Out);
    EXPECT_EQ(Conn->TranslateValue(3, 4), 4);
    EXPECT_EQ(Conn->GetTimeText(), "**:**:**:**");
    EXPECT_EQ(Conn->CreateSetupFrame(nullptr), nullptr);
    EXPECT_FALSE(Conn->HasSetupFrame());
    EXPECT_FALSE(Conn->ActivateWindow(true));
    // Seven increments give 5, so the count stops at 5. Seven decrements then bring it to 0, not
    // below.
    for (int I = 0; I < 7; ++I)
        Conn->IncNetUpdates();
    EXPECT_EQ(Conn->NetUpdateCount(), 5);
    for (int I = 0; I < 7; ++I)
        Conn->DecNetUpdates();
    EXPECT_EQ(Conn->NetUpdateCount(), 0);
}

TEST_F(ConnectionsTest, ActivatingTheWindowOfAConnectionRestoresItAndShowsIt)
{
    TForm* Form = New<TForm>(Application);
    Form->SetWindowState(wsMinimized);
    Conn->SetForm(Form);
    // ActivateWindow(true) only asks: it answers true for a connection that has a form and shows
    // nothing. ActivateWindow(false) restores the minimised form and shows it, yet answers false.
    EXPECT_TRUE(Conn->ActivateWindow(true));
    EXPECT_FALSE(Form->Visible()) << "asking only";
    EXPECT_FALSE(Conn->ActivateWindow(false));
    EXPECT_EQ(Form->WindowState(), wsNormal);
    EXPECT_TRUE(Form->Visible());
    Conn->SetForm(nullptr);
    Form->Free();
}

TEST_F(ConnectionsTest, TheIconMovesOnWhileClosedOnlyWithAClosedImage)
{
    // Class id 604 gives image 50. With the closed image on, the closed connection answers 51, and
    // opening it brings back 50.
    Conn->SetClassId(604);
    EXPECT_EQ(Conn->GetImageIndex(0, 0), 50);
    Conn->SetClosedImage(true);
    EXPECT_EQ(Conn->GetImageIndex(0, 0), 51);
    Conn->SetOpen(true);
    EXPECT_EQ(Conn->GetImageIndex(0, 0), 50);
}

// ---- Object stream ----

TEST_F(ConnectionsTest, StreamCarriesStateFieldsAndBothAreas)
{
    Conn->SetOpen(true);
    Conn->SetActivity(true);
    Conn->SetTimeCodeRate(3);
    // These flags are zeroed on the connection and on the block, so the golden bytes hold zeros
    // there whatever the setters above left.
    Conn->StatusFlags = 0;
    Conn->DataChanges = 0;
    Conn->SetInputBlockCount(1, 0);
    TDmxBlock* Block = Conn->GetInputArea()->GetBlock(0);
    Block->StatusFlags = 0;
    Block->DataChanges = 0;

    // The input area's bytes carry the block's stored name, built from its owner's name. No output
    // area appears, because the connection has none.
    const TBytes InputArea = LE32(406) + LongStr("") + TBytes{2} + LE32(0) + TBytes{0, 0} + LE32(2) + LE32(1) +
                             LE32(16) + LE32(16) + LE32(401) + LongStr("Box.DmxBlock.1") + LE32(0) + LE32(0) +
                             TBytes{0, 0, 0, 0} + LE16(0) + LE16(0) + EmptyCollection(16) + LE32(0) + TBytes{0, 0};
    const TBytes Golden = LE32(TestConnectionId) + LongStr("Box") + LE32(0) + LE32(0) + TBytes{1, 1} +
                          TBytes{0, 3, 0} + LongStr("") + LongStr("") + LongStr("") + TBytes{0} + LE32(0) + LE32(0) +
                          InputArea;
    EXPECT_EQ(Written(Conn.get()), Golden);

    // Read back from the same bytes, the copy has no output area, and its input area is owned by
    // the copy.
    TOwned<TTestConnection> Copy = ReadBack<TTestConnection>(Golden);
    ASSERT_TRUE(Copy);
    EXPECT_TRUE(Copy->Open());
    EXPECT_TRUE(Copy->Activity());
    EXPECT_EQ(Copy->TimeCodeRate(), 3);
    EXPECT_EQ(Copy->GetOutputArea(), nullptr);
    ASSERT_NE(Copy->GetInputArea(), nullptr);
    EXPECT_EQ(Copy->GetInputArea()->Owner(), Copy.get());
    EXPECT_EQ(Copy->GetInputArea()->GetBlock(0)->GetStoredName(), "Box.DmxBlock.1");
}

TEST_F(ConnectionsTest, LinkNamesAreStreamedAndReadThroughTheirSetters)
{
    Conn->SetMidiInName("A\\In");
    Conn->SetMidiOutName("A\\Out");
    Conn->SetTcSourceName("A\\Tc");
    // The link names survive the stream, but no port is looked up from them, so the copy's
    // MidiInPort stays null.
    TOwned<TTestConnection> Copy = ReadBack<TTestConnection>(Written(Conn.get()));
    EXPECT_EQ(Copy->MidiInName(), "A\\In");
    EXPECT_EQ(Copy->MidiOutName(), "A\\Out");
    EXPECT_EQ(Copy->TcSourceName(), "A\\Tc");
    EXPECT_EQ(Copy->MidiInPort(), nullptr);
}

// ---- Settings store ----

TEST_F(ConnectionsTest, SettingsStoreKeepsTheOutputAreaUnderInAndTheInputAreaUnderOut)
{
    // The store swaps the sides. The single output block is saved under In1 with NumIn 1, and the
    // two input blocks go under Out1 and Out2 with NumOut 2. S is the block index plus one.
    Conn->SetOutputBlockCount(1, 1);
    Conn->SetInputBlockCount(2, 0);
    TDmxBlock* Out = Conn->GetOutputArea()->GetBlock(0);
    Out->SetEnabled(true);
    Out->SetGroup(3);
    Out->SetUniverse(4);
    Out->SetId(5);
    Out->SetSourceKind(1);
    Conn->GetInputArea()->GetBlock(1)->SetName("");
    TOwned<TMapStorage> Storage(New<TMapStorage>());
    Storage->SetCurrentPath("Boxes\\Box");
    // Input block 2 gets an empty name, and this stale value is gone after saving: Expected has no
    // Out2\Name.
    Storage->Values["\\Boxes\\Box\\Out2\\Name"] = "old";
    Conn->SaveToStorage(Storage.get());

    const std::map<std::string, std::string> Expected{
        {"\\Boxes\\Box\\SClass", std::to_string(TestConnectionId)},
        {"\\Boxes\\Box\\Name", "Box"},
        {"\\Boxes\\Box\\NumIn", "1"},
        {"\\Boxes\\Box\\In1\\Name", "Box.DmxBlock.1"},
        {"\\Boxes\\Box\\In1\\Enabled", "True"},
        {"\\Boxes\\Box\\In1\\G", "3"},
        {"\\Boxes\\Box\\In1\\U", "4"},
        {"\\Boxes\\Box\\In1\\S", "1"},
        {"\\Boxes\\Box\\In1\\ID", "5"},
        {"\\Boxes\\Box\\In1\\SK", "1"},
        {"\\Boxes\\Box\\NumOut", "2"},
        {"\\Boxes\\Box\\Out1\\Name", "Box.DmxBlock.1"},
        {"\\Boxes\\Box\\Out1\\Enabled", "False"},
        {"\\Boxes\\Box\\Out1\\G", "0"},
        {"\\Boxes\\Box\\Out1\\U", "0"},
        {"\\Boxes\\Box\\Out1\\S", "1"},
        {"\\Boxes\\Box\\Out1\\ID", "0"},
        {"\\Boxes\\Box\\Out1\\SK", "0"},
        {"\\Boxes\\Box\\Out2\\Enabled", "False"},
        {"\\Boxes\\Box\\Out2\\G", "0"},
        {"\\Boxes\\Box\\Out2\\U", "0"},
        {"\\Boxes\\Box\\Out2\\S", "2"},
        {"\\Boxes\\Box\\Out2\\ID", "0"},
        {"\\Boxes\\Box\\Out2\\SK", "0"},
    };
    EXPECT_EQ(Storage->Values, Expected);
    EXPECT_EQ(Storage->GetCurrentPath(), "Boxes\\Box") << "the current path is restored";
}

TEST_F(ConnectionsTest, LoadingFromTheSettingsStoreCreatesTheAreasAndTakesDefaults)
{
    TOwned<TMapStorage> Storage(New<TMapStorage>());
    // With no current path, the keys sit at the root. The In blocks become the output area, with
    // use check 1, and the Out blocks become the input area, with its mark off.
    Storage->Values = {
        {"\\Name", "Loaded"}, {"\\NumIn", "2"},        {"\\In1\\Enabled", "True"}, {"\\In1\\G", "7"},
        {"\\In1\\SK", "7"},   {"\\In2\\Name", "Two"},  {"\\In2\\U", "70000"},      {"\\In2\\ID", "9"},
        {"\\NumOut", "1"},    {"\\Out1\\S", "12"},
    };
    TOwned<TTestConnection> Loaded(New<TTestConnection>());
    Loaded->LoadFromStorage(Storage.get());
    EXPECT_EQ(Loaded->GetStoredName(), "Loaded");
    ASSERT_NE(Loaded->GetOutputArea(), nullptr);
    ASSERT_EQ(Loaded->GetOutputArea()->GetBlockCount(), 2);
    EXPECT_EQ(Loaded->GetOutputArea()->BlockUseCheck(), 1);
    TDmxBlock* First = Loaded->GetOutputArea()->GetBlock(0);
    TDmxBlock* Second = Loaded->GetOutputArea()->GetBlock(1);
    EXPECT_EQ(First->GetStoredName(), "") << "a missing name is empty";
    EXPECT_TRUE(First->Enabled());
    EXPECT_EQ(First->G(), 7);
    // For the second block, U 70000 is rejected and the default 1 is kept. S defaults to the index
    // plus one, so 2, and an SK of 7 reads as 0.
    EXPECT_EQ(First->U(), 0) << "the universe defaults to the block index";
    EXPECT_EQ(First->S(), 1);
    EXPECT_EQ(First->SourceKind(), 0) << "kind 7 is stored as Any";
    EXPECT_EQ(Second->GetStoredName(), "Two");
    EXPECT_FALSE(Second->Enabled());
    EXPECT_EQ(Second->U(), 1) << "an out-of-range universe keeps the default";
    EXPECT_EQ(Second->S(), 2);
    EXPECT_EQ(Second->Id(), 9);
    ASSERT_NE(Loaded->GetInputArea(), nullptr);
    EXPECT_EQ(Loaded->GetInputArea()->GetBlock(0)->S(), 12);
    EXPECT_FALSE(Loaded->GetInputArea()->BlockMark());
}

TEST_F(ConnectionsTest, AStoreWithoutBlockCountsOrWithAHugeOneCreatesNoAreas)
{
    TOwned<TMapStorage> Storage(New<TMapStorage>());
    // A count of 100000000 is refused outright. No area is made at all, not even the input area,
    // whose count is absent.
    Storage->Values = {{"\\NumOut", "100000000"}};
    Conn->LoadFromStorage(Storage.get());
    EXPECT_EQ(Conn->GetOutputArea(), nullptr);
    EXPECT_EQ(Conn->GetInputArea(), nullptr);
}

// ---- Registry ----

class ConnectionRegistry : public RegistryKeyFixture<ConnectionsTest> {
protected:
    ConnectionRegistry() : RegistryKeyFixture("\\Software\\TarnTestConnections") {}
    // All value names under the key, sorted, so that the comparison does not depend on the order
    // the registry enumerates them in.
    std::vector<std::string> ValueNames()
    {
        TOwned<TStringList> Names(New<TStringList>());
        Reg.GetValueNames(Names.get());
        std::vector<std::string> Result;
        for (int I = 0; I < Names->Count(); ++I)
            Result.push_back(Names->Strings(I));
        std::sort(Result.begin(), Result.end());
        return Result;
    }
};

TEST_F(ConnectionRegistry, WithoutMidiOnlyDenyRemoteAdminIsWritten)
{
    // Without Midi, only Deny Remote Admin is written, and it is written as false.
    Conn->SaveRegistry(&Reg);
    EXPECT_EQ(ValueNames(), std::vector<std::string>{"Deny Remote Admin"});
    EXPECT_FALSE(Reg.ReadBool("Deny Remote Admin"));
}

TEST_F(ConnectionRegistry, MidiSettingsRoundTripThroughTheRegistry)
{
    Reg.WriteBool("Midi", true);
    Reg.WriteInteger("TimeCode", 2);
    Reg.WriteBool("Time As Hour", true);
    Reg.WriteString("Midi In", "Node\\In");
    Reg.WriteString("TC Source", "Node\\Clock");
    Reg.WriteBool("Deny Remote Admin", true);
    // Midi on lets the link values be read. Midi Out is absent and keeps its empty setting, yet a
    // save into a fresh key writes all seven values, Midi Out among them.
    Conn->LoadRegistry(&Reg);
    EXPECT_TRUE(Conn->Midi());
    EXPECT_EQ(Conn->TimeCodeRate(), 2);
    EXPECT_TRUE(Conn->TimeAsHour());
    EXPECT_EQ(Conn->MidiInName(), "Node\\In");
    EXPECT_EQ(Conn->MidiOutName(), "") << "an absent value keeps the setting";
    EXPECT_EQ(Conn->TcSourceName(), "Node\\Clock");
    EXPECT_TRUE(Conn->DenyRemoteAdmin());

    DropKey();
    ASSERT_TRUE(OpenFreshKey());
    Conn->SaveRegistry(&Reg);
    EXPECT_EQ(ValueNames(), (std::vector<std::string>{"Deny Remote Admin", "Midi", "Midi In", "Midi Out", "TC Source",
                                                      "Time As Hour", "TimeCode"}));
    EXPECT_EQ(Reg.ReadInteger("TimeCode"), 2);
    EXPECT_EQ(Reg.ReadString("Midi In"), "Node\\In");
}

TEST_F(ConnectionRegistry, WithoutMidiTheLinkValuesAreNotReadAndABadRateIsIgnored)
{
    Reg.WriteInteger("TimeCode", 9);
    Reg.WriteString("Midi In", "Node\\In");
    Reg.WriteBool("Time As Hour", true);
    // With Midi absent, the link and Time As Hour values are not read. TimeCode 9 leaves the rate
    // at 0.
    Conn->LoadRegistry(&Reg);
    EXPECT_EQ(Conn->TimeCodeRate(), 0);
    EXPECT_EQ(Conn->MidiInName(), "");
    EXPECT_FALSE(Conn->TimeAsHour());
}

// ---- DMX adapters ----

struct TAdapterImageCase {
    const char* Name;
    bool Detected;
    uint8_t Icon;
    bool Active;
    bool Open;
    int32_t Image;
};

class AdapterImages : public ConnectionsTest, public testing::WithParamInterface<TAdapterImageCase> {};

TEST_P(AdapterImages, StateImageFollowsDetectionIconActivityAndOpen)
{
    const TAdapterImageCase& Case = GetParam();
    TOwned<TTestAdapter> Adapter(New<TTestAdapter>());
    Adapter->SetDetected(Case.Detected);
    Adapter->SetStatusIcon(Case.Icon);
    if (Case.Open)
        Adapter->SetOpen(true);
    if (Case.Active)
        Adapter->SetActivity(true);
    // Precedence, from the cases: an undetected adapter shows 4 whatever else is set. Otherwise a
    // nonzero status icon is answered as is. Otherwise the answer is 3 when active, 2 when open,
    // and 1 when closed.
    EXPECT_EQ(Adapter->GetStateIndex(), Case.Image);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterImages,
                         testing::Values(TAdapterImageCase{"NotDetected", false, 7, true, true, 4},
                                         TAdapterImageCase{"IconWins", true, 7, true, true, 7},
                                         TAdapterImageCase{"Active", true, 0, true, true, 3},
                                         TAdapterImageCase{"Open", true, 0, false, true, 2},
                                         TAdapterImageCase{"Closed", true, 0, false, false, 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ConnectionsTest, AdapterDisplayNameSaysWhetherItWasDetected)
{
    TOwned<TTestAdapter> Adapter(New<TTestAdapter>());
    Adapter->SetName("Dongle");
    // The display name is the name followed by the detection state. The adapter answers false to
    // ActivateWindow(false).
    EXPECT_EQ(Adapter->GetDisplayName(), "Dongle, Not detected");
    Adapter->SetDetected(true);
    EXPECT_EQ(Adapter->GetDisplayName(), "Dongle, Detected!");
    EXPECT_FALSE(Adapter->ActivateWindow(false));
}

struct TDirectionCase {
    uint8_t Dir;
    bool Out;
    bool In;
    uint8_t Read;
};

class BlockDirections : public ConnectionsTest, public testing::WithParamInterface<TDirectionCase> {};

TEST_P(BlockDirections, DirectionEnablesOneSideOrNeither)
{
    TOwned<TTestAdapter> Adapter(New<TTestAdapter>());
    Adapter->SetOutputBlockCount(2, 0);
    Adapter->SetInputBlockCount(2, 0);
    Adapter->EnableOutputBlock(1, true);
    Adapter->EnableInputBlock(1, true);
    // Direction 1 leaves only the output side enabled, 2 only the input side, and 0 neither.
    // Direction 3 enables both, yet it reads back as 1. Block 0 was never set and reads 0.
    Adapter->SetBlockDirection(1, GetParam().Dir);
    EXPECT_EQ(Adapter->GetOutputArea()->IsBlockEnabled(1), GetParam().Out);
    EXPECT_EQ(Adapter->GetInputArea()->IsBlockEnabled(1), GetParam().In);
    EXPECT_EQ(Adapter->GetBlockDirection(1), GetParam().Read);
    EXPECT_EQ(Adapter->GetBlockDirection(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockDirections,
                         testing::Values(TDirectionCase{0, false, false, 0}, TDirectionCase{1, true, false, 1},
                                         TDirectionCase{2, false, true, 2}, TDirectionCase{3, true, true, 1}));

TEST_F(ConnectionsTest, AdapterTickRunsTheTestRampUnlessRealAndSetsTheStateIcon)
{
    TOwned<TTestAdapter> Adapter(New<TTestAdapter>());
    Adapter->SetInputBlockCount(1, 0);
    TDmxBlock* Block = Adapter->GetInputArea()->GetBlock(0);
    Block->SetEnabled(true);
    Block->SetRampOn(true);
    Block->SetReceiveState(2);
    // The tick starts the ramp of the enabled block and sets the icon to AreaStateImageIndex(0, 3,
    // -1). For the real device the ramp does not start and the icon is (0, 2, -1).
    Send(Adapter.get(), OM_Tick);
    EXPECT_TRUE(Block->RampStarted());
    EXPECT_EQ(Adapter->StatusIcon(), AreaStateImageIndex(0, 3, -1));

    TOwned<TTestAdapter> Real(New<TTestAdapter>());
    Real->SetRealDevice(true);
    Real->SetInputBlockCount(1, 0);
    Real->GetInputArea()->GetBlock(0)->SetEnabled(true);
    Real->GetInputArea()->GetBlock(0)->SetRampOn(true);
    Send(Real.get(), OM_Tick);
    EXPECT_FALSE(Real->GetInputArea()->GetBlock(0)->RampStarted());
    EXPECT_EQ(Real->StatusIcon(), AreaStateImageIndex(0, 2, -1));
}

// A step of the test ramp reports each block's change: its handler may take the input area
// away or free the adapter, and the tick then touches neither.
TEST_F(ConnectionsTest, AnAdapterOrAreaFreedByAHandlerOfTheRampsChangeIsNotUsedAfterwards)
{
    for (const bool FreesTheAdapter : {false, true}) {
        SCOPED_TRACE(FreesTheAdapter ? "the handler frees the adapter" : "the handler takes the input area away");
        TTestAdapter* Adapter = New<TTestAdapter>();
        Adapter->SetInputBlockCount(2, 0);
        for (int32_t I = 0; I < 2; ++I) {
            TDmxBlock* Block = Adapter->GetInputArea()->GetBlock(I);
            Block->SetEnabled(true);
            Block->SetRampOn(true);
        }
        int Steps = 0;
        // The handler runs at the first ramp step. FreeAndNil also nulls the local Adapter, and
        // the check after the tick reads it.
        Adapter->GetInputArea()->GetBlock(0)->OnChange = [&](TDmxBlock*) {
            ++Steps;
            if (FreesTheAdapter)
                FreeAndNil(Adapter);
            else
                Adapter->SetInputArea(nullptr);
        };
        {
            TFreedMemoryWatch Watch;
            Send(Adapter, OM_Tick);
        }
        // Only one step runs: once the handler took the area or the adapter away, the second block
        // is not stepped.
        EXPECT_EQ(Steps, 1);
        // Adapter is null here only when the handler freed it.
        if (Adapter) {
            EXPECT_EQ(Adapter->GetInputArea(), nullptr);
            Adapter->Free();
        }
    }
}

} // namespace
