/*
 * Tests the port frame against a box subclass that reports whatever the test sets and records
 * every setter call. Each test sets the reported port, binds the frame to the box and a port, then
 * checks what a refresh shows or which setter a user's action reaches. The recording box stores
 * each value a setter gets, so a later Refresh shows it as a box that accepted it would. A table
 * of cases drives the refresh checks. Other tests cover capped limits, an open list, a failing
 * refresh, the unicast dialog, and a form freed in the middle of a call.
 */
#include "kelbox/screens/KelPortFrm.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "browser/SMultiControl.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/screens/KelSetup.h"
#include "kelbox/screens/UnicastForm.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// One port as the recording box reports it. The defaults give an Art-Net output port with every
// number zero, which is what ShowPort(1, {}) shows.
struct TFakePort {
    uint8_t Mode = KPM_DmxOut;
    uint8_t Protocol = KPP_ArtNet;
    uint8_t Subnet = 0;
    uint16_t Universe = 0;
    uint8_t Termination = 0;
    bool Unicast = false;
    std::string UnicastIp;
};

// A box that reports what the test sets and records every setter call. Its setters take
// the value, as a box does that accepts it, so that the next refresh shows it.
class TRecordingKelBox : public TKelBox {
    TARN_CLASS(TRecordingKelBox, TKelBox)
public:
    TRecordingKelBox() : TKelBox(KM_Kel2_10, "00:00:31") {}

    // Only two ports: every getter and setter goes through at(), so a port index of 2 or more
    // throws std::out_of_range, which the failing-refresh test relies on.
    std::array<TFakePort, 2> Ports;
    // Zero: the real limits of the protocol.
    uint16_t SubnetMax = 0;
    // Same rule as SubnetMax: zero keeps the protocol's own universe limit.
    uint16_t UniverseMax = 0;
    // What SupportsUnicast answers, true unless a test changes it.
    bool Unicast = true;
    // Each setter call as "Name Port Value", e.g. "SetPortSubnet 0 1"; tests clear it before the
    // action they check and compare the whole list.
    std::vector<std::string> Calls;

    uint8_t GetPortMode(int Port) const override { return Ports.at(Port).Mode; }
    uint8_t GetPortProtocol(int Port) const override { return Ports.at(Port).Protocol; }
    uint8_t GetPortSubnet(int Port) const override { return Ports.at(Port).Subnet; }
    uint16_t GetPortUniverse(int Port) const override { return Ports.at(Port).Universe; }
    uint8_t GetPortTermination(int Port) const override { return Ports.at(Port).Termination; }
    bool GetPortUnicast(int Port, std::string& IpText) const override
    {
        IpText = Ports.at(Port).UnicastIp;
        return Ports.at(Port).Unicast;
    }
    // A zero override falls back to the base class's limit for that port and protocol; any other
    // value replaces it, so SubnetMax = 40000 lets a test ask for more than an up-down can hold.
    uint16_t GetSubnetMax(int Port, int Protocol) const override
    {
        return SubnetMax ? SubnetMax : TKelBox::GetSubnetMax(Port, Protocol);
    }
    uint16_t GetUniverseMax(int Port, int Protocol) const override
    {
        return UniverseMax ? UniverseMax : TKelBox::GetUniverseMax(Port, Protocol);
    }
    bool SupportsUnicast() const override { return Unicast; }

    // Every plain setter records the call and then stores the value, so the box accepts anything
    // it is given.
    void SetPortMode(int Port, uint8_t Mode) override { Record("SetPortMode", Port, Mode, Ports.at(Port).Mode); }
    void SetPortProtocol(int Port, uint8_t Protocol) override
    {
        Record("SetPortProtocol", Port, Protocol, Ports.at(Port).Protocol);
    }
    void SetPortSubnet(int Port, uint8_t Value) override { Record("SetPortSubnet", Port, Value, Ports.at(Port).Subnet); }
    void SetPortUniverse(int Port, uint16_t Value) override
    {
        Record("SetPortUniverse", Port, Value, Ports.at(Port).Universe);
    }
    void SetPortTermination(int Port, uint8_t Value) override
    {
        Record("SetPortTermination", Port, Value, Ports.at(Port).Termination);
    }
    // The flag is recorded as 0 or 1 and the address text as the frame passes it, then both are
    // stored, so the refresh after the dialog shows the new state.
    void SetPortUnicast(int Port, uint8_t Flag, const std::string& IpText) override
    {
        Calls.push_back("SetPortUnicast " + IntToStr(Port) + " " + IntToStr(Flag) + " " + IpText);
        Ports.at(Port).Unicast = Flag != 0;
        Ports.at(Port).UnicastIp = IpText;
    }

private:
    // The value arrives as int and is cast to the field's own type, so a uint8_t field keeps only
    // what fits in a byte.
    template <class T>
    void Record(const std::string& Name, int Port, int Value, T& Field)
    {
        Calls.push_back(Name + " " + IntToStr(Port) + " " + IntToStr(Value));
        Field = static_cast<T>(Value);
    }
};

