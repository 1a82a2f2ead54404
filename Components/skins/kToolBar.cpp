/*
 * Paints glyphs for skinned speed buttons and gives a toolbar a skinned background.
 * PaintButtonGlyph picks a target, either the button's cache bitmap or a given canvas. It then
 * draws the button's Glyph bitmap or an image-list entry, taking blending, greying and reflection
 * from the button. TkToolBar swaps its custom-draw handlers for SkinCustomDraw while skinned and
 * restores the program's handlers when unskinned. It copies its background from a cached skin
 * image that PrepareCache rebuilds when BGChanged is set. HandleOwnSkinCommand answers skin
 * commands before WndProc hands other messages to CommonWndProc or the inherited handler.
 */
#include "Components/skins/kToolBar.h"

#include <memory>

#include "Components/skins/kBlendGraph.h"
#include "Components/skins/kCommonData.h"
#include "Components/skins/kConst.h"
#include "Components/skins/kGraphUtils.h"
#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"
#include "Components/skins/kSkinManager.h"
#include "Components/skins/kSpeedButton.h"
#include "Components/skins/skAlphaImageList.h"

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// Paints into a 24-bit copy of what Canvas shows over the button, then copies it back.
template <class TPaint>
void PaintViaCopy(TkSpeedButton* Button, TCanvas* Canvas, TPaint Paint)
{
    const int W = Button->Width();
    const int H = Button->Height();
    // The copy starts as the pixels the canvas already shows at the button's origin, so a blend
    // mixes the glyph with the real background.
    TBitmapPtr Copy(CreateBmp24(W, H));
    BitBlt(Copy->Canvas()->Handle(), 0, 0, W, H, Canvas->Handle(), 0, 0, SRCCOPY);
    Paint(Copy.get());
    BitBlt(Canvas->Handle(), 0, 0, W, H, Copy->Canvas()->Handle(), 0, 0, SRCCOPY);
}

template <class TPaint>
void PaintOnTarget(TkSpeedButton* Button, TCanvas* Canvas, bool OnCache, TPaint Paint)
{
    // On the cache bitmap the painter draws directly; any other canvas is painted through a 24-bit
    // copy.
    if (OnCache)
        Paint(Button->SkinData()->CacheBmp.get());
    else
        PaintViaCopy(Button, Canvas, Paint);
}

TColor SectionColour(TkCommonData* Data)
{
    TkSkinManager* Manager = Data->GetSkinManager();
    // Without a manager, or with an invalid SkinIndex, the result is clNone, which means no grey
    // colour to the caller.
    if (!Manager || !Manager->IsValidSkinIndex(Data->SkinIndex))
        return clNone;
    return Manager->Sections()[size_t(Data->SkinIndex)].Color;
}

void PaintBitmapGlyph(TkSpeedButton* B, TCanvas* Canvas, bool OnCache, const TRect& G)
{
    TBitmap* Glyph = B->Glyph();
    const int W = Glyph->Width();
    const int H = Glyph->Height();
    // A single-frame 32-bit glyph with no blend keeps its own alpha and is blended straight onto
    // the target, with Reflected applied.
    if (B->NumGlyphs() == 1 && B->Blend() == 0 && Glyph->PixelFormat() == pf32bit) {
        PaintOnTarget(B, Canvas, OnCache, [&](TBitmap* Target) {
            BlendAlphaRect(Rect(G.Left, G.Top, G.Left + W, G.Top + H), Rect(0, 0, W, H), Target, Glyph, EmptyCacheInfo,
                           false, clNone, 0, B->Reflected());
        });
        return;
    }
    const int Active = B->SkinData()->ControlIsActive() ? 1 : 0;
    auto Plain = [&](TBitmap* Target) {
        PaintGlyphBitmap(Glyph, Target, G, B->NumGlyphs(), B->Enabled(), B->DisabledGlyphKind(), Active, B->Blend(),
                         B->Down());
    };
    // For other glyphs, reflection happens only off the cache. The glyph is widened to 32 bits,
    // keyed on its pixel at (0, Height-1), and blended with reflection on. On the cache the plain
    // painter runs, and it is not passed Reflected.
    if (OnCache || !B->Reflected()) {
        PaintOnTarget(B, Canvas, OnCache, Plain);
        return;
    }
    TBitmapPtr Glyph32(New<TBitmap>());
    Glyph32->Assign(Glyph);
    Glyph32->SetPixelFormat(pf32bit);
    MakeAlphaFromKeyColor(Glyph32.get());
    PaintViaCopy(B, Canvas, [&](TBitmap* Target) {
        BlendAlphaRect(Rect(G.Left, G.Top, G.Left + W, G.Top + H), Rect(0, 0, W, H), Target, Glyph32.get(),
                       EmptyCacheInfo, false, clNone, 0, true);
    });
}

