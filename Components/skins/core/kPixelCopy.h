// The window-free core of the skin copiers: views of raw pixel rows, copy areas clipped to
// both images, the masked piece mix and the nine-part layout of a masked border image.
// The painters of kBlendGraph bind their bitmaps into views and call these, so the pixel
// work is the same here and there and can be checked without a window system.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/core/Types.h"

// Rows of pixels in memory: Start is row 0, Delta the distance to row 1 (negative for
// bottom-up images), Step the bytes of a pixel (3: blue, green, red; 4: with alpha).
struct TskPixelView {
    uint8_t* Start = nullptr;
    intptr_t Delta = 0;
    int Width = 0;
    int Height = 0;
    int Step = 3;

    uint8_t* Pixel(int X, int Y) const { return Start + Y * Delta + Step * X; }
    bool Holds(int X, int Y) const { return Start && X >= 0 && Y >= 0 && X < Width && Y < Height; }
};

// A pixel of the key colour: three channels for 24-bit pixels; 32-bit ones need alpha 0 too.
inline bool IsKeyPixel24(const uint8_t* P)
{
    return P[0] == 0xFF && P[1] == 0 && P[2] == 0xFF;
}
inline bool IsKeyPixel32(const uint8_t* P)
{
    return IsKeyPixel24(P) && P[3] == 0;
}

// The blend of one byte by an alpha byte: Alpha 255 keeps D, Alpha 0 gives S. The sum is
// divided by 255, the sum of its weights, not shifted by 8: a shift darkens every blend, so
// that Alpha 255 would turn 255 into 254 and a fade's last frame would miss the new look.
inline uint8_t BlendByte(uint8_t D, uint8_t S, uint8_t Alpha)
{
    return static_cast<uint8_t>((D * Alpha + S * (255 - Alpha) + 127) / 255);
}

// A copy of Width x Height pixels from (SrcX, SrcY) to (DstX, DstY). Clip moves a
// negative position of either side into the other, then cuts the size to the room both
// images leave; false when nothing is left.
struct TskCopyArea {
    int DstX = 0, DstY = 0;
    int SrcX = 0, SrcY = 0;
    int Width = 0, Height = 0;

    bool Clip(int DstWidth, int DstHeight, int SrcWidth, int SrcHeight);
};

// What shows where a copied pixel is transparent: the background image under the target,
// the target's origin lying at (X, Y) in it (not ready: none), and a fill colour.
struct TskBackdrop {
    TskPixelView Image;
    int X = 0, Y = 0;
    bool Ready = false;
    uint8_t Fill[3] = {0, 0, 0};   // blue, green, red

    // The background under (X, Y) of the target into Bgr; false outside the image.
    bool Read(int TargetX, int TargetY, uint8_t* Bgr) const;
};

// Mixes Area of Src (its mask rows MaskShift rows lower) into Dst (24- or 32-bit): per
// channel red/green ((D - S) x m + S x 256) shr 8, blue S - ((m x (S - D) + 255) shr 8).
// A 32-bit Src has no mask rows: its alpha a is its mask, each byte BlendByte(D, S, 255 - a)
// (a 32-bit target's alpha likewise towards 255), so its opaque pixels are copied exactly
// and its clear ones leave the target as it was. Key pixels (32-bit: with alpha 0 too): the
// backdrop's pixel when CacheReady and UpdateCorners, the mix when only CacheReady, the
// fill colour when only UpdateCorners, else unchanged. Rows whose mask row lies outside
// Src are left out.
void MixMaskedPiece(const TskPixelView& Dst, const TskPixelView& Src, TskCopyArea Area, int MaskShift,
                    const TskBackdrop& Backdrop, bool CacheReady, bool UpdateCorners);

// What a key pixel of a keyed copy shows: the target as it was, the backdrop, its fill.
enum TskKeyShow : uint8_t { ksKeep, ksBackdrop, ksFill };
// Copies Area of Src into Dst of the same pixel size. A pixel of the key colour (KeyBgr:
// blue, green, red; with WholePixels a 32-bit one needs alpha 0 too) is not copied but
// shows what Show says. A backdrop or fill pixel in a 32-bit target is a whole opaque pixel,
// as the copied ones are whole: the target's old alpha would leave it see-through.
void CopyKeyedPixels(const TskPixelView& Dst, const TskPixelView& Src, TskCopyArea Area, const uint8_t* KeyBgr,
                     bool WholePixels, TskKeyShow Show, const TskBackdrop& Backdrop);

// The nine-part layout: margins shrunk to fit R (they always add up to its size), and
// each piece's source rectangle (in the cell at SX, SY of CW x CH) with its target area.
struct TskNinePart {
    int L = 0, T = 0, Rt = 0, B = 0;
    struct TPiece {
        TRect Src;        // one tile of the source
        TRect Target;     // the area it covers, tiled from its top-left corner
        bool Corner;
    };
    TPiece Pieces[9];
    int Count = 0;
};
// Margins WL + WR wider than Size shrink: L := max(0, min(WL - (WL + WR - Size) div 2,
// Size)), Rt := Size - L. They always add up to Size: taking half the excess from each
// side (and a pixel more from the far one for an odd Size) leaves a pixel of overlap for an
// odd excess, and keeps a margin wider than Size when one side holds most of it, a corner
// that would reach outside R.
void ShrinkMargins(int Size, int& Near, int& Far);
TskNinePart NinePartLayout(const TRect& R, int WL, int WT, int WR, int WB, int SX, int SY, int CW, int CH,
                           bool FillCenter);

// Calls Piece(position, length) for full pieces from Start while they fit before End, then
// for one piece cut to what is left.
template <class TPiece>
void TileRun(int Start, int End, int Size, TPiece Piece)
{
    if (Size <= 0)
        return;
    // Compared in 64 bits: End - Size overflows for an End near the smallest int.
    int Position = Start;
    for (; int64_t{Position} + Size < End; Position += Size)
        Piece(Position, Size);
    if (Position < End)
        Piece(Position, End - Position);
}

// TileRun over the part of Start..End that lies inside Low..High: the tiles keep their
// places from Start, those wholly outside are not visited, and the last is cut at High. A
// run far larger than the image it paints (a rectangle reaching far past the bitmap) then
// costs what the image holds, not one call per tile of the whole run.
template <class TPiece>
void TileRunWithin(int Start, int End, int Size, int Low, int High, TPiece Piece)
{
    if (Size <= 0)
        return;
    int64_t First = Start;
    if (Low > Start)
        First += (int64_t{Low} - Start) / Size * Size;
    TileRun(static_cast<int>(First), std::min(End, High), Size, Piece);
}

// PaintSkinMask's work for a masked or a 32-bit image: every piece tiled through its mask
// (or alpha); corners with the backdrop, edges and centre without.
void PaintMaskedNinePart(const TskPixelView& Dst, const TskPixelView& Src, const TskNinePart& Layout, int MaskShift,
                         const TskBackdrop& Backdrop, bool CacheReady, bool UpdateCorners);
