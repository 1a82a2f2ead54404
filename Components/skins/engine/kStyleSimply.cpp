#include "Components/skins/engine/kStyleSimply.h"

#include <shellapi.h>

#include <algorithm>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSkinSystem.h"
#include "Components/skins/engine/skDials.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/Forms.h"

std::unique_ptr<TIcon, TObjectDeleter> AppIconSmall;
std::unique_ptr<TIcon, TObjectDeleter> AppIconLarge;

namespace {
// Holds the registered forms and hears when one of them is freed.
class TkFormRegistry : public TComponent {
    TARN_CLASS(TkFormRegistry, TComponent)
public:
    TkFormRegistry() : TComponent(nullptr) {}

    std::vector<TComponent*> Forms;

    bool Holds(TComponent* Form) const { return std::find(Forms.begin(), Forms.end(), Form) != Forms.end(); }

    void Add(TComponent* Form)
    {
        Forms.push_back(Form);
        Form->FreeNotification(this);
    }

    // One entry goes, wherever the others stand: the list's order is relied upon by no
    // one, and moving the last entry into each equal one would leave one or none of a
    // form registered twice, depending on where that last entry stood.
    void RemoveOne(TComponent* Form)
    {
        auto Found = std::find(Forms.begin(), Forms.end(), Form);
        if (Found == Forms.end())
            return;
        Forms.erase(Found);
        if (!Holds(Form))
            RemoveFreeNotification(Form);
    }

    void Clear()
    {
        for (TComponent* Form : Forms)
            RemoveFreeNotification(Form);
        Forms.clear();
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        inherited::Notification(AComponent, Operation);
        if (Operation == opRemove)
            std::erase(Forms, AComponent);
    }
};

TkFormRegistry& Registry()
{
    static std::unique_ptr<TkFormRegistry, TObjectDeleter> Instance(New<TkFormRegistry>());
    return *Instance;
}

// The client window of an MDI main form; nil for any other form.
HWND MdiClientWindow(TCustomForm* Form)
{
    return Form->FormStyle() == fsMDIForm ? Form->ClientHandle() : nullptr;
}

// The form hears the message, then its controls do (unless the form told them itself),
// then an MDI main form's client. Each may run a caller's handler that frees the form: the
// delivery ends there.
void DeliverToForm(TCustomForm* Form, TMessage& Message, bool FormTellsControls = false)
{
    const TLifeFlag::TWatch Alive = Form->LifeWatch();
    TMessage Copy{Message.Msg, Message.WParam, Message.LParam, 0};
    if (Form->HandleAllocated())
        Message.Result = SendMessageA(Form->Handle(), Copy.Msg, Copy.WParam, Copy.LParam);
    else
        Message.Result = Form->Perform(Copy);
    if (Alive() && !FormTellsControls)
        BroadcastToChildControls(Form, Message);
    if (!Alive())
        return;
    if (HWND Client = MdiClientWindow(Form))
        Message.Result = SendMessageA(Client, Message.Msg, Message.WParam, Message.LParam);
}

// Asked without making a window for a form that has none yet.
bool AnswersSkinned(TCustomForm* Form)
{
    if (Form->HandleAllocated())
        return WndAnswersSkinCommand(Form->Handle(), SMC_ISSKINNED);
    return Form->Perform(SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0) == 1;
}

bool HearsFirstPass(TForm* Form)
{
    if (Form->FormStyle() == fsMDIChild)
        return false;
    TComponentState State = Form->ComponentState();
    if (State.Contains(csDestroying) || State.Contains(csLoading))
        return false;
    return !AnswersSkinned(Form);
}
}

void RegisterSkinnedForm(TComponent* Form)
{
    if (Form)
        Registry().Add(Form);
}

void UnregisterSkinnedForm(TComponent* Form)
{
    if (Form)
        Registry().RemoveOne(Form);
}

std::vector<TComponent*> SkinnedForms()
{
    return Registry().Forms;
}

void BroadcastToForms(TMessage& Message)
{
    if (Application) {
        // A receiver may free forms: the walk ends once the index is past the count.
        for (int I = Application->ComponentCount() - 1; I >= 0 && I < Application->ComponentCount(); --I) {
            auto* Form = dynamic_cast<TForm*>(Application->Components(I));
            if (Form && HearsFirstPass(Form))
                DeliverToForm(Form, Message);
        }
    }
    BroadcastToSkinnedForms(Message);
}

