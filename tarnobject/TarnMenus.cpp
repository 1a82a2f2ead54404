/*
 * Implements the object menus and drag and drop. A menu is a tree of TMenuEntry. BuildPopupMenu
 * fills it with TTarnMenuItems for an object, then calls the same method on each owner that lists
 * the object, one Depth higher per step. ShowMenuEntries turns the tree into a Win32 popup whose
 * item ids are handed out in tree order, so the chosen id is found again by counting the same way.
 * A default item's click goes to its object's MenuItemClick, which carries out the command. A drop
 * asks CanDrop for a taker; DropObjects either hands the drop on or places the objects through
 * DropOne, and the outermost drop frees a drag collection.
 */
#include "tarnobject/TarnMenus.h"

#include <algorithm>

#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/SConstants.h"

namespace {
constexpr const char* StandardSubobjectName = "Standard Subobject";
// The menu caption skips the class name when both texts begin with the same characters.
constexpr size_t SameBeginning = 5;
// The spacing of a crossed item, which the menu's owner window draws.
constexpr int CrossInset = 3;
constexpr int OwnerDrawnTextGap = 4;

// Drops nest when a taker hands the drop on to another; only the outermost one frees the
// drag collection.
thread_local int DropNesting = 0;

// Raises the nesting for the lifetime of its scope, so a drop handed on inside that scope does not
// free the collection. The destructor also runs when the inner drop throws.
class TDropNesting {
public:
    TDropNesting() { ++DropNesting; }
    ~TDropNesting() { --DropNesting; }
    TDropNesting(const TDropNesting&) = delete;
    TDropNesting& operator=(const TDropNesting&) = delete;
};

HWND WindowOf(TObject* Control)
{
    // With no control there is no window, and no OM_NewObject is posted.
    return Control ? ObjectBrowserService().ControlWindow(Control) : nullptr;
}

bool InOwnersCollection(TTarnObject* Obj)
{
    // An object whose owner pointer is set but is not in that owner's sub-objects counts as
    // outside.
    return Obj->Owner() && Obj->Owner()->IndexOfSub(Obj) >= 0;
}

bool InSubtreeOf(TTarnObject* Candidate, TTarnObject* Root)
{
    return Candidate && IsAncestorOrSelf(Candidate, Root);
}

// A click handler is its code bound to an object, as a method is: the default click is
// Obj's MenuItemClick; a handler of its own compares by the type of its callable, which
// names the code that made it.
bool SameClickHandler(const TTarnMenuItem& A, const TTarnMenuItem& B)
{
    if (A.DefaultClick != B.DefaultClick || A.Obj != B.Obj)
        return false;
    if (A.DefaultClick)
        return true;
    // Two items that both lack OnClick count as the same; an item with OnClick never matches one
    // without.
    if (!A.OnClick || !B.OnClick)
        return !A.OnClick && !B.OnClick;
    // target_type compares only the callable's type, not what it captured. Two lambdas made by the
    // same expression therefore match even with different captures.
    return A.OnClick.target_type() == B.OnClick.target_type();
}

// ---- Showing ----

UINT AppendEntries(HMENU Menu, TMenuEntry* Parent, UINT& NextId)
{
    // Every entry takes an id before the visibility check, but a hidden entry's children take
    // none. EntryOfId counts the same way. For example, with A (children a1, a2), hidden B (child
    // b1) and C, the ids are A 1, a1 2, a2 3, B 4, C 5.
    UINT Added = 0;
    for (int I = 0; I < Parent->Count(); ++I) {
        TMenuEntry* Entry = Parent->Items(I);
        const UINT Id = NextId++;
        if (!Entry->Visible())
            continue;
        MENUITEMINFOA Info{};
        Info.cbSize = sizeof Info;
        Info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
        Info.wID = Id;
        Info.fState = Entry->Enabled() ? MFS_ENABLED : MFS_GRAYED;
        Info.dwItemData = reinterpret_cast<ULONG_PTR>(Entry);
        // InsertMenuItemA copies the string, so the pointer into the caption only has to live for
        // the call.
        Info.dwTypeData = const_cast<char*>(Entry->Caption().c_str());
        auto* Item = dynamic_cast<TTarnMenuItem*>(Entry);
        // The caption "-" makes a separator. A crossed item is owner-drawn, so its WM_MEASUREITEM
        // and WM_DRAWITEM go to the owner window.
        Info.fType = Entry->Caption() == "-" ? MFT_SEPARATOR : (Item && Item->Cross ? MFT_OWNERDRAW : MFT_STRING);
        if (Entry->Count() > 0) {
            Info.fMask |= MIIM_SUBMENU;
            Info.hSubMenu = CreatePopupMenu();
            // The submenu is filled depth-first, so a parent's children take the ids that follow
            // the parent's.
            AppendEntries(Info.hSubMenu, Entry, NextId);
        }
        // The position counts only visible entries, so items stay packed in order.
        InsertMenuItemA(Menu, Added++, TRUE, &Info);
    }
    return Added;
}

TMenuEntry* EntryOfId(TMenuEntry* Parent, UINT Id, UINT& NextId)
{
    for (int I = 0; I < Parent->Count(); ++I) {
        TMenuEntry* Entry = Parent->Items(I);
        // The id is compared before it is incremented, which matches the order of NextId++ in
        // AppendEntries.
        if (NextId++ == Id)
            return Entry;
        if (Entry->Visible())
            if (TMenuEntry* Found = EntryOfId(Entry, Id, NextId))
                return Found;
    }
    return nullptr;
}

void MeasureCrossedItem(HWND Wnd, MEASUREITEMSTRUCT& Measure)
{
    auto* Entry = reinterpret_cast<TMenuEntry*>(Measure.itemData);
    HDC DC = GetDC(Wnd);
    HGDIOBJ OldFont = SelectObject(DC, GetStockObject(DEFAULT_GUI_FONT));
    SIZE Size{};
    GetTextExtentPoint32A(DC, Entry->Caption().c_str(), static_cast<int>(Entry->Caption().size()), &Size);
    SelectObject(DC, OldFont);
    ReleaseDC(Wnd, DC);
    // For example, a system menu height of 19 and a text height of 16 give a height of max(19, 20)
    // = 20. With text 60 wide the width is 20 + 4 + 60 = 84, leaving a square of the item's height
    // for the cross.
    const int Height = std::max<int>(GetSystemMetrics(SM_CYMENU), Size.cy + 4);
    Measure.itemHeight = static_cast<UINT>(Height);
    Measure.itemWidth = static_cast<UINT>(Height + OwnerDrawnTextGap + Size.cx);
}

void DrawCrossedItem(DRAWITEMSTRUCT& Draw)
{
    auto* Entry = reinterpret_cast<TMenuEntry*>(Draw.itemData);
    const bool Selected = (Draw.itemState & ODS_SELECTED) != 0;
    FillRect(Draw.hDC, &Draw.rcItem, GetSysColorBrush(Selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetBkMode(Draw.hDC, TRANSPARENT);
    // A grayed item keeps the gray text even when selected.
    const int TextColor = (Draw.itemState & ODS_GRAYED) ? COLOR_GRAYTEXT : (Selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(Draw.hDC, GetSysColor(TextColor));
    RECT Text = Draw.rcItem;
    // The text starts after a square as wide as the item is high plus the gap, matching the width
    // computed in MeasureCrossedItem.
    Text.left += (Draw.rcItem.bottom - Draw.rcItem.top) + OwnerDrawnTextGap;
    HGDIOBJ OldFont = SelectObject(Draw.hDC, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(Draw.hDC, Entry->Caption().c_str(), static_cast<int>(Entry->Caption().size()), &Text,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SelectObject(Draw.hDC, OldFont);
    // The cross is drawn last, into the square left of the text.
    DrawMenuCross(Draw.hDC, Draw.rcItem);
}
}

// ---- Menu context and drop information ----

void ClearMenuContext(TMenuContext& C)
{
    C = TMenuContext{};
}

void InitMenuContext(TMenuContext& C, uint8_t Flags, int32_t Value)
{
    ClearMenuContext(C);
    C.Flags = Flags;
    C.Value = Value;
}

bool MenuContextNoEdit(const TMenuContext& C)
{
    return (C.Flags & MCF_NoStructure) != 0;
}

void SetMenuContextNoEdit(TMenuContext& C, bool Value)
{
    // Only the MCF_NoStructure bit changes; the other flags stay.
    C.Flags = Value ? (C.Flags | MCF_NoStructure) : (C.Flags & ~MCF_NoStructure);
}

void ClearDropInfo(TDropInfo& Info)
{
    Info = TDropInfo{};
}

// ---- TMenuEntry ----

TMenuEntry::TMenuEntry(TComponent* AOwner) : TComponent(AOwner) {}

TMenuEntry::~TMenuEntry()
{
    // Children are freed before this entry leaves its own parent.
    Clear();
    if (FParent)
        FParent->Remove(this);
}

TMenuEntry* TMenuEntry::Items(int Index) const
{
    // An index out of range answers null.
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)] : nullptr;
}

int TMenuEntry::IndexOf(const TMenuEntry* Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

void TMenuEntry::Add(TMenuEntry* Item)
{
    // Null and the entry itself are ignored. An entry that already has a parent is moved, so it
    // always has at most one parent.
    if (!Item || Item == this)
        return;
    if (Item->FParent)
        Item->FParent->Remove(Item);
    FItems.push_back(Item);
    Item->FParent = this;
}

void TMenuEntry::Remove(TMenuEntry* Item)
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It == FItems.end())
        return;
    FItems.erase(It);
    // Remove only unlinks the item; it does not free it.
    Item->FParent = nullptr;
}

void TMenuEntry::Clear()
{
    // Frees the last child each round. The loop ends only because each child's destructor calls
    // Remove on this parent, which shrinks FItems.
    while (!FItems.empty())
        FItems.back()->Free();
}

void TMenuEntry::Click()
{
    Fire(OnClick, this);
}

// ---- TTarnMenuItem ----

TTarnMenuItem::TTarnMenuItem(TComponent* AOwner) : TMenuEntry(AOwner) {}

void TTarnMenuItem::Click()
{
    // A popup's modal loop runs pending messages: the object may be gone when the item is chosen.
    if (!FObjectGone)
        TMenuEntry::Click();
}

void TTarnMenuItem::ForgetObject()
{
    // Both pointers are cleared and the item is marked, so a later Click does nothing.
    Obj = nullptr;
    Target = nullptr;
    FObjectGone = true;
}

void ForgetGoneObjects(TMenuEntry* Menu, const std::function<bool(TTarnObject*)>& Goes)
{
    // Walks the whole tree depth-first. Goes may be called with null, because Obj or Target can be
    // unset or already forgotten.
    for (int I = 0; I < Menu->Count(); ++I) {
        TMenuEntry* Entry = Menu->Items(I);
        auto* Item = dynamic_cast<TTarnMenuItem*>(Entry);
        if (Item && (Goes(Item->Obj) || Goes(Item->Target)))
            Item->ForgetObject();
        ForgetGoneObjects(Entry, Goes);
    }
}

TTarnMenuItem::~TTarnMenuItem()
{
    // Owned is shared by siblings that point to the same object. Their pointers are cleared first,
    // so only this item frees the object.
    if (!Owned)
        return;
    if (TMenuEntry* Siblings = Parent())
        for (int I = 0; I < Siblings->Count(); ++I)
            if (auto* Sibling = dynamic_cast<TTarnMenuItem*>(Siblings->Items(I)); Sibling && Sibling != this &&
                                                                                   Sibling->Owned == Owned)
                Sibling->Owned = nullptr;
    FreeAndNil(Owned);
}

void RemoveObjectMenuItems(TMenuEntry* Menu)
{
    if (!Menu)
        return;
    // The walk runs backwards because freeing an item removes it from the list. Only direct
    // children are looked at, and entries that are not TTarnMenuItems stay.
    for (int I = Menu->Count() - 1; I >= 0; --I)
        if (auto* Item = dynamic_cast<TTarnMenuItem*>(Menu->Items(I)))
            Item->Free();
}

void RemoveDuplicateMenuItems(TMenuEntry* Menu)
{
    if (!Menu)
        return;
    // Walks from the end and compares each item with the items before it, so the first of equal
    // items stays. Items with sub-items are never dropped. Two items are equal when Command,
    // Target and click handler all match.
    for (int I = Menu->Count() - 1; I > 0; --I) {
        auto* Item = dynamic_cast<TTarnMenuItem*>(Menu->Items(I));
        if (!Item || Item->Count() > 0)
            continue;
        for (int J = 0; J < I; ++J) {
            auto* Earlier = dynamic_cast<TTarnMenuItem*>(Menu->Items(J));
            if (Earlier && Earlier->Command == Item->Command && Earlier->Target == Item->Target &&
                SameClickHandler(*Earlier, *Item)) {
                Item->Free();
                break;
            }
        }
    }
}

// ---- Showing ----

void DrawMenuCross(HDC DC, const RECT& ItemRect)
{
    // The cross fills a square whose side is the item's height, at the item's left edge.
    const int Side = ItemRect.bottom - ItemRect.top;
    const int L = ItemRect.left, T = ItemRect.top;
    HGDIOBJ OldPen = SelectObject(DC, GetStockObject(BLACK_PEN));
    // LineTo leaves out its end point, so each line runs one pixel further.
    MoveToEx(DC, L + CrossInset, T + CrossInset, nullptr);
    LineTo(DC, L + Side - CrossInset, T + Side - CrossInset);
    // For example, with Side 20 and inset 3 the first line runs from (3,3) up to (16,16). The
    // second starts at (16,3) and reaches (3,16), which mirrors the first.
    MoveToEx(DC, L + Side - CrossInset - 1, T + CrossInset, nullptr);
    LineTo(DC, L + CrossInset - 1, T + Side - CrossInset);
    SelectObject(DC, OldPen);
}

HMENU CreateMenuHandle(TMenuEntry* Root)
{
    HMENU Menu = CreatePopupMenu();
    // Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD answers 0 when nothing is chosen.
    UINT NextId = 1;
    if (Root)
        AppendEntries(Menu, Root, NextId);
    return Menu;
}

TMenuEntry* MenuEntryOfId(TMenuEntry* Root, UINT Id)
{
    UINT NextId = 1;
    return Root ? EntryOfId(Root, Id, NextId) : nullptr;
}

void ShowMenuEntries(TMenuEntry* Root, int X, int Y)
{
    HWND Owner = nullptr;
    // Owner is captured by reference, so the handler sees the handle once AllocateHWnd has
    // returned.
    Owner = AllocateHWnd([&Owner](TMessage& Message) {
        if (Message.Msg == WM_MEASUREITEM)
            MeasureCrossedItem(Owner, *TWMMeasureItem{Message}.MeasureItemStruct());
        else if (Message.Msg == WM_DRAWITEM)
            DrawCrossedItem(*TWMDrawItem{Message}.DrawItemStruct());
        else {
            DefaultUtilWindowProc(Owner, Message);
            return;
        }
        Message.Result = TRUE;
    });
    HMENU Menu = CreateMenuHandle(Root);
    // The owner window comes to the foreground before tracking, as Win32 needs for a popup to
    // close when the user clicks elsewhere.
    SetForegroundWindow(Owner);
    const UINT Id = static_cast<UINT>(TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, X, Y, 0, Owner, nullptr));
    // The menu and window are gone before Click runs; the chosen entry is found again in the entry
    // tree by its id.
    DestroyMenu(Menu);
    DeallocateHWnd(Owner);
    if (TMenuEntry* Chosen = Id ? MenuEntryOfId(Root, Id) : nullptr)
        Chosen->Click();
}

// ---- Sub-object classes ----

uint16_t TTarnObject::GetSubClasses(TClassArr& Classes)
{
    // The base class offers no sub-object classes and answers 0.
    Classes.clear();
    return 0;
}

uint16_t TTarnObject::CountSubClasses()
{
    TClassArr Classes;
    return GetSubClasses(Classes);
}

std::string TTarnObject::GetSubClassName(uint16_t Index)
{
    TClassArr Classes;
    // Both the answered count and the array size are checked, so a count larger than the array
    // answers an empty name.
    if (Index >= GetSubClasses(Classes) || Index >= Classes.size())
        return {};
    const uint32_t Id = SobjClassId(Classes[Index]);
    const std::string Name = Id ? SobjDisplayName(static_cast<uint16_t>(Id)) : std::string();
    // A class id of 0 or an empty display name gives "Standard Subobject".
    return Name.empty() ? StandardSubobjectName : Name;
}

TTarnObject* TTarnObject::CreateSubObject(uint16_t ClassIndex)
{
    TClassArr Classes;
    if (ClassIndex >= GetSubClasses(Classes) || ClassIndex >= Classes.size())
        return nullptr;
    return NewOfClass(Classes[ClassIndex]);
}

TTarnObject* TTarnObject::NewOfClass(TClass AClass)
{
    // A null class, or a class without a factory, answers null.
    if (!AClass || !AClass->NewObject)
        return nullptr;
    TObject* Made = AClass->NewObject();
    // A made object that is not a TTarnObject is freed, and null is answered.
    if (auto* Obj = dynamic_cast<TTarnObject*>(Made))
        return Obj;
    FreeObject(Made);
    return nullptr;
}

TTarnObject* TTarnObject::AddNewSubObject(HWND__* Wnd, int32_t Index, uint16_t ClassIndex)
{
    // Both refusals come before anything is created: editing must be allowed, and the QC_NoAdd
    // query must answer 0.
    if (!IsEditingAllowed() || Query(QC_NoAdd, this, 0, 0) != 0)
        return nullptr;
    TTarnObject* Child = CreateSubObject(ClassIndex);
    if (!Child)
        return nullptr;
    TTarnObject* Placed = nullptr;
    // A negative Index or a sorted list lets PlaceNewChild choose the place and whether to insert
    // or append; otherwise the child is inserted at Index.
    if (Index < 0 || (SubObjects() && SubObjects()->Sorted())) {
        bool AsInsert = false;
        PlaceNewChild(Index, Child, false, AsInsert);
        Placed = AsInsert ? InsertSubObject(Child, Index, true) : AddSubObject(Child, true);
    } else {
        Placed = InsertSubObject(Child, Index, true);
    }
    if (!Placed) {
        // Refused children stay the caller's: nobody else would free it.
        Child->Free();
        return nullptr;
    }
    if (Wnd) {
        if (Application)
            Application->ProcessMessages();
        // The new child goes as WParam of OM_NewObject, only after it was placed.
        PostMessageA(Wnd, OM_NewObject, reinterpret_cast<WPARAM>(Child), 0);
    }
    return Child;
}

TTarnObject* TTarnObject::AddNewOfClass(HWND__* Wnd, int32_t Index, TClass AClass)
{
    TClassArr Classes;
    const uint16_t Count = GetSubClasses(Classes);
    // Searches the offered classes for AClass and uses its index; a class that is not offered
    // answers null.
    for (uint16_t I = 0; I < Count && I < Classes.size(); ++I)
        if (Classes[I] == AClass)
            return AddNewSubObject(Wnd, Index, I);
    return nullptr;
}

bool TTarnObject::CanDelete(TTarnObject* Child)
{
    // The child must be listed here, and the QC_NoDelete query must answer 0.
    return Child && IndexOfSub(Child) >= 0 && Query(QC_NoDelete, Child, 0, 0) == 0;
}

TComponent* TTarnObject::CreatePropsFrame(TComponent* AOwner, TClass FrameClass)
{
    if (!FrameClass || !FrameClass->NewComponent)
        return nullptr;
    return FrameClass->NewComponent(AOwner);
}

void TTarnObject::EditProperties(TObject*)
{
    // A positive QC_FrameMode answer sets flag 2. The answered browser is not kept.
    ObjectBrowserService().OpenBrowser(this, Query(QC_FrameMode, this, 0, 0) > 0 ? 2 : 0, nullptr, nullptr);
}

bool TTarnObject::ActivateWindow(bool)
{
    return false;
}

// ---- Menus ----

std::string TTarnObject::GetMenuCaption()
{
    const std::string Name = GetDisplayName();
    const std::string ClassName = SobjDisplayName(static_cast<uint16_t>(ClassId()));
    // A class without display name adds no prefix: a bare ": " would lead the caption.
    if (ClassName.empty() || Name.compare(0, SameBeginning, ClassName, 0, SameBeginning) == 0)
        return Name;
    return ClassName + ": " + Name;
}

TTarnMenuItem* TTarnObject::NewTarnMenuItem(TObject* Control, TComponent* AOwner, uint16_t Command,
                                            const std::string& Caption, TMenuEntry* ParentItem, intptr_t Param,
                                            TNotifyEvent OnClick)
{
    auto* Item = New<TTarnMenuItem>(AOwner);
    Item->SetCaption(Caption);
    Item->Command = Command;
    Item->Param = Param;
    Item->Control = Control;
    Item->OnClick = std::move(OnClick);
    // The parent entry links the item into the menu tree; AOwner is its component owner, which is
    // separate.
    if (ParentItem)
        ParentItem->Add(Item);
    return Item;
}

TTarnMenuItem* TTarnObject::AddMenuItem(TObject* Control, TComponent* AOwner, uint16_t Command,
                                        const std::string& Caption, TMenuEntry* ParentItem, intptr_t Param,
                                        TNotifyEvent OnClick)
{
    // DefaultClick is decided before OnClick is moved away.
    const bool DefaultClick = !OnClick;
    TTarnMenuItem* Item = NewTarnMenuItem(Control, AOwner, Command, Caption, ParentItem, Param, std::move(OnClick));
    Item->Obj = this;
    Item->DefaultClick = DefaultClick;
    if (DefaultClick)
        Item->OnClick = [Item](TObject*) {
            if (Item->Obj)
                Item->Obj->MenuItemClick(Item);
        };
    return Item;
}

void TTarnObject::AddClassMenuItems(TTarnObject* ClassOwner, TObject* Control, TComponent* AOwner, TMenuEntry* Items,
                                    const std::string& Caption, uint16_t Command)
{
    TClassArr Classes;
    const uint16_t Offered = ClassOwner->GetSubClasses(Classes);
    // The smaller of the answered count and the array size is used.
    const uint16_t Count = static_cast<uint16_t>(std::min<size_t>(Offered, Classes.size()));
    if (Count == 0)
        return;
    // One class gives a single item "Caption: class name". More classes give a submenu with one
    // item per class. Param carries the class pointer that MenuItemClick reads through ParamClass.
    if (Count == 1) {
        AddMenuItem(Control, AOwner, Command, Caption + ": " + ClassOwner->GetSubClassName(0), Items,
                    reinterpret_cast<intptr_t>(Classes[0]));
        return;
    }
    // The submenu item has Command 0, which MenuItemClick ignores.
    TTarnMenuItem* Sub = AddMenuItem(Control, AOwner, 0, Caption, Items, 0);
    for (uint16_t I = 0; I < Count; ++I)
        AddMenuItem(Control, AOwner, Command, ClassOwner->GetSubClassName(I), Sub, reinterpret_cast<intptr_t>(Classes[I]));
}

void TTarnObject::BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind,
                                 uint32_t FieldId, TTarnObject* Target, int32_t Depth, const TMenuContext& Context,
                                 intptr_t X)
{
    if (!Items)
        return;
    // Browser also serves as the items' component owner; a browser that is not a component gives
    // none.
    auto* AOwner = dynamic_cast<TComponent*>(Browser);
    const bool ReferenceColumn = FieldKind == FK_Special && FieldId == FI_OwnerText;
    // Depth 0 is the clicked object itself. In the owner-text column, modes 1 and 5 offer editing
    // the referenced object.
    if (Depth == 0 && (Mode == 1 || Mode == 5) && ReferenceColumn) {
        try {
            if (TTarnObject* Referenced = GetReferencedObject()) {
                TTarnMenuItem* Item =
                    AddMenuItem(Browser, AOwner, MC_Edit, "Edit " + Referenced->GetMenuCaption(), Items, 0);
                Item->Target = Referenced;
                Item->SetImageIndex(Referenced->GetImageIndex(0, 0));
            }
        } catch (...) {
            // A reference that cannot be shown leaves its item out.
        }
    }
    if (Depth == 0 && (Mode == 1 || Mode == 3)) {
        if (ClassId() != 0 && Query(QC_NoEdit, this, 0, 0) == 0) {
            // Edit is offered when a properties frame exists; otherwise Explore is offered when
            // there are sub-objects.
            if (GetPropsFrameClass())
                AddMenuItem(Browser, AOwner, MC_Edit, "Edit " + GetMenuCaption(), Items, 0)->Target = this;
            else if (SubObjects())
                AddMenuItem(Browser, AOwner, MC_Explore, "Explore " + GetMenuCaption(), Items, 0)->Target = this;
            TTarnObject* Referenced = ResolveReference(FieldKind, FieldId);
            // A referenced object other than this one gets its own Edit item only when it has a
            // frame class.
            if (Referenced && Referenced != this && Referenced->GetPropsFrameClass())
                AddMenuItem(Browser, AOwner, MC_Edit, "Edit " + Referenced->GetMenuCaption(), Items, 0)->Target =
                    Referenced;
        }
        // The Track item holds Referrers in Owned, and its destructor frees them.
        if (TTarnObject* Referrers = FindReferrers(0, 0))
            AddMenuItem(Browser, AOwner, MC_Track, "Track " + GetDisplayName(), Items, 0)->Owned = Referrers;
    }
    // Structure items need depth 0, mode 1, no MCF_NoStructure flag, and editing allowed.
    if (Depth == 0 && Mode == 1 && !(Context.Flags & MCF_NoStructure) && IsEditingAllowed()) {
        AddClassMenuItems(this, Browser, AOwner, Items, "Insert Sub", MC_InsertSub);
        if (InOwnersCollection(this)) {
            TTarnObject* Parent = Owner();
            // MCF_RootOrAlone suppresses Insert and Add beside this object. Delete is then offered
            // only with MCF_DeleteAllowed.
            const bool StructureOfSelf = !(Context.Flags & MCF_RootOrAlone);
            if (StructureOfSelf) {
                AddClassMenuItems(Parent, Browser, AOwner, Items, "Insert", MC_Insert);
                // A sorted owner offers only Insert, because it chooses the place itself.
                if (!Parent->SubObjects()->Sorted())
                    AddClassMenuItems(Parent, Browser, AOwner, Items, "Add", MC_Add);
            }
            if ((StructureOfSelf || (Context.Flags & MCF_DeleteAllowed)) && Parent->Query(QC_NoDelete, this, 0, 0) == 0)
                AddMenuItem(Browser, AOwner, MC_Delete, "Delete " + GetMenuCaption(), Items, 0);
        }
    }
    // None of the branches above add items when Depth is above 0. The walk up stops at the first
    // object that its owner does not list.
    if (InOwnersCollection(this))
        Owner()->BuildPopupMenu(Browser, Mode, Items, FieldKind, FieldId, Target, Depth + 1, Context, X);
}

