// The registry of the library units' source versions, per module of the process. Each unit
// holds one record as constant data; the registry keeps pointers to them, never copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TUnitVersionInfo {
    const char* RCSfile;   // "$URL: ... $"
    const char* Revision;  // "$Revision: n $"
    const char* Date;      // "$Date: ... $"
    const char* LogPath;   // the unit's folder inside the library
    const char* Extra;
    const void* Data;
};

// A module's instance handle: pointer-sized.
using TModuleInstance = uintptr_t;

class TUnitVersioningModule {
public:
    explicit TUnitVersioningModule(TModuleInstance Instance) : FInstance(Instance) {}
    TModuleInstance Instance() const { return FInstance; }
    int Count() const { return static_cast<int>(FInfos.size()); }
    const TUnitVersionInfo* Items(int Index) const { return FInfos[static_cast<size_t>(Index)]; }
    // A record already held is not added again.
    void Add(const TUnitVersionInfo* Info);

private:
    TModuleInstance FInstance;
    std::vector<const TUnitVersionInfo*> FInfos;
};

// Told when a module's records go, so that it can drop what it kept of that module.
class TUnitVersioningProvider {
public:
    virtual ~TUnitVersioningProvider() = default;
    virtual void ReleaseModule(TModuleInstance Instance) = 0;
};

class TUnitVersioning {
public:
    void AddInfo(TModuleInstance Instance, const TUnitVersionInfo* Info);
    // Frees the last module of this instance, then tells every provider.
    void RemoveModule(TModuleInstance Instance);
    void AddProvider(std::unique_ptr<TUnitVersioningProvider> Provider);

    int ModuleCount() const { return static_cast<int>(FModules.size()); }
    const TUnitVersioningModule& Modules(int Index) const { return *FModules[static_cast<size_t>(Index)]; }
    // The module of this instance, or nullptr.
    const TUnitVersioningModule* FindModule(TModuleInstance Instance) const;

private:
    std::vector<std::unique_ptr<TUnitVersioningModule>> FModules;
    std::vector<std::unique_ptr<TUnitVersioningProvider>> FProviders;
};
