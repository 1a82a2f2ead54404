// Loads arbitrary bytes as the member block of a channel collection. A hostile block may
// raise the stream's read error and then leaves the members as they were; it must never
// crash or make an allocation out of proportion to its size. What loads keeps the
// members' rules and writes back the same bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "browser/channels/core/ChanMembers.h"
#include "fuzz/FuzzChecks.h"
#include "platform/core/Streams.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

std::vector<uint8_t> StoredBlock(const TChanMembers& Coll)
{
    TOwned<TMemoryStream> Stream(New<TMemoryStream>());
    {
        TOwned<TSWriter> Writer(New<TSWriter>(Stream.get(), FilerBufSize, 0, StreamVersion));
        Writer->SetKeepStream(true);
        Coll.StoreBlock(*Writer);
        Writer->Flush();
    }
    return std::vector<uint8_t>(Stream->Memory(), Stream->Memory() + Stream->Size());
}

bool KeepsItsRules(const TChanMembers& Coll)
{
    const auto Entries = Coll.Entries();
    for (size_t I = 0; I < Entries.size(); ++I) {
        if (!Coll.InRange(Entries[I].Channel) || !Coll.Contains(Entries[I].Channel))
            return false;
        if (I > 0 && Entries[I].Channel <= Entries[I - 1].Channel)
            return false;
    }
    for (uint16_t C : Coll.Order()) {
        if (!Coll.Contains(C))
            return false;
    }
    return Coll.Order().size() == Entries.size() && Coll.Count() <= Coll.MaxChannels();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TAllocationBound Bound(Size);
    TChanMembers Coll(3);
    Coll.Add(2, 9);
    const std::vector<uint8_t> Before = StoredBlock(Coll);

    auto* Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Data, static_cast<int32_t>(Size));
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream, FilerBufSize, 0, StreamVersion));
    try {
        Coll.LoadBlock(*Reader);
    } catch (const EReadError&) {
        Check(StoredBlock(Coll) == Before);
        return 0;
    }
    Check(KeepsItsRules(Coll));
    const std::vector<uint8_t> After = StoredBlock(Coll);
    Check(After.size() <= Size && std::equal(After.begin(), After.end(), Data));
    return 0;
}
