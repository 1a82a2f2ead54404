// The user's commands in the frame: the keys of the tree, zoom by Shift and the wheel, the
// context menu (fixed items, then the menu the clicked object builds for itself), Insert,
// Add and Delete, and drag and drop of objects between rows with the drop menu. The object
// model decides what may be inserted, deleted or dropped; the frame asks, shows the
// choices and calls back.
#include "browser/Browser.h"

#include <algorithm>
#include <functional>

#include "browser/BrowserColumns.h"
#include "browser/BrowserGuards.h"
#include "browser/DialogHelpers.h"
#include "browser/Drag.h"
#include "browser/SkinnedTree.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Menus.h"

namespace {

constexpr int WheelZoomStep = 5;
// The menu of the browser's context click; the drop menu passes 0.
constexpr uint8_t ContextMenuMode = 1;
constexpr uint8_t DropMenuMode = 0;

// The modes of the drop menu's reference items.
constexpr uint8_t DM_FetchReference = 2;
constexpr uint8_t DM_AddReference = 4;
constexpr uint8_t DM_DeleteReference = 5;
constexpr uint8_t DM_ReplaceReference = 6;

uint8_t ShiftByte(TShiftState Shift)
{
    return static_cast<uint8_t>(Shift.Bits() & 0xFF);
}

// A double click activates a cell when it is on the row's label, beside it, or on its image.
constexpr TDTHitParts CellHitParts{htOnItemLabel, htOnItemLeft, htOnItemRight, htOnNormalIcon};

void AddSeparator(TComponent* Owner, TMenuEntry* Items)
{
    auto* Line = New<TMenuEntry>(Owner);
    Line->SetCaption(cLineCaption);
    Items->Add(Line);
}

// Frees the items a menu was given from an entry list, and the entries.
void ClearMenuEntries(TPopupMenu* Menu, TMenuEntry* Entries)
{
    RemoveEntryItems(Menu->Items());
    Entries->Clear();
}

// The context menu, which runs OnDone once the popup is over: its OnClose comes before
// the chosen item is clicked.
class TObjectMenu : public TPopupMenu {
    TARN_CLASS(TObjectMenu, TPopupMenu)
public:
    using TPopupMenu::TPopupMenu;

    std::function<void()> OnDone;

    void Popup(int X, int Y) override
    {
        // The chosen item's click may free this menu, or the browser that owns it: what
        // the clean-up needs is taken before, and it runs only while the menu lives.
        const TLifeFlag::TWatch Alive = LifeWatch();
        const std::function<void()> Done = OnDone;
        const auto Finish = [&Alive, &Done] {
            if (Alive() && Done)
                Done();
        };
        try {
            inherited::Popup(X, Y);
        } catch (...) {
            Finish();
            throw;
        }
        Finish();
    }
};

}  // namespace

// ---- the menus ----

