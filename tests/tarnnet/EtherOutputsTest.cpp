/*
 * Tests the Ethernet output module: the container of output objects, the output object that wraps
 * one protocol connection and sends DMX blocks to targets, the protocol objects and the DMX
 * targets. A recording protocol subclass captures what an output forwards to it (sends, opens,
 * network changes) and counts its own destructions. A fake sub-list frame captures what an output
 * pushes into the browser's property frame. Each test starts from a fresh output named "Out", made
 * in SetUp and released in TearDown. Stream tests compare written bytes with golden sequences and
 * read them back; settings tests use an in-memory map storage or a registry key fixture.
 */
#include "tarnnet/EtherOutputs.h"

#include <algorithm>
#include <map>

#include "platform/Registry.h"
#include "platform/core/StringList.h"
#include "tarnobject/TarnMenus.h"
#include "tests/support/RegistryKeyFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/tarnnet/TarnnetTestSupport.h"
#include "tests/tarnobject/MapStorage.h"

namespace {

// SetUp registers TTestProtocol under this id, so streams and settings that name this kind can
// create a recording protocol.
constexpr uint16_t TestProtocolId = 9601;

// A protocol that records what the output objects ask of it.
class TTestProtocol : public TDmxEtherProtocol {
    TARN_CLASS(TTestProtocol, TDmxEtherProtocol)
public:
    // The static counter outlives the object, so a test can still read it after the output has
    // freed, or not freed, the protocol.
    ~TTestProtocol() override { ++Freed; }

    // One recorded OutputBlock call; the defaulted equality lets tests compare the whole call
    // list, in order, against an expected vector.
    struct TSend {
        TDmxArea* Area;
        int32_t N;
        uint32_t Ip;
        friend bool operator==(const TSend&, const TSend&) = default;
    };
    std::vector<TSend> Sends;
    int Opens = 0;
    std::vector<std::pair<int32_t, int32_t>> NetChanges;
    static inline int Freed = 0;

    void Open() override { ++Opens; }
    void OutputBlock(TDmxArea* Area, int32_t N, uint32_t Ip) override { Sends.push_back({Area, N, Ip}); }
    void NetChanged(int32_t A, int32_t B) override { NetChanges.push_back({A, B}); }
    // A fixed range of 1 to 42 that only accepts values up to 42, so a caller's result shows
    // whether the request reached this protocol.
    bool GetNumberRange(bool, uint16_t Value, uint16_t& Min, uint16_t& Max, bool& Out) override
    {
        Min = 1;
        Max = 42;
        Out = true;
        return Value <= 42;
    }
    // Sum and product give different results for 5 and 6 (11 and 30), so each expectation proves
    // which method was forwarded.
    int32_t TranslateValue(int32_t A, int32_t B) override { return A + B; }
    int32_t SpareConnFunc(int32_t A, int32_t B) override { return A * B; }
    // Two input blocks mark a protocol made through InitNew, so a read-back test can tell a
    // freshly made protocol from one whose state was read.
    void InitNew() override
    {
        inherited::InitNew();
        SetInputBlockCount(2, 0);
    }
};

// The browser's sub-list frame as the output objects see it.
class TFakeSubListFrame : public TComponent, public TSubListFrameLink {
    // Stores whatever the output hands it and returns Bound as the object the frame shows, so the
    // test can steer the change callback.
    TARN_CLASS(TFakeSubListFrame, TComponent)
public:
    explicit TFakeSubListFrame(TComponent* AOwner) : TComponent(AOwner) {}

    // Set together with ChangedData by SetOnObjectChanged; the test invokes it to simulate the
    // browser's object-changed notice.
    TNotifyEvent OnObjectChanged;
    TObject* ChangedData = nullptr;
    // Chosen by the test; null stands for a frame bound to no object.
    TTarnObject* Bound = nullptr;
    TTarnObject* OutputRoot = nullptr;
    TTarnObject* InputRoot = nullptr;

    void SetOnObjectChanged(TNotifyEvent Callback, TObject* Data) override
    {
        OnObjectChanged = std::move(Callback);
        ChangedData = Data;
    }
    TTarnObject* BoundObject() override { return Bound; }
    void SetOutputRoot(TTarnObject* Root) override { OutputRoot = Root; }
    void SetInputRoot(TTarnObject* Root) override { InputRoot = Root; }
};

class EtherOutputsTest : public TarnnetTest {
protected:
    // The order matters: the base setup comes first, then the module's classes are registered,
    // then the test kind, and only then is the output created. Freed is reset last, so frees
    // during setup are not counted.
    void SetUp() override
    {
        TarnnetTest::SetUp();
        InitEtherOutputs();
        RegisterSobjClass<TTestProtocol>(TestProtocolId);
        Output.reset(New<TEtherOutputProtocol>());
        Output->SetName("Out");
        TTestProtocol::Freed = 0;
    }
    void TearDown() override
    {
        // The output goes before the base teardown. The sub-list frame class is global and one
        // test sets it, so it is cleared for later tests.
        Output.reset();
        SubListPropsFrameClass = nullptr;
        TarnnetTest::TearDown();
    }

    // A protocol of the test kind wrapped and owned by the output object.
    TTestProtocol* WrapTestProtocol()
    {
        // Passing true makes the output the owner, so it frees the protocol with itself.
        auto* Protocol = New<TTestProtocol>();
        Output->SetProtocol(Protocol, true);
        return Protocol;
    }

