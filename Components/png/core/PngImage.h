// A PNG image without a window: its chunks in stream order, the gamma tables, the writer's
// settings, and the reader that fills them from a stream. The header chunk (always the
// first) owns the stored pixels, which it keeps in a store this image makes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Components/png/core/PngChunks.h"
#include "Components/png/core/PngFilters.h"
#include "Components/png/core/PngStore.h"
#include "platform/core/Colors.h"
#include "platform/core/Types.h"

class TStream;

// How an image is transparent: not at all, in one colour, or per pixel or palette entry.
enum TPngTransparency : uint8_t { ptNone = 0, ptBit = 1, ptPartial = 2 };

using TPngStoreMaker = std::function<std::unique_ptr<TPngStore>()>;

// One pass of Adam7 interlacing: its first row and column and its steps.
struct TAdam7Pass {
    uint32_t Row0, Column0, RowStep, ColumnStep;

    // The pass's pixels in a row of an image Width wide, and its rows in one Height high.
    uint32_t Columns(uint32_t Width) const { return (Width + ColumnStep - Column0 - 1) / ColumnStep; }
    uint32_t Rows(uint32_t Height) const { return (Height + RowStep - Row0 - 1) / RowStep; }
};
inline constexpr TAdam7Pass Adam7Passes[7] = {
    {0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4}, {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1},
};

class TPngImage {
public:
    // Without a maker the pixels live in a plain buffer.
    explicit TPngImage(TPngStoreMaker MakeStore = nullptr);
    ~TPngImage();
    TPngImage(const TPngImage&) = delete;
    TPngImage& operator=(const TPngImage&) = delete;

    // Reads one PNG image at the stream's position. A failed read leaves the image as it
    // was before it.
    void LoadFromStream(TStream* Stream);
    // Writes the signature and every chunk in list order, the image data converted,
    // filtered and deflated with the settings below.
    void SaveToStream(TStream* Stream);
    // Identity gamma tables and no chunks.
    void ClearChunks();

    bool Empty() const { return FChunks.empty(); }
    bool HasHeader() const;
    // EPNGHeaderNotPresent without one.
    TChunkIHDR* HeaderChunk() const;
    uint32_t Width() const { return HasHeader() ? HeaderChunk()->Width() : 0; }
    uint32_t Height() const { return HasHeader() ? HeaderChunk()->Height() : 0; }

    const std::vector<std::unique_ptr<TChunk>>& Chunks() const { return FChunks; }
    // The first chunk of class T (or of a class derived from it), nullptr when none.
    template <class T>
    T* FindChunk() const
    {
        for (const auto& Chunk : FChunks)
            if (auto* Found = dynamic_cast<T*>(Chunk.get()))
                return Found;
        return nullptr;
    }

    // Bytes of a PNG row of Pixels pixels, without its filter byte.
    static uint64_t RowBytesFor(uint64_t Pixels, uint8_t ColorType, uint8_t BitDepth);
    // Bytes of the inflated image data of the header's image: every row with its filter
    // byte, plain or in the Adam7 passes.
    static uint64_t ImageDataBytes(const TChunkIHDR& Header);
    // The header's row length and the bytes of one whole pixel (0 and 0 without a header).
    void RowGeometry(uint64_t& RowBytes, uint32_t& PixelStep) const;

    // The palette handed to an indexed header, copied into its colour table.
    void SetPalette(std::span<const TPngColor> Entries);

    uint8_t DecodeGamma[256] = {};
    uint8_t EncodeGamma[256] = {};

    uint8_t InterlaceKind = 0;
    // The filters the writer may choose from per row, and the zlib level it deflates at.
    TPngFilters FilterSet{pfSub};
    uint8_t DeflateLevel = 7;
    uint32_t IdatLimit() const { return FIdatLimit; }
    // Values below 65535 become 65535; no IDAT chunk may exceed 2^31 - 1 bytes.
    void SetIdatLimit(uint32_t Value);

    std::unique_ptr<TPngStore> NewStore() const;

    // Drawing, pixel access and conversions. Colours are values with red in the low byte.

    // ptNone without a header.
    TPngTransparency TransparencyMode() const;
    // The transparency chunk's key colour, 0 without one.
    TColor TransparentColor() const;
    // One byte a pixel, the top row first: 1 where the pixel is the one transparent colour
    // of a ptBit image: where its palette entry is the clear one, or where it shows the
    // key's colour (grey: the key's stored level) and was not read from the file with raw
    // samples other than the key's (which gamma or the stored high byte can make look
    // alike); all 0 for other images. Look-alikes drawn over since are forgotten first.
    std::vector<uint8_t> KeyPixels();
    // Forgets the look-alikes that no longer show the key's colour, as a drawing on the
    // stored pixels changed them: a pixel painted in the key's colour later is the key.
    void ForgetOverdrawnLookalikes();
    // The same for a drawing that reached no pixel outside Area: only the pixels inside it
    // (clipped to the image) are looked at.
    void ForgetOverdrawnLookalikes(const TRect& Area);
    // Palette entry Index through the palette chunk; black beyond the palette.
    TPngColor PaletteEntry(uint32_t Index) const;
    // 0 outside the image.
    TColor ReadPixel(int X, int Y) const;
    // Ignored outside the image; a grey or palette image takes its palette's nearest entry.
    void WritePixel(int X, int Y, TColor Colour);
    // Source's settings and a copy of each of its chunks; the gamma tables become identity.
    void CopyImage(const TPngImage& Source);
    // Grey and RGB images get an opaque alpha plane; a palette image an opaque entry for
    // every index.
    void AddAlphaChannel();
    // A new canvas size (EPNGInvalidNewSize below 1): see TChunkIHDR::ResizeCanvas.
    void ResizeImage(int Width, int Height);
    // Adds Chunk at its place: gAMA and pHYs after the header, tRNS after the palette (else
    // before the image data, else after the header), others before the end. EPngError for a
    // critical chunk, a second gAMA, tRNS or pHYs, or an image without header or end.
    TChunk* AddAncillary(std::unique_ptr<TChunk> Chunk);
    template <class T>
    T* AddAncillary()
    {
        return static_cast<T*>(AddAncillary(std::make_unique<T>(this)));
    }
    // Appends Chunk at the end of the list.
    TChunk* AppendChunk(std::unique_ptr<TChunk> Chunk);

private:
    void ReadChunks(TStream* Stream);
    // Forgets the look-alikes in columns Left..Right-1 of rows Top..Bottom-1 that no longer
    // show the key; true when any look-alike is left there.
    bool ForgetOverdrawnIn(uint32_t Left, uint32_t Top, uint32_t Right, uint32_t Bottom);

    std::vector<std::unique_ptr<TChunk>> FChunks;
    TPngStoreMaker FMakeStore;
    uint32_t FIdatLimit = 65535;
};
