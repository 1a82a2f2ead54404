// The standard controls: labels, static text, edits and memos, buttons and check boxes,
// combo boxes and list boxes, group boxes and scroll bars.
//
// Each is made with New<T>(Owner), placed with SetBounds and SetParent, and set through its
// properties before or after its window exists; the windowed ones are the platform's
// controls of the same kind (edit, button, combo box ...) whose notifications come back
// to them as CN_COMMAND, CN_DRAWITEM and the like:
//
//   auto* Name = New<TEdit>(Form);
//   Name->SetBounds(8, 8, 120, 21);
//   Name->SetParent(Form);
//   Name->OnChange = [](TObject*) { ... };
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/StringList.h"
#include "platform/stdctrls/ActionClient.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiTypes.h"

class TBasicAction;
class TActionLink;

enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition : uint8_t { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
using TLeftRight = TAlignment;

// The DT_ flags of an alignment, mirrored under right-to-left alignment.
uint32_t DrawTextAlignment(TAlignment Alignment, bool RightToLeft);
// True when the key is the accelerator of the caption (the character after a single "&").
bool IsAccel(uint16_t Key, const std::string& Caption);

// ---------------------------------------------------------------------------------------
// Labels

// A windowless text. With AutoSize it takes the size of its text; with a FocusControl
// its accelerator ("&x") focuses that control.
class TCustomLabel : public TGraphicControl {
    TARN_CLASS(TCustomLabel, TGraphicControl)
public:
    explicit TCustomLabel(TComponent* AOwner);

    void SetAutoSize(bool Value) override;
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // A transparent label paints only its text over the parent.
    bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
    void SetTransparent(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

    void Loaded() override;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    virtual std::string GetLabelText() { return Caption(); }
    // Draws the text into Rect with the DT_ flags (DT_CALCRECT measures it into Rect).
    virtual void DoDrawText(TRect& Rect, uint32_t Flags);
    // Resizes to the text when AutoSize; the edge opposite the alignment stays.
    virtual void AdjustBounds();
    uint32_t TextFlags() const;

private:
    void CMDialogChar(TMessage& Message);

    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    TEllipsisPosition FEllipsisPosition = epNone;
    TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
    TARN_CLASS(TLabel, TCustomLabel)
public:
    using TCustomLabel::TCustomLabel;
};

enum TStaticBorderStyle : uint8_t { sbsNone, sbsSingle, sbsSunken };

// A text in a window of its own (the platform's static control).
class TCustomStaticText : public TWinControl {
    TARN_CLASS(TCustomStaticText, TWinControl)
public:
    explicit TCustomStaticText(TComponent* AOwner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TStaticBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TStaticBorderStyle Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;

private:
    TAlignment FAlignment = taLeftJustify;
    TStaticBorderStyle FBorderStyle = sbsNone;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
};

class TStaticText : public TCustomStaticText {
    TARN_CLASS(TStaticText, TCustomStaticText)
public:
    using TCustomStaticText::TCustomStaticText;
};

// ---------------------------------------------------------------------------------------
// Edits

// A single-line edit (the platform's edit control). OnChange fires for every change of
// the text, typed or set.
class TCustomEdit : public TWinControl {
    TARN_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* AOwner);

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // 0: no limit of its own.
    int MaxLength() const { return FMaxLength; }
    virtual void SetMaxLength(int Value);
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    // Entering the edit selects all its text.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    // Typed text goes through the OEM code page and back (ES_OEMCONVERT), so that it
    // keeps only characters that file names of the OEM set can hold.
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value);
    // True once the user changed the text.
    bool Modified();
    void SetModified(bool Value);

    int SelStart();
    void SetSelStart(int Value);
    int SelLength();
    void SetSelLength(int Value);
    std::string SelText();
    void SetSelText(const std::string& Value);
    void SelectAll();
    void ClearSelection();
    void Clear();
    bool CanUndo();
    void Undo();
    void ClearUndo();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void DoEnter() override;
    // The text changed; fires OnChange.
    virtual void Change();

private:
    void CNCommand(TMessage& Message);
    // Message passed on; an edit laid out right to left whose shown selection it changed is
    // painted whole (see the source).
    void DispatchRepaintingMovedSelection(TMessage& Message);
    // The part of the text the edit shows selected, with the focus or without, start and end
    // packed: 0 for none (an empty selection, or one hidden without the focus).
    uint64_t ShownSelection(bool Focused);

    TBorderStyle FBorderStyle = bsSingle;
    bool FReadOnly = false;
    int FMaxLength = 0;
    char FPasswordChar = '\0';
    TEditCharCase FCharCase = ecNormal;
    bool FAutoSelect = true;
    bool FHideSelection = true;
    bool FOEMConvert = false;
    bool FModified = false;
    int FSelStart = 0;
    int FSelLength = 0;
};

class TEdit : public TCustomEdit {
    TARN_CLASS(TEdit, TCustomEdit)
public:
    using TCustomEdit::TCustomEdit;
};

// A multi-line edit; Lines are its text, line by line.
class TCustomMemo : public TCustomEdit {
    TARN_CLASS(TCustomMemo, TCustomEdit)
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    TStrings* Lines() const { return FLines; }
    void SetLines(TStrings* Value) { FLines->Assign(Value); }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void KeyPress(char& Key) override;

private:
    TStrings* FLines;
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TAlignment FAlignment = taLeftJustify;
};

class TMemo : public TCustomMemo {
    TARN_CLASS(TMemo, TCustomMemo)
public:
    using TCustomMemo::TCustomMemo;
};

// ---------------------------------------------------------------------------------------
// Buttons and check boxes

// The base of buttons and check boxes: a platform button whose click runs the linked
// action or OnClick.
class TButtonControl : public TWinControl {
    TARN_CLASS(TButtonControl, TWinControl)
public:
    explicit TButtonControl(TComponent* AOwner);
    ~TButtonControl() override;

    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);

    // Runs the linked action, else OnClick.
    void Click() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual bool GetChecked() { return false; }
    virtual void SetChecked(bool) {}
    // The linked action changed (or was linked, CheckDefaults false).
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    virtual TActionLink* CreateActionLink();
    TActionLink* ActionLink() const { return FActionClient.Link(); }
    // Tells the parent that the control changed (CM_CHANGED).
    void Changed();

    // Set while the control changes its own state, so that no click follows.
    bool FClicksDisabled = false;

private:
    template <class> friend class TCheckedActionLink;

    TActionClient FActionClient;
    bool FWordWrap = false;
};

