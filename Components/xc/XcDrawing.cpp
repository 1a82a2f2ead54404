/*
 * GDI drawing helpers on the platform's canvas: bevel, shadow and edge frames, arrow and disabled
 * glyphs, masked image drawing, colour ramps and gradient fills, rectangle arithmetic, font
 * measuring and font strings, and row layout. Image drawing runs from DrawBitmapRect or the
 * Clipped variants through DrawImageRect, which places the source (centred, stretched, tiled or at
 * the corner) and selects the palette once. PaintPlaced then draws each place by brush copy,
 * explicit mask, colour mask or plain blit. TXcClipScope and TXcPaletteScope change a DC's clip
 * region or palette for their lifetime and restore it when destroyed. Gradients go from
 * BuildColorRamp to an optional CreateRampPalette to FillGradient.
 */
#include "Components/xc/XcDrawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcSysIn.h"
#include "Components/xc/core/XcStrUtils.h"
#include "platform/Graphics.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// The bitmap is owned through TObjectDeleter and freed when the pointer leaves scope.
TBitmapPtr NewDrawingBitmap()
{
    return TBitmapPtr(New<TBitmap>());
}

struct TRgb {
    int R, G, B;
};

TRgb RgbOf(TColor Color)
{
    // ColorToRGB resolves system colours first, so a colour like clBtnShadow yields its actual
    // channels.
    const uint32_t C = static_cast<uint32_t>(ColorToRGB(Color));
    return {int(GetRValue(C)), int(GetGValue(C)), int(GetBValue(C))};
}

TColor ColorOfRgb(int R, int G, int B)
{
    return static_cast<TColor>(RGB(R, G, B));
}

RECT WinRect(const TRect& R)
{
    return {R.Left, R.Top, R.Right, R.Bottom};
}

TRect RectOfWin(const RECT& R)
{
    return {R.left, R.top, R.right, R.bottom};
}

void Edge(TCanvas* Canvas, TRect& R, UINT EdgeKind, UINT Flags)
{
    RECT W = WinRect(R);
    DrawEdge(Canvas->Handle(), &W, EdgeKind, Flags);
    // DrawEdge moves the rectangle inward only with BF_ADJUST. Only then is R updated, which lets
    // callers stack several edges from the outside in.
    if (Flags & BF_ADJUST)
        R = RectOfWin(W);
}

void SolidFill(TCanvas* Canvas, const TRect& R, TColor Color)
{
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->FillRect(R);
}

void FrameWithBrush(TCanvas* Canvas, const TRect& R, TColor Color)
{
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->FrameRect(R);
}

TRect ShiftedClip(const TRect& R, uint32_t ClipShift)
{
    TRect Clip = R;
    // ClipShift packs the x shift in its low 16 bits and the y shift in its high 16. For example,
    // 0x00050003 shifts the clip by 3 right and 5 down. Both halves are read unsigned.
    OffsetRect(Clip, int(ClipShift & 0xFFFF), int(ClipShift >> 16));
    return Clip;
}

void Blit(HDC Dest, const TRect& D, HDC Source, const TRect& S, DWORD Rop)
{
    // Equal sizes copy with BitBlt; any difference makes StretchBlt scale the source area to the
    // destination.
    if (D.Width() == S.Width() && D.Height() == S.Height())
        BitBlt(Dest, D.Left, D.Top, D.Width(), D.Height(), Source, S.Left, S.Top, Rop);
    else
        StretchBlt(Dest, D.Left, D.Top, D.Width(), D.Height(), Source, S.Left, S.Top, S.Width(), S.Height(), Rop);
}

// Mask with SRCAND, image with SRCPAINT: the mask's white pixels keep the target.
void BlitMasked(HDC Dest, const TRect& D, HDC Image, HDC Mask, const TRect& S)
{
    // With a white background and black text, a monochrome mask's bits turn into white or black on
    // a colour target. The image must be black wherever the mask is white for the target to show
    // through, which BuildMaskPair arranges. Both DC colours are restored afterwards.
    const COLORREF OldBack = SetBkColor(Dest, RGB(255, 255, 255));
    const COLORREF OldText = SetTextColor(Dest, RGB(0, 0, 0));
    Blit(Dest, D, Mask, S, SRCAND);
    Blit(Dest, D, Image, S, SRCPAINT);
    SetTextColor(Dest, OldText);
    SetBkColor(Dest, OldBack);
}

// With a palette the working bitmap takes it before the mask is built, so the colour that
// is left out is the palette's: the entry a palette index names, or the nearest entry to
// any other colour.
TColor ColorThroughPalette(TColor Color, HPALETTE Palette)
{
    if (!Palette)
        return Color;
    const auto Value = static_cast<uint32_t>(Color);
    // A colour whose top byte is 0x01 takes its low 16 bits as the palette index. Any other colour
    // is matched to the nearest entry. A failed lookup leaves the colour as given.
    const UINT Index = (Value >> 24) == 0x01
                           ? (Value & 0xFFFF)
                           : GetNearestPaletteIndex(Palette, static_cast<COLORREF>(ColorToRGB(Color)) & 0xFFFFFF);
    PALETTEENTRY Entry{};
    if (Index == CLR_INVALID || GetPaletteEntries(Palette, Index, 1, &Entry) != 1)
        return Color;
    return static_cast<TColor>(RGB(Entry.peRed, Entry.peGreen, Entry.peBlue));
}

