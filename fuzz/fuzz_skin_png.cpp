// Feeds one input to the skin's PNG decoding core. Bad data may raise the graphic errors
// or a stream error; nothing may crash, read out of bounds or allocate beyond the bound
// for the input's size, and a decoded image has the size its header declares and the bits
// that size asks for.
#include <cstddef>
#include <cstdint>

#include "Components/skins/files/skPngDecoder.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/PngFuzzGuard.h"
#include "platform/core/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const TAllocationBound Bound(Size, PngBytesPerInputByte);
    TMemoryStream Stream;
    Stream.Write(Data, int32_t(Size));
    Stream.SetPosition(0);
    TSkinPngDecoder Decoder;
    try {
        Decoder.Load(&Stream);
        const bmpfile::TDib& Dib = Decoder.Dib();
        Check(Dib.Width == int32_t(Decoder.Properties().Width) && Dib.Height == int32_t(Decoder.Properties().Height));
        Check(Dib.Bits.size() == Dib.Stride() * size_t(Dib.Height));
    } catch (const Exception&) {
    }
    return 0;
}
