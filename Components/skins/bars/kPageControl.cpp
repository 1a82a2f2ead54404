#include "Components/skins/bars/kPageControl.h"

#include <vssym32.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Components/skins/bars/kUpDown.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/Themes.h"
#include "platform/ui/DCLayout.h"

bool CloseBtnPressed = false;

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

constexpr int CloseButtonSize = 15;
constexpr uint32_t TabTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr uint32_t RedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

// The page that takes the place of Page's tab as it goes: the next page with a tab, or, with
// ClipToLast, the one before when Page's tab was the last; nil when no other page has a tab.
TTabSheet* TakerOfTab(TPageControl* Control, TTabSheet* Page, bool ClipToLast)
{
    TTabSheet* Next = Control->FindNextPage(Page, true, true);
    if (ClipToLast && Next && Next->PageIndex() < Page->PageIndex())
        Next = Control->FindNextPage(Page, false, true);
    return Next == Page ? nullptr : Next;
}

// Close buttons whose sheet went are freed once the click that may have freed the sheet
// has returned: the button may be the one running it.
UINT FreeOrphanButtonsMessage()
{
    static const UINT Message = RegisterWindowMessageA("TarnPageControlFreeOrphanButtons");
    return Message;
}

UINT AdaptNewPageMessage()
{
    static const UINT Message = RegisterWindowMessageA("TarnPageControlAdaptNewPage");
    return Message;
}

// The old picture a page change covered the control with goes.
void DropAnimationPicture()
{
    if (AnimationWindow) {
        TOutputWindow* Window = AnimationWindow;
        AnimationWindow = nullptr;
        Window->Free();
    }
    AnimationSnapshot.reset();
}

bool VisualStylesInUse()
{
    TThemeService& Themes = ThemeService();
    return Themes.Available() && Themes.IsThemeActive() && Themes.IsAppThemed();
}
}

TRect SkinTabRectOf(TTabPosition Position, TTabStyle Style, TRect R, bool Active)
{
    if (Style != tsTabs || (R.Width() == 0 && R.Height() == 0))
        return R;
    const int A = Active ? 1 : 0;
    if (Active) {
        R.Bottom -= 1;
    } else {
        R.Bottom += 3;
        R.Right -= 1;
    }
    auto Grow = [&R](int X, int Y) {
        R.Left -= X;
        R.Right += X;
        R.Top -= Y;
        R.Bottom += Y;
    };
    switch (Position) {
    case tpTop:
        Grow(2 * A, 2 * A);
        R.Bottom += 1;
        break;
    case tpBottom:
        Grow(2 * A, A);
        R.Top -= 2;
        R.Bottom += Active ? 1 : -3;
        break;
    case tpLeft:
        R.Top -= 1;
        R.Bottom += 1;
        R.Right += 2;
        if (Active) {
            Grow(1, 1);
        } else {
            R.Bottom -= 4;
            R.Right += 2;
        }
        break;
    case tpRight:
        Grow(1, 0);
        R.Left -= 1, R.Right -= 1, R.Top -= 1, R.Bottom -= 1;
        if (Active) {
            Grow(1, 1);
            R.Bottom += 3;
        } else {
            R.Bottom -= 2;
        }
        break;
    }
    return R;
}

int TabRowOf(TTabPosition Position, int RowCount, const TRect& Tab, const TRect& Strip)
{
    if (RowCount < 2 || Tab.Width() <= 0 || Tab.Height() <= 0)
        return 1;
    // Rows counted from the strip's outer edge, 0 first: so the rows come out as 1 ..
    // RowCount whichever side the tabs are on, and painting them in that order lays the
    // rows nearer the body over those behind them. Counting from the body would number the
    // outer row 0 and the row beside the body RowCount + 1, rows that painting never meets.
    int FromOuter = 0;
    switch (Position) {
    case tpTop: FromOuter = (Tab.Top - Strip.Top + Tab.Height() / 2) / Tab.Height(); break;
    case tpBottom: FromOuter = (Strip.Bottom - Tab.Bottom + Tab.Height() / 2) / Tab.Height(); break;
    case tpLeft: FromOuter = (Tab.Left - Strip.Left + Tab.Width() / 2) / Tab.Width(); break;
    case tpRight: FromOuter = (Strip.Right - Tab.Right + Tab.Width() / 2) / Tab.Width(); break;
    }
    return std::clamp(FromOuter + 1, 1, RowCount);
}

// ---------------------------------------------------------------------------------------
// TkTabBtn

TkTabBtn::TkTabBtn(TComponent* AOwner) : TkSpeedButton(AOwner)
{
    SetFlat(true);
    SetCaption("X");
    Font()->SetStyle({fsBold});
    Font()->SetColor(clRed);
}

TkTabBtn::~TkTabBtn()
{
    // The page control may go (with its buttons) before its sheets.
    if (Page && Page->CloseBtn == this)
        Page->CloseBtn = nullptr;
}

void TkTabBtn::Paint()
{
    if (!VisualStylesInUse()) {
        inherited::Paint();
        return;
    }
    TThemeService& Themes = ThemeService();
    HDC DC = Canvas()->Handle();
    const TRect R = ClientRect();
    PaintParentBackground(R);
    // Opened for no window: a theme opened for the page control's window would become that
    // window's theme, and the tab control, whose own theme it replaced, would draw its tabs
    // unthemed from its next paint (the screen's repaint, every print).
    HTHEME Theme = Themes.OpenThemeData(nullptr, "WINDOW");
    const int State = Down() || CurrentState() == 2 ? CBS_PUSHED : SkinData()->MouseAbove ? CBS_HOT : CBS_NORMAL;
    Themes.DrawThemeBackground(Theme, DC, WP_SMALLCLOSEBUTTON, State, R, nullptr);
    Themes.CloseThemeData(Theme);
}

// ---------------------------------------------------------------------------------------
// TkTabSheet

TkTabSheet::TkTabSheet(TComponent* AOwner) : TTabSheet(AOwner), FSkinData(New<TkTabSkinData>()) {}

TkTabSheet::~TkTabSheet() = default;

void TkTabSheet::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.WindowClass.style &= ~uint32_t(CS_VREDRAW | CS_HREDRAW);
}

void TkTabSheet::BeforeDestruction()
{
    // The close button goes with the sheet, once the click that may be freeing it is over:
    // kept hidden, one more button would stay among the control's components for every page
    // closed, for as long as the control lives.
    if (CloseBtn) {
        CloseBtn->Page = nullptr;
        CloseBtn->SetVisible(false);
        if (TkPageControl* Control = dynamic_cast<TkPageControl*>(PageControl());
            Control && Control->HandleAllocated())
            PostMessageA(Control->Handle(), FreeOrphanButtonsMessage(), 0, 0);
        CloseBtn = nullptr;
    }
    inherited::BeforeDestruction();
}

void TkTabSheet::InvalidatePageControl()
{
    if (auto* Control = dynamic_cast<TkPageControl*>(PageControl()))
        Control->SkinData()->Invalidate();
}

void TkTabSheet::SetTabSkin(const std::string& Value)
{
    if (FTabSkin == Value)
        return;
    FTabSkin = Value;
    InvalidatePageControl();
}

void TkTabSheet::SetButtonSkin(const std::string& Value)
{
    if (FButtonSkin == Value)
        return;
    FButtonSkin = Value;
    InvalidatePageControl();
}

void TkTabSheet::SetUseCloseBtn(bool Value)
{
    if (FUseCloseBtn == Value)
        return;
    FUseCloseBtn = Value;
    InvalidatePageControl();
    if (TkPageControl* Control = SkinnedPageControl())
        Control->UpdateCloseButtons();
}

TkPageControl* TkTabSheet::SkinnedPageControl() const
{
    return dynamic_cast<TkPageControl*>(PageControl());
}

bool TkTabSheet::HandleSkinCommandForPage(TMessage& Message, TkPageControl* Control)
{
    TkCommonData* Data = Control->SkinData();
    const TSMSkinCmd Cmd{Message};
    const bool Own = Cmd.Names(Data->GetSkinManager());
    const bool Skinned = Data->Skinned();
    switch (Cmd.Command()) {
    case SMC_REMOVESKIN:
    case SMC_SETNEWSKIN:
    case SMC_REFRESH: {
        // The repaint runs the OnPaint of the sheet's graphic children, and a skinned child
        // repaints at the command: either may free the sheet (its page control or its form,
        // say), leaving nothing to tell or to pass the command on from.
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (Own && Cmd.Command() != SMC_SETNEWSKIN && HandleAllocated() &&
            (Cmd.Command() == SMC_REMOVESKIN || Visible()))
            Repaint();
        if (Alive())
            BroadcastToChildControls(this, Message);
        return !Alive();
    }
    case SMC_PARENTPAINTED:
        if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        RepaintChildrenAfterParent(this);
        return true;
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    case SMC_GETSKININDEX: Message.Result = Data->SkinIndex + 1; return true;
    case SMC_GETUPDATING:
        if (!Skinned)
            return false;
        Message.Result = Data->Updating ? 1 : 0;
        return true;
    case SMC_HASCOMPLEXBG: {
        if (!Skinned)
            return false;
        const TkGeneralData& Section = Data->GetSkinManager()->Sections()[size_t(Data->SkinIndex)];
        const bool Complex = Section.GradientPercent + Section.ImagePercent > 0 || Data->PositionDependent();
        Message.Result = Complex ? 1 : 0;
        Message.LParam = Message.Result;
        return true;
    }
    case SMC_GETBGCOLOR:
        if (!Skinned)
            return false;
        Message.Result = SendSkinCommand(Control, SMC_GETBGCOLOR, Cmd.Param(), Cmd.Low());
        return true;
    case SMC_GETBG: {
        if (!Skinned)
            return false;
        auto* Info = Cmd.Lent<TskBackgroundInfo>();
        if (!Info)
            return true;
        if (!Data->FillBgInfo(*Info, 0, Control->Handle()))
            return true;
        if (Info->BgType == bgCachedImage && !Info->PleaseDraw) {
            Info->OffsetX += Left();
            Info->OffsetY += Top();
        }
        return true;
    }
    case SMC_FLAGS:
        if (Cmd.Param() == 1) {
            for (int I = 0; I < ControlCount(); ++I)
                SendSkinCommand(Controls(I), SMC_FLAGS, 1);
        } else {
            Message.Result = Data->SkinStateFlags;
        }
        return true;
    }
    return false;
}

