/*
 * Tests the skinned-form list and the two skin-command broadcasts. Forms are added and removed one
 * entry at a time, and freeing a form drops all its entries. BroadcastToForms reaches forms other
 * than MDI children and loading forms, together with their child controls, MDI client windows and
 * visible hooked dialogs. BroadcastToSkinnedForms reaches only registered forms with their clients
 * and visible hooked dialogs. Forms tally SMC_STOPFADING in their WndProc, a thread hook logs
 * which raw windows get SM_SKINCMD, and the RegistryTest fixture empties the list and the hooked
 * dialogs after each test.
 */
#include "Components/skins/engine/kStyleSimply.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "Components/skins/engine/skDials.h"
#include "tests/Components/skins/SkinTestControls.h"

namespace {
// A form that counts the skin commands it hears; with a skin state it is skin-aware
// (it answers SMC_ISSKINNED with 1).
class TCountingForm : public TForm {
    TARN_CLASS(TCountingForm, TForm)
public:
    using TForm::TForm;

    int Heard = 0;
    std::function<void()> OnHeard;

protected:
    // The command is counted before any handling, so a form's tally also includes commands that
    // CommonWndProc then consumes.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_STOPFADING) {
            ++Heard;
            if (OnHeard)
                OnHeard();
        }
        if (!SkinState || !CommonWndProc(Message, SkinState.get()))
            inherited::WndProc(Message);
    }

public:
    // The state is created with the form as its owner and released through TObjectDeleter.
    std::unique_ptr<TkCommonData, TObjectDeleter> SkinState;
};

TCountingForm* MakeCountingForm(bool SkinAware)
{
    auto* Form = MakeForm<TCountingForm>(120, 80);
    if (SkinAware)
        Form->SkinState.reset(New<TkCommonData>(Form, false));
    return Form;
}

// Counts every occurrence of the form, so a form registered twice gives 2.
int Entries(TComponent* Form)
{
    std::vector<TComponent*> Forms = SkinnedForms();
    return static_cast<int>(std::count(Forms.begin(), Forms.end(), Form));
}

TMessage StopFading()
{
    return {SM_SKINCMD, SkinCommandWParam(SMC_STOPFADING), 0, 0};
}

// The windows that skin commands were sent to, seen before their window procedures.
struct TCommandSpy {
    TCommandSpy()
    {
        Log().clear();
        // A WH_CALLWNDPROC hook on this thread sees each sent message before the target's window
        // procedure runs. This lets MDI clients and STATIC dialogs, which have no counters, be
        // checked.
        Hook = SetWindowsHookExA(WH_CALLWNDPROC, &Record, nullptr, GetCurrentThreadId());
    }
    ~TCommandSpy() { UnhookWindowsHookEx(Hook); }

