/*
 * Shows and edits one port of a Kel box. SetBox and SetPort choose the box and the port; Refresh
 * reads mode, protocol, address, termination and unicast from the box into the controls, with
 * FUpdateCount raised so that handlers called by the controls' own change events turn back on
 * their Idle() check. Each user change is written straight to the box by its handler, which then
 * refreshes, except the up-downs, which refuse their own step and leave their display to the next
 * Refresh. A TTarnMess listener drops the box when it, or an owner of it, is about to be freed.
 */
#include "kelbox/screens/KelPortFrm.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "browser/SMultiControl.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/core/KelModel.h"
#include "kelbox/screens/UnicastForm.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/SysUtils.h"
#include "tarnobject/TarnMessComp.h"

namespace {

// The most an up-down holds.
constexpr int PortUpDownLimit = 32767;

// The list index is the port mode: PM1Change writes ItemIndex as the mode and ShowSettings selects
// item FMode, so this order must follow the box's mode numbers.
const char* const PortModeNames[] = {"Disabled", "DMX Out", "DMX In", "MIDI Out", "MIDI In", "Ethernet In"};

TLabel* PlacePortLabel(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top,
                       const std::string& Caption)
{
    auto* Label = PlaceControl<TLabel>(Owner, Parent, Name, Left, Top, 0, 13);
    Label->SetCaption(Caption);
    return Label;
}

// Drop-down lists only; the sorted ones carry their protocol number in each item's object, since
// the index then says nothing about it.
TComboBox* PlacePortList(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                         bool Sorted)
{
    auto* List = PlaceControl<TComboBox>(Owner, Parent, Name, Left, Top, Width, 21);
    List->SetStyle(csDropDownList);
    List->SetSorted(Sorted);
    return List;
}

TPanel* PlacePortPanel(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top)
{
    auto* Panel = PlaceControl<TPanel>(Owner, Parent, Name, Left, Top, 110, 46);
    Panel->SetBevelOuter(bvNone);
    Panel->SetCaption("");
    return Panel;
}

// A read-only edit with its up-down, right of it.
TUpDown* PlacePortStepper(TComponent* Owner, TPanel* Panel, const char* EditName, const char* UpDownName,
                          TEdit*& Edit)
{
    // Read-only, so a value changes only through the up-down and the box.
    Edit = PlaceControl<TEdit>(Owner, Panel, EditName, 4, 20, 64, 21);
    Edit->SetReadOnly(true);
    auto* UpDown = PlaceControl<TUpDown>(Owner, Panel, UpDownName, 68, 20, 16, 21);
    // No thousands separator, so the edit shows a plain number.
    UpDown->SetThousands(false);
    UpDown->SetAssociate(Edit);
    return UpDown;
}

bool HasProtocolSetup(uint8_t P)
{
    return P == 1 || P == 2 || (P >= 4 && P <= 10) || (P >= 13 && P <= 15);
}

// Protocols whose address shows the first part, the subnet or group panel, beside the universe.
bool HasFirstAddressPart(uint8_t P)
{
    return P == 2 || P == 4 || P == 6 || P == 7 || P == 9 || P == 10 || P == 13;
}

// Both modes show the input group and the termination check.
bool IsInputMode(uint8_t M)
{
    return M == KPM_DmxIn || M == KPM_PipeOtherPort;
}

// A value the up-down cannot hold would be clamped by it, and a click would then write the
// clamped value: the edit shows the value and the up-down stays out of reach.
void ShowOnUpDown(TUpDown* UpDown, TEdit* Edit, int Min, int Max, int Value)
{
    UpDown->SetMin(Min);
    UpDown->SetMax(Max);
    // Min 0, Max 15 and Value 20: the up-down is disabled and keeps its last position, and the
    // edit shows 20.
    const bool Holds = Value >= Min && Value <= Max;
    if (Holds)
        UpDown->SetPosition(Value);
    UpDown->SetEnabled(Holds);
    Edit->SetText(IntToStr(Value));
}

intptr_t ProtocolOfItem(TComboBox* List, int Index)
{
    // The item's object holds its protocol number, as FillProtocolLists stored it.
    return ObjectAsValue(List->Items()->Objects(Index));
}

// The item of the protocol, else the item of protocol 0; a list the user has open is left
// alone.
void SelectProtocol(TComboBox* List, uint8_t Protocol)
{
    if (List->DroppedDown())
        return;
    // The top bit is masked off, so 0x85 looks for protocol 5.
    const intptr_t Wanted = Protocol & 0x7F;
    int Fallback = -1;
    for (int I = 0; I < List->Items()->Count(); ++I) {
        if (ProtocolOfItem(List, I) == Wanted) {
            List->SetItemIndex(I);
            return;
        }
        if (ProtocolOfItem(List, I) == 0)
            Fallback = I;
    }
    // With no item for protocol 0 either, Fallback stays -1 and the list shows no selection.
    List->SetItemIndex(Fallback);
}

} // namespace

