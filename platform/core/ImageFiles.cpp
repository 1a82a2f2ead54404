/*
 * Parses and builds BMP and ICO bytes held in memory. For bitmaps, ReadHeader validates the info
 * header into a THeader. ReadDib then uses it to bound-check and copy the colour table and the
 * pixel rows into a bottom-up bmpfile::TDib, and WriteFile turns a TDib back into file bytes.
 * SizeNeeded lets a caller fetch a file in stages by answering how many bytes it needs next. For
 * icons, ReadDirectory lists the entries, ChooseEntry picks one for a wanted size, EntryBytes
 * bounds its data, and BuildImage with WriteFile produce a single-image icon.
 */
#include "platform/core/ImageFiles.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const InvalidBitmap = "Bitmap image is not valid";
const char* const InvalidIcon = "Icon image is not valid";

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

uint16_t Get16(std::span<const uint8_t> D, size_t At)
{
    return static_cast<uint16_t>(D[At] | (D[At + 1] << 8));
}

uint32_t Get32(std::span<const uint8_t> D, size_t At)
{
    return uint32_t(D[At]) | (uint32_t(D[At + 1]) << 8) | (uint32_t(D[At + 2]) << 16) | (uint32_t(D[At + 3]) << 24);
}

void Put16(std::vector<uint8_t>& D, uint16_t V)
{
    D.push_back(static_cast<uint8_t>(V));
    D.push_back(static_cast<uint8_t>(V >> 8));
}

