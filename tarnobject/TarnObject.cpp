/*
 * Implements the base object of the tree: each object owns its sub-objects through a TSCollection,
 * names them by a field kind and id, stores and loads them from streams, and reports every change
 * through the notify service. Unique ids, events, queries and typed lookups climb the FOwner chain
 * and get an answer only where some owner overrides them; with no such owner they give 0, false or
 * nil. The construction flag keeps names and fields silent until AfterConstruction clears it.
 * Change bits and modified flags set on one object are also marked on all of its owners. Inserts
 * and deletes run a fixed order of veto event, hooks, collection change under a TGateGuard, events
 * and notices.
 */
#include "tarnobject/TarnObject.h"

#include <array>
#include <cstring>
#include <memory>

#include "platform/Application.h"
#include "platform/ServiceSlot.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "tarnobject/AppInfo.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/core/RealTime.h"
#include "tarnobject/core/SConstants.h"
#include "tarnobject/core/UxAppStorage.h"

bool IsChannelEditAllowed = true;
// Set once by InitTarnObject from the /DEBUG command-line switch.
bool DebugMode = false;

namespace {

// The notify and look services that PostChange, deferred calls, images and frames go through; the
// Set functions below replace them.
TServiceSlot<TObjectNotifyService> NotifyServices;
TServiceSlot<TObjectLookService> LookServices;

// Fixed at true, so IsEditingAllowed never blocks an edit here and the base Query answers
// QC_NoDelete with 0.
constexpr bool EditingAllowed = true;
// The stream class numbers that InitTarnObject registers for TTarnObject and TWordIdColl.
constexpr uint32_t TarnObjectClassId = 101;
constexpr uint32_t WordIdCollClassId = 4;
// Sub-object collections start with room for 16 children and grow by 16.
constexpr int32_t SubObjectsLimit = 16;
// An enumeration lists at most this many names.
constexpr int32_t MaxEnumNames = 65536;

// Collections hold untyped items. Casting through TObject before the dynamic_cast makes an item of
// any other class come back as nil instead of a bad pointer.
TTarnObject* AsTarnObject(void* Item)
{
    return dynamic_cast<TTarnObject*>(static_cast<TObject*>(Item));
}

// Only these kinds can still be shown by GetFieldText through GetFieldValue when a field has no
// pointer.
bool IsIntegerKind(TSFieldKind Kind)
{
    switch (Kind) {
    case FK_Byte:
    case FK_Word:
    case FK_SmallInt:
    case FK_Integer:
    case FK_LongWord:
    case FK_ShortInt: return true;
    default: return false;
    }
}

// Three-way compare on doubles. Every int32 and uint32 converts to a double exactly, so the
// integer compares lose nothing; Sign(3, 5) is -1.
int Sign(double A, double B)
{
    return A > B ? 1 : A < B ? -1 : 0;
}

// Field pointers may be unaligned or point at another type, so values are read by copying bytes
// rather than by dereferencing a cast.
template <class T>
T StoredValue(const void* P)
{
    T Value;
    std::memcpy(&Value, P, sizeof Value);
    return Value;
}

} // namespace

TObjectNotifyService& ObjectNotifyService()
{
    return NotifyServices.Get();
}

void SetObjectNotifyService(TObjectNotifyService* Service)
{
    NotifyServices.Set(Service);
}

TObjectLookService& ObjectLookService()
{
    return LookServices.Get();
}

void SetObjectLookService(TObjectLookService* Service)
{
    LookServices.Set(Service);
}

bool IsEditingAllowed()
{
    return EditingAllowed;
}

// ---- Construction and destruction ----

TTarnObject::TTarnObject()
{
    // Names and fields set before AfterConstruction post nothing while this flag stands. The
    // structure bit is set directly, without marking any owner.
    SetConstructing();
    MarkStructureChanged();
}

TTarnObject::~TTarnObject()
{
    // The kept earlier collection goes first: it drops ownership of children that the current
    // collection no longer holds, then it is emptied and freed.
    ReleaseOldSubObjects();
    FreeObject(FSubObjects);
    FSubObjects = nullptr;
}

void TTarnObject::AfterConstruction()
{
    inherited::AfterConstruction();
    // FLoaded is set only by Load, so a loaded object skips InitNew. The Constructing flag is
    // cleared only after both hooks, so changes made in InitNew or AfterCreate post nothing.
    if (!FLoaded)
        InitNew();
    AfterCreate();
    FFlags &= ~OF_Constructing;
}

void TTarnObject::BeforeDestruction()
{
    // The whole owned subtree is marked before anything else happens. Deferred calls still queued
    // for this object are dropped, and its id leaves the owner's registry.
    MarkDestroying();
    ForgetPostedObject(this);
    UnregisterUniqueId(this, FUniqueId, 0);
    // Only a top-level object that is not free-standing posts OM_SobjToBeDeleted here. A child
    // gets its notice from DeleteChild, and owned descendants get none of their own.
    if (!FOwner && !IsFreeStanding())
        NotifyToBeDeleted();
    inherited::BeforeDestruction();
}

void TTarnObject::MarkDestroying()
{
    if (FFlags & OF_Destroying)
        return;
    // An object already marked stops the recursion. Children are marked only when the collection
    // owns its items and holds objects, and only those whose owner is this object.
    FFlags |= OF_Destroying;
    if (!FSubObjects || FSubObjects->KeepItems() || !FSubObjects->HoldsObjects())
        return;
    for (int32_t I = 0; I < FSubObjects->Count(); ++I) {
        TTarnObject* Child = AsTarnObject(FSubObjects->At(I));
        if (Child && Child->FOwner == this)
            Child->MarkDestroying();
    }
}

void TTarnObject::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // Deferred calls come back as messages, and both the short and the long form reach
    // DeferredCall with their code and value.
    case OM_DeferredCall:
    case OM_DeferredCallLong: {
        const TOMDeferredCall Call{Message};
        DeferredCall(Call.Code(), Call.Value());
        return;
    }
    default:
        inherited::Dispatch(Message);
    }
}

// ---- Identity and names ----

TTarnObject* TTarnObject::SetOwner(TTarnObject* AOwner)
{
    // Sets the owner link only: no collection changes and nothing is posted. It returns this
    // object so that calls can be chained.
    FOwner = AOwner;
    return this;
}

void TTarnObject::SetName(const std::string& Value)
{
    // An unchanged name, or one that RejectName refuses, returns without any notice.
    if (Value == FName || RejectName(Value))
        return;
    FName = Value;
    NameChanged();
}

void TTarnObject::NameChanged()
{
    if (FFlags & OF_Constructing)
        return;
    // The silent FieldChanged posts nothing in the base and is there for subclasses. The name
    // notice and the CH_Name and CH_Structure bits follow, and the bits are marked on all owners.
    FieldChanged(FK_Text, 0, true);
    PostChange(OM_SObjNameChanged, this, 0, 0);
    AddChanges(CH_Name | CH_Structure, false);
}

std::string TTarnObject::GetIdText()
{
    // Class id and position, e.g. "101#2" for the third child of class 101, or "101#-1" for an
    // object without an owner.
    return std::to_string(ClassId()) + "#" + std::to_string(GetIndex());
}

void TTarnObject::GetTypeId(TUniqueRef& Ref)
{
    ClearTypeId(Ref);
    Ref.ClassId = static_cast<uint16_t>(ClassId());
}

// Flags bit 1 also compares names. Bit 2 compares sub-objects pairwise, in order and recursively
// with the same flags; two objects without collections both count -1 and match.
bool TTarnObject::SameAs(TTarnObject* Other, uint8_t Flags)
{
    if (!Other || Other->ClassId() != ClassId())
        return false;
    if ((Flags & 1) && Other->FName != FName)
        return false;
    if (Flags & 2) {
        int32_t Count = GetSubCount();
        if (Count != Other->GetSubCount())
            return false;
        for (int32_t I = 0; I < Count; ++I) {
            TTarnObject* Mine = GetSubObject(I);
            if (!Mine || !Mine->SameAs(Other->GetSubObject(I), Flags))
                return false;
        }
    }
    return true;
}