TKelPortFrame::TKelPortFrame(TComponent* AOwner) : TFrame(AOwner)
{
    SetName("KelPortFrame");
    SetBounds(0, 0, 504, 153);
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);

    GroupBox1 = PlaceControl<TGroupBox>(this, this, "GroupBox1", 2, 0, 372, 150);
    GroupBox1->SetCaption("Port ");
    Label8 = PlacePortLabel(this, GroupBox1, "Label8", 8, 18, "Mode");
    PM1 = PlacePortList(this, GroupBox1, "PM1", 8, 34, 96, false);
    // Added in order into an unsorted list, so each index stays the mode number.
    for (const char* Mode : PortModeNames)
        PM1->Items()->Add(Mode);
    PM1->OnChange = [this](TObject* Sender) { PM1Change(Sender); };

    DMXOut1 = PlaceControl<TGroupBox>(this, GroupBox1, "DMXOut1", 112, 10, 252, 134);
    DMXOut1->SetCaption("DMX Output Source:");
    ComboBox1 = PlacePortList(this, DMXOut1, "ComboBox1", 8, 18, 160, true);
    ComboBox1->OnChange = [this](TObject* Sender) { ComboBox1Change(Sender); };
    ArtSetup1 = PlaceControl<TGroupBox>(this, DMXOut1, "ArtSetup1", 8, 44, 236, 84);
    SubNetFrame1 = PlacePortPanel(this, ArtSetup1, "SubNetFrame1", 6, 16);
    SubLabel1 = PlacePortLabel(this, SubNetFrame1, "SubLabel1", 4, 2, "SubNet");
    Subnet1 = PlacePortStepper(this, SubNetFrame1, "Edit1", "Subnet1", Edit1);
    DMXOutU1 = PlacePortPanel(this, ArtSetup1, "DMXOutU1", 120, 16);
    Ulabel1 = PlacePortLabel(this, DMXOutU1, "Ulabel1", 4, 2, "Universe");
    Universe1 = PlacePortStepper(this, DMXOutU1, "Edit2", "Universe1", Edit2);

    DMXIn1 = PlaceControl<TGroupBox>(this, GroupBox1, "DMXIn1", 8, 64, 252, 134);
    DMXIn1->SetCaption("Distribute as");
    OutProto1 = PlacePortList(this, DMXIn1, "OutProto1", 8, 18, 160, true);
    // The input list shares the output list's handler, which tells the two apart by Sender.
    OutProto1->OnChange = [this](TObject* Sender) { ComboBox1Change(Sender); };
    T1 = PlaceControl<TCheckBox>(this, DMXIn1, "T1", 174, 20, 74, 17);
    T1->SetCaption("Termination");
    T1->OnClick = [this](TObject* Sender) { T1Click(Sender); };
    DMXInG1 = PlacePortPanel(this, DMXIn1, "DMXInG1", 8, 42);
    OutGroup1 = PlacePortLabel(this, DMXInG1, "OutGroup1", 4, 2, "Group");
    InG1 = PlacePortStepper(this, DMXInG1, "Edit6", "InG1", Edit6);
    DMXInU1 = PlacePortPanel(this, DMXIn1, "DMXInU1", 122, 42);
    OutUniverse1 = PlacePortLabel(this, DMXInU1, "OutUniverse1", 4, 2, "Universe");
    InU1 = PlacePortStepper(this, DMXInU1, "Edit5", "InU1", Edit5);
    DMXPoolProps = PlaceControl<TPanel>(this, DMXIn1, "DMXPoolProps", 8, 96, 236, 30);
    DMXPoolProps->SetBevelOuter(bvLowered);
    DMXPoolProps->SetCaption("");
    UnicastCheck = PlaceControl<TCheckBox>(this, DMXPoolProps, "UnicastCheck", 6, 6, 64, 17);
    UnicastCheck->SetCaption("Unicast");
    UnicastCheck->Font()->SetName("Tahoma");
    UnicastCheck->Font()->SetSize(8);
    UnicastCheck->OnClick = [this](TObject* Sender) { UnicastCheckClick(Sender); };
    UnicastIp = PlaceControl<TTarnControl>(this, DMXPoolProps, "UnicastIp", 76, 4, 152, 21);
    UnicastIp->SetCaption("Multicast");
    UnicastIp->OnClick = [this](TObject* Sender) { UnicastIpClick(Sender); };

    // Made in GroupBox1 and moved into DMXOut1 by Loaded.
    Patch1Button = PlaceControl<TButton>(this, GroupBox1, "Patch1Button", 8, 64, 75, 25);
    Patch1Button->SetCaption("Edit patch");

    // Hears the box's destroy notice.
    New<TTarnMess>(this)->SetOnSobjToBeDeleted([this](uint32_t, TObject* Obj) { ObjectGoing(Obj); });

    // Universes are shown one-based, the box value plus 1, so the least is 1.
    for (TUpDown* Universe : {Universe1, InU1})
        Universe->SetMin(1);
    // Subnet and group up-downs share one handler, the two universe up-downs another; each writes
    // the box and refuses its own step.
    for (TUpDown* Subnet : {Subnet1, InG1})
        Subnet->OnChangingEx = [this](TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction) {
            SubnetChangingEx(Sender, AllowChange, NewValue, Direction);
        };
    for (TUpDown* Universe : {Universe1, InU1})
        Universe->OnChangingEx = [this](TObject* Sender, bool& AllowChange, int NewValue,
                                        TUpDownDirection Direction) {
            UniverseChangingEx(Sender, AllowChange, NewValue, Direction);
        };
}

