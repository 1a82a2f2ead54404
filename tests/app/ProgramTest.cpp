// Tarn Device Browser driven as a user drives it, beside the box simulator in the private
// network namespace: the program runs as its own process, the tests look at its windows
// on the screen and give it keys and clicks, and what it sends reaches the simulator,
// whose log of received commands they read. The tests skip unless they run beside the
// simulator (tests/kelbox/beside_boxsim.py).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/ProgramDriver.h"
#include "tests/app/ScreenText.h"
#include "tests/kelbox/BoxSimControl.h"
#include "tests/support/MessagePump.h"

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

// The controls of a class in a dialog, top row first, each row from the left.
std::vector<HWND> ControlsInReadingOrder(HWND Dialog, const std::string& ClassName)
{
    std::vector<HWND> Controls = ChildWindows(Dialog, ClassName);
    auto Place = [](HWND Wnd) {
        RECT R{};
        GetWindowRect(Wnd, &R);
        return std::pair{R.top, R.left};
    };
    std::sort(Controls.begin(), Controls.end(), [&](HWND A, HWND B) { return Place(A) < Place(B); });
    return Controls;
}

// The child window of a class with a caption; nullptr unless there is exactly one.
HWND ControlCaptioned(HWND Dialog, const std::string& ClassName, const std::string& Caption)
{
    std::vector<HWND> Found;
    for (HWND Wnd : ChildWindows(Dialog, ClassName))
        if (WindowText(Wnd) == Caption)
            Found.push_back(Wnd);
    return Found.size() == 1 ? Found[0] : nullptr;
}

// Clicks into an edit, selects what it holds and types Text over it.
void TypeInto(HWND Edit, const std::string& Text)
{
    ClickAt(Edit, ClientCentre(Edit));
    PressKey(VK_HOME);
    PressKey(VK_END, {VK_SHIFT});
    TypeText(Text);
}

// The texts of the "Set IP" dialog's octet edits, address first, trimmed as the dialog
// trims them.
std::vector<std::string> OctetTexts(const std::vector<HWND>& Octets)
{
    std::vector<std::string> Texts;
    for (HWND Octet : Octets) {
        std::string Text = WindowText(Octet);
        Text.erase(0, Text.find_first_not_of(' '));
        Text.erase(Text.find_last_not_of(' ') + 1);
        Texts.push_back(Text);
    }
    return Texts;
}

// The shape the mouse pointer has on the screen now.
HCURSOR PointerShape()
{
    CURSORINFO Info{};
    Info.cbSize = sizeof Info;
    GetCursorInfo(&Info);
    return Info.hCursor;
}

// The rows that show Text, each once.
std::vector<int> RowsShowing(const TScreenImage& List, const std::string& Text)
{
    std::vector<int> Rows;
    for (POINT At : List.Find(Text, RowFont()))
        if (const int Row = At.y / RowHeight; Rows.empty() || Rows.back() != Row)
            Rows.push_back(Row);
    return Rows;
}

class TarnBrowserBesideTheBoxSimulator : public testing::Test {
protected:
    void SetUp() override
    {
        if (!TBoxSimSession::Available())
            GTEST_SKIP() << "needs the box simulator";
        ASSERT_TRUE(Control.Open());
    }

    void TearDown() override
    {
        if (Program.Running()) {
            DWORD ExitCode = 0;
            Program.Close(ExitCode);
        }
    }

    TScreenImage List() const { return TScreenImage::OfClient(Program.Tree()); }

    // The place in the list where Text shows, once and only once.
    bool PlaceInList(const std::string& Text, POINT& At)
    {
        std::vector<POINT> Places;
        PumpUntil([&] { return (Places = List().Find(Text, RowFont())).size() == 1; });
        if (Places.size() != 1)
            return false;
        At = Places[0];
        return true;
    }

    // The left edge, in the list's client coordinates, of the header's caption Caption.
    // The header sits in the list window's frame, above the rows.
    bool ColumnInHeader(const std::string& Caption, int& Left)
    {
        RECT Window{};
        GetWindowRect(Program.Tree(), &Window);
        POINT Client{0, 0};
        ClientToScreen(Program.Tree(), &Client);
        const RECT Header{Window.left - Client.x, Window.top - Client.y, Window.right - Client.x, 0};
        std::vector<POINT> Places;
        PumpUntil([&] {
            Places = TScreenImage::Of(Program.Tree(), Header).Find(Caption, HeaderFont());
            return Places.size() == 1;
        });
        if (Places.size() != 1)
            return false;
        Left = Header.left + Places[0].x;
        return true;
    }

