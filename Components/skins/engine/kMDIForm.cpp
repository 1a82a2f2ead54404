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
    if (FClientSubclass || !FParentForm || HasState(FParentForm, csDesigning))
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