void TTarnBrowser::CreateMenus()
{
    auto AddItem = [this](TMenuItem* Parent, const std::string& Caption, TNotifyEvent OnClick) {
        auto* Item = New<TMenuItem>(this);
        Item->SetCaption(Caption);
        Item->OnClick = std::move(OnClick);
        Parent->Add(Item);
        return Item;
    };
    auto* ObjectMenu = New<TObjectMenu>(this);
    // The items name objects, which may be freed once the menu is over.
    ObjectMenu->OnDone = [this] { ClearMenuEntries(PopupMenu2, FPopupEntries); };
    PopupMenu2 = ObjectMenu;
    PopupMenu2->SetOwnerDraw(true);
    Explore = AddItem(PopupMenu2->Items(), "Explore", {});
    Explore1->OnExecute = [this](TObject* Sender) { ExploreClick(Sender); };
    Explore->SetAction(Explore1);
    CollapseAll1 = AddItem(PopupMenu2->Items(), "Collapse All", [this](TObject* Sender) { CollapseAll1Click(Sender); });
    Expandallfromthis1 = AddItem(PopupMenu2->Items(), "Expand all from this",
                                 [this](TObject* Sender) { Expandallfromthis1Click(Sender); });
    FuncZoom = AddItem(PopupMenu2->Items(), "Zoom (Shift MouseWheel)", {});
    const TNotifyEvent ZoomClick = [this](TObject* Sender) { Z50Click(Sender); };
    Z100 = AddItem(FuncZoom, "100%", ZoomClick);
    Z100->SetTag(100);
    Z150 = AddItem(FuncZoom, "150%", ZoomClick);
    Z150->SetTag(150);
    Z200 = AddItem(FuncZoom, "200%", ZoomClick);
    Z200->SetTag(200);

    DropMenu = New<TPopupMenu>(this);
    DropMenu->SetOwnerDraw(true);
    DropMenu->SetMenuAnimation({maNone});
    Cancel2 = AddItem(DropMenu->Items(), "Cancel", {});
    Copy1 = AddItem(DropMenu->Items(), "Copy", [this](TObject* Sender) { Copy1Click(Sender); });
    Move1 = AddItem(DropMenu->Items(), "Move", [this](TObject* Sender) { Move1Click(Sender); });
    SetReference1 =
        AddItem(DropMenu->Items(), "Fetch Reference", [this](TObject* Sender) { SetReference1Click(Sender); });
    AddReference1 =
        AddItem(DropMenu->Items(), "Add Reference", [this](TObject* Sender) { AddReference1Click(Sender); });
    DeleteRef1 = AddItem(DropMenu->Items(), "Delete Reference", [this](TObject* Sender) { DeleteRef1Click(Sender); });
    ReplaceRef1 =
        AddItem(DropMenu->Items(), "Replace reference", [this](TObject* Sender) { ReplaceRef1Click(Sender); });

    // Actions keep the state they are given; the list never enables or disables them.
    ActionList1->OnUpdate = [](TBasicAction*, bool& Handled) { Handled = true; };
    FPopupEntries = New<TMenuEntry>(this);
    FDropEntries = New<TMenuEntry>(this);
}

void TTarnBrowser::AddExploreToHostMenu()
{
    TPopupMenu* Host = STreeView1->PopupMenu();
    if (!Host || Host == PopupMenu2)
        return;
    auto* Line = New<TMenuItem>(this);
    Line->SetCaption(cLineCaption);
    Host->Items()->Add(Line);
    auto* Item = New<TMenuItem>(this);
    Item->SetAction(Explore1);
    Host->Items()->Add(Item);
}

TTarnObject* TTarnBrowser::PickObjectAt(TPoint Pos, bool SelectSingle)
{
    if (Pos.X <= 0)
        return FocusedObject();
    PDataNode Node = STreeView1->GetNodeAt(Pos.X, Pos.Y);
    TTarnObject* Obj = NodeObject(Node);
    if (!Obj)
        return nullptr;
    if (SelectSingle && STreeView1->SelectedCount() < 2) {
        ShowObject(Obj, false, nullptr, false);
    } else {
        STreeView1->SetFocusedNode(Node);
        STreeView1->SetSelected(Node, true);
    }
    return Obj;
}

TMenuContext TTarnBrowser::ContextMenuContext(TTarnObject* O, bool AtRoot, TColumnDef* D)
{
    TMenuContext Context;
    ClearMenuContext(Context);
    const bool NoStructure = !AtRoot && D->Param.Fixed != 0;
    SetMenuContextNoEdit(Context, NoStructure);
    PDataNode Focused = STreeView1->FocusedNode();
    TTarnObject* ShownUnder = Focused ? NodeObject(Focused->Parent) : nullptr;
    TTarnObject* Owner = O->Owner();
    const bool Elsewhere = Owner && Owner != ShownUnder;
    if (O == FRootObject || AtRoot || Elsewhere)
        Context.Flags |= MCF_RootOrAlone;
    if (Elsewhere && Focused && !NoStructure)
        Context.Flags |= MCF_DeleteAllowed;
    Context.SelectedCount = static_cast<int32_t>(STreeView1->SelectedCount());
    return Context;
}

