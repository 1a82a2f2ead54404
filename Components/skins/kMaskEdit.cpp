/*
 * A masked edit that forwards its construction, loading and parent changes to its skin state. Skin
 * commands are answered first and, when handled, go no further. Every other message passes through
 * the platform edit and then to the skin state.
 */
#include "Components/skins/kMaskEdit.h"

#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"

TkMaskEdit::TkMaskEdit(TComponent* AOwner)
    : TMaskEdit(AOwner), FSkin(this, {.Kind = ckEdit, .Section = "EDIT", .CacheBmp = true, .BoundLabel = true})
{
    // The edit's name is no text for it.
    ExcludeControlStyle(csSetCaption);
}

TkMaskEdit::~TkMaskEdit() = default;

void TkMaskEdit::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkMaskEdit::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
}

void TkMaskEdit::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    FSkin.ParentChanged();
}

void TkMaskEdit::Change()
{
    if (ComponentState().Contains(csLoading))
        return;
    inherited::Change();
}

bool TkMaskEdit::HandleOwnSkinCommand(TMessage& Message)
{
    // When the parent's update ends, the client area is invalidated and WM_NCPAINT with wParam 1
    // repaints the whole frame.
    if (FSkin.EndsParentUpdate(Message)) {
        if (HandleAllocated()) {
            InvalidateRect(Handle(), nullptr, TRUE);
            SendMessageA(Handle(), WM_NCPAINT, 1, 0);
        }
        return true;
    }
    return FSkin.SkinAwareCommand(Message, [this](uint16_t Command) {
        if (Command == SMC_REMOVESKIN)
            Invalidate();
        if (Command == SMC_REFRESH && HandleAllocated()) {
            SendMessageA(Handle(), WM_NCPAINT, 1, 0);
            Repaint();
        }
    });
}

void TkMaskEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    inherited::WndProc(Message);
    // The skin state sees each message only after the platform edit has processed it.
    FSkin.MessageHandled(Message);
}
