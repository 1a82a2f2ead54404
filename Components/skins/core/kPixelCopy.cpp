/*
 * Implements the pixel copiers over raw rows. Clip fits a copy area into both images before
 * MixMaskedPiece and CopyKeyedPixels write it pixel by pixel. NinePartLayout splits a border cell
 * and a target rectangle into eight or nine pieces, which PaintMaskedNinePart tiles through
 * MixMaskedPiece.
 */
#include "Components/skins/core/kPixelCopy.h"

#include <algorithm>

bool TskCopyArea::Clip(int DstWidth, int DstHeight, int SrcWidth, int SrcHeight)
{
    // Worked in 64 bits: a caller's place or size at the ends of int cannot overflow here,
    // and whatever is left lies inside both images, so it fits back into int.
    int64_t DX = DstX, DY = DstY, SX = SrcX, SY = SrcY, W = Width, H = Height;
    // A negative start on one side is cut off: both starts move by the same amount and the size
    // shrinks by it, so DstX -3, SrcX 5, Width 10 becomes 0, 8, 7.
    auto MoveInto = [](int64_t& Negative, int64_t& Other, int64_t& Size) {
        if (Negative >= 0)
            return;
        Other -= Negative;
        Size += Negative;
        Negative = 0;
    };
    MoveInto(DX, SX, W);
    MoveInto(DY, SY, H);
    MoveInto(SX, DX, W);
    MoveInto(SY, DY, H);
    // Then the size is cut to the room left after each start in both images; a start at or past
    // either image's end leaves nothing to copy.
    W = std::min({W, DstWidth - DX, SrcWidth - SX});
    H = std::min({H, DstHeight - DY, SrcHeight - SY});
    if (W <= 0 || H <= 0)
        return false;
    DstX = static_cast<int>(DX), DstY = static_cast<int>(DY), SrcX = static_cast<int>(SX), SrcY = static_cast<int>(SY);
    Width = static_cast<int>(W), Height = static_cast<int>(H);
    return true;
}

bool TskBackdrop::Read(int TargetX, int TargetY, uint8_t* Bgr) const
{
    const int BX = TargetX + X;
    const int BY = TargetY + Y;
    if (!Ready || !Image.Holds(BX, BY))
        return false;
    std::copy_n(Image.Pixel(BX, BY), 3, Bgr);
    return true;
}

namespace {
void MixAlphaPixel(const uint8_t* S, uint8_t* D, int DstStep)
{
    // The source alpha turned into BlendByte's keep weight: alpha 255 gives the source byte, and
    // alpha 0 keeps the target.
    const auto Clear = static_cast<uint8_t>(255 - S[3]);
    for (int I = 0; I < 3; ++I)
        D[I] = BlendByte(D[I], S[I], Clear);
    if (DstStep == 4)
        D[3] = BlendByte(D[3], 255, Clear);
}
}

