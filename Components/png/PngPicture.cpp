#include "Components/png/PngPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "Components/png/core/PngErrors.h"

namespace {
// The bitmap header and colour table of the stored image, as a BITMAPINFO's bytes.
std::vector<uint8_t> BitmapInfoOf(const TPngDibInfo& Info)
{
    std::vector<uint8_t> Bytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* Bmi = reinterpret_cast<BITMAPINFO*>(Bytes.data());
    Bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Bmi->bmiHeader.biWidth = Info.Width;
    Bmi->bmiHeader.biHeight = Info.Height;
    Bmi->bmiHeader.biPlanes = 1;
    Bmi->bmiHeader.biBitCount = Info.BitCount;
    Bmi->bmiHeader.biCompression = BI_RGB;
    Bmi->bmiHeader.biClrUsed = Info.ColorsUsed;
    std::memcpy(Bmi->bmiColors, Info.Colors, sizeof Info.Colors);
    return Bytes;
}

// The stored image as a DIB section selected into a memory device context, with the
// image's logical palette selected and realised there. The picture's image canvas draws on
// the context of the store made last, and lets go of it before the context goes.
class TPngDibStore : public TPngStore {
public:
    explicit TPngDibStore(TCanvas* ImageCanvas) : FImageCanvas(ImageCanvas) {}
    ~TPngDibStore() override
    {
        if (FImageCanvas->HandleAllocated() && FImageCanvas->Handle() == FDC)
            FImageCanvas->SetHandle(nullptr);
        if (FDC) {
            if (FOldBitmap)
                SelectObject(FDC, FOldBitmap);
            if (FOldPalette)
                ::SelectPalette(FDC, FOldPalette, FALSE);
            DeleteDC(FDC);
        }
        if (FBitmap)
            DeleteObject(FBitmap);
        if (FPalette)
            DeleteObject(FPalette);
    }
    TPngDibStore(const TPngDibStore&) = delete;
    TPngDibStore& operator=(const TPngDibStore&) = delete;

    uint8_t* Create(const TPngDibInfo& Info, uint64_t Stride) override
    {
        FDC = CreateCompatibleDC(nullptr);
        if (!FDC)
            return nullptr;
        // The context keeps the bounds of what is drawn on it: the key colour's look-alikes
        // are looked at only there.
        SetBoundsRect(FDC, nullptr, DCB_ENABLE | DCB_RESET);
        std::vector<uint8_t> Header = BitmapInfoOf(Info);
        auto* Bmi = reinterpret_cast<BITMAPINFO*>(Header.data());
        void* Bits = nullptr;
        FBitmap = CreateDIBSection(FDC, Bmi, DIB_RGB_COLORS, &Bits, nullptr, 0);
        if (!FBitmap || !Bits)
            return nullptr;
        FOldBitmap = static_cast<HBITMAP>(SelectObject(FDC, FBitmap));
        std::memset(Bits, 0, size_t(Stride * uint64_t(Info.Height)));
        FImageCanvas->SetHandle(FDC);
        return static_cast<uint8_t*>(Bits);
    }

    std::vector<TPngColor> StartPalette(uint32_t Count) override
    {
        HDC Screen = GetDC(nullptr);
        HPALETTE Halftone = CreateHalftonePalette(Screen);
        ReleaseDC(nullptr, Screen);
        std::vector<PALETTEENTRY> Entries(Count);
        const UINT Got = Halftone ? GetPaletteEntries(Halftone, 0, Count, Entries.data()) : 0;
        if (Halftone)
            DeleteObject(Halftone);
        std::vector<TPngColor> Colors(Count, 0);
        for (UINT I = 0; I < Got; ++I)
            Colors[I] = PngRgb(Entries[I].peRed, Entries[I].peGreen, Entries[I].peBlue);
        return Colors;
    }

