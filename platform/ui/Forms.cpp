#include "platform/ui/Forms.h"

#include <algorithm>
#include <utility>

#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/WindowParts.h"

// The modal results are declared without the platform's headers; they must stay its ids.
static_assert(mrOk == IDOK && mrCancel == IDCANCEL && mrAbort == IDABORT && mrRetry == IDRETRY &&
              mrIgnore == IDIGNORE && mrYes == IDYES && mrNo == IDNO);

TScreen* Screen = nullptr;

namespace {
// The screen lives as long as the program.
struct TScreenHolder {
    TScreenHolder() { Screen = New<TScreen>(nullptr); }
    ~TScreenHolder() { FreeAndNil(Screen); }
} ScreenHolder;

// The control's window, or a window inside it (a combo box's edit), has the keyboard.
bool HoldsWindowFocus(TWinControl* Control)
{
    HWND Focus = GetFocus();
    return Focus && (Focus == Control->Handle() || IsChild(Control->Handle(), Focus));
}

bool IsMDIChildWindow(HWND Wnd)
{
    return (GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
}

// The client of an MDI form whose new window takes back the children put away with its old
// one: they go back there, whichever MDI form the others are made in.
HWND RefilledClient = nullptr;

// The client window MDI children are made in: the main form's when it is an MDI form,
// else the most recently active MDI form's; none without an MDI form.
HWND MDIClientForChildren()
{
    if (RefilledClient)
        return RefilledClient;
    auto ClientOf = [](TCustomForm* Form) -> HWND {
        if (!Form || Form->FormStyle() != fsMDIForm)
            return nullptr;
        Form->HandleNeeded();
        return Form->ClientHandle();
    };
    if (HWND Client = ClientOf(Application ? Application->MainForm() : nullptr))
        return Client;
    for (int I = 0; Screen && I < Screen->CustomFormCount(); ++I)
        if (HWND Client = ClientOf(Screen->CustomForms(I)))
            return Client;
    return nullptr;
}

bool IsBuildRoot(TComponent* Component)
{
    return dynamic_cast<TCustomForm*>(Component) || dynamic_cast<TCustomFrame*>(Component) ||
           dynamic_cast<TDataModule*>(Component);
}

TRect WindowRectOf(HWND Wnd)
{
    RECT R;
    GetWindowRect(Wnd, &R);
    return {R.left, R.top, R.right, R.bottom};
}

// While a modal form runs, the other windows of the thread take no input.
std::vector<HWND> DisableTaskWindows(HWND Except)
{
    struct TContext {
        HWND Except;
        std::vector<HWND> Disabled;
    } Context{Except, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Wnd, LPARAM Data) -> BOOL {
            auto* C = reinterpret_cast<TContext*>(Data);
            if (Wnd != C->Except && IsWindowVisible(Wnd) && IsWindowEnabled(Wnd)) {
                EnableWindow(Wnd, FALSE);
                C->Disabled.push_back(Wnd);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&Context));
    return Context.Disabled;
}

void EnableTaskWindows(const std::vector<HWND>& Windows)
{
    for (HWND Wnd : Windows)
        if (IsWindow(Wnd))
            EnableWindow(Wnd, TRUE);
}

void LoadSystemFont(TFont* Font, const LOGFONTA& Log)
{
    HFONT Handle = CreateFontIndirectA(&Log);
    Font->SetHandle(Handle);
    DeleteObject(Handle);
}
}

TMainMenuSupport& MainMenuSupport()
{
    static TMainMenuSupport Support;
    return Support;
}

void FinishBuilding(TComponent* Root)
{
    // A component made by Loaded of another one is not part of the build; the list is
    // taken first. A component's Loaded may run the caller's code (a handler it asks as it
    // takes its settings), which may free a component built after it, or the root with all
    // of them: a freed component is passed over, and a freed root ends the build with the
    // silent exception, so that neither the root's construction nor the code that made it
    // touches the freed root.
    const TLifeFlag::TWatch RootAlive = Root->LifeWatch();
    std::vector<std::pair<TComponent*, TLifeFlag::TWatch>> Built;
    for (int I = 0; I < Root->ComponentCount(); ++I)
        Built.emplace_back(Root->Components(I), Root->Components(I)->LifeWatch());
    for (const auto& [Component, Alive] : Built) {
        if (Alive() && !IsBuildRoot(Component))
            Component->Loaded();
        if (!RootAlive())
            throw EAbort("The component was freed while its build was finished");
    }
    Root->Loaded();
    if (!RootAlive())
        throw EAbort("The component was freed while its build was finished");
}

// ---------------------------------------------------------------------------------------
// TControlScrollBar

void TControlScrollBar::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TControlScrollBar*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    FIncrement = Other->FIncrement;
    FMargin = Other->FMargin;
    FVisible = Other->FVisible;
    SetRange(Other->FRange);
    SetPosition(Other->FPosition);
}

int TControlScrollBar::ClientSize()
{
    const TPoint Size = FControl->ScrolledClientSize();
    return FKind == sbHorizontal ? Size.X : Size.Y;
}

bool TControlScrollBar::IsScrollBarVisible()
{
    return FVisible && FRange > ClientSize();
}

void TControlScrollBar::SetPosition(int Value)
{
    int Limit = std::max(FRange - ClientSize(), 0);
    Value = std::clamp(Value, 0, Limit);
    if (Value == FPosition)
        return;
    int Delta = FPosition - Value;
    FPosition = Value;
    if (FKind == sbHorizontal)
        FControl->ScrollBy(Delta, 0);
    else
        FControl->ScrollBy(0, Delta);
    Update();
}

void TControlScrollBar::SetRange(int Value)
{
    FRange = std::max(Value, 0);
    FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool Value)
{
    FVisible = Value;
    FControl->UpdateScrollBars();
}

void TControlScrollBar::Update()
{
    if (!FControl->HandleAllocated())
        return;
    int Bar = FKind == sbHorizontal ? SB_HORZ : SB_VERT;
    SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = SIF_ALL;
    if (IsScrollBarVisible()) {
        Info.nMin = 0;
        Info.nMax = FRange - 1;
        Info.nPage = static_cast<UINT>(ClientSize());
        Info.nPos = FPosition;
    }
    SetScrollInfo(FControl->Handle(), Bar, &Info, TRUE);
    ShowScrollBar(FControl->Handle(), Bar, IsScrollBarVisible());
}

