// What the screen shows of a control now, read without asking anything to paint: a look a
// control chose but never painted stays unseen here, and an old look left standing shows.
//
//   RestOn(Button, {5, 5});
//   EXPECT_TRUE(ShowsItsCurrentLook(Button));    // the hot look reached the screen
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/core/Colors.h"
#include "platform/core/Types.h"

class TControl;

// The colour the screen shows at a point of a control's client area, or of a window's.
TColor ShownPixel(TControl* Control, TPoint ClientPoint);
TColor ShownPixel(HWND Wnd, POINT ClientPoint);
// The control as the screen shows it, row by row: a windowed control with its frame, any
// other its bounds in its parent.
std::vector<uint32_t> ShownImage(TControl* Control);
// How many pixels of two pictures of one size differ.
int DifferingPixels(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B);
// True when the screen shows what the control paints when it is made to paint now, so its
// current look (hot, pressed, plain) has reached the screen. The control must lie in
// front, uncovered.
bool ShowsItsCurrentLook(TControl* Control);
