#include "Components/skins/tools/skAlphaImageList.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/skPNG.h"
#include "platform/core/Exceptions.h"

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

std::optional<TkDisplayFacts> InjectedFacts;

int ScreenDepthOfSystem()
{
    HDC DC = GetDC(nullptr);
    const int Bits = GetDeviceCaps(DC, BITSPIXEL) * GetDeviceCaps(DC, PLANES);
    ReleaseDC(nullptr, DC);
    return Bits;
}

uint32_t* Row32(TBitmap* Bmp, int Y)
{
    return static_cast<uint32_t*>(Bmp->ScanLine(Y));
}

// Rows of a bitmap as 32-bit pixels, top row first; empty when it cannot be read.
std::vector<uint32_t> BitmapPixels(HBITMAP Bitmap, BITMAP& Shape)
{
    if (!Bitmap || !GetObjectA(Bitmap, sizeof(Shape), &Shape))
        return {};
    BITMAPINFO Header{};
    Header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Header.bmiHeader.biWidth = Shape.bmWidth;
    Header.bmiHeader.biHeight = -Shape.bmHeight;
    Header.bmiHeader.biPlanes = 1;
    Header.bmiHeader.biBitCount = 32;
    Header.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> Pixels(size_t(Shape.bmWidth) * size_t(Shape.bmHeight));
    HDC DC = GetDC(nullptr);
    const int Rows = GetDIBits(DC, Bitmap, 0, UINT(Shape.bmHeight), Pixels.data(), &Header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, DC);
    if (Rows != Shape.bmHeight)
        return {};
    return Pixels;
}

// The colour bitmap of an icon, read into a 32-bit bitmap of Width x Height at its top-left
// corner with the alpha bytes the icon holds. With Masked, the pixels its mask leaves out
// are marked in it (true: see-through).
TBitmapPtr IconColors(HICON Icon, int Width, int Height, std::vector<bool>* Masked = nullptr)
{
    ICONINFO Info{};
    if (!Icon || !GetIconInfo(Icon, &Info))
        return nullptr;
    TBitmapPtr Bmp(CreateBmp32(Width, Height));
    BITMAP Shape{};
    const std::vector<uint32_t> Pixels = BitmapPixels(Info.hbmColor, Shape);
    if (!Pixels.empty()) {
        const int W = std::min(Width, int(Shape.bmWidth));
        for (int Y = 0; Y < std::min(Height, int(Shape.bmHeight)); ++Y)
            std::memcpy(Row32(Bmp.get(), Y), Pixels.data() + size_t(Y) * size_t(Shape.bmWidth), size_t(W) * 4);
    }
    if (Masked) {
        Masked->assign(size_t(Width) * size_t(Height), false);
        BITMAP MaskShape{};
        const std::vector<uint32_t> Mask = BitmapPixels(Info.hbmMask, MaskShape);
        for (int Y = 0; Y < std::min(Height, int(MaskShape.bmHeight)) && !Mask.empty(); ++Y)
            for (int X = 0; X < std::min(Width, int(MaskShape.bmWidth)); ++X)
                (*Masked)[size_t(Y) * size_t(Width) + size_t(X)] =
                    (Mask[size_t(Y) * size_t(MaskShape.bmWidth) + size_t(X)] & 0xFFFFFF) != 0;
    }
    if (Info.hbmColor)
        DeleteObject(Info.hbmColor);
    if (Info.hbmMask)
        DeleteObject(Info.hbmMask);
    return Bmp;
}

// A monochrome mask of a 32-bit bitmap: set (transparent) where the alpha is 0.
HBITMAP MaskFromAlpha(TBitmap* Bmp)
{
    const int W = Bmp->Width();
    const int H = Bmp->Height();
    const int Stride = ((W + 15) / 16) * 2;
    std::vector<uint8_t> Bits(size_t(Stride) * size_t(H), 0);
    for (int Y = 0; Y < H; ++Y) {
        const uint32_t* Row = Row32(Bmp, Y);
        for (int X = 0; X < W; ++X)
            if ((Row[X] >> 24) == 0)
                Bits[size_t(Y) * size_t(Stride) + size_t(X / 8)] |= uint8_t(0x80 >> (X % 8));
    }
    return CreateBitmap(W, H, 1, 1, Bits.data());
}