    // EnsureSubObjects must run first so the output has a list to hold targets. The target stays
    // owned by the output; the returned pointer is borrowed.
    TDmxTarget* AddTarget(uint32_t Ip, uint8_t Source, bool Enabled)
    {
        Output->EnsureSubObjects();
        auto* T = New<TDmxTarget>();
        T->SetIp(Ip);
        T->SetSourceIndex(Source);
        T->SetEnabled(Enabled);
        EXPECT_TRUE(Output->AddSubObject(T, false));
        return T;
    }

    TOwned<TEtherOutputProtocol> Output;
};

constexpr uint32_t Ip(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    // Packs the first octet into the low byte, so Ip(127, 0, 0, 11) is 0x0B00007F.
    return uint32_t(A) | uint32_t(B) << 8 | uint32_t(C) << 16 | uint32_t(D) << 24;
}

// ---- The container ----

TEST_F(EtherOutputsTest, ClassesAreRegisteredByTheirIds)
{
    // Shows which ids InitEtherOutputs binds to the container, output and target classes; only the
    // target has a display name.
    EXPECT_EQ(SobjRegistry->ClassOf(318), TDmxEtherOutputs::StaticClass());
    EXPECT_EQ(SobjRegistry->ClassOf(319), TEtherOutputProtocol::StaticClass());
    EXPECT_EQ(SobjRegistry->ClassOf(325), TDmxTarget::StaticClass());
    EXPECT_EQ(SobjDisplayName(325), "DMX Target");
    EXPECT_EQ(SobjDisplayName(318), "");
}

TEST_F(EtherOutputsTest, ContainerIsNamedAndHoldsOutputObjects)
{
    TOwned<TDmxEtherOutputs> Outputs(New<TDmxEtherOutputs>());
    EXPECT_EQ(Outputs->GetName(), "Ethernet Output/Input");
    EXPECT_EQ(Outputs->GetIdText(), "Ethernet Output");
    EXPECT_EQ(Outputs->GetSubCount(), 0);
    EXPECT_FALSE(Outputs->Opened());
}

// Builds a fresh popup menu each call; resetting Menu frees the previous one, so an AddItem from
// an earlier call must not be used. AddItem ends as the last item captioned "Add Protocol", or
// null, and the returned captions are its children, empty when it is absent.
std::vector<std::string> AddProtocolCaptions(TDmxEtherOutputs* Outputs, TMenuEntry*& AddItem, TOwned<TMenuEntry>& Menu)
{
    Menu.reset(New<TMenuEntry>(nullptr));
    Outputs->BuildPopupMenu(nullptr, 1, Menu.get(), FK_Text, 0, nullptr, 0, TMenuContext{}, 0);
    AddItem = nullptr;
    for (int I = 0; I < Menu->Count(); ++I)
        if (Menu->Items(I)->Caption() == "Add Protocol")
            AddItem = Menu->Items(I);
    std::vector<std::string> Captions;
    for (int I = 0; AddItem && I < AddItem->Count(); ++I)
        Captions.push_back(AddItem->Items(I)->Caption());
    return Captions;
}

// An output without a protocol wraps no kind, so all eight kinds are offered. Wrapping a protocol
// of class 324 then removes the first entry, leaving seven that start at "ART-NET".
TEST_F(EtherOutputsTest, AddProtocolListsTheKindsNoChildWraps)
{
    TOwned<TDmxEtherOutputs> Outputs(New<TDmxEtherOutputs>());
    auto* Plain = New<TEtherOutputProtocol>();
    Outputs->AddSubObject(Plain, false);
    TOwned<TMenuEntry> Menu;
    TMenuEntry* AddItem = nullptr;
    EXPECT_EQ(AddProtocolCaptions(Outputs.get(), AddItem, Menu),
              (std::vector<std::string>{"TarnNet DMX Pool", "ART-NET", "AVAB UDP", "Pathport", "Streaming ACN",
                                        "Shownet", "ETC Net2", "Ethernet DMX"}));
    ASSERT_TRUE(AddItem);
    auto* Pool = dynamic_cast<TTarnMenuItem*>(AddItem->Items(0));
    ASSERT_TRUE(Pool);
    // Each entry carries its kind id as the command: the first is 324 and the eighth is 610.
    EXPECT_EQ(Pool->Command, 324);
    EXPECT_EQ(dynamic_cast<TTarnMenuItem*>(AddItem->Items(7))->Command, 610);
    Pool->Click();
    EXPECT_EQ(Outputs->GetSubCount(), 1) << "choosing a kind adds nothing";

    auto* Wrapping = New<TEtherOutputProtocol>();
    auto* Protocol = New<TTestProtocol>();
    Protocol->SetClassId(324);
    Wrapping->SetProtocol(Protocol, true);
    Outputs->AddSubObject(Wrapping, false);
    const auto Captions = AddProtocolCaptions(Outputs.get(), AddItem, Menu);
    EXPECT_EQ(Captions.size(), 7u);
    EXPECT_EQ(Captions.front(), "ART-NET");
}

TEST_F(EtherOutputsTest, AddProtocolIsLeftOutWhenEveryKindIsWrapped)
{
    TOwned<TDmxEtherOutputs> Outputs(New<TDmxEtherOutputs>());
    // Wrapping each of the eight offered kinds once leaves nothing to add, so the submenu itself
    // is left out and AddItem stays null.
    for (uint16_t Kind : {324, 314, 322, 605, 609, 606, 323, 610}) {
        auto* Wrapping = New<TEtherOutputProtocol>();
        auto* Protocol = New<TTestProtocol>();
        Protocol->SetClassId(Kind);
        Wrapping->SetProtocol(Protocol, true);
        Outputs->AddSubObject(Wrapping, false);
    }
    TOwned<TMenuEntry> Menu;
    TMenuEntry* AddItem = nullptr;
    EXPECT_TRUE(AddProtocolCaptions(Outputs.get(), AddItem, Menu).empty());
    EXPECT_EQ(AddItem, nullptr);
}

struct TOpenCase {
    const char* Name;
    uint16_t Kind;
    int32_t Arg;
    bool Opens;
};

class ContainerOpenCommands : public EtherOutputsTest, public testing::WithParamInterface<TOpenCase> {};

// Two outputs wrap recording protocols and a third wraps none. Only a form notice of kind 7 with a
// non-zero argument opens the container and each protocol exactly once, and the protocol-less
// output must not stop the walk.
TEST_P(ContainerOpenCommands, OnlyKind7WithAnArgumentOpensEveryProtocol)
{
    const TOpenCase& Case = GetParam();
    TOwned<TDmxEtherOutputs> Outputs(New<TDmxEtherOutputs>());
    std::vector<TTestProtocol*> Protocols;
    for (int I = 0; I < 2; ++I) {
        auto* Wrapping = New<TEtherOutputProtocol>();
        Protocols.push_back(New<TTestProtocol>());
        Wrapping->SetProtocol(Protocols.back(), true);
        Outputs->AddSubObject(Wrapping, false);
    }
    Outputs->AddSubObject(New<TEtherOutputProtocol>(), false);
    TCmdMessage Command;
    FillCmdMessage(Command, OM_FormNotify, Case.Kind, 0, Case.Arg);
    Outputs->Dispatch(Command);
    EXPECT_EQ(Outputs->Opened(), Case.Opens);
    for (TTestProtocol* P : Protocols)
        EXPECT_EQ(P->Opens, Case.Opens ? 1 : 0);
}

// Each test instance takes its name from the case's Name field.
INSTANTIATE_TEST_SUITE_P(Cases, ContainerOpenCommands,
                         testing::Values(TOpenCase{"Open", 7, 1, true}, TOpenCase{"ArgumentZero", 7, 0, false},
                                         TOpenCase{"OtherKind", 6, 1, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Output objects ----

struct TColumn {
    std::string Caption;
    TSFieldKind Kind;
    uint32_t Id;
    int32_t Options;
    bool OfProtocol;
    friend bool operator==(const TColumn&, const TColumn&) = default;
};

// Reads an object's column definitions and checks that every column has zero status and data
// masks. OfProtocol marks columns whose owning object is the given protocol, which are the columns
// an output borrows from its protocol.
std::vector<TColumn> Columns(TTarnObject* Obj, TTarnObject* Protocol = nullptr)
{
    TLParamDef Arr;
    TParamsOpt Opt;
    const uint16_t N = Obj->GetParams(Arr, Opt);
    std::vector<TColumn> Result;
    for (uint16_t I = 0; I < N; ++I) {
        const TLParam& P = Arr[I];
        EXPECT_EQ(P.StatusMask, 0);
        EXPECT_EQ(P.DataMask, 0);
        Result.push_back({P.Caption, P.FieldKind, P.FieldId, P.Options, Protocol && P.Obj == Protocol});
    }
    return Result;
}

TEST_F(EtherOutputsTest, ColumnsFollowTheProtocol)
{
    // Without a protocol only the name column exists. A wrapped protocol adds "Send std output",
    // and class 609 also adds the protocol's two bind columns.
    EXPECT_EQ(Columns(Output.get()), (std::vector<TColumn>{{"Name", FK_Text, 0, 0, false}}));

    TTestProtocol* Protocol = WrapTestProtocol();
    const TColumn SendStd{"Send std output", FK_Bool, 1, LP_Editable | LP_CheckImage, false};
    EXPECT_EQ(Columns(Output.get(), Protocol), (std::vector<TColumn>{{"Name", FK_Text, 0, 0, false}, SendStd}));

    Protocol->SetClassId(609);
    EXPECT_EQ(Columns(Output.get(), Protocol),
              (std::vector<TColumn>{{"Name", FK_Text, 0, 0, false},
                                    SendStd,
                                    {"Bind to Input IP", FK_Text, 1, LP_Editable, true},
                                    {"Bind to Output IP", FK_Text, 2, LP_Editable, true}}));
    TLParamDef Arr;
    TParamsOpt Opt;
    Output->GetParams(Arr, Opt);
    // Widths of the second and third columns, read from a separate GetParams call.
    EXPECT_EQ(Arr[1].Width, 90);
    EXPECT_EQ(Arr[2].Width, 120);
}

TEST_F(EtherOutputsTest, SendStdOutputIsAField)
{
    WrapTestProtocol();
    uint8_t On = 1;
    // Sets the flag through the checked field path, then checks it is visible through both the
    // accessor and the field value.
    EXPECT_TRUE(Output->SetFieldChecked(true, FK_Bool, FI_TransmitStd, &On, 0, 0));
    EXPECT_TRUE(Output->TransmitStd());
    EXPECT_EQ(Output->GetFieldValue(FK_Bool, FI_TransmitStd, 0, 0), 1);
}

// Block 0 with TransmitStd off reaches .11 and .12. It skips .13, which is disabled, .14, which
// takes block 1, and the target with address 0. Block 1 with TransmitStd on first sends with
// address 0, then to .14.
TEST_F(EtherOutputsTest, OutputBlockGoesToEachEnabledTargetOfTheBlock)
{
    TTestProtocol* Protocol = WrapTestProtocol();
    Output->SetOutputBlockCount(2, 1);
    TDmxArea* Area = Output->GetOutputArea();
    AddTarget(Ip(127, 0, 0, 11), 0, true);
    AddTarget(Ip(127, 0, 0, 12), 0, true);
    AddTarget(Ip(127, 0, 0, 13), 0, false);
    AddTarget(Ip(127, 0, 0, 14), 1, true);
    AddTarget(0, 0, true);

    Output->OutputBlock(Area, 0, 0);
    EXPECT_EQ(Protocol->Sends,
              (std::vector<TTestProtocol::TSend>{{Area, 0, Ip(127, 0, 0, 11)}, {Area, 0, Ip(127, 0, 0, 12)}}));

    Protocol->Sends.clear();
    Output->SetTransmitStd(true);
    Output->OutputBlock(Area, 1, 0);
    EXPECT_EQ(Protocol->Sends, (std::vector<TTestProtocol::TSend>{{Area, 1, 0}, {Area, 1, Ip(127, 0, 0, 14)}}));
}

// With no protocol, a null area is accepted and nothing is forwarded. The range query fails,
// TranslateValue returns its second argument (6 for 5 and 6), and there is no linked input area.
TEST_F(EtherOutputsTest, WithoutProtocolNothingIsSentOrForwarded)
{
    Output->SetTransmitStd(true);
    AddTarget(Ip(127, 0, 0, 11), 0, true);
    Output->OutputBlock(nullptr, 0, 0);
    uint16_t Min = 7;
    uint16_t Max = 7;
    bool Out = false;
    EXPECT_FALSE(Output->GetNumberRange(false, 3, Min, Max, Out));
    EXPECT_EQ(Output->TranslateValue(5, 6), 6);
    EXPECT_EQ(Output->GetLinkedInputArea(), nullptr);
}

TEST_F(EtherOutputsTest, RangeOperationsAndTheInputAreaComeFromTheProtocol)
{
    TTestProtocol* Protocol = WrapTestProtocol();
    uint16_t Min = 0;
    uint16_t Max = 0;
    bool Out = false;
    EXPECT_TRUE(Output->GetNumberRange(false, 42, Min, Max, Out));
    EXPECT_EQ(Min, 1);
    EXPECT_EQ(Max, 42);
    EXPECT_TRUE(Out);
    EXPECT_EQ(Output->TranslateValue(5, 6), 11);
    EXPECT_EQ(Output->SpareConnFunc(5, 6), 30);
    // The output's linked input area is the wrapped protocol's own input area, and a fresh test
    // protocol has one.
    EXPECT_EQ(Output->GetLinkedInputArea(), Protocol->GetInputArea());
    EXPECT_NE(Output->GetLinkedInputArea(), nullptr);
}

TEST_F(EtherOutputsTest, IdentityAndQueries)
{
    // The ref kind goes into IdLow and the class id is the output's own, 319.
    Output->SetRefKind(324);
    TUniqueRef Ref;
    Output->GetTypeId(Ref);
    EXPECT_EQ(Ref.ClassId, 319);
    EXPECT_EQ(Ref.IdHigh, 0);
    EXPECT_EQ(Ref.IdLow, 324);
    EXPECT_EQ(Output->GetDisplayName(), "Out");
    EXPECT_EQ(Output->GetIdText(), "Out");
    // QC_NoDelete answers 0. The output reports a setup frame but creates none without a parent.
    EXPECT_EQ(Output->Query(QC_NoDelete, nullptr, 0, 0), 0);
    EXPECT_TRUE(Output->HasSetupFrame());
    EXPECT_EQ(Output->CreateSetupFrame(nullptr), nullptr);
}

// An owned protocol is a child of the output: Traverse finds it, and resetting the output frees it
// exactly once.
TEST_F(EtherOutputsTest, AnOwnedProtocolIsWalkedAndFreedWithTheOutput)
{
    TTestProtocol* Protocol = WrapTestProtocol();
    EXPECT_EQ(Protocol->Owner(), Output.get());
    auto IsProtocol = [Protocol](TTarnObject* Obj) { return Obj == Protocol; };
    EXPECT_EQ(Output->Traverse(IsProtocol, 0x06, true), Protocol);
    Output.reset();
    EXPECT_EQ(TTestProtocol::Freed, 1);
}

// A borrowed protocol is invisible to Traverse and survives the output. TOwned frees it at the end
// of the test, after Freed was checked.
TEST_F(EtherOutputsTest, ABorrowedProtocolIsNeitherWalkedNorFreed)
{
    TOwned<TTestProtocol> Protocol(New<TTestProtocol>());
    Output->SetProtocol(Protocol.get(), false);
    auto IsProtocol = [&Protocol](TTarnObject* Obj) { return Obj == Protocol.get(); };
    EXPECT_EQ(Output->Traverse(IsProtocol, 0x06, true), nullptr);
    // Loading settings keeps the protocol borrowed: another object frees it.
    TOwned<TMapStorage> Storage(New<TMapStorage>());
    Storage->Values = {{"\\RefKind", std::to_string(TestProtocolId)}};
    Output->LoadFromStorage(Storage.get());
    EXPECT_EQ(Output->Protocol(), Protocol.get());
    EXPECT_FALSE(Output->OwnsProtocol());
    Output.reset();
    EXPECT_EQ(TTestProtocol::Freed, 0);
}

// ---- Property frames ----

TEST_F(EtherOutputsTest, WithoutTheBrowserNoSubListFrameIsNamed)
{
    EXPECT_EQ(Output->GetPropsFrameClass(), nullptr);
}

// The frame class set here is also what GetPropsFrameClass returns. The created frame gets the
// output as callback data, and on each change notice the output sets both roots from the frame's
// bound object.
TEST_F(EtherOutputsTest, TheSubListFrameShowsTheOutputAndTheProtocolsInputArea)
{
    SubListPropsFrameClass = TFakeSubListFrame::StaticClass();
    EXPECT_EQ(Output->GetPropsFrameClass(), TFakeSubListFrame::StaticClass());
    TTestProtocol* Protocol = WrapTestProtocol();
    Output->SetOutputBlockCount(1, 1);
    TOwned<TComponent> Frame(Output->CreatePropsFrame(nullptr, Output->GetPropsFrameClass()));
    auto* Fake = dynamic_cast<TFakeSubListFrame*>(Frame.get());
    ASSERT_TRUE(Fake);
    EXPECT_EQ(Fake->ChangedData, Output.get());
    ASSERT_TRUE(Fake->OnObjectChanged);

    Fake->OnObjectChanged(Fake);
    // With Bound null the callback sets no roots.
    EXPECT_EQ(Fake->OutputRoot, nullptr) << "a frame bound to nothing shows nothing";
    Fake->Bound = Output.get();
    Fake->OnObjectChanged(Fake);
    EXPECT_EQ(Fake->OutputRoot, Output->GetOutputArea());
    EXPECT_EQ(Fake->InputRoot, Protocol->GetInputArea());

    // Clearing the protocol must also clear the input root, or the sheet would keep showing the
    // old protocol's area.
    Output->SetProtocol(nullptr, false);
    Fake->OnObjectChanged(Fake);
    EXPECT_EQ(Fake->OutputRoot, Output->GetOutputArea());
    EXPECT_EQ(Fake->InputRoot, nullptr) << "without protocol the input sheet keeps no other object's area";
}

// ---- Object stream ----

TBytes ConnectionFields()
{
    // Status and data bits, activity and open, MIDI, time-code rate, time as hour, the
    // three link names and the remote-admin switch.
    return LE32(0) + LE32(0) + TBytes{0, 0} + TBytes{0, 0, 0} + LongStr("") + LongStr("") + LongStr("") + TBytes{0};
}

TEST_F(EtherOutputsTest, OutputStreamAddsRefKindAndSendStdAndMakesItsProtocol)
{
    Output->SetRefKind(TestProtocolId);
    Output->SetTransmitStd(true);
    // Golden layout: class id, name, the shared connection fields, RefKind as a 16-bit word, the
    // TransmitStd byte, then three zero 32-bit words.
    const TBytes Golden = LE32(319) + LongStr("Out") + ConnectionFields() + LE16(TestProtocolId) + TBytes{1} +
                          LE32(0) + LE32(0) + LE32(0);
    EXPECT_EQ(Written(Output.get()), Golden);

    TOwned<TEtherOutputProtocol> Copy = ReadBack<TEtherOutputProtocol>(Golden);
    ASSERT_TRUE(Copy);
    EXPECT_EQ(Copy->RefKind(), TestProtocolId);
    EXPECT_TRUE(Copy->TransmitStd());
    auto* Made = dynamic_cast<TTestProtocol*>(Copy->Protocol());
    ASSERT_TRUE(Made);
    EXPECT_TRUE(Copy->OwnsProtocol());
    EXPECT_EQ(Made->Owner(), Copy.get());
    // Reading makes the protocol through InitNew and does not stream it, which the count of two
    // blocks shows.
    EXPECT_EQ(Made->GetInputArea()->GetBlockCount(), 2) << "the protocol is new, not read";
}

TEST_F(EtherOutputsTest, AnUnknownKindMakesNoProtocol)
{
    // Both kinds read back without a protocol; 401 is a registered class that is not a connection.
    Output->SetRefKind(314);
    TOwned<TEtherOutputProtocol> Copy = ReadBack<TEtherOutputProtocol>(Written(Output.get()));
    ASSERT_TRUE(Copy);
    EXPECT_EQ(Copy->Protocol(), nullptr);
    Output->SetRefKind(401);
    Copy = ReadBack<TEtherOutputProtocol>(Written(Output.get()));
    EXPECT_EQ(Copy->Protocol(), nullptr) << "a registered class that is no connection is not made";
}

TEST_F(EtherOutputsTest, ProtocolStreamAddsBothAddresses)
{
    TOwned<TTestProtocol> Protocol(New<TTestProtocol>());
    Protocol->SetName("P");
    Protocol->SetInputArea(nullptr);
    Protocol->SetBindIp("127.0.0.1");
    Protocol->SetSendIp("127.0.0.2");
    // The protocol's stream differs from the output's only in carrying the two addresses as long
    // strings, bind address first, after the connection fields.
    const TBytes Golden = LE32(TestProtocolId) + LongStr("P") + ConnectionFields() + LongStr("127.0.0.1") +
                          LongStr("127.0.0.2") + LE32(0) + LE32(0) + LE32(0);
    EXPECT_EQ(Written(Protocol.get()), Golden);
    TOwned<TTestProtocol> Copy = ReadBack<TTestProtocol>(Golden);
    ASSERT_TRUE(Copy);
    EXPECT_EQ(Copy->BindIp(), "127.0.0.1");
    EXPECT_EQ(Copy->SendIp(), "127.0.0.2");
}

TEST_F(EtherOutputsTest, ContainerAndTargetsStreamOnlyTheBase)
{
    TOwned<TDmxEtherOutputs> Outputs(New<TDmxEtherOutputs>());
    // Ownership moves to the container, so TearDown's reset of Output finds nothing to free.
    Outputs->AddSubObject(Output.release(), false);
    auto* Held = static_cast<TEtherOutputProtocol*>(Outputs->GetSubObject(0));
    Held->EnsureSubObjects();
    auto* Target = New<TDmxTarget>();
    Target->SetName("T");
    Target->SetIp(Ip(127, 0, 0, 9));
    Target->SetSourceIndex(3);
    Target->SetEnabled(true);
    Held->AddSubObject(Target, false);

    // A target streams only its class id, name and a zero word; its address, source and enabled
    // flag are not written, so the copy comes back with defaults.
    const TBytes TargetBytes = LE32(325) + LongStr("T") + LE32(0);
    // Here RefKind is 0 and TransmitStd 0, and the held target's bytes sit inside the output's
    // record.
    const TBytes OutputBytes = LE32(319) + LongStr("Out") + ConnectionFields() + LE16(0) + TBytes{0} + LE32(2) +
                               LE32(1) + LE32(16) + LE32(16) + TargetBytes + LE32(0) + LE32(0);
    const TBytes Golden =
        LE32(318) + LongStr("Ethernet Output/Input") + LE32(2) + LE32(1) + LE32(16) + LE32(16) + OutputBytes;
    EXPECT_EQ(Written(Outputs.get()), Golden);

    TOwned<TDmxEtherOutputs> Copy = ReadBack<TDmxEtherOutputs>(Golden);
    ASSERT_TRUE(Copy);
    auto* CopiedOutput = dynamic_cast<TEtherOutputProtocol*>(Copy->GetSubObject(0));
    ASSERT_TRUE(CopiedOutput);
    auto* CopiedTarget = dynamic_cast<TDmxTarget*>(CopiedOutput->GetSubObject(0));
    ASSERT_TRUE(CopiedTarget);
    EXPECT_EQ(CopiedTarget->GetName(), "T");
    EXPECT_EQ(CopiedTarget->Ip(), 0u);
    EXPECT_EQ(CopiedTarget->SourceIndex(), 0);
    EXPECT_FALSE(CopiedTarget->Enabled());
}

// ---- Registry and settings store ----

class EtherOutputRegistry : public RegistryKeyFixture<EtherOutputsTest> {
protected:
    // Each test of this fixture works under its own registry key path.
    EtherOutputRegistry() : RegistryKeyFixture("\\Software\\TarnTestEtherOutputs") {}
};

// Saving writes exactly two values. Loading reads TransmitStd back, and a missing value leaves the
// current setting alone rather than resetting it.
TEST_F(EtherOutputRegistry, SendStdOutputRoundTripsThroughTheRegistry)
{
    Output->SetTransmitStd(true);
    Output->SaveRegistry(&Reg);
    TOwned<TStringList> Names(New<TStringList>());
    Reg.GetValueNames(Names.get());
    Names->Sort();
    ASSERT_EQ(Names->Count(), 2);
    EXPECT_EQ(Names->Strings(0), "Deny Remote Admin");
    EXPECT_EQ(Names->Strings(1), "TransmitStd");
    EXPECT_TRUE(Reg.ReadBool("TransmitStd"));

    TOwned<TEtherOutputProtocol> Other(New<TEtherOutputProtocol>());
    Other->LoadRegistry(&Reg);
    EXPECT_TRUE(Other->TransmitStd());
    Reg.DeleteValue("TransmitStd");
    Other->LoadRegistry(&Reg);
    EXPECT_TRUE(Other->TransmitStd()) << "an absent value keeps the setting";
}

TEST_F(EtherOutputsTest, LoadingSettingsMakesAreaProtocolAndInputObjectValues)
{
    TOwned<TMapStorage> Storage(New<TMapStorage>());
    Storage->Values = {{"\\RefKind", std::to_string(TestProtocolId)},
                       {"\\Input Object\\SendIp", "127.0.0.7"},
                       {"\\Input Object\\Name", "Pool"}};
    Output->LoadFromStorage(Storage.get());
    ASSERT_NE(Output->GetOutputArea(), nullptr);
    EXPECT_EQ(Output->GetOutputArea()->GetBlockCount(), 16);
    EXPECT_EQ(Output->GetOutputArea()->BlockUseCheck(), 1);
    EXPECT_TRUE(Output->IsDetected());
    EXPECT_EQ(Output->RefKind(), TestProtocolId);
    auto* Protocol = dynamic_cast<TTestProtocol*>(Output->Protocol());
    ASSERT_TRUE(Protocol);
    EXPECT_TRUE(Output->OwnsProtocol());
    EXPECT_EQ(Protocol->BindIp(), "0.0.0.0");
    EXPECT_EQ(Protocol->SendIp(), "127.0.0.7");
    EXPECT_EQ(Protocol->GetName(), "Pool");
    EXPECT_TRUE(Output->TransmitStd());
    EXPECT_EQ(Storage->GetCurrentPath(), "");
}

TEST_F(EtherOutputsTest, SavingSettingsPutsTheProtocolBelowInputObject)
{
    TTestProtocol* Protocol = WrapTestProtocol();
    Protocol->SetName("Pool");
    Protocol->SetBindIp("127.0.0.3");
    Output->SetRefKind(TestProtocolId);
    TOwned<TMapStorage> Storage(New<TMapStorage>());
    // The output's own values sit at the root and the protocol's values, including its block
    // entries and an empty SendIp, sit below "Input Object".
    Output->SaveToStorage(Storage.get());
    const std::map<std::string, std::string> Expected{
        {"\\SClass", "319"},
        {"\\Name", "Out"},
        {"\\NumIn", "0"},
        {"\\NumOut", "0"},
        {"\\RefKind", std::to_string(TestProtocolId)},
        {"\\Input Object\\BindIp", "127.0.0.3"},
        {"\\Input Object\\SendIp", ""},
        {"\\Input Object\\TransmitStd", "False"},
        {"\\Input Object\\SClass", std::to_string(TestProtocolId)},
        {"\\Input Object\\Name", "Pool"},
        {"\\Input Object\\NumIn", "0"},
        {"\\Input Object\\NumOut", "2"},
        {"\\Input Object\\Out2\\Enabled", "False"},
    };
    // Only the listed keys are checked, so storage may hold more without failing the test.
    for (const auto& [Key, Value] : Expected) {
        ASSERT_TRUE(Storage->Values.count(Key)) << Key;
        EXPECT_EQ(Storage->Values[Key], Value) << Key;
    }
    EXPECT_EQ(Storage->GetCurrentPath(), "");
}

// ---- Protocol objects ----

TEST_F(EtherOutputsTest, ProtocolShowsNameAndInputIpAndTellsTheNetworkOfChanges)
{
    TOwned<TTestProtocol> Protocol(New<TTestProtocol>());
    Protocol->SetName("Pool");
    // A protocol has a read-only name column and an "Input IP" column.
    EXPECT_EQ(Columns(Protocol.get()),
              (std::vector<TColumn>{{"Name", FK_Text, 0, 0, false}, {"Input IP", FK_Text, 1, 0, false}}));
    EXPECT_EQ(Protocol->GetDisplayName(), "Pool");
    Protocol->NetChanges.clear();
    std::string Text = "127.0.0.4";
    // Setting BindIp through the checked path notifies the network twice, with (0, 0) and then (1,
    // 1), in that order.
    EXPECT_TRUE(Protocol->SetFieldChecked(true, FK_Text, FI_BindIp, &Text, 0, 0));
    EXPECT_EQ(Protocol->BindIp(), "127.0.0.4");
    EXPECT_EQ(Protocol->GetFieldText(FK_Text, FI_SendIp, 0, 0), "");
    EXPECT_EQ(Protocol->NetChanges, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}}));
}

TEST_F(EtherOutputsTest, ProtocolIconShowsWhetherItWasDetected)
{
    TOwned<TTestProtocol> Protocol(New<TTestProtocol>());
    Protocol->SetClassId(318);   // a kind whose type icon is 0
    // For class 318, detection switches the index between 1 (undetected) and 0 (detected); class
    // 306 undetected gives 25.
    EXPECT_EQ(Protocol->GetImageIndex(0, 0), 1);
    Protocol->SetDetected(true);
    EXPECT_EQ(Protocol->GetImageIndex(0, 0), 0);
    Protocol->SetClassId(306);
    Protocol->SetDetected(false);
    EXPECT_EQ(Protocol->GetImageIndex(0, 0), 25);
}

// ---- Targets ----

TEST_F(EtherOutputsTest, TargetColumns)
{
    TOwned<TDmxTarget> Target(New<TDmxTarget>());
    // The enabled column is captioned "E" but titled "Enabled". IP and Source both use field id 1
    // and differ only in field kind.
    EXPECT_EQ(Columns(Target.get()), (std::vector<TColumn>{{"E", FK_Bool, 1, LP_Editable | LP_CheckImage, false},
                                                           {"Name", FK_Text, 0, LP_Editable, false},
                                                           {"IP", FK_Text, 1, LP_Editable, false},
                                                           {"Source", FK_ByteKind, 1, LP_Editable, false}}));
    TLParamDef Arr;
    TParamsOpt Opt;
    Target->GetParams(Arr, Opt);
    EXPECT_EQ(Arr[0].Title, "Enabled");
}

struct TAddressCase {
    const char* Name;
    std::string Text;
    bool Taken;
    uint32_t Ip;
    std::string Shown;
};

class TargetAddresses : public EtherOutputsTest, public testing::WithParamInterface<TAddressCase> {};

TEST_P(TargetAddresses, OnlyDottedAddressesAreTaken)
{
    const TAddressCase& Case = GetParam();
    // Clearing the recorded dialog calls keeps beeps from an earlier case out of this one.
    ScriptedDialogs().Reset();
    TOwned<TDmxTarget> Target(New<TDmxTarget>());
    Target->SetIp(Ip(127, 0, 0, 1));
    std::string Text = Case.Text;
    EXPECT_EQ(Target->SetFieldChecked(true, FK_Text, FI_TargetIp, &Text, 0, 0), Case.Taken);
    EXPECT_EQ(Target->Ip(), Case.Ip);
    EXPECT_EQ(Target->GetFieldText(FK_Text, FI_TargetIp, 0, 0), Case.Shown);
    const auto Calls = ScriptedDialogs().Calls();
    const bool Beeped = std::any_of(Calls.begin(), Calls.end(), [](const TDialogCall& C) { return C.Kind == dkBeep; });
    EXPECT_EQ(Beeped, !Case.Taken);

    // An unchecked write of a bad text changes nothing either.
    Target->SetFieldValue(FK_Text, FI_TargetIp, &Text, false);
    // For accepted texts the unchecked write stores the same address again.
    EXPECT_EQ(Target->Ip(), Case.Ip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetAddresses,
    testing::Values(TAddressCase{"Dotted", "127.0.0.9", true, Ip(127, 0, 0, 9), "127.0.0.9"},
                    TAddressCase{"Blanks", " 127.0.0.10 ", true, Ip(127, 0, 0, 10), "127.0.0.10"},
                    TAddressCase{"Empty", "", true, 0, "0.0.0.0"},
                    TAddressCase{"Name", "stage.box", false, Ip(127, 0, 0, 1), "127.0.0.1"},
                    TAddressCase{"OctetTooLarge", "127.0.0.300", false, Ip(127, 0, 0, 1), "127.0.0.1"},
                    TAddressCase{"ThreeOctets", "127.0.1", false, Ip(127, 0, 0, 1), "127.0.0.1"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(EtherOutputsTest, ANewAddressIsAnnounced)
{
    TOwned<TDmxTarget> Target(New<TDmxTarget>());
    // Notices are cleared after construction, so the count covers only SetIp, which posts exactly
    // one data-changed notice for the target.
    Notices.clear();
    Target->SetIp(Ip(127, 0, 0, 9));
    EXPECT_EQ(Count(OM_DataChanged, Target.get()), 1);
}

// Source index 2 is shown as "DmxBlock.3". The choice list has one entry per output block, named
// like the block, with the block index stored as the entry's object.
TEST_F(EtherOutputsTest, TargetSourceNamesABlockOfTheOutputArea)
{
    Output->SetOutputBlockCount(3, 1);
    TDmxTarget* Target = AddTarget(0, 2, false);
    EXPECT_EQ(Target->GetFieldText(FK_ByteKind, FI_TargetSource, 0, 0), "DmxBlock.3");
    TOwned<TStringList> Blocks(Target->GetFieldStrings(FK_ByteKind, FI_TargetSource));
    ASSERT_EQ(Blocks->Count(), 3);
    EXPECT_EQ(Blocks->Strings(0), Output->GetOutputArea()->GetBlock(0)->GetName());
    EXPECT_EQ(reinterpret_cast<intptr_t>(Blocks->Objects(2)), 2);

    uint8_t Source = 1;
    EXPECT_TRUE(Target->SetFieldChecked(true, FK_ByteKind, FI_TargetSource, &Source, 0, 0));
    EXPECT_EQ(Target->SourceIndex(), 1);
    // Toggling a disabled target enables it.
    Target->ToggleBoolField(true, FI_TargetEnabled);
    EXPECT_TRUE(Target->Enabled());
}

TEST_F(EtherOutputsTest, ATargetWithoutOutputAreaOffersNoBlocks)
{
    // AddTarget creates the sub-object list but no output area, so the source list is empty rather
    // than missing.
    TDmxTarget* Target = AddTarget(0, 0, false);
    TOwned<TStringList> Blocks(Target->GetFieldStrings(FK_ByteKind, FI_TargetSource));
    EXPECT_EQ(Blocks->Count(), 0);
}

TEST_F(EtherOutputsTest, TheTwoWordsAreReachedThroughTheFieldProtocol)
{
    TOwned<TDmxTarget> Target(New<TDmxTarget>());
    // Word field 2 holds 513 while word field 1 stays 0, so the two words are stored separately.
    uint16_t Value = 513;
    EXPECT_TRUE(Target->SetFieldChecked(true, FK_Word, 2, &Value, 0, 0));
    EXPECT_EQ(Target->GetFieldValue(FK_Word, 2, 0, 0), 513);
    EXPECT_EQ(Target->GetFieldValue(FK_Word, 1, 0, 0), 0);
}

} // namespace
