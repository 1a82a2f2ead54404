// The tree as drag source and drop target. With dtOLE a drag runs through the platform's
// OLE drag loop with the tree's drag manager as drop source and the tree's data object as
// payload, and every tree receives drops through its drag manager. With dtKit the
// toolkit's own drag messages carry a drag object inside the process. Both share the drop
// target bookkeeping (the node under the pointer, the drop mode, expanding a hovered
// node) and the events OnDragOver and OnDragDrop; the application's OnDragDrop decides
// what a drop does.
#include <algorithm>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/core/Clock.h"
#include "platform/ui/DragDrop.h"

namespace {

TShiftState KeyStateToShift(DWORD KeyState)
{
    TShiftState Shift = KeysToShiftState(KeyState);
    if (KeyState & MK_ALT)
        Shift.Include(ssAlt);
    return Shift;
}

TRect ClientRectOf(HWND Wnd)
{
    RECT R{};
    GetClientRect(Wnd, &R);
    return TRect{R.left, R.top, R.right, R.bottom};
}

HRGN RegionOf(const TRect& R)
{
    return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

}

// --- settings and the drag manager ---

TDTDragImage* TBaseDataTree::MakeDragImage(TBaseDataTree* Tree)
{
    TDTDragImage* Image = New<TDTDragImage>(Tree);
    Image->SetFade(true);
    Image->SetTransparency(200);
    return Image;
}

IDTDragManager* TBaseDataTree::GetDragManager()
{
    if (!FDragManager) {
        IDTDragManager* Manager = DoCreateDragManager();
        if (!Manager) {
            Manager = New<TDTDragManager>(this);
            Manager->AddRef();
        }
        FDragManager = TOleRef<IDTDragManager>(Manager);
    }
    return FDragManager.Get();
}

IDTDragManager* TBaseDataTree::DoCreateDragManager()
{
    IDTDragManager* Manager = nullptr;
    Fire(OnCreateDragManager, this, Manager);
    return Manager;
}

IDataObject* TBaseDataTree::DoCreateDataObject()
{
    IDataObject* DataObject = nullptr;
    Fire(OnCreateDataObject, this, DataObject);
    return DataObject;
}

bool TBaseDataTree::IsOLEDropTarget() const
{
    return FDragManager && FDragManager->IsDropTargetNow();
}

void TBaseDataTree::UpdateOLEDropTarget()
{
    // Registration is wanted only when the tree has a window handle, is not being designed, and
    // has toAcceptOLEDrop set. Comparing against FDropTargetRegistered makes repeated calls do
    // nothing until one of these conditions changes.
    const bool Wanted = HandleAllocated() && !ComponentState().Contains(csDesigning) &&
                        FOptions->MiscOptions().Contains(toAcceptOLEDrop);
    if (Wanted == FDropTargetRegistered)
        return;
    if (!Wanted) {
        RevokeDragDrop(Handle());
        FDropTargetRegistered = false;
        return;
    }
    IDropTarget* Target = nullptr;
    // The window is registered with the manager's IDropTarget face. RegisterDragDrop keeps its own
    // reference, so the local one is released. If the query or the registration fails, the flag
    // stays false and the next call tries again.
    if (SUCCEEDED(GetDragManager()->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&Target))) && Target) {
        FDropTargetRegistered = SUCCEEDED(RegisterDragDrop(Handle(), Target));
        Target->Release();
    }
}

void TBaseDataTree::WMDestroy(TMessage& Message)
{
    // The registration is tied to this handle, so it is revoked before the window goes. Clearing
    // the flag lets UpdateOLEDropTarget register again for a later handle.
    if (FDropTargetRegistered) {
        RevokeDragDrop(Handle());
        FDropTargetRegistered = false;
    }
    inherited::Dispatch(Message);
}

// --- starting a drag ---

void TBaseDataTree::BeginDrag(bool Immediate, int Threshold)
{
    // A negative threshold means the Mouse object's drag threshold, or 5 pixels when there is no
    // Mouse object.
    FDragThreshold = Threshold < 0 ? (Mouse ? Mouse->DragThreshold() : 5) : Threshold;
    if (FDragType == dtKit) {
        // A toolkit drag only becomes pending here, unless Immediate hands it to the toolkit at
        // once with the chosen threshold.
        DoStateChange({tsKitDragPending});
        if (Immediate)
            TControl::BeginDrag(true, FDragThreshold);
        return;
    }
    // An OLE drag that is already pending or running is never started a second time.
    if (HasState(tsOLEDragPending) || HasState(tsOLEDragging))
        return;
    if (Immediate)
        ExecuteOLEDrag(FLastClickPos);
    else
        DoStateChange({tsOLEDragPending});
}

bool TBaseDataTree::DragInProgress() const
{
    return HasState(tsOLEDragging) || HasState(tsOLEDragPending) || DragControl() == this;
}

bool TBaseDataTree::DoBeforeDrag(PDataNode Node, TColumnIndex Column)
{
    // Dragging is refused unless an OnDragAllowed handler sets Allowed.
    bool Allowed = false;
    Fire(OnDragAllowed, this, Node, Column, Allowed);
    return Allowed;
}