bool TkTabSheet::EraseFromCache(TMessage& Message, TkPageControl* Control)
{
    TkCommonData* Data = Control->SkinData();
    Data->Updating = Data->IsUpdating();
    // WM_PRINT carries its DC where WM_ERASEBKGND does.
    HDC DC = TWMEraseBkgnd{Message}.DC();
    Message.Result = 1;
    if (DC && FormAnimationRunning && DC != FormAnimationDC)
        NoteHeldBackPaint(Handle());
    if (!DC || (FormAnimationRunning && DC != FormAnimationDC) || Data->Updating)
        return true;
    // The client lies inside the border: its picture is the part of the control's image
    // behind the client, not behind the window's top-left.
    TRect Behind = GetClientRectInWindow(Handle());
    const TRect Client = Rect(0, 0, Behind.Width(), Behind.Height());
    OffsetRect(Behind, Left(), Top());
    CopyCacheExcludingChildren(this, Data, Behind, 0, 0, false, DC, Client);
    return PaintGraphicChildren(DC, this, TPoint{0, 0});
}

void TkTabSheet::PaintBorderFromCache(TMessage& Message, TkPageControl* Control)
{
    Message.Result = 1;
    HDC Given = TWMNCPaint{Message}.DC();
    const bool Animation = FormAnimationRunning && Given == FormAnimationDC;
    HDC DC = Animation ? Given : GetWindowDC(Handle());
    PaintBorderStrips(DC, Control);
    if (!Animation)
        ReleaseDC(Handle(), DC);
}

void TkTabSheet::PaintBorderStrips(HDC DC, TkPageControl* Control)
{
    TkCommonData* Data = Control->SkinData();
    Data->Updating = Data->IsUpdating();
    if (Data->Updating || !Data->CacheBmp)
        return;
    BitBltBorderStrips(DC, 0, 0, Width(), Height(), Data->CacheBmp->Canvas()->Handle(), Left(), Top(), BorderWidth());
}

void TkTabSheet::PrintFromCache(TMessage& Message, TkPageControl* Control)
{
    bool Lives = true;
    PrintFrameAndClient(
        Handle(), Message,
        [this, Control](HDC DC) {
            if (BorderWidth() > 0)
                PaintBorderStrips(DC, Control);
        },
        [this, Control, &Lives](HDC DC) {
            TMessage Erase{WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0, 0};
            Lives = EraseFromCache(Erase, Control);
        });
    Message.Result = 0;
    if (!Lives)
        return;
    // The sheet's controls over it, where the screen shows them, each whole (its frame lies in
    // the sheet's client); a print of the client alone has its origin at the client's corner.
    const TWMPrint Print{Message};
    if (!Print.DC() || (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(Handle())))
        return;
    if (Message.Msg == WM_PRINTCLIENT) {
        if (Print.Has(PRF_CHILDREN))
            PrintChildWindowsOverClient(Print.DC(), Print.Flags());
        return;
    }
    const TSavedDC Saved(Print.DC());
    if (!Print.Has(PRF_NONCLIENT)) {
        const TRect Client = GetClientRectInWindow(Handle());
        OffsetWindowOrgEx(Print.DC(), Client.Left, Client.Top, nullptr);
    }
    PrintChildWindows(Handle(), Print.DC(), Print.Flags() | PRF_NONCLIENT);
}

void TkTabSheet::PaintTo(HDC DC, int X, int Y)
{
    TkPageControl* Control = SkinnedPageControl();
    if (!Control || !Control->SkinData()->Skinned() || !HandleAllocated()) {
        inherited::PaintTo(DC, X, Y);
        return;
    }
    const TSavedDC Saved(DC);
    OffsetWindowOrgEx(DC, -X, -Y, nullptr);
    IntersectClipRect(DC, 0, 0, Width(), Height());
    SendMessageA(Handle(), WM_PRINT, reinterpret_cast<WPARAM>(DC),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
}

void TkTabSheet::WndProc(TMessage& Message)
{
    TkPageControl* Control = SkinnedPageControl();
    if (!Control) {
        inherited::WndProc(Message);
        return;
    }
    if (Message.Msg == SM_SKINCMD) {
        if (!HandleSkinCommandForPage(Message, Control))
            inherited::WndProc(Message);
        return;
    }
    const bool Skinned = Control->SkinData()->Skinned();
    const bool RunTime = !HasState(this, csDesigning);
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        if (Skinned && !IsDestroying(this) && Showing()) {
            EraseFromCache(Message, Control);
            return;
        }
        break;
    case WM_NCPAINT:
        // Unskinned, the platform paints the border; held back, it would never be painted.
        if (!Skinned)
            break;
        if (!IsDestroying(this) && BorderWidth() > 0 && Showing())
            PaintBorderFromCache(Message, Control);
        return;
    case WM_PAINT:
        if (Skinned && Visible()) {
            // The erase that BeginPaint sends may free the sheet (a graphic child's OnPaint):
            // the paint ends on the saved window.
            const HWND Wnd = Handle();
            if (!IsDestroying(this) && Parent())
                InvalidateRect(Wnd, nullptr, TRUE);
            Message.Result = 0;
            PAINTSTRUCT PS;
            BeginPaint(Wnd, &PS);
            EndPaint(Wnd, &PS);
            return;
        }
        break;
    case WM_MOUSEMOVE:
        if (Skinned && RunTime && DefaultSkinManager && !HasState(DefaultSkinManager, csDesigning))
            DefaultSkinManager->SetActiveControl(nullptr);
        break;
    case WM_PARENTNOTIFY:
        if (const TWMParentNotify Notify{Message};
            Skinned && RunTime && !HasState(this, csLoading) && Notify.ChildCreatedOrDestroyed()) {
            const bool Created = Notify.Event() == WM_CREATE;
            inherited::WndProc(Message);
            if (Created)
                AddToAdapter(this);
            return;
        }
        break;
    // A themed child asks for the picture behind it with WM_PRINTCLIENT.
    case WM_PRINT:
    case WM_PRINTCLIENT:
        if (Skinned) {
            PrintFromCache(Message, Control);
            return;
        }
        break;
    }
    inherited::WndProc(Message);
}

// ---------------------------------------------------------------------------------------
// TkPageControl

TkPageControl::TkPageControl(TComponent* AOwner)
    : TPageControl(AOwner), FSkin(this, {.Kind = ckPageControl, .CacheBmp = true})
{
}

TkPageControl::~TkPageControl() = default;

void TkPageControl::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkPageControl::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    if (ActivePage())
        AddToAdapter(ActivePage());
    UpdateTabScroller();
    UpdateCloseButtons();
}

void TkPageControl::CreateWnd()
{
    inherited::CreateWnd();
    UpdateTabScroller();
    // A close button's press held the old window's mouse, which went with that window and
    // told nothing: the new window never saw the press, so no release on it closes a page.
    if (FPressedCloseBtn >= 0) {
        CloseBtnPressed = false;
        FPressedCloseBtn = -1;
    }
}

void TkPageControl::PaintTo(HDC DC, int X, int Y)
{
    if (!FSkin.PaintTo(DC, X, Y))
        inherited::PaintTo(DC, X, Y);
}

bool TkPageControl::Skinned() const
{
    return SkinData()->Skinned(true);
}

void TkPageControl::SetCloseBtnSkin(const std::string& Value)
{
    if (FCloseBtnSkin == Value)
        return;
    FCloseBtnSkin = Value;
    // The buttons shown take the new section, or the skin's close image, at once.
    if (FShowCloseBtns && Skinned())
        UpdateCloseBtnMetrics();
    SkinData()->Invalidate();
}

void TkPageControl::Redraw(uint32_t Flags)
{
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, Flags);
}

void TkPageControl::SetShowCloseBtns(bool Value)
{
    if (FShowCloseBtns == Value)
        return;
    FShowCloseBtns = Value;
    if (Skinned() && Value)
        UpdateCloseBtnMetrics();
    UpdateCloseButtons();
    if (Skinned())
        Redraw(RedrawNow);
}

bool TkPageControl::IsOwnPage(const TTabSheet* Page) const
{
    for (int I = 0; I < PageCount(); ++I)
        if (Pages(I) == Page)
            return true;
    return false;
}

int TkPageControl::VisibleTabCount() const
{
    int Count = 0;
    for (int I = 0; I < PageCount(); ++I)
        Count += Pages(I)->TabVisible() ? 1 : 0;
    return Count;
}

TRect TkPageControl::SkinTabRect(int TabIndex, bool Active)
{
    if (TabIndex < 0 || TabIndex >= PageCount() || PageCount() == 0 || !ActivePage())
        return TRect{};
    return SkinTabRectOf(TabPosition(), Style(), TabRect(TabIndex), Active);
}

// Where the pointer finds a tab: its inactive form, also while no page is active. The tabs
// show then too, and over each the hint is its sheet's; SkinTabRect, empty then, left every
// tab to the control's own hint.
TRect TkPageControl::PointerTabRect(int TabIndex)
{
    if (TabIndex < 0 || TabIndex >= PageCount())
        return TRect{};
    return SkinTabRectOf(TabPosition(), Style(), TabRect(TabIndex), false);
}

int TkPageControl::TabAtPos(TPoint P)
{
    for (int I = 0; I < PageCount(); ++I) {
        const int Tab = Pages(I)->TabIndex();
        if (Tab >= 0 && PtInRect(PointerTabRect(Tab), P))
            return I;
    }
    return -1;
}

