// The tree under the mouse: clicks focus and select nodes, toggle expand buttons and check
// boxes, begin edits (a second click on a selected node) and drags; a press on empty space
// starts a band selection; the node under the pointer is the hot node; double clicks
// toggle nodes; the right button selects and opens a node's popup menu; the middle button
// pans. Every button message makes a hit test and hands it to HandleMouseDown,
// HandleMouseUp or HandleMouseDblClick.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "platform/Application.h"
#include "platform/DialogService.h"
#include "platform/ui/Forms.h"

namespace {

constexpr int PanningCursorSize = 32;
// Within this distance of the anchor the panning cursor shows the directions the tree
// can scroll, farther away the direction it scrolls in.
constexpr int PanningNearZone = 7;
constexpr int PanningAxisZone = 8;

TShiftState ButtonShift(const TMessage& Message)
{
    return KeysToShiftState(TWMMouse{const_cast<TMessage&>(Message)}.Keys()) * TShiftState{ssShift, ssCtrl};
}

TPoint MessagePos(const TMessage& Message)
{
    return TWMMouse{const_cast<TMessage&>(Message)}.Pos();
}

bool Overlaps(int Left, int Right, int OtherLeft, int OtherRight)
{
    return Left < OtherRight && OtherLeft < Right;
}

// The panning cursors, drawn in code: a dot with arrows towards the named directions.
HCURSOR MakePanningCursor(const std::string& Name)
{
    const std::string Directions = Name.substr(8);  // after "DTV_MOVE"
    bool North = false, South = false, East = false, West = false;
    if (Directions == "ALL") {
        North = South = East = West = true;
    } else if (Directions == "EW") {
        East = West = true;
    } else if (Directions == "NS") {
        North = South = true;
    } else {
        North = Directions.find('N') != std::string::npos;
        South = Directions.find('S') != std::string::npos;
        East = Directions.find('E') != std::string::npos;
        West = Directions.find('W') != std::string::npos;
    }
    constexpr int Size = PanningCursorSize;
    constexpr int Mid = Size / 2;
    uint8_t AndMask[Size * Size / 8];
    uint8_t XorMask[Size * Size / 8];
    std::fill(std::begin(AndMask), std::end(AndMask), 0xFF);
    std::fill(std::begin(XorMask), std::end(XorMask), 0x00);
    auto Set = [&](int X, int Y, bool White) {
        if (X < 0 || Y < 0 || X >= Size || Y >= Size)
            return;
        const int Bit = Y * Size + X;
        AndMask[Bit / 8] &= static_cast<uint8_t>(~(0x80 >> (Bit % 8)));
        if (White)
            XorMask[Bit / 8] |= static_cast<uint8_t>(0x80 >> (Bit % 8));
        else
            XorMask[Bit / 8] &= static_cast<uint8_t>(~(0x80 >> (Bit % 8)));
    };
    // An arrow head pointing away from the centre along (DX, DY): rows that widen
    // towards the centre, black edges around white.
    auto Arrow = [&](int DX, int DY) {
        for (int Step = 0; Step < 6; ++Step) {
            const int Distance = 12 - Step;
            for (int Side = -Step; Side <= Step; ++Side) {
                const int X = Mid + DX * Distance + (DX == 0 ? Side : 0);
                const int Y = Mid + DY * Distance + (DY == 0 ? Side : 0);
                Set(X, Y, Side != -Step && Side != Step);
            }
        }
    };
    for (int Y = Mid - 2; Y <= Mid + 2; ++Y)
        for (int X = Mid - 2; X <= Mid + 2; ++X)
            Set(X, Y, std::abs(X - Mid) < 2 && std::abs(Y - Mid) < 2);
    if (North)
        Arrow(0, -1);
    if (South)
        Arrow(0, 1);
    if (East)
        Arrow(1, 0);
    if (West)
        Arrow(-1, 0);
    return CreateCursor(GetModuleHandleA(nullptr), Mid, Mid, Size, Size, AndMask, XorMask);
}

// The cursors live as long as the program; each is made on first use.
HCURSOR PanningCursor(const std::string& Name)
{
    static std::map<std::string, HCURSOR> Cursors;
    HCURSOR& Cursor = Cursors[Name];
    if (!Cursor)
        Cursor = MakePanningCursor(Name);
    return Cursor;
}

}

// --- button messages ---

bool TBaseDataTree::HeaderBusy() const
{
    return !FHeader->States().Empty();
}

THitInfo TBaseDataTree::HitAt(const TMessage& Message)
{
    THitInfo HitInfo;
    const TPoint P = MessagePos(Message);
    GetHitTestInfoAt(P.X, P.Y, true, HitInfo);
    return HitInfo;
}

// The button's events, the node's click, the end of a running edit and the context menu's
// items run the caller's code, which may free the tree (its form): nothing of it is touched
// once they did.
void TBaseDataTree::WMLButtonDown(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({tsLeftButtonDown});
    inherited::Dispatch(Message);
    if (!Alive())
        return;
    THitInfo HitInfo = HitAt(Message);
    if (Alive())
        HandleMouseDown(Message, HitInfo);
}