bool TBaseDataTree::CanShowDragImage()
{
    return FDragImageKind != diNoImage;
}

void TBaseDataTree::ExecuteOLEDrag(TPoint HotSpot)
{
    // BeginOLEDrag sets tsOLEDragging and builds the image. If it throws, it has already undone
    // its own state, so the try below is not entered.
    TOleRef<IDataObject> DataObject = BeginOLEDrag(HotSpot);
    // A drop handler, or any message handled in the drag loop, may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Effect stays DROPEFFECT_NONE when there is no data object or no drop source. EndOLEDrag
    // still runs then, so tsOLEDragging is always cleared for a live tree.
    DWORD Effect = DROPEFFECT_NONE;
    try {
        IDropSource* Source = nullptr;
        if (DataObject &&
            SUCCEEDED(GetDragManager()->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&Source))) && Source) {
            TOleRef<IDropSource> Held(Source);
            const DWORD Allowed = AllowedDragEffects();
            // The platform's drag loop is modal; it runs through the dialog service like
            // every modal loop of the program, and answers the effect it ended with.
            Effect = static_cast<DWORD>(DialogService().ShowModal(this, [&] {
                DWORD Final = DROPEFFECT_NONE;
                // A cancel or failed loop reports no effect, so EndOLEDrag deletes nothing. For
                // example, Escape gives DRAGDROP_S_CANCEL and Final becomes DROPEFFECT_NONE.
                if (::DoDragDrop(DataObject.Get(), Held.Get(), Allowed, &Final) != DRAGDROP_S_DROP)
                    Final = DROPEFFECT_NONE;
                return static_cast<int>(Final);
            }));
        }
    } catch (...) {
        if (Alive())
            EndOLEDrag(DROPEFFECT_NONE);
        throw;
    }
    if (Alive())
        EndOLEDrag(Effect);
}

TOleRef<IDataObject> TBaseDataTree::BeginOLEDrag(TPoint HotSpot)
{
    // The editor is cancelled, the hot node is cleared, and an unselected focused node joins the
    // selection so that the drag carries it. UpdateWindow then paints these changes before the
    // image is taken from the tree.
    DoCancelEdit();
    if (PDataNode Hot = std::exchange(FCurrentHotNode, nullptr))
        InvalidateNode(Hot);
    if (FFocusedNode && !FFocusedNode->States.Contains(nsSelected)) {
        InternalAddToSelection(FFocusedNode, false);
        InvalidateNode(FFocusedNode);
    }
    if (HandleAllocated())
        UpdateWindow(Handle());
    // FDragSelection is a sorted snapshot that DeleteMovedNodes and KeepMovedNode work on after
    // the drop.
    FDragSelection = GetSortedSelection(true);
    // The click-related pending states are cleared so that the eventual button release is not
    // treated as a click on a node.
    DoStateChange({tsOLEDragging}, {tsOLEDragPending, tsClearPending, tsToggleFocusedSelection, tsEditPending});
    TOleRef<IDataObject> DataObject;
    try {
        TDragObject* DragObject = nullptr;
        // The toolkit's start-drag hook still runs so handlers see the drag begin. A drag object
        // it makes only sets tsUserDragObject and is freed, because OLE carries the data.
        DoStartDrag(DragObject);
        if (DragObject)
            DragObject->Free();
        // QueryDataObject hands back a counted reference, which DataObject adopts.
        DataObject = TOleRef<IDataObject>(GetDragManager()->QueryDataObject());
        BuildDragImage(HotSpot, DataObject.Get());
    } catch (...) {
        // A drag that failed to start leaves no drag behind.
        FDragImage->EndDrag();
        DoStateChange({}, {tsUserDragObject});
        FinishOLEDrag();
        throw;
    }
    FLastDropMode = dmOnNode;
    return DataObject;
}

DWORD TBaseDataTree::AllowedDragEffects() const
{
    // An empty FDragOperations allows all three effects; otherwise only the listed ones are
    // allowed. For example, {doCopy, doMove} gives COPY|MOVE.
    if (FDragOperations.Empty())
        return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    DWORD Effects = DROPEFFECT_NONE;
    if (FDragOperations.Contains(doCopy))
        Effects |= DROPEFFECT_COPY;
    if (FDragOperations.Contains(doMove))
        Effects |= DROPEFFECT_MOVE;
    if (FDragOperations.Contains(doLink))
        Effects |= DROPEFFECT_LINK;
    return Effects;
}

