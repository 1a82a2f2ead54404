/*
 * Reads and writes the chunks of a PNG stream, with one class for each chunk type. Each ReadBody
 * first takes the body and checks its CRC, then decodes it into its own fields or into the owning
 * image. The header builds the pixel store, row layout, alpha and low-byte planes and colour
 * table; gAMA fills the owner's gamma tables; PLTE and tRNS read the header already present. Each
 * WriteChunk rebuilds the body from that state and hands it to WriteRaw. NewChunkForType makes
 * chunks from a registry of type names, and an unknown type stays a plain chunk that keeps its
 * bytes; CopyFrom carries chunks between images.
 */
#include "Components/png/core/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "Components/png/core/PngErrors.h"
#include "Components/png/core/PngImage.h"
#include "Components/png/core/PngImageData.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/ImageFiles.h"
#include "platform/core/Streams.h"

namespace {
// The PNG standard's colour type and bit depth pairs.
bool AllowedDepth(uint8_t ColorType, uint8_t BitDepth)
{
    switch (ColorType) {
    case 0: return BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8 || BitDepth == 16;
    case 3: return BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8;
    case 2:
    case 4:
    case 6: return BitDepth == 8 || BitDepth == 16;
    default: return false;
    }
}

// Stored bits per pixel: packed depths stay (2 becomes 4), 16-bit keeps the high byte, RGB
// is 24 bits.
uint16_t StoredBitCount(uint8_t ColorType, uint8_t BitDepth)
{
    // RGB with alpha also stores 24 bits a pixel, since its alpha goes to a plane of its own; grey
    // with alpha stores 8, as 16-bit samples do, whose low bytes sit in another plane.
    if (ColorType == 2 || ColorType == 6)
        return 24;
    if (BitDepth == 2)
        return 4;
    return BitDepth == 16 ? 8 : BitDepth;
}

// 2^28 pixels: 16384 × 16384 just passes, while a 65535 × 65535 header is refused.
constexpr uint64_t MaxPixels = uint64_t(1) << 28;

// An image of more pixels is refused as too large for memory.
void CheckPixelCount(uint64_t Width, uint64_t Height)
{
    if (Width * Height > MaxPixels)
        throw EPNGOutMemory();
}

// InflateBuffer may produce at most 16 MiB; MaxChunkLength is the PNG standard's 2^31 − 1.
constexpr size_t MaxInflatedText = size_t(16) << 20;
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;

using TChunkRegistry = std::vector<std::pair<TChunkType, TChunkMaker>>;

template <class T>
void AddStandardClass(TChunkRegistry& Registry)
{
    // A chunk made with no owner, only to learn its type name; the stored factory then makes one
    // for whatever image it is given.
    Registry.emplace_back(T(nullptr).ChunkTypeName(), [](TPngImage* Owner) { return std::make_unique<T>(Owner); });
}

TChunkRegistry& ChunkRegistry()
{
    // Built once, with the standard classes first. RegisterChunkClass appends behind them and
    // NewChunkForType takes the first matching name, so a class registered later for a standard
    // name is never used.
    static TChunkRegistry Registry = [] {
        TChunkRegistry Standard;
        AddStandardClass<TChunkIEND>(Standard);
        AddStandardClass<TChunkIHDR>(Standard);
        AddStandardClass<TChunkIDAT>(Standard);
        AddStandardClass<TChunkPLTE>(Standard);
        AddStandardClass<TChunkgAMA>(Standard);
        AddStandardClass<TChunktRNS>(Standard);
        AddStandardClass<TChunkpHYs>(Standard);
        AddStandardClass<TChunktIME>(Standard);
        AddStandardClass<TChunktEXt>(Standard);
        AddStandardClass<TChunkzTXt>(Standard);
        return Standard;
    }();
    return Registry;
}

// A new or misshapen gAMA chunk holds the usual 1/2.2, not 1: a gamma of 1/100000 would
// turn every image it is written with, or read through, black.
constexpr uint32_t DefaultGamma = 45455;

}  // namespace

void ReadChunkBytes(TStream* Stream, void* Buffer, size_t Count)
{
    // A Count of 0 reads nothing; a short read throws rather than returning what arrived.
    if (Count > 0 && Stream->Read(Buffer, int32_t(Count)) != int32_t(Count))
        throw EPngUnexpectedEnd();
}

uint32_t ReadChunkBE32(TStream* Stream)
{
    uint8_t Bytes[4];
    ReadChunkBytes(Stream, Bytes, 4);
    return ReadBE32(Bytes);
}

void CheckChunkLength(TStream* Stream, uint32_t Length)
{
    // The + 4 is the CRC that follows the body; a length the rest of the stream cannot hold counts
    // as an early end.
    if (Length > MaxChunkLength || int64_t(Length) + 4 > Stream->Size() - Stream->Position())
        throw EPngUnexpectedEnd();
}

void WriteChunkBE32(TStream* Stream, uint32_t Value)
{
    uint8_t Bytes[4];
    WriteBE32(Bytes, 0, Value);
    Stream->WriteBuffer(Bytes, 4);
}

uint32_t Crc32Update(uint32_t Crc, std::span<const uint8_t> Bytes)
{
    // zlib's CRC-32 is PNG's, several bytes a step; it takes and answers the inverted
    // register, and answers its start value for no buffer at all.
    if (Bytes.empty())
        return Crc;
    // Callers start at 0xFFFFFFFF and invert the final value, so the register passed here is the
    // uninverted one, and a chain of calls, type code then body, carries it across.
    return ~uint32_t(crc32(~Crc, Bytes.data(), uInt(Bytes.size())));
}