void TBaseDataTree::WMLButtonUp(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({}, {tsLeftButtonDown});
    const THitInfo HitInfo = HitAt(Message);
    if (!Alive())
        return;
    HandleMouseUp(Message, HitInfo);
    if (Alive())
        inherited::Dispatch(Message);
}

void TBaseDataTree::WMLButtonDblClk(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    if (!Alive())
        return;
    const THitInfo HitInfo = HitAt(Message);
    if (Alive())
        HandleMouseDblClick(Message, HitInfo);
}

void TBaseDataTree::WMRButtonDown(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({tsRightButtonDown});
    if (!Alive() || HeaderBusy())
        return;
    inherited::Dispatch(Message);
    if (!Alive() || !FOptions->SelectionOptions().Contains(toRightClickSelect))
        return;
    THitInfo HitInfo = HitAt(Message);
    if (Alive())
        HandleMouseDown(Message, HitInfo);
}

void TBaseDataTree::WMRButtonUp(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({}, {tsRightButtonDown, tsPopupMenuShown});
    if (!Alive())
        return;
    if (!HeaderBusy()) {
        if (Application)
            Application->CancelHint();
        if ((HasState(tsDrawSelPending) || HasState(tsDrawSelecting)) && PopupMenu()) {
            DoStateChange({}, {tsDrawSelPending, tsDrawSelecting});
            if (!Alive())
                return;
            Invalidate();
        }
        const THitInfo HitInfo = HitAt(Message);
        if (!Alive())
            return;
        if (FOptions->SelectionOptions().Contains(toRightClickSelect))
            HandleMouseUp(Message, HitInfo);
        if (Alive() && !PopupMenu())
            DoPopupMenu(HitInfo.Node, HitInfo.Column, MessagePos(Message));
    }
    if (Alive())
        inherited::Dispatch(Message);
}

void TBaseDataTree::WMRButtonDblClk(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    if (!Alive() || !FOptions->SelectionOptions().Contains(toRightClickSelect))
        return;
    const THitInfo HitInfo = HitAt(Message);
    if (Alive())
        HandleMouseDblClick(Message, HitInfo);
}

void TBaseDataTree::WMMButtonDown(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({tsMiddleButtonDown});
    if (!Alive() || HeaderBusy())
        return;
    inherited::Dispatch(Message);
    if (!Alive())
        return;
    const bool Panning = HasState(tsWheelPanning) || HasState(tsWheelScrolling);
    const bool Exceeds = FRangeX > ClientWidth() || RangeY() > ClientHeight();
    if (FOptions->MiscOptions().Contains(toWheelPanning) && !Panning && Exceeds) {
        FLastClickPos = MessagePos(Message);
        BeginWheelPanning(ClientToScreen(FLastClickPos));
        return;
    }
    StopWheelPanning();
    if (!Alive() || !FOptions->SelectionOptions().Contains(toMiddleClickSelect))
        return;
    THitInfo HitInfo = HitAt(Message);
    if (Alive())
        HandleMouseDown(Message, HitInfo);
}

void TBaseDataTree::WMMButtonUp(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({}, {tsMiddleButtonDown});
    if (!Alive())
        return;
    if (HasState(tsWheelPanning)) {
        // A click without movement leaves the tree scrolling by the pointer's distance
        // until the next click; a drag with the button held ends with the release.
        if (HasState(tsWheelScrolling))
            DoStateChange({}, {tsWheelPanning});
        else
            StopWheelPanning();
        return;
    }
    if (HeaderBusy())
        return;
    inherited::Dispatch(Message);
    if (!Alive() || !FOptions->SelectionOptions().Contains(toMiddleClickSelect))
        return;
    const THitInfo HitInfo = HitAt(Message);
    if (Alive())
        HandleMouseUp(Message, HitInfo);
}

void TBaseDataTree::WMMButtonDblClk(TMessage& Message)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Dispatch(Message);
    if (!Alive() || !FOptions->SelectionOptions().Contains(toMiddleClickSelect))
        return;
    const THitInfo HitInfo = HitAt(Message);
    if (Alive())
        HandleMouseDblClick(Message, HitInfo);
}

// --- press, release, double click ---

// What a button press hit and what it may do there, read once before anything changes.
struct TBaseDataTree::TMouseDownHit {
    PDataNode Node = nullptr;
    TShiftState Shift;
    bool OnLabel = false;
    bool LabelHit = false;  // the caption or the normal icon
    bool CellHit = false;   // elsewhere in the row, where the row or the grid takes clicks
    bool AnyHit = false;
    bool ColumnChange = false;
    TColumnIndex NewColumn = NoColumn;
    bool MultiSelect = false;
    bool NoShift = false;
    bool NodeSelected = false;
    bool FullRowDrag = false;
    bool DragAllowed = false;
    bool GridExtensions = false;
    bool DrawSelectionDisabled = false;
};

