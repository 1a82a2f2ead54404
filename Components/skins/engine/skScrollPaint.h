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

// One bar at R (window coordinates) with the pressed part drawn pressed and its margins
// switched on showing the background; 1 when drawn.
int PaintScrollBar(TskScrollBar* Bar, HWND Handle, HDC DC, const TRect& R, int PressedPart);
// The box between two visible bars, with the skin's grip where a size grip belongs.
void PaintScrollCorner(TskScrollWnd* ScrollWnd, HWND Handle, HDC DC);
// The bar less its margins during a thumb drag: tracks and arrows plain, the thumb
// pressed at ThumbStart (window coordinates along the bar).
void PaintDraggedBar(TskScrollBar* Bar, HWND Handle, HDC DC, const TRect& R, int ThumbStart, int ThumbSize);
// The state cell of the image centred in Area of Bmp; nothing for an invalid image.
void PaintScrollGlyph(TBitmap* Bmp, int ImageIndex, int State, const TRect& Area, TkSkinManager* Manager);
