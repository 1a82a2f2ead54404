/*
 * Dims and greys PNG images in place, working through the header chunk's rows and separate alpha
 * plane. BlendPng scales the alpha plane of RGB and grey-with-alpha images. It sends grey and
 * palette images to ConvertPngToAlpha, which copies them pixel by pixel into a new 8-bit
 * RGB-with-alpha image and then over Png. GrayscalePng mixes each colour with its weighted grey,
 * either in the palette or in the 24-bit rows. All rounding goes through RoundedQuotient, halves
 * to even.
 */
#include "Components/png/core/PngBlend.h"

#include <algorithm>
#include <vector>

namespace {
// Numerator / Denominator rounded to the nearest integer, halves to even.
uint32_t RoundedQuotient(uint32_t Numerator, uint32_t Denominator)
{
    // Denominator must not be 0. For example, 5 / 2 gives 2 (a half, quotient even), 7 / 2 gives 4
    // (a half, quotient odd), and 7 / 3 gives 2, since twice the remainder, 2, is below 3.
    const uint32_t Quotient = Numerator / Denominator;
    const uint32_t Twice = 2 * (Numerator % Denominator);
    if (Twice > Denominator || (Twice == Denominator && Quotient % 2 == 1))
        return Quotient + 1;
    return Quotient;
}

// Alpha / 256 × (Level + 1), rounded.
uint8_t ScaledAlpha(uint8_t Alpha, uint8_t Level)
{
    // Level + 1 lets Level 255 keep Alpha exactly: 255 × 256 / 256 = 255. With Level 127, 255 ×
    // 128 / 256 = 127.5, which rounds to 128.
    return uint8_t(RoundedQuotient(uint32_t(Alpha) * (uint32_t(Level) + 1), 256));
}
}  // namespace

void ConvertPngToAlpha(TPngImage& Png, uint8_t Level)
{
    const TChunkIHDR* Source = Png.HeaderChunk();
    const uint32_t Width = Source->Width();
    const uint32_t Height = Source->Height();
    // A palette image keeps its entries' alpha, scaled as alpha planes are.
    const TChunktRNS* EntryAlpha = Source->ColorType() == 3 ? Png.FindChunk<TChunktRNS>() : nullptr;

    // The new image makes its pixel store the way Png does; its three chunks describe an 8-bit
    // RGB-with-alpha image, filled below and then copied over Png.
    TPngImage Rgba([&Png] { return Png.NewStore(); });
    Rgba.ClearChunks();
    auto* Header = static_cast<TChunkIHDR*>(Rgba.AppendChunk(NewChunkForType(&Rgba, "IHDR")));
    Header->DefineImage(Width, Height, 8, 6);
    Rgba.AppendChunk(NewChunkForType(&Rgba, "IDAT"));
    Rgba.AppendChunk(NewChunkForType(&Rgba, "IEND"));
    const std::vector<uint8_t> Keys = Png.KeyPixels();
    for (uint32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Alpha = Header->AlphaRow(Y);
        for (uint32_t X = 0; X < Width; ++X) {
            Rgba.WritePixel(int(X), int(Y), Png.ReadPixel(int(X), int(Y)));
            // Keys holds one entry a pixel, row after row from the top; a key pixel ends clear
            // whatever alpha its palette entry has.
            if (Keys[size_t(Y) * Width + X])
                Alpha[X] = 0;
            else if (EntryAlpha)
                Alpha[X] = ScaledAlpha(EntryAlpha->AlphaValues()[Source->StoredIndex(X, Y)], Level);
            else
                Alpha[X] = Level;
        }
    }
    Png.CopyImage(Rgba);
}

void BlendPng(TPngImage& Png, uint8_t Level)
{
    TChunkIHDR* Header = Png.HeaderChunk();
    const uint32_t Width = Header->Width();
    const uint32_t Height = Header->Height();
    switch (Header->ColorType()) {
    case 0:
    case 3: ConvertPngToAlpha(Png, Level); return;
    case 2:
    case 4:
    case 6: break;
    default: return;
    }
    // The key pixels of an RGB image, found before it becomes RGB with alpha.
    const std::vector<uint8_t> Keys = Png.KeyPixels();
    if (Header->ColorType() == 2)
        Png.AddAlphaChannel();
    for (uint32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Alpha = Header->AlphaRow(Y);
        for (uint32_t X = 0; X < Width; ++X)
            Alpha[X] = Keys[size_t(Y) * Width + X] ? 0 : ScaledAlpha(Alpha[X], Level);
    }
}

void GrayscalePixel(uint8_t& Red, uint8_t& Green, uint8_t& Blue, uint8_t Amount)
{
    // Weights .3, .59 and .11 in hundredths, so that exact halves round to even.
    const uint32_t Luminance = RoundedQuotient(30u * Red + 59u * Green + 11u * Blue, 100);
    // With Amount 255, Grey is the luminance and Kept is 0, so each channel becomes the grey
    // value: 100, 100, 100 has luminance 100 and stays. Both parts round separately, hence the cap
    // at 255.
    const uint32_t Grey = RoundedQuotient(Luminance * (uint32_t(Amount) + 1), 256);
    for (uint8_t* Channel : {&Red, &Green, &Blue}) {
        const uint32_t Kept = RoundedQuotient(uint32_t(*Channel) * (255u - Amount), 256);
        *Channel = uint8_t(std::min<uint32_t>(Kept + Grey, 255));
    }
}

void GrayscalePng(TPngImage& Png, uint8_t Amount)
{
    TChunkIHDR* Header = Png.HeaderChunk();
    switch (Header->ColorType()) {
    case 3: {
        std::vector<TPngColor> Entries = Header->Palette();
        for (TPngColor& Entry : Entries) {
            uint8_t Red = uint8_t(Entry >> 16);
            uint8_t Green = uint8_t(Entry >> 8);
            uint8_t Blue = uint8_t(Entry);
            GrayscalePixel(Red, Green, Blue, Amount);
            Entry = PngRgb(Red, Green, Blue);
        }
        Png.SetPalette(Entries);
        return;
    }
    case 2:
    case 6:
        for (uint32_t Y = 0; Y < Header->Height(); ++Y) {
            // Rows hold 24-bit pixels in blue, green, red order, with alpha in a plane of its own,
            // so colour type 6 is handled like 2.
            uint8_t* Row = Header->PixelRow(Y);
            for (uint32_t X = 0; X < Header->Width(); ++X)
                GrayscalePixel(Row[3 * X + 2], Row[3 * X + 1], Row[3 * X], Amount);
        }
        return;
    default: return;
    }
}
