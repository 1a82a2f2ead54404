// Windowed controls: making, binding and freeing their windows, their geometry and the
// layout of their children.
#include "platform/ui/Controls.h"

#include <algorithm>

#include "platform/UtilWindow.h"
#include "platform/ui/ControlsShared.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowParts.h"

namespace {
// The control whose window is being made: its window procedure binds the window to it
// at the first message.
thread_local TWinControl* CreationControl = nullptr;
uint16_t LastControlId = 0;

bool IsButtonPress(UINT Msg)
{
    switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: return true;
    default: return false;
    }
}

[[noreturn]] void RaiseLastOSError(const char* What)
{
    DWORD Code = GetLastError();
    throw EOSError(std::string(What) + " failed (error " + std::to_string(Code) + ")", Code);
}
}  // namespace

using namespace controls_detail;

LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// The first message of a new window binds it to the control that is making it; from then
// on StdWndProc serves it.
LRESULT CALLBACK InitWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TWinControl* Control = CreationControl;
    if (!Control)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    CreationControl = nullptr;
    Control->FHandle = Wnd;
    SetPropA(Wnd, ControlPropertyName(), Control);
    SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdWndProc));
    return StdWndProc(Wnd, Msg, WParam, LParam);
}

LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    auto* Control = static_cast<TWinControl*>(GetPropA(Wnd, ControlPropertyName()));
    if (!Control)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    TMessage Message{Msg, WParam, LParam, 0};
    // A press's handlers, and the platform's own loop of a press, run while its button-down is
    // handled: a form they hide or minimise cuts the press (TControl::PutAway).
    const HWND OuterPress = PressedWindow;
    if (IsButtonPress(Msg)) {
        PressedWindow = Wnd;
        Control->PressBegins();
    }
    // A subclass may put the old procedure back while it runs; the running one is a copy.
    CallGuarded([&] {
        auto Proc = Control->WindowProc;
        Proc(Message);
    }, Control);
    PressedWindow = OuterPress;
    if (Msg == WM_NCDESTROY) {
        RemovePropA(Wnd, ControlPropertyName());
        if (Control->FHandle == Wnd)
            Control->FHandle = nullptr;
        Control->FShowing = false;
    }
    return Message.Result;
}

// ---------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FBrush(New<TBrush>())
{
    FBrush->SetColor(Color());
    FControlId = ++LastControlId;
    if (FControlId == 0)
        FControlId = ++LastControlId;
}

TWinControl::~TWinControl()
{
    if (FHandle) {
        RemovePropA(FHandle, ControlPropertyName());
        DestroyWindow(FHandle);
        FHandle = nullptr;
    }
}

void TWinControl::BeforeDestruction()
{
    Destroying();
    RemoveFocus(true);
    DestroyHandle();
    while (ControlCount() > 0) {
        TControl* Child = Controls(ControlCount() - 1);
        Remove(Child);
        Child->Free();
    }
    inherited::BeforeDestruction();
}

void TWinControl::PressBegins()
{
    TControl* Top = this;
    while (Top->FParent)
        Top = Top->FParent;
    Top->FPutAwayInPress = false;
}

void TWinControl::Loaded()
{
    inherited::Loaded();
    Realign();
}

TControl* TWinControl::Controls(int Index) const
{
    int Windowless = static_cast<int>(FControls.size());
    if (Index < 0 || Index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (Index < Windowless)
        return FControls[Index];
    return FWinControls[Index - Windowless];
}

void TWinControl::Insert(TControl* AControl)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(AControl)) {
        FWinControls.push_back(Windowed);
        FTabList.push_back(Windowed);
    } else {
        FControls.push_back(AControl);
    }
    AControl->FParent = this;
}

void TWinControl::Remove(TControl* AControl)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(AControl)) {
        std::erase(FTabList, Windowed);
        std::erase(FWinControls, Windowed);
    } else {
        std::erase(FControls, AControl);
    }
    AControl->FParent = nullptr;
}

void TWinControl::SetParent(TWinControl* AParent)
{
    // A top-level window and a child window differ in style: the window is made anew.
    if (FHandle && !Parent() && AParent)
        DestroyHandle();
    inherited::SetParent(AParent);
}

