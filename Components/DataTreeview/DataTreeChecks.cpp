// Check boxes, radio buttons and push buttons of nodes: the one state change with its
// events, tri-state propagation between parents and children, and the check images.
#include "Components/DataTreeview/BaseDataTree.h"

namespace {

bool IsBox(TCheckType Type)
{
    return Type == ctTriStateCheckBox || Type == ctCheckBox;
}

// Image indexes by group, state and look: disabled, enabled, enabled and hot.
constexpr int CheckImageTable[3][6][3] = {
    // check box
    {{12, 9, 10}, {12, 11, 11}, {16, 13, 14}, {16, 15, 15}, {20, 17, 18}, {20, 19, 19}},
    // radio button
    {{4, 1, 2}, {4, 3, 3}, {8, 5, 6}, {8, 7, 7}, {20, 17, 18}, {20, 19, 19}},
    // push button
    {{24, 21, 22}, {24, 23, 23}, {24, 21, 22}, {24, 23, 23}, {20, 17, 18}, {20, 19, 19}},
};

}

TCheckState TBaseDataTree::CheckState(PDataNode Node) const
{
    return Node ? Node->CheckState : csUncheckedNormal;
}

void TBaseDataTree::SetCheckState(PDataNode Node, TCheckState Value)
{
    if (!Node || Node->CheckState == Value || Node->States.Contains(nsDisabled))
        return;
    // The handler asked first may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (DoChecking(Node, Value) && Alive())
        DoCheckClick(Node, Value);
}

TCheckType TBaseDataTree::CheckType(PDataNode Node) const
{
    return Node ? Node->CheckType : ctNone;
}

void TBaseDataTree::SetCheckType(PDataNode Node, TCheckType Value)
{
    if (!Node || Node->CheckType == Value || FOptions->MiscOptions().Contains(toReadOnly))
        return;
    Node->CheckType = Value;
    Node->CheckState = csUncheckedNormal;
    if (FOptions->AutoOptions().Contains(toAutoTristateTracking) && IsBox(Value) && Node->Parent != FRoot) {
        PDataNode Parent = Node->Parent;
        if (!Parent->States.Contains(nsInitialized))
            InitNode(Parent);
        if (Parent->CheckType == ctTriStateCheckBox &&
            (Parent->CheckState == csUncheckedNormal || Parent->CheckState == csCheckedNormal))
            SetCheckState(Node, Parent->CheckState);
    }
    InvalidateNode(Node);
}

bool TBaseDataTree::DoChecking(PDataNode Node, TCheckState& NewState)
{
    if (FOptions->MiscOptions().Contains(toReadOnly))
        return false;
    bool Allowed = true;
    Fire(OnChecking, this, Node, NewState, Allowed);
    return Allowed;
}

void TBaseDataTree::DoCheckClick(PDataNode Node, TCheckState NewState)
{
    // A node already changing is left alone; any other has changed, even when a parent
    // refused to follow, and is reported.
    if (Node->States.Contains(nsChecking))
        return;
    const TLifeFlag::TWatch Alive = LifeWatch();
    ChangeCheckState(Node, NewState);
    if (Alive())
        DoChecked(Node);
}

void TBaseDataTree::DoChecked(PDataNode Node)
{
    Fire(OnChecked, this, Node);
}

