/*
 * Keeps a channel selection three ways in step: entries sorted by channel with their levels, a
 * list of the channels in the order they were added, and a membership bit per channel (bit c - 1
 * for channel c). TActiveColl adds on top of this: levels read and written through callbacks, a
 * level array or the stored entries; the selection commands (one channel, plus, minus, thru, all,
 * invert); level commands; and a dispatcher from command codes to them. Each selection change ends
 * in SelectionChanged, which refreshes the entries' levels and fires OnDataChange. Subscriptions
 * pair a control with one message id, and a dispatch pass runs over a snapshot of them that
 * unsubscribing during the pass keeps up to date.
 */
#include "browser/channels/core/ChanColl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Exceptions.h"
#include "tarnobject/core/DmxText.h"

// ---- TChanColl ----

TChanColl::TChanColl(uint16_t MaxChannels)
{
    SetCapacity(MaxChannels);
}

void TChanColl::SetCapacity(uint16_t Value)
{
    if (Value == FMaxChannels)
        return;
    // Members above the new capacity could not be held in the arrays; they leave first.
    while (!FEntries.empty() && FEntries.back().Channel > Value)
        DeleteAt(Count() - 1);
    FMaxChannels = Value;
    // Resized only after the removals, so no set bit lies beyond the new size.
    FMembers.SetSize(Value);
}

