/*
 * Tests menus, from the TMenuItem tree and the platform menu built from it to shortcuts, radio
 * groups, popups, owner drawing, reading order, merging of MDI children's menus, images and
 * entries taken from an object menu tree. Most popups never enter the platform's menu loop:
 * TTracker installs a tracker that receives the menu and point and returns the item to run, so
 * each choice is scripted and runs before Popup returns. Tests that need the real popup window on
 * screen hook WH_CALLWNDPROC, inspect the window once the loop goes idle and then end the menu.
 * Where a handler frees a menu, item or form, the triggering call runs inside a TFreedMemoryWatch
 * and the test then expects the pointer given to FreeingHandler to be null.
 */
#include "platform/stdctrls/Menus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tarnobject/TarnMenus.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"

namespace {
// The text and state of each item of a platform menu.
struct TShownItem {
    std::string Text;
    // The MFS_ state flags exactly as GetMenuItemInfoA returned them.
    UINT State;
    bool Separator;
    bool Submenu;
};

// Reads each item by position. The buffer starts zeroed and cch leaves room for the terminator, so
// an item without a string, such as a separator or a system bitmap item, comes back with an empty
// Text that callers can skip.
std::vector<TShownItem> ShownItems(HMENU Menu)
{
    std::vector<TShownItem> Items;
    for (int I = 0; I < GetMenuItemCount(Menu); ++I) {
        char Text[128] = {};
        MENUITEMINFOA Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        Info.dwTypeData = Text;
        Info.cch = sizeof(Text) - 1;
        GetMenuItemInfoA(Menu, static_cast<UINT>(I), TRUE, &Info);
        Items.push_back({Text, Info.fState, (Info.fType & MFT_SEPARATOR) != 0, Info.hSubMenu != nullptr});
    }
    return Items;
}

// The item is owned by Owner, which decides when it is freed, and appended under Parent; tests
// pass the menu or the form as Owner.
TMenuItem* AddItem(TComponent* Owner, TMenuItem* Parent, const std::string& Caption)
{
    auto* Item = New<TMenuItem>(Owner);
    Item->SetCaption(Caption);
    Parent->Add(Item);
    return Item;
}

// Installs a popup tracker for one test and takes it away again.
struct TTracker {
    explicit TTracker(TPopupMenuTracker Tracker) { SetPopupMenuTracker(std::move(Tracker)); }
    // Installing an empty tracker on destruction means a tracker that captures a test's locals is
    // never called after they go out of scope.
    ~TTracker() { SetPopupMenuTracker({}); }
};
}

TEST(Menus, ShortCutTextsBothWays)
{
    struct TCase {
        TShortCut Value;
        const char* Text;
    };
    // Each pair must convert both ways. Modifiers always print in Shift, Ctrl, Alt order whatever
    // the order of the set, as Shift+Ctrl+Left shows.
    const TCase Cases[] = {
        {ShortCut('S', {ssCtrl}), "Ctrl+S"},
        {ShortCut(VK_F9, {}), "F9"},
        {ShortCut(VK_DELETE, {}), "Del"},
        {ShortCut(VK_RETURN, {ssAlt}), "Alt+Enter"},
        {ShortCut(VK_LEFT, {ssShift, ssCtrl}), "Shift+Ctrl+Left"},
        {ShortCut('7', {ssCtrl, ssAlt}), "Ctrl+Alt+7"},
        {ShortCut(VK_INSERT, {}), "Ins"},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(ShortCutToText(C.Value), C.Text);
        EXPECT_EQ(TextToShortCut(C.Text), C.Value) << C.Text;
    }
    // Parsing ignores case and the spaces around parts; a text with an empty or unknown part gives
    // scNone, and scNone prints as an empty text.
    EXPECT_EQ(TextToShortCut(" ctrl + s "), ShortCut('S', {ssCtrl}));
    for (const char* Bad : {"", "Ctrl+", "Bogus", "Ctrl+Bogus", "+S"})
        EXPECT_EQ(TextToShortCut(Bad), scNone) << Bad;
    EXPECT_EQ(ShortCutToText(scNone), "");
    uint16_t Key = 0;
    TShiftState Shift;
    ShortCutToKey(ShortCut('S', {ssCtrl, ssShift}), Key, Shift);
    EXPECT_EQ(Key, 'S');
    EXPECT_EQ(Shift, (TShiftState{ssCtrl, ssShift}));
    // The single & that marks the hotkey is dropped and && becomes one literal &.
    EXPECT_EQ(StripHotkey("&Save && quit"), "Save & quit");
}

TEST(Menus, ItemsAreAddedChangedAndRemovedAtRunTime)
{
    auto* Menu = New<TPopupMenu>(Application);
    TMenuItem* Root = Menu->Items();
    TMenuItem* Explore = AddItem(Menu, Root, "&Explore");
    TMenuItem* Line = AddItem(Menu, Root, "-");
    TMenuItem* Zoom = AddItem(Menu, Root, "Zoom (Shift MouseWheel)");
    TMenuItem* Z100 = AddItem(Menu, Zoom, "100%");
    AddItem(Menu, Zoom, "150%");
    // Find ignores case and the hotkey marker: explore finds &Explore.
    EXPECT_EQ(Root->Count(), 3);
    EXPECT_EQ(Root->Find("explore"), Explore);
    EXPECT_EQ(Zoom->Find("100%"), Z100);
    EXPECT_EQ(Root->Find("Nothing"), nullptr);
    EXPECT_TRUE(Line->IsLine());
    EXPECT_EQ(Z100->GetParentMenu(), Menu);
    EXPECT_EQ(Z100->MenuIndex(), 0);
    // Index 3 is past the three items, and adding Zoom beneath its own child would make a cycle;
    // both raise EMenuError.
    EXPECT_THROW(Root->Items(3), EMenuError);
    EXPECT_THROW(Z100->Add(Zoom), EMenuError);

    // Handle() builds the platform menu from the items: captions go in with their & kept, a -
    // caption becomes a separator, and an item with children becomes a submenu.
    std::vector<TShownItem> Shown = ShownItems(Menu->Handle());
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[0].Text, "&Explore");
    EXPECT_TRUE(Shown[1].Separator);
    EXPECT_TRUE(Shown[2].Submenu);

    // Changes show in the platform menu made next.
    Explore->SetEnabled(false);
    Explore->SetShortCut(ShortCut(VK_F9, {}));
    Zoom->SetVisible(false);
    TMenuItem* Added = New<TMenuItem>(Menu);
    Added->SetCaption("Track");
    Added->SetChecked(true);
    Root->Insert(0, Added);
    // Still three platform items: Zoom is hidden and left out, while Track goes in at position 0.
    // Explore's caption gains a tab and its shortcut text, and disabling shows as MFS_GRAYED.
    Shown = ShownItems(Menu->Handle());
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[0].Text, "Track");
    EXPECT_NE(Shown[0].State & MFS_CHECKED, 0u);
    EXPECT_EQ(Shown[1].Text, "&Explore\tF9");
    EXPECT_NE(Shown[1].State & MFS_GRAYED, 0u);

    // Deleting takes an item out without freeing it; freeing takes it out too.
    Root->Delete(0);
    // Delete detaches Added and clears its Parent but leaves it alive, so it is freed separately;
    // Explore's Free removes it from Root, leaving Line and Zoom.
    EXPECT_EQ(Added->Parent(), nullptr);
    Added->Free();
    Explore->Free();
    EXPECT_EQ(Root->Count(), 2);
    Zoom->Clear();
    EXPECT_EQ(Zoom->Count(), 0);
    Menu->Free();
}