TRect TkPageControl::ClearOfTabs(TRect R, TPoint P)
{
    for (int I = 0; I < PageCount(); ++I) {
        const int Index = Pages(I)->TabIndex();
        const TRect Tab = PointerTabRect(Index);
        TRect Common;
        if (!IntersectRect(Common, R, Tab))
            continue;
        // P lies outside the tab: of the sides of the tab that face P, the cut along the one
        // that keeps the most of R.
        TRect Best{};
        const auto Keep = [&Best](TRect Cut) {
            if (Cut.Width() * Cut.Height() > Best.Width() * Best.Height())
                Best = Cut;
        };
        if (P.X >= Tab.Right)
            Keep({std::max(R.Left, Tab.Right), R.Top, R.Right, R.Bottom});
        if (P.X < Tab.Left)
            Keep({R.Left, R.Top, std::min(R.Right, Tab.Left), R.Bottom});
        if (P.Y >= Tab.Bottom)
            Keep({R.Left, std::max(R.Top, Tab.Bottom), R.Right, R.Bottom});
        if (P.Y < Tab.Top)
            Keep({R.Left, R.Top, R.Right, std::min(R.Bottom, Tab.Top)});
        R = Best;
    }
    return R;
}

TRect TkPageControl::TabStripRect()
{
    TRect R = Rect(0, 0, Width(), Height());
    if (VisibleTabCount() == 0)
        return TRect{};
    const TRect C = DisplayRect();
    switch (TabPosition()) {
    case tpTop: R.Bottom = C.Top - 4; break;
    case tpBottom: R.Top = C.Bottom + 1; break;
    case tpLeft: R.Right = C.Left - 1; break;
    case tpRight: R.Left = C.Right + 1; break;
    }
    return R;
}

TRect TkPageControl::BodyRect()
{
    TRect R = Rect(0, 0, Width(), Height());
    if (VisibleTabCount() == 0)
        return R;
    const TRect C = DisplayRect();
    switch (TabPosition()) {
    case tpTop: R.Top = C.Top - 4; break;
    case tpBottom: R.Bottom = C.Bottom + 1; break;
    case tpLeft: R.Left = C.Left - 1; break;
    case tpRight: R.Right = C.Right + 1; break;
    }
    return R;
}

int TkPageControl::TabRow(int TabIndex)
{
    return TabRowOf(TabPosition(), RowCount(), TabRect(TabIndex), TabStripRect());
}

int TkPageControl::HiddenTabCount()
{
    if (!Skinned())
        return 0;
    const int Limit = Width() - (FTabScroller ? FTabScroller->Width() : 0) - 3;
    int Count = 0;
    for (int I = 0; I < PageCount(); ++I) {
        const int Tab = Pages(I)->TabIndex();
        if (Tab < 0)
            continue;
        const TRect R = TabRect(Tab);
        if (!(R.Width() == 0 && R.Height() == 0) && (R.Right > Limit || R.Right <= 4))
            ++Count;
    }
    return Count;
}

TRect TkPageControl::CloseBtnRect(int TabIndex)
{
    if (!Skinned() || TabIndex < 0 || TabIndex >= VisibleTabCount())
        return TRect{};
    const bool Active = ActivePage() && ActivePage()->TabIndex() == TabIndex;
    const TRect R = SkinTabRect(TabIndex, Active);
    return Rect(R.Right - FCloseBtnWidth - 1, R.Top + 1, R.Right - 1, R.Top + FCloseBtnHeight + 1);
}

// ---- close buttons ----

void TkPageControl::FreeOrphanButtons()
{
    std::vector<TkTabBtn*> Orphans;
    for (int I = 0; I < ComponentCount(); ++I)
        if (auto* Button = dynamic_cast<TkTabBtn*>(Components(I)); Button && !Button->Page)
            Orphans.push_back(Button);
    for (TkTabBtn* Button : Orphans)
        Button->Free();
}

void TkPageControl::UpdateCloseButtons()
{
    if (!FShowCloseBtns || Skinned()) {
        for (int I = 0; I < PageCount(); ++I)
            if (auto* Page = dynamic_cast<TkTabSheet*>(Pages(I)); Page && Page->CloseBtn) {
                TkTabBtn* Button = Page->CloseBtn;
                Page->CloseBtn = nullptr;
                Button->Free();
            }
        return;
    }
    for (int I = 0; I < PageCount(); ++I) {
        auto* Page = dynamic_cast<TkTabSheet*>(Pages(I));
        if (!Page)
            continue;
        // A page that no longer wants its button keeps it hidden.
        if (Page->CloseBtn)
            Page->CloseBtn->SetVisible(Page->TabVisible() && Page->UseCloseBtn());
        if (!Page->TabVisible() || !Page->UseCloseBtn())
            continue;
        if (!Page->CloseBtn) {
            auto* Button = New<TkTabBtn>(this);
            Button->OnClick = [this](TObject* Sender) { CloseButtonClick(Sender); };
            Button->Page = Page;
            Button->SetVisible(false);
            Button->SetBounds(0, 0, CloseButtonSize, CloseButtonSize);
            Button->SetParent(this);
            Page->CloseBtn = Button;
        }
        const TRect Tab = TabRect(Page->TabIndex());
        TkTabBtn* Button = Page->CloseBtn;
        const int X = TabPosition() == tpLeft ? Tab.Left + 1 : Tab.Right - Button->Width() - 1;
        Button->SetBounds(X, Tab.Top + 1, Button->Width(), Button->Height());
        Button->SetVisible(true);
    }
}

bool TkPageControl::ClosePage(TkTabSheet* Page, int Index, bool ClipToLast)
{
    bool CanClose = true;
    TskCloseAction Action = acaFree;
    // The handler may free the control itself (with its form, say).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (OnCloseBtnClick)
        OnCloseBtnClick(this, Index, CanClose, Action);
    if (!Alive())
        return false;
    // The handler may have closed, moved or freed the page itself.
    if (!CanClose || !IsOwnPage(Page))
        return true;
    // A skinned control stops redrawing for the close alone, not while the handler runs:
    // a handler that asks the user would otherwise leave the control unpainted meanwhile.
    const bool Quiet = Skinned() && HandleAllocated();
    if (Quiet)
        SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
    TTabSheet* Before = ActivePage();
    const int Remembered = ActivePageIndex();
    // Closing the active page shows the next one, whose OnShow may free the control.
    if (Action == acaFree) {
        Page->Free();
    } else {
        // The platform keeps a page whose tab went as the active one, showing under no tab: a
        // page closed by hiding gives way as a freed one does.
        TTabSheet* Taker = Page == Before ? TakerOfTab(this, Page, ClipToLast) : nullptr;
        Page->SetTabVisible(false);
        // The tabs laid out anew run the caller's OnResize, which may free the control or a page.
        if (!Alive())
            return false;
        if (Page == Before)
            SetActivePage(IsOwnPage(Taker) ? Taker : nullptr);
    }
    if (!Alive())
        return false;
    // Another page closed leaves the active page active: its index, taken again, would name
    // the page after it once a page before it went.
    if (Before != Page) {
        if (IsOwnPage(Before) && ActivePage() != Before) {
            // The page shown again, and the one it hides, run their OnShow and OnHide.
            SetActivePage(Before);
            if (!Alive())
                return false;
        }
    } else if (Action == acaFree && Remembered > 0 && (ClipToLast ? PageCount() > 0 : Remembered < PageCount())) {
        // The page that took the closed one's place; the platform's page control would go
        // round to the first page when the last one went.
        SetActivePageIndex(std::min(Remembered, PageCount() - 1));
        if (!Alive())
            return false;
    }
    if (Quiet)
        SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
    return true;
}

void TkPageControl::CloseButtonClick(TObject* Sender)
{
    auto* Button = dynamic_cast<TkTabBtn*>(Sender);
    if (!Button || !Button->Page)
        return;
    if (!ClosePage(Button->Page, Button->Page->TabIndex(), false))
        return;
    UpdateCloseButtons();
    Redraw(RedrawNow);
}

void TkPageControl::UpdateCloseBtnMetrics()
{
    FCloseBtnIndex = -1;
    FCloseBtnWidth = FCloseBtnHeight = 0;
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    if (!Manager)
        return;
    if (!FCloseBtnSkin.empty()) {
        FCloseBtnIndex = Manager->GetSkinIndex(FCloseBtnSkin);
        if (FCloseBtnIndex >= 0)
            FCloseBtnWidth = FCloseBtnHeight = CloseButtonSize;
        return;
    }
    FCloseBtnIndex = Manager->FindMaskIndex("GLOBALINFO", "SICONCLOSE");
    if (FCloseBtnIndex < 0)
        FCloseBtnIndex = Manager->FindMaskIndex("GLOBALINFO", "BICONCLOSE");
    if (Manager->IsValidImgIndex(FCloseBtnIndex)) {
        const TkMaskData& Image = Manager->Images()[size_t(FCloseBtnIndex)];
        FCloseBtnWidth = Image.ImageCount > 0 ? MaskCellWidth(Image) : 0;
        FCloseBtnHeight = MaskCellHeight(Image);
    }
}

void TkPageControl::PaintCloseBtn(HDC DC, const TRect& TabRect, const TskCacheInfo& Bg, int State)
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    if (FCloseBtnIndex < 0 || !Manager || !Bg.Bmp)
        return;
    const TRect R = Rect(TabRect.Right - FCloseBtnWidth - 1, TabRect.Top + 1, TabRect.Right - 1,
                         TabRect.Top + FCloseBtnHeight + 1);
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    TBitmapPtr Work(CreateBmp24(R.Width(), R.Height()));
    const TskCacheInfo Under = MakeCacheInfo(Bg.Bmp, Bg.X + R.Left, Bg.Y + R.Top);
    BitBlt(Work->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), Bg.Bmp->Canvas()->Handle(), Under.X, Under.Y,
           SRCCOPY);
    if (!FCloseBtnSkin.empty()) {
        PaintSkinItem(FCloseBtnIndex, FCloseBtnSkin, Bg, true, State, Rect(0, 0, R.Width(), R.Height()),
                      TPoint{R.Left, R.Top}, Work.get(), Manager, -1, -1);
        TCanvas* C = Work->Canvas();
        C->Font()->SetStyle({fsBold});
        C->Font()->SetColor(clRed);
        C->Brush()->SetStyle(bsClear);
        const int Shift = State == 2 ? 1 : 0;
        C->TextOut((CloseButtonSize - C->TextWidth("X")) / 2 + Shift, (CloseButtonSize - C->TextHeight("X")) / 2 + Shift,
                   "X");
    } else if (Manager->IsValidImgIndex(FCloseBtnIndex)) {
        PaintGlyphMask(Work.get(), TPoint{0, 0}, State, 1, Manager->Images()[size_t(FCloseBtnIndex)], Under);
    }
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TkPageControl::PaintCloseButtons(HDC DC)
{
    if (!FShowCloseBtns)
        return;
    for (int I = 0; I < PageCount(); ++I) {
        auto* Page = dynamic_cast<TkTabSheet*>(Pages(I));
        if (!Page || !Page->UseCloseBtn() || Page->TabIndex() < 0)
            continue;
        const bool Active = Page == ActivePage();
        PaintCloseBtn(DC, SkinTabRect(Page->TabIndex(), Active), MakeCacheInfo(SkinData()->CacheBmp.get(), 0, 0),
                      Active ? 2 : 0);
    }
}

