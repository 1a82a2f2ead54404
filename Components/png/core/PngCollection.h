// Reaching an item of a collection by an index that may lie outside it.
#pragma once

// The item at Index of a collection that answers Count() and Items(Index); nullptr when
// Index is below 0 or not below the count.
template <class TItems>
auto CollectionItemOrNil(const TItems* Collection, int Index) -> decltype(Collection->Items(Index))
{
    if (Index < 0 || Index >= Collection->Count())
        return nullptr;
    return Collection->Items(Index);
}