void TWinControl::InsertControl(TControl* AControl)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(AControl); Windowed && Windowed->ContainsControl(this))
        throw EInvalidOperation("A control cannot have itself as its parent");
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<uintptr_t>(AControl), 1);
    Insert(AControl);
    if (!AControl->ComponentState().Contains(csReading)) {
        AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
        if (auto* Windowed = dynamic_cast<TWinControl*>(AControl)) {
            AControl->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
            Windowed->UpdateControlState();
        } else if (HandleAllocated()) {
            AControl->Invalidate();
        }
        AlignControl(AControl);
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<uintptr_t>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl)
{
    if (AControl->FParent != this)
        return;
    Perform(CM_CONTROLCHANGE, reinterpret_cast<uintptr_t>(AControl), 0);
    if (auto* Windowed = dynamic_cast<TWinControl*>(AControl)) {
        Windowed->RemoveFocus(true);
        Windowed->DestroyHandle();
    } else if (HandleAllocated()) {
        AControl->InvalidateControl(AControl->FVisible, false);
    }
    Remove(AControl);
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<uintptr_t>(AControl), 0);
    if (!ComponentState().Contains(csDestroying))
        Realign();
}

std::vector<TWinControl::TWatchedControl> TWinControl::WatchedWinControls() const
{
    std::vector<TWatchedControl> Watched;
    Watched.reserve(FWinControls.size());
    for (TWinControl* Child : FWinControls)
        Watched.emplace_back(Child, Child->LifeWatch());
    return Watched;
}

bool TWinControl::ContainsControl(TControl* Control)
{
    while (Control && Control != this)
        Control = Control->FParent;
    return Control != nullptr;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls)
{
    auto Hit = [&](TControl* Control) {
        TPoint P{Pos.X - Control->FLeft, Pos.Y - Control->FTop};
        return PtInRect(Rect(0, 0, Control->FWidth, Control->FHeight), P) && Control->FVisible &&
               (Control->FEnabled || AllowDisabled) && Control->Perform(CM_HITTEST, 0, PointToLParam(P)) != 0;
    };
    if (AllowWinControls)
        for (auto It = FWinControls.rbegin(); It != FWinControls.rend(); ++It)
            if (Hit(*It))
                return *It;
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
        if (Hit(*It))
            return *It;
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message)
{
    // A control's answer may run the caller's code, which may free this container.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (int I = 0; I < ControlCount(); ++I) {
        Controls(I)->Perform(Message);
        if (!Alive() || Message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(uint32_t Msg)
{
    TMessage Message{Msg, 0, 0, 0};
    Broadcast(Message);
}

// ---- window creation ----

void TWinControl::CreateParams(TCreateParams& Params)
{
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle().Contains(csAcceptsControls)) {
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!Enabled())
        Params.Style |= WS_DISABLED;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    if (UseRightToLeftReading())
        Params.ExStyle |= WS_EX_RTLREADING;
    if (UseRightToLeftScrollBar())
        Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
    if (UseRightToLeftAlignment())
        Params.ExStyle |= WS_EX_RIGHT;
    Params.X = Left();
    Params.Y = Top();
    Params.Width = Width();
    Params.Height = Height();
    // CreateWnd made the parent's window first; asking for geometry must not make one.
    Params.WndParent = Parent() ? Parent()->FHandle : FParentWindow;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    Params.WindowClass.lpfnWndProc = DefWindowProcA;
    Params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    Params.WindowClass.hbrBackground = nullptr;
    Params.WindowClass.hInstance = GetModuleHandleA(nullptr);
    Params.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& Params, const char* ControlClassName)
{
    HINSTANCE Instance = Params.WindowClass.hInstance;
    WNDCLASSA Class{};
    if (!GetClassInfoA(Instance, ControlClassName, &Class) && !GetClassInfoA(nullptr, ControlClassName, &Class))
        throw EOSError(std::string("Window class ") + ControlClassName + " is not registered", ERROR_CLASS_DOES_NOT_EXIST);
    Params.WindowClass = Class;
    Params.WindowClass.hInstance = Instance;
    Params.WindowClass.style =
        (Class.style & ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS)) | CS_VREDRAW | CS_HREDRAW;
}

