// TXcCheckListComboBox: the drop-down edit whose drop-down is a check list. Its text is
// always the ticked items' texts joined with ", "; nothing can be typed into it. A
// cancelled drop-down keeps the ticks the user changed.
#pragma once

#include <cstdint>

#include "Components/xc/XcCheckListBox.h"
#include "Components/xc/XcCustomExtCombo.h"

class TStrings;

// The drop-down list: its current item follows the mouse, a right click closes the
// drop-down accepting, and it keeps its bit set while it has no window.
class TListBoxHack : public TXcCheckListBox {
    TARN_CLASS(TListBoxHack, TXcCheckListBox)
public:
    explicit TListBoxHack(TComponent* AOwner);

    // Value as it was when the window went; -1 before that.
    int64_t PendingValue() const { return FPendingValue; }

protected:
    void Dispatch(TMessage& Message) override;

private:
    int64_t FPendingValue = -1;
};

class TXcCheckListComboBox : public TXcCustomExtCombo {
    TARN_CLASS(TXcCheckListComboBox, TXcCustomExtCombo)
public:
    explicit TXcCheckListComboBox(TComponent* AOwner);

    void Loaded() override;

    TListBoxHack* GetListBox() const;
    TWinControl* GetDropDownControl() override;
    // Without a window the pending bit set answers for the items it holds.
    bool GetChecked(int Index);
    // Rebuilds the text and fires OnDropDownAccept even when the state stays.
    void SetChecked(int Index, bool Checked);
    TStrings* Items() const;
    void SetItems(TStrings* Value);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }

protected:
    void ThemeChanged() override;
    void CreateDropDownControl() override;
    void DropDownCreated() override;
    void SizeDropDown() override;
    void SelectCurrent() override;
    void DropDownCancel() override;
    void DropDownAccept() override;
    void InitMaskType() override;

private:
    int FDropDownCount = 8;
};
