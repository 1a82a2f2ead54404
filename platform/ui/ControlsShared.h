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
// DC is laid out right to left: its places count from its right edge.
bool IsLaidOutRightToLeft(HDC DC);
// What Wnd shows, painted into DC, is mirrored: Wnd is laid out right to left, DC is not.
bool PaintsMirroredInto(HWND Wnd, HDC DC);
// Paint draws Place of DC on a picture of its own, whose origin is the place's corner and which
// holds what lies there first, for a control that lets it show through; the picture then goes
// back to its place. A system control may clip its drawing to its client rectangle taken as
// device coordinates (Wine's button does), so a DC whose origin was moved to the place would
// cut it off. A Mirrored picture is laid out right to left, as the screen of a window laid out
// so shows it.
void PaintOnOwnPicture(HDC DC, const RECT& Place, bool Mirrored, const std::function<void(HDC)>& Paint);
}  // namespace controls_detail
