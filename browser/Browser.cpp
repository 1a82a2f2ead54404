/*
 * Shows a tree of TTarnObject rows in a frame, with optional per-column field values, zoom,
 * filtering and hooks into the object layer. Building is lazy: Rebuild and FillNode add a row per
 * object, storing the object's pointer as the node's data, and leave sub-objects to be filled when
 * a row expands. The tree's paint, text, image and hint events all go back to that stored pointer
 * and to the column definitions kept in FColumnSets. The constructor builds the tree and its event
 * bindings, Loaded sets the zoom and the filter hook, and BeforeDestruction unhooks everything and
 * frees the tree before the frame itself goes.
 */
#include "browser/Browser.h"
#include "browser/BrowserGuards.h"

#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/core/DataTreeCore.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "browser/AllPropsFrame.h"
#include "browser/BrowserColumns.h"
#include "browser/BrowserForm.h"
#include "browser/DialogHelpers.h"
#include "browser/FrameFix.h"
#include "browser/ParamFilter.h"
#include "browser/STrack.h"
#include "browser/SkinnedTree.h"
#include "browser/SubListPropsFrm.h"
#include "browser/VisibleCells.h"
#include "platform/Timer.h"
#include "platform/core/Numbers.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ActnList.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnMenus.h"

namespace {

// A box (class id 603) with settings it has not saved yet (its Boolean field 3) shows its
// row in red, its status cell (special field 3) in bold as well.
constexpr uint32_t BoxClassId = 603;
constexpr uint32_t BoxUnsavedField = 3;
constexpr uint32_t BoxStatusField = 3;
constexpr TColor UnsavedColor = clRed;

// Sizes at 100% zoom; SetZoom and STreeView1MeasureItem scale them by FZoom percent.
constexpr int BaseNodeHeight = 18;
constexpr int BaseFontSize = 10;
constexpr int BaseHeaderFontSize = 8;
// The zoom range in percent that SetZoom clamps to.
constexpr int MinZoom = 100;
constexpr int MaxZoom = 200;

bool HasUnsavedSettings(TTarnObject* Obj)
{
    // A null object or one of another class never counts as unsaved, and its field is not read.
    if (!Obj || Obj->ClassId() != BoxClassId)
        return false;
    try {
        return Obj->GetFieldValue(FK_Bool, BoxUnsavedField, 0, 0) != 0;
    } catch (...) {
        // Asked on every paint of the row: a box that cannot answer paints as saved.
        return false;
    }
}

}  // namespace

// ---- construction and destruction ----

TTarnBrowser::TTarnBrowser(TComponent* AOwner) : TFrame(AOwner)
{
    // The timer starts disabled and ticks every 50 ms once something enables it.
    SetBounds(0, 0, 458, 276);
    kFrameAdapter1 = New<TkFrameAdapter>(this);
    CreateActions();
    CreateMenus();
    Timer1 = New<TTimer>(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(50);
    Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };
    FTreeEditAllowed = true;
    FLocalHeaderSize = 16;
    FAutoExpandRoot = true;
    FVisibleCells.reset(New<TVisibleColl>());
    FColumnSets.reset(New<TColumnColl>(this));
    ParameterFilter = New<TParameterFilter>(this);
    ParameterFilter->SetParent(this);
    ParameterFilter->SetVisible(false);
    // The tree is built before SetWithColumns, which acts on it, and the frame registers as its
    // own listener last, once everything it may be told about exists.
    CreateTree();
    SetWithColumns(false);
    AddListener(this);
}

TTarnBrowser::~TTarnBrowser() = default;

void TTarnBrowser::BeforeDestruction()
{
    // Unhooking comes first so that no notification or timer tick reaches a frame being torn down.
    RemoveListener(this);
    Timer1->SetEnabled(false);
    try {
        if (TheStatusList)
            TheStatusList->Unsubscribe(this, false);
    } catch (...) {
        // At shut-down the status list may already be gone.
    }
    // The tree goes first: while it is freed it must find the frame complete.
    FreeAndNil(STreeView1);
    inherited::BeforeDestruction();
}

void TTarnBrowser::Loaded()
{
    // FZoom is set only here, so zoom arithmetic before Loaded works on whatever FZoom held
    // before; UnzoomValue guards against a zero zoom.
    inherited::Loaded();
    FZoom = 100;
    AddExploreToHostMenu();
    // The filter's change hook is set only after loading, so the filter's own loading fires no
    // FilterChanged.
    ParameterFilter->SetChangeHook([this](TObject* Sender) { FilterChanged(Sender); });
}

