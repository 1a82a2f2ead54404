// The skinned form's window procedure: the messages it takes, hit tests and caption-button
// clicks, the outline drag, the MDI paths and the form's other messages.
#include "Components/skins/engine/kSkinProvider.h"

#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCtrlAdapter.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kMDIForm.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenuLine.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinProviderShared.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "Components/skins/engine/skDials.h"
#include "Components/skins/engine/skMDIWnd.h"
#include "Components/skins/engine/skScrollBars.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/WindowParts.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

namespace {
// While the call changes the window's state, with composition on, the system would draw
// its own caption; marked invisible meanwhile, it draws nothing. A form the call's handlers
// hid stays hidden.
template <class TCall>
void CallMarkedInvisible(HWND Wnd, TCall Call)
{
    const LONG Style = GetWindowLongA(Wnd, GWL_STYLE);
    SetWindowLongA(Wnd, GWL_STYLE, Style & ~WS_VISIBLE);
    Call();
    if (!HiddenMeanwhile(Wnd))
        SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | (Style & WS_VISIBLE));
}

// The one outline of a move or size with ResizeMode rmBorder, drawn inverted on the
// desktop's window DC.
struct TOutlineDrag {
    const TkSkinProvider* Owner = nullptr;
    bool Active = false;
    bool Moving = false;
    int DragHT = 0;
    bool FirstMove = false;
    TRect R;
    TPoint Start;
    int MinWidth = 0;
    int MinHeight = 0;
    HWND Desktop = nullptr;
    HDC DC = nullptr;
    int SavedDC = 0;
};

TOutlineDrag Outline;

bool SizesLeft(int HT)
{
    return HT == HTLEFT || HT == HTTOPLEFT || HT == HTBOTTOMLEFT;
}

bool SizesTop(int HT)
{
    return HT == HTTOP || HT == HTTOPLEFT || HT == HTTOPRIGHT;
}

// The MDI client window of an MDI parent form; nil for any other form.
HWND MdiClientOf(TCustomForm* Form)
{
    return Form->FormStyle() == fsMDIForm ? Form->ClientHandle() : nullptr;
}

// Answered 0 by the skinned form, as the region owner's query is.
constexpr UINT EngineQueryB04C = 0xB04C;

// Sent for a right click on the program's button on the task bar, with the pointer.
constexpr UINT PopupSystemMenuMessage = 0x0313;

// Cool bars keep redrawing during the show animation; they are known by class name.
bool IsCoolBarClass(const TObject* Object)
{
    for (TClass Class = Object->ClassType(); Class; Class = Class->Parent)
        if (std::string(Class->Name) == "TCoolBar")
            return true;
    return false;
}

// Holds the MDI parent's frame back for a scope and lets it paint again when the scope ends,
// whichever way it ends; the parent is looked up then, as what ran meanwhile may have freed it.
// Without a parent to hold it leaves the parent's updating alone.
class TMDIParentHeld {
public:
    explicit TMDIParentHeld(TkSkinProvider* Parent) : FHeld(Parent != nullptr)
    {
        if (Parent)
            Parent->SkinData()->BeginUpdate();
    }
    TMDIParentHeld(const TMDIParentHeld&) = delete;
    TMDIParentHeld& operator=(const TMDIParentHeld&) = delete;
    ~TMDIParentHeld()
    {
        if (FHeld && MDIFormProvider)
            MDIFormProvider->SkinData()->EndUpdate();
    }

private:
    bool FHeld;
};

// The visible MDI children of an MDI parent.
std::vector<TForm*> VisibleMDIChildren(TCustomForm* Parent)
{
    std::vector<TForm*> Children;
    for (int I = 0; I < Parent->MDIChildCount(); ++I)
        if (TForm* Child = Parent->MDIChildren(I); Child->Visible())
            Children.push_back(Child);
    return Children;
}
}

using namespace skprovider;

// ---------------------------------------------------------------------------------------
// The window procedure

void TkSkinProvider::FormWindowProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && AnswerInEveryState(Message))
        return;
    if (!IsSkinnedNow())
        PassUnskinned(Message);
    else if (Message.Msg == SM_SKINCMD)
        AnswerSkinned(Message);
    else if (Message.Msg == PrintsOwnFrameMessage() && Printable())
        // The form's print gives its frame as the screen shows it, the skin's or the system's:
        // PaintTo takes that print rather than drawing a plain form's frame.
        Message.Result = SubclassDrawsFrame;
    else
        DispatchSkinned(Message);
}

// A form that is being destroyed gets every message through its own procedure.
bool TkSkinProvider::IsSkinnedNow() const
{
    return FForm && !IsDestroying(FForm) && FSkinData->Skinned(true);
}

// The commands of the skinned state; any other command is swallowed.
void TkSkinProvider::AnswerSkinned(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (IsOwnManager(Cmd))
            RetakeSkin();
        return;
    case SMC_REFRESH:
        if (IsOwnManager(Cmd))
            RefreshSkinned(Message);
        return;
    case SMC_ADAPTCONTROL: AdaptOnRequest(Cmd); return;
    case SMC_GETPROVIDER: Message.Result = reinterpret_cast<intptr_t>(this); return;
    case SMC_SETUPDATING:
        FSkinData->Updating = Cmd.Low() == 1;
        // A form that follows its parent may be updating whatever the flag says.
        if (FSkinData->IsUpdating())
            FSkinData->BGChanged = true;
        return;
    case SMC_SETKEEPCACHE:
        CommonWndProc(Message, FSkinData.get());
        if (FSkinData->KeepCache)
            RenderNonClient();
        return;
    case SMC_GETUPDATING:
        Message.Result =
            !FormAnimationRunning && FSkinData->ParentDependent() && (FSkinData->Updating || CacheSizeStale()) ? 1 : 0;
        return;
    case SMC_HASCOMPLEXBG: {
        const TkGeneralData& Section = FSkinData->GetSkinManager()->Sections()[size_t(FSkinData->SkinIndex)];
        Message.Result = Section.GradientPercent + Section.ImagePercent > 0 ? 1 : 0;
        Message.LParam = Message.Result;
        return;
    }
    case SMC_GETBGCOLOR: Message.Result = static_cast<intptr_t>(ClientFillColor()); return;
    // A form whose image follows its place stops redrawing while a child scrolls and is
    // drawn whole afterwards: the moved pixels would show the background out of place.
    case SMC_BEFORESCROLL:
        if (FSkinData->PositionDependent())
            SendMessageA(FForm->Handle(), WM_SETREDRAW, 0, 0);
        return;
    case SMC_AFTERSCROLL: {
        if (!FSkinData->PositionDependent())
            return;
        SendMessageA(FForm->Handle(), WM_SETREDRAW, 1, 0);
        // The redraw runs the form's OnPaint, which may free the form and this provider with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        RedrawWindow(FForm->Handle(), nullptr, nullptr,
                     RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
        if (!Alive())
            return;
        if (HWND Client = MdiClientOf(FForm); Client && MDIFormProvider == this)
            RedrawWindow(Client, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
        return;
    }
    default: return;
    }
}

// A control made later (a child of a skinned tab page, say) asks for the form's controls
// to be taken again: 0 names the whole form, else the container whose controls are meant.
// A form still being built takes them all when its build ends.
void TkSkinProvider::AdaptOnRequest(const TSMSkinCmd& Cmd)
{
    if (!FAdapter || HasState(FForm, csLoading))
        return;
    if (Cmd.Param() == 0) {
        FAdapter->AdaptAll(FForm);
        return;
    }
    // Another process may send the command with any address.
    if (TControl* Control = Cmd.Lent<TControl>())
        FAdapter->AdaptAll(dynamic_cast<TWinControl*>(Control));
}

void TkSkinProvider::DispatchSkinned(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCPAINT: NcPaint(Message); return;
    case WM_SIZE: Resized(Message); return;
    case WM_CREATE: Created(Message); return;
    case WM_ACTIVATE: Activated(Message); return;
    case WM_SETTEXT: TextChanging(Message); return;
    case WM_SETICON: IconChanged(Message); return;
    case CM_FONTCHANGED: FontChanged(Message); return;
    case WM_PAINT: PaintMessage(Message); return;
    case WM_ERASEBKGND: EraseBackground(Message); return;
    case WM_PRINT: PrintForm(Message); return;
    case CM_SHOWINGCHANGED: ShowingChanged(Message); return;
    case WM_SHOWWINDOW: ShowWindowMessage(Message); return;
    case WM_MDIACTIVATE:
    case WM_MDIDESTROY: MDIChildChanged(Message); return;
    case WM_CHILDACTIVATE: ChildActivated(Message); return;
    case WM_PARENTNOTIFY: ParentNotified(Message); return;
    case WM_NOTIFY: Notified(Message); return;
    case CM_CONTROLLISTCHANGE: ControlListChanged(Message); return;
    case WM_MEASUREITEM: MeasuringMenuItem(Message); return;
    case WM_INITMENUPOPUP: PopupMenuOpening(Message); return;
    case CM_VISIBLECHANGED: VisibleChanged(Message); return;
    case CM_ENABLEDCHANGED: EnabledChanged(Message); return;
    case CM_COLORCHANGED: ColorChanged(Message); return;
    case CM_MOUSEENTER: MouseEntered(Message); return;
    case CM_MENUCHANGED: MenuChanged(Message); return;
    case CM_FLOAT: Floated(Message); return;
    case CM_INVALIDATE:
    case EngineQueryB04C:
    case RegionOwnerQuery: Message.Result = 0; return;
    case WM_ENTERMENULOOP: EnterMenuLoop(Message); return;
    case WM_EXITMENULOOP: ExitMenuLoop(Message); return;
    case WM_WINDOWPOSCHANGING: PositionChanging(Message); return;
    case WM_NCACTIVATE: ActivateFrame(Message); return;
    case WM_NCHITTEST: NcHitTest(Message); return;
    case WM_NCLBUTTONDOWN: NcButtonDown(Message); return;
    case WM_NCLBUTTONDBLCLK: NcDoubleClick(Message); return;
    case WM_SYSCOMMAND: SysCommand(Message); return;
    case WM_NCRBUTTONDOWN: NcRightButtonDown(Message); return;
    case WM_NCRBUTTONUP: NcRightButtonUp(Message); return;
    case PopupSystemMenuMessage: PopupSystemMenu(Message); return;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP: NcButtonUp(Message); return;
    case WM_MOUSEMOVE: MouseMoved(Message); return;
    case WM_CAPTURECHANGED: CaptureLost(Message); return;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE: MouseLeft(Message); return;
    case WM_SYSCOLORCHANGE: SysColorChanged(Message); return;
    case WM_SETTINGCHANGE: SettingChanged(Message); return;
    case CM_RECREATEWND:
        // Passed on: the form's own handling makes the new window, which the provider then
        // takes. The new window runs the form's OnResize, which may free the form and this
        // provider with it.
        if (PassToForm(Message))
            Recreated();
        return;
    case 0x0093:
    case WM_ENTERIDLE: Message.Result = 0; return;
    case WM_PRINTCLIENT: PrintFormClient(Message); return;
    // WM_NCCALCSIZE, as every message not named above, goes to the form's procedure as it
    // came rather than as a copy: the callers read back only the answer, so both give the same.
    default: FSavedWndProc(Message); return;
    }
}

// An MDI child lets the system draw while a form animates; the show animation paints the
// frame itself, and a provider still being built has nothing to paint yet.
void TkSkinProvider::NcPaint(TMessage& Message)
{
    if (!FDrawNonClientArea || (FormAnimationRunning && IsMDIChild())) {
        if (FDrawNonClientArea)
            NoteHeldBackPaint(FForm->Handle());
        FSavedWndProc(Message);
        return;
    }
    if (FormIsIconic())
        FSkinData->BGChanged = true;
    if (!FShowAnimating && FForm->Showing() && !HasState(this, csLoading) && FSystemMenu)
        HandleNCPaint();
    Message.Result = 0;
}