void TControlScrollBar::ScrollMessage(TWMScroll Message)
{
    int Page = std::max(ClientSize() * 3 / 4, 1);
    switch (Message.ScrollCode()) {
    case SB_LINEUP: SetPosition(FPosition - FIncrement); break;
    case SB_LINEDOWN: SetPosition(FPosition + FIncrement); break;
    case SB_PAGEUP: SetPosition(FPosition - Page); break;
    case SB_PAGEDOWN: SetPosition(FPosition + Page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_TRACKPOS;
        GetScrollInfo(FControl->Handle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, &Info);
        SetPosition(Info.nTrackPos);
        break;
    }
    case SB_TOP: SetPosition(0); break;
    case SB_BOTTOM: SetPosition(FRange); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// TScrollingWinControl

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner),
      FHorzScrollBar(New<TControlScrollBar>(this, sbHorizontal)),
      FVertScrollBar(New<TControlScrollBar>(this, sbVertical))
{
}

void TScrollingWinControl::SetAutoScroll(bool Value)
{
    if (FAutoScroll == Value)
        return;
    FAutoScroll = Value;
    if (!Value) {
        FHorzScrollBar->FRange = 0;
        FVertScrollBar->FRange = 0;
    }
    Realign();
}

void TScrollingWinControl::AdjustClientRect(TRect& Rect)
{
    // Aligned children fill the scrolled area, not only the visible part of it.
    Rect = Bounds(-FHorzScrollBar->FPosition, -FVertScrollBar->FPosition,
                  std::max(FHorzScrollBar->FRange, Rect.Width()), std::max(FVertScrollBar->FRange, Rect.Height()));
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    // A child's OnResize may free this control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::AlignControls(AControl, Rect);
    if (!Alive())
        return;
    if (FAutoScroll)
        CalcAutoRange();
    else
        UpdateScrollBars();
}

void TScrollingWinControl::CalcAutoRange()
{
    int Right = 0;
    int Bottom = 0;
    // A child that follows the area's width (aligned to the top, bottom, right or client,
    // or anchored to the right) gives no horizontal extent, and likewise for the height:
    // it takes the area's size, so counting it would keep the area as large as it once was.
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* Control = Controls(I);
        if (!Control->Visible())
            continue;
        const TAlign Align = Control->Align();
        const bool FollowsWidth = Align == alTop || Align == alBottom || Align == alRight || Align == alClient ||
                                  (Align == alNone && Control->Anchors().Contains(akRight));
        const bool FollowsHeight = Align == alLeft || Align == alRight || Align == alBottom || Align == alClient ||
                                   (Align == alNone && Control->Anchors().Contains(akBottom));
        if (!FollowsWidth)
            Right = std::max(Right, Control->Left() + Control->Width() + FHorzScrollBar->FPosition);
        if (!FollowsHeight)
            Bottom = std::max(Bottom, Control->Top() + Control->Height() + FVertScrollBar->FPosition);
    }
    FHorzScrollBar->FRange = Right + FHorzScrollBar->FMargin;
    FVertScrollBar->FRange = Bottom + FVertScrollBar->FMargin;
    UpdateScrollBars();
}

TPoint TScrollingWinControl::ScrolledClientSize()
{
    // Measured from the area without bars: the window's bars may not yet be those the ranges
    // call for, and a control without a window has none.
    const TRect Client = ClientRect();
    const int BarWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int BarHeight = GetSystemMetrics(SM_CYHSCROLL);
    int Width = Client.Width();
    int Height = Client.Height();
    if (HandleAllocated()) {
        const LONG_PTR Style = GetWindowLongPtrW(Handle(), GWL_STYLE);
        if (Style & WS_VSCROLL)
            Width += BarWidth;
        if (Style & WS_HSCROLL)
            Height += BarHeight;
    }
    // One bar shown narrows the area across the other, which may then need its bar too; the
    // second pass settles it.
    bool Horz = false;
    bool Vert = false;
    for (int Pass = 0; Pass < 2; ++Pass) {
        Horz = FHorzScrollBar->FVisible && FHorzScrollBar->FRange > Width - (Vert ? BarWidth : 0);
        Vert = FVertScrollBar->FVisible && FVertScrollBar->FRange > Height - (Horz ? BarHeight : 0);
    }
    return {std::max(Width - (Vert ? BarWidth : 0), 0), std::max(Height - (Horz ? BarHeight : 0), 0)};
}

void TScrollingWinControl::UpdateScrollBars()
{
    if (FUpdatingScrollBars)
        return;
    FUpdatingScrollBars = true;
    for (TControlScrollBar* Bar : {FHorzScrollBar.get(), FVertScrollBar.get()}) {
        int Limit = std::max(Bar->FRange - Bar->ClientSize(), 0);
        if (Bar->FPosition > Limit)
            Bar->SetPosition(Limit);
        Bar->Update();
    }
    FUpdatingScrollBars = false;
}

void TScrollingWinControl::CreateWnd()
{
    inherited::CreateWnd();
    UpdateScrollBars();
}

void TScrollingWinControl::ScrollInView(TControl* AControl)
{
    if (!AControl || !ContainsControl(AControl))
        return;
    TPoint TopLeft = ScreenToClient(AControl->ClientToScreen({0, 0}));
    TRect R = Bounds(TopLeft.X, TopLeft.Y, AControl->Width(), AControl->Height());
    TRect Client = ClientRect();
    if (R.Left < 0)
        FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + R.Left);
    else if (R.Right > Client.Right)
        FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + std::min(R.Right - Client.Right, R.Left));
    if (R.Top < 0)
        FVertScrollBar->SetPosition(FVertScrollBar->FPosition + R.Top);
    else if (R.Bottom > Client.Bottom)
        FVertScrollBar->SetPosition(FVertScrollBar->FPosition + std::min(R.Bottom - Client.Bottom, R.Top));
}

void TScrollingWinControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_HSCROLL:
        if (Message.LParam == 0)
            FHorzScrollBar->ScrollMessage(TWMScroll{Message});
        else
            inherited::Dispatch(Message);
        break;
    case WM_VSCROLL:
        if (Message.LParam == 0)
            FVertScrollBar->ScrollMessage(TWMScroll{Message});
        else
            inherited::Dispatch(Message);
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner)
    : TScrollingWinControl(AOwner), FIcon(New<TIcon>()), FCanvas(New<TControlCanvas>())
{
    BeginLoading();
    IncludeControlState(csCreating);
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetAutoScroll(false);
    SetVisible(false);
    SetParentFont(false);
    SetParentColor(false);
    SetParentShowHint(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    FCanvas->SetControl(this);
    FIcon->OnChange = [this](TObject*) { ApplyIcon(); };
    if (Screen)
        Screen->AddForm(this);
    if (Application)
        Application->EnsureVisualHooks();
}

TCustomForm::~TCustomForm()
{
    if (Screen)
        Screen->RemoveForm(this);
}

void TCustomForm::AfterConstruction()
{
    inherited::AfterConstruction();
    FinishBuilding(this);
    ExcludeControlState(csCreating);
    FFormState.Exclude(fsCreating);
    DoCreate();
    if (Visible())
        UpdateControlState();
}

void TCustomForm::BeforeDestruction()
{
    // Hiding, OnDestroy and the screen's report run the caller's handlers.
    LeaveOwner();
    Destroying();
    // A form freed by a handler of its own show or hide (OnShow, or OnResize at the size the
    // show gives it) is not hidden over again: its window goes with it.
    if (Visible() && HandleAllocated() && !FFormState.Contains(fsShowing))
        Hide();
    DoDestroy();
    if (Screen)
        Screen->RemoveForm(this);
    inherited::BeforeDestruction();
}

void TCustomForm::DoCreate()
{
    Fire(OnCreate, this);
}

void TCustomForm::DoDestroy()
{
    Fire(OnDestroy, this);
}

void TCustomForm::DoShow()
{
    Fire(OnShow, this);
}

void TCustomForm::DoHide()
{
    Fire(OnHide, this);
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    Fire(OnClose, this, Action);
}

void TCustomForm::Activate()
{
    Fire(OnActivate, this);
}

void TCustomForm::Deactivate()
{
    Fire(OnDeactivate, this);
}

void TCustomForm::Paint()
{
    Fire(OnPaint, this);
}

void TCustomForm::Show()
{
    // The show runs the form's handlers (OnShow, OnResize at its first size): one may free it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetVisible(true);
    if (!Alive() || !HandleAllocated())
        return;
    if (IsMDIChildWindow(Handle()))
        SendMessageA(::GetParent(Handle()), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Handle()), 0);
    else
        BringWindowToTop(Handle());
}

void TCustomForm::Hide()
{
    SetVisible(false);
}

