// TBaseDataTree: the windowed tree and column list whose content is supplied on demand by
// events. The tree keeps only node records (structure, sizes, states and a block of user
// data per node); everything shown comes from the application when it is needed.
//
// The class is implemented across several sources, one concern each:
//   BaseDataTree.cpp       construction, internal states, update lock, settings, messages
//   DataTreeNodes.cpp      node storage, counters and heights; initialisation and validation
//   DataTreeIteration.cpp  walking the nodes, expansion, visibility, animation
//   DataTreeSort.cpp       sorting siblings; the position cache and the node at a position
//   DataTreeSelection.cpp  selection, focus and change notification
//   DataTreeChecks.cpp     check boxes, radio buttons and their propagation
//   DataTreeGeometry.cpp   scroll offsets and bars, display rectangles, invalidation
//   DataTreeEditing.cpp    in-place editing: starting, placing, ending and cancelling
//   DataTreeHints.cpp      which hint or tooltip shows for a point
//   DataTreePaint.cpp      painting rows and cells, the border, invalidation
//   DataTreeLines.cpp      tree lines, expand buttons, check and node images
//   DataTreeHitTest.cpp    what a point hits
//   DataTreeScrolling.cpp  scroll messages, the wheel, auto scroll and wheel panning
//   DataTreeMessages.cpp   message routing, the non-client header, timers, tree-view queries
//   DataTreeStream.cpp     tree streams, the clipboard operations and moving nodes
//   DataTreeClipboard.cpp  clipboard formats, the data object, the list of live trees
//   DataTreeKeyboard.cpp   keys, incremental search, focus messages and node popup menus
//   DataTreeMouse.cpp      clicks, hot tracking, band selection and the panning cursor
//   DataTreeDragDrop.cpp   drag and drop: the OLE drag, the drop target and the toolkit's drag
// The drag manager and the drag image have a unit of their own (DataTreeDragManager.h). The string tree and the draw tree (DataStringTree.h) fill
// the cells; the default editor and the hint window have units of their own
// (DataTreeEditLink.h, DataTreeHintWindow.h).
//
// Per-row column layout: every cell rectangle is asked of the header's columns with the
// row's node (GetCellBounds, GetColumnAtX), so that a columns class can give each row a
// layout of its own; a row without one answers the header's.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeClipboard.h"
#include "Components/DataTreeview/DataTreeDragManager.h"
#include "Components/DataTreeview/DataTreeInputTypes.h"
#include "Components/DataTreeview/DataTreeOptions.h"
#include "Components/DataTreeview/DataTreeTypes.h"
#include "Components/DataTreeview/DataTreeViewTypes.h"
#include "Components/DataTreeview/core/DataTreeChunks.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/core/Interfaces.h"
#include "platform/ui/Controls.h"

class TBaseDataTree : public TCustomControl {
    TARN_CLASS(TBaseDataTree, TCustomControl)
public:
    explicit TBaseDataTree(TComponent* AOwner);
    ~TBaseDataTree() override;

    // The control's own visibility, beside the nodes' SetVisible.
    using TCustomControl::SetVisible;

    // Makes the option object and the header of the classes the virtual class hooks
    // answer, once the most derived constructor has run.
    void AfterConstruction() override;
    void BeforeDestruction() override;
    // Copies another tree's settings (not its nodes).
    void Assign(TPersistent* Source) override;
    void Loaded() override;
    // The legacy form-stream property "Options": a set of the older option names
    // ("voMultiSelect", "voShowRoot" ...), each giving the option of the same name with
    // the prefix "to"; afterwards the five option sets hold just those. Read, never
    // written. A value that is no set is passed over, a name of no option ignored.
    void ReadLegacyOptions(TStream* Stream);
    // The standard edit actions, while the tree has the focus: select all, copy and,
    // unless the tree is read-only, cut, paste and delete.
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;

    // --- internal states and the update lock (BaseDataTree.cpp) ---
    TDataTreeStates TreeStates() const { return TDataTreeStates::FromBits(FStates.load()); }
    bool HasState(TDataTreeState State) const { return TreeStates().Contains(State); }
    // Enters the states of Enter, then leaves those of Leave (a state in both ends cleared).
    virtual void DoStateChange(TDataTreeStates Enter, TDataTreeStates Leave = {});
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
    bool IsLoading() const { return ComponentState().Contains(csLoading); }

    // --- settings objects ---
    TDTHeader* Header() const { return FHeader.get(); }
    void SetHeader(TDTHeader* Value);
    // Makes NewHeader the tree's header with the old header's settings; the old one is freed.
    void ReplaceHeader(TDTHeader* NewHeader);
    TCustomDataTreeOptions* TreeOptions() const { return FOptions.get(); }
    void SetTreeOptions(TCustomDataTreeOptions* Value);
    TDTColors* Colors() const { return FColors.get(); }
    void SetColors(TDTColors* Value);
    TScrollBarOptions* ScrollBarOptions() const { return FScrollBarOptions.get(); }
    void SetScrollBarOptions(TScrollBarOptions* Value);
    TPicture* Background() const { return FBackground.get(); }
    void SetBackground(TPicture* Value);

