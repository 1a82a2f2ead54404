// Feeds one input to the JPEG reader. Bad data must raise EInvalidGraphic, never end the
// process; a decoded image has the bits its size asks for.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzChecks.h"
#include "platform/core/JpegFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    try {
        const bmpfile::TDib Dib = jpegfile::Decode(std::span<const uint8_t>(Data, Size));
        Check(Dib.BitCount == 24 && Dib.Bits.size() == Dib.Stride() * size_t(Dib.Height));
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
