#include "Components/skins/engine/kFrameAdapter.h"

#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kSkinSystem.h"
#include "Components/skins/engine/skScrollBars.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/core/LifeFlag.h"
#include "platform/stdctrls/Menus.h"

TkFrameAdapter::TkFrameAdapter(TComponent* AOwner) : TComponent(AOwner), FSkinData(New<TkCommonData>(this, true))
{
    if (FSkinData->SkinSection().empty() || FSkinData->SkinSection() == ClassName())
        FSkinData->SetSkinSection("GROUPBOX");
    FSkinData->ControlKind = ckFrameAdapter;
    FHandledFrame = dynamic_cast<TFrame*>(AOwner);
    if (!FHandledFrame) {
        ShowErrorBox("TkFrameAdapter adapter must be placed on the handled frame");
        return;
    }
    FSkinData->OwnerControl = FHandledFrame;
    FPrevWindowProc = FHandledFrame->WindowProc;
    FHandledFrame->WindowProc = [this](TMessage& Message) { NewWndProc(Message); };
}

TkFrameAdapter::~TkFrameAdapter()
{
    // The scroll subclass holds the adapter's procedure as the one it replaced.
    FreeAndNil(FScrollSubclass);
    // A frame that is being destroyed has already lost its WindowProc with its control
    // part (its owned components go last); only a frame that lives on gets it back.
    if (FHandledFrame && FPrevWindowProc && !IsDestroying(FHandledFrame))
        FHandledFrame->WindowProc = FPrevWindowProc;
    FHandledFrame = nullptr;
}

void TkFrameAdapter::AfterConstruction()
{
    inherited::AfterConstruction();
    if (FHandledFrame && QuerySkinCommand(FHandledFrame, SMC_ISSKINNED) != 0)
        FSkinData->UpdateIndexes();
}

void TkFrameAdapter::Loaded()
{
    inherited::Loaded();
    if (!FHandledFrame || QuerySkinCommand(FHandledFrame, SMC_ISSKINNED) == 0 || !FSkinData->GetSkinManager())
        return;
    FSkinData->UpdateIndexes();
    if (!SkinActive() || HasState(this, csDesigning))
        return;
    if (!SkinOwnedPopups())
        return;
    if (FSkinData->Skinned() && TakesThirdPartyControls())
        AddToAdapter(FHandledFrame);
}

void TkFrameAdapter::NewWndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && AnswerWhateverTheSkin(Message))
        return;
    if (IsDestroying(this) || IsDestroying(FHandledFrame) || !FSkinData->Skinned() || !SkinActive()) {
        CallPrevWindowProc(Message);
        return;
    }
    if (Message.Msg == SM_SKINCMD)
        HandleSkinnedCommand(Message);
    else
        HandleSkinnedMessage(Message);
}

