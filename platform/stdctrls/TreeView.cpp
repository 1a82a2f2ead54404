#include "platform/stdctrls/TreeView.h"

#include <commctrl.h>

#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/core/Events.h"
#include "platform/stdctrls/ComCtrls.h"

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner)
{
    InitCommonControl(ICC_TREEVIEW_CLASSES);
    SetBounds(0, 0, 121, 97);
    // A window's colour, not its parent's.
    SetColor(clWindow);
    SetParentColor(false);
}

void TTreeView::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, WC_TREEVIEWA);
    Params.Style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTreeView::CreateWnd()
{
    inherited::CreateWnd();
    GiveColorToTree();
}

// The tree shows one background: the window paints its rows in its own colour, and the erase
// fills the rest with that colour too. Erased in the toolkit's Color instead, the screen showed
// the rows' labels as patches of the tree's colour on the Color, and a print (the tree filling
// its whole client when it paints into a given DC) showed the tree's colour all over. Color is
// the tree's colour as long as nobody gives the window another one (a skin does).
void TTreeView::GiveColorToTree()
{
    if (!HandleAllocated())
        return;
    // The window's colour stays the system's, following its changes.
    const LPARAM Given = Color() == clWindow ? -1 : static_cast<LPARAM>(ColorToRGB(Color()));
    SendMessageA(Handle(), TVM_SETBKCOLOR, 0, Given);
}

void TTreeView::CMColorChanged(TMessage& Message)
{
    inherited::Dispatch(Message);
    GiveColorToTree();
}

void TTreeView::WMEraseBkgnd(TMessage& Message)
{
    TWMEraseBkgnd Erase{Message};
    const auto Own = static_cast<COLORREF>(SendMessageA(Handle(), TVM_GETBKCOLOR, 0, 0));
    const COLORREF Fill = Own == CLR_NONE ? GetSysColor(COLOR_WINDOW) : Own;
    RECT Client;
    GetClientRect(Handle(), &Client);
    HBRUSH Brush = CreateSolidBrush(Fill);
    FillRect(Erase.DC(), &Client, Brush);
    DeleteObject(Brush);
    Erase.SetResult(1);
}

void TTreeView::CNNotify(TMessage& Message)
{
    TWMNotify Notify{Message};
    if (Notify.NMHdr()->code != static_cast<UINT>(NM_CUSTOMDRAW) || !OnCustomDraw)
        return;
    auto* Draw = Notify.Record<NMTVCUSTOMDRAW>();
    if (Draw->nmcd.dwDrawStage != CDDS_PREPAINT) {
        Message.Result = CDRF_DODEFAULT;
        return;
    }
    bool DefaultDraw = true;
    Fire(OnCustomDraw, this, ClientRect(), DefaultDraw);
    Message.Result = DefaultDraw ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT;
}

void TTreeView::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_NOTIFY: CNNotify(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    default: inherited::Dispatch(Message);
    }
}
