/*
 * Builds a channel frame entirely in code: panels, a label, the keypad box, scroll bars, timers, a
 * table-driven set of actions, and three popup menus. The view itself is made later, in
 * AfterConstruction, through the virtual CreateChannelView, so View stays null during construction
 * and resize handlers must check it. Keys from the view, the frame and the vertical scroll bar all
 * pass through KeypadKeyDown. That routine triggers actions, and ActionList1Execute turns each
 * channel action's tag plus the keypad number into a command on the view's active collection.
 * Subscribed channel messages arrive in Dispatch, which recolors the view and moves the wheel
 * indicator.
 */
#include "browser/channels/ChanViewFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Components/skins/bars/kScrollBar.h"
#include "Components/skins/controls/kLabel.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/tools/kPanel.h"
#include "browser/Drag.h"
#include "browser/InputBox.h"
#include "browser/channels/ChanColl.h"
#include "browser/channels/ChannelView.h"
#include "platform/DialogService.h"
#include "platform/Timer.h"
#include "platform/core/Clock.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/core/SConstants.h"

namespace {

// Serves both as Timer1's interval and as the minimum clock gap Timer1Timer requires between
// refreshes.
constexpr uint32_t MonitorIntervalMs = 100;
constexpr uint32_t NetRequestIntervalMs = 100;
// Group index shared by the display actions and their menu items, so they act as one radio group.
constexpr int DisplayGroup = 5;
// JoyUpColor fills the indicator when FJoyPos is above zero and JoyDownColor when it is below.
constexpr TColor JoyUpColor = 0x8000;
constexpr TColor JoyDownColor = 0xFF;
constexpr TColor ActiveViewColor = 0xFFFF;

// The channel actions' tags and the collection command each sends with the keypad number.
constexpr intptr_t TagChannel = 1;
// "@" carries no command because ActionList1Execute routes it to LevelAction. Tags must be unique
// among channel actions, since ChanActionOf returns the first match.
constexpr intptr_t TagLevel = 7;
struct TChanActionDef {
    const char* Name;
    const char* Caption;
    intptr_t Tag;
    uint16_t Command;
};
// The order here fixes the Made[] indices in BuildActions. Inserting a row shifts every later
// member.
constexpr TChanActionDef ChanActionDefs[] = {
    {"Channel", "Ch", TagChannel, CMD_Channel},
    {"ChPlus", "+", 2, CMD_Plus},
    {"ChMinus", "-", 3, CMD_Minus},
    {"ChThru", "Th", 4, CMD_Thru},
    {"ChAll", "All", 5, CMD_All},
    {"ChInvert", "Inv", 6, CMD_Invert},
    {"ChLevel", "@", TagLevel, 0},
    {"ChPlusPros", "+%", 8, CMD_LevelPlusPercent},
    {"ChMinPros", "-%", 9, CMD_LevelMinusPercent},
    {"ChthruIF", "Thru IF level >0", 0, CMD_ThruIfLevel},
};

// The display actions' tags are the view's format codes.
constexpr intptr_t FormatDecimal = 0;
// These tags are passed straight to View->SetFormat. Tag 0 clashes with ChthruIF, so
// ActionList1Execute tells the two apart by category before looking up the tag.
constexpr intptr_t FormatHex = 1;
constexpr intptr_t FormatPercent = 2;

// Linear search over the table; returns null when no row has the tag.
const TChanActionDef* ChanActionOf(intptr_t Tag)
{
    for (const TChanActionDef& Def : ChanActionDefs)
        if (Def.Tag == Tag)
            return &Def;
    return nullptr;
}

// True only when none of Shift, Ctrl and Alt is held.
bool WithoutModifiers(TShiftState Shift)
{
    return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
}

// Creates a borderless, captionless panel with the given owner, parent and alignment.
TkPanel* MakePanel(TComponent* Owner, TWinControl* Parent, const char* Name, TAlign Align)
{
    auto* Panel = New<TkPanel>(Owner);
    Panel->SetName(Name);
    Panel->SetCaption("");
    Panel->SetBevelOuter(bvNone);
    Panel->SetAlign(Align);
    Panel->SetParent(Parent);
    return Panel;
}

}  // namespace

