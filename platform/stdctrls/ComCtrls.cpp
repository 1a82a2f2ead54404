#include "platform/stdctrls/ComCtrls.h"

#include <algorithm>
#include <utility>

#include "platform/ImageList.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"

void InitCommonControl(uint32_t Classes)
{
    static uint32_t Loaded = 0;
    if ((Loaded & Classes) == Classes)
        return;
    INITCOMMONCONTROLSEX Init{sizeof(Init), Classes};
    if (InitCommonControlsEx(&Init))
        Loaded |= Classes;
}

// ---------------------------------------------------------------------------------------
// TCustomUpDown

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TWinControl(AOwner)
{
    InitCommonControl(ICC_UPDOWN_CLASS);
    SetControlStyle({csFixedWidth});
    SetBounds(0, 0, 17, 25);
}

void TCustomUpDown::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, UPDOWN_CLASSA);
    Params.Style |= UDS_SETBUDDYINT | (FAlignButton == udRight ? UDS_ALIGNRIGHT : UDS_ALIGNLEFT);
    if (FOrientation == udHorizontal)
        Params.Style |= UDS_HORZ;
    if (FArrowKeys)
        Params.Style |= UDS_ARROWKEYS;
    if (!FThousands)
        Params.Style |= UDS_NOTHOUSANDS;
    if (FWrap)
        Params.Style |= UDS_WRAP;
}

void TCustomUpDown::CreateWnd()
{
    // The platform trims a vertical up-down to a width of its own when it makes the window. By
    // an associate the platform places it anyway; alone it keeps the size it was given, which
    // turning it across swaps (else a turn while shown would carry the trimmed width across).
    const TRect Given = BoundsRect();
    inherited::CreateWnd();
    if (!FAssociate && BoundsRect() != Given)
        SetBounds(Given.Left, Given.Top, Given.Width(), Given.Height());
    SendMessageA(FHandle, UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
    UDACCEL Accel{0, static_cast<UINT>(FIncrement)};
    SendMessageA(FHandle, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&Accel));
    if (FAssociate)
        SendMessageA(FHandle, UDM_SETBUDDY, reinterpret_cast<WPARAM>(FAssociate->Handle()), 0);
    SendMessageA(FHandle, UDM_SETPOS32, 0, FPosition);
}

void TCustomUpDown::SetMin(int Value)
{
    if (FMin == Value)
        return;
    FMin = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
}

void TCustomUpDown::SetMax(int Value)
{
    if (FMax == Value)
        return;
    FMax = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
}

int TCustomUpDown::Position()
{
    if (HandleAllocated()) {
        BOOL Failed = FALSE;
        // With an associate the platform reads the position back from its text, and a text
        // that holds no number leaves the position as it was. Without one there is no text to
        // read: the platform may call that a failure, but the value is the window's own.
        const int Value = static_cast<int>(SendMessageA(FHandle, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&Failed)));
        if (!Failed || !FAssociate)
            FPosition = Value;
    }
    return FPosition;
}

void TCustomUpDown::SetPosition(int Value)
{
    Value = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
    FPosition = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, UDM_SETPOS32, 0, Value);
}

void TCustomUpDown::SetIncrement(int Value)
{
    if (Value <= 0 || FIncrement == Value)
        return;
    FIncrement = Value;
    if (!HandleAllocated())
        return;
    UDACCEL Accel{0, static_cast<UINT>(FIncrement)};
    SendMessageA(FHandle, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&Accel));
}

void TCustomUpDown::SetOrientation(TUDOrientation Value)
{
    if (FOrientation == Value)
        return;
    FOrientation = Value;
    if (!ComponentState().Contains(csLoading))
        SetBounds(Left(), Top(), Height(), Width());
    RecreateWnd();
}

void TCustomUpDown::SetAlignButton(TUDAlignButton Value)
{
    if (FAlignButton == Value)
        return;
    FAlignButton = Value;
    RecreateWnd();
}

void TCustomUpDown::SetArrowKeys(bool Value)
{
    if (FArrowKeys == Value)
        return;
    FArrowKeys = Value;
    RecreateWnd();
}

void TCustomUpDown::SetThousands(bool Value)
{
    if (FThousands == Value)
        return;
    FThousands = Value;
    RecreateWnd();
}

