/*
 * Keeps a PNG image as an ordered list of chunk objects. LoadFromStream checks the signature and
 * has a chunk object made for each type read its own body, putting the previous chunks and tables
 * back if anything throws; SaveToStream writes the list back in order. The header chunk at the
 * front holds the pixels, so pixel access, transparency queries and the key map all go through it.
 * AddAncillary places new chunks where the format requires them.
 */
#include "Components/png/core/PngImage.h"

#include <algorithm>
#include <cstring>

#include "Components/png/core/PngErrors.h"
#include "platform/core/Streams.h"

namespace {
constexpr uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Per PNG, a clear bit 5 in the first type byte (an uppercase letter) marks a critical chunk.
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

// Both gamma tables go back to mapping every value to itself.
void TPngImage::ClearChunks()
{
    for (int I = 0; I < 256; ++I) {
        DecodeGamma[I] = uint8_t(I);
        EncodeGamma[I] = uint8_t(I);
    }
    FChunks.clear();
}

bool TPngImage::HasHeader() const
{
    return !FChunks.empty() && dynamic_cast<TChunkIHDR*>(FChunks.front().get()) != nullptr;
}

TChunkIHDR* TPngImage::HeaderChunk() const
{
    if (!HasHeader())
        throw EPNGHeaderNotPresent();
    // HasHeader has just checked the front chunk's type, so this cast matches it.
    return static_cast<TChunkIHDR*>(FChunks.front().get());
}

// Only grey and palette rows round up to whole bytes: 10 grey pixels at depth 1 take (10 + 7) / 8
// = 2 bytes, and 10 RGB pixels at depth 8 take 80 * 3 / 8 = 30; unknown colour types give 0.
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

uint64_t TPngImage::ImageDataBytes(const TChunkIHDR& Header)
{
    const auto RowBytes = [&](uint32_t Pixels) { return RowBytesFor(Pixels, Header.ColorType(), Header.BitDepth()); };
    // Each row adds its filter byte, so 5 rows of 30 bytes give 155.
    if (Header.InterlaceMethod() == 0)
        return (RowBytes(Header.Width()) + 1) * Header.Height();
    uint64_t Bytes = 0;
    for (const TAdam7Pass& Pass : Adam7Passes) {
        // A pass without pixels has no rows either.
        const uint64_t PassBytes = RowBytes(Pass.Columns(Header.Width()));
        // In an image 1 pixel wide, the second pass has (1 + 8 - 4 - 1) / 8 = 0 columns and adds
        // nothing.
        if (PassBytes > 0)
            Bytes += (PassBytes + 1) * Pass.Rows(Header.Height());
    }
    return Bytes;
}

void TPngImage::RowGeometry(uint64_t& RowBytes, uint32_t& PixelStep) const
{
    RowBytes = 0;
    PixelStep = 0;
    if (!HasHeader())
        return;
    const TChunkIHDR* Header = HeaderChunk();
    const uint8_t Depth = Header->BitDepth();
    RowBytes = RowBytesFor(Header->Width(), Header->ColorType(), Depth);
    // The bytes between a sample and the same sample of the previous pixel: RGB at 16 bits gives 6
    // and RGBA at 8 bits gives 4, while grey and palette below 8 bits use 1.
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
    // 1000 becomes 65535, and 0xFFFFFFFF becomes 0x7FFFFFFF.
    FIdatLimit = std::clamp<uint32_t>(Value, 65535, 0x7FFFFFFF);
}

void TPngImage::LoadFromStream(TStream* Stream)
{
    // The chunks read are the image's own while they are read: what it held before waits
    // aside and comes back when the read fails.
    std::vector<std::unique_ptr<TChunk>> Before = std::move(FChunks);
    // ClearChunks below resets the gamma tables, so they and InterlaceKind are saved here for the
    // catch block to restore.
    uint8_t DecodeBefore[256];
    uint8_t EncodeBefore[256];
    std::memcpy(DecodeBefore, DecodeGamma, sizeof DecodeGamma);
    std::memcpy(EncodeBefore, EncodeGamma, sizeof EncodeGamma);
    const uint8_t InterlaceBefore = InterlaceKind;
    try {
        ClearChunks();
        uint8_t Signature[8];
        if (Stream->Read(Signature, 8) != 8 || std::memcmp(Signature, PngSignature, 8) != 0)
            throw EPNGInvalidFileHeader();
        ReadChunks(Stream);
    } catch (...) {
        FChunks = std::move(Before);
        std::memcpy(DecodeGamma, DecodeBefore, sizeof DecodeGamma);
        std::memcpy(EncodeGamma, EncodeBefore, sizeof EncodeGamma);
        InterlaceKind = InterlaceBefore;
        throw;
    }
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
        // The first chunk must be IHDR and no later one may be, which keeps the header at the
        // front where HasHeader expects it.
        if (FChunks.empty() && Type != "IHDR")
            throw EPNGIHDRNotFirst();
        if (!FChunks.empty() && Type == "IHDR")
            throw EPngInvalidIHDR();
        CheckChunkLength(Stream, Length);
        // The first IDAT chunk's reader takes the ones it needs; any left over are passed by.
        if (Type == "cHRM" || (Type == "IDAT" && HasImageData)) {
            // Skips the data and the four-byte CRC after it; cHRM is never kept, so saving drops
            // it.
            Stream->Seek(int64_t(Length) + 4, soCurrent);
            continue;
        }
        FChunks.push_back(NewChunkForType(this, Type));
        TChunk* Chunk = FChunks.back().get();
        // An empty ChunkTypeName marks an unknown type: unknown ancillary chunks are kept, and an
        // unknown critical chunk stops the read.
        if (Chunk->ChunkTypeName().empty() && IsCritical(Type))
            throw EPNGUnknownCriticalChunk();
        const bool GoOn = Chunk->ReadBody(Stream, Type, Length);
        if (Type == "IDAT")
            HasImageData = true;
        // A reader answering false ends the loop just as IEND does; if no IDAT has been read by
        // then, the read fails below.
        if (!GoOn || Type == "IEND")
            break;
    }
    if (!HasImageData)
        throw EPNGNoImageData();
}

