/*
 * Collects the status and data changes of real-time objects per subscribing listener and hands
 * them out in batches on the main thread. It also implements the real-time object that produces
 * those changes and writes them into change records. A TRealTime change goes through
 * AddStatusChanges or AddDataChanges to TheStatusList, which ORs the masked bits into each
 * subscription to that object and wakes the status thread when a bit is new. A pass (Deliver,
 * DeliverTo or DeliverPendingStatus) then swaps each subscription's pending bits to zero and
 * dispatches one OM_StatusDirty. The list is sorted by object address with duplicates kept, so the
 * subscriptions of one object sit together; inserts and removals bump FVersion so a running pass
 * notices listeners that change the list.
 */
#include "tarnobject/Dirty.h"

#include <cstring>

#include "platform/SyncObjects.h"
#include "platform/core/Component.h"

#include "tarnobject/ObjNotify.h"
#include "tarnobject/StatusThread.h"
#include "tarnobject/core/RealTime.h"
#include "tarnobject/core/SConstants.h"

TStatuslist* TheStatusList = nullptr;
std::atomic<bool> TimerDelivery{false};
std::atomic<bool> StatusPending{false};

namespace {
// Holds the list's lock for its lifetime.
class TListLock {
public:
    // The lock is released by the destructor, so the early returns in the locked methods below
    // cannot leave it held.
    explicit TListLock(TStatuslist& List) : FList(List) { FList.Lock(); }
    ~TListLock() { FList.Unlock(); }
    TListLock(const TListLock&) = delete;
    TListLock& operator=(const TListLock&) = delete;

private:
    TStatuslist& FList;
};
}

// ---- TStatusDirty ----

TStatusDirty::TStatusDirty(TObject* AListener, TTarnObject* AObj, uint32_t AStatusMask, uint32_t ADataMask)
    : Listener(AListener), Obj(AObj), StatusMask(AStatusMask), DataMask(ADataMask)
{
}

namespace {
// New bits wake the status thread; true when something is pending.
bool AddPending(std::atomic<uint32_t>& Pending, uint32_t Wanted)
{
    const uint32_t Old = Pending.fetch_or(Wanted);
    // Only bits not pending before need a wake-up: with Old 0b0101 and Wanted 0b0100 nothing is
    // new and the result is true because Old is non-zero; with both zero the result is false.
    if ((Wanted & ~Old) == 0)
        return Old != 0;
    if (TheStatusList)
        TheStatusList->Signal();
    return true;
}
}

bool TStatusDirty::AddStatus(uint32_t Bits)
{
    // The mask drops bits the subscriber never asked for: StatusMask 0x3 and Bits 0x6 add only
    // 0x2.
    return AddPending(PendingStatus, Bits & StatusMask);
}

bool TStatusDirty::AddData(uint32_t Bits)
{
    return AddPending(PendingData, Bits & DataMask);
}

void TStatusDirty::Deliver()
{
    if (PendingStatus.load() == 0 && PendingData.load() == 0)
        return;
    TObjMessage Message;
    {
        // The pending bits are swapped to zero and the message is built while the gate is held;
        // bits added after the swap wait for the next delivery.
        TGateGuard Gate;
        DeliveredStatus = PendingStatus.exchange(0);
        DeliveredData = PendingData.exchange(0);
        Message.Msg = OM_StatusDirty;
        Message.WParam = DeliveredStatus;
        Message.LParam = static_cast<intptr_t>(DeliveredData);
        Message.Obj = Obj;
    }
    TObject* Target = Listener;
    // For a listener being destroyed the bits taken above are dropped, not kept pending.
    if (IsDestroying(dynamic_cast<TComponent*>(Target)))
        return;
    try {
        Target->Dispatch(Message);
    } catch (...) {
        // A failing listener loses this delivery only.
    }
}

// ---- TStatuslist ----

struct TStatuslist::TSignals {
    TCriticalSection Lock;
    // Unnamed: a named event would be shared with every running copy of the program.
    TEvent Wake{false, true};
};

