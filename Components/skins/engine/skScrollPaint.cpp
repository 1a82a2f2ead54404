#include "Components/skins/engine/skScrollPaint.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skMDIWnd.h"
#include "Components/skins/engine/skScrollBars.h"

namespace {
using TScrollBmp = std::unique_ptr<TBitmap, TObjectDeleter>;

// Indexes into the manager's scroll parts, in its order.
enum TScrollPartIndex : int {
    spArrowTop,
    spArrowBottom,
    spArrowLeft,
    spArrowRight,
    spSliderV,
    spSliderH,
    spTrack1H,
    spTrack1V,
    spTrack2H,
    spTrack2V
};
const char* const ScrollPartNames[] = {"SCROLLBTNTOP",  "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT",
                                       "SCROLLSLIDERV", "SCROLLSLIDERH",   "SCROLLBAR1H",   "SCROLLBAR1V",
                                       "SCROLLBAR2H",   "SCROLLBAR2V"};

// The sections one orientation is drawn from.
struct TBarLook {
    TScrollPartIndex Track1, Track2, Before, After, Thumb;
};
constexpr TBarLook HorzLook{spTrack1H, spTrack2H, spArrowLeft, spArrowRight, spSliderH};
constexpr TBarLook VertLook{spTrack1V, spTrack2V, spArrowTop, spArrowBottom, spSliderV};

// How one bar bitmap is composed; positions along the bar, relative to it.
struct TBarComposition {
    int ArrowLength = 0;
    int Split = 0;                // where the first track ends and the second begins
    int BeforeState = 0;
    int AfterState = 0;
    int Track1State = 0;
    int Track2State = 0;
    bool DrawThumb = false;
    int ThumbStart = 0;
    int ThumbSize = 0;
    int ThumbState = 0;
    bool Halves = false;          // too short for two arrows: two halves, no thumb
};

TkSkinManager* ManagerOf(const TskScrollBar* Bar)
{
    return Bar && Bar->Owner && Bar->Owner->SkinData ? Bar->Owner->SkinData->GetSkinManager() : nullptr;
}

bool IsHorizontalBar(const TskScrollBar* Bar)
{
    return Bar->BarKind == SB_HORZ;
}

// The part of the bar bitmap from From to To along the bar.
TRect AlongBar(bool Horizontal, int From, int To, const TBitmap* Bmp)
{
    return Horizontal ? Rect(From, 0, To, Bmp->Height()) : Rect(0, From, Bmp->Width(), To);
}

TPoint Shifted(TPoint P, bool Horizontal, int By)
{
    return Horizontal ? Point(P.X + By, P.Y) : Point(P.X, P.Y + By);
}

// The window's background under its bars: a bitmap with offset, or a colour. A form's
// provider describes its own window from 0,0. An MDI client has no image of its own: its
// bars lie over the form's window image at the client's place. None when the bar went with
// the question (see BarGone): the subclass freed, or left detached without its bars.
std::optional<TskCacheInfo> BarBackground(const TskScrollBar* Bar, HWND Handle)
{
    const TskScrollWnd* Owner = Bar->Owner;
    const auto* Client = dynamic_cast<const TskMDIWnd*>(Owner);
    const TLifeFlag::TWatch Alive = Owner->LifeWatch();
    TskBackgroundInfo Info;
    GetBgInfoOfWnd(Info, Client && Client->Form ? Client->Form->Handle() : Handle, false);
    if (!Alive() || Owner->Detached)
        return std::nullopt;
    TskCacheInfo CI = BgInfoToCacheInfo(Info);
    if (!CI.Ready)
        return CI;
    if (Client) {
        const TPoint Place = Client->PlaceInForm();
        CI.X = Place.X;
        CI.Y = Place.Y;
    } else if (Owner->SkinData && dynamic_cast<TkSkinProvider*>(Owner->SkinData->OwnerObject)) {
        CI.X = 0;
        CI.Y = 0;
    }
    return CI;
}

void PaintTrack(TBitmap* Bmp, TkSkinManager* Manager, TScrollPartIndex Index, const TRect& R, int State,
                TskCacheInfo CI, TPoint Offset)
{
    const TkCommonIndexes::TScrollPart& Part = Manager->CommonIndexes().ScrollParts[Index];
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    PaintSkinItemEx(Part.Section, Part.Border, Part.Pattern, Part.HotPattern, ScrollPartNames[Index], CI, true, State,
                    R, Offset, Bmp, Manager);
}

// An arrow or thumb: composed in a bitmap of its own over the bar bitmap, its glyph in
// GlyphArea (relative to the button), then copied into the bar at R. The four arrows and
// two thumbs differ only in their section and glyph area: one painter serves all six.
void PaintButton(TBitmap* Bar, TkSkinManager* Manager, TScrollPartIndex Index, const TRect& R, int State,
                 const TRect& GlyphArea)
{
    const TkCommonIndexes::TScrollPart& Part = Manager->CommonIndexes().ScrollParts[Index];
    if (!Manager->IsValidSkinIndex(Part.Section) || R.Width() <= 0 || R.Height() <= 0)
        return;
    TScrollBmp Button(CreateBmp24(R.Width(), R.Height()));
    TskCacheInfo CI = MakeCacheInfo(Bar, 0, 0);
    PaintSkinItemEx(Part.Section, Part.Border, Part.Pattern, Part.HotPattern, ScrollPartNames[Index], CI, true, State,
                    Rect(0, 0, R.Width(), R.Height()), R.TopLeft(), Button.get(), Manager);
    PaintScrollGlyph(Button.get(), Part.Glyph, State, GlyphArea, Manager);
    BitBlt(Bar->Canvas()->Handle(), R.Left, R.Top, R.Width(), R.Height(), Button->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void ComposeBar(TBitmap* Bmp, TkSkinManager* Manager, bool Horizontal, const TBarComposition& C, TskCacheInfo CI,
                TPoint BarOrigin)
{
    const TBarLook& Look = Horizontal ? HorzLook : VertLook;
    const int Length = Horizontal ? Bmp->Width() : Bmp->Height();
    const int Thickness = Horizontal ? Bmp->Height() : Bmp->Width();
    const int Glyph = DefaultScrollWidth;
    auto GlyphAt = [&](int From, int Size) {
        return Horizontal ? Rect(From, 0, From + Size, Thickness) : Rect(0, From, Thickness, From + Size);
    };
    if (C.Halves) {
        // An odd length leaves a middle pixel between the halves: the second track covers
        // it, or it would show whatever the bitmap held.
        const int Half = Length / 2;
        PaintTrack(Bmp, Manager, Look.Track1, AlongBar(Horizontal, 0, Half, Bmp), 0, CI, BarOrigin);
        PaintTrack(Bmp, Manager, Look.Track2, AlongBar(Horizontal, Half, Length, Bmp), 0, CI,
                   Shifted(BarOrigin, Horizontal, Half));
        PaintButton(Bmp, Manager, Look.Before, AlongBar(Horizontal, 0, Half, Bmp), C.BeforeState, GlyphAt(0, Glyph));
        PaintButton(Bmp, Manager, Look.After, AlongBar(Horizontal, Length - Half, Length, Bmp), C.AfterState,
                    GlyphAt(Half - Glyph, Glyph));
        return;
    }
    PaintTrack(Bmp, Manager, Look.Track1, AlongBar(Horizontal, 0, C.Split, Bmp), C.Track1State, CI, BarOrigin);
    PaintTrack(Bmp, Manager, Look.Track2, AlongBar(Horizontal, C.Split, Length, Bmp), C.Track2State, CI,
               Shifted(BarOrigin, Horizontal, C.Split));
    const int A = C.ArrowLength;
    PaintButton(Bmp, Manager, Look.Before, AlongBar(Horizontal, 0, A, Bmp), C.BeforeState, GlyphAt(0, Glyph));
    PaintButton(Bmp, Manager, Look.After, AlongBar(Horizontal, Length - A, Length, Bmp), C.AfterState,
                GlyphAt(A - Glyph, Glyph));
    if (C.DrawThumb)
        PaintButton(Bmp, Manager, Look.Thumb, AlongBar(Horizontal, C.ThumbStart, C.ThumbStart + C.ThumbSize, Bmp),
                    C.ThumbState, GlyphAt(0, C.ThumbSize));
}

// An inactive bar: 60 per cent of the background bitmap under it, or 40 per cent of a
// colour over the bar. The bitmap is blended at every pixel: no colour of it is a key. False
// when the bar went.
bool PaintInactiveLook(TBitmap* Bmp, const TskScrollBar* Bar, HWND Handle, const TRect& R, TkSkinManager* Manager)
{
    const std::optional<TskCacheInfo> Under = BarBackground(Bar, Handle);
    if (!Under)
        return false;
    const TskCacheInfo& CI = *Under;
    if (CI.Ready && CI.Bmp) {
        const int X = CI.X + R.Left;
        const int Y = CI.Y + R.Top;
        BlendTransRect(Bmp, 0, 0, CI.Bmp, Rect(X, Y, X + R.Width() - 1, Y + R.Height() - 1), 0.4,
                       static_cast<TColor>(0xFF000000));
        return true;
    }
    TColor Color = CI.FillColor;
    if (!IsHorizontalBar(Bar)) {
        const int Section = Manager->CommonIndexes().ScrollParts[spTrack1V].Section;
        Color = ColorToRGB(Manager->Sections()[static_cast<size_t>(Section)].Color);
    }
    PaintBlendedRoundRect(Bmp, Rect(0, 0, Bmp->Width() + 1, Bmp->Height() + 1), 60, Color, 0, 0);
    return true;
}

// The bar's margins show the window's background, as the window would without the bar.
// False when the bar went.
bool PaintMargins(HDC DC, const TskScrollBar* Bar, HWND Handle, const TRect& R, const TRect& Inner)
{
    const bool Horizontal = IsHorizontalBar(Bar);
    const TRect Strips[] = {Horizontal ? Rect(R.Left, R.Top, Inner.Left, R.Bottom)
                                       : Rect(R.Left, R.Top, R.Right, Inner.Top),
                            Horizontal ? Rect(Inner.Right, R.Top, R.Right, R.Bottom)
                                       : Rect(R.Left, Inner.Bottom, R.Right, R.Bottom)};
    if (IsRectEmpty(Strips[0]) && IsRectEmpty(Strips[1]))
        return true;
    const std::optional<TskCacheInfo> Under = BarBackground(Bar, Handle);
    if (!Under)
        return false;
    const TskCacheInfo& CI = *Under;
    for (const TRect& Strip : Strips) {
        if (IsRectEmpty(Strip))
            continue;
        if (CI.Ready && CI.Bmp)
            BitBlt(DC, Strip.Left, Strip.Top, Strip.Width(), Strip.Height(), CI.Bmp->Canvas()->Handle(),
                   CI.X + Strip.Left, CI.Y + Strip.Top, SRCCOPY);
        else
            FillDC(DC, Strip, CI.FillColor);
    }
    return true;
}

bool OwnerControlEnabled(const TskScrollBar* Bar)
{
    const TControl* Owner = Bar->Owner && Bar->Owner->SkinData ? Bar->Owner->SkinData->OwnerControl : nullptr;
    return !Owner || Owner->Enabled();
}
}

// Both orientations are composed by one routine along their own axis; the vertical bar
// differs in its paint lock, its thumb test and the colour of its disabled look.
int PaintScrollBar(TskScrollBar* Bar, HWND Handle, HDC DC, const TRect& Whole, int PressedPart)
{
    TkSkinManager* Manager = ManagerOf(Bar);
    if (!Manager || !Bar->Visible || Bar->BarKind > SB_VERT)
        return 0;
    const bool Horizontal = IsHorizontalBar(Bar);
    // While its thumb is dragged a bar shows the thumb where the pointer holds it (the window's
    // position follows only as it scrolls): a print, or a repaint, shows it there too. Before
    // the thumb first moves, and on the window's other bar, that is the bar as it stands:
    // painting nothing would leave a print without them.
    const TskScrollTracking& Drag = ScrollTracking;
    if (Bar->Owner->ThumbTracking && Drag.PressedBar == Bar->BarKind && Drag.DragShown) {
        const TRect R = InsideMargins(Bar, Whole);
        const int Origin = Horizontal ? Drag.DragBarRect.Left - R.Left : Drag.DragBarRect.Top - R.Top;
        return PaintDraggedBar(Bar, Handle, DC, R, Drag.DragShownStart - Origin, Drag.DragThumbSize) ? 1 : BarGone;
    }
    const TBarLook& Look = Horizontal ? HorzLook : VertLook;
    if (!Manager->IsValidSkinIndex(Manager->CommonIndexes().ScrollParts[Look.Track1].Section) ||
        (Horizontal ? Whole.Width() : Whole.Height()) < 2)
        return 0;
    if (!Horizontal && Bar->Owner->PaintLocked)
        return 0;
    Bar->ScrollInfo.cbSize = sizeof(SCROLLINFO);
    Bar->ScrollInfo.fMask = SIF_ALL;
    GetScrollInfo(Handle, Bar->BarKind, &Bar->ScrollInfo);
    const TRect R = InsideMargins(Bar, Whole);
    if (!PaintMargins(DC, Bar, Handle, Whole, R))
        return BarGone;
    const int A = GetScrollBarMetric(Bar, 0, true);
    const int L = Horizontal ? R.Width() : R.Height();
    if (L <= 0)
        return 0;
    const int W = L - 2 * A;
    const bool Active = IsScrollBarActive(Bar) && OwnerControlEnabled(Bar);

    const TskScrollTracking& T = ScrollTracking;
    const bool InMouseWnd = Handle == T.MouseWnd;
    const int Pressed = InMouseWnd ? PressedPart : sbpNone;
    const bool Hovered = InMouseWnd && Active && T.HoverBar == Bar->BarKind;
    auto ButtonState = [&](int Part) { return Pressed == Part ? 2 : Hovered && T.HoverPart == Part ? 1 : 0; };

    TBarComposition C;
    C.ArrowLength = A;
    C.BeforeState = ButtonState(sbpLineUp);
    C.AfterState = ButtonState(sbpLineDown);
    C.ThumbState = Hovered && T.HoverPart == sbpThumb ? 1 : 0;
    int ThumbSize = 0;
    int ThumbPos = 0;
    CalcThumb(Bar, R, ThumbSize, ThumbPos);
    const SCROLLINFO& Info = Bar->ScrollInfo;
    const int64_t CheckLength =
        std::max<int64_t>(Bar->MinThumbSize, ScrollMulDiv(Info.nPage, W, int64_t{Info.nMax} - Info.nMin));
    C.ThumbStart = ThumbPos - (Horizontal ? R.Left : R.Top);
    C.ThumbSize = ThumbSize;
    C.Halves = 2 * A >= L;
    C.Split = C.ThumbStart + ThumbSize / 2;
    C.Track1State = Pressed == sbpPageUp ? 2 : 0;
    C.Track2State = Pressed == sbpPageDown ? 2 : 0;
    C.DrawThumb = Active && CheckLength <= W && (Horizontal ? CheckLength > 0 : ThumbSize > 0);

    const std::optional<TskCacheInfo> Under = BarBackground(Bar, Handle);
    if (!Under)
        return BarGone;
    TScrollBmp Bmp(CreateBmp24(R.Width(), R.Height()));
    ComposeBar(Bmp.get(), Manager, Horizontal, C, *Under, R.TopLeft());
    if (!Active && !PaintInactiveLook(Bmp.get(), Bar, Handle, R, Manager))
        return BarGone;
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    return 1;
}

bool PaintDraggedBar(TskScrollBar* Bar, HWND Handle, HDC DC, const TRect& R, int ThumbStart, int ThumbSize)
{
    TkSkinManager* Manager = ManagerOf(Bar);
    if (!Manager || R.Width() <= 0 || R.Height() <= 0)
        return true;
    const bool Horizontal = IsHorizontalBar(Bar);
    TBarComposition C;
    C.ArrowLength = GetScrollBarMetric(Bar, 0, true);
    C.ThumbStart = ThumbStart - (Horizontal ? R.Left : R.Top);
    C.ThumbSize = ThumbSize;
    C.Split = C.ThumbStart + ThumbSize / 2;
    C.DrawThumb = true;
    C.ThumbState = 2;
    const std::optional<TskCacheInfo> Under = BarBackground(Bar, Handle);
    if (!Under)
        return false;
    TScrollBmp Bmp(CreateBmp24(R.Width(), R.Height()));
    ComposeBar(Bmp.get(), Manager, Horizontal, C, *Under, R.TopLeft());
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    return true;
}

bool PaintScrollCorner(TskScrollWnd* ScrollWnd, HWND Handle, HDC DC)
{
    if (!ScrollWnd->HorzBar || !ScrollWnd->VertBar)
        return true;
    RECT W{};
    GetWindowRect(Handle, &W);
    const TRect Screen = ScrollWnd->CornerBox(Handle);
    TRect Box = Screen;
    OffsetRect(Box, -W.left, -W.top);
    if (Box.Width() <= 0 || Box.Height() <= 0)
        return true;
    const std::optional<TskCacheInfo> Under = BarBackground(ScrollWnd->HorzBar.get(), Handle);
    if (!Under)
        return false;
    const TskCacheInfo& CI = *Under;
    TScrollBmp Bmp(CreateBmp24(Box.Width(), Box.Height()));
    if (CI.Ready && CI.Bmp)
        BitBlt(Bmp->Canvas()->Handle(), 0, 0, Box.Width(), Box.Height(), CI.Bmp->Canvas()->Handle(), CI.X + Box.Left,
               CI.Y + Box.Top, SRCCOPY);
    else
        FillDC(Bmp->Canvas()->Handle(), Rect(0, 0, Box.Width(), Box.Height()), CI.FillColor);
    TkSkinManager* Manager = ScrollWnd->SkinData ? ScrollWnd->SkinData->GetSkinManager() : nullptr;
    if (Manager && ScrollWnd->IsSizeGripPos(Handle)) {
        const int Grip = Manager->GetMaskIndex(Manager->CommonIndexes().GlobalInfo, "GLOBALINFO", "GRIPIMAGE");
        if (Manager->IsValidImgIndex(Grip)) {
            const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(Grip)];
            const int CellWidth = Mask.R.Width() / std::max<int>(Mask.ImageCount, 1);
            const int CellHeight = Mask.R.Height() / (Mask.MaskType + 1);
            const auto PaintGrip = [&Mask](TBitmap* Target, const TRect& Cell) {
                PaintGlyphMask(Target, Cell.TopLeft(), 0, 1, Mask, MakeCacheInfo(Target, 0, 0));
            };
            // A box on the left stands in the screen's bottom-left corner: the grip lies
            // there, turned towards that corner.
            if (ScrollWnd->VertBarOnTheLeft(Handle))
                DrawMirroredAt(Bmp.get(), Rect(0, Box.Height() - CellHeight, CellWidth, Box.Height()), PaintGrip);
            else
                PaintGrip(Bmp.get(),
                          Rect(Box.Width() - CellWidth, Box.Height() - CellHeight, Box.Width(), Box.Height()));
        }
    }
    BitBlt(DC, Box.Left, Box.Top, Box.Width(), Box.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    return true;
}

void PaintScrollGlyph(TBitmap* Bmp, int ImageIndex, int State, const TRect& Area, TkSkinManager* Manager)
{
    if (!Manager || !Manager->IsValidImgIndex(ImageIndex))
        return;
    const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(ImageIndex)];
    if (Mask.ImageCount < 1)
        return;
    const int CellWidth = Mask.R.Width() / Mask.ImageCount;
    const int CellHeight = Mask.R.Height() / (Mask.MaskType + 1);
    PaintGlyphMask(Bmp, Point(Area.Left + (Area.Width() - CellWidth) / 2, Area.Top + (Area.Height() - CellHeight) / 2),
                   State, 1, Mask, MakeCacheInfo(Bmp, 0, 0));
}