void TkSkinProvider::Resized(TMessage& Message)
{
    BeforeSize(Message);
    if (PassToForm(Message))
        AfterSize(Message);
}

// A tab control's new page may show controls the adapter has not seen. The change's
// handler (OnChange) may free the form.
void TkSkinProvider::Notified(TMessage& Message)
{
    if (!PassToForm(Message))
        return;
    const NMHDR* Header = TWMNotify{Message}.NMHdr();
    if (FAdapter && Header && Header->code == TCN_SELCHANGE)
        FAdapter->AdaptAll(nullptr);
}

// The popup's window paints from the skin's background as soon as it shows.
void TkSkinProvider::PopupMenuOpening(TMessage& Message)
{
    const TWMInitMenuPopup Popup{Message};
    if (Popup.Pos() != 0 || Popup.SystemMenu())
        PopupMenuOpen = true;
    FSavedWndProc(Message);
}

void TkSkinProvider::EnabledChanged(TMessage& Message)
{
    FSavedWndProc(Message);
    if (FDrawNonClientArea && FForm->HandleAllocated()) {
        FSkinData->BGChanged = true;
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
    }
}

// The form's colour is the skin's unless the skin data keeps a colour of its own.
void TkSkinProvider::ColorChanged(TMessage& Message)
{
    if (!FSkinData->CustomColor())
        return;
    if (!FForm->ControlState().Contains(csCreating))
        FSkinData->BGChanged = true;
    FSavedWndProc(Message);
}

void TkSkinProvider::MenuChanged(TMessage& Message)
{
    if (FForm->Visible() && !FForm->FormState().Contains(fsCreating)) {
        FTitleCacheStale = true;
        // The menu line is drawn into the window image at its rebuild alone: marking the
        // title cache alone left a changed bar (an item's image list freed, an item's
        // caption) showing the items as they were, drawn over by nothing.
        FSkinData->BGChanged = true;
        FMenuLineCount = -1;
    }
    FSavedWndProc(Message);
}

void TkSkinProvider::Floated(TMessage& Message)
{
    FSavedWndProc(Message);
    FreeScrollSubclass();
    if (FForm->HandleAllocated())
        SendSkinCommandToWnd(FForm->Handle(), SMC_REFRESH, reinterpret_cast<intptr_t>(FSkinData->GetSkinManager()));
}

void TkSkinProvider::ExitMenuLoop(TMessage& Message)
{
    const bool CoveredChildsButtons = FInMenuLoop;
    FInMenuLoop = false;
    if (MenuCoverOwner == this) {
        FreeAndNil(MenuCoverForm);
        MenuCoverOwner = nullptr;
    }
    FSavedWndProc(Message);
    // The system drew its own item for the maximised child's system menu, under the child's
    // icon, as the loop opened and closed that menu: the line shows the image again.
    if (CoveredChildsButtons && FForm->HandleAllocated()) {
        HDC DC = UnmirroredWindowDC(FForm->Handle());
        CopyFrameToDC(DC);
        ReleaseDC(FForm->Handle(), DC);
    }
}

void TkSkinProvider::PositionChanging(TMessage& Message)
{
    if (FRegionBusy)
        return;
    if (WINDOWPOS* Pos = TWMWindowPosChanging{Message}.WindowPos())
        SnapToWorkArea(*Pos);
    FSavedWndProc(Message);
}

// A right click on the caption or the icon opens the skinned system menu when released.
// A frame the system draws keeps the system's own clicks.
void TkSkinProvider::NcRightButtonDown(TMessage& Message)
{
    const intptr_t Code = TWMNCHitMessage{Message}.HitTest();
    if (!FDrawNonClientArea || (Code != HTCAPTION && Code != HTSYSMENU))
        FSavedWndProc(Message);
}

void TkSkinProvider::NcRightButtonUp(TMessage& Message)
{
    if (!FDrawNonClientArea || !HasFrame()) {
        FSavedWndProc(Message);
        return;
    }
    const TWMNCHitMessage Click{Message};
    if (Click.HitTest() == HTCAPTION || Click.HitTest() == HTSYSMENU) {
        SetHotButton(0, true);
        PopupSystemMenu(Message);
    }
}

void TkSkinProvider::PopupSystemMenu(TMessage& Message)
{
    const TPoint Screen = TWMNCHitMessage{Message}.Pos();
    ShowSkinSystemMenu(Screen.X, Screen.Y);
}

void TkSkinProvider::MouseMoved(TMessage& Message)
{
    if (!PassToForm(Message))
        return;
    // The control the pointer was over before hears that it left.
    if (DefaultSkinManager && !HasState(DefaultSkinManager, csDesigning))
        DefaultSkinManager->SetActiveControl(FForm->Handle());
    if (FResizeMode != rmBorder || !Outline.Active)
        return;
    const TPoint Client = TWMMouse{Message}.Pos();
    POINT P{Client.X, Client.Y};
    ClientToScreen(FForm->Handle(), &P);
    DragOutlineTo(P.x, P.y);
}

void TkSkinProvider::MouseLeft(TMessage& Message)
{
    SetHotButton(0, true);
    FSavedWndProc(Message);
}

void TkSkinProvider::SysColorChanged(TMessage& Message)
{
    FSavedWndProc(Message);
    RefreshMenuBar();
}

void TkSkinProvider::SettingChanged(TMessage& Message)
{
    FSkinData->BGChanged = true;
    FTitleCache.reset();
    FSavedWndProc(Message);
}

void TkSkinProvider::AfterSize(TMessage& Message)
{
    // Nothing is painted while an animation holds painting back, but a new size is still
    // noted: the frame drawn once the hold is over would else come from the image of the old
    // size, whose right and bottom strips lie elsewhere (an MDI child restored during a page's
    // fade kept the system's right border).
    if (FormAnimationRunning) {
        if (CacheSizeStale()) {
            FRegionStale = true;
            FSkinData->BGChanged = true;
            FMenuLineCount = -1;
        }
        return;
    }
    if (!FForm->Showing()) {
        FSkinData->BGChanged = true;
        return;
    }
    const bool Composition = DwmCompositionOn();
    if (!CacheSizeStale() || (FormIsIconic() && Composition)) {
        TkSkinProvider* Parent = MDIFormProvider;
        if (IsMDIParent() && FSkinData->ParentDependent()) {
            SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
        } else if (IsMDIChild() && TWMSize{Message}.SizeType() == SIZE_MAXIMIZED && Parent && Parent != this) {
            // The maximised child's caption and buttons are the MDI parent's to show.
            Parent->FSkinData->BGChanged = true;
            Parent->FTitleCacheStale = true;
            RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
        }
        return;
    }
    FRegionStale = true;
    FSkinData->BGChanged = true;
    FMenuLineCount = -1;
    // The frame's paint builds the image of the new size, which runs the form's OnPaint; a
    // handler that frees the form or this provider ends the size's work there.
    if (FDrawNonClientArea) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
        if (!Alive())
            return;
    }
    // An MDI client resized with its form painted from the image of the old size, which
    // has nothing, or another part of the form, at the client's new place: it paints
    // again from the image just made.
    if (IsMDIParent() && FMDIForm && FMDIForm->ClientSubclass() && FForm->ClientHandle())
        RedrawWindow(FForm->ClientHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    const TBitmap* Cache = FSkinData->CacheBmp.get();
    if (!Composition && (!Cache || (FSkinData->ParentDependent() &&
                                    (Cache->Width() > FForm->Width() || Cache->Height() > FForm->Height()))))
        InvalidateRect(FForm->Handle(), nullptr, FALSE);
}

// The system would draw its own caption while it changes the active look; with the
// window marked invisible meanwhile it draws nothing, and the skinned frame follows.
void TkSkinProvider::ActivateFrame(TMessage& Message)
{
    const bool Active = TWMNCActivate{Message}.Active();
    FFormActive = Active;
    // A form shown maximised is drawn once it has its size.
    if (!Active && FShowKind == 3) {
        FShowKind = 0;
    } else if (FShowKind == 3) {
        FSkinData->Updating = true;
    } else {
        FSkinData->BGChanged = true;
        FSkinData->Updating = false;
    }
    if (!FForm->Showing()) {
        FSavedWndProc(Message);
        return;
    }
    HWND Wnd = FForm->Handle();
    // An MDI parent's own handling hands the activation on to its active child, whose frame
    // paint runs the child's OnPaint: a handler there may free the parent or its skin, and
    // this provider with it (its cover went with it).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (DwmCompositionOn()) {
        CallMarkedInvisible(Wnd, [&] { CallHeldBack(Message); });
    } else if (FShowAnimating) {
        CallHeldBack(Message);
    } else {
        // The cover shows the skinned caption while the system draws its own below it.
        ShowCoverForm(false);
        FSavedWndProc(Message);
        if (!Alive())
            return;
        HideCoverForm();
    }
    if (!Alive())
        return;
    // The frame's paint builds the window image in its new look, which runs the form's
    // OnPaint: a handler that frees the form, and this provider with it, ends the activation.
    if (!ActivateNewMDIChild())
        return;
    if (GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_LAYERED) {
        SendMessageA(Wnd, WM_NCPAINT, 0, 0);
        if (!Alive())
            return;
    }
    if (FForm->ControlState().Contains(csCreating))
        return;
    // The MDI parent keeps its active look while its maximised child is active.
    TForm* ActiveChild = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    if (HasFrame() && MDIButtonsShown() && (Active || (ActiveChild && ActiveChild->Active()))) {
        FFormActive = true;
        FMenuLineCount = -1;
    }
    SendMessageA(Wnd, WM_NCPAINT, 0, 0);
    if (!Alive())
        return;
    // The MDI client's edge shows the window image just made.
    if (IsMDIParent() && FForm->ClientHandle())
        SendMessageA(FForm->ClientHandle(), WM_NCPAINT, 1, 0);
    if (!HasState(FSkinData->GetSkinManager(), csDesigning) && !SetupMenus(FSkinData->Skinned()))
        return;
    if (!ReadyMenuBar())
        return;
    if (!FAdapter && FSkinData->Skinned())
        MakeControlAdapter();
}

// The form's own handling of a message may free the form, and this provider with it: an
// OnClose, OnMouseMove or OnResize handler may free its form. Whether the provider still
// lives once the form's handling returns.
bool TkSkinProvider::PassToForm(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    FSavedWndProc(Message);
    return Alive();
}

// A window command (a size command of a caption button, say) given to the form; whether the
// provider still lives once the form's handling (its OnResize) returns.
bool TkSkinProvider::SendSysCommand(uintptr_t Command)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    SendMessageA(FForm->Handle(), WM_SYSCOMMAND, Command, 0);
    return Alive();
}

// The saved procedure with the form's redrawing held back while the show animation runs.
void TkSkinProvider::CallHeldBack(TMessage& Message)
{
    HWND Wnd = FForm->Handle();
    // Known before: the form's handling may free this provider, and a form held back draws
    // again all the same. The freed provider's memory may already serve another object (a
    // new provider of the form, say), so nothing is read back from it.
    const bool Held = FShowAnimating;
    if (Held)
        SendMessageA(Wnd, WM_SETREDRAW, 0, 0);
    FSavedWndProc(Message);
    if (Held)
        SendMessageA(Wnd, WM_SETREDRAW, 1, 0);
}

// An activation takes the skin to a child only while the child is being shown.
bool TkSkinProvider::ActivateNewMDIChild()
{
    return !FForm->FormState().Contains(fsShowing) || TakeSkinInMDIClient();
}

