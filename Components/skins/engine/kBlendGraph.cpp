/*
 * Provides pixel access and masked painting for skin images. The TskFast24, TskFast32 and
 * TskFastSum24 accessors cache a bitmap's first scan line and the signed byte distance between
 * lines, so pixel (X, Y) sits at Start + Y * Delta + Step * X. One shared instance of each
 * accessor is made by CreateSharedAccessors or on first use, and freed by FreeSharedAccessors. The
 * painters choose by pixel format and mask type between system copies, mask-row mixing and alpha
 * mixing, with the background taken from a TskCacheInfo through TskCacheReader. FillCorners and
 * CornersShowParent walk the see-through pixels of a border image's corners: the first paints the
 * parent's background into them, the second only reports whether any exist.
 */
#include "Components/skins/engine/kBlendGraph.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Graphics.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/Controls.h"

namespace {
// Each getter hands out the same object to every caller, so an Attach by one caller replaces what
// another caller attached.
std::unique_ptr<TskFast24, TObjectDeleter> Fast24Instance;
std::unique_ptr<TskFast32, TObjectDeleter> Fast32Instance;
std::unique_ptr<TskFastSum24, TObjectDeleter> FastSum24Instance;

// A nil bitmap is refused with the small ones: a painter handed none then paints nothing
// instead of reading through nil.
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

intptr_t LineDelta(TBitmap* Bmp)
{
    // The result is signed: rows stored bottom up give a negative distance, and the offset
    // arithmetic works either way.
    return static_cast<uint8_t*>(Bmp->ScanLine(1)) - static_cast<uint8_t*>(Bmp->ScanLine(0));
}
}

bool TskFastBitmap::AttachAs(TBitmap* Bmp, TPixelFormat Format)
{
    // A Width of 0 marks the accessor as unattached; the other fields keep their earlier values.
    if (!AtLeastTwoByTwo(Bmp)) {
        Width = 0;
        return false;
    }
    Bitmap = Bmp;
    Width = Bmp->Width();
    Height = Bmp->Height();
    RequireFormat(Bmp, Format);
    Start = FirstLine(Bmp);
    Delta = LineDelta(Bmp);
    return true;
}

bool TskFast24::Attach(TBitmap* Bmp)
{
    return AttachAs(Bmp, pf24bit);
}

TColor TskFast24::GetPixel(int X, int Y) const
{
    // The bytes lie in memory as blue, green, red, while TColor keeps red in its low byte. Bytes
    // 0x10, 0x20, 0x30 give 0x102030.
    const uint8_t* P = Start + Y * Delta + 3 * X;
    return static_cast<TColor>(P[2] | (P[1] << 8) | (P[0] << 16));
}

bool TskFast32::Attach(TBitmap* Bmp)
{
    return AttachAs(Bmp, pf32bit);
}

TColor TskFast32::GetPixel(int X, int Y) const
{
    const uint8_t* P = Start + Y * Delta + 4 * X;
    // The fourth byte becomes the colour's top byte, so the alpha travels with the colour.
    return static_cast<TColor>(P[2] | (P[1] << 8) | (P[0] << 16) | (static_cast<uint32_t>(P[3]) << 24));
}

void TskFast32::SetPixel(int X, int Y, TColor Color)
{
    uint8_t* P = Start + Y * Delta + 4 * X;
    const auto Value = static_cast<uint32_t>(Color);
    // The exact inverse of GetPixel: a colour read and written back leaves the bytes unchanged.
    P[0] = static_cast<uint8_t>(Value >> 16);
    P[1] = static_cast<uint8_t>(Value >> 8);
    P[2] = static_cast<uint8_t>(Value);
    P[3] = static_cast<uint8_t>(Value >> 24);
}

