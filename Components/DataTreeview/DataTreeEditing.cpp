// In-place editing of a cell. The edit link does the editing; the tree decides when an
// edit may start, obtains the link, places it over the cell, keeps the states and fires
// the events. A link is driven in this order: PrepareEdit, SetBounds, BeginEdit, SetBounds
// again whenever the cell moves, and finally EndEdit or CancelEdit.
#include "Components/DataTreeview/BaseDataTree.h"

#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"

namespace {
// Help context of the error a handler raises by giving no editor.
constexpr int hcEditLinkMissing = 2000;
}

bool TBaseDataTree::EditNode(PDataNode Node, TColumnIndex Column)
{
    Assert(Node != nullptr, "Node must not be nil.", DataTreesPath, __LINE__);
    Assert(Column > InvalidColumn && Column < FHeader->Columns()->Count(),
           "Column must be a valid column index (-1 if no header is shown).", DataTreesPath, __LINE__);
    if (HasState(tsEditing) || FOptions->MiscOptions().Contains(toReadOnly))
        return HasState(tsEditing);
    // Moving the focus asks the caller's handlers, which may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetFocusedNode(Node);
    if (!Alive() || FFocusedNode != Node)
        return false;
    if (!CanEdit(Node, Column) || !Alive())
        return false;
    FEditColumn = Column;
    if (!Node->States.Contains(nsInitialized))
        InitNode(Node);
    DoEdit();
    return HasState(tsEditing);
}

bool TBaseDataTree::CanEdit(PDataNode Node, TColumnIndex Column)
{
    const TDTMiscOptions Misc = FOptions->MiscOptions();
    return Misc.Contains(toEditable) && Enabled() && !Misc.Contains(toReadOnly) && DoCanEdit(Node, Column);
}

bool TBaseDataTree::DoCanEdit(PDataNode Node, TColumnIndex Column)
{
    bool Allowed = true;
    Fire(OnEditing, this, Node, Column, Allowed);
    return Allowed;
}

TInterfacePtr<IDTEditLink> TBaseDataTree::DoCreateEditor(PDataNode Node, TColumnIndex Column)
{
    TInterfacePtr<IDTEditLink> Link;
    // The handler may free the tree: with the tree gone no editor is wanted, and a handler
    // that gave none is no fault then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnCreateEditor, this, Node, Column, Link);
    if (!Alive())
        return {};
    if (OnCreateEditor && !Link)
        RaiseTreeError(L"Edit link must not be nil.", hcEditLinkMissing);
    return Link;
}

void TBaseDataTree::LeaveEditPending()
{
    StopTimer(dtv::EditTimer);
    DoStateChange({}, {tsEditPending});
}

void TBaseDataTree::MoveFocusedColumn(TColumnIndex Column)
{
    if (Column == FFocusedColumn)
        return;
    if (HasState(tsEditPending))
        LeaveEditPending();
    FFocusedColumn = Column;
}

void TBaseDataTree::EditTimerFired()
{
    // The edit a second click armed, unless it was given up meanwhile; the cell is asked
    // again, as the tree or the handler may refuse it by now.
    const bool Pending = HasState(tsEditPending);
    LeaveEditPending();
    if (Pending && FFocusedNode && CanEdit(FFocusedNode, FEditColumn))
        DoEdit();
}

