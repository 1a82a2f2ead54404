// The face controller's states: the table of the eight named states with their keys, and
// the state objects that name the pool settings used in one state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/XcBase.h"

class TStream;
class TStringList;
class TXcCFCSettingObjects;

// Key bytes in the order Focused, Hot, Pressed, Modified, ReadOnly, Error, Disabled:
// 0 any value, 1 must be true, 2 must be false.
using TXcStateKey = std::array<uint8_t, 7>;

struct TXcStateFlags {
    bool Focused = false;
    bool Hot = false;
    bool Pressed = false;
    bool Modified = false;
    bool ReadOnly = false;
    bool Error = false;
    bool Disabled = false;
};

struct TXcNamedState {
    const char* Name;
    TXcStateKey Key;
};

// Disabled, Error, Focused, ReadOnly, Hot, Pressed, Modified, Normal, in priority order.
const std::array<TXcNamedState, 8>& XcStateTable();
// The key of the first state of the table the flags match; exactly one always does.
const TXcStateKey& FindState(const TXcStateFlags& Flags);
// The key of the named state ("Hot"); the "Normal" key for any other name.
const TXcStateKey& StateKeyOf(const std::string& Name);

class TXcCFCStateObjects;

class TXcCFCStateObject : public TXcCollectionItem {
    TARN_CLASS(TXcCFCStateObject, TXcCollectionItem)
public:
    explicit TXcCFCStateObject(TXcCollection* Collection);
    ~TXcCFCStateObject() override;

    // Copies the settings names and the kind, then resolves the names in this pool.
    void Assign(TPersistent* Source) override;

    // All zero in a new item: no state matches it until it is set.
    const TXcStateKey& Kind() const { return FKind; }
    void SetKind(const TXcStateKey& Value) { FKind = Value; }
    TStringList* Settings() const { return FSettings.get(); }
    void SetSettings(TStringList* Value);

    // Points each line at the pool object of its name; lines naming none are deleted.
    void ResolveSettings();

    // The form-stream property "Kind": a count and the key bytes as 32-bit integers.
    // Reading takes a key of the table; any other list (of any length) reads as "Normal".
    void WriteKind(TStream* Stream) const;
    void ReadKind(TStream* Stream);

private:
    TXcStateKey FKind{};
    std::unique_ptr<TStringList, TObjectDeleter> FSettings;
};

class TXcCFCStateObjects : public TXcCollection {
    TARN_CLASS(TXcCFCStateObjects, TXcCollection)
public:
    TXcCFCStateObjects(TPersistent* AOwner, TXcCFCSettingObjects* Pool);

    // Replaces the items by copies of another collection's.
    void Assign(TPersistent* Source) override;

    TXcCFCSettingObjects* Pool() const { return FPool; }
    void SetPool(TXcCFCSettingObjects* Value) { FPool = Value; }
    TXcCFCStateObject* State(int Index) const;
    TXcCFCStateObject* AddState() { return Add<TXcCFCStateObject>(); }

    void ResolveAll();
    // Deletes every line naming the pool setting Name.
    void ForgetSetting(const std::string& Name);

private:
    TXcCFCSettingObjects* FPool;
};
