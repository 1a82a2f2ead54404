/*
 * Starts and stops the library's units in one fixed order, and records each unit's version for the
 * executable's module. UclUnits pairs each unit's name and version record with an optional start
 * and end function. InitializeUclUnits walks the table from top to bottom: it runs each start
 * function, then records that unit's version, and maps the drag cursors when it is done.
 * FinalizeUclUnits walks the table from the bottom up, removing version records and running each
 * end function. UclUnitVersioning, near the end of the table, ends second, so its registry closes
 * before most other units finish.
 */
#include "Components/ucl/system/UclUnits.h"

#include <windows.h>

#include "Components/ucl/UclBase.h"
#include "Components/ucl/UclRTTI.h"
#include "Components/ucl/system/UclAnsiStrings.h"
#include "Components/ucl/system/UclSysInfo.h"
#include "Components/ucl/system/UclSysUtils.h"
#include "Components/ucl/system/UclUnicode.h"
#include "Components/ucl/system/UclUnitVersioning.h"
#include "platform/ui/Forms.h"

namespace {
// One revision text and one date text, shared by every unit's version record.
constexpr const char* UnitRevision = "$Revision: 132 $";
constexpr const char* UnitDate = "$Date: 2011-03-14 09:12:05 +0100 (Mo, 14 Mrz 2011) $";

// Reads the ANSI code page's default character, which the code page uses for a character it cannot
// represent, into AnsiDefaultChar. A failed query throws rather than leaving the character unset.
// This is the first start function the table runs.
void InitUclBase()
{
    CPINFO Info{};
    if (!GetCPInfo(CP_ACP, &Info))
        throw EUclInternalError(SNoAnsiReplacementChar);
    AnsiDefaultChar = static_cast<char>(Info.DefaultChar[0]);
}

void InitUclAnsiStrings()
{
    LoadCharTables(AnsiCharTables);
}

void InitUclStrings()
{
    LoadCharTables(StringCharTables);
}

// The component library's drag cursors under the ids its controls use. Only when the
// screen exists; a failure leaves the cursors as they were.
void MapDragCursors()
{
    if (!Screen)
        return;
    try {
        // Read once and set under three of the four ids; the second id gets the single-item drag
        // cursor instead.
        HCURSOR MultiDrag = Screen->Cursors(crMultiDrag);
        Screen->SetCursors(368, MultiDrag);
        Screen->SetCursors(369, Screen->Cursors(crDrag));
        Screen->SetCursors(370, MultiDrag);
        Screen->SetCursors(371, MultiDrag);
    } catch (const Exception&) {
    }
}

// GetModuleHandleA(nullptr) gives the handle of the executable that started the process, so every
// unit's version is recorded under that module.
TModuleInstance ProgramInstance()
{
    return reinterpret_cast<TModuleInstance>(GetModuleHandleA(nullptr));
}

// Set by the first InitializeUclUnits call.
bool UclUnitsStarted = false;
}

// Start functions run from top to bottom and end functions from bottom to top. UclResources is
// therefore the first to start and the last to end, and UclRTTI is the last to start and the first
// to end. A unit with nullptr in both slots only records its version.
const std::array<TUclUnit, 27> UclUnits = {{
    {"UclResources",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclResources $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclBase",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclBase $", UnitRevision, UnitDate, "UCL\\source\\common", "", nullptr},
     InitUclBase,
     nullptr},
    {"UclWin32",
     {"$URL: svn://tarn/ucl/trunk/source/windows/UclWin32 $", UnitRevision, UnitDate, "UCL\\source\\windows", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclStringConversions",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclStringConversions $", UnitRevision, UnitDate, "UCL\\source\\common",
      "", nullptr},
     nullptr,
     nullptr},
    {"UclLogic",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclLogic $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"Ucl8087",
     {"$URL: svn://tarn/ucl/trunk/source/common/Ucl8087 $", UnitRevision, UnitDate, "UCL\\source\\common", "", nullptr},
     nullptr,
     nullptr},
    {"UclMath",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclMath $", UnitRevision, UnitDate, "UCL\\source\\common", "", nullptr},
     nullptr,
     nullptr},
    {"UclDateTime",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclDateTime $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclSecurity",
     {"$URL: svn://tarn/ucl/trunk/source/windows/UclSecurity $", UnitRevision, UnitDate, "UCL\\source\\windows", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclConsole",
     {"$URL: svn://tarn/ucl/trunk/source/windows/UclConsole $", UnitRevision, UnitDate, "UCL\\source\\windows", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclStreams",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclStreams $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclIniFiles",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclIniFiles $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclWideStrings",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclWideStrings $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclSynch",
     {"$URL: svn://tarn/ucl/trunk/source/windows/UclSynch $", UnitRevision, UnitDate, "UCL\\source\\windows", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclMime",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclMime $", UnitRevision, UnitDate, "UCL\\source\\common", "", nullptr},
     nullptr,
     nullptr},
    {"UclSimpleXml",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclSimpleXml $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclRegistry",
     {"$URL: svn://tarn/ucl/trunk/source/windows/UclRegistry $", UnitRevision, UnitDate, "UCL\\source\\windows", "",
      nullptr},
     nullptr,
     nullptr},
    // Loads no library module in this program, so it has none to free at its end.
    {"UclShell",
     {"$URL: svn://tarn/ucl/trunk/source/windows/UclShell $", UnitRevision, UnitDate, "UCL\\source\\windows", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclFileUtils",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclFileUtils $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclSysUtils",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclSysUtils $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     FinalizeUclSysUtils},
    {"UclCharsets",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclCharsets $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     nullptr},
    {"UclAnsiStrings",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclAnsiStrings $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     InitUclAnsiStrings,
     nullptr},
    {"UclSysInfo",
     {"$URL: svn://tarn/ucl/trunk/source/windows/UclSysInfo $", UnitRevision, UnitDate, "UCL\\source\\windows", "",
      nullptr},
     InitUclSysInfo,
     nullptr},
    {"UclUnicode",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclUnicode $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     InitUclUnicode,
     DoneUclUnicode},
    {"UclStrings",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclStrings $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     InitUclStrings,
     nullptr},
    {"UclUnitVersioning",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclUnitVersioning $", UnitRevision, UnitDate, "UCL\\source\\common", "",
      nullptr},
     nullptr,
     CloseUnitVersionRegistry},
    {"UclRTTI",
     {"$URL: svn://tarn/ucl/trunk/source/common/UclRTTI $", UnitRevision, UnitDate, "UCL\\source\\common", "", nullptr},
     InitUclRtti,
     DoneUclRtti},
}};

void InitializeUclUnits()
{
    // The flag is set before any start function runs. A second call therefore returns at once,
    // even when an earlier start function threw part way through the table.
    if (UclUnitsStarted)
        return;
    UclUnitsStarted = true;
    for (const TUclUnit& Unit : UclUnits) {
        if (Unit.Init)
            Unit.Init();
        // Recorded after the unit's start function, so a unit whose start function throws leaves
        // no version record.
        AddUnitVersion(ProgramInstance(), &Unit.Version);
    }
    MapDragCursors();
}

void FinalizeUclUnits()
{
    // The reverse walk ends the units in the opposite order to how they started. For each unit,
    // the version records are removed before its end function runs. For UclUnitVersioning, this
    // removal happens before CloseUnitVersionRegistry releases the registry.
    for (auto Unit = UclUnits.rbegin(); Unit != UclUnits.rend(); ++Unit) {
        RemoveUnitVersions(ProgramInstance());
        if (Unit->Finalize)
            Unit->Finalize();
    }
}
