#include "Components/skins/tools/kToolBar.h"

#include <memory>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/skToolBarWnd.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "Components/skins/tools/skAlphaImageList.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/Menus.h"

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// Paints into a 24-bit copy of what Canvas shows over the button, then copies it back.
template <class TPaint>
void PaintViaCopy(TkSpeedButton* Button, TCanvas* Canvas, TPaint Paint)
{
    const int W = Button->Width();
    const int H = Button->Height();
    TBitmapPtr Copy(CreateBmp24(W, H));
    BitBlt(Copy->Canvas()->Handle(), 0, 0, W, H, Canvas->Handle(), 0, 0, SRCCOPY);
    Paint(Copy.get());
    BitBlt(Canvas->Handle(), 0, 0, W, H, Copy->Canvas()->Handle(), 0, 0, SRCCOPY);
}

template <class TPaint>
void PaintOnTarget(TkSpeedButton* Button, TCanvas* Canvas, bool OnCache, TPaint Paint)
{
    if (OnCache)
        Paint(Button->SkinData()->CacheBmp.get());
    else
        PaintViaCopy(Button, Canvas, Paint);
}

TColor SectionColour(TkCommonData* Data)
{
    TkSkinManager* Manager = Data->GetSkinManager();
    if (!Manager || !Manager->IsValidSkinIndex(Data->SkinIndex))
        return clNone;
    return Manager->Sections()[size_t(Data->SkinIndex)].Color;
}

void PaintBitmapGlyph(TkSpeedButton* B, TCanvas* Canvas, bool OnCache, const TRect& G)
{
    TBitmap* Glyph = B->Glyph();
    const int W = Glyph->Width();
    const int H = Glyph->Height();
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
    const TColor Key = List->BkColor() == clNone ? TColor(0xFF00FF) : List->BkColor();
    TBitmapPtr Image(CreateBmp24(List->Width(), List->Height()));
    FillDC(Image->Canvas()->Handle(), Rect(0, 0, List->Width(), List->Height()), Key);
    List->Draw(Image->Canvas(), 0, 0, B->ImageIndex());
    TBitmap* Cache = B->SkinData()->CacheBmp.get();
    const TRect Whole = Rect(0, 0, Image->Width() - 1, Image->Height() - 1);
    const bool Active = B->SkinData()->ControlIsActive();
    const TColor Corner = ColorWithoutAlpha(::GetPixel(Image->Canvas()->Handle(), 0, 0));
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

// Number of the edges of a tool bar: its inner and outer edge that are drawn.
int DrawnEdges(const TkToolBar* Bar)
{
    return (Bar->EdgeInner() != esNone ? 1 : 0) + (Bar->EdgeOuter() != esNone ? 1 : 0);
}

// A separator or divider drawn from the DIVIDER section into a DC in window coordinates.
void PaintToolBarDivider(HDC DC, const TRect& R, TkToolBar* Bar, bool DrawLine)
{
    TkSkinManager* Manager = Bar->SkinData()->GetSkinManager();
    const int Section = Manager ? Manager->GetSkinIndex("DIVIDER") : -1;
    if (!Manager || !Manager->IsValidImgIndex(Manager->GetMaskIndex(Section, "DIVIDER", "BORDERSMASK")))
        return;
    const int W = R.Right - R.Left;
    const int H = R.Bottom - R.Top;
    TBitmapPtr Work(CreateBmp24(W, H));
    TskBackgroundInfo Background;
    Background.R = Rect(0, 0, W, H);
    GetBgInfoOfWnd(Background, Bar->Handle(), false);
    if (Background.BgType == bgCachedImage && Background.Bmp)
        BitBlt(Work->Canvas()->Handle(), 0, 0, W, H, Background.Bmp->Canvas()->Handle(), R.Left + Background.OffsetX,
               R.Top + Background.OffsetY, SRCCOPY);
    else
        FillDC(Work->Canvas()->Handle(), Rect(0, 0, W, H), Background.Color);
    if (DrawLine) {
        const TRect Line = Rect(W / 2 - 2, 2, W / 2 + 2, H - 2);
        PaintSkinItem(Section, "DIVIDER", BgInfoToCacheInfo(Background), true, 0, Line,
                      TPoint{R.Left + Line.Left, R.Top + Line.Top}, Work.get(), Manager, -1, -1);
    }
    BitBlt(DC, Bar->LeftBorderWidth() + R.Left, Bar->TopBorderWidth() + R.Top, W, H, Work->Canvas()->Handle(), 0, 0,
           SRCCOPY);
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
    if (!Canvas && Cache)
        Canvas = Cache->Canvas();
    if (!Canvas)
        return;
    const bool OnCache = Cache && Canvas == Cache->Canvas();
    const TRect G = B->GlyphRect();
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
    if (!Bitmap || Bitmap->Empty() || !Pixels.Attach(Bitmap))
        return;
    // Compared by colour alone: a bitmap made from a 24-bit one holds no alpha, so no pixel
    // would equal the key taken with full alpha, and the key colour would stay opaque.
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

TkToolBar::TkToolBar(TComponent* AOwner) : TToolBar(AOwner), FSkin(this, {.Kind = ckToolBar, .CacheBmp = true})
{
    SetFlat(true);
}

TkToolBar::~TkToolBar() = default;

void TkToolBar::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
    UpdateCustomDrawHooks();
}

void TkToolBar::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    UpdateCustomDrawHooks();
}

