/*
 * Implements the graphic-control bases: TXcBaseControl owns a bitmap-effect object and an image
 * holder whose changes both reach SubObjectChanged, and TXcBaseGraphicControl answers by
 * repainting, switches csOpaque with its transparency and routes the transparency message through
 * RepaintNow.
 */
#include "Components/xc/XcBaseControl.h"

#include "Components/xc/XcBitmapEffectObject.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcCustomControl.h"
#include "Components/xc/XcCustomImageList.h"
#include "Components/xc/core/XcBaseController.h"
#include "platform/ControlMessages.h"

TXcBaseControl::TXcBaseControl(TComponent* AOwner)
    : TXcControl(AOwner), TXcImageHolder(this, [this](TObject* Sender) { ImageChanged(Sender); }), FBackFX(New<TXcBitmapEffectObject>())
{
    FBackFX->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

TXcBaseControl::~TXcBaseControl()
{
    // The handler is detached first so the effect object cannot call SubObjectChanged on a control
    // that is being destroyed.
    FBackFX->OnChange = nullptr;
    FBackFX.reset();
}

void TXcBaseControl::Loaded()
{
    TXcControl::Loaded();
    FImage.Loaded();
}

void TXcBaseControl::SetBackFX(TXcBitmapEffectObject* Value)
{
    FBackFX->Assign(Value);
}

TRect TXcBaseControl::RectToScreen(const TRect& R)
{
    return ClientToScreenRect(R);
}

void TXcBaseControl::RefreshBackground()
{
    if (!Visible())
        return;
    // While loading no repaint is asked for, but InvalidateBuffer still runs for any visible
    // control.
    if (!HasState(this, csLoading) && NeedsParentBackground())
        SubObjectChanged(nullptr);
    FBackFX->InvalidateBuffer();
}

void TXcBaseControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    FImage.Removed(AComponent);
    // The image reference is told of every removal; the alpha-blend list is cleared only when it
    // is the removed component and the control is not itself being destroyed.
    if (!IsDestroying(this) && FBackFX && AComponent == FBackFX->AlphaBlend()->ImageList())
        FBackFX->AlphaBlend()->SetImageList(nullptr);
}

TXcBaseGraphicControl::TXcBaseGraphicControl(TComponent* AOwner) : TXcBaseControl(AOwner)
{
    ExcludeControlStyle(csOpaque);
    IncludeControlStyle(csReplicatable);
    // Only the size changes: a new graphic control is 30 by 30 at its current position.
    SetBounds(Left(), Top(), 30, 30);
}

void TXcBaseGraphicControl::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    if (Value)
        ExcludeControlStyle(csOpaque);
    else
        IncludeControlStyle(csOpaque);
    Perform(CM_XcTRANSPARENCYCHANGED, 0, 0);
}

bool TXcBaseGraphicControl::NeedsParentBackground()
{
    return FTransparent && HasParentBackgroundImage(this);
}

void TXcBaseGraphicControl::Paint()
{
    if (HasState(this, csDesigning))
        DrawDesignFrame();
}

void TXcBaseGraphicControl::SubObjectChanged(TObject*)
{
    RepaintNow();
}

void TXcBaseGraphicControl::RepaintNow()
{
    if (IsUpdating())
        return;
    if (FTransparent)
        Invalidate();
    else
        Repaint();
}

void TXcBaseGraphicControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_XcTRANSPARENCYCHANGED:
        if (Visible())
            RepaintNow();
        return;
    default: inherited::Dispatch(Message);
    }
}
