// The window-free half of the skin's PNG reader: zlib inflation in portions of any size,
// the colour manager that turns one decoded row of samples into one scan line of a
// bitmap, and the decoder that reads a PNG file into a device-independent bitmap.
//
//   TSkinPngDecoder Decoder;
//   Decoder.Load(Stream);           // EInvalidGraphic, EGraphicCompression, EReadError
//   Decoder.Dib();                  // 1-, 4- or 8-bit with a palette, 24-bit, 32-bit BGRA
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Events.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ImageFiles.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"

class TStream;

TARN_DECLARE_EXCEPTION(EColorConversionError, Exception);
TARN_DECLARE_EXCEPTION(EGraphicCompression, Exception);

// Feeds compressed bytes to zlib's inflate in portions of any size. A stream that ended
// or failed stays so: later calls change nothing and LastResult keeps its result.
class TLZ77Decoder {
public:
    TLZ77Decoder(int FlushMode, bool AutoReset);
    ~TLZ77Decoder();
    TLZ77Decoder(const TLZ77Decoder&) = delete;
    TLZ77Decoder& operator=(const TLZ77Decoder&) = delete;

    // EGraphicCompression "LZ77 decompression error." when inflate cannot start or end.
    void Start();
    void Finish();
    // Inflates from Source into Dest and moves both to where inflate stopped.
    void Inflate(const uint8_t*& Source, uint8_t*& Dest, uint32_t InputSize, uint32_t OutputSize);

    int LastResult() const { return FLastResult; }
    uint32_t InputLeft() const { return FZ.avail_in; }
    uint32_t OutputLeft() const { return FZ.avail_out; }

private:
    z_stream FZ{};
    int FLastResult = Z_OK;
    int FFlushMode;
    bool FAutoReset;
    bool FStarted = false;
};

enum TColorScheme : uint8_t {
    csUnknown,
    csIndexed,
    csG,
    csGA,
    csRGB,
    csRGBA,
    csBGR,
    csBGRA,
    csCMY,
    csCMYK,
    csCIELab,
    csYCbCr,
    csPhotoYCC,
};

enum TConvertOption : uint8_t {
    coAlpha = 0,         // the side carries alpha (set from the scheme)
    coApplyGamma = 1,    // target: colour samples go through the gamma table
    coNeedByteSwap = 2,  // source: 16-bit samples are big-endian
    coLabByteRange = 4,  // source: L*a*b* a and b are stored with an offset of 128
};
using TConvertOptions = TSet<TConvertOption>;

// How MakeColorPalette finds the entries: 8 or 16 bits per sample, one interleaved
// buffer or one buffer per sample, three or four samples per entry.
enum TRawPaletteFormat : uint8_t {
    pfInterlaced8Triple,
    pfInterlaced8Quad,
    pfPlane8Triple,
    pfPlane8Quad,
    pfInterlaced16Triple,
    pfInterlaced16Quad,
    pfPlane16Triple,
    pfPlane16Quad,
};

// Converts rows of samples from a source scheme and depth into a target scheme and
// depth. A source is one pointer for interleaved samples or one pointer per plane.
class TColorManager {
public:
    TColorManager();

    uint8_t SourceBitsPerSample() const { return FSourceBPS; }
    void SetSourceBitsPerSample(uint8_t Value);
    uint8_t TargetBitsPerSample() const { return FTargetBPS; }
    void SetTargetBitsPerSample(uint8_t Value);
    uint8_t SourceSamplesPerPixel() const { return FSourceSPP; }
    void SetSourceSamplesPerPixel(uint8_t Value);
    uint8_t TargetSamplesPerPixel() const { return FTargetSPP; }
    void SetTargetSamplesPerPixel(uint8_t Value);
    TColorScheme SourceColorScheme() const { return FSourceScheme; }
    void SetSourceColorScheme(TColorScheme Value);
    TColorScheme TargetColorScheme() const { return FTargetScheme; }
    void SetTargetColorScheme(TColorScheme Value);
    TConvertOptions SourceOptions() const { return FSourceOptions; }
    void SetSourceOptions(TConvertOptions Value);
    TConvertOptions TargetOptions() const { return FTargetOptions; }
    void SetTargetOptions(TConvertOptions Value);
    // Luma weights of R, G and B for YCbCr sources.
    void SetYCbCrCoefficients(float Red, float Green, float Blue);