TStatuslist::TStatuslist() : TSortedCollection(1024, 512), FSignals(std::make_unique<TSignals>())
{
    // Duplicate keys are needed because several listeners may subscribe to the same object.
    SetDuplicates(true);
    SetAfterEqual(true);
    // FSignals is built in the initialiser list, so the wake event exists before the thread gets
    // its address.
    FThread = New<TStatusThread>(this, &FSignals->Wake);
}

TStatuslist::~TStatuslist() = default;

void TStatuslist::BeforeDestruction()
{
    if (FThread) {
        // The thread loses its list and is told to stop before the wake-up, so a thread woken here
        // finds it must end.
        FThread->List = nullptr;
        FThread->Terminate();
        FSignals->Wake.SetEvent();
        FreeAndNil(FThread);
    }
    inherited::BeforeDestruction();
}

int TStatuslist::Compare(TSortKey Key1, TSortKey Key2)
{
    return Key1 < Key2 ? -1 : (Key1 > Key2 ? 1 : 0);
}

TSortKey TStatuslist::KeyOf(void* Item)
{
    // The key is the object's address, which keeps all subscriptions of one object adjacent.
    return reinterpret_cast<TSortKey>(static_cast<TStatusDirty*>(Item)->Obj);
}

void TStatuslist::Lock()
{
    FSignals->Lock.Enter();
    // Deliver reads this depth to stop its pass while some thread is inside a locked section.
    ++FLockDepth;
}

void TStatuslist::Unlock()
{
    --FLockDepth;
    FSignals->Lock.Leave();
}

void TStatuslist::Signal()
{
    FSignals->Wake.SetEvent();
}

void TStatuslist::Inserted(TStatusDirty* Item)
{
    Insert(Item);
    // Every insert and removal bumps FVersion so a running pass restarts or stops.
    ++FVersion;
}

TStatusDirty* TStatuslist::Find(TObject* Listener, TTarnObject* Obj)
{
    const TSortKey Key = reinterpret_cast<TSortKey>(Obj);
    int32_t Index = 0;
    if (!Search(Key, Index))
        return nullptr;
    // From the index Search gives, only the run of entries with this key is scanned for the
    // listener.
    for (; Index < Count() && KeyOf(At(Index)) == Key; ++Index)
        if (Entry(Index)->Listener == Listener)
            return Entry(Index);
    return nullptr;
}

TStatusDirty* TStatuslist::FindListener(TObject* Listener)
{
    // The list is sorted by object, not listener, so this scan covers every entry.
    for (int32_t I = 0; I < Count(); ++I)
        if (Entry(I)->Listener == Listener)
            return Entry(I);
    return nullptr;
}

TStatusDirty* TStatuslist::Subscribe(TTarnObject* Obj, TObject* Listener, uint32_t StatusMask, uint32_t DataMask)
{
    if (!Obj || !Listener || (StatusMask == 0 && DataMask == 0))
        return nullptr;
    TListLock Hold(*this);
    if (TStatusDirty* Existing = Find(Listener, Obj)) {
        // The masks are widened, not replaced: an existing 0x1 with a new 0x4 gives 0x5, and
        // pending bits stay.
        Existing->StatusMask |= StatusMask;
        Existing->DataMask |= DataMask;
        return Existing;
    }
    auto* Item = New<TStatusDirty>(Listener, Obj, StatusMask, DataMask);
    Inserted(Item);
    return Item;
}

void TStatuslist::SetStatusInterest(TObject* Listener, TTarnObject* Obj, uint32_t Mask)
{
    TListLock Hold(*this);
    if (TStatusDirty* Item = Find(Listener, Obj))
        Item->StatusMask = Mask;
}

void TStatuslist::SetDataInterest(TObject* Listener, TTarnObject* Obj, uint32_t Mask)
{
    TListLock Hold(*this);
    if (TStatusDirty* Item = Find(Listener, Obj))
        Item->DataMask = Mask;
}