// The skin commands the frame answers with or without a skin; true when the command is
// done, false when it goes on.
bool TkFrameAdapter::AnswerWhateverTheSkin(TMessage& Message)
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    const TSMSkinCmd Cmd{Message};
    const bool FromOwnManager = Cmd.Names(Manager);
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (!FromOwnManager)
            return false;
        BroadcastToChildren(Message);
        CommonWndProc(Message, FSkinData.get());
        if (Manager)
            SkinOwnedPopups();
        return true;
    case SMC_REMOVESKIN:
        if (!FromOwnManager)
            return false;
        FreeAndNil(FScrollSubclass);
        CommonWndProc(Message, FSkinData.get());
        BroadcastToChildren(Message);
        // Only the frame is recomputed: it keeps its place among its siblings and the focus.
        if (FHandledFrame->HandleAllocated())
            SetWindowPos(FHandledFrame->Handle(), nullptr, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        RedrawFrame(RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        return true;
    case SMC_REFRESH:
        if (!FromOwnManager)
            return false;
        CommonWndProc(Message, FSkinData.get());
        FSkinData->UpdateIndexes();
        if (Manager) {
            // A skinned child repaints as it hears the refresh, and the redraw runs the
            // children's paint code: either may free the form, and the frame and this
            // adapter with it.
            const TLifeFlag::TWatch Alive = LifeWatch();
            BroadcastToChildren(Message);
            if (!Alive())
                return true;
            RedrawFrame(RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            if (Alive())
                UpdateScrollSubclass();
        }
        return true;
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_STOPFADING: BroadcastToChildren(Message); return false;
    case SMC_GETSKININDEX: Message.Result = FSkinData->SkinIndex + 1; return true;
    case SMC_GETBG:
        if (auto* Info = Cmd.Lent<TskBackgroundInfo>())
            (void)FSkinData->FillBgInfo(*Info, 0, nullptr);
        return true;
    case SMC_BEFORESCROLL:
        if (ScrollingNeedsRedrawLock() && FHandledFrame->HandleAllocated())
            SendMessageA(FHandledFrame->Handle(), WM_SETREDRAW, 0, 0);
        return false;
    case SMC_AFTERSCROLL:
        if (ScrollingNeedsRedrawLock() && FHandledFrame->HandleAllocated()) {
            SendMessageA(FHandledFrame->Handle(), WM_SETREDRAW, 1, 0);
            // As at a refresh: a child's paint may free the form, and the frame and this
            // adapter with it; the command ends there.
            const TLifeFlag::TWatch Alive = LifeWatch();
            RedrawFrame(RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            if (!Alive())
                return true;
        }
        return false;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    default: return false;
    }
}

bool TkFrameAdapter::SkinActive() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    return Manager && Manager->SkinData()->Active;
}

void TkFrameAdapter::HandleSkinnedCommand(TMessage& Message)
{
    TkCommonData& Data = *FSkinData;
    const TSMSkinCmd Cmd{Message};
    switch (Cmd.Command()) {
    case SMC_PARENTPAINTED: {
        // A window being made again, or going, paints once it is whole; the frame waits on.
        const TControlState State = FHandledFrame->ControlState();
        const bool WindowChanging = State.Contains(csRecreating) || State.Contains(csDestroyingHandle);
        if (Data.Updating && !WindowChanging && !FHandledFrame->AlignDisabled()) {
            Data.Updating = false;
            RedrawFrame(RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        return;
    }
    case SMC_SETUPDATING:
        Data.Updating = Cmd.Low() == 1;
        for (int I = 0; I < FHandledFrame->ControlCount(); ++I)
            FHandledFrame->Controls(I)->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
    case SMC_GETUPDATING: Message.Result = (Data.SkinStateFlags & ssSimpleBg) == 0 && Data.Updating ? 1 : 0; return;
    case SMC_INVALIDATEIFTRANSPARENT:
        if (Data.IsTransparent())
            Data.BGChanged = true;
        return;
    case SMC_HASCOMPLEXBG: {
        const TkGeneralData& Section = Data.GetSkinManager()->Sections()[static_cast<size_t>(Data.SkinIndex)];
        bool Complex = Section.GradientPercent + Section.ImagePercent > 0 || Data.PositionDependent();
        Message.Result = Complex ? 1 : 0;
        return;
    }
    case SMC_GETBGCOLOR:
        // A frame whose image depends on its parent has no plain colour to offer.
        if (Data.ParentDependent())
            Message.Result = TransparentColor;
        else
            HandleSkinCommand(Message, &Data);
        return;
    default: CommonWndProc(Message, &Data); return;
    }
}

void TkFrameAdapter::HandleSkinnedMessage(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOVE:
    case WM_SIZE: MovedOrSized(Message); return;
    case WM_PARENTNOTIFY: ChildNotified(Message); return;
    case WM_PAINT: PaintMessage(Message); return;
    case WM_ERASEBKGND: EraseBackground(Message); return;
    case WM_NCPAINT: NcPaint(Message); return;
    case WM_PRINT: PrintFrame(Message); return;
    case CM_VISIBLECHANGED: VisibleChanged(Message); return;
    case CM_MOUSEENTER: MouseEntered(Message); return;
    case CM_SHOWINGCHANGED: ShowingChanged(Message); return;
    default: CallPrevWindowProc(Message); return;
    }
}

void TkFrameAdapter::MovedOrSized(TMessage& Message)
{
    TkCommonData& Data = *FSkinData;
    Data.BGChanged = Data.BGChanged || Message.Msg == WM_SIZE || Data.PositionDependent();
    if (Data.BGChanged) {
        TMessage Invalidate{SM_SKINCMD, SkinCommandWParam(SMC_INVALIDATECACHE, 1), 0, 0};
        FHandledFrame->Broadcast(Invalidate);
    }
    if (Message.Msg == WM_SIZE && FHandledFrame->HandleAllocated())
        InvalidateRect(FHandledFrame->Handle(), nullptr, TRUE);
    CallPrevWindowProc(Message);
}

void TkFrameAdapter::ChildNotified(TMessage& Message)
{
    const TWMParentNotify Notify{Message};
    const uint16_t Event = Notify.Event();
    const bool CreatedOrDestroyed = Notify.ChildCreatedOrDestroyed();
    CallPrevWindowProc(Message);
    if (!CreatedOrDestroyed || HasState(this, csLoading) || FHandledFrame->ControlState().Contains(csCreating))
        return;
    if (FScrollSubclass)
        FScrollSubclass->UpdateScrollInfo(false);
    if (Event == WM_CREATE && TakesThirdPartyControls())
        AddToAdapter(FHandledFrame);
}

void TkFrameAdapter::PaintMessage(TMessage& Message)
{
    if (HasState(FHandledFrame, csDesigning) || !FHandledFrame->Parent() || IsDestroying(this)) {
        CallPrevWindowProc(Message);
        return;
    }
    PaintFrame(TWMPaint{Message}.DC());
    Message.Result = 0;
}

void TkFrameAdapter::EraseBackground(TMessage& Message)
{
    if (HasState(FHandledFrame, csDesigning) || !FHandledFrame->Showing()) {
        CallPrevWindowProc(Message);
        return;
    }
    Message.Result = 0;
    if (FormAnimationRunning) {
        NoteHeldBackPaint(FHandledFrame->Handle());
        return;
    }
    TkCommonData& Data = *FSkinData;
    Data.Updating = Data.IsUpdating();
    Message.Result = 1;
    // A stale image of a parent-dependent frame is built at WM_PAINT instead.
    if (!Data.Updating && (!Data.ParentDependent() || !Data.BGChanged))
        PaintBg(TWMEraseBkgnd{Message}.DC());
}

// The frame has no non-client area of its own to paint while skinned.
void TkFrameAdapter::NcPaint(TMessage& Message)
{
    if (HasState(FHandledFrame, csDesigning)) {
        CallPrevWindowProc(Message);
        return;
    }
    FSkinData->Updating = FSkinData->IsUpdating();
    Message.Result = 0;
}

void TkFrameAdapter::PrintFrame(TMessage& Message)
{
    FSkinData->Updating = false;
    if (!ControlIsReady(FHandledFrame))
        return;
    const TWMPrint Print{Message};
    HDC DC = Print.DC();
    // The picture is laid out as the screen shows the frame: mirrored on a mirrored form. A
    // print with the frame's non-client part starts at the window's corner and is as large
    // as the window; the background is painted from there in either case.
    RECT Area{};
    if (Print.Has(PRF_NONCLIENT))
        Area = RECT{0, 0, FHandledFrame->Width(), FHandledFrame->Height()};
    else
        GetClientRect(FHandledFrame->Handle(), &Area);
    bool Lives = true;
    if (PaintsInto(DC))
        DrawLaidOutAsWindowWhile(FHandledFrame->Handle(), DC, Area.right, Area.bottom, [this, &Lives](HDC Laid) {
            Lives = PaintLook(Laid);
            return Lives;
        });
    if (!Lives)
        return;
    if (FScrollSubclass)
        FScrollSubclass->PrintScrollBars(FHandledFrame->Handle(), DC);
}

void TkFrameAdapter::VisibleChanged(TMessage& Message)
{
    FSkinData->BGChanged = true;
    CallPrevWindowProc(Message);
    SendSkinCommand(FHandledFrame, SMC_REFRESH, reinterpret_cast<intptr_t>(FSkinData->GetSkinManager()));
}

void TkFrameAdapter::MouseEntered(TMessage& Message)
{
    if (HasState(this, csDesigning))
        return;
    CallPrevWindowProc(Message);
    if (!LeaveOtherHotSpeedButtons(FHandledFrame, TCMMouseEnter{Message}.Control()))
        return;
    if (DefaultSkinManager && FHandledFrame->HandleAllocated())
        DefaultSkinManager->SetActiveControl(FHandledFrame->Handle());
}

void TkFrameAdapter::ShowingChanged(TMessage& Message)
{
    CallPrevWindowProc(Message);
    UpdateScrollSubclass();
    if (TakesThirdPartyControls())
        AddToAdapter(FHandledFrame);
}

void TkFrameAdapter::PaintFrame(HDC GivenDC)
{
    TkCommonData& Data = *FSkinData;
    HWND Wnd = FHandledFrame->Handle();
    if (!IsDestroying(FHandledFrame) && FHandledFrame->Parent() && !Data.ParentDependent())
        InvalidateRect(Wnd, nullptr, TRUE);
    // The erase that the paint's start sends may run a graphic child's OnPaint, which may free
    // the frame and this adapter with it; the paint ends on the saved window.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TPaintSession Session(Wnd);
    // Laid out as the window: mirrored on a mirrored form (see PaintSimpleBg).
    TOwnDC Own(Wnd, GivenDC == nullptr, TOwnDCKind::Client, TOwnDCLayout::AsWindow);
    HDC DC = GivenDC ? GivenDC : Own.DC();
    TSavedDC State(DC);
    if (!Alive() || !Data.ParentDependent())
        return;
    Data.Updating = Data.IsUpdating();
    if (!Data.Updating)
        PaintBg(DC);
}

bool TkFrameAdapter::PaintBg(HDC DC)
{
    if (!PaintsInto(DC)) {
        if (DC)
            NoteHeldBackPaint(FHandledFrame->Handle());
        return true;
    }
    return PaintLook(DC);
}

// While a form's animation runs, only its picture is painted.
bool TkFrameAdapter::PaintsInto(HDC DC) const
{
    return DC && (!FormAnimationRunning || DC == FormAnimationDC);
}

bool TkFrameAdapter::PaintLook(HDC DC)
{
    if (FSkinData->ParentDependent())
        return PaintComplexBg(DC);
    return PaintSimpleBg(DC);
}

// The cached image of the section's item over the parent, without the windowed children;
// children that waited for the parent paint now.
bool TkFrameAdapter::PaintComplexBg(HDC DC)
{
    TkCommonData& Data = *FSkinData;
    {
        TSavedDC State(DC);
        Data.Updating = Data.IsUpdating();
        if (Data.Updating)
            return true;
        Data.BGChanged = Data.BGChanged || Data.PartlyPainted;
        Data.PartlyPainted = Data.PositionDependent() && FHandledFrame->Parent() && ReachesOutsideParent();
        if (Data.BGChanged && !Data.KeepCache && !PrepareCache())
            return false;
        const TRect Whole = Rect(0, 0, FHandledFrame->Width(), FHandledFrame->Height());
        CopyCacheExcludingChildren(FHandledFrame, &Data, Whole, 0, 0, false, DC, Whole);
    }
    if (!PaintGraphicChildren(DC, FHandledFrame, TPoint{0, 0}))
        return false;
    RepaintChildrenAfterParent(FHandledFrame);
    return true;
}

// The section's colour inside its border. The border goes through the cached image, which
// is let go again afterwards: a plain frame keeps no image.
bool TkFrameAdapter::PaintSimpleBg(HDC GivenDC)
{
    TkCommonData& Data = *FSkinData;
    Data.Updating = false;
    const int Border = Data.MaxBorderWidth();
    const TRect Whole = Rect(0, 0, FHandledFrame->Width(), FHandledFrame->Height());
    HWND Wnd = FHandledFrame->Handle();
    // A DC of the frame's window is exchanged for one of the whole window; a DC that
    // prints the frame elsewhere is kept, or the picture would show no background. The
    // window's own DC keeps its layout: a mirrored frame shows its look mirrored, as its
    // prints and every other skinned control do.
    TOwnDC Own(Wnd, GivenDC != FormAnimationDC && WindowFromDC(GivenDC) == Wnd, TOwnDCKind::Client,
               TOwnDCLayout::AsWindow);
    HDC DC = Own.DC() ? Own.DC() : GivenDC;
    {
        TSavedDC State(DC);
        ExcludeGraphicChildren(DC, FHandledFrame, 0, 0);
        if (Border > 0) {
            if (!Data.CacheBmp)
                Data.CacheBmp.reset(CreateBmp24(Whole.Width(), Whole.Height()));
            TRect Inner;
            if (!PaintControlBorder(DC, Whole, Border, &Data, 0, Inner))
                return false;
        }
        FillDC(DC, Whole, Data.GetBgColor(0, Wnd));
    }
    if (Border > 0)
        BitBltBorderStrips(DC, 0, 0, Whole.Width(), Whole.Height(), Data.CacheBmp->Canvas()->Handle(), 0, 0, Border);
    if (!PaintGraphicChildren(DC, FHandledFrame, TPoint{0, 0}))
        return false;
    Data.CacheBmp.reset();
    return true;
}

bool TkFrameAdapter::PrepareCache()
{
    TkCommonData& Data = *FSkinData;
    if (Data.ParentDependent()) {
        // Made the frame's size.
        Data.InitCacheBmp();
        TBitmap* Cache = Data.CacheBmp.get();
        Cache->Canvas()->SetFont(FHandledFrame->Font());
        TskCacheInfo Parent;
        if (!Data.GetParentCacheInfo(Parent))
            return false;
        PaintControlItem(&Data, Parent, true, 0, Rect(0, 0, FHandledFrame->Width(), FHandledFrame->Height()),
                         TPoint{FHandledFrame->Left(), FHandledFrame->Top()}, Cache, true);
    }
    Data.BGChanged = false;
    return true;
}

// A corner of the frame lies beyond its parent's client area, so only part of it shows.
bool TkFrameAdapter::ReachesOutsideParent() const
{
    const TRect Client = FHandledFrame->Parent()->ClientRect();
    const TControl& F = *FHandledFrame;
    return !PtInRect(Client, TPoint{F.Left() + 1, F.Top() + 1}) ||
           !PtInRect(Client, TPoint{F.Left() + F.Width() - 1, F.Top() + F.Height() - 1});
}

// The popup menus the frame owns are drawn by the skin's menu painter while popups are
// skinned. Each popup's OnChange hears of its new drawing: a handler there may free another
// popup, the manager, or the frame (its form) with this adapter. The walk goes over the
// popups as they were, passes those that went, and ends with the manager or the frame.
bool TkFrameAdapter::SkinOwnedPopups()
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager || !Manager->SkinnedPopups() || !Manager->SkinableMenus())
        return true;
    std::vector<std::pair<TPopupMenu*, TLifeFlag::TWatch>> Popups;
    for (int I = 0; I < FHandledFrame->ComponentCount(); ++I)
        if (auto* Popup = dynamic_cast<TPopupMenu*>(FHandledFrame->Components(I)))
            Popups.emplace_back(Popup, Popup->LifeWatch());
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TLifeFlag::TWatch ManagerAlive = Manager->LifeWatch();
    for (const auto& [Popup, PopupAlive] : Popups) {
        if (!Alive() || !ManagerAlive())
            break;
        if (PopupAlive())
            Manager->SkinableMenus()->InitMenu(Popup, true);
    }
    return Alive();
}

