/*
 * Stores each item's images side by side in one strip bitmap, with an optional 1-bit mask strip of
 * the same layout and a table of each image's X offset and mask mark. Images enter through
 * AddImage, ReplaceImage, AddImagesFrom or a stream. AllocateSlot grows the strips in AllocBy
 * steps up to MaxStripWidth, and each offset is a multiple of Width. Loading reads and checks
 * sizes and strips into temporaries before any field changes. TXcImageList finds the item for a
 * query and passes the query on, checking both indexes first.
 */
#include "Components/xc/XcImageList.h"

#include <algorithm>

#include "Components/xc/XcDib.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/core/ImageFiles.h"
#include "platform/core/Streams.h"

namespace {
// The widest a strip may grow; every image offset stays below it and so fits the uint16_t X of
// TImageRecord.
constexpr int MaxStripWidth = 32768;

using TStripBitmap = std::unique_ptr<TBitmap, TObjectDeleter>;

TStripBitmap NewStripBitmap()
{
    return TStripBitmap(New<TBitmap>());
}

[[noreturn]] void RaiseInvalidImageSize()
{
    throw EInvalidGraphicOperation("Invalid image size");
}

// The colour count passed to SaveBitmapToStream; spfDefault and any unlisted value give -1.
int StripDepth(TXcSavePixelFormat Format)
{
    switch (Format) {
    case spfMono: return 2;
    case spf4bit: return 16;
    case spf8bit: return 256;
    case spf16bit: return 65536;  // written at 24 bits
    case spfDefault: break;
    }
    return -1;
}

// The first set bit wins, tested from mono upwards: flags holding both ih4bit and ih8bit give
// spf4bit, and none of the four gives spfDefault.
TXcSavePixelFormat PixelFormatOfFlags(uint8_t Flags)
{
    if (Flags & ihMono)
        return spfMono;
    if (Flags & ih4bit)
        return spf4bit;
    if (Flags & ih8bit)
        return spf8bit;
    if (Flags & ih16bit)
        return spf16bit;
    return spfDefault;
}

// Strips hold their cells in a single row, so every copy starts at Y 0 and only the columns
// differ.
void CopyCells(TBitmap* Dest, int DX, TBitmap* Source, int SX, int Width, int Height)
{
    BitBlt(Dest->Canvas()->Handle(), DX, 0, Width, Height, Source->Canvas()->Handle(), SX, 0, SRCCOPY);
}

// A copy of the first Width pixels of Strip.
TStripBitmap CutStrip(TBitmap* Strip, int Width, int Height)
{
    TStripBitmap Cut = NewStripBitmap();
    Cut->SetPixelFormat(Strip->PixelFormat());
    Cut->SetSize(Width, Height);
    CopyCells(Cut.get(), 0, Strip, 0, Width, Height);
    return Cut;
}

// A loaded strip may be larger than its images need but not smaller, since later copies read Count
// * Width x Height from it.
void CheckLoadedStrip(TBitmap* Strip, int Width, int Height)
{
    if (Strip->Width() < Width || Strip->Height() < Height)
        throw EReadError("Stream read error");
}

// The product is taken in 64 bits so a huge count cannot wrap below the limit. With Width 16, 2048
// images (32768 pixels) pass and 2049 fail; Count 0 passes.
void CheckStoredSizes(int32_t Height, int32_t Width, int32_t Count)
{
    if (Height <= 0 || Width <= 0 || Width > MaxStripWidth || Count < 0 || int64_t(Count) * Width > MaxStripWidth)
        throw EReadError("Stream read error");
}

// Both bitmaps exist even when nothing is read into them, so Masks can be passed on without a null
// check.
struct TReadStrips {
    TStripBitmap Images = NewStripBitmap();
    TStripBitmap Masks = NewStripBitmap();
};

// The stored strips of Count images (and their masks), checked before the item changes.
TReadStrips ReadStrips(TStream* Stream, int32_t Count, int Width, int Height, bool Masked, bool Packed)
{
    TReadStrips Strips;
    // A count of 0 reads no bitmap, matching SaveToStream, which writes none. Otherwise the images
    // are read before the mask, in the order SaveToStream writes them.
    if (Count == 0)
        return Strips;
    LoadBitmapFromStream(Stream, Strips.Images.get(), Packed);
    CheckLoadedStrip(Strips.Images.get(), Count * Width, Height);
    if (Masked) {
        LoadBitmapFromStream(Stream, Strips.Masks.get(), Packed);
        CheckLoadedStrip(Strips.Masks.get(), Count * Width, Height);
    }
    return Strips;
}
}

