// Tarn Device Browser driven as a user drives it, beside the box simulator in the private
// network namespace: the program runs as its own process, the tests look at its windows
// on the screen and give it keys and clicks, and what it sends reaches the simulator,
// whose log of received commands they read. The tests skip unless they run beside the
// simulator (tests/kelbox/beside_boxsim.py).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/ProgramDriver.h"
#include "tests/app/ScreenText.h"
#include "tests/kelbox/BoxSimControl.h"

namespace {

// The browser lays its rows out 18 pixels high at a zoom of 100%.
constexpr int RowHeight = 18;

std::string MacOf(int Model, int Number)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "02:4b:45:%02x:00:%02x", Model, Number);
    return Text;
}

// The number of rows, from the top of the list, that show anything on the list's white.
int ShownRows(const TScreenImage& List)
{
    int Rows = 0;
    for (; (Rows + 1) * RowHeight <= List.Height(); ++Rows) {
        bool Shows = false;
        for (int Y = Rows * RowHeight; Y < (Rows + 1) * RowHeight && !Shows; ++Y)
            for (int X = 0; X < List.Width() && !Shows; ++X)
                Shows = List.Pixel(X, Y) != 0xFFFFFF;
        if (!Shows)
            break;
    }
    return Rows;
}

// The rows that show Text, each once.
std::vector<int> RowsShowing(const TScreenImage& List, const std::string& Text, const TScreenFont& Font = RowFont())
{
    std::vector<int> Rows;
    for (POINT At : List.Find(Text, Font))
        if (const int Row = At.y / RowHeight; Rows.empty() || Rows.back() != Row)
            Rows.push_back(Row);
    return Rows;
}

class TarnBrowserBesideTheBoxSimulator : public testing::Test {
protected:
    void SetUp() override
    {
        const int Port = TBoxSimControl::PortFromEnvironment();
        if (!Port)
            GTEST_SKIP() << "needs the box simulator";
        ASSERT_TRUE(Control.Connect(Port));
    }

    void TearDown() override
    {
        if (Program.Running()) {
            DWORD ExitCode = 0;
            Program.Close(ExitCode);
        }
        for (const std::string& Mac : Added)
            Control.Remove(Mac);
    }

    bool AddBox(const std::string& Mac, const std::string& Spec, bool Unconfigured = false)
    {
        Added.push_back(Mac);
        return Control.Add(Spec + ",mac=" + Mac, Unconfigured);
    }

    TScreenImage List() const { return TScreenImage::OfClient(Program.Tree()); }

    // The place in the list where Text shows, once and only once.
    bool PlaceInList(const std::string& Text, POINT& At)
    {
        std::vector<POINT> Places;
        WaitFor([&] { return (Places = List().Find(Text, RowFont())).size() == 1; });
        if (Places.size() != 1)
            return false;
        At = Places[0];
        return true;
    }

    // The editor open in a cell of the list; nullptr when none.
    HWND OpenEditor(const std::string& ClassName) const
    {
        for (HWND Editor : ChildWindows(Program.Tree(), ClassName))
            if (IsWindowVisible(Editor))
                return Editor;
        return nullptr;
    }

    // Makes the row that shows Name the focused one, as a right click does.
    bool FocusRow(const std::string& Name)
    {
        POINT Row;
        if (!PlaceInList(Name, Row) || !BringToFront(Program.MainWindow()))
            return false;
        RightClickAt(Program.Tree(), {Row.x + 4, Row.y + 4});
        if (!WaitFor([&] { return Program.OpenPopupMenu() != nullptr; }))
            return false;
        PressKey(VK_ESCAPE);
        return WaitFor([&] { return !Program.OpenPopupMenu(); });
    }

    // Right-clicks the row that shows Name and clicks Item in the menu that opens.
    bool ChooseFromContextMenu(const std::string& Name, const std::string& Item)
    {
        POINT Row;
        if (!PlaceInList(Name, Row) || !BringToFront(Program.MainWindow()))
            return false;
        RightClickAt(Program.Tree(), {Row.x + 4, Row.y + 4});
        HWND Menu = nullptr;
        std::vector<POINT> Places;
        WaitFor([&] {
            Menu = Program.OpenPopupMenu();
            return Menu && (Places = TScreenImage::OfClient(Menu).Find(Item, MenuFont())).size() == 1;
        });
        if (Places.size() != 1)
            return false;
        ClickAt(Menu, {Places[0].x + 4, Places[0].y + 4});
        return WaitFor([&] { return !Program.OpenPopupMenu(); });
    }

    // Waits until every name shows in a row of its own.
    bool ListShows(const std::vector<std::string>& Names)
    {
        return WaitFor([&] {
            const TScreenImage Now = List();
            for (const std::string& Name : Names)
                if (RowsShowing(Now, Name).size() != 1)
                    return false;
            return true;
        });
    }

    TBoxSimControl Control;
    TProgram Program;
    std::vector<std::string> Added;
};

}  // namespace

