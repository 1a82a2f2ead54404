// TXcCustomCheckListBox: an image list box with a check box, three-state check box or
// radio button before every item. Each item's state lives in a small object kept as the
// item data of the list's window; the item data users see is stored inside it. The
// checked items together form Value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include <uxtheme.h>

#include "Components/xc/XcCustomImageListBox.h"

enum TXcButtonListMode : uint8_t { blCheckBox, blCheckBox3State, blRadioButton };

// The state of one item: 0 unchecked, 1 checked, 2 grayed.
class TXcButtonListData : public TObject {
    TARN_CLASS(TXcButtonListData, TObject)
public:
    int32_t UserData = 0;
    uint8_t State = 0;
    uint8_t Disabled = 0;
};

// Paints one item button centred in R: the library's check bitmap when not BtnDefault,
// else the theme's part when Theme is given, else the platform's frame control.
void DrawCheckButton(TCanvas* Canvas, const TRect& R, HTHEME Theme, bool BtnDefault, bool BtnFlat, bool Enabled,
                     TXcButtonListMode Mode, uint8_t State);

class TXcCustomCheckListBox : public TXcCustomImageListBox {
    TARN_CLASS(TXcCustomCheckListBox, TXcCustomImageListBox)
public:
    explicit TXcCustomCheckListBox(TComponent* AOwner);
    // The window goes only in a base's destructor, where WM_DESTROY no longer reaches
    // this class: the states are freed here.
    ~TXcCustomCheckListBox() override;

    // Reading the states needs the window; an index the list does not hold raises
    // EListError "List index out of bounds (<i>)".
    bool GetChecked(int Index);
    void SetChecked(int Index, bool Checked);
    uint8_t GetState(int Index);
    void SetState(int Index, uint8_t State);
    bool GetItemEnabled(int Index);
    // The state an item keeps while the list has no window; no window is made for it.
    uint8_t KeptState(int Index) const;
    int32_t GetItemData(int Index);
    void SetItemData(int Index, int32_t Data);
    // Does what a click on the item's button does, then OnClickCheck.
    void ToggleItem(int Index);

    // Check boxes: bit i for checked item i (the first 64 items take part; writing leaves
    // the others as they are). Three states: -1; writing clears every item. Radio
    // buttons: the index of the chosen item, -1 for none.
    int64_t Value();
    void SetValue(int64_t Value);

    TXcButtonListMode BtnMode() const { return FBtnMode; }
    void SetBtnMode(TXcButtonListMode Value);
    bool BtnAllowUnselect() const { return FBtnAllowUnselect; }
    void SetBtnAllowUnselect(bool Value) { FBtnAllowUnselect = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool BtnFlat() const { return FBtnFlat; }
    void SetBtnFlat(bool Value);
    bool BtnDefault() const { return FBtnDefault; }
    void SetBtnDefault(bool Value);
    uint8_t BtnGap() const { return FBtnGap; }
    void SetBtnGap(uint8_t Value);
    bool SelectByClick() const { return FSelectByClick; }
    void SetSelectByClick(bool Value) { FSelectByClick = Value; }
    HTHEME ButtonTheme() const { return FButtonTheme; }

    int ButtonWidth();
    int ButtonHeight();
    int ItemWidth(int Index) override;

    TNotifyEvent OnClickCheck;

protected:
    // The states travel with their items while the list has no window.
    intptr_t KeepItemData(int Index) override;
    void RestoreItemData(int Index, intptr_t Kept) override;
    void Dispatch(TMessage& Message) override;
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void OpenTheme() override;
    void CloseTheme() override;
    virtual void ClickCheck() { Fire(OnClickCheck, this); }
    int ImageHeightOf(int Index, const std::string* Text) override;
    int ImageWidthOf(int Index, const std::string* Text) override;

private:
    // The state object of the item, nil without one.
    TXcButtonListData* ItemState(int Index);
    TXcButtonListData* MakeItemState(int Index);
    void FreeItemState(int Index);
    void FreeAllItemStates();
    void InvalidateButton(int Index);

    HTHEME FButtonTheme = nullptr;
    bool FBtnAllowUnselect = false;
    TXcButtonListMode FBtnMode = blCheckBox;
    bool FReadOnly = false;
    bool FBtnFlat = true;
    bool FBtnDefault = true;
    uint8_t FBtnGap = 0;
    bool FSelectByClick = false;
};