TEST(Menus, RadioItemsOfAGroupCheckOneAtATime)
{
    auto* Menu = New<TPopupMenu>(Application);
    std::vector<TMenuItem*> Items;
    for (const char* Caption : {"100%", "150%", "200%"}) {
        TMenuItem* Item = AddItem(Menu, Menu->Items(), Caption);
        Item->SetRadioItem(true);
        Item->SetGroupIndex(1);
        Items.push_back(Item);
    }
    TMenuItem* Other = AddItem(Menu, Menu->Items(), "Other group");
    Other->SetRadioItem(true);
    Other->SetGroupIndex(2);
    Other->SetChecked(true);
    // Checking a radio item clears the other items of its GroupIndex only: checking Items[2]
    // clears Items[0], while Other, in group 2, stays checked.
    Items[0]->SetChecked(true);
    Items[2]->SetChecked(true);
    EXPECT_FALSE(Items[0]->Checked());
    EXPECT_TRUE(Items[2]->Checked());
    EXPECT_TRUE(Other->Checked());
    // An auto-check item toggles on its click.
    TMenuItem* Auto = AddItem(Menu, Menu->Items(), "Stay on top");
    Auto->SetAutoCheck(true);
    Auto->Click();
    EXPECT_TRUE(Auto->Checked());
    Auto->Click();
    EXPECT_FALSE(Auto->Checked());
    Menu->Free();
}

TEST(Menus, AContextClickPopsUpTheMenuAndTheChosenItemRuns)
{
    TForm* Form = MakeForm(200, 100);
    auto* Edit = Place<TEdit>(Form, 8, 8, 120, 21);
    auto* Menu = New<TPopupMenu>(Form);
    TMenuItem* Copy = AddItem(Form, Menu->Items(), "Copy");
    TMenuItem* Move = AddItem(Form, Menu->Items(), "Move");
    TMenuItem* Zoom = AddItem(Form, Menu->Items(), "Zoom");
    TMenuItem* Z150 = AddItem(Form, Zoom, "150%");
    Z150->SetTag(150);
    Move->SetEnabled(false);
    std::vector<std::string> Log;
    // PopupComponent is the control whose context click opened the menu, here the edit.
    Menu->OnPopup = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Menu);
        EXPECT_EQ(Menu->PopupComponent(), Edit);
        Log.push_back("popup");
    };
    Copy->OnClick = [&](TObject*) { Log.push_back("copy"); };
    Move->OnClick = [&](TObject*) { Log.push_back("move"); };
    // Sender is the clicked item, so the log reads the Tag set on Z150 above.
    Z150->OnClick = [&](TObject* Sender) { Log.push_back("zoom " + std::to_string(static_cast<TMenuItem*>(Sender)->Tag())); };
    Edit->SetPopupMenu(Menu);
    Form->Show();

    // The tracker takes one answer per popup, in order: Z150, the disabled Move, no choice, then
    // Zoom, which has a submenu. Only the first runs a click, so the log holds four popups and a
    // single zoom 150.
    std::vector<TMenuItem*> Choices{Z150, Move, nullptr, Zoom};
    TPoint Asked;
    TTracker Tracker([&](TPopupMenu* Shown, TPoint Pos) {
        EXPECT_EQ(Shown, Menu);
        Asked = Pos;
        TMenuItem* Choice = Choices.front();
        Choices.erase(Choices.begin());
        return Choice;
    });
    // WM_CONTEXTMENU carries the point in screen coordinates, and the tracker must receive it
    // unchanged.
    const TPoint At = Edit->ClientToScreen({5, 5});
    for (int I = 0; I < 4; ++I)
        SendMessageA(Edit->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Edit->Handle()), PointToLParam(At));
    EXPECT_EQ(Asked, At);
    // A disabled item, no choice, and an item with a submenu run nothing.
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "zoom 150", "popup", "popup", "popup"}));

    // Without AutoPopup the menu shows only when asked to.
    Log.clear();
    // With AutoPopup off a context click neither raises OnPopup nor calls the tracker, while
    // Popup(10, 20) still does both and runs the chosen Copy.
    Menu->SetAutoPopup(false);
    SendMessageA(Edit->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Edit->Handle()), PointToLParam(At));
    EXPECT_TRUE(Log.empty());
    Choices = {Copy};
    Menu->Popup(10, 20);
    EXPECT_EQ(Asked, (TPoint{10, 20}));
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "copy"}));
    Form->Free();
}

// The menu's own events and the items' clicks are the caller's code: one may free the menu,
// the chosen item, or the item whose submenu opens. Nothing freed is used afterwards.
TEST(Menus, AMenuOrItemFreedByTheMenusEventsIsNotUsedAfterwards)
{
    // Each value names the handler that does the freeing and what it frees.
    enum TFreedBy : uint8_t {
        PopupFreesTheMenu,
        CloseFreesTheMenu,
        CloseFreesTheChoice,
        ChoiceFreesTheMenu,
        SubmenuFreesItsItem
    };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the popup event frees the menu", PopupFreesTheMenu},
                                                      {"the close event frees the menu", CloseFreesTheMenu},
                                                      {"the close event frees the chosen item", CloseFreesTheChoice},
                                                      {"the chosen item frees the menu", ChoiceFreesTheMenu},
                                                      {"an opening submenu's item frees itself", SubmenuFreesItsItem}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TForm* Form = MakeForm(300, 100);
        auto* Popup = New<TPopupMenu>(Form);
        auto* Bar = New<TMainMenu>(Form);
        TMenuItem* Choice = AddItem(Popup, Popup->Items(), "Copy");
        TMenuItem* File = AddItem(Bar, Bar->Items(), "File");
        AddItem(Bar, File, "Open");
        Form->SetMenu(Bar);
        Form->Show();
        int Clicks = 0;
        Choice->OnClick = [&Clicks](TObject*) { ++Clicks; };
        // The tracker always answers Choice, so every popup would click it unless something was
        // freed first. Clicks stays 0 in every case, which in the two close cases means OnClose
        // runs before the chosen item's click.
        TTracker Tracker([&](TPopupMenu*, TPoint) { return Choice; });
        // Freed is a separate pointer so that FreeingHandler can null it while Popup still names
        // the menu for the Popup call below.
        TPopupMenu* Freed = Popup;
        {
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case PopupFreesTheMenu: Popup->OnPopup = FreeingHandler(Freed); break;
            case CloseFreesTheMenu: Popup->OnClose = FreeingHandler(Freed); break;
            case CloseFreesTheChoice: Popup->OnClose = FreeingHandler(Choice); break;
            case ChoiceFreesTheMenu: Choice->OnClick = FreeingHandler(Freed); break;
            case SubmenuFreesItsItem: File->OnClick = FreeingHandler(File); break;
            }
            // The submenu case sends WM_INITMENUPOPUP for the bar's first submenu straight to the
            // form, without a real menu loop.
            if (FreedBy == SubmenuFreesItsItem)
                SendMessageA(Form->Handle(), WM_INITMENUPOPUP,
                             reinterpret_cast<WPARAM>(GetSubMenu(GetMenu(Form->Handle()), 0)), 0);
            else
                Popup->Popup(10, 20);
        }
        EXPECT_EQ(Clicks, 0);
        // Each case checks the very pointer its handler was given.
        switch (FreedBy) {
        case SubmenuFreesItsItem: EXPECT_EQ(File, nullptr); break;
        case CloseFreesTheChoice: EXPECT_EQ(Choice, nullptr); break;
        default: EXPECT_EQ(Freed, nullptr);
        }
        Form->Free();
    }
}