// Leaves the close buttons of the tabs in the cache out of DC: they are painted over it once.
void TkPageControl::ExcludeCloseButtons(HDC DC)
{
    if (!FShowCloseBtns || FCloseBtnIndex < 0)
        return;
    for (int I = 0; I < PageCount(); ++I) {
        auto* Page = dynamic_cast<TkTabSheet*>(Pages(I));
        if (!Page || !Page->UseCloseBtn() || Page->TabIndex() < 0 || Page == ActivePage())
            continue;
        const TRect Button = CloseBtnRect(Page->TabIndex());
        ExcludeClipRect(DC, Button.Left, Button.Top, Button.Right, Button.Bottom);
    }
}

// Repaints a close button on a window DC, over its tab painted in TabState.
bool TkPageControl::RepaintCloseBtn(int PageIndex, int State, int TabState)
{
    if (PageIndex < 0 || PageIndex >= PageCount() || !HandleAllocated() || !SkinData()->CacheBmp)
        return true;
    TTabSheet* Page = Pages(PageIndex);
    if (Page->TabIndex() < 0)
        return true;
    const TRect R = SkinTabRect(Page->TabIndex(), TabState == 2);
    if (R.Width() <= 0 || R.Height() <= 0)
        return true;
    TBitmapPtr Work(CreateBmp24(R.Width(), R.Height()));
    // Where the tab's painting leaves the body out, the control's image shows.
    BitBlt(Work->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), SkinData()->CacheBmp->Canvas()->Handle(), R.Left,
           R.Top, SRCCOPY);
    if (!PaintTabTo(Page, TabState, TPoint{-R.Left, -R.Top}, Work.get()))
        return false;
    HDC DC = GetDC(Handle());
    if (ActivePage() && ActivePage() != Page) {
        const TRect Active = SkinTabRect(ActivePage()->TabIndex(), true);
        ExcludeClipRect(DC, Active.Left, Active.Top, Active.Right, Active.Bottom);
    }
    PaintCloseBtn(DC, R, MakeCacheInfo(Work.get(), -R.Left, -R.Top), State);
    ReleaseDC(Handle(), DC);
    return true;
}

// ---- tab scroller ----

void TkPageControl::UpdateTabScroller()
{
    if (HasState(this, csLoading) || !HandleAllocated())
        return;
    if (Skinned()) {
        if (HWND Own = FindWindowExA(Handle(), nullptr, "msctls_updown32", nullptr);
            Own && (!FTabScroller || !FTabScroller->HandleAllocated() || Own != FTabScroller->Handle()))
            DestroyWindow(Own);
        if ((TabPosition() == tpTop || TabPosition() == tpBottom) && !MultiLine() && HiddenTabCount() > 0) {
            if (FTabScroller)
                PlaceTabScroller();
            else
                CreateTabScroller();
            return;
        }
    }
    if (FTabScroller) {
        TkUpDown* Scroller = FTabScroller;
        FTabScroller = nullptr;
        Scroller->Free();
    }
}

void TkPageControl::CreateTabScroller()
{
    FTabScroller = New<TkUpDown>(this);
    FTabScroller->SetVisible(false);
    FTabScroller->SetOrientation(udHorizontal);
    FTabScroller->SetBounds(0, 0, 2 * GetSystemMetrics(SM_CXHSCROLL) + 2, GetSystemMetrics(SM_CYHSCROLL) + 1);
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    FTabScroller->SetButtonSkin(Manager && Manager->GetSkinIndex("UPDOWNBTN") >= 0 ? "UPDOWNBTN" : "BUTTON");
    FTabScroller->SetParent(this);
    FTabScroller->SetMin(0);
    FTabScroller->SetMax(HiddenTabCount());
    FTabScroller->SetIncrement(1);
    FTabScroller->SetShowInaccessibility(false);
    PlaceTabScroller();
    FTabScroller->OnClick = [this](TObject* Sender, TUDBtnType Button) { TabScrollerClick(Sender, Button); };
    FTabScroller->SetVisible(true);
}

void TkPageControl::PlaceTabScroller()
{
    FTabScroller->SetLeft(Width() - FTabScroller->Width());
    FTabScroller->SetTop(TabPosition() == tpTop ? 0 : Height() - FTabScroller->Height());
    FTabScroller->SetMax(HiddenTabCount());
    // Counted over the pages with a tab, as the maximum and the steps of the common control
    // are: a page whose tab is hidden would put the scroller one step ahead of the tabs, and
    // it would stop before the last tab came into view.
    int First = 0;
    for (int I = 0; I < PageCount(); ++I) {
        const int Tab = Pages(I)->TabIndex();
        if (Tab < 0)
            continue;
        if (TabRect(Tab).Left > 0) {
            First = Tab;
            break;
        }
    }
    FTabScroller->SetPosition(First);
}

void TkPageControl::TabScrollerClick(TObject*, TUDBtnType)
{
    SendMessageA(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, FTabScroller->Position()), 0);
    TabsMoved();
}

int TkPageControl::ChosenTab()
{
    return static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
}

// The common control gives the tabs it scrolled out of the strip no rectangle.
int TkPageControl::FirstShownTab()
{
    const int Count = static_cast<int>(SendMessageA(Handle(), TCM_GETITEMCOUNT, 0, 0));
    for (int Tab = 0; Tab < Count; ++Tab)
        if (const TRect R = TabRect(Tab); R.Left >= 0 && R.Right > R.Left)
            return Tab;
    return 0;
}

// The common control moves its tabs by one at each scroll it hears, as its arrows step.
bool TkPageControl::StepTabsToward(int Tab)
{
    const int Now = FirstShownTab();
    if (Now == Tab)
        return false;
    SendMessageA(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, Tab), 0);
    return FirstShownTab() != Now;
}

// The common control scrolls a chosen tab into view measuring the room before its own tab
// arrows, which the skin's scroller replaced (their window is gone): it then finds no room and
// puts the chosen tab first, after a click on a tab it showed too, and the keys, Ctrl+Tab and
// a page chosen in code each left the tabs elsewhere. They go where the common control puts
// them with its arrows: from where they stood, as little as shows the chosen tab whole before
// the scroller; to the chosen tab when it lay before them.
void TkPageControl::ShowChosenTab(int First)
{
    const int Chosen = ChosenTab();
    if (!FTabScroller || Chosen < 0)
        return;
    const int From = std::min(First, Chosen);
    while (StepTabsToward(From)) {
    }
    const int Room = ClientWidth() - FTabScroller->Width();
    while (FirstShownTab() < Chosen && TabRect(Chosen).Right - TabRect(FirstShownTab()).Left >= Room &&
           StepTabsToward(Chosen)) {
    }
    // The scroller's next step starts from where the tabs now stand.
    PlaceTabScroller();
}

// ---- skinned painting ----

std::string TkPageControl::BodySectionName() const
{
    const std::string& Section = SkinData()->SkinSection();
    if (Section != "PAGECONTROL")
        return Section;
    const char* const ByPosition[] = {"PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT"};
    // A skin without the section of the position keeps the body of top tabs, rather than
    // leaving the control without any body.
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    if (!Manager || Manager->GetSkinIndex(ByPosition[TabPosition()]) < 0)
        return Section;
    return ByPosition[TabPosition()];
}

// The tab's border image is its section's own, which the skin found along the section's
// parent classes when it was loaded; the painter takes it from there.
int TkPageControl::TabSection(TTabSheet* Page, std::string& Name) const
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    const std::string TabSkin = [Page] {
        auto* Sheet = dynamic_cast<TkTabSheet*>(Page);
        return Sheet ? Sheet->TabSkin() : std::string();
    }();
    if (Style() != tsTabs || !TabSkin.empty()) {
        Name = !TabSkin.empty() ? TabSkin : Style() == tsButtons ? "BUTTON" : "TOOLBUTTON";
        return Manager->GetSkinIndex(Name);
    }
    const char* const ByPosition[] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
    Name = ByPosition[TabPosition()];
    return Manager->CommonIndexes().Tabs[TabPosition()];
}

bool TkPageControl::PaintTabContents(TTabSheet* Page, int State, const TRect& Tab, TPoint Offset, TBitmap* Target,
                                     int SectionIndex)
{
    TCanvas* C = Target->Canvas();
    if (OwnerDraw() && OnDrawTab) {
        // The handler draws on the control's canvas in the control's coordinates, wherever
        // the tab is being painted.
        HDC DC = C->Handle();
        const int Saved = SaveDC(DC);
        OffsetViewportOrgEx(DC, Offset.X, Offset.Y, nullptr);
        bool Lives = true;
        {
            // The caller's OnDrawTab may free the control (its form, say), its canvas and
            // its image, which may be the target, with it.
            const TCanvasOnDC OnTarget(static_cast<TControlCanvas*>(Canvas()), DC, this);
            OnDrawTab(this, Page->TabIndex(), Tab, State != 0);
            Lives = !OnTarget.OwnerGone();
        }
        if (Lives)
            RestoreDC(DC, Saved);
        return Lives;
    }
    const TRect R = Rect(Tab.Left + Offset.X, Tab.Top + Offset.Y, Tab.Right + Offset.X, Tab.Bottom + Offset.Y);
    TCustomImageList* List = Images();
    const bool HasImage = List && Page->ImageIndex() >= 0 && Page->ImageIndex() < List->Count();
    const auto Write = [&](TCanvas* On, const TRect& Place) {
        On->SetFont(Font());
        if (TabPosition() == tpTop || TabPosition() == tpBottom)
            PaintTopTabContents(Page, State, Place, On, SectionIndex, HasImage ? List : nullptr);
        else
            PaintSideTabContents(Page, State, Place, On, SectionIndex, HasImage ? List : nullptr);
    };
    if (!IsMirroredWindow(Handle())) {
        Write(C, R);
        return true;
    }
    // A right-to-left control's own DC mirrors the picture as it copies it to the screen,
    // where the tabs run from the right: the label goes in as its mirror image, so that it
    // reads right there.
    DrawMirroredAt(Target, R, [&](TBitmap* Mirrored, const TRect& Place) { Write(Mirrored->Canvas(), Place); });
    return true;
}