// The item's object slot holds the protocol number and is read back as an integer; with no item
// selected the answer is -1.
intptr_t SelectedProtocol(TComboBox* List)
{
    const int Index = List->ItemIndex();
    return Index < 0 ? -1 : reinterpret_cast<intptr_t>(List->Items()->Objects(Index));
}

// The user picks an item: the list says it changed, as its window does.
void Choose(TComboBox* List, const std::string& Text)
{
    // IndexOf matches an item's whole text. A missing text fails the assertion with that text in
    // the message, and the ASSERT ends only this helper, not the calling test.
    const int Index = List->Items()->IndexOf(Text);
    ASSERT_GE(Index, 0) << Text;
    // Setting the index in code raises no change event of its own, so OnChange is called by hand
    // afterwards.
    List->SetItemIndex(Index);
    List->OnChange(List);
}

void ClickArrow(TUpDown* UpDown, bool Up)
{
    // The point is the control's middle column, 2 pixels below the top for the up arrow or 3 above
    // the bottom for the down arrow, so it lands in the chosen arrow half.
    const TPoint At{UpDown->Width() / 2, Up ? 2 : UpDown->Height() - 3};
    // Button down and then up, sent straight to the up-down's window as one click with nothing in
    // between.
    SendMessageA(UpDown->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(At));
    SendMessageA(UpDown->Handle(), WM_LBUTTONUP, 0, PointToLParam(At));
}

class KelPortFrameTest : public testing::Test {
protected:
    // The frame is owned by the form and placed on it, and the form is shown so that clicks and
    // handles reach real windows.
    void SetUp() override
    {
        Form = MakeForm(520, 170);
        Box = New<TRecordingKelBox>();
        Frame = New<TKelPortFrame>(Form);
        Frame->SetParent(Form);
        Form->Show();
    }
    void TearDown() override
    {
        // The form goes first and frees the frame it owns while the box the frame points at still
        // exists; the box has no owner and is freed on its own.
        FreeObject(Form);
        FreeObject(Box);
    }

    // Binds the frame to the box, showing port Port as reported.
    void ShowPort(int Port, const TFakePort& Reported)
    {
        // The reported values are set before binding, so the refresh that binding makes already
        // shows them; Pump then lets pending messages run.
        Box->Ports.at(Port) = Reported;
        Frame->SetBox(Box);
        Frame->SetPort(Port);
        Pump();
    }

    TForm* Form = nullptr;
    TRecordingKelBox* Box = nullptr;
    // Owned by Form, so it is gone whenever a test frees the form.
    TKelPortFrame* Frame = nullptr;
};

TEST_F(KelPortFrameTest, IsLaidOutWithOneGroupInTheOtherOnesPlace)
{
    EXPECT_EQ(Frame->Width(), Frame->GroupBox1->Left() + Frame->GroupBox1->Width() + 2);
    // The input group shares the output group's parent and position; the mode decides which of the
    // two is visible.
    EXPECT_EQ(Frame->DMXIn1->Parent(), Frame->DMXOut1->Parent());
    EXPECT_EQ(Frame->DMXIn1->Left(), Frame->DMXOut1->Left());
    EXPECT_EQ(Frame->DMXIn1->Top(), Frame->DMXOut1->Top());
    EXPECT_EQ(Frame->Patch1Button->Parent(), Frame->DMXOut1);
    EXPECT_EQ(Frame->Patch1Button->Left(), Frame->ArtSetup1->Left());
    EXPECT_EQ(Frame->Patch1Button->Top(), Frame->ArtSetup1->Top() + 10);
    // Six modes, so mode numbers 0 to 5 are item indexes; the last is mode 5, which the table
    // shows on the input side.
    EXPECT_EQ(Frame->PM1->Items()->Count(), 6);
    EXPECT_EQ(Frame->PM1->Items()->Strings(5), "Ethernet In");

    // Port 1 appears one-based in the group caption but zero-based in the frame's tag.
    ShowPort(1, {});
    EXPECT_EQ(Frame->GroupBox1->Caption(), "Port 2");
    EXPECT_EQ(Frame->Tag(), 1);
    // Every protocol the box names, marked ones too, and the offered ones to distribute as.
    EXPECT_EQ(Frame->ComboBox1->Items()->Count(), KelProtocolCount);
    EXPECT_GE(Frame->ComboBox1->Items()->IndexOf("AVAB IPX"), 0);
    EXPECT_GE(Frame->ComboBox1->Items()->IndexOf("Multi Protocol Patch*"), 0);
    EXPECT_LT(Frame->OutProto1->Items()->IndexOf("*"), 0);
    EXPECT_GE(Frame->OutProto1->Items()->IndexOf("Hydra Network"), 0);
    // The first list opens with a dashed placeholder item.
    EXPECT_EQ(Frame->ComboBox1->Items()->Strings(0), "--------");
}

