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
#include "platform/Forms.h"

namespace {

std::wstring ShortHint(const std::string& Hint)
{
    return AnsiToWide(GetShortHint(Hint));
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

    TDataTreeColumns* Columns = FHeader->Columns();
    THitInfo HitInfo;
    GetHitTestInfoAt(P.X, P.Y, true, HitInfo);
    PDataNode Node = HitInfo.Node;
    TColumnIndex Column = HitInfo.Column;
    int Left = 0;
    int Right = 0;

    bool Allowed = false;
    if (HasState(tsEditing)) {
        Allowed = Node != FFocusedNode;
    } else if (TCustomForm* Form = GetParentForm(this)) {
        Allowed = Form->Active() || (Application && Application->Active());
    } else {
        Allowed = HandleAllocated() && Focused();
    }
    const TDataTreeStates Busy{tsOLEDragPending, tsOLEDragging, tsKitDragPending, tsKitDragging,
                               tsDrawSelPending, tsDrawSelecting, tsScrolling};
    if (GetCapture() || !ShowHint() || !(TreeStates() * Busy).Empty() || !FHeader->States().Empty() || !Allowed) {
        DoStateChange({}, {tsHint});
        FLastHintRect = TRect{};
        return;
    }

    Message.Result = 0;
    Info->HintStr.assign(1, ' ');
    bool TreeHint = false;
    std::wstring DefaultHint;
    if (FHeader->UseColumns() && FHeader->Options().Contains(hoShowHint) && FHeader->InHeader(P)) {
        TRect CursorRect = FHeaderRect;
        OffsetRect(CursorRect, 0, -FHeader->Height());
        Node = nullptr;
        Column = Columns->GetColumnAndBounds(nullptr, P, CursorRect.Left, CursorRect.Right, true);
        Info->CursorRect = CursorRect;
        Info->HintPos.Y = std::max(Info->HintPos.Y, ClientToScreen(TPoint{0, CursorRect.Bottom}).Y);
        if (Column < 0 || HasState(tsLeftButtonDown)) {
            Message.Result = 1;
        } else {
            DefaultHint = Columns->Items(Column)->Hint();
            if (DefaultHint.empty())
                Message.Result = 1;
            else
                TreeHint = true;
        }
    } else if (FHintMode == hmDefault) {
        Info->HintStr = GetShortHint(Hint());
    } else if (Node && Column >= NoColumn) {
        if (Is<TCustomDataDrawTree>(this)) {
            FHintData.HintRect = TRect{};
            DoGetHintSize(Node, Column, FHintData.HintRect);
            if (FHintData.HintRect.Width() <= 0 || FHintData.HintRect.Height() <= 0)
                Message.Result = 1;
        }
        if (Message.Result == 0) {
            if (Column == NoColumn) {
                Left = 0;
                Right = ClientWidth();
            } else {
                GetCellBounds(Node, Column, Left, Right);
                if (FOptions->AutoOptions().Contains(toAutoSpanColumns)) {
                    // The text runs on over the empty cells after it.
                    for (TColumnIndex Next = Columns->GetNextVisibleColumn(Column);
                         Columns->IsValidColumn(Next) && ColumnIsEmpty(Node, Next);
                         Next = Columns->GetNextVisibleColumn(Next)) {
                        int NextLeft = 0;
                        GetCellBounds(Node, Next, NextLeft, Right);
                    }
                }
            }
            const int Force = PrepareHint(Node, Column);
            if (FHintMode == hmTooltip) {
                TRect R;
                bool Show = true;
                if (Node->States.Contains(nsMultiline)) {
                    R = GetDisplayRect(Node, Column, true, false);
                } else {
                    R = GetDisplayRect(Node, Column, true, true);
                    Show = PtInRect(R, P) && Left <= P.X && P.X <= Right &&
                           (Force != 0 || R.Right > std::min(Right, ClientWidth()) || R.Left < std::max(Left, 0));
                }
                if (Show) {
                    Info->HintPos = ClientToScreen(TPoint{R.Left, R.Top});
                    Info->CursorRect = R;
                    TreeHint = true;
                } else {
                    Message.Result = 1;
                }
            } else {
                TRect CursorRect = GetDisplayRect(Node, Column, false, false);
                CursorRect.Left = Left;
                CursorRect.Right = Right;
                Info->CursorRect = CursorRect;
                Info->HintPos.Y =
                    std::max(Info->HintPos.Y, ClientToScreen(TPoint{CursorRect.Right, CursorRect.Bottom}).Y + 2);
                TreeHint = true;
            }
        }
    } else if (FHintMode == hmHintAndDefault) {
        Node = nullptr;
        DefaultHint = ShortHint(Hint());
        if (DefaultHint.empty())
            Message.Result = 1;
        else
            TreeHint = true;
    } else {
        Message.Result = 1;
    }

    if (TreeHint && Message.Result == 0) {
        Info->HintWindowClass = TDataTreeHintWindow::StaticClass();
        FHintData.Tree = this;
        FHintData.Node = Node;
        FHintData.Column = Column;
        FHintData.DefaultHint = DefaultHint;
        FHintData.HintText.clear();
        FLastHintRect = Info->CursorRect;
        Info->HintData = &FHintData;
    } else {
        FLastHintRect = TRect{};
    }
    if (Message.Result == 0)
        DoStateChange({tsHint});
    else
        DoStateChange({}, {tsHint});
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