    void SelectPalette(std::span<const TPngColor> Colors) override
    {
        const size_t Count = std::min<size_t>(Colors.size(), 256);
        std::vector<uint8_t> Buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
        auto* Logical = reinterpret_cast<LOGPALETTE*>(Buffer.data());
        Logical->palVersion = 0x300;
        Logical->palNumEntries = WORD(Count);
        std::vector<RGBQUAD> Table(Count);
        for (size_t I = 0; I < Count; ++I) {
            const TPngColor C = Colors[I];
            Logical->palPalEntry[I] = {BYTE(C >> 16), BYTE(C >> 8), BYTE(C), 0};
            Table[I] = {BYTE(C), BYTE(C >> 8), BYTE(C >> 16), 0};
        }
        Keep(Count ? CreatePalette(Logical) : nullptr);
        // Blits from the memory context read the section's own colour table.
        if (Count)
            SetDIBColorTable(FDC, 0, UINT(Count), Table.data());
    }

    HPALETTE PaletteHandle() const { return FPalette; }
    HDC DC() const { return FDC; }

    // Makes Palette, whose colours the image already holds, the one selected and kept.
    void AdoptPalette(HPALETTE Palette)
    {
        if (Palette != FPalette)
            Keep(Palette);
    }

private:
    // Selects and realises Palette, or the context's own when there is none (it could not
    // be made); the palette kept before is deleted only once it is no longer selected.
    void Keep(HPALETTE Palette)
    {
        if (HPALETTE Selected = Palette ? Palette : FOldPalette) {
            HPALETTE Old = ::SelectPalette(FDC, Selected, FALSE);
            if (!FOldPalette)
                FOldPalette = Old;
            RealizePalette(FDC);
        }
        if (FPalette)
            DeleteObject(FPalette);
        FPalette = Palette;
    }

    TCanvas* FImageCanvas;
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HBITMAP FOldBitmap = nullptr;
    HPALETTE FPalette = nullptr;
    HPALETTE FOldPalette = nullptr;
};

// Every image of a PNG picture keeps its pixels in a DIB store.
TPngDibStore* DibStoreOf(const TChunkIHDR* Header)
{
    return static_cast<TPngDibStore*>(Header->Store());
}

// The picture's image canvas. A store that goes takes it off its context; the next drawing
// finds the context of the image's store then, so a reload, resize or copy that failed
// (and dropped the store it had made) leaves the canvas drawing on the image kept. After
// every drawing, the look-alikes of the key inside what it reached become plain pixels
// again, told by their colour, before another drawing can paint one back.
class TPngImageCanvas : public TCanvas {
    TARN_CLASS(TPngImageCanvas, TCanvas)
public:
    explicit TPngImageCanvas(TPngImage& Image) : FImage(Image) {}

protected:
    void CreateHandle() override
    {
        if (!FImage.HasHeader())
            return;
        if (const TPngDibStore* Store = DibStoreOf(FImage.HeaderChunk()))
            SetHandle(Store->DC());
    }
    void Changed() override
    {
        if (HandleAllocated()) {
            GdiFlush();
            RECT Drawn{};
            const UINT Bounds = GetBoundsRect(Handle(), &Drawn, DCB_RESET);
            ForgetLookalikesDrawnOver(FImage, Bounds, Drawn);
        }
        inherited::Changed();
    }

private:
    TPngImage& FImage;
};

// A memory device context with a bitmap of its own selected; both go when it goes.
// EPNGOutMemory when either cannot be made.
class TPngScratchSurface {
public:
    TPngScratchSurface(HDC Like, HBITMAP Bitmap) : FDC(Bitmap ? CreateCompatibleDC(Like) : nullptr), FBitmap(Bitmap)
    {
        if (!FDC) {
            if (FBitmap)
                DeleteObject(FBitmap);
            throw EPNGOutMemory();
        }
        FOldBitmap = SelectObject(FDC, FBitmap);
        SetStretchBltMode(FDC, COLORONCOLOR);
        // Monochrome pixels blit onto colour as white (set) and black (clear).
        SetBkColor(FDC, RGB(255, 255, 255));
        SetTextColor(FDC, RGB(0, 0, 0));
    }
    ~TPngScratchSurface()
    {
        SelectObject(FDC, FOldBitmap);
        DeleteDC(FDC);
        DeleteObject(FBitmap);
    }
    TPngScratchSurface(const TPngScratchSurface&) = delete;
    TPngScratchSurface& operator=(const TPngScratchSurface&) = delete;

