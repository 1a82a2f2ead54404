/*
 * A splitter that takes part in the skin system: FSkin is built with the splitter kind and follows
 * the control through AfterConstruction and Loaded, and Dispatch passes skin commands to it. A
 * press holds hints and sets FSplitterPressed. MouseUp or WM_CANCELMODE clears the flag and gives
 * the hints back through GiveHintsBack. FHoldsHints lets the destructor release hints still held
 * when the splitter is freed mid-drag.
 */
#include "Components/skins/kSplitter.h"

#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"
#include "Components/skins/kSpeedButton.h"

TkSplitter::TkSplitter(TComponent* AOwner) : TSplitter(AOwner), FSkin(this, {.Kind = ckSplitter})
{
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks});
    SetWidth(6);
}

TkSplitter::~TkSplitter()
{
    if (FHoldsHints)
        ReleaseHints();
}

void TkSplitter::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkSplitter::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
}

// With AutoSnap on, a top- or left-aligned splitter moves any sibling collapsed to zero height or
// width onto its own Top or Left. For example, a zero-height panel beside a top splitter at Top
// 120 is moved to Top 120.
void TkSplitter::SnapCollapsedSiblings()
{
    TWinControl* Container = Parent();
    if (!AutoSnap() || !Container)
        return;
    for (int I = 0; I < Container->ControlCount(); ++I) {
        TControl* Sibling = Container->Controls(I);
        if (Sibling == this)
            continue;
        if (Align() == alTop && Sibling->Height() == 0)
            Sibling->SetTop(Top());
        if (Align() == alLeft && Sibling->Width() == 0)
            Sibling->SetLeft(Left());
    }
}

void TkSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    HoldHints();
    FHoldsHints = true;
    // Collapsed siblings are moved before the inherited MouseDown runs, so that code starts from
    // their snapped positions.
    SnapCollapsedSiblings();
    inherited::MouseDown(Button, Shift, X, Y);
    FSplitterPressed = true;
    // Only with rsUpdate is the splitter repainted here, so its look follows FSplitterPressed
    // while the panes resize.
    if (ResizeStyle() == rsUpdate)
        Invalidate();
}

void TkSplitter::GiveHintsBack()
{
    FHoldsHints = false;
    ReleaseHints();
}

void TkSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    inherited::MouseUp(Button, Shift, X, Y);
    FSplitterPressed = false;
    if (ResizeStyle() == rsUpdate)
        Invalidate();
    GiveHintsBack();
}

void TkSplitter::Dispatch(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD) {
        // A skin command that FSkin handles stops here. The callback repaints for every command
        // except SMC_SETNEWSKIN.
        const bool Handled = FSkin.SkinAwareCommand(Message, [this](uint16_t Command) {
            if (Command != SMC_SETNEWSKIN)
                Invalidate();
        });
        if (Handled)
            return;
    }
    // Cancel mode can end a drag without a MouseUp, so the pressed flag and the held hints are
    // reset here as well.
    if (Message.Msg == WM_CANCELMODE) {
        FSplitterPressed = false;
        GiveHintsBack();
    }
    inherited::Dispatch(Message);
}