void TkPageControl::PaintTopTabContents(TTabSheet* Page, int State, const TRect& R, TCanvas* C, int SectionIndex,
                                        TCustomImageList* List)
{
    const std::string Caption = Page->Caption();
    TRect Text = R;
    if (List) {
        const int X = (R.Width() - (C->TextWidth(Caption) + List->Width() + 8)) / 2 + R.Left;
        // The image greys with a disabled control, as its caption does and as the image of a
        // tab at the side does.
        List->Draw(C, X, R.Top + (R.Height() - List->Height()) / 2, Page->ImageIndex(), dsTransparent, itImage,
                   Enabled());
        Text.Left += List->Width();
    }
    WriteSectionText(C, Caption, List ? Enabled() : true, Text, TabTextFormat, SectionIndex, State,
                     SkinData()->GetSkinManager());
    if (!Focused() || Page != ActivePage() || Caption.empty())
        return;
    const TSize Size = CanvasTextExtent(C, Caption);
    TRect Frame = Rect(R.Left + (R.Width() - Size.cx) / 2, R.Top + (R.Height() - Size.cy) / 2, 0, 0);
    Frame.Right = Frame.Left + Size.cx;
    Frame.Bottom = Frame.Top + Size.cy;
    InflateRect(Frame, 2, 1);
    if (List)
        OffsetRect(Frame, List->Width() / 2, 0);
    DrawDottedFocusRect(C, Frame);
}

// Tabs at the side: the caption runs along the tab (upward on the left, downward on the
// right) in a rotated copy of the font, the image in line with it.
void TkPageControl::PaintSideTabContents(TTabSheet* Page, int State, TRect R, TCanvas* C, int SectionIndex,
                                         TCustomImageList* List)
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    const bool Left = TabPosition() == tpLeft;
    const std::string Caption = Page->Caption();
    HDC DC = C->Handle();
    LOGFONTA Own{};
    GetObjectA(Font()->Handle(), sizeof(Own), &Own);
    LOGFONTA Log{};
    Log.lfHeight = Own.lfHeight;
    Log.lfItalic = Own.lfItalic;
    Log.lfUnderline = Own.lfUnderline;
    Log.lfStrikeOut = Own.lfStrikeOut;
    Log.lfCharSet = Own.lfCharSet;
    Log.lfWeight = FW_NORMAL;
    Log.lfEscapement = Log.lfOrientation = Left ? -2700 : -900;
    // The control's face is kept where it can be turned. A raster face (the default is one)
    // cannot, and would write the caption across the tab: the face is left to the mapper then,
    // which picks one that can.
    TEXTMETRICA Metrics{};
    HGDIOBJ Was = SelectObject(DC, Font()->Handle());
    if (GetTextMetricsA(DC, &Metrics) && (Metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)))
        std::memcpy(Log.lfFaceName, Own.lfFaceName, sizeof(Log.lfFaceName));
    SelectObject(DC, Was);
    HFONT Rotated = CreateFontIndirectA(&Log);
    HGDIOBJ Old = SelectObject(DC, Rotated);
    SIZE Extent{};
    GetTextExtentPoint32A(DC, Caption.c_str(), int(Caption.size()), &Extent);
    const int TW = Extent.cx;
    const int TH = Extent.cy;
    const TkGeneralData* Section =
        Manager->IsValidSkinIndex(SectionIndex) ? &Manager->Sections()[size_t(SectionIndex)] : nullptr;
    TColor Colour = Section ? (State != 0 ? Section->HotFontColor[0] : Section->FontColor[0]) : clBtnText;
    if (!Enabled())
        Colour = TColor(0x808080);
    SetTextColor(DC, ColorToRGB(Colour));
    SetBkMode(DC, TRANSPARENT);
    if (!Left)
        OffsetRect(R, -2, -1);
    const int IW = List ? List->Width() : 0;
    const int IH = List ? List->Height() : 0;
    if (List && Page == ActivePage())
        OffsetRect(R, 2, 0);
    TPoint Origin{R.Left + (R.Width() - TH) / 2 + (Left ? 0 : TH), 0};
    if (List) {
        const int A = R.Height() - (IH + TW + 4);
        const int X = R.Left + (R.Width() - IW) / 2;
        const int Y = Left ? R.Bottom - A / 2 - IH : R.Top + A / 2;
        SelectObject(DC, Old);
        List->Draw(C, X, Y, Page->ImageIndex(), dsTransparent, itImage, Enabled());
        SelectObject(DC, Rotated);
        Origin.Y = Left ? Y - 4 : Y + IH + 4;
    } else {
        Origin.Y = Left ? R.Bottom - (R.Height() - TW) / 2 : R.Top + (R.Height() - TW) / 2;
    }
    const RECT Clip{R.Left, R.Top, R.Right, R.Bottom};
    ExtTextOutA(DC, Origin.X, Origin.Y, ETO_CLIPPED, &Clip, Caption.c_str(), UINT(Caption.size()), nullptr);
    SelectObject(DC, Old);
    DeleteObject(Rotated);
    if (!Focused() || State == 0)
        return;
    TRect Frame = R;
    InflateRect(Frame, (TH - R.Width()) / 2, (TW - R.Height()) / 2 + (Left && !List ? 0 : 2));
    if (List)
        OffsetRect(Frame, 0, (Left ? -1 : 1) * (IH + 4) / 2);
    DrawDottedFocusRect(C, Frame);
}

bool TkPageControl::PaintTabTo(TTabSheet* Page, int State, TPoint Offset, TBitmap* Target)
{
    const int Tab = Page ? Page->TabIndex() : -1;
    if (Tab < 0)
        return true;
    const TRect R = SkinTabRect(Tab, State == 2);
    if ((State == 1 && R.Left < 0) || R.Width() <= 0 || R.Height() <= 0)
        return true;
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    TBitmap* Cache = SkinData()->CacheBmp.get();
    std::string Name;
    const int Section = TabSection(Page, Name);
    const TRect At = Rect(R.Left + Offset.X, R.Top + Offset.Y, R.Right + Offset.X, R.Bottom + Offset.Y);
    // Painted whenever the skin has the tab's section, with or without a border image: the
    // section alone gives the tab its colour or pattern, and a skin whose first section is
    // the tab's keeps its tabs.
    if (Manager->IsValidSkinIndex(Section)) {
        TBitmapPtr Work(CreateBmp24(R.Width(), R.Height()));
        BitBlt(Work->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), Cache->Canvas()->Handle(), R.Left, R.Top,
               SRCCOPY);
        // Behind the tab lies the control's own picture, the tab at its place in it.
        PaintSkinItem(Section, Name, MakeCacheInfo(Cache, 0, 0), true, State, Rect(0, 0, R.Width(), R.Height()),
                      TPoint{R.Left, R.Top}, Work.get(), Manager, Manager->GetTextureIndex(Section, Name, "PATTERN"),
                      Manager->GetTextureIndex(Section, Name, "HOTPATTERN"));
        HDC DC = Target->Canvas()->Handle();
        const int Saved = SaveDC(DC);
        if (State != 2 && (TabPosition() == tpTop || TabPosition() == tpLeft)) {
            const TRect Body = BodyRect();
            ExcludeClipRect(DC, Body.Left + Offset.X, Body.Top + Offset.Y, Body.Right + Offset.X,
                            Body.Bottom + Offset.Y);
        }
        BitBlt(DC, At.Left, At.Top, R.Width(), R.Height(), Work->Canvas()->Handle(), 0, 0, SRCCOPY);
        RestoreDC(DC, Saved);
    }
    return PaintTabContents(Page, State, R, Offset, Target, Section);
}

bool TkPageControl::PaintInactiveTabs(const TskCacheInfo& Bg)
{
    TBitmap* Cache = SkinData()->CacheBmp.get();
    const TRect Strip = TabStripRect();
    if (Bg.Ready && Bg.Bmp) {
        const int W = std::min(Strip.Width(), Bg.Bmp->Width() - Bg.X - Strip.Left);
        const int H = std::min(Strip.Height(), Bg.Bmp->Height() - Bg.Y - Strip.Top);
        BitBlt(Cache->Canvas()->Handle(), Strip.Left, Strip.Top, W, H, Bg.Bmp->Canvas()->Handle(), Bg.X + Strip.Left,
               Bg.Y + Strip.Top, SRCCOPY);
    } else {
        FillDC(Cache->Canvas()->Handle(), Strip, Bg.FillColor);
    }
    const int Rows = std::max(RowCount(), 1);
    for (int Row = 1; Row <= Rows; ++Row)
        for (int I = 0; I < PageCount(); ++I) {
            TTabSheet* Page = Pages(I);
            if (Page != ActivePage() && Page->TabIndex() >= 0 && TabRow(Page->TabIndex()) == Row &&
                !PaintTabTo(Page, 0, TPoint{0, 0}, Cache))
                return false;
        }
    return true;
}

