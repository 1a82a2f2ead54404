// TXcXPThemeManager: a window-procedure hook that keeps the library's theme use in step
// with the platform: on its owner's WM_CREATE it reads the theme use afresh, on
// WM_THEMECHANGED it switches themes off and on so that every control hears it. The
// program makes one at start-up without an owner, so that one hooks nothing.
#pragma once

#include "Components/xc/XcWndProcComponent.h"

class TXcXPThemeManager : public TXcWndProcComponent {
    TARN_CLASS(TXcXPThemeManager, TXcWndProcComponent)
public:
    using TXcWndProcComponent::TXcWndProcComponent;

protected:
    // Reacts to WM_CREATE and WM_THEMECHANGED and passes every message on: a hook that kept
    // them would leave its owner's window without its own handling, not even its creation.
    void HookedWindowProc(TMessage& Message) override;
};

namespace xc {
// Made at start-up, freed at shut-down (app/ProgramUnits.h).
extern TXcXPThemeManager* XPThemeManager;
}
