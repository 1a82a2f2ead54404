/*
 * Tests TXcWndProcComponent, which places its own procedure in front of its owner's. On an
 * ordinary form it wraps the form's WindowProc; on an MDI form it replaces the client window's
 * procedure unless HandleMDI is set. The logging subclasses write selected messages to a shared
 * log as "who message", so each test can read which procedures heard a message and in what order.
 * The tests cover hooking and unhooking, recreated windows, silent unhooking, owners freed
 * mid-hook and the theme manager built on the component.
 */
#include "Components/xc/XcWndProcComponent.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcXPThemeManager.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/FreedAtAChildsMaking.h"
#include "tests/support/FreedMemory.h"

namespace {

constexpr uint32_t WM_PROBE = WM_APP + 1;

std::vector<std::string>& HookLog()
{
    static std::vector<std::string> Entries;
    return Entries;
}

std::string MessageName(uint32_t Msg)
{
    // Only these four messages get a name; any other gets an empty name and is not logged, which
    // keeps the logs free of the platform's other traffic.
    switch (Msg) {
    case WM_PROBE: return "probe";
    case WM_DESTROY: return "destroy";
    case WM_CREATE: return "create";
    case WM_THEMECHANGED: return "themechanged";
    default: return {};
    }
}

void LogMessage(const char* Who, uint32_t Msg)
{
    const std::string Name = MessageName(Msg);
    if (!Name.empty())
        HookLog().push_back(std::string(Who) + " " + Name);
}

class TLoggingHook : public TXcWndProcComponent {
public:
    using TXcWndProcComponent::TXcWndProcComponent;

protected:
    void HookedWindowProc(TMessage& Message) override
    {
        // Logs before passing the message on, so the hook's entry comes before the form's when
        // both hear a message.
        LogMessage("hook", Message.Msg);
        TXcWndProcComponent::HookedWindowProc(Message);
    }
};

class TLoggingThemeManager : public TXcXPThemeManager {
public:
    using TXcXPThemeManager::TXcXPThemeManager;

protected:
    void HookedWindowProc(TMessage& Message) override
    {
        LogMessage("manager", Message.Msg);
        TXcXPThemeManager::HookedWindowProc(Message);
    }
};

// A form that logs what its own procedure hears.
class TLoggingForm : public TForm {
public:
    using TForm::TForm;

protected:
    void Dispatch(TMessage& Message) override
    {
        LogMessage("form", Message.Msg);
        TForm::Dispatch(Message);
    }
};

// A form of the given style that builds a hook among its components, as a form built in
// code does.
class THookedForm : public TLoggingForm {
public:
    THookedForm(TComponent* AOwner, TFormStyle Style, bool HandleMDI) : TLoggingForm(AOwner)
    {
        SetFormStyle(Style);
        SetBounds(40, 40, 300, 200);
        SetCaption("hooked");
        // The hook is made while the form is being built, with the form as its owner.
        Hook = New<TLoggingHook>(this);
        Hook->SetHandleMDI(HandleMDI);
    }
    TLoggingHook* Hook;
};

THookedForm* MakeHookedForm(TFormStyle Style = fsNormal, bool HandleMDI = false)
{
    return New<THookedForm>(Application, Style, HandleMDI);
}

class XcWndProcComponentTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        HookLog().clear();
    }
    // Returns the log and leaves it empty for the next check.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> Taken;
        Taken.swap(HookLog());
        return Taken;
    }
};

using TLog = std::vector<std::string>;

TEST_F(XcWndProcComponentTest, AFormBuiltWithAHookHearsEveryMessageThroughIt)
{
    std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm());
    EXPECT_TRUE(Form->Hook->IsHooked());
    EXPECT_EQ(Form->Hook->FormKind(), hfkOther);
    EXPECT_TRUE(Form->Hook->OwnerReady());
    EXPECT_EQ(Form->Hook->HookTargetHandle(), Form->Handle());
    TakeLog();
    // A message sent to the window goes through the hook and still reaches the form, result
    // included: the caption changes and TRUE comes back.
    EXPECT_EQ(SendMessageA(Form->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("through")), TRUE);
    EXPECT_EQ(Form->Caption(), "through");
    Form->Perform(WM_PROBE, 0, 0);
    // Perform also goes through the hooked WindowProc, so the hook hears the probe before the form
    // does.
    EXPECT_EQ(TakeLog(), (TLog{"hook probe", "form probe"}));
}

