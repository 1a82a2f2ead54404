/*
 * Maps a control's state flags to one of eight named state keys, and keeps for each state item the
 * names of the pool settings it uses. Each key has seven bytes in the order Focused, Hot, Pressed,
 * Modified, ReadOnly, Error, Disabled, where 0 means any, 1 means set and 2 means clear. A state
 * item's Settings lines are pool line names; ResolveSettings attaches the pool objects and drops
 * names the pool lacks, and ForgetSetting removes a name from every item.
 */
#include "Components/xc/XcCFCStateObject.h"

#include <algorithm>

#include "Components/xc/XcCFCSettingObject.h"
#include "Components/xc/core/XcStreams.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

const std::array<TXcNamedState, 8>& XcStateTable()
{
    // Order matters: FindState returns the first matching row, so Disabled wins over every other
    // flag, and Normal, which needs all flags clear, comes last.
    static const std::array<TXcNamedState, 8> Table{{
        {"Disabled", {0, 0, 0, 0, 0, 0, 1}},
        {"Error", {0, 0, 0, 0, 0, 1, 2}},
        {"Focused", {1, 0, 0, 0, 0, 2, 2}},
        {"ReadOnly", {2, 0, 0, 0, 1, 2, 2}},
        {"Hot", {2, 1, 0, 0, 2, 2, 2}},
        {"Pressed", {2, 2, 1, 0, 2, 2, 2}},
        {"Modified", {2, 2, 2, 1, 2, 2, 2}},
        {"Normal", {2, 2, 2, 2, 2, 2, 2}},
    }};
    return Table;
}

const TXcStateKey& FindState(const TXcStateFlags& Flags)
{
    auto Byte = [](bool Flag) -> uint8_t { return Flag ? 1 : 2; };
    // Example: Focused and Hot set gives {1,1,2,2,2,2,2}. The Disabled row needs byte 6 to be 1
    // and fails, Error needs byte 5 to be 1 and fails, and Focused matches, so the Focused key is
    // returned.
    const TXcStateKey Wanted{Byte(Flags.Focused),  Byte(Flags.Hot),   Byte(Flags.Pressed), Byte(Flags.Modified),
                             Byte(Flags.ReadOnly), Byte(Flags.Error), Byte(Flags.Disabled)};
    for (const TXcNamedState& State : XcStateTable()) {
        bool Matches = true;
        for (size_t I = 0; I < Wanted.size(); ++I)
            Matches = Matches && (State.Key[I] == 0 || State.Key[I] == Wanted[I]);
        if (Matches)
            return State.Key;
    }
    return XcStateTable().back().Key;
}

// An unknown name gets the Normal key, the table's last row.
const TXcStateKey& StateKeyOf(const std::string& Name)
{
    for (const TXcNamedState& State : XcStateTable())
        if (Name == State.Name)
            return State.Key;
    return XcStateTable().back().Key;
}

TXcCFCStateObject::TXcCFCStateObject(TXcCollection* Collection)
    : TXcCollectionItem(Collection), FSettings(New<TStringList>())
{
}

TXcCFCStateObject::~TXcCFCStateObject() = default;

void TXcCFCStateObject::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCFCStateObject*>(Source);
    if (!Other) {
        TXcCollectionItem::Assign(Source);
        return;
    }
    // Only the names are carried over; ResolveSettings looks them up again in this item's own
    // pool, so names missing there are dropped.
    FSettings->Assign(Other->FSettings.get());
    FKind = Other->FKind;
    ResolveSettings();
}

void TXcCFCStateObject::SetSettings(TStringList* Value)
{
    // Copies the lines only; the pool objects are attached when ResolveSettings runs.
    FSettings->Assign(Value);
}

void TXcCFCStateObject::ResolveSettings()
{
    auto* States = dynamic_cast<TXcCFCStateObjects*>(Collection());
    TXcCFCSettingObjects* Pool = States ? States->Pool() : nullptr;
    // Walks backward so that deleting a line does not skip the one after it. Without a
    // TXcCFCStateObjects collection or a pool, every line is deleted.
    for (int I = FSettings->Count() - 1; I >= 0; --I) {
        TObject* Object = Pool ? Pool->FindSettingObject(FSettings->Strings(I)) : nullptr;
        if (Object)
            FSettings->PutObject(I, Object);
        else
            FSettings->Delete(I);
    }
}

void TXcCFCStateObject::WriteKind(TStream* Stream) const
{
    WriteInt32(Stream, static_cast<int32_t>(FKind.size()));
    for (uint8_t Byte : FKind)
        WriteInt32(Stream, Byte);
}

void TXcCFCStateObject::ReadKind(TStream* Stream)
{
    int32_t Count = ReadInt32(Stream);
    // The count is checked against the bytes left, four per value, before anything is allocated.
    if (Count < 0 || Count > (Stream->Size() - Stream->Position()) / 4)
        throw EReadError("Stream read error");
    std::vector<int32_t> Values(static_cast<size_t>(Count));
    for (int32_t& Value : Values)
        Value = ReadInt32(Stream);
    // Starts from Normal. The key is replaced only when exactly seven values equal a table row, so
    // any other values leave Normal.
    FKind = XcStateTable().back().Key;
    if (Values.size() != FKind.size())
        return;
    for (const TXcNamedState& State : XcStateTable())
        if (std::equal(Values.begin(), Values.end(), State.Key.begin()))
            FKind = State.Key;
}

TXcCFCStateObjects::TXcCFCStateObjects(TPersistent* AOwner, TXcCFCSettingObjects* Pool)
    : TXcCollection(AOwner), FPool(Pool)
{
}

void TXcCFCStateObjects::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCFCStateObjects*>(Source);
    if (!Other) {
        TXcCollection::Assign(Source);
        return;
    }
    Clear();
    for (int I = 0; I < Other->Count(); ++I)
        AddState()->Assign(Other->State(I));
}

TXcCFCStateObject* TXcCFCStateObjects::State(int Index) const
{
    return static_cast<TXcCFCStateObject*>(Items(Index));
}

void TXcCFCStateObjects::ResolveAll()
{
    for (int I = 0; I < Count(); ++I)
        State(I)->ResolveSettings();
}

void TXcCFCStateObjects::ForgetSetting(const std::string& Name)
{
    for (int I = 0; I < Count(); ++I) {
        TStringList* Settings = State(I)->Settings();
        // The name is looked up again after each deletion, so every line with that name is
        // removed, not only the first.
        for (int Line = Settings->IndexOf(Name); Line >= 0; Line = Settings->IndexOf(Name))
            Settings->Delete(Line);
    }
}