TXcImageListItem::TXcImageListItem(TComponent* AOwner)
    : TXcListItem(AOwner), FStrip(NewStripBitmap()), FMask(NewStripBitmap())
{
    FMask->SetPixelFormat(pf1bit);
}

TXcImageListItem::TXcImageListItem(TComponent* AOwner, int AWidth, int AHeight) : TXcImageListItem(AOwner)
{
    // The constructor raises, so no item with a side below 1 is made.
    if (AWidth < 1 || AHeight < 1)
        RaiseInvalidImageSize();
    FWidth = AWidth;
    FHeight = AHeight;
}

void TXcImageListItem::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcImageListItem*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // An item given itself keeps its images: clearing first would lose what it copies.
    if (Other == this)
        return;
    CopyHeader(Other);
    FPixelFormat = Other->FPixelFormat;
    FAllocBy = Other->FAllocBy;
    FBkColor = Other->FBkColor;
    FBlendColor = Other->FBlendColor;
    FDrawingStyle = Other->FDrawingStyle;
    FHeight = Other->FHeight;
    FImageType = Other->FImageType;
    FMasked = Other->FMasked;
    FShareImages = Other->FShareImages;
    FWidth = Other->FWidth;
    // Sizes and Masked are copied above first: Clear sizes the strips to the new height, and
    // AddImagesFrom needs equal sizes and copies mask cells only when both items are masked.
    Clear();
    // Taking the images announces the change; an item without images is announced here,
    // or its owner would not hear that this item's images are gone.
    if (Other->IsEmpty())
        Changed();
    else
        AddImagesFrom(Other);
}

void TXcImageListItem::Clear()
{
    // The strips keep the current height at zero width.
    FStrip->SetSize(0, FHeight);
    FMask->SetSize(0, FHeight);
    FUsedWidth = 0;
    FImages.clear();
}

uint8_t TXcImageListItem::GetStoreFlags() const
{
    const uint8_t FormatBits[] = {0, ihMono, ih4bit, ih8bit, ih16bit};
    return inherited::GetStoreFlags() | FormatBits[FPixelFormat];
}

void TXcImageListItem::SetWidth(int Value)
{
    if (Value <= 0 || Value == FWidth)
        return;
    FWidth = Value;
    // Stored images have the old size, so a new size drops them all.
    Clear();
    Changed();
}

void TXcImageListItem::SetHeight(int Value)
{
    if (Value <= 0 || Value == FHeight)
        return;
    FHeight = Value;
    Clear();
    Changed();
}

void TXcImageListItem::SetMasked(bool Value)
{
    if (Value == FMasked)
        return;
    FMasked = Value;
    // Turning masks on sizes the mask strip like the image strip; turning them off shrinks it to
    // nothing.
    if (Value)
        FMask->SetSize(FStrip->Width(), FStrip->Height());
    else
        FMask->SetSize(0, FHeight);
    // Every record is rewritten with its cell offset and the new Masked value, so per-image mask
    // marks reset: three 16-wide images get X 0, 16 and 32.
    for (size_t I = 0; I < FImages.size(); ++I)
        FImages[I] = {static_cast<uint16_t>(I * FWidth), uint8_t(Value), 0};
    Changed();
}

bool TXcImageListItem::ImageMasked(int Index) const
{
    // Indexes outside the table answer false.
    return Index >= 0 && Index < Count() && FImages[static_cast<size_t>(Index)].Masked != 0;
}

bool TXcImageListItem::FitsImage(TBitmap* Image) const
{
    // The height must match and the width be whole cells: with Width 16, widths 16 and 48 fit but
    // 40 and 8 do not; a nil bitmap never fits.
    return Image && Image->Height() == FHeight && Image->Width() >= FWidth && Image->Width() % FWidth == 0;
}

void TXcImageListItem::ResizeStrips(int NewWidth)
{
    FStrip->SetSize(NewWidth, FHeight);
    // An unmasked item's mask strip stays zero wide.
    if (FMasked)
        FMask->SetSize(NewWidth, FHeight);
}

