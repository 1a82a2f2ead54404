// TXcWndProcComponent: a component that puts its own window procedure in front of its
// owner control's (for an MDI form, in front of the MDI client window's, or of the form's
// own with HandleMDI), optionally also hooks the application's main window, follows the
// owner's window re-creation and unhooks itself reliably. Every message it does not keep
// goes on to the procedure it replaced.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "Components/xc/core/XcCustomComponent.h"
#include "platform/ui/Controls.h"

class TCanvas;

// How a hook component that paints its form does it: not at all, in its own way, or
// through its OnPaint handler.
enum TXcPaintMode : uint8_t { pcNone, pcControl, pcOwnerDraw };
using TXcPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas, TRect Dest)>;

// The owner form's kind, as the hook sees it.
enum TXcHookFormKind : uint8_t { hfkOther = 0, hfkMDIChild = 1, hfkMDIForm = 2 };

class TXcWndProcComponent : public TXcCustomComponent {
    TARN_CLASS(TXcWndProcComponent, TXcCustomComponent)
public:
    explicit TXcWndProcComponent(TComponent* AOwner);
    ~TXcWndProcComponent() override;

    void Loaded() override;

    bool Enabled() const { return FEnabled; }
    // Unless designing, a change hooks or unhooks at once.
    void SetEnabled(bool Value);
    bool DesignEnabled() const { return FDesignEnabled; }
    void SetDesignEnabled(bool Value);
    bool HandleApplication() const { return FHandleApplication; }
    void SetHandleApplication(bool Value) { FHandleApplication = Value; }
    bool ApplicationHooked() const { return FApplicationHooked; }
    // For an MDI form: hook the form itself rather than its MDI client window.
    bool HandleMDI() const { return FHandleMDI; }
    void SetHandleMDI(bool Value) { FHandleMDI = Value; }
    // The next Unhook leaves the window procedure as it is, then this resets. Destruction
    // unhooks all the same.
    bool Silent() const { return FSilent; }
    void SetSilent(bool Value) { FSilent = Value; }
    bool Destroying() const { return FDestroying; }
    TXcHookFormKind FormKind() const { return FFormKind; }

    TControl* GetOwnerControl() const;
    // None without an owner control; an MDI form's client window (unless HandleMDI); else
    // the owner's window, made when needed (none when that fails).
    HWND HookTargetHandle() const;
    // The owner's window exists and the component is neither loading nor going.
    bool OwnerReady() const;
    bool IsHooked() const;
    // False when there is no owner window, it is hooked already, or when designing
    // without DesignEnabled.
    bool Hook();
    bool Unhook();
    // Hands Message to the procedure the hook replaced; that procedure may unhook or free
    // the component while it runs.
    void PassToPrevious(TMessage& Message);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // A message of the application's main window; True counts it as handled.
    virtual bool MainWindowHook(TMessage& Message);
    virtual void InstallIfEnabled();
    virtual void RemoveHookState();
    // The hook: everything passes on; an MDI child's WM_DESTROY after unhooking, and the
    // window re-created hooks again.
    virtual void HookedWindowProc(TMessage& Message);
    virtual void DesignHookChanged();
    virtual void HookEnabledChanged() {}

private:
    // Stands in for the MDI client window's procedure; the window names its component.
    static LRESULT CALLBACK ClientProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    // Stands in front of an MDI form's own procedure while its client window is hooked:
    // the form's new window after a re-creation brings a new client window to hook.
    void FollowFormWindow(TMessage& Message);

    bool Designing() const { return HasState(this, csDesigning); }
    void RefreshFormKind();
    void RestoreClientProc();

    bool FEnabled = true;
    bool FDesignEnabled = false;
    bool FHandleApplication = false;
    bool FApplicationHooked = false;
    bool FSilent = false;
    bool FHandleMDI = false;
    bool FDestroying = false;
    TXcHookFormKind FFormKind = hfkOther;
    int FApplicationCookie = 0;
    std::function<void(TMessage&)> FSavedProc;
    WNDPROC FSavedClientProc = nullptr;
    HWND FClientWnd = nullptr;
    std::function<void(TMessage&)> FSavedFormProc;
};
