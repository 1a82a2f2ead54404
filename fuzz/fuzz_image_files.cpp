// Feeds one input to the image-file readers as a BMP file, a bitmap resource and an ICO
// file. Bad data may raise EInvalidGraphic; nothing may crash or read out of bounds, a
// bitmap that reads must write and read back the same, and the size a reader asks for
// must cover what it reads.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzChecks.h"
#include "platform/core/ImageFiles.h"

namespace {
void Bitmap(std::span<const uint8_t> Data)
{
    try {
        const bmpfile::TDib Dib = bmpfile::ReadFile(Data);
        Check(Dib.Bits.size() == Dib.Stride() * size_t(Dib.Height));
        const bmpfile::TDib Again = bmpfile::ReadFile(bmpfile::WriteFile(Dib));
        Check(Again.Bits == Dib.Bits && Again.Palette == Dib.Palette && Again.Width == Dib.Width);
        Check(bmpfile::SizeNeeded(Data) <= Data.size());
    } catch (const EInvalidGraphic&) {
    }
    try {
        bmpfile::ReadResource(Data);
    } catch (const EInvalidGraphic&) {
    }
}

void Icon(std::span<const uint8_t> Data)
{
    try {
        const size_t Size = icofile::SizeNeeded(Data);
        const std::vector<icofile::TEntry> Entries = icofile::ReadDirectory(Data);
        const icofile::TEntry& E = Entries[icofile::ChooseEntry(Entries, 32, 32)];
        const std::span<const uint8_t> Image = icofile::EntryBytes(Data, E);
        Check(Image.size() == E.Size && size_t(E.Offset) + E.Size <= Size);
    } catch (const EInvalidGraphic&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::span<const uint8_t> Bytes(Data, Size);
    Bitmap(Bytes);
    Icon(Bytes);
    return 0;
}