bool TTarnObject::IsWithinClass(int64_t AClassId) const
{
    // A negative class id never matches. Otherwise this object and each of its owners are checked
    // in turn.
    if (AClassId < 0)
        return false;
    for (const TTarnObject* Obj = this; Obj; Obj = Obj->FOwner) {
        if (Obj->ClassId() == AClassId)
            return true;
    }
    return false;
}

std::string TTarnObject::GetRootName()
{
    TTarnObject* Root = GetRoot();
    return Root ? Root->GetName() : std::string();
}

std::string TTarnObject::GetName()
{
    // Falls back from the own name to the class display name and then to "[ClassName]". An
    // exception in any step gives "[Error]".
    try {
        if (!FName.empty())
            return FName;
        if (ClassId() != 0) {
            std::string S = SobjDisplayName(static_cast<uint16_t>(ClassId()));
            if (!S.empty())
                return S;
        }
        return "[" + ClassName() + "]";
    } catch (const std::exception&) {
        return "[Error]";
    }
}

std::string TTarnObject::GetDisplayName()
{
    return GetName();
}

bool TTarnObject::RejectName(const std::string&)
{
    return false;
}

// ---- Ownership and sub-objects ----

int32_t TTarnObject::GetSubCount() const
{
    // -1 means there is no collection, which is not the same as 0 for an empty one. Loops bounded
    // by I < GetSubCount() simply do not run in either case.
    return FSubObjects ? FSubObjects->Count() : -1;
}

TTarnObject* TTarnObject::GetSubObject(int32_t Index) const
{
    if (!FSubObjects || Index < 0 || Index >= FSubObjects->Count())
        return nullptr;
    return AsTarnObject(FSubObjects->At(Index));
}

int32_t TTarnObject::IndexOfSub(TTarnObject* Child) const
{
    if (!Child || !FSubObjects)
        return -1;
    return FSubObjects->IndexOf(Child);
}

int32_t TTarnObject::GetIndex() const
{
    // -1 both for an object without an owner and for one that its owner's collection does not
    // list.
    return FOwner ? FOwner->IndexOfSub(const_cast<TTarnObject*>(this)) : -1;
}

void TTarnObject::EnsureSubObjects()
{
    if (!FSubObjects)
        FSubObjects = New<TSCollection>(SubObjectsLimit, SubObjectsLimit);
}

bool TTarnObject::StoreSubObject(TTarnObject* Child, const std::function<bool()>& Store)
{
    // The gate is held while the collection changes. The owner link and the structure bit are set
    // only when Store succeeded.
    TGateGuard Gate;
    if (!Store())
        return false;
    Child->FOwner = this;
    MarkStructureChanged();
    return true;
}

TTarnObject* TTarnObject::InsertSubObject(TTarnObject* Child, int32_t Index, bool Notify)
{
    // Index may equal the count, which appends. The method fails with nil when there is no
    // collection, because it never creates one.
    if (!FSubObjects || !Child || Index < 0 || Index > GetSubCount())
        return nullptr;
    // A handler returning true vetoes the insert before the child gets an id or a place in the
    // list.
    if (BubbleEvent(this, EV_BeforeInsert, FUniqueId, FK_Undefined, Index, &Child, 1))
        return nullptr;
    AssignFreeId(Child);
    bool AsInsert = true;
    // The hook may move Index. The child is then stored, SubObjectAdded runs, EV_Inserted fires,
    // and the child's OM_IamInserted is posted last.
    PlaceNewChild(Index, Child, false, AsInsert);
    if (!StoreSubObject(Child, [&] { return FSubObjects->AtInsert(Index, Child); }))
        return nullptr;
    SubObjectAdded(Child);
    BubbleEvent(this, EV_Inserted, FUniqueId, FK_Undefined, Index, &Child, 1);
    if (Notify)
        Child->NotifyInserted();
    return Child;
}

TTarnObject* TTarnObject::AddSubObject(TTarnObject* Child, bool Notify)
{
    if (!Child || !FSubObjects || BubbleEvent(this, EV_BeforeAdd, FUniqueId, FK_Undefined, 0, &Child, 1))
        return nullptr;
    AssignFreeId(Child);
    int32_t Index = -1;
    bool AsInsert = false;
    PlaceNewChild(Index, Child, false, AsInsert);
    // Insert places the child by key in a sorted collection, so its index for the event is read
    // back afterwards.
    if (!StoreSubObject(Child, [&] { return FSubObjects->Insert(Child); }))
        return nullptr;
    SubObjectAdded(Child);
    BubbleEvent(this, EV_Inserted, FUniqueId, FK_Undefined, IndexOfSub(Child), &Child, 1);
    if (Notify)
        Child->NotifyInserted();
    return Child;
}

void TTarnObject::DeleteChild(TTarnObject* Child, bool Notify)
{
    // A child that is not in the list is ignored. Its id is captured here because the child may be
    // freed before the last event.
    int32_t OldIndex = IndexOfSub(Child);
    if (OldIndex < 0)
        return;
    uint32_t ChildId = Child->FUniqueId;
    if (BubbleEvent(this, EV_BeforeDelete, ChildId, FK_Undefined, 0, &Child, 1))
        return;
    // The hook and the to-be-deleted notice run while the child is still listed and alive.
    RemovingSubObject(Child);
    if (Notify)
        Child->NotifyToBeDeleted();
    const bool Owned = !FSubObjects->KeepItems();
    {
        TGateGuard Gate;
        FSubObjects->Delete(Child);
    }
    SubObjectRemoved(Child);
    MarkStructureChanged();
    BubbleEvent(this, EV_Deleted, ChildId, FK_Undefined, OldIndex, &Child, 1);
    // A list that keeps its items (a drag list) only names them: their owner frees them.
    if (Owned)
        Child->Free();
    // The deleted notice names this object, the owner, because the child may be freed by now.
    if (Notify)
        NotifyDeleted();
}

void TTarnObject::DeleteChildAt(int32_t Index, bool Notify)
{
    TTarnObject* Child = GetSubObject(Index);
    if (Child)
        DeleteChild(Child, Notify);
}

void TTarnObject::ClearSubObjects()
{
    if (!FSubObjects)
        return;
    {
        TGateGuard Gate;
        // A list that keeps its items only drops them; otherwise the items are freed. The change
        // is posted only when this object has an owner.
        if (FSubObjects->KeepItems())
            FSubObjects->DeleteAll();
        else
            FSubObjects->FreeAll();
    }
    if (FOwner)
        SubObjectsChanged(false, true, false);
}

void TTarnObject::SetSubObjects(TSCollection* Coll)
{
    // The previous collection is kept in FOldSubObjects until the next replacement or destruction.
    // FixSubObjects then makes this object the owner of every item of the new one.
    if (Coll == FSubObjects)
        return;
    // A collection kept from an earlier replacement that no hub released goes now, or it
    // would be lost.
    ReleaseOldSubObjects();
    FOldSubObjects = FSubObjects;
    FSubObjects = Coll;
    FixSubObjects();
    if (FOldSubObjects)
        SubObjectsChanged(true, false, false);
}

