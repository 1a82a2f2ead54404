#include "Components/xc/XcCustomExtCombo.h"

#include <windows.h>

#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcSpeedButton.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/Forms.h"

TXcCustomExtCombo::TXcCustomExtCombo(TComponent* AOwner) : TXcCustomMaskEdit(AOwner)
{
    TXcSpecialButton* Item = CustomButtons()->Add();
    BeginUpdate();
    SetCustomButtonsStyle(ubsCombo);
    EndUpdate(false);
    TXcSpeedButton* Button = Item->Button();
    Button->SetButtonStyle(ubsCombo);
    Button->SetCtlXP(GetCtlXP());
    Button->ButtonLayout()->SetArrow(true);
    Button->ButtonLayout()->SetArrowSize(4);
    Button->ButtonLayout()->SetArrowIndent(0);
    Button->OnClick = [this](TObject* Sender) { DropDown(Sender); };
    // The press that closes the drop-down leaves the just-closed mark, so the click that
    // completes it does not open the drop-down again.
    Button->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
        if (FDroppedDown)
            CloseUp(false);
    };
    // A press let go off the button completes no click: the mark it left goes with it, else
    // the next click on the button only spent it.
    Button->OnMouseUp = [this, Button](TObject*, TMouseButton, TShiftState, int X, int Y) {
        if (!PtInRect(Button->ClientRect(), TPoint{X, Y}))
            FJustClosed = false;
    };
}

TXcCustomExtCombo::~TXcCustomExtCombo() = default;

void TXcCustomExtCombo::BeforeDestruction()
{
    FDropDownControl.reset();
    TXcCustomMaskEdit::BeforeDestruction();
}

TXcSpeedButton* TXcCustomExtCombo::DropDownButton() const
{
    return CustomButtons()->Count() > 0 ? CustomButtons()->Items(0)->Button() : nullptr;
}

bool TXcCustomExtCombo::AllowDropDown()
{
    bool Allow = true;
    Fire(OnAllowDropDown, this, Allow);
    return Allow;
}

void TXcCustomExtCombo::SetDropDownControl(TWinControl* Control)
{
    FDropDownControl.reset(Control);
}

void TXcCustomExtCombo::CreateDropDown()
{
    CreateDropDownControl();
    TWinControl* Control = FDropDownControl.get();
    Control->SetVisible(false);
    Control->SetParent(this);
    // Hooked, so that a derived edit can watch the control; every message passes on.
    auto Previous = Control->WindowProc;
    Control->WindowProc = [Previous](TMessage& Message) { Previous(Message); };
    DropDownCreated();
}

void TXcCustomExtCombo::DropDown(TObject*)
{
    if (!AllowDropDown())
        return;
    if (FJustClosed) {
        FJustClosed = false;
        return;
    }
    if (FDroppedDown) {
        CloseUp(false);
        return;
    }
    // An edit that cannot take the focus would leave the drop-down open with nothing to
    // close it: the focus it never had cannot leave.
    if (!CanFocus())
        return;
    SetFocus();
    BeforeDropDown();
    FDroppedDown = true;
    if (FDropDownControl)
        SizeDropDown();
    else
        CreateDropDown();
    TWinControl* Control = FDropDownControl.get();
    // Below the edit from the edge where it starts: the right one in an edit laid out right
    // to left.
    const TRect Below = ClientToScreenRect(Bounds(0, Height() - 2, Control->Width(), Control->Height()));
    POINT P{Below.Left, Below.Top};
    if (Screen->Height() < P.y + Control->Height())
        P.y = P.y - Height() - Control->Height() + 2;
    if (Control->Height() <= 4) {
        Canvas()->Font()->Assign(GetFaceFont());
        Control->SetBounds(Control->Left(), Control->Top(), Control->Width(), Canvas()->TextHeight("Wq") + 2);
    }
    DoDropDown();
    HWND Window = Control->Handle();
    ::SetParent(Window, GetDesktopWindow());
    SetWindowLongPtrA(Window, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    SetWindowLongPtrA(Window, GWL_STYLE, GetWindowLongPtrA(Window, GWL_STYLE) | WS_BORDER);
    SetWindowPos(Window, HWND_TOPMOST, P.x, P.y, Control->Width(), Control->Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    Control->SetVisible(true);
    SelectCurrent();
}

void TXcCustomExtCombo::CloseUp(bool Accept)
{
    if (!FDroppedDown)
        return;
    if (!Accept)
        FJustClosed = true;
    // The focus's events and the drop-down's own (its text, OnDropDownAccept or
    // OnDropDownCancel) may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!FLosingFocus && CanFocus())
        SetFocus();
    if (!Alive())
        return;
    if (Accept)
        DropDownAccept();
    else
        DropDownCancel();
    if (!Alive())
        return;
    TWinControl* Control = FDropDownControl.get();
    if (Control && Control->HandleAllocated())
        SetWindowPos(Control->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Control)
        Control->SetVisible(false);
    FDroppedDown = false;
    // The press on the drop-down button that closes it keeps the mouse until its release.
    if (HandleAllocated() && GetCapture() == Handle() && GetCaptureControl() != DropDownButton())
        ReleaseCapture();
}

void TXcCustomExtCombo::CancelFromOutside()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (FDroppedDown)
        CloseUp(false);
    if (Alive())
        FJustClosed = false;
}

void TXcCustomExtCombo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    CancelFromOutside();
    if (Alive())
        TXcCustomMaskEdit::MouseDown(Button, Shift, X, Y);
}

