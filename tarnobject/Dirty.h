// Real-time objects and the change-subscription list.
//
// Objects that mirror live devices (TRealTime) keep 32 status bits and record which
// status and data bits changed. Controls do not listen to every broadcast for that: they
// subscribe to an object with a status mask and a data mask in the one global status list.
// Changes are collected per subscription and delivered in batches on the main thread, one
// OM_StatusDirty per subscription and pass (WParam = status bits, LParam = data bits,
// Obj = the object).
//
// Delivery: the "Update Dirty" thread wakes at least every 50 ms. In timer mode
// (TimerDelivery, set by the main form) it only copies the list's pending flag into
// StatusPending, and the main form's 100 ms timer calls DeliverPendingStatus. Otherwise
// it runs the delivery itself on the main thread through a synchronised call.
//
// Threads: subscriptions are made, changed and removed on the main thread; bits may be
// added from any thread (under the list's lock); deliveries run on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "tarnobject/TarnObject.h"
#include "tarnobject/core/SObjects.h"

// Status bits ST_1..ST_32 are bits 0..31 of a 32-bit mask (TStBits); data bits likewise.
enum TStBit : uint8_t {
    ST_1, ST_2, ST_3, ST_4, ST_5, ST_6, ST_7, ST_8, ST_9, ST_10, ST_11, ST_12, ST_13, ST_14, ST_15, ST_16,
    ST_17, ST_18, ST_19, ST_20, ST_21, ST_22, ST_23, ST_24, ST_25, ST_26, ST_27, ST_28, ST_29, ST_30, ST_31, ST_32,
};
enum TDtBit : uint8_t {
    DT_1, DT_2, DT_3, DT_4, DT_5, DT_6, DT_7, DT_8, DT_9, DT_10, DT_11, DT_12, DT_13, DT_14, DT_15, DT_16,
    DT_17, DT_18, DT_19, DT_20, DT_21, DT_22, DT_23, DT_24, DT_245, DT_26, DT_27, DT_28, DT_29, DT_30, DT_31, DT_32,
};
using TStBits = uint32_t;
using TDtBits = uint32_t;

constexpr uint32_t StBit(TStBit Bit) { return uint32_t(1) << Bit; }
constexpr uint32_t DtBit(TDtBit Bit) { return uint32_t(1) << Bit; }
// Data bit 31: the object's status bits changed.
constexpr TDtBits DataStatusChanged = DtBit(DT_32);

class TStatuslist;

// One subscription of a listener to an object.
class TStatusDirty : public TObject {
    TARN_CLASS(TStatusDirty, TObject)
public:
    TStatusDirty(TObject* AListener, TTarnObject* AObj, uint32_t AStatusMask, uint32_t ADataMask);

    TObject* Listener;
    TTarnObject* Obj;
    uint32_t StatusMask;
    uint32_t DataMask;
    std::atomic<uint32_t> PendingStatus{0};
    std::atomic<uint32_t> PendingData{0};
    uint32_t DeliveredStatus = 0;
    uint32_t DeliveredData = 0;

    // Add the wanted bits to the pending ones; true when something is pending now.
    bool AddStatus(uint32_t Bits);
    bool AddData(uint32_t Bits);
    // Hands the pending bits over as one OM_StatusDirty. The listener may unsubscribe or
    // free objects meanwhile, and with that this very subscription: nothing touches it
    // after the listener was called.
    void Deliver();

private:
    friend class TStatuslist;
    uint64_t FLastPass = 0;
};

// "Update Dirty", the thread that wakes the delivery (tarnobject/StatusThread.h).
class TStatusThread;

class TStatuslist : public TSortedCollection {
    TARN_CLASS(TStatuslist, TSortedCollection)
public:
    // Starts the "Update Dirty" thread.
    TStatuslist();
    ~TStatuslist() override;
    // Stops and frees the thread (serving its synchronised calls meanwhile), then the
    // subscriptions.
    void BeforeDestruction() override;

    int Compare(TSortKey Key1, TSortKey Key2) override;
    TSortKey KeyOf(void* Item) override;

    // Nil for a nil object or listener or two zero masks; an existing subscription of the
    // pair takes the masks in addition.
    TStatusDirty* Subscribe(TTarnObject* Obj, TObject* Listener, uint32_t StatusMask, uint32_t DataMask);
    void SetStatusInterest(TObject* Listener, TTarnObject* Obj, uint32_t Mask);
    void SetDataInterest(TObject* Listener, TTarnObject* Obj, uint32_t Mask);
    // Moves the listener's subscriptions from the real-time side of OldObj to that of
    // NewObj with new masks; without an old object it subscribes, without a new one it
    // unsubscribes.
    void Retarget(TObject* Listener, TTarnObject* OldObj, TTarnObject* NewObj, uint32_t StatusMask, uint32_t DataMask);
    void Unsubscribe(TObject* Listener, bool DeliverFirst);
    void RemoveObject(TTarnObject* Obj);

