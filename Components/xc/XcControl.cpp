/*
 * Base behaviour for the library's windowless controls: bounds-change notices, mouse-enter and
 * mouse-exit events, an update counter that holds back repaints, a theme switch, and drawing of
 * the parent's background under the control. Sub-objects report to SubObjectChanged, which
 * repaints only when no update, load, stream read or destruction is under way. EndUpdate calls it
 * once the count falls to 0. Theme messages and the CtlXP switch go to ThemeChanged, which
 * repaints only where a subclass supports themes.
 */
#include "Components/xc/XcControl.h"

#include "Components/xc/XcClass.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"

TXcControl::TXcControl(TComponent* AOwner) : TGraphicControl(AOwner) {}

int32_t TXcControl::QueryInterface(const TGUID& IID, void** Obj)
{
    return QueryInterfaces<IXcCtlXPControl, IXcBackground>(this, IID, Obj);
}

void TXcControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The old bounds are taken before the change and compared with the bounds actually set, so
    // only real changes are reported: moving from (0, 0) to (5, 0) at the same size reports
    // bcPosition alone.
    const TRect Old = BoundsRect();
    // A new size runs the caller's OnResize, which may free this control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!Alive())
        return;
    uint8_t Changes = 0;
    if (Left() != Old.Left || Top() != Old.Top)
        Changes |= bcPosition;
    if (Width() != Old.Width() || Height() != Old.Height())
        Changes |= bcSize;
    if (Changes && !HasState(this, csLoading))
        BoundsChanged(Changes);
}

void TXcControl::SetCtlXP(bool Value)
{
    if (FCtlXP == Value)
        return;
    FCtlXP = Value;
    ThemeChanged();
}

bool TXcControl::IsThemed()
{
    TXcApplication* App = xc::LibraryApplication;
    // ThemeSupported is false by default, so a control is themed only when a subclass supports
    // themes.
    return ThemeSupported() && App && App->UseThemes() && FCtlXP;
}

void TXcControl::EndUpdate(bool Repaint)
{
    // The count stops at 0: an unmatched EndUpdate would leave it below 0, and every
    // BeginUpdate/EndUpdate pair after it would then end without repainting.
    if (FUpdateCount > 0)
        --FUpdateCount;
    // With two BeginUpdate calls, the first EndUpdate(true) leaves 1 and paints nothing; the
    // second reaches 0 and repaints.
    if (FUpdateCount == 0 && Repaint)
        SubObjectChanged(nullptr);
}

bool TXcControl::DrawBackgroundPart(TCanvas* Target, const TRect& R, uint16_t, TPoint Origin)
{
    if (TBitmap* Image = GetBackgroundImage()) {
        TPoint Q;
        MapToBackground(Origin, Q);
        Target->CopyRect(R, Image->Canvas(), TRect{Q.X, Q.Y, Q.X + R.Width(), Q.Y + R.Height()});
    }
    // True even without an image, so the caller takes the background as drawn and fills nothing.
    return true;
}

void TXcControl::MapToBackground(TPoint P, TPoint& Q)
{
    // Without a parent image the point maps to itself.
    if (HasBackgroundImage())
        MapControlToBackground(this, P, Q);
    else
        Q = P;
}

void TXcControl::ThemeChanged()
{
    if (ThemeSupported())
        Invalidate();
}

void TXcControl::DoMouseEnter()
{
    // A disabled control announces no mouse entry or exit.
    if (Enabled())
        Fire(OnMouseEnter, this);
}

void TXcControl::DoMouseExit()
{
    if (Enabled())
        Fire(OnMouseExit, this);
}

void TXcControl::SubObjectChanged(TObject*)
{
    // Changes during an update, a load, a stream read or destruction are not painted; the
    // outermost EndUpdate(true) repaints afterwards.
    if (IsUpdating() || HasState(this, csLoading) || HasState(this, csReading) || IsDestroying(this))
        return;
    Invalidate();
}

void TXcControl::DrawDesignFrame()
{
    TCanvas* C = Canvas();
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psDash);
    C->Pen()->SetMode(pmCopy);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(0, 0, Width(), Height());
}

void TXcControl::FillWithColor()
{
    TCanvas* C = Canvas();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->Pen()->SetStyle(psClear);
    C->FillRect(ClientRect());
}

void TXcControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
        // The platform's OnMouseEnter or OnMouseLeave may free the control.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TGraphicControl::Dispatch(Message);
        // A control at design time fires no mouse events.
        if (!Alive() || HasState(this, csDesigning))
            return;
        if (Message.Msg == CM_MOUSEENTER)
            DoMouseEnter();
        else
            DoMouseExit();
        return;
    }
    case CM_XcTHEMECHANGED:
    // Theme messages go to ThemeChanged only and are not passed to the platform.
    case WM_THEMECHANGED: ThemeChanged(); return;
    default: TGraphicControl::Dispatch(Message);
    }
}
