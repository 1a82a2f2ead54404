/*
 * Caches a bevel panel's image-list picture in an owned bitmap and serves it as the background to
 * transparent children. UpdateBackBitmap paints the bitmap, PrepareBackBitmap decides whether an
 * existing one may stay, and ReleaseBackBitmap drops it. While a bitmap exists, the background
 * image, point mapping, palette and DrawBackgroundPart all use it instead of the inherited,
 * parent-derived background. Sub-object, image-list and effect changes all end in
 * SubObjectChanged, which forces a rebuild and invalidates. WM_SIZE rebuilds only when the client
 * area no longer fits the cached bitmap.
 */
#include "Components/xc/XcCustomParentPanel.h"

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcBitmapEffectObject.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcCustomImageList.h"
#include "Components/xc/XcDrawing.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"

namespace {

constexpr TXcDrawFlags TileImage = 0x0020;
constexpr TXcDrawFlags TileImageWithPalette = 0x1020;

// Colour depth is bits per pixel times planes: 8 times 1 counts as a palette display, 32 times 1
// does not.
bool PaletteDisplay()
{
    HDC Screen = GetDC(nullptr);
    const int Bits = GetDeviceCaps(Screen, BITSPIXEL) * GetDeviceCaps(Screen, PLANES);
    ReleaseDC(nullptr, Screen);
    return Bits <= 8;
}

}  // namespace

TXcCustomParentPanel::TXcCustomParentPanel(TComponent* AOwner) : TXcCustomBevelPanel(AOwner) {}

TXcCustomParentPanel::~TXcCustomParentPanel() = default;

void TXcCustomParentPanel::Loaded()
{
    TXcCustomBevelPanel::Loaded();
    // SubObjectChanged ignores changes while loading, so the bitmap is built once here from the
    // completed properties.
    UpdateBackBitmap(true);
}

void TXcCustomParentPanel::ReleaseBackBitmap()
{
    FBackBitmap.reset();
    SetInvalidateOnChange(true);
}

bool TXcCustomParentPanel::PrepareBackBitmap(bool Force)
{
    // A bitmap made just now always needs painting.
    if (!FBackBitmap) {
        FBackBitmap.reset(New<TBitmap>());
        return true;
    }
    if (Force)
        return true;
    // The bitmap is kept while both client corners lie inside it. With a 200 by 100 bitmap, a
    // client of 0,0,150,80 keeps it, while 0,0,250,80 puts 250,80 outside and forces a repaint.
    const TRect Cached{0, 0, FBackBitmap->Width(), FBackBitmap->Height()};
    const TRect Client = ClientRect();
    return !PtInRect(Cached, TPoint{Client.Left, Client.Top}) || !PtInRect(Cached, TPoint{Client.Right, Client.Bottom});
}

void TXcCustomParentPanel::UpdateBackBitmap(bool Force)
{
    // A transparent panel or one without a picture keeps no bitmap.
    if (GetFaceTransparent() || ImageMissing()) {
        ReleaseBackBitmap();
        return;
    }
    if (!PrepareBackBitmap(Force))
        return;
    FBackBitmap->SetSize(Width(), Height());
    // The flag set is TileImage when the application has aoNoPaletteRealizing on a palette
    // display; otherwise it is TileImageWithPalette.
    const bool Tile = xc::LibraryApplication && (xc::LibraryApplication->Options() & aoNoPaletteRealizing) &&
                      PaletteDisplay();
    TRect Drawn;
    ImageList()->DrawInRect(FBackBitmap->Canvas(), TRect{0, 0, Width(), Height()},
                            Tile ? TileImage : TileImageWithPalette, ListIndex(), ImageIndex(), Drawn);
}

TBitmap* TXcCustomParentPanel::GetBackgroundImage()
{
    return FBackBitmap ? FBackBitmap.get() : TXcCustomBevelPanel::GetBackgroundImage();
}

bool TXcCustomParentPanel::HasBackgroundImage()
{
    // While transparent the inherited parent-background test decides; otherwise only an existing
    // cached bitmap counts.
    return GetFaceTransparent() ? TXcCustomBevelPanel::HasBackgroundImage() : FBackBitmap != nullptr;
}

