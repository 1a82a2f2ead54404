/*
 * Keeps actions, the links of their clients and the action lists that hold them in step. An action
 * keeps its links in FClients, and each property setter passes the new value through every link
 * before it stores the value and fires OnChange. Execute and Update try the list's handler first,
 * then the action's own handler, then the focused control. Each list joins a process-wide registry
 * when it is built, and the first list built while Application exists chains the application's
 * idle hook, so each idle pass updates every registered list. SetActionList keeps both sides of
 * containment in step, and free notifications let a list drop an action that is freed.
 */
#include "platform/stdctrls/ActnList.h"

#include <algorithm>

#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"

namespace {
// A function-local static, so the registry exists on first use from any list constructor whatever
// the order of static initialisation. It holds raw pointers, and each list removes itself in its
// destructor.
std::vector<TCustomActionList*>& ActionLists()
{
    static std::vector<TCustomActionList*> Lists;
    return Lists;
}

// The actions are updated at the start of each idle pass, after the visual half of the
// application did its own idle work.
void HookIdleUpdates()
{
    // Hooked is set only once Application exists, so a list built before the application does not
    // use up the one-time hook; a later list tries again.
    static bool Hooked = false;
    if (Hooked || !Application)
        return;
    Hooked = true;
    Application->EnsureVisualHooks();
    // Captures the hook that was already there so it still runs first on each idle pass;
    // overwriting IdleHook without it would drop that idle work.
    std::function<void()> Previous = Application->IdleHook;
    Application->IdleHook = [Previous] {
        Fire(Previous);
        UpdateAllActions();
    };
}
}

// ---------------------------------------------------------------------------------------
// Links

TActionLink::~TActionLink()
{
    // Unregisters from the action, so the action's FClients keeps no pointer to a destroyed link.
    SetAction(nullptr);
}

void TActionLink::SetAction(TBasicAction* Value)
{
    // Setting the same action again does nothing and does not register the link twice.
    if (FAction == Value)
        return;
    if (FAction)
        FAction->UnRegisterChanges(this);
    FAction = Value;
    if (FAction)
        FAction->RegisterChanges(this);
}

bool TActionLink::Execute(TComponent* Target)
{
    if (!FAction)
        return false;
    // Target is visible through ActionComponent only while this Execute runs. The guard's
    // destructor clears it even when Execute throws.
    FAction->SetActionComponent(Target);
    struct TReset {
        TBasicAction* Action;
        ~TReset() { Action->SetActionComponent(nullptr); }
    } Reset{FAction};
    return FAction->Execute();
}

bool TActionLink::Update()
{
    return FAction && FAction->Update();
}

namespace {
// Null for a basic action that is not a TCustomAction; the Is*Linked checks below then report the
// property as unlinked.
TCustomAction* CustomAction(TBasicAction* Action)
{
    return dynamic_cast<TCustomAction*>(Action);
}
}

bool TControlActionLink::IsCaptionLinked() const
{
    TCustomAction* A = CustomAction(FAction);
    // Linked only while the client still shows the action's current caption, so it must be asked
    // before the action stores its new value. For example, action "Save" and client "Save" are
    // linked; once the client is renamed "Store", later captions of the action are ignored.
    return A && FClient->Caption() == A->Caption();
}

bool TControlActionLink::IsEnabledLinked() const
{
    TCustomAction* A = CustomAction(FAction);
    return A && FClient->Enabled() == A->Enabled();
}

bool TControlActionLink::IsHintLinked() const
{
    TCustomAction* A = CustomAction(FAction);
    return A && FClient->Hint() == A->Hint();
}

bool TControlActionLink::IsVisibleLinked() const
{
    TCustomAction* A = CustomAction(FAction);
    return A && FClient->Visible() == A->Visible();
}

void TControlActionLink::SetCaption(const std::string& Value)
{
    // Called by TCustomAction::SetCaption while the action still holds the old caption, which is
    // what IsCaptionLinked compares against.
    if (IsCaptionLinked())
        FClient->SetCaption(Value);
}