void TTarnBrowser::CreateActions()
{
    ActionList1 = New<TActionList>(this);
    // Every action shares ActionList1; an image index of -1 gives it no image.
    auto MakeAction = [this](const std::string& Caption, int ImageIndex) {
        auto* Action = New<TAction>(this);
        Action->SetActionList(ActionList1);
        Action->SetCaption(Caption);
        Action->SetImageIndex(ImageIndex);
        return Action;
    };
    Explore1 = MakeAction("Explore", 19);
    // Explore starts hidden.
    Explore1->SetVisible(false);
    Track1 = MakeAction("Track", 57);
    ZoomAction = MakeAction("DoZoom", -1);
}

void TTarnBrowser::CreateTree()
{
    STreeView1 = New<SkinnedTree::TDataStringTree>(this);
    STreeView1->SetParent(this);
    STreeView1->SetAlign(alClient);
    // The header and column classes are the browser's own, so the header installed next can reach
    // the frame through MyColumns()->Browser.
    STreeView1->OnGetHeaderClass = [] { return &MakeDTHeader<TMyHeader>; };
    STreeView1->OnGetColumnClass = [] { return &MakeDataTreeColumn<TMyColumn>; };
    STreeView1->OnPrepareHint = [this](PDataNode Node, TColumnIndex Column) { return PrepareHint(Node, Column); };
    auto* Header = New<TMyHeader>(STreeView1);
    STreeView1->ReplaceHeader(Header);
    Header->MyColumns()->Browser = this;
    // Each node's data holds exactly one TTarnObject pointer, the one AddChild stores and
    // NodeObject reads back; STreeView1GetNodeDataSize answers the same size.
    STreeView1->SetNodeDataSize(sizeof(void*));
    SetTreeSettings();
    BindTreeEvents();
}

void TTarnBrowser::SetTreeSettings()
{
    TBaseDataTree* T = STreeView1;
    T->SetBorderStyle(bsNone);
    T->SetColor(clWhite);
    T->Font()->SetName("Arial");
    T->Font()->SetSize(BaseFontSize);
    T->Font()->SetColor(clBlack);
    TDTHeader* H = T->Header();
    H->Font()->SetName("MS Sans Serif");
    H->Font()->SetSize(BaseHeaderFontSize);
    H->SetHeight(22);
    H->SetStyle(hsPlates);
    H->SetOptions({hoColumnResize, hoDrag, hoHotTrack, hoOwnerDraw, hoRestrictDrag, hoShowHint, hoShowImages,
                   hoShowSortGlyphs, hoVisible, hoAutoSpring});
    T->SetHintAnimation(hatFade);
    T->SetHintMode(hmTooltip);
    T->SetLineStyle(lsSolid);
    T->SetMargin(2);
    T->SetTextMargin(2);
    T->SetSelectionCurveRadius(5);
    T->SetCheckImageKind(ckXP);
    T->SetDragMode(dmAutomatic);
    T->SetDragType(dtKit);
    TCustomDataTreeOptions* O = T->TreeOptions();
    O->SetAutoOptions({toAutoScroll, toAutoScrollOnExpand, toAutoSort, toAutoTristateTracking, toAutoDeleteMovedNodes,
                       toDisableAutoscrollOnFocus, toAutoFreeOnCollapse});
    O->SetMiscOptions({toAcceptOLEDrop, toEditable, toFullRepaintOnResize, toGridExtensions, toInitOnSave,
                       toWheelPanning, toFullRowDrag});
    O->SetPaintOptions({toShowButtons, toShowDropmark, toShowTreeLines, toShowVertGridLines, toUseBlendedImages,
                        toUseBlendedSelection});
    O->SetSelectionOptions({toExtendedFocus, toMultiSelect, toSiblingSelectConstraint});
    TDTColors* C = T->Colors();
    // Every selection, drop and grid colour in this list is the same silver.
    for (TDTColorIndex Index :
         {ciFocusedSelectionColor, ciUnfocusedSelectionColor, ciFocusedSelectionBorderColor,
          ciUnfocusedSelectionBorderColor, ciSelectionRectangleBlendColor, ciSelectionRectangleBorderColor,
          ciDropMarkColor, ciDropTargetColor, ciDropTargetBorderColor, ciGridLineColor, ciBorderColor})
        C->SetColor(Index, clSilver);
    C->SetDisabledColor(clGray);
    C->SetTreeLineColor(clGray);
    C->SetHotColor(clBlack);
}

