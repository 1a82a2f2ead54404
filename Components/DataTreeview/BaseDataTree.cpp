/*
 * Runs the base tree control's life cycle, its update lock, its set of internal states and its
 * property setters, and routes window messages to their handlers. The constructor builds every
 * part with the base kinds. AfterConstruction then puts in the option and header kinds that the
 * virtual class hooks ask for. BeforeDestruction or the destructor tears the tree down through
 * DestroyTree, which acts only once. The states sit in an atomic word that only this thread
 * writes, through DoStateChange or SetStateQuietly, and a state change that arrives as a window
 * message is filtered in WMChangeState. Many steps reach the caller's handlers, which may free the
 * tree, so a life watch is checked after each one and the method stops once it fails.
 */
#include "Components/DataTreeview/BaseDataTree.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeWorker.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormValues.h"
#include "platform/core/Numbers.h"
#include "platform/stdctrls/StdActns.h"

namespace {

// As the platform's making of a window: a handler that freed the tree ends the making with
// the silent exception, so that no caller up to the one that asked for the window goes on
// with the freed tree.
void EndMakingIfFreed(const TLifeFlag::TWatch& Alive)
{
    // Used after each step of CreateWnd that can run the caller's code.
    if (!Alive())
        throw EAbort("The control was freed while its window was made");
}

// The older option names: the set each option went to, and the option there.
enum TOptionSetKind : uint8_t { osPaint, osAnimation, osAuto, osSelection, osMisc };
// One table entry: the name as it is read from a stream, the set kind it goes to, and the option's
// value, which ReadLegacyOptions casts back to that set's enum.
struct TLegacyOption {
    const char* Name;
    TOptionSetKind Set;
    uint8_t Option;
};
// Searched in a straight line by exact name. A name that is not listed is skipped, and each option
// value must fit in a byte.
constexpr TLegacyOption LegacyOptions[] = {
    {"voAcceptOLEDrop", osMisc, toAcceptOLEDrop},
    {"voAnimatedToggle", osAnimation, toAnimatedToggle},
    {"voAutoDropExpand", osAuto, toAutoDropExpand},
    {"voAutoExpand", osAuto, toAutoExpand},
    {"voAutoScroll", osAuto, toAutoScroll},
    {"voAutoSort", osAuto, toAutoSort},
    {"voAutoSpanColumns", osAuto, toAutoSpanColumns},
    {"voAutoTristateTracking", osAuto, toAutoTristateTracking},
    {"voCheckSupport", osMisc, toCheckSupport},
    {"voDisableDrawSelection", osSelection, toDisableDrawSelection},
    {"voEditable", osMisc, toEditable},
    {"voExtendedFocus", osSelection, toExtendedFocus},
    {"voFullRowSelect", osSelection, toFullRowSelect},
    {"voGridExtensions", osMisc, toGridExtensions},
    {"voHideFocusRect", osPaint, toHideFocusRect},
    {"voHideSelection", osPaint, toHideSelection},
    {"voHotTrack", osPaint, toHotTrack},
    {"voInitOnSave", osMisc, toInitOnSave},
    {"voLevelSelectConstraint", osSelection, toLevelSelectConstraint},
    {"voMiddleClickSelect", osSelection, toMiddleClickSelect},
    {"voMultiSelect", osSelection, toMultiSelect},
    {"voRightClickSelect", osSelection, toRightClickSelect},
    {"voPopupMode", osPaint, toPopupMode},
    {"voShowBackground", osPaint, toShowBackground},
    {"voShowButtons", osPaint, toShowButtons},
    {"voShowDropmark", osPaint, toShowDropmark},
    {"voShowHorzGridLines", osPaint, toShowHorzGridLines},
    {"voShowRoot", osPaint, toShowRoot},
    {"voShowTreeLines", osPaint, toShowTreeLines},
    {"voShowVertGridLines", osPaint, toShowVertGridLines},
    {"voSiblingSelectConstraint", osSelection, toSiblingSelectConstraint},
    {"voToggleOnDblClick", osMisc, toToggleOnDblClick},
};

// Turns the state bits passed between threads into a state set. Only these four states are carried
// and any other bit is dropped; for example, csbUseCache plus csbValidating gives {tsUseCache,
// tsValidating}.
TDataTreeStates StatesFromBits(uint32_t Bits)
{
    TDataTreeStates States;
    if (Bits & dtv::csbStopValidation)
        States.Include(tsStopValidation);
    if (Bits & dtv::csbUseCache)
        States.Include(tsUseCache);
    if (Bits & dtv::csbValidating)
        States.Include(tsValidating);
    if (Bits & dtv::csbValidationNeeded)
        States.Include(tsValidationNeeded);
    return States;
}

}

TBaseDataTree::TBaseDataTree(TComponent* AOwner) : TCustomControl(AOwner)
{
    // Runs before any part below is made.
    dtv::InitializeTreeGlobals();
    // Made first: the geometry of a control without a window asks for its window style.
    FScrollBarOptions.reset(New<TScrollBarOptions>(this));
    FColors.reset(New<TDTColors>(this));
    FBackground.reset(New<TPicture>());
    TControlStyle Style = ControlStyle();
    Style.Exclude(csSetCaption);
    Style.Include({csCaptureMouse, csOpaque, csReplicatable, csDisplayDragImage, csReflector});
    SetControlStyle(Style);
    // Keeps the current position and sets the default size to 200 by 100.
    SetBounds(Left(), Top(), 200, 100);
    SetTabStop(true);
    SetParentColor(false);
    // All three image-list links share one handler: a change in any of the lists calls
    // ImagesChanged, which repaints unless the tree is being destroyed.
    for (auto* Link : {&FImageChangeLink, &FStateChangeLink, &FCustomCheckChangeLink}) {
        Link->reset(New<TChangeLink>());
        (*Link)->OnChange = [this](TObject* Sender) { ImagesChanged(Sender); };
    }
    // Matches the initial FCheckImageKind; CheckImageKindChanged keeps the two in step after this.
    FCheckImages = dtv::CheckImageList(FCheckImageKind);
    // Base kinds of option object and header, so that descendant constructors find a
    // complete tree; AfterConstruction puts the kinds the class hooks ask for in place.
    FOptions.reset(MakeDataTreeOptions<TCustomDataTreeOptions>(this));
    FHeader.reset(MakeDTHeader<TDTHeader>(this));
    InitRootNode(0);
    // Paired with ReleaseThreadReference at the end of DestroyTree.
    AddThreadReference();
}