void TControlActionLink::SetEnabled(bool Value)
{
    if (IsEnabledLinked())
        FClient->SetEnabled(Value);
}

void TControlActionLink::SetHint(const std::string& Value)
{
    if (IsHintLinked())
        FClient->SetHint(Value);
}

void TControlActionLink::SetVisible(bool Value)
{
    if (IsVisibleLinked())
        FClient->SetVisible(Value);
}

// ---------------------------------------------------------------------------------------
// TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction()
{
    // Each link forgets the action; its client hears of it through its free notification.
    while (!FClients.empty()) {
        TActionLink* Link = FClients.back();
        FClients.pop_back();
        // Clears the link's pointer directly rather than calling SetAction, which would call
        // UnRegisterChanges on the vector being emptied. Popping first means each link is visited
        // once.
        Link->FAction = nullptr;
    }
}

bool TBasicAction::Execute()
{
    // When TryFire reports that OnExecute handled the action, the focused control is not asked.
    return TryFire(OnExecute, this) || OnFocusedControl(&TControl::ExecuteAction, &TBasicAction::ExecuteTarget);
}

bool TBasicAction::Update()
{
    return TryFire(OnUpdate, this) || OnFocusedControl(&TControl::UpdateAction, &TBasicAction::UpdateTarget);
}

bool TBasicAction::OnFocusedControl(bool (TControl::*ByControl)(TBasicAction*),
                                    void (TBasicAction::*ByAction)(TObject*))
{
    // Only the screen's active control is tried. With no Screen or no focused control the action
    // counts as unhandled.
    TWinControl* Control = Screen ? Screen->ActiveControl() : nullptr;
    if (!Control)
        return false;
    // The control's own handling comes first. Only when it declines is HandlesTarget asked, and
    // only then does ByAction run on the control.
    if ((Control->*ByControl)(this))
        return true;
    if (!HandlesTarget(Control))
        return false;
    (this->*ByAction)(Control);
    return true;
}

void TBasicAction::RegisterChanges(TActionLink* Link)
{
    // Duplicate links are ignored, so each link hears of each change once.
    if (std::find(FClients.begin(), FClients.end(), Link) == FClients.end())
        FClients.push_back(Link);
}

void TBasicAction::UnRegisterChanges(TActionLink* Link)
{
    // Removes every occurrence of Link; a link that is not registered leaves FClients unchanged.
    FClients.erase(std::remove(FClients.begin(), FClients.end(), Link), FClients.end());
}

void TBasicAction::Change()
{
    Fire(OnChange, this);
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // When the freed component is the one that started the running Execute, the pointer is dropped
    // so ActionComponent does not return it.
    if (Operation == opRemove && AComponent == FActionComponent)
        FActionComponent = nullptr;
}

// ---------------------------------------------------------------------------------------
// TContainedAction

TContainedAction::~TContainedAction()
{
    // Leaving the list removes this action from the list's FActions and drops the free
    // notification.
    SetActionList(nullptr);
}

void TContainedAction::SetActionList(TCustomActionList* Value)
{
    if (FActionList == Value)
        return;
    // Leaves the old list's FActions (friend access) before joining the new one, so the action
    // sits in at most one list.
    if (FActionList) {
        auto& Actions = FActionList->FActions;
        Actions.erase(std::remove(Actions.begin(), Actions.end(), this), Actions.end());
        RemoveFreeNotification(FActionList);
    }
    FActionList = Value;
    if (FActionList) {
        FActionList->FActions.push_back(this);
        // Lets the list's Notification drop the action from FActions if the action is freed some
        // other way.
        FreeNotification(FActionList);
    }
}

int TContainedAction::Index() const
{
    if (!FActionList)
        return -1;
    const auto& Actions = FActionList->FActions;
    auto It = std::find(Actions.begin(), Actions.end(), this);
    // -1 outside a list; otherwise the position in FActions, which shifts when an earlier action
    // leaves.
    return It == Actions.end() ? -1 : static_cast<int>(It - Actions.begin());
}