// Image Index of a list that keeps no alpha, onto the cached image through its key colour.
void PaintListGlyphSkinned(TkSpeedButton* B, const TPoint& P)
{
    TCustomImageList* List = B->Images();
    // A list with no background colour uses a fixed key colour. The image is prefilled with the
    // key, so pixels the list leaves untouched become transparent when copied.
    const TColor Key = List->BkColor() == clNone ? TColor(0xFF00FF) : List->BkColor();
    TBitmapPtr Image(CreateBmp24(List->Width(), List->Height()));
    FillDC(Image->Canvas()->Handle(), Rect(0, 0, List->Width(), List->Height()), Key);
    List->Draw(Image->Canvas(), 0, 0, B->ImageIndex());
    TBitmap* Cache = B->SkinData()->CacheBmp.get();
    // Whole is (0, 0, W-1, H-1); for example, a 16x16 list gives (0, 0, 15, 15).
    const TRect Whole = Rect(0, 0, Image->Width() - 1, Image->Height() - 1);
    const bool Active = B->SkinData()->ControlIsActive();
    // Greying spares pixels of the top-left colour, which is the key fill wherever the list drew
    // nothing there, so transparency survives greying.
    const TColor Corner = ColorWithoutAlpha(::GetPixel(Image->Canvas()->Handle(), 0, 0));
    // An enabled button that is inactive may be greyed, and blended at Blend percent; Blend 40
    // mixes at 0.4. An active button is copied as it is. A disabled button uses DisabledGlyphKind
    // to choose greying and a fixed 0.5 blend.
    if (B->Enabled()) {
        if (!Active && B->Grayed())
            GrayscaleExceptColor(Image.get(), Corner);
        if (!Active && B->Blend() > 0)
            BlendTransRect(Cache, P.X, P.Y, Image.get(), Whole, B->Blend() / 100.0, Key);
        else
            CopyTransBitmap(Cache, Image.get(), P.X, P.Y, Key);
        return;
    }
    if (B->DisabledGlyphKind().Contains(dgGrayed))
        GrayscaleExceptColor(Image.get(), Corner);
    if (B->DisabledGlyphKind().Contains(dgBlended))
        BlendTransRect(Cache, P.X, P.Y, Image.get(), Whole, 0.5, Key);
    else
        CopyTransBitmap(Cache, Image.get(), P.X, P.Y, Key);
}

void PaintListGlyph(TkSpeedButton* B, TCanvas* Canvas, const TRect& G)
{
    TCustomImageList* List = B->Images();
    const TPoint P{G.Left, G.Top};
    const bool Skinned = B->SkinData()->Skinned();
    // Unskinned buttons and alpha image lists go through DrawToBitmap or DrawToDC, which take the
    // state and frame count; blend and grey apply only in state 0. Other lists on a skinned button
    // take the key-colour path.
    if (!Skinned || dynamic_cast<TkAlphaImageList*>(List)) {
        const int State = B->CurrentState();
        const int Blend = State == 0 ? B->Blend() : 0;
        const bool Grey = State == 0 && B->Grayed();
        TSize Size{};
        if (Skinned)
            DrawToBitmap(List, B->SkinData()->CacheBmp.get(), P.X, P.Y, B->ImageIndex(), Blend,
                         Grey ? SectionColour(B->SkinData()) : clNone, State, B->NumGlyphs(), B->Reflected(), Size);
        else
            DrawToDC(List, Canvas->Handle(), P.X, P.Y, B->ImageIndex(), Blend, Grey ? ColorToRGB(clBtnFace) : clNone,
                     State, B->NumGlyphs(), B->Reflected(), Size);
        return;
    }
    PaintListGlyphSkinned(B, P);
}
}

int GetImageCount(TCustomImageList* Images)
{
    return Images ? Images->Count() : 0;
}

void PaintButtonGlyph(TObject* Button, TCanvas* Canvas)
{
    auto* B = dynamic_cast<TkSpeedButton*>(Button);
    if (!B)
        return;
    TBitmap* Cache = B->SkinData()->CacheBmp.get();
    // With no canvas given, the button's cache canvas is used; with neither, nothing is painted.
    if (!Canvas && Cache)
        Canvas = Cache->Canvas();
    if (!Canvas)
        return;
    const bool OnCache = Cache && Canvas == Cache->Canvas();
    const TRect G = B->GlyphRect();
    // A non-empty Glyph takes precedence over Images. The list is used only when ImageIndex lies
    // in 0..Count-1.
    if (!B->Glyph()->Empty()) {
        PaintBitmapGlyph(B, Canvas, OnCache, G);
        return;
    }
    if (B->Images() && B->ImageIndex() >= 0 && B->ImageIndex() < GetImageCount(B->Images()))
        PaintListGlyph(B, Canvas, G);
}