void TBaseDataTree::HandleMouseDown(TMessage& Message, THitInfo& HitInfo)
{
    if (HasState(tsWheelPanning) || HasState(tsWheelScrolling)) {
        StopWheelPanning();
        return;
    }
    if (HasState(tsEditPending))
        LeaveEditPending();
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HasState(tsEditing) && (!DoEndEdit() || !Alive()))
        return;
    // Taking the focus runs the caller's code (entering the tree), which may free it.
    if (!Focused() && CanFocus()) {
        SetFocus();
        if (!Alive())
            return;
    }

    FHeader->Columns()->SetClickIndex(HitInfo.Column);
    const TMouseDownHit Hit = ClassifyMouseDown(Message, HitInfo);
    PDataNode Node = Hit.Node;
    if (Node && HitInfo.Positions.Contains(htOnItemButton) && HasChildren(Node)) {
        ToggleNode(Node);
        return;
    }
    if (Node && HitInfo.Positions.Contains(htOnItemCheckbox)) {
        BeginMouseCheck(Node);
        return;
    }
    const TPoint Click = MessagePos(Message);
    PrepareSelectionForClick(Hit, Message.Msg == WM_RBUTTONDOWN, HitInfo, Click);
    if (StartsDrawSelection(Hit, Click))
        return;
    FLastClickPos = Click;
    if (Hit.AnyHit && DoFocusChanging(FFocusedNode, Node, FFocusedColumn, Hit.NewColumn))
        FocusClickedNode(Hit);
    if (!Alive())
        return;

    const bool ButtonDown = HasState(tsLeftButtonDown) || HasState(tsMiddleButtonDown) || HasState(tsRightButtonDown);
    if (Hit.DragAllowed && ButtonDown)
        BeginDrag(false, -1);
}

TBaseDataTree::TMouseDownHit TBaseDataTree::ClassifyMouseDown(TMessage& Message, const THitInfo& HitInfo)
{
    const TDTSelectionOptions Selection = FOptions->SelectionOptions();
    const TDTMiscOptions Misc = FOptions->MiscOptions();
    TMouseDownHit Hit;
    Hit.OnLabel = HitInfo.Positions.Contains(htOnItemLabel);
    Hit.NewColumn = FFocusedColumn;
    // Right of the last column there is no cell to move to: the focused column stays.
    if ((Hit.OnLabel || Selection.Contains(toFullRowSelect) || Misc.Contains(toGridExtensions)) &&
        HitInfo.Column != InvalidColumn) {
        Hit.ColumnChange = HitInfo.Column != FFocusedColumn;
        Hit.NewColumn = Selection.Contains(toExtendedFocus) ? HitInfo.Column : FHeader->MainColumn();
    }
    Hit.Shift = ButtonShift(Message);
    Hit.Node = HitInfo.Node;
    Hit.LabelHit = Hit.OnLabel || HitInfo.Positions.Contains(htOnNormalIcon);
    Hit.CellHit = !Hit.LabelHit && Hit.Node && !HitInfo.Positions.Contains(htOnItemButton) &&
                  !HitInfo.Positions.Contains(htOnItemCheckbox) &&
                  (Selection.Contains(toFullRowSelect) || Misc.Contains(toGridExtensions));
    Hit.AnyHit = Hit.LabelHit || Hit.CellHit;
    Hit.MultiSelect = Selection.Contains(toMultiSelect);
    Hit.NoShift = Hit.Shift.Empty();
    Hit.NodeSelected = Hit.AnyHit && Hit.Node && Hit.Node->States.Contains(nsSelected);
    Hit.FullRowDrag = Misc.Contains(toFullRowDrag);
    Hit.GridExtensions = Misc.Contains(toGridExtensions);
    Hit.DrawSelectionDisabled = Selection.Contains(toDisableDrawSelection);
    Hit.DragAllowed = (DragMode() == dmAutomatic || DragInProgress()) && (!Hit.CellHit || Hit.FullRowDrag);
    if (Hit.Node && DragMode() == dmManual && !Hit.DragAllowed && !Hit.CellHit)
        Hit.DragAllowed = DoBeforeDrag(Hit.Node, HitInfo.Column);
    return Hit;
}

void TBaseDataTree::PrepareSelectionForClick(const TMouseDownHit& Hit, bool RightButton, const THitInfo& HitInfo,
                                             TPoint Click)
{
    PDataNode Node = Hit.Node;
    if ((FRoot->ChildCount > 0 && Hit.NoShift) || FSelectionCount == 0) {
        PDataNode LevelNode = Node ? Node : GetLastVisibleNoInit();
        FLastSelectionLevel = LevelNode ? static_cast<int>(GetNodeLevel(LevelNode)) : -1;
    }
    // Anywhere on the row, not only on its text: a press that may drag the whole row
    // leaves the other selected rows to its release as a press on the text does.
    if (Hit.MultiSelect && Hit.NoShift && Hit.AnyHit && Hit.DragAllowed && Hit.NodeSelected)
        DoStateChange({tsClearPending});

    if (Hit.MultiSelect && Hit.NoShift && !Hit.AnyHit && !Hit.FullRowDrag) {
        ClearSelection();
    } else if (Hit.AnyHit && (Hit.NoShift || !Hit.MultiSelect)) {
        const bool PopupPossible = RightButton && HasPopupMenu(Node, HitInfo.Column, Click);
        if (!Hit.NodeSelected || (!Hit.DragAllowed && !PopupPossible))
            ClearSelectionExcept(Node);
    }

    const bool ItemHit = Hit.OnLabel || (Hit.GridExtensions && HitInfo.Positions.Contains(htOnItem));
    if (Focused() && ItemHit && Node && Node->States.Contains(nsSelected) && !Hit.ColumnChange && Hit.NoShift)
        DoStateChange({tsEditPending});
}

