/*
 * Skins a TFrame by splicing into its message chain: the adapter must be owned by the frame, saves
 * the frame's WindowProc and puts NewWndProc in its place. Each message first meets
 * AnswerWhateverTheSkin, which handles skin commands that apply with or without a skin, such as a
 * new or removed skin, a refresh, scroll locking and background requests. While the adapter or
 * frame is being destroyed, or no active skin applies, everything else goes straight to the saved
 * procedure. Otherwise skin commands go to HandleSkinnedCommand and other messages to
 * HandleSkinnedMessage, which mostly chains on after updating background state. FScrollSubclass
 * holds the skinned scroll bars of an AutoScroll frame; UpdateScrollSubclass manages it, and
 * removing the skin or destroying the adapter frees it.
 */
#include "Components/skins/kFrameAdapter.h"

#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"
#include "Components/skins/kSkinManager.h"
#include "Components/skins/skScrollBars.h"
#include "platform/Application.h"
#include "platform/DialogService.h"

TkFrameAdapter::TkFrameAdapter(TComponent* AOwner) : TComponent(AOwner), FSkinData(New<TkCommonData>(this, true))
{
    // An unset section, or one equal to the class name, falls back to "GROUPBOX", so the frame is
    // drawn like a group box unless a section was chosen.
    if (FSkinData->SkinSection().empty() || FSkinData->SkinSection() == ClassName())
        FSkinData->SetSkinSection("GROUPBOX");
    FSkinData->ControlKind = ckFrameAdapter;
    // When the owner is not a TFrame, an error box is shown and the constructor stops.
    // FHandledFrame stays null and NewWndProc is never installed, so the entry points below check
    // FHandledFrame first.
    FHandledFrame = dynamic_cast<TFrame*>(AOwner);
    if (!FHandledFrame) {
        DialogService().MessageBox("TkFrameAdapter adapter must be placed on the handled frame", "Error",
                                   MB_OK | MB_ICONERROR);
        return;
    }
    FSkinData->OwnerControl = FHandledFrame;
    // The old procedure must be saved before the frame's own is replaced, so that
    // CallPrevWindowProc still reaches the frame's own handling. The lambda captures this, so the
    // destructor has to put the old procedure back.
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
    // QuerySkinCommand answers 0 for a frame without a window, so indexes are updated here only
    // when the frame's window already exists and answers SMC_ISSKINNED (the adapter itself answers
    // 1).
    if (FHandledFrame && QuerySkinCommand(FHandledFrame, SMC_ISSKINNED) != 0)
        FSkinData->UpdateIndexes();
}

void TkFrameAdapter::Loaded()
{
    inherited::Loaded();
    // Indexes are updated even when the skin is inactive or the form is being designed. Offering
    // the frame to the form's adapter happens only at run time, with an active skin, skinned data
    // and the srThirdParty rule.
    if (!FHandledFrame || QuerySkinCommand(FHandledFrame, SMC_ISSKINNED) == 0 || !FSkinData->GetSkinManager())
        return;
    FSkinData->UpdateIndexes();
    if (!SkinActive() || HasState(this, csDesigning))
        return;
    if (FSkinData->Skinned() && TakesThirdPartyControls())
        AddToAdapter(FHandledFrame);
}

