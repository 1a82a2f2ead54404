// Helpers of the skinned-control tests: keys, characters, clicks and the wheel delivered
// to a window as the user's input arrives (posted, then the message loop runs), and
// pictures of windows.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/Themes.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Controls.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"

using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

inline void PressKey(HWND Wnd, uint16_t Key)
{
    PostMessageA(Wnd, WM_KEYDOWN, Key, 1);
    PostMessageA(Wnd, WM_KEYUP, Key, static_cast<LPARAM>(0xC0000001));
    Pump();
}

// The key with Alt held: the system-key messages with the context bit.
inline void PressAltKey(HWND Wnd, uint16_t Key)
{
    PostMessageA(Wnd, WM_SYSKEYDOWN, Key, 0x20000001);
    PostMessageA(Wnd, WM_SYSKEYUP, Key, static_cast<LPARAM>(0xE0000001));
    Pump();
}

inline void TypeText(HWND Wnd, const std::string& Text)
{
    for (char C : Text)
        PostMessageA(Wnd, WM_CHAR, static_cast<uint8_t>(C), 1);
    Pump();
}

inline void Click(HWND Wnd, int X, int Y)
{
    PostMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    PostMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    Pump();
}

inline void DoubleClick(HWND Wnd, int X, int Y)
{
    PostMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    PostMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    PostMessageA(Wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(X, Y));
    PostMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    Pump();
}

// One notch of the wheel (Delta 120 away from the user, -120 towards), with the pointer
// over the middle of the window.
inline void Wheel(HWND Wnd, int Delta)
{
    RECT R;
    GetWindowRect(Wnd, &R);
    const int X = (R.left + R.right) / 2;
    const int Y = (R.top + R.bottom) / 2;
    PostMessageA(Wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<int16_t>(Delta)), MAKELPARAM(X, Y));
    Pump();
}

// The window has the platform's visual style for the class list (not switched off).
inline bool VisualStyleOn(HWND Wnd, const std::string& ClassList)
{
    HTHEME Theme = ThemeService().OpenThemeData(Wnd, ClassList);
    ThemeService().CloseThemeData(Theme);
    return Theme != nullptr;
}

// The client area of a window as it paints itself (PrintWindow), children included;
// pixel (x, y) is client point (x, y).
inline TBitmapPtr PrintImage(HWND Wnd)
{
    RECT R;
    GetClientRect(Wnd, &R);
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(R.right - R.left, R.bottom - R.top);
    Picture->Canvas()->Brush()->SetColor(clFuchsia);
    Picture->Canvas()->FillRect({0, 0, Picture->Width(), Picture->Height()});
    PrintWindow(Wnd, Picture->Canvas()->Handle(), PW_CLIENTONLY);
    return Picture;
}

// The client area as the window gives it when asked for its client alone (WM_PRINTCLIENT,
// as a child's themed background asks); pixel (x, y) is client point (x, y).
inline TBitmapPtr PrintClientImage(HWND Wnd)
{
    RECT R;
    GetClientRect(Wnd, &R);
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(R.right - R.left, R.bottom - R.top);
    Picture->Canvas()->Brush()->SetColor(clFuchsia);
    Picture->Canvas()->FillRect({0, 0, Picture->Width(), Picture->Height()});
    SendMessageA(Wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()),
                 PRF_CLIENT | PRF_ERASEBKGND);
    return Picture;
}

// The window as the screen shows it, frame included; pixel (x, y) is window point (x, y).
// (Under Wine a printed window lacks its frames and its buttons, which clip themselves
// away when a parent prints them.)
inline TBitmapPtr ScreenImage(HWND Wnd)
{
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    RECT R;
    GetWindowRect(Wnd, &R);
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(R.right - R.left, R.bottom - R.top);
    HDC Screen = GetDC(nullptr);
    BitBlt(Picture->Canvas()->Handle(), 0, 0, Picture->Width(), Picture->Height(), Screen, R.left, R.top, SRCCOPY);
    ReleaseDC(nullptr, Screen);
    return Picture;
}