    HDC DC() const { return FDC; }

private:
    HDC FDC;
    HBITMAP FBitmap;
    HGDIOBJ FOldBitmap = nullptr;
};

// A drawing surface of W × H 32-bit pixels, sized in 64 bits: beyond 2 GiB it cannot be made.
void CheckSurfaceSize(int W, int H)
{
    if (uint64_t(W) * uint64_t(H) * 4 > uint64_t(INT32_MAX))
        throw EPNGOutMemory();
}

// The image's key pixels as a monochrome bitmap of its size, set (white) where the pixel
// is the key. Rows top-down, each a whole number of words, as CreateBitmap takes them.
HBITMAP KeyBitmap(TPngImage& Image)
{
    // The key pixels are told from the stored pixels, which drawing through GDI may not
    // have reached yet.
    GdiFlush();
    const uint32_t W = Image.Width();
    const uint32_t H = Image.Height();
    const size_t Stride = (size_t(W) + 15) / 16 * 2;
    const std::vector<uint8_t> Keys = Image.KeyPixels();
    std::vector<uint8_t> Bits(Stride * H, 0);
    for (uint32_t Y = 0; Y < H; ++Y)
        for (uint32_t X = 0; X < W; ++X)
            if (Keys[size_t(Y) * W + X])
                Bits[Stride * Y + X / 8] |= uint8_t(0x80 >> (X % 8));
    return CreateBitmap(int(W), int(H), 1, 1, Bits.data());
}

// Draws Image, whose stored pixels are Bits and Info, stretched onto R of DC, leaving out
// its key pixels: a mask keeps the destination there, and the image with those pixels
// made black is added over it.
void DrawMaskedDib(HDC DC, const void* Bits, const BITMAPINFO* Info, TPngImage& Image, const TRect& R)
{
    const int W = R.Width();
    const int H = R.Height();
    if (W <= 0 || H <= 0)
        return;
    CheckSurfaceSize(W, H);
    TPngScratchSurface Key(DC, KeyBitmap(Image));
    const int SW = std::abs(Info->bmiHeader.biWidth);
    const int SH = std::abs(Info->bmiHeader.biHeight);
    HDC Screen = GetDC(nullptr);
    HBITMAP Device = CreateDIBitmap(Screen, &Info->bmiHeader, CBM_INIT, Bits, Info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, Screen);
    TPngScratchSurface Source(DC, Device);
    TPngScratchSurface Mask(DC, CreateBitmap(W, H, 1, 1, nullptr));
    TPngScratchSurface Inverted(DC, CreateBitmap(W, H, 1, 1, nullptr));
    TPngScratchSurface Result(DC, CreateCompatibleBitmap(DC, W, H));
    // The mask is white exactly where the key pixels fall; they were told from the raw
    // samples, where two colours that gamma or the stored high byte makes equal differ.
    StretchBlt(Mask.DC(), 0, 0, W, H, Key.DC(), 0, 0, SW, SH, SRCCOPY);
    BitBlt(Inverted.DC(), 0, 0, W, H, Mask.DC(), 0, 0, NOTSRCCOPY);
    BitBlt(Result.DC(), 0, 0, W, H, DC, R.Left, R.Top, SRCCOPY);
    BitBlt(Result.DC(), 0, 0, W, H, Mask.DC(), 0, 0, SRCAND);
    StretchBlt(Source.DC(), 0, 0, SW, SH, Inverted.DC(), 0, 0, W, H, SRCAND);
    StretchBlt(Result.DC(), 0, 0, W, H, Source.DC(), 0, 0, SW, SH, SRCPAINT);
    BitBlt(DC, R.Left, R.Top, W, H, Result.DC(), 0, 0, SRCCOPY);
}

// The one temporary 32-bit bitmap that blended drawing works in, top-down in a memory
// context. Making a bitmap and a context costs many times what blending a glyph does, so
// the thread keeps its surface between drawings and only makes a larger one when a drawing
// needs it; the kept surface never holds more than KeptPixels, and a drawing beyond them
// makes its own and lets it go again.
class TBlendSurface {
public:
    static constexpr int64_t KeptPixels = 256 * 256;

