/*
 * Tests the message and delete-confirmation dialogs by scripting their modal loop instead of
 * showing them. Press installs an answer that records the caption, text, buttons, help context and
 * position of the next message dialog, then clicks the chosen button and returns the form's modal
 * result. Kinds reads back the order of beeps and modal shows that ScriptedDialogs logged, and the
 * fixture makes free-standing named objects held by TOwned. Comparing the screen's form count
 * before and after proves each dialog is freed, also when showing it throws.
 */
#include "browser/DialogHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "browser/Browser.h"
#include "platform/Application.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnObject.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Holds a framework object and frees it through TObjectDeleter when it leaves scope.
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// What the message dialog showed when it was answered.
struct TShownDialog {
    std::string Caption;
    std::string Text;
    std::vector<TMsgDlgBtn> Buttons;
    // -1 and poDesigned stay in place when no message dialog was answered.
    int HelpContext = -1;
    TPosition Position = poDesigned;
};

// Answers the next message dialog by pressing the button of Kind, noting what it showed.
void Press(TMsgDlgBtn Kind, TShownDialog& Shown)
{
    // A form that is not a TMessageForm gets mrNone. So does a dialog without a Kind button, but
    // only after what it showed has been recorded.
    ScriptedDialogs().AnswerShowModal([Kind, &Shown](TObject* Form) {
        auto* Dialog = dynamic_cast<TMessageForm*>(Form);
        if (!Dialog)
            return mrNone;
        Shown.Caption = Dialog->Caption();
        Shown.Text = Dialog->Message()->Caption();
        // Buttons are probed in this fixed order, so Shown.Buttons follows it and not the order
        // asked for: asking for {mbRetry, mbCancel} records {mbCancel, mbRetry}.
        for (TMsgDlgBtn Candidate : {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbHelp})
            if (Dialog->Button(Candidate))
                Shown.Buttons.push_back(Candidate);
        Shown.HelpContext = Dialog->HelpContext();
        Shown.Position = Dialog->Position();
        if (!Dialog->Button(Kind))
            return mrNone;
        // A real BM_CLICK on the button's window lets the dialog set its own ModalResult, which
        // then becomes the scripted answer.
        SendMessageA(Dialog->Button(Kind)->Handle(), BM_CLICK, 0, 0);
        return Dialog->ModalResult();
    });
}

std::vector<TDialogKind> Kinds()
{
    std::vector<TDialogKind> Result;
    for (const TDialogCall& Call : ScriptedDialogs().Calls())
        Result.push_back(Call.Kind);
    return Result;
}

class DialogHelpersTest : public testing::Test {
protected:
    void SetUp() override { InitTarnObject(); }

    TOwned<TTarnObject> Named(const std::string& Name)
    {
        TOwned<TTarnObject> Obj(New<TTarnObject>());
        Obj->SetFreeStanding(true);
        Obj->SetName(Name);
        return Obj;
    }
};

TEST_F(DialogHelpersTest, MessageDialogShowsTheTypeCentredAndAnswersThePressedButton)
{
    struct TCase {
        std::string Title;
        TMsgDlgType Type;
        int HelpCtx;
        TMsgDlgButtons Buttons;
        TMsgDlgBtn Pressed;
        std::string Caption;
        int Answer;
    };
    // Whether the title is empty or not, the caption is the word for the type, so the title never
    // shows; the four cases make four modal calls and no beep.
    const TCase Cases[] = {
        {"", mtWarning, 0, {mbOK}, mbOK, "Warning", mrOk},
        {"Tarn", mtError, 7, {mbOK, mbCancel}, mbCancel, "Error", mrCancel},
        {"", mtInformation, 0, {mbYes, mbNo, mbCancel}, mbNo, "Information", mrNo},
        {"Delete?", mtConfirmation, 12, {mbYes, mbNo}, mbYes, "Confirm", mrYes},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Caption);
        const int FormsBefore = Screen->CustomFormCount();
        TShownDialog Shown;
        Press(Case.Pressed, Shown);

        EXPECT_EQ(ShowMessageDialog(Case.Title, "Port 2 has no universe", Case.Type, Case.HelpCtx, Case.Buttons),
                  Case.Answer);
        EXPECT_EQ(Shown.Caption, Case.Caption) << "the title is not shown";
        EXPECT_EQ(Shown.Text, "Port 2 has no universe");
        // The number of set bits in the requested button set must match the buttons found on the
        // form: {mbYes, mbNo, mbCancel} gives 3.
        EXPECT_EQ(Shown.Buttons.size(), static_cast<size_t>(__builtin_popcountll(Case.Buttons.Bits())));
        EXPECT_EQ(Shown.HelpContext, Case.HelpCtx);
        EXPECT_EQ(Shown.Position, poScreenCenter);
        EXPECT_EQ(Screen->CustomFormCount(), FormsBefore) << "the dialog is freed";
    }
    EXPECT_EQ(Kinds(), std::vector<TDialogKind>(std::size(Cases), dkShowModal)) << "no beeps";
}

