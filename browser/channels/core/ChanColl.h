// Channel collections: a set of DMX channels, each with a stored level byte, and the
// active form of it that a channel view shows as its selection and that carries out the
// keypad commands. The same unit keeps the list through which collections tell the
// channel views and frames that the selection, the current level or the levels changed.
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Events.h"
#include "tarnobject/core/SConstants.h"
#include "tarnobject/core/SObjects.h"

// Channel-view messages; Obj is the collection, WParam and LParam are 0.
constexpr uint32_t OM_ChanActivate = 0x8515;
constexpr uint32_t OM_ChanSelection = 0x8516;
constexpr uint32_t OM_ChanLevel = 0x8517;
constexpr uint32_t OM_ChanRepaint = 0x8518;
constexpr uint32_t OM_ChanSet = 0x8519;
// Views subscribe to it; nobody sends it.
constexpr uint32_t OM_ChanNotice = 0x851D;
constexpr uint32_t OM_ChanReset = 0x8520;

// Command codes of OM_Command (Kind 1) that a collection handles.
constexpr uint16_t CMD_WheelLevel = 1046;
constexpr uint16_t CMD_Channel = 2001;
constexpr uint16_t CMD_Plus = 2002;
constexpr uint16_t CMD_Minus = 2003;
constexpr uint16_t CMD_Thru = 2004;
constexpr uint16_t CMD_All = 2005;
constexpr uint16_t CMD_Invert = 2006;
constexpr uint16_t CMD_AtPercent = 2007;
constexpr uint16_t CMD_LevelMinusPercent = 2040;
constexpr uint16_t CMD_LevelPlusPercent = 2041;
constexpr uint16_t CMD_Release = 3137;
constexpr uint16_t CMD_Full = 3207;
constexpr uint16_t CMD_Zero = 3208;
constexpr uint16_t CMD_ClearSelection = 10002;
constexpr uint16_t CMD_NextChannel = 10211;
constexpr uint16_t CMD_PrevChannel = 10212;
constexpr uint16_t CMD_ThruIfLevel = 10213;
constexpr uint16_t CMD_ReleaseAll = 10218;
constexpr uint16_t CMD_AtLevel = 15122;
constexpr uint16_t CMD_LevelScaleUp = 15126;
constexpr uint16_t CMD_LevelScaleDown = 15127;

// A channel-view message as the subscribed controls receive it.
struct TChanMessage : TMessage {
    TObject* Obj = nullptr;
};

struct TChanEntry {
    uint16_t Channel;
    uint8_t Level;  // the level when added or at the last level refresh: the wheel fade's base
};

using TLevelReader = std::function<uint8_t(uint16_t Channel)>;
using TLevelWriter = std::function<void(uint16_t Channel, uint8_t Level)>;

class TChanColl : public TSobject {
    TARN_CLASS(TChanColl, TSobject)
public:
    TChanColl() = default;
    explicit TChanColl(uint16_t MaxChannels);

    int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
    uint16_t MaxChannels() const { return FMaxChannels; }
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

    void SetLevelReader(TLevelReader Reader) { OnGetLevel = std::move(Reader); }
    void SetLevelWriter(TLevelWriter Writer) { OnSetLevel = std::move(Writer); }

    // "<Count> Channels".
    std::string CountText() const;

    // The field block, little-endian: FocusChannel, MaxChannels, Count, the entries
    // (channel, level) ascending, then the order of addition. A block that breaks the
    // collection's rules raises the stream's read error and leaves the collection as it was.
    void StoreFields(TSWriter& Writer);
    void LoadFields(TSReader& Reader);
    void Load(TSReader& Reader) override { LoadFields(Reader); }
    void Store(TSWriter& Writer) override { StoreFields(Writer); }

protected:
    TLevelReader OnGetLevel;
    TLevelWriter OnSetLevel;
    std::vector<TChanEntry> FEntries;

private:
    void DeleteAt(int32_t Index);
    void SetMemberBit(uint16_t Channel, bool Value);

    uint16_t FMaxChannels = 0;
    TSBits FMembers;
    std::vector<uint16_t> FOrder;
};

// The keypad entry box as the collections read it; both answer "no entry" while unset.
struct TChanKeypad {
    std::function<bool(bool Consume)> HasEntry;
    std::function<int32_t(bool Consume)> AsInteger;
};
TChanKeypad& ChanKeypad();

class TActiveColl : public TChanColl {
    TARN_CLASS(TActiveColl, TChanColl)
public:
    TActiveColl() = default;
    explicit TActiveColl(uint16_t MaxChannels) : TChanColl(MaxChannels) {}

