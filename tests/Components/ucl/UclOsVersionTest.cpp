/*
 * Table-driven checks of two functions. OsVersion names the Windows version from the platform,
 * major and minor numbers, service pack text, product type, R2 metric, native architecture and
 * kernel product version. OsFlagsOf turns a version into its flag set. Each row of the first table
 * fills a TOsVersionInputs and compares the result.
 */
#include "Components/ucl/UclOsVersion.h"

#include <gtest/gtest.h>

namespace {
// One row: the inputs OsVersion reads, followed by the version it should give.
struct VersionCase {
    TOsPlatform Platform;
    uint32_t Major;
    uint32_t Minor;
    const char* ServicePack;
    uint8_t ProductType;
    int ServerR2Metric;
    uint16_t NativeArchitecture;
    uint32_t KernelProductVersion;
    TOsVersion Expected;
};
// The only two architecture values the table uses.
constexpr uint16_t X86 = 0;
constexpr uint16_t Amd64 = 9;
}

TEST(OsVersion, DecisionTableGivesEveryVersion)
{
    // For 9x 4.0, a B or C pack gives OSR2, with spaces around the letter allowed. At 4.10 the two
    // A rows differ in both spacing and kernel product version: 0x0004005A gives ME and 0x0004000A
    // gives 98 SE. A B pack gives 98 SE and no pack gives 98, while 4.3 with A and 4.89 with C
    // ignore the letter. On NT 5.2, type 3 with R2 metric 1 gives 2003 R2, and type 1 splits by
    // architecture. On 6.0, types 0 and 3 give Server 2008.
    const VersionCase Cases[] = {
        {opWindows9x, 4, 0, " B ", 0, 0, X86, 0, osWin95OSR2},
        {opWindows9x, 4, 0, "C", 0, 0, X86, 0, osWin95OSR2},
        {opWindows9x, 4, 0, "", 0, 0, X86, 0, osWin95},
        {opWindows9x, 4, 3, "A", 0, 0, X86, 0, osWin95},
        {opWindows9x, 4, 10, "A", 0, 0, X86, 0x0004005A, osWinME},
        {opWindows9x, 4, 10, " A", 0, 0, X86, 0x0004000A, osWin98SE},
        {opWindows9x, 4, 10, "B", 0, 0, X86, 0, osWin98SE},
        {opWindows9x, 4, 10, "", 0, 0, X86, 0, osWin98},
        {opWindows9x, 4, 89, "C", 0, 0, X86, 0, osWin98},
        {opWindows9x, 4, 90, "", 0, 0, X86, 0, osWinME},
        {opWindows9x, 4, 91, "", 0, 0, X86, 0, osUnknown},
        {opWindowsNT, 3, 1, "", 0, 0, X86, 0, osWinNT31},
        {opWindowsNT, 3, 5, "", 0, 0, X86, 0, osWinNT35},
        {opWindowsNT, 3, 51, "", 0, 0, X86, 0, osWinNT351},
        {opWindowsNT, 3, 2, "", 0, 0, X86, 0, osUnknown},
        {opWindowsNT, 4, 0, "Service Pack 6", 0, 0, X86, 0, osWinNT4},
        {opWindowsNT, 5, 0, "", 1, 0, X86, 0, osWin2000},
        {opWindowsNT, 5, 1, "", 1, 0, X86, 0, osWinXP},
        {opWindowsNT, 5, 2, "", 3, 1, Amd64, 0, osWin2003R2},
        {opWindowsNT, 5, 2, "", 1, 0, X86, 0, osWin2003},
        {opWindowsNT, 5, 2, "", 1, 0, Amd64, 0, osWinXP64},
        {opWindowsNT, 5, 2, "", 3, 0, Amd64, 0, osWin2003},
        {opWindowsNT, 5, 3, "", 1, 0, X86, 0, osUnknown},
        {opWindowsNT, 6, 0, "", 1, 0, Amd64, 0, osWinVista},
        {opWindowsNT, 6, 0, "", 3, 0, Amd64, 0, osWinServer2008},
        {opWindowsNT, 6, 0, "", 0, 0, Amd64, 0, osWinServer2008},
        {opWindowsNT, 6, 1, "", 1, 0, Amd64, 0, osWin7},
        {opWindowsNT, 6, 1, "", 2, 0, Amd64, 0, osWinServer2008R2},
        {opWindowsNT, 6, 2, "", 1, 0, Amd64, 0, osUnknown},
        {opWindowsNT, 10, 0, "", 1, 0, Amd64, 0, osUnknown},
        {opWin32s, 3, 1, "", 0, 0, X86, 0, osUnknown},
    };
    for (const VersionCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Platform) << " " << C.Major << "." << C.Minor << " \"" << C.ServicePack
                                        << "\" type " << int(C.ProductType));
        TOsVersionInputs In;
        In.Platform = C.Platform;
        In.Major = C.Major;
        In.Minor = C.Minor;
        In.ServicePack = C.ServicePack;
        In.ProductType = C.ProductType;
        In.ServerR2Metric = C.ServerR2Metric;
        In.NativeArchitecture = C.NativeArchitecture;
        In.KernelProductVersion = C.KernelProductVersion;
        EXPECT_EQ(OsVersion(In), C.Expected);
    }
}

TEST(OsFlagsOf, SetsTheVersionsFlagAndTheNt3FamilyFlags)
{
    struct Case {
        TOsVersion Version;
        TOsFlags Expected;
    };
    // NT 3.5 also sets the NT 3 flag, and NT 3.51 sets both NT 3 and NT 3.5. Every other version
    // sets only its own flag, and osUnknown sets none.
    const Case Cases[] = {
        {osUnknown, {}},
        {osWin95, {ofWin95}},
        {osWin95OSR2, {ofWin95OSR2}},
        {osWin98, {ofWin98}},
        {osWin98SE, {ofWin98SE}},
        {osWinME, {ofWinME}},
        {osWinNT31, {ofWinNT3, ofWinNT31}},
        {osWinNT35, {ofWinNT3, ofWinNT35}},
        {osWinNT351, {ofWinNT3, ofWinNT35, ofWinNT351}},
        {osWinNT4, {ofWinNT4}},
        {osWin2000, {ofWin2000}},
        {osWinXP, {ofWinXP}},
        {osWin2003, {ofWin2003}},
        {osWinXP64, {ofWinXP64}},
        {osWin2003R2, {ofWin2003R2}},
        {osWinVista, {ofWinVista}},
        {osWinServer2008, {ofWinServer2008}},
        {osWin7, {ofWin7}},
        {osWinServer2008R2, {ofWinServer2008R2}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(OsFlagsOf(C.Version).Bits(), C.Expected.Bits()) << int(C.Version);
}
