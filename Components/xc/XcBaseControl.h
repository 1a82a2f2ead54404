// The windowless bases of the library's graphic controls: TXcBaseControl adds an image
// from an image list and the effects applied to the background it shows through;
// TXcBaseGraphicControl adds transparency and painting at once when a setting changes.
#pragma once

#include <memory>

#include "Components/xc/XcImageRef.h"
#include "Components/xc/XcControl.h"

class TStream;
class TXcBitmapEffectObject;
class TXcChangeLink;
class TXcCustomImageList;

class TXcBaseControl : public TXcControl, public TXcImageHolder {
    TARN_CLASS(TXcBaseControl, TXcControl)
public:
    explicit TXcBaseControl(TComponent* AOwner);
    ~TXcBaseControl() override;

    void Loaded() override;

    TXcBitmapEffectObject* BackFX() const { return FBackFX.get(); }
    void SetBackFX(TXcBitmapEffectObject* Value);

    // Both corners of a client rectangle in screen coordinates.
    TRect RectToScreen(const TRect& R);

    // The parent's background changed under the control.
    void RefreshBackground() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    virtual bool NeedsParentBackground() { return false; }
    virtual void ImageChanged(TObject* Sender) { SubObjectChanged(Sender); }

private:
    std::unique_ptr<TXcBitmapEffectObject, TObjectDeleter> FBackFX;
};

class TXcBaseGraphicControl : public TXcBaseControl {
    TARN_CLASS(TXcBaseGraphicControl, TXcBaseControl)
public:
    explicit TXcBaseGraphicControl(TComponent* AOwner);

    bool Transparent() const { return FTransparent; }
    // Switches csOpaque and tells the control through CM_XcTRANSPARENCYCHANGED.
    void SetTransparent(bool Value);
    bool IsSeeThrough() override { return FTransparent; }

protected:
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    // Repaints now.
    void SubObjectChanged(TObject* Sender) override;
    bool NeedsParentBackground() override;

    // Nothing while updating; a transparent control is invalidated (its parent paints
    // under it first), an opaque one painted at once.
    void RepaintNow();

    // Set while the control paints, against painting re-entered from inside.
    bool FPainting = false;

private:
    bool FTransparent = true;
};