void MakeAlphaFromKeyColor(TBitmap* Bitmap)
{
    TskFast32& Pixels = SharedFast32();
    // Nothing happens for a null or empty bitmap, or when the shared pixel accessor cannot attach
    // to it.
    if (!Bitmap || Bitmap->Empty() || !Pixels.Attach(Bitmap))
        return;
    // The RGB of pixel (0, Height-1) is the key. Every pixel with that RGB becomes
    // TransparentColor, and all others get full alpha; for example, 0x00C0C0C0 becomes 0xFFC0C0C0
    // unless it matches the key.
    const TColor Key = Pixels.GetPixel(0, Pixels.Height - 1) & 0xFFFFFF;
    for (int Y = 0; Y < Pixels.Height; ++Y)
        for (int X = 0; X < Pixels.Width; ++X) {
            const TColor Colour = Pixels.GetPixel(X, Y) & 0xFFFFFF;
            Pixels.SetPixel(X, Y, Colour == Key ? TransparentColor : TColor(uint32_t(Colour) | 0xFF000000));
        }
}

void skSkinChangedNoOp() {}

bool skAlwaysFalse(TControl*)
{
    return false;
}

// The skin is built with a cache bitmap, which SkinCustomDraw copies the background from.
TkToolBar::TkToolBar(TComponent* AOwner) : TToolBar(AOwner), FSkin(this, {.Kind = ckToolBar, .CacheBmp = true})
{
    SetFlat(true);
}

TkToolBar::~TkToolBar() = default;

void TkToolBar::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
    // The hook state is checked after construction and again in Loaded, so handlers read from the
    // stream are parked correctly.
    UpdateCustomDrawHooks();
}

void TkToolBar::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    UpdateCustomDrawHooks();
}

void TkToolBar::SetBtnDisabledKind(TkDisabledKind Value)
{
    if (FBtnDisabledKind == Value)
        return;
    FBtnDisabledKind = Value;
    Invalidate();
}

void TkToolBar::UpdateCustomDrawHooks()
{
    const bool Skinned = SkinData()->Skinned();
    // FSkinHooksOn makes the swap happen once per change of skinned state, so a parked program
    // handler is never overwritten by the skin handler.
    if (Skinned == FSkinHooksOn)
        return;
    FSkinHooksOn = Skinned;
    if (Skinned) {
        // While skinned, the program's OnAdvancedCustomDraw is parked in FProgramDraw and replaced
        // by SkinCustomDraw. Outside design time the per-button handler is parked and cleared as
        // well.
        FProgramDraw = std::move(OnAdvancedCustomDraw);
        OnAdvancedCustomDraw = [this](TToolBar* Sender, const TRect& R, TCustomDrawStage Stage, bool& DefaultDraw) {
            SkinCustomDraw(Sender, R, Stage, DefaultDraw);
        };
        if (!HasState(this, csDesigning)) {
            FProgramDrawButton = std::move(OnAdvancedCustomDrawButton);
            OnAdvancedCustomDrawButton = nullptr;
        }
        return;
    }
    // Unskinning moves the parked handlers back and empties the parking fields.
    OnAdvancedCustomDraw = std::move(FProgramDraw);
    FProgramDraw = nullptr;
    if (!HasState(this, csDesigning)) {
        OnAdvancedCustomDrawButton = std::move(FProgramDrawButton);
        FProgramDrawButton = nullptr;
    }
}

TRect TkToolBar::GetButtonRect(int Index)
{
    // Without a window handle the rect stays all zero, so no point lies inside it.
    RECT R{};
    if (HandleAllocated())
        SendMessageA(Handle(), TB_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&R));
    return Rect(R.left, R.top, R.right, R.bottom);
}

int TkToolBar::ButtonAtPos(TPoint P)
{
    for (int I = 0; I < ButtonCount(); ++I) {
        if (!PtInRect(GetButtonRect(I), P))
            continue;
        const TToolButtonStyle Style = Buttons(I)->Style();
        // The first button under P decides the result: a separator or other non-clickable style
        // there gives -1 without looking further.
        return Style == tbsButton || Style == tbsCheck || Style == tbsDropDown ? I : -1;
    }
    return -1;
}