bool TContainedAction::Execute()
{
    // The list's OnExecute gets the first chance. Only when it leaves Handled false does the
    // action's own handler or the focused control get one.
    if (FActionList && FActionList->ExecuteAction(this))
        return true;
    return inherited::Execute();
}

bool TContainedAction::Update()
{
    if (FActionList && FActionList->UpdateAction(this))
        return true;
    return inherited::Update();
}

// ---------------------------------------------------------------------------------------
// TCustomAction

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

bool TCustomAction::Execute()
{
    // A suspended list blocks execution before Update runs, even for an action that is enabled.
    if (ActionList() && ActionList()->State() != asNormal)
        return false;
    // Refreshes Enabled through OnUpdate, so the check below sees the current state.
    Update();
    if (!FEnabled)
        return false;
    // Toggles before the handlers run, so OnExecute sees the new Checked value.
    if (FAutoCheck)
        SetChecked(!FChecked);
    return inherited::Execute();
}

void TCustomAction::SetCaption(const std::string& Value)
{
    if (FCaption == Value)
        return;
    // Iterates over a copy because a client's setter may register or unregister links. The links
    // run before FCaption changes, so their linked checks compare against the old caption.
    for (TActionLink* Link : std::vector<TActionLink*>(FClients))
        Link->SetCaption(Value);
    FCaption = Value;
    Change();
}

void TCustomAction::SetChecked(bool Value)
{
    if (FChecked == Value)
        return;
    for (TActionLink* Link : std::vector<TActionLink*>(FClients))
        Link->SetChecked(Value);
    FChecked = Value;
    // Group exclusion applies only when checking an action. For example, if A and B are in group 2
    // and B is checked, A->SetChecked(true) leads to B->SetChecked(false); that call does not loop
    // again because Value is false. GroupIndex 0 or below means no group.
    if (Value && FGroupIndex > 0 && ActionList())
        for (int I = 0; I < ActionList()->ActionCount(); ++I) {
            auto* Other = dynamic_cast<TCustomAction*>(ActionList()->Actions(I));
            if (Other && Other != this && Other->FGroupIndex == FGroupIndex)
                Other->SetChecked(false);
        }
    Change();
}

void TCustomAction::SetGroupIndex(int Value)
{
    if (FGroupIndex == Value)
        return;
    FGroupIndex = Value;
    // Moving a checked action into a group unchecks the checked actions already in that group.
    if (FChecked && FGroupIndex > 0 && ActionList())
        for (int I = 0; I < ActionList()->ActionCount(); ++I) {
            auto* Other = dynamic_cast<TCustomAction*>(ActionList()->Actions(I));
            if (Other && Other != this && Other->FGroupIndex == FGroupIndex)
                Other->SetChecked(false);
        }
    Change();
}

void TCustomAction::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    for (TActionLink* Link : std::vector<TActionLink*>(FClients))
        Link->SetEnabled(Value);
    FEnabled = Value;
    Change();
}

void TCustomAction::SetHint(const std::string& Value)
{
    if (FHint == Value)
        return;
    for (TActionLink* Link : std::vector<TActionLink*>(FClients))
        Link->SetHint(Value);
    FHint = Value;
    Change();
}

void TCustomAction::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    for (TActionLink* Link : std::vector<TActionLink*>(FClients))
        Link->SetImageIndex(Value);
    FImageIndex = Value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut Value)
{
    if (FShortCut == Value)
        return;
    for (TActionLink* Link : std::vector<TActionLink*>(FClients))
        Link->SetShortCut(Value);
    FShortCut = Value;
    Change();
}

void TCustomAction::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    for (TActionLink* Link : std::vector<TActionLink*>(FClients))
        Link->SetVisible(Value);
    FVisible = Value;
    Change();
}

// ---------------------------------------------------------------------------------------
// TCustomActionList

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner)
{
    // Every list joins the registry; HookIdleUpdates installs the idle hook at most once.
    ActionLists().push_back(this);
    HookIdleUpdates();
}

