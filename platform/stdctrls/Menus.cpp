/*
 * Builds platform menus from trees of TMenuItem components and routes the platform's menu messages
 * back to those items. Each item holds a command id, taken in its constructor and released in its
 * destructor. Menus find items by command id, by submenu handle or by shortcut. A property change
 * goes through the item's MenuChanged to its TMenu, which marks the handle dirty and fires
 * OnChange; Handle() rebuilds only a dirty menu. A main menu can show another menu's groups merged
 * into its bar. A popup updates its items' actions, tracks, fires OnClose, and then clicks the
 * chosen item. Life watches guard every step after which a handler may have freed a menu or item.
 */
#include "platform/stdctrls/Menus.h"

#include <algorithm>
#include <optional>
#include <set>

#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/UtilWindow.h"
#include "platform/core/AnsiText.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/ui/Forms.h"

// ---------------------------------------------------------------------------------------
// Shortcuts

namespace {
struct TKeyName {
    uint16_t Key;
    const char* Name;
};

// The names of the keys that are not letters, digits or function keys.
constexpr TKeyName KeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},      {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},  {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},    {VK_END, "End"},      {VK_HOME, "Home"},   {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"},  {VK_DOWN, "Down"},    {VK_INSERT, "Ins"},  {VK_DELETE, "Del"},
    {VK_ADD, "Num +"},  {VK_SUBTRACT, "Num -"}, {VK_MULTIPLY, "Num *"}, {VK_DIVIDE, "Num /"},
};

constexpr struct {
    TShortCut Flag;
    const char* Name;
} Modifiers[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

// Letters and digits name themselves, and function keys and numpad digits are numbered, so VK_F1 +
// 4 gives "F5". Other keys are looked up in KeyNames. An unknown key gives an empty name, which
// ShortCutToText and TextToShortCut treat as no key.
std::string KeyName(uint16_t Key)
{
    if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9'))
        return std::string(1, static_cast<char>(Key));
    if (Key >= VK_F1 && Key <= VK_F24)
        return "F" + IntToStr(Key - VK_F1 + 1);
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9)
        return "Num " + IntToStr(Key - VK_NUMPAD0);
    for (const TKeyName& Entry : KeyNames)
        if (Entry.Key == Key)
            return Entry.Name;
    return {};
}

// Command ids of the platform menus: unique among the items that exist, below the
// range of the system commands.
std::set<uint16_t>& UsedCommands()
{
    static std::set<uint16_t> Used;
    return Used;
}

uint16_t AllocateCommand()
{
    static uint16_t Next = 0;
    // Ids run from 1 to 0xEFFF and wrap, so 0 is never handed out. Each call starts after the last
    // id given and tries every id at most once.
    for (int Tries = 0; Tries < 0xEFFF; ++Tries) {
        Next = static_cast<uint16_t>(Next % 0xEFFF + 1);
        if (UsedCommands().insert(Next).second)
            return Next;
    }
    // Reached only when all 0xEFFF ids are in use by existing items.
    throw EMenuError("Too many menu items");
}

void ReleaseCommand(uint16_t Command)
{
    UsedCommands().erase(Command);
}

TPopupMenuTracker& Tracker()
{
    // The installed tracker. While it is empty, Popup tracks with the platform.
    static TPopupMenuTracker Installed;
    return Installed;
}

// Removes every item of a platform menu without destroying the submenus.
void EmptyMenu(HMENU Menu)
{
    while (GetMenuItemCount(Menu) > 0)
        RemoveMenu(Menu, 0, MF_BYPOSITION);
}

// A canvas over a context that a menu notification hands over.
struct TDCCanvas {
    // Lends DC to the canvas and detaches it on destruction; the context stays the caller's to
    // release.
    explicit TDCCanvas(HDC DC) { Canvas->SetHandle(DC); }
    ~TDCCanvas() { Canvas->SetHandle(nullptr); }
    std::unique_ptr<TCanvas, TObjectDeleter> Canvas{New<TCanvas>()};
};

// The smallest width of the glyph column; it is also the width of the drawn check mark.
constexpr int MenuImageWidth = 16;
constexpr int MenuTextGap = 6;
}

TShortCut ShortCut(uint16_t Key, TShiftState Shift)
{
    // The key must fit the low byte, which ShortCutToKey and ShortCutToText read back; the
    // modifier flags are combined above it.
    if (Key & 0xFF00)
        return scNone;
    TShortCut Result = Key;
    if (Shift.Contains(ssShift))
        Result |= scShift;
    if (Shift.Contains(ssCtrl))
        Result |= scCtrl;
    if (Shift.Contains(ssAlt))
        Result |= scAlt;
    return Result;
}

void ShortCutToKey(TShortCut Value, uint16_t& Key, TShiftState& Shift)
{
    Key = Value & 0xFF;
    Shift = {};
    if (Value & scShift)
        Shift.Include(ssShift);
    if (Value & scCtrl)
        Shift.Include(ssCtrl);
    if (Value & scAlt)
        Shift.Include(ssAlt);
}

std::string ShortCutToText(TShortCut Value)
{
    // An unnamed key gives empty text even when modifiers are set. Modifiers always print in
    // Shift, Ctrl, Alt order, so scCtrl | 'S' gives "Ctrl+S".
    const std::string Name = KeyName(Value & 0xFF);
    if (Name.empty())
        return {};
    std::string Text;
    for (const auto& Modifier : Modifiers)
        if (Value & Modifier.Flag)
            Text += Modifier.Name;
    return Text + Name;
}

TShortCut TextToShortCut(const std::string& Text)
{
    static constexpr struct {
        const char* Name;
        TShortCut Flag;
    } Names[] = {{"Shift", scShift}, {"Ctrl", scCtrl}, {"Alt", scAlt}};
    std::string Rest = Trim(Text);
    TShortCut Flags = 0;
    // Modifier prefixes are stripped in any order until a pass finds none. For "ctrl + shift+F5",
    // the first pass strips Ctrl, the second strips Shift, and the third finds nothing, leaving
    // "F5".
    for (bool Found = true; Found;) {
        Found = false;
        for (const auto& Modifier : Names) {
            const size_t Length = std::char_traits<char>::length(Modifier.Name);
            // Rest must be longer than the name and have a '+' with something after it. A bare
            // "Shift" or "Shift+" is left whole, matches no key name, and gives scNone.
            if (Rest.size() <= Length || !SameText(Rest.substr(0, Length), Modifier.Name))
                continue;
            const std::string After = TrimLeft(Rest.substr(Length));
            if (After.size() < 2 || After[0] != '+')
                continue;
            Flags |= Modifier.Flag;
            Rest = TrimLeft(After.substr(1));
            Found = true;
        }
    }
    if (Rest.empty())
        return scNone;
    // The key is found by naming every byte value and comparing without case, so only names that
    // KeyName prints are accepted.
    for (uint16_t Key = 1; Key < 0x100; ++Key) {
        const std::string Name = KeyName(Key);
        if (!Name.empty() && SameText(Name, Rest))
            return static_cast<TShortCut>(Key | Flags);
    }
    return scNone;
}

