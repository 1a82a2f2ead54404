#include "Components/skins/engine/kDCScopes.h"

#include "platform/ui/Controls.h"

bool HiddenMeanwhile(HWND Wnd)
{
    // A hide refused while the form shows leaves Visible off but the form still showing, as a
    // form without the skin shows it; a control merely inside a hidden parent is not hidden.
    const TWinControl* Control = FindControl(Wnd);
    return Control && !Control->Visible() && !Control->Showing();
}

void RedrawAgain(HWND Wnd)
{
    if (!HiddenMeanwhile(Wnd))
        SendMessageA(Wnd, WM_SETREDRAW, 1, 0);
}