TEST_F(XcWndProcComponentTest, HookingTwiceAndUnhookingTwiceKeepTheOwnersProcedure)
{
    std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm());
    // Hook on an already hooked component returns false and changes nothing; Unhook returns true
    // both times.
    EXPECT_FALSE(Form->Hook->Hook());
    TakeLog();
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"hook probe", "form probe"}));

    EXPECT_TRUE(Form->Hook->Unhook());
    EXPECT_TRUE(Form->Hook->Unhook());
    EXPECT_FALSE(Form->Hook->IsHooked());
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"form probe"}));
}

TEST_F(XcWndProcComponentTest, ARecreatedWindowStillPassesThroughTheHook)
{
    std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm());
    Form->Handle();
    TakeLog();
    Form->RecreateWnd();
    SendMessageA(Form->Handle(), WM_PROBE, 0, 0);
    // The hook hears the old window's destroy and the new window's create before the form, so it
    // is on the new window from its first message.
    EXPECT_EQ(TakeLog(), (TLog{"hook destroy", "form destroy", "hook create", "form create", "hook probe", "form probe"}));
    EXPECT_TRUE(Form->Hook->IsHooked());
}

TEST_F(XcWndProcComponentTest, ARecreatedMDIFormStillPassesItsClientsMessagesThroughTheHook)
{
    std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm(fsMDIForm));
    Form->Show();
    const HWND OldClient = Form->ClientHandle();
    Form->RecreateWnd();
    const HWND Client = Form->ClientHandle();
    ASSERT_NE(Client, nullptr);
    // Recreating replaces the MDI client and the hook moves to the new one. A probe sent to the
    // client is logged only by the hook, and one performed on the form only by the form, so the
    // hook sits on the client's window procedure.
    EXPECT_FALSE(IsWindow(OldClient));
    EXPECT_TRUE(Form->Hook->IsHooked());
    EXPECT_EQ(Form->Hook->HookTargetHandle(), Client);
    TakeLog();
    SendMessageA(Client, WM_PROBE, 0, 0);
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"hook probe", "form probe"}));

    const LONG_PTR Hooked = GetWindowLongPtrA(Client, GWLP_WNDPROC);
    // Disabling puts the client's previous procedure back, seen as a changed GWLP_WNDPROC, and the
    // hook no longer hears the client.
    Form->Hook->SetEnabled(false);
    EXPECT_NE(GetWindowLongPtrA(Client, GWLP_WNDPROC), Hooked);
    SendMessageA(Client, WM_PROBE, 0, 0);
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"form probe"}));
}

// Set while the closure that holds it lives; its destructor clears it in place.
struct TRunningMark {
    char Room[64] = {};
    bool Alive = true;
    TRunningMark() = default;
    TRunningMark(const TRunningMark&) = default;
    ~TRunningMark() { Alive = false; }
};

TEST_F(XcWndProcComponentTest, AHookRemovedWhileTheOwnersProcedureRunsLeavesThatProcedureWhole)
{
    std::unique_ptr<TLoggingForm, TObjectDeleter> Form(New<TLoggingForm>(Application));
    Form->Handle();
    TXcWndProcComponent* Hook = nullptr;
    bool RanWhole = false;
    // The owner's procedure switches the hook off while it handles the probe, as a click
    // handler that turns the component off would.
    Form->WindowProc = [Own = Form->WindowProc, Mark = TRunningMark(), &Hook, &RanWhole](TMessage& Message) {
        if (Message.Msg == WM_PROBE && Hook)
            Hook->SetEnabled(false);
        Own(Message);
        // Read after the owner's procedure returns, so RanWhole tells whether this closure
        // survived the hook's removal during Own.
        if (Message.Msg == WM_PROBE)
            RanWhole = Mark.Alive;
    };
    Hook = New<TLoggingHook>(Form.get());
    ASSERT_TRUE(Hook->Hook());
    TakeLog();
    SendMessageA(Form->Handle(), WM_PROBE, 0, 0);
    EXPECT_TRUE(RanWhole);
    EXPECT_FALSE(Hook->IsHooked());
    // The hook that heard this probe first is already off for the next one.
    EXPECT_EQ(TakeLog(), (TLog{"hook probe", "form probe"}));
    SendMessageA(Form->Handle(), WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"form probe"}));
}

TEST_F(XcWndProcComponentTest, SilentUnhookLeavesAReplacedProcedureAlone)
{
    std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm());
    Form->Hook->Unhook();
    auto Plain = Form->WindowProc;
    Form->Hook->Hook();
    // Someone put the owner's procedure back behind the hook's back.
    Form->WindowProc = Plain;
    // A silent Unhook leaves the replaced procedure in place, and Silent is false again
    // afterwards; the form then hears messages directly.
    Form->Hook->SetSilent(true);
    Form->Hook->Unhook();
    EXPECT_FALSE(Form->Hook->Silent());
    EXPECT_FALSE(Form->Hook->IsHooked());
    TakeLog();
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"form probe"}));
}

