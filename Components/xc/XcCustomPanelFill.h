// TXcCustomPanelFill: a parent panel whose cached background is painted by a fill object
// (brush, bitmap, image-list picture or gradient) through its background effects, with a
// caption drawn with effects in one of nine alignments. The calendar derives from it.
#pragma once

#include <memory>

#include "Components/xc/XcCustomParentPanel.h"
#include "Components/xc/XcDrawing.h"

class TXcFillObject;
class TXcFxCaption;

class TXcCustomPanelFill : public TXcCustomParentPanel {
    TARN_CLASS(TXcCustomPanelFill, TXcCustomParentPanel)
public:
    explicit TXcCustomPanelFill(TComponent* AOwner);
    ~TXcCustomPanelFill() override;

    TXcAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TXcAlignment Value);
    TXcFxCaption* CaptionEffects() const { return FCaptionEffects.get(); }
    TXcFillObject* FillObject() const { return FFillObject.get(); }
    void SetFillObject(TXcFillObject* Value);

    // The face controller's object when it gives one, else the panel's own.
    TXc3DCaption* GetFaceCaption3D() override;
    TXcFillObject* GetFaceFill() override;
    // The palette of the fill in effect.
    HPALETTE GetPalette() override;

protected:
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    void Resize() override;
    void SubObjectChanged(TObject* Sender) override;
    void ImageListChanged(TObject* Sender) override;
    bool ShowDesignFrame() override;
    // Paints the fill and its effects; a gradient is painted anew on every size change.
    void UpdateBackBitmap(bool Force) override;

    virtual void DrawCaption(const TRect& R, TXcAlignment CaptionAlignment);
    // Only a TrueType font draws rotated.
    virtual bool CanvasFontRotates();

private:
    TXcAlignment FAlignment = agCenter;
    std::unique_ptr<TXcFxCaption, TObjectDeleter> FCaptionEffects;
    std::unique_ptr<TXcFillObject, TObjectDeleter> FFillObject;
    bool FBevelTransparent = false;
};
