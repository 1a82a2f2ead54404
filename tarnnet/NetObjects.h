// TTarnnetObject: the base of every object that stands for network equipment or that a
// remote peer could mirror (connections, boxes, protocols, MIDI ports, DMX blocks, source
// references). On top of the real-time object it adds the process-wide list of network
// objects, the network type icon, the readers of a peer's update records, a compact
// per-object update, property changes by number, and the registry and change hooks.
//
// Every network object of this program is local: a property change is applied to the
// object itself at once and nothing is forwarded to a peer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tarnobject/Dirty.h"

class TMemoryStream;
class TRegistry;

// OM_ObjCommand code (the message's WParam): a connection closes, a block returns to its
// idle bits.
constexpr uint16_t OC_Reset = 1002;

class TTarnnetObject : public TRealTime {
    TARN_CLASS(TTarnnetObject, TRealTime)
public:
    // Leaves NetObjectList before the real-time object goes.
    ~TTarnnetObject() override;
    // Joins NetObjectList once constructed (also when read from a stream).
    void AfterConstruction() override;
    void Dispatch(TMessage& Message) override;

    // ---- Virtual operations ----
    // The same call on the root, which must be a network object (EInvalidCast otherwise);
    // without a root nothing happens.
    virtual void ForwardToRoot(int32_t A, int32_t B, int32_t V, const std::string& S1, const std::string& S2,
                               uint16_t W);
    // Run by OM_Refresh.
    virtual void PeriodicRefresh();
    // Reserved for subclasses: nothing, 0.
    virtual void SpareNetProc();
    // Each data record taken by an object under this one loads the target's fields and
    // notifies its change; a record whose loading fails is skipped.
    virtual void ReadDataUpdates(TMemoryStream* Stream);
    // Each status record taken loads the target's run-time state, then this object
    // publishes its pending changes; a loading failure reaches the caller.
    virtual void ReadStatusUpdates(TMemoryStream* Stream);
    // Reserved for subclasses: 0.
    virtual int32_t SpareNetQuery(int32_t A, int32_t B);
    // The compact update of this object, appended to Buffer at Pos (Pos advances); False
    // when it did not fit. Base: nothing, True.
    virtual bool WriteNetUpdate(std::span<uint8_t> Buffer, uint16_t& Pos);
    // Reads the compact update at Pos (Pos advances); answers the bytes read. Base: 0.
    virtual uint16_t ReadNetUpdate(std::span<const uint8_t> Buffer, uint16_t& Pos);

    // Settings in a registry key the caller opened. Base: nothing.
    virtual void LoadRegistry(TRegistry* Reg);
    virtual void SaveRegistry(TRegistry* Reg);
    // Told (0, 0) after a field or sub-object change and (0, 1) after a reference, status
    // or port change.
    virtual void NetChanged(int32_t A, int32_t B);
    // Told at the end of the constructors of the boxes and the pool protocol.
    virtual void NetCreated();
    // The short network name; base: the name.
    virtual std::string GetNetName();
    // Reserved for subclasses: 0.
    virtual int32_t SpareNetFunc();

    // ---- Overrides ----
    // The network type icon (TypeImageIndex; 255 = none).
    int32_t GetImageIndex(int32_t A, int32_t B) override;
    void FieldChanged(TSFieldKind FieldKind, uint32_t FieldId, bool Silent) override;
    void SubObjectAdded(TTarnObject* Child) override;
    void SubObjectRemoved(TTarnObject* Child) override;

    // ---- Plain operations ----
    bool IsLocal() const { return true; }
    // False only under a root of a remote device type (201, 224).
    bool HasLocalRoot();
    bool IsRemoteMirror();
    // This object when it or one of its owners bears ClassId; else nil.
    TTarnnetObject* UpdateReceiver(int64_t ClassId);
    // Applies the property to this object by value (ApplyProperty with Flag 0).
    void SendProperty(uint16_t PropId, const void* Data);
    // False when the change must be applied locally (always, in this program); a remote
    // mirror sends the referenced object's unique id instead.
    bool SendReference(uint16_t PropId, TTarnnetObject* Obj);
    // The root's name, "\" and the name; the name alone without a root name.
    std::string GetPathName();
};

// Every live network object, in the order they finished construction; owns nothing.
// Created by InitNetObjects and never freed.
extern std::vector<TTarnnetObject*>* NetObjectList;

// The start-up of this unit: registers TTarnnetObject (class id 102) and creates
// NetObjectList. Running it again does nothing.
void InitNetObjects();
