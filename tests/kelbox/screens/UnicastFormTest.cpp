/*
 * Checks the Distribute mode dialog: its layout, and what its Ok does with the unicast address in
 * Edit1. With Unicast unchecked, any text closes with mrOk. With it checked, an address a host may
 * take closes, and Edit1 is rewritten in plain dotted form. Loopback, broadcast and all-zero
 * addresses are refused without a sound, while text that can't be read gets one message box. An Ok
 * that comes from outside the button goes through the same check when ShowModal is ending; a
 * refusal there beeps and shows the dialog again.
 */
#include "kelbox/screens/UnicastForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

using TUnicastDialogPtr = std::unique_ptr<TUniMultiForm, TObjectDeleter>;

TUnicastDialogPtr ShownUnicastDialog(bool Unicast, const std::string& IpText)
{
    // The dialog is shown modeless, so a click on Ok runs its handler and leaves ModalResult to be
    // read.
    TUnicastDialogPtr Dialog(New<TUniMultiForm>(Application));
    Dialog->UnicastCheck->SetChecked(Unicast);
    Dialog->Edit1->SetText(IpText);
    Dialog->Show();
    return Dialog;
}

}

TEST(UniMultiForm, IsTheSmallDistributeModeDialog)
{
    TUnicastDialogPtr Dialog = ShownUnicastDialog(false, "");
    EXPECT_EQ(Dialog->Caption(), "Distribute mode");
    EXPECT_EQ(Dialog->Width(), 233);
    EXPECT_EQ(Dialog->Height(), 193);
    EXPECT_EQ(Dialog->Position(), poOwnerFormCenter);
    EXPECT_EQ(Dialog->UnicastCheck->Caption(), "Unicast");
    EXPECT_EQ(Dialog->UnicastCheck->Font()->Name(), "Tahoma");
    EXPECT_EQ(Dialog->Label1->Caption(), "Unicast address:");
    EXPECT_EQ(Dialog->Button1->Caption(), "Ok");
    EXPECT_EQ(Dialog->Button2->Caption(), "Cancel");
}

TEST(UniMultiForm, OkClosesOnlyForAnAddressAHostMayTake)
{
    struct Case {
        bool Unicast;
        const char* Typed;
        TModalResult Result;
        const char* Shown;
    };
    const Case Cases[] = {
        {false, "not an address", mrOk, "not an address"},
        {true, "192.168.1.20", mrOk, "192.168.1.20"},
        {true, "10.0.0.5", mrOk, "10.0.0.5"},
        {true, "010.0.0.5", mrOk, "10.0.0.5"},
        {true, "239.1.2.3", mrOk, "239.1.2.3"},
        {true, "127.0.0.1", mrNone, "127.0.0.1"},
        {true, "255.255.255.255", mrNone, "255.255.255.255"},
        {true, "0.0.0.0", mrNone, "0.0.0.0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed);
        ScriptedDialogs().Reset();
        TUnicastDialogPtr Dialog = ShownUnicastDialog(C.Unicast, C.Typed);
        Click(Dialog->Button1->Handle(), 10, 10);
        EXPECT_EQ(Dialog->ModalResult(), C.Result);
        EXPECT_EQ(Dialog->Edit1->Text(), C.Shown);
        // A refused address closes nothing and says nothing.
        EXPECT_TRUE(ScriptedDialogs().Calls().empty());
    }
}

TEST(UniMultiForm, AnUnreadableAddressGetsTheCalculatorsErrorAndStaysOpen)
{
    for (const char* Typed : {"a.b.c.d", "1.2.3", ""}) {
        SCOPED_TRACE(Typed);
        ScriptedDialogs().Reset();
        TUnicastDialogPtr Dialog = ShownUnicastDialog(true, Typed);
        // Answers the one message box the unreadable address raises; the dialog then stays open
        // with the text untouched.
        ScriptedDialogs().AnswerMessageBox(IDOK);
        Click(Dialog->Button1->Handle(), 10, 10);
        EXPECT_EQ(Dialog->ModalResult(), mrNone);
        EXPECT_EQ(Dialog->Edit1->Text(), Typed);
        const auto Calls = ScriptedDialogs().Calls();
        ASSERT_EQ(Calls.size(), 1u);
        EXPECT_EQ(Calls[0].Kind, dkMessageBox);
        EXPECT_EQ(Calls[0].Text, "The string " + std::string(Typed) + " does not translate into a valid IP.");
    }
}

TEST(UniMultiForm, CancelClosesWithCancelWhateverIsTyped)
{
    TUnicastDialogPtr Dialog = ShownUnicastDialog(true, "a.b.c.d");
    Click(Dialog->Button2->Handle(), 10, 10);
    EXPECT_EQ(Dialog->ModalResult(), mrCancel);
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST(UniMultiForm, AnOkThatIsNotTheButtonsClosesOnlyForAnAddressAHostMayTake)
{
    struct Case {
        bool Unicast;
        const char* Typed;
        bool Closes;
    };
    const Case Cases[] = {
        {true, "", false},        {true, "a.b.c.d", false}, {true, "127.0.0.1", false},
        {true, "10.0.0.5", true}, {false, "", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed);
        ScriptedDialogs().Reset();
        TUnicastDialogPtr Dialog(New<TUniMultiForm>(Application));
        Dialog->UnicastCheck->SetChecked(C.Unicast);
        Dialog->Edit1->SetText(C.Typed);
        // Ok given to the form from outside its button; refused, the dialog asks again
        // and the user then leaves.
        ScriptedDialogs().AnswerShowModal(mrOk);
        if (!C.Closes)
            ScriptedDialogs().AnswerShowModal(mrCancel);
        EXPECT_EQ(Dialog->ShowModal(), C.Closes ? mrOk : mrCancel);
        EXPECT_EQ(Dialog->Edit1->Text(), C.Typed);
        const auto Calls = ScriptedDialogs().Calls();
        // Only beeps with MB_OK count; a refusal gives exactly one.
        const auto Beeps = std::count_if(Calls.begin(), Calls.end(), [](const TDialogCall& Call) {
            return Call.Kind == dkBeep && Call.Flags == MB_OK;
        });
        EXPECT_EQ(Beeps, C.Closes ? 0 : 1);
    }
}
