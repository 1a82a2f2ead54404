/*
 * Helpers for floating windows: a task-bar button at window creation, an activation broadcast, and
 * wheel forwarding guarded against re-entry.
 */
#include "browser/ToolWindows.h"

#include <windows.h>

#include "platform/core/CounterGuard.h"
#include "tarnobject/core/SConstants.h"

void GiveOwnTaskBarButton(TCreateParams& Params)
{
    Params.ExStyle |= WS_EX_APPWINDOW;
    Params.WndParent = GetDesktopWindow();
}

void BroadcastFormActivated(TWinControl* Form)
{
    TCmdMessage Message;
    ClearCmdMessage(Message);
    Message.Msg = OM_FormNotify;
    Message.Kind = 1;
    Message.Code = 0;
    Form->Broadcast(Message);
}

bool ForwardWheel(TMessage& Message, bool& Busy)
{
    if (Busy)
        return false;
    const TPoint Pos = TWMMouseWheel{Message}.Pos();
    TWinControl* Found = FindKitWindow(Pos);
    if (!Found)
        return false;
    // Busy stays set while the found control handles the message, so a message routed back returns
    // false instead of looping.
    const TFlagGuard Forwarding(Busy);
    Found->Perform(Message);
    return true;
}
