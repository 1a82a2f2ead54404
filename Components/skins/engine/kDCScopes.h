// Painting scopes that end with the painting, also when a step fails: a DC's state put
// back, a paint begun on a window and ended, a DC of the window's own released.
#pragma once

#include <windows.h>

#include "platform/ui/DCLayout.h"

// The DC's state as it was, back when the painting ends; nothing for no DC.
class TSavedDC {
public:
    explicit TSavedDC(HDC DC) : FDC(DC), FSaved(DC ? SaveDC(DC) : 0) {}
    ~TSavedDC()
    {
        if (FDC)
            RestoreDC(FDC, FSaved);
    }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC FDC;
    int FSaved;
};

// Whether a handler took the window's toolkit control off the screen while the system counted
// the window as hidden (its redrawing off, or marked invisible): the system saw no change
// then, and marking the window visible again would show it.
bool HiddenMeanwhile(HWND Wnd);

// Turns a window's redrawing on again, which shows the window: one HiddenMeanwhile is left
// hidden, and draws again when it is shown.
void RedrawAgain(HWND Wnd);

// Handle run with the window's redrawing off: a change the system would draw at once, over
// the skinned look, is kept from the screen, and the caller paints the skinned look after it.
template <class THandle>
void WithoutRedraw(HWND Wnd, THandle&& Handle)
{
    SendMessageA(Wnd, WM_SETREDRAW, 0, 0);
    Handle();
    RedrawAgain(Wnd);
}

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

// A DC of the window's own with its layout left to right, for the caller to release. The
// engine builds its pictures and their hit tests left to right; a right-to-left window's
// own DC would show the mirror image of a picture copied to it, its text written backwards,
// where a print into a plain memory DC shows it as built.
inline HDC UnmirroredDC(HWND Wnd, TOwnDCKind Kind)
{
    HDC DC = Kind == TOwnDCKind::Window ? GetWindowDC(Wnd) : GetDC(Wnd);
    if (DC)
        SetLayout(DC, 0);
    return DC;
}
inline HDC UnmirroredWindowDC(HWND Wnd)
{
    return UnmirroredDC(Wnd, TOwnDCKind::Window);
}
inline HDC UnmirroredClientDC(HWND Wnd)
{
    return UnmirroredDC(Wnd, TOwnDCKind::Client);
}

// A DC of the window's own (unmirrored), released when the painting ends; none when Own is false.
// AsWindow keeps the layout the window gives its DC: what is drawn through it stands where
// the system draws the window's own parts.
enum class TOwnDCLayout { LeftToRight, AsWindow };

class TOwnDC {
public:
    TOwnDC(HWND Wnd, bool Own, TOwnDCKind Kind = TOwnDCKind::Client, TOwnDCLayout Layout = TOwnDCLayout::LeftToRight)
        : FWnd(Wnd),
          FDC(!Own                                  ? nullptr
              : Layout == TOwnDCLayout::LeftToRight ? UnmirroredDC(Wnd, Kind)
              : Kind == TOwnDCKind::Window          ? GetWindowDC(Wnd)
                                                    : GetDC(Wnd))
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
// which is released when the painting ends; left to right either way while the painting
// runs (see UnmirroredDC), a given one turned back when it ends.
class TGivenOrOwnDC {
public:
    TGivenOrOwnDC(HWND Wnd, HDC Given, TOwnDCKind Kind = TOwnDCKind::Client)
        : FOwn(Wnd, !Given, Kind), FDC(Given ? Given : FOwn.DC()), FSaved(FOwn.DC()), FUnmirrored(Given)
    {
    }
    TGivenOrOwnDC(const TGivenOrOwnDC&) = delete;
    TGivenOrOwnDC& operator=(const TGivenOrOwnDC&) = delete;
    HDC DC() const { return FDC; }

private:
    TOwnDC FOwn;
    HDC FDC;
    TSavedDC FSaved;  // the own DC's
    TLeftToRightDC FUnmirrored;
};
