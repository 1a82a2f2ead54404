/*
 * Gives direct byte access to the pixels of 24- and 32-bit bitmaps. TskFast24 and TskFast32 keep
 * the first scanline and the signed distance between rows, so a pixel is at Start + Y * Delta +
 * bytes * X, with bytes in blue, green, red order. TskFastSum24 blends a rectangle of one 24-bit
 * bitmap onto another, and TskCopyArea clips a copy to both bitmaps. TskCacheReader reads
 * background pixels through the shared Fast24/Fast32 accessors, and CopyMaskedPiece uses it to
 * blend a source piece through a mask stored in the same bitmap below the image. The shared
 * accessors are made on first use or by CreateSharedAccessors, and are freed by
 * FreeSharedAccessors.
 */
#include "Components/skins/kBlendGraph.h"

#include <algorithm>
#include <memory>

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

namespace {
std::unique_ptr<TskFast24, TObjectDeleter> Fast24Instance;
std::unique_ptr<TskFast32, TObjectDeleter> Fast32Instance;
std::unique_ptr<TskFastSum24, TObjectDeleter> FastSum24Instance;

// Two rows are needed because LineDelta reads ScanLine(1).
bool AtLeastTwoByTwo(const TBitmap* Bmp)
{
    return Bmp && Bmp->Width() >= 2 && Bmp->Height() >= 2;
}

void RequireFormat(TBitmap* Bmp, TPixelFormat Format)
{
    Assert(Bmp->PixelFormat() == Format, "Bitmap format is not supported", BlendGraphPath, __LINE__);
}

uint8_t* FirstLine(TBitmap* Bmp)
{
    return static_cast<uint8_t*>(Bmp->ScanLine(0));
}

// Signed: for a bitmap stored bottom-up, row 1 lies before row 0 and the delta is negative.
intptr_t LineDelta(TBitmap* Bmp)
{
    return static_cast<uint8_t*>(Bmp->ScanLine(1)) - static_cast<uint8_t*>(Bmp->ScanLine(0));
}
}

// A failed attach only zeroes Width and keeps the earlier Bitmap, Start and Delta, so callers must
// check the result.
bool TskFast24::Attach(TBitmap* Bmp)
{
    if (!AtLeastTwoByTwo(Bmp)) {
        Width = 0;
        return false;
    }
    Bitmap = Bmp;
    Width = Bmp->Width();
    Height = Bmp->Height();
    RequireFormat(Bmp, pf24bit);
    Start = FirstLine(Bmp);
    Delta = LineDelta(Bmp);
    return true;
}

// No bounds check is made. Stored bytes 10 20 30 (B, G, R) give 0x102030, with red in the low byte
// as TColor keeps it.
TColor TskFast24::GetPixel(int X, int Y) const
{
    const uint8_t* P = Start + Y * Delta + 3 * X;
    return static_cast<TColor>(P[2] | (P[1] << 8) | (P[0] << 16));
}

bool TskFast32::Attach(TBitmap* Bmp)
{
    if (!AtLeastTwoByTwo(Bmp)) {
        Width = 0;
        return false;
    }
    Bitmap = Bmp;
    Width = Bmp->Width();
    Height = Bmp->Height();
    RequireFormat(Bmp, pf32bit);
    Start = FirstLine(Bmp);
    Delta = LineDelta(Bmp);
    return true;
}

TColor TskFast32::GetPixel(int X, int Y) const
{
    const uint8_t* P = Start + Y * Delta + 4 * X;
    // The fourth byte becomes the top byte of the colour.
    return static_cast<TColor>(P[2] | (P[1] << 8) | (P[0] << 16) | (static_cast<uint32_t>(P[3]) << 24));
}

// The exact inverse of GetPixel, so reading back gives Color unchanged.
void TskFast32::SetPixel(int X, int Y, TColor Color)
{
    uint8_t* P = Start + Y * Delta + 4 * X;
    const auto Value = static_cast<uint32_t>(Color);
    P[0] = static_cast<uint8_t>(Value >> 16);
    P[1] = static_cast<uint8_t>(Value >> 8);
    P[2] = static_cast<uint8_t>(Value);
    P[3] = static_cast<uint8_t>(Value >> 24);
}

