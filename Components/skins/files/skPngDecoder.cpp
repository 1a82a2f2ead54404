/*
 * Decodes a PNG held in a stream into a bottom-up device-independent bitmap, on top of a row
 * colour converter and a zlib wrapper. Load first scans the header chunks with ReadHeaderInfo and
 * rewinds; ReadImage then walks the chunks in order, PLTE, gAMA, bKGD and tRNS setting up the
 * palette, gamma and colours. At the first IDAT the target format is chosen and the bitmap made,
 * and every row is inflated through InflateRow, which pulls data from the IDAT chunks that follow.
 * Each row is unfiltered and passed to TColorManager::ConvertRow, whose converter is chosen lazily
 * and writes either every pixel or only an Adam7 pass's. Progress goes out through OnProgress.
 */
#include "Components/skins/files/skPngDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "Components/skins/core/kSkinUtils.h"
#include "Components/skins/files/ZInflateStream.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Streams.h"

// ---- TLZ77Decoder ----

namespace {
[[noreturn]] void RaiseLZ77Error()
{
    throw EGraphicCompression("LZ77 decompression error.");
}
}  // namespace

// FlushMode goes to every inflate call; with AutoReset the state is reset before each Inflate, so
// every input is taken as a zlib stream of its own.
TLZ77Decoder::TLZ77Decoder(int FlushMode, bool AutoReset) : FFlushMode(FlushMode), FAutoReset(AutoReset) {}

TLZ77Decoder::~TLZ77Decoder()
{
    if (FStarted)
        inflateEnd(&FZ);
}

// Inflate needs a started state; FStarted lets the destructor end only a state that was started.
void TLZ77Decoder::Start()
{
    if (InitInflateState(FZ) < 0)
        RaiseLZ77Error();
    FStarted = true;
}

// FStarted is cleared before inflateEnd, so a failing end is not ended a second time by the
// destructor.
void TLZ77Decoder::Finish()
{
    if (!FStarted)
        return;
    FStarted = false;
    if (inflateEnd(&FZ) < 0)
        RaiseLZ77Error();
}

// Source and Dest move past what inflate consumed and produced. Without AutoReset a result other
// than Z_OK (the stream end or an error) is kept, and every later call returns at once with both
// pointers left where they were.
void TLZ77Decoder::Inflate(const uint8_t*& Source, uint8_t*& Dest, uint32_t InputSize, uint32_t OutputSize)
{
    FZ.next_in = const_cast<Bytef*>(Source);
    FZ.avail_in = InputSize;
    if (FAutoReset)
        FLastResult = inflateReset(&FZ);
    if (FLastResult != Z_OK)
        return;
    FZ.next_out = Dest;
    FZ.avail_out = OutputSize;
    FLastResult = inflate(&FZ, FFlushMode);
    Source = FZ.next_in;
    Dest = FZ.next_out;
}

// ---- TColorManager ----

namespace {
bool HasAlpha(TColorScheme Scheme)
{
    return Scheme == csGA || Scheme == csRGBA || Scheme == csBGRA;
}

bool IsRGBOrder(TColorScheme Scheme)
{
    return Scheme == csRGB || Scheme == csRGBA;
}

bool IsRGBFamily(TColorScheme Scheme)
{
    return Scheme == csRGB || Scheme == csRGBA || Scheme == csBGR || Scheme == csBGRA;
}

// Truncates: 65535 gives 255 and 32768 gives 127.
uint16_t Scale16To8(uint32_t Value)
{
    return uint16_t(Value * 255 / 65535);
}

// The mask of ConvertRow: bit 7 goes with the present pixel, then the mask turns right.
struct TPixelMask {
    uint8_t Bits;
    // Rotates right by one, so after eight calls the mask is back where it began: 0x88 answers
    // true for pixels 0 and 4 of every eight.
    bool Next()
    {
        const bool Set = (Bits & 0x80) != 0;
        Bits = uint8_t(Bits >> 1 | Bits << 7);
        return Set;
    }
};

// Samples of interleaved (one source) or planar (one source per sample) rows of 8 or 16
// bits, the 16-bit ones in host order or swapped from big-endian.
class TSampleReader {
public:
    // Any depth other than 16 is read as one byte per sample; packed depths are not handled here.
    TSampleReader(std::span<const void* const> Sources, int Samples, int Bits, bool Swap)
        : FSources(Sources), FSamples(Samples), FWide(Bits == 16), FSwap(Swap)
    {
    }

