// TTarnBrowser: the frame that shows any tree of TTarnObjects in the program's string
// tree, as a tree (the root object is the one top-level row, children appear when a row
// expands) or as a list (the root's sub-objects are the top-level rows), with or without
// the objects' parameter columns. Every node carries one object reference; the frame owns
// no object. It follows the object model only through the hub's object messages, and
// repaints the cells of changed objects in batches.
//
// The frame is implemented across several sources, one concern each:
//   Browser.cpp            construction, rebuilding the tree, texts, images, focus, zoom
//   BrowserColumnSets.cpp  the header following the focused row, per-row cell geometry and
//                          painting, column resizing and sorting state
//   BrowserRepaint.cpp     the visible-cell list and the 50 ms repaint of changed cells
//   BrowserMessages.cpp    the object messages: insertions, deletions, exchanges, focus
//   BrowserEditing.cpp     activating a cell: toggles, commands, keypad entries and the
//                          in-place editors (BInterfaces.h)
//   BrowserCommands.cpp    keys, wheel zoom, the context menu with the objects' own items,
//                          Insert, Add and Delete, drag and drop with the drop menu
//
// A host sets, in this order, WithColumns, AsListView and RootObject:
//
//   Browser = New<TTarnBrowser>(Form);
//   Browser->SetParent(Form);
//   Browser->SetAlign(alClient);
//   Browser->SetWithColumns(true);
//   Browser->SetAsListView(true);
//   Browser->SetRootObject(Root);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Components/DataTreeview/DataStringTree.h"
#include "platform/core/Events.h"
#include "platform/ui/Forms.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/FieldKinds.h"
#include "tarnobject/core/SConstants.h"

class TAction;
class TActionList;
class TCanvas;
class TColumnColl;
class TColumnDef;
class TColumndefs;
class TDTHeader;
class TDragObject;
class TImageList;
class TkFrameAdapter;
class TMenuEntry;
class TParameterFilter;
class TMenuItem;
class TPopupMenu;
class TTimer;
class TVisibleColl;
namespace SkinnedTree {
class TDataStringTree;
}

class TTarnBrowser;

// The events of the frame.
using TTreeViewChange = std::function<void(TTarnObject* S, int32_t Column, TColumnDef* C, PDataNode Node)>;
using TOnGetImageIndex = std::function<int32_t(TTarnObject* Sender, PDataNode Node)>;
using TSBSelectionClick = std::function<void(TTarnBrowser* Tree, PDataNode ANode, TTarnObject* S)>;
using TOnEdit = std::function<void(TTarnBrowser* Sender, bool& Allow, TTarnObject* S, TSFieldKind FK, uint32_t Fid,
                                   TShiftState Shift)>;
using TOnSPaintCell = std::function<void(TTarnBrowser* Tree, bool& Allow, TTarnObject* S, TSFieldKind FK,
                                         uint32_t Fid, TDTPaintInfo& PaintInfo)>;
using TOnBrowserDelete = std::function<void(TTarnObject* S, uint32_t NodeIndex, int32_t Column, bool& DoDefault)>;
using TOnCompare = std::function<void(TTarnBrowser* Sender, TTarnObject* AOwner, PDataNode Node1, PDataNode Node2,
                                      int32_t Column, int& Result)>;
using TBrowserSelectEvent = std::function<bool(TTarnObject* Obj, bool& Visible, uint8_t& CheckType)>;
using TTarnObjPArray = std::vector<TTarnObject*>;

class TTarnBrowser : public TFrame {
    TARN_CLASS(TTarnBrowser, TFrame)
public:
    explicit TTarnBrowser(TComponent* AOwner);
    ~TTarnBrowser() override;

    void BeforeDestruction() override;
    void Loaded() override;