    // The kept surface, at least W × H; or, beyond KeptPixels, Own made that size.
    static TBlendSurface& For(int W, int H, std::optional<TBlendSurface>& Own)
    {
        if (int64_t(W) * H > KeptPixels)
            return Own.emplace(W, H);
        thread_local std::optional<TBlendSurface> Kept;
        if (!Kept || Kept->FWidth < W || Kept->FHeight < H) {
            int KeptWidth = Kept ? std::max(Kept->FWidth, W) : W;
            int KeptHeight = Kept ? std::max(Kept->FHeight, H) : H;
            // A wide drawing after a tall one would keep the area of both sides at their
            // longest: beyond the cap the surface is this drawing's size alone.
            if (int64_t(KeptWidth) * KeptHeight > KeptPixels) {
                KeptWidth = W;
                KeptHeight = H;
            }
            Kept.reset();
            Kept.emplace(KeptWidth, KeptHeight);
        }
        return *Kept;
    }

    TBlendSurface(int W, int H) : FWidth(W), FHeight(H), FSurface(nullptr, NewSection(W, H, FBits)) {}

    HDC DC() const { return FSurface.DC(); }
    // Row Y's pixels: blue, green, red and a fourth byte each.
    uint8_t* Row(int Y) const { return FBits + size_t(Y) * size_t(FWidth) * 4; }

private:
    static HBITMAP NewSection(int W, int H, uint8_t*& Bits)
    {
        BITMAPINFO Bmi{};
        Bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        Bmi.bmiHeader.biWidth = W;
        Bmi.bmiHeader.biHeight = -H;
        Bmi.bmiHeader.biPlanes = 1;
        Bmi.bmiHeader.biBitCount = 32;
        Bmi.bmiHeader.biCompression = BI_RGB;
        void* Section = nullptr;
        HBITMAP Bitmap = CreateDIBSection(nullptr, &Bmi, DIB_RGB_COLORS, &Section, nullptr, 0);
        Bits = static_cast<uint8_t*>(Section);
        return Bitmap;
    }

    int FWidth;
    int FHeight;
    uint8_t* FBits = nullptr;
    TPngScratchSurface FSurface;
};

// D := (S × A + (255 - A) × D + 255) div 256.
void BlendChannel(uint8_t& Destination, uint8_t Source, uint8_t Alpha)
{
    Destination = uint8_t((Source * Alpha + (255 - Alpha) * Destination + 255) >> 8);
}

// Blends the image by its alpha (plane or palette entries) over R of DC, each destination
// pixel taking the nearest source pixel when R has another size than the image.
void DrawPartialTransparent(const TPngImage& Image, HDC DC, TRect R)
{
    if (R.Width() == 0 || R.Height() == 0)
        return;
    if (R.Left > R.Right)
        std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom)
        std::swap(R.Top, R.Bottom);
    const int W = R.Width();
    const int H = R.Height();
    CheckSurfaceSize(W, H);
    TChunkIHDR* Header = Image.HeaderChunk();
    const uint32_t SW = Header->Width();
    const uint32_t SH = Header->Height();
    const bool Stretch = uint32_t(W) != SW || uint32_t(H) != SH;
    const double RX = double(W) / SW;
    const double RY = double(H) / SH;

