/*
 * A form base class that can be skinned, kept on top and made dockable, with both switches offered
 * in the window's system menu and, while a skin is active, in the skin provider's system menu.
 * Menu items and switches share FUpdateCount: while it is above zero the items' clicks do nothing,
 * so setting a mark never starts the switch again. One timer serves both the alpha fade and the
 * one-shot width nudge after showing; StartNudgeTimer swaps its handler. SaveLayout writes
 * position, size, flags and the props frame's description as comma text, which LoadLayout reads
 * back and keeps on the desktop. Dispatch routes commands, system commands, skin broadcasts, mouse
 * activation and wheel messages.
 */
#include "kelbox/screens/NoNameForm.h"

#include <algorithm>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSkinUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "browser/Browser.h"
#include "browser/PropertiesFrame.h"
#include "browser/ToolWindows.h"
#include "platform/ControlMessages.h"
#include "platform/Timer.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/DragDrop.h"
#include "tarnobject/core/SConstants.h"

namespace {

// Alpha added per fade tick; from 0, five ticks reach 255 (5 × 51), about 200 ms at the 40 ms
// interval.
constexpr int FadeStep = 51;
// Interval of the one-shot width nudge.
constexpr int NudgeInterval = 10;
// Width and height used when the layout has no readable value.
constexpr int DefaultSize = 200;

// A tree that shows a browser's objects, whose own colours and font a skin may keep.
TTarnBrowser* BrowserOfTree(TComponent* Item)
{
    auto* Tree = dynamic_cast<TBaseDataTree*>(Item);
    // Only a data tree whose direct parent is a browser counts; any other item gives null.
    return Tree ? dynamic_cast<TTarnBrowser*>(Tree->Parent()) : nullptr;
}

// A missing key or a non-integer value gives Default; "Width=abc" gives 200.
int LayoutInteger(TStrings* Strings, const char* Key, int Default)
{
    int32_t Value;
    return TryStrToInt(Strings->Values(Key), Value) ? Value : Default;
}

}  // namespace

TNoNameWindow::TNoNameWindow(TComponent* AOwner) : TForm(AOwner)
{
    SetClientSize(528, 345);
    SetPosition(poDefault);
    SetShowHint(true);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);
    OnActivate = [this](TObject*) { FormActivate(); };
    OnClose = [this](TObject*, TCloseAction& Action) { FormClose(Action); };
    OnStartDock = [this](TObject*, TDragDockObject*& DragObject) { DragObject = New<TDragDockObjectEx>(this); };

    kSkinProvider1 = New<TkSkinProvider>(this);
    kSkinProvider1->SetUseGlobalColor(false);
    kSkinProvider1->SetMakeSkinMenu(false);
    kSkinProvider1->OnSkinItem = [this](TComponent* Item, bool& CanBeAdded, std::string&) {
        SkinItem(Item, CanBeAdded);
    };
    kSkinProvider1->OnSetSkinPropsEvent = [this](TComponent* Item, TkCommonData* Data) { SetSkinProps(Item, Data); };

    // Off until a fade is started; the nudge later reuses this timer with another handler.
    FadeTimer = New<TTimer>(this);
    FadeTimer->SetEnabled(false);
    FadeTimer->SetInterval(40);
    FadeTimer->OnTimer = [this](TObject*) { FadeTimerTimer(); };

    // The handle is made here so that UpdateSkinMenu's system-menu work is not skipped, as
    // UpdateSystemMenu returns without a handle.
    HandleNeeded();
    FDockable = false;
    SetDragKind(dkDrag);
    UpdateSkinMenu();
}

void TNoNameWindow::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // Only a top-level window that is neither modal nor in dialog mode gets its own taskbar
    // button.
    if (!DialogMode && !FormState().Contains(fsModal) && !Parent())
        GiveOwnTaskBarButton(Params);
}

// A window made again, as docking and floating make it, comes with the system's own menu:
// the two switches join it again with their marks.
void TNoNameWindow::CreateWnd()
{
    inherited::CreateWnd();
    UpdateSystemMenu();
}

void TNoNameWindow::Loaded()
{
    inherited::Loaded();
    // A derived window built dockable (DragKind dkDock) starts dockable, its menus with it.
    SetDockable(DragKind() == dkDock);
}

void TNoNameWindow::SetStayOnTop(bool Value)
{
    SetFormStyle(Value ? fsStayOnTop : fsNormal);
    // Raised while the mark is set, so the item's click handler ignores anything the change sets
    // off.
    ++FUpdateCount;
    if (StayOnTopItem)
        StayOnTopItem->SetChecked(Value);
    else
        UpdateSkinMenu();
    --FUpdateCount;
}

