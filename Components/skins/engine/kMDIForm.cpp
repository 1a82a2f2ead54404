#include "Components/skins/engine/kMDIForm.h"

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skMDIWnd.h"
#include "platform/ui/Forms.h"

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
    // A subclass whose client window went with the form's (the form's window made again)
    // counts as none: the new client gets one of its own.
    if ((FClientSubclass && !FClientSubclass->Detached) || !FParentForm || HasState(FParentForm, csDesigning))
        return;
    UpdateClient();
}

void TkMDIForm::UpdateClient()
{
    ReleaseClient();
    if (!FOwnerProvider->SkinData()->Skinned() || !FParentForm || !MDIClientWindow(FParentForm))
        return;
    FClientSubclass.reset(New<TskMDIWnd>(FOwnerProvider));
}

void TkMDIForm::ReleaseClient()
{
    FClientSubclass.reset();
}

void TkMDIForm::RepaintFormFrame()
{
    FOwnerProvider->InvalidateNonClient();
}
