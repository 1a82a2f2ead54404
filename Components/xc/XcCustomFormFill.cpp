#include "Components/xc/XcCustomFormFill.h"

#include "platform/Graphics.h"

TXcCustomFormFill::TXcCustomFormFill(TComponent* AOwner)
    : TXcWndProcComponent(AOwner), FImage(this, [this](TObject*) { ImageListChanged(this); })
{
}

int32_t TXcCustomFormFill::QueryInterface(const TGUID& IID, void** Obj)
{
    return QueryInterfaces<IXcBackground>(this, IID, Obj);
}

TWinControl* TXcCustomFormFill::OwnerWinControl() const
{
    return dynamic_cast<TWinControl*>(Owner());
}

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
    if (HWND Wnd = HookTargetHandle())
        InvalidateRect(Wnd, nullptr, Erase);
}

void TXcCustomFormFill::NotifyChildren()
{
    if (TControl* Control = GetOwnerControl())
        NotifyBackgroundChildren(Control);
}

void TXcCustomFormFill::ImageListChanged(TObject*)
{
    InvalidateOwner();
}

void TXcCustomFormFill::SubObjectChanged(TObject*)
{
    if (Enabled() && !HasState(this, csDesigning))
        InvalidateOwner();
}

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

void TXcCustomFormFill::Notification(TComponent* AComponent, TOperation Operation)
{
    TXcWndProcComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        FImage.Removed(AComponent);
}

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
    if (!Control || HasState(this, csLoading) || Destroying() || FPaintMode != pcOwnerDraw || !OnPaint)
        return false;
    const TRect Client = Control->ClientRect();
    TCanvas Target;
    Target.SetHandle(DC);
    try {
        if (FDefaultFill) {
            Target.Brush()->SetColor(Control->Color());
            Target.Brush()->SetStyle(bsSolid);
            Target.FillRect(Client);
        }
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
        switch (Message.Msg) {
        case WM_SIZE:
            if (HWND Wnd = HookTargetHandle())
                InvalidateRect(Wnd, nullptr, FALSE);
            NotifyChildren();
            break;
        case WM_ERASEBKGND:
            if (PaintFormBackground(TWMEraseBkgnd{Message}.DC())) {
                Message.Result = 1;
                return;
            }
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (HWND Wnd = HookTargetHandle()) {
                InvalidateRect(Wnd, nullptr, FALSE);
                NotifyChildren();
            }
            break;
        case WM_PALETTECHANGED:
            InvalidateOwner();
            NotifyChildren();
            break;
        default: break;
        }
    }
    TXcWndProcComponent::HookedWindowProc(Message);
}