void TNoNameWindow::SetDockable(bool Value)
{
    ++FUpdateCount;
    try {
        // With DockingLocked set the window never becomes dockable, whatever Value asks.
        FDockable = !DockingLocked && Value;
        SetDragKind(FDockable ? dkDock : dkDrag);
        if (DockableItem)
            DockableItem->SetChecked(FDockable);
        else
            UpdateSkinMenu();
    } catch (...) {
        // The switch stays as far as it got; the window goes on.
    }
    --FUpdateCount;
}

TPropsFrame* TNoNameWindow::GetPropsFrame() const
{
    // A props frame counts only when it is the window's single control.
    return ControlCount() == 1 ? dynamic_cast<TPropsFrame*>(Controls(0)) : nullptr;
}

void TNoNameWindow::UpdateSkinMenu()
{
    ++FUpdateCount;
    if (SkinActive())
        AddSkinMenuItems();
    UpdateSystemMenu();
    --FUpdateCount;
}

bool TNoNameWindow::SkinActive() const
{
    TkSkinManager* Manager = kSkinProvider1->SkinData()->GetSkinManager();
    // Needs a skin manager that is active and a system menu on the provider; otherwise the skin
    // items are not built.
    return Manager && Manager->Active() && kSkinProvider1->SystemMenu();
}

void TNoNameWindow::AddSkinMenuItems()
{
    TMenuItem* Items = kSkinProvider1->SystemMenu()->Items();
    if (!StayOnTopItem) {
        StayOnTopItem = New<TMenuItem>(this);
        StayOnTopItem->SetCaption("Stay On Top");
        StayOnTopItem->SetName("StayOnTop1");
        // The item stands for the window menu's command, which the skinned menu then does not copy.
        StayOnTopItem->SetTag(SC_StayOnTop);
        // A window already on top when the skin came shows it at once.
        StayOnTopItem->SetChecked(IsStayOnTop());
        // The click goes through WM_SYSCOMMAND, so Dispatch's SysCommand does the toggle, as the
        // window menu's item would.
        StayOnTopItem->OnClick = [this](TObject*) {
            if (FUpdateCount == 0)
                Perform(WM_SYSCOMMAND, SC_StayOnTop, 0);
        };
        Items->Insert(0, StayOnTopItem);
    }
    if (!DockableItem) {
        DockableItem = New<TMenuItem>(this);
        DockableItem->SetCaption("Dockable");
        DockableItem->SetName("Dockable1");
        DockableItem->SetTag(SC_Dockable);
        DockableItem->SetChecked(FDockable);
        DockableItem->OnClick = [this](TObject*) {
            if (FUpdateCount == 0)
                SetDockable(!FDockable);
        };
        // When both items are new, the menu starts Dockable, line, Stay On Top, because each went
        // in at 0.
        Items->Insert(0, DockableItem);
        // A line below it: the one already there, or a new one.
        if (Items->Count() > 1 && Items->Items(1)->IsLine()) {
            Items->Items(1)->SetVisible(true);
        } else {
            auto* Line = New<TMenuItem>(this);
            Line->SetCaption("-");
            Items->Insert(1, Line);
        }
    }
}

void TNoNameWindow::UpdateSystemMenu()
{
    if (!HandleAllocated())
        return;
    // The stay-on-top item is always kept; the dockable one only while docking is not locked.
    SetSystemMenuItem(SC_StayOnTop, "Stay on top", IsStayOnTop());
    if (!DockingLocked)
        SetSystemMenuItem(SC_Dockable, "Dockable", FDockable);
}

void TNoNameWindow::SetSystemMenuItem(uint32_t Id, const std::string& Caption, bool Checked)
{
    HMENU Menu = GetSystemMenu(Handle(), FALSE);
    const UINT Check = MF_BYCOMMAND | (Checked ? MF_CHECKED : MF_UNCHECKED);
    // CheckMenuItem returns -1 only when no item has that command; an existing item just gets its
    // mark, so repeated calls never add it twice.
    if (CheckMenuItem(Menu, Id, Check) != static_cast<DWORD>(-1))
        return;
    // A writable copy, as dwTypeData takes a non-const pointer.
    std::string Text = Caption;
    MENUITEMINFOA Info{};
    Info.cbSize = sizeof Info;
    Info.fMask = MIIM_ID | MIIM_TYPE;
    Info.fType = MFT_STRING;
    Info.wID = Id;
    Info.dwTypeData = Text.data();
    // By command: before the item whose command is 0, the separator of a standard menu.
    InsertMenuItemA(Menu, 0, FALSE, &Info);
    // A newly inserted item gets its mark only after insertion.
    CheckMenuItem(Menu, Id, Check);
}

