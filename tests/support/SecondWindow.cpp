#include "tests/support/SecondWindow.h"

#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"

namespace {

constexpr char ClassName[] = "TarnTestSecondWindow";
constexpr int Size = 40;

// A click on the window leaves the focus where it is; only TakeFocus moves it here.
LRESULT CALLBACK SecondWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

void RegisterClassOnce()
{
    static const bool Registered = [] {
        WNDCLASSA Class{};
        Class.lpfnWndProc = SecondWindowProc;
        Class.hInstance = GetModuleHandleA(nullptr);
        Class.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        Class.lpszClassName = ClassName;
        return RegisterClassA(&Class) != 0;
    }();
    (void)Registered;
}

// What the change sent on its way is handled before the test goes on: the messages it
// queued, paints included.
void Settle()
{
    PumpWhatWaits();
}

// The system takes a press within the double-click time of the last one at the same place
// as the second half of a double click: the test's next click there, after a press given at
// PressedAt, comes as a single one.
void LetTheDoubleClickTimePass(DWORD PressedAt)
{
    PumpUntil([PressedAt] { return GetTickCount() - PressedAt > GetDoubleClickTime(); });
}

}  // namespace

const char* PressEndName(TPressEnd How)
{
    switch (How) {
    case TPressEnd::CaptureKept: return "capture kept by another window";
    case TPressEnd::CaptureTakenAndGivenBack: return "capture taken and given back";
    case TPressEnd::CaptureTakenAndLetGo: return "capture taken and let go";
    case TPressEnd::SlidOff: return "slid off and released";
    case TPressEnd::FocusMoved: return "focus moved";
    }
    return "?";
}

TSecondWindow::TSecondWindow()
{
    RegisterClassOnce();
    // In the screen's bottom right corner, away from the test's forms and their pointer.
    FWnd = CreateWindowExA(WS_EX_TOOLWINDOW, ClassName, "Second window", WS_POPUP | WS_VISIBLE,
                           GetSystemMetrics(SM_CXSCREEN) - Size, GetSystemMetrics(SM_CYSCREEN) - Size, Size, Size,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    Settle();
}

TSecondWindow::~TSecondWindow()
{
    if (GetCapture() == FWnd)
        ReleaseCapture();
    // The pointer is left here, in the corner: resting where the test's controls were, it
    // would show the controls of the next test under it hot.
    MoveTo(FWnd, {Size / 2, Size / 2});
    DestroyWindow(FWnd);
    Settle();
}

void TSecondWindow::TakeCapture()
{
    FTakenFrom = GetCapture();
    SetCapture(FWnd);
    Settle();
}

void TSecondWindow::GiveCaptureBack()
{
    if (FTakenFrom && IsWindow(FTakenFrom))
        SetCapture(FTakenFrom);
    else
        ReleaseCapture();
    Settle();
}

void TSecondWindow::LetCaptureGo()
{
    if (GetCapture() == FWnd)
        ReleaseCapture();
    Settle();
}

void TSecondWindow::TakeFocus()
{
    SetForegroundWindow(FWnd);
    SetFocus(FWnd);
    PumpUntil([this] { return GetFocus() == FWnd; }, 5000);
    Settle();
}

void TSecondWindow::PressAndEnd(TPressEnd How, HWND Wnd, POINT Press, POINT Off, TMouseButton Button)
{
    // A click elsewhere first: the press is never the second half of a double click with a
    // click the test gave just before at the same place.
    RightClickAt(FWnd, {Size / 2, Size / 2});
    PressAt(Wnd, Press, Button);
    const DWORD PressedAt = GetTickCount();
    switch (How) {
    case TPressEnd::CaptureKept:
        TakeCapture();
        ReleaseButton(Button);
        LetCaptureGo();
        FTakenFrom = nullptr;
        Settle();
        LetTheDoubleClickTimePass(PressedAt);
        return;
    case TPressEnd::CaptureTakenAndGivenBack:
        TakeCapture();
        GiveCaptureBack();
        break;
    case TPressEnd::CaptureTakenAndLetGo:
        TakeCapture();
        LetCaptureGo();
        break;
    case TPressEnd::SlidOff: MoveTo(Wnd, Off); break;
    case TPressEnd::FocusMoved: TakeFocus(); break;
    }
    ReleaseButton(Button);
    // A window given back a capture it no longer wanted is not left holding the mouse.
    if (How == TPressEnd::CaptureTakenAndGivenBack && GetCapture() == FTakenFrom)
        ReleaseCapture();
    FTakenFrom = nullptr;
    Settle();
    LetTheDoubleClickTimePass(PressedAt);
}
