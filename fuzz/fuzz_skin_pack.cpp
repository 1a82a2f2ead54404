// Feeds one input to the packed skin reader. Bad data may raise the stream read error or
// the decompression error; nothing may crash or read out of bounds, and every item kept
// holds no more than the format's bound.
#include <cstddef>
#include <cstdint>

#include "Components/skins/files/ZInflateStream.h"
#include "Components/skins/files/skSkinPack.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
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
    for (const TskImageItem& Item : Convertor.Images())
        Check(Item.Data->Size() <= skzfile::MaxUnpackedSize && !Item.Name.empty());
    Convertor.Clear();
    Check(Stored.Size() == int64_t(Size));
    return 0;
}