// ---- drawing, pixel access and conversions ----

namespace {
bool IsCriticalType(const TChunkType& Type)
{
    return Type == "IHDR" || Type == "IDAT" || Type == "PLTE" || Type == "IEND";
}

TColor ColorOfRgb(uint8_t Red, uint8_t Green, uint8_t Blue)
{
    // Red lands in the low byte, so 1, 2, 3 give 0x030201.
    return TColor(uint32_t(Red) | uint32_t(Green) << 8 | uint32_t(Blue) << 16);
}

// The first palette entry at the least squared distance from Colour.
uint8_t NearestEntry(const std::vector<TPngColor>& Palette, TColor Colour)
{
    const uint32_t C = uint32_t(Colour);
    uint32_t Best = 0;
    uint32_t BestDistance = UINT32_MAX;
    for (uint32_t I = 0; I < Palette.size(); ++I) {
        const TPngColor E = Palette[I];
        // Entries are compared with red taken from bits 16-23 and blue from the low byte, the
        // reverse of TColor. Ties keep the lower index, and an empty palette gives 0.
        const int DR = int(E >> 16 & 0xFF) - int(C & 0xFF);
        const int DG = int(E >> 8 & 0xFF) - int(C >> 8 & 0xFF);
        const int DB = int(E & 0xFF) - int(C >> 16 & 0xFF);
        const uint32_t Distance = uint32_t(DR * DR + DG * DG + DB * DB);
        if (Distance < BestDistance) {
            Best = I;
            BestDistance = Distance;
        }
    }
    return uint8_t(Best);
}

// Tells the pixels of a ptBit image that show its key: the key's colour (RGB), its stored
// level (grey: the raw sample, its high byte at 16 bits) or the clear palette entry.
class TKeyView {
public:
    // Dereferences the header and the tRNS chunk, so callers build it only after TransparencyMode
    // has answered ptBit, which requires both.
    explicit TKeyView(const TPngImage& Image)
        : FImage(Image),
          FHeader(*Image.HeaderChunk()),
          FTransparency(*Image.FindChunk<TChunktRNS>()),
          FColour(FTransparency.KeyColor()),
          FLevel(FTransparency.StoredKeySample(0))
    {
    }

    bool Shows(uint32_t X, uint32_t Y) const
    {
        // Grey compares stored samples, RGB compares the colour that ReadPixel returns, and
        // palette images look up the pixel's entry in the tRNS alpha values.
        switch (FHeader.ColorType()) {
        case 0: return FHeader.StoredIndex(X, Y) == FLevel;
        case 2: return FImage.ReadPixel(int(X), int(Y)) == FColour;
        default: return FTransparency.AlphaValues()[FHeader.StoredIndex(X, Y)] == 0;
        }
    }

private:
    const TPngImage& FImage;
    const TChunkIHDR& FHeader;
    const TChunktRNS& FTransparency;
    TColor FColour;
    uint8_t FLevel;
};
}  // namespace

TPngTransparency TPngImage::TransparencyMode() const
{
    if (!HasHeader())
        return ptNone;
    const TChunktRNS* Transparency = FindChunk<TChunktRNS>();
    // Types 4 and 6 count as partial with or without tRNS; a palette image is ptBit only when
    // SingleTransparent holds.
    switch (HeaderChunk()->ColorType()) {
    case 0:
    case 2: return Transparency ? ptBit : ptNone;
    case 3:
        if (!Transparency)
            return ptNone;
        return Transparency->SingleTransparent() ? ptBit : ptPartial;
    case 4:
    case 6: return ptPartial;
    default: return ptNone;
    }
}

