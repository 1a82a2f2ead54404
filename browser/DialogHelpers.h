// How the user interface asks and warns: a centred modal message dialog, the delete
// confirmation shown before an object goes, and the error box for refused or invalid
// input. All of them go through the dialog service, so tests answer them.
//
//   ErrorBox("Some items can not be deleted!", "Error", {mbOK});
//
// The delete confirmation reaches everyone through the object framework's ConfirmDelete
// (tarnobject/TarnHooks.h), once InitBrowser has installed the browser's service.
#pragma once

#include <string>

#include "platform/stdctrls/Dialogs.h"

class TTarnObject;

// Shows the message dialog of the type (icon and caption by type: "Warning", "Error",
// "Information", "Confirm") centred on the screen and answers its modal result. The
// caption always follows the type; Title is accepted for the callers that name one.
int ShowMessageDialog(const std::string& Title, const std::string& Msg, TMsgDlgType DlgType, int HelpCtx,
                      TMsgDlgButtons Buttons);

// With the information beep, asks "Confirm delete" and Obj's display name on the next
// line, Yes or No; True only for Yes. A nil object answers False without a sound.
bool ConfirmDeleteDialog(TTarnObject* Obj);

// The error beep, then the error dialog with Msg and Buttons; answers its modal result.
int ErrorBox(const std::string& Msg, const std::string& Title, TMsgDlgButtons Buttons);