void TTarnObject::MenuItemClick(TTarnMenuItem* Item)
{
    if (!Item)
        return;
    // This window receives OM_NewObject for objects that the command creates.
    HWND Wnd = WindowOf(Item->Control);
    TTarnObject* Parent = Owner();
    TDropInfo Info;
    switch (Item->Command) {
    case MC_InsertSub:
        // Insert Sub appends under this object, Insert places at this object's own index in its
        // parent, and Add appends to the parent.
        AddNewOfClass(Wnd, -1, Item->ParamClass());
        break;
    case MC_Insert:
        if (Parent)
            Parent->AddNewOfClass(Wnd, GetIndex(), Item->ParamClass());
        break;
    case MC_Add:
        if (Parent)
            Parent->AddNewOfClass(Wnd, -1, Item->ParamClass());
        break;
    case MC_Delete:
        // The user is asked only after the owner has agreed to the deletion.
        if (Parent && Parent->CanDelete(this) && ConfirmDelete(this))
            Parent->DeleteChild(this, true);
        break;
    case MC_Edit:
        if (Item->Target)
            Item->Target->EditProperties(Item);
        break;
    case MC_Track:
        TrackObject(this, 0, nullptr);
        break;
    case MC_Explore:
        if (Item->Target)
            ObjectBrowserService().OpenBrowser(Item->Target, 0, nullptr, nullptr);
        break;
    case MC_PasteCopy:
    case MC_PasteMove:
        if (Parent && Item->Target)
            Parent->DropObjects(Item->Target, this, Item->Command == MC_PasteMove ? DM_Move : DM_Copy, Info);
        break;
    default:
        break;
    }
}

