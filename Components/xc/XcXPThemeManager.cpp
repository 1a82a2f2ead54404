/*
 * Adds theme handling on the hook's message path, then passes each message on through the base
 * hook.
 */
#include "Components/xc/XcXPThemeManager.h"

#include "Components/xc/XcClass.h"

TXcXPThemeManager* xc::XPThemeManager = nullptr;

void TXcXPThemeManager::HookedWindowProc(TMessage& Message)
{
    // Without the library application the messages pass on untouched.
    if (TXcApplication* App = xc::LibraryApplication) {
        if (Message.Msg == WM_CREATE)
            App->InitThemeUse();
        else if (Message.Msg == WM_THEMECHANGED && App->UseThemes()) {
            App->SetUseThemes(false);
            App->SetUseThemes(true);
        }
    }
    TXcWndProcComponent::HookedWindowProc(Message);
}
