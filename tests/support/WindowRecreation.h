// A control's window made again, with the focus in it or not, and changes made while the
// control has no window; with what the control told meanwhile. A control's test checks that
// its state survives and that its enter and exit events pair up.
//
//   TFocusEventLog Log(Control);
//   Control->OnAfterEnter = Log.Noter("AfterEnter");
//   EXPECT_EQ(RecreateWindow(Control, true, Log), "");   // the focus never left
//
//   const TWindowlessChange Run = ChangeWithAndWithoutWindow(Make, Change, Read);
//   EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

// Records a control's OnEnter and OnExit while it lives, and whatever else the test hooks
// with a noter; the handlers already set still run.
class TFocusEventLog {
public:
    explicit TFocusEventLog(TWinControl* Control);
    ~TFocusEventLog();
    TFocusEventLog(const TFocusEventLog&) = delete;
    TFocusEventLog& operator=(const TFocusEventLog&) = delete;

    // A handler that writes Name to the log.
    TNotifyEvent Noter(const std::string& Name);
    // The names since the last call, joined by "; ".
    std::string Take();

private:
    TWinControl* FControl;
    TNotifyEvent FSavedEnter;
    TNotifyEvent FSavedExit;
    std::vector<std::string> FLines;
};

// Gives the control the focus (Focused) or takes it away (to the form), then makes the
// control's window again and handles the messages that follow, the posted ones included;
// answers the events logged by the re-creation alone.
std::string RecreateWindow(TWinControl* Control, bool Focused, TFocusEventLog& Log);

// Takes the control's window away as a hidden control's re-creation does: the next window
// is made only once the control shows again.
void DropWindow(TWinControl* Control);
// Shows the control again, which makes its window, and handles the messages that follow.
void ShowAgain(TWinControl* Control);

// What Read answered after Change was made to a control with its window, and to another,
// made alike, without one. Both controls then pass through a re-creation of their window,
// so that the two answers differ only by the window's absence during the change.
struct TWindowlessChange {
    std::string WithWindow;
    std::string WithoutWindow;
};
TWindowlessChange ChangeWithAndWithoutWindow(const std::function<TWinControl*()>& Make,
                                             const std::function<void(TWinControl*)>& Change,
                                             const std::function<std::string(TWinControl*)>& Read);

// The same for a control that never had a window before the change: Make answers a hidden
// control without one. The first control is shown before the change and passes through a
// re-creation of its window after it; the second is changed first and then shown.
TWindowlessChange ChangeBeforeTheFirstWindow(const std::function<TWinControl*()>& Make,
                                             const std::function<void(TWinControl*)>& Change,
                                             const std::function<std::string(TWinControl*)>& Read);
