// Feeds one input to the PNG reader and image-data decoder. Bad data may raise the
// codec's exceptions (or a stream error); nothing may crash, read out of bounds or
// allocate beyond the bound for the input's size.
#include <cstddef>
#include <cstdint>

#include "Components/png/core/PngImage.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/PngFuzzGuard.h"
#include "platform/core/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const TAllocationBound Bound(Size, PngBytesPerInputByte);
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
