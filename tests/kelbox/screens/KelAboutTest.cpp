// The about box: its layout, its caption, its picture, and the links that the shell opens.
#include "kelbox/screens/KelAbout.h"

#include <windows.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Components/skins/controls/kLabel.h"
#include "platform/Application.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class KelAbout : public testing::Test {
protected:
    void SetUp() override
    {
        // The title is set before the form is created, and the caption test expects the form's
        // caption to equal it.
        Application->SetTitle("Tarn Device Browser");
        Form = New<TKelAboutForm>(nullptr);
    }
    void TearDown() override { Form->Free(); }

    // A left click on the middle of a windowless control, as the user gives it.
    void ClickOn(TControl* Control)
    {
        // The labels are windowless, so the click goes to the form's handle at the label's centre
        // in client coordinates. MAKELPARAM puts x in the low word and y in the high word; a label
        // at left 10 and width 100 gives x 60.
        const LPARAM At = MAKELPARAM(Control->Left() + Control->Width() / 2, Control->Top() + Control->Height() / 2);
        SendMessageA(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
        SendMessageA(Form->Handle(), WM_LBUTTONUP, 0, At);
    }

    TKelAboutForm* Form = nullptr;
};

}

TEST_F(KelAbout, LayoutOfTheBox)
{
    EXPECT_EQ(Form->ClientWidth(), 265);
    EXPECT_EQ(Form->ClientHeight(), 237);
    EXPECT_EQ(Form->Position(), poScreenCenter);
    EXPECT_EQ(Form->Image1->Width(), 198);
    EXPECT_EQ(Form->Image1->Height(), 142);
    for (TkLabel* Link : {Form->Label1, Form->Label2}) {
        EXPECT_EQ(Link->Alignment(), taCenter);
        EXPECT_EQ(Link->Font()->Color(), clBlue);
        EXPECT_EQ(Link->Cursor(), crHandPoint);
        EXPECT_EQ(Link->Caption().rfind("https://", 0), 0u) << Link->Caption();
    }
    EXPECT_NE(Form->Label1->Caption(), Form->Label2->Caption());
    EXPECT_EQ(Form->Button1->Caption(), "Ok");
    EXPECT_EQ(Form->Button1->ModalResult(), mrOk);
}

TEST_F(KelAbout, CaptionIsTheApplicationTitle)
{
    EXPECT_EQ(Form->Caption(), "Tarn Device Browser");
}

TEST_F(KelAbout, PictureIsDrawnAtItsOwnSize)
{
    TBitmap* Picture = Form->Image1->Picture()->Bitmap();
    ASSERT_EQ(Picture->Width(), 198);
    ASSERT_EQ(Picture->Height(), 142);
    // Every fourth pixel is sampled each way, which is 50 columns by 36 rows. More than 20
    // distinct colours shows a real picture, not a flat fill.
    std::set<TColor> Colours;
    for (int Y = 0; Y < 142; Y += 4)
        for (int X = 0; X < 198; X += 4)
            Colours.insert(Picture->Canvas()->Pixels(X, Y));
    EXPECT_GT(Colours.size(), 20u);
}

TEST_F(KelAbout, EachLinkAsksTheShellToOpenItsAddress)
{
    for (TkLabel* Link : {Form->Label1, Form->Label2}) {
        ScriptedDialogs().Reset();
        // ShellExecute reports success with values above 32, and 33 is the smallest of them.
        ScriptedDialogs().AnswerShellExecute(33);
        ClickOn(Link);
        const auto Calls = ScriptedDialogs().Calls();
        ASSERT_EQ(Calls.size(), 1u);
        EXPECT_EQ(Calls[0].Kind, dkShellExecute);
        EXPECT_EQ(Calls[0].Caption, "open");
        EXPECT_EQ(Calls[0].Text, Link->Caption());
        EXPECT_EQ(Calls[0].Flags, static_cast<uint32_t>(SW_SHOWNORMAL));
        EXPECT_EQ(Calls[0].Parent, Form->Handle());
    }
}

TEST_F(KelAbout, AFailedOrEmptyLinkIsHarmless)
{
    // A result of 2 is a failure. Still only one call is recorded, so no message follows it.
    ScriptedDialogs().AnswerShellExecute(2);
    ClickOn(Form->Label1);
    EXPECT_EQ(ScriptedDialogs().Calls().size(), 1u);

    // With an empty caption the click makes no shell call, and the count stays at one.
    Form->Label2->SetCaption("");
    ClickOn(Form->Label2);
    EXPECT_EQ(ScriptedDialogs().Calls().size(), 1u);
}