    uint16_t Anchor() const { return FAnchor; }
    int32_t WheelPos() const { return FWheelPos; }
    uint16_t Current() const { return FCurrent; }
    uint16_t LastCommand() const { return FLastCommand; }

    // Told after every announced change of the selection (the collection's data bit 1).
    TNotifyEvent OnDataChange;

    uint8_t GetLevel(uint16_t Channel);
    void SetLevel(uint16_t Channel, uint8_t Level);
    // The level of channel c is byte c-1 of Levels; nothing past its end is read or written.
    void SetLevelArray(std::span<uint8_t> Levels) { FLevelArray = Levels; }
    std::span<uint8_t> LevelArray() const { return FLevelArray; }

    void SetSelected(uint8_t Mode, uint16_t Channel, bool Notify);
    void SetCurrent(uint16_t Channel);
    void SelectChannel(uint16_t Channel, bool Map);
    void AddChannel(uint16_t Channel, bool Map);
    void RemoveChannel(uint16_t Channel, bool Map);
    void SelectThru(uint16_t Target, bool Map, bool OnlyWithLevel);
    // Without Flags every channel with a level is selected.
    void SelectAll(const uint8_t* Flags, int32_t Len);
    void SelectFromFlags(bool Keep, int32_t Count, const uint8_t* Flags, bool OnlyWithLevel);
    void InvertSelection();
    void ClearSelection();
    void SetAllLevels(int32_t Level);
    void SetPercent(int32_t Percent);
    void StepLevels(int32_t Value, bool Scale);
    void WheelLevel(int32_t Pos);
    void RefreshLevels();
    void Release();
    void AnnounceSelection();

    virtual bool InterceptCommand(uint16_t Code, int32_t Data);
    virtual void SelectionChanged(bool Notify, bool CurrentChanged);
    virtual void SelectionChanging() {}
    virtual void LevelsChanged();
    virtual void LevelPresenceChanged() {}
    // 0 counts as valid: it stands for "no channel".
    virtual bool IsValidChannel(uint16_t Channel) { return Channel <= MaxChannels(); }
    virtual uint16_t MapChannel(uint16_t Channel) { return Channel; }
    virtual uint16_t GetMaxChannels() { return MaxChannels(); }
    virtual std::string ChannelText(uint16_t Channel);
    virtual uint16_t ChannelPosition(uint16_t Channel) { return Channel; }
    // "G" (several), "C" (one) or a blank, a blank, the current channel, " Level " and the
    // two-character level text; empty without a current channel.
    virtual std::string LevelText();
    virtual bool EditingAllowed() { return true; }

    void Dispatch(TMessage& Message) override;

private:
    void HandleCommand(TCmdMessage& Msg);
    bool RunCommand(uint16_t Code, int32_t Arg);
    void StepToNeighbour(int32_t Direction);
    void SendViewMessage(uint32_t Msg);

    std::span<uint8_t> FLevelArray;
    uint16_t FAnchor = 0;
    int32_t FWheelPos = 0;
    uint16_t FCurrent = 0;
    uint16_t FLastCommand = 0;
};

// ---- Channel-view subscriptions ----

// One control subscribed to one message number. The list owns these, not the controls.
class TNotifyobject : public TObject {
    TARN_CLASS(TNotifyobject, TObject)
public:
    TNotifyobject(TObject* AControl, uint32_t AMsgId) : Control(AControl), MsgId(AMsgId) {}
    TObject* Control;
    uint32_t MsgId;
};

class TViewcollection : public TSCollection {
    TARN_CLASS(TViewcollection, TSCollection)
public:
    using TSCollection::TSCollection;
};

void SubscribeView(TViewcollection* List, TObject* Control, std::initializer_list<uint32_t> Ids);
void UnsubscribeView(TViewcollection* List, TObject* Control);
// Delivers to every subscription of Msg present when the pass began, in list order, except
// those removed meanwhile; an exception of one control is swallowed and the pass goes on.
void DispatchViewMessage(TViewcollection* List, uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam);
void PostViewMessage(uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam);

// The program's list (limit 256, delta 256), made by InitChanColl.
extern TViewcollection* ViewSubscriptions;

// The road every collection sends its channel-view messages by; nothing is sent while it
// is unset. The program's start-up points it at the framework's view-message hook.
using TViewMessageProc = std::function<void(uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam)>;
extern TViewMessageProc ChanViewMessageHook;

// Makes ViewSubscriptions; running it again does nothing.
void InitChanColl();
