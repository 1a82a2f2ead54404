#include "platform/stdctrls/ToolWin.h"

#include <algorithm>
#include <utility>

#include "platform/ImageList.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/WindowParts.h"

// ---------------------------------------------------------------------------------------
// TToolWindow

TToolWindow::TToolWindow(TComponent* AOwner) : TWinControl(AOwner) {}

TRect TToolWindow::EdgeFrame() const
{
    const int E = (FEdgeInner != esNone ? 1 : 0) + (FEdgeOuter != esNone ? 1 : 0);
    return {FEdgeBorders.Contains(ebLeft) ? E : 0, FEdgeBorders.Contains(ebTop) ? E : 0,
            FEdgeBorders.Contains(ebRight) ? E : 0, FEdgeBorders.Contains(ebBottom) ? E : 0};
}

TRect TToolWindow::NonClientFrame()
{
    TRect Frame = inherited::NonClientFrame();
    const TRect Edges = EdgeFrame();
    return {Frame.Left + Edges.Left, Frame.Top + Edges.Top, Frame.Right + Edges.Right, Frame.Bottom + Edges.Bottom};
}

void TToolWindow::EdgesChanged()
{
    if (HandleAllocated())
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Realign();
    AdjustSize();
}

void TToolWindow::SetEdgeBorders(TEdgeBorders Value)
{
    if (FEdgeBorders == Value)
        return;
    FEdgeBorders = Value;
    EdgesChanged();
}

void TToolWindow::SetEdgeInner(TEdgeStyle Value)
{
    if (FEdgeInner == Value)
        return;
    FEdgeInner = Value;
    EdgesChanged();
}

void TToolWindow::SetEdgeOuter(TEdgeStyle Value)
{
    if (FEdgeOuter == Value)
        return;
    FEdgeOuter = Value;
    EdgesChanged();
}

void TToolWindow::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCCALCSIZE: {
        inherited::Dispatch(Message);
        const TRect Edges = EdgeFrame();
        RECT* R = TWMNCCalcSize{Message}.ClientRect();
        R->left += Edges.Left;
        R->top += Edges.Top;
        R->right -= Edges.Right;
        R->bottom -= Edges.Bottom;
        break;
    }
    case WM_NCPAINT: {
        inherited::Dispatch(Message);
        if (EdgeFrame() == TRect{})
            break;
        HDC DC = GetWindowDC(FHandle);
        DrawEdges(DC);
        ReleaseDC(FHandle, DC);
        break;
    }
    case WM_PRINT: WMPrint(Message); break;
    default: inherited::Dispatch(Message);
    }
}

// Around the client where the frame's calculation left them room, read left to right: the
// client of a window laid out right to left lies at the same place, and its window DC, which
// counts from the right, would put them beside the window.
void TToolWindow::DrawEdges(HDC DC)
{
    const TLeftToRightDC Unmirrored(DC);
    const TRect Edges = EdgeFrame();
    const RECT Client = ClientAreaInWindow(FHandle);
    RECT R{Client.left - Edges.Left, Client.top - Edges.Top, Client.right + Edges.Right, Client.bottom + Edges.Bottom};
    UINT Flags = 0;
    if (FEdgeInner == esRaised)
        Flags |= BDR_RAISEDINNER;
    else if (FEdgeInner == esLowered)
        Flags |= BDR_SUNKENINNER;
    if (FEdgeOuter == esRaised)
        Flags |= BDR_RAISEDOUTER;
    else if (FEdgeOuter == esLowered)
        Flags |= BDR_SUNKENOUTER;
    UINT Sides = 0;
    if (FEdgeBorders.Contains(ebLeft))
        Sides |= BF_LEFT;
    if (FEdgeBorders.Contains(ebTop))
        Sides |= BF_TOP;
    if (FEdgeBorders.Contains(ebRight))
        Sides |= BF_RIGHT;
    if (FEdgeBorders.Contains(ebBottom))
        Sides |= BF_BOTTOM;
    DrawEdge(DC, &R, Flags, Sides);
}

RECT TToolWindow::WindowPicture() const
{
    RECT Own;
    GetWindowRect(FHandle, &Own);
    return RECT{0, 0, Own.right - Own.left, Own.bottom - Own.top};
}

// The system's print knows nothing of the edges this window draws in its frame, and puts the
// client at the window's corner: the edges are drawn here as the screen shows them, and the
// client printed at its place, its child windows over it where they stand.
void TToolWindow::WMPrint(TMessage& Message)
{
    const TWMPrint Print{Message};
    if (!FHandle || !Print.DC() || !Print.Has(PRF_NONCLIENT) || EdgeFrame() == TRect{} ||
        (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(FHandle))) {
        inherited::Dispatch(Message);
        return;
    }
    const RECT Frame = WindowPicture();
    PaintOnOwnPicture(Print.DC(), Frame, false, [this](HDC Picture) { DrawEdges(Picture); });
    const LPARAM Flags = Print.Flags() & ~PRF_CHECKVISIBLE;
    // The client's print runs the caller's drawing handlers, which may free this window.
    const TLifeFlag::TWatch Alive = LifeWatch();
    PrintClientAtItsPlace(FHandle, Message, Flags & ~(PRF_NONCLIENT | PRF_CHILDREN),
                          [this](TMessage& ClientPrint) { inherited::Dispatch(ClientPrint); });
    if (Alive() && Print.Has(PRF_CHILDREN))
        PrintChildWindowsInto(Print.DC(), {0, 0}, Flags, [Flags](TWinControl* Child, HDC Picture) {
            Child->Perform(WM_PRINT, reinterpret_cast<uintptr_t>(Picture), Flags);
        });
}

