// TXcCustomListBox: the platform list box drawn by the library: selection and disabled
// colours, grid lines, a flat border, a beveled focus, 3D item text, transparency over the
// parent's background, themed borders, multi-line items, text modes for long items, and
// an in-place item editor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include <uxtheme.h>

#include "Components/xc/XcAttachedLabel.h"
#include "Components/xc/XcBackground.h"
#include "Components/xc/core/XcCustomComponent.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/StdCtrls.h"

class THintWindow;
class TXc3DCaption;

// The in-place item editor.
class TXcCustomListBoxEdit : public TMemo {
    TARN_CLASS(TXcCustomListBoxEdit, TMemo)
public:
    using TMemo::TMemo;
};

// How items too long for the list are shown.
enum TXcListTextMode : uint8_t {
    ltmClip,
    ltmEndEllipsis,
    ltmPathEllipsis,
    ltmHorzScroll,  // a horizontal scroll bar as wide as the widest item
    ltmClipHint,    // a hint with the whole text over a clipped item
};

// Keys that edit the list (bits of EditOptions).
constexpr uint8_t leoDeleteKey = 0x01;   // Delete deletes the selection
constexpr uint8_t leoF2Edits = 0x02;     // F2 edits the current item
constexpr uint8_t leoInsertKey = 0x04;   // Insert inserts an item (after the current one with Ctrl)
constexpr uint8_t leoFlatEditor = 0x08;  // the editor without Ctl3D
constexpr uint8_t leoSelectAll = 0x10;   // the editor starts with all its text selected

using TXcListBeforeEditEvent = std::function<void(TObject* Sender, int Index, bool& Cancel)>;
using TXcListEditHeightEvent = std::function<void(TObject* Sender, int Index, int& Height)>;
using TXcListEditAcceptedEvent = std::function<void(TObject* Sender, int Index)>;
// The text of item Index of a list in virtual mode.
using TXcListDataEvent = std::function<void(TWinControl* Control, int Index, std::string& Data)>;

