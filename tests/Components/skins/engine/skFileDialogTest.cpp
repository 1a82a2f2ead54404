// The system's file dialogs, opened for real under the dialog hook with the dialog skin, and
// an extended combo box in a dialog of the team's own: how the skinned dialog looks on the
// screen, and that its print shows the same.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skDials.h"
#include "tests/Components/skins/engine/SkinnedDialogFixture.h"
#include "tests/support/PrintedPixels.h"

namespace {
void Press(WORD Vk)
{
    INPUT Keys[2]{};
    for (int I = 0; I < 2; ++I) {
        Keys[I].type = INPUT_KEYBOARD;
        Keys[I].ki.wVk = Vk;
        Keys[I].ki.wScan = static_cast<WORD>(MapVirtualKeyA(Vk, MAPVK_VK_TO_VSC));
        Keys[I].ki.dwFlags = I == 1 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, Keys, sizeof(INPUT));
}

void ClickOnScreen(POINT At)
{
    INPUT Click[3]{};
    const DWORD Flags[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int I = 0; I < 3; ++I) {
        Click[I].type = INPUT_MOUSE;
        Click[I].mi.dwFlags = Flags[I] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        Click[I].mi.dx = MulDiv(At.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
        Click[I].mi.dy = MulDiv(At.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    }
    SendInput(3, Click, sizeof(INPUT));
}

// A child's rectangle in the dialog's window picture.
RECT PlaceIn(HWND Box, HWND Child)
{
    RECT B{};
    RECT R{};
    GetWindowRect(Box, &B);
    GetWindowRect(Child, &R);
    OffsetRect(&R, -B.left, -B.top);
    return R;
}

std::vector<HWND> Children(HWND Parent, const char* Class)
{
    std::vector<HWND> Found;
    for (HWND Child = FindWindowExA(Parent, nullptr, Class, nullptr); Child;
         Child = FindWindowExA(Parent, Child, Class, nullptr))
        if (IsWindowVisible(Child))
            Found.push_back(Child);
    return Found;
}

// Where two visible children overlap and neither clips the other away (the "Look in" label
// reaches into the folder box), the screen shows whichever painted last, which a print
// cannot know: that area is left out of both pictures.
void LeaveOutUnclippedOverlaps(HWND Box, TPixels& Shown, TPixels& Printed)
{
    std::vector<HWND> All;
    for (HWND Child = GetTopWindow(Box); Child; Child = GetWindow(Child, GW_HWNDNEXT))
        if (IsWindowVisible(Child) && !(GetWindowLongPtrA(Child, GWL_STYLE) & WS_CLIPSIBLINGS))
            All.push_back(Child);
    for (size_t I = 0; I < All.size(); ++I)
        for (size_t J = I + 1; J < All.size(); ++J) {
            RECT A = PlaceIn(Box, All[I]);
            RECT B = PlaceIn(Box, All[J]);
            RECT Both{};
            if (!IntersectRect(&Both, &A, &B))
                continue;
            for (int Y = Both.top; Y < Both.bottom; ++Y)
                for (int X = Both.left; X < Both.right; ++X) {
                    Shown.Bits[static_cast<size_t>(Y) * Shown.Width + X] = 0;
                    Printed.Bits[static_cast<size_t>(Y) * Printed.Width + X] = 0;
                }
        }
}

// The pixels of Area (window picture) that are not Colour, but for those Skip names: "" when
// none, else how many.
std::string NotAll(
    const TPixels& Shown, const RECT& Area, TColor Colour,
    const std::function<bool(int X, int Y)>& Skip = [](int, int) { return false; })
{
    int Other = 0;
    for (int Y = Area.top; Y < Area.bottom; ++Y)
        for (int X = Area.left; X < Area.right; ++X)
            Other += Shown.At(X, Y) != PixelOf(Colour) && !Skip(X, Y);
    return Other ? std::to_string(Other) + " of " +
                       std::to_string((Area.right - Area.left) * (Area.bottom - Area.top)) + " pixels are not it"
                 : "";
}

// What the screen shows of the skinned dialog that the skin draws itself, "" when all is as
// the skin wants it: the frame in the dialog's colour to the client's edge, the size grip on
// the dialog's ground (the skin has no grip image), each tool button on its bar's ground
// (the skin has no tool-button section), and the folder box's icon before the folder's name.
std::string LookDiffers(HWND Box, const TPixels& Shown)
{
    std::string Faults;
    RECT W{};
    GetWindowRect(Box, &W);
    RECT Client{};
    GetClientRect(Box, &Client);
    POINT Origin{0, 0};
    ClientToScreen(Box, &Origin);
    const int Left = Origin.x - W.left;
    const int Top = Origin.y - W.top;
    const RECT Frame[] = {{0, Top, Left, Shown.Height},
                          {Left + Client.right, Top, Shown.Width, Shown.Height},
                          {0, Top + Client.bottom, Shown.Width, Shown.Height}};
    for (const RECT& Part : Frame)
        if (const std::string Fault = NotAll(Shown, Part, dialogtest::DialogColor); !Fault.empty())
            Faults += "frame beside the client: " + Fault + "; ";
    // The save dialog's lowest button reaches over the grip's corner.
    for (HWND Grip : Children(Box, "ScrollBar")) {
        const auto UnderAnother = [&](int X, int Y) {
            for (HWND Child = GetTopWindow(Box); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
                const RECT Place = PlaceIn(Box, Child);
                if (Child != Grip && IsWindowVisible(Child) && PtInRect(&Place, POINT{X, Y}))
                    return true;
            }
            return false;
        };
        if (const std::string Fault = NotAll(Shown, PlaceIn(Box, Grip), dialogtest::DialogColor, UnderAnother);
            !Fault.empty())
            Faults += "size grip: " + Fault + "; ";
    }
    for (HWND Bar : Children(Box, "ToolbarWindow32")) {
        const RECT Place = PlaceIn(Box, Bar);
        const int Count = static_cast<int>(SendMessageA(Bar, TB_BUTTONCOUNT, 0, 0));
        for (int I = 0; I < Count; ++I) {
            RECT Item{};
            if (!SendMessageA(Bar, TB_GETITEMRECT, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Item)))
                continue;
            // The button's top row: its ground, above its image and label.
            const RECT Row{Place.left + Item.left, Place.top + Item.top, Place.left + Item.right,
                           Place.top + Item.top + 1};
            if (Item.right > Item.left && Shown.At(Row.left, Row.top) != PixelOf(dialogtest::DialogColor))
                Faults += "tool button " + std::to_string(I) + " is not on its bar's ground; ";
        }
    }
    // The folder box's field: its first small-icon's width holds the icon's colours, not the
    // name's black letters on white alone.
    for (HWND Combo : Children(Box, "ComboBox")) {
        if (!(GetWindowLongPtrA(Combo, GWL_STYLE) & CBS_OWNERDRAWFIXED))
            continue;
        const RECT Place = PlaceIn(Box, Combo);
        int Coloured = 0;
        for (int Y = Place.top + 3; Y < Place.bottom - 3; ++Y)
            for (int X = Place.left + 3; X < Place.left + 3 + GetSystemMetrics(SM_CXSMICON); ++X)
                Coloured += Shown.At(X, Y) != 0xFFFFFF && Shown.At(X, Y) != 0;
        if (Coloured == 0)
            Faults += "the folder box shows no icon before the folder's name; ";
    }
    return Faults;
}
}  // namespace

// The file dialogs, resizable, over a folder of the test's own with a few files or with so
// many that the list scrolls: the skinned dialog shows the skin's frame to the client's edge,
// its size grip, tool bars and folder box as the skin wants them, and prints as the screen
// shows it over the whole dialog, also once the list was scrolled by a real click on its bar.
TEST(FileDialog, TheSkinnedFileDialogLooksAsTheSkinWantsAndPrintsAsItShows)
{
    const struct {
        const char* Name;
        bool Save;
        int Files;
        bool Scroll;  // a real click on the list's bar's right arrow first
    } Cases[] = {{"open, a few files", false, 3, false},
                 {"save, a few files", true, 3, false},
                 {"open, many files", false, 40, false},
                 {"open, many files, the list scrolled", false, 40, true}};
    dialogtest::TDialogSkin Skin;
    char Temp[MAX_PATH]{};
    GetTempPathA(MAX_PATH, Temp);
    const UINT_PTR Timer = SetTimer(nullptr, 0, 20, dialogtest::LookForTheDialog);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::filesystem::path Listed = std::filesystem::path(Temp) / ("FileDialog" + std::to_string(Case.Files));
        std::filesystem::create_directories(Listed);
        for (int I = 0; I < Case.Files; ++I)
            std::ofstream(Listed / ("port" + std::to_string(I) + ".txt")) << "Port\n";
        const std::string Folder = Listed.string();
        char File[MAX_PATH]{};
        OPENFILENAMEA Ofn{};
        Ofn.lStructSize = sizeof(Ofn);
        Ofn.lpstrFile = File;
        Ofn.nMaxFile = MAX_PATH;
        Ofn.lpstrInitialDir = Folder.c_str();
        Ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_ENABLESIZING;

        bool Skinned = false;
        bool Scrolled = !Case.Scroll;
        std::string Printed = "not shown";
        std::string Look = "not shown";
        int Ticks = 0;
        std::function<void(HWND)> Compare = [&](HWND Box) {
            HWND View = FindWindowExA(Box, nullptr, "SHELLDLL_DefView", nullptr);
            HWND List = View ? FindWindowExA(View, nullptr, "SysListView32", nullptr) : nullptr;
            // The click is taken by the dialog's loop between ticks.
            if (!Scrolled && List && GetScrollPos(List, SB_HORZ) == 0 && ++Ticks < 100) {
                dialogtest::WhileTheDialogWaits = Compare;
                return;
            }
            if (Case.Scroll)
                Scrolled = List && GetScrollPos(List, SB_HORZ) > 0;
            // The caret is the system's, drawn over the screen alone.
            HideCaret(GetFocus());
            TPixels Shown = ScreenPixels(Box, TPrintArea::Window);
            TPixels Print = PrintedPixels(Box, TPrintRoute::Print);
            Look = LookDiffers(Box, Shown);
            LeaveOutUnclippedOverlaps(Box, Shown, Print);
            Printed = PixelsDiffer(Shown, Print);
            ShowCaret(GetFocus());
            Press(VK_ESCAPE);
        };
        dialogtest::WhileTheDialogWaits = [&](HWND Box) {
            TskProvider* Provider = FindHookedProvider(Box);
            Skinned = Provider && Provider->DialogWnd &&
                      SendMessageA(Box, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0) == 1;
            HWND View = FindWindowExA(Box, nullptr, "SHELLDLL_DefView", nullptr);
            HWND List = View ? FindWindowExA(View, nullptr, "SysListView32", nullptr) : nullptr;
            if (!Case.Scroll || !List) {
                Compare(Box);
                return;
            }
            // The right arrow at the end of the bar below the list's client area.
            RECT Client{};
            GetClientRect(List, &Client);
            POINT Corner{Client.right, Client.bottom};
            ClientToScreen(List, &Corner);
            ClickOnScreen(
                {Corner.x - GetSystemMetrics(SM_CXHSCROLL) / 2, Corner.y + GetSystemMetrics(SM_CYHSCROLL) / 2});
            dialogtest::WhileTheDialogWaits = Compare;
        };
        EXPECT_FALSE(Case.Save ? GetSaveFileNameA(&Ofn) : GetOpenFileNameA(&Ofn));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_TRUE(Skinned);
        EXPECT_TRUE(Scrolled);
        EXPECT_EQ(Look, "");
        EXPECT_EQ(Printed, "");
    }
    KillTimer(nullptr, Timer);
    dialogtest::WhileTheDialogWaits = nullptr;
}

