/*
 * Implements the base network object. Each instance joins the process-wide NetObjectList after
 * construction and leaves it when destroyed. OM_Refresh messages are routed to PeriodicRefresh,
 * and field or sub-object changes report NetChanged(0, 0). Update streams from a peer are read by
 * walking their records: each record goes to a target found under a receiver that bears the
 * record's class. InitNetObjects must run before objects are built, because joining and leaving
 * the list are skipped while it is null.
 */
#include "tarnnet/NetObjects.h"

#include <algorithm>
#include <functional>

#include "platform/core/Streams.h"
#include "tarnnet/core/UpdateRecords.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/core/SConstants.h"

// Null until InitNetObjects runs. Objects constructed before then never join the list, and their
// destructors skip the search.
std::vector<TTarnnetObject*>* NetObjectList = nullptr;

namespace {

constexpr uint32_t TarnnetObjectClassId = 102;
// Class ids of the device types that stand for a remote root.
constexpr uint32_t RemoteRootClassIdA = 201;
constexpr uint32_t RemoteRootClassIdB = 224;

using TUpdateApplier = std::function<void(TTarnnetObject& Receiver, TTarnObject& Target, TSReader& Reader)>;

// Walks the update records of Stream, read in network mode (the stream stays the
// caller's). A record is taken when a receiver under Owner bears its class and finds its
// target; Apply then reads the record's body into the target.
void WalkUpdateTargets(TTarnnetObject& Owner, TMemoryStream* Stream, uint8_t SubVersion, bool Guarded,
                       const TUpdateApplier& Apply)
{
    // KeepStream leaves the stream with the caller once the reader is done, and the net flag
    // selects network-mode reading of the records.
    TSReader Reader(Stream, FilerBufSize, SubVersion, StreamVersion);
    Reader.SetKeepStream(true);
    Reader.SetNetFlag(true);
    WalkUpdateRecords(
        Reader,
        [&Owner, &Apply](const TUpdateRecordHeader& Header, TSReader& R) {
            // Answers this object only when it bears the record's class. Otherwise the callback
            // answers false and Apply never runs for that record.
            TTarnnetObject* Receiver = Owner.UpdateReceiver(Header.ClassId);
            TTarnObject* Target = Receiver ? Receiver->FindObjectById(Header.TargetId, 0) : nullptr;
            if (!Target)
                return false;
            Apply(*Receiver, *Target, R);
            return true;
        },
        Guarded);
}

} // namespace

// ---- Construction and destruction ----

TTarnnetObject::~TTarnnetObject()
{
    if (!NetObjectList)
        return;
    // Only the first match is erased; AfterConstruction pushes each object once, so one entry
    // exists.
    auto Found = std::find(NetObjectList->begin(), NetObjectList->end(), this);
    if (Found != NetObjectList->end())
        NetObjectList->erase(Found);
}

void TTarnnetObject::AfterConstruction()
{
    inherited::AfterConstruction();
    // Appended in the order constructions finish, which gives the list its order.
    if (NetObjectList)
        NetObjectList->push_back(this);
}

void TTarnnetObject::Dispatch(TMessage& Message)
{
    // OM_Refresh is consumed here and never reaches the inherited dispatcher.
    if (Message.Msg == OM_Refresh) {
        PeriodicRefresh();
        return;
    }
    inherited::Dispatch(Message);
}

// ---- Virtual operations ----

void TTarnnetObject::ForwardToRoot(int32_t A, int32_t B, int32_t V, const std::string& S1, const std::string& S2,
                                   uint16_t W)
{
    TTarnnetObject* Root = As<TTarnnetObject>(GetRoot());
    // A root that answers itself would otherwise call itself for ever.
    if (Root && Root != this)
        Root->ForwardToRoot(A, B, V, S1, S2, W);
}

void TTarnnetObject::PeriodicRefresh() {}

void TTarnnetObject::SpareNetProc() {}