    // Focuses the cell of the row that shows Name in the column captioned Column with
    // clicks, as a user does: the first, on the name, focuses the row, whose columns the
    // header then shows; a second clicks the cell unless it is the name's own. Answers the
    // middle of the cell.
    bool ClickCell(const std::string& Name, const std::string& Column, POINT& Cell)
    {
        POINT Row;
        if (!PlaceInList(Name, Row) || !BringToFront(Program.MainWindow()))
            return false;
        ClickAt(Program.Tree(), {Row.x + 4, Row.y + 4});
        int Left;
        if (!ColumnInHeader(Column, Left))
            return false;
        Cell = {Left + 4, (Row.y / RowHeight) * RowHeight + RowHeight / 2};
        if (Column != "Name")
            ClickAt(Program.Tree(), Cell);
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

    // Right-clicks the row that shows Name and clicks Item in the menu that opens.
    bool ChooseFromContextMenu(const std::string& Name, const std::string& Item)
    {
        POINT Row;
        if (!PlaceInList(Name, Row) || !BringToFront(Program.MainWindow()))
            return false;
        RightClickAt(Program.Tree(), {Row.x + 4, Row.y + 4});
        HWND Menu = nullptr;
        std::vector<POINT> Places;
        PumpUntil([&] {
            Menu = Program.OpenPopupMenu();
            return Menu && (Places = TScreenImage::OfClient(Menu).Find(Item, MenuFont())).size() == 1;
        });
        if (Places.size() != 1)
            return false;
        ClickAt(Menu, {Places[0].x + 4, Places[0].y + 4});
        return PumpUntil([&] { return !Program.OpenPopupMenu(); });
    }

    // Waits until every name shows in a row of its own.
    bool ListShows(const std::vector<std::string>& Names)
    {
        return PumpUntil([&] {
            const TScreenImage Now = List();
            for (const std::string& Name : Names)
                if (RowsShowing(Now, Name).size() != 1)
                    return false;
            return true;
        });
    }

    // The top-level window of the program captioned Caption, once it shows.
    HWND Shown(const std::string& Caption)
    {
        HWND Wnd = nullptr;
        PumpUntil([&] { return (Wnd = Program.VisibleWindow(Caption)) != nullptr; });
        return Wnd;
    }

    TBoxSimSession Control;
    TProgram Program;
};

}  // namespace

TEST_F(TarnBrowserBesideTheBoxSimulator, StartsWithItsCaptionAndListsTheSimulatorsBoxes)
{
    ASSERT_TRUE(Control.AddBox(MacOf(0x10, 0x01), "kel2-10,name=Stage Left"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x80, 0x02), "kel8,name=Dimmer Rack"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x20, 0x03), "kel2-10/100,name=New Box", true));
    ASSERT_TRUE(Program.Start());

    ASSERT_FALSE(TProgram::ProductVersion().empty());
    EXPECT_EQ(WindowText(Program.MainWindow()), "Tarn Device Browser " + TProgram::ProductVersion());
    EXPECT_EQ(WindowClass(GetParent(Program.Tree())), "TTarnBrowser");
    EXPECT_EQ(GetParent(GetParent(Program.Tree())), Program.MainWindow());

    ASSERT_TRUE(ListShows({"Stage Left", "Dimmer Rack", "New Box"}));
    EXPECT_EQ(ShownRows(List()), 3);
    EXPECT_TRUE(List().Shows("Alive", RowFont()));
    EXPECT_FALSE(List().Shows("Not Alive", RowFont()));

    // A box that starts speaking while the program runs gets a row of its own.
    ASSERT_TRUE(Control.AddBox(MacOf(0x10, 0x04), "kel2-10,name=Late Comer"));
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
    ASSERT_TRUE(PumpUntil([&] { return (About = Program.VisibleWindow("Tarn Device Browser")) != nullptr; }));

    std::vector<HWND> Ok;
    for (HWND Button : ChildWindows(About, "TButton"))
        if (WindowText(Button) == "Ok")
            Ok.push_back(Button);
    ASSERT_EQ(Ok.size(), 1u);
    ClickAt(Ok[0], ClientCentre(Ok[0]));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(About); }));
    EXPECT_TRUE(Program.Running());
}