    std::optional<TBlendSurface> Own;
    const TBlendSurface& Surface = TBlendSurface::For(W, H, Own);
    BitBlt(Surface.DC(), 0, 0, W, H, DC, R.Left, R.Top, SRCCOPY);
    GdiFlush();

    const uint8_t ColorType = Header->ColorType();
    const TChunktRNS* Transparency = Image.FindChunk<TChunktRNS>();
    TPngColor Entries[256] = {};
    if (ColorType == 3)
        for (uint32_t I = 0; I < 256; ++I)
            Entries[I] = Image.PaletteEntry(I);
    for (int Y = 0; Y < H; ++Y) {
        const uint32_t SY = Stretch ? std::min(uint32_t(std::trunc(Y / RY)), SH - 1) : uint32_t(Y);
        const uint8_t* Row = Header->PixelRow(SY);
        const uint8_t* Alpha = Header->AlphaRow(SY);
        uint8_t* Pixel = Surface.Row(Y);
        for (int X = 0; X < W; ++X, Pixel += 4) {
            const uint32_t SX = Stretch ? std::min(uint32_t(std::trunc(X / RX)), SW - 1) : uint32_t(X);
            if (ColorType == 3) {
                const uint8_t Index = Header->StoredIndex(SX, SY);
                const uint8_t A = Transparency ? Transparency->AlphaValues()[Index] : 255;
                const TPngColor C = Entries[Index];
                BlendChannel(Pixel[0], uint8_t(C), A);
                BlendChannel(Pixel[1], uint8_t(C >> 8), A);
                BlendChannel(Pixel[2], uint8_t(C >> 16), A);
            } else if (ColorType == 4) {
                for (int C = 0; C < 3; ++C)
                    BlendChannel(Pixel[C], Row[SX], Alpha[SX]);
            } else {
                const uint8_t A = Alpha[SX];
                if (A == 0)
                    continue;
                for (int C = 0; C < 3; ++C) {
                    if (A == 255)
                        Pixel[C] = Row[3 * SX + C];
                    else
                        BlendChannel(Pixel[C], Row[3 * SX + C], A);
                }
            }
        }
    }
    BitBlt(DC, R.Left, R.Top, W, H, Surface.DC(), 0, 0, SRCCOPY);
}
}  // namespace

void ForgetLookalikesDrawnOver(TPngImage& Image, UINT Bounds, const RECT& Drawn)
{
    // The answer may carry the accumulation state (DCB_ENABLE, DCB_DISABLE) beside it.
    if ((Bounds & DCB_SET) == DCB_SET)
        Image.ForgetOverdrawnLookalikes(TRect{Drawn.left, Drawn.top, Drawn.right, Drawn.bottom});
    else if (Bounds == 0)
        Image.ForgetOverdrawnLookalikes();
}

TPngPicture::TPngPicture()
    : FImageCanvas(New<TPngImageCanvas>(FImage)),
      FImage([this] { return std::make_unique<TPngDibStore>(FImageCanvas.get()); })
{
}

TCanvas* TPngPicture::ImageCanvas()
{
    return FImageCanvas.get();
}

void TPngPicture::SetSize(int AWidth, int AHeight)
{
    FImage.ResizeImage(AWidth, AHeight);
    Changed();
}

void TPngPicture::SaveToStream(TStream* Stream)
{
    FImage.SaveToStream(Stream);
}

void TPngPicture::LoadFromStream(TStream* Stream)
{
    FImage.LoadFromStream(Stream);
    Changed();
}