void TTarnObject::ReleaseOldSubObjects()
{
    TSCollection* Old = FOldSubObjects;
    FOldSubObjects = nullptr;
    if (!Old)
        return;
    // Before the old list is emptied (without freeing its items) and freed, the children that the
    // new list no longer holds lose their owner link.
    if (Old->HoldsObjects()) {
        for (int32_t I = 0; I < Old->Count(); ++I) {
            TTarnObject* Item = AsTarnObject(Old->At(I));
            // A child the new collection holds as well stays this object's child.
            if (Item && Item->FOwner == this && IndexOfSub(Item) < 0)
                Item->FOwner = nullptr;
        }
    }
    Old->DeleteAll();
    Old->Free();
}

void TTarnObject::FixSubObjects()
{
    if (FSubObjects) {
        // After a load or a replacement, each child gets this object as owner and registers its id
        // up the owner chain. A nil item raises an assertion that names the class.
        for (int32_t I = 0; I < FSubObjects->Count(); ++I) {
            TTarnObject* Child = GetSubObject(I);
            if (!Child)
                AssertionFailed("Subobject=NIL in " + SobjDisplayName(static_cast<uint16_t>(ClassId())), TarnObjectPath,
                                __LINE__);
            Child->FOwner = this;
            if (Child->FUniqueId != 0)
                RegisterUniqueId(Child, Child->FUniqueId);
        }
    }
    // This object's own id is registered as well, through its owner.
    if (FUniqueId != 0)
        RegisterUniqueId(this, FUniqueId);
}

void TTarnObject::SetFreeStanding(bool Value)
{
    // A free-standing object without an owner posts no to-be-deleted notice in BeforeDestruction.
    if (Value)
        FFlags |= OF_FreeStanding;
    else
        FFlags &= ~OF_FreeStanding;
}

bool TTarnObject::RootIsBusy()
{
    // Root states 2 and 3 count as busy. Without an overriding owner the state is 0, so an object
    // outside a tree is never busy.
    uint8_t State = GetRootState();
    return State == 2 || State == 3;
}

void TTarnObject::SubObjectAdded(TTarnObject*) {}

void TTarnObject::SubObjectRemoved(TTarnObject*) {}

void TTarnObject::RemovingSubObject(TTarnObject*) {}

void TTarnObject::PlaceNewChild(int32_t&, TTarnObject*, bool, bool& AsInsert)
{
    // The base keeps the index the caller chose and reports no insert.
    AsInsert = false;
}

bool TTarnObject::IdTakenUnder(TTarnObject* Child, uint16_t Id)
{
    // Mode 6 tests every descendant but not this object itself. The search looks for another
    // object of the child's class whose word field 0 equals Id.
    return Traverse(
               [Child, Id](TTarnObject* Obj) {
                   return Obj != Child && Obj->ClassId() == Child->ClassId() &&
                          Obj->GetFieldValue(FK_Word, 0, 0, 0) == Id;
               },
               6, true) != nullptr;
}

void TTarnObject::AssignFreeId(TTarnObject* Child)
{
    // Works only under an owner whose Query answers QC_UniqueIds with 1 or more. An id of 0 is
    // replaced by QC_FirstId, which is 1 in the base.
    if (!Child || Query(QC_UniqueIds, Child, 0, 0) < 1)
        return;
    auto Id = static_cast<uint16_t>(Child->GetFieldValue(FK_Word, 0, 0, 0));
    if (Id == 0)
        Id = static_cast<uint16_t>(Query(QC_FirstId, Child, 0, 0));
    // Every value is tried at most once, so a full owner cannot hold the loop.
    for (int32_t Tries = 0; Tries <= 0xFFFF && IdTakenUnder(Child, Id); ++Tries)
        ++Id;
    Child->SetFieldValue(FK_Word, 0, &Id, false);
}

void TTarnObject::BroadcastDown(intptr_t A, intptr_t B)
{
    // The base only passes A and B on to every child, depth-first.
    for (int32_t I = 0; I < GetSubCount(); ++I) {
        if (TTarnObject* Child = GetSubObject(I))
            Child->BroadcastDown(A, B);
    }
}

void TTarnObject::AttachBrowser(TObject*) {}

void TTarnObject::ExpandChanged(bool) {}

TTarnObject* TTarnObject::Traverse(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst)
{
    // Mode bit 1 tests this object, and bits 2 and 4 allow a descent. Children get
    // (Mode>>1)|(Mode&4): mode 2 tests the direct children only, while 6 becomes 7 below this
    // object, so every deeper level is tested.
    if ((Mode & 0x01) && Func(this) && FindFirst)
        return this;
    if (!FSubObjects || !(Mode & 0x06))
        return nullptr;
    uint8_t ChildMode = static_cast<uint8_t>((Mode >> 1) | (Mode & 0x04));
    for (int32_t I = 0; I < GetSubCount(); ++I) {
        TTarnObject* Child = GetSubObject(I);
        if (!Child)
            continue;
        TTarnObject* Found = nullptr;
        try {
            // An exception anywhere in a child's subtree counts as not found, and the walk goes on
            // with the next child.
            Found = Child->Traverse(Func, ChildMode, FindFirst);
        } catch (const std::exception&) {
            Found = nullptr;
        }
        // The answer is the direct child whose subtree held the match, not the match itself; only
        // a match on this object returns this.
        if (FindFirst && Found)
            return Child;
    }
    return nullptr;
}

TTarnObject* TTarnObject::Iterate(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst)
{
    return Traverse(Func, Mode, FindFirst);
}

// ---- Owner chain ----

void TTarnObject::AssignUniqueId(TTarnObject* Obj)
{
    // The registry is kept by some owner that overrides these calls. An object outside any tree
    // does nothing here.
    if (FOwner)
        FOwner->AssignUniqueId(Obj);
}

void TTarnObject::RegisterUniqueId(TTarnObject* Obj, uint32_t Id)
{
    if (FOwner)
        FOwner->RegisterUniqueId(Obj, Id);
}

void TTarnObject::UnregisterUniqueId(TTarnObject* Obj, uint32_t Id, uint8_t Flag)
{
    if (FOwner)
        FOwner->UnregisterUniqueId(Obj, Id, Flag);
}

bool TTarnObject::BubbleEvent(TTarnObject* Sender, uint16_t Code, uint32_t Uid, TSFieldKind FieldKind, int32_t Index,
                              void* Data, uint8_t Flag)
{
    // The event climbs to the top of the owner chain. True from any overriding owner vetoes;
    // without an owner the answer is false.
    return FOwner && FOwner->BubbleEvent(Sender, Code, Uid, FieldKind, Index, Data, Flag);
}

int32_t TTarnObject::BubbleData(uint16_t Code, void* Data, intptr_t A, intptr_t B)
{
    return FOwner ? FOwner->BubbleData(Code, Data, A, B) : 0;
}

int32_t TTarnObject::BubbleText(uint16_t Code, void* Data, const std::string& S1, const std::string& S2)
{
    return FOwner ? FOwner->BubbleText(Code, Data, S1, S2) : 0;
}

int32_t TTarnObject::BubbleQuery(uint16_t Code, intptr_t A, intptr_t B)
{
    return FOwner ? FOwner->BubbleQuery(Code, A, B) : 0;
}

TTarnObject* TTarnObject::FindObjectById(uint32_t Id, uint8_t Flag)
{
    return FOwner ? FOwner->FindObjectById(Id, Flag) : nullptr;
}

TTarnObject* TTarnObject::FindTypedObject(uint16_t AClassId, uint32_t Id, uint8_t Flag)
{
    return FOwner ? FOwner->FindTypedObject(AClassId, Id, Flag) : nullptr;
}