uint32_t Crc32Update(uint32_t Crc, const TChunkType& Type)
{
    return Crc32Update(Crc, std::span(reinterpret_cast<const uint8_t*>(Type.data()), Type.size()));
}

bool InflateBuffer(std::span<const uint8_t> Input, std::vector<uint8_t>& Output, std::string& ErrorText)
{
    Output.clear();
    z_stream Z{};
    Z.next_in = const_cast<Bytef*>(Input.data());
    Z.avail_in = uInt(Input.size());
    int Result = inflateInit(&Z);
    if (Result != Z_OK) {
        ErrorText = ZlibResultText(Result);
        return false;
    }
    uint8_t Buffer[256];
    for (;;) {
        Z.next_out = Buffer;
        Z.avail_out = sizeof Buffer;
        const uInt InBefore = Z.avail_in;
        Result = inflate(&Z, Z_NO_FLUSH);
        const size_t Produced = sizeof Buffer - Z.avail_out;
        // An OK answer that took no input and gave no output could repeat forever; it counts as a
        // buffer error and ends the loop, as input cut short before the stream's end does.
        if (Result == Z_OK && Produced == 0 && Z.avail_in == InBefore)
            Result = Z_BUF_ERROR;
        if (Result != Z_OK && Result != Z_STREAM_END)
            break;
        Output.insert(Output.end(), Buffer, Buffer + Produced);
        // A body that would inflate beyond 16 MiB fails as out of memory, even when the compressed
        // body is small.
        if (Output.size() > MaxInflatedText) {
            Result = Z_MEM_ERROR;
            break;
        }
        if (Result == Z_STREAM_END) {
            inflateEnd(&Z);
            return true;
        }
    }
    // zlib's own message is used where it has one; the output is emptied, so a caller gets the
    // whole inflated data or nothing.
    ErrorText = Z.msg ? Z.msg : ZlibResultText(Result);
    inflateEnd(&Z);
    Output.clear();
    return false;
}

// Level goes to deflateInit as zlib's compression level. Each round calls Z_FINISH with a fresh
// 256-byte buffer until the stream ends. A failing start or step throws EPNGZLIBError; on a
// failing step the stream is released first.
std::vector<uint8_t> DeflateBuffer(std::span<const uint8_t> Input, int Level)
{
    z_stream Z{};
    int Result = deflateInit(&Z, Level);
    if (Result != Z_OK)
        throw EPNGZLIBError(Result);
    Z.next_in = const_cast<Bytef*>(Input.data());
    Z.avail_in = uInt(Input.size());
    std::vector<uint8_t> Output;
    uint8_t Buffer[256];
    do {
        Z.next_out = Buffer;
        Z.avail_out = sizeof Buffer;
        Result = deflate(&Z, Z_FINISH);
        if (Result < 0) {
            deflateEnd(&Z);
            throw EPNGZLIBError(Result);
        }
        Output.insert(Output.end(), Buffer, Buffer + (sizeof Buffer - Z.avail_out));
    } while (Result != Z_STREAM_END);
    deflateEnd(&Z);
    return Output;
}

std::vector<TPngColor> GreyRamp(const uint8_t* Gamma, uint32_t Entries)
{
    std::vector<TPngColor> Ramp;
    for (uint32_t I = 0; I < Entries; ++I) {
        const uint8_t Level = Gamma[(I * 255 + (Entries - 1) / 2) / (Entries - 1)];
        Ramp.push_back(PngRgb(Level, Level, Level));
    }
    return Ramp;
}

void RegisterChunkClass(TChunkType Type, TChunkMaker Maker)
{
    ChunkRegistry().emplace_back(std::move(Type), std::move(Maker));
}

// An unregistered type makes a plain TChunk that keeps its body as read; every chunk takes Type as
// its code, whatever its class set.
std::unique_ptr<TChunk> NewChunkForType(TPngImage* Image, const TChunkType& Type)
{
    std::unique_ptr<TChunk> Chunk;
    for (const auto& [Name, Maker] : ChunkRegistry())
        if (Name == Type) {
            Chunk = Maker(Image);
            break;
        }
    if (!Chunk)
        Chunk = std::make_unique<TChunk>(Image);
    Chunk->SetTypeCode(Type);
    return Chunk;
}

// Four zero bytes until SetTypeCode names the chunk.
TChunk::TChunk(TPngImage* Owner) : FTypeCode(4, '\0'), FOwner(Owner) {}

TChunk::TChunk(TPngImage* Owner, TChunkType Type) : FTypeCode(std::move(Type)), FOwner(Owner) {}

int TChunk::IndexInList() const
{
    // Answers -1 without an owner, or when the owner's list does not hold this chunk; the chunk is
    // found by address, one step a chunk.
    if (!FOwner)
        return -1;
    const auto& Chunks = FOwner->Chunks();
    const auto It = std::find_if(Chunks.begin(), Chunks.end(),
                                 [this](const std::unique_ptr<TChunk>& Chunk) { return Chunk.get() == this; });
    return It == Chunks.end() ? -1 : int(It - Chunks.begin());
}

bool TChunk::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    // The CRC covers the type code and body, not the length, and a mismatch throws, so a subclass
    // decodes only checked bytes. The base always answers true; each subclass stops on false.
    ResizeBody(Length);
    ReadChunkBytes(Stream, FBody.data(), Length);
    const uint32_t Crc = ReadChunkBE32(Stream);
    if (Crc != ~Crc32Update(Crc32Update(0xFFFFFFFF, Type), FBody))
        throw EPngInvalidCRC();
    return true;
}