TChanFrame::TChanFrame(TComponent* AOwner) : TFrame(AOwner)
{
    // Initial size only; the children size themselves through alignment.
    SetBounds(0, 0, 1074, 877);

    Panel1 = MakePanel(this, this, "Panel1", alBottom);
    Panel1->SetHeight(20);
    MouseOverView = New<TkLabel>(this);
    MouseOverView->SetName("MouseOverView");
    MouseOverView->SetCaption("............");
    MouseOverView->Font()->SetName("MS Sans Serif");
    MouseOverView->Font()->SetHeight(-11);
    MouseOverView->Font()->SetColor(clBlack);
    MouseOverView->SetLeft(4);
    MouseOverView->SetParent(Panel1);
    InpBox1 = New<TInpBox>(this);
    InpBox1->SetName("InpBox1");
    // Placed 123 pixels in from the panel's current right edge; the right anchor keeps that gap
    // when the panel resizes.
    InpBox1->SetBounds(Panel1->Width() - 123, 1, 121, 17);
    InpBox1->SetAnchors({akTop, akRight});
    InpBox1->SetParent(Panel1);

    ControlBar1 = MakePanel(this, this, "ControlBar1", alTop);
    ControlBar1->SetHeight(32);
    TrackPanel = MakePanel(this, this, "TrackPanel", alLeft);
    TrackPanel->SetWidth(14);
    Joy = New<TPaintBox>(this);
    Joy->SetName("Joy");
    Joy->SetAlign(alClient);
    Joy->SetParent(TrackPanel);
    Joy->OnPaint = [this](TObject*) { JoyPaint(); };

    ChanPanel = MakePanel(this, this, "ChanPanel", alClient);
    HScrollBar = New<TkScrollBar>(this);
    HScrollBar->SetName("HScrollBar");
    HScrollBar->SetAlign(alBottom);
    HScrollBar->SetVisible(false);
    HScrollBar->SetParent(ChanPanel);
    ScrollBar1 = New<TkScrollBar>(this);
    ScrollBar1->SetName("ScrollBar1");
    ScrollBar1->SetKind(sbVertical);
    ScrollBar1->SetMax(200);
    ScrollBar1->SetAlign(alRight);
    ScrollBar1->SetParent(ChanPanel);
    Chanviewbox = MakePanel(this, ChanPanel, "Chanviewbox", alClient);
    // This can fire before AfterConstruction makes the view, which is why ChanviewboxResize
    // returns early while View is null.
    Chanviewbox->OnResize = [this](TObject*) { ChanviewboxResize(); };
    NoinputPanel = MakePanel(this, Chanviewbox, "NoinputPanel", alClient);
    NoinputPanel->SetCaption("No Input");
    NoinputPanel->Font()->SetColor(clBlack);
    NoinputPanel->SetVisible(false);
    // Loaded copies this same handler onto the view.
    NoinputPanel->OnStartDrag = [this](TObject* Sender, TDragObject*& DragObject) {
        NoinputPanelStartDrag(Sender, DragObject);
    };

    Timer1 = New<TTimer>(this);
    Timer1->SetName("Timer1");
    // Stays off until SetMonitorOnly(true).
    Timer1->SetEnabled(false);
    Timer1->SetInterval(MonitorIntervalMs);
    Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };
    NetRequestTimer = New<TTimer>(this);
    NetRequestTimer->SetName("NetRequestTimer");
    // Nothing handles its tick: running, it would only wake the program.
    NetRequestTimer->SetEnabled(false);
    NetRequestTimer->SetInterval(NetRequestIntervalMs);

    // Actions come first because BuildMenus binds menu items to D_Decimal, D_Hex and D_Percent.
    BuildActions();
    BuildMenus();
    kFrameAdapter1 = New<TkFrameAdapter>(this);

    OnEnter = [this](TObject*) { ShowKeypad(true); };
    OnExit = [this](TObject*) { ShowKeypad(false); };
    // A right-button fade ends over the view; it opens no menu.
    OnContextPopup = [this](TObject*, TPoint, bool& Handled) {
        if (FLevelDragging)
            Handled = true;
    };
}