// The platform's painting gives the client and the child windows: the edges join them,
// unless a subclass draws the frame (a skin's), whose print gave it there already.
// Their paint runs the caller's handlers, which may free this window (its form, say).
void TToolWindow::PaintTo(HDC DC, int X, int Y)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::PaintTo(DC, X, Y);
    if (!Alive() || !FHandle || EdgeFrame() == TRect{} || FrameDrawnBySubclass(FHandle))
        return;
    RECT Place = WindowPicture();
    OffsetRect(&Place, X, Y);
    PaintOnOwnPicture(DC, Place, false, [this](HDC Picture) { DrawEdges(Picture); });
}

// ---------------------------------------------------------------------------------------
// TToolButton

namespace {
// The link of a tool button: its down state and image follow the action's too.
class TToolButtonActionLink : public TControlActionLink {
public:
    explicit TToolButtonActionLink(TToolButton* Client) : TControlActionLink(Client), FButton(Client) {}

    bool IsCheckedLinked() const override
    {
        auto* A = dynamic_cast<TCustomAction*>(FAction);
        return A && FButton->Down() == A->Checked();
    }
    bool IsImageIndexLinked() const override
    {
        auto* A = dynamic_cast<TCustomAction*>(FAction);
        return A && FButton->ImageIndex() == A->ImageIndex();
    }
    void SetChecked(bool Value) override
    {
        if (IsCheckedLinked())
            FButton->SetDown(Value);
    }
    void SetImageIndex(int Value) override
    {
        if (IsImageIndexLinked())
            FButton->SetImageIndex(Value);
    }

private:
    TToolButton* FButton;
};
}

TToolButton::TToolButton(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FActionClient(
          this, [this] { return new TToolButtonActionLink(this); },
          [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); })
{
    SetControlStyle({csCaptureMouse, csSetCaption, csClickEvents});
    SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() = default;

void TToolButton::Changed(bool Structure)
{
    if (!FToolBar)
        return;
    if (Structure)
        FToolBar->RecreateButtons();
    else
        FToolBar->UpdateButtonState(this);
}

void TToolButton::SetBarBounds(const TRect& R)
{
    StoreBounds(R.Left, R.Top, R.Width(), R.Height());
}

void TToolButton::SetStyle(TToolButtonStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Changed(true);
}

void TToolButton::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed(true);
}

void TToolButton::SetDown(bool Value)
{
    if (FDown == Value)
        return;
    if (!Value && FDown && FGrouped && !FAllowAllUp)
        return;
    FDown = Value;
    // A grouped check button that goes down releases the others of its group.
    if (Value && FGrouped && FStyle == tbsCheck && FToolBar) {
        const int Own = Index();
        auto InGroup = [this](int I) {
            TToolButton* B = FToolBar->Buttons(I);
            return B->FGrouped && B->FStyle == tbsCheck;
        };
        for (int I = Own - 1; I >= 0 && InGroup(I); --I)
            if (FToolBar->Buttons(I)->FDown) {
                FToolBar->Buttons(I)->FDown = false;
                FToolBar->UpdateButtonState(FToolBar->Buttons(I));
            }
        for (int I = Own + 1; I < FToolBar->ButtonCount() && InGroup(I); ++I)
            if (FToolBar->Buttons(I)->FDown) {
                FToolBar->Buttons(I)->FDown = false;
                FToolBar->UpdateButtonState(FToolBar->Buttons(I));
            }
    }
    Changed(false);
}

void TToolButton::SetGrouped(bool Value)
{
    if (FGrouped == Value)
        return;
    FGrouped = Value;
    Changed(true);
}

void TToolButton::SetIndeterminate(bool Value)
{
    if (FIndeterminate == Value)
        return;
    FIndeterminate = Value;
    Changed(false);
}

void TToolButton::SetMarked(bool Value)
{
    if (FMarked == Value)
        return;
    FMarked = Value;
    Changed(false);
}

void TToolButton::SetWrap(bool Value)
{
    if (FWrap == Value)
        return;
    FWrap = Value;
    Changed(true);
}

void TToolButton::SetDropdownMenu(TPopupMenu* Value)
{
    SetReference(FDropdownMenu, Value);
}

int TToolButton::Index() const
{
    if (!FToolBar)
        return -1;
    const auto& Buttons = FToolBar->FButtons;
    auto It = std::find(Buttons.begin(), Buttons.end(), this);
    return It == Buttons.end() ? -1 : static_cast<int>(It - Buttons.begin());
}

TBasicAction* TToolButton::Action() const
{
    return FActionClient.Action();
}

void TToolButton::SetAction(TBasicAction* Value)
{
    FActionClient.SetAction(Value);
}

void TToolButton::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A)
        return;
    TakeActionCaptionEnabledHint(this, A, CheckDefaults);
    if (!CheckDefaults || FImageIndex < 0)
        SetImageIndex(A->ImageIndex());
    if (!CheckDefaults || Visible())
        SetVisible(A->Visible());
    if (!CheckDefaults || !FDown)
        SetDown(A->Checked());
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    FActionClient.Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDropdownMenu)
        FDropdownMenu = nullptr;
}

void TToolButton::SetEnabled(bool Value)
{
    if (Enabled() == Value)
        return;
    inherited::SetEnabled(Value);
    Changed(false);
}

void TToolButton::Click()
{
    if (FActionClient.Execute())
        return;
    inherited::Click();
}