HICON IconFromBitmap32(TBitmap* Bmp)
{
    HBITMAP Mask = MaskFromAlpha(Bmp);
    ICONINFO Info{};
    Info.fIcon = TRUE;
    Info.hbmMask = Mask;
    Info.hbmColor = Bmp->Handle();
    HICON Icon = CreateIconIndirect(&Info);
    DeleteObject(Mask);
    return Icon;
}

// The icon of a PNG file read by the skin's PNG reader; nil when the file does not decode.
HICON PngIcon(TMemoryStream* File)
{
    std::unique_ptr<TSkinPngGraphic, TObjectDeleter> Png(New<TSkinPngGraphic>());
    try {
        File->SetPosition(0);
        Png->LoadFromStream(File);
    } catch (const Exception&) {
        return nullptr;
    }
    if (Png->Empty())
        return nullptr;
    return Png->CreateIcon(false);
}

// See-through everywhere, in the key colour, so that giving alpha to opaque images leaves
// it blank.
HICON BlankIcon(int Width, int Height)
{
    TBitmapPtr Bmp(CreateBmp32(Width, Height));
    for (int Y = 0; Y < Height; ++Y)
        std::fill_n(Row32(Bmp.get(), Y), Width, 0x00FF00FFu);
    return IconFromBitmap32(Bmp.get());
}

HICON DecodeIco(TMemoryStream* File, int Width, int Height)
{
    auto* Icon = New<TIcon>();
    std::unique_ptr<TIcon, TObjectDeleter> Owned(Icon);
    try {
        Icon->SetSize(Width, Height);
        File->SetPosition(0);
        Icon->LoadFromStream(File);
    } catch (const Exception&) {
        return nullptr;
    }
    return Icon->Empty() ? nullptr : Icon->ReleaseHandle();
}

// The colour pixels of image Index read straight from the list's own 32-bit bitmap, row by
// row: cheap enough to tell at every change which images differ from their last check.
// False when the list keeps its images in a bitmap this cannot read.
bool AlphaListImagePixels(HIMAGELIST List, int Index, std::vector<uint8_t>& Pixels)
{
    Pixels.clear();
    IMAGEINFO Info{};
    if (!ImageList_GetImageInfo(List, Index, &Info) || !Info.hbmImage)
        return false;
    DIBSECTION Dib{};
    if (GetObjectA(Info.hbmImage, sizeof(Dib), &Dib) != int(sizeof(Dib)) || !Dib.dsBm.bmBits ||
        Dib.dsBm.bmBitsPixel != 32)
        return false;
    const int Left = std::max(0, int(Info.rcImage.left));
    const int Right = std::min(int(Dib.dsBm.bmWidth), int(Info.rcImage.right));
    const int Top = std::max(0, int(Info.rcImage.top));
    const int Bottom = std::min(int(Dib.dsBm.bmHeight), int(Info.rcImage.bottom));
    if (Right <= Left || Bottom <= Top)
        return false;
    // Drawing into the bitmap may still wait in the batch of GDI calls.
    GdiFlush();
    const auto* Bits = static_cast<const uint8_t*>(Dib.dsBm.bmBits);
    const bool BottomUp = Dib.dsBmih.biHeight > 0;
    const size_t RowBytes = size_t(Right - Left) * 4;
    Pixels.reserve(RowBytes * size_t(Bottom - Top));
    for (int Y = Top; Y < Bottom; ++Y) {
        const int Row = BottomUp ? Dib.dsBm.bmHeight - 1 - Y : Y;
        const uint8_t* From = Bits + size_t(Row) * size_t(Dib.dsBm.bmWidthBytes) + size_t(Left) * 4;
        Pixels.insert(Pixels.end(), From, From + RowBytes);
    }
    return true;
}

bool AnyAlpha(TBitmap* Bmp)
{
    for (int Y = 0; Y < Bmp->Height(); ++Y) {
        const uint32_t* Row = Row32(Bmp, Y);
        for (int X = 0; X < Bmp->Width(); ++X)
            if (Row[X] >> 24)
                return true;
    }
    return false;
}

