/*
 * Implements the tree's device-context helpers. Blending reads the pixel memory of the 32-bit
 * bitmaps selected into the DCs through GetDCBitmapBits and passes it to BlendRect. Text is split
 * into lines by WideTextLines and each line is drawn with ExtTextOutW or measured with
 * GetTextExtentPoint32W; shortening hands ShortenText a lambda that measures with the DC's font.
 * The remaining functions are stateless geometry and colour conversions. DrawWideText restores the
 * DC's text alignment before it returns.
 */
#include "Components/DataTreeview/DataTreeUtils.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/Graphics.h"
#include "platform/ui/DCLayout.h"

namespace {

// A TColor as a pixel of a 32-bit bitmap: blue in the low byte, alpha 0.
uint32_t ColorPixel(TColor Color)
{
    // ColorToRGB keeps red in the low byte, so red and blue swap places: 0x00123456 becomes
    // 0x00563412.
    const uint32_t Rgb = static_cast<uint32_t>(ColorToRGB(Color));
    return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}

int LineWidth(HDC DC, std::wstring_view Line)
{
    SIZE Size{};
    GetTextExtentPoint32W(DC, Line.data(), static_cast<int>(Line.size()), &Size);
    return Size.cx;
}

UINT HorizontalAlign(UINT Format)
{
    // DT_RIGHT is tested before DT_CENTER here and in HorizontalAnchor, so with both flags set the
    // anchor still matches the alignment.
    if (Format & DT_RIGHT)
        return TA_RIGHT;
    if (Format & DT_CENTER)
        return TA_CENTER;
    return TA_LEFT;
}

int HorizontalAnchor(const TRect& R, UINT Format)
{
    if (Format & DT_RIGHT)
        return R.Right;
    // Integer midpoint: Left 10 and Right 31 give 20.
    if (Format & DT_CENTER)
        return (R.Left + R.Right) / 2;
    return R.Left;
}

}

TBitmapBits GetDCBitmapBits(HDC DC)
{
    DIBSECTION Section{};
    const int Answer = GetObjectW(GetCurrentObject(DC, OBJ_BITMAP), sizeof(Section), &Section);
    // The depth is checked only when GetObjectW answered, so a DC without a bitmap fails just the
    // second assertion.
    if (Answer != 0)
        Assert(Section.dsBm.bmBitsPixel == 32, "Alpha blending error: bitmap must use 32 bpp.", DataTreesPath,
               __LINE__);
    Assert(Answer != 0 && Section.dsBm.bmBits != nullptr, "Alpha blending DC error: no bitmap available.",
           DataTreesPath, __LINE__);
    // biHeight keeps the DIB's sign, which is negative for top-down rows.
    return {Section.dsBm.bmBits, Section.dsBm.bmWidth, Section.dsBmih.biHeight};
}

void AlphaBlendRect(HDC Source, HDC Destination, const TRect& R, TPoint Target, TTreeBlendMode Mode,
                    int32_t ConstantAlpha, int32_t Bias)
{
    if (IsRectEmpty(R))
        return;
    // Pending drawing must reach the pixel memory before it is read.
    GdiFlush();
    const TBitmapBits To = GetDCBitmapBits(Destination);
    // A colour wash reads no source, so Source is never queried and may hold no bitmap; Bias is
    // turned from a TColor into the pixel layout.
    if (Mode == tbmColorWash) {
        BlendRect({}, To, R, Target, Mode, ConstantAlpha, static_cast<int32_t>(ColorPixel(Bias)));
        return;
    }
    BlendRect(GetDCBitmapBits(Source), To, R, Target, Mode, ConstantAlpha, Bias);
}