void TTarnnetObject::ReadDataUpdates(TMemoryStream* Stream)
{
    WalkUpdateTargets(*this, Stream, UpdateRecord::DataSubVersion, true,
                      [](TTarnnetObject&, TTarnObject& Target, TSReader& Reader) {
                          Target.LoadFields(Reader);
                          Target.NotifyDataChanged(true, FK_Undefined, 0);
                      });
}

void TTarnnetObject::ReadStatusUpdates(TMemoryStream* Stream)
{
    WalkUpdateTargets(*this, Stream, UpdateRecord::StatusSubVersion, false,
                      [](TTarnnetObject& Receiver, TTarnObject& Target, TSReader& Reader) {
                          Target.LoadState(Reader);
                          // The receiver, not the target, publishes after each status record, so
                          // several records under one receiver publish several times.
                          Receiver.PublishChanges();
                      });
}

int32_t TTarnnetObject::SpareNetQuery(int32_t, int32_t)
{
    return 0;
}

bool TTarnnetObject::WriteNetUpdate(std::span<uint8_t>, uint16_t&)
{
    return true;
}

uint16_t TTarnnetObject::ReadNetUpdate(std::span<const uint8_t>, uint16_t&)
{
    return 0;
}

void TTarnnetObject::LoadRegistry(TRegistry*) {}

void TTarnnetObject::SaveRegistry(TRegistry*) {}

void TTarnnetObject::NetChanged(int32_t, int32_t) {}

void TTarnnetObject::NetCreated() {}

std::string TTarnnetObject::GetNetName()
{
    return GetName();
}

int32_t TTarnnetObject::SpareNetFunc()
{
    return 0;
}

// ---- Overrides ----

int32_t TTarnnetObject::GetImageIndex(int32_t, int32_t)
{
    return TypeImageIndex(this, false);
}

void TTarnnetObject::FieldChanged(TSFieldKind FieldKind, uint32_t FieldId, bool Silent)
{
    inherited::FieldChanged(FieldKind, FieldId, Silent);
    NetChanged(0, 0);
}

void TTarnnetObject::SubObjectAdded(TTarnObject* Child)
{
    inherited::SubObjectAdded(Child);
    NetChanged(0, 0);
}

void TTarnnetObject::SubObjectRemoved(TTarnObject* Child)
{
    inherited::SubObjectRemoved(Child);
    NetChanged(0, 0);
}

// ---- Plain operations ----

bool TTarnnetObject::HasLocalRoot()
{
    TTarnObject* Root = GetRoot();
    // An object without a root counts as local; so does one whose root's class id matches neither
    // remote type.
    return !Root || (Root->ClassId() != RemoteRootClassIdA && Root->ClassId() != RemoteRootClassIdB);
}

bool TTarnnetObject::IsRemoteMirror()
{
    // IsLocal always answers true, so this always answers false.
    return !IsLocal() && !HasLocalRoot();
}

TTarnnetObject* TTarnnetObject::UpdateReceiver(int64_t ClassId)
{
    return IsWithinClass(ClassId) ? this : nullptr;
}

void TTarnnetObject::SendProperty(uint16_t PropId, const void* Data)
{
    ApplyProperty(0, PropId, Data);
}

bool TTarnnetObject::SendReference(uint16_t PropId, TTarnnetObject* Obj)
{
    if (IsLocal() || HasLocalRoot())
        return false;
    // A null reference is sent as id 0. An object under another root sends nothing, but the method
    // still answers true.
    if (!Obj) {
        const uint32_t None = 0;
        SendProperty(PropId, &None);
    } else if (Obj->GetRoot() == GetRoot()) {
        const uint32_t Id = Obj->UniqueId();
        SendProperty(PropId, &Id);
    }
    return true;
}

std::string TTarnnetObject::GetPathName()
{
    const std::string RootName = GetRootName();
    // For example, root name "Stage" and name "Port1" give "Stage\Port1".
    return RootName.empty() ? GetName() : RootName + "\\" + GetName();
}

void InitNetObjects()
{
    // A second call returns at once, so the list is created and the class registered only once.
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    InitDirty();
    NetObjectList = new std::vector<TTarnnetObject*>();
    RegisterSobjClass<TTarnnetObject>(TarnnetObjectClassId);
}
