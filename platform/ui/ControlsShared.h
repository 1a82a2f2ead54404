// What the control sources share (Controls.cpp: lookups, TControl, canvases, the mouse;
// WinControl.cpp and WinControlMessages.cpp: TWinControl). Not for other units.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/ui/DCLayout.h"

class TControl;

namespace controls_detail {
// The windowless control that holds the mouse through its parent's window.
extern TControl* CaptureControl;
// The window whose press of a mouse button is being handled: its handlers, and the platform's
// own loop of a press, run meanwhile.
extern HWND PressedWindow;
// The name of the window property that binds a window to its control.
const char* ControlPropertyName();
bool InRange(uint32_t Value, uint32_t First, uint32_t Last);
// A mouse message of the client area; the wheel messages are not.
bool IsClientMouseMessage(uint32_t Msg);
[[noreturn]] void RaiseNoParent(const TControl* Control);
// What Wnd shows, painted into DC, is mirrored: Wnd is laid out right to left, DC is not.
bool PaintsMirroredInto(HWND Wnd, HDC DC);
}  // namespace controls_detail
