/*
 * Implements the focus-event log and the window re-creation helpers that the header declares.
 * TFocusEventLog replaces the control's OnEnter and OnExit with lambdas. Each lambda appends its
 * name to FLines and then calls the handler that was there before, and Take drains the lines.
 * RecreateWindow first settles the focus and pumps the queue, then throws away what was logged so
 * far, so it answers only with the events of the re-creation. The two change runners are built
 * from DropWindow and ShowAgain, in that order: the hidden control gets its new window only when
 * it is shown.
 */
#include "tests/support/WindowRecreation.h"

#include "platform/Application.h"
#include "platform/ui/Forms.h"
#include "tests/support/EventLines.h"

namespace {
// The posted messages of a focus change (a control's own "after" messages among them) are
// handled in the loop's turn.
void HandlePending()
{
    Application->ProcessMessages();
}

// Changes a control that has its window, then makes the window again; answers what Read then
// answers.
std::string ReadAfterChangeWithWindow(TWinControl* Control, const std::function<void(TWinControl*)>& Change,
                                      const std::function<std::string(TWinControl*)>& Read)
{
    Change(Control);
    DropWindow(Control);
    ShowAgain(Control);
    return Read(Control);
}
}  // namespace

TFocusEventLog::TFocusEventLog(TWinControl* Control)
    : FControl(Control), FSavedEnter(Control->OnEnter), FSavedExit(Control->OnExit)
{
    // The lambdas capture this, so they call into the log for as long as they stay installed. The
    // destructor puts the saved handlers back, so after the log is gone the control no longer
    // reaches it.
    Control->OnEnter = [this](TObject* Sender) {
        FLines.push_back("Enter");
        if (FSavedEnter)
            FSavedEnter(Sender);
    };
    Control->OnExit = [this](TObject* Sender) {
        FLines.push_back("Exit");
        if (FSavedExit)
            FSavedExit(Sender);
    };
}

TFocusEventLog::~TFocusEventLog()
{
    FControl->OnEnter = FSavedEnter;
    FControl->OnExit = FSavedExit;
}

TNotifyEvent TFocusEventLog::Noter(const std::string& Name)
{
    return [this, Name](TObject*) { FLines.push_back(Name); };
}

std::string TFocusEventLog::Take()
{
    return TakeEventLines(FLines);
}

std::string RecreateWindow(TWinControl* Control, bool Focused, TFocusEventLog& Log)
{
    if (Focused) {
        Control->SetFocus();
    } else if (TCustomForm* Form = GetParentForm(Control)) {
        Form->SetActiveControl(nullptr);
        ::SetFocus(Form->Handle());
    }
    HandlePending();
    // This discards the events of the focus change itself, such as the Enter logged when Focused
    // gives the control the focus. The answer then holds only what RecreateWnd and the messages
    // after it produced.
    Log.Take();
    Control->RecreateWnd();
    HandlePending();
    return Log.Take();
}

void DropWindow(TWinControl* Control)
{
    Control->SetVisible(false);
    Control->RecreateWnd();
}

void ShowAgain(TWinControl* Control)
{
    Control->SetVisible(true);
    Control->HandleNeeded();
    HandlePending();
}

TWindowlessChange ChangeWithAndWithoutWindow(const std::function<TWinControl*()>& Make,
                                             const std::function<void(TWinControl*)>& Change,
                                             const std::function<std::string(TWinControl*)>& Read)
{
    TWindowlessChange Result;
    // The first control keeps its window during Change. The second loses its window before the
    // change. Both then pass through one show and one window made again, so Read sees them after
    // the same path.
    Result.WithWindow = ReadAfterChangeWithWindow(Make(), Change, Read);
    TWinControl* Hidden = Make();
    DropWindow(Hidden);
    Change(Hidden);
    ShowAgain(Hidden);
    Result.WithoutWindow = Read(Hidden);
    return Result;
}

TWindowlessChange ChangeBeforeTheFirstWindow(const std::function<TWinControl*()>& Make,
                                             const std::function<void(TWinControl*)>& Change,
                                             const std::function<std::string(TWinControl*)>& Read)
{
    TWindowlessChange Result;
    TWinControl* Shown = Make();
    // The control is shown first so that it has a window when Change runs. Hidden, by contrast, is
    // changed before it ever had one.
    ShowAgain(Shown);
    Result.WithWindow = ReadAfterChangeWithWindow(Shown, Change, Read);
    TWinControl* Hidden = Make();
    Change(Hidden);
    ShowAgain(Hidden);
    Result.WithoutWindow = Read(Hidden);
    return Result;
}
