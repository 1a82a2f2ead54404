// The standard edit actions: cut, copy, paste, select all and delete, for whatever control
// has the focus. They need no handlers: linked to a menu item or a button, each works on
// the focused edit by itself (its selection and the clipboard), and a control that knows
// them takes them through its ExecuteAction and UpdateAction (the data tree does). With no
// control to take it, an edit action is disabled.
//
//   auto* Copy = New<TEditCopy>(Form);
//   Copy->SetActionList(List);
//   Copy->SetCaption("&Copy");
//   CopyItem->SetAction(Copy);
#pragma once

#include "platform/stdctrls/ActnList.h"

class TCustomEdit;

class TEditAction : public TAction {
    TARN_CLASS(TEditAction, TAction)
public:
    using TAction::TAction;

    // A focused edit.
    bool HandlesTarget(TObject* Target) override;
    // Disabled when neither a handler nor the focused control answered.
    bool Update() override;

protected:
    static TCustomEdit* EditOf(TObject* Target);
};

// Enabled while the edit has a selection and may be changed.
class TEditCut : public TEditAction {
    TARN_CLASS(TEditCut, TEditAction)
public:
    using TEditAction::TEditAction;
    void ExecuteTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
};

// Enabled while the edit has a selection.
class TEditCopy : public TEditAction {
    TARN_CLASS(TEditCopy, TEditAction)
public:
    using TEditAction::TEditAction;
    void ExecuteTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
};

// Enabled while the clipboard holds text and the edit may be changed.
class TEditPaste : public TEditAction {
    TARN_CLASS(TEditPaste, TEditAction)
public:
    using TEditAction::TEditAction;
    void ExecuteTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
};

// Enabled while the edit holds text.
class TEditSelectAll : public TEditAction {
    TARN_CLASS(TEditSelectAll, TEditAction)
public:
    using TEditAction::TEditAction;
    void ExecuteTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
};

// Removes the selection; enabled while the edit has one and may be changed.
class TEditDelete : public TEditAction {
    TARN_CLASS(TEditDelete, TEditAction)
public:
    using TEditAction::TEditAction;
    void ExecuteTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
};