void PaintPlaced(TCanvas* Canvas, const TRect& D, TCanvas* Source, const TRect& S, TXcDrawFlags Flags, TColor Color,
                 HPALETTE Palette, TBitmap* Mask)
{
    HDC DC = Canvas->Handle();
    // COLORONCOLOR drops the rows and columns that shrinking removes instead of blending them.
    if (Flags & xdStretch)
        SetStretchBltMode(DC, COLORONCOLOR);
    // The first matching way wins: brush copy, then an explicit mask, then a mask by colour, then
    // a plain blit in the canvas's copy mode. Brush copy lays the masked source over a
    // source-sized bitmap filled with Color, then copies that whole bitmap to D. Transparent
    // pixels therefore show Color rather than the target.
    if (Flags & xdBrushCopy) {
        // The bitmap's transparent colour is its bottom-left pixel.
        const TColor Transparent = Source->Pixels(S.Left, S.Bottom - 1);
        auto MaskBits = NewDrawingBitmap();
        auto Image = NewDrawingBitmap();
        BuildMaskPair(Source, S, MaskBits.get(), Image.get(), Transparent);
        auto Work = NewDrawingBitmap();
        FillBitmapRect(Work.get(), Rect(0, 0, S.Width(), S.Height()), Color);
        BlitMasked(Work->Canvas()->Handle(), Rect(0, 0, S.Width(), S.Height()), Image->Canvas()->Handle(),
                   MaskBits->Canvas()->Handle(), Rect(0, 0, S.Width(), S.Height()));
        Blit(Canvas->Handle(), D, Work->Canvas()->Handle(), Rect(0, 0, S.Width(), S.Height()), SRCCOPY);
        return;
    }
    // xdMask without a Mask bitmap falls through to the colour mask or the plain blit.
    if ((Flags & xdMask) && Mask) {
        BlitMasked(DC, D, Source->Handle(), Mask->Canvas()->Handle(), S);
        return;
    }
    if (Flags & xdMaskByColor) {
        auto MaskBits = NewDrawingBitmap();
        auto Image = NewDrawingBitmap();
        // The mask pair is built at the source area's size with its origin at 0,0, so it is
        // blitted from Whole and stretched when D differs in size.
        BuildMaskPair(Source, S, MaskBits.get(), Image.get(), ColorThroughPalette(Color, Palette));
        const TRect Whole = Rect(0, 0, S.Width(), S.Height());
        BlitMasked(Canvas->Handle(), D, Image->Canvas()->Handle(), MaskBits->Canvas()->Handle(), Whole);
        return;
    }
    Blit(DC, D, Source->Handle(), S, Canvas->CopyMode());
}

bool SelectsPalette(TXcDrawFlags Flags, HPALETTE Palette)
{
    // A palette is selected only with xdPalette, a non-nil palette and realisation not suppressed.
    return (Flags & xdPalette) && Palette && !PaletteRealizeSuppressed();
}

struct TPaletteDeleter {
    void operator()(HPALETTE Palette) const { DeleteObject(Palette); }
};
using TPalettePtr = std::unique_ptr<std::remove_pointer_t<HPALETTE>, TPaletteDeleter>;

// A logical palette of the entries; none for no entries.
HPALETTE NewPalette(const std::vector<PALETTEENTRY>& Entries)
{
    if (Entries.empty())
        return nullptr;
    // LOGPALETTE ends in a variable-length entry array, so storage is sized for the header plus
    // every entry. The caller owns the palette that comes back.
    std::vector<uint8_t> Storage(sizeof(LOGPALETTE) + Entries.size() * sizeof(PALETTEENTRY));
    auto* Palette = reinterpret_cast<LOGPALETTE*>(Storage.data());
    Palette->palVersion = 0x0300;
    Palette->palNumEntries = static_cast<WORD>(Entries.size());
    for (size_t I = 0; I < Entries.size(); ++I)
        Palette->palPalEntry[I] = Entries[I];
    return CreatePalette(Palette);
}

// The bitmap's own palette, for xdPalette; none for a bitmap without one.
HPALETTE BitmapPalette(TBitmap* Bitmap, TXcDrawFlags Flags)
{
    // The palette belongs to the bitmap and is not deleted here.
    return (Flags & xdPalette) ? Bitmap->Palette() : nullptr;
}

void DrawImageClipped(TCanvas* Canvas, const TRect& TargetRect, TCanvas* Source, const TRect& SourceRect,
                      TXcDrawFlags Flags, uint32_t ClipShift, TColor Color, HPALETTE Palette, TBitmap* Mask)
{
    TRect Drawn;
    if (!(Flags & xdClip)) {
        DrawImageRect(Canvas, TargetRect, Source, SourceRect, Flags, Color, Palette, Mask, Drawn);
        return;
    }
    // The canvas's clip is narrowed to TargetRect moved by ClipShift for this one draw and
    // restored when Clip goes out of scope; Drawn is dropped.
    TXcClipScope Clip(Canvas->Handle(), ShiftedClip(TargetRect, ClipShift));
    DrawImageRect(Canvas, TargetRect, Source, SourceRect, Flags, Color, Palette, Mask, Drawn);
}

// Makes the bitmap's canvas ready; a canvas that then reports a current x position of -1
// marks a bitmap that is not drawn.
bool BitmapDrawable(TBitmap* Bitmap)
{
    return Bitmap && !Bitmap->Empty() && Bitmap->Canvas()->PenPos().X != -1;
}
}

TXcClipScope::TXcClipScope(HDC DC, const TRect& R) : FDC(DC), FSaved(CreateRectRgn(0, 0, 0, 0))
{
    // GetClipRgn answers 1 only when the DC has a clip region, and copies it into FSaved.
    // Otherwise the destructor removes clipping rather than restoring a copy.
    FHadClip = GetClipRgn(DC, FSaved) == 1;
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
}

TXcClipScope::TXcClipScope(HDC DC, HRGN Region) : FDC(DC), FSaved(CreateRectRgn(0, 0, 0, 0))
{
    FHadClip = GetClipRgn(DC, FSaved) == 1;
    // Region is ANDed with the current clip; the DC keeps its own copy, and the caller keeps
    // Region.
    ExtSelectClipRgn(DC, Region, RGN_AND);
}

TXcPaletteScope::TXcPaletteScope(HDC DC, HPALETTE Palette, bool ForceBackground)
    : FDC(DC), FPrevious(Palette ? SelectPalette(DC, Palette, ForceBackground) : nullptr)
{
    if (Palette)
        FRealized = RealizePalette(DC);
}

TXcPaletteScope::~TXcPaletteScope()
{
    // The previous palette goes back as a foreground palette.
    if (FPrevious)
        SelectPalette(FDC, FPrevious, FALSE);
}