namespace {
bool ApplicationMinimized()
{
    return Application && Application->Handle() && IsIconic(Application->Handle());
}

TkFormRedrawSupport SystemRedrawSupport()
{
    return {WindowsMajorVersion(), &FadeInForm};
}

TkFormRedrawSupport& RedrawSupport()
{
    static TkFormRedrawSupport Support = SystemRedrawSupport();
    return Support;
}

// The form provider that a registered form answers; nil when it has none.
TkSkinProvider* ProviderOf(TCustomForm* Form)
{
    return reinterpret_cast<TkSkinProvider*>(
        SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_GETPROVIDER), 0));
}

// The registered forms a skin change of Manager locks, with their windows.
std::vector<TCustomForm*> LockableForms(TkSkinManager* Manager)
{
    std::vector<TCustomForm*> Forms;
    for (TComponent* Each : Registry().Forms) {
        auto* Form = dynamic_cast<TCustomForm*>(Each);
        if (!Form || Form->WindowState() == wsMinimized || Form->FormStyle() == fsMDIChild || Form->HasParent() ||
            !Form->Visible() || !Form->HandleAllocated())
            continue;
        TkSkinProvider* Provider = ProviderOf(Form);
        if (Provider && Provider->SkinData()->GetSkinManager() == Manager)
            Forms.push_back(Form);
    }
    return Forms;
}
// Shows a form after a skin change: faded in first while the manager's skin-change
// animation runs; before version 6 a form that draws its frame gets its region anew.
void RepaintUnlockedForm(TCustomForm* Form, const TskFormAnimation& Animation)
{
    TkSkinProvider* Provider = ProviderOf(Form);
    // The fade prints the form, which runs its paint handlers: one may free the form, or
    // hide it (or the next), which then stays hidden.
    const TLifeFlag::TWatch Alive = Form->LifeWatch();
    if (Animation.Active)
        RedrawSupport().FadeIn(Form, Provider->DrawNonClientArea() ? Animation.Time : 0);
    if (!Alive())
        return;
    RedrawAgain(Form->Handle());
    if (Provider->DrawNonClientArea() && RedrawSupport().MajorVersion < 6) {
        SetWindowRgn(Form->Handle(), nullptr, TRUE);
        Provider->UpdateFrameAreas();
        if (!Provider->UpdateWindowRegion())
            return;
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return;
    }
    RedrawWindow(Form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}
}  // namespace

void SetFormRedrawSupport(const TkFormRedrawSupport& Support)
{
    RedrawSupport() = Support;
}

void ResetFormRedrawSupport()
{
    RedrawSupport() = SystemRedrawSupport();
}

namespace {
// The forms locked, none while the application is minimised.
std::vector<TCustomForm*> LockForms(TkSkinManager* Manager)
{
    if (ApplicationMinimized())
        return {};
    std::vector<TCustomForm*> Forms = LockableForms(Manager);
    // Only a held form is shown again when the change ends: the controls on forms without
    // the manager's provider paint as they hear of the change, or their old look would stay.
    if (Manager == DefaultSkinManager && Manager->AnimEffects().SkinChanging.Active && !Forms.empty())
        FormAnimationRunning = true;
    for (TCustomForm* Form : Forms)
        SendMessageA(Form->Handle(), WM_SETREDRAW, 0, 0);
    return Forms;
}
}  // namespace

void LockFormsRedraw(TkSkinManager* Manager)
{
    LockForms(Manager);
}

