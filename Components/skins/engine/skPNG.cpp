/*
 * Gives the skins a PNG picture class that reads and draws PNG images. LoadFromStream has
 * TSkinPngDecoder place the decoded rows straight into this bitmap and keeps the decoder's
 * properties. Draw blends a 32-bit image onto a canvas through its alpha: it copies what the
 * canvas shows into a work bitmap, blends over it, and copies the result back. When the target
 * size differs from the image, the colours and the alpha are stretched separately first.
 * CreateIcon builds an icon with a mask, ClearWhitePixels clears white pixels, and the register
 * pair adds or removes the "png" file format.
 */
#include "Components/skins/engine/skPNG.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Components/skins/engine/kGraphUtils.h"
#include "platform/core/Streams.h"

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

TBitmapPtr NewPngWorkBitmap(int Width, int Height, TPixelFormat Format)
{
    // The pixel format is set before the size, so the bitmap is allocated in that format.
    TBitmapPtr Bitmap(New<TBitmap>());
    Bitmap->SetPixelFormat(Format);
    Bitmap->SetSize(Width, Height);
    return Bitmap;
}

// The image stretched to Width x Height in halftone mode, its alpha stretched the same
// way as a plane of its own.
TBitmapPtr StretchPngWithAlpha(TBitmap* Image, int Width, int Height)
{
    TBitmapPtr Colors = NewPngWorkBitmap(Width, Height, pf32bit);
    // Each pixel's alpha goes into all three bytes of a 24-bit plane, so a halftone stretch
    // averages it just as it averages a colour.
    TBitmapPtr Alpha = NewPngWorkBitmap(Image->Width(), Image->Height(), pf24bit);
    for (int Y = 0; Y < Image->Height(); ++Y) {
        const auto* Src = static_cast<const uint8_t*>(Image->ScanLine(Y));
        auto* Plane = static_cast<uint8_t*>(Alpha->ScanLine(Y));
        for (int X = 0; X < Image->Width(); ++X)
            std::memset(Plane + 3 * X, Src[4 * X + 3], 3);
    }
    TBitmapPtr StretchedAlpha = NewPngWorkBitmap(Width, Height, pf24bit);
    const auto Stretch = [&](TBitmap* From, TBitmap* To) {
        HDC Dest = To->Canvas()->Handle();
        SetStretchBltMode(Dest, HALFTONE);
        SetBrushOrgEx(Dest, 0, 0, nullptr);
        StretchBlt(Dest, 0, 0, Width, Height, From->Canvas()->Handle(), 0, 0, From->Width(), From->Height(), SRCCOPY);
    };
    Stretch(Image, Colors.get());
    Stretch(Alpha.get(), StretchedAlpha.get());
    // After the stretch all three bytes of the plane are equal, so the first byte becomes the
    // stretched colour pixel's alpha.
    for (int Y = 0; Y < Height; ++Y) {
        auto* Dest = static_cast<uint8_t*>(Colors->ScanLine(Y));
        const auto* Plane = static_cast<const uint8_t*>(StretchedAlpha->ScanLine(Y));
        for (int X = 0; X < Width; ++X)
            Dest[4 * X + 3] = Plane[3 * X];
    }
    return Colors;
}
}  // namespace

void TSkinPngGraphic::Assign(TPersistent* Source)
{
    // The properties are taken before TBitmap::Assign copies the pixels; any other source leaves
    // them as they were.
    if (auto* Png = dynamic_cast<TSkinPngGraphic*>(Source))
        FProperties = Png->FProperties;
    TBitmap::Assign(Source);
}

void TSkinPngGraphic::LoadFromStream(TStream* Stream)
{
    // Empties the bitmap, so a picture loaded earlier does not survive under the new one.
    TBitmap::Assign(nullptr);
    TSkinPngDecoder Decoder;
    Decoder.OnProgress = [this](TProgressStage Stage, uint8_t PercentDone, const TRect& Rows,
                                const std::string& Message) {
        Fire(OnProgress, this, Stage, PercentDone, Rows, Message);
    };
    // The rows are decoded into this bitmap itself: a picture is held once while it loads,
    // and a failed one keeps what was decoded.
    Decoder.OnPlaceBits = [this](const bmpfile::TDib& Shape) {
        LoadDib(Shape);
        // The decoder writes its rows from the address returned here.
        return static_cast<uint8_t*>(ScanLine(Shape.Height - 1));
    };
    try {
        Decoder.Load(Stream);
    } catch (...) {
        // A failed load still records the properties decoded so far before the error goes on.
        FProperties = Decoder.Properties();
        throw;
    }
    FProperties = Decoder.Properties();
    // NoColor means the image brought no transparent colour.
    if (Decoder.TransparentColor() != pngfile::NoColor) {
        SetTransparentColor(TColor(Decoder.TransparentColor()));
        SetTransparent(true);
    }
}

