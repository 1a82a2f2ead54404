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
    inherited::Changed();
    // A handler may register or remove links; the index is re-checked each time.
    for (size_t I = 0; I < FClients.size(); ++I)
        FClients[I]->Changed();
}
