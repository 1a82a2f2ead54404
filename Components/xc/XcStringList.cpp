/*
 * Stores one string list per container item. The store flags report data only when the list has
 * strings. Saving writes the header and then the strings only in that case, and loading either
 * reads them back or clears the list. The container registers this item class under ckStringList.
 */
#include "Components/xc/XcStringList.h"

#include "Components/xc/core/XcStreams.h"

TXcStringListItem::TXcStringListItem(TComponent* AOwner) : TXcListItem(AOwner), FItems(New<TStringList>()) {}

uint8_t TXcStringListItem::GetStoreFlags() const
{
    return inherited::GetStoreFlags() | (IsEmpty() ? 0 : ihHasData);
}

void TXcStringListItem::LoadFromStream(TStream* Stream)
{
    // Without ihHasData in the header the list is cleared, so loading over a filled item leaves no
    // old strings.
    if (ReadHeader(Stream) & ihHasData)
        LoadStringsFromStream(Stream, FItems.get(), Compressed());
    else
        FItems->Clear();
}

void TXcStringListItem::SaveToStream(TStream* Stream)
{
    WriteHeader(Stream);
    if (!IsEmpty())
        SaveStringsToStream(Stream, FItems.get(), Compressed());
}

void TXcStringListItem::Assign(TPersistent* Source)
{
    if (auto* Strings = dynamic_cast<TStrings*>(Source)) {
        FItems->Assign(Strings);
        Changed();
        return;
    }
    auto* Other = dynamic_cast<TXcStringListItem*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    CopyHeader(Other);
    FItems->Assign(Other->FItems.get());
    Changed();
}

TXcStringList::TXcStringList(TComponent* AOwner) : TXcCustomContainer(AOwner)
{
    SetItemClass(TXcStringListItem::StaticClass(), ckStringList);
}
