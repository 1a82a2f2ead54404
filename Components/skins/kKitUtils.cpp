/*
 * Sends skin commands to controls and windows and spreads them over child trees. It also offers
 * controls to their form's adapter, tests readiness and reads background colours. Every command
 * travels as SM_SKINCMD, with the command and a low word packed into WParam by SkinCommandWParam.
 * The visual-styles functions are looked up at run time: the theme library is a function-local
 * static, loaded on the first call of SetWindowThemeProc or ThemesInUse and freed when the program
 * ends.
 */
#include "Components/skins/kKitUtils.h"

#include "Components/skins/kConst.h"
#include "platform/Forms.h"

bool FormAnimationRunning = false;

namespace {
// The visual-styles library, looked up by name once and released at the end.
class TThemeLibrary {
public:
    TThemeLibrary() : FModule(LoadLibraryA("UXTHEME"))
    {
        if (!FModule)
            return;
        // If the library loads but a function is missing, that pointer stays null; callers test it
        // before use.
        SetWindowTheme = reinterpret_cast<TSetWindowThemeProc>(
            reinterpret_cast<void*>(GetProcAddress(FModule, "SetWindowTheme")));
        IsAppThemed = reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(FModule, "IsAppThemed")));
    }
    ~TThemeLibrary()
    {
        if (FModule)
            FreeLibrary(FModule);
    }
    TThemeLibrary(const TThemeLibrary&) = delete;
    TThemeLibrary& operator=(const TThemeLibrary&) = delete;

    TSetWindowThemeProc SetWindowTheme = nullptr;
    BOOL(WINAPI* IsAppThemed)() = nullptr;

private:
    HMODULE FModule;
};

TThemeLibrary& ThemeLibrary()
{
    static TThemeLibrary Library;
    return Library;
}

bool IsDestroying(const TComponent* Component)
{
    return Component->ComponentState().Contains(csDestroying);
}
}

intptr_t SendSkinCommandToWnd(HWND Wnd, uint16_t Command, intptr_t LParam, uint16_t Low)
{
    return SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(Command, Low), LParam);
}

intptr_t SendSkinCommand(TControl* Control, uint16_t Command, intptr_t LParam, uint16_t Low)
{
    if (!Control)
        return 0;
    // The dynamic_cast decides the route: Perform for windowless controls, SendMessage for
    // windowed ones.
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    if (!Windowed)
        return Control->Perform(SM_SKINCMD, SkinCommandWParam(Command, Low), LParam);
    if (IsDestroying(Windowed) || !Windowed->HandleAllocated())
        return 0;
    return SendSkinCommandToWnd(Windowed->Handle(), Command, LParam, Low);
}

intptr_t QuerySkinCommand(TControl* Control, uint16_t Command)
{
    return SendSkinCommand(Control, Command, 0);
}

bool WndAnswersSkinCommand(HWND Wnd, uint16_t Command)
{
    return SendSkinCommandToWnd(Wnd, Command) == 1;
}

void BroadcastToChildControls(TWinControl* Container, TMessage& Message)
{
    if (!Container)
        return;
    // A child may add or remove children while it is told: the count is read each step.
    for (int I = 0; I < Container->ControlCount(); ++I) {
        TControl* Child = Container->Controls(I);
        // In a nested call this return ends only that level; the outer loop goes on with its next
        // child.
        if (IsDestroying(Child))
            return;
        // Each child gets a fresh copy with Result 0, so one child's answer never reaches the next
        // as input.
        TMessage Copy{Message.Msg, Message.WParam, Message.LParam, 0};
        auto* Windowed = dynamic_cast<TWinControl*>(Child);
        if (!Windowed || !Windowed->HandleAllocated())
            Message.Result = Child->Perform(Copy);
        else if (QuerySkinCommand(Windowed, SMC_ISSKINNED) != 0)
            Message.Result = SendMessageA(Windowed->Handle(), Copy.Msg, Copy.WParam, Copy.LParam);
        else
            BroadcastToChildControls(Windowed, Message);
    }
}

void AddToAdapter(TControl* Control)
{
    if (!Control)
        return;
    TComponentState State = Control->ComponentState();
    if (State.Contains(csDesigning) || State.Contains(csLoading))
        return;
    // The walk starts at the control itself and follows Parent; with no form on the way, nothing
    // is sent.
    for (TControl* Candidate = Control; Candidate; Candidate = Candidate->Parent()) {
        if (auto* Form = dynamic_cast<TForm*>(Candidate)) {
            TkLentRecord Lent(SMC_ADAPTCONTROL, Control);
            SendSkinCommand(Form, SMC_ADAPTCONTROL, Lent.LParam());
            return;
        }
    }
}

bool ControlIsReady(TControl* Control)
{
    if (!Control || !Control->Parent())
        return false;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control); Windowed && !Windowed->HandleAllocated())
        return false;
    TControlState ControlState = Control->ControlState();
    // The checks go from cheapest to broadest: parent and window, then control state, then
    // component state.
    if (ControlState.Contains(csCreating) || ControlState.Contains(csReadingState))
        return false;
    TComponentState State = Control->ComponentState();
    return !State.Contains(csLoading) && !State.Contains(csDestroying);
}

TColor GetControlColor(TControl* Control)
{
    if (!Control)
        return TransparentColor;
    // Only an answer of exactly 1 counts as skinned. The colour query carries TransparentColor in
    // LParam.
    if (QuerySkinCommand(Control, SMC_ISSKINNED) == 1)
        return ColorToRGB(static_cast<TColor>(SendSkinCommand(Control, SMC_GETBGCOLOR, TransparentColor)));
    return ColorToRGB(Control->Color());
}

TColor GetWndBgColor(HWND Wnd)
{
    if (!Wnd)
        return TransparentColor;
    return ColorToRGB(static_cast<TColor>(SendSkinCommandToWnd(Wnd, SMC_GETBGCOLOR, TransparentColor)));
}

TSetWindowThemeProc SetWindowThemeProc()
{
    return ThemeLibrary().SetWindowTheme;
}

bool ThemesInUse()
{
    auto IsAppThemed = ThemeLibrary().IsAppThemed;
    // True only when the entry point exists and returns nonzero.
    return IsAppThemed && IsAppThemed();
}
