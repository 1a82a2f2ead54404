// The library's image list: each item is a strip of equally sized images, with an
// optional monochrome mask strip, drawn plainly, masked, on a background or blended.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Components/xc/XcCustomImageList.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"

// Pixel-format bits of an image item's stored header.
constexpr uint8_t ihMono = 0x10;
constexpr uint8_t ih4bit = 0x20;
constexpr uint8_t ih8bit = 0x40;
constexpr uint8_t ih16bit = 0x80;

class TXcImageListItem : public TXcListItem {
    TARN_CLASS(TXcImageListItem, TXcListItem)
public:
    explicit TXcImageListItem(TComponent* AOwner);
    // An item of images Width x Height; sizes below 1 raise EInvalidGraphicOperation
    // "Invalid image size".
    TXcImageListItem(TComponent* AOwner, int AWidth, int AHeight);

    void Assign(TPersistent* Source) override;
    // Empties both strips and the image table, without announcing it.
    void Clear() override;
    bool IsEmpty() const override { return FImages.empty(); }
    uint8_t GetStoreFlags() const override;
    // Header, sizes, Masked, the count and the strips cut to the images. A size of 0 or
    // less, or more images than a strip may hold, raise EReadError before anything changes.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // The form-stream property "Bitmap" of older files: the image count and the strips
    // at the item's size, packed when Compressed, the mask strip when Masked. Checked as
    // LoadFromStream is. Only read: an item is stored as "Internal".
    void ReadLegacyBitmap(TStream* Stream);

    // Values of 0 or less, and the current value, are ignored; a new size clears the item.
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // Images added to the strip at a time.
    int AllocBy() const { return FAllocBy; }
    void SetAllocBy(int Value) { FAllocBy = Value; }
    bool Masked() const { return FMasked; }
    void SetMasked(bool Value);
    TXcSavePixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TXcSavePixelFormat Value) { FPixelFormat = Value; }
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value) { FBkColor = Value; }
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor Value) { FBlendColor = Value; }
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value) { FDrawingStyle = Value; }
    TImageType ImageType() const { return FImageType; }
    void SetImageType(TImageType Value) { FImageType = Value; }
    bool ShareImages() const { return FShareImages; }
    void SetShareImages(bool Value) { FShareImages = Value; }

    int Count() const { return static_cast<int>(FImages.size()); }
    // The strip (and the mask strip, empty unless Masked) the images lie in.
    TBitmap* Strip() const { return FStrip.get(); }
    TBitmap* MaskStrip() const { return FMask.get(); }
    // Whether image Index of a masked item was given a mask.
    bool ImageMasked(int Index) const;

    // Answers the new image's index; Image and Mask both nil take a free slot, a nil
    // Image with a mask answers -1. An image not Height high or not a multiple of Width
    // wide raises EInvalidGraphicOperation "Invalid image size"; a strip that would grow
    // past 32768 pixels raises "Too many images" and keeps the images it has.
    int AddImage(TBitmap* Image, TBitmap* Mask);
    // Copies the first image of Image (and Mask) into slot Index; quietly nothing for a
    // bad index or size.
    void ReplaceImage(int Index, TBitmap* Image, TBitmap* Mask);
    // A masked item makes the mask of TransparentColor and stores the image on black.
    void ReplaceMasked(int Index, TBitmap* Image, TColor TransparentColor);
    void AddImagesFrom(TXcImageListItem* Source);

    TRect ImageRect(int Index) const;
    // The image's bottom-left pixel.
    TColor TransparentColorOf(int Index);
    TColor PixelOf(TPoint P, int Index);
    void GetBitmap(int Index, TBitmap* Bitmap);
    // Draws image Index at (X, Y) in the item's drawing style.
    void Draw(TCanvas* Canvas, int X, int Y, int Index);

private:
    struct TImageRecord {
        uint16_t X = 0;
        uint8_t Masked = 0;
        uint8_t Spare = 0;
    };

    bool FitsImage(TBitmap* Image) const;
    // The images become the first Count cells of the strips read.
    void TakeStrips(TBitmap* Images, TBitmap* Masks, int32_t Count);
    int AllocateSlot();
    void ResizeStrips(int NewWidth);
    void DrawMaskedAt(HDC DC, int X, int Y, int Index);

    int FWidth = 16;
    int FHeight = 16;
    int FAllocBy = 4;
    bool FMasked = false;
    TXcSavePixelFormat FPixelFormat = spfDefault;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    TDrawingStyle FDrawingStyle = dsNormal;
    TImageType FImageType = itImage;
    bool FShareImages = false;
    std::unique_ptr<TBitmap, TObjectDeleter> FStrip;
    std::unique_ptr<TBitmap, TObjectDeleter> FMask;
    int FUsedWidth = 0;
    std::vector<TImageRecord> FImages;
};

class TXcImageList : public TXcCustomImageList {
    TARN_CLASS(TXcImageList, TXcCustomImageList)
public:
    explicit TXcImageList(TComponent* AOwner);

    // Also copies DefaultPixelFormat and starts again at the first item.
    void Assign(TPersistent* Source) override;

    TXcSavePixelFormat DefaultPixelFormat() const { return FDefaultPixelFormat; }
    void SetDefaultPixelFormat(TXcSavePixelFormat Value) { FDefaultPixelFormat = Value; }
    int CurrentIndex() const { return FCurrentIndex; }
    void SetCurrentIndex(int Value) { FCurrentIndex = Value; }
    TXcImageListItem* Strips(int ListIndex) const;

    TCanvas* GetImageCanvas(int ListIndex) override;
    void GetImageRect(int ListIndex, int ImageIndex, TRect& R) override;
    int GetImageSize(int ListIndex, int Which) override;
    int GetImageCount(int ListIndex) override;
    bool IsValidIndex(int ListIndex, int ImageIndex) override;
    void GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap) override;
    bool IsMasked(int ListIndex) override;
    HPALETTE GetPalette(int ListIndex) override;
    TColor GetTransparentColor(int ListIndex, int ImageIndex) override;
    TColor GetPixel(TPoint P, int ListIndex, int ImageIndex) override;
    void Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex) override;
    void DrawInRect(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, int ListIndex, int ImageIndex,
                    TRect& Drawn) override;
    void DrawClipped(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, uint32_t ClipShift, TColor Color,
                     int ListIndex, int ImageIndex) override;

private:
    TXcSavePixelFormat FDefaultPixelFormat = spfDefault;
    int FCurrentIndex = 0;
};