void TStatuslist::Retarget(TObject* Listener, TTarnObject* OldObj, TTarnObject* NewObj, uint32_t StatusMask,
                           uint32_t DataMask)
{
    TTarnObject* OldRealTime = nullptr;
    // An old object whose AsRealTime throws is treated as having no real-time side.
    try {
        OldRealTime = OldObj ? OldObj->AsRealTime() : nullptr;
    } catch (...) {
        // An old object that cannot answer any more counts as none.
    }
    TTarnObject* NewRealTime = NewObj ? NewObj->AsRealTime() : nullptr;
    if (!OldRealTime) {
        Subscribe(NewRealTime, Listener, StatusMask, DataMask);
        return;
    }
    if (!NewRealTime) {
        // This removes every subscription of the listener, not only those to OldObj, and delivers
        // nothing first.
        Unsubscribe(Listener, false);
        return;
    }
    bool Moved = false;
    {
        TListLock Hold(*this);
        while (TStatusDirty* Item = Find(Listener, OldRealTime)) {
            // The entry is taken out and reinserted so the list stays sorted under its new key;
            // its pending bits move with it, and its masks are replaced.
            AtDelete(IndexOf(Item));
            Item->Obj = NewRealTime;
            Item->StatusMask = StatusMask;
            Item->DataMask = DataMask;
            Inserted(Item);
            Moved = true;
            // When old and new are the same, Find would keep returning the reinserted entry, so
            // one move ends the loop.
            if (OldRealTime == NewRealTime)
                break;
        }
    }
    if (!Moved)
        Subscribe(NewRealTime, Listener, StatusMask, DataMask);
}

TStatusDirty* TStatuslist::TakeFirstOf(TObject* Listener)
{
    TListLock Hold(*this);
    TStatusDirty* Item = FindListener(Listener);
    if (Item) {
        // The entry leaves the list but is not freed; the caller owns it.
        AtDelete(IndexOf(Item));
        ++FVersion;
    }
    return Item;
}

void TStatuslist::Unsubscribe(TObject* Listener, bool DeliverFirst)
{
    while (TStatusDirty* Item = TakeFirstOf(Listener)) {
        // Delivery and freeing run after TakeFirstOf released the lock.
        if (DeliverFirst)
            Item->Deliver();
        Item->Free();
    }
}

void TStatuslist::RemoveObject(TTarnObject* Obj)
{
    TListLock Hold(*this);
    const TSortKey Key = reinterpret_cast<TSortKey>(Obj);
    int32_t Index = 0;
    if (!Search(Key, Index))
        return;
    // AtFree shifts the next entry into Index, so Index is not advanced.
    while (Index < Count() && KeyOf(At(Index)) == Key)
        AtFree(Index);
    ++FVersion;
}

void TStatuslist::AddStatusChanges(TTarnObject* Obj, uint32_t Bits)
{
    AddChanges(Obj, Bits, &TStatusDirty::AddStatus);
}

void TStatuslist::AddDataChanges(TTarnObject* Obj, uint32_t Bits)
{
    AddChanges(Obj, Bits, &TStatusDirty::AddData);
}

void TStatuslist::AddChanges(TTarnObject* Obj, uint32_t Bits, bool (TStatusDirty::*Add)(uint32_t))
{
    TListLock Hold(*this);
    const TSortKey Key = reinterpret_cast<TSortKey>(Obj);
    int32_t Index = 0;
    if (!Search(Key, Index))
        return;
    bool Pending = false;
    for (; Index < Count() && KeyOf(At(Index)) == Key; ++Index)
        Pending = (Entry(Index)->*Add)(Bits) || Pending;
    if (Pending)
        ChangesArrived();
}

void TStatuslist::ChangesArrived()
{
    // New bits woke the thread already; waking it again once the flag is up keeps it
    // from sleeping through a flag raised just after it looked.
    if (!FChangesPending.exchange(true))
        Signal();
}