TColor TPngImage::TransparentColor() const
{
    const TChunktRNS* Transparency = FindChunk<TChunktRNS>();
    return Transparency ? Transparency->KeyColor() : 0;
}

std::vector<uint8_t> TPngImage::KeyPixels()
{
    // The map is empty without a header, since Width and Height are then 0, and all zeros unless
    // the image is ptBit.
    std::vector<uint8_t> Keys(size_t(Width()) * Height(), 0);
    if (TransparencyMode() != ptBit)
        return Keys;
    // Run first so that a look-alike painted over since can no longer hide a key pixel.
    ForgetOverdrawnLookalikes();
    const TChunkIHDR* Header = HeaderChunk();
    const TKeyView Key(*this);
    for (uint32_t Y = 0; Y < Header->Height(); ++Y) {
        uint8_t* Row = Keys.data() + size_t(Header->Width()) * Y;
        // A null row means no look-alikes are recorded for that row.
        const uint8_t* Lookalikes = Header->LookalikeRow(Y);
        for (uint32_t X = 0; X < Header->Width(); ++X)
            Row[X] = Key.Shows(X, Y) && !(Lookalikes && Lookalikes[X]);
    }
    return Keys;
}

void TPngImage::ForgetOverdrawnLookalikes()
{
    if (!HasHeader() || !HeaderChunk()->HasLookalikes())
        return;
    TChunkIHDR* Header = HeaderChunk();
    // The || skips the scan unless the image is ptBit; if it is not ptBit, or no look-alike
    // survives, the whole record is dropped.
    if (TransparencyMode() != ptBit || !ForgetOverdrawnIn(0, 0, Header->Width(), Header->Height()))
        Header->ForgetLookalikes();
}

void TPngImage::ForgetOverdrawnLookalikes(const TRect& Area)
{
    if (!HasHeader() || !HeaderChunk()->HasLookalikes())
        return;
    TChunkIHDR* Header = HeaderChunk();
    if (TransparencyMode() != ptBit) {
        Header->ForgetLookalikes();
        return;
    }
    // Left -5 and Right 20 on a width of 10 become 0 and 10, which keeps X inside the row.
    const auto Clip = [](int Value, uint32_t Size) { return uint32_t(std::clamp<int64_t>(Value, 0, Size)); };
    // The record stays even when none remain in Area, because others may remain outside it.
    ForgetOverdrawnIn(Clip(Area.Left, Header->Width()), Clip(Area.Top, Header->Height()),
                      Clip(Area.Right, Header->Width()), Clip(Area.Bottom, Header->Height()));
}

bool TPngImage::ForgetOverdrawnIn(uint32_t Left, uint32_t Top, uint32_t Right, uint32_t Bottom)
{
    TChunkIHDR* Header = HeaderChunk();
    const TKeyView Key(*this);
    bool Remaining = false;
    for (uint32_t Y = Top; Y < Bottom; ++Y) {
        uint8_t* Lookalikes = Header->LookalikeRow(Y);
        for (uint32_t X = Left; X < Right; ++X) {
            if (Lookalikes[X] && !Key.Shows(X, Y))
                Lookalikes[X] = 0;
            Remaining = Remaining || Lookalikes[X];
        }
    }
    return Remaining;
}

TPngColor TPngImage::PaletteEntry(uint32_t Index) const
{
    const TChunkPLTE* Palette = FindChunk<TChunkPLTE>();
    return Palette && Index < Palette->EntryCount() ? Palette->EntryAt(Index) : 0;
}

TColor TPngImage::ReadPixel(int X, int Y) const
{
    const TChunkIHDR* Header = HeaderChunk();
    if (X < 0 || Y < 0 || uint32_t(X) >= Header->Width() || uint32_t(Y) >= Header->Height())
        return 0;
    const uint8_t* Row = Header->PixelRow(uint32_t(Y));
    switch (Header->ColorType()) {
    case 0: {
        const unsigned Bits = Header->DibInfo().BitCount;
        const unsigned Value = Header->StoredIndex(uint32_t(X), uint32_t(Y));
        // A set 1-bit pixel reads DecodeGamma[255]; at 8 bits, Value * 257 % 256 is Value itself.
        const uint8_t Level = Bits == 1 && Value ? DecodeGamma[255] : DecodeGamma[Value * ((1u << Bits) + 1) % 256];
        return ColorOfRgb(Level, Level, Level);
    }
    // SwapRedBlue turns the palette entry's channel order into TColor's red-low order.
    case 3: return TColor(SwapRedBlue(PaletteEntry(Header->StoredIndex(uint32_t(X), uint32_t(Y)))));
    case 4: return ColorOfRgb(Row[X], Row[X], Row[X]);
    // Three bytes per pixel with blue first, the same order WritePixel stores.
    default: return ColorOfRgb(Row[3 * X + 2], Row[3 * X + 1], Row[3 * X]);
    }
}