// ---- Drag and drop ----

TTarnObject* TTarnObject::CanDrop(TTarnObject* Source, uint16_t& Actions, uint8_t State, TDropInfo& Info)
{
    // A drag collection is judged by its first object only; an empty collection answers null.
    if (auto* Dragged = dynamic_cast<TSDdragCollection*>(Source))
        return Dragged->First() ? CanDrop(Dragged->First(), Actions, State, Info) : nullptr;
    if (!Source || !Owner())
        return nullptr;
    // The question passes to the owner with PassedUp set to 2; an ownerless object answers null.
    Info.PassedUp = 2;
    return Owner()->CanDrop(Source, Actions, State, Info);
}

TTarnObject* TTarnObject::DropOne(TTarnObject* Dropped, TTarnObject* Taker, TTarnObject* DropTarget, uint8_t Mode,
                                  bool Single)
{
    // Taker is not checked for null; callers pass the taker that CanDrop found.
    if (!Owner() || !Dropped || !Taker->SubObjects())
        return nullptr;
    // Moving an object into itself or below itself would free the place it goes to.
    if (Mode == DM_Move &&
        (InSubtreeOf(Taker, Dropped) || InSubtreeOf(DropTarget, Dropped) || InSubtreeOf(this, Dropped)))
        return nullptr;
    // Both a copy and a move place a clone; a move then deletes the original.
    auto* Copy = dynamic_cast<TTarnObject*>(Dropped->Clone());
    if (!Copy)
        return nullptr;
    // Only a single named copy gets the "Copy of " prefix; objects dropped from a collection keep
    // their names.
    if (Mode == DM_Copy && Single && Dropped->HasName())
        Copy->SetName("Copy of " + Dropped->GetStoredName());
    // The ID is read before placing, because placing may change it.
    const int32_t Id = Copy->GetFieldValue(FK_Word, 0, 0, 0);
    // A move places the copy before it removes the original: a taker that refuses the copy
    // (a veto, a full collection, a key already there) leaves the original where it was.
    TTarnObject* Placed = nullptr;
    if (Taker->SubObjects()->Sorted()) {
        int32_t Index = IndexOfSub(DropTarget);
        bool AsInsert = false;
        // PlaceNewChild may adjust Index and choose between insert and append.
        Taker->PlaceNewChild(Index, Copy, true, AsInsert);
        Placed = AsInsert ? Taker->InsertSubObject(Copy, Index, true) : Taker->AddSubObject(Copy, true);
    } else {
        // A drop on the taker itself appends. A drop on one of its children inserts before that
        // child. A target that the taker does not list answers index -1 and appends.
        const int32_t Index = DropTarget == Taker ? -1 : Taker->IndexOfSub(DropTarget);
        Placed = Index < 0 ? Taker->AddSubObject(Copy, true) : Taker->InsertSubObject(Copy, Index, true);
    }
    if (!Placed) {
        Copy->Free();
        return nullptr;
    }
    if (Mode == DM_Move) {
        // The original is deleted through its owner, or freed when it has none.
        if (TTarnObject* From = Dropped->Owner())
            From->DeleteChild(Dropped, true);
        else
            Dropped->Free();
        // Placed beside the original, the copy had to take another free ID; the moved
        // object keeps its own unless another object under the taker holds it.
        const auto OwnId = static_cast<uint16_t>(Id);
        // For example, an original with ID 5 placed beside itself gives a copy with ID 6. Once the
        // original is deleted, the copy takes 5 back when the taker asks for unique IDs and
        // nothing else under it holds 5.
        if (Placed->GetFieldValue(FK_Word, 0, 0, 0) != Id && Taker->Query(QC_UniqueIds, Placed, 0, 0) > 0 &&
            !Taker->IdTakenUnder(Placed, OwnId)) {
            Placed->SetFieldValue(FK_Word, 0, &OwnId, true);
        }
    }
    return Placed;
}