void TCustomUpDown::SetWrap(bool Value)
{
    if (FWrap == Value)
        return;
    FWrap = Value;
    RecreateWnd();
}

void TCustomUpDown::SetAssociate(TWinControl* Value)
{
    if (Value == this)
        Value = nullptr;
    if (FAssociate == Value)
        return;
    if (Value && Parent())
        for (int I = 0; I < Parent()->ControlCount(); ++I) {
            auto* Other = dynamic_cast<TCustomUpDown*>(Parent()->Controls(I));
            if (Other && Other != this && Other->Associate() == Value)
                throw Exception(Value->Name() + " is already associated with " + Other->Name());
        }
    if (FAssociate && FAssociate->Follower() == this)
        FAssociate->SetFollower(nullptr);
    SetReference(FAssociate, Value);
    if (FAssociate)
        FAssociate->SetFollower(this);
    if (!HandleAllocated())
        return;
    SendMessageA(FHandle, UDM_SETBUDDY, FAssociate ? reinterpret_cast<WPARAM>(FAssociate->Handle()) : 0, 0);
    SendMessageA(FHandle, UDM_SETPOS32, 0, FPosition);
}

void TCustomUpDown::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FAssociate)
        return;
    FAssociate = nullptr;
    if (HandleAllocated() && !ComponentState().Contains(csDestroying))
        SendMessageA(FHandle, UDM_SETBUDDY, 0, 0);
}

// The platform places the up-down beside its associate when it is bound to it, and no more:
// one whose associate changed once shown would stand otherwise than one bound to the changed
// associate. It keeps its place to the associate's side it stands on, and its height.
void TCustomUpDown::FollowBounds(const TRect& Was, const TRect& Now)
{
    if (!HandleAllocated())
        return;
    const int Shift = FAlignButton == udRight ? Now.Right - Was.Right : Now.Left - Was.Left;
    SetBounds(Left() + Shift, Top() + Now.Top - Was.Top, Width(), Height() + Now.Height() - Was.Height());
}

bool TCustomUpDown::CanChange(int NewValue, int Delta)
{
    bool Allow = true;
    TUpDownDirection Direction = updNone;
    const bool Beyond = (NewValue < FMin && Delta < 0) || (NewValue > FMax && Delta > 0);
    if (!Beyond && Delta != 0)
        Direction = Delta < 0 ? updDown : updUp;
    // A handler may free the control: the step is refused then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnChanging, this, Allow);
    if (!Alive())
        return false;
    Fire(OnChangingEx, this, Allow, NewValue, Direction);
    return Alive() && Allow;
}

void TCustomUpDown::Click(TUDBtnType Button)
{
    Fire(OnClick, this, Button);
}

void TCustomUpDown::CNNotify(TMessage& Message)
{
    TWMNotify Notify{Message};
    if (Notify.NMHdr()->code != static_cast<UINT>(UDN_DELTAPOS))
        return;
    auto* Change = Notify.Record<NMUPDOWN>();
    Message.Result = CanChange(Change->iPos + Change->iDelta, Change->iDelta) ? 0 : 1;
}

void TCustomUpDown::CNScroll(TMessage& Message)
{
    if (TWMScroll{Message}.ScrollCode() != SB_THUMBPOSITION)
        return;
    const int Old = FPosition;
    const int Now = Position();
    if (Now > Old)
        Click(btNext);
    else if (Now < Old)
        Click(btPrev);
}

void TCustomUpDown::WndProc(TMessage& Message)
{
    // A handler of a step (the press's first, or a repeat) may disable or hide the control,
    // or a parent of it.
    // The platform's control, disabled, goes on repeating its steps for good, the button held
    // or not, and hears no release: a timer of its steps that comes while the control is off
    // is stopped, and steps nothing.
    if (Message.Msg == WM_TIMER && HandleAllocated() && !ShownAndEnabled()) {
        KillTimer(FHandle, Message.WParam);
        return;
    }
    inherited::WndProc(Message);
}

void TCustomUpDown::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_NOTIFY: CNNotify(Message); break;
    case CN_HSCROLL:
    case CN_VSCROLL: CNScroll(Message); break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// Tabs

// The tab texts with an object each, kept by the control and shown in its window.
class TTabStrings : public TItemStrings {
public:
    explicit TTabStrings(TCustomTabControl* Control) : FControl(Control) {}

