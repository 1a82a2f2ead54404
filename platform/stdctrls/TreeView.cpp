#include "platform/stdctrls/TreeView.h"

#include <commctrl.h>

#include "platform/ControlMessages.h"
#include "platform/core/Events.h"
#include "platform/stdctrls/ComCtrls.h"

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner)
{
    InitCommonControl(ICC_TREEVIEW_CLASSES);
    SetBounds(0, 0, 121, 97);
    // The tree is erased with its colour where it holds no item: a window's, not its parent's.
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
    default: inherited::Dispatch(Message);
    }
}
