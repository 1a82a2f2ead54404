// The base of the program's main window. It is the window to which the object framework
// sends its object messages, and its 100 ms status timer delivers the real-time changes
// that the status list collected, on the main thread.
#pragma once

#include "platform/ui/Forms.h"

class TTimer;

class TBasicTarnAppForm : public TForm {
    TARN_CLASS(TBasicTarnAppForm, TForm)
public:
    // Switches the status delivery to StatusTimer and makes this form's window the target
    // of every object message.
    explicit TBasicTarnAppForm(TComponent* AOwner);
    // Stops the delivery for good: AppClosing is set.
    ~TBasicTarnAppForm() override;

    // One delivery pass while changes are pending and the program is not closing.
    void StatusTimerTimer(TObject* Sender);

    TTimer* StatusTimer;

protected:
    // Object messages go to the notification hub only; the form's own handling never
    // sees them.
    void WndProc(TMessage& Message) override;

private:
    HWND FNotifyHandle = nullptr;
};