bool TBaseDataTree::StartsDrawSelection(const TMouseDownHit& Hit, TPoint Click)
{
    if (Hit.DrawSelectionDisabled || Hit.LabelHit || Hit.FullRowDrag || !Hit.MultiSelect)
        return false;
    SetMouseCapture(true);
    DoStateChange({tsDrawSelPending});
    FDrawSelShiftState = Hit.Shift;
    FNewSelRect = TRect{Click.X - FOffsetX, Click.Y - FOffsetY, Click.X - FOffsetX, Click.Y - FOffsetY};
    FLastSelRect = TRect{};
    return !Hit.CellHit;
}

void TBaseDataTree::FocusClickedNode(const TMouseDownHit& Hit)
{
    PDataNode Node = Hit.Node;
    if (Hit.ColumnChange) {
        InvalidateColumn(FFocusedColumn);
        InvalidateColumn(Hit.NewColumn);
        MoveFocusedColumn(Hit.NewColumn);
    }
    if (DragKind() == dkDock) {
        StopTimer(dtv::ScrollTimer);
        DoStateChange({}, {tsScrolling, tsScrollPending});
    }
    PDataNode LastFocused = FFocusedNode;
    // Moving the focus and invalidating the rows ask the caller's handlers, which may free
    // the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoFocusNode(Node, false);
    if (!Alive())
        return;
    if (Hit.MultiSelect && !Hit.NoShift) {
        HandleClickSelection(LastFocused, Node, Hit.Shift, Hit.DragAllowed);
    } else {
        if (Hit.NoShift)
            FRangeAnchor = Node;
        if (!Node->States.Contains(nsSelected)) {
            AddToSelection(Node);
            if (Alive())
                InvalidateNode(Node);
        }
    }
    if (Alive())
        DoFocusChange(FFocusedNode, FFocusedColumn);
}

void TBaseDataTree::HandleMouseUp(TMessage& Message, const THitInfo& HitInfo)
{
    SetMouseCapture(false);
    // The click's report, the state changes, the selection's change report, the check, the
    // column's click, the edit's question and finding the rows to repaint run the caller's
    // code, which may free the tree: the release ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HasState(tsKitDragPending)) {
        DoStateChange({}, {tsKitDragPending});
        // A press that started no drag is a click (over empty space the hook hears it with
        // no node), so what the press left for its release still happens below.
        if (Alive())
            Fire(OnNodeClick, this, HitInfo.Node);
        if (!Alive())
            return;
    }
    if (HasState(tsDrawSelPending) || HasState(tsDrawSelecting)) {
        DoStateChange({}, {tsToggleFocusedSelection, tsDrawSelPending, tsDrawSelecting});
        if (!Alive())
            return;
        Invalidate();
    }
    if (HasState(tsClearPending)) {
        const bool WasSelected = FFocusedNode && FFocusedNode->States.Contains(nsSelected);
        ClearSelection();
        if (!Alive())
            return;
        if (WasSelected)
            AddToSelection(FFocusedNode);
        if (!Alive())
            return;
    }
    if (HasState(tsToggleFocusedSelection) && FFocusedNode) {
        if (FFocusedNode->States.Contains(nsSelected))
            RemoveFromSelection(FFocusedNode);
        else
            AddToSelection(FFocusedNode);
        if (!Alive())
            return;
        InvalidateNode(FFocusedNode);
        if (!Alive())
            return;
    }
    DoStateChange({}, {tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsOLEDragging, tsOLEDragPending,
                       tsScrolling, tsScrollPending});
    if (!Alive())
        return;
    StopTimer(dtv::ScrollTimer);

    if (HasState(tsMouseCheckPending)) {
        DoStateChange({}, {tsMouseCheckPending});
        if (!Alive())
            return;
        if (PDataNode Node = std::exchange(FCheckNode, nullptr)) {
            // Released anywhere on the pressed node's row, the box takes its new state.
            if (HitInfo.Node == Node && HitInfo.Positions.Contains(htOnItem))
                DoCheckClick(Node, FPendingCheckState);
            else
                Node->CheckState = NormalForm(Node->CheckState);
            if (!Alive())
                return;
            InvalidateNode(Node);
            if (!Alive())
                return;
        }
    }

    const TColumnIndex ClickIndex = FHeader->Columns()->ClickIndex();
    if (FHeader->Columns()->IsValidColumn(ClickIndex) && ClickIndex == HitInfo.Column) {
        DoColumnClick(ClickIndex, ButtonShift(Message));
        if (!Alive())
            return;
    }

    if (HasState(tsEditPending)) {
        if (FFocusedNode && HitInfo.Node == FFocusedNode && CanEdit(FFocusedNode, HitInfo.Column)) {
            if (!Alive())
                return;
            FEditColumn = FFocusedColumn;
            if (HandleAllocated())
                SetTimer(Handle(), dtv::EditTimer, FEditDelay, nullptr);
        } else if (Alive()) {
            LeaveEditPending();
        }
    }
}

