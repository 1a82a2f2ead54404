#include "Components/skins/tools/kSplitter.h"

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "platform/ControlMessages.h"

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
    SnapCollapsedSiblings();
    // A handler of the press may free the splitter; its destructor gives the hints back.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MouseDown(Button, Shift, X, Y);
    if (!Alive())
        return;
    // A handler of the press may disable or hide the splitter, or a parent, which lets the
    // mouse go then: the press ends there as a cancelled one (no drag, its line gone, the hints
    // back).
    if (!ShownAndEnabled()) {
        Perform(WM_CANCELMODE, 0, 0);
        return;
    }
    FSplitterPressed = true;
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
    // OnMouseUp or OnMoved may free the splitter; its destructor gives the hints back.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MouseUp(Button, Shift, X, Y);
    if (!Alive())
        return;
    FSplitterPressed = false;
    if (ResizeStyle() == rsUpdate)
        Invalidate();
    GiveHintsBack();
}

void TkSplitter::Paint()
{
    TkCommonData* Data = SkinData();
    if (!Data->Skinned()) {
        inherited::Paint();
        return;
    }
    Data->InitCacheBmp();
    TBitmap* Cache = Data->CacheBmp.get();
    const int State = FSplitterPressed && ResizeStyle() == rsUpdate ? 2 : Data->ControlIsActive() ? 1 : 0;
    if (!PaintControlItemOnParent(Data, Parent(), true, State, Rect(0, 0, Width(), Height()), TPoint{Left(), Top()},
                                  Cache, true))
        return;
    BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), Cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    // The image is made anew at every paint.
    Data->CacheBmp.reset();
    if (HasState(this, csDesigning)) {
        TCanvas* C = Canvas();
        C->Pen()->SetStyle(psDot);
        C->Pen()->SetMode(pmXor);
        C->Pen()->SetColor(TColor(0xFFD8CE));
        C->Brush()->SetStyle(bsClear);
        C->Rectangle(0, 0, Width(), Height());
    }
    Fire(OnPaint, this);
}

void TkSplitter::LookChanged()
{
    SkinData()->BGChanged = true;
    Invalidate();
}

void TkSplitter::SkinnedDispatch(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    switch (Message.Msg) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_MOUSEWHEEL:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED: Data->BGChanged = true; break;
    case WM_ERASEBKGND:
    case WM_NCPAINT: Message.Result = 1; return;
    case SM_SKINCMD:
        // Invalidated, not painted here: a graphic control is handed no DC of its own with the
        // command, and its paint comes through its parent's.
        if (TSMSkinCmd{Message}.Command() == SMC_PARENTPAINTED && Data->IsUpdating()) {
            Data->Updating = false;
            Invalidate();
            return;
        }
        break;
    }
    if (CommonWndProc(Message, Data))
        return;
    // A paint runs the caller's OnPaint, and the pointer's crossing its OnMouseEnter or
    // OnMouseLeave: either may free the splitter. Nothing below is about a paint.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    if (!Alive() || Message.Msg == WM_PAINT)
        return;
    const bool Designing = HasState(this, csDesigning);
    switch (Message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        if (!Data->Focused && !Designing) {
            Data->MouseAbove = Message.Msg == CM_MOUSEENTER;
            LookChanged();
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENTER:
    case CM_EXIT:
        Data->Focused = Message.Msg == WM_SETFOCUS || Message.Msg == CM_ENTER;
        Data->MouseAbove = false;
        LookChanged();
        break;
    }
}

void TkSplitter::Dispatch(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD) {
        const bool Handled = FSkin.SkinAwareCommand(Message, [this](uint16_t Command) {
            if (Command != SMC_SETNEWSKIN)
                Invalidate();
        });
        if (Handled)
            return;
    }
    // Cancel mode or another window taking the mouse ends the press as its release would.
    if (FHoldsHints && PressCancelled(Message)) {
        FSplitterPressed = false;
        GiveHintsBack();
        Invalidate();
    }
    if (ControlIsReady(this) && SkinData()->Skinned()) {
        SkinnedDispatch(Message);
        return;
    }
    inherited::Dispatch(Message);
}