    // ---- components ----
    SkinnedTree::TDataStringTree* STreeView1 = nullptr;
    TActionList* ActionList1 = nullptr;
    TAction* Explore1 = nullptr;
    TAction* Track1 = nullptr;
    TAction* ZoomAction = nullptr;
    // The one-shot repaint of changed cells, 50 ms after the first change.
    TTimer* Timer1 = nullptr;
    TkFrameAdapter* kFrameAdapter1 = nullptr;
    // The parameter filter bar above the tree, hidden unless a host shows it; while shown,
    // its display mode reaches every parameter read-out.
    TParameterFilter* ParameterFilter = nullptr;
    // The tree's context menu: fixed items, then the clicked object's own items.
    TPopupMenu* PopupMenu2 = nullptr;
    TMenuItem* Explore = nullptr;
    TMenuItem* CollapseAll1 = nullptr;
    TMenuItem* Expandallfromthis1 = nullptr;
    TMenuItem* FuncZoom = nullptr;
    TMenuItem* Z100 = nullptr;
    TMenuItem* Z150 = nullptr;
    TMenuItem* Z200 = nullptr;
    // The choices of a drop, then the drop target's own items.
    TPopupMenu* DropMenu = nullptr;
    TMenuItem* Cancel2 = nullptr;
    TMenuItem* Copy1 = nullptr;
    TMenuItem* Move1 = nullptr;
    TMenuItem* SetReference1 = nullptr;
    TMenuItem* AddReference1 = nullptr;
    TMenuItem* DeleteRef1 = nullptr;
    TMenuItem* ReplaceRef1 = nullptr;

