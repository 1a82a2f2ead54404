#include "Components/skins/engine/kDCScopes.h"

#include "platform/ui/Controls.h"

bool HiddenMeanwhile(HWND Wnd)
{
    const TWinControl* Control = FindControl(Wnd);
    return Control && !Control->Visible();
}

void RedrawAgain(HWND Wnd)
{
    if (!HiddenMeanwhile(Wnd))
        SendMessageA(Wnd, WM_SETREDRAW, 1, 0);
}
