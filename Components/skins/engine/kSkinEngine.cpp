#include "Components/skins/engine/kSkinEngine.h"

#include <windows.h>
#include <ole2.h>

#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinSystem.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "Components/skins/engine/skDials.h"
#include "Components/skins/engine/skPNG.h"
#include "Components/skins/engine/skShellCtrls.h"
#include "Components/skins/files/skSkinPack.h"

namespace {
// The packed skin reader's warning as the engine shows it.
class TSkinPackWarningBox : public TSkinPackWarnings {
public:
    void Warn(const std::string& Text) override { ShowWarningBox(Text); }
};
TSkinPackWarningBox PackWarningBox;

bool Initialized = false;
// OLE refuses a thread already set up for another apartment; then there is nothing to undo.
bool OleStarted = false;
}

void InitializeSkinEngine()
{
    if (Initialized)
        return;
    Initialized = true;
    OleStarted = SUCCEEDED(OleInitialize(nullptr));
    InitializeStyleSimply();
    InitializeShellFolders();
    CreateSharedAccessors();
    LookUpLayeredWindows();
    SetSkinPackWarnings(&PackWarningBox);
    RegisterSkinPng();
}

void FinalizeSkinEngine()
{
    if (!Initialized)
        return;
    Initialized = false;
    UnregisterSkinPng();
    SetSkinPackWarnings(nullptr);
    ClearMenuBgCache();
    ClearMenuWindowArray();
    // A manager that still hooks the dialogs leaves their providers behind; freeing them
    // can take further menu windows' subclasses with them.
    HookedDialogs().clear();
    ClearMenuWindowArray();
    HideAllGlows();
    ReleaseLayeredWindows();
    FreeSharedAccessors();
    FinalizeShellFolders();
    FinalizeStyleSimply();
    if (OleStarted)
        OleUninitialize();
    OleStarted = false;
}

bool SkinEngineInitialized()
{
    return Initialized;
}