class TXcCustomListBox : public TCustomListBox,
                         public TXcUncountedInterfaces,
                         public IXcCtlXPControl,
                         public IXcBackground {
    TARN_CLASS(TXcCustomListBox, TCustomListBox)
public:
    explicit TXcCustomListBox(TComponent* AOwner);
    ~TXcCustomListBox() override;

    int32_t QueryInterface(const TGUID& IID, void** Obj) override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetName(const std::string& Value) override;

    const TXcAboutVar& About() const { return FAbout; }
    void SetAbout(const TXcAboutVar& Value) { FAbout = Value; }

    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value);
    TXc3DCaption* Font3D() const { return FFont3D.get(); }
    void SetFont3D(TXc3DCaption* Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool VerticalScrollBar() const { return FVerticalScrollBar; }
    void SetVerticalScrollBar(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool HideFocus() const { return FHideFocus; }
    void SetHideFocus(bool Value);
    bool HorzGridLine() const { return FHorzGridLine; }
    void SetHorzGridLine(bool Value);
    TColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor Value);
    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(TColor Value);
    TColor SelectedFontColor() const { return FSelectedFontColor; }
    void SetSelectedFontColor(TColor Value);
    TFontStyles SelectedFontStyle() const { return FSelectedFontStyle; }
    void SetSelectedFontStyle(TFontStyles Value);
    TColor HorzGridColor() const { return FHorzGridColor; }
    void SetHorzGridColor(TColor Value);
    TPenStyle HorzGridStyle() const { return FHorzGridStyle; }
    void SetHorzGridStyle(TPenStyle Value);
    // Single selection only: selected items look unselected while the list has no focus.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    uint8_t Margin() const { return FMargin; }
    void SetMargin(uint8_t Value);
    bool BeveledFocus() const { return FBeveledFocus; }
    void SetBeveledFocus(bool Value);
    TColor BevelFocusLightColor() const { return FBevelFocusLightColor; }
    void SetBevelFocusLightColor(TColor Value);
    TColor BevelFocusShadowColor() const { return FBevelFocusShadowColor; }
    void SetBevelFocusShadowColor(TColor Value);
    // Variable item heights asked of OnMeasureItem.
    bool MeasureItemEvent() const { return FMeasureItemEvent; }
    void SetMeasureItemEvent(bool Value);
    TXcListTextMode TextMode() const { return FTextMode; }
    void SetTextMode(TXcListTextMode Value);
    uint8_t EditOptions() const { return FEditOptions; }
    void SetEditOptions(uint8_t Value) { FEditOptions = Value; }
    // The list keeps no items: the window holds VirtualCount of them and OnData gives each
    // one's text. Changing the mode makes a new window. Count stays the number of items
    // kept, 0 here, as Items answers: a caller that walks Items up to Count would read
    // past them, and the check-list box keeps its check marks with the items kept. The
    // items shown are VirtualCount, which every index the list takes is checked against.
    bool VirtualMode() const { return FVirtualMode; }
    void SetVirtualMode(bool Value);
    int VirtualCount() const { return FVirtualCount; }
    void SetVirtualCount(int Value);
    bool MouseInside() const { return FMouseInside; }
    int WidestItem() const { return FWidestItem; }
    HTHEME ThemeHandle() const { return FThemeHandle; }
    // Nil until a clipped item was hinted.
    THintWindow* HintWindow() const { return FHintWindow; }

    // IXcCtlXPControl. A change opens or closes the theme with a new window.
    bool GetCtlXP() override { return FCtlXP; }
    void SetCtlXP(bool Value) override;
    bool ThemeSupported() override { return true; }
    // The platform theme library, the application's themes in use, and CtlXP.
    bool IsThemed();

    // IXcBackground.
    TBitmap* GetBackgroundImage() override { return GetParentBackgroundImage(this); }
    bool HasBackgroundImage() override { return HasParentBackgroundImage(this); }
    bool DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t Flags, TPoint Origin) override;
    bool IsSeeThrough() override { return FTransparent; }
    void MapToBackground(TPoint P, TPoint& Q) override;
    HPALETTE GetBackgroundPalette() override { return GetParentBackgroundPalette(this); }
    void RefreshBackground() override;
    TControl* GetChildAt(int) override { return nullptr; }
    int GetChildCount() override { return 0; }

    virtual std::string ItemText(int Index);
    // Single-line width of the item's text in Font3D, plus 4.
    virtual int ItemWidth(int Index);
    // Items that the list does not keep cannot be edited in place.
    virtual bool CanEdit() { return !FVirtualMode; }
    // A virtual list keeps no items to delete: its owner changes the data and the count.
    void DeleteSelected() override;
    virtual TRect EditRect(int Index) { return ItemRect(Index); }
    // Index below 0 or beyond the items (or a sorted list) appends the inserted item.
    virtual void StartEdit(bool Insert, int Index);
    virtual void EndEdit();
    TXcCustomListBoxEdit* Editor() const { return FEditor; }
    int EditedIndex() const { return FEditedIndex; }

    // The label kept beside the list, as the edits keep theirs; no class of this system
    // attaches one.
    TXcAttachedLabel& AttachedLabel() { return FAttachedLabel; }

    TNotifyEvent OnSelect;
    TXcListBeforeEditEvent OnBeforeEdit;
    TXcListEditHeightEvent OnEditHeight;
    TXcListEditAcceptedEvent OnEditAccepted;
    TNotifyEvent OnEditEnded;
    TXcListDataEvent OnData;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // A virtual list has its count before the selection it keeps is given back.
    void CreateWindowHandle(const TCreateParams& Params) override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
    void MeasureItem(int Index, int& Height) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    virtual void FontChanged3D() { Invalidate(); }
    virtual void ThemeChanged();
    virtual void OpenTheme();
    virtual void CloseTheme();
    virtual void DoSelect() { Fire(OnSelect, this); }
    // An index a descendant may report; the list itself has none. Nothing in the library
    // asks for it.
    virtual int QueryIndex() { return -1; }

    // Variable heights measured by the list itself.
    bool VariableHeight() const { return FVariableHeight; }
    void SetVariableHeight(bool Value);
    // After a setting that the window is made with changed: the window anew (not while
    // loading), unless the owner-draw style changed from Before, which made it anew already.
    void RecreateUnlessRestyled(TListBoxStyle Before);
    // The items shown: the virtual count in virtual mode, else the items kept.
    int ItemCount() const override { return FVirtualMode ? FVirtualCount : Count(); }
    // Sets the horizontal extent to the widest item.
    void MeasureWidestItem();
    void HideHint();
    bool LoadingOrDestroying() const;
    // Paints the parent's background into R of the canvas (client coordinates).
    void PaintParentBackground(TCanvas* Canvas, const TRect& R);
    TControlCanvas* ItemCanvas() const { return static_cast<TControlCanvas*>(Canvas()); }

