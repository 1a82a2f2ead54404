// The main window as the program makes it: its caption, the box root listed with its
// columns, the dummy boxes of "/TEST", and "About". The program's command line decides
// about the dummy boxes, so ctest runs these tests once without arguments and once more
// with "/test".
#include "kelbox/screens/KelBoxesMain.h"

#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browser/BrowserColumns.h"
#include "kelbox/KelHooks.h"
#include "platform/core/Exceptions.h"
#include "platform/stdctrls/Menus.h"
#include "tarnobject/AppInfo.h"
#include "tests/app/ScreenText.h"
#include "tests/kelbox/KelDatagrams.h"
#include "tests/kelbox/screens/MainWindowFixture.h"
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

// The main window started while another program holds the box port alone, so that the
// box root cannot open its command socket.
class MainWindowWithoutTheBoxPort : public MainWindowFixture {
protected:
    void SetUp() override
    {
        WSADATA Data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &Data), 0);
        Holder = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_NE(Holder, INVALID_SOCKET);
        BOOL Exclusive = TRUE;
        setsockopt(Holder, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&Exclusive),
                   sizeof Exclusive);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(KelCommandPort);
        ASSERT_EQ(bind(Holder, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
        MainWindowFixture::SetUp();
    }

    void TearDown() override
    {
        if (Form)
            MainWindowFixture::TearDown();
        if (Holder != INVALID_SOCKET)
            closesocket(Holder);
        WSACleanup();
    }

    SOCKET Holder = INVALID_SOCKET;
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

TEST_F(MainWindow, AUniverseCellPaintsItsNumberOnlyForAPortThatCarriesDmx)
{
    // "Stage Left" sends DMX on its first port from universe 1, shown one-based;
    // "Stage Right" has its first port, set to Compulite with its one-based VC, disabled.
    keltest::TReplyFields Left = keltest::SampleReplyFields(2);
    keltest::TReplyFields Right = Left;
    Right.Mac[5] = 0x02;
    Right.Name = "Stage Right";
    Right.Ports[0].SetMode(KPM_Disabled);
    Right.Ports[0].SetProtocol(KPP_Compulite);
    Root->HandleReply(keltest::StatusReply(KO_Status, Left), IpOfOctets(127, 0, 0, 2));
    Root->HandleReply(keltest::StatusReply(KO_Status, Right), IpOfOctets(127, 0, 0, 3));
    struct TCell {
        TKelBox* Box;
        std::string Caption;
        std::string Shown;  // empty: nothing at all is painted in the cell
    };
    std::vector<TCell> Cells;
    for (TTarnObject* Row : RowObjects()) {
        auto* Box = dynamic_cast<TKelBox*>(Row);
        ASSERT_NE(Box, nullptr);
        if (Box->GetStoredName() == "Stage Left") {
            Cells.push_back({Box, "1:Universe", "2"});
        } else if (Box->GetStoredName() == "Stage Right") {
            Cells.push_back({Box, "1:VC", ""});
            Cells.push_back({Box, "1:Universe", ""});
        } else {
            // The dummy boxes' ports are all disabled.
            ASSERT_TRUE(Box->Dummy());
            for (int Port = 0; Port < Box->PortCount(); ++Port)
                Cells.push_back({Box, std::to_string(Port + 1) + ":Universe", ""});
        }
    }
    ASSERT_EQ(Cells.size(), HasSwitch("/TEST") ? 3u + 2u + 8u : 3u);
    Form->Show();
    Application->ProcessMessages();
    Tree()->Update();

    std::set<TKelBox*> Seen;
    for (const TCell& Cell : Cells) {
        SCOPED_TRACE(Cell.Box->GetStoredName() + " " + Cell.Caption);
        PDataNode Row = RowOf(Cell.Box);
        TColumndefs* Set = Browser->NodeColumnSet(Row);
        ASSERT_NE(Set, nullptr);
        int Column = -1;
        for (int I = 0; I < Set->Count(); ++I)
            if (Set->Def(I)->Param.Caption == Cell.Caption)
                Column = I;
        ASSERT_GE(Column, 0);
        const TRect R = Tree()->GetDisplayRect(Row, Column, false);
        // A dummy's later ports lie beyond the window's right edge.
        if (Cell.Box->Dummy() && R.Right > Tree()->ClientWidth())
            continue;
        ASSERT_LE(R.Right, Tree()->ClientWidth());
        Seen.insert(Cell.Box);
        // The cell a pixel in from its edges, as the screen shows it.
        const TScreenImage Image =
            TScreenImage::Of(Tree()->Handle(), RECT{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
        if (!Cell.Shown.empty()) {
            EXPECT_EQ(Image.Find(Cell.Shown, RowFont()).size(), 1u);
            continue;
        }
        int Inked = 0;
        for (int Y = 0; Y < Image.Height(); ++Y)
            for (int X = 0; X < Image.Width(); ++X)
                Inked += Image.Pixel(X, Y) != Image.Pixel(0, 0);
        EXPECT_EQ(Inked, 0);
    }
    EXPECT_EQ(Seen.size(), RowObjects().size());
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

TEST_F(MainWindowWithoutTheBoxPort, TheCaptionTellsThatNoBoxCanBeHeard)
{
    ASSERT_TRUE(Root->InitFailed());
    const std::string Caption =
        "Tarn Device Browser " + GetProductVersion() + " - Ethernet Tarnboxes, initialization failed";
    EXPECT_EQ(Form->Caption(), Caption);
    char Title[256] = {};
    GetWindowTextA(Form->Handle(), Title, sizeof Title);
    EXPECT_EQ(std::string(Title), Caption);
    // The list itself shows no row of the root, whatever the failure.
    EXPECT_EQ(RowOf(Root), nullptr);
}