void TWinControl::CreateWnd()
{
    if (Parent())
        Parent()->HandleNeeded();
    TCreateParams Params;
    CreateParams(Params);
    if (!Params.WndParent && (Params.Style & WS_CHILD))
        RaiseNoParent(this);
    FDefWndProc = Params.WindowClass.lpfnWndProc;
    WNDCLASSA Registered{};
    bool IsRegistered = GetClassInfoA(Params.WindowClass.hInstance, Params.WinClassName.c_str(), &Registered) != 0;
    if (!IsRegistered || Registered.lpfnWndProc != &InitWndProc) {
        if (IsRegistered)
            UnregisterClassA(Params.WinClassName.c_str(), Params.WindowClass.hInstance);
        WNDCLASSA Class = Params.WindowClass;
        Class.lpfnWndProc = &InitWndProc;
        Class.lpszClassName = Params.WinClassName.c_str();
        if (!RegisterClassA(&Class))
            RaiseLastOSError("RegisterClass");
    }
    CreationControl = this;
    try {
        CreateWindowHandle(Params);
    } catch (...) {
        CreationControl = nullptr;
        throw;
    }
    CreationControl = nullptr;
    if (!FHandle)
        RaiseLastOSError("CreateWindowEx");
    FText.clear();
    UpdateBounds();
    Perform(WM_SETFONT, reinterpret_cast<uintptr_t>(Font()->Handle()), 1);
    if (AutoSize())
        AdjustSize();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params)
{
    auto Id = (Params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<uintptr_t>(FControlId)) : nullptr;
    // The system tells the parent (WM_PARENTNOTIFY) before it returns, and the parent's
    // handling is the caller's code: it may free this control, or its form with it. Every
    // caller up to the one that asked for the window would go on with the freed control, so
    // the making ends with the silent exception.
    const TLifeFlag::TWatch Alive = LifeWatch();
    HWND Created = CreateWindowExA(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style,
                                   Params.X, Params.Y, Params.Width, Params.Height, Params.WndParent, Id,
                                   Params.WindowClass.hInstance, Params.Param);
    // The freed control took its window with it.
    if (!Alive())
        throw EAbort("The control was freed while its window was made");
    if (Created)
        FHandle = Created;
}

