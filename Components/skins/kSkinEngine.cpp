/*
 * Starts and stops the process-wide parts of the skin engine, once each. InitializeSkinEngine sets
 * up OLE and the engine's shared parts, FinalizeSkinEngine undoes them in reverse order, and a
 * repeated call of either does nothing until the other has run.
 */
#include "Components/skins/kSkinEngine.h"

#include <windows.h>
#include <ole2.h>

#include "Components/skins/kBlendGraph.h"
#include "Components/skins/kGlow.h"
#include "Components/skins/kGraphUtils.h"
#include "Components/skins/kStyleSimply.h"
#include "Components/skins/skShellCtrls.h"

namespace {
bool Initialized = false;
// OLE refuses a thread already set up for another apartment; then there is nothing to undo.
bool OleStarted = false;
}

void InitializeSkinEngine()
{
    if (Initialized)
        return;
    // The flag is set before the steps run, so a call that re-enters during them returns at once.
    Initialized = true;
    OleStarted = SUCCEEDED(OleInitialize(nullptr));
    InitializeStyleSimply();
    InitializeShellFolders();
    CreateSharedAccessors();
    LookUpLayeredWindows();
}

void FinalizeSkinEngine()
{
    if (!Initialized)
        return;
    // The flag is cleared first, so a second finalisation returns at once. Glows are hidden before
    // the shared parts they may use are freed.
    Initialized = false;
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
