// Figures of the window subclasses beside the same system windows without them, in one
// run on one form: the paint time of a list box, a multi-line edit and a tab control
// (frame, background and client); the latency of a thumb drag on the skinned list box,
// from the WM_MOUSEMOVE to the WM_VSCROLL it sends and to the end of its repaint, beside
// a scroll request and its repaint on the plain list; the time from asking for a 30-item
// popup menu until its window has been painted, skinned (owner-drawn items and the
// menu-window subclass of the dialog hook) beside plain; and the processor time the
// program takes over one second of idling with the pointer resting on each list's
// vertical bar.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinEngine.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/skEditWnds.h"
#include "Components/skins/engine/skTabWnds.h"
#include "GdiTiming.h"
#include "platform/Application.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/Forms.h"

namespace {

using namespace bench;

constexpr int ListItems = 400;

// A skin made in code: plain colours for the edit section, the tab sections, every part
// of the scroll bars and the popup menus, switched on at once.
TkSkinManager* MakeBenchSkin()
{
    auto* Manager = New<TkSkinManager>(nullptr);
    const struct {
        const char* Name;
        TColor Color;
        TColor Hot;
    } Sections[] = {
        {"EDIT", RGB(240, 240, 220), RGB(250, 250, 235)},       {"PAGECONTROL", RGB(210, 215, 225), RGB(220, 225, 235)},
        {"TABTOP", RGB(180, 190, 210), RGB(200, 210, 230)},     {"SCROLLBAR1H", RGB(200, 10, 10), RGB(250, 10, 10)},
        {"SCROLLBAR2H", RGB(10, 200, 10), RGB(10, 250, 10)},    {"SCROLLBAR1V", RGB(200, 100, 10), RGB(250, 100, 10)},
        {"SCROLLBAR2V", RGB(10, 100, 200), RGB(10, 100, 250)},  {"SCROLLBTNLEFT", RGB(30, 30, 30), RGB(60, 60, 60)},
        {"SCROLLBTNRIGHT", RGB(40, 40, 40), RGB(70, 70, 70)},   {"SCROLLBTNTOP", RGB(80, 30, 30), RGB(120, 30, 30)},
        {"SCROLLBTNBOTTOM", RGB(30, 80, 30), RGB(30, 120, 30)}, {"SCROLLSLIDERH", RGB(90, 90, 20), RGB(130, 130, 20)},
        {"SCROLLSLIDERV", RGB(20, 90, 90), RGB(20, 130, 130)},  {"MAINMENU", RGB(60, 60, 70), RGB(60, 60, 70)},
        {"MENUITEM", RGB(96, 96, 110), RGB(140, 140, 170)},
    };
    for (const auto& Section : Sections) {
        TkGeneralData Data;
        Data.ClassName = Section.Name;
        Data.Color = Section.Color;
        Data.HotColor = Section.Hot;
        Manager->Sections().push_back(Data);
    }
    Manager->UpdateCommonIndexes();
    Manager->SkinData()->Active = true;
    return Manager;
}

HWND MakeWindow(HWND Parent, const char* ClassName, DWORD Style, int X, int Y, int Width, int Height)
{
    return CreateWindowExA(WS_EX_CLIENTEDGE, ClassName, "", WS_CHILD | WS_VISIBLE | Style, X, Y, Width, Height, Parent,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

void FillList(HWND List)
{
    for (int I = 0; I < ListItems; ++I)
        SendMessageA(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Item " + std::to_string(I)).c_str()));
}

void FillEdit(HWND Edit)
{
    std::string Text;
    for (int I = 0; I < 200; ++I)
        Text += "Line " + std::to_string(I) + " of the memo, long enough to wrap now and then.\r\n";
    SetWindowTextA(Edit, Text.c_str());
}

void FillTabs(HWND Tabs)
{
    for (int I = 0; I < 8; ++I) {
        std::string Title = "Page " + std::to_string(I + 1);
        TCITEMA Item{};
        Item.mask = TCIF_TEXT;
        Item.pszText = Title.data();
        SendMessageA(Tabs, TCM_INSERTITEMA, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Item));
    }
}

// One window of each kind; the skinned side carries the subclasses of the skin.
struct TBenchSide {
    TBenchSide(HWND Parent, int Left, TkSkinManager* Manager)
    {
        List = MakeWindow(Parent, "LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, Left, 10, 260, 220);
        Edit = MakeWindow(Parent, "EDIT", WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, Left, 240, 260, 200);
        Tabs = MakeWindow(Parent, WC_TABCONTROLA, 0, Left, 450, 260, 120);
        FillList(List);
        FillEdit(Edit);
        FillTabs(Tabs);
        if (!Manager)
            return;
        ListSub = New<TskEditWnd>(List, true, "EDIT", Manager, nullptr);
        EditSub = New<TskEditWnd>(Edit, true, "EDIT", Manager, nullptr);
        TabsSub = New<TskTabControlWnd>(Tabs, false, "PAGECONTROL", Manager, nullptr);
    }
    ~TBenchSide()
    {
        for (TskMainWnd* Sub : {static_cast<TskMainWnd*>(ListSub), static_cast<TskMainWnd*>(EditSub), TabsSub})
            if (Sub)
                Sub->Free();
    }

    HWND List = nullptr;
    HWND Edit = nullptr;
    HWND Tabs = nullptr;
    TskEditWnd* ListSub = nullptr;
    TskEditWnd* EditSub = nullptr;
    TskMainWnd* TabsSub = nullptr;
};

double PaintMs(HWND Wnd)
{
    return MsPerCall(
        [Wnd] { RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW); });
}

void BenchPaint(const TBenchSide& Plain, const TBenchSide& Skinned)
{
    std::printf("paint time per full repaint     %12s %12s\n", "plain", "skinned");
    const struct {
        const char* Name;
        HWND TBenchSide::*Wnd;
    } Kinds[] = {{"list box", &TBenchSide::List},
                 {"multi-line edit", &TBenchSide::Edit},
                 {"tab control", &TBenchSide::Tabs}};
    for (const auto& Kind : Kinds)
        std::printf("  %-28s %9.3f ms %9.3f ms\n", Kind.Name, PaintMs(Plain.*Kind.Wnd), PaintMs(Skinned.*Kind.Wnd));
}

// The pointer's client coordinates for a screen point, as a captured move carries them.
LPARAM ClientPoint(HWND Wnd, int X, int Y)
{
    POINT P{X, Y};
    ScreenToClient(Wnd, &P);
    return MAKELPARAM(P.x, P.y);
}

// Notes when a WM_VSCROLL reaches the window, whoever sent it.
TBenchClock::time_point ScrollArrived;

LRESULT CALLBACK ScrollWatch(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR)
{
    if (Msg == WM_VSCROLL)
        ScrollArrived = TBenchClock::now();
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}

constexpr int DragMoves = 500;

void BenchThumbDrag(const TBenchSide& Plain, const TBenchSide& Skinned)
{
    TskScrollBar* Bar = Skinned.ListSub->Bar(SB_VERT);
    TRect R;
    Skinned.ListSub->GetBarRect(SB_VERT, Skinned.List, R);
    int Size = 0;
    int Start = 0;
    CalcThumb(Bar, R, Size, Start);
    const int X = R.Left + 3;
    const int Grab = Start + Size / 2;
    const int Travel = std::max(R.Bottom - R.Top - 2 * Size, 1);
    SetWindowSubclass(Skinned.List, &ScrollWatch, 1, 0);
    SendMessageA(Skinned.List, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(X, Grab));
    double ToScroll = 0;
    double Whole = 0;
    int Scrolls = 0;
    for (int Move = 1; Move <= DragMoves; ++Move) {
        const int Y = Grab + (Move % Travel);
        ScrollArrived = {};
        const auto Sent = TBenchClock::now();
        SendMessageA(Skinned.List, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(Skinned.List, X, Y));
        GdiFlush();
        Whole += MsSince(Sent);
        // A move that leaves the position as it was sends no request.
        if (ScrollArrived >= Sent) {
            ToScroll += std::chrono::duration<double, std::milli>(ScrollArrived - Sent).count();
            ++Scrolls;
        }
    }
    SendMessageA(Skinned.List, WM_LBUTTONUP, 0, 0);
    ReleaseCapture();
    RemoveWindowSubclass(Skinned.List, &ScrollWatch, 1);
    int Step = 0;
    // The system's own drag runs a modal loop no message can drive; its floor is the
    // scroll request itself with the repaint it causes.
    const double System = MsPerCall([&] {
        SendMessageA(Plain.List, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, Step++ % ListItems), 0);
        UpdateWindow(Plain.List);
    });
    std::printf("thumb drag on the list box, per pointer move:\n");
    std::printf("  %-28s %9.4f ms to its WM_VSCROLL, %9.4f ms with the repaint\n", "skinned",
                ToScroll / std::max(Scrolls, 1), Whole / DragMoves);
    std::printf("  %-28s %26s %9.4f ms (WM_VSCROLL and repaint)\n", "plain", "", System);
}

double ProcessSeconds()
{
    FILETIME Created{}, Exited{}, Kernel{}, User{};
    GetProcessTimes(GetCurrentProcess(), &Created, &Exited, &Kernel, &User);
    auto Seconds = [](const FILETIME& T) {
        return (static_cast<double>(T.dwHighDateTime) * 4294967296.0 + T.dwLowDateTime) / 1e7;
    };
    return Seconds(Kernel) + Seconds(User);
}

// Processor share over one second of message handling with the pointer resting on the
// vertical bar of List, which heard the pointer arrive there.
double IdlePercent(HWND List)
{
    RECT W{};
    GetWindowRect(List, &W);
    const int X = W.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 2;
    const int Y = (W.top + W.bottom) / 2;
    SetCursorPos(X, Y);
    SendMessageA(List, WM_NCMOUSEMOVE, HTVSCROLL, MAKELPARAM(X, Y));
    const double CpuStart = ProcessSeconds();
    const auto Start = TBenchClock::now();
    while (SecondsSince(Start) < 1.0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Application->ProcessMessages();
    }
    return (ProcessSeconds() - CpuStart) * 100.0 / SecondsSince(Start);
}

void BenchIdle(const TBenchSide& Plain, const TBenchSide& Skinned)
{
    std::printf("idle processor time, pointer on the list's bar:\n");
    std::printf("  %-28s %9.1f %%\n", "plain list box", IdlePercent(Plain.List));
    std::printf("  %-28s %9.1f %%\n", "skinned list box", IdlePercent(Skinned.List));
}

constexpr int PopupItems = 30;
constexpr int PopupOpenings = 20;
// Ends a menu loop that never paints its popup, so the bench never waits for a person.
constexpr UINT PopupTimeoutMs = 2000;

TBenchClock::time_point PopupPainted;
bool PopupWasPainted = false;

// Outermost on the popup window's subclass chain: once every other procedure has painted
// the window, the time is taken and the menu loop is told to end.
LRESULT CALLBACK PopupPaintWatch(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR Id, DWORD_PTR)
{
    if (Msg == WM_NCDESTROY)
        RemoveWindowSubclass(Wnd, &PopupPaintWatch, Id);
    const LRESULT Result = DefSubclassProc(Wnd, Msg, WParam, LParam);
    if (Msg == WM_PAINT && !PopupWasPainted) {
        PopupWasPainted = true;
        PopupPainted = TBenchClock::now();
        EndMenu();
    }
    return Result;
}

// Installed after the dialog hook, so it runs first and passes the creation on before it
// adds its watch: the watch ends up outside the menu-window subclass.
LRESULT CALLBACK PopupCreationHook(int Code, WPARAM WParam, LPARAM LParam)
{
    const LRESULT Result = CallNextHookEx(nullptr, Code, WParam, LParam);
    if (Code != HCBT_CREATEWND)
        return Result;
    HWND Wnd = reinterpret_cast<HWND>(WParam);
    char Name[16] = {};
    GetClassNameA(Wnd, Name, sizeof Name);
    if (std::string(Name) == "#32768")
        SetWindowSubclass(Wnd, &PopupPaintWatch, 1, 0);
    return Result;
}

void CALLBACK EndStuckMenu(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

TPopupMenu* MakeBenchPopup(TComponent* Owner)
{
    auto* Menu = New<TPopupMenu>(Owner);
    for (int I = 0; I < PopupItems; ++I) {
        auto* Item = New<TMenuItem>(Menu);
        Item->SetCaption("Command " + std::to_string(I + 1));
        Menu->Items()->Add(Item);
    }
    return Menu;
}

// Milliseconds from the request until the popup window is painted, over the openings
// that painted; negative when none did.
double PopupOpenMs(TPopupMenu* Menu, TPoint At)
{
    HHOOK Hook = SetWindowsHookExA(WH_CBT, &PopupCreationHook, nullptr, GetCurrentThreadId());
    double Total = 0;
    int Painted = 0;
    for (int Opening = 0; Opening < PopupOpenings; ++Opening) {
        PopupWasPainted = false;
        const UINT_PTR Timer = SetTimer(nullptr, 0, PopupTimeoutMs, &EndStuckMenu);
        const auto Start = TBenchClock::now();
        Menu->Popup(At.X, At.Y);
        KillTimer(nullptr, Timer);
        if (PopupWasPainted) {
            Total += std::chrono::duration<double, std::milli>(PopupPainted - Start).count();
            ++Painted;
        }
        Application->ProcessMessages();
    }
    UnhookWindowsHookEx(Hook);
    return Painted ? Total / Painted : -1;
}

// The skinned popup has the skin's item painting and, through the default manager's
// dialog hook, the menu-window subclass; the hook skins no form or dialog meanwhile.
void BenchPopup(TForm* Form, TkSkinManager* Manager)
{
    TPopupMenu* Plain = MakeBenchPopup(Form);
    TPopupMenu* Skinned = MakeBenchPopup(Form);
    Manager->SkinableMenus()->InitMenu(Skinned, true);
    RECT R{};
    GetWindowRect(Form->Handle(), &R);
    const TPoint At{R.left + 40, R.top + 40};
    const double PlainMs = PopupOpenMs(Plain, At);
    const TskSkinningRules Rules = Manager->SkinningRules();
    Manager->SetSkinningRules({});
    Manager->InstallDialogHook();
    const double SkinnedMs = PopupOpenMs(Skinned, At);
    Manager->RemoveDialogHook();
    Manager->SetSkinningRules(Rules);
    std::printf("opening a %d-item popup menu until it is painted:\n", PopupItems);
    auto Print = [](const char* Name, double Ms) {
        if (Ms < 0)
            std::printf("  %-28s %12s\n", Name, "no paint");
        else
            std::printf("  %-28s %9.3f ms\n", Name, Ms);
    };
    Print("plain", PlainMs);
    Print("skinned", SkinnedMs);
    Skinned->Free();
    Plain->Free();
}

}  // namespace

int main()
{
    CreateApplication();
    InitializeSkinEngine();
    INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&Classes);
    TkSkinManager* Manager = MakeBenchSkin();
    auto* Form = New<TForm>(Application);
    Form->SetBounds(20, 20, 600, 640);
    Form->Show();
    {
        TBenchSide Plain(Form->Handle(), 10, nullptr);
        TBenchSide Skinned(Form->Handle(), 300, Manager);
        Application->ProcessMessages();
        BenchPaint(Plain, Skinned);
        BenchThumbDrag(Plain, Skinned);
        BenchPopup(Form, Manager);
        BenchIdle(Plain, Skinned);
    }
    Form->Free();
    Manager->Free();
    FinalizeSkinEngine();
    DestroyApplication();
    return 0;
}