// An MDI child takes the skin when it is first shown in its MDI client; its MDI parent's
// caption and menu line follow it. The paints run the forms' OnPaint, which may free this
// child or the parent form: the repaint ends with either.
bool TkSkinProvider::TakeSkinInMDIClient()
{
    TkSkinProvider* Parent = MDIFormProvider;
    if (!IsMDIChild() || !FForm->Visible() || !FForm->FormState().Contains(fsCreatedMDIChild) || !Parent ||
        Parent == this || !Parent->FMDIForm)
        return true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TLifeFlag::TWatch ParentAlive = Parent->LifeWatch();
    if (!FSystemMenu)
        AttachSkin();
    if (!Alive() || !ParentAlive())
        return Alive();
    Parent->FSkinData->BGChanged = true;
    Parent->FMenuLineCount = -1;
    Parent->FMDIForm->RepaintFormFrame();
    if (!Alive() || !ParentAlive())
        return Alive();
    SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
    if (!Alive() || !ParentAlive())
        return Alive();
    if (HWND Client = Parent->FForm->ClientHandle())
        SendMessageA(Client, WM_NCPAINT, 0, 0);
    return Alive();
}

// The form made its window anew: the new window has no region and has seen nothing of the
// skin. Any form but an MDI child gave its system menu over as the window was made.
void TkSkinProvider::Recreated()
{
    if (!FForm->HandleAllocated())
        return;
    ApplySysMenuStyle(true);
    FRegionStale = true;
    FTitleCacheStale = true;
    FSkinData->BGChanged = true;
    FMenuLineCount = -1;
    SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TkSkinProvider::SnapToWorkArea(WINDOWPOS& Pos) const
{
    if (!FScreenSnap || FForm->WindowState() == wsMaximized || (Pos.x == 0 && Pos.y == 0) || !FForm->HandleAllocated())
        return;
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof(Monitor);
    if (!GetMonitorInfoA(MonitorFromWindow(FForm->Handle(), MONITOR_DEFAULTTONEAREST), &Monitor))
        return;
    const RECT& Work = Monitor.rcWork;
    SnapEdge(Pos.x, Work.left, FSnapBuffer, 0);
    SnapEdge(Pos.x, Work.right, FSnapBuffer, FForm->Width());
    SnapEdge(Pos.y, Work.top, FSnapBuffer, 0);
    SnapEdge(Pos.y, Work.bottom, FSnapBuffer, FForm->Height());
}

// The commands the provider answers whatever the skin; true when the command is done.
bool TkSkinProvider::AnswerInEveryState(TMessage& Message)
{
    const TSMSkinCmd Cmd{Message};
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN: {
        if (IsDestroying(FForm) || !IsOwnManager(Cmd) || FSystemMenu)
            return false;
        // The menu's OnChange hears of the menu bar's rebuild, and may free the form: the
        // command ends there.
        const TLifeFlag::TWatch Alive = LifeWatch();
        AttachSkin();
        return !Alive();
    }
    case SMC_REMOVESKIN:
        if (IsOwnManager(Cmd))
            RemoveOwnSkin(Message);
        else
            BroadcastToChildControls(FForm, Message);
        return true;
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_GETBG: AnswerBackground(Message); return true;
    case SMC_FLAGS: Message.Result = FSkinData->SkinStateFlags; return true;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    case SMC_GETCLIENTOFFSET:
        Message.Result = static_cast<intptr_t>(MAKELONG(LentClientX(), ClientOffsetY()));
        return true;
    default: return false;
    }
}

// Unskinned the form answers with its own colour; no window image is built for it.
void TkSkinProvider::AnswerBackground(TMessage& Message)
{
    // Another process may send the command with any address.
    TskBackgroundInfo* Lent = TSMSkinCmd{Message}.Lent<TskBackgroundInfo>();
    if (!Lent)
        return;
    TskBackgroundInfo& Info = *Lent;
    const bool Skinned = IsSkinnedNow();
    // The image's building runs the form's OnPaint, which may free the form: nothing is answered then.
    if (Skinned && FSkinData->BGChanged && !FSkinData->Updating && FSkinData->ParentDependent() && !RenderNonClient())
        return;
    if (Info.PleaseDraw && Skinned && IsMirroredWindow(FForm->Handle()) &&
        FSkinData->DrawCacheMirrored(Info, FFormActive ? 1 : 0, LentClientX(), ClientOffsetY()))
        return;
    if (Info.PleaseDraw) {
        Info.OffsetX += ClientOffsetX();
        Info.OffsetY += ClientOffsetY();
    }
    if (!FSkinData->FillBgInfo(Info, FFormActive ? 1 : 0, nullptr))
        return;
    if (!Skinned || Info.BgType != bgCachedImage || Info.PleaseDraw)
        return;
    // The asker gets the whole window image with the client's origin inside it.
    if (!Info.Bmp) {
        if (!RenderNonClient())
            return;
        Info.Bmp = FSkinData->CacheBmp.get();
    }
    Info.OffsetX = ClientOffsetX();
    Info.OffsetY = ClientOffsetY();
    if (IsMirroredWindow(FForm->Handle()))
        FSkinData->LendCacheMirrored(Info, LentClientX());
}

// The client's place in the picture lent to the children: a mirrored form paints its
// picture left to right and lends it mirrored, its client counted from the right edge.
int TkSkinProvider::LentClientX() const
{
    if (!FForm->HandleAllocated() || !IsMirroredWindow(FForm->Handle()))
        return ClientOffsetX();
    return FForm->Width() - ClientOffsetX() - FForm->ClientWidth();
}

// A new skin of the provider's own manager reaches a form that is skinned already.
void TkSkinProvider::RetakeSkin()
{
    ClearMenuBgCache();
    FSkinData->UpdateIndexes();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager)
        return;
    LocateButtonImages();
    ClearMenuBgCache();
    ApplySysMenuStyle(FDrawNonClientArea);
    // The application's menus may take the skin's painters here, which a menu's OnChange hears;
    // the frame's paint builds the window image, which runs the form's OnPaint. A handler in
    // either that frees the form, and this provider with it, ends the change there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Manager->SkinableMenus()->SyncActive();
    if (!Alive())
        return;
    FSkinData->BGChanged = true;
    FMenuLineCount = -1;
    if (FForm->HandleAllocated()) {
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
        if (!Alive())
            return;
    }
    if (IsMDIParent() && !FMDIForm)
        ManageMDIClient(true);
}

