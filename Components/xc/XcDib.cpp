/*
 * Converts a bitmap into bytes on a stream and back. WriteDIBFile works out the bit count, sizes
 * the colour table and the padded rows, and reads the pixels with GetDIBits. It then writes the
 * 14-byte file header, the info header with its colour table, and the rows, with a 32-bit length
 * in front when asked. SaveBitmapToStream picks one of three forms: the platform's own image in an
 * object record for depth -1, a length-prefixed DIB, or a DIB built in memory and then packed.
 * LoadBitmapFromStream reads the record into memory and lets the bitmap load it.
 */
#include "Components/xc/XcDib.h"

#include <vector>

#include "Components/xc/XcDrawing.h"
#include "Components/xc/core/XcPack.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/Graphics.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {

// Bytes of the file header as it is written: "BM", the file size at offset 2, four zero bytes,
// then the offset of the pixel rows at offset 10.
constexpr size_t DibFileHeaderSize = 14;

// For depth 0 the bits per pixel come from the bitmap itself, as planes times bits per plane.
int DibBitCount(HBITMAP Bitmap, int Depth)
{
    int Bits = 24;
    switch (Depth) {
    case 0: {
        BITMAP Info{};
        GetObjectA(Bitmap, sizeof(Info), &Info);
        Bits = Info.bmPlanes * Info.bmBitsPixel;
        break;
    }
    case 2: Bits = 1; break;
    case 16: Bits = 4; break;
    case 256: Bits = 8; break;
    }
    return Bits == 16 || Bits == 32 ? 24 : Bits;
}

// Reads the bits of the bitmap on the screen context, with Palette realised there.
void ReadDibBits(HBITMAP Bitmap, HPALETTE Palette, BITMAPINFO* Info, void* Bits)
{
    // The palette scope closes before ReleaseDC, so the DC has its former palette back before it
    // is released.
    HWND Focus = GetFocus();
    HDC DC = GetDC(Focus);
    {
        const TXcPaletteScope Realized(DC, Palette);
        GetDIBits(DC, Bitmap, 0, static_cast<UINT>(Info->bmiHeader.biHeight), Bits, Info, DIB_RGB_COLORS);
    }
    ReleaseDC(Focus, DC);
}

}  // namespace

void WriteDIBFile(TStream* Stream, HBITMAP Bitmap, HPALETTE Palette, bool WithLength, int Depth)
{
    BITMAP Shape{};
    // A handle that is no bitmap (one deleted already) is refused as a nil one is: its
    // empty shape would be written as an image of nothing.
    if (!Bitmap || GetObjectA(Bitmap, sizeof(Shape), &Shape) != sizeof(Shape))
        throw Exception("Bitmap image is not valid");
    const int Bits = DibBitCount(Bitmap, Depth);
    // Rows are padded to 32 bits. A 10-pixel-wide 24-bit image takes (240 + 31) / 32 * 4 = 32
    // bytes a row, so 5 rows make 160 bytes. An 8-bit image also adds 256 colour entries, 1024
    // bytes, to the header.
    const size_t Colors = Bits < 24 ? size_t(1) << Bits : 0;
    const size_t HeaderSize = sizeof(BITMAPINFOHEADER) + Colors * sizeof(RGBQUAD);
    const size_t ImageSize = size_t((Shape.bmWidth * Bits + 31) / 32) * 4 * size_t(Shape.bmHeight);

    // The buffer keeps one zeroed RGBQUAD past the colour table, but only HeaderSize bytes of it
    // reach the stream.
    std::vector<uint8_t> Header(HeaderSize + sizeof(RGBQUAD), 0);
    auto* Info = reinterpret_cast<BITMAPINFO*>(Header.data());
    Info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info->bmiHeader.biWidth = Shape.bmWidth;
    Info->bmiHeader.biHeight = Shape.bmHeight;
    Info->bmiHeader.biPlanes = 1;
    Info->bmiHeader.biBitCount = static_cast<WORD>(Bits);
    Info->bmiHeader.biCompression = BI_RGB;
    Info->bmiHeader.biSizeImage = static_cast<DWORD>(ImageSize);
    std::vector<uint8_t> Image(ImageSize);
    ReadDibBits(Bitmap, Palette, Info, Image.data());
    // GetDIBits fills the size fields in; the file states the computed ones.
    Info->bmiHeader.biSizeImage = static_cast<DWORD>(ImageSize);
    Info->bmiHeader.biClrUsed = 0;
    Info->bmiHeader.biClrImportant = 0;

    uint8_t FileHeader[DibFileHeaderSize] = {'B', 'M'};
    WriteLE32(FileHeader, 2, static_cast<uint32_t>(DibFileHeaderSize + HeaderSize + ImageSize));
    WriteLE32(FileHeader, 10, static_cast<uint32_t>(DibFileHeaderSize + HeaderSize));
    // The length counts the whole file image, its file header included, but not the four bytes of
    // the length itself.
    if (WithLength)
        WriteInt32(Stream, static_cast<int32_t>(DibFileHeaderSize + HeaderSize + ImageSize));
    Stream->WriteBuffer(FileHeader, DibFileHeaderSize);
    Stream->WriteBuffer(Header.data(), static_cast<int32_t>(HeaderSize));
    Stream->WriteBuffer(Image.data(), static_cast<int32_t>(ImageSize));
}

void SaveBitmapAsDIB(TMemoryStream* Stream, TBitmap* Bitmap, int Depth)
{
    // A monochrome bitmap is written at depth 2, one bit per pixel, whatever Depth says.
    WriteDIBFile(Stream, Bitmap->Handle(), nullptr, false, Bitmap->Monochrome() ? 2 : Depth);
    Stream->SetPosition(0);
}

void SaveBitmapToStream(TStream* Stream, TBitmap* Bitmap, bool Packed, int Depth)
{
    if (Depth == -1) {
        WriteObjectRecord(Stream, Packed, [Bitmap](TStream* Out) { Bitmap->SaveToStream(Out); });
        return;
    }
    if (!Packed) {
        WriteDIBFile(Stream, Bitmap->Handle(), nullptr, true, Depth);
        return;
    }
    // For the packed form the DIB is first built whole in a memory stream, which SaveBitmapAsDIB
    // rewinds. All of its bytes are then packed into Stream, and this inner image carries no
    // length prefix.
    TMemoryStream Work;
    SaveBitmapAsDIB(&Work, Bitmap, Depth);
    PackStream(&Work, Stream, Work.Size());
}

void LoadBitmapFromStream(TStream* Stream, TBitmap* Bitmap, bool Packed)
{
    TMemoryStream Work;
    ReadObjectRecord(Stream, Packed, Work);
    Bitmap->LoadFromStream(&Work);
}