    // --- published settings ---
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    uint32_t AnimationDuration() const { return FAnimationDuration; }
    void SetAnimationDuration(uint32_t Value);
    uint32_t AutoExpandDelay() const { return FAutoExpandDelay; }
    void SetAutoExpandDelay(uint32_t Value) { FAutoExpandDelay = Value; }
    uint32_t AutoScrollDelay() const { return FAutoScrollDelay; }
    void SetAutoScrollDelay(uint32_t Value) { FAutoScrollDelay = Value; }
    uint32_t AutoScrollInterval() const { return FAutoScrollInterval; }
    void SetAutoScrollInterval(uint32_t Value) { FAutoScrollInterval = Value; }
    int BackgroundOffsetX() const { return FBackgroundOffsetX; }
    void SetBackgroundOffsetX(int Value);
    int BackgroundOffsetY() const { return FBackgroundOffsetY; }
    void SetBackgroundOffsetY(int Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TDTButtonFillMode ButtonFillMode() const { return FButtonFillMode; }
    void SetButtonFillMode(TDTButtonFillMode Value);
    TDTButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TDTButtonStyle Value);
    uint32_t ChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(uint32_t Value) { FChangeDelay = Value; }
    TCheckImageKind CheckImageKind() const { return FCheckImageKind; }
    void SetCheckImageKind(TCheckImageKind Value);
    TCustomImageList* CustomCheckImages() const { return FCustomCheckImages; }
    void SetCustomCheckImages(TCustomImageList* Value);
    // The check image list in use (the shared list of CheckImageKind, or the custom one).
    TCustomImageList* CheckImages() const { return FCheckImages; }
    TDTNodeAttachMode DefaultPasteMode() const { return FDefaultPasteMode; }
    void SetDefaultPasteMode(TDTNodeAttachMode Value) { FDefaultPasteMode = Value; }
    int DragHeight() const { return FDragHeight; }
    void SetDragHeight(int Value) { FDragHeight = Value; }
    TDTDragImageKind DragImageKind() const { return FDragImageKind; }
    void SetDragImageKind(TDTDragImageKind Value) { FDragImageKind = Value; }
    TDTDragOperations DragOperations() const { return FDragOperations; }
    void SetDragOperations(TDTDragOperations Value) { FDragOperations = Value; }
    TDTDrawSelectionMode DrawSelectionMode() const { return FDrawSelectionMode; }
    void SetDrawSelectionMode(TDTDrawSelectionMode Value) { FDrawSelectionMode = Value; }
    TDTDragType DragType() const { return FDragType; }
    void SetDragType(TDTDragType Value) { FDragType = Value; }
    int DragWidth() const { return FDragWidth; }
    void SetDragWidth(int Value) { FDragWidth = Value; }
    uint32_t EditDelay() const { return FEditDelay; }
    void SetEditDelay(uint32_t Value) { FEditDelay = Value; }
    TDTHintAnimationType HintAnimation() const { return FHintAnimation; }
    void SetHintAnimation(TDTHintAnimationType Value) { FHintAnimation = Value; }
    TDTHintMode HintMode() const { return FHintMode; }
    void SetHintMode(TDTHintMode Value) { FHintMode = Value; }
    TCursor HotCursor() const { return FHotCursor; }
    void SetHotCursor(TCursor Value) { FHotCursor = Value; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList* Value);
    TDTIncrementalSearch IncrementalSearch() const { return FIncrementalSearch; }
    void SetIncrementalSearch(TDTIncrementalSearch Value);
    TDTSearchStart IncrementalSearchStart() const { return FIncrementalSearchStart; }
    void SetIncrementalSearchStart(TDTSearchStart Value) { FIncrementalSearchStart = Value; }
    uint32_t IncrementalSearchTimeout() const { return FIncrementalSearchTimeout; }
    void SetIncrementalSearchTimeout(uint32_t Value) { FIncrementalSearchTimeout = Value; }
    uint32_t Indent() const { return FIndent; }
    void SetIndent(uint32_t Value);
    TDTLineMode LineMode() const { return FLineMode; }
    void SetLineMode(TDTLineMode Value);
    TDTLineStyle LineStyle() const { return FLineStyle; }
    void SetLineStyle(TDTLineStyle Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    TDTNodeAlignment NodeAlignment() const { return FNodeAlignment; }
    void SetNodeAlignment(TDTNodeAlignment Value);
    uint8_t SelectionBlendFactor() const { return FSelectionBlendFactor; }
    void SetSelectionBlendFactor(uint8_t Value) { FSelectionBlendFactor = Value; }
    uint32_t SelectionCurveRadius() const { return FSelectionCurveRadius; }
    void SetSelectionCurveRadius(uint32_t Value);
    int TextMargin() const { return FTextMargin; }
    void SetTextMargin(int Value);

    // --- node model (DataTreeNodes.cpp) ---
    // The hidden root: its children are the top-level nodes. Events that would report it
    // report nil.
    PDataNode RootNode() const { return FRoot; }
    // Address of the node's user data; nil for nil, the root, or no user data.
    void* GetNodeData(PDataNode Node);
    int NodeDataSize() const { return FNodeDataSize; }
    void SetNodeDataSize(int Value);
    // A new last child of Parent (nil: a top-level node) whose user data starts with
    // UserData, a pointer-sized object reference; nil under toReadOnly.
    PDataNode AddChild(PDataNode Parent, void* UserData = nullptr);
    PDataNode InsertNode(PDataNode Node, TDTNodeAttachMode Mode, void* UserData = nullptr);
    void DeleteNode(PDataNode Node, bool Reindex = true);
    void DeleteChildren(PDataNode Node, bool ResetHasChildren = false);
    virtual void Clear();
    uint32_t RootNodeCount() const { return FRoot->ChildCount; }
    void SetRootNodeCount(uint32_t Value);
    uint32_t ChildCount(PDataNode Node) const;
    void SetChildCount(PDataNode Node, uint32_t NewCount);
    bool HasChildren(PDataNode Node) const;
    void SetHasChildren(PDataNode Node, bool Value);
    uint32_t NodeHeight(PDataNode Node);
    void SetNodeHeight(PDataNode Node, uint32_t Value);
    uint32_t DefaultNodeHeight() const { return FDefaultNodeHeight; }
    void SetDefaultNodeHeight(uint32_t Value);
    // The number of real nodes, after validating the whole tree.
    uint32_t TotalCount();
    // The nodes that are visible with every ancestor visible and expanded.
    uint32_t VisibleCount() const { return FVisibleCount.load(std::memory_order_relaxed); }
    uint32_t GetNodeLevel(PDataNode Node) const;
    bool HasAsParent(PDataNode Node, PDataNode PotentialParent) const;

    // --- initialisation and validation (DataTreeNodes.cpp) ---
    void ValidateNode(PDataNode Node, bool Recursive);
    void ValidateChildren(PDataNode Node, bool Recursive);
    virtual void ReinitNode(PDataNode Node, bool Recursive);
    virtual void ReinitChildren(PDataNode Node, bool Recursive);
    virtual void ResetNode(PDataNode Node);

    // --- iteration, expansion, visibility (DataTreeIteration.cpp) ---
    // Forms without NoInit initialise every node they hand out; NoInit forms fire nothing.
    PDataNode GetFirst();
    PDataNode GetFirstNoInit() const;
    PDataNode GetFirstChild(PDataNode Node);
    PDataNode GetLastChild(PDataNode Node);
    PDataNode GetLastChildNoInit(PDataNode Node) const;
    PDataNode GetLast(PDataNode Node = nullptr);
    PDataNode GetLastNoInit(PDataNode Node = nullptr) const;
    PDataNode GetNext(PDataNode Node);
    PDataNode GetNextNoInit(PDataNode Node) const;
    PDataNode GetPrevious(PDataNode Node);
    PDataNode GetPreviousNoInit(PDataNode Node) const;
    PDataNode GetNextSibling(PDataNode Node);
    PDataNode GetPreviousSibling(PDataNode Node);
    PDataNode GetFirstVisible();
    PDataNode GetFirstVisibleNoInit() const;
    PDataNode GetFirstVisibleChild(PDataNode Node);
    PDataNode GetNextVisible(PDataNode Node);
    PDataNode GetNextVisibleNoInit(PDataNode Node) const;
    PDataNode GetNextVisibleSibling(PDataNode Node);
    PDataNode GetPreviousVisible(PDataNode Node);
    PDataNode GetPreviousVisibleNoInit(PDataNode Node) const;
    PDataNode GetPreviousVisibleSibling(PDataNode Node);
    PDataNode GetPreviousVisibleSiblingNoInit(PDataNode Node) const;
    PDataNode GetLastVisibleChild(PDataNode Node);
    PDataNode GetLastVisibleChildNoInit(PDataNode Node) const;
    PDataNode GetLastVisible(PDataNode Node = nullptr);
    PDataNode GetLastVisibleNoInit(PDataNode Node = nullptr) const;
    PDataNode GetFirstInitialized() const;
    PDataNode GetNextInitialized(PDataNode Node) const;
    PDataNode GetFirstSelected();
    PDataNode GetNextSelected(PDataNode Node);
    PDataNode GetFirstCutCopy();
    PDataNode GetNextCutCopy(PDataNode Node);
    PDataNode GetVisibleParent(PDataNode Node) const;
    int CountLevelDifference(PDataNode Node1, PDataNode Node2) const;
    // Tree order of two nodes: negative when Node1 comes first (an ancestor comes before
    // its descendants), 0 for the same node.
    int CompareNodePositions(PDataNode Node1, PDataNode Node2) const;
    // Calls Callback for every node of Node's subtree (nil: the whole tree) in tree order
    // whose states include Filter; answers the node at which Callback aborted.
    PDataNode IterateSubtree(PDataNode Node, const TDTGetNodeProc& Callback, void* Data,
                             TDataNodeStates Filter = {}, bool DoInit = false, bool ChildNodesOnly = false);
    bool IsFirstVisibleChild(PDataNode Parent, PDataNode Node) const;
    bool IsLastVisibleChild(PDataNode Parent, PDataNode Node) const;
    bool HasVisibleNextSibling(PDataNode Node) const;
    bool IsVisible(PDataNode Node);
    void SetVisible(PDataNode Node, bool Value);
    bool FullyVisible(PDataNode Node) const;
    // The node visible, and with True every ancestor visible and expanded.
    void SetFullyVisible(PDataNode Node, bool Value);
    bool VisiblePath(PDataNode Node) const;
    bool Expanded(PDataNode Node) const;
    void SetExpanded(PDataNode Node, bool Value);
    void ToggleNode(PDataNode Node);
    virtual void FullExpand(PDataNode Node = nullptr);
    virtual void FullCollapse(PDataNode Node = nullptr);
    // Runs Callback in about Steps steps spread over Duration milliseconds.
    void Animate(int Steps, int Duration, const TDTAnimationCallback& Callback, void* Data);

    // --- selection and focus (DataTreeSelection.cpp) ---
    bool Selected(PDataNode Node) const;
    void SetSelected(PDataNode Node, bool Value);
    uint32_t SelectedCount() const { return FSelectionCount; }
    void AddToSelection(PDataNode Node);
    void AddToSelection(const PDataNode* NewItems, int NewLength, bool ForceInsert = false);
    void RemoveFromSelection(PDataNode Node);
    void ClearSelection();
    void SelectAll(bool VisibleOnly);
    // The selected nodes in tree order; with Resolve the descendants of selected nodes
    // are left out.
    TNodeArray GetSortedSelection(bool Resolve) const;
    void SelectNodes(PDataNode StartNode, PDataNode EndNode, bool AddOnly);
    PDataNode RangeAnchor() const { return FRangeAnchor; }
    void ResetRangeAnchor();
    PDataNode FocusedNode() const { return FFocusedNode; }
    void SetFocusedNode(PDataNode Value);
    TColumnIndex FocusedColumn() const { return FFocusedColumn; }
    void SetFocusedColumn(TColumnIndex Value);
    void SetFocusedNodeAndColumn(PDataNode Node, TColumnIndex Column);

    // --- check states (DataTreeChecks.cpp) ---
    TCheckState CheckState(PDataNode Node) const;
    void SetCheckState(PDataNode Node, TCheckState Value);
    TCheckType CheckType(PDataNode Node) const;
    void SetCheckType(PDataNode Node, TCheckType Value);
    virtual TCheckState DetermineNextCheckState(TCheckType CheckType, TCheckState CheckState);
    virtual int GetCheckImage(PDataNode Node);

    // --- sorting and the position cache (DataTreeSort.cpp) ---
    virtual void Sort(PDataNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit = true);
    void SortTree(TColumnIndex Column, TSortDirection Direction, bool DoInit = true);
    void InvalidateCache();
    void ValidateCache();
    // Stops a running cache build of this tree and waits until the worker let go of it.
    void InterruptValidation();
    PDataNode GetNodeAt(int X, int Y);
    PDataNode GetNodeAt(int X, int Y, bool Relative, int& NodeTop);
    PDataNode GetTopNode();

    // --- geometry and scrolling (DataTreeGeometry.cpp) ---
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int Value);
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int Value);
    // The width of the content: the header's columns, or the widest row on screen.
    int RangeX() const { return FRangeX; }
    int RangeY() const;
    virtual void UpdateScrollBars(bool DoRepaint);
    void UpdateHorizontalScrollBar(bool DoRepaint);
    void UpdateVerticalScrollBar(bool DoRepaint);
    bool ScrollIntoView(PDataNode Node, bool Center, bool Horizontally = false);
    // The node's row (Column NoColumn) or cell, or with TextOnly its text, in client
    // coordinates; empty when the node is not on a visible path.
    TRect GetDisplayRect(PDataNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped = false);
    // The horizontal span of Column in the row of Node, in client coordinates; Node nil
    // asks for the layout shared by all rows.
    void GetCellBounds(PDataNode Node, TColumnIndex Column, int& Left, int& Right);
    // The column under X in the row of Node, with its span; Left starts at OffsetX when
    // Relative, else at 0.
    TColumnIndex GetColumnAtX(PDataNode Node, int X, int& Left, int& Right, bool Relative);
    int WidestVisibleExtent();
    // The widest content of a column over the visible nodes (the header fits a column to it).
    int MeasureColumnWidth(TColumnIndex Column);
    virtual TRect InvalidateNode(PDataNode Node);
    void InvalidateToBottom(PDataNode Node);
    void InvalidateColumn(TColumnIndex Column);
    // The header strip's rectangle in window coordinates.
    TRect HeaderRect() const { return FHeaderRect; }
    void ComputeHeaderRect();
    void StopTimer(UINT_PTR ID);

    // --- in-place editing (DataTreeEditing.cpp) ---
    bool IsEditing() const { return HasState(tsEditing); }
    bool EndEditNode();
    bool CancelEditNode();
    TColumnIndex EditColumn() const { return FEditColumn; }
    // Focuses Node and opens an editor on its cell in Column; answers whether an edit runs.
    virtual bool EditNode(PDataNode Node, TColumnIndex Column);
    // toEditable, an enabled tree without toReadOnly, then OnEditing.
    virtual bool CanEdit(PDataNode Node, TColumnIndex Column);
    // Places a running editor over the focused cell again (after scrolling or resizing).
    void UpdateEditBounds();
    // The font, the text rectangle (client coordinates) and the text of a cell, as an
    // editor shows them; AFont receives the cell's font.
    virtual void GetTextInfo(PDataNode Node, TColumnIndex Column, TFont* AFont, TRect& R, std::wstring& Text);
    TDTEditChangingEvent OnEditing;
    TDTCreateEditorEvent OnCreateEditor;

    // --- hints and tooltips (DataTreeHints.cpp) ---
    // Asked just before the hint mode is read for a node hint; non-zero shows a
    // single-line tooltip even when the text is not cut off.
    virtual int PrepareHint(PDataNode Node, TColumnIndex Column);
    virtual void DoGetHintSize(PDataNode Node, TColumnIndex Column, TRect& R);
    virtual std::wstring DoGetNodeHint(PDataNode Node, TColumnIndex Column);
    // The text of a tooltip; Replaced becomes true when the application changed it.
    virtual std::wstring DoGetNodeTooltip(PDataNode Node, TColumnIndex Column, bool& Replaced);
    // HintAnimation resolved from the system's tooltip settings and the processor.
    virtual TDTHintAnimationType DoGetAnimationType();
    // The cursor rectangle (client coordinates) of the tree hint last handed to the hint
    // window; empty when none shows.
    TRect LastHintRect() const { return FLastHintRect; }
    void ClearLastHintRect() { FLastHintRect = TRect{}; }
    // The answers to the toolkit's hint requests; the window-message dispatch routes
    // CM_HINTSHOW and CM_HINTSHOWPAUSE here.
    void CMHintShow(TMessage& Message);
    void CMHintShowPause(TMessage& Message);
    // The record handed to the hint window with the tree's hints.
    TDTHintData& HintData() { return FHintData; }
    TDTGetHintSizeEvent OnGetHintSize;

    // --- nodes other parts of the tree point at ---
    PDataNode HotNode() const { return FCurrentHotNode; }
    PDataNode DropTargetNode() const { return FDropTargetNode; }

    // Events.
    TDTStateChangeEvent OnStateChange;
    TDTUpdatingEvent OnUpdating;
    TDTFreeNodeEvent OnFreeNode;
    TDTGetNodeDataSizeEvent OnGetNodeDataSize;
    TDTMeasureItemEvent OnMeasureItem;
    TDTInitNodeEvent OnInitNode;
    TDTInitChildrenEvent OnInitChildren;
    TDTChangeEvent OnResetNode;
    TDTChangingEvent OnExpanding;
    TDTChangeEvent OnExpanded;
    TDTChangingEvent OnCollapsing;
    TDTChangeEvent OnCollapsed;
    TDTChangeEvent OnChange;
    TDTStructureChangeEvent OnStructureChange;
    TDTFocusChangingEvent OnFocusChanging;
    TDTFocusChangeEvent OnFocusChanged;
    TDTCheckChangingEvent OnChecking;
    TDTChangeEvent OnChecked;
    TDTCompareEvent OnCompareNodes;
    TDTScrollEvent OnScroll;
    TDTGetImageEvent OnGetImageIndex;
    TDTEditChangeEvent OnEdited;
    TDTEditCancelEvent OnEditCancelled;
    TDTHeaderClickEvent OnHeaderClick;
    TDTHeaderClickEvent OnHeaderDblClick;
    TDTHeaderMouseEvent OnHeaderMouseDown;
    TDTHeaderMouseEvent OnHeaderMouseUp;
    TDTHeaderMouseMoveEvent OnHeaderMouseMove;
    TDTHeaderDraggingEvent OnHeaderDragging;
    TDTHeaderDraggedEvent OnHeaderDragged;
    TDTHeaderDraggedOutEvent OnHeaderDraggedOut;
    TDTHeaderNotifyEvent OnColumnResize;
    TDTGetHeaderCursorEvent OnGetHeaderCursor;

    // --- hooks the header calls (BaseDataTree.cpp) ---
    virtual void DoHeaderClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoHeaderDblClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoHeaderMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoHeaderMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoHeaderMouseMove(TShiftState Shift, int X, int Y);
    virtual bool DoHeaderDragging(TColumnIndex Column);
    virtual void DoHeaderDragged(TColumnIndex Column, int OldPosition);
    virtual void DoHeaderDraggedOut(TColumnIndex Column, TPoint DropPosition);
    virtual void DoGetHeaderCursor(HCURSOR& Cursor);
    virtual void DoColumnResize(TColumnIndex Column);
    // The main column changed: a running edit is cancelled.
    virtual void MainColumnChanged();
    // The classes of the header and of its column items, asked when they are made.
    virtual TDTHeaderClass GetHeaderClass();
    virtual TDataTreeColumnClass GetColumnClass();

    // ===== What the tree shows: painting, lines and images, hit testing, scrolling and the
    // window messages (DataTreePaint, DataTreeLines, DataTreeHitTest, DataTreeScrolling,
    // DataTreeMessages) =====

    // Paints the part Window (tree coordinates) of the content onto TargetCanvas with
    // Window's top left at the client point Target, row by row through a one-row buffer.
    virtual void PaintTree(TCanvas* TargetCanvas, const TRect& Window, TPoint Target,
                           TDTRowPaintOptions PaintOptions, TPixelFormat PixelFormat = pfDevice);
    // PaintTree onto Place of a picture laid out left to right as the screen shows the
    // tree: Target counted from Place's corner; in a tree laid out right to left Place
    // holds the part mirrored, Target counted from its right edge.
    void PaintTreeAsShown(TCanvas* TargetCanvas, const RECT& Place, const TRect& Window, TPoint Target,
                          TDTRowPaintOptions PaintOptions);
    // Redraws the node's row at once.
    void RepaintNode(PDataNode Node);
    // While a cell's text is painted the canvas font's change handler also raises the
    // font-changed flag, so that the string tree learns whether an event changed the font.
    void RedirectFontChangeEvent(TCanvas* Canvas);
    void RestoreFontChangeEvent(TCanvas* Canvas);
    // Rebuilds the expand-button bitmaps and/or the line brush from the current settings.
    void PrepareBitmaps(bool NeedButtons, bool NeedLines);
    TDropMode LastDropMode() const { return FLastDropMode; }

    // What the point (X, Y) hits: client coordinates when Relative, else tree coordinates.
    // Every row's cells come from the node-aware column bounds.
    void GetHitTestInfoAt(int X, int Y, bool Relative, THitInfo& HitInfo);

    // Automatic scrolling at the edges while band-selecting, dragging or wheel panning.
    virtual bool CanAutoScroll();
    TDTScrollDirections AutoScrollDirections(int X, int Y);
    // Mouse moves and drag-overs call it: starts the scroll timer or stops it.
    virtual void DoAutoScroll(int X, int Y);
    TDTScrollDirections ScrollDirections() const { return FScrollDirections; }
    // Wheel panning from the middle button; Position in screen coordinates.
    void BeginWheelPanning(TPoint Position);
    void StopWheelPanning();

    // Owner drawing of the header; the header's painting calls them.
    virtual void DoHeaderDraw(TCanvas* Canvas, TDataTreeColumn* Column, const TRect& R, bool Hover, bool Pressed,
                              TDTDropMarkMode DropMark);
    virtual void DoHeaderDrawQueryElements(THeaderPaintInfo& PaintInfo, THeaderPaintElements& Elements);
    virtual void DoAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements);

    TAlignment GetControlsAlignment() override { return FAlignment; }

    TDTPaintEvent OnBeforePaint;
    TDTPaintEvent OnAfterPaint;
    TDTBeforeItemPaintEvent OnBeforeItemPaint;
    TDTAfterItemPaintEvent OnAfterItemPaint;
    TDTBeforeItemEraseEvent OnBeforeItemErase;
    TDTAfterItemEraseEvent OnAfterItemErase;
    TDTCellPaintEvent OnBeforeCellPaint;
    TDTCellPaintEvent OnAfterCellPaint;
    TDTBackgroundPaintEvent OnPaintBackground;
    TDTGetLineStyleEvent OnGetLineStyle;
    TDTGetCellIsEmptyEvent OnGetCellIsEmpty;
    // Per painted cell: whether its column is shown in that row, in place of the column's
    // own visibility.
    TDTGetCellVisibleEvent OnGetCellVisible;
    TDTHeaderPaintEvent OnHeaderDraw;
    TDTHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;
    TDTAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
    // ===== end of what the tree shows (public) =====

    // ===== Streams and the clipboard (DataTreeStream.cpp, DataTreeClipboard.cpp) =====
    // Writes the stream identifier, then the record of Node, or for nil the records of
    // every top-level node.
    virtual void SaveToStream(TStream* Stream, PDataNode Node = nullptr);
    // Replaces the nodes with those of a tree stream; nothing under toReadOnly. A stream
    // that fails midway leaves the nodes read so far.
    virtual void LoadFromStream(TStream* Stream);
    virtual void LoadFromFile(const std::string& FileName);
    // Writes the record of Node with its subtree.
    void WriteNode(TStream* Stream, PDataNode Node);
    // Put the selected nodes on the clipboard, marked as copied or cut.
    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    // Inserts the clipboard's nodes at the focused node by DefaultPasteMode.
    virtual bool PasteFromClipboard();
    virtual void DeleteSelectedNodes();
    void MarkCutCopyNodes();
    void CancelCutOrCopy();
    void DeleteCutNodes();
    // The nodes marked for a cut or copy in tree order; with Resolve without the
    // descendants of marked nodes.
    TNodeArray GetSortedCutCopySet(bool Resolve);
    // The registered formats of the tree's class that ClipboardFormats names, then the
    // application's.
    virtual void GetNativeClipboardFormats(TFormatEtcArray& Formats);
    // Renders "Data Tree Data" of the cut or copy set (ForClipboard) or of the selection.
    virtual HRESULT RenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard);
    // The live tree of this process that DataObject's "Data Tree Reference" names; nil
    // for any other data.
    static TBaseDataTree* GetTreeFromDataObject(IDataObject* DataObject);
    // Inserts the nodes of DataObject's "Data Tree Data" at TargetNode (nil: the root);
    // Optimized moves Source's cut nodes instead.
    bool ProcessOLEData(TBaseDataTree* Source, IDataObject* DataObject, PDataNode TargetNode,
                        TDTNodeAttachMode Mode, bool Optimized);
    // Moves Source (or its children) to Target, which may lie in another tree.
    void MoveTo(PDataNode Source, PDataNode Target, TDTNodeAttachMode Mode, bool ChildrenOnly);
    TClipboardFormats* ClipboardFormats() const { return FClipboardFormats.get(); }
    // Clears the list and adds every name of Value.
    void SetClipboardFormats(TStrings* Value);
    // What tree references in clipboard and drag data carry.
    uint64_t TreeSerial() const { return FTreeRegistration.Serial(); }

    TDTSaveNodeEvent OnSaveNode;
    TDTSaveNodeEvent OnLoadNode;
    TDTNodeCopyingEvent OnNodeCopying;
    TDTNodeCopiedEvent OnNodeCopied;
    TDTNodeMovingEvent OnNodeMoving;
    TDTNodeMovedEvent OnNodeMoved;
    TDTRenderOLEDataEvent OnRenderOLEData;
    TDTGetUserClipboardFormatsEvent OnGetUserClipboardFormats;
    // ===== end of streams and the clipboard (public) =====

    // ===== Keyboard and mouse input, drag and drop (DataTreeKeyboard.cpp, DataTreeMouse.cpp,
    // DataTreeDragDrop.cpp) =====
    TDTSearchDirection IncrementalSearchDirection() const { return FIncrementalSearchDirection; }
    void SetIncrementalSearchDirection(TDTSearchDirection Value) { FIncrementalSearchDirection = Value; }
    // The text found so far by a running incremental search.
    const std::wstring& SearchText() const { return FSearchBuffer; }
    // With WantTabs the tree takes the Tab key instead of the dialog.
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    bool CanFocus() override;

    // Starts a drag of the kind DragType says, at once or once the pointer moved Threshold
    // pixels from the press (the mouse's drag threshold when negative).
    void BeginDrag(bool Immediate, int Threshold = -1);
    bool DragInProgress() const;
    // The tree's drag manager, made on first use unless OnCreateDragManager supplies one.
    IDTDragManager* GetDragManager();
    TDTDragImage* DragImage() const { return FDragImage.get(); }
    // An OLE drag over the tree, from its drag manager; points in screen coordinates. A
    // toolkit drag reaches DragOver too, with its drag object or control as Source.
    virtual HRESULT DragDrop(IDataObject* DataObject, DWORD KeyState, TPoint Pt, DWORD& Effect);
    virtual HRESULT DragEnter(DWORD KeyState, TPoint Pt, DWORD& Effect);
    virtual void DragLeave();
    virtual HRESULT DragOver(TObject* Source, DWORD KeyState, TDragState DragState, TPoint Pt, DWORD& Effect);

    TDTKeyActionEvent OnKeyAction;
    TDTPopupEvent OnGetPopupMenu;
    TDTIncrementalSearchEvent OnIncrementalSearch;
    // F1 asks it for the focused node and its ancestors.
    TDTHelpContextEvent OnGetHelpContext;
    TDTHotNodeChangeEvent OnHotChange;
    TDTGetCursorEvent OnGetCursor;
    TDTColumnClickEvent OnColumnClick;
    TDTColumnDblClickEvent OnColumnDblClick;
    TDTDragAllowedEvent OnDragAllowed;
    TDTDragOverEvent OnDragOver;
    TDTDragDropEvent OnDragDrop;
    TDTCreateDataObjectEvent OnCreateDataObject;
    TDTCreateDragManagerEvent OnCreateDragManager;
    // A press and release on a node that started no drag.
    TDTNodeClickEvent OnNodeClick;
    // ===== end of input and drag and drop (public) =====