void TToolButton::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED: Changed(true); break;
    case CM_VISIBLECHANGED:
        inherited::Dispatch(Message);
        Changed(false);
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TToolBar

TToolBar::TToolBar(TComponent* AOwner) : TToolWindow(AOwner), FCanvas(New<TControlCanvas>())
{
    InitCommonControl(ICC_BAR_CLASSES);
    FCanvas->SetControl(this);
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csMenuEvents, csSetCaption});
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
    SetEdgeBorders({ebTop});
}

void TToolBar::BeforeDestruction()
{
    // The buttons go with the bar's children; the platform's buttons go with its window.
    for (TToolButton* Button : FButtons)
        Button->FToolBar = nullptr;
    FButtons.clear();
    inherited::BeforeDestruction();
}

TToolButton* TToolBar::Buttons(int Index) const
{
    if (Index < 0 || Index >= ButtonCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FButtons[static_cast<size_t>(Index)];
}

void TToolBar::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, TOOLBARCLASSNAMEA);
    Params.Style |= CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NORESIZE | CCS_NODIVIDER;
    if (FFlat)
        Params.Style |= TBSTYLE_FLAT;
    if (FList)
        Params.Style |= TBSTYLE_LIST;
    if (FWrapable)
        Params.Style |= TBSTYLE_WRAPABLE;
    if (FTransparent)
        Params.Style |= TBSTYLE_TRANSPARENT;
    if (FCustomizable)
        Params.Style |= CCS_ADJUSTABLE;
}