void TSkinPngGraphic::Draw(TCanvas* ACanvas, const TRect& R)
{
    if (PixelFormat() != pf32bit) {
        TBitmap::Draw(ACanvas, R);
        return;
    }
    const int W = R.Right - R.Left;
    const int H = R.Bottom - R.Top;
    if (W <= 0 || H <= 0 || Empty())
        return;
    const bool SameSize = W == Width() && H == Height();
    const bool Reflected = SameSize && FMirrored;
    // A mirror adds half the height below R, using integer halves: an H of 40 gives a work height
    // of 60, and all 60 rows are taken from and returned to the canvas.
    const int WorkHeight = Reflected ? H + H / 2 : H;
    TBitmapPtr Work = NewPngWorkBitmap(W, WorkHeight, pf24bit);
    // The canvas's current pixels are the ground that the alpha blends over.
    BitBlt(Work->Canvas()->Handle(), 0, 0, W, WorkHeight, ACanvas->Handle(), R.Left, R.Top, SRCCOPY);
    const TRect Area{0, 0, W, H};
    if (SameSize)
        BlendAlphaRect(Area, Area, Work.get(), this, EmptyCacheInfo, false, clNone, 0, Reflected);
    else
        BlendAlphaRect(Area, Area, Work.get(), StretchPngWithAlpha(this, W, H).get(), EmptyCacheInfo, false, clNone, 0,
                       false);
    BitBlt(ACanvas->Handle(), R.Left, R.Top, W, WorkHeight, Work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

HICON TSkinPngGraphic::CreateIcon(bool ForceCornerTransparency)
{
    TBitmapPtr Mask = NewPngWorkBitmap(Width(), Height(), pf8bit);
    // This branch sets alpha and mask from the top-left colour. A 32-bit image without
    // ForceCornerTransparency keeps its alpha and gets an all-black mask.
    if (PixelFormat() != pf32bit || ForceCornerTransparency) {
        SetPixelFormat(pf32bit);
        Mask->SetPixelFormat(pf24bit);
        uint32_t Corner = 0;
        // An empty image leaves Corner at 0, and the loops below do not run.
        if (Height() > 0 && Width() > 0)
            std::memcpy(&Corner, ScanLine(0), 4);
        for (int Y = 0; Y < Height(); ++Y) {
            auto* Pixel = static_cast<uint8_t*>(ScanLine(Y));
            auto* M = static_cast<uint8_t*>(Mask->ScanLine(Y));
            for (int X = 0; X < Width(); ++X) {
                uint32_t Value;
                std::memcpy(&Value, Pixel + 4 * X, 4);
                // An icon with alpha is shown through its alpha, not its mask: the corner's colour
                // is made clear there too, or an opaque corner of a 32-bit image would stay on show.
                const bool Transparent = Value == Corner;
                Pixel[4 * X + 3] = Transparent ? 0 : 0xFF;
                std::memset(M + 3 * X, Transparent ? 0 : 0xFF, 3);
            }
        }
        // The mask is built at 24 bits with 0 or 0xFF per pixel, then reduced to one bit.
        Mask->SetPixelFormat(pf1bit);
    } else {
        Mask->SetPixelFormat(pf1bit);
        Mask->Canvas()->Brush()->SetColor(clBlack);
        Mask->Canvas()->FillRect(TRect{0, 0, Width(), Height()});
    }
    ICONINFO Info{};
    Info.fIcon = TRUE;
    Info.hbmColor = Handle();
    Info.hbmMask = Mask->Handle();
    return CreateIconIndirect(&Info);
}

void ClearWhitePixels(TBitmap* Bitmap)
{
    // Images that are not 32-bit, or are narrower or shorter than 2 pixels, are left unchanged.
    if (Bitmap->PixelFormat() != pf32bit || Bitmap->Width() < 2 || Bitmap->Height() < 2)
        return;
    for (int Y = 0; Y < Bitmap->Height(); ++Y) {
        auto* Pixel = static_cast<uint8_t*>(Bitmap->ScanLine(Y));
        for (int X = 0; X < Bitmap->Width(); ++X, Pixel += 4)
            if (Pixel[0] == 0xFF && Pixel[1] == 0xFF && Pixel[2] == 0xFF)
                std::memset(Pixel, 0, 4);
    }
}

void RegisterSkinPng()
{
    TPicture::RegisterFileFormat("png", "Portable network graphics (skins)", TSkinPngGraphic::StaticClass());
}

void UnregisterSkinPng()
{
    TPicture::UnregisterGraphicClass(TSkinPngGraphic::StaticClass());
}
