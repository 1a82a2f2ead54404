/*
 * Keeps a control's image-list reference in step with its list. SetList moves the change link and
 * the control's free notification from the old list to the new one, and the link passes the list's
 * image changes to the Changed callback. Removed drops a list that is being freed, and the setters
 * call Changed with a null sender.
 */
#include "Components/xc/XcImageRef.h"

#include "Components/xc/XcBase.h"
#include "Components/xc/XcCont.h"
#include "Components/xc/XcCustomImageList.h"
#include "platform/core/Component.h"

TXcImageRef::TXcImageRef(TComponent* Control, std::function<void(TObject* Sender)> Changed)
    : FControl(Control), FChanged(std::move(Changed)), FLink(New<TXcChangeLink>())
{
    FLink->OnChange = [this](TObject* Sender) { FChanged(Sender); };
}

TXcImageRef::~TXcImageRef()
{
    // The callback captures this, so it is cleared before the link goes with the object.
    FLink->OnChange = nullptr;
}

void TXcImageRef::SetList(TXcCustomImageList* Value)
{
    // The same list again changes nothing: its link and free notification stay as they
    // are, and its image changes already reach the control through the link.
    if (FList == Value)
        return;
    if (FList) {
        FList->RemoveChangeLink(FLink.get());
        FControl->RemoveFreeNotification(FList);
    }
    FList = Value;
    if (FList) {
        FList->AddChangeLink(FLink.get());
        FControl->FreeNotification(FList);
    }
    FChanged(nullptr);
}

void TXcImageRef::SetNumber(int& Field, int Value)
{
    // Negative values and repeats are ignored; without a list a new number shows nothing, so
    // Changed is not called.
    if (Value == Field || Value < 0)
        return;
    Field = Value;
    if (FList)
        FChanged(nullptr);
}

bool TXcImageRef::Missing() const
{
    return !FList || !FList->IsValidIndex(FListIndex, FImageIndex);
}

bool TXcImageRef::StoresInternal() const
{
    return IsGlobalList(FList);
}

bool TXcImageRef::StoresList() const
{
    return FList && !IsGlobalList(FList);
}

void TXcImageRef::WriteInternal(TStream* Stream) const
{
    WriteGlobalListRef(Stream, FList);
}

void TXcImageRef::ReadInternal(TStream* Stream)
{
    // A stream naming no global list keeps the current list.
    if (TXcCustomImageList* List = ReadGlobalListRef(Stream))
        SetList(List);
}

void TXcImageRef::Loaded()
{
    if (IsGlobalList(FList))
        FChanged(nullptr);
}

void TXcImageRef::Removed(TComponent* AComponent)
{
    if (AComponent == FList)
        SetList(nullptr);
}