TColumnDef* TTarnBrowser::FocusContextCell(TPoint MousePos)
{
    PDataNode Node = STreeView1->FocusedNode();
    if (!FWithColumns)
        return ColumnDefOfCell(Node, 0);
    TColumndefs* Set = NodeColumnSet(Node);
    if (!Set || Set->Count() == 0)
        return nullptr;
    // The focused column may be one the picked row lacks (the header still shows the row
    // focused before): a click takes the cell under the pointer, and the menu key, or a
    // click beyond the row's last cell, the focused column brought inside the row's set.
    TColumnIndex Column = STreeView1->FocusedColumn();
    if (MousePos.X > 0) {
        int Left = 0;
        int Right = 0;
        const TColumnIndex Under =
            STreeView1->Header()->Columns()->GetColumnAndBounds(Node, MousePos, Left, Right, true);
        if (Under >= 0)
            Column = Under;
    }
    Column = std::clamp<TColumnIndex>(Column, 0, Set->Count() - 1);
    if (Column != STreeView1->FocusedColumn())
        STreeView1->SetFocusedColumn(Column);
    return Set->Def(STreeView1->FocusedColumn());
}

void TTarnBrowser::STreeView1ContextPopup(TObject* Sender, TPoint MousePos, bool& Handled)
{
    Handled = true;
    if (Sender != STreeView1 || !FTreeEditAllowed)
        return;
    bool AtRoot = false;
    TTarnObject* O = PickObjectAt(MousePos, true);
    if (!O) {
        O = FRootObject;
        AtRoot = true;
    }
    if (!O)
        return;
    ClearMenuEntries(PopupMenu2, FPopupEntries);
    Expandallfromthis1->SetVisible(O->GetSubCount() > 0);
    AddSeparator(this, FPopupEntries);
    FMenuAtRoot = AtRoot;
    TColumnDef* D = nullptr;
    if (!AtRoot) {
        D = FocusContextCell(MousePos);
        if (!D)
            return;
    }
    const TMenuContext Context = ContextMenuContext(O, AtRoot, D);
    if (AtRoot) {
        O->BuildPopupMenu(this, ContextMenuMode, FPopupEntries, FK_Undefined, 0, O, 0, Context, 0);
    } else {
        if (STreeView1->SelectedCount() >= 2) {
            auto* DeleteAll = New<TTarnMenuItem>(this);
            DeleteAll->SetCaption("Delete all selected items");
            DeleteAll->OnClick = [this](TObject*) { Delete1Click(this); };
            FPopupEntries->Add(DeleteAll);
        }
        // A cell that shows another object's field offers that object's menu first.
        TTarnObject* RT = D->Param.Obj ? D->Param.Obj->NotifyTarget() : nullptr;
        if (RT && RT != O) {
            RT->BuildPopupMenu(this, ContextMenuMode, FPopupEntries, D->Param.FieldKind, D->Param.FieldId, RT, 0,
                               Context, 0);
            O->BuildPopupMenu(this, ContextMenuMode, FPopupEntries, FK_Text, 0, RT, 0, Context, 0);
        } else {
            O->BuildPopupMenu(this, ContextMenuMode, FPopupEntries, D->Param.FieldKind, D->Param.FieldId, O, 0,
                              Context, 0);
        }
    }
    RemoveDuplicateMenuItems(FPopupEntries);
    AddMenuEntries<TMenuEntry>(PopupMenu2->Items(), FPopupEntries);
    Handled = false;
}

void TTarnBrowser::CollapseAll1Click(TObject*)
{
    TUpdateBracket Bracket(STreeView1);
    STreeView1->FullCollapse(nullptr);
}

void TTarnBrowser::Expandallfromthis1Click(TObject*)
{
    // Offered below the rows, the item is the root's: the whole tree opens.
    if (FMenuAtRoot)
        STreeView1->FullExpand(nullptr);
    else if (PDataNode Focused = STreeView1->FocusedNode())
        STreeView1->FullExpand(Focused);
}