void TPngPicture::Draw(TCanvas* Canvas, const TRect& R)
{
    // A header whose image could not be made holds no pixels either.
    if (FImage.Width() == 0 || FImage.Height() == 0)
        return;
    HDC DC = Canvas->Handle();
    const TPngTransparency Mode = FImage.TransparencyMode();
    if (Mode == ptPartial) {
        DrawPartialTransparent(FImage, DC, R);
        return;
    }
    const TChunkIHDR* Header = FImage.HeaderChunk();
    const TPngDibInfo& Info = Header->DibInfo();
    std::vector<uint8_t> Buffer = BitmapInfoOf(Info);
    auto* Bmi = reinterpret_cast<BITMAPINFO*>(Buffer.data());
    const uint8_t* Bits = Header->PixelRow(Header->Height() - 1);
    if (Mode == ptBit) {
        DrawMaskedDib(DC, Bits, Bmi, FImage, R);
        return;
    }
    const int OldMode = SetStretchBltMode(DC, COLORONCOLOR);
    StretchDIBits(DC, R.Left, R.Top, R.Width(), R.Height(), 0, 0, Info.Width, Info.Height, Bits, Bmi, DIB_RGB_COLORS,
                  SRCCOPY);
    SetStretchBltMode(DC, OldMode);
}

// ---- transparency, pixels and conversions ----

void TPngPicture::Assign(TPersistent* Source)
{
    if (!Source) {
        FImage.ClearChunks();
        Changed();
        return;
    }
    if (auto* Png = dynamic_cast<TPngPicture*>(Source)) {
        FImage.CopyImage(Png->FImage);
        Changed();
        return;
    }
    if (auto* Bitmap = dynamic_cast<TBitmap*>(Source)) {
        if (Bitmap->Empty()) {
            Assign(nullptr);
            return;
        }
        CopyFromBitmapHandle(Bitmap->Handle(), Bitmap->Transparent(), ColorToRGB(Bitmap->TransparentColor()));
        return;
    }
    inherited::Assign(Source);
}

void TPngPicture::AssignTo(TPersistent* Dest)
{
    if (auto* Png = dynamic_cast<TPngPicture*>(Dest)) {
        Png->FImage.CopyImage(FImage);
        Png->Changed();
        return;
    }
    auto* Bitmap = dynamic_cast<TBitmap*>(Dest);
    if (!Bitmap || !FImage.HasHeader()) {
        inherited::AssignTo(Dest);
        return;
    }
    Bitmap->SetPixelFormat(BitmapPixelFormat());
    Bitmap->SetSize(Width(), Height());
    Draw(Bitmap->Canvas(), TRect{0, 0, Width(), Height()});
    if (FImage.TransparencyMode() == ptBit) {
        Bitmap->SetTransparentColor(FImage.TransparentColor());
        Bitmap->SetTransparent(true);
    }
}

bool TPngPicture::Transparent() const
{
    return FImage.TransparencyMode() != ptNone;
}

void TPngPicture::LoadFromClipboardFormat(uint16_t Format, HANDLE Data)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    Bitmap->LoadFromClipboardFormat(Format, Data);
    CopyFromBitmapHandle(Bitmap->Handle(), false, 0);
}

void TPngPicture::SaveToClipboardFormat(uint16_t& Format, HANDLE& Data)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    Bitmap->SetSize(Width(), Height());
    Draw(Bitmap->Canvas(), TRect{0, 0, Width(), Height()});
    Bitmap->SaveToClipboardFormat(Format, Data);
}

HPALETTE TPngPicture::Palette() const
{
    return DibStoreOf(FImage.HeaderChunk())->PaletteHandle();
}

void TPngPicture::SetPalette(HPALETTE Handle)
{
    TChunkIHDR* Header = FImage.HeaderChunk();
    if (!Header->Indexed())
        return;
    const UINT Count = std::min<UINT>(GetPaletteEntries(Handle, 0, 0, nullptr), 256);
    std::vector<PALETTEENTRY> Entries(Count);
    GetPaletteEntries(Handle, 0, Count, Entries.data());
    std::vector<TPngColor> Colors;
    for (const PALETTEENTRY& E : Entries)
        Colors.push_back(PngRgb(E.peRed, E.peGreen, E.peBlue));
    Header->ReplacePalette(Colors, true);
    DibStoreOf(Header)->AdoptPalette(Handle);
    Changed();
}