void TChanFrame::BuildActions()
{
    ActionList1 = New<TActionList>(this);
    ActionList1->SetName("ActionList1");
    ActionList1->OnExecute = [this](TBasicAction* Action, bool& Handled) { ActionList1Execute(Action, Handled); };
    // The list answers every update itself, so the actions keep the state they are given.
    ActionList1->OnUpdate = [](TBasicAction*, bool& Handled) { Handled = true; };
    // Every action goes into ActionList1, so any execution reaches ActionList1Execute.
    auto Make = [this](const char* Name, const char* Caption, intptr_t Tag, const char* Category) {
        auto* Action = New<TAction>(this);
        Action->SetName(Name);
        Action->SetCaption(Caption);
        Action->SetTag(Tag);
        Action->SetCategory(Category);
        Action->SetActionList(ActionList1);
        return Action;
    };
    std::vector<TAction*> Made;
    for (const TChanActionDef& Def : ChanActionDefs)
        Made.push_back(Make(Def.Name, Def.Caption, Def.Tag, "ChanActions"));
    Channel = Made[0];
    ChPlus = Made[1];
    ChMinus = Made[2];
    ChThru = Made[3];
    ChAll = Made[4];
    ChInvert = Made[5];
    ChLevel = Made[6];
    ChPlusPros = Made[7];
    ChMinPros = Made[8];
    ChthruIF = Made[9];
    // Display actions get their own category; that is how ActionList1Execute separates them from
    // channel actions with the same tag.
    D_Percent = Make("D_Percent", "Percent", FormatPercent, "LevelDisplay");
    D_Decimal = Make("D_Decimal", "Decimal", FormatDecimal, "LevelDisplay");
    D_Hex = Make("D_Hex", "Hex", FormatHex, "LevelDisplay");
    for (TAction* Display : {D_Percent, D_Decimal, D_Hex})
        Display->SetGroupIndex(DisplayGroup);
}

void TChanFrame::BuildMenus()
{
    FormatMenu = New<TPopupMenu>(this);
    FormatMenu->SetName("FormatMenu");
    auto AddItem = [](TMenu* Menu, const char* Caption, intptr_t Tag) {
        auto* Item = New<TMenuItem>(Menu);
        Item->SetCaption(Caption);
        Item->SetTag(Tag);
        Menu->Items()->Add(Item);
        return Item;
    };
    ShowBars1 = AddItem(FormatMenu, "Show Bars", 0);
    // The item flips its own check, then hands the new state to the view.
    ShowBars1->OnClick = [this](TObject*) {
        ShowBars1->SetChecked(!ShowBars1->Checked());
        View->SetShowBars(ShowBars1->Checked());
    };
    Decimal1 = AddItem(FormatMenu, "Decimal", 0);
    Decimal1->SetAction(D_Decimal);
    Hex1 = AddItem(FormatMenu, "Hex", 0);
    Hex1->SetAction(D_Hex);
    Percent1 = AddItem(FormatMenu, "Percent", 0);
    Percent1->SetAction(D_Percent);
    for (TMenuItem* Item : {Decimal1, Hex1, Percent1}) {
        Item->SetRadioItem(true);
        Item->SetGroupIndex(DisplayGroup);
    }
    Numeric1 = AddItem(FormatMenu, "Numeric", LayoutNumeric);
    // The layout is read from the sender's tag, not fixed in the handler.
    Numeric1->OnClick = [this](TObject* Sender) {
        View->SetLayout(static_cast<int32_t>(As<TMenuItem>(Sender)->Tag()));
    };
    Packed1 = AddItem(FormatMenu, "Packed", LayoutPacked);
    // Its check follows the view's layout through SyncPackedCheck, even while the item is
    // disabled.
    Packed1->SetEnabled(false);
    Packed1->OnClick = [this](TObject*) { View->SetPacked(); };
    User1 = AddItem(FormatMenu, "User", 0);

    ChanViewmenu = New<TPopupMenu>(this);
    ChanViewmenu->SetName("ChanViewmenu");

    LevelMenu = New<TPopupMenu>(this);
    LevelMenu->SetName("LevelMenu");
    // Builds eleven items whose tag is the percentage. For example, 30 becomes caption "30%" with
    // tag 30, and LevelMenuClick then sends CMD_AtPercent 30; 0 and 100 are captioned "Off" and
    // "Full".
    for (int Percent = 0; Percent <= 100; Percent += 10) {
        const std::string Caption = Percent == 0 ? "Off" : Percent == 100 ? "Full" : std::to_string(Percent) + "%";
        TMenuItem* Item = AddItem(LevelMenu, Caption.c_str(), Percent);
        Item->OnClick = [this](TObject* Sender) { LevelMenuClick(Sender); };
    }
}