    // Interleaved with three samples, pixel 2's sample 1 lies at index 2 × 3 + 1 = 7; planar, it
    // lies at index 2 of source 1. A 16-bit sample takes the two bytes at Index × 2, big-endian
    // when FSwap is set, else little-endian.
    uint32_t Raw(int Pixel, int Sample) const
    {
        const bool Planar = FSources.size() > 1;
        const size_t Index = Planar ? size_t(Pixel) : size_t(Pixel) * size_t(FSamples) + size_t(Sample);
        const uint8_t* Base = static_cast<const uint8_t*>(FSources[Planar ? size_t(Sample) : 0]);
        if (!FWide)
            return Base[Index];
        const uint8_t* P = Base + Index * 2;
        return FSwap ? uint32_t(P[0]) << 8 | P[1] : uint32_t(P[1]) << 8 | P[0];
    }
    // The sample as a byte.
    uint8_t Byte(int Pixel, int Sample) const
    {
        const uint32_t V = Raw(Pixel, Sample);
        return uint8_t(FWide ? Scale16To8(V) : V);
    }

private:
    std::span<const void* const> FSources;
    int FSamples;
    bool FWide;
    bool FSwap;
};

// Writes target pixels of 8 or 16 bits per sample.
void WriteSample(uint8_t* Pixel, int Sample, int Bits, uint8_t Value)
{
    // Value × 257 spreads a byte over a word: 255 gives 65535 and 0x80 gives 0x8080; the word is
    // stored in host byte order.
    if (Bits == 16) {
        const uint16_t Wide = uint16_t(Value * 257);
        std::memcpy(Pixel + Sample * 2, &Wide, 2);
    } else {
        Pixel[Sample] = Value;
    }
}

// A value of Bits bits at index I of a row packed MSB-first (Bits below 8), as a byte
// (8) or as a word (16, swapped when asked).
uint32_t ReadPacked(const uint8_t* Row, int I, int Bits, bool Swap)
{
    if (Bits == 8)
        return Row[I];
    if (Bits == 16) {
        const uint8_t* P = Row + size_t(I) * 2;
        return Swap ? uint32_t(P[0]) << 8 | P[1] : uint32_t(P[1]) << 8 | P[0];
    }
    const size_t Bit = size_t(I) * size_t(Bits);
    if (Bits > 8) {
        uint32_t Value = 0;
        for (int K = 0; K < Bits; ++K)
            Value = Value << 1 | ((Row[(Bit + K) / 8] >> (7 - (Bit + K) % 8)) & 1);
        return Value;
    }
    // Example: Bits 2 and I 5 give bit 10 and Shift 8 − 2 − 2 = 4, so the value is bits 5 and 4 of
    // Row[1]. Depths between 8 and 16 were gathered bit by bit above.
    const int Shift = 8 - Bits - int(Bit % 8);
    if (Shift >= 0)
        return (Row[Bit / 8] >> Shift) & ((1u << Bits) - 1);
    // A value that crosses a byte (Bits 3, I 2: bit 6, Shift −1) is gathered one bit at a time,
    // most significant first.
    uint32_t Value = 0;
    for (int K = 0; K < Bits; ++K)
        Value = Value << 1 | ((Row[(Bit + K) / 8] >> (7 - (Bit + K) % 8)) & 1);
    return Value;
}

// Each bit is set or cleared, so whatever the row held at that place leaves no trace; 16-bit
// values go in host byte order.
void WritePacked(uint8_t* Row, int I, int Bits, uint32_t Value)
{
    if (Bits == 8) {
        Row[I] = uint8_t(Value);
        return;
    }
    if (Bits == 16) {
        const uint16_t Wide = uint16_t(Value);
        std::memcpy(Row + size_t(I) * 2, &Wide, 2);
        return;
    }
    const size_t Bit = size_t(I) * size_t(Bits);
    for (int K = 0; K < Bits; ++K) {
        const size_t At = Bit + size_t(K);
        const uint8_t One = uint8_t(0x80 >> (At % 8));
        if ((Value >> (Bits - 1 - K)) & 1)
            Row[At / 8] |= One;
        else
            Row[At / 8] &= uint8_t(~One);
    }
}

float LabCurve(float F)
{
    const float Cube = F * F * F;
    return Cube > 0.008856f ? Cube : (F - 16.0f / 116.0f) / 7.787f;
}

// std::nearbyint rounds in the present rounding mode, halves to even by default.
int RoundToInt(double Value)
{
    return int(std::nearbyint(Value));
}

// A pixel's red, green and blue as bytes.
struct TRgbLevels {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
};

// Each channel is 255 − S − K + S·K/255, with S·K/255 truncated: S 0 and K 0 give 255, S 255 or K
// 255 gives 0, S 128 with K 0 gives 127; the sum is clamped to a byte.
TRgbLevels CmykLevels(const TSampleReader& Reader, int P)
{
    const int K = Reader.Byte(P, 3);
    const auto Channel = [K](int S) { return int(ClampByte(S * K / 255 - S - K + 255)); };
    return {Channel(Reader.Byte(P, 0)), Channel(Reader.Byte(P, 1)), Channel(Reader.Byte(P, 2))};
}

// ByteRange: a and b are stored offset by 128 rather than as signed bytes.
TRgbLevels LabLevels(const TSampleReader& Reader, int P, bool ByteRange)
{
    // L's byte is spread over 0..100 (255 / 2.55 = 100). With ByteRange a stored 128 gives 0;
    // without it the byte is signed, so 200 gives −56. The colour goes from Lab through XYZ to
    // RGB, each channel clamped to a byte.
    const float L = Reader.Byte(P, 0) / 2.55f;
    const int RawA = Reader.Byte(P, 1);
    const int RawB = Reader.Byte(P, 2);
    const float A = float(ByteRange ? RawA - 128 : int8_t(RawA));
    const float B = float(ByteRange ? RawB - 128 : int8_t(RawB));
    float Y;
    float FY;
    if (L < 7.9996f) {
        Y = L / 903.3f;
        FY = 7.787f * Y + 16.0f / 116.0f;
    } else {
        FY = (L + 16.0f) / 116.0f;
        Y = FY * FY * FY;
    }
    const float X = LabCurve(A / 500.0f + FY);
    const float Z = LabCurve(FY - B / 200.0f);
    return {ClampByte(RoundToInt((2.998 * X - 1.458 * Y - 0.541 * Z) * 255)),
            ClampByte(RoundToInt((-0.952 * X + 1.893 * Y + 0.059 * Z) * 255)),
            ClampByte(RoundToInt((0.099 * X - 0.198 * Y + 1.099 * Z) * 255))};
}
}  // namespace

// The gamma table is filled at construction, so it holds levels before any gAMA is seen.
TColorManager::TColorManager()
{
    SetGamma(FFileGamma, FDisplayGamma);
}

