// Containers of single bitmaps, usable wherever an image list is asked for: the list
// index picks the item, whose one bitmap is the image; the image index is not used.
#pragma once

#include <memory>
#include <string>

#include "Components/xc/XcCustomImageList.h"
#include "Components/xc/XcDrawing.h"
#include "platform/Graphics.h"

class TXcBitmapListItem : public TXcListItem {
    TARN_CLASS(TXcBitmapListItem, TXcListItem)
public:
    explicit TXcBitmapListItem(TComponent* AOwner);

    // The bitmap; an empty one is first loaded from the source its container names
    // (0 stored with the form, 1 the container file, 2 the program's resources, 3 a
    // resource library - nothing is run, the bitmap stays empty - 4 a file per item); a
    // source that cannot be read leaves it empty.
    TBitmap* GetBitmap();
    TXcSavePixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TXcSavePixelFormat Value);

    void Clear() override;
    bool IsEmpty() const override { return FBitmap->Empty(); }
    uint8_t GetStoreFlags() const override;
    // The header with the pixel format, then, when it says so, the bitmap at the
    // format's depth (packed when Compressed).
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // From another bitmap item: its header, bitmap and pixel format.
    void Assign(TPersistent* Source) override;

private:
    void LoadFromSource(TXcCustomContainer* Container);

    std::unique_ptr<TBitmap, TObjectDeleter> FBitmap;
    TXcSavePixelFormat FPixelFormat = spfDefault;
};

class TXcBitmapList : public TXcCustomImageList {
    TARN_CLASS(TXcBitmapList, TXcCustomImageList)
public:
    explicit TXcBitmapList(TComponent* AOwner);

    TXcSavePixelFormat DefaultPixelFormat() const { return FDefaultPixelFormat; }
    void SetDefaultPixelFormat(TXcSavePixelFormat Value) { FDefaultPixelFormat = Value; }
    int CurrentIndex() const { return FCurrentIndex; }
    void SetCurrentIndex(int Value) { FCurrentIndex = Value; }
    // Raises EListError "List index out of bounds (<i>)" outside the list.
    TXcBitmapListItem* GetListItem(int Index) const;

    // Those that take the item without a range test raise the list index error beyond
    // the list; the others answer 0, False or white there.
    TCanvas* GetImageCanvas(int ListIndex) override;
    void GetImageRect(int ListIndex, int ImageIndex, TRect& R) override;
    int GetImageSize(int ListIndex, int Which) override;
    int GetImageCount(int ListIndex) override;
    bool IsValidIndex(int ListIndex, int ImageIndex) override;
    void GetBitmap(int ListIndex, int ImageIndex, TBitmap* Bitmap) override;
    bool IsMasked(int) override { return false; }
    // The item bitmap's palette; none for a bitmap without a colour table or beyond the list.
    HPALETTE GetPalette(int ListIndex) override;
    TColor GetTransparentColor(int ListIndex, int ImageIndex) override;
    TColor GetPixel(TPoint P, int ListIndex, int ImageIndex) override;
    void Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int ImageIndex) override;
    void DrawInRect(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, int ListIndex, int ImageIndex,
                    TRect& Drawn) override;
    void DrawClipped(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, uint32_t ClipShift, TColor Color,
                     int ListIndex, int ImageIndex) override;

private:
    // The item's bitmap; nil beyond the list.
    TBitmap* BitmapAt(int ListIndex) const;

    TXcSavePixelFormat FDefaultPixelFormat = spfDefault;
    int FCurrentIndex = 0;
};

// Loads item Index of a bitmap-list container file into Bitmap; False when the file has
// no such item.
bool LoadBitmapFromContainerFile(const std::string& FileName, int Index, TBitmap* Bitmap);
// Whether the named module can be loaded; it is freed again at once. Its start-up code
// runs, so the name must not come from stored data.
bool LoadLibraryCheck(const std::string& LibraryName);
