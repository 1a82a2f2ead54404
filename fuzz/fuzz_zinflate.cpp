// Feeds one input to the inflating stream as its source, after a few bytes that choose what
// a reader does with it: reads of any size, moves forward, a restart, the size. Bad data may
// raise the decompression error and a move past the end the stream read error; nothing may
// crash, loop or read out of bounds, the bytes read after a restart are those read first,
// and the source always stands inside its data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Components/skins/files/ZInflateStream.h"
#include "fuzz/FuzzChecks.h"

namespace {
constexpr size_t Steps = 6;

// Reads up to Count bytes and appends what came.
void ReadInto(TZDecompressionStream& Unpacked, std::vector<uint8_t>& Got, int32_t Count)
{
    const size_t At = Got.size();
    Got.resize(At + size_t(Count));
    const int32_t Read = Unpacked.Read(Got.data() + At, Count);
    Check(Read >= 0 && Read <= Count);
    Got.resize(At + size_t(Read));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < Steps)
        return 0;
    // Deflate's best is 1032 bytes for one; the stream's own buffers are fixed.
    const THeapBound Bound((size_t(1) << 20) + 2 * 1032 * Size);
    TMemoryStream Source;
    Source.Write(Data + Steps, int32_t(Size - Steps));
    Source.SetPosition(0);
    try {
        TZDecompressionStream Unpacked(&Source);
        std::vector<uint8_t> First;
        for (size_t I = 0; I < Steps; ++I) {
            const uint8_t Step = Data[I];
            const int32_t Count = int32_t(Step >> 2) * 97;
            switch (Step & 3) {
            case 0: ReadInto(Unpacked, First, Count); break;
            case 1: Unpacked.Seek(Count, soCurrent); break;
            case 2: Check(Unpacked.Size() >= Unpacked.Position()); break;
            case 3: {
                // What a restart gives again is what was read before it.
                const std::vector<uint8_t> Before = First;
                const int64_t Moved = Unpacked.Position() - int64_t(Before.size());
                Unpacked.SetPosition(0);
                std::vector<uint8_t> Again;
                if (Moved == 0)
                    ReadInto(Unpacked, Again, int32_t(Before.size()));
                Check(Moved != 0 || Again == Before);
                First = Again;
                break;
            }
            }
            Check(Source.Position() >= 0 && Source.Position() <= Source.Size());
        }
    } catch (const EZDecompressionError&) {
    } catch (const EReadError&) {
    }
    return 0;
}