void TChanFrame::AfterConstruction()
{
    // Done here rather than in the constructor so the virtual call reaches a derived frame's
    // override. The view starts with no collection.
    View = CreateChannelView(nullptr);
    View->SetShowHint(true);
    View->SetAnchors({akLeft, akTop, akRight, akBottom});
    View->SetParent(Chanviewbox);
    View->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { KeypadKeyDown(Sender, Key, Shift); };
    View->OnKeyPress = [this](TObject* Sender, char& Key) { KeypadKeyPress(Sender, Key); };
    View->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ViewMouseDown(Button, Shift, X, Y);
    };
    View->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ViewMouseUp(Button, Shift, X, Y);
    };
    View->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) { ViewMouseMove(Shift, X, Y); };
    View->OnLayoutChanged = [this](TObject*) { SyncPackedCheck(); };
    // The view shares the frame's popup handler, so a fade that ends over the view also suppresses
    // the menu.
    View->OnContextPopup = OnContextPopup;
    // Must precede SubscribeView; the destructor unsubscribes only when ViewSubscriptions is set.
    InitViewSubscriptions();
    SubscribeView(ViewSubscriptions, this, {OM_ChanActivate, OM_ChanSet, OM_ChanLevel});
    KeypadBox = ActiveInputBox ? ActiveInputBox : InpBox1;
    KeypadBox->Clear();
    // The view shows percent from the start; the display actions say so.
    SetFormat(View->Format());
    AddListener(this);
    // The frame and the vertical scroll bar forward keys to the view's handlers, so the keypad
    // works whichever control has focus.
    for (TWinControl* KeySource : {static_cast<TWinControl*>(this), static_cast<TWinControl*>(ScrollBar1)}) {
        KeySource->OnKeyDown = View->OnKeyDown;
        KeySource->OnKeyPress = View->OnKeyPress;
    }
    View->ResizeBitmap();
    inherited::AfterConstruction();
}

void TChanFrame::Loaded()
{
    inherited::Loaded();
    View->OnStartDrag = NoinputPanel->OnStartDrag;
    // In manual drag mode, a press on the view does not start a drag by itself.
    View->SetDragMode(dmManual);
}

void TChanFrame::NoinputPanelStartDrag(TObject*, TDragObject*& DragObject)
{
    // With no collection, DragObject is left unchanged and no drag object is made.
    if (TActiveColl* Coll = ActiveCollection())
        DragObject = New<TSDrag>(Coll, 0, FK_Text);
}

TChanFrame::~TChanFrame()
{
    // The timer is stopped first so no tick runs against a half-destroyed frame.
    Timer1->SetEnabled(false);
    if (ViewSubscriptions)
        UnsubscribeView(ViewSubscriptions, this);
    RemoveListener(this);
}

TChannelview* TChanFrame::CreateChannelView(TActiveColl* Coll)
{
    // The view gets both scroll bars and, as its starting area, the client rectangle of
    // Chanviewbox.
    auto* Result = New<TChannelview>(this, 0, HScrollBar, ScrollBar1, Coll, Chanviewbox->ClientRect(), this);
    Result->SetName("ChannelDisplay");
    return Result;
}

// ---- state ----

void TChanFrame::SetMonitorOnly(bool Value)
{
    // Returning on no change means the selection is cleared and the levels refreshed only on a
    // real switch.
    if (Value == FMonitorOnly)
        return;
    FMonitorOnly = Value;
    TrackPanel->SetVisible(!Value);
    if (KeypadBox == InpBox1)
        InpBox1->SetVisible(!Value);
    // The monitor refresh runs only in monitor-only mode.
    Timer1->SetEnabled(Value);
    if (TActiveColl* Coll = ActiveCollection())
        Coll->ClearSelection();
    View->RefreshLevels();
    // Setting this makes the first tick wait a full interval measured from the switch.
    FLastRefresh = Clock().MonotonicMs();
}