void Put32(std::vector<uint8_t>& D, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        D.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

[[noreturn]] void BadBitmap() { throw EInvalidGraphic(InvalidBitmap); }
[[noreturn]] void BadIcon() { throw EInvalidGraphic(InvalidIcon); }

// What the info header says, before the colour table and bits are read.
struct THeader {
    uint32_t HeaderSize = 0;
    int32_t Width = 0;
    int32_t Height = 0;                  // negative: rows stored top-down
    uint16_t BitCount = 0;
    uint32_t Compression = BiRgb;
    uint32_t ColorsUsed = 0;
    uint32_t Masks[3] = {0, 0, 0};
    size_t MasksSize = 0;                // bit-field masks stored after a 40-byte header
    size_t PaletteEntrySize = 4;

    // Only images of 8 bits or fewer use a palette. A zero ColorsUsed means the full 1 << BitCount
    // entries, for example 256 for 8 bits.
    size_t PaletteCount() const
    {
        if (BitCount > 8)
            return 0;
        return ColorsUsed ? ColorsUsed : (size_t(1) << BitCount);
    }
    // Images of more than 8 bits may still carry a table of ColorsUsed entries, unused here.
    size_t TableCount() const { return BitCount > 8 ? ColorsUsed : PaletteCount(); }
    // This is the offset, from the info header's start, where the colour table ends. With
    // HeaderSize 40, no masks and 8 bits, it is 40 + 256 * 4 = 1064.
    size_t TableEnd() const { return HeaderSize + MasksSize + TableCount() * PaletteEntrySize; }
    // Rows are padded to Stride bytes. The height's sign only gives the row order, so its
    // magnitude is used.
    size_t BitsSize() const { return bmpfile::Stride(Width, BitCount) * size_t(Height < 0 ? -int64_t(Height) : Height); }
};

THeader ReadHeader(std::span<const uint8_t> Info)
{
    if (Info.size() < 4)
        BadBitmap();
    THeader H;
    H.HeaderSize = Get32(Info, 0);
    // The core header has 16-bit dimensions and three-byte palette entries.
    if (H.HeaderSize == bmpfile::CoreHeaderSize) {
        if (Info.size() < bmpfile::CoreHeaderSize)
            BadBitmap();
        H.Width = Get16(Info, 4);
        H.Height = Get16(Info, 6);
        H.BitCount = Get16(Info, 10);
        H.PaletteEntrySize = 3;
    } else {
        if (H.HeaderSize < bmpfile::InfoHeaderSize || H.HeaderSize > 1024 || Info.size() < bmpfile::InfoHeaderSize)
            BadBitmap();
        H.Width = static_cast<int32_t>(Get32(Info, 4));
        H.Height = static_cast<int32_t>(Get32(Info, 8));
        H.BitCount = Get16(Info, 14);
        H.Compression = Get32(Info, 16);
        H.ColorsUsed = Get32(Info, 32);
        if (H.Compression == BiBitfields) {
            // A plain info header keeps its masks after itself; later headers inside.
            size_t At = bmpfile::InfoHeaderSize;
            if (H.HeaderSize == bmpfile::InfoHeaderSize)
                H.MasksSize = 12;
            // Either way the three masks start at InfoHeaderSize, so twelve bytes past that point
            // must be present.
            if (Info.size() < At + 12)
                BadBitmap();
            for (int I = 0; I < 3; ++I)
                H.Masks[I] = Get32(Info, At + 4 * I);
        }
    }
    const uint16_t B = H.BitCount;
    if (B != 1 && B != 4 && B != 8 && B != 16 && B != 24 && B != 32)
        BadBitmap();
    // Only uncompressed data, or bit fields at 16 or 32 bits, is accepted.
    if (H.Compression != BiRgb && !(H.Compression == BiBitfields && (B == 16 || B == 32)))
        BadBitmap();
    // Both dimensions are capped by MaxSide, and the pixel data by MaxBitsSize, before anything is
    // allocated.
    if (H.Width <= 0 || H.Width > bmpfile::MaxSide || H.Height == 0 || H.Height > bmpfile::MaxSide ||
        H.Height < -bmpfile::MaxSide)
        BadBitmap();
    // A colour count beyond what the bit depth can index is refused; above 8 bits the optional
    // table is capped at 0x10000 entries.
    if (H.ColorsUsed > (B <= 8 ? (uint32_t(1) << B) : 0x10000u))
        BadBitmap();
    if (H.BitsSize() > bmpfile::MaxBitsSize)
        BadBitmap();
    return H;
}

// Checks the bit fields against the layouts the bitmap supports.
void ApplyMasks(const THeader& H, bmpfile::TDib& Dib)
{
    if (H.Compression != BiBitfields)
        return;
    const uint32_t* M = H.Masks;
    // For 16 bits, the masks select the 5-6-5 or the 5-5-5 layout through Rgb565. For 32 bits only
    // the 8-8-8 masks are accepted, and any other mask set raises.
    if (H.BitCount == 16 && M[0] == 0xF800 && M[1] == 0x07E0 && M[2] == 0x001F)
        Dib.Rgb565 = true;
    else if (H.BitCount == 16 && M[0] == 0x7C00 && M[1] == 0x03E0 && M[2] == 0x001F)
        Dib.Rgb565 = false;
    else if (!(H.BitCount == 32 && M[0] == 0xFF0000 && M[1] == 0x00FF00 && M[2] == 0x0000FF))
        BadBitmap();
}

// Reads table and bits; Info starts at the info header, BitsAt is the offset of the bits
// within Info (0: right after the colour table).
bmpfile::TDib ReadDib(std::span<const uint8_t> Info, size_t BitsAt)
{
    const THeader H = ReadHeader(Info);
    bmpfile::TDib Dib;
    Dib.Width = H.Width;
    Dib.Height = H.Height < 0 ? -H.Height : H.Height;
    Dib.BitCount = H.BitCount;
    ApplyMasks(H, Dib);

    const size_t TableEnd = H.TableEnd();
    // A BitsAt of 0 means the bits follow the colour table directly.
    if (BitsAt == 0)
        BitsAt = TableEnd;
    // The colour table must fit in front of the bits.
    if (TableEnd > Info.size() || BitsAt < TableEnd)
        BadBitmap();
    // The palette is sized to the full 1 << BitCount entries, so any index beyond ColorsUsed reads
    // as 0.
    if (H.BitCount <= 8)
        Dib.Palette.assign(size_t(1) << H.BitCount, 0);
    for (size_t I = 0; I < H.PaletteCount(); ++I) {
        const size_t At = H.HeaderSize + H.MasksSize + I * H.PaletteEntrySize;
        // BMP palette entries store blue, green and red in that order. The three bytes are packed
        // low byte first, and any fourth byte is dropped.
        Dib.Palette[I] = uint32_t(Info[At]) | (uint32_t(Info[At + 1]) << 8) | (uint32_t(Info[At + 2]) << 16);
    }

    const size_t Size = H.BitsSize();
    // BitsAt is checked first and the test uses a subtraction, so computing BitsAt + Size cannot
    // overflow.
    if (BitsAt > Info.size() || Info.size() - BitsAt < Size)
        BadBitmap();
    const uint8_t* Src = Info.data() + BitsAt;
    Dib.Bits.resize(Size);
    // Positive heights are already stored bottom-up, the order TDib keeps. Negative heights are
    // top-down and are flipped row by row.
    if (H.Height > 0) {
        std::memcpy(Dib.Bits.data(), Src, Size);
        return Dib;
    }
    const size_t Row = Dib.Stride();
    for (int32_t Y = 0; Y < Dib.Height; ++Y)
        std::memcpy(Dib.Bits.data() + size_t(Dib.Height - 1 - Y) * Row, Src + size_t(Y) * Row, Row);
    return Dib;
}

}  // namespace