// If BeforeDestruction did not tear the tree down, the destructor does it here. It then frees the
// window, the header, the root node and the off-screen canvas and DC, in that order.
TBaseDataTree::~TBaseDataTree()
{
    if (!FTornDown) {
        Destroying();
        DestroyTree();
    }
    DestroyHandle();
    FHeader.reset();
    // By now DestroyTree's Clear has emptied the root, so only the root itself is released here.
    ReleaseNode(FRoot);
    FRoot = nullptr;
    FOffScreenCanvas.reset();
    if (FOffScreenDC)
        DeleteDC(FOffScreenDC);
}

void TBaseDataTree::AfterConstruction()
{
    // The class hooks are virtual, so they are asked once the most derived constructor
    // ran; settings made meanwhile are carried over.
    const TDTOptionsClass OptionsClass = GetOptionsClass();
    // The factory pointers are compared with the base ones, so the objects are replaced only when
    // a descendant's hook returns a different factory. The new options copy the old ones and then
    // take their place.
    if (OptionsClass != &MakeDataTreeOptions<TCustomDataTreeOptions>) {
        std::unique_ptr<TCustomDataTreeOptions, TObjectDeleter> Options(OptionsClass(this));
        Options->Assign(FOptions.get());
        FOptions = std::move(Options);
    }
    const TDTHeaderClass HeaderClass = GetHeaderClass();
    // ReplaceHeader copies the old header into the new one, so column and header settings made in
    // constructors are kept.
    if (HeaderClass != &MakeDTHeader<TDTHeader>)
        ReplaceHeader(HeaderClass(this));
    inherited::AfterConstruction();
}

void TBaseDataTree::BeforeDestruction()
{
    // Puts the component into its destroying state before any teardown report runs.
    Destroying();
    // The teardown reports to the caller's handlers (the edit cancelled, each node freed),
    // and one may free the form: the tree leaves the form's lists first, as when the form
    // frees it, so that it is freed once, by this call.
    LeaveOwner();
    if (TWinControl* Host = Parent())
        Host->RemoveControl(this);
    DestroyTree();
    inherited::BeforeDestruction();
}

void TBaseDataTree::DestroyTree()
{
    // FTornDown makes the teardown run once, whether BeforeDestruction or the destructor reaches
    // it first.
    if (FTornDown)
        return;
    FTornDown = true;
    // From here on the clipboard's or a drag's objects no longer find the tree: they may
    // be called while it frees its parts or waits for the worker serving sent messages.
    FTreeRegistration.Withdraw();
    // Read-only is lifted so that Clear below can change the structure, as Loaded does before
    // SetChildCount.
    if (FOptions)
        FOptions->SetMiscOptions(FOptions->MiscOptions() - TDTMiscOptions{toReadOnly});
    // Stops validation before the nodes are cleared, as DestroyWnd does.
    InterruptValidation();
    // Also when the window is already gone (the form went first): the editor is told.
    DoCancelEdit();
    FEditLink.Reset();
    if (FRoot)
        Clear();
    // Each list's change link is unregistered and its free notification removed, so a list that is
    // freed later does not call back into the tree.
    MoveImageLink(FImages, nullptr, FImageChangeLink.get());
    MoveImageLink(FStateImages, nullptr, FStateChangeLink.get());
    MoveImageLink(FCustomCheckImages, nullptr, FCustomCheckChangeLink.get());
    ReleaseThreadReference(this);
}

// This and the two hooks below return the base factories. AfterConstruction compares the options
// and header hooks with these exact values to decide whether to replace the objects.
TDTOptionsClass TBaseDataTree::GetOptionsClass()
{
    return &MakeDataTreeOptions<TCustomDataTreeOptions>;
}

TDTHeaderClass TBaseDataTree::GetHeaderClass()
{
    return &MakeDTHeader<TDTHeader>;
}

TDataTreeColumnClass TBaseDataTree::GetColumnClass()
{
    return &MakeDataTreeColumn<TDataTreeColumn>;
}

// --- internal states ---

void TBaseDataTree::DoStateChange(TDataTreeStates Enter, TDataTreeStates Leave)
{
    // The handler fires only when something really changes. Enter - Current is the states newly
    // entered, and Current * Leave is the states actually left. For example, with Current
    // {tsUpdating}, Enter {tsUpdating} and Leave {}, both are empty and no event fires.
    const TDataTreeStates Current = TreeStates();
    if (!((Enter - Current) + (Current * Leave)).Empty()) {
        // The caller's handler may free the tree.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Fire(OnStateChange, this, Enter, Leave);
        if (!Alive())
            return;
    }
    // Only this thread writes the states; the worker thread reads them.
    FStates.store(((TreeStates() + Enter) - Leave).Bits());
}

