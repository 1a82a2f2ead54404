/*
 * Keeps the panels and the simple text in fields and hands them to the platform status window.
 * Each setter ends in ShowPanels, which does nothing while there is no window, so the CreateWnd
 * call shows whatever was set before the window existed.
 */
#include "platform/stdctrls/StatusBar.h"

#include <commctrl.h>

#include "platform/stdctrls/ComCtrls.h"

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner)
{
    InitCommonControl(ICC_BAR_CLASSES);
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
}

void TStatusBar::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, STATUSCLASSNAMEA);
    // The toolkit places the bar; the window must not move itself to its parent's bottom.
    Params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE;
}

void TStatusBar::CreateWnd()
{
    inherited::CreateWnd();
    ShowPanels();
}

void TStatusBar::AddPanel(const std::string& Text, int Width)
{
    FPanels.push_back({Text, Width});
    ShowPanels();
}

void TStatusBar::SetPanelText(int Index, const std::string& Text)
{
    FPanels.at(static_cast<size_t>(Index)).Text = Text;
    ShowPanels();
}

void TStatusBar::SetSimplePanel(bool Value)
{
    FSimplePanel = Value;
    ShowPanels();
}

void TStatusBar::SetSimpleText(const std::string& Value)
{
    FSimpleText = Value;
    ShowPanels();
}

void TStatusBar::ShowPanels()
{
    // Without a window the fields alone hold the state.
    if (!HandleAllocated())
        return;
    SendMessageA(FHandle, SB_SIMPLE, FSimplePanel ? TRUE : FALSE, 0);
    if (FSimplePanel) {
        SendMessageA(FHandle, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(FSimpleText.c_str()));
        return;
    }
    std::vector<int> Rights;
    int Right = 0;
    for (const TStatusPanel& Panel : FPanels)
        Rights.push_back(Right += Panel.Width);
    // The last part runs to the bar's right edge. With panels of width 120 and 80 the right edges
    // are 120 and -1, so the second panel takes the rest of the bar instead of ending at 200.
    if (!Rights.empty())
        Rights.back() = -1;
    SendMessageA(FHandle, SB_SETPARTS, Rights.size(), reinterpret_cast<LPARAM>(Rights.data()));
    for (size_t I = 0; I < FPanels.size(); ++I)
        SendMessageA(FHandle, SB_SETTEXTA, I, reinterpret_cast<LPARAM>(FPanels[I].Text.c_str()));
}
