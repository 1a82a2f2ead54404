#include "kelbox/KelHooks.h"

#include <atomic>

namespace {

TBoxScreenService NoBoxScreens;
std::atomic<TBoxScreenService*> InstalledBoxScreens{nullptr};

}  // namespace

TBoxScreenService& BoxScreenService()
{
    TBoxScreenService* Service = InstalledBoxScreens.load();
    return Service ? *Service : NoBoxScreens;
}

void SetBoxScreenService(TBoxScreenService* Service)
{
    InstalledBoxScreens = Service;
}