bool TChunk::WriteChunk(TStream* Stream)
{
    return WriteRaw(Stream);
}

bool TChunk::WriteRaw(TStream* Stream)
{
    // Writes length, type code, body and a CRC over the same type and body that ReadBody checks.
    WriteChunkBE32(Stream, BodySize());
    Stream->WriteBuffer(FTypeCode.data(), 4);
    if (!FBody.empty())
        Stream->WriteBuffer(FBody.data(), int32_t(FBody.size()));
    WriteChunkBE32(Stream, ~Crc32Update(Crc32Update(0xFFFFFFFF, FTypeCode), FBody));
    return true;
}

bool TChunkIHDR::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    if (!TChunk::ReadBody(Stream, Type, Length))
        return false;
    // At least 13 bytes are needed; any more are ignored.
    if (BodySize() < 13)
        throw EPngInvalidIHDR();
    FWidth = ReadBE32(FBody);
    FHeight = ReadBE32(FBody, 4);
    FBitDepth = FBody[8];
    FColorType = FBody[9];
    FCompressionMethod = FBody[10];
    FFilterMethod = FBody[11];
    FInterlaceMethod = FBody[12];
    // An empty image or a depth its colour type does not have gives rows the decoder cannot
    // fill or read: such a header is refused as broken.
    if (FWidth == 0 || FHeight == 0)
        throw EPngInvalidIHDR();
    if (FWidth > 65535 || FHeight > 65535)
        throw EPNGSizeExceeds();
    if (FCompressionMethod != 0)
        throw EPNGUnknownCompression();
    if (FInterlaceMethod > 1)
        throw EPNGUnknownInterlace();
    if (!AllowedDepth(FColorType, FBitDepth))
        throw EPngInvalidIHDR();
    // 65535 on each side would still make about 4.3 billion pixels, so the count is checked as
    // well.
    CheckPixelCount(FWidth, FHeight);
    // Nothing is allocated for an image that the rest of the stream could not fill.
    const int64_t Left = std::max<int64_t>(Stream->Size() - Stream->Position(), 0);
    if (TPngImage::ImageDataBytes(*this) > deflated::MaxInflatedSize(uint64_t(Left)))
        throw EPngUnexpectedEnd();
    // The interlace method is kept on the owner, and WriteChunk writes it from there rather than
    // from this chunk's field.
    OwnerImage()->InterlaceKind = FInterlaceMethod;
    PrepareImageData();
    return true;
}

bool TChunkIHDR::WriteChunk(TStream* Stream)
{
    if (FBitDepth == 2) {
        // The rows are stored at 4 bits; the image is written, and from now on described,
        // as the 4-bit image it holds.
        FBitDepth = 4;
        // Only a grey key is a level that needs widening: a 2-bit level L lies at 5L among 4-bit
        // levels (3 becomes 15), the same mapping StoredKeySample uses.
        if (FColorType == 0)
            if (auto* Transparency = OwnerImage()->FindChunk<TChunktRNS>())
                Transparency->WidenGreyKey();
    }
    FBody.assign(13, 0);
    WriteBE32(FBody, 0, FWidth);
    WriteBE32(FBody, 4, FHeight);
    FBody[8] = FBitDepth;
    FBody[9] = FColorType;
    FBody[10] = FCompressionMethod;
    FBody[11] = FFilterMethod;
    FBody[12] = OwnerImage()->InterlaceKind;
    return WriteRaw(Stream);
}

void TChunkIHDR::FreeImageData()
{
    // FPixels points into the store's memory, so it is cleared along with the store.
    FStore.reset();
    FPixels = nullptr;
    FAlpha = {};
    FLowBytes = {};
    FLookalikes = {};
    FPalette = {};
}

void TChunkIHDR::PrepareImageData()
{
    // Any exception, not just a memory one, leaves a zero-sized header with no store and is passed
    // on to the caller.
    try {
        BuildImageData();
    } catch (...) {
        // Half an image would be read through null rows.
        FWidth = 0;
        FHeight = 0;
        FRowStride = 0;
        FDibInfo = TPngDibInfo{};
        FreeImageData();
        throw;
    }
}

void TChunkIHDR::BuildImageData()
{
    FDibInfo = TPngDibInfo{};
    FreeImageData();
    // Grey, palette and grey-with-alpha pixels are indexes into a colour table (grey ones into a
    // ramp), while RGB rows hold colours directly.
    FIndexed = FColorType == 0 || FColorType == 3 || FColorType == 4;
    FDibInfo.BitCount = StoredBitCount(FColorType, FBitDepth);
    FDibInfo.Width = int32_t(FWidth);
    FDibInfo.Height = int32_t(FHeight);
    // Rows are padded to 4 bytes, as DIB rows are: 10 pixels at 4 bits take 40 bits, and (40 + 31)
    // / 32 × 4 = 8 bytes.
    const uint64_t Stride = (uint64_t(FDibInfo.BitCount) * FWidth + 31) / 32 * 4;
    FRowStride = uint32_t(Stride);
    // Checked again because DefineImage, CopyFrom and AddAlphaPlane reach this without ReadBody's
    // checks.
    CheckPixelCount(FWidth, FHeight);
    const uint64_t Pixels = uint64_t(FWidth) * FHeight;
    try {
        if (FColorType == 4 || FColorType == 6)
            FAlpha.assign(size_t(Pixels), 0);
        // One low byte for each stored byte, laid out with the rows' stride.
        if (FBitDepth == 16)
            FLowBytes.assign(size_t(Stride * FHeight), 0);
    } catch (const std::bad_alloc&) {
        throw EPNGOutMemory();
    }
    FStore = OwnerImage()->NewStore();
    std::vector<TPngColor> Colors;
    if (FIndexed) {
        const uint32_t Entries = uint32_t(1) << FDibInfo.BitCount;
        if (FColorType == 3) {
            // A palette image starts from the store's own table until a palette replaces it; a
            // grey image takes a ramp through the owner's DecodeGamma as it stands now.
            Colors = FStore->StartPalette(Entries);
        } else {
            Colors = GreyRamp(OwnerImage()->DecodeGamma, Entries);
        }
        FDibInfo.ColorsUsed = uint32_t(Colors.size());
        std::copy(Colors.begin(), Colors.end(), FDibInfo.Colors);
    }
    // A null answer from the store counts as out of memory; the table is selected only once the
    // pixels exist.
    FPixels = FStore->Create(FDibInfo, Stride);
    if (!FPixels)
        throw EPNGOutMemory();
    if (FIndexed) {
        FStore->SelectPalette(Colors);
        FPalette = std::move(Colors);
    }
}

