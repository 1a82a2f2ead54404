/*
 * Tests the message dialogs that CreateMessageDialog builds as a TMessageForm, whose caption, icon
 * and button row follow the dialog type and button set, and that MessageDlg, MessageDlgPos and
 * ShowMessage show modally. ScriptedDialogs holds handlers that answer modal showings in the order
 * they were queued. Each handler inspects the form and returns the modal result, mostly by
 * clicking a real button through Press. The service also records every call, which the tests read
 * back afterwards.
 */
#include "platform/stdctrls/Dialogs.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// Captions come in the order Buttons() yields them, so comparing vectors checks the row order as
// well as the set.
std::vector<std::string> ButtonCaptions(TMessageForm* Dialog)
{
    std::vector<std::string> Captions;
    for (TButton* Button : Dialog->Buttons())
        Captions.push_back(Button->Caption());
    return Captions;
}

// Presses a button of the dialog the way the user does and answers what it closed with.
int Press(TObject* Form, TMsgDlgBtn Kind)
{
    auto* Dialog = dynamic_cast<TMessageForm*>(Form);
    EXPECT_NE(Dialog, nullptr);
    // A missing dialog or a button kind the dialog lacks answers mrNone, so the caller gets a
    // plain wrong result instead of a null dereference.
    if (!Dialog || !Dialog->Button(Kind))
        return mrNone;
    // SendMessageA returns only after the click is handled, so the ModalResult read next already
    // reflects the button pressed.
    SendMessageA(Dialog->Button(Kind)->Handle(), BM_CLICK, 0, 0);
    return Dialog->ModalResult();
}
}

TEST(Dialogs, TheTypeGivesCaptionAndIconTheButtonsTheirOrder)
{
    struct TCase {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        const char* Caption;
        bool Icon;
        std::vector<std::string> Captions;
    };
    // Expected captions are listed in row order; mtCustom has no icon and takes the application
    // title as its caption.
    const TCase Cases[] = {
        {mtWarning, {mbOK}, "Warning", true, {"OK"}},
        {mtError, {mbOK}, "Error", true, {"OK"}},
        {mtInformation, mbOKCancel, "Information", true, {"OK", "Cancel"}},
        {mtConfirmation, {mbYes, mbNo}, "Confirm", true, {"&Yes", "&No"}},
        {mtCustom, mbAbortRetryIgnore, "Tarn Device Browser", false, {"&Abort", "&Retry", "&Ignore"}},
        {mtWarning, mbYesAllNoAllCancel, "Warning", true, {"&Yes", "&No", "Cancel", "N&o to All", "Yes to &All"}},
    };
    // Set before any dialog is built, because the mtCustom case reads the title at creation.
    Application->SetTitle("Tarn Device Browser");
    for (const TCase& C : Cases) {
        auto* Dialog = dynamic_cast<TMessageForm*>(CreateMessageDialog("Some items can not be deleted!", C.Type, C.Buttons));
        ASSERT_NE(Dialog, nullptr);
        EXPECT_EQ(Dialog->Caption(), C.Caption);
        EXPECT_EQ(Dialog->Image() != nullptr, C.Icon) << C.Caption;
        EXPECT_EQ(ButtonCaptions(Dialog), C.Captions) << C.Caption;
        EXPECT_EQ(Dialog->Message()->Caption(), "Some items can not be deleted!");
        // The buttons stand in one row inside the dialog.
        for (TButton* Button : Dialog->Buttons())
            EXPECT_LE(Button->Left() + Button->Width(), Dialog->ClientWidth()) << C.Caption;
        // The dialog was never shown, so nothing else frees it.
        Dialog->Free();
    }
}

