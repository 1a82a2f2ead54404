/*
 * Paints a rectangle in one of six fill styles: nothing, a pattern brush made from the bitmap, the
 * fill's own brush, a placed or tiled bitmap (single or list), or a gradient. FillRect picks the
 * path by FStyle and hands bitmap work to FillBitmap, which may first paint a plain background
 * through FillBackground. The alignment and offset setters announce a change only while
 * PlacementShows is true. Assign and the constructor group their setter calls between LockUpdate
 * and UnlockUpdate.
 */
#include "Components/xc/XcFillObject.h"

#include "Components/xc/XcSysIn.h"

namespace {
// Indexed by FStyle in GetSummaryText, so the order of these texts must follow the order of the
// style values.
const char* const FillStyleTexts[] = {"{Disabled}", "{BitmapBrush}", "{Brush}",
                                      "{Bitmap}",   "{BitmapList}",  "{Gradient}"};
}

TXcFillObject::TXcFillObject() : FBrush(New<TBrush>())
{
    FBrush->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    // The setters run under the lock and UnlockUpdate(false) ends it without announcing, so a new
    // fill raises no change event.
    LockUpdate();
    SetStyle(sfNone);
    SetAlignment(agTopLeft);
    UnlockUpdate(false);
}

void TXcFillObject::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcFillObject*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // The setters below each raise a change of their own; under the lock the single
    // UnlockUpdate(true) announces them all at once.
    LockUpdate();
    FBrush->Assign(Other->FBrush.get());
    FOptions = Other->FOptions;
    SetBitmap(Other->Bitmap());
    SetListBitmap(Other->ListBitmap());
    SetGradient(Other->Gradient());
    SetStyle(Other->Style());
    SetTileMode(Other->TileMode());
    // The placement too, so that the copy paints its bitmap where the source does.
    FAlignment = Other->FAlignment;
    FOffsetX = Other->FOffsetX;
    FOffsetY = Other->FOffsetY;
    UnlockUpdate(true);
}

std::string TXcFillObject::GetSummaryText() const
{
    return FillStyleTexts[FStyle];
}

bool TXcFillObject::PlacementShows() const
{
    // Alignment and offsets are read only on the tmNone path of FillBitmap, so in every other
    // state a change to them cannot alter the painting.
    return (FStyle == sfBitmap || FStyle == sfBitmapList) && FTileMode == tmNone;
}

void TXcFillObject::SetAlignment(TXcAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    if (PlacementShows())
        Changed();
}

void TXcFillObject::SetOffsetX(int Value)
{
    if (Value == FOffsetX)
        return;
    FOffsetX = Value;
    if (PlacementShows())
        Changed();
}

void TXcFillObject::SetOffsetY(int Value)
{
    if (Value == FOffsetY)
        return;
    FOffsetY = Value;
    if (PlacementShows())
        Changed();
}

void TXcFillObject::SetOptions(TXcFillOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    Changed();
}

bool TXcFillObject::IsEmpty() const
{
    switch (FStyle) {
    case sfNone: return true;
    // An sfBrushBitmap fill is never empty, even without a bitmap, because FillBrushBitmap then
    // fills R with the canvas's current brush.
    case sfBitmap: return Bitmap()->Empty();
    case sfBitmapList: return ListBitmap()->Empty();
    default: return false;
    }
}

HPALETTE TXcFillObject::GetPalette() const
{
    switch (FStyle) {
    case sfBrushBitmap:
    case sfBitmap: return Bitmap()->Palette();
    case sfBitmapList: return ListBitmap()->Palette();
    case sfGradient: return Gradient()->Palette();
    // sfNone and sfBrush carry no palette.
    default: return nullptr;
    }
}

void TXcFillObject::FillBackground(TCanvas* Canvas, const TRect& R, TColor Color)
{
    if (!FOptions.Contains(foFillInner))
        return;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->FillRect(R);
}

