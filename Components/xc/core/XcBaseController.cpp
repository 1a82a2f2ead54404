/*
 * Lets a controller keep a list of change links and tell each one when it changes. A link records
 * its controller in FSender, so either side can detach from the other when freed. Changed does
 * nothing while updates are locked or the controller is loading, and it stops as soon as a handler
 * frees the controller.
 */
#include "Components/xc/core/XcBaseController.h"

#include <algorithm>

TXcChangeLink::~TXcChangeLink()
{
    if (FSender)
        FSender->RemoveAllEntries(this);
}

void TXcChangeLink::Changed()
{
    Fire(OnChange, FSender);
}

TXcBaseController::~TXcBaseController()
{
    // Each remaining link has FSender cleared, so its destructor later calls no freed controller.
    while (!FClients.empty()) {
        TXcChangeLink* Link = FClients.back();
        FClients.pop_back();
        Link->FSender = nullptr;
    }
}

void TXcBaseController::AddChangeLink(TXcChangeLink* Link)
{
    if (!Link)
        return;
    Link->FSender = this;
    FClients.push_back(Link);
}

void TXcBaseController::RemoveChangeLink(TXcChangeLink* Link)
{
    auto Entry = std::find(FClients.begin(), FClients.end(), Link);
    if (Entry == FClients.end())
        return;
    FClients.erase(Entry);
    // A link added twice stays attached until its last entry goes.
    if (std::find(FClients.begin(), FClients.end(), Link) == FClients.end())
        Link->FSender = nullptr;
}

void TXcBaseController::RemoveAllEntries(TXcChangeLink* Link)
{
    std::erase(FClients, Link);
    Link->FSender = nullptr;
}

void TXcBaseController::Changed()
{
    if (UpdateLocked() || HasState(this, csLoading))
        return;
    // The watch is taken before the inherited handlers run, as they may free the controller.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Changed();
    if (!Alive())
        return;
    // The links as they stood: one freed by a handler leaves the list, and the links behind
    // it must not move into its place unheard.
    const std::vector<TXcChangeLink*> Links = FClients;
    for (TXcChangeLink* Link : Links) {
        // A link removed by an earlier handler is skipped.
        if (std::find(FClients.begin(), FClients.end(), Link) != FClients.end())
            Link->Changed();
        if (!Alive())
            return;
    }
}
