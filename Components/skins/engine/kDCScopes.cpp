#include "Components/skins/engine/kDCScopes.h"

#include "platform/ui/Controls.h"

void RedrawAgain(HWND Wnd)
{
    if (const TWinControl* Control = FindControl(Wnd); Control && !Control->Visible())
        return;
    SendMessageA(Wnd, WM_SETREDRAW, 1, 0);
}