void MixMaskedPiece(const TskPixelView& Dst, const TskPixelView& Src, TskCopyArea Area, int MaskShift,
                    const TskBackdrop& Backdrop, bool CacheReady, bool UpdateCorners)
{
    const bool Alpha = Src.Step == 4;
    // A 32-bit source carries its mask in alpha, so the mask shift is ignored; a 24-bit source
    // with no positive mask shift is not drawn at all.
    const int Shift = Alpha ? 0 : MaskShift;
    if (!Dst.Start || !Src.Start || (Src.Step != 3 && !Alpha) || (Dst.Step != 3 && Dst.Step != 4) ||
        (!Alpha && Shift <= 0))
        return;
    // Src is clipped Shift rows short, so every mask row read below lies inside the source.
    if (!Area.Clip(Dst.Width, Dst.Height, Src.Width, Src.Height - Shift))
        return;
    for (int Row = 0; Row < Area.Height; ++Row) {
        const uint8_t* S = Src.Pixel(Area.SrcX, Area.SrcY + Row);
        const uint8_t* M = Src.Pixel(Area.SrcX, Area.SrcY + Row + Shift);
        uint8_t* D = Dst.Pixel(Area.DstX, Area.DstY + Row);
        for (int Column = 0; Column < Area.Width; ++Column, S += Src.Step, M += Src.Step, D += Dst.Step) {
            const bool Key = Alpha ? IsKeyPixel32(S) : IsKeyPixel24(S);
            // Key pixels show the backdrop or the fill. With a ready cache but no corner update
            // they fall through to the mix, and with neither flag they stay unchanged.
            if (Key && (UpdateCorners || !CacheReady)) {
                if (CacheReady)
                    Backdrop.Read(Area.DstX + Column, Area.DstY + Row, D);
                else if (UpdateCorners)
                    std::copy_n(Backdrop.Fill, 3, D);
                continue;
            }
            if (Alpha) {
                MixAlphaPixel(S, D, Dst.Step);
                continue;
            }
            // Mask 0 gives the source and a high mask keeps the target: with D 100, S 200 and M
            // 128, red gives (-12800 + 51200) >> 8 = 150, and blue gives 200 - ((12800 + 255) >>
            // 8) = 150.
            D[2] = static_cast<uint8_t>(((D[2] - S[2]) * M[2] + S[2] * 256) >> 8);
            D[1] = static_cast<uint8_t>(((D[1] - S[1]) * M[1] + S[1] * 256) >> 8);
            D[0] = static_cast<uint8_t>(S[0] - ((M[0] * (S[0] - D[0]) + 255) >> 8));
            // A 32-bit target takes the source as opaque: the mask gives its alpha too.
            if (Dst.Step == 4)
                D[3] = static_cast<uint8_t>(((D[3] - 255) * M[1] + 255 * 256) >> 8);
        }
    }
}

void CopyKeyedPixels(const TskPixelView& Dst, const TskPixelView& Src, TskCopyArea Area, const uint8_t* KeyBgr,
                     bool WholePixels, TskKeyShow Show, const TskBackdrop& Backdrop)
{
    if (!Dst.Start || !Src.Start || Dst.Step != Src.Step || (Src.Step != 3 && Src.Step != 4))
        return;
    if (!Area.Clip(Dst.Width, Dst.Height, Src.Width, Src.Height))
        return;
    const int Step = Src.Step;
    for (int Row = 0; Row < Area.Height; ++Row) {
        const uint8_t* S = Src.Pixel(Area.SrcX, Area.SrcY + Row);
        uint8_t* D = Dst.Pixel(Area.DstX, Area.DstY + Row);
        for (int Column = 0; Column < Area.Width; ++Column, S += Step, D += Step) {
            const bool Key = S[0] == KeyBgr[0] && S[1] == KeyBgr[1] && S[2] == KeyBgr[2] &&
                             (!WholePixels || Step == 3 || S[3] == 0);
            if (!Key)
                std::copy_n(S, Step, D);
            else if (Show == ksFill) {
                std::copy_n(Backdrop.Fill, 3, D);
                if (Step == 4)
                    D[3] = 255;
            } else if (Show == ksBackdrop && Backdrop.Read(Area.DstX + Column, Area.DstY + Row, D) && Step == 4)
                D[3] = 255;
        }
    }
}

void ShrinkMargins(int Size, int& Near, int& Far)
{
    if (Size >= Near + Far)
        return;
    // Half the excess comes off the near side and the rest goes to the far one: Size 10 with 8 and
    // 6 gives excess 2, Near 6, Far 4.
    const int Excess = (Near + Far - Size) / 2;
    Near = std::max(0, std::min(Near - Excess, Size));
    Far = Size - Near;
}

