#include "Components/skins/kMDIForm.h"

#include "Components/skins/kCommonData.h"
#include "Components/skins/kSkinProvider.h"
#include "Components/skins/skScrollBars.h"
#include "platform/Forms.h"

namespace {
TMDIClientSubclassMaker ClientSubclassMaker;

// The form's MDI client window; while the form is still making it, the form does not
// know it yet and it is found among the form's child windows.
HWND MDIClientOf(TCustomForm* Form)
{
    if (Form->ClientHandle())
        return Form->ClientHandle();
    if (Form->FormStyle() != fsMDIForm || !Form->HandleAllocated())
        return nullptr;
    return FindWindowExA(Form->Handle(), nullptr, "MDIClient", nullptr);
}

TskScrollWnd* MakeClientSubclass(TkMDIForm* Owner, HWND Client, TkSkinManager* Manager, TkCommonData* Data)
{
    if (ClientSubclassMaker)
        return ClientSubclassMaker(Owner, Client, Manager, Data);
    return New<TskScrollWnd>(Client, true, "CHECKBOX", Manager, Data);
}
}

void SetMDIClientSubclassMaker(TMDIClientSubclassMaker Maker)
{
    ClientSubclassMaker = std::move(Maker);
}

TkMDIForm::TkMDIForm(TkSkinProvider* SkinProvider) : FOwnerProvider(SkinProvider)
{
    FParentForm = SkinProvider->Form();
    if (FParentForm)
        FParentForm->HandleNeeded();
}

TkMDIForm::~TkMDIForm()
{
    ReleaseClient();
}

void TkMDIForm::ConnectToClient()
{
    if (FClientSubclass || !FParentForm || HasState(FParentForm, csDesigning))
        return;
    UpdateClient();
}

void TkMDIForm::UpdateClient()
{
    ReleaseClient();
    TkCommonData* Data = FOwnerProvider->SkinData();
    HWND Client = FParentForm ? MDIClientOf(FParentForm) : nullptr;
    if (!Data->Skinned() || !Client)
        return;
    FClientData.reset(New<TkCommonData>(this, false));
    FClientSubclass.reset(MakeClientSubclass(this, Client, Data->GetSkinManager(), FClientData.get()));
}

void TkMDIForm::ReleaseClient()
{
    // The subclass still reads its skin state while it leaves the window.
    FClientSubclass.reset();
    FClientData.reset();
}

void TkMDIForm::RepaintFormFrame()
{
    FOwnerProvider->InvalidateNonClient();
}