// Every window of a skinned bar, the first one made under a skin already on and one made
// again, leaves the look to the skin: the platform's visual style would paint its own bar
// between the skinned buttons.
void TkToolBar::CreateWnd()
{
    inherited::CreateWnd();
    if (SkinData()->Skinned() && !HasState(this, csDesigning))
        VisualStyleOff(Handle());
}

void TkToolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    auto* Menu = dynamic_cast<TPopupMenu*>(AComponent);
    if (!Menu || HasState(this, csDesigning) || !SkinData()->Skinned() || !DefaultSkinManager)
        return;
    DefaultSkinManager->SkinableMenus()->InitMenu(Menu, Operation == opInsert);
}

// A drop-down menu made with the bar's owner named joined before it was a popup menu, so
// the painter takes it here, before it shows.
void TkToolBar::SkinDropdownMenu(TPopupMenu* Menu)
{
    if (Menu && DefaultSkinManager && !HasState(this, csDesigning))
        DefaultSkinManager->SkinableMenus()->InitMenu(Menu, true);
}

void TkToolBar::SetBtnDisabledKind(TkDisabledKind Value)
{
    if (FBtnDisabledKind == Value)
        return;
    FBtnDisabledKind = Value;
    Invalidate();
}

// The skin's drawing handlers stand in for the program's own, which are kept and given back
// when the skin goes: cleared instead, a program's handler would be lost with the first skin.
void TkToolBar::UpdateCustomDrawHooks()
{
    const bool Skinned = SkinData()->Skinned();
    if (Skinned == FSkinHooksOn)
        return;
    FSkinHooksOn = Skinned;
    if (Skinned) {
        FProgramDraw = std::move(OnAdvancedCustomDraw);
        OnAdvancedCustomDraw = [this](TToolBar* Sender, const TRect& R, TCustomDrawStage Stage, bool& DefaultDraw) {
            SkinCustomDraw(Sender, R, Stage, DefaultDraw);
        };
        if (!HasState(this, csDesigning)) {
            FProgramDrawButton = std::move(OnAdvancedCustomDrawButton);
            OnAdvancedCustomDrawButton = [this](TToolBar* Sender, TToolButton* Button, TCustomDrawState State,
                                                TCustomDrawStage Stage, TTBCustomDrawFlags& Flags, bool& DefaultDraw) {
                SkinCustomDrawButton(Sender, Button, State, Stage, Flags, DefaultDraw);
            };
        }
        return;
    }
    OnAdvancedCustomDraw = std::move(FProgramDraw);
    FProgramDraw = nullptr;
    if (!HasState(this, csDesigning)) {
        OnAdvancedCustomDrawButton = std::move(FProgramDrawButton);
        FProgramDrawButton = nullptr;
    }
}