bool TkPageControl::PaintTab(TTabSheet* Page, int State, HDC DC)
{
    if (!Page || Page->TabIndex() < 0)
        return true;
    const TRect R = SkinTabRect(Page->TabIndex(), State == 2);
    if (R.Width() <= 0 || R.Height() <= 0)
        return true;
    TBitmapPtr Work(CreateBmp24(R.Width(), R.Height()));
    // A skin without the tab's section paints no face for it: the tab then shows the control's
    // own picture at its place, as an inactive tab in the image does, not the black of a new
    // bitmap.
    if (TBitmap* Cache = SkinData()->CacheBmp.get())
        BitBlt(Work->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), Cache->Canvas()->Handle(), R.Left, R.Top,
               SRCCOPY);
    if (!PaintTabTo(Page, State, TPoint{-R.Left, -R.Top}, Work.get()))
        return false;
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Work->Canvas()->Handle(), 0, 0, SRCCOPY);
    // The close button in its own state, not always normal: its tab repainted while the
    // pointer rests on the button (the tab going hot) would put out its hot or pressed look.
    if (auto* Sheet = dynamic_cast<TkTabSheet*>(Page); FShowCloseBtns && Sheet && Sheet->UseCloseBtn())
        PaintCloseBtn(DC, R, MakeCacheInfo(Work.get(), -R.Left, -R.Top), CloseBtnStateOf(Page->PageIndex()));
    return true;
}

bool TkPageControl::RepaintTab(int PageIndex, int State)
{
    if (PageIndex < 0 || PageIndex >= PageCount() || !HandleAllocated() || !SkinData()->CacheBmp)
        return true;
    const HWND Wnd = Handle();
    HDC DC = GetDC(Wnd);
    const bool Lives = PaintTabInItsPlace(PageIndex, State, DC);
    ReleaseDC(Wnd, DC);
    return Lives;
}

bool TkPageControl::PaintTabInItsPlace(int PageIndex, int State, HDC DC)
{
    TTabSheet* Page = Pages(PageIndex);
    const int Saved = SaveDC(DC);
    const TRect Item = TabRect(Page->TabIndex());
    IntersectClipRect(DC, Item.Left, Item.Top, Item.Right, Item.Bottom);
    if (ActivePage() && ActivePage() != Page) {
        const TRect Active = SkinTabRect(ActivePage()->TabIndex(), true);
        ExcludeClipRect(DC, Active.Left, Active.Top, Active.Right, Active.Bottom);
        // The whole control paints its body over the inactive tabs' feet.
        const TRect Body = BodyRect();
        ExcludeClipRect(DC, Body.Left, Body.Top, Body.Right, Body.Bottom);
    }
    const bool Lives = PaintTab(Page, State, DC);
    RestoreDC(DC, Saved);
    return Lives;
}

bool TkPageControl::PaintSkinned(HDC Given, bool Print)
{
    TkCommonData* Data = SkinData();
    if (!Skinned() || (Parent() && IsDestroying(Parent())) || HasState(this, csLoading))
        return true;
    Data->Updating = Data->IsUpdating();
    if (Data->Updating)
        return true;
    // Tabs laid out anew since the scroller was last asked for may need it no more, or now.
    if ((FTabScroller != nullptr) != (HiddenTabCount() > 0))
        UpdateTabScroller();
    // Released also when a tab's OnDrawTab frees the control.
    const TOwnDC Own(Handle(), !Given, TOwnDCKind::Window, TOwnDCLayout::AsWindow);
    HDC DC = Given ? Given : Own.DC();
    TkSkinManager* Manager = Data->GetSkinManager();
    if (Data->PartlyPainted || (Parent() && QuerySkinCommand(Parent(), SMC_GETPARTLYPAINTED) != 0))
        Data->BGChanged = true;
    if (Parent()) {
        const TRect Room = Parent()->ClientRect();
        Data->PartlyPainted = !PtInRect(Room, TPoint{Left(), Top()}) ||
                              !PtInRect(Room, TPoint{Left() + Width() - 1, Top() + Height() - 1});
    }
    FBodySection = BodySectionName();
    Data->SkinIndex = Manager->GetSkinIndex(FBodySection);
    TskCacheInfo Bg;
    if (!Data->GetParentCacheInfo(Bg))
        return false;
    Data->InitCacheBmp();
    if (Data->BGChanged) {
        if (VisibleTabCount() > 0 && !PaintInactiveTabs(Bg))
            return false;
        const TRect Body = BodyRect();
        PaintSkinItem(Data->SkinIndex, FBodySection, Bg, true, 0, Body, TPoint{Left() + Body.Left, Top() + Body.Top},
                      Data->CacheBmp.get(), Manager, Manager->GetTextureIndex(Data->SkinIndex, FBodySection, "PATTERN"),
                      -1);
        Data->BGChanged = false;
    }
    const int Saved = SaveDC(DC);
    if (ActivePage() && ActivePage()->TabIndex() >= 0) {
        const TRect Active = SkinTabRect(ActivePage()->TabIndex(), true);
        ExcludeClipRect(DC, Active.Left, Active.Top, Active.Right, Active.Bottom);
    }
    const TRect Whole = Rect(0, 0, Width(), Height());
    const int WithButtons = SaveDC(DC);
    ExcludeCloseButtons(DC);
    CopyCacheExcludingChildren(this, Data, Whole, 0, 0, false, DC, Whole);
    RestoreDC(DC, WithButtons);
    PaintCloseButtons(DC);
    if (!PaintGraphicChildren(DC, this, TPoint{0, 0})) {
        RestoreDC(DC, Saved);
        return false;
    }
    // The image holds every inactive tab normal (hot tracking repaints one tab alone): a
    // whole paint shows the hot one in its state too, in its place as the tracking paints it.
    const bool Lives =
        FHotTabIndex < 0 || FHotTabIndex >= PageCount() || PaintTabInItsPlace(FHotTabIndex, HotTabState(), DC);
    RestoreDC(DC, Saved);
    if (!Lives || !PaintTab(ActivePage(), 2, DC))
        return false;
    // A print leaves the page to print itself as a child, where its own origin is set; only
    // the screen asks it to repaint from the new image, in a designer too: the page then
    // paints once, after the control, rather than at once inside the control's paint.
    if (ActivePage() && ActivePage()->HandleAllocated() && !Print) {
        // The page's border comes from this image too.
        const UINT Frame = ActivePage()->BorderWidth() > 0 ? RDW_FRAME : 0;
        RedrawWindow(ActivePage()->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | Frame);
    }
    FPaintedTabCount = VisibleTabCount();
    return true;
}

// The window's frame from the cache: everything but the tabs, the active page and the
// active tab, which paint themselves.
void TkPageControl::PaintFrameFromCache()
{
    HDC DC = GetWindowDC(Handle());
    const TRect Strip = TabStripRect();
    ExcludeClipRect(DC, Strip.Left, Strip.Top, Strip.Right, Strip.Bottom);
    const TRect Page = ActivePage()->BoundsRect();
    ExcludeClipRect(DC, Page.Left, Page.Top, Page.Right, Page.Bottom);
    if (ActivePage()->TabIndex() >= 0) {
        const TRect Active = SkinTabRect(ActivePage()->TabIndex(), true);
        ExcludeClipRect(DC, Active.Left, Active.Top, Active.Right, Active.Bottom);
    }
    const TRect Whole = Rect(0, 0, Width(), Height());
    CopyCacheExcludingChildren(this, SkinData(), Whole, 0, 0, false, DC, Whole);
    ReleaseDC(Handle(), DC);
}

// ---- hot tab and close buttons with a skin ----

void TkPageControl::MouseMoveSkinned(TMessage& Message)
{
    if (DefaultSkinManager)
        DefaultSkinManager->SetActiveControl(nullptr);
    if (!HotTrack() && Style() == tsTabs && !FShowCloseBtns)
        return;
    const TPoint P = TWMMouse{Message}.Pos();
    if (!PtInRect(TabStripRect(), P)) {
        MouseLeftSkinned();
        return;
    }
    // Painting here runs no message loop, and takes no pending paint away: a loop inside a
    // mouse move would let any handler run (and free the control) halfway through it, and
    // a pending paint of the control simply follows, drawing the hot tab in its state too.
    const int Under = TabAtPos(P);
    int Hot = Under;
    if (Hot >= 0 && Pages(Hot) == ActivePage())
        Hot = -1;
    if (Hot != FHotTabIndex) {
        const int Old = FHotTabIndex;
        FHotTabIndex = Hot;
        if (Old >= 0 && !RepaintTab(Old, 0))
            return;
        if (Hot >= 0 && !RepaintTab(Hot, HotTabState()))
            return;
    }
    PaintCloseBtnUnder(Under, P);
}

// The state a tab under the mouse is painted in.
int TkPageControl::HotTabState() const
{
    return HotTrack() || Style() != tsTabs ? 1 : 0;
}

// The state a tab shows now: active, hot or normal.
int TkPageControl::TabStateOf(int PageIndex) const
{
    if (Pages(PageIndex) == ActivePage())
        return 2;
    return PageIndex == FHotTabIndex ? HotTabState() : 0;
}

// A close button's state: pressed while the press on it lasts and the mouse is on it, hot
// under the mouse, else normal.
int TkPageControl::CloseBtnStateOf(int PageIndex) const
{
    if (PageIndex != FHotCloseBtn)
        return 0;
    return CloseBtnPressed && PageIndex == FPressedCloseBtn ? 2 : 1;
}

// The close button under the mouse shows hot; the one it left, normal again, each over its
// tab as the tab shows now.
bool TkPageControl::PaintCloseBtnUnder(int PageIndex, TPoint P)
{
    auto* Page = PageIndex >= 0 ? dynamic_cast<TkTabSheet*>(Pages(PageIndex)) : nullptr;
    const bool Over = FShowCloseBtns && Page && Page->UseCloseBtn() && PtInRect(CloseBtnRect(Page->TabIndex()), P);
    const int Hot = Over ? PageIndex : -1;
    if (Hot == FHotCloseBtn)
        return true;
    const int Left = FHotCloseBtn;
    FHotCloseBtn = Hot;
    for (const int Index : {Left, Hot})
        if (Index >= 0 && Index < PageCount() && !RepaintCloseBtn(Index, CloseBtnStateOf(Index), TabStateOf(Index)))
            return false;
    return true;
}