TEST_F(XcWndProcComponentTest, DestroyingASilentHookStillPutsTheOwnersProcedureBack)
{
    for (TFormStyle Style : {fsNormal, fsMDIForm}) {
        SCOPED_TRACE(Style == fsNormal ? "form" : "MDI client");
        std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm(Style));
        Form->Show();
        HWND Client = Form->ClientHandle();
        // Unhooked first to note the plain procedures, the form's and, on an MDI form, the
        // client's, before hooking again.
        Form->Hook->Unhook();
        // std::function values cannot be compared, so the procedure's target type is compared
        // instead.
        const std::type_info& Plain = Form->WindowProc.target_type();
        const LONG_PTR PlainClient = Client ? GetWindowLongPtrA(Client, GWLP_WNDPROC) : 0;
        ASSERT_TRUE(Form->Hook->Hook());
        Form->Hook->SetSilent(true);
        // Freeing the hook while it is silent still restores the form's procedure and, on an MDI
        // form, the client's.
        Form->Hook->Free();
        Form->Hook = nullptr;
        EXPECT_EQ(Form->WindowProc.target_type(), Plain);
        TakeLog();
        if (Client) {
            EXPECT_EQ(GetWindowLongPtrA(Client, GWLP_WNDPROC), PlainClient);
            SendMessageA(Client, WM_PROBE, 0, 0);
        }
        Form->Perform(WM_PROBE, 0, 0);
        EXPECT_EQ(TakeLog(), (TLog{"form probe"}));
    }
}

TEST_F(XcWndProcComponentTest, DisablingUnhooksAndEnablingHooksAgain)
{
    std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm());
    Form->Hook->SetEnabled(false);
    EXPECT_FALSE(Form->Hook->IsHooked());
    TakeLog();
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"form probe"}));
    Form->Hook->SetEnabled(true);
    EXPECT_TRUE(Form->Hook->IsHooked());
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"hook probe", "form probe"}));
}

TEST_F(XcWndProcComponentTest, OnAnMDIFormTheClientWindowIsHooked)
{
    std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm(fsMDIForm));
    Form->Show();
    HWND Client = Form->ClientHandle();
    ASSERT_NE(Client, nullptr);
    EXPECT_EQ(Form->Hook->FormKind(), hfkMDIForm);
    EXPECT_TRUE(Form->Hook->IsHooked());
    EXPECT_EQ(Form->Hook->HookTargetHandle(), Client);

    std::unique_ptr<TForm, TObjectDeleter> Child(New<TForm>(Application));
    Child->SetFormStyle(fsMDIChild);
    Child->Show();
    TakeLog();
    SendMessageA(Client, WM_PROBE, 0, 0);
    // What the client answers comes through the hook.
    EXPECT_EQ(SendMessageA(Client, WM_MDIGETACTIVE, 0, 0), reinterpret_cast<LRESULT>(Child->Handle()));
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"hook probe", "form probe"}));

    // Unhooked, the client's own procedure is back.
    const LONG_PTR Hooked = GetWindowLongPtrA(Client, GWLP_WNDPROC);
    Form->Hook->SetEnabled(false);
    EXPECT_NE(GetWindowLongPtrA(Client, GWLP_WNDPROC), Hooked);
    SendMessageA(Client, WM_PROBE, 0, 0);
    EXPECT_TRUE(TakeLog().empty());
    Child.reset();
}

TEST_F(XcWndProcComponentTest, WithHandleMDITheMDIFormItselfIsHooked)
{
    std::unique_ptr<THookedForm, TObjectDeleter> Form(MakeHookedForm(fsMDIForm, true));
    Form->Show();
    EXPECT_TRUE(Form->Hook->IsHooked());
    EXPECT_EQ(Form->Hook->HookTargetHandle(), Form->Handle());
    TakeLog();
    // With HandleMDI set, the form itself is hooked: no logging procedure hears the client's
    // probe, while the form's probe goes through the hook and then the form.
    SendMessageA(Form->ClientHandle(), WM_PROBE, 0, 0);
    Form->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"hook probe", "form probe"}));
}