// What one refresh shows. Sub and Uni are the up-downs of the side shown: the output
// side for mode 1, the input side for modes 2 and 5.
struct TRefreshCase {
    const char* Name;
    TFakePort Port;
    uint16_t UniverseMax;   // 0: the protocol's own
    bool Out, In, Setup, SubnetShown, UniverseShown, Pool, Patch;
    intptr_t OutProtocol, InProtocol;   // the protocol each list selects
    const char* SetupCaption;
    const char* SubnetCaption;
    const char* UniverseCaption;
    // Offset is what the frame adds to the reported subnet before showing it: 1 for Compulite, so
    // a reported 0 shows as 1 with a range of 1 to 16.
    int Offset, SubMin, SubMax, SubPos;
    // UniPos is the reported universe plus one, e.g. 7 shows at position 8.
    int UniMax, UniPos;
    // The universe as text. It can exceed what the up-down holds, e.g. a reported 40000 shows as
    // "40001" with the up-down disabled.
    const char* UniText;
    bool UniEnabled;
    // Checked only in pool cases: the address when unicast is on, "Multicast" when it is off, even
    // with an address stored.
    const char* UnicastCaption;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const TRefreshCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class KelPortFrameRefresh : public KelPortFrameTest, public testing::WithParamInterface<TRefreshCase> {};

TEST_P(KelPortFrameRefresh, ShowsTheReportedSettingsOfTheProtocolAndMode)
{
    const TRefreshCase& C = GetParam();
    // Set before ShowPort so that the first refresh already uses this limit.
    Box->UniverseMax = C.UniverseMax;
    ShowPort(0, C.Port);
    // Mode numbers are the mode list's item indexes.
    EXPECT_EQ(Frame->PM1->ItemIndex(), C.Port.Mode);
    EXPECT_EQ(Frame->DMXOut1->Visible(), C.Out);
    EXPECT_EQ(Frame->DMXIn1->Visible(), C.In);
    EXPECT_EQ(Frame->T1->Visible(), C.In);
    EXPECT_EQ(Frame->T1->Checked(), C.Port.Termination != 0);
    EXPECT_EQ(Frame->ArtSetup1->Visible(), C.Setup);
    EXPECT_EQ(Frame->ArtSetup1->Caption(), C.SetupCaption);
    EXPECT_EQ(Frame->SubNetFrame1->Visible(), C.SubnetShown);
    EXPECT_EQ(Frame->DMXInG1->Visible(), C.SubnetShown);
    EXPECT_EQ(Frame->Patch1Button->Visible(), C.Patch);
    EXPECT_EQ(Frame->DMXPoolProps->Visible(), C.Pool);
    // ComboBox1 is checked against OutProtocol and OutProto1 against InProtocol; the table's
    // columns follow this pairing, whatever the controls' names suggest.
    EXPECT_EQ(SelectedProtocol(Frame->ComboBox1), C.OutProtocol);
    EXPECT_EQ(SelectedProtocol(Frame->OutProto1), C.InProtocol);
    EXPECT_EQ(Frame->SubnetOffset(), C.Offset);
    if (C.Pool) {
        EXPECT_EQ(Frame->UnicastCheck->Checked(), C.Port.Unicast);
        EXPECT_EQ(Frame->UnicastIp->Caption(), C.UnicastCaption);
    }
    // Cases without a subnet caption (patch, unlisted protocol, disabled) show no numbers, so the
    // up-down checks are skipped.
    if (!C.SubnetCaption)
        return;
    // Each control is taken from the side the mode shows, so one set of checks serves both output
    // and input cases.
    const bool Out = C.Out;
    TLabel* SubLabel = Out ? Frame->SubLabel1 : Frame->OutGroup1;
    TLabel* UniLabel = Out ? Frame->Ulabel1 : Frame->OutUniverse1;
    TUpDown* Sub = Out ? Frame->Subnet1 : Frame->InG1;
    TUpDown* Uni = Out ? Frame->Universe1 : Frame->InU1;
    TEdit* SubEdit = Out ? Frame->Edit1 : Frame->Edit6;
    TEdit* UniEdit = Out ? Frame->Edit2 : Frame->Edit5;
    TPanel* UniPanel = Out ? Frame->DMXOutU1 : Frame->DMXInU1;
    EXPECT_EQ(SubLabel->Caption(), C.SubnetCaption);
    EXPECT_EQ(UniLabel->Caption(), C.UniverseCaption);
    EXPECT_EQ(UniPanel->Visible(), C.UniverseShown);
    EXPECT_EQ(Sub->Min(), C.SubMin);
    EXPECT_EQ(Sub->Max(), C.SubMax);
    EXPECT_EQ(Sub->Position(), C.SubPos);
    EXPECT_EQ(SubEdit->Text(), IntToStr(C.SubPos));
    EXPECT_TRUE(Sub->Enabled());
    EXPECT_EQ(Uni->Max(), C.UniMax);
    EXPECT_EQ(UniEdit->Text(), C.UniText);
    EXPECT_EQ(Uni->Enabled(), C.UniEnabled);
    // A disabled up-down's position is left unchecked, since the value it would hold does not fit.
    if (C.UniEnabled) {
        EXPECT_EQ(Uni->Position(), C.UniPos);
    }
}

// Builds a reported port in the field order of TFakePort, with the address copied into the port's
// string.
TFakePort Reported(uint8_t Mode, uint8_t Protocol, uint8_t Subnet = 0, uint16_t Universe = 0, uint8_t Termination = 0,
                   bool Unicast = false, const char* UnicastIp = "")
{
    return {Mode, Protocol, Subnet, Universe, Termination, Unicast, UnicastIp};
}

// Name, reported, universe max, out, in, setup, subnet, universe, pool, patch, protocols of
// the two lists, setup caption, subnet and universe captions, offset, subnet min, max,
// position, universe max, position and text, universe enabled, unicast caption.
INSTANTIATE_TEST_SUITE_P(
    Table, KelPortFrameRefresh,
    testing::Values(
        TRefreshCase{"ArtNetOut", Reported(1, 4, 3, 7), 0, true, false, true, true, true, false, false, 4, 4,
                     "Art-Net Setup", "SubNet", "Universe", 0, 0, 15, 3, 16, 8, "8", true, ""},
        TRefreshCase{"CompuliteOut", Reported(1, 6, 0, 2), 0, true, false, true, true, false, false, false, 6, 6,
                     "Compulite Setup", "VC", "Port", 1, 1, 16, 1, 16, 3, "3", true, ""},
        TRefreshCase{"CompuliteIn", Reported(2, 6, 4, 0, 1), 0, false, true, true, true, false, false, false, 6, 6,
                     "Compulite Setup", "VC", "Port", 1, 1, 16, 5, 16, 1, "1", true, ""},
        TRefreshCase{"AvabOut", Reported(1, 7, 2, 5), 0, true, false, true, true, true, false, false, 7, 0,
                     "AVAB IPX Setup", "Logical Net", "Universe", 0, 0, 9, 2, 12, 6, "6", true, ""},
        TRefreshCase{"AvabIn", Reported(2, 7, 2, 5), 0, false, true, true, true, true, false, false, 7, 0,
                     "AVAB IPX Setup", "Group", "Universe", 0, 0, 9, 2, 12, 6, "6", true, ""},
        TRefreshCase{"ShowNetOut", Reported(1, 9, 1, 0), 0, true, false, true, true, true, false, false, 9, 9,
                     "ShowNet Setup", "Slot/512", "Offset", 0, 0, 31, 1, 512, 1, "1", true, ""},
        TRefreshCase{"HydraOut", Reported(1, 10, 9, 0), 0, true, false, true, true, true, false, false, 10, 10,
                     "Hydra network Setup", "Hydra Net#", "Universe", 0, 0, 9, 9, 8, 1, "1", true, ""},
        TRefreshCase{"PoolInMulticast", Reported(2, 2, 5, 9, 0, false, "10.0.0.5"), 0, false, true, true, true, true,
                     true, false, 2, 2, "TarnNet DMX Pool Setup", "Group", "Universe", 0, 0, 255, 5, 256, 10, "10",
                     true, "Multicast"},
        TRefreshCase{"PoolInUnicast", Reported(2, 2, 5, 9, 0, true, "10.0.0.5"), 0, false, true, true, true, true,
                     true, false, 2, 2, "TarnNet DMX Pool Setup", "Group", "Universe", 0, 0, 255, 5, 256, 10, "10",
                     true, "10.0.0.5"},
        TRefreshCase{"ArtNetInHasNoPool", Reported(2, 4, 1, 1), 0, false, true, true, true, true, false, false, 4, 4,
                     "Art-Net Setup", "SubNet", "Universe", 0, 0, 15, 1, 16, 2, "2", true, ""},
        TRefreshCase{"TarnNetIpxEthernetIn", Reported(5, 13, 7, 3), 0, false, true, true, true, true, false, false, 13,
                     13, "TarnNet IPX Setup", "Group", "Universe", 0, 0, 255, 7, 256, 4, "4", true, ""},
        TRefreshCase{"PatchOut", Reported(1, 11), 0, true, false, false, false, true, false, true, 11, 0,
                     "Multi Protocol Patch* Setup", nullptr, nullptr, 0, 0, 0, 0, 0, 0, "", true, ""},
        TRefreshCase{"UnlistedProtocol", Reported(1, 40), 0, true, false, false, false, true, false, false, 0, 0,
                     " Setup", nullptr, nullptr, 0, 0, 0, 0, 0, 0, "", true, ""},
        TRefreshCase{"Disabled", Reported(0, 4), 0, false, false, true, true, true, false, false, 4, 4,
                     "Art-Net Setup", nullptr, nullptr, 0, 0, 0, 0, 0, 0, "", true, ""},
        TRefreshCase{"UniverseWithinTheCap", Reported(1, 4, 0, 100), 65535, true, false, true, true, true, false,
                     false, 4, 4, "Art-Net Setup", "SubNet", "Universe", 0, 0, 15, 0, 32767, 101, "101", true, ""},
        TRefreshCase{"UniverseBeyondTheCap", Reported(1, 4, 0, 40000), 65535, true, false, true, true, true, false,
                     false, 4, 4, "Art-Net Setup", "SubNet", "Universe", 0, 0, 15, 0, 32767, 0, "40001", false,
                     ""}),
    [](const testing::TestParamInfo<TRefreshCase>& Info) { return std::string(Info.param.Name); });

TEST_F(KelPortFrameTest, LimitsAreCappedAndAValueBeyondThemDisablesTheUpDown)
{
    Box->SubnetMax = 40000;
    // Compulite input with subnet 200 shows 201 through the offset of 1, well under the 32767 cap,
    // so the up-down stays enabled.
    ShowPort(0, Reported(2, 6, 200));
    // A limit of 40000 is cut to 32767, the most the up-down takes.
    EXPECT_EQ(Frame->InG1->Max(), 32767);
    EXPECT_EQ(Frame->Edit6->Text(), "201");
    EXPECT_TRUE(Frame->InG1->Enabled());
    // A universe the box reports beyond what the up-down holds.
    Box->UniverseMax = 65535;
    // 65000 plus one exceeds 32767, so the text shows 65001 and the up-down is disabled rather
    // than clamped.
    Box->Ports[0] = Reported(2, 4, 0, 65000);
    Frame->Refresh();
    EXPECT_EQ(Frame->Edit5->Text(), "65001");
    EXPECT_FALSE(Frame->InU1->Enabled());
    // Back within reach, the up-down takes the value and works again.
    Box->Ports[0].Universe = 5;
    Frame->Refresh();
    EXPECT_TRUE(Frame->InU1->Enabled());
    // Universe 5 shows at position 6.
    EXPECT_EQ(Frame->InU1->Position(), 6);
    // Refreshes alone never reach a setter.
    EXPECT_TRUE(Box->Calls.empty());
}

struct TSetterCase {
    const char* Name;
    int Port;
    TFakePort Start;
    std::function<void(TKelPortFrame*)> Act;
    // The one setter call the action must produce, nothing more.
    const char* Call;
    std::function<TUpDown*(TKelPortFrame*)> Stepped;   // nil: no up-down involved
    // The up-down position straight after the click, still the shown value, and then after the
    // next refresh.
    int PositionBefore;
    int PositionAfter;
};

TEST_F(KelPortFrameTest, EachChangeGoesToItsSetterAndShowsAtTheRefresh)
{
    // Written values are box values: a Compulite subnet shown as 1 and stepped to 2 writes 1, and
    // a universe shown as 8 and stepped to 9 writes 8.
    const TSetterCase Cases[] = {
        {"Mode", 0, Reported(1, 4), [](TKelPortFrame* F) { Choose(F->PM1, "DMX In"); }, "SetPortMode 0 2", nullptr, 0,
         0},
        {"OutputProtocol", 0, Reported(1, 4), [](TKelPortFrame* F) { Choose(F->ComboBox1, "Compulite"); },
         "SetPortProtocol 0 6", nullptr, 0, 0},
        {"InputProtocol", 1, Reported(2, 4), [](TKelPortFrame* F) { Choose(F->OutProto1, "TarnNet IPX"); },
         "SetPortProtocol 1 13", nullptr, 0, 0},
        {"SubnetMinusOffset", 0, Reported(1, 6, 0), [](TKelPortFrame* F) { ClickArrow(F->Subnet1, true); },
         "SetPortSubnet 0 1", [](TKelPortFrame* F) { return F->Subnet1; }, 1, 2},
        {"InputGroupMinusOffset", 1, Reported(2, 6, 3), [](TKelPortFrame* F) { ClickArrow(F->InG1, false); },
         "SetPortSubnet 1 2", [](TKelPortFrame* F) { return F->InG1; }, 4, 3},
        {"UniverseMinusOne", 0, Reported(1, 4, 0, 7), [](TKelPortFrame* F) { ClickArrow(F->Universe1, true); },
         "SetPortUniverse 0 8", [](TKelPortFrame* F) { return F->Universe1; }, 8, 9},
        {"InputUniverseMinusOne", 0, Reported(2, 2, 0, 7), [](TKelPortFrame* F) { ClickArrow(F->InU1, false); },
         "SetPortUniverse 0 6", [](TKelPortFrame* F) { return F->InU1; }, 8, 7},
        {"Termination", 0, Reported(2, 4), [](TKelPortFrame* F) { Click(F->T1->Handle(), 5, 5); },
         "SetPortTermination 0 1", nullptr, 0, 0},
    };
    for (const TSetterCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Box->Calls.clear();
        // Each case rebinds, so the port under test starts from its own Start values whatever
        // earlier cases stored.
        ShowPort(C.Port, C.Start);
        C.Act(Frame);
        // Lets messages the action posted run before the calls are compared.
        Pump();
        EXPECT_EQ(Box->Calls, std::vector<std::string>{C.Call});
        if (C.Stepped) {
            // The up-down keeps its place until the refresh shows what the box took.
            EXPECT_EQ(C.Stepped(Frame)->Position(), C.PositionBefore);
            Frame->Refresh();
            EXPECT_EQ(C.Stepped(Frame)->Position(), C.PositionAfter);
        }
    }
}

TEST_F(KelPortFrameTest, ChangesShowAtOnceForListsAndTermination)
{
    // Art-Net output on port 0 with subnet 3 and universe 7.
    ShowPort(0, Reported(1, 4, 3, 7));
    Choose(Frame->PM1, "DMX In");
    EXPECT_TRUE(Frame->DMXIn1->Visible());
    EXPECT_FALSE(Frame->DMXOut1->Visible());
    // OutProto1 belongs to the input side now shown; Compulite there gives the "VC" caption and
    // hides the universe panel without a refresh.
    Choose(Frame->OutProto1, "Compulite");
    EXPECT_EQ(Frame->OutGroup1->Caption(), "VC");
    EXPECT_FALSE(Frame->DMXInU1->Visible());
    Click(Frame->T1->Handle(), 5, 5);
    EXPECT_TRUE(Frame->T1->Checked());
    // All three calls go to port 0, in the order of the actions, with no refresh between them.
    EXPECT_EQ(Box->Calls,
              (std::vector<std::string>{"SetPortMode 0 2", "SetPortProtocol 0 6", "SetPortTermination 0 1"}));
}

TEST_F(KelPortFrameTest, NothingIsWrittenWithoutABoxOrWhileRefreshing)
{
    // No box is bound yet: the handlers run but reach no setter.
    Frame->PM1->SetItemIndex(2);
    Frame->PM1Change(Frame->PM1);
    bool Allow = true;
    // With no box the handler leaves Allow as it was, so the up-down would step.
    Frame->SubnetChangingEx(Frame->Subnet1, Allow, 3, updUp);
    EXPECT_TRUE(Allow);
    // Refreshing sets the check box, which clicks it: the frame writes nothing back.
    ShowPort(0, Reported(2, 2, 0, 0, 1, true, "10.0.0.5"));
    EXPECT_TRUE(Frame->T1->Checked());
    EXPECT_TRUE(Frame->UnicastCheck->Checked());
    EXPECT_TRUE(Box->Calls.empty());
    // No unicast dialog opens either, although the unicast box became checked.
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(KelPortFrameTest, AListTheUserHasOpenKeepsItsChoice)
{
    ShowPort(0, Reported(1, KPP_ArtNet));
    // The output list is open, as a user holding it open would have it.
    Frame->ComboBox1->SetDroppedDown(true);
    ASSERT_TRUE(Frame->ComboBox1->DroppedDown());
    // The box now reports a Pathport input port.
    Box->Ports[0].Protocol = KPP_Pathport;
    Box->Ports[0].Mode = KPM_DmxIn;
    Frame->Refresh();
    // The open list keeps Art-Net, while the input list and the mode follow the box.
    EXPECT_EQ(SelectedProtocol(Frame->ComboBox1), KPP_ArtNet);
    EXPECT_EQ(SelectedProtocol(Frame->OutProto1), KPP_Pathport);
    EXPECT_EQ(Frame->PM1->ItemIndex(), KPM_DmxIn);
    Frame->ComboBox1->SetDroppedDown(false);
    // Once the list is closed, the next refresh takes the box's protocol.
    Frame->Refresh();
    EXPECT_EQ(SelectedProtocol(Frame->ComboBox1), KPP_Pathport);
}

TEST_F(KelPortFrameTest, ARefreshThatFailsLeavesTheControlsAsTheyWere)
{
    ShowPort(0, Reported(1, KPP_ArtNet, 3, 7));
    // The recording box has two ports: asking for a third one fails.
    EXPECT_NO_THROW(Frame->SetPort(5));
    // Every control still shows port 0's Art-Net output, with subnet 3 and universe 7 shown as 8.
    EXPECT_EQ(Frame->PM1->ItemIndex(), KPM_DmxOut);
    EXPECT_EQ(SelectedProtocol(Frame->ComboBox1), KPP_ArtNet);
    EXPECT_EQ(Frame->Edit1->Text(), "3");
    EXPECT_EQ(Frame->Edit2->Text(), "8");
    EXPECT_TRUE(Frame->DMXOut1->Visible());
}

// A group a refresh shows has its window made, and its parent hears of it: that handling is
// the caller's code, which may free the frame's form. The refresh touches the frame no more,
// and the silent exception that ends the making reaches the refresh's caller.
TEST_F(KelPortFrameTest, AFrameFreedWhileARefreshShowsAGroupIsTouchedNoMore)
{
    ShowPort(0, Reported(KPM_DmxOut, KPP_ArtNet, 3, 7));
    // The input group has no window yet, so showing it makes one.
    ASSERT_FALSE(Frame->DMXIn1->HandleAllocated());
    // Switching the port to input makes the next refresh show that group.
    Box->Ports.at(0) = Reported(KPM_DmxIn, KPP_ArtNet, 3, 7);
    TWinControl* Parent = Frame->DMXIn1->Parent();
    int Handled = 0;
    const auto Hooked = Parent->WindowProc;
    // On the first child-creation notice the hook frees the form and the frame with it and
    // swallows the message; every other message goes to the captured window procedure.
    Parent->WindowProc = [this, &Handled, Hooked](TMessage& Message) {
        if (Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE && Handled == 0) {
            ++Handled;
            FreeAndNil(Form);
            return;
        }
        Hooked(Message);
    };
    {
        // The watch spans only the refresh, which must end in EAbort.
        TFreedMemoryWatch Watch;
        EXPECT_THROW(Frame->Refresh(), EAbort);
    }
    EXPECT_EQ(Handled, 1);
    EXPECT_EQ(Form, nullptr);
}

class KelPortFrameUnicast : public KelPortFrameTest {
protected:
    void SetUp() override
    {
        KelPortFrameTest::SetUp();
        // An input pool port with unicast off and an address stored, so the dialog opens filled
        // with 10.0.0.9.
        ShowPort(0, Reported(2, 2, 0, 0, 0, false, "10.0.0.9"));
    }

    // The user clicks "Unicast" in the port frame.
    void ClickUnicast() { Click(Frame->UnicastCheck->Handle(), 5, 5); }
};

TEST_F(KelPortFrameUnicast, ClickingUnicastIsUndoneAndOpensTheDialog)
{
    bool CheckedWhileOpen = true;
    // The answer runs where the dialog's modal loop would. It notes the frame's check box while
    // the dialog is open, types an address with a leading zero and presses the dialog's button.
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        auto* Dialog = dynamic_cast<TUniMultiForm*>(Form);
        EXPECT_NE(Dialog, nullptr);
        if (!Dialog)
            return mrCancel;
        CheckedWhileOpen = Frame->UnicastCheck->Checked();
        EXPECT_EQ(Dialog->Owner(), Frame);
        EXPECT_FALSE(Dialog->UnicastCheck->Checked());
        EXPECT_EQ(Dialog->Edit1->Text(), "10.0.0.9");
        Dialog->UnicastCheck->SetChecked(true);
        Dialog->Edit1->SetText("010.0.0.5");
        Click(Dialog->Button1->Handle(), 10, 10);
        return Dialog->ModalResult();
    });
    ClickUnicast();
    EXPECT_FALSE(CheckedWhileOpen);
    // Port 0, flag 1 and the address without the leading zero typed into the dialog.
    EXPECT_EQ(Box->Calls, std::vector<std::string>{"SetPortUnicast 0 1 10.0.0.5"});
    // The refresh after the dialog shows what the box took.
    EXPECT_TRUE(Frame->UnicastCheck->Checked());
    EXPECT_EQ(Frame->UnicastIp->Caption(), "10.0.0.5");
}