// Alpha 255 on every pixel whose colour differs from Key (compared without alpha), except
// those marked see-through in Masked (when given).
void OpaqueExceptColour(TBitmap* Bmp, uint32_t Key, const std::vector<bool>* Masked = nullptr)
{
    for (int Y = 0; Y < Bmp->Height(); ++Y) {
        uint32_t* Row = Row32(Bmp, Y);
        for (int X = 0; X < Bmp->Width(); ++X)
            if ((Row[X] & 0xFFFFFF) != Key && !(Masked && (*Masked)[size_t(Y) * size_t(Bmp->Width()) + size_t(X)]))
                Row[X] |= 0xFF000000;
    }
}

// The bottom-left pixel's colour as a 32-bit pixel value without alpha.
uint32_t BottomLeftColour(TBitmap* Bmp)
{
    return Row32(Bmp, Bmp->Height() - 1)[0] & 0xFFFFFF;
}

void AppendIcon(HIMAGELIST List, HICON Icon)
{
    ImageList_ReplaceIcon(List, -1, Icon);
    DestroyIcon(Icon);
}

TColor ImageListColorToColor(COLORREF Value)
{
    if (Value == CLR_NONE)
        return clNone;
    if (Value == CLR_DEFAULT)
        return clDefault;
    return TColor(Value);
}
}

TkDisplayFacts DisplayFacts()
{
    if (InjectedFacts)
        return *InjectedFacts;
    return TkDisplayFacts{int(ComCtlPackedVersion() >> 16), ScreenDepthOfSystem()};
}

void SetDisplayFacts(const TkDisplayFacts& Facts)
{
    InjectedFacts = Facts;
}

void ResetDisplayFacts()
{
    InjectedFacts.reset();
}

TkImgListItem::TkImgListItem() : FItemData(New<TMemoryStream>()) {}

TkImgListItem::~TkImgListItem() = default;

void TkImgListItem::Assign(TPersistent* Source)
{
    auto* Item = dynamic_cast<TkImgListItem*>(Source);
    if (!Item) {
        inherited::Assign(Source);
        return;
    }
    if (Item == this)
        return;
    ImageFormat = Item->ImageFormat;
    PixelFormat = Item->PixelFormat;
    FItemData->Clear();
    Item->FItemData->SetPosition(0);
    FItemData->LoadFromStream(Item->FItemData.get());
}

TkImgListItem* TkImgListItems::Add()
{
    FItems.emplace_back(New<TkImgListItem>());
    return FItems.back().get();
}

TkImgListItem* TkImgListItems::Add(TkImageFormat Format, std::span<const uint8_t> File)
{
    TkImgListItem* Item = Add();
    Item->ImageFormat = Format;
    Item->ItemData()->Write(File.data(), int32_t(File.size()));
    return Item;
}

void TkImgListItems::Assign(const TkImgListItems& Source)
{
    if (&Source == this)
        return;
    FItems.clear();
    for (const auto& Item : Source.FItems)
        Add()->Assign(Item.get());
}

TkAlphaImageList::TkAlphaImageList(TComponent* AOwner)
    : TImageList(AOwner), FItems(std::make_unique<TkImgListItems>(this))
{
    SetColorDepth(cd32Bit);
}

TkAlphaImageList::~TkAlphaImageList() = default;

void TkAlphaImageList::AfterConstruction()
{
    inherited::AfterConstruction();
    if (HasState(this, csLoading))
        return;
    Handle();
    if (!FListGenerated)
        GenerateImages();
}

void TkAlphaImageList::Loaded()
{
    inherited::Loaded();
    Handle();
    if (!FListGenerated)
        GenerateImages();
}

bool TkAlphaImageList::ItemsKept() const
{
    return FKeepItems || HasState(this, csDesigning);
}

HIMAGELIST TkAlphaImageList::CreateImageHandle()
{
    InitCommonControls();
    HIMAGELIST List = ImageList_Create(Width(), Height(), ILC_COLOR32 | ILC_MASK, AllocBy(), AllocBy());
    if (!List)
        throw EOutOfResources("Out of system resources");
    ImageList_SetBkColor(List, CLR_NONE);
    return List;
}

