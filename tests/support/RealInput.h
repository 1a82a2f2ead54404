// Keys and clicks given through the system's input queue, as a person at the keyboard and
// the mouse gives them: they reach whichever window is in front and has the focus, the
// program's own or the test's.
//
//   BringToFront(Form->Handle());
//   ClickAt(Tree->Handle(), {20, 30});
//   PressKey(VK_F10, {VK_SHIFT});
//   PressAt(Splitter->Handle(), {2, 40});   // held while the test looks
//   ReleaseButton();
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/ui/Controls.h"

// Brings the top-level window of Wnd to the front, where the keyboard's input goes.
bool BringToFront(HWND Wnd);
// A point of a window's frame, from its top left corner (as the caption's buttons are
// placed), as a point of its client area, where the steps below take their points.
POINT FramePointToClient(HWND Wnd, POINT FramePoint);
// The pointer comes to rest at a point of a window's client area.
void MoveTo(HWND Wnd, POINT ClientPoint);
// The mouse moved to a point of a window's client area and its buttons pressed there.
void ClickAt(HWND Wnd, POINT ClientPoint);
void DoubleClickAt(HWND Wnd, POINT ClientPoint);
void RightClickAt(HWND Wnd, POINT ClientPoint);
// A button (the left one unless named) pressed at a point of a window's client area and
// held there.
void PressAt(HWND Wnd, POINT ClientPoint, TMouseButton Button = mbLeft);
// The held button let go where the pointer rests.
void ReleaseButton(TMouseButton Button = mbLeft);
// The left button pressed at From and the mouse moved, in a few steps, to To, where the
// button is let go after WhileHeld has run.
void DragAt(HWND Wnd, POINT From, POINT To, const std::function<void()>& WhileHeld);
// A key pressed and released, with the modifier keys of Held held down around it.
void PressKey(WORD Vk, std::initializer_list<WORD> Held = {});
// The keys that type Text on the keyboard's layout.
void TypeText(const std::string& Text);
