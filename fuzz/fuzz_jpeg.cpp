// Feeds one input to the JPEG reader. Bad data must raise EInvalidGraphic, never end the
// process; whatever the input, the reader never holds more than its memory cap (and a little
// for libjpeg's rows and tables) nor works much longer than the largest image it takes needs;
// a decoded image has the bits its size asks for.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>

#include "fuzz/FuzzChecks.h"
#include "platform/core/JpegFiles.h"

namespace {
// libjpeg's working rows follow the image's width, not its data: a few rows of each
// component for an image of the widest it takes (65500 pixels), and its tables.
constexpr size_t RowSlack = size_t(8) << 20;
// The largest image under the memory cap, each component in the most scans taken, decodes
// in about three seconds of one core. Processor time, so that fuzzers running side by side
// do not count each other's.
constexpr double MaxProcessorSeconds = 10;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const THeapBound Bound(jpegfile::MaxMemory + RowSlack);
    const std::clock_t Start = std::clock();
    try {
        const bmpfile::TDib Dib = jpegfile::Decode(std::span<const uint8_t>(Data, Size));
        Check(Dib.BitCount == 24 && Dib.Bits.size() == Dib.Stride() * size_t(Dib.Height));
    } catch (const EInvalidGraphic&) {
    }
    Check(double(std::clock() - Start) / CLOCKS_PER_SEC <= MaxProcessorSeconds);
    return 0;
}