void TTarnBrowser::BindTreeEvents()
{
    SkinnedTree::TDataStringTree* T = STreeView1;
    T->OnGetText = [this](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, TDSTTextType TextType,
                          std::wstring& CellText) { STreeView1GetText(Sender, Node, Column, TextType, CellText); };
    T->OnGetImageIndex = [this](TBaseDataTree* Sender, PDataNode Node, TDTImageKind Kind, TColumnIndex Column,
                                bool& Ghosted, int& ImageIndex) {
        STreeView1GetImageIndex(Sender, Node, Kind, Column, Ghosted, ImageIndex);
    };
    T->OnPaintText = [this](TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, TColumnIndex Column,
                            TDSTTextType TextType) {
        STreeView1PaintText(Sender, TargetCanvas, Node, Column, TextType);
    };
    T->OnGetHint = [this](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, TDSTTextType TextType,
                          std::wstring& CellText) { STreeView1GetHint(Sender, Node, Column, TextType, CellText); };
    // Tool hints and ordinary hints come from the same handler, so both show the column title.
    T->OnGetToolHint = T->OnGetHint;
    T->OnGetNodeDataSize = [this](TBaseDataTree* Sender, int& NodeDataSize) {
        STreeView1GetNodeDataSize(Sender, NodeDataSize);
    };
    // No cell is ever reported empty.
    T->OnGetCellIsEmpty = [](TBaseDataTree*, PDataNode, TColumnIndex, bool& IsEmpty) { IsEmpty = false; };
    T->OnMeasureItem = [this](TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, int& NodeHeight) {
        STreeView1MeasureItem(Sender, TargetCanvas, Node, NodeHeight);
    };
    T->OnResize = [this](TObject*) {
        // The skin is redrawn against the tree's window only when that window already exists;
        // otherwise nil is passed rather than forcing a handle.
        RefreshFrameSkin(kFrameAdapter1->SkinData(), STreeView1->HandleAllocated() ? STreeView1->Handle() : nullptr);
    };
    T->OnExpanding = [this](TBaseDataTree* Sender, PDataNode Node, bool& Allowed) {
        STreeView1Expanding(Sender, Node, Allowed);
    };
    T->OnCollapsing = [this](TBaseDataTree* Sender, PDataNode Node, bool& Allowed) {
        STreeView1Collapsing(Sender, Node, Allowed);
    };
    T->OnCollapsed = [this](TBaseDataTree* Sender, PDataNode Node) { STreeView1Collapsed(Sender, Node); };
    T->OnFocusChanging = [this](TBaseDataTree* Sender, PDataNode OldNode, PDataNode NewNode, TColumnIndex OldColumn,
                                TColumnIndex NewColumn, bool& Allowed) {
        STreeView1FocusChanging(Sender, OldNode, NewNode, OldColumn, NewColumn, Allowed);
    };
    T->OnFocusChanged = [this](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column) {
        STreeView1FocusChanged(Sender, Node, Column);
    };
    T->OnColumnResize = [this](TDTHeader* Sender, TColumnIndex Column) { STreeView1ColumnResize(Sender, Column); };
    T->OnHeaderClick = [this](TDTHeader* Sender, TColumnIndex Column, TMouseButton Button, TShiftState Shift, int X,
                              int Y) { STreeView1HeaderClick(Sender, Column, Button, Shift, X, Y); };
    T->OnAfterPaint = [this](TBaseDataTree* Sender, TCanvas* TargetCanvas) {
        STreeView1AfterPaint(Sender, TargetCanvas);
    };
    T->OnScroll = [this](TBaseDataTree*, int DeltaX, int DeltaY) { TreeScrolled(DeltaX, DeltaY); };
    T->OnEditing = [this](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, bool& Allowed) {
        STreeView1Editing(Sender, Node, Column, Allowed);
    };
    T->OnCreateEditor = [this](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column,
                               TInterfacePtr<IDTEditLink>& EditLink) {
        STreeView1CreateEditor(Sender, Node, Column, EditLink);
    };
    T->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { STreeView1KeyDown(Sender, Key, Shift); };
    T->OnContextPopup = [this](TObject* Sender, TPoint MousePos, bool& Handled) {
        STreeView1ContextPopup(Sender, MousePos, Handled);
    };
    T->OnMouseWheel = [this](TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled) {
        STreeView1MouseWheel(Sender, Shift, WheelDelta, MousePos, Handled);
    };
    T->OnStartDrag = [this](TObject* Sender, TDragObject*& DragObject) { STreeView1StartDrag(Sender, DragObject); };
    T->OnDragOver = [this](TBaseDataTree* Sender, TObject* Source, TShiftState Shift, TDragState State,
                           const TPoint& Pt, TDropMode Mode, DWORD& Effect, bool& Accept) {
        STreeView1DragOver(Sender, Source, Shift, State, Pt, Mode, Effect, Accept);
    };
    T->OnDragDrop = [this](TBaseDataTree* Sender, TObject* Source, IDataObject* DataObject,
                           const std::vector<uint16_t>& Formats, TShiftState Shift, const TPoint& Pt, DWORD& Effect,
                           TDropMode Mode) {
        STreeView1DragDrop(Sender, Source, DataObject, Formats, Shift, Pt, Effect, Mode);
    };
    T->OnNodeClick = [this](TBaseDataTree* Sender, PDataNode Node) { STreeView1NodeClick(Sender, Node); };
    // The popup is attached after every event, using PopupMenu2 as CreateMenus left it.
    T->SetPopupMenu(PopupMenu2);
}

