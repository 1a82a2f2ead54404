// What the program's floating windows (browser windows, tool windows) do alike: a task-bar
// button of their own, the "activated" notice to their controls, and the wheel passed to
// the control under the pointer.
#pragma once

#include "platform/ui/Controls.h"

// A window of its own on the task bar, not owned by the main window.
void GiveOwnTaskBarButton(TCreateParams& Params);
// OM_FormNotify of kind 1 (activated), code 0, to Form's direct controls.
void BroadcastFormActivated(TWinControl* Form);
// Passes the wheel message (a position in screen coordinates in LParam) to the program's
// control under that position, with Busy set meanwhile; false, with nothing done, while
// Busy is set (the message came back to the window) or when no control is there: the
// window then handles it itself.
bool ForwardWheel(TMessage& Message, bool& Busy);