void TkToolBar::PrepareCache()
{
    TkCommonData* Data = SkinData();
    // Rebuilds the cache at the toolbar's size by painting its skin item against the parent's
    // cache info at its Left and Top. It then clears BGChanged so later draws reuse the cache.
    Data->InitCacheBmp();
    TskCacheInfo CI;
    Data->GetParentCacheInfo(CI);
    PaintControlItem(Data, CI, true, 0, Rect(0, 0, Width(), Height()), TPoint{Left(), Top()}, Data->CacheBmp.get(),
                     false);
    Data->BGChanged = false;
}

// The bar's background from its cached skin image; the buttons paint themselves over it.
void TkToolBar::SkinCustomDraw(TToolBar*, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)
{
    TkCommonData* Data = SkinData();
    if (!Data->Skinned()) {
        DefaultDraw = true;
        return;
    }
    Data->Updating = Data->IsUpdating();
    // Only the pre-paint stage draws; every other stage sets DefaultDraw false and paints nothing.
    if (Stage != cdPrePaint) {
        DefaultDraw = false;
        return;
    }
    // The cache is rebuilt after a resize (WM_SIZE sets BGChanged), after a parent repaint, or
    // when it is missing or empty.
    if (Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty())
        PrepareCache();
    FillAllCorners(Data, 0);
    // The cache is laid out in window coordinates, so the source is ARect shifted by the client
    // origin; for example, a 2-pixel border maps client (0,0) to cache (2,2).
    const TRect Client = GetClientRectInWindow(Handle());
    HDC DC = Canvas()->Handle();
    // RestoreDC undoes the clip to ARect, so painting after this handler is not clipped.
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
    BitBlt(DC, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top,
           Data->CacheBmp->Canvas()->Handle(), Client.Left + ARect.Left, Client.Top + ARect.Top, SRCCOPY);
    RestoreDC(DC, Saved);
}

bool TkToolBar::HandleOwnSkinCommand(TMessage& Message)
{
    // Own is true when LParam names this toolbar's skin manager. Set-skin, remove and refresh
    // commands from other managers return false and continue through WndProc.
    const bool Own = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinData()->GetSkinManager();
    switch (SkinCommandOf(Message.WParam)) {
    case SMC_SETNEWSKIN:
        if (!Own)
            return false;
        // A theme of single spaces turns off visual styles for the window; SMC_REMOVESKIN restores
        // them by passing nulls.
        if (TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc(); SetWindowTheme && HandleAllocated())
            SetWindowTheme(Handle(), L" ", L" ");
        BroadcastToChildControls(this, Message);
        CommonWndProc(Message, SkinData());
        UpdateCustomDrawHooks();
        return true;
    case SMC_REMOVESKIN:
    case SMC_REFRESH:
        if (!Own)
            return false;
        // FDroppedButton is reset on both remove and refresh.
        FDroppedButton = nullptr;
        CommonWndProc(Message, SkinData());
        if (SkinCommandOf(Message.WParam) == SMC_REMOVESKIN)
            if (TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc(); SetWindowTheme && HandleAllocated())
                SetWindowTheme(Handle(), nullptr, nullptr);
        BroadcastToChildControls(this, Message);
        UpdateCustomDrawHooks();
        Repaint();
        if (HandleAllocated())
            SendMessageA(Handle(), WM_NCPAINT, 1, 0);
        return true;
    case SMC_PARENTPAINTED:
        // Answered only while updating: the flag is cleared, the background is marked stale and
        // the window is redrawn at once, frame included.
        if (!SkinData()->IsUpdating())
            return false;
        SkinData()->SetUpdating(false);
        SkinData()->BGChanged = true;
        if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        return true;
    case SMC_ISSKINNED:
    case SMC_GETAPPLICATION:
        // These two commands go to CommonWndProc whichever manager sent them.
        return CommonWndProc(Message, SkinData());
    }
    return false;
}

void TkToolBar::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    // Until the control is ready and skinned, every message except a handled skin command takes
    // the inherited path.
    if (!ControlIsReady(this) || !SkinData()->Skinned()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_SIZE: SkinData()->BGChanged = true; break;
    // Background erasing is swallowed with Result 1, because SkinCustomDraw paints the whole
    // background from the cache.
    case WM_ERASEBKGND:
        SkinData()->Updating = SkinData()->IsUpdating();
        Message.Result = 1;
        return;
    }
    if (CommonWndProc(Message, SkinData()))
        return;
    inherited::WndProc(Message);
}