void TPngImage::WritePixel(int X, int Y, TColor Colour)
{
    TChunkIHDR* Header = HeaderChunk();
    if (X < 0 || Y < 0 || uint32_t(X) >= Header->Width() || uint32_t(Y) >= Header->Height())
        return;
    uint8_t* Row = Header->PixelRow(uint32_t(Y));
    const uint32_t C = uint32_t(Colour);
    switch (Header->ColorType()) {
    case 0:
    // Grey images are also matched to the nearest entry of the header's palette.
    case 3: Header->PutStoredIndex(uint32_t(X), uint32_t(Y), NearestEntry(Header->Palette(), Colour)); break;
    case 4: Row[X] = uint8_t(C); break;
    default:
        Row[3 * X] = uint8_t(C >> 16);
        Row[3 * X + 1] = uint8_t(C >> 8);
        Row[3 * X + 2] = uint8_t(C);
        break;
    }
    // A written pixel has no raw samples: it is the key when it shows the key.
    if (uint8_t* Lookalikes = Header->LookalikeRow(uint32_t(Y)))
        Lookalikes[X] = 0;
}

// Without this check, ClearChunks would destroy Source's chunks before they could be copied.
void TPngImage::CopyImage(const TPngImage& Source)
{
    if (&Source == this)
        return;
    InterlaceKind = Source.InterlaceKind;
    FilterSet = Source.FilterSet;
    DeflateLevel = Source.DeflateLevel;
    SetIdatLimit(Source.IdatLimit());
    ClearChunks();
    for (const auto& Chunk : Source.Chunks())
        AppendChunk(NewChunkForType(this, Chunk->TypeCode()))->CopyFrom(*Chunk);
}

void TPngImage::AddAlphaChannel()
{
    TChunkIHDR* Header = HeaderChunk();
    if (Header->ColorType() != 3) {
        Header->AddAlphaPlane();
        return;
    }
    TChunktRNS* Transparency = FindChunk<TChunktRNS>();
    if (!Transparency)
        Transparency = AddAncillary<TChunktRNS>();
    // One opaque entry for each index the depth allows, for example 16 at depth 4.
    Transparency->MakeOpaque(uint32_t(1) << Header->BitDepth());
}

void TPngImage::ResizeImage(int Width, int Height)
{
    // Checked while still signed, because -1 cast to uint32_t would become a huge size.
    if (Width < 1 || Height < 1)
        throw EPNGInvalidNewSize();
    HeaderChunk()->ResizeCanvas(uint32_t(Width), uint32_t(Height));
}

TChunk* TPngImage::AddAncillary(std::unique_ptr<TChunk> Chunk)
{
    const TChunkType Type = Chunk->ChunkTypeName();
    auto IndexOf = [this](const char* Wanted) -> std::ptrdiff_t {
        const auto It = std::find_if(FChunks.begin(), FChunks.end(),
                                     [&](const std::unique_ptr<TChunk>& C) { return C->TypeCode() == Wanted; });
        return It == FChunks.end() ? -1 : It - FChunks.begin();
    };
    const bool OnlyOnce = Type == "gAMA" || Type == "tRNS" || Type == "pHYs";
    // Thrown before the list changes; the refused chunk is freed along with the argument.
    if (IsCriticalType(Type) || (OnlyOnce && IndexOf(Type.c_str()) >= 0))
        throw EPngError(pngtext::ChunkAlreadyThere);
    const std::ptrdiff_t Header = IndexOf("IHDR");
    const std::ptrdiff_t End = IndexOf("IEND");
    if (Header < 0 || End < 0)
        throw EPngError(pngtext::ImageInvalidForChunk);
    // With IHDR, PLTE, IDAT, IEND, a tRNS goes in at index 2 after PLTE, a gAMA at index 1, and
    // any other type at index 3, before IEND.
    std::ptrdiff_t At = End;
    if (Type == "gAMA" || Type == "pHYs") {
        At = Header + 1;
    } else if (Type == "tRNS") {
        const std::ptrdiff_t Palette = IndexOf("PLTE");
        const std::ptrdiff_t Data = IndexOf("IDAT");
        At = Palette >= 0 ? Palette + 1 : Data >= 0 ? Data : Header + 1;
    }
    return FChunks.insert(FChunks.begin() + At, std::move(Chunk))->get();
}

TChunk* TPngImage::AppendChunk(std::unique_ptr<TChunk> Chunk)
{
    // Unlike AddAncillary, this does no placement or duplicate checks.
    FChunks.push_back(std::move(Chunk));
    return FChunks.back().get();
}