    // ---- properties ----
    TTarnObject* RootObject() const { return FRootObject; }
    // Rebuilds the tree for Value (held by reference, may be nil), then OnRootChanged.
    void SetRootObject(TTarnObject* Value);
    bool WithColumns() const { return FWithColumns; }
    void SetWithColumns(bool Value);
    // Read when the tree is next built.
    bool AsListView() const { return FAsListView; }
    void SetAsListView(bool Value) { FAsListView = Value; }
    // An object inserted under a collapsed row opens that row.
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool Value) { FAutoExpand = Value; }
    bool AutoExpandRoot() const { return FAutoExpandRoot; }
    void SetAutoExpandRoot(bool Value) { FAutoExpandRoot = Value; }
    // Gates Insert, Add, Delete and the context menu.
    bool TreeEditAllowed() const { return FTreeEditAllowed; }
    void SetTreeEditAllowed(bool Value) { FTreeEditAllowed = Value; }
    // Percent, 100..200: fonts, row heights and column widths scale with it.
    int Zoom() const { return FZoom; }
    void SetZoom(int Value);
    uint16_t LocalHeaderSize() const { return FLocalHeaderSize; }
    void SetLocalHeaderSize(uint16_t Value) { FLocalHeaderSize = Value; }
    bool DoNotSkinFont() const { return FDoNotSkinFont; }
    void SetDoNotSkinFont(bool Value) { FDoNotSkinFont = Value; }
    bool DoNotSkinColor() const { return FDoNotSkinColor; }
    void SetDoNotSkinColor(bool Value) { FDoNotSkinColor = Value; }
    // The parameter read-out that replaces the objects' own; it reaches every column set.
    const TGetPdef& OnGetPDef() const { return FOnGetPDef; }
    void SetOnGetPDef(TGetPdef Value);

    // ---- events ----
    // The focused row changed (also after a rebuild while a row is focused).
    TTreeViewChange OnChange;
    TNotifyEvent OnRootChanged;
    // Fills a node's children in place of the frame; the result is ignored.
    TAddBrowserProc AddProc;
    // The main-column image of a row in place of the object's own.
    TOnGetImageIndex OnGetImageIndex;
    // A click on a row that has an object.
    TSBSelectionClick OnSelectClick;
    TSBSelectionClick OnSelectDblClick;
    TOnEdit OnEdit;
    TkaOnSetField OnSetField;
    TkaInIncField OnIncField;
    // Before a cell with columns is painted; clearing Allow leaves the cell to the handler.
    TOnSPaintCell OnPaintCell;
    TOnBrowserDelete OnAdd;
    TOnBrowserDelete OnInsert;
    TOnBrowserDelete OnDelete;
    TOnCompare OnCompare;
    // After each paint that rebuilt the list of visible cells.
    TNotifyEvent OnVisibleChanged;
    TNotifyEvent OnFilterChanged;
    TNotifyEvent OnZoomed;

    // ---- the tree and its objects ----
    // Adds the node of Obj under ParentNode; ParentNode nil makes Obj the new root.
    void Rebuild(PDataNode ParentNode, TTarnObject* Obj, bool AddChildrenNow);
    // Fills or marks the children of an existing node; Node nil rebuilds from Obj.
    void FillNode(PDataNode Node, TTarnObject* Obj, bool AddChildrenNow);
    // The node carrying Obj among the existing nodes (none is initialised); nil when none.
    PDataNode FindNode(TTarnObject* Obj);
    // Nil for nil and for the hidden root.
    TTarnObject* NodeObject(PDataNode Node);
    TTarnObject* FocusedObject();
    // The object of the focused cell: its column's object, else the focused row's.
    TTarnObject* CellObject();
    // Focuses Node, clears the selection and selects Node.
    void SelectNode(PDataNode Node);
    // Focuses the row of Obj; with ExpandPath the rows down to it are expanded first,
    // starting from StartFrom (or Obj's owner) upward to the first object with a row.
    void ShowObject(TTarnObject* Obj, bool ExpandPath, TTarnObject* StartFrom, bool ExpandTarget);
    // The objects of the selected rows in tree order.
    void GetSelectedObjects(TTarnObjPArray& Arr);
    // The select hook, asked for every object the frame adds: False keeps it out of the
    // tree; Visible and CheckType (which start as True and 0) become the node's visibility
    // and check type. Nil removes it.
    void SetSelectHook(TBrowserSelectEvent Hook) { FSelectHook = std::move(Hook); }
    // Asks the select hook again for every node (without one every node is shown).
    void RefreshVisibility();
    // The filter bar changed: OnFilterChanged, visibility asked again, repaint.
    void FilterChanged(TObject* Sender);
    // Insert is allowed on the focused cell's object (its owner can create sub-objects).
    bool InsertEnabled() const { return FInsertEnabled; }

    // N scaled to and from the zoom, rounded to the nearest integer.
    int ZoomValue(int N) const;
    int UnzoomValue(int N) const;
    // Where the main cell of Node starts: its level's indent, the margin, and one indent
    // more while the tree shows root lines.
    int NodeIndent(PDataNode Node);
    void NotifyExpand(PDataNode Node, bool Expanded);

    // ---- column sets ----
    TColumnColl* ColumnSets() const { return FColumnSets.get(); }
    TColumndefs* NodeColumnSet(PDataNode Node);
    TColumnDef* NodeColumnDef(PDataNode Node, int32_t Column);
    TColumndefs* RefreshNodeColumnSet(PDataNode Node);
    // The definition of (Node, or the focused node when nil; Column with columns, else 0).
    TColumnDef* ColumnDefOfCell(PDataNode Node, int32_t Column);
    // The header takes the column set of Node's object.
    void ApplyColumnSetToHeader(PDataNode Node, TTarnObject* Obj);
    // With TakeFirst the first set of ObjClass gives its sort column to the others;
    // otherwise every set of the class takes Value. Answers the sort column.
    int32_t SetClassSortColumn(TClass ObjClass, int32_t Value, bool TakeFirst);
    // The field of the focused row's sort column; FK_Undefined without one.
    TSFieldKind SortKind() const { return FSortKind; }
    uint32_t SortId() const { return FSortId; }
    // Hands a read-out its options as the frame's filter sets them.
    void InitReadOut(TParamsOpt& Opt);

    // ---- real-time repaint of changed cells ----
    // Collects the cells of Obj that a change concerns (all of them unless Filtered);
    // True when Obj has a visible cell.
    bool InvalidateObjectCells(TTarnObject* Obj, uint32_t StatusBits, bool Filtered, uint32_t DataBits);
    // The list of cells of the last completed paint.
    TVisibleColl* VisibleCells() const { return FVisibleCells.get(); }
    // The collected area that the timer repaints (client pixels); empty while none.
    TRect PendingRect() const { return FPendingRect; }
    bool RectEmpty() const { return FRectEmpty; }
    void RegisterNodeCells(PDataNode Node);
    // Timer1's event: repaints the collected area once.
    void Timer1Timer(TObject* Sender);
    // The tree scrolled by (DeltaX, DeltaY) pixels.
    void TreeScrolled(int DeltaX, int DeltaY);
    void ForEachVisibleNode(const std::function<void(PDataNode Node)>& Proc);

    // ---- activating and editing cells (BrowserEditing.cpp) ----
    // Enter or a double click on the focused cell: toggles a Boolean or a bit, runs the
    // field's command, stores the keypad's entry or opens the cell's editor, by the
    // field kind. Nothing unless StartChar is 0 and OnEdit allows it.
    void EditCell(char StartChar, TShiftState Shift);
    // The combo editor's write: to the selection when EditReachesSelection, else to Obj.
    bool SetFieldForSelection(TObject* Sender, TTarnObject* Obj, TSFieldKind Kind, uint32_t Id, void* Data);

    // ---- commands a host may bind to its own buttons and menus (BrowserCommands.cpp) ----
    // A new object before the focused row (Insert) or at the end of its owner's list
    // (Add), made by the owner; OnInsert or OnAdd may do the work instead.
    void Insert1Click(TObject* Sender);
    void Add1Click(TObject* Sender);
    // Deletes the focused row's object, or every selected row's, after the confirmation;
    // OnDelete may do the work instead.
    void Delete1Click(TObject* Sender);

