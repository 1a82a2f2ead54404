/*
 * Decides a Windows version from figures given to it and maps that version to flags. OsVersion
 * dispatches on the platform to a 9x or an NT branch, and each branch is a pure function of the
 * inputs. OsFlagsOf then turns the result into its flag set.
 */
#include "Components/ucl/UclOsVersion.h"

namespace {
constexpr uint8_t VerNtWorkstation = 1;
constexpr uint32_t WinMeKernelVersion = 0x0004005A;

std::string TrimmedServicePack(const std::string& S)
{
    // Strips leading and trailing spaces only, so "  B " gives "B", and an empty or all-space pack
    // gives empty.
    size_t First = S.find_first_not_of(' ');
    if (First == std::string::npos)
        return {};
    return S.substr(First, S.find_last_not_of(' ') - First + 1);
}

TOsVersion Windows9xVersion(const TOsVersionInputs& In)
{
    std::string Csd = TrimmedServicePack(In.ServicePack);
    // A minor below 10 is 95; a service pack of B or C marks OSR2.
    if (In.Minor < 10)
        return Csd == "B" || Csd == "C" ? osWin95OSR2 : osWin95;
    if (In.Minor < 90) {
        // For minors 10 to 89 the kernel test comes before the service pack, so a matching kernel
        // gives osWinME whatever the pack. Otherwise A or B gives 98SE, e.g. minor 10 with " A "
        // gives osWin98SE.
        if (In.KernelProductVersion == WinMeKernelVersion)
            return osWinME;
        return Csd == "A" || Csd == "B" ? osWin98SE : osWin98;
    }
    // Only a minor of exactly 90 is ME here; any higher minor is unknown.
    return In.Minor == 90 ? osWinME : osUnknown;
}

TOsVersion WindowsNtVersion(const TOsVersionInputs& In)
{
    // A ProductType of 0, unread, is not a workstation, so 6.0 and 6.1 then give the server
    // versions.
    bool Workstation = In.ProductType == VerNtWorkstation;
    switch (In.Major) {
    case 3:
        switch (In.Minor) {
        case 1: return osWinNT31;
        case 5: return osWinNT35;
        case 51: return osWinNT351;
        }
        return osUnknown;
    // Every NT 4 minor gives osWinNT4.
    case 4: return osWinNT4;
    case 5:
        switch (In.Minor) {
        case 0: return osWin2000;
        case 1: return osWinXP;
        case 2:
            // For 5.2 the R2 metric is tested first. Then an x86 architecture gives osWin2003
            // whatever the product type, and only a non-x86 workstation is osWinXP64.
            if (In.ServerR2Metric != 0)
                return osWin2003R2;
            if (In.NativeArchitecture == 0)
                return osWin2003;
            return Workstation ? osWinXP64 : osWin2003;
        }
        return osUnknown;
    case 6:
        switch (In.Minor) {
        case 0: return Workstation ? osWinVista : osWinServer2008;
        case 1: return Workstation ? osWin7 : osWinServer2008R2;
        }
        return osUnknown;
    }
    return osUnknown;
}
}

TOsVersion OsVersion(const TOsVersionInputs& In)
{
    switch (In.Platform) {
    case opWindows9x: return Windows9xVersion(In);
    case opWindowsNT: return WindowsNtVersion(In);
    // Win32s and any other platform give osUnknown.
    default: return osUnknown;
    }
}

TOsFlags OsFlagsOf(TOsVersion Version)
{
    switch (Version) {
    case osUnknown: return {};
    case osWin95: return {ofWin95};
    case osWin95OSR2: return {ofWin95OSR2};
    case osWin98: return {ofWin98};
    case osWin98SE: return {ofWin98SE};
    case osWinME: return {ofWinME};
    case osWinNT31: return {ofWinNT3, ofWinNT31};
    case osWinNT35: return {ofWinNT3, ofWinNT35};
    // Only the NT 3 versions set more than one flag; 3.51 sets ofWinNT3, ofWinNT35 and ofWinNT351.
    case osWinNT351: return {ofWinNT3, ofWinNT35, ofWinNT351};
    case osWinNT4: return {ofWinNT4};
    case osWin2000: return {ofWin2000};
    case osWinXP: return {ofWinXP};
    case osWin2003: return {ofWin2003};
    case osWinXP64: return {ofWinXP64};
    case osWin2003R2: return {ofWin2003R2};
    case osWinVista: return {ofWinVista};
    case osWinServer2008: return {ofWinServer2008};
    case osWin7: return {ofWin7};
    case osWinServer2008R2: return {ofWinServer2008R2};
    }
    // Reached only for a value outside the enumeration.
    return {};
}