void TChunkIHDR::MarkLookalike(uint32_t X, uint32_t Y)
{
    // The plane is made on the first mark only, one byte a pixel, row after row from the top; X
    // and Y must lie inside the image.
    if (FLookalikes.empty()) {
        try {
            FLookalikes.assign(size_t(FWidth) * FHeight, 0);
        } catch (const std::bad_alloc&) {
            throw EPNGOutMemory();
        }
    }
    FLookalikes[size_t(FWidth) * Y + X] = 1;
}

void TChunkIHDR::ReplacePalette(std::span<const TPngColor> Entries, bool UpdateColors)
{
    if (!FIndexed || !FStore)
        return;
    if (UpdateColors) {
        // The table takes at most 256 entries and the rest are zeroed; the store is handed every
        // entry, while FPalette keeps the first 256.
        const size_t Count = std::min<size_t>(Entries.size(), 256);
        // An index beyond the palette shows black.
        std::fill(std::copy_n(Entries.begin(), Count, FDibInfo.Colors), std::end(FDibInfo.Colors), 0);
        FDibInfo.ColorsUsed = uint32_t(Count);
    }
    FStore->SelectPalette(Entries);
    FPalette.assign(Entries.begin(), Entries.begin() + std::ptrdiff_t(std::min<size_t>(Entries.size(), 256)));
}

bool TChunkPLTE::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    if (!TChunk::ReadBody(Stream, Type, Length))
        return false;
    // Whole RGB triples, at most 256 of them; an empty body passes with no entries.
    if (Length % 3 != 0 || Length / 3 > 256)
        throw EPNGInvalidPalette();
    FEntryCount = Length / 3;
    const uint8_t* Gamma = OwnerImage()->DecodeGamma;
    std::vector<TPngColor> Entries;
    // Colours go through DecodeGamma as it stands when the palette is read, so only a gAMA read
    // earlier affects them.
    for (uint32_t I = 0; I < FEntryCount; ++I)
        Entries.push_back(PngRgb(Gamma[FBody[3 * I]], Gamma[FBody[3 * I + 1]], Gamma[FBody[3 * I + 2]]));
    OwnerImage()->SetPalette(Entries);
    return true;
}

bool TChunkPLTE::WriteChunk(TStream* Stream)
{
    const TChunkIHDR* Header = OwnerImage()->HeaderChunk();
    // A colour image keeps no palette of its own: its suggested palette goes out as read.
    if (!Header->Indexed())
        return WriteRaw(Stream);
    // A palette built in memory, with no count read from a stream, takes the table's size.
    if (FEntryCount == 0)
        FEntryCount = Header->DibInfo().ColorsUsed;
    // EncodeGamma is the inverse table built alongside DecodeGamma, so written colours undo the
    // decoding applied on reading.
    const uint8_t* Gamma = OwnerImage()->EncodeGamma;
    FBody.clear();
    for (uint32_t I = 0; I < FEntryCount && I < 256; ++I) {
        const TPngColor C = Header->DibInfo().Colors[I];
        FBody.insert(FBody.end(), {Gamma[uint8_t(C >> 16)], Gamma[uint8_t(C >> 8)], Gamma[uint8_t(C)]});
    }
    return WriteRaw(Stream);
}

TPngColor TChunkPLTE::EntryAt(uint32_t Index) const
{
    if (Index >= FEntryCount)
        throw EPngError(pngtext::NoSuchPaletteEntry);
    // Only the colour bits of the table entry; the top byte is masked off.
    return OwnerImage()->HeaderChunk()->DibInfo().Colors[Index] & 0xFFFFFF;
}

bool TChunktRNS::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    if (!TChunk::ReadBody(Stream, Type, Length))
        return false;
    if (Length > 256)
        throw EPNGInvalidPalette();
    // Entries past the body stay opaque; for grey and RGB images the bytes copied here are key
    // samples, not alpha.
    std::fill(std::begin(FAlphaValues), std::end(FAlphaValues), 255);
    std::copy(FBody.begin(), FBody.end(), FAlphaValues);
    switch (OwnerImage()->HeaderChunk()->ColorType()) {
    case 0:
    case 2: FSingleTransparent = true; break;
    // For example, {255, 0, 255} counts as a single colour, while {0, 0} or {0, 128} does not.
    case 3:
        // One colour only: exactly one given entry clear, all the others opaque.
        FSingleTransparent = std::count(FBody.begin(), FBody.end(), 0) == 1 &&
                             std::count(FBody.begin(), FBody.end(), 255) == std::ptrdiff_t(Length) - 1;
        break;
    // Grey or RGB with alpha leaves the flag as it was.
    default: break;
    }
    return true;
}

