/*
 * Connects a form's skin provider to the form's MDI client window. The constructor forces the
 * form's window, ConnectToClient builds the client subclass once, UpdateClient rebuilds it, and
 * ReleaseClient or the destructor drops it.
 */
#include "Components/skins/kMDIForm.h"

#include "Components/skins/kCommonData.h"
#include "Components/skins/kSkinProvider.h"
#include "Components/skins/skMDIWnd.h"
#include "platform/Forms.h"

TkMDIForm::TkMDIForm(TkSkinProvider* SkinProvider) : FOwnerProvider(SkinProvider)
{
    FParentForm = SkinProvider->Form();
    // The form's window is needed before the MDI client window can be looked up.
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
    // Any old subclass is dropped first, so an unskinned provider or a form without an MDI client
    // ends with none.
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