void TWinControl::CreateHandle()
{
    if (FHandle)
        return;
    CreateWnd();
    if (Parent())
        SetWindowPos(FHandle, Parent()->PrecedingWindow(this), 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::HandleNeeded()
{
    if (FHandle)
        return;
    if (Parent())
        Parent()->HandleNeeded();
    CreateHandle();
}

HWND TWinControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

void TWinControl::DestroyHandle()
{
    if (!FHandle)
        return;
    for (TWinControl* Child : FWinControls)
        Child->DestroyHandle();
    DestroyWnd();
}

void TWinControl::DestroyWnd()
{
    // The text lives in the window while there is one; it is kept for the next window.
    FText = Text();
    DestroyWindowHandle();
}

void TWinControl::DestroyOwnWindow(HWND Wnd)
{
    DestroyWindow(Wnd);
}

void TWinControl::DestroyWindowHandle()
{
    FreeDeviceContexts();
    IncludeControlState(csDestroyingHandle);
    HWND Old = FHandle;
    DestroyOwnWindow(Old);
    ExcludeControlState(csDestroyingHandle);
    FHandle = nullptr;
    FShowing = false;
}

void TWinControl::RecreateWnd()
{
    if (FHandle)
        Perform(CM_RECREATEWND, 0, 0);
}

namespace {
// The control whose window, or a window inside it, has the keyboard focus; nil for none.
TWinControl* FocusedKitControl()
{
    for (HWND Wnd = GetFocus(); Wnd; Wnd = GetParent(Wnd))
        if (TWinControl* Control = FindControl(Wnd))
            return Control;
    return nullptr;
}
}  // namespace

// The control with the focus, this one or one inside it, keeps the focus through its new
// window: the focus its parent holds in between is no focus change, so no enter or exit is
// told (the form leaves its focused control as it is while the focused control is made
// again).
void TWinControl::CMRecreateWnd(TMessage&)
{
    TWinControl* Focus = FocusedKitControl();
    if (!ContainsControl(Focus))
        Focus = nullptr;
    IncludeControlState(csRecreating);
    // A window made again may free this control (see CreateWindowHandle).
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        DestroyHandle();
        UpdateControlState();
        if (Focus && Focus->FHandle)
            ::SetFocus(Focus->FHandle);
    } catch (...) {
        if (Alive())
            ExcludeControlState(csRecreating);
        throw;
    }
    ExcludeControlState(csRecreating);
    // Without a new window the focus stays where the old one left it.
    if (Focus && !Focus->FHandle)
        if (TCustomForm* Form = GetParentForm(this); Form && FocusedKitControl())
            Form->SetFocusedControl(FocusedKitControl());
}

void TWinControl::SetParentWindow(HWND Value)
{
    if (Parent() || FParentWindow == Value)
        return;
    if (FHandle && FParentWindow && Value) {
        ::SetParent(FHandle, Value);
    } else {
        DestroyHandle();
    }
    FParentWindow = Value;
    UpdateControlState();
}

HWND TWinControl::PrecedingWindow(TWinControl* Control)
{
    auto It = std::find(FWinControls.begin(), FWinControls.end(), Control);
    if (It != FWinControls.end())
        for (++It; It != FWinControls.end(); ++It)
            if ((*It)->FHandle)
                return (*It)->FHandle;
    return HWND_TOP;
}

void TWinControl::UpdateControlState()
{
    TWinControl* Top = this;
    while (Top->Parent()) {
        Top = Top->Parent();
        if (!Top->FShowing)
            return;
    }
    if (dynamic_cast<TCustomForm*>(Top) || Top->FParentWindow)
        UpdateShowing();
}

void TWinControl::UpdateShowing()
{
    bool ShowControl = Visible() && !ControlState().Contains(csReadingState);
    if (ShowControl) {
        if (!FHandle)
            CreateHandle();
        for (size_t I = 0; I < FWinControls.size(); ++I)
            FWinControls[I]->UpdateShowing();
    }
    if (FHandle && FShowing != ShowControl) {
        FShowing = ShowControl;
        // A child's window made while the showing changes may free this control (see
        // CreateWindowHandle).
        const TLifeFlag::TWatch Alive = LifeWatch();
        try {
            Perform(CM_SHOWINGCHANGED, 0, 0);
        } catch (...) {
            if (Alive())
                FShowing = !ShowControl;
            throw;
        }
    }
}

void TWinControl::CMShowingChanged(TMessage&)
{
    ShowingChanged();
}

void TWinControl::ShowingChanged()
{
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// ---- geometry ----

TRect TWinControl::BevelFrame() const
{
    TRect Frame{FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth};
    if (FBevelKind == bkNone)
        return Frame;
    int Edge = (FBevelInner != bvNone ? FBevelWidth : 0) + (FBevelOuter != bvNone ? FBevelWidth : 0);
    if (FBevelEdges.Contains(beLeft))
        Frame.Left += Edge;
    if (FBevelEdges.Contains(beTop))
        Frame.Top += Edge;
    if (FBevelEdges.Contains(beRight))
        Frame.Right += Edge;
    if (FBevelEdges.Contains(beBottom))
        Frame.Bottom += Edge;
    return Frame;
}

TRect TWinControl::NonClientFrame()
{
    TCreateParams Params;
    CreateParams(Params);
    RECT R{0, 0, 0, 0};
    AdjustWindowRectEx(&R, Params.Style, HasMenuBar(), Params.ExStyle);
    TRect Bevel = BevelFrame();
    return {-R.left + Bevel.Left, -R.top + Bevel.Top, R.right + Bevel.Right, R.bottom + Bevel.Bottom};
}

TRect TWinControl::ClientRect()
{
    if (FHandle) {
        RECT R;
        ::GetClientRect(FHandle, &R);
        return {R.left, R.top, R.right, R.bottom};
    }
    TRect Frame = NonClientFrame();
    return {0, 0, std::max(Width() - Frame.Left - Frame.Right, 0), std::max(Height() - Frame.Top - Frame.Bottom, 0)};
}

TPoint TWinControl::ClientOrigin()
{
    if (FHandle) {
        POINT P{0, 0};
        ::ClientToScreen(FHandle, &P);
        return {P.x, P.y};
    }
    TRect Frame = NonClientFrame();
    TPoint Origin{Left() + Frame.Left, Top() + Frame.Top};
    if (Parent()) {
        TPoint ParentOrigin = Parent()->ClientOrigin();
        Origin.X += ParentOrigin.X;
        Origin.Y += ParentOrigin.Y;
    }
    return Origin;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FitToContent(AWidth, AHeight);
    if (!CanResize(AWidth, AHeight))
        return;
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height())
        return;
    if (FHandle && !IsIconic(FHandle)) {
        // The window reports its new bounds back (UpdateBounds, WM_SIZE) before this returns;
        // the OnResize it fires may free the control (its form, say).
        const TLifeFlag::TWatch Alive = LifeWatch();
        const TRect Was = BoundsRect();
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!Alive())
            return;
        RequestAlign();
        if (Alive() && FFollower && BoundsRect() != Was)
            FFollower->FollowBounds(Was, BoundsRect());
        return;
    }
    bool Resized = AWidth != Width() || AHeight != Height();
    StoreBounds(ALeft, ATop, AWidth, AHeight);
    UpdateAnchorRules();
    RequestAlign();
    if (Resized) {
        Realign();
        if (!ComponentState().Contains(csLoading))
            Resize();
    }
}