void TToolBar::CreateWnd()
{
    inherited::CreateWnd();
    SendMessageA(FHandle, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(FHandle, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    SendMessageA(FHandle, TB_SETINDENT, static_cast<WPARAM>(FIndent), 0);
    ApplyImageLists();
    RecreateButtons();
}

void TToolBar::ApplyImageLists()
{
    if (!HandleAllocated())
        return;
    SendMessageA(FHandle, TB_SETIMAGELIST, 0, FImages ? reinterpret_cast<LPARAM>(FImages->Handle()) : 0);
    SendMessageA(FHandle, TB_SETHOTIMAGELIST, 0, FHotImages ? reinterpret_cast<LPARAM>(FHotImages->Handle()) : 0);
    SendMessageA(FHandle, TB_SETDISABLEDIMAGELIST, 0,
                 FDisabledImages ? reinterpret_cast<LPARAM>(FDisabledImages->Handle()) : 0);
    if (FImages)
        SendMessageA(FHandle, TB_SETBITMAPSIZE, 0, MAKELPARAM(FImages->Width(), FImages->Height()));
    else
        SendMessageA(FHandle, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
}

void TToolBar::InsertButton(TToolButton* Button)
{
    if (std::find(FButtons.begin(), FButtons.end(), Button) != FButtons.end())
        return;
    FButtons.push_back(Button);
    Button->FToolBar = this;
    RecreateButtons();
}

void TToolBar::RemoveButton(TToolButton* Button)
{
    auto It = std::find(FButtons.begin(), FButtons.end(), Button);
    if (It == FButtons.end())
        return;
    FButtons.erase(It);
    Button->FToolBar = nullptr;
    RecreateButtons();
}

TToolButton* TToolBar::ButtonOfCommand(int Command) const
{
    return Command >= 0 && Command < ButtonCount() ? FButtons[static_cast<size_t>(Command)] : nullptr;
}

namespace {
BYTE ButtonState(const TToolButton* Button)
{
    BYTE State = 0;
    if (Button->Enabled())
        State |= TBSTATE_ENABLED;
    if (Button->Down())
        State |= TBSTATE_CHECKED;
    if (Button->Marked())
        State |= TBSTATE_MARKED;
    if (Button->Indeterminate())
        State |= TBSTATE_INDETERMINATE;
    if (Button->Wrap())
        State |= TBSTATE_WRAP;
    if (!Button->Visible())
        State |= TBSTATE_HIDDEN;
    return State;
}
}

void TToolBar::RecreateButtons()
{
    if (!HandleAllocated() || FRecreating || ComponentState().Contains(csDestroying))
        return;
    {
        const TFlagGuard Recreating(FRecreating);
        while (SendMessageA(FHandle, TB_BUTTONCOUNT, 0, 0) > 0)
            SendMessageA(FHandle, TB_DELETEBUTTON, 0, 0);
        SendMessageA(FHandle, TB_SETBUTTONSIZE, 0, MAKELPARAM(FButtonWidth, FButtonHeight));
        for (size_t I = 0; I < FButtons.size(); ++I) {
            TToolButton* Button = FButtons[I];
            const std::string Caption = Button->Caption();
            TBBUTTON Info{};
            Info.idCommand = static_cast<int>(I);
            Info.fsState = ButtonState(Button);
            Info.dwData = reinterpret_cast<DWORD_PTR>(Button);
            Info.iString = FShowCaptions && !Caption.empty() ? reinterpret_cast<INT_PTR>(Caption.c_str()) : -1;
            switch (Button->Style()) {
            case tbsButton: Info.fsStyle = BTNS_BUTTON; break;
            case tbsCheck: Info.fsStyle = BTNS_CHECK | (Button->Grouped() ? BTNS_GROUP : 0); break;
            case tbsDropDown: Info.fsStyle = BTNS_DROPDOWN; break;
            case tbsSeparator:
            case tbsDivider: Info.fsStyle = BTNS_SEP; break;
            }
            if (Button->Style() == tbsSeparator || Button->Style() == tbsDivider)
                Info.iBitmap = Button->Width();
            else
                Info.iBitmap = FImages && Button->ImageIndex() >= 0 ? Button->ImageIndex() : I_IMAGENONE;
            SendMessageA(FHandle, TB_INSERTBUTTONA, I, reinterpret_cast<LPARAM>(&Info));
        }
    }
    UpdateButtonBounds();
    AdjustSize();
    Invalidate();
}

void TToolBar::UpdateButtonState(TToolButton* Button)
{
    const int Index = Button->Index();
    if (!HandleAllocated() || Index < 0 || FRecreating)
        return;
    SendMessageA(FHandle, TB_SETSTATE, static_cast<WPARAM>(Index), MAKELPARAM(ButtonState(Button), 0));
    UpdateButtonBounds();
}

void TToolBar::UpdateButtonBounds()
{
    for (size_t I = 0; I < FButtons.size(); ++I) {
        RECT R{0, 0, 0, 0};
        if (SendMessageA(FHandle, TB_GETITEMRECT, I, reinterpret_cast<LPARAM>(&R)))
            FButtons[I]->SetBarBounds({R.left, R.top, R.right, R.bottom});
    }
}

bool TToolBar::CanAutoSize(int&, int& NewHeight)
{
    int Bottom = FButtonHeight;
    for (TToolButton* Button : FButtons)
        if (Button->Visible())
            Bottom = std::max(Bottom, Button->Top() + Button->Height());
    const TRect Frame = NonClientFrame();
    NewHeight = Bottom + Frame.Top + Frame.Bottom;
    return true;
}

void TToolBar::SetImageList(TCustomImageList*& Field, TCustomImageList* Value)
{
    if (!SetReference(Field, Value))
        return;
    ApplyImageLists();
    RecreateButtons();
}

void TToolBar::SetImages(TCustomImageList* Value)
{
    SetImageList(FImages, Value);
}

void TToolBar::SetHotImages(TCustomImageList* Value)
{
    SetImageList(FHotImages, Value);
}

void TToolBar::SetDisabledImages(TCustomImageList* Value)
{
    SetImageList(FDisabledImages, Value);
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    const bool Lost = AComponent == FImages || AComponent == FHotImages || AComponent == FDisabledImages;
    if (AComponent == FImages)
        FImages = nullptr;
    if (AComponent == FHotImages)
        FHotImages = nullptr;
    if (AComponent == FDisabledImages)
        FDisabledImages = nullptr;
    if (Lost && !ComponentState().Contains(csDestroying)) {
        ApplyImageLists();
        RecreateButtons();
    }
}

void TToolBar::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    RecreateWnd();
}

void TToolBar::SetList(bool Value)
{
    if (FList == Value)
        return;
    FList = Value;
    RecreateWnd();
}

void TToolBar::SetShowCaptions(bool Value)
{
    if (FShowCaptions == Value)
        return;
    FShowCaptions = Value;
    // The platform bar sizes its buttons for captions only when made anew.
    RecreateWnd();
}

void TToolBar::SetWrapable(bool Value)
{
    if (FWrapable == Value)
        return;
    FWrapable = Value;
    RecreateWnd();
}

void TToolBar::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    RecreateWnd();
}

void TToolBar::SetCustomizable(bool Value)
{
    if (FCustomizable == Value)
        return;
    FCustomizable = Value;
    RecreateWnd();
}

void TToolBar::SetButtonWidth(int Value)
{
    if (Value <= 0 || FButtonWidth == Value)
        return;
    FButtonWidth = Value;
    RecreateButtons();
}

void TToolBar::SetButtonHeight(int Value)
{
    if (Value <= 0 || FButtonHeight == Value)
        return;
    FButtonHeight = Value;
    RecreateButtons();
}

void TToolBar::SetIndent(int Value)
{
    if (Value < 0 || FIndent == Value)
        return;
    FIndent = Value;
    if (HandleAllocated()) {
        SendMessageA(FHandle, TB_SETINDENT, static_cast<WPARAM>(FIndent), 0);
        UpdateButtonBounds();
    }
}

void TToolBar::ButtonClicked(TToolButton* Button)
{
    if (Button->Style() == tbsCheck) {
        // The platform bar toggled the check state itself.
        const bool Checked = SendMessageA(FHandle, TB_ISBUTTONCHECKED, static_cast<WPARAM>(Button->Index()), 0) != 0;
        if (Checked != Button->Down()) {
            Button->FDown = Checked;
            if (Checked && Button->Grouped())
                for (TToolButton* Other : FButtons)
                    if (Other != Button && Other->Grouped() && Other->Style() == tbsCheck)
                        Other->FDown = SendMessageA(FHandle, TB_ISBUTTONCHECKED,
                                                    static_cast<WPARAM>(Other->Index()), 0) != 0;
        }
    }
    Button->Click();
}

void TToolBar::CustomDraw(TMessage& Message)
{
    auto* Draw = TWMNotify{Message}.Record<NMTBCUSTOMDRAW>();
    const DWORD Stage = Draw->nmcd.dwDrawStage;
    Message.Result = CDRF_DODEFAULT;
    if (!OnAdvancedCustomDraw && !OnAdvancedCustomDrawButton)
        return;
    // The handlers are the caller's code and may free the bar (its form, say), its canvas
    // with it: then nothing of the bar is touched, and the platform bar draws nothing more.
    const TCanvasOnDC OnDC(FCanvas.get(), Draw->nmcd.hdc, this);
    const auto Freed = [&] {
        if (!OnDC.OwnerGone())
            return false;
        Message.Result = CDRF_SKIPDEFAULT;
        return true;
    };
    FCanvas->SetFont(Font());
    FCanvas->Brush()->SetColor(Color());
    const TRect Rect{Draw->nmcd.rc.left, Draw->nmcd.rc.top, Draw->nmcd.rc.right, Draw->nmcd.rc.bottom};
    bool DefaultDraw = true;
    if (Stage == CDDS_PREPAINT || Stage == CDDS_POSTPAINT || Stage == CDDS_PREERASE || Stage == CDDS_POSTERASE) {
        const TCustomDrawStage Step = Stage == CDDS_PREPAINT    ? cdPrePaint
                                      : Stage == CDDS_POSTPAINT ? cdPostPaint
                                      : Stage == CDDS_PREERASE  ? cdPreErase
                                                                : cdPostErase;
        Fire(OnAdvancedCustomDraw, this, Rect, Step, DefaultDraw);
        if (Freed())
            return;
        if (Stage == CDDS_PREPAINT && OnAdvancedCustomDrawButton)
            Message.Result = CDRF_NOTIFYITEMDRAW;
        if (!DefaultDraw)
            Message.Result |= CDRF_SKIPDEFAULT;
        return;
    }
    if (Stage != CDDS_ITEMPREPAINT || !OnAdvancedCustomDrawButton)
        return;
    TToolButton* Button = ButtonOfCommand(static_cast<int>(Draw->nmcd.dwItemSpec));
    if (!Button)
        return;
    TCustomDrawState State;
    const UINT ItemState = Draw->nmcd.uItemState;
    const std::pair<UINT, TCustomDrawStateItem> States[] = {
        {CDIS_SELECTED, cdsSelected}, {CDIS_GRAYED, cdsGrayed}, {CDIS_DISABLED, cdsDisabled},
        {CDIS_CHECKED, cdsChecked},   {CDIS_FOCUS, cdsFocused}, {CDIS_DEFAULT, cdsDefault},
        {CDIS_HOT, cdsHot},           {CDIS_MARKED, cdsMarked}, {CDIS_INDETERMINATE, cdsIndeterminate},
    };
    for (const auto& [Flag, Item] : States)
        if (ItemState & Flag)
            State.Include(Item);
    TTBCustomDrawFlags Flags;
    OnAdvancedCustomDrawButton(this, Button, State, cdPrePaint, Flags, DefaultDraw);
    if (Freed())
        return;
    if (!DefaultDraw) {
        Message.Result = CDRF_SKIPDEFAULT;
        return;
    }
    if (Flags.Contains(tbNoEdges))
        Message.Result |= TBCDRF_NOEDGES;
    if (Flags.Contains(tbHiliteHotTrack))
        Message.Result |= TBCDRF_HILITEHOTTRACK;
    if (Flags.Contains(tbNoOffset))
        Message.Result |= TBCDRF_NOOFFSET;
    if (Flags.Contains(tbNoMark))
        Message.Result |= TBCDRF_NOMARK;
    if (Flags.Contains(tbNoEtchedEffect))
        Message.Result |= TBCDRF_NOETCHEDEFFECT;
}

void TToolBar::CNNotify(TMessage& Message)
{
    TWMNotify Notify{Message};
    switch (Notify.NMHdr()->code) {
    case static_cast<UINT>(TBN_DROPDOWN): {
        auto* Info = Notify.Record<NMTOOLBARA>();
        TToolButton* Button = ButtonOfCommand(Info->iItem);
        Message.Result = TBDDRET_DEFAULT;
        if (!Button || !Button->DropdownMenu())
            break;
        TPopupMenu* Menu = Button->DropdownMenu();
        const TPoint At = ClientToScreen({Button->Left(), Button->Top() + Button->Height()});
        Menu->SetPopupComponent(Button);
        // The chosen item may free the bar (its form, say).
        const TLifeFlag::TWatch Alive = LifeWatch();
        Menu->Popup(At.X, At.Y);
        if (Alive())
            Perform(CN_DROPDOWNCLOSED, 0, 0);
        break;
    }
    case static_cast<UINT>(NM_CUSTOMDRAW): CustomDraw(Message); break;
    // Without a yes to both questions the platform bar lets no button move.
    case static_cast<UINT>(TBN_QUERYINSERT):
    case static_cast<UINT>(TBN_QUERYDELETE): Message.Result = FCustomizable ? TRUE : FALSE; break;
    // The platform bar sends this from inside its own drag and customisation handling, and
    // may still use its buttons when the notice returns: they are made anew only after it.
    case static_cast<UINT>(TBN_TOOLBARCHANGE): PostMessageA(Handle(), CM_TAKEUSERSORDER, 0, 0); break;
    default: break;
    }
}

void TToolBar::TakeUsersOrder()
{
    std::vector<TToolButton*> Order;
    const auto Count = static_cast<int>(SendMessageA(FHandle, TB_BUTTONCOUNT, 0, 0));
    for (int I = 0; I < Count; ++I) {
        TBBUTTON Info{};
        SendMessageA(FHandle, TB_GETBUTTON, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Info));
        auto* Button = reinterpret_cast<TToolButton*>(Info.dwData);
        if (std::find(FButtons.begin(), FButtons.end(), Button) != FButtons.end() &&
            std::find(Order.begin(), Order.end(), Button) == Order.end())
            Order.push_back(Button);
    }
    // A button dragged off the platform bar is still a control of the bar: it comes back
    // at the end.
    for (TToolButton* Button : FButtons)
        if (std::find(Order.begin(), Order.end(), Button) == Order.end())
            Order.push_back(Button);
    if (Order == FButtons && static_cast<size_t>(Count) == FButtons.size())
        return;
    FButtons = std::move(Order);
    // The command of each button is its place, so the platform's buttons are made anew.
    RecreateButtons();
}