// The menu's OnChange hears of every change of its items, and the form that owns menu and
// items may go in it: neither is touched afterwards.
TEST(Menus, AFormFreedByItsMenusOnChangeIsNotUsedAfterwards)
{
    enum TStep : uint8_t {
        CaptionChanged,
        AutoCheckClicked,
        ActionGiven,
        ShortCutPressed,
        PopupShown,
        SubmenuOpened,
        SubmenuCleared,
        EntryItemsRemoved
    };
    struct TCase {
        const char* Name;
        TStep Step;
        bool Main;  // the form's main menu, else a popup menu of the form
    };
    const TCase Cases[] = {
        {"an item of the form's menu bar changed", CaptionChanged, true},
        {"an auto-check item clicked", AutoCheckClicked, false},
        {"an action given to an item", ActionGiven, false},
        {"an item's action updated as its shortcut is pressed", ShortCutPressed, false},
        {"an item's action updated as the popup shows", PopupShown, false},
        {"an item's action updated as its submenu opens", SubmenuOpened, true},
        {"a submenu's items cleared", SubmenuCleared, true},
        {"the items another list put into a submenu removed", EntryItemsRemoved, false},
    };
    // The action outlives the form; its update changes the item each time.
    auto* Action = New<TAction>(Application);
    Action->SetShortCut(ShortCut(VK_F9, {}));
    int Updates = 0;
    Action->OnUpdate = [&Updates](TObject* Sender) {
        static_cast<TAction*>(Sender)->SetCaption("Updated " + std::to_string(++Updates));
    };
    // The tracker returns no item, so the PopupShown step only shows and closes the popup.
    TTracker Tracker([](TPopupMenu*, TPoint) -> TMenuItem* { return nullptr; });
    // What put the entry items into the submenu; it outlives the form.
    auto* Entry = New<TComponent>(Application);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(300, 100);
        // The bar's submenu steps need a main menu set on the form; the other steps use a popup.
        // The form owns menu, items and all, so freeing the form frees them too.
        TMenu* Menu = C.Main ? static_cast<TMenu*>(New<TMainMenu>(Form)) : New<TPopupMenu>(Form);
        TMenuItem* File = AddItem(Form, Menu->Items(), "File");
        // Only the SubmenuOpened and SubmenuCleared steps need Item inside File's submenu; the
        // others put it at the top level.
        const bool InFile = C.Step == SubmenuOpened || C.Step == SubmenuCleared;
        TMenuItem* Item = AddItem(Form, InFile ? File : Menu->Items(), "Item");
        AddItem(Form, Item->Parent(), "Last");  // a walk over the items goes on after Item
        if (C.Step == EntryItemsRemoved) {
            // Two entry items under File tied to Entry, for RemoveEntryItems to take away in the
            // last step.
            AddEntryItem(File, Entry, "First entry", -1, true, nullptr);
            AddEntryItem(File, Entry, "Second entry", -1, true, nullptr);
        }
        if (C.Step == AutoCheckClicked)
            Item->SetAutoCheck(true);
        if (C.Step == ShortCutPressed || C.Step == PopupShown || C.Step == SubmenuOpened)
            Item->SetAction(Action);
        int Clicks = 0;
        Item->OnClick = [&Clicks](TObject*) { ++Clicks; };
        if (C.Main)
            Form->SetMenu(static_cast<TMainMenu*>(Menu));
        Form->Show();
        HMENU Sub = C.Main ? GetSubMenu(GetMenu(Form->Handle()), 0) : nullptr;
        // A CN_KEYDOWN for F9, the action's shortcut, for IsShortCut to match through Item's
        // action.
        TMessage Key{CN_KEYDOWN, VK_F9, 1, 0};
        {
            TFreedMemoryWatch Watch;
            // OnChange is set only now, after the setup that itself changes items, so only the
            // step under test can free the form.
            Menu->OnChange = FreeingHandler(Form);
            switch (C.Step) {
            case CaptionChanged: Item->SetCaption("Changed"); break;
            case AutoCheckClicked: Item->Click(); break;
            case ActionGiven: Item->SetAction(Action); break;
            case ShortCutPressed: Menu->IsShortCut(TWMKey{Key}); break;
            case PopupShown: static_cast<TPopupMenu*>(Menu)->Popup(10, 20); break;
            case SubmenuOpened: Menu->DispatchPopup(Sub); break;
            case SubmenuCleared: File->Clear(); break;
            case EntryItemsRemoved: RemoveEntryItems(File); break;
            }
        }
        // No click ran once the form went; in the auto-check case this means the toggle's change
        // notice, which frees the form, comes before the click handler.
        EXPECT_EQ(Form, nullptr);
        EXPECT_EQ(Clicks, 0);
        // The form is freed here only when a step left it alive, so a failing case does not run
        // into the next.
        if (Form)
            Form->Free();
    }
    Entry->Free();
    Action->Free();
}

// A menu bar that shows a child's merged menu hears, through its OnChange, that the menu goes.
// Its handler may free its own form, which owns the child's form and so the menu being freed:
// the menu is freed once, and nothing of either form is touched afterwards.
TEST(Menus, AFormFreedByItsBarsOnChangeAsAMergedMenuGoesIsNotUsedAfterwards)
{
    TForm* Parent = MakeForm(300, 100);
    auto* Bar = New<TMainMenu>(Parent);
    AddItem(Parent, Bar->Items(), "File");
    Parent->SetMenu(Bar);
    auto* Child = New<TForm>(Parent);
    auto* Merged = New<TMainMenu>(Child);
    AddItem(Child, Merged->Items(), "Edit");
    // Bar now shows Merged's items. Freeing Merged tells Bar through OnChange, whose handler frees
    // Parent, which owns Child and so Merged, while Merged is still being freed.
    Bar->Merge(Merged);
    Parent->Show();
    {
        TFreedMemoryWatch Watch;
        Bar->OnChange = FreeingHandler(Parent);
        Merged->Free();
    }
    EXPECT_EQ(Parent, nullptr);
    if (Parent)
        Parent->Free();
}

TEST(Menus, APopupMenuShortCutRunsItsItem)
{
    TForm* Form = MakeForm(200, 100);
    auto* Edit = Place<TEdit>(Form, 8, 8, 120, 21);
    auto* Menu = New<TPopupMenu>(Form);
    TMenuItem* Expand = AddItem(Form, Menu->Items(), "Expand");
    Expand->SetShortCut(ShortCut(VK_F9, {}));
    int Clicks = 0;
    Expand->OnClick = [&](TObject*) { ++Clicks; };
    Edit->SetPopupMenu(Menu);
    Form->Show();
    Edit->SetFocus();
    // PostMessageA and Pump send the key through the message loop, where the shortcut check of the
    // edit's popup menu sees it; a disabled item ignores its shortcut, so Clicks stays 1.
    PostMessageA(Edit->Handle(), WM_KEYDOWN, VK_F9, 1);
    Pump();
    EXPECT_EQ(Clicks, 1);
    Expand->SetEnabled(false);
    PostMessageA(Edit->Handle(), WM_KEYDOWN, VK_F9, 1);
    Pump();
    EXPECT_EQ(Clicks, 1);
    Form->Free();
}