void TXcFillObject::FillBrushBitmap(TCanvas* Canvas, const TRect& R)
{
    // No pattern: R is filled with whatever brush the canvas already holds.
    if (Bitmap()->Empty()) {
        Canvas->FillRect(R);
        return;
    }
    // Older platforms take brush patterns of 8 x 8 pixels only.
    std::unique_ptr<TBitmap, TObjectDeleter> Corner;
    TBitmap* Pattern = Bitmap();
    if (!XcVersionFlags().IsWinNT) {
        Corner.reset(New<TBitmap>());
        Corner->SetSize(8, 8);
        BitBlt(Corner->Canvas()->Handle(), 0, 0, 8, 8, Bitmap()->Canvas()->Handle(), 0, 0, SRCCOPY);
        Pattern = Corner.get();
    }
    // The brush bitmap is cleared again on both the normal and the exception path, so the canvas
    // never keeps Pattern, which Corner frees when the method returns.
    Canvas->Brush()->SetBitmap(Pattern);
    try {
        Canvas->FillRect(R);
    } catch (...) {
        Canvas->Brush()->SetBitmap(nullptr);
        throw;
    }
    Canvas->Brush()->SetBitmap(nullptr);
}

void TXcFillObject::FillHatched(TCanvas* Canvas, const TRect& R, TColor Color)
{
    // The canvas draws a hatched brush with a transparent background, which would leave
    // whatever lay there between the lines (black in a new bitmap): Color fills them.
    HDC DC = Canvas->Handle();
    const int OldMode = SetBkMode(DC, OPAQUE);
    const COLORREF OldBack = SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(Color)));
    ::FillRect(DC, reinterpret_cast<const RECT*>(&R), Canvas->Brush()->Handle());
    // Colour and mode are restored in reverse order, leaving the DC as the caller had it.
    SetBkColor(DC, OldBack);
    SetBkMode(DC, OldMode);
}

bool TXcFillObject::FillBitmap(TCanvas* Canvas, const TRect& R, TColor Color)
{
    TBitmap* B = FStyle == sfBitmap ? Bitmap() : ListBitmap();
    if (B->Empty()) {
        FillBackground(Canvas, R, Color);
        // False although FillBackground may have painted R with Color.
        return false;
    }
    // With foQuickDraw the bitmap's palette is skipped; otherwise xdPalette makes it go with the
    // draw call.
    const TXcDrawFlags Flags = FOptions.Contains(foQuickDraw) ? 0 : xdPalette;
    TRect Drawn;
    switch (FTileMode) {
    case tmNone: {
        FillBackground(Canvas, R, Color);
        const TRect Source = Rect(0, 0, B->Width(), B->Height());
        TRect Target = AlignRectIn(FAlignment, Source, R);
        // The aligned rectangle is then shifted; offsets of 4 and -2 move it 4 pixels right and 2
        // up.
        OffsetRect(Target, FOffsetX, FOffsetY);
        DrawImageRect(Canvas, Target, B->Canvas(), Source, Flags, Color, (Flags & xdPalette) ? B->Palette() : nullptr,
                      nullptr, Drawn);
        break;
    }
    case tmCenter:
        FillBackground(Canvas, R, Color);
        DrawBitmapRect(Canvas, R, B, Flags | xdCenter, Color, Drawn);
        break;
    // Stretch and tile cover all of R, so these cases paint no background first.
    case tmStretch: DrawBitmapRect(Canvas, R, B, Flags | xdStretch, Color, Drawn); break;
    case tmTile: DrawBitmapRect(Canvas, R, B, Flags | xdTile, Color, Drawn); break;
    }
    return true;
}

bool TXcFillObject::FillRect(TCanvas* Canvas, const TRect& R, TColor Color)
{
    switch (FStyle) {
    case sfNone: return false;
    case sfBrushBitmap: FillBrushBitmap(Canvas, R); return true;
    case sfBrush:
        Canvas->Brush()->Assign(FBrush.get());
        // The pen also takes Color.
        Canvas->Pen()->SetColor(Color);
        if (FBrush->Style() != bsSolid)
            FillHatched(Canvas, R, Color);
        else
            Canvas->FillRect(R);
        return true;
    case sfBitmap:
    case sfBitmapList: return FillBitmap(Canvas, R, Color);
    case sfGradient: {
        TXcDrawFlags Flags = 0;
        // foGrUseBitmap asks for the gradient to be drawn off screen; xdPalette is added only when
        // the gradient realizes its palette.
        if (FOptions.Contains(foGrUseBitmap))
            Flags |= xdOffscreen;
        if (Gradient()->PaletteRealize())
            Flags |= xdPalette;
        FillGradient(Canvas, R, Gradient()->Style(), &Gradient()->Ramp(), Gradient()->Palette(), Flags, 0);
        return true;
    }
    }
    return false;
}