// Sets or clears one state without firing OnStateChange.
void TBaseDataTree::SetStateQuietly(TDataTreeState State, bool Value)
{
    TDataTreeStates States = TreeStates();
    if (Value)
        States.Include(State);
    else
        States.Exclude(State);
    FStates.store(States.Bits());
}

void TBaseDataTree::WMChangeState(TMessage& Message)
{
    const dtv::TWMChangeState Change{Message};
    TDataTreeStates Enter = StatesFromBits(Change.EnterBits());
    TDataTreeStates Leave = StatesFromBits(Change.LeaveBits());
    // A build that finished after the cache was invalidated again describes old nodes.
    if (Enter.Contains(tsUseCache) && FBuildGeneration.load() != FCacheGeneration.load()) {
        // Cache use is not entered, and tsValidationNeeded stays set, so the stale build is not
        // used and validation is still owed. For example, a build generation of 3 against a cache
        // generation of 4 takes this path.
        Enter.Exclude(tsUseCache);
        Leave.Exclude(tsValidationNeeded);
    }
    DoStateChange(Enter, Leave);
}

// --- update lock ---

void TBaseDataTree::BeginUpdate()
{
    if (!IsDestroying()) {
        // Only the outermost call reports usBegin and turns off redraw; nested calls report
        // usUpdate.
        if (FUpdateCount == 0) {
            DoUpdating(usBegin);
            SetUpdateState(true);
        } else {
            DoUpdating(usUpdate);
        }
    }
    // Counted even while destroying, so the decrement in EndUpdate stays balanced.
    ++FUpdateCount;
    // On nested calls tsUpdating is already set, so DoStateChange fires nothing.
    DoStateChange({tsUpdating});
}

void TBaseDataTree::EndUpdate()
{
    // Never goes below zero: an EndUpdate without a matching BeginUpdate leaves the count at 0.
    if (FUpdateCount > 0)
        --FUpdateCount;
    // While destroying, nothing is reported, not even usEnd.
    if (IsDestroying())
        return;
    // The batched work runs only when the outermost lock ends.
    if (FUpdateCount == 0 && HasState(tsUpdating)) {
        // Hidden-children flags flagged during the update are worked out once here, for all nodes,
        // instead of at each change.
        if (HasState(tsUpdateHiddenChildrenNeeded)) {
            DetermineHiddenChildrenFlagAllNodes();
            SetStateQuietly(tsUpdateHiddenChildrenNeeded, false);
        }
        // The state's, the structure's and the selection's reports, measuring the rows and the
        // sort's comparisons run the caller's code, which may free the tree: the update's end
        // goes no further then, and is not reported.
        const TLifeFlag::TWatch Alive = LifeWatch();
        DoStateChange({}, {tsUpdating});
        if (!Alive())
            return;
        // PackSelection and ValidateCache run after tsUpdating is left and before the scroll bars
        // and the delayed reports, which work on the packed selection and the checked cache.
        PackSelection();
        ValidateCache();
        if (HandleAllocated()) {
            UpdateScrollBars(true);
            if (!Alive())
                return;
        }
        // Structure and change reports held back while updating are delivered here, once, for the
        // last node recorded.
        if (HasState(tsStructureChangePending)) {
            DoStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
            if (!Alive())
                return;
        }
        if (HasState(tsChangePending)) {
            DoChange(FLastChangedNode);
            if (!Alive())
                return;
        }
        // With auto-sort on, the whole tree is sorted once by the header's sort column and
        // direction, not after each insert.
        if (FOptions->AutoOptions().Contains(toAutoSort)) {
            SortTree(FHeader->SortColumn(), FHeader->SortDirection());
            if (!Alive())
                return;
        }
        // Redraw is turned back on only after all the reports, and then one repaint follows.
        SetUpdateState(false);
        if (HandleAllocated())
            Invalidate();
    }
    // For example, after two nested BeginUpdate calls the first EndUpdate leaves a count of 1 and
    // reports usUpdate; the second reaches 0 and reports usEnd.
    DoUpdating(FUpdateCount == 0 ? usEnd : usUpdate);
}

void TBaseDataTree::DoUpdating(TDTUpdateState State)
{
    Fire(OnUpdating, this, State);
}

void TBaseDataTree::SetUpdateState(bool Updating)
{
    // WM_SETREDRAW FALSE stops the window from painting during the update. It is sent only when
    // the control is visible and has a window.
    if (Visible() && HandleAllocated())
        SendMessageA(Handle(), WM_SETREDRAW, Updating ? FALSE : TRUE, 0);
}

bool TBaseDataTree::IsReady() const
{
    // Ready only when a window exists and loading has finished.
    return !IsLoading() && HandleAllocated();
}

// --- settings ---

void TBaseDataTree::SetHeader(TDTHeader* Value)
{
    // Copies the given header's settings into the tree's own header; the caller keeps its object.
    FHeader->Assign(Value);
}

void TBaseDataTree::ReplaceHeader(TDTHeader* NewHeader)
{
    // Takes ownership of NewHeader, fills it from the current header, then frees the old one
    // through reset.
    NewHeader->Assign(FHeader.get());
    FHeader.reset(NewHeader);
}

void TBaseDataTree::SetTreeOptions(TCustomDataTreeOptions* Value)
{
    FOptions->Assign(Value);
}

void TBaseDataTree::SetColors(TDTColors* Value)
{
    FColors->Assign(Value);
}

void TBaseDataTree::SetScrollBarOptions(TScrollBarOptions* Value)
{
    FScrollBarOptions->Assign(Value);
}

void TBaseDataTree::SetBackground(TPicture* Value)
{
    FBackground->Assign(Value);
    Invalidate();
}

void TBaseDataTree::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    if (!IsLoading())
        Invalidate();
}