std::string StripHotkey(const std::string& Caption)
{
    std::string Result;
    for (size_t I = 0; I < Caption.size(); ++I) {
        // A single '&' is dropped and "&&" becomes one '&': "Save &As" gives "Save As", and "A&&B"
        // gives "A&B".
        if (Caption[I] == '&') {
            if (I + 1 < Caption.size() && Caption[I + 1] == '&')
                Result += '&';
            else
                continue;
            ++I;
            continue;
        }
        Result += Caption[I];
    }
    return Result;
}

TOwnerDrawState OwnerDrawStateOf(UINT ItemState)
{
    TOwnerDrawState State;
    const std::pair<UINT, TOwnerDrawStateItem> Flags[] = {
        {ODS_SELECTED, odSelected}, {ODS_GRAYED, odGrayed},     {ODS_DISABLED, odDisabled},
        {ODS_CHECKED, odChecked},   {ODS_FOCUS, odFocused},     {ODS_DEFAULT, odDefault},
        {ODS_HOTLIGHT, odHotLight}, {ODS_INACTIVE, odInactive}, {ODS_NOACCEL, odNoAccel},
        {ODS_NOFOCUSRECT, odNoFocusRect},
    };
    for (const auto& [Flag, Item] : Flags)
        if (ItemState & Flag)
            State.Include(Item);
    return State;
}

// ---------------------------------------------------------------------------------------
// The link of a menu item to its action

class TMenuActionLink : public TActionLink {
public:
    // Forwards an action's changes to one menu item, property by property.
    explicit TMenuActionLink(TMenuItem* Client) : FClient(Client) {}

    // Each Is...Linked reports whether the item still holds the action's value. Only then does the
    // matching setter pass the new value on, so a property the item changed by itself stops
    // following the action.
    bool IsCaptionLinked() const override { return Linked() && FClient->Caption() == Linked()->Caption(); }
    bool IsCheckedLinked() const override { return Linked() && FClient->Checked() == Linked()->Checked(); }
    bool IsEnabledLinked() const override { return Linked() && FClient->Enabled() == Linked()->Enabled(); }
    bool IsHintLinked() const override { return Linked() && FClient->Hint() == Linked()->Hint(); }
    bool IsImageIndexLinked() const override { return Linked() && FClient->ImageIndex() == Linked()->ImageIndex(); }
    bool IsShortCutLinked() const override { return Linked() && FClient->ShortCut() == Linked()->ShortCut(); }
    bool IsVisibleLinked() const override { return Linked() && FClient->Visible() == Linked()->Visible(); }

    void SetCaption(const std::string& Value) override
    {
        if (IsCaptionLinked())
            FClient->SetCaption(Value);
    }
    void SetChecked(bool Value) override
    {
        if (IsCheckedLinked())
            FClient->SetChecked(Value);
    }
    void SetEnabled(bool Value) override
    {
        if (IsEnabledLinked())
            FClient->SetEnabled(Value);
    }
    void SetHint(const std::string& Value) override
    {
        if (IsHintLinked())
            FClient->SetHint(Value);
    }
    void SetImageIndex(int Value) override
    {
        if (IsImageIndexLinked())
            FClient->SetImageIndex(Value);
    }
    void SetShortCut(TShortCut Value) override
    {
        if (IsShortCutLinked())
            FClient->SetShortCut(Value);
    }
    void SetVisible(bool Value) override
    {
        if (IsVisibleLinked())
            FClient->SetVisible(Value);
    }

private:
    // Null when no action is linked or the action is not a TCustomAction, which makes every
    // Is...Linked false.
    TCustomAction* Linked() const { return dynamic_cast<TCustomAction*>(FAction); }

    TMenuItem* FClient;
};

// ---------------------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner),
      FCommand(AllocateCommand()),
      FActionClient(
          this, [this] { return new TMenuActionLink(this); },
          [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); })
{
}

TMenuItem::~TMenuItem()
{
    // Leaving its parent (and its children leaving it) fires the menu's OnChange.
    LeaveOwner();
    // Children are freed before the item leaves its parent. Each child's destructor removes it
    // from FItems, which is how Clear's loop advances.
    Clear();
    if (FParent)
        FParent->Remove(this);
    if (FHandle)
        DestroyMenu(FHandle);
    // Frees the command id for later items.
    ReleaseCommand(FCommand);
}

void TMenuItem::MenuChanged()
{
    // An item that is not under any menu reports to nobody.
    if (TMenu* Menu = GetParentMenu())
        Menu->MenuChanged(this);
}

void TMenuItem::SetCaption(const std::string& Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    MenuChanged();
}

void TMenuItem::TurnSiblingsOff()
{
    // A sibling's action link hears only the value its item already holds, so the item's
    // setter returns at once: no OnChange runs in this walk.
    if (!FParent)
        return;
    // Only radio items under the same parent with the same group index are unchecked; other
    // siblings keep their check.
    for (TMenuItem* Sibling : FParent->FItems)
        if (Sibling != this && Sibling->FRadioItem && Sibling->FGroupIndex == FGroupIndex && Sibling->FChecked) {
            Sibling->FChecked = false;
            if (TActionLink* Link = Sibling->FActionClient.Link())
                Link->SetChecked(false);
        }
}

void TMenuItem::SetChecked(bool Value)
{
    if (FChecked == Value)
        return;
    FChecked = Value;
    // Checking a radio item unchecks the rest of its group before the menu hears of the change.
    // Unchecking leaves the others as they are.
    if (Value && FRadioItem)
        TurnSiblingsOff();
    MenuChanged();
}

void TMenuItem::SetRadioItem(bool Value)
{
    if (FRadioItem == Value)
        return;
    FRadioItem = Value;
    if (FChecked && FRadioItem)
        TurnSiblingsOff();
    MenuChanged();
}

