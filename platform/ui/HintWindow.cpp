/*
 * Shows hint text in a borderless, top-most popup. CalcHintRect measures the text on a screen DC
 * with the hint font. ActivateHint sets the caption, keeps the rectangle on the desktop and shows
 * the window without activating it. Paint draws the caption inset by 2 pixels. FActivating is held
 * by a guard during ActivateHint so that Dispatch does not resize the window for the caption
 * change it makes.
 */
#include "platform/ui/HintWindow.h"

#include "platform/core/CounterGuard.h"
#include "platform/ui/Forms.h"

TClass HintWindowClass = THintWindow::StaticClass();

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetColor(clInfoBk);
    if (Screen)
        Canvas()->SetFont(Screen->HintFont());
    Canvas()->Brush()->SetStyle(bsClear);
}

void THintWindow::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    Params.WndParent = nullptr;
    // CS_SAVEBITS lets the system keep the screen under the popup, so hiding it restores that area
    // without repainting the windows below.
    Params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void*)
{
    TRect R{0, 0, MaxWidth, 0};
    Canvas()->SetFont(Screen ? Screen->HintFont() : Font());
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Canvas()->Font()->Handle());
    RECT Measured{0, 0, MaxWidth, 0};
    DrawTextA(DC, AHint.c_str(), static_cast<int>(AHint.size()), &Measured,
              DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    // The 6 extra pixels leave room for the border and Paint's 2-pixel inset; for example, text
    // measuring 120x30 gives the rectangle (0, 0, 126, 36).
    R.Right = Measured.right + 6;
    R.Bottom = Measured.bottom + 6;
    return R;
}

void THintWindow::ActivateHint(TRect Rect, const std::string& AHint)
{
    const TFlagGuard Activating(FActivating);
    SetCaption(AHint);
    int W = Rect.Width();
    int H = Rect.Height();
    TRect Desktop =
        Screen ? Screen->DesktopRect() : TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Right and bottom are clamped before left and top, so a hint larger than the desktop ends at
    // its top left; for example, Left 1000, width 100 on a 1024-wide desktop becomes 924.
    if (Rect.Top + H > Desktop.Bottom)
        Rect.Top = Desktop.Bottom - H;
    if (Rect.Left + W > Desktop.Right)
        Rect.Left = Desktop.Right - W;
    if (Rect.Left < Desktop.Left)
        Rect.Left = Desktop.Left;
    if (Rect.Top < Desktop.Top)
        Rect.Top = Desktop.Top;
    SetBounds(Rect.Left, Rect.Top, W, H);
    // SWP_NOACTIVATE shows the popup while the active form keeps the focus.
    SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, W, H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void THintWindow::ActivateHintData(TRect Rect, const std::string& AHint, void*)
{
    ActivateHint(Rect, AHint);
}

bool THintWindow::IsHintMsg(const MSG& Msg)
{
    uint32_t M = Msg.message;
    // Only mouse messages above WM_MOUSEMOVE count, so moving the mouse alone does not hide the
    // hint.
    return (M >= WM_KEYFIRST && M <= WM_KEYLAST) || M == CM_ACTIVATE || M == CM_DEACTIVATE || M == CM_APPKEYDOWN ||
           M == CM_APPSYSCOMMAND || M == WM_COMMAND || (M > WM_MOUSEMOVE && M <= WM_MOUSELAST) || M == WM_NCMOUSEMOVE;
}

void THintWindow::Paint()
{
    TRect R = ClientRect();
    R.Left += 2;
    R.Top += 2;
    Canvas()->Font()->SetColor(Screen ? Screen->HintFont()->Color() : clInfoText);
    Canvas()->DrawText(Caption(), R, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // HTTRANSPARENT passes mouse hits to the window underneath, so the hint never takes clicks.
    case WM_NCHITTEST: Message.Result = HTTRANSPARENT; break;
    case CM_TEXTCHANGED:
        // Changing the text outside ActivateHint resizes the window to it.
        if (!FActivating && HandleAllocated()) {
            TRect R = CalcHintRect(Screen ? Screen->Width() : 1024, Caption(), nullptr);
            SetBounds(Left(), Top(), R.Width(), R.Height());
        }
        break;
    default: inherited::Dispatch(Message);
    }
}
