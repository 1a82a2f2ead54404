#include "tests/support/RealInput.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/ServiceSlot.h"
#include "platform/ui/Controls.h"
#include "tests/support/MessagePump.h"

namespace {

TServiceSlot<TInputQueue> InputQueue;

INPUT KeyInput(WORD Vk, bool Up)
{
    INPUT In{};
    In.type = INPUT_KEYBOARD;
    In.ki.wVk = Vk;
    In.ki.wScan = static_cast<WORD>(MapVirtualKeyA(Vk, MAPVK_VK_TO_VSC));
    In.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
    switch (Vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
    case VK_APPS: In.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY; break;
    default: break;
    }
    return In;
}

INPUT MouseInput(DWORD Flags, POINT Screen = {})
{
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dwFlags = Flags;
    if (Flags & MOUSEEVENTF_ABSOLUTE) {
        In.mi.dx = MulDiv(Screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
        In.mi.dy = MulDiv(Screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    }
    return In;
}

DWORD ButtonFlag(TMouseButton Button, bool Up)
{
    switch (Button) {
    case mbRight: return Up ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_RIGHTDOWN;
    case mbMiddle: return Up ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_MIDDLEDOWN;
    default: return Up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    }
}

// The releases of the keys and buttons that the first Taken of Inputs leave pressed, the
// last pressed first.
std::vector<INPUT> ReleasesOfHeld(const std::vector<INPUT>& Inputs, UINT Taken)
{
    std::vector<INPUT> Held;
    const auto Matches = [](const INPUT& A, const INPUT& B) {
        return A.type == B.type && (A.type == INPUT_KEYBOARD ? A.ki.wVk == B.ki.wVk : A.mi.dwFlags == B.mi.dwFlags);
    };
    const auto Track = [&](const INPUT& Release, bool Pressed) {
        if (Pressed) {
            Held.push_back(Release);
            return;
        }
        const auto It = std::find_if(Held.begin(), Held.end(), [&](const INPUT& H) { return Matches(H, Release); });
        if (It != Held.end())
            Held.erase(It);
    };
    for (UINT I = 0; I < Taken && I < Inputs.size(); ++I) {
        const INPUT& In = Inputs[I];
        if (In.type == INPUT_KEYBOARD) {
            Track(KeyInput(In.ki.wVk, true), !(In.ki.dwFlags & KEYEVENTF_KEYUP));
            continue;
        }
        for (const TMouseButton Button : {mbLeft, mbRight, mbMiddle}) {
            if (In.mi.dwFlags & ButtonFlag(Button, false))
                Track(MouseInput(ButtonFlag(Button, true)), true);
            if (In.mi.dwFlags & ButtonFlag(Button, true))
                Track(MouseInput(ButtonFlag(Button, true)), false);
        }
    }
    std::reverse(Held.begin(), Held.end());
    return Held;
}

// Input the system refuses (another desktop in front, input blocked, a batch taken only in
// part) fails the test that gave it: the step it stood for did not happen. What the system
// took as pressed is let go again, else every later step would meet it held down.
bool Send(std::vector<INPUT> Inputs)
{
    const UINT Taken = InputQueue.Get().Take(Inputs);
    if (Taken == Inputs.size())
        return true;
    const DWORD Error = GetLastError();
    ADD_FAILURE() << "the system took " << Taken << " of " << Inputs.size() << " inputs (error " << Error << ")";
    if (std::vector<INPUT> Releases = ReleasesOfHeld(Inputs, Taken); !Releases.empty())
        InputQueue.Get().Take(Releases);
    return false;
}

// The thread whose queue input sent now goes to: the pointer's to the window holding the
// capture, else to the one under the pointer; keys to the window in front.
DWORD ReceivingThread(bool Keys)
{
    HWND Receiver = Keys ? GetForegroundWindow() : GetCapture();
    if (!Keys && !Receiver) {
        POINT At{};
        GetCursorPos(&At);
        Receiver = WindowFromPoint(At);
    }
    return Receiver ? GetWindowThreadProcessId(Receiver, nullptr) : 0;
}

// The next step of a test only follows once what came before was handled. The system puts
// input in the receiving thread's queue as it is sent: this thread's own input is taken once
// its queue holds nothing but timers. Another program's thread takes it in its own time,
// which this thread cannot see: that one is given a while.
void LetTheProgramTakeIt(bool Keys = false)
{
    if (ReceivingThread(Keys) == GetCurrentThreadId())
        PumpWhatWaits();
    else
        PumpUntil([] { return false; }, 150);
}

void RunIdleStep()
{
    if (Application && Application->IdleHook)
        Application->IdleHook();
}

// A point of the screen that no window of this program covers.
POINT AwayFromThisProgram()
{
    const int W = GetSystemMetrics(SM_CXSCREEN);
    const int H = GetSystemMetrics(SM_CYSCREEN);
    for (const POINT P : {POINT{W - 3, H - 3}, POINT{2, H - 3}, POINT{W - 3, 2}, POINT{2, 2}, POINT{W / 2, H - 3}}) {
        DWORD Process = 0;
        if (HWND Under = WindowFromPoint(P); Under)
            GetWindowThreadProcessId(Under, &Process);
        if (Process != GetCurrentProcessId())
            return P;
    }
    return {W - 3, H - 3};
}

// The pointer moved to a point of the screen; answers once it is there.
void PutPointerAt(POINT Screen)
{
    if (!Send({MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Screen)}))
        return;
    PumpUntil(
        [&] {
            POINT At{};
            GetCursorPos(&At);
            return At.x == Screen.x && At.y == Screen.y;
        },
        2000);
}

void RestAtScreen(POINT Screen)
{
    PutPointerAt(Screen);
    TakeThePointer();
}

void Wheel(DWORD Flag, HWND Wnd, POINT ClientPoint, int Notches, std::initializer_list<WORD> Held)
{
    RestAt(Wnd, ClientPoint);
    // Each notch with its keys in one go, as the system queues them: the keys are down when
    // the notch comes, whatever the program does meanwhile.
    for (int I = 0; I < std::abs(Notches); ++I) {
        std::vector<INPUT> Inputs;
        for (WORD Modifier : Held)
            Inputs.push_back(KeyInput(Modifier, false));
        INPUT Notch = MouseInput(Flag);
        Notch.mi.mouseData = static_cast<DWORD>(Notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA);
        Inputs.push_back(Notch);
        for (auto It = std::rbegin(Held); It != std::rend(Held); ++It)
            Inputs.push_back(KeyInput(*It, true));
        Send(Inputs);
        TakeThePointer();
    }
}

void MoveAndPress(HWND Wnd, POINT ClientPoint, DWORD Down, DWORD Up, int Times)
{
    MoveTo(Wnd, ClientPoint);
    std::vector<INPUT> Inputs;
    for (int I = 0; I < Times; ++I) {
        Inputs.push_back(MouseInput(Down));
        Inputs.push_back(MouseInput(Up));
    }
    Send(Inputs);
    LetTheProgramTakeIt();
}

}  // namespace

UINT TInputQueue::Take(std::vector<INPUT>& Inputs)
{
    return SendInput(static_cast<UINT>(Inputs.size()), Inputs.data(), sizeof(INPUT));
}

void SetInputQueue(TInputQueue* Queue)
{
    InputQueue.Set(Queue);
}

bool FirstPressAt(HWND Wnd, POINT ClientPoint, HWND Elsewhere)
{
    ClickAt(Elsewhere, {5, 5});
    if (!BringToFront(Wnd))
        return false;
    MoveTo(Wnd, ClientPoint);
    TakeThePointer();
    PressAt(Wnd, ClientPoint);
    TakeThePointer();
    return true;
}

POINT FramePointToClient(HWND Wnd, POINT FramePoint)
{
    RECT Frame{};
    GetWindowRect(Wnd, &Frame);
    POINT P{Frame.left + FramePoint.x, Frame.top + FramePoint.y};
    ScreenToClient(Wnd, &P);
    return P;
}

void MoveTo(HWND Wnd, POINT ClientPoint)
{
    POINT Screen = ClientPoint;
    ClientToScreen(Wnd, &Screen);
    PutPointerAt(Screen);
    LetTheProgramTakeIt();
}

bool BringToFront(HWND Wnd)
{
    HWND Top = GetAncestor(Wnd, GA_ROOT);
    SetForegroundWindow(Top);
    return PumpUntil([Top] { return GetForegroundWindow() == Top; }, 5000);
}

void ClickAt(HWND Wnd, POINT ClientPoint)
{
    MoveAndPress(Wnd, ClientPoint, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 1);
}

void DoubleClickAt(HWND Wnd, POINT ClientPoint)
{
    MoveAndPress(Wnd, ClientPoint, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 2);
}

void RightClickAt(HWND Wnd, POINT ClientPoint)
{
    MoveAndPress(Wnd, ClientPoint, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 1);
}

void PressAt(HWND Wnd, POINT ClientPoint, TMouseButton Button)
{
    MoveTo(Wnd, ClientPoint);
    Send({MouseInput(ButtonFlag(Button, false))});
    LetTheProgramTakeIt();
}

void ReleaseButton(TMouseButton Button)
{
    Send({MouseInput(ButtonFlag(Button, true))});
    LetTheProgramTakeIt();
}

void DragAt(HWND Wnd, POINT From, POINT To, const std::function<void()>& WhileHeld)
{
    PressAt(Wnd, From);
    // Steps well beyond the distance at which a drag begins, each taken in turn.
    constexpr int Steps = 4;
    for (int I = 1; I <= Steps; ++I)
        MoveTo(Wnd, {From.x + (To.x - From.x) * I / Steps, From.y + (To.y - From.y) * I / Steps});
    WhileHeld();
    ReleaseButton();
}

namespace {
// What the program's thread runs for the hand of DragAlongFromAnotherThread between two of its
// moves, asked by the hand and taken by a thread timer of the program's thread.
std::function<void()> ProgramStep;
std::atomic<bool> ProgramStepAsked{false};
void CALLBACK RunProgramStep(HWND, UINT, UINT_PTR, DWORD)
{
    if (!ProgramStepAsked)
        return;
    ProgramStep();
    ProgramStepAsked = false;
}
}  // namespace

void DragAlongFromAnotherThread(POINT From, const std::vector<POINT>& Path, size_t StepAt,
                                const std::function<void()>& Step)
{
    const DWORD Program = GetCurrentThreadId();
    ProgramStep = Step;
    const UINT_PTR Timer = Step ? SetTimer(nullptr, 0, 20, RunProgramStep) : 0;
    std::atomic<bool> Done{false};
    std::thread Hand([=, &Done] {
        const auto Mouse = [](DWORD Flags) {
            INPUT In{};
            In.type = INPUT_MOUSE;
            In.mi.dwFlags = Flags;
            SendInput(1, &In, sizeof(In));
        };
        // The press is taken, and a loop it starts is running, once the program's thread
        // holds a capture.
        const auto Taken = [Program] {
            GUITHREADINFO Info{};
            Info.cbSize = sizeof(Info);
            return GetGUIThreadInfo(Program, &Info) && Info.hwndCapture != nullptr;
        };
        SetCursorPos(From.x, From.y);
        Mouse(MOUSEEVENTF_MOVE);
        Mouse(MOUSEEVENTF_LEFTDOWN);
        for (int Wait = 0; Wait < 100 && !Taken(); ++Wait)
            Sleep(20);
        for (size_t I = 0; I < Path.size(); ++I) {
            SetCursorPos(Path[I].x, Path[I].y);
            Mouse(MOUSEEVENTF_MOVE);
            Sleep(60);
            if (Step && I == StepAt) {
                ProgramStepAsked = true;
                for (int Wait = 0; Wait < 250 && ProgramStepAsked; ++Wait)
                    Sleep(20);
            }
        }
        Mouse(MOUSEEVENTF_LEFTUP);
        for (int Wait = 0; Wait < 100 && Taken(); ++Wait)
            Sleep(20);
        Done = true;
    });
    PumpUntil([&] { return Done.load(); }, 15000);
    Hand.join();
    if (Timer)
        KillTimer(nullptr, Timer);
    ProgramStep = nullptr;
    PumpWhatWaits();
}

void DragOnScreen(HWND Wnd, POINT From, POINT To, const std::function<void()>& WhileHeld)
{
    ClientToScreen(Wnd, &From);
    ClientToScreen(Wnd, &To);
    // The desktop's client area is the screen.
    DragAt(GetDesktopWindow(), From, To, WhileHeld);
}

void PressKey(WORD Vk, std::initializer_list<WORD> Held)
{
    std::vector<INPUT> Inputs;
    for (WORD Modifier : Held)
        Inputs.push_back(KeyInput(Modifier, false));
    Inputs.push_back(KeyInput(Vk, false));
    Inputs.push_back(KeyInput(Vk, true));
    for (auto It = std::rbegin(Held); It != std::rend(Held); ++It)
        Inputs.push_back(KeyInput(*It, true));
    Send(Inputs);
    LetTheProgramTakeIt(true);
}

void TypeText(const std::string& Text)
{
    for (char C : Text) {
        const SHORT Key = VkKeyScanA(C);
        const WORD Vk = LOBYTE(Key);
        if (HIBYTE(Key) & 1)
            PressKey(Vk, {VK_SHIFT});
        else
            PressKey(Vk);
    }
}

void TakeThePointer()
{
    PumpWhatWaits();
    RunIdleStep();
    PumpWhatWaits();
}

bool IdleUntil(const std::function<bool()>& Done, uint32_t LimitMs)
{
    return PumpUntil(
        [&] {
            RunIdleStep();
            return Done();
        },
        LimitMs);
}

void RestAt(HWND Wnd, POINT ClientPoint)
{
    POINT Screen = ClientPoint;
    ClientToScreen(Wnd, &Screen);
    RestAtScreen(Screen);
}

void RestOn(TControl* Control, TPoint ClientPoint)
{
    const TPoint Screen = Control->ClientToScreen(ClientPoint);
    RestAtScreen({Screen.X, Screen.Y});
}

void SlideFromTo(HWND Wnd, POINT From, POINT To)
{
    constexpr int StepPixels = 3;
    const LONG Span = std::max(std::abs(To.x - From.x), std::abs(To.y - From.y));
    const LONG Steps = Span / StepPixels + 1;
    for (LONG I = 0; I <= Steps; ++I)
        RestAt(Wnd, {From.x + (To.x - From.x) * I / Steps, From.y + (To.y - From.y) * I / Steps});
}

void RestBeside(TControl* Control)
{
    RestOn(Control, {Control->Width() + 2, Control->Height() / 2});
}

void RestAway()
{
    RestAtScreen(AwayFromThisProgram());
}

void WheelAt(HWND Wnd, POINT ClientPoint, int Notches, std::initializer_list<WORD> Held)
{
    Wheel(MOUSEEVENTF_WHEEL, Wnd, ClientPoint, Notches, Held);
}

void HorizontalWheelAt(HWND Wnd, POINT ClientPoint, int Notches, std::initializer_list<WORD> Held)
{
    Wheel(MOUSEEVENTF_HWHEEL, Wnd, ClientPoint, Notches, Held);
}

namespace {
std::function<void()> MenuAct;
HHOOK MenuWaitHook = nullptr;

// Input given here stays in the queue for the menu's own loop: the steps above would run
// the test's loop inside the menu's.
LRESULT CALLBACK ActWhenMenuWaits(int Code, WPARAM WParam, LPARAM LParam)
{
    const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
    if (Code >= 0 && Sent->message == WM_ENTERIDLE && Sent->wParam == MSGF_MENU && MenuAct) {
        const std::function<void()> Act = std::move(MenuAct);
        MenuAct = nullptr;
        Act();
    }
    return CallNextHookEx(MenuWaitHook, Code, WParam, LParam);
}
}  // namespace

const char* MenuCloseName(TMenuClose Way)
{
    switch (Way) {
    case TMenuClose::ReleasedThenEscape: return "released, then escape";
    case TMenuClose::EscapeWhileHeld: return "escape while held, then released";
    default: return "released, then a click elsewhere";
    }
}

bool PressOpeningAMenuClosedBy(TMenuClose Way, HWND Wnd, POINT ClientPoint, POINT Elsewhere)
{
    bool Shown = false;
    MenuAct = [&] {
        Shown = true;
        std::vector<INPUT> Inputs;
        if (Way != TMenuClose::EscapeWhileHeld)
            Inputs.push_back(MouseInput(MOUSEEVENTF_LEFTUP));
        if (Way == TMenuClose::ReleasedThenClickElsewhere)
            Inputs.insert(Inputs.end(), {MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Elsewhere),
                                         MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
        else
            Inputs.insert(Inputs.end(), {KeyInput(VK_ESCAPE, false), KeyInput(VK_ESCAPE, true)});
        Send(Inputs);
    };
    MenuWaitHook = SetWindowsHookExA(WH_CALLWNDPROC, ActWhenMenuWaits, nullptr, GetCurrentThreadId());
    PressAt(Wnd, ClientPoint);
    UnhookWindowsHookEx(MenuWaitHook);
    MenuWaitHook = nullptr;
    MenuAct = nullptr;
    if (Way == TMenuClose::EscapeWhileHeld)
        ReleaseButton();
    TakeThePointer();
    return Shown;
}