void TBaseDataTree::HandleMouseDblClick(TMessage& Message, const THitInfo& HitInfo)
{
    if (HasState(tsEditPending))
        LeaveEditPending();
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HasState(tsEditing) && (!DoEndEdit() || !Alive()))
        return;
    if (HitInfo.Column == FHeader->Columns()->ClickIndex())
        // The handler hears the buttons too: a double click of the left button is told
        // from one of the others by them.
        DoColumnDblClick(HitInfo.Column, KeysToShiftState(TWMMouse{Message}.Keys()), HitInfo);
    PDataNode Node = HitInfo.Node;
    if (!Node || !Alive())
        return;
    if (HitInfo.Positions.Contains(htOnItemCheckbox)) {
        BeginMouseCheck(Node);
        return;
    }
    const TDTHitParts Parts = HitInfo.Positions;
    bool Toggle = Parts.Contains(htOnItemButton);
    if (FOptions->MiscOptions().Contains(toToggleOnDblClick))
        Toggle = Toggle || Parts.ContainsAny({htOnItemLabel, htOnNormalIcon, htOnStateIcon}) ||
                 FOptions->SelectionOptions().Contains(toFullRowSelect);
    if (Toggle)
        ToggleNode(Node);
}

void TBaseDataTree::BeginMouseCheck(PDataNode Node)
{
    if (PressCheck(Node, tsMouseCheckPending))
        InvalidateNode(Node);
}

void TBaseDataTree::ClearSelectionExcept(PDataNode Node)
{
    if (!Node || !Node->States.Contains(nsSelected)) {
        ClearSelection();
        return;
    }
    if (FSelectionCount <= 1)
        return;
    for (PDataNode Selected : GetSortedSelection(false))
        if (Selected != Node)
            InternalRemoveFromSelection(Selected);
    PackSelection();
    Invalidate();
    Change(nullptr);
}

// --- moves ---

void TBaseDataTree::MouseMove(TShiftState Shift, int X, int Y)
{
    const int Threshold = Mouse ? Mouse->DragThreshold() : 5;
    // The states' and the selection's reports, the scroll's start and the hot node's update
    // run the caller's code, which may free the tree: the move ends there.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HasState(tsDrawSelPending)) {
        if (UpdateBandRect(X, Y)) {
            TRect Band = NormalizeRect(FNewSelRect);
            OffsetRect(Band, FOffsetX, FOffsetY);
            const RECT Area{Band.Left, Band.Top, Band.Right + 1, Band.Bottom + 1};
            InvalidateRect(Handle(), &Area, FALSE);
            UpdateWindow(Handle());
        }
        const TRect Band = NormalizeRect(FNewSelRect);
        if (Band.Width() > Threshold || Band.Height() > Threshold) {
            if (HasState(tsClearPending)) {
                DoStateChange({}, {tsClearPending});
                ClearSelection();
            }
            DoStateChange({tsDrawSelecting}, {tsDrawSelPending});
            if (!Alive())
                return;
            MoveFocusedColumn(FHeader->MainColumn());
            if (ApplyBandSelection(X, Y) && Alive())
                Invalidate();
        }
        return;
    }

    const bool Moved = std::abs(X - FLastClickPos.X) >= FDragThreshold || std::abs(Y - FLastClickPos.Y) >= FDragThreshold;
    if (HasState(tsWheelPanning) && HasState(tsWheelScrolling) &&
        (std::abs(X - FLastClickPos.X) >= Threshold || std::abs(Y - FLastClickPos.Y) >= Threshold)) {
        DoStateChange({}, {tsWheelScrolling});
        if (!Alive())
            return;
    }
    if (HasState(tsKitDragPending) && Moved) {
        StartKitDrag();
        return;
    }
    if (HasState(tsOLEDragPending) && Moved) {
        ExecuteOLEDrag(FLastClickPos);
        return;
    }
    if (CanAutoScroll()) {
        DoAutoScroll(X, Y);
        if (!Alive())
            return;
    }
    if (HasState(tsWheelPanning) || HasState(tsWheelScrolling))
        UpdatePanningCursor(X, Y);
    if (HasState(tsDrawSelecting)) {
        if (HasState(tsScrolling))
            return;
        if (UpdateBandRect(X, Y)) {
            const bool Applied = ApplyBandSelection(X, Y);
            if (!Alive())
                return;
            if (Applied) {
                Invalidate();
            } else {
                TRect Union;
                UnionRect(Union, NormalizeRect(FLastSelRect), NormalizeRect(FNewSelRect));
                OffsetRect(Union, FOffsetX, FOffsetY);
                const RECT Area{Union.Left, Union.Top, Union.Right + 1, Union.Bottom + 1};
                InvalidateRect(Handle(), &Area, FALSE);
            }
            UpdateWindow(Handle());
        }
        return;
    }
    UpdateHotNode(X, Y);
    if (Alive())
        inherited::MouseMove(Shift, X, Y);
}