void TBaseDataTree::SetAnimationDuration(uint32_t Value)
{
    // A nonzero duration turns on toAnimatedToggle and 0 turns it off. For example, 200 includes
    // the option, and 0 removes it while keeping the value 0.
    FAnimationDuration = Value;
    TDTAnimationOptions Options = FOptions->AnimationOptions();
    if (Value != 0)
        Options.Include(toAnimatedToggle);
    else
        Options.Exclude(toAnimatedToggle);
    FOptions->SetAnimationOptions(Options);
}

void TBaseDataTree::SetBackgroundOffsetX(int Value)
{
    if (Value == FBackgroundOffsetX)
        return;
    FBackgroundOffsetX = Value;
    Invalidate();
}

void TBaseDataTree::SetBackgroundOffsetY(int Value)
{
    if (Value == FBackgroundOffsetY)
        return;
    FBackgroundOffsetY = Value;
    Invalidate();
}

void TBaseDataTree::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    // The border comes from CreateParams as a window style, so the window has to be made again.
    RecreateWnd();
}

void TBaseDataTree::SetButtonFillMode(TDTButtonFillMode Value)
{
    if (Value == FButtonFillMode)
        return;
    FButtonFillMode = Value;
    if (!IsLoading() && HandleAllocated())
        Invalidate();
}

void TBaseDataTree::SetButtonStyle(TDTButtonStyle Value)
{
    if (Value == FButtonStyle)
        return;
    FButtonStyle = Value;
    if (!IsLoading() && HandleAllocated())
        Invalidate();
}

void TBaseDataTree::SetCheckImageKind(TCheckImageKind Value)
{
    if (Value == FCheckImageKind)
        return;
    FCheckImageKind = Value;
    // Chooses the check image list for the new kind before the repaint.
    CheckImageKindChanged();
    if (HandleAllocated() && FUpdateCount == 0 && !IsLoading())
        Invalidate();
}

void TBaseDataTree::CheckImageKindChanged()
{
    // ckCustom uses FCustomCheckImages, which may be null; every other kind takes the shared list
    // for that kind.
    FCheckImages = FCheckImageKind == ckCustom ? FCustomCheckImages : dtv::CheckImageList(FCheckImageKind);
}

void TBaseDataTree::SetCustomCheckImages(TCustomImageList* Value)
{
    if (Value == FCustomCheckImages)
        return;
    // FCheckImages is cleared when it points at the outgoing custom list, so it never keeps that
    // list after it is unlinked. It is set again below only for ckCustom.
    if (FCheckImages == FCustomCheckImages && FCustomCheckImages)
        FCheckImages = nullptr;
    MoveImageLink(FCustomCheckImages, Value, FCustomCheckChangeLink.get());
    if (FCheckImageKind == ckCustom)
        FCheckImages = FCustomCheckImages;
    if (!IsLoading())
        Invalidate();
}

// Moves Field from its old list to Value. The change link and the free notification are taken off
// the old list and put on the new one, and either list may be null.
void TBaseDataTree::MoveImageLink(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link)
{
    if (Field) {
        Field->UnRegisterChanges(Link);
        Field->RemoveFreeNotification(this);
    }
    Field = Value;
    if (Field) {
        Field->RegisterChanges(Link);
        Field->FreeNotification(this);
    }
}

void TBaseDataTree::SetImages(TCustomImageList* Value)
{
    if (Value == FImages)
        return;
    MoveImageLink(FImages, Value, FImageChangeLink.get());
    if (!IsLoading())
        Invalidate();
}

void TBaseDataTree::SetStateImages(TCustomImageList* Value)
{
    if (Value == FStateImages)
        return;
    MoveImageLink(FStateImages, Value, FStateChangeLink.get());
    if (HandleAllocated() && !IsLoading())
        Invalidate();
}

void TBaseDataTree::ImagesChanged(TObject*)
{
    if (!IsDestroying())
        Invalidate();
}

void TBaseDataTree::SetIncrementalSearch(TDTIncrementalSearch Value)
{
    if (Value == FIncrementalSearch)
        return;
    FIncrementalSearch = Value;
    // Turning search off stops the search timer and forgets the typed text and the last match, so
    // the next search starts fresh.
    if (Value == isNone) {
        StopTimer(dtv::SearchTimer);
        FSearchBuffer.clear();
        FLastSearchNode = nullptr;
    }
}

void TBaseDataTree::SetIndent(uint32_t Value)
{
    if (Value == FIndent)
        return;
    FIndent = Value;
    // Inside an update, EndUpdate updates the scroll bars and repaints instead.
    if (!IsLoading() && FUpdateCount == 0 && HandleAllocated()) {
        // Measuring the rows asks the caller's handlers, which may free the tree.
        const TLifeFlag::TWatch Alive = LifeWatch();
        UpdateScrollBars(true);
        if (Alive())
            Invalidate();
    }
}

void TBaseDataTree::SetLineMode(TDTLineMode Value)
{
    if (Value == FLineMode)
        return;
    FLineMode = Value;
    if (HandleAllocated() && !IsLoading())
        Invalidate();
}

void TBaseDataTree::SetLineStyle(TDTLineStyle Value)
{
    if (Value == FLineStyle)
        return;
    FLineStyle = Value;
    if (!IsLoading() && HandleAllocated()) {
        // A custom pattern is asked for at every change of the style, not only at the next paint;
        // the caller's handler may free the tree.
        const TLifeFlag::TWatch Alive = LifeWatch();
        PrepareBitmaps(false, true);
        if (Alive())
            Invalidate();
    }
}

