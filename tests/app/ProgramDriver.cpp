/*
 * Runs the browser as a separate process and finds its windows through Win32 calls. Start launches
 * it and waits for its main window and for input idle, then keeps the tree control found inside.
 * Window searches use enumeration callbacks that fill a search record passed as the LPARAM. Window
 * texts are asked of the window with a timeout, so a hung program cannot block a test. Close and
 * the destructor both end the process, by WM_CLOSE or by termination.
 */
#include "tests/app/ProgramDriver.h"

#include <algorithm>
#include <cstdio>

#include "tests/support/MessagePump.h"

namespace {

// The build passes the program file's path on the build machine; the Wine drive Z: is
// that machine's root.
std::string ProgramFile()
{
    // A leading '/' gains the drive, so "/build/tarn.exe" becomes "Z:\build\tarn.exe". A path
    // without one only has its slashes turned into backslashes.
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
    // Set by the callback to the first match, and left nullptr when no window matches.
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
            // Wanted is asked only of visible windows of this process. Returning FALSE at the
            // first match stops the enumeration.
            if (Owner != S->ProcessId || !IsWindowVisible(Wnd) || !S->Wanted(Wnd))
                return TRUE;
            S->Found = Wnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&Search));
    return Search.Found;
}

}  // namespace

TProgram::~TProgram()
{
    // With no handle, Start never created the process, so there is nothing to end or close.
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
    // The path is quoted so that one with spaces stays a single argument. It is kept in a writable
    // string because CreateProcessA may modify its command-line buffer.
    std::string CommandLine = "\"" + File + "\"";
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    if (!CreateProcessA(File.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(),
                        &Startup, &FProcess))
        return false;
    const bool Shown = PumpUntil([this] {
        FMain = TopLevelWindow(FProcess.dwProcessId,
                               [](HWND Wnd) { return WindowText(Wnd).rfind("Tarn Device Browser", 0) == 0; });
        return FMain != nullptr;
    });
    // The window shows while the program still makes its forms; a test acts once the
    // program waits for input, as a user starts once the program is ready.
    if (!Shown || WaitForInputIdle(FProcess.hProcess, 15000) != 0)
        return false;
    const std::vector<HWND> Trees = ChildWindows(FMain, "TDataStringTree");
    // The first tree in enumeration order is taken; without one, Start fails.
    FTree = Trees.empty() ? nullptr : Trees.front();
    return FTree != nullptr;
}

bool TProgram::Running() const
{
    // A zero timeout only polls: WAIT_TIMEOUT means the process has not ended yet.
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
    // The message is posted, not sent, so this call returns while the program handles the close.
    PostMessageA(FMain, WM_CLOSE, 0, 0);
    const bool Ended = PumpUntil([this] { return !Running(); }, 20000);
    if (!Ended)
        TerminateProcess(FProcess.hProcess, 1);
    // After a termination the process may still be ending. This wait lets GetExitCodeProcess read
    // the final code rather than STILL_ACTIVE.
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
    // A size of 0 means there is no version resource, which gives an empty vector and an empty
    // answer. "\\" asks for the fixed file information at the resource's root.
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
    // The length is clamped to 511 so that the terminator's slot is never taken into the string.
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
    // EnumChildWindows visits every descendant, not only direct children, and the callback returns
    // TRUE so that none is skipped. ClassName is held by reference, which stays valid because the
    // enumeration finishes before this function returns.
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
    // The client rectangle starts at 0,0, so its centre is half its size: a client area of 200 by
    // 50 gives (100, 25).
    return {R.right / 2, R.bottom / 2};
}