void TStatuslist::Deliver()
{
    FBusy = true;
    // Cleared before the walk, so changes arriving during the pass raise it again.
    FChangesPending = false;
    const uint64_t Pass = ++FPass;
    bool Stopped = false;
    uint64_t Version = FVersion;
    for (int32_t I = 0; I < Count(); ++I) {
        if (AppClosing || FLockDepth.load() > 0) {
            Stopped = true;
            break;
        }
        TStatusDirty* Item = Entry(I);
        // The pass number marks delivered entries, so after a restart each subscription gets at
        // most one message per pass.
        if (Item->FLastPass == Pass)
            continue;
        Item->FLastPass = Pass;
        Item->Deliver();
        if (FVersion != Version) {
            // The listener changed the list: walk it again; delivered entries are marked.
            Version = FVersion;
            // The loop's increment turns -1 into 0, restarting from the first entry.
            I = -1;
        }
    }
    if (Stopped)
        FChangesPending = true;
    FBusy = false;
}

void TStatuslist::DeliverTo(TObject* Listener)
{
    // The listener's entries are copied before any delivery, since a delivery may change the list.
    std::vector<TStatusDirty*> Items;
    for (int32_t I = 0; I < Count(); ++I)
        if (Entry(I)->Listener == Listener)
            Items.push_back(Entry(I));
    const uint64_t Version = FVersion;
    for (TStatusDirty* Item : Items) {
        Item->Deliver();
        // The listener changed the list: the entries still listed may be gone; what they
        // hold is delivered by the next pass.
        if (FVersion != Version)
            return;
    }
}

// ---- TRealTime ----

TRealTime::~TRealTime()
{
    if (TheStatusList)
        TheStatusList->RemoveObject(this);
}

void TRealTime::SetStatus(uint32_t Mask, bool On)
{
    const uint32_t Old = StatusFlags;
    StatusFlags = On ? Old | Mask : Old & ~Mask;
    // Only flipped bits are reported: Old 0b0110, Mask 0b0011 and On give 0b0111 and report
    // 0b0001.
    AddStatusChanges(Old ^ StatusFlags);
}

void TRealTime::SetStatusBit(uint8_t Bit, bool On)
{
    // There are 32 status bits; a higher number names none (it is not taken modulo 32).
    if (Bit < 32)
        SetStatus(uint32_t(1) << Bit, On);
}

void TRealTime::AssignStatus(uint32_t Value)
{
    ++AssignLevel;
    // Setting then clearing reports each differing bit: with status 0b1100 and Value 0b1010 the
    // first call reports 0b0010 and the second 0b0100.
    SetStatus(Value, true);
    SetStatus(~Value, false);
    --AssignLevel;
}

void TRealTime::AddStatusChanges(uint32_t Bits)
{
    // No change means no OF_Modified and no report.
    if (Bits == 0)
        return;
    StatusChanges |= Bits;
    SetFlags(Flags() | OF_Modified);
    if (TheStatusList)
        TheStatusList->AddStatusChanges(this, Bits);
}

void TRealTime::AddDataChanges(uint32_t Bits)
{
    DataChanges |= Bits;
    // Data bits accumulate, and any that remain set OF_Modified even when Bits is zero;
    // PublishChanges and LoadFields pass the whole DataChanges here.
    if (DataChanges != 0)
        SetFlags(Flags() | OF_Modified);
    if (TheStatusList)
        TheStatusList->AddDataChanges(this, Bits);
}

void TRealTime::ReportChanges(uint32_t StatusBits, uint32_t DataBits)
{
    if (!TheStatusList)
        return;
    if (DataBits)
        TheStatusList->AddDataChanges(this, DataBits);
    if (StatusBits)
        TheStatusList->AddStatusChanges(this, StatusBits);
}

void TRealTime::PublishChanges()
{
    AddDataChanges(DataChanges);
    DataChanges = 0;
}

void TRealTime::SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify)
{
    if (FieldKind == FK_Status && (FieldId == 0 || FieldId == 1)) {
        uint32_t Bits = 0;
        // Four bytes are copied, so Data must point to at least four; memcpy also allows an
        // unaligned Data.
        std::memcpy(&Bits, Data, sizeof Bits);
        SetStatus(Bits, FieldId == 1);
        return;
    }
    inherited::SetFieldValue(FieldKind, FieldId, Data, Notify);
}