TXcClipScope::~TXcClipScope()
{
    SelectClipRgn(FDC, FHadClip ? FSaved : nullptr);
    DeleteObject(FSaved);
}

bool DrawBevelFrame(TCanvas* Canvas, TRect& R, TXcBevelStyle Style, TColor LightColor, TColor ShadowColor, int Width)
{
    // Zero width, bvNone and bvShadow draw nothing, leave R unchanged and answer false. Lowered
    // styles swap the colours so the shadow lies on top and left. bvNormal draws both sides black.
    if (Width == 0 || Style == TXcBevelStyle::bvNone || Style == TXcBevelStyle::bvShadow)
        return false;
    TColor Upper = LightColor;
    TColor Lower = ShadowColor;
    if (Style == TXcBevelStyle::bvLowered || Style == TXcBevelStyle::bvFrameLowered)
        std::swap(Upper, Lower);
    else if (Style == TXcBevelStyle::bvNormal)
        Upper = Lower = clBlack;

    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom, W = Width;
    // Each pass draws a shadow ring pushed one more pixel right and down, and a light ring pulled
    // one more pixel in, drawn over it. With W = 1 on (0,0,20,10), the shadow ring is (1,1,20,10),
    // the light ring is (0,0,19,9), and R becomes (2,2,18,8).
    if (Style == TXcBevelStyle::bvFrameLowered || Style == TXcBevelStyle::bvFrameRaised) {
        for (int I = 0; I < W; ++I) {
            FrameWithBrush(Canvas, Rect(L + I + 1, T + I + 1, Rt, B), Lower);
            FrameWithBrush(Canvas, Rect(L, T, Rt - I - 1, B - I - 1), Upper);
        }
        R = Rect(L + W + 1, T + W + 1, Rt - W - 1, B - W - 1);
        return true;
    }
    if (W == 1) {
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Pen()->SetWidth(1);
        Canvas->Pen()->SetColor(Upper);
        // Polyline leaves out each run's last point. The top-right corner pixel therefore comes
        // from the shadow line and the bottom-left one from the light line.
        Canvas->Polyline({{L, B - 1}, {L, T}, {Rt - 1, T}});
        Canvas->Pen()->SetColor(Lower);
        Canvas->Polyline({{Rt - 1, T}, {Rt - 1, B - 1}, {L, B - 1}});
        R = Rect(L + 1, T + 1, Rt - 1, B - 1);
        return true;
    }
    // For wider bevels two pen-less polygons are drawn: the shadow band on bottom and right, then
    // the light band on top and left, meeting in mitred corners. For W = 2 on (0,0,20,10), R
    // becomes (2,2,18,8).
    Canvas->Pen()->SetStyle(psClear);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Lower);
    Canvas->Polygon({{L, B}, {L + W, B - 1 - W}, {Rt - W, B - 1 - W}, {Rt - W, T + W}, {Rt, T}, {Rt, B}});
    Canvas->Brush()->SetColor(Upper);
    Canvas->Polygon({{L, B - 1}, {L + W, B - 1 - W}, {L + W, T + W}, {Rt - W - 1, T + W}, {Rt - 1, T}, {L, T}});
    R = Rect(L + W, T + W, Rt - W, B - W);
    return true;
}

bool DrawShadowFrame(TCanvas* Canvas, TRect& R, TColor FrameColor, TColor ShadowColor, TColor CornerColor, int Depth,
                     int FrameWidth, bool Transparent)
{
    // The shadow is Depth pixels wide along the right and bottom, starting Depth pixels in from
    // the top and left corners. The two corner squares it skips get CornerColor unless
    // Transparent. R then loses the shadow, and FrameWidth one-pixel rings are framed inside it.
    // For Depth 3 on (0,0,50,30), the shadows are (47,3,50,30) and (3,27,50,30), and R is
    // (0,0,47,27) before the rings.
    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom, D = Depth;
    Canvas->Pen()->SetStyle(psClear);
    SolidFill(Canvas, Rect(Rt - D, T + D, Rt, B), ShadowColor);
    SolidFill(Canvas, Rect(L + D, B - D, Rt, B), ShadowColor);
    if (!Transparent) {
        SolidFill(Canvas, Rect(Rt - D, T, Rt, T + D), CornerColor);
        SolidFill(Canvas, Rect(L, B - D, L + D, B), CornerColor);
    }
    R = Rect(L, T, Rt - D, B - D);
    for (int I = 0; I < FrameWidth; ++I) {
        FrameWithBrush(Canvas, R, FrameColor);
        InflateRect(R, -1, -1);
    }
    return true;
}

int BorderStyleWidth(TXcBorderStyle Style)
{
    // Singles are one pixel a side, lsNone is zero, and every other style counts two.
    switch (Style) {
    case lsNone: return 0;
    case lsSingle:
    case lsSingleRaised:
    case lsSingleLowered: return 1;
    default: return 2;
    }
}