void TBaseDataTree::SetMargin(int Value)
{
    if (Value == FMargin)
        return;
    FMargin = Value;
    if (HandleAllocated() && !IsLoading())
        Invalidate();
}

void TBaseDataTree::SetNodeAlignment(TDTNodeAlignment Value)
{
    if (Value == FNodeAlignment)
        return;
    FNodeAlignment = Value;
    // The repaint is skipped only while the component is being read.
    if (HandleAllocated() && !ComponentState().Contains(csReading))
        Invalidate();
}

void TBaseDataTree::SetSelectionCurveRadius(uint32_t Value)
{
    if (Value == FSelectionCurveRadius)
        return;
    FSelectionCurveRadius = Value;
    if (HandleAllocated() && !IsLoading())
        Invalidate();
}

void TBaseDataTree::SetTextMargin(int Value)
{
    if (Value == FTextMargin)
        return;
    FTextMargin = Value;
    if (!IsLoading())
        Invalidate();
}

void TBaseDataTree::Assign(TPersistent* Source)
{
    auto* Tree = dynamic_cast<TBaseDataTree*>(Source);
    // A source that is not a tree, or a read-only target, goes to the inherited Assign instead.
    if (!Tree || FOptions->MiscOptions().Contains(toReadOnly)) {
        inherited::Assign(Source);
        return;
    }
    // Every property goes through its setter, so each repaint, window re-creation, scroll-bar
    // update or option side effect runs as if it had been set by hand.
    SetAlign(Tree->Align());
    SetAnchors(Tree->Anchors());
    SetAutoScrollDelay(Tree->AutoScrollDelay());
    SetAutoScrollInterval(Tree->AutoScrollInterval());
    SetAutoSize(Tree->AutoSize());
    SetBackground(Tree->Background());
    SetBevelEdges(Tree->BevelEdges());
    SetBevelInner(Tree->BevelInner());
    SetBevelKind(Tree->BevelKind());
    SetBevelOuter(Tree->BevelOuter());
    SetBevelWidth(Tree->BevelWidth());
    SetBiDiMode(Tree->BiDiMode());
    SetBorderStyle(Tree->BorderStyle());
    SetBorderWidth(Tree->BorderWidth());
    SetChangeDelay(Tree->ChangeDelay());
    SetCheckImageKind(Tree->CheckImageKind());
    SetColor(Tree->Color());
    SetColors(Tree->Colors());
    Constraints()->Assign(Tree->Constraints());
    SetCtl3D(Tree->Ctl3D());
    SetDefaultNodeHeight(Tree->DefaultNodeHeight());
    SetDefaultPasteMode(Tree->DefaultPasteMode());
    SetDragCursor(Tree->DragCursor());
    SetDragImageKind(Tree->DragImageKind());
    SetDragKind(Tree->DragKind());
    SetDragMode(Tree->DragMode());
    SetEnabled(Tree->Enabled());
    SetFont(Tree->Font());
    SetHeader(Tree->Header());
    SetHintAnimation(Tree->HintAnimation());
    SetHintMode(Tree->HintMode());
    SetHotCursor(Tree->HotCursor());
    SetImages(Tree->Images());
    SetImeMode(Tree->ImeMode());
    SetImeName(Tree->ImeName());
    SetIndent(Tree->Indent());
    SetMargin(Tree->Margin());
    SetNodeAlignment(Tree->NodeAlignment());
    SetNodeDataSize(Tree->NodeDataSize());
    SetTreeOptions(Tree->TreeOptions());
    SetParentBiDiMode(Tree->ParentBiDiMode());
    SetParentColor(Tree->ParentColor());
    SetParentCtl3D(Tree->ParentCtl3D());
    SetParentFont(Tree->ParentFont());
    SetParentShowHint(Tree->ParentShowHint());
    SetPopupMenu(Tree->PopupMenu());
    SetRootNodeCount(Tree->RootNodeCount());
    SetScrollBarOptions(Tree->ScrollBarOptions());
    SetShowHint(Tree->ShowHint());
    SetStateImages(Tree->StateImages());
    SetTabOrder(Tree->TabOrder());
    SetTabStop(Tree->TabStop());
    SetVisible(Tree->Visible());
    SetSelectionCurveRadius(Tree->SelectionCurveRadius());
    SetSelectionBlendFactor(Tree->SelectionBlendFactor());
}

void TBaseDataTree::ReadLegacyOptions(TStream* Stream)
{
    // Without a set value in the stream, the options are left unchanged.
    const std::optional<std::vector<std::string>> Names = ReadSetValue(Stream);
    if (!Names)
        return;
    TDTPaintOptions Paint;
    TDTAnimationOptions Animation;
    TDTAutoOptions Auto;
    TDTSelectionOptions Selection;
    TDTMiscOptions Misc;
    // Names not in the table are skipped. For example, {"voShowRoot", "voMultiSelect"} gives Paint
    // {toShowRoot} and Selection {toMultiSelect}, and every other set stays empty.
    for (const std::string& Name : *Names) {
        const auto* Found = std::find_if(std::begin(LegacyOptions), std::end(LegacyOptions),
                                         [&](const TLegacyOption& Option) { return Name == Option.Name; });
        if (Found == std::end(LegacyOptions))
            continue;
        switch (Found->Set) {
        case osPaint: Paint.Include(static_cast<TDTPaintOption>(Found->Option)); break;
        case osAnimation: Animation.Include(static_cast<TDTAnimationOption>(Found->Option)); break;
        case osAuto: Auto.Include(static_cast<TDTAutoOption>(Found->Option)); break;
        case osSelection: Selection.Include(static_cast<TDTSelectionOption>(Found->Option)); break;
        case osMisc: Misc.Include(static_cast<TDTMiscOption>(Found->Option)); break;
        }
    }
    // All five sets are replaced outright, so any option not named in the stream ends up cleared.
    FOptions->SetPaintOptions(Paint);
    FOptions->SetAnimationOptions(Animation);
    FOptions->SetAutoOptions(Auto);
    FOptions->SetSelectionOptions(Selection);
    FOptions->SetMiscOptions(Misc);
}