TColor TPngPicture::ReadPixel(int X, int Y) const
{
    return FImage.ReadPixel(X, Y);
}

void TPngPicture::WritePixel(int X, int Y, TColor Colour)
{
    FImage.WritePixel(X, Y, Colour);
    Changed();
}

void TPngPicture::CopyFromBitmapHandle(HBITMAP Handle, bool Transparent, TColor Colour)
{
    BITMAP Description{};
    if (!Handle || GetObjectA(Handle, sizeof Description, &Description) == 0)
        throw EInvalidGraphic("Invalid bitmap handle");
    FImage.ClearChunks();
    const unsigned BitsPerPixel = Description.bmBitsPixel;
    const bool Indexed = BitsPerPixel < 16;
    const uint8_t Depth = !Indexed ? 8 : BitsPerPixel <= 1 ? 1 : BitsPerPixel <= 4 ? 4 : 8;
    auto* Header = static_cast<TChunkIHDR*>(FImage.AppendChunk(NewChunkForType(&FImage, "IHDR")));
    Header->DefineImage(uint32_t(std::abs(Description.bmWidth)), uint32_t(std::abs(Description.bmHeight)), Depth,
                        Indexed ? 3 : 2);
    std::vector<uint8_t> Buffer = BitmapInfoOf(Header->DibInfo());
    auto* Bmi = reinterpret_cast<BITMAPINFO*>(Buffer.data());
    HDC Screen = GetDC(nullptr);
    const int Rows = GetDIBits(Screen, Handle, 0, UINT(Header->Height()), Header->PixelRow(Header->Height() - 1), Bmi,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, Screen);
    if (Rows == 0)
        throw EInvalidGraphic("Invalid bitmap handle");
    if (Indexed) {
        const uint32_t Count = uint32_t(1) << Depth;
        std::vector<TPngColor> Colors;
        for (uint32_t I = 0; I < Count; ++I)
            Colors.push_back(PngRgb(Bmi->bmiColors[I].rgbRed, Bmi->bmiColors[I].rgbGreen, Bmi->bmiColors[I].rgbBlue));
        Header->ReplacePalette(Colors, true);
        static_cast<TChunkPLTE*>(FImage.AppendChunk(NewChunkForType(&FImage, "PLTE")))->SetEntryCount(Count);
    }
    TChunktRNS* Transparency =
        Transparent ? static_cast<TChunktRNS*>(FImage.AppendChunk(NewChunkForType(&FImage, "tRNS"))) : nullptr;
    FImage.AppendChunk(NewChunkForType(&FImage, "IDAT"));
    FImage.AppendChunk(NewChunkForType(&FImage, "IEND"));
    if (Transparency)
        Transparency->MakeColorTransparent(Colour);
    Changed();
}

TPixelFormat TPngPicture::BitmapPixelFormat() const
{
    if (FImage.TransparencyMode() == ptPartial)
        return pf24bit;
    const TChunkIHDR* Header = FImage.HeaderChunk();
    switch (Header->BitDepth()) {
    case 1: return pf1bit;
    case 2:
    case 4: return pf4bit;
    case 8:
    case 16:
        if (Header->ColorType() == 0 || Header->ColorType() == 2)
            return pf24bit;
        if (Header->ColorType() == 3)
            return pf8bit;
        break;
    default: break;
    }
    throw Exception("");
}

namespace {
bool PngPictureRegistered = false;
}  // namespace

void RegisterPngPicture()
{
    // Once only while registered: a later registration of "png" (the skin files') must
    // keep winning.
    if (PngPictureRegistered)
        return;
    TPicture::RegisterFileFormat("PNG", "Portable Network Graphics", TPngPicture::StaticClass());
    PngPictureRegistered = true;
}

void UnregisterPngPicture()
{
    TPicture::UnregisterGraphicClass(TPngPicture::StaticClass());
    PngPictureRegistered = false;
}