    // The table maps the levels of the target (at most 256 of them) for a file gamma and
    // a display gamma; values of 0 or below stand for 1.0 and 2.2.
    void SetGamma(float FileGamma, float DisplayGamma = 2.2f);
    uint8_t GammaTable(int Level) const { return FGammaTable[size_t(Level)]; }

    // Converts Count pixels into Target. Mask bit 7 belongs to the first target pixel and
    // the mask turns right by one bit per pixel: a pixel whose bit is clear keeps its
    // value and takes no source pixel ($FF converts every pixel).
    void ConvertRow(std::span<const void* const> Sources, void* Target, int Count, uint8_t Mask);

    // Bits per pixel of a bitmap for the side: 1, 4, 8, 15, 24 or 32; 0 when no plain
    // bitmap format fits.
    int TargetBitsPerPixel() const { return BitsPerPixelFor(FTargetSPP, FTargetBPS); }
    int SourceBitsPerPixel() const { return BitsPerPixelFor(FSourceSPP, FSourceBPS); }

    // Palettes as $00RRGGBB entries: a gray ramp of 2^min(target bits x samples, 8)
    // entries, black first unless MinimumIsWhite, and a palette read from raw samples.
    std::vector<uint32_t> MakeGrayPalette(bool MinimumIsWhite) const;
    std::vector<uint32_t> MakeColorPalette(std::span<const void* const> Sources, TRawPaletteFormat Format,
                                           int ColorCount, bool BGROrder) const;

private:
    enum TRowConverter : uint8_t { rcNone, rcIndexed, rcGray, rcRGB, rcCMYK, rcLab, rcYCbCr };

    static int BitsPerPixelFor(int Samples, int Bits);
    void Changed() { FChanged = true; }
    void PrepareConversion();
    void BuildChromaTables(bool PhotoYCC);

    void RowIndexed(std::span<const void* const> Sources, uint8_t* Target, int Count, uint8_t Mask);
    void RowGray(std::span<const void* const> Sources, uint8_t* Target, int Count, uint8_t Mask);
    void RowColor(std::span<const void* const> Sources, uint8_t* Target, int Count, uint8_t Mask);

    uint8_t FSourceBPS = 8;
    uint8_t FTargetBPS = 8;
    uint8_t FSourceSPP = 3;
    uint8_t FTargetSPP = 3;
    TColorScheme FSourceScheme = csRGB;
    TColorScheme FTargetScheme = csBGR;
    TConvertOptions FSourceOptions;
    TConvertOptions FTargetOptions;
    float FFileGamma = 1.0f;
    float FDisplayGamma = 2.2f;
    std::array<uint8_t, 256> FGammaTable{};
    // The levels the table maps (its last index) and the top of what it gives.
    int FGammaRange = 255;
    int FGammaTop = 255;
    std::array<float, 3> FYCbCrCoefficients{0.299f, 0.587f, 0.114f};
    std::array<int, 256> FCrToRed{};
    std::array<int, 256> FCbToBlue{};
    std::array<int, 256> FCrToGreen{};
    std::array<int, 256> FCbToGreen{};
    TRowConverter FConverter = rcNone;
    bool FChanged = true;
};

namespace pngfile {
constexpr uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The colour that stands for none ($1FFFFFFF).
constexpr uint32_t NoColor = 0x1FFFFFFF;

// CRC-32 of the PNG standard, continued from Crc (start with 0xFFFFFFFF, finish with ~).
uint32_t UpdateCrc(uint32_t Crc, std::span<const uint8_t> Bytes);
}  // namespace pngfile

// The stages of a reader's progress reports.
enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };
// A progress report: the stage, the part done in percent, the rows of the picture it is
// about, and a text for the user.
using TSkinPngProgress =
    std::function<void(TProgressStage Stage, uint8_t PercentDone, const TRect& Rows, const std::string& Message)>;

