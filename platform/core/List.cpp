/*
 * Keeps untyped pointers in a std::vector with its own logical capacity, which insertions raise
 * through Expand and Grow before the vector changes. Each non-nil pointer that enters or leaves is
 * reported to the virtual Notify, which does nothing here; Exchange, Move, Pack and Sort rearrange
 * or drop items without notifying.
 */
#include "platform/core/List.h"

#include <algorithm>
#include <string>

namespace {

// The largest list the toolkit allows: what a 16-byte-per-item table can address.
constexpr int MaxListSize = 0x7FFFFFFF / 16;

// Builds messages such as "List index out of bounds (5)"; both the index check and the capacity
// check end here.
[[noreturn]] void RaiseListError(const char* What, int Value)
{
    throw EListError(std::string("List ") + What + " out of bounds (" + std::to_string(Value) + ")");
}

} // namespace

void TList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListError("index", Index);
}

void TList::SetCapacity(int NewCapacity)
{
    // A value below Count or above MaxListSize raises; a smaller valid value is only recorded, and
    // the vector keeps its storage.
    if (NewCapacity < Count() || NewCapacity > MaxListSize)
        RaiseListError("capacity", NewCapacity);
    if (NewCapacity > FCapacity)
        FItems.reserve(static_cast<size_t>(NewCapacity));
    FCapacity = NewCapacity;
}

void TList::Grow()
{
    // Grows in steps of 4 up to a capacity of 8, then 16, then a quarter: 0 grows to 4, 8 to 12,
    // 12 to 28, and 76 to 95.
    int Delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    SetCapacity(FCapacity + Delta);
}

TList* TList::Expand()
{
    if (Count() == FCapacity)
        Grow();
    return this;
}

void* TList::Get(int Index) const
{
    CheckIndex(Index);
    return FItems[static_cast<size_t>(Index)];
}

void TList::Put(int Index, void* Item)
{
    CheckIndex(Index);
    // Storing the pointer already there sends no notification at all; otherwise the old item is
    // reported deleted before the new one is reported added.
    void* Old = FItems[static_cast<size_t>(Index)];
    if (Old == Item)
        return;
    FItems[static_cast<size_t>(Index)] = Item;
    if (Old)
        Notify(Old, lnDeleted);
    if (Item)
        Notify(Item, lnAdded);
}

int TList::Add(void* Item)
{
    int Index = Count();
    Insert(Index, Item);
    return Index;
}

void TList::Insert(int Index, void* Item)
{
    if (Index < 0 || Index > Count())
        RaiseListError("index", Index);
    Expand();
    FItems.insert(FItems.begin() + Index, Item);
    if (Item)
        Notify(Item, lnAdded);
}

void TList::Delete(int Index)
{
    CheckIndex(Index);
    void* Old = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    if (Old)
        Notify(Old, lnDeleted);
}

int TList::Remove(void* Item)
{
    int Index = IndexOf(Item);
    if (Index >= 0)
        Delete(Index);
    return Index;
}

void* TList::Extract(void* Item)
{
    int Index = IndexOf(Item);
    if (Index < 0)
        return nullptr;
    // Unlike Remove, the item leaves with lnExtracted, so an overriding Notify can tell it apart
    // from a deletion.
    FItems.erase(FItems.begin() + Index);
    if (Item)
        Notify(Item, lnExtracted);
    return Item;
}

int TList::IndexOf(void* Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

void TList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

// Moving an item is neither a removal nor an addition: nothing is notified.
void TList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    void* Item = FItems[static_cast<size_t>(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, Item);
}

// Items leave from the end, each notified as deleted.
void TList::Clear()
{
    // Taking the last item each time avoids shifting; the swap then frees the storage and the
    // capacity restarts at 0.
    while (!FItems.empty())
        Delete(Count() - 1);
    std::vector<void*>().swap(FItems);
    FCapacity = 0;
}

void TList::Pack()
{
    FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
}

// A bottom-up merge sort of a copy: it only ever picks the next item of one of two
// runs, so a comparison that is no consistent order (or raises) cannot lose or
// duplicate items; equal items keep their order.
void TList::Sort(const TListSortCompare& Compare)
{
    // Working on copies leaves FItems untouched if Compare raises; the result is copied back only
    // at the end.
    std::vector<void*> From = FItems;
    std::vector<void*> To(From.size());
    const size_t N = From.size();
    for (size_t Width = 1; Width < N; Width *= 2) {
        for (size_t Lo = 0; Lo < N; Lo += 2 * Width) {
            size_t Mid = std::min(Lo + Width, N), Hi = std::min(Lo + 2 * Width, N);
            size_t I = Lo, J = Mid, Out = Lo;
            while (I < Mid && J < Hi)
                To[Out++] = Compare(From[J], From[I]) < 0 ? From[J++] : From[I++];
            while (I < Mid)
                To[Out++] = From[I++];
            while (J < Hi)
                To[Out++] = From[J++];
        }
        From.swap(To);
    }
    std::copy(From.begin(), From.end(), FItems.begin());
}

void TList::Notify(void*, TListNotification) {}
