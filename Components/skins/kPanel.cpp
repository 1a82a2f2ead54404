/*
 * A panel that answers its skin manager's commands, passes skin changes on to its children, and
 * lets an OnPaint handler replace the platform's painting and erasing.
 */
#include "Components/skins/kPanel.h"

#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"
#include "Components/skins/kSkinManager.h"
#include "platform/ControlMessages.h"

TkPanel::TkPanel(TComponent* AOwner) : TPanel(AOwner), FSkin(this, {.Kind = ckPanel, .CacheBmp = true}) {}

TkPanel::~TkPanel() = default;

void TkPanel::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkPanel::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
}

void TkPanel::Paint()
{
    if (OnPaint && Showing()) {
        OnPaint(this, Canvas());
        return;
    }
    inherited::Paint();
}

// The skin broadcasts go on to the children; none reaches the platform's panel.
bool TkPanel::HandleOwnSkinCommand(TMessage& Message)
{
    // LParam carries the sending manager; only its own manager's commands change this panel. The
    // children are told in every case.
    const bool Own = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinData()->GetSkinManager();
    switch (SkinCommandOf(Message.WParam)) {
    case SMC_SETNEWSKIN:
        // On a new skin the children are told before the panel itself; on removal and refresh, the
        // panel goes first.
        ExcludeControlStyle(csOpaque);
        BroadcastToChildControls(this, Message);
        if (Own)
            CommonWndProc(Message, SkinData());
        return true;
    case SMC_REMOVESKIN:
        ExcludeControlStyle(csOpaque);
        if (Own) {
            CommonWndProc(Message, SkinData());
            Invalidate();
        }
        BroadcastToChildControls(this, Message);
        return true;
    case SMC_REFRESH:
        if (Own) {
            CommonWndProc(Message, SkinData());
            if (HandleAllocated())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
        }
        BroadcastToChildControls(this, Message);
        return true;
    case SMC_ISSKINNED:
    case SMC_GETAPPLICATION:
    case SMC_GETBG:
        // These three return whatever the common handler reports; other commands go to the
        // platform panel.
        return CommonWndProc(Message, SkinData());
    }
    return false;
}

void TkPanel::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    // With an OnPaint handler, erasing is reported as done so that the handler paints over an
    // unerased area.
    if (Message.Msg == WM_ERASEBKGND && OnPaint) {
        Message.Result = 1;
        return;
    }
    inherited::WndProc(Message);
    // Mouse enter and leave events fire only after the platform panel has handled the message.
    if (Message.Msg == CM_MOUSEENTER)
        Fire(OnMouseEnter, this);
    if (Message.Msg == CM_MOUSELEAVE)
        Fire(OnMouseLeave, this);
}
