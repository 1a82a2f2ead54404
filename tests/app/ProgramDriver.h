// Tarn Device Browser as a user meets it: started as a process of its own, its windows
// found on the desktop, keys and clicks given through the system's input queue with its
// window in front, as a person at the keyboard gives them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/RealInput.h"

class TProgram {
public:
    TProgram() = default;
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Starts the program file the build made and waits for its main window (caption
    // beginning "Tarn Device Browser") and the browser's tree inside it.
    bool Start();
    HWND MainWindow() const { return FMain; }
    HWND Tree() const { return FTree; }
    bool Running() const;
    // A visible top-level window of the program with exactly this caption; nullptr when none.
    HWND VisibleWindow(const std::string& Caption) const;
    // A visible top-level window of the program of a window class; nullptr when none.
    HWND VisibleWindowOfClass(const std::string& ClassName) const;
    // The popup menu the program shows now; nullptr when none.
    HWND OpenPopupMenu() const { return VisibleWindowOfClass("#32768"); }
    // Closes the main window as its close box does and waits for the program to end. A
    // program that does not end is terminated; the answer is then false.
    bool Close(DWORD& ExitCode);

    // The product version of the program file's version resource, "a.b.c.d".
    static std::string ProductVersion();

private:
    PROCESS_INFORMATION FProcess{};
    HWND FMain = nullptr;
    HWND FTree = nullptr;
};

std::string WindowText(HWND Wnd);
std::string WindowClass(HWND Wnd);
// The descendants of Parent of one window class, in the order the system lists them.
std::vector<HWND> ChildWindows(HWND Parent, const std::string& ClassName);
// The middle of a window's client area, in its client coordinates.
POINT ClientCentre(HWND Wnd);
