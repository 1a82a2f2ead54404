/*
 * Hooks the owner form's window procedure and, while enabled, handles size, erase, scroll and
 * palette messages before passing each one on to the base hook. WM_ERASEBKGND is answered by
 * PaintFormBackground only in the owner-draw mode with an OnPaint handler; otherwise the form
 * erases its own background. Size and scroll changes invalidate the hooked window and tell the
 * owner's children, through NotifyBackgroundChildren, that their background moved. Palette
 * messages walk the owner's controls recursively and realize the palette of each library control
 * that has one. Property changes, image changes, installing and removing the hook all end in
 * InvalidateOwner, which does nothing once the component is being destroyed.
 */
#include "Components/xc/XcCustomFormFill.h"

#include "Components/xc/XcControl.h"
#include "Components/xc/XcCustomButton.h"
#include "Components/xc/XcCustomControl.h"
#include "Components/xc/XcDrawing.h"
#include "platform/Graphics.h"

namespace {

// The palette a control of the library needs for its picture; other controls need none.
HPALETTE ControlPalette(TControl* Control)
{
    // The first matching library class supplies the palette. A control of none of these classes
    // gets nullptr, so RealizeControlPalettes realizes nothing for it but still walks its
    // children.
    if (auto* Windowed = dynamic_cast<TXcCustomControl*>(Control))
        return Windowed->GetPalette();
    if (auto* Graphic = dynamic_cast<TXcControl*>(Control))
        return Graphic->GetPalette();
    if (auto* Button = dynamic_cast<TXcCustomButton*>(Control))
        return Button->GetPalette();
    return nullptr;
}

// The window a control paints in; nullptr while it has none.
HWND PaintWindow(TControl* Control)
{
    // A windowed control paints in its own window, and only once that window exists. Any other
    // control paints in its parent's window.
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control))
        return Windowed->HandleAllocated() ? Windowed->Handle() : nullptr;
    return Control->Parent() && Control->Parent()->HandleAllocated() ? Control->Parent()->Handle() : nullptr;
}

// True when realizing Palette for the window changed colours the window shows.
bool RealizeIn(HWND Wnd, HPALETTE Palette, bool Foreground)
{
    HDC DC = GetDC(Wnd);
    // The window's DC gets its own palette back before it is released.
    const bool Changed = TXcPaletteScope(DC, Palette, !Foreground).ChangedColours();
    // The scope above was a temporary, so it has already ended by this line and the DC is released
    // without it.
    ReleaseDC(Wnd, DC);
    return Changed;
}

}  // namespace

// FImage reports changes through a lambda that calls the virtual ImageListChanged, so a derived
// class's override receives them.
TXcCustomFormFill::TXcCustomFormFill(TComponent* AOwner)
    : TXcWndProcComponent(AOwner), FImage(this, [this](TObject*) { ImageListChanged(this); })
{
}

// Answers only for IXcBackground, through the shared helper.
int32_t TXcCustomFormFill::QueryInterface(const TGUID& IID, void** Obj)
{
    return QueryInterfaces<IXcBackground>(this, IID, Obj);
}

// Yields nullptr when the owner is missing or is not a windowed control; GetChildAt and
// GetChildCount then report no children.
TWinControl* TXcCustomFormFill::OwnerWinControl() const
{
    return dynamic_cast<TWinControl*>(Owner());
}

// Assigning the same mode does nothing. A new mode goes through SubObjectChanged, so it repaints
// only an enabled component outside the designer.
void TXcCustomFormFill::SetPaintMode(TXcPaintMode Value)
{
    if (FPaintMode == Value)
        return;
    FPaintMode = Value;
    SubObjectChanged(this);
}

void TXcCustomFormFill::InvalidateOwner(bool Erase)
{
    if (Destroying())
        return;
    // There is no handle before the hooked window exists; in that case nothing is invalidated.
    if (HWND Wnd = HookTargetHandle())
        InvalidateRect(Wnd, nullptr, Erase);
}

void TXcCustomFormFill::NotifyChildren()
{
    if (TControl* Control = GetOwnerControl())
        NotifyBackgroundChildren(Control);
}

// Example: in the foreground, the first visible control with a window and a palette realizes it
// and ends the walk. In the background, every such control at any depth realizes its palette.
bool TXcCustomFormFill::RealizeControlPalettes(TWinControl* Parent, bool Foreground)
{
    bool Realized = false;
    for (int I = 0; I < Parent->ControlCount(); ++I) {
        TControl* Control = Parent->Controls(I);
        // A hidden control is skipped together with all of its children, because the recursion
        // below is not reached.
        if (!Control->Visible())
            continue;
        const HWND Wnd = PaintWindow(Control);
        if (HPALETTE Palette = Wnd ? ControlPalette(Control) : nullptr) {
            // Only a realization that changed colours repaints the control.
            if (RealizeIn(Wnd, Palette, Foreground))
                Control->Invalidate();
            // In the foreground the first palette found ends the whole walk, even one that changed
            // nothing, so WM_QUERYNEWPALETTE is reported as handled.
            if (Foreground)
                return true;
            Realized = true;
        }
        // A true result from a nested call stops the foreground walk at every level up the tree.
        if (auto* Children = dynamic_cast<TWinControl*>(Control);
            Children && RealizeControlPalettes(Children, Foreground)) {
            if (Foreground)
                return true;
            Realized = true;
        }
    }
    return Realized;
}