bool TBaseDataTree::ExecuteAction(TBasicAction* Action)
{
    if (inherited::ExecuteAction(Action))
        return true;
    const bool ReadOnly = FOptions->MiscOptions().Contains(toReadOnly);
    // Select-all and copy work even on a read-only tree. Cut, paste and delete are refused there,
    // and returning false leaves the action unhandled.
    if (Is<TEditSelectAll>(Action))
        SelectAll(false);
    else if (Is<TEditCopy>(Action))
        CopyToClipboard();
    else if (ReadOnly)
        return false;
    else if (Is<TEditCut>(Action))
        CutToClipboard();
    else if (Is<TEditPaste>(Action))
        PasteFromClipboard();
    else if (Is<TEditDelete>(Action))
        DeleteSelectedNodes();
    else
        return false;
    return true;
}

bool TBaseDataTree::UpdateAction(TBasicAction* Action)
{
    if (inherited::UpdateAction(Action))
        return true;
    auto* Edit = dynamic_cast<TEditAction*>(Action);
    // Only edit actions are handled here, and only while the tree has focus.
    if (!Edit || !Focused())
        return false;
    const bool Selected = FSelectionCount > 0;
    // Cut and copy need at least one selected node and at least one clipboard format. Paste needs
    // only a tree that can be changed, and select-all needs multi-select and at least one visible
    // node.
    const bool Formats = FClipboardFormats->Count() > 0;
    // A read-only tree takes no cut, paste or delete, so they show disabled.
    const bool Changeable = !FOptions->MiscOptions().Contains(toReadOnly);
    if (Is<TEditCut>(Action))
        Edit->SetEnabled(Selected && Formats && Changeable);
    else if (Is<TEditCopy>(Action))
        Edit->SetEnabled(Selected && Formats);
    else if (Is<TEditPaste>(Action))
        Edit->SetEnabled(Changeable);
    else if (Is<TEditDelete>(Action))
        Edit->SetEnabled(Selected && Changeable);
    else if (Is<TEditSelectAll>(Action))
        Edit->SetEnabled(FOptions->SelectionOptions().Contains(toMultiSelect) && VisibleCount() > 0);
    else
        return false;
    return true;
}

void TBaseDataTree::Loaded()
{
    inherited::Loaded();
    const uint32_t Count = FRoot->ChildCount;
    // A root count read from the stream was stored in ChildCount without making any nodes. It is
    // reset to 0 here so that SetChildCount makes them. For example, a count of 5 becomes 0 and
    // then SetChildCount(root, 5), under an update lock with read-only lifted.
    if (HasState(tsNeedRootCountUpdate) && Count > 0) {
        DoStateChange({}, {tsNeedRootCountUpdate});
        const bool ReadOnly = FOptions->MiscOptions().Contains(toReadOnly);
        FOptions->SetMiscOptions(FOptions->MiscOptions() - TDTMiscOptions{toReadOnly});
        FRoot->ChildCount = 0;
        BeginUpdate();
        // EndUpdate also runs when SetChildCount throws, so the update count stays balanced.
        try {
            SetChildCount(FRoot, Count);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        if (ReadOnly)
            FOptions->SetMiscOptions(FOptions->MiscOptions() + TDTMiscOptions{toReadOnly});
    }
    FHeader->Loaded();
    // A window made while loading registered the drop target and took the themed state with
    // the options as they were then.
    UpdateOLEDropTarget();
    // A change in the themed state repaints the client area and the frame.
    if (HandleAllocated() && UpdateThemedState())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_VALIDATE | RDW_FRAME);
}

bool TBaseDataTree::UpdateThemedState()
{
    // Themes are used only when the theme services are on and toThemeAware is set. The method
    // returns true only when this flips the state.
    const bool Themed = dtv::ThemeServicesEnabled() && FOptions->PaintOptions().Contains(toThemeAware);
    if (Themed == HasState(tsUseThemes))
        return false;
    if (Themed)
        DoStateChange({tsUseThemes});
    else
        DoStateChange({}, {tsUseThemes});
    return true;
}

void TBaseDataTree::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove) {
        // A freed image list is dropped so the tree never paints with it.
        if (AComponent == FImages) {
            FImages = nullptr;
            if (!IsDestroying())
                Invalidate();
        }
        if (AComponent == FStateImages) {
            FStateImages = nullptr;
            if (!IsDestroying())
                Invalidate();
        }
        // When the custom check list is freed, the kind falls back to ckLightCheck and the shared
        // list is chosen again.
        if (AComponent == FCustomCheckImages) {
            FCustomCheckImages = nullptr;
            FCheckImageKind = ckLightCheck;
            CheckImageKindChanged();
            if (!IsDestroying())
                Invalidate();
        }
        // Checked because the destructor resets FHeader before the component's own teardown ends.
        if (FHeader)
            FHeader->Notification(AComponent, Operation);
    }
    inherited::Notification(AComponent, Operation);
}

// --- window ---

