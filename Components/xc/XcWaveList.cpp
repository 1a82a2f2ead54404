/*
 * Makes each wave list item own one TXcWave and store it after the item header, where the
 * ihHasData flag says whether wave bytes follow. The list itself is a container set to make such
 * items.
 */
#include "Components/xc/XcWaveList.h"

TXcWaveListItem::TXcWaveListItem(TComponent* AOwner) : TXcListItem(AOwner), FWave(New<TXcWave>()) {}

uint8_t TXcWaveListItem::GetStoreFlags() const
{
    // The flag is set only while the wave holds bytes, and LoadFromStream reads a wave only when
    // it is set.
    return inherited::GetStoreFlags() | (IsEmpty() ? 0 : ihHasData);
}

void TXcWaveListItem::LoadFromStream(TStream* Stream)
{
    // Without the flag the wave is emptied rather than left with older bytes.
    if (ReadHeader(Stream) & ihHasData)
        LoadWaveFromStream(Stream, FWave.get(), Compressed());
    else
        FWave->Clear();
}

void TXcWaveListItem::SaveToStream(TStream* Stream)
{
    WriteHeader(Stream);
    if (!IsEmpty())
        SaveWaveToStream(Stream, FWave.get(), Compressed());
}

void TXcWaveListItem::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcWaveListItem*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    CopyHeader(Other);
    FWave->Assign(Other->FWave.get());
    Changed();
}

TXcWaveList::TXcWaveList(TComponent* AOwner) : TXcCustomContainer(AOwner)
{
    SetItemClass(TXcWaveListItem::StaticClass(), ckWaveList);
}
