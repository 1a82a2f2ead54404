#include "Components/skins/engine/skListWnds.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/ListView.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/TreeView.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/SubclassPrintStates.h"
#include "tests/Components/skins/SubclassTestWindows.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

using subclasstest::TActiveSkin;

namespace {
constexpr TColor ListColor = RGB(230, 240, 250);
constexpr TColor HeaderColor = RGB(90, 100, 110);
constexpr TColor HeaderHot = RGB(150, 160, 170);
constexpr TColor ListFontColor = RGB(10, 10, 60);
constexpr TColor ComboButton = RGB(30, 120, 30);
constexpr TColor ComboButtonHot = RGB(60, 200, 60);

struct TListSkin : TActiveSkin {
    TListSkin() : TActiveSkin("EDIT")
    {
        Section().Color = ListColor;
        Section().FontColor[0] = ListFontColor;
        TkGeneralData Header;
        Header.ClassName = "COLHEADER";
        Header.Color = HeaderColor;
        Header.HotColor = HeaderHot;
        Manager->Sections().push_back(Header);
        TkGeneralData Button;
        Button.ClassName = "COMBOBTN";
        Button.Color = ComboButton;
        Button.HotColor = ComboButtonHot;
        Manager->Sections().push_back(Button);
        Manager->UpdateCommonIndexes();
    }
};

// A system window of the given class on a form; the form is not shown.
struct TSystemWindow {
    TSystemWindow(const char* ClassName, DWORD Style, int Width, int Height, DWORD ExStyle = 0)
    {
        INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&Classes);
        Form = MakeForm(300, 240);
        Form->HandleNeeded();
        Handle = CreateWindowExA(ExStyle, ClassName, "", WS_CHILD | WS_VISIBLE | Style, 5, 5, Width, Height,
                                 Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~TSystemWindow()
    {
        FreeAndNil(Subclass);
        DestroyWindow(Handle);
        Form->Free();
    }
    TForm* Form;
    HWND Handle;
    TskMainWnd* Subclass = nullptr;
};

// Count items named Name and their number, the list drawn once they are in (a shown list
// drawn at each item takes the test's time).
void InsertItems(HWND List, int Count, const std::string& Name)
{
    SendMessageA(List, WM_SETREDRAW, FALSE, 0);
    for (int Index = 0; Index < Count; ++Index) {
        std::string Text = Name + std::to_string(Index);
        LVITEMA Item{};
        Item.mask = LVIF_TEXT;
        Item.iItem = Index;
        Item.pszText = Text.data();
        SendMessageA(List, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Item));
    }
    SendMessageA(List, WM_SETREDRAW, TRUE, 0);
}

// A report view with two columns and fifty rows.
void FillReport(HWND List)
{
    for (int Column = 0; Column < 2; ++Column) {
        std::string Title = Column == 0 ? "Name" : "Value";
        LVCOLUMNA Info{};
        Info.mask = LVCF_TEXT | LVCF_WIDTH;
        Info.cx = 80;
        Info.pszText = Title.data();
        SendMessageA(List, LVM_INSERTCOLUMNA, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&Info));
    }
    InsertItems(List, 50, "Row ");
}

// A filled report view of the system's on a window.
HWND MakeReport(HWND Parent)
{
    HWND List = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 5, 40, 200, 150, Parent,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    FillReport(List);
    return List;
}
}

TEST(ListViewSubclass, AThumbDragScrollsAReportByWholeRowsWithoutTouchingTheBar)
{
    TListSkin Skin;
    TSystemWindow List(WC_LISTVIEWA, LVS_REPORT, 200, 150);
    FillReport(List.Handle);
    auto* Sub = New<TskListViewWnd>(List.Handle, true, "EDIT", Skin.Manager, nullptr);
    List.Subclass = Sub;
    EXPECT_NE(Sub->HeaderWnd, nullptr) << "the report's header is taken too";
    EXPECT_EQ(SendMessageA(List.Handle, SM_SKINCMD, SkinCommandWParam(SMC_BEFORESCROLL), 0), 1)
        << "the bars hand the list full positions and leave its scroll information alone";

    ScrollTracking.LastTrackPos = 0;
    SendMessageA(List.Handle, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 3);
    EXPECT_EQ(SendMessageA(List.Handle, LVM_GETTOPINDEX, 0, 0), 3);
    ScrollTracking.LastTrackPos = 3;
    SendMessageA(List.Handle, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 3);
    EXPECT_EQ(SendMessageA(List.Handle, LVM_GETTOPINDEX, 0, 0), 3) << "the same position scrolls nothing";

    Sub->ApplySkinParams();
    EXPECT_EQ(SendMessageA(List.Handle, LVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(ListColor));
    ScrollTracking = TskScrollTracking();
}

TEST(ListViewSubclass, TheHeaderShowsThePressedItemButNeverADivider)
{
    TListSkin Skin;
    TSystemWindow List(WC_LISTVIEWA, LVS_REPORT, 200, 150);
    FillReport(List.Handle);
    auto* Sub = New<TskListViewWnd>(List.Handle, true, "EDIT", Skin.Manager, nullptr);
    List.Subclass = Sub;
    HWND Header = Sub->HeaderWnd;
    ASSERT_NE(Header, nullptr);
    RECT First{};
    SendMessageA(Header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&First));
    const int Middle = (First.top + First.bottom) / 2;

    struct TCase {
        const char* Name;
        int X;
        int Pressed;
    };
    const TCase Cases[] = {{"first item", 20, 0}, {"second item", 120, 1}, {"divider", First.right, -1}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SendMessageA(Header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Case.X, Middle));
        EXPECT_EQ(Sub->PressedColumn, Case.Pressed);
        RECT Client{};
        GetClientRect(Header, &Client);
        std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(Client.right, Client.bottom));
        Sub->PaintHeader(Bmp->Canvas()->Handle());
        for (int Item : {0, 1}) {
            const TColor Expected = Item == Case.Pressed ? HeaderHot : HeaderColor;
            EXPECT_EQ(Bmp->Canvas()->Pixels(Item * 80 + 2, 2), Expected) << "item " << Item;
        }
        SendMessageA(Header, WM_LBUTTONUP, 0, MAKELPARAM(Case.X, Middle));
        ReleaseCapture();
        EXPECT_EQ(Sub->PressedColumn, -1);
    }
}

// The real pointer rests on a header item and then leaves the header where the list never
// hears it: above the list onto the form, or off the program. The item is plain again.
TEST(ListViewSubclass, AHeaderItemIsPlainAgainOnceTheRealPointerLeavesTheHeader)
{
    TListSkin Skin;
    TForm* Form = MakeForm(300, 240);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    struct TCase {
        const char* Way;
        std::function<void()> Leave;
    };
    const TCase Cases[] = {{"onto the form above the list",
                            [Form] {
                                RestAt(Form->Handle(), {100, 10});
                            }},
                           {"off the program", [] { RestAway(); }}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Way);
        RestAway();
        HWND List = MakeReport(Form->Handle());
        auto* Sub = New<TskListViewWnd>(List, true, "EDIT", Skin.Manager, nullptr);
        RedrawWindow(List, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        RestAt(Sub->HeaderWnd, {20, 5});
        EXPECT_EQ(Sub->HotColumn, 0);
        EXPECT_EQ(ShownPixel(Sub->HeaderWnd, {2, 2}), HeaderHot);
        C.Leave();
        // The system tells of a pointer gone from the window in its own time.
        EXPECT_TRUE(IdleUntil([Sub] { return Sub->HotColumn == -1; }, 3000));
        EXPECT_EQ(ShownPixel(Sub->HeaderWnd, {2, 2}), HeaderColor);
        Sub->Free();
        DestroyWindow(List);
    }
    Form->Free();
}