bool TBaseDataTree::ChangeCheckState(PDataNode Node, TCheckState Value)
{
    if (Node->States.Contains(nsChecking))
        return false;
    Node->States.Include(nsChecking);
    // The node's and the tree's checking marks go also when an event raises, or the node
    // could never be checked again; not once a handler freed the tree (the row's place is
    // the caller's answer too).
    const TLifeFlag::TWatch Alive = LifeWatch();
    auto Leave = [&] {
        if (!Alive())
            return;
        Node->States.Exclude(nsChecking);
        DoStateChange({}, {tsCheckPropagation});
    };
    try {
        if (!Node->States.Contains(nsInitialized))
            InitNode(Node);
        DoStateChange({tsCheckPropagation});
        const bool Tracking = FOptions->AutoOptions().Contains(toAutoTristateTracking);
        if (Node->CheckType == ctTriStateCheckBox && Tracking &&
            (Value == csCheckedNormal || Value == csUncheckedNormal) && Node->FirstChild) {
            int Unchecked = 0;
            int Checked = 0;
            int Mixed = 0;
            for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling) {
                if (!IsBox(Child->CheckType))
                    continue;
                SetCheckState(Child, Value);
                Unchecked += Child->CheckState == csUncheckedNormal;
                Checked += Child->CheckState == csCheckedNormal;
                Mixed += Child->CheckState == csMixedNormal;
            }
            // The parent shows what its children ended with, also when all refused.
            if (Mixed > 0 || (Checked > 0 && Unchecked > 0))
                Value = csMixedNormal;
            else if (Checked > 0)
                Value = csCheckedNormal;
            else if (Unchecked > 0)
                Value = csUncheckedNormal;
        }
        if (Node->CheckType == ctRadioButton && Value == csCheckedNormal) {
            for (PDataNode Sibling = Node->Parent->FirstChild; Sibling; Sibling = Sibling->NextSibling)
                if (Sibling->CheckType == ctRadioButton)
                    Sibling->CheckState = csUncheckedNormal;
            Invalidate();
        }
        Node->CheckState = Value;
        PDataNode Parent = Node->Parent;
        if (Parent != FRoot && !Parent->States.Contains(nsInitialized))
            InitNode(Parent);
        bool Result = true;
        if (Tracking && !Parent->States.ContainsAny({nsChecking, nsDisabled}) && IsBox(Node->CheckType) &&
            Parent != FRoot && Parent->CheckType == ctTriStateCheckBox)
            Result = CheckParentCheckState(Node, Value);
        InvalidateNode(Node);
        Leave();
        return Result;
    } catch (...) {
        Leave();
        throw;
    }
}

bool TBaseDataTree::CheckParentCheckState(PDataNode Node, TCheckState NewState)
{
    PDataNode Parent = Node->Parent;
    int Boxes = 0;
    int Checked = 0;
    bool Mixed = false;
    for (PDataNode Run = Parent->FirstChild; Run; Run = Run->NextSibling) {
        if (!IsBox(Run->CheckType))
            continue;
        ++Boxes;
        const TCheckState State = Run == Node ? NewState : Run->CheckState;
        if (State == csCheckedNormal || State == csCheckedPressed)
            ++Checked;
        if (State == csMixedNormal)
            Mixed = true;
    }
    TCheckState ParentState = csCheckedNormal;
    if (Checked == 0 && !Mixed)
        ParentState = csUncheckedNormal;
    else if (Mixed || Checked < Boxes)
        ParentState = csMixedNormal;
    if (!DoChecking(Parent, ParentState))
        return false;
    // The parent's own change carries the propagation on to the grandparent, so the
    // grandparent is asked once per click; a refusal there stops the climb, while the
    // parent has changed and is reported.
    const bool Result = ChangeCheckState(Parent, ParentState);
    DoChecked(Parent);
    return Result;
}

bool TBaseDataTree::PressCheck(PDataNode Node, TDataTreeState Pending)
{
    if (HasState(tsKeyCheckPending) || HasState(tsMouseCheckPending) || Node->States.Contains(nsDisabled))
        return false;
    TCheckState NewState = DetermineNextCheckState(Node->CheckType, Node->CheckState);
    // The caller's handlers asked here may free the tree: nothing is pressed then.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!DoChecking(Node, NewState) || !Alive())
        return false;
    DoStateChange({Pending});
    if (!Alive())
        return false;
    FCheckNode = Node;
    FPendingCheckState = NewState;
    Node->CheckState = PressedForm(Node->CheckState);
    return true;
}

TCheckState TBaseDataTree::DetermineNextCheckState(TCheckType CheckType, TCheckState CheckState)
{
    switch (CheckType) {
    case ctTriStateCheckBox:
    case ctCheckBox:
        return CheckState == csCheckedNormal ? csUncheckedNormal : csCheckedNormal;
    case ctRadioButton:
        return csCheckedNormal;
    case ctButton:
        return csUncheckedNormal;
    case ctNone:
        break;
    }
    return csMixedNormal;
}

int TBaseDataTree::GetCheckImage(PDataNode Node)
{
    if (!Node || Node->CheckType == ctNone)
        return -1;
    const int Group = IsBox(Node->CheckType) ? 0 : Node->CheckType == ctRadioButton ? 1 : 2;
    const bool NodeEnabled = !Node->States.Contains(nsDisabled) && Enabled();
    const int Look = !NodeEnabled ? 0 : Node == FCurrentHotNode ? 2 : 1;
    return CheckImageTable[Group][Node->CheckState][Look];
}
