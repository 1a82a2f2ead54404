/*
 * Holds a client's single action link. SetAction makes the link through the client's factory when
 * first needed and registers a free notification on the action. Notification then drops the link,
 * and Execute and Update forward to the link only while it exists.
 */
#include "platform/stdctrls/ActionClient.h"

#include <utility>

#include "platform/stdctrls/ActnList.h"

TActionClient::TActionClient(TComponent* Client, TLinkFactory CreateLink, TChangeHandler Change)
    : FClient(Client), FCreateLink(std::move(CreateLink)), FChange(std::move(Change))
{
}

TActionClient::~TActionClient() = default;

TBasicAction* TActionClient::Action() const
{
    return FLink ? FLink->Action() : nullptr;
}

void TActionClient::SetAction(TBasicAction* Value)
{
    TBasicAction* Old = Action();
    if (Old == Value)
        return;
    // Removing the old action's notification keeps the client from hearing of an action it no
    // longer follows.
    if (Old)
        FClient->RemoveFreeNotification(Old);
    if (!Value) {
        FLink.reset();
        return;
    }
    // One link is reused for each later action.
    if (!FLink)
        FLink.reset(FCreateLink());
    FLink->SetAction(Value);
    FClient->FreeNotification(Value);
    FChange(Value, FClient->ComponentState().Contains(csLoading));
}

void TActionClient::Notification(TComponent* AComponent, TOperation Operation)
{
    // A link whose action already went has nothing left to follow either.
    if (Operation != opRemove || !FLink || (Action() && Action() != AComponent))
        return;
    FLink.reset();
}

bool TActionClient::Execute()
{
    if (!Action())
        return false;
    // FLink is set here because Action() is non-null only with a link.
    FLink->Execute(FClient);
    return true;
}

void TActionClient::Update()
{
    if (FLink)
        FLink->Update();
}