bool TskFastSum24::Attach(TBitmap* ASrc, TBitmap* ADst)
{
    // On failure, the bitmaps attached earlier stay in place.
    if (!AtLeastTwoByTwo(ASrc) || !AtLeastTwoByTwo(ADst))
        return false;
    Src = ASrc;
    Dst = ADst;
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
    // Rows are matched by bottom edges and columns by left edges: destination row Y reads source
    // row Y + RowShift. With DstY2 = 10 and SrcY2 = 15, destination row 9 reads source row 14.
    const int RowShift = SrcY2 - DstY2;
    const int ColumnShift = SrcX1 - DstX1;
    // Only places inside both bitmaps are blended, whatever the caller's rectangles say.
    const int Top = std::max({DstY1, 0, -RowShift});
    const int Bottom = std::min({DstY2, Dst->Height(), Src->Height() - RowShift});
    const int Left = std::max({DstX1, 0, -ColumnShift});
    const int Right = std::min({DstX2, Dst->Width(), Src->Width() - ColumnShift});
    if (Left >= Right)
        return;
    // When Top is not below Bottom, the loop does not run. Every byte of every channel is mixed
    // with the same Alpha.
    for (int Y = Bottom - 1; Y >= Top; --Y) {
        uint8_t* D = DstStart + Y * DstDelta;
        // S is moved by 3 * ColumnShift, so the same Byte index reads the source column matching
        // D's column.
        const uint8_t* S = SrcStart + (Y + RowShift) * SrcDelta + 3 * ColumnShift;
        for (int Byte = 3 * Right - 1; Byte >= 3 * Left; --Byte)
            D[Byte] = BlendByte(D[Byte], S[Byte], Alpha);
    }
}

TskPixelView PixelViewOf(TBitmap* Bmp)
{
    TskPixelView View;
    // A null, empty or non-24/32-bit bitmap gives the default view.
    if (!Bmp || Bmp->Empty() || (Bmp->PixelFormat() != pf24bit && Bmp->PixelFormat() != pf32bit))
        return View;
    View.Start = FirstLine(Bmp);
    // A one-row bitmap has no second line to measure, so its Delta is 0.
    View.Delta = Bmp->Height() > 1 ? LineDelta(Bmp) : 0;
    View.Width = Bmp->Width();
    View.Height = Bmp->Height();
    View.Step = Bmp->PixelFormat() == pf32bit ? 4 : 3;
    return View;
}

bool TskCacheReader::Bind(const TskCacheInfo& CI)
{
    // The backdrop is reset first, so a failed bind leaves one that holds only the fill colour and
    // is not Ready.
    FBackdrop = TskBackdrop();
    // The fill is stored as blue, green, red, the same order as the pixels, from a TColor whose
    // low byte is red.
    FBackdrop.Fill[0] = static_cast<uint8_t>(static_cast<uint32_t>(CI.FillColor) >> 16);
    FBackdrop.Fill[1] = static_cast<uint8_t>(static_cast<uint32_t>(CI.FillColor) >> 8);
    FBackdrop.Fill[2] = static_cast<uint8_t>(CI.FillColor);
    if (!CI.Ready || !CI.Bmp)
        return false;
    TskPixelView& View = FBackdrop.Image;
    if (CI.Bmp->PixelFormat() == pf24bit) {
        TskFast24& Fast = SharedFast24();
        if (!Fast.Attach(CI.Bmp))
            return false;
        // The view copies the accessor's values, so a later Attach of the shared accessor does not
        // change it.
        View = {Fast.Start, Fast.Delta, Fast.Width, Fast.Height, 3};
    } else if (CI.Bmp->PixelFormat() == pf32bit) {
        TskFast32& Fast = SharedFast32();
        if (!Fast.Attach(CI.Bmp))
            return false;
        View = {Fast.Start, Fast.Delta, Fast.Width, Fast.Height, 4};
    } else {
        return false;
    }
    FBackdrop.X = CI.X;
    FBackdrop.Y = CI.Y;
    FBackdrop.Ready = true;
    return true;
}

