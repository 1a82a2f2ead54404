// Menus: menu items, the main menu of a form and popup menus, and shortcut keys.
//
// A menu's items form a tree of TMenuItem under the menu's root item (Items()). Items are
// components: the component that creates them owns them, and a parent item frees the
// items still under it when it goes. The platform menu is made from the tree on demand
// and made again after any change, so items may be added, changed and removed at any time:
//
//   auto* Menu = New<TPopupMenu>(Form);
//   auto* Open = New<TMenuItem>(Form);
//   Open->SetCaption("Open");
//   Open->OnClick = [](TObject*) { ... };
//   Menu->Items()->Add(Open);
//   Control->SetPopupMenu(Menu);        // right click or the menu key shows it
//
// A popup menu's choice is made by a tracker: the platform's menu loop, or in tests one
// that SetPopupMenuTracker installs, which sees the menu and picks the item to click.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stdctrls/ActionClient.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiTypes.h"

class TCustomImageList;
class TBasicAction;
class TActionLink;
class TMenu;

// A key with its modifiers: the virtual key in the low byte, scShift, scCtrl and scAlt above.
using TShortCut = uint16_t;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut Value, uint16_t& Key, TShiftState& Shift);
// "Ctrl+Shift+S", "F9", "Del", "Alt+Enter"; empty for scNone or a key without a name.
std::string ShortCutToText(TShortCut Value);
// The reverse, ignoring case and blanks around the parts; scNone for a text it cannot read.
TShortCut TextToShortCut(const std::string& Text);
// The caption without its accelerator marks ("&&" stays as one "&").
std::string StripHotkey(const std::string& Caption);

// From the ODS_ flags of a DRAWITEMSTRUCT.
TOwnerDrawState OwnerDrawStateOf(UINT ItemState);

// The caption of a separator line.
constexpr const char* cLineCaption = "-";

using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;
// Drawing that needs the whole owner-draw state (hot, default, no accelerators), as menu
// bars do; it takes precedence over OnDrawItem.
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)>;

// Where an item starts: in the current column, at the top of a new column, or at the top of
// a new column with a line between the two.
enum TMenuBreak : uint8_t { mbNone, mbBreak, mbBarBreak };

class TMenuItem : public TComponent {
    TARN_CLASS(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    // The caption "-" makes a separator line; "&" marks the accelerator.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // A checked radio item unchecks the other radio items of its group under the same parent.
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    uint8_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(uint8_t Value);
    // A click on an auto-check item toggles Checked before OnClick runs.
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Shown in bold; the item a double click of the menu's owner would choose.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // The item's own glyph, shown before the caption; made empty on first use. A new
    // image or size shows in the platform menu at once.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* Value);
    // A glyph was given (the bitmap was asked for and has pixels).
    bool HasBitmap() const;
    // The images of this item's sub-items, in place of the menu's Images.
    TCustomImageList* SubMenuImages() const { return FSubMenuImages; }
    void SetSubMenuImages(TCustomImageList* Value);
    // The images that ImageIndex picks from: the parent item's SubMenuImages, else the
    // menu's Images; nil when neither is set.
    TCustomImageList* GetImageList() const;
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    TMenuBreak Break() const { return FBreak; }
    void SetBreak(TMenuBreak Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool IsLine() const { return FCaption == cLineCaption; }

    // The item runs its action instead of OnClick; the action's caption, state and
    // shortcut show on the item.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);

    TMenuItem* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // EMenuError "Menu index out of range" for a bad index.
    TMenuItem* Items(int Index) const;
    int IndexOf(const TMenuItem* Item) const;
    // The position among the parent's items; -1 without parent.
    int MenuIndex() const;
    // Adding takes the item from its previous parent; an item cannot go under itself or
    // its own sub-items (EMenuError "Menu inserted twice").
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // Takes the item out of the menu without freeing it.
    void Delete(int Index);
    void Remove(TMenuItem* Item);
    // Frees every sub-item.
    void Clear();
    // The first sub-item whose caption, without accelerator marks, equals Caption (ignoring case).
    TMenuItem* Find(const std::string& Caption) const;

    // The id that the platform's menu reports when the item is chosen.
    uint16_t Command() const { return FCommand; }
    // The menu the item belongs to (nil for a loose item).
    TMenu* GetParentMenu() const;

    // Runs the item: toggles an auto-check item, then its action or OnClick.
    virtual void Click();
    // Asks the linked action to update itself.
    void InitiateAction();
    // Paints the item as its owner-draw handlers would, onto any canvas (a window image
    // that stands in for the menu bar, say).
    void AdvancedDrawItem(TCanvas* ACanvas, TRect ARect, TOwnerDrawState State);
    // A change that the platform menu has to show; a main menu's bar is built again, so
    // that a skin drawing the bar measures its items anew.
    void MenuChanged();

    TNotifyEvent OnClick;
    TMenuDrawItemEvent OnDrawItem;
    TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
    TMenuMeasureItemEvent OnMeasureItem;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The linked action changed; copies its caption, state, image and shortcut.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    virtual void DrawItem(TCanvas* ACanvas, TRect ARect, bool Selected);
    virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);

private:
    friend class TMenu;
    friend class TMainMenu;
    friend class TMenuActionLink;

    void InsertItem(int Index, TMenuItem* Item);
    void TurnSiblingsOff();
    bool HasOwnerDraw() const;
    // The glyph the plain owner drawing shows: the item's bitmap, else its image; 0 x 0
    // without either.
    TSize GlyphSize() const;
    // The room before the caption: the widest glyph among the visible items of the same
    // popup, a check mark's at least, so that their captions line up.
    int GlyphColumn() const;
    // Adds the item (when visible) to a platform menu at Position, at the end for -1.
    void AppendTo(HMENU Menu, bool Bar, int Position = -1);
    void DrawMenuItem(DRAWITEMSTRUCT& Item);
    void MeasureMenuItem(MEASUREITEMSTRUCT& Item);

    std::string FCaption;
    bool FChecked = false;
    bool FRadioItem = false;
    uint8_t FGroupIndex = 0;
    bool FAutoCheck = false;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    int FImageIndex = -1;
    TShortCut FShortCut = scNone;
    TMenuBreak FBreak = mbNone;
    std::string FHint;
    std::unique_ptr<TBitmap, TObjectDeleter> FBitmap;
    TCustomImageList* FSubMenuImages = nullptr;
    uint16_t FCommand = 0;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;   // set on the root item of a menu
    HMENU FHandle = nullptr;  // the submenu made for this item's sub-items
    std::vector<TMenuItem*> FItems;
    TActionClient FActionClient;
};

TARN_DECLARE_EXCEPTION(EMenuError, Exception);

enum TFindItemKind : uint8_t { fkCommand, fkHandle, fkShortCut };

class TMenu : public TComponent {
    TARN_CLASS(TMenu, TComponent)
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;