void TRealTime::StatusChanged()
{
    inherited::StatusChanged();
    // Every status change also sets data bit 31 in DataChanges and reports it.
    AddDataChanges(DataStatusChanged);
}

void TRealTime::FlushChanges(TSWriter& Writer)
{
    TTarnObject* Target = NotifyTarget();
    // The record is written for the notify target, which may be another object; when it is not a
    // TRealTime, this object's state goes under the target's id.
    if (Target->Flags() & OF_Modified) {
        Target->SetFlags(Target->Flags() & ~OF_Modified);
        if (StatusChanges != 0 || DataChanges != 0) {
            const int64_t Start = Writer.GetPos();
            // A zero placeholder is patched later: with Start 100, the id is at 104 and state from
            // 108; if End is 124, 124 is written at 100 and the writer returns to 124.
            Writer.WriteLongWord(0);
            Writer.WriteLongWord(Target->UniqueId());
            if (auto* RealTarget = dynamic_cast<TRealTime*>(Target))
                RealTarget->StoreState(Writer);
            else
                StoreState(Writer);
            const int64_t End = Writer.GetPos();
            Writer.Flush();
            Writer.Seek(Start + ChangeRecord::EndPositionAt);
            Writer.WriteLongWord(static_cast<uint32_t>(End));
            Writer.Seek(End);
        }
        // This object's change masks are cleared only when the target was modified.
        StatusChanges = 0;
        DataChanges = 0;
    }
    inherited::FlushChanges(Writer);
}

void TRealTime::StoreFields(TSWriter& Writer)
{
    inherited::StoreFields(Writer);
    // Without the network flag the state follows the fields; LoadFields reads it back under the
    // same condition.
    if (!Writer.NetFlag())
        StoreState(Writer);
}

void TRealTime::LoadFields(TSReader& Reader)
{
    inherited::LoadFields(Reader);
    if (Reader.NetFlag())
        return;
    LoadState(Reader);
    // Loaded data changes are reported to the subscribers at once.
    AddDataChanges(DataChanges);
}

void TRealTime::StoreState(TSWriter& Writer)
{
    inherited::StoreState(Writer);
    Writer.WriteLongWord(StatusFlags);
    // LoadState reads status then data in this same order.
    Writer.WriteLongWord(DataChanges);
}

void TRealTime::LoadState(TSReader& Reader)
{
    inherited::LoadState(Reader);
    // AssignStatus reports each status bit that differs from the loaded value.
    AssignStatus(Reader.ReadLongWord());
    DataChanges = Reader.ReadLongWord();
}

// ---- Free operations ----

void InitDirty()
{
    // The base unit is initialised before TRealTime is registered.
    InitTarnObject();
    RegisterSobjClass<TRealTime>(103);
    CreateStatusList();
}

void CreateStatusList()
{
    if (!TheStatusList)
        TheStatusList = New<TStatuslist>();
}

void FreeStatusList()
{
    // Freeing the list runs BeforeDestruction, which stops the thread before the subscriptions go.
    FreeAndNil(TheStatusList);
}

void SetStatusInterest(TObject* Listener, TTarnObject* Obj, uint32_t Mask)
{
    if (TheStatusList)
        TheStatusList->SetStatusInterest(Listener, Obj, Mask);
}

void SetDataInterest(TObject* Listener, TTarnObject* Obj, uint32_t Mask)
{
    if (TheStatusList)
        TheStatusList->SetDataInterest(Listener, Obj, Mask);
}

void DeliverToListener(TObject* Listener)
{
    try {
        if (TheStatusList)
            TheStatusList->DeliverTo(Listener);
    } catch (...) {
        // The browser asks for this between its own steps; a failure must not stop them.
    }
}

void DeliverPendingStatus()
{
    if (!TheStatusList || !StatusPending || AppClosing)
        return;
    // Cleared before the pass, so a flag raised during the pass triggers another on a later timer
    // tick.
    StatusPending = false;
    TheStatusList->Deliver();
}