void TkPageControl::MouseLeftSkinned()
{
    const int Old = FHotTabIndex;
    FHotTabIndex = -1;
    // A press that still holds the mouse loses only its pressed look: brought back onto its
    // button it is pressed again and its release closes, as a push button's does.
    if (GetCapture() != Handle()) {
        CloseBtnPressed = false;
        FPressedCloseBtn = -1;
    }
    if (PaintCloseBtnUnder(-1, TPoint{-1, -1}) && Old >= 0)
        RepaintTab(Old, 0);
}

// The page whose skinned close button lies under P; -1 for none. The first tab holding P
// decides, as a click on it reaches the tab when it misses the button.
int TkPageControl::CloseBtnAt(TPoint P)
{
    if (!FShowCloseBtns || !PtInRect(TabStripRect(), P))
        return -1;
    for (int I = 0; I < PageCount(); ++I) {
        auto* Page = dynamic_cast<TkTabSheet*>(Pages(I));
        if (!Page || Page->TabIndex() < 0 || !Page->UseCloseBtn())
            continue;
        if (PtInRect(SkinTabRect(Page->TabIndex(), Page == ActivePage()), P))
            return PtInRect(CloseBtnRect(Page->TabIndex()), P) ? I : -1;
    }
    return -1;
}

bool TkPageControl::CloseClickSkinned(TMessage& Message)
{
    // Any click ends a press under way: only a release on the very button pressed closes
    // its page, not one on another button or one after a press that ended elsewhere.
    const int Pressed = CloseBtnPressed ? FPressedCloseBtn : -1;
    CloseBtnPressed = false;
    FPressedCloseBtn = -1;
    if (GetCapture() == Handle())
        ReleaseCapture();
    const int Under = CloseBtnAt(TWMMouse{Message}.Pos());
    if (Under < 0)
        return false;
    auto* Page = static_cast<TkTabSheet*>(Pages(Under));
    const int TabState = Page == ActivePage() ? 2 : HotTabState();
    FHotCloseBtn = Under;
    // A quick second click is a press as well: closing tab after tab goes as fast as the
    // user clicks.
    if (Message.Msg != WM_LBUTTONUP) {
        CloseBtnPressed = true;
        FPressedCloseBtn = Under;
        // The release comes here wherever it is given, and a press whose mouse another window
        // takes hears of it and ends.
        SetCapture(Handle());
        RepaintCloseBtn(Under, 2, TabState);
        return true;
    }
    if (!RepaintCloseBtn(Under, 1, TabState) || Pressed != Under)
        return true;
    if (!ClosePage(Page, Under, true))
        return true;
    SkinData()->BGChanged = true;
    Redraw(RedrawNow | RDW_FRAME);
    return true;
}

// The press on a close button lost its mouse (cancel mode, another window took it): it ends
// without closing, and the button shows as the mouse over it says.
void TkPageControl::LoseCloseBtnPress()
{
    if (!CloseBtnPressed)
        return;
    const int Pressed = FPressedCloseBtn;
    CloseBtnPressed = false;
    FPressedCloseBtn = -1;
    if (Pressed >= 0 && Pressed < PageCount())
        RepaintCloseBtn(Pressed, CloseBtnStateOf(Pressed), TabStateOf(Pressed));
}

void TkPageControl::Change()
{
    // The page change's event may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Change();
    if (Alive())
        TabsMoved();
}

// The tabs show another page or lie elsewhere: a skinned control paints them anew. The
// whole control is redrawn, not the tab strip alone: one path then paints every change of
// the tabs, and a change of page or a scroll of the tabs is rare next to the hot tracking,
// which repaints one tab.
void TkPageControl::TabsMoved()
{
    FHotTabIndex = -1;
    if (!Skinned() || SkinData()->IsUpdating())
        return;
    SkinData()->BGChanged = true;
    if (FTabScroller)
        PlaceTabScroller();
    Redraw(RedrawNow | RDW_FRAME);
}

// ---- messages ----

// A page change covers the control with its old picture and fades the new page in, when
// the skin animates page changes. The fade belongs to the change the common control makes
// and tells of (a click on a tab, an arrow key). A page the program chooses (ActivePage,
// TabIndex, and Ctrl+Tab, which the platform's page control turns into the tab and the page
// chosen in code) tells nothing here: it is shown at once by the chosen tab's redraw (see
// TCM_SETCURSEL) and Change, with no fade, and ends in the same look.
void TkPageControl::PageChangeNotify(TMessage& Message)
{
    const UINT Code = TWMNotify{Message}.NMHdr()->code;
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    const bool Animate = !HasState(this, csDesigning) && Manager && Manager->AnimEffects().PageChange.Active;
    // The page change's events may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    switch (Code) {
    case static_cast<UINT>(TCN_SELCHANGING):
        FFirstTabBefore = FirstShownTab();
        if (Animate)
            ShowAnimationWindow(this);
        if (FTabScroller)
            PlaceTabScroller();
        inherited::WndProc(Message);
        // A refused change, or a control freed by the event, takes its old picture away.
        // Without the effect no picture covers the control: there is nothing to take away, and
        // a move to its corner would only put out the hot tab under the pointer.
        if (const bool Living = Alive(); (Message.Result == 1 || !Living) && Animate) {
            if (Living)
                SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
            DropAnimationPicture();
            if (Living)
                SendMessageA(Handle(), WM_MOUSEMOVE, 0, 0);
        }
        return;
    case static_cast<UINT>(TCN_SELCHANGE):
        ShowChosenTab(FFirstTabBefore);
        // The page changed even when its event raises: the old picture must not stay over the
        // new page.
        try {
            inherited::WndProc(Message);
        } catch (...) {
            if (Animate)
                DropAnimationPicture();
            throw;
        }
        if (!Alive()) {
            if (Animate)
                DropAnimationPicture();
            return;
        }
        if (FTabScroller)
            PlaceTabScroller();
        // A control that the change's events hid has no new page to fade in: the old picture
        // goes with its window, which uncovers what lies there now. Faded in, the last frame
        // would stay standing where the control was.
        if (Animate && !Visible()) {
            DropAnimationPicture();
            return;
        }
        if (Animate) {
            // The fade's print and repaint run the pages' paint handlers, which may free this control.
            FadeInForm(this, Manager->AnimEffects().PageChange.Time);
            if (Alive() && ActivePage() && ActivePage()->HandleAllocated())
                RedrawWindow(ActivePage()->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        return;
    }
    inherited::WndProc(Message);
}

void TkPageControl::HintShow(TMessage& Message)
{
    auto* Info = TCMHintShow{Message}.HintInfo();
    const int Index = Info ? TabAtPos(Info->CursorPos) : -1;
    if (Index < 0) {
        inherited::WndProc(Message);
        // The control's own hint holds beside the tabs only: left at the whole control, it would
        // go on showing over the tab the pointer moves to, which is never asked again. The
        // empty strip beside the tabs is not the control's: the platform's tab control leaves
        // the pointer there to its parent, whose hint shows there; taking it would take the
        // parent's clicks there too.
        if (Info)
            Info->CursorRect = ClearOfTabs(Info->CursorRect, Info->CursorPos);
        return;
    }
    Info->HintPos = ClientToScreen(Info->CursorPos);
    Info->HintPos.X += GetSystemMetrics(SM_CXCURSOR) / 2;
    Info->HintPos.Y += GetSystemMetrics(SM_CYCURSOR) / 2;
    Info->HintStr = Pages(Index)->Hint();
    // The hint holds only while the pointer stays on its tab: left at the whole control, the
    // first tab's hint would go on showing over the next tab, never asked again.
    Info->CursorRect = PointerTabRect(Pages(Index)->TabIndex());
    Message.Result = 0;
}

bool TkPageControl::HandleOwnSkinCommand(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    const TSMSkinCmd Cmd{Message};
    const bool Own = Cmd.Names(Data->GetSkinManager());
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        BroadcastToChildControls(this, Message);
        if (Own)
            CommonWndProc(Message, Data);
        UpdateCloseBtnMetrics();
        return true;
    case SMC_REMOVESKIN: {
        // The redraw runs the tabs' OnDrawTab, and the pages repaint at the command, running
        // their controls' OnPaint: either may free the control (its form, say), leaving
        // nothing to tell or to pass the command on from.
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (Own) {
            CommonWndProc(Message, Data);
            const bool HadScroller = FTabScroller && FTabScroller->Visible();
            UpdateTabScroller();
            UpdateCloseButtons();
            // The scroller went with the skin, so no print of it follows.
            if (HadScroller)
                RecreateWnd();
            else
                Redraw(RedrawNow | RDW_FRAME);
        }
        if (Alive())
            BroadcastToChildControls(this, Message);
        return !Alive();
    }
    case SMC_REFRESH:
        if (Own) {
            CommonWndProc(Message, Data);
            if (Showing())
                Redraw(RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            if (ActivePage())
                AddToAdapter(ActivePage());
            UpdateTabScroller();
            UpdateCloseButtons();
            TkSkinManager* Manager = Data->GetSkinManager();
            if (FTabScroller)
                FTabScroller->SetButtonSkin(Manager && Manager->GetSkinIndex("UPDOWNBTN") >= 0 ? "UPDOWNBTN" : "BUTTON");
        }
        BroadcastToChildControls(this, Message);
        return true;
    case SMC_PARENTPAINTED:
        if (Data->IsUpdating()) {
            Data->SetUpdating(false);
            // The redraw paints the pages' controls at once, and the active page repaints its
            // own after it: their OnPaint may free the control (its form, say), leaving nothing
            // to go on with.
            const TLifeFlag::TWatch Alive = LifeWatch();
            Redraw(RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            if (Alive() && ActivePage())
                SendSkinCommand(ActivePage(), SMC_PARENTPAINTED, Cmd.Param(), Cmd.Low());
            if (!Alive())
                return true;
        }
        return false;
    case SMC_GETUPDATING: Message.Result = Data->Updating ? 1 : 0; return true;
    case SMC_PREPARECACHE: return false;
    case SMC_FLAGS:
        if (Cmd.Param() == 1) {
            if (Parent() && Parent()->HandleAllocated()) {
                Data->UpdateSimpleBgFlag(false);
                if (ActivePage())
                    for (int I = 0; I < ActivePage()->ControlCount(); ++I)
                        SendSkinCommand(ActivePage()->Controls(I), SMC_FLAGS, 1);
            }
        } else {
            Message.Result = Data->SkinStateFlags;
        }
        return true;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    case SMC_PAGECONTROLMANAGER:
        Message.Result = Skinned() ? reinterpret_cast<intptr_t>(Data->GetSkinManager()) : 0;
        return true;
    }
    return HandleSkinCommand(Message, Data);
}

// The messages a skinned control handles before the common handling; true when done.
bool TkPageControl::HandleSkinnedMessage(TMessage& Message)
{
    const bool RunTime = !HasState(this, csDesigning);
    // The focus's and the pointer's events may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        if (!RunTime)
            return true;
        const bool Stale = SkinData()->BGChanged;
        inherited::WndProc(Message);
        if (!Alive())
            return true;
        SkinData()->BGChanged = Stale;
        // The active tab is drawn again on gaining the focus too: the common control asks to
        // paint only its own item's rectangle, which the skinned tab's focus frame overruns
        // (a tab at the bottom stands higher than its item), so part of the frame never showed.
        if (ActivePage() && HandleAllocated()) {
            const HWND Wnd = Handle();
            HDC DC = GetDC(Wnd);
            PaintTab(ActivePage(), 2, DC);
            ReleaseDC(Wnd, DC);
        }
        return true;
    }
    case WM_MOUSEMOVE:
        if (RunTime)
            MouseMoveSkinned(Message);
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: return RunTime && CloseClickSkinned(Message);
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        if (PressCancelled(Message))
            LoseCloseBtnPress();
        return false;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        inherited::WndProc(Message);
        if (RunTime && Alive())
            MouseLeftSkinned();
        return true;
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW: SkinData()->BGChanged = true; return false;
    }
    return false;
}