void TTarnBrowser::Z50Click(TObject* Sender)
{
    if (auto* Item = dynamic_cast<TComponent*>(Sender))
        SetZoom(static_cast<int>(Item->Tag()));
}

void TTarnBrowser::ExploreClick(TObject*)
{
    TTarnObject* Obj = FocusedObject();
    if (Obj)
        ObjectBrowserService().OpenBrowser(Obj, 0, nullptr, nullptr);
}

// ---- keys and the wheel ----

void TTarnBrowser::STreeView1KeyDown(TObject*, uint16_t& Key, TShiftState Shift)
{
    PDataNode Focused = STreeView1->FocusedNode();
    const bool Ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
    case VK_RETURN:
        if (FWithColumns)
            EditCell(0, Shift);
        else if (Focused)
            Fire(OnSelectDblClick, this, Focused, NodeObject(Focused));
        Key = 0;
        break;
    case VK_LEFT:
        if (Focused && !Ctrl)
            return;
        if (Focused && STreeView1->Expanded(Focused)) {
            STreeView1->SetExpanded(Focused, false);
        } else if (Focused) {
            TTarnObject* Up = NodeObject(Focused->Parent);
            if (Up && Up != FRootObject)
                SelectNode(Focused->Parent);
        }
        Key = 0;
        break;
    case VK_RIGHT:
        if (Focused && !Ctrl)
            return;
        if (Focused && !STreeView1->Expanded(Focused))
            STreeView1->SetExpanded(Focused, true);
        Key = 0;
        break;
    case VK_INSERT:
        if (FInsertEnabled)
            Insert1Click(this);
        Key = 0;
        break;
    case VK_DELETE:
        Delete1Click(this);
        Key = 0;
        break;
    case VK_F9:
        // The frame's key: left to the tree it would begin an incremental search.
        Key = 0;
        if (!Focused)
            break;
        if (!Ctrl)
            STreeView1->ToggleNode(Focused);
        else if (STreeView1->Expanded(Focused))
            STreeView1->FullCollapse(Focused);
        break;
    default:
        break;
    }
}

void TTarnBrowser::STreeView1ColumnDblClick(TBaseDataTree* Sender, TColumnIndex Column, TShiftState Shift,
                                            const THitInfo& HitInfo)
{
    if (Column != Sender->FocusedColumn() || !HitInfo.Positions.ContainsAny(CellHitParts))
        return;
    if (FWithColumns) {
        DoubleClickCell(Shift);
        return;
    }
    TTarnObject* Obj = NodeObject(HitInfo.Node);
    if (Obj)
        Fire(OnSelectDblClick, this, HitInfo.Node, Obj);
}

bool TTarnBrowser::CNKeyDown(TMessage& Message)
{
    TWMKey Key{Message};
    if (Key.CharCode() == VK_INSERT && FInsertEnabled)
        Insert1Click(this);
    else if (Key.CharCode() == VK_DELETE)
        Delete1Click(this);
    else
        return false;
    Message.Result = 1;
    return true;
}

bool TTarnBrowser::ZoomByWheel(TShiftState Shift, int WheelDelta)
{
    STreeView1->StopPanning();
    if (STreeView1->IsEditing() || !Shift.Contains(ssShift))
        return false;
    if (WheelDelta > 0)
        SetZoom(FZoom + WheelZoomStep);
    else if (WheelDelta < 0)
        SetZoom(FZoom - WheelZoomStep);
    return true;
}

void TTarnBrowser::CMMouseWheel(TMessage& Message)
{
    TCMMouseWheel Wheel{Message};
    if (ZoomByWheel(Wheel.ShiftState(), Wheel.WheelDelta()))
        Message.Result = 1;
    else
        inherited::Dispatch(Message);
}

void TTarnBrowser::STreeView1MouseWheel(TObject*, TShiftState Shift, int WheelDelta, TPoint, bool& Handled)
{
    if (ZoomByWheel(Shift, WheelDelta))
        Handled = true;
}

// ---- Insert, Add and Delete ----