TEST_F(TarnBrowserBesideTheBoxSimulator, IdentifyFromTheContextMenuSendsKoIdentifyWithTheBoxesMac)
{
    const std::string Mac = MacOf(0x10, 0x11);
    ASSERT_TRUE(Control.AddBox(Mac, "kel2-10,name=Stage Left"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x80, 0x12), "kel8,name=Dimmer Rack"));
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(ListShows({"Stage Left", "Dimmer Rack"}));
    const int Since = Control.NextLogIndex();

    ASSERT_TRUE(ChooseFromContextMenu("Stage Left", "Identify"));
    // Opcode 5 and the MAC, nothing more; a box found by multicast is told through the group.
    EXPECT_EQ(Control.WaitHex(1, "KO_Identify", "", Since), (std::vector<std::string>{"0500024b45100011"}));
    EXPECT_EQ(Control.LoggedDestinations("KO_Identify", Since), (std::vector<std::string>{"237.1.1.1:37895"}));
}

TEST_F(TarnBrowserBesideTheBoxSimulator, ABoxsRowDraggedOntoAnotherIsTakenByNeitherAndChangesNothing)
{
    ASSERT_TRUE(Control.AddBox(MacOf(0x10, 0x31), "kel2-10,name=Stage Left"));
    ASSERT_TRUE(Control.AddBox(MacOf(0x80, 0x32), "kel8,name=Dimmer Rack"));
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(ListShows({"Stage Left", "Dimmer Rack"}));
    const int Since = Control.NextLogIndex();
    POINT From, To;
    ASSERT_TRUE(PlaceInList("Stage Left", From));
    ASSERT_TRUE(PlaceInList("Dimmer Rack", To));
    ASSERT_TRUE(BringToFront(Program.MainWindow()));

    // While the button is held the pointer shows that a row is being dragged.
    const HCURSOR Resting = PointerShape();
    HCURSOR Dragging = Resting;
    DragAt(Program.Tree(), {From.x + 4, From.y + 4}, {To.x + 4, To.y + 4}, [&] { Dragging = PointerShape(); });
    EXPECT_NE(Dragging, Resting);
    // A box takes no drop, nor does the list's root: no drop menu opens and the list
    // keeps its two boxes, with no copy.
    EXPECT_FALSE(PumpUntil([&] { return Program.OpenPopupMenu() != nullptr; }, 1500));
    EXPECT_TRUE(ListShows({"Stage Left", "Dimmer Rack"}));
    EXPECT_EQ(ShownRows(List()), 2);
    EXPECT_TRUE(List().Find("Copy of Stage Left", RowFont()).empty());
    for (const char* Command : {"KO_SetName", "KO_SetPorts", "KO_SetIp", "KO_Identify"})
        EXPECT_TRUE(Control.LoggedDestinations(Command, Since).empty()) << Command;
    EXPECT_TRUE(Program.Running());
}

TEST_F(TarnBrowserBesideTheBoxSimulator, NameTypedIntoItsCellReachesTheBoxAsKoSetName)
{
    const std::string Mac = MacOf(0x10, 0x21);
    ASSERT_TRUE(Control.AddBox(Mac, "kel2-10,name=Stage Left"));
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(ListShows({"Stage Left"}));
    const int Since = Control.NextLogIndex();
    POINT Name;
    ASSERT_TRUE(ClickCell("Stage Left", "Name", Name));

    // Escape leaves the name as it was.
    PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return OpenEditor("TBEdit") != nullptr; }));
    TypeText("Nothing");
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !OpenEditor("TBEdit"); }));

    // The editor opens with the whole name selected, so typing replaces it.
    PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return OpenEditor("TBEdit") != nullptr; }));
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

