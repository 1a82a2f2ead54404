#include "kelbox/screens/KelSetup.h"

#include <algorithm>
#include <limits>

#include "Components/serialport/SerPortCtl.h"
#include "Components/xc/XcCheckBox.h"
#include "browser/SMultiControl.h"
#include "browser/TarnEdit.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/core/KelModel.h"
#include "kelbox/screens/KelPortFrm.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/SysUtils.h"
#include "tarnobject/TarnMessComp.h"
#include "tarnobject/core/SConstants.h"

TKelFrame::TKelFrame(TComponent* AOwner) : TFrame(AOwner)
{
    SetName("KelFrame");
    SetBounds(0, 0, 289, 460);

    Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 0, 0, 281, 113);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetParentColor(true);
    ComLed1 = PlaceControl<TSerLed>(this, Panel1, "ComLed1", 8, 0, 25, 25);
    ComLed1->SetKind(lkGreenLight);
    ComLed1->SetLedSignal(lsConn);
    Label2 = PlaceControl<TLabel>(this, Panel1, "Label2", 40, 0, 100, 32);
    Label2->SetCaption("KEL2");
    Label2->Font()->SetName("Litterbox ICG");
    Label2->Font()->SetHeight(-32);
    Label2->Font()->SetStyle({fsBold});
    Label4 = PlaceControl<TLabel>(this, Panel1, "Label4", 150, 4, 120, 13);
    Label4->SetCaption("FirmWare");
    DEBUG = PlaceControl<TLabel>(this, Panel1, "DEBUG", 150, 20, 120, 13);
    DEBUG->SetVisible(false);
    IP = PlaceControl<TTarnControl>(this, Panel1, "IP", 150, 36, 120, 21);
    IP->SetAlignment(taRightJustify);
    IP->SetMode(Mode_Button);
    IP->SetBackColor(clBlack);
    IP->OnClick = [this](TObject* Sender) { IPclick(Sender); };
    Label1 = PlaceControl<TLabel>(this, Panel1, "Label1", 8, 40, 40, 13);
    Label1->SetCaption("Name");
    BoxName = PlaceControl<TTarnEdit>(this, Panel1, "BoxName", 8, 56, 136, 21);
    BoxName->SetFieldKind(FK_Text);
    BoxName->SetFieldId(0);
    BoxName->SetMyLabel(Label1);
    Identify = PlaceControl<TButton>(this, Panel1, "Identify", 150, 60, 120, 23);
    Identify->SetCaption("Identify");
    Identify->SetHint("Flash all Leds");
    Identify->OnClick = [this](TObject* Sender) { IdentifyClick(Sender); };
    LedsOn = PlaceControl<TCheckBox>(this, Panel1, "LedsOn", 8, 82, 60, 17);
    LedsOn->SetCaption("LED");
    LedsOn->OnClick = [this](TObject* Sender) { LedsOnClick(Sender); };
    CheckBox1 = PlaceControl<TCheckBox>(this, Panel1, "CheckBox1", 8, 96, 180, 17);
    CheckBox1->SetCaption("Disable Web administration");
    CheckBox1->OnClick = [this](TObject* Sender) { CheckBox1Click(Sender); };
    XcCheckBox1 = PlaceControl<TXcCheckBox>(this, Panel1, "XcCheckBox1", 190, 82, 97, 17);
    XcCheckBox1->SetCaption("Expose to ACN");
    XcCheckBox1->Alignment()->SetAlignment(agTopRight);
    XcCheckBox1->Alignment()->SetSpacing(4);
    XcCheckBox1->SetGlyphFlat(true);
    XcCheckBox1->SetBiDiMode(bdLeftToRight);
    XcCheckBox1->SetParentBiDiMode(false);
    // No OnChange: the box stays hidden and its change does nothing.
    XcCheckBox1->SetVisible(false);
    Predefined = PlaceControl<TLabel>(this, Panel1, "Predefined", 190, 96, 90, 13);
    Predefined->SetCaption("Predefined box");
    Predefined->Font()->SetStyle({fsBold});
    Predefined->SetVisible(false);

    ScrollBox1 = PlaceControl<TScrollBox>(this, this, "ScrollBox1", 0, 116, 289, 344);
    ScrollBox1->SetAnchors({akLeft, akTop, akRight, akBottom});
    KelPortFrame1 = AddPortFrame("KelPortFrame1", 0);
    KelPortFrame1->UnicastIp->OnClick = nullptr;

    TarnMess1 = New<TTarnMess>(this);
    TarnMess1->SetOnDataChanged([this](uint32_t, TObject* Obj) { DataChanged(Obj); });
    TarnMess1->SetOnExchangeObject([this](TTarnObject* New, TTarnObject* Old) { Exchanged(New, Old); });
    TarnMess1->SetOnSobjToBeDeleted([this](uint32_t, TObject* Obj) { ObjectGoing(Obj); });

    // The frame's colour shows through the IP button; a double click opens the dialog too.
    IP->OnDoubleClick = [this](TObject* Sender) { IPclick(Sender); };
    IP->SetColor(Color());
    IP->SetParentColor(true);
}