TskNinePart NinePartLayout(const TRect& R, int WL, int WT, int WR, int WB, int SX, int SY, int CW, int CH,
                           bool FillCenter)
{
    TskNinePart Layout;
    // A negative margin of a skin is no margin: it would move the edges out of R and
    // their source out of the cell.
    int L = std::max(WL, 0), Rt = std::max(WR, 0), T = std::max(WT, 0), B = std::max(WB, 0);
    ShrinkMargins(R.Width(), L, Rt);
    ShrinkMargins(R.Height(), T, B);
    Layout.L = L, Layout.T = T, Layout.Rt = Rt, Layout.B = B;
    // These are the centre width and height of the cell, never negative. The right and bottom
    // source strips start after the left margin plus that width, and at the cell's bottom less B.
    const int CCW = std::max(0, CW - L - Rt);
    const int CCH = std::max(0, CH - T - B);
    const int RightX = SX + L + CCW;
    const int BottomY = SY + CH - B;
    auto Add = [&Layout](TRect Src, TRect Target, bool Corner) {
        Layout.Pieces[Layout.Count++] = {Src, Target, Corner};
    };
    Add(Bounds(SX, SY, L, T), Bounds(R.Left, R.Top, L, T), true);
    Add(Bounds(SX, SY + T, L, CCH), Rect(R.Left, R.Top + T, R.Left + L, R.Bottom - B), false);
    Add(Bounds(SX + L, SY, CCW, T), Rect(R.Left + L, R.Top, R.Right - Rt, R.Top + T), false);
    Add(Bounds(SX, BottomY, L, B), Bounds(R.Left, R.Bottom - B, L, B), true);
    Add(Bounds(SX + L, BottomY, CCW, B), Rect(R.Left + L, R.Bottom - B, R.Right - Rt, R.Bottom), false);
    Add(Bounds(RightX, BottomY, Rt, B), Bounds(R.Right - Rt, R.Bottom - B, Rt, B), true);
    Add(Bounds(RightX, SY, Rt, T), Bounds(R.Right - Rt, R.Top, Rt, T), true);
    Add(Bounds(RightX, SY + T, Rt, CCH), Rect(R.Right - Rt, R.Top + T, R.Right, R.Bottom - B), false);
    if (FillCenter)
        Add(Bounds(SX + L, SY + T, CCW, CCH), Rect(R.Left + L, R.Top + T, R.Right - Rt, R.Bottom - B), false);
    return Layout;
}

void PaintMaskedNinePart(const TskPixelView& Dst, const TskPixelView& Src, const TskNinePart& Layout, int MaskShift,
                         const TskBackdrop& Backdrop, bool CacheReady, bool UpdateCorners)
{
    const TskBackdrop None;
    for (int I = 0; I < Layout.Count; ++I) {
        const TskNinePart::TPiece& Piece = Layout.Pieces[I];
        const int W = Piece.Src.Width();
        const int H = Piece.Src.Height();
        if (W <= 0 || H <= 0 || Piece.Target.Width() <= 0 || Piece.Target.Height() <= 0)
            continue;
        // Only corners get the backdrop and its flags. Edge and centre pieces pass an empty
        // backdrop with both flags false, so their key pixels leave the target unchanged.
        const TskBackdrop& Under = Piece.Corner ? Backdrop : None;
        const bool Ready = Piece.Corner && CacheReady;
        const bool Corners = Piece.Corner && UpdateCorners;
        // Rows and then columns are tiled only within the target bitmap, and each tile passes its
        // cut size to MixMaskedPiece from the source tile's top-left.
        TileRunWithin(Piece.Target.Top, Piece.Target.Bottom, H, 0, Dst.Height, [&](int Y, int PieceH) {
            TileRunWithin(Piece.Target.Left, Piece.Target.Right, W, 0, Dst.Width, [&](int X, int PieceW) {
                MixMaskedPiece(Dst, Src, {X, Y, Piece.Src.Left, Piece.Src.Top, PieceW, PieceH}, MaskShift, Under,
                               Ready, Corners);
            });
        });
    }
}