bool DrawBorderStyle(TCanvas* Canvas, TRect& R, TXcBorderStyle Style, uint32_t ExtraEdgeFlags)
{
    // Each Edge with BF_ADJUST moves R inside the edge it drew; calls without BF_ADJUST draw
    // without moving R. ExtraEdgeFlags is added to most calls. lsNone draws nothing, and every
    // style answers true.
    const UINT X = ExtraEdgeFlags;
    switch (Style) {
    case lsNone: break;
    case lsSingle:
        Edge(Canvas, R, BDR_SUNKENOUTER, BF_TOPLEFT | BF_SOFT | BF_ADJUST | X);
        Edge(Canvas, R, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        break;
    case lsLowered: Edge(Canvas, R, EDGE_SUNKEN, BF_RECT | BF_SOFT | BF_ADJUST | X); break;
    case lsRaised: Edge(Canvas, R, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST | X); break;
    case lsRaisedspb:
        Edge(Canvas, R, BDR_RAISEDOUTER, BF_RECT | BF_SOFT | BF_ADJUST | X);
        Edge(Canvas, R, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_ADJUST);
        break;
    case lsLoweredspb:
        Edge(Canvas, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | X);
        Edge(Canvas, R, BDR_SUNKENINNER, BF_TOPLEFT | BF_ADJUST | X);
        break;
    case lsRaisedExt:
        Edge(Canvas, R, BDR_RAISEDOUTER, BF_RECT | BF_SOFT | BF_ADJUST | X);
        Edge(Canvas, R, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_ADJUST);
        // These two styles step one more pixel in by hand, on the top and left here and on the
        // bottom and right for lsLoweredExt.
        R.Top += 1;
        R.Left += 1;
        break;
    case lsLoweredExt:
        Edge(Canvas, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | X);
        Edge(Canvas, R, BDR_SUNKENINNER, BF_TOPLEFT | BF_ADJUST);
        R.Right -= 1;
        R.Bottom -= 1;
        break;
    case lsFrameInset: Edge(Canvas, R, EDGE_ETCHED, BF_RECT | BF_ADJUST | X); break;
    case lsFrameOffset:
        Edge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST | X);
        Edge(Canvas, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | X);
        break;
    case lsWindowBorder:
        // The outer edge is drawn only on the bottom and right, so the top and left are stepped by
        // hand before the full inner edge.
        Edge(Canvas, R, BDR_RAISEDOUTER, BF_BOTTOMRIGHT | BF_ADJUST | X);
        R.Top += 1;
        R.Left += 1;
        Edge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST | X);
        break;
    case lsSingleRaised: Edge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST | X); break;
    case lsSingleLowered: Edge(Canvas, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | X); break;
    case lsDoubleRaised:
        Edge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST | X);
        Edge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST | X);
        break;
    case lsDoubleLowered:
        Edge(Canvas, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | X);
        Edge(Canvas, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | X);
        break;
    }
    return true;
}

void DrawArrowGlyph(TCanvas* Canvas, int X, int Y, int Size, TColor Color, bool PointsDown, bool Enabled)
{
    // Sizes outside 2 to 15 draw nothing. A disabled arrow is a highlight copy one pixel right and
    // down under a grey copy. Both copies are drawn as enabled, so the recursion stops there.
    if (Size < 2 || Size > 15)
        return;
    if (!Enabled) {
        DrawArrowGlyph(Canvas, X + 1, Y + 1, Size, clHighlightText, PointsDown, true);
        DrawArrowGlyph(Canvas, X, Y, Size, clGrayText, PointsDown, true);
        return;
    }
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(Color);
    auto Line = [Canvas](int X1, int Y1, int X2) {
        Canvas->MoveTo(X1, Y1);
        Canvas->LineTo(X2, Y1);
    };
    if (PointsDown) {
        for (int I = 0; I <= Size - 2; ++I)
            Line(X + I, Y + I, X + 2 * Size - 1 - I);
        Line(X + Size - 1, Y + Size - 1, X + Size);
        return;
    }
    const int C = X + Size / 2;
    for (int I = 0; I < Size; ++I)
        Line(C - I, Y + I, C + I + 1);
}

void FillBitmapRect(TBitmap* Bitmap, const TRect& R, TColor Color)
{
    // Only R's size matters: the bitmap is resized to it and filled from 0,0.
    Bitmap->SetSize(R.Width(), R.Height());
    SolidFill(Bitmap->Canvas(), Rect(0, 0, R.Width(), R.Height()), Color);
}

void PatternFillRect(HDC DC, const TRect& R, TBitmap* Pattern)
{
    // The hollow brush is selected first so that OldBrush is the DC's original brush. That brush
    // goes back before the pattern brush is deleted, since a brush cannot be deleted while
    // selected.
    HGDIOBJ OldBrush = SelectObject(DC, GetStockObject(HOLLOW_BRUSH));
    HGDIOBJ OldPen = SelectObject(DC, GetStockObject(NULL_PEN));
    HBRUSH PatternBrush = CreatePatternBrush(Pattern->Handle());
    SelectObject(DC, PatternBrush);
    PatBlt(DC, R.Left, R.Top, R.Width(), R.Height(), 0x00A000C9);
    SelectObject(DC, OldPen);
    SelectObject(DC, OldBrush);
    DeleteObject(PatternBrush);
}

void MakeGrayGlyph(TBitmap* Dest, TBitmap* Source)
{
    // Dest starts as a copy of Source, so it keeps the size and every pixel of the background
    // colour, which is read from the top-left pixel.
    Dest->Assign(Source);
    TCanvas* From = Source->Canvas();
    const TColor Background = From->Pixels(0, 0);
    auto SumOf = [](TColor C) {
        const TRgb V = RgbOf(C);
        return V.R + V.G + V.B;
    };
    int64_t Total = 0;
    int Count = 0;
    for (int Y = 0; Y < Source->Height(); ++Y)
        for (int X = 0; X < Source->Width(); ++X)
            if (TColor C = From->Pixels(X, Y); C != Background) {
                Total += SumOf(C);
                ++Count;
            }
    // Bias is the mean channel sum of the non-background pixels less 200, so the thresholds follow
    // the glyph's brightness. A mean of 500 gives Bias 300: a pixel whose channels sum above 850
    // becomes white, above 550 highlight, above 350 shadow, else black. A glyph of background only
    // gives Bias 0 and changes nothing.
    const int Bias = Count ? int(Round(double(Total) / Count - 200)) : 0;
    TCanvas* To = Dest->Canvas();
    for (int Y = 0; Y < Source->Height(); ++Y)
        for (int X = 0; X < Source->Width(); ++X) {
            const TColor C = From->Pixels(X, Y);
            if (C == Background)
                continue;
            const int S = SumOf(C);
            TColor Grey = clBlack;
            if (S > Bias + 550)
                Grey = clWhite;
            else if (S > Bias + 250)
                Grey = ColorToRGB(clBtnHighlight);
            else if (S > Bias + 50)
                Grey = ColorToRGB(clBtnShadow);
            To->SetPixels(X, Y, Grey);
        }
}