int TXcImageListItem::AllocateSlot()
{
    const int Index = Count();
    const int64_t Used = int64_t(FUsedWidth) + FWidth;
    if (FStrip->Width() < Used) {
        // A strip grows by one image at least. Its last growth stops at the widest strip,
        // so that an image that still fits is taken however large AllocBy is.
        const int64_t Grown = FStrip->Width() + int64_t(std::max(FAllocBy, 1)) * FWidth;
        // Checked before any resize or record, so a throw leaves the item as it was. With Width
        // 16, AllocBy 4 and a full 64-wide strip, Used is 80 and the strip grows to 128. With
        // 32704 used it grows only to 32768.
        if (Used > MaxStripWidth)
            throw EInvalidGraphicOperation("Too many images");
        ResizeStrips(static_cast<int>(std::min<int64_t>(Grown, MaxStripWidth)));
    }
    FUsedWidth = static_cast<int>(Used);
    FImages.push_back({static_cast<uint16_t>(FWidth * Index), uint8_t(FMasked), 0});
    return Index;
}

int TXcImageListItem::AddImage(TBitmap* Image, TBitmap* Mask)
{
    // Reserves an empty slot and announces nothing.
    if (!Image && !Mask)
        return AllocateSlot();
    if (!Image)
        return -1;
    // Sizes are checked before a slot is taken, so a bad image adds nothing.
    if (!FitsImage(Image) || (FMasked && Mask && !FitsImage(Mask)))
        RaiseInvalidImageSize();
    const int Index = AllocateSlot();
    ReplaceImage(Index, Image, Mask);
    return Index;
}

void TXcImageListItem::ReplaceImage(int Index, TBitmap* Image, TBitmap* Mask)
{
    if (Index < 0 || Index >= Count() || !FitsImage(Image) || (FMasked && Mask && !FitsImage(Mask)))
        return;
    TImageRecord& Record = FImages[static_cast<size_t>(Index)];
    // Only the first Width pixels of Image are copied, however many cells it holds.
    CopyCells(FStrip.get(), Record.X, Image, 0, FWidth, FHeight);
    if (FMasked) {
        // Without a mask, the cell in the mask strip is filled black and the record marks the
        // image as having no mask.
        Record.Masked = Mask != nullptr;
        if (Mask)
            CopyCells(FMask.get(), Record.X, Mask, 0, FWidth, FHeight);
        else
            PatBlt(FMask->Canvas()->Handle(), Record.X, 0, FWidth, FHeight, BLACKNESS);
    }
    Changed();
}

void TXcImageListItem::ReplaceMasked(int Index, TBitmap* Image, TColor TransparentColor)
{
    // A nil image goes on to ReplaceImage, where it fails the size check and nothing changes.
    if (!FMasked || !Image) {
        ReplaceImage(Index, Image, nullptr);
        return;
    }
    TStripBitmap MaskBits = NewStripBitmap();
    TStripBitmap OnBlack = NewStripBitmap();
    // The pair built from Image then meets the same size checks as any other image and mask.
    BuildMaskPair(Image, MaskBits.get(), OnBlack.get(), TransparentColor);
    ReplaceImage(Index, OnBlack.get(), MaskBits.get());
}

void TXcImageListItem::AddImagesFrom(TXcImageListItem* Source)
{
    if (Source->FWidth != FWidth || Source->FHeight != FHeight)
        RaiseInvalidImageSize();
    if (Source->IsEmpty())
        return;
    // FUsedWidth covers only the source's images, not the spare width its strip grew by.
    const int Added = Source->FUsedWidth;
    // Checked before LockUpdate, so a throw changes nothing.
    if (FUsedWidth + Added > MaxStripWidth)
        throw EInvalidGraphicOperation("Too many images");
    LockUpdate();
    // Grown to exactly the width needed, not in AllocBy steps.
    if (FStrip->Width() < FUsedWidth + Added)
        ResizeStrips(FUsedWidth + Added);
    CopyCells(FStrip.get(), FUsedWidth, Source->FStrip.get(), 0, Added, FHeight);
    // Without both masks, the new records below mark no mask.
    if (FMasked && Source->FMasked)
        CopyCells(FMask.get(), FUsedWidth, Source->FMask.get(), 0, Added, FHeight);
    // From a copy of the table: Source may be this item, whose table grows here.
    const std::vector<TImageRecord> Records = Source->FImages;
    // Offsets continue after the existing images: an item with two 16-wide images that takes three
    // more gives them X 32, 48 and 64.
    for (const TImageRecord& From : Records)
        FImages.push_back({static_cast<uint16_t>(FWidth * Count()), uint8_t(FMasked && From.Masked), 0});
    FUsedWidth += Added;
    UnlockUpdate(true);
}