void TNoNameWindow::BroadcastToChildren(TWinControl* Control, TMessage& Message)
{
    // Depth first, children in reverse order; each windowed child gets the message before its own
    // children, and a non-windowed control is skipped together with its children.
    for (int I = Control->ControlCount() - 1; I >= 0; --I) {
        auto* Child = dynamic_cast<TWinControl*>(Control->Controls(I));
        if (!Child)
            continue;
        SendMessageA(Child->Handle(), Message.Msg, Message.WParam, Message.LParam);
        BroadcastToChildren(Child, Message);
    }
}

void TNoNameWindow::FormActivate()
{
    BroadcastFormActivated(this);
}

void TNoNameWindow::FormClose(TCloseAction& Action)
{
    // Unless KeepOnClose is set, closing frees the window.
    if (!KeepOnClose)
        Action = caFree;
}

void TNoNameWindow::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Only removals concern the cached menu items.
    if (Operation != opRemove)
        return;
    // The provider's menu may be built anew, and its items with it.
    if (AComponent == StayOnTopItem)
        StayOnTopItem = nullptr;
    if (AComponent == DockableItem)
        DockableItem = nullptr;
}

void TNoNameWindow::DoDock(TWinControl* NewDockSite, TRect& ARect)
{
    inherited::DoDock(NewDockSite, ARect);
    // Docking into a site makes the window dockable; undocking only refreshes the menus.
    if (NewDockSite)
        SetDockable(true);
    else
        UpdateSkinMenu();
}

void TNoNameWindow::DoShow()
{
    inherited::DoShow();
    // The nudge runs only for a docked window outside dialog mode.
    if (!DialogMode && !Floating())
        StartNudgeTimer();
}

void TNoNameWindow::StartNudgeTimer()
{
    // From here the timer runs the nudge, not the fade.
    FadeTimer->OnTimer = [this](TObject*) { NudgeWidth(); };
    FadeTimer->SetInterval(NudgeInterval);
    FadeTimer->SetEnabled(true);
}

void TNoNameWindow::NudgeWidth()
{
    // One pixel more makes the dock site lay the window out again.
    FadeTimer->SetEnabled(false);
    SetWidth(Width() + 1);
}

void TNoNameWindow::FadeTimerTimer()
{
    // Capped at 255; from 0 the values go 51, 102, 153, 204, 255, and at 255 the timer stops and
    // blending is turned off.
    const int Value = std::min(AlphaBlendValue() + FadeStep, 255);
    SetAlphaBlendValue(static_cast<uint8_t>(Value));
    if (Value == 255) {
        FadeTimer->SetEnabled(false);
        SetAlphaBlend(false);
    }
}

void TNoNameWindow::SkinItem(TComponent* Item, bool& CanBeAdded)
{
    // Browser trees are always skinned; a control named ChanViewBox, in any case, never is; other
    // items keep the provider's choice.
    if (BrowserOfTree(Item))
        CanBeAdded = true;
    else if (SameText(Item->Name(), "ChanViewBox"))
        CanBeAdded = false;
}

void TNoNameWindow::SetSkinProps(TComponent* Item, TkCommonData* Data)
{
    if (TTarnBrowser* Browser = BrowserOfTree(Item)) {
        // The browser's own flags decide whether the skin keeps the tree's colour and font.
        Data->SetCustomColor(Browser->DoNotSkinColor());
        Data->SetCustomFont(Browser->DoNotSkinFont());
    }
}

void TNoNameWindow::SaveLayout(std::string& Text)
{
    TPoint TopLeft{Left(), Top()};
    if (TWinControl* Site = HostDockSite())
        TopLeft = Site->ClientToScreen(TopLeft);
    TStringList List;
    List.SetValue("Left", IntToStr(TopLeft.X));
    List.SetValue("Top", IntToStr(TopLeft.Y));
    List.SetValue("Width", IntToStr(Width()));
    List.SetValue("Height", IntToStr(Height()));
    List.SetValue("Visible", BoolToIniText(Visible()));
    // Floating is written as true exactly when there is no host dock site.
    List.SetValue("Floating", BoolToIniText(!HostDockSite()));
    List.SetValue("ClassName", ClassName());
    List.SetValue("NoSelOnClick", BoolToIniText(FNoSelOnClick));
    if (TPropsFrame* Frame = GetPropsFrame()) {
        std::string Description;
        Frame->GetDescription(Description);
        List.SetValue("PropsFrame", Description);
    }
    // All pairs become one comma text, read back key by key in LoadLayout.
    Text = List.CommaText();
}

