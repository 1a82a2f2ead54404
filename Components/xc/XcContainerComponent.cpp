#include "Components/xc/XcContainerComponent.h"

#include "Components/xc/XcCont.h"
#include "Components/xc/XcCustomImageList.h"

TXcImageReference::TXcImageReference(TComponent* Holder, std::function<void()> Changed)
    : FHolder(Holder), FChanged(std::move(Changed)), FImageLink(New<TXcChangeLink>())
{
    FImageLink->OnChange = [this](TObject*) { FChanged(); };
}

TXcImageReference::~TXcImageReference()
{
    // The link leaves every list it joined as it goes.
    FImageLink->OnChange = nullptr;
}

void TXcImageReference::SetImageList(TXcCustomImageList* Value)
{
    if (FImageList == Value)
        return;
    if (FImageList) {
        FImageList->RemoveChangeLink(FImageLink.get());
        FHolder->RemoveFreeNotification(FImageList);
    }
    FImageList = Value;
    if (FImageList) {
        FImageList->AddChangeLink(FImageLink.get());
        FHolder->FreeNotification(FImageList);
    }
    FChanged();
}

void TXcImageReference::SetIndex(int& Field, int Value)
{
    if (Value < 0 || Value == Field)
        return;
    Field = Value;
    if (FImageList)
        FChanged();
}

bool TXcImageReference::ImageMissing() const
{
    return !FImageList || !FImageList->IsValidIndex(FListIndex, FImageIndex);
}

void TXcImageReference::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent && AComponent == FImageList)
        SetImageList(nullptr);
}

bool TXcImageReference::StoresInternal() const
{
    return IsGlobalList(FImageList);
}

bool TXcImageReference::StoresImageList() const
{
    return FImageList && !IsGlobalList(FImageList);
}

void TXcImageReference::WriteInternal(TStream* Stream) const
{
    WriteGlobalListRef(Stream, FImageList);
}

void TXcImageReference::ReadInternal(TStream* Stream)
{
    if (TXcCustomImageList* List = ReadGlobalListRef(Stream))
        SetImageList(List);
}

TXcContainerComponent::TXcContainerComponent(TComponent* AOwner)
    : TXcCustomComponent(AOwner), FImage(this, [this] { ImageListChanged(this); })
{
}

void TXcContainerComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcCustomComponent::Notification(AComponent, Operation);
    FImage.Notification(AComponent, Operation);
}