// Depths 1 to 16 pass; a new value calls Changed, an equal one leaves the prepared converter as it
// is.
void TColorManager::SetSourceBitsPerSample(uint8_t Value)
{
    if (Value == 0 || Value > 16)
        throw EColorConversionError("Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
    if (Value != FSourceBPS) {
        FSourceBPS = Value;
        Changed();
    }
}

void TColorManager::SetTargetBitsPerSample(uint8_t Value)
{
    if (Value == 0 || Value > 16)
        throw EColorConversionError("Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
    if (Value != FTargetBPS) {
        FTargetBPS = Value;
        Changed();
    }
}

// One to four samples pass, with Changed only on a new value.
void TColorManager::SetSourceSamplesPerPixel(uint8_t Value)
{
    if (Value == 0 || Value > 4)
        throw EColorConversionError("Sample count per pixel does not correspond to the given color scheme.");
    if (Value != FSourceSPP) {
        FSourceSPP = Value;
        Changed();
    }
}

void TColorManager::SetTargetSamplesPerPixel(uint8_t Value)
{
    if (Value == 0 || Value > 4)
        throw EColorConversionError("Sample count per pixel does not correspond to the given color scheme.");
    if (Value != FTargetSPP) {
        FTargetSPP = Value;
        Changed();
    }
}

void TColorManager::SetSourceColorScheme(TColorScheme Value)
{
    if (Value != FSourceScheme) {
        FSourceScheme = Value;
        Changed();
    }
}

void TColorManager::SetTargetColorScheme(TColorScheme Value)
{
    if (Value != FTargetScheme) {
        FTargetScheme = Value;
        Changed();
    }
}

void TColorManager::SetSourceOptions(TConvertOptions Value)
{
    if (Value.Bits() != FSourceOptions.Bits()) {
        FSourceOptions = Value;
        Changed();
    }
}

void TColorManager::SetTargetOptions(TConvertOptions Value)
{
    if (Value.Bits() != FTargetOptions.Bits()) {
        FTargetOptions = Value;
        Changed();
    }
}

// Calls Changed even for the same coefficients; they are read only when a YCbCr converter is
// prepared.
void TColorManager::SetYCbCrCoefficients(float Red, float Green, float Blue)
{
    FYCbCrCoefficients = {Red, Green, Blue};
    Changed();
}

// Example: file gamma 0.45455 with display 2.2 gives an exponent of about 1, so the table maps
// each level to itself. With a 1-bit source and a 4-bit target, range and top are 15: entries
// 0..15 map within 0..15 and the rest repeat entry 15. The range comes from the depths at this
// call, not from ones set later.
void TColorManager::SetGamma(float FileGamma, float DisplayGamma)
{
    FFileGamma = FileGamma > 0 ? FileGamma : 1.0f;
    FDisplayGamma = DisplayGamma > 0 ? DisplayGamma : 2.2f;
    // A target of more than 8 bits maps 255 levels too: the table holds 256 entries.
    FGammaRange = FSourceBPS >= 8 || FTargetBPS >= 8 ? 255 : (1 << FTargetBPS) - 1;
    FGammaTop = FTargetBPS >= 8 ? 255 : (1 << FTargetBPS) - 1;
    const double Exponent = 1.0 / (double(FFileGamma) * double(FDisplayGamma));
    for (int I = 0; I < 256; ++I) {
        const int Level = std::min(I, FGammaRange);
        FGammaTable[size_t(I)] = uint8_t(RoundToInt(std::pow(double(Level) / FGammaRange, Exponent) * FGammaTop));
    }
}

// One sample: 1 bit gives 1, 2 to 4 give 4, 8 or more give 8, 5 to 7 give 0. Three samples give 15
// up to 5 bits, else 24; four give 32 from 8 bits; any other count gives 0.
int TColorManager::BitsPerPixelFor(int Samples, int Bits)
{
    if (Samples == 1) {
        if (Bits == 1)
            return 1;
        if (Bits <= 4)
            return 4;
        return Bits >= 8 ? 8 : 0;
    }
    if (Samples == 3)
        return Bits <= 5 ? 15 : 24;
    if (Samples == 4 && Bits >= 8)
        return 32;
    return 0;
}

// Gray with alpha counts as the indexed side, so it converts only to gray or indexed. coAlpha
// follows each scheme whatever the caller set. Examples: gray 4 bits to 4 takes rcIndexed, 16 to 8
// takes rcGray, 2 to 16 finds none. rcNone is raised in ConvertRow, not here, and FChanged is
// cleared anyway, so every row raises until a setter changes something.
void TColorManager::PrepareConversion()
{
    const bool SourceIndexed = FSourceScheme == csIndexed || FSourceScheme == csG || FSourceScheme == csGA;
    const bool TargetIndexed = FTargetScheme == csIndexed || FTargetScheme == csG;
    if (SourceIndexed != TargetIndexed)
        throw EColorConversionError("Conversion between indexed and non-indexed pixel formats is not supported.");
    if (HasAlpha(FSourceScheme))
        FSourceOptions.Include(coAlpha);
    else
        FSourceOptions.Exclude(coAlpha);
    if (HasAlpha(FTargetScheme))
        FTargetOptions.Include(coAlpha);
    else
        FTargetOptions.Exclude(coAlpha);

    FConverter = rcNone;
    const bool TargetRGB = IsRGBFamily(FTargetScheme);
    const bool AnyWide = FSourceBPS == 16 || FTargetBPS == 16;
    const bool BothByteOrMore = FSourceBPS >= 8 && FTargetBPS >= 8;
    const auto ByteOrWord = [](int Bits) { return Bits == 8 || Bits == 16; };
    if (FSourceScheme == csIndexed && FTargetScheme == csIndexed)
        FConverter = rcIndexed;
    else if (FSourceScheme == csG && FTargetScheme == csG)
        FConverter = AnyWide ? (BothByteOrMore ? rcGray : rcNone) : rcIndexed;
    else if (FSourceScheme == csGA && (FTargetScheme == csG || FTargetScheme == csIndexed))
        FConverter = ByteOrWord(FSourceBPS) && ByteOrWord(FTargetBPS) ? rcGray : rcNone;
    // The colour converters read and write a whole byte or word per sample; a packed row of
    // fewer bits would be read past its end, and the PNG reader never asks for one.
    else if (!ByteOrWord(FSourceBPS) || !ByteOrWord(FTargetBPS))
        FConverter = rcNone;
    else if (TargetRGB && IsRGBFamily(FSourceScheme))
        FConverter = rcRGB;
    else if (TargetRGB && FSourceScheme == csCMYK)
        FConverter = rcCMYK;
    else if (TargetRGB && FSourceScheme == csCIELab)
        FConverter = rcLab;
    else if (TargetRGB && (FSourceScheme == csYCbCr || FSourceScheme == csPhotoYCC)) {
        BuildChromaTables(FSourceScheme == csPhotoYCC);
        FConverter = rcYCbCr;
    }
    FChanged = false;
}

// The tables hold the offset each Cr or Cb byte adds to Y: index CrCentre or CbCentre adds 0, and
// the green offsets follow from the three weights. PhotoYCC moves both centres.
void TColorManager::BuildChromaTables(bool PhotoYCC)
{
    const double R = FYCbCrCoefficients[0];
    const double G = FYCbCrCoefficients[1];
    const double B = FYCbCrCoefficients[2];
    const double CrRed = 2 - 2 * R;
    const double CbBlue = 2 - 2 * B;
    const double CrGreen = -R * CrRed / G;
    const double CbGreen = -B * CbBlue / G;
    const int CrCentre = PhotoYCC ? 137 : 128;
    const int CbCentre = PhotoYCC ? 156 : 128;
    for (int I = 0; I < 256; ++I) {
        FCrToRed[size_t(I)] = RoundToInt(CrRed * (I - CrCentre));
        FCbToBlue[size_t(I)] = RoundToInt(CbBlue * (I - CbCentre));
        FCrToGreen[size_t(I)] = RoundToInt(CrGreen * (I - CrCentre));
        FCbToGreen[size_t(I)] = RoundToInt(CbGreen * (I - CbCentre));
    }
}

// Count is the target row's width. Mask picks the target pixels written; source pixels are taken
// in order, one for each set bit, so a source row holds only the pass's pixels, and unmarked
// target pixels keep what they held.
void TColorManager::ConvertRow(std::span<const void* const> Sources, void* Target, int Count, uint8_t Mask)
{
    if (FChanged)
        PrepareConversion();
    uint8_t* Row = static_cast<uint8_t*>(Target);
    switch (FConverter) {
    case rcIndexed: RowIndexed(Sources, Row, Count, Mask); break;
    case rcGray: RowGray(Sources, Row, Count, Mask); break;
    case rcRGB:
    case rcCMYK:
    case rcLab:
    case rcYCbCr: RowColor(Sources, Row, Count, Mask); break;
    case rcNone: throw EColorConversionError("Color conversion failed. Could not find a proper method.");
    }
}

void TColorManager::RowIndexed(std::span<const void* const> Sources, uint8_t* Target, int Count, uint8_t Mask)
{
    const uint8_t* Source = static_cast<const uint8_t*>(Sources[0]);
    // A straight copy needs equal depths and every pixel; 16-bit rows take the long way so their
    // bytes can be swapped.
    if (FSourceBPS == FTargetBPS && Mask == 0xFF && FSourceBPS != 16) {
        std::memcpy(Target, Source, (size_t(Count) * FSourceBPS + 7) / 8);
        return;
    }
    const bool Swap = FSourceOptions.Contains(coNeedByteSwap);
    const uint32_t SourceTop = (1u << FSourceBPS) - 1;
    const uint32_t TargetTop = (1u << FTargetBPS) - 1;
    // Gray levels are spread over the target's range. Palette indexes keep their value: the
    // palette is not spread with them, so a scaled index would show another entry's colour.
    const bool Scale = FSourceScheme != csIndexed;
    TPixelMask Bits{Mask};
    int Next = 0;
    for (int I = 0; I < Count; ++I) {
        if (!Bits.Next())
            continue;
        const uint32_t Value = ReadPacked(Source, Next++, FSourceBPS, Swap);
        // Examples: gray 2 bits to 4, value 1 gives 1 × 15 / 3 = 5 and 3 gives 15; an index 3
        // stays 3. A target narrower than the source keeps an index's low bits.
        WritePacked(Target, I, FTargetBPS, Scale ? Value * TargetTop / SourceTop : Value & TargetTop);
    }
}

void TColorManager::RowGray(std::span<const void* const> Sources, uint8_t* Target, int Count, uint8_t Mask)
{
    // Only sample 0 is read, so the alpha of a gray-with-alpha row is dropped. 8 to 16 bits
    // multiplies by 257, 16 to 8 scales down, equal depths copy the value.
    const int Samples = FSourceOptions.Contains(coAlpha) ? 2 : 1;
    const TSampleReader Reader(Sources, Samples, FSourceBPS, FSourceOptions.Contains(coNeedByteSwap));
    TPixelMask Bits{Mask};
    int Next = 0;
    for (int I = 0; I < Count; ++I) {
        if (!Bits.Next())
            continue;
        const uint32_t Value = Reader.Raw(Next++, 0);
        if (FTargetBPS == 16) {
            const uint16_t Wide = uint16_t(FSourceBPS == 16 ? Value : Value * 257);
            std::memcpy(Target + size_t(I) * 2, &Wide, 2);
        } else {
            Target[I] = uint8_t(FSourceBPS == 16 ? Scale16To8(Value) : Value);
        }
    }
}

void TColorManager::RowColor(std::span<const void* const> Sources, uint8_t* Target, int Count, uint8_t Mask)
{
    const bool SourceAlpha = FSourceOptions.Contains(coAlpha);
    const bool TargetAlpha = FTargetOptions.Contains(coAlpha);
    const bool Gamma = FTargetOptions.Contains(coApplyGamma);
    // CMYK reads four samples, RGB with alpha four (the fourth copied to the target's alpha),
    // every other model three.
    int Samples = 3;
    if (FConverter == rcCMYK)
        Samples = 4;
    if (FConverter == rcRGB && SourceAlpha)
        Samples = 4;
    const TSampleReader Reader(Sources, Samples, FSourceBPS, FSourceOptions.Contains(coNeedByteSwap));
    const bool SourceRGB = IsRGBOrder(FSourceScheme);
    const bool TargetRGB = IsRGBOrder(FTargetScheme);
    const int TargetBits = FTargetBPS == 16 ? 16 : 8;
    const size_t PixelSize = size_t(TargetAlpha ? 4 : 3) * size_t(TargetBits / 8);
    const bool LabOffset = FSourceOptions.Contains(coLabByteRange);

    // The converter was chosen for the row; the colour model is told apart at each pixel by a
    // branch that goes the same way through the whole row, which costs less than a call
    // through a routine pointer for every pixel.
    TPixelMask Bits{Mask};
    int Next = 0;
    for (int I = 0; I < Count; ++I) {
        if (!Bits.Next())
            continue;
        const int P = Next++;
        TRgbLevels C;
        switch (FConverter) {
        case rcRGB: {
            const uint8_t First = Reader.Byte(P, 0);
            const uint8_t Third = Reader.Byte(P, 2);
            // Sample 0 is red for an RGB-order source and blue for a BGR one; C holds red, green
            // and blue whatever the order.
            C = {SourceRGB ? First : Third, Reader.Byte(P, 1), SourceRGB ? Third : First};
            break;
        }
        case rcCMYK: C = CmykLevels(Reader, P); break;
        case rcLab: C = LabLevels(Reader, P, LabOffset); break;
        case rcYCbCr: {
            const int Y = Reader.Byte(P, 0);
            const size_t Cb = Reader.Byte(P, 1);
            const size_t Cr = Reader.Byte(P, 2);
            C.Red = ClampByte(Y + FCrToRed[Cr]);
            C.Blue = ClampByte(Y + FCbToBlue[Cb]);
            C.Green = ClampByte(Y + FCrToGreen[Cr] + FCbToGreen[Cb]);
            break;
        }
        default: break;
        }
        // Gamma works on the 8-bit levels after conversion; a 16-bit target then gets the
        // corrected byte × 257.
        if (Gamma) {
            C.Red = FGammaTable[size_t(C.Red)];
            C.Green = FGammaTable[size_t(C.Green)];
            C.Blue = FGammaTable[size_t(C.Blue)];
        }
        uint8_t* Pixel = Target + size_t(I) * PixelSize;
        WriteSample(Pixel, 0, TargetBits, uint8_t(TargetRGB ? C.Red : C.Blue));
        WriteSample(Pixel, 1, TargetBits, uint8_t(C.Green));
        WriteSample(Pixel, 2, TargetBits, uint8_t(TargetRGB ? C.Blue : C.Red));
        // Alpha goes across only from an RGB source with alpha; a target alpha the source lacks is
        // left untouched.
        if (TargetAlpha && SourceAlpha && FConverter == rcRGB)
            WriteSample(Pixel, 3, TargetBits, Reader.Byte(P, 3));
    }
}

// Example: a 4-bit target has 16 entries 17 apart, 0, 17, … 255; 1 bit gives 0 and 255. Depth ×
// samples is capped at 8 bits, 256 entries. MinimumIsWhite fills the list from its end, and each
// entry holds its level in all three bytes.
std::vector<uint32_t> TColorManager::MakeGrayPalette(bool MinimumIsWhite) const
{
    const int Bits = std::min(FTargetBPS * FTargetSPP, 8);
    const int Entries = 1 << Bits;
    const int Step = Entries > 1 ? 255 / (Entries - 1) : 255;
    std::vector<uint32_t> Palette(static_cast<size_t>(Entries));
    for (int I = 0; I < Entries; ++I) {
        int Level = I * Step;
        // The table maps the levels of the depths it was made for, which may differ from
        // the present ones (a PNG's gAMA comes before its depths are chosen): entry I is
        // looked up at its place in that range and brought back to 0..255.
        if (FTargetOptions.Contains(coApplyGamma) && Entries > 1)
            Level = FGammaTable[size_t(I * FGammaRange / (Entries - 1))] * 255 / FGammaTop;
        const size_t At = size_t(MinimumIsWhite ? Entries - 1 - I : I);
        Palette[At] = uint32_t(Level) << 16 | uint32_t(Level) << 8 | uint32_t(Level);
    }
    return Palette;
}

// Wide covers the formats from pfInterlaced16Triple on, in the enum's order. A planar format needs
// three sources and returns an empty palette without them; an interleaved one reads only the
// first. ColorCount is clamped to 0..256, and each entry is $00RRGGBB, the first and third samples
// traded when BGROrder is set.
std::vector<uint32_t> TColorManager::MakeColorPalette(std::span<const void* const> Sources, TRawPaletteFormat Format,
                                                      int ColorCount, bool BGROrder) const
{
    const bool Wide = Format >= pfInterlaced16Triple;
    const bool Planar =
        Format == pfPlane8Triple || Format == pfPlane8Quad || Format == pfPlane16Triple || Format == pfPlane16Quad;
    const bool Quad = Format == pfInterlaced8Quad || Format == pfPlane8Quad || Format == pfInterlaced16Quad ||
                      Format == pfPlane16Quad;
    if (Planar && Sources.size() < 3)
        return {};
    const std::span<const void* const> Used = Planar ? Sources : Sources.first(1);
    const TSampleReader Reader(Used, Quad ? 4 : 3, Wide ? 16 : 8, FSourceOptions.Contains(coNeedByteSwap));
    const bool Gamma = FTargetOptions.Contains(coApplyGamma);
    const int Count = std::clamp(ColorCount, 0, 256);
    std::vector<uint32_t> Palette(static_cast<size_t>(Count));
    for (int I = 0; I < Count; ++I) {
        uint32_t First = Reader.Byte(I, 0);
        uint32_t Second = Reader.Byte(I, 1);
        uint32_t Third = Reader.Byte(I, 2);
        if (Gamma) {
            First = FGammaTable[First];
            Second = FGammaTable[Second];
            Third = FGammaTable[Third];
        }
        const uint32_t Red = BGROrder ? Third : First;
        const uint32_t Blue = BGROrder ? First : Third;
        Palette[size_t(I)] = Red << 16 | Second << 8 | Blue;
    }
    return Palette;
}

// ---- PNG file ----

namespace {
const char* const InvalidFormatText = "Cannot load image. Invalid or unexpected PNG image format.";
// The bitmap's memory could not be had: the toolkit's error for a bitmap it cannot make.
const char* const OutOfResourcesText = "Out of system resources";

[[noreturn]] void RaiseInvalidFormat()
{
    throw EInvalidGraphic(InvalidFormatText);
}

[[noreturn]] void RaiseCompressionError()
{
    throw EInvalidGraphic("Cannot load image. Compression error found in PNG file.");
}

// Picks the neighbour nearest to A + B − C, preferring A, then B, on a tie. Example: A 10, B 20, C
// 15 give P 15 and distances 5, 5 and 0, so C.
uint8_t PaethPredictor(uint8_t A, uint8_t B, uint8_t C)
{
    const int P = int(A) + int(B) - int(C);
    const int PA = std::abs(P - int(A));
    const int PB = std::abs(P - int(B));
    const int PC = std::abs(P - int(C));
    if (PA <= PB && PA <= PC)
        return A;
    if (PB <= PC)
        return B;
    return C;
}

// Undoes the row filter in place; bytes left of the first pixel count as 0 and an unknown
// filter type leaves the row as it is.
void Unfilter(uint8_t Filter, uint8_t* Row, const uint8_t* Previous, size_t Count, size_t PixelBytes)
{
    // The four PNG filters: 1 adds the byte one pixel to the left, 2 the byte above, 3 the
    // truncated average of the two (left 100 and above 51 add 75), 4 the Paeth choice. PixelBytes
    // is FSourceBPP, rounded up to 1 for packed depths, so those rows are undone byte by byte.
    switch (Filter) {
    case 1:
        for (size_t I = PixelBytes; I < Count; ++I)
            Row[I] = uint8_t(Row[I] + Row[I - PixelBytes]);
        break;
    case 2:
        for (size_t I = 0; I < Count; ++I)
            Row[I] = uint8_t(Row[I] + Previous[I]);
        break;
    case 3:
        for (size_t I = 0; I < Count; ++I) {
            const int Left = I >= PixelBytes ? Row[I - PixelBytes] : 0;
            Row[I] = uint8_t(Row[I] + (Left + Previous[I]) / 2);
        }
        break;
    case 4:
        for (size_t I = 0; I < Count; ++I) {
            const uint8_t Left = I >= PixelBytes ? Row[I - PixelBytes] : 0;
            const uint8_t UpLeft = I >= PixelBytes ? Previous[I - PixelBytes] : 0;
            Row[I] = uint8_t(Row[I] + PaethPredictor(Left, Previous[I], UpLeft));
        }
        break;
    default: break;
    }
}

// The gray level of a sample of Depth bits.
uint32_t GrayLevel(uint32_t Sample, int Depth)
{
    // Example: depth 2, sample 2 gives 2 × 255 / 3 = 170; depth 16, 0x8000 gives 127; depth 8
    // keeps the low byte of the two-byte field.
    if (Depth == 16)
        return Scale16To8(Sample);
    if (Depth >= 8)
        return Sample & 0xFF;
    const uint32_t Top = (1u << Depth) - 1;
    return (Sample & Top) * 255 / Top;
}

// The same level in all three bytes, so the byte order does not matter.
uint32_t GrayColor(uint32_t Level)
{
    return Level | Level << 8 | Level << 16;
}

// A bKGD or tRNS colour of an RGB image as $00BBGGRR.
uint32_t SampleColor(std::span<const uint8_t> Data, int Depth)
{
    // Each sample is a big-endian two-byte field: depth 16 scales the whole word, other depths
    // take its low byte. Red lands in the low byte of the result.
    const auto Sample = [&](size_t I) { return Depth == 16 ? Scale16To8(ReadBE16(Data, 2 * I)) : Data[2 * I + 1]; };
    return uint32_t(Sample(0)) | uint32_t(Sample(1)) << 8 | uint32_t(Sample(2)) << 16;
}

// A pass starts at (ColumnStart, RowStart) and takes every ColumnStep-th column of every
// RowStep-th row. Example: width 10 with ColumnStart 4 and step 8 gives (10 + 8 − 4 − 1) / 8 = 1
// column; height 1 with RowStart 4 gives 0 rows.
struct TAdam7Pass {
    uint32_t ColumnStart, ColumnStep, RowStart, RowStep;
    uint8_t Mask;

    // The pass's pixels in a row Width wide, and its rows in an image Height high.
    uint32_t Columns(uint32_t Width) const { return (Width + ColumnStep - ColumnStart - 1) / ColumnStep; }
    uint32_t Rows(uint32_t Height) const { return (Height + RowStep - RowStart - 1) / RowStep; }
};
// Each Mask, rotated by TPixelMask from bit 7 at column 0, marks the columns the pass fills in a
// group of eight: 0x22 marks columns 2 and 6, matching ColumnStart 2 and step 4.
constexpr TAdam7Pass Adam7[7] = {
    {0, 8, 0, 8, 0x80}, {4, 8, 0, 8, 0x08}, {0, 4, 4, 8, 0x88}, {2, 4, 0, 4, 0x22},
    {0, 2, 2, 4, 0xAA}, {1, 2, 0, 2, 0x55}, {0, 1, 1, 2, 0xFF},
};

// Bytes of the inflated image data, RowBytes(Pixels) a row of Pixels pixels: every row with
// its filter byte, plain or in the Adam7 passes.
template <class TRowBytes>
uint64_t ImageDataBytes(const TSkinPngProperties& P, TRowBytes RowBytes)
{
    // Example: 3 rows of 10 pixels of 8-bit RGB, not interlaced, take (30 + 1) × 3 = 93 bytes. A
    // pass whose first column lies past the width has no rows, not even filter bytes.
    if (!P.Interlaced)
        return (uint64_t(RowBytes(P.Width)) + 1) * P.Height;
    uint64_t Bytes = 0;
    for (const TAdam7Pass& Pass : Adam7)
        if (Pass.ColumnStart < P.Width)
            Bytes += (uint64_t(RowBytes(Pass.Columns(P.Width))) + 1) * Pass.Rows(P.Height);
    return Bytes;
}
}  // namespace

// The register is kept inverted from zlib's: a chunk starts at 0xFFFFFFFF and its stored CRC is
// compared with ~FCrc.
uint32_t pngfile::UpdateCrc(uint32_t Crc, std::span<const uint8_t> Bytes)
{
    // zlib's CRC-32 is PNG's; it takes and answers the inverted register.
    if (Bytes.empty())
        return Crc;
    return ~uint32_t(crc32(~Crc, Bytes.data(), uInt(Bytes.size())));
}

// The CRC runs over the type's four bytes and the data, not the length. Length must fit
// MaxChunkLength, and the data with its 4-byte CRC must still lie within the stream.
void TSkinPngDecoder::ReadChunkHeader()
{
    uint8_t Bytes[8];
    FStream->ReadBuffer(Bytes, 8);
    FHeader.Length = ReadBE32(Bytes);
    std::memcpy(FHeader.Type, Bytes + 4, 4);
    // Refused before anything is allocated for it.
    if (FHeader.Length > pngfile::MaxChunkLength)
        RaiseInvalidFormat();
    if (int64_t(FHeader.Length) + 4 > FStream->Size() - FStream->Position())
        throw EReadError("Stream read error");
    FCrc = pngfile::UpdateCrc(0xFFFFFFFF, std::span<const uint8_t>(Bytes + 4, 4));
}

// FRaw ends with exactly Length bytes; a stored CRC that differs from the one computed raises.
void TSkinPngDecoder::ReadChunkData()
{
    FRaw.assign(FHeader.Length, 0);
    FStream->ReadBuffer(FRaw.data(), int32_t(FHeader.Length));
    uint8_t Stored[4];
    FStream->ReadBuffer(Stored, 4);
    FCrc = pngfile::UpdateCrc(FCrc, FRaw);
    if (~FCrc != ReadBE32(Stored))
        throw EInvalidGraphic("Cannot load image. CRC error found in PNG file.");
}

// Passes over data and CRC without checking the CRC.
void TSkinPngDecoder::SkipChunk()
{
    FStream->Seek(int64_t(FHeader.Length) + 4, soCurrent);
}

// Letters are compared with bit 5 cleared, that is without case: "gama" matches "gAMA".
bool TSkinPngDecoder::IsChunk(const char* Name) const
{
    for (int I = 0; I < 4; ++I)
        if ((uint8_t(FHeader.Type[I]) & 0xDF) != (uint8_t(Name[I]) & 0xDF))
            return false;
    return true;
}

// IHDR holds 13 bytes. Compression method 0 becomes 2, which ReadImage requires, and any other
// value 0. An unknown colour type gets csUnknown and no samples, which ChooseTargetFormat later
// refuses.
void TSkinPngDecoder::TakeHeader(std::span<const uint8_t> Data)
{
    if (Data.size() != 13)
        RaiseInvalidFormat();
    TSkinPngProperties& P = FProperties;
    P.FromHeader = true;
    P.Width = ReadBE32(Data);
    P.Height = ReadBE32(Data, 4);
    P.BitsPerSample = Data[8];
    P.ColorType = Data[9];
    switch (P.ColorType) {
    case 0:
        P.ColorScheme = csG;
        P.SamplesPerPixel = 1;
        break;
    case 2:
        P.ColorScheme = csRGB;
        P.SamplesPerPixel = 3;
        break;
    case 3:
        P.ColorScheme = csIndexed;
        P.SamplesPerPixel = 1;
        break;
    case 4:
        P.ColorScheme = csGA;
        P.SamplesPerPixel = 1;
        break;
    case 6:
        P.ColorScheme = csRGBA;
        P.SamplesPerPixel = 4;
        break;
    default:
        P.ColorScheme = csUnknown;
        P.SamplesPerPixel = 0;
        break;
    }
    P.BitsPerPixel = uint8_t(P.SamplesPerPixel * P.BitsPerSample);
    P.Compression = Data[10] == 0 ? 2 : 0;
    P.FilterMethod = Data[11];
    P.Interlaced = Data[12] != 0;
    P.HasAlpha = P.ColorScheme == csGA || P.ColorScheme == csRGBA || P.ColorScheme == csBGRA;
}

// False means no PNG this decoder loads: a bad signature, a first chunk other than IHDR, a side of
// 0 or past the limits. After IHDR it stops at the first 4-byte gAMA or at IEND, skipping other
// chunks unchecked. A chunk too long, past the stream's end or with a bad CRC raises instead.
bool TSkinPngDecoder::ReadHeaderInfo(TStream* Stream)
{
    FStream = Stream;
    FProperties = TSkinPngProperties();
    uint8_t Signature[8];
    if (Stream->Read(Signature, 8) != 8 || std::memcmp(Signature, pngfile::Signature, 8) != 0)
        return false;
    ReadChunkHeader();
    if (!IsChunk("IHDR"))
        return false;
    ReadChunkData();
    TakeHeader(FRaw);
    const TSkinPngProperties& P = FProperties;
    // The bitmap it becomes is no wider or taller than a bitmap file may be.
    if (P.Width == 0 || P.Height == 0 || P.Width > uint32_t(bmpfile::MaxSide) ||
        P.Height > uint32_t(bmpfile::MaxSide) || uint64_t(P.Width) * P.Height > pngfile::MaxPixels)
        return false;
    for (;;) {
        ReadChunkHeader();
        if (IsChunk("IEND"))
            return true;
        // A gAMA of another length holds no gamma value: it is passed over like any chunk.
        if (IsChunk("gAMA") && FHeader.Length == 4) {
            ReadChunkData();
            FProperties.FileGamma = float(ReadBE32(FRaw)) / 100000.0f;
            return true;
        }
        SkipChunk();
    }
}

// Gray 1, 4 and 8 keep their depth, 2 goes to 4 and 16 to 8; palette 1, 4 and 8 keep theirs and 2
// goes to 4; gray with alpha goes to 8-bit gray; RGB to 24-bit BGR and RGBA to 32-bit BGRA. Any
// other pair raises. FSourceBPP, the filter's pixel step, is 6 for 16-bit RGB. Gray images get
// their palette here, through any gamma read before.
void TSkinPngDecoder::ChooseTargetFormat()
{
    const TSkinPngProperties& P = FProperties;
    const int Depth = P.BitsPerSample;
    TColorManager& CM = FColorManager;
    const auto Gray = [&](TColorScheme Source, uint8_t TargetBits, size_t BytesPerPixel) {
        CM.SetSourceColorScheme(Source);
        CM.SetTargetColorScheme(Source == csIndexed ? csIndexed : csG);
        CM.SetSourceSamplesPerPixel(1);
        CM.SetTargetSamplesPerPixel(1);
        CM.SetSourceBitsPerSample(uint8_t(Depth));
        CM.SetTargetBitsPerSample(TargetBits);
        FDib.BitCount = uint16_t(CM.TargetBitsPerPixel());
        FSourceBPP = BytesPerPixel;
        if (Source != csIndexed)
            FPalette = CM.MakeGrayPalette(false);
    };
    const auto Color = [&](TColorScheme Source, TColorScheme Target, uint8_t Samples) {
        CM.SetSourceColorScheme(Source);
        CM.SetTargetColorScheme(Target);
        CM.SetSourceSamplesPerPixel(Samples);
        CM.SetTargetSamplesPerPixel(Samples);
        CM.SetSourceBitsPerSample(uint8_t(Depth));
        CM.SetTargetBitsPerSample(8);
        FDib.BitCount = uint16_t(Samples * 8);
        FSourceBPP = size_t(Depth) * Samples / 8;
    };
    const bool ByteOrWord = Depth == 8 || Depth == 16;
    const bool Packed = Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
    switch (P.ColorType) {
    case 0:
        if (!Packed && Depth != 16)
            break;
        Gray(csG, uint8_t(Depth == 2 ? 4 : Depth == 16 ? 8 : Depth), size_t(Depth + 7) / 8);
        FTargetChosen = true;
        return;
    case 2:
        if (!ByteOrWord)
            break;
        Color(csRGB, csBGR, 3);
        FTargetChosen = true;
        return;
    case 3:
        if (!Packed)
            break;
        Gray(csIndexed, uint8_t(Depth == 2 ? 4 : Depth), 1);
        FTargetChosen = true;
        return;
    case 4:
        if (!ByteOrWord)
            break;
        Gray(csGA, 8, size_t(Depth) * 2 / 8);
        FTargetChosen = true;
        return;
    case 6:
        if (!ByteOrWord)
            break;
        Color(csRGBA, csBGRA, 4);
        FTargetChosen = true;
        return;
    default: break;
    }
    throw EInvalidGraphic("Invalid color format in PNG file.");
}

// Resets the output, scans the header, and goes back to just after the signature, so ReadImage
// reads IHDR again. psEnding is reported whether the image loads or not.
void TSkinPngDecoder::Load(TStream* Stream)
{
    FDib = bmpfile::TDib();
    FBits = nullptr;
    FTargetChosen = false;
    FRowsCorrected = false;
    const int64_t Base = Stream->Position();
    if (!ReadHeaderInfo(Stream))
        RaiseInvalidFormat();
    Stream->SetPosition(Base + 8);
    FProgressRect = TRect{0, 0, int32_t(FProperties.Width), 1};
    Report(psStarting, 0, "Preparing...");
    try {
        ReadImage();
    } catch (...) {
        Report(psEnding, 0, "");
        throw;
    }
    Report(psEnding, 0, "");
}

// Chunks are taken in file order. The IDAT branch inflates every row and leaves the header of the
// next non-IDAT chunk read, which falls through to the IEND and critical-chunk checks; a known
// ancillary chunk after the image data is skipped like an unknown one.
void TSkinPngDecoder::ReadImage()
{
    FPalette.clear();
    FBackgroundColor = 0xFFFFFF;
    FTransparentColor = pngfile::NoColor;
    FColorManager = TColorManager();
    FColorManager.SetSourceOptions({coNeedByteSwap});
    ReadChunkHeader();
    ReadChunkData();
    TakeHeader(FRaw);
    if (FProperties.Compression != 2)
        throw EInvalidGraphic("Cannot load image. The compression scheme is not supported for PNG files.");

    // One zlib stream spans every IDAT chunk, so the state is not reset between calls.
    TLZ77Decoder Decoder(Z_PARTIAL_FLUSH, false);
    // FDecoder points at this local decoder only while the call runs and is cleared on both ways
    // out.
    FDecoder = &Decoder;
    try {
        Decoder.Start();
        for (;;) {
            ReadChunkHeader();
            if (IsChunk("IDAT")) {
                Report(psRunning, 0, "");
                DecodeImageData();
            } else if (IsChunk("PLTE")) {
                ReadPalette();
                continue;
            } else if (IsChunk("gAMA")) {
                ReadGamma();
                continue;
            } else if (IsChunk("bKGD")) {
                ReadBackground();
                continue;
            } else if (IsChunk("tRNS")) {
                ReadTransparency();
                continue;
            }
            if (IsChunk("IEND"))
                break;
            // Bit 5 of the first letter is clear for a chunk a reader must understand.
            if ((uint8_t(FHeader.Type[0]) & 0x20) == 0)
                throw EInvalidGraphic("Cannot load PNG image. Unexpected but critical chunk detected.");
            SkipChunk();
        }
        // No image data at all fills the picture no more than data that stops early does;
        // it would load as a picture of no size.
        if (!FBits)
            RaiseCompressionError();
        MatchTransparentColorToPixels();
    } catch (...) {
        FDecoder = nullptr;
        FRaw = {};
        throw;
    }
    FDecoder = nullptr;
    FRaw = {};
    Decoder.Finish();
}

void TSkinPngDecoder::Report(TProgressStage Stage, uint8_t PercentDone, const char* Message)
{
    Fire(OnProgress, Stage, PercentDone, FProgressRect, std::string(Message));
}

// Example: Height 3 and Y 1 give 203 / 6 = 33, Y 2 gives 403 / 6 = 67; the last row reports less
// than 100.
void TSkinPngDecoder::ReportRow(uint32_t Y)
{
    const uint32_t Height = FProperties.Height;
    FProgressRect = TRect{0, int32_t(Y), int32_t(FProperties.Width), int32_t(Y) + 1};
    // Y × 100 / Height rounded as MulDiv rounds, halves away from zero.
    Report(psRunning, uint8_t((uint64_t(Y) * 200 + Height) / (uint64_t(Height) * 2)), "");
}

// The length is checked before any data is read. A palette in an image of another colour type is
// read, its CRC checked, and dropped. A palette image has its target format chosen here, so its
// palette goes through any gamma read before it.
void TSkinPngDecoder::ReadPalette()
{
    if (FHeader.Length % 3 != 0)
        throw EInvalidGraphic("Cannot load image. Palette in PNG file is invalid.");
    ReadChunkData();
    if (FProperties.ColorType != 3)
        return;
    ChooseTargetFormat();
    const void* const Sources[] = {FRaw.data()};
    FPalette = FColorManager.MakeColorPalette(Sources, pfInterlaced8Triple, int(FRaw.size() / 3), false);
}

// coApplyGamma is set on the target, so rows and palettes made after this are corrected and ones
// made before are not; the table is built for the depths set at this moment.
void TSkinPngDecoder::ReadGamma()
{
    ReadChunkData();
    // Of another length the chunk holds no gamma value, and reading one would go past it.
    if (FRaw.size() != 4)
        return;
    FColorManager.SetGamma(float(ReadBE32(FRaw)) / 100000.0f, 2.2f);
    TConvertOptions Options = FColorManager.TargetOptions();
    FColorManager.SetTargetOptions(Options.Include(coApplyGamma));
    FProperties.GammaApplied = true;
}

void TSkinPngDecoder::ReadBackground()
{
    // A gray level is spread over 0..255 and repeated in R, G and B, as the gray palette
    // is, and an index gives its palette colour: a bare sample or index is no colour. A
    // chunk of a length that does not fit the colour type (or an index past the palette)
    // names no colour and leaves the background as it was.
    ReadChunkData();
    const int Depth = FProperties.BitsPerSample;
    switch (FProperties.ColorType) {
    case 2:
    case 6:
        if (FRaw.size() == 6)
            FBackgroundColor = SampleColor(FRaw, Depth);
        break;
    case 0:
    case 4:
        if (FRaw.size() == 2)
            FBackgroundColor = GrayColor(GrayLevel(ReadBE16(FRaw), Depth));
        break;
    case 3:
        if (FRaw.size() == 1 && FRaw[0] < FPalette.size()) {
            const uint32_t Entry = FPalette[FRaw[0]];
            // Palette entries are $00RRGGBB; red and blue trade places for $00BBGGRR. A bKGD
            // before the PLTE finds an empty palette and names no colour.
            FBackgroundColor = (Entry >> 16 & 0xFF) | (Entry & 0xFF00) | (Entry & 0xFF) << 16;
        }
        break;
    default: break;
    }
}

void TSkinPngDecoder::ReadTransparency()
{
    // A gray sample of any depth gives the level its pixels show, so that they match it.
    // A chunk of a length that does not fit the colour type names no colour.
    ReadChunkData();
    const int Depth = FProperties.BitsPerSample;
    // Only gray and RGB images take a colour; a palette image's tRNS is read and dropped.
    if (FProperties.ColorType == 0 && FRaw.size() == 2)
        FTransparentColor = GrayColor(GrayLevel(ReadBE16(FRaw), Depth));
    else if (FProperties.ColorType == 2 && FRaw.size() == 6)
        FTransparentColor = SampleColor(FRaw, Depth);
}

// A gamma chunk corrects the pixels, and the raw colour of the tRNS samples would then mark
// none of them: the colour is taken as the pixels of those samples show it.
void TSkinPngDecoder::MatchTransparentColorToPixels()
{
    // Nothing changes when no colour was named or when the rows were written without gamma.
    if (FTransparentColor == pngfile::NoColor || !FRowsCorrected)
        return;
    if (FProperties.ColorType == 2) {
        const auto Corrected = [this](int Shift) {
            return uint32_t(FColorManager.GammaTable(int(FTransparentColor >> Shift & 0xFF))) << Shift;
        };
        FTransparentColor = Corrected(0) | Corrected(8) | Corrected(16);
        return;
    }
    // A gray level's pixels hold the index of the palette entry the level converts to.
    const uint32_t Top = (1u << FColorManager.TargetBitsPerSample()) - 1;
    // Example: with a 4-bit target, level 170 gives index 170 × 15 / 255 = 10, and the colour
    // becomes the level of palette entry 10.
    const size_t Index = (FTransparentColor & 0xFF) * Top / 255;
    if (Index < FDib.Palette.size())
        FTransparentColor = GrayColor(FDib.Palette[Index] & 0xFF);
}

void TSkinPngDecoder::PrepareBitmap()
{
    // The palette is cut or padded with zeros to 2^BitCount entries, and emptied above 8 bits.
    const size_t Colors = FDib.BitCount <= 8 ? size_t(1) << FDib.BitCount : 0;
    FPalette.resize(Colors);
    FDib.Palette = FPalette;
    FDib.Width = int32_t(FProperties.Width);
    FDib.Height = int32_t(FProperties.Height);
    try {
        // The bits come from OnPlaceBits or, through FireOrElse's fallback, from a zeroed vector
        // of Stride × Height bytes; a failed allocation resets the bitmap and raises
        // EOutOfResources.
        FBits = FireOrElse(
            OnPlaceBits,
            [this] {
                FDib.Bits.assign(FDib.Stride() * size_t(FDib.Height), 0);
                return FDib.Bits.data();
            },
            FDib);
    } catch (const std::bad_alloc&) {
        FDib = bmpfile::TDib();
        throw EOutOfResources(OutOfResourcesText);
    }
    const uint8_t Red = uint8_t(FBackgroundColor), Green = uint8_t(FBackgroundColor >> 8),
                  Blue = uint8_t(FBackgroundColor >> 16);
    // Every pixel starts as the background: 24- and 32-bit pixels are written blue, green, red,
    // and the fourth byte of a 32-bit pixel keeps what it held.
    if (FDib.BitCount >= 24) {
        const size_t PixelSize = FDib.BitCount / 8;
        for (int32_t Y = 0; Y < FDib.Height; ++Y) {
            uint8_t* Row = FBits + size_t(Y) * FDib.Stride();
            for (int32_t X = 0; X < FDib.Width; ++X) {
                Row[size_t(X) * PixelSize] = Blue;
                Row[size_t(X) * PixelSize + 1] = Green;
                Row[size_t(X) * PixelSize + 2] = Red;
            }
        }
        return;
    }
    // A palette image starts in the entry nearest to the background.
    uint32_t Best = 0;
    // The starting distance is above the largest possible, 3 × 255², so entry 0 wins at least when
    // the palette is not empty; an empty palette leaves index 0.
    int BestDistance = 3 * 255 * 255 + 1;
    for (size_t I = 0; I < FPalette.size(); ++I) {
        const int DR = int(FPalette[I] >> 16 & 0xFF) - Red;
        const int DG = int(FPalette[I] >> 8 & 0xFF) - Green;
        const int DB = int(FPalette[I] & 0xFF) - Blue;
        const int Distance = DR * DR + DG * DG + DB * DB;
        if (Distance < BestDistance) {
            BestDistance = Distance;
            Best = uint32_t(I);
        }
    }
    for (int32_t Y = 0; Y < FDib.Height; ++Y) {
        uint8_t* Row = FBits + size_t(Y) * FDib.Stride();
        for (int32_t X = 0; X < FDib.Width; ++X)
            WritePacked(Row, X, FDib.BitCount, Best);
    }
}

// Each refill reads the present IDAT's data and then the next chunk's header, so FHeader names the
// chunk after the one being inflated; spent input with a header that is not IDAT means the data
// stopped early. Output per call is capped at 0x7FFFFFFF bytes.
void TSkinPngDecoder::InflateRow(uint8_t* Row, size_t Count)
{
    uint8_t* Dest = Row;
    uint8_t* const End = Row + Count;
    while (Dest < End) {
        while (FIdatLeft == 0) {
            // Rows left unfilled would load as a whole picture: data that stops early fails.
            if (!IsChunk("IDAT"))
                RaiseCompressionError();
            ReadChunkData();
            FIdatPosition = FRaw.data();
            FIdatLeft = uint32_t(FRaw.size());
            ReadChunkHeader();
        }
        FDecoder->Inflate(FIdatPosition, Dest, FIdatLeft, uint32_t(std::min<size_t>(size_t(End - Dest), 0x7FFFFFFF)));
        FIdatLeft = FDecoder->InputLeft();
        const int Result = FDecoder->LastResult();
        if (Result == Z_STREAM_END) {
            // The image data ends before the last row: that is missing data, not extra data,
            // and fails as data that stops early does.
            if (Dest < End)
                RaiseCompressionError();
            if (FIdatLeft > 0)
                throw EInvalidGraphic("Cannot load image. Extra compressed data found in PNG file.");
            return;
        }
        if (Result != Z_OK)
            RaiseCompressionError();
    }
}

void TSkinPngDecoder::StoreRow(const uint8_t* Row, int Y, uint8_t Mask)
{
    uint8_t* Line = FBits + size_t(FDib.Height - 1 - Y) * FDib.Stride();
    const void* const Sources[] = {Row};
    FColorManager.ConvertRow(Sources, Line, FDib.Width, Mask);
}

void TSkinPngDecoder::DecodeImageData()
{
    Report(psStarting, 0, "Transfering...");
    if (!FTargetChosen)
        ChooseTargetFormat();
    const TSkinPngProperties& P = FProperties;
    const size_t Depth = P.BitsPerSample;
    // FSourceBPP counts bytes, halved for 16-bit to count samples. Example: 10 pixels of 2-bit
    // gray take (20 + 7) / 8 = 3 bytes, of 8-bit RGB 30.
    const size_t Samples = Depth == 16 ? FSourceBPP / 2 : FSourceBPP;
    const auto RowBytes = [&](uint64_t Pixels) { return size_t((Pixels * Depth + 7) / 8 * Samples); };
    // Data that ends before the last row fails anyway: the bitmap is made only when the
    // rest of the file could hold all of it.
    const int64_t Left = std::max<int64_t>(FStream->Size() - FStream->Position(), 0);
    if (ImageDataBytes(P, RowBytes) > deflated::MaxInflatedSize(uint64_t(Left)))
        RaiseCompressionError();
    PrepareBitmap();
    // Kept for MatchTransparentColorToPixels, which corrects the tRNS colour only when the rows
    // got gamma.
    FRowsCorrected = FColorManager.TargetOptions().Contains(coApplyGamma);
    FIdatLeft = 0;
    // Both buffers hold a full row with its filter byte, and a pass uses their front part.
    // Previous starts zeroed, as the filters take the row above the first as 0.
    std::vector<uint8_t> Current(RowBytes(P.Width) + 1);
    std::vector<uint8_t> Previous(Current.size());
    if (!P.Interlaced) {
        for (uint32_t Y = 0; Y < P.Height; ++Y) {
            InflateRow(Current.data(), Current.size());
            Unfilter(Current[0], Current.data() + 1, Previous.data() + 1, Current.size() - 1, FSourceBPP);
            StoreRow(Current.data() + 1, int(Y), 0xFF);
            ReportRow(Y);
            std::swap(Current, Previous);
        }
    } else {
        for (const TAdam7Pass& Pass : Adam7) {
            if (Pass.ColumnStart >= P.Width)
                continue;
            const size_t Size = RowBytes(Pass.Columns(P.Width)) + 1;
            // Each pass is its own image for the filters: its first row has a zero row above it.
            std::fill(Previous.begin(), Previous.end(), 0);
            for (uint32_t Y = Pass.RowStart; Y < P.Height; Y += Pass.RowStep) {
                InflateRow(Current.data(), Size);
                Unfilter(Current[0], Current.data() + 1, Previous.data() + 1, Size - 1, FSourceBPP);
                StoreRow(Current.data() + 1, int(Y), Pass.Mask);
                // The last pass fills every other row whole: only it is reported.
                if (&Pass == &Adam7[std::size(Adam7) - 1])
                    ReportRow(Y);
                std::swap(Current, Previous);
            }
        }
    }
    // IDAT chunks left after the last row are read, their CRC checked, but not inflated, so
    // ReadImage then sees the next chunk of another type.
    while (IsChunk("IDAT")) {
        ReadChunkData();
        ReadChunkHeader();
    }
}
