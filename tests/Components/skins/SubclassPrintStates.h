// A subclassed child window made anew in each state it shows, and each of its prints, and its
// place in its form's print, held to what the screen shows in that state.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skSBUtils.h"
#include "Components/skins/engine/skScrollBars.h"
#include "platform/ui/Forms.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/SubclassTestWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

namespace subclasstest {
// Right to left comes mirrored (the window's layout) or as the toolkit gives it (read right
// to left, the vertical bar on the left); the scrolled states scroll a page down and right;
// a dragged thumb is the vertical bar's, held by the real pointer a little below where it
// was taken.
enum class TShownState {
    Still,
    Hot,
    Pressed,
    Focused,
    Disabled,
    Scrolled,
    RightToLeft,
    RightToLeftScrolled,
    LeftBarScrolled,
    ThumbDragged
};

inline const char* StateName(TShownState State)
{
    static constexpr const char* Names[] = {"still",
                                            "hot",
                                            "pressed",
                                            "focused",
                                            "disabled",
                                            "scrolled",
                                            "right to left",
                                            "right to left, scrolled",
                                            "read right to left with the bar on the left, scrolled",
                                            "its thumb dragged"};
    return Names[static_cast<int>(State)];
}

inline DWORD ExStyleOf(TShownState State)
{
    switch (State) {
    case TShownState::RightToLeft:
    case TShownState::RightToLeftScrolled: return WS_EX_LAYOUTRTL;
    case TShownState::LeftBarScrolled: return WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
    default: return 0;
    }
}

// Thirty lines, each wider than the window, in the window's own kind of item (a memo's
// lines, a list box's items, a tree view's nodes), shown from the top.
inline void FillWithWideLines(HWND W)
{
    char ClassName[32] = {};
    GetClassNameA(W, ClassName, sizeof ClassName);
    const std::string Class = ClassName;
    for (int Line = 0; Line < 30; ++Line) {
        const std::string Text = "Line " + std::to_string(Line) + " of a text wider than the window";
        if (_stricmp(Class.c_str(), "EDIT") == 0) {
            const std::string Typed = (Line ? "\r\n" : "") + Text;
            SendMessageA(W, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Typed.c_str()));
        } else if (_stricmp(Class.c_str(), "LISTBOX") == 0) {
            SendMessageA(W, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text.c_str()));
            SendMessageA(W, LB_SETHORIZONTALEXTENT, 400, 0);
        } else {
            TVINSERTSTRUCTA Item{};
            Item.hInsertAfter = TVI_LAST;
            Item.item.mask = TVIF_TEXT;
            Item.item.pszText = const_cast<char*>(Text.c_str());
            SendMessageA(W, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Item));
        }
    }
    SendMessageA(W, WM_VSCROLL, SB_TOP, 0);
}

// A window class with the subclass that skins it; Fill gives it its items or text. A static
// with a tab stop is left to the system, so a kind may go without one.
struct TSubclassedKind {
    const char* Name;
    const char* Class;
    DWORD Style;
    std::function<TskMainWnd*(HWND, TkSkinManager*)> Make;
    std::function<void(HWND)> Fill;
    DWORD ExStyle = 0;
    bool TabStop = true;
    // The window whose prints are held to the screen: the kind's own when unset, else one
    // it holds (a page of a page control).
    std::function<HWND(HWND)> Printed{};
};

namespace detail {
// The work a timer does while a button is held; one at a time.
inline std::function<void()>*& WorkWhileHeld()
{
    static std::function<void()>* Work = nullptr;
    return Work;
}

inline void CALLBACK RunWorkWhileHeld(HWND, UINT, UINT_PTR Id, DWORD)
{
    KillTimer(nullptr, Id);
    if (std::function<void()>* Work = std::exchange(WorkWhileHeld(), nullptr))
        (*Work)();
}
}  // namespace detail