void BuildMaskPair(TBitmap* Source, TBitmap* MaskOut, TBitmap* ImageOut, TColor TransparentColor)
{
    // The platform's Mask turns MaskOut into a monochrome bitmap whose white marks
    // TransparentColor.
    MaskOut->Assign(Source);
    MaskOut->Mask(TransparentColor);
    ImageOut->Assign(Source);
    // The mask's colour table maps its white to white: the image is ANDed with its
    // inverse (DSna), so that the transparent pixels turn black.
    BitBlt(ImageOut->Canvas()->Handle(), 0, 0, Source->Width(), Source->Height(), MaskOut->Canvas()->Handle(), 0, 0,
           0x00220326);
}

void BuildMaskPair(TCanvas* Source, const TRect& SourceRect, TBitmap* MaskOut, TBitmap* ImageOut,
                   TColor TransparentColor)
{
    // The source area is copied into a 24-bit bitmap of its own size at 0,0, so both outputs have
    // the area's size and origin 0,0.
    auto Copy = NewDrawingBitmap();
    Copy->SetPixelFormat(pf24bit);
    Copy->SetSize(SourceRect.Width(), SourceRect.Height());
    BitBlt(Copy->Canvas()->Handle(), 0, 0, SourceRect.Width(), SourceRect.Height(), Source->Handle(), SourceRect.Left,
           SourceRect.Top, SRCCOPY);
    BuildMaskPair(Copy.get(), MaskOut, ImageOut, TransparentColor);
}

void DrawDisabledBitmap(TBitmap* Dest, TBitmap* Source, int X, int Y)
{
    // Dest takes Source's size and is filled with Source's transparent colour. The stencil then
    // paints highlight one pixel right and down, and shadow at X,Y over it.
    FillBitmapRect(Dest, Rect(0, 0, Source->Width(), Source->Height()), Source->TransparentColor());
    // The stencil is white where the glyph is black: those pixels take the brushes.
    auto Stencil = NewDrawingBitmap();
    Stencil->Assign(Source);
    Stencil->Mask(clBlack);
    HDC DC = Dest->Canvas()->Handle();
    HDC StencilDC = Stencil->Canvas()->Handle();
    const COLORREF OldText = SetTextColor(DC, RGB(0, 0, 0));
    const COLORREF OldBack = SetBkColor(DC, RGB(255, 255, 255));
    const struct {
        int Dx;
        TColor Color;
    } Passes[] = {{1, clBtnHighlight}, {0, clBtnShadow}};
    for (const auto& Pass : Passes) {
        // Each pass's brush is selected only for its blit and deleted once the old brush is back.
        HBRUSH Brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Pass.Color)));
        HGDIOBJ Old = SelectObject(DC, Brush);
        BitBlt(DC, X + Pass.Dx, Y + Pass.Dx, Source->Width(), Source->Height(), StencilDC, 0, 0, 0x00E20746);
        SelectObject(DC, Old);
        DeleteObject(Brush);
    }
    SetBkColor(DC, OldBack);
    SetTextColor(DC, OldText);
}

void DrawImageRect(TCanvas* Canvas, const TRect& TargetRect, TCanvas* Source, const TRect& SourceRect,
                   TXcDrawFlags Flags, TColor Color, HPALETTE Palette, TBitmap* Mask, TRect& Drawn)
{
    // Drawn is cleared first so that callers see an empty rectangle when the target is empty.
    Drawn = TRect{};
    if (IsRectEmpty(TargetRect))
        return;
    const int W = SourceRect.Width();
    const int H = SourceRect.Height();
    const int TW = TargetRect.Width();
    const int TH = TargetRect.Height();
    std::vector<TRect> Places;
    TRect Placed;
    // Centring wins over stretching, which wins over tiling, which wins over placing at the
    // target's top-left corner. For example, a 10x10 source centred in (0,0,30,20) lands at
    // (10,5,20,15); a source larger than the target gets negative offsets.
    if (Flags & xdCenter) {
        Placed = Bounds(TargetRect.Left + (TW - W) / 2, TargetRect.Top + (TH - H) / 2, W, H);
        Places.push_back(Placed);
    } else if (Flags & xdStretch) {
        Placed = TargetRect;
        // With one deciding side the other is scaled to keep the aspect ratio. A 40x20 source
        // stretched by width into a 100-wide target becomes 50 high, whatever the target's height.
        const bool ByWidth = Flags & xdWidthDecides;
        const bool ByHeight = Flags & xdHeightDecides;
        if (ByWidth && ByHeight)
            Placed = FitRectKeepAspect(SourceRect, TargetRect);
        else if (ByWidth && W > 0)
            Placed.Bottom = Placed.Top + int(Round(double(TW) / W * H));
        else if (ByHeight && H > 0)
            Placed.Right = Placed.Left + int(Round(double(TH) / H * W));
        Places.push_back(Placed);
    } else if (Flags & xdTile) {
        Placed = TargetRect;
        // Rows and columns run to TH / H and TW / W inclusive, so partial tiles on the right and
        // bottom are drawn whole past the target's edge. A 25-wide target with 10-wide tiles gets
        // columns at 0, 10 and 20. A source with no area gives no tiles.
        if (W > 0 && H > 0)
            for (int Row = 0; Row <= TH / H; ++Row)
                for (int Col = 0; Col <= TW / W; ++Col)
                    Places.push_back(Bounds(TargetRect.Left + Col * W, TargetRect.Top + Row * H, W, H));
    } else {
        Placed = Bounds(TargetRect.Left, TargetRect.Top, W, H);
        Places.push_back(Placed);
    }
    // Drawn reports the placed rectangle, or the whole target when the placement came out empty.
    Drawn = IsRectEmpty(Placed) ? TargetRect : Placed;
    HPALETTE Used = SelectsPalette(Flags, Palette) ? Palette : nullptr;
    // The palette is selected once for all places and restored when Selected leaves scope.
    // PaintPlaced gets the same palette so that colour masks map through it.
    const TXcPaletteScope Selected(Canvas->Handle(), Used);
    for (const TRect& D : Places)
        if (!IsRectEmpty(D))
            PaintPlaced(Canvas, D, Source, SourceRect, Flags, Color, Used, Mask);
}

