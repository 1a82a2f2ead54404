/*
 * Painting helpers for the skin engine: colour arithmetic, 24- and 32-bit pixel work on bitmaps,
 * the layered-window entry, section backgrounds and borders, captions and button layout.
 * PaintSkinItem and PaintControlItem paint a section through PaintSectionBg. By the section's
 * transparency, it paints the section's own texture, gradient and colour, the parent's background
 * from a TskCacheInfo, or a blend of both. Border masks and corner images are then laid on top. A
 * parent's background is asked for with GetBgInfo, which sends SMC_GETBG and watches the control's
 * life flag, since the answer may free the control. User32Module and UpdateLayeredWindowEntry are
 * module state, set by LookUpLayeredWindows and cleared by ReleaseLayeredWindows.
 */
#include "Components/skins/engine/kGraphUtils.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSkinUtils.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGradient.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/core/LifeFlag.h"

namespace {
// Held from LookUpLayeredWindows until ReleaseLayeredWindows. Non-null also marks that the lookup
// has run, so a second lookup does nothing.
HMODULE User32Module = nullptr;
// Null when user32 could not be loaded or lacks the entry; LayeredWindowsAvailable reports exactly
// this.
TUpdateLayeredWindow UpdateLayeredWindowEntry = nullptr;

// A result beyond int (a saturation amount near the ends of int) is held at its ends, so
// that the channel clamp that follows still sees its sign; converting it is undefined.
int RoundHalfEven(double Value)
{
    // NaN has no int to clamp to and is answered 0.
    if (std::isnan(Value))
        return 0;
    // nearbyint in the default rounding mode sends halves to the even neighbour: 2.5 gives 2 and
    // 3.5 gives 4.
    return static_cast<int>(
        std::clamp(std::nearbyint(Value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

uint8_t ChannelOf(TColor Color, int Shift)
{
    // Shift 0 gives a TColor's low byte, 8 the next and 16 the third; the top byte is never read
    // here.
    return static_cast<uint8_t>(static_cast<uint32_t>(Color) >> Shift);
}

TColor RgbColor(int R, int G, int B)
{
    // Packs three channels back in ChannelOf's order; callers pass values in 0..255.
    return static_cast<TColor>(R | (G << 8) | (B << 16));
}

bool Is24(const TBitmap* Bmp)
{
    return Bmp && !Bmp->Empty() && Bmp->PixelFormat() == pf24bit;
}

uint8_t* PixelRow(TBitmap* Bmp, int Y)
{
    return static_cast<uint8_t*>(Bmp->ScanLine(Y));
}

// A 24-bit pixel (blue, green, red in memory) against a colour's three channels.
bool PixelIsColor(const uint8_t* P, TColor Color)
{
    // Memory holds blue first, and a TColor holds its low byte first, so P[0] is matched against
    // shift 16.
    return P[0] == ChannelOf(Color, 16) && P[1] == ChannelOf(Color, 8) && P[2] == ChannelOf(Color, 0);
}

// Calls Pixel for each 24-bit pixel of the bitmap with a pointer to its blue byte.
template <class TPixel>
void ForEachPixel24(TBitmap* Bmp, TPixel Pixel)
{
    if (!Is24(Bmp))
        return;
    for (int Y = 0; Y < Bmp->Height(); ++Y) {
        uint8_t* Row = PixelRow(Bmp, Y);
        for (int X = 0; X < Bmp->Width(); ++X)
            Pixel(Row + 3 * X);
    }
}

// Classes of units built on this one are known by name.
bool ClassDescendsFrom(const TObject* Object, const char* ClassName)
{
    // Compares class names exactly, walking from the object's own class up through every parent.
    for (TClass Class = Object->ClassType(); Class; Class = Class->Parent)
        if (std::string(Class->Name) == ClassName)
            return true;
    return false;
}

void SetGrey(uint8_t* P)
{
    // A truncated integer mean: 10, 11 and 13 give 34 / 3 = 11.
    const auto Grey = static_cast<uint8_t>((P[0] + P[1] + P[2]) / 3);
    P[0] = P[1] = P[2] = Grey;
}

intptr_t SendGetBg(TskBackgroundInfo& Info, HWND Wnd, TControl* Control)
{
    // Info is lent to the message while it runs; the receiver writes its answer into Info.
    TkLentRecord Lent(SMC_GETBG, &Info);
    WPARAM WParam = SkinCommandWParam(SMC_GETBG);
    // A window with a handle gets a real message; a control without one is reached through
    // Perform.
    if (Wnd)
        return SendMessageA(Wnd, SM_SKINCMD, WParam, Lent.LParam());
    return Control->Perform(SM_SKINCMD, WParam, Lent.LParam());
}

// The asked control or window paints itself into the request's DC instead of answering.
template <class TPaint>
void PaintInstead(TskBackgroundInfo& Info, TPaint Paint)
{
    HDC DC = Info.DrawDC;
    if (!DC)
        return;
    int Saved = SaveDC(DC);
    // A logical point P lands at device point P - Offset. R is moved by +Offset, so the clip
    // covers exactly Info.R of the DC.
    OffsetViewportOrgEx(DC, -Info.OffsetX, -Info.OffsetY, nullptr);
    TRect R = Info.R;
    OffsetRect(R, Info.OffsetX, Info.OffsetY);
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    // The DC goes as WPARAM, as WM_ERASEBKGND and WM_PAINT take it.
    Paint(reinterpret_cast<WPARAM>(DC));
    // Undoes the viewport move and the clip, whatever the paint selected.
    RestoreDC(DC, Saved);
}
}

// Each channel moves toward the channels' mean by Amount percent of its distance, or away from it
// when Amount is negative. For example, channels 200, 100, 0 have mean 100. Amount 50 gives 150,
// 100, 50; Amount 100 gives grey 100, 100, 100. Amount -50 gives 250, 100, -50, held to 0.
TColor ChangeSaturation(TColor Color, int Amount)
{
    if (Amount == 0)
        return Color;
    const int Channels[3] = {ChannelOf(Color, 0), ChannelOf(Color, 8), ChannelOf(Color, 16)};
    const double Average = (Channels[0] + Channels[1] + Channels[2]) / 3.0;
    int Result[3];
    for (int I = 0; I < 3; ++I)
        Result[I] = ClampByte(RoundHalfEven(Channels[I] + Amount * (Average - Channels[I]) / 100));
    return RgbColor(Result[0], Result[1], Result[2]);
}

TColor ChangeHue(int Delta, TColor Color)
{
    // System colours are resolved first, so the hue of what is shown is turned; a grey comes back
    // in this resolved form.
    const TColor C = ColorToRGB(Color);
    const int R = ChannelOf(C, 0);
    const int G = ChannelOf(C, 8);
    const int B = ChannelOf(C, 16);
    // V is the brightest channel, and Spread the distance from the darkest.
    const double V = std::max({R, G, B});
    const double Spread = V - std::min({R, G, B});
    const double S = V == 0 ? 0 : Spread / V;
    if (S == 0)
        return C;
    double H;
    // The hue is placed by which channel is brightest: red near 0, green near 120, blue near 240
    // degrees.
    if (R == V)
        H = 60 * (G - B) / Spread;
    else if (G == V)
        H = 120 + 60 * (B - R) / Spread;
    else
        H = 240 + 60 * (R - G) / Spread;
    if (H < 0)
        H += 360;
    // A whole turn changes nothing: Delta is taken by its remainder, so that a turn near
    // the ends of int stays exact.
    int H2 = RoundHalfEven(H + Delta % 360) % 360;
    if (H2 < 0)
        H2 += 360;
    // Sector 0..5 is the sixth of the circle, and F the fraction into it.
    const int Sector = H2 / 60;
    const double F = H2 / 60.0 - Sector;
    const double P = std::clamp(V * (1 - S), 0.0, 255.0);
    const double Q = std::clamp(V * (1 - F * S), 0.0, 255.0);
    const double T = std::clamp(V * (1 - (1 - F) * S), 0.0, 255.0);
    // Each row gives red, green, blue for one sector. Pure red (V 255, S 1) turned by 120 lands in
    // sector 2 with F 0, so P 0 and T 0 give {0, 255, 0}.
    const double Sectors[6][3] = {{V, T, P}, {Q, V, P}, {P, V, T}, {P, Q, V}, {T, P, V}, {V, P, Q}};
    const double* Rgb = Sectors[Sector];
    return RgbColor(RoundHalfEven(Rgb[0]), RoundHalfEven(Rgb[1]), RoundHalfEven(Rgb[2]));
}

TColor BlendColors(TColor Color1, TColor Color2, double Factor)
{
    // The top byte is taken from Color1 unchanged.
    uint32_t Result = static_cast<uint32_t>(Color1) & 0xFF000000u;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const double Mixed = Factor * ChannelOf(Color1, Shift) + (1 - Factor) * ChannelOf(Color2, Shift);
        Result |= static_cast<uint32_t>(ClampByte(RoundHalfEven(Mixed))) << Shift;
    }
    return static_cast<TColor>(Result);
}

TColor ColorWithoutAlpha(TColor Color)
{
    return static_cast<TColor>(static_cast<uint32_t>(Color) & 0x00FFFFFFu);
}

void LookUpLayeredWindows()
{
    if (User32Module)
        return;
    // A failed load leaves User32Module null, so a later call tries again.
    User32Module = LoadLibraryA("user32.dll");
    if (User32Module)
        UpdateLayeredWindowEntry =
            reinterpret_cast<TUpdateLayeredWindow>(
            reinterpret_cast<void*>(GetProcAddress(User32Module, "UpdateLayeredWindow")));
}

void ReleaseLayeredWindows()
{
    // The entry is cleared before the library is released, so LayeredWindowsAvailable answers
    // false from here on.
    UpdateLayeredWindowEntry = nullptr;
    if (User32Module)
        FreeLibrary(User32Module);
    User32Module = nullptr;
}

bool LayeredWindowsAvailable()
{
    return UpdateLayeredWindowEntry != nullptr;
}

TUpdateLayeredWindow UpdateLayeredWindowProc()
{
    return UpdateLayeredWindowEntry;
}

// The caller owns the new bitmap; every caller in this file holds it in a unique_ptr with
// TObjectDeleter.
TBitmap* CreateBmp24(int Width, int Height)
{
    auto* Bmp = New<TBitmap>();
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(Width, Height);
    return Bmp;
}

TBitmap* CreateBmp32(int Width, int Height)
{
    auto* Bmp = New<TBitmap>();
    Bmp->SetPixelFormat(pf32bit);
    Bmp->SetSize(Width, Height);
    return Bmp;
}

// Copies format and size only, not pixels.
TBitmap* CreateBmpLike(TBitmap* Bmp)
{
    auto* Like = New<TBitmap>();
    Like->SetPixelFormat(Bmp->PixelFormat());
    Like->SetSize(Bmp->Width(), Bmp->Height());
    return Like;
}

void FillDC(HDC DC, const TRect& R, TColor Color)
{
    if (!DC)
        return;
    // ColorToRGB turns system colours into real RGB; the brush is deleted after the one fill.
    HBRUSH Brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color)));
    RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    FillRect(DC, &Area, Brush);
    DeleteObject(Brush);
}

void FillDCBorder(HDC DC, const TRect& R, int LeftWidth, int TopWidth, int RightWidth, int BottomWidth, TColor Color)
{
    if (!DC)
        return;
    HBRUSH Brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color)));
    // The top strip runs full width and the left strip runs below it. The bottom strip starts
    // right of the left strip, and the right strip sits between top and bottom, so no pixel is
    // filled twice. For example, with R 0,0,10,10 and widths of 1: top row 0, left column 0 from
    // row 1, bottom row 9 from column 1, right column 9 for rows 1..8.
    const RECT Strips[4] = {
        {R.Left, R.Top, R.Right, R.Top + TopWidth},
        {R.Left, R.Top + TopWidth, R.Left + LeftWidth, R.Bottom},
        {R.Left + LeftWidth, R.Bottom - BottomWidth, R.Right, R.Bottom},
        {R.Right - RightWidth, R.Top + TopWidth, R.Right, R.Bottom - BottomWidth},
    };
    for (const RECT& Strip : Strips)
        FillRect(DC, &Strip, Brush);
    DeleteObject(Brush);
}

void DrawMirroredAt(TBitmap* Bmp, const TRect& Place, const std::function<void(TBitmap*, const TRect&)>& Draw)
{
    // Plain Draw always asks for the copy back.
    DrawMirroredAtWhile(Bmp, Place, [&Draw](TBitmap* On, const TRect& Mirrored) {
        Draw(On, Mirrored);
        return true;
    });
}

void DrawMirroredAtWhile(TBitmap* Bmp, const TRect& Place, const std::function<bool(TBitmap*, const TRect&)>& Draw)
{
    TRect Held;
    // Held is the part of Place inside the bitmap; when they do not meet, nothing is drawn.
    if (!Bmp || !IntersectRect(Held, Place, Rect(0, 0, Bmp->Width(), Bmp->Height())))
        return;
    // Flipped receives Held mirrored left to right; Draw paints on it.
    std::unique_ptr<TBitmap, TObjectDeleter> Flipped(CreateBmp24(Held.Width(), Held.Height()));
    HDC Work = Flipped->Canvas()->Handle();
    // A copy of negative width runs leftwards from the column its origin names, included.
    StretchBlt(Work, Held.Width() - 1, 0, -Held.Width(), Held.Height(), Bmp->Canvas()->Handle(), Held.Left, Held.Top,
               Held.Width(), Held.Height(), SRCCOPY);
    // Place mirrored about the middle of the part Bmp holds, so that it mirrors back onto itself.
    if (!Draw(Flipped.get(),
              Rect(Held.Right - Place.Right, Place.Top - Held.Top, Held.Right - Place.Left, Place.Bottom - Held.Top)))
        return;
    // The second mirrored copy undoes the first, so what Draw added lands mirrored in Bmp.
    // Returning false above leaves Bmp untouched.
    StretchBlt(Bmp->Canvas()->Handle(), Held.Right - 1, Held.Top, -Held.Width(), Held.Height(), Work, 0, 0,
               Held.Width(), Held.Height(), SRCCOPY);
}

// Copies only the four edge strips of a Width x Height rectangle, each BorderWidth deep but no
// deeper than the rectangle. Corners are copied twice from the same source pixels. Nothing is
// copied when the depth comes to 0 or less.
void BitBltBorderStrips(HDC DstDC, int X, int Y, int Width, int Height, HDC SrcDC, int SrcX, int SrcY, int BorderWidth)
{
    const int W = std::min(BorderWidth, Width);
    const int H = std::min(BorderWidth, Height);
    if (W <= 0 || H <= 0)
        return;
    BitBlt(DstDC, X, Y, W, Height, SrcDC, SrcX, SrcY, SRCCOPY);
    BitBlt(DstDC, X, Y, Width, H, SrcDC, SrcX, SrcY, SRCCOPY);
    BitBlt(DstDC, X + Width - W, Y, W, Height, SrcDC, SrcX + Width - W, SrcY, SRCCOPY);
    BitBlt(DstDC, X, Y + Height - H, Width, H, SrcDC, SrcX, SrcY + Height - H, SRCCOPY);
}

