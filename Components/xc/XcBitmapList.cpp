/*
 * Implements a list whose items each hold one bitmap, saved behind a header whose flag bits carry
 * the pixel format and whether a picture follows. GetBitmap loads an item's bitmap lazily from the
 * source its owning container selects, and every list query goes through it, so any query can
 * trigger a file or resource read. The list reaches items either through GetListItem, which throws
 * beyond the list, or through BitmapAt, which returns null and lets the caller answer 0, false, no
 * palette or white.
 */
#include "Components/xc/XcBitmapList.h"

#include <windows.h>

#include "Components/xc/XcDib.h"
#include "Components/xc/XcPaths.h"
#include "Components/xc/core/XcStrUtils.h"
#include "platform/core/FilePaths.h"
#include "platform/core/SysUtils.h"

namespace {

// The colour answered for indexes beyond the list.
constexpr TColor BeyondBitmapList = 0xFFFFFF;

// The values of the container's SourceSelector, so bsStored is 0 and bsSeparateFiles is 4.
enum TBitmapSource : uint8_t { bsStored, bsContainerFile, bsResources, bsResourceLibrary, bsSeparateFiles };

// The stored header's pixel-format bits, in the order they are looked at.
constexpr struct {
    uint8_t Bit;
    TXcSavePixelFormat Format;
    int Depth;
} BitmapItemFormats[] = {
    {0x10, spfMono, 2},
    {0x20, spf4bit, 16},
    {0x40, spf8bit, 256},
    {0x80, spf16bit, 65536},
};

int BitmapItemDepth(TXcSavePixelFormat Format)
{
    for (const auto& F : BitmapItemFormats)
        if (F.Format == Format)
            return F.Depth;
    return -1;
}

uint8_t BitmapItemFormatBit(TXcSavePixelFormat Format)
{
    for (const auto& F : BitmapItemFormats)
        if (F.Format == Format)
            return F.Bit;
    return 0;
}

// Bits are tested in table order, so when several are set the first one listed wins. Flags with
// none of these bits give spfDefault, which BitmapItemFormatBit maps to 0 and BitmapItemDepth maps
// to -1.
TXcSavePixelFormat BitmapItemFormatOf(uint8_t Flags)
{
    for (const auto& F : BitmapItemFormats)
        if (Flags & F.Bit)
            return F.Format;
    return spfDefault;
}

// The file of an item kept as a file of its own: the directory, the first three
// characters of the container's file name, the identifier, ".bmp".
std::string SeparateBitmapFile(const TXcCustomContainer* Container, int Ident)
{
    const std::string& Name = Container->FileName();
    const std::string Dir = Container->PathPrefix() == ppFixed ? xcstr::AddSlash(ExtractFileDir(Name))
                                                               : GetPrefixPath(Container->PathPrefix(), true);
    // Example: with a fixed prefix, the file name "pics/images.dat" and Ident 7 give
    // "pics/ima7.bmp". A file name shorter than three characters is used whole.
    return Dir + ExtractFileName(Name).substr(0, 3) + IntToStr(Ident) + ".bmp";
}

}  // namespace

TXcBitmapListItem::TXcBitmapListItem(TComponent* AOwner) : TXcListItem(AOwner), FBitmap(New<TBitmap>()) {}

TBitmap* TXcBitmapListItem::GetBitmap()
{
    auto* Container = dynamic_cast<TXcCustomContainer*>(Owner());
    // Loading is skipped without a container owner, at design time and while the form loads. An
    // item whose source fails stays empty, so the next call tries the source again.
    if (FBitmap->Empty() && Container && !HasState(this, csDesigning) && !HasState(this, csLoading)) {
        // Updates are locked for the load so that its changes are not reported one at a time.
        LockUpdate();
        try {
            LoadFromSource(Container);
        } catch (const Exception&) {
            // A file or resource that cannot be read is a missing picture: the painting
            // that asks for it shows none rather than failing on every paint.
            Clear();
        }
        UnlockUpdate(false);
    }
    return FBitmap.get();
}