void TKelFrame::SetBox(TKelBox* Box)
{
    FBox = Box;
    BoxName->SetObject(Box);
    TarnMess1->SetWatchedObject(Box);
    TarnMess1->SetOnGeneralMessage([this](uint32_t Msg, TObject* Obj) { GeneralMessage(Msg, Obj); });
    DEBUG->SetVisible(false);
    // The port frames show their port as they are bound.
    ReplacePortFrames();
    ShowBox();
}

void TKelFrame::ReplacePortFrames()
{
    // The frames of a box bound before go; the first frame serves every box.
    for (int I = ScrollBox1->ControlCount() - 1; I >= 0; --I)
        if (TControl* Control = ScrollBox1->Controls(I); Control != KelPortFrame1 && Is<TKelPortFrame>(Control))
            Control->Free();
    KelPortFrame1->SetBox(FBox);
    KelPortFrame1->SetPort(0);
    const int Ports = FBox ? FBox->PortCount() : 0;
    for (int Port = 1; Port < Ports; ++Port)
        AddBoundPortFrame(Port);
}

void TKelFrame::AddBoundPortFrame(int Port)
{
    TKelPortFrame* Frame = AddPortFrame("PF" + IntToStr(Port), KelPortFrame1->Top() + Port * KelPortFrame1->Height());
    Frame->SetBox(FBox);
    Frame->SetPort(Port);
}

TKelPortFrame* TKelFrame::AddPortFrame(const std::string& Name, int Top)
{
    // The frame keeps the size it was built with: its width is narrowed as it is built.
    auto* Frame = New<TKelPortFrame>(this);
    Frame->SetName(Name);
    Frame->SetTop(Top);
    Frame->SetParent(ScrollBox1);
    return Frame;
}

void TKelFrame::ShowBox()
{
    if (!FBox)
        return;
    const TCounterGuard Guard(FUpdateCount);
    try {
        IP->SetCaption(FBox->GetIpText());
        Label4->SetCaption("Firmware " + FBox->GetFirmwareText());
        DEBUG->SetCaption(IntToStr(FBox->DebugValue()));
        LedsOn->SetChecked(FBox->Leds() != 0);
        CheckBox1->SetChecked(FBox->WebAdminDisabled() != 0);
        Predefined->SetVisible(FBox->Predefined());
        XcCheckBox1->SetVisible(false);
    } catch (...) {
        // A box that cannot be read keeps the controls as they were.
    }
}

void TKelFrame::Refresh()
{
    ShowBox();
    // A predefined box learns its model, and with it its number of ports, at its first reply:
    // frames of ports it has no more go, missing ones come. The frames that stay are left in
    // place, as one of them may be showing a dialog right now.
    const int Ports = FBox ? std::max<int>(1, FBox->PortCount()) : std::numeric_limits<int>::max();
    int Kept = 0;
    for (int I = ScrollBox1->ControlCount() - 1; I >= 0; --I)
        if (auto* Frame = dynamic_cast<TKelPortFrame*>(ScrollBox1->Controls(I))) {
            if (Frame->Port() < Ports) {
                Frame->Refresh();
                ++Kept;
            } else {
                Frame->Free();
            }
        }
    if (FBox)
        for (int Port = Kept; Port < Ports; ++Port)
            AddBoundPortFrame(Port);
}

