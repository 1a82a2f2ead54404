/*
 * Puts a component's procedure in front of its owner's window procedure and takes it out again.
 * For an MDI form without HandleMDI, Hook replaces the client window's Win32 procedure with
 * ClientProc, which finds the component through a window property, and wraps the form's own
 * procedure in FollowFormWindow; otherwise it wraps the owner's WindowProc in HookedWindowProc.
 * Unhook puts back what Hook saved and clears every saved procedure, the main-window hook and the
 * Silent flag. Both wrappers call the replaced procedure and, when CM_RECREATEWND passes and the
 * component still lives, hook again through InstallIfEnabled.
 */
#include "Components/xc/XcWndProcComponent.h"

#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Forms.h"

namespace {
// The window property through which a hooked MDI client window finds its component.
constexpr const char* HookedClientProperty = "TarnXcHookedClient";
}

TXcWndProcComponent::TXcWndProcComponent(TComponent* AOwner) : TXcCustomComponent(AOwner)
{
    RefreshFormKind();
}

TXcWndProcComponent::~TXcWndProcComponent()
{
    // From here HookedWindowProc drops every message that reaches it.
    FDestroying = true;
    // Silent or not, a procedure left in place would lead into this freed component.
    FSilent = false;
    Unhook();
}

void TXcWndProcComponent::RefreshFormKind()
{
    // Reset first, so an owner that is not a form, or a form of another style, gives hfkOther.
    FFormKind = hfkOther;
    if (auto* Form = dynamic_cast<TCustomForm*>(Owner())) {
        if (Form->FormStyle() == fsMDIChild)
            FFormKind = hfkMDIChild;
        else if (Form->FormStyle() == fsMDIForm)
            FFormKind = hfkMDIForm;
    }
}

void TXcWndProcComponent::Loaded()
{
    TXcCustomComponent::Loaded();
    // At design time a hook is made only with DesignEnabled.
    if (!Designing() || FDesignEnabled)
        InstallIfEnabled();
}

void TXcWndProcComponent::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    // At design time only the flag changes, yet HookEnabledChanged is called in both cases.
    if (!Designing()) {
        if (Value)
            InstallIfEnabled();
        else
            RemoveHookState();
    }
    HookEnabledChanged();
}

void TXcWndProcComponent::SetDesignEnabled(bool Value)
{
    if (FDesignEnabled == Value)
        return;
    FDesignEnabled = Value;
    DesignHookChanged();
}

TControl* TXcWndProcComponent::GetOwnerControl() const
{
    return dynamic_cast<TControl*>(Owner());
}

HWND TXcWndProcComponent::HookTargetHandle() const
{
    auto* Control = dynamic_cast<TWinControl*>(Owner());
    if (!Control)
        return nullptr;
    try {
        HWND Wnd = Control->Handle();
        // The static_cast holds because RefreshFormKind sets hfkMDIForm only for an owner that is
        // a TCustomForm.
        if (FFormKind == hfkMDIForm && !FHandleMDI)
            return static_cast<TCustomForm*>(Control)->ClientHandle();
        return Wnd;
    } catch (const EAbort&) {
        // A handler freed the owner, and this with it, while its window was made: the
        // silent exception goes on, so that no caller touches either.
        throw;
    } catch (const std::exception&) {
        // Any other failure to make the window counts as no target.
        return nullptr;
    }
}

bool TXcWndProcComponent::OwnerReady() const
{
    auto* Control = dynamic_cast<TWinControl*>(Owner());
    return Control && Control->HandleAllocated() && !HasState(this, csLoading) && !IsDestroying(this);
}

bool TXcWndProcComponent::IsHooked() const
{
    // Which saved procedure marks the hook depends on the target: FSavedProc for the owner's
    // WindowProc, FSavedClientProc for the MDI client window.
    if (FFormKind != hfkMDIForm || FHandleMDI)
        return static_cast<bool>(FSavedProc);
    return FSavedClientProc != nullptr;
}

bool TXcWndProcComponent::Hook()
{
    auto* Control = dynamic_cast<TWinControl*>(Owner());
    if (!Control || (Designing() && !FDesignEnabled))
        return false;
    RefreshFormKind();
    HWND Target = HookTargetHandle();
    // An existing hook returns false here, so a second Hook never saves the hook's own procedure
    // as the previous one.
    if (!Target || IsHooked())
        return false;
    // A mark left from before would make HookedWindowProc drop every message.
    FDestroying = false;
    try {
        // The main window is hooked once, also when a re-created MDI client is hooked again.
        if (FHandleApplication && Application && !FApplicationHooked) {
            FApplicationCookie = Application->HookMainWindow([this](TMessage& Message) { return MainWindowHook(Message); });
            FApplicationHooked = true;
        }
        if (FFormKind == hfkMDIForm && !FHandleMDI) {
            FClientWnd = Target;
            // The property is set before the procedure is swapped, so ClientProc finds the
            // component from the first message on.
            SetPropA(Target, HookedClientProperty, this);
            FSavedClientProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(Target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TXcWndProcComponent::ClientProc)));
            // The form's wrapper is put in only once; when a re-created client window is hooked
            // again, the form procedure saved the first time stays.
            if (!FSavedFormProc) {
                FSavedFormProc = Control->WindowProc;
                Control->WindowProc = [this](TMessage& Message) { FollowFormWindow(Message); };
            }
        } else {
            FSavedProc = Control->WindowProc;
            Control->WindowProc = [this](TMessage& Message) { HookedWindowProc(Message); };
        }
    } catch (const std::exception&) {
        // Unhook puts back whatever part was installed before the failure.
        Unhook();
        return false;
    }
    return true;
}