bool TChunktRNS::WriteChunk(TStream* Stream)
{
    // A grey or RGB key is its body; a palette's alpha values are the entries given.
    const uint8_t ColorType = OwnerImage()->HeaderChunk()->ColorType();
    // A palette's body is rebuilt from FAlphaValues at its current length, so changes made through
    // the alpha values are written; grey and RGB keys go out as stored.
    if (ColorType != 0 && ColorType != 2 && BodySize() <= 256)
        FBody.assign(FAlphaValues, FAlphaValues + BodySize());
    return WriteRaw(Stream);
}

void TChunktRNS::WidenGreyKey()
{
    if (BodySize() != 2)
        return;
    // For example, a 2-bit key of 3 becomes 15; the result is capped at 0xFFFF.
    const uint32_t Key = std::min<uint32_t>(5 * (uint32_t(FBody[0]) << 8 | FBody[1]), 0xFFFF);
    FBody = {uint8_t(Key >> 8), uint8_t(Key)};
}

TChunkgAMA::TChunkgAMA(TPngImage* Owner) : TChunk(Owner, "gAMA")
{
    FBody = {0, 0, DefaultGamma >> 8, DefaultGamma & 0xFF};
}

uint32_t TChunkgAMA::Gamma() const
{
    // A body of any other length reads as DefaultGamma.
    return BodySize() == 4 ? ReadBE32(FBody) : DefaultGamma;
}

bool TChunkgAMA::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    if (!TChunk::ReadBody(Stream, Type, Length))
        return false;
    // A misshapen body becomes the default and leaves the gamma tables alone; a gamma of 0 also
    // leaves them alone.
    if (BodySize() != 4) {
        FBody = {0, 0, DefaultGamma >> 8, DefaultGamma & 0xFF};
        return true;
    }
    const uint32_t G = Gamma();
    if (G == 0)
        return true;
    TPngImage* Image = OwnerImage();
    // The tables map through 1 / (gamma × 2.2). The default 45455 gives an exponent of about 1, an
    // unchanged table; 100000 gives about 0.45, which brightens mid-tones on reading. 0 and 255
    // always map to themselves.
    const double Exponent = 1.0 / (G / 100000.0 * 2.2);
    for (int I = 0; I < 256; ++I) {
        const uint8_t Value = uint8_t(std::nearbyint(255.0 * std::pow(I / 255.0, Exponent)));
        Image->DecodeGamma[I] = Value;
        // EncodeGamma is the inverse: where several inputs give one Value the largest input wins,
        // and a Value no input reaches keeps what it held.
        Image->EncodeGamma[Value] = uint8_t(I);
    }
    return true;
}

bool TChunkpHYs::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    if (!TChunk::ReadBody(Stream, Type, Length))
        return false;
    // A body of another length is kept but leaves the fields as they were; WriteChunk rebuilds
    // nine bytes from the fields.
    if (Length == 9) {
        PixelsPerUnitX = ReadBE32(FBody);
        PixelsPerUnitY = ReadBE32(FBody, 4);
        UnitKind = FBody[8];
    }
    return true;
}

bool TChunkpHYs::WriteChunk(TStream* Stream)
{
    FBody.assign(9, 0);
    WriteBE32(FBody, 0, PixelsPerUnitX);
    WriteBE32(FBody, 4, PixelsPerUnitY);
    FBody[8] = UnitKind;
    return WriteRaw(Stream);
}

bool TChunktIME::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    if (!TChunk::ReadBody(Stream, Type, Length))
        return false;
    // Year is two big-endian bytes; any length other than 7 leaves the fields as they were.
    if (Length == 7) {
        Year = uint16_t(FBody[0] << 8 | FBody[1]);
        Month = FBody[2];
        Day = FBody[3];
        Hour = FBody[4];
        Minute = FBody[5];
        Second = FBody[6];
    }
    return true;
}

bool TChunktIME::WriteChunk(TStream* Stream)
{
    FBody = {uint8_t(Year >> 8), uint8_t(Year), Month, Day, Hour, Minute, Second};
    return WriteRaw(Stream);
}

bool TChunktEXt::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    if (!TChunk::ReadBody(Stream, Type, Length))
        return false;
    // A body of 2 bytes or fewer leaves Keyword and Text as they were.
    if (Length > 2) {
        // Without a zero byte the whole body is the keyword.
        const auto Zero = std::find(FBody.begin(), FBody.end(), 0);
        Keyword.assign(FBody.begin(), Zero);
        Text.assign(Zero == FBody.end() ? Zero : Zero + 1, FBody.end());
    }
    return true;
}

bool TChunktEXt::WriteChunk(TStream* Stream)
{
    FBody.assign(Keyword.begin(), Keyword.end());
    FBody.push_back(0);
    FBody.insert(FBody.end(), Text.begin(), Text.end());
    return WriteRaw(Stream);
}

bool TChunkzTXt::ReadBody(TStream* Stream, const TChunkType& Type, uint32_t Length)
{
    if (!TChunktEXt::ReadBody(Stream, Type, Length))
        return false;
    // The tEXt reading above has already split the body, and at 3 bytes or fewer its keyword and
    // raw text stay. Otherwise Text holds the inflated text, or nothing when the method byte is
    // not 0 or inflating fails.
    if (Length > 3) {
        const auto Zero = std::find(FBody.begin(), FBody.end(), 0);
        Keyword.assign(FBody.begin(), Zero);
        Text.clear();
        // The method byte follows the keyword's zero byte; without it the text stays empty.
        if (FBody.end() - Zero >= 2 && Zero[1] == 0) {
            std::vector<uint8_t> Inflated;
            std::string ErrorText;
            if (InflateBuffer(std::span(Zero + 2, FBody.end()), Inflated, ErrorText))
                Text.assign(Inflated.begin(), Inflated.end());
        }
    }
    return true;
}