// With the real pointer: a header item's press slid off the item shows it unpressed, and
// brought back before its release shows it pressed again, as the system's header does.
TEST(ListViewSubclass, AHeaderPressSlidOffAndBackShowsTheItemPressedAgain)
{
    TListSkin Skin;
    TForm* Form = MakeForm(300, 240);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    RestAway();
    HWND List = MakeReport(Form->Handle());
    auto* Sub = New<TskListViewWnd>(List, true, "EDIT", Skin.Manager, nullptr);
    RedrawWindow(List, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    HWND Header = Sub->HeaderWnd;
    MoveTo(Header, {20, 5});
    TakeThePointer();
    PressAt(Header, {20, 5});
    TakeThePointer();
    Pump();
    ASSERT_EQ(Sub->PressedColumn, 0);
    EXPECT_EQ(ShownPixel(Header, {2, 2}), HeaderHot);
    MoveTo(Header, {20, 80});
    TakeThePointer();
    Pump();
    EXPECT_EQ(ShownPixel(Header, {2, 2}), HeaderColor);
    EXPECT_EQ(Sub->PressedColumn, 0);
    EXPECT_EQ(GetCapture(), Header);
    MoveTo(Header, {20, 5});
    TakeThePointer();
    Pump();
    EXPECT_EQ(ShownPixel(Header, {2, 2}), HeaderHot);
    EXPECT_EQ(Sub->PressedColumn, 0);
    ReleaseButton();
    TakeThePointer();
    Pump();
    EXPECT_EQ(Sub->PressedColumn, -1);
    RestAway();
    Sub->Free();
    DestroyWindow(List);
    Form->Free();
}

TEST(ListViewSubclass, AHeaderPressWhoseCaptureGoesElsewhereLeavesNoItemPressed)
{
    TListSkin Skin;
    TSystemWindow List(WC_LISTVIEWA, LVS_REPORT, 200, 150);
    FillReport(List.Handle);
    auto* Sub = New<TskListViewWnd>(List.Handle, true, "EDIT", Skin.Manager, nullptr);
    List.Subclass = Sub;
    HWND Header = Sub->HeaderWnd;
    ASSERT_NE(Header, nullptr);
    struct TCase {
        const char* Name;
        std::function<void()> TakeCapture;
    };
    const TCase Cases[] = {
        {"cancel mode", [&] { SendMessageA(Header, WM_CANCELMODE, 0, 0); }},
        {"capture taken by another window", [&] { SetCapture(List.Handle); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SendMessageA(Header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
        ASSERT_EQ(Sub->PressedColumn, 0);
        Case.TakeCapture();
        ReleaseCapture();
        EXPECT_EQ(Sub->PressedColumn, -1);
        RECT Client{};
        GetClientRect(Header, &Client);
        std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(Client.right, Client.bottom));
        Sub->PaintHeader(Bmp->Canvas()->Handle());
        EXPECT_EQ(Bmp->Canvas()->Pixels(2, 2), HeaderColor);
    }
}

TEST(ListViewSubclass, AReorderedHeaderShowsEachColumnsPressAndHotStateAtItsOwnPlace)
{
    TListSkin Skin;
    TSystemWindow List(WC_LISTVIEWA, LVS_REPORT, 200, 150);
    FillReport(List.Handle);
    SendMessageA(List.Handle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    int Order[] = {1, 0};
    SendMessageA(List.Handle, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(Order));
    auto* Sub = New<TskListViewWnd>(List.Handle, true, "EDIT", Skin.Manager, nullptr);
    List.Subclass = Sub;
    HWND Header = Sub->HeaderWnd;
    ASSERT_NE(Header, nullptr);
    ASSERT_TRUE(GetWindowLongPtrA(Header, GWL_STYLE) & HDS_DRAGDROP);
    // Column 1 now comes first, at the left; column 0 follows it.
    RECT Second{};
    SendMessageA(Header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&Second));
    ASSERT_EQ(Second.left, 0);
    const int Middle = (Second.top + Second.bottom) / 2;

    POINT Screen{20, Middle};
    ClientToScreen(Header, &Screen);
    EXPECT_EQ(Sub->HeaderItemAt(Screen), 1);

    SendMessageA(Header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, Middle));
    EXPECT_EQ(Sub->PressedColumn, 1);
    RECT Client{};
    GetClientRect(Header, &Client);
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(Client.right, Client.bottom));
    Sub->PaintHeader(Bmp->Canvas()->Handle());
    EXPECT_EQ(Bmp->Canvas()->Pixels(2, 2), HeaderHot) << "the pressed column where it is shown";
    EXPECT_EQ(Bmp->Canvas()->Pixels(82, 2), HeaderColor);
    SendMessageA(Header, WM_LBUTTONUP, 0, MAKELPARAM(20, Middle));
    ReleaseCapture();
}

TEST(ListViewSubclass, AToolkitListViewsStyleDecidesWhetherItsHeaderIsPainted)
{
    for (TViewStyle Style : {vsReport, vsList}) {
        SCOPED_TRACE(Style == vsReport ? "report" : "list");
        TListSkin Skin;
        TForm* Form = MakeForm(300, 240);
        auto* List = Place<TListView>(Form, 5, 5, 200, 150);
        List->SetViewStyle(Style);
        List->AddColumn("Name", 80);
        List->AddColumn("Value", 80);
        List->AddItem("Row 0");
        auto* Data = subclasstest::ControlSkinData(List, Skin.Manager, "EDIT");
        auto* Sub = New<TskListViewWnd>(List->Handle(), true, "EDIT", nullptr, Data);
        EXPECT_EQ(Sub->IsReportView(), Style == vsReport);
        Sub->ApplySkinParams();
        EXPECT_EQ(SendMessageA(List->Handle(), LVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(ListColor));
        if (Style == vsReport) {
            ASSERT_NE(Sub->HeaderWnd, nullptr);
            RECT Client{};
            GetClientRect(Sub->HeaderWnd, &Client);
            std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(Client.right, Client.bottom));
            Sub->PaintHeader(Bmp->Canvas()->Handle());
            EXPECT_EQ(Bmp->Canvas()->Pixels(2, 2), HeaderColor);
        }
        Sub->Free();
        Data->Free();
        Form->Free();
    }
}

TEST(ListViewSubclass, AToolkitColumnWithAnImageShowsItLeftOfItsText)
{
    constexpr TColor ImageColor = RGB(200, 0, 180);
    TListSkin Skin;
    TForm* Form = MakeForm(300, 240);
    std::unique_ptr<TImageList, TObjectDeleter> Images(New<TImageList>(nullptr));
    std::unique_ptr<TBitmap, TObjectDeleter> Square(CreateBmp24(16, 16));
    FillDC(Square->Canvas()->Handle(), Rect(0, 0, 16, 16), ImageColor);
    Images->AddMasked(Square.get(), clWhite);
    auto* List = Place<TListView>(Form, 5, 5, 200, 150);
    List->SetViewStyle(vsReport);
    List->SetSmallImages(Images.get());
    List->AddColumn("Name", 80, 0);
    List->AddColumn("Value", 80);
    auto* Data = subclasstest::ControlSkinData(List, Skin.Manager, "EDIT");
    auto* Sub = New<TskListViewWnd>(List->Handle(), true, "EDIT", nullptr, Data);
    ASSERT_NE(Sub->HeaderWnd, nullptr);
    RECT Client{};
    GetClientRect(Sub->HeaderWnd, &Client);
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(Client.right, Client.bottom));
    Sub->PaintHeader(Bmp->Canvas()->Handle());
    // The item's area starts 4 pixels in; the image is centred in its height.
    const int Y = (Client.bottom - 2 - 16) / 2 + 8;
    EXPECT_EQ(Bmp->Canvas()->Pixels(4 + 8, Y), ImageColor);
    EXPECT_NE(Bmp->Canvas()->Pixels(80 + 4 + 8, Y), ImageColor) << "a column without image";
    Sub->Free();
    Data->Free();
    Form->Free();
}

TEST(ListViewSubclass, ThePointerOverTheHeaderMakesTheItemUnderItHot)
{
    // Columns wider than the list, so that it can scroll its header to the left.
    constexpr int ColumnWidth = 150;
    constexpr int Scrolled = 60;
    const struct {
        const char* Name;
        bool Toolkit;
        int ScrollBy;
    } Lists[] = {{"system list", false, 0},
                 {"system list scrolled", false, Scrolled},
                 {"toolkit list", true, 0},
                 {"toolkit list scrolled", true, Scrolled}};
    // Points in the header's client area: x, then the item expected there.
    const struct {
        int X;
        int Hot;
    } Points[] = {{5, 0}, {ColumnWidth - 1, 0}, {ColumnWidth, 1}, {2 * ColumnWidth - 1, 1}, {2 * ColumnWidth, -2}};
    TListSkin Skin;
    for (const auto& Kind : Lists) {
        SCOPED_TRACE(Kind.Name);
        TForm* Form = MakeForm(300, 240);
        Form->HandleNeeded();
        TkCommonData* Data = nullptr;
        HWND Wnd = nullptr;
        if (Kind.Toolkit) {
            auto* List = Place<TListView>(Form, 5, 5, 200, 150);
            List->SetViewStyle(vsReport);
            List->AddColumn("Name", ColumnWidth);
            List->AddColumn("Value", ColumnWidth);
            List->AddItem("Row 0");
            Data = subclasstest::ControlSkinData(List, Skin.Manager, "EDIT");
            Wnd = List->Handle();
        } else {
            Wnd = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 5, 5, 200, 150,
                                  Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
            FillReport(Wnd);
            for (int Column = 0; Column < 2; ++Column)
                SendMessageA(Wnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Column), ColumnWidth);
        }
        auto* Sub = New<TskListViewWnd>(Wnd, true, "EDIT", Data ? nullptr : Skin.Manager, Data);
        HWND Header = Sub->HeaderWnd;
        ASSERT_NE(Header, nullptr);
        SendMessageA(Wnd, LVM_SCROLL, static_cast<WPARAM>(Kind.ScrollBy), 0);
        RECT Placed{};
        GetWindowRect(Header, &Placed);
        MapWindowPoints(nullptr, Wnd, reinterpret_cast<POINT*>(&Placed), 2);
        ASSERT_EQ(Placed.left, -Kind.ScrollBy) << "the list moves its header as it scrolls";
        for (const auto& Point : Points) {
            SCOPED_TRACE(Point.X);
            POINT Screen{Point.X, 5};
            ClientToScreen(Header, &Screen);
            EXPECT_EQ(Sub->HeaderItemAt(Screen), Point.Hot);
            SendMessageA(Header, WM_NCHITTEST, 0, MAKELPARAM(Screen.x, Screen.y));
            EXPECT_EQ(Sub->HotColumn, Point.Hot);
        }
        Sub->Free();
        if (Data)
            Data->Free();
        else
            DestroyWindow(Wnd);
        Form->Free();
    }
}