void TKelPortFrame::Loaded()
{
    inherited::Loaded();
    // The output and the input group share one place; only one of them shows.
    DMXIn1->SetVisible(false);
    DMXIn1->SetParent(DMXOut1->Parent());
    DMXIn1->SetBounds(DMXOut1->Left(), DMXOut1->Top(), DMXIn1->Width(), DMXIn1->Height());
    Patch1Button->SetVisible(false);
    // The patch button takes the setup group's place inside DMXOut1; ShowSettings shows it only
    // for KPP_MultiProtocolPatch.
    Patch1Button->SetParent(DMXOut1);
    Patch1Button->SetBounds(ArtSetup1->Left(), ArtSetup1->Top() + 10, Patch1Button->Width(),
                            Patch1Button->Height());
    // The frame's width fits the port group plus a 2-pixel margin.
    SetWidth(GroupBox1->Left() + GroupBox1->Width() + 2);
}

void TKelPortFrame::SetBox(TKelBox* Box)
{
    // Refresh only when a box was bound before; a first box is shown by SetPort's Refresh. With a
    // null box Refresh returns at once and the controls keep what they showed.
    const bool HadBox = FBox != nullptr;
    FBox = Box;
    // The protocol lists depend on the box, so they are rebuilt on every change of box, left empty
    // when it is null.
    FillProtocolLists();
    if (HadBox)
        Refresh();
}

void TKelPortFrame::ObjectGoing(TObject* Obj)
{
    // The box, or an owner of it, is about to be freed: the frame lets go of it.
    if (FBox && IsAncestorOrSelf(FBox, Obj))
        SetBox(nullptr);
}

void TKelPortFrame::SetPort(int Index)
{
    FPort = Index;
    SetTag(Index);
    // The caption is one-based: index 0 shows "Port 1".
    GroupBox1->SetCaption("Port " + IntToStr(Index + 1));
    Refresh();
}

void TKelPortFrame::FillProtocolLists()
{
    // The guard raises FUpdateCount while the lists are cleared and filled, so change events
    // raised meanwhile meet a busy frame.
    const TCounterGuard Guard(FUpdateCount);
    ComboBox1->Clear();
    OutProto1->Clear();
    if (!FBox)
        return;
    // Names are asked for by index until the box returns an empty one.
    for (intptr_t I = 0;; ++I) {
        const std::string Name = FBox->GetProtocolName(true, static_cast<int>(I));
        if (Name.empty())
            break;
        ComboBox1->AddItem(Name, ValueAsObject(I));
    }
    for (intptr_t J = 0;; ++J) {
        const std::string Name = FBox->GetProtocolName(false, static_cast<int>(J));
        if (Name.empty())
            break;
        // A "*" name gets no item, but later items keep their own index: names A, *, C give A as 0
        // and C as 2.
        if (Name != "*")
            OutProto1->AddItem(Name, ValueAsObject(J));
    }
}

