/*
 * Paints a windowless control through a bevel it owns, and passes the bevel's changes on to
 * SubObjectChanged.
 */
#include "Components/xc/XcGraphicControl.h"

#include "Components/xc/XcBevel.h"

TXcGraphicControl::TXcGraphicControl(TComponent* AOwner) : TXcBaseGraphicControl(AOwner), FBevel(New<TXcBevel>())
{
    FBevel->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

TXcGraphicControl::~TXcGraphicControl()
{
    // Unhooked here because the bevel member is destroyed after this body runs.
    FBevel->OnChange = nullptr;
}

void TXcGraphicControl::SetBevel(TXcBevel* Value)
{
    // Copies the given bevel's values; the control keeps its own instance.
    FBevel->Assign(Value);
}

void TXcGraphicControl::Paint()
{
    if (HasState(this, csLoading))
        return;
    if (ShowDesignFrame() && FBevel->GetInset() == 0) {
        TXcBaseGraphicControl::Paint();
        return;
    }
    TRect Inner;
    FBevel->PaintBevel(Canvas(), ClientRect(), Inner, Transparent());
}