// What the IHDR (and gAMA) chunk of a file says.
struct TSkinPngProperties {
    bool FromHeader = false;  // read from an IHDR
    bool GammaApplied = false;
    uint32_t Width = 0;
    uint32_t Height = 0;
    TColorScheme ColorScheme = csUnknown;
    uint8_t BitsPerSample = 0;
    uint8_t SamplesPerPixel = 0;
    uint8_t BitsPerPixel = 0;
    uint8_t ColorType = 0;
    uint8_t Compression = 0;  // 2 for the deflate method of the standard
    float FileGamma = 1.0f;
    bool Interlaced = false;
    bool HasAlpha = false;
    uint8_t FilterMethod = 0;
};

// Reads one PNG file at a stream's position into a device-independent bitmap: 32-bit
// BGRA with straight alpha for RGBA, 24-bit BGR for RGB, 1-, 4- or 8-bit with a palette
// for gray and indexed images. On failure the bitmap keeps what was decoded; a file without
// image data fails as one whose data stops early.
class TSkinPngDecoder {
public:
    void Load(TStream* Stream);

    const bmpfile::TDib& Dib() const { return FDib; }
    bmpfile::TDib& Dib() { return FDib; }
    const TSkinPngProperties& Properties() const { return FProperties; }
    // $00BBGGRR colours: the bKGD background ($FFFFFF without one) and the tRNS colour of
    // gray and RGB images (NoColor without one).
    uint32_t BackgroundColor() const { return FBackgroundColor; }
    uint32_t TransparentColor() const { return FTransparentColor; }

    // Reads the signature, IHDR and gAMA; false for a file that is no usable PNG.
    bool ReadHeaderInfo(TStream* Stream);

    // Asked once the picture's shape is known (Shape: width, height, bit count and
    // palette, no bits) for the memory its rows are decoded into: bottom-up, each
    // Shape.Stride() bytes, kept until Load returns. Unset, the rows go to Dib().Bits; a
    // caller that keeps the picture elsewhere so holds it once.
    std::function<uint8_t*(const bmpfile::TDib& Shape)> OnPlaceBits;

    // Told as Load goes: starting ("Preparing...") once the header is known, running at
    // the image data, starting again ("Transfering...") as it is decoded, running after
    // each row (of the last pass when interlaced) with that row and the rows done in
    // percent, and ending, also when loading fails.
    TSkinPngProgress OnProgress;

private:
    struct TChunkHeader {
        uint32_t Length = 0;
        char Type[4] = {};
    };

    void ReadImage();
    void Report(TProgressStage Stage, uint8_t PercentDone, const char* Message);
    void ReportRow(uint32_t Y);
    void ReadChunkHeader();
    void ReadChunkData();
    void SkipChunk();
    bool IsChunk(const char* Name) const;
    void TakeHeader(std::span<const uint8_t> Data);
    void ChooseTargetFormat();
    void ReadPalette();
    void ReadGamma();
    void ReadBackground();
    void ReadTransparency();
    void DecodeImageData();
    void MatchTransparentColorToPixels();
    void PrepareBitmap();
    void InflateRow(uint8_t* Row, size_t Count);
    void StoreRow(const uint8_t* Row, int Y, uint8_t Mask);

    TStream* FStream = nullptr;
    TLZ77Decoder* FDecoder = nullptr;
    TColorManager FColorManager;
    TSkinPngProperties FProperties;
    bmpfile::TDib FDib;
    // The rows being decoded: Dib().Bits or the memory OnPlaceBits gave; nil before.
    uint8_t* FBits = nullptr;
    TChunkHeader FHeader;
    uint32_t FCrc = 0;
    std::vector<uint8_t> FRaw;
    const uint8_t* FIdatPosition = nullptr;
    uint32_t FIdatLeft = 0;
    size_t FSourceBPP = 1;
    bool FTargetChosen = false;
    // The rows went through the gamma table.
    bool FRowsCorrected = false;
    std::vector<uint32_t> FPalette;
    uint32_t FBackgroundColor = 0xFFFFFF;
    uint32_t FTransparentColor = pngfile::NoColor;
    TRect FProgressRect;
};
