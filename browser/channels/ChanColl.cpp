/*
 * Implements the channel collection's count text and the active collection's levels, selection and
 * keypad commands. A level is read from the reader hook if one is set, else from the attached
 * level array, else from the entry stored with a selected channel; writes go to the writer hook or
 * to the array. Commands arrive as OM_Command kind 1 messages, run through RunCommand and, when
 * taken, are recorded and handed to CommandHandled. Selection changes funnel into SetCurrent and
 * SelectionChanged, which re-read the stored levels and report DT_1, and each level operation is
 * first offered to InterceptCommand.
 */
#include "browser/channels/ChanColl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "browser/InputBox.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/core/DmxText.h"

// ---- TChanColl ----

std::string TChanColl::GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    // Only id 0 of FK_Text is the count text; other FK_Text ids go to the inherited answer.
    if (FieldKind == FK_Text && FieldId == 0)
        return CountText();
    return inherited::GetFieldText(FieldKind, FieldId, Index, Number);
}

// ---- TActiveColl ----

namespace {

// Round(V x Mul / Div), halves to the even neighbour, for the non-negative values of levels.
// A double holds every product of a level and a 32-bit step exactly enough to round.
int64_t RoundedLevelQuotient(int32_t V, int64_t Mul, int32_t Div)
{
    // Example: V 50, Mul 255, Div 100 gives 127.5, which nearbyint rounds to 128 under the default
    // rounding mode; V 30 gives 76.5, rounded to 76.
    return static_cast<int64_t>(std::nearbyint(static_cast<double>(V) * static_cast<double>(Mul) / Div));
}

// A keypad number as a channel, level or percentage: 16 bits at most. One beyond them
// names nothing; its low bits would name another channel.
bool IsWordNumber(int32_t N)
{
    return N >= 0 && N <= UINT16_MAX;
}

// The commands that read their argument as such a number.
bool TakesWordNumber(uint16_t Code)
{
    switch (Code) {
    case CMD_Channel:
    case CMD_Plus:
    case CMD_Minus:
    case CMD_Thru:
    case CMD_ThruIfLevel:
    case CMD_AtPercent:
    case CMD_AtLevel:
    case CMD_LevelMinusPercent:
    case CMD_LevelPlusPercent:
    case CMD_LevelScaleUp:
    case CMD_LevelScaleDown: return true;
    default: return false;
    }
}

}  // namespace

uint8_t TActiveColl::GetLevel(uint16_t Channel)
{
    // A channel that InRange refuses reads 0 before any hook or array is consulted.
    if (!InRange(Channel))
        return 0;
    if (OnGetLevel)
        return OnGetLevel(Channel);
    // With an array attached, a channel past its end reads 0 even when it is selected with a
    // stored level; for example, with a 256-byte array channel 300 reads 0.
    if (!FLevelArray.empty())
        return Channel <= FLevelArray.size() ? FLevelArray[Channel - 1u] : 0;
    int32_t Index = 0;
    // Without a hook or an array, the level stored in the selection entry is used, so an
    // unselected channel reads 0.
    if (Search(Channel, Index))
        return Entries()[static_cast<size_t>(Index)].Level;
    return 0;
}

void TActiveColl::SetLevel(uint16_t Channel, uint8_t Level)
{
    if (!InRange(Channel))
        return;
    // The old level is read before the write so that a crossing of zero can be detected.
    const uint8_t Old = GetLevel(Channel);
    // Without a writer hook, nothing is stored when no array is attached or when the channel lies
    // beyond its end.
    if (OnSetLevel)
        OnSetLevel(Channel, Level);
    else if (Channel <= FLevelArray.size())
        FLevelArray[Channel - 1u] = Level;
    // Fires only when the level crosses zero: 0 to 40 fires, 40 to 90 does not.
    if ((Old == 0) != (Level == 0))
        LevelPresenceChanged();
}