TRect TXcImageListItem::ImageRect(int Index) const
{
    // An index outside the table gives an empty rectangle; the TXcImageList callers check the
    // index first.
    if (Index < 0 || Index >= Count())
        return {};
    return Bounds(FImages[static_cast<size_t>(Index)].X, 0, FWidth, FHeight);
}

TColor TXcImageListItem::TransparentColorOf(int Index)
{
    const TRect R = ImageRect(Index);
    return FStrip->Canvas()->Pixels(R.Left, R.Bottom - 1);
}

TColor TXcImageListItem::PixelOf(TPoint P, int Index)
{
    const TRect R = ImageRect(Index);
    // P is relative to the image's top-left corner.
    return FStrip->Canvas()->Pixels(R.Left + P.X, R.Top + P.Y);
}

void TXcImageListItem::GetBitmap(int Index, TBitmap* Bitmap)
{
    const TRect R = ImageRect(Index);
    Bitmap->SetSize(FWidth, FHeight);
    CopyCells(Bitmap, 0, FStrip.get(), R.Left, FWidth, FHeight);
}

void TXcImageListItem::DrawMaskedAt(HDC DC, int X, int Y, int Index)
{
    const int SX = ImageRect(Index).Left;
    // The AND keeps the destination only where the mask lets it through, and the OR adds the
    // image, which changes nothing where the image is black; ReplaceMasked stores images on black
    // for this reason.
    BitBlt(DC, X, Y, FWidth, FHeight, FMask->Canvas()->Handle(), SX, 0, SRCAND);
    BitBlt(DC, X, Y, FWidth, FHeight, FStrip->Canvas()->Handle(), SX, 0, SRCPAINT);
}

void TXcImageListItem::Draw(TCanvas* Canvas, int X, int Y, int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    HDC DC = Canvas->Handle();
    const int SX = ImageRect(Index).Left;
    // An unmasked item, or an item with ImageType itMask, is copied as it stands: the mask strip
    // for a masked itMask item, the image strip otherwise.
    if (!FMasked || FImageType == itMask) {
        TBitmap* From = FMasked ? FMask.get() : FStrip.get();
        BitBlt(DC, X, Y, FWidth, FHeight, From->Canvas()->Handle(), SX, 0, SRCCOPY);
        return;
    }
    // The transparent style, or the normal style with no background colour, draws through the mask
    // straight onto the canvas; the other cases are built in a 24-bit work bitmap first.
    if (FDrawingStyle == dsTransparent || (FDrawingStyle == dsNormal && FBkColor == clNone)) {
        DrawMaskedAt(DC, X, Y, Index);
        return;
    }
    TStripBitmap Work = NewStripBitmap();
    Work->SetPixelFormat(pf24bit);
    Work->SetSize(FWidth, FHeight);
    HDC WorkDC = Work->Canvas()->Handle();
    if (FBkColor == clNone) {
        // No background colour to fill with: the blend goes over what the canvas shows there.
        BitBlt(WorkDC, 0, 0, FWidth, FHeight, DC, X, Y, SRCCOPY);
    } else {
        Work->Canvas()->Brush()->SetStyle(bsSolid);
        Work->Canvas()->Brush()->SetColor(FBkColor);
        Work->Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
        WorkDC = Work->Canvas()->Handle();
    }
    DrawMaskedAt(WorkDC, 0, 0, Index);
    if (FDrawingStyle != dsNormal && FBlendColor != clNone) {
        const COLORREF Blend = static_cast<COLORREF>(ColorToRGB(FBlendColor));
        for (int PY = 0; PY < FHeight; ++PY)
            for (int PX = 0; PX < FWidth; ++PX) {
                // dsSelected paints a checkerboard, e.g. (1,0) and (0,1) but not (0,0) or (1,1);
                // any other style paints every pixel with an even X or Y, which is all but the
                // odd-odd quarter.
                const bool Selected = (PX % 2) != (PY % 2);
                const bool Focus = PX % 2 == 0 || PY % 2 == 0;
                if (FDrawingStyle == dsSelected ? Selected : Focus)
                    SetPixel(WorkDC, PX, PY, Blend);
            }
    }
    BitBlt(DC, X, Y, FWidth, FHeight, WorkDC, 0, 0, SRCCOPY);
}