void TTarnBrowser::STreeView1NodeClick(TBaseDataTree*, PDataNode Node)
{
    TTarnObject* Obj = NodeObject(Node);
    // A click on a row with no object fires nothing.
    if (Obj)
        Fire(OnSelectClick, this, Node, Obj);
}

// ---- building the tree ----

void TTarnBrowser::SetRootObject(TTarnObject* Value)
{
    FRootObject = Value;
    // Rebuild with no parent node clears the tree and makes Value the root, so the whole tree is
    // rebuilt before OnRootChanged fires.
    Rebuild(nullptr, Value, false);
    Fire(OnRootChanged, this);
}

bool TTarnBrowser::AskSelectObject(TTarnObject* Obj, bool& Visible, uint8_t& CheckType)
{
    // Without a select hook, every object is visible and has no check box.
    Visible = true;
    CheckType = 0;
    return FireOr(FSelectHook, true, Obj, Visible, CheckType);
}

PDataNode TTarnBrowser::AddObjectNode(PDataNode ParentNode, TTarnObject* Obj, bool Visible, uint8_t CheckType)
{
    PDataNode Node = STreeView1->AddChild(ParentNode, Obj);
    // A hidden node still exists, so FindNode can find it and RefreshVisibility can show it again.
    if (!Visible)
        STreeView1->SetVisible(Node, false);
    if (CheckType != 0)
        STreeView1->SetCheckType(Node, static_cast<TCheckType>(CheckType));
    return Node;
}

void TTarnBrowser::FillChildren(PDataNode Node, TTarnObject* Obj)
{
    // Each sub-object goes through Rebuild with AddChildrenNow false, so only one level is added;
    // deeper levels wait for expansion.
    for (int32_t I = 0; I < Obj->GetSubCount(); ++I)
        Rebuild(Node, Obj->GetSubObject(I), false);
}

// With no parent node, the tree is cleared and Obj becomes the root. In list view (FAsListView)
// the root object gets no row of its own: its sub-objects are filled at once as top-level rows
// under the tree's root node. Otherwise a row is added, and its children are filled now only when
// AddChildrenNow is set. If not, the row is just marked expandable, and STreeView1Expanding fills
// it later through FillNode.
void TTarnBrowser::Rebuild(PDataNode ParentNode, TTarnObject* Obj, bool AddChildrenNow)
{
    TUpdateBracket Bracket(STreeView1);
    if (!ParentNode) {
        STreeView1->Clear();
        // The objects of the old tree may go without a message to this frame.
        FColumnSets->Forget();
        FRootObject = Obj;
        if (Obj && !ComponentState().Contains(csDestroying))
            Obj->AttachBrowser(this);
    }
    bool Visible;
    uint8_t CheckType;
    // A refused object, or none, adds nothing; the tree may already have been cleared above.
    if (!AskSelectObject(Obj, Visible, CheckType) || !Obj)
        return;
    const bool OwnRow = !FAsListView || ParentNode;
    PDataNode Node = OwnRow ? AddObjectNode(ParentNode, Obj, Visible, CheckType) : STreeView1->RootNode();
    // An AddProc takes over filling entirely, including whether the row shows an expand button.
    if (AddProc)
        AddProc(this, Node, Obj, AddChildrenNow);
    else if (Obj->GetSubCount() < 1)
        STreeView1->SetHasChildren(OwnRow ? Node : nullptr, false);
    else if (AddChildrenNow || !OwnRow)
        FillChildren(Node, Obj);
    else
        STreeView1->SetHasChildren(Node, true);
    // After a rebuild, the focused row is reported again to OnChange, since its column definition
    // may have changed.
    if (OnChange && STreeView1->FocusedNode())
        STreeView1FocusChanged(STreeView1, STreeView1->FocusedNode(), 0);
    // In tree mode the root's row opens at once, and STreeView1Collapsing keeps it open.
    if (!FAsListView && !ParentNode)
        STreeView1->SetExpanded(Node, true);
}

// Fills an existing node rather than adding one: the expansion path calls it with AddChildrenNow
// true for a row that has no children yet. With a nil node it rebuilds from scratch like Rebuild,
// but the root object gets no row in either mode.
void TTarnBrowser::FillNode(PDataNode Node, TTarnObject* Obj, bool AddChildrenNow)
{
    TUpdateBracket Bracket(STreeView1);
    if (!Node) {
        STreeView1->Clear();
        // As in Rebuild: the old tree's objects may go without a message to this frame.
        FColumnSets->Forget();
        FRootObject = Obj;
    }
    bool Visible;
    uint8_t CheckType;
    if (!AskSelectObject(Obj, Visible, CheckType) || !Obj)
        return;
    if (AddProc) {
        AddProc(this, Node, Obj, AddChildrenNow);
    } else if (Obj->GetSubCount() < 1) {
        STreeView1->SetHasChildren(Node, false);
    } else if (!Node || AddChildrenNow) {
        // Without a node the sub-objects become the top-level rows, never new roots.
        FillChildren(Node ? Node : STreeView1->RootNode(), Obj);
    } else {
        STreeView1->SetHasChildren(Node, true);
        // The root's row opens at once, even when only marked expandable.
        if (Obj == FRootObject)
            STreeView1->SetExpanded(Node, true);
    }
}