void TXcBitmapListItem::LoadFromSource(TXcCustomContainer* Container)
{
    switch (Container->SourceSelector()) {
    case bsContainerFile:
        LoadBitmapFromContainerFile(GetPrefixPath(Container->PathPrefix(), true) + Container->FileName(), Ident(),
                                    FBitmap.get());
        break;
    // GetModuleHandleA(nullptr) names the running program's own module, and Ident serves as the
    // resource ID.
    case bsResources: FBitmap->LoadFromResourceID(GetModuleHandleA(nullptr), Ident()); break;
    case bsSeparateFiles: FBitmap->LoadFromFile(SeparateBitmapFile(Container, Ident())); break;
    default:
        // Stored with the form, or a resource library: a module named by stored data is
        // never loaded, so no code of it runs.
        break;
    }
}

void TXcBitmapListItem::SetPixelFormat(TXcSavePixelFormat Value)
{
    if (Value == FPixelFormat)
        return;
    FPixelFormat = Value;
    Changed();
}

void TXcBitmapListItem::Clear()
{
    // Installs a fresh empty bitmap in place of the old one, which the unique_ptr frees.
    FBitmap.reset(New<TBitmap>());
}

uint8_t TXcBitmapListItem::GetStoreFlags() const
{
    // ihHasData is set only for a non-empty bitmap. LoadFromStream reads a bitmap only when it
    // sees that bit, and SaveToStream writes one under the same test, so the two stay in step.
    return inherited::GetStoreFlags() | BitmapItemFormatBit(FPixelFormat) | (IsEmpty() ? 0 : ihHasData);
}

void TXcBitmapListItem::LoadFromStream(TStream* Stream)
{
    const uint8_t Flags = ReadHeader(Stream);
    FPixelFormat = BitmapItemFormatOf(Flags);
    // An item stored without a picture reads back empty, as the string and wave items do,
    // not with the picture it held before.
    if (Flags & ihHasData)
        LoadBitmapFromStream(Stream, FBitmap.get(), Compressed());
    else
        Clear();
}

void TXcBitmapListItem::SaveToStream(TStream* Stream)
{
    WriteHeader(Stream);
    if (!IsEmpty())
        SaveBitmapToStream(Stream, FBitmap.get(), Compressed(), BitmapItemDepth(FPixelFormat));
}

void TXcBitmapListItem::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcBitmapListItem*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    CopyHeader(Other);
    // Other->GetBitmap may first load the other item's picture from its source, so an item that
    // was never drawn still passes on its picture.
    FBitmap->Assign(Other->GetBitmap());
    FPixelFormat = Other->FPixelFormat;
    Changed();
}

TXcBitmapList::TXcBitmapList(TComponent* AOwner) : TXcCustomImageList(AOwner)
{
    // The container kind set here, ckBitmapList, is the kind LoadBitmapFromContainerFile demands
    // of a file.
    SetItemClass(TXcBitmapListItem::StaticClass(), ckBitmapList);
}

TXcBitmapListItem* TXcBitmapList::GetListItem(int Index) const
{
    auto* Item = dynamic_cast<TXcBitmapListItem*>(GetItem(Index));
    if (!Item)
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return Item;
}

TBitmap* TXcBitmapList::BitmapAt(int ListIndex) const
{
    auto* Item = dynamic_cast<TXcBitmapListItem*>(GetItem(ListIndex));
    return Item ? Item->GetBitmap() : nullptr;
}

TCanvas* TXcBitmapList::GetImageCanvas(int ListIndex)
{
    return GetListItem(ListIndex)->GetBitmap()->Canvas();
}

void TXcBitmapList::GetImageRect(int ListIndex, int, TRect& R)
{
    TBitmap* Bitmap = GetListItem(ListIndex)->GetBitmap();
    R = Rect(0, 0, Bitmap->Width(), Bitmap->Height());
}