void TMenuItem::SetGroupIndex(uint8_t Value)
{
    if (FGroupIndex == Value)
        return;
    FGroupIndex = Value;
    // A checked radio item that moves into another group unchecks that group's other items.
    if (FChecked && FRadioItem)
        TurnSiblingsOff();
    MenuChanged();
}

void TMenuItem::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    MenuChanged();
}

void TMenuItem::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    MenuChanged();
}

void TMenuItem::SetDefault(bool Value)
{
    if (FDefault == Value)
        return;
    // Setting a default clears the flag on every sibling, this one included, directly, without
    // their MenuChanged; then this item's flag is set.
    if (Value && FParent)
        for (TMenuItem* Sibling : FParent->FItems)
            Sibling->FDefault = false;
    FDefault = Value;
    MenuChanged();
}

void TMenuItem::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    MenuChanged();
}

TBitmap* TMenuItem::Bitmap()
{
    // Made on first access. Its OnChange reports the item, so a change to the bitmap updates the
    // menu.
    if (!FBitmap) {
        FBitmap.reset(New<TBitmap>());
        FBitmap->OnChange = [this](TObject*) { MenuChanged(); };
    }
    return FBitmap.get();
}

void TMenuItem::SetBitmap(TBitmap* Value)
{
    Bitmap()->Assign(Value);
}

bool TMenuItem::HasBitmap() const
{
    // A bitmap created by a read of Bitmap() but left empty does not count.
    return FBitmap && !FBitmap->Empty();
}

void TMenuItem::SetSubMenuImages(TCustomImageList* Value)
{
    if (!SetReference(FSubMenuImages, Value))
        return;
    MenuChanged();
}

TCustomImageList* TMenuItem::GetImageList() const
{
    // Images come from the parent's SubMenuImages first, then from the menu's Images. A top-level
    // item's parent is the menu's root item, so the root's SubMenuImages serve the top level.
    if (FParent && FParent->FSubMenuImages)
        return FParent->FSubMenuImages;
    TMenu* Menu = GetParentMenu();
    return Menu ? Menu->Images() : nullptr;
}

void TMenuItem::SetBreak(TMenuBreak Value)
{
    if (FBreak == Value)
        return;
    FBreak = Value;
    MenuChanged();
}

void TMenuItem::SetShortCut(TShortCut Value)
{
    if (FShortCut == Value)
        return;
    FShortCut = Value;
    MenuChanged();
}

TBasicAction* TMenuItem::Action() const
{
    return FActionClient.Action();
}

void TMenuItem::SetAction(TBasicAction* Value)
{
    FActionClient.SetAction(Value);
}

void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults)
{
    // Only a TCustomAction carries the properties copied here; any other sender is ignored.
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A)
        return;
    // Each change reaches the menu's OnChange, which may free the item with its form: the
    // copying stops there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // With CheckDefaults, each property is copied only while the item still holds its default:
    // empty caption, unchecked, enabled, no hint, no image, no shortcut, visible.
    if (!CheckDefaults || FCaption.empty())
        SetCaption(A->Caption());
    if (Alive() && (!CheckDefaults || !FChecked))
        SetChecked(A->Checked());
    if (Alive() && (!CheckDefaults || FEnabled))
        SetEnabled(A->Enabled());
    if (Alive() && (!CheckDefaults || FHint.empty()))
        SetHint(A->Hint());
    if (Alive() && (!CheckDefaults || FImageIndex < 0))
        SetImageIndex(A->ImageIndex());
    if (Alive() && (!CheckDefaults || FShortCut == scNone))
        SetShortCut(A->ShortCut());
    if (Alive() && (!CheckDefaults || FVisible))
        SetVisible(A->Visible());
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    FActionClient.Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FSubMenuImages)
        return;
    FSubMenuImages = nullptr;
    // The items below were measured and drawn with the list's images, on a shown bar too.
    if (!ComponentState().Contains(csDestroying))
        MenuChanged();
}

TMenuItem* TMenuItem::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EMenuError("Menu index out of range");
    return FItems[static_cast<size_t>(Index)];
}