void TXcCustomExtCombo::ThemeChanged()
{
    TXcCustomMaskEdit::ThemeChanged();
    if (TXcSpeedButton* Button = DropDownButton())
        Button->SetCtlXP(GetCtlXP());
}

void TXcCustomExtCombo::Dispatch(TMessage& Message)
{
    TWinControl* Control = FDropDownControl.get();
    // Opening and closing the drop-down, and the keys it hears, run the caller's handlers,
    // which may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    switch (Message.Msg) {
    case WM_KEYDOWN:
        if (FDroppedDown) {
            if (Control)
                Control->Perform(Message.Msg, Message.WParam, Message.LParam);
        } else if (Message.WParam == VK_DOWN || Message.WParam == VK_F4) {
            DropDown(this);
        }
        if (Alive())
            TXcCustomMaskEdit::Dispatch(Message);
        return;
    case WM_CHAR:
        if (FDroppedDown && Control)
            Control->Perform(Message.Msg, Message.WParam, Message.LParam);
        if (!Alive())
            return;
        if (Message.WParam == 3 || Message.WParam == VK_ESCAPE) {
            CloseUp(false);
            if (!Alive())
                return;
            FJustClosed = false;
        } else if (Message.WParam == VK_RETURN) {
            CloseUp(true);
            if (!Alive())
                return;
        }
        TXcCustomMaskEdit::Dispatch(Message);
        return;
    case WM_KILLFOCUS: {
        // The focus is on its way elsewhere; closing does not call it back. A box being freed
        // hands its focus on with its drop-down: no caller hears of a close in the middle of
        // the free.
        const TRestoreWhileAlive LosingFocus(FLosingFocus, true, Alive);
        if (!IsDestroying(this))
            CancelFromOutside();
        if (Alive())
            TXcCustomMaskEdit::Dispatch(Message);
        return;
    }
    case CM_CANCELMODE: {
        auto* Sender = TCMCancelMode{Message}.Sender();
        TControl* Button = DropDownButton();
        if (Sender && Sender != this && Sender != Control && (!Control || Sender->Parent() != Control) && Sender != Button)
            CancelFromOutside();
        TXcCustomMaskEdit::Dispatch(Message);
        return;
    }
    // A cancelled mode (a dialog opening, the capture taken) is no press on the button, so
    // the next press opens again rather than only ending the just-closed mark.
    case WM_CANCELMODE:
        CancelFromOutside();
        if (Alive())
            TXcCustomMaskEdit::Dispatch(Message);
        return;
    case WM_CAPTURECHANGED:
        // Another window took the mouse from the press on the drop-down button (the button
        // heard it first and ended the press): no click comes to spend the mark.
        if (PressCancelled(Message) && DropDownButton() && !DropDownButton()->MouseTracking())
            FJustClosed = false;
        TXcCustomMaskEdit::Dispatch(Message);
        return;
    case WM_GETDLGCODE:
        TXcCustomMaskEdit::Dispatch(Message);
        Message.Result |= DLGC_WANTALLKEYS;
        return;
    default: TXcCustomMaskEdit::Dispatch(Message);
    }
}