void TToolBar::WndProc(TMessage& Message)
{
    // The platform bar clicks a button at a release that follows a press whose mouse another
    // window took (or cancel mode ended); such a release reaches it as one off its buttons.
    if (PressCancelled(Message))
        FPressLost = true;
    else if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)
        FPressLost = false;
    else if (Message.Msg == WM_LBUTTONUP && std::exchange(FPressLost, false))
        Message.LParam = PointToLParam({-1, -1});
    // The platform bar handles the mouse over its buttons itself; the button controls
    // only mark the places.
    const bool Mouse = Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL;
    if (Mouse && HandleAllocated()) {
        const TPoint At = TWMMouse{Message}.Pos();
        if (Is<TToolButton>(ControlAtPos(At, true))) {
            // A press on a button is the button's: a bar dragged automatically is dragged
            // from its free area only.
            const bool LeftPress = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK;
            if (LeftPress && DragMode() == dmAutomatic) {
                IncludeControlState(csLButtonDown);
                Dispatch(Message);
                return;
            }
            TControl::WndProc(Message);
            return;
        }
    }
    inherited::WndProc(Message);
}

void TToolBar::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND:
        if (TToolButton* Button = ButtonOfCommand(TWMCommand{Message}.ItemID()))
            ButtonClicked(Button);
        break;
    case CN_NOTIFY: CNNotify(Message); break;
    case CM_TAKEUSERSORDER: TakeUsersOrder(); break;
    case CM_CONTROLCHANGE: {
        TCMControlChange Change{Message};
        if (auto* Button = dynamic_cast<TToolButton*>(Change.Control())) {
            if (Change.Inserting())
                InsertButton(Button);
            else
                RemoveButton(Button);
        }
        inherited::Dispatch(Message);
        break;
    }
    case WM_SIZE:
        inherited::Dispatch(Message);
        if (HandleAllocated())
            UpdateButtonBounds();
        break;
    case CM_FONTCHANGED:
        inherited::Dispatch(Message);
        RecreateButtons();
        break;
    // The platform bar puts out its hot button by its own leave tracking, which never fires
    // after a drop-down menu closed by Escape while its button was held: the pointer's leaving
    // the bar puts the button out, unless the bar holds the mouse.
    case CM_MOUSELEAVE:
        if (HandleAllocated() && GetCapture() != FHandle && SendMessageA(FHandle, TB_GETHOTITEM, 0, 0) >= 0)
            SendMessageA(FHandle, TB_SETHOTITEM, static_cast<WPARAM>(-1), 0);
        inherited::Dispatch(Message);
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TCoolBand

