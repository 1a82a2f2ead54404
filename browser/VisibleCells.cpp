/*
 * Cells are keyed by object address, and duplicates are kept so that one object can have several
 * cells.
 */
#include "browser/VisibleCells.h"

TVisibleColl::TVisibleColl() : TSortedCollection(64, 16)
{
    SetDuplicates(true);
}

TSortKey TVisibleColl::KeyOf(void* Item)
{
    return reinterpret_cast<TSortKey>(static_cast<TVisibleItem*>(Item)->Obj);
}

int32_t TVisibleColl::FirstOf(TTarnObject* Obj)
{
    int32_t Index = 0;
    return Search(reinterpret_cast<TSortKey>(Obj), Index) ? Index : -1;
}