TEST_F(XcWndProcComponentTest, AnMDIChildHearsItsDestroyAfterTheHookIsGone)
{
    std::unique_ptr<TForm, TObjectDeleter> Main(New<TForm>(Application));
    Main->SetFormStyle(fsMDIForm);
    Main->Show();
    std::unique_ptr<THookedForm, TObjectDeleter> Child(MakeHookedForm(fsMDIChild));
    Child->Show();
    EXPECT_EQ(Child->Hook->FormKind(), hfkMDIChild);
    ASSERT_TRUE(Child->Hook->IsHooked());
    TakeLog();
    // Destroying an MDI child's window passes its destroy through the hook first and leaves the
    // hook off.
    Child->DestroyHandle();
    EXPECT_EQ(TakeLog(), (TLog{"hook destroy", "form destroy"}));
    EXPECT_FALSE(Child->Hook->IsHooked());
    Child->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"form probe"}));
    Child.reset();
}

TEST_F(XcWndProcComponentTest, WithoutAnOwnerNothingIsHooked)
{
    std::unique_ptr<TXcWndProcComponent, TObjectDeleter> Hook(New<TXcWndProcComponent>(nullptr));
    // Loaded is called as after streaming; with no owner control there is no target, and Hook
    // fails.
    Hook->Loaded();
    EXPECT_EQ(Hook->GetOwnerControl(), nullptr);
    EXPECT_EQ(Hook->HookTargetHandle(), nullptr);
    EXPECT_FALSE(Hook->OwnerReady());
    EXPECT_FALSE(Hook->Hook());
    EXPECT_FALSE(Hook->IsHooked());
}

// A hook on a control whose window is not made yet makes it to hook it; the parent hears of
// the new window, and its handling is the caller's code, which may free the control (the hook
// with it) or its form: the silent exception that ends the making goes on to the caller.
TEST_F(XcWndProcComponentTest, AnOwnerFreedWhileItsWindowIsMadeForTheHookEndsTheHooking)
{
    using TStep = void (*)(TLoggingHook * Hook);
    const struct {
        const char* Name;
        TStep Step;
    } Ways[] = {
        {"enabled", [](TLoggingHook* Hook) { Hook->SetEnabled(true); }},
        {"hooked", [](TLoggingHook* Hook) { (void)Hook->Hook(); }},
    };
    // Each way of switching the hook on is tried with each freeing choice, four cases in all.
    for (const auto& Way : Ways) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Way.Name) + (FreesTheForm ? ", frees the form" : ", frees the control"));
            TForm* Form = New<TForm>(Application);
            Form->SetBounds(40, 40, 300, 200);
            Form->Show();
            TWinControl* Owner = New<TPanel>(Form);
            Owner->SetParent(Form);
            auto* Hook = New<TLoggingHook>(Owner);
            // The hook starts off and the panel starts without a window, so each step has to make
            // the window, which is when the helper frees the panel or the form.
            Hook->SetEnabled(false);
            Owner->DestroyHandle();
            int Handled = 0;
            FreeAtTheNextChildsMaking(Handled, Owner, Form, FreesTheForm);
            {
                TFreedMemoryWatch Watch;
                EXPECT_THROW(Way.Step(Hook), EAbort);
            }
            // The parent's handling ran once, Owner is null afterwards, and Form is null exactly
            // when the form was the one freed.
            EXPECT_EQ(Handled, 1);
            EXPECT_EQ(Owner, nullptr);
            EXPECT_EQ(Form == nullptr, FreesTheForm);
            FreeAndNil(Form);
        }
    }
}

TEST_F(XcWndProcComponentTest, TheThemeManagerReactsAndPassesEveryMessageOn)
{
    std::unique_ptr<TLoggingForm, TObjectDeleter> Form(New<TLoggingForm>(Application));
    Form->Handle();
    auto* Manager = New<TLoggingThemeManager>(Form.get());
    ASSERT_TRUE(Manager->Hook());
    TXcApplication* App = xc::LibraryApplication;
    App->SetUseThemes(false);
    TakeLog();
    // A new window reads the theme use afresh.
    Form->RecreateWnd();
    Form->Handle();
    EXPECT_EQ(TakeLog(), (TLog{"manager destroy", "form destroy", "manager create", "form create"}));
    // After recreating, UseThemes equals ThemesAvailable again, whatever was set before.
    EXPECT_EQ(App->UseThemes(), App->ThemesAvailable());

    App->SetUseThemes(true);
    const bool Using = App->UseThemes();
    // WM_THEMECHANGED passes through the manager to the form like any other message and leaves the
    // value read after SetUseThemes(true) unchanged.
    SendMessageA(Form->Handle(), WM_THEMECHANGED, 0, 0);
    SendMessageA(Form->Handle(), WM_PROBE, 0, 0);
    EXPECT_EQ(TakeLog(), (TLog{"manager themechanged", "form themechanged", "manager probe", "form probe"}));
    EXPECT_EQ(App->UseThemes(), Using);
}

}