void TKelPortFrame::Refresh()
{
    if (!FBox)
        return;
    // A group shown here has its window made, and its parent's handling of that is the
    // caller's code, which may free this frame: the count is put back only while the frame
    // lives, and the silent exception that ends the making goes on to the caller.
    const TRestoreWhileAlive<int> Guard(FUpdateCount, FUpdateCount + 1, LifeWatch());
    try {
        ShowSettings();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        // The controls keep what they showed; the next change of the box refreshes again.
    }
}

void TKelPortFrame::ShowSettings()
{
    FProtocol = FBox->GetPortProtocol(FPort);
    FMode = FBox->GetPortMode(FPort);
    // Compulite subnets are shown one-based: the offset is added for display and taken off when
    // written.
    FSubnetOffset = FProtocol == KPP_Compulite ? 1 : 0;
    SelectProtocol(ComboBox1, FProtocol);
    SelectProtocol(OutProto1, FProtocol);
    ArtSetup1->SetVisible(HasProtocolSetup(FProtocol));
    // The setup caption always uses the output name of the protocol.
    ArtSetup1->SetCaption(FBox->GetProtocolName(true, FProtocol) + " Setup");
    SubNetFrame1->SetVisible(HasFirstAddressPart(FProtocol));
    DMXInG1->SetVisible(HasFirstAddressPart(FProtocol));
    Patch1Button->SetVisible(FProtocol == KPP_MultiProtocolPatch);
    // A mode list the user has open is not reset under them.
    if (!PM1->DroppedDown())
        PM1->SetItemIndex(FMode);
    T1->SetVisible(IsInputMode(FMode));
    T1->SetChecked(FBox->GetPortTermination(FPort) != 0);
    // Group visibility is set before the address and unicast parts read it back.
    DMXOut1->SetVisible(FMode == KPM_DmxOut);
    DMXIn1->SetVisible(IsInputMode(FMode));
    if (DMXOut1->Visible() && ArtSetup1->Visible())
        ShowAddress(SubLabel1, Subnet1, Edit1, Ulabel1, Universe1, Edit2, DMXOutU1);
    if (DMXIn1->Visible())
        ShowAddress(OutGroup1, InG1, Edit6, OutUniverse1, InU1, Edit5, DMXInU1);
    ShowUnicast();
}

void TKelPortFrame::ShowAddress(TLabel* SubnetLabel, TUpDown* Subnet, TEdit* SubnetEdit, TLabel* UniverseLabel,
                                TUpDown* Universe, TEdit* UniverseEdit, TPanel* UniversePanel)
{
    SubnetLabel->SetCaption(SubnetCaption());
    UniverseLabel->SetCaption(UniverseCaption());
    // Compulite with subnet 0 and a box maximum of 15: the up-down runs 1..16 and shows 1; each
    // maximum is capped at the up-down's limit.
    ShowOnUpDown(Subnet, SubnetEdit, FSubnetOffset,
                 std::min<int>(FBox->GetSubnetMax(FPort, FProtocol) + FSubnetOffset, PortUpDownLimit),
                 FBox->GetPortSubnet(FPort) + FSubnetOffset);
    // Stored universe 0 shows 1, and the maximum is the box's maximum plus 1.
    ShowOnUpDown(Universe, UniverseEdit, Universe->Min(),
                 std::min<int>(FBox->GetUniverseMax(FPort, FProtocol) + 1, PortUpDownLimit),
                 FBox->GetPortUniverse(FPort) + 1);
    UniversePanel->SetVisible(FProtocol != KPP_Compulite);
}

void TKelPortFrame::ShowUnicast()
{
    // Unicast settings appear only for an input port on the TarnNet pool protocol of a box that
    // supports them.
    if (!DMXIn1->Visible() || FProtocol != KPP_TarnNetPool || !FBox->SupportsUnicast()) {
        DMXPoolProps->SetVisible(false);
        return;
    }
    std::string IpText;
    const bool Unicast = FBox->GetPortUnicast(FPort, IpText);
    UnicastCheck->SetChecked(Unicast);
    UnicastIp->SetCaption(Unicast ? IpText : "Multicast");
    DMXPoolProps->SetVisible(true);
}