// True when both pictures have the same size and the same pixels.
inline bool SamePixels(TBitmap* A, TBitmap* B)
{
    if (A->Width() != B->Width() || A->Height() != B->Height())
        return false;
    for (int Y = 0; Y < A->Height(); ++Y)
        for (int X = 0; X < A->Width(); ++X)
            if (A->Canvas()->Pixels(X, Y) != B->Canvas()->Pixels(X, Y))
                return false;
    return true;
}

// How many pixels of the rectangle pass the test.
inline int CountPixels(TBitmap* Picture, const TRect& R, const std::function<bool(TColor)>& Test)
{
    int Count = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            Count += Test(Picture->Canvas()->Pixels(X, Y)) ? 1 : 0;
    return Count;
}

// How many pixels of the rectangle have the colour.
inline int CountColor(TBitmap* Picture, const TRect& R, TColor Color)
{
    return CountPixels(Picture, R, [Color](TColor C) { return C == Color; });
}

// Where the dark pixels (text, glyphs) of a rectangle lie: their count, first row and
// leftmost and rightmost columns; -1 when none.
struct TInkBounds {
    int Count = 0;
    int Top = -1;
    int Left = -1;
    int Right = -1;
};
inline TInkBounds InkBoundsOf(TBitmap* Picture, const TRect& R)
{
    TInkBounds Ink;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X) {
            const TColor C = Picture->Canvas()->Pixels(X, Y);
            if ((C & 0xFF) >= 0x30 || ((C >> 8) & 0xFF) >= 0x30 || ((C >> 16) & 0xFF) >= 0x30)
                continue;
            ++Ink.Count;
            if (Ink.Top < 0)
                Ink.Top = Y;
            if (Ink.Left < 0 || X < Ink.Left)
                Ink.Left = X;
            Ink.Right = std::max(Ink.Right, X);
        }
    return Ink;
}

// Frees a component that a shown control links to, freed memory watched until the paints the
// free asked for are done: a control still using the freed component fails the test.
inline void FreeLinkedWhileShown(TComponent* Linked)
{
    TFreedMemoryWatch Watch;
    Linked->Free();
    PumpWhatWaits();
    PumpWhatWaits();
}

// An image list of Width x Height cells owned by Owner, one cell filled in each colour.
inline TImageList* ColouredImages(TComponent* Owner, int Width, int Height, std::initializer_list<TColor> Colours)
{
    auto* Images = New<TImageList>(Owner);
    Images->SetSize(Width, Height);
    for (const TColor Colour : Colours) {
        TBitmapPtr Cell(New<TBitmap>());
        Cell->SetPixelFormat(pf24bit);
        Cell->SetSize(Width, Height);
        Cell->Canvas()->Brush()->SetColor(Colour);
        Cell->Canvas()->FillRect({0, 0, Width, Height});
        Images->Add(Cell.get(), nullptr);
    }
    return Images;
}

// What a handler run at a control's press may do to it: disable it, or hide it.
inline void DisableOrHide(TControl* Control, bool Hides)
{
    if (Hides)
        Control->SetVisible(false);
    else
        Control->SetEnabled(false);
}

// The control enabled and shown again after a press that disabled or hid it, with the pointer
// away (resting on the control, it would show it hot), and the program's paints taken.
inline void BackAgainWithThePointerAway(TControl* Control)
{
    RestAway();
    Control->SetVisible(true);
    Control->SetEnabled(true);
    Pump();
}

// An 80 x 25 push button that counts its clicks: the form's next click, after a press that
// ended, must reach it.
struct TNextButton {
    TNextButton(TWinControl* Parent, int Left, int Top) : Button(Place<TButton>(Parent, Left, Top, 80, 25))
    {
        Button->OnClick = [this](TObject*) { ++Clicks; };
    }
    TNextButton(const TNextButton&) = delete;
    TNextButton& operator=(const TNextButton&) = delete;
    // Clicked by the real pointer; true when its click came.
    bool ClickedByThePointer()
    {
        const int Before = Clicks;
        ClickAt(Button->Handle(), {40, 12});
        return Clicks == Before + 1;
    }
    TButton* Button;
    int Clicks = 0;
};