namespace bmpfile {

size_t SizeNeeded(std::span<const uint8_t> Head)
{
    // The first request covers the file header plus the four-byte size field at the start of the
    // info header.
    const size_t SizeAt = FileHeaderSize + 4;
    if (Head.size() < SizeAt)
        return SizeAt;
    if (Head[0] != 'B' || Head[1] != 'M')
        BadBitmap();
    const uint32_t HeaderSize = Get32(Head, FileHeaderSize);
    if (HeaderSize != CoreHeaderSize && (HeaderSize < InfoHeaderSize || HeaderSize > 1024))
        BadBitmap();
    size_t Headers = FileHeaderSize + HeaderSize;
    if (Head.size() < Headers)
        return Headers;
    // A plain info header with bit fields needs its 12 mask bytes to be present before ReadHeader
    // can read them.
    if (HeaderSize == InfoHeaderSize && Get32(Head, FileHeaderSize + 16) == BiBitfields)
        Headers += 12;
    if (Head.size() < Headers)
        return Headers;
    const THeader H = ReadHeader(Head.subspan(FileHeaderSize));
    // The bits start at the declared offset or just after the colour table, whichever is later.
    // The answer is where the last row ends.
    const size_t BitsAt = std::max<size_t>(Get32(Head, 10), FileHeaderSize + H.TableEnd());
    return BitsAt + H.BitsSize();
}

TDib ReadFile(std::span<const uint8_t> File)
{
    if (File.size() < FileHeaderSize || File[0] != 'B' || File[1] != 'M')
        BadBitmap();
    // An offset of 0 is passed on as 0 so that ReadDib places the bits right after the table; any
    // other offset is made relative to the info header.
    const uint32_t BitsAt = Get32(File, 10);
    if (BitsAt != 0 && BitsAt < FileHeaderSize)
        BadBitmap();
    return ReadDib(File.subspan(FileHeaderSize), BitsAt ? BitsAt - FileHeaderSize : 0);
}

uint64_t DeclaredPixels(std::span<const uint8_t> Head)
{
    if (Head.size() < FileHeaderSize || Head[0] != 'B' || Head[1] != 'M')
        BadBitmap();
    const THeader H = ReadHeader(Head.subspan(FileHeaderSize));
    // The product is formed in 64 bits, so even MaxSide by MaxSide cannot overflow.
    return uint64_t(H.Width) * uint64_t(H.Height < 0 ? -int64_t(H.Height) : H.Height);
}

TDib ReadResource(std::span<const uint8_t> Resource)
{
    return ReadDib(Resource, 0);
}

std::vector<uint8_t> WriteFile(const TDib& Dib)
{
    // Only 16-bit 5-6-5 data is written with bit-field masks. 16-bit 5-5-5 data and all other
    // depths are written as plain RGB.
    const bool Fields = Dib.BitCount == 16 && Dib.Rgb565;
    const size_t TableSize = (Fields ? 12 : 0) + Dib.Palette.size() * 4;
    const size_t BitsAt = FileHeaderSize + InfoHeaderSize + TableSize;
    std::vector<uint8_t> D;
    D.reserve(BitsAt + Dib.Bits.size());
    D.push_back('B');
    D.push_back('M');
    // These are the file size, a zero for the two reserved words, and then the offset of the bits.
    Put32(D, static_cast<uint32_t>(BitsAt + Dib.Bits.size()));
    Put32(D, 0);
    Put32(D, static_cast<uint32_t>(BitsAt));
    Put32(D, InfoHeaderSize);
    Put32(D, static_cast<uint32_t>(Dib.Width));
    Put32(D, static_cast<uint32_t>(Dib.Height));
    // These are one plane, the bit count, the compression, the image size, two zero resolutions,
    // the number of colours used, and zero important colours.
    Put16(D, 1);
    Put16(D, Dib.BitCount);
    Put32(D, Fields ? BiBitfields : BiRgb);
    Put32(D, static_cast<uint32_t>(Dib.Bits.size()));
    Put32(D, 0);
    Put32(D, 0);
    Put32(D, static_cast<uint32_t>(Dib.Palette.size()));
    Put32(D, 0);
    if (Fields) {
        Put32(D, 0xF800);
        Put32(D, 0x07E0);
        Put32(D, 0x001F);
    }
    for (uint32_t C : Dib.Palette)
        Put32(D, C & 0xFFFFFF);
    D.insert(D.end(), Dib.Bits.begin(), Dib.Bits.end());
    return D;
}

}  // namespace bmpfile

