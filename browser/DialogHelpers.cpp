/*
 * Each helper ends in the toolkit's message dialog: ShowMessageDialog owns the form for the length
 * of its modal run, and the confirm and error helpers first beep through the dialog service, then
 * hand it their text and buttons.
 */
#include "browser/DialogHelpers.h"

#include <memory>

#include "Components/skins/engine/kSkinSystem.h"
#include "platform/DialogService.h"
#include "tarnobject/TarnObject.h"

int ShowMessageDialog(const std::string& /*Title*/, const std::string& Msg, TMsgDlgType DlgType, int HelpCtx,
                      TMsgDlgButtons Buttons)
{
    // The deleter frees the form when the call returns, after ShowModal has given its answer.
    std::unique_ptr<TForm, TObjectDeleter> Dialog(CreateMsgDialog(Msg, DlgType, Buttons));
    As<TMessageForm>(Dialog.get())->SetHelpContext(HelpCtx);
    Dialog->SetPosition(poScreenCenter);
    return Dialog->ShowModal();
}

bool ConfirmDeleteDialog(TTarnObject* Obj)
{
    if (!Obj)
        return false;
    DialogService().Beep(MB_ICONASTERISK);
    return ShowMessageDialog("", "Confirm delete\r" + Obj->GetDisplayName(), mtConfirmation, 0, {mbYes, mbNo}) ==
           mrYes;
}

int ErrorBox(const std::string& Msg, const std::string& Title, TMsgDlgButtons Buttons)
{
    DialogService().Beep(MB_ICONHAND);
    return ShowMessageDialog(Title, Msg, mtError, 0, Buttons);
}
