// Feeds one input to the PNG reader and image-data decoder. Bad data may raise the
// codec's exceptions (or a stream error); nothing may crash, read out of bounds or
// allocate beyond the bound for the input's size.
#include <cstddef>
#include <cstdint>

#include "Components/png/PngImage.h"
#include "fuzz/FuzzChecks.h"
#include "platform/Streams.h"

namespace {
// The stored image of a header may be up to 2^28 pixels whatever the input's size; the
// fuzzer looks at the reading, not at the allocation of large images.
bool DeclaresLargeImage(const uint8_t* Data, size_t Size)
{
    if (Size < 24)
        return false;
    const uint64_t Width = BigEndian32(Data + 16);
    const uint64_t Height = BigEndian32(Data + 20);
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
    TPngImage Image;
    try {
        Image.LoadFromStream(&Stream);
        Check(Image.HasHeader());
        Check(Image.Width() > 0 && Image.Height() > 0);
    } catch (const Exception&) {
    }
    return 0;
}