void TBaseDataTree::EndOLEDrag(DWORD Effect)
{
    try {
        if (FDragManager)
            FDragManager->ForceHelperLeave();
        // The cursor in client coordinates for OnEndDrag, or (0,0) when there is no handle or
        // Mouse object.
        const TPoint P = HandleAllocated() && Mouse ? ScreenToClient(Mouse->CursorPos()) : TPoint{};
        const TLifeFlag::TWatch Alive = LifeWatch();
        // End-drag handlers may free the tree; after that, neither the image nor the nodes are
        // touched.
        DoEndDrag(this, P.X, P.Y);
        if (!Alive())
            return;
        FDragImage->EndDrag();
        // Moved nodes are deleted only when the target reported a move and toAutoDeleteMovedNodes
        // is set. A cancelled drag arrives here as DROPEFFECT_NONE.
        if (Effect == DROPEFFECT_MOVE && FOptions->AutoOptions().Contains(toAutoDeleteMovedNodes))
            DeleteMovedNodes();
    } catch (...) {
        // FinishOLEDrag runs on both the failing and the normal path, so the snapshot and
        // tsOLEDragging do not outlast the drag.
        FinishOLEDrag();
        throw;
    }
    FinishOLEDrag();
}

void TBaseDataTree::FinishOLEDrag()
{
    FDragSelection.clear();
    DoStateChange({}, {tsOLEDragging});
}