void Draw3DFrameLines(HDC DC, TRect& R, TColor TopLeftColor, TColor BottomRightColor, int& Width)
{
    // Right and Bottom are made inclusive for Polyline. They are restored at the end, so R comes
    // back inset by the original Width, and Width comes back as 0.
    R.Right -= 1;
    R.Bottom -= 1;
    // A null brush is selected, so nothing fills inside the lines.
    HGDIOBJ OldBrush = SelectObject(DC, GetStockObject(NULL_BRUSH));
    HGDIOBJ OldPen = GetCurrentObject(DC, OBJ_PEN);
    for (; Width > 0; --Width) {
        HPEN Light = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(TopLeftColor)));
        SelectObject(DC, Light);
        const POINT TopLeft[3] = {{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}};
        Polyline(DC, TopLeft, 3);
        HPEN Dark = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(BottomRightColor));
        SelectObject(DC, Dark);
        // The bottom line ends at R.Left - 1 because Polyline leaves out its last point, so column
        // R.Left is included.
        const POINT BottomRight[3] = {{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left - 1, R.Bottom}};
        Polyline(DC, BottomRight, 3);
        // The old pen is selected back before both pens are deleted, so no selected pen is
        // deleted.
        SelectObject(DC, OldPen);
        DeleteObject(Light);
        DeleteObject(Dark);
        // Each round draws the next frame one pixel further in.
        InflateRect(R, -1, -1);
    }
    SelectObject(DC, OldBrush);
    R.Right += 1;
    R.Bottom += 1;
}

void DrawDottedFocusRect(TCanvas* Canvas, const TRect& R)
{
    // Every third pixel of the top and bottom edges is black, with a white pixel up and left of
    // it. R.Right and R.Bottom themselves are drawn on. For example, width 9 gives columns 0, 3,
    // 6, 9.
    for (int I = 0; I <= R.Width() / 3; ++I) {
        const int X = R.Left + 3 * I;
        Canvas->SetPixels(X, R.Top, clBlack);
        Canvas->SetPixels(X, R.Bottom, clBlack);
        Canvas->SetPixels(X - 1, R.Top - 1, clWhite);
        Canvas->SetPixels(X - 1, R.Bottom - 1, clWhite);
    }
    // The same pattern down the left and right edges.
    for (int J = 0; J <= R.Height() / 3; ++J) {
        const int Y = R.Top + 3 * J;
        Canvas->SetPixels(R.Left, Y, clBlack);
        Canvas->SetPixels(R.Right, Y, clBlack);
        Canvas->SetPixels(R.Left - 1, Y - 1, clWhite);
        Canvas->SetPixels(R.Right - 1, Y - 1, clWhite);
    }
}

void ExcludeGraphicChildren(HDC DC, TWinControl* Container, int OffsetY, int OffsetX)
{
    if (!DC || !Container)
        return;
    // Each visible child that is a graphic control, other than a splitter, has its bounds (shifted
    // by the offsets) cut from DC's clip. Later painting on DC then leaves those areas alone.
    for (int I = 0; I < Container->ControlCount(); ++I) {
        TControl* Child = Container->Controls(I);
        // Splitters live in a unit built on this one and are known by name.
        if (!Child->Visible() || !dynamic_cast<TGraphicControl*>(Child) || ClassDescendsFrom(Child, "TkSplitter"))
            continue;
        const TRect B = Child->BoundsRect();
        ExcludeClipRect(DC, B.Left + OffsetX, B.Top + OffsetY, B.Right + OffsetX, B.Bottom + OffsetY);
    }
}

void GrayscaleBitmap(TBitmap* Bmp)
{
    // Grey is the truncated mean of the three channels.
    ForEachPixel24(Bmp, SetGrey);
}

void GrayscaleExceptColor(TBitmap* Bmp, TColor Color)
{
    // Pixels exactly of Color keep their colour.
    ForEachPixel24(Bmp, [Color](uint8_t* P) {
        if (!PixelIsColor(P, Color))
            SetGrey(P);
    });
}

// Each pixel becomes C + Factor * (P - C): Factor 1 keeps the picture and 0 gives Color. For
// example, P 200, C 100 and Factor 0.25 give 125. Pixels of TransColor are left alone.
void BlendBitmapWithColor(TBitmap* Bmp, TColor Color, TColor TransColor, double Factor)
{
    // C holds the colour in memory order: blue, green, red.
    const int C[3] = {ChannelOf(Color, 16), ChannelOf(Color, 8), ChannelOf(Color, 0)};
    ForEachPixel24(Bmp, [&](uint8_t* P) {
        if (PixelIsColor(P, TransColor))
            return;
        for (int I = 0; I < 3; ++I)
            P[I] = ClampByte(RoundHalfEven(Factor * (P[I] - C[I]) + C[I]));
    });
}

// Blends Color into Bmp pixel by pixel, per channel, with the mask's same channel as weight. Mask
// 255 keeps nearly the picture and 0 gives the colour. Both bitmaps must be 24-bit and of one
// size, or nothing is done.
void BlendColorByMask(TBitmap* Bmp, TBitmap* Mask, TColor Color)
{
    if (!Is24(Bmp) || !Is24(Mask) || Bmp->Width() != Mask->Width() || Bmp->Height() != Mask->Height())
        return;
    const int CR = ChannelOf(Color, 0);
    const int CG = ChannelOf(Color, 8);
    const int CB = ChannelOf(Color, 16);
    for (int Y = 0; Y < Bmp->Height(); ++Y) {
        uint8_t* P = PixelRow(Bmp, Y);
        const uint8_t* M = PixelRow(Mask, Y);
        for (int X = 0; X < Bmp->Width(); ++X, P += 3, M += 3) {
            // Red is figured as the colour less its weighted distance to the pixel, with +255
            // rounding. For example, CR 0, P 200 and M 255 give 0 - ((-50745) >> 8) = 199.
            P[2] = ClampByte(CR - ((M[2] * (CR - P[2]) + 255) >> 8));
            // For example, CG 0, P 200 and M 255 give (200 * 255) >> 8 = 199, and M 0 gives CG.
            P[1] = ClampByte((CG * 256 + (P[1] - CG) * M[1]) >> 8);
            P[0] = ClampByte((CB * 256 + (P[0] - CB) * M[0]) >> 8);
        }
    }
}

