// The chunks of a PNG image: the base chunk that keeps its type and raw body, the classes
// that interpret the standard chunks, the registry that finds a class by type, and the
// CRC and inflate helpers that the reader shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Components/png/core/PngStore.h"
#include "platform/core/Colors.h"

class TPngImage;
class TStream;

// Four ASCII letters, exactly as in the stream.
using TChunkType = std::string;

class TChunk {
public:
    // A chunk of no known type: its type code is four zero bytes until one is set.
    explicit TChunk(TPngImage* Owner);
    virtual ~TChunk() = default;
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    // The type this class reads ("IHDR"); empty for the plain chunk.
    virtual TChunkType ChunkTypeName() const { return {}; }
    // Reads Length body bytes and the CRC that follows; answers False to end the reading.
    virtual bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length);
    // Writes the chunk, its body made from its fields first; the plain chunk writes its
    // body as it is.
    virtual bool WriteChunk(TStream* Stream);
    // Writes length, type, body and CRC as they stand.
    bool WriteRaw(TStream* Stream);
    // Takes over what Source holds; the plain chunk takes its type and body.
    virtual void CopyFrom(const TChunk& Source);

    const TChunkType& TypeCode() const { return FTypeCode; }
    void SetTypeCode(const TChunkType& Value) { FTypeCode = Value; }
    const std::vector<uint8_t>& Body() const { return FBody; }
    uint32_t BodySize() const { return uint32_t(FBody.size()); }
    void ResizeBody(uint32_t Size) { FBody.resize(Size); }
    TPngImage* OwnerImage() const { return FOwner; }
    // The chunk's place in its owner's chunk list, -1 when it is not there.
    int IndexInList() const;

protected:
    // A chunk of a known class is made with the type its class reads, so that it writes
    // as that type however it was made.
    TChunk(TPngImage* Owner, TChunkType Type);

    std::vector<uint8_t> FBody;

private:
    TChunkType FTypeCode;
    TPngImage* FOwner;
};

// The header. It owns the stored image: the pixels in a store, the alpha plane of the
// colour types with alpha and the low bytes of 16-bit samples.
class TChunkIHDR : public TChunk {
public:
    explicit TChunkIHDR(TPngImage* Owner) : TChunk(Owner, "IHDR") {}

    TChunkType ChunkTypeName() const override { return "IHDR"; }
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    bool WriteChunk(TStream* Stream) override;

    // Builds the zeroed stored image for the header fields (frees the one before). When it
    // cannot be made the header holds no image at all: width and height 0.
    void PrepareImageData();

    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    uint8_t BitDepth() const { return FBitDepth; }
    uint8_t ColorType() const { return FColorType; }
    uint8_t CompressionMethod() const { return FCompressionMethod; }
    uint8_t FilterMethod() const { return FFilterMethod; }
    uint8_t InterlaceMethod() const { return FInterlaceMethod; }
    uint32_t RowStride() const { return FRowStride; }
    bool Indexed() const { return FIndexed; }
    const TPngDibInfo& DibInfo() const { return FDibInfo; }
    TPngStore* Store() const { return FStore.get(); }

    // Stored row Y (0 is the top row; the store keeps the rows bottom-up).
    uint8_t* PixelRow(uint32_t Y) const { return FPixels + size_t(FRowStride) * (FHeight - 1 - Y); }
    uint8_t* LowByteRow(uint32_t Y) { return FLowBytes.data() + size_t(FRowStride) * (FHeight - 1 - Y); }
    const uint8_t* LowByteRow(uint32_t Y) const { return FLowBytes.data() + size_t(FRowStride) * (FHeight - 1 - Y); }
    // Row Y of the alpha plane (top row first); nullptr without one.
    uint8_t* AlphaRow(uint32_t Y) { return FAlpha.empty() ? nullptr : FAlpha.data() + size_t(FWidth) * Y; }
    bool HasLowBytes() const { return !FLowBytes.empty(); }
    // Row Y of the key's look-alikes (top row first): 1 where a pixel read from the file
    // shows the transparency key's stored colour (grey: its stored level) although its raw
    // samples are not the key's, as gamma or the stored high byte of 16 bits can make them;
    // nullptr while there are none.
    uint8_t* LookalikeRow(uint32_t Y)
    {
        return FLookalikes.empty() ? nullptr : FLookalikes.data() + size_t(FWidth) * Y;
    }
    const uint8_t* LookalikeRow(uint32_t Y) const
    {
        return FLookalikes.empty() ? nullptr : FLookalikes.data() + size_t(FWidth) * Y;
    }
    bool HasLookalikes() const { return !FLookalikes.empty(); }
    // Marks pixel (X, Y) a look-alike; the plane is made at the first one.
    void MarkLookalike(uint32_t X, uint32_t Y);
    void ForgetLookalikes() { FLookalikes = {}; }

