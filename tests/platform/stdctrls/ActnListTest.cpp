/*
 * Tests that an action passes its caption, enabled state, check mark and shortcut to a menu item
 * and a button bound to it. They also check that it runs from those clients' clicks, keeps checks
 * exclusive within a group, answers its list's shortcuts, and is let go of when freed. Each test
 * builds the shared fixture below: one form owning a list, an action in that list, a popup menu
 * with one item, and a button, with the item and the button bound to the action. The fixture's
 * destructor frees the form, and with it everything the form still owns.
 */
#include "platform/stdctrls/ActnList.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/stdctrls/Buttons.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"

namespace {
struct TActionForm {
    TActionForm()
    {
        // Every component is created with the form as owner, so freeing the form in the destructor
        // frees them too.
        Form = MakeForm(200, 80);
        List = New<TActionList>(Form);
        Track = New<TAction>(Form);
        Track->SetActionList(List);
        Track->SetCaption("Track");
        Item = New<TMenuItem>(Form);
        Menu = New<TPopupMenu>(Form);
        Menu->Items()->Add(Item);
        Button = Place<TButton>(Form, 8, 8, 75, 25);
        // Binding comes after the caption is set, and the first test expects both clients to show
        // "Track" straight away.
        Item->SetAction(Track);
        Button->SetAction(Track);
    }
    ~TActionForm() { Form->Free(); }

    TForm* Form;
    TActionList* List;
    TAction* Track;
    TPopupMenu* Menu;
    TMenuItem* Item;
    TButton* Button;
};
}

TEST(ActnList, AnActionUpdatesItsMenuItemAndButton)
{
    TActionForm F;
    EXPECT_EQ(F.Item->Caption(), "Track");
    EXPECT_EQ(F.Button->Caption(), "Track");
    bool Referred = false;
    // The handler reads Referred by reference, so flipping it later changes what the next update
    // pass sets without installing a new handler.
    F.Track->OnUpdate = [&](TObject* Sender) { static_cast<TAction*>(Sender)->SetEnabled(Referred); };

    // Referred is still false here, so this pass disables the action and, through it, both
    // clients.
    UpdateAllActions();
    EXPECT_FALSE(F.Item->Enabled());
    EXPECT_FALSE(F.Button->Enabled());
    Referred = true;
    // The application's idle pass updates the actions.
    ASSERT_TRUE(Application->IdleHook);
    // Calling the hook by hand runs the same update an idle moment would, now enabling both
    // clients.
    Application->IdleHook();
    EXPECT_TRUE(F.Item->Enabled());
    EXPECT_TRUE(F.Button->Enabled());

    F.Track->SetCaption("Track object");
    F.Track->SetChecked(true);
    F.Track->SetShortCut(ShortCut('T', {ssCtrl}));
    EXPECT_EQ(F.Item->Caption(), "Track object");
    EXPECT_TRUE(F.Item->Checked());
    EXPECT_EQ(F.Item->ShortCut(), ShortCut('T', {ssCtrl}));
    EXPECT_EQ(F.Button->Caption(), "Track object");

    // A client that set its own caption keeps it.
    F.Button->SetCaption("Follow");
    // The button set its own caption just before, so only the menu item still follows the action's
    // caption.
    F.Track->SetCaption("Track it");
    EXPECT_EQ(F.Button->Caption(), "Follow");
    EXPECT_EQ(F.Item->Caption(), "Track it");
}

TEST(ActnList, TheListsOnUpdateCanAnswerForItsActions)
{
    TActionForm F;
    int OwnUpdates = 0;
    F.Track->OnUpdate = [&](TObject*) { ++OwnUpdates; };
    std::vector<TBasicAction*> Asked;
    // Setting Handled answers for the action, so its own OnUpdate never runs and OwnUpdates stays
    // 0.
    F.List->OnUpdate = [&](TBasicAction* Action, bool& Handled) {
        Asked.push_back(Action);
        Handled = true;
    };
    F.List->UpdateActions();
    EXPECT_EQ(Asked, std::vector<TBasicAction*>{F.Track});
    EXPECT_EQ(OwnUpdates, 0);
    // A suspended list asks nothing, so Asked keeps the single entry from the first pass.
    F.List->SetState(asSuspended);
    F.List->UpdateActions();
    EXPECT_EQ(Asked.size(), 1u);
}

TEST(ActnList, ClickingAClientRunsTheActionWithItAsTheStarter)
{
    TActionForm F;
    std::vector<TComponent*> Starters;
    F.Track->OnExecute = [&](TObject* Sender) {
        EXPECT_EQ(Sender, F.Track);
        Starters.push_back(F.Track->ActionComponent());
    };
    F.Item->Click();
    F.Button->Click();
    EXPECT_EQ(Starters, (std::vector<TComponent*>{F.Item, F.Button}));
    EXPECT_EQ(F.Track->ActionComponent(), nullptr);

    // A disabled action does not run; an auto-check action toggles first.
    F.Track->SetEnabled(false);
    // A disabled action returns false and skips OnExecute, so Starters grows only by the item's
    // click, the button's click and the auto-check run: 3 in all.
    EXPECT_FALSE(F.Track->Execute());
    F.Track->SetEnabled(true);
    F.Track->SetAutoCheck(true);
    EXPECT_TRUE(F.Track->Execute());
    EXPECT_TRUE(F.Track->Checked());
    EXPECT_TRUE(F.Item->Checked());
    EXPECT_EQ(Starters.size(), 3u);
}

