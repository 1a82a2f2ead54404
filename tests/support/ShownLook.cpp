/*
 * Reads back what the screen shows for a control or for a point of a window, so tests can compare
 * looks pixel by pixel. ScreenRectOf finds the area, ScreenPixels copies it from the screen, and
 * RepaintNow forces a fresh paint, so that ShowsItsCurrentLook can compare what is shown with what
 * is painted anew.
 */
#include "tests/support/ShownLook.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/ui/Controls.h"
#include "tests/support/MessagePump.h"

namespace {

// The control's place on the screen: a windowed control's window, frame included; any
// other's bounds in its parent's client area.
RECT ScreenRectOf(TControl* Control)
{
    RECT R{};
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
        GetWindowRect(Windowed->Handle(), &R);
        return R;
    }
    const TRect Place = Control->ClientToScreenRect(Control->ClientRect());
    return {Place.Left, Place.Top, Place.Right, Place.Bottom};
}

std::vector<uint32_t> ScreenPixels(const RECT& R)
{
    const int W = R.right - R.left;
    const int H = R.bottom - R.top;
    std::vector<uint32_t> Pixels(static_cast<size_t>(W > 0 && H > 0 ? W * H : 0));
    if (Pixels.empty())
        return Pixels;
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth = W;
    // A negative height makes the bitmap top-down, so index Y * W + X is column X of row Y from
    // the top; at 32 bits a pixel, rows carry no padding.
    Info.bmiHeader.biHeight = -H;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    // Under Wine a window's paint reaches the screen when its thread next waits for
    // messages; a wait that ends at once carries it there without taking any message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    HDC Screen = GetDC(nullptr);
    HDC Memory = CreateCompatibleDC(Screen);
    HBITMAP Image = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(Memory, Image);
    BitBlt(Memory, 0, 0, W, H, Screen, R.left, R.top, SRCCOPY);
    GdiFlush();
    const auto* Row = static_cast<const uint32_t*>(Bits);
    for (size_t I = 0; I < Pixels.size(); ++I) {
        const uint32_t P = Row[I];
        // The bitmap holds blue in the low byte and red in bits 16 to 23. The two swap places and
        // the top byte is dropped, so a shown pure red, 0x00FF0000 in the bitmap, comes out as
        // 0x000000FF.
        Pixels[I] = ((P & 0xFF) << 16) | (P & 0xFF00) | ((P >> 16) & 0xFF);
    }
    SelectObject(Memory, Old);
    DeleteObject(Image);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);
    return Pixels;
}

void RepaintNow(TControl* Control)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
        RedrawWindow(Windowed->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    } else if (TWinControl* Parent = Control->Parent()) {
        // A control without a window is repainted through its bounds in its parent's window; a
        // control with no parent only has the waiting messages pumped.
        const TRect Bounds = Control->BoundsRect();
        const RECT R{Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom};
        RedrawWindow(Parent->Handle(), &R, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    PumpWhatWaits();
}

}  // namespace

TColor ShownPixel(TControl* Control, TPoint ClientPoint)
{
    const TPoint At = Control->ClientToScreen(ClientPoint);
    // The desktop window's client area starts at the screen's origin, so the screen point passes
    // through unchanged.
    return ShownPixel(GetDesktopWindow(), {At.X, At.Y});
}

TColor ShownPixel(HWND Wnd, POINT ClientPoint)
{
    POINT At = ClientPoint;
    ClientToScreen(Wnd, &At);
    const std::vector<uint32_t> Pixel = ScreenPixels({At.x, At.y, At.x + 1, At.y + 1});
    return Pixel.empty() ? 0 : static_cast<TColor>(Pixel[0]);
}

std::vector<uint32_t> ShownImage(TControl* Control)
{
    return ScreenPixels(ScreenRectOf(Control));
}

bool ShowsItsCurrentLook(TControl* Control)
{
    // True when a fresh paint changes no pixel, that is, when the screen already shows what the
    // control paints now.
    const std::vector<uint32_t> Shown = ShownImage(Control);
    RepaintNow(Control);
    return ShownImage(Control) == Shown;
}

int DifferingPixels(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B)
{
    // Images of different sizes fail the test, but they are still compared over the shorter
    // length.
    EXPECT_EQ(A.size(), B.size());
    int Count = 0;
    for (size_t I = 0; I < A.size() && I < B.size(); ++I)
        Count += A[I] != B[I] ? 1 : 0;
    return Count;
}