void TChanFrame::SetChannelCount(uint16_t Count)
{
    if (Count != View->ChannelCount())
        View->SetChannelCount(Count);
}

void TChanFrame::RefreshView()
{
    View->RefreshLevels();
    View->Invalidate();
}

void TChanFrame::SetLevelData(std::span<uint8_t> Levels)
{
    View->SetLevelData(Levels);
}

void TChanFrame::SetLevelReader(std::function<uint8_t(uint16_t)> Reader)
{
    View->SetLevelReader(std::move(Reader));
    // A new reader changes what the view shows, so the view is laid out again.
    View->Relayout(false, true);
}

void TChanFrame::SetLevelWriter(std::function<void(uint16_t, uint8_t)> Writer)
{
    View->SetLevelWriter(std::move(Writer));
}

void TChanFrame::SetFormat(int Value)
{
    View->SetFormat(Value);
    // Checks the action whose tag matches; the group index unchecks the others. A value matching
    // no tag leaves the checks as they were.
    for (TAction* Display : {D_Decimal, D_Hex, D_Percent})
        if (Display->Tag() == Value)
            Display->SetChecked(true);
}

TActiveColl* TChanFrame::ActiveCollection() const
{
    return View->ActiveCollection();
}

int32_t TChanFrame::KeypadNumber()
{
    return KeypadBox->AsInteger(false);
}

void TChanFrame::ShowKeypad(bool Value)
{
    if (KeypadBox == InpBox1)
        InpBox1->SetVisible(Value);
}

void TChanFrame::CallBindingHook()
{
    Fire(FBindingHook, this);
}

void TChanFrame::SetJoyPos(int Value)
{
    // Out-of-range values are pinned to the ends, so 300 becomes 255.
    FJoyPos = std::clamp(Value, -255, 255);
    Joy->Invalidate();
}

void TChanFrame::ShowChannelNumber(uint16_t Channel)
{
    MouseOverView->SetCaption(Channel == 0 ? std::string() : std::to_string(Channel));
    SetHint("");
}

// ---- keys and actions ----

void TChanFrame::KeypadKeyDown(TObject*, uint16_t& Key, TShiftState Shift)
{
    // The input box sees the key first; a Key of 0 means it consumed the key. While the box is
    // hidden, no shortcut fires.
    KeypadBox->KeyDown(Key, Shift);
    if (Key == 0 || !KeypadBox->Visible())
        return;
    const bool ShiftOnly = Shift.Contains(ssShift);
    TAction* Action = nullptr;
    switch (Key) {
    // Outside layout edit, the function returns with Key untouched, so Delete goes on to other
    // handlers.
    case VK_DELETE:
        if (!View->LayoutEdit())
            return;
        View->DeleteSelectedObjects();
        break;
    case 'A':
        if (WithoutModifiers(Shift))
            Action = ChAll;
        break;
    case 'C': Action = Channel; break;
    case 'T':
        if (WithoutModifiers(Shift))
            Action = ChThru;
        break;
    // Shift+numpad * sends minus; without Shift it sends plus.
    case VK_MULTIPLY: Action = ShiftOnly ? ChMinus : ChPlus; break;
    case VK_ADD:
        if (!ShiftOnly)
            Action = ChLevel;
        break;
    case 'L': Action = ChLevel; break;
    case VK_SUBTRACT: Action = Channel; break;
    case VK_DIVIDE: Action = ShiftOnly ? ChAll : ChThru; break;
    // Any other key is left untouched for later handlers.
    default: return;
    }
    // Reached by every listed key, including A and T with modifiers held, which are swallowed
    // without an action.
    Key = 0;
    if (Action)
        Action->Execute();
}

void TChanFrame::KeypadKeyPress(TObject*, char& Key)
{
    KeypadBox->KeyPress(Key);
}