// The window's making fits an auto-sized control to its content, whatever size it was given
// before; a size given once it is shown is fitted the same way, else the control would look
// otherwise for being given it later. The parent's alignment keeps the sizes it sets: it
// lays the control out after every fit.
void TWinControl::FitToContent(int& AWidth, int& AHeight)
{
    if (!AutoSize() || FIsAligning || ComponentState().Contains(csLoading))
        return;
    int Width = AWidth;
    int Height = AHeight;
    if (!CanAutoSize(Width, Height))
        return;
    AWidth = Width;
    AHeight = Height;
}

void TWinControl::UpdateBounds()
{
    if (!FHandle || IsIconic(FHandle))
        return;
    RECT R;
    GetWindowRect(FHandle, &R);
    if (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD) {
        HWND ParentWnd = GetParent(FHandle);
        if (ParentWnd)
            MapWindowPoints(nullptr, ParentWnd, reinterpret_cast<POINT*>(&R), 2);
    }
    if (R.left != Left() || R.top != Top() || R.right - R.left != Width() || R.bottom - R.top != Height()) {
        StoreBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
        UpdateAnchorRules();
    }
}

void TWinControl::WMWindowPosChanged(TMessage& Message)
{
    UpdateBounds();
    DefaultHandler(Message);
}

void TWinControl::WMSize(TMessage& Message)
{
    UpdateBounds();
    DefaultHandler(Message);
    // A child's OnResize, as the children realign, may free this control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Realign();
    if (Alive() && !ComponentState().Contains(csLoading))
        Resize();
}

void TWinControl::WMNCCalcSize(TMessage& Message)
{
    DefaultHandler(Message);
    TRect Frame = BevelFrame();
    if (Frame == TRect{})
        return;
    RECT* R = TWMNCCalcSize{Message}.ClientRect();
    R->left += Frame.Left;
    R->top += Frame.Top;
    R->right -= Frame.Right;
    R->bottom -= Frame.Bottom;
}

void TWinControl::WMNCPaint(TMessage& Message)
{
    DefaultHandler(Message);
    if (FBevelKind == bkNone || FBevelWidth <= 0)
        return;
    HDC DC = GetWindowDC(FHandle);
    PaintBevels(DC);
    ReleaseDC(FHandle, DC);
}