TCustomActionList::~TCustomActionList()
{
    auto& Lists = ActionLists();
    // Leaves the registry first, so UpdateAllActions no longer reaches this list.
    Lists.erase(std::remove(Lists.begin(), Lists.end(), this), Lists.end());
    // Each SetActionList(nullptr) erases the last action from FActions, so the loop ends with the
    // vector empty. The actions themselves survive without a list.
    while (!FActions.empty())
        FActions.back()->SetActionList(nullptr);
}

TContainedAction* TCustomActionList::Actions(int Index) const
{
    // Any index outside 0..ActionCount()-1, negative ones included, throws EListError.
    if (Index < 0 || Index >= ActionCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FActions[static_cast<size_t>(Index)];
}

void TCustomActionList::SetImages(TCustomImageList* Value)
{
    // When SetReference reports no change, OnChange is not fired.
    if (!SetReference(FImages, Value))
        return;
    Fire(OnChange, this);
}

void TCustomActionList::SetState(TActionListState Value)
{
    if (FState == Value)
        return;
    FState = Value;
    // Entering asSuspendedEnabled enables every custom action once. Leaving that state does not
    // restore the earlier values.
    if (FState == asSuspendedEnabled)
        for (TContainedAction* Action : FActions)
            if (auto* A = dynamic_cast<TCustomAction*>(Action))
                A->SetEnabled(true);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages)
        FImages = nullptr;
    // A freed component is removed from FActions; a component that is not one of the actions
    // matches nothing.
    FActions.erase(std::remove(FActions.begin(), FActions.end(), AComponent), FActions.end());
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action)
{
    bool Handled = false;
    // Handled starts false and a handler sets it to claim the action, so without an OnExecute
    // handler the result is false.
    Fire(OnExecute, Action, Handled);
    return Handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action)
{
    bool Handled = false;
    Fire(OnUpdate, Action, Handled);
    return Handled;
}

void TCustomActionList::UpdateActions()
{
    if (FState != asNormal)
        return;
    // Iterates over a copy because an Update handler may add or remove actions of this list.
    const std::vector<TContainedAction*> Actions = FActions;
    for (TContainedAction* Action : Actions)
        Action->Update();
}

bool TCustomActionList::IsShortCut(TWMKey Message)
{
    // Builds a TShortCut from the key code and the shift bits of the key data, so it can be
    // compared with each action's ShortCut.
    const TShortCut Wanted = ShortCut(Message.CharCode(), KeyDataToShiftState(Message.KeyData()));
    if (Wanted == scNone || FState != asNormal)
        return false;
    for (TContainedAction* Action : std::vector<TContainedAction*>(FActions)) {
        auto* A = dynamic_cast<TCustomAction*>(Action);
        if (!A || A->ShortCut() != Wanted)
            continue;
        // Only the first action with the matching shortcut is tried. For example, if two actions
        // share a shortcut and the first is disabled after Update, the result is false and the
        // second is never tried.
        A->Update();
        return A->Enabled() && A->Execute();
    }
    return false;
}

void UpdateAllActions()
{
    // Iterates over a copy of the registry and checks that each list is still registered, so a
    // list freed by an earlier list's update handlers is skipped.
    const std::vector<TCustomActionList*> Lists = ActionLists();
    for (TCustomActionList* List : Lists)
        if (std::find(ActionLists().begin(), ActionLists().end(), List) != ActionLists().end())
            List->UpdateActions();
}

void TakeActionCaptionEnabledHint(TControl* Control, const TCustomAction* Action, bool CheckDefaults)
{
    // With CheckDefaults, the caption is taken only while the control's caption is empty, the
    // enabled state only while the control is still enabled, and the hint only while the control's
    // hint is empty.
    if (!CheckDefaults || Control->Caption().empty())
        Control->SetCaption(Action->Caption());
    if (!CheckDefaults || Control->Enabled())
        Control->SetEnabled(Action->Enabled());
    if (!CheckDefaults || Control->Hint().empty())
        Control->SetHint(Action->Hint());
}