void TChanFrame::ActionList1Execute(TBasicAction* Action, bool& Handled)
{
    Handled = true;
    // Handled is set first, so the list never falls back to the action's own handler.
    if (As<TContainedAction>(Action)->Category() != "ChanActions") {
        SetFormat(static_cast<int>(Action->Tag()));
        return;
    }
    const TChanActionDef* Def = ChanActionOf(Action->Tag());
    if (!Def)
        return;
    ShowKeypad(true);
    if (Def->Tag == TagLevel)
        LevelAction();
    else
        SendCommand(Def->Command, KeypadNumber());
    // The entry is consumed after the command is sent, so the next number starts fresh.
    KeypadBox->Consume();
}

// "@": a number ending in a point is a level, else a percentage.
void TChanFrame::LevelAction()
{
    // For example, "128." sends CMD_AtLevel 128, "50" sends CMD_AtPercent 50, and "150" beeps.
    // "300." fails the level test and beeps at the percent test. A negative number becomes huge
    // when cast to unsigned, so it also beeps.
    const int32_t N = KeypadNumber();
    if (KeypadBox->EndsWithPoint() && N < 256)
        SendCommand(CMD_AtLevel, N);
    else if (static_cast<uint32_t>(N) > 100)
        DialogService().Beep(MB_OK);
    else
        SendCommand(CMD_AtPercent, N);
}

void TChanFrame::SendCommand(uint16_t Code, int32_t Arg)
{
    TActiveColl* Coll = ActiveCollection();
    // With no collection, the command is dropped silently.
    if (!Coll)
        return;
    TCmdMessage Msg;
    SendCmdMessage(Msg, Coll, OM_Command, 1, Code, Arg);
}

void TChanFrame::LevelMenuClick(TObject* Sender)
{
    SendCommand(CMD_AtPercent, static_cast<int32_t>(As<TMenuItem>(Sender)->Tag()));
}

void TChanFrame::RotateLevels(int32_t Steps, bool Forward)
{
    TActiveColl* Coll = ActiveCollection();
    // With fewer than two channels there is nothing to rotate.
    if (!Coll || Coll->Count() < 2)
        return;
    const int32_t Count = Coll->Count();
    // Normalizes S into 0..Count-1. With Count 4, Steps -1 gives 3 and Steps 6 gives 2.
    const int32_t S = ((Steps % Count) + Count) % Count;
    std::vector<uint16_t> Channels;
    std::vector<uint8_t> Levels;
    // Every level is read before any is written, so the writes cannot feed later reads.
    for (const TChanEntry& Entry : Coll->Entries()) {
        Channels.push_back(Entry.Channel);
        Levels.push_back(Coll->GetLevel(Entry.Channel));
    }
    for (int32_t I = 0; I < Count; ++I) {
        // Forward moves entry I's level to entry I+S. For example, levels [10,20,30] with S=1
        // become [30,10,20]; backward sends each level S places the other way.
        const int32_t To = Forward ? (I + S) % Count : (I + Count - S) % Count;
        Coll->SetLevel(Channels[To], Levels[I]);
    }
    // Listeners are told once, after all writes.
    Coll->LevelsChanged();
}

void TChanFrame::RotateForwardClick(TObject*)
{
    RotateLevels(KeypadNumber(), true);
    KeypadBox->Consume();
}

void TChanFrame::RotateBackwardClick(TObject*)
{
    RotateLevels(KeypadNumber(), false);
    KeypadBox->Consume();
}

void TChanFrame::Timer1Timer(TObject*)
{
    // A hidden frame does not refresh even in monitor-only mode.
    if (!FMonitorOnly || !Showing())
        return;
    const uint64_t Now = Clock().MonotonicMs();
    // Guards against ticks that come early. With the 100 ms interval, a tick 99 ms after the last
    // refresh is skipped and the next one refreshes.
    if (Now - FLastRefresh < MonitorIntervalMs)
        return;
    FLastRefresh = Now;
    RefreshView();
}

void TChanFrame::EditComboChange(TObject* Sender)
{
    // Any other item turns monitor-only off.
    SetMonitorOnly(As<TCustomComboBox>(Sender)->ItemIndex() == 0);
}

