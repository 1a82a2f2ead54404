// Where things are: the scroll offsets and ranges with the scroll bars, a node's row,
// cell and text rectangles, bringing a node into view, and invalidating rows.
#include <commctrl.h>

#include <algorithm>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"

namespace {

bool HasHorizontalBar(TScrollStyle Style)
{
    return Style == ssHorizontal || Style == ssBoth;
}

bool HasVerticalBar(TScrollStyle Style)
{
    return Style == ssVertical || Style == ssBoth;
}

// Sets the scroll bar Bar of Wnd for content of Range pixels shown Page pixels at a time
// from Offset: shown while the content does not fit, or always (then disabled while it
// fits), else hidden. Answers the offset the bar's position then gives.
int ApplyScrollBar(HWND Wnd, int Bar, int Range, int Page, int Offset, bool Always, bool DoRepaint)
{
    SCROLLINFO Info{};
    Info.cbSize = sizeof(Info);
    Info.fMask = SIF_ALL;
    if (Page < Range || Always) {
        Info.nMax = Range;
        Info.nPage = static_cast<UINT>(std::max(Page + 1, 0));
        Info.nPos = -Offset;
        if (Always)
            Info.fMask |= SIF_DISABLENOSCROLL;
        ShowScrollBar(Wnd, Bar, TRUE);
        SetScrollInfo(Wnd, Bar, &Info, DoRepaint);
    } else {
        SetScrollInfo(Wnd, Bar, &Info, DoRepaint);
        ShowScrollBar(Wnd, Bar, FALSE);
    }
    return -GetScrollPos(Wnd, Bar);
}

// Hides the toolkit's drag image, when one is shown, for as long as it lives.
class TKitDragImageHidden {
public:
    explicit TKitDragImageHidden(bool Dragging) : FDragging(Dragging)
    {
        if (FDragging)
            ImageList_DragShowNolock(FALSE);
    }
    ~TKitDragImageHidden()
    {
        if (FDragging)
            ImageList_DragShowNolock(TRUE);
    }
    TKitDragImageHidden(const TKitDragImageHidden&) = delete;
    TKitDragImageHidden& operator=(const TKitDragImageHidden&) = delete;

private:
    bool FDragging;
};
}

// --- offsets and scroll bars ---

int TBaseDataTree::RangeY() const
{
    const int64_t Total = std::max<int64_t>(FRoot->TotalHeight, FDefaultNodeHeight);
    return static_cast<int>(Total - FRoot->NodeHeight);
}

void TBaseDataTree::SetOffsetX(int Value)
{
    DoSetOffsetXY(TPoint{Value, FOffsetY}, DefaultScrollUpdateFlags);
}

void TBaseDataTree::SetOffsetY(int Value)
{
    DoSetOffsetXY(TPoint{FOffsetX, Value}, DefaultScrollUpdateFlags);
}

