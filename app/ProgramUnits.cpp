#include "app/ProgramUnits.h"

#include "browser/Browser.h"
#include "browser/DialogHelpers.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/KelHooks.h"
#include "kelbox/SetIp.h"
#include "kelbox/TarnProtocol.h"
#include "tarnnet/EtherOutputs.h"
#include "tarnnet/MM_Midi.h"
#include "tarnnet/sockets/CustomNetSocket.h"
#include "tarnobject/AppInfo.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/SConstants.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnObject.h"

void InitializeUnits()
{
    InitTarnObject();
    InitDirty();
    InitBrowser();
    InitEtherOutputs();
    InitMidi();
    InitKelBoxes();
    InitTarnProtocol();
    ReadVersionInfo();
}

void InstallScreenHooks()
{
    ConfirmDeleteHook = ConfirmDeleteDialog;
    InstallSetIpDialog();
    BrowserImagesHook = AttachBrowserImages;
}

void FinalizeUnits()
{
    UnloadSocketLibrary();
    FreeStatusList();
    ObjSystemClosed = true;
}