void TkAlphaImageList::GenerateImages()
{
    if (!HandleAllocated())
        return;
    Clear();
    for (int I = 0; I < FItems->Count(); ++I) {
        TkImgListItem* Item = FItems->Items(I);
        HICON Icon = nullptr;
        if (Item->ImageFormat == ifPNG) {
            Icon = PngIcon(Item->ItemData());
        } else {
            Icon = DecodeIco(Item->ItemData(), Width(), Height());
        }
        if (!Icon)
            Icon = BlankIcon(Width(), Height());
        AppendIcon(Handle(), Icon);
    }
    if (FItems->Count() == 0)
        return;
    FListGenerated = true;
    if (!ItemsKept())
        FItems->Clear();
    // The generated images are looked at too, not only those added later: the list draws
    // by each pixel's alpha (DrawToBitmap), so an item without any (an icon of the old
    // kind) would otherwise draw as nothing.
    Change();
}

void TkAlphaImageList::Assign(TPersistent* Source)
{
    if (!Source) {
        ReleaseImageHandle();
        return;
    }
    auto* List = dynamic_cast<TkAlphaImageList*>(Source);
    if (!List) {
        inherited::Assign(Source);
        return;
    }
    if (List == this)
        return;
    Clear();
    SetMasked(List->Masked());
    SetImageType(List->ImageType());
    SetDrawingStyle(List->DrawingStyle());
    SetShareImages(List->ShareImages());
    int W = List->Width();
    int H = List->Height();
    if (List->HandleAllocated())
        ImageList_GetIconSize(List->Handle(), &W, &H);
    ReleaseImageHandle();
    SetSize(W, H);
    Handle();
    SetBkColor(List->HandleAllocated() ? ImageListColorToColor(ImageList_GetBkColor(List->Handle())) : clNone);
    SetBlendColor(List->BlendColor());
    CopyImages(this, List);
}

void CopyImages(TkAlphaImageList* Dest, TkAlphaImageList* Source)
{
    if (!Dest->HandleAllocated())
        return;
    if (Source->HandleAllocated())
        ImageList_SetBkColor(Source->Handle(), CLR_NONE);
    // The stored files are copied only while the source still holds them: a source at run
    // time dropped them once its images were made, and its images are copied instead.
    if ((Dest->KeepItems() || HasState(Dest, csDesigning)) && Source->Items()->Count() >= Source->Count()) {
        Dest->Items()->Assign(*Source->Items());
        Dest->GenerateImages();
        return;
    }
    Dest->Clear();
    for (int I = 0; I < Source->Count(); ++I) {
        auto* Icon = New<TIcon>();
        std::unique_ptr<TIcon, TObjectDeleter> Owned(Icon);
        Icon->SetHandle(ImageList_GetIcon(Source->Handle(), I, ILD_TRANSPARENT));
        Dest->AddIcon(Icon);
    }
}

void TkAlphaImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, uint32_t, bool)
{
    if (!HandleAllocated())
        return;
    ImageList_SetBkColor(Handle(), CLR_NONE);
    HICON Icon = ImageList_GetIcon(Handle(), Index, ILD_TRANSPARENT);
    if (!Icon)
        return;
    DrawIconEx(Canvas->Handle(), X, Y, Icon, Width(), Height(), 0, nullptr, DI_NORMAL);
    DestroyIcon(Icon);
}

bool TkAlphaImageList::GetRaster32(int Index, TBitmap* Bitmap)
{
    if (!HandleAllocated() || !Bitmap || Index < 0 || Index >= Count())
        return false;
    HICON Icon = ImageList_GetIcon(Handle(), Index, ILD_NORMAL);
    TBitmapPtr Bmp = IconColors(Icon, Bitmap->Width(), Bitmap->Height());
    DestroyIcon(Icon);
    if (!Bmp)
        return false;
    const TkDisplayFacts Facts = DisplayFacts();
    if (Facts.ComCtlMajorVersion < 6 && Facts.ScreenBitsPerPixel < 32 && Bmp->Height() > 0 && !AnyAlpha(Bmp.get()))
        OpaqueExceptColour(Bmp.get(), BottomLeftColour(Bmp.get()));
    Bitmap->Assign(Bmp.get());
    return true;
}