void TXcCustomParentPanel::MapToBackground(TPoint P, TPoint& Q)
{
    // The bitmap starts at the panel's own origin, so no offset applies.
    if (FBackBitmap)
        Q = P;
    else
        TXcCustomBevelPanel::MapToBackground(P, Q);
}

bool TXcCustomParentPanel::DrawBackgroundPart(TCanvas* Target, const TRect& R, uint16_t Flags, TPoint Origin)
{
    if (HasState(this, csLoading))
        return false;
    if (!FBackBitmap)
        return TXcCustomBevelPanel::DrawBackgroundPart(Target, R, Flags, Origin);
    TRect Destination = R;
    TPoint From{R.Left + Origin.X, R.Top + Origin.Y};
    // A whole-client request is narrowed to the canvas's clip box and copied from the same
    // coordinates in the bitmap, so only the area being painted is copied.
    if (R == ClientRect()) {
        RECT Clip{};
        GetClipBox(Target->Handle(), &Clip);
        Destination = TRect{Clip.left, Clip.top, Clip.right, Clip.bottom};
        From = TPoint{Clip.left, Clip.top};
    }
    // The background palette is held selected into the target for the copy.
    const TXcPaletteScope Selected(Target->Handle(), GetBackgroundPalette(), true);
    Target->CopyRect(Destination, GetBackgroundImage()->Canvas(),
                     TRect{From.X, From.Y, From.X + Destination.Width(), From.Y + Destination.Height()});
    return true;
}

HPALETTE TXcCustomParentPanel::GetPalette()
{
    return FBackBitmap ? ImageList()->GetPalette(ListIndex()) : nullptr;
}

bool TXcCustomParentPanel::ShowsParentBackground()
{
    return FBackBitmap || HasBackgroundImage();
}

void TXcCustomParentPanel::PaintBackground()
{
    // When nothing could be drawn, for instance while loading, the inherited background paint runs
    // instead.
    if (ShowsParentBackground() && DrawBackgroundPart(Canvas(), ClientRect(), 0, TPoint{0, 0}))
        return;
    TXcCustomBevelPanel::PaintBackground();
}

void TXcCustomParentPanel::Paint()
{
    if (HasState(this, csLoading))
        return;
    PaintBackground();
    if (!ShowDesignFrame()) {
        TRect Inner;
        GetFaceBevel()->PaintBevel(Canvas(), ClientRect(), Inner, true);
    } else if (HasState(this, csDesigning)) {
        DrawDesignFrame();
    }
}

void TXcCustomParentPanel::SubObjectChanged(TObject* Sender)
{
    if (RestoreOwnerFrame(Sender))
        return;
    if (LoadingOrDestroying())
        return;
    // Any change may alter the picture, so the rebuild is forced rather than size-checked.
    UpdateBackBitmap(true);
    // The bevel panel's own handling of its bevel: new insets, a new window border.
    if (Sender == Bevel())
        TXcCustomBevelPanel::SubObjectChanged(Sender);
    Invalidate();
}

void TXcCustomParentPanel::BackgroundEffectsChanged()
{
    // An effects change is handled as a change of the effects object itself.
    SubObjectChanged(GetFaceBackFX());
}

void TXcCustomParentPanel::ImageListChanged(TObject* Sender)
{
    SubObjectChanged(Sender);
    // Beyond the panel's own repaint, children drawing this background are refreshed too.
    RefreshBackground();
}

bool TXcCustomParentPanel::ShowDesignFrame()
{
    return TXcCustomBevelPanel::ShowDesignFrame() && ImageMissing();
}

void TXcCustomParentPanel::Notification(TComponent* AComponent, TOperation Operation)
{
    // Once the image list is being removed, the picture can no longer be trusted for change
    // tracking. Every change repaints the panel again.
    if (Operation == opRemove && AComponent == ImageList())
        SetInvalidateOnChange(true);
    TXcCustomBevelPanel::Notification(AComponent, Operation);
}

void TXcCustomParentPanel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE:
        // Loading is skipped because Loaded builds the bitmap. Without Force, a bitmap that still
        // covers the new client area is kept.
        if (!HasState(this, csLoading))
            UpdateBackBitmap(false);
        inherited::Dispatch(Message);
        return;
    // The message is not passed to the inherited handling.
    case CM_XcBACKGROUNDCHANGED: return;
    default: inherited::Dispatch(Message);
    }
}