void TWinControl::PaintBevels(HDC DC)
{
    // The standard frame of the window lies outside the bevel. The bevel's room is taken on
    // the same sides in either layout (WMNCCalcSize), so it is drawn around the client as the
    // screen shows it, also in a window laid out right to left.
    const TLeftToRightDC Unmirrored(DC);
    const RECT Client = ClientAreaInWindow(FHandle);
    const TRect Bevel = BevelFrame();
    DrawBevels(DC, {Client.left - Bevel.Left + FBorderWidth, Client.top - Bevel.Top + FBorderWidth,
                    Client.right + Bevel.Right - FBorderWidth, Client.bottom + Bevel.Bottom - FBorderWidth});
}

void TWinControl::DrawBevels(HDC DC, RECT Outer)
{
    static const UINT InnerStyles[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
    static const UINT OuterStyles[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
    static const UINT EdgeStyles[] = {0, 0, BF_SOFT, BF_FLAT};
    UINT Edges = 0;
    if (FBevelEdges.Contains(beLeft))
        Edges |= BF_LEFT;
    if (FBevelEdges.Contains(beTop))
        Edges |= BF_TOP;
    if (FBevelEdges.Contains(beRight))
        Edges |= BF_RIGHT;
    if (FBevelEdges.Contains(beBottom))
        Edges |= BF_BOTTOM;
    for (int Step = 0; Step < FBevelWidth; ++Step)
        DrawEdge(DC, &Outer, InnerStyles[FBevelInner] | OuterStyles[FBevelOuter],
                 Edges | EdgeStyles[FBevelKind] | (FCtl3D ? 0 : BF_MONO) | BF_ADJUST);
}

// ---- layout ----

void TWinControl::DisableAlign()
{
    ++FAlignLevel;
}

void TWinControl::EnableAlign()
{
    if (FAlignLevel > 0)
        --FAlignLevel;
    if (FAlignLevel == 0 && ControlState().Contains(csAlignmentNeeded))
        Realign();
}

void TWinControl::Realign()
{
    AlignControl(nullptr);
}

void TWinControl::AlignControl(TControl* AControl)
{
    TComponentState State = ComponentState();
    if (State.Contains(csDestroying))
        return;
    if (FAlignLevel != 0 || State.Contains(csLoading)) {
        IncludeControlState(csAlignmentNeeded);
        return;
    }
    DisableAlign();
    TRect Rect = ClientRect();
    // A child's resize runs its OnResize, whose handler may free this control (its form).
    const TLifeFlag::TWatch Alive = LifeWatch();
    AlignControls(AControl, Rect);
    if (!Alive())
        return;
    ExcludeControlState(csAlignmentNeeded);
    --FAlignLevel;
}

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    AdjustClientRect(Rect);
    TRect Area = Rect;
    // Each child's resize runs its OnResize, whose handler may free this control: the
    // alignment ends with it (a caller that goes on asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (TAlign Which : {alTop, alBottom, alLeft, alRight, alClient}) {
        DoAlign(Which, AControl, Rect);
        if (!Alive())
            return;
    }
    AlignAnchored(Area);
}