int TMenuItem::IndexOf(const TMenuItem* Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

int TMenuItem::MenuIndex() const
{
    return FParent ? FParent->IndexOf(this) : -1;
}

void TMenuItem::Add(TMenuItem* Item)
{
    Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (!Item)
        return;
    // Item may be neither this item nor any item above it, since either would turn the tree into a
    // cycle.
    for (TMenuItem* Up = this; Up; Up = Up->FParent)
        if (Up == Item)
            throw EMenuError("Menu inserted twice");
    if (Index < 0 || Index > Count())
        throw EMenuError("Menu index out of range");
    // An item that already has a parent leaves it first, which fires that menu's OnChange.
    if (Item->FParent)
        Item->FParent->Remove(Item);
    InsertItem(Index, Item);
}

void TMenuItem::InsertItem(int Index, TMenuItem* Item)
{
    // InsertItem checks nothing, so callers must pass an Index in 0..Count().
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    // An inserted checked radio item unchecks the others of its group in its new parent.
    if (Item->FChecked && Item->FRadioItem)
        Item->TurnSiblingsOff();
    MenuChanged();
}

void TMenuItem::Delete(int Index)
{
    // Items throws on a bad index before anything changes.
    TMenuItem* Item = Items(Index);
    FItems.erase(FItems.begin() + Index);
    // The item is detached, not freed.
    Item->FParent = nullptr;
    MenuChanged();
}

void TMenuItem::Remove(TMenuItem* Item)
{
    const int Index = IndexOf(Item);
    if (Index >= 0)
        Delete(Index);
}

void TMenuItem::Clear()
{
    // Each removal fires the menu's OnChange, whose handler may free this item with its form.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Each Free removes the last child from FItems through its destructor, so the loop moves on.
    while (Alive() && !FItems.empty())
        FItems.back()->Free();
}

TMenuItem* TMenuItem::Find(const std::string& ACaption) const
{
    // Captions are compared without their hotkey marks and without case, so "file" finds "&File".
    const std::string Wanted = StripHotkey(ACaption);
    for (TMenuItem* Item : FItems)
        if (AnsiSameText(StripHotkey(Item->FCaption), Wanted))
            return Item;
    return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* Root = this;
    // The root is reached by following parents; TMenu sets FMenu on its root item only.
    while (Root->FParent)
        Root = Root->FParent;
    return Root->FMenu;
}

void TMenuItem::InitiateAction()
{
    FActionClient.Update();
}

void TMenuItem::Click()
{
    if (!FEnabled)
        return;
    auto* A = dynamic_cast<TCustomAction*>(FActionClient.Action());
    // An item whose action is a TCustomAction with AutoCheck set is not toggled here.
    if (FAutoCheck && !(A && A->AutoCheck())) {
        // The menu's OnChange hears of the check and may free the item with its form: a
        // freed item runs nothing.
        const TLifeFlag::TWatch Alive = LifeWatch();
        SetChecked(!FChecked);
        if (!Alive())
            return;
    }
    // When Execute reports the click as handled, OnClick does not run.
    if (FActionClient.Execute())
        return;
    Fire(OnClick, this);
}

bool TMenuItem::HasOwnerDraw() const
{
    // An item is owner-drawn when it has its own drawing handler or when its menu is OwnerDraw.
    if (OnDrawItem || OnAdvancedDrawItem)
        return true;
    TMenu* Menu = GetParentMenu();
    return Menu && Menu->OwnerDraw();
}

void TMenuItem::AppendTo(HMENU Menu, bool Bar, int Position)
{
    // A hidden item, with everything below it, is left out of the platform menu.
    if (!FVisible)
        return;
    bool HasSubItems = false;
    // A submenu is made only when at least one child is visible. An item whose children are all
    // hidden is appended as a plain item.
    for (TMenuItem* Item : FItems)
        HasSubItems = HasSubItems || Item->FVisible;
    // The submenu lives as long as the item: it may be open while its items change.
    if (HasSubItems && !FHandle)
        FHandle = CreatePopupMenu();
    if (FHandle) {
        // An existing submenu is refilled each time, since its children may have changed.
        EmptyMenu(FHandle);
        for (TMenuItem* Item : FItems)
            Item->AppendTo(FHandle, false);
    }
    std::string Text = FCaption;
    // The shortcut text follows a tab. Items on a bar show no shortcut.
    if (FShortCut != scNone && !Bar)
        Text += "\t" + ShortCutToText(FShortCut);
    MENUITEMINFOA Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
    Info.wID = FCommand;
    // The item's pointer in the item data marks the entry as this toolkit's own; IsForeignBarItem
    // takes zero data for the system's items.
    Info.dwItemData = reinterpret_cast<ULONG_PTR>(this);
    const bool OwnerDrawn = HasOwnerDraw();
    if (IsLine()) {
        // The line of an owner-drawn menu is drawn and measured by its owner as every other
        // item is; it stays a separator, which the pointer and the keys pass over.
        Info.fType = MFT_SEPARATOR | (OwnerDrawn ? MFT_OWNERDRAW : 0);
    } else {
        Info.fMask |= MIIM_STRING;
        Info.fType = MFT_STRING;
        Info.dwTypeData = Text.data();
        Info.cch = static_cast<UINT>(Text.size());
        if (FRadioItem)
            Info.fType |= MFT_RADIOCHECK;
        if (OwnerDrawn) {
            Info.fType |= MFT_OWNERDRAW;
        } else if (HasBitmap()) {
            Info.fMask |= MIIM_BITMAP;
            Info.hbmpItem = FBitmap->Handle();
        }
        if (FChecked)
            Info.fState |= MFS_CHECKED;
        if (!FEnabled)
            Info.fState |= MFS_GRAYED;
        if (FDefault)
            Info.fState |= MFS_DEFAULT;
    }
    if (FBreak == mbBreak)
        Info.fType |= MFT_MENUBREAK;
    else if (FBreak == mbBarBreak)
        Info.fType |= MFT_MENUBARBREAK;
    if (HasSubItems) {
        Info.fMask |= MIIM_SUBMENU;
        Info.hSubMenu = FHandle;
    }
    // A negative Position appends. TMainMenu passes explicit positions so that its items sit
    // between the system's bar items.
    InsertMenuItemA(Menu, static_cast<UINT>(Position < 0 ? GetMenuItemCount(Menu) : Position), TRUE, &Info);
}

TSize TMenuItem::GlyphSize() const
{
    if (HasBitmap())
        return {FBitmap->Width(), FBitmap->Height()};
    TCustomImageList* Images = GetImageList();
    if (Images && FImageIndex >= 0)
        return {Images->Width(), Images->Height()};
    return {0, 0};
}

int TMenuItem::GlyphColumn() const
{
    // The glyph column is as wide as the widest glyph among the visible siblings, and at least
    // MenuImageWidth, so the captions of one submenu line up.
    int Widest = MenuImageWidth;
    if (!FParent)
        return std::max(Widest, GlyphSize().cx);
    for (TMenuItem* Sibling : FParent->FItems)
        if (Sibling->FVisible)
            Widest = std::max(Widest, Sibling->GlyphSize().cx);
    return Widest;
}

void TMenuItem::DrawItem(TCanvas* ACanvas, TRect ARect, bool Selected)
{
    // When TryFire reports that an OnDrawItem handler ran, none of the default drawing happens.
    if (TryFire(OnDrawItem, this, ACanvas, ARect, Selected))
        return;
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(Selected ? clHighlight : clMenu);
    ACanvas->FillRect(ARect);
    if (IsLine()) {
        // A band two pixels high at the item's vertical centre, for the etched line.
        RECT Line{ARect.Left, ARect.Top + ARect.Height() / 2 - 1, ARect.Right, ARect.Top + ARect.Height() / 2 + 1};
        DrawEdge(ACanvas->Handle(), &Line, EDGE_ETCHED, BF_TOP);
        return;
    }
    TCustomImageList* Images = GetImageList();
    // The bitmap takes precedence over the image list. The check mark is drawn only when the item
    // has neither.
    if (HasBitmap())
        ACanvas->Draw(ARect.Left + 2, ARect.Top + (ARect.Height() - FBitmap->Height()) / 2, FBitmap.get());
    else if (Images && FImageIndex >= 0)
        Images->Draw(ACanvas, ARect.Left + 2, ARect.Top + (ARect.Height() - Images->Height()) / 2, FImageIndex,
                     FEnabled);
    else if (FChecked) {
        RECT Mark{ARect.Left + 2, ARect.Top + 2, ARect.Left + 2 + MenuImageWidth, ARect.Bottom - 2};
        DrawFrameControl(ACanvas->Handle(), &Mark, DFC_MENU, FRadioItem ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(!FEnabled ? clGrayText : (Selected ? clHighlightText : clMenuText));
    if (FDefault)
        ACanvas->Font()->SetStyle({fsBold});
    TRect Text = ARect;
    // Text starts after the glyph column, a 2-pixel margin and the text gap, which is the same
    // layout MeasureMenuItem sizes.
    Text.Left += GlyphColumn() + 2 + MenuTextGap;
    ACanvas->DrawText(FCaption, Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS);
    if (FShortCut != scNone) {
        Text.Right -= MenuTextGap;
        ACanvas->DrawText(ShortCutToText(FShortCut), Text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)
{
    if (TryFire(OnAdvancedDrawItem, this, ACanvas, ARect, State))
        return;
    DrawItem(ACanvas, ARect, State.Contains(odSelected));
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height)
{
    Fire(OnMeasureItem, this, ACanvas, Width, Height);
}

void TMenuItem::DrawMenuItem(DRAWITEMSTRUCT& Item)
{
    TDCCanvas On(Item.hDC);
    // Screen may be null, and the canvas then keeps its own font.
    if (Screen)
        On.Canvas->SetFont(Screen->MenuFont());
    AdvancedDrawItem(On.Canvas.get(), {Item.rcItem.left, Item.rcItem.top, Item.rcItem.right, Item.rcItem.bottom},
                     OwnerDrawStateOf(Item.itemState));
}

void TMenuItem::MeasureMenuItem(MEASUREITEMSTRUCT& Item)
{
    // Measuring comes with no context, so the screen's DC is borrowed. The inner scope detaches
    // the canvas before the DC is released.
    HDC DC = GetDC(nullptr);
    {
        TDCCanvas On(DC);
        if (Screen)
            On.Canvas->SetFont(Screen->MenuFont());
        int Width = 0;
        int Height = GetSystemMetrics(SM_CYMENU);
        if (IsLine()) {
            // A separator is 8 pixels high.
            Height = 8;
        } else {
            std::string Text = StripHotkey(FCaption);
            if (FShortCut != scNone)
                Text += "   " + ShortCutToText(FShortCut);
            const TSize Size = On.Canvas->TextExtent(Text);
            // Width is the glyph column, plus 2 of margin, plus a text gap on each side, plus the
            // text width. An 80-pixel caption with 16-pixel glyphs gives 16 + 2 + 12 + 80 = 110.
            Width = GlyphColumn() + 2 + 2 * MenuTextGap + Size.cx;
            Height = std::max({Height, Size.cy + 4, GlyphSize().cy + 4});
        }
        // OnMeasureItem may change both values. The results are clamped to a width of at least 0
        // and a height of at least 1.
        MeasureItem(On.Canvas.get(), Width, Height);
        Item.itemWidth = static_cast<UINT>(std::max(Width, 0));
        Item.itemHeight = static_cast<UINT>(std::max(Height, 1));
    }
    ReleaseDC(nullptr, DC);
}

// ---------------------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner)
{
    // Every menu calls this, but only the first call installs the hooks.
    InstallMenuSupport();
    // The root item holds the top-level items; its FMenu is how items find this menu.
    FItems = New<TMenuItem>(this);
    FItems->FMenu = this;
}

TMenu::~TMenu()
{
    TMenuItem* Root = FItems;
    // FItems and the root's FMenu are cleared before the root is freed. The MenuChanged calls
    // fired by its children's removals then return early.
    FItems = nullptr;
    Root->FMenu = nullptr;
    Root->Free();
    DestroyMenuHandle();
}

void TMenu::DestroyMenuHandle()
{
    if (FHandle)
        DestroyMenu(FHandle);
    FHandle = nullptr;
    // A menu without a handle counts as dirty, so the next Handle() builds it.
    FDirty = true;
}

void TMenu::SetImages(TCustomImageList* Value)
{
    if (!SetReference(FImages, Value))
        return;
    MenuChanged(nullptr);
}

void TMenu::SetOwnerDraw(bool Value)
{
    if (FOwnerDraw == Value)
        return;
    FOwnerDraw = Value;
    MenuChanged(nullptr);
}

TBiDiMode TMenu::BiDiMode() const
{
    // With ParentBiDiMode, the mode comes from the owning control, or is left-to-right when the
    // owner is not a control.
    if (!FParentBiDiMode)
        return FBiDiMode;
    auto* Control = dynamic_cast<TControl*>(Owner());
    return Control ? Control->BiDiMode() : bdLeftToRight;
}

void TMenu::SetBiDiMode(TBiDiMode Value)
{
    // Setting a mode always takes the menu off its parent's mode, even when the stored value does
    // not change.
    if (!FParentBiDiMode && FBiDiMode == Value)
        return;
    FBiDiMode = Value;
    FParentBiDiMode = false;
    MenuChanged(nullptr);
}

void TMenu::SetParentBiDiMode(bool Value)
{
    if (FParentBiDiMode == Value)
        return;
    FParentBiDiMode = Value;
    MenuChanged(nullptr);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FImages)
        return;
    FImages = nullptr;
    // The items were measured and drawn with the list's images: a shown bar takes them out.
    if (!ComponentState().Contains(csDestroying))
        MenuChanged(nullptr);
}

void TMenu::MenuChanged(TMenuItem*)
{
    // Changes made during destruction, or after the destructor cleared FItems, are dropped.
    if (ComponentState().Contains(csDestroying) || !FItems)
        return;
    FDirty = true;
    Fire(OnChange, this);
}

void TMenu::BuildHandle(HMENU Menu, bool Bar)
{
    EmptyMenu(Menu);
    for (TMenuItem* Item : FItems->FItems)
        Item->AppendTo(Menu, Bar);
}

HMENU TMenu::Handle()
{
    // Built lazily: created on first use and refilled only when a change has marked it dirty.
    if (!FHandle) {
        FHandle = CreatePopupMenu();
        FDirty = true;
    }
    if (FDirty) {
        FDirty = false;
        BuildHandle(FHandle, false);
    }
    return FHandle;
}

TMenuItem* TMenu::FindItem(uintptr_t Value, TFindItemKind Kind) const
{
    // Depth-first, an item before its children; the first match wins.
    std::function<TMenuItem*(TMenuItem*)> Search = [&](TMenuItem* Parent) -> TMenuItem* {
        for (TMenuItem* Item : Parent->FItems) {
            switch (Kind) {
            case fkCommand:
                if (Item->FCommand == Value)
                    return Item;
                break;
            case fkHandle:
                if (Item->FHandle && reinterpret_cast<uintptr_t>(Item->FHandle) == Value)
                    return Item;
                break;
            case fkShortCut:
                // Items without a shortcut never match, even when Value is scNone.
                if (Item->FShortCut != scNone && Item->FShortCut == Value)
                    return Item;
                break;
            }
            if (TMenuItem* Found = Search(Item))
                return Found;
        }
        return nullptr;
    };
    if (TMenuItem* Found = FItems ? Search(FItems) : nullptr)
        return Found;
    // A merged menu's items are searched after this menu's own.
    TMenu* Merged = MergedMenu();
    return Merged ? Merged->FindItem(Value, Kind) : nullptr;
}

bool TMenu::DispatchCommand(uint16_t ItemID)
{
    TMenuItem* Item = FindItem(ItemID, fkCommand);
    if (!Item)
        return false;
    Item->Click();
    return true;
}

bool TMenu::DispatchPopup(HMENU Submenu)
{
    TMenuItem* Item = FindItem(reinterpret_cast<uintptr_t>(Submenu), fkHandle);
    if (!Item)
        return false;
    // The item's OnClick may free the item, and its submenu with it.
    const TLifeFlag::TWatch Alive = Item->LifeWatch();
    Item->Click();
    if (!Alive())
        return true;
    // The submenu shows what its item's OnClick left in it. An update that changes a
    // sub-item reaches the menu's OnChange, which may free the items with their form.
    for (size_t I = 0; I < Item->FItems.size(); ++I) {
        Item->FItems[I]->InitiateAction();
        if (!Alive())
            return true;
    }
    // The submenu is refilled from the items' state after OnClick and the action updates.
    EmptyMenu(Submenu);
    for (TMenuItem* Sub : Item->FItems)
        Sub->AppendTo(Submenu, false);
    return true;
}

bool TMenu::IsShortCut(TWMKey Message)
{
    // ShortCut gives scNone for keys above 0xFF, and those keys are not looked up.
    const TShortCut Wanted = ShortCut(Message.CharCode(), KeyDataToShiftState(Message.KeyData()));
    if (Wanted == scNone || !FItems)
        return false;
    std::function<TMenuItem*(TMenuItem*)> Search = [&](TMenuItem* Parent) -> TMenuItem* {
        for (TMenuItem* Item : Parent->FItems) {
            // Hidden items and everything below them are skipped, as are the children of disabled
            // items. A disabled item can itself still match.
            if (!Item->FVisible)
                continue;
            if (Item->FShortCut == Wanted)
                return Item;
            if (Item->FEnabled)
                if (TMenuItem* Found = Search(Item))
                    return Found;
        }
        return nullptr;
    };
    TMenuItem* Item = Search(FItems);
    if (!Item)
        return false;
    // The update may change the item, and the menu's OnChange free it with its form: the
    // key is then taken, with nothing left to run.
    const TLifeFlag::TWatch Alive = Item->LifeWatch();
    Item->InitiateAction();
    if (!Alive())
        return true;
    // A disabled item does not take the key, so false lets the key go on to other handling.
    if (!Item->FEnabled)
        return false;
    Item->Click();
    return true;
}

bool TMenu::DrawItem(DRAWITEMSTRUCT& Item)
{
    // Only menu owner-draw requests for an item of this menu are handled. Anything else returns
    // false so that the caller can pass it on.
    if (Item.CtlType != ODT_MENU)
        return false;
    TMenuItem* Found = FindItem(Item.itemID, fkCommand);
    if (!Found)
        return false;
    Found->DrawMenuItem(Item);
    return true;
}

bool TMenu::MeasureItem(MEASUREITEMSTRUCT& Item)
{
    if (Item.CtlType != ODT_MENU)
        return false;
    TMenuItem* Found = FindItem(Item.itemID, fkCommand);
    if (!Found)
        return false;
    Found->MeasureMenuItem(Item);
    return true;
}

// ---------------------------------------------------------------------------------------
// TMainMenu

std::vector<TMenuItem*> MergedMenuGroups(TMenuItem* Own, TMenuItem* Merged)
{
    // The merged menu's groups replace the own items with the same group index, at the place of
    // the first such own item. A group with no own item goes to the end. Own [File 0, Edit 1, Help
    // 9] with theirs [Doc 1, Window 5] gives [File, Doc, Help, Window].
    const auto VisibleItems = [](TMenuItem* Parent) {
        std::vector<TMenuItem*> Items;
        for (int I = 0; Parent && I < Parent->Count(); ++I)
            if (Parent->Items(I)->Visible())
                Items.push_back(Parent->Items(I));
        return Items;
    };
    std::vector<TMenuItem*> Result = VisibleItems(Own);
    const std::vector<TMenuItem*> Theirs = VisibleItems(Merged);
    std::vector<uint8_t> Done;
    for (TMenuItem* First : Theirs) {
        const uint8_t Group = First->GroupIndex();
        if (std::find(Done.begin(), Done.end(), Group) != Done.end())
            continue;
        Done.push_back(Group);
        std::vector<TMenuItem*> Taken;
        for (TMenuItem* Item : Theirs)
            if (Item->GroupIndex() == Group)
                Taken.push_back(Item);
        const auto IsOwnOfGroup = [&](TMenuItem* Item) { return Item->Parent() == Own && Item->GroupIndex() == Group; };
        auto At = std::find_if(Result.begin(), Result.end(), IsOwnOfGroup);
        // The removed own items all lie at or after Index, so Index still points to the right
        // place after the erase.
        const auto Index = At - Result.begin();
        Result.erase(std::remove_if(Result.begin(), Result.end(), IsOwnOfGroup), Result.end());
        Result.insert(Result.begin() + Index, Taken.begin(), Taken.end());
    }
    return Result;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TMainMenu::~TMainMenu()
{
    // The bar this menu shows in hears of its going through its OnChange, whose handler may
    // free a form that owns this menu's owner.
    LeaveOwner();
    // Leaves the bar that shows this menu, and releases the menu it shows, so that neither keeps a
    // pointer to this one.
    if (FMergedInto)
        FMergedInto->Unmerge(this);
    if (FMerged)
        FMerged->FMergedInto = nullptr;
}

void TMainMenu::Merge(TMainMenu* Menu)
{
    // A menu that shows this one's items cannot show among them.
    for (TMainMenu* Up = this; Up && Menu; Up = Up->FMergedInto)
        if (Up == Menu)
            return;
    if (Menu == FMerged)
        return;
    // A menu merged elsewhere leaves that menu first, so a menu is merged into at most one other.
    if (Menu && Menu->FMergedInto)
        Menu->FMergedInto->Unmerge(Menu);
    if (FMerged)
        FMerged->FMergedInto = nullptr;
    FMerged = Menu;
    if (FMerged)
        FMerged->FMergedInto = this;
    MenuChanged(nullptr);
}

void TMainMenu::Unmerge(TMainMenu* Menu)
{
    if (Menu && Menu == FMerged)
        Merge(nullptr);
}

namespace {
// The items of a menu bar that are not a menu's own: a maximised MDI child's system menu
// and window buttons, which the system puts into its frame's bar.
bool IsForeignBarItem(HMENU Bar, int Position)
{
    MENUITEMINFOA Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = MIIM_DATA;
    // Items added by AppendTo carry their item pointer as data, so zero data marks an item the
    // system added.
    return GetMenuItemInfoA(Bar, static_cast<UINT>(Position), TRUE, &Info) && Info.dwItemData == 0;
}
}

void TMainMenu::BuildHandle(HMENU Menu, bool Bar)
{
    // The system's items stay where they are: the child's system menu (the one with a
    // submenu) before the items, its buttons after them.
    int Leading = 0;
    // Leading counts the system's items that have a submenu at the start of the bar; this menu's
    // items go after them.
    while (Leading < GetMenuItemCount(Menu) && IsForeignBarItem(Menu, Leading) && GetSubMenu(Menu, Leading))
        ++Leading;
    // Removes this menu's items from the back, so the positions still to be checked stay valid;
    // the system's items remain.
    for (int Position = GetMenuItemCount(Menu) - 1; Position >= Leading; --Position)
        if (!IsForeignBarItem(Menu, Position))
            RemoveMenu(Menu, static_cast<UINT>(Position), MF_BYPOSITION);
    const std::vector<TMenuItem*> Shown = MergedMenuGroups(Items(), FMerged ? FMerged->Items() : nullptr);
    for (size_t I = 0; I < Shown.size(); ++I)
        Shown[I]->AppendTo(Menu, Bar, Leading + static_cast<int>(I));
}

HMENU TMainMenu::Handle()
{
    if (!FHandle) {
        // A main menu's handle is a bar, built with Bar true so that its items show no shortcut
        // text.
        FHandle = CreateMenu();
        FDirty = true;
    }
    if (FDirty) {
        FDirty = false;
        BuildHandle(FHandle, true);
    }
    return FHandle;
}

void TMainMenu::MenuChanged(TMenuItem* Source)
{
    // OnChange, this menu's or that of the bar showing its groups, may free the form that
    // owns the menu, and the menu with it: the bar is then gone too.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MenuChanged(Source);
    // The bar that shows this menu's groups shows the change too.
    if (Alive() && FMergedInto)
        FMergedInto->MenuChanged(Source);
    if (!Alive() || !FHandle || ComponentState().Contains(csDestroying))
        return;
    // A menu bar in use shows the change at once.
    Handle();
    // Only a form whose Menu is this one, and that has a window, gets CM_MENUCHANGED and a redrawn
    // bar.
    auto* Form = dynamic_cast<TCustomForm*>(Owner());
    if (!Form || Form->Menu() != this || !Form->HandleAllocated())
        return;
    // A form that draws its own frame keeps a picture of its bar: it hears that the bar changed.
    SendMessageA(Form->Handle(), CM_MENUCHANGED, 0, 0);
    DrawMenuBar(Form->Handle());
}

// ---------------------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::SetPopupComponent(TComponent* Value)
{
    SetReference(FPopupComponent, Value);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent)
        FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender)
{
    Fire(OnPopup, Sender);
}

UINT MenuAnimationFlags(TMenuAnimation Value)
{
    // maNone overrides any direction: {maNone, maLeftToRight} gives TPM_NOANIMATION alone.
    if (Value.Contains(maNone))
        return TPM_NOANIMATION;
    static const std::pair<TMenuAnimations, UINT> Directions[] = {{maLeftToRight, TPM_HORPOSANIMATION},
                                                                  {maRightToLeft, TPM_HORNEGANIMATION},
                                                                  {maTopToBottom, TPM_VERPOSANIMATION},
                                                                  {maBottomToTop, TPM_VERNEGANIMATION}};
    UINT Flags = 0;
    for (const auto& [Direction, Flag] : Directions)
        if (Value.Contains(Direction))
            Flags |= Flag;
    return Flags;
}

namespace {
bool IsChoosable(TPopupMenu* Menu, TMenuItem* Item)
{
    if (!Item || Item->GetParentMenu() != Menu || Item->IsLine() || Item->Count() > 0)
        return false;
    for (TMenuItem* Up = Item; Up && Up->Parent(); Up = Up->Parent())
        if (!Up->Enabled() || !Up->Visible())
            return false;
    return true;
}

TMenuItem* TrackWithPlatform(TPopupMenu* Menu, TPoint Pos)
{
    HWND Owner = nullptr;
    // Owner is captured by reference so that the handler can pass the window to the default
    // procedure.
    Owner = AllocateHWnd([Menu, &Owner](TMessage& Message) {
        switch (Message.Msg) {
        // The hidden window receives the tracked menu's messages. Opening a submenu refreshes it,
        // and owner-drawn items are measured and drawn through the menu.
        case WM_INITMENUPOPUP: Menu->DispatchPopup(TWMInitMenuPopup{Message}.MenuPopup()); break;
        case WM_DRAWITEM: Message.Result = Menu->DrawItem(*TWMDrawItem{Message}.DrawItemStruct()) ? TRUE : FALSE; break;
        case WM_MEASUREITEM:
            Message.Result = Menu->MeasureItem(*TWMMeasureItem{Message}.MeasureItemStruct()) ? TRUE : FALSE;
            break;
        default: DefaultUtilWindowProc(Owner, Message);
        }
    });
    // TPM_RETURNCMD returns the chosen id instead of posting it, so Popup can find and click the
    // item after OnClose.
    UINT Flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
    switch (Menu->Alignment()) {
    case paLeft: Flags |= TPM_LEFTALIGN; break;
    case paRight: Flags |= TPM_RIGHTALIGN; break;
    case paCenter: Flags |= TPM_CENTERALIGN; break;
    }
    Flags |= MenuAnimationFlags(Menu->MenuAnimation());
    // A right-to-left popup is mirrored as a whole. Its items carry no right-order mark:
    // Wine takes that mark for a system-menu item's and shows nothing of the menu.
    if (Menu->IsRightToLeft())
        Flags |= TPM_LAYOUTRTL;
    // Making the owner the foreground window, and posting WM_NULL after tracking, follow the
    // platform's rule for a window's popup menus, so the menu closes when the user clicks
    // elsewhere.
    SetForegroundWindow(Owner);
    // An item's OnClick that fills its submenu may free the menu while it is tracked.
    const TLifeFlag::TWatch Alive = Menu->LifeWatch();
    const UINT Id = static_cast<UINT>(TrackPopupMenu(Menu->Handle(), Flags, Pos.X, Pos.Y, 0, Owner, nullptr));
    PostMessageA(Owner, WM_NULL, 0, 0);
    DeallocateHWnd(Owner);
    // Id is 0 when nothing was chosen.
    return Id && Alive() ? Menu->FindItem(Id, fkCommand) : nullptr;
}
}

void TPopupMenu::Popup(int X, int Y)
{
    FPopupPoint = {X, Y};
    // The menu's events may free it, and its close event its items: once gone, they are
    // touched no more.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoPopup(this);
    if (!Alive())
        return;
    // An update that changes an item reaches OnChange, which may free the menu.
    std::function<void(TMenuItem*)> Update = [&](TMenuItem* Parent) {
        for (int I = 0; Alive() && I < Parent->Count(); ++I) {
            Parent->Items(I)->InitiateAction();
            if (Alive())
                Update(Parent->Items(I));
        }
    };
    Update(Items());
    if (!Alive())
        return;
    Handle();
    TMenuItem* Chosen = Tracker() ? Tracker()(this, FPopupPoint) : TrackWithPlatform(this, FPopupPoint);
    if (!Alive())
        return;
    // The chosen item is watched on its own, since OnClose may free it while the menu lives on.
    const std::optional<TLifeFlag::TWatch> ChosenAlive = Chosen ? std::optional(Chosen->LifeWatch()) : std::nullopt;
    Fire(OnClose, this);
    // After OnClose, IsChoosable checks again that the item still belongs to this menu, has no
    // sub-items, is not a line, and is enabled and visible with every item above it.
    if (Alive() && ChosenAlive && (*ChosenAlive)() && IsChoosable(this, Chosen))
        Chosen->Click();
}

void SetPopupMenuTracker(TPopupMenuTracker Tracker_)
{
    Tracker() = std::move(Tracker_);
}

void InstallMenuSupport()
{
    static bool Installed = false;
    if (Installed)
        return;
    Installed = true;
    // Fills the hook tables that other code calls through. Each entry forwards to the matching
    // menu method.
    TPopupMenuSupport& Popups = PopupMenuSupport();
    Popups.AsComponent = [](TPopupMenu* Menu) -> TComponent* { return Menu; };
    Popups.Popup = [](TPopupMenu* Menu, TControl* PopupComponent, TPoint ScreenPos) {
        // A menu with AutoPopup off is not shown through this hook.
        if (!Menu->AutoPopup())
            return;
        Menu->SetPopupComponent(PopupComponent);
        Menu->Popup(ScreenPos.X, ScreenPos.Y);
    };
    Popups.IsShortCut = [](TPopupMenu* Menu, TWMKey Message) { return Menu->IsShortCut(Message); };
    TMainMenuSupport& Mains = MainMenuSupport();
    Mains.AsComponent = [](TMainMenu* Menu) -> TComponent* { return Menu; };
    Mains.Handle = [](TMainMenu* Menu) { return Menu->Handle(); };
    Mains.DispatchCommand = [](TMainMenu* Menu, uint16_t ItemID) { return Menu->DispatchCommand(ItemID); };
    Mains.DispatchPopup = [](TMainMenu* Menu, HMENU Submenu) { return Menu->DispatchPopup(Submenu); };
    Mains.IsShortCut = [](TMainMenu* Menu, TWMKey Message) { return Menu->IsShortCut(Message); };
    Mains.MeasureItem = [](TMainMenu* Menu, MEASUREITEMSTRUCT& Item) { return Menu->MeasureItem(Item); };
    Mains.DrawItem = [](TMainMenu* Menu, DRAWITEMSTRUCT& Item) { return Menu->DrawItem(Item); };
    Mains.Merge = [](TMainMenu* Menu, TMainMenu* Merged) { Menu->Merge(Merged); };
    Mains.Unmerge = [](TMainMenu* Menu, TMainMenu* Merged) { Menu->Unmerge(Merged); };
}

// ---------------------------------------------------------------------------------------
// Light menu trees

namespace {
// Keeps the entry of an item while it exists.
class TEntryLink : public TComponent {
    TARN_CLASS(TEntryLink, TComponent)
public:
    // Owned by the item, so it is destroyed with it. FreeNotification makes the entry's
    // destruction clear FEntry.
    TEntryLink(TMenuItem* Item, TComponent* Entry) : TComponent(Item), FEntry(Entry)
    {
        if (FEntry)
            FreeNotification(FEntry);
    }
    bool Alive() const { return FEntry != nullptr; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        inherited::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FEntry)
            FEntry = nullptr;
    }

private:
    TComponent* FEntry;
};

bool HasEntryLink(TMenuItem* Item)
{
    // Items made by AddEntryItem are recognised by an owned TEntryLink.
    for (int I = 0; I < Item->ComponentCount(); ++I)
        if (Is<TEntryLink>(Item->Components(I)))
            return true;
    return false;
}
}

TMenuItem* AddEntryItem(TMenuItem* Dest, TComponent* Entry, const std::string& Caption, int ImageIndex, bool Enabled,
                        std::function<void()> Click)
{
    auto* Item = New<TMenuItem>(Dest);
    auto* Link = New<TEntryLink>(Item, Entry);
    Item->SetCaption(Caption);
    Item->SetImageIndex(ImageIndex);
    Item->SetEnabled(Enabled);
    // The click runs only while the entry still exists. Link is owned by the item whose OnClick
    // holds it.
    Item->OnClick = [Link, Click = std::move(Click)](TObject*) {
        if (Link->Alive() && Click)
            Click();
    };
    Dest->Add(Item);
    return Item;
}

void RemoveEntryItems(TMenuItem* Dest)
{
    // Each removal fires the menu's OnChange, whose handler may free Dest with its form.
    const TLifeFlag::TWatch Alive = Dest->LifeWatch();
    // Runs backwards, so freeing an item leaves the lower indices in place. Only items made by
    // AddEntryItem are freed.
    for (int I = Dest->Count() - 1; I >= 0 && Alive(); --I)
        if (HasEntryLink(Dest->Items(I)))
            Dest->Items(I)->Free();
}