void TTarnBrowser::InsertOrAdd(const TOnBrowserDelete& Handler, bool Append)
{
    if (!FTreeEditAllowed)
        return;
    TTarnObject* O = FocusedObject();
    if (!O)
        return;
    // A handler does the work itself unless it asks for the default; one that frees the
    // browser has done it.
    bool DoDefault = !Handler;
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(Handler, O, STreeView1->FocusedNode()->Index, STreeView1->FocusedColumn(), DoDefault);
    if (!DoDefault || !Alive() || !O->Owner())
        return;
    TTarnObject* Owner = O->Owner();
    // The new object is focused once its OM_NewObject reaches the frame's window.
    Owner->AddNewSubObject(Parent() ? Handle() : nullptr, Append ? Owner->GetSubCount() : O->GetIndex(), 0);
}

void TTarnBrowser::Insert1Click(TObject*)
{
    InsertOrAdd(OnInsert, false);
}

void TTarnBrowser::Add1Click(TObject*)
{
    InsertOrAdd(OnAdd, true);
}

bool TTarnBrowser::ConfirmStillThere(TTarnObject* Asked, const TTarnObjPArray& Objects)
{
    FDeleteWatch = Objects;
    FDeleteWatchLost = false;
    bool Yes = false;
    try {
        Yes = ConfirmDelete(Asked);
    } catch (...) {
        FDeleteWatch.clear();
        throw;
    }
    FDeleteWatch.clear();
    return Yes && !FDeleteWatchLost;
}

void TTarnBrowser::DeleteSelected()
{
    TTarnObjPArray Objects;
    GetSelectedObjects(Objects);
    std::unique_ptr<TSDdragCollection, TObjectDeleter> Coll(New<TSDdragCollection>(Objects));
    if (!Coll->CanDeleteAll()) {
        ErrorBox("Some items can not be deleted!", "Error", {mbOK});
        return;
    }
    if (ConfirmStillThere(Coll.get(), Objects))
        Coll->DeleteAll(FRootObject && FRootObject->RootIsBusy());
}

void TTarnBrowser::Delete1Click(TObject*)
{
    if (!FTreeEditAllowed)
        return;
    TTarnObject* O = FocusedObject();
    if (!O)
        return;
    // A handler does the work itself unless it asks for the default; one that frees the
    // browser has done it.
    bool DoDefault = !OnDelete;
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnDelete, O, STreeView1->FocusedNode()->Index, STreeView1->FocusedColumn(), DoDefault);
    if (!DoDefault || !Alive())
        return;
    if (STreeView1->SelectedCount() >= 2) {
        DeleteSelected();
        return;
    }
    TTarnObject* Owner = O->Owner();
    if (Owner && Owner->CanDelete(O) && ConfirmStillThere(O, {O}))
        Owner->DeleteChild(O, true);
}

// ---- drag and drop ----

void TTarnBrowser::STreeView1StartDrag(TObject*, TDragObject*& DragObject)
{
    TTarnObject* O = FocusedObject();
    if (!O)
        return;
    TColumnDef* D = ColumnDefOfCell(nullptr, STreeView1->FocusedColumn());
    if (D && D->Param.Fixed != 0)
        return;
    if (D)
        O = D->Param.Obj;
    if (!O || O->Query(QC_NoDrag, O, 0, 0) > 0)
        return;
    if (STreeView1->SelectedCount() >= 2) {
        TTarnObjPArray Objects;
        GetSelectedObjects(Objects);
        std::unique_ptr<TSDdragCollection, TObjectDeleter> Coll(New<TSDdragCollection>(Objects));
        DragObject = New<TSDrag>(Coll.get());
        Coll.release();
        return;
    }
    DragObject = D ? New<TSDrag>(O, D->Param.FieldId, D->Param.FieldKind) : New<TSDrag>(O, 0, FK_Text);
}

