// The main window as the program makes it: its caption, the box root listed with its
// columns, the dummy boxes of "/TEST", and "About". The program's command line decides
// about the dummy boxes, so ctest runs these tests once without arguments and once more
// with "/test".
#include "kelbox/KelBoxesMain.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "kelbox/KelHooks.h"
#include "platform/Exceptions.h"
#include "platform/Menus.h"
#include "tarnobject/AppInfo.h"
#include "tests/kelbox/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class MainWindow : public MainWindowFixture {};

// The main window whose creation handler fails half-way: the root's images cannot be
// given to the browser.
class MainWindowWhoseCreationFails : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ScriptedDialogs().AnswerMessageBox(IDOK);
        TBoxScreenService* Installed = &BoxScreenService();
        SetBoxScreenService(&NoImages);
        MainWindowFixture::SetUp();
        SetBoxScreenService(Installed);
    }

    struct TNoImages : TBoxScreenService {
        void AttachBrowserImages(TObject*, TImageList*, TImageList*) override
        {
            throw Exception("No images for the list");
        }
    } NoImages;
};

}

TEST_F(MainWindow, CaptionIsTheTitleABlankAndTheProductVersion)
{
    // The test program carries the program's own version resource.
    ASSERT_FALSE(GetProductVersion().empty());
    EXPECT_EQ(Form->Caption(), "Tarn Device Browser " + GetProductVersion());
}

TEST_F(MainWindow, BrowserFillsTheWindowAndListsTheBoxRootWithColumns)
{
    EXPECT_EQ(Form->ClientWidth(), 1055);
    EXPECT_EQ(Form->ClientHeight(), 206);
    EXPECT_EQ(Form->Position(), poScreenCenter);
    EXPECT_EQ(Browser->Parent(), Form);
    EXPECT_EQ(Browser->Align(), alClient);
    EXPECT_EQ(NotifyWnd, Form->Handle());
    EXPECT_TRUE(Browser->WithColumns());
    EXPECT_TRUE(Browser->AsListView());
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Root->GetStoredName(), "Ethernet Tarnboxes");
    EXPECT_FALSE(Root->InitFailed());
    EXPECT_EQ(Root->Owner(), nullptr);
    // List mode: the root has no row of its own.
    EXPECT_EQ(RowOf(Root), nullptr);
}

TEST_F(MainWindow, DummyRowsFollowTheTestSwitch)
{
    const std::vector<TTarnObject*> Rows = RowObjects();
    if (!HasSwitch("/TEST")) {
        EXPECT_TRUE(Rows.empty());
        return;
    }
    ASSERT_EQ(Rows.size(), 2u);
    const char* Models[] = {"KEL2-10", "KEL8"};
    for (size_t I = 0; I < 2; ++I) {
        auto* Box = dynamic_cast<TKelBox*>(Rows[I]);
        ASSERT_NE(Box, nullptr);
        EXPECT_TRUE(Box->Dummy());
        EXPECT_EQ(Box->GetModelName(), Models[I]);
        EXPECT_EQ(Box->Owner(), Root);
        // With columns the first cell is the box's name, not its longer display name.
        EXPECT_EQ(CellText(RowOf(Box), 0), Box->GetStoredName());
        EXPECT_NE(Box->GetStoredName(), Box->GetDisplayName());
    }
}

TEST_F(MainWindow, MenuHoldsOnlyAbout)
{
    EXPECT_EQ(Form->Menu(), Form->MainMenu1);
    ASSERT_EQ(Form->MainMenu1->Items()->Count(), 1);
    EXPECT_EQ(Form->MainMenu1->Items()->Items(0), Form->About1);
    EXPECT_EQ(Form->About1->Caption(), "About");
}

TEST_F(MainWindow, AboutShowsTheSameAboutBoxModallyEachTime)
{
    std::vector<TObject*> Shown;
    for (int Time = 0; Time < 2; ++Time)
        ScriptedDialogs().AnswerShowModal([&](TObject* AboutBox) {
            Shown.push_back(AboutBox);
            return mrOk;
        });
    for (int Time = 0; Time < 2; ++Time)
        SendMessageA(Form->Handle(), WM_COMMAND, MAKEWPARAM(Form->About1->Command(), 0), 0);
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[0], KelAboutForm);
    EXPECT_EQ(Shown[1], KelAboutForm);
    EXPECT_EQ(KelAboutForm->Caption(), "Tarn Device Browser");
}

TEST_F(MainWindowWhoseCreationFails, TheFailureIsShownAndTheWindowStays)
{
    const auto Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Kind, dkMessageBox);
    EXPECT_EQ(Calls[0].Text, "No images for the list.");
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->Caption(), "Tarn Device Browser " + GetProductVersion());
    EXPECT_EQ(NotifyWnd, Form->Handle());
    EXPECT_EQ(Root->GetStoredName(), "Ethernet Tarnboxes");
}