bool TBaseDataTree::DoSetOffsetXY(TPoint Value, TDTScrollUpdateOptions Options, const TRect* ClipRect)
{
    if (!HandleAllocated()) {
        // No bar measures the range until the window comes; it may never have been measured.
        FRangeX = MeasureRangeX();
        KeepOffsetGivenWithoutWindow(Value);
    }
    const int X = std::min(std::max(Value.X, ClientWidth() - FRangeX), 0);
    const int Y = std::min(std::max(Value.Y, ClientHeight() - RangeY()), 0);
    if (X == FOffsetX && Y == FOffsetY)
        return false;
    const int DeltaX = X - FOffsetX;
    const int DeltaY = Y - FOffsetY;
    FOffsetX = X;
    FOffsetY = Y;
    if (Application)
        Application->CancelHint();
    if (FUpdateCount == 0 && HandleAllocated()) {
        // The toolkit's drag image lies on the screen: scrolled along it would leave copies.
        const TKitDragImageHidden Hidden(HasState(tsKitDragging));
        if (Options.Contains(suScrollClientArea)) {
            TGraphic* Graphic = FBackground->Graphic();
            if (FOptions->PaintOptions().Contains(toShowBackground) && Is<TBitmap>(Graphic)) {
                // The background stays in place: only the child windows move.
                HDWP Positions = BeginDeferWindowPos(static_cast<int>(WinControls().size()));
                for (TWinControl* Child : WinControls())
                    if (Child->HandleAllocated() && Positions)
                        Positions = DeferWindowPos(Positions, Child->Handle(), nullptr, Child->Left() + DeltaX,
                                                   Child->Top() + DeltaY, 0, 0,
                                                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
                if (Positions)
                    EndDeferWindowPos(Positions);
                InvalidateRect(Handle(), nullptr, FALSE);
            } else {
                RECT Clip{};
                if (ClipRect)
                    Clip = RECT{ClipRect->Left, ClipRect->Top, ClipRect->Right, ClipRect->Bottom};
                ScrollWindow(Handle(), DeltaX, DeltaY, nullptr, ClipRect ? &Clip : nullptr);
            }
        }
        if (Options.Contains(suUpdateNonClient)) {
            const TDataTreeStates States = TreeStates();
            const bool RepaintBars = Options.Contains(suRepaintScrollBars);
            if (DeltaX != 0) {
                if (Options.Contains(suRepaintHeader) && FHeader->Options().Contains(hoVisible))
                    FHeader->Invalidate(nullptr);
                if (!States.Contains(tsSizing) && HasHorizontalBar(FScrollBarOptions->ScrollBars()))
                    UpdateHorizontalScrollBar(RepaintBars);
            }
            if (DeltaY != 0 && !States.Contains(tsSizing) && !States.Contains(tsThumbTracking)) {
                UpdateVerticalScrollBar(RepaintBars);
                if (!FHeader->UseColumns() && !States.Contains(tsDrawSelPending) &&
                    !States.Contains(tsDrawSelecting))
                    UpdateHorizontalScrollBar(RepaintBars);
            }
        }
    }
    // The content moved under a resting pointer: the hot node is the one now under it. Finding
    // it asks the caller's handlers, which may free the tree: the scroll is reported no more.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HandleAllocated() && Mouse) {
        const TPoint P = ScreenToClient(Mouse->CursorPos());
        if (PtInRect(ClientRect(), P))
            UpdateHotNode(P.X, P.Y);
    }
    if (Alive())
        DoScroll(DeltaX, DeltaY);
    return true;
}

void TBaseDataTree::KeepOffsetGivenWithoutWindow(TPoint Value)
{
    // An offset passed unchanged is the other one of a single offset's change: what was
    // given for it before stays.
    const TPoint Before = FOffsetGivenWithoutWindow.value_or(TPoint{FOffsetX, FOffsetY});
    FOffsetGivenWithoutWindow =
        TPoint{Value.X == FOffsetX ? Before.X : Value.X, Value.Y == FOffsetY ? Before.Y : Value.Y};
}

int TBaseDataTree::MeasureRangeX()
{
    return FHeader->UseColumns() ? FHeader->Columns()->TotalWidth() : WidestVisibleExtent();
}

void TBaseDataTree::DoScroll(int DeltaX, int DeltaY)
{
    Fire(OnScroll, this, DeltaX, DeltaY);
}

void TBaseDataTree::VerticalScrollBarUpdated(bool) {}

void TBaseDataTree::HorizontalScrollBarUpdated(bool) {}

void TBaseDataTree::UpdateScrollBars(bool DoRepaint)
{
    if (!HandleAllocated())
        return;
    // The scroll's report may free the tree (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    UpdateVerticalScrollBar(DoRepaint);
    if (Alive())
        UpdateHorizontalScrollBar(DoRepaint);
}

void TBaseDataTree::UpdateHorizontalScrollBar(bool DoRepaint)
{
    if (!HandleAllocated())
        return;
    // Measuring the rows asks the caller's handlers, and the scroll is reported to them: they
    // may free the tree (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    const int RangeX = MeasureRangeX();
    if (!Alive())
        return;
    FRangeX = RangeX;
    if (!HasHorizontalBar(FScrollBarOptions->ScrollBars())) {
        // The window is made without this bar (CreateParams), so hiding it changes no size
        // and runs no handler; only the offset's report below may free the tree.
        ShowScrollBar(Handle(), SB_HORZ, FALSE);
        SetOffsetX(FOffsetX);
    } else {
        const int Offset = ApplyScrollBar(Handle(), SB_HORZ, FRangeX, ClientWidth(), FOffsetX,
                                          FScrollBarOptions->AlwaysVisible(), DoRepaint);
        // The bar shown or hidden resizes the client area, whose handling may free the tree.
        if (!Alive())
            return;
        SetOffsetX(Offset);
    }
    if (Alive())
        HorizontalScrollBarUpdated(DoRepaint);
}