void TNoNameWindow::LoadLayout(TStrings* Strings, intptr_t Value)
{
    // The size stays between the system's smallest window and the virtual desktop, and a
    // window wholly off the desktop comes back onto it.
    const TRect Desktop(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                        GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                        GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // Clamped between the smallest tracking size and the desktop: with a smallest width of 112, a
    // stored 50 gives 112, and 99999 gives the desktop width. The max keeps the upper bound from
    // falling below the lower one.
    const int W = std::clamp(LayoutInteger(Strings, "Width", DefaultSize), GetSystemMetrics(SM_CXMINTRACK),
                             std::max<int>(Desktop.Width(), GetSystemMetrics(SM_CXMINTRACK)));
    const int H = std::clamp(LayoutInteger(Strings, "Height", DefaultSize), GetSystemMetrics(SM_CYMINTRACK),
                             std::max<int>(Desktop.Height(), GetSystemMetrics(SM_CYMINTRACK)));
    int L = LayoutInteger(Strings, "Left", 0);
    int T = LayoutInteger(Strings, "Top", 0);
    // Only a window wholly off the desktop moves; one partly visible stays. On a desktop 0 to 1920
    // wide, Left 2000 with Width 300 becomes 1620.
    if (L >= Desktop.Right || L + W <= Desktop.Left || T >= Desktop.Bottom || T + H <= Desktop.Top) {
        L = std::clamp(L, static_cast<int>(Desktop.Left), static_cast<int>(Desktop.Right) - W);
        T = std::clamp(T, static_cast<int>(Desktop.Top), static_cast<int>(Desktop.Bottom) - H);
    }
    SetBounds(L, T, W, H);
    // A missing or unreadable value leaves FNoSelOnClick as it was.
    bool NoSel;
    if (TryStrToBool(Strings->Values("NoSelOnClick"), NoSel))
        FNoSelOnClick = NoSel;
    const std::string Description = Strings->Values("PropsFrame");
    if (Description.empty())
        return;
    TStringList List;
    List.SetCommaText(Description);
    // The frame is built again from its description, Value passed through, and fills the client
    // area.
    if (TPropsFrame* Frame = CreateFrameFromDescription(this, &List, Value)) {
        Frame->SetAlign(alClient);
        Frame->SetParent(this);
    }
}

void TNoNameWindow::Command(TMessage& Message)
{
    auto& Cmd = static_cast<TCmdMessage&>(Message);
    // Commands of any other kind are left alone.
    if (Cmd.Kind != 1)
        return;
    switch (Cmd.Code) {
    case CMD_CloseWindow:
        // Only a floating window without CloseLocked closes, but the command is marked done in
        // every case.
        if (Floating() && !CloseLocked) {
            SetModalResult(mrCancel);
            Close();
        }
        CommandDone(Cmd, this);
        break;
    case CMD_ToggleMaximize:
        if (Floating())
            SetWindowState(WindowState() == wsNormal ? wsMaximized : wsNormal);
        CommandDone(Cmd, this);
        break;
    default:
        // A CommandCode of 0 never matches; in dialog mode the matching command ends the dialog
        // with mrOk.
        if (CommandCode != 0 && Cmd.Code == CommandCode && DialogMode) {
            SetModalResult(mrOk);
            CommandDone(Cmd, this);
        }
        break;
    }
}

void TNoNameWindow::SysCommand(uint32_t Command)
{
    if (Command == SC_StayOnTop)
        SetStayOnTop(!IsStayOnTop());
    else if (Command == SC_Dockable)
        SetDockable(!FDockable);
}

void TNoNameWindow::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_Command: Command(Message); break;
    case OM_ChildBroadcast:
        // The message is retagged before it goes to every windowed descendant, and the caller's
        // message keeps the new tag afterwards.
        Message.Msg = SM_SKINCMD;
        BroadcastToChildren(this, Message);
        break;
    case OM_RefreshSkin:
        // A visible window in dialog mode runs its show steps again on a skin refresh.
        if (Visible() && DialogMode)
            DoShow();
        break;
    case WM_SYSCOMMAND:
        // Default handling first, then the two own commands toggle their switches.
        inherited::Dispatch(Message);
        SysCommand(TWMSysCommand{Message}.CmdType());
        break;
    case WM_MOUSEACTIVATE:
        inherited::Dispatch(Message);
        // With NoSelOnClick set, a click does not activate the window.
        if (FNoSelOnClick)
            Message.Result = MA_NOACTIVATE;
        break;
    case CM_MOUSEWHEEL:
        // The window's own handling when the message came back here or no control is there.
        if (!ForwardWheel(Message, FWheelForwarding))
            inherited::Dispatch(Message);
        break;
    default: inherited::Dispatch(Message); break;
    }
}

void InitNoNameForm()
{
    // The class is registered at most once; later calls return at once.
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    RegisterClassByName(TNoNameWindow::StaticClass());
}