void TkFrameAdapter::NewWndProc(TMessage& Message)
{
    // AnswerWhateverTheSkin runs before the destroying and skinned checks, so the commands it
    // handles are answered in any state. When it returns false, the command continues down the
    // normal path.
    if (Message.Msg == SM_SKINCMD && AnswerWhateverTheSkin(Message))
        return;
    // In these states the frame behaves as if no adapter were there.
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
    // LParam carries the sending manager. SETNEWSKIN, REMOVESKIN and REFRESH from any other
    // manager return false and take the normal path. With no manager, an LParam of 0 also counts
    // as own.
    bool FromOwnManager = Message.LParam == reinterpret_cast<intptr_t>(Manager);
    switch (SkinCommandOf(Message.WParam)) {
    case SMC_SETNEWSKIN:
        if (!FromOwnManager)
            return false;
        // A new skin reaches the children before the frame's own data; on removal, the order is
        // the reverse.
        BroadcastToChildren(Message);
        CommonWndProc(Message, FSkinData.get());
        return true;
    case SMC_REMOVESKIN:
        if (!FromOwnManager)
            return false;
        // SWP_FRAMECHANGED makes Windows recompute the non-client area without moving, sizing or
        // activating the frame; the redraw then repaints frame, client and children.
        FreeAndNil(FScrollSubclass);
        CommonWndProc(Message, FSkinData.get());
        BroadcastToChildren(Message);
        if (FHandledFrame->HandleAllocated())
            SetWindowPos(FHandledFrame->Handle(), nullptr, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        RedrawFrame(RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        return true;
    case SMC_REFRESH:
        if (!FromOwnManager)
            return false;
        CommonWndProc(Message, FSkinData.get());
        // Indexes are read again after the common handling. Children, repaint and scroll bars are
        // only touched when there is a manager.
        FSkinData->UpdateIndexes();
        if (Manager) {
            BroadcastToChildren(Message);
            RedrawFrame(RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            UpdateScrollSubclass();
        }
        return true;
    // Answered 1 whenever the adapter is in the chain, skinned or not.
    case SMC_ISSKINNED: Message.Result = 1; return true;
    // Children are told, and false lets the frame's own path see the command too.
    case SMC_STOPFADING: BroadcastToChildren(Message); return false;
    // The index is sent shifted by one: SkinIndex -1 is answered as 0, and index 4 as 5.
    case SMC_GETSKININDEX: Message.Result = FSkinData->SkinIndex + 1; return true;
    case SMC_GETBG:
        // The record is filled only when LParam is an SMC_GETBG record lent by the sender (see
        // SendGetBg). Either way the command ends here with Result untouched.
        if (IsLentRecord(SMC_GETBG, Message.LParam))
            FSkinData->FillBgInfo(*reinterpret_cast<TskBackgroundInfo*>(Message.LParam), 0, nullptr);
        return true;
    case SMC_BEFORESCROLL:
        // SMC_BEFORESCROLL and SMC_AFTERSCROLL pair up: redraw goes off before the scroll and back
        // on afterwards, followed by a full repaint. Both return false, so the command also
        // continues.
        if (ScrollingNeedsRedrawLock() && FHandledFrame->HandleAllocated())
            SendMessageA(FHandledFrame->Handle(), WM_SETREDRAW, 0, 0);
        return false;
    case SMC_AFTERSCROLL:
        if (ScrollingNeedsRedrawLock() && FHandledFrame->HandleAllocated()) {
            SendMessageA(FHandledFrame->Handle(), WM_SETREDRAW, 1, 0);
            RedrawFrame(RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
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
    switch (SkinCommandOf(Message.WParam)) {
    case SMC_PARENTPAINTED: {
        TControlState State = FHandledFrame->ControlState();
        // This ends the updating state that SMC_SETUPDATING set. While the handle is being
        // destroyed or alignment is disabled, Updating stays true until a later SMC_PARENTPAINTED
        // arrives.
        if (Data.Updating && !State.Contains(csDestroyingHandle) && !FHandledFrame->AlignDisabled()) {
            Data.Updating = false;
            RedrawFrame(RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        return;
    }
    case SMC_SETUPDATING:
        // Only a low word of exactly 1 sets Updating; any other value clears it. The unchanged
        // message is then performed on every child control.
        Data.Updating = SkinCommandLow(Message.WParam) == 1;
        for (int I = 0; I < FHandledFrame->ControlCount(); ++I)
            FHandledFrame->Controls(I)->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
    // Answers 1 only while updating and when the ssSimpleBg flag is absent.
    case SMC_GETUPDATING: Message.Result = (Data.SkinStateFlags & ssSimpleBg) == 0 && Data.Updating ? 1 : 0; return;
    case SMC_INVALIDATEIFTRANSPARENT:
        if (Data.IsTransparent())
            Data.BGChanged = true;
        return;
    case SMC_HASCOMPLEXBG: {
        const TkGeneralData& Section = Data.GetSkinManager()->Sections()[static_cast<size_t>(Data.SkinIndex)];
        // Gradient 0 and image 30 give 30 > 0, so the answer is 1. A section with neither still
        // answers 1 when the background depends on position.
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

// Painting messages go on to the frame, which paints its own look.
void TkFrameAdapter::HandleSkinnedMessage(TMessage& Message)
{
    TkCommonData& Data = *FSkinData;
    switch (Message.Msg) {
    case WM_MOVE:
    case WM_SIZE: {
        // BGChanged is sticky: once true, it stays true here. WM_SIZE always sets it, but WM_MOVE
        // does so only for a position-dependent background. The whole child tree is then told to
        // invalidate its caches (low word 1).
        Data.BGChanged = Data.BGChanged || Message.Msg == WM_SIZE || Data.PositionDependent();
        if (Data.BGChanged) {
            TMessage Invalidate{SM_SKINCMD, SkinCommandWParam(SMC_INVALIDATECACHE, 1), 0, 0};
            FHandledFrame->Broadcast(Invalidate);
        }
        // After a resize the whole client area is invalidated with erase, before the frame's own
        // handling.
        if (Message.Msg == WM_SIZE && FHandledFrame->HandleAllocated())
            InvalidateRect(FHandledFrame->Handle(), nullptr, TRUE);
        CallPrevWindowProc(Message);
        return;
    }
    case WM_PARENTNOTIFY: {
        uint16_t Event = LOWORD(Message.WParam);
        // The frame handles the notification first. Scroll info and adapter offers follow only for
        // a child window created or destroyed after loading and after the frame's own creation.
        CallPrevWindowProc(Message);
        if ((Event != WM_CREATE && Event != WM_DESTROY) || HasState(this, csLoading) ||
            FHandledFrame->ControlState().Contains(csCreating))
            return;
        if (FScrollSubclass)
            FScrollSubclass->UpdateScrollInfo(false);
        if (Event == WM_CREATE && TakesThirdPartyControls())
            AddToAdapter(FHandledFrame);
        return;
    }
    case WM_PRINT:
        CallPrevWindowProc(Message);
        // The skinned scroll bars are painted onto the print DC after the frame has printed
        // itself, and only when the frame is ready.
        if (FScrollSubclass && ControlIsReady(FHandledFrame))
            FScrollSubclass->PaintScrollBars(FHandledFrame->Handle(), reinterpret_cast<HDC>(Message.WParam));
        return;
    case CM_VISIBLECHANGED:
        Data.BGChanged = true;
        CallPrevWindowProc(Message);
        // The refresh carries the adapter's own manager, so it returns through NewWndProc and
        // takes the own-manager SMC_REFRESH branch.
        SendSkinCommand(FHandledFrame, SMC_REFRESH, reinterpret_cast<intptr_t>(Data.GetSkinManager()));
        return;
    case CM_MOUSEENTER:
        // At design time, mouse entry is swallowed and not even passed on.
        if (HasState(this, csDesigning))
            return;
        CallPrevWindowProc(Message);
        if (DefaultSkinManager && FHandledFrame->HandleAllocated())
            DefaultSkinManager->SetActiveControl(FHandledFrame->Handle());
        return;
    case CM_SHOWINGCHANGED:
        CallPrevWindowProc(Message);
        UpdateScrollSubclass();
        if (TakesThirdPartyControls())
            AddToAdapter(FHandledFrame);
        return;
    default: CallPrevWindowProc(Message); return;
    }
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
    // Without a window nothing is redrawn, and no window is created.
    if (FHandledFrame->HandleAllocated())
        RedrawWindow(FHandledFrame->Handle(), nullptr, nullptr, Flags);
}

// Scrolling a frame whose background is not a plain fill would smear it: redraw is
// switched off while the children move and the whole frame repaints afterwards.
bool TkFrameAdapter::ScrollingNeedsRedrawLock()
{
    // The query goes through the frame's window and comes back to HandleSkinnedCommand. Without a
    // window it answers 0, leaving only the position test.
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
    // When AutoScroll is off, FScrollSubclass is left as it is.
    if (FHandledFrame->AutoScroll())
        UpdateScrollWnd(FSkinData.get(), FScrollSubclass);
}