// ---- nodes and objects ----

TTarnObject* TTarnBrowser::NodeObject(PDataNode Node)
{
    void* Data = STreeView1->GetNodeData(Node);
    // A node without data, such as the tree's invisible root, maps to no object.
    return Data ? *static_cast<TTarnObject**>(Data) : nullptr;
}

PDataNode TTarnBrowser::FindNode(TTarnObject* Obj)
{
    if (!Obj)
        return nullptr;
    // A linear walk over every node, without initializing any of them; each call costs time in
    // proportion to the tree's size.
    for (PDataNode Node = STreeView1->GetFirstNoInit(); Node; Node = STreeView1->GetNextNoInit(Node))
        if (NodeObject(Node) == Obj)
            return Node;
    return nullptr;
}

PDataNode TTarnBrowser::ChildNodeOf(PDataNode Parent, TTarnObject* Obj)
{
    // Looks only at Parent's direct children and expects a non-null Parent.
    for (PDataNode Child = Parent->FirstChild; Child; Child = Child->NextSibling)
        if (NodeObject(Child) == Obj)
            return Child;
    return nullptr;
}

TTarnObject* TTarnBrowser::FocusedObject()
{
    return NodeObject(STreeView1->FocusedNode());
}

TTarnObject* TTarnBrowser::CellObject()
{
    PDataNode Node = STreeView1->FocusedNode();
    if (!Node)
        return nullptr;
    TColumnDef* D = ColumnDefOfCell(Node, STreeView1->FocusedColumn());
    // A column whose parameter names another object makes that object the cell's; otherwise the
    // cell belongs to the row's object.
    return D && D->Param.Obj ? D->Param.Obj : NodeObject(Node);
}

void TTarnBrowser::SelectNode(PDataNode Node)
{
    STreeView1->SetFocusedNode(Node);
    // Selection collapses to the one node; a nil node leaves focus and selection empty.
    STreeView1->ClearSelection();
    if (Node)
        STreeView1->SetSelected(Node, true);
}

// Finds or opens the row of Obj. If no row exists and ExpandPath is set, it climbs owners from
// StartFrom (or Obj's owner) to the first one with a row, then walks down. For example, with C
// owned by B owned by A, and only A shown: A is expanded, which fills its children through
// STreeView1Expanding. B is found among A's sub-objects as an ancestor of C and expanded, then C
// is found and selected. Any step with no matching sub-object or row stops the walk without
// selecting.
void TTarnBrowser::ShowObject(TTarnObject* Obj, bool ExpandPath, TTarnObject* StartFrom, bool ExpandTarget)
{
    if (!Obj)
        return;
    if (PDataNode Node = FindNode(Obj)) {
        SelectNode(Node);
        return;
    }
    if (!ExpandPath)
        return;
    TTarnObject* Current = StartFrom ? StartFrom : Obj->Owner();
    PDataNode Node = nullptr;
    while (Current && !(Node = FindNode(Current)))
        Current = Current->Owner();
    if (!Node)
        return;
    STreeView1->SetExpanded(Node, true);
    while (Current->GetSubCount() >= 0) {
        TTarnObject* Next = nullptr;
        for (int32_t I = 0; I < Current->GetSubCount() && !Next; ++I)
            if (IsAncestorOrSelf(Obj, Current->GetSubObject(I)))
                Next = Current->GetSubObject(I);
        if (!Next)
            return;
        PDataNode NextNode = ChildNodeOf(Node, Next);
        if (!NextNode)
            return;
        if (Next == Obj) {
            SelectNode(NextNode);
            if (ExpandTarget)
                STreeView1->SetExpanded(NextNode, true);
            return;
        }
        STreeView1->SetExpanded(NextNode, true);
        Current = Next;
        Node = NextNode;
    }
}

void TTarnBrowser::GetSelectedObjects(TTarnObjPArray& Arr)
{
    Arr.clear();
    // Only selected rows are listed, in the order GetSortedSelection gives; a row without an
    // object adds a null entry.
    for (PDataNode Node : STreeView1->GetSortedSelection(false))
        Arr.push_back(NodeObject(Node));
}

void TTarnBrowser::RefreshVisibility()
{
    for (PDataNode Node = STreeView1->GetFirstNoInit(); Node; Node = STreeView1->GetNextNoInit(Node)) {
        bool Visible;
        uint8_t CheckType;
        if (FSelectHook) {
            AskSelectObject(NodeObject(Node), Visible, CheckType);
            // The hook decides both visibility and check type for every node; without a hook every
            // node is shown.
            STreeView1->SetCheckType(Node, static_cast<TCheckType>(CheckType));
        }
        STreeView1->SetVisible(Node, Visible || !FSelectHook);
    }
}

