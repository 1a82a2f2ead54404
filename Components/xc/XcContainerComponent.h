// TXcContainerComponent: a non-visual component with a picture of an image list (a
// TXcImageRef, as the library's controls hold), the base of the library's dialog components.
#pragma once

#include "Components/xc/XcImageRef.h"
#include "Components/xc/core/XcCustomComponent.h"

class TXcContainerComponent : public TXcCustomComponent {
    TARN_CLASS(TXcContainerComponent, TXcCustomComponent)
public:
    explicit TXcContainerComponent(TComponent* AOwner);

    TXcImageRef& Image() { return FImage; }
    const TXcImageRef& Image() const { return FImage; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void ImageListChanged(TObject*) {}

private:
    TXcImageRef FImage;
};
