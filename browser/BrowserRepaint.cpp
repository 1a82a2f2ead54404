// Repainting changed cells: after each paint the frame notes which cells of which objects
// are on the screen and subscribes those objects in the status list; a change collects the
// rectangles of the cells it concerns, and the timer repaints their union once, 50 ms
// after the first change.
#include <windows.h>

#include <algorithm>

#include "browser/Browser.h"
#include "browser/BrowserGuards.h"
#include "browser/BrowserColumns.h"
#include "browser/SkinnedTree.h"
#include "browser/VisibleCells.h"
#include "platform/Timer.h"
#include "tarnobject/Dirty.h"

namespace {

TRect Union(const TRect& A, const TRect& B)
{
    return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
}

}  // namespace

bool TTarnBrowser::InvalidateObjectCells(TTarnObject* Obj, uint32_t StatusBits, bool Filtered, uint32_t DataBits)
{
    int32_t Index = FVisibleCells->FirstOf(Obj);
    if (Index < 0)
        return false;
    TBusy Busy(FBusy);
    for (; Index < FVisibleCells->Count() && FVisibleCells->Item(Index)->Obj == Obj; ++Index) {
        TVisibleItem* Item = FVisibleCells->Item(Index);
        if (Filtered && !(Item->StatusMask & StatusBits) && !(Item->DataMask & DataBits))
            continue;
        TRect Area = Item->Rect;
        // A change of the object's data may give its row other columns: the row is
        // repainted up to the window's right edge, where added columns appear.
        if (!Filtered)
            Area.Right = std::max(Area.Right, STreeView1->ClientWidth());
        FPendingRect = FRectEmpty ? Area : Union(FPendingRect, Area);
        FRectEmpty = false;
        if (!Timer1->Enabled())
            Timer1->SetEnabled(true);
    }
    return true;
}

void TTarnBrowser::Timer1Timer(TObject*)
{
    if (ComponentState().ContainsAny({csLoading, csDestroying}))
        return;
    TBusy Busy(FBusy);
    if (!FRectEmpty && STreeView1->HandleAllocated()) {
        const RECT Area{FPendingRect.Left, FPendingRect.Top, FPendingRect.Right, FPendingRect.Bottom};
        InvalidateRect(STreeView1->Handle(), &Area, FALSE);
    }
    ResetPendingRect();
    Timer1->SetEnabled(false);
}

void TTarnBrowser::STreeView1AfterPaint(TBaseDataTree*, TCanvas*)
{
    if (FBusy != 0)
        return;
    TBusy Busy(FBusy);
    DeliverToListener(this);
    // Changes are waiting for the timer's repaint; the list is rebuilt after that paint.
    // (The area collected before this paint is kept: this paint need not have covered it.)
    // After a scroll it is rebuilt now all the same: the rows the scroll brought in are
    // followed from their first paint on, or a change of theirs before the timer's
    // repaint would be lost.
    if (!FRectEmpty && !FScrolled)
        return;
    FScrolled = false;
    try {
        if (TheStatusList)
            TheStatusList->Unsubscribe(this, true);
    } catch (...) {
        // At shut-down the status list may already be gone.
    }
    DropVisibleCells();
    ForEachVisibleNode([this](PDataNode Node) { RegisterNodeCells(Node); });
    Fire(OnVisibleChanged, this);
}

void TTarnBrowser::TreeScrolled(int DeltaX, int DeltaY)
{
    // The window's content moved with the scroll, the collected cells with it: the
    // timer's repaint, and changes until the list is rebuilt, find them where they are now.
    // Of the collected area only what is still on the screen waits for the repaint: the
    // rest is gone from the window, and outside it a repaint paints nothing.
    if (!FRectEmpty) {
        OffsetRect(FPendingRect, DeltaX, DeltaY);
        if (!IntersectRect(FPendingRect, FPendingRect, STreeView1->ClientRect()))
            ResetPendingRect();
    }
    for (int32_t I = 0; I < FVisibleCells->Count(); ++I)
        OffsetRect(FVisibleCells->Item(I)->Rect, DeltaX, DeltaY);
    FScrolled = true;
}

void TTarnBrowser::ForEachVisibleNode(const std::function<void(PDataNode Node)>& Proc)
{
    const int ClientHeight = STreeView1->ClientHeight();
    PDataNode Node = STreeView1->GetTopNode();
    // The top row may be cut by the window's top edge: the rows are counted from its
    // display top, so that a row cut by the bottom edge is still one on the screen.
    int Height = Node ? STreeView1->GetDisplayRect(Node, NoColumn, false).Top : 0;
    while (Node) {
        if (STreeView1->IsVisible(Node)) {
            Proc(Node);
            Height += static_cast<int>(STreeView1->NodeHeight(Node));
            if (Height >= ClientHeight)
                return;
        }
        if (Node->FirstChild && STreeView1->Expanded(Node)) {
            Node = Node->FirstChild;
            continue;
        }
        while (Node && Node != STreeView1->RootNode() && !Node->NextSibling)
            Node = Node->Parent;
        Node = Node && Node != STreeView1->RootNode() ? Node->NextSibling : nullptr;
    }
}

void TTarnBrowser::RegisterNodeCells(PDataNode Node)
{
    TTarnObject* O = NodeObject(Node);
    if (!O)
        return;
    const TRect Row = STreeView1->GetDisplayRect(Node, NoColumn, false);
    if (!FWithColumns) {
        // The row shows one text over its whole width.
        FVisibleCells->Insert(New<TVisibleItem>(O, Node, Row, 0, 0));
        return;
    }
    TColumndefs* Set = NodeColumnSet(Node);
    if (!Set)
        return;
    const int Indent = NodeIndent(Node);
    const int OffsetX = STreeView1->OffsetX();
    const int ClientWidth = STreeView1->ClientWidth();
    const TColumnIndex Main = STreeView1->Header()->MainColumn();
    TRect Rest;
    bool HasRest = false;
    for (int32_t I = 0; I < Set->Count(); ++I) {
        TColumnDef* D = Set->Def(I);
        const bool IsMain = I == Main;
        // As the tree lays the cell out (TMyColumns): the main column holds the row's indent.
        const int Left = ZoomValue(D->Position) + (IsMain ? 0 : Indent) + OffsetX;
        const int Right = Left + ZoomValue(D->Param.Width) + (IsMain ? Indent : 0);
        if (Right < 0)
            continue;
        if (Left > ClientWidth)
            break;
        const TRect Cell{Left, Row.Top, Right, Row.Bottom};
        TTarnObject* Obj = D->Param.Obj;
        if (!Obj) {
            Rest = HasRest ? Union(Rest, Cell) : Cell;
            HasRest = true;
            continue;
        }
        FVisibleCells->Insert(New<TVisibleItem>(Obj, Node, Cell, D->Param.StatusMask, D->Param.DataMask));
        if ((D->Param.StatusMask != 0 || D->Param.DataMask != 0) && TheStatusList)
            TheStatusList->Subscribe(Obj, this, D->Param.StatusMask, D->Param.DataMask);
    }
    if (HasRest && Rest.Left != Rest.Right)
        FVisibleCells->Insert(New<TVisibleItem>(O, Node, Rest, 0, 0));
}

void TTarnBrowser::ResetPendingRect()
{
    FPendingRect = TRect{};
    FRectEmpty = true;
}

void TTarnBrowser::DropVisibleCells()
{
    FVisibleCells->FreeAll();
}
