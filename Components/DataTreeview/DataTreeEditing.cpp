// Ending and cancelling the in-place edit of a cell. The edit link does the editing; the
// tree keeps the states and fires the events.
#include "Components/DataTreeview/BaseDataTree.h"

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
    if (HasState(tsEditing) && FEditLink && FEditLink->EndEdit()) {
        DoStateChange({}, {tsEditing});
        FEditLink.Reset();
        Result = true;
        Fire(OnEdited, this, FFocusedNode, FEditColumn);
    }
    DoStateChange({}, {tsEditPending});
    return Result;
}

bool TBaseDataTree::DoCancelEdit()
{
    StopTimer(dtv::EditTimer);
    DoStateChange({}, {tsEditPending});
    if (!HasState(tsEditing) || !FEditLink || !FEditLink->CancelEdit())
        return false;
    DoStateChange({}, {tsEditing});
    Fire(OnEditCancelled, this, FEditColumn);
    if (!IsDestroying())
        FEditLink.Reset();
    return true;
}