    TMenuItem* Items() const { return FItems; }
    // Images of the items' ImageIndex; owner draw with OnDrawItem/OnMeasureItem.
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool Value);
    // Reading order and placement of the items. With ParentBiDiMode (the default) the menu
    // follows the control that owns it, and is left to right without one.
    TBiDiMode BiDiMode() const;
    void SetBiDiMode(TBiDiMode Value);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);
    // Items are placed from the right (a popup opens mirrored); only bdRightToLeft does
    // this, the other right-to-left modes change the reading order alone.
    bool IsRightToLeft() const { return BiDiMode() == bdRightToLeft; }
    // Item texts read from the right.
    bool UseRightToLeftReading() const { return BiDiMode() != bdLeftToRight; }

    // The platform menu, made from the items on first use and after each change.
    virtual HMENU Handle();
    // Searches the menu's items, then those of the menu merged into it.
    TMenuItem* FindItem(uintptr_t Value, TFindItemKind Kind) const;
    // The chosen item of a platform menu id: clicked; false when the id is not the menu's.
    bool DispatchCommand(uint16_t ItemID);
    // A submenu opens: its item's OnClick runs (it may change the sub-items); false when
    // the submenu is not the menu's.
    bool DispatchPopup(HMENU Submenu);
    // A key that is the shortcut of an enabled, visible item clicks that item.
    bool IsShortCut(TWMKey Message);
    // Owner-drawn items of the platform menu: the owner window of the menu hands these on.
    bool DrawItem(DRAWITEMSTRUCT& Item);
    bool MeasureItem(MEASUREITEMSTRUCT& Item);

    TNotifyEvent OnChange;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // An item changed: the platform menu is made again.
    virtual void MenuChanged(TMenuItem* Source);
    // Fills Menu with the visible items (a menu bar for the main menu).
    virtual void BuildHandle(HMENU Menu, bool Bar);
    void DestroyMenuHandle();
    // The menu whose items show among this menu's; nil for none.
    virtual TMenu* MergedMenu() const { return nullptr; }

    HMENU FHandle = nullptr;
    bool FDirty = true;

private:
    friend class TMenuItem;

    TMenuItem* FItems = nullptr;
    TCustomImageList* FImages = nullptr;
    bool FOwnerDraw = false;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
};