void TXcImageListItem::SaveToStream(TStream* Stream)
{
    // Written in the order LoadFromStream reads it: header, height, width, AllocBy, Masked, count,
    // then the strips.
    WriteHeader(Stream);
    WriteInt32(Stream, FHeight);
    WriteInt32(Stream, FWidth);
    WriteInt32(Stream, FAllocBy);
    WriteByteValue(Stream, FMasked);
    const int32_t N = Count();
    WriteInt32(Stream, N);
    if (N == 0)
        return;
    // The strips are cut to the images' width, so spare width grown by AllocBy is not stored.
    SaveBitmapToStream(Stream, CutStrip(FStrip.get(), N * FWidth, FHeight).get(), Compressed(),
                       StripDepth(FPixelFormat));
    if (FMasked)
        SaveBitmapToStream(Stream, CutStrip(FMask.get(), N * FWidth, FHeight).get(), Compressed(), 2);
}

void TXcImageListItem::LoadFromStream(TStream* Stream)
{
    const uint8_t Flags = ReadHeader(Stream);
    const int32_t H = ReadInt32(Stream);
    const int32_t W = ReadInt32(Stream);
    const int32_t Alloc = ReadInt32(Stream);
    const bool IsMasked = ReadByteValue(Stream) != 0;
    const int32_t N = ReadInt32(Stream);
    CheckStoredSizes(H, W, N);
    const TReadStrips Strips = ReadStrips(Stream, N, W, H, IsMasked, Flags & ihCompressed);
    FPixelFormat = PixelFormatOfFlags(Flags);
    FHeight = H;
    FWidth = W;
    // AllocBy is taken as stored; AllocateSlot treats 0 or less as 1.
    FAllocBy = Alloc;
    FMasked = IsMasked;
    TakeStrips(Strips.Images.get(), Strips.Masks.get(), N);
}

void TXcImageListItem::ReadLegacyBitmap(TStream* Stream)
{
    const int32_t N = ReadInt32(Stream);
    // The legacy data holds only the count, so the item's current size and Masked are used for the
    // check and the read.
    CheckStoredSizes(FHeight, FWidth, N);
    const TReadStrips Strips = ReadStrips(Stream, N, FWidth, FHeight, FMasked, Compressed());
    TakeStrips(Strips.Images.get(), Strips.Masks.get(), N);
}

void TXcImageListItem::TakeStrips(TBitmap* Images, TBitmap* Masks, int32_t Count)
{
    Clear();
    if (Count == 0)
        return;
    // Sized to exactly Count cells, so FUsedWidth equals the strip width and the next AllocateSlot
    // grows it; no change is announced here.
    ResizeStrips(Count * FWidth);
    CopyCells(FStrip.get(), 0, Images, 0, Count * FWidth, FHeight);
    if (FMasked)
        CopyCells(FMask.get(), 0, Masks, 0, Count * FWidth, FHeight);
    for (int32_t I = 0; I < Count; ++I)
        FImages.push_back({static_cast<uint16_t>(I * FWidth), uint8_t(FMasked), 0});
    FUsedWidth = Count * FWidth;
}

TXcImageList::TXcImageList(TComponent* AOwner) : TXcCustomImageList(AOwner)
{
    SetItemClass(TXcImageListItem::StaticClass(), ckImageList);
}

void TXcImageList::Assign(TPersistent* Source)
{
    inherited::Assign(Source);
    if (auto* Other = dynamic_cast<TXcImageList*>(Source))
        FDefaultPixelFormat = Other->FDefaultPixelFormat;
    // Reset for any source, including one that is not a TXcImageList.
    FCurrentIndex = 0;
}

TXcImageListItem* TXcImageList::Strips(int ListIndex) const
{
    return dynamic_cast<TXcImageListItem*>(GetItem(ListIndex));
}

