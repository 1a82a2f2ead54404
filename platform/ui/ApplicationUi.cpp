// The visual half of TApplication (declared in Application.h): the main form, modal
// forms, hints, the mouse control, and the keys and dialog messages it pre-translates.
// It lives in the ui library because it needs controls and forms; it reaches the
// message loop only through the application's hooks, which it installs when the first
// form or control asks for them.
#include "platform/Application.h"

#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"
#include "platform/ui/HintWindow.h"

namespace {
// Timers of the application window: waiting to show a hint, and the hint's time to go.
constexpr UINT_PTR HintShowTimer = 0x7A31;
constexpr UINT_PTR HintHideTimer = 0x7A32;

TControl* GetHintControl(TControl* Control)
{
    while (Control && !Control->ShowHint())
        Control = Control->Parent();
    if (Control && Control->ComponentState().Contains(csDesigning))
        return nullptr;
    return Control;
}

// How far below the pointer a hint starts: the visible part of the cursor under its hot spot.
int CursorHeightMargin()
{
    return GetSystemMetrics(SM_CYCURSOR) * 5 / 8;
}

// The system command an MDI key gives the active child, or 0, as the system's own MDI
// accelerators give them: Ctrl+F4 closes it, Ctrl+F6 and Ctrl+Shift+F6 go from child to
// child one way and the other; Alt+- (a character, wherever the layout has it) opens its
// system menu. AltGr, which is Ctrl+Alt, is none of them; nor is Ctrl+Tab, which page
// controls in a child use.
uintptr_t MDIKeyCommand(const MSG& Msg)
{
    if (Msg.message == WM_SYSCHAR)
        return Msg.wParam == '-' ? SC_KEYMENU : 0;
    if (Msg.message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
        return 0;
    switch (Msg.wParam) {
    case VK_F4: return SC_CLOSE;
    case VK_F6: return GetKeyState(VK_SHIFT) < 0 ? SC_NEXTWINDOW : SC_PREVWINDOW;
    default: return 0;
    }
}

// The MDI keys act on the active child of the MDI form they are typed in, wherever its
// focus sits, and come before the controls' own keys, as every MDI program has them. The
// child is told here rather than through the system's MDI accelerators: those pass over a
// child whose window has no system menu style, which a skinned child's frame takes away
// while it draws the menu itself, and Alt+- they leave to the MDI form's own menu. A plain
// child's menu for Alt+- is then the system's own answer to the command, as for its
// accelerator (Wine's answer opens none).
bool IsMDIKey(const MSG& Msg)
{
    const uintptr_t Command = MDIKeyCommand(Msg);
    if (!Command)
        return false;
    const auto* Form = dynamic_cast<TCustomForm*>(FindControl(GetAncestor(Msg.hwnd, GA_ROOT)));
    TForm* Child = Form && Form->FormStyle() == fsMDIForm ? Form->ActiveMDIChild() : nullptr;
    if (!Child || !Child->HandleAllocated() || !Child->BorderIcons().Contains(biSystemMenu))
        return false;
    SendMessageA(Child->Handle(), WM_SYSCOMMAND, Command,
                 Command == SC_KEYMENU ? '-' : static_cast<LPARAM>(Msg.wParam));
    return true;
}

bool IsWithin(const TControl* Control, const TControl* Container)
{
    for (; Control; Control = Control->Parent())
        if (Control == Container)
            return true;
    return false;
}

// A control to tell that the pointer came or went, through which of its controls (none when
// the pointer is on the control itself), and whether it still lives: a handler may free any
// control, its form included.
struct TCrossing {
    TControl* Control;
    TControl* Through;
    TLifeFlag::TWatch Alive;
};

// Child and its parents that do not hold Other, the nearest first, each with the control
// of its own through which the pointer passed: the pointer moved between Child and Other,
// so it crossed their edges too.
std::vector<TCrossing> EdgesCrossed(TControl* Child, const TControl* Other)
{
    std::vector<TCrossing> Crossed{{Child, nullptr, Child->LifeWatch()}};
    for (TWinControl* Parent = Child->Parent(); Parent && !IsWithin(Other, Parent); Parent = Parent->Parent()) {
        Crossed.push_back({Parent, Child, Parent->LifeWatch()});
        Child = Parent;
    }
    return Crossed;
}

void Tell(const TCrossing& Crossing, UINT Msg)
{
    if (Crossing.Alive())
        Crossing.Control->Perform(Msg, 0, reinterpret_cast<intptr_t>(Crossing.Through));
}
}

void TApplication::EnsureVisualHooks()
{
    if (FVisualHooked)
        return;
    FVisualHooked = true;
    PreTranslateHook = [this](MSG& Msg) { return PreTranslateVisual(Msg); };
    IdleHook = [this] { VisualIdle(); };
    RunHook = [this] { ShowMainFormAtRun(); };
    FTimerHook = HookMainWindow([this](TMessage& Message) { return HintTimerMessage(Message); });
}

void TApplication::FormCreated(TComponent* Instance)
{
    EnsureVisualHooks();
    auto* Form = dynamic_cast<TCustomForm*>(Instance);
    if (!Form || FMainForm)
        return;
    Form->HandleNeeded();
    FMainForm = Form;
}

void TApplication::ShowMainFormAtRun()
{
    if (!FMainForm || !FShowMainForm)
        return;
    if (FMainForm->WindowState() == wsMinimized)
        Minimize();
    else
        FMainForm->SetVisible(true);
}

void TApplication::ModalStarted()
{
    ++FModalLevel;
}

void TApplication::ModalFinished()
{
    if (FModalLevel > 0)
        --FModalLevel;
}

bool TApplication::Active() const
{
    HWND Window = GetActiveWindow();
    return Window && GetWindowThreadProcessId(Window, nullptr) == GetCurrentThreadId();
}

TIcon* TApplication::Icon()
{
    if (!FIcon)
        FIcon.reset(New<TIcon>());
    return FIcon.get();
}

void TApplication::Minimize()
{
    if (FMainForm && FMainForm->HandleAllocated())
        ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
}

void TApplication::Restore()
{
    if (FMainForm && FMainForm->HandleAllocated())
        ShowWindow(FMainForm->Handle(), SW_RESTORE);
}

void TApplication::ControlDestroyed(TControl* Control)
{
    if (FMainForm == Control)
        FMainForm = nullptr;
    if (FMouseControl == Control)
        FMouseControl = nullptr;
    if (FHintControl == Control)
        CancelHint();
    if (FHintWindow == Control)
        FHintWindow = nullptr;
}

// ---- keys and dialog messages ----

bool TApplication::PreTranslateVisual(MSG& Msg)
{
    if (FHintWindow && FHintWindow->HandleAllocated() && FHintWindow->IsHintMsg(Msg))
        CancelHint();
    return IsMDIKey(Msg) || IsKeyMsg(Msg) || IsDlgMsg(Msg);
}

bool TApplication::IsKeyMsg(MSG& Msg)
{
    if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST)
        return false;
    // A window holding the mouse (a drag, a tracking control) hears the keys first; else
    // the nearest window of a control: other windows know nothing of the reflected form.
    HWND Wnd = GetCapture();
    if (!Wnd) {
        Wnd = Msg.hwnd;
        while (Wnd && !FindControl(Wnd))
            Wnd = GetParent(Wnd);
        if (!Wnd)
            return false;
    }
    return SendMessageA(Wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

bool TApplication::IsDlgMsg(MSG& Msg)
{
    return FDialogHandle && IsDialogMessageA(FDialogHandle, &Msg);
}

// ---- the control under the mouse ----

void TApplication::VisualIdle()
{
    FreeDeviceContexts();
    TControl* Under = FindDragTarget(Mouse->CursorPos(), true);
    if (Under && Under->ComponentState().Contains(csDesigning))
        Under = nullptr;
    TControl* Captured = GetCaptureControl();
    if (FMouseControl != Under) {
        // The control under the pointer hears that the pointer came or went, and so does each
        // parent whose edge the pointer crossed on the way, told which of its controls the
        // pointer passed through: the nearest first when it left, the outermost first when
        // it came. While a control holds the mouse only it hears it.
        TControl* Left = FMouseControl;
        std::vector<TCrossing> Leaves;
        if (Left && (!Captured || Captured == Left))
            Leaves = EdgesCrossed(Left, Under);
        const std::vector<TCrossing> Entered = Under ? EdgesCrossed(Under, Left) : std::vector<TCrossing>{};
        // A handler may free any of them. A leave names the control the pointer went through
        // only to say it was not on the parent itself; an enter's control may be looked at,
        // so the enters stop once the control under the pointer, and with it those it went
        // through, is gone.
        const auto UnderLives = [&Entered] { return !Entered.empty() && Entered.front().Alive(); };
        for (const TCrossing& Crossing : Leaves)
            Tell(Crossing, CM_MOUSELEAVE);
        FMouseControl = UnderLives() ? Under : nullptr;
        if (!Captured || Captured == Under)
            for (auto It = Entered.rbegin(); It != Entered.rend() && UnderLives(); ++It)
                Tell(*It, CM_MOUSEENTER);
    }
    if (FShowHint && !FMouseControl)
        CancelHint();
}

// ---- hints ----

void TApplication::SetShowHint(bool Value)
{
    if (FShowHint == Value)
        return;
    FShowHint = Value;
    if (!Value) {
        CancelHint();
        FreeAndNil(FHintWindow);
    }
}

void TApplication::SetHint(const std::string& Value)
{
    if (FHint == Value)
        return;
    FHint = Value;
    Fire(OnHint, this);
}

void TApplication::StartHintTimer(int Ms, bool ToShow)
{
    StopHintTimer();
    SetTimer(Handle(), ToShow ? HintShowTimer : HintHideTimer, static_cast<UINT>(std::max(Ms, 1)), nullptr);
}

void TApplication::StopHintTimer()
{
    KillTimer(Handle(), HintShowTimer);
    KillTimer(Handle(), HintHideTimer);
}

bool TApplication::HintTimerMessage(TMessage& Message)
{
    if (Message.Msg != WM_TIMER || (Message.WParam != HintShowTimer && Message.WParam != HintHideTimer))
        return false;
    StopHintTimer();
    if (Message.WParam == HintShowTimer)
        ActivateHint(Mouse->CursorPos());
    else
        CancelHint();
    return true;
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message)
{
    if (!FShowHint || (!Control->Parent() && !dynamic_cast<TWinControl*>(Control)))
        return;
    TPoint Pos = Control->ClientToScreen(TWMMouse{Message}.Pos());
    TControl* NewHintControl = GetHintControl(FindDragTarget(Pos, true));
    if (!NewHintControl) {
        CancelHint();
        return;
    }
    if (NewHintControl == FHintControl && PtInRect(FHintCursorRect, Pos))
        return;
    bool WasActive = FHintActive;
    int32_t Pause = WasActive ? FHintShortPause : FHintPause;
    NewHintControl->Perform(CM_HINTSHOWPAUSE, WasActive ? 1 : 0, reinterpret_cast<intptr_t>(&Pause));
    FHintControl = NewHintControl;
    StartHintTimer(Pause, true);
}

void TApplication::ActivateHint(TPoint CursorPos)
{
    StopHintTimer();
    if (!FShowHint)
        return;
    TControl* Control = GetHintControl(FindDragTarget(CursorPos, true));
    FHintControl = Control;
    // The place of the hint shown last no longer holds one: a pointer that comes back
    // there asks again.
    FHintCursorRect = {};
    if (!Control || !Control->ShowHint()) {
        HideHint();
        FHintActive = false;
        return;
    }
    THintInfo Info;
    Info.HintControl = Control;
    Info.HintPos = {CursorPos.X, CursorPos.Y + CursorHeightMargin()};
    Info.HintMaxWidth = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
    Info.HintColor = FHintColor;
    Info.CursorRect = Rect(0, 0, Control->Width(), Control->Height());
    Info.CursorPos = Control->ScreenToClient(CursorPos);
    Info.HintStr = GetShortHint(Control->Hint());
    Info.HideTimeout = FHintHidePause;
    Info.HintWindowClass = HintWindowClass;
    bool CanShow = Control->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info)) == 0;
    if (CanShow)
        Fire(OnShowHint, Info.HintStr, CanShow, Info);
    FHintActive = CanShow && !Info.HintStr.empty();
    if (!FHintActive) {
        HideHint();
        return;
    }
    FHintCursorRect = Control->ClientToScreenRect(Info.CursorRect);
    TClass WindowClass = Info.HintWindowClass ? Info.HintWindowClass : HintWindowClass;
    if (FHintWindow && FHintWindow->ClassType() != WindowClass)
        FreeAndNil(FHintWindow);
    if (!FHintWindow)
        FHintWindow = As<THintWindow>(WindowClass->NewComponent(this));
    TRect R = FHintWindow->CalcHintRect(Info.HintMaxWidth, Info.HintStr, Info.HintData);
    OffsetRect(R, Info.HintPos.X, Info.HintPos.Y);
    FHintWindow->SetColor(Info.HintColor);
    FHintWindow->ActivateHintData(R, Info.HintStr, Info.HintData);
    if (Info.ReshowTimeout > 0)
        StartHintTimer(Info.ReshowTimeout, true);
    else if (Info.HideTimeout > 0)
        StartHintTimer(Info.HideTimeout, false);
}

void TApplication::HideHint()
{
    if (FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()))
        ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

void TApplication::CancelHint()
{
    HideHint();
    FHintControl = nullptr;
    FHintActive = false;
    FHintCursorRect = {};
    if (Handle())
        StopHintTimer();
}
