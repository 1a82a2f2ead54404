// Actions: one command with its caption, state and shortcut, shared by the menu items and
// buttons linked to it, and the action lists that hold them.
//
// A client (menu item, button, check box, tool or speed button) linked to an action with
// SetAction shows the action's caption, enabled state, checked state, hint and visibility,
// follows their later changes, and runs the action when clicked:
//
//   auto* List = New<TActionList>(Form);
//   auto* Save = New<TAction>(Form);
//   Save->SetActionList(List);
//   Save->SetCaption("Save");
//   Save->OnExecute = [](TObject*) { ... };
//   Save->OnUpdate = [](TObject* Sender) { static_cast<TAction*>(Sender)->SetEnabled(...); };
//   SaveItem->SetAction(Save);
//   SaveButton->SetAction(Save);
//
// An action without an OnExecute (or OnUpdate) handler goes to the focused control, which
// may take it (TControl::ExecuteAction, UpdateAction) or be a control the action works on
// by itself (HandlesTarget); the standard edit actions (StdActns.h) work that way.
//
// The actions of every list are updated when the application is idle; Update does it at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/stdctrls/Menus.h"
#include "platform/ui/Controls.h"

class TCustomImageList;
class TCustomActionList;

// What a client keeps to follow its action. A property of the client counts as linked
// while it still shows the action's value: a client that changed a property itself keeps
// its own value when the action's changes.
class TActionLink {
public:
    virtual ~TActionLink();

    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* Value);
    // Runs the action with Target as the component that started it.
    bool Execute(TComponent* Target = nullptr);
    bool Update();

    virtual bool IsCaptionLinked() const { return FAction != nullptr; }
    virtual bool IsCheckedLinked() const { return FAction != nullptr; }
    virtual bool IsEnabledLinked() const { return FAction != nullptr; }
    virtual bool IsHintLinked() const { return FAction != nullptr; }
    virtual bool IsImageIndexLinked() const { return FAction != nullptr; }
    virtual bool IsShortCutLinked() const { return FAction != nullptr; }
    virtual bool IsVisibleLinked() const { return FAction != nullptr; }

    virtual void SetCaption(const std::string&) {}
    virtual void SetChecked(bool) {}
    virtual void SetEnabled(bool) {}
    virtual void SetHint(const std::string&) {}
    virtual void SetImageIndex(int) {}
    virtual void SetShortCut(TShortCut) {}
    virtual void SetVisible(bool) {}

protected:
    friend class TBasicAction;

    TBasicAction* FAction = nullptr;
};

// A link whose client is a control: caption, enabled state, hint and visibility.
class TControlActionLink : public TActionLink {
public:
    explicit TControlActionLink(TControl* Client) : FClient(Client) {}

    bool IsCaptionLinked() const override;
    bool IsEnabledLinked() const override;
    bool IsHintLinked() const override;
    bool IsVisibleLinked() const override;
    void SetCaption(const std::string& Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const std::string& Value) override;
    void SetVisible(bool Value) override;

protected:
    TControl* FClient;
};

class TBasicAction : public TComponent {
    TARN_CLASS(TBasicAction, TComponent)
public:
    explicit TBasicAction(TComponent* AOwner);
    ~TBasicAction() override;

    // Fires OnExecute; without a handler the focused control may run the action.
    // False when nothing handled it.
    virtual bool Execute();
    // Fires OnUpdate; without a handler the focused control may answer for the action.
    // False when nobody answered.
    virtual bool Update();
    // A standard action works on a kind of control by itself: Target is one it works on,
    // runs it on Target, sets its state from Target. The base works on none.
    virtual bool HandlesTarget(TObject*) { return false; }
    virtual void ExecuteTarget(TObject*) {}
    virtual void UpdateTarget(TObject*) {}
    // The component whose click started the running Execute.
    TComponent* ActionComponent() const { return FActionComponent; }
    void SetActionComponent(TComponent* Value) { FActionComponent = Value; }

    void RegisterChanges(TActionLink* Link);
    void UnRegisterChanges(TActionLink* Link);

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;
    TNotifyEvent OnChange;

protected:
    // Fires OnChange; the linked clients heard of each property through their links.
    virtual void Change();
    void Notification(TComponent* AComponent, TOperation Operation) override;