namespace {
// A form without a provider of its own hears the skin's commands but is not held. Its
// controls that let a paint go while the animation flag stood are drawn again from their
// notes (PaintHeldBackWindows); the form itself is drawn whole too, as a held one is, so its
// own paint handler runs after the change as a held form's does: what a caller draws there
// may follow the skin, and no note covers it. A form's paint may free a form still to come,
// which is passed over then.
void RepaintFormsNotHeld(const std::vector<TCustomForm*>& Held)
{
    if (!Application)
        return;
    std::vector<TForm*> Others;
    for (int I = 0; I < Application->ComponentCount(); ++I) {
        auto* Form = dynamic_cast<TForm*>(Application->Components(I));
        if (Form && std::find(Held.begin(), Held.end(), Form) == Held.end() && HearsFirstPass(Form) &&
            Form->HandleAllocated() && IsWindowVisible(Form->Handle()) && !IsIconic(Form->Handle()))
            Others.push_back(Form);
    }
    std::vector<TLifeFlag::TWatch> Alive;
    for (TForm* Form : Others)
        Alive.push_back(Form->LifeWatch());
    for (size_t I = 0; I < Others.size(); ++I)
        if (Alive[I]())
            RedrawWindow(Others[I]->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}
}  // namespace

void UnlockFormsRedraw(TkSkinManager* Manager, bool Repaint)
{
    if (ApplicationMinimized())
        return;
    const bool FlagWasRaised = Manager == DefaultSkinManager && FormAnimationRunning;
    if (Manager == DefaultSkinManager)
        FormAnimationRunning = false;
    // A form's repaint runs paint handlers, which may free or hide a form still to come: each
    // is watched from the start, and one that went or was hidden is passed over. They may
    // free the manager too: its fade is read before any of them runs.
    const TskFormAnimation Animation = Manager->AnimEffects().SkinChanging;
    const std::vector<TCustomForm*> Forms = LockableForms(Manager);
    std::vector<TLifeFlag::TWatch> Alive;
    for (TCustomForm* Form : Forms)
        Alive.push_back(Form->LifeWatch());
    for (size_t I = 0; I < Forms.size(); ++I) {
        if (!Alive[I]() || HiddenMeanwhile(Forms[I]->Handle()))
            continue;
        TCustomForm* Form = Forms[I];
        if (Repaint)
            RepaintUnlockedForm(Form, Animation);
        else
            RedrawAgain(Form->Handle());
    }
    if (Repaint && FlagWasRaised)
        RepaintFormsNotHeld(Forms);
    PaintHeldBackWindows();
}

TFormsRedrawHold::TFormsRedrawHold(TkSkinManager* Manager, bool Hold)
    : FManager(Hold ? Manager : nullptr), FManagerAlive(Manager->LifeWatch())
{
    if (!FManager)
        return;
    const bool Raised = FormAnimationRunning;
    for (TCustomForm* Form : LockForms(FManager))
        FHeld.emplace_back(Form, Form->LifeWatch());
    FRaisedAnimation = !Raised && FormAnimationRunning;
}

TFormsRedrawHold::~TFormsRedrawHold()
{
    if (!FManager)
        return;
    if (FManagerAlive())
        UnlockFormsRedraw(FManager, true);
    else
        ReleaseWithoutManager();
}

// A form's repaint runs its paint handlers, which may free a form still to come. A form a
// handler hid during the change stays hidden.
void TFormsRedrawHold::ReleaseWithoutManager()
{
    if (FRaisedAnimation)
        FormAnimationRunning = false;
    for (const auto& [Form, Alive] : FHeld) {
        if (!Alive() || !Form->HandleAllocated() || HiddenMeanwhile(Form->Handle()))
            continue;
        SendMessageA(Form->Handle(), WM_SETREDRAW, 1, 0);
        RedrawWindow(Form->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

void BroadcastToSkinnedForms(TMessage& Message)
{
    // A receiver may free or register forms: the walk follows a copy and passes over
    // entries that left meanwhile. A form registered twice hears the message once.
    const std::vector<TComponent*> Forms = Registry().Forms;
    std::vector<TComponent*> Reached;
    // A registered form's provider hands every removal on to the form's controls itself.
    const bool ProviderTellsControls = IsSkinCommand(Message, SMC_REMOVESKIN);
    for (TComponent* Entry : Forms) {
        if (!Registry().Holds(Entry) || std::find(Reached.begin(), Reached.end(), Entry) != Reached.end())
            continue;
        Reached.push_back(Entry);
        auto* Form = dynamic_cast<TCustomForm*>(Entry);
        if (Form && !IsDestroying(Form))
            DeliverToForm(Form, Message, ProviderTellsControls);
    }
    for (HWND Dialog : VisibleHookedDialogs())
        Message.Result = SendMessageA(Dialog, Message.Msg, Message.WParam, Message.LParam);
}

void InitializeStyleSimply()
{
    AppIconSmall = GetFileIcon(ParamStr(0), SHGFI_SMALLICON);
    AppIconLarge = GetFileIcon(ParamStr(0), 0);
}

void FinalizeStyleSimply()
{
    AppIconSmall.reset();
    AppIconLarge.reset();
    Registry().Clear();
    InvalidateSectionName.clear();
}
