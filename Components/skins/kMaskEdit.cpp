#include "Components/skins/kMaskEdit.h"

#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"

TkMaskEdit::TkMaskEdit(TComponent* AOwner)
    : TMaskEdit(AOwner), FCommonData(New<TkCommonData>(this, true)), FBoundLabel(New<TkBoundLabel>(FCommonData.get()))
{
    FCommonData->ControlKind = ckEdit;
    if (FCommonData->SkinSection().empty())
        FCommonData->SetSkinSection("EDIT");
    // The edit's name is no text for it.
    ExcludeControlStyle(csSetCaption);
}

TkMaskEdit::~TkMaskEdit() = default;

void TkMaskEdit::AfterConstruction()
{
    inherited::AfterConstruction();
    FCommonData->Loaded();
}

void TkMaskEdit::Loaded()
{
    inherited::Loaded();
    FCommonData->Loaded();
    FBoundLabel->ControlLoaded();
}

void TkMaskEdit::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    FBoundLabel->ControlParentChanged();
}

void TkMaskEdit::SetDisabledKind(TkDisabledKind Value)
{
    if (FDisabledKind == Value)
        return;
    FDisabledKind = Value;
    FCommonData->Invalidate();
}

void TkMaskEdit::Change()
{
    if (ComponentState().Contains(csLoading))
        return;
    inherited::Change();
}

bool TkMaskEdit::HandleOwnSkinCommand(TMessage& Message)
{
    if (SkinCommandOf(Message.WParam) != SMC_PARENTPAINTED)
        return HandleSkinAwareCommand(Message, FCommonData.get(), [this](uint16_t Command) {
            if (Command == SMC_REMOVESKIN)
                Invalidate();
            if (Command == SMC_REFRESH && HandleAllocated()) {
                SendMessageA(Handle(), WM_NCPAINT, 1, 0);
                Repaint();
            }
        });
    if (!FCommonData->IsUpdating())
        return false;
    FCommonData->Updating = false;
    if (HandleAllocated()) {
        InvalidateRect(Handle(), nullptr, TRUE);
        SendMessageA(Handle(), WM_NCPAINT, 1, 0);
    }
    return true;
}

void TkMaskEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    inherited::WndProc(Message);
    FBoundLabel->ControlMessage(Message);
}