void TActiveColl::SetSelected(uint8_t Mode, uint16_t Channel, bool Notify)
{
    if (!InRange(Channel))
        return;
    // Mode 1 adds the channel with its current level, Mode 0 removes it only when it is selected,
    // and any other mode changes nothing.
    if (Mode == 1) {
        Add(Channel, GetLevel(Channel));
        if (Notify)
            SetCurrent(Channel);
    } else if (Mode == 0 && Contains(Channel)) {
        Remove(Channel);
        if (!Notify)
            return;
        // Removing the current channel clears both current and anchor through SetCurrent(0);
        // removing any other channel only announces the selection.
        if (Channel == FCurrent)
            SetCurrent(0);
        else
            SelectionChanged(true, false);
    }
}

void TActiveColl::SetCurrent(uint16_t Channel)
{
    // 0 is accepted and clears the current channel.
    if (Channel > MaxChannels())
        return;
    // Current and anchor move together when either differs, and SelectionChanged is told that the
    // current channel changed; when both already match, an announcement is made only if Changed is
    // set.
    if (Channel != FCurrent || Channel != FAnchor) {
        FCurrent = Channel;
        FAnchor = Channel;
        SelectionChanged(true, true);
    } else if (Changed) {
        SelectionChanged(true, false);
    }
}

// The second flag is not read. SelectionChanging runs even without Notify; with Notify the stored
// levels are re-read, Changed is cleared and DT_1 is added to the data changes.
void TActiveColl::SelectionChanged(bool Notify, bool)
{
    SelectionChanging();
    if (!Notify)
        return;
    RefreshLevels();
    Changed = false;
    AddDataChanges(DtBit(DT_1));
}

void TActiveColl::LevelsChanged()
{
    SendViewMessage(OM_ChanRepaint);
}

bool TActiveColl::InterceptCommand(uint16_t, int32_t)
{
    return false;
}

std::string TActiveColl::ChannelText(uint16_t Channel)
{
    return std::to_string(Channel);
}

std::string TActiveColl::LevelText()
{
    if (FCurrent == 0)
        return std::string();
    const char* Kind = Count() >= 2 ? "G" : Count() == 1 ? "C" : " ";
    // For example, three selected channels with current channel 12 give "G 12 Level " followed by
    // that level's entry in the level text table.
    return std::string(Kind) + " " + ChannelText(FCurrent) + " Level " + ::LevelText[GetLevel(FCurrent)].data();
}

bool TActiveColl::TakeChannel(uint16_t& Channel, bool Map)
{
    // Without Map the number is the channel itself, bounded only by MaxChannels; with Map it must
    // pass IsValidChannel and is replaced by its mapping.
    if (!Map)
        return Channel <= MaxChannels();
    if (!IsValidChannel(Channel))
        return false;
    Channel = MapChannel(Channel);
    return true;
}

void TActiveColl::SelectChannel(uint16_t Channel, bool Map)
{
    if (!TakeChannel(Channel, Map))
        return;
    // Clearing first leaves the named channel as the only selected one.
    Clear();
    SetSelected(1, Channel, true);
    // Forgetting the current channel makes SetCurrent announce even an unchanged one.
    FCurrent = 0;
    SetCurrent(Channel);
}

void TActiveColl::AddChannel(uint16_t Channel, bool Map)
{
    if (!TakeChannel(Channel, Map))
        return;
    SetSelected(1, Channel, true);
    SetCurrent(Channel);
}

void TActiveColl::RemoveChannel(uint16_t Channel, bool Map)
{
    if (!TakeChannel(Channel, Map))
        return;
    // The removed channel becomes the anchor for a following Thru, even though it is no longer
    // selected.
    FAnchor = Channel;
    SetSelected(0, Channel, true);
    SelectionChanged(true, false);
}

