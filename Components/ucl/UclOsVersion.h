// Which Windows version the platform's version figures describe. A pure decision: the
// start-up reads the figures from the platform, tests give them directly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Sets.h"

enum TOsVersion : uint8_t {
    osUnknown,
    osWin95,
    osWin95OSR2,
    osWin98,
    osWin98SE,
    osWinME,
    osWinNT31,
    osWinNT35,
    osWinNT351,
    osWinNT4,
    osWin2000,
    osWinXP,
    osWin2003,
    osWinXP64,
    osWin2003R2,
    osWinVista,
    osWinServer2008,
    osWin7,
    osWinServer2008R2
};

enum TOsPlatform : uint8_t { opWin32s, opWindows9x, opWindowsNT };

struct TOsVersionInputs {
    TOsPlatform Platform = opWindowsNT;
    uint32_t Major = 0;
    uint32_t Minor = 0;
    std::string ServicePack;  // trimmed before it is compared
    // From the extended version information; 0 when it could not be read.
    uint8_t ProductType = 0;
    int ServerR2Metric = 0;             // system metric 89
    uint16_t NativeArchitecture = 0;    // 0: x86
    uint32_t KernelProductVersion = 0;  // high half of kernel32's file version, 9x only
};

TOsVersion OsVersion(const TOsVersionInputs& In);

// One flag per version; the NT 3 family also sets the flags of the versions it contains.
enum TOsFlag : uint8_t {
    ofWin95,
    ofWin95OSR2,
    ofWin98,
    ofWin98SE,
    ofWinME,
    ofWinNT3,
    ofWinNT31,
    ofWinNT35,
    ofWinNT351,
    ofWinNT4,
    ofWin2000,
    ofWinXP,
    ofWin2003,
    ofWinXP64,
    ofWin2003R2,
    ofWinVista,
    ofWinServer2008,
    ofWin7,
    ofWinServer2008R2
};
using TOsFlags = TSet<TOsFlag>;

TOsFlags OsFlagsOf(TOsVersion Version);
