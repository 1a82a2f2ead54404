// The sources of output-side DMX blocks. Each output block owns one source list
// (TAcnDevs) whose items are source references (TDeviceRef). A reference names its source
// by node name (the root name of the source block's tree) and source name (the block's
// name) and is bound at run time, by ResolveDmxSources, to the input-side block that bears
// those names; the binding itself is never stored.
#pragma once

#include <cstdint>
#include <string>

#include "tarnnet/NetObjects.h"

class TDmxArea;
class TDmxBlock;

// The class id of a DMX block as a source.
constexpr uint16_t DmxBlockClassId = 401;
// The time-out of a reference added by text: 6 seconds.
constexpr TDateTime TextSourceTimeout = 6.0 / 86400.0;

class TAcnDevs;

class TDeviceRef : public TTarnnetObject {
    TARN_CLASS(TDeviceRef, TTarnnetObject)
public:
    TDeviceRef() = default;
    // A reference in Owner (not yet one of its sub-objects): bound at once to Source when
    // one is given (the names stay empty), else holding the names and the class id.
    static TDeviceRef* Create(TAcnDevs* Owner, uint8_t Priority, uint16_t Size, uint16_t Start, TTarnObject* Source,
                              uint16_t Patch, uint16_t SourceClassId, const std::string& NodeName,
                              const std::string& SourceName);
    ~TDeviceRef() override;

    TTarnObject* Source() const { return FSource; }
    uint16_t Patch() const { return FPatch; }
    const std::string& SourceName() const { return FSourceName; }
    const std::string& NodeName() const { return FNodeName; }
    uint16_t SourceClassId() const { return FSourceClassId; }
    uint16_t Priority() const { return FPriority; }
    uint16_t Size() const { return FSize; }
    uint16_t Start() const { return FStart; }
    TDateTime Timeout() const { return FTimeout; }

    // Binds to Source (nil unbinds); the class id follows the source.
    void Bind(TTarnObject* Source);

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override;
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;
    std::string GetDisplayName() override;
    void StoreFields(TSWriter& Writer) override;
    void LoadFields(TSReader& Reader) override;

private:
    friend class TAcnDevs;

    TTarnObject* FSource = nullptr;
    uint16_t FPatch = 0;
    std::string FSourceName;
    std::string FNodeName;
    uint16_t FSourceClassId = 0;
    uint16_t FPriority = 0;
    uint16_t FSize = 512;
    uint16_t FStart = 1;
    TDateTime FTimeout = 0;
};

class TAcnDevs : public TTarnnetObject {
    TARN_CLASS(TAcnDevs, TTarnnetObject)
public:
    TAcnDevs() = default;
    // The list of Block, named after it; its collection starts with room for one item.
    static TAcnDevs* Create(TDmxBlock* Block);

    // The owning block; nil when the list has none.
    TDmxBlock* Block() const;
    // Nil outside the list.
    TDeviceRef* GetRef(int32_t Index) const;
    int32_t GetRefCount() const;
    // The first reference naming Source under Node (exact, case-sensitive); else nil.
    TDeviceRef* FindRef(const std::string& Source, const std::string& Node) const;
    // Overwrites the names, class id and merge values of the reference at Index (its
    // time-out stays); without one there, adds a new reference with these values.
    void AddOrUpdateRef(int32_t Index, uint16_t Patch, TDateTime Timeout, uint8_t Priority, uint16_t Size,
                        uint16_t Start, bool Notify, const std::string& Node, const std::string& Source,
                        uint16_t SourceClassId);

    uint16_t GetSubClasses(TClassArr& Classes) override;
};

// Binds the references that name blocks of Area: for an input area, the references of
// every output area whose node name is Area's root name, each to the block of Area that
// bears its source name; for an output area, Area's references to the blocks of every
// input area. Names compare exactly; references that match nothing keep their binding,
// and of several matching blocks the last one visited stays bound.
void ResolveDmxSources(TDmxArea* Area);
// Unbinds every reference bound to Source.
void ForgetDmxSource(TTarnObject* Source);
