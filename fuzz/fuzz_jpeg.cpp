// Feeds one input to the JPEG reader. Bad data must raise EInvalidGraphic, never end the
// process or allocate beyond the bound for the input's size; a decoded image has the bits
// its size asks for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzChecks.h"
#include "platform/core/JpegFiles.h"

namespace {
// Huffman-coded data spends a bit at least on every 8 x 8 block of every component, and
// the blocks of all components together cover at least one 128th of the image (a component
// sampled 4 x 1 beside one sampled 1 x 4): a file the reader lets through has at most 1024
// pixels for each of its bytes. Arithmetic coding fills any image from a few bytes, so the
// target holds every input to that rate through the pixel limit.
constexpr uint64_t PixelsPerInputByte = 1024;
// Three bytes a pixel in the bitmap, with room for its row padding and libjpeg's coefficient
// buffers (two bytes a sample).
constexpr size_t BytesPerInputByte = 4 * PixelsPerInputByte;
// libjpeg's working rows follow the image's width, not its data: a few rows of each
// component for an image of the widest it takes (65500 pixels).
constexpr size_t RowSlack = size_t(8) << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const TAllocationBound Bound(Size, BytesPerInputByte, RowSlack);
    try {
        const uint64_t PixelLimit = std::min(jpegfile::MaxPixels, PixelsPerInputByte * Size);
        const bmpfile::TDib Dib = jpegfile::Decode(std::span<const uint8_t>(Data, Size), PixelLimit);
        Check(Dib.BitCount == 24 && Dib.Bits.size() == Dib.Stride() * size_t(Dib.Height));
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