void TKelFrame::DataChanged(TObject* Obj)
{
    if (FBox && IsAncestorOrSelf(Obj, FBox))
        Refresh();
}

void TKelFrame::GeneralMessage(uint32_t Msg, TObject* Obj)
{
    if (Msg != OM_Activity || !FBox || Obj != FBox)
        return;
    // The LED blinks with the box's activity ticks, and lights only while the box is open.
    if (ComLed1->State() == lsOn)
        ComLed1->SetState(lsOff);
    else if (FBox->Open())
        ComLed1->SetState(lsOn);
}

void TKelFrame::ObjectGoing(TObject* Obj)
{
    // The box, or an owner of it, is about to be freed: the frame lets go of it.
    if (FBox && IsAncestorOrSelf(FBox, Obj))
        SetBox(nullptr);
}

void TKelFrame::Exchanged(TTarnObject* New, TTarnObject* Old)
{
    // Only the frame's own box being replaced concerns it: it follows the replacement.
    if (FBox && Old == FBox)
        SetBox(dynamic_cast<TKelBox*>(New));
}

void TKelFrame::IdentifyClick(TObject*)
{
    if (FBox)
        FBox->Identify();
}

void TKelFrame::LedsOnClick(TObject*)
{
    if (!Idle())
        return;
    FBox->SetLeds(LedsOn->Checked() ? 255 : 0);
    Refresh();
}

void TKelFrame::CheckBox1Click(TObject*)
{
    if (!Idle())
        return;
    FBox->SetWebAdminDisabled(CheckBox1->Checked());
    Refresh();
}

void TKelFrame::IPclick(TObject*)
{
    if (FBox)
        FBox->ShowSetIpDialog();
}

namespace {
int PortOfSender(TObject* Sender)
{
    auto* Control = dynamic_cast<TComponent*>(Sender);
    return Control ? static_cast<uint8_t>(Control->Tag()) : 0;
}
}  // namespace

void TKelFrame::PM1_Click(TObject* Sender)
{
    auto* List = dynamic_cast<TComboBox*>(Sender);
    if (!Idle() || !List || List->ItemIndex() < 0)
        return;
    FBox->SetPortMode(PortOfSender(Sender), static_cast<uint8_t>(List->ItemIndex()));
    Refresh();
}

void TKelFrame::T1Click(TObject* Sender)
{
    auto* Check = dynamic_cast<TCheckBox*>(Sender);
    if (!Idle() || !Check)
        return;
    FBox->SetPortTermination(PortOfSender(Sender), Check->Checked() ? 1 : 0);
    Refresh();
}

// The items hold their protocol numbers.
void TKelFrame::ComboBox1Change(TObject* Sender)
{
    auto* List = dynamic_cast<TComboBox*>(Sender);
    if (!Idle() || !List || List->ItemIndex() < 0)
        return;
    const auto Protocol = ObjectAsValue(List->Items()->Objects(List->ItemIndex()));
    FBox->SetPortProtocol(PortOfSender(Sender), static_cast<uint8_t>(Protocol));
    Refresh();
}

// The up-down counts a Compulite port's first address part from 1.
void TKelFrame::Subnet1ChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection)
{
    if (!Idle())
        return;
    const int Port = PortOfSender(Sender);
    const int Offset = FBox->GetPortProtocol(Port) == KPP_Compulite ? 1 : 0;
    FBox->SetPortSubnet(Port, static_cast<uint8_t>(NewValue - Offset));
    AllowChange = false;
}

void TKelFrame::Universe1ChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection)
{
    if (!Idle())
        return;
    FBox->SetPortUniverse(PortOfSender(Sender), static_cast<uint16_t>(NewValue - 1));
    AllowChange = false;
}

void TKelFrame::Patch1ButtonClick(TObject*) {}
