// The tree's answers to the toolkit's hint requests: whether a hint shows at all, and
// which one: the tree's own hint text, a column's hint over the header, a node's hint,
// or a tooltip repeating a cell text that is cut off. Hints of the tree's own kinds are
// shown by TDataTreeHintWindow, which asks the tree for texts, fonts and sizes.
#include "Components/DataTreeview/BaseDataTree.h"

#include <algorithm>

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeHintWindow.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/ui/Forms.h"

namespace {

// The tree's answer to one hint request.
struct THintAnswer {
    bool Show;      // show a hint, or refuse the request
    bool TreeHint;  // shown by the tree's hint window from the tree's hint data
    PDataNode Node;
    TColumnIndex Column;
    std::wstring DefaultHint;
};

// No hint while the tree is busy with the mouse, or over the cell being edited.
bool HintAllowed(TBaseDataTree* Tree, PDataNode Node)
{
    bool Allowed = false;
    if (Tree->IsEditing())
        Allowed = Node != Tree->FocusedNode();
    else if (TCustomForm* Form = GetParentForm(Tree))
        Allowed = Form->Active() || (Application && Application->Active());
    else
        Allowed = Tree->HandleAllocated() && Tree->Focused();
    const TDataTreeStates Busy{tsOLEDragPending, tsOLEDragging, tsKitDragPending, tsKitDragging,
                               tsDrawSelPending, tsDrawSelecting, tsScrolling};
    return Allowed && !GetCapture() && Tree->ShowHint() && (Tree->TreeStates() * Busy).Empty() &&
           Tree->Header()->States().Empty();
}

// The hint of the column under the pointer in the header.
void AnswerHeaderHint(TBaseDataTree* Tree, THintInfo& Info, THintAnswer& Answer)
{
    TDTHeader* Header = Tree->Header();
    TRect CursorRect = Tree->HeaderRect();
    OffsetRect(CursorRect, 0, -Header->Height());
    Answer.Node = nullptr;
    Answer.Column =
        Header->Columns()->GetColumnAndBounds(nullptr, Info.CursorPos, CursorRect.Left, CursorRect.Right, true);
    Info.CursorRect = CursorRect;
    Info.HintPos.Y = std::max(Info.HintPos.Y, Tree->ClientToScreen(TPoint{0, CursorRect.Bottom}).Y);
    if (Answer.Column < 0 || Tree->HasState(tsLeftButtonDown)) {
        Answer.Show = false;
        return;
    }
    Answer.DefaultHint = Header->Columns()->Items(Answer.Column)->Hint();
    Answer.Show = !Answer.DefaultHint.empty();
    Answer.TreeHint = true;
}

// A node's hint, or a tooltip over its text when that is cut off at the edge of its
// column span (Left, Right) or of the window.
void AnswerNodeHint(TBaseDataTree* Tree, THintInfo& Info, int Left, int Right, THintAnswer& Answer)
{
    PDataNode Node = Answer.Node;
    const TColumnIndex Column = Answer.Column;
    // The caller's handlers asked here may free the tree; the caller asks its own watch.
    const TLifeFlag::TWatch Alive = Tree->LifeWatch();
    if (Is<TCustomDataDrawTree>(Tree)) {
        TDTHintData& Data = Tree->HintData();
        Data.HintRect = TRect{};
        Tree->DoGetHintSize(Node, Column, Data.HintRect);
        if (!Alive())
            return;
        if (Data.HintRect.Width() <= 0 || Data.HintRect.Height() <= 0) {
            Answer.Show = false;
            return;
        }
    }
    // Asked before the hint mode is read: it may change it.
    const int Force = Tree->PrepareHint(Node, Column);
    if (!Alive())
        return;
    if (Tree->HintMode() != hmTooltip) {
        TRect CursorRect = Tree->GetDisplayRect(Node, Column, false, false);
        if (!Alive())
            return;
        CursorRect.Left = Left;
        CursorRect.Right = Right;
        Info.CursorRect = CursorRect;
        Info.HintPos.Y = std::max(Info.HintPos.Y, Tree->ClientToScreen(TPoint{CursorRect.Right, CursorRect.Bottom}).Y + 2);
        Answer.TreeHint = true;
        return;
    }
    const TPoint P = Info.CursorPos;
    TRect R;
    bool Show = true;
    if (Node->States.Contains(nsMultiline)) {
        // The hint window finds out whether all of the text shows.
        R = Tree->GetDisplayRect(Node, Column, true, false);
        if (!Alive())
            return;
    } else {
        R = Tree->GetDisplayRect(Node, Column, true, true);
        if (!Alive())
            return;
        const int ClientWidth = Tree->ClientWidth();
        Show = PtInRect(R, P) && Left <= P.X && P.X <= Right &&
               (Force != 0 || R.Right > std::min(Right, ClientWidth) || R.Left < std::max(Left, 0));
    }
    Answer.Show = Show;
    if (!Show)
        return;
    // The tooltip covers the text where it shows: from its right edge on a mirrored tree.
    Info.HintPos = Tree->ClientToScreenRect(R).TopLeft();
    Info.CursorRect = R;
    Answer.TreeHint = true;
}

bool SystemSetting(UINT Action)
{
    BOOL Value = FALSE;
    SystemParametersInfoA(Action, 0, &Value, 0);
    return Value != FALSE;
}

}