TRect TkToolBar::GetButtonRect(int Index)
{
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
        return Style == tbsButton || Style == tbsCheck || Style == tbsDropDown ? I : -1;
    }
    return -1;
}

bool TkToolBar::PrepareCache()
{
    TkCommonData* Data = SkinData();
    Data->InitCacheBmp();
    TskCacheInfo CI;
    if (!Data->GetParentCacheInfo(CI))
        return false;
    PaintControlItem(Data, CI, true, 0, Rect(0, 0, Width(), Height()), TPoint{Left(), Top()}, Data->CacheBmp.get(),
                     false);
    Data->BGChanged = false;
    return true;
}

// The bar's background from its cached skin image; the buttons paint themselves over it.
void TkToolBar::SkinCustomDraw(TToolBar*, const TRect& DrawRect, TCustomDrawStage Stage, bool& DefaultDraw)
{
    TkCommonData* Data = SkinData();
    if (!Data->Skinned()) {
        DefaultDraw = true;
        return;
    }
    Data->Updating = Data->IsUpdating();
    if (Stage != cdPrePaint) {
        DefaultDraw = false;
        return;
    }
    if ((Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty()) && !PrepareCache())
        return;
    PaintToolBarBackground(this, Data, DrawRect);
}

// As the window has them. Counted as (edge + BorderWidth) x edges drawn, they came out too
// wide for a bar with a border width (6 where its window has 4, for a width of 2 inside two
// drawn edges), and its dividers and its children's backgrounds stood beside their places;
// for a border width of 0 both agree.
int TkToolBar::LeftBorderWidth()
{
    if (!HandleAllocated())
        return ((EdgeBorders().Contains(ebLeft) ? 1 : 0) + BorderWidth()) * DrawnEdges(this);
    return GetClientRectInWindow(Handle()).Left;
}

int TkToolBar::TopBorderWidth()
{
    if (!HandleAllocated())
        return ((EdgeBorders().Contains(ebTop) ? 1 : 0) + BorderWidth()) * DrawnEdges(this);
    return GetClientRectInWindow(Handle()).Top;
}