TEST(ActnList, CheckedActionsOfAGroupExcludeEachOther)
{
    TActionForm F;
    auto* Other = New<TAction>(F.Form);
    Other->SetActionList(F.List);
    auto* Speed = Place<TSpeedButton>(F.Form, 100, 8, 23, 22);
    // Group 3 with AllowAllUp lets the speed button's Down state follow the action's check mark
    // both on and off.
    Speed->SetGroupIndex(3);
    Speed->SetAllowAllUp(true);
    Speed->SetAction(Other);
    F.Track->SetGroupIndex(1);
    Other->SetGroupIndex(1);
    F.Track->SetChecked(true);
    // Both actions are in group 1, so checking Other unchecks Track and, through it, the menu
    // item.
    Other->SetChecked(true);
    EXPECT_FALSE(F.Track->Checked());
    EXPECT_FALSE(F.Item->Checked());
    EXPECT_TRUE(Speed->Down());
    Other->SetChecked(false);
    EXPECT_FALSE(Speed->Down());
}

TEST(ActnList, AShortCutOfTheListRunsTheEnabledAction)
{
    TActionForm F;
    int Runs = 0;
    F.Track->SetShortCut(ShortCut(VK_F5, {}));
    F.Track->OnExecute = [&](TObject*) { ++Runs; };
    TMessage Key{CN_KEYDOWN, VK_F5, 1, 0};
    EXPECT_TRUE(F.List->IsShortCut(TWMKey{Key}));
    F.Track->SetEnabled(false);
    EXPECT_FALSE(F.List->IsShortCut(TWMKey{Key}));
    TMessage Other{CN_KEYDOWN, VK_F6, 1, 0};
    EXPECT_FALSE(F.List->IsShortCut(TWMKey{Other}));
    // Only the first message matched an enabled action's shortcut, so OnExecute ran once.
    EXPECT_EQ(Runs, 1);
}

TEST(ActnList, ClientsLetGoOfAFreedAction)
{
    TActionForm F;
    int Clicks = 0;
    F.Button->OnClick = [&](TObject*) { ++Clicks; };
    // Freeing the action clears every client's link and removes it from the list, so the button's
    // next click runs only its own OnClick.
    F.Track->Free();
    EXPECT_EQ(F.Item->Action(), nullptr);
    EXPECT_EQ(F.Button->Action(), nullptr);
    EXPECT_EQ(F.List->ActionCount(), 0);
    F.Button->Click();
    EXPECT_EQ(Clicks, 1);
    // The list going first leaves its actions without one.
    auto* Spare = New<TAction>(F.Form);
    Spare->SetActionList(F.List);
    // Spare must lose its link when the list goes first; the form still owns Spare and frees it
    // with the rest.
    F.List->Free();
    EXPECT_EQ(Spare->ActionList(), nullptr);
}

TEST(ActnList, AControlKeepsItsOwnCaptionEnabledStateAndHintWhileCheckingDefaults)
{
    TForm* Form = MakeForm(200, 80);
    auto* Save = New<TAction>(Form);
    Save->SetCaption("Save");
    Save->SetHint("Saves the area");
    auto* Plain = Place<TButton>(Form, 8, 8, 75, 25);
    auto* Own = Place<TButton>(Form, 8, 40, 75, 25);
    Own->SetCaption("Store");
    Own->SetHint("Stores the area");
    Own->SetEnabled(false);
    // With defaults checked, Plain's unset caption, hint and default enabled state take the
    // action's values. Own's caption, hint and disabled state are not defaults, so it keeps them.
    TakeActionCaptionEnabledHint(Plain, Save, true);
    TakeActionCaptionEnabledHint(Own, Save, true);
    EXPECT_EQ(Plain->Caption(), "Save");
    EXPECT_EQ(Plain->Hint(), "Saves the area");
    EXPECT_TRUE(Plain->Enabled());
    EXPECT_EQ(Own->Caption(), "Store");
    EXPECT_EQ(Own->Hint(), "Stores the area");
    EXPECT_FALSE(Own->Enabled());
    Save->SetEnabled(false);
    // Plain's enabled state is still at its default, so the action's disabled state now reaches
    // it.
    TakeActionCaptionEnabledHint(Plain, Save, true);
    EXPECT_FALSE(Plain->Enabled());
    // Without checking defaults every one of them is taken.
    Save->SetEnabled(true);
    TakeActionCaptionEnabledHint(Own, Save, false);
    EXPECT_EQ(Own->Caption(), "Save");
    EXPECT_EQ(Own->Hint(), "Saves the area");
    EXPECT_TRUE(Own->Enabled());
    Form->Free();
}
