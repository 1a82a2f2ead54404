// The Action property of a client (menu item, button, check box, tool or speed button),
// held once for every kind of client: the link to the action, made by the client's
// factory on first use and freed when the action is unlinked or goes. The client routes
// its Action, SetAction, Notification and Click here:
//
//   TToolButton::TToolButton(TComponent* AOwner)
//       : TGraphicControl(AOwner),
//         FActionClient(this, [this] { return new TToolButtonActionLink(this); },
//                       [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); })
//   {
//   }
//
//   void TToolButton::Click()
//   {
//       if (FActionClient.Execute())
//           return;
//       inherited::Click();
//   }
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Component.h"

class TActionLink;
class TBasicAction;

class TActionClient {
public:
    using TLinkFactory = std::function<TActionLink*()>;
    // The client's ActionChange: copies the action's properties; with CheckDefaults only
    // those the client still has at their defaults.
    using TChangeHandler = std::function<void(TObject* Sender, bool CheckDefaults)>;

    TActionClient(TComponent* Client, TLinkFactory CreateLink, TChangeHandler Change);
    ~TActionClient();
    TActionClient(const TActionClient&) = delete;
    TActionClient& operator=(const TActionClient&) = delete;

    // The action the client follows; nil without one.
    TBasicAction* Action() const;
    // Links the client to Value (nil unlinks and frees the link) and calls Change, with
    // CheckDefaults true while the client is loading.
    void SetAction(TBasicAction* Value);
    // The client's Notification: when the removed component is the linked action, the
    // link goes.
    void Notification(TComponent* AComponent, TOperation Operation);
    // The client's Click: a linked action runs in the click's place, with the client as
    // the component that started it. False when there is none, for the client's own click.
    bool Execute();
    // Asks the linked action to update itself.
    void Update();
    // The link, for a client that tells it of its own changes; nil without an action.
    TActionLink* Link() const { return FLink.get(); }

private:
    TComponent* FClient;
    TLinkFactory FCreateLink;
    TChangeHandler FChange;
    std::unique_ptr<TActionLink> FLink;
};