void TkToolBar::SkinCustomDrawButton(TToolBar*, TToolButton* Button, TCustomDrawState State, TCustomDrawStage Stage,
                                     TTBCustomDrawFlags& Flags, bool& DefaultDraw)
{
    TkCommonData* Data = SkinData();
    if (!Data->Skinned()) {
        DefaultDraw = true;
        return;
    }
    DefaultDraw = false;
    if (Stage != cdPrePaint || Data->IsUpdating())
        return;
    // A bar that is not flat follows its hot button itself. Some common controls mark a hot
    // item on such a bar too but never hear the mouse leave it, so their mark is not taken.
    // A flat bar shows the common control's mark as it stands: a change that sets the buttons
    // anew (a font, a caption, the flat style, which makes the window again) clears it until
    // the pointer moves, on the plain bar as here, and the skinned bar keeps no mark of its own.
    // A flat bar made not flat under a resting pointer has heard no move over the new window:
    // no button is hot until the pointer moves, as the plain bar made so shows none either.
    if (!Flat() && !HasState(this, csDesigning)) {
        if (Button->Index() == FHotButtonIndex)
            State.Include(cdsHot);
        else
            State.Exclude(cdsHot);
    }
    // A disabled button is never hot, as the bar's own tracking has it; the common control
    // keeps its hot mark on a button disabled under the resting pointer.
    if (!Button->Enabled())
        State.Exclude(cdsHot);
    Flags.Include(tbNoEdges);
    Flags.Include(tbNoEtchedEffect);
    const TRect R0 = GetButtonRect(Button->Index());
    const int W = R0.Right - R0.Left;
    const int H = R0.Bottom - R0.Top;
    if (W <= 0 || H <= 0)
        return;
    // A button painted alone (its hot look) may come before the bar has made its image.
    if ((Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty()) && !PrepareCache())
        return;
    TBitmapPtr Work(CreateBmp24(W, H));
    Work->Canvas()->SetFont(Font());
    // The cached image covers the window: the button's background lies at its place beside
    // the edges. Counted as edge x edges drawn + 2 x BorderWidth, it lay beside it for a bar
    // with a border width.
    TskCacheInfo CI = MakeCacheInfo(Data->CacheBmp.get(), LeftBorderWidth(), TopBorderWidth());
    const int S = ToolButtonStateIndex(Button, State);
    PaintButtonContent(Button, Work.get(), S, State, CI);
    // The face's painting left CI at the button's own place in the bar: the disabled look
    // blends the bar's image from there, not from as far again along the bar.
    if (!Button->Enabled() || Button->Indeterminate())
        PaintDisabledLook(Work.get(), FBtnDisabledKind, Parent(), CI, TPoint{0, 0});
    BitBlt(Canvas()->Handle(), Button->Left(), Button->Top(), W, H, Work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TkToolBar::PaintButtonContent(TToolButton* Button, TBitmap* Work, int S, TCustomDrawState DrawState,
                                   TskCacheInfo& CI)
{
    TToolButtonFace Face;
    Face.Bar = this;
    Face.Button = Button;
    Face.Caption = Button->Caption();
    Face.State = S;
    Face.DrawState = DrawState;
    Face.ImagePressed = S == 2;
    Face.Dropped = Button == FDroppedButton;
    Face.TextHeight = CanvasTextHeight(SkinData()->CacheBmp->Canvas(), "A");
    Face.Manager = SkinData()->GetSkinManager();
    Face.MirroredCaption = IsMirroredDC(Canvas()->Handle());
    Face.PaintImage = [&](TBitmap* Target, TPoint P) { PaintButtonImage(Button, Target, P, DrawState); };
    PaintToolButtonFace(Face, Work, CI);
}

// An alpha list draws its image itself. A hot button takes its image from the hot list
// whatever kind the lists are, as it does with plain lists: with an alpha list as Images the
// hot image the program gave would never show.
void TkToolBar::PaintButtonImage(TToolButton* Button, TBitmap* Work, TPoint P, TCustomDrawState DrawState)
{
    TCustomImageList* List = ToolButtonImageList(this, Button, DrawState);
    if (dynamic_cast<TkAlphaImageList*>(List)) {
        List->Draw(Work->Canvas(), P.X, P.Y, Button->ImageIndex());
        return;
    }
    PaintToolButtonImage(this, Button, Work, P, DrawState);
}

void TkToolBar::RepaintButton(int Index)
{
    if (Index < 0 || Index >= ButtonCount() || !Buttons(Index)->Visible() || !HandleAllocated())
        return;
    HDC DC = GetWindowDC(Handle());
    const int Saved = SaveDC(DC);
    const TRect Client = GetClientRectInWindow(Handle());
    MoveOriginTo(DC, Client.Left, Client.Top);
    TCanvas* C = Canvas();
    C->Lock();
    try {
        C->SetHandle(DC);
        TTBCustomDrawFlags Flags{tbNoEdges, tbNoEtchedEffect};
        bool DefaultDraw = false;
        SkinCustomDrawButton(this, Buttons(Index), TCustomDrawState{}, cdPrePaint, Flags, DefaultDraw);
    } catch (...) {
        C->SetHandle(nullptr);
        C->Unlock();
        RestoreDC(DC, Saved);
        ReleaseDC(Handle(), DC);
        throw;
    }
    C->SetHandle(nullptr);
    C->Unlock();
    RestoreDC(DC, Saved);
    ReleaseDC(Handle(), DC);
}

void TkToolBar::TrackHotButton(int Index)
{
    // A disabled button is never lit, and the pointer on it is off the button it came from:
    // that one's light goes out, as on a flat bar.
    if (Index >= 0 && !Buttons(Index)->Enabled())
        Index = -1;
    if (Index == FHotButtonIndex)
        return;
    const int Old = FHotButtonIndex;
    FHotButtonIndex = Index;
    for (const int Each : {Old, Index})
        if (Each >= 0 && !Buttons(Each)->Down())
            RepaintButton(Each);
    // Asked here rather than left to the common control's own tracking.
    if (Index >= 0)
        TrackToolBarLeave(Handle());
}

void TkToolBar::ForgetHotButton()
{
    const int Old = FHotButtonIndex;
    FHotButtonIndex = -1;
    if (Old >= 0 && Old < ButtonCount() && !Buttons(Old)->Down())
        RepaintButton(Old);
}

// A separator that wraps the row keeps the common control's own look, on the screen and in
// a print alike: a divider painted there by the print alone would show what the screen never
// does.
void TkToolBar::PaintDividers(HDC DC)
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    if (!Manager || Manager->GetSkinIndex("DIVIDER") < 0)
        return;
    for (int I = 0; I < ButtonCount(); ++I) {
        TToolButton* Button = Buttons(I);
        const TToolButtonStyle Style = Button->Style();
        if (!Button->Visible() || (Style != tbsSeparator && Style != tbsDivider) || Button->Wrap())
            continue;
        PaintToolBarDivider(DC, Button->BoundsRect(), this, Flat() || Style == tbsDivider);
    }
}

// The dividers over a paint or print of the client area into DC, or into the window's own DC
// when nil. A DC given with the message starts at the client area (a print's does), and the
// dividers are placed in window coordinates: its origin goes back to the window's corner,
// else they land lower and further right by the width of the edges.
void TkToolBar::PaintDividersOverClient(HDC DC)
{
    if (!DC) {
        // The window's own DC keeps its layout: the common control paints the buttons of a
        // mirrored bar through it mirrored, and the dividers stand where its separators do.
        const TOwnDC Own(Handle(), true, TOwnDCKind::Window, TOwnDCLayout::AsWindow);
        PaintDividers(Own.DC());
        return;
    }
    const TSavedDC Saved(DC);
    const TRect Client = GetClientRectInWindow(Handle());
    MoveOriginTo(DC, -Client.Left, -Client.Top);
    PaintDividers(DC);
}

// The four strips of the cached image outside the client area. A stale image is made anew
// first, at run time too: the frame may be painted before the client has made it.
bool TkToolBar::PaintBorderStrips(HDC DC)
{
    TkCommonData* Data = SkinData();
    if ((Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty()) && !PrepareCache())
        return false;
    const TRect Client = GetClientRectInWindow(Handle());
    HDC Cache = Data->CacheBmp->Canvas()->Handle();
    const int CW = Client.Right - Client.Left;
    const int CH = Client.Bottom - Client.Top;
    BitBlt(DC, 0, 0, Width(), Client.Top, Cache, 0, 0, SRCCOPY);
    BitBlt(DC, 0, Client.Top, Client.Left, CH, Cache, 0, Client.Top, SRCCOPY);
    BitBlt(DC, 0, Client.Bottom, Width(), Height() - CH - Client.Top, Cache, 0, Client.Bottom, SRCCOPY);
    BitBlt(DC, Client.Right, Client.Top, Width() - Client.Left - CW, CH, Cache, Client.Right, Client.Top, SRCCOPY);
    return true;
}

// The platform paints the client area alone, and places a mirrored bar's off the picture:
// the skinned bar paints what its print gives, frame and child windows included.
void TkToolBar::PaintTo(HDC DC, int X, int Y)
{
    if (!FSkin.PaintTo(DC, X, Y))
        inherited::PaintTo(DC, X, Y);
}

void TkToolBar::PrintSkinned(TMessage& Message)
{
    SkinData()->SetUpdating(false);
    const TWMPrint Print{Message};
    // The paint runs the background's drawing, where a graphic child's OnPaint may free the bar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The screen shows the bar through its own DC, mirrored when it is laid out right to left.
    DrawLaidOutAsWindow(Handle(), Print.DC(), Width(), Height(), [this, &Alive](HDC DC) {
        if (!PaintBorderStrips(DC))
            return;
        const TRect Client = GetClientRectInWindow(Handle());
        const int Saved = SaveDC(DC);
        MoveOriginTo(DC, Client.Left, Client.Top);
        IntersectClipRect(DC, 0, 0, Client.Right - Client.Left, Client.Bottom - Client.Top);
        SendMessageA(Handle(), WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        RestoreDC(DC, Saved);
        if (Alive())
            PaintDividers(DC);
    });
    if (Alive())
        PrintChildWindows(Handle(), Print.DC(), Print.Flags());
}

// The skinned bar's messages before the platform's; true when handled.
bool TkToolBar::SkinnedPrePass(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    switch (Message.Msg) {
    case SM_SKINCMD:
        if (const TSMSkinCmd Cmd{Message}; Cmd.Command() == SMC_GETBG) {
            if (TskBackgroundInfo* Info = Cmd.Lent<TskBackgroundInfo>()) {
                Info->OffsetX = 0;
                Info->OffsetY = 0;
                if (!Data->FillBgInfo(*Info, 0, Handle()))
                    return true;
                Info->OffsetX += LeftBorderWidth();
                Info->OffsetY += TopBorderWidth();
            }
            return true;
        }
        break;
    case WM_SIZE: Data->BGChanged = true; break;
    case WM_PAINT:
        if (FormAnimationRunning && !FormAnimationDC) {
            HoldBackWindowPaint(Handle());
            return true;
        }
        break;
    case WM_ERASEBKGND:
        if (HasState(this, csDesigning))
            break;
        Data->Updating = Data->IsUpdating();
        Message.Result = 1;
        return true;
    case WM_NCPAINT:
        Data->Updating = Data->IsUpdating();
        if (!HasState(this, csDestroying) && !Data->Updating) {
            const HWND Wnd = Handle();
            HDC DC = GetWindowDC(Wnd);
            PaintBorderStrips(DC);
            ReleaseDC(Wnd, DC);
        }
        return true;
    case WM_PRINT: PrintSkinned(Message); return true;
    case CM_COLORCHANGED: return true;
    case CM_TEXTCHANGED: Repaint(); return true;
    case CN_NOTIFY: {
        const TWMNotify Notify{Message};
        const NMHDR* Header = Notify.NMHdr();
        if (Header->code == UINT(TBN_DELETINGBUTTON) && FHotButtonIndex >= ButtonCount())
            FHotButtonIndex = -1;
        if (Header->code == UINT(TBN_DROPDOWN)) {
            // The button is found by its command among the bar's own, not taken from the data
            // the common control keeps for it: a notice naming no button of the bar drops none.
            const auto* Info = Notify.Record<const NMTOOLBARA>();
            const int Index = int(SendMessageA(Handle(), TB_COMMANDTOINDEX, WPARAM(Info->iItem), 0));
            if (Index >= 0 && Index < ButtonCount()) {
                FDroppedButton = Buttons(Index);
                RepaintButton(Index);
                SkinDropdownMenu(FDroppedButton->DropdownMenu());
            }
        }
        break;
    }
    }
    return false;
}

void TkToolBar::SkinnedPostPass(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    const bool HotByBar = !Flat() && !HasState(this, csDesigning);
    switch (Message.Msg) {
    case WM_SIZE:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
        Data->BGChanged = true;
        InvalidateRect(Handle(), nullptr, FALSE);
        break;
    case WM_PAINT: {
        if (FormAnimationRunning) {
            NoteHeldBackPaint(Handle());
            break;
        }
        PaintDividersOverClient(TWMPaint{Message}.DC());
        break;
    }
    // The platform's bar prints its client area without a WM_PAINT.
    case WM_PRINTCLIENT: PaintDividersOverClient(TWMPrint{Message}.DC()); break;
    case WM_MOUSEMOVE:
        if (HotByBar)
            TrackHotButton(ButtonAtPos(TWMMouse{Message}.Pos()));
        break;
    // Flat or not: a button left hot when the bar was made flat would light again, the pointer
    // long gone, once the bar is not flat any more.
    case CM_MOUSELEAVE:
    case WM_MOUSELEAVE: ForgetHotButton(); break;
    case CN_DROPDOWNCLOSED:
        if (FDroppedButton) {
            // The menu's choice may have freed the button: it is asked nothing, only looked for.
            int Index = -1;
            for (int I = 0; I < ButtonCount() && Index < 0; ++I)
                if (Buttons(I) == FDroppedButton)
                    Index = I;
            FHotButtonIndex = -1;
            FDroppedButton = nullptr;
            RepaintButton(Index);
        }
        break;
    }
}

bool TkToolBar::HandleOwnSkinCommand(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    const bool Own = Cmd.Names(SkinData()->GetSkinManager());
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (!Own)
            return false;
        // A designer's window keeps the style the designer gave it.
        if (HandleAllocated() && !HasState(this, csDesigning))
            VisualStyleOff(Handle());
        BroadcastToChildControls(this, Message);
        CommonWndProc(Message, SkinData());
        // The skin's handlers take their place at once: a new skin is not always followed by
        // a refresh (a manager being loaded sends none).
        UpdateCustomDrawHooks();
        return true;
    case SMC_REMOVESKIN:
    case SMC_REFRESH:
        if (!Own)
            return false;
        FDroppedButton = nullptr;
        // The hot button lives only while skinned: the plain bar does not follow the mouse
        // for it, so a skin that comes back would show a button the mouse has left.
        if (Cmd.Command() == SMC_REMOVESKIN)
            FHotButtonIndex = -1;
        CommonWndProc(Message, SkinData());
        if (Cmd.Command() == SMC_REMOVESKIN && !HasState(this, csDesigning))
            if (TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc(); SetWindowTheme && HandleAllocated())
                SetWindowTheme(Handle(), nullptr, nullptr);
        {
            // The children's handling runs the caller's code (a check box fitting its caption
            // anew fires OnResize), and so does the repaint (the graphic children's OnPaint):
            // either may free the bar (its form, say), leaving nothing of it to go on with, not
            // even its window handle.
            const TLifeFlag::TWatch Alive = LifeWatch();
            BroadcastToChildControls(this, Message);
            if (!Alive())
                return true;
            // A colour given while skinned reached neither the bar's own brush nor the
            // children taking it: the plain bar takes it now, as if it had heard it then.
            if (Cmd.Command() == SMC_REMOVESKIN) {
                TMessage ColorChanged{CM_COLORCHANGED, 0, 0, 0};
                inherited::WndProc(ColorChanged);
                if (!Alive())
                    return true;
            }
            UpdateCustomDrawHooks();
            Repaint();
            if (Alive() && HandleAllocated())
                SendMessageA(Handle(), WM_NCPAINT, 1, 0);
        }
        return true;
    case SMC_PARENTPAINTED:
        if (!SkinData()->IsUpdating())
            return false;
        SkinData()->SetUpdating(false);
        SkinData()->BGChanged = true;
        // RDW_UPDATENOW paints the bar and its graphic children now; a Repaint after it would
        // only paint them again.
        if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        return true;
    case SMC_ISSKINNED:
    case SMC_GETAPPLICATION:
        return CommonWndProc(Message, SkinData());
    }
    return false;
}

void TkToolBar::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    if (!ControlIsReady(this) || !SkinData()->Skinned()) {
        inherited::WndProc(Message);
        return;
    }
    if (Message.Msg != WM_PRINTCLIENT) {
        SkinnedWndProc(Message);
        return;
    }
    // The common control prints its client through the DC given: a mirrored bar's into a
    // picture laid out as its window, as the screen shows it.
    const TWMPrint Print{Message};
    HDC Given = Print.DC();
    DrawLaidOutAsWindow(Handle(), Given, ClientWidth(), ClientHeight(), [&](HDC Laid) {
        Message.WParam = reinterpret_cast<WPARAM>(Laid);
        SkinnedWndProc(Message);
    });
    Message.WParam = reinterpret_cast<WPARAM>(Given);
}

void TkToolBar::SkinnedWndProc(TMessage& Message)
{
    if (SkinnedPrePass(Message) || CommonWndProc(Message, SkinData()))
        return;
    // The platform's paint runs the background's drawing, where a graphic child's OnPaint
    // may free the bar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Alive())
        SkinnedPostPass(Message);
}