bool TChunkzTXt::WriteChunk(TStream* Stream)
{
    // An empty Text is written, and kept, as one space.
    if (Text.empty())
        Text = " ";
    const std::vector<uint8_t> Compressed =
        DeflateBuffer(std::span(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()),
                      OwnerImage()->DeflateLevel);
    FBody.assign(Keyword.begin(), Keyword.end());
    // The keyword's zero byte, then compression method 0, then the text deflated at the owner's
    // DeflateLevel.
    FBody.insert(FBody.end(), {0, 0});
    FBody.insert(FBody.end(), Compressed.begin(), Compressed.end());
    return WriteRaw(Stream);
}

// ---- drawing, pixel access and conversions ----

void TChunk::CopyFrom(const TChunk& Source)
{
    // Copies only the type code and body, and the owner stays; a source of another chunk type
    // passes on its type code too.
    FTypeCode = Source.FTypeCode;
    FBody = Source.FBody;
}

void TChunkIHDR::CopyFrom(const TChunk& Source)
{
    const auto* Header = dynamic_cast<const TChunkIHDR*>(&Source);
    if (!Header)
        throw EPngError(pngtext::ChunksNotCompatible);
    // Copying onto itself would free the pixels before they are copied.
    if (Header == this)
        return;
    FWidth = Header->FWidth;
    FHeight = Header->FHeight;
    FBitDepth = Header->FBitDepth;
    FColorType = Header->FColorType;
    FCompressionMethod = Header->FCompressionMethod;
    FFilterMethod = Header->FFilterMethod;
    FInterlaceMethod = Header->FInterlaceMethod;
    // Builds a fresh store of the same layout in this owner, so a single memcpy of stride × height
    // copies all the rows.
    PrepareImageData();
    std::memcpy(FPixels, Header->FPixels, size_t(FRowStride) * FHeight);
    FAlpha = Header->FAlpha;
    FLowBytes = Header->FLowBytes;
    FLookalikes = Header->FLookalikes;
    // The source's table replaces the ramp built through this owner's gamma; ReplacePalette then
    // only hands the source's palette to the new store.
    std::copy(std::begin(Header->FDibInfo.Colors), std::end(Header->FDibInfo.Colors), FDibInfo.Colors);
    FDibInfo.ColorsUsed = Header->FDibInfo.ColorsUsed;
    if (FIndexed)
        ReplacePalette(Header->FPalette, false);
}

void TChunkIHDR::DefineImage(uint32_t Width, uint32_t Height, uint8_t BitDepth, uint8_t ColorType)
{
    FWidth = Width;
    FHeight = Height;
    FBitDepth = BitDepth;
    FColorType = ColorType;
    FCompressionMethod = 0;
    FFilterMethod = 0;
    FInterlaceMethod = 0;
    PrepareImageData();
}

uint8_t TChunkIHDR::StoredIndex(uint32_t X, uint32_t Y) const
{
    const unsigned Bits = FDibInfo.BitCount;
    const unsigned PerByte = 8 / Bits;
    // The leftmost pixel sits in the highest bits: at 4 bits, X = 3 is the low nibble of byte 1
    // (shift 8 − 4 − 4 = 0); at 1 bit, X = 0 shifts by 7. Valid only for stored counts of 8 bits
    // or fewer.
    const unsigned Shift = 8 - Bits - Bits * (X % PerByte);
    return uint8_t(PixelRow(Y)[X / PerByte] >> Shift & ((1u << Bits) - 1));
}

void TChunkIHDR::PutStoredIndex(uint32_t X, uint32_t Y, uint8_t Value)
{
    const unsigned Bits = FDibInfo.BitCount;
    const unsigned PerByte = 8 / Bits;
    const unsigned Shift = 8 - Bits - Bits * (X % PerByte);
    const uint8_t Mask = uint8_t(((1u << Bits) - 1) << Shift);
    uint8_t& Byte = PixelRow(Y)[X / PerByte];
    // The mask drops any bits of Value beyond the depth.
    Byte = uint8_t((Byte & ~Mask) | (Value << Shift & Mask));
}

void TChunkIHDR::AddAlphaPlane()
{
    if (FColorType == 0 && FDibInfo.BitCount < 8) {
        // Grey with alpha has no packed form: each level moves to its place on the
        // 256-level ramp.
        const unsigned Top = (1u << FDibInfo.BitCount) - 1;
        std::vector<uint8_t> Levels;
        Levels.reserve(size_t(FWidth) * FHeight);
        for (uint32_t Y = 0; Y < FHeight; ++Y)
            for (uint32_t X = 0; X < FWidth; ++X)
                Levels.push_back(uint8_t(StoredIndex(X, Y) * 255 / Top));
        FBitDepth = 8;
        FColorType = 4;
        // Rebuilt at 8 bits with a 256-level ramp and an alpha plane; the levels saved above go
        // back into the new rows, and every pixel starts opaque.
        PrepareImageData();
        for (uint32_t Y = 0; Y < FHeight; ++Y)
            std::copy_n(&Levels[size_t(FWidth) * Y], FWidth, PixelRow(Y));
        std::fill(FAlpha.begin(), FAlpha.end(), 255);
        return;
    }
    // An 8-bit or 16-bit grey image or an RGB image keeps its rows, since its stored layout is the
    // same with alpha; any other type returns unchanged.
    if (FColorType == 0)
        FColorType = 4;
    else if (FColorType == 2)
        FColorType = 6;
    else
        return;
    ForgetLookalikes();
    try {
        FAlpha.assign(size_t(FWidth) * FHeight, 255);
    } catch (const std::bad_alloc&) {
        throw EPNGOutMemory();
    }
}