std::string TKelPortFrame::SubnetCaption() const
{
    // Masked as in SelectProtocol; KPP_AvabIpx's caption also depends on the mode.
    switch (FProtocol & 0x7F) {
    case KPP_TarnNetPool:
    case KPP_TarnNetIpx: return "Group";
    case KPP_Compulite: return "VC";
    case KPP_AvabIpx: return FMode == KPM_DmxOut ? "Logical Net" : "Group";
    case KPP_ShowNet: return "Slot/512";
    case KPP_Hydra: return "Hydra Net#";
    default: return "SubNet";
    }
}

std::string TKelPortFrame::UniverseCaption() const
{
    switch (FProtocol) {
    case KPP_Compulite: return "Port";
    case KPP_ShowNet: return "Offset";
    default: return "Universe";
    }
}

void TKelPortFrame::PM1Change(TObject*)
{
    // A negative index means no item; otherwise the index itself is the mode.
    if (!Idle() || PM1->ItemIndex() < 0)
        return;
    FBox->SetPortMode(FPort, static_cast<uint8_t>(PM1->ItemIndex()));
    Refresh();
}

void TKelPortFrame::ComboBox1Change(TObject* Sender)
{
    // Any sender other than OutProto1 counts as the output list.
    TComboBox* List = Sender == OutProto1 ? OutProto1 : ComboBox1;
    if (!Idle() || List->ItemIndex() < 0)
        return;
    // The item's stored number is written, not its index, since both lists are sorted.
    FBox->SetPortProtocol(FPort, static_cast<uint8_t>(ProtocolOfItem(List, List->ItemIndex())));
    Refresh();
}

void TKelPortFrame::SubnetChangingEx(TObject*, bool& AllowChange, int NewValue, TUpDownDirection)
{
    if (!Idle())
        return;
    // The display offset comes off, so Compulite's 3 is written as 2; AllowChange false keeps the
    // up-down where it was until a Refresh shows the box's value.
    FBox->SetPortSubnet(FPort, static_cast<uint8_t>(NewValue - FSubnetOffset));
    AllowChange = false;
}

void TKelPortFrame::UniverseChangingEx(TObject*, bool& AllowChange, int NewValue, TUpDownDirection)
{
    if (!Idle())
        return;
    // Universe 5 on screen is written as 4.
    FBox->SetPortUniverse(FPort, static_cast<uint16_t>(NewValue - 1));
    AllowChange = false;
}

void TKelPortFrame::T1Click(TObject*)
{
    if (!Idle())
        return;
    FBox->SetPortTermination(FPort, T1->Checked() ? 1 : 0);
    Refresh();
}

void TKelPortFrame::UnicastCheckClick(TObject*)
{
    if (!Idle())
        return;
    {
        const TCounterGuard Guard(FUpdateCount);
        // The click has already flipped the check; it is flipped back under the guard, so its own
        // click event is turned back and the check keeps showing the box's state until the
        // dialog's result is refreshed.
        UnicastCheck->SetChecked(!UnicastCheck->Checked());
    }
    EditUnicast();
}

void TKelPortFrame::UnicastIpClick(TObject*)
{
    if (Idle())
        EditUnicast();
}

void TKelPortFrame::EditUnicast()
{
    if (!FBox)
        return;
    // The frame owns the dialog as well as this pointer; TObjectDeleter frees it when the pointer
    // lets go.
    std::unique_ptr<TUniMultiForm, TObjectDeleter> Dialog(New<TUniMultiForm>(this));
    std::string IpText;
    Dialog->UnicastCheck->SetChecked(FBox->GetPortUnicast(FPort, IpText));
    Dialog->Edit1->SetText(IpText);
    // The dialog's loop may free the frame (its form released), and the dialog with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const bool Accepted = Dialog->ShowModal() == mrOk;
    // When the frame was freed during the loop, its owned dialog went with it: the pointer is
    // released, not deleted, and nothing of the frame is touched.
    if (!Alive()) {
        (void)Dialog.release();
        return;
    }
    if (Accepted)
        FBox->SetPortUnicast(FPort, Dialog->UnicastCheck->Checked() ? 1 : 0, Dialog->Edit1->Text());
    Dialog.reset();
    Refresh();
}