void TBaseDataTree::StartKitDrag()
{
    // The press is no click now: its release keeps the selection as the drag found it.
    DoStateChange({}, {tsClearPending, tsToggleFocusedSelection, tsEditPending});
    // The tree's own release ends the drag (SendMissingButtonUp); the toolkit must not
    // fake one in the middle of it.
    ExcludeControlState(csLButtonDown);
    TControl::BeginDrag(true, FDragThreshold);
}

void TBaseDataTree::UpdatePanningCursor(int X, int Y)
{
    const int DX = X - FLastClickPos.X;
    const int DY = Y - FLastClickPos.Y;
    const bool Horizontal = FRangeX > ClientWidth();
    const bool Vertical = RangeY() > ClientHeight();
    std::string Name;
    if (std::abs(DX) > PanningNearZone || std::abs(DY) > PanningNearZone) {
        if (Horizontal && Vertical) {
            const char* Column = DX < -PanningAxisZone ? "W" : DX > PanningAxisZone ? "E" : "";
            const char* Row = DY < -PanningAxisZone ? "N" : DY > PanningAxisZone ? "S" : "";
            // Straight above or below the anchor the cursor points up or down.
            if (*Column == '\0')
                Row = DY < 0 ? "N" : "S";
            Name = std::string("DTV_MOVE") + Row + Column;
        } else if (Horizontal) {
            Name = DX < 0 ? "DTV_MOVEW" : "DTV_MOVEE";
        } else {
            Name = DY < 0 ? "DTV_MOVEN" : "DTV_MOVES";
        }
    } else {
        Name = !Horizontal ? "DTV_MOVENS" : Vertical ? "DTV_MOVEALL" : "DTV_MOVEEW";
    }
    if (Name == FPanningCursorName)
        return;
    FPanningCursorName = Name;
    ::SetCursor(PanningCursor(Name));
}

// --- hot tracking, cursor, leave and cancel ---

void TBaseDataTree::UpdateHotNode(int X, int Y)
{
    // The hit test, the hot change and finding the rows ask the caller's handlers, which may
    // free the tree: nothing more is done then (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    THitInfo HitInfo;
    GetHitTestInfoAt(X, Y, true, HitInfo);
    if (!Alive())
        return;
    PDataNode Candidate = nullptr;
    if (HitInfo.Node && (HitInfo.Positions.ContainsAny({htOnItemCheckbox, htOnItemLabel}) ||
                         FOptions->SelectionOptions().Contains(toFullRowSelect)))
        Candidate = HitInfo.Node;
    if (Candidate == FCurrentHotNode)
        return;
    DoHotChange(FCurrentHotNode, Candidate);
    if (!Alive())
        return;
    if (FOptions->PaintOptions().Contains(toHotTrack) || FOptions->MiscOptions().Contains(toCheckSupport)) {
        InvalidateNode(FCurrentHotNode);
        if (!Alive())
            return;
        InvalidateNode(Candidate);
        if (!Alive())
            return;
    }
    FCurrentHotNode = Candidate;
}

void TBaseDataTree::DoHotChange(PDataNode OldNode, PDataNode NewNode)
{
    Fire(OnHotChange, this, OldNode, NewNode);
}

void TBaseDataTree::DoGetCursor(TCursor& Cursor)
{
    Fire(OnGetCursor, this, Cursor);
}

void TBaseDataTree::DoColumnClick(TColumnIndex Column, TShiftState Shift)
{
    Fire(OnColumnClick, this, Column, Shift);
}

void TBaseDataTree::DoColumnDblClick(TColumnIndex Column, TShiftState Shift, const THitInfo& HitInfo)
{
    Fire(OnColumnDblClick, this, Column, Shift, HitInfo);
}

void TBaseDataTree::WMSetCursor(TMessage& Message)
{
    const TWMSetCursor SetCursor{Message};
    // Over the scroll bars and the border the platform's cursors stay.
    const bool Own = SetCursor.CursorWnd() == Handle() && SetCursor.HitTest() == HTCLIENT;
    if (!Own || ComponentState().Contains(csDesigning)) {
        inherited::Dispatch(Message);
        return;
    }
    if (HasState(tsWheelPanning) || HasState(tsWheelScrolling)) {
        DialogService().Beep(MB_OK);
        Message.Result = 1;
        return;
    }
    if (Screen && Screen->Cursor() != crDefault) {
        inherited::Dispatch(Message);
        return;
    }
    TCursor Shape = FOptions->PaintOptions().Contains(toHotTrack) && FCurrentHotNode ? FHotCursor : Cursor();
    DoGetCursor(Shape);
    ::SetCursor(CursorHandle(Shape));
    Message.Result = 1;
}