// The menu bar of a form (the form's Menu).
// The visible top items of Own with the visible top items of Merged merged in by group:
// a group of Merged takes the place of Own's items of the same GroupIndex, and Merged's
// remaining groups follow at the end, in Merged's order. Merged may be nil.
std::vector<TMenuItem*> MergedMenuGroups(TMenuItem* Own, TMenuItem* Merged);

class TMainMenu : public TMenu {
    TARN_CLASS(TMainMenu, TMenu)
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    HMENU Handle() override;

    // Another menu's groups shown in this menu's bar as MergedMenuGroups lays them out (an
    // MDI parent shows its active child's menu so); their items are clicked, measured and
    // drawn through this menu. A menu is merged into one menu at a time, never into itself
    // or a menu merged into it; nil takes the merged groups out.
    void Merge(TMainMenu* Menu);
    // Takes Menu's groups out when they are the ones merged.
    void Unmerge(TMainMenu* Menu);
    TMainMenu* Merged() const { return FMerged; }

protected:
    void MenuChanged(TMenuItem* Source) override;
    void BuildHandle(HMENU Menu, bool Bar) override;
    TMenu* MergedMenu() const override { return FMerged; }

private:
    TMainMenu* FMerged = nullptr;
    TMainMenu* FMergedInto = nullptr;
};

enum TPopupAlignment : uint8_t { paLeft, paRight, paCenter };
// The directions a popup unfolds in as it opens; maNone shows it at once.
enum TMenuAnimations : uint8_t { maLeftToRight, maRightToLeft, maTopToBottom, maBottomToTop, maNone };
using TMenuAnimation = TSet<TMenuAnimations>;
// The TrackPopupMenu flags of an animation: maNone outweighs the directions.
UINT MenuAnimationFlags(TMenuAnimation Value);

class TPopupMenu : public TMenu {
    TARN_CLASS(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(TComponent* AOwner);

    // Shows the menu at a screen point (OnPopup first) and clicks the chosen item once
    // the menu closed.
    virtual void Popup(int X, int Y);
    // The control whose context click showed the menu.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);
    TPoint PopupPoint() const { return FPopupPoint; }
    // False: a control's context click does not show the menu by itself.
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
    // Empty: the system's own choice.
    TMenuAnimation MenuAnimation() const { return FMenuAnimation; }
    void SetMenuAnimation(TMenuAnimation Value) { FMenuAnimation = Value; }

    TNotifyEvent OnPopup;
    TNotifyEvent OnClose;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void DoPopup(TObject* Sender);

private:
    TComponent* FPopupComponent = nullptr;
    TPoint FPopupPoint;
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
    TMenuAnimation FMenuAnimation;
};

// Chooses the item of a popup menu shown at a screen point; nil closes it without choice.
using TPopupMenuTracker = std::function<TMenuItem*(TPopupMenu* Menu, TPoint Pos)>;
// Installs the tracker of every later popup; an empty one restores the platform's menu loop.
// Only an enabled, visible item of the menu is clicked.
void SetPopupMenuTracker(TPopupMenuTracker Tracker);

// Lets controls and forms show their popup and main menus; runs once, when the first
// menu is made.
void InstallMenuSupport();

// ---------------------------------------------------------------------------------------
// Light menu trees (a caption, image index, enabled and visible state, sub-entries and a
// Click of each entry, as the object framework builds them) shown in a menu.

// A menu item under Dest whose click runs Click while Entry exists.
TMenuItem* AddEntryItem(TMenuItem* Dest, TComponent* Entry, const std::string& Caption, int ImageIndex,
                        bool Enabled, std::function<void()> Click);
// Frees the items that AddEntryItem put under Dest (directly).
void RemoveEntryItems(TMenuItem* Dest);

// Adds an item under Dest for each visible entry below Root, sub-entries as submenus;
// Adjust, when given, sees each item with its entry (an owner-drawn look, say).
template <class TEntry>
void AddMenuEntries(TMenuItem* Dest, TEntry* Root, const std::function<void(TMenuItem*, TEntry*)>& Adjust = {})
{
    for (int I = 0; I < Root->Count(); ++I) {
        TEntry* Entry = Root->Items(I);
        if (!Entry || !Entry->Visible())
            continue;
        TMenuItem* Item =
            AddEntryItem(Dest, Entry, Entry->Caption(), Entry->ImageIndex(), Entry->Enabled(), [Entry] { Entry->Click(); });
        if (Entry->Count() > 0)
            AddMenuEntries(Item, Entry, Adjust);
        if (Adjust)
            Adjust(Item, Entry);
    }
}