void TCustomForm::Close()
{
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction Action = caHide;
    // A handler may free the form instead of asking for it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoClose(Action);
    if (!Alive() || Action == caNone)
        return;
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (Action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::Release()
{
    PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

bool TCustomForm::CloseQuery()
{
    return FireQuery(OnCloseQuery, this);
}

void TCustomForm::CloseModal()
{
    try {
        TCloseAction Action = caNone;
        if (CloseQuery()) {
            Action = caHide;
            DoClose(Action);
        }
        if (Action == caNone)
            FModalResult = mrNone;
        else if (Action == caFree)
            Release();
    } catch (...) {
        FModalResult = mrNone;
        if (Application)
            Application->HandleException(this);
    }
}

int TCustomForm::RunModalLoop()
{
    // A message the loop carries out may free the form (its owner's posted release).
    const TLifeFlag::TWatch Alive = LifeWatch();
    while (FModalResult == mrNone) {
        Application->HandleMessage();
        if (!Alive())
            return mrCancel;
        if (Application->Terminated())
            FModalResult = mrCancel;
    }
    return FModalResult;
}

int TCustomForm::ShowModal()
{
    if (DragControl())
        DragDone(false);
    if (Visible() || !Enabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    if (HWND Captured = GetCapture()) {
        SendMessageA(Captured, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    if (Application)
        Application->ModalStarted();
    FFormState.Include(fsModal);
    HWND WasActive = GetActiveWindow();
    std::vector<HWND> Disabled = DisableTaskWindows(Handle());
    // The loop carries out what waits, and the close's handlers run: either may free the
    // form (its owner freed). The other windows then come back all the same, and the form
    // answers Cancel without being touched.
    const TLifeFlag::TWatch Alive = LifeWatch();
    auto Restore = [&] {
        if (Alive())
            Hide();
        EnableTaskWindows(Disabled);
        if (WasActive && IsWindow(WasActive))
            SetActiveWindow(WasActive);
        if (Alive())
            FFormState.Exclude(fsModal);
        if (Application)
            Application->ModalFinished();
    };
    try {
        Show();
        SendMessageA(Handle(), CM_ACTIVATE, 0, 0);
        FModalResult = mrNone;
        do {
            int Answer = DialogService().ShowModal(this, [this] { return RunModalLoop(); });
            if (!Alive())
                break;
            // A service that answers nothing closes the form as Cancel does.
            FModalResult = Answer != mrNone ? Answer : mrCancel;
            if (Application && Application->Terminated())
                break;
            CloseModal();
        } while (Alive() && FModalResult == mrNone);
        if (Alive())
            SendMessageA(Handle(), CM_DEACTIVATE, 0, 0);
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
    return Alive() ? FModalResult : mrCancel;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value)
{
    if (FBorderIcons == Value)
        return;
    FBorderIcons = Value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value)
{
    if (FFormStyle == Value)
        return;
    // An MDI form or child lives in a window of another kind: it is made anew.
    const bool WindowKindChanges = FFormStyle == fsMDIForm || FFormStyle == fsMDIChild || Value == fsMDIForm ||
                                   Value == fsMDIChild;
    FFormStyle = Value;
    if (WindowKindChanges)
        RecreateWnd();
    ApplyStayOnTop();
}

void TCustomForm::ApplyStayOnTop()
{
    if (!HandleAllocated() || Parent() || FFormStyle == fsMDIChild)
        return;
    SetWindowPos(Handle(), FFormStyle == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState Value)
{
    if (FWindowState == Value)
        return;
    FWindowState = Value;
    if (!HandleAllocated() || !Showing())
        return;
    static const int Commands[] = {SW_RESTORE, SW_MINIMIZE, SW_SHOWMAXIMIZED};
    ShowWindow(Handle(), Commands[Value]);
}

void TCustomForm::SetAlphaBlend(bool Value)
{
    if (FAlphaBlend == Value)
        return;
    FAlphaBlend = Value;
    ApplyAlphaBlend();
}

void TCustomForm::SetAlphaBlendValue(uint8_t Value)
{
    if (FAlphaBlendValue == Value)
        return;
    FAlphaBlendValue = Value;
    ApplyAlphaBlend();
}

void TCustomForm::ApplyAlphaBlend()
{
    if (!HandleAllocated() || Parent())
        return;
    HWND Wnd = Handle();
    LONG ExStyle = GetWindowLongA(Wnd, GWL_EXSTYLE);
    if (FAlphaBlend) {
        SetWindowLongA(Wnd, GWL_EXSTYLE, ExStyle | WS_EX_LAYERED);
        SetLayeredWindowAttributes(Wnd, 0, FAlphaBlendValue, LWA_ALPHA);
    } else if (ExStyle & WS_EX_LAYERED) {
        SetWindowLongA(Wnd, GWL_EXSTYLE, ExStyle & ~WS_EX_LAYERED);
        RedrawWindow(Wnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void TCustomForm::ApplyIcon()
{
    if (!HandleAllocated())
        return;
    HICON Icon = FIcon->Handle();
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon));
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon));
}

void TCustomForm::SetMenu(TMainMenu* Value)
{
    if (FMenu == Value)
        return;
    const TMainMenuSupport& Support = MainMenuSupport();
    if (FMenu && Support.AsComponent)
        RemoveFreeNotification(Support.AsComponent(FMenu));
    FMenu = Value;
    if (FMenu && Support.AsComponent)
        FreeNotification(Support.AsComponent(FMenu));
    if (!HandleAllocated())
        return;
    if (IsMDIChildWindow(Handle())) {
        MergeMenuIntoParent(SendMessageA(GetParent(Handle()), WM_MDIGETACTIVE, 0, 0) ==
                            reinterpret_cast<LRESULT>(Handle()));
        return;
    }
    ::SetMenu(Handle(), FMenu && Support.Handle ? Support.Handle(FMenu) : nullptr);
    if (TForm* Child = ActiveMDIChild(); Child && FMenu && Support.Merge)
        Support.Merge(FMenu, Child->FMenu);
}

// A freed main menu takes its bar with it: the form stands as one made without a menu.
void TCustomForm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    const TMainMenuSupport& Support = MainMenuSupport();
    if (Operation != opRemove || !FMenu || !Support.AsComponent || Support.AsComponent(FMenu) != AComponent)
        return;
    FMenu = nullptr;
    // An MDI child's menu shows in its parent's bar, which the menu leaves as it goes.
    if (HandleAllocated() && !ComponentState().Contains(csDestroying) && !IsMDIChildWindow(Handle()))
        ::SetMenu(Handle(), nullptr);
}

void TCustomForm::MergeMenuIntoParent(bool Active)
{
    const TMainMenuSupport& Support = MainMenuSupport();
    HWND Client = HandleAllocated() && IsMDIChildWindow(Handle()) ? GetParent(Handle()) : nullptr;
    auto* Parent = Client ? dynamic_cast<TCustomForm*>(FindControl(GetParent(Client))) : nullptr;
    if (!Parent || !Parent->FMenu || !Support.Merge || !Support.Unmerge)
        return;
    if (Active)
        Support.Merge(Parent->FMenu, FMenu);
    else if (FMenu)
        Support.Unmerge(Parent->FMenu, FMenu);
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    if (!Parent() && !ParentWindow()) {
        Params.WndParent = Application ? Application->Handle() : nullptr;
        Params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
    }
    Params.WindowClass.style = CS_DBLCLKS;
    Params.Style &= ~(WS_POPUP | WS_CAPTION | WS_BORDER | WS_THICKFRAME | WS_DLGFRAME | DS_MODALFRAME);
    TFormBorderStyle Style = FBorderStyle;
    if (Parent() && Style != bsNone)
        Style = bsSingle;
    switch (Style) {
    case bsNone:
        if (!Parent() && !ParentWindow())
            Params.Style |= WS_POPUP;
        break;
    case bsSingle:
    case bsToolWindow: Params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        Params.WindowClass.style |= CS_SAVEBITS | CS_BYTEALIGNWINDOW;
        break;
    }
    if (Style == bsToolWindow || Style == bsSizeToolWin)
        Params.ExStyle |= WS_EX_TOOLWINDOW;
    TBorderIcons Icons = FBorderIcons;
    if (Style == bsDialog)
        Icons = Icons - TBorderIcons{biMinimize, biMaximize};
    else if (Style == bsToolWindow || Style == bsSizeToolWin)
        Icons = Icons * TBorderIcons{biSystemMenu};
    if (Style == bsSingle || Style == bsSizeable || Style == bsNone) {
        if (Icons.Contains(biMinimize))
            Params.Style |= WS_MINIMIZEBOX;
        if (Icons.Contains(biMaximize))
            Params.Style |= WS_MAXIMIZEBOX;
        if (FWindowState == wsMinimized)
            Params.Style |= WS_MINIMIZE;
        else if (FWindowState == wsMaximized)
            Params.Style |= WS_MAXIMIZE;
    }
    if (Icons.Contains(biSystemMenu))
        Params.Style |= WS_SYSMENU;
    if (Icons.Contains(biHelp) && (Style == bsDialog || !Icons.ContainsAny({biMinimize, biMaximize})))
        Params.ExStyle |= WS_EX_CONTEXTHELP;
    // Without an MDI form an MDI child is an ordinary window.
    HWND Client = FFormStyle == fsMDIChild && !Parent() && !ParentWindow() ? MDIClientForChildren() : nullptr;
    if (Client) {
        Params.WndParent = Client;
        Params.ExStyle |= WS_EX_MDICHILD;
        Params.WindowClass.lpfnWndProc = DefMDIChildProcA;
    }
}

void TCustomForm::CreateWnd()
{
    inherited::CreateWnd();
    if (FFormStyle == fsMDIForm)
        CreateMDIClient();
    if (FFormStyle == fsMDIChild && IsMDIChildWindow(Handle()))
        FFormState.Include(fsCreatedMDIChild);
    const TMainMenuSupport& Support = MainMenuSupport();
    if (FMenu && Support.Handle)
        ::SetMenu(Handle(), Support.Handle(FMenu));
    ApplyIcon();
    ApplyAlphaBlend();
    ApplyStayOnTop();
    BringBackMDIChildren();
}

void TCustomForm::CreateMDIClient()
{
    // The first window command id of the children; the client numbers them upwards.
    CLIENTCREATESTRUCT Create{nullptr, 0xFF00};
    const TRect Client = ClientRect();
    FClientHandle = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL,
                                    0, 0, Client.Width(), Client.Height(), Handle(), nullptr,
                                    GetModuleHandleA(nullptr), &Create);
    if (!FClientHandle)
        RaiseLastOSError("CreateWindowEx");
    Realign();
}

void TCustomForm::PutAwayMDIChildren()
{
    // The client stacks its children with the active one on top.
    std::vector<TForm*> Stacked;
    for (HWND Wnd = GetWindow(FClientHandle, GW_CHILD); Wnd; Wnd = GetWindow(Wnd, GW_HWNDNEXT))
        if (auto* Child = dynamic_cast<TForm*>(FindControl(Wnd)); Child && Child->FFormStyle == fsMDIChild)
            Stacked.push_back(Child);
    const TForm* Active = ActiveMDIChild();
    std::vector<TPutAwayChild> Children;
    for (auto It = Stacked.rbegin(); It != Stacked.rend(); ++It) {
        WINDOWPLACEMENT Placement{};
        Placement.length = sizeof(Placement);
        GetWindowPlacement((*It)->Handle(), &Placement);
        const RECT& R = Placement.rcNormalPosition;
        const HWND Wnd = (*It)->Handle();
        const TWindowState State = IsZoomed(Wnd) ? wsMaximized : IsIconic(Wnd) ? wsMinimized : wsNormal;
        Children.push_back({*It, (*It)->LifeWatch(), {R.left, R.top, R.right, R.bottom}, State, *It == Active});
    }
    // The active child goes last: the client then activates none of the others meanwhile.
    // A child's handlers run as its window goes and may free a child or this form.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (const bool ActiveOne : {false, true})
        for (auto It = Children.rbegin(); It != Children.rend(); ++It)
            if (It->Active == ActiveOne && It->Alive()) {
                It->Child->DestroyHandle();
                if (!Alive())
                    return;
            }
    // A form that goes takes none back.
    if (!ComponentState().Contains(csDestroying))
        FPutAwayChildren.insert(FPutAwayChildren.end(), Children.begin(), Children.end());
}

void TCustomForm::BringBackMDIChildren()
{
    std::vector<TPutAwayChild> Children = std::move(FPutAwayChildren);
    FPutAwayChildren.clear();
    // Each child is made as a shown child is (its handlers run: one may free a child or this
    // form), in its restored place and then in its state, the lowest first so that the client
    // stacks them as before. The maximised one (the active one) is maximised once it is
    // active again: a child maximised while another is active names that other one in the
    // frame's caption.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TPutAwayChild* Active = nullptr;
    // The client is made with its scroll bars, which the system takes away only later, from a
    // message it posts to the client, once it finds no child beyond its area: a child
    // maximised before then grew as they went, and a skinned one left that part unpainted.
    // With a maximised child (which no bars go with) the client's posted work is done first.
    // Without one it is left to come once the form shows: it counts the children shown then.
    const bool OneMaximised = std::any_of(Children.begin(), Children.end(),
                                          [](const TPutAwayChild& Put) { return Put.State == wsMaximized; });
    if (FClientHandle && OneMaximised) {
        MSG Posted;
        while (PeekMessageA(&Posted, FClientHandle, 0, 0, PM_REMOVE))
            DispatchMessageA(&Posted);
    }
    const HWND Saved = RefilledClient;
    RefilledClient = FClientHandle;
    try {
        for (const TPutAwayChild& Put : Children) {
            if (!Put.Alive() || Put.Child->HandleAllocated())
                continue;
            Put.Child->SetBounds(Put.Normal.Left, Put.Normal.Top, Put.Normal.Width(), Put.Normal.Height());
            Put.Child->FWindowState = Put.State == wsMaximized ? wsNormal : Put.State;
            Put.Child->UpdateControlState();
            if (!Alive())
                break;
            if (Put.Active)
                Active = &Put;
        }
    } catch (...) {
        RefilledClient = Saved;
        throw;
    }
    RefilledClient = Saved;
    if (!Alive() || !Active || !Active->Alive() || !Active->Child->HandleAllocated() || !FClientHandle)
        return;
    const auto Wnd = reinterpret_cast<WPARAM>(Active->Child->Handle());
    SendMessageA(FClientHandle, WM_MDIACTIVATE, Wnd, 0);
    if (Active->State == wsMaximized && Alive() && IsWindow(reinterpret_cast<HWND>(Wnd)))
        SendMessageA(FClientHandle, WM_MDIMAXIMIZE, Wnd, 0);
}

// The children go before the form's text is kept: the frame's caption names a maximised
// child until that child goes.
void TCustomForm::DestroyWnd()
{
    if (FClientHandle && HandleAllocated()) {
        // A child's handler may free this form as its window goes.
        const TLifeFlag::TWatch Alive = LifeWatch();
        PutAwayMDIChildren();
        if (!Alive())
            return;
    }
    inherited::DestroyWnd();
}

void TCustomForm::DestroyWindowHandle()
{
    if (HandleAllocated()) {
        MergeMenuIntoParent(false);
        // The system destroys the menu of a window that goes; the main menu keeps its
        // bar for the window made anew.
        if (FMenu)
            ::SetMenu(Handle(), nullptr);
    }
    // The MDI client goes with the form's window.
    inherited::DestroyWindowHandle();
    FClientHandle = nullptr;
}

// An MDI child goes through its client, which then activates the next child: one destroyed
// behind the client's back would stay its active child.
void TCustomForm::DestroyOwnWindow(HWND Wnd)
{
    if (HWND Client = IsMDIChildWindow(Wnd) ? GetParent(Wnd) : nullptr) {
        SendMessageA(Client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(Wnd), 0);
        return;
    }
    inherited::DestroyOwnWindow(Wnd);
}

void TCustomForm::AlignControls(TControl* AControl, TRect& Rect)
{
    // A child's OnResize may free the form.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::AlignControls(AControl, Rect);
    if (Alive() && FClientHandle)
        SetWindowPos(FClientHandle, HWND_BOTTOM, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
                     SWP_NOACTIVATE);
}

void TCustomForm::DefaultHandler(TMessage& Message)
{
    // The frame's share of the MDI work: the window menu, the system commands and menu
    // keys of a maximised child, and the caption it shows. The client's place follows the
    // aligned controls, so WM_SIZE stays with the form.
    if (FClientHandle && HandleAllocated()) {
        switch (Message.Msg) {
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_MENUCHAR:
        case WM_NEXTMENU:
        case WM_NCACTIVATE:
        case WM_SETTEXT:
            Message.Result = DefFrameProcA(Handle(), FClientHandle, Message.Msg, Message.WParam, Message.LParam);
            MendCaptionAfter(Message);
            return;
        default: break;
        }
    }
    inherited::DefaultHandler(Message);
    MendCaptionAfter(Message);
}

void TCustomForm::MendCaptionAfter(const TMessage& Message)
{
    // The messages after which the system's frame paint has drawn the caption bar (an
    // activation told not to paint, with -1, leaves it), active as the activation says or, at
    // the others, as the system draws it.
    if (!HandleAllocated())
        return;
    if (Message.Msg == WM_NCACTIVATE && Message.LParam != -1) {
        MendMirroredCaptionOnScreen(Handle(), Message.WParam != 0);
    } else if (Message.Msg == WM_NCPAINT || Message.Msg == WM_SETTEXT) {
        MendMirroredCaptionOnScreen(Handle(), CaptionDrawnActive(Handle()));
    }
}

TForm* TCustomForm::ActiveMDIChild() const
{
    if (!FClientHandle)
        return nullptr;
    auto Active = reinterpret_cast<HWND>(SendMessageA(FClientHandle, WM_MDIGETACTIVE, 0, 0));
    return Active ? dynamic_cast<TForm*>(FindControl(Active)) : nullptr;
}

std::vector<TForm*> TCustomForm::MDIChildList() const
{
    std::vector<TForm*> List;
    if (!FClientHandle || !Screen)
        return List;
    for (int I = 0; I < Screen->CustomFormCount(); ++I) {
        auto* Child = dynamic_cast<TForm*>(Screen->CustomForms(I));
        if (Child && Child->FFormStyle == fsMDIChild && Child->HandleAllocated() &&
            GetParent(Child->FHandle) == FClientHandle)
            List.push_back(Child);
    }
    return List;
}

int TCustomForm::MDIChildCount() const
{
    return static_cast<int>(MDIChildList().size());
}

TForm* TCustomForm::MDIChildren(int Index) const
{
    const std::vector<TForm*> List = MDIChildList();
    if (Index < 0 || Index >= static_cast<int>(List.size()))
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return List[static_cast<size_t>(Index)];
}

void TCustomForm::PaintWindow(HDC DC)
{
    // The caller's OnPaint may free the form, its canvas with it.
    const TCanvasOnDC OnDC(FCanvas.get(), DC, this);
    Paint();
}

void TCustomForm::ApplyPosition()
{
    TRect Area;
    switch (FPosition) {
    case poScreenCenter: Area = Screen ? Screen->WorkAreaRect() : TRect{}; break;
    case poDesktopCenter: Area = Screen ? Screen->DesktopRect() : TRect{}; break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TCustomForm* Centre = FPosition == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : nullptr;
        if (!Centre && Application)
            Centre = Application->MainForm();
        if (Centre && Centre != this && Centre->HandleAllocated())
            Area = WindowRectOf(Centre->Handle());
        else if (Screen)
            Area = Screen->WorkAreaRect();
        break;
    }
    default: return;
    }
    if (Parent())
        return;
    int X = Area.Left + (Area.Width() - Width()) / 2;
    int Y = Area.Top + (Area.Height() - Height()) / 2;
    SetBounds(X, Y, Width(), Height());
}

void TCustomForm::ShowingChanged()
{
    if (FFormState.Contains(fsShowing))
        throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
    FFormState.Include(fsShowing);
    // OnShow, OnHide and the OnResize the window's new state fires may free the form.
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        if (Showing()) {
            DoShow();
            if (!Alive())
                return;
            ApplyPosition();
            ApplyStayOnTop();
            static const int Commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
            ShowWindow(Handle(), Commands[FWindowState]);
            if (!Alive())
                return;
            FFormState.Include(fsVisible);
        } else {
            DoHide();
            if (!Alive())
                return;
            ShowWindow(Handle(), SW_HIDE);
            if (!Alive())
                return;
            FFormState.Exclude(fsVisible);
        }
    } catch (...) {
        if (Alive())
            FFormState.Exclude(fsShowing);
        throw;
    }
    FFormState.Exclude(fsShowing);
}

void TCustomForm::SetActive(bool Value)
{
    FActive = Value;
    if (!Value) {
        CancelPressOnLeaving();
        return;
    }
    if (!FActiveControl && !ComponentState().Contains(csDesigning))
        FActiveControl = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
}

// The focus went to another window in the middle of a press on this form: the press ends as
// cancel mode ends it, and the release that may still come here belongs to no press.
void TCustomForm::CancelPressOnLeaving()
{
    HWND Captured = GetCapture();
    if (Captured && HandleAllocated() && (Captured == Handle() || IsChild(Handle(), Captured)))
        SendMessageA(Captured, WM_CANCELMODE, 0, 0);
}

void TCustomForm::SetWindowFocus()
{
    HWND Target = FActiveControl && FActiveControl->HandleAllocated() ? FActiveControl->Handle() : Handle();
    ::SetFocus(Target);
}

void TCustomForm::SetFocus()
{
    if (FActive)
        return;
    if (!Visible() || !Enabled())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetWindowFocus();
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (FActiveControl == Control)
        return;
    bool Loading = ComponentState().Contains(csLoading);
    if (Control && (static_cast<TControl*>(Control) == this || GetParentForm(Control) != this ||
                    !(Loading || Control->CanFocus())))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = Control;
    if (!Loading && FActive)
        SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control)
{
    bool WasActive = FActive;
    const bool AlreadyNamed = Control && FActiveControl == Control;
    SetActiveControl(Control);
    if (!WasActive) {
        SetFocus();
        return;
    }
    // The system moves the focus itself to a window it clicked (its own edit or button): until
    // that window hears WM_SETFOCUS the form still names the control that loses the focus. A
    // control that asks for the focus then (one that keeps it while its entry is incomplete)
    // takes it back from that window.
    if (AlreadyNamed && Control->HandleAllocated() && !HoldsWindowFocus(Control))
        SetWindowFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* Control)
{
    if (ComponentState().Contains(csDestroying))
        return false;
    // The focus a parent holds while the focused control's window is made again.
    if (FFocusedControl && Control != FFocusedControl && InRecreation(FFocusedControl))
        return false;
    int Count = ++FFocusCount;
    FActiveControl = static_cast<TControl*>(Control) == this ? nullptr : Control;
    // A handler that moves the focus again ends the change, and so does one that frees the
    // form or the control gaining the focus: the screen's handlers first.
    const TLifeFlag::TWatch FormAlive = LifeWatch();
    const TLifeFlag::TWatch TargetAlive = Control->LifeWatch();
    const auto Ended = [&] { return !FormAlive() || !TargetAlive() || FFocusCount != Count; };
    if (Screen)
        Screen->SetFocusedForm(this, Control);
    if (Ended())
        return false;
    if (FFocusedControl != Control) {
        // The controls that lose the focus, innermost first, then those that gain it,
        // outermost first. A control freed while it lost the focus has already handed it to
        // its parent.
        while (FFocusedControl && !FFocusedControl->ContainsControl(Control)) {
            const TLifeFlag::TWatch LeavingAlive = FFocusedControl->LifeWatch();
            FFocusedControl->Perform(CM_EXIT, 0, 0);
            if (Ended())
                return false;
            if (LeavingAlive())
                FFocusedControl = FFocusedControl->Parent();
        }
        while (FFocusedControl != Control) {
            TWinControl* Next = Control;
            while (Next->Parent() != FFocusedControl && Next->Parent())
                Next = Next->Parent();
            FFocusedControl = Next;
            Next->Perform(CM_ENTER, 0, 0);
            if (Ended())
                return false;
        }
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(Control));
    return true;
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing)
{
    if (Screen && Control->ContainsControl(Screen->FActiveControl))
        Screen->FActiveControl = nullptr;
    if (Removing && Control->ContainsControl(FFocusedControl))
        FFocusedControl = Control->Parent();
    if (Control->ContainsControl(FActiveControl)) {
        FActiveControl = nullptr;
        if (FActive && !ComponentState().Contains(csDestroying) && HandleAllocated())
            SetWindowFocus();
    }
}

void TCustomForm::SendCancelMode(TControl* Sender)
{
    if (FActive && FActiveControl)
        FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<intptr_t>(Sender));
}

bool TCustomForm::IsShortCut(TWMKey Message)
{
    bool Handled = false;
    // A handler that frees the form has taken the key.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnShortCut, Message, Handled);
    if (Handled || !Alive())
        return true;
    const TMainMenuSupport& Support = MainMenuSupport();
    return FMenu && Support.IsShortCut && Support.IsShortCut(FMenu, Message);
}

void TCustomForm::MouseWheelHandler(TMessage& Message)
{
    if (FFocusedControl)
        Message.Result = FFocusedControl->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    else
        inherited::MouseWheelHandler(Message);
}

void TCustomForm::CMDialogKey(TMessage& Message)
{
    if (GetKeyState(VK_MENU) >= 0) {
        switch (Message.WParam) {
        case VK_TAB:
            if (GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (FActiveControl && FActiveControl->Parent()) {
                FActiveControl->Parent()->SelectNext(FActiveControl,
                                                     Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN, false);
                Message.Result = 1;
            }
            return;
        default: break;
        }
    }
    inherited::Dispatch(Message);
}

// Answered as a dialog answers it, so that a control can move the focus as in one: with
// LParam's low word 0 to the next tab stop (WParam 0) or the previous one, otherwise to
// the window WParam names.
void TCustomForm::WMNextDlgCtl(TMessage& Message)
{
    if (LOWORD(Message.LParam) == 0) {
        SelectNext(FActiveControl, Message.WParam == 0, true);
        return;
    }
    const HWND Window = reinterpret_cast<HWND>(Message.WParam);
    TWinControl* Control = Window && IsChild(Handle(), Window) ? FindControl(Window) : nullptr;
    if (Control && Control->CanFocus())
        Control->SetFocus();
}

void TCustomForm::WMSize(TMessage& Message)
{
    switch (Message.WParam) {
    case SIZE_MINIMIZED: FWindowState = wsMinimized; break;
    case SIZE_MAXIMIZED: FWindowState = wsMaximized; break;
    case SIZE_RESTORED: FWindowState = wsNormal; break;
    default: break;
    }
    // The size's handlers may free the form.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    if (!Alive())
        return;
    // A press whose handler minimises the form ends there: the platform lets a minimised window
    // keep the mouse, and the press would go on. Restored and shown, the form takes presses
    // again; a hidden one's new size does not bring it back.
    if (Message.WParam == SIZE_MINIMIZED)
        PutAway(true);
    else if ((Message.WParam == SIZE_RESTORED || Message.WParam == SIZE_MAXIMIZED) && Visible())
        PutAway(false);
}

void TCustomForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CLOSE: Close(); break;
    case WM_ACTIVATE: SetActive(TWMActivate{Message}.Active() != WA_INACTIVE); break;
    case WM_SIZE: WMSize(Message); break;
    case WM_NEXTDLGCTL: WMNextDlgCtl(Message); break;
    case WM_SYSCOLORCHANGE:
        // Only top-level windows hear of it; the controls learn it from their form, once.
        inherited::Dispatch(Message);
        NotifyControls(CM_SYSCOLORCHANGE);
        break;
    case WM_PAINT: {
        // A form paints through Paint (its OnPaint) even without child controls; the
        // plain window procedure would only validate the window.
        // OnPaint may free the form.
        const bool Custom = ControlState().Contains(csCustomPaint);
        const TLifeFlag::TWatch Alive = LifeWatch();
        IncludeControlState(csCustomPaint);
        try {
            inherited::Dispatch(Message);
        } catch (...) {
            if (!Custom && Alive())
                ExcludeControlState(csCustomPaint);
            throw;
        }
        if (!Custom && Alive())
            ExcludeControlState(csCustomPaint);
        break;
    }
    case WM_COMMAND:
        if (!TWMCommand{Message}.Ctl() && FMenu && MainMenuSupport().DispatchCommand &&
            MainMenuSupport().DispatchCommand(FMenu, TWMCommand{Message}.ItemID()))
            break;
        inherited::Dispatch(Message);
        break;
    case WM_MEASUREITEM:
        if (Message.WParam == 0 && FMenu && MainMenuSupport().MeasureItem &&
            MainMenuSupport().MeasureItem(FMenu, *TWMMeasureItem{Message}.MeasureItemStruct())) {
            Message.Result = TRUE;
            break;
        }
        inherited::Dispatch(Message);
        break;
    case WM_DRAWITEM:
        if (Message.WParam == 0 && FMenu && MainMenuSupport().DrawItem &&
            MainMenuSupport().DrawItem(FMenu, *TWMDrawItem{Message}.DrawItemStruct())) {
            Message.Result = TRUE;
            break;
        }
        inherited::Dispatch(Message);
        break;
    case WM_INITMENUPOPUP:
        if (FMenu && MainMenuSupport().DispatchPopup &&
            MainMenuSupport().DispatchPopup(FMenu, TWMInitMenuPopup{Message}.MenuPopup()))
            break;
        inherited::Dispatch(Message);
        break;
    case WM_MDIACTIVATE:
        MergeMenuIntoParent(reinterpret_cast<HWND>(Message.LParam) == FHandle);
        inherited::Dispatch(Message);
        break;
    case CM_ACTIVATE: Activate(); break;
    case CM_DEACTIVATE: Deactivate(); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_RELEASE: Free(); break;
    case CM_VISIBLECHANGED:
        // A form built invisible or visible shows only once it is built.
        if (!ComponentState().Contains(csLoading))
            inherited::Dispatch(Message);
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// Frames and data modules

TCustomFrame::TCustomFrame(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
    BeginLoading();
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 320, 240);
}

void TCustomFrame::AfterConstruction()
{
    inherited::AfterConstruction();
    FinishBuilding(this);
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner)
{
    BeginLoading();
    if (Screen)
        Screen->AddDataModule(this);
}

TDataModule::~TDataModule()
{
    if (Screen)
        Screen->RemoveDataModule(this);
}

void TDataModule::AfterConstruction()
{
    inherited::AfterConstruction();
    FinishBuilding(this);
    Fire(OnCreate, this);
}

void TDataModule::BeforeDestruction()
{
    LeaveOwner();
    Destroying();
    Fire(OnDestroy, this);
    inherited::BeforeDestruction();
}

// ---------------------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* AOwner)
    : TComponent(AOwner), FHintFont(New<TFont>()), FMenuFont(New<TFont>()), FIconFont(New<TFont>())
{
    NONCLIENTMETRICSA Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) {
        LoadSystemFont(FHintFont.get(), Metrics.lfStatusFont);
        LoadSystemFont(FMenuFont.get(), Metrics.lfMenuFont);
    }
    LOGFONTA Icon{};
    if (SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(Icon), &Icon, 0))
        LoadSystemFont(FIconFont.get(), Icon);
    FHintFont->SetColor(clInfoText);
}

