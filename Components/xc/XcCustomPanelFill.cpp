/*
 * Fills a parent panel's cached background from an owned fill object and draws the caption through
 * owned caption effects. Both objects report changes to SubObjectChanged, which tells them apart
 * by Sender. It then rebuilds the cached bitmap through UpdateBackBitmap, repaints, and refreshes
 * transparent children where the change alters what they show. The face getters prefer the face
 * controller's objects and fall back to the panel's own, so painting, the palette and the
 * design-frame test all follow whichever fill is in effect. Paint draws the background, then the
 * bevel, then the caption inside the bevel's inner rectangle.
 */
#include "Components/xc/XcCustomPanelFill.h"

#include "Components/xc/XcBaseLabel.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcBitmapEffectObject.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcCustomImageList.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcFillObject.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"

TXcCustomPanelFill::TXcCustomPanelFill(TComponent* AOwner)
    : TXcCustomParentPanel(AOwner), FCaptionEffects(New<TXcFxCaption>()), FFillObject(New<TXcFillObject>())
{
    IncludeControlStyle(csSetCaption);
    // Both handlers capture this and route to the one SubObjectChanged.
    FFillObject->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FCaptionEffects->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

TXcCustomPanelFill::~TXcCustomPanelFill()
{
    // The handlers capture this, so they are cleared before the owned objects are destroyed with
    // the members. A late change notice then cannot call into a panel that is being torn down.
    FFillObject->OnChange = nullptr;
    FCaptionEffects->OnChange = nullptr;
}

void TXcCustomPanelFill::SetAlignment(TXcAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TXcCustomPanelFill::SetFillObject(TXcFillObject* Value)
{
    // The pointer is not kept: the owned object stays in place and receives Value through Assign.
    FFillObject->Assign(Value);
}

TXc3DCaption* TXcCustomPanelFill::GetFaceCaption3D()
{
    TXc3DCaption* Face = TXcCustomParentPanel::GetFaceCaption3D();
    return Face ? Face : FCaptionEffects.get();
}

TXcFillObject* TXcCustomPanelFill::GetFaceFill()
{
    TXcFillObject* Face = TXcCustomParentPanel::GetFaceFill();
    return Face ? Face : FFillObject.get();
}

HPALETTE TXcCustomPanelFill::GetPalette()
{
    return GetFaceFill()->GetPalette();
}

void TXcCustomPanelFill::UpdateBackBitmap(bool Force)
{
    if (LoadingOrDestroying())
        return;
    TXcFillObject* Fill = GetFaceFill();
    // A transparent panel or an empty fill has nothing to cache. Releasing the bitmap makes the
    // panel and its children use the inherited background again.
    if (GetFaceTransparent() || Fill->IsEmpty()) {
        ReleaseBackBitmap();
        return;
    }
    // A gradient depends on the whole size, so it is always repainted. For other styles
    // PrepareBackBitmap keeps a bitmap that still covers the client area. Shrinking a 200 by 100
    // brush-filled panel keeps the bitmap, while a gradient is rebuilt.
    if (!PrepareBackBitmap(Force || Fill->Style() == sfGradient))
        return;
    TBitmap* Bitmap = BackBitmap();
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Width(), Height());
    // The panel's Color is handed to the fill as its base colour.
    Fill->FillRect(Bitmap->Canvas(), TRect{0, 0, Width(), Height()}, Color());
    ApplyEffects(GetFaceBackFX(), Bitmap);
}

bool TXcCustomPanelFill::CanvasFontRotates()
{
    return IsCanvasTrueType(Canvas());
}

void TXcCustomPanelFill::SubObjectChanged(TObject* Sender)
{
    // Own-bevel assignments that cleared OwnerDrawsFrame are re-announced by RestoreOwnerFrame, so
    // this notice stops here and the repeated one does the work.
    if (RestoreOwnerFrame(Sender))
        return;
    if (IsUpdating())
        return;
    // Caption effects change only the text, so no bitmap is rebuilt. The canvas takes the font
    // again, and a rotated caption on a font that cannot rotate switches the panel font to Arial,
    // a TrueType face.
    if (Sender == FCaptionEffects.get()) {
        Canvas()->SetFont(Font());
        if (FCaptionEffects->Angle() != 0 && !CanvasFontRotates())
            Font()->SetName("Arial");
        RefreshBackground();
        return;
    }
    if (LoadingOrDestroying())
        return;
    // Every other sender forces a rebuild, since a fill, effect or bevel change alters the cached
    // pixels even at the same size.
    UpdateBackBitmap(true);
    // The bevel also goes through the parent panel's handling, and then children receive
    // CM_COLORCHANGED.
    if (Sender == Bevel()) {
        TXcCustomParentPanel::SubObjectChanged(Sender);
        NotifyControls(CM_COLORCHANGED);
        return;
    }
    Invalidate();
    // Only the fill and the background effects change what children see through the panel, so only
    // they trigger RefreshBackground.
    if (Sender == FFillObject.get() || Sender == GetFaceBackFX())
        RefreshBackground();
}

void TXcCustomPanelFill::ImageListChanged(TObject*)
{
    // With no picture the fill's list bitmap is cleared. Otherwise a temporary bitmap takes the
    // image at ListIndex and ImageIndex, is handed to the fill, and is freed when the scope ends.
    if (ImageMissing()) {
        FFillObject->SetListBitmap(nullptr);
    } else {
        std::unique_ptr<TBitmap, TObjectDeleter> Image(New<TBitmap>());
        ImageList()->GetBitmap(ListIndex(), ImageIndex(), Image.get());
        FFillObject->SetListBitmap(Image.get());
    }
    // Handled as a fill change: the bitmap is rebuilt and the children are refreshed.
    SubObjectChanged(FFillObject.get());
}

bool TXcCustomPanelFill::ShowDesignFrame()
{
    // The frame stands in only for a panel with nothing to show: the inherited test (no picture,
    // among others), no caption and an empty fill.
    return TXcCustomParentPanel::ShowDesignFrame() && Caption().empty() && GetFaceFill()->IsEmpty();
}

void TXcCustomPanelFill::Paint()
{
    if (HasState(this, csLoading))
        return;
    PaintBackground();
    if (ShowDesignFrame()) {
        if (HasState(this, csDesigning))
            DrawDesignFrame();
        return;
    }
    // A flat panel without focus and without a face-controller bevel skips the bevel, and its
    // caption uses the whole client rectangle.
    if (!Flat() || HasFocus() || TXcCustomControl::GetFaceBevel()) {
        TRect Inner;
        GetFaceBevel()->PaintBevel(Canvas(), ClientRect(), Inner, FBevelTransparent);
        DrawCaption(Inner, FAlignment);
        return;
    }
    DrawCaption(ClientRect(), FAlignment);
}

void TXcCustomPanelFill::DrawCaption(const TRect& R, TXcAlignment CaptionAlignment)
{
    TCanvas* C = Canvas();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsClear);
    C->SetFont(GetFaceFont());
    const uint32_t Format = XcReadingOrderFlags(this) | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX |
                            XcAlignmentTextFlags(CaptionAlignment);
    TXc3DCaption* Effects = GetFaceCaption3D();
    const std::string Text = Caption();
    TRect Target = R;
    auto* Fx = dynamic_cast<TXcFxCaption*>(Effects);
    // Only rotated text needs its rectangle computed for the alignment. Unrotated or top-left text
    // aligns through the flags in Format.
    if (Fx && Fx->Angle() != 0 && CaptionAlignment != agTopLeft)
        Target = GetAlignedCaptionRect(CaptionAlignment, Text, Effects, R, C->Font(), false, false, Format);
    Draw3DText(C, Text, Effects, Target, Format, gtClipText | (Enabled() ? gtEnabled : 0), nullptr);
}

void TXcCustomPanelFill::Resize()
{
    // The caller's OnResize may free this panel.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomParentPanel::Resize();
    // The Alive check comes first because the panel may be gone. A gradient is spread over the new
    // size, so children are told that the colours changed.
    if (Alive() && GetFaceFill()->Style() == sfGradient)
        NotifyControls(CM_COLORCHANGED);
}

void TXcCustomPanelFill::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        inherited::Dispatch(Message);
        // A null Sender matches none of the owned objects, so the bitmap is rebuilt and the panel
        // invalidated.
        SubObjectChanged(nullptr);
        return;
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        // After its own font changes, the panel stops following the parent font. The
        // caption-effects path then re-checks rotation against the new font.
        SetParentFont(false);
        SubObjectChanged(FCaptionEffects.get());
        return;
    default: inherited::Dispatch(Message);
    }
}