void DrawBitmapRect(TCanvas* Canvas, const TRect& TargetRect, TBitmap* Bitmap, TXcDrawFlags Flags, TColor Color,
                    TRect& Drawn)
{
    Drawn = TRect{};
    // A nil, empty or undrawn bitmap leaves Drawn empty and draws nothing; otherwise the whole
    // bitmap is the source area.
    if (!BitmapDrawable(Bitmap))
        return;
    DrawImageRect(Canvas, TargetRect, Bitmap->Canvas(), Rect(0, 0, Bitmap->Width(), Bitmap->Height()), Flags, Color,
                  BitmapPalette(Bitmap, Flags), nullptr, Drawn);
}

void DrawCanvasImageClipped(TCanvas* Canvas, const TRect& TargetRect, TCanvas* Source, const TRect& SourceRect,
                            TXcDrawFlags Flags, uint32_t ClipShift, TColor Color, TBitmap* Mask)
{
    // A canvas source has no palette of its own, so none is passed.
    DrawImageClipped(Canvas, TargetRect, Source, SourceRect, Flags, ClipShift, Color, nullptr, Mask);
}

void DrawBitmapClipped(TCanvas* Canvas, const TRect& TargetRect, TBitmap* Bitmap, TXcDrawFlags Flags,
                       uint32_t ClipShift, TColor Color)
{
    if (!BitmapDrawable(Bitmap))
        return;
    DrawImageClipped(Canvas, TargetRect, Bitmap->Canvas(), Rect(0, 0, Bitmap->Width(), Bitmap->Height()), Flags,
                     ClipShift, Color, BitmapPalette(Bitmap, Flags), nullptr);
}

TColor BlendColorStep(TColor ColorA, TColor ColorB, int Step, int Steps)
{
    // No steps to go: the way has not begun (a division by zero otherwise).
    if (Steps == 0)
        return ColorToRGB(ColorA);
    const TRgb A = RgbOf(ColorA);
    const TRgb B = RgbOf(ColorB);
    // Each channel moves Step / Steps of the way from A to B and is rounded. From black to white,
    // step 1 of 4 gives 63.75, which rounds to 64.
    auto Channel = [Step, Steps](int From, int To) { return int(Round(From + double(Step) * (To - From) / Steps)); };
    return ColorOfRgb(Channel(A.R, B.R), Channel(A.G, B.G), Channel(A.B, B.B));
}

void BuildColorRamp(TColor StartColor, TColor EndColor, int Count, TXcColorRamp* List, bool First)
{
    if (!List || Count <= 0)
        return;
    // First clears the list and starts with the start colour. Otherwise the new colours are
    // appended from index 1, so a ramp chained onto the end of another does not repeat the colour
    // at the joint.
    if (First)
        List->clear();
    const TRgb S = RgbOf(StartColor);
    const TRgb E = RgbOf(EndColor);
    // A ramp of one entry is its start colour: MulDiv by Count - 1 = 0 would answer -1.
    const int Span = std::max(Count - 1, 1);
    // MulDiv spreads the channels evenly. Count 5 from red 0 to red 200 gives Span 4 and reds 0,
    // 50, 100, 150, 200.
    for (int I = First ? 0 : 1; I < Count; ++I)
        List->push_back(ColorOfRgb(S.R + MulDiv(I, E.R - S.R, Span), S.G + MulDiv(I, E.G - S.G, Span),
                                   S.B + MulDiv(I, E.B - S.B, Span)));
}

HPALETTE CreateRampPalette(const TXcColorRamp* List)
{
    if (!List)
        return nullptr;
    std::vector<PALETTEENTRY> Entries;
    for (TColor Color : *List) {
        const TRgb C = RgbOf(Color);
        // Each ramp colour becomes one PC_NOCOLLAPSE entry. An empty ramp yields no palette, and
        // the caller owns any palette that comes back.
        Entries.push_back({BYTE(C.R), BYTE(C.G), BYTE(C.B), PC_NOCOLLAPSE});
    }
    return NewPalette(Entries);
}

bool PaletteRealizeSuppressed()
{
    // Realisation is suppressed only when the library application exists, has that option bit set,
    // and the screen has 8 or fewer bits per pixel.
    return xc::LibraryApplication && (xc::LibraryApplication->Options() & 0x01) && GetScreenColorDepth() <= 8;
}