bool TTarnBrowser::CanDropOnRow(TObject* Source, PDataNode Target, TShiftState Shift, TDropMode Mode)
{
    // Only the browsers' own drag objects carry objects; anything else is not for the tree.
    auto* Drag = dynamic_cast<TSDrag*>(Source);
    TTarnObject* T = NodeObject(Target);
    if (!Drag || !Drag->Payload() || !T)
        return false;
    TDropInfo Info;
    Drag->GetDragInfo(Mode, Info);
    uint16_t Mask = 0;
    return T->CanDrop(Drag->Payload(), Mask, ShiftByte(Shift), Info) && Mask != 0;
}

void TTarnBrowser::STreeView1DragOver(TBaseDataTree* Sender, TObject* Source, TShiftState Shift, TDragState,
                                      const TPoint&, TDropMode Mode, DWORD&, bool& Accept)
{
    Accept = CanDropOnRow(Source, Sender->DropTargetNode(), Shift, Mode);
}

void TTarnBrowser::STreeView1DragDrop(TBaseDataTree* Sender, TObject* Source, IDataObject*,
                                      const std::vector<uint16_t>&, TShiftState Shift, const TPoint& Pt, DWORD&,
                                      TDropMode Mode)
{
    DropOnRow(Source, Sender->DropTargetNode(), Shift, Pt, Mode);
}

void TTarnBrowser::DropOnRow(TObject* Source, PDataNode Target, TShiftState Shift, const TPoint& Pt, TDropMode Mode)
{
    auto* Drag = dynamic_cast<TSDrag*>(Source);
    TTarnObject* NodeObj = NodeObject(Target);
    if (!Drag || !Drag->Payload() || !NodeObj)
        return;
    TMenuContext Context;
    InitMenuContext(Context, static_cast<uint8_t>(Drag->FieldKind()), static_cast<int32_t>(Drag->FieldId()));
    int Left = 0;
    int Right = 0;
    const TColumnIndex Column = STreeView1->Header()->Columns()->GetColumnAndBounds(Target, Pt, Left, Right, true);
    TColumnDef* D = ColumnDefOfCell(Target, Column);
    FDropNodeObject = NodeObj;
    FDropSource = Drag->Payload();
    FDropCollection = dynamic_cast<TSDdragCollection*>(FDropSource);
    FDropActed = false;
    Drag->GetDragInfo(Mode, FDropInfo);
    FDropMask = 0;
    FDropTarget = NodeObj->CanDrop(FDropSource, FDropMask, ShiftByte(Shift), FDropInfo);
    const TPoint ScreenPos = STreeView1->ClientToScreen(Pt);
    // The drop, or the item chosen in its menu, may free this browser. Every path that
    // acts marks the drop acted first, so the dragged list is then no longer the drop's
    // and nothing is left for a freed browser to end.
    const TLifeFlag::TWatch Alive = LifeWatch();
    try {
        if (FDropTarget && FDropMask == DA_DropDirect) {
            FDropActed = true;
            FDropTarget->DropObjects(FDropSource, FDropNodeObject, FDropInfo.DirectMode, FDropInfo);
        } else if (FDropTarget && FDropMask != 0) {
            ShowDropMenu(D, Context, ScreenPos);
        }
    } catch (...) {
        if (Alive())
            EndDrop();
        throw;
    }
    if (Alive())
        EndDrop();
}