void TBaseDataTree::DeleteMovedNodes()
{
    // The drag selection loses every node freed or moved elsewhere in this tree while the
    // drag ran; what is left are the nodes the move did not take.
    const TNodeArray Nodes = FDragSelection;
    // BeginUpdate and EndUpdate stay paired even when a deletion throws.
    BeginUpdate();
    try {
        for (PDataNode Node : Nodes)
            if (std::find(FDragSelection.begin(), FDragSelection.end(), Node) != FDragSelection.end())
                DeleteNode(Node, true);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TBaseDataTree::KeepMovedNode(PDataNode Node)
{
    // A drop handler that moved Node elsewhere in this tree calls this so the later auto-delete
    // spares it. Every copy of Node is removed, and nothing happens if it is absent.
    FDragSelection.erase(std::remove(FDragSelection.begin(), FDragSelection.end(), Node), FDragSelection.end());
}

void TBaseDataTree::BuildDragImage(TPoint HotSpot, IDataObject* DataObject)
{
    // With diNoImage no picture is built, but the drag still runs.
    if (!CanShowDragImage())
        return;
    // Worked example: HotSpot (100,50) with FOffsetX -20 and FOffsetY -40 gives TreeHot (120,90).
    // With FDragWidth 350 and FDragHeight 150, Image is (-55,15,295,165). Window.Left is then
    // clipped to 0 and Target.X becomes 55, so tree content starts 55 pixels into the bitmap.
    const TPoint TreeHot{HotSpot.X - FOffsetX, HotSpot.Y - FOffsetY};
    TRect Image{TreeHot.X - FDragWidth / 2, TreeHot.Y - FDragHeight / 2, TreeHot.X + FDragWidth / 2,
                TreeHot.Y + FDragHeight / 2};
    TRect Window = Image;
    TPoint Target;
    if (Window.Left < 0) {
        Target.X = -Window.Left;
        Window.Left = 0;
    }
    if (Window.Top < 0) {
        Target.Y = -Window.Top;
        Window.Top = 0;
    }
    // The bitmap is filled with the tree's colour, and that same colour becomes the colour key, so
    // the background around the rows drops out of the picture.
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    Bitmap->SetPixelFormat(pf32bit);
    Bitmap->SetSize(Image.Width(), Image.Height());
    Bitmap->Canvas()->Brush()->SetColor(Color());
    Bitmap->Canvas()->FillRect(TRect{0, 0, Image.Width(), Image.Height()});
    // Only selected rows are painted, with their selection look; diMainColumnOnly limits them to
    // the main column.
    TDTRowPaintOptions Options{rpSelection, rpSelectedOnly};
    if (FDragImageKind == diMainColumnOnly)
        Options.Include(rpMainOnly);
    // A tree laid out right to left shows its nodes mirrored: so does their image.
    PaintTreeAsShown(Bitmap->Canvas(), {0, 0, Image.Width(), Image.Height()}, Window, Target, Options);
    // The rectangle returns to client coordinates before it is converted to screen coordinates.
    OffsetRect(Image, FOffsetX, FOffsetY);
    // The image's left edge on the screen, so that it lies centred on the hot spot in either layout.
    const TPoint ImagePosition = ClientToScreenRect(Image).TopLeft();
    FDragImage->SetColorKey(Color());
    FDragImage->PrepareDrag(Bitmap.get(), ImagePosition, ClientToScreen(HotSpot), DataObject);
}

// --- the drop target ---

DWORD TBaseDataTree::SuggestDropEffect(TObject* Source, TShiftState Shift, TPoint, DWORD AllowedEffects)
{
    // By default, a drag within this tree moves if moving is allowed. Otherwise it copies if
    // copying is allowed, else all allowed effects are kept.
    DWORD Result = AllowedEffects;
    if (Source == this && (AllowedEffects & DROPEFFECT_MOVE))
        Result = DROPEFFECT_MOVE;
    else if (AllowedEffects & DROPEFFECT_COPY)
        Result = DROPEFFECT_COPY;
    const bool Ctrl = Shift.Contains(ssCtrl);
    const bool ShiftKey = Shift.Contains(ssShift);
    DWORD Wanted = DROPEFFECT_NONE;
    // Modifiers override the default: Ctrl+Shift links, Ctrl copies, Shift moves and Alt alone
    // links, but only if the source allows that effect. For example, with COPY|MOVE allowed and
    // Ctrl+Shift held, the link is not allowed and the default stays.
    if (Ctrl && ShiftKey)
        Wanted = DROPEFFECT_LINK;
    else if (Ctrl)
        Wanted = DROPEFFECT_COPY;
    else if (ShiftKey)
        Wanted = DROPEFFECT_MOVE;
    else if (Shift.Contains(ssAlt))
        Wanted = DROPEFFECT_LINK;
    if (Wanted != DROPEFFECT_NONE && (AllowedEffects & Wanted))
        Result = Wanted;
    return Result;
}

bool TBaseDataTree::DoDragOver(TObject* Source, TShiftState Shift, TDragState State, TPoint Pt, TDropMode Mode,
                               DWORD& Effect)
{
    bool Accept = false;
    // With no handler, or one that leaves Accept false, the drop is refused.
    Fire(OnDragOver, this, Source, Shift, State, Pt, Mode, Effect, Accept);
    return Accept;
}

void TBaseDataTree::DoDragDrop(TObject* Source, IDataObject* DataObject, const TFormatArray& Formats,
                               TShiftState Shift, TPoint Pt, DWORD& Effect, TDropMode Mode)
{
    // The handler may change Effect; that value goes back through the manager's Drop to the drag
    // source.
    Fire(OnDragDrop, this, Source, DataObject, Formats, Shift, Pt, Effect, Mode);
}

TBaseDataTree* TBaseDataTree::DragSourceTree()
{
    // This is the source tree the manager recorded in DragEnter. It is null for data from outside
    // the program or once that tree is freed.
    return FDragManager ? FDragManager->SourceTree() : nullptr;
}

bool TBaseDataTree::DropTargetHelperUsed()
{
    return GetDragManager()->HasDropTargetHelper();
}

HRESULT TBaseDataTree::DragEnter(DWORD KeyState, TPoint Pt, DWORD& Effect)
{
    try {
        FDragScrollStarted = false;
        TBaseDataTree* Source = DragSourceTree();
        const TShiftState Shift = KeyStateToShift(KeyState);
        const TPoint P = ScreenToClient(Pt);
        // The incoming Effect is what the source allows. It is replaced by the suggestion before
        // OnDragOver sees it.
        Effect = SuggestDropEffect(Source, Shift, P, Effect);
        // The drag's report and finding the row under the pointer ask the caller's handlers,
        // which may free the tree: nothing can be dropped on it then.
        const TLifeFlag::TWatch Alive = LifeWatch();
        const auto Gone = [&Effect] {
            Effect = DROPEFFECT_NONE;
            return S_OK;
        };
        // A refused enter leaves FDropTargetNode unchanged, and the effect becomes none.
        if (!DoDragOver(Source, Shift, dsDragEnter, P, FLastDropMode, Effect)) {
            Effect = DROPEFFECT_NONE;
        } else if (Alive()) {
            THitInfo HitInfo;
            GetHitTestInfoAt(P.X, P.Y, true, HitInfo);
            if (!Alive())
                return Gone();
            if (HitInfo.Node) {
                FDropTargetNode = HitInfo.Node;
                // A hit on the label means a drop onto the node; elsewhere the half of the row
                // decides. For example, a row spanning 40 to 58 has midpoint 49, so y 45 gives
                // dmAbove.
                if (HitInfo.Positions.Contains(htOnItemLabel)) {
                    FLastDropMode = dmOnNode;
                } else {
                    const TRect R = GetDisplayRect(HitInfo.Node, FHeader->MainColumn(), false, false);
                    if (!Alive())
                        return Gone();
                    FLastDropMode = P.Y < (R.Top + R.Bottom) / 2 ? dmAbove : dmBelow;
                }
                InvalidateNode(FDropTargetNode);
            } else {
                FLastDropMode = dmNowhere;
            }
        }
        if (!Alive())
            return Gone();
        // When no system helper draws the image, the source tree's own image is shown here. A
        // foreign source has no such image.
        if (!DropTargetHelperUsed() && Source)
            Source->DragImage()->ShowDragImage();
        return S_OK;
    } catch (...) {
        // Exceptions must not cross the COM call, so they become E_UNEXPECTED.
        return E_UNEXPECTED;
    }
}

HRESULT TBaseDataTree::DragOver(TObject* Source, DWORD KeyState, TDragState DragState, TPoint Pt, DWORD& Effect)
{
    try {
        // Only a tree source has an image managed here; other toolkit drag sources get plain
        // invalidation.
        auto* SourceTree = dynamic_cast<TBaseDataTree*>(Source);
        TDTScrollUpdateOptions Options = DefaultScrollUpdateFlags;
        TBaseDataTree* ImageTree = nullptr;
        // With the tree's own image, scrolling refreshes only the non-client area, and repaints go
        // around the image so they do not paint over it.
        if (!DropTargetHelperUsed() && SourceTree) {
            Options = TDTScrollUpdateOptions{suUpdateNonClient};
            ImageTree = SourceTree;
        }
        const TPoint ScreenPoint = Pt;
        const TPoint P = ScreenToClient(Pt);

        // Scrolling, finding the rows and repainting them ask the caller's handlers, which may
        // free the tree: nothing can be dropped on it then.
        const TLifeFlag::TWatch Alive = LifeWatch();
        const auto Gone = [&Effect] {
            Effect = DROPEFFECT_NONE;
            return S_OK;
        };
        // Scrolling comes first so that the hit test below sees the rows at their new place.
        const bool Scrolled = DragAutoScroll(P, Options);
        if (!Alive())
            return Gone();
        const TShiftState Shift = KeyStateToShift(KeyState);
        const auto [Node, NewMode, R] = DropTargetAt(P);
        if (!Alive())
            return Gone();
        // This is decided before redrawing: if the image will move, the redraw leaves it hidden
        // and DragTo shows it at its new place.
        const bool ImageMoves = ImageTree && ImageTree->DragImage()->WillMove(ScreenPoint);
        auto Redraw = [&](const TRect& Area) {
            if (ImageTree) {
                // After a scroll the whole client area has changed, so all of it is redrawn.
                RedrawAroundDragImage(ImageTree, Scrolled ? ClientRect() : Area, Scrolled, !ImageMoves);
            } else if (HandleAllocated()) {
                const RECT Rect{Area.Left, Area.Top, Area.Right, Area.Bottom};
                InvalidateRect(Handle(), &Rect, FALSE);
            }
        };

        if (Node != FDropTargetNode || NewMode != FLastDropMode) {
            FLastDropMode = NewMode;
            // Same node with a new mode: only its row is repainted, to move the drop mark.
            if (Node == FDropTargetNode) {
                Redraw(R);
            } else {
                // A new target restarts the expand delay; the timer is started again below only
                // for a node with children.
                StopTimer(dtv::ExpandTimer);
                PDataNode Old = FDropTargetNode;
                FDropTargetNode = Node;
                if (FFocusedColumn == NoColumn)
                    MoveFocusedColumn(FHeader->MainColumn());
                if (Old) {
                    const TRect OldRect = GetDisplayRect(Old, NoColumn, false, false);
                    if (!Alive())
                        return Gone();
                    TRect Both = OldRect;
                    // With no new node, only the old row is redrawn; otherwise both rows are
                    // redrawn as one rectangle.
                    if (Node)
                        UnionRect(Both, R, OldRect);
                    Redraw(Both);
                } else {
                    Redraw(R);
                }
                if (!Alive())
                    return Gone();
                if (FOptions->AutoOptions().Contains(toAutoDropExpand) && FDropTargetNode &&
                    FDropTargetNode->States.Contains(nsHasChildren) && HandleAllocated()) {
                    // The start time lets ExpandDropTarget check that the full delay has passed.
                    FExpandStarted = Clock().MonotonicMs();
                    SetTimer(Handle(), dtv::ExpandTimer, FAutoExpandDelay, nullptr);
                }
            }
        } else if (ImageTree && Scrolled) {
            // A step that moved nothing (at a scroll end) leaves nothing to redraw.
            RedrawAroundDragImage(ImageTree, ClientRect(), Scrolled, !ImageMoves);
        }
        if (Alive() && HandleAllocated())
            UpdateWindow(Handle());
        if (!Alive())
            return Gone();
        if (ImageTree && ImageMoves)
            ImageTree->DragImage()->DragTo(ScreenPoint, false);

        // The effect is suggested again on every move, so changing modifier keys during the drag
        // takes effect at once.
        Effect = SuggestDropEffect(Source, Shift, P, Effect);
        if (!DoDragOver(Source, Shift, DragState, P, FLastDropMode, Effect))
            Effect = DROPEFFECT_NONE;
        // The scroll flag is added even to a refused effect, telling the source that the target
        // scrolled.
        if (Scrolled)
            Effect |= DROPEFFECT_SCROLL;
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

TBaseDataTree::TDropTarget TBaseDataTree::DropTargetAt(TPoint P)
{
    // The hit test and the row's place ask the caller's handlers, which may free the tree:
    // there is no target then (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    THitInfo HitInfo;
    GetHitTestInfoAt(P.X, P.Y, true, HitInfo);
    if (!Alive())
        return TDropTarget{};
    const bool ImageHit = HitInfo.Positions.ContainsAny({htOnNormalIcon, htOnStateIcon});
    const bool LabelHit = HitInfo.Positions.Contains(htOnItemLabel);
    TDropTarget Target;
    // In report mode only the main column's label or icon takes a drop.
    if (FOptions->MiscOptions().Contains(toReportMode) &&
        !((LabelHit || ImageHit) && HitInfo.Column == FHeader->MainColumn()))
        return Target;
    Target.Node = HitInfo.Node;
    if (!Target.Node)
        return Target;
    Target.Row = GetDisplayRect(Target.Node, NoColumn, false, false);
    if (!Alive())
        return TDropTarget{};
    // A label or icon hit, or drop marks being off, means a drop onto the node; otherwise the
    // upper or lower half picks above or below.
    if (LabelHit || ImageHit || !FOptions->PaintOptions().Contains(toShowDropmark))
        Target.Mode = dmOnNode;
    else
        Target.Mode = P.Y < (Target.Row.Top + Target.Row.Bottom) / 2 ? dmAbove : dmBelow;
    return Target;
}

bool TBaseDataTree::DragAutoScroll(TPoint P, TDTScrollUpdateOptions Options)
{
    FScrollDirections = AutoScrollDirections(P.X, P.Y);
    if (FScrollDirections.Empty())
        return false;
    int DeltaX = 0;
    int DeltaY = 0;
    // The vertical step is capped at the client height, so one step never skips more than a page.
    // For example, an increment of 20 with height 300 gives 20.
    const int Vertical = std::min(FScrollBarOptions->VerticalIncrement(), ClientHeight());
    const int Horizontal = FScrollBarOptions->HorizontalIncrement();
    if (FScrollDirections.Contains(adUp)) {
        DeltaY = Vertical;
        // At offset 0 the tree is at its top, so upward scrolling stops.
        if (FOffsetY == 0)
            FScrollDirections.Exclude(adUp);
    }
    if (FScrollDirections.Contains(adDown)) {
        DeltaY = -Vertical;
        // This is the bottom end. For example, height 300, range 1000 and FOffsetY -700 give
        // 300+700 = 1000.
        if (ClientHeight() - FOffsetY == RangeY())
            FScrollDirections.Exclude(adDown);
    }
    if (FScrollDirections.Contains(adLeft)) {
        DeltaX = Horizontal;
        if (FOffsetX == 0)
            FScrollDirections.Exclude(adLeft);
    }
    if (FScrollDirections.Contains(adRight)) {
        DeltaX = -Horizontal;
        if (ClientWidth() - FOffsetX == FRangeX)
            FScrollDirections.Exclude(adRight);
    }
    // What DoSetOffsetXY returns is what DragOver treats as having scrolled.
    return DoSetOffsetXY(TPoint{FOffsetX + DeltaX, FOffsetY + DeltaY}, Options, nullptr);
}

void TBaseDataTree::DragLeave()
{
    // Any pending auto-expand is cancelled, the tree's own image is hidden so it is not left on
    // this window, and the drop mark is removed.
    StopTimer(dtv::ExpandTimer);
    TBaseDataTree* Source = DragSourceTree();
    if (!DropTargetHelperUsed() && Source)
        Source->DragImage()->HideDragImage();
    if (PDataNode Target = std::exchange(FDropTargetNode, nullptr))
        InvalidateNode(Target);
    if (HandleAllocated())
        UpdateWindow(Handle());
    DWORD Effect = DROPEFFECT_NONE;
    // Handlers learn of the leave with no source, no point and no effect.
    DoDragOver(nullptr, TShiftState{}, dsDragLeave, TPoint{}, FLastDropMode, Effect);
}

HRESULT TBaseDataTree::DragDrop(IDataObject* DataObject, DWORD KeyState, TPoint Pt, DWORD& Effect)
{
    // The scroll timer and scroll states are cleared so that no scroll step acts after the drop.
    StopTimer(dtv::ExpandTimer);
    StopTimer(dtv::ScrollTimer);
    DoStateChange({}, {tsScrollPending, tsScrolling});
    TBaseDataTree* Source = DragSourceTree();
    // A last drag-over at the drop point settles the target, mode and effect. A refusal there
    // makes the drop fail without OnDragDrop.
    HRESULT Result = DragOver(Source, KeyState, dsDragMove, Pt, Effect);
    // Scrolling belongs to the drag-over; the drop reports what it did with the data.
    Effect &= ~DROPEFFECT_SCROLL;
    if (Result != S_OK || Effect == DROPEFFECT_NONE || !DataObject) {
        Result = E_FAIL;
    } else {
        try {
            TFormatArray Formats;
            // The handler gets the list of clipboard formats the data offers; if reading fails,
            // the handler is not called.
            if (ReadFormats(DataObject, Formats)) {
                const TPoint P = ScreenToClient(Pt);
                const TLifeFlag::TWatch Alive = LifeWatch();
                DoDragDrop(Source, DataObject, Formats, KeyStateToShift(KeyState), P, Effect, FLastDropMode);
                // Freed by its drop handler, the tree has no drop target left to repaint.
                if (!Alive())
                    return Result;
            } else {
                Result = E_UNEXPECTED;
            }
        } catch (...) {
            Result = E_UNEXPECTED;
            // An exception from the handler goes to the application's handler instead of across
            // the COM call.
            if (Application)
                Application->HandleException(this);
        }
    }
    if (PDataNode Target = std::exchange(FDropTargetNode, nullptr))
        InvalidateNode(Target);
    return Result;
}

bool TBaseDataTree::ReadFormats(IDataObject* DataObject, TFormatArray& Formats)
{
    IEnumFORMATETC* Enum = nullptr;
    // Only formats the data can deliver are listed; if there is no enumerator, the drop fails.
    if (FAILED(DataObject->EnumFormatEtc(DATADIR_GET, &Enum)) || !Enum)
        return false;
    bool Result = SUCCEEDED(Enum->Reset());
    FORMATETC Format{};
    ULONG Fetched = 0;
    // Enumeration stops at the end or at the first error. Each entry's target-device block belongs
    // to the caller and is freed here.
    while (Result && Enum->Next(1, &Format, &Fetched) == S_OK && Fetched == 1) {
        Formats.push_back(Format.cfFormat);
        if (Format.ptd)
            CoTaskMemFree(Format.ptd);
    }
    Enum->Release();
    // The result reflects only the Reset; an empty Formats still counts as success.
    return Result;
}

void TBaseDataTree::ExpandDropTarget()
{
    // Nothing happens until TimerDue reports the expand delay passed since the node became the
    // target.
    if (!TimerDue(dtv::ExpandTimer, FExpandStarted, FAutoExpandDelay))
        return;
    StopTimer(dtv::ExpandTimer);
    PDataNode Target = FDropTargetNode;
    // The timer is already stopped, so each target gets one attempt, and only for a collapsed node
    // with children.
    if (!Target || !Target->States.Contains(nsHasChildren) || Target->States.Contains(nsExpanded))
        return;
    TBaseDataTree* Source = FDragManager ? FDragManager->SourceTree() : nullptr;
    const bool OwnImage = Source && !DropTargetHelperUsed();
    // The tree's own image is hidden while the expansion repaints. It is shown afterwards,
    // capturing the new background beneath it.
    if (OwnImage)
        Source->DragImage()->HideDragImage();
    ToggleNode(Target);
    if (HandleAllocated())
        UpdateWindow(Handle());
    if (OwnImage)
        Source->DragImage()->ShowDragImage();
}

void TBaseDataTree::RedrawAroundDragImage(TBaseDataTree* SourceTree, const TRect& TreeRect, bool UpdateNCArea,
                                          bool ReshowDragImage)
{
    if (!HandleAllocated())
        return;
    TRect R;
    // The area is clipped to the client rectangle; if nothing is left, nothing is redrawn.
    if (!IntersectRect(R, TreeRect, ClientRect()))
        return;
    HRGN Visible = CreateRectRgn(0, 0, 0, 0);
    if (HDC DC = GetDCEx(Handle(), nullptr, DCX_CACHE | DCX_WINDOW | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS)) {
        // The window's visible region clips the recapture so that covered parts are not painted
        // into the saved background. On platforms other than NT it comes in window coordinates and
        // is shifted onto the screen.
        GetRandomRgn(DC, Visible, SYSRGN);
        ReleaseDC(Handle(), DC);
    }
    if (!dtv::PlatformIsNT()) {
        const TPoint Origin = ClientOrigin();
        OffsetRgn(Visible, Origin.X, Origin.Y);
    }
    // The saved background under the image is painted from the tree first, so that removing the
    // image later restores current content.
    SourceTree->DragImage()->RecaptureBackground(this, R, Visible, UpdateNCArea, ReshowDragImage);

    const TRect DragRect = ScreenToClientRect(this, SourceTree->DragImage()->GetDragImageRect());
    // The image's rectangle is cut out of every redrawn region, so the window paints around the
    // image instead of over it. An invisible image gives an empty rectangle and cuts nothing.
    HRGN DragRegion = RegionOf(DragRect);
    if (UpdateNCArea) {
        RECT Window{};
        GetWindowRect(Handle(), &Window);
        const TRect Frame = ScreenToClientRect(this, {Window.left, Window.top, Window.right, Window.bottom});
        // The frame is the window rectangle minus the client area minus the image.
        HRGN NonClient = RegionOf(Frame);
        HRGN Client = RegionOf(ClientRectOf(Handle()));
        CombineRgn(NonClient, NonClient, Client, RGN_DIFF);
        CombineRgn(NonClient, NonClient, DragRegion, RGN_DIFF);
        RedrawWindow(Handle(), nullptr, NonClient,
                     RDW_INVALIDATE | RDW_VALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        DeleteObject(Client);
        DeleteObject(NonClient);
    }
    HRGN TreeRegion = RegionOf(R);
    CombineRgn(TreeRegion, TreeRegion, DragRegion, RGN_DIFF);
    RedrawWindow(Handle(), nullptr, TreeRegion,
                 RDW_INVALIDATE | RDW_VALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
    DeleteObject(TreeRegion);
    DeleteObject(DragRegion);
    DeleteObject(Visible);
}

// --- the toolkit's drag ---

void TBaseDataTree::CMDrag(TMessage& Message)
{
    TCMDrag Drag{Message};
    TDragRec* Rec = Drag.DragRec();
    // Docking messages and messages with no drag record go to the base handler.
    if (!Rec || Rec->Docking) {
        inherited::Dispatch(Message);
        return;
    }
    TObject* Source = Rec->Source;
    // Without a user drag object, the toolkit's control wrapper is replaced by its control.
    // Handlers and DragOver then see the tree or control itself, so tree sources are recognised.
    if (!HasState(tsUserDragObject))
        if (auto* ControlObject = dynamic_cast<TDragControlObject*>(Rec->Source))
            Source = ControlObject->Control();
    const TPoint P = ScreenToClient(Rec->Pos);
    switch (Drag.DragMessage()) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
        // The state's report and the drag over the rows ask the caller's handlers, which may
        // free the tree: it takes no drop then.
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (Drag.DragMessage() == dmDragEnter)
            DoStateChange({tsKitDragging});
        else if (Drag.DragMessage() == dmDragLeave)
            DoStateChange({}, {tsKitDragging});
        else
            DoAutoScroll(P.X, P.Y);
        if (!Alive()) {
            Drag.SetResult(0);
            return;
        }
        // Toolkit messages carry no key state, so Shift and Ctrl are read from the keyboard. Alt
        // is never set here.
        DWORD KeyState = 0;
        if (GetKeyState(VK_SHIFT) < 0)
            KeyState |= MK_SHIFT;
        if (GetKeyState(VK_CONTROL) < 0)
            KeyState |= MK_CONTROL;
        // A toolkit drag offers copy or move, never a link.
        DWORD Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // The toolkit's message value is passed on directly as the drag state.
        DragOver(Source, KeyState, static_cast<TDragState>(Drag.DragMessage()), Rec->Pos, Effect);
        if (!Alive()) {
            Drag.SetResult(0);
            return;
        }
        // The toolkit takes any non-zero answer as acceptance, so the scroll flag, which
        // only says that the tree scrolled, stays out of it.
        Effect &= ~DROPEFFECT_SCROLL;
        Drag.SetResult(static_cast<intptr_t>(Effect));
        // The toolkit tells the target of a drop that the drag left before it drops.
        FKitDropTarget = FDropTargetNode;
        FKitDragEffect = Effect;
        if (Drag.DragMessage() == dmDragLeave)
            if (PDataNode Target = std::exchange(FDropTargetNode, nullptr))
                InvalidateNode(Target);
        break;
    }
    case dmDragDrop: {
        InvalidateNode(FDropTargetNode);
        FDropTargetNode = std::exchange(FKitDropTarget, nullptr);
        DWORD Effect = FKitDragEffect;
        const TLifeFlag::TWatch Alive = LifeWatch();
        // A toolkit drop has no data object and no formats; the shift state comes from the
        // keyboard.
        DoDragDrop(Source, nullptr, TFormatArray{}, KeyboardStateToShiftState(), P, Effect, FLastDropMode);
        if (!Alive())
            return;
        if (PDataNode Target = std::exchange(FDropTargetNode, nullptr))
            InvalidateNode(Target);
        break;
    }
    case dmFindTarget: {
        // The child control under the point, or else the tree, becomes the target. The first
        // lookup turns a pending toolkit drag into a running one.
        TControl* Target = ControlAtPos(P, false);
        if (!Target)
            Target = this;
        Drag.SetResult(reinterpret_cast<intptr_t>(Target));
        if (HasState(tsKitDragPending))
            DoStateChange({tsKitDragging}, {tsKitDragPending, tsEditPending, tsClearPending});
        break;
    }
    case dmDragCancel:
        break;
    }
}

void TBaseDataTree::DoStartDrag(TDragObject*& DragObject)
{
    inherited::DoStartDrag(DragObject);
    // tsUserDragObject tells CMDrag to keep the drag object as the source, and SendMissingButtonUp
    // clears it.
    if (DragObject)
        DoStateChange({tsUserDragObject});
}

void TBaseDataTree::DoEndDrag(TObject* Target, int X, int Y)
{
    // Base end-drag handlers may free the tree, which then gets no button message.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::DoEndDrag(Target, X, Y);
    if (Alive())
        SendMissingButtonUp();
}

void TBaseDataTree::DragCanceled()
{
    inherited::DragCanceled();
    SendMissingButtonUp();
}

void TBaseDataTree::SendMissingButtonUp()
{
    // The drag consumed the release of the button that started it. This sends the matching up
    // message (right, middle, else left) so the tree's normal release handling runs.
    uint32_t Msg = WM_LBUTTONUP;
    if (HasState(tsRightButtonDown))
        Msg = WM_RBUTTONUP;
    else if (HasState(tsMiddleButtonDown))
        Msg = WM_MBUTTONUP;
    // The drag's states go first: this release ends a drag, it is no click that
    // started none.
    DoStateChange({}, {tsUserDragObject, tsKitDragging, tsKitDragPending});
    // The cursor in client coordinates, or (0,0) without a handle or Mouse object.
    const TPoint P = HandleAllocated() && Mouse ? ScreenToClient(Mouse->CursorPos()) : TPoint{};
    Perform(Msg, 0, PointToLParam(P));
}