namespace icofile {

size_t SizeNeeded(std::span<const uint8_t> Head)
{
    if (Head.size() < DirectoryHeaderSize)
        return DirectoryHeaderSize;
    // An icon directory starts with a zero reserved word, type 1, and a non-zero image count.
    if (Get16(Head, 0) != 0 || Get16(Head, 2) != 1 || Get16(Head, 4) == 0)
        BadIcon();
    const size_t Count = Get16(Head, 4);
    size_t End = DirectoryHeaderSize + Count * EntrySize;
    if (Head.size() < End)
        return End;
    for (const TEntry& E : ReadDirectory(Head))
        End = std::max(End, size_t(E.Offset) + E.Size);
    return End;
}

std::vector<TEntry> ReadDirectory(std::span<const uint8_t> File)
{
    if (File.size() < DirectoryHeaderSize || Get16(File, 0) != 0 || Get16(File, 2) != 1)
        BadIcon();
    const size_t Count = Get16(File, 4);
    if (Count == 0 || File.size() < DirectoryHeaderSize + Count * EntrySize)
        BadIcon();
    std::vector<TEntry> Entries;
    for (size_t I = 0; I < Count; ++I) {
        const size_t At = DirectoryHeaderSize + I * EntrySize;
        TEntry E;
        // A stored width or height of 0 stands for 256.
        E.Width = File[At] ? File[At] : 256;
        E.Height = File[At + 1] ? File[At + 1] : 256;
        E.BitCount = Get16(File, At + 6);
        E.Size = Get32(File, At + 8);
        E.Offset = Get32(File, At + 12);
        // Each image must be non-empty and must start after the directory itself.
        if (E.Size == 0 || E.Offset < DirectoryHeaderSize + Count * EntrySize)
            BadIcon();
        Entries.push_back(E);
    }
    return Entries;
}

size_t ChooseEntry(const std::vector<TEntry>& Entries, int Width, int Height)
{
    // An exact size match wins. Among entries that do not match, the larger area wins, and ties go
    // to the higher bit count. For a 32x32 request, a 32x32 4-bit entry beats a 48x48 32-bit one.
    auto Better = [&](const TEntry& A, const TEntry& B) {
        const bool AFits = A.Width == Width && A.Height == Height;
        const bool BFits = B.Width == Width && B.Height == Height;
        if (AFits != BFits)
            return AFits;
        if (!AFits && A.Width * A.Height != B.Width * B.Height)
            return A.Width * A.Height > B.Width * B.Height;
        return A.BitCount > B.BitCount;
    };
    // Better must be strictly true to replace the current choice, so ties keep the earlier entry.
    size_t Best = 0;
    for (size_t I = 1; I < Entries.size(); ++I)
        if (Better(Entries[I], Entries[Best]))
            Best = I;
    return Best;
}

std::span<const uint8_t> EntryBytes(std::span<const uint8_t> File, const TEntry& Entry)
{
    // The test uses a subtraction, so Offset + Size cannot overflow.
    if (Entry.Offset > File.size() || File.size() - Entry.Offset < Entry.Size)
        BadIcon();
    return File.subspan(Entry.Offset, Entry.Size);
}

std::vector<uint8_t> BuildImage(int Width, int Height, std::span<const uint8_t> Colors, std::span<const uint8_t> Mask)
{
    // Colours take 4 bytes per pixel, and the mask takes 1 bit per pixel with padded rows.
    if (Colors.size() != size_t(Width) * Height * 4 || Mask.size() != bmpfile::Stride(Width, 1) * Height)
        BadIcon();
    std::vector<uint8_t> D;
    Put32(D, bmpfile::InfoHeaderSize);
    Put32(D, static_cast<uint32_t>(Width));
    Put32(D, static_cast<uint32_t>(Height * 2));   // colour image and mask, one above the other
    Put16(D, 1);
    Put16(D, 32);
    Put32(D, BiRgb);
    Put32(D, static_cast<uint32_t>(Colors.size() + Mask.size()));
    // The four fields after the image size are zero: the two resolutions, the number of colours
    // used, and the important colours.
    for (int I = 0; I < 4; ++I)
        Put32(D, 0);
    D.insert(D.end(), Colors.begin(), Colors.end());
    D.insert(D.end(), Mask.begin(), Mask.end());
    return D;
}

std::vector<uint8_t> WriteFile(int Width, int Height, int BitCount, std::span<const uint8_t> Image)
{
    std::vector<uint8_t> D;
    Put16(D, 0);
    Put16(D, 1);
    Put16(D, 1);
    // ICO stores 256 as 0 in its one-byte width and height.
    D.push_back(static_cast<uint8_t>(Width >= 256 ? 0 : Width));
    D.push_back(static_cast<uint8_t>(Height >= 256 ? 0 : Height));
    D.push_back(0);
    D.push_back(0);
    // These are one colour plane, then the bit count, the image size, and an offset just past the
    // single directory entry.
    Put16(D, 1);
    Put16(D, static_cast<uint16_t>(BitCount));
    Put32(D, static_cast<uint32_t>(Image.size()));
    Put32(D, static_cast<uint32_t>(DirectoryHeaderSize + EntrySize));
    D.insert(D.end(), Image.begin(), Image.end());
    return D;
}

}  // namespace icofile