TTarnObject* TTarnObject::GetRoot()
{
    try {
        // The base answers nil at the top, so only an owner that overrides GetRoot can give an
        // object a root. An exception on the way also gives nil.
        return FOwner ? FOwner->GetRoot() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

uint8_t TTarnObject::GetRootState()
{
    return FOwner ? FOwner->GetRootState() : 0;
}

// ---- Flags, change bits and notifications ----

void TTarnObject::MarkAncestors(uint8_t Flag)
{
    // Sets the flag on every owner up to the top, but not on this object.
    for (TTarnObject* Obj = FOwner; Obj; Obj = Obj->FOwner)
        Obj->FFlags |= Flag;
}

void TTarnObject::SetFlags(uint8_t Value)
{
    // Replaces all flags, so it can clear bits as well. Setting OF_Modified also marks every owner
    // OF_DescendantModified.
    if (Value & OF_Modified)
        MarkAncestors(OF_DescendantModified);
    FFlags = Value;
}

void TTarnObject::SetChanges(uint8_t Value, bool Mark)
{
    // Any of the low six change bits marks all owners OF_DescendantChanged, and Mark adds
    // CH_Structure as well.
    if (Value & 0x3F) {
        if (Mark)
            Value |= CH_Structure;
        MarkAncestors(OF_DescendantChanged);
    }
    FChanges = Value;
}

void TTarnObject::AddChanges(uint8_t Bits, bool Mark)
{
    SetChanges(FChanges | Bits, Mark);
}

void TTarnObject::MarkStructureChanged()
{
    // Sets the bit directly, with no marking of owners.
    FChanges |= CH_Structure;
}

void TTarnObject::SetConstructing()
{
    FFlags |= OF_Constructing;
}

void TTarnObject::PublishChanges() {}

void TTarnObject::FlushChanges(TSWriter& Writer)
{
    TTarnObject* Target = NotifyTarget();
    // Returns at once when no descendant was modified. Otherwise the flag is cleared on the notify
    // target and each direct child (mode 2) flushes in turn; the lambda returns false, so none is
    // skipped.
    if (!(Target->FFlags & OF_DescendantModified))
        return;
    Target->FFlags &= ~OF_DescendantModified;
    Iterate(
        [&Writer](TTarnObject* Child) {
            Child->FlushChanges(Writer);
            return false;
        },
        2, false);
}

TTarnObject* TTarnObject::AsRealTime()
{
    return nullptr;
}

TTarnObject* TTarnObject::NotifyTarget()
{
    return this;
}

void TTarnObject::PostChange(uint32_t Msg, TTarnObject* Obj, intptr_t A, intptr_t B)
{
    // Every notice of this class goes out through the notify service.
    ObjectNotifyService().Notify(Msg, Obj, A, B);
}

void TTarnObject::NotifyInserted()
{
    // The inserted notice carries the new owner as its first value; the to-be-deleted notice below
    // carries the object itself.
    PostChange(OM_IamInserted, this, reinterpret_cast<intptr_t>(FOwner), 0);
}

void TTarnObject::NotifyDeleted()
{
    PostChange(OM_SobjDeleted, this, 0, 0);
}

void TTarnObject::NotifyToBeDeleted()
{
    PostChange(OM_SobjToBeDeleted, this, reinterpret_cast<intptr_t>(this), 0);
}

void TTarnObject::NotifyFieldChanged(TSFieldKind FieldKind, uint32_t FieldId, bool Mark)
{
    if (FFlags & OF_Constructing)
        return;
    // The notice names the notify target, which can be another object. The CH_Field bit is still
    // added here, with Mark, so that CH_Structure may come too.
    PostChange(OM_DataChanged, NotifyTarget(), FieldKind, FieldId);
    AddChanges(CH_Field, Mark);
}

void TTarnObject::NotifyFieldIncremented(TSFieldKind FieldKind, uint32_t FieldId)
{
    if (FFlags & OF_Constructing)
        return;
    // The follow-up FieldChanged is not silent, so an increment posts OM_DataInc and then
    // OM_DataChanged.
    PostChange(OM_DataInc, NotifyTarget(), FieldKind, FieldId);
    FieldChanged(FieldKind, FieldId, false);
}

void TTarnObject::NotifyDataChanged(bool ProcessMessages, TSFieldKind FieldKind, uint32_t FieldId)
{
    if (FFlags & OF_Constructing)
        return;
    PostChange(OM_DataChanged, NotifyTarget(), FieldKind, FieldId);
    // Pumping the application's messages lets views repaint before the call returns. No change
    // bits are added.
    if (ProcessMessages && Application)
        Application->ProcessMessages();
}

void TTarnObject::SubObjectsChanged(bool Replaced, bool Cleared, bool Silent)
{
    if (Silent)
        return;
    PostChange(OM_SobjSubsdirty, this, 0, 0);
    // A replacement or re-sort adds no change bits here; ReSortInOwner adds its CH_Order bit
    // itself.
    if (!Replaced)
        AddChanges(Cleared ? CH_SubCleared : CH_SubItems, true);
}

void TTarnObject::NotifyStatusChanged()
{
    if (FFlags & OF_Constructing)
        return;
    PostChange(OM_SobjStatusChanged, this, 0, 0);
}

void TTarnObject::FieldChanged(TSFieldKind FieldKind, uint32_t FieldId, bool Silent)
{
    if (!Silent)
        NotifyFieldChanged(FieldKind, FieldId, true);
}

void TTarnObject::StatusChanged()
{
    NotifyStatusChanged();
    // The notice comes first, then OF_Modified, which marks every owner OF_DescendantModified.
    SetFlags(FFlags | OF_Modified);
}

void TTarnObject::BeginUpdate()
{
    FFlags |= OF_Updating;
    PostChange(OM_BeginUpdate, this, 0, 0);
}

void TTarnObject::EndUpdate()
{
    // Updates do not nest: the first EndUpdate clears the flag.
    FFlags &= ~OF_Updating;
    PostChange(OM_EndUpdate, this, 0, 0);
}

bool TTarnObject::PostDeferredCall(uint16_t Code, int32_t Value)
{
    // Code 0xFFFF selects the long form, which carries only Value. Either call comes back later
    // through Dispatch to DeferredCall.
    if (Code == 0xFFFF)
        return ObjectNotifyService().PostDeferredCallLong(Value, this);
    return ObjectNotifyService().PostDeferredCall(Code, Value, this);
}

bool TTarnObject::PostDeferredCallLong(int32_t Value, int32_t)
{
    return ObjectNotifyService().PostDeferredCallLong(Value, this);
}

void TTarnObject::DeferredCall(uint16_t, int32_t) {}

// ---- Persistence ----

void TTarnObject::Load(TSReader& Reader)
{
    inherited::Load(Reader);
    // Marks the object as loaded, which AfterConstruction reads to skip InitNew. The Constructing
    // flag keeps the name set while loading from posting anything.
    FLoaded = true;
    SetConstructing();
    // The steps must mirror Store: the extra byte of version 2 and older, the unique id on net
    // streams, then fields (and state on net streams), then sub-objects.
    if (Reader.Version() <= 2)
        Reader.ReadByte();
    if (Reader.NetFlag()) {
        FUniqueId = Reader.ReadLongWord();
        // On net streams the loaded id is registered with the reader's id owner at once.
        if (Reader.IdOwner)
            Reader.IdOwner->RegisterUniqueId(this, FUniqueId);
    }
    LoadAll(Reader);
    LoadSubObjects(Reader);
}

void TTarnObject::Store(TSWriter& Writer)
{
    // Old formats carry one byte more, which no reader interprets.
    if (Writer.Version() <= 2)
        Writer.WriteByte(0);
    if (Writer.NetFlag()) {
        // A zero id is given a real one through the owner chain before it is written.
        if (FUniqueId == 0)
            AssignUniqueId(this);
        Writer.WriteLongWord(FUniqueId);
    }
    StoreAll(Writer);
    StoreSubObjects(Writer);
}

void TTarnObject::StoreFields(TSWriter& Writer)
{
    // Versions below 2 store the name as a short string and later versions as a long one;
    // LoadFields reads it back the same way.
    if (Writer.Version() < 2)
        Writer.WriteStr(FName);
    else
        Writer.WriteLongStr(FName);
}

void TTarnObject::LoadFields(TSReader& Reader)
{
    SetName(Reader.Version() < 2 ? Reader.ReadStr() : Reader.ReadLongStr());
}

void TTarnObject::StoreAll(TSWriter& Writer)
{
    StoreFields(Writer);
    if (Writer.NetFlag())
        StoreState(Writer);
}

void TTarnObject::LoadAll(TSReader& Reader)
{
    LoadFields(Reader);
    if (Reader.NetFlag())
        LoadState(Reader);
}

void TTarnObject::StoreState(TSWriter&) {}

void TTarnObject::LoadState(TSReader&) {}

void TTarnObject::StoreSubObjects(TSWriter& Writer)
{
    Writer.Put(FSubObjects);
}

void TTarnObject::LoadSubObjects(TSReader& Reader)
{
    // The current collection is freed before reading. The holder frees a rejected collection when
    // a check throws.
    FreeObject(FSubObjects);
    FSubObjects = nullptr;
    std::unique_ptr<TSCollection, TObjectDeleter> Coll(Reader.GetAs<TSCollection>());
    if (Coll) {
        // The stream must give a collection that holds objects, and every item that is not nil
        // must be a TTarnObject. A nil collection leaves the object without one.
        if (!Coll->HoldsObjects())
            throw EObjectStreamError("Object stream holds a " + Coll->ClassName() + " as sub-objects");
        for (int32_t I = 0; I < Coll->Count(); ++I) {
            auto Item = static_cast<TObject*>(Coll->At(I));
            if (Item && !Is<TTarnObject>(Item))
                throw EObjectStreamError("Object stream holds a " + Item->ClassName() + " among sub-objects");
        }
    }
    FSubObjects = Coll.release();
    // Owners and ids of the loaded children are set only after all checks passed.
    FixSubObjects();
}

void TTarnObject::SaveToStorage(TAppStorage* Storage)
{
    Storage->WriteInteger("SClass", static_cast<int32_t>(ClassId()));
    // An empty name deletes a Name stored earlier, so a later load does not bring the old name
    // back.
    if (!FName.empty())
        Storage->WriteString("Name", FName);
    else if (Storage->ValueStored("Name"))
        Storage->DeleteValue("Name");
}

void TTarnObject::LoadFromStorage(TAppStorage* Storage)
{
    SetName(Storage->ReadString("Name", ""));
}

void TTarnObject::InitNew() {}

void TTarnObject::AfterCreate() {}

// ---- Images, frames and queries ----

int32_t TTarnObject::GetImageIndex(int32_t A, int32_t B)
{
    return ObjectLookService().ImageIndex(this, A, B);
}

int32_t TTarnObject::GetStateIndex()
{
    return -1;
}

TClass TTarnObject::GetPropsFrameClass()
{
    // A frame class forced by the look service wins. Otherwise a notify target other than this
    // object is asked, and an object that is its own target has none.
    if (TClass Forced = ObjectLookService().PropsFrameClass())
        return Forced;
    TTarnObject* Target = NotifyTarget();
    return Target == this ? nullptr : Target->GetPropsFrameClass();
}

TTarnObject* TTarnObject::FindReferrers(intptr_t, intptr_t)
{
    return nullptr;
}

int32_t TTarnObject::Query(uint8_t Code, TTarnObject*, uint16_t, uint16_t W2)
{
    switch (Code) {
    // The base answers QC_NoDelete with 0, QC_FirstId with 1, QC_FrameMode as below, and every
    // other code with 0.
    case QC_NoDelete: return IsEditingAllowed() ? 0 : 1;
    case QC_FirstId: return 1;
    case QC_FrameMode: {
        // A frame class other than the browser's default answers 1. Otherwise the first child is
        // asked with W2 one higher, and the test on W2 stops the descent, so this object, its
        // first child and that child's first child are checked; e.g. at W2 2 only the frame test
        // is made.
        if (GetPropsFrameClass() != ObjectBrowserService().DefaultPropsFrameClass())
            return 1;
        TTarnObject* First = GetSubObject(0);
        if (W2 > 1 || !First)
            return 0;
        return First->Query(QC_FrameMode, First, 0, static_cast<uint16_t>(W2 + 1)) > 0 ? 1 : 0;
    }
    default: return 0;
    }
}

// ---- Field-description protocol ----

bool TTarnObject::GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P)
{
    P = nullptr;
    // Base fields: FK_Text 0 is the name, and FI_Reference comes from the owner chain.
    if (FieldKind == FK_Text && FieldId == 0) {
        P = &FName;
        return true;
    }
    if (FieldKind == FK_Special && FieldId == FI_Reference)
        return FOwner && FOwner->GetFieldPtr(FieldKind, FieldId, P);
    if (FieldKind == FK_Subobject) {
        // FK_Subobject ids above FI_SubobjectSelf give this object, and others give the child at
        // that index. A missing child gives nil while the call still answers true.
        P = FieldId > FI_SubobjectSelf ? this : GetSubObject(static_cast<int32_t>(FieldId));
        return true;
    }
    return false;
}

void* TTarnObject::FieldPtrOrNil(TSFieldKind FieldKind, uint32_t FieldId)
{
    void* P = nullptr;
    return GetFieldPtr(FieldKind, FieldId, P) ? P : nullptr;
}

std::string TTarnObject::PseudoFieldText(uint32_t FieldId, uint16_t Number)
{
    // FI_ClassNumberName joins class, number and name, e.g. class display name, " 5, " and the
    // name for Number 5.
    switch (FieldId) {
    case FI_DisplayName:
    case FI_Name: return GetDisplayName();
    case FI_OwnerText: return FOwner ? FOwner->GetDisplayName() : std::string();
    case FI_ClassName: return SobjDisplayName(static_cast<uint16_t>(ClassId()));
    case FI_ClassNumberName:
        return SobjDisplayName(static_cast<uint16_t>(ClassId())) + " " + std::to_string(Number) + ", " + GetName();
    default: return std::string();
    }
}

std::string TTarnObject::GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    // Field FK_Integer 0 is the one-based position: the first child shows "1", and an object
    // without an owner shows "0".
    if (FieldKind == FK_Integer && FieldId == 0)
        return std::to_string(GetIndex() + 1);
    if (FieldKind == FK_Integer && FieldId == FI_Count)
        return std::to_string(Query(QC_Count, this, Index, Number));
    if (FieldKind == FK_Special && (FieldId == FI_DisplayName || FieldId == FI_OwnerText || FieldId == FI_ClassName ||
                                    FieldId == FI_ClassNumberName || FieldId == FI_Name))
        return PseudoFieldText(FieldId, Number);

    void* P = FieldPtrOrNil(FieldKind, FieldId);
    if (P) {
        int32_t Value;
        switch (FieldKind) {
        case FK_Text:
            // An empty name shows the display name instead.
            if (FieldId == 0)
                return FName.empty() ? GetDisplayName() : FName;
            break;
        case FK_WordKind: Value = StoredValue<uint16_t>(P); return GetEnumText(FieldKind, FieldId, -1, Value);
        case FK_ByteKind: Value = StoredValue<uint8_t>(P); return GetEnumText(FieldKind, FieldId, -1, Value);
        case FK_IntegerKind: Value = StoredValue<int32_t>(P); return GetEnumText(FieldKind, FieldId, -1, Value);
        case FK_UniqueId: return UniqueRefText(StoredValue<TUniqueRef>(P), this);
        default: break;
        }
        return FieldToText(P, FieldKind, Number);
    }
    if (!IsIntegerKind(FieldKind))
        return "??";
    int32_t Value = GetFieldValue(FieldKind, FieldId, Index, Number);
    // FK_LongWord is shown unsigned, so a stored -1 prints as "4294967295".
    return FieldKind == FK_LongWord ? std::to_string(static_cast<uint32_t>(Value)) : std::to_string(Value);
}