// On a form laid out right to left the header is mirrored too: the real pointer resting on
// it lights the item under it (past the items, the rest of the header), and a press there
// presses that item.
TEST(ListViewSubclass, OnAMirroredFormTheRealPointerLightsAndPressesTheHeaderItemUnderIt)
{
    TListSkin Skin;
    // Points in the header's client area: x, the item expected there, and a point that
    // stays plain.
    const struct {
        int X;
        int Item;
        int PlainX;
    } Points[] = {{20, 0, 100}, {100, 1, 20}, {170, -2, 20}};
    for (const bool Toolkit : {false, true}) {
        SCOPED_TRACE(Toolkit ? "toolkit list" : "system list");
        RestAway();
        TForm* Form = MakeForm(300, 240);
        Form->SetBounds(30, 30, 300, 240);
        TkCommonData* Data = nullptr;
        HWND Wnd = nullptr;
        if (Toolkit) {
            auto* List = Place<TListView>(Form, 5, 40, 200, 150);
            List->SetViewStyle(vsReport);
            List->AddColumn("Name", 80);
            List->AddColumn("Value", 80);
            List->AddItem("Row 0");
            Data = subclasstest::ControlSkinData(List, Skin.Manager, "EDIT");
            Wnd = List->Handle();
        } else {
            Form->HandleNeeded();
            Wnd = MakeReport(Form->Handle());
        }
        auto* Sub = New<TskListViewWnd>(Wnd, true, "EDIT", Data ? nullptr : Skin.Manager, Data);
        HWND Header = Sub->HeaderWnd;
        ASSERT_NE(Header, nullptr);
        Form->Show();
        LayOutWindowRightToLeft(Form->Handle());
        ASSERT_NE(GetWindowLongPtrA(Header, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
        ASSERT_TRUE(BringToFront(Form->Handle()));
        for (const auto& Point : Points) {
            SCOPED_TRACE(Point.X);
            RestAt(Header, {Point.X, 5});
            EXPECT_EQ(Sub->HotColumn, Point.Item);
            EXPECT_EQ(ShownPixel(Header, {Point.X, 2}), HeaderHot);
            EXPECT_EQ(ShownPixel(Header, {Point.PlainX, 2}), HeaderColor);
            if (Point.Item < 0)
                continue;
            PressAt(Header, {Point.X, 5});
            EXPECT_EQ(Sub->PressedColumn, Point.Item);
            ReleaseButton();
            TakeThePointer();
        }
        RestAway();
        Sub->Free();
        if (Data)
            Data->Free();
        else
            DestroyWindow(Wnd);
        Form->Free();
    }
}

TEST(ComboBoxSubclass, TheFirstListColourRequestSubclassesTheListAndLaterOnesChangeNothing)
{
    TListSkin Skin;
    TSystemWindow Combo(WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL, 150, 200);
    SendMessageA(Combo.Handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("One"));
    auto* Sub = New<TskComboBoxWnd>(Combo.Handle, false, "EDIT", Skin.Manager, nullptr);
    Combo.Subclass = Sub;
    COMBOBOXINFO Info{};
    Info.cbSize = sizeof(Info);
    ASSERT_TRUE(GetComboBoxInfo(Combo.Handle, &Info));
    HDC DC = GetDC(Info.hwndList);
    const LRESULT First = SendMessageA(Combo.Handle, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(DC),
                                       reinterpret_cast<LPARAM>(Info.hwndList));
    ASSERT_NE(Sub->ListSubclass, nullptr);
    TskComboListWnd* List = Sub->ListSubclass;
    EXPECT_EQ(GetWndSubclass(Info.hwndList), List);
    EXPECT_NE(First, 0) << "the list's section colour as a brush";
    const LRESULT Second = SendMessageA(Combo.Handle, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(DC),
                                        reinterpret_cast<LPARAM>(Info.hwndList));
    EXPECT_EQ(Sub->ListSubclass, List);
    EXPECT_EQ(Second, First) << "every request of the list takes the section's colours";
    ReleaseDC(Info.hwndList, DC);

    // A click in the list's client area ends with the capture released.
    SetCapture(Info.hwndList);
    SendMessageA(Info.hwndList, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(GetCapture(), nullptr);
}

namespace {
LRESULT CALLBACK CountPaints(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Count)
{
    if (Msg == WM_PAINT)
        ++*reinterpret_cast<int*>(Count);
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
}

// The skinned field covers a drop-down list's whole box: its paint is the skin's alone, and
// it leaves nothing to paint again.
TEST(ComboBoxSubclass, ADropDownListPaintsItsFieldWithoutTheSystemsPaintUnderIt)
{
    TListSkin Skin;
    TSystemWindow Combo(WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL, 150, 200);
    SendMessageA(Combo.Handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("One"));
    SendMessageA(Combo.Handle, CB_SETCURSEL, 0, 0);
    int SystemPaints = 0;
    ASSERT_TRUE(SetWindowSubclass(Combo.Handle, &CountPaints, 1, reinterpret_cast<DWORD_PTR>(&SystemPaints)));
    Combo.Subclass = New<TskComboBoxWnd>(Combo.Handle, false, "EDIT", Skin.Manager, nullptr);
    Combo.Form->Show();
    Pump();
    SystemPaints = 0;
    RedrawWindow(Combo.Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(SystemPaints, 0);
    EXPECT_FALSE(GetUpdateRect(Combo.Handle, nullptr, FALSE));
    FreeAndNil(Combo.Subclass);
    RemoveWindowSubclass(Combo.Handle, &CountPaints, 1);
}

TEST(ComboBoxSubclass, TheButtonSitsRightOrLeftByReadingOrder)
{
    TListSkin Skin;
    for (bool RightToLeft : {false, true}) {
        SCOPED_TRACE(RightToLeft ? "right to left" : "left to right");
        TSystemWindow Combo(WC_COMBOBOXA, CBS_DROPDOWNLIST, 150, 200, RightToLeft ? WS_EX_RTLREADING : 0);
        auto* Sub = New<TskComboBoxWnd>(Combo.Handle, false, "EDIT", Skin.Manager, nullptr);
        Combo.Subclass = Sub;
        RECT W{};
        GetWindowRect(Combo.Handle, &W);
        TRect R;
        Sub->GetButtonRect(R);
        EXPECT_EQ(R.Width(), GetSystemMetrics(SM_CXVSCROLL));
        EXPECT_EQ(R.Left, RightToLeft ? 2 : W.right - W.left - R.Width() - 2);
        EXPECT_EQ(R.Top, 2);
        EXPECT_EQ(R.Bottom, W.bottom - W.top - 2);
    }
}

TEST(ComboBoxSubclass, APrintedComboShowsItsTextBesideTheButton)
{
    TListSkin Skin;
    for (bool RightToLeft : {false, true}) {
        SCOPED_TRACE(RightToLeft ? "right to left" : "left to right");
        TSystemWindow Combo(WC_COMBOBOXA, CBS_DROPDOWNLIST, 150, 200, RightToLeft ? WS_EX_RTLREADING : 0);
        SendMessageA(Combo.Handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("WWWWWWWW"));
        SendMessageA(Combo.Handle, CB_SETCURSEL, 0, 0);
        auto* Sub = New<TskComboBoxWnd>(Combo.Handle, false, "EDIT", Skin.Manager, nullptr);
        Combo.Subclass = Sub;
        RECT W{};
        GetWindowRect(Combo.Handle, &W);
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(W.right - W.left, W.bottom - W.top));
        SendMessageA(Combo.Handle, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
        TRect Button;
        Sub->GetButtonRect(Button);
        const int Height = W.bottom - W.top;
        const TRect Text =
            RightToLeft ? Rect(Button.Right, 3, W.right - W.left - 3, Height - 3) : Rect(3, 3, Button.Left, Height - 3);
        int Written = 0;
        for (int Y = Text.Top; Y < Text.Bottom; ++Y)
            for (int X = Text.Left; X < Text.Right; ++X)
                Written += Look->Canvas()->Pixels(X, Y) == ListFontColor ? 1 : 0;
        EXPECT_GT(Written, 40) << "the selected item's text in the section's font colour";
    }
}

TEST(ComboBoxSubclass, ASimpleComboFramesItsEditOnly)
{
    TListSkin Skin;
    TSystemWindow Combo(WC_COMBOBOXA, CBS_SIMPLE, 150, 200);
    auto* Sub = New<TskComboBoxWnd>(Combo.Handle, false, "EDIT", Skin.Manager, nullptr);
    Combo.Subclass = Sub;
    std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(150, 200));
    SendMessageA(Combo.Handle, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
    const auto Edit = static_cast<int>(SendMessageA(Combo.Handle, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(Sub->SkinData->CacheBmp->Height(), Edit + 8);
    EXPECT_EQ(Sub->SkinData->CacheBmp->Width(), 150);
}

TEST(ComboBoxSubclass, TheButtonIsHotWhileTheComboIsTheManagersHotWindow)
{
    TListSkin Skin;
    ASSERT_EQ(DefaultSkinManager, Skin.Manager);
    TSystemWindow Combo(WC_COMBOBOXA, CBS_DROPDOWNLIST, 150, 200);
    auto* Sub = New<TskComboBoxWnd>(Combo.Handle, false, "EDIT", Skin.Manager, nullptr);
    Combo.Subclass = Sub;
    TRect Button;
    Sub->GetButtonRect(Button);
    const struct {
        const char* Name;
        HWND Hot;
        TColor Shown;
    } Cases[] = {{"another window hot", Combo.Form->Handle(), ComboButton},
                 {"the combo hot", Combo.Handle, ComboButtonHot}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Skin.Manager->SetActiveControl(Case.Hot);
        // The manager's mark alone decides, whatever the pointer last told the combo.
        Sub->SkinData->MouseAbove = false;
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(150, 30));
        SendMessageA(Combo.Handle, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
        EXPECT_EQ(Look->Canvas()->Pixels(Button.Left + 3, Button.Top + 3), Case.Shown);
    }
    Skin.Manager->SetActiveControl(nullptr);
}

TEST(ComboBoxSubclass, BelowASimpleCombosListThePictureOfItsParentShows)
{
    constexpr TColor Behind = RGB(200, 30, 160);
    TListSkin Skin;
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(300, 300));
    FillDC(Picture->Canvas()->Handle(), Rect(0, 0, 300, 300), Behind);
    TProbeWindow Parent(nullptr, WS_POPUP, 300, 300);
    Parent.Background = Picture.get();
    ShowWindow(Parent.Handle, SW_SHOWNOACTIVATE);
    HWND Combo = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | CBS_SIMPLE, 10, 10, 150, 100,
                                 Parent.Handle, nullptr, GetModuleHandleA(nullptr), nullptr);
    for (int I = 0; I < 3; ++I)
        SendMessageA(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Item"));
    COMBOBOXINFO Info{};
    Info.cbSize = sizeof(Info);
    ASSERT_TRUE(GetComboBoxInfo(Combo, &Info));
    // A list of whole items ends above the box's edge unless its height happens to fit.
    RECT Box{};
    RECT List{};
    for (int Grow = 0; Grow < 40; ++Grow) {
        SetWindowPos(Combo, nullptr, 0, 0, 150, 100 + Grow, SWP_NOMOVE | SWP_NOZORDER);
        GetWindowRect(Combo, &Box);
        GetWindowRect(Info.hwndList, &List);
        if (Box.bottom - List.bottom >= 3)
            break;
    }
    ASSERT_GE(Box.bottom - List.bottom, 3);
    auto* Sub = New<TskComboBoxWnd>(Combo, false, "EDIT", Skin.Manager, nullptr);
    HDC ListDC = GetDC(Info.hwndList);
    SendMessageA(Combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(ListDC), reinterpret_cast<LPARAM>(Info.hwndList));
    ReleaseDC(Info.hwndList, ListDC);
    ASSERT_NE(Sub->ListSubclass, nullptr);
    ASSERT_TRUE(Sub->ListSubclass->SimpleStyle);
    SendMessageA(Info.hwndList, WM_NCPAINT, 1, 0);
    HDC DC = GetWindowDC(Combo);
    const COLORREF Shown = GetPixel(DC, 20, Box.bottom - Box.top - 2);
    ReleaseDC(Combo, DC);
    EXPECT_EQ(Shown, static_cast<COLORREF>(Behind));
    Sub->Free();
    DestroyWindow(Combo);
}

namespace {
// A list view of thirty items that scrolls sideways, skinned by its subclass.
subclasstest::TSubclassedKind ListViewKind()
{
    return {"list view", WC_LISTVIEWA, LVS_LIST | WS_HSCROLL,
            [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskListViewWnd>(W, true, "EDIT", M, nullptr); },
            [](HWND W) { InsertItems(W, 30, "Item "); }};
}

// A report of fifty rows whose columns are wider than the list: both bars show.
subclasstest::TSubclassedKind ReportKind()
{
    subclasstest::TSubclassedKind Report = ListViewKind();
    Report.Name = "report";
    Report.Style = LVS_REPORT | WS_HSCROLL | WS_VSCROLL;
    Report.Fill = [](HWND W) {
        FillReport(W);
        for (int Column = 0; Column < 2; ++Column)
            SendMessageA(W, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Column), 120);
    };
    return Report;
}
}

// A list view with both bars shown, in every state (held down by the real pointer too,
// while the system's own loop waits for it to move): each print gives the picture the
// screen shows, the skinned bars included.
TEST(ListViewSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<> Stage;
    EXPECT_EQ(Stage.PrintsDiffer({ListViewKind()},
                                 {TShownState::Still, TShownState::Hot, TShownState::Pressed, TShownState::Focused,
                                  TShownState::Disabled, TShownState::Scrolled, TShownState::RightToLeft}),
              "");
}

// A list and a report with a skin that has no scroll-bar sections, so that their bars are the
// system's: each print gives the picture the screen shows, the system's bars and the box where
// they meet included.
TEST(ListViewSubclass, WithTheSystemsBarsEveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<TListSkin> Stage;
    EXPECT_EQ(Stage.PrintsDiffer({ListViewKind(), ReportKind()},
                                 {TShownState::Still, TShownState::Focused, TShownState::Disabled,
                                  TShownState::Scrolled, TShownState::RightToLeft, TShownState::RightToLeftScrolled,
                                  TShownState::LeftBarScrolled}),
              "");
}

// A drop-down list showing its chosen item, in every state: each print gives the picture
// the screen shows, the skinned field and its text included.
TEST(ComboBoxSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<TListSkin> Stage;
    const subclasstest::TSubclassedKind Combo{"drop-down list", WC_COMBOBOXA, CBS_DROPDOWNLIST,
                                              [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                  return New<TskComboBoxWnd>(W, false, "EDIT", M, nullptr);
                                              },
                                              [](HWND W) {
                                                  for (const char* Text : {"First", "Second"})
                                                      SendMessageA(W, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text));
                                                  SendMessageA(W, CB_SETCURSEL, 0, 0);
                                              }};
    // A simple combo box: its edit and its list, always shown, are windows of their own; its
    // list scrolls when it has to, as the platform's makes it.
    subclasstest::TSubclassedKind Simple = Combo;
    Simple.Name = "simple combo box";
    Simple.Style = CBS_SIMPLE | WS_VSCROLL;
    // A drop-down combo box: its edit is a window of its own beside the button.
    subclasstest::TSubclassedKind DropDown = Simple;
    DropDown.Name = "drop-down combo box";
    DropDown.Style = CBS_DROPDOWN;
    EXPECT_EQ(Stage.PrintsDiffer({Combo, Simple, DropDown},
                                 {TShownState::Still, TShownState::Hot, TShownState::Focused, TShownState::Disabled,
                                  TShownState::RightToLeft, TShownState::LeftBarScrolled}),
              "");
}

namespace {
// The list skin with the scroll bars' sections, so that a list that scrolls shows skinned bars.
struct TComboListSkin : TListSkin {
    TComboListSkin() { subclasstest::AddScrollSections(Manager); }
};

// Count items for a combo box, the first chosen.
std::function<void(HWND)> FillCombo(int Count)
{
    return [Count](HWND Combo) {
        for (int Index = 0; Index < Count; ++Index)
            SendMessageA(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Item " + std::to_string(Index)).c_str()));
        SendMessageA(Combo, CB_SETCURSEL, 0, 0);
    };
}

HWND ListOfCombo(HWND Combo)
{
    COMBOBOXINFO Info{};
    Info.cbSize = sizeof(Info);
    GetComboBoxInfo(Combo, &Info);
    return Info.hwndList;
}
}

// A drop-down list whose choice changes while it is shown, from code or by the user: the
// system writes the new choice into the field at once, and the skinned field must come back.
TEST(ComboBoxSubclass, ANewChoiceWhileShownLeavesTheSkinnedField)
{
    subclasstest::TPrintStage<TListSkin> Stage;
    const subclasstest::TSubclassedKind Combo{"drop-down list", WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL,
                                              [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                  return New<TskComboBoxWnd>(W, false, "EDIT", M, nullptr);
                                              },
                                              FillCombo(5)};
    struct TCase {
        const char* Change;
        std::function<void(HWND)> Make;
    };
    const TCase Cases[] = {
        {"another item chosen", [](HWND W) { SendMessageA(W, CB_SETCURSEL, 2, 0); }},
        {"no item chosen", [](HWND W) { SendMessageA(W, CB_SETCURSEL, static_cast<WPARAM>(-1), 0); }},
        {"an item chosen by its text",
         [](HWND W) { SendMessageA(W, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Item 3")); }},
        // The platform's own box leaves the deleted item's text in its field until its next paint.
        {"the chosen item deleted", [](HWND W) { SendMessageA(W, CB_DELETESTRING, 0, 0); }},
        {"a wheel notch",
         [](HWND W) {
             WheelAt(W, {20, 10}, -1);
         }},
        {"the down key",
         [](HWND W) {
             SetFocus(W);
             Pump();
             PressKey(VK_DOWN);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Change);
        EXPECT_EQ(Stage.PrintDiffersAfter(Combo, C.Make), "");
    }
}

// A simple combo box made lower while shown: its list, of whole items, may end above the
// box's bottom edge, and the strip below it shows on the screen what a print shows.
TEST(ComboBoxSubclass, ASimpleComboMadeLowerWhileShownShowsTheStripBelowItsListAsPrinted)
{
    subclasstest::TPrintStage<TListSkin> Stage;
    const subclasstest::TSubclassedKind Simple{"simple combo box", WC_COMBOBOXA, CBS_SIMPLE | WS_VSCROLL,
                                               [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                   return New<TskComboBoxWnd>(W, false, "EDIT", M, nullptr);
                                               },
                                               FillCombo(5)};
    for (const int Height : {100, 77}) {
        SCOPED_TRACE(Height);
        EXPECT_EQ(Stage.PrintDiffersAfter(Simple,
                                          [Height](HWND W) {
                                              SetWindowPos(W, nullptr, 0, 0, 120, Height, SWP_NOMOVE | SWP_NOZORDER);
                                          }),
                  "");
    }
}

// The open drop-down's list, still, with an item under the pointer and scrolled with its
// bar, left to right and right to left, its bars skinned or the system's: each print gives
// the picture the screen shows.
namespace {
// An open drop-down list scrolled to its sixth item; the left button pressed on the down arrow
// of its bar (drawn by the skin, or by the system where the skin has no bars) and let go beside
// the list, right of the box.
template <class TSkinKind>
void SlideOffTheOpenListsBar()
{
    subclasstest::TPrintStage<TSkinKind> Stage;
    HWND Combo = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10,
                                 150, 200, Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    FillCombo(30)(Combo);
    TskMainWnd* Sub = New<TskComboBoxWnd>(Combo, false, "EDIT", Stage.Skin.Manager, nullptr);
    Pump();
    BringToFront(Stage.Form->Handle());
    ClickAt(Combo, {140, 8});
    Pump();
    ASSERT_TRUE(SendMessageA(Combo, CB_GETDROPPEDSTATE, 0, 0));
    HWND List = ListOfCombo(Combo);
    SendMessageA(List, LB_SETTOPINDEX, 5, 0);
    Pump();
    RECT W{};
    GetWindowRect(List, &W);
    PressAt(List, FramePointToClient(List, {W.right - W.left - 8, W.bottom - W.top - 6}));
    Pump();
    EXPECT_EQ(SendMessageA(List, LB_GETTOPINDEX, 0, 0), 6) << "the press scrolls a row";
    MoveTo(Stage.Form->Handle(), {200, 5});
    Pump();
    ReleaseButton();
    Pump();
    // The release ends the press: no click of the list's, which would drag its choice to the top.
    EXPECT_EQ(SendMessageA(List, LB_GETTOPINDEX, 0, 0), 6);
    EXPECT_TRUE(SendMessageA(Combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetCapture(), List) << "an open list keeps the pointer";
    // So the next click beside it closes it.
    ClickAt(Stage.Form->Handle(), {200, 5});
    Pump();
    EXPECT_FALSE(SendMessageA(Combo, CB_GETDROPPEDSTATE, 0, 0));
    Sub->Free();
    DestroyWindow(Combo);
}
}

// A press on the bar of an open drop-down list, slid off the list and let go beside it, ends
// there as the press of a bar: the list stays where the press scrolled it, open, with the
// pointer, and the next click beside it closes it.
TEST(ComboBoxSubclass, APressOnTheOpenListsBarLetGoBesideTheListEndsAsABarsPress)
{
    {
        SCOPED_TRACE("bars drawn by the system");
        SlideOffTheOpenListsBar<TListSkin>();
    }
    {
        SCOPED_TRACE("bars drawn by the skin");
        SlideOffTheOpenListsBar<TComboListSkin>();
    }
}

// A press on the bar of a simple box's list, let go on the bar or slid off and let go beside
// the box, scrolls the list and leaves the choice alone; the pointer is free afterwards.
TEST(ComboBoxSubclass, APressOnASimpleBoxsListBarKeepsTheChoiceWhereverItIsLetGo)
{
    for (const bool SlidOff : {false, true}) {
        SCOPED_TRACE(SlidOff ? "slid off and let go beside the box" : "let go on the bar");
        subclasstest::TPrintStage<TComboListSkin> Stage;
        HWND Combo = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | CBS_SIMPLE | WS_VSCROLL, 10, 10, 150,
                                     140, Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        FillCombo(30)(Combo);
        SendMessageA(Combo, CB_SETCURSEL, 2, 0);
        TskMainWnd* Sub = New<TskComboBoxWnd>(Combo, false, "EDIT", Stage.Skin.Manager, nullptr);
        Pump();
        BringToFront(Stage.Form->Handle());
        HWND List = ListOfCombo(Combo);
        ASSERT_TRUE(IsWindowVisible(List));
        SendMessageA(List, LB_SETTOPINDEX, 5, 0);
        Pump();
        RECT W{};
        GetWindowRect(List, &W);
        PressAt(List, FramePointToClient(List, {W.right - W.left - 8, W.bottom - W.top - 6}));
        Pump();
        EXPECT_EQ(SendMessageA(List, LB_GETTOPINDEX, 0, 0), 6) << "the press scrolls a row";
        if (SlidOff)
            MoveTo(Stage.Form->Handle(), {200, 150});
        ReleaseButton();
        Pump();
        EXPECT_EQ(SendMessageA(List, LB_GETTOPINDEX, 0, 0), 6);
        EXPECT_EQ(SendMessageA(Combo, CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(GetCapture(), nullptr);
        Sub->Free();
        DestroyWindow(Combo);
    }
}

namespace {
// A point of the vertical bar's lower arrow, in the window's client coordinates; the bar
// stands on the side of the client where the frame leaves the wider strip.
POINT OnTheLowerArrow(HWND Wnd)
{
    WINDOWINFO W{};
    W.cbSize = sizeof(W);
    GetWindowInfo(Wnd, &W);
    const bool BarOnTheLeft = W.rcClient.left - W.rcWindow.left > W.rcWindow.right - W.rcClient.right;
    const int HalfBar = GetSystemMetrics(SM_CXVSCROLL) / 2;
    POINT P{BarOnTheLeft ? W.rcClient.left - HalfBar - 1 : W.rcClient.right + HalfBar,
            W.rcClient.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2};
    ScreenToClient(Wnd, &P);
    return P;
}

void InsertTreeItems(HWND Tree, int Count)
{
    for (int Item = 0; Item < Count; ++Item) {
        std::string Text = "Port " + std::to_string(Item);
        TVINSERTSTRUCTA Insert{};
        Insert.hParent = TVI_ROOT;
        Insert.hInsertAfter = TVI_LAST;
        Insert.item.mask = TVIF_TEXT;
        Insert.item.pszText = Text.data();
        SendMessageA(Tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Insert));
    }
}

// The number of a tree's item among the root items, -1 for none.
int TreeItemNumber(HWND Tree, HTREEITEM Item)
{
    int Number = 0;
    for (auto At = reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); At;
         At = reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(At))),
              ++Number)
        if (At == Item)
            return Number;
    return -1;
}

// A toolkit control with a vertical bar, made on a form with its items and something of
// them chosen; the engine's subclass of its kind.
struct TBarredKind {
    const char* Name;
    // The bar stands on the left for a mode reading right to left; the items are added after
    // the mode is set, as setting it makes the window anew.
    std::function<TWinControl*(TForm*, TBiDiMode)> Make;
    std::function<TskMainWnd*(HWND, TkCommonData*)> Subclass;
    // The choice and the view, as a text.
    std::function<std::string(TWinControl*)> State;
};

std::vector<TBarredKind> BarredKinds()
{
    const auto Edit = [](HWND Wnd, TkCommonData* Data) -> TskMainWnd* {
        return New<TskEditWnd>(Wnd, true, "EDIT", nullptr, Data);
    };
    return {
        {"list box",
         [](TForm* Form, TBiDiMode Mode) -> TWinControl* {
             auto* Box = Place<TListBox>(Form, 10, 10, 150, 100);
             Box->SetBiDiMode(Mode);
             for (int Item = 0; Item < 30; ++Item)
                 Box->Items()->Add("Port " + std::to_string(Item));
             Box->SetItemIndex(2);
             return Box;
         },
         Edit,
         [](TWinControl* Box) {
             return "choice " + std::to_string(SendMessageA(Box->Handle(), LB_GETCURSEL, 0, 0)) + ", top " +
                    std::to_string(SendMessageA(Box->Handle(), LB_GETTOPINDEX, 0, 0));
         }},
        {"memo",
         [](TForm* Form, TBiDiMode Mode) -> TWinControl* {
             auto* Box = Place<TMemo>(Form, 10, 10, 150, 100);
             Box->SetBiDiMode(Mode);
             Box->SetScrollBars(ssVertical);
             for (int Line = 0; Line < 30; ++Line)
                 Box->Lines()->Add("Port " + std::to_string(Line));
             SendMessageA(Box->Handle(), EM_SETSEL, 2, 5);
             return Box;
         },
         Edit,
         [](TWinControl* Box) {
             DWORD From = 0, To = 0;
             SendMessageA(Box->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&From), reinterpret_cast<LPARAM>(&To));
             return "selection " + std::to_string(From) + ".." + std::to_string(To) + ", top " +
                    std::to_string(SendMessageA(Box->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
         }},
        {"tree view",
         [](TForm* Form, TBiDiMode Mode) -> TWinControl* {
             auto* Box = Place<TTreeView>(Form, 10, 10, 150, 100);
             Box->SetBiDiMode(Mode);
             InsertTreeItems(Box->Handle(), 30);
             const LRESULT First = SendMessageA(Box->Handle(), TVM_GETNEXTITEM, TVGN_ROOT, 0);
             const LRESULT Third = SendMessageA(Box->Handle(), TVM_GETNEXTITEM, TVGN_NEXT,
                                                SendMessageA(Box->Handle(), TVM_GETNEXTITEM, TVGN_NEXT, First));
             SendMessageA(Box->Handle(), TVM_SELECTITEM, TVGN_CARET, Third);
             return Box;
         },
         [](HWND Wnd, TkCommonData* Data) -> TskMainWnd* {
             return New<TskTreeViewWnd>(Wnd, true, "EDIT", nullptr, Data);
         },
         [](TWinControl* Box) {
             const HWND Tree = Box->Handle();
             const auto Item = [Tree](WPARAM Which) {
                 return TreeItemNumber(Tree,
                                       reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, Which, 0)));
             };
             return "choice " + std::to_string(Item(TVGN_CARET)) + ", top " + std::to_string(Item(TVGN_FIRSTVISIBLE));
         }},
        {"list view",
         [](TForm* Form, TBiDiMode Mode) -> TWinControl* {
             auto* Box = Place<TListView>(Form, 10, 10, 150, 100);
             Box->SetBiDiMode(Mode);
             Box->SetViewStyle(vsReport);
             FillReport(Box->Handle());
             LVITEMA Chosen{};
             Chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
             Chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
             SendMessageA(Box->Handle(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&Chosen));
             return Box;
         },
         [](HWND Wnd, TkCommonData* Data) -> TskMainWnd* {
             return New<TskListViewWnd>(Wnd, true, "EDIT", nullptr, Data);
         },
         [](TWinControl* Box) {
             return "choice " +
                    std::to_string(
                        SendMessageA(Box->Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) +
                    ", top " + std::to_string(SendMessageA(Box->Handle(), LVM_GETTOPINDEX, 0, 0));
         }},
        {"string grid",
         [](TForm* Form, TBiDiMode Mode) -> TWinControl* {
             auto* Box = Place<TStringGrid>(Form, 10, 10, 150, 100);
             Box->SetBiDiMode(Mode);
             Box->SetColCount(2);
             Box->SetRowCount(30);
             Box->SetRow(2);
             return Box;
         },
         [](HWND Wnd, TkCommonData* Data) -> TskMainWnd* { return New<TskGridWnd>(Wnd, true, "EDIT", nullptr, Data); },
         [](TWinControl* Box) {
             auto* Grid = static_cast<TStringGrid*>(Box);
             return "choice " + std::to_string(Grid->Row()) + ", top " + std::to_string(Grid->TopRow());
         }},
    };
}

enum class TBarredLayout { LeftToRight, Mirrored, BarOnTheLeft };

// The control of Kind made on Form in Layout: a mirrored form's controls are made in it, as
// in a form made so from the start.
TWinControl* MakeLaidOut(const TBarredKind& Kind, TForm* Form, TBarredLayout Layout)
{
    if (Layout == TBarredLayout::Mirrored)
        LayOutWindowRightToLeft(Form->Handle());
    return Kind.Make(Form, Layout == TBarredLayout::BarOnTheLeft ? bdRightToLeftNoAlign : bdLeftToRight);
}
}  // namespace

// A press on a skinned control's vertical bar, let go on the bar, slid off and let go beside
// the control, or slid onto its items and let go there, ends as the press of a bar: the
// control keeps its choice and the view the press scrolled to, and its program hears no
// release or click of its own; the pointer is free afterwards. So left to right and right to
// left, with the bar on either side, and with a skin that leaves the bars' look to the system.
TEST(ScrolledSubclass, APressOnTheBarLetGoAnywhereLeavesTheChoiceAndTheView)
{
    const std::vector<TBarredKind> Kinds = BarredKinds();
    enum class TEnd { OnTheBar, Beside, OnTheItems };
    const struct {
        const char* Name;
        TEnd End;
    } Ends[] = {{"let go on the bar", TEnd::OnTheBar},
                {"slid off and let go beside the control", TEnd::Beside},
                {"slid onto the items and let go there", TEnd::OnTheItems}};
    using enum TBarredLayout;
    const struct {
        const char* Name;
        TBarredLayout Layout;
        bool SkinnedBars;
    } Looks[] = {{"left to right", LeftToRight, true},
                 {"on a form laid out right to left", Mirrored, true},
                 {"its bar on the left", BarOnTheLeft, true},
                 {"left to right, a skin without bar sections", LeftToRight, false},
                 {"on a form laid out right to left, a skin without bar sections", Mirrored, false}};
    const auto PressAndLetGo = [](auto& Stage, const TBarredKind& Kind, TEnd End, TBarredLayout Layout) {
        TWinControl* Control = MakeLaidOut(Kind, Stage.Form, Layout);
        int Heard = 0;
        Control->OnMouseUp = [&Heard](TObject*, TMouseButton, TShiftState, int, int) { ++Heard; };
        Control->OnClick = [&Heard](TObject*) { ++Heard; };
        TkCommonData* Data = subclasstest::ControlSkinData(Control, Stage.Skin.Manager, "EDIT");
        TskMainWnd* Sub = Kind.Subclass(Control->Handle(), Data);
        Pump();
        BringToFront(Stage.Form->Handle());
        const HWND Wnd = Control->Handle();
        const std::string Before = Kind.State(Control);
        PressAt(Wnd, OnTheLowerArrow(Wnd));
        Pump();
        const std::string Pressed = Kind.State(Control);
        EXPECT_NE(Pressed, Before) << "the press scrolls";
        if (End == TEnd::Beside)
            MoveTo(Stage.Form->Handle(), {200, 150});
        else if (End == TEnd::OnTheItems)
            MoveTo(Wnd, {20, 30});
        Pump();
        ReleaseButton();
        Pump();
        EXPECT_EQ(Kind.State(Control), Pressed);
        EXPECT_EQ(Heard, 0) << "the program heard a release or a click";
        EXPECT_EQ(GetCapture(), nullptr);
        Sub->Free();
        Control->Free();
        Data->Free();
    };
    for (const auto& Look : Looks)
        for (const TBarredKind& Kind : Kinds)
            for (const auto& End : Ends) {
                SCOPED_TRACE(std::string(Kind.Name) + ", " + Look.Name + ", " + End.Name);
                if (Look.SkinnedBars) {
                    subclasstest::TPrintStage<TComboListSkin> Stage;
                    PressAndLetGo(Stage, Kind, End.End, Look.Layout);
                } else {
                    subclasstest::TPrintStage<TListSkin> Stage;
                    PressAndLetGo(Stage, Kind, End.End, Look.Layout);
                }
            }
}

// The toolkit's PaintTo of a control whose frame and bars the skin draws gives the picture
// the screen shows, frame and bars included, and so does its parent's PaintTo, which paints
// each child at its place: scrolled, left to right, on a form laid out right to left, and with
// the bar on the left.
TEST(ScrolledSubclass, PaintToGivesTheSkinnedFrameAndBarsAsTheScreenShowsThem)
{
    using enum TBarredLayout;
    const struct {
        const char* Name;
        TBarredLayout Layout;
    } Looks[] = {{"left to right", LeftToRight},
                 {"on a form laid out right to left", Mirrored},
                 {"its bar on the left", BarOnTheLeft}};
    for (const TBarredKind& Kind : BarredKinds())
        for (const auto& Look : Looks) {
            SCOPED_TRACE(std::string(Kind.Name) + ", " + Look.Name);
            subclasstest::TPrintStage<TComboListSkin> Stage;
            TWinControl* Control = MakeLaidOut(Kind, Stage.Form, Look.Layout);
            TkCommonData* Data = subclasstest::ControlSkinData(Control, Stage.Skin.Manager, "EDIT");
            TskMainWnd* Sub = Kind.Subclass(Control->Handle(), Data);
            SendMessageA(Control->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
            Pump();
            EXPECT_EQ(DrawingDiffersFromScreen(Control->Handle(), TPrintArea::Window,
                                               [Control](HDC DC) { Control->PaintTo(DC, 0, 0); }),
                      "");
            EXPECT_EQ(skinprint::ParentPrintsDiffer(Control), "");
            Sub->Free();
            Control->Free();
            Data->Free();
        }
}

TEST(ComboBoxSubclass, EveryPrintOfTheOpenListShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<TComboListSkin> Stage;
    const auto Make = [](HWND W, TkSkinManager* M) -> TskMainWnd* {
        return New<TskComboBoxWnd>(W, false, "EDIT", M, nullptr);
    };
    // The list opened, the pointer over its third item or scrolled a page down.
    const auto Opened = [](bool Hot, bool Scrolled) {
        return [Hot, Scrolled](HWND Combo) {
            SendMessageA(Combo, CB_SHOWDROPDOWN, TRUE, 0);
            HWND List = ListOfCombo(Combo);
            Pump();
            if (Scrolled)
                SendMessageA(List, WM_VSCROLL, SB_PAGEDOWN, 0);
            const int Item = static_cast<int>(SendMessageA(List, LB_GETITEMHEIGHT, 0, 0));
            if (Hot)
                MoveTo(List, {20, Item * 2 + Item / 2});
            Pump();
            return List;
        };
    };
    const struct {
        const char* Name;
        int Items;
        bool Hot;
        bool Scrolled;
    } Lists[] = {{"open list", 3, false, false},
                 {"open list, an item hot", 3, true, false},
                 {"open list scrolled with its bar", 30, false, true}};
    std::vector<subclasstest::TSubclassedKind> Kinds;
    for (const auto& List : Lists) {
        subclasstest::TSubclassedKind Kind{List.Name, WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL, Make,
                                           FillCombo(List.Items)};
        Kind.Printed = Opened(List.Hot, List.Scrolled);
        Kinds.push_back(Kind);
    }
    EXPECT_EQ(Stage.PrintsDiffer(Kinds, {TShownState::Still, TShownState::RightToLeft}), "");
    // A skin without the bars' sections leaves the system's bar in the list.
    subclasstest::TPrintStage<TListSkin> SystemBars;
    EXPECT_EQ(SystemBars.PrintsDiffer({Kinds.back()}, {TShownState::Still}), "");
}

namespace {
// Over its life: the frame paints a window gets and how deep they nest (one inside another
// counts 2), and the windows the thread makes.
struct TFramePaintWatch {
    explicit TFramePaintWatch(HWND Watched)
    {
        Wnd() = Watched;
        Hooks[0] = SetWindowsHookExA(WH_CALLWNDPROC, &Before, nullptr, GetCurrentThreadId());
        Hooks[1] = SetWindowsHookExA(WH_CALLWNDPROCRET, &After, nullptr, GetCurrentThreadId());
        Hooks[2] = SetWindowsHookExA(WH_CBT, &Made, nullptr, GetCurrentThreadId());
        Counts() = {};
    }
    ~TFramePaintWatch()
    {
        for (HHOOK Hook : Hooks)
            UnhookWindowsHookEx(Hook);
    }
    TFramePaintWatch(const TFramePaintWatch&) = delete;
    TFramePaintWatch& operator=(const TFramePaintWatch&) = delete;

    struct TCounts {
        int Paints = 0;
        int Depth = 0;
        int Deepest = 0;
        int WindowsMade = 0;
    };
    static TCounts& Counts()
    {
        static TCounts Seen;
        return Seen;
    }
    static HWND& Wnd()
    {
        static HWND Watched = nullptr;
        return Watched;
    }
    static LRESULT CALLBACK Before(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
        if (Code == HC_ACTION && Sent->hwnd == Wnd() && Sent->message == WM_NCPAINT) {
            TCounts& Seen = Counts();
            ++Seen.Paints;
            Seen.Deepest = std::max(Seen.Deepest, ++Seen.Depth);
        }
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    static LRESULT CALLBACK After(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Sent = reinterpret_cast<const CWPRETSTRUCT*>(LParam);
        if (Code == HC_ACTION && Sent->hwnd == Wnd() && Sent->message == WM_NCPAINT)
            --Counts().Depth;
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    static LRESULT CALLBACK Made(int Code, WPARAM WParam, LPARAM LParam)
    {
        if (Code == HCBT_CREATEWND)
            ++Counts().WindowsMade;
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }

    HHOOK Hooks[3]{};
};
}

// A report and an open drop-down list whose bars are the system's, skinned (the list as it
// first shows), then their frames painted again and scrolled a page. A message the frame
// paint sends the window starts no frame paint inside it (each would start the next, as deep
// as the system lets window calls nest, and the deepest paints the system no longer serves);
// and after the first, a frame paint makes no window.
TEST(ScrolledSubclass, WithTheSystemsBarsAFramePaintStartsNoOtherAndMakesNoWindow)
{
    subclasstest::TPrintStage<TListSkin> Stage;
    subclasstest::TSubclassedKind Combo{"open drop-down list", WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL,
                                        [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                            return New<TskComboBoxWnd>(W, false, "EDIT", M, nullptr);
                                        },
                                        FillCombo(30)};
    const struct {
        subclasstest::TSubclassedKind Kind;
        // The window whose frame is watched, and how it shows and is put away.
        std::function<HWND(HWND)> Watched;
        std::function<void(HWND, BOOL)> Show;
    } Cases[] = {{ReportKind(), [](HWND W) { return W; }, [](HWND, BOOL) {}},
                 {Combo, ListOfCombo, [](HWND W, BOOL Shown) { SendMessageA(W, CB_SHOWDROPDOWN, Shown, 0); }}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Kind.Name);
        HWND Wnd = CreateWindowExA(0, Case.Kind.Class, "", WS_CHILD | WS_VISIBLE | Case.Kind.Style, 10, 10, 150, 90,
                                   Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        Case.Kind.Fill(Wnd);
        Pump();
        HWND Watched = Case.Watched(Wnd);
        TFramePaintWatch Watch(Watched);
        TskMainWnd* Sub = Case.Kind.Make(Wnd, Stage.Skin.Manager);
        Case.Show(Wnd, TRUE);
        Pump();
        const TFramePaintWatch::TCounts Skinned = TFramePaintWatch::Counts();
        TFramePaintWatch::Counts() = {};
        RedrawWindow(Watched, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        SendMessageA(Watched, WM_VSCROLL, SB_PAGEDOWN, 0);
        SendMessageA(Watched, WM_HSCROLL, SB_PAGERIGHT, 0);
        Pump();
        const TFramePaintWatch::TCounts Then = TFramePaintWatch::Counts();
        EXPECT_GT(Skinned.Paints, 0);
        EXPECT_EQ(Skinned.Deepest, 1);
        EXPECT_GT(Then.Paints, 0);
        EXPECT_EQ(Then.Deepest, 1);
        EXPECT_EQ(Then.WindowsMade, 0);
        Case.Show(Wnd, FALSE);
        Sub->Free();
        DestroyWindow(Wnd);
    }
}

// A report's skinned header in a mirrored window shows its items from the right, each
// caption reading as it is written, as in a left-to-right window.
TEST(ListViewSubclass, AMirroredReportsHeaderCaptionsReadAsWritten)
{
    subclasstest::TPrintStage<TListSkin> Stage;
    std::vector<int> Columns[2];
    for (int Mirrored = 0; Mirrored < 2; ++Mirrored) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        HWND List =
            CreateWindowExA(Mirrored ? WS_EX_LAYOUTRTL : 0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10,
                            10, 150, 90, Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        FillReport(List);
        auto* Sub = New<TskListViewWnd>(List, true, "EDIT", Stage.Skin.Manager, nullptr);
        ASSERT_NE(Sub->HeaderWnd, nullptr);
        RedrawWindow(List, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        const TPixels Shown = ScreenPixels(Sub->HeaderWnd, TPrintArea::Window);
        RECT First{};
        SendMessageA(Sub->HeaderWnd, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&First));
        // The first item of a mirrored header stands at the right on the screen.
        const RECT OnScreen =
            Mirrored ? RECT{Shown.Width - First.right, First.top, Shown.Width - First.left, First.bottom} : First;
        Columns[Mirrored] = LetterColumns(Shown, OnScreen, RGB(0, 0, 0));
        EXPECT_FALSE(Columns[Mirrored].empty()) << "the caption shows";
        Sub->Free();
        DestroyWindow(List);
    }
    EXPECT_EQ(Columns[1], Columns[0]);
}

// A drop-down list on a mirrored form shows its left-to-right look mirrored, as the drop-down
// combo box and every other skinned control do: its button on the left, its text at the
// right, reading as written; still, under the pointer and focused, whose button the hot and
// focused repaints draw through the window's own mirrored DC.
TEST(ComboBoxSubclass, ADropDownListOnAMirroredFormShowsItsLeftToRightLookMirrored)
{
    TListSkin Skin;
    const struct {
        const char* Name;
        std::function<void(HWND)> Enter;
        TColor Text;
    } States[] = {
        {"still", [](HWND) {}, ListFontColor},
        {"hot",
         [&Skin](HWND Combo) {
             Skin.Manager->SetActiveControl(Combo);
             SendMessageA(Combo, SM_SKINCMD, SkinCommandWParam(SMC_MOUSEENTER), 0);
         },
         ListFontColor},
        {"focused", [](HWND Combo) { SetFocus(Combo); }, ColorToRGB(clHighlightText)},
    };
    for (const auto& State : States) {
        SCOPED_TRACE(State.Name);
        TPixels Shown[2];
        for (const bool Mirrored : {false, true}) {
            TSystemWindow Combo(WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL, 150, 200, Mirrored ? WS_EX_LAYOUTRTL : 0);
            SendMessageA(Combo.Handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("First choice"));
            SendMessageA(Combo.Handle, CB_SETCURSEL, 0, 0);
            Combo.Subclass = New<TskComboBoxWnd>(Combo.Handle, false, "EDIT", Skin.Manager, nullptr);
            Combo.Form->Show();
            ASSERT_TRUE(BringToFront(Combo.Form->Handle()));
            RedrawWindow(Combo.Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
            Pump();
            State.Enter(Combo.Handle);
            Pump();
            Shown[Mirrored] = ScreenPixels(Combo.Handle, TPrintArea::Window);
            EXPECT_EQ(PrintsDifferFromScreen(Combo.Handle), "") << (Mirrored ? "mirrored" : "left to right");
            Skin.Manager->SetActiveControl(nullptr);
        }
        EXPECT_EQ(MirroredLookDiffers(Shown[0], Shown[1], State.Text), "");
    }
}

namespace {
// Where the horizontal thumb of a list view in list view shows on the screen, by the skin's
// bars when it has them, else by the system's.
POINT HorizontalThumbCentre(HWND Wnd, TskMainWnd* Sub)
{
    auto* Scroll = dynamic_cast<TskScrollWnd*>(Sub);
    TRect Bar;
    if (Scroll && Scroll->GetBarRect(SB_HORZ, Wnd, Bar) && Bar.Width() > 0) {
        const TRect Track = InsideMargins(Scroll->HorzBar.get(), Bar);
        int Size = 0;
        int Start = 0;
        CalcThumb(Scroll->HorzBar.get(), Track, Size, Start);
        return {Start + Size / 2, (Track.Top + Track.Bottom) / 2};
    }
    SCROLLBARINFO Info{};
    Info.cbSize = sizeof(Info);
    GetScrollBarInfo(Wnd, static_cast<LONG>(OBJID_HSCROLL), &Info);
    return {Info.rcScrollBar.left + (Info.xyThumbTop + Info.xyThumbBottom) / 2,
            (Info.rcScrollBar.top + Info.rcScrollBar.bottom) / 2};
}

// A list view in list view skinned on a shown form, its thumb dragged sideways by the real
// pointer: the columns it shows, and the place its bar gives.
template <class TSkin>
std::string ThumbDraggedSideways()
{
    subclasstest::TPrintStage<TSkin> Stage;
    HWND Wnd = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_LIST | WS_HSCROLL, 10, 10, 180, 90,
                               Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    InsertItems(Wnd, 200, "Item ");
    TskMainWnd* Sub = New<TskListViewWnd>(Wnd, true, "EDIT", Stage.Skin.Manager, nullptr);
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    RECT First{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(Wnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&First));
    POINT From = HorizontalThumbCentre(Wnd, Sub);
    RECT Window{};
    GetWindowRect(Wnd, &Window);
    From = {From.x - Window.left, From.y - Window.top};
    const POINT Start = FramePointToClient(Wnd, From);
    DragAt(Wnd, Start, {Start.x + 12, Start.y}, [] { Pump(); });
    Pump();
    SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = SIF_ALL;
    GetScrollInfo(Wnd, SB_HORZ, &Info);
    RECT Now{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(Wnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&Now));
    const int Width = First.right - First.left;
    std::string Found;
    const int ColumnsShown = (First.left - Now.left) / std::max(1, Width);
    if (Info.nPos <= 0)
        Found += "the drag did not scroll; ";
    if (ColumnsShown != Info.nPos)
        Found += "the list shows column " + std::to_string(ColumnsShown) + " first where its bar says " +
                 std::to_string(Info.nPos) + "; ";
    if (Info.nPos >= Info.nMax - static_cast<int>(Info.nPage) + 1)
        Found += "a short drag went to the end; ";
    Sub->Free();
    DestroyWindow(Wnd);
    ScrollTracking = TskScrollTracking();
    return Found;
}
}

// Dragged a little way by the real pointer, the thumb of a list in list view scrolls it by
// the whole columns its bar moved, with the skin's bars and with the system's.
TEST(ListViewSubclass, AThumbDraggedSidewaysScrollsAListByWholeColumns)
{
    EXPECT_EQ(ThumbDraggedSideways<subclasstest::TScrollSkin>(), "") << "the skin's bars";
    EXPECT_EQ(ThumbDraggedSideways<TListSkin>(), "") << "the system's bars";
}

// Once the skin goes, a toolkit list keeps the colours its program gave it, and its window
// shows the colours of a list that was never skinned.
TEST(ListViewSubclass, AToolkitListKeepsItsOwnColoursAndShowsItsUnskinnedOnesWhenTheSkinGoes)
{
    const struct {
        const char* Name;
        TColor Color;
        TColor FontColor;
        bool Custom;
    } Cases[] = {{"defaults", clWindow, clWindowText, false},
                 {"own colours", clYellow, clRed, false},
                 {"own colours kept while skinned", clYellow, clRed, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TListSkin Skin;
        TForm* Form = MakeForm(300, 240);
        auto* Twin = Place<TListView>(Form, 5, 5, 120, 100);
        auto* List = Place<TListView>(Form, 130, 5, 120, 100);
        for (TListView* Each : {Twin, List}) {
            Each->SetColor(Case.Color);
            Each->Font()->SetColor(Case.FontColor);
            Each->HandleNeeded();
        }
        auto* Data = subclasstest::ControlSkinData(List, Skin.Manager, "EDIT");
        Data->SetCustomColor(Case.Custom);
        Data->SetCustomFont(Case.Custom);
        auto* Sub = New<TskListViewWnd>(List->Handle(), true, "EDIT", nullptr, Data);
        Sub->ApplySkinParams();
        ASSERT_EQ(SendMessageA(List->Handle(), LVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(ListColor));
        Sub->Free();
        EXPECT_EQ(List->Color(), Case.Color);
        EXPECT_EQ(List->Font()->Color(), Case.FontColor);
        for (UINT Get : {LVM_GETBKCOLOR, LVM_GETTEXTBKCOLOR, LVM_GETTEXTCOLOR})
            EXPECT_EQ(SendMessageA(List->Handle(), Get, 0, 0), SendMessageA(Twin->Handle(), Get, 0, 0))
                << "message " << Get;
        Data->Free();
        Form->Free();
    }
}

// A drop-down list or combo box whose list is open shows its button as it prints (pressed),
// whichever way the list opened: a click on the button, F4, Alt+Down, or another program's
// CB_SHOWDROPDOWN; and unpressed once the list closed, however it closed.
TEST(ComboBoxSubclass, AListOpenedAnyWayShowsTheButtonAsItPrints)
{
    subclasstest::TPrintStage<TListSkin> Stage;
    const subclasstest::TSubclassedKind List{"drop-down list", WC_COMBOBOXA, CBS_DROPDOWNLIST,
                                             [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                 return New<TskComboBoxWnd>(W, false, "EDIT", M, nullptr);
                                             },
                                             FillCombo(3)};
    subclasstest::TSubclassedKind DropDown = List;
    DropDown.Name = "drop-down combo box";
    DropDown.Style = CBS_DROPDOWN;
    // The keys go to the window with the focus: a drop-down's edit.
    auto Focus = [](HWND W) {
        SetFocus(W);
        Pump();
        return GetFocus();
    };
    const std::pair<const char*, std::function<void(HWND)>> Ways[] = {
        {"a click on the button",
         [](HWND W) {
             COMBOBOXINFO Info{};
             Info.cbSize = sizeof(Info);
             GetComboBoxInfo(W, &Info);
             const LPARAM At = MAKELPARAM((Info.rcButton.left + Info.rcButton.right) / 2,
                                          (Info.rcButton.top + Info.rcButton.bottom) / 2);
             SendMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, At);
             SendMessageA(W, WM_LBUTTONUP, 0, At);
         }},
        {"F4",
         [&Focus](HWND W) {
             HWND Keys = Focus(W);
             SendMessageA(Keys, WM_KEYDOWN, VK_F4, 1);
         }},
        {"Alt+Down",
         [&Focus](HWND W) {
             HWND Keys = Focus(W);
             SendMessageA(Keys, WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
         }},
        {"CB_SHOWDROPDOWN", [](HWND W) { SendMessageA(W, CB_SHOWDROPDOWN, TRUE, 0); }},
    };
    for (const subclasstest::TSubclassedKind* Kind :
         {&List, static_cast<const subclasstest::TSubclassedKind*>(&DropDown)})
        for (const auto& [Name, Way] : Ways) {
            SCOPED_TRACE(std::string(Kind->Name) + ", " + Name);
            LRESULT Open = 0;
            EXPECT_EQ(Stage.PrintDiffersAfter(*Kind,
                                              [&Way, &Open](HWND W) {
                                                  Way(W);
                                                  Pump();
                                                  Open = SendMessageA(W, CB_GETDROPPEDSTATE, 0, 0);
                                                  HWND Edit = FindWindowExA(W, nullptr, "Edit", nullptr);
                                                  if (Edit)
                                                      HideCaret(Edit);
                                              }),
                      "");
            EXPECT_TRUE(Open);
        }
    // Closed again, by the keyboard, from another program or by an item's click, it shows the
    // button no more pressed.
    const std::pair<const char*, std::function<void(HWND)>> Closings[] = {
        {"Escape", [](HWND W) { SendMessageA(GetFocus() ? GetFocus() : W, WM_KEYDOWN, VK_ESCAPE, 1); }},
        {"CB_SHOWDROPDOWN", [](HWND W) { SendMessageA(W, CB_SHOWDROPDOWN, FALSE, 0); }},
        {"a click on an item",
         [](HWND W) {
             HWND List = ListOfCombo(W);
             SendMessageA(List, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
             SendMessageA(List, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
         }},
    };
    for (const auto& [Name, Close] : Closings) {
        SCOPED_TRACE(std::string("closed by ") + Name);
        LRESULT Open = 1;
        EXPECT_EQ(Stage.PrintDiffersAfter(List,
                                          [&Close, &Open](HWND W) {
                                              SetFocus(W);
                                              SendMessageA(W, CB_SHOWDROPDOWN, TRUE, 0);
                                              Pump();
                                              Close(W);
                                              Pump();
                                              Open = SendMessageA(W, CB_GETDROPPEDSTATE, 0, 0);
                                          }),
                  "");
        EXPECT_FALSE(Open);
    }
}
