/*
 * Keeps a collection and its items in step: an item adds itself to its collection's list when made
 * and erases itself when destroyed, so deleting and clearing only free items.
 */
#include "Components/xc/XcBase.h"

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "platform/ui/Controls.h"

TXcCollectionItem::TXcCollectionItem(TXcCollection* Collection) : FCollection(Collection)
{
    if (FCollection)
        FCollection->FItems.push_back(this);
}

TXcCollectionItem::~TXcCollectionItem()
{
    if (FCollection)
        std::erase(FCollection->FItems, this);
}

int TXcCollectionItem::Index() const
{
    if (!FCollection)
        return -1;
    const auto& Items = FCollection->FItems;
    return static_cast<int>(std::find(Items.begin(), Items.end(), this) - Items.begin());
}

std::string TXcCollectionItem::DisplayName() const
{
    return FDisplayName.empty() ? ClassName() : FDisplayName;
}

TXcCollection::~TXcCollection()
{
    Clear();
}

TXcCollectionItem* TXcCollection::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

void TXcCollection::Delete(int Index)
{
    Items(Index)->Free();
}

void TXcCollection::Clear()
{
    // Each Free erases the back item from FItems through the item's destructor, which shrinks the
    // vector; e.g. items 1, 2, 3 are freed as 3, 2, 1.
    while (!FItems.empty())
        FItems.back()->Free();
}

void ReleaseControlHandle(TWinControl* Control)
{
    if (Control)
        Control->DestroyHandle();
}
