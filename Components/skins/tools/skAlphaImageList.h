// An image list whose images keep a per-pixel alpha channel. Its images are added in code
// as PNG or ICO files (Items); Loaded() turns them into 32-bit icons of the platform list:
//
//   auto* List = New<TkAlphaImageList>(Owner);
//   List->SetSize(16, 16);
//   List->Items()->Add(ifPNG, PngBytes);
//   List->Loaded();
//
// The glyph painters draw one cell of an image, alpha-blended into a bitmap, through
// DrawToBitmap and DrawToDC, which also take any other image list.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/core/Streams.h"

class TkAlphaImageList;

enum TkImageFormat : uint8_t { ifPNG, ifICO };

// One stored image file.
class TkImgListItem : public TPersistent {
    TARN_CLASS(TkImgListItem, TPersistent)
public:
    TkImgListItem();
    ~TkImgListItem() override;

    // Another item's format and file; anything else (nil too) fails as the platform's does.
    // No AssignTo: the one destination it would serve, another item, copies in its own Assign.
    void Assign(TPersistent* Source) override;

    TkImageFormat ImageFormat = ifPNG;
    TPixelFormat PixelFormat = pf32bit;
    TMemoryStream* ItemData() const { return FItemData.get(); }

    // The stored form of the file (the property "ImgData"): its bytes as they are. Reading
    // replaces the file with the whole of Stream; writing puts the file at Stream's
    // position.
    void ReadImgData(TStream* Stream) { FItemData->LoadFromStream(Stream); }
    void WriteImgData(TStream* Stream) const { FItemData->SaveToStream(Stream); }

private:
    std::unique_ptr<TMemoryStream, TObjectDeleter> FItemData;
};

// The image files of one image list, in image order. A plain owned list rather than a
// collection: the files are added as the list is made and dropped or copied whole, and
// nothing deletes, inserts or moves one file or asks an item its place.
class TkImgListItems {
public:
    explicit TkImgListItems(TkAlphaImageList* Owner) : FOwner(Owner) {}

    TkAlphaImageList* Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    TkImgListItem* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TkImgListItem* Add();
    // A new item holding a copy of the file.
    TkImgListItem* Add(TkImageFormat Format, std::span<const uint8_t> File);
    void Clear() { FItems.clear(); }
    // Copies of Source's items replace these.
    void Assign(const TkImgListItems& Source);

private:
    TkAlphaImageList* FOwner;
    std::vector<std::unique_ptr<TkImgListItem, TObjectDeleter>> FItems;
};

class TkAlphaImageList : public TImageList {
    TARN_CLASS(TkAlphaImageList, TImageList)
public:
    explicit TkAlphaImageList(TComponent* AOwner);
    ~TkAlphaImageList() override;

    void AfterConstruction() override;
    void Loaded() override;
    // nil releases the handle; another alpha list gives its size, background colour and
    // images; anything else is the platform's assignment. No AssignTo: an alpha list as the
    // destination copies in its own Assign.
    void Assign(TPersistent* Source) override;

    TkImgListItems* Items() const { return FItems.get(); }
    void SetItems(const TkImgListItems& Value) { FItems->Assign(Value); }
    bool ListGenerated() const { return FListGenerated; }
    // Keep Items after the images were made from them.
    bool KeepItems() const { return FKeepItems; }
    void SetKeepItems(bool Value) { FKeepItems = Value; }

    // Makes the images from Items, in order: a file that does not decode gives a blank
    // image, so the images after it keep their indexes.
    void GenerateImages();
    // Image Index as a 32-bit bitmap of Bitmap's size; False without handle or bitmap, or
    // for an index outside the list.
    bool GetRaster32(int Index, TBitmap* Bitmap);

protected:
    // Every image is drawn as an icon, transparent, whatever the style.
    void DoDraw(int Index, TCanvas* Canvas, int X, int Y, uint32_t Style, bool Enabled) override;
    // Once generated (at run time, items not kept), an image without any alpha gets full
    // alpha on every pixel but those of $FF00FF and those its mask leaves out. Only images
    // added, replaced or moved since the last change are looked at, so appending images
    // one by one costs each image one check.
    void Change() override;
    HIMAGELIST CreateImageHandle() override;

private:
    bool ItemsKept() const;
    void GiveAlphaToOpaqueImages();
    void GiveAlphaIfOpaque(int Index);

    std::unique_ptr<TkImgListItems> FItems;
    bool FListGenerated = false;
    bool FKeepItems = false;
    // The pixels of each image as its last check left them; empty when unknown.
    std::vector<std::vector<uint8_t>> FCheckedPixels;
};

// The images of Source appended to Dest (or, when Dest keeps items, made again from copies
// of Source's items); only when Dest has a handle.
void CopyImages(TkAlphaImageList* Dest, TkAlphaImageList* Source);

// Cell min(State, NumGlyphs - 1) of image Index, NumGlyphs cells side by side (NumGlyphs of
// 0 or less counts as 1), drawn at (X, Y) of a 24-bit Bitmap: an alpha list's image blended
// by its alpha, Blend per cent more transparent, tinted towards GrayColor unless clNone,
// with a fading reflection below when Reflected; any other list's image drawn by the list.
// Size becomes the cell's size. Nothing for an empty bitmap or a list without handle.
void DrawToBitmap(TCustomImageList* List, TBitmap* Bitmap, int X, int Y, int Index, int Blend, TColor GrayColor,
                  int State, int NumGlyphs, bool Reflected, TSize& Size);
// The same onto a device context, through a copy of its pixels at (X, Y).
void DrawToDC(TCustomImageList* List, HDC DC, int X, int Y, int Index, int Blend, TColor GrayColor, int State,
              int NumGlyphs, bool Reflected, TSize& Size);

// The facts of the system that some drawing branches depend on; tests put others in place.
struct TkDisplayFacts {
    int ComCtlMajorVersion = 6;
    int ScreenBitsPerPixel = 32;
};
TkDisplayFacts DisplayFacts();
void SetDisplayFacts(const TkDisplayFacts& Facts);
// The system's own facts again.
void ResetDisplayFacts();