TEST(Menus, AMainMenuIsTheFormsMenuBar)
{
    TForm* Form = MakeForm(300, 100);
    auto* Menu = New<TMainMenu>(Form);
    TMenuItem* About = AddItem(Form, Menu->Items(), "About");
    int Clicks = 0;
    About->OnClick = [&](TObject*) { ++Clicks; };
    Form->SetMenu(Menu);
    Form->Show();
    HMENU Bar = GetMenu(Form->Handle());
    ASSERT_NE(Bar, nullptr);
    EXPECT_EQ(ShownItems(Bar).size(), 1u);
    EXPECT_EQ(ShownItems(Bar)[0].Text, "About");
    // A chosen bar item reaches the form as WM_COMMAND with the item's Command id in the low word;
    // the form maps it back to About.
    SendMessageA(Form->Handle(), WM_COMMAND, MAKEWPARAM(About->Command(), 0), 0);
    EXPECT_EQ(Clicks, 1);

    // A submenu opening runs its item's OnClick, which may fill it.
    TMenuItem* File = AddItem(Form, Menu->Items(), "File");
    AddItem(Form, File, "Placeholder");
    // File's OnClick runs on WM_INITMENUPOPUP for its submenu and replaces Placeholder with Open
    // and Save before the submenu is read.
    File->OnClick = [&](TObject*) {
        File->Clear();
        AddItem(Form, File, "Open");
        AddItem(Form, File, "Save");
    };
    EXPECT_EQ(ShownItems(GetMenu(Form->Handle())).size(), 2u);
    HMENU Sub = GetSubMenu(GetMenu(Form->Handle()), 1);
    SendMessageA(Form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Sub), 1);
    std::vector<TShownItem> Shown = ShownItems(Sub);
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[1].Text, "Save");

    // A window made anew (here as an MDI parent) has the same bar.
    Form->SetFormStyle(fsMDIForm);
    Form->HandleNeeded();
    ASSERT_NE(GetMenu(Form->Handle()), nullptr);
    EXPECT_EQ(ShownItems(GetMenu(Form->Handle())).size(), 2u);
    Form->Free();
}

// A form's main menu freed while the form shows takes the bar with it: the form stands as one
// made without a menu, and nothing uses the freed menu afterwards.
TEST(Menus, AFormsMenuFreedWhileShownLeavesItAsAFormMadeWithoutOne)
{
    // A form without a menu gives the client height to compare against: a bar takes room from the
    // client area, so the menu's form must measure less.
    TForm* Plain = MakeForm(300, 100);
    Plain->Show();
    const int PlainClientHeight = Plain->ClientHeight();
    Plain->Free();

    TForm* Form = MakeForm(300, 100);
    auto* Menu = New<TMainMenu>(Form);
    AddItem(Form, Menu->Items(), "About");
    Form->SetMenu(Menu);
    Form->Show();
    ASSERT_NE(GetMenu(Form->Handle()), nullptr);
    ASSERT_LT(Form->ClientHeight(), PlainClientHeight);
    {
        TFreedMemoryWatch Watch;
        Menu->Free();
        // ProcessMessages runs any pending messages so that the layout after the bar goes is done
        // before the height is read.
        Application->ProcessMessages();
        EXPECT_EQ(Form->Menu(), nullptr);
        EXPECT_EQ(GetMenu(Form->Handle()), nullptr);
        EXPECT_EQ(Form->ClientHeight(), PlainClientHeight);
        Form->Free();
    }
}

TEST(Menus, OwnerDrawnItemsMeasureAndDrawThemselves)
{
    auto* Menu = New<TPopupMenu>(Application);
    TMenuItem* Item = AddItem(Menu, Menu->Items(), "Cross");
    int Drawn = 0;
    Item->OnMeasureItem = [](TObject*, TCanvas*, int& Width, int& Height) {
        Width = 120;
        Height = 30;
    };
    Item->OnDrawItem = [&](TObject* Sender, TCanvas* Canvas, TRect Rect, bool Selected) {
        EXPECT_EQ(Sender, Item);
        EXPECT_TRUE(Selected);
        Canvas->Brush()->SetColor(clRed);
        Canvas->FillRect(Rect);
        ++Drawn;
    };
    // Handle() builds the platform menu before MeasureItem and DrawItem are called directly.
    Menu->Handle();
    // MeasureItem finds the item by the command id in the structure, returns true for one of the
    // menu's ids and fills width and height from OnMeasureItem.
    MEASUREITEMSTRUCT Measure{ODT_MENU, 0, Item->Command(), 0, 0, 0};
    EXPECT_TRUE(Menu->MeasureItem(Measure));
    EXPECT_EQ(Measure.itemWidth, 120u);
    EXPECT_EQ(Measure.itemHeight, 30u);

    HDC Screen = GetDC(nullptr);
    HDC DC = CreateCompatibleDC(Screen);
    // The handler fills a 120 by 30 bitmap in a memory DC with red, so its centre pixel at 60,15
    // reads pure red.
    HBITMAP Bitmap = CreateCompatibleBitmap(Screen, 120, 30);
    HGDIOBJ Old = SelectObject(DC, Bitmap);
    DRAWITEMSTRUCT Draw{ODT_MENU, 0, Item->Command(), ODA_DRAWENTIRE, ODS_SELECTED, nullptr, DC, {0, 0, 120, 30}, 0};
    EXPECT_TRUE(Menu->DrawItem(Draw));
    EXPECT_EQ(GetPixel(DC, 60, 15), RGB(255, 0, 0));
    SelectObject(DC, Old);
    DeleteObject(Bitmap);
    DeleteDC(DC);
    ReleaseDC(nullptr, Screen);
    EXPECT_EQ(Drawn, 1);
    // An id the menu does not know is not its to draw.
    Draw.itemID = 0xEFFF;
    EXPECT_FALSE(Menu->DrawItem(Draw));
    Menu->Free();
}