// Blends Color into R of Bmp through a mask of nested rounded rectangles. The mask is white at the
// outside and falls to Level at the centre, so the colour grows toward the middle. Percent is the
// part of the picture kept at the centre.
void PaintBlendedRoundRect(TBitmap* Bmp, const TRect& R, int Percent, TColor Color, int EdgeWidth, int Radius)
{
    const int W = R.Width();
    const int H = R.Height();
    if (!Is24(Bmp) || W <= 0 || H <= 0)
        return;
    std::unique_ptr<TBitmap, TObjectDeleter> Work(CreateBmp24(W, H));
    std::unique_ptr<TBitmap, TObjectDeleter> Mask(CreateBmp24(W, H));
    HDC WorkDC = Work->Canvas()->Handle();
    // The blend works on a copy of R, which goes back in one copy at the end.
    BitBlt(WorkDC, 0, 0, W, H, Bmp->Canvas()->Handle(), R.Left, R.Top, SRCCOPY);
    // Radius and edge width are held to half the smaller side.
    const int Rad = std::min({W / 2, H / 2, Radius});
    const int Edge = std::min({W / 2, H / 2, EdgeWidth});
    const int Level = Percent * 255 / 100;
    HDC MaskDC = Mask->Canvas()->Handle();
    HGDIOBJ OldPen = SelectObject(MaskDC, GetStockObject(NULL_PEN));
    int Grey = 255;
    auto FillRound = [&](int Inset, int Corner) {
        HBRUSH Brush = CreateSolidBrush(RGB(Grey, Grey, Grey));
        HGDIOBJ OldBrush = SelectObject(MaskDC, Brush);
        // A null pen leaves the right and bottom edge out; one more pixel covers them.
        RoundRect(MaskDC, Inset, Inset, W - Inset + 1, H - Inset + 1, Corner, Corner);
        SelectObject(MaskDC, OldBrush);
        DeleteObject(Brush);
    };
    // For example, Percent 40 and Edge 3 give Level 102 and steps of 153 / 4 = 38.25. The rings
    // are filled 255, 217, 178 and 140, and the centre 102 (38.25 * 2 = 76.5 rounds to 76).
    for (int U = 0; U <= Edge; ++U) {
        FillRound(U, Rad);
        Grey = Level + RoundHalfEven(static_cast<double>(255 - Level) / (Edge + 1) * (Edge - U));
    }
    // The innermost fill uses Edge as its corner size rather than Radius.
    FillRound(Edge, Edge);
    SelectObject(MaskDC, OldPen);
    BlendColorByMask(Work.get(), Mask.get(), Color);
    BitBlt(Bmp->Canvas()->Handle(), R.Left, R.Top, W, H, Work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Blends SrcRect of Src over Dst at (X, Y). SrcRect is inclusive: its right and bottom pixels are
// part of it. Each destination byte becomes SP - Factor * (SP - DP), so Factor 0 gives the source
// and 1 keeps the destination. For example, SP 200, DP 100 and Factor 0.3 give 170.
void BlendTransRect(TBitmap* Dst, int X, int Y, TBitmap* Src, const TRect& SrcRect, double Factor, TColor TransColor)
{
    if (!Is24(Dst) || !Is24(Src))
        return;
    // A TransColor at or above 0xFF000000 matches no pixel, so every source pixel is blended.
    const bool Every = static_cast<uint32_t>(TransColor) >= 0xFF000000u;
    const int Left = std::max(SrcRect.Left, 0);
    const int Top = std::max(SrcRect.Top, 0);
    // Right and Bottom are held to the last pixel, as the rectangle counts them in.
    const int Right = std::min(SrcRect.Right, Src->Width() - 1);
    const int Bottom = std::min(SrcRect.Bottom, Src->Height() - 1);
    for (int SY = Top; SY <= Bottom; ++SY) {
        const int DY = Y + SY - SrcRect.Top;
        if (DY < 0 || DY >= Dst->Height())
            continue;
        const uint8_t* S = PixelRow(Src, SY);
        uint8_t* D = PixelRow(Dst, DY);
        for (int SX = Left; SX <= Right; ++SX) {
            const int DX = X + SX - SrcRect.Left;
            if (DX < 0 || DX >= Dst->Width())
                continue;
            const uint8_t* SP = S + 3 * SX;
            if (!Every && PixelIsColor(SP, TransColor))
                continue;
            uint8_t* DP = D + 3 * DX;
            for (int I = 0; I < 3; ++I)
                DP[I] = ClampByte(RoundHalfEven(SP[I] - Factor * (SP[I] - DP[I])));
        }
    }
}

// Copies each source pixel not of TransColor to (X + SX, Y + SY), clipped to Dst. Pixels landing
// outside Dst are skipped one by one.
void CopyTransBitmap(TBitmap* Dst, TBitmap* Src, int X, int Y, TColor TransColor)
{
    if (!Is24(Dst) || !Is24(Src))
        return;
    for (int SY = 0; SY < Src->Height(); ++SY) {
        const int DY = Y + SY;
        if (DY < 0 || DY >= Dst->Height())
            continue;
        const uint8_t* S = PixelRow(Src, SY);
        uint8_t* D = PixelRow(Dst, DY);
        for (int SX = 0; SX < Src->Width(); ++SX) {
            const int DX = X + SX;
            if (DX >= 0 && DX < Dst->Width() && !PixelIsColor(S + 3 * SX, TransColor))
                std::copy_n(S + 3 * SX, 3, D + 3 * DX);
        }
    }
}

void SumBitmaps(TBitmap* Dst, TBitmap* Src, uint8_t Alpha)
{
    if (!Is24(Dst) || !Is24(Src) || Dst->Width() != Src->Width() || Dst->Height() != Src->Height())
        return;
    // Both must be 24-bit and of one size; the whole of Src is summed at the origin.
    SumBitmapRect(Dst, Src, Alpha, Rect(0, 0, Src->Width(), Src->Height()), Point(0, 0));
}

// Sums SrcRect of Src into Dst at P after clipping both sides. A negative P moves the source
// start, and a negative source start moves P. For example, with P.X -5 and SrcRect.Left 0, the
// source starts at column 5 and P.X becomes 0.
void SumBitmapRect(TBitmap* Dst, TBitmap* Src, uint8_t Alpha, const TRect& SrcRect, TPoint P)
{
    if (!Is24(Dst) || !Is24(Src))
        return;
    TRect S = SrcRect;
    if (P.X < 0) {
        S.Left -= P.X;
        P.X = 0;
    }
    if (P.Y < 0) {
        S.Top -= P.Y;
        P.Y = 0;
    }
    if (S.Left < 0) {
        P.X -= S.Left;
        S.Left = 0;
    }
    if (S.Top < 0) {
        P.Y -= S.Top;
        S.Top = 0;
    }
    // Right and bottom are held to Src and to what fits in Dst from P.
    S.Right = std::min({S.Right, Src->Width(), S.Left + Dst->Width() - P.X});
    S.Bottom = std::min({S.Bottom, Src->Height(), S.Top + Dst->Height() - P.Y});
    if (S.Right <= S.Left || S.Bottom <= S.Top)
        return;
    // One shared summing object; every field is set here before each BlendRect.
    TskFastSum24& Sum = SharedFastSum24();
    if (!Sum.Attach(Src, Dst))
        return;
    Sum.Alpha = Alpha;
    Sum.SrcX1 = S.Left, Sum.SrcY1 = S.Top, Sum.SrcX2 = S.Right, Sum.SrcY2 = S.Bottom;
    Sum.DstX1 = P.X, Sum.DstY1 = P.Y, Sum.DstX2 = P.X + S.Width(), Sum.DstY2 = P.Y + S.Height();
    Sum.BlendRect();
}

// Copies one byte of each 4-byte pixel to or from an 8-bit bitmap. Channel is the byte's offset in
// the pixel, 0..3. ToBmp8 picks the direction. Only the area both bitmaps cover is copied.
void CopyBitmapChannel(TBitmap* Bmp32, TBitmap* Bmp8, int Channel, bool ToBmp8)
{
    if (!Bmp32 || !Bmp8 || Bmp32->PixelFormat() != pf32bit || Bmp8->PixelFormat() != pf8bit || Channel < 0 ||
        Channel > 3)
        return;
    const int Width = std::min(Bmp32->Width(), Bmp8->Width());
    const int Height = std::min(Bmp32->Height(), Bmp8->Height());
    for (int Y = 0; Y < Height; ++Y) {
        uint8_t* Wide = PixelRow(Bmp32, Y) + Channel;
        uint8_t* Narrow = PixelRow(Bmp8, Y);
        for (int X = 0; X < Width; ++X) {
            if (ToBmp8)
                Narrow[X] = Wide[4 * X];
            else
                Wide[4 * X] = Narrow[X];
        }
    }
}

// Each pixel keeps its colour and gets alpha 255, or alpha 0 when its colour equals Key or Masked
// flags it. Read as a little-endian word, a pixel holds red in bits 16..23, so Key is in 0xRRGGBB
// order, the reverse of a TColor.
void OpaqueExceptColour(TBitmap* Bmp32, uint32_t Key, const std::vector<bool>* Masked)
{
    if (!Bmp32 || Bmp32->PixelFormat() != pf32bit)
        return;
    for (int Y = 0; Y < Bmp32->Height(); ++Y) {
        auto* Row = static_cast<uint32_t*>(Bmp32->ScanLine(Y));
        for (int X = 0; X < Bmp32->Width(); ++X) {
            const uint32_t Colour = Row[X] & 0xFFFFFF;
            // Masked holds one flag per pixel, row by row, Width flags to a row.
            const bool Clear = Colour == Key || (Masked && (*Masked)[size_t(Y) * size_t(Bmp32->Width()) + size_t(X)]);
            Row[X] = Clear ? Colour : Colour | 0xFF000000;
        }
    }
}

// Tiles Graphic over R from R's top-left. A bitmap is copied with BitBlt, its last row and column
// of tiles cut at R. Another graphic draws whole tiles under a clip to R, and the DC's clip is
// then put back as it was.
void TileGraphic(TCanvas* Canvas, const TRect& R, TGraphic* Graphic)
{
    if (!Canvas || !Graphic || Graphic->Empty() || Graphic->Width() <= 0 || Graphic->Height() <= 0)
        return;
    const int W = Graphic->Width();
    const int H = Graphic->Height();
    if (auto* Bmp = dynamic_cast<TBitmap*>(Graphic)) {
        HDC SrcDC = Bmp->Canvas()->Handle();
        HDC DC = Canvas->Handle();
        for (int Y = R.Top; Y < R.Bottom; Y += H)
            for (int X = R.Left; X < R.Right; X += W)
                BitBlt(DC, X, Y, std::min(W, R.Right - X), std::min(H, R.Bottom - Y), SrcDC, 0, 0, SRCCOPY);
        return;
    }
    HDC DC = Canvas->Handle();
    HRGN Saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn answers 1 only when the DC has a clip region. Otherwise none is set back at the
    // end.
    const bool HadClip = GetClipRgn(DC, Saved) == 1;
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    // Using <= adds the partial tile that R's right or bottom cuts.
    for (int Row = 0; Row <= R.Height() / H; ++Row)
        for (int Column = 0; Column <= R.Width() / W; ++Column)
            Canvas->Draw(R.Left + Column * W, R.Top + Row * H, Graphic);
    SelectClipRgn(DC, HadClip ? Saved : nullptr);
    DeleteObject(Saved);
}

// Asks Control for the background under it and answers true only when the control answered. Asked
// holds the PleaseDraw the request carried in before the parameter replaces it. When nothing
// answered and it was set, the control paints itself into the request's DC. Otherwise Info gets a
// colour, and with PleaseDraw and a bitmap the colour is also filled.
bool GetBgInfo(TskBackgroundInfo& Info, TControl* Control, bool PleaseDraw)
{
    if (!Control)
        return false;
    bool Asked = Info.PleaseDraw;
    Info.BgType = bgNotAnswered;
    Info.PleaseDraw = PleaseDraw;
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    HWND Wnd = Windowed && Windowed->HandleAllocated() ? Windowed->Handle() : nullptr;
    // The answer may build the control's form's window image, which runs the form's OnPaint:
    // a handler that frees the form frees the control, and what it lent, with it.
    const TLifeFlag::TWatch Alive = Control->LifeWatch();
    SendGetBg(Info, Wnd, Control);
    // The control was freed during the answer: Info gets the global colour and nothing of the
    // control is touched again.
    if (!Alive()) {
        Info.BgType = bgColor;
        Info.Color = DefaultSkinManager ? DefaultSkinManager->GetGlobalColor() : ColorToRGB(clBtnFace);
        return false;
    }
    if (Info.BgType != bgNotAnswered)
        return true;
    if (Asked) {
        // WM_PAINT follows only when the erase left the control alive.
        PaintInstead(Info, [Control, &Alive](WPARAM DC) {
            Control->Perform(WM_ERASEBKGND, DC, 0);
            if (Alive())
                Control->Perform(WM_PAINT, DC, 0);
        });
        return false;
    }
    Info.BgType = bgColor;
    auto Answer = static_cast<TColor>(QuerySkinCommand(Control, SMC_GETBGCOLOR));
    // A reply of 0 counts as none, so the control's own colour is taken.
    Info.Color = Answer != 0 ? Answer : ColorToRGB(Control->Color());
    if (Info.PleaseDraw && Info.Bmp)
        FillDC(Info.DrawDC, Info.R, Info.Color);
    return false;
}

// Does the same as GetBgInfo for a bare window, without a life watch. An unanswered request falls
// back to the global colour, or to clBtnFace without a default manager.
bool GetBgInfoOfWnd(TskBackgroundInfo& Info, HWND Wnd, bool PleaseDraw)
{
    const bool Asked = Info.PleaseDraw;
    Info.BgType = bgNotAnswered;
    Info.PleaseDraw = PleaseDraw;
    // No window (the parent of a top-level one) is asked nothing and answers as a silent
    // one: the asker still gets a colour to paint with.
    if (Wnd)
        SendGetBg(Info, Wnd, nullptr);
    if (Info.BgType != bgNotAnswered)
        return true;
    if (Asked) {
        if (Wnd)
            PaintInstead(Info, [Wnd](WPARAM DC) {
                SendMessageA(Wnd, WM_ERASEBKGND, DC, 0);
                SendMessageA(Wnd, WM_PAINT, DC, 0);
            });
        return false;
    }
    Info.Color = DefaultSkinManager ? DefaultSkinManager->GetGlobalColor() : ColorToRGB(clBtnFace);
    Info.BgType = bgColor;
    return false;
}

// A cached image becomes cache info at its offsets. Any other answer becomes not-ready info that
// carries the colour as its fill.
TskCacheInfo BgInfoToCacheInfo(const TskBackgroundInfo& Info)
{
    if (Info.BgType == bgCachedImage)
        return MakeCacheInfo(Info.Bmp, Info.OffsetX, Info.OffsetY);
    return {nullptr, 0, 0, ColorToRGB(Info.Color), false};
}

namespace {
bool SameSizeForMix(TBitmap* Target, TBitmap* A, TBitmap* B)
{
    if (!Target || !A || !B || A->PixelFormat() != pf24bit || B->PixelFormat() != pf24bit ||
        Target->PixelFormat() != pf32bit)
        return false;
    return B->Width() == A->Width() && B->Height() == A->Height() && Target->Width() == A->Width() &&
           Target->Height() == A->Height();
}
}

// Target = B + (A - B) * mask / 256 per channel, the mask channel as weight. For example, A 200, B
// 100 and mask 128 give (12800 + 25600) >> 8 = 150. The fourth byte of each target pixel is not
// written.
void MixBitmapsTo32(TBitmap* Target, TBitmap* A, TBitmap* B, TBitmap* Mask)
{
    if (!SameSizeForMix(Target, A, B) || !Is24(Mask) || Mask->Width() != A->Width() || Mask->Height() != A->Height())
        return;
    for (int Y = 0; Y < A->Height(); ++Y) {
        const uint8_t* RowA = PixelRow(A, Y);
        const uint8_t* RowB = PixelRow(B, Y);
        const uint8_t* RowM = PixelRow(Mask, Y);
        uint8_t* Out = PixelRow(Target, Y);
        for (int X = 0; X < A->Width(); ++X)
            for (int Channel = 0; Channel < 3; ++Channel) {
                const int I = 3 * X + Channel;
                Out[4 * X + Channel] = static_cast<uint8_t>(((RowA[I] - RowB[I]) * RowM[I] + RowB[I] * 256) >> 8);
            }
    }
}

void MixBitmapsTo32(TBitmap* Target, TBitmap* A, TBitmap* B, int Level)
{
    if (!Target || !A || !B || A->PixelFormat() != pf24bit || B->PixelFormat() != pf24bit ||
        Target->PixelFormat() != pf32bit)
        return;
    const int Width = A->Width();
    const int Height = A->Height();
    if (B->Width() != Width || B->Height() != Height || Target->Width() != Width || Target->Height() != Height)
        return;
    // Level runs 0..256: 0 gives B and 256 gives A exactly. Level 64 with A 200 and B 100 gives
    // 125.
    Level = std::clamp(Level, 0, 256);
    for (int Y = 0; Y < Height; ++Y) {
        const auto* RowA = static_cast<const uint8_t*>(A->ScanLine(Y));
        const auto* RowB = static_cast<const uint8_t*>(B->ScanLine(Y));
        auto* Out = static_cast<uint8_t*>(Target->ScanLine(Y));
        for (int X = 0; X < Width; ++X)
            for (int Channel = 0; Channel < 3; ++Channel) {
                const int ValueA = RowA[3 * X + Channel];
                const int ValueB = RowB[3 * X + Channel];
                Out[4 * X + Channel] = static_cast<uint8_t>((Level * (ValueA - ValueB) + ValueB * 256) >> 8);
            }
    }
}

namespace {
void PutColorBgr(uint8_t* D, TColor Color)
{
    // Memory order is blue, green, red: the TColor's high channel goes first.
    D[0] = ChannelOf(Color, 16);
    D[1] = ChannelOf(Color, 8);
    D[2] = ChannelOf(Color, 0);
}

int BytesPerPixel(const TBitmap* Bmp)
{
    return Bmp->PixelFormat() == pf32bit ? 4 : 3;
}

bool Is24Or32(const TBitmap* Bmp)
{
    return Bmp && !Bmp->Empty() && (Bmp->PixelFormat() == pf24bit || Bmp->PixelFormat() == pf32bit);
}

// The area of an inclusive source rectangle copied to (X, Y).
TskCopyArea InclusiveArea(int X, int Y, const TRect& SrcRect)
{
    // Right and Bottom are included: SrcRect 0,0,9,9 gives a 10 x 10 area.
    return {X, Y, SrcRect.Left, SrcRect.Top, SrcRect.Right - SrcRect.Left + 1, SrcRect.Bottom - SrcRect.Top + 1};
}

TskCopyArea PairArea(const TRect& DstRect, const TRect& SrcRect)
{
    // The smaller of the two sizes is copied; nothing is scaled.
    return {DstRect.Left,
            DstRect.Top,
            SrcRect.Left,
            SrcRect.Top,
            std::min(DstRect.Width(), SrcRect.Width()),
            std::min(DstRect.Height(), SrcRect.Height())};
}

// Calls Pixel(source pixel, destination pixel, destination column, destination row) for
// each pixel of a clipped area.
template <class TPixel>
void ForEachCopied(TBitmap* Dst, TBitmap* Src, const TskCopyArea& Area, TPixel Pixel)
{
    // The area must already be clipped to both bitmaps: rows and columns are not checked here.
    const int SrcStep = BytesPerPixel(Src);
    const int DstStep = BytesPerPixel(Dst);
    for (int Row = 0; Row < Area.Height; ++Row) {
        const uint8_t* S = PixelRow(Src, Area.SrcY + Row) + SrcStep * Area.SrcX;
        uint8_t* D = PixelRow(Dst, Area.DstY + Row) + DstStep * Area.DstX;
        for (int Column = 0; Column < Area.Width; ++Column, S += SrcStep, D += DstStep)
            Pixel(S, D, Area.DstX + Column, Area.DstY + Row);
    }
}

bool IsKeyOf(const uint8_t* P, int Step)
{
    return Step == 4 ? IsKeyPixel32(P) : IsKeyPixel24(P);
}

// Each non-key pixel of R becomes its grey (the truncated channel mean) scaled by the tint's
// channel over 255. For example, grey 150 with a channel of 128 gives round(75.29) = 75. R is cut
// to the bitmap, which must be 32-bit.
void TintPixels(TBitmap* Bmp32, const TRect& R, TColor Tint)
{
    const int Channels[3] = {ChannelOf(Tint, 16), ChannelOf(Tint, 8), ChannelOf(Tint, 0)};
    const int Top = std::max(R.Top, 0);
    const int Bottom = std::min(R.Bottom, Bmp32->Height());
    const int Left = std::max(R.Left, 0);
    const int Right = std::min(R.Right, Bmp32->Width());
    for (int Y = Top; Y < Bottom; ++Y) {
        uint8_t* P = PixelRow(Bmp32, Y) + 4 * Left;
        for (int X = Left; X < Right; ++X, P += 4) {
            if (IsKeyPixel32(P))
                continue;
            const int Grey = (P[0] + P[1] + P[2]) / 3;
            for (int I = 0; I < 3; ++I)
                P[I] = static_cast<uint8_t>(std::min(255, RoundHalfEven(Grey * Channels[I] / 255.0)));
        }
    }
}

void MirrorUnder(const TskCopyArea& Area, const TRect& SrcRect, TBitmap* Dst, TBitmap* Src, int Blend)
{
    const int Rows = Src->Height() / 2;
    if (Rows < 1)
        return;
    const int Drop = 255 / Rows;
    int Level = 255;
    for (int K = 1; K <= Rows; ++K, Level -= Drop) {
        const int DY = Area.DstY + Area.Height - 1 + K;
        const int SY = SrcRect.Bottom - K - 1;
        // The reflection stops at the bitmap's bottom or where the level runs out; a source row
        // outside Src skips only that row.
        if (DY >= Dst->Height() || Level <= 0)
            break;
        if (SY < 0 || SY >= Src->Height())
            continue;
        const uint8_t* S = PixelRow(Src, SY) + 4 * Area.SrcX;
        uint8_t* D = PixelRow(Dst, DY) + 3 * Area.DstX;
        for (int Column = 0; Column < Area.Width; ++Column, S += 4, D += 3) {
            if (IsKeyPixel32(S))
                continue;
            const int A = S[3];
            // Without Blend, the weight is at most a third of the pixel's alpha: A 255 at level
            // 255 gives 85 of 256. With Blend 50 and A 255, it gives 50 * 255 / 300 = 42.
            const int H = Blend > 0 ? (100 - Blend) * A / 300 * Level / 255 : Level * (A / 3) / 255;
            for (int I = 0; I < 3; ++I)
                D[I] = static_cast<uint8_t>(D[I] + ((H * (S[I] - D[I])) >> 8));
        }
    }
}

// A tiled fill of Area from the cell (SX, SY, CW, CH) of SrcDC, cut at its right and bottom.
void TileCell(HDC DC, const TRect& Area, HDC SrcDC, int SX, int SY, int CW, int CH)
{
    // Tiles Area with the cell (SX, SY, CW, CH) of SrcDC, cut at Area's right and bottom.
    for (int Y = Area.Top; Y < Area.Bottom; Y += CH)
        for (int X = Area.Left; X < Area.Right; X += CW)
            BitBlt(DC, X, Y, std::min(CW, Area.Right - X), std::min(CH, Area.Bottom - Y), SrcDC, SX, SY, SRCCOPY);
}

void StretchCell(HDC DC, const TRect& Area, HDC SrcDC, int SX, int SY, int CW, int CH)
{
    if (Area.Width() <= 0 || Area.Height() <= 0)
        return;
    // COLORONCOLOR drops rows and columns when shrinking rather than mixing them.
    SetStretchBltMode(DC, COLORONCOLOR);
    StretchBlt(DC, Area.Left, Area.Top, Area.Width(), Area.Height(), SrcDC, SX, SY, CW, CH, SRCCOPY);
}

TRect Unpainted(const TRect& R)
{
    // An empty rectangle is answered as NothingLeft, so callers can test one value.
    return R.Width() > 0 && R.Height() > 0 ? R : NothingLeft;
}
}

TBitmap* ImageSource(const TkMaskData& Mask)
{
    // The mask's own bitmap, or else the manager's master bitmap holding all images.
    if (Mask.Bmp)
        return Mask.Bmp;
    return Mask.Manager ? Mask.Manager->MasterBitmap() : nullptr;
}

bool PaintableImage(const TkMaskData& Mask)
{
    // Only mask types 0 and 1, with a non-empty cell rectangle and a source bitmap, are painted.
    return Mask.ImageCount >= 1 && (Mask.MaskType == 0 || Mask.MaskType == 1) && Mask.R.Right > Mask.R.Left &&
           Mask.R.Bottom > Mask.R.Top && ImageSource(Mask);
}

// Blends SrcRect of Src into Dst. A 32-bit source blends by its alpha. A 24-bit source holds its
// mask in its lower half: mask 255 keeps the destination, and 0 takes the source. Key pixels are
// passed over only when CI is ready; with UpdateCorners they take the background from CI.
void CopyMaskedRect(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, TBitmap* Src, const TskCacheInfo& CI,
                    bool UpdateCorners)
{
    if (!Is24(Dst) || !Is24Or32(Src))
        return;
    const bool Wide = Src->PixelFormat() == pf32bit;
    const int MaskShift = Wide ? 0 : Src->Height() / 2;
    TskCopyArea Area = PairArea(DstRect, SrcRect);
    // The source height less the mask half is what may be read as picture, so mask rows always
    // exist.
    if (!Area.Clip(Dst->Width(), Dst->Height(), Src->Width(), Src->Height() - MaskShift))
        return;
    TskCacheReader Background;
    if (CI.Ready && UpdateCorners)
        Background.Bind(CI);
    const int Step = Wide ? 4 : 3;
    for (int Row = 0; Row < Area.Height; ++Row) {
        const uint8_t* S = PixelRow(Src, Area.SrcY + Row) + Step * Area.SrcX;
        const uint8_t* M = PixelRow(Src, Area.SrcY + Row + MaskShift) + Step * Area.SrcX;
        uint8_t* D = PixelRow(Dst, Area.DstY + Row) + 3 * Area.DstX;
        for (int Column = 0; Column < Area.Width; ++Column, S += Step, M += Step, D += 3) {
            if (CI.Ready && IsKeyOf(S, Step)) {
                if (UpdateCorners)
                    Background.Read(Area.DstX + Column, Area.DstY + Row, D);
                continue;
            }
            for (int I = 0; I < 3; ++I)
                D[I] = Wide ? static_cast<uint8_t>(((S[I] - D[I]) * S[3] + D[I] * 256) >> 8)
                            : static_cast<uint8_t>(((D[I] - S[I]) * M[I] + S[I] * 256) >> 8);
        }
    }
}

void CopyTransRectWithBg(TBitmap* Dst, TBitmap* Src, int X, int Y, const TRect& SrcRect, TColor KeyColor,
                         const TskCacheInfo& CI, bool UpdateCorners)
{
    if (!Is24Or32(Dst) || !Is24Or32(Src))
        return;
    TskCacheReader Background;
    // Key pixels keep the destination when CI is ready, and are filled otherwise. With
    // UpdateCorners and a ready cache image, they show the cache. When the cache is Dst itself,
    // the pixels already show it and are kept.
    TskKeyShow Show = CI.Ready ? ksKeep : ksFill;
    if (UpdateCorners && CI.Ready && CI.Bmp) {
        // A cache image not 24-bit stops the whole copy.
        if (!Is24(CI.Bmp))
            return;
        Background.Bind(CI);
        Show = CI.Bmp == Dst ? ksKeep : ksBackdrop;
    } else {
        // Without a cache image, the backdrop is only the fill colour.
        Background.Bind(TskCacheInfo{nullptr, 0, 0, CI.FillColor, false});
    }
    uint8_t Key[3];
    PutColorBgr(Key, KeyColor);
    CopyKeyedPixels(PixelViewOf(Dst), PixelViewOf(Src), InclusiveArea(X, Y, SrcRect), Key, true, Show,
                    Background.Backdrop());
}

// The cache info is not read: key pixels keep the destination.
void CopyTransRect(TBitmap* Dst, TBitmap* Src, int X, int Y, const TRect& SrcRect, TColor TransColor,
                   const TskCacheInfo&)
{
    uint8_t Key[3];
    PutColorBgr(Key, TransColor);
    CopyKeyedPixels(PixelViewOf(Dst), PixelViewOf(Src), InclusiveArea(X, Y, SrcRect), Key, false, ksKeep,
                    TskBackdrop());
}

// Works on a 32-bit copy of Src, so the tint never changes Src. Key pixels take the background
// when UseBackground is set and are left alone otherwise.
void BlendAlphaRect(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, TBitmap* Src, const TskCacheInfo& CI,
                    bool UseBackground, TColor TintColor, int Blend, bool Reflected)
{
    if (!Is24(Dst) || !Src || Src->Empty())
        return;
    std::unique_ptr<TBitmap, TObjectDeleter> Copy(New<TBitmap>());
    Copy->Assign(Src);
    Copy->SetPixelFormat(pf32bit);
    if (TintColor != clNone)
        TintPixels(Copy.get(), SrcRect, TintColor);
    TskCopyArea Area = PairArea(DstRect, SrcRect);
    if (!Area.Clip(Dst->Width(), Dst->Height(), Copy->Width(), Copy->Height()))
        return;
    TskCacheReader Background;
    if (UseBackground)
        Background.Bind(CI);
    ForEachCopied(Dst, Copy.get(), Area, [&](const uint8_t* S, uint8_t* D, int Column, int Row) {
        if (IsKeyPixel32(S)) {
            if (UseBackground)
                Background.Read(Column, Row, D);
            return;
        }
        // For example, with S 255, D 0 and A 255, the result is 254. With Blend 40, A is 153 and
        // the result is 152.
        const int A = Blend > 0 ? (100 - Blend) * S[3] / 100 : S[3];
        for (int I = 0; I < 3; ++I)
            D[I] = static_cast<uint8_t>(D[I] + (((S[I] - D[I]) * A) >> 8));
    });
    if (Reflected)
        MirrorUnder(Area, SrcRect, Dst, Copy.get(), Blend);
}

// CellRect holds the picture in its top half and the mask in its bottom half, so only half its
// height is drawn. Mask 255 keeps the destination. Key pixels take the cache, or else the fill
// colour, unless it is TransparentColor.
void DrawMaskedTexturePiece(const TRect& DstRect, const TRect& CellRect, TBitmap* Dst, const TskCacheInfo& CI,
                            const TkMaskData& Mask)
{
    TBitmap* Src = ImageSource(Mask);
    if (!Is24(Dst) || !Is24(Src))
        return;
    const int MaskShift = CellRect.Height() / 2;
    if (MaskShift <= 0)
        return;
    TskCopyArea Area = PairArea(DstRect, CellRect);
    Area.Height = std::min(Area.Height, MaskShift);
    if (!Area.Clip(Dst->Width(), Dst->Height(), Src->Width(), Src->Height() - MaskShift))
        return;
    TskCacheReader Background;
    // A cache image that cannot be bound ends the piece unpainted.
    if (CI.Ready && !Background.Bind(CI) && CI.Bmp)
        return;
    for (int Row = 0; Row < Area.Height; ++Row) {
        const uint8_t* S = PixelRow(Src, Area.SrcY + Row) + 3 * Area.SrcX;
        const uint8_t* M = PixelRow(Src, Area.SrcY + Row + MaskShift) + 3 * Area.SrcX;
        uint8_t* D = PixelRow(Dst, Area.DstY + Row) + 3 * Area.DstX;
        for (int Column = 0; Column < Area.Width; ++Column, S += 3, M += 3, D += 3) {
            if (!IsKeyPixel24(S)) {
                for (int I = 0; I < 3; ++I)
                    D[I] = static_cast<uint8_t>(((D[I] - S[I]) * M[I] + S[I] * 256) >> 8);
            } else if (CI.Ready) {
                Background.Read(Area.DstX + Column, Area.DstY + Row, D);
            } else if (CI.FillColor != TransparentColor) {
                PutColorBgr(D, CI.FillColor);
            }
        }
    }
}

// R is in and out: on return it holds what is left unpainted, NothingLeft when nothing is. Early
// returns leave R unchanged. A texture bitmap, when given, tiles all of R.
void PaintTexture(TCanvas* Canvas, TRect& R, TBitmap* Texture, const TkMaskData& Mask, uint8_t FillMode)
{
    if (!Canvas)
        return;
    if (Texture && !Texture->Empty()) {
        TileGraphic(Canvas, R, Texture);
        R = NothingLeft;
        return;
    }
    if (!PaintableImage(Mask))
        return;
    const int CW = MaskCellWidth(Mask);
    const int CH = MaskCellHeight(Mask);
    if (CW <= 0 || CH <= 0)
        return;
    HDC DC = Canvas->Handle();
    HDC SrcDC = ImageSource(Mask)->Canvas()->Handle();
    const int SX = Mask.R.Left;
    const int SY = Mask.R.Top;
    const int RowBottom = std::min(R.Bottom, R.Top + CH);
    const int ColumnRight = std::min(R.Right, R.Left + CW);
    switch (FillMode) {
    // Modes: 0 tiles and 1 stretches the whole of R. 2 and 4 paint one cell-high row at the top,
    // and 3 and 5 one cell-wide column at the left. 6 and 7 tile a row at the bottom or a column
    // at the right. For example, mode 2 with R 0,0,100,50 and CH 20 paints rows 0..20 and leaves
    // 0,20,100,50.
    case 0:
        TileCell(DC, R, SrcDC, SX, SY, CW, CH);
        R = NothingLeft;
        break;
    case 1:
        StretchCell(DC, R, SrcDC, SX, SY, CW, CH);
        R = NothingLeft;
        break;
    case 2:
        TileCell(DC, Rect(R.Left, R.Top, R.Right, RowBottom), SrcDC, SX, SY, CW, CH);
        R = Unpainted(Rect(R.Left, RowBottom, R.Right, R.Bottom));
        break;
    case 3:
        TileCell(DC, Rect(R.Left, R.Top, ColumnRight, R.Bottom), SrcDC, SX, SY, CW, CH);
        R = Unpainted(Rect(ColumnRight, R.Top, R.Right, R.Bottom));
        break;
    case 4:
        StretchCell(DC, Rect(R.Left, R.Top, R.Right, RowBottom), SrcDC, SX, SY, CW, CH);
        R = Unpainted(Rect(R.Left, RowBottom, R.Right, R.Bottom));
        break;
    case 5:
        StretchCell(DC, Rect(R.Left, R.Top, ColumnRight, R.Bottom), SrcDC, SX, SY, CW, CH);
        R = Unpainted(Rect(ColumnRight, R.Top, R.Right, R.Bottom));
        break;
    case 6: {
        const int RowTop = std::max(R.Top, R.Bottom - CH);
        TileCell(DC, Rect(R.Left, RowTop, R.Right, R.Bottom), SrcDC, SX, SY, CW, CH);
        R = Unpainted(Rect(R.Left, R.Top, R.Right, RowTop));
        break;
    }
    case 7: {
        const int ColumnLeft = std::max(R.Left, R.Right - CW);
        TileCell(DC, Rect(ColumnLeft, R.Top, R.Right, R.Bottom), SrcDC, SX, SY, CW, CH);
        R = Unpainted(Rect(R.Left, R.Top, ColumnLeft, R.Bottom));
        break;
    }
    case 10: {
        // Only whole cell heights are tiled down, though R is then reported all painted. For
        // example, height 50 with CH 20 tiles rows up to 40.
        const int WholeBottom = R.Top + R.Height() / CH * CH;
        TileCell(DC, Rect(R.Left, R.Top, R.Right, WholeBottom), SrcDC, SX, SY, CW, CH);
        R = NothingLeft;
        break;
    }
    default:
        // Any other mode tiles all of R, and hands back the rightmost cell-wide column as the part
        // left.
        TileCell(DC, R, SrcDC, SX, SY, CW, CH);
        R = Unpainted(Rect(std::max(R.Left, R.Right - CW), R.Top, R.Right, R.Bottom));
        break;
    }
}

void PaintTextureMasked(TBitmap* Bmp, TRect& R, const TskCacheInfo& CI, const TkMaskData& Mask, uint8_t FillMode)
{
    // Only modes 0 and 10 are painted; for any other, R stays unchanged.
    if (!Is24(Bmp) || !PaintableImage(Mask) || (FillMode != 0 && FillMode != 10))
        return;
    const int CW = MaskCellWidth(Mask);
    // CH is the picture's height; the mask fills the rows below it, so the cell is 2 * CH high.
    const int CH = (Mask.R.Bottom - Mask.R.Top) / 2;
    if (CW <= 0 || CH <= 0)
        return;
    const TRect Cell = Bounds(Mask.R.Left, Mask.R.Top, CW, 2 * CH);
    const bool Whole = FillMode == 10;
    // Mode 10 tiles whole cells only. For example, R 0,0,50,30 with CW 20 and CH 20 tiles up to
    // column 40 and row 20. It leaves the strip 40..50 at full height and the strip 0..40 by rows
    // 20..30.
    const int Right = Whole ? R.Left + R.Width() / CW * CW : R.Right;
    const int Bottom = Whole ? R.Top + R.Height() / CH * CH : R.Bottom;
    for (int Y = R.Top; Y < Bottom; Y += CH)
        for (int X = R.Left; X < Right; X += CW)
            DrawMaskedTexturePiece(Rect(X, Y, std::min(X + CW, Right), std::min(Y + CH, Bottom)), Cell, Bmp, CI, Mask);
    if (Whole) {
        const TRect Rest[2] = {Rect(Right, R.Top, R.Right, R.Bottom), Rect(R.Left, Bottom, Right, R.Bottom)};
        for (const TRect& Part : Rest) {
            if (Part.Width() <= 0 || Part.Height() <= 0)
                continue;
            // The key colour as a fill colour means none: the rest then stays as it was
            // rather than turning the key colour itself.
            if (CI.Ready && CI.Bmp)
                BitBlt(Bmp->Canvas()->Handle(), Part.Left, Part.Top, Part.Width(), Part.Height(),
                       CI.Bmp->Canvas()->Handle(), Part.Left + CI.X, Part.Top + CI.Y, SRCCOPY);
            else if (CI.FillColor != TransparentColor)
                FillDC(Bmp->Canvas()->Handle(), Part, CI.FillColor);
        }
    }
    R = NothingLeft;
}

namespace {
// The values of a section that a background paints, normal or hot.
struct TSectionLook {
    // The plain colour, painted alone or blended over the texture and gradient.
    TColor Color = 0;
    // 0..100: how much of the parent shows through.
    int Transparency = 0;
    int ImagePercent = 0;
    int GradientPercent = 0;
    // Read only for being empty, which means the colour stands in for the gradient.
    const std::string* GradientText = nullptr;
    const TkGradArray* Gradient = nullptr;
    int ImageIndex = -1;      // a texture of the image list
    // Used only when no image-list texture was found.
    int PatternIndex = -1;    // else a picture texture
};

// A skin's share outside 0..100 is held to it: a negative one would wrap when it becomes
// a blend level of one byte.
int Percent(int Value)
{
    return std::clamp(Value, 0, 100);
}

TSectionLook LookOf(const TkGeneralData& Section, int State)
{
    // A non-zero State takes every hot value.
    TSectionLook Look;
    const bool Hot = State != 0;
    Look.Color = Hot ? Section.HotColor : Section.Color;
    Look.Transparency = Percent(Hot ? Section.HotTransparency : Section.Transparency);
    Look.ImagePercent = Percent(Hot ? Section.HotImagePercent : Section.ImagePercent);
    Look.GradientPercent = Percent(Hot ? Section.HotGradientPercent : Section.GradientPercent);
    Look.GradientText = Hot ? &Section.HotGradientData : &Section.GradientData;
    Look.Gradient = Hot ? &Section.HotGradientArray : &Section.GradientArray;
    // A fully transparent look asks for no texture or gradient of its own.
    if (Look.Transparency == 100)
        Look.ImagePercent = Look.GradientPercent = 0;
    return Look;
}

bool HasMaskRows(const TkSkinManager* Manager, int Index)
{
    // Mask type 1: the picture lies above its mask rows.
    return Manager->IsValidImgIndex(Index) && Manager->Images()[static_cast<size_t>(Index)].MaskType == 1;
}

void FillArea(TBitmap* Bmp, const TRect& R, TColor Color)
{
    FillDC(Bmp->Canvas()->Handle(), R, Color);
}

// The section's own background into T of Bmp. A texture and gradient share above a hundred
// keeps what they painted, or (KeepOverHundred false) is covered by the colour.
void PaintOwnBackground(TBitmap* Bmp, const TRect& T, const TSectionLook& Look, const TskCacheInfo& CI,
                        TkSkinManager* Manager, bool KeepOverHundred)
{
    // First paints the texture (an image-list texture, else a pattern picture), filling any part
    // the texture leaves with the colour. Then it lays the gradient over the texture with weight
    // ImagePercent * 255 / 100, or alone. Last it lays the colour by the two shares' sum. For
    // example, image 30 and gradient 40 sum to 70, and the colour is blended with 70.
    bool Textured = false;
    if (Look.ImagePercent > 0) {
        if (Manager->IsValidImgIndex(Look.ImageIndex)) {
            const TkMaskData& Texture = Manager->Images()[static_cast<size_t>(Look.ImageIndex)];
            TRect Left = T;
            if (Texture.MaskType == 1)
                PaintTextureMasked(Bmp, Left, CI, Texture, static_cast<uint8_t>(Texture.DrawMode));
            else
                PaintTexture(Bmp->Canvas(), Left, nullptr, Texture, static_cast<uint8_t>(Texture.DrawMode));
            if (Left != NothingLeft)
                FillArea(Bmp, Left, Look.Color);
            Textured = true;
        } else if (Look.PatternIndex >= 0) {
            TileGraphic(Bmp->Canvas(), T, Manager->Patterns()[static_cast<size_t>(Look.PatternIndex)].Img);
            Textured = true;
        }
    }
    if (Look.GradientPercent > 0) {
        auto PaintGradient = [&](TBitmap* Target, const TRect& Area) {
            if (Look.GradientText->empty())
                FillArea(Target, Area, Look.Color);
            else
                PaintGrad(Target, Area, *Look.Gradient, 0);
        };
        if (Textured) {
            std::unique_ptr<TBitmap, TObjectDeleter> Work(CreateBmp24(T.Width(), T.Height()));
            PaintGradient(Work.get(), Rect(0, 0, T.Width(), T.Height()));
            const auto A = static_cast<uint8_t>(std::min(255, Look.ImagePercent * 255 / 100));
            SumBitmapRect(Bmp, Work.get(), A, Rect(0, 0, T.Width(), T.Height()), T.TopLeft());
        } else {
            PaintGradient(Bmp, T);
        }
    }
    const int Sum = Look.GradientPercent + Look.ImagePercent;
    // A sum of 0 is the colour alone, covering all that was painted.
    if (Sum == 0 || (!KeepOverHundred && Sum > 100)) {
        // A fully transparent section painted without its parent's image shows the parent's
        // colour; a partly transparent one paints its own colour, which is then blended.
        const bool UseFill = !KeepOverHundred && !CI.Ready && Look.Transparency == 100;
        // Without a cache image, a fully transparent section takes the parent's fill colour.
        FillArea(Bmp, T, UseFill ? CI.FillColor : Look.Color);
    } else if (Sum < 100) {
        BlendRectWithColor(Bmp, T, static_cast<uint8_t>(Sum), Look.Color);
    }
}

// The parent's background under R: CI's image, or its fill colour.
void PaintParentUnder(TBitmap* Bmp, const TRect& R, const TskCacheInfo& CI, TPoint Offset)
{
    // The parent's background under R comes from CI's image at the offset, or from its fill colour
    // when CI is not ready.
    if (!CI.Ready) {
        FillArea(Bmp, R, CI.FillColor);
        return;
    }
    // When the target is the cache image itself, the parent's pixels are already there.
    if (!CI.Bmp || CI.Bmp == Bmp)
        return;
    BitBlt(Bmp->Canvas()->Handle(), R.Left, R.Top, R.Width(), R.Height(), CI.Bmp->Canvas()->Handle(),
           CI.X + Offset.X, CI.Y + Offset.Y, SRCCOPY);
}

void PaintBlendedOverParent(TBitmap* Bmp, const TRect& R, const TSectionLook& Look, const TskCacheInfo& CI,
                            TPoint Offset, TkSkinManager* Manager, bool KeepOverHundred)
{
    // The section's look is painted whole into a work bitmap and the parent's under R in Bmp. The
    // work bitmap is then summed over with Transparency * 255 / 100, so Transparency 40 gives 102.
    std::unique_ptr<TBitmap, TObjectDeleter> Work(CreateBmp24(R.Width(), R.Height()));
    PaintOwnBackground(Work.get(), Rect(0, 0, R.Width(), R.Height()), Look, CI, Manager, KeepOverHundred);
    PaintParentUnder(Bmp, R, CI, Offset);
    const auto A = static_cast<uint8_t>(std::min(255, Look.Transparency * 255 / 100));
    SumBitmapRect(Bmp, Work.get(), A, Rect(0, 0, R.Width(), R.Height()), R.TopLeft());
}

TkSkinManager* ManagerOr(TkSkinManager* Manager)
{
    return Manager ? Manager : DefaultSkinManager;
}

bool FitsInside(const TBitmap* Bmp, const TRect& R)
{
    return Bmp && R.Width() > 0 && R.Height() > 0 && R.Left >= 0 && R.Top >= 0 && R.Right <= Bmp->Width() &&
           R.Bottom <= Bmp->Height();
}

void PaintCornerImages(TBitmap* Bmp, const TRect& R, const TkGeneralData& Section, TkSkinManager* Manager, int State)
{
    // The order is top-left, top-right, bottom-left, bottom-right: even corners sit at the left
    // and the first two at the top.
    const int Indexes[4] = {Section.ImgTL, Section.ImgTR, Section.ImgBL, Section.ImgBR};
    for (int Corner = 0; Corner < 4; ++Corner) {
        if (!Manager->IsValidImgIndex(Indexes[Corner]))
            continue;
        const TkMaskData& Image = Manager->Images()[static_cast<size_t>(Indexes[Corner])];
        if (!PaintableImage(Image))
            continue;
        // For example, R 0..100 with a top-right cell 8 wide puts the image at column 92.
        const int X = Corner % 2 == 0 ? R.Left : R.Right - MaskCellWidth(Image);
        const int Y = Corner < 2 ? R.Top : R.Bottom - MaskCellHeight(Image);
        // The bitmap is its own cache, so the glyph's clear pixels show what is already there.
        PaintGlyphMask(Bmp, Point(X, Y), State, 1, Image, MakeCacheInfo(Bmp, 0, 0));
    }
}

// A copy moved by Offset, so reads at Bmp's coordinates meet the matching place of the parent's
// image.
TskCacheInfo MovedBy(TskCacheInfo CI, TPoint Offset)
{
    CI.X += Offset.X;
    CI.Y += Offset.Y;
    return CI;
}

void PaintBorderImage(TBitmap* Bmp, const TRect& R, bool FillCenter, const TskCacheInfo& CI, TkSkinManager* Manager,
                      int Index, int State, bool UpdateCorners)
{
    if (Manager->IsValidImgIndex(Index))
        PaintSkinMask(Bmp, R, FillCenter, CI, Manager->Images()[static_cast<size_t>(Index)], State, UpdateCorners);
}

bool MaskedTenAt(const TkSkinManager* Manager, int Index)
{
    return HasMaskRows(Manager, Index) && Manager->Images()[static_cast<size_t>(Index)].DrawMode == 10;
}
}

// Paints a section's background by its transparency: its own look, the parent's background, or a
// blend of both. A custom colour replaces the whole look with a plain fill. Without a manager, or
// with an invalid index, a bitmap that is not 24-bit or an empty R, nothing is painted.
void PaintSectionBg(int SkinIndex, const std::string& SectionName, const TskCacheInfo& CI, int State, const TRect& R,
                    TPoint Offset, TBitmap* Bmp, TkSkinManager* Manager, int TextureIndex, int HotTextureIndex,
                    TColor CustomColor)
{
    Manager = ManagerOr(Manager);
    if (!Manager || !Manager->IsValidSkinIndex(SkinIndex) || !Is24(Bmp) || R.Width() <= 0 || R.Height() <= 0)
        return;
    const TkGeneralData& Section = Manager->Sections()[static_cast<size_t>(SkinIndex)];
    TSectionLook Look;
    if (CustomColor != TransparentColor) {
        Look.Color = CustomColor;
    } else {
        Look = LookOf(Section, State);
        if (Look.ImagePercent > 0) {
            // An explicit texture index wins, unless it is a masked image. Without one, the image
            // is looked up by the section's PATTERN or HOTPATTERN name, then as a pattern picture.
            int Index = State != 0 ? HotTextureIndex : TextureIndex;
            if (Index < 0)
                Index = Manager->GetMaskIndex(SkinIndex, SectionName, State != 0 ? "HOTPATTERN" : "PATTERN");
            else if (HasMaskRows(Manager, Index))
                Index = -1;
            Look.ImageIndex = Manager->IsValidImgIndex(Index) ? Index : -1;
            if (Look.ImageIndex < 0)
                Look.PatternIndex =
                    Manager->GetPatternIndex(SkinIndex, SectionName, State != 0 ? "HOTPATTERN" : "PATTERN");
        }
    }
    // Without any parent background, not even a fill colour, the section's own look is painted
    // whatever its transparency.
    if (!CI.Ready && CI.FillColor == TransparentColor) {
        PaintOwnBackground(Bmp, R, Look, CI, Manager, true);
    } else if (Look.Transparency == 0) {
        PaintOwnBackground(Bmp, R, Look, CI, Manager, true);
    } else if (Look.Transparency == 100) {
        PaintParentUnder(Bmp, R, CI, Offset);
    } else {
        PaintBlendedOverParent(Bmp, R, Look, CI, Offset, Manager, true);
    }
    // A custom colour is a plain fill: no mode-10 texture is laid over it either.
    if (State != 0 || CustomColor != TransparentColor)
        return;
    // The normal texture index is tried first, then the hot one.
    const int Overlay = MaskedTenAt(Manager, TextureIndex) ? TextureIndex
                        : MaskedTenAt(Manager, HotTextureIndex) ? HotTextureIndex
                                                                 : -1;
    if (Overlay >= 0) {
        TRect Area = R;
        PaintTextureMasked(Bmp, Area, MovedBy(CI, Offset), Manager->Images()[static_cast<size_t>(Overlay)], 10);
    }
}

void PaintControlBg(TkCommonData* SkinData, const TskCacheInfo& CI, int State, const TRect& R, TPoint Offset,
                    TBitmap* Bmp)
{
    if (!SkinData)
        return;
    TColor Custom = TransparentColor;
    // A control with a custom colour is painted in its own resolved colour, with no texture or
    // gradient.
    if (SkinData->CustomColor() && SkinData->OwnerControl)
        Custom = ColorToRGB(SkinData->OwnerControl->Color());
    PaintSectionBg(SkinData->SkinIndex, SkinData->SkinSection(), CI, State, R, Offset, Bmp, SkinData->GetSkinManager(),
                   SkinData->TextureIndex, SkinData->HotTextureIndex, Custom);
}

// Unlike PaintSectionBg: only the given indexes are used, with no lookup by name, no pattern
// pictures and no overlay. A sum of shares over 100 is covered by the colour. Without a ready
// cache, the section's own look is painted whatever its transparency.
void PaintSectionBgEx(int SkinIndex, int TextureIndex, int HotTextureIndex, const std::string&, const TskCacheInfo& CI,
                      int State, const TRect& R, TPoint Offset, TBitmap* Bmp, TkSkinManager* Manager)
{
    Manager = ManagerOr(Manager);
    if (!Manager || !Manager->IsValidSkinIndex(SkinIndex) || !Is24(Bmp) || R.Width() <= 0 || R.Height() <= 0)
        return;
    TSectionLook Look = LookOf(Manager->Sections()[static_cast<size_t>(SkinIndex)], State);
    const int Index = State != 0 ? HotTextureIndex : TextureIndex;
    Look.ImageIndex = Manager->IsValidImgIndex(Index) ? Index : -1;
    if (!CI.Ready || Look.Transparency == 0)
        PaintOwnBackground(Bmp, R, Look, CI, Manager, false);
    else if (Look.Transparency == 100)
        PaintParentUnder(Bmp, R, CI, Offset);
    else
        PaintBlendedOverParent(Bmp, R, Look, CI, Offset, Manager, false);
}

// Background, then corner images, then the border mask over both. R must lie inside Bmp.
void PaintSkinItem(int SkinIndex, const std::string& SectionName, const TskCacheInfo& CI, bool FillCenter, int State,
                   const TRect& R, TPoint Offset, TBitmap* Bmp, TkSkinManager* Manager, int TextureIndex,
                   int HotTextureIndex)
{
    Manager = ManagerOr(Manager);
    if (!FitsInside(Bmp, R) || !Manager || !Manager->IsValidSkinIndex(SkinIndex))
        return;
    const TkGeneralData& Section = Manager->Sections()[static_cast<size_t>(SkinIndex)];
    PaintSectionBg(SkinIndex, SectionName, CI, State, R, Offset, Bmp, Manager, TextureIndex, HotTextureIndex,
                   TransparentColor);
    PaintCornerImages(Bmp, R, Section, Manager, State);
    PaintBorderImage(Bmp, R, FillCenter, MovedBy(CI, Offset), Manager, Section.BorderIndex, State, true);
}

void PaintSkinItemToDC(int SkinIndex, const std::string& SectionName, const TskCacheInfo& CI, bool FillCenter,
                       int State, const TRect& R, TPoint Offset, HDC DC, TkSkinManager* Manager)
{
    // R must start at 0 or beyond. The item is painted at 0,0 of a work bitmap, then copied to R
    // of DC.
    if (!DC || R.Left < 0 || R.Top < 0 || R.Width() <= 0 || R.Height() <= 0)
        return;
    std::unique_ptr<TBitmap, TObjectDeleter> Work(CreateBmp24(R.Width(), R.Height()));
    PaintSkinItem(SkinIndex, SectionName, CI, FillCenter, State, Rect(0, 0, R.Width(), R.Height()), Offset, Work.get(),
                  Manager, -1, -1);
    const int Saved = SaveDC(DC);
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Work->Canvas()->Handle(), 0, 0, SRCCOPY);
    RestoreDC(DC, Saved);
}

void PaintSkinItemEx(int SkinIndex, int BorderIndex, int TextureIndex, int HotTextureIndex,
                     const std::string& SectionName, TskCacheInfo& CI, bool FillCenter, int State, const TRect& R,
                     TPoint Offset, TBitmap* Bmp, TkSkinManager* Manager)
{
    Manager = ManagerOr(Manager);
    if (!FitsInside(Bmp, R) || !Manager || !Manager->IsValidSkinIndex(SkinIndex))
        return;
    PaintSectionBgEx(SkinIndex, TextureIndex, HotTextureIndex, SectionName, CI, State, R, Offset, Bmp, Manager);
    PaintBorderImage(Bmp, R, FillCenter, MovedBy(CI, Offset), Manager, BorderIndex, State, true);
}

// Tries SectionName, then FallbackName, and answers the index found (invalid when neither exists),
// painting only with a valid index and a bitmap. With SrcDC, the bitmap first receives the DC's
// pixels at P and serves as its own cache, so the section's clear parts show them.
int PaintSectionByName(TBitmap* Bmp, const std::string& SectionName, const std::string& FallbackName, int State,
                       TkSkinManager* Manager, TPoint P, TColor FillColor, HDC SrcDC)
{
    Manager = ManagerOr(Manager);
    if (!Manager)
        return -1;
    std::string Name = SectionName;
    int Index = Manager->GetSkinIndex(Name);
    if (!Manager->IsValidSkinIndex(Index)) {
        Name = FallbackName;
        Index = Manager->GetSkinIndex(Name);
    }
    if (!Manager->IsValidSkinIndex(Index) || !Bmp)
        return Index;
    TskCacheInfo CI{nullptr, 0, 0, FillColor, false};
    if (SrcDC) {
        BitBlt(Bmp->Canvas()->Handle(), 0, 0, Bmp->Width(), Bmp->Height(), SrcDC, P.X, P.Y, SRCCOPY);
        CI = MakeCacheInfo(Bmp, 0, 0);
    }
    PaintSkinItem(Index, Name, CI, true, State, Rect(0, 0, Bmp->Width(), Bmp->Height()), Point(0, 0), Bmp, Manager, -1,
                  -1);
    return Index;
}

void PaintControlItem(TkCommonData* SkinData, TskCacheInfo& CI, bool FillCenter, int State, const TRect& R,
                      TPoint Offset, TBitmap* Bmp, bool UpdateCorners)
{
    TkSkinManager* Manager = SkinData ? SkinData->GetSkinManager() : nullptr;
    if (!FitsInside(Bmp, R) || !Manager || !Manager->IsValidSkinIndex(SkinData->SkinIndex))
        return;
    PaintControlBg(SkinData, CI, State, R, Offset, Bmp);
    if (Manager->IsValidImgIndex(SkinData->BorderIndex)) {
        const TkMaskData& Border = Manager->Images()[static_cast<size_t>(SkinData->BorderIndex)];
        // A border for hot states only is left out in state 0.
        if (State != 0 || !(Border.DrawMode & dmHotStatesOnly))
            PaintSkinMask(Bmp, R, FillCenter, MovedBy(CI, Offset), Border, State, UpdateCorners);
    }
    PaintCornerImages(Bmp, R, Manager->Sections()[static_cast<size_t>(SkinData->SkinIndex)], Manager, State);
}

// Answers false when the owner control was freed while the parent answered; nothing more is
// touched then.
bool PaintControlItemOnParent(TkCommonData* SkinData, TWinControl* Parent, bool FillCenter, int State, const TRect& R,
                              TPoint Offset, TBitmap* Bmp, bool UpdateCorners)
{
    TControl* Owner = SkinData ? SkinData->OwnerControl : nullptr;
    std::optional<TLifeFlag::TWatch> Alive;
    if (Owner)
        Alive = Owner->LifeWatch();
    TskBackgroundInfo Info;
    GetBgInfo(Info, Parent, false);
    if (Alive && !(*Alive)())
        return false;
    TskCacheInfo CI = BgInfoToCacheInfo(Info);
    PaintControlItem(SkinData, CI, FillCenter, State, R, Offset, Bmp, UpdateCorners);
    return true;
}

namespace {
// A border pixel the window leaves out: the key colour of a 24-bit image; in a 32-bit one
// (every PNG of a skin) alpha 0, whatever its colour, since nothing of the border shows
// there. A PNG's clear pixels are seldom the key colour, and its clear white ones are
// loaded as black; a pixel only partly clear is painted, so the window keeps it.
bool CutFromWindow(const uint8_t* P, int Step)
{
    return Step == 4 ? P[3] == 0 : IsKeyPixel24(P);
}
}

// Adds a one-pixel-high rectangle for each run of cut pixels in the image's top WT rows or bottom
// WB rows, within the left WL and right WR columns of the cell. Right runs are moved by Width - CW
// to the control's right edge. For example, CW 30, Width 200 and WR 5 put cell columns 25..30 at
// 195..200.
void AddMaskRegionParts(TAOR& Rects, int Width, const TkMaskData& Mask, int Y, bool Bottom)
{
    TBitmap* Src = ImageSource(Mask);
    if (!Mask.Manager || !PaintableImage(Mask) || !Is24Or32(Src))
        return;
    const int Step = BytesPerPixel(Src);
    const int CW = MaskCellWidth(Mask);
    const int CH = MaskCellHeight(Mask);
    const int FirstRow = Bottom ? CH - Mask.WB : 0;
    const int Rows = Bottom ? Mask.WB : Mask.WT;
    if (FirstRow < 0 || Rows > CH)
        return;
    auto ScanRuns = [&](const uint8_t* Line, int Row, int From, int To, int Shift) {
        int Run = -1;
        for (int X = From; X <= To; ++X) {
            // At X == To the pixel counts as kept, which closes a run reaching the end.
            const bool Key = X < To && CutFromWindow(Line + Step * (Mask.R.Left + X), Step);
            if (Key && Run < 0)
                Run = X;
            if (!Key && Run >= 0) {
                Rects.push_back(Rect(Run + Shift, Y + Row, X + Shift, Y + Row + 1));
                Run = -1;
            }
        }
    };
    for (int Row = 0; Row < Rows; ++Row) {
        const int SrcY = Mask.R.Top + FirstRow + Row;
        // A row outside the source ends the scan and drops the rows after it.
        if (SrcY < 0 || SrcY >= Src->Height())
            return;
        const uint8_t* Line = PixelRow(Src, SrcY);
        const int Left = std::clamp<int>(Mask.WL, 0, CW);
        const int RightFrom = std::clamp<int>(CW - Mask.WR, 0, CW);
        if (Mask.R.Left < 0 || Mask.R.Left + CW > Src->Width())
            return;
        ScanRuns(Line, Row, 0, Left, 0);
        ScanRuns(Line, Row, RightFrom, CW, Width - CW);
    }
}

namespace {
// R less its margins. A border image's margins wider than a small control, or negative
// ones of a skin, would give a client rectangle of negative size or one reaching over the
// border: the rectangle is kept inside R, of size 0 at least.
TRect InsetWithin(const TRect& R, int Left, int Top, int Right, int Bottom)
{
    // Counted in 64 bits: a border as wide as int reaches past its ends.
    auto Inset = [](int From, int By, int Limit, int Direction) {
        // A negative margin counts as 0; the move stops at Limit.
        const int64_t To = int64_t{From} + Direction * int64_t{std::max(By, 0)};
        return static_cast<int>(Direction > 0 ? std::min<int64_t>(To, Limit) : std::max<int64_t>(To, Limit));
    };
    TRect Inner;
    // For example, R 0,0,10,10 with margins of 8: Left becomes 8, and Right becomes max(10 - 8, 8)
    // = 8, so the width is 0.
    Inner.Left = std::max(R.Left, Inset(R.Left, Left, R.Right, 1));
    Inner.Top = std::max(R.Top, Inset(R.Top, Top, R.Bottom, 1));
    Inner.Right = Inset(R.Right, Right, Inner.Left, -1);
    Inner.Bottom = Inset(R.Bottom, Bottom, Inner.Top, -1);
    return Inner;
}
}

// Answers false only when the control was freed while its parent answered. Without a border image,
// plain colour strips BorderWidth wide are painted on DC and InnerR stays as the caller set it.
// With one, the border is built in the control's cache bitmap and InnerR comes back inside the
// border.
bool PaintControlBorder(HDC DC, const TRect& R, int BorderWidth, TkCommonData* SkinData, int State, TRect& InnerR)
{
    if (!SkinData)
        return true;
    const TColor Colour = SkinData->GetBgColor(State, nullptr);
    TControl* Control = SkinData->OwnerControl;
    TskBackgroundInfo Info;
    if (Control && Control->Parent()) {
        const TLifeFlag::TWatch Alive = Control->LifeWatch();
        GetBgInfo(Info, Control->Parent(), false);
        if (!Alive())
            return false;
        // The parent's offsets are moved to the control's place in it.
        Info.OffsetX += Control->Left();
        Info.OffsetY += Control->Top();
    }
    TkSkinManager* Manager = SkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidImgIndex(SkinData->BorderIndex)) {
        if (BorderWidth > 0)
            FillDCBorder(DC, R, BorderWidth, BorderWidth, BorderWidth, BorderWidth, Colour);
        return true;
    }
    const TkMaskData& Image = Manager->Images()[static_cast<size_t>(SkinData->BorderIndex)];
    // Sizing the cache makes its context anew: a DC that was the cache's is known now.
    const bool OntoCache = SkinData->CacheBmp && DC == SkinData->CacheBmp->Canvas()->Handle();
    InitCacheBmpOf(SkinData);
    TBitmap* Cache = SkinData->CacheBmp.get();
    const HDC CacheDC = Cache->Canvas()->Handle();
    // A masked border is laid over what lies behind: the parent's image or the colour strips of
    // the image's margins.
    if (Image.MaskType == 1) {
        if (Info.BgType == bgCachedImage && Info.Bmp)
            BitBlt(CacheDC, R.Left, R.Top, R.Width(), R.Height(), Info.Bmp->Canvas()->Handle(), Info.OffsetX + R.Left,
                   Info.OffsetY + R.Top, SRCCOPY);
        else
            FillDCBorder(CacheDC, R, Image.WL, Image.WT, Image.WR, Image.WB, Colour);
    }
    PaintSkinMask(Cache, R, false, BgInfoToCacheInfo(Info), Image, State, true);
    InnerR = InsetWithin(R, Image.WL, Image.WT, Image.WR, Image.WB);
    if (BorderWidth <= 0)
        return true;
    const int W = R.Width();
    const int H = R.Height();
    // The colour fills the part of BorderWidth deeper than the image's margin, each side held so
    // it cannot pass the opposite margin. For example, BorderWidth 4 and WL 2 give 2 columns of
    // colour on the left.
    const int Left = std::max(0, std::min(BorderWidth, W - Image.WR) - Image.WL);
    const int Top = std::max(0, std::min(BorderWidth, H - Image.WB) - Image.WT);
    const int Right = std::max(0, std::min(BorderWidth, W - Image.WL) - Image.WR);
    const int Bottom = std::max(0, std::min(BorderWidth, H - Image.WT) - Image.WB);
    FillDCBorder(Cache->Canvas()->Handle(), InnerR, Left, Top, Right, Bottom, Colour);
    InnerR = InsetWithin(R, BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    if (!OntoCache)
        BitBltBorderStrips(DC, R.Left, R.Top, W, H, Cache->Canvas()->Handle(), R.Left, R.Top, BorderWidth);
    return true;
}

bool PaintBorderAndFill(HDC DC, const TRect& R, TkCommonData* SkinData, TColor Fill)
{
    // SkinData is used before any check, so it must not be null. Inner starts as R and is narrowed
    // by PaintControlBorder when a border image is drawn.
    const int Border = SkinData->MaxBorderWidth();
    TRect Inner = R;
    if (Border > 0) {
        SkinData->InitCacheBmp();
        if (!PaintControlBorder(DC, R, Border, SkinData, 0, Inner))
            return false;
        // The border mask needed it only as a work bitmap.
        SkinData->CacheBmp->SetSize(0, 0);
    }
    FillDC(DC, Inner, Fill);
    return true;
}

namespace {
void DrawCanvasText(TCanvas* Canvas, const std::string& Text, TRect R, uint32_t Flags, TColor Color)
{
    Canvas->Font()->SetColor(Color);
    Canvas->DrawText(Text, R, Flags);
}

// The contour copies in the order left, top, right, bottom, then the text.
void DrawContouredText(TCanvas* Canvas, const std::string& Text, const TRect& R, uint32_t Flags,
                       const std::array<TColor, 5>& Colors)
{
    // Indexes 1..4 of Colors go with these shifts; a colour of -1 leaves that copy out.
    const TPoint Shifts[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int I = 0; I < 4; ++I) {
        if (Colors[static_cast<size_t>(I + 1)] == -1)
            continue;
        TRect Shifted = R;
        OffsetRect(Shifted, Shifts[I].X, Shifts[I].Y);
        DrawCanvasText(Canvas, Text, Shifted, Flags, Colors[static_cast<size_t>(I + 1)]);
    }
    DrawCanvasText(Canvas, Text, R, Flags, Colors[0]);
}

const TkGeneralData* ValidSection(TkSkinManager* Manager, int Index)
{
    return Manager && Manager->IsValidSkinIndex(Index) ? &Manager->Sections()[static_cast<size_t>(Index)] : nullptr;
}

// ControlKind values compared in CaptionSectionOf.
constexpr int ckCheckBoxKind = 32;
constexpr int ckRadioButtonKind = 33;
constexpr int ckOwnFontKind = 74;

// The section whose colours a control's caption takes.
int CaptionSectionOf(TkCommonData* SkinData, TkSkinManager* Manager, int State)
{
    // The section whose font colours a caption takes. Check boxes, radio buttons, the own-font
    // kind, and graphic controls on a parent using its font take the parent's colours when their
    // section is transparent at all. Any other control takes its own section.
    const int Own = SkinData->SkinIndex;
    const TkGeneralData* Section = ValidSection(Manager, Own);
    TControl* Control = SkinData->OwnerControl;
    if (!Section || !Control)
        return Own;
    const bool Graphic = dynamic_cast<TGraphicControl*>(Control) && Control->ParentFont() && Control->Parent();
    const int Kind = SkinData->ControlKind;
    if (Kind != ckCheckBoxKind && Kind != ckRadioButtonKind && Kind != ckOwnFontKind && !Graphic)
        return Own;
    const int Transparency = State != 0 ? Section->HotTransparency : Section->Transparency;
    return Transparency >= 1 ? GetFontIndexFromParent(Control, Own, Manager) : Own;
}
}

void WriteSectionTextEx(TCanvas* Canvas, const std::string& Text, bool Enabled, TRect R, uint32_t Flags, int SkinIndex,
                        int State, TkSkinManager* Manager)
{
    // The default manager is required even when Manager is given.
    if (!DefaultSkinManager || !Canvas || Text.empty())
        return;
    const TkGeneralData* Section = ValidSection(ManagerOr(Manager), SkinIndex);
    if (!Section)
        return;
    Canvas->Brush()->SetStyle(bsClear);
    if (!Enabled) {
        // A disabled caption is 40% of the first font colour and 60% of the section's colour, with
        // no contour.
        DrawCanvasText(Canvas, Text, R, Flags, BlendColors(Section->FontColor[0], Section->Color, 0.4));
        return;
    }
    DrawContouredText(Canvas, Text, R, Flags, State != 0 ? Section->HotFontColor : Section->FontColor);
}

void WriteSectionText(TCanvas* Canvas, const std::string& Text, bool Enabled, TRect R, uint32_t Flags, int SkinIndex,
                      int State, TkSkinManager* Manager)
{
    WriteSectionTextEx(Canvas, Text, Enabled, R, Flags, SkinIndex, State, Manager);
}

void WriteControlTextEx(TCanvas* Canvas, const std::string& Text, bool Enabled, TRect R, uint32_t Flags,
                        TkCommonData* SkinData, int State)
{
    if (!Canvas || !SkinData)
        return;
    // The canvas takes the owner's font first, so measuring and writing use it.
    if (SkinData->OwnerControl)
        Canvas->Font()->Assign(SkinData->OwnerControl->Font());
    if (State != 0 && SkinData->SkinSection() == "WEBBUTTON") {
        TFontStyles Style = Canvas->Font()->Style();
        Canvas->Font()->SetStyle(Style.Include(fsUnderline));
    }
    HDC DC = Canvas->Handle();
    const int Saved = SaveDC(DC);
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TkGeneralData* Section =
        Text.empty() ? nullptr : ValidSection(Manager, CaptionSectionOf(SkinData, Manager, State));
    // The section's colours of the letters and their contour copies, when it writes them.
    const std::array<TColor, 5>* Contour = Enabled && Section && !SkinData->CustomFont()
                                               ? (State != 0 ? &Section->HotFontColor : &Section->FontColor)
                                               : nullptr;
    // A contour copy lies one pixel past the letters: on a side where the text touches R (a
    // letter without bearing there, the text aligned to that side) that pixel is its own.
    const auto Reach = [&](size_t Side) { return Contour && (*Contour)[Side] != -1 ? 1 : 0; };
    // Indexes 1..4 are left, top, right, bottom, as DrawContouredText uses them.
    IntersectClipRect(DC, R.Left - Reach(1), R.Top - Reach(2), R.Right + Reach(3), R.Bottom + Reach(4));
    if (!Text.empty()) {
        Canvas->Brush()->SetStyle(bsClear);
        const TColor Current = Canvas->Font()->Color();
        if (Enabled) {
            // DT_NOCLIP lets the clip set above, not R, cut the letters and their contour.
            if (Contour)
                DrawContouredText(Canvas, Text, R, Flags | DT_NOCLIP, *Contour);
            else
                DrawCanvasText(Canvas, Text, R, Flags | DT_NOCLIP, Current);
        } else {
            const TColor Color =
                Section ? BlendColors(Section->FontColor[0], Manager->GetGlobalColor(), 0.4) : Current;
            // A failing draw of a disabled caption leaves the caption out; painting goes on.
            try {
                DrawCanvasText(Canvas, Text, R, Flags, Color);
            } catch (const Exception&) {
            }
        }
    }
    RestoreDC(Canvas->Handle(), Saved);
    // The context is back to its objects of before; the canvas selects its own again at its next use.
    Canvas->Refresh();
}

void WriteControlText(TCanvas* Canvas, const std::string& Text, bool Enabled, TRect R, uint32_t Flags,
                      TkCommonData* SkinData, int State)
{
    WriteControlTextEx(Canvas, Text, Enabled, R, Flags, SkinData, State);
}

uint32_t MirroredTextFlags(uint32_t Flags)
{
    // DT_LEFT is 0, so toggling DT_RIGHT swaps left and right alignment; centred text is
    // unchanged.
    return (Flags & DT_CENTER) ? Flags : Flags ^ DT_RIGHT;
}

namespace {
// The columns DrawText gives a line of text in R with Flags: from its left edge to its right.
struct TTextSpan {
    int Left;
    // Exclusive: the first column after the text.
    int Right;
};

constexpr uint32_t AlignmentFlags = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM;
constexpr uint32_t EllipsisFlags = DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS;

// Width and height DrawText needs for Text laid out in R's width with Flags, not aligned.
SIZE TextExtentIn(TCanvas* Canvas, const std::string& Text, const TRect& R, uint32_t Flags)
{
    RECT Needed{0, 0, R.Width(), 0};
    // Alignment flags are removed so the measured rectangle starts at 0.
    DrawTextA(Canvas->Handle(), Text.c_str(), static_cast<int>(Text.size()), &Needed,
              (Flags & ~AlignmentFlags) | DT_CALCRECT);
    return {Needed.right - Needed.left, Needed.bottom - Needed.top};
}

// A line Width wide placed in R as Flags align it. A text cut to fit with an ellipsis takes
// no more than R. A centred line's place is halved as DrawText halves it, towards 0, which
// differs for a rectangle reaching left of 0.
TTextSpan SpanIn(const TRect& R, uint32_t Flags, int Width)
{
    if (Flags & EllipsisFlags)
        Width = std::min(Width, R.Width());
    // For example, R -11..0 with width 4 centred gives -15 / 2 = -7, where halving downward would
    // give -8.
    const int Left = (Flags & DT_CENTER)  ? (R.Left + R.Right - Width) / 2
                     : (Flags & DT_RIGHT) ? R.Right - Width
                                          : R.Left;
    return {Left, Left + Width};
}

// A character DrawText writes as room only: a blank, and a tab it expands.
bool IsBlankIn(char C, uint32_t Flags)
{
    return C == ' ' || (C == '\t' && (Flags & DT_EXPANDTABS));
}

// How far apart DrawText writes the lines of a text with Flags in the canvas's font; 0 when
// the font cannot be read.
int LineHeightOf(TCanvas* Canvas, uint32_t Flags)
{
    TEXTMETRICA Metrics{};
    if (!GetTextMetricsA(Canvas->Handle(), &Metrics))
        return 0;
    return static_cast<int>(Metrics.tmHeight + ((Flags & DT_EXTERNALLEADING) ? Metrics.tmExternalLeading : 0));
}

// The lines of a text DrawText does not wrap, as it writes them with Flags, top to bottom
// (Whole is the text's extent): the text itself when on one line, else its lines of their
// own. Empty when DrawText lays it out in another count of lines.
std::vector<std::string> LinesIn(TCanvas* Canvas, const std::string& Text, uint32_t Flags, const SIZE& Whole)
{
    // A text on one line is its own only line, as is a text when the font's height is unknown.
    const int LineHeight = LineHeightOf(Canvas, Flags);
    if ((Flags & DT_SINGLELINE) || LineHeight <= 0 || Whole.cy <= LineHeight)
        return {Text};
    std::vector<std::string> Lines;
    for (size_t Start = 0;;) {
        // CR, LF and CR LF each end a line.
        const size_t Break = std::min(Text.find_first_of("\r\n", Start), Text.size());
        Lines.push_back(Text.substr(Start, Break - Start));
        if (Break == Text.size())
            break;
        // CR LF is skipped as one break.
        Start = Break + (Text.compare(Break, 2, "\r\n") == 0 ? 2 : 1);
    }
    // For example, "a\r\nb\nc" at line height 16 is three lines only when the whole text is 48
    // high; any other height answers none.
    if (static_cast<int>(Lines.size()) * LineHeight != Whole.cy)
        return {};
    return Lines;
}

// The columns From..To of Line's letters when DrawText writes it on a line of its own in R
// with Flags: blanks at either end of the part shown count in its place but show nothing.
// None when that part holds no letter.
std::optional<TTextSpan> LettersShownIn(TCanvas* Canvas, const std::string& Line, const TRect& R, uint32_t Flags,
                                        int From, int To)
{
    // Each line is measured as one line by itself.
    const uint32_t OneLine = (Flags & ~uint32_t(DT_WORDBREAK)) | DT_SINGLELINE;
    const auto WidthOf = [&](size_t Count) {
        return Count == 0 ? 0 : static_cast<int>(TextExtentIn(Canvas, Line.substr(0, Count), R, OneLine).cx);
    };
    const TTextSpan Box = SpanIn(R, Flags, WidthOf(Line.size()));
    // A line cut with an ellipsis shows its end otherwise.
    if (Flags & EllipsisFlags)
        return TTextSpan{std::max(Box.Left, From), std::min(Box.Right, To)};
    // How many characters end by Column, found by halving: a long line has many beginnings.
    const auto CountEndingBy = [&](int Column) {
        size_t Low = 0;
        size_t High = Line.size();
        while (Low < High) {
            // The middle rounds up so Low always moves. Low characters always end by Column, and
            // prefix widths grow with the count.
            const size_t Middle = (Low + High + 1) / 2;
            if (Box.Left + WidthOf(Middle) <= Column)
                Low = Middle;
            else
                High = Middle - 1;
        }
        return Low;
    };
    size_t First = CountEndingBy(From);
    while (First < Line.size() && IsBlankIn(Line[First], Flags))
        ++First;
    // The character reaching into the last shown column is included.
    size_t End = std::min(CountEndingBy(To - 1) + 1, Line.size());
    while (End > First && IsBlankIn(Line[End - 1], Flags))
        --End;
    if (End <= First)
        return std::nullopt;
    return TTextSpan{std::max(From, Box.Left + WidthOf(First)), std::min(To, Box.Left + WidthOf(End))};
}

// The columns each line of Text shows in Bmp when Write writes it there at R with Flags (Whole
// is its extent in R), top to bottom: from the first column the writing changes to past the
// last; none for a line that changes nothing. Rows go to lines as the mirrored writing clips
// them: from R's top a line's height each, the first line taking the rows above, the last
// those below. The writing itself tells, into a copy of the part of Bmp Held covers: a wrapped
// line stands there otherwise than the same line written alone (around an expanded tab, at a
// word cut at both sides, with the blanks it keeps at a break), and where the picture's edge
// cuts a line, the letters and the copies a contour lays beside them end there or short of
// it as the cut falls. One writing serves every line. A pixel written in the colour beneath
// it changes nothing and counts for nothing.
std::vector<std::optional<TTextSpan>>
LettersWrittenIn(TBitmap* Bmp, const TRect& Held, const TRect& R, uint32_t Flags, const SIZE& Whole, int LineHeight,
                 const std::function<void(TCanvas*, const TRect&, uint32_t)>& Write)
{
    // The text is split into bands of one line's height, at least one band. Count is how many
    // lines its height holds.
    const int Band = LineHeight > 0 ? LineHeight : std::max(static_cast<int>(Whole.cy), 1);
    const int Count = std::max(static_cast<int>(Whole.cy) / Band, 1);
    std::vector<std::optional<TTextSpan>> Lines(static_cast<size_t>(Count));
    std::unique_ptr<TBitmap, TObjectDeleter> Before(CreateBmp24(Held.Width(), Held.Height()));
    std::unique_ptr<TBitmap, TObjectDeleter> After(CreateBmp24(Held.Width(), Held.Height()));
    for (TBitmap* Copy : {Before.get(), After.get()})
        BitBlt(Copy->Canvas()->Handle(), 0, 0, Held.Width(), Held.Height(), Bmp->Canvas()->Handle(), Held.Left,
               Held.Top, SRCCOPY);
    TCanvas* Canvas = After->Canvas();
    Canvas->SetFont(Bmp->Canvas()->Font());
    Canvas->Brush()->SetStyle(bsClear);
    HDC DC = Canvas->Handle();
    SetBkMode(DC, TRANSPARENT);
    const int Saved = SaveDC(DC);
    // With the origin moved by Held's top-left, R's coordinates are Bmp's, as in the copy's
    // pixels.
    SetViewportOrgEx(DC, -Held.Left, -Held.Top, nullptr);
    Write(Canvas, R, Flags);
    RestoreDC(DC, Saved);
    const size_t Bytes = static_cast<size_t>(Held.Width()) * 3;
    for (int Y = 0; Y < Held.Height(); ++Y) {
        const auto* Was = static_cast<const uint8_t*>(Before->ScanLine(Y));
        const auto* Is = static_cast<const uint8_t*>(After->ScanLine(Y));
        // Unchanged rows are skipped in one compare.
        if (std::memcmp(Was, Is, Bytes) == 0)
            continue;
        const int Line = std::clamp((Held.Top + Y - R.Top) / Band, 0, Count - 1);
        std::optional<TTextSpan>& Span = Lines[static_cast<size_t>(Line)];
        for (int X = 0; X < Held.Width(); ++X)
            if (std::memcmp(Was + 3 * X, Is + 3 * X, 3) != 0) {
                const int Column = Held.Left + X;
                Span = Span ? TTextSpan{std::min(Span->Left, Column), std::max(Span->Right, Column + 1)}
                            : TTextSpan{Column, Column + 1};
            }
    }
    return Lines;
}

// Whether a line of Text may begin or end with blanks, whose room its letters' place leaves
// out: at the text's ends, at its line breaks, or where a wrapped paragraph breaks at a tab or
// at several blanks.
bool MayHaveBlanksAtALineEnd(const std::string& Text, uint32_t Flags)
{
    if (Text.empty())
        return false;
    // A blank at either end of the text itself.
    if (IsBlankIn(Text.front(), Flags) || IsBlankIn(Text.back(), Flags))
        return true;
    if ((Flags & (DT_WORDBREAK | DT_EXPANDTABS)) == (DT_WORDBREAK | DT_EXPANDTABS) &&
        Text.find('\t') != std::string::npos)
        return true;
    // Of several blanks at a wrapped break all but one stay with the lines around it.
    if ((Flags & DT_WORDBREAK) && !(Flags & DT_SINGLELINE) && Text.find("  ") != std::string::npos)
        return true;
    if (Flags & DT_SINGLELINE)
        return false;
    for (size_t At = 0; At < Text.size(); ++At)
        if ((Text[At] == '\r' || Text[At] == '\n') &&
            ((At > 0 && IsBlankIn(Text[At - 1], Flags)) || (At + 1 < Text.size() && IsBlankIn(Text[At + 1], Flags))))
            return true;
    return false;
}
}

void WriteMirroredAt(TBitmap* Bmp, const std::string& Text, const TRect& R, uint32_t Flags,
                     const std::function<void(TCanvas*, const TRect&, uint32_t)>& Write)
{
    if (!Bmp)
        return;
    // The picture mirrored takes in the pixel a contour copy reaches past R.
    TRect Around = R;
    // One pixel around R takes in the contour copies.
    InflateRect(Around, 1, 1);
    DrawMirroredAt(Bmp, Around, [&](TBitmap* On, const TRect& Place) {
        TCanvas* Canvas = On->Canvas();
        Canvas->SetFont(Bmp->Canvas()->Font());
        Canvas->Brush()->SetStyle(bsClear);
        SetBkMode(Canvas->Handle(), TRANSPARENT);
        TRect Inside = Place;
        InflateRect(Inside, -1, -1);
        // The part of Bmp mirrored, and the columns of R it holds.
        TRect Held;
        IntersectRect(Held, Around, Rect(0, 0, Bmp->Width(), Bmp->Height()));
        const int ShownLeft = std::max(R.Left, 0);
        const int ShownRight = std::min(R.Right, Bmp->Width());
        const SIZE Whole = TextExtentIn(Canvas, Text, R, Flags);
        const TTextSpan WholeSpan = SpanIn(R, Flags, Whole.cx);
        const bool WholeShown = WholeSpan.Left >= ShownLeft && WholeSpan.Right <= ShownRight;
        // Aligned to the other side in the mirror of R, each line's room stands at the mirror
        // place of its room in the unmirrored look.
        if (Text.empty() || (WholeShown && !MayHaveBlanksAtALineEnd(Text, Flags))) {
            Write(Canvas, Inside, MirroredTextFlags(Flags));
            return;
        }
        std::vector<std::optional<TTextSpan>> Letters;
        // A wrapped text's lines are placed by what its writing shows (Write once more, into
        // a copy): no measure of a line says where DrawText breaks it, which blanks it keeps
        // there and where it places it.
        // A text DrawText does not wrap is placed by its letter boxes, so that a one-line
        // text that R cuts shows its start at the mirror place of its start, as the
        // platform's one-line edit on a mirrored form shows it: placed by its ink, it would
        // stand off where R cuts it in a gap.
        // Where the picture's edge cuts such a line, its box counts from the edge though the
        // edge may fall in a letter's bearing, before ink that begins columns later: at that
        // side the line is placed by what its writing shows there. The writing is done only
        // for texts reaching past the picture's edge.
        if ((Flags & DT_WORDBREAK) && !(Flags & DT_SINGLELINE)) {
            // Every line of a wrapped text is placed by what a trial writing changes.
            Letters = LettersWrittenIn(Bmp, Held, R, Flags, Whole, LineHeightOf(Canvas, Flags), Write);
        } else {
            for (const std::string& Line : LinesIn(Canvas, Text, Flags, Whole))
                Letters.push_back(LettersShownIn(Canvas, Line, R, Flags, ShownLeft, ShownRight));
            const bool CutLeft = R.Left < 0 && WholeSpan.Left < 0;
            const bool CutRight = R.Right > Bmp->Width() && WholeSpan.Right > Bmp->Width();
            if (CutLeft || CutRight) {
                const std::vector<std::optional<TTextSpan>> Written =
                    LettersWrittenIn(Bmp, Held, R, Flags, Whole, LineHeightOf(Canvas, Flags), Write);
                for (size_t Line = 0; Line < Letters.size() && Line < Written.size(); ++Line) {
                    std::optional<TTextSpan>& Span = Letters[Line];
                    if (!Span || !Written[Line])
                        continue;
                    // A span starting at column 0 or before is where the picture's edge cut the
                    // box; the writing tells where ink starts.
                    if (CutLeft && Span->Left <= 0)
                        Span->Left = Written[Line]->Left;
                    if (CutRight && Span->Right >= Bmp->Width())
                        Span->Right = Written[Line]->Right;
                }
            }
        }
        // LinesIn answered none: the line count did not match the text's height.
        if (Letters.empty()) {
            if (WholeShown) {
                Write(Canvas, Inside, MirroredTextFlags(Flags));
                return;
            }
            // One span for the whole text, held to the shown columns.
            Letters.push_back(TTextSpan{std::max(WholeSpan.Left, ShownLeft), std::min(WholeSpan.Right, ShownRight)});
        }
        // Each line as its left-to-right look shows it, mirrored: the text is written once for
        // each line as that look writes it, at R with Flags and cut where the picture ends, all
        // moved so that the letters shown stand at the mirror place of those that look shows,
        // and seen only in that line's band. Aligned to the other side, a cut line would show
        // its other end, and a line with blanks at an end would keep their room at the same
        // side. The origin moves rather than R: DrawText centres by a rectangle's place as well
        // as its width.
        HDC DC = Canvas->Handle();
        const int LineHeight = LineHeightOf(Canvas, Flags);
        for (size_t Line = 0; Line < Letters.size(); ++Line) {
            if (!Letters[Line])
                continue;
            const int Saved = SaveDC(DC);
            // With several lines, each line's writing is seen only in its band: the first from the
            // top of the picture, the last to its bottom.
            if (Letters.size() > 1) {
                const int Top = Line == 0 ? 0 : Inside.Top + static_cast<int>(Line) * LineHeight;
                const int Bottom =
                    Line + 1 == Letters.size() ? On->Height() : Inside.Top + static_cast<int>(Line + 1) * LineHeight;
                IntersectClipRect(DC, 0, Top, On->Width(), Bottom);
            }
            // For example, R 0..100 with letters at 10..40 gives Shift 50, moving them to 60..90,
            // their mirror place in R.
            const int Shift = (R.Left - Letters[Line]->Left) + (R.Right - Letters[Line]->Right);
            SetViewportOrgEx(DC, Inside.Left + Shift - R.Left, Inside.Top - R.Top, nullptr);
            // In Bmp's coordinates after the origin move: the writing is cut where the picture
            // ends and to Around's rows.
            IntersectClipRect(DC, 0, Around.Top, Bmp->Width(), Around.Bottom);
            Write(Canvas, R, Flags);
            RestoreDC(DC, Saved);
        }
    });
}

void WriteControlTextMirrored(TBitmap* Bmp, const std::string& Text, bool Enabled, const TRect& R, uint32_t Flags,
                              TkCommonData* SkinData, int State)
{
    if (!Bmp)
        return;
    // The text is measured in the font it is written in, as the unmirrored writer leaves it
    // on the canvas.
    if (SkinData && SkinData->OwnerControl)
        Bmp->Canvas()->Font()->Assign(SkinData->OwnerControl->Font());
    // Each line's writing goes through the same writer as the unmirrored caption.
    WriteMirroredAt(Bmp, Text, R, Flags, [&](TCanvas* On, const TRect& Place, uint32_t Mirrored) {
        WriteControlText(On, Text, Enabled, Place, Mirrored, SkinData, State);
    });
}

void WriteCachedControlText(TBitmap* Cache, bool Mirrored, const std::string& Text, bool Enabled, const TRect& R,
                            uint32_t Flags, TkCommonData* SkinData, int State)
{
    if (!Cache)
        return;
    // Mirrored captions go through the mirrored writer; others are written on the cache's canvas
    // as they are.
    if (Mirrored)
        WriteControlTextMirrored(Cache, Text, Enabled, R, Flags, SkinData, State);
    else
        WriteControlText(Cache->Canvas(), Text, Enabled, R, Flags, SkinData, State);
}

std::string CutTextToWidth(const std::function<int(const std::string&)>& Measure, const std::string& Text,
                           int MaxWidth)
{
    // A width of 0 or less fits nothing, even an empty text.
    if (MaxWidth <= 0)
        return {};
    if (Text.empty() || Measure(Text) <= MaxWidth)
        return Text;
    // The longest beginning that fits with "..." is found by halving the length rather than
    // by dropping one character at a time: a caption of many thousand characters is measured
    // a few dozen times, not once per character. Widths grow with the text, so the result is
    // the same. Low characters fit (none: nothing fits), High do not.
    size_t Low = 0;
    size_t High = Text.size();
    while (High - Low > 1) {
        const size_t Middle = Low + (High - Low) / 2;
        if (Measure(Text.substr(0, Middle) + "...") <= MaxWidth)
            Low = Middle;
        else
            High = Middle;
    }
    // When even one character with "..." does not fit, the answer is empty.
    return Low == 0 ? std::string() : Text.substr(0, Low) + "...";
}

void CutTextToWidth(TCanvas* Canvas, const std::string& Text, int MaxWidth, std::string& Result)
{
    // Measured in the canvas's current font.
    Result = CutTextToWidth([Canvas](const std::string& S) { return Canvas->TextWidth(S); }, Text, MaxWidth);
}

void PaintDCText(HDC DC, const std::string& Text, TRect R, uint32_t Flags)
{
    RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    // R is passed by value, so DrawText's changes to the rectangle go nowhere.
    DrawTextA(DC, Text.c_str(), static_cast<int>(Text.size()), &Area, Flags);
}

int CanvasTextWidth(TCanvas* Canvas, const std::string& Text)
{
    return Canvas->TextWidth(Text);
}

int CanvasTextHeight(TCanvas* Canvas, const std::string& Text)
{
    return Canvas->TextHeight(Text);
}

TSize CanvasTextExtent(TCanvas* Canvas, const std::string& Text)
{
    return Canvas->TextExtent(Text);
}

void CanvasTextRect(TCanvas* Canvas, const TRect& R, int X, const std::string& Text, int Y)
{
    Canvas->TextRect(R, X, Y, Text);
}

void TextExtentForFont(HFONT Font, const std::string& Text, TSize& Size)
{
    // Answers 0,0 when the screen DC, the font or the measuring fails.
    Size = {0, 0};
    HDC DC = GetDC(nullptr);
    if (!DC)
        return;
    // A font the system cannot select (none, or one already deleted) would be measured in
    // the screen's own font: that answer belongs to another font, so there is none.
    HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
    SIZE Extent{};
    if (Old && GetTextExtentPoint32A(DC, Text.c_str(), static_cast<int>(Text.size()), &Extent))
        Size = {Extent.cx, Extent.cy};
    if (Old)
        SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
}

namespace {
TColor BottomLeftOf(TBitmap* Bmp, int X)
{
    // The bottom row's pixel at column X is read as the glyph's transparent colour.
    const uint8_t* P = PixelRow(Bmp, Bmp->Height() - 1) + 3 * X;
    return RgbColor(P[2], P[1], P[0]);
}

// Chooses the glyph's cell. A disabled glyph uses cell 1. State 1 uses cell 4 when there are at
// least 5 cells. State 2 uses cell 3 when down with at least 4 cells, or cell 2 with at least 3.
// Anything else uses cell 0; for example, 4 cells in state 1 give cell 0.
int GlyphNumber(int NumGlyphs, bool Enabled, int State, bool Down)
{
    if (!Enabled)
        return 1;
    switch (State) {
    case 1:
        return NumGlyphs >= 5 ? 4 : 0;
    case 2:
        if (Down && NumGlyphs >= 4)
            return 3;
        return NumGlyphs >= 3 ? 2 : 0;
    default:
        return 0;
    }
}
}

// Paints one cell of a glyph strip into Dst at R's top-left, its transparent colour read from the
// bottom-left pixel. A single glyph in the normal state is blended by Blend / 100; disabled, it is
// greyed, halved in blend, or both, as DisabledKind says. A strip is painted cell by cell,
// inclusively.
void PaintGlyphBitmap(TBitmap* Glyph, TBitmap* Dst, const TRect& R, int NumGlyphs, bool Enabled,
                      TkDisabledGlyphKind DisabledKind, int State, int Blend, bool Down)
{
    if (!Glyph || Glyph->Empty() || !Is24(Dst) || Glyph->Width() < 1 || Glyph->Height() < 1)
        return;
    std::unique_ptr<TBitmap, TObjectDeleter> Work(New<TBitmap>());
    Work->Assign(Glyph);
    Work->SetPixelFormat(pf24bit);
    // Inclusive bounds: the last column and row are Width - 1 and Height - 1.
    const TRect Whole = Rect(0, 0, Work->Width() - 1, Work->Height() - 1);
    if (NumGlyphs <= 1) {
        if (Enabled) {
            const TColor Trans = BottomLeftOf(Work.get(), 0);
            if (State == 0 && Blend > 0)
                BlendTransRect(Dst, R.Left, R.Top, Work.get(), Whole, Blend / 100.0, Trans);
            else
                CopyTransBitmap(Dst, Work.get(), R.Left, R.Top, Trans);
            return;
        }
        if (DisabledKind.Contains(dgGrayed))
            GrayscaleBitmap(Work.get());
        const TColor Trans = BottomLeftOf(Work.get(), 0);
        if (DisabledKind.Contains(dgBlended))
            BlendTransRect(Dst, R.Left, R.Top, Work.get(), Whole, 0.5, Trans);
        else
            CopyTransBitmap(Dst, Work.get(), R.Left, R.Top, Trans);
        return;
    }
    const int Width = Work->Width() / NumGlyphs;
    // Held to the last cell. For example, 2 cells disabled use cell 1.
    const int Number = std::min(GlyphNumber(NumGlyphs, Enabled, State, Down), NumGlyphs - 1);
    if (Width <= 0)
        return;
    const TRect Cell = Rect(Number * Width, 0, (Number + 1) * Width - 1, Work->Height() - 1);
    // An enabled glyph reads its colour under its own cell; a disabled one reads it at column 0.
    const TColor Trans = BottomLeftOf(Work.get(), Enabled ? Cell.Left : 0);
    if (!Enabled && State == 0 && Blend > 0)
        BlendTransRect(Dst, R.Left, R.Top, Work.get(), Cell, Blend / 100.0, Trans);
    else
        CopyTransRect(Dst, Work.get(), R.Left, R.Top, Cell, Trans, EmptyCacheInfo);
}

// Places a glyph and its caption in Client. Layout 0 puts the glyph left of the text, 1 right of
// it, 2 above it, and anything else below. Alignment 0 is left, 1 is right, and any other value
// centres an across layout; vertical layouts centre the block and use neither Margin nor
// Alignment.
void CalcButtonLayout(const TRect& Client, TPoint GlyphSize, TPoint TextSize, int Layout, int Alignment, int Margin,
                      int Spacing, TPoint& GlyphPos, TRect& TextBounds, int BiDiFlags)
{
    // With BiDi bit 2 set, left and right layouts swap.
    if ((BiDiFlags & 2) && Layout <= 1)
        Layout = 1 - Layout;
    const int CW = Client.Width();
    const int CH = Client.Height();
    TextBounds = Rect(0, 0, TextSize.X, TextSize.Y);
    GlyphPos = Point(0, 0);
    int TextX = 0;
    int TextY = 0;
    const bool Across = Layout <= 1;
    if (Across) {
        // The other axis is centred with the odd pixel below or right: CH 21 with a 16-high glyph
        // gives 3.
        GlyphPos.Y = (CH - GlyphSize.Y + 1) / 2;
        TextY = (CH - TextSize.Y + 1) / 2;
    } else {
        GlyphPos.X = (CW - GlyphSize.X + 1) / 2;
        TextX = (CW - TextSize.X + 1) / 2;
    }
    // Without text or without a glyph there is no spacing, even a requested -1.
    if (TextSize.X == 0 || GlyphSize.X == 0)
        Spacing = 0;
    const int Room = Across ? CW : CH;
    const int Glyph = Across ? GlyphSize.X : GlyphSize.Y;
    const int Caption = Across ? TextSize.X : TextSize.Y;
    // Margin and Spacing both -1 split the free room in thirds. For example, room 100, glyph 16
    // and caption 40 give 14 each.
    if (Margin == -1 && Spacing == -1) {
        Margin = (Room - Glyph - Caption) / 3;
        Spacing = Margin;
    } else if (Margin == -1) {
        Margin = Alignment == 2 ? (Room - (Glyph + Spacing + Caption) + 1) / 2 : 2;
    } else if (Spacing == -1) {
        Spacing = (Room - Margin - Glyph - Caption) / 2;
    }
    switch (Layout) {
    case 0:
        if (Alignment == 0) {
            GlyphPos.X = Margin;
            TextX = Margin + GlyphSize.X + Spacing;
        } else if (Alignment == 1) {
            TextX = CW - Margin - TextSize.X;
            GlyphPos.X = TextX - Spacing - GlyphSize.X;
        } else {
            GlyphPos.X = (CW - TextSize.X - Spacing - GlyphSize.X) / 2;
            TextX = GlyphPos.X + Spacing + GlyphSize.X;
        }
        break;
    case 1:
        if (Alignment == 0) {
            GlyphPos.X = Margin + TextSize.X + Spacing;
            TextX = Margin;
        } else if (Alignment == 1) {
            GlyphPos.X = CW - Margin - GlyphSize.X;
            TextX = GlyphPos.X - Spacing - TextSize.X;
        } else {
            TextX = (CW - TextSize.X - Spacing - GlyphSize.X) / 2;
            GlyphPos.X = TextX + Spacing + TextSize.X;
        }
        break;
    case 2:
        GlyphPos.Y = (CH - GlyphSize.Y - Spacing - TextSize.Y) / 2;
        TextY = GlyphPos.Y + GlyphSize.Y + Spacing;
        break;
    default: {
        const int T = (CH - GlyphSize.Y - Spacing - TextSize.Y) / 2;
        GlyphPos.Y = CH - GlyphSize.Y - T;
        TextY = GlyphPos.Y - Spacing - TextSize.Y;
        break;
    }
    }
    GlyphPos.X += Client.Left;
    GlyphPos.Y += Client.Top;
    // TextBounds, made at 0,0, moves into client coordinates with GlyphPos.
    OffsetRect(TextBounds, Client.Left + TextX, Client.Top + TextY);
}