void TCoolBand::Changed()
{
    FCoolBar->UpdateBands();
}

void TCoolBand::SetControl(TWinControl* Value)
{
    if (FControl == Value)
        return;
    if (Value) {
        if (TCoolBand* Other = FCoolBar->FindBand(Value))
            Other->FControl = nullptr;
        FCoolBar->FreeNotification(Value);
        if (Value->Parent() != FCoolBar)
            Value->SetParent(FCoolBar);
        if (!FVisible)
            Value->SetVisible(false);
    }
    FControl = Value;
    Changed();
}

void TCoolBand::SetText(const std::string& Value)
{
    if (FText == Value)
        return;
    FText = Value;
    Changed();
}

void TCoolBand::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed();
}

void TCoolBand::SetWidth(int Value)
{
    if (FWidth == Value)
        return;
    FWidth = Value;
    Changed();
}

void TCoolBand::SetMinWidth(int Value)
{
    if (FMinWidth == Value)
        return;
    FMinWidth = Value;
    Changed();
}

void TCoolBand::SetMinHeight(int Value)
{
    if (FMinHeight == Value)
        return;
    FMinHeight = Value;
    Changed();
}

void TCoolBand::SetBreak(bool Value)
{
    if (FBreak == Value)
        return;
    FBreak = Value;
    Changed();
}

void TCoolBand::SetFixedSize(bool Value)
{
    if (FFixedSize == Value)
        return;
    FFixedSize = Value;
    Changed();
}

void TCoolBand::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    // The control hides and shows with its band (else it stays shown, at its own place or
    // over the next band).
    if (FControl)
        FControl->SetVisible(Value);
    Changed();
}

int TCoolBand::Index() const
{
    for (int I = 0; I < FCoolBar->BandCount(); ++I)
        if (FCoolBar->Bands(I) == this)
            return I;
    return -1;
}

int TCoolBand::Height() const
{
    if (!FCoolBar->HandleAllocated() || !FVisible)
        return 0;
    // Every band of a row is as thick as the row. RB_GETROWHEIGHT would say so directly, but
    // Wine's common controls read its index as a row's, not a band's, and answer 0 for the
    // second band of a bar with one row. The band's rectangle runs along the bar, then
    // across it, on a vertical bar too.
    RECT R{};
    if (!SendMessageA(FCoolBar->Handle(), RB_GETRECT, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&R)))
        return 0;
    return static_cast<int>(R.bottom - R.top);
}

// ---------------------------------------------------------------------------------------
// TCoolBar

