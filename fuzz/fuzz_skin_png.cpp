// Feeds one input to the skin's PNG decoding core. Bad data may raise the graphic errors
// or a stream error; nothing may crash or read out of bounds, and a decoded image has
// the bits its size asks for.
#include <cstddef>
#include <cstdint>

#include "Components/skins/skPngDecoder.h"
#include "fuzz/FuzzChecks.h"
#include "platform/Streams.h"

namespace {
// The decoder allows images of up to 2^28 pixels whatever the input's size; the fuzzer
// looks at the reading, not at the allocation of large images.
bool DeclaresLargeImage(const uint8_t* Data, size_t Size)
{
    if (Size < 24)
        return false;
    const auto Side = [&](size_t At) {
        return uint64_t(Data[At]) << 24 | uint64_t(Data[At + 1]) << 16 | uint64_t(Data[At + 2]) << 8 | Data[At + 3];
    };
    const uint64_t Width = Side(16);
    const uint64_t Height = Side(20);
    return Width * Height > (uint64_t(1) << 20);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (DeclaresLargeImage(Data, Size))
        return 0;
    TMemoryStream Stream;
    Stream.Write(Data, int32_t(Size));
    Stream.SetPosition(0);
    TSkinPngDecoder Decoder;
    try {
        Decoder.Load(&Stream);
        const bmpfile::TDib& Dib = Decoder.Dib();
        Check(Dib.Bits.size() == Dib.Stride() * size_t(Dib.Height));
    } catch (const Exception&) {
    }
    return 0;
}