void TActiveColl::SelectThru(uint16_t Target, bool Map, bool OnlyWithLevel)
{
    uint16_t EndChannel = Target;
    if (!TakeChannel(EndChannel, Map))
        return;
    // E is the target's position: with Map, Target already is a position; without Map, the channel
    // is converted to its position.
    const uint16_t E = Map ? Target : ChannelPosition(Target);
    // Without an anchor there is no range to fill.
    if (FAnchor == 0)
        return;
    // The anchor's own state decides the whole range: a selected anchor selects each channel up to
    // the target, and an unselected one deselects them.
    const bool S = Contains(FAnchor);
    const int32_t A = ChannelPosition(FAnchor);
    auto Apply = [&](int32_t P) {
        const uint16_t Position = static_cast<uint16_t>(P);
        if (!IsValidChannel(Position))
            return;
        const uint16_t C = MapChannel(Position);
        // With OnlyWithLevel, only channels with a level above 0 take a selected anchor's state;
        // the others are deselected.
        const bool State = OnlyWithLevel ? S && GetLevel(C) > 0 : S;
        SetSelected(State ? 1 : 0, C, false);
    };
    // Going up, the anchor itself is skipped unless OnlyWithLevel is set; going down it is always
    // skipped. Example: anchor 5 and target 8 apply 6, 7 and 8, or 5 to 8 with OnlyWithLevel.
    // Equal positions apply nothing.
    if (A < E) {
        for (int32_t P = OnlyWithLevel ? A : A + 1; P <= E; ++P)
            Apply(P);
    } else if (A > E) {
        for (int32_t P = A - 1; P >= E; --P)
            Apply(P);
    }
    // The end channel becomes both current and anchor, so the next Thru starts from it.
    SetCurrent(EndChannel);
}

void TActiveColl::SelectAll(const uint8_t* Flags, int32_t Len)
{
    Clear();
    uint16_t Last = 0;
    if (Flags) {
        // Flags are read only up to MaxChannels; byte I-1 stands for channel I.
        const int32_t N = std::min<int32_t>(Len, MaxChannels());
        for (int32_t I = 1; I <= N; ++I) {
            if (Flags[I - 1] != 0) {
                SetSelected(1, static_cast<uint16_t>(I), false);
                Last = static_cast<uint16_t>(I);
            }
        }
    } else {
        for (int32_t I = 1; I <= MaxChannels(); ++I) {
            if (GetLevel(static_cast<uint16_t>(I)) > 0) {
                SetSelected(1, static_cast<uint16_t>(I), false);
                Last = static_cast<uint16_t>(I);
            }
        }
    }
    // The highest selected channel becomes current; with none selected, the current channel
    // becomes 0.
    SetCurrent(Last);
    SelectionChanged(true, false);
}

void TActiveColl::SelectFromFlags(bool Keep, int32_t N, const uint8_t* Flags, bool OnlyWithLevel)
{
    if (!Keep)
        Clear();
    uint16_t Last = 0;
    // Add may refuse a channel, so Last is set only when Contains confirms it was taken.
    for (int32_t I = 1; Flags && I <= N; ++I) {
        const uint16_t C = static_cast<uint16_t>(I);
        if (Flags[I - 1] != 0 && (!OnlyWithLevel || GetLevel(C) > 0)) {
            Add(C, GetLevel(C));
            if (Contains(C))
                Last = C;
        }
    }
    SetCurrent(Last);
    SelectionChanged(true, false);
}

void TActiveColl::InvertSelection()
{
    uint16_t Last = 0;
    // Every selected channel is removed, but an unselected channel is added only when it has a
    // level. Last is the highest newly added channel, so the current channel becomes 0 when the
    // inversion only removed channels.
    for (int32_t I = 1; I <= MaxChannels(); ++I) {
        const uint16_t C = static_cast<uint16_t>(I);
        if (Contains(C)) {
            Remove(C);
        } else if (GetLevel(C) > 0) {
            Add(C, GetLevel(C));
            Last = C;
        }
    }
    SetCurrent(Last);
    SelectionChanged(true, false);
}

void TActiveColl::ClearSelection()
{
    Clear();
    SelectionChanged(true, false);
}

void TActiveColl::SetAllLevels(int32_t Level)
{
    // An empty selection or a level outside 0..255 changes nothing.
    if (Count() == 0 || Level < 0 || Level > 255)
        return;
    // Code 6 is offered to InterceptCommand first; when it is intercepted, only the stored levels
    // are refreshed.
    if (!InterceptCommand(6, Level)) {
        for (const TChanEntry& E : Entries())
            SetLevel(E.Channel, static_cast<uint8_t>(Level));
        LevelsChanged();
    }
    RefreshLevels();
}

