// Feeds one input to the packed skin reader. Bad data may raise the stream read error or
// the decompression error; nothing may crash or read out of bounds, every item kept holds
// no more than the format's bound, and all the reader holds at once stays within the bound
// of a whole skin (with room for a stream growing by doubling and zlib's state).
#include <cstddef>
#include <cstdint>

#include "Components/skins/files/ZInflateStream.h"
#include "Components/skins/files/skSkinPack.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const THeapBound Bound(2 * size_t(skzfile::MaxTotalUnpackedSize) + 2 * Size + (size_t(1) << 20));
    TMemoryStream Stored;
    Stored.Write(Data, int32_t(Size));
    TskSkinConvertor Convertor;
    Convertor.SetPackedData(&Stored);
    try {
        Convertor.Load();
    } catch (const EReadError&) {
    } catch (const EZDecompressionError&) {
    }
    Check(Convertor.ImageCount() == int(Convertor.Images().size()));
    int64_t Unpacked = Convertor.Options() ? Convertor.Options()->Size() : 0;
    for (const TskImageItem& Item : Convertor.Images()) {
        Check(Item.Data->Size() <= skzfile::MaxUnpackedSize && !Item.Name.empty());
        Unpacked += Item.Data->Size();
    }
    Check(Unpacked <= skzfile::MaxTotalUnpackedSize);
    Convertor.Clear();
    Check(Stored.Size() == int64_t(Size));
    return 0;
}
