#include "platform/stdctrls/ListView.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "tests/platform/ControlsFixture.h"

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