TEST_F(TarnBrowserBesideTheBoxSimulator, StartsWithItsCaptionAndListsTheSimulatorsBoxes)
{
    ASSERT_TRUE(AddBox(MacOf(0x10, 0x01), "kel2-10,name=Stage Left"));
    ASSERT_TRUE(AddBox(MacOf(0x80, 0x02), "kel8,name=Dimmer Rack"));
    ASSERT_TRUE(AddBox(MacOf(0x20, 0x03), "kel2-10/100,name=New Box", true));
    ASSERT_TRUE(Program.Start());

    ASSERT_FALSE(TProgram::ProductVersion().empty());
    EXPECT_EQ(WindowText(Program.MainWindow()), "Tarn Device Browser " + TProgram::ProductVersion());
    EXPECT_EQ(WindowClass(GetParent(Program.Tree())), "TTarnBrowser");
    EXPECT_EQ(GetParent(GetParent(Program.Tree())), Program.MainWindow());

    ASSERT_TRUE(ListShows({"Stage Left", "Dimmer Rack", "New Box"}));
    EXPECT_EQ(ShownRows(List()), 3);
    EXPECT_TRUE(List().Shows("Alive", RowFont()));

    // A box that starts speaking while the program runs gets a row of its own.
    ASSERT_TRUE(AddBox(MacOf(0x10, 0x04), "kel2-10,name=Late Comer"));
    ASSERT_TRUE(ListShows({"Stage Left", "Dimmer Rack", "New Box", "Late Comer"}));
    EXPECT_EQ(ShownRows(List()), 4);
}

TEST_F(TarnBrowserBesideTheBoxSimulator, ClosingTheMainWindowEndsTheProgram)
{
    ASSERT_TRUE(Program.Start());
    DWORD ExitCode = 1;
    EXPECT_TRUE(Program.Close(ExitCode));
    EXPECT_EQ(ExitCode, 0u);
}

TEST_F(TarnBrowserBesideTheBoxSimulator, AboutInTheMenuBarShowsTheAboutBoxUntilOk)
{
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(BringToFront(Program.MainWindow()));
    // "About" is the menu bar's only item, just above the client area's left corner.
    ClickAt(Program.MainWindow(), {12, -GetSystemMetrics(SM_CYMENU) / 2});
    HWND About = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (About = Program.VisibleWindow("Tarn Device Browser")) != nullptr; }));

    std::vector<HWND> Ok;
    for (HWND Button : ChildWindows(About, "TButton"))
        if (WindowText(Button) == "Ok")
            Ok.push_back(Button);
    ASSERT_EQ(Ok.size(), 1u);
    ClickAt(Ok[0], ClientCentre(Ok[0]));
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(About); }));
    EXPECT_TRUE(Program.Running());
}

TEST_F(TarnBrowserBesideTheBoxSimulator, IdentifyFromTheContextMenuSendsKoIdentifyWithTheBoxesMac)
{
    const std::string Mac = MacOf(0x10, 0x11);
    ASSERT_TRUE(AddBox(Mac, "kel2-10,name=Stage Left"));
    ASSERT_TRUE(AddBox(MacOf(0x80, 0x12), "kel8,name=Dimmer Rack"));
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(ListShows({"Stage Left", "Dimmer Rack"}));
    const int Since = Control.NextLogIndex();

    ASSERT_TRUE(ChooseFromContextMenu("Stage Left", "Identify"));
    // Opcode 5 and the MAC, nothing more; a box found by multicast is told through the group.
    EXPECT_EQ(Control.WaitHex(1, "KO_Identify", "", Since), (std::vector<std::string>{"0500024b45100011"}));
    EXPECT_EQ(Control.LoggedDestinations("KO_Identify", Since), (std::vector<std::string>{"237.1.1.1:37895"}));
}

TEST_F(TarnBrowserBesideTheBoxSimulator, NameTypedIntoItsCellReachesTheBoxAsKoSetName)
{
    const std::string Mac = MacOf(0x10, 0x21);
    ASSERT_TRUE(AddBox(Mac, "kel2-10,name=Stage Left"));
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(ListShows({"Stage Left"}));
    const int Since = Control.NextLogIndex();
    ASSERT_TRUE(FocusRow("Stage Left"));

    // Escape leaves the name as it was.
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return OpenEditor("TBEdit") != nullptr; }));
    TypeText("Nothing");
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return !OpenEditor("TBEdit"); }));

    // The editor opens with the whole name selected, so typing replaces it.
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return OpenEditor("TBEdit") != nullptr; }));
    TypeText("Front Truss");
    PressKey(VK_RETURN);
    // Opcode 4, the MAC, the length and the characters, the rest of the 32 bytes zero.
    EXPECT_EQ(Control.WaitHex(1, "KO_SetName", "", Since),
              (std::vector<std::string>{"0400024b45100021" "0b" "46726f6e74205472757373" + std::string(40, '0')}));
    // The box takes the name and reports it; the row shows what the box reports.
    EXPECT_TRUE(ListShows({"Front Truss"}));
    EXPECT_TRUE(List().Find("Stage Left", RowFont()).empty());
    // The edit left with Escape sent nothing.
    EXPECT_EQ(Control.LoggedDestinations("KO_SetName", Since).size(), 1u);
}
