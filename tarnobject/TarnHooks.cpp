/*
 * Keeps the installed object browser service in a slot and routes the framework's delete
 * confirmation and tracking to it. It also implements the drag collection. The collection holds
 * its objects without taking them from their owners and names itself after its first item's class.
 * DeleteAll deletes the listed objects through their owners, skipping any object that already went
 * with a deleted listed ancestor.
 */
#include "tarnobject/TarnHooks.h"

#include <windows.h>

#include <algorithm>
#include <unordered_set>

#include "platform/ServiceSlot.h"
#include "platform/Thread.h"

namespace {
TServiceSlot<TObjectBrowserService> BrowserServices;
}

TObjectBrowserService& ObjectBrowserService()
{
    return BrowserServices.Get();
}

void SetObjectBrowserService(TObjectBrowserService* Service)
{
    BrowserServices.Set(Service);
}

bool ConfirmDelete(TTarnObject* Obj)
{
    return Obj && ObjectBrowserService().ConfirmDelete(Obj);
}

void TrackObject(TTarnObject* Obj, int32_t A, TTarnObject* Focus)
{
    if (Obj)
        ObjectBrowserService().TrackObject(Obj, A, Focus);
}

namespace {

// More deletions than this run inside one update bracket of their owner.
constexpr int32_t DeleteBracketFrom = 11;
constexpr DWORD DeletePauseMs = 2;

}  // namespace

TSDdragCollection::TSDdragCollection()
{
    // A free-standing object whose sub-object list keeps its items, so inserting objects here
    // leaves their real owners in place.
    SetFreeStanding(true);
    EnsureSubObjects();
    SubObjects()->SetKeepItems(true);
}

TSDdragCollection::TSDdragCollection(const std::vector<TTarnObject*>& Objects) : TSDdragCollection()
{
    for (TTarnObject* Obj : Objects)
        Add(Obj);
    // ItemClassId is taken from the first object only, so a mixed list is still named after that
    // one class.
    if (First())
        ItemClassId = First()->ClassId();
}

void TSDdragCollection::Add(TTarnObject* Obj)
{
    if (Obj)
        SubObjects()->Insert(Obj);
}

std::string TSDdragCollection::GetDisplayName()
{
    // For example, three objects whose class display name is X give "Collection of 3 Xs".
    return "Collection of " + std::to_string(GetSubCount()) + " " +
           SobjDisplayName(static_cast<uint16_t>(ItemClassId)) + "s";
}

std::string TSDdragCollection::GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    if (FieldKind == FK_Text && FieldId == 0)
        return GetDisplayName();
    return inherited::GetFieldText(FieldKind, FieldId, Index, Number);
}

bool TSDdragCollection::CanDeleteAll()
{
    for (int32_t I = 0; I < GetSubCount(); ++I) {
        TTarnObject* Obj = GetSubObject(I);
        // An object without an owner counts as not deletable, so a single such entry makes the
        // answer false.
        if (!Obj->Owner() || !Obj->Owner()->CanDelete(Obj))
            return false;
    }
    return true;
}

void TSDdragCollection::DeleteAll(bool Pause)
{
    const int32_t Count = GetSubCount();
    std::unordered_set<TTarnObject*> Listed;
    for (int32_t I = 0; I < Count; ++I)
        Listed.insert(GetSubObject(I));
    // A listed object below another listed one goes with it; once that one is deleted
    // its pointer must not be touched again. Ancestors are found before anything goes.
    std::vector<std::vector<TTarnObject*>> ListedAncestors(static_cast<size_t>(Count));
    for (int32_t I = 0; I < Count; ++I)
        for (TTarnObject* Up = GetSubObject(I)->Owner(); Up; Up = Up->Owner())
            if (Listed.count(Up))
                ListedAncestors[static_cast<size_t>(I)].push_back(Up);
    // The bracket is taken only when the first object has no listed ancestor. Its owner is then
    // not itself deleted, since any listed ancestor of that owner would also be an ancestor of the
    // first object. An ownerless first object gives no bracket.
    TTarnObject* Bracketed = Count >= DeleteBracketFrom && ListedAncestors[0].empty() ? First()->Owner() : nullptr;
    if (Bracketed)
        Bracketed->BeginUpdate();
    // On the main thread Rest is false whatever Pause says.
    const bool Rest = Pause && !IsMainThread();
    std::unordered_set<TTarnObject*> Deleted;
    for (int32_t I = 0; I < Count; ++I) {
        const auto& Ancestors = ListedAncestors[static_cast<size_t>(I)];
        // An object whose listed ancestor was already deleted went with that ancestor, so its
        // pointer is not touched.
        if (std::any_of(Ancestors.begin(), Ancestors.end(), [&Deleted](TTarnObject* A) { return Deleted.count(A); }))
            continue;
        TTarnObject* Obj = GetSubObject(I);
        TTarnObject* Parent = Obj->Owner();
        if (!Parent || !Parent->CanDelete(Obj))
            continue;
        Parent->DeleteChild(Obj, true);
        // Only an object that actually left its owner's list counts as deleted. When DeleteChild
        // kept the object, its listed descendants are still tried.
        if (Parent->IndexOfSub(Obj) < 0)
            Deleted.insert(Obj);
        if (Rest)
            Sleep(DeletePauseMs);
    }
    // Closes the single bracket opened above, after the last deletion.
    if (Bracketed)
        Bracketed->EndUpdate();
}
