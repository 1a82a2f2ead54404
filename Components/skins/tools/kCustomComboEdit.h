// The skinned edit with a small button inside its right edge. The button's glyph is an
// image of GlyphMode's list (normal, hot and pressed indexes) or, without one, a cell strip
// of the default edit glyphs. Alt+Down (ClickKey) or a click on the button fires
// OnButtonClick unless the edit is read-only; with DirectInput off the user can neither
// type, paste nor cut, but the button still works. Pasted text stops at its first line
// break.
//
//   auto* Path = New<TkComboEdit>(Form);  // kComboEdit.h
//   Path->SetParent(Form);
//   Path->SetDirectInput(false);
//   Path->OnButtonClick = [](TObject*) { ... };
#pragma once

#include <string>

#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "platform/stdctrls/Menus.h"

class TkCustomComboEdit;

// The button of a combo edit, aligned right inside it.
class TkEditButton : public TkSpeedButton {
    TARN_CLASS(TkEditButton, TkSpeedButton)
public:
    explicit TkEditButton(TkCustomComboEdit* AOwner);

    TkCustomComboEdit* OwnerEdit() const { return FOwnerEdit; }
    int GlyphWidth() const override;
    int GlyphHeight() const override;
    // The images in use: the glyph mode's when it has a usable image, else the default
    // edit glyphs.
    TCustomImageList* GlyphList() const;
    // Cells in a list image: Width div Height when Width is a multiple of Height, else 1.
    int GlyphCount() const;
    // Skinned: the cached image (the edit's image under the button, the glyph over it)
    // at (X, Y) of DC; unskinned, the plain painting.
    void PaintTo(HDC DC, int X, int Y) override;

protected:
    // Unskinned, the glyph over the edit's background, without a face.
    void Paint() override;
    bool PrepareCache() override;

private:
    void ApplyGlyphMode();
    void ReleaseGlyph();

    TkCustomComboEdit* FOwnerEdit;
};

// Glyph settings of a combo edit's button.
class TkGlyphMode : public TPersistent {
    TARN_CLASS(TkGlyphMode, TPersistent)
public:
    TkGlyphMode(TkCustomComboEdit* AOwner, TkEditButton* AButton) : FOwner(AOwner), FButton(AButton) {}

    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int ImageIndexHot() const { return FImageIndexHot; }
    void SetImageIndexHot(int Value);
    int ImageIndexPressed() const { return FImageIndexPressed; }
    void SetImageIndexPressed(int Value);
    // Kept by the button.
    int Blend() const;
    void SetBlend(int Value);
    bool Grayed() const;
    void SetGrayed(bool Value);
    std::string Hint() const;
    void SetHint(const std::string& Value);

    bool HasUsableImage() const;
    // The glyph width of the list in use.
    int GlyphWidth() const;
    TkEditButton* Button() const { return FButton; }

private:
    bool ButtonUsable() const;
    void Changed();

    TkCustomComboEdit* FOwner;
    TkEditButton* FButton;
    TCustomImageList* FImages = nullptr;
    int FImageIndex = -1;
    int FImageIndexHot = -1;
    int FImageIndexPressed = -1;
};

// Where a drop-down of Size goes under (or above) an edit whose top-left screen corner is
// Origin: right edges aligned (Alignment 0) or left edges (1), kept inside Desktop on both
// axes.
TPoint DropDownPlace(TPoint Origin, TSize Edit, TSize Size, int Alignment, const TRect& Desktop);

// Its DisabledKind is the mask edit's own, not a second value beside it: what a caller sets
// is the look a disabled skinned combo edit shows, where a value of its own would be stored
// and change nothing.
class TkCustomComboEdit : public TkMaskEdit {
    TARN_CLASS(TkCustomComboEdit, TkMaskEdit)
public:
    explicit TkCustomComboEdit(TComponent* AOwner);
    ~TkCustomComboEdit() override;
    // The button goes with the edit's children, before the edit's own destruction.
    void BeforeDestruction() override;

