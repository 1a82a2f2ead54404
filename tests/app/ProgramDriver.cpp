#include "tests/app/ProgramDriver.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The build passes the program file's path on the build machine; the Wine drive Z: is
// that machine's root.
std::string ProgramFile()
{
    std::string Path = TARN_PROGRAM_FILE;
    if (!Path.empty() && Path[0] == '/')
        Path = "Z:" + Path;
    for (char& C : Path)
        if (C == '/')
            C = '\\';
    return Path;
}

struct TWindowSearch {
    DWORD ProcessId;
    std::function<bool(HWND)> Wanted;
    HWND Found = nullptr;
};

HWND TopLevelWindow(DWORD ProcessId, std::function<bool(HWND)> Wanted)
{
    TWindowSearch Search{ProcessId, std::move(Wanted)};
    EnumWindows(
        [](HWND Wnd, LPARAM Param) -> BOOL {
            auto* S = reinterpret_cast<TWindowSearch*>(Param);
            DWORD Owner = 0;
            GetWindowThreadProcessId(Wnd, &Owner);
            if (Owner != S->ProcessId || !IsWindowVisible(Wnd) || !S->Wanted(Wnd))
                return TRUE;
            S->Found = Wnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&Search));
    return Search.Found;
}

void Send(std::vector<INPUT> Inputs)
{
    SendInput(static_cast<UINT>(Inputs.size()), Inputs.data(), sizeof(INPUT));
}

INPUT KeyInput(WORD Vk, bool Up)
{
    INPUT In{};
    In.type = INPUT_KEYBOARD;
    In.ki.wVk = Vk;
    In.ki.wScan = static_cast<WORD>(MapVirtualKeyA(Vk, MAPVK_VK_TO_VSC));
    In.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
    switch (Vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE: case VK_APPS:
        In.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        break;
    default:
        break;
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

// Input is taken by the program's thread in its own time; the next step of a test only
// follows once the program has handled what came before.
void LetTheProgramTakeIt()
{
    WaitFor([] { return false; }, 150);
}

// The pointer comes to rest at a point of a window's client area, as a hand brings it
// there.
void MoveTo(HWND Wnd, POINT ClientPoint)
{
    POINT Screen = ClientPoint;
    ClientToScreen(Wnd, &Screen);
    Send({MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Screen)});
    WaitFor([&] {
        POINT At{};
        GetCursorPos(&At);
        return At.x == Screen.x && At.y == Screen.y;
    }, 2000);
    LetTheProgramTakeIt();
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

bool WaitFor(const std::function<bool()>& Done, DWORD LimitMs)
{
    const ULONGLONG Deadline = GetTickCount64() + LimitMs;
    for (;;) {
        MSG Msg;
        while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        }
        if (Done())
            return true;
        const ULONGLONG Now = GetTickCount64();
        if (Now >= Deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(50, Deadline - Now)),
                                  QS_ALLINPUT);
    }
}

TProgram::~TProgram()
{
    if (!FProcess.hProcess)
        return;
    if (Running())
        TerminateProcess(FProcess.hProcess, 1);
    CloseHandle(FProcess.hThread);
    CloseHandle(FProcess.hProcess);
}

bool TProgram::Start()
{
    const std::string File = ProgramFile();
    const std::string Folder = File.substr(0, File.find_last_of('\\'));
    std::string CommandLine = "\"" + File + "\"";
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    if (!CreateProcessA(File.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(),
                        &Startup, &FProcess))
        return false;
    const bool Shown = WaitFor([this] {
        FMain = TopLevelWindow(FProcess.dwProcessId,
                               [](HWND Wnd) { return WindowText(Wnd).rfind("Tarn Device Browser", 0) == 0; });
        return FMain != nullptr;
    });
    // The window shows while the program still makes its forms; a test acts once the
    // program waits for input, as a user starts once the program is ready.
    if (!Shown || WaitForInputIdle(FProcess.hProcess, 15000) != 0)
        return false;
    const std::vector<HWND> Trees = ChildWindows(FMain, "TDataStringTree");
    FTree = Trees.empty() ? nullptr : Trees.front();
    return FTree != nullptr;
}

bool TProgram::Running() const
{
    return FProcess.hProcess && WaitForSingleObject(FProcess.hProcess, 0) == WAIT_TIMEOUT;
}

