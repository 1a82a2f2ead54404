// Painting scopes that end with the painting, also when a step fails: a DC's state put
// back, a paint begun on a window and ended, a DC of the window's own released.
#pragma once

#include <windows.h>

#include <optional>

// The DC's state as it was, back when the painting ends.
class TSavedDC {
public:
    explicit TSavedDC(HDC DC) : FDC(DC), FSaved(SaveDC(DC)) {}
    ~TSavedDC() { RestoreDC(FDC, FSaved); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC FDC;
    int FSaved;
};

// BeginPaint, and EndPaint when the painting ends.
class TPaintSession {
public:
    explicit TPaintSession(HWND Wnd) : FWnd(Wnd) { BeginPaint(Wnd, &FPaint); }
    ~TPaintSession() { EndPaint(FWnd, &FPaint); }
    TPaintSession(const TPaintSession&) = delete;
    TPaintSession& operator=(const TPaintSession&) = delete;

private:
    HWND FWnd;
    PAINTSTRUCT FPaint{};
};

// Which DC of its own a window lends: its client area's, or the whole window's.
enum class TOwnDCKind { Client, Window };

// A DC of the window's own, released when the painting ends; none when Own is false.
class TOwnDC {
public:
    TOwnDC(HWND Wnd, bool Own, TOwnDCKind Kind = TOwnDCKind::Client)
        : FWnd(Wnd), FDC(Own ? (Kind == TOwnDCKind::Window ? GetWindowDC(Wnd) : GetDC(Wnd)) : nullptr)
    {
    }
    ~TOwnDC()
    {
        if (FDC)
            ReleaseDC(FWnd, FDC);
    }
    TOwnDC(const TOwnDC&) = delete;
    TOwnDC& operator=(const TOwnDC&) = delete;
    HDC DC() const { return FDC; }

private:
    HWND FWnd;
    HDC FDC;
};

// The DC a painting is given, else a DC of the window's own whose state is put back and
// which is released when the painting ends.
class TGivenOrOwnDC {
public:
    TGivenOrOwnDC(HWND Wnd, HDC Given, TOwnDCKind Kind = TOwnDCKind::Client)
        : FOwn(Wnd, !Given, Kind), FDC(Given ? Given : FOwn.DC())
    {
        if (!Given && FDC)
            FSaved.emplace(FDC);
    }
    TGivenOrOwnDC(const TGivenOrOwnDC&) = delete;
    TGivenOrOwnDC& operator=(const TGivenOrOwnDC&) = delete;
    HDC DC() const { return FDC; }

private:
    TOwnDC FOwn;
    HDC FDC;
    std::optional<TSavedDC> FSaved;
};