TCanvas* TXcImageList::GetImageCanvas(int ListIndex)
{
    TXcImageListItem* Item = Strips(ListIndex);
    return Item ? Item->Strip()->Canvas() : nullptr;
}

void TXcImageList::GetImageRect(int ListIndex, int ImageIndex, TRect& R)
{
    TXcImageListItem* Item = Strips(ListIndex);
    R = Item ? Item->ImageRect(ImageIndex) : TRect{};
}

int TXcImageList::GetImageSize(int ListIndex, int Which)
{
    TXcImageListItem* Item = Strips(ListIndex);
    if (!Item)
        return 0;
    // Which 0 answers the width, and any other value the height.
    return Which == 0 ? Item->Width() : Item->Height();
}

int TXcImageList::GetImageCount(int ListIndex)
{
    TXcImageListItem* Item = Strips(ListIndex);
    // -1 tells a missing item apart from an empty one, which answers 0.
    return Item ? Item->Count() : -1;
}

bool TXcImageList::IsValidIndex(int ListIndex, int ImageIndex)
{
    TXcImageListItem* Item = Strips(ListIndex);
    return Item && ImageIndex >= 0 && ImageIndex < Item->Count();
}

void TXcImageList::GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap)
{
    if (IsValidIndex(ListIndex, ImageIndex))
        Strips(ListIndex)->GetBitmap(ImageIndex, Bitmap);
}

// The index is checked like every other query's: a list index outside the items has no
// strip to ask.
bool TXcImageList::IsMasked(int ListIndex)
{
    TXcImageListItem* Item = Strips(ListIndex);
    return Item && Item->Masked();
}

HPALETTE TXcImageList::GetPalette(int)
{
    return nullptr;
}

TColor TXcImageList::GetTransparentColor(int ListIndex, int ImageIndex)
{
    return IsValidIndex(ListIndex, ImageIndex) ? Strips(ListIndex)->TransparentColorOf(ImageIndex) : 0xFFFFFF;
}

TColor TXcImageList::GetPixel(TPoint P, int ListIndex, int ImageIndex)
{
    return IsValidIndex(ListIndex, ImageIndex) ? Strips(ListIndex)->PixelOf(P, ImageIndex) : 0xFFFFFF;
}

void TXcImageList::Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex)
{
    if (IsValidIndex(ListIndex, ImageIndex))
        Strips(ListIndex)->Draw(Canvas, X, Y, ImageIndex);
}

void TXcImageList::DrawInRect(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, int ListIndex, int ImageIndex,
                              TRect& Drawn)
{
    // Cleared first so that an invalid index reports nothing drawn.
    Drawn = TRect{};
    if (!IsValidIndex(ListIndex, ImageIndex))
        return;
    TXcImageListItem* Item = Strips(ListIndex);
    const TRect Source = Item->ImageRect(ImageIndex);
    if (Item->Masked()) {
        DrawImageRect(Canvas, R, Item->Strip()->Canvas(), Source, Flags | xdMask, clNone, nullptr, Item->MaskStrip(),
                      Drawn);
        return;
    }
    // The bottom-left colour as it is, not palette-relative: the mask is made by comparing
    // pixels, which carry no palette mark, and would find none of that colour.
    DrawImageRect(Canvas, R, Item->Strip()->Canvas(), Source, Flags, Item->TransparentColorOf(ImageIndex), nullptr,
                  nullptr, Drawn);
}

void TXcImageList::DrawClipped(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, uint32_t ClipShift, TColor Color,
                               int ListIndex, int ImageIndex)
{
    if (!IsValidIndex(ListIndex, ImageIndex))
        return;
    TXcImageListItem* Item = Strips(ListIndex);
    const TRect Source = Item->ImageRect(ImageIndex);
    // A masked item draws through its mask strip and ignores Color; an unmasked item passes Color
    // on.
    if (Item->Masked())
        DrawCanvasImageClipped(Canvas, R, Item->Strip()->Canvas(), Source, Flags | xdMask, ClipShift, 0,
                               Item->MaskStrip());
    else
        DrawCanvasImageClipped(Canvas, R, Item->Strip()->Canvas(), Source, Flags, ClipShift, Color, nullptr);
}
