/*
 * Gathers processor, memory and Windows version figures into the global UclSysInfo.
 * PlatformOsVersionInputs collects the raw version data, and InitUclSysInfo turns it into the
 * version and its flags through OsVersion and OsFlagsOf.
 */
#include "Components/ucl/system/UclSysInfo.h"

#include "Components/ucl/system/UclSysUtils.h"

TUclSysInfo UclSysInfo;

namespace {
// The metric index whose value is stored as ServerR2Metric.
constexpr int SmServerR2 = 89;

// The high half of kernel32's product version; the 95/98/ME kernels tell Windows ME apart.
uint32_t KernelProductVersionHigh()
{
    VS_FIXEDFILEINFO Info{};
    // Returns 0 when kernel32's file has no readable fixed version information.
    if (!ReadFixedFileInfo(ModuleFileName(GetModuleHandleA("kernel32.dll")), Info))
        return 0;
    return Info.dwProductVersionMS;
}
}

bool NativeSystemInfo(SYSTEM_INFO& Info)
{
    using TGetNativeSystemInfo = void(WINAPI*)(SYSTEM_INFO*);
    // Looked up at run time so that the program still loads on kernels without this export. In
    // that case it falls back to GetSystemInfo and answers false.
    auto Get = reinterpret_cast<TGetNativeSystemInfo>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo")));
    if (!Get) {
        GetSystemInfo(&Info);
        return false;
    }
    Get(&Info);
    return true;
}

TOsVersionInputs PlatformOsVersionInputs()
{
    TOsVersionInputs In;
    OSVERSIONINFOEXA Version{};
    Version.dwOSVersionInfoSize = sizeof(Version);
    // The extended structure is tried first. When the system rejects that size, the call is
    // repeated with the base size, and ProductType then stays 0 because the extended fields were
    // never filled.
    bool Extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&Version)) != FALSE;
    if (!Extended) {
        Version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&Version));
    }
    In.Platform = Version.dwPlatformId == VER_PLATFORM_WIN32_NT        ? opWindowsNT
                  : Version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? opWindows9x
                                                                       : opWin32s;
    In.Major = Version.dwMajorVersion;
    In.Minor = Version.dwMinorVersion;
    In.ServicePack = Version.szCSDVersion;
    In.ProductType = Extended ? Version.wProductType : 0;
    In.ServerR2Metric = GetSystemMetrics(SmServerR2);
    SYSTEM_INFO Native{};
    NativeSystemInfo(Native);
    In.NativeArchitecture = Native.wProcessorArchitecture;
    // Only the 95/98/ME kernels need this figure, so on NT KernelProductVersion keeps its default.
    if (In.Platform == opWindows9x)
        In.KernelProductVersion = KernelProductVersionHigh();
    return In;
}

void InitUclSysInfo()
{
    SYSTEM_INFO System{};
    GetSystemInfo(&System);
    UclSysInfo.ProcessorCount = System.dwNumberOfProcessors;
    UclSysInfo.AllocationGranularity = System.dwAllocationGranularity;
    UclSysInfo.PageSize = System.dwPageSize;
    TOsVersionInputs In = PlatformOsVersionInputs();
    UclSysInfo.OsIsNT = In.Platform == opWindowsNT;
    UclSysInfo.KernelProductVersion = In.KernelProductVersion;
    // Flags must be derived after Version, since they are computed from it.
    UclSysInfo.Version = OsVersion(In);
    UclSysInfo.Flags = OsFlagsOf(UclSysInfo.Version);
}
