/*
 * Supplies work bitmaps and solid fills, and handles the background query a skinned child sends to
 * a control or window. SendGetBg lends the caller's TskBackgroundInfo for one SMC_GETBG send,
 * through the window when there is one. GetBgInfo and GetBgInfoOfWnd reset the answer type and
 * ask. When nobody answers, they either let the target paint itself into the request's DC through
 * PaintInstead or fall back to a colour answer. MixBitmapsTo32 blends two equal-sized 24-bit
 * bitmaps into a 32-bit one.
 */
#include "Components/skins/kGraphUtils.h"

#include <algorithm>

#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSkinManager.h"

namespace {
intptr_t SendGetBg(TskBackgroundInfo& Info, HWND Wnd, TControl* Control)
{
    // The lent record wraps Info only for this send; a receiver checks it with IsLentRecord before
    // writing through LParam.
    TkLentRecord Lent(SMC_GETBG, &Info);
    WPARAM WParam = SkinCommandWParam(SMC_GETBG);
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
    // The viewport moves back by the offsets and the clip moves forward by them, so the target
    // paints in its own coordinates. With R (0,0,10,10) and offsets (5,3), the clip is (5,3,15,13)
    // in logical units, which lands on (0,0,10,10) in the DC.
    OffsetViewportOrgEx(DC, -Info.OffsetX, -Info.OffsetY, nullptr);
    TRect R = Info.R;
    OffsetRect(R, Info.OffsetX, Info.OffsetY);
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    Paint(reinterpret_cast<WPARAM>(DC));
    // Restoring the saved state undoes both the viewport shift and the clip for the caller.
    RestoreDC(DC, Saved);
}
}

TBitmap* CreateBmp24(int Width, int Height)
{
    // The bitmap's pixel format is set before its size.
    auto* Bmp = New<TBitmap>();
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(Width, Height);
    return Bmp;
}

void FillDC(HDC DC, const TRect& R, TColor Color)
{
    if (!DC)
        return;
    HBRUSH Brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color)));
    RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    FillRect(DC, &Area, Brush);
    // The brush is made and deleted on each call; it is never selected into the DC.
    DeleteObject(Brush);
}

bool GetBgInfo(TskBackgroundInfo& Info, TControl* Control, bool PleaseDraw)
{
    if (!Control)
        return false;
    // The incoming request's drawing wish is kept before PleaseDraw is overwritten. Self-painting
    // follows the request, while the colour fill follows the parameter.
    bool Asked = Info.PleaseDraw;
    Info.BgType = bgNotAnswered;
    Info.PleaseDraw = PleaseDraw;
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    HWND Wnd = Windowed && Windowed->HandleAllocated() ? Windowed->Handle() : nullptr;
    SendGetBg(Info, Wnd, Control);
    if (Info.BgType != bgNotAnswered)
        return true;
    if (Asked) {
        PaintInstead(Info, [Control](WPARAM DC) {
            Control->Perform(WM_ERASEBKGND, DC, 0);
            Control->Perform(WM_PAINT, DC, 0);
        });
        return false;
    }
    Info.BgType = bgColor;
    auto Answer = static_cast<TColor>(QuerySkinCommand(Control, SMC_GETBGCOLOR));
    // An answer of 0 counts as no answer, and the control's own Color is used.
    Info.Color = Answer != 0 ? Answer : ColorToRGB(Control->Color());
    if (Info.PleaseDraw && Info.Bmp)
        FillDC(Info.DrawDC, Info.R, Info.Color);
    return false;
}

bool GetBgInfoOfWnd(TskBackgroundInfo& Info, HWND Wnd, bool PleaseDraw)
{
    Info.BgType = bgNotAnswered;
    Info.PleaseDraw = PleaseDraw;
    if (!Wnd)
        return false;
    SendGetBg(Info, Wnd, nullptr);
    if (Info.BgType != bgNotAnswered)
        return true;
    if (PleaseDraw) {
        PaintInstead(Info, [Wnd](WPARAM DC) {
            SendMessageA(Wnd, WM_ERASEBKGND, DC, 0);
            SendMessageA(Wnd, WM_PAINT, DC, 0);
        });
        return false;
    }
    // No answer and no drawing: the colour comes from the default manager, when there is one.
    Info.Color = DefaultSkinManager ? DefaultSkinManager->GetGlobalColor() : ColorToRGB(clBtnFace);
    Info.BgType = bgColor;
    return false;
}

TskCacheInfo BgInfoToCacheInfo(const TskBackgroundInfo& Info)
{
    if (Info.BgType == bgCachedImage)
        return MakeCacheInfo(Info.Bmp, Info.OffsetX, Info.OffsetY);
    // Any other answer becomes an entry with no bitmap, zero offsets and the colour as RGB.
    return {nullptr, 0, 0, ColorToRGB(Info.Color), false};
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
    Level = std::clamp(Level, 0, 256);
    for (int Y = 0; Y < Height; ++Y) {
        const auto* RowA = static_cast<const uint8_t*>(A->ScanLine(Y));
        const auto* RowB = static_cast<const uint8_t*>(B->ScanLine(Y));
        auto* Out = static_cast<uint8_t*>(Target->ScanLine(Y));
        for (int X = 0; X < Width; ++X)
            for (int Channel = 0; Channel < 3; ++Channel) {
                const int ValueA = RowA[3 * X + Channel];
                const int ValueB = RowB[3 * X + Channel];
                // With Level 128, a 200 and b 100, the result is (128 x 100 + 100 x 256) >> 8 =
                // 38400 >> 8 = 150. Only bytes 0..2 of each 4-byte target pixel are written.
                Out[4 * X + Channel] = static_cast<uint8_t>((Level * (ValueA - ValueB) + ValueB * 256) >> 8);
            }
    }
}