TEST(Menus, PlainOwnerDrawingLeavesRoomForTheWidestGlyphOfThePopup)
{
    auto* Menu = New<TPopupMenu>(Application);
    Menu->SetOwnerDraw(true);
    // Two items with the same caption, one with a 32 by 28 bitmap: plain owner drawing gives both
    // the same width, while only Wide's row grows, to at least 28 plus 4.
    TMenuItem* Wide = AddItem(Menu, Menu->Items(), "Wide");
    TMenuItem* Plain = AddItem(Menu, Menu->Items(), "Wide");
    Wide->Bitmap()->SetSize(32, 28);
    Wide->Bitmap()->Canvas()->Brush()->SetColor(clLime);
    Wide->Bitmap()->Canvas()->FillRect(Rect(0, 0, 32, 28));
    Menu->Handle();
    auto Measured = [&](TMenuItem* Item) {
        MEASUREITEMSTRUCT Measure{ODT_MENU, 0, Item->Command(), 0, 0, 0};
        EXPECT_TRUE(Menu->MeasureItem(Measure));
        return std::pair{static_cast<int>(Measure.itemWidth), static_cast<int>(Measure.itemHeight)};
    };
    const auto [WideWidth, WideHeight] = Measured(Wide);
    const auto [PlainWidth, PlainHeight] = Measured(Plain);
    EXPECT_EQ(WideWidth, PlainWidth) << "the captions line up after the widest glyph";
    EXPECT_GE(WideHeight, 28 + 4);
    EXPECT_LT(PlainHeight, WideHeight);

    std::unique_ptr<TBitmap, TObjectDeleter> Target(New<TBitmap>());
    Target->SetSize(WideWidth, WideHeight);
    DRAWITEMSTRUCT Draw{ODT_MENU,
                        0,
                        Wide->Command(),
                        ODA_DRAWENTIRE,
                        0,
                        nullptr,
                        Target->Canvas()->Handle(),
                        {0, 0, WideWidth, WideHeight},
                        0};
    EXPECT_TRUE(Menu->DrawItem(Draw));
    // The glyph is centred vertically: in a row 32 high its top is (32 - 28) / 2 = 2. Columns 2 to
    // 33, the glyph's 32, must all stay lime.
    const int GlyphTop = (WideHeight - 28) / 2;
    int Covered = 0;
    for (int Y = GlyphTop; Y < GlyphTop + 28; ++Y)
        for (int X = 2; X < 34; ++X)
            Covered += Target->Canvas()->Pixels(X, Y) != clLime ? 1 : 0;
    EXPECT_EQ(Covered, 0) << "the caption starts after the bitmap";
    Menu->Free();
}

TEST(Menus, AnObjectMenuTreeShowsInAPopupMenu)
{
    auto* Menu = New<TPopupMenu>(Application);
    TMenuItem* Fixed = AddItem(Menu, Menu->Items(), "Collapse All");
    // The entries form a tree outside any menu. AddMenuEntries appends Root's visible children
    // after Collapse All and calls the callback once per item made: Identify, Add Protocol and
    // Pool beneath it, so Adjusted is 3 and Hidden adds nothing.
    auto* Root = New<TMenuEntry>(nullptr);
    auto* Identify = New<TMenuEntry>(nullptr);
    Identify->SetCaption("Identify");
    Root->Add(Identify);
    auto* Hidden = New<TMenuEntry>(nullptr);
    Hidden->SetCaption("Hidden");
    Hidden->SetVisible(false);
    Root->Add(Hidden);
    auto* AddProtocol = New<TMenuEntry>(nullptr);
    AddProtocol->SetCaption("Add Protocol");
    Root->Add(AddProtocol);
    auto* Pool = New<TMenuEntry>(nullptr);
    Pool->SetCaption("TarnNet DMX Pool");
    Pool->SetEnabled(false);
    Pool->SetImageIndex(4);
    AddProtocol->Add(Pool);
    std::vector<std::string> Clicked;
    Identify->OnClick = [&](TObject*) { Clicked.push_back("Identify"); };

    int Adjusted = 0;
    AddMenuEntries<TMenuEntry>(Menu->Items(), Root, [&](TMenuItem*, TMenuEntry*) { ++Adjusted; });
    ASSERT_EQ(Menu->Items()->Count(), 3);
    EXPECT_EQ(Adjusted, 3);
    // Identify sits at index 1, after the fixed item at 0.
    TMenuItem* Shown = Menu->Items()->Items(1);
    EXPECT_EQ(Shown->Caption(), "Identify");
    TMenuItem* Sub = Menu->Items()->Items(2)->Items(0);
    EXPECT_EQ(Sub->Caption(), "TarnNet DMX Pool");
    EXPECT_FALSE(Sub->Enabled());
    EXPECT_EQ(Sub->ImageIndex(), 4);

    TTracker Tracker([&](TPopupMenu*, TPoint) { return Shown; });
    Menu->Popup(0, 0);
    EXPECT_EQ(Clicked, std::vector<std::string>{"Identify"});

    // The entries go; their items stay harmless until the next menu removes them.
    Root->Free();
    // With Root freed, the click reaches no entry, so Clicked keeps one name; RemoveEntryItems
    // then takes out each entry item and leaves only Fixed.
    Shown->Click();
    EXPECT_EQ(Clicked.size(), 1u);
    RemoveEntryItems(Menu->Items());
    ASSERT_EQ(Menu->Items()->Count(), 1);
    EXPECT_EQ(Menu->Items()->Items(0), Fixed);
    Menu->Free();
}

TEST(Menus, AnItemsBreakStartsANewColumnOfThePlatformMenu)
{
    struct TCase {
        const char* Caption;
        TMenuBreak Break;
        UINT Flags;
    };
    // A - caption with mbBreak still gets MFT_MENUBREAK, so a break applies to separators too.
    const TCase Cases[] = {
        {"Plain", mbNone, 0},
        {"Column", mbBreak, MFT_MENUBREAK},
        {"Bar", mbBarBreak, MFT_MENUBARBREAK},
        {"-", mbBreak, MFT_MENUBREAK},
    };
    auto* Menu = New<TPopupMenu>(Application);
    for (const TCase& C : Cases)
        AddItem(Menu, Menu->Items(), C.Caption)->SetBreak(C.Break);
    // Reads the item's type from the platform menu, keeping only the two break flags.
    auto BreakFlags = [Menu](int Index) {
        MENUITEMINFOA Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = MIIM_FTYPE;
        EXPECT_TRUE(GetMenuItemInfoA(Menu->Handle(), static_cast<UINT>(Index), TRUE, &Info));
        return Info.fType & (MFT_MENUBREAK | MFT_MENUBARBREAK);
    };
    for (int I = 0; I < 4; ++I) {
        SCOPED_TRACE(Cases[I].Caption);
        EXPECT_EQ(Menu->Items()->Items(I)->Break(), Cases[I].Break);
        EXPECT_EQ(BreakFlags(I), Cases[I].Flags);
    }
    // A change of the break shows in the platform menu made next.
    Menu->Items()->Items(1)->SetBreak(mbNone);
    EXPECT_EQ(BreakFlags(1), 0u);
    Menu->Free();
}

TEST(Menus, PopupAnimationsBecomeTrackingFlagsAndNoneOutweighsTheDirections)
{
    // Directions map one to one onto the TPM_ animation flags and combine; an empty set gives 0,
    // and maNone anywhere in the set gives TPM_NOANIMATION alone.
    const struct {
        TMenuAnimation Animation;
        UINT Flags;
    } Cases[] = {
        {{}, 0u},
        {{maLeftToRight}, UINT(TPM_HORPOSANIMATION)},
        {{maRightToLeft, maBottomToTop}, UINT(TPM_HORNEGANIMATION | TPM_VERNEGANIMATION)},
        {{maTopToBottom}, UINT(TPM_VERPOSANIMATION)},
        {{maNone}, UINT(TPM_NOANIMATION)},
        {{maNone, maLeftToRight, maTopToBottom}, UINT(TPM_NOANIMATION)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Flags);
        EXPECT_EQ(MenuAnimationFlags(Case.Animation), Case.Flags);
    }
}

