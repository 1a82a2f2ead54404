// The types that every unit of the data tree shares: the node record and its states, the
// tree's internal states, column numbers, the event signatures and the library's error.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Components/DataTreeview/core/DataTreeCore.h"
#include "platform/ControlMessages.h"
#include "platform/core/Interfaces.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"
#include "platform/ui/Controls.h"

class TBaseDataTree;
class TDTHeader;
class TDataTreeColumn;
class TDataTreeColumns;
class TCustomDataTreeOptions;
class TCanvas;

namespace dtv {
// Help contexts of EDataTreeError.
constexpr int hcTargetInsideMovedNode = 2001;
constexpr int hcWrongStreamFormat = 2002;
constexpr int hcWrongStreamVersion = 2003;
constexpr int hcStreamTooSmall = 2004;
constexpr int hcCorruptStream1 = 2005;
constexpr int hcCorruptStream2 = 2006;
constexpr int hcClipboardFailed = 2007;
constexpr int hcInternalError = 2008;

// The worker thread reports cache-build states to a tree with this message: wParam holds
// the states to enter, lParam those to leave, as the bits below.
constexpr uint32_t WM_CHANGESTATE = WM_APP + 32;
constexpr uint32_t csbStopValidation = 1;
constexpr uint32_t csbUseCache = 2;
constexpr uint32_t csbValidating = 4;
constexpr uint32_t csbValidationNeeded = 8;

struct TWMChangeState {
    TMessage& Message;
    uint32_t EnterBits() const { return static_cast<uint32_t>(Message.WParam); }
    uint32_t LeaveBits() const { return static_cast<uint32_t>(Message.LParam); }
};

// Window timers of the tree, one purpose each.
constexpr UINT_PTR ExpandTimer = 1;
constexpr UINT_PTR EditTimer = 2;
constexpr UINT_PTR HeaderTimer = 3;
constexpr UINT_PTR ScrollTimer = 4;
constexpr UINT_PTR ChangeTimer = 5;
constexpr UINT_PTR StructureChangeTimer = 6;
constexpr UINT_PTR SearchTimer = 7;

// Spacing of the position cache in visible nodes.
constexpr uint32_t CacheThreshold = 2000;
}

// Column numbers: an index into the header's columns, or one of the two marks.
using TColumnIndex = int32_t;
using TColumnPosition = uint32_t;
constexpr TColumnIndex NoColumn = -1;       // no column: the whole row
constexpr TColumnIndex InvalidColumn = -2;  // nothing found

enum TDataNodeState : uint8_t {
    nsInitialized,
    nsChecking,
    nsCutOrCopy,
    nsDisabled,
    nsDeleting,
    nsExpanded,
    nsHasChildren,
    nsVisible,
    nsSelected,
    nsInitialUserData,
    nsAllChildrenHidden,
    nsClearing,
    nsMultiline,
    nsHeightMeasured,
};
using TDataNodeStates = TSet<TDataNodeState>;

// The states of one node, 16 bits in its record. The worker thread reads them while it
// builds the position cache and the tree's thread may meanwhile change other bits of the
// same word (selection, checking), so every access is atomic.
class TNodeStateBits {
public:
    bool Contains(TDataNodeState S) const { return (Load() & Bit(S)) != 0; }
    bool ContainsAny(TDataNodeStates S) const { return (Load() & S.Bits()) != 0; }
    bool ContainsAll(TDataNodeStates S) const { return (Load() & S.Bits()) == S.Bits(); }
    TDataNodeStates Get() const { return TDataNodeStates::FromBits(Load()); }
    void Set(TDataNodeStates S) { Ref().store(static_cast<uint16_t>(S.Bits()), std::memory_order_relaxed); }
    void Include(TDataNodeState S) { Ref().fetch_or(Bit(S), std::memory_order_relaxed); }
    void Include(TDataNodeStates S) { Ref().fetch_or(static_cast<uint16_t>(S.Bits()), std::memory_order_relaxed); }
    void Exclude(TDataNodeState S) { Ref().fetch_and(static_cast<uint16_t>(~Bit(S)), std::memory_order_relaxed); }
    void Exclude(TDataNodeStates S)
    {
        Ref().fetch_and(static_cast<uint16_t>(~S.Bits()), std::memory_order_relaxed);
    }

private:
    static constexpr uint16_t Bit(TDataNodeState S) { return static_cast<uint16_t>(1u << S); }
    std::atomic_ref<uint16_t> Ref() const { return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(FBits)); }
    uint16_t Load() const { return Ref().load(std::memory_order_relaxed); }

    // No initialiser: node records are zero-filled blocks, not constructed objects.
    alignas(std::atomic_ref<uint16_t>::required_alignment) uint16_t FBits;
};

