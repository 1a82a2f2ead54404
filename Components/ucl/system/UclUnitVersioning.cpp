/*
 * Gives this module one unit version registry, reached through a function-local static state.
 * Registry creates a mutex named with the process id and then finds the registry. A shared block
 * named with the process id and holding one pointer is kept only when this module created it; in
 * that case the registry's address is published in the block. When the mutex wait fails, or the
 * block cannot be used, the module makes a private registry. Close clears what this module
 * published, frees an owned registry, and makes Registry answer nullptr from then on.
 */
#include "Components/ucl/system/UclUnitVersioning.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "Components/ucl/system/UclSynch.h"
#include "Components/ucl/system/UclSysUtils.h"

namespace {
// The bound in milliseconds, 5 seconds, for each wait on the mutex.
constexpr uint32_t RegistryMutexWait = 5000;
constexpr uint32_t AllAccess = 0x000F001F;

std::string RegistryObjectName(const char* Prefix)
{
    // For process id 1234, this yields the prefix followed by "1234".
    return Prefix + std::to_string(GetCurrentProcessId());
}

TUnitVersioning* ReadBlock(void* Block)
{
    TUnitVersioning* Registry;
    // The block holds the raw bytes of one pointer, which memcpy copies in and out without regard
    // to the block's type.
    std::memcpy(&Registry, Block, sizeof(Registry));
    return Registry;
}

void WriteBlock(void* Block, TUnitVersioning* Registry)
{
    std::memcpy(Block, &Registry, sizeof(Registry));
}

// Holds the registry mutex for a scope when the wait succeeds within the bound.
class TRegistryMutexHold {
public:
    explicit TRegistryMutexHold(TUclMutex& Mutex) : FMutex(Mutex)
    {
        TWaitOutcome Outcome = Mutex.WaitSignal(RegistryMutexWait);
        // An abandoned mutex still passes ownership to this thread, so it counts as held.
        FHeld = Outcome == woSignaled || Outcome == woAbandoned;
    }
    ~TRegistryMutexHold()
    {
        if (FHeld)
            FMutex.Release();
    }
    TRegistryMutexHold(const TRegistryMutexHold&) = delete;
    TRegistryMutexHold& operator=(const TRegistryMutexHold&) = delete;
    bool Held() const { return FHeld; }

private:
    TUclMutex& FMutex;
    bool FHeld = false;
};

TUnitVersionModuleState& ProgramModuleState()
{
    static TUnitVersionModuleState State;
    return State;
}
}

TUnitVersionModuleState::TUnitVersionModuleState() = default;

TUnitVersionModuleState::~TUnitVersionModuleState()
{
    Close();
}

TUnitVersioning* TUnitVersionModuleState::Registry()
{
    // After Close this returns nullptr, so AddUnitVersion and RemoveUnitVersions do nothing.
    if (FFinalized)
        return nullptr;
    if (!FMutex)
        FMutex = std::make_unique<TUclMutex>(nullptr, false, RegistryObjectName("MutexUCL_UnitVersions_"));
    // For a registry read from the block, the pointer is read again on every call. If the block
    // has been cleared to null, FRegistry becomes null and FindOrCreateRegistry runs.
    if (FRegistry && FBlock)
        ReadPublishedRegistry();
    if (!FRegistry)
        FindOrCreateRegistry();
    return FRegistry;
}

void TUnitVersionModuleState::FindOrCreateRegistry()
{
    TRegistryMutexHold Hold(*FMutex);
    // On a timeout, the module uses a private registry that no other module sees.
    if (!Hold.Held())
        return UseLocalRegistry();
    if (!FBlock) {
        try {
            // The block is one pointer in size. A fresh mapping starts zero-filled, so ReadBlock
            // then yields nullptr.
            OpenSharedBlock(FBlock, RegistryObjectName("ShmUCL_UnitVersions_"), sizeof(TUnitVersioning*), AllAccess);
        } catch (const Exception&) {
            FBlock = nullptr;
        }
        // A block this process did not create may hold any address: it is not followed.
        if (FBlock && !SharedBlockCreatedHere(FBlock))
            CloseSharedBlock(FBlock);
    }
    if (!FBlock)
        return UseLocalRegistry();
    // A null pointer means no registry has been published yet, so one is created, owned here and
    // written to the block.
    FRegistry = ReadBlock(FBlock);
    if (!FRegistry) {
        FRegistry = new TUnitVersioning;
        FOwnsRegistry = true;
        WriteBlock(FBlock, FRegistry);
    }
}

void TUnitVersionModuleState::ReadPublishedRegistry()
{
    TRegistryMutexHold Hold(*FMutex);
    // Only the creator ever clears the block, and frees the registry as it does: a module
    // that shares it must not keep the address then.
    if (Hold.Held() && !FOwnsRegistry)
        FRegistry = ReadBlock(FBlock);
}

void TUnitVersionModuleState::UseLocalRegistry()
{
    FRegistry = new TUnitVersioning;
    FOwnsRegistry = true;
}

void TUnitVersionModuleState::Close()
{
    FFinalized = true;
    try {
        // A module that shares the registry leaves it published for the others.
        if (FBlock && FMutex && FOwnsRegistry) {
            TRegistryMutexHold Hold(*FMutex);
            if (Hold.Held())
                WriteBlock(FBlock, nullptr);
        }
        // Closing a null FBlock returns at once. Any exception is swallowed here so that the
        // deletion and reset below still run.
        CloseSharedBlock(FBlock);
    } catch (...) {
    }
    if (FOwnsRegistry)
        delete FRegistry;
    FRegistry = nullptr;
    FOwnsRegistry = false;
    FMutex.reset();
}

void AddUnitVersion(TModuleInstance Instance, const TUnitVersionInfo* Info)
{
    // A null registry, as after Close, drops the record silently.
    if (TUnitVersioning* Registry = UnitVersionRegistry())
        Registry->AddInfo(Instance, Info);
}

void RemoveUnitVersions(TModuleInstance Instance)
{
    if (TUnitVersioning* Registry = UnitVersionRegistry())
        Registry->RemoveModule(Instance);
}

TUnitVersioning* UnitVersionRegistry()
{
    return ProgramModuleState().Registry();
}

void CloseUnitVersionRegistry()
{
    ProgramModuleState().Close();
}
