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

// A list shows the window's colour around its items, as the system's list does, in each view.
TEST(ListView, AListShowsTheWindowColourAroundItsItems)
{
    const COLORREF Window = GetSysColor(COLOR_WINDOW);
    const uint32_t Expected = (GetRValue(Window) << 16) | (GetGValue(Window) << 8) | GetBValue(Window);
    const struct {
        const char* Name;
        TViewStyle Style;
    } Views[] = {{"icons", vsIcon}, {"list", vsList}, {"report", vsReport}};
    for (const auto& View : Views) {
        SCOPED_TRACE(View.Name);
        TForm* Form = MakeForm(300, 200);
        auto* List = Place<TListView>(Form, 10, 10, 250, 150);
        List->SetViewStyle(View.Style);
        List->AddColumn("Name", 90);
        List->AddItem("Box 1");
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        SetFocus(Form->Handle());
        const TPixels Shown = ScreenPixels(List->Handle(), TPrintArea::Client);
        for (TPoint P : {TPoint{Shown.Width / 2, Shown.Height / 2}, TPoint{Shown.Width - 1, Shown.Height - 1}})
            EXPECT_EQ(Shown.At(P.X, P.Y), Expected) << P.X << "," << P.Y;
        EXPECT_EQ(List->Color(), clWindow);
        Form->Free();
    }
}
