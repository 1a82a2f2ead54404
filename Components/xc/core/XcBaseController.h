// Controllers with many listeners: a client registers a TXcChangeLink with a controller
// and hears, through the link's OnChange, every change of the controller.
#pragma once

#include <vector>

#include "Components/xc/core/XcCustomComponent.h"

class TXcBaseController;

// Owned by its client, never by the controller. While registered, Sender is the
// controller; either side undoes the registration when it goes.
class TXcChangeLink : public TObject {
    TARN_CLASS(TXcChangeLink, TObject)
public:
    TXcChangeLink() = default;
    // Removes every registration of the link: one left behind would lead the controller
    // into a freed link.
    ~TXcChangeLink() override;

    TXcBaseController* Sender() const { return FSender; }

    // Calls OnChange with the controller as Sender.
    virtual void Changed();

    TNotifyEvent OnChange;

private:
    friend class TXcBaseController;
    TXcBaseController* FSender = nullptr;
};

class TXcBaseController : public TXcCustomComponent {
    TARN_CLASS(TXcBaseController, TXcCustomComponent)
public:
    // A controller is not inheritable: forms inherited from its form do not hold it.
    explicit TXcBaseController(TComponent* AOwner) : TXcCustomComponent(AOwner) { ExcludeStyle(csInheritable); }
    // Unregisters the links, the last first; each is left with a nil Sender.
    ~TXcBaseController() override;

    // Nil is ignored; a link added twice is in the list twice.
    void AddChangeLink(TXcChangeLink* Link);
    // Removes the first entry of Link. The link keeps its Sender until its last entry
    // is gone: with a nil Sender it could not take that entry with it when freed.
    void RemoveChangeLink(TXcChangeLink* Link);
    int ClientCount() const { return static_cast<int>(FClients.size()); }
    TXcChangeLink* Clients(int Index) const { return FClients.at(static_cast<size_t>(Index)); }

    // Nothing while locked or loading; otherwise the controller's own OnChange, then
    // every link in the order they were registered. A handler may free links or the
    // controller itself: a link gone meanwhile is skipped, and a freed controller stops.
    void Changed() override;

private:
    friend class TXcChangeLink;
    void RemoveAllEntries(TXcChangeLink* Link);

    std::vector<TXcChangeLink*> FClients;
};