protected:
    virtual TDTOptionsClass GetOptionsClass();
    virtual void DoUpdating(TDTUpdateState State);
    // Redraw switch of the update lock.
    void SetUpdateState(bool Updating);
    // The tree repaints unless it is being destroyed (image lists changed).
    void ImagesChanged(TObject* Sender);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    void ChangeScale(int M, int D) override;

    // Node storage.
    // Reserves Size bytes in every node record for a descendant class; answers the offset
    // of the area from the start of the record. Only before any node exists.
    uint32_t AllocateInternalDataArea(uint32_t Size);
    uint32_t TotalInternalDataSize() const { return FTotalInternalDataSize; }
    PDataNode MakeNewNode();
    void InternalConnectNode(PDataNode Node, PDataNode Destination, TDTNodeAttachMode Mode);
    void InternalDisconnectNode(PDataNode Node, bool KeepFocus, bool Reindex = true);
    void AdjustTotalCount(PDataNode Node, int64_t Value, bool Relative = false);
    void AdjustTotalHeight(PDataNode Node, int64_t Value, bool Relative = false);
    uint32_t CountVisibleChildren(PDataNode Node) const;
    void DetermineHiddenChildrenFlag(PDataNode Node);
    void DetermineHiddenChildrenFlagAllNodes();
    void MeasureItemHeight(TCanvas* Canvas, PDataNode Node);
    void InitNode(PDataNode Node);
    void InitChildren(PDataNode Node);
    // Node, initialised first when it is not yet; nil passes through.
    PDataNode Initialized(PDataNode Node);
    // The root for nil or the root; else Node with its children made, or nil when it has none.
    PDataNode ParentWithChildren(PDataNode Node);
    virtual void DoFreeNode(PDataNode Node);
    virtual void DoGetNodeDataSize(int& Size);
    virtual void DoMeasureItem(TCanvas* TargetCanvas, PDataNode Node, int& Height);
    virtual void DoInitNode(PDataNode Parent, PDataNode Node, TDataNodeInitStates& InitStates);
    virtual void DoInitChildren(PDataNode Node, uint32_t& ChildCount);
    virtual void DoReset(PDataNode Node);

    // Expansion.
    virtual bool DoExpanding(PDataNode Node);
    virtual void DoExpanded(PDataNode Node);
    virtual bool DoCollapsing(PDataNode Node);
    virtual void DoCollapsed(PDataNode Node);
    // What each step of the expand or collapse animation works on.
    struct TToggleAnimationData {
        bool Expanding = false;
        HDC DC = nullptr;        // the window's
        HBRUSH Brush = nullptr;  // of the tree's colour
        TRect R;                 // the band below the toggled row, client coordinates
    };
    // A step of that animation, Data a TToggleAnimationData: the band scrolls by StepSize;
    // at step 0 the strip it uncovers is cleared in the columns' colours.
    bool ToggleCallback(int Step, int StepSize, void* Data);

    // Selection and change notification.
    bool InternalAddToSelection(PDataNode Node, bool ForceInsert);
    bool InternalAddToSelection(const PDataNode* NewItems, int NewLength, bool ForceInsert);
    void InternalRemoveFromSelection(PDataNode Node);
    void InternalClearSelection();
    bool FindNodeInSelection(PDataNode Node, int& Index, int LowBound, int HighBound) const;
    // Drops the entries marked for removal; -1 for an empty array, else the count kept.
    static int PackArray(TNodeArray& Array, int Count);
    void InternalCacheNode(PDataNode Node);
    void ClearTempCache();
    void HandleClickSelection(PDataNode LastFocused, PDataNode NewNode, TShiftState Shift, bool DragPending);
    void ToggleSelection(PDataNode StartNode, PDataNode EndNode);
    // The shown row that stands for Node at an end of a range: Node, the row before it when
    // it is not shown, or the first top-level node.
    PDataNode RangeRow(PDataNode Node) const;
    void Change(PDataNode Node);
    void StructureChange(PDataNode Node, TChangeReason Reason);
    virtual void DoChange(PDataNode Node);
    virtual void DoStructureChange(PDataNode Node, TChangeReason Reason);
    virtual bool DoFocusChanging(PDataNode OldNode, PDataNode NewNode, TColumnIndex OldColumn, TColumnIndex NewColumn);
    virtual void DoFocusChange(PDataNode Node, TColumnIndex Column);
    virtual void DoFocusNode(PDataNode Node, bool Ask);

    // Check states.
    bool ChangeCheckState(PDataNode Node, TCheckState Value);
    bool CheckParentCheckState(PDataNode Node, TCheckState NewState);
    virtual bool DoChecking(PDataNode Node, TCheckState& NewState);
    virtual void DoCheckClick(PDataNode Node, TCheckState NewState);
    virtual void DoChecked(PDataNode Node);

    // Sorting and the position cache.
    virtual int DoCompare(PDataNode Node1, PDataNode Node2, TColumnIndex Column);
    // Builds the position cache; runs on the worker thread and reads nodes only.
    bool DoValidateCache();
    uint32_t GetCacheSize() const;
    PDataNode FindInPositionCache(int Position, int& CurrentTop) const;
    PDataNode FindInPositionCache(PDataNode Node, int& CurrentTop) const;

    // Geometry and scrolling.
    virtual bool DoSetOffsetXY(TPoint Value, TDTScrollUpdateOptions Options, const TRect* ClipRect = nullptr);
    virtual void DoScroll(int DeltaX, int DeltaY);
    // Called after each scroll bar was brought up to date; nothing here, for descendants.
    virtual void VerticalScrollBarUpdated(bool DoRepaint);
    virtual void HorizontalScrollBarUpdated(bool DoRepaint);
    // The width of a cell's content; 0 here, the string tree measures its text.
    virtual int DoGetNodeWidth(PDataNode Node, TColumnIndex Column, TCanvas* Canvas = nullptr);
    // The canvas cell contents are measured on: the window's, or the off-screen one while
    // the tree has no window.
    TCanvas* MeasuringCanvas();
    // A canvas on a memory context of the screen, made on first use: it measures whether
    // or not the tree has a window.
    TCanvas* OffScreenCanvas();
    virtual void DoGetImageIndex(PDataNode Node, TDTImageKind Kind, TColumnIndex Column, bool& Ghosted, int& Index);
    int QueryImageIndex(PDataNode Node, TDTImageKind Kind, bool& Ghosted, TColumnIndex Column);

    // In-place editing.
    virtual bool DoEndEdit();
    virtual bool DoCancelEdit();
    virtual bool DoCanEdit(PDataNode Node, TColumnIndex Column);
    // The editor OnCreateEditor gives; nil without a handler, and a handler that gives
    // none raises.
    virtual TInterfacePtr<IDTEditLink> DoCreateEditor(PDataNode Node, TColumnIndex Column);
    // Opens the editor on the focused cell in the edit column (also the edit timer's action).
    virtual void DoEdit();
    // A waiting second-click edit is given up, and its timer with it.
    void LeaveEditPending();
    // Every change of the focused column goes through here: an edit a second click armed
    // belongs to the cell it was armed on, so it is given up when the column moves.
    void MoveFocusedColumn(TColumnIndex Column);
    // The span of a hinted cell: its column, widened over the empty cells after it
    // under toAutoSpanColumns; the whole width without columns.
    void HintColumnSpan(PDataNode Node, TColumnIndex Column, int& Left, int& Right);

    // The fields of the tree that may point at a node; each is cleared when its node is
    // freed, so no later code reads a freed record.
    PDataNode FCurrentHotNode = nullptr;
    PDataNode FDropTargetNode = nullptr;
    PDataNode FLastSearchNode = nullptr;
    std::wstring FSearchBuffer;           // the text typed for incremental search
    PDataNode FCheckNode = nullptr;       // a check click pending for this node
    TNodeArray FDragSelection;            // the nodes of a running drag
    TInterfacePtr<IDTEditLink> FEditLink;
    TColumnIndex FEditColumn = NoColumn;
    // What the tree hands to its hint window, and the cursor rectangle of that hint.
    TDTHintData FHintData;
    TRect FLastHintRect;

    // One position-cache entry: a visible node and the top of its row in tree coordinates.
    struct TCacheEntry {
        PDataNode Node;
        uint32_t AbsoluteTop;
    };
    // Every 2000th visible node; written by the worker thread while it holds the tree,
    // read only while tsUseCache is set.
    std::vector<TCacheEntry> FPositionCache;

    // ===== What the tree shows (protected) =====
    void WndProc(TMessage& Message) override;
    void Paint() override;

    virtual void DoBeforePaint(TCanvas* Canvas);
    virtual void DoAfterPaint(TCanvas* Canvas);
    // True when the handler drew the whole row itself.
    virtual bool DoBeforeItemPaint(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect);
    virtual void DoAfterItemPaint(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect);
    virtual void DoBeforeItemErase(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect, TColor& Color,
                                   TItemEraseAction& EraseAction);
    virtual void DoAfterItemErase(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect);
    virtual void DoBeforeCellPaint(TCanvas* Canvas, PDataNode Node, TColumnIndex Column, const TRect& CellRect);
    virtual void DoAfterCellPaint(TCanvas* Canvas, PDataNode Node, TColumnIndex Column, const TRect& CellRect);
    // True when the handler painted the area below the last row.
    virtual bool DoPaintBackground(TCanvas* Canvas, const TRect& R);
    virtual void DoPaintDropMark(TCanvas* Canvas, PDataNode Node, const TRect& ItemRect);
    // The cell's content; the base tree paints none.
    virtual void DoPaintNode(TDTPaintInfo& PaintInfo);
    // May widen the cell over the columns that follow; answers the next column to paint.
    virtual void AdjustPaintCellRect(TDTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty);
    virtual bool ColumnIsEmpty(PDataNode Node, TColumnIndex Column);
    bool IsCellVisible(const TDTPaintInfo& PaintInfo);

    // Tree lines, expand buttons, check and node images of a cell.
    virtual void DoGetLineStyle(const void*& Bits);
    virtual void PaintCheckImage(const TDTPaintInfo& PaintInfo);
    virtual void PaintImage(TDTPaintInfo& PaintInfo, TDTImageInfoIndex ImageInfoIndex, bool DoOverlay,
                            TCustomImageList* Images);
    virtual void PaintNodeButton(TCanvas* Canvas, PDataNode Node, const TRect& CellRect, int ButtonX, int ButtonY,
                                 TBiDiMode BidiMode);
    virtual void PaintTreeLines(const TDTPaintInfo& PaintInfo, int VAlign, const TLineImage& LineImage);
    void DrawLineShape(const TDTPaintInfo& PaintInfo, int X, int Y, int H, int VAlign, TDTLineType Style,
                       bool Reverse);
    void DrawHorzLine(const TDTPaintInfo& PaintInfo, int Left, int Top, int Right);
    void DrawVertLine(const TDTPaintInfo& PaintInfo, int Top, int Left, int Bottom);
    // Places an image of Images at R's edge (the far edge right to left) and takes its
    // width and 2 pixels off R.
    void PlaceImage(TCustomImageList* Images, TBiDiMode BidiMode, int VAlign, TRect& R, TDTImageInfo& ImageInfo);
    void ShiftByIndent(TDTPaintInfo& PaintInfo, int Levels);
    // The line types of each indent step of Node's row; answers the number of selected
    // ancestors.
    int BuildLineImages(PDataNode Node, TLineImage& LineImage);
    // The row's visual middle, by NodeAlignment and the node's Align.
    int RowVAlign(PDataNode Node);
    // The indent steps in front of a row's main cell: its level, one more under toShowRoot.
    int IndentLevels(PDataNode Node) const;

    // The item part under X in a cell [0, Right) of the hit row.
    virtual void DetermineHitPositionLTR(THitInfo& HitInfo, int X, int Right, TAlignment Alignment);
    virtual void DetermineHitPositionRTL(THitInfo& HitInfo, int X, int Right, TAlignment Alignment);

    // Scrolls on a tick of the scroll timer.
    void TimerScroll();
    // A band selection that auto scroll moved by Scrolled pixels reaches to the pointer at P.
    void ExtendScrolledBand(TPoint P, TPoint Scrolled);

    // The bevel around the whole window (header included) and, inside it, the ring of
    // BorderWidth in BorderColor; DC is a window device context.
    void PaintBorder(HDC DC);
    // What the tree paints over the system's frame: the header strip, PaintBorder's bevel and
    // ring, and a theme's edge over the client edge; DC is a window device context, or a
    // print's laid out as the window.
    void PaintFrameParts(HDC DC);

    // Set by drag and drop, read by painting: the drop mode of the last drag-over.
    TDropMode FLastDropMode = dmNowhere;
    // The band of a band selection in tree coordinates, as two corners; the mouse input
    // sets it, painting and auto scroll read it.
    TRect FNewSelRect;
    // The client point of the last click; wheel panning scrolls relative to it.
    TPoint FLastClickPos;
    // Raised by the canvas font's change handler between RedirectFontChangeEvent and
    // RestoreFontChangeEvent.
    bool FFontChanged = false;
    // Whether and when the pointer first entered an auto-scroll zone; the scrolling
    // waits AutoScrollDelay from then. Drag and drop clears it when a drag enters.
    bool FDragScrollStarted = false;
    uint64_t FDragScrollStart = 0;
    // ===== end of what the tree shows (protected) =====

    // ===== Streams and the clipboard (protected) =====
    // The base chunk with the children's records, then the user data chunk.
    virtual void WriteChunks(TStream* Stream, PDataNode Node);
    void FinishChunkHeader(TStream* Stream, int64_t StartPos, int64_t EndPos);
    // Fills the attached Node and its subtree from the record at the reader's position,
    // then takes the selected ones into the selection.
    void InternalAddFromStream(treestream::TChunkReader& Reader, PDataNode Node);
    virtual void ReadNode(treestream::TChunkReader& Reader, PDataNode Node);
    // One chunk of Node's record; answers whether it was the tree's to read.
    virtual bool ReadChunk(treestream::TChunkReader& Reader, PDataNode Node, int32_t ChunkType, uint32_t ChunkSize);
    virtual void SkipNode(treestream::TChunkReader& Reader);
    virtual void DoSaveUserData(PDataNode Node, TStream* Stream);
    virtual void DoLoadUserData(PDataNode Node, TStream* Stream);
    virtual bool DoNodeCopying(PDataNode Node, PDataNode Target);
    virtual void DoNodeCopied(PDataNode Node);
    virtual bool DoNodeMoving(PDataNode Node, PDataNode Target);
    virtual void DoNodeMoved(PDataNode Node);
    virtual HRESULT DoRenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard);
    virtual void DoGetUserClipboardFormats(TFormatEtcArray& Formats);
    // ===== end of streams and the clipboard (protected) =====

    // ===== Keyboard and mouse input, drag and drop (protected) =====
    // False leaves the key to the OnKeyAction handler alone.
    virtual bool DoKeyAction(uint16_t& CharCode, TShiftState& Shift);
    // The popup menu of a node (P in client coordinates), asked of OnGetPopupMenu.
    virtual TPopupMenu* DoGetPopupMenu(PDataNode Node, TColumnIndex Column, TPoint P);
    virtual void DoPopupMenu(PDataNode Node, TColumnIndex Column, TPoint P);
    virtual bool HasPopupMenu(PDataNode Node, TColumnIndex Column, TPoint P);
    // One typed character of an incremental search; Backspace shortens the text.
    void IncrementalSearchStep(uint16_t CharCode);
    // 0 when Node matches Text.
    virtual int DoIncrementalSearch(PDataNode Node, const std::wstring& Text);
    // The help context OnGetHelpContext gives for a cell; 0 for none.
    virtual int DoGetHelpContext(PDataNode Node, TColumnIndex Column);

    void HandleMouseDown(TMessage& Message, THitInfo& HitInfo);
    struct TMouseDownHit;
    TMouseDownHit ClassifyMouseDown(TMessage& Message, const THitInfo& HitInfo);
    // The selection level, pending clears and a pending edit, as a press decides them.
    void PrepareSelectionForClick(const TMouseDownHit& Hit, bool RightButton, const THitInfo& HitInfo, TPoint Click);
    // A press beside the items of a multi-selecting tree starts a selection rectangle;
    // true when the press ends there.
    bool StartsDrawSelection(const TMouseDownHit& Hit, TPoint Click);
    void FocusClickedNode(const TMouseDownHit& Hit);
    void HandleMouseUp(TMessage& Message, const THitInfo& HitInfo);
    void HandleMouseDblClick(TMessage& Message, const THitInfo& HitInfo);
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void UpdateHotNode(int X, int Y);
    virtual void DoHotChange(PDataNode OldNode, PDataNode NewNode);
    virtual void DoGetCursor(TCursor& Cursor);
    virtual void DoColumnClick(TColumnIndex Column, TShiftState Shift);
    virtual void DoColumnDblClick(TColumnIndex Column, TShiftState Shift, const THitInfo& HitInfo);
    // The band of a band selection follows the pointer (client coordinates); true when it
    // changed.
    bool UpdateBandRect(int X, int Y);
    // Selects what the band covers; true when the selection changed.
    bool ApplyBandSelection(int X, int Y);
    // The nodes the band takes or gives up between OldRect and NewRect (tree coordinates)
    // are cached for selection or marked for removal; true when any changed.
    bool CollectBandNodesLTR(TColumnIndex MainColumn, int MainColumnLeft, const TRect& NewRect, const TRect& OldRect,
                             TAlignment Alignment, int MaxRight);
    bool CollectBandNodesRTL(TColumnIndex MainColumn, int MainColumnLeft, const TRect& NewRect, const TRect& OldRect,
                             TAlignment Alignment, int MaxRight);

    virtual bool DoBeforeDrag(PDataNode Node, TColumnIndex Column);
    virtual bool CanShowDragImage();
    // The caller owns the reference answered; nil without an OnCreateDataObject handler.
    virtual IDataObject* DoCreateDataObject();
    virtual IDTDragManager* DoCreateDragManager();
    virtual bool DoDragOver(TObject* Source, TShiftState Shift, TDragState State, TPoint Pt, TDropMode Mode,
                            DWORD& Effect);
    virtual void DoDragDrop(TObject* Source, IDataObject* DataObject, const TFormatArray& Formats, TShiftState Shift,
                            TPoint Pt, DWORD& Effect, TDropMode Mode);
    virtual DWORD SuggestDropEffect(TObject* Source, TShiftState Shift, TPoint Pt, DWORD AllowedEffects);
    // Runs this tree's OLE drag from the client point HotSpot: BeginOLEDrag, the
    // platform's modal drag loop, then EndOLEDrag with the effect it ended with.
    void ExecuteOLEDrag(TPoint HotSpot);
    // Answers the data object of the drag. A start that raises ends the drag at once.
    TOleRef<IDataObject> BeginOLEDrag(TPoint HotSpot);
    DWORD AllowedDragEffects() const;
    void EndOLEDrag(DWORD Effect);
    // Empties the drag selection and leaves the dragging state, however the drag ended.
    void FinishOLEDrag();
    void BuildDragImage(TPoint HotSpot, IDataObject* DataObject);
    void RedrawAroundDragImage(TBaseDataTree* SourceTree, const TRect& TreeRect, bool UpdateNCArea,
                               bool ReshowDragImage);
    // Expands the node a drag hovers over (the expand timer's action).
    void ExpandDropTarget();
    void DoStartDrag(TDragObject*& DragObject) override;
    void DoEndDrag(TObject* Target, int X, int Y) override;
    void DragCanceled() override;
    // Hands the tree the button release that the toolkit's drag took.
    void SendMissingButtonUp();
    // ===== end of input and drag and drop (protected) =====

