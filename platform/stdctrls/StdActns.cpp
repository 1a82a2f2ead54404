/*
 * Gives the standard edit actions their target and their work. A target is accepted only when it
 * is a TCustomEdit that has the focus. UpdateTarget sets Enabled from that edit's selection,
 * ReadOnly, text or the clipboard. ExecuteTarget makes the matching clipboard or selection call on
 * the same edit.
 */
#include "platform/stdctrls/StdActns.h"

#include <windows.h>

#include "platform/stdctrls/StdCtrls.h"

namespace {

bool HasSelection(TCustomEdit* Edit)
{
    return Edit->SelLength() > 0;
}

}

TCustomEdit* TEditAction::EditOf(TObject* Target)
{
    return dynamic_cast<TCustomEdit*>(Target);
}

bool TEditAction::HandlesTarget(TObject* Target)
{
    TCustomEdit* Edit = EditOf(Target);
    return Edit && Edit->Focused();
}

bool TEditAction::Update()
{
    // When the base update found no handler and no target that answered, the action is disabled,
    // so a menu item or button linked to it greys out.
    if (inherited::Update())
        return true;
    SetEnabled(false);
    return false;
}

void TEditCut::ExecuteTarget(TObject* Target)
{
    EditOf(Target)->CutToClipboard();
}

void TEditCut::UpdateTarget(TObject* Target)
{
    TCustomEdit* Edit = EditOf(Target);
    SetEnabled(HasSelection(Edit) && !Edit->ReadOnly());
}

void TEditCopy::ExecuteTarget(TObject* Target)
{
    EditOf(Target)->CopyToClipboard();
}

void TEditCopy::UpdateTarget(TObject* Target)
{
    SetEnabled(HasSelection(EditOf(Target)));
}

void TEditPaste::ExecuteTarget(TObject* Target)
{
    EditOf(Target)->PasteFromClipboard();
}

void TEditPaste::UpdateTarget(TObject* Target)
{
    SetEnabled(!EditOf(Target)->ReadOnly() && IsClipboardFormatAvailable(CF_TEXT));
}

void TEditSelectAll::ExecuteTarget(TObject* Target)
{
    EditOf(Target)->SelectAll();
}

void TEditSelectAll::UpdateTarget(TObject* Target)
{
    // Select all is offered for any text that is not empty, even when all of it is already
    // selected.
    SetEnabled(!EditOf(Target)->Text().empty());
}

void TEditDelete::ExecuteTarget(TObject* Target)
{
    EditOf(Target)->ClearSelection();
}

void TEditDelete::UpdateTarget(TObject* Target)
{
    TCustomEdit* Edit = EditOf(Target);
    SetEnabled(HasSelection(Edit) && !Edit->ReadOnly());
}