    void Put(int Index, const std::string& S) override
    {
        CheckIndex(Index);
        FItems[static_cast<size_t>(Index)].S = S;
        if (FControl->HandleAllocated()) {
            TCITEMA Item = ItemOf(Index);
            SendMessageA(FControl->Handle(), TCM_SETITEMA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&Item));
        }
        Changed();
    }
    // Without a window the chosen tab moves as the platform moves it in one: with its tab,
    // to none when it goes, and to the first tab put into an empty row.
    void InsertObject(int Index, const std::string& S, TObject* AObject) override
    {
        InsertItem(Index, S, AObject);
        if (FControl->HandleAllocated()) {
            TCITEMA Item = ItemOf(Index);
            SendMessageA(FControl->Handle(), TCM_INSERTITEMA, static_cast<WPARAM>(Index),
                         reinterpret_cast<LPARAM>(&Item));
        } else if (Count() == 1) {
            FControl->FTabIndex = 0;
        } else if (Index <= FControl->FTabIndex) {
            ++FControl->FTabIndex;
        }
        Changed();
    }
    void Delete(int Index) override
    {
        DeleteItem(Index);
        if (FControl->HandleAllocated())
            SendMessageA(FControl->Handle(), TCM_DELETEITEM, static_cast<WPARAM>(Index), 0);
        else if (Index == FControl->FTabIndex)
            FControl->FTabIndex = -1;
        else if (Index < FControl->FTabIndex)
            --FControl->FTabIndex;
        Changed();
    }
    void Clear() override
    {
        FItems.clear();
        if (FControl->HandleAllocated())
            SendMessageA(FControl->Handle(), TCM_DELETEALLITEMS, 0, 0);
        else
            FControl->FTabIndex = -1;
        Changed();
    }

    void FillWindow()
    {
        HWND Wnd = FControl->Handle();
        SendMessageA(Wnd, TCM_DELETEALLITEMS, 0, 0);
        for (int I = 0; I < Count(); ++I) {
            TCITEMA Item = ItemOf(I);
            SendMessageA(Wnd, TCM_INSERTITEMA, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Item));
        }
    }

private:
    TCITEMA ItemOf(int Index)
    {
        TCITEMA Item{};
        Item.mask = TCIF_TEXT | TCIF_IMAGE;
        Item.pszText = FItems[static_cast<size_t>(Index)].S.data();
        Item.iImage = FControl->GetImageIndex(Index);
        return Item;
    }
    // The area inside the tabs may have changed with the number of rows.
    void Changed()
    {
        if (!FControl->FTabsChanging && UpdateCount() == 0)
            FControl->Realign();
    }

    TCustomTabControl* FControl;
};

TCustomTabControl::TCustomTabControl(TComponent* AOwner)
    : TWinControl(AOwner), FTabs(new TTabStrings(this)), FCanvas(New<TControlCanvas>())
{
    FTabs->AfterConstruction();
    InitCommonControl(ICC_TAB_CLASSES);
    FCanvas->SetControl(this);
    SetControlStyle({csAcceptsControls, csDoubleClicks});
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
}

TCustomTabControl::~TCustomTabControl()
{
    FreeObject(FTabs);
}

TStrings* TCustomTabControl::Tabs() const
{
    return FTabs;
}

void TCustomTabControl::SetTabs(TStrings* Value)
{
    FTabs->Assign(Value);
}

void TCustomTabControl::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, WC_TABCONTROLA);
    Params.Style |= WS_CLIPCHILDREN;
    switch (FStyle) {
    case tsTabs: Params.Style |= TCS_TABS; break;
    case tsButtons: Params.Style |= TCS_BUTTONS; break;
    case tsFlatButtons: Params.Style |= TCS_BUTTONS | TCS_FLATBUTTONS; break;
    }
    switch (FTabPosition) {
    case tpTop: break;
    case tpBottom: Params.Style |= TCS_BOTTOM; break;
    case tpLeft: Params.Style |= TCS_VERTICAL | TCS_MULTILINE; break;
    case tpRight: Params.Style |= TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE; break;
    }
    if (FMultiLine)
        Params.Style |= TCS_MULTILINE;
    if (FHotTrack)
        Params.Style |= TCS_HOTTRACK;
    if (FOwnerDraw)
        Params.Style |= TCS_OWNERDRAWFIXED;
    if (FTabWidth > 0)
        Params.Style |= TCS_FIXEDWIDTH;
}