TCustomForm* TScreen::CustomForms(int Index) const
{
    if (Index < 0 || Index >= CustomFormCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FForms[Index];
}

int TScreen::FormCount() const
{
    return static_cast<int>(std::count_if(FForms.begin(), FForms.end(), [](TCustomForm* F) { return Is<TForm>(F); }));
}

TForm* TScreen::Forms(int Index) const
{
    int Seen = 0;
    for (TCustomForm* Form : FForms)
        if (auto* Plain = dynamic_cast<TForm*>(Form)) {
            if (Seen == Index)
                return Plain;
            ++Seen;
        }
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

TDataModule* TScreen::DataModules(int Index) const
{
    if (Index < 0 || Index >= DataModuleCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FDataModules[Index];
}

TForm* TScreen::ActiveForm() const
{
    return dynamic_cast<TForm*>(FActiveCustomForm);
}

void TScreen::AddForm(TCustomForm* Form)
{
    if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end())
        FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form)
{
    std::erase(FForms, Form);
    if (FFocusedForm == Form)
        FFocusedForm = nullptr;
    if (FActiveCustomForm == Form) {
        FActiveCustomForm = nullptr;
        FActiveControl = nullptr;
        Fire(OnActiveFormChange, this);
    }
}

void TScreen::AddDataModule(TDataModule* Module)
{
    FDataModules.push_back(Module);
}

void TScreen::RemoveDataModule(TDataModule* Module)
{
    std::erase(FDataModules, Module);
}

void TScreen::SetFocusedForm(TCustomForm* Form, TWinControl* Control)
{
    bool FormChanged = FActiveCustomForm != Form;
    FActiveCustomForm = Form;
    FActiveControl = Control;
    auto It = std::find(FForms.begin(), FForms.end(), Form);
    if (It != FForms.end())
        std::rotate(FForms.begin(), It, It + 1);
    if (FFocusedForm != Form) {
        // The form that loses the focus hears it first; either may move the focus on.
        if (TCustomForm* Old = FFocusedForm) {
            FFocusedForm = nullptr;
            Old->Perform(CM_DEACTIVATE, 0, 0);
        }
        FFocusedForm = Form;
        Form->Perform(CM_ACTIVATE, 0, 0);
    }
    Fire(OnActiveControlChange, this);
    if (FormChanged)
        Fire(OnActiveFormChange, this);
}

void TScreen::SetCursor(TCursor Value)
{
    if (FCursor == Value)
        return;
    FCursor = Value;
    if (Value != crDefault) {
        ::SetCursor(CursorHandle(Value));
        return;
    }
    // Back to the controls' own cursors: the window under the pointer chooses again.
    POINT P;
    GetCursorPos(&P);
    HWND Wnd = WindowFromPoint(P);
    if (Wnd)
        SendMessageA(Wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

int TScreen::Width() const
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const
{
    return GetSystemMetrics(SM_CYSCREEN);
}

TRect TScreen::DesktopRect() const
{
    int X = GetSystemMetrics(SM_XVIRTUALSCREEN);
    int Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return Bounds(X, Y, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() const
{
    RECT R{0, 0, Width(), Height()};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &R, 0);
    return {R.left, R.top, R.right, R.bottom};
}

int TScreen::PixelsPerInch() const
{
    HDC DC = GetDC(nullptr);
    int Result = GetDeviceCaps(DC, LOGPIXELSY);
    ReleaseDC(nullptr, DC);
    return Result;
}
