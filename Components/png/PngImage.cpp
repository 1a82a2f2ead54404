/*
 * Reads and writes a PNG image as an ordered list of chunk objects, of which the first is always
 * the IHDR header. LoadFromStream checks the eight signature bytes and hands the stream to
 * ReadChunks, which makes one chunk object per type through NewChunkForType and lets each read its
 * own body; SaveToStream writes the signature and then every chunk in list order. HeaderChunk,
 * RowGeometry and SetPalette all go through the header chunk.
 */
#include "Components/png/PngImage.h"

#include <algorithm>
#include <cstring>

#include "Components/png/PngErrors.h"
#include "platform/Streams.h"

namespace {
constexpr uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Bit 0x20 clear in the first type byte (an uppercase letter) marks a critical chunk.
bool IsCritical(const TChunkType& Type)
{
    return (Type[0] & 0x20) == 0;
}
}  // namespace

TPngImage::TPngImage(TPngStoreMaker MakeStore) : FMakeStore(std::move(MakeStore)) {}

TPngImage::~TPngImage()
{
    ClearChunks();
}

std::unique_ptr<TPngStore> TPngImage::NewStore() const
{
    if (FMakeStore)
        return FMakeStore();
    return std::make_unique<TPngBufferStore>();
}

void TPngImage::ClearChunks()
{
    // Resets both gamma tables to the identity mapping along with dropping the chunks.
    for (int I = 0; I < 256; ++I) {
        DecodeGamma[I] = uint8_t(I);
        EncodeGamma[I] = uint8_t(I);
    }
    FChunks.clear();
}

bool TPngImage::HasHeader() const
{
    // Only a TChunkIHDR at the front of the list counts as a header.
    return !FChunks.empty() && dynamic_cast<TChunkIHDR*>(FChunks.front().get()) != nullptr;
}

TChunkIHDR* TPngImage::HeaderChunk() const
{
    if (!HasHeader())
        throw EPNGHeaderNotPresent();
    return static_cast<TChunkIHDR*>(FChunks.front().get());
}

// Example: width 10, colour type 2, depth 8 gives 80 bits × 3 / 8 = 30 bytes; type 0 at depth 1
// rounds (10 + 7) / 8 up to 2. Unknown colour types give 0.
uint64_t TPngImage::RowBytesFor(uint64_t Pixels, uint8_t ColorType, uint8_t BitDepth)
{
    const uint64_t Bits = Pixels * BitDepth;
    switch (ColorType) {
    case 0:
    case 3: return (Bits + 7) / 8;
    case 2: return Bits * 3 / 8;
    case 4: return Bits * 2 / 8;
    case 6: return Bits * 4 / 8;
    default: return 0;
    }
}

// PixelStep is the number of whole bytes per pixel, at least 1 for sub-byte greyscale and palette
// depths; type 6 at depth 16 gives 16 / 2 = 8.
void TPngImage::RowGeometry(uint64_t& RowBytes, uint32_t& PixelStep) const
{
    RowBytes = 0;
    PixelStep = 0;
    if (!HasHeader())
        return;
    const TChunkIHDR* Header = HeaderChunk();
    const uint8_t Depth = Header->BitDepth();
    RowBytes = RowBytesFor(Header->Width(), Header->ColorType(), Depth);
    switch (Header->ColorType()) {
    case 0: PixelStep = Depth == 16 ? 2 : 1; break;
    case 3: PixelStep = 1; break;
    case 2: PixelStep = Depth * 3 / 8; break;
    case 4: PixelStep = Depth / 4; break;
    case 6: PixelStep = Depth / 2; break;
    default: break;
    }
}

void TPngImage::SetPalette(std::span<const TPngColor> Entries)
{
    if (HasHeader())
        HeaderChunk()->ReplacePalette(Entries, true);
}

void TPngImage::SetIdatLimit(uint32_t Value)
{
    // Values under 65535 are raised to it, and values over 0x7FFFFFFF are lowered to it.
    FIdatLimit = std::clamp<uint32_t>(Value, 65535, 0x7FFFFFFF);
}

void TPngImage::LoadFromStream(TStream* Stream)
{
    // Reading starts from an empty list, so a load that throws keeps only the chunks read before
    // the error.
    ClearChunks();
    uint8_t Signature[8];
    if (Stream->Read(Signature, 8) != 8 || std::memcmp(Signature, PngSignature, 8) != 0)
        throw EPNGInvalidFileHeader();
    ReadChunks(Stream);
}

void TPngImage::SaveToStream(TStream* Stream)
{
    Stream->WriteBuffer(PngSignature, 8);
    for (const auto& Chunk : FChunks)
        Chunk->WriteChunk(Stream);
}

void TPngImage::ReadChunks(TStream* Stream)
{
    bool HasImageData = false;
    for (;;) {
        const uint32_t Length = ReadChunkBE32(Stream);
        TChunkType Type(4, ' ');
        ReadChunkBytes(Stream, Type.data(), 4);
        if (FChunks.empty() && Type != "IHDR")
            throw EPNGIHDRNotFirst();
        if (!FChunks.empty() && Type == "IHDR")
            throw EPngInvalidIHDR();
        CheckChunkLength(Stream, Length);
        // The first IDAT chunk's reader takes the ones it needs; any left over are passed by.
        if (Type == "cHRM" || (Type == "IDAT" && HasImageData)) {
            // The length covers only the body, so 4 more bytes pass over the chunk's CRC.
            Stream->Seek(int64_t(Length) + 4, soCurrent);
            continue;
        }
        FChunks.push_back(NewChunkForType(this, Type));
        TChunk* Chunk = FChunks.back().get();
        // An empty type name marks a type NewChunkForType does not know.
        if (Chunk->ChunkTypeName().empty() && IsCritical(Type))
            throw EPNGUnknownCriticalChunk();
        const bool GoOn = Chunk->ReadBody(Stream, Type, Length);
        if (Type == "IDAT")
            HasImageData = true;
        // Reading ends at IEND or as soon as a chunk's reader returns false.
        if (!GoOn || Type == "IEND")
            break;
    }
    if (!HasImageData)
        throw EPNGNoImageData();
}