void TChunkIHDR::ResizeCanvas(uint32_t Width, uint32_t Height)
{
    // Everything new is built in locals first, so an exception leaves the image as it was; member
    // state changes only once all of it exists.
    CheckPixelCount(Width, Height);
    TPngDibInfo Info = FDibInfo;
    Info.Width = int32_t(Width);
    Info.Height = int32_t(Height);
    const uint64_t Stride = (uint64_t(Info.BitCount) * Width + 31) / 32 * 4;
    std::unique_ptr<TPngStore> Store = OwnerImage()->NewStore();
    uint8_t* Pixels = Store->Create(Info, Stride);
    if (!Pixels)
        throw EPNGOutMemory();
    if (FIndexed)
        Store->SelectPalette(FPalette);
    const uint32_t Rows = std::min(Height, FHeight);
    // The old rows land at the top left: a narrower image cuts each row at the new stride, and a
    // shorter one drops the bottom rows.
    const size_t RowBytes = size_t(std::min<uint64_t>(Stride, FRowStride));
    // Both images keep their rows bottom-up.
    auto NewRow = [&](uint8_t* Start, uint32_t Y) { return Start + size_t(Stride) * (Height - 1 - Y); };
    for (uint32_t Y = 0; Y < Rows; ++Y)
        std::memcpy(NewRow(Pixels, Y), PixelRow(Y), RowBytes);
    std::vector<uint8_t> Alpha;
    std::vector<uint8_t> Lookalikes;
    std::vector<uint8_t> LowBytes;
    // A plane of one byte a pixel with its old rows at the top left and Fill around them.
    const auto ResizePlane = [&](const std::vector<uint8_t>& Old, uint8_t Fill) {
        std::vector<uint8_t> Plane(size_t(Width) * Height, Fill);
        for (uint32_t Y = 0; Y < Rows; ++Y)
            std::memcpy(&Plane[size_t(Width) * Y], &Old[size_t(FWidth) * Y], std::min(Width, FWidth));
        return Plane;
    };
    try {
        // New area gets opaque alpha (255), no lookalike marks and zero low bytes.
        if (!FAlpha.empty())
            Alpha = ResizePlane(FAlpha, 255);
        if (!FLookalikes.empty())
            Lookalikes = ResizePlane(FLookalikes, 0);
        if (!FLowBytes.empty()) {
            LowBytes.assign(size_t(Stride * Height), 0);
            for (uint32_t Y = 0; Y < Rows; ++Y)
                std::memcpy(NewRow(LowBytes.data(), Y), LowByteRow(Y), RowBytes);
        }
    } catch (const std::bad_alloc&) {
        throw EPNGOutMemory();
    }
    FStore = std::move(Store);
    FPixels = Pixels;
    FAlpha = std::move(Alpha);
    FLookalikes = std::move(Lookalikes);
    FLowBytes = std::move(LowBytes);
    FDibInfo = Info;
    FRowStride = uint32_t(Stride);
    FWidth = Width;
    FHeight = Height;
}

void TChunkPLTE::CopyFrom(const TChunk& Source)
{
    const auto* Palette = dynamic_cast<const TChunkPLTE*>(&Source);
    if (!Palette)
        throw EPngError(pngtext::ChunksNotCompatible);
    TChunk::CopyFrom(Source);
    // Only the entry count is kept beside the body; the colours come from the header's table when
    // written.
    FEntryCount = Palette->FEntryCount;
}

void TChunktRNS::CopyFrom(const TChunk& Source)
{
    // From a chunk of another type only the type code and body come over; the alpha values and the
    // flag stay.
    if (const auto* Transparency = dynamic_cast<const TChunktRNS*>(&Source)) {
        std::copy(std::begin(Transparency->FAlphaValues), std::end(Transparency->FAlphaValues), FAlphaValues);
        FSingleTransparent = Transparency->FSingleTransparent;
    }
    TChunk::CopyFrom(Source);
}

uint16_t TChunktRNS::KeySample(size_t I) const
{
    return 2 * I + 1 < FBody.size() ? uint16_t(FBody[2 * I] << 8 | FBody[2 * I + 1]) : 0;
}

uint8_t TChunktRNS::StoredKeySample(size_t I) const
{
    const uint16_t Sample = KeySample(I);
    switch (OwnerImage()->HeaderChunk()->BitDepth()) {
    // Matches the stored rows: 16-bit keeps the high byte, and a 2-bit level L lies at 5L in the
    // 4-bit rows (2 becomes 10).
    case 16: return uint8_t(Sample >> 8);
    case 2: return uint8_t(5 * (Sample & 3));
    default: return uint8_t(Sample);
    }
}