bool TskFastSum24::Attach(TBitmap* ASrc, TBitmap* ADst)
{
    if (!AtLeastTwoByTwo(ASrc) || !AtLeastTwoByTwo(ADst))
        return false;
    Src = ASrc;
    Dst = ADst;
    // Only the part both bitmaps share is recorded; on failure every field keeps its earlier
    // value.
    Width = std::min(ASrc->Width(), ADst->Width());
    Height = std::min(ASrc->Height(), ADst->Height());
    SrcStart = FirstLine(ASrc);
    DstStart = FirstLine(ADst);
    SrcDelta = LineDelta(ASrc);
    DstDelta = LineDelta(ADst);
    return true;
}

void TskFastSum24::BlendRect()
{
    if (!Src || !Dst)
        return;
    // Rows are aligned at the bottom edges and columns at the left edges. With DstY2 = 10 and
    // SrcY2 = 15, destination row 9 takes source row 14.
    const int RowShift = SrcY2 - DstY2;
    const int ColumnShift = SrcX1 - DstX1;
    // Only places inside both bitmaps are blended, whatever the caller's rectangles say.
    const int Top = std::max({DstY1, 0, -RowShift});
    const int Bottom = std::min({DstY2, Dst->Height(), Src->Height() - RowShift});
    const int Left = std::max({DstX1, 0, -ColumnShift});
    const int Right = std::min({DstX2, Dst->Width(), Src->Width() - ColumnShift});
    if (Left >= Right)
        return;
    for (int Y = Bottom - 1; Y >= Top; --Y) {
        uint8_t* D = DstStart + Y * DstDelta;
        // S is shifted by whole pixels in advance, so the same byte index addresses matching
        // channels in both rows.
        const uint8_t* S = SrcStart + (Y + RowShift) * SrcDelta + 3 * ColumnShift;
        for (int Byte = 3 * Right - 1; Byte >= 3 * Left; --Byte)
            D[Byte] = BlendByte(D[Byte], S[Byte], Alpha);
    }
}

// A negative origin moves the other origin by the same amount and shortens the area. For example,
// DstX -3, SrcX 5 and Width 10 become DstX 0, SrcX 8 and Width 7. The area is then cut to what
// remains in each bitmap.
bool TskCopyArea::Clip(int DstWidth, int DstHeight, int SrcWidth, int SrcHeight)
{
    if (DstX < 0) {
        SrcX -= DstX;
        Width += DstX;
        DstX = 0;
    }
    if (DstY < 0) {
        SrcY -= DstY;
        Height += DstY;
        DstY = 0;
    }
    if (SrcX < 0) {
        DstX -= SrcX;
        Width += SrcX;
        SrcX = 0;
    }
    if (SrcY < 0) {
        DstY -= SrcY;
        Height += SrcY;
        SrcY = 0;
    }
    Width = std::min({Width, DstWidth - DstX, SrcWidth - SrcX});
    Height = std::min({Height, DstHeight - DstY, SrcHeight - SrcY});
    return Width > 0 && Height > 0;
}

bool TskCacheReader::Bind(const TskCacheInfo& CI)
{
    // FBitmap is cleared first, so after any failed bind Read returns false.
    FBitmap = nullptr;
    if (!CI.Ready || !CI.Bmp)
        return false;
    FX = CI.X;
    FY = CI.Y;
    if (CI.Bmp->PixelFormat() == pf24bit) {
        FWide = false;
        // The reader uses the shared accessor, so Bind must be the last Attach of it before Read.
        // A later Attach by other code would redirect Read to that bitmap.
        if (!SharedFast24().Attach(CI.Bmp))
            return false;
    } else if (CI.Bmp->PixelFormat() == pf32bit) {
        FWide = true;
        if (!SharedFast32().Attach(CI.Bmp))
            return false;
    } else {
        return false;
    }
    FBitmap = CI.Bmp;
    return true;
}

bool TskCacheReader::Read(int X, int Y, uint8_t* Bgr) const
{
    // Coordinates are moved by the cache's origin. Only the three colour bytes are copied, so a
    // 32-bit cache's alpha is not copied.
    X += FX;
    Y += FY;
    if (!FBitmap || X < 0 || Y < 0 || X >= FBitmap->Width() || Y >= FBitmap->Height())
        return false;
    const TskFast24& Fast24 = SharedFast24();
    const TskFast32& Fast32 = SharedFast32();
    const uint8_t* P = FWide ? Fast32.Start + Y * Fast32.Delta + 4 * X : Fast24.Start + Y * Fast24.Delta + 3 * X;
    std::copy_n(P, 3, Bgr);
    return true;
}

