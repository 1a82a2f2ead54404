// The object messages: the frame finds the node a change concerns and changes the tree
// with as little work as the change needs, keeping the focus on a sensible row. An object
// without a node (not shown, or below a collapsed row) costs only a repaint of its cells.
#include "browser/Browser.h"
#include "browser/BrowserColumns.h"
#include "browser/BrowserGuards.h"
#include "browser/SkinnedTree.h"
#include "platform/core/List.h"
#include "tarnobject/core/SConstants.h"

void TTarnBrowser::Dispatch(TMessage& Message)
{
    if (Message.Msg == CM_MOUSEWHEEL) {
        CMMouseWheel(Message);
        return;
    }
    if (Message.Msg == CN_KEYDOWN && CNKeyDown(Message))
        return;
    const bool Ours = IsBroadcastObjMessage(Message.Msg) || Message.Msg == OM_GetSelection ||
                      Message.Msg == OM_NewObject || Message.Msg == OM_Command;
    if (!Ours || ObjSystemClosed) {
        inherited::Dispatch(Message);
        return;
    }
    switch (Message.Msg) {
    case OM_GetSelection:
        AnswerSelection(Message);
        break;
    case OM_NewObject: {
        // Posted with the new object: focus it as if asked to.
        TObjMessage Focus;
        Focus.Msg = OM_FocusObject;
        Focus.Obj = TOMNewObject{Message}.Obj();
        ObjectMessage(Focus);
        break;
    }
    case OM_Command:
        break;
    default:
        ObjectMessage(static_cast<TObjMessage&>(Message));
        break;
    }
}

void TTarnBrowser::ObjectMessage(TObjMessage& Message)
{
    TTarnObject* Obj = Message.Obj;
    switch (Message.Msg) {
    case OM_IamInserted:
        ObjectInserted(Obj);
        break;
    case OM_SobjDeleted:
        SubObjectDeleted(Obj);
        break;
    case OM_DataChanged:
    case OM_SObjNameChanged:
    case OM_SobjStatusChanged:
    case OM_DataInc:
        InvalidateObjectCells(Obj, 0, false, 0);
        break;
    case OM_SobjToBeDeleted:
        ObjectGoing(Obj);
        ObjectToBeDeleted(Obj);
        break;
    case OM_SobjSubsdirty:
        SubObjectsReplaced(Obj);
        break;
    case OM_SObjExchanged: ObjectExchanged(Obj, TOMExchanged{Message}.NewObj()); break;
    case OM_StatusDirty:
        InvalidateObjectCells(Obj, TOMStatusDirty{Message}.StatusBits(), true, TOMStatusDirty{Message}.DataBits());
        break;
    case OM_FocusObject:
        FocusObject(Obj);
        break;
    case OM_BeginUpdate:
        STreeView1->BeginUpdate();
        break;
    case OM_EndUpdate:
        STreeView1->EndUpdate();
        break;
    default:
        // The other numbers of the broadcast range are not the frame's.
        break;
    }
}

PDataNode TTarnBrowser::OwnerNode(TTarnObject* Owner)
{
    if (FAsListView && Owner && Owner == FRootObject)
        return STreeView1->RootNode();
    return FindNode(Owner);
}

// ---- insertion ----

void TTarnBrowser::ObjectInserted(TTarnObject* X)
{
    if (!X)
        return;
    try {
        bool Visible;
        uint8_t CheckType;
        if (!AskSelectObject(X, Visible, CheckType))
            return;
        TTarnObject* O = X->Owner();
        PDataNode N = OwnerNode(O);
        if (!N) {
            InvalidateObjectCells(O, 0, false, 0);
            return;
        }
        if (STreeView1->Expanded(N)) {
            if (ChildNodeOf(N, X) || O->IndexOfSub(X) < 0)
                return;
            TUpdateBracket Bracket(STreeView1);
            TDTNodeAttachMode Mode;
            PDataNode Place = InsertPlace(N, O, X, Mode);
            PDataNode Node = STreeView1->InsertNode(Place, Mode, X);
            if (!Visible)
                STreeView1->SetVisible(Node, false);
            if (CheckType != 0)
                STreeView1->SetCheckType(Node, static_cast<TCheckType>(CheckType));
            FillNode(Node, X, false);
        } else if (N == STreeView1->GetTopNode() || FAutoExpand) {
            STreeView1->SetExpanded(N, true);
        } else {
            TBusy Busy(FBusy);
            STreeView1->SetHasChildren(N, O->HasSubObjects());
            FColumnSets->GetColumnSet(N->Index, O, true);
            STreeView1->InvalidateNode(N);
        }
    } catch (...) {
        // A fault in one object's answers must not stop the broadcast to the other views.
    }
}

// The node X goes after: the node of the nearest sub-object before X that has one (objects
// the select hook keeps out have none), else the first place under Parent.
PDataNode TTarnBrowser::InsertPlace(PDataNode Parent, TTarnObject* Owner, TTarnObject* X, TDTNodeAttachMode& Mode)
{
    for (int32_t I = Owner->IndexOfSub(X) - 1; I >= 0; --I)
        if (PDataNode Before = ChildNodeOf(Parent, Owner->GetSubObject(I))) {
            Mode = amInsertAfter;
            return Before;
        }
    Mode = amAddChildFirst;
    return Parent;
}

// ---- deletion ----