TEST(Menus, AMenuReadsRightToLeftAsItsOwnerDoesUntilItIsGivenAModeOfItsOwn)
{
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(200, 100));
    auto* Menu = New<TPopupMenu>(Form.get());
    TMenuItem* Item = AddItem(Menu, Menu->Items(), "Open");
    auto RightOrder = [&] {
        MENUITEMINFOA Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = MIIM_FTYPE;
        EXPECT_TRUE(GetMenuItemInfoA(Menu->Handle(), 0, TRUE, &Info));
        return (Info.fType & MFT_RIGHTORDER) != 0;
    };
    // The menu follows its owning form's BiDiMode while ParentBiDiMode holds; setting its own mode
    // clears ParentBiDiMode.
    EXPECT_FALSE(Menu->IsRightToLeft());
    Form->SetBiDiMode(bdRightToLeft);
    EXPECT_TRUE(Menu->IsRightToLeft());
    Menu->SetBiDiMode(bdLeftToRight);
    EXPECT_FALSE(Menu->ParentBiDiMode());
    EXPECT_FALSE(Menu->IsRightToLeft());
    // Only bdRightToLeft places the items from the right; the other modes change the
    // reading order alone. No mode marks the platform's items "right order" (a popup is
    // mirrored as a whole instead).
    const struct {
        TBiDiMode Mode;
        bool Placed;
        bool Read;
    } Cases[] = {
        {bdLeftToRight, false, false},
        {bdRightToLeft, true, true},
        {bdRightToLeftNoAlign, false, true},
        {bdRightToLeftReadingOnly, false, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Mode);
        Menu->SetBiDiMode(Case.Mode);
        EXPECT_EQ(Menu->IsRightToLeft(), Case.Placed);
        EXPECT_EQ(Menu->UseRightToLeftReading(), Case.Read);
        EXPECT_FALSE(RightOrder());
    }
    // ParentBiDiMode back on makes the menu follow the form again, which is now left to right.
    Menu->SetParentBiDiMode(true);
    Form->SetBiDiMode(bdLeftToRight);
    EXPECT_FALSE(Menu->UseRightToLeftReading());
    // A menu without an owning control reads left to right.
    std::unique_ptr<TPopupMenu, TObjectDeleter> Loose(New<TPopupMenu>(nullptr));
    EXPECT_EQ(Loose->BiDiMode(), bdLeftToRight);
    EXPECT_EQ(Item->GetParentMenu(), Menu);
}

namespace {
// Shows Menu in the platform's menu loop and hands Look its window once the loop waits
// for input; the menu then closes without a choice.
std::function<void(HWND)> PopupLook;
HHOOK PopupLookHook = nullptr;

LRESULT CALLBACK LookAtIdlePopup(int Code, WPARAM WParam, LPARAM LParam)
{
    const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
    // Negative codes are passed on untouched, as hook rules require. WM_ENTERIDLE with MSGF_MENU
    // comes once the menu loop waits for input and carries the popup's window in lParam.
    if (Code >= 0 && Sent->message == WM_ENTERIDLE && Sent->wParam == MSGF_MENU && PopupLook) {
        // Look is moved out and PopupLook cleared before Look runs, so later idle messages of the
        // same loop do nothing.
        const std::function<void(HWND)> Look = std::move(PopupLook);
        PopupLook = nullptr;
        Look(reinterpret_cast<HWND>(Sent->lParam));
        // EndMenu closes the loop without a choice, so Popup returns.
        EndMenu();
    }
    return CallNextHookEx(PopupLookHook, Code, WParam, LParam);
}

void LookAtShownPopup(TPopupMenu* Menu, TPoint At, std::function<void(HWND)> Look)
{
    PopupLook = std::move(Look);
    // The hook covers only this thread, where Popup runs the menu loop, and is removed as soon as
    // Popup returns.
    PopupLookHook = SetWindowsHookExA(WH_CALLWNDPROC, LookAtIdlePopup, nullptr, GetCurrentThreadId());
    Menu->Popup(At.X, At.Y);
    UnhookWindowsHookEx(PopupLookHook);
    EXPECT_FALSE(PopupLook) << "the popup was not shown";
    PopupLook = nullptr;
}

// The screen columns of R (screen coordinates) that hold a pixel of the menu text colour.
std::vector<int> InkColumns(const RECT& R)
{
    // Reads the screen, so the popup must be showing. Scans column by column and records a
    // column's offset from R.left at its first text-coloured pixel, so each column appears once
    // and the list is ascending.
    std::vector<int> Columns;
    HDC Screen = GetDC(nullptr);
    const COLORREF Ink = GetSysColor(COLOR_MENUTEXT);
    for (int X = R.left; X < R.right; ++X)
        for (int Y = R.top; Y < R.bottom; ++Y)
            if (GetPixel(Screen, X, Y) == Ink) {
                Columns.push_back(X - R.left);
                break;
            }
    ReleaseDC(nullptr, Screen);
    return Columns;
}
}

