// TList: a list of untyped pointers with the toolkit's growth, index checks and
// notifications. Lists that own their items override Notify; the destructor does not
// notify, so such a list frees what it still holds in its own destructor.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/ObjectModel.h"

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Answers < 0 when Item1 sorts before Item2, 0 when equal, > 0 after.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
    TARN_CLASS(TList, TObject)
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    int Capacity() const { return FCapacity; }
    // Raises EListError "List capacity out of bounds (n)" below Count.
    void SetCapacity(int NewCapacity);

    // Index errors raise EListError "List index out of bounds (n)".
    void* Items(int Index) const { return Get(Index); }
    void* Get(int Index) const;
    void Put(int Index, void* Item);
    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Both answer -1 / nil when Item is not in the list.
    int Remove(void* Item);
    void* Extract(void* Item);
    int IndexOf(void* Item) const;
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    virtual void Clear();
    // Removes the nil entries.
    void Pack();
    void Sort(const TListSortCompare& Compare);
    // Makes room for one more item when the list is full.
    TList* Expand();

protected:
    // Called for every non-nil item that enters or leaves the list.
    virtual void Notify(void* Item, TListNotification Action);
    virtual void Grow();

private:
    void CheckIndex(int Index) const;

    std::vector<void*> FItems;
    int FCapacity = 0;
};
