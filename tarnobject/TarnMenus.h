// The menus that objects build for the browser, and the records of the drop protocol.
//
// Menus are a light tree of entries (caption, image index, enabled, sub-entries, click)
// that needs no window: an object adds TTarnMenuItems to the entry it is given
// (TTarnObject::BuildPopupMenu), and the tree becomes a platform popup menu only when it
// is shown (ShowMenuEntries). A TTarnMenuItem carries an object command; clicking it runs
// the command through its object's MenuItemClick unless it was given a handler of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Events.h"

class TTarnObject;

// Menu commands.
constexpr uint16_t MC_InsertSub = 1;   // a new sub-object of class Param at the end of Obj
constexpr uint16_t MC_Insert = 2;      // a new sibling of class Param at Obj's position
constexpr uint16_t MC_Delete = 3;      // delete Obj after confirmation
constexpr uint16_t MC_Add = 4;         // a new sibling of class Param at the end of the owner
constexpr uint16_t MC_Edit = 5;        // the property window of Target
constexpr uint16_t MC_Track = 7;       // the tracking window of Obj
constexpr uint16_t MC_Explore = 8;     // a browser window on Target
constexpr uint16_t MC_PasteCopy = 9;   // Target dropped on Obj as a copy
constexpr uint16_t MC_PasteMove = 10;  // Target dropped on Obj, moved

// Drop actions that CanDrop allows.
constexpr uint16_t DA_Copy = 0x01;
constexpr uint16_t DA_Move = 0x02;
constexpr uint16_t DA_FetchReference = 0x04;
constexpr uint16_t DA_AddReference = 0x10;
constexpr uint16_t DA_DeleteReference = 0x20;
constexpr uint16_t DA_ReplaceReference = 0x40;
constexpr uint16_t DA_DropDirect = 0x100;

// Drop modes of DropObjects; 2 and above are the reference actions of subclasses.
constexpr uint8_t DM_Copy = 0;
constexpr uint8_t DM_Move = 1;

// Flags of a menu context.
constexpr uint8_t MCF_RootOrAlone = 0x01;   // no Insert, Add or Delete of the clicked object
constexpr uint8_t MCF_DeleteAllowed = 0x02; // ... but Delete all the same
constexpr uint8_t MCF_NoStructure = 0x04;   // no Insert Sub, Insert, Add or Delete at all

struct TMenuContext {
    uint8_t Flags = 0;
    int32_t Value = 0;
    int32_t SelectedCount = 0;   // filled by the browser
};

void ClearMenuContext(TMenuContext& C);
void InitMenuContext(TMenuContext& C, uint8_t Flags, int32_t Value);
bool MenuContextNoEdit(const TMenuContext& C);
void SetMenuContextNoEdit(TMenuContext& C, bool Value);

// Passed along a drop question. The first byte starts as the browser's drop mode (0
// nowhere, 1 above, 2 on the row, 3 below) and is 2 once an object handed the question to
// its owner. FieldKind and FieldId name the cell the drag started from (0 and 0 when the
// dragged object is not the cell's own). An object whose CanDrop answers DA_DropDirect
// names in DirectMode the drop mode the browser then uses.
struct TDropInfo {
    uint8_t PassedUp = 0;
    uint8_t FieldKind = 0;
    uint8_t DirectMode = 0;
    uint32_t FieldId = 0;
};

void ClearDropInfo(TDropInfo& Info);

// An entry of the light menu tree. An entry frees its sub-entries with itself and leaves
// its parent when freed; AOwner, as for any component, frees the entries it owns.
class TMenuEntry : public TComponent {
    TARN_CLASS(TMenuEntry, TComponent)
public:
    explicit TMenuEntry(TComponent* AOwner);
    ~TMenuEntry() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }

    TMenuEntry* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Nil for an index out of range.
    TMenuEntry* Items(int Index) const;
    int IndexOf(const TMenuEntry* Item) const;
    // Takes Item from its previous parent.
    void Add(TMenuEntry* Item);
    void Remove(TMenuEntry* Item);
    // Frees every sub-entry.
    void Clear();

    // Fires OnClick (Sender = the entry).
    virtual void Click();
    TNotifyEvent OnClick;

private:
    std::string FCaption;
    int FImageIndex = -1;
    bool FEnabled = true;
    bool FVisible = true;
    TMenuEntry* FParent = nullptr;
    std::vector<TMenuEntry*> FItems;
};

class TTarnMenuItem : public TMenuEntry {
    TARN_CLASS(TTarnMenuItem, TMenuEntry)
public:
    explicit TTarnMenuItem(TComponent* AOwner);
    // Frees Owned, after clearing it in the sibling items that share it.
    ~TTarnMenuItem() override;

    uint16_t Command = 0;
    TTarnObject* Obj = nullptr;      // the object whose menu built the item
    intptr_t Param = 0;              // for Insert Sub, Insert and Add: the class (TClass)
    TObject* Control = nullptr;      // the window control of the menu; gets OM_NewObject
    TObject* Owned = nullptr;        // freed with the item
    TTarnObject* Target = nullptr;   // what Edit, Explore and paste act on
    bool Cross = false;              // drawn with a cross over its image square
    // The click runs Obj's MenuItemClick rather than a handler of its own (AddMenuItem
    // without OnClick sets it).
    bool DefaultClick = false;

    TClass ParamClass() const { return reinterpret_cast<TClass>(Param); }

    // Fires OnClick unless the item's object went while its menu was open.
    void Click() override;
    // Its object (or Target) goes: the item forgets both and its click does nothing.
    void ForgetObject();

private:
    bool FObjectGone = false;
};

// Makes every TTarnMenuItem of Menu, at any depth, whose object or target Goes names forget it.
void ForgetGoneObjects(TMenuEntry* Menu, const std::function<bool(TTarnObject*)>& Goes);

// Frees every TTarnMenuItem among the top-level entries of Menu.
void RemoveObjectMenuItems(TMenuEntry* Menu);
// Frees each top-level TTarnMenuItem without sub-entries that an earlier top-level item
// repeats: the same command, target and click handler. A handler is its code bound to the
// item's object: Obj's MenuItemClick, or a handler of its own made by the same code
// (OnClick of the same callable type) for the same Obj; items without a handler share one.
// So the menus of two objects merged into one keep each object's commands, while an owner
// asked once through each of two children adds its own commands only once.
void RemoveDuplicateMenuItems(TMenuEntry* Menu);

// The cross of a crossed item: two black diagonals over the square at the item's left
// edge whose side is the item's height, each 3 pixels in from the square's corners.
void DrawMenuCross(HDC DC, const RECT& ItemRect);

// A platform popup menu of the visible sub-entries of Root (disabled ones greyed, crossed
// ones drawn by the owner window); item ids number the entries depth-first from 1. The
// caller destroys it.
HMENU CreateMenuHandle(TMenuEntry* Root);
// The entry of an item id of CreateMenuHandle; nil for none.
TMenuEntry* MenuEntryOfId(TMenuEntry* Root, UINT Id);
// Shows the entries of Root as a popup menu at a screen position (a hidden window of its
// own draws the crossed items) and clicks the chosen entry once the menu closed.
void ShowMenuEntries(TMenuEntry* Root, int X, int Y);