TEST(Menus, ARightToLeftPopupOpensMirroredAndShowsEveryItem)
{
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
    Form->Show();
    auto* Menu = New<TPopupMenu>(Form.get());
    TMenuItem* Checked = AddItem(Menu, Menu->Items(), "Checked");
    Checked->SetChecked(true);
    AddItem(Menu, Menu->Items(), "Open");
    // The check mark stands at the start of its row: the left end, or the right end of a
    // mirrored popup. Only bdRightToLeft mirrors; the other modes keep the placement.
    const struct {
        TBiDiMode Mode;
        bool Mirrored;
    } Cases[] = {
        {bdLeftToRight, false},
        {bdRightToLeft, true},
        {bdRightToLeftReadingOnly, false},
        {bdRightToLeftNoAlign, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Mode);
        Menu->SetBiDiMode(Case.Mode);
        bool Looked = false;
        LookAtShownPopup(Menu, {200, 150}, [&](HWND Popup) {
            Looked = true;
            EXPECT_EQ((GetWindowLongA(Popup, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Case.Mirrored);
            RECT Row{};
            // GetMenuItemRect with no window gives row 0 in screen coordinates. Ink within 8
            // pixels of an end is the check mark: for a row 100 wide, first ink below 8 means
            // left, last ink at 92 or more means right.
            ASSERT_TRUE(GetMenuItemRect(nullptr, Menu->Handle(), 0, &Row));
            const int Width = Row.right - Row.left;
            const std::vector<int> Ink = InkColumns(Row);
            ASSERT_FALSE(Ink.empty()) << "the item shows";
            const bool MarkAtLeft = Ink.front() < 8;
            const bool MarkAtRight = Ink.back() >= Width - 8;
            EXPECT_EQ(MarkAtLeft, !Case.Mirrored);
            EXPECT_EQ(MarkAtRight, Case.Mirrored);
        });
        EXPECT_TRUE(Looked);
    }
}

// The line between two items of an owner-drawn menu is measured and drawn by its owner as
// the other items are (a skin paints its own divider so); a plain menu's line is the
// system's. Each case shows on the screen with the height its measuring gave.
TEST(Menus, TheLineOfAnOwnerDrawnMenuIsMeasuredAndDrawnByItsOwner)
{
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm<TForm>(300, 200));
    Form->Show();
    const struct {
        const char* Name;
        bool OwnerDraw;
        bool Handlers;
        bool OwnerDrawn;
        int Height;  // on the screen; 0: the system's own
    } Cases[] = {
        {"plain menu", false, false, false, 0},
        {"owner-drawn menu, the line's own handlers", true, true, true, 5},
        {"owner-drawn menu, the menu's plain drawing", true, false, true, 8},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* Menu = New<TPopupMenu>(Form.get());
        Menu->SetOwnerDraw(Case.OwnerDraw);
        AddItem(Menu, Menu->Items(), "Open");
        TMenuItem* Line = AddItem(Menu, Menu->Items(), "-");
        AddItem(Menu, Menu->Items(), "Close");
        int Measured = 0;
        int Drawn = 0;
        // Only the line gets handlers: height 5 and a red fill. Without them the owner-drawn
        // menu's plain drawing measures the line at 8.
        if (Case.Handlers) {
            Line->OnMeasureItem = [&](TObject* Sender, TCanvas*, int&, int& Height) {
                EXPECT_EQ(Sender, Line);
                Height = Case.Height;
                ++Measured;
            };
            Line->OnAdvancedDrawItem = [&](TObject*, TCanvas* Canvas, TRect Rect, TOwnerDrawState) {
                Canvas->Brush()->SetColor(clRed);
                Canvas->FillRect(Rect);
                ++Drawn;
            };
        }
        // The line keeps MF_SEPARATOR in every case, and gets MF_OWNERDRAW only when the menu is
        // owner-drawn.
        const UINT State = GetMenuState(Menu->Handle(), 1, MF_BYPOSITION);
        EXPECT_NE(State & MF_SEPARATOR, 0u) << "the pointer and the keys pass over it";
        EXPECT_EQ((State & MF_OWNERDRAW) != 0, Case.OwnerDrawn);
        LookAtShownPopup(Menu, {120, 120}, [&](HWND) {
            RECT Row{};
            ASSERT_TRUE(GetMenuItemRect(nullptr, Menu->Handle(), 1, &Row));
            if (Case.Height > 0) {
                EXPECT_EQ(Row.bottom - Row.top, Case.Height);
            }
            // Only the handlers paint red, so the centre pixel is read only then.
            if (!Case.Handlers)
                return;
            HDC Screen = GetDC(nullptr);
            EXPECT_EQ(GetPixel(Screen, (Row.left + Row.right) / 2, (Row.top + Row.bottom) / 2), RGB(255, 0, 0));
            ReleaseDC(nullptr, Screen);
        });
        EXPECT_EQ(Measured > 0, Case.Handlers);
        EXPECT_EQ(Drawn > 0, Case.Handlers);
        Menu->Free();
    }
}

TEST(Menus, AMergedMenusGroupsReplaceTheOwnersOfTheirIndexAndTheOthersFollowLast)
{
    std::unique_ptr<TComponent, TObjectDeleter> Owner(New<TComponent>(nullptr));
    const auto MakeItems = [&](const std::vector<std::pair<std::string, uint8_t>>& Items) {
        auto* Root = New<TMenuItem>(Owner.get());
        for (const auto& [Caption, Group] : Items) {
            auto* Item = New<TMenuItem>(Owner.get());
            Item->SetCaption(Caption);
            Item->SetGroupIndex(Group);
            Root->Add(Item);
        }
        return Root;
    };
    // Own's groups: 0 holds A, 1 holds B and B2, 5 holds C.
    TMenuItem* Own = MakeItems({{"A", 0}, {"B", 1}, {"B2", 1}, {"C", 5}});
    // Merged items of a group Own has replace every Own item of that group, in place: X takes B
    // and B2's place. Groups Own lacks go last in merged order: for Y 9, X 3, Z 5, Z replaces C
    // and Y then X follow.
    const struct {
        std::vector<std::pair<std::string, uint8_t>> Merged;
        std::string Result;
    } Cases[] = {
        {{}, "A B B2 C"},
        {{{"X", 1}}, "A X C"},
        {{{"X", 1}, {"Y", 1}}, "A X Y C"},
        {{{"X", 3}}, "A B B2 C X"},
        {{{"X", 9}}, "A B B2 C X"},
        {{{"X", 0}, {"Y", 9}, {"Z", 0}}, "X Z B B2 C Y"},
        {{{"Y", 9}, {"X", 3}, {"Z", 5}}, "A B B2 Z Y X"},
    };
    for (const auto& Case : Cases) {
        std::string Result;
        for (TMenuItem* Item : MergedMenuGroups(Own, MakeItems(Case.Merged)))
            Result += (Result.empty() ? "" : " ") + Item->Caption();
        EXPECT_EQ(Result, Case.Result);
    }
    // Hidden items stay out on either side; no child menu leaves the owner's.
    Own->Items(0)->SetVisible(false);
    TMenuItem* Hidden = MakeItems({{"X", 1}, {"H", 1}});
    Hidden->Items(1)->SetVisible(false);
    std::string Result;
    for (TMenuItem* Item : MergedMenuGroups(Own, Hidden))
        Result += Item->Caption();
    EXPECT_EQ(Result, "XC");
    // With no merged menu the result is Own's visible items, B, B2 and C.
    EXPECT_EQ(MergedMenuGroups(Own, nullptr).size(), 3u);
}

TEST(Menus, AMenuIsMergedIntoOneMenuAtATimeAndNeverIntoItself)
{
    std::unique_ptr<TComponent, TObjectDeleter> Owner(New<TComponent>(nullptr));
    auto* A = New<TMainMenu>(Owner.get());
    auto* B = New<TMainMenu>(Owner.get());
    auto* C = New<TMainMenu>(Owner.get());
    A->Merge(B);
    EXPECT_EQ(A->Merged(), B);
    C->Merge(B);
    EXPECT_EQ(C->Merged(), B);
    EXPECT_EQ(A->Merged(), nullptr) << "B moved to C";
    // Neither itself nor a menu that shows it.
    A->Merge(A);
    EXPECT_EQ(A->Merged(), nullptr);
    B->Merge(C);
    EXPECT_EQ(B->Merged(), nullptr);
    A->Unmerge(B);
    EXPECT_EQ(C->Merged(), B) << "only the menu B is merged into lets it go";
    B->Free();
    EXPECT_EQ(C->Merged(), nullptr) << "a freed menu takes itself out";
}

TEST(Menus, AnMDIParentsBarShowsItsActiveChildsGroupsAndTheirClicksReachTheChild)
{
    TForm* Parent = MakeForm<TForm>(400, 300);
    Parent->SetFormStyle(fsMDIForm);
    auto* ParentMenu = New<TMainMenu>(Parent);
    std::vector<std::string> Clicks;
    const auto AddTop = [&](TForm* Owner, TMainMenu* Menu, const std::string& Caption, uint8_t Group) {
        TMenuItem* Item = AddItem(Owner, Menu->Items(), Caption);
        Item->SetGroupIndex(Group);
        // Each handler logs the caption it was made with, captured by value, so the log tells
        // which item's handler ran.
        Item->OnClick = [&Clicks, Caption](TObject*) { Clicks.push_back(Caption); };
        return Item;
    };
    AddTop(Parent, ParentMenu, "File", 0);
    TMenuItem* ParentEdit = AddTop(Parent, ParentMenu, "Edit", 1);
    AddTop(Parent, ParentMenu, "Window", 9);
    Parent->SetMenu(ParentMenu);
    Parent->Show();
    const auto MakeChild = [&](bool WithMenu) {
        // Children are owned by Application, not Parent, and are freed at the end.
        auto* Child = New<TForm>(Application);
        Child->SetFormStyle(fsMDIChild);
        if (WithMenu) {
            auto* Menu = New<TMainMenu>(Child);
            AddTop(Child, Menu, "Child Edit", 1);
            AddTop(Child, Menu, "Tools", 3);
            Child->SetMenu(Menu);
        }
        Child->Show();
        return Child;
    };
    // Joins the texts of the parent's bar, skipping items without text, such as a maximised
    // child's system items.
    const auto Bar = [&] {
        std::string Texts;
        for (const TShownItem& Item : ShownItems(GetMenu(Parent->Handle())))
            if (!Item.Text.empty())
                Texts += (Texts.empty() ? "" : " | ") + Item.Text;
        return Texts;
    };
    // Sends to the parent the WM_COMMAND a bar choice of Item would send and returns the handlers
    // that ran.
    const auto Choose = [&](TMenuItem* Item) {
        Clicks.clear();
        SendMessageA(Parent->Handle(), WM_COMMAND, MAKEWPARAM(Item->Command(), 0), 0);
        return Clicks;
    };
    EXPECT_EQ(Bar(), "File | Edit | Window");

    // The active child's groups take the places of the parent's of the same index; its
    // other groups follow. A click on one of its items runs the child's handler.
    TForm* Editor = MakeChild(true);
    TMenuItem* ChildEdit = Editor->Menu()->Items()->Items(0);
    EXPECT_EQ(ParentMenu->Merged(), Editor->Menu());
    EXPECT_EQ(Bar(), "File | Child Edit | Window | Tools");
    EXPECT_EQ(Choose(ChildEdit), std::vector<std::string>{"Child Edit"});
    // So do its submenus: opening one runs its item's OnClick, and its items are chosen.
    TMenuItem* Tools = Editor->Menu()->Items()->Items(1);
    TMenuItem* Options = AddItem(Editor, Tools, "Options");
    Options->OnClick = [&](TObject*) { Clicks.push_back("Options"); };
    // Adding Options gave Tools a submenu, which the bar, updated on the change, holds at position
    // 3.
    HMENU ToolsMenu = GetSubMenu(GetMenu(Parent->Handle()), 3);
    ASSERT_NE(ToolsMenu, nullptr);
    Clicks.clear();
    SendMessageA(Parent->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(ToolsMenu), 3);
    EXPECT_EQ(Clicks, std::vector<std::string>{"Tools"});
    EXPECT_EQ(Choose(Options), std::vector<std::string>{"Options"});

    // A change of the child's menu shows at once.
    ChildEdit->SetCaption("Edit Text");
    EXPECT_EQ(Bar(), "File | Edit Text | Window | Tools");

    // Another child without a menu: the parent's own items come back.
    TForm* Plain = MakeChild(false);
    EXPECT_EQ(ParentMenu->Merged(), nullptr);
    EXPECT_EQ(Bar(), "File | Edit | Window");
    EXPECT_EQ(Choose(ParentEdit), std::vector<std::string>{"Edit"});
    // Activating Editor through the MDI client merges its menu into the parent's bar again.
    SendMessageA(Parent->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Editor->Handle()), 0);
    EXPECT_EQ(Bar(), "File | Edit Text | Window | Tools");

    // A maximised child: the system's items in the bar (the child's system menu first,
    // its window buttons last) stay where they are when the bar changes.
    SendMessageA(Editor->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    HMENU Menu = GetMenu(Parent->Handle());
    const int Count = GetMenuItemCount(Menu);
    ChildEdit->SetCaption("Edit");
    EXPECT_EQ(GetMenuItemCount(Menu), Count);
    EXPECT_NE(GetSubMenu(Menu, 0), nullptr);
    EXPECT_EQ(Bar(), "File | Edit | Window | Tools");
    // The caption now reads Edit, but the click still runs the child's handler, which logs the
    // caption it was made with.
    EXPECT_EQ(Choose(ChildEdit), std::vector<std::string>{"Child Edit"});

    // The parent's window made again takes its children back: the bar is as it was.
    Parent->RecreateWnd();
    Menu = GetMenu(Parent->Handle());
    EXPECT_TRUE(IsZoomed(Editor->Handle()));
    EXPECT_EQ(GetMenuItemCount(Menu), Count);
    EXPECT_NE(GetSubMenu(Menu, 0), nullptr);
    EXPECT_EQ(Bar(), "File | Edit | Window | Tools");
    EXPECT_EQ(Choose(ChildEdit), std::vector<std::string>{"Child Edit"});

    // A child that goes takes its groups with it.
    Editor->Free();
    EXPECT_EQ(ParentMenu->Merged(), nullptr);
    EXPECT_EQ(Bar(), "File | Edit | Window");
    Plain->Free();
    Parent->Free();
}

TEST(Menus, AnItemsBitmapShowsInThePlatformMenuAndSubMenuImagesServeItsSubItems)
{
    auto* Menu = New<TPopupMenu>(Application);
    TMenuItem* File = AddItem(Menu, Menu->Items(), "File");
    TMenuItem* Open = AddItem(Menu, File, "Open");
    auto BitmapOf = [&](int Index) {
        MENUITEMINFOA Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = MIIM_BITMAP;
        EXPECT_TRUE(GetMenuItemInfoA(Menu->Handle(), static_cast<UINT>(Index), TRUE, &Info));
        return Info.hbmpItem;
    };
    EXPECT_FALSE(File->HasBitmap());
    EXPECT_EQ(BitmapOf(0), nullptr);
    // Giving the bitmap a size makes HasBitmap true and gives the platform item an hbmpItem;
    // SetBitmap(nullptr) takes both away.
    File->Bitmap()->SetSize(16, 16);
    EXPECT_TRUE(File->HasBitmap());
    EXPECT_NE(BitmapOf(0), nullptr);
    File->SetBitmap(nullptr);
    EXPECT_FALSE(File->HasBitmap());
    EXPECT_EQ(BitmapOf(0), nullptr);

    auto* MenuImages = New<TImageList>(Menu);
    auto* SubImages = New<TImageList>(Menu);
    EXPECT_EQ(Open->GetImageList(), nullptr);
    // An item takes its parent's SubMenuImages when set, else the menu's Images: Open under File
    // takes SubImages, File itself keeps MenuImages.
    Menu->SetImages(MenuImages);
    EXPECT_EQ(Open->GetImageList(), MenuImages);
    File->SetSubMenuImages(SubImages);
    EXPECT_EQ(Open->GetImageList(), SubImages);
    EXPECT_EQ(File->GetImageList(), MenuImages) << "sub-menu images serve only the sub-items";
    // Freeing SubImages clears File's reference to it, so Open falls back to MenuImages.
    SubImages->Free();
    EXPECT_EQ(File->SubMenuImages(), nullptr);
    EXPECT_EQ(Open->GetImageList(), MenuImages);
    Menu->Free();
}