// The skinned handling after the common one; it ends in the platform's.
void TkPageControl::AfterSkinnedMessage(TMessage& Message)
{
    TkCommonData* Data = SkinData();
    switch (Message.Msg) {
    case WM_PAINT: {
        if (!Visible() && !HasState(this, csDesigning))
            break;
        // The tabs' OnDrawTab may free the control: the paint still ends on its window. So may
        // a graphic child's OnPaint in the erase that BeginPaint sends.
        const HWND Wnd = Handle();
        const TLifeFlag::TWatch Alive = LifeWatch();
        PAINTSTRUCT PS;
        HDC DC = BeginPaint(Wnd, &PS);
        if (FormAnimationRunning)
            NoteHeldBackPaint(Wnd);
        else if (Alive() && Data->ParentDependent())
            PaintSkinned(DC, false);
        EndPaint(Wnd, &PS);
        Message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        if (!Data->ParentDependent() && !FormAnimationRunning)
            PaintSkinned(TWMEraseBkgnd{Message}.DC(), false);
        Message.Result = 1;
        return;
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_HSCROLL:
        if (!HasState(this, csLoading)) {
            Data->BGChanged = true;
            Redraw(RDW_INVALIDATE | RDW_FRAME);
        }
        break;
    case WM_NCPAINT:
        if (FormAnimationRunning && ActivePage())
            NoteHeldBackPaint(Handle());
        if (FormAnimationRunning || !Data->ParentDependent() || !ActivePage())
            return;
        Data->Updating = Data->IsUpdating();
        if (!Data->Updating && Data->CacheBmp)
            PaintFrameFromCache();
        Message.Result = 0;
        break;
    // Asked for its client alone, as a child's themed background asks, it gives the same
    // picture: it has no frame.
    case WM_PRINT:
    case WM_PRINTCLIENT:
        UpdateTabScroller();
        UpdateCloseButtons();
        Data->SetUpdating(false);
        Message.Result = 1;
        {
            const TWMPrint Print{Message};
            const HWND Wnd = Handle();
            bool Lives = true;
            // The screen shows the control through its own DC, mirrored when it is right to left.
            DrawLaidOutAsWindow(Wnd, Print.DC(), Width(), Height(),
                                [this, &Lives](HDC Laid) { Lives = PaintSkinned(Laid, true); });
            // The pages and the tab scroller print themselves over it, each whole as the
            // platform prints a client's children, unless a tab's OnDrawTab freed the control
            // and them.
            if (!Lives)
                return;
            if (Message.Msg == WM_PRINTCLIENT) {
                if (Print.Has(PRF_CHILDREN))
                    PrintChildWindowsOverClient(Print.DC(), Print.Flags());
            } else {
                PrintChildWindows(Wnd, Print.DC(), Print.Flags());
            }
        }
        return;
    case TCM_SETCURSEL:
        // The page under the mouse may be the one becoming active; the active page is never
        // the hot tab. A tab chosen by another program's message changes no page: the
        // system's tab control tells nobody of it and the platform's page control keeps its
        // active page, whose tab the skin goes on showing chosen; following it would tell the
        // program of a change its callers never made.
        FHotTabIndex = -1;
        Data->BGChanged = true;
        FFirstTabBefore = FirstShownTab();
        break;
    // The image holds the inactive tabs with their captions and images greyed or not; the
    // platform's repaint for the new state follows.
    case CM_ENABLEDCHANGED: Data->BGChanged = true; break;
    case WM_PARENTNOTIFY:
        if (!HasState(this, csDesigning) && !HasState(this, csLoading) &&
            TWMParentNotify{Message}.ChildCreatedOrDestroyed()) {
            ChildCreatedOrDestroyed(Message);
            return;
        }
        break;
    case CM_CONTROLLISTCHANGE: {
        const int Before = PageCount();
        inherited::WndProc(Message);
        if (PageCount() != Before) {
            UpdateTabScroller();
            UpdateCloseButtons();
            AdaptThirdPartyControls();
        } else if (Message.LParam != 0 && dynamic_cast<TTabSheet*>(reinterpret_cast<TControl*>(Message.WParam))) {
            // The platform lists a new sheet among the pages only after giving it its parent
            // (this message), so the count changes once the insertion is over.
            PostMessageA(Handle(), AdaptNewPageMessage(), 0, 0);
        }
        return;
    }
    }
    // An arrow key's change of tab scrolls the tabs after the change was told (TCN_SELCHANGE):
    // they are put right once the key is done (see ShowChosenTab).
    const int ChosenBefore = Message.Msg == WM_KEYDOWN ? ChosenTab() : -1;
    // A click's or an accelerator's page change may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive())
        return;
    switch (Message.Msg) {
    case WM_KEYDOWN:
        if (ChosenTab() != ChosenBefore)
            ShowChosenTab(FFirstTabBefore);
        break;
    case WM_SIZE:
        if (!HasState(this, csLoading)) {
            UpdateTabScroller();
            UpdateCloseButtons();
        }
        break;
    case WM_LBUTTONDOWN:
        if (Style() != tsTabs && FHotTabIndex >= 0)
            RepaintTab(FHotTabIndex, 1);
        break;
    case TCM_DELETEITEM:
        if (!Data->IsUpdating())
            Data->BGChanged = true;
        break;
    case TCM_SETCURSEL: ShowChosenTab(FFirstTabBefore); [[fallthrough]];
    case CM_DIALOGCHAR:
        Data->BGChanged = true;
        Redraw(RDW_INVALIDATE | RDW_FRAME);
        RepaintChildrenAfterParent(this);
        break;
    // The image holds the inactive tabs with their captions in the font they were painted in,
    // and the common control sizes its tabs anew for the new one.
    case CM_FONTCHANGED: TabsMoved(); break;
    }
}

// With the skin's rule for controls of other libraries, a new page's controls are adapted.
void TkPageControl::AdaptThirdPartyControls()
{
    TkSkinManager* Manager = SkinData()->GetSkinManager();
    if (!Manager || !Manager->SkinningRules().Contains(srThirdParty))
        return;
    FAdaptedPageCount = PageCount();
    AddToAdapter(this);
}

// A window made among the pages brings the adapter only when the pages changed since the
// last time their controls were adapted.
void TkPageControl::ChildCreatedOrDestroyed(TMessage& Message)
{
    inherited::WndProc(Message);
    if (TWMParentNotify{Message}.Event() == WM_CREATE && PageCount() != FAdaptedPageCount)
        AdaptThirdPartyControls();
}

// The tabs were made again (a caption, a tab shown or hidden, a page added, moved or freed:
// the platform's page control ends each with the chosen tab), changed outside such a
// rebuild, scrolled, or wrapped anew at a new size (WM_WINDOWPOSCHANGING comes before it):
// the plain close buttons stand where the tabs were.
bool TkPageControl::TabsLaidOutAnew(UINT Msg) const
{
    switch (Msg) {
    case TCM_SETCURSEL:
    case WM_HSCROLL:
    case WM_SIZE: return true;
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW:
    case TCM_SETITEMA:
    case TCM_SETITEMW:
    case TCM_DELETEITEM:
    case TCM_DELETEALLITEMS: return !FTabsChanging;
    }
    return false;
}

void TkPageControl::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD) {
        if (!HandleOwnSkinCommand(Message))
            inherited::WndProc(Message);
        return;
    }
    if (Message.Msg == FreeOrphanButtonsMessage()) {
        FreeOrphanButtons();
        return;
    }
    if (Message.Msg == AdaptNewPageMessage()) {
        if (Skinned() && PageCount() != FAdaptedPageCount)
            AdaptThirdPartyControls();
        return;
    }
    if (Message.Msg == CM_HINTSHOW) {
        HintShow(Message);
        return;
    }
    if (Message.Msg == CN_NOTIFY && Skinned()) {
        PageChangeNotify(Message);
        return;
    }
    if (!Skinned()) {
        // A new size runs the caller's OnResize, which may free the control (its form, say):
        // its buttons went with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        inherited::WndProc(Message);
        if (Alive() &&
            (Message.Msg == WM_WINDOWPOSCHANGING || Message.Msg == CM_INVALIDATE || TabsLaidOutAnew(Message.Msg)))
            UpdateCloseButtons();
        return;
    }
    // The tabs a message repaints (the hot one, one under a close button) run the caller's
    // OnDrawTab, which may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HandleSkinnedMessage(Message) || !Alive())
        return;
    if (CommonWndProc(Message, SkinData()))
        return;
    AfterSkinnedMessage(Message);
}
