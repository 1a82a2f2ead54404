/*
 * Keeps the member channels three ways at once: FEntries ascending by channel for binary search
 * and ordered storage, FOrder in the order of addition, and the FMembers bit set, where bit c-1
 * stands for channel c, for direct membership tests. Add, DeleteAt, Clear and LoadBlock change all
 * three together, so they hold the same channels. StoreBlock writes one field block and LoadBlock
 * reads it back; LoadBlock builds everything in locals and replaces the members only after every
 * check has passed.
 */
#include "browser/channels/core/ChanMembers.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

TChanMembers::TChanMembers(uint16_t MaxChannels)
{
    SetCapacity(MaxChannels);
}

void TChanMembers::SetCapacity(uint16_t Value)
{
    // Members go from the back because the entries are ascending: lowering capacity from 512 to
    // 100 with members 5, 150 and 300 removes 300, then 150, and keeps 5.
    if (Value == FMaxChannels)
        return;
    // Members above the new capacity could not be held in the arrays; they leave first.
    while (!FEntries.empty() && FEntries.back().Channel > Value)
        DeleteAt(Count() - 1);
    FMaxChannels = Value;
    FMembers.SetSize(Value);
}

// A lower-bound binary search. With entries 3, 7, 9 and Channel 8: Mid 1 (7 < 8) gives Lo 2, Mid 2
// (9 is not below 8) gives Hi 2, so Index is 2 and the result false. An empty set gives Index 0
// and false.
bool TChanMembers::Search(uint16_t Channel, int32_t& Index) const
{
    int32_t Lo = 0;
    int32_t Hi = Count();
    while (Lo < Hi) {
        const int32_t Mid = (Lo + Hi) / 2;
        if (FEntries[static_cast<size_t>(Mid)].Channel < Channel)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    Index = Lo;
    return Lo < Count() && FEntries[static_cast<size_t>(Lo)].Channel == Channel;
}

void TChanMembers::Add(uint16_t Channel, uint8_t Level)
{
    int32_t Index = 0;
    // Channel 0, channels above capacity and channels already present are ignored and leave
    // Changed as it was; otherwise Index is the insertion point that keeps the entries ascending.
    if (!InRange(Channel) || Search(Channel, Index))
        return;
    Changed = true;
    FEntries.insert(FEntries.begin() + Index, TChanEntry{Channel, Level});
    FOrder.push_back(Channel);
    SetMemberBit(Channel, true);
}

void TChanMembers::Remove(uint16_t Channel)
{
    int32_t Index = 0;
    if (Search(Channel, Index))
        DeleteAt(Index);
}

// Index must be a valid entry; its channel is always in FOrder because Add pushes it there with
// every insertion.
void TChanMembers::DeleteAt(int32_t Index)
{
    Changed = true;
    const uint16_t Channel = FEntries[static_cast<size_t>(Index)].Channel;
    FEntries.erase(FEntries.begin() + Index);
    FOrder.erase(std::find(FOrder.begin(), FOrder.end(), Channel));
    SetMemberBit(Channel, false);
}

void TChanMembers::SetMemberBit(uint16_t Channel, bool Value)
{
    FMembers.SetBit(Channel - 1, Value);
}

// InRange comes first so channel 0 and channels above capacity never reach the bit set.
bool TChanMembers::Contains(uint16_t Channel) const
{
    return InRange(Channel) && FMembers.GetBit(Channel - 1);
}

void TChanMembers::Clear()
{
    // Changed is set only when there was something to drop.
    Changed = !FEntries.empty();
    FEntries.clear();
    FOrder.clear();
    FMembers.ClearAll();
}

void TChanMembers::ForEachEntry(const std::function<void(TChanEntry&)>& Action)
{
    for (TChanEntry& E : FEntries)
        Action(E);
}

uint16_t TChanMembers::ChannelAt(int32_t Index) const
{
    // A negative index also gives 0; 0 is never a member, so it doubles as "no channel".
    if (Index < 0 || Index >= Count())
        return 0;
    return FEntries[static_cast<size_t>(Index)].Channel;
}

std::string TChanMembers::CountText() const
{
    return std::to_string(Count()) + " Channels";
}

// Sizes: two words and an integer, then 3 bytes per entry and 2 bytes per order word.
void TChanMembers::StoreBlock(TSWriter& Writer) const
{
    Writer.WriteWord(FocusChannel);
    Writer.WriteWord(FMaxChannels);
    Writer.WriteInteger(Count());
    for (const TChanEntry& E : FEntries) {
        Writer.WriteWord(E.Channel);
        Writer.WriteByte(E.Level);
    }
    for (uint16_t C : FOrder)
        Writer.WriteWord(C);
}

namespace {

[[noreturn]] void RefuseChanBlock()
{
    throw EReadError("Stream read error");
}

}  // namespace

void TChanMembers::LoadBlock(TSReader& Reader)
{
    const uint16_t Focus = Reader.ReadWord();
    const uint16_t Max = Reader.ReadWord();
    const int32_t StoredCount = Reader.ReadInteger();
    // Each member needs 5 bytes still unread (3 for its entry, 2 for its order word), so a count
    // of 4 needs 20 bytes; this is checked before anything is allocated for the count.
    if (StoredCount < 0 || StoredCount > Max || Reader.BytesLeft() < int64_t{5} * StoredCount)
        RefuseChanBlock();
    std::vector<TChanEntry> NewEntries(static_cast<size_t>(StoredCount));
    std::vector<uint16_t> NewOrder(static_cast<size_t>(StoredCount));
    for (int32_t I = 0; I < StoredCount; ++I) {
        TChanEntry& E = NewEntries[static_cast<size_t>(I)];
        E.Channel = Reader.ReadWord();
        E.Level = Reader.ReadByte();
        const bool Ascending = I == 0 || E.Channel > NewEntries[static_cast<size_t>(I - 1)].Channel;
        // Strictly ascending channels in 1..Max also rule out duplicate entries.
        if (E.Channel == 0 || E.Channel > Max || !Ascending)
            RefuseChanBlock();
    }
    std::vector<bool> Seen(Max);
    const auto EntriesEnd = NewEntries.end();
    for (int32_t I = 0; I < StoredCount; ++I) {
        const uint16_t C = Reader.ReadWord();
        const auto It = std::lower_bound(NewEntries.begin(), EntriesEnd, C,
                                         [](const TChanEntry& E, uint16_t V) { return E.Channel < V; });
        // Every order word must name a stored entry exactly once; C is checked against the entries
        // before Seen is indexed, so C-1 lies in 0..Max-1.
        if (C == 0 || It == EntriesEnd || It->Channel != C || Seen[C - 1u])
            RefuseChanBlock();
        Seen[C - 1u] = true;
        NewOrder[static_cast<size_t>(I)] = C;
    }
    // Nothing is replaced until here: a refused block throws above and leaves the set as it was.
    FocusChannel = Focus;
    FMaxChannels = Max;
    FEntries = std::move(NewEntries);
    FOrder = std::move(NewOrder);
    // The bit set is rebuilt from the loaded entries at the loaded capacity.
    FMembers.SetSize(Max);
    FMembers.ClearAll();
    for (const TChanEntry& E : FEntries)
        SetMemberBit(E.Channel, true);
}
