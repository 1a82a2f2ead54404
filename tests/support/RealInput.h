// Keys and clicks given through the system's input queue, as a person at the keyboard and
// the mouse gives them: they reach whichever window is in front and has the focus, the
// program's own or the test's.
//
//   BringToFront(Form->Handle());
//   ClickAt(Tree->Handle(), {20, 30});
//   PressKey(VK_F10, {VK_SHIFT});
//
// The pointer as the program's loop meets it: the platform learns which control lies under
// the pointer only in its idle step, and tells that control, and each parent whose edge the
// pointer crossed (CM_MOUSEENTER, CM_MOUSELEAVE); a wheel notch goes to the window with the focus, and on through the form.
//
//   RestOn(Button, {5, 5});                       // the button hears that the pointer came
//   RestAway();                                   // ... and that it went
//   WheelAt(Edit->Handle(), {4, 4}, -1);          // one notch towards the user
//   IdleUntil([&] { return Tip->Visible(); });   // the hint's pause, by the program's clock
//   PressAt(Splitter->Handle(), {2, 40});        // held while the test looks
//   ReleaseButton();
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/Controls.h"

// The system's input queue, which every step below hands its input to. A test of the steps
// themselves puts one of its own in place (SetInputQueue) to see what they do when the
// system refuses input.
class TInputQueue {
public:
    virtual ~TInputQueue() = default;
    // Hands Inputs over in one go; answers how many the system took (SendInput's answer).
    virtual UINT Take(std::vector<INPUT>& Inputs);
};
// Installs Queue (not owned); nullptr gives the system's back.
void SetInputQueue(TInputQueue* Queue);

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
// The left button pressed and held at a point of a window's client area, as no second half of a
// double click: a click in Elsewhere first, the window brought to the front and the pointer
// come to rest on the point. False when the window could not come to the front.
bool FirstPressAt(HWND Wnd, POINT ClientPoint, HWND Elsewhere);
// The held button let go where the pointer rests.
void ReleaseButton(TMouseButton Button = mbLeft);
// The left button pressed at From and the mouse moved, in a few steps, to To, where the
// button is let go after WhileHeld has run.
void DragAt(HWND Wnd, POINT From, POINT To, const std::function<void()>& WhileHeld);
// The left button pressed at a screen point and moved through Path, one screen point after
// another, by a hand of its own (a second thread), as a person drags; let go at the last point.
// A loop of the system's that the press starts on this thread (sizing, a plain scroll bar's
// tracking) takes the moves and the release while this thread waits. When given, Step runs on
// this thread from a timer once the pointer reached Path[StepAt], before the hand moves on; a
// loop that serves no timer (a plain caption button's) runs it only after the release.
void DragAlongFromAnotherThread(POINT From, const std::vector<POINT>& Path, size_t StepAt = 0,
                                const std::function<void()>& Step = {});
// As DragAt, with the pointer's way fixed on the screen at the start: a handler of the press
// may take the window away (minimise it), and the pointer goes on as the user's would.
void DragOnScreen(HWND Wnd, POINT From, POINT To, const std::function<void()>& WhileHeld);
// A key pressed and released, with the modifier keys of Held held down around it.
void PressKey(WORD Vk, std::initializer_list<WORD> Held = {});
// The keys that type Text on the keyboard's layout.
void TypeText(const std::string& Text);

// The program takes what came: its messages, then the platform's idle step (the control
// under the pointer hears that the pointer came or went; hints start their pause), then
// the paints and messages that step caused.
void TakeThePointer();
// Runs the program's loop with its idle step until Done answers true; answers Done's last
// answer. LimitMs only bounds a test that would otherwise hang.
bool IdleUntil(const std::function<bool()>& Done, uint32_t LimitMs = 15000);
// The pointer comes to rest at a point of a window's client area, and the program takes it.
void RestAt(HWND Wnd, POINT ClientPoint);
// The same at a point of a control's client area; a control without a window of its own
// is reached through its parent's.
void RestOn(TControl* Control, TPoint ClientPoint);
// The pointer moved as a hand moves it, from one point of a window's client area to
// another in steps of a few pixels, each taken by the program with its idle step.
void SlideFromTo(HWND Wnd, POINT From, POINT To);
// The pointer leaves a control for the gap just to its right, inside its parent (which
// must leave room there), and the program takes it.
void RestBeside(TControl* Control);
// The pointer leaves every window of this program: it comes to rest at a point of the
// screen that none of them covers, and the program takes it.
void RestAway();
// Wheel notches turned (Notches above 0 away from the user, below 0 towards the user),
// each its own message, with the pointer at rest at a point of a window's client area and
// the modifier keys of Held held down; the program takes them. The notches go to the
// window with the focus, as the system sends them.
void WheelAt(HWND Wnd, POINT ClientPoint, int Notches, std::initializer_list<WORD> Held = {});
// The same with the horizontal wheel (tilted; above 0 to the right).
void HorizontalWheelAt(HWND Wnd, POINT ClientPoint, int Notches, std::initializer_list<WORD> Held = {});

// The ways a person closes a menu that a held press opened.
enum class TMenuClose {
    ReleasedThenEscape,          // the button let go over the menu, then Escape
    EscapeWhileHeld,             // Escape with the button still held, then the button let go
    ReleasedThenClickElsewhere,  // the button let go, then a click outside the menu
};
inline constexpr TMenuClose AllMenuCloses[] = {TMenuClose::ReleasedThenEscape, TMenuClose::EscapeWhileHeld,
                                               TMenuClose::ReleasedThenClickElsewhere};
const char* MenuCloseName(TMenuClose Way);
// The left button pressed at a point of a window's client area where a press opens a menu,
// and the menu closed by Way from inside its own loop (a click elsewhere lands at the screen
// point Elsewhere); then the program takes what came, idle step included. Answers whether
// the menu showed.
bool PressOpeningAMenuClosedBy(TMenuClose Way, HWND Wnd, POINT ClientPoint, POINT Elsewhere);
