/*
 * Checks TXcBaseDialog::ShowDialog with a prepared form holding a custom button, a styler and a
 * fill. It covers where the form is placed, its caption and button, the styler settings, the image
 * handed to the fill, retitling while shown and the dialog's defaults. ScriptedDialogs answers
 * each ShowModal with a callback, so a test sets its answer first and inspects the shown form
 * inside it. Dialog->Form() points at the form only while it is shown.
 */
#include "Components/xc/XcBaseDialog.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcBack.h"
#include "Components/xc/XcFormStyler.h"
#include "Components/xc/XcImageList.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// The form a dialog prepares: a custom button, a styler and a background fill, both
// built disabled as the calendar dialog builds them.
class TDialogForm : public TForm {
public:
    explicit TDialogForm(TComponent* AOwner) : TForm(AOwner)
    {
        // The dialog border and the 200 x 100 size fix the offsets that the placement cases
        // expect.
        SetBorderStyle(bsDialog);
        SetBounds(0, 0, 200, 100);
        Custom = New<TButton>(this);
        Custom->SetParent(this);
        Styler = New<TXcFormStyler>(this);
        // Built disabled, so a test sees whether the dialog turns each one on.
        Styler->SetEnabled(false);
        Fill = New<TXcBack>(this);
        Fill->SetEnabled(false);
    }
    TButton* Custom;
    TXcFormStyler* Styler;
    TXcBack* Fill;
};

class XcBaseDialogTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        // The dialog is unowned, while the form and the 400 x 300 anchor at (100, 100) belong to
        // Application.
        Dialog.reset(New<TXcBaseDialog>(nullptr));
        Form.reset(New<TDialogForm>(Application));
        Anchor.reset(New<TForm>(Application));
        Anchor->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override
    {
        // The forms go before the dialog, and all three go before the application fixture tears
        // down.
        Form.reset();
        Anchor.reset();
        Dialog.reset();
        XcApplicationFixture::TearDown();
    }

    int Show(TControl* Relative = nullptr)
    {
        // "Default" is the caption the form keeps when no title is set.
        return Dialog->ShowDialog(Form.get(), Relative, Form->Custom, Form->Styler, Form->Fill, "Default");
    }

    std::unique_ptr<TXcBaseDialog, TObjectDeleter> Dialog;
    std::unique_ptr<TDialogForm, TObjectDeleter> Form;
    std::unique_ptr<TForm, TObjectDeleter> Anchor;
};

TEST_F(XcBaseDialogTest, TheFormIsPlacedByPositionInTheRelativeControl)
{
    struct TCase {
        TXcDlgPosition Position;
        int Left;
        int Top;
    };
    // A 200 x 100 form in a 400 x 300 rectangle at (0, 0).
    const TCase Cases[] = {
        {bpCustom, 0, 0},           {bpTopLeft, 0, 0},         {bpTopCenter, 100, 0},     {bpTopRight, 200, 0},
        {bpCenterLeft, 0, 100},     {bpCenter, 100, 100},      {bpCenterRight, 200, 100}, {bpBottomLeft, 0, 200},
        {bpBottomCenter, 100, 200}, {bpBottomRight, 200, 200},
    };
    // The same rectangle as a form on the screen, and as a child control whose bounds are
    // its parent's client coordinates.
    auto* Child = New<TButton>(Anchor.get());
    Child->SetParent(Anchor.get());
    Child->SetBounds(10, 20, 400, 300);
    // The child's screen origin is the anchor's client origin moved by the child's (10, 20).
    const TPoint ChildOnScreen = Anchor->ClientToScreen(TPoint{10, 20});
    // On a form laid out right to left the child's left edge shows at the far side.
    std::unique_ptr<TForm, TObjectDeleter> Mirrored(New<TForm>(Application));
    Mirrored->SetBounds(100, 100, 500, 400);
    Mirrored->HandleNeeded();
    LayOutWindowRightToLeft(Mirrored->Handle());
    auto* MirroredChild = New<TButton>(Mirrored.get());
    MirroredChild->SetParent(Mirrored.get());
    MirroredChild->SetBounds(10, 20, 400, 300);
    MirroredChild->HandleNeeded();
    // The mirrored child's origin is read from its real window rectangle, where it shows on the
    // screen.
    RECT MirroredShown{};
    GetWindowRect(MirroredChild->Handle(), &MirroredShown);
    const struct {
        const char* Name;
        TControl* Relative;
        TPoint Origin;
    } Relatives[] = {{"a form", Anchor.get(), {100, 100}},
                     {"a child control", Child, ChildOnScreen},
                     {"a child control laid out right to left",
                      MirroredChild,
                      {MirroredShown.left, MirroredShown.top}}};
    for (const auto& Relative : Relatives) {
        SCOPED_TRACE(Relative.Name);
        for (const TCase& Case : Cases) {
            SCOPED_TRACE(static_cast<int>(Case.Position));
            // Offsets come from the rectangle's free space, (400 - 200, 300 - 100) = (200, 200).
            // For example, bpCenter adds half of it, (100, 100), and bpCustom places the form like
            // bpTopLeft.
            Dialog->SetPosition(Case.Position);
            RECT Placed{};
            // The window rectangle is read while the form is shown, since the dialog places it
            // before ShowModal.
            ScriptedDialogs().AnswerShowModal([&](TObject* Shown) {
                EXPECT_EQ(Shown, Form.get());
                EXPECT_EQ(Dialog->Form(), Form.get());
                GetWindowRect(Form->Handle(), &Placed);
                return mrOk;
            });
            EXPECT_EQ(Show(Relative.Relative), mrOk);
            EXPECT_EQ(Placed.left, Relative.Origin.X + Case.Left);
            EXPECT_EQ(Placed.top, Relative.Origin.Y + Case.Top);
            // The dialog sets the place itself, and the form's position setting is left at
            // poDesigned.
            EXPECT_EQ(Form->Position(), poDesigned);
            EXPECT_EQ(Dialog->Form(), nullptr);
        }
    }
}

