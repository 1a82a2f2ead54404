// The skinned combo box: the platform's combo box with its skin state (kind ckEdit,
// section "COMBOBOX"), a bound caption label, a read-only mode and owner-drawn items in
// the control's own colours. Without a skin it keeps the platform combo box's look.
// While its skin manager holds its section it paints a cached image: the section's item
// (state 1 while focused or hot), the skin's COMBOBTN item and combo arrow in the button
// (state 2 while the list shows) and the text; to a skinned combo box skin command 14
// asks whether the list is dropped down. Its drop-down list is skinned (section "EDIT",
// skinned scroll bars) once it holds more items than DropDownCount and so has to scroll;
// removing the skin gives the list its plain look again.
//
// A read-only combo box shows its selection but the user cannot change it: typing, the
// selection keys, F4 and Alt+Up/Down, the wheel and clicks do nothing but focus it (a
// double click still fires OnDblClick); changes in code work as usual.
#pragma once

#include "Components/skins/controls/kSkinnedControlState.h"
#include "platform/stdctrls/StdCtrls.h"

class TskComboListWnd;

class TkCustomComboBox : public TCustomComboBox {
    TARN_CLASS(TkCustomComboBox, TCustomComboBox)
public:
    explicit TkCustomComboBox(TComponent* AOwner);
    ~TkCustomComboBox() override;

    void AfterConstruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;
    // Skinned: its edit part too, as the print gives it.
    void PaintTo(HDC DC, int X, int Y) override;
    // A skinned box that has the focus keeps its focused look while it repaints.
    void Invalidate() override;
    // The focus is in the box, its edit part or its list; while skinned, also while its skin
    // state holds the focus (only a skinned box keeps that state up to date).
    bool Focused() override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    TkBoundLabel* BoundLabel() const { return FSkin.BoundLabel(); }
    // Alignment of the text in a skinned edit part; a drop-down box shows its text where
    // its edit part does.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TkDisabledKind DisabledKind() const { return FSkin.DisabledKind(); }
    void SetDisabledKind(TkDisabledKind Value) { FSkin.SetDisabledKind(Value); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // The arrow button's rectangle.
    TRect ButtonRect();
    // Height of one state cell of the skin's arrow glyph; 16 without a skin or glyph.
    int ArrowHeight();
    // The list is shown (between its drop-down and close-up notifications).
    bool ListShowing() const { return FListShowing; }
    // The drop-down list that holds a skin subclass, and that subclass; nil when none.
    HWND SkinnedListHandle() const { return FSkinnedListHandle; }
    TskComboListWnd* ListSubclass() const { return FListSubclass; }

protected:
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) override;
    // Item colours of the control (selected, normal, disabled), then OnDrawItem or the
    // item's text.
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;

    // False when the box went while its parent's background was asked (its form's OnPaint,
    // run to build the form's image, freed it): the paint ends there.
    bool PrepareCache();
    // The skinned look into DC (a DC of the window when nil); false once the caller's
    // OnDrawItem, drawing the current item, freed the box (its form, say), or the form's
    // OnPaint did while the image was made (PrepareCache).
    bool PaintSkinned(HDC DC);

private:
    bool HandleOwnSkinCommand(TMessage& Message);
    bool FollowsEditPart();
    bool ButtonAtLeft();
    // The alignment and reading order of the text in the image.
    uint32_t TextFlags();
    bool SkinnedWndProc(TMessage& Message);
    bool HandleSkinnedFirst(TMessage& Message);
    void FocusEntered(TMessage& Message);
    void FocusLeft(TMessage& Message);
    void PaintMessage(TMessage& Message);
    bool PrintSkinned(TMessage& Message);
    // The edit part shows the text itself, not the image: in a simple box, and while the
    // box is focused, enabled and not read-only.
    bool EditPaintsItself();
    void PrintParts(HDC DC, intptr_t Flags);
    bool ListCommand();
    bool PointerCrossed(TMessage& Message);
    void ListNotified(TMessage& Message);
    bool AnswerMenuBorder(TMessage& Message);
    void PaintButton(TBitmap* Cache);
    void PaintText(TBitmap* Cache, TRect R, TOwnerDrawState State);
    // Each false once OnDrawItem freed the box.
    bool PaintOwnerDrawnEdit();
    bool DrawItemOn(HDC DC, const TRect& R, TOwnerDrawState State);
    bool DrawMirroredItem(TBitmap* Cache, const TRect& R, TOwnerDrawState State);
    bool CopyUnfocusedEdit(TMessage& Message);
    void DrawSkinnedEdit(int Index, TRect Rect, TOwnerDrawState State);
    void DrawDefaultItemText(int Index, const TRect& Rect);
    void SelectedColours(bool Fill, const TRect& Rect);
    bool DroppedWhileReadOnly(TMessage& Message);
    void ReadOnlyWheel(TMessage& Message);
    void FocusOnly();
    void FocusEditUnderImage(TMessage& Message, HWND EditWnd, WNDPROC EditProc);
    void EditFocusLeft(HWND To);
    bool OwnerDrawWithEvent() const;
    void SkinList(HWND List);
    void ReleaseList(bool RestoreFrame);

    TkSkinnedControlState FSkin;
    TAlignment FAlignment = taLeftJustify;
    bool FReadOnly = false;
    bool FListShowing = false;
    // The cached image was made for a window laid out right to left.
    bool FImageMirrored = false;
    HWND FSkinnedListHandle = nullptr;
    TskComboListWnd* FListSubclass = nullptr;
};

class TkComboBox : public TkCustomComboBox {
    TARN_CLASS(TkComboBox, TkCustomComboBox)
public:
    using TkCustomComboBox::TkCustomComboBox;
};