// The mask row for each source row lies MaskShift rows lower in Src. For this reason the source
// height given to Clip is reduced by MaskShift, so that every mask row read exists.
void CopyMaskedPiece(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, TBitmap* Src, const TskCacheInfo& CI,
                     bool UpdateCorners, const TkMaskData& Mask)
{
    if (!Dst || !Src || Src->PixelFormat() != pf24bit ||
        (Dst->PixelFormat() != pf24bit && Dst->PixelFormat() != pf32bit))
        return;
    const int MaskShift = (Mask.R.Bottom - Mask.R.Top) / 2;
    TskCopyArea Area{DstRect.Left, DstRect.Top, SrcRect.Left, SrcRect.Top,
                     std::min(DstRect.Width(), SrcRect.Width()), std::min(DstRect.Height(), SrcRect.Height())};
    // Rows whose mask row lies beyond the source are left out.
    if (!Area.Clip(Dst->Width(), Dst->Height(), Src->Width(), Src->Height() - MaskShift))
        return;
    TskCacheReader Background;
    const bool CacheReady = CI.Ready;
    if (CacheReady && UpdateCorners)
        Background.Bind(CI);
    // FillColor keeps red in its low byte, so it is reordered into the B, G, R byte order of the
    // pixels.
    const uint8_t Fill[3] = {static_cast<uint8_t>(static_cast<uint32_t>(CI.FillColor) >> 16),
                             static_cast<uint8_t>(static_cast<uint32_t>(CI.FillColor) >> 8),
                             static_cast<uint8_t>(CI.FillColor)};
    const int Step = Dst->PixelFormat() == pf32bit ? 4 : 3;
    for (int Row = 0; Row < Area.Height; ++Row) {
        const uint8_t* S = static_cast<const uint8_t*>(Src->ScanLine(Area.SrcY + Row)) + 3 * Area.SrcX;
        const uint8_t* M = static_cast<const uint8_t*>(Src->ScanLine(Area.SrcY + Row + MaskShift)) + 3 * Area.SrcX;
        uint8_t* D = static_cast<uint8_t*>(Dst->ScanLine(Area.DstY + Row)) + Step * Area.DstX;
        for (int Column = 0; Column < Area.Width; ++Column, S += 3, M += 3, D += Step) {
            // Key pixels are replaced by the cache, or by the fill colour when no cache is ready
            // and corners are updated. With no cache and no update they are left untouched, and
            // with a ready cache but no update they are blended like any other pixel. A failed
            // Bind leaves them unchanged.
            if (IsKeyPixel24(S) && (UpdateCorners || !CacheReady)) {
                if (CacheReady)
                    Background.Read(Area.DstX + Column, Area.DstY + Row, D);
                else if (UpdateCorners)
                    std::copy_n(Fill, 3, D);
                continue;
            }
            // The result is S + (D - S) * M / 256, so M 0 gives the source. For example, D 200, S
            // 100 and M 128 give 150. Blue reaches the same value with a rounding term.
            D[2] = static_cast<uint8_t>(((D[2] - S[2]) * M[2] + S[2] * 256) >> 8);
            D[1] = static_cast<uint8_t>(((D[1] - S[1]) * M[1] + S[1] * 256) >> 8);
            D[0] = static_cast<uint8_t>(S[0] - ((M[0] * (S[0] - D[0]) + 255) >> 8));
            // A 32-bit target takes the source as opaque: the mask gives its alpha too.
            if (Step == 4)
                D[3] = static_cast<uint8_t>(((D[3] - 255) * M[1] + 255 * 256) >> 8);
        }
    }
}

// Optional, because each getter creates its accessor on first use; after a free, the next getter
// makes a fresh one.
void CreateSharedAccessors()
{
    Fast24Instance.reset(New<TskFast24>());
    Fast32Instance.reset(New<TskFast32>());
    FastSum24Instance.reset(New<TskFastSum24>());
}

void FreeSharedAccessors()
{
    Fast24Instance.reset();
    Fast32Instance.reset();
    FastSum24Instance.reset();
}

TskFast24& SharedFast24()
{
    if (!Fast24Instance)
        Fast24Instance.reset(New<TskFast24>());
    return *Fast24Instance;
}

TskFast32& SharedFast32()
{
    if (!Fast32Instance)
        Fast32Instance.reset(New<TskFast32>());
    return *Fast32Instance;
}

TskFastSum24& SharedFastSum24()
{
    if (!FastSum24Instance)
        FastSum24Instance.reset(New<TskFastSum24>());
    return *FastSum24Instance;
}
