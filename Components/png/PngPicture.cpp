#include "Components/png/PngPicture.h"

#include <cstring>
#include <vector>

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
// image's logical palette selected and realised there.
class TPngDibStore : public TPngStore {
public:
    TPngDibStore() = default;
    ~TPngDibStore() override
    {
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
        std::vector<uint8_t> Header = BitmapInfoOf(Info);
        auto* Bmi = reinterpret_cast<BITMAPINFO*>(Header.data());
        void* Bits = nullptr;
        FBitmap = CreateDIBSection(FDC, Bmi, DIB_RGB_COLORS, &Bits, nullptr, 0);
        if (!FBitmap || !Bits)
            return nullptr;
        FOldBitmap = static_cast<HBITMAP>(SelectObject(FDC, FBitmap));
        std::memset(Bits, 0, size_t(Stride * uint64_t(Info.Height)));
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
        HPALETTE Palette = Count ? CreatePalette(Logical) : nullptr;
        if (Palette) {
            HPALETTE Old = ::SelectPalette(FDC, Palette, FALSE);
            if (!FOldPalette)
                FOldPalette = Old;
            RealizePalette(FDC);
        }
        if (FPalette && FPalette != Palette)
            DeleteObject(FPalette);
        FPalette = Palette;
        // Blits from the memory context read the section's own colour table.
        if (Count)
            SetDIBColorTable(FDC, 0, UINT(Count), Table.data());
    }

private:
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HBITMAP FOldBitmap = nullptr;
    HPALETTE FPalette = nullptr;
    HPALETTE FOldPalette = nullptr;
};
}  // namespace

TPngPicture::TPngPicture() : FImage([] { return std::make_unique<TPngDibStore>(); }) {}

void TPngPicture::SetSize(int, int)
{
    throw EInvalidGraphicOperation("Cannot change the size of a PNG image");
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
    if (!FImage.HasHeader())
        return;
    const TChunkIHDR* Header = FImage.HeaderChunk();
    const TPngDibInfo& Info = Header->DibInfo();
    std::vector<uint8_t> Buffer = BitmapInfoOf(Info);
    auto* Bmi = reinterpret_cast<BITMAPINFO*>(Buffer.data());
    HDC DC = Canvas->Handle();
    const int OldMode = SetStretchBltMode(DC, COLORONCOLOR);
    StretchDIBits(DC, R.Left, R.Top, R.Width(), R.Height(), 0, 0, Info.Width, Info.Height,
                  Header->PixelRow(Header->Height() - 1), Bmi, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(DC, OldMode);
}

void RegisterPngPicture()
{
    // Once only: a later registration of "png" (the skin files') must keep winning.
    static const bool Registered = [] {
        TPicture::RegisterFileFormat("PNG", "Portable Network Graphics", TPngPicture::StaticClass());
        return true;
    }();
    (void)Registered;
}