// The dialog's loop carries out what waits, a posted release of the frame's form too: the
// frame and its dialog, freed with the form, are touched no more and nothing is written.
TEST_F(KelPortFrameUnicast, AFrameFreedWhileItsDialogRunsWritesNothing)
{
    // The handle is taken first, since the click ends with the frame freed.
    HWND Check = Frame->UnicastCheck->Handle();
    {
        TFreedMemoryWatch Watch;
        // The modal answer frees the form, and with it the frame and its dialog, then reports Ok;
        // nothing may be written after the dialog returns.
        ScriptedDialogs().AnswerShowModal([&](TObject*) {
            FreeAndNil(Form);
            return mrOk;
        });
        Click(Check, 5, 5);
    }
    EXPECT_EQ(Form, nullptr);
    EXPECT_TRUE(Box->Calls.empty());
}

TEST_F(KelPortFrameUnicast, CancelOrAnUnreadableAddressChangesNothing)
{
    // The first click is answered with Cancel and leaves unicast off.
    ScriptedDialogs().AnswerShowModal(mrCancel);
    ClickUnicast();
    EXPECT_FALSE(Frame->UnicastCheck->Checked());

    // The address button opens the same dialog; an unreadable address gets the
    // calculator's error and the user then leaves.
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        auto* Dialog = dynamic_cast<TUniMultiForm*>(Form);
        Dialog->UnicastCheck->SetChecked(true);
        Dialog->Edit1->SetText("a.b.c.d");
        // The button finds the address unreadable, shows the message box and leaves the dialog
        // open with no result.
        Click(Dialog->Button1->Handle(), 10, 10);
        EXPECT_EQ(Dialog->ModalResult(), mrNone);
        return mrCancel;
    });
    // Answers the message box shown while the second dialog is open.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    Frame->UnicastIp->OnClick(Frame->UnicastIp);
    const auto Calls = ScriptedDialogs().Calls();
    // In order: the first dialog, the second dialog, and the message box, which is recorded after
    // the dialog it appeared in.
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[1].Kind, dkShowModal);
    EXPECT_EQ(Calls[2].Kind, dkMessageBox);
    EXPECT_EQ(Calls[2].Text, "The string a.b.c.d does not translate into a valid IP.");
    EXPECT_TRUE(Box->Calls.empty());
    EXPECT_FALSE(Frame->UnicastCheck->Checked());
    // With unicast still off, the address button reads Multicast.
    EXPECT_EQ(Frame->UnicastIp->Caption(), "Multicast");
}