void TBaseDataTree::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // The scroll bars come from the scroll-bar options, which the constructor makes first.
    switch (FScrollBarOptions->ScrollBars()) {
    case ssHorizontal:
        Params.Style |= WS_HSCROLL;
        break;
    case ssVertical:
        Params.Style |= WS_VSCROLL;
        break;
    case ssBoth:
        Params.Style |= WS_HSCROLL | WS_VSCROLL;
        break;
    case ssNone:
        break;
    }
    // FOptions is checked because it may not exist yet when the constructor's geometry asks for
    // the style. Whole-window redraw on resize is set only with toFullRepaintOnResize and is
    // otherwise removed.
    if (FOptions && FOptions->MiscOptions().Contains(toFullRepaintOnResize))
        Params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
    else
        Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
    // Both borders are cleared first. A single border then uses the sunken client edge when Ctl3D
    // is on, and the flat WS_BORDER when it is off.
    Params.Style &= ~static_cast<uint32_t>(WS_BORDER);
    Params.ExStyle &= ~static_cast<uint32_t>(WS_EX_CLIENTEDGE);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    if (UseRightToLeftScrollBar())
        Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
}

void TBaseDataTree::CreateWnd()
{
    // The state's reports, the columns' resize, the scroll bars' update and the offset's
    // scroll run the caller's handlers, which may free the tree.
    const TLifeFlag::TWatch Alive = LifeWatch();
    DoStateChange({tsWindowCreating});
    EndMakingIfFreed(Alive);
    inherited::CreateWnd();
    DoStateChange({}, {tsWindowCreating});
    EndMakingIfFreed(Alive);
    // The handle is stored atomically so it can be read without calling Handle().
    FStateWindow.store(Handle());
    UpdateThemedState();
    if (FHeader->Options().Contains(hoAutoResize)) {
        FHeader->Columns()->AdjustAutoSize(InvalidColumn, true);
        EndMakingIfFreed(Alive);
    }
    UpdateOLEDropTarget();
    UpdateScrollBars(true);
    EndMakingIfFreed(Alive);
    // An offset set while there was no window is applied once. exchange empties it, so a window
    // made later does not apply it again.
    if (const std::optional<TPoint> Given = std::exchange(FOffsetGivenWithoutWindow, std::nullopt)) {
        DoSetOffsetXY(*Given, DefaultScrollUpdateFlags);
        EndMakingIfFreed(Alive);
    }
    ComputeHeaderRect();
    // A delayed notification whose timer went with the old window is still owed.
    if (FUpdateCount == 0) {
        if (HasState(tsChangePending))
            StartChangeTimer(dtv::ChangeTimer);
        if (HasState(tsStructureChangePending))
            StartChangeTimer(dtv::StructureChangeTimer);
    }
}

void TBaseDataTree::DestroyWnd()
{
    // Stops validation and the delayed-report timers and clears the stored handle before the
    // window goes; CreateWnd restarts any report still pending.
    InterruptValidation();
    StopTimer(dtv::ChangeTimer);
    StopTimer(dtv::StructureChangeTimer);
    FStateWindow.store(nullptr);
    inherited::DestroyWnd();
}

void TBaseDataTree::StopTimer(UINT_PTR ID)
{
    // Timers belong to the window, so without one there is nothing to kill.
    if (HandleAllocated())
        KillTimer(Handle(), ID);
}

void TBaseDataTree::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case dtv::WM_CHANGESTATE: WMChangeState(Message); break;
    case WM_TIMER: WMTimer(Message); break;
    case WM_PAINT: WMPaint(Message); break;
    case WM_PRINTCLIENT: WMPrintClient(Message); break;
    case WM_PRINT: WMPrint(Message); break;
    case WM_ERASEBKGND: TWMEraseBkgnd{Message}.SetResult(1); break;  // painting covers every pixel
    case WM_NCPAINT: WMNCPaint(Message); break;
    case WM_NCCALCSIZE: WMNCCalcSize(Message); break;
    case WM_NCHITTEST: WMNCHitTest(Message); break;
    case WM_NCDESTROY: WMNCDestroy(Message); break;
    case WM_HSCROLL: WMHScroll(Message); break;
    case WM_VSCROLL: WMVScroll(Message); break;
    case WM_SIZE: WMSize(Message); break;
    case CM_MOUSEWHEEL: CMMouseWheel(Message); break;
    case WM_ENABLE: WMEnable(Message); break;
    case WM_THEMECHANGED: WMThemeChanged(Message); break;
    case WM_SYSCOLORCHANGE:
    case CM_SYSCOLORCHANGE: SysColorChanged(Message); break;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED: CMColorOrFontChanged(Message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
    case TVM_GETNEXTITEM: TVMGetNextItem(Message); break;
    case TVM_GETITEMRECT: TVMGetItemRect(Message); break;
    case TVM_GETITEMA: TVMGetItem(Message); break;
    case dtv::TreeProbeMessage: Message.Result = 1; break;
    case WM_COPY: CopyToClipboard(); break;
    case WM_CUT: CutToClipboard(); break;
    case WM_PASTE: PasteFromClipboard(); break;
    case CM_HINTSHOW: CMHintShow(Message); break;
    case CM_HINTSHOWPAUSE: CMHintShowPause(Message); break;
    // keyboard, mouse and drag and drop
    case WM_KEYDOWN: WMKeyDown(Message); break;
    case WM_KEYUP: WMKeyUp(Message); break;
    case WM_CHAR: WMChar(Message); break;
    case WM_GETDLGCODE: WMGetDlgCode(Message); break;
    case WM_SETFOCUS: WMSetFocus(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case WM_LBUTTONDOWN: WMLButtonDown(Message); break;
    case WM_LBUTTONUP: WMLButtonUp(Message); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); break;
    case WM_RBUTTONDOWN: WMRButtonDown(Message); break;
    case WM_RBUTTONUP: WMRButtonUp(Message); break;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(Message); break;
    case WM_MBUTTONDOWN: WMMButtonDown(Message); break;
    case WM_MBUTTONUP: WMMButtonUp(Message); break;
    case WM_MBUTTONDBLCLK: WMMButtonDblClk(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_CANCELMODE: WMCancelMode(Message); break;
    case WM_CAPTURECHANGED: WMCaptureChanged(Message); break;
    case CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case CM_DRAG: CMDrag(Message); break;
    case WM_DESTROY: WMDestroy(Message); break;
    // Any message not listed here goes to the inherited dispatch.
    default: inherited::Dispatch(Message);
    }
}