void FillGradient(TCanvas* Canvas, const TRect& R, TXcGradientStyle Style, const TXcColorRamp* Ramp, HPALETTE Palette,
                  TXcDrawFlags Flags, uint32_t ClipShift)
{
    // No ramp, an empty ramp or an empty area draws nothing.
    if (!Ramp || Ramp->empty() || IsRectEmpty(R))
        return;
    const int N = static_cast<int>(Ramp->size());
    const int W = R.Width();
    const int H = R.Height();
    const bool UsePalette = SelectsPalette(Flags, Palette);

    TBitmapPtr Offscreen;
    TCanvas* Target = Canvas;
    TPoint Origin = R.TopLeft();
    std::unique_ptr<TXcClipScope> Clip;
    // Offscreen drawing goes into a W x H bitmap with origin 0,0 and takes precedence, so xdClip
    // is not applied then. Otherwise xdClip narrows the canvas's clip to R moved by ClipShift
    // until Clip is destroyed. Shapes reaching outside the area are trimmed only by one of these
    // two.
    if (Flags & xdOffscreen) {
        Offscreen = NewDrawingBitmap();
        Offscreen->SetSize(W, H);
        Target = Offscreen->Canvas();
        Origin = {0, 0};
    } else if (Flags & xdClip) {
        Clip = std::make_unique<TXcClipScope>(Canvas->Handle(), ShiftedClip(R, ClipShift));
    }
    const TXcPaletteScope Selected(Target->Handle(), UsePalette ? Palette : nullptr);
    Target->Brush()->SetStyle(bsSolid);
    Target->Pen()->SetStyle(psClear);
    auto Paint = [&](int K) {
        const uint32_t C = static_cast<uint32_t>((*Ramp)[K]) & 0xFFFFFF;
        Target->Brush()->SetColor(static_cast<TColor>(UsePalette ? (C | 0x02000000) : C));
    };
    auto Shift = [&](TRect Shape) {
        OffsetRect(Shape, Origin.X, Origin.Y);
        return Shape;
    };
    auto Polygon = [&](std::vector<TPoint> Points) {
        for (TPoint& P : Points) {
            P.X += Origin.X;
            P.Y += Origin.Y;
        }
        Target->Polygon(Points);
    };
    const int CX = W / 2;
    const int CY = H / 2;
    // Band K spans MulDiv(K, W, N) to MulDiv(K + 1, W, N), so the bands meet without gaps. W = 100
    // with N = 3 gives 0..33, 33..67 and 67..100.
    if (Style == gstHorizontal) {
        for (int K = 0; K < N; ++K) {
            Paint(K);
            Target->FillRect(Shift(Rect(MulDiv(K, W, N), 0, MulDiv(K + 1, W, N), H)));
        }
    } else {
        // The other styles draw from the last entry to the first, largest shape first. Each
        // smaller shape paints over the previous one, leaving entry 0 innermost. Shape K is (K +
        // 1) / N of the width in C and of the height in Rw.
        for (int K = N - 1; K >= 0; --K) {
            Paint(K);
            const int C = MulDiv(K + 1, W, N);
            const int Rw = MulDiv(K + 1, H, N);
            switch (Style) {
            case gstVertical: Target->FillRect(Shift(Rect(0, MulDiv(K, H, N), W, MulDiv(K + 1, H, N)))); break;
            case gstSquare:
                Target->Rectangle(Shift(Rect(CX - C / 2, CY - Rw / 2, CX + C / 2 + 2, CY + Rw / 2 + 2)));
                break;
            case gstElliptic: {
                // The outermost ellipse has semi-axes W / 1.4 and H / 1.4, so it still covers the
                // rectangle's corners (0.49 + 0.49 < 1).
                const int A = int(Round(C / 1.4));
                const int B = int(Round(Rw / 1.4));
                Target->Ellipse(Shift(Rect(CX - A, CY - B, CX + A, CY + B)));
                break;
            }
            case gstTopLeft: Target->Rectangle(Shift(Rect(0, 0, C + 1, Rw + 1))); break;
            case gstTopRight: Target->Rectangle(Shift(Rect(W - C, 0, W + 1, 1 + Rw))); break;
            case gstBottomLeft: Target->Rectangle(Shift(Rect(0, H - Rw, C + 1, H + 1))); break;
            case gstBottomRight: Target->Rectangle(Shift(Rect(W - C, H - Rw, W + 1, H + 1))); break;
            case gstTopLeftDiagonal: Polygon({{0, 0}, {2 * C, 0}, {0, 1 + 2 * Rw}, {-2 * C, 1 + 2 * Rw}}); break;
            case gstTopRightDiagonal:
                Polygon({{W + 1, 0}, {W + 1 - 2 * C, 0}, {W + 1, 2 * Rw}, {W + 1 + 2 * C, 2 * Rw}});
                break;
            case gstHorizontal: break;
            }
        }
    }
    if (Offscreen) {
        // The offscreen result is copied with the palette selected on the destination as well.
        const TXcPaletteScope CopiedWith(Canvas->Handle(), UsePalette ? Palette : nullptr);
        BitBlt(Canvas->Handle(), R.Left, R.Top, W, H, Target->Handle(), 0, 0, SRCCOPY);
    }
}

void FillTwoColorGradient(TCanvas* Canvas, const TRect& R, TColor StartColor, TColor EndColor, int Count,
                          TXcGradientStyle Style, TXcDrawFlags Flags, uint32_t ClipShift)
{
    TXcColorRamp Ramp;
    // A Count of zero or less gives an empty ramp, so FillGradient draws nothing. The palette
    // exists only for xdPalette and is deleted on return, after FillGradient's palette scopes have
    // deselected it.
    BuildColorRamp(StartColor, EndColor, Count, &Ramp, true);
    const TPalettePtr Palette((Flags & xdPalette) ? CreateRampPalette(&Ramp) : nullptr);
    FillGradient(Canvas, R, Style, &Ramp, Palette.get(), Flags, ClipShift);
}

TRect AlignRectIn(TXcAlignment Alignment, const TRect& Item, const TRect& Container)
{
    // Item keeps its size; only its position changes. Columns and rows are chosen by separate
    // switches, and left and top alignments fall to the defaults. A 10x4 item at agCenter in
    // (0,0,30,20) gives (10,8,20,12).
    const int W = Item.Width();
    const int H = Item.Height();
    int Left = Container.Left;
    int Top = Container.Top;
    switch (Alignment) {
    case agTopCenter:
    case agCenter:
    case agBottomCenter: Left += (Container.Width() - W) / 2; break;
    case agTopRight:
    case agCenterRight:
    case agBottomRight: Left = Container.Right - W; break;
    default: break;
    }
    switch (Alignment) {
    case agCenterLeft:
    case agCenter:
    case agCenterRight: Top += (Container.Height() - H) / 2; break;
    case agBottomLeft:
    case agBottomCenter:
    case agBottomRight: Top = Container.Bottom - H; break;
    default: break;
    }
    return Bounds(Left, Top, W, H);
}

TRect FitRectKeepAspect(const TRect& SourceRect, const TRect& DestRect)
{
    const int SW = SourceRect.Width();
    const int SH = SourceRect.Height();
    // A source without area has no proportions to keep: nothing fits.
    if (SW <= 0 || SH <= 0)
        return Bounds(DestRect.Left, DestRect.Top, 0, 0);
    // The smaller ratio decides, and the result is anchored at DestRect's top-left, not centred. A
    // 40x20 source in a 100x100 destination scales by 2.5, to 100x50.
    const double Scale = std::min(double(DestRect.Width()) / SW, double(DestRect.Height()) / SH);
    return Bounds(DestRect.Left, DestRect.Top, int(Round(SW * Scale)), int(Round(SH * Scale)));
}