    void AddStatusChanges(TTarnObject* Obj, uint32_t Bits);
    void AddDataChanges(TTarnObject* Obj, uint32_t Bits);

    // One delivery pass. It stops when the application is closing or another thread holds
    // the lock; what it did not deliver stays pending for the next pass.
    void Deliver();
    void DeliverTo(TObject* Listener);
    TStatusDirty* Find(TObject* Listener, TTarnObject* Obj);
    TStatusDirty* FindListener(TObject* Listener);

    void Lock();
    void Unlock();
    void Signal();

    bool ChangesPending() const { return FChangesPending.load(); }
    bool Busy() const { return FBusy.load(); }
    int LockDepth() const { return FLockDepth.load(); }
    TStatusThread* Thread() const { return FThread; }

private:
    TStatusDirty* Entry(int32_t Index) { return static_cast<TStatusDirty*>(At(Index)); }
    void Inserted(TStatusDirty* Item);
    // Hands Bits to every subscription to Obj through Add (AddStatus or AddData), then
    // wakes the thread when something is pending.
    void AddChanges(TTarnObject* Obj, uint32_t Bits, bool (TStatusDirty::*Add)(uint32_t));
    void ChangesArrived();
    TStatusDirty* TakeFirstOf(TObject* Listener);

    // The lock and the thread's wake-up event are platform objects, kept out of this
    // header so that the model's headers build without the platform's window headers.
    struct TSignals;
    std::unique_ptr<TSignals> FSignals;
    TStatusThread* FThread = nullptr;
    std::atomic<int> FLockDepth{0};
    std::atomic<bool> FChangesPending{false};
    std::atomic<bool> FBusy{false};
    uint64_t FPass = 0;
    // Counts inserts and removals, so that a pass notices a listener changing the list.
    uint64_t FVersion = 0;
};

class TRealTime : public TTarnObject {
    TARN_CLASS(TRealTime, TTarnObject)
public:
    ~TRealTime() override;

    TStBits StatusFlags = 0;
    uint16_t AssignLevel = 0;
    TStBits StatusChanges = 0;
    TDtBits DataChanges = 0;

    // Sets or clears the bits of Mask and reports the bits that really changed.
    void SetStatus(uint32_t Mask, bool On);
    void SetStatusBit(uint8_t Bit, bool On);
    // Makes the status equal to Value, reporting every bit that differs.
    void AssignStatus(uint32_t Value);
    void AddStatusChanges(uint32_t Bits);
    void AddDataChanges(uint32_t Bits);
    // Reports to the subscribers without touching the object's own change masks.
    void ReportChanges(uint32_t StatusBits, uint32_t DataBits);
    void ClearStatusChanges(uint32_t Mask) { StatusChanges &= ~Mask; }
    void ClearDataChanges(uint32_t Mask) { DataChanges &= ~Mask; }
    bool HasDataChanges(uint32_t Mask) const { return (DataChanges & Mask) != 0; }

    // Re-reports the pending data bits to the subscribers, then clears them.
    void PublishChanges() override;
    // (FK_Status, 1) sets and (FK_Status, 0) clears the status bits of a 32-bit value.
    void SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify) override;
    TTarnObject* AsRealTime() override { return this; }
    // Also reports data bit 31 to the subscribers.
    void StatusChanged() override;
    // Writes a change record of the notify target when it is modified (see ChangeRecord).
    void FlushChanges(TSWriter& Writer) override;
    // Without the network flag the state travels with the fields.
    void StoreFields(TSWriter& Writer) override;
    void LoadFields(TSReader& Reader) override;
    void StoreState(TSWriter& Writer) override;
    void LoadState(TSReader& Reader) override;
};

// The change record that FlushChanges writes (little-endian): the absolute stream position
// just after the record, the target's unique id, its status bits, its data changes, then
// any further run-time state of its class.
namespace ChangeRecord {
constexpr int EndPositionAt = 0;
constexpr int UniqueIdAt = 4;
constexpr int StatusFlagsAt = 8;
constexpr int DataChangesAt = 12;
constexpr int FurtherStateAt = 16;
}

extern TStatuslist* TheStatusList;
extern std::atomic<bool> TimerDelivery;
extern std::atomic<bool> StatusPending;

// The start-up of this unit: registers TRealTime (class id 103) and creates the status list.
void InitDirty();
// Creates TheStatusList unless it exists.
void CreateStatusList();
// Frees TheStatusList at shut-down.
void FreeStatusList();
void SetStatusInterest(TObject* Listener, TTarnObject* Obj, uint32_t Mask);
void SetDataInterest(TObject* Listener, TTarnObject* Obj, uint32_t Mask);
// Delivers the listener's pending changes now; exceptions are swallowed.
void DeliverToListener(TObject* Listener);
// The main form's status timer: one pass when changes are pending and the application is
// not closing.
void DeliverPendingStatus();