TEST_F(DialogHelpersTest, MessageDialogIsFreedWhenShowingFails)
{
    const int FormsBefore = Screen->CustomFormCount();
    // The scripted answer throws instead of closing the dialog; the form count must still come
    // back to its start, so the dialog is freed on that path too.
    ScriptedDialogs().AnswerShowModal([](TObject*) -> int { throw std::runtime_error("no display"); });

    EXPECT_THROW(ShowMessageDialog("", "Text", mtInformation, 0, {mbOK}), std::runtime_error);
    EXPECT_EQ(Screen->CustomFormCount(), FormsBefore);
}

TEST_F(DialogHelpersTest, ConfirmDeleteOfNothingAsksNothing)
{
    EXPECT_FALSE(ConfirmDeleteDialog(nullptr));
    EXPECT_TRUE(ScriptedDialogs().Calls().empty()) << "no beep and no dialog";
}

TEST_F(DialogHelpersTest, ConfirmDeleteBeepsAndAsksYesOrNoNamingTheObject)
{
    struct TCase {
        TMsgDlgBtn Pressed;
        bool Confirmed;
    };
    const TCase Cases[] = {{mbYes, true}, {mbNo, false}};
    TOwned<TTarnObject> Box = Named("KEL2-10 Stage left");
    for (const TCase& Case : Cases) {
        ScriptedDialogs().Reset();
        TShownDialog Shown;
        Press(Case.Pressed, Shown);

        EXPECT_EQ(ConfirmDeleteDialog(Box.get()), Case.Confirmed);
        EXPECT_EQ(Shown.Caption, "Confirm");
        EXPECT_EQ(Shown.Text, "Confirm delete\rKEL2-10 Stage left");
        EXPECT_EQ(Shown.Buttons, (std::vector<TMsgDlgBtn>{mbYes, mbNo}));
        EXPECT_EQ(Kinds(), (std::vector<TDialogKind>{dkBeep, dkShowModal}));
        // The beep is logged before the modal show and carries MB_ICONASTERISK.
        EXPECT_EQ(ScriptedDialogs().Calls().front().Flags, static_cast<uint32_t>(MB_ICONASTERISK));
    }
}

TEST_F(DialogHelpersTest, ConfirmDeleteClosedWithoutAnswerIsNo)
{
    TOwned<TTarnObject> Box = Named("Box");
    // mrCancel is answered without pressing any button, as when the dialog is closed; anything
    // other than Yes counts as no.
    ScriptedDialogs().AnswerShowModal(mrCancel);

    EXPECT_FALSE(ConfirmDeleteDialog(Box.get()));
}

TEST_F(DialogHelpersTest, InstalledConfirmationAnswersTheObjectFramework)
{
    // InitBrowser installs the browser's service, so the framework's ConfirmDelete reaches the
    // same dialog; the saved service is put back at the end.
    TObjectBrowserService* Saved = &ObjectBrowserService();
    InitBrowser();
    TOwned<TTarnObject> Box = Named("Dimmer rack");
    TShownDialog Shown;
    Press(mbYes, Shown);

    EXPECT_TRUE(ConfirmDelete(Box.get()));
    EXPECT_EQ(Shown.Text, "Confirm delete\rDimmer rack");
    SetObjectBrowserService(Saved);
}

TEST_F(DialogHelpersTest, ErrorBoxBeepsAndShowsAnErrorWhateverTheTitle)
{
    TShownDialog Shown;
    Press(mbOK, Shown);

    // The "Oops" title is ignored: the caption is still Error, the help context is 0, and the beep
    // before the dialog carries MB_ICONHAND.
    EXPECT_EQ(ErrorBox("Some items can not be deleted!", "Oops", {mbOK}), mrOk);
    EXPECT_EQ(Shown.Caption, "Error");
    EXPECT_EQ(Shown.Text, "Some items can not be deleted!");
    EXPECT_EQ(Shown.Buttons, std::vector<TMsgDlgBtn>{mbOK});
    EXPECT_EQ(Shown.HelpContext, 0);
    EXPECT_EQ(Kinds(), (std::vector<TDialogKind>{dkBeep, dkShowModal}));
    EXPECT_EQ(ScriptedDialogs().Calls().front().Flags, static_cast<uint32_t>(MB_ICONHAND));
}

TEST_F(DialogHelpersTest, ErrorBoxAnswersTheButtonPressed)
{
    TShownDialog Shown;
    Press(mbRetry, Shown);

    EXPECT_EQ(ErrorBox("Box does not answer", "Error", {mbRetry, mbCancel}), mrRetry);
    EXPECT_EQ(Shown.Buttons, (std::vector<TMsgDlgBtn>{mbCancel, mbRetry}));
}

} // namespace