TEST_F(TarnBrowserBesideTheBoxSimulator, PortModeChosenInItsCellReachesTheBoxAsKoSetPorts)
{
    const std::string Mac = MacOf(0x10, 0x41);
    ASSERT_TRUE(Control.AddBox(Mac, "kel2-10,name=Stage Left"));
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(ListShows({"Stage Left"}));
    EXPECT_EQ(List().Find("DMX Out", RowFont()).size(), 2u);
    const int Since = Control.NextLogIndex();

    POINT Mode;
    ASSERT_TRUE(ClickCell("Stage Left", "1:Mode", Mode));
    PressKey(VK_RETURN);
    // The cell's editor drops its list down; the user clicks the mode wanted.
    HWND Choices = nullptr;
    std::vector<POINT> DmxIn;
    ASSERT_TRUE(PumpUntil([&] {
        Choices = Program.VisibleWindowOfClass("ComboLBox");
        return Choices && (DmxIn = TScreenImage::OfClient(Choices).Find("DMX In", RowFont())).size() == 1;
    }));
    // The list is as tall as its four modes, with no empty rows below them.
    RECT Dropped{};
    GetClientRect(Choices, &Dropped);
    const int ItemHeight = static_cast<int>(SendMessageA(Choices, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_GE(Dropped.bottom, 4 * ItemHeight - 2);
    EXPECT_LT(Dropped.bottom, 5 * ItemHeight);
    // It opens right under the cell, whose editor is no more than 2 pixels taller than
    // the row (the height of its font's line), and shows every mode in full.
    RECT Opened{};
    GetWindowRect(Choices, &Opened);
    POINT RowBottom{Mode.x, (Mode.y / RowHeight + 1) * RowHeight};
    ClientToScreen(Program.Tree(), &RowBottom);
    EXPECT_GE(Opened.top, RowBottom.y);
    EXPECT_LE(Opened.top, RowBottom.y + 2);
    const TScreenImage Modes = TScreenImage::OfClient(Choices);
    for (const char* Shown : {"Disabled", "DMX Out", "DMX In", "Pipe other port"})
        EXPECT_EQ(Modes.Find(Shown, RowFont()).size(), 1u) << Shown;
    ClickAt(Choices, {DmxIn[0].x + 4, DmxIn[0].y + 4});

    // Opcode 2, the MAC, four zero bytes, then both ports' records as the box reported
    // them (protocol 2, terminated, universes 0 and 1, 512 channels, time-out 3) but for
    // the first port's mode: 2, "DMX In".
    const std::string Rest(86, '0');
    EXPECT_EQ(Control.WaitHex(1, "KO_SetPorts", "", Since),
              (std::vector<std::string>{"0200024b45100041" "00000000"
                                        "0202010000" "0000" "00" "00000000" "00" "0002" "03" + Rest +
                                        "0201010000" "0100" "00" "00000000" "00" "0002" "03" + Rest}));
    // The box takes the records and reports them: the first port shows its new mode.
    EXPECT_TRUE(PumpUntil([&] { return List().Find("DMX In", RowFont()).size() == 1; }));
    EXPECT_EQ(List().Find("DMX Out", RowFont()).size(), 1u);
}

TEST_F(TarnBrowserBesideTheBoxSimulator, IpCellOpensSetIpWhoseOkSendsKoSetIpAndTheBoxRebootsUntilItAnswers)
{
    const std::string Mac = MacOf(0x10, 0x51);
    // A reboot long enough to be seen on the screen, also on a slow machine where reading
    // the list off the screen takes seconds.
    ASSERT_TRUE(Control.AddBox(Mac, "kel2-10,name=Stage Left,addr=127.0.0.51,reboot=6"));
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(ListShows({"Stage Left", "127.0.0.51"}));
    const int Since = Control.NextLogIndex();

    POINT Ip;
    ASSERT_TRUE(ClickCell("Stage Left", "IP", Ip));
    PressKey(VK_RETURN);
    HWND SetIp = Shown("Set IP");
    ASSERT_NE(SetIp, nullptr);
    // The dialog shows the box's address and netmask, one octet in each edit.
    const std::vector<HWND> Octets = ControlsInReadingOrder(SetIp, "TkMaskEdit");
    ASSERT_EQ(Octets.size(), 8u);
    EXPECT_EQ(OctetTexts(Octets), (std::vector<std::string>{"127", "0", "0", "51", "255", "255", "255", "0"}));

    const std::vector<std::string> Entered{"127", "0", "0", "77", "255", "255", "0", "0"};
    for (size_t I = 0; I < Octets.size(); ++I)
        TypeInto(Octets[I], Entered[I]);
    HWND Dhcp = ControlCaptioned(SetIp, "TCheckBox", "Use DHCP");
    ASSERT_NE(Dhcp, nullptr);
    ClickAt(Dhcp, ClientCentre(Dhcp));
    HWND Ok = ControlCaptioned(SetIp, "TButton", "Ok");
    ASSERT_NE(Ok, nullptr);
    ClickAt(Ok, ClientCentre(Ok));
    EXPECT_TRUE(PumpUntil([&] { return !Program.VisibleWindow("Set IP"); }));

    // Opcode 6, the MAC, the address, the netmask 255.255.0.0 (a little-endian word whose
    // top byte is the first octet) and DHCP index 2, the time-out that checking "Use
    // DHCP" chooses.
    EXPECT_EQ(Control.WaitHex(1, "KO_SetIp", "", Since),
              (std::vector<std::string>{"0600024b45100051" "7f00004d" "0000ffff" "02"}));
    // The box is silent while it restarts, and its row says so.
    EXPECT_TRUE(ListShows({"Rebooting"}));
    // The box restarts with the new settings and answers from its new address.
    EXPECT_TRUE(ListShows({"Alive", "127.0.0.77"}));
    EXPECT_TRUE(List().Find("Not Alive", RowFont()).empty());
    EXPECT_TRUE(List().Find("127.0.0.51", RowFont()).empty());
}

TEST_F(TarnBrowserBesideTheBoxSimulator, InvalidSetIpEntryKeepsTheDialogOpenAndSendsNothing)
{
    ASSERT_TRUE(Control.AddBox(MacOf(0x10, 0x61), "kel2-10,name=Stage Left,addr=127.0.0.61"));
    ASSERT_TRUE(Program.Start());
    ASSERT_TRUE(ListShows({"Stage Left", "127.0.0.61"}));
    const int Since = Control.NextLogIndex();

    // A double click on the IP cell opens the dialog as Enter does.
    POINT Ip;
    ASSERT_TRUE(ClickCell("Stage Left", "IP", Ip));
    DoubleClickAt(Program.Tree(), Ip);
    HWND SetIp = Shown("Set IP");
    ASSERT_NE(SetIp, nullptr);
    const std::vector<HWND> Octets = ControlsInReadingOrder(SetIp, "TkMaskEdit");
    ASSERT_EQ(Octets.size(), 8u);
    HWND Ok = ControlCaptioned(SetIp, "TButton", "Ok");
    ASSERT_NE(Ok, nullptr);

    // A first octet beyond 223, an empty octet, a netmask octet beyond 255: Ok is refused
    // each time and the dialog keeps what was typed.
    const struct {
        size_t Octet;
        std::string Typed;
    } Refused[] = {{0, "224"}, {2, " "}, {7, "256"}};
    for (const auto& Entry : Refused) {
        const std::vector<std::string> Before = OctetTexts(Octets);
        TypeInto(Octets[Entry.Octet], Entry.Typed);
        ClickAt(Ok, ClientCentre(Ok));
        EXPECT_FALSE(PumpUntil([&] { return !IsWindowVisible(SetIp); }, 1000)) << Entry.Typed;
        std::vector<std::string> Expected = Before;
        Expected[Entry.Octet] = Entry.Typed == " " ? "" : Entry.Typed;
        EXPECT_EQ(OctetTexts(Octets), Expected) << Entry.Typed;
        TypeInto(Octets[Entry.Octet], Before[Entry.Octet]);
    }

    // Addresses the box could not be reached at: its network's own address and its
    // broadcast address, and netmasks that leave no address for it (none, /31, /32).
    const std::vector<std::string> Unusable[] = {
        {"127", "0", "0", "0", "255", "255", "255", "0"},
        {"127", "0", "0", "255", "255", "255", "255", "0"},
        {"127", "0", "0", "61", "0", "0", "0", "0"},
        {"127", "0", "0", "61", "255", "255", "255", "254"},
        {"127", "0", "0", "61", "255", "255", "255", "255"},
    };
    for (const std::vector<std::string>& Entry : Unusable) {
        const std::vector<std::string> Before = OctetTexts(Octets);
        for (size_t I = 0; I < Octets.size(); ++I)
            if (Before[I] != Entry[I])
                TypeInto(Octets[I], Entry[I]);
        ClickAt(Ok, ClientCentre(Ok));
        EXPECT_FALSE(PumpUntil([&] { return !IsWindowVisible(SetIp); }, 1000)) << Entry[3] << "/" << Entry[7];
        EXPECT_EQ(OctetTexts(Octets), Entry);
    }

    // Leaving the dialog through its close box (Alt+F4) sends nothing either.
    BringToFront(SetIp);
    PressKey(VK_F4, {VK_MENU});
    EXPECT_TRUE(PumpUntil([&] { return !Program.VisibleWindow("Set IP"); }));
    EXPECT_TRUE(Control.LoggedDestinations("KO_SetIp", Since).empty());
    EXPECT_TRUE(ListShows({"127.0.0.61", "Alive"}));
    EXPECT_TRUE(List().Find("Not Alive", RowFont()).empty());
}