void TBaseDataTree::CMMouseLeave(TMessage& Message)
{
    // The states' and the hot node's reports and finding the hot row run the caller's code,
    // which may free the tree: the leave ends there, and nobody hears of it any more.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({}, {tsHint});
    if (!Alive())
        return;
    if (!HasState(tsWheelPanning) && !HasState(tsWheelScrolling)) {
        StopTimer(dtv::ScrollTimer);
        DoStateChange({}, {tsScrolling, tsScrollPending});
        if (!Alive())
            return;
    }
    if (PDataNode Hot = FCurrentHotNode) {
        DoHotChange(Hot, nullptr);
        if (!Alive())
            return;
        InvalidateNode(Hot);
        if (!Alive())
            return;
        FCurrentHotNode = nullptr;
    }
    inherited::Dispatch(Message);
}

void TBaseDataTree::WMCancelMode(TMessage& Message)
{
    for (UINT_PTR Timer : {dtv::ExpandTimer, dtv::EditTimer, dtv::HeaderTimer, dtv::ScrollTimer, dtv::SearchTimer})
        StopTimer(Timer);
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
    DoStateChange({}, {tsIncrementalSearching});
    EndPressWithoutRelease();
    inherited::Dispatch(Message);
}

void TBaseDataTree::WMCaptureChanged(TMessage& Message)
{
    // Wheel panning follows the mouse it holds until the next click: without the mouse it
    // hears no click and stops.
    if (PressCancelled(Message)) {
        EndPressWithoutRelease();
        StopWheelPanning();
    }
    inherited::Dispatch(Message);
}

// The press lost its release (the mode cancelled, another window took the mouse): what it
// left for the release (a band, a selection to settle, a check box, a drag, an edit) comes to
// nothing, and a pressed check box shows its state again.
void TBaseDataTree::EndPressWithoutRelease()
{
    StopTimer(dtv::EditTimer);
    if (HasState(tsDrawSelecting))
        Invalidate();
    const bool CheckPressed = HasState(tsMouseCheckPending);
    DoStateChange({}, {tsClearPending, tsToggleFocusedSelection, tsDrawSelPending, tsDrawSelecting, tsEditPending,
                       tsOLEDragPending, tsKitDragPending, tsMouseCheckPending});
    if (PDataNode Node = CheckPressed ? std::exchange(FCheckNode, nullptr) : nullptr) {
        Node->CheckState = NormalForm(Node->CheckState);
        InvalidateNode(Node);
    }
}

// --- band selection ---

bool TBaseDataTree::UpdateBandRect(int X, int Y)
{
    if (HasState(tsDrawSelecting))
        FLastSelRect = FNewSelRect;
    FNewSelRect.Right = std::clamp(X - FOffsetX, 0, std::max(ClientWidth(), FRangeX));
    FNewSelRect.Bottom = std::clamp(Y - FOffsetY, 0, std::max(ClientHeight(), RangeY()));
    return FLastSelRect != FNewSelRect;
}

bool TBaseDataTree::ApplyBandSelection(int, int)
{
    if (FRoot->ChildCount == 0 || !HasState(tsDrawSelecting))
        return false;
    ClearTempCache();
    TDataTreeColumns* Columns = FHeader->Columns();
    const TColumnIndex Main = FHeader->MainColumn();
    TAlignment Alignment = FAlignment;
    TBiDiMode BidiMode = BiDiMode();
    int Left = 0;
    int Right = ClientWidth();
    if (FHeader->UseColumns() && Columns->IsValidColumn(Main)) {
        TDataTreeColumn* Column = Columns->Items(Main);
        Alignment = Column->Alignment();
        BidiMode = Column->BiDiMode();
        GetCellBounds(nullptr, Main, Left, Right);
        Left -= FOffsetX;
        Right = Left + Column->Width();
    }
    const TRect NewRect = NormalizeRect(FNewSelRect);
    const TRect OldRect = NormalizeRect(FLastSelRect);
    // Walking the rows asks the caller's handlers, which may free the tree (the caller asks
    // its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    const bool Changed = BidiMode == bdLeftToRight
                             ? CollectBandNodesLTR(Main, Left, NewRect, OldRect, Alignment, Right)
                             : CollectBandNodesRTL(Main, Left, NewRect, OldRect, Alignment, Right);
    if (!Changed || !Alive())
        return false;
    PackSelection();
    InternalAddToSelection(FTempNodeCache.data(), static_cast<int>(FTempNodeCount), false);
    ClearTempCache();
    Change(nullptr);
    return true;
}

bool TBaseDataTree::CollectBandNodesLTR(TColumnIndex MainColumn, int MainColumnLeft, const TRect& NewRect,
                                        const TRect& OldRect, TAlignment Alignment, int MaxRight)
{
    return CollectBandNodes(MainColumn, MainColumnLeft, NewRect, OldRect, Alignment, MaxRight, false);
}

