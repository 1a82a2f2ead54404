// Where the units of the code library record their versions: one registry per process,
// found by every module through a named mutex and a named shared block that holds its
// address.
#pragma once

#include <cstdint>
#include <memory>

#include "Components/ucl/UclUnitVersions.h"

class TUclMutex;

// What one module knows of the process's registry. The program has one (see the
// functions below); a test may make more to stand for further modules.
class TUnitVersionModuleState {
public:
    TUnitVersionModuleState();
    ~TUnitVersionModuleState();
    TUnitVersionModuleState(const TUnitVersionModuleState&) = delete;
    TUnitVersionModuleState& operator=(const TUnitVersionModuleState&) = delete;

    // The registry, created on first use; nullptr once closed. It is shared through the
    // block only when this process created the block; a block that existed before, a
    // block that cannot be mapped, or a mutex not free within 5 s gives a local registry.
    TUnitVersioning* Registry();
    // When this module created the registry, unpublishes and frees it; a module that shares
    // it moves to a new one at its next use. Answers nullptr from then on. Failures on the
    // way are swallowed.
    void Close();

private:
    void FindOrCreateRegistry();
    void ReadPublishedRegistry();
    void UseLocalRegistry();

    TUnitVersioning* FRegistry = nullptr;
    bool FOwnsRegistry = false;
    bool FFinalized = false;
    std::unique_ptr<TUclMutex> FMutex;
    void* FBlock = nullptr;
};

// The program's module state.
void AddUnitVersion(TModuleInstance Instance, const TUnitVersionInfo* Info);
void RemoveUnitVersions(TModuleInstance Instance);
TUnitVersioning* UnitVersionRegistry();
void CloseUnitVersionRegistry();
