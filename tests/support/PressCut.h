// A handler run at a control's press (OnMouseDown, OnEnter, the first step or request of a
// repeating control, a drag's first question) may disable or hide the control, or its form
// (which may also be closed or minimised): the press ends there. The mouse is let go, nothing goes on while the button is held (no repeat, no
// drag), the release clicks nothing, the control shows no press once it is enabled and shown
// again, and the form's next click reaches another control.
//
//   for (const TPressCut Cut : AllPressCuts) {
//       SCOPED_TRACE(PressCutName(Cut));
//       Button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { CutPress(Button, Cut); };
//       DragAt(Form->Handle(), {12, 8}, {14, 8}, [&] {
//           HoldPastTheFirstRepeat();
//           EXPECT_FALSE(HoldsTheMouse(Button));
//       });
//       EXPECT_EQ(Clicks, 0);
//       UndoCut(Button);
//   }
#pragma once

#include <windows.h>

#include <span>

#include "platform/ui/Controls.h"

enum class TPressCut { Disabled, Hidden, Closed, Minimised };
inline constexpr TPressCut AllPressCuts[] = {TPressCut::Disabled, TPressCut::Hidden};
// A form is also closed (which hides it) or minimised.
inline constexpr TPressCut AllFormCuts[] = {TPressCut::Disabled, TPressCut::Hidden, TPressCut::Closed,
                                            TPressCut::Minimised};
// The cuts of a form, or of another control.
std::span<const TPressCut> PressCutsFor(bool CutsForm);
const char* PressCutName(TPressCut Cut);

// What the press's handler does to the control (Closed and Minimised: to a form).
void CutPress(TControl* Control, TPressCut Cut);
// The handler of the control's press that cuts it: OnMouseDown, or OnEnter as the press takes
// the focus. Cuts counts its calls.
enum class TCutBy { MouseDown, Enter };
void CutAtPress(TControl* Control, TPressCut Cut, TCutBy By, int& Cuts);
// The control enabled, shown and restored again, with no handler of CutAtPress left.
void UndoCut(TControl* Control);
// Whether the mouse is held for the control: by its own window, or by its parent's for a
// control without one.
bool HoldsTheMouse(TControl* Control);
// The button held, the program taking its messages, for longer than the pause before a held
// arrow's first repeat: what goes on while it is held has then shown itself.
void HoldPastTheFirstRepeat();
// The left button pressed at a point of the control's client area, held past the first repeat
// with the mouse expected free, and let go there.
void HoldOn(TWinControl* Control, POINT At);
// The held left button let go, with nothing handled meanwhile: from a handler run inside a
// control's own loop of the press, which must take the release itself.
void LetGoFromInsideThePress();
