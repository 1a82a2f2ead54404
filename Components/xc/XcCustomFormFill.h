// TXcCustomFormFill: a hook component that erases its owner form's background itself
// (through OnPaint in the owner-draw mode) and offers the form's children the form as
// their background. TXcBack (XcBack.h) tiles a picture of an image list there.
#pragma once

#include "Components/xc/XcBackground.h"
#include "Components/xc/XcContainerComponent.h"
#include "Components/xc/XcWndProcComponent.h"

class TXcCustomFormFill : public TXcWndProcComponent, public TXcUncountedInterfaces, public IXcBackground {
    TARN_CLASS(TXcCustomFormFill, TXcWndProcComponent)
public:
    explicit TXcCustomFormFill(TComponent* AOwner);

    int32_t QueryInterface(const TGUID& IID, void** Obj) override;

    TXcImageRef& Image() { return FImage; }
    const TXcImageRef& Image() const { return FImage; }
    bool ImageMissing() const { return FImage.Missing(); }
    // The owner's colour fills the form before OnPaint paints.
    bool DefaultFill() const { return FDefaultFill; }
    void SetDefaultFill(bool Value) { FDefaultFill = Value; }
    TXcPaintMode PaintMode() const { return FPaintMode; }
    void SetPaintMode(TXcPaintMode Value);

    // IXcBackground: the fill keeps no image of its own.
    TBitmap* GetBackgroundImage() override { return nullptr; }
    bool HasBackgroundImage() override { return false; }
    bool DrawBackgroundPart(TCanvas*, const TRect&, uint16_t, TPoint) override { return false; }
    bool IsSeeThrough() override { return false; }
    void MapToBackground(TPoint P, TPoint& Q) override { Q = P; }
    HPALETTE GetBackgroundPalette() override { return nullptr; }
    void RefreshBackground() override;
    TControl* GetChildAt(int Index) override;
    int GetChildCount() override;

    // Erases the background in the owner-draw mode.
    TXcPaintEvent OnPaint;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void InstallIfEnabled() override;
    void RemoveHookState() override;
    void HookedWindowProc(TMessage& Message) override;
    void SubObjectChanged(TObject* Sender) override;

    virtual void ImageListChanged(TObject* Sender);
    // True when the background of DC was painted here; False leaves it to the form.
    virtual bool PaintFormBackground(HDC DC);

    // The hook window anew, erased or not; nothing while the component goes.
    void InvalidateOwner(bool Erase = true);
    TWinControl* OwnerWinControl() const;

private:
    void NotifyChildren();
    // Every visible control under Parent whose picture needs a palette realizes it; in the
    // foreground only the first does, as a window has one foreground palette. True when any did.
    bool RealizeControlPalettes(TWinControl* Parent, bool Foreground);

    TXcImageRef FImage;
    bool FDefaultFill = true;
    TXcPaintMode FPaintMode = pcControl;
};
