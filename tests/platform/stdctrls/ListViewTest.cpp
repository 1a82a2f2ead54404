#include "platform/stdctrls/ListView.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "tests/platform/ControlsFixture.h"
#include "tests/support/PrintedPixels.h"

TEST(ListView, TheViewStyleColumnsAndItemsReachTheWindow)
{
    TForm* Form = MakeForm(300, 200);
    auto* List = Place<TListView>(Form, 0, 0, 250, 150);
    List->SetViewStyle(vsReport);
    EXPECT_EQ(SendMessageA(List->Handle(), LVM_GETVIEW, 0, 0), LV_VIEW_DETAILS);
    List->AddColumn("Name", 90);
    List->AddColumn("Value", 60);
    List->AddItem("Box 1");
    List->AddItem("Box 2");
    auto Header = reinterpret_cast<HWND>(SendMessageA(List->Handle(), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageA(Header, HDM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(List->Handle(), LVM_GETCOLUMNWIDTH, 0, 0), 90);
    EXPECT_EQ(SendMessageA(List->Handle(), LVM_GETITEMCOUNT, 0, 0), 2);
    char Text[16] = {};
    LVITEMA Item{};
    Item.iSubItem = 0;
    Item.pszText = Text;
    Item.cchTextMax = sizeof Text;
    SendMessageA(List->Handle(), LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&Item));
    EXPECT_STREQ(Text, "Box 2");

    List->SetViewStyle(vsList);
    EXPECT_EQ(SendMessageA(List->Handle(), LVM_GETVIEW, 0, 0), LV_VIEW_LIST);
    Form->Free();
}

namespace {
// A list in View with two columns and Items rows, on a form shown in front that holds the focus.
TListView* ShowList(TForm* Form, TViewStyle View, int Items)
{
    auto* List = Place<TListView>(Form, 10, 10, 200, 150);
    List->SetViewStyle(View);
    List->AddColumn("Name", 90);
    List->AddColumn("Value", 150);
    for (int Item = 1; Item <= Items; ++Item)
        List->AddItem("Box " + std::to_string(Item));
    Form->Show();
    BringToFront(Form->Handle());
    SetFocus(Form->Handle());
    return List;
}
}  // namespace

// A list shows the window's colour around its items, as the system's list does, in each view.
TEST(ListView, AListShowsTheWindowColourAroundItsItems)
{
    const uint32_t Expected = PixelOf(GetSysColor(COLOR_WINDOW));
    const struct {
        const char* Name;
        TViewStyle Style;
    } Views[] = {{"icons", vsIcon}, {"list", vsList}, {"report", vsReport}};
    for (const auto& View : Views) {
        SCOPED_TRACE(View.Name);
        TForm* Form = MakeForm(300, 200);
        TListView* List = ShowList(Form, View.Style, 1);
        const TPixels Shown = ScreenPixels(List->Handle(), TPrintArea::Client);
        for (TPoint P : {TPoint{Shown.Width / 2, Shown.Height / 2}, TPoint{Shown.Width - 1, Shown.Height - 1}})
            EXPECT_EQ(Shown.At(P.X, P.Y), Expected) << P.X << "," << P.Y;
        EXPECT_EQ(List->Color(), clWindow);
        Form->Free();
    }
}

// A list's print, its print of the client area and the system's print of the window show what
// the screen shows, in each view, with its items, scrolled and not. A report's header is a
// window of its own, which a print of the client area leaves out, as the system's list's does.
TEST(ListView, EachPrintOfAListShowsWhatTheScreenShows)
{
    const std::initializer_list<TPrintRoute> Every = {TPrintRoute::Print, TPrintRoute::PrintClient,
                                                      TPrintRoute::PrintWindow};
    const std::initializer_list<TPrintRoute> Whole = {TPrintRoute::Print, TPrintRoute::PrintWindow};
    const struct {
        const char* Name;
        TViewStyle Style;
        int Items;
        std::initializer_list<TPrintRoute> Routes;
    } Cases[] = {{"icons", vsIcon, 3, Every},
                 {"list", vsList, 3, Every},
                 {"list with a scroll bar", vsList, 60, Every},
                 {"report", vsReport, 3, Whole},
                 {"empty report", vsReport, 0, Whole},
                 {"report with scroll bars", vsReport, 30, Whole}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(300, 200);
        TListView* List = ShowList(Form, C.Style, C.Items);
        EXPECT_EQ(PrintsDifferFromScreen(List->Handle(), C.Routes), "");
        Form->Free();
    }
}