namespace {
constexpr COLORREF ImageColour = RGB(220, 30, 40);

// A 16 x 16 image list of one picture in ImageColour.
HIMAGELIST OneImage()
{
    HIMAGELIST Images = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
    HDC Screen = GetDC(nullptr);
    HBITMAP Picture = CreateCompatibleBitmap(Screen, 16, 16);
    HDC DC = CreateCompatibleDC(Screen);
    HGDIOBJ Old = SelectObject(DC, Picture);
    HBRUSH Brush = CreateSolidBrush(ImageColour);
    RECT All{0, 0, 16, 16};
    FillRect(DC, &All, Brush);
    DeleteObject(Brush);
    SelectObject(DC, Old);
    DeleteDC(DC);
    ReleaseDC(nullptr, Screen);
    ImageList_Add(Images, Picture, nullptr);
    DeleteObject(Picture);
    return Images;
}
}  // namespace

// A folder box (the extended combo box) in a skinned dialog shows its item's image before
// the item's text, whether it lists its items alone or has a field to type in, and the
// dialog, captioned without a modal frame, prints as it shows over its whole window.
TEST(DialogFolderBox, ShowsTheItemsImageBeforeItsTextAndPrintsAsItShows)
{
    INITCOMMONCONTROLSEX Init{sizeof Init, ICC_USEREX_CLASSES};
    InitCommonControlsEx(&Init);
    dialogtest::TDialogSkin Skin;
    HIMAGELIST Images = OneImage();
    const struct {
        const char* Name;
        DWORD Style;
    } Cases[] = {{"a list alone", CBS_DROPDOWNLIST}, {"a field to type in", CBS_DROPDOWN}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        dialogtest::TDialogTemplate Template(WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Folder", 200, 80);
        Template.Add(L"BUTTON", BS_PUSHBUTTON, 10, 60, 50, 14, IDOK);
        dialogtest::TDialogWindow Dialog(Template.Create());
        HWND Box = CreateWindowExA(0, "ComboBoxEx32", "", WS_CHILD | WS_VISIBLE | Case.Style, 10, 10, 200, 150,
                                   Dialog.Handle, nullptr, GetModuleHandleA(nullptr), nullptr);
        SendMessageA(Box, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(Images));
        char Text[] = "Temp";
        COMBOBOXEXITEMA Item{};
        Item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        Item.pszText = Text;
        SendMessageA(Box, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Item));
        SendMessageA(Box, CB_SETCURSEL, 0, 0);
        ShowWindow(Dialog.Handle, SW_SHOW);
        ASSERT_TRUE(FindHookedProvider(Dialog.Handle));
        // The focus off the field: its caret is the system's, drawn over the screen alone.
        SetFocus(GetDlgItem(Dialog.Handle, IDOK));
        EXPECT_EQ(PrintDiffersFromScreen(Dialog.Handle, TPrintRoute::Print), "");
        const TPixels Shown = ScreenPixels(Dialog.Handle, TPrintArea::Window);
        const RECT Place = PlaceIn(Dialog.Handle, Box);
        int Image = 0;
        int Beyond = 0;
        for (int Y = Place.top; Y < Place.bottom; ++Y)
            for (int X = Place.left; X < Place.right; ++X)
                if (Shown.At(X, Y) == PixelOf(ImageColour))
                    (X < Place.left + 24 ? Image : Beyond)++;
        EXPECT_EQ(Image, 16 * 16) << "the whole image at the field's start";
        EXPECT_EQ(Beyond, 0);
    }
    ImageList_Destroy(Images);
}