void TTarnBrowser::ShowDropMenu(TColumnDef* D, const TMenuContext& Context, const TPoint& ScreenPos)
{
    const std::string Route = FDropSource->GetFieldText(FK_Text, 0, 0, 0) + " to " +
                              FDropTarget->GetFieldText(FK_Text, 0, 0, 0);
    Copy1->SetCaption("Copy " + Route);
    Copy1->SetVisible(FDropMask & DA_Copy);
    Move1->SetCaption("Move " + Route);
    Move1->SetVisible(FDropMask & DA_Move);
    SetReference1->SetVisible(FDropMask & DA_FetchReference);
    AddReference1->SetVisible(FDropMask & DA_AddReference);
    DeleteRef1->SetVisible(FDropMask & DA_DeleteReference);
    ReplaceRef1->SetVisible(FDropMask & DA_ReplaceReference);
    ClearMenuEntries(DropMenu, FDropEntries);
    const intptr_t Dropped = reinterpret_cast<intptr_t>(FDropSource);
    if (D)
        FDropTarget->BuildPopupMenu(this, DropMenuMode, FDropEntries, D->Param.FieldKind, D->Param.FieldId,
                                    FDropNodeObject, 0, Context, Dropped);
    else
        FDropNodeObject->BuildPopupMenu(this, DropMenuMode, FDropEntries, FK_Text, 0, FDropNodeObject, 0, Context,
                                        Dropped);
    // An object's own command may hand the dragged list to the object model as well.
    AddMenuEntries<TMenuEntry>(DropMenu->Items(), FDropEntries, [this](TMenuItem* Item, TMenuEntry* Entry) {
        if (Entry->Count() > 0)
            return;
        Item->OnClick = [this, Click = Item->OnClick](TObject* Sender) {
            FDropActed = true;
            Click(Sender);
        };
    });
    DropMenu->Popup(ScreenPos.X, ScreenPos.Y);
}

void TTarnBrowser::EndDrop()
{
    // A list that no action handed on is the drop's to free (the drag let go of it once
    // the drop was accepted).
    if (!FDropActed && FDropCollection)
        FDropCollection->Free();
    // The menu's object items name objects, which may be freed once the drop is over.
    ClearMenuEntries(DropMenu, FDropEntries);
    FDropCollection = nullptr;
    FDropTarget = nullptr;
    FDropSource = nullptr;
    FDropNodeObject = nullptr;
    FDropMask = 0;
    FDropActed = false;
}

TTarnObject* TTarnBrowser::DropWithMode(uint8_t Mode)
{
    if (!FDropTarget || !FDropSource || !FDropNodeObject)
        return nullptr;
    FDropActed = true;
    return FDropTarget->DropObjects(FDropSource, FDropNodeObject, Mode, FDropInfo);
}

void TTarnBrowser::ShowDropped(TTarnObject* Result)
{
    if (!Result)
        return;
    // The placed object may go again while pending messages run.
    FDeleteWatch = {Result};
    FDeleteWatchLost = false;
    // So may the browser (its form released).
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Application)
        Application->ProcessMessages();
    if (!Alive())
        return;
    FDeleteWatch.clear();
    if (!FDeleteWatchLost)
        ShowObject(Result, false, nullptr, false);
}

void TTarnBrowser::Copy1Click(TObject*)
{
    ShowDropped(DropWithMode(DM_Copy));
}

void TTarnBrowser::Move1Click(TObject*)
{
    ShowDropped(DropWithMode(DM_Move));
}

void TTarnBrowser::SetReference1Click(TObject*)
{
    DropWithMode(DM_FetchReference);
}

void TTarnBrowser::AddReference1Click(TObject*)
{
    DropWithMode(DM_AddReference);
}

void TTarnBrowser::DeleteRef1Click(TObject*)
{
    DropWithMode(DM_DeleteReference);
}

void TTarnBrowser::ReplaceRef1Click(TObject*)
{
    DropWithMode(DM_ReplaceReference);
}

void TTarnBrowser::ObjectGoing(TTarnObject* O)
{
    auto Goes = [O](TTarnObject* X) { return X && IsAncestorOrSelf(X, O); };
    bool DropHit = Goes(FDropTarget) || Goes(FDropSource) || Goes(FDropNodeObject);
    if (!DropHit && FDropCollection && FDropSource == FDropCollection)
        for (int32_t I = 0; I < FDropCollection->GetSubCount() && !DropHit; ++I)
            DropHit = Goes(FDropCollection->GetSubObject(I));
    if (DropHit) {
        FDropTarget = nullptr;
        FDropSource = nullptr;
        FDropNodeObject = nullptr;
    }
    if (!FDeleteWatchLost)
        FDeleteWatchLost = std::any_of(FDeleteWatch.begin(), FDeleteWatch.end(), Goes);
    ForgetGoneObjects(FPopupEntries, Goes);
    ForgetGoneObjects(FDropEntries, Goes);
}