void TBaseDataTree::DoEdit()
{
    if (Application)
        Application->CancelHint();
    StopTimer(dtv::ScrollTimer);
    LeaveEditPending();
    if (!FFocusedNode || FFocusedNode->States.Contains(nsDisabled) ||
        FOptions->MiscOptions().Contains(toReadOnly) || FEditLink)
        return;
    // The editor, the node's place and its text are the caller's answers, and a handler
    // may free the tree: the edit starts no further then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TInterfacePtr<IDTEditLink> Created = DoCreateEditor(FFocusedNode, FEditColumn);
    if (!Alive() || !Created)
        return;
    FEditLink = Created;
    DoStateChange({tsEditing},
                  {tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsDrawSelecting, tsMouseCheckPending,
                   tsOLEDragging, tsOLEDragPending, tsScrolling, tsScrollPending, tsKitDragPending});
    if (!Alive())
        return;
    ScrollIntoView(FFocusedNode, FOptions->SelectionOptions().Contains(toCenterScrollIntoView), true);
    if (!Alive())
        return;
    // The link may end or cancel the edit from inside its own calls, which releases it;
    // this reference keeps it alive until they return.
    TInterfacePtr<IDTEditLink> Link = FEditLink;
    if (Link->PrepareEdit(this, FFocusedNode, FEditColumn)) {
        if (!Alive())
            return;
        UpdateEditBounds();
        if (!Alive())
            return;
        InvalidateNode(FFocusedNode);
        if (!Alive())
            return;
        if (!Link->BeginEdit() && Alive())
            DoStateChange({}, {tsEditing});
    } else {
        if (!Alive())
            return;
        DoStateChange({}, {tsEditing});
    }
    if (Alive() && !HasState(tsEditing) && FEditLink == Link)
        FEditLink.Reset();
}

void TBaseDataTree::UpdateEditBounds()
{
    if (!HasState(tsEditing) || !FEditLink || !FFocusedNode)
        return;
    const bool Multiline = FFocusedNode->States.Contains(nsMultiline);
    // The cell's place is the caller's answer, whose handler may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TRect R = GetDisplayRect(FFocusedNode, FEditColumn, true, !Multiline);
    if (!Alive())
        return;
    if (FOptions->MiscOptions().Contains(toGridExtensions)) {
        TAlignment Alignment = FAlignment;
        TBiDiMode BiDi = BiDiMode();
        if (FHeader->Columns()->IsValidColumn(FEditColumn)) {
            TDataTreeColumn* Item = FHeader->Columns()->Items(FEditColumn);
            Alignment = Item->Alignment();
            BiDi = Item->BiDiMode();
        }
        if (BiDi != bdLeftToRight)
            Alignment = MirroredAlignment(Alignment);
        const TRect Cell = GetDisplayRect(FFocusedNode, FEditColumn, false);
        if (!Alive())
            return;
        if (Alignment == taLeftJustify)
            R.Right = Cell.Right;
        else
            R.Left = Cell.Left;
    }
    if (FOptions->PaintOptions().Contains(toShowHorzGridLines))
        --R.Bottom;
    FEditLink->SetBounds(R);
}

void TBaseDataTree::GetTextInfo(PDataNode, TColumnIndex, TFont* AFont, TRect& R, std::wstring& Text)
{
    R = TRect{};
    Text.clear();
    if (AFont)
        AFont->Assign(Font());
}

bool TBaseDataTree::EndEditNode()
{
    if (!HasState(tsEditing) && !HasState(tsEditPending))
        return true;
    return DoEndEdit();
}

bool TBaseDataTree::CancelEditNode()
{
    if (!HandleAllocated() || (!HasState(tsEditing) && !HasState(tsEditPending)))
        return true;
    return DoCancelEdit();
}

bool TBaseDataTree::DoEndEdit()
{
    bool Result = false;
    // Kept alive across EndEdit, which may reach back into the tree.
    TInterfacePtr<IDTEditLink> Link = FEditLink;
    if (HasState(tsEditing) && Link && Link->EndEdit()) {
        DoStateChange({}, {tsEditing});
        FEditLink.Reset();
        Result = true;
        // The handler may free the tree (its form).
        const TLifeFlag::TWatch Alive = LifeWatch();
        Fire(OnEdited, this, FFocusedNode, FEditColumn);
        if (!Alive())
            return Result;
    }
    LeaveEditPending();
    return Result;
}

bool TBaseDataTree::DoCancelEdit()
{
    LeaveEditPending();
    TInterfacePtr<IDTEditLink> Link = FEditLink;
    if (!HasState(tsEditing) || !Link || !Link->CancelEdit())
        return false;
    DoStateChange({}, {tsEditing});
    // The handler may free the tree (its form).
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnEditCancelled, this, FEditColumn);
    if (Alive() && !IsDestroying())
        FEditLink.Reset();
    return true;
}