enum TCheckState : uint8_t {
    csUncheckedNormal,
    csUncheckedPressed,
    csCheckedNormal,
    csCheckedPressed,
    csMixedNormal,
    csMixedPressed,
};

// Each state's pressed form follows its normal form.
constexpr TCheckState PressedForm(TCheckState State)
{
    return static_cast<TCheckState>(State | 1);
}
constexpr TCheckState NormalForm(TCheckState State)
{
    return static_cast<TCheckState>(State & ~1);
}

enum TCheckType : uint8_t { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };

enum TCheckImageKind : uint8_t {
    ckLightCheck,
    ckDarkCheck,
    ckLightTick,
    ckDarkTick,
    ckFlat,
    ckXP,
    ckCustom,
    ckSystem,
    ckSystemFlat,
};

// A node record. The record, the internal data areas of descendant classes and the
// user data are one zero-filled block whose address stays fixed for the node's life.
struct TDataNode {
    uint32_t Index;          // position among the siblings
    uint32_t ChildCount;
    uint16_t NodeHeight;
    TNodeStateBits States;
    uint8_t Align;           // vertical alignment of button and images in the row
    TCheckState CheckState;
    TCheckType CheckType;
    uint8_t Dummy;
    uint32_t TotalCount;     // this node and all its descendants
    uint32_t TotalHeight;    // this row and, when expanded, the visible children's totals
    // The hidden root has no parent and no siblings: walks stop at it.
    TDataNode* Parent;
    TDataNode* PrevSibling;
    TDataNode* NextSibling;
    TDataNode* FirstChild;
    TDataNode* LastChild;
};
using PDataNode = TDataNode*;
using TNodeArray = std::vector<PDataNode>;

// The node that follows Node's subtree in tree order, within Top's subtree (the hidden
// root for the whole tree); nil when the walk reaches Top.
inline PDataNode NextPastSubtree(PDataNode Node, PDataNode Top)
{
    while (Node && Node != Top && !Node->NextSibling)
        Node = Node->Parent;
    return Node && Node != Top ? Node->NextSibling : nullptr;
}

// Root's descendants in tree order that carry State, at most Limit of them; Resolved,
// a node's descendants are left out.
inline TNodeArray SortedNodesWith(PDataNode Root, TDataNodeState State, bool Resolved, size_t Limit = SIZE_MAX)
{
    TNodeArray Result;
    PDataNode Run = Root->FirstChild;
    while (Run && Result.size() < Limit) {
        const bool Taken = Run->States.Contains(State);
        if (Taken)
            Result.push_back(Run);
        Run = Run->FirstChild && !(Taken && Resolved) ? Run->FirstChild : NextPastSubtree(Run, Root);
    }
    return Result;
}

enum TDataNodeInitState : uint8_t { ivsDisabled, ivsExpanded, ivsHasChildren, ivsMultiline, ivsSelected };
using TDataNodeInitStates = TSet<TDataNodeInitState>;

enum TDTNodeAttachMode : uint8_t { amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };

enum TChangeReason : uint8_t {
    crIgnore,
    crAccumulated,
    crChildAdded,
    crChildDeleted,
    crNodeAdded,
    crNodeCopied,
    crNodeMoved,
};

enum TDataTreeState : uint8_t {
    tsCancelHintAnimation,
    tsChangePending,
    tsCheckPropagation,
    tsCollapsing,
    tsToggleFocusedSelection,
    tsClearPending,
    tsClipboardFlushing,
    tsCopyPending,
    tsCutPending,
    tsDrawSelPending,
    tsDrawSelecting,
    tsEditing,
    tsEditPending,
    tsExpanding,
    tsHint,
    tsInAnimation,
    tsIncrementalSearching,
    tsIncrementalSearchPending,
    tsIterating,
    tsKeyCheckPending,
    tsLeftButtonDown,
    tsMouseCheckPending,
    tsMiddleButtonDown,
    tsNeedScale,
    tsNeedRootCountUpdate,
    tsOLEDragging,
    tsOLEDragPending,
    tsPainting,
    tsRightButtonDown,
    tsPopupMenuShown,
    tsScrolling,
    tsScrollPending,
    tsSizing,
    tsStopValidation,
    tsStructureChangePending,
    tsSynchMode,
    tsThumbTracking,
    tsUpdateHiddenChildrenNeeded,
    tsUpdating,
    tsUseCache,
    tsUserDragObject,
    tsUseThemes,
    tsValidating,
    tsValidationNeeded,
    tsKitDragging,
    tsKitDragPending,
    tsWheelPanning,
    tsWheelScrolling,
    tsWindowCreating,
};
using TDataTreeStates = TSet<TDataTreeState>;

