#include "Components/skins/engine/kDCScopes.h"

#include "platform/ui/Controls.h"

bool HiddenMeanwhile(HWND Wnd)
{
    // Showing, not Visible: a hide refused while the form shows leaves Visible off but the
    // window on the screen, as a form without the skin shows it.
    const TWinControl* Control = FindControl(Wnd);
    return Control && !Control->Showing();
}

void RedrawAgain(HWND Wnd)
{
    if (!HiddenMeanwhile(Wnd))
        SendMessageA(Wnd, WM_SETREDRAW, 1, 0);
}
