/*
 * Bundles a skinned control's skin data, optional bound label and disabled look, and forwards the
 * control's construction, loading, parent and message steps to them. The skin data is made first,
 * since the bound label is built over it. PaintTo paints only while skinned, and then prints the
 * whole window through PrintTo.
 */
#include "Components/skins/controls/kSkinnedControlState.h"

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kDCScopes.h"

TkSkinnedControlState::TkSkinnedControlState(TControl* Control, const TkSkinSetup& Setup)
    : FCommonData(New<TkCommonData>(Control, Setup.CacheBmp))
{
    if (Setup.BoundLabel)
        FBoundLabel.reset(New<TkBoundLabel>(FCommonData.get()));
    FCommonData->ControlKind = Setup.Kind;
    // A section the skin data already holds wins over the setup's default, and a nil default sets
    // nothing.
    if (Setup.Section && FCommonData->SkinSection().empty())
        FCommonData->SetSkinSection(Setup.Section);
}

TkSkinnedControlState::~TkSkinnedControlState() = default;

void TkSkinnedControlState::SetDisabledKind(TkDisabledKind Value)
{
    // An unchanged kind skips the repaint.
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
    // A control without a window (hidden while its window is made again) leaves the
    // pointer's leave to the platform, whose idle step still tells it: the state forgets the
    // pointer all the same, or the control would come back hot with the pointer long gone.
    auto* Windowed = dynamic_cast<TWinControl*>(FCommonData->OwnerControl);
    if (Message.Msg == CM_MOUSELEAVE && Windowed && !Windowed->HandleAllocated())
        FCommonData->MouseAbove = false;
    if (FBoundLabel)
        FBoundLabel->ControlMessage(Message);
}

bool TkSkinnedControlState::EndsParentUpdate(const TMessage& Message)
{
    // Only the parent-painted command ends an update, and only while one is running; anything else
    // is left to the caller.
    if (SkinCommandOf(Message.WParam) != SMC_PARENTPAINTED || !FCommonData->IsUpdating())
        return false;
    FCommonData->Updating = false;
    return true;
}

bool TkSkinnedControlState::SkinAwareCommand(TMessage& Message, const std::function<void(uint16_t Command)>& Redraw)
{
    return HandleSkinAwareCommand(Message, FCommonData.get(), Redraw);
}

bool TkSkinnedControlState::PaintTo(HDC DC, int X, int Y)
{
    return FCommonData->Skinned() && PrintTo(DC, X, Y);
}

bool TkSkinnedControlState::PrintTo(HDC DC, int X, int Y)
{
    auto* Control = dynamic_cast<TWinControl*>(FCommonData->OwnerControl);
    if (!Control || !Control->HandleAllocated())
        return false;
    // The saved DC state comes back when Saved goes out of scope, which undoes the origin shift
    // and the clip below for the caller.
    const TSavedDC Saved(DC);
    // Shifting the origin by (-X, -Y) puts the control's (0, 0) at (X, Y), and the clip keeps the
    // print inside the control's size there.
    OffsetWindowOrgEx(DC, -X, -Y, nullptr);
    IntersectClipRect(DC, 0, 0, Control->Width(), Control->Height());
    SendMessageA(Control->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(DC),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    return true;
}