    // Copies Entries (up to 256) into the colour table when UpdateColors; makes them the
    // image's palette. Only an indexed image has one.
    void ReplacePalette(std::span<const TPngColor> Entries, bool UpdateColors);

    // Drawing, pixel access and conversions.

    // Another header's fields and stored image: pixels, alpha and low bytes, colour table and
    // palette. EPngError for a chunk of another class.
    void CopyFrom(const TChunk& Source) override;
    // A new image of this size and format (no interlace) with its zeroed stored image.
    void DefineImage(uint32_t Width, uint32_t Height, uint8_t BitDepth, uint8_t ColorType);
    // The image's palette, as ReplacePalette last made it.
    const std::vector<TPngColor>& Palette() const { return FPalette; }
    // The stored index or grey value of pixel (X, Y) of an image of at most 8 stored bits.
    uint8_t StoredIndex(uint32_t X, uint32_t Y) const;
    void PutStoredIndex(uint32_t X, uint32_t Y, uint8_t Value);
    // Grey becomes grey with alpha (a packed grey image at depth 8, its levels kept), RGB
    // becomes RGB with alpha; the new alpha is opaque.
    void AddAlphaPlane();
    // Changes the canvas size: the old pixels stay at the top left, new pixels are zero
    // with opaque alpha, the palette stays.
    void ResizeCanvas(uint32_t Width, uint32_t Height);

private:
    void BuildImageData();
    void FreeImageData();

    std::unique_ptr<TPngStore> FStore;
    bool FIndexed = false;
    TPngDibInfo FDibInfo;
    std::vector<uint8_t> FLowBytes;
    uint8_t* FPixels = nullptr;
    std::vector<uint8_t> FAlpha;
    std::vector<uint8_t> FLookalikes;
    uint32_t FWidth = 0;
    uint32_t FHeight = 0;
    uint8_t FBitDepth = 0;
    uint8_t FColorType = 0;
    uint8_t FCompressionMethod = 0;
    uint8_t FFilterMethod = 0;
    uint8_t FInterlaceMethod = 0;
    uint32_t FRowStride = 0;
    std::vector<TPngColor> FPalette;
};

class TChunkPLTE : public TChunk {
public:
    explicit TChunkPLTE(TPngImage* Owner) : TChunk(Owner, "PLTE") {}

    TChunkType ChunkTypeName() const override { return "PLTE"; }
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    bool WriteChunk(TStream* Stream) override;

    uint32_t EntryCount() const { return FEntryCount; }
    // The colour table entry Index; EPngError for an Index beyond the palette.
    TPngColor EntryAt(uint32_t Index) const;

    void CopyFrom(const TChunk& Source) override;
    void SetEntryCount(uint32_t Value) { FEntryCount = Value; }

private:
    uint32_t FEntryCount = 0;
};

class TChunktRNS : public TChunk {
public:
    explicit TChunktRNS(TPngImage* Owner) : TChunk(Owner, "tRNS") {}

    TChunkType ChunkTypeName() const override { return "tRNS"; }
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    bool WriteChunk(TStream* Stream) override;

    bool SingleTransparent() const { return FSingleTransparent; }
    const uint8_t* AlphaValues() const { return FAlphaValues; }
    // The grey key of a 2-bit image in the 4-bit form of its stored rows: s becomes 5 × s.
    void WidenGreyKey();

    void CopyFrom(const TChunk& Source) override;
    // The transparent colour (red in the low byte), taken from the key in its stored form:
    // grey through the colour table, RGB through the gamma table, for a palette the colour
    // of the first clear entry; 0 when there is none.
    TColor KeyColor() const;
    // Key sample I as the file gives it (grey: 0; red, green, blue: 0 to 2), 0 when the
    // body is too short; and as the image stores it (the high byte at depth 16, 5 × s for
    // 2-bit grey).
    uint16_t KeySample(size_t I) const;
    uint8_t StoredKeySample(size_t I) const;
    // Makes Colour the one transparent colour (grey: its red, as the nearest level of the
    // image's depth). A palette without that colour stays opaque.
    void MakeColorTransparent(TColor Colour);
    // Every one of the first Entries palette entries opaque, none single-colour transparent.
    void MakeOpaque(uint32_t Entries);

private:
    bool FSingleTransparent = false;
    uint8_t FAlphaValues[256] = {};
};

