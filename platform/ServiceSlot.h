// Where a service interface (a call from a lower layer up into the user interface, or out
// to the platform) is installed: the installed service, or the default while none is.
// Services are swapped only at start-up and in tests, but read from worker threads too.
//
//   TServiceSlot<TBoxScreenService> BoxScreens;                 // its default does nothing
//   TBoxScreenService& BoxScreenService() { return BoxScreens.Get(); }
//   void SetBoxScreenService(TBoxScreenService* S) { BoxScreens.Set(S); }
#pragma once

#include <atomic>

template <class TService, class TDefault = TService>
class TServiceSlot {
public:
    TService& Get()
    {
        TService* Service = FInstalled.load();
        return Service ? *Service : FDefault;
    }
    // Installs Service (not owned); nullptr restores the default.
    void Set(TService* Service) { FInstalled = Service; }

private:
    TDefault FDefault;
    std::atomic<TService*> FInstalled{nullptr};
};
