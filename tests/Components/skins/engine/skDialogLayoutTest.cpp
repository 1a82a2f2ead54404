#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/skDialogWnd.h"
#include "Components/skins/engine/skDials.h"
#include "platform/ui/DCLayout.h"
#include "tests/Components/skins/engine/SkinnedDialogFixture.h"
#include "tests/support/PrintedPixels.h"

namespace {
// The colour dialog's windows that it paints over itself: the basic and the custom colours'
// frames, and with the dialog opened whole the spectrum, the luminance bar (with its arrow
// beside it, on the side the layout puts it) and the colour chosen. The font dialog's sample
// (stc5) is a hidden window whose place the dialog paints.
constexpr int BasicColours = 720;
constexpr int CustomColours = 721;
constexpr int Spectrum = 710;
constexpr int Luminance = 702;
constexpr int ChosenColour = 709;

INPUT PointerInput(POINT Screen, DWORD Flags)
{
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dwFlags = Flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    In.mi.dx = MulDiv(Screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    In.mi.dy = MulDiv(Screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    return In;
}

// While it lives, the system's dialogs made on this thread are laid out right to left from
// their creation, as the system makes them for a program laid out so: Wine makes none so
// itself, whatever the owner's or the process's layout.
class TDialogsMadeRightToLeft {
public:
    TDialogsMadeRightToLeft() : FHook(SetWindowsHookExA(WH_CBT, &Creating, nullptr, GetCurrentThreadId())) {}
    ~TDialogsMadeRightToLeft() { UnhookWindowsHookEx(FHook); }
    TDialogsMadeRightToLeft(const TDialogsMadeRightToLeft&) = delete;
    TDialogsMadeRightToLeft& operator=(const TDialogsMadeRightToLeft&) = delete;

private:
    static LRESULT CALLBACK Creating(int Code, WPARAM WParam, LPARAM LParam)
    {
        // The dialog takes the layout once it is made, before its first child: the system's
        // creation keeps the extended style it read before the hook. Every child is then
        // made in it, placed from its right edge, and inherits it.
        const auto Made = reinterpret_cast<HWND>(WParam);
        const HWND Dialog = GetParent(Made);
        char Class[16]{};
        if (Code == HCBT_CREATEWND && Dialog && !(GetWindowLongPtrA(Dialog, GWL_STYLE) & WS_CHILD) &&
            GetClassNameA(Dialog, Class, sizeof(Class)) && std::string(Class) == "#32770" && !IsMirroredWindow(Dialog))
            SetWindowLongPtrA(Dialog, GWL_EXSTYLE, GetWindowLongPtrA(Dialog, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }

    HHOOK FHook;
};

// How many of Shown's and Printed's pixels (Wnd's window pictures) differ outside the
// screen rectangles Left, and the first of them: "" when none.
std::string DiffersOutside(HWND Wnd, const TPixels& Shown, const TPixels& Printed, const std::vector<RECT>& Left)
{
    RECT W{};
    GetWindowRect(Wnd, &W);
    int Differing = 0;
    std::string First;
    for (int Y = 0; Y < Shown.Height; ++Y)
        for (int X = 0; X < Shown.Width; ++X) {
            const POINT At{W.left + X, W.top + Y};
            bool Out = true;
            for (const RECT& R : Left)
                Out = Out && !PtInRect(&R, At);
            if (!Out || Shown.At(X, Y) == Printed.At(X, Y))
                continue;
            if (!Differing++)
                First = "; the first at (" + std::to_string(X) + ", " + std::to_string(Y) + ")";
        }
    return Differing ? std::to_string(Differing) + " pixels differ" + First : "";
}
}  // namespace

// The system's dialogs, skinned, in either layout (right to left made so from their
// creation): their children are skinned alike, the close button answers a real click where
// it is drawn, and each prints as the screen shows it, but for the places the colour and the
// font dialog paint themselves over their own windows (no print can show those: the
// skinned print says why).
TEST(CommonDialogLayout, EachSystemDialogIsSkinnedClosesWhereItsButtonIsDrawnAndPrintsAsShown)
{
    dialogtest::TDialogSkin Skin;
    HWND Owner = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    COLORREF Custom[16]{};
    const auto Colour = [&](DWORD Flags) {
        CHOOSECOLORA Choice{};
        Choice.lStructSize = sizeof(Choice);
        Choice.hwndOwner = Owner;
        Choice.lpCustColors = Custom;
        Choice.rgbResult = RGB(0, 128, 0);
        Choice.Flags = CC_RGBINIT | Flags;
        return ChooseColorA(&Choice);
    };
    const struct {
        const char* Name;
        std::function<int()> Show;
        int Closed;                     // the answer once closed by its close button
        std::vector<int> PaintedOver;   // windows whose place the dialog paints itself
        // Combo boxes whose lists' items the dialog draws itself: laid out right to left, it
        // draws each item's picture reversed into any DC it is given for a print (the
        // skinned print says so); left out right to left.
        std::vector<int> ReversedRightToLeft = {};
        // The file dialog's frame ring, size grip and tool bars print otherwise than the
        // screen shows them in either layout, apart from the layout: its print is not compared.
        bool ComparesPrint = true;
    } Cases[] = {
        {"message box", [&] { return MessageBoxA(Owner, "Shall it be?", "Question", MB_OKCANCEL); }, IDCANCEL, {}},
        {"colour", [&] { return Colour(0); }, FALSE, {BasicColours, CustomColours}},
        {"colour opened whole",
         [&] { return Colour(CC_FULLOPEN); },
         FALSE,
         {BasicColours, CustomColours, Spectrum, Luminance, ChosenColour}},
        {"font",
         [&] {
             LOGFONTA Font{};
             std::strcpy(Font.lfFaceName, "Courier");
             CHOOSEFONTA Choice{};
             Choice.lStructSize = sizeof(Choice);
             Choice.hwndOwner = Owner;
             Choice.lpLogFont = &Font;
             Choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
             return ChooseFontA(&Choice);
         },
         FALSE,
         {stc5},
         {cmb1, cmb2, cmb3}},
        {"open",
         [&] {
             char File[MAX_PATH]{};
             OPENFILENAMEA Open{};
             Open.lStructSize = sizeof(Open);
             Open.hwndOwner = Owner;
             Open.lpstrFile = File;
             Open.nMaxFile = MAX_PATH;
             Open.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
             return GetOpenFileNameA(&Open);
         },
         FALSE,
         {},
         {},
         false},
    };
    const UINT_PTR Timer = SetTimer(nullptr, 0, 20, dialogtest::LookForTheDialog);
    std::map<std::string, size_t> SkinnedChildren;
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        std::unique_ptr<TDialogsMadeRightToLeft> Made;
        if (Mirrored)
            Made = std::make_unique<TDialogsMadeRightToLeft>();
        for (const auto& Case : Cases) {
            SCOPED_TRACE(Case.Name);
            bool Skinned = false;
            bool LaidOut = false;
            size_t Children = 0;
            std::string Printed = "not shown";
            dialogtest::WhileTheDialogWaits = [&](HWND Dialog) {
                TskProvider* Provider = FindHookedProvider(Dialog);
                Skinned = Provider && Provider->DialogWnd &&
                          SendMessageA(Dialog, SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0) == 1;
                LaidOut = IsMirroredWindow(Dialog) == Mirrored;
                if (!Skinned) {
                    PostMessageA(Dialog, WM_COMMAND, IDCANCEL, 0);
                    return;
                }
                Children = Provider->Controls.size();
                // The caret is the system's, over the screen alone.
                HideCaret(nullptr);
                std::vector<RECT> PaintedOver;
                std::vector<int> Ids = Case.PaintedOver;
                if (Mirrored)
                    Ids.insert(Ids.end(), Case.ReversedRightToLeft.begin(), Case.ReversedRightToLeft.end());
                for (const int Id : Ids) {
                    RECT R{};
                    GetWindowRect(GetDlgItem(Dialog, Id), &R);
                    if (Id == Luminance)
                        InflateRect(&R, R.right - R.left, 0);
                    PaintedOver.push_back(R);
                }
                const TPixels Shown = ScreenPixels(Dialog, TPrintArea::Window);
                Printed = Case.ComparesPrint
                              ? DiffersOutside(Dialog, Shown, PrintedPixels(Dialog, TPrintRoute::Print), PaintedOver)
                              : "";
                RECT W{};
                GetWindowRect(Dialog, &W);
                const TRect& B = Provider->DialogWnd->BtnClose.Bounds;
                const POINT Close{W.left + (B.Left + B.Right) / 2, W.top + (B.Top + B.Bottom) / 2};
                INPUT Click[] = {PointerInput(Close, 0), PointerInput(Close, MOUSEEVENTF_LEFTDOWN),
                                 PointerInput(Close, MOUSEEVENTF_LEFTUP)};
                SendInput(3, Click, sizeof(INPUT));
            };
            EXPECT_EQ(Case.Show(), Case.Closed);
            EXPECT_EQ(CommDlgExtendedError(), 0u);
            EXPECT_TRUE(Skinned);
            EXPECT_TRUE(LaidOut);
            EXPECT_EQ(Printed, "");
            if (!Mirrored)
                SkinnedChildren[Case.Name] = Children;
            else
                EXPECT_EQ(Children, SkinnedChildren[Case.Name]);
        }
    }
    KillTimer(nullptr, Timer);
    dialogtest::WhileTheDialogWaits = nullptr;
    DestroyWindow(Owner);
}
