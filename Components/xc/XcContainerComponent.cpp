/*
 * A change of the image reference calls the ImageListChanged hook, and a removed component is
 * handed to the reference so it can let it go.
 */
#include "Components/xc/XcContainerComponent.h"


TXcContainerComponent::TXcContainerComponent(TComponent* AOwner)
    : TXcCustomComponent(AOwner), FImage(this, [this](TObject*) { ImageListChanged(this); })
{
}

void TXcContainerComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcCustomComponent::Notification(AComponent, Operation);
    // Only a removal concerns the reference; the base class handles every notice first.
    if (Operation == opRemove)
        FImage.Removed(AComponent);
}