bool TChanColl::Search(uint16_t Channel, int32_t& Index) const
{
    // Lower-bound search; Index gets the insertion point either way. Over 2, 5, 9, searching 6
    // ends at Index 2 and answers false; searching 5 answers true at Index 1.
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

void TChanColl::Add(uint16_t Channel, uint8_t Level)
{
    int32_t Index = 0;
    // Channels InRange rejects and channels already present are ignored, and Changed stays as it
    // was.
    if (!InRange(Channel) || Search(Channel, Index))
        return;
    Changed = true;
    // Inserting at the search point keeps the entries ascending; FOrder only ever appends.
    FEntries.insert(FEntries.begin() + Index, TChanEntry{Channel, Level});
    FOrder.push_back(Channel);
    SetMemberBit(Channel, true);
}

void TChanColl::Remove(uint16_t Channel)
{
    int32_t Index = 0;
    if (Search(Channel, Index))
        DeleteAt(Index);
}

void TChanColl::DeleteAt(int32_t Index)
{
    Changed = true;
    const uint16_t Channel = FEntries[static_cast<size_t>(Index)].Channel;
    FEntries.erase(FEntries.begin() + Index);
    // Every entry's channel is in FOrder, which is what lets find succeed here.
    FOrder.erase(std::find(FOrder.begin(), FOrder.end(), Channel));
    SetMemberBit(Channel, false);
}

void TChanColl::SetMemberBit(uint16_t Channel, bool Value)
{
    FMembers.SetBit(Channel - 1, Value);
}

bool TChanColl::Contains(uint16_t Channel) const
{
    return InRange(Channel) && FMembers.GetBit(Channel - 1);
}

void TChanColl::Clear()
{
    // Overwrites Changed, so clearing an empty collection also drops a pending true.
    Changed = !FEntries.empty();
    FEntries.clear();
    FOrder.clear();
    FMembers.ClearAll();
}

void TChanColl::ForEachEntry(const std::function<void(TChanEntry&)>& Action)
{
    for (TChanEntry& E : FEntries)
        Action(E);
}

uint16_t TChanColl::ChannelAt(int32_t Index) const
{
    // An index outside the entries gives 0, a channel LoadFields never admits.
    if (Index < 0 || Index >= Count())
        return 0;
    return FEntries[static_cast<size_t>(Index)].Channel;
}

std::string TChanColl::CountText() const
{
    return std::to_string(Count()) + " Channels";
}

void TChanColl::StoreFields(TSWriter& Writer)
{
    // Layout: focus word, capacity word, count, then count pairs (channel word, level byte) in
    // ascending order, then count words of addition order; LoadFields reads the same.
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

void TChanColl::LoadFields(TSReader& Reader)
{
    const uint16_t Focus = Reader.ReadWord();
    const uint16_t Max = Reader.ReadWord();
    const int32_t StoredCount = Reader.ReadInteger();
    // Each channel takes at least five bytes (three in the entries, two in the order), so 100
    // channels need 500 bytes left; the 64-bit product cannot overflow. More channels than the
    // capacity cannot all be distinct.
    if (StoredCount < 0 || StoredCount > Max || Reader.BytesLeft() < int64_t{5} * StoredCount)
        RefuseChanBlock();
    // Everything is read into locals first, so a refused stream leaves this collection untouched.
    std::vector<TChanEntry> NewEntries(static_cast<size_t>(StoredCount));
    std::vector<uint16_t> NewOrder(static_cast<size_t>(StoredCount));
    for (int32_t I = 0; I < StoredCount; ++I) {
        TChanEntry& E = NewEntries[static_cast<size_t>(I)];
        E.Channel = Reader.ReadWord();
        E.Level = Reader.ReadByte();
        // Strictly ascending means no duplicates, and Search can rely on the order.
        const bool Ascending = I == 0 || E.Channel > NewEntries[static_cast<size_t>(I - 1)].Channel;
        if (E.Channel == 0 || E.Channel > Max || !Ascending)
            RefuseChanBlock();
    }
    std::vector<bool> Seen(Max);
    const auto EntriesEnd = NewEntries.end();
    for (int32_t I = 0; I < StoredCount; ++I) {
        const uint16_t C = Reader.ReadWord();
        const auto It = std::lower_bound(NewEntries.begin(), EntriesEnd, C,
                                         [](const TChanEntry& E, uint16_t V) { return E.Channel < V; });
        // The conditions run left to right, so Seen is indexed only for a C found among the
        // entries, which are all at most Max; each stored channel must appear in the order exactly
        // once.
        if (C == 0 || It == EntriesEnd || It->Channel != C || Seen[C - 1u])
            RefuseChanBlock();
        Seen[C - 1u] = true;
        NewOrder[static_cast<size_t>(I)] = C;
    }
    // Committed only after every check has passed.
    FocusChannel = Focus;
    FMaxChannels = Max;
    FEntries = std::move(NewEntries);
    FOrder = std::move(NewOrder);
    FMembers.SetSize(Max);
    FMembers.ClearAll();
    for (const TChanEntry& E : FEntries)
        SetMemberBit(E.Channel, true);
}

// ---- TActiveColl ----

TChanKeypad& ChanKeypad()
{
    // One keypad for the program, created on first use.
    static TChanKeypad Keypad;
    return Keypad;
}

namespace {

// Round(V x Mul / Div), halves to the even neighbour, for the non-negative values of levels.
int32_t RoundedLevelQuotient(int32_t V, int32_t Mul, int32_t Div)
{
    // nearbyint in the default rounding mode sends halves to even: 50 x 255 / 100 = 127.5 gives
    // 128, and 10 x 255 / 100 = 25.5 gives 26.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(V) * Mul / Div));
}

}  // namespace

uint8_t TActiveColl::GetLevel(uint16_t Channel)
{
    if (!InRange(Channel))
        return 0;
    // Precedence: the read callback, then the level array (channels past its end read 0), then the
    // stored entry, else 0.
    if (OnGetLevel)
        return OnGetLevel(Channel);
    if (!FLevelArray.empty())
        return Channel <= FLevelArray.size() ? FLevelArray[Channel - 1u] : 0;
    int32_t Index = 0;
    if (Search(Channel, Index))
        return FEntries[static_cast<size_t>(Index)].Level;
    return 0;
}

void TActiveColl::SetLevel(uint16_t Channel, uint8_t Level)
{
    if (!InRange(Channel))
        return;
    const uint8_t Old = GetLevel(Channel);
    if (OnSetLevel)
        OnSetLevel(Channel, Level);
    else if (Channel <= FLevelArray.size())
        FLevelArray[Channel - 1u] = Level;
    // Fires only when the level crosses between zero and non-zero: 0 to 40 fires, 40 to 80 does
    // not.
    if ((Old == 0) != (Level == 0))
        LevelPresenceChanged();
}

void TActiveColl::SetSelected(uint8_t Mode, uint16_t Channel, bool Notify)
{
    if (!InRange(Channel))
        return;
    // Mode 1 adds with the current level (Add ignores a duplicate); mode 0 acts only on a member;
    // any other mode does nothing.
    if (Mode == 1) {
        Add(Channel, GetLevel(Channel));
        if (Notify)
            SetCurrent(Channel);
    } else if (Mode == 0 && Contains(Channel)) {
        Remove(Channel);
        if (!Notify)
            return;
        // Removing the current channel clears it, which announces through SetCurrent; any other
        // removal announces directly.
        if (Channel == FCurrent)
            SetCurrent(0);
        else
            SelectionChanged(true, false);
    }
}

void TActiveColl::SetCurrent(uint16_t Channel)
{
    // The current channel and the anchor always move together; a real move announces with the
    // second flag true, otherwise only a pending Changed is announced.
    if (Channel != FCurrent || Channel != FAnchor) {
        FCurrent = Channel;
        FAnchor = Channel;
        SelectionChanged(true, true);
    } else if (Changed) {
        SelectionChanged(true, false);
    }
}

void TActiveColl::SelectionChanged(bool Notify, bool)
{
    SelectionChanging();
    // SelectionChanging runs even unnotified; notified, the entries' levels are refreshed and
    // Changed is reset before OnDataChange fires.
    if (!Notify)
        return;
    RefreshLevels();
    Changed = false;
    Fire(OnDataChange, this);
}

void TActiveColl::LevelsChanged()
{
    SendViewMessage(OM_ChanRepaint);
}

bool TActiveColl::InterceptCommand(uint16_t, int32_t)
{
    // Returning false lets each level command do its own work.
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
    // "G" for two or more selected, "C" for one, a space for none; the level text is looked up by
    // level in the LevelText table.
    const char* Kind = Count() >= 2 ? "G" : Count() == 1 ? "C" : " ";
    return std::string(Kind) + " " + ChannelText(FCurrent) + " Level " + ::LevelText[GetLevel(FCurrent)].data();
}

void TActiveColl::SelectChannel(uint16_t Channel, bool Map)
{
    // With Map, Channel is a position that must be valid and is translated to a channel; without
    // Map it is used as given.
    if (Map) {
        if (!IsValidChannel(Channel))
            return;
        Channel = MapChannel(Channel);
    }
    Clear();
    SetSelected(1, Channel, true);
    // Forgetting the current channel makes SetCurrent announce even an unchanged one.
    FCurrent = 0;
    SetCurrent(Channel);
}

void TActiveColl::AddChannel(uint16_t Channel, bool Map)
{
    if (Map) {
        if (!IsValidChannel(Channel))
            return;
        Channel = MapChannel(Channel);
    }
    SetSelected(1, Channel, true);
    SetCurrent(Channel);
}

void TActiveColl::RemoveChannel(uint16_t Channel, bool Map)
{
    if (Map) {
        if (!IsValidChannel(Channel))
            return;
        Channel = MapChannel(Channel);
    }
    // The anchor moves to the removed channel so that a later thru starts from it.
    FAnchor = Channel;
    SetSelected(0, Channel, true);
    // Announces even when the channel was not a member, in which case SetSelected did nothing.
    SelectionChanged(true, false);
}

void TActiveColl::SelectThru(uint16_t Target, bool Map, bool OnlyWithLevel)
{
    uint16_t EndChannel = Target;
    // E must be a position: with Map, Target already is one and EndChannel is its channel; without
    // Map, Target is a channel and E its position.
    uint16_t E = Target;
    if (Map) {
        if (!IsValidChannel(Target))
            return;
        EndChannel = MapChannel(Target);
    } else {
        E = ChannelPosition(Target);
    }
    if (FAnchor == 0)
        return;
    // The anchor's membership decides whether the range is selected or deselected.
    const bool S = Contains(FAnchor);
    const int32_t A = ChannelPosition(FAnchor);
    auto Apply = [&](int32_t P) {
        const uint16_t Position = static_cast<uint16_t>(P);
        if (!IsValidChannel(Position))
            return;
        const uint16_t C = MapChannel(Position);
        const bool State = OnlyWithLevel ? S && GetLevel(C) > 0 : S;
        SetSelected(State ? 1 : 0, C, false);
    };
    // Going up, the anchor itself is left out unless OnlyWithLevel, which re-applies it too.
    // Anchor at position 3 (selected) to 6 selects positions 4 to 6; with OnlyWithLevel, positions
    // 3 to 6 each stay only if their level is above 0.
    if (A < E) {
        for (int32_t P = OnlyWithLevel ? A : A + 1; P <= E; ++P)
            Apply(P);
    } else if (A > E) {
        for (int32_t P = A - 1; P >= E; --P)
            Apply(P);
    }
    // Moves the anchor as well, so the next thru starts at this end.
    SetCurrent(EndChannel);
}

void TActiveColl::SelectAll(const uint8_t* Flags, int32_t Len)
{
    Clear();
    uint16_t Last = 0;
    if (Flags) {
        // Flag I - 1 stands for channel I, read no further than Len and the capacity; the highest
        // selected channel becomes current, or 0 when none.
        const int32_t N = std::min<int32_t>(Len, MaxChannels());
        for (int32_t I = 1; I <= N; ++I) {
            if (Flags[I - 1] != 0) {
                SetSelected(1, static_cast<uint16_t>(I), false);
                Last = static_cast<uint16_t>(I);
            }
        }
    } else {
        // Without flags, "all" means every channel with a level above 0.
        for (int32_t I = 1; I <= MaxChannels(); ++I) {
            if (GetLevel(static_cast<uint16_t>(I)) > 0) {
                SetSelected(1, static_cast<uint16_t>(I), false);
                Last = static_cast<uint16_t>(I);
            }
        }
    }
    SetCurrent(Last);
    SelectionChanged(true, false);
}

void TActiveColl::SelectFromFlags(bool Keep, int32_t N, const uint8_t* Flags, bool OnlyWithLevel)
{
    if (!Keep)
        Clear();
    uint16_t Last = 0;
    for (int32_t I = 1; Flags && I <= N; ++I) {
        const uint16_t C = static_cast<uint16_t>(I);
        if (Flags[I - 1] != 0 && (!OnlyWithLevel || GetLevel(C) > 0)) {
            Add(C, GetLevel(C));
            // Add silently refuses out-of-range channels, so Last follows only channels that
            // really joined.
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
    for (int32_t I = 1; I <= MaxChannels(); ++I) {
        const uint16_t C = static_cast<uint16_t>(I);
        // Members leave; non-members join only when their level is above 0, and the highest that
        // joined becomes current.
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
    // No selection, or a level outside a byte, does nothing, not even a refresh.
    if (Count() == 0 || Level < 0 || Level > 255)
        return;
    // Code 6 here; 7 and 8 are the percent and scale steps, 1 the wheel and 9 release. An
    // intercepted command skips the writes but the levels are still refreshed.
    if (!InterceptCommand(6, Level)) {
        for (const TChanEntry& E : Entries())
            SetLevel(E.Channel, static_cast<uint8_t>(Level));
        LevelsChanged();
    }
    RefreshLevels();
}

void TActiveColl::SetPercent(int32_t Percent)
{
    if (Percent >= 0 && Percent <= 100)
        SetAllLevels(RoundedLevelQuotient(Percent, 255, 100));
}

void TActiveColl::StepLevels(int32_t Value, bool Scale)
{
    if (Count() == 0)
        return;
    if (!InterceptCommand(Scale ? 8 : 7, Value)) {
        for (const TChanEntry& E : Entries()) {
            const int32_t L = GetLevel(E.Channel);
            int32_t New = 0;
            if (Scale) {
                // The level is scaled by (100 + Value) percent: 200 gives 220 at Value 10 and 180
                // at -10; 255 at Value 10 gives 280.5, clamped to 255 below.
                New = RoundedLevelQuotient(L, 100 + Value, 100);
            } else {
                // Converts through the two tables, adding Value in percent clamped to 0..100.
                const int32_t P = PercentOfByte[static_cast<size_t>(L)];
                New = ByteOfPercent[static_cast<size_t>(std::clamp(P + Value, 0, 100))];
            }
            SetLevel(E.Channel, static_cast<uint8_t>(std::clamp(New, 0, 255)));
        }
        LevelsChanged();
    }
    RefreshLevels();
}

void TActiveColl::WheelLevel(int32_t Pos)
{
    if (Count() == 0)
        return;
    Pos = std::clamp(Pos, -255, 255);
    // A repeated position does nothing; RefreshLevels sets the position back to 0.
    if (Pos == FWheelPos)
        return;
    FWheelPos = Pos;
    if (!InterceptCommand(1, FWheelPos)) {
        // Moves from the entry's stored level, the base kept since the last refresh, so each
        // position is absolute. Base 100 at +9 (S = 10) gives 100 + 155 x 10 / 256 = 106; at -9
        // gives 100 - 1000 / 256 = 97; at 255 (S = 256) the level reaches 255 or 0.
        const int32_t S = std::abs(Pos) + 1;
        for (const TChanEntry& E : Entries()) {
            // A non-zero focus channel limits the wheel to that one channel.
            if (FocusChannel != 0 && E.Channel != FocusChannel)
                continue;
            const int32_t B = E.Level;
            const int32_t New = Pos > 0 ? B + (255 - B) * S / 256 : B - B * S / 256;
            SetLevel(E.Channel, static_cast<uint8_t>(New));
        }
        LevelsChanged();
    }
    // No refresh here, so the entries keep their base for the next wheel step.
    SendViewMessage(OM_ChanLevel);
}

void TActiveColl::RefreshLevels()
{
    // Copies the live levels into the entries, and setting the position to 0 makes the next wheel
    // move start from them.
    for (TChanEntry& E : FEntries)
        E.Level = GetLevel(E.Channel);
    FWheelPos = 0;
    SendViewMessage(OM_ChanLevel);
}

void TActiveColl::Release()
{
    if (Count() == 0)
        return;
    if (!InterceptCommand(9, 0)) {
        // Zeroes every channel up to the capacity, not only the selected ones; the selection is
        // cleared even when the command is intercepted.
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
    uint16_t P = static_cast<uint16_t>(ChannelPosition(FCurrent) + Direction);
    if (Direction > 0) {
        // Scans up to the capacity or down to position 0 for the nearest valid position.
        while (!IsValidChannel(P) && P < GetMaxChannels())
            ++P;
    } else {
        while (!IsValidChannel(P) && P > 0)
            --P;
    }
    // Past the highest channel there is nothing to step to: the selection stays.
    if (!IsValidChannel(P))
        return;
    // P is a position, so SelectChannel maps it.
    SelectChannel(P, true);
}

void TActiveColl::Dispatch(TMessage& Message)
{
    if (Message.Msg == OM_Command) {
        auto& Cmd = static_cast<TCmdMessage&>(Message);
        // Command messages of other kinds are swallowed, not passed on to the base.
        if (Cmd.Kind == 1)
            HandleCommand(Cmd);
        return;
    }
    inherited::Dispatch(Message);
}

void TActiveColl::HandleCommand(TCmdMessage& Msg)
{
    // Only the wheel keeps a signed argument; the rest are cut to 16 unsigned bits, so -1 becomes
    // 65535.
    const int32_t Arg = Msg.Code == CMD_WheelLevel ? Msg.Arg : static_cast<uint16_t>(Msg.Arg);
    // Codes RunCommand does not know are left unrecorded; known ones count as handled even when
    // editing is refused.
    if (!RunCommand(Msg.Code, Arg))
        return;
    FLastCommand = Msg.Code;
    CommandHandled(this, Msg);
}

bool TActiveColl::RunCommand(uint16_t Code, int32_t Arg)
{
    const uint16_t N = static_cast<uint16_t>(Arg);
    auto Editing = [this]() { return EditingAllowed(); };
    switch (Code) {
    case CMD_WheelLevel:
        if (Editing()) {
            const TChanKeypad& K = ChanKeypad();
            // A channel typed on the keypad is selected before the wheel moves, and only when both
            // keypad callbacks are set.
            if (K.HasEntry && K.AsInteger && K.HasEntry(true)) {
                const uint16_t Typed = static_cast<uint16_t>(K.AsInteger(false));
                if (IsValidChannel(Typed))
                    SelectChannel(Typed, true);
            }
            WheelLevel(FWheelPos + Arg);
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
    case CMD_AtPercent: if (Editing()) SetPercent(N); return true;
    // The minus commands negate the argument of the matching plus commands.
    case CMD_LevelMinusPercent: if (Editing()) StepLevels(-Arg, false); return true;
    case CMD_LevelPlusPercent: if (Editing()) StepLevels(Arg, false); return true;
    case CMD_Release:
    case CMD_ReleaseAll: if (Editing()) Release(); return true;
    case CMD_Full: if (Editing()) SetPercent(100); return true;
    case CMD_Zero: if (Editing()) SetAllLevels(0); return true;
    case CMD_AtLevel: if (Editing()) SetAllLevels(N); return true;
    case CMD_LevelScaleUp: if (Editing()) StepLevels(Arg, true); return true;
    case CMD_LevelScaleDown: if (Editing()) StepLevels(-Arg, true); return true;
    default: return false;
    }
}

void TActiveColl::SendViewMessage(uint32_t Msg)
{
    Fire(ChanViewMessageHook, Msg, static_cast<TObject*>(this), intptr_t{0}, intptr_t{0});
}

// ---- Subscriptions ----

TViewcollection* ViewSubscriptions = nullptr;
TViewMessageProc ChanViewMessageHook;

namespace {

// The snapshots of the passes under way: a subscription removed during a pass is struck
// from them before it is freed, so no handler ever reaches a freed control.
std::vector<std::vector<TNotifyobject*>*> ViewPasses;

}  // namespace

void SubscribeView(TViewcollection* List, TObject* Control, std::initializer_list<uint32_t> Ids)
{
    // One subscription per id, so a control may appear many times in the list.
    for (uint32_t Id : Ids)
        List->Insert(new TNotifyobject(Control, Id));
}

void UnsubscribeView(TViewcollection* List, TObject* Control)
{
    // Repeats until no subscription of Control is left; each one is struck from every pass under
    // way before it is freed.
    for (;;) {
        auto* Found = static_cast<TNotifyobject*>(
            List->FirstThat([Control](void* P) { return static_cast<TNotifyobject*>(P)->Control == Control; }));
        if (!Found)
            return;
        for (auto* Pass : ViewPasses)
            std::replace(Pass->begin(), Pass->end(), Found, static_cast<TNotifyobject*>(nullptr));
        List->DeleteAndFree(Found);
    }
}

void DispatchViewMessage(TViewcollection* List, uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam)
{
    // The matching subscriptions are snapshotted before any handler runs, so changes to the list
    // during the pass cannot shift it; nested dispatches push their own snapshot.
    std::vector<TNotifyobject*> Pass;
    for (int32_t I = 0; I < List->Count(); ++I) {
        auto* N = static_cast<TNotifyobject*>(List->At(I));
        if (N->MsgId == Msg)
            Pass.push_back(N);
    }
    ViewPasses.push_back(&Pass);
    for (TNotifyobject* N : Pass) {
        // Entries struck by UnsubscribeView during this pass are skipped.
        if (!N)
            continue;
        TChanMessage M;
        M.Msg = Msg;
        M.WParam = static_cast<uintptr_t>(WParam);
        M.LParam = LParam;
        M.Obj = Obj;
        // A handler's exception is swallowed so the remaining subscribers still get the message
        // and the snapshot is popped.
        try {
            N->Control->Dispatch(M);
        } catch (...) {
        }
    }
    ViewPasses.pop_back();
}

void PostViewMessage(uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam)
{
    // Before InitChanColl has run, messages go nowhere.
    if (ViewSubscriptions)
        DispatchViewMessage(ViewSubscriptions, Msg, Obj, WParam, LParam);
}

void InitChanColl()
{
    // Later calls keep the existing list.
    if (!ViewSubscriptions)
        ViewSubscriptions = New<TViewcollection>(256, 256);
}
