// Arbitrary bytes as a peer's stream of update records, walked as the network objects walk
// it: a record whose target id is odd is taken and its body read as a connection reads its
// fields (a long string and a word), a target id divisible by three makes the taker raise
// after one byte, and every other record is left to its end position. The walk is run
// guarded and unguarded; only the unguarded walk may raise. It must always end, never go
// back to a record it has read (so it shows fewer records than the stream has bytes), and
// never allocate out of proportion.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "fuzz/FuzzChecks.h"
#include "platform/core/Streams.h"
#include "tarnnet/core/UpdateRecords.h"
#include "tarnobject/core/SObjects.h"

namespace {

void Walk(const uint8_t* Data, size_t Size, bool Guarded)
{
    auto* Stream = New<TMemoryStream>();
    if (Size > 0)
        Stream->WriteBuffer(Data, static_cast<int32_t>(Size));
    Stream->SetPosition(0);
    std::unique_ptr<TSReader, TObjectDeleter> Reader(
        New<TSReader>(Stream, FilerBufSize, UpdateRecord::DataSubVersion, StreamVersion));
    Reader->SetNetFlag(true);

    int64_t LastStart = -1;
    size_t Records = 0;
    auto Take = [&](const TUpdateRecordHeader& Header, TSReader& R) {
        const int64_t Start = R.GetPos() - UpdateRecord::HeaderSize;
        Check(Start > LastStart);
        LastStart = Start;
        ++Records;
        Check(Records <= Size);
        if (Header.TargetId % 3 == 0) {
            R.ReadByte();
            throw std::runtime_error("broken body");
        }
        if ((Header.TargetId & 1) == 0)
            return false;
        R.ReadLongStr();
        R.ReadWord();
        return true;
    };
    try {
        WalkUpdateRecords(*Reader, Take, Guarded);
    } catch (const std::exception&) {
        // Only the unguarded walk lets a taker's failure through.
        Check(!Guarded);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const TAllocationBound Bound(Size);
    Walk(Data, Size, true);
    Walk(Data, Size, false);
    return 0;
}