    static LRESULT CALLBACK Record(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
        if (Code == HC_ACTION && Sent->message == SM_SKINCMD)
            Log().push_back(Sent->hwnd);
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    // The log is function-static because the static hook callback has no object to write to.
    static std::vector<HWND>& Log()
    {
        static std::vector<HWND> Windows;
        return Windows;
    }
    static int To(HWND Wnd) { return static_cast<int>(std::count(Log().begin(), Log().end(), Wnd)); }

    HHOOK Hook;
};

// An MDI main form with its client window, made the way the platform makes one.
// The form becomes an MDI main form: its client window.
HWND AddMdiClient(TForm* Form)
{
    // The client handle is read after HandleNeeded, so the MDI client window exists by then.
    Form->SetFormStyle(fsMDIForm);
    Form->HandleNeeded();
    return Form->ClientHandle();
}

HWND MakeDialogWindow(bool Visible)
{
    return CreateWindowExA(0, "STATIC", "dialog", WS_POPUP | (Visible ? WS_VISIBLE : 0), 0, 0, 40, 30, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Leaves the list and the hooked dialogs as the test found them.
struct RegistryTest : testing::Test {
    // SkinnedForms() returns a vector, so unregistering while walking it is allowed, and duplicate
    // entries are each removed by their own call.
    ~RegistryTest() override
    {
        for (TComponent* Form : SkinnedForms())
            UnregisterSkinnedForm(Form);
        for (HWND Dialog : Dialogs)
            DestroyWindow(Dialog);
        HookedDialogs().clear();
    }

    HWND AddHookedDialog(bool Visible)
    {
        Dialogs.push_back(MakeDialogWindow(Visible));
        // Each dialog window gets a TskProvider in HookedDialogs, which the broadcasts then reach.
        HookedDialogs().emplace_back(New<TskProvider>(Dialogs.back()));
        return Dialogs.back();
    }

    std::vector<HWND> Dialogs;
};
}

TEST_F(RegistryTest, EachRegistrationNeedsItsOwnUnregistration)
{
    TForm* A = MakeForm(10, 10);
    TForm* B = MakeForm(10, 10);
    // The form's second entry stands before and after another form's entry.
    for (auto Order : {std::vector<TForm*>{A, A, B}, std::vector<TForm*>{A, B, A}, std::vector<TForm*>{B, A, A}}) {
        for (TForm* Form : Order)
            RegisterSkinnedForm(Form);
        // One unregistration removes only one of A's two entries.
        UnregisterSkinnedForm(A);
        EXPECT_EQ(Entries(A), 1);
        EXPECT_EQ(Entries(B), 1);
        UnregisterSkinnedForm(A);
        UnregisterSkinnedForm(B);
        EXPECT_TRUE(SkinnedForms().empty());
    }
    // Unregistering a form that is not listed, and registering or unregistering nullptr, all leave
    // the list empty.
    UnregisterSkinnedForm(A);
    RegisterSkinnedForm(nullptr);
    UnregisterSkinnedForm(nullptr);
    EXPECT_TRUE(SkinnedForms().empty());
    A->Free();
    B->Free();
}

TEST_F(RegistryTest, AFreedFormLeavesTheListWithAllItsEntries)
{
    TCountingForm* Gone = MakeCountingForm(true);
    TCountingForm* Stays = MakeCountingForm(true);
    RegisterSkinnedForm(Gone);
    RegisterSkinnedForm(Gone);
    RegisterSkinnedForm(Stays);
    // Freeing the form removes both of its entries at once.
    Gone->Free();
    EXPECT_EQ(SkinnedForms(), std::vector<TComponent*>{Stays});

    TMessage Message = StopFading();
    // Only Stays hears the broadcast, so no entry is left behind for the freed form.
    BroadcastToSkinnedForms(Message);
    EXPECT_EQ(Stays->Heard, 1);
    Stays->Free();
    EXPECT_TRUE(SkinnedForms().empty());
}

TEST_F(RegistryTest, AFormNoLongerRegisteredIsForgottenWhenFreed)
{
    TCountingForm* Form = MakeCountingForm(true);
    RegisterSkinnedForm(Form);
    UnregisterSkinnedForm(Form);
    // After an explicit unregistration, freeing the form leaves nothing that shows up next to a
    // newly registered form.
    Form->Free();
    TCountingForm* Other = MakeCountingForm(true);
    RegisterSkinnedForm(Other);
    EXPECT_EQ(SkinnedForms(), std::vector<TComponent*>{Other});
    Other->Free();
}

TEST_F(RegistryTest, EveryFormHearsABroadcastOnceWithItsControls)
{
    TCountingForm* Plain = MakeCountingForm(false);
    auto* PlainChild = Place<TSkinBox>(Plain, 0, 0, 20, 20);
    TCountingForm* Skinned = MakeCountingForm(true);
    auto* SkinnedChild = Place<TSkinBox>(Skinned, 0, 0, 20, 20);
    auto* Grandchild = Place<TSkinBox>(Place<TPlainBox>(Skinned, 30, 0, 40, 40), 0, 0, 10, 10);
    TCountingForm* Windowless = MakeCountingForm(true);
    TCountingForm* Unregistered = MakeCountingForm(true);
    // Windowless is left without a handle; it still hears the broadcast and stays windowless.
    for (TWinControl* Control : std::initializer_list<TWinControl*>{Plain, Skinned, Unregistered, PlainChild,
                                                                   SkinnedChild, Grandchild})
        Control->HandleNeeded();
    RegisterSkinnedForm(Skinned);
    RegisterSkinnedForm(Skinned);
    RegisterSkinnedForm(Windowless);

    TMessage Message = StopFading();
    BroadcastToForms(Message);

    EXPECT_EQ(Plain->Heard, 1);
    EXPECT_EQ(Skinned->Heard, 1);
    EXPECT_EQ(Windowless->Heard, 1);
    EXPECT_FALSE(Windowless->HandleAllocated());
    // Plain hears the broadcast without being registered, but this skin-aware form with a handle
    // does not, because it is not registered.
    EXPECT_EQ(Unregistered->Heard, 0);
    EXPECT_EQ(Heard(PlainChild, SMC_STOPFADING), 1);
    EXPECT_EQ(Heard(SkinnedChild, SMC_STOPFADING), 1);
    EXPECT_EQ(Heard(Grandchild, SMC_STOPFADING), 1);
    // The broadcast leaves the message's WParam unchanged.
    EXPECT_EQ(Message.WParam, SkinCommandWParam(SMC_STOPFADING));

    // Only registered forms hear this one: Skinned hears once despite two entries, and Plain hears
    // nothing.
    BroadcastToSkinnedForms(Message);
    EXPECT_EQ(Plain->Heard, 1);
    EXPECT_EQ(Skinned->Heard, 2);
    for (TForm* Form : std::initializer_list<TForm*>{Plain, Skinned, Windowless, Unregistered})
        Form->Free();
}

TEST_F(RegistryTest, TheFirstPassLeavesOutMdiChildrenAndLoadingForms)
{
    TCountingForm* Child = MakeCountingForm(false);
    Child->SetFormStyle(fsMDIChild);
    TCountingForm* Loading = MakeCountingForm(false);
    Loading->BeginLoading();

    TMessage Message = StopFading();
    BroadcastToForms(Message);
    EXPECT_EQ(Child->Heard, 0);
    EXPECT_EQ(Loading->Heard, 0);
    // Loading is ended before the form is freed.
    Loading->Loaded();
    Child->Free();
    Loading->Free();
}

TEST_F(RegistryTest, AFormFreedByAnEarlierReceiverIsNotReached)
{
    TCountingForm* First = MakeCountingForm(true);
    TCountingForm* Second = MakeCountingForm(true);
    RegisterSkinnedForm(First);
    RegisterSkinnedForm(Second);
    TCountingForm* Survivor = nullptr;
    // Whichever form hears first frees the other. The Survivor check makes only that first
    // receiver act, so the broadcast must then skip the freed form.
    auto FreeOther = [&](TCountingForm* Self, TCountingForm* Other) {
        return [&Survivor, Self, Other] {
            if (Survivor)
                return;
            Survivor = Self;
            Other->Free();
        };
    };
    First->OnHeard = FreeOther(First, Second);
    Second->OnHeard = FreeOther(Second, First);

    TMessage Message = StopFading();
    BroadcastToSkinnedForms(Message);
    ASSERT_NE(Survivor, nullptr);
    EXPECT_EQ(Survivor->Heard, 1);
    EXPECT_EQ(SkinnedForms(), std::vector<TComponent*>{Survivor});
    Survivor->Free();
}

TEST_F(RegistryTest, MdiClientsAndVisibleHookedDialogsHearBroadcasts)
{
    TCountingForm* Plain = MakeCountingForm(false);
    TCountingForm* Skinned = MakeCountingForm(true);
    Plain->HandleNeeded();
    Skinned->HandleNeeded();
    const HWND PlainClient = AddMdiClient(Plain);
    const HWND SkinnedClient = AddMdiClient(Skinned);
    ASSERT_NE(PlainClient, nullptr);
    RegisterSkinnedForm(Skinned);
    const HWND Shown = AddHookedDialog(true);
    const HWND Hidden = AddHookedDialog(false);

    TCommandSpy Spy;
    TMessage Message = StopFading();
    BroadcastToForms(Message);
    // BroadcastToForms reaches both MDI clients and the shown dialog once each, and never the
    // hidden one.
    for (HWND Reached : {PlainClient, SkinnedClient, Shown})
        EXPECT_EQ(TCommandSpy::To(Reached), 1);
    EXPECT_EQ(TCommandSpy::To(Hidden), 0);
    EXPECT_EQ(Plain->Heard, 1);
    EXPECT_EQ(Skinned->Heard, 1);

    TCommandSpy::Log().clear();
    BroadcastToSkinnedForms(Message);
    // The skinned broadcast reaches only the registered form's MDI client, besides the shown
    // dialog.
    EXPECT_EQ(TCommandSpy::To(PlainClient), 0);
    EXPECT_EQ(TCommandSpy::To(SkinnedClient), 1);
    EXPECT_EQ(TCommandSpy::To(Shown), 1);
    EXPECT_EQ(TCommandSpy::To(Hidden), 0);
    Plain->Free();
    Skinned->Free();
}
