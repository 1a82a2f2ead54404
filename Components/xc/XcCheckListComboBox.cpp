#include "Components/xc/XcCheckListComboBox.h"

#include <string>

#include <windows.h>

#include <windowsx.h>

#include "platform/core/Exceptions.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/StringList.h"
#include "platform/ui/Forms.h"

namespace {

constexpr uint8_t FreeTextKind = 9;
// Bits 0 to 62 of the pending value; bit 63 is its sign, which marks "none".
constexpr int PendingBits = 63;

}  // namespace

TListBoxHack::TListBoxHack(TComponent* AOwner) : TXcCheckListBox(AOwner)
{
    SetOptions(TXcImageBoxOptions{lboCalcHeight});
}

void TListBoxHack::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        TXcCheckListBox::Dispatch(Message);
        SetItemIndex(ItemAtPos(TWMMouse{Message}.Pos(), true));
        return;
    case WM_DESTROY:
        // Taken whenever the window goes, also when the system destroys it with its
        // parent: the states go with it.
        FPendingValue = Value();
        KeepItemsData();
        TXcCheckListBox::Dispatch(Message);
        return;
    case WM_RBUTTONDOWN:
        TXcCheckListBox::Dispatch(Message);
        if (auto* Combo = dynamic_cast<TXcCheckListComboBox*>(Parent()))
            Combo->CloseUp(true);
        return;
    default: TXcCheckListBox::Dispatch(Message);
    }
}

TXcCheckListComboBox::TXcCheckListComboBox(TComponent* AOwner) : TXcCustomExtCombo(AOwner)
{
    Edit().SetAllowInput(false);
    Edit().SetDragText(false);
    // Free text from the start, not only once loaded: a box built in code is never loaded.
    SetMaskType(FreeTextKind);
    CreateDropDown();
    // In the designer the hidden list takes no room.
    if (HasState(AOwner, csDesigning))
        GetListBox()->SetWidth(0);
}

TListBoxHack* TXcCheckListComboBox::GetListBox() const
{
    return static_cast<TListBoxHack*>(const_cast<TXcCheckListComboBox*>(this)->TXcCustomExtCombo::GetDropDownControl());
}

TWinControl* TXcCheckListComboBox::GetDropDownControl()
{
    return GetListBox();
}

void TXcCheckListComboBox::Loaded()
{
    TXcCustomExtCombo::Loaded();
    InitMaskType();
    SetMaskType(FreeTextKind);
}

void TXcCheckListComboBox::InitMaskType()
{
    SetMaskType(FreeTextKind);
}

bool TXcCheckListComboBox::GetChecked(int Index)
{
    TListBoxHack* List = GetListBox();
    // The state each item keeps answers, not the pending value's bit: items inserted or
    // deleted since the window went keep their own ticks.
    if (!List->HandleAllocated() && List->PendingValue() >= 0 && Index >= 0 && Index < PendingBits)
        return Index < List->Count() && List->KeptState(Index) == 1;
    return List->GetChecked(Index);
}

void TXcCheckListComboBox::SetChecked(int Index, bool Checked)
{
    GetListBox()->SetChecked(Index, Checked);
    DropDownAccept();
}

TStrings* TXcCheckListComboBox::Items() const
{
    return GetListBox()->Items();
}

void TXcCheckListComboBox::SetItems(TStrings* Value)
{
    GetListBox()->Items()->Assign(Value);
}

void TXcCheckListComboBox::ThemeChanged()
{
    TXcCustomExtCombo::ThemeChanged();
    if (TListBoxHack* List = GetListBox(); List && Visible())
        List->SetCtlXP(GetCtlXP());
}

void TXcCheckListComboBox::CreateDropDownControl()
{
    auto* List = New<TListBoxHack>(this);
    List->OnClickCheck = [this](TObject*) { DropDownAccept(); };
    SetDropDownControl(List);
}

void TXcCheckListComboBox::DropDownCreated()
{
    if (!dynamic_cast<TXcCheckListBox*>(GetListBox()))
        throw Exception("The drop-down of a check-list combo box is not a check list");
}

void TXcCheckListComboBox::SizeDropDown()
{
    TListBoxHack* List = GetListBox();
    const int Count = List->Items()->Count();
    const int Rows = Count < FDropDownCount ? Count : FDropDownCount;
    int H = GetCtlXP() ? 2 : 4;
    for (int I = 0; I < Rows; ++I) {
        const TRect R = List->ItemRect(I);
        H += R.Bottom - R.Top;
    }
    // The list opens below the box on the screen, so the box's bottom is taken in screen
    // coordinates: its position in its parent says nothing about the room left there.
    POINT Bottom{0, Height()};
    if (HandleAllocated())
        ::ClientToScreen(Handle(), &Bottom);
    while (H > 0 && Bottom.y + H > Screen->Height())
        --H;
    List->SetHeight(H);
    List->SetWidth(DropDownWidth() > 0 && Count > 0 ? DropDownWidth() : Width());
}

void TXcCheckListComboBox::SelectCurrent()
{
    SelectAll();
    GetListBox()->SetItemIndex(Items()->IndexOf(Text()));
}

// The text's change and the events may free the box.
void TXcCheckListComboBox::DropDownCancel()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    DropDownAccept();
    if (Alive())
        TXcCustomExtCombo::DropDownCancel();
}

void TXcCheckListComboBox::DropDownAccept()
{
    TListBoxHack* List = GetListBox();
    std::string S;
    for (int I = 0; I < List->Items()->Count(); ++I) {
        if (!List->GetChecked(I))
            continue;
        if (!S.empty())
            S += ", ";
        S += List->Items()->Strings(I);
    }
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcCustomEdit::SetText(S);
    if (Alive())
        TXcCustomExtCombo::DropDownAccept();
}