TColor TChunktRNS::KeyColor() const
{
    const TPngImage* Image = OwnerImage();
    const TChunkIHDR* Header = Image->HeaderChunk();
    const auto Stored = [this](size_t I) { return StoredKeySample(I); };
    switch (Header->ColorType()) {
    case 0: {
        // The ramp entry's red byte, repeated into all three channels.
        const uint32_t Red = Header->DibInfo().Colors[Stored(0)] >> 16 & 0xFF;
        return TColor(Red * 0x010101u);
    }
    case 2: {
        const uint8_t* Gamma = Image->DecodeGamma;
        // TColor holds red in the low byte and blue in the high byte; an RGB key is read through
        // DecodeGamma.
        return TColor(uint32_t(Gamma[Stored(0)]) | uint32_t(Gamma[Stored(1)]) << 8 | uint32_t(Gamma[Stored(2)]) << 16);
    }
    case 3:
        // The first clear entry within the body; if there is none, and for colour types 4 and 6,
        // the answer is 0.
        for (uint32_t I = 0; I < BodySize(); ++I)
            if (FAlphaValues[I] == 0)
                return TColor(SwapRedBlue(Image->PaletteEntry(I)));
        return 0;
    default: return 0;
    }
}

void TChunktRNS::MakeColorTransparent(TColor Colour)
{
    TChunkIHDR* Header = OwnerImage()->HeaderChunk();
    // The new key goes by colour.
    Header->ForgetLookalikes();
    const uint32_t C = uint32_t(Colour);
    const uint8_t Red = uint8_t(C);
    const uint8_t Green = uint8_t(C >> 8);
    const uint8_t Blue = uint8_t(C >> 16);
    std::fill(std::begin(FAlphaValues), std::end(FAlphaValues), 0);
    FSingleTransparent = true;
    // A key sample is in the image's own range: the byte repeated at 16 bits, the nearest
    // level below 8, so that the pixels showing Colour are the transparent ones.
    const unsigned Depth = Header->BitDepth();
    // For example, at 16 bits 0x80 becomes 0x8080, whose high byte the rows store; at 4 bits,
    // level 200 becomes (200 × 15 + 127) / 255 = 12; at 1 bit, 128 becomes 1.
    const auto Sample = [Depth](uint8_t Level) -> std::array<uint8_t, 2> {
        if (Depth == 16)
            return {Level, Level};
        if (Depth < 8)
            return {0, uint8_t((Level * ((1u << Depth) - 1) + 127) / 255)};
        return {0, Level};
    };
    switch (Header->ColorType()) {
    case 0: {
        // A grey key takes the red channel alone.
        const std::array<uint8_t, 2> Grey = Sample(Red);
        FBody.assign(Grey.begin(), Grey.end());
        break;
    }
    case 2:
        FBody.clear();
        for (uint8_t Level : {Red, Green, Blue}) {
            const std::array<uint8_t, 2> Key = Sample(Level);
            FBody.insert(FBody.end(), Key.begin(), Key.end());
        }
        break;
    case 3: {
        const TPngDibInfo& Info = Header->DibInfo();
        // Only the colour bits of the used entries are compared, and the first match wins.
        const TPngColor* End = Info.Colors + std::min<uint32_t>(Info.ColorsUsed, 256);
        const TPngColor* Found = std::find_if(Info.Colors, End, [&](TPngColor Entry) {
            return (Entry & 0xFFFFFF) == PngRgb(Red, Green, Blue);
        });
        if (Found == End) {
            // A colour the palette lacks leaves the image with no transparency: an empty body and
            // FSingleTransparent false.
            MakeOpaque(0);
            break;
        }
        // That entry alone is clear; the body ends with it.
        const size_t Index = size_t(Found - Info.Colors);
        std::fill(std::begin(FAlphaValues), std::end(FAlphaValues), 255);
        FAlphaValues[Index] = 0;
        // For example, a match at index 2 gives the body {255, 255, 0}.
        FBody.assign(FAlphaValues, FAlphaValues + Index + 1);
        break;
    }
    default: break;
    }
}

void TChunktRNS::MakeOpaque(uint32_t Entries)
{
    // At most 256 opaque bytes; 0 gives an empty body.
    FBody.assign(std::min<uint32_t>(Entries, 256), 255);
    std::fill(std::begin(FAlphaValues), std::end(FAlphaValues), 255);
    FSingleTransparent = false;
}

void TChunkgAMA::CopyFrom(const TChunk& Source)
{
    // Only the body is copied; the owner's DecodeGamma and EncodeGamma stay as they were.
    if (!dynamic_cast<const TChunkgAMA*>(&Source))
        throw EPngError(pngtext::ChunksNotCompatible);
    TChunk::CopyFrom(Source);
}

void TChunkpHYs::CopyFrom(const TChunk& Source)
{
    // Unlike PLTE and gAMA, a source of another type does not throw: only the type code and body
    // are copied, and the fields stay.
    TChunk::CopyFrom(Source);
    if (const auto* Physical = dynamic_cast<const TChunkpHYs*>(&Source)) {
        PixelsPerUnitX = Physical->PixelsPerUnitX;
        PixelsPerUnitY = Physical->PixelsPerUnitY;
        UnitKind = Physical->UnitKind;
    }
}

void TChunktIME::CopyFrom(const TChunk& Source)
{
    TChunk::CopyFrom(Source);
    if (const auto* Time = dynamic_cast<const TChunktIME*>(&Source)) {
        Year = Time->Year;
        Month = Time->Month;
        Day = Time->Day;
        Hour = Time->Hour;
        Minute = Time->Minute;
        Second = Time->Second;
    }
}

void TChunktEXt::CopyFrom(const TChunk& Source)
{
    TChunk::CopyFrom(Source);
    // A zTXt reads through tEXt's ReadBody and holds the same Keyword and Text, so either kind
    // copies them from the other, along with the source's type code.
    if (const auto* Other = dynamic_cast<const TChunktEXt*>(&Source)) {
        Keyword = Other->Keyword;
        Text = Other->Text;
    }
}