// A push button. Its ModalResult closes a modal form; the Default button answers Enter
// on its form and the Cancel button Escape.
class TCustomButton : public TButtonControl {
    TARN_CLASS(TCustomButton, TButtonControl)
public:
    explicit TCustomButton(TComponent* AOwner);

    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // The button that Enter presses now: the focused button, else the Default one.
    bool Active() const { return FActive; }

    void Click() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    // The button becomes or stops being the one that Enter presses.
    virtual void SetButtonStyle(bool ADefault);

private:
    void CMDialogKey(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMFocusChanged(TMessage& Message);

    TModalResult FModalResult = mrNone;
    bool FDefault = false;
    bool FCancel = false;
    bool FActive = false;
};

class TButton : public TCustomButton {
    TARN_CLASS(TButton, TCustomButton)
public:
    using TCustomButton::TCustomButton;
};

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };

// A check box. A change of State, by the user or in code, runs Click (OnClick) unless the
// control changes its own state; the user's clicks step through cbGrayed only with
// AllowGrayed. Alignment taRightJustify puts the text right of the box, taLeftJustify
// left of it. A double click is two clicks, as on the system's own check box (it tells no
// double click without BS_NOTIFY): the state steps twice and OnDblClick is not fired.
class TCustomCheckBox : public TButtonControl {
    TARN_CLASS(TCustomCheckBox, TButtonControl)
public:
    explicit TCustomCheckBox(TComponent* AOwner);

    TCheckBoxState State() const { return FState; }
    virtual void SetState(TCheckBoxState Value);
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool Value) override;
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    bool GetChecked() override { return Checked(); }
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    TActionLink* CreateActionLink() override;
    // The side of the text, mirrored under right-to-left alignment.
    virtual TLeftRight GetControlsAlignment();
    // The user's click: the next state.
    virtual void Toggle();

