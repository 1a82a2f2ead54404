// The parts of a window as the screen shows them, for a picture of the window: where its
// client area lies, and its system scroll bars. A print of the system's frame may leave the
// bars out (Wine's prints neither frame nor bars), and a painter of the frame that draws over
// the system's own leaves the box where two bars meet to be filled.
#pragma once

#include <windows.h>

// Where the client area lies in the window, left to right as the screen shows it: in a window
// laid out right to left the client's origin is its right edge.
RECT ClientAreaInWindow(HWND Wnd);
// Where the client area lies in a picture of the whole window drawn into DC: a DC laid out
// right to left counts places from the window's right edge, so a frame wider on one side (a
// scroll bar) shows the client on the other.
RECT ClientPlaceInPicture(HWND Wnd, HDC DC);
// The width of the rings of a caption window's frame, its raised edge included and a client
// edge left out: measured beside the client on the side that DC starts its places from (a
// mirrored window shows its vertical bar at its left, a DC laid out right to left starts at its
// right). A minimised window keeps its frame of the system's width, sizing or fixed.
int CaptionFrameWidth(HWND Wnd, HDC DC);
// The system's scroll bars of Wnd that show, at their places in DC (whose origin is the
// window's corner, as the screen shows it, whatever the DC's layout), as the system's
// scroll-bar control draws them with the window's scroll information, mirrored in a window
// laid out right to left; and the box where two bars meet, as the system's frame fills it.
void DrawSystemScrollBars(HWND Wnd, HDC DC);
// The system's scroll bar Kind (SB_HORZ or SB_VERT) of Wnd at Place in DC, window coordinates
// read left to right, as the system's scroll-bar control draws it with the window's scroll
// information, unmirrored.
void DrawSystemScrollBar(HWND Wnd, HDC DC, int Kind, const RECT& Place);
// The box where a horizontal and a vertical bar at these places meet (the vertical one on
// either side), as the system's frame fills it, into DC.
void FillBarsMeeting(HDC DC, const RECT& Horz, const RECT& Vert);
// The box where Wnd's two system scroll bars meet, when both show: the system leaves it to
// the frame's painter.
void FillSystemBarsMeeting(HWND Wnd, HDC DC);
// The line border and edges of a window without caption or sizing frame, into DC over the
// window's rectangle Frame (window coordinates), as the system's frame paint draws them on the
// screen: a static edge outermost, inside it the line border, in the window-frame colour or,
// around a client edge, in the face colour, and the sunken client edge innermost. A print of
// the system's frame under Wine draws none of them.
void DrawPlainFrame(HDC DC, RECT Frame, DWORD Style, DWORD ExStyle);
// The client edge of a system control that draws it with a theme of its own (the tree and
// list views; the version-6 edit and list box), into DC whose origin is the window's corner:
// the theme's frame over the outer band of an edge's width, as the control's frame paint lays
// it over the system's sunken edge on the screen. Nothing when the window has no theme. The
// frame is the theme's own in every state: a disabled version-6 edit shows the inner line of
// its ring in its disabled colour on the screen, which this frame does not tell (the other
// controls keep one ring in every state).
void DrawThemedClientEdge(HWND Wnd, HDC DC);
// Wnd's caption is drawn active: the window is active as the system counts it, or an MDI child
// is as its MDI client counts it (the active child of an active frame; its caption's look after
// a bare WM_NCACTIVATE is not told).
bool CaptionDrawnActive(HWND Wnd);
// A caption bar that the system drew through DC, laid out right to left (a mirrored window's
// frame on the screen, or a picture laid out as it), at Caption (DC's places; DC's origin is the
// window's corner), with the gradient that ends with the colours of an active or inactive
// caption: where the system's gradient lands a column toward the window's left edge in such a
// DC, the frame's column it covered is given back and the bar's first column (at its right),
// left bare, takes the gradient's first colour. Nothing in a DC laid out left to right, without
// gradient captions, or where the system draws the bar in its place.
void MendMirroredCaptionBar(HWND Wnd, HDC DC, const RECT& Caption, bool Active);
// The same over the caption bar of Wnd as the system's frame paint just drew it on the screen,
// Active or not.
void MendMirroredCaptionOnScreen(HWND Wnd, bool Active);
// The screen shows a window inside its window region only: the corners a skinned form's
// region cuts off show what lies beneath it (the MDI client, a lower MDI child). Picture
// holds the window's picture at its corner, Width wide. A mirrored window counts its region
// from its right edge, and a picture laid out right to left mirrors a clip given to it: the
// region is flipped when exactly one of the two is so.
void ClipToWindowRegion(HWND Wnd, HDC Picture, int Width);
// Wnd's window region as a new region the caller deletes, flipped within Width when Flip;
// null when the window has none.
HRGN CopyWindowRegion(HWND Wnd, bool Flip, int Width);
// A window whose own print (WM_PRINT with PRF_NONCLIENT) draws the frame the screen shows
// answers this registered message with nonzero: a control of the toolkit with
// ToolkitDrawsFrame, and a subclass that paints the window's frame itself (a skin's, on a
// system window or in front of a toolkit control's procedure) with SubclassDrawsFrame. The
// system's print of a frame is not such a print under Wine (PrintWindowWithFrame,
// Controls.h), and the toolkit's drawing of a frame (DrawFrameAt) is not a subclass's frame.
UINT PrintsOwnFrameMessage();
enum : LRESULT { ToolkitDrawsFrame = 1, SubclassDrawsFrame = 2 };
// Wnd answers PrintsOwnFrameMessage with nonzero.
bool PrintsOwnFrame(HWND Wnd);
// Wnd answers PrintsOwnFrameMessage with SubclassDrawsFrame.
bool FrameDrawnBySubclass(HWND Wnd);