std::string TTarnObject::GetParamText(const TLParam& Param, const TParamsOpt&)
{
    return GetFieldText(Param.ShowKind, Param.ShowId, static_cast<uint16_t>(Param.Index), Param.Number);
}

int32_t TTarnObject::GetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, uint16_t, uint16_t)
{
    // Field FK_Integer 0 is the zero-based index here, -1 without an owner, unlike the one-based
    // text.
    if (FieldKind == FK_Integer && FieldId == 0)
        return GetIndex();
    if (FieldKind == FK_FieldImage)
        return -1;
    if (FieldKind == FK_Subobject)
        return 0;
    return FieldToInteger(FieldPtrOrNil(FieldKind, FieldId), FieldKind);
}

TDateTime TTarnObject::GetFieldDateTime(uint32_t FieldId)
{
    void* P = FieldPtrOrNil(FK_TimeDate, FieldId);
    // A missing date field reads as 0.
    return P ? StoredValue<double>(P) : 0;
}

TDateTime TTarnObject::GetFieldDate(uint32_t FieldId)
{
    void* P = FieldPtrOrNil(FK_Date, FieldId);
    return P ? StoredValue<double>(P) : 0;
}

std::string TTarnObject::GetFieldName(TSFieldKind FieldKind, uint32_t FieldId)
{
    if (FieldKind == FK_Text && FieldId == 0)
        return "Name";
    if (FieldKind == FK_Word && FieldId == 0)
        return "ID";
    return std::string();
}