void TTarnBrowser::FilterChanged(TObject*)
{
    // The handler may free the browser.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnFilterChanged, this);
    if (!Alive())
        return;
    // Visibility is asked again for every node, so the select hook sees the new filter state.
    RefreshVisibility();
    STreeView1->Invalidate();
}

void TTarnBrowser::InitReadOut(TParamsOpt& Opt)
{
    InitParamsOpt(Opt);
    // The filter's grouping applies only while the filter is shown.
    if (ParameterFilter->Visible())
        Opt.Group = ParameterFilter->DisplayMode();
}

// ---- zoom and geometry ----

int TTarnBrowser::ZoomValue(int N) const
{
    // Scales a size by the zoom: at 150%, 18 becomes MulDiv(18, 150, 100) = 27.
    return FZoom == 100 ? N : MulDiv(N, FZoom, 100);
}

int TTarnBrowser::UnzoomValue(int N) const
{
    // The inverse of ZoomValue: at 150%, 27 becomes 18. A zero zoom leaves the value as is instead
    // of dividing by zero.
    return FZoom == 100 || FZoom == 0 ? N : MulDiv(N, 100, FZoom);
}

int TTarnBrowser::NodeIndent(PDataNode Node)
{
    int Levels = static_cast<int>(STreeView1->GetNodeLevel(Node));
    if (STreeView1->TreeOptions()->PaintOptions().Contains(toShowRoot))
        ++Levels;
    // For example, a level-2 node with toShowRoot set, an indent of 18 and a margin of 2 gives 3 *
    // 18 + 2 = 56 pixels.
    return Levels * static_cast<int>(STreeView1->Indent()) + STreeView1->Margin();
}