// The gamma value lives in the body.
class TChunkgAMA : public TChunk {
public:
    explicit TChunkgAMA(TPngImage* Owner);

    TChunkType ChunkTypeName() const override { return "gAMA"; }
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    void CopyFrom(const TChunk& Source) override;

    uint32_t Gamma() const;
};

class TChunkpHYs : public TChunk {
public:
    explicit TChunkpHYs(TPngImage* Owner) : TChunk(Owner, "pHYs") {}

    TChunkType ChunkTypeName() const override { return "pHYs"; }
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    bool WriteChunk(TStream* Stream) override;
    void CopyFrom(const TChunk& Source) override;

    uint32_t PixelsPerUnitX = 0;
    uint32_t PixelsPerUnitY = 0;
    uint8_t UnitKind = 0;
};

class TChunktIME : public TChunk {
public:
    explicit TChunktIME(TPngImage* Owner) : TChunk(Owner, "tIME") {}

    TChunkType ChunkTypeName() const override { return "tIME"; }
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    bool WriteChunk(TStream* Stream) override;
    void CopyFrom(const TChunk& Source) override;

    uint16_t Year = 0;
    uint8_t Month = 0;
    uint8_t Day = 0;
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;
};

class TChunktEXt : public TChunk {
public:
    explicit TChunktEXt(TPngImage* Owner) : TChunk(Owner, "tEXt") {}

    TChunkType ChunkTypeName() const override { return "tEXt"; }
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    bool WriteChunk(TStream* Stream) override;
    void CopyFrom(const TChunk& Source) override;

    std::string Keyword;
    std::string Text;

protected:
    TChunktEXt(TPngImage* Owner, TChunkType Type) : TChunk(Owner, std::move(Type)) {}
};

class TChunkzTXt : public TChunktEXt {
public:
    explicit TChunkzTXt(TPngImage* Owner) : TChunktEXt(Owner, "zTXt") {}

    TChunkType ChunkTypeName() const override { return "zTXt"; }
    bool ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length) override;
    bool WriteChunk(TStream* Stream) override;
};

class TChunkIEND : public TChunk {
public:
    explicit TChunkIEND(TPngImage* Owner) : TChunk(Owner, "IEND") {}

    TChunkType ChunkTypeName() const override { return "IEND"; }
};

// The chunk class registry: a class is found by the type its ChunkTypeName answers.
using TChunkMaker = std::function<std::unique_ptr<TChunk>(TPngImage*)>;
void RegisterChunkClass(TChunkType Type, TChunkMaker Maker);
template <class T>
void RegisterChunkClass()
{
    RegisterChunkClass(T(nullptr).ChunkTypeName(), [](TPngImage* Owner) { return std::make_unique<T>(Owner); });
}
// A chunk of the first registered class for Type (a plain chunk when none), its type code
// set to Type.
std::unique_ptr<TChunk> NewChunkForType(TPngImage* Image, const TChunkType& Type);

// Reading the stream: every read must deliver all its bytes, else EPngUnexpectedEnd.
void ReadChunkBytes(TStream* Stream, void* Buffer, size_t Count);
uint32_t ReadChunkBE32(TStream* Stream);
// A big-endian 32-bit value; a short write raises the stream's write error.
void WriteChunkBE32(TStream* Stream, uint32_t Value);
// A chunk's length is at most 2^31 - 1 and its data and CRC lie inside the stream; checked
// before anything is allocated for it (EPngUnexpectedEnd).
void CheckChunkLength(TStream* Stream, uint32_t Length);
// Entries grey levels from black to white, each through Gamma.
std::vector<TPngColor> GreyRamp(const uint8_t* Gamma, uint32_t Entries);

// The PNG CRC-32 register: start with 0xFFFFFFFF, invert at the end.
uint32_t Crc32Update(uint32_t Crc, std::span<const uint8_t> Bytes);
uint32_t Crc32Update(uint32_t Crc, const TChunkType& Type);

// Inflates a whole zlib stream. Fails on a zlib error, a dictionary request, a call that
// makes no progress or an output beyond 16 MiB; ErrorText then holds zlib's text.
bool InflateBuffer(std::span<const uint8_t> Input, std::vector<uint8_t>& Output, std::string& ErrorText);
// Deflates Input at Level into one zlib stream; a negative zlib result raises EPNGZLIBError.
std::vector<uint8_t> DeflateBuffer(std::span<const uint8_t> Input, int Level);