    std::vector<TActionLink*> FClients;

private:
    // The focused control executes or updates the action (its own ExecuteAction or
    // UpdateAction, else the action's ExecuteTarget or UpdateTarget when it handles the
    // control); false when nothing did.
    bool OnFocusedControl(bool (TControl::*ByControl)(TBasicAction*), void (TBasicAction::*ByAction)(TObject*));

    TComponent* FActionComponent = nullptr;
};

// An action that belongs to an action list.
class TContainedAction : public TBasicAction {
    TARN_CLASS(TContainedAction, TBasicAction)
public:
    using TBasicAction::TBasicAction;
    ~TContainedAction() override;

    TCustomActionList* ActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* Value);
    int Index() const;
    const std::string& Category() const { return FCategory; }
    void SetCategory(const std::string& Value) { FCategory = Value; }

    // The list's OnExecute first; OnExecute when the list left it.
    bool Execute() override;
    // The list's OnUpdate first; OnUpdate when the list left it.
    bool Update() override;

private:
    friend class TCustomActionList;
    TCustomActionList* FActionList = nullptr;
    std::string FCategory;
};

class TCustomAction : public TContainedAction {
    TARN_CLASS(TCustomAction, TContainedAction)
public:
    explicit TCustomAction(TComponent* AOwner);

    // A disabled action does not run; an auto-check action toggles Checked first.
    bool Execute() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // A checked action of a group (GroupIndex above 0) unchecks the others of its list's group.
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

private:
    std::string FCaption;
    bool FChecked = false;
    int FGroupIndex = 0;
    bool FAutoCheck = false;
    bool FEnabled = true;
    std::string FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = scNone;
    bool FVisible = true;
};

class TAction : public TCustomAction {
    TARN_CLASS(TAction, TCustomAction)
public:
    using TCustomAction::TCustomAction;
};

enum TActionListState : uint8_t { asNormal, asSuspended, asSuspendedEnabled };

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TCustomActionList : public TComponent {
    TARN_CLASS(TCustomActionList, TComponent)
public:
    explicit TCustomActionList(TComponent* AOwner);
    ~TCustomActionList() override;

    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TContainedAction* Actions(int Index) const;
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    // Suspended lists neither run nor update their actions (asSuspendedEnabled also
    // enables every action).
    TActionListState State() const { return FState; }
    void SetState(TActionListState Value);

    // OnExecute of the list; true when it handled the action.
    virtual bool ExecuteAction(TBasicAction* Action);
    // OnUpdate of the list; true when it handled the action.
    virtual bool UpdateAction(TBasicAction* Action);
    // Updates every action of the list.
    void UpdateActions();
    // A key that is the shortcut of an enabled action runs it.
    bool IsShortCut(TWMKey Message);

    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    TNotifyEvent OnChange;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TContainedAction;

    std::vector<TContainedAction*> FActions;
    TCustomImageList* FImages = nullptr;
    TActionListState FState = asNormal;
};

class TActionList : public TCustomActionList {
    TARN_CLASS(TActionList, TCustomActionList)
public:
    using TCustomActionList::TCustomActionList;
};

// Updates the actions of every action list; the application's idle handling calls it.
void UpdateAllActions();

// The start of a control client's ActionChange: Control takes the action's caption,
// enabled state and hint, with CheckDefaults each only where Control still has its default.
void TakeActionCaptionEnabledHint(TControl* Control, const TCustomAction* Action, bool CheckDefaults);

// The link of a control with a checked state (a button control of the platform or of a
// library): the state follows the action's too, and following it makes no click, since the
// control's clicks are off meanwhile. TCheckable befriends the link for its FClicksDisabled.
template <class TCheckable>
class TCheckedActionLink : public TControlActionLink {
public:
    explicit TCheckedActionLink(TCheckable* Client) : TControlActionLink(Client), FCheckable(Client) {}

    bool IsCheckedLinked() const override
    {
        auto* A = dynamic_cast<TCustomAction*>(FAction);
        return A && FCheckable->GetChecked() == A->Checked();
    }
    void SetChecked(bool Value) override
    {
        if (!IsCheckedLinked())
            return;
        FCheckable->FClicksDisabled = true;
        try {
            FCheckable->SetChecked(Value);
        } catch (...) {
            FCheckable->FClicksDisabled = false;
            throw;
        }
        FCheckable->FClicksDisabled = false;
    }

private:
    TCheckable* FCheckable;
};