// The real pointer's left button pressed at a point of Wnd and held there, Step run while it
// is held, and the button let go: Step's answer. A press may enter a loop of the system's
// that returns only once the pointer moves or the button is let go (a tree view's drag
// detection, a form's sizing from a size grip), so Step runs from a timer, which such a loop
// serves as the program's loop does, and the button is let go there without taking any
// message, for the loop to see it.
inline std::string RunWhileHeld(HWND Wnd, POINT At, const std::function<std::string()>& Step)
{
    std::string Answer;
    bool Done = false;
    std::function<void()> Work = [&] {
        // The press may give the window the focus, with the caret.
        HideCaret(GetFocus());
        Answer = Step();
        INPUT Up{};
        Up.type = INPUT_MOUSE;
        Up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &Up, sizeof Up);
        Done = true;
    };
    detail::WorkWhileHeld() = &Work;
    SetTimer(nullptr, 0, 250, detail::RunWorkWhileHeld);
    PressAt(Wnd, At);
    PumpUntil([&] { return Done; });
    detail::WorkWhileHeld() = nullptr;
    if (!Done) {
        ReleaseButton();
        return "nothing ran while the button was held\n";
    }
    PumpWhatWaits();
    return Answer;
}

// Each kind in each state, on Form (shown in front): empty when every print equals the
// screen, else a line for each kind and state that differs, with what differs.
inline std::string PrintsDifferInStates(TForm* Form, TkSkinManager* Manager, const std::vector<TSubclassedKind>& Kinds,
                                        std::initializer_list<TShownState> States)
{
    std::string Found;
    RECT Client{};
    GetClientRect(Form->Handle(), &Client);
    for (const TSubclassedKind& Kind : Kinds)
        for (TShownState State : States) {
            // The pointer rests in the form's corner, away from the window.
            MoveTo(Form->Handle(), {Client.right - 3, Client.bottom - 3});
            HWND Wnd = CreateWindowExA(ExStyleOf(State) | Kind.ExStyle, Kind.Class, "Apply",
                                       WS_CHILD | WS_VISIBLE | (Kind.TabStop ? WS_TABSTOP : 0) | Kind.Style, 10, 10,
                                       150, 90, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
            SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
            if (Kind.Fill)
                Kind.Fill(Wnd);
            TskMainWnd* Sub = Kind.Make(Wnd, Manager);
            // Shown before it was skinned, the window paints anew, as one skinned before it shows.
            RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            switch (State) {
            case TShownState::Hot: MoveTo(Wnd, {20, 10}); break;
            case TShownState::Pressed:
                // A button shows its pushed state; any other window is held down by the real
                // pointer where the hot state rests, and compared while held (below).
                if (_stricmp(Kind.Class, "BUTTON") == 0)
                    SendMessageA(Wnd, BM_SETSTATE, TRUE, 0);
                break;
            case TShownState::Focused:
                // The focus may go on to a child (a simple combo box's edit), with the caret.
                SetFocus(Wnd);
                HideCaret(GetFocus());
                break;
            case TShownState::Disabled: EnableWindow(Wnd, FALSE); break;
            case TShownState::Scrolled:
            case TShownState::RightToLeftScrolled:
            case TShownState::LeftBarScrolled:
                SendMessageA(Wnd, WM_VSCROLL, SB_PAGEDOWN, 0);
                SendMessageA(Wnd, WM_HSCROLL, SB_PAGERIGHT, 0);
                break;
            case TShownState::ThumbDragged:
                if (auto* Scroll = dynamic_cast<TskScrollWnd*>(Sub)) {
                    TskScrollBar* Bar = Scroll->VertBar.get();
                    TRect V;
                    Scroll->GetBarRect(SB_VERT, Wnd, V);
                    const TRect Track = InsideMargins(Bar, V);
                    int Size = 0;
                    int Start = 0;
                    CalcThumb(Bar, Track, Size, Start);
                    POINT At{(Track.Left + Track.Right) / 2, Start + Size / 2};
                    ScreenToClient(Form->Handle(), &At);
                    PressAt(Form->Handle(), At);
                    Pump();
                    MoveTo(Form->Handle(), {At.x, At.y + 12});
                }
                break;
            default: break;
            }
            Pump();
            const auto Compare = [&]() {
                HWND Shown = Kind.Printed ? Kind.Printed(Wnd) : Wnd;
                std::string Differs = PrintsDifferFromScreen(Shown);
                // The form's print holds the window at its place (a drop-down's list stands apart).
                if (IsChild(Form->Handle(), Shown)) {
                    RECT Own{};
                    RECT Outer{};
                    GetWindowRect(Shown, &Own);
                    GetWindowRect(Form->Handle(), &Outer);
                    const TPixels Screen = ScreenPixels(Shown, TPrintArea::Window);
                    const std::string InParent =
                        PixelsDiffer(Screen, skinprint::PartOf(PrintedPixels(Form->Handle(), TPrintRoute::Print),
                                                               Own.left - Outer.left, Own.top - Outer.top, Screen.Width,
                                                               Screen.Height));
                    if (!InParent.empty())
                        Differs += "the form's WM_PRINT: " + InParent + "\n";
                }
                return Differs;
            };
            const std::string Differs = State == TShownState::Pressed && _stricmp(Kind.Class, "BUTTON") != 0
                                            ? RunWhileHeld(Wnd, {20, 10}, Compare)
                                            : Compare();
            if (!Differs.empty())
                Found += std::string(Kind.Name) + ", " + StateName(State) + ": " + Differs + "\n";
            if (State == TShownState::ThumbDragged)
                ReleaseButton();
            SetFocus(Form->Handle());
            Sub->Free();
            DestroyWindow(Wnd);
        }
    return Found;
}

// The kind made on Form, skinned and painted; then Change done to it while it is shown, as
// a program does later: empty when its print then equals the screen, else what differs.
inline std::string PrintDiffersAfterChange(TForm* Form, TkSkinManager* Manager, const TSubclassedKind& Kind,
                                           const std::function<void(HWND)>& Change)
{
    RECT Client{};
    GetClientRect(Form->Handle(), &Client);
    MoveTo(Form->Handle(), {Client.right - 3, Client.bottom - 3});
    HWND Wnd = CreateWindowExA(Kind.ExStyle, Kind.Class, "Apply", WS_CHILD | WS_VISIBLE | Kind.Style, 10, 10, 150, 90,
                               Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    if (Kind.Fill)
        Kind.Fill(Wnd);
    TskMainWnd* Sub = Kind.Make(Wnd, Manager);
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Pump();
    Change(Wnd);
    Pump();
    const std::string Differs = PrintsDifferFromScreen(Wnd, {TPrintRoute::Print});
    SetFocus(Form->Handle());
    Sub->Free();
    DestroyWindow(Wnd);
    return Differs;
}

// A form shown in front, with a skin of Skin's kind, on which the kinds are made in turn.
template <class TSkin = TScrollSkin>
struct TPrintStage {
    TPrintStage()
    {
        INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&Classes);
        Form = MakeForm(220, 160);
        Form->Show();
        BringToFront(Form->Handle());
    }
    ~TPrintStage() { Form->Free(); }
    TPrintStage(const TPrintStage&) = delete;
    TPrintStage& operator=(const TPrintStage&) = delete;

    std::string PrintsDiffer(const std::vector<TSubclassedKind>& Kinds, std::initializer_list<TShownState> States)
    {
        return PrintsDifferInStates(Form, Skin.Manager, Kinds, States);
    }
    std::string PrintDiffersAfter(const TSubclassedKind& Kind, const std::function<void(HWND)>& Change)
    {
        return PrintDiffersAfterChange(Form, Skin.Manager, Kind, Change);
    }

    TSkin Skin;
    TForm* Form = nullptr;
};
}  // namespace subclasstest