void TCustomTabControl::CreateWnd()
{
    inherited::CreateWnd();
    if (FImages)
        SendMessageA(FHandle, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages->Handle()));
    if (FTabWidth > 0 || FTabHeight > 0)
        SendMessageA(FHandle, TCM_SETITEMSIZE, 0, MAKELPARAM(FTabWidth, FTabHeight));
    UpdateTabs();
    // Also no chosen tab: the platform chooses the first tab put into its empty row.
    SendMessageA(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(FTabIndex), 0);
    // The row keeps its place through a new window; tabs changed meanwhile start it anew.
    if (FTabs->Count() == FTabCountShown)
        ShowTabsFrom(std::exchange(FFirstShownTab, 0));
    Realign();
}

void TCustomTabControl::DestroyWnd()
{
    FTabIndex = TabIndex();
    FFirstShownTab = FirstShownTab();
    FTabCountShown = FTabs->Count();
    inherited::DestroyWnd();
}

HWND TCustomTabControl::ScrollArrows()
{
    // A row of tabs wider than the control scrolls by arrows the platform then adds.
    return FindWindowExA(FHandle, nullptr, UPDOWN_CLASSA, nullptr);
}

int TCustomTabControl::FirstShownTab()
{
    const HWND Arrows = ScrollArrows();
    return Arrows ? LOWORD(SendMessageA(Arrows, UDM_GETPOS, 0, 0)) : 0;
}

void TCustomTabControl::ShowTabsFrom(int First)
{
    // A row that fits now has no arrows; one that ends sooner stops where it ends.
    const HWND Arrows = ScrollArrows();
    if (!Arrows)
        return;
    int Last = 0;
    SendMessageA(Arrows, UDM_GETRANGE32, 0, reinterpret_cast<LPARAM>(&Last));
    First = std::min(First, Last);
    // The platform may move the row by a single tab for each scroll message.
    for (int Shown = FirstShownTab(); Shown < First;) {
        SendMessageA(FHandle, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, First), 0);
        const int Next = FirstShownTab();
        if (Next == Shown)
            break;
        Shown = Next;
    }
}

void TCustomTabControl::UpdateTabs()
{
    if (HandleAllocated())
        FTabs->FillWindow();
}

int TCustomTabControl::TabIndex()
{
    if (HandleAllocated())
        return static_cast<int>(SendMessageA(FHandle, TCM_GETCURSEL, 0, 0));
    return FTabIndex;
}

void TCustomTabControl::SetTabIndex(int Value)
{
    if (Value < -1 || Value >= FTabs->Count())
        Value = -1;
    FTabIndex = Value;
    if (!HandleAllocated())
        return;
    const auto Left = static_cast<int>(SendMessageA(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(Value), 0));
    // The chosen tab is drawn beyond its own rectangle, while the platform's redraw at a new
    // choice (under Wine) covers the two rectangles alone: the old tab's overhang would stay.
    if (Left != Value)
        InvalidateRect(FHandle, nullptr, TRUE);
}

void TCustomTabControl::SetStyle(TTabStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    RecreateWnd();
}

void TCustomTabControl::SetTabPosition(TTabPosition Value)
{
    if (FTabPosition == Value)
        return;
    FTabPosition = Value;
    RecreateWnd();
}

void TCustomTabControl::SetMultiLine(bool Value)
{
    if (FMultiLine == Value)
        return;
    FMultiLine = Value;
    RecreateWnd();
}

void TCustomTabControl::SetHotTrack(bool Value)
{
    if (FHotTrack == Value)
        return;
    FHotTrack = Value;
    RecreateWnd();
}

void TCustomTabControl::SetOwnerDraw(bool Value)
{
    if (FOwnerDraw == Value)
        return;
    FOwnerDraw = Value;
    RecreateWnd();
}

void TCustomTabControl::SetImages(TCustomImageList* Value)
{
    if (SetReference(FImages, Value))
        ImagesChanged();
}

