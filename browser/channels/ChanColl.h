// Channel collections: a set of DMX channels, each with a stored level byte, as a
// real-time object of the framework, and the active form of it that a channel view shows
// as its selection and that carries out the keypad commands. An announced change of the
// selection reaches the collection's subscribers in the status list as data bit DT_1; the
// channel views and frames hear of changes through the channel-view messages, which the
// collections send through the framework's view-message hook (nothing while none is
// installed). Everything here runs on the main thread.
//
//   auto* Coll = New<TActiveColl>(512);
//   TheStatusList->Subscribe(Coll, Listener, 0, DtBit(DT_1));
//   SendCmdMessage(Msg, Coll, OM_Command, 1, CMD_Channel, 12);
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "browser/channels/core/ChanMembers.h"
#include "browser/channels/core/ViewSubscriptions.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/core/SConstants.h"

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

using TLevelReader = std::function<uint8_t(uint16_t Channel)>;
using TLevelWriter = std::function<void(uint16_t Channel, uint8_t Level)>;

// No class id: a collection is stored only by calling Store and read only by Load.
class TChanColl : public TRealTime, public TChanMembers {
    TARN_CLASS(TChanColl, TRealTime)
public:
    TChanColl() = default;
    explicit TChanColl(uint16_t MaxChannels) : TChanMembers(MaxChannels) {}

    void SetLevelReader(TLevelReader Reader) { OnGetLevel = std::move(Reader); }
    void SetLevelWriter(TLevelWriter Writer) { OnSetLevel = std::move(Writer); }

    // (FK_Text, 0): "<Count> Channels"; every other field as any object answers it.
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;
    // The member block (ChanMembers.h) in place of the object's name; the object envelope
    // around it is the framework's.
    void StoreFields(TSWriter& Writer) override { StoreBlock(Writer); }
    void LoadFields(TSReader& Reader) override { LoadBlock(Reader); }

protected:
    TLevelReader OnGetLevel;
    TLevelWriter OnSetLevel;
};

class TActiveColl : public TChanColl {
    TARN_CLASS(TActiveColl, TChanColl)
public:
    TActiveColl() = default;
    explicit TActiveColl(uint16_t MaxChannels) : TChanColl(MaxChannels) {}

    uint16_t Anchor() const { return FAnchor; }
    int32_t WheelPos() const { return FWheelPos; }
    uint16_t Current() const { return FCurrent; }
    uint16_t LastCommand() const { return FLastCommand; }

    uint8_t GetLevel(uint16_t Channel);
    void SetLevel(uint16_t Channel, uint8_t Level);
    // The level of channel c is byte c-1 of Levels; nothing past its end is read or written.
    void SetLevelArray(std::span<uint8_t> Levels) { FLevelArray = Levels; }
    std::span<uint8_t> LevelArray() const { return FLevelArray; }

    // The selection operations take a channel of the collection (or 0 for none); with Map
    // a position that must pass IsValidChannel and stands for MapChannel of it. A number
    // the collection cannot hold changes nothing.
    void SetSelected(uint8_t Mode, uint16_t Channel, bool Notify);
    void SetCurrent(uint16_t Channel);
    void SelectChannel(uint16_t Channel, bool Map);
    void AddChannel(uint16_t Channel, bool Map);
    void RemoveChannel(uint16_t Channel, bool Map);
    void SelectThru(uint16_t Target, bool Map, bool OnlyWithLevel);
    // Without Flags every channel with a level is selected.
    void SelectAll(const uint8_t* Flags, int32_t Len);
    virtual void SelectFromFlags(bool Keep, int32_t Count, const uint8_t* Flags, bool OnlyWithLevel);
    void InvertSelection();
    void ClearSelection();
    void SetAllLevels(int32_t Level);
    void SetPercent(int32_t Percent);
    // Steps of any size end at the level limits.
    void StepLevels(int32_t Value, bool Scale);
    void WheelLevel(int32_t Pos);
    void RefreshLevels();
    void Release();
    void AnnounceSelection();

    virtual bool InterceptCommand(uint16_t Code, int32_t Data);
    // With Notify: the stored levels refreshed and data bit DT_1 reported to the status list.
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
    // The level commands run when this or the program-wide IsChannelEditAllowed says yes.
    virtual bool EditingAllowed() { return true; }

    void Dispatch(TMessage& Message) override;

private:
    // The channel a selection operation names, after Map; false when it is refused.
    bool TakeChannel(uint16_t& Channel, bool Map);
    void HandleCommand(TCmdMessage& Msg);
    bool RunCommand(uint16_t Code, int32_t Arg);
    bool LevelEditing();
    void StepToNeighbour(int32_t Direction);
    void SendViewMessage(uint32_t Msg);

    std::span<uint8_t> FLevelArray;
    uint16_t FAnchor = 0;
    int32_t FWheelPos = 0;
    uint16_t FCurrent = 0;
    uint16_t FLastCommand = 0;
};