void TTarnBrowser::SetZoom(int Value)
{
    // Values outside 100..200 are clamped, so SetZoom(250) zooms to 200; a value equal to the
    // current zoom, after clamping, changes nothing.
    Value = std::clamp(Value, MinZoom, MaxZoom);
    if (Value == FZoom)
        return;
    {
        TUpdateBracket Bracket(STreeView1);
        TCustomDataTreeOptions* O = STreeView1->TreeOptions();
        // Variable node heights must be on for the per-node heights set below to take effect.
        O->SetMiscOptions(O->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
        O->SetAutoOptions(O->AutoOptions() + TDTAutoOptions{toAutoChangeScale});
        FZoom = Value;
        // Integer arithmetic truncates: at 125%, the font becomes 10 * 125 / 100 = 12, the header
        // font 8 * 125 / 100 = 10, and the rows 22 pixels high.
        STreeView1->Font()->SetSize(BaseFontSize * FZoom / 100);
        STreeView1->Header()->Font()->SetSize(BaseHeaderFontSize * FZoom / 100);
        STreeView1->SetDefaultNodeHeight(static_cast<uint32_t>(BaseNodeHeight * FZoom / 100));
        // Rows already measured keep their old height unless each one is reset to the new default
        // here.
        for (PDataNode Node = STreeView1->GetFirstNoInit(); Node; Node = STreeView1->GetNextNoInit(Node))
            STreeView1->SetNodeHeight(Node, STreeView1->DefaultNodeHeight());
        STreeView1->ReinitNode(nullptr, true);
    }
    // Fired after the update bracket has closed, so handlers see the tree already resized.
    Fire(OnZoomed, this);
}

void TTarnBrowser::NotifyExpand(PDataNode Node, bool Expanded)
{
    if (TTarnObject* Obj = NodeObject(Node))
        Obj->ExpandChanged(Expanded);
}

// ---- tree events ----

void TTarnBrowser::STreeView1GetNodeDataSize(TBaseDataTree*, int& NodeDataSize)
{
    NodeDataSize = sizeof(void*);
}

void TTarnBrowser::STreeView1MeasureItem(TBaseDataTree*, TCanvas*, PDataNode, int& NodeHeight)
{
    // At 150% every row is 18 * 150 / 100 = 27 pixels high, the same height SetZoom gives as the
    // default.
    NodeHeight = BaseNodeHeight * FZoom / 100;
}

void TTarnBrowser::STreeView1Expanding(TBaseDataTree*, PDataNode Node, bool&)
{
    // Only a row with no children yet is filled, so expanding it again does not add its
    // sub-objects twice.
    if (!Node->FirstChild)
        if (TTarnObject* Obj = NodeObject(Node))
            FillNode(Node, Obj, true);
    NotifyExpand(Node, true);
}

void TTarnBrowser::STreeView1Collapsing(TBaseDataTree*, PDataNode Node, bool& Allowed)
{
    // The root object's row stays open in tree mode.
    Allowed = FAsListView || STreeView1->GetNodeLevel(Node) > 0;
    // The object hears about a collapse only when the collapse is allowed.
    if (Allowed)
        NotifyExpand(Node, false);
}

void TTarnBrowser::STreeView1Collapsed(TBaseDataTree*, PDataNode Node)
{
    PDataNode Focused = STreeView1->FocusedNode();
    // When the focused row disappears into a collapsed branch, the collapsed row takes focus and
    // selection.
    if (Focused && STreeView1->HasAsParent(Focused, Node))
        SelectNode(Node);
}

void TTarnBrowser::STreeView1FocusChanging(TBaseDataTree*, PDataNode OldNode, PDataNode NewNode,
                                           TColumnIndex OldColumn, TColumnIndex NewColumn, bool&)
{
    // Moving within one parent and one column keeps a multi-selection.
    if (NewNode != OldNode &&
        (!NewNode || !OldNode || NewNode->Parent != OldNode->Parent || NewColumn != OldColumn))
        STreeView1->ClearSelection();
}

void TTarnBrowser::STreeView1FocusChanged(TBaseDataTree*, PDataNode Node, TColumnIndex Column)
{
    TTarnObject* Obj = NodeObject(Node);
    if (!Obj)
        return;
    // Looked up only for a handler: finding the column definition may build a column set.
    if (OnChange)
        OnChange(Obj, Column, ColumnDefOfCell(Node, Column), Node);
    TTarnObject* Z = CellObject();
    bool Tracks = false;
    if (Z) {
        // The referrers come back as an object owned here, and are freed as soon as their presence
        // is known; Track is enabled only when some object refers to the cell's object.
        TTarnObject* Referrers = Z->FindReferrers(0, 0);
        Tracks = Referrers != nullptr;
        FreeObject(Referrers);
    }
    Track1->SetEnabled(Tracks);
    Track1->Update();
    // Inserting is possible only where the cell object's owner accepts at least one sub-class.
    FInsertEnabled = Z && Z->Owner() && Z->Owner()->CountSubClasses() > 0;
}

// ---- cell texts, images, styles and hints ----

std::wstring TTarnBrowser::CellText(PDataNode Node, TColumnIndex Column)
{
    TTarnObject* S = NodeObject(Node);
    if (!S)
        return std::wstring();
    // Without columns and without a parameter source, or with no header columns and no column set
    // built, every column shows the object's display name.
    if ((!FWithColumns && !FOnGetPDef) ||
        (!STreeView1->Header()->UseColumns() && FColumnSets->Count() == 0))
        return AnsiToWide(S->GetDisplayName());
    // The column set is looked up again whenever the row's object differs from the last one asked,
    // or the tree has at most one node.
    const bool Force = S != FColumnSets->LastObject() || STreeView1->TotalCount() <= 1;
    // A column index below zero, such as no column, is read as column 0.
    TColumnDef* D = FColumnSets->GetColumnDef(Node->Index, S, Force, std::max(Column, 0));
    if (!D)
        return L"---";
    const TLParam& P = D->Param;
    TParamsOpt Opt;
    InitReadOut(Opt);
    std::string Text = ParamCellText(S, P, Opt);
    // An empty plain-text first column, with no id to show, falls back to the display name, so the
    // row is never unlabelled.
    if (P.FieldKind == FK_Text && P.ShowId == 0 && Column == 0 && Text.empty())
        Text = S->GetDisplayName();
    return AnsiToWide(Text);
}

void TTarnBrowser::STreeView1GetText(TBaseDataTree*, PDataNode Node, TColumnIndex Column, TDSTTextType TextType,
                                     std::wstring& CellText)
{
    // Only normal text is supplied; static text is left to the tree.
    if (TextType != ttNormal)
        return;
    try {
        CellText = this->CellText(Node, Column);
    } catch (...) {
        // A cell whose object cannot give its text stays empty; painting goes on.
        CellText.clear();
    }
}

int32_t TTarnBrowser::CellImageIndex(PDataNode Node, TDTImageKind Kind, TColumnIndex Column)
{
    TTarnObject* Obj = NodeObject(Node);
    if (!Obj)
        return -1;
    // The main column shows the object's own image, or the OnGetImageIndex handler's answer when
    // one is set, and the state image for ikState.
    if (Column == STreeView1->Header()->MainColumn()) {
        if (Kind == ikNormal || Kind == ikSelected)
            return FireOrElse(
                OnGetImageIndex, [&] { return Obj->GetImageIndex(STreeView1->Expanded(Node), 0); }, Obj, Node);
        return Kind == ikState ? Obj->GetStateIndex() : -1;
    }
    // Other columns show an image only for normal or selected kinds, and only with LP_RefImage or
    // LP_RefOrOwnImage.
    if (Kind != ikNormal && Kind != ikSelected)
        return -1;
    TColumnDef* D = NodeColumnDef(Node, Column);
    if (!D || !(D->Param.Options & (LP_RefImage | LP_RefOrOwnImage)))
        return -1;
    // The image comes from the object the parameter names, or rather from its notify target, or
    // else from the row's object.
    TTarnObject* O = D->Param.Obj ? D->Param.Obj->NotifyTarget() : Obj;
    int32_t Index = O->GetRefImageIndex(D->Param.FieldKind, D->Param.FieldId);
    // With LP_RefOrOwnImage, a field that has no reference image (-1) falls back to the object's
    // own closed image.
    if (Index == -1 && (D->Param.Options & LP_RefOrOwnImage))
        Index = O->GetImageIndex(false, 0);
    return Index;
}

void TTarnBrowser::STreeView1GetImageIndex(TBaseDataTree*, PDataNode Node, TDTImageKind Kind, TColumnIndex Column,
                                           bool&, int& ImageIndex)
{
    try {
        ImageIndex = CellImageIndex(Node, Kind, Column);
    } catch (...) {
        // A failing object shows no image instead of stopping the paint.
        ImageIndex = -1;
    }
}

void TTarnBrowser::STreeView1PaintText(TBaseDataTree*, TCanvas* TargetCanvas, PDataNode Node, TColumnIndex Column,
                                       TDSTTextType)
{
    if (Column < 0)
        return;
    TColumnDef* D = NodeColumnDef(Node, Column);
    if (!D)
        return;
    // The style starts empty for each cell and is always set, so bold never carries over from the
    // previously painted cell.
    TFontStyles Style;
    if (D->Param.Options & LP_BoldText)
        Style.Include(fsBold);
    // Only the colour of an unsaved box is changed; other cells keep the canvas colour they came
    // in with.
    if (HasUnsavedSettings(D->Param.Obj)) {
        TargetCanvas->Font()->SetColor(UnsavedColor);
        if (D->Param.FieldKind == FK_Special && D->Param.FieldId == BoxStatusField)
            Style.Include(fsBold);
    }
    TargetCanvas->Font()->SetStyle(Style);
}

void TTarnBrowser::STreeView1GetHint(TBaseDataTree*, PDataNode Node, TColumnIndex Column, TDSTTextType,
                                     std::wstring& CellText)
{
    TColumnDef* D = NodeColumnDef(Node, Column);
    // Without LP_CheckImage or LP_TitleHint the hint text is left as the tree gave it.
    if (D && (D->Param.Options & (LP_CheckImage | LP_TitleHint)))
        CellText = AnsiToWide(D->Param.Title);
}

// ---- program-wide ----

TTarnBrowser* BrowserOfTree(TBaseDataTree* Tree)
{
    // Finds the browser that owns a tree: the tree's direct parent when it is a TTarnBrowser, else
    // nil.
    return Tree ? dynamic_cast<TTarnBrowser*>(Tree->Parent()) : nullptr;
}

void AttachBrowserImages(TObject* Browser, TImageList* Images, TImageList* StateImages)
{
    auto* B = dynamic_cast<TTarnBrowser*>(Browser);
    if (!B)
        return;
    B->STreeView1->SetImages(Images);
    B->STreeView1->SetStateImages(StateImages);
    // The header draws its images from the same list as the tree.
    B->STreeView1->Header()->SetImages(B->STreeView1->Images());
}

namespace {

// Lets the object layer reach browser dialogs and windows: deleting with confirmation, the default
// properties frame, tracking, opening a general browser, and a control's window handle.
class TBrowserObjectService : public TObjectBrowserService {
public:
    bool ConfirmDelete(TTarnObject* Obj) override { return ConfirmDeleteDialog(Obj); }
    TClass DefaultPropsFrameClass() override { return TallPropsFrm::StaticClass(); }
    void TrackObject(TTarnObject* Obj, int32_t A, TTarnObject* Focus) override { OpenTrackingWindow(Obj, A, Focus); }
    TGeneralBrowser* OpenBrowser(TTarnObject* Root, uint8_t Flags, TGetPdef OnGetPDef, TAddBrowserProc AddProc) override
    {
        return OpenGeneralBrowser(Root, Flags, std::move(OnGetPDef), std::move(AddProc));
    }
    HWND ControlWindow(TObject* Control) override
    {
        auto* W = dynamic_cast<TWinControl*>(Control);
        // A control that is not a window control has no handle, so nil is returned.
        return W ? W->Handle() : nullptr;
    }
};

// One static instance, registered by InitBrowser.
TBrowserObjectService BrowserObjectService;

}  // namespace

void InitBrowser()
{
    // Registers the browser service and the sub-list properties frame class with the object layer.
    SetObjectBrowserService(&BrowserObjectService);
    SubListPropsFrameClass = TSubListPropsFrame::StaticClass();
}
