/*
 * Keeps the installed box screen service in one slot that these two functions read and replace.
 */
#include "kelbox/KelHooks.h"

#include "platform/ServiceSlot.h"

namespace {
TServiceSlot<TBoxScreenService> BoxScreens;
}

TBoxScreenService& BoxScreenService()
{
    return BoxScreens.Get();
}

void SetBoxScreenService(TBoxScreenService* Service)
{
    BoxScreens.Set(Service);
}