std::string TTarnObject::GetEnumText(TSFieldKind, uint32_t, int32_t, int32_t&)
{
    return std::string();
}

std::unique_ptr<TStringList, TObjectDeleter> TTarnObject::GetFieldStrings(TSFieldKind FieldKind, uint32_t FieldId)
{
    // FI_SubList lists the children with their word ids as data. Any other field asks GetEnumText
    // for indices 0 and up until an empty text, at most MaxEnumNames times; the base GetEnumText
    // is always empty, so the list stays empty.
    if (FieldKind == FK_Integer && FieldId == FI_SubList)
        return ListSubObjects(FK_Word, 0, false, false, false, false);
    std::unique_ptr<TStringList, TObjectDeleter> List(New<TStringList>());
    for (int32_t I = 0; I < MaxEnumNames; ++I) {
        int32_t Value = 0;
        std::string S = GetEnumText(FieldKind, FieldId, I, Value);
        if (S.empty())
            break;
        List->AddObject(S, ValueAsObject(Value));
    }
    return List;
}

std::unique_ptr<TStringList, TObjectDeleter>
TTarnObject::ListFromTextFunc(const std::function<std::string(int32_t)>& Func, int32_t MaxIndex)
{
    std::unique_ptr<TStringList, TObjectDeleter> List(New<TStringList>());
    for (int32_t I = 0; I <= MaxIndex; ++I) {
        std::string S = Func(I);
        // An empty text or one starting with '?' ends the list, and each entry's data is its
        // index.
        if (S.empty() || S[0] == '?')
            break;
        List->AddObject(S, ValueAsObject(I));
    }
    return List;
}

std::unique_ptr<TStringList, TObjectDeleter> TTarnObject::ListSubObjects(TSFieldKind FieldKind, uint32_t FieldId,
                                                                         bool Extended, bool WithNone, bool OneBased,
                                                                         bool AsObjects)
{
    std::unique_ptr<TStringList, TObjectDeleter> List(New<TStringList>());
    // The optional "----" entry has nil data and comes first.
    if (WithNone)
        List->AddObject("----", nullptr);
    for (int32_t I = 0; I < GetSubCount(); ++I) {
        TTarnObject* Child = GetSubObject(I);
        if (!Child)
            continue;
        std::string S = Child->GetFieldText(FK_Text, 0, 0, 0);
        if (Extended)
            S += " " + Child->GetFieldText(FieldKind, FieldId, 0, 0);
        TObject* Data =
            AsObjects ? Child : ValueAsObject(Child->GetFieldValue(FieldKind, FieldId, 0, 0) + (OneBased ? 1 : 0));
        List->AddObject(S, Data);
    }
    return List;
}

int TTarnObject::CompareField(TTarnObject* Other, TSFieldKind FieldKind, uint32_t FieldId)
{
    // Text compares case-insensitively and numbers and dates by value. Any other kind compares as
    // equal.
    switch (FieldKind) {
    case FK_Text:
        return AnsiCompareText(GetFieldText(FieldKind, FieldId, 0, 0), Other->GetFieldText(FieldKind, FieldId, 0, 0));
    case FK_LongWord:
        // Sorted as the unsigned values the cells show, not as their signed integers.
        return Sign(static_cast<uint32_t>(GetFieldValue(FieldKind, FieldId, 0, 0)),
                    static_cast<uint32_t>(Other->GetFieldValue(FieldKind, FieldId, 0, 0)));
    case FK_Byte:
    case FK_Word:
    case FK_SmallInt:
    case FK_Integer:
    case FK_ShortInt:
        return Sign(GetFieldValue(FieldKind, FieldId, 0, 0), Other->GetFieldValue(FieldKind, FieldId, 0, 0));
    case FK_TimeDate: return Sign(GetFieldDateTime(FieldId), Other->GetFieldDateTime(FieldId));
    case FK_Date: return Sign(GetFieldDate(FieldId), Other->GetFieldDate(FieldId));
    default: return 0;
    }
}

bool TTarnObject::IsOwnersSortKey(const void* P) const
{
    // Compares addresses, not values: this is true only when P is the very pointer that the
    // owner's sorted collection uses as this object's key.
    auto Sorted = FOwner ? dynamic_cast<TSortedCollection*>(FOwner->FSubObjects) : nullptr;
    return Sorted && P && Sorted->KeyOf(const_cast<TTarnObject*>(this)) == reinterpret_cast<TSortKey>(P);
}

bool TTarnObject::ReSortInOwner(void* P, uint16_t NewValue)
{
    // Needs an owner with a sorted collection; SetFieldValue calls this only after IsOwnersSortKey
    // confirmed one.
    auto Sorted = static_cast<TSortedCollection*>(FOwner->FSubObjects);
    // The key must be free before the object leaves the list, or it could not return.
    int32_t Index;
    // With unique keys, a new value that another child already holds refuses the change and leaves
    // the field as it was.
    if (!Sorted->Duplicates() && Sorted->Search(reinterpret_cast<TSortKey>(&NewValue), Index))
        return false;
    {
        TGateGuard Gate;
        Sorted->Delete(this);
        std::memcpy(P, &NewValue, sizeof NewValue);
        // Delete, write and insert move the child to its new place. For example, with ids 1, 3 and
        // 5, setting 3 to 6 gives the order 1, 5, 6.
        Sorted->Insert(this);
    }
    // The owner's list is what was reordered, so the owner reports it to its views.
    FOwner->AddChanges(CH_Order, true);
    FOwner->SubObjectsChanged(true, false, false);
    return true;
}