protected:
    void Dispatch(TMessage& Message) override;

private:
    // The tests call the handlers below through this class (tests/browser/BrowserTestAccess.h).
    friend class TBrowserTestAccess;

    // ---- editing cells (BrowserEditing.cpp) ----
    // Opens the editor of the focused cell; StartChar (0: none) becomes its first text.
    void StartEdit(char StartChar);
    // The object a cell's field writes go to: Obj's notification target, else the
    // focused object.
    TTarnObject* EditTarget(TTarnObject* Obj);
    // A checked write of Kind and Id to every selected row whose cell in the focused
    // column edits that field (rows below a selected row are left out).
    void SetFieldOnSelection(TSFieldKind Kind, uint32_t Id, void* Data);
    // Whether an edit of the focused row goes to the selection (SetFieldOnSelection): only
    // when the row is one of two or more selected rows that write reaches; else the edit
    // goes to the focused row alone.
    bool EditReachesSelection();
    // A value from the keypad: through OnSetField, to the selection, or to Target.
    void StoreEditValue(TTarnObject* Target, TSFieldKind Kind, uint32_t Id, void* Data);
    // The keypad's entry as a percentage (0..100) becomes a level 0..255.
    void StoreKeypadLevel(TTarnObject* Obj, TSFieldKind Kind, uint32_t Id);
    // After a double click on the focused cell with columns: the mouse messages already
    // queued up to the button's release are taken (never waiting for more) and the last
    // one handed to the tree, then a left double click activates the cell.
    void DoubleClickCell(TShiftState Shift);
    void STreeView1Editing(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, bool& Allowed);
    void STreeView1CreateEditor(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column,
                                TInterfacePtr<IDTEditLink>& EditLink);

    // ---- handlers of the tree's and the timer's events ----
    void STreeView1GetText(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, TDSTTextType TextType,
                           std::wstring& CellText);
    void STreeView1GetImageIndex(TBaseDataTree* Sender, PDataNode Node, TDTImageKind Kind, TColumnIndex Column,
                                 bool& Ghosted, int& ImageIndex);
    void STreeView1PaintText(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, TColumnIndex Column,
                             TDSTTextType TextType);
    void STreeView1GetHint(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, TDSTTextType TextType,
                           std::wstring& CellText);
    void STreeView1GetNodeDataSize(TBaseDataTree* Sender, int& NodeDataSize);
    void STreeView1MeasureItem(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, int& NodeHeight);
    void STreeView1Expanding(TBaseDataTree* Sender, PDataNode Node, bool& Allowed);
    void STreeView1Collapsing(TBaseDataTree* Sender, PDataNode Node, bool& Allowed);
    void STreeView1Collapsed(TBaseDataTree* Sender, PDataNode Node);
    void STreeView1FocusChanging(TBaseDataTree* Sender, PDataNode OldNode, PDataNode NewNode,
                                 TColumnIndex OldColumn, TColumnIndex NewColumn, bool& Allowed);
    void STreeView1FocusChanged(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column);
    void STreeView1BeforeItemPaint(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node,
                                   const TRect& ItemRect, bool& CustomDraw);
    void STreeView1ColumnResize(TDTHeader* Sender, TColumnIndex Column);
    void STreeView1HeaderClick(TDTHeader* Sender, TColumnIndex Column, TMouseButton Button, TShiftState Shift,
                               int X, int Y);
    void STreeView1AfterPaint(TBaseDataTree* Sender, TCanvas* TargetCanvas);
    // A click on a row that started no drag: OnSelectClick when the row has an object.
    void STreeView1NodeClick(TBaseDataTree* Sender, PDataNode Node);

    // ---- commands, menus and drop (BrowserCommands.cpp) ----
    // The object of a context click at Pos (client; X <= 0: the menu key, the focused
    // object). With SelectSingle and fewer than two rows selected the row is selected
    // alone, else it is focused and added to the selection.
    TTarnObject* PickObjectAt(TPoint Pos, bool SelectSingle);
    void STreeView1KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    // A double click on the focused cell's label, beside it or on its image: with columns
    // the cell is activated (DoubleClickCell), without them OnSelectDblClick.
    void STreeView1ColumnDblClick(TBaseDataTree* Sender, TColumnIndex Column, TShiftState Shift,
                                  const THitInfo& HitInfo);
    void STreeView1ContextPopup(TObject* Sender, TPoint MousePos, bool& Handled);
    void STreeView1MouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
    void STreeView1StartDrag(TObject* Sender, TDragObject*& DragObject);
    // The tree's drag events (Pt in client coordinates); they act on its drop target row.
    void STreeView1DragOver(TBaseDataTree* Sender, TObject* Source, TShiftState Shift, TDragState State,
                            const TPoint& Pt, TDropMode Mode, DWORD& Effect, bool& Accept);
    void STreeView1DragDrop(TBaseDataTree* Sender, TObject* Source, IDataObject* DataObject,
                            const std::vector<uint16_t>& Formats, TShiftState Shift, const TPoint& Pt, DWORD& Effect,
                            TDropMode Mode);
    // Whether Target's object takes a drag of Source: only the frame's own drag objects.
    bool CanDropOnRow(TObject* Source, PDataNode Target, TShiftState Shift, TDropMode Mode);
    // A drop of Source on Target at Pt: at once, or through DropMenu.
    void DropOnRow(TObject* Source, PDataNode Target, TShiftState Shift, const TPoint& Pt, TDropMode Mode);
    void CollapseAll1Click(TObject* Sender);
    void Expandallfromthis1Click(TObject* Sender);
    void Z50Click(TObject* Sender);
    void ExploreClick(TObject* Sender);
    // Runs the pending messages, then shows Result if it is still there.
    void ShowDropped(TTarnObject* Result);
    void Copy1Click(TObject* Sender);
    void Move1Click(TObject* Sender);
    void SetReference1Click(TObject* Sender);
    void AddReference1Click(TObject* Sender);
    void DeleteRef1Click(TObject* Sender);
    void ReplaceRef1Click(TObject* Sender);
    // The drop the drop menu acts on (nil once one of them is about to be deleted).
    TTarnObject* DropTarget() const { return FDropTarget; }
    TTarnObject* DropSource() const { return FDropSource; }
    TTarnObject* DropNodeObject() const { return FDropNodeObject; }

    // Construction.
    void CreateTree();
    void CreateActions();
    void SetTreeSettings();
    void BindTreeEvents();

    // Nodes.
    PDataNode AddObjectNode(PDataNode ParentNode, TTarnObject* Obj, bool Visible, uint8_t CheckType);
    bool AskSelectObject(TTarnObject* Obj, bool& Visible, uint8_t& CheckType);
    void FillChildren(PDataNode Node, TTarnObject* Obj);
    PDataNode ChildNodeOf(PDataNode Parent, TTarnObject* Obj);
    std::wstring CellText(PDataNode Node, TColumnIndex Column);
    int32_t CellImageIndex(PDataNode Node, TDTImageKind Kind, TColumnIndex Column);

    // Column sets (BrowserColumnSets.cpp).
    void InstallColumnHooks();
    void RemoveColumnHooks();
    void ApplyDefinitionToColumn(int32_t Index, TColumnDef* D, PDataNode Node, TTarnObject* Obj);
    void KeepFocusedColumnInHeader();
    void PaintCell(TBaseDataTree* Sender, TDTPaintInfo& PaintInfo, bool& DefaultDraw);
    // The level bar, colour or check image of a cell, by the field's kind.
    void PaintCellValue(TDTPaintInfo& PaintInfo, const TLParam& P, TTarnObject* Obj, bool& DefaultDraw);
    int32_t HeaderImage(const TLParam& P, TTarnObject* Obj);
    void AdjustPaintCellRect(TBaseDataTree* Sender, TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty);
    bool IsCellVisible(TBaseDataTree* Sender, const TDTPaintInfo& PaintInfo);
    int PrepareHint(PDataNode Node, TColumnIndex Column);
    void PaintCheckImage(TDTPaintInfo& PaintInfo, bool Checked);
    void ShareColumnWidth(TColumndefs* Source, int32_t Column, int32_t Width, bool AllClasses);

    // Object messages (BrowserMessages.cpp).
    void ObjectMessage(TObjMessage& Message);
    PDataNode OwnerNode(TTarnObject* Owner);
    void ObjectInserted(TTarnObject* X);
    void SubObjectDeleted(TTarnObject* Owner);
    void ObjectToBeDeleted(TTarnObject* X);
    void SubObjectsReplaced(TTarnObject* Owner);
    void ObjectExchanged(TTarnObject* X, TTarnObject* Y);
    void FocusObject(TTarnObject* X);
    void AnswerSelection(TMessage& Message);
    PDataNode InsertPlace(PDataNode Parent, TTarnObject* Owner, TTarnObject* X, TDTNodeAttachMode& Mode);
    void DeleteNodeKeepingFocus(PDataNode Node);

    // Real-time repaint (BrowserRepaint.cpp).
    void ResetPendingRect();
    void DropVisibleCells();

    // Editing (BrowserEditing.cpp).
    void StoreKeypadNumber(const TLParam& P);
    // The keypad's text into a time or decimal cell, read as the cell's kind reads it.
    void StoreKeypadText(const TLParam& P);
    // Flips a check cell: on the selection when EditReachesSelection, else on the
    // focused row.
    void ToggleBoolCell(const TLParam& P);
    void TakeQueuedMouseMessages();

    // Commands, menus and drop (BrowserCommands.cpp).
    void CreateMenus();
    void AddExploreToHostMenu();
    void CMMouseWheel(TMessage& Message);
    bool CNKeyDown(TMessage& Message);
    bool ZoomByWheel(TShiftState Shift, int WheelDelta);
    void InsertOrAdd(const TOnBrowserDelete& Handler, bool Append);
    void DeleteSelected();
    TMenuContext ContextMenuContext(TTarnObject* O, bool AtRoot, TColumnDef* D);
    // The focused row's cell a context menu is built for, made the focused cell; nil when
    // the row has no column set. MousePos as PickObjectAt takes it.
    TColumnDef* FocusContextCell(TPoint MousePos);
    // DropObjects of the waiting drop in Mode; answers the object it placed.
    TTarnObject* DropWithMode(uint8_t Mode);
    void ShowDropMenu(TColumnDef* D, const TMenuContext& Context, const TPoint& ScreenPos);
    void EndDrop();
    // ConfirmDelete of Asked, answered True only when none of Objects went meanwhile
    // (the dialog runs messages, and objects may be deleted while it is open).
    bool ConfirmStillThere(TTarnObject* Asked, const TTarnObjPArray& Objects);
    // O is about to be deleted: a drop waiting on its menu, or a deletion waiting on its
    // confirmation, forgets what goes with O.
    void ObjectGoing(TTarnObject* O);

    // The last context menu was built for the root, below the rows.
    bool FMenuAtRoot = false;
    // The objects' own items of the last context and drop menus.
    TMenuEntry* FPopupEntries = nullptr;
    TMenuEntry* FDropEntries = nullptr;
    // The drop between its arrival and the click on the drop menu.
    uint16_t FDropMask = 0;
    TTarnObject* FDropTarget = nullptr;
    TTarnObject* FDropSource = nullptr;
    TTarnObject* FDropNodeObject = nullptr;
    TDropInfo FDropInfo;
    // A dragged list stays the drop's until an action hands it to the object model.
    TSDdragCollection* FDropCollection = nullptr;
    bool FDropActed = false;
    // The objects a confirmation asks about, and whether one of them went meanwhile.
    TTarnObjPArray FDeleteWatch;
    bool FDeleteWatchLost = false;

    TTarnObject* FRootObject = nullptr;
    bool FWithColumns = false;
    bool FAsListView = false;
    bool FAutoExpand = false;
    bool FAutoExpandRoot = false;
    bool FTreeEditAllowed = false;
    int FZoom = 100;
    uint16_t FLocalHeaderSize = 0;
    bool FDoNotSkinFont = false;
    bool FDoNotSkinColor = false;
    TGetPdef FOnGetPDef;
    TBrowserSelectEvent FSelectHook;
    bool FInsertEnabled = false;

    std::unique_ptr<TColumnColl, TObjectDeleter> FColumnSets;
    // Raised while the frame gives the header its columns: their resizes are not the user's.
    int FHeaderUpdate = 0;
    TSFieldKind FSortKind = FK_Undefined;
    uint32_t FSortId = 0;

    std::unique_ptr<TVisibleColl, TObjectDeleter> FVisibleCells;
    TRect FPendingRect;
    bool FRectEmpty = true;
    // The tree scrolled since the list was last rebuilt.
    bool FScrolled = false;
    // Keeps the list of visible cells from being rebuilt inside its own rebuild, the
    // timer's repaint, or a change of a node's expand button.
    int FBusy = 0;

    // The character that started the edit being opened.
    char FStartChar = 0;
};

// The frame of a browser tree, nil for any other control (the tree sits on the frame).
TTarnBrowser* BrowserOfTree(TBaseDataTree* Tree);

// For the box screens: a TTarnBrowser's tree takes Images and StateImages, and the
// tree's header the tree's images; any other object is left alone.
void AttachBrowserImages(TObject* Browser, TImageList* Images, TImageList* StateImages);

// The start-up of the browser: installs its object-browser service, which asks the delete
// confirmation (ConfirmDeleteDialog) and announces a menu command's new object to the
// window of the control that showed the menu. Running it again does nothing more.
void InitBrowser();