void TWinControl::DoAlign(TAlign AAlign, TControl* AControl, TRect& Rect)
{
    // Controls of one alignment line up in the order of their positions; the control
    // being moved goes first among equals.
    auto Before = [AAlign](TControl* A, TControl* B) {
        switch (AAlign) {
        case alTop: return A->Top() < B->Top();
        case alBottom: return A->Top() + A->Height() >= B->Top() + B->Height();
        case alLeft: return A->Left() < B->Left();
        case alRight: return A->Left() + A->Width() >= B->Left() + B->Width();
        default: return false;
        }
    };
    std::vector<TControl*> List;
    if (AControl && AControl->Align() == AAlign && AControl->Visible() && AControl->Parent() == this)
        List.push_back(AControl);
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* Control = Controls(I);
        if (Control == AControl || Control->Align() != AAlign || !Control->Visible())
            continue;
        size_t J = 0;
        while (J < List.size() && !Before(Control, List[J]))
            ++J;
        List.insert(List.begin() + static_cast<std::ptrdiff_t>(J), Control);
    }
    // A child's OnResize may free it, a sibling still to come, or this control.
    std::vector<TLifeFlag::TWatch> Watches;
    Watches.reserve(List.size());
    for (TControl* Control : List)
        Watches.push_back(Control->LifeWatch());
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (size_t I = 0; I < List.size() && Alive(); ++I) {
        if (!Watches[I]())
            continue;
        TControl* Control = List[I];
        Control->FIsAligning = true;
        switch (AAlign) {
        case alTop:
            Control->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Control->Height());
            Rect.Top += Control->Height();
            break;
        case alBottom:
            Control->SetBounds(Rect.Left, Rect.Bottom - Control->Height(), Rect.Width(), Control->Height());
            Rect.Bottom -= Control->Height();
            break;
        case alLeft:
            Control->SetBounds(Rect.Left, Rect.Top, Control->Width(), Rect.Height());
            Rect.Left += Control->Width();
            break;
        case alRight:
            Control->SetBounds(Rect.Right - Control->Width(), Rect.Top, Control->Width(), Rect.Height());
            Rect.Right -= Control->Width();
            break;
        case alClient: Control->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()); break;
        default: break;
        }
        if (Watches[I]())
            Control->FIsAligning = false;
    }
}

namespace {
// Where a control lies along one axis of its parent: its start and its length.
struct TSpan {
    int Start;
    int Length;
};

// Follows the parent's extent along one axis from Was to Now, by the span Kept when the
// anchor rules were taken: anchored at both edges the control stretches, at the far edge
// only it moves, at neither its centre keeps its proportion; at the near edge it stays.
TSpan FollowAnchors(bool Near, bool Far, TSpan Kept, TSpan Current, int Was, int Now)
{
    if (Far && Near)
        return {Kept.Start, Kept.Length + Now - Was};
    if (Far)
        return {Kept.Start + Now - Was, Current.Length};
    if (!Near && Was > 0)
        return {MulDiv(Kept.Start + Kept.Length / 2, Now, Was) - Current.Length / 2, Current.Length};
    return Current;
}
}

void TWinControl::AlignAnchored(const TRect& Area)
{
    // A child's OnResize may free it, or this control with it: the walk ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* Control = Controls(I);
        if (Control->Align() != alNone || Control->Anchors() == TAnchors{akLeft, akTop})
            continue;
        if (!Control->FAnchorRulesValid) {
            Control->UpdateAnchorRules();
            continue;
        }
        const TRect& B = Control->FAnchorBounds;
        const TSize& Was = Control->FAnchorParentSize;
        const TAnchors A = Control->Anchors();
        const TSpan X = FollowAnchors(A.Contains(akLeft), A.Contains(akRight), {B.Left, B.Width()},
                                      {Control->Left(), Control->Width()}, Was.cx, Area.Width());
        const TSpan Y = FollowAnchors(A.Contains(akTop), A.Contains(akBottom), {B.Top, B.Height()},
                                      {Control->Top(), Control->Height()}, Was.cy, Area.Height());
        const TLifeFlag::TWatch ControlAlive = Control->LifeWatch();
        Control->FIsAligning = true;
        Control->SetBounds(X.Start, Y.Start, std::max(X.Length, 0), std::max(Y.Length, 0));
        if (!Alive())
            return;
        if (ControlAlive())
            Control->FIsAligning = false;
    }
}

void TWinControl::ScrollBy(int DeltaX, int DeltaY)
{
    if (DeltaX == 0 && DeltaY == 0)
        return;
    // Windows move with the platform's scrolling; everything else moves here.
    DisableAlign();
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* Control = Controls(I);
        auto* Windowed = dynamic_cast<TWinControl*>(Control);
        if (Windowed && Windowed->FHandle && FHandle)
            continue;
        Control->StoreBounds(Control->Left() + DeltaX, Control->Top() + DeltaY, Control->Width(), Control->Height());
    }
    if (FHandle) {
        ScrollWindowEx(FHandle, DeltaX, DeltaY, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        for (TWinControl* Child : FWinControls)
            if (Child->FHandle)
                Child->UpdateBounds();
    }
    ExcludeControlState(csAlignmentNeeded);
    EnableAlign();
}
