/*
 * Connects the platform's scroll box to a skin state. The constructor sets its starting look, and
 * AfterConstruction and Loaded each run the inherited step before passing on to the skin state.
 * WndProc sends skin commands (SM_SKINCMD) to HandleOwnSkinCommand before anything else, and a
 * command it handles never reaches the inherited procedure. Commands from the control's own
 * manager repaint it, and new-skin, remove and refresh commands also go on to every child. Mouse
 * enter and leave fire their events and then still reach the inherited procedure.
 */
#include "Components/skins/kScrollBox.h"

#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"
#include "Components/skins/kSkinManager.h"
#include "platform/ControlMessages.h"

TkScrollBox::TkScrollBox(TComponent* AOwner)
    : TScrollBox(AOwner), FSkin(this, {.Kind = ckScrollBox, .Section = "PANEL_LOW", .CacheBmp = true})
{
    IncludeControlStyle(csAcceptsControls);
    SetWidth(185);
    SetHeight(41);
    SetAutoScroll(true);
    SetBorderStyle(bsSingle);
}

TkScrollBox::~TkScrollBox() = default;

void TkScrollBox::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkScrollBox::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
}

void TkScrollBox::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    // A control that gets a parent reloads its skin data; clearing the parent leaves the skin data
    // as it is.
    if (AParent)
        SkinData()->Loaded();
}

int TkScrollBox::FrameWidth() const
{
    // Example: a single border with BorderWidth 3 gives 5; bsNone with BorderWidth 3 gives 3.
    return (BorderStyle() == bsSingle ? 2 : 0) + BorderWidth();
}

bool TkScrollBox::HandleOwnSkinCommand(TMessage& Message)
{
    // Own is true only when the command's LParam is this control's manager. A control without a
    // manager therefore matches a zero LParam.
    const bool Own = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinData()->GetSkinManager();
    switch (SkinCommandOf(Message.WParam)) {
    case SMC_SETNEWSKIN:
        // The new skin reaches the children first, whichever manager sends it; the command counts
        // as handled either way.
        BroadcastToChildControls(this, Message);
        if (Own)
            CommonWndProc(Message, SkinData());
        return true;
    case SMC_REMOVESKIN:
    case SMC_REFRESH:
        if (Own) {
            CommonWndProc(Message, SkinData());
            // A control without a window, or one being destroyed, is not redrawn, but its children
            // still hear the command below.
            if (HandleAllocated() && !HasState(this, csDestroying))
                RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
        }
        BroadcastToChildControls(this, Message);
        return true;
    case SMC_ISSKINNED:
    case SMC_GETAPPLICATION:
        // Only the common procedure answers these, and its result decides whether the inherited
        // procedure sees them as well.
        return CommonWndProc(Message, SkinData());
    case SMC_BEFORESCROLL:
        Fire(OnBeforeScroll, this);
        return true;
    case SMC_AFTERSCROLL:
        if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
        Fire(OnAfterScroll, this);
        return true;
    }
    // Any other skin command goes on to the inherited procedure.
    return false;
}

void TkScrollBox::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    if (Message.Msg == CM_MOUSEENTER)
        Fire(OnMouseEnter, this);
    if (Message.Msg == CM_MOUSELEAVE)
        Fire(OnMouseLeave, this);
    inherited::WndProc(Message);
}