// The skin of the provider's own manager changed its settings: the controls are adapted
// again and a visible form is drawn anew.
void TkSkinProvider::RefreshSkinned(TMessage& Message)
{
    if (!AdaptControls())
        return;
    if (FDrawNonClientArea)
        SyncScrollSubclass();
    FMenuLineCount = -1;
    FTitleCacheStale = true;
    if (!HasState(FSkinData->GetSkinManager(), csLoading)) {
        // The menu's OnChange hears of the rebuild, and may free the form.
        const TLifeFlag::TWatch Alive = LifeWatch();
        RefreshMenuBar();
        if (!Alive())
            return;
        if (!SetupMenus(true))
            return;
    }
    if (HasFrame())
        FRegionStale = true;
    if (!FForm->Visible())
        return;
    FSkinData->BGChanged = true;
    // The form's paint may free the manager too, which takes the skin away from the form.
    const TLifeFlag::TWatch ManagerAlive = FSkinData->GetSkinManager()->LifeWatch();
    if (!FormAnimationRunning && FForm->HandleAllocated() && !RedrawRefreshed())
        return;
    if (!ManagerAlive())
        return;
    if (FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(FSkinData->GetSkinManager()->GetGlobalColor());
    if (FMDIForm) {
        FMDIForm->ConnectToClient();
        // The client's subclass may have been made while the skin was being given, before it
        // was active, when its frame was measured without the skin's bars: a client that
        // scrolls already would keep the system's bars. Measured again, it takes the skin's,
        // and all of it is drawn where the bars changed places and widths.
        if (TskMDIWnd* Client = FMDIForm->ClientSubclass()) {
            RefreshWndFrame(Client->WndHandle, true);
            RedrawWindow(Client->WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
    FSkinData->Updating = false;
    if (FSystemMenu)
        FSystemMenu->UpdateGlyphsNoOp();
    PassToAdapter(Message);
}

// An MDI parent showing a maximised child repaints its frame and lets the child repaint
// itself; any other form is drawn whole, without its children.
bool TkSkinProvider::RedrawRefreshed()
{
    constexpr UINT Flags = RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN | RDW_ERASE | RDW_INVALIDATE;
    const TLifeFlag::TWatch Alive = LifeWatch();
    TForm* Active = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    if (Active && Active->WindowState() == wsMaximized && Active->HandleAllocated()) {
        const HWND Child = Active->Handle();
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
        InvalidateRect(Child, nullptr, TRUE);
        return Alive();
    }
    const HWND Client = IsMDIParent() ? MdiClientOf(FForm) : nullptr;
    RedrawWindow(FForm->Handle(), nullptr, nullptr, Flags);
    if (Client && Alive())
        RedrawWindow(Client, nullptr, nullptr, Flags);
    return Alive();
}

// The adapted controls hear a command too; a foreign control's failure stops nothing.
void TkSkinProvider::PassToAdapter(TMessage& Message)
{
    if (!FAdapter || HasState(this, csDesigning))
        return;
    try {
        FAdapter->Broadcast(Message);
    } catch (...) {
    }
}

// The adapted controls hear that the skin goes while their subclasses still stand, so
// that each gives its control its plain look back itself.
void TkSkinProvider::DropControlAdapter()
{
    if (HasState(this, csDesigning))
        return;
    TMessage Remove{SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN),
                    reinterpret_cast<intptr_t>(FSkinData->GetSkinManager()), 0};
    PassToAdapter(Remove);
    FAdapter.reset();
}

void TkSkinProvider::RemoveOwnSkin(TMessage& Message)
{
    CancelOutline();
    FreeScrollSubclass();
    DropControlAdapter();
    HandleSkinCommand(Message, FSkinData.get());
    FMenuLineCount = -1;
    BroadcastToChildControls(FForm, Message);
    if (FSkinData->GetSkinManager())
        ClearMenuBgCache();
    if (IsDestroying(FForm))
        return;
    if (FSkinData->GetSkinManager()) {
        if (!SetupMenus(false))
            return;
        ApplySysMenuStyle(false);
        if (IsMDIParent() && FMDIForm)
            ManageMDIClient(false);
        if (HasFrame() && !FInMenuLoop && FForm->HandleAllocated())
            SetWindowRgn(FForm->Handle(), nullptr, TRUE);
        // The menu's OnChange hears of the rebuild, and may free the form.
        const TLifeFlag::TWatch Alive = LifeWatch();
        RefreshMenuBar();
        if (!Alive())
            return;
        RedrawAfterSkinRemoved();
    }
    if (FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(clBtnFace);
    FSkinData->CacheBmp.reset();
}

// The MDI client when the form has one, else the form with its children; never the
// desktop, which a form without MDI client would otherwise name.
void TkSkinProvider::RedrawAfterSkinRemoved()
{
    if (!FForm->HandleAllocated())
        return;
    HWND MdiClient = MdiClientOf(FForm);
    RedrawWindow(MdiClient ? MdiClient : FForm->Handle(), nullptr, nullptr,
                 RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void TkSkinProvider::PassUnskinned(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD) {
        const TSMSkinCmd Cmd{Message};
        switch (Cmd.Command()) {
        case SMC_SETNEWSKIN:
            if (IsDestroying(FForm))
                break;
            // Another manager's skin is none of the form's business.
            if (IsOwnManager(Cmd))
                TakeNewSkin();
            return;
        case SMC_GETPROVIDER: Message.Result = reinterpret_cast<intptr_t>(this); return;
        default: break;
        }
    }
    FSavedWndProc(Message);
    if (Message.Msg == WM_NCDESTROY && IsMDIChild())
        MDIChildDestroyed();
}

// The MDI parent's menu line and caption lose what the child showed there.
void TkSkinProvider::MDIChildDestroyed()
{
    TkSkinProvider* Parent = MDIFormProvider;
    if (!Parent || Parent == this || !Parent->FMDIForm || IsDestroying(Parent) || !Parent->FForm ||
        IsDestroying(Parent->FForm) || !Parent->FSkinData->Skinned(true))
        return;
    // Its buttons leave the parent's line with it.
    if (MDIChildProvider == this)
        MDIChildProvider = nullptr;
    Parent->InvalidateNonClient();
    // The client may still name the going child as its active one; the client and the
    // other children it uncovered are drawn now.
    TForm* Active = Parent->FForm->ActiveMDIChild();
    if ((!Active || Active == FForm) && Parent->FForm->ClientHandle())
        RedrawWindow(Parent->FForm->ClientHandle(), nullptr, nullptr,
                     RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TkSkinProvider::TakeNewSkin()
{
    ClearMenuBgCache();
    FSkinData->UpdateIndexes();
    // Without a manager the skin data is not skinned: there is no adapter to make either.
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager)
        return;
    LocateButtonImages();
    ApplySysMenuStyle(SkinShows());
    if (IsMDIParent() && Screen && FForm->ActiveMDIChild() && FForm->ActiveMDIChild() == Screen->ActiveForm())
        FFormActive = true;
    if (!HasState(Manager, csLoading) && !SetupMenus(true))
        return;
    FSkinData->BGChanged = true;
    FMenuLineCount = -1;
    if (IsMDIParent() && !FMDIForm)
        ManageMDIClient(true);
    if (FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(Manager->GetGlobalColor());
    AdaptControls();
}

void TkSkinProvider::MakeControlAdapter()
{
    if (HasState(this, csDesigning) || !FSkinData->Skinned())
        return;
    if (!FAdapter)
        FAdapter.reset(New<TskCtrlAdapter>(this));
    FAdapter->AdaptAll(nullptr);
}

bool TkSkinProvider::AdaptControls()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (FAdapter)
        FAdapter->AdaptAll(nullptr);
    else
        MakeControlAdapter();
    return Alive();
}

// A skin that is loaded but not active leaves the form its plain frame and its caption
// buttons. The manager marks a new skin active only once every form has heard of it, so
// the skin whose broadcast is under way counts as shown.
bool TkSkinProvider::SkinShows() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    return FSkinData->Skinned() && (Manager->SkinData()->Active || SkinChangeInProgress);
}

bool TkSkinProvider::IsOwnManager(const TSMSkinCmd& Cmd) const
{
    return Cmd.Names(FSkinData->GetSkinManager());
}

// The window rectangle's corner for every form, MDI children too: a child's client origin
// less its frame and caption would leave its BorderWidth out.
TPoint TkSkinProvider::ScreenToWindowPoint(TPoint Screen) const
{
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    return TPoint{Screen.X - Window.left, Screen.Y - Window.top};
}

// The 1-based place, counted from the right, of the button under window column X: the
// system buttons, then the title buttons; 0 for none.
int TkSkinProvider::ButtonOrdinalAt(int X)
{
    int Ordinal = 0;
    const auto Spans = [X](const TkCaptionBtnInfo& Info) { return X >= Info.Bounds.Left && X < Info.Bounds.Right; };
    if (FSystemMenu && FSystemMenu->ShowsClose()) {
        const bool Shown[] = {true, FSystemMenu->ShowsMaximize(), FSystemMenu->ShowsMinimize() || FormIsIconic(),
                              FForm->BorderIcons().Contains(biHelp)};
        const TSysButton Order[] = {sbClose, sbMax, sbMin, sbHelp};
        for (int I = 0; I < 4; ++I) {
            if (!Shown[I])
                continue;
            ++Ordinal;
            if (Spans(FButtons[Order[I]]))
                return Ordinal;
        }
    }
    for (int I = 0; I < FTitleButtons.Count(); ++I) {
        ++Ordinal;
        if (Spans(FTitleButtons.Items(I)->Info))
            return Ordinal;
    }
    return 0;
}

int TkSkinProvider::HitTestAt(TPoint Screen)
{
    if (!FSystemMenu)
        return 0;
    const TPoint P = ScreenToWindowPoint(Screen);
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const int Height = CaptionButtonHeight();
    // Buttons at the window's top take rows 1 to their height. A maximised form's stand lower
    // by its frame less one row, and the band goes with them: otherwise a press on their
    // lowest rows, which show on the screen, would reach the caption.
    int BandTop = 1;
    int BandBottom = Height;
    if (Manager->SkinData()->BIVAlign == 1 && LargeButtons()) {
        if (FForm->WindowState() == wsMaximized) {
            BandTop += FrameThicknessY() - 1;
            BandBottom += FrameThicknessY() - 1;
        }
    } else {
        BandTop = (TitleBarHeight() + FrameThicknessY() - Height) / 2;
        BandBottom = BandTop + Height;
    }
    if (P.Y >= BandTop && P.Y <= BandBottom) {
        // The icon is answered like a button: one quick move may bring the pointer here
        // straight from a hot button, which would otherwise keep its hot look.
        if (P.X >= FrameThicknessX() && P.X <= FrameThicknessX() + CaptionIconRect().Width()) {
            SetHotButton(HTSYSMENU, true);
            return HTSYSMENU;
        }
        const TkSystemMenu& Rules = *FSystemMenu;
        const bool MinShown = Rules.ShowsMinimize() || FormIsIconic();
        const bool Help = FForm->BorderIcons().Contains(biHelp);
        int Group = 0;
        if (Rules.ShowsClose())
            Group = 1 + (Rules.ShowsMaximize() ? 1 : 0) + (MinShown ? 1 : 0) + (Help ? 1 : 0);
        const int N = ButtonOrdinalAt(P.X);
        int Code = HTCAPTION;
        if (N == 0 || N > Group) {
            const int Index = N - Group - 1;
            if (N > 0 && Index < FTitleButtons.Count() && FTitleButtons.Items(Index)->Enabled())
                Code = TitleButtonHitBase + Index;
        } else if (N == 1) {
            Code = Rules.ShowsClose() ? HTCLOSE : HTCAPTION;
        } else if (N == 2) {
            if (Rules.ShowsMaximize())
                Code = Rules.CanMaximize() || (Rules.CanRestore() && !FormIsIconic()) ? HTMAXBUTTON : HTCAPTION;
            else if (MinShown)
                Code = Rules.CanMinimize() ? HTMINBUTTON : HTCAPTION;
            else if (Help)
                Code = HTHELP;
        } else if (N == 3) {
            // Without maximise the third button is help, the minimise button being second.
            if (MinShown && Rules.ShowsMaximize())
                Code = FormIsIconic() || Rules.CanMinimize() ? HTMINBUTTON : HTCAPTION;
            else if (Help)
                Code = HTHELP;
        } else if (N == 4 && Help && Rules.ShowsMaximize()) {
            Code = HTHELP;
        }
        if (Code != HTCAPTION) {
            SetHotButton(Code, true);
            return Code;
        }
        return HTCAPTION;
    }
    // The size grip, and the corner between two skinned scroll bars, size the window from
    // its bottom-right corner. The grip counts only where it shows: a maximised form shows
    // none, and that corner of its client answered as a grip took the form's clicks there.
    TkSkinManager* GripManager = FSkinData->GetSkinManager();
    if ((GripShown() || InScrollBarCorner(P)) && GripManager->IsValidImgIndex(GripImage())) {
        const TPoint Grip = GripImagePos();
        if (P.X >= Grip.X && P.Y >= Grip.Y) {
            SetHotButton(0, true);
            return HTBOTTOMRIGHT;
        }
    }
    if (MDIButtonsShown())
        for (const int Code : {HTMDICLOSE, HTMDIRESTORE, HTMDIMINIMIZE}) {
            const TRect& B = CaptionButton(Code)->Bounds;
            if (P.X >= B.Left && P.X < B.Right && P.Y >= B.Top && P.Y < B.Bottom) {
                SetHotButton(Code, true);
                return Code;
            }
        }
    SetHotButton(0, true);
    if (FForm->WindowState() == wsMaximized && LeaveIfOutside(Screen))
        return HTTRANSPARENT;
    return 0;
}

bool TkSkinProvider::InScrollBarCorner(TPoint P) const
{
    const int Vertical = SkinnedBarSize(SB_VERT);
    const int Horizontal = SkinnedBarSize(SB_HORZ);
    if (Vertical == 0 || Horizontal == 0)
        return false;
    const int Left = ClientOffsetX() + FForm->ClientWidth();
    const int Top = ClientOffsetY() + FForm->ClientHeight();
    return P.X >= Left && P.X < Left + Vertical && P.Y >= Top && P.Y < Top + Horizontal;
}

bool TkSkinProvider::LeaveIfOutside(TPoint Screen)
{
    const TPoint P = ScreenToWindowPoint(Screen);
    const TRect Inside{2, 2, FForm->Width() - 4, FForm->Height() - 4};
    if (P.X >= Inside.Left && P.X < Inside.Right && P.Y >= Inside.Top && P.Y < Inside.Bottom)
        return false;
    SetHotButton(0, true);
    return true;
}

void TkSkinProvider::NcHitTest(TMessage& Message)
{
    if (TitleBarHeight() == 0 || !FDrawNonClientArea) {
        FSavedWndProc(Message);
        return;
    }
    const int Code = HitTestAt(TWMNCHitTest{Message}.Pos());
    if (Code == HTNOWHERE || Code == HTCAPTION) {
        FSavedWndProc(Message);
        SetHotButton(0, true);
        return;
    }
    Message.Result = Code;
}

void TkSkinProvider::NcButtonDown(TMessage& Message)
{
    const TWMNCHitMessage Click{Message};
    const int Code = static_cast<int>(Click.HitTest());
    // The icon of a frame the system draws opens the skinned menu too, as Alt+Space does.
    if (!FDrawNonClientArea && Code != HTSYSMENU) {
        FSavedWndProc(Message);
        return;
    }
    switch (Code) {
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    case HTHELP: PressCaptionButton(Code); return;
    case HTMDICLOSE:
    case HTMDIRESTORE:
    case HTMDIMINIMIZE:
        // The maximised child's own rules decide whether its buttons act.
        if (const TkSystemMenu* Child = MDIChildProvider ? MDIChildProvider->FSystemMenu : nullptr) {
            if ((Code == HTMDIMINIMIZE && !Child->CanMinimize()) || (Code == HTMDIRESTORE && !Child->CanRestore()))
                return;
        }
        PressCaptionButton(Code);
        return;
    case HTSYSMENU:
        SetHotButton(0, true);
        ShowSystemMenuOfIcon();
        return;
    default: break;
    }
    const int Index = Code - TitleButtonHitBase;
    if (Index >= 0 && Index < FTitleButtons.Count()) {
        PressCaptionButton(Code);
        TkTitleButton* Button = FTitleButtons.Items(Index);
        if (!Button->OnMouseDown)
            return;
        // The handler may free the form, and this provider with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Button->OnMouseDown(Button, mbLeft, TShiftState{}, Click.Pos().X, Click.Pos().Y);
        // It may also disable the button or take it away: the press ends there, unpressed, and
        // lets the mouse go, as when another window takes it.
        if (!Alive() || !FCaptionPressHeld)
            return;
        const bool Stays = Index < FTitleButtons.Count() && FTitleButtons.Items(Index) == Button && Button->Enabled();
        if (!Stays && GetCapture() == FForm->Handle())
            ReleaseCapture();
        return;
    }
    // A minimised form is dragged by its caption.
    if (FormIsIconic()) {
        FForm->Perform(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        return;
    }
    SetHotButton(0, true);
    // A maximised form cannot move: a press on its caption only brings it forward.
    if (FForm->WindowState() == wsMaximized &&
        ScreenToWindowPoint(Click.Pos()).Y <= FrameThicknessY() + TitleBarHeight()) {
        if (!FForm->Active())
            FForm->SetFocus();
        return;
    }
    // The outline takes the place of the system's own move and size loop.
    const bool Border = Code >= HTLEFT && Code <= HTBOTTOMRIGHT;
    if (FResizeMode == rmBorder && (Code == HTCAPTION || Border)) {
        SetCapture(FForm->Handle());
        BeginOutlineDrag(Click.Pos().X, Click.Pos().Y, !Border, Code);
        return;
    }
    FSavedWndProc(Message);
}

// A caption button's press holds the mouse until its release, wherever that comes: a press
// whose mouse another window takes hears of it and ends.
void TkSkinProvider::PressCaptionButton(int Code)
{
    SetPressedButton(Code);
    FHeldButtonHT = FHotButtonHT;
    FCaptionPressHeld = true;
    SetCapture(FForm->Handle());
}

// A release acts only on the button whose press is still recorded.
void TkSkinProvider::NcButtonUp(TMessage& Message)
{
    const TWMNCHitMessage Click{Message};
    // A client release carries key flags where a hit code would be (Shift with the middle
    // button reads as close): its code is that of its point, and it ends a press only.
    int Code = static_cast<int>(Click.HitTest());
    // The release's screen point: a client release, which the press's capture makes of
    // every release, carries a client point, counted from the right in a window laid out
    // right to left.
    TPoint Screen = Click.Pos();
    if (Message.Msg == WM_LBUTTONUP) {
        POINT At{TWMMouse{Message}.Pos().X, TWMMouse{Message}.Pos().Y};
        ClientToScreen(FForm->Handle(), &At);
        Screen = TPoint{At.x, At.y};
        Code = PressedFlag ? static_cast<int>(SendMessageA(FForm->Handle(), WM_NCHITTEST, 0, MAKELPARAM(At.x, At.y)))
                           : HTNOWHERE;
    }
    if (!FDrawNonClientArea) {
        FSavedWndProc(Message);
        return;
    }
    // A press recorded on another button came to nothing when the pointer left it.
    const bool Pressed = PressedFlag && FHotButtonHT == Code;
    HWND Wnd = FForm->Handle();
    // Let go before the command, which may take the form away; a release is no press lost.
    if (std::exchange(FCaptionPressHeld, false) && GetCapture() == Wnd)
        ReleaseCapture();
    const TkSystemMenu* Rules = FSystemMenu;
    switch (Code) {
    case HTCLOSE:
        if (Pressed) {
            FButtons[sbClose].Look = 0;
            // The press is used up: a form that stays open must not hear the release that
            // follows a double click as a second close.
            PressedFlag = false;
            SendMessageA(Wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return;
    case HTMINBUTTON: {
        if (!Pressed) {
            SetHotButton(0, true);
            FSavedWndProc(Message);
            return;
        }
        // Released away from the button, the press comes to nothing; its look goes with it, or
        // the button would stay pressed, and the next hit test over it would not light it.
        if (!PtInRect(FButtons[sbMin].Bounds, ScreenToWindowPoint(Screen))) {
            SetHotButton(0, true);
            FSavedWndProc(Message);
            return;
        }
        SetHotButton(0, true);
        const bool MainForm = Application && FForm == Application->MainForm();
        if (SendSysCommand(MainForm || !FormIsIconic() ? SC_MINIMIZE : SC_RESTORE))
            FSkinData->BGChanged = true;
        return;
    }
    case HTMAXBUTTON: {
        const bool Zoomed = FForm->WindowState() == wsMaximized;
        if (!Rules || !(Rules->CanMaximize() || (Zoomed && Rules->CanRestore())))
            return;
        if (Pressed && IsMDIChild() && MDIFormProvider) {
            // The MDI parent's frame waits until the child has its new size.
            MDIFormProvider->FSkinData->BeginUpdate();
            MDIChildProvider = nullptr;
        }
        SetHotButton(0, true);
        if (!Pressed) {
            FSavedWndProc(Message);
            return;
        }
        if (Zoomed) {
            const TLifeFlag::TWatch Alive = LifeWatch();
            if (!IsMDIChild())
                FForm->SetWindowState(wsNormal);
            if (!Alive() || !SendSysCommand(SC_RESTORE))
                return;
            // The repaint runs the form's OnPaint, which may free the form and this provider.
            FForm->Repaint();
            if (!Alive())
                return;
        } else if (!SendSysCommand(SC_MAXIMIZE)) {
            return;
        }
        FSystemMenu->RefreshItems(false);
        return;
    }
    case HTHELP:
        if (!Pressed) {
            SetHotButton(0, true);
            return;
        }
        // The form's handling of the command may free it, and this provider with it.
        if (!SendSysCommand(SC_CONTEXTHELP))
            return;
        SetHotButton(0, true);
        if (FSystemMenu)
            FSystemMenu->RefreshItems(false);
        FForm->Perform(WM_NCPAINT, 0, 0);
        return;
    case HTMDICLOSE:
    case HTMDIRESTORE:
    case HTMDIMINIMIZE: {
        TForm* Child = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
        if (!Pressed || !Child) {
            if (Code != HTMDICLOSE)
                SetHotButton(0, true);
            return;
        }
        // The child's handlers of the command may free this form, and this provider with it
        // (the last document closes the program's window).
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (Code == HTMDICLOSE) {
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (Code == HTMDIRESTORE) {
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        } else {
            // The frame waits only while the child minimises: a skinned child lets it go
            // itself, but a plain child, or one that refuses, would leave it waiting.
            const TMDIParentHeld Held(MDIFormProvider);
            SendMessageA(Child->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        if (Alive())
            SetHotButton(0, true);
        return;
    }
    default: break;
    }
    const int Index = Code - TitleButtonHitBase;
    if (Index >= 0 && Index < FTitleButtons.Count()) {
        TkTitleButton* Button = FTitleButtons.Items(Index);
        // The handler may free the form, and this provider with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (Pressed && Button->OnMouseUp)
            Button->OnMouseUp(Button, mbLeft, TShiftState{}, Screen.X, Screen.Y);
        if (Alive())
            SetHotButton(0, true);
        return;
    }
    // A minimised MDI child offers its system menu where it was clicked.
    if (FormIsIconic()) {
        if (MDIFormProvider && Message.Msg == WM_NCLBUTTONUP)
            ShowSkinSystemMenu(Click.Pos().X, Click.Pos().Y);
        else
            FSavedWndProc(Message);
        return;
    }
    if (FResizeMode == rmBorder && Outline.Active && FForm->WindowState() != wsMaximized) {
        EndOutlineDrag();
        return;
    }
    FSavedWndProc(Message);
}

// An MDI child's menu opens under its caption's left end, while the MDI parent is
// skinned; any other form's under its icon.
void TkSkinProvider::ShowSystemMenuOfIcon()
{
    if (!IsMDIChild()) {
        ShowSkinSystemMenuBelowIcon();
        return;
    }
    if (!MDIFormProvider)
        return;
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    ShowSkinSystemMenu(Window.left, Window.top + TitleBarHeight());
}

void TkSkinProvider::ShowSkinSystemMenuBelowIcon()
{
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    ShowSkinSystemMenu(Window.left + FrameThicknessX(), Window.top + FullFrameY() + CaptionIconRect().Height());
}

void TkSkinProvider::SysCommand(TMessage& Message)
{
    const TWMSysCommand Sys{Message};
    const uintptr_t Command = Sys.CmdType() & 0xFFF0;
    if ((Sys.CmdType() & 0xFFFF) == 0xF012) {
        // A pending paint runs the form's OnPaint, which may free the form and this provider
        // with it: the move ends there.
        const TLifeFlag::TWatch Alive = LifeWatch();
        FForm->Repaint();
        if (!Alive())
            return;
    }
    // A move or size chosen from the system menu or by key is the system's own loop, with
    // rmBorder too: the outline follows a press on the frame only, and a capture taken here
    // would go to the system's loop at once.
    if (IsMDIChild()) {
        MDIChildSysCommand(Message);
        return;
    }
    // Alt+Space: the system has no menu of its own to open while the provider draws the
    // frame, an MDI parent's frame too.
    if (Command == SC_KEYMENU && Message.LParam == ' ' && FHasSysMenu && HasFrame()) {
        ShowSkinSystemMenuBelowIcon();
        return;
    }
    if (IsMDIParent()) {
        MDIParentSysCommand(Message);
        return;
    }
    if (!PassToForm(Message))
        return;
    HWND Wnd = FForm->Handle();
    switch (Command) {
    case SC_MINIMIZE:
        if (FSkinData->CacheBmp)
            FSkinData->CacheBmp->SetSize(0, 0);
        return;
    case SC_MAXIMIZE:
    case SC_RESTORE:
        // The maximise button's hot look goes with the old state.
        if (FSystemMenu && FSystemMenu->ShowsMaximize())
            FHotButtonHT = HTMAXBUTTON;
        SetHotButton(0, true);
        if (Command != SC_RESTORE || !FForm->HandleAllocated())
            return;
        FSkinData->BGChanged = true;
        if (!HasFrame())
            SetWindowRgn(Wnd, nullptr, TRUE);
        else
            RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return;
    default: return;
    }
}

// A double click on the caption maximises or restores, one on the icon closes; the system
// sees neither.
void TkSkinProvider::NcDoubleClick(TMessage& Message)
{
    if (!FDrawNonClientArea) {
        FSavedWndProc(Message);
        return;
    }
    if (Outline.Active)
        EndOutlineDrag();
    Message.Result = 0;
    const intptr_t Code = TWMNCHitMessage{Message}.HitTest();
    if (Code == HTSYSMENU) {
        FForm->Close();
        return;
    }
    // A quick second click on a title button is a press of its own, as a click on a push
    // button is; the system's buttons act once for a double click.
    if (const intptr_t Index = Code - TitleButtonHitBase; Index >= 0 && Index < FTitleButtons.Count()) {
        NcButtonDown(Message);
        return;
    }
    if (Code != HTCAPTION || !FSystemMenu)
        return;
    const bool CanSwitch = FSystemMenu->ShowsClose() && (FSystemMenu->CanMaximize() || FSystemMenu->CanRestore());
    if (!CanSwitch && !(!HasFrame() && FormIsIconic()))
        return;
    const bool Restore = FForm->WindowState() == wsMaximized || FormIsIconic();
    if (SendSysCommand(Restore ? SC_RESTORE : SC_MAXIMIZE))
        FSystemMenu->RefreshItems(false);
}

// The outline follows the pointer from its press, for a size as for a move: a start taken
// at the first move would leave the pointer's way to that move out of the size.
void TkSkinProvider::BeginOutlineDrag(int X, int Y, bool Moving, int DragHT)
{
    Outline.Owner = this;
    Outline.Active = true;
    Outline.Moving = Moving;
    Outline.DragHT = DragHT;
    Outline.FirstMove = true;
    Outline.Start = TPoint{X, Y};
    Outline.Desktop = GetDesktopWindow();
    Outline.DC = GetWindowDC(Outline.Desktop);
    Outline.SavedDC = SaveDC(Outline.DC);
    SetROP2(Outline.DC, R2_NOT);
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    Outline.R = TRect{Window.left, Window.top, Window.right, Window.bottom};
    Outline.MinWidth = FForm->Constraints()->MinWidth();
    Outline.MinHeight = FForm->Constraints()->MinHeight();
    DrawOutline();
}

// Drawn twice at one place, the inverted outline is gone again.
void TkSkinProvider::DrawOutline() const
{
    const TRect& R = Outline.R;
    const POINT Corners[] = {
        {R.Left, R.Top}, {R.Right - 1, R.Top}, {R.Right - 1, R.Bottom - 1}, {R.Left, R.Bottom - 1}, {R.Left, R.Top}};
    Polyline(Outline.DC, Corners, 5);
}

void TkSkinProvider::DragOutlineTo(int X, int Y)
{
    if (!Outline.Active)
        return;
    DrawOutline();
    if (Outline.Moving) {
        const int DX = X - Outline.Start.X;
        const int DY = Y - Outline.Start.Y;
        Outline.R = TRect{Outline.R.Left + DX, Outline.R.Top + DY, Outline.R.Right + DX, Outline.R.Bottom + DY};
        Outline.Start = TPoint{X, Y};
        Outline.FirstMove = false;
        DrawOutline();
        return;
    }
    Outline.FirstMove = false;
    RECT Window{};
    GetWindowRect(FForm->Handle(), &Window);
    const int DX = X - Outline.Start.X;
    const int DY = Y - Outline.Start.Y;
    const int HT = Outline.DragHT;
    TRect& R = Outline.R;
    // An edge moves only its own side: the top and bottom keep the width, the sides the height.
    if (SizesLeft(HT))
        R.Left = std::min<int>(Window.left + DX, R.Right - Outline.MinWidth);
    else if (HT != HTTOP && HT != HTBOTTOM)
        R.Right = std::max<int>(Window.right + DX, R.Left + Outline.MinWidth);
    if (SizesTop(HT))
        R.Top = std::min<int>(Window.top + DY, R.Bottom - Outline.MinHeight);
    else if (HT != HTLEFT && HT != HTRIGHT)
        R.Bottom = std::max<int>(Window.bottom + DY, R.Top + Outline.MinHeight);
    DrawOutline();
}

void TkSkinProvider::EndOutlineDrag()
{
    if (!Outline.Active)
        return;
    EraseOutline();
    // Let go once the outline is gone: the capture's loss would cancel it otherwise.
    ReleaseCapture();
    // A size that never moved is cancelled.
    if (!Outline.Moving && Outline.FirstMove)
        return;
    // The outline is drawn on the desktop; a child window (an MDI child) is placed in its
    // parent's client coordinates. Both corners are mapped together, so that the place comes
    // left edge first in a mirrored parent too, where it is counted from the right.
    HWND Wnd = FForm->Handle();
    RECT Place{Outline.R.Left, Outline.R.Top, Outline.R.Right, Outline.R.Bottom};
    if (GetWindowLongA(Wnd, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(nullptr, GetParent(Wnd), reinterpret_cast<POINT*>(&Place), 2);
    MoveWindow(Wnd, Place.left, Place.top, Outline.R.Width(), Outline.R.Height(), TRUE);
}

void TkSkinProvider::EraseOutline()
{
    Outline.Active = false;
    DrawOutline();
    RestoreDC(Outline.DC, Outline.SavedDC);
    ReleaseDC(Outline.Desktop, Outline.DC);
    Outline.DC = nullptr;
}

// The release will not come once the capture went elsewhere (another window took it, or
// the system cancelled the mode): the outline goes, and the window stays where it was.
void TkSkinProvider::CaptureLost(TMessage& Message)
{
    FSavedWndProc(Message);
    const bool Lost = TWMCaptureChanged{Message}.NewCapture() != FForm->Handle();
    if (Outline.Active && Lost)
        EraseOutline();
    // A caption button's press ends unpressed, and a later release acts on nothing.
    if (std::exchange(FCaptionPressHeld, false) && Lost)
        SetHotButton(0, true);
}

// A form that stops dragging outlines (its skin or its provider goes, or the mode is
// switched off) would never end its drag at the release: the outline goes, the window stays.
void TkSkinProvider::CancelOutline()
{
    if (!Outline.Active || Outline.Owner != this)
        return;
    EraseOutline();
    ReleaseCapture();
}

void TkSkinProvider::SetResizeMode(TkResizeMode Value)
{
    FResizeMode = Value;
    if (Value != rmBorder)
        CancelOutline();
}

bool TkSkinProvider::OutlineActive() const
{
    return Outline.Active;
}

TRect TkSkinProvider::OutlineRect() const
{
    return Outline.R;
}

// ---------------------------------------------------------------------------------------
// MDI

bool TkSkinProvider::IsMDIChild() const
{
    return FForm && FForm->FormStyle() == fsMDIChild;
}

bool TkSkinProvider::IsMDIParent() const
{
    return FForm && FForm->FormStyle() == fsMDIForm;
}

TCustomForm* TkSkinProvider::MDIParentForm() const
{
    if (!IsMDIChild() || !FForm->HandleAllocated() || !Screen)
        return nullptr;
    HWND Client = GetParent(FForm->Handle());
    for (int I = 0; Client && I < Screen->CustomFormCount(); ++I) {
        TCustomForm* Form = Screen->CustomForms(I);
        if (Form->FormStyle() == fsMDIForm && Form->ClientHandle() == Client)
            return Form;
    }
    return nullptr;
}

bool TkSkinProvider::HiddenBehindMaximisedChild() const
{
    TCustomForm* Parent = MDIParentForm();
    TForm* Active = Parent ? Parent->ActiveMDIChild() : nullptr;
    return Active && Active != FForm && Active->WindowState() == wsMaximized && MDIChildShown(Active);
}

void TkSkinProvider::ManageMDIClient(bool Value)
{
    if (!Value) {
        FMDIForm.reset();
        return;
    }
    if (FMDIForm)
        return;
    MDIFormProvider = this;
    FMDIForm.reset(New<TkMDIForm>(this));
    FMDIForm->ConnectToClient();
}

bool TkSkinProvider::MDIButtonsShown() const
{
    if (!MDIChildProvider || !IsMDIParent() || !FForm->Menu())
        return false;
    TForm* Active = FForm->ActiveMDIChild();
    return Active && Active->WindowState() == wsMaximized && Active->BorderIcons().Contains(biSystemMenu);
}

int TkSkinProvider::MDIButtonWidth() const
{
    return CellWidth(FButtons[sbMdiClose].ImageIdx, 16);
}

int TkSkinProvider::MDIButtonHeight() const
{
    return CellHeight(FButtons[sbMdiClose].ImageIdx, 16);
}

int TkSkinProvider::MDIButtonImage(int HT) const
{
    const TkCaptionBtnInfo& Info = HT == HTMDICLOSE     ? FButtons[sbMdiClose]
                                   : HT == HTMDIRESTORE ? FButtons[sbMdiRestore]
                                                        : FButtons[sbMdiMin];
    TForm* Child = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    if (HT != HTMDIRESTORE || !Child || Child->WindowState() != wsMaximized)
        return Info.ImageIdx;
    // A maximised child's restore look: GLOBALINFO's small one, else the form section's.
    const int Index = GlobalImage("SICONNORM");
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (Index >= 0 || !Manager)
        return Index;
    return Manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), "BICONNORM");
}

bool TkSkinProvider::MDIButtonEnabled(int HT) const
{
    const TkSystemMenu* Child = MDIChildProvider ? MDIChildProvider->FSystemMenu : nullptr;
    if (!Child || HT == HTMDICLOSE)
        return true;
    return HT == HTMDIRESTORE ? Child->CanRestore() : Child->CanMinimize();
}

void TkSkinProvider::PaintMDIButtons(TBitmap* Cache)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager || !Cache || !MDIButtonsShown())
        return;
    const int W = MDIButtonWidth();
    const int H = MDIButtonHeight();
    const int Top = HeaderHeight() - (MenuBarHeight() - H) / 2 - H - 1;
    const int Right = FForm->Width() - FrameThicknessX();
    const struct {
        int HT;
        int Left;
    } Buttons[] = {{HTMDIMINIMIZE, FormWidth() - FrameThicknessX() - 3 * W - 3},
                   {HTMDIRESTORE, Right - 2 * W - 2},
                   {HTMDICLOSE, Right - W - 1}};
    const TskCacheInfo Behind = MakeCacheInfo(Cache, 0, 0);
    for (const auto& Button : Buttons) {
        TkCaptionBtnInfo* Info = CaptionButton(Button.HT);
        const int Left = MenuLineX(Button.Left, W);
        Info->Bounds = TRect{Left, Top, Left + W, Top + H};
        const int Image = MDIButtonImage(Button.HT);
        if (Info->Look < 0 || !Manager->IsValidImgIndex(Image))
            continue;
        const int Mode = ButtonFaded(Info->Look, MDIButtonEnabled(Button.HT)) ? 0 : 1;
        PaintGlyphMask(Cache, TPoint{Info->Bounds.Left, Info->Bounds.Top}, Info->Look, Mode,
                       Manager->Images()[static_cast<size_t>(Image)], Behind);
    }
}

int TkSkinProvider::MenuLineX(int Left, int Width) const
{
    return FForm->HandleAllocated() && IsMirroredWindow(FForm->Handle()) ? FormWidth() - Left - Width : Left;
}

void TkSkinProvider::InvalidateNonClient()
{
    FSkinData->BGChanged = true;
    FTitleCacheStale = true;
    FMenuLineCount = -1;
    if (FForm && FForm->HandleAllocated())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

bool MDIChildShown(TForm* Child)
{
    return Child && Child->HandleAllocated() && (GetWindowLongPtrA(Child->Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
}

void RepaintMDIParent()
{
    TkSkinProvider* Provider = MDIFormProvider;
    if (!Provider || !Provider->FForm || !Provider->FForm->HandleAllocated())
        return;
    // The frame's paint runs the parent's OnPaint, and the MDI client's the OnPaint of a child
    // with a paint pending: either may free the parent form, and its provider with it.
    const TLifeFlag::TWatch Alive = Provider->LifeWatch();
    TkCommonData* Data = Provider->FSkinData.get();
    Data->BeginUpdate();
    if (Provider->FMDIForm)
        Provider->FMDIForm->RepaintFormFrame();
    if (!Alive())
        return;
    Data->BGChanged = true;
    Provider->FTitleCacheStale = true;
    Provider->FMenuLineCount = -1;
    Data->EndUpdate();
    if (HWND Client = Provider->FForm->ClientHandle())
        RedrawWindow(Client, nullptr, nullptr,
                     RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE);
    if (Alive())
        RedrawWindow(Provider->FForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TkSkinProvider::LockFormUpdate(bool WithMDI)
{
    FSkinData->BeginUpdate();
    SendMessageA(FForm->Handle(), WM_SETREDRAW, 0, 0);
    if (TkSkinProvider* Parent = WithMDI ? HeldMDIParent() : nullptr)
        Parent->LockFormUpdate(false);
}

void TkSkinProvider::UnlockFormUpdate(bool WithMDI)
{
    if (TkSkinProvider* Parent = WithMDI ? HeldMDIParent() : nullptr)
        Parent->UnlockFormUpdate(false);
    FSkinData->EndUpdate();
    // A child's handlers ran meanwhile: a form one of them hid stays hidden.
    RedrawAgain(FForm->Handle());
}

// The MDI parent held back along with this MDI child while it changes.
TkSkinProvider* TkSkinProvider::HeldMDIParent() const
{
    TkSkinProvider* Parent = MDIFormProvider;
    return IsMDIChild() && Parent && Parent != this && Parent->FForm->HandleAllocated() ? Parent : nullptr;
}

// WM_MDIACTIVATE and WM_MDIDESTROY: the MDI parent's caption and menu line follow the
// child that is active now. The child's handling and the parent's frame paint (its OnPaint,
// its menu line's items) run the caller's code, which may free this child: a freed child is
// never named the active one.
void TkSkinProvider::MDIChildChanged(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    FSavedWndProc(Message);
    if (!Alive())
        return;
    TkSkinProvider* Parent = MDIFormProvider;
    if (IsMDIChild() && FForm->WindowState() != wsMaximized && Parent && Parent != this && !IsDestroying(Parent) &&
        Parent->FForm->HandleAllocated()) {
        FMenusReady = false;
        Parent->FTitleCacheStale = true;
        Parent->FSkinData->BGChanged = true;
        Parent->FMenuLineCount = -1;
        SendMessageA(Parent->FForm->Handle(), WM_NCPAINT, 0, 0);
    }
    if (Alive())
        MDIChildProvider = this;
}

// A child window made or destroyed: the adapter takes a new one, every child hears that
// the skin's flags may have changed and the skinned scroll bars read their ranges again.
void TkSkinProvider::ParentNotified(TMessage& Message)
{
    const TWMParentNotify Notify{Message};
    const int Event = Notify.Event();
    const bool CreatedOrDestroyed = Notify.ChildCreatedOrDestroyed();
    FSavedWndProc(Message);
    // The MDI client is made after the form's own window.
    if (Event == WM_CREATE && FMDIForm)
        FMDIForm->ConnectToClient();
    if (!CreatedOrDestroyed || HasState(this, csLoading) || HasState(FForm, csLoading))
        return;
    if (Event == WM_CREATE && FAdapter && !AdaptControls())
        return;
    TMessage Flags{SM_SKINCMD, SkinCommandWParam(SMC_FLAGS), 1, 0};
    BroadcastToChildControls(FForm, Flags);
    if (FDrawNonClientArea && FScrollWnd)
        FScrollWnd->UpdateScrollInfo(true);
}

// A windowed control put on the form is taken by the adapter, and it and its children
// read the skin's flags. A control taken off is left alone.
void TkSkinProvider::ControlListChanged(TMessage& Message)
{
    FSavedWndProc(Message);
    const TCMControlListChange Change{Message};
    TControl* Control = Change.Control();
    if (!Control || !Change.Inserting())
        return;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
        if (FAdapter && FAdapter->IsAdaptable(Windowed))
            FAdapter->AddControl(Windowed);
        TMessage Flags{SM_SKINCMD, SkinCommandWParam(SMC_FLAGS), 1, 0};
        BroadcastToChildControls(Windowed, Flags);
    }
    Control->Perform(SM_SKINCMD, SkinCommandWParam(SMC_FLAGS), 1);
}

// A popup item of the main menu that came after the skin is hooked to the skinned painter
// before it is measured, so that it is measured as the skin draws it. The top items are
// the menu line's: it draws them into the window image itself.
void TkSkinProvider::MeasuringMenuItem(TMessage& Message)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const MEASUREITEMSTRUCT* Measure = TWMMeasureItem{Message}.MeasureItemStruct();
    if (!IsMDIChild() && FForm->Menu() && Manager && Manager->SkinableMenus() && Manager->SkinnedPopups() &&
        Measure && Measure->CtlType == ODT_MENU) {
        TMenuItem* Item = FForm->Menu()->FindItem(Measure->itemID, fkCommand);
        if (Item && !TkSkinableMenus::IsTopLineItem(Item))
            Manager->SkinableMenus()->HookItem(Item, true);
    }
    FSavedWndProc(Message);
}

// A hidden form lets its window image go; it is built anew when the form shows again.
void TkSkinProvider::VisibleChanged(TMessage& Message)
{
    // Shown, the form runs its OnShow and fades in: either may free it, and this provider.
    if (!PassToForm(Message))
        return;
    if (Message.WParam != 0) {
        if (FForm->Parent())
            RepaintChildrenAfterParent(FForm);
    } else if (!IsDestroying(FForm) && FSkinData->CacheBmp) {
        FSkinData->CacheBmp->SetSize(0, 0);
    }
}

// The pointer came back to the form: a skinned speed button it entered before still looks
// hot unless it is told that the pointer left.
void TkSkinProvider::MouseEntered(TMessage& Message)
{
    // The form's OnMouseEnter may free the form, and this provider with it.
    if (!PassToForm(Message))
        return;
    // A button's OnMouseLeave may free the form: nothing follows here either way.
    LeaveOtherHotSpeedButtons(FForm, TCMMouseEnter{Message}.Control());
}

void TkSkinProvider::ChildActivated(TMessage& Message)
{
    // The child's handling activates it, which runs its OnActivate; that may free it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    FSavedWndProc(Message);
    if (!Alive())
        return;
    RefreshMenuBar();
    TkSkinProvider* Parent = MDIFormProvider;
    if (!Parent || !Parent->FMDIForm)
        return;
    TForm* Active = Parent->FForm->ActiveMDIChild();
    if (Active && Active->WindowState() == wsMaximized)
        Parent->FMDIForm->RepaintFormFrame();
}

// The menu loop of an MDI parent whose active child is maximised: the system draws the
// child's buttons at their end of the menu line, so a cover shows the image there.
void TkSkinProvider::EnterMenuLoop(TMessage& Message)
{
    TForm* Active = IsMDIParent() ? FForm->ActiveMDIChild() : nullptr;
    if (!FInMenuLoop && Active && Active->WindowState() == wsMaximized) {
        FInMenuLoop = true;
        if (!MenuCoverForm) {
            MenuCoverForm = New<TForm>(Application);
            MenuCoverForm->SetVisible(false);
            MenuCoverForm->SetTag(-98);
            MenuCoverForm->SetName("skMDIIcons");
            MenuCoverForm->OnPaint = [this](TObject* Sender) { MenuCoverPaint(Sender); };
            MenuCoverForm->SetBorderStyle(bsNone);
            MenuCoverOwner = this;
        }
        SetWindowPos(MenuCoverForm->Handle(), nullptr, FForm->Left() + MenuLineX(FForm->Width() - 60, 60),
                     FForm->Top() + TitleBarHeight(), 60, ProviderMetric(SM_CYMENU) + 3,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    FSavedWndProc(Message);
}

void TkSkinProvider::MenuCoverPaint(TObject* Sender)
{
    auto* Cover = dynamic_cast<TCustomForm*>(Sender);
    TBitmap* Cache = FSkinData->CacheBmp.get();
    if (!Cover || !Cache)
        return;
    BitBlt(Cover->Canvas()->Handle(), 0, 0, 60, ProviderMetric(SM_CYMENU) + 3, Cache->Canvas()->Handle(),
           MenuLineX(FForm->Width() - 60, 60), TitleBarHeight(), SRCCOPY);
}

void TkSkinProvider::MDIParentSysCommand(TMessage& Message)
{
    FSavedWndProc(Message);
    const uintptr_t Command = TWMSysCommand{Message}.CmdType() & 0xFFF0;
    TkSkinProvider* Parent = MDIFormProvider;
    if (Parent && (Command == SC_MINIMIZE || Command == SC_MAXIMIZE || Command == SC_RESTORE))
        Parent->InvalidateNonClient();
}

// An MDI child's maximised buttons and caption live in its MDI parent's frame, which is
// held back while the child changes and repainted once after.
void TkSkinProvider::MDIChildSysCommand(TMessage& Message)
{
    const uintptr_t Command = TWMSysCommand{Message}.CmdType() & 0xFFF0;
    TkSkinProvider* Parent = MDIFormProvider;
    const bool Maximised = FForm->WindowState() == wsMaximized && Command != SC_MAXIMIZE;
    // The system never sees a menu key: the skin stands in for the menu. Alt+- asks for the
    // child's own, which a skinned child would otherwise never open from the keyboard; it
    // opens where a click on its icon opens it, with the parent's frame held and let go
    // first as for every command.
    if (Command == SC_KEYMENU) {
        {
            const TMDIParentHeld Held(Maximised ? Parent : nullptr);
        }
        if (Message.LParam == '-' && FHasSysMenu)
            ShowSystemMenuOfIcon();
        return;
    }
    // Not every command repaints the parent (a restore is dropped while a new child waits
    // to maximise itself, a close leaves a parent without MDI area alone).
    const TMDIParentHeld Held(Maximised ? Parent : nullptr);
    switch (Command) {
    case SC_CLOSE: MDIChildClose(Message, Parent, Maximised); return;
    case SC_MINIMIZE: MDIChildMinimize(Message, Maximised); return;
    case SC_MAXIMIZE: MDIChildMaximize(Message, Parent); return;
    case SC_RESTORE: MDIChildRestore(Message, Parent, Maximised); return;
    default: FSavedWndProc(Message); return;
    }
}

void TkSkinProvider::MDIChildClose(TMessage& Message, TkSkinProvider* Parent, bool Maximised)
{
    const bool Repaint = Parent && Parent->FMDIForm && Maximised;
    if (Repaint)
        RepaintMDIParent();
    if (Parent) {
        // The child's close handling may free the parent form (the last document closes the
        // program's window), and its provider with it.
        const TRestoreWhileAlive InMenuLoop(Parent->FInMenuLoop, true, Parent->LifeWatch());
        if (PassToForm(Message))
            SetHotButton(0, false);
    } else {
        FSavedWndProc(Message);
    }
    if (Repaint)
        RepaintMDIParent();
}

// The child's handling of a size command (its OnResize) may free it: the parent, held back
// with it, then draws again without it.
void TkSkinProvider::MDIChildMinimize(TMessage& Message, bool Maximised)
{
    if (!PassToForm(Message)) {
        RepaintMDIParent();
        return;
    }
    if (Maximised)
        RepaintMDIParent();
    RefreshSystemMenuItems();
    FTitleCache.reset();
    FSkinData->BGChanged = true;
    RepaintMDIParent();
}

void TkSkinProvider::MDIChildMaximize(TMessage& Message, const TkSkinProvider* Parent)
{
    HWND Wnd = FForm->Handle();
    MDIChildProvider = this;
    LockFormUpdate(true);
    TkSkinProvider* const HeldParent = HeldMDIParent();
    if (!PassToForm(Message)) {
        ReleaseFreedChildsParent(HeldParent);
        return;
    }
    UnlockFormUpdate(true);
    // Drawing was off while the child grew: nothing of it at its new place is on the screen yet.
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (Parent && Parent->FMDIForm)
        RepaintMDIParent();
    RefreshSystemMenuItems();
}

// A child restored from maximised takes its own frame and system menu style back; its
// maximised siblings are restored with it.
void TkSkinProvider::MDIChildRestore(TMessage& Message, const TkSkinProvider* Parent, bool Maximised)
{
    if (MDIChildMaxPending)
        return;
    HWND Wnd = FForm->Handle();
    LockFormUpdate(true);
    TkSkinProvider* const HeldParent = HeldMDIParent();
    // The child's handling (its OnResize) may free the parent form, and its provider with it:
    // its other children are left as they are then.
    const TLifeFlag::TWatch ParentAlive = (Parent ? Parent : this)->LifeWatch();
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!PassToForm(Message)) {
        ReleaseFreedChildsParent(HeldParent);
        return;
    }
    FSkinData->BGChanged = true;
    SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) & ~WS_SYSMENU);
    UnlockFormUpdate(true);
    RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    if (Parent && ParentAlive())
        RestoreSiblingMDIChildren(Parent->FForm);
    // A sibling's paint may have freed this child.
    if (!Alive())
        return;
    if (Maximised || FormIsIconic())
        RepaintMDIParent();
    RefreshSystemMenuItems();
}

// The MDI parent that was held back with a child its own handling freed draws again.
void TkSkinProvider::ReleaseFreedChildsParent(TkSkinProvider* Parent)
{
    if (Parent)
        Parent->UnlockFormUpdate(false);
    RepaintMDIParent();
}

// Every other child is painted whole, frame included: the restored child uncovered parts of
// them while the parent's drawing was held off, which marks nothing for painting, and a
// redraw of only what was already marked left them showing the maximised child's pixels.
// A sibling's paint runs its OnPaint, which may free this child or the parent form: the walk
// ends there. A sibling restored runs its OnResize, which may free that sibling: the walk goes
// on with the one that took its place.
void TkSkinProvider::RestoreSiblingMDIChildren(TCustomForm* ParentForm)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TLifeFlag::TWatch ParentAlive = ParentForm->LifeWatch();
    for (int I = 0; Alive() && ParentAlive() && I < ParentForm->MDIChildCount(); ++I) {
        TForm* Child = ParentForm->MDIChildren(I);
        if (Child == FForm)
            continue;
        if (Child->WindowState() == wsMaximized) {
            const TLifeFlag::TWatch ChildAlive = Child->LifeWatch();
            Child->SetWindowState(wsNormal);
            if (!ChildAlive()) {
                --I;
                continue;
            }
        }
        RedrawWindow(Child->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT | RDW_ALLCHILDREN);
    }
}

void TkSkinProvider::RefreshSystemMenuItems()
{
    if (FSystemMenu)
        FSystemMenu->RefreshItems(true);
}

// ---------------------------------------------------------------------------------------
// Messages of the skinned form

void TkSkinProvider::Created(TMessage& Message)
{
    FTitleCache.reset();
    TCustomForm* Parent = MDIParentForm();
    // The first skinned MDI child brings the skin to an MDI parent that has no provider:
    // the dialog skinning gives it one as it would to a form it sees activated.
    if (IsMDIChild() && Parent && !HoldsOtherProvider(Parent, this) && Parent->HandleAllocated())
        SkinActivatedWindow(Parent->Handle());
    TForm* Active = Parent ? Parent->ActiveMDIChild() : nullptr;
    MDIChildMaxPending = Active && Active->HandleAllocated() && IsZoomed(Active->Handle());
    // A new window brings the system menu its style gives it; what an earlier window had
    // tells nothing.
    FHasSysMenu = false;
    FSavedWndProc(Message);
    if (!IsMDIChild())
        AttachSkin();
}

// The system would draw its own caption while the window's state changes; with
// composition on, the window counts as invisible meanwhile.
void TkSkinProvider::Activated(TMessage& Message)
{
    if (!FForm->Showing()) {
        FSavedWndProc(Message);
        return;
    }
    HWND Wnd = FForm->Handle();
    // The activation gives the focus to the form's active control, whose OnEnter may free
    // the form, and this provider with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (DwmCompositionOn()) {
        CallMarkedInvisible(Wnd, [&] { FSavedWndProc(Message); });
    } else {
        FSavedWndProc(Message);
    }
    if (!Alive())
        return;
    if (!FScrollWnd && FDrawNonClientArea)
        SyncScrollSubclass();
    if (FForm->ControlState().Contains(csCreating))
        return;
    FMenuLineCount = -1;
    TkSkinProvider* Parent = MDIFormProvider;
    if (IsMDIChild() && Parent && Parent != this) {
        // A sibling's frame paint runs its OnPaint, which may free this child, the parent form
        // or another sibling: the activation ends with this child or the parent, and a freed
        // sibling is passed over.
        const TLifeFlag::TWatch ParentAlive = Parent->LifeWatch();
        std::vector<std::pair<TForm*, TLifeFlag::TWatch>> Siblings;
        for (TForm* Child : VisibleMDIChildren(Parent->FForm))
            if (Child != FForm)
                Siblings.emplace_back(Child, Child->LifeWatch());
        for (const auto& [Child, ChildAlive] : Siblings) {
            if (ChildAlive())
                SendMessageA(Child->Handle(), WM_NCPAINT, 0, 0);
            if (!Alive() || !ParentAlive())
                return;
        }
        Parent->FSkinData->BGChanged = true;
    }
    if (!HasState(FSkinData->GetSkinManager(), csDesigning) && !SetupMenus(FSkinData->Skinned()))
        return;
    if (FSystemMenu)
        FSystemMenu->RefreshItems(false);
    if (FForm->BorderStyle() == bsNone)
        RepaintChildrenAfterParent(FForm);
}

// The cover shows the old caption image while the system writes the new text.
void TkSkinProvider::TextChanging(TMessage& Message)
{
    if (!FForm->Showing() || FForm->ControlState().Contains(csCreating) || !FDrawNonClientArea) {
        FSavedWndProc(Message);
        return;
    }
    TkSkinProvider* Parent = MDIFormProvider;
    if (IsMDIChild() && FForm->WindowState() == wsMaximized && Parent && Parent != this) {
        // The system paints the parent's frame with the child's new text, which runs the
        // parent's OnPaint: a handler there may free the parent, and its cover with it.
        const TLifeFlag::TWatch ParentAlive = Parent->LifeWatch();
        Parent->FSkinData->BGChanged = true;
        Parent->ShowCoverForm(false);
        FSavedWndProc(Message);
        if (ParentAlive())
            Parent->HideCoverForm();
        return;
    }
    if (DwmCompositionOn()) {
        FSavedWndProc(Message);
        PaintNonClientNow();
        return;
    }
    FSkinData->BGChanged = true;
    ShowCoverForm(false);
    FSavedWndProc(Message);
    HideCoverForm();
    // The system may have drawn its whole frame, not only the caption the cover hid.
    SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

// The system draws its own caption with the new icon; the skinned one shows it instead.
void TkSkinProvider::IconChanged(TMessage& Message)
{
    FSavedWndProc(Message);
    if (!FDrawNonClientArea || !FForm->Showing())
        return;
    FSkinData->BGChanged = true;
    SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

// The caption is written in the form's font: a new one shows there at once, not only at
// the frame's next change. The form's own handling reaches its children's handlers, which
// may free the form and this provider with it.
void TkSkinProvider::FontChanged(TMessage& Message)
{
    if (!PassToForm(Message))
        return;
    if (FDrawNonClientArea && FForm->Showing())
        InvalidateNonClient();
}

void TkSkinProvider::ShowWindowMessage(TMessage& Message)
{
    if (!IsMDIChild()) {
        const TWMShowWindow Show{Message};
        HWND Wnd = FForm->Handle();
        if (Show.Show() && DwmCompositionOn() && !FormAnimationRunning &&
            !(GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_LAYERED)) {
            SetWindowLongA(Wnd, GWL_STYLE, GetWindowLongA(Wnd, GWL_STYLE) | WS_VISIBLE);
            RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
        }
        if (Show.Status() == SW_PARENTCLOSING)
            FShowKind = FormIsIconic() ? 2 : IsZoomed(Wnd) ? 3 : 1;
    }
    // Hidden or shown with its owner, the form is hidden or shown in the system's handling of
    // the message, which runs the form's handlers (its paint among them): one may free the
    // form, and this provider with it.
    if (!PassToForm(Message))
        return;
    if (IsMDIChild() && FForm->WindowState() == wsMaximized)
        InvalidateNonClient();
}

// The show animation: the form fades in from its finished image, its children held back
// until it is there.
void TkSkinProvider::ShowingChanged(TMessage& Message)
{
    // A new MDI child is activated while its window is made, before it is shown: it takes
    // the skin once shown instead. Answers whether this provider still lives.
    const auto TakeSkinOnceShown = [this] {
        return !(IsMDIChild() && !FSystemMenu && FForm->Showing()) || TakeSkinInMDIClient();
    };
    if (!(FSkinData->BGChanged && FForm->Showing() && FDrawNonClientArea)) {
        if (PassToForm(Message))
            TakeSkinOnceShown();
        return;
    }
    // The menus' OnChange, or a handler asked during the pass, may free the form, and this
    // provider with it.
    if (!SetupMenus(FSkinData->Skinned()) || (FAdapter && !AdaptControls()))
        return;
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const TskFormAnimation& Animation =
        LargeButtons() ? Manager->AnimEffects().FormShow : Manager->AnimEffects().DialogShow;
    FShowAnimating = !IsMDIChild() && !FForm->Parent() && Animation.Active;
    HWND Wnd = FForm->Handle();
    bool Layered = false;
    const auto RedrawChildren = [this](bool On, bool CoolBars) {
        for (int I = 0; I < FForm->ControlCount(); ++I) {
            auto* Child = dynamic_cast<TWinControl*>(FForm->Controls(I));
            if (Child && Child->Visible() && Child->HandleAllocated() && (CoolBars || !IsCoolBarClass(Child)))
                SendMessageA(Child->Handle(), WM_SETREDRAW, On ? 1 : 0, 0);
        }
    };
    if (FShowAnimating) {
        FSkinData->Updating = true;
        FormAnimationRunning = true;
        if (DwmCompositionOn()) {
            const LONG ExStyle = GetWindowLongA(Wnd, GWL_EXSTYLE);
            Layered = !(ExStyle & WS_EX_LAYERED);
            if (Layered) {
                SetWindowLongA(Wnd, GWL_EXSTYLE, ExStyle | WS_EX_LAYERED);
                SetLayeredWindowAttributes(Wnd, 0, 0, LWA_ALPHA);
            }
            UpdateFrameAreas();
            ApplyWindowRegion();
        }
        RedrawChildren(false, false);
    }
    // The form's OnShow, and the paint handlers of its controls at the repaints below, may
    // free the form and this provider with it, or raise.
    const TLifeFlag::TWatch Alive = LifeWatch();
    const bool Animating = FShowAnimating;
    // A show that ends before its fade holds nothing back: the controls of every form would
    // go on painting into an animation's image only, and this form's controls not at all.
    const auto EndHoldingBack = [&] {
        if (!Animating)
            return;
        FormAnimationRunning = false;
        if (Alive()) {
            if (Layered)
                SetWindowLongA(Wnd, GWL_EXSTYLE, GetWindowLongA(Wnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
            RedrawChildren(true, true);
            FShowAnimating = false;
            FSkinData->Updating = false;
            FSkinData->BGChanged = true;
            RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        PaintHeldBackWindows();
    };
    bool Lives = false;
    try {
        Lives = PassToForm(Message);
    } catch (...) {
        EndHoldingBack();
        throw;
    }
    if (!Lives) {
        EndHoldingBack();
        return;
    }
    if (!TakeSkinOnceShown()) {
        EndHoldingBack();
        return;
    }
    SyncScrollSubclass();
    if (FShowAnimating) {
        if (Layered)
            SetWindowLongA(Wnd, GWL_EXSTYLE, GetWindowLongA(Wnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        RedrawChildren(true, true);
        try {
            FadeInForm(FForm, Animation.Time);
        } catch (...) {
            EndHoldingBack();
            throw;
        }
        if (!Alive())
            return;
        UpdateFrameAreas();
        ApplyWindowRegion();
        FormAnimationRunning = false;
        // Cleared once the form is there: kept until the next show, it would keep the
        // frame from ever being painted again.
        FShowAnimating = false;
        // An image taken from what lies under the form is not erased first: the plain colour
        // would flash before it. The flags are $5A1, whose $20 is RDW_NOERASE (RDW_ERASENOW
        // would be $200): a show run with either erased as often and left the same screen,
        // and only RDW_NOERASE says what this redraw wants.
        RedrawWindow(Wnd, nullptr, nullptr,
                     RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE |
                         (FSkinData->ParentDependent() ? RDW_NOERASE : RDW_ERASE));
        if (!Alive())
            return;
    }
    if (IsMDIChild() && FForm->WindowState() == wsMaximized)
        InvalidateNonClient();
}