void TkFrameAdapter::CallPrevWindowProc(TMessage& Message)
{
    if (FPrevWindowProc)
        FPrevWindowProc(Message);
}

void TkFrameAdapter::BroadcastToChildren(TMessage& Message)
{
    BroadcastToChildControls(FHandledFrame, Message);
}

void TkFrameAdapter::RedrawFrame(UINT Flags)
{
    if (FHandledFrame->HandleAllocated())
        RedrawWindow(FHandledFrame->Handle(), nullptr, nullptr, Flags);
}

// Scrolling a frame whose background is not a plain fill would smear it: redraw is
// switched off while the children move and the whole frame repaints afterwards.
bool TkFrameAdapter::ScrollingNeedsRedrawLock()
{
    return QuerySkinCommand(FHandledFrame, SMC_HASCOMPLEXBG) != 0 || FSkinData->PositionDependent();
}

bool TkFrameAdapter::TakesThirdPartyControls() const
{
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    return Manager && Manager->SkinningRules().Contains(srThirdParty);
}

// An AutoScroll frame shows skinned scroll bars while skinned.
void TkFrameAdapter::UpdateScrollSubclass()
{
    if (FHandledFrame->AutoScroll())
        UpdateScrollWnd(FSkinData.get(), FScrollSubclass);
}