void TXcWndProcComponent::RestoreClientProc()
{
    if (FClientWnd && IsWindow(FClientWnd)) {
        SetWindowLongPtrA(FClientWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FSavedClientProc));
        RemovePropA(FClientWnd, HookedClientProperty);
    }
}

bool TXcWndProcComponent::Unhook()
{
    // While the owner is being destroyed it is no control any more: nothing to put back.
    auto* Control = dynamic_cast<TControl*>(Owner());
    // Silent leaves the procedures in place, but every field below is cleared all the same.
    if (!FSilent && Control) {
        if (FSavedClientProc)
            RestoreClientProc();
        else if (FSavedProc)
            Control->WindowProc = FSavedProc;
        // Restored after the client window's procedure, so for an MDI form both go back.
        if (FSavedFormProc)
            Control->WindowProc = FSavedFormProc;
    }
    FSavedProc = nullptr;
    FSavedClientProc = nullptr;
    FClientWnd = nullptr;
    FSavedFormProc = nullptr;
    if (FApplicationHooked && Application)
        Application->UnhookMainWindow(FApplicationCookie);
    FApplicationHooked = false;
    // Silent holds for this one Unhook only.
    FSilent = false;
    FDestroying = false;
    return true;
}

void TXcWndProcComponent::PassToPrevious(TMessage& Message)
{
    // Called from a copy: unhooking while it runs clears the saved procedure.
    if (FSavedProc) {
        const auto Previous = FSavedProc;
        Previous(Message);
    } else if (FSavedClientProc)
        Message.Result = CallWindowProcA(FSavedClientProc, FClientWnd, Message.Msg, Message.WParam, Message.LParam);
}

void TXcWndProcComponent::FollowFormWindow(TMessage& Message)
{
    // The watch is taken before the call, as the form's procedure may free this component.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const auto Previous = FSavedFormProc;
    Previous(Message);
    // A new form window brings a new client window, which is hooked here.
    if (Alive() && Message.Msg == CM_RECREATEWND)
        InstallIfEnabled();
}

LRESULT CALLBACK TXcWndProcComponent::ClientProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // The component comes from the property Hook set; without it, or once unhooked, the message
    // goes to DefWindowProc.
    auto* Self = static_cast<TXcWndProcComponent*>(GetPropA(Wnd, HookedClientProperty));
    if (!Self || !Self->FSavedClientProc)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    TMessage Message{Msg, WParam, LParam, 0};
    if (Msg == WM_NCDESTROY) {
        // The client window goes: its own procedure sees the last message unhooked.
        WNDPROC Previous = Self->FSavedClientProc;
        Self->RestoreClientProc();
        Self->FSavedClientProc = nullptr;
        Self->FClientWnd = nullptr;
        // Hook can later target a new client window, as IsHooked now reports none.
        return CallWindowProcA(Previous, Wnd, Msg, WParam, LParam);
    }
    // An exception goes to the application's handler rather than out through the Win32 callback.
    try {
        Self->HookedWindowProc(Message);
    } catch (...) {
        if (Application)
            Application->HandleException(Self);
    }
    return Message.Result;
}

bool TXcWndProcComponent::MainWindowHook(TMessage&)
{
    return true;
}

void TXcWndProcComponent::InstallIfEnabled()
{
    // Only an enabled, unhooked component hooks, so a repeated call after CM_RECREATEWND adds no
    // second hook.
    if (FEnabled && !IsHooked())
        Hook();
}

void TXcWndProcComponent::RemoveHookState()
{
    Unhook();
}

void TXcWndProcComponent::DesignHookChanged()
{
    // Turning DesignEnabled on hooks nothing by itself; that waits for Loaded or InstallIfEnabled.
    if (Designing() && !FDesignEnabled)
        Unhook();
}

void TXcWndProcComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcCustomComponent::Notification(AComponent, Operation);
    // The component's own removal takes the hook out before it is freed.
    if (AComponent == this && Operation == opRemove)
        Unhook();
}

void TXcWndProcComponent::HookedWindowProc(TMessage& Message)
{
    if (FDestroying)
        return;
    if (Message.Msg == WM_DESTROY && FFormKind == hfkMDIChild && FSavedProc) {
        // The child's own procedure still hears its WM_DESTROY, from in front of no hook.
        auto Previous = FSavedProc;
        Unhook();
        Previous(Message);
        return;
    }
    // Taken before passing on, since the previous procedure may free the component.
    const TLifeFlag::TWatch Alive = LifeWatch();
    PassToPrevious(Message);
    if (Alive() && Message.Msg == CM_RECREATEWND)
        InstallIfEnabled();
}