// Unlike SubObjectChanged, an image change repaints without checking Enabled or the designer
// state.
void TXcCustomFormFill::ImageListChanged(TObject*)
{
    InvalidateOwner();
}

void TXcCustomFormFill::SubObjectChanged(TObject*)
{
    if (Enabled() && !HasState(this, csDesigning))
        InvalidateOwner();
}

// A disabled component installs no hook. During loading the hook is installed but the repaint is
// left out.
void TXcCustomFormFill::InstallIfEnabled()
{
    if (!Enabled())
        return;
    TXcWndProcComponent::InstallIfEnabled();
    if (!HasState(this, csLoading))
        InvalidateOwner();
}

void TXcCustomFormFill::RemoveHookState()
{
    TXcWndProcComponent::RemoveHookState();
    InvalidateOwner();
}

// Every removed component is handed to FImage, whatever it is.
void TXcCustomFormFill::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcWndProcComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        FImage.Removed(AComponent);
}

// Nothing is painted here; the children are only told again that their background changed.
void TXcCustomFormFill::RefreshBackground()
{
    NotifyChildren();
}

TControl* TXcCustomFormFill::GetChildAt(int Index)
{
    TWinControl* Control = OwnerWinControl();
    return Control ? Control->Controls(Index) : nullptr;
}

int TXcCustomFormFill::GetChildCount()
{
    TWinControl* Control = OwnerWinControl();
    return Control ? Control->ControlCount() : 0;
}

bool TXcCustomFormFill::PaintFormBackground(HDC DC)
{
    TControl* Control = GetOwnerControl();
    // Painting is skipped while loading or destroying, outside the owner-draw mode, or without a
    // handler; returning false lets the form erase itself.
    if (!Control || HasState(this, csLoading) || Destroying() || FPaintMode != pcOwnerDraw || !OnPaint)
        return false;
    const TRect Client = Control->ClientRect();
    TCanvas Target;
    Target.SetHandle(DC);
    // The canvas borrows the system's DC, so the handle is detached on both the normal and the
    // exception path before the canvas goes.
    try {
        if (FDefaultFill) {
            Target.Brush()->SetColor(Control->Color());
            Target.Brush()->SetStyle(bsSolid);
            Target.FillRect(Client);
        }
        // The handler gets the client size at the origin; for example, a 300 by 200 client area
        // arrives as {0, 0, 300, 200}.
        OnPaint(this, &Target, TRect{0, 0, Client.Width(), Client.Height()});
    } catch (...) {
        Target.SetHandle(nullptr);
        throw;
    }
    Target.SetHandle(nullptr);
    return true;
}

void TXcCustomFormFill::HookedWindowProc(TMessage& Message)
{
    if (Enabled()) {
        // WM_ERASEBKGND and WM_QUERYNEWPALETTE can return early without reaching the base hook;
        // every other case falls through to it.
        switch (Message.Msg) {
        case WM_SIZE:
            // A tiled picture stands where it stood, so it is not erased again; a handler
            // draws for the whole client size, so a new size changes all of it, and the
            // part it drew for the old size would stay.
            if (HWND Wnd = HookTargetHandle())
                InvalidateRect(Wnd, nullptr, FPaintMode == pcOwnerDraw && OnPaint);
            NotifyChildren();
            break;
        case WM_ERASEBKGND:
            if (PaintFormBackground(TWMEraseBkgnd{Message}.DC())) {
                // A result of 1 tells the system the background has been erased.
                Message.Result = 1;
                return;
            }
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Scrolling moves the content under a fixed background, so the window is invalidated
            // without erasing and the children are told their background offset changed.
            if (HWND Wnd = HookTargetHandle()) {
                InvalidateRect(Wnd, nullptr, FALSE);
                NotifyChildren();
            }
            break;
        case WM_QUERYNEWPALETTE:
            if (TWinControl* Form = OwnerWinControl(); Form && RealizeControlPalettes(Form, true)) {
                // A result of 1 tells the system a palette was realized.
                Message.Result = 1;
                return;
            }
            break;
        case WM_PALETTECHANGED: {
            // Every palette change repaints the form and its children, including a change the form
            // itself caused.
            InvalidateOwner();
            NotifyChildren();
            // A change this form's own realization caused asks for no second one.
            const HWND Changer = reinterpret_cast<HWND>(Message.WParam);
            const HWND Own = HookTargetHandle();
            if (TWinControl* Form = OwnerWinControl(); Form && Own && Changer != Own && !IsChild(Own, Changer))
                RealizeControlPalettes(Form, false);
            break;
        }
        default: break;
        }
    }
    TXcWndProcComponent::HookedWindowProc(Message);
}
