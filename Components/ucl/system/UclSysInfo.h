// System information the code library gathers at start-up: processor and memory figures and
// the Windows version with its flag.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Components/ucl/UclOsVersion.h"

struct TUclSysInfo {
    uint32_t ProcessorCount = 0;
    uint32_t AllocationGranularity = 0;
    uint32_t PageSize = 0;
    bool OsIsNT = false;
    uint32_t KernelProductVersion = 0;  // 0 on NT
    TOsVersion Version = osUnknown;
    TOsFlags Flags;
};

// Filled by InitUclSysInfo; osUnknown and zeros before.
extern TUclSysInfo UclSysInfo;

// The platform's native system information when kernel32 offers it (True), else the
// ordinary system information (False).
bool NativeSystemInfo(SYSTEM_INFO& Info);

// The version figures the platform reports about itself.
TOsVersionInputs PlatformOsVersionInputs();

void InitUclSysInfo();