TEST_F(KelPortFrameUnicast, AnOkWithoutAnAddressKeepsTheDialogOpenAndReachesNoBox)
{
    // Ok given to the dialog from outside its button, with "Unicast" checked and no address.
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        auto* Dialog = dynamic_cast<TUniMultiForm*>(Form);
        Dialog->UnicastCheck->SetChecked(true);
        Dialog->Edit1->SetText("");
        return mrOk;
    });
    // After the beep the dialog is shown again, and this second showing is cancelled.
    ScriptedDialogs().AnswerShowModal(mrCancel);
    ClickUnicast();
    const auto Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 3u);
    // The frame answers the bad Ok with a beep and shows the dialog again instead of writing.
    EXPECT_EQ(Calls[1].Kind, dkBeep);
    EXPECT_EQ(Calls[2].Kind, dkShowModal);
    EXPECT_TRUE(Box->Calls.empty());
    EXPECT_FALSE(Frame->UnicastCheck->Checked());
}

} // namespace

TEST_F(KelPortFrameTest, TheBoxFramesTwinHandlersTakeThePortFromTheSendersTag)
{
    // Port 1 reports Compulite, so the subnet handler takes off Compulite's offset of 1.
    Box->Ports.at(1).Protocol = KPP_Compulite;
    // The box frame's handlers read the port from the sender's tag, so plain controls tagged 1 are
    // enough to reach port 1.
    auto* BoxFrame = New<TKelFrame>(Form);
    BoxFrame->SetBox(Box);
    auto* Modes = New<TComboBox>(Form);
    auto* Protocols = New<TComboBox>(Form);
    auto* Termination = New<TCheckBox>(Form);
    auto* Arrows = New<TUpDown>(Form);
    for (TControl* Control : std::initializer_list<TControl*>{Modes, Protocols, Termination, Arrows}) {
        Control->SetParent(Form);
        Control->SetTag(1);
    }
    for (const char* Mode : {"Disabled", "DMX Out", "DMX In"})
        Modes->Items()->Add(Mode);
    Modes->SetItemIndex(2);
    // The protocol number is stored as the item's object, the same way SelectedProtocol reads it.
    Protocols->Items()->AddObject("Compulite", reinterpret_cast<TObject*>(intptr_t{KPP_Compulite}));
    Protocols->SetItemIndex(0);
    Termination->SetChecked(true);
    // Anything recorded while the box frame and controls were set up is dropped.
    Box->Calls.clear();

    const struct {
        const char* Name;
        std::function<void()> Act;
        const char* Call;
    } Cases[] = {
        {"mode", [&] { BoxFrame->PM1_Click(Modes); }, "SetPortMode 1 2"},
        {"protocol", [&] { BoxFrame->ComboBox1Change(Protocols); }, "SetPortProtocol 1 6"},
        {"termination", [&] { BoxFrame->T1Click(Termination); }, "SetPortTermination 1 1"},
        {"first address part, counted from 1 for Compulite",
         [&] {
             bool Allow = true;
             // New value 3 minus the offset writes 2; Allow becomes false, so the arrows do not
             // step until a refresh.
             BoxFrame->Subnet1ChangingEx(Arrows, Allow, 3, updUp);
             EXPECT_FALSE(Allow);
         },
         "SetPortSubnet 1 2"},
        {"universe",
         [&] {
             bool Allow = true;
             // A universe of 8 writes 7, the box's zero-based number.
             BoxFrame->Universe1ChangingEx(Arrows, Allow, 8, updUp);
             EXPECT_FALSE(Allow);
         },
         "SetPortUniverse 1 7"},
        {"edit patch", [&] { BoxFrame->Patch1ButtonClick(Arrows); }, nullptr},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Box->Calls.clear();
        Case.Act();
        // A null Call means no setter at all, as for the patch button.
        EXPECT_EQ(Box->Calls, Case.Call ? std::vector<std::string>{Case.Call} : std::vector<std::string>{});
    }
}
