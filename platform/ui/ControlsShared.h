// What the control sources share (Controls.cpp: lookups, TControl, canvases, the mouse;
// WinControl.cpp and WinControlMessages.cpp: TWinControl). Not for other units.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

class TControl;

namespace controls_detail {
// The windowless control that holds the mouse through its parent's window.
extern TControl* CaptureControl;
// The name of the window property that binds a window to its control.
const char* ControlPropertyName();
bool InRange(uint32_t Value, uint32_t First, uint32_t Last);
// A mouse message of the client area; the wheel messages are not.
bool IsClientMouseMessage(uint32_t Msg);
[[noreturn]] void RaiseNoParent(const TControl* Control);
// What Wnd shows, painted into DC, is mirrored: Wnd is laid out right to left, DC is not.
bool PaintsMirroredInto(HWND Wnd, HDC DC);
// Paint draws as on the screen of a window laid out right to left: on a mirrored picture of
// the place (Left, Top, Width, Height) of DC, which then goes back to DC as the screen shows it.
void PaintMirrored(HDC DC, int Left, int Top, int Width, int Height, const std::function<void(HDC)>& Paint);
}  // namespace controls_detail