TCoolBar::TCoolBar(TComponent* AOwner) : TToolWindow(AOwner)
{
    InitCommonControl(ICC_COOL_CLASSES | ICC_BAR_CLASSES);
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csSetCaption});
    SetBounds(0, 0, 150, 75);
    SetAlign(alTop);
    TControl::SetAutoSize(true);
}

TCoolBar::~TCoolBar() = default;

TCoolBand* TCoolBar::Bands(int Index) const
{
    if (Index < 0 || Index >= BandCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FBands[static_cast<size_t>(Index)].get();
}

TCoolBand* TCoolBar::AddBand()
{
    FBands.push_back(std::make_unique<TCoolBand>(this, FNextID++));
    TCoolBand* Band = FBands.back().get();
    const TLifeFlag::TWatch Alive = LifeWatch();
    UpdateBands();
    if (!Alive())
        throw EAbort("The cool bar was freed while its band was added");
    return Band;
}

void TCoolBar::DeleteBand(int Index)
{
    Bands(Index);
    FBands.erase(FBands.begin() + Index);
    UpdateBands();
}

TCoolBand* TCoolBar::FindBand(TControl* AControl) const
{
    for (const auto& Band : FBands)
        if (Band->FControl == AControl)
            return Band.get();
    return nullptr;
}

void TCoolBar::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, REBARCLASSNAMEA);
    Params.Style |= CCS_NOPARENTALIGN | CCS_NODIVIDER | CCS_NORESIZE | RBS_VARHEIGHT | RBS_BANDBORDERS;
    if (FVertical)
        Params.Style |= CCS_VERT;
    if (FFixedOrder)
        Params.Style |= RBS_FIXEDORDER;
    if (FBandMaximize == bmDblClick)
        Params.Style |= RBS_DBLCLKTOGGLE;
}

void TCoolBar::CreateWnd()
{
    inherited::CreateWnd();
    // The window is made wherever the platform first needs it, maybe while it walks the
    // form's controls; a notice posted to the window before went with it.
    const bool Owed = std::exchange(FChangePosted, false);
    if (RebuildBands() || Owed)
        PostChange();
}

void TCoolBar::UpdateBands()
{
    if (RebuildBands())
        Fire(OnChange, this);
}

void TCoolBar::UpdateBandsLater()
{
    if (RebuildBands())
        PostChange();
}

// The handler of OnChange is the caller's code and may free the bar (its form, say). Inside
// a message of the platform bar (its sizing, the user's drag) the platform bar still works on
// its window when the notice returns, and a band's control that leaves the bar is still in
// the middle of its removal: there the change is told by a notice of its own, which comes
// when the program's loop takes it, only while the window lives, once for all the changes
// before it.
void TCoolBar::PostChange()
{
    if (!FChangePosted && HandleAllocated())
        FChangePosted = PostMessageA(FHandle, CM_COOLBARCHANGED, 0, 0) != 0;
}

bool TCoolBar::RebuildBands()
{
    if (!HandleAllocated() || FUpdating || ComponentState().Contains(csDestroying))
        return false;
    FHeightChanged = false;
    {
        const TFlagGuard Updating(FUpdating);
        REBARINFO Bar{};
        Bar.cbSize = sizeof(Bar);
        Bar.fMask = RBIM_IMAGELIST;
        Bar.himl = FImages ? FImages->Handle() : nullptr;
        SendMessageA(FHandle, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&Bar));
        while (SendMessageA(FHandle, RB_GETBANDCOUNT, 0, 0) > 0)
            SendMessageA(FHandle, RB_DELETEBAND, 0, 0);
        for (const auto& Band : FBands) {
            REBARBANDINFOA Info{};
            Info.cbSize = sizeof(Info);
            Info.fMask = RBBIM_STYLE | RBBIM_ID | RBBIM_SIZE | RBBIM_LPARAM | RBBIM_IMAGE;
            Info.fStyle = RBBS_CHILDEDGE;
            if (Band->FBreak)
                Info.fStyle |= RBBS_BREAK;
            if (Band->FFixedSize || FFixedSize)
                Info.fStyle |= RBBS_FIXEDSIZE | RBBS_NOGRIPPER;
            if (!Band->FVisible)
                Info.fStyle |= RBBS_HIDDEN;
            Info.wID = static_cast<UINT>(Band->FID);
            Info.cx = static_cast<UINT>(Band->FWidth);
            Info.lParam = reinterpret_cast<LPARAM>(Band.get());
            Info.iImage = FImages ? Band->FImageIndex : -1;
            std::string Text = Band->FText;
            if (FShowText && !Text.empty()) {
                Info.fMask |= RBBIM_TEXT;
                Info.lpText = Text.data();
            }
            // The platform bar shows the window of every band's child as it lays the bands
            // out, a hidden band's too: a hidden band's control, hidden with it, is not given.
            if (Band->FControl && Band->FVisible) {
                Info.fMask |= RBBIM_CHILD | RBBIM_CHILDSIZE;
                Info.hwndChild = Band->FControl->Handle();
                Info.cxMinChild = static_cast<UINT>(Band->FMinWidth);
                Info.cyMinChild = static_cast<UINT>(Band->FMinHeight > 0 ? Band->FMinHeight : Band->FControl->Height());
            }
            SendMessageA(FHandle, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&Info));
        }
    }
    AdjustSize();
    return std::exchange(FHeightChanged, false);
}