TEST(Dialogs, MessageDlgIsAnsweredThroughTheDialogService)
{
    const int Forms = Screen->FormCount();
    ScriptedDialogs().AnswerShowModal([](TObject* Form) {
        auto* Dialog = dynamic_cast<TMessageForm*>(Form);
        EXPECT_EQ(Dialog->Caption(), "Confirm");
        EXPECT_EQ(Dialog->Message()->Caption(), "Confirm delete\rKEL2-10-00:50:C2");
        EXPECT_EQ(Dialog->HelpContext(), 0);
        EXPECT_TRUE(Dialog->Button(mbYes)->Default());
        EXPECT_TRUE(Dialog->Button(mbNo)->Cancel());
        EXPECT_EQ(Dialog->Button(mbOK), nullptr);
        return Press(Form, mbYes);
    });
    // Queued second, so it answers the second MessageDlg below.
    ScriptedDialogs().AnswerShowModal([](TObject* Form) { return Press(Form, mbNo); });
    EXPECT_EQ(MessageDlg("Confirm delete\rKEL2-10-00:50:C2", mtConfirmation, {mbYes, mbNo}, 0), mrYes);
    EXPECT_EQ(MessageDlg("Confirm delete\rKEL2-10-00:50:C2", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].Kind, dkShowModal);
    // The recorded Caption is the form's class name, not the window caption "Confirm" checked in
    // the handler.
    EXPECT_EQ(Calls[0].Caption, "TMessageForm");
    // The dialog is freed after it answered.
    EXPECT_EQ(Screen->FormCount(), Forms);
}

TEST(Dialogs, EnterAndEscapePressTheDefaultAndCancelButtons)
{
    for (uint16_t Key : {VK_RETURN, VK_ESCAPE}) {
        ScriptedDialogs().AnswerShowModal([Key](TObject* Form) {
            auto* Dialog = dynamic_cast<TMessageForm*>(Form);
            // The key goes to the first button whatever it is, so mrOk for Enter and mrCancel for
            // Escape show the form routing keys to its Default and Cancel buttons. Pump is needed
            // because the message is only posted.
            PostMessageA(Dialog->Buttons().front()->Handle(), WM_KEYDOWN, Key, 1);
            Pump();
            return Dialog->ModalResult();
        });
        EXPECT_EQ(MessageDlg("Number is out of range!", mtError, mbOKCancel, 0), Key == VK_RETURN ? mrOk : mrCancel);
    }
}

TEST(Dialogs, MessageDlgPosPlacesTheDialogAndShowMessageIsCaptionedWithTheTitle)
{
    Application->SetTitle("Tarn Device Browser");
    ScriptedDialogs().AnswerShowModal([](TObject* Form) {
        auto* Dialog = dynamic_cast<TMessageForm*>(Form);
        EXPECT_EQ(Dialog->Left(), 100);
        EXPECT_EQ(Dialog->Top(), 120);
        EXPECT_EQ(Dialog->HelpContext(), 7);
        return Press(Form, mbOK);
    });
    // Help context 7 and the position 100, 120 must reach the form before it is shown.
    EXPECT_EQ(MessageDlgPos("Placed", mtInformation, {mbOK}, 7, 100, 120), mrOk);
    ScriptedDialogs().AnswerShowModal([](TObject* Form) {
        auto* Dialog = dynamic_cast<TMessageForm*>(Form);
        EXPECT_EQ(Dialog->Caption(), "Tarn Device Browser");
        EXPECT_EQ(ButtonCaptions(Dialog), std::vector<std::string>{"OK"});
        // Returns without pressing, because ShowMessage gives no result to check.
        return mrCancel;
    });
    ShowMessage("Hello");
}

TEST(Dialogs, TheIconsAreDrawnInTheirOwnColours)
{
    struct TCase {
        TMsgDlgType Type;
        TPoint Inside;
        TColor Colour;
    };
    const TCase Cases[] = {
        {mtWarning, {8, 26}, clYellow},
        {mtError, {6, 16}, clRed},
        {mtInformation, {6, 16}, TColor(0xC05000)},
        {mtConfirmation, {6, 16}, TColor(0xC05000)},
    };
    for (const TCase& C : Cases) {
        auto* Dialog = dynamic_cast<TMessageForm*>(CreateMessageDialog("x", C.Type, {mbOK}));
        TBitmap* Icon = Dialog->Image()->Picture()->Bitmap();
        ASSERT_EQ(Icon->Width(), 32);
        // Each point lies inside the icon's drawn shape; information and confirmation share one
        // colour.
        EXPECT_EQ(Icon->Canvas()->Pixels(C.Inside.X, C.Inside.Y), C.Colour) << int(C.Type);
        // The corner pixel must be the button face colour, so the icon's background blends with
        // the dialog.
        EXPECT_EQ(Icon->Canvas()->Pixels(0, 0), ColorToRGB(clBtnFace)) << int(C.Type);
        Dialog->Free();
    }
}