int TBaseDataTree::PrepareHint(PDataNode, TColumnIndex)
{
    return 0;
}

void TBaseDataTree::DoGetHintSize(PDataNode Node, TColumnIndex Column, TRect& R)
{
    Fire(OnGetHintSize, this, Node, Column, R);
}

std::wstring TBaseDataTree::DoGetNodeHint(PDataNode, TColumnIndex)
{
    return AnsiToWide(Hint());
}

std::wstring TBaseDataTree::DoGetNodeTooltip(PDataNode, TColumnIndex, bool&)
{
    return AnsiToWide(Hint());
}

TDTHintAnimationType TBaseDataTree::DoGetAnimationType()
{
    TDTHintAnimationType Result = FHintAnimation;
    if (Result == hatSystemDefault) {
        if (!dtv::PlatformIsNT())
            Result = hatSlide;
        else if (!SystemSetting(SPI_GETTOOLTIPANIMATION))
            Result = hatNone;
        else
            Result = SystemSetting(SPI_GETTOOLTIPFADE) ? hatFade : hatSlide;
    }
    if (Result == hatFade && !dtv::CpuHasMMX())
        Result = hatSlide;
    return Result;
}

void TBaseDataTree::CMHintShow(TMessage& Message)
{
    Message.Result = 1;
    THintInfo* Info = TCMHintShow{Message}.HintInfo();
    if (!Info)
        return;
    const TPoint P = Info->CursorPos;
    if (PtInRect(FLastHintRect, P))
        return;
    // The hit, the hint's size, the cells' emptiness and the text's place are the caller's
    // answers, and a handler may free the tree: no hint is shown then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    THitInfo HitInfo;
    GetHitTestInfoAt(P.X, P.Y, true, HitInfo);
    if (!Alive())
        return;
    if (!HintAllowed(this, HitInfo.Node)) {
        DoStateChange({}, {tsHint});
        FLastHintRect = TRect{};
        return;
    }

    Info->HintStr.assign(1, ' ');
    THintAnswer Answer{true, false, HitInfo.Node, HitInfo.Column, {}};
    if (FHeader->UseColumns() && FHeader->Options().Contains(hoShowHint) && FHeader->InHeader(P)) {
        AnswerHeaderHint(this, *Info, Answer);
    } else if (FHintMode == hmDefault) {
        Info->HintStr = GetShortHint(Hint());
    } else if (Answer.Node && Answer.Column >= NoColumn) {
        int Left = 0;
        int Right = 0;
        HintColumnSpan(Answer.Node, Answer.Column, Left, Right);
        AnswerNodeHint(this, *Info, Left, Right, Answer);
    } else if (FHintMode == hmHintAndDefault) {
        Answer.Node = nullptr;
        Answer.DefaultHint = AnsiToWide(GetShortHint(Hint()));
        Answer.Show = !Answer.DefaultHint.empty();
        Answer.TreeHint = true;
    } else {
        Answer.Show = false;
    }
    if (!Alive())
        return;

    if (Answer.Show && Answer.TreeHint) {
        Info->HintWindowClass = TDataTreeHintWindow::StaticClass();
        FHintData.Tree = this;
        FHintData.Node = Answer.Node;
        FHintData.Column = Answer.Column;
        FHintData.DefaultHint = Answer.DefaultHint;
        FHintData.HintText.clear();
        FLastHintRect = Info->CursorRect;
        Info->HintData = &FHintData;
    } else {
        FLastHintRect = TRect{};
    }
    Message.Result = Answer.Show ? 0 : 1;
    if (Answer.Show)
        DoStateChange({tsHint});
    else
        DoStateChange({}, {tsHint});
}

void TBaseDataTree::HintColumnSpan(PDataNode Node, TColumnIndex Column, int& Left, int& Right)
{
    if (Column == NoColumn) {
        Left = 0;
        Right = ClientWidth();
        return;
    }
    GetCellBounds(Node, Column, Left, Right);
    if (!FOptions->AutoOptions().Contains(toAutoSpanColumns))
        return;
    // The text runs on over the empty cells after it.
    TDataTreeColumns* Columns = FHeader->Columns();
    // A cell's emptiness is the caller's answer, whose handler may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (TColumnIndex Next = Columns->GetNextVisibleColumn(Column);
         Columns->IsValidColumn(Next) && ColumnIsEmpty(Node, Next) && Alive();
         Next = Columns->GetNextVisibleColumn(Next)) {
        int NextLeft = 0;
        GetCellBounds(Node, Next, NextLeft, Right);
    }
}

void TBaseDataTree::CMHintShowPause(TMessage& Message)
{
    int32_t* Pause = TCMHintShowPause{Message}.Pause();
    if (!Pause)
        return;
    if (FHintMode == hmTooltip) {
        *Pause = 0;
        return;
    }
    if (dtv::HintAnimationStop && FHeader->UseColumns() && FHeader->Options().Contains(hoShowHint) && Mouse &&
        FHeader->InHeader(ScreenToClient(Mouse->CursorPos())))
        *Pause = 0;
}
