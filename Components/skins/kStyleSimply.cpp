/*
 * Keeps the application's small and large icons and a registry of skinned forms, and broadcasts
 * messages to forms. RegisterSkinnedForm and UnregisterSkinnedForm feed one registry component,
 * which watches each form through free notifications and drops it when it is freed.
 * BroadcastToForms first reaches application-owned forms that do not answer as skinned, then calls
 * BroadcastToSkinnedForms for the registered ones. Each delivery goes to the form first, then to
 * its child controls. InitializeStyleSimply loads the icons from the running executable, and
 * FinalizeStyleSimply frees them, empties the registry and clears InvalidateSectionName.
 */
#include "Components/skins/kStyleSimply.h"

#include <shellapi.h>

#include <algorithm>

#include "Components/skins/kCommonData.h"
#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSkinSystem.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/Forms.h"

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

    // Removes only one entry. A form added twice stays listed and watched until its last entry
    // goes, because the free notification is dropped only when no copy of the form remains.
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
        // A freed form is dropped together with every duplicate entry, so no dangling pointer
        // stays listed.
        if (Operation == opRemove)
            std::erase(Forms, AComponent);
    }
};

TkFormRegistry& Registry()
{
    // Built on the first call; the static owner frees it at program exit.
    static std::unique_ptr<TkFormRegistry, TObjectDeleter> Instance(New<TkFormRegistry>());
    return *Instance;
}

// The form hears the message, then its controls do.
void DeliverToForm(TCustomForm* Form, TMessage& Message)
{
    // The form receives a copy whose Result is zero. Its answer is stored in Message.Result before
    // the children hear the original message.
    TMessage Copy{Message.Msg, Message.WParam, Message.LParam, 0};
    if (Form->HandleAllocated())
        Message.Result = SendMessageA(Form->Handle(), Copy.Msg, Copy.WParam, Copy.LParam);
    else
        Message.Result = Form->Perform(Copy);
    BroadcastToChildControls(Form, Message);
}

// Asked without making a window for a form that has none yet.
bool AnswersSkinned(TCustomForm* Form)
{
    // A form with a window is asked through its handle. A form without one is asked through
    // Perform, which answers 1 when it is skinned.
    if (Form->HandleAllocated())
        return WndAnswersSkinCommand(Form->Handle(), SMC_ISSKINNED);
    return Form->Perform(SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0) == 1;
}

bool HearsFirstPass(TForm* Form)
{
    // MDI children and forms that are loading or being destroyed are skipped. Of the rest, only
    // forms that do not answer as skinned are reached in this pass.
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
    // Returns a copy, so callers can iterate it while forms register or unregister.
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

void BroadcastToSkinnedForms(TMessage& Message)
{
    // A receiver may free or register forms: the walk follows a copy and passes over
    // entries that left meanwhile. A form registered twice hears the message once.
    const std::vector<TComponent*> Forms = Registry().Forms;
    std::vector<TComponent*> Reached;
    for (TComponent* Entry : Forms) {
        if (!Registry().Holds(Entry) || std::find(Reached.begin(), Reached.end(), Entry) != Reached.end())
            continue;
        Reached.push_back(Entry);
        auto* Form = dynamic_cast<TCustomForm*>(Entry);
        if (Form && !IsDestroying(Form))
            DeliverToForm(Form, Message);
    }
}

void InitializeStyleSimply()
{
    // Both icons come from the executable's own file (ParamStr(0)); the small one is requested
    // with SHGFI_SMALLICON.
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