void CopyMaskedPiece(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, TBitmap* Src, const TskCacheInfo& CI,
                     bool UpdateCorners, const TkMaskData& Mask)
{
    if (!Src)
        return;
    TskCacheReader Background;
    // The result of Bind is not needed: a failed bind still leaves the fill colour in the
    // backdrop, and CI.Ready goes separately to the mixer.
    Background.Bind(CI);
    // The copied area has the smaller width and height of the two rectangles.
    const TskCopyArea Area{DstRect.Left, DstRect.Top, SrcRect.Left, SrcRect.Top,
                           std::min(DstRect.Width(), SrcRect.Width()), std::min(DstRect.Height(), SrcRect.Height())};
    MixMaskedPiece(PixelViewOf(Dst), PixelViewOf(Src), Area, (Mask.R.Bottom - Mask.R.Top) / 2,
                   Background.Backdrop(), CI.Ready, UpdateCorners);
}

void CreateSharedAccessors()
{
    // Any existing instance is freed and replaced.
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
    // An instance is made on first use when CreateSharedAccessors has not run, or after
    // FreeSharedAccessors.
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

namespace {
// The plain image's pieces: corners with their key pixels showing the background, edges
// and centre copied by the system, tiled or stretched.
void PaintPlainNinePart(TBitmap* Bmp, TBitmap* Src, const TskNinePart& Layout, const TskCacheInfo& CI,
                        bool UpdateCorners, bool Stretch)
{
    for (int I = 0; I < Layout.Count; ++I) {
        const TskNinePart::TPiece& Piece = Layout.Pieces[I];
        const TRect& S = Piece.Src;
        const TRect& T = Piece.Target;
        // The layout can yield pieces with no size when R is small; these are skipped.
        if (S.Width() <= 0 || S.Height() <= 0 || T.Width() <= 0 || T.Height() <= 0)
            continue;
        if (Piece.Corner) {
            // The source rectangle is passed with inclusive right and bottom, hence the - 1 on
            // each.
            CopyTransRectWithBg(Bmp, Src, T.Left, T.Top, Rect(S.Left, S.Top, S.Right - 1, S.Bottom - 1),
                                TransparentColor, CI, UpdateCorners);
            continue;
        }
        HDC DC = Bmp->Canvas()->Handle();
        HDC SrcDC = Src->Canvas()->Handle();
        if (Stretch) {
            // HALFTONE makes StretchBlt average the source pixels instead of dropping them.
            SetStretchBltMode(DC, HALFTONE);
            StretchBlt(DC, T.Left, T.Top, T.Width(), T.Height(), SrcDC, S.Left, S.Top, S.Width(), S.Height(), SRCCOPY);
            continue;
        }
        // The target is tiled row by row, then column by column. Each tile copies from the piece's
        // top-left corner, and the last tile of a run may be cut short.
        TileRunWithin(T.Top, T.Bottom, S.Height(), 0, Bmp->Height(), [&](int Y, int PieceH) {
            TileRunWithin(T.Left, T.Right, S.Width(), 0, Bmp->Width(),
                          [&](int X, int PieceW) { BitBlt(DC, X, Y, PieceW, PieceH, SrcDC, S.Left, S.Top, SRCCOPY); });
        });
    }
}

// The mix of a masked glyph, lightened to a semi-transparent look outside Mode 1.
void DrawMaskedGlyphRect(TBitmap* Dst, TPoint At, TBitmap* Src, const TRect& SrcRect, int CellHeight, int Mode)
{
    if (!Dst || Dst->PixelFormat() != pf24bit || Src->PixelFormat() != pf24bit || CellHeight <= 0)
        return;
    TskCopyArea Area{At.X, At.Y, SrcRect.Left, SrcRect.Top, SrcRect.Width(), SrcRect.Height()};
    // The source height is reduced by CellHeight, so the mask row CellHeight below every copied
    // row stays inside the bitmap.
    if (!Area.Clip(Dst->Width(), Dst->Height(), Src->Width(), Src->Height() - CellHeight))
        return;
    for (int Row = 0; Row < Area.Height; ++Row) {
        const uint8_t* S = static_cast<const uint8_t*>(Src->ScanLine(Area.SrcY + Row)) + 3 * Area.SrcX;
        const uint8_t* M = static_cast<const uint8_t*>(Src->ScanLine(Area.SrcY + Row + CellHeight)) + 3 * Area.SrcX;
        uint8_t* D = static_cast<uint8_t*>(Dst->ScanLine(Area.DstY + Row)) + 3 * Area.DstX;
        for (int Column = 0; Column < Area.Width; ++Column, S += 3, M += 3, D += 3) {
            // Key-coloured image pixels leave the destination untouched.
            if (IsKeyPixel24(S))
                continue;
            for (int I = 0; I < 3; ++I) {
                // The result works out to S + (D - S) * Level / 256, so the mask byte sets how
                // much of the destination shows. For M = 0, Mode 1 shows the image alone, while
                // other modes use a Level of 100 and keep about 39% of the destination.
                const int Level = Mode == 1 ? M[I] : std::min(M[I] + 100, 255);
                D[I] = static_cast<uint8_t>(std::clamp(((D[I] - S[I]) * Level + S[I] * 256) >> 8, 0, 255));
            }
        }
    }
}

// A glyph of 32 bits (a skin's PNG) carries its transparency in its alpha, and copying its
// colour bytes alone would paint its transparent pixels opaque: it is mixed through its
// alpha, with key pixels showing CI's background in mode 1 and at half its alpha otherwise.
void DrawAlphaGlyph(TBitmap* Dst, TPoint At, TBitmap* Src, const TRect& SrcRect, int Mode, const TskCacheInfo& CI)
{
    const TRect DstRect = Bounds(At.X, At.Y, SrcRect.Width(), SrcRect.Height());
    if (Mode == 1)
        CopyMaskedRect(DstRect, SrcRect, Dst, Src, CI, true);
    else
        BlendAlphaRect(DstRect, SrcRect, Dst, Src, CI, false, clNone, 50, false);
}

uint8_t* CachePixel(TBitmap* Bmp, int X, int Y)
{
    return static_cast<uint8_t*>(Bmp->ScanLine(Y)) + 3 * X;
}
}

void PaintSkinMask(TBitmap* Bmp, const TRect& R, bool FillCenter, const TskCacheInfo& CI, const TkMaskData& Mask,
                   int State, bool UpdateCorners)
{
    // Nothing is painted for a hot-states-only mask in state 0, for a rectangle under 2 x 2, or
    // without a manager.
    if ((State == 0 && (Mask.DrawMode & dmHotStatesOnly)) || R.Width() < 2 || R.Height() < 2 || !Mask.Manager)
        return;
    if (!Bmp || !PaintableImage(Mask))
        return;
    TBitmap* Src = ImageSource(Mask);
    // A 32-bit image (every PNG of a skin) carries its transparency in its alpha, which
    // serves as its mask: it is mixed through it as a masked image is, and like one it is
    // tiled, never stretched: the system's halftone stretching keeps no alpha.
    const bool Alpha = Src->PixelFormat() == pf32bit;
    const bool Masked = Mask.MaskType == 1 || Alpha;
    // The destination must be 24-bit; a 32-bit destination is accepted only for masked painting.
    if ((Src->PixelFormat() != pf24bit && !Alpha) ||
        (Bmp->PixelFormat() != pf24bit && !(Masked && Bmp->PixelFormat() == pf32bit)))
        return;
    // The state is held within the cells: with 3 images, State 5 uses cell 2 and a negative State
    // uses cell 0.
    const int CellIndex = std::clamp(State, 0, Mask.ImageCount - 1);
    const int CW = MaskCellWidth(Mask);
    // The cell's left edge is R.Left + CellIndex * CW. The centre piece is laid out only when
    // FillCenter is set and DrawMode holds the flag tested here.
    const TskNinePart Layout = NinePartLayout(R, Mask.WL, Mask.WT, Mask.WR, Mask.WB, Mask.R.Left + CellIndex * CW,
                                              Mask.R.Top, CW, MaskCellHeight(Mask), FillCenter && (Mask.DrawMode & 4));
    if (!Masked) {
        // The lowest bit of DrawMode chooses stretching over tiling for plain images.
        PaintPlainNinePart(Bmp, Src, Layout, CI, UpdateCorners, (Mask.DrawMode & 1) != 0);
        return;
    }
    TskCacheReader Background;
    Background.Bind(CI);
    PaintMaskedNinePart(PixelViewOf(Bmp), PixelViewOf(Src), Layout, (Mask.R.Bottom - Mask.R.Top) / 2,
                        Background.Backdrop(), CI.Ready, UpdateCorners);
}

void PaintGlyphMask(TBitmap* Bmp, TPoint P, int State, int Mode, const TkMaskData& Mask, const TskCacheInfo& CI)
{
    if (!Bmp || !PaintableImage(Mask))
        return;
    const int CW = MaskCellWidth(Mask);
    const int CH = MaskCellHeight(Mask);
    const int Offset = CW * std::clamp(State, 0, Mask.ImageCount - 1);
    // A negative position is cut off at the source. Example: P = (-3, 5) starts the source 3
    // pixels into the cell, draws at X 0, and is CW - 3 wide.
    const int DX = P.X < 0 ? -P.X : 0;
    const int DY = P.Y < 0 ? -P.Y : 0;
    const TRect SrcRect = Bounds(Mask.R.Left + Offset + DX, Mask.R.Top + DY, CW - DX, CH - DY);
    const TPoint At = Point(P.X + DX, P.Y + DY);
    if (Mask.Bmp) {
        // An image smaller than its own rectangle paints nothing.
        if (Mask.Bmp->Width() < Mask.R.Right || Mask.Bmp->Height() < Mask.R.Bottom)
            return;
        // A 32-bit image mixes through its alpha whatever its mask type: mask rows are
        // read from 24-bit images only.
        if (Mask.Bmp->PixelFormat() == pf32bit)
            DrawAlphaGlyph(Bmp, At, Mask.Bmp, SrcRect, Mode, CI);
        else if (Mask.MaskType > 0)
            DrawMaskedGlyphRect(Bmp, At, Mask.Bmp, SrcRect, CH, Mode);
        else
            CopyTransRect(Bmp, Mask.Bmp, At.X, At.Y,
                          Rect(SrcRect.Left, SrcRect.Top, SrcRect.Right - 1, SrcRect.Bottom - 1), TransparentColor, CI);
        return;
    }
    if (!Mask.Manager)
        return;
    TBitmap* Src = ImageSource(Mask);
    // Both later calls take inclusive right and bottom corners.
    const TRect Inclusive = Rect(SrcRect.Left, SrcRect.Top, SrcRect.Right - 1, SrcRect.Bottom - 1);
    if (Mask.MaskType > 0)
        DrawMaskedGlyphRect(Bmp, At, Src, SrcRect, CH, Mode);
    else if (Mode == 1)
        CopyTransRectWithBg(Bmp, Src, At.X, At.Y, Inclusive, TransparentColor, CI, true);
    else
        BlendTransRect(Bmp, At.X, At.Y, Src, Inclusive, 0.5, TransparentColor);
}

namespace {
// The control's border image as its corners are read: an image of its own without cells
// counts as three cells of masked pixels.
std::optional<TkMaskData> CornerImageOf(TkCommonData* SkinData)
{
    // A null SkinData, a missing manager or an invalid border index gives no image.
    TkSkinManager* Manager = SkinData ? SkinData->GetSkinManager() : nullptr;
    if (!Manager || !Manager->IsValidImgIndex(SkinData->BorderIndex))
        return std::nullopt;
    TkMaskData Image = Manager->Images()[static_cast<size_t>(SkinData->BorderIndex)];
    // Image is a copy, so these changes do not alter the manager's entry.
    if (Image.Bmp && Image.ImageCount == 0) {
        Image.ImageCount = 3;
        Image.MaskType = 1;
        Image.R = Rect(0, 0, Image.Bmp->Width(), Image.Bmp->Height());
    }
    if (!PaintableImage(Image))
        return std::nullopt;
    return Image;
}

// Calls Visit (X, Y, P) for each pixel of the chosen corners of a control W x H wide and
// high that lets the parent show through Image's cell of State: X and Y in the control (below
// Limit), P the image's pixel, of Step bytes. A pixel of the key colour lets it show whole,
// in a 32-bit image one whose alpha is below 255 in part. Ends at the first Visit that
// answers true; answers whether one did.
template <class TVisit>
bool VisitClearCornerPixels(const TkMaskData& Image, int State, uint8_t Corners, int W, int H, TPoint Limit,
                            TVisit Visit)
{
    TBitmap* Src = ImageSource(Image);
    const bool Alpha = Src->PixelFormat() == pf32bit;
    if (Src->PixelFormat() != pf24bit && !Alpha)
        return false;
    const int Step = Alpha ? 4 : 3;
    const int CW = MaskCellWidth(Image);
    // The offset comes from the rectangle's width split into ImageCount cells: with an R 90 wide,
    // 3 images and State 2, Offset is 60.
    const int Offset = std::clamp(State, 0, Image.ImageCount - 1) * (Image.R.Right - Image.R.Left) / Image.ImageCount;
    const int CH = MaskCellHeight(Image);
    // CCW is the centre width, so the right corners start at WL + CCW, which is CW - WR inside the
    // cell.
    const int CCW = CW - Image.WL - Image.WR;
    struct TCornerPlace {
        uint8_t Bit;
        int SX, SY, Width, Height, X, Y;
    };
    const TCornerPlace Places[4] = {
        {cbTopLeft, Offset, 0, Image.WL, Image.WT, 0, 0},
        {cbBottomLeft, Offset, CH - Image.WB, Image.WL, Image.WB, 0, H - Image.WB},
        {cbTopRight, Offset + Image.WL + CCW, 0, Image.WR, Image.WT, W - Image.WR, 0},
        {cbBottomRight, Offset + Image.WL + CCW, CH - Image.WB, Image.WR, Image.WB, W - Image.WR, H - Image.WB},
    };
    for (const TCornerPlace& Place : Places) {
        if (!(Corners & Place.Bit))
            continue;
        for (int Row = 0; Row < Place.Height; ++Row) {
            const int SrcY = Image.R.Top + Place.SY + Row;
            const int Y = Place.Y + Row;
            // Rows outside the source bitmap, or outside 0 to Limit, are skipped; columns are
            // skipped the same way below.
            if (SrcY < 0 || SrcY >= Src->Height() || Y < 0 || Y >= Limit.Y)
                continue;
            const auto* S = static_cast<const uint8_t*>(Src->ScanLine(SrcY));
            for (int Column = 0; Column < Place.Width; ++Column) {
                const int SrcX = Image.R.Left + Place.SX + Column;
                const int X = Place.X + Column;
                if (SrcX < 0 || SrcX >= Src->Width() || X < 0 || X >= Limit.X)
                    continue;
                const uint8_t* P = S + Step * SrcX;
                // An opaque alpha pixel, or a 24-bit pixel not of the key colour, hides the parent
                // and is passed over.
                if (Alpha ? P[3] == 255 : !IsKeyPixel24(P))
                    continue;
                if (Visit(X, Y, P, Step))
                    return true;
            }
        }
    }
    return false;
}
}

bool FillCorners(TkCommonData* SkinData, int State, uint8_t Corners)
{
    const std::optional<TkMaskData> Image = CornerImageOf(SkinData);
    // The answer is true whenever the control still exists, including when nothing is painted. It
    // is false only when the control was freed during GetBgInfo.
    if (!Image || !SkinData->CacheBmp)
        return true;
    TControl* Control = SkinData->OwnerControl;
    TBitmap* Cache = SkinData->CacheBmp.get();
    if (!Control || Control->Width() < 2 || Control->Height() < 2 || !Control->Parent() ||
        Cache->PixelFormat() != pf24bit)
        return true;
    TskBackgroundInfo Info;
    // The parent's answer may build its form's image, whose OnPaint may free the control.
    const TLifeFlag::TWatch Alive = Control->LifeWatch();
    GetBgInfo(Info, Control->Parent(), false);
    // After the control has been freed, neither Control nor SkinData may be touched again.
    if (!Alive())
        return false;
    const bool FromImage = Info.BgType == bgCachedImage && Info.Bmp;
    if (FromImage) {
        // The offset is shifted by the control's place in its parent, so control pixel (X, Y)
        // reads background pixel (X + OffsetX, Y + OffsetY).
        Info.OffsetX += Control->Left();
        Info.OffsetY += Control->Top();
    }
    const bool Masked = Image->MaskType == 1;
    const bool Wide = FromImage && Info.Bmp->PixelFormat() == pf32bit;
    // Masked corners over a 32-bit background image are left as they are.
    if (FromImage && (Masked && Wide))
        return true;
    // If the background image cannot be attached, for example because it is smaller than 2 x 2,
    // the corners stay unpainted.
    if (FromImage && !(Wide ? SharedFast32().Attach(Info.Bmp) : SharedFast24().Attach(Info.Bmp)))
        return true;
    // An unmasked image over a parent whose colour equals the key colour is left as it is.
    if (!FromImage && !Masked && ColorToRGB(Info.Color) == TransparentColor)
        return true;
    const TColor Color = ColorToRGB(Info.Color);
    VisitClearCornerPixels(*Image, State, Corners, Control->Width(), Control->Height(),
                           TPoint{Cache->Width(), Cache->Height()}, [&](int X, int Y, const uint8_t* P, int Step) {
                               TColor Under = Color;
                               if (FromImage) {
                                   const int PX = X + Info.OffsetX;
                                   const int PY = Y + Info.OffsetY;
                                   // Background pixels outside the image are skipped. Returning
                                   // false keeps the visit going over every remaining pixel.
                                   if (PX < 0 || PY < 0 || PX >= Info.Bmp->Width() || PY >= Info.Bmp->Height())
                                       return false;
                                   Under = Wide ? SharedFast32().GetPixel(PX, PY) : SharedFast24().GetPixel(PX, PY);
                               }
                               const uint8_t Bgr[3] = {static_cast<uint8_t>(static_cast<uint32_t>(Under) >> 16),
                                                       static_cast<uint8_t>(static_cast<uint32_t>(Under) >> 8),
                                                       static_cast<uint8_t>(Under)};
                               // Clear is 255 for a key pixel and 255 minus the alpha otherwise:
                               // an alpha of 200 gives 55. It is the weight passed to BlendByte
                               // between the background and the image bytes.
                               const auto Clear = static_cast<uint8_t>(Step == 4 ? 255 - P[3] : 255);
                               uint8_t* D = CachePixel(Cache, X, Y);
                               for (int I = 0; I < 3; ++I)
                                   D[I] = BlendByte(Bgr[I], P[I], Clear);
                               return false;
                           });
    return true;
}

bool CornersShowParent(TkCommonData* SkinData, int State)
{
    const std::optional<TkMaskData> Image = CornerImageOf(SkinData);
    TControl* Control = SkinData ? SkinData->OwnerControl : nullptr;
    if (!Image || !Control)
        return false;
    const int W = Control->Width();
    const int H = Control->Height();
    // The visitor answers true at the first see-through pixel, so the walk stops there.
    return VisitClearCornerPixels(*Image, State, cbTopLeft | cbBottomLeft | cbTopRight | cbBottomRight, W, H,
                                  TPoint{W, H}, [](int, int, const uint8_t*, int) { return true; });
}

bool FillAllCorners(TkCommonData* SkinData, int State)
{
    return FillCorners(SkinData, State, cbTopLeft | cbBottomLeft | cbTopRight | cbBottomRight);
}

void BlendRectWithColor(TBitmap* Bmp, const TRect& R, uint8_t Percent, TColor Color)
{
    if (!Bmp || Bmp->PixelFormat() != pf24bit)
        return;
    const TColor C = ColorToRGB(Color);
    // F is the weight of the existing pixel. With Percent 50, a pixel byte of 200 and a colour
    // byte of 100 give 150; Percent 100 keeps the bitmap and 0 gives the plain colour.
    const double F = Percent / 100.0;
    const int Channels[3] = {static_cast<uint8_t>(static_cast<uint32_t>(C) >> 16),
                             static_cast<uint8_t>(static_cast<uint32_t>(C) >> 8), static_cast<uint8_t>(C)};
    const int Left = std::max(R.Left, 0);
    const int Right = std::min(R.Right, Bmp->Width());
    // The rectangle is clipped to the bitmap on all four sides.
    for (int Y = std::max(R.Top, 0); Y < std::min(R.Bottom, Bmp->Height()); ++Y) {
        uint8_t* P = CachePixel(Bmp, 0, Y);
        for (int X = Left; X < Right; ++X)
            for (int I = 0; I < 3; ++I)
                P[3 * X + I] = static_cast<uint8_t>(
                    std::clamp(std::nearbyint(F * P[3 * X + I] + (1 - F) * Channels[I]), 0.0, 255.0));
    }
}

void PaintDisabledLook(TBitmap* Bmp, TkDisabledKind Kind, TWinControl* Parent, const TskCacheInfo& CI, TPoint Offset)
{
    if (!Bmp)
        return;
    if (Kind.Contains(dkGrayed))
        GrayscaleBitmap(Bmp);
    if (!Kind.Contains(dkBlended))
        return;
    if (CI.Ready && CI.Bmp) {
        // Offset places the bitmap inside the background image, at CI's position.
        const int X = CI.X + Offset.X;
        const int Y = CI.Y + Offset.Y;
        // The blend reads 24-bit pixels: a 32-bit background lends its colours through a copy.
        std::unique_ptr<TBitmap, TObjectDeleter> Copy;
        if (CI.Bmp->PixelFormat() == pf32bit) {
            Copy.reset(New<TBitmap>());
            Copy->Assign(CI.Bmp);
            Copy->SetPixelFormat(pf24bit);
        }
        BlendTransRect(Bmp, 0, 0, Copy ? Copy.get() : CI.Bmp, Rect(X, Y, X + Bmp->Width() - 1, Y + Bmp->Height() - 1),
                       0.4, static_cast<TColor>(0xFFFFFFFF));
        return;
    }
    // CI's fill colour is used unless it is the key colour; in that case the parent's colour is
    // used.
    TColor Color = CI.FillColor != TransparentColor ? CI.FillColor : GetControlColor(Parent);
    // When neither CI nor a parent names a colour, the key colour would tint the image:
    // the face colour of windows stands in.
    if (Color == TransparentColor)
        Color = clBtnFace;
    // An even mix: each byte ends halfway between its old value and the colour's.
    BlendRectWithColor(Bmp, Rect(0, 0, Bmp->Width(), Bmp->Height()), 50, Color);
}