void TBaseDataTree::UpdateVerticalScrollBar(bool DoRepaint)
{
    if (!HandleAllocated())
        return;
    // The scroll's report may free the tree (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!HasVerticalBar(FScrollBarOptions->ScrollBars())) {
        // As for the horizontal bar: hiding a bar the window never had runs no handler.
        ShowScrollBar(Handle(), SB_VERT, FALSE);
        SetOffsetY(FOffsetY);
    } else {
        const int Offset = ApplyScrollBar(Handle(), SB_VERT, RangeY(), ClientHeight(), FOffsetY,
                                          FScrollBarOptions->AlwaysVisible(), DoRepaint);
        // The bar shown or hidden resizes the client area, whose handling may free the tree.
        if (!Alive())
            return;
        SetOffsetY(Offset);
    }
    if (Alive())
        VerticalScrollBarUpdated(DoRepaint);
}

bool TBaseDataTree::ScrollIntoView(PDataNode Node, bool Center, bool Horizontally)
{
    if (!Node || Node == FRoot)
        return false;
    // Expanding the parents and finding the node's place ask the caller's handlers, which
    // may free the tree: nothing is scrolled then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (PDataNode Run = Node->Parent; Run && Run != FRoot; Run = Run->Parent) {
        if (!Run->States.Contains(nsExpanded))
            ToggleNode(Run);
        if (!Alive())
            return false;
    }
    const TColumnIndex Column =
        FHeader->UseColumns() && FHeader->Columns()->IsValidColumn(FFocusedColumn) ? FFocusedColumn : NoColumn;
    const TRect R =
        GetDisplayRect(Node, Column, !FOptions->MiscOptions().Contains(toGridExtensions), false);
    if (!Alive())
        return false;
    bool Result = false;
    const int Height = ClientHeight();
    if (R.Top < 0) {
        SetOffsetY(FOffsetY - R.Top + (Center ? Height / 2 : 0));
        Result = true;
    } else if (R.Bottom > Height || Center) {
        int Offset = FOffsetY + (Center ? Height / 2 : Height) - R.Bottom;
        const bool BarShown = HandleAllocated() && (GetWindowLongPtrA(Handle(), GWL_STYLE) & WS_HSCROLL) != 0;
        if (!FHeader->UseColumns() && !BarShown && FRangeX > ClientWidth())
            Offset -= GetSystemMetrics(SM_CYHSCROLL);
        SetOffsetY(Offset);
        Result = true;
    }
    // The scroll is reported to the caller's handler, which may free the tree.
    if (!Alive())
        return Result;
    if (Horizontally && (R.Right > ClientWidth() || R.Left < 0)) {
        SetOffsetX(FOffsetX + ClientWidth() / 2 - (R.Left + R.Right) / 2);
        Result = true;
    }
    return Result;
}

// --- rectangles ---

void TBaseDataTree::GetCellBounds(PDataNode Node, TColumnIndex Column, int& Left, int& Right)
{
    FHeader->Columns()->GetColumnBounds(Node, Column, Left, Right);
}

TColumnIndex TBaseDataTree::GetColumnAtX(PDataNode Node, int X, int& Left, int& Right, bool Relative)
{
    return FHeader->Columns()->GetColumnAndBounds(Node, TPoint{X, 0}, Left, Right, Relative);
}