void RotatedRectBounds(TRect& R, int Angle)
{
    if (Angle == 0)
        return;
    const double Phi = Angle * 3.14159265358979323846 / 180.0;
    const double Cos = std::cos(Phi);
    const double Sin = std::sin(Phi);
    // The corners of a rectangle centred on the origin are rotated by Angle degrees, and R becomes
    // their bounding box at 0,0, so R's position is lost. Angle 0 returns early and keeps R as it
    // was. Halves are truncated, so a 21-pixel side counts as 20. For 90 degrees, 20x10 becomes
    // (0,0,10,20).
    const int HW = R.Width() / 2;
    const int HH = R.Height() / 2;
    const int Corners[4][2] = {{-HW, -HH}, {HW, -HH}, {HW, HH}, {-HW, HH}};
    int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    for (int I = 0; I < 4; ++I) {
        const int X = int(Round(Corners[I][0] * Cos - Corners[I][1] * Sin));
        const int Y = int(Round(Corners[I][0] * Sin + Corners[I][1] * Cos));
        // The first corner seeds all four extremes.
        if (I == 0 || X < MinX)
            MinX = X;
        if (I == 0 || X > MaxX)
            MaxX = X;
        if (I == 0 || Y < MinY)
            MinY = Y;
        if (I == 0 || Y > MaxY)
            MaxY = Y;
    }
    R = Rect(0, 0, MaxX - MinX, MaxY - MinY);
}

void RectSize(const TRect& R, int& Width, int& Height)
{
    Width = R.Width();
    Height = R.Height();
}

void AddToRectSides(TRect& R, int DLeft, int DTop, int DRight, int DBottom)
{
    R.Left += DLeft;
    R.Top += DTop;
    R.Right += DRight;
    R.Bottom += DBottom;
}

bool RectInsideRect(const TRect& Inner, const TRect& Outer)
{
    // Shared edges count as inside, so a rectangle lies inside itself.
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

int MaxIntOf(std::initializer_list<int> Values)
{
    return std::max(Values);
}

int MinIntOf(std::initializer_list<int> Values)
{
    return std::min(Values);
}

double MinRealOf(std::initializer_list<double> Values)
{
    return std::min(Values);
}

namespace {
bool ScreenTextMetrics(HFONT Font, TEXTMETRICA& Metrics)
{
    // The font is selected into the screen DC only for the query, and the old font goes back
    // before the DC is released.
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Font);
    const bool Ok = GetTextMetricsA(DC, &Metrics);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    return Ok;
}
}

bool IsTrueTypeFont(TFont* Font)
{
    TEXTMETRICA Metrics{};
    return ScreenTextMetrics(Font->Handle(), Metrics) && (Metrics.tmPitchAndFamily & TMPF_TRUETYPE);
}

bool IsCanvasTrueType(TCanvas* Canvas)
{
    return IsTrueTypeFont(Canvas->Font());
}

int GetFontTextHeight(TFont* Font)
{
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Font->Handle());
    SIZE Size{};
    // The height of "Wq" covers both a capital and a descender. A failed measure answers 0.
    const bool Ok = GetTextExtentPoint32A(DC, "Wq", 2, &Size);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    return Ok ? Size.cy : 0;
}

std::string FontToString(TFont* Font)
{
    const TFontStyles Style = Font->Style();
    auto Flag = [&](TFontStyle S) { return Style.Contains(S) ? ",1" : ",0"; };
    // The text has seven comma-separated fields: name, size, colour as ColorToString writes it,
    // then bold, italic, underline and strikeout as 0 or 1.
    return Font->Name() + "," + std::to_string(Font->Size()) + "," + ColorToString(Font->Color()) + Flag(fsBold) +
           Flag(fsItalic) + Flag(fsUnderline) + Flag(fsStrikeOut);
}

void StringToFont(const std::string& Text, TFont* Font)
{
    std::unique_ptr<TStringList, TObjectDeleter> Fields(New<TStringList>());
    xcstr::SplitBySeparator(Text, ',', Fields.get());
    // Any other field count, such as from a font name containing a comma, leaves Font unchanged. A
    // size that cannot be read falls back to 10.
    if (Fields->Count() != 7)
        return;
    Font->SetName(Fields->Strings(0));
    Font->SetSize(StrToIntDef(Fields->Strings(1), 10));
    Font->SetColor(StringToColor(Fields->Strings(2)));
    TFontStyles Style;
    const TFontStyle Order[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int I = 0; I < 4; ++I)
        if (StrToInt(Fields->Strings(3 + I)) != 0)
            Style.Include(Order[I]);
    Font->SetStyle(Style);
}

void ArrangeRowItems(const TRect& R, std::span<TXcRowItem> Items)
{
    // Group 0 is packed from the left, group 1 is centred and group 2 is packed against the right.
    // Items of any other group are left alone. Within a group, items go by SortKey, and the stable
    // sort keeps the given order among equal keys. Only Left and Right change, and each item keeps
    // its width. Group 2 with widths 20 and 30 in (0,0,100,...) lands at 50..70 and 70..100. A
    // group wider than R starts left of R.
    for (uint8_t Group = 0; Group < 3; ++Group) {
        std::vector<TXcRowItem*> Members;
        int Total = 0;
        for (TXcRowItem& Item : Items)
            if (Item.Group == Group) {
                Members.push_back(&Item);
                Total += Item.Bounds.Width();
            }
        std::stable_sort(Members.begin(), Members.end(),
                         [](const TXcRowItem* A, const TXcRowItem* B) { return A->SortKey < B->SortKey; });
        int Position = R.Left;
        if (Group == 1)
            Position = R.Left + (R.Width() - Total) / 2;
        else if (Group == 2)
            Position = R.Right - Total;
        for (TXcRowItem* Item : Members) {
            const int Width = Item->Bounds.Width();
            Item->Bounds.Left = Position;
            Item->Bounds.Right = Position + Width;
            Position += Width;
        }
    }
}

void InvalidateWindowRect(HWND Wnd, const TRect& R, bool Erase)
{
    const RECT W = WinRect(R);
    InvalidateRect(Wnd, &W, Erase);
}