HWND TProgram::VisibleWindow(const std::string& Caption) const
{
    return TopLevelWindow(FProcess.dwProcessId, [&](HWND Wnd) { return WindowText(Wnd) == Caption; });
}

HWND TProgram::VisibleWindowOfClass(const std::string& ClassName) const
{
    return TopLevelWindow(FProcess.dwProcessId, [&](HWND Wnd) { return WindowClass(Wnd) == ClassName; });
}

bool TProgram::Close(DWORD& ExitCode)
{
    PostMessageA(FMain, WM_CLOSE, 0, 0);
    const bool Ended = WaitFor([this] { return !Running(); }, 20000);
    if (!Ended)
        TerminateProcess(FProcess.hProcess, 1);
    WaitForSingleObject(FProcess.hProcess, 5000);
    GetExitCodeProcess(FProcess.hProcess, &ExitCode);
    return Ended;
}

std::string TProgram::ProductVersion()
{
    const std::string File = ProgramFile();
    DWORD Ignored = 0;
    std::vector<char> Data(GetFileVersionInfoSizeA(File.c_str(), &Ignored));
    VS_FIXEDFILEINFO* Fixed = nullptr;
    UINT Length = 0;
    if (Data.empty() || !GetFileVersionInfoA(File.c_str(), 0, static_cast<DWORD>(Data.size()), Data.data()) ||
        !VerQueryValueA(Data.data(), "\\", reinterpret_cast<void**>(&Fixed), &Length) || !Fixed)
        return "";
    char Text[64];
    std::snprintf(Text, sizeof Text, "%d.%d.%d.%d", HIWORD(Fixed->dwProductVersionMS),
                  LOWORD(Fixed->dwProductVersionMS), HIWORD(Fixed->dwProductVersionLS),
                  LOWORD(Fixed->dwProductVersionLS));
    return Text;
}

std::string WindowText(HWND Wnd)
{
    // Asked of the window itself: the system keeps no text of another program's controls.
    char Text[512] = {};
    DWORD_PTR Length = 0;
    if (!SendMessageTimeoutA(Wnd, WM_GETTEXT, sizeof Text, reinterpret_cast<LPARAM>(Text), SMTO_ABORTIFHUNG, 5000,
                             &Length))
        return "";
    return std::string(Text, std::min<size_t>(Length, sizeof Text - 1));
}

std::string WindowClass(HWND Wnd)
{
    char Name[256] = {};
    GetClassNameA(Wnd, Name, sizeof Name);
    return Name;
}

std::vector<HWND> ChildWindows(HWND Parent, const std::string& ClassName)
{
    struct TSearch {
        const std::string& ClassName;
        std::vector<HWND> Found;
    } Search{ClassName, {}};
    EnumChildWindows(
        Parent,
        [](HWND Wnd, LPARAM Param) -> BOOL {
            auto* S = reinterpret_cast<TSearch*>(Param);
            if (WindowClass(Wnd) == S->ClassName)
                S->Found.push_back(Wnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&Search));
    return Search.Found;
}

POINT ClientCentre(HWND Wnd)
{
    RECT R{};
    GetClientRect(Wnd, &R);
    return {R.right / 2, R.bottom / 2};
}

bool BringToFront(HWND Wnd)
{
    HWND Top = GetAncestor(Wnd, GA_ROOT);
    SetForegroundWindow(Top);
    return WaitFor([Top] { return GetForegroundWindow() == Top; }, 5000);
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

void DragAt(HWND Wnd, POINT From, POINT To, const std::function<void()>& WhileHeld)
{
    MoveTo(Wnd, From);
    Send({MouseInput(MOUSEEVENTF_LEFTDOWN)});
    LetTheProgramTakeIt();
    // Steps well beyond the distance at which a drag begins, each taken in turn.
    constexpr int Steps = 4;
    for (int I = 1; I <= Steps; ++I)
        MoveTo(Wnd, {From.x + (To.x - From.x) * I / Steps, From.y + (To.y - From.y) * I / Steps});
    WhileHeld();
    Send({MouseInput(MOUSEEVENTF_LEFTUP)});
    LetTheProgramTakeIt();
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
    LetTheProgramTakeIt();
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