    void Loaded() override;
    void Invalidate() override;

    TkEditButton* Button() const { return FButton; }
    TkGlyphMode* GlyphMode() const { return FGlyphMode.get(); }
    TShortCut ClickKey() const { return FClickKey; }
    void SetClickKey(TShortCut Value) { FClickKey = Value; }
    // Hides the edit's own read-only state: the edit (its window and its mask) is
    // read-only while ReadOnly is set or DirectInput is off.
    virtual bool GetReadOnly() const { return FReadOnlyFlag; }
    bool ReadOnly() const { return GetReadOnly(); }
    void SetReadOnly(bool Value);
    // Hides the edit's own: a masked edit is a one-line window.
    void SetPasswordChar(char Value);
    bool DirectInput() const { return FDirectInput; }
    void SetDirectInput(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool ShowButton() const { return FShowButton; }
    // The corner of the button's image in the edit's image and in the window, counted as
    // the window's own DC counts: from the right edge in a window laid out right to left,
    // where the pointer finds the button at the mirror place of its bounds.
    TPoint ButtonPlaceInWindow();
    void SetShowButton(bool Value);
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int Value) { FDropDownWidth = Value; }
    uint8_t DropDownAlignment() const { return FDropDownAlignment; }
    void SetDropDownAlignment(uint8_t Value) { FDropDownAlignment = Value; }
    // Not owned; nil unless a descendant supplies a drop-down, and again once it is freed.
    TControl* DropDownControl() const { return FDropDownControl; }
    void SetDropDownControl(TControl* Value);
    int DefaultGlyphIndex() const { return FDefaultGlyphIndex; }
    void SetDefaultGlyphIndex(int Value);

    bool IsDroppedDown() const;
    virtual void DropDown();
    virtual void CloseUp();
    virtual void SelectAllText();
    void ButtonClick();
    // Sets the button's width and cell count from its glyph list and repaints it.
    void GlyphModeChanged();

    TNotifyEvent OnButtonClick;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Change() override;
    virtual void DoButtonClick();
    // The button's presses, for a descendant: the edit itself does nothing with them.
    virtual void ButtonMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void ButtonMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

    void UpdateEditRect() override;
    bool PaintSkinned(HDC DC) override;
    void PaintBorderFromCache(HDC DC) override;
    // Whatever the border style.
    bool EdgesFromCache() const override { return true; }
    void PaintTextToCache() override;
    // Also 1 while the button is hot.
    int ActiveState() override;
    void PrintClient(HDC DC, TMessage& Message) override;

private:
    void PasteFirstLine();
    // The button's image at its place in a DC of the edit's window laid out as the window's own.
    void PaintButtonInto(HDC DC);
    // Without a skin: the inside of the cached image, and the button paints itself.
    void PaintPlain(HDC DC);

    TkEditButton* FButton;
    std::unique_ptr<TkGlyphMode, TObjectDeleter> FGlyphMode;
    TShortCut FClickKey = 32808;
    bool FReadOnlyFlag = false;
    bool FDirectInput = true;
    TAlignment FAlignment = taLeftJustify;
    uint8_t FDropDownAlignment = 0;
    int FDropDownWidth = 197;
    bool FShowButton = true;
    TControl* FDropDownControl = nullptr;
    int FDefaultGlyphIndex = -1;
};

// A control that keeps an item index over a list of item objects, each of which can be
// made the active one.
class TkItemListHolder {
public:
    virtual bool ItemsLoading() const = 0;
    virtual int StoredItemIndex() const = 0;
    virtual void StoreItemIndex(int Index) = 0;
    virtual int ItemCount() const = 0;
    virtual void ActivateItem(int Index, bool Active) = 0;

protected:
    ~TkItemListHolder() = default;
};

// While the control loads, Index is only stored. Otherwise it is clamped to -1 ..
// ItemCount - 1 and, when it changes, the old item is deactivated, the index stored and
// the new item activated; -1 names no item.
void SelectListItem(TkItemListHolder& Control, int Index);