void DrawWideText(HDC DC, const wchar_t* Text, int Count, TRect& R, UINT Format, bool AdjustRight)
{
    TEXTMETRICW Metrics{};
    GetTextMetricsW(DC, &Metrics);
    const int LineHeight = Metrics.tmHeight;
    const bool Measuring = (Format & DT_CALCRECT) != 0;
    const bool SingleLine = (Format & DT_SINGLELINE) != 0;
    UINT Options = (Format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    if (Format & DT_RTLREADING)
        Options |= ETO_RTLREADING;

    // A single line is clipped to all of R. Multiple lines get a clip one line tall that Line
    // moves down after each line.
    RECT Clip = SingleLine ? RECT{R.Left, R.Top, R.Right, R.Bottom} : RECT{R.Left, R.Top, R.Right, R.Top + LineHeight};
    const int X = HorizontalAnchor(R, Format);
    // Only single-line text uses Y; lines of multi-line text start at Clip.top. With Top 0, Bottom
    // 30 and LineHeight 16, Y is 7.
    const int Y = (Format & DT_VCENTER) ? (R.Top + R.Bottom - LineHeight) / 2 : R.Top;
    // Masking with ~TA_CENTER also clears TA_RIGHT and keeps the DC's vertical alignment bits.
    const UINT OldAlign = SetTextAlign(DC, (GetTextAlign(DC) & ~TA_CENTER) | HorizontalAlign(Format));

    // A Count of 0 or less gives an empty view; a single-line measure then still yields one line,
    // so R.Bottom becomes R.Top plus LineHeight.
    const std::wstring_view All(Text, Count > 0 ? static_cast<size_t>(Count) : 0);
    int Widest = 0;
    const auto Line = [&](std::wstring_view Part, int Top) {
        if (Measuring)
            Widest = std::max(Widest, LineWidth(DC, Part));
        else
            ExtTextOutW(DC, X, Top, Options, &Clip, Part.data(), static_cast<UINT>(Part.size()), nullptr);
        // After n lines Clip.top is R.Top plus n line heights. Measuring stores that in R.Bottom,
        // so three 16-pixel lines from Top 10 give 58.
        OffsetRect(&Clip, 0, LineHeight);
    };

    if (SingleLine) {
        Line(All, Y);
    } else {
        for (std::wstring_view Part : WideTextLines(All)) {
            Line(Part, Clip.top);
            // Drawing stops once the next line would start at or below R.Bottom; measuring goes
            // through every line.
            if (!Measuring && Clip.top >= R.Bottom)
                break;
        }
    }
    SetTextAlign(DC, OldAlign);

    if (Measuring) {
        R.Bottom = Clip.top;
        if (AdjustRight)
            R.Right = R.Left + Widest;
    }
}

std::wstring ShortenWideText(HDC DC, std::wstring_view Text, int Width, bool RightToLeft, int EllipsisWidth)
{
    return ShortenText(Text, Width, RightToLeft, EllipsisWidth,
                       [DC](std::wstring_view Part) { return LineWidth(DC, Part); });
}

int CanvasFontHeight(TCanvas* Canvas)
{
    HDC DC = Canvas->Handle();
    HGDIOBJ Old = SelectObject(DC, Canvas->Font()->Handle());
    TEXTMETRICW Metrics{};
    GetTextMetricsW(DC, &Metrics);
    SelectObject(DC, Old);
    return Metrics.tmHeight;
}

TAlignment MirroredAlignment(TAlignment Alignment)
{
    switch (Alignment) {
    case taLeftJustify: return taRightJustify;
    case taRightJustify: return taLeftJustify;
    case taCenter: break;
    }
    return Alignment;
}

TRect InsideWindowFrame(TRect R, HWND Wnd)
{
    const LONG_PTR Style = GetWindowLongPtrA(Wnd, GWL_STYLE);
    const LONG_PTR ExStyle = GetWindowLongPtrA(Wnd, GWL_EXSTYLE);
    // Only one frame is removed, and the client edge wins over the others.
    if (ExStyle & WS_EX_CLIENTEDGE)
        InflateRect(R, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    else if (Style & WS_THICKFRAME)
        InflateRect(R, -GetSystemMetrics(SM_CXDLGFRAME), -GetSystemMetrics(SM_CYDLGFRAME));
    else if (Style & WS_BORDER)
        InflateRect(R, -1, -1);
    return R;
}

TPoint ClientOffset(TWinControl* Control)
{
    // A window laid out right to left counts its own coordinates from its right edge on the
    // screen, where its client area starts too.
    RECT Window{};
    GetWindowRect(Control->Handle(), &Window);
    const TRect Client = Control->ClientToScreenRect(Control->ClientRect());
    const bool Mirrored = IsMirroredWindow(Control->Handle());
    // For a mirrored window with right edge 500 and client right 498 on the screen, X is 2.
    return {Mirrored ? int(Window.right) - Client.Right : Client.Left - int(Window.left), Client.Top - int(Window.top)};
}

TRect ScreenToClientRect(TControl* Control, const TRect& R)
{
    const TPoint A = Control->ScreenToClient(R.TopLeft());
    const TPoint B = Control->ScreenToClient(R.BottomRight());
    // Only X is ordered with min and max, because mirroring swaps left and right but never top and
    // bottom.
    return {std::min(A.X, B.X), A.Y, std::max(A.X, B.X), B.Y};
}

int BevelExtent(TWinControl* Control)
{
    if (Control->BevelKind() == bkNone)
        return 0;
    // Each bevel that is present adds BevelWidth, so inner and outer bevels with a width of 2 give
    // 4.
    return (Control->BevelInner() != bvNone ? Control->BevelWidth() : 0) +
           (Control->BevelOuter() != bvNone ? Control->BevelWidth() : 0);
}

TRect AlignedSpan(TRect R, int Width, TAlignment Alignment)
{
    switch (Alignment) {
    case taLeftJustify:
        R.Right = R.Left + Width;
        break;
    case taRightJustify:
        R.Left = R.Right - Width;
        break;
    case taCenter:
        // Left 0, Right 100 and Width 30 give the span 35 to 65.
        R.Left = (R.Left + R.Right - Width) / 2;
        R.Right = R.Left + Width;
        break;
    }
    return R;
}

uint32_t ColorToImageListColor(TColor Color)
{
    // The special colours are tested before ColorToRGB would turn them into an RGB value.
    if (Color == clNone)
        return CLR_NONE;
    if (Color == clDefault)
        return CLR_DEFAULT;
    return static_cast<uint32_t>(ColorToRGB(Color));
}