TRect TBaseDataTree::GetDisplayRect(PDataNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped)
{
    Assert(Node != nullptr, "Node must not be nil.", DataTreesPath, __LINE__);
    Assert(Node != FRoot, "Node must not be the hidden root node.", DataTreesPath, __LINE__);
    const bool MainColumnHit = Column == NoColumn || Column == FHeader->MainColumn();
    // The node's initialisation, the rows' heights and the text's images and width are the
    // caller's answers, and a handler may free the tree: the rectangle is then empty and
    // nothing of the tree is read further (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!Node->States.Contains(nsInitialized)) {
        InitNode(Node);
        if (!Alive())
            return TRect{};
    }
    if (!FullyVisible(Node))
        return TRect{};
    const int Indent = MainColumnHit ? static_cast<int>(GetNodeLevel(Node) * FIndent) : 0;

    // The top from the nearest cached node before it, else from the first visible node.
    int Top = 0;
    PDataNode Run = nullptr;
    if (HasState(tsUseCache) && !FPositionCache.empty())
        Run = FindInPositionCache(Node, Top);
    else
        Run = GetFirstVisibleNoInit();
    for (; Run && Run != Node; Run = GetNextVisibleNoInit(Run)) {
        Top += static_cast<int>(NodeHeight(Run));
        if (!Alive())
            return TRect{};
    }

    const int Width = std::max(ClientWidth(), FRangeX);
    const int Height = static_cast<int>(NodeHeight(Node));
    if (!Alive())
        return TRect{};
    TRect R{0, Top, Width, Top + Height};
    if (Column == NoColumn) {
        OffsetRect(R, FOffsetX, FOffsetY);
    } else {
        GetCellBounds(Node, Column, R.Left, R.Right);
        --R.Right;
        OffsetRect(R, 0, FOffsetY);
    }
    if (!TextOnly)
        return R;

    int Offset = FMargin + Indent;
    if (MainColumnHit) {
        if (FOptions->PaintOptions().Contains(toShowRoot))
            Offset += static_cast<int>(FIndent);
        if (FOptions->MiscOptions().Contains(toCheckSupport) && FCheckImages && Node->CheckType != ctNone)
            Offset += FCheckImages->Width() + 2;
    }
    bool Ghosted = false;
    const bool StateImage = FStateImages && QueryImageIndex(Node, ikState, Ghosted, Column) > -1;
    if (!Alive())
        return TRect{};
    if (StateImage)
        Offset += FStateImages->Width() + 2;
    const bool NormalImage = FImages && QueryImageIndex(Node, ikNormal, Ghosted, Column) > -1;
    if (!Alive())
        return TRect{};
    if (NormalImage)
        Offset += FImages->Width() + 2;

    TAlignment Alignment = FAlignment;
    TBiDiMode BiDi = BiDiMode();
    if (Column != NoColumn && FHeader->Columns()->IsValidColumn(Column)) {
        TDataTreeColumn* Item = FHeader->Columns()->Items(Column);
        Alignment = Item->Alignment();
        BiDi = Item->BiDiMode();
    }
    const bool RightToLeft = BiDi != bdLeftToRight;
    if (RightToLeft) {
        R.Right -= Offset;
        Alignment = MirroredAlignment(Alignment);
    } else {
        R.Left += Offset;
    }
    const int TextWidth = DoGetNodeWidth(Node, Column);
    if (!Alive())
        return TRect{};
    if (Unclipped) {
        if (R.Width() < TextWidth)
            Alignment = RightToLeft ? taRightJustify : taLeftJustify;
    } else if (TextWidth >= R.Width()) {
        return R;
    }
    return AlignedSpan(R, TextWidth, Alignment);
}

int TBaseDataTree::WidestVisibleExtent()
{
    // Each row's initialisation, width and height are the caller's answers, and a handler may
    // free the tree: the walk ends then (the caller asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    int NodeTop = 0;
    PDataNode Run = GetNodeAt(0, 0, true, NodeTop);
    if (!Alive())
        return 0;
    int Widest = 0;
    if (Run) {
        const bool ShowRoot = FOptions->PaintOptions().Contains(toShowRoot);
        int X = static_cast<int>((GetNodeLevel(Run) + (ShowRoot ? 1 : 0)) * FIndent);
        if (FStateImages)
            X += FStateImages->Width() + 2;
        if (FImages)
            X += FImages->Width() + 2;
        const bool Checks = FOptions->MiscOptions().Contains(toCheckSupport) && FCheckImages;
        for (int Bottom = NodeTop; Run && Bottom <= Height();) {
            if (!Run->States.Contains(nsInitialized)) {
                InitNode(Run);
                if (!Alive())
                    return 0;
            }
            const int CheckWidth = Checks && Run->CheckType != ctNone ? FCheckImages->Width() + 2 : 0;
            const int Width = DoGetNodeWidth(Run, NoColumn);
            if (!Alive())
                return 0;
            Widest = std::max(Widest, X + CheckWidth + Width);
            const int RowHeight = static_cast<int>(NodeHeight(Run));
            if (!Alive())
                return 0;
            Bottom += RowHeight;
            PDataNode Next = GetNextVisible(Run);
            if (!Alive())
                return 0;
            if (Next)
                X += CountLevelDifference(Run, Next) * static_cast<int>(FIndent);
            Run = Next;
        }
    }
    return Widest + 2 * FMargin;
}