// The tabs are measured with the list's images: they are laid out again, also when the list
// is freed while they show.
void TCustomTabControl::ImagesChanged()
{
    if (!HandleAllocated())
        return;
    SendMessageA(FHandle, TCM_SETIMAGELIST, 0, FImages ? reinterpret_cast<LPARAM>(FImages->Handle()) : 0);
    UpdateTabs();
    Realign();
}

void TCustomTabControl::SetTabHeight(int Value)
{
    if (Value < 0 || FTabHeight == Value)
        return;
    FTabHeight = Value;
    RecreateWnd();
}

void TCustomTabControl::SetTabWidth(int Value)
{
    if (Value < 0 || FTabWidth == Value)
        return;
    FTabWidth = Value;
    RecreateWnd();
}

void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        if (!ComponentState().Contains(csDestroying))
            ImagesChanged();
    }
}

TRect TCustomTabControl::DisplayRect()
{
    RECT R{0, 0, Width(), Height()};
    if (HandleAllocated()) {
        GetClientRect(FHandle, &R);
        SendMessageA(FHandle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&R));
    } else {
        // Before the window exists: one row of tabs of the usual height.
        R.top += 24;
        InflateRect(&R, -4, -4);
    }
    return {R.left, R.top, std::max(R.right, R.left), std::max(R.bottom, R.top)};
}

void TCustomTabControl::AdjustClientRect(TRect& Rect)
{
    Rect = DisplayRect();
    inherited::AdjustClientRect(Rect);
}

TRect TCustomTabControl::TabRect(int Index)
{
    RECT R{0, 0, 0, 0};
    if (HandleAllocated())
        SendMessageA(FHandle, TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
    return {R.left, R.top, R.right, R.bottom};
}

int TCustomTabControl::IndexOfTabAt(int X, int Y)
{
    if (!HandleAllocated())
        return -1;
    TCHITTESTINFO Info{{X, Y}, 0};
    return static_cast<int>(SendMessageA(FHandle, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&Info)));
}

int TCustomTabControl::RowCount()
{
    if (!HandleAllocated())
        return FTabs->Count() > 0 ? 1 : 0;
    return static_cast<int>(SendMessageA(FHandle, TCM_GETROWCOUNT, 0, 0));
}

bool TCustomTabControl::CanChange()
{
    return FireQuery(OnChanging, this);
}

void TCustomTabControl::Change()
{
    FTabIndex = TabIndex();
    Fire(OnChange, this);
}

void TCustomTabControl::DrawTab(int Index, const TRect& Rect, bool Active)
{
    if (TryFire(OnDrawTab, this, Index, Rect, Active))
        return;
    FCanvas->FillRect(Rect);
    if (Index >= 0 && Index < FTabs->Count())
        FCanvas->TextOut(Rect.Left + 4, Rect.Top + 2, FTabs->Strings(Index));
}

void TCustomTabControl::CNNotify(TMessage& Message)
{
    switch (TWMNotify{Message}.NMHdr()->code) {
    case static_cast<UINT>(TCN_SELCHANGING): Message.Result = CanChange() ? 0 : 1; break;
    case static_cast<UINT>(TCN_SELCHANGE): Change(); break;
    default: break;
    }
}

void TCustomTabControl::CNDrawItem(TMessage& Message)
{
    auto& Item = *TWMDrawItem{Message}.DrawItemStruct();
    // The caller's OnDrawTab may free the control (its form, say), its canvas with it.
    const TCanvasOnDC OnDC(FCanvas.get(), Item.hDC, this);
    FCanvas->SetFont(Font());
    FCanvas->Brush()->SetColor(Color());
    DrawTab(static_cast<int>(Item.itemID), {Item.rcItem.left, Item.rcItem.top, Item.rcItem.right, Item.rcItem.bottom},
            (Item.itemState & ODS_SELECTED) != 0);
    Message.Result = 1;
}

void TCustomTabControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_NOTIFY: CNNotify(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case WM_SIZE: {
        // OnResize may free the control (its form, say).
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::Dispatch(Message);
        if (Alive())
            Realign();
        break;
    }
    case CM_FONTCHANGED: {
        // The controls on it take the new font and fit themselves to it: the OnResize of one
        // may free the control (its form, say).
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::Dispatch(Message);
        if (Alive())
            Realign();
        break;
    }
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    SetControlStyle({csAcceptsControls});
    SetAlign(alClient);
    SetVisible(false);
}