int TXcBitmapList::GetImageSize(int ListIndex, int Which)
{
    TBitmap* Bitmap = BitmapAt(ListIndex);
    // Which 0 asks for the width and 1 for the height; any other value answers 0.
    if (!Bitmap || Which < 0 || Which > 1)
        return 0;
    return Which == 0 ? Bitmap->Width() : Bitmap->Height();
}

int TXcBitmapList::GetImageCount(int ListIndex)
{
    // Counts 1 only when the item exists and holds a picture.
    return IsValidIndex(ListIndex, 0) ? 1 : 0;
}

bool TXcBitmapList::IsValidIndex(int ListIndex, int)
{
    TBitmap* Bitmap = BitmapAt(ListIndex);
    return Bitmap && !Bitmap->Empty();
}

void TXcBitmapList::GetBitmap(int ListIndex, int, TBitmap* Bitmap)
{
    if (Bitmap)
        Bitmap->Assign(GetListItem(ListIndex)->GetBitmap());
}

HPALETTE TXcBitmapList::GetPalette(int ListIndex)
{
    TBitmap* Bitmap = BitmapAt(ListIndex);
    return Bitmap ? Bitmap->Palette() : nullptr;
}

TColor TXcBitmapList::GetTransparentColor(int ListIndex, int)
{
    TBitmap* Bitmap = BitmapAt(ListIndex);
    return Bitmap ? Bitmap->TransparentColor() : BeyondBitmapList;
}

TColor TXcBitmapList::GetPixel(TPoint P, int ListIndex, int)
{
    TBitmap* Bitmap = BitmapAt(ListIndex);
    return Bitmap ? Bitmap->Canvas()->Pixels(P.X, P.Y) : BeyondBitmapList;
}

void TXcBitmapList::Draw(TCanvas* Canvas, int X, int Y, int ListIndex, int)
{
    TBitmap* Bitmap = GetListItem(ListIndex)->GetBitmap();
    TRect Drawn;
    // Draws at the bitmap's own size, with no flags and clNone as the colour; the drawn rectangle
    // is not used.
    DrawBitmapRect(Canvas, Bounds(X, Y, Bitmap->Width(), Bitmap->Height()), Bitmap, 0, clNone, Drawn);
}

void TXcBitmapList::DrawInRect(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, int ListIndex, int, TRect& Drawn)
{
    TBitmap* Bitmap = GetListItem(ListIndex)->GetBitmap();
    DrawBitmapRect(Canvas, R, Bitmap, Flags, Bitmap->TransparentColor(), Drawn);
}

void TXcBitmapList::DrawClipped(TCanvas* Canvas, const TRect& R, TXcDrawFlags Flags, uint32_t ClipShift, TColor Color,
                                int ListIndex, int)
{
    DrawBitmapClipped(Canvas, R, GetListItem(ListIndex)->GetBitmap(), Flags, ClipShift, Color);
}

bool LoadLibraryCheck(const std::string& LibraryName)
{
    HMODULE Module = LoadLibraryA(LibraryName.c_str());
    if (!Module)
        return false;
    FreeLibrary(Module);
    return true;
}

bool LoadBitmapFromContainerFile(const std::string& FileName, int Index, TBitmap* Bitmap)
{
    std::vector<int32_t> Offsets;
    int Count = 0;
    // Reading the header gives the item count and each item's offset. A file of another kind
    // raises an exception, while an index outside 0..Count-1 only returns false.
    if (ReadContainerFileHeader(FileName, Count, &Offsets) != ckBitmapList)
        throw Exception("Cannot open file " + FileName);
    if (Index < 0 || Index >= Count)
        return false;
    // The temporary item has no owner, so its GetBitmap never consults a source and yields only
    // what was read from the file. The unique_ptr frees it after the copy.
    std::unique_ptr<TXcBitmapListItem, TObjectDeleter> Item(New<TXcBitmapListItem>(nullptr));
    LoadContainerItemFromFile(FileName, ckBitmapList, &Offsets, Index, Item.get());
    Bitmap->Assign(Item->GetBitmap());
    return true;
}
