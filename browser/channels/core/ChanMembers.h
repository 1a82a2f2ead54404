// The member channels of a channel collection: a set of DMX channels 1..MaxChannels, each
// with a stored level byte, kept ascending and in the order they were added, with the
// field block a collection stores them in. The collection (browser/channels/ChanColl.h)
// is this set on a real-time object.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tarnobject/core/SObjects.h"

struct TChanEntry {
    uint16_t Channel;
    uint8_t Level;  // the level when added or at the last level refresh: the wheel fade's base
};

class TChanMembers {
public:
    TChanMembers() = default;
    explicit TChanMembers(uint16_t MaxChannels);

    int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
    uint16_t MaxChannels() const { return FMaxChannels; }
    // 0, or the one channel the wheel fade acts on.
    uint16_t FocusChannel = 0;
    // Membership changed since the last announcement.
    bool Changed = false;

    // Lowering the capacity drops the members above it.
    void SetCapacity(uint16_t Value);
    // Index is the first entry whose channel is not below Channel; true when equal.
    bool Search(uint16_t Channel, int32_t& Index) const;
    void Add(uint16_t Channel, uint8_t Level);
    void Remove(uint16_t Channel);
    bool Contains(uint16_t Channel) const;
    bool InRange(uint16_t Channel) const { return Channel >= 1 && Channel <= FMaxChannels; }
    void Clear();
    void ForEachEntry(const std::function<void(TChanEntry&)>& Action);
    // 0 when Index is not below Count.
    uint16_t ChannelAt(int32_t Index) const;
    std::span<const TChanEntry> Entries() const { return FEntries; }
    std::span<const uint16_t> Order() const { return FOrder; }

    // "<Count> Channels".
    std::string CountText() const;

    // The field block, little-endian: FocusChannel, MaxChannels, Count, the entries
    // (channel, level) ascending, then the order of addition. A block that breaks the
    // set's rules raises the stream's read error and leaves the set as it was.
    void StoreBlock(TSWriter& Writer) const;
    void LoadBlock(TSReader& Reader);

private:
    void DeleteAt(int32_t Index);
    void SetMemberBit(uint16_t Channel, bool Value);

    uint16_t FMaxChannels = 0;
    TSBits FMembers;
    std::vector<TChanEntry> FEntries;
    std::vector<uint16_t> FOrder;
};