void TkAlphaImageList::Change()
{
    inherited::Change();
    if (!HandleAllocated() || HasState(this, csLoading) || !FListGenerated || ItemsKept())
        return;
    GiveAlphaToOpaqueImages();
}

void TkAlphaImageList::GiveAlphaToOpaqueImages()
{
    const int Images = Count();
    FCheckedPixels.resize(size_t(Images));
    std::vector<uint8_t> Now;
    for (int I = 0; I < Images; ++I) {
        std::vector<uint8_t>& Checked = FCheckedPixels[size_t(I)];
        const bool Readable = AlphaListImagePixels(Handle(), I, Now);
        if (Readable && !Checked.empty() && Now == Checked)
            continue;
        GiveAlphaIfOpaque(I);
        AlphaListImagePixels(Handle(), I, Checked);
    }
}

// Replaced straight in the platform list, so the replacement signals no change again.
void TkAlphaImageList::GiveAlphaIfOpaque(int Index)
{
    HICON Icon = ImageList_GetIcon(Handle(), Index, ILD_NORMAL);
    std::vector<bool> Masked;
    TBitmapPtr Bmp = IconColors(Icon, Width(), Height(), &Masked);
    DestroyIcon(Icon);
    if (!Bmp || AnyAlpha(Bmp.get()))
        return;
    // Pixels the image's mask leaves out stay see-through too: they were never part of the
    // image (drawn by its mask they do not show), and full alpha would show whatever colour
    // they hold where the image has holes.
    OpaqueExceptColour(Bmp.get(), 0xFF00FF, &Masked);
    HICON Opaque = IconFromBitmap32(Bmp.get());
    if (!Opaque)
        return;
    ImageList_ReplaceIcon(Handle(), Index, Opaque);
    DestroyIcon(Opaque);
}

void DrawToBitmap(TCustomImageList* List, TBitmap* Bitmap, int X, int Y, int Index, int Blend, TColor GrayColor,
                  int State, int NumGlyphs, bool Reflected, TSize& Size)
{
    if (!List || !Bitmap || Bitmap->Empty() || !List->HandleAllocated())
        return;
    const int Cells = std::max(NumGlyphs, 1);
    const int CellWidth = List->Width() / Cells;
    const int Height = List->Height();
    Size = TSize{CellWidth, Height};
    const int CellX = std::clamp(State, 0, Cells - 1) * CellWidth;
    const TRect Target = Rect(X, Y, X + CellWidth, Y + Height);
    if (auto* Alpha = dynamic_cast<TkAlphaImageList*>(List)) {
        TBitmapPtr Raster(CreateBmp32(List->Width(), Height));
        if (!Alpha->GetRaster32(Index, Raster.get()))
            return;
        BlendAlphaRect(Target, Rect(CellX, 0, CellX + CellWidth, Height), Bitmap, Raster.get(), EmptyCacheInfo, false,
                       GrayColor, Blend, Reflected);
        return;
    }
    TBitmapPtr Work(CreateBmp24(List->Width(), Height));
    BitBlt(Work->Canvas()->Handle(), CellX, 0, CellWidth, Height, Bitmap->Canvas()->Handle(), X, Y, SRCCOPY);
    List->Draw(Work->Canvas(), 0, 0, Index);
    BitBlt(Bitmap->Canvas()->Handle(), X, Y, CellWidth, Height, Work->Canvas()->Handle(), CellX, 0, SRCCOPY);
}

void DrawToDC(TCustomImageList* List, HDC DC, int X, int Y, int Index, int Blend, TColor GrayColor, int State,
              int NumGlyphs, bool Reflected, TSize& Size)
{
    if (!List)
        return;
    const int Height = List->Height() + (Reflected ? List->Height() / 2 : 0);
    TBitmapPtr Work(CreateBmp24(List->Width(), Height));
    BitBlt(Work->Canvas()->Handle(), 0, 0, List->Width(), Height, DC, X, Y, SRCCOPY);
    DrawToBitmap(List, Work.get(), 0, 0, Index, Blend, GrayColor, State, NumGlyphs, Reflected, Size);
    BitBlt(DC, X, Y, List->Width(), Height, Work->Canvas()->Handle(), 0, 0, SRCCOPY);
}