enum TDTUpdateState : uint8_t { usBegin, usBeginSynch, usSynch, usUpdate, usEnd, usEndSynch };
enum TSortDirection : uint8_t { sdAscending, sdDescending };
enum TDTImageKind : uint8_t { ikNormal, ikSelected, ikState, ikOverlay };

// Settings the tree keeps for its painting, input, hints and drag and drop.
enum TDTButtonStyle : uint8_t { bsRectangle, bsTriangle };
enum TDTButtonFillMode : uint8_t { fmTreeColor, fmWindowColor, fmShaded, fmTransparent };
enum TDTLineStyle : uint8_t { lsCustomStyle, lsDotted, lsSolid };
enum TDTLineMode : uint8_t { lmNormal, lmBands };
enum TDTNodeAlignment : uint8_t { naFromBottom, naFromTop, naProportional };
enum TDTDragImageKind : uint8_t { diComplete, diMainColumnOnly, diNoImage };
enum TDTDragType : uint8_t { dtOLE, dtKit };
enum TDTDragOperation : uint8_t { doCopy, doMove, doLink };
using TDTDragOperations = TSet<TDTDragOperation>;
enum TDTHintMode : uint8_t { hmDefault, hmHint, hmHintAndDefault, hmTooltip };
enum TDTHintAnimationType : uint8_t { hatNone, hatFade, hatSlide, hatSystemDefault };
enum TDTIncrementalSearch : uint8_t { isAll, isNone, isInitializedOnly, isVisibleOnly };
enum TDTSearchStart : uint8_t { ssAlwaysStartOver, ssLastHit, ssFocusedNode };

// Scroll update options of DoSetOffsetXY.
enum TDTScrollUpdateOption : uint8_t { suRepaintHeader, suRepaintScrollBars, suScrollClientArea, suUpdateNonClient };
using TDTScrollUpdateOptions = TSet<TDTScrollUpdateOption>;
constexpr TDTScrollUpdateOptions DefaultScrollUpdateFlags{suRepaintHeader, suRepaintScrollBars, suScrollClientArea,
                                                          suUpdateNonClient};

// Class references with virtual constructors: a descendant tree answers its own kinds of
// header, column and option object, and the tree makes them through these.
using TDTHeaderClass = TDTHeader* (*)(TBaseDataTree* Tree);
using TDataTreeColumnClass = TDataTreeColumn* (*)(TDataTreeColumns* Collection);
using TDTOptionsClass = TCustomDataTreeOptions* (*)(TBaseDataTree* Tree);

template <class T>
TDTHeader* MakeDTHeader(TBaseDataTree* Tree)
{
    return New<T>(Tree);
}
template <class T>
TDataTreeColumn* MakeDataTreeColumn(TDataTreeColumns* Collection)
{
    return New<T>(Collection);
}
template <class T>
TCustomDataTreeOptions* MakeDataTreeOptions(TBaseDataTree* Tree)
{
    return New<T>(Tree);
}

// Events of the tree. Sender is the tree; header events get the header.
using TDTChangeEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node)>;
using TDTChangingEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, bool& Allowed)>;
using TDTFreeNodeEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node)>;
using TDTGetNodeDataSizeEvent = std::function<void(TBaseDataTree* Sender, int& NodeDataSize)>;
using TDTMeasureItemEvent =
    std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, int& NodeHeight)>;
using TDTInitNodeEvent = std::function<void(TBaseDataTree* Sender, PDataNode ParentNode, PDataNode Node,
                                            TDataNodeInitStates& InitialStates)>;
using TDTInitChildrenEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, uint32_t& ChildCount)>;
using TDTStructureChangeEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TChangeReason Reason)>;
using TDTFocusChangingEvent = std::function<void(TBaseDataTree* Sender, PDataNode OldNode, PDataNode NewNode,
                                                 TColumnIndex OldColumn, TColumnIndex NewColumn, bool& Allowed)>;
using TDTFocusChangeEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column)>;
using TDTCheckChangingEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, TCheckState& NewState, bool& Allowed)>;
using TDTCompareEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node1, PDataNode Node2,
                                           TColumnIndex Column, int& Result)>;
using TDTStateChangeEvent = std::function<void(TBaseDataTree* Sender, TDataTreeStates Enter, TDataTreeStates Leave)>;
using TDTUpdatingEvent = std::function<void(TBaseDataTree* Sender, TDTUpdateState State)>;
using TDTScrollEvent = std::function<void(TBaseDataTree* Sender, int DeltaX, int DeltaY)>;
using TDTGetImageEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TDTImageKind Kind,
                                            TColumnIndex Column, bool& Ghosted, int& ImageIndex)>;
// The callback of IterateSubtree.
using TDTGetNodeProc = std::function<void(TBaseDataTree* Sender, PDataNode Node, void* Data, bool& Abort)>;
// The callback of Animate: False ends the animation.
using TDTAnimationCallback = std::function<bool(int Step, int StepSize, void* Data)>;

using TDTHeaderClickEvent = std::function<void(TDTHeader* Sender, TColumnIndex Column, TMouseButton Button,
                                               TShiftState Shift, int X, int Y)>;
using TDTHeaderMouseEvent =
    std::function<void(TDTHeader* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TDTHeaderMouseMoveEvent = std::function<void(TDTHeader* Sender, TShiftState Shift, int X, int Y)>;
using TDTHeaderDraggingEvent = std::function<void(TDTHeader* Sender, TColumnIndex Column, bool& Allowed)>;
using TDTHeaderDraggedEvent = std::function<void(TDTHeader* Sender, TColumnIndex Column, int OldPosition)>;
using TDTHeaderDraggedOutEvent = std::function<void(TDTHeader* Sender, TColumnIndex Column, TPoint DropPosition)>;
using TDTHeaderNotifyEvent = std::function<void(TDTHeader* Sender, TColumnIndex Column)>;
using TDTGetHeaderCursorEvent = std::function<void(TDTHeader* Sender, HCURSOR& Cursor)>;

// The in-place editor of a cell, as the tree drives it.
class IDTEditLink : public virtual IInterface {
public:
    static constexpr TGUID IID{0x7D3A1C52, 0x96E4, 0x4B0F, {0xA8, 0xC1, 0x3E, 0x5F, 0x2B, 0x9D, 0x6A, 0x14}};

    // Shows and focuses the editor; False aborts the edit.
    virtual bool BeginEdit() = 0;
    // Drops the edit; True when it was cancelled.
    virtual bool CancelEdit() = 0;
    // Accepts the edit; False keeps it running.
    virtual bool EndEdit() = 0;
    // Sets the editor up for a cell; False aborts.
    virtual bool PrepareEdit(TBaseDataTree* Tree, PDataNode Node, TColumnIndex Column) = 0;
    virtual TRect GetBounds() = 0;
    virtual void ProcessMessage(TMessage& Message) = 0;
    // Places the editor, in client coordinates of the tree.
    virtual void SetBounds(TRect R) = 0;

protected:
    ~IDTEditLink() = default;
};

using TDTEditChangeEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column)>;
using TDTEditCancelEvent = std::function<void(TBaseDataTree* Sender, TColumnIndex Column)>;
using TDTEditChangingEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, bool& Allowed)>;
// EditLink starts as nil; a handler that leaves it nil raises "Edit link must not be nil.".
using TDTCreateEditorEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column,
                                                TInterfacePtr<IDTEditLink>& EditLink)>;

// Hints and tooltips.
using TDTGetHintSizeEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, TRect& R)>;

// What a tree hands to its hint window for one hint. The tree fills Tree, Node, Column,
// DefaultHint (and HintRect for an owner-drawn hint); the window fills the rest.
struct TDTHintData {
    TBaseDataTree* Tree = nullptr;
    PDataNode Node = nullptr;     // nil for the tree's own hint and header hints
    TColumnIndex Column = NoColumn;
    TRect HintRect;
    std::wstring DefaultHint;
    std::wstring HintText;
    TBiDiMode BidiMode = bdLeftToRight;
    TAlignment Alignment = taLeftJustify;
};