void TTabSheet::BeforeDestruction()
{
    if (FPageControl && !FPageControl->ComponentState().Contains(csDestroying)) {
        // The page after this one shows now, and its OnShow may free the page control or the
        // form: this page leaves its owner first (the control lets go of it too).
        LeaveOwner();
        FPageControl->RemovePage(this, true);
    }
    FPageControl = nullptr;
    inherited::BeforeDestruction();
}

void TTabSheet::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TTabSheet::SetPageControl(TPageControl* Value)
{
    if (FPageControl == Value)
        return;
    if (FPageControl) {
        // The page after this one may show, and its OnShow may free the page control, this
        // page going with it as its child.
        const TLifeFlag::TWatch Alive = LifeWatch();
        FPageControl->RemovePage(this, false);
        if (!Alive())
            return;
    }
    SetParent(Value);
    if (Value)
        Value->InsertPage(this);
}

int TTabSheet::PageIndex() const
{
    if (!FPageControl)
        return -1;
    const auto& Pages = FPageControl->FPages;
    return static_cast<int>(std::find(Pages.begin(), Pages.end(), this) - Pages.begin());
}

void TTabSheet::SetPageIndex(int Value)
{
    if (FPageControl)
        FPageControl->MovePage(this, Value);
}

int TTabSheet::TabIndex() const
{
    if (!FPageControl || !FTabVisible)
        return -1;
    int Index = 0;
    for (TTabSheet* Page : FPageControl->FPages) {
        if (Page == this)
            return Index;
        if (Page->FTabVisible)
            ++Index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool Value)
{
    if (FTabVisible == Value)
        return;
    FTabVisible = Value;
    if (FPageControl)
        FPageControl->RebuildPageTabs();
}

void TTabSheet::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    if (FPageControl)
        FPageControl->RebuildPageTabs();
}

void TTabSheet::SetHighlighted(bool Value)
{
    if (FHighlighted == Value)
        return;
    FHighlighted = Value;
    const int Index = TabIndex();
    if (FPageControl && Index >= 0 && FPageControl->HandleAllocated())
        SendMessageA(FPageControl->Handle(), TCM_HIGHLIGHTITEM, static_cast<WPARAM>(Index), MAKELPARAM(Value ? 1 : 0, 0));
}

void TTabSheet::DoShow()
{
    Fire(OnShow, this);
}

void TTabSheet::DoHide()
{
    Fire(OnHide, this);
}

void TTabSheet::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        if (FPageControl)
            FPageControl->RebuildPageTabs();
        break;
    case CM_SHOWINGCHANGED:
        inherited::Dispatch(Message);
        if (Showing())
            DoShow();
        else
            DoHide();
        break;
    default: inherited::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------
// TPageControl

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

void TPageControl::BeforeDestruction()
{
    // A page being freed showed the next one, whose OnShow frees this control: that page's
    // own freeing goes on once this control is gone, so it is not freed with the children.
    if (FFreedPage)
        RemoveControl(FFreedPage);
    // The pages go with the control's children; none of them needs its tab any more.
    for (TTabSheet* Page : FPages)
        Page->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
    inherited::BeforeDestruction();
}