void TBaseDataTree::WMTimer(TMessage& Message)
{
    // Each tree timer ID runs its own work; an ID the tree does not know goes to the inherited
    // dispatch.
    switch (Message.WParam) {
    case dtv::EditTimer: EditTimerFired(); break;
    case dtv::ScrollTimer:
        ScrollTimerFired();
        break;
    case dtv::ChangeTimer:
        DoChange(FLastChangedNode);
        break;
    case dtv::StructureChangeTimer:
        DoStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
        break;
    case dtv::ExpandTimer:
        ExpandDropTarget();
        break;
    case dtv::SearchTimer:
        SearchTimerFired();
        break;
    default:
        inherited::Dispatch(Message);
    }
}

void TBaseDataTree::ChangeScale(int M, int D)
{
    inherited::ChangeScale(M, D);
    // Nothing changes when the scale is unchanged (M == D) or toAutoChangeScale is off. During
    // loading it runs only when tsNeedScale is set.
    if (M == D || !FOptions->AutoOptions().Contains(toAutoChangeScale))
        return;
    if (IsLoading() && !HasState(tsNeedScale))
        return;
    // MulDiv multiplies and then divides with rounding. For example, a height of 18 with M 144 and
    // D 96 gives 27.
    SetDefaultNodeHeight(static_cast<uint32_t>(MulDiv(static_cast<int>(FDefaultNodeHeight), M, D)));
    FHeader->ChangeScale(M, D);
}

// --- header notifications ---

void TBaseDataTree::DoHeaderClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // This and the header forwarders below fire the caller's events with the header, not the tree,
    // as the sender.
    Fire(OnHeaderClick, FHeader.get(), Column, Button, Shift, X, Y);
}

void TBaseDataTree::DoHeaderDblClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Fire(OnHeaderDblClick, FHeader.get(), Column, Button, Shift, X, Y);
}

void TBaseDataTree::DoHeaderMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Fire(OnHeaderMouseDown, FHeader.get(), Button, Shift, X, Y);
}

void TBaseDataTree::DoHeaderMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    Fire(OnHeaderMouseUp, FHeader.get(), Button, Shift, X, Y);
}

void TBaseDataTree::DoHeaderMouseMove(TShiftState Shift, int X, int Y)
{
    Fire(OnHeaderMouseMove, FHeader.get(), Shift, X, Y);
}

bool TBaseDataTree::DoHeaderDragging(TColumnIndex Column)
{
    // Dragging is allowed unless a handler sets Allowed to false, so with no handler it is always
    // allowed.
    bool Allowed = true;
    Fire(OnHeaderDragging, FHeader.get(), Column, Allowed);
    return Allowed;
}

void TBaseDataTree::DoHeaderDragged(TColumnIndex Column, int OldPosition)
{
    Fire(OnHeaderDragged, FHeader.get(), Column, OldPosition);
}

void TBaseDataTree::DoHeaderDraggedOut(TColumnIndex Column, TPoint DropPosition)
{
    Fire(OnHeaderDraggedOut, FHeader.get(), Column, DropPosition);
}

void TBaseDataTree::DoGetHeaderCursor(HCURSOR& Cursor)
{
    Fire(OnGetHeaderCursor, FHeader.get(), Cursor);
}

void TBaseDataTree::DoColumnResize(TColumnIndex Column)
{
    if (IsLoading() || !HandleAllocated())
        return;
    // A width change rewraps multiline rows, so their measured heights are forgotten and measured
    // again.
    for (PDataNode Node = GetFirstInitialized(); Node; Node = GetNextInitialized(Node))
        if (Node->States.Contains(nsMultiline))
            Node->States.Exclude(nsHeightMeasured);
    // The bar's update measures the rows and reports the scroll, the paint while tracking
    // draws them, and OnColumnResize is the caller's: each may free the tree (the caller
    // asks its own watch).
    const TLifeFlag::TWatch Alive = LifeWatch();
    UpdateHorizontalScrollBar(true);
    if (!Alive())
        return;
    TRect R = ClientRect();
    // Without auto-spanning, and for a valid column, only the part from the column's left edge to
    // the right of the client area is invalidated; otherwise the whole client area is.
    if (!FOptions->AutoOptions().Contains(toAutoSpanColumns) && FHeader->Columns()->IsValidColumn(Column)) {
        int Right = 0;
        GetCellBounds(nullptr, Column, R.Left, Right);
    }
    InvalidateRect(Handle(), reinterpret_cast<const RECT*>(&R), FALSE);
    FHeader->Invalidate(FHeader->Columns()->Items(Column));
    // While the user drags a column edge, the window is painted at once so the rows follow the
    // header.
    if (FHeader->States().Contains(hsTracking)) {
        UpdateWindow(Handle());
        if (!Alive())
            return;
    }
    Fire(OnColumnResize, FHeader.get(), Column);
    // After the caller's handler, the editor's bounds follow the resized column.
    if (Alive())
        UpdateEditBounds();
}

void TBaseDataTree::MainColumnChanged()
{
    // An edit in progress is cancelled instead of being carried over to the new main column.
    DoCancelEdit();
}
