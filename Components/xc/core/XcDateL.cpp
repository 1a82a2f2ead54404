/*
 * Frees the entries the list owns, both when the list is destroyed and when an entry is removed,
 * and copies entries in and out with descriptions kept to 40 characters.
 */
#include "Components/xc/core/XcDateL.h"

#include <algorithm>

TXcDateList::~TXcDateList()
{
    for (int I = 0; I < Count(); ++I)
        delete static_cast<TXcDateEntry*>(Items(I));
}

void TXcDateList::Notify(void* Item, TListNotification Action)
{
    if (Action == lnDeleted)
        delete static_cast<TXcDateEntry*>(Item);
    inherited::Notify(Item, Action);
}

void TXcDateList::GetEntry(int Index, TXcDateEntry& Entry) const
{
    if (Index > Count() - 1)
        return;
    const TXcDateEntry* Held = this->Entry(Index);
    Entry.Date = Held->Date;
    // A held description of 55 characters comes back as its first 40.
    Entry.Description = Held->Description.substr(0, XcDateDescriptionLength);
    Entry.Flags[0] = Held->Flags[0];
    Entry.Flags[1] = Held->Flags[1];
}

int AddDateEntry(TXcDateList* List, const TXcDateEntry& Entry)
{
    auto* Copy = new TXcDateEntry(Entry);
    // std::min keeps resize from lengthening a shorter description, which stays as it is.
    Copy->Description.resize(std::min(Copy->Description.size(), XcDateDescriptionLength));
    return List->Add(Copy);
}