bool TBaseDataTree::CollectBandNodesRTL(TColumnIndex MainColumn, int MainColumnLeft, const TRect& NewRect,
                                        const TRect& OldRect, TAlignment Alignment, int MaxRight)
{
    return CollectBandNodes(MainColumn, MainColumnLeft, NewRect, OldRect, Alignment, MaxRight, true);
}

int TBaseDataTree::BandTextIndent(PDataNode Node)
{
    int Indent = FMargin + IndentLevels(Node) * static_cast<int>(FIndent);
    if (FOptions->MiscOptions().Contains(toCheckSupport) && FCheckImages && Node->CheckType != ctNone)
        Indent += FCheckImages->Width() + 2;
    bool Ghosted = false;
    // The images are the caller's answers, and a handler may free the tree (the caller asks
    // its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (FImages && QueryImageIndex(Node, ikNormal, Ghosted, FHeader->MainColumn()) >= 0 && Alive())
        Indent += FImages->Width() + 2;
    if (Alive() && FStateImages && QueryImageIndex(Node, ikState, Ghosted, FHeader->MainColumn()) >= 0 && Alive())
        Indent += FStateImages->Width() + 2;
    return Indent;
}

bool TBaseDataTree::CollectBandNodes(TColumnIndex MainColumn, int MainColumnLeft, const TRect& NewRect,
                                     const TRect& OldRect, TAlignment Alignment, int MaxRight, bool RightToLeft)
{
    TDataTreeColumns* Columns = FHeader->Columns();
    const bool Simple = FOptions->SelectionOptions().Contains(toSimpleDrawSelection);
    const bool Ctrl = FDrawSelShiftState.Contains(ssCtrl);
    // Right to left, every horizontal measure is taken from the column's right edge: the
    // rectangles are mirrored into the column and the text is laid out as left to right.
    auto Mirror = [&](const TRect& R) {
        return RightToLeft ? TRect{MainColumnLeft + MaxRight - R.Right, R.Top, MainColumnLeft + MaxRight - R.Left, R.Bottom}
                           : R;
    };
    const TRect New = Mirror(NewRect);
    // At the band's first move the previous band is empty and covers no node, so all
    // that the new band covers is taken at once.
    const TRect Old = Mirror(OldRect);
    if (RightToLeft && Alignment != taCenter)
        Alignment = Alignment == taLeftJustify ? taRightJustify : taLeftJustify;

    const int Top = std::min(New.Top, Old.Top);
    const int Bottom = std::max(New.Bottom, Old.Bottom);
    int NodeTop = 0;
    bool Changed = false;
    // Each row's initialisation, height, images and width are the caller's answers, and a
    // handler may free the tree: the walk ends then (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (PDataNode Node = GetNodeAt(0, Top, false, NodeTop); Node && NodeTop < Bottom && Alive();
         Node = GetNextVisible(Node)) {
        const int Height = static_cast<int>(NodeHeight(Node));
        if (!Alive())
            return false;
        const int TextStart = MainColumnLeft + BandTextIndent(Node);
        if (!Alive())
            return false;
        int NodeRight = MaxRight;
        if (!RightToLeft && FHeader->UseColumns() && FOptions->AutoOptions().Contains(toAutoSpanColumns)) {
            // Only empty cells after the main column carry its text on.
            for (TColumnIndex Next = Columns->GetNextVisibleColumn(MainColumn);
                 Columns->IsValidColumn(Next) && ColumnIsEmpty(Node, Next); Next = Columns->GetNextVisibleColumn(Next))
                NodeRight += Columns->Items(Next)->Width();
        }
        int SpanLeft = TextStart;
        int SpanRight = NodeRight;
        if (!Simple && (TextStart < New.Left || TextStart < Old.Left || Alignment != taLeftJustify)) {
            const int Space = NodeRight - TextStart;
            const int Width = DoGetNodeWidth(Node, MainColumn);
            if (!Alive())
                return false;
            if (Width < Space) {
                if (Alignment == taRightJustify)
                    SpanLeft = NodeRight - Width;
                else if (Alignment == taCenter)
                    SpanLeft = TextStart + (Space - Width) / 2;
                SpanRight = SpanLeft + Width;
            }
        }
        auto Inside = [&](const TRect& R) {
            if (!Overlaps(NodeTop, NodeTop + Height, R.Top, R.Bottom))
                return false;
            return Simple || Overlaps(SpanLeft, SpanRight, R.Left, R.Right);
        };
        const bool InNew = Inside(New);
        const bool InOld = Inside(Old);
        if (InNew != InOld) {
            const bool Selected = Node->States.Contains(nsSelected);
            if (Ctrl || InOld) {
                // Ctrl inverts what the band passes over; a plain band gives up what it left.
                if (Selected) {
                    InternalRemoveFromSelection(Node);
                    Changed = true;
                } else if (Ctrl) {
                    InternalCacheNode(Node);
                    Changed = true;
                }
            } else if (!Selected) {
                InternalCacheNode(Node);
                Changed = true;
            }
        }
        NodeTop += Height;
    }
    return Changed;
}
