#include "Components/skins/controls/kSkinnedControlState.h"

#include "Components/skins/core/kMessages.h"

TkSkinnedControlState::TkSkinnedControlState(TControl* Control, const TkSkinSetup& Setup)
    : FCommonData(New<TkCommonData>(Control, Setup.CacheBmp))
{
    if (Setup.BoundLabel)
        FBoundLabel.reset(New<TkBoundLabel>(FCommonData.get()));
    FCommonData->ControlKind = Setup.Kind;
    if (Setup.Section && FCommonData->SkinSection().empty())
        FCommonData->SetSkinSection(Setup.Section);
}

TkSkinnedControlState::~TkSkinnedControlState() = default;

void TkSkinnedControlState::SetDisabledKind(TkDisabledKind Value)
{
    if (FDisabledKind == Value)
        return;
    FDisabledKind = Value;
    FCommonData->Invalidate();
}

void TkSkinnedControlState::AfterConstruction()
{
    FCommonData->Loaded();
}

void TkSkinnedControlState::Loaded()
{
    FCommonData->Loaded();
    if (FBoundLabel)
        FBoundLabel->ControlLoaded();
}

void TkSkinnedControlState::ParentChanged()
{
    if (FBoundLabel)
        FBoundLabel->ControlParentChanged();
}

void TkSkinnedControlState::MessageHandled(const TMessage& Message)
{
    if (FBoundLabel)
        FBoundLabel->ControlMessage(Message);
}

bool TkSkinnedControlState::EndsParentUpdate(const TMessage& Message)
{
    if (SkinCommandOf(Message.WParam) != SMC_PARENTPAINTED || !FCommonData->IsUpdating())
        return false;
    FCommonData->Updating = false;
    return true;
}

bool TkSkinnedControlState::SkinAwareCommand(TMessage& Message, const std::function<void(uint16_t Command)>& Redraw)
{
    return HandleSkinAwareCommand(Message, FCommonData.get(), Redraw);
}