private:
    void CMDialogChar(TMessage& Message);

    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TLeftRight FAlignment = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
    TARN_CLASS(TCheckBox, TCustomCheckBox)
public:
    using TCustomCheckBox::TCustomCheckBox;
};

// ---------------------------------------------------------------------------------------
// Combo boxes and list boxes

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// The items of a combo box or list box: strings with objects beside them, kept by the
// control and shown in its window.
class TListControlItems;

// A combo box in any style. The owner-draw styles are drop-down lists whose items
// OnDrawItem paints (the default paints the text); csOwnerDrawVariable asks OnMeasureItem
// for each item's height. OnChange fires when the user changes the text or the selection
// (not for changes made in code).
class TCustomComboBox : public TWinControl {
    TARN_CLASS(TCustomComboBox, TWinControl)
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    TStrings* Items() const;
    void SetItems(TStrings* Value);
    // -1: nothing selected; an index out of range selects nothing.
    int ItemIndex();
    void SetItemIndex(int Value);
    // Adding keeps the items in text order (ignoring case).
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    // How many items the drop-down list shows before it scrolls.
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value);
    bool DroppedDown();
    void SetDroppedDown(bool Value);
    // Virtual, so that a combo box whose list shows taller items can say so.
    virtual int ItemHeight();
    void SetItemHeight(int Value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool Value) { FAutoComplete = Value; }
    int SelStart();
    void SetSelStart(int Value);
    int SelLength();
    void SetSelLength(int Value);
    void SelectAll();
    void Clear();
    void AddItem(const std::string& Item, TObject* AObject);
    // The focus is in the combo box, its edit part or its list.
    bool Focused() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The edit part (csDropDown, csSimple; 0 otherwise) and the list, dropped down or not.
    HWND EditHandle() const { return FEditHandle; }
    HWND ListHandle() const { return FListHandle; }
    TCanvas* Canvas() const { return FCanvas.get(); }

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    // Messages of the edit and list parts, characters in the ANSI code page; ComboProc
    // passes a message on to the rest of the part's subclass chain and its own procedure.
    virtual void ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc);
    virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();

private:
    friend class TListControlItems;

    static LRESULT CALLBACK ChildProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR Id,
                                      DWORD_PTR RefData);

    void CNCommand(TMessage& Message);
    void CNDrawItem(TMessage& Message);
    void CNMeasureItem(TMessage& Message);
    void SubclassChild(HWND Child);
    void RestoreChild(HWND Child);
    // Fires the key event of a key message unless the key is a copy handed on between the
    // box's windows; true when the handler swallowed the key.
    bool KeyHandled(TMessage& Message);
    bool IsOwnerDraw() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
    // The open list's height that the window's height carries below the closed height.
    int DropDownExtent();

    TComboBoxStyle FStyle = csDropDown;
    TListControlItems* FItems;
    int FItemIndex = -1;
    bool FSorted = false;
    int FDropDownCount = 8;
    int FItemHeight = 16;
    int FMaxLength = 0;
    TEditCharCase FCharCase = ecNormal;
    bool FAutoComplete = true;
    bool FDroppedDown = false;
    // Above 0 while one of the box's windows handles a key.
    int FKeyDepth = 0;
    // Set while the control itself resizes its window, until the resize is seen.
    bool FOwnResize = false;
    // The list's height the window stands taller by in the control's own resize, until the
    // change is done.
    int FExtentShown = 0;
    HWND FEditHandle = nullptr;
    HWND FListHandle = nullptr;
    std::unique_ptr<TControlCanvas, TObjectDeleter> FCanvas;
};

class TComboBox : public TCustomComboBox {
    TARN_CLASS(TComboBox, TCustomComboBox)
public:
    using TCustomComboBox::TCustomComboBox;
};