void TActiveColl::SetPercent(int32_t Percent)
{
    // Example: 50 percent gives round(127.5) = 128, and 100 percent gives 255.
    if (Percent >= 0 && Percent <= 100)
        SetAllLevels(static_cast<int32_t>(RoundedLevelQuotient(Percent, 255, 100)));
}

void TActiveColl::StepLevels(int32_t Value, bool Scale)
{
    if (Count() == 0)
        return;
    // Codes 8 (scale) and 7 (percent step) are offered to InterceptCommand the same way.
    if (!InterceptCommand(Scale ? 8 : 7, Value)) {
        for (const TChanEntry& E : Entries()) {
            const int32_t L = GetLevel(E.Channel);
            int64_t New = 0;
            if (Scale) {
                // Scaling multiplies by (100 + Value) / 100: level 200 with Value -25 gives 150,
                // and with Value 50 gives 300, which the clamp below holds to 255.
                New = RoundedLevelQuotient(L, int64_t{100} + Value, 100);
            } else {
                // The level is converted to its percent, Value is added and the sum is held to
                // 0..100, and the result is converted back to a byte through the table.
                const int64_t P = PercentOfByte[static_cast<size_t>(L)];
                New = ByteOfPercent[static_cast<size_t>(std::clamp<int64_t>(P + Value, 0, 100))];
            }
            SetLevel(E.Channel, static_cast<uint8_t>(std::clamp<int64_t>(New, 0, 255)));
        }
        LevelsChanged();
    }
    RefreshLevels();
}

void TActiveColl::WheelLevel(int32_t Pos)
{
    if (Count() == 0)
        return;
    // Pos is the total wheel offset since the last refresh, held to -255..255; an unchanged offset
    // does nothing.
    Pos = std::clamp(Pos, -255, 255);
    if (Pos == FWheelPos)
        return;
    FWheelPos = Pos;
    if (!InterceptCommand(1, FWheelPos)) {
        const int32_t S = std::abs(Pos) + 1;
        for (const TChanEntry& E : Entries()) {
            // A nonzero FocusChannel limits the wheel to that single channel.
            if (FocusChannel != 0 && E.Channel != FocusChannel)
                continue;
            const int32_t B = E.Level;
            // Levels are computed from E.Level, the level stored at the last refresh, so
            // successive offsets do not compound. Example: B 100 with Pos 127 gives S 128 and 100
            // + 155 * 128 / 256 = 177; Pos -127 gives 100 - 50 = 50.
            const int32_t New = Pos > 0 ? B + (255 - B) * S / 256 : B - B * S / 256;
            SetLevel(E.Channel, static_cast<uint8_t>(New));
        }
        LevelsChanged();
    }
    SendViewMessage(OM_ChanLevel);
}

void TActiveColl::RefreshLevels()
{
    ForEachEntry([this](TChanEntry& E) { E.Level = GetLevel(E.Channel); });
    // Resetting the offset makes the refreshed levels the new base for later wheel steps.
    FWheelPos = 0;
    SendViewMessage(OM_ChanLevel);
}

void TActiveColl::Release()
{
    if (Count() == 0)
        return;
    // Unless code 9 is intercepted, every channel up to MaxChannels is set to 0, not only the
    // selected ones; the selection is emptied either way.
    if (!InterceptCommand(9, 0)) {
        for (int32_t I = 1; I <= MaxChannels(); ++I)
            SetLevel(static_cast<uint16_t>(I), 0);
    }
    SetCurrent(0);
    Clear();
    LevelsChanged();
    SelectionChanged(true, false);
}

void TActiveColl::AnnounceSelection()
{
    SelectionChanged(true, true);
    SendViewMessage(OM_ChanSelection);
}

void TActiveColl::StepToNeighbour(int32_t Direction)
{
    // The search starts one position away from the current channel and moves in Direction past
    // positions that IsValidChannel refuses.
    uint16_t P = static_cast<uint16_t>(ChannelPosition(FCurrent) + Direction);
    if (Direction > 0) {
        while (!IsValidChannel(P) && P < GetMaxChannels())
            ++P;
    } else {
        while (!IsValidChannel(P) && P > 0)
            --P;
    }
    // Past the highest channel there is nothing to step to: the selection stays.
    if (!IsValidChannel(P))
        return;
    // The position found is mapped to its channel and selected alone.
    SelectChannel(P, true);
}