TTarnObject* TTarnObject::DropObjects(TTarnObject* Source, TTarnObject* DropTarget, uint8_t Mode, const TDropInfo& Info)
{
    auto* Dragged = dynamic_cast<TSDdragCollection*>(Source);
    // The drag collection is handed over with the drop: the outermost drop frees it, whoever
    // placed its objects and also when nothing took them.
    auto Finish = [Dragged](TTarnObject* Result) {
        // Inside a nested drop DropNesting is above 0, so only the outermost call frees the
        // collection.
        if (Dragged && DropNesting == 0)
            Dragged->Free();
        return Result;
    };
    TTarnObject* Asked = Dragged ? Dragged->First() : Source;
    if (!Asked)
        return Finish(nullptr);
    uint16_t Actions = 0;
    TDropInfo Question = Info;
    // CanDrop writes into Question; the drop that is handed on still gets the caller's Info.
    TTarnObject* Taker = CanDrop(Asked, Actions, 0, Question);
    // A drop is handed on only to a taker other than this object and its owner. When that taker
    // places nothing, the drop falls back to placing here.
    if (Taker && Taker != this && Taker != Owner()) {
        TTarnObject* Done = nullptr;
        {
            TDropNesting Nested;
            Done = Taker->DropObjects(Source, DropTarget, Mode, Info);
        }
        if (Done)
            return Finish(Done);
    }
    // Modes above DM_Move are not carried out here, but the collection is still freed.
    if (Mode > DM_Move || !Taker)
        return Finish(nullptr);
    // A single source needs no Finish, since no collection is involved.
    if (!Dragged)
        return DropOne(Source, Taker, DropTarget, Mode, true);
    std::vector<TTarnObject*> Objects;
    for (int32_t I = 0; I < Dragged->GetSubCount(); ++I)
        Objects.push_back(Dragged->GetSubObject(I));
    if (Mode == DM_Move)
        // A moved object takes its subtree along; dragged objects inside it go with it.
        std::erase_if(Objects, [&Objects](TTarnObject* Obj) {
            return std::any_of(Objects.begin(), Objects.end(), [Obj](TTarnObject* Other) {
                return Other != Obj && Obj->Owner() && IsAncestorOrSelf(Obj->Owner(), Other);
            });
        });
    TTarnObject* Result = nullptr;
    // Refused objects are skipped, and Result is the last one placed; it stays null when nothing
    // was placed.
    for (TTarnObject* Obj : Objects)
        if (TTarnObject* Placed = DropOne(Obj, Taker, DropTarget, Mode, false))
            Result = Placed;
    return Finish(Result);
}
