/*
 * Starts every unit of the program in one fixed order and stops them in nearly the reverse order.
 * The utility and raster units start first and end last. The extended control library and its
 * theme manager sit between them and the object system's units, which start after the library and
 * stop before it. FinalizeUnits marks the object system closed before the theme manager and the
 * control library are freed.
 */
#include "app/ProgramUnits.h"

#include "Components/png/PngPicture.h"
#include "Components/raster32/Rast32Units.h"
#include "Components/serialport/SerPortCtl.h"
#include "Components/skins/tools/kGlyphUtils.h"
#include "Components/ucl/system/UclUnits.h"
#include "Components/xc/XcUnits.h"
#include "Components/xc/XcXPThemeManager.h"
#include "browser/Browser.h"
#include "browser/channels/ChanHooks.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/TarnProtocol.h"
#include "kelbox/screens/BoxScreens.h"
#include "tarnnet/EtherOutputs.h"
#include "tarnnet/MM_Midi.h"
#include "tarnnet/sockets/CustomNetSocket.h"
#include "tarnobject/AppInfo.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/SConstants.h"
#include "tarnobject/core/UxAppStorage.h"

void InitializeUnits()
{
    InitializeUclUnits();
    InitializeRast32Units();
    RegisterPngPicture();
    CreateDefaultEditGlyphs();
    InitSerPortCtl();
    InitializeXcUnits();
    // Without an owner the start-up theme manager hooks nothing.
    if (!xc::XPThemeManager)
        xc::XPThemeManager = New<TXcXPThemeManager>(nullptr);
    // The object system starts only once the control library and its theme manager exist.
    InitTarnObject();
    InitDirty();
    InitUxAppStorage();
    InitBrowser();
    InitChannelViews();
    InitEtherOutputs();
    InitMidi();
    InitKelBoxes();
    InitTarnProtocol();
    // The version information is read last, after every unit is up.
    ReadVersionInfo();
}

void InstallScreenServices()
{
    InstallBoxScreens();
}

void FinalizeUnits()
{
    UnloadSocketLibrary();
    FreeStatusList();
    FinalizeUxAppStorage();
    // Set after the socket library and the status list are gone, and before the theme manager and
    // the control libraries are freed.
    ObjSystemClosed = true;
    // FreeAndNil leaves the global null, so the check in InitializeUnits would make a new manager
    // on a later start.
    FreeAndNil(xc::XPThemeManager);
    FinalizeXcUnits();
    DoneSerPortCtl();
    FreeDefaultEditGlyphs();
    UnregisterPngPicture();
    FinalizeRast32Units();
    FinalizeUclUnits();
}
