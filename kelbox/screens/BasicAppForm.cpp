#include "kelbox/screens/BasicAppForm.h"

#include "platform/Timer.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"

TBasicTarnAppForm::TBasicTarnAppForm(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("BasicTarnAppForm");
    SetClientSize(643, 341);
    Font()->SetName("Tahoma");
    Font()->SetSize(8);
    StatusTimer = New<TTimer>(this);
    StatusTimer->SetInterval(100);
    StatusTimer->OnTimer = [this](TObject* Sender) { StatusTimerTimer(Sender); };

    TimerDelivery = true;
    CreateStatusList();
    FNotifyHandle = Handle();
    SetNotifyWindow(FNotifyHandle);
}

TBasicTarnAppForm::~TBasicTarnAppForm()
{
    StatusTimer->SetEnabled(false);
    AppClosing = true;
    // The window goes with the form and its handle may be reused: no object message may
    // reach whatever window gets it next.
    if (NotifyWnd == FNotifyHandle)
        SetNotifyWindow(nullptr);
}

void TBasicTarnAppForm::StatusTimerTimer(TObject*)
{
    DeliverPendingStatus();
}

void TBasicTarnAppForm::WndProc(TMessage& Message)
{
    if (IsNotifyWindowMessage(Message.Msg))
        HandleObjMessage(Message);
    else
        inherited::WndProc(Message);
}