private:
    friend class TWorkerThread;
    friend class TCustomDataTreeOptions;
    friend class TCustomStringTreeOptions;
    friend class TDTColors;
    friend class TScrollBarOptions;

    PDataNode OutermostHiddenNode(PDataNode Node) const;
    void InitRootNode(uint32_t OldSize);
    static void ReleaseNode(PDataNode Node);
    uint32_t UserDataOffset() const;
    // Asks OnGetNodeDataSize for the size while it is still unset (-1).
    void AskNodeDataSize();
    // Raises the user-data error when UserData is given and the nodes have no room for
    // it, before any node is made.
    void CheckUserDataSpace(void* UserData);
    void StoreInitialUserData(PDataNode Node, void* UserData);
    // Clears every field of the tree that points at Node, which is about to be freed.
    void ForgetNode(PDataNode Node);
    // The focused node is about to go: its edit ends, cancelled or not, and nothing has the focus.
    void DropFocusedNode();
    void SetStateQuietly(TDataTreeState State, bool Value);
    void PackSelection();
    void DestroyTree();
    bool IsReady() const;
    void StartChangeTimer(UINT_PTR ID);
    void WMChangeState(TMessage& Message);
    void WMTimer(TMessage& Message);
    void SortChildren(PDataNode Node, TColumnIndex Column, TSortDirection Direction);
    void SortSubtree(PDataNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit);
    void CheckImageKindChanged();
    // The width of the content now: the header's columns, or the widest row on screen.
    int MeasureRangeX();
    // Keeps the offsets given while the tree has no window, so that the window's bars bound
    // them again when it comes.
    void KeepOffsetGivenWithoutWindow(TPoint Value);
    void MoveImageLink(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link);
    // The halves of ToggleNode: they change Node's state, counts and heights (animated
    // when asked) and answer false when the application refuses the change.
    bool CollapseNode(PDataNode Node, bool Animated);
    bool ExpandNode(PDataNode Node, bool Animated);
    // Runs the animation of ToggleNode over the band below the toggled row.
    void AnimateToggle(const TRect& Band, int Steps, bool Expanding);
    void ClearToggleStrip(const TToggleAnimationData& Toggle, const TRect& Strip);

    std::atomic<uint64_t> FStates{0};
    int FUpdateCount = 0;
    bool FTornDown = false;

    std::unique_ptr<TCustomDataTreeOptions, TObjectDeleter> FOptions;
    HDC FOffScreenDC = nullptr;
    std::unique_ptr<TCanvas, TObjectDeleter> FOffScreenCanvas;
    std::unique_ptr<TDTHeader, TObjectDeleter> FHeader;
    std::unique_ptr<TDTColors, TObjectDeleter> FColors;
    std::unique_ptr<TScrollBarOptions, TObjectDeleter> FScrollBarOptions;
    std::unique_ptr<TPicture, TObjectDeleter> FBackground;
    std::unique_ptr<TChangeLink, TObjectDeleter> FImageChangeLink;
    std::unique_ptr<TChangeLink, TObjectDeleter> FStateChangeLink;
    std::unique_ptr<TChangeLink, TObjectDeleter> FCustomCheckChangeLink;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FStateImages = nullptr;
    TCustomImageList* FCustomCheckImages = nullptr;
    TCustomImageList* FCheckImages = nullptr;
    // The window the worker thread sends its state changes to, readable from that thread.
    std::atomic<HWND> FStateWindow{nullptr};
    // Counts invalidations of the position cache; a build whose generation is no longer
    // current is not taken into use.
    std::atomic<uint32_t> FCacheGeneration{0};
    std::atomic<uint32_t> FBuildGeneration{0};
    // Set when the tree is handed to the worker, cleared once it was taken back; only this
    // thread writes it, so a cleared flag means the worker cannot be holding the tree.
    bool FHandedToWorker = false;

    // Node storage.
    PDataNode FRoot = nullptr;
    uint32_t FTotalInternalDataSize = 0;
    int FNodeDataSize = -1;
    uint32_t FDefaultNodeHeight = 18;
    std::atomic<uint32_t> FVisibleCount{0};

    // Selection and focus.
    TNodeArray FSelection;
    uint32_t FSelectionCount = 0;
    PDataNode FRangeAnchor = nullptr;
    int FLastSelectionLevel = -1;
    TNodeArray FTempNodeCache;
    uint32_t FTempNodeCount = 0;
    PDataNode FFocusedNode = nullptr;
    TColumnIndex FFocusedColumn = NoColumn;
    PDataNode FLastChangedNode = nullptr;
    PDataNode FLastStructureChangeNode = nullptr;
    TChangeReason FLastStructureChangeReason = crIgnore;
    uint32_t FChangeDelay = 0;

    // Where the next cache build may resume; 0 rebuilds from the start.
    uint32_t FStartIndex = 0;

    // Geometry.
    int FOffsetX = 0;
    int FOffsetY = 0;
    int FRangeX = 0;
    // The offsets last given while the tree had no window: the client area without a window
    // lacks the scroll bars the window will show, so the window's own bars bound them again.
    std::optional<TPoint> FOffsetGivenWithoutWindow;
    TRect FHeaderRect;

    // Settings.
    TAlignment FAlignment = taLeftJustify;
    uint32_t FAnimationDuration = 200;
    uint32_t FAutoExpandDelay = 1000;
    uint32_t FAutoScrollDelay = 1000;
    uint32_t FAutoScrollInterval = 1;
    int FBackgroundOffsetX = 0;
    int FBackgroundOffsetY = 0;
    TBorderStyle FBorderStyle = bsSingle;
    TDTButtonFillMode FButtonFillMode = fmTreeColor;
    TDTButtonStyle FButtonStyle = bsRectangle;
    TCheckImageKind FCheckImageKind = ckLightCheck;
    TDTNodeAttachMode FDefaultPasteMode = amAddChildLast;
    int FDragHeight = 350;
    TDTDragImageKind FDragImageKind = diComplete;
    TDTDragOperations FDragOperations{doCopy, doMove};
    TDTDragType FDragType = dtOLE;
    TDTDrawSelectionMode FDrawSelectionMode = smDottedRectangle;
    int FDragWidth = 200;
    uint32_t FEditDelay = 1000;
    TDTHintAnimationType FHintAnimation = hatSystemDefault;
    TDTHintMode FHintMode = hmDefault;
    TCursor FHotCursor = crDefault;
    TDTIncrementalSearch FIncrementalSearch = isNone;
    TDTSearchStart FIncrementalSearchStart = ssFocusedNode;
    uint32_t FIncrementalSearchTimeout = 1000;
    uint32_t FIndent = 18;
    TDTLineMode FLineMode = lmNormal;
    TDTLineStyle FLineStyle = lsDotted;
    int FMargin = 4;
    TDTNodeAlignment FNodeAlignment = naProportional;
    uint8_t FSelectionBlendFactor = 128;
    uint32_t FSelectionCurveRadius = 0;
    int FTextMargin = 4;

    // ===== What the tree shows (private) =====
    void WMPaint(TMessage& Message);
    void WMPrintClient(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMNCCalcSize(TMessage& Message);
    void WMNCHitTest(TMessage& Message);
    void WMNCDestroy(TMessage& Message);
    void WMPrint(TMessage& Message);
    void WMHScroll(TMessage& Message);
    void WMVScroll(TMessage& Message);
    void WMSize(TMessage& Message);
    void CMMouseWheel(TMessage& Message);
    void WMEnable(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    // A child window hears of a change of the system colours from its form, a top-level tree
    // from the system.
    void SysColorChanged(TMessage& Message);
    void CMColorOrFontChanged(TMessage& Message);
    void CMParentFontChanged(TMessage& Message);
    void TVMGetNextItem(TMessage& Message);
    void TVMGetItemRect(TMessage& Message);
    void TVMGetItem(TMessage& Message);
    // Whether Node is one of this tree's own nodes (not the root).
    bool OwnsNode(PDataNode Node) const;
    void ScrollTimerFired();
    // The item part under X, measured from the cell's start edge.
    void HitPositionFromStart(THitInfo& HitInfo, int X, int Right, TAlignment Alignment);
    // The rows, their cells and the area below them fire the paint events, whose handlers may
    // free the tree: these answer false once Alive says it is gone, and touch nothing more.
    bool PaintRows(TCanvas* TargetCanvas, TBitmap* Buffer, const TRect& Window, TPoint Target,
                   TDTRowPaintOptions PaintOptions, const TLifeFlag::TWatch& Alive);
    bool EraseRow(TDTPaintInfo& PaintInfo, const TRect& ItemRect, int NodeTop, const TLifeFlag::TWatch& Alive);
    bool PaintCells(TDTPaintInfo& PaintInfo, const TRect& Window, const TRect& ItemRect, const TLineImage& LineImage,
                    const TLifeFlag::TWatch& Alive);
    // The cell's column, its position, alignment and rectangle from the row's own layout.
    void CellFromColumn(TDTPaintInfo& PaintInfo, TColumnIndex Column, int RowHeight);
    TDTRowPaintOptions CellPaintOptions(const TDTPaintInfo& PaintInfo, TDTRowPaintOptions RowOptions);
    bool PaintCell(TDTPaintInfo& PaintInfo, int VAlign, const TLineImage& LineImage, const TLifeFlag::TWatch& Alive);
    // The content rectangle inside the margin, and the check, state and normal images placed in it.
    bool PlaceCellImages(TDTPaintInfo& PaintInfo, int VAlign, bool Main, const TLifeFlag::TWatch& Alive);
    // The grid lines at the cell's bottom and right, each taking its pixel from the cell.
    bool PaintCellGridLines(TDTPaintInfo& PaintInfo, bool Main, int Levels, const TLifeFlag::TWatch& Alive);
    // The main column's tree lines, expand button and check image.
    void PaintMainCellParts(TDTPaintInfo& PaintInfo, int VAlign, const TLineImage& LineImage, int Levels);
    // Column colour, selection fill and focus rectangle of a cell.
    bool PaintCellBackground(TDTPaintInfo& PaintInfo, const TLifeFlag::TWatch& Alive);
    void PaintSelectionRectangle(const TDTPaintInfo& PaintInfo, const TRect& R, TColor Fill, TColor Border);
    bool PaintBelowLastRow(TCanvas* TargetCanvas, TBitmap* Buffer, const TRect& Window, const TRect& TargetRect,
                           int AreaTop, TDTRowPaintOptions PaintOptions, const TLifeFlag::TWatch& Alive);
    // Fills R with the background picture anchored to the client area; ClientPos is the
    // client point of R's top left.
    void TileBackground(TCanvas* Canvas, TBitmap* Picture, const TRect& R, TPoint ClientPos);
    void DrawBandRectangle(TCanvas* Canvas, int WindowLeft, const TRect& BufferRect, const TRect& SelectionRect);

    // The settings the expand buttons were drawn with; painting rebuilds the buttons
    // and the line brush when they changed.
    struct TButtonSettings {
        TDTButtonStyle Style;
        TDTButtonFillMode FillMode;
        TColor LineColor;
        TColor TreeColor;
        TColor FontColor;
        bool Themed;
        bool operator==(const TButtonSettings&) const = default;
    };
    TButtonSettings CurrentButtonSettings();
    void EnsureBitmaps();
    // The row buffer of the paint now starting, in Format, as a new bitmap and canvas would
    // start it.
    TBitmap* FreshRowBuffer(TPixelFormat Format);
    // Sizes the current paint's row buffer; its first sizing in a paint blackens the area,
    // as on a new bitmap.
    void SizeRowBuffer(TBitmap* Buffer, int Width, int Height);
    // The x of the expand button within a row's main cell with Levels indent steps.
    int ButtonOffset(int Levels) const;

    TRect FUpdateRect;
    // A one-row buffer per paint depth (a handler may paint the tree while it paints),
    // kept between paints with a canvas in the state a new one has.
    struct TRowBuffer {
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap;
        std::unique_ptr<TCanvas, TObjectDeleter> Defaults;
        bool Blank = false;
    };
    std::vector<TRowBuffer> FRowBuffers;
    size_t FPaintDepth = 0;
    TNotifyEvent FOldFontChange;
    // The expand buttons (plus for a collapsed node, minus for an expanded one), drawn
    // transparent through their key colour, and the brush tree lines are filled with.
    std::unique_ptr<TBitmap, TObjectDeleter> FPlusBM;
    std::unique_ptr<TBitmap, TObjectDeleter> FMinusBM;
    HBRUSH FDottedBrush = nullptr;
    TButtonSettings FButtonSettings{};
    TDTLineStyle FBrushLineStyle = lsDotted;
    TDTScrollDirections FScrollDirections;
    HWND FPanningWindow = nullptr;
    std::unique_ptr<TBitmap, TObjectDeleter> FPanningImage;
    // ===== end of what the tree shows (private) =====

    // ===== Streams and the clipboard (private) =====
    // Gives Node the states, height and checks of its record, keeping every counter.
    void ApplyStoredBase(PDataNode Node, const treestream::TBaseChunkData& Data);
    // Takes the nodes of Node's subtree that were loaded selected into the selection.
    void SelectLoadedNodes(PDataNode Node);
    // Reads the records that follow as new nodes at Target by Mode, in their order; a node
    // Accept refuses is deleted again. Answers the nodes kept.
    TNodeArray AddRecordsAt(treestream::TChunkReader& Reader, PDataNode Target, TDTNodeAttachMode Mode,
                            const std::function<bool(PDataNode)>& Accept);
    // The work of ProcessOLEData inside the update lock.
    bool InsertOLEData(TBaseDataTree* Source, IDataObject* DataObject, PDataNode TargetNode, TDTNodeAttachMode Mode,
                       bool Optimized);
    // False when nothing was placed, also when a handler freed the tree.
    bool PlaceOnClipboard();
    // The cut or copy: the selection placed on the clipboard and marked, Pending entered.
    void PlaceSelectionOnClipboard(TDataTreeState Pending, TDataTreeState Other);
    void MoveWithinTree(PDataNode Source, PDataNode Target, TDTNodeAttachMode Mode, bool ChildrenOnly);
    void MoveToTree(TBaseDataTree* TargetTree, PDataNode Source, PDataNode Target, TDTNodeAttachMode Mode,
                    bool ChildrenOnly);

    std::unique_ptr<TClipboardFormats, TObjectDeleter> FClipboardFormats{New<TClipboardFormats>(this)};
    dtv::TTreeRegistration FTreeRegistration{this};
    // ===== end of streams and the clipboard (private) =====

    // ===== Keyboard and mouse input, drag and drop (private) =====
    friend class TDTDragManager;

    void WMKeyDown(TMessage& Message);
    void WMKeyUp(TMessage& Message);
    void WMChar(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMContextMenu(TMessage& Message);
    void HandleNavigationKey(uint16_t CharCode, TShiftState Shift);
    // Moves the focus or scrolls for the key; answers whether the move extends the
    // selection as a range.
    bool MoveByNavigationKey(uint16_t CharCode, TShiftState Shift, bool NoModifier, bool ExtendedSelection);
    void PageFocus(bool Down);
    void HomeOrEnd(bool End, TShiftState Shift);
    // Answers whether the move extends the selection as a range.
    bool KeyLeft(bool NoModifier, bool ExtendedSelection);
    void KeyRight(bool NoModifier, bool ExtendedSelection);
    void KeyUpOrDown(bool Down, bool ExtendedSelection);
    void TabToCell(bool Forward);
    // Presses Node's check box for a key or a mouse check (Pending): the box shows pressed
    // and its next state waits for the release. False while a check is pending, for a
    // disabled node, or when the tree refuses the change; the caller repaints.
    bool PressCheck(PDataNode Node, TDataTreeState Pending);
    void BeginKeyCheck();
    void CancelKeyCheck();
    void PopupAtFocusedCell();
    // F1: the help of the focused node, an ancestor, the tree or a parent control.
    void ShowHelpOfFocusedNode();
    void SearchFor(wchar_t Typed, bool Back);
    void StartSearchTimer();
    void SearchTimerFired();
    void EditTimerFired();
    void EndIncrementalSearch();
    // Whether Delay ms have passed on the program's clock since Started; if not, the
    // window timer ID is set for the rest.
    bool TimerDue(UINT_PTR ID, uint64_t Started, uint32_t Delay);
    bool Ghosted() const;

    void WMLButtonDown(TMessage& Message);
    void WMLButtonUp(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void WMRButtonDown(TMessage& Message);
    void WMRButtonUp(TMessage& Message);
    void WMRButtonDblClk(TMessage& Message);
    void WMMButtonDown(TMessage& Message);
    void WMMButtonUp(TMessage& Message);
    void WMMButtonDblClk(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMCancelMode(TMessage& Message);
    void WMCaptureChanged(TMessage& Message);
    void EndPressWithoutRelease();
    void CMMouseLeave(TMessage& Message);
    bool HeaderBusy() const;
    THitInfo HitAt(const TMessage& Message);
    void BeginMouseCheck(PDataNode Node);
    // Clears the selection; a selected Node stays the only selected one.
    void ClearSelectionExcept(PDataNode Node);
    void StartKitDrag();
    void UpdatePanningCursor(int X, int Y);
    // Margin, indent and images in front of a node's main-column text.
    int BandTextIndent(PDataNode Node);
    bool CollectBandNodes(TColumnIndex MainColumn, int MainColumnLeft, const TRect& NewRect, const TRect& OldRect,
                          TAlignment Alignment, int MaxRight, bool RightToLeft);

    void CMDrag(TMessage& Message);
    void WMDestroy(TMessage& Message);
    // Registers the window as OLE drop target or revokes it, as toAcceptOLEDrop says.
    void UpdateOLEDropTarget();
    // Themed painting follows toThemeAware and the theme services; answers whether it changed.
    bool UpdateThemedState();
    bool IsOLEDropTarget() const;
    TBaseDataTree* DragSourceTree();
    bool DropTargetHelperUsed();
    // Scrolls by one step towards the edge P is near during a drag-over; true when it did.
    bool DragAutoScroll(TPoint P, TDTScrollUpdateOptions Options);
    // Where a drop at P goes: the node, none outside the nodes, the mode and the node's row.
    struct TDropTarget {
        PDataNode Node = nullptr;
        TDropMode Mode = dmNowhere;
        TRect Row;
    };
    TDropTarget DropTargetAt(TPoint P);
    static bool ReadFormats(IDataObject* DataObject, TFormatArray& Formats);
    // After a move drag: deletes the dragged nodes that are still where they were.
    void DeleteMovedNodes();
    // A node connected again while this tree's drag runs was moved; the drag must not
    // delete it.
    void KeepMovedNode(PDataNode Node);
    static TDTDragImage* MakeDragImage(TBaseDataTree* Tree);

    TDTSearchDirection FIncrementalSearchDirection = sdForward;
    bool FWantTabs = false;
    TCheckState FPendingCheckState = csUncheckedNormal;
    // When the search and the expand timers were started, on the program's clock.
    uint64_t FSearchStarted = 0;
    uint64_t FExpandStarted = 0;
    int FDragThreshold = 0;
    // The band before the last move, in tree coordinates.
    TRect FLastSelRect;
    TShiftState FDrawSelShiftState;
    std::string FPanningCursorName;
    // The drop target and effect of the toolkit's last drag message, for its drop.
    PDataNode FKitDropTarget = nullptr;
    DWORD FKitDragEffect = 0;
    TOleRef<IDTDragManager> FDragManager;
    bool FDropTargetRegistered = false;
    std::unique_ptr<TDTDragImage, TObjectDeleter> FDragImage{MakeDragImage(this)};
    // ===== end of input and drag and drop (private) =====
};
