// The look of the skinned non-client scroll bars: both tracks, the arrows and the thumb
// in their normal, hot and pressed states, the disabled look of an inactive bar, the bar
// during a thumb drag and the corner box with its size grip. Each bar is composed in a
// bitmap of its own and copied to the window's DC at once.
#pragma once

#include <windows.h>

#include "platform/core/Types.h"

class TBitmap;
class TkSkinManager;
class TskScrollBar;
class TskScrollWnd;

// The bars ask the window for its background, whose answer may build the form's window
// image and so run the form's OnPaint: a handler that frees the control frees the bars with
// its subclass, and one that destroys the window or drops the skin takes them off. A paint
// that lost its bar that way answers BarGone (or false), and its caller touches neither the
// bar nor the subclass any more.
constexpr int BarGone = -1;

// One bar at R (window coordinates) with the pressed part drawn pressed and its margins
// switched on showing the background; 1 when drawn, 0 when not, BarGone.
int PaintScrollBar(TskScrollBar* Bar, HWND Handle, HDC DC, const TRect& R, int PressedPart);
// The box between two visible bars, with the skin's grip where a size grip belongs; false
// when the bars went.
bool PaintScrollCorner(TskScrollWnd* ScrollWnd, HWND Handle, HDC DC);
// The bar less its margins during a thumb drag: tracks and arrows plain, the thumb
// pressed at ThumbStart (window coordinates along the bar); false when the bar went.
bool PaintDraggedBar(TskScrollBar* Bar, HWND Handle, HDC DC, const TRect& R, int ThumbStart, int ThumbSize);
// The state cell of the image centred in Area of Bmp; nothing for an invalid image.
void PaintScrollGlyph(TBitmap* Bmp, int ImageIndex, int State, const TRect& Area, TkSkinManager* Manager);