void TCoolBar::ReadBandSizes()
{
    if (!HandleAllocated())
        return;
    for (size_t I = 0; I < FBands.size(); ++I) {
        REBARBANDINFOA Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = RBBIM_SIZE | RBBIM_STYLE;
        if (SendMessageA(FHandle, RB_GETBANDINFOA, I, reinterpret_cast<LPARAM>(&Info))) {
            FBands[I]->FWidth = static_cast<int>(Info.cx);
            FBands[I]->FBreak = (Info.fStyle & RBBS_BREAK) != 0;
        }
    }
}

bool TCoolBar::CanAutoSize(int& NewWidth, int& NewHeight)
{
    if (!HandleAllocated())
        return false;
    const int Extent = static_cast<int>(SendMessageA(FHandle, RB_GETBARHEIGHT, 0, 0));
    const TRect Frame = NonClientFrame();
    if (FVertical)
        NewWidth = Extent + Frame.Left + Frame.Right;
    else
        NewHeight = Extent + Frame.Top + Frame.Bottom;
    return true;
}

void TCoolBar::SetImages(TCustomImageList* Value)
{
    if (!SetReference(FImages, Value))
        return;
    UpdateBands();
}

void TCoolBar::SetShowText(bool Value)
{
    if (FShowText == Value)
        return;
    FShowText = Value;
    UpdateBands();
}

void TCoolBar::SetVertical(bool Value)
{
    if (FVertical == Value)
        return;
    FVertical = Value;
    RecreateWnd();
}

void TCoolBar::SetFixedOrder(bool Value)
{
    if (FFixedOrder == Value)
        return;
    FFixedOrder = Value;
    RecreateWnd();
}

void TCoolBar::SetFixedSize(bool Value)
{
    if (FFixedSize == Value)
        return;
    FFixedSize = Value;
    UpdateBands();
}

void TCoolBar::SetBandMaximize(TCoolBandMaximize Value)
{
    if (FBandMaximize == Value)
        return;
    FBandMaximize = Value;
    RecreateWnd();
}

void TCoolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages)
        FImages = nullptr;
    for (const auto& Band : FBands)
        if (Band->FControl == AComponent)
            Band->FControl = nullptr;
    UpdateBandsLater();
}

void TCoolBar::CNNotify(TMessage& Message)
{
    switch (TWMNotify{Message}.NMHdr()->code) {
    case static_cast<UINT>(RBN_HEIGHTCHANGE):
        // The platform bar tells of its height from inside its own handling of a band's
        // change, its sizing or the user's drag, and goes on with its window afterwards: the
        // change is told once the update is over, or by a notice.
        AdjustSize();
        if (FUpdating) {
            FHeightChanged = true;
            break;
        }
        PostChange();
        break;
    case static_cast<UINT>(RBN_ENDDRAG):
        // Told at once: the platform bar is done with the drag and its window when it tells
        // the drag's end (a handler that frees the bar here, or its form, leaves nothing in
        // use), and the caller sees the drag's sizes before its next message.
        ReadBandSizes();
        Fire(OnChange, this);
        break;
    default: break;
    }
}

// The platform bar drags a band from a press on its grip until the release reaches it. A
// press whose mouse another window took, or that cancel mode ended, never gets that release,
// and the band went on following the pointer with no button held. So the bar's own procedure
// hears the release it missed, at the last point it saw of the press, with the first mouse
// message that reaches the bar afterwards while no other window holds the mouse. The end of
// the drag fires OnChange, which may free the bar.
bool TCoolBar::FollowPress(TMessage& Message)
{
    if (PressCancelled(Message)) {
        FPressLost = FPressLost || FPressHeld;
        FPressHeld = false;
        return true;
    }
    if (Message.Msg < WM_MOUSEFIRST || Message.Msg > WM_MOUSELAST || !HandleAllocated())
        return true;
    if (FPressLost && Message.Msg != WM_LBUTTONUP) {
        const HWND Capture = GetCapture();
        if (Capture == FHandle) {
            // Given back: the press goes on.
            FPressLost = false;
            FPressHeld = true;
        } else if (!Capture) {
            FPressLost = false;
            TMessage Release{WM_LBUTTONUP, 0, FPressAt, 0};
            const TLifeFlag::TWatch Alive = LifeWatch();
            DefaultHandler(Release);
            if (!Alive())
                return false;
        }
    }
    if (Message.Msg == WM_LBUTTONUP)
        FPressHeld = FPressLost = false;
    else if (Message.Msg == WM_MOUSEMOVE && FPressHeld)
        FPressAt = Message.LParam;
    return true;
}

void TCoolBar::WndProc(TMessage& Message)
{
    if (!FollowPress(Message))
        return;
    if (Message.Msg != WM_LBUTTONDOWN && Message.Msg != WM_LBUTTONDBLCLK) {
        inherited::WndProc(Message);
        return;
    }
    // The program's OnMouseDown may free the bar.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Alive() && HandleAllocated()) {
        FPressHeld = GetCapture() == FHandle;
        FPressLost = false;
        FPressAt = Message.LParam;
    }
}

void TCoolBar::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_NOTIFY: CNNotify(Message); break;
    case CM_COOLBARCHANGED:
        FChangePosted = false;
        if (!ComponentState().Contains(csDestroying))
            Fire(OnChange, this);
        break;
    case CM_CONTROLCHANGE: {
        TCMControlChange Change{Message};
        if (!Change.Inserting())
            if (TCoolBand* Band = FindBand(Change.Control())) {
                Band->FControl = nullptr;
                UpdateBandsLater();
            }
        inherited::Dispatch(Message);
        break;
    }
    default: inherited::Dispatch(Message);
    }
}