enum TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// A list box; the owner-draw styles paint their items through OnDrawItem (the default
// paints the text). OnClick fires when the user changes the selection.
class TCustomListBox : public TWinControl {
    TARN_CLASS(TCustomListBox, TWinControl)
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    TStrings* Items() const;
    void SetItems(TStrings* Value);
    int Count() const;
    // The selected item (single selection), the focused one (multiple selection).
    int ItemIndex();
    void SetItemIndex(int Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value);
    bool Selected(int Index);
    void SetSelected(int Index, bool Value);
    int SelCount();
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    int ItemHeight();
    void SetItemHeight(int Value);
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int TopIndex();
    void SetTopIndex(int Value);
    // The item under a client point; -1 (or the count, with Existing false) below the items.
    int ItemAtPos(TPoint Pos, bool Existing);
    TRect ItemRect(int Index);
    void Clear();
    void ClearSelection();
    void SelectAll();
    virtual void DeleteSelected();
    void AddItem(const std::string& Item, TObject* AObject);
    TCanvas* Canvas() const { return FCanvas.get(); }

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    // The items the window shows, which selection and places count in: the items kept,
    // unless a descendant gives its window items that it does not keep.
    virtual int ItemCount() const { return Count(); }
    // What a descendant keeps of an item while the list has no window, as its window goes;
    // the value moves with its item as items change in the meantime and is given back to
    // the item in the next window. 0 keeps nothing.
    virtual intptr_t KeepItemData(int) { return 0; }
    virtual void RestoreItemData(int, intptr_t) {}
    // Keeps what KeepItemData gives for every item now, as DestroyWnd does: for a window
    // that goes without it, with its parent's.
    void KeepItemsData();
    // What is kept of an item while the list has no window; 0 while it has one.
    intptr_t KeptItemData(int Index) const;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);

private:
    friend class TListControlItems;

    void CNCommand(TMessage& Message);
    void CNDrawItem(TMessage& Message);
    void CNMeasureItem(TMessage& Message);
    // The selected items of a multiple-selection list, asked of the window at once: a
    // list may show a great many items.
    std::vector<int> WindowSelection();
    // Every item of a multiple-selection list selected or none, in one step.
    void SelectEvery(bool Value);

    TListBoxStyle FStyle = lbStandard;
    TListControlItems* FItems;
    int FItemIndex = -1;
    std::vector<int> FSavedSelection;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    bool FSorted = false;
    int FItemHeight = 16;
    bool FIntegralHeight = false;
    TBorderStyle FBorderStyle = bsSingle;
    int FTopIndex = 0;
    // An item was chosen while the list had no window: the next window shows it.
    bool FChosenWithoutWindow = false;
    std::unique_ptr<TControlCanvas, TObjectDeleter> FCanvas;
};

class TListBox : public TCustomListBox {
    TARN_CLASS(TListBox, TCustomListBox)
public:
    using TCustomListBox::TCustomListBox;
};

// ---------------------------------------------------------------------------------------
// Group box and scroll bar

// A frame with a caption around other controls.
class TCustomGroupBox : public TCustomControl {
    TARN_CLASS(TCustomGroupBox, TCustomControl)
public:
    explicit TCustomGroupBox(TComponent* AOwner);

protected:
    void AdjustClientRect(TRect& Rect) override;
    void Dispatch(TMessage& Message) override;
    void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
    TARN_CLASS(TGroupBox, TCustomGroupBox)
public:
    using TCustomGroupBox::TCustomGroupBox;
};

enum TScrollCode : uint8_t {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll,
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// A scroll bar control. Position stays within Min .. Max - PageSize + 1 (Max without a page).
class TScrollBar : public TWinControl {
    TARN_CLASS(TScrollBar, TWinControl)
public:
    explicit TScrollBar(TComponent* AOwner);

    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    int Min() const { return FMin; }
    void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
    int Max() const { return FMax; }
    void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
    int Position() const { return FPosition; }
    void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int Value) { FSmallChange = Value; }
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int Value) { FLargeChange = Value; }
    // Raises EInvalidOperation "Scroll bar property out of range" when Min exceeds Max.
    void SetParams(int APosition, int AMin, int AMax);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    virtual void Change();
    virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);

private:
    void DoScroll(TMessage& Message);
    void EndPressIfOff();
    int MaxPosition() const;
    void ApplyScrollInfo();

    TScrollBarKind FKind = sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FPageSize = 0;
    int FSmallChange = 1;
    int FLargeChange = 1;
    // Set while the platform's bar runs a press of the mouse; EndingPress once the press is
    // ended by the bar itself.
    bool FPressing = false;
    bool FEndingPress = false;
};