void TTarnObject::SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify)
{
    TSFieldKind Kind = PlainKind(FieldKind);
    void* P = FieldPtrOrNil(FieldKind, FieldId);
    if (P) {
        // The name goes through SetName, which does its own checks and notices, so no second
        // notice follows.
        if (Kind == FK_Text && FieldId == 0) {
            SetName(*static_cast<const std::string*>(Data));
            return;
        }
        if (Kind == FK_Word || Kind == FK_WordKind) {
            auto NewValue = StoredValue<uint16_t>(Data);
            // An unchanged word value returns without a notice.
            if (StoredValue<uint16_t>(P) == NewValue)
                return;
            // Word field 0 used as the owner's sort key is written by re-sorting. A refused key
            // returns with no notice.
            if (FieldId == 0 && IsOwnersSortKey(P)) {
                if (!ReSortInOwner(P, NewValue))
                    return;
            } else {
                std::memcpy(P, &NewValue, sizeof NewValue);
            }
        } else if (!AssignFieldValue(Kind, Data, P)) {
            return;
        }
    }
    // Notify true posts OM_DataInc and OM_DataChanged, and false posts OM_DataChanged only.
    if (Notify)
        NotifyFieldIncremented(FieldKind, FieldId);
    else
        FieldChanged(FieldKind, FieldId, false);
}

void TTarnObject::SetFieldIndexed(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify, uint16_t,
                                  uint16_t)
{
    SetFieldValue(FieldKind, FieldId, Data, Notify);
}

bool TTarnObject::SetFieldChecked(bool Check, TSFieldKind FieldKind, uint32_t FieldId, void* Data, uint16_t W1,
                                  uint16_t W2)
{
    // With Check true, editing must be allowed and CanSetField must agree, and CanSetField may
    // adjust the kind and id.
    if (Check && (!IsEditingAllowed() || !CanSetField(false, FieldKind, Data, FieldId)))
        return false;
    // A handler returning true blocks the write while the call still answers true.
    if (!BubbleEvent(this, EV_BeforeSetField, FUniqueId, FieldKind, static_cast<int32_t>(FieldId), Data, 1))
        SetFieldIndexed(FieldKind, FieldId, Data, false, W1, W2);
    return true;
}

void TTarnObject::ClearField(bool Check, TSFieldKind FieldKind, uint32_t FieldId)
{
    if (PlainKind(FieldKind) == FK_Text) {
        std::string Empty;
        SetFieldChecked(Check, FieldKind, FieldId, &Empty, 0, 0);
        return;
    }
    // Every kind except text is cleared by a zeroed block, aligned and large enough for any field
    // value.
    alignas(8) uint8_t Zeros[MaxFieldValueSize] = {};
    SetFieldChecked(Check, FieldKind, FieldId, Zeros, 0, 0);
}

void TTarnObject::ToggleBoolField(bool Check, uint32_t FieldId)
{
    uint8_t Value = GetFieldValue(FK_Bool, FieldId, 0, 0) ? 0 : 1;
    SetFieldChecked(Check, FK_Bool, FieldId, &Value, 0, 0);
}

void TTarnObject::ToggleBitField(bool Check, TSFieldKind FieldKind, uint32_t FieldId, uint8_t BitNumber)
{
    // Bits are numbered 1 to 32: bit 1 is mask 1 and bit 32 is 0x80000000. Any other number does
    // nothing.
    if (BitNumber == 0 || BitNumber > 32)
        return;
    uint32_t Mask = uint32_t(1) << (BitNumber - 1);
    auto Value = static_cast<uint32_t>(GetFieldValue(FieldKind, FieldId, 0, 0)) ^ Mask;
    // Bit-set kinds get the new state of that one bit plus its mask. For example, value 5 with bit
    // 2 gives the change {1, 2}, while other kinds get the whole value 7.
    if (IsBitSetKind(PlainKind(FieldKind))) {
        TBitsChange Change{static_cast<uint8_t>((Value & Mask) ? 1 : 0), Mask};
        SetFieldChecked(Check, FieldKind, FieldId, &Change, 0, 0);
        return;
    }
    SetFieldChecked(Check, FieldKind, FieldId, &Value, 0, 0);
}

bool TTarnObject::CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& FieldId)
{
    if (IsIncrement)
        return true;
    // With unique ids in the owner, a new id that any child of the same class already holds is
    // refused, this object included.
    if (FieldKind == FK_Word && FieldId == 0 && FOwner && FOwner->Query(QC_UniqueIds, this, 0, 0) != 0) {
        auto NewId = StoredValue<uint16_t>(Data);
        for (int32_t I = 0; I < FOwner->GetSubCount(); ++I) {
            TTarnObject* Sibling = FOwner->GetSubObject(I);
            if (Sibling && Sibling->ClassId() == ClassId() && Sibling->GetFieldValue(FK_Word, 0, 0, 0) == NewId)
                return false;
        }
        return true;
    }
    // A byte or word used as the sort key of a collection without duplicates is refused as a
    // direct edit.
    if (FieldKind == FK_Byte || FieldKind == FK_Word) {
        auto Sorted = FOwner ? dynamic_cast<TSortedCollection*>(FOwner->FSubObjects) : nullptr;
        if (Sorted && !Sorted->Duplicates() && IsOwnersSortKey(FieldPtrOrNil(FieldKind, FieldId)))
            return false;
    }
    return true;
}

bool TTarnObject::CanIncrement(TSFieldKind& FieldKind, uint32_t&, int32_t&)
{
    // The kinds allowed to step. FK_CalibrateValue is not among them, so IncFieldChecked never
    // steps it, although IncField could.
    switch (FieldKind) {
    case FK_Byte:
    case FK_Word:
    case FK_SmallInt:
    case FK_Integer:
    case FK_LongWord:
    case FK_TimeDate:
    case FK_Single:
    case FK_Pros1000:
    case FK_ProsWord:
    case FK_ShortInt: return true;
    default: return false;
    }
}

bool TTarnObject::IncFieldChecked(bool Check, TSFieldKind FieldKind, uint32_t FieldId, int32_t, int32_t IncY)
{
    // A zero step does nothing and answers false. The horizontal step is not used.
    if (IncY == 0)
        return false;
    if (Check && !CanSetField(true, FieldKind, &IncY, FieldId))
        return false;
    // A veto from a handler counts as handled and answers true, without stepping.
    if (BubbleEvent(this, EV_BeforeIncField, FUniqueId, FieldKind, static_cast<int32_t>(FieldId), &IncY, 0))
        return true;
    if (IsEditingAllowed() && CanIncrement(FieldKind, FieldId, IncY))
        return IncField(FieldKind, FieldId, IncY);
    return false;
}