void TActiveColl::Dispatch(TMessage& Message)
{
    // Command messages of any other kind are consumed here and never reach the inherited dispatch.
    if (Message.Msg == OM_Command) {
        auto& Cmd = static_cast<TCmdMessage&>(Message);
        if (Cmd.Kind == 1)
            HandleCommand(Cmd);
        return;
    }
    inherited::Dispatch(Message);
}

void TActiveColl::HandleCommand(TCmdMessage& Msg)
{
    // A code that RunCommand does not take is neither recorded nor handed to CommandHandled.
    if (!RunCommand(Msg.Code, Msg.Arg))
        return;
    FLastCommand = Msg.Code;
    CommandHandled(this, Msg);
}

bool TActiveColl::RunCommand(uint16_t Code, int32_t Arg)
{
    // Taken, but nothing changes: see IsWordNumber.
    if (TakesWordNumber(Code) && !IsWordNumber(Arg))
        return true;
    // Every argument but the wheel's signed step is that 16-bit number.
    const uint16_t N = static_cast<uint16_t>(Arg);
    switch (Code) {
    case CMD_WheelLevel:
        // When the input holds an entry, a valid typed channel is selected first; the wheel offset
        // then grows by Arg.
        if (LevelEditing()) {
            if (InputHasEntry(true)) {
                const int32_t Typed = InputAsInteger(false);
                if (IsWordNumber(Typed) && IsValidChannel(static_cast<uint16_t>(Typed)))
                    SelectChannel(static_cast<uint16_t>(Typed), true);
            }
            // Summed in 64 bits: a huge step must end at the limit, not wrap past it.
            WheelLevel(static_cast<int32_t>(std::clamp<int64_t>(int64_t{FWheelPos} + Arg, -255, 255)));
        }
        return true;
    case CMD_Channel: SelectChannel(N, true); return true;
    case CMD_Plus: AddChannel(N, true); return true;
    case CMD_Minus: RemoveChannel(N, true); return true;
    case CMD_Thru: SelectThru(N, true, false); return true;
    case CMD_ThruIfLevel: SelectThru(N, true, true); return true;
    case CMD_All: SelectAll(nullptr, 0); return true;
    case CMD_Invert: InvertSelection(); return true;
    case CMD_ClearSelection: ClearSelection(); return true;
    case CMD_NextChannel: StepToNeighbour(1); return true;
    case CMD_PrevChannel: StepToNeighbour(-1); return true;
    // The level commands change levels only while LevelEditing allows it, but they are reported as
    // taken either way.
    case CMD_AtPercent:
        if (LevelEditing())
            SetPercent(N);
        return true;
    case CMD_LevelMinusPercent:
        // N is at most 65535, so -N fits in int32 and StepLevels clamps the result.
        if (LevelEditing())
            StepLevels(-N, false);
        return true;
    case CMD_LevelPlusPercent:
        if (LevelEditing())
            StepLevels(N, false);
        return true;
    case CMD_Release:
    case CMD_ReleaseAll:
        if (LevelEditing())
            Release();
        return true;
    case CMD_Full:
        if (LevelEditing())
            SetPercent(100);
        return true;
    case CMD_Zero:
        if (LevelEditing())
            SetAllLevels(0);
        return true;
    case CMD_AtLevel:
        if (LevelEditing())
            SetAllLevels(N);
        return true;
    case CMD_LevelScaleUp:
        if (LevelEditing())
            StepLevels(N, true);
        return true;
    case CMD_LevelScaleDown:
        if (LevelEditing())
            StepLevels(-N, true);
        return true;
    // Any other code is not taken, so it is neither recorded nor reported.
    default: return false;
    }
}

bool TActiveColl::LevelEditing()
{
    return EditingAllowed() || IsChannelEditAllowed;
}

void TActiveColl::SendViewMessage(uint32_t Msg)
{
    ObjectBrowserService().ViewMessage(Msg, this, 0, 0);
}