TTabSheet* TPageControl::Pages(int Index) const
{
    if (Index < 0 || Index >= PageCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FPages[static_cast<size_t>(Index)];
}

TTabSheet* TPageControl::PageOfTab(int Index) const
{
    for (TTabSheet* Page : FPages)
        if (Page->FTabVisible && Index-- == 0)
            return Page;
    return nullptr;
}

void TPageControl::RebuildPageTabs()
{
    if (ComponentState().Contains(csDestroying))
        return;
    {
        const TFlagGuard Changing(FTabsChanging);
        Tabs()->BeginUpdate();
        Tabs()->Clear();
        for (TTabSheet* Page : FPages)
            if (Page->FTabVisible)
                Tabs()->AddObject(Page->Caption(), Page);
        Tabs()->EndUpdate();
    }
    SetTabIndex(FActivePage ? FActivePage->TabIndex() : -1);
    Realign();
}

void TPageControl::InsertPage(TTabSheet* Page)
{
    FPages.push_back(Page);
    Page->FPageControl = this;
    RebuildPageTabs();
    if (!FActivePage)
        ChangeActivePage(Page);
}

void TPageControl::RemovePage(TTabSheet* Page, bool Freed)
{
    TTabSheet* Next = FindNextPage(Page, true, true);
    if (Next == Page)
        Next = nullptr;
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    Page->FPageControl = nullptr;
    if (FActivePage == Page) {
        FActivePage = nullptr;
        // The next page's OnShow may free the control (its form, say).
        const TLifeFlag::TWatch Alive = LifeWatch();
        {
            const TRestoreWhileAlive Going(FFreedPage, Freed ? Page : nullptr, Alive);
            ChangeActivePage(Next);
        }
        if (!Alive())
            return;
    }
    RebuildPageTabs();
}

void TPageControl::MovePage(TTabSheet* Page, int NewIndex)
{
    auto It = std::find(FPages.begin(), FPages.end(), Page);
    if (It == FPages.end())
        return;
    FPages.erase(It);
    NewIndex = std::clamp(NewIndex, 0, PageCount());
    FPages.insert(FPages.begin() + NewIndex, Page);
    RebuildPageTabs();
}

void TPageControl::ChangeActivePage(TTabSheet* Page)
{
    if (FActivePage == Page)
        return;
    TCustomForm* Form = GetParentForm(this);
    const bool HadFocus = Form && FActivePage && Form->ActiveControl() && FActivePage->ContainsControl(Form->ActiveControl());
    // The pages' OnShow and OnHide may free the control (its form, say).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Page) {
        Page->BringToFront();
        Page->SetVisible(true);
        if (!Alive())
            return;
    }
    TTabSheet* Old = FActivePage;
    FActivePage = Page;
    if (Old)
        Old->SetVisible(false);
    if (!Alive())
        return;
    SetTabIndex(Page ? Page->TabIndex() : -1);
    // The focus leaves a page that hides for the page that shows.
    if (HadFocus && Page && Page->CanFocus())
        Form->SetActiveControl(Page);
}

void TPageControl::SetActivePage(TTabSheet* Page)
{
    if (Page && Page->PageControl() != this)
        return;
    ChangeActivePage(Page);
}

int TPageControl::ActivePageIndex() const
{
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int Value)
{
    SetActivePage(Value >= 0 && Value < PageCount() ? FPages[static_cast<size_t>(Value)] : nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible)
{
    const int Count = PageCount();
    if (Count == 0)
        return nullptr;
    auto It = std::find(FPages.begin(), FPages.end(), CurPage);
    int Start = It == FPages.end() ? (GoForward ? Count - 1 : 0) : static_cast<int>(It - FPages.begin());
    int I = Start;
    do {
        I = GoForward ? (I + 1) % Count : (I + Count - 1) % Count;
        TTabSheet* Page = FPages[static_cast<size_t>(I)];
        if (!CheckTabVisible || Page->FTabVisible)
            return Page;
    } while (I != Start);
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible)
{
    TTabSheet* Page = FindNextPage(FActivePage, GoForward, CheckTabVisible);
    // The change's handlers (OnChanging, the pages' OnShow and OnHide) may free the control
    // (its form, say).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!Page || Page == FActivePage || !CanChange() || !Alive())
        return;
    SetTabIndex(Page->TabIndex());
    ChangeActivePage(Page);
    // The change goes the way a click's does, so that a descendant that answers a page change
    // (a skinned control paints its tabs anew) hears this one too.
    if (Alive())
        Change();
}

void TPageControl::Change()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    // A page chosen past the tab check has no tab to name it: it stays the active page.
    if (TTabSheet* Page = PageOfTab(TabIndex()))
        ChangeActivePage(Page);
    if (Alive())
        inherited::Change();
}

int TPageControl::GetImageIndex(int TabIndex)
{
    TTabSheet* Page = PageOfTab(TabIndex);
    return Page ? Page->ImageIndex() : -1;
}

void TPageControl::Dispatch(TMessage& Message)
{
    if (Message.Msg == CM_DIALOGKEY && Message.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && HandleAllocated() &&
        (Focused() || IsChild(FHandle, GetFocus()))) {
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        Message.Result = 1;
        return;
    }
    inherited::Dispatch(Message);
}