void TTarnBrowser::DeleteNodeKeepingFocus(PDataNode Node)
{
    PDataNode Successor = Node->NextSibling ? Node->NextSibling : Node->PrevSibling;
    if (!Successor && Node->Parent != STreeView1->RootNode())
        Successor = Node->Parent;
    const bool WasFocused = Node == STreeView1->FocusedNode() ||
                            (STreeView1->FocusedNode() && STreeView1->HasAsParent(STreeView1->FocusedNode(), Node));
    // As every structural change: the tree reports the focus moved once, when the row is
    // gone and its successor focused.
    TUpdateBracket Bracket(STreeView1);
    STreeView1->DeleteNode(Node);
    if (WasFocused)
        SelectNode(Successor);
}

void TTarnBrowser::SubObjectDeleted(TTarnObject* Owner)
{
    // The deleted object may have been asked for its columns last.
    FColumnSets->Forget();
    try {
        PDataNode N = OwnerNode(Owner);
        if (!N) {
            InvalidateObjectCells(Owner, 0, false, 0);
            return;
        }
        if (!N->FirstChild) {
            if (N != STreeView1->RootNode() && STreeView1->HasChildren(N) && !Owner->HasSubObjects()) {
                TBusy Busy(FBusy);
                STreeView1->SetHasChildren(N, false);
                STreeView1->InvalidateNode(N);
            }
            return;
        }
        for (PDataNode Child = N->FirstChild; Child; Child = Child->NextSibling)
            if (Owner->IndexOfSub(NodeObject(Child)) < 0) {
                DeleteNodeKeepingFocus(Child);
                return;
            }
    } catch (...) {
        // See ObjectInserted.
    }
}

void TTarnBrowser::ObjectToBeDeleted(TTarnObject* X)
{
    FColumnSets->Forget();
    try {
        if (FRootObject && IsAncestorOrSelf(FRootObject, X)) {
            SetRootObject(nullptr);
            return;
        }
        if (PDataNode Node = FindNode(X))
            DeleteNodeKeepingFocus(Node);
        else
            InvalidateObjectCells(X, 0, false, 0);
    } catch (...) {
        // See ObjectInserted.
    }
}

// ---- replaced sub-objects and exchanged objects ----

void TTarnBrowser::SubObjectsReplaced(TTarnObject* Owner)
{
    try {
        PDataNode N = OwnerNode(Owner);
        if (!N)
            return;
        const bool Root = N == STreeView1->RootNode();
        const bool WasExpanded = Root || STreeView1->Expanded(N);
        TTarnObject* F = FocusedObject();
        const bool Keep = F && (Owner == F || Owner == F->Owner()) && WasExpanded;
        int OldTop = 0;
        if (Keep && STreeView1->FocusedNode())
            OldTop = STreeView1->GetDisplayRect(STreeView1->FocusedNode(), NoColumn, false).Top;
        {
            TUpdateBracket Bracket(STreeView1);
            STreeView1->DeleteChildren(N, false);
            FillNode(N, Owner, true);
        }
        if (Keep) {
            if (!Root)
                STreeView1->SetExpanded(N, true);
            ShowObject(F, false, nullptr, false);
            if (PDataNode Focused = STreeView1->FocusedNode()) {
                const int NewTop = STreeView1->GetDisplayRect(Focused, NoColumn, false).Top;
                STreeView1->SetOffsetY(STreeView1->OffsetY() + OldTop - NewTop);
            }
        } else if (!Root && (WasExpanded || Owner == FRootObject)) {
            STreeView1->SetExpanded(N, true);
        }
    } catch (...) {
        // See ObjectInserted.
    }
}

void TTarnBrowser::ObjectExchanged(TTarnObject* X, TTarnObject* Y)
{
    try {
        if (!FAsListView) {
            TTarnObject* T = NodeObject(STreeView1->GetFirstNoInit());
            if (T && T == X) {
                SetRootObject(Y);
                return;
            }
            if (T && IsAncestorOrSelf(T, X)) {
                SetRootObject(nullptr);
                return;
            }
        } else if (FRootObject && IsAncestorOrSelf(FRootObject, X)) {
            // A list stays the list of its root's sub-objects: a new root object is listed
            // in its place; an owner of the root that goes takes the list with it.
            SetRootObject(X == FRootObject ? Y : nullptr);
            return;
        }
        PDataNode N = FindNode(X);
        if (!N)
            return;
        FColumnSets->Forget();
        TUpdateBracket Bracket(STreeView1);
        PDataNode Place;
        TDTNodeAttachMode Mode;
        if (N->NextSibling) {
            Place = N->NextSibling;
            Mode = amInsertBefore;
        } else if (N->PrevSibling) {
            Place = N->PrevSibling;
            Mode = amInsertAfter;
        } else {
            Place = N->Parent;
            Mode = amAddChildFirst;
        }
        const bool WasFocused = N == STreeView1->FocusedNode();
        STreeView1->DeleteNode(N);
        PDataNode Node = STreeView1->InsertNode(Place, Mode, Y);
        FillNode(Node, Y, false);
        if (WasFocused)
            SelectNode(Node);
    } catch (...) {
        // See ObjectInserted.
    }
}

// ---- focus and selection ----

void TTarnBrowser::FocusObject(TTarnObject* X)
{
    if (PDataNode Node = FindNode(X)) {
        STreeView1->SetFullyVisible(Node, true);
        SelectNode(Node);
    }
}

void TTarnBrowser::AnswerSelection(TMessage& Message)
{
    if (Message.WParam != 1)
        return;
    Message.Result = 0;
    if (STreeView1->SelectedCount() < 2)
        return;
    TTarnObjPArray Objects;
    GetSelectedObjects(Objects);
    auto* List = New<TList>();
    for (TTarnObject* Obj : Objects)
        List->Add(Obj);
    Message.Result = reinterpret_cast<intptr_t>(List);
}