bool TTarnObject::IncField(TSFieldKind FieldKind, uint32_t FieldId, int32_t Step)
{
    void* P = FieldPtrOrNil(FieldKind, FieldId);
    if (!P)
        return false;
    // A write may store nothing (a sort key already taken, a float step below its
    // precision): only a changed field counts as written.
    auto Write = [&](const auto& NewValue) {
        // Compares the field's bytes before and after the write, so the answer is true only if the
        // field really changed.
        std::array<unsigned char, sizeof NewValue> Before;
        std::memcpy(Before.data(), P, Before.size());
        SetFieldValue(FieldKind, FieldId, &NewValue, true);
        return std::memcmp(Before.data(), P, Before.size()) != 0;
    };
    switch (FieldKind) {
    case FK_Byte: {
        auto V = StoredValue<uint8_t>(P);
        // A false answer from ClampStep stops the step before anything is written.
        return ClampStep(V, Step, 0, 0xFF) && Write(static_cast<uint8_t>(V + Step));
    }
    case FK_Word: {
        // Word and LongWord values are read through GetFieldValue instead of the pointer.
        auto V = static_cast<uint16_t>(GetFieldValue(FieldKind, FieldId, 0, 0));
        return ClampStep(V, Step, 0, 0xFFFF) && Write(static_cast<uint16_t>(V + Step));
    }
    case FK_CalibrateValue: {
        auto V = StoredValue<uint16_t>(P);
        return ClampStep(V, Step, 0, 0xFFFF) && Write(static_cast<uint16_t>(V + Step));
    }
    case FK_LongWord: {
        auto V = static_cast<uint32_t>(GetFieldValue(FieldKind, FieldId, 0, 0));
        return ClampStep(V, Step, 0, 0xFFFFFFFF) && Write(static_cast<uint32_t>(V + static_cast<uint32_t>(Step)));
    }
    case FK_ShortInt: {
        auto V = StoredValue<int8_t>(P);
        return ClampStepSigned(V, Step, -127, 127) && Write(static_cast<int8_t>(V + Step));
    }
    case FK_SmallInt: {
        auto V = StoredValue<int16_t>(P);
        return ClampStepSigned(V, Step, -32767, 32767) && Write(static_cast<int16_t>(V + Step));
    }
    case FK_Integer: {
        auto V = StoredValue<int32_t>(P);
        return ClampStepSigned(V, Step, -2147483647, 2147483647) && Write(static_cast<int32_t>(V + Step));
    }
    case FK_TimeDate: {
        auto V = StoredValue<double>(P);
        // Steps are tenths of a second, 864000 to a day, so a step of 10 adds one second. A step
        // below zero time stops at 0.
        double Delta = Step / 864000.0;
        if (V + Delta < 0)
            Delta = -V;
        return Delta != 0 && Write(V + Delta);
    }
    // Steps are tenths, so a step of 3 adds 0.3.
    case FK_Single: return Write(static_cast<float>(StoredValue<float>(P) + Step / 10.0f));
    case FK_Pros1000: {
        auto V = StoredValue<double>(P);
        return StepPros1000(V, Step) && Write(V);
    }
    case FK_ProsWord: {
        auto V = StoredValue<uint16_t>(P);
        return StepProsWord(V, Step) && Write(V);
    }
    default: return false;
    }
}

bool TTarnObject::PaintField(TCanvas* Canvas, const TRect& Rect, TSFieldKind FieldKind, uint32_t FieldId,
                             int32_t Index, int32_t X)
{
    // A reference field paints the graphic of the object it names.
    TTarnObject* Other = ResolveReference(FieldKind, FieldId);
    if (Other && Other != this)
        return Other->PaintField(Canvas, Rect, FK_Graphic, 0, Index, X);
    // The object's own graphic, FK_Graphic 0, is painted by the look service.
    if (FieldKind == FK_Graphic && FieldId == 0)
        return ObjectLookService().PaintGraphic(this, Canvas, Rect, Index, X);
    return false;
}

TTarnObject* TTarnObject::ResolveReference(TSFieldKind FieldKind, uint32_t FieldId)
{
    // Any kind other than FK_UniqueId resolves to this object. A reference field without a
    // pointer, or one that resolves to nothing, gives nil.
    if (FieldKind != FK_UniqueId)
        return this;
    void* P = FieldPtrOrNil(FieldKind, FieldId);
    return P ? UniqueRefObject(StoredValue<TUniqueRef>(P), this) : nullptr;
}

int32_t TTarnObject::GetRefImageIndex(TSFieldKind FieldKind, uint32_t FieldId)
{
    TTarnObject* Target = NotifyTarget();
    TTarnObject* Referenced = Target->ResolveReference(FieldKind, FieldId);
    // No referenced object, or a reference back to the target itself, gives -1.
    if (!Referenced || Referenced == Target)
        return -1;
    return Referenced->GetImageIndex(0, 0);
}

TTarnObject* TTarnObject::GetReferencedObject()
{
    // Reads the FI_Reference pointer from the owner chain as the object itself.
    return static_cast<TTarnObject*>(FieldPtrOrNil(FK_Special, FI_Reference));
}

TTarnObject* TTarnObject::ResolveUniqueRef(const TUniqueRef& Ref)
{
    return FindTypedObject(Ref.ClassId, static_cast<uint32_t>(UniqueRefId(Ref)), 0);
}

void TTarnObject::ApplyProperty(uint8_t, uint16_t, const void*) {}

uint16_t TTarnObject::GetParams(TLParamDef& Arr, TParamsOpt&)
{
    // The base describes one column, Name, 120 wide at index 0, and returns a count of 1.
    AddParam(Arr, 0, FK_Text, 0, "Name", 120, 0, 0, 0, nullptr);
    return 1;
}

void TTarnObject::AppendParam(TLParamDef& Arr, uint16_t& Index, TSFieldKind FieldKind, uint32_t FieldId,
                              const std::string& Caption, int32_t Width, int32_t Options, int32_t StatusMask,
                              int32_t DataMask, TTarnObject* Obj)
{
    // The index is raised first, so a subclass that starts from the base count of 0 appends its
    // columns at 1, 2 and so on.
    ++Index;
    AddParam(Arr, Index, FieldKind, FieldId, Caption, Width, Options, StatusMask, DataMask, Obj);
}

void TTarnObject::AddParam(TLParamDef& Arr, uint16_t Index, TSFieldKind FieldKind, uint32_t FieldId,
                           const std::string& Caption, int32_t Width, int32_t Options, int32_t StatusMask,
                           int32_t DataMask, TTarnObject* Obj)
{
    ::AddParam(Arr, Index, FieldKind, FieldId, Caption, Width, Options, StatusMask, DataMask, Obj ? Obj : this);
}

// ---- TWordIdColl ----

TSortKey TWordIdColl::KeyOf(void* Item)
{
    // The key is the address of the child's word id field, which is why IsOwnersSortKey compares
    // pointers. An item without that field gets key 0.
    TTarnObject* Child = AsTarnObject(Item);
    return Child ? reinterpret_cast<TSortKey>(Child->FieldPtrOrNil(FK_Word, 0)) : 0;
}

int TWordIdColl::Compare(TSortKey Key1, TSortKey Key2)
{
    // Key 0 compares as value 0, and any other key is read as the uint16 it points to.
    auto Value = [](TSortKey Key) { return Key ? StoredValue<uint16_t>(reinterpret_cast<const void*>(Key)) : 0; };
    uint16_t A = Value(Key1);
    uint16_t B = Value(Key2);
    return A > B ? 1 : A < B ? -1 : 0;
}

// ---- Free operations ----

bool IsAncestorOrSelf(TObject* Obj, const void* Candidate)
{
    // A nil candidate matches only a nil object. The candidate is only compared, never followed,
    // so it may be an object that is already freed.
    if (!Candidate)
        return !Obj;
    for (auto Current = dynamic_cast<TTarnObject*>(Obj); Current; Current = Current->Owner()) {
        if (static_cast<const void*>(Current) == Candidate)
            return true;
    }
    // An object that is not a TTarnObject matches only itself.
    return static_cast<const void*>(Obj) == Candidate;
}

TTarnObject* UniqueRefObject(const TUniqueRef& Ref, TTarnObject* Obj)
{
    // Class id 0 marks an empty reference.
    if (Ref.ClassId == 0 || !Obj)
        return nullptr;
    return Obj->ResolveUniqueRef(Ref);
}

std::string UniqueRefText(const TUniqueRef& Ref, TTarnObject* Obj)
{
    if (TTarnObject* Referenced = UniqueRefObject(Ref, Obj))
        return Referenced->GetFieldText(FK_Special, FI_ClassNumberName, 0, Ref.IdLow);
    // An unresolved reference shows the class display name and the low id, e.g. name plus " 7".
    if (Ref.ClassId != 0)
        return SobjDisplayName(Ref.ClassId) + " " + std::to_string(Ref.IdLow);
    return std::string();
}

void InitTarnObject()
{
    // Runs once: the second and later calls return at once.
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    InitSObjects();
    DebugMode = HasSwitch("/DEBUG");
    RegisterSobjClass<TTarnObject>(TarnObjectClassId);
    RegisterSobjClass<TWordIdColl>(WordIdCollClassId);
}
