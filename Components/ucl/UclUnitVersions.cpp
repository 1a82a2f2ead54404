/*
 * Keeps, per module instance, a list of pointers to unit version records, and a list of providers
 * to tell when a module goes. AddInfo finds the module by a linear search or appends a new one,
 * and RemoveModule drops it and then calls every provider.
 */
#include "Components/ucl/UclUnitVersions.h"

#include <algorithm>

void TUnitVersioningModule::Add(const TUnitVersionInfo* Info)
{
    // Records are compared by address, not by content, so two equal records at different addresses
    // are both kept.
    if (std::find(FInfos.begin(), FInfos.end(), Info) == FInfos.end())
        FInfos.push_back(Info);
}

void TUnitVersioning::AddInfo(TModuleInstance Instance, const TUnitVersionInfo* Info)
{
    for (auto& Module : FModules)
        if (Module->Instance() == Instance) {
            Module->Add(Info);
            return;
        }
    // Because a module is created only when none matches, AddInfo never makes two modules with the
    // same instance.
    FModules.push_back(std::make_unique<TUnitVersioningModule>(Instance));
    FModules.back()->Add(Info);
}

void TUnitVersioning::RemoveModule(TModuleInstance Instance)
{
    // The search runs from the back, and std::next(Last).base() turns the reverse iterator into
    // the forward one at that same element. Providers are told even when no module matched.
    auto Last = std::find_if(FModules.rbegin(), FModules.rend(),
                             [Instance](const auto& Module) { return Module->Instance() == Instance; });
    if (Last != FModules.rend())
        FModules.erase(std::next(Last).base());
    for (auto& Provider : FProviders)
        Provider->ReleaseModule(Instance);
}

void TUnitVersioning::AddProvider(std::unique_ptr<TUnitVersioningProvider> Provider)
{
    FProviders.push_back(std::move(Provider));
}

const TUnitVersioningModule* TUnitVersioning::FindModule(TModuleInstance Instance) const
{
    for (const auto& Module : FModules)
        if (Module->Instance() == Instance)
            return Module.get();
    return nullptr;
}
