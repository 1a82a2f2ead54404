// The sources of output-side DMX blocks. Each output block owns one source list
// (TAcnDevs) whose items are source references (TDeviceRef). A reference names its source
// by node name (the root name of the source block's tree) and source name (the block's
// name) and is bound at run time, by ResolveDmxSources, to the input-side block that bears
// those names; the binding itself is never stored.
//
// A list that holds a bound reference listens on the notification hub, so that a source
// block about to be deleted takes the references bound to it along.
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
// The "Source" column's own option bit (the browser reads it), in the columns of sources
// and of the areas that refer to them.
constexpr int32_t SourceColumnOptions = 0x8000;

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

    // Binds to Source (nil unbinds); the class id follows the source, and the owning list
    // listens on the hub while any of its references is bound.
    void Bind(TTarnObject* Source);

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override;
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;
    std::string GetDisplayName() override;
    // "Source" and "Patch" first and "Node" last only for a block as source; without one
    // the first column stays empty.
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override;
    void StoreFields(TSWriter& Writer) override;
    // New names of a reference in a block's list are looked up at once in the block's area.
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
    // Leaves the hub's listeners.
    ~TAcnDevs() override;
    // OM_SobjToBeDeleted from the hub deletes every reference bound to that object.
    void Dispatch(TMessage& Message) override;

    // The owning block; nil when the list has none.
    TDmxBlock* Block() const;
    // Nil outside the list.
    TDeviceRef* GetRef(int32_t Index) const;
    int32_t GetRefCount() const;
    // The first reference naming Source under Node (exact, case-sensitive); else nil.
    TDeviceRef* FindRef(const std::string& Source, const std::string& Node) const;
    // A reference bound to Block (a dropped block): patch Patch, priority 0, 512 channels
    // from 1, no time-out, and Block's name and root name, so it finds the block again
    // after a reload. With Notify the owning block tells its source text changed. Nil when
    // the list refused it.
    TDeviceRef* AddSource(TDmxBlock* Block, uint16_t Patch, bool Notify);
    // Overwrites the names, class id and merge values of the reference at Index (its
    // time-out stays); without one there, adds a new reference with these values.
    void AddOrUpdateRef(int32_t Index, uint16_t Patch, TDateTime Timeout, uint8_t Priority, uint16_t Size,
                        uint16_t Start, bool Notify, const std::string& Node, const std::string& Source,
                        uint16_t SourceClassId);

    uint16_t GetSubClasses(TClassArr& Classes) override;
    // References may always be deleted.
    int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2) override;
    // A dragged block may be added as a reference; nothing else is taken.
    TTarnObject* CanDrop(TTarnObject* Source, uint16_t& Actions, uint8_t State, TDropInfo& Info) override;
    TTarnObject* DropObjects(TTarnObject* Source, TTarnObject* DropTarget, uint8_t Mode,
                             const TDropInfo& Info) override;
    // Both tell the hub that the owning block's source text changed.
    void SubObjectAdded(TTarnObject* Child) override;
    void SubObjectRemoved(TTarnObject* Child) override;

private:
    friend class TDeviceRef;

    // Listens on the hub exactly while a reference of the list is bound.
    void UpdateListening();
    void DeleteRefsBoundTo(TTarnObject* Source);
};

// What typing into a block's "Source" cell does: Text is the node name, "\" and the source
// name, or the source name alone (empty node name). A new pair is added to the block's
// list with the text time-out; a listed pair or an empty source name adds nothing. The
// block's area is resolved afterwards.
void AddSourceByText(TDmxBlock* Block, const std::string& Text);

// Binds the references that name blocks of Area: for an input area, the references of
// every output area whose node name is Area's root name, each to the block of Area that
// bears its source name; for an output area, Area's references to the blocks of every
// input area. Names compare exactly; references that match nothing keep their binding,
// and of several matching blocks the last one visited stays bound.
void ResolveDmxSources(TDmxArea* Area);
// Unbinds every reference bound to Source, wherever its list is.
void ForgetDmxSource(TTarnObject* Source);