private:
    void ApplyOwnerDrawStyle();
    void DrawListItem(TWMDrawItem Message);
    void CNCommand(TMessage& Message);
    void LBGetTopIndex(TMessage& Message);
    void WMPaint(TMessage& Message);
    void WMEraseBkgnd(TWMEraseBkgnd Message);
    void WMNCPaint(TMessage& Message);
    void WMPrint(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMSetFont(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void CMMouseEnterOrLeave(TMessage& Message);
    // WM_SETFOCUS and WM_KILLFOCUS.
    void WMFocusChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void DrawFocus(TCanvas* ACanvas, TRect R);
    void PaintBorder();
    // The border this box paints over the system's frame, on the window's own DC or a print's.
    void PaintBorderOn(HDC DC);
    bool PaintsOverItsFrame();
    void BorderOnFocusOrMouse(bool ForFocus);
    int BorderWidth();
    void RemeasureItems();
    void EditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void AcceptEdit();
    void TrackWidestItem(TMessage& Message);
    void HintClippedItem();
    void InvalidateUnlessDesigning();

    TXcAboutVar FAbout;
    bool FMultiLine = false;
    std::unique_ptr<TXc3DCaption, TObjectDeleter> FFont3D;
    bool FTransparent = false;
    bool FVerticalScrollBar = true;
    bool FFlat = false;
    bool FHideFocus = false;
    bool FHorzGridLine = false;
    TColor FDisabledColor = clWindow;
    TColor FSelectedColor = clHighlight;
    TColor FSelectedFontColor = clHighlightText;
    TFontStyles FSelectedFontStyle;
    TColor FHorzGridColor = static_cast<TColor>(0xC0C0C0);
    TPenStyle FHorzGridStyle = psSolid;
    bool FHideSelection = false;
    bool FCtlXP = true;
    uint8_t FMargin = 1;
    bool FBeveledFocus = false;
    TColor FBevelFocusLightColor = clWhite;
    TColor FBevelFocusShadowColor = static_cast<TColor>(0x808080);
    bool FMeasureItemEvent = false;
    bool FMouseInside = false;
    bool FVariableHeight = false;
    int FWidestItem = 0;
    // The sideways scroll place the last window had, for the next one.
    int FSidewaysPlace = 0;
    int FCachedTopIndex = -1;
    HTHEME FThemeHandle = nullptr;
    THintWindow* FHintWindow = nullptr;
    TXcCustomListBoxEdit* FEditor = nullptr;
    int FEditedIndex = -1;
    TXcListTextMode FTextMode = ltmClip;
    uint8_t FEditOptions = 0;
    bool FVirtualMode = false;
    int FVirtualCount = 0;
    TXcAttachedLabel FAttachedLabel{this};
};