void TChanFrame::BarEndDrag(TObject* Sender, TObject*, int, int)
{
    // Senders that are not windowed controls, and bars with no controls, are ignored.
    auto* Bar = dynamic_cast<TWinControl*>(Sender);
    if (!Bar || Bar->ControlCount() == 0)
        return;
    const TControl* Last = Bar->Controls(Bar->ControlCount() - 1);
    // Uses the control with the highest index, not necessarily the rightmost one.
    Bar->SetClientWidth(Last->Left() + Last->Width());
}

// ---- mouse ----

void TChanFrame::ViewMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Each press starts with no fade: one whose release went to another window left its mark.
    FLevelDragging = false;
    // In monitor-only mode, the right button never reaches the view.
    if (Button == mbRight && FMonitorOnly)
        return;
    View->MouseDownAt(Button, Shift, X, Y);
}

void TChanFrame::ViewMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    View->MouseUpAt(Button, Shift, X, Y);
    // Cleared after the view has handled the release.
    FLevelDragging = false;
}

void TChanFrame::ViewMouseMove(TShiftState Shift, int X, int Y)
{
    // A true result means the view is fading levels. The flag makes the popup handler swallow the
    // menu, and the channel label is not updated during the fade.
    if (View->MouseMoveAt(Shift, X, Y)) {
        FLevelDragging = true;
        return;
    }
    // FLastMouse starts at (-1,-1), so the first move always updates the label.
    if (TPoint{X, Y} == FLastMouse)
        return;
    ShowChannelNumber(View->ChannelAtPoint(X, Y, false));
    FLastMouse = TPoint{X, Y};
}

// ---- display ----

void TChanFrame::JoyPaint()
{
    TCanvas* Canvas = Joy->Canvas();
    const int W = Joy->Width();
    const int H = Joy->Height();
    Canvas->Brush()->SetColor(Joy->Color());
    Canvas->FillRect({0, 0, W, H});
    // At zero, only the background is drawn.
    if (FJoyPos == 0)
        return;
    const int Middle = static_cast<int>(std::nearbyint(H / 2.0));
    // Maps -255..255 onto the full height. With H=100, 255 gives End 0 and a bar over rows 0..50;
    // -255 gives End 100 and a bar over rows 50..100.
    const int End = static_cast<int>(std::nearbyint(H / 2.0 - H * FJoyPos / 510.0));
    Canvas->Brush()->SetColor(FJoyPos > 0 ? JoyUpColor : JoyDownColor);
    Canvas->FillRect({0, std::min(Middle, End), W - 1, std::max(Middle, End)});
}

// The first visible row stays on top.
void TChanFrame::ChanviewboxResize()
{
    if (!View)
        return;
    View->ResizeBitmap();
    // Records the top cell's position before the relayout moves the cells.
    TVXyObject* Top = View->CurrentCells()->FindAt(View->ScrollX(), View->ScrollY(), false);
    const int TopY = Top ? Top->Top : 0;
    View->Relayout(false, true);
    // Scrolls back so that same cell stays at the top after the relayout.
    View->ScrollTo(TPoint{View->ScrollX(), TopY});
}

void TChanFrame::SyncPackedCheck()
{
    Packed1->SetChecked(View->Layout() == LayoutPacked);
}

void TChanFrame::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_ChanActivate: {
        auto* Coll = dynamic_cast<TActiveColl*>(static_cast<TChanMessage&>(Message).Obj);
        // Uses ActiveViewColor only when the message names this view's own collection; any other
        // collection, or none, gives 0.
        View->SetColor(Coll && Coll == ActiveCollection() ? ActiveViewColor : 0);
        ShowChannelNumber(Coll ? Coll->Current() : 0);
        return;
    }
    // Consumed here, so the message never reaches the inherited handler.
    case OM_ChanSet: return;
    case OM_ChanLevel:
        if (TActiveColl* Coll = ActiveCollection())
            SetJoyPos(Coll->WheelPos());
        return;
    default: break;
    }
    // The object broadcasts are not the frame's business while the object system runs.
    if (IsBroadcastObjMessage(Message.Msg) && !ObjSystemClosed)
        return;
    // Anything not handled above goes to the inherited handler.
    inherited::Dispatch(Message);
}