TEST_F(XcBaseDialogTest, WithoutARelativeControlTheScreenIsTheReference)
{
    // Against the screen, bottom-right puts the form's right and bottom edges on the screen's
    // edges.
    Dialog->SetPosition(bpBottomRight);
    RECT Placed{};
    ScriptedDialogs().AnswerShowModal([&](TObject*) {
        GetWindowRect(Form->Handle(), &Placed);
        return mrCancel;
    });
    EXPECT_EQ(Show(), mrCancel);
    EXPECT_EQ(Placed.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(Placed.bottom, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(XcBaseDialogTest, CaptionAndCustomButtonFollowTheSettings)
{
    struct TCase {
        const char* Title;
        const char* Custom;
        const char* Caption;
        bool ButtonShown;
    };
    const TCase Cases[] = {
        {"", "", "Default", false},
        {"Pick a date", "", "Pick a date", false},
        {"", "Today", "Default", true},
    };
    int CustomClicks = 0;
    Dialog->OnCustomClick = [&](TObject*) { ++CustomClicks; };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Caption);
        Dialog->SetCaptionTitle(Case.Title);
        Dialog->SetCustomButton(Case.Custom);
        // The caption and visibility are preset to the opposite of the expected result, so only
        // the dialog can bring them about.
        Form->Custom->SetCaption("unchanged");
        Form->Custom->SetVisible(!Case.ButtonShown);
        // Cleared so that only a handler the dialog assigns can count a click.
        Form->Custom->OnClick = nullptr;
        ScriptedDialogs().AnswerShowModal([&](TObject*) {
            EXPECT_EQ(Form->Caption(), Case.Caption);
            EXPECT_EQ(Form->Custom->Visible(), Case.ButtonShown);
            return mrOk;
        });
        Show();
        EXPECT_EQ(Form->Custom->Caption(), Case.ButtonShown ? Case.Custom : "unchanged");
        CustomClicks = 0;
        // The click comes after the dialog returned: the button stays wired to OnCustomClick only
        // when the dialog showed it.
        Form->Custom->Click();
        EXPECT_EQ(CustomClicks, Case.ButtonShown ? 1 : 0);
    }
}

TEST_F(XcBaseDialogTest, TheStylerFollowsCaptionFillAndTheCustomizeEventSeesTheForm)
{
    for (bool Fill : {false, true}) {
        SCOPED_TRACE(Fill);
        Dialog->SetCaptionFill(Fill);
        Dialog->SetColors(64);
        // Each pass starts from fsUseFormCaption. The styler is enabled only with CaptionFill and
        // takes Colors 64 then, otherwise 32. fsCheckSystemGradient is added in either case.
        Form->Styler->SetOptions(TXcFormStyleOptions{fsUseFormCaption});
        TObject* Customized = nullptr;
        Dialog->OnCustomize = [&](TObject* Sender) { Customized = Sender; };
        ScriptedDialogs().AnswerShowModal(mrOk);
        Show();
        EXPECT_EQ(Customized, Form.get());
        EXPECT_EQ(Form->Styler->Enabled(), Fill);
        EXPECT_EQ(Form->Styler->Colors(), Fill ? 64 : 32);
        EXPECT_TRUE(Form->Styler->Options().Contains(fsCheckSystemGradient));
        // Without an image list the fill stays off.
        EXPECT_FALSE(Form->Fill->Enabled());
    }
}

// The modal loop carries out what waits, a posted release of the dialog's owner too: the
// dialog freed meanwhile is touched no more once the loop returns.
TEST_F(XcBaseDialogTest, ADialogFreedWhileItsFormIsShownIsNotUsedAfterwards)
{
    // Released from the fixture so it is not freed twice. The callback frees it and nulls the
    // pointer while the form is shown, and the watch catches any later touch of the freed memory.
    TXcBaseDialog* Doomed = Dialog.release();
    TFreedMemoryWatch Watch;
    ScriptedDialogs().AnswerShowModal([&](TObject*) {
        FreeAndNil(Doomed);
        return mrOk;
    });
    Doomed->ShowDialog(Form.get(), nullptr, Form->Custom, Form->Styler, Form->Fill, "Default");
    EXPECT_EQ(Doomed, nullptr);
}

TEST_F(XcBaseDialogTest, ThePictureGoesToTheFormsFill)
{
    std::unique_ptr<TXcImageList, TObjectDeleter> List(New<TXcImageList>(nullptr));
    // One strip with two images: image index 1 is expected to be found in list index 0.
    List->AddItem(nullptr);
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    Picture->SetSize(16, 16);
    List->Strips(0)->AddImage(Picture.get(), nullptr);
    List->Strips(0)->AddImage(Picture.get(), nullptr);
    Dialog->Image().SetList(List.get());
    Dialog->Image().SetImageIndex(1);
    ScriptedDialogs().AnswerShowModal([&](TObject*) {
        EXPECT_TRUE(Form->Fill->Enabled());
        EXPECT_TRUE(Form->Fill->IsHooked());
        return mrOk;
    });
    Show();
    EXPECT_EQ(Form->Fill->Image().List(), List.get());
    EXPECT_EQ(Form->Fill->Image().ImageIndex(), 1);
    EXPECT_EQ(Form->Fill->Image().ListIndex(), 0);
    EXPECT_FALSE(Form->Fill->ImageMissing());
    // The form goes first because the fill refers to the list, and the local list is destroyed
    // before the fixture's TearDown.
    Form.reset();
}

TEST_F(XcBaseDialogTest, ChangingTheTitleWhileShownRetitlesTheForm)
{
    for (bool StylerDrawsTheTitle : {false, true}) {
        SCOPED_TRACE(StylerDrawsTheTitle ? "the styler draws the title" : "the system draws the title");
        Form.reset(New<TDialogForm>(Application));
        Dialog->SetCaptionTitle("");
        Dialog->SetCaptionFill(StylerDrawsTheTitle);
        // Without fsUseFormCaption the styler draws the title. The form's own caption is then a
        // single space, and the styler's caption text carries the title.
        if (StylerDrawsTheTitle)
            Form->Styler->SetOptions(Form->Styler->Options() - TXcFormStyleOptions{fsUseFormCaption});
        ScriptedDialogs().AnswerShowModal([&](TObject*) {
            Dialog->SetCaptionTitle("Renamed");
            EXPECT_EQ(Form->Caption(), StylerDrawsTheTitle ? " " : "Renamed");
            if (StylerDrawsTheTitle) {
                EXPECT_EQ(Form->Styler->CaptionText(), "Renamed");
            }
            return mrOk;
        });
        Show();
        // After the dialog returned a new title no longer reaches the form, which keeps "Renamed"
        // as its caption.
        Dialog->SetCaptionTitle("Later");
        Form->Styler->SetEnabled(false);
        EXPECT_EQ(Form->Caption(), "Renamed");
    }
}

TEST_F(XcBaseDialogTest, Defaults)
{
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(Dialog->Effect(), deNone);
    EXPECT_TRUE(Dialog->ShowHints());
    EXPECT_FALSE(Dialog->CaptionFill());
    EXPECT_EQ(Dialog->Colors(), 32);
    EXPECT_EQ(Dialog->Position(), bpCenter);
    EXPECT_EQ(Dialog->RelatePos(), brScreen);
    EXPECT_TRUE(Dialog->CtlXP());
    ASSERT_NE(Dialog->Hints(), nullptr);
    EXPECT_EQ(Dialog->Hints()->Count(), 0);
}

}