int TBaseDataTree::MeasureColumnWidth(TColumnIndex Column)
{
    const int ImagesWidth = FImages ? FImages->Width() + 2 : 0;
    const int StateWidth = FStateImages ? FStateImages->Width() + 2 : 0;
    const int CheckWidth = FCheckImages ? FCheckImages->Width() + 2 : 0;
    const bool Main = Column == FHeader->MainColumn();
    const bool WithCheck = Main && FOptions->MiscOptions().Contains(toCheckSupport) && FCheckImages;
    PDataNode Run = GetFirstVisible();
    int Offset = 0;
    if (Main && Run)
        Offset = static_cast<int>((GetNodeLevel(Run) + (FOptions->PaintOptions().Contains(toShowRoot) ? 1 : 0)) *
                                  FIndent);
    Offset += 2 * FMargin;
    int Widest = 0;
    bool Ghosted = false;
    while (Run) {
        int Width = Offset;
        if (WithCheck && Run->CheckType != ctNone)
            Width += CheckWidth;
        if (FImages && QueryImageIndex(Run, ikNormal, Ghosted, Column) >= 0)
            Width += ImagesWidth;
        if (FStateImages && QueryImageIndex(Run, ikState, Ghosted, Column) >= 0)
            Width += StateWidth;
        Widest = std::max(Widest, Width + DoGetNodeWidth(Run, Column, nullptr));
        PDataNode Next = GetNextVisible(Run);
        if (Main && Next)
            Offset += CountLevelDifference(Run, Next) * static_cast<int>(FIndent);
        Run = Next;
    }
    if (FOptions->PaintOptions().Contains(toShowVertGridLines))
        ++Widest;
    return Widest;
}

int TBaseDataTree::DoGetNodeWidth(PDataNode, TColumnIndex, TCanvas*)
{
    return 0;
}

TCanvas* TBaseDataTree::MeasuringCanvas()
{
    return HandleAllocated() ? Canvas() : OffScreenCanvas();
}

TCanvas* TBaseDataTree::OffScreenCanvas()
{
    if (!FOffScreenCanvas) {
        FOffScreenDC = CreateCompatibleDC(nullptr);
        FOffScreenCanvas.reset(New<TCanvas>());
        FOffScreenCanvas->SetHandle(FOffScreenDC);
    }
    return FOffScreenCanvas.get();
}

int TBaseDataTree::QueryImageIndex(PDataNode Node, TDTImageKind Kind, bool& Ghosted, TColumnIndex Column)
{
    Ghosted = false;
    int Index = -1;
    DoGetImageIndex(Node, Kind, Column, Ghosted, Index);
    return Index;
}

void TBaseDataTree::DoGetImageIndex(PDataNode Node, TDTImageKind Kind, TColumnIndex Column, bool& Ghosted, int& Index)
{
    Fire(OnGetImageIndex, this, Node, Kind, Column, Ghosted, Index);
}

// --- invalidation ---

TRect TBaseDataTree::InvalidateNode(PDataNode Node)
{
    if (FUpdateCount > 0 || !HandleAllocated() || !Node || Node == FRoot)
        return TRect{};
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TRect R = GetDisplayRect(Node, NoColumn, false);
    if (!Alive())
        return R;
    RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    InvalidateRect(Handle(), &Area, FALSE);
    return R;
}

void TBaseDataTree::InvalidateToBottom(PDataNode Node)
{
    if (FUpdateCount > 0 || !HandleAllocated())
        return;
    if (!Node || Node == FRoot) {
        Invalidate();
        return;
    }
    if (!Node->States.Contains(nsInitialized) || !FullyVisible(Node))
        return;
    const TLifeFlag::TWatch Alive = LifeWatch();
    const TRect R = GetDisplayRect(Node, NoColumn, false);
    if (!Alive() || R.Top >= ClientHeight())
        return;
    RECT Area{0, R.Top, ClientWidth(), ClientHeight()};
    InvalidateRect(Handle(), &Area, FALSE);
}

void TBaseDataTree::InvalidateColumn(TColumnIndex Column)
{
    if (FUpdateCount > 0 || !HandleAllocated() || !FHeader->Columns()->IsValidColumn(Column))
        return;
    int Left = 0;
    int Right = 0;
    GetCellBounds(nullptr, Column, Left, Right);
    RECT Area{Left, 0, Right, ClientHeight()};
    InvalidateRect(Handle(), &Area, FALSE);
}

void TBaseDataTree::ComputeHeaderRect()
{
    TRect R{0, 0, Width(), Height()};
    if (HandleAllocated())
        R = InsideWindowFrame(R, Handle());
    // Each side by its own edge's border and bevel, as the client area below: with a bevel
    // on one side only, the strip neither stops short of its end nor runs under the bevel.
    const TRect Frame = BevelFrame();
    R.Left += Frame.Left;
    R.Right -= Frame.Right;
    R.Top += Frame.Top;
    if (!FHeader->Options().Contains(hoVisible))
        R.Bottom = R.Top;
    else if (R.Left <= R.Right)
        R.Bottom = R.Top + FHeader->Height();
    else
        R = TRect{};
    FHeaderRect = R;
}
