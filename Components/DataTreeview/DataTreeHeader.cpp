/*
 * Implements the tree's column header: its properties, saving and loading to a stream, and its
 * mouse handling, all of which operate on the owning tree and its column collection. The tree
 * hands window messages to HandleMessage, which dispatches them. A left press in the header arms
 * either a resize (hsTrackPending, on a splitter) or a column drag (hsDragPending); a later move
 * promotes it to hsTracking or hsDragging, and a release or cancel clears all four mouse states.
 * Setters repaint or recalculate only when the tree is not loading and has a window. Wherever user
 * handlers may free the tree, a LifeWatch is checked and the method returns at once.
 */
#include "Components/DataTreeview/DataTreeHeader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeDragManager.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeaderStream.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/core/Numbers.h"

namespace {

// The pending and running states of a resize or column drag, always tested and cleared as one set.
constexpr THeaderStates MouseStates{hsDragging, hsDragPending, hsTracking, hsTrackPending};

// Returns the point in whatever coordinates the message uses: screen coordinates for non-client
// messages, client coordinates for WM_MOUSEMOVE and WM_LBUTTONUP.
TPoint MessagePoint(const TMessage& Message)
{
    return LParamToPoint(Message.LParam);
}
}

TDTHeader::TDTHeader(TBaseDataTree* AOwner)
    : FTree(AOwner), FFont(New<TFont>()), FImageChangeLink(New<TChangeLink>()), FDragImage(New<TDTDragImage>(AOwner))
{
    // Any font change repaints the whole header strip.
    FFont->OnChange = [this](TObject*) { Invalidate(nullptr); };
    FImageChangeLink->OnChange = [this](TObject* Sender) { ImagesChanged(Sender); };
    // A dragged button shows evenly translucent and a little darker than the strip.
    FDragImage->SetFade(false);
    FDragImage->SetPostBlendBias(0);
    FDragImage->SetPreBlendBias(-50);
    FDragImage->SetTransparency(140);
}

// Unregisters the change link so the image list no longer notifies this header after it is gone.
TDTHeader::~TDTHeader()
{
    if (FImages)
        FImages->UnRegisterChanges(FImageChangeLink.get());
    if (FColumns)
        FColumns->Clear();
    FColumns.reset();
}

// Columns exist only from here on; until then FColumns is null, which MainColumn and the
// destructor allow for.
void TDTHeader::AfterConstruction()
{
    inherited::AfterConstruction();
    FColumns.reset(GetColumnsClass()(this));
}

TDataTreeColumnsClass TDTHeader::GetColumnsClass()
{
    return MakeDataTreeColumns<TDataTreeColumns>;
}

bool TDTHeader::Loading() const
{
    return FTree->IsLoading();
}

void TDTHeader::ImagesChanged(TObject*)
{
    // Image changes that arrive while the tree is being destroyed are not repainted.
    if (!FTree->IsDestroying())
        Invalidate(nullptr);
}

void TDTHeader::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TDTHeader*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // The auto-size column follows the columns: taking them over clears it.
    SetBackground(Other->FBackground);
    SetColumns(Other->Columns());
    SetAutoSizeIndex(Other->FAutoSizeIndex);
    // SetFont clears FParentFont; the SetParentFont below restores the source's value and reloads
    // the tree's font when that value is true.
    SetFont(Other->Font());
    SetHeight(Other->FHeight);
    SetImages(Other->FImages);
    // Runs after SetColumns, so the clamp uses the new column count.
    SetMainColumn(Other->MainColumn());
    SetOptions(Other->FOptions);
    SetParentFont(Other->FParentFont);
    // Through the setter, so that a header taken over from another tree hears of the menu's end too.
    SetPopupMenu(Other->FPopupMenu);
    SetSortColumn(Other->FSortColumn);
    SetSortDirection(Other->FSortDirection);
    SetStyle(Other->FStyle);
}

void TDTHeader::SetColumns(TDataTreeColumns* Value)
{
    FColumns->Assign(Value);
}

void TDTHeader::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    if (!Loading())
        RecalculateHeader();
}

void TDTHeader::SetFont(TFont* Value)
{
    FFont->Assign(Value);
    // An explicit font stops the header from following the tree's font.
    FParentFont = false;
}

void TDTHeader::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    if (FParentFont)
        FFont->Assign(FTree->Font());
}

void TDTHeader::SetOptions(TDTHeaderOptions Value)
{
    const TDTHeaderOptions Old = FOptions;
    FOptions = Value;
    // Only a toggle of hoAutoResize resizes the columns; other option changes just repaint.
    const bool AutoResizeChanged = Old.Contains(hoAutoResize) != Value.Contains(hoAutoResize);
    if (AutoResizeChanged && FColumns->Count() > 0) {
        // The column's resize and the scroll are reported to the caller's handlers, which may
        // free the tree, this header with it.
        const TLifeFlag::TWatch TreeAlive = FTree->LifeWatch();
        FColumns->AdjustAutoSize(InvalidColumn);
        if (!TreeAlive())
            return;
        if (FTree->HandleAllocated()) {
            FTree->UpdateHorizontalScrollBar(false);
            if (!TreeAlive())
                return;
            if (Value.Contains(hoAutoResize))
                FTree->Invalidate();
        }
    }
    // Repainting and recalculation need the tree's window and are skipped while loading.
    if (Loading() || !FTree->HandleAllocated())
        return;
    // Showing or hiding the header changes the header rect and the window frame.
    if (Old.Contains(hoVisible) != Value.Contains(hoVisible))
        RecalculateHeader();
    Invalidate(nullptr);
    FTree->Invalidate();
}

void TDTHeader::SetStyle(TDTHeaderStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    if (!Loading())
        Invalidate(nullptr);
}

void TDTHeader::SetBackground(TColor Value)
{
    if (Value == FBackground)
        return;
    FBackground = Value;
    Invalidate(nullptr);
}

void TDTHeader::SetAutoSizeIndex(TColumnIndex Value)
{
    if (Value == FAutoSizeIndex)
        return;
    FAutoSizeIndex = Value;
    if (FOptions.Contains(hoAutoResize))
        FColumns->AdjustAutoSize(InvalidColumn);
}

void TDTHeader::SetPopupMenu(TPopupMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    // Without an AsComponent hook, menus are neither watched nor unwatched, so no notification
    // clears FPopupMenu.
    auto AsComponent = PopupMenuSupport().AsComponent;
    if (FPopupMenu && AsComponent)
        AsComponent(FPopupMenu)->RemoveFreeNotification(FTree);
    FPopupMenu = Value;
    // The tree hears of the menu's end and has the header drop it.
    if (FPopupMenu && AsComponent)
        AsComponent(FPopupMenu)->FreeNotification(FTree);
}

TColumnIndex TDTHeader::MainColumn() const
{
    // Answers NoColumn when there are no columns yet, while FMainColumn itself keeps its stored
    // value.
    return FColumns && FColumns->Count() > 0 ? FMainColumn : NoColumn;
}

void TDTHeader::SetMainColumn(TColumnIndex Value)
{
    // While loading, the value is stored unclamped; Loaded clamps it later.
    if (Loading()) {
        FMainColumn = Value;
        return;
    }
    // With 3 columns, 5 becomes 2 and -4 becomes 0; NoColumn results only when there are no
    // columns.
    Value = FColumns->Count() == 0 ? NoColumn : std::clamp(Value, 0, FColumns->Count() - 1);
    if (Value == FMainColumn)
        return;
    FMainColumn = Value;
    FTree->MainColumnChanged();
    // Without extended focus, the focused column follows the main column.
    if (!FTree->TreeOptions()->SelectionOptions().Contains(toExtendedFocus))
        FTree->SetFocusedColumn(FMainColumn);
    FTree->Invalidate();
}

void TDTHeader::SetImages(TCustomImageList* Value)
{
    if (Value == FImages)
        return;
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(FTree);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FImages->FreeNotification(FTree);
    }
    if (!Loading())
        Invalidate(nullptr);
}

void TDTHeader::SortIfAutomatic()
{
    // Sorts only when automatic sorting is on and no update is in progress.
    if (FTree->TreeOptions()->AutoOptions().Contains(toAutoSort) && FTree->UpdateCount() == 0)
        FTree->SortTree(FSortColumn, FSortDirection, true);
}

void TDTHeader::SetSortColumn(TColumnIndex Value)
{
    if (Loading()) {
        FSortColumn = Value;
        return;
    }
    // Keeps Value between NoColumn and the last column index; the max stops the upper bound from
    // falling below NoColumn when there are no columns.
    Value = std::clamp(Value, NoColumn, std::max(NoColumn, FColumns->Count() - 1));
    if (Value == FSortColumn)
        return;
    // Both the old and the new sort column buttons repaint to move the sort mark.
    FColumns->InvalidateButton(FSortColumn);
    FSortColumn = Value;
    FColumns->InvalidateButton(FSortColumn);
    SortIfAutomatic();
}

void TDTHeader::SetSortDirection(TSortDirection Value)
{
    if (Value == FSortDirection)
        return;
    FSortDirection = Value;
    Invalidate(nullptr);
    SortIfAutomatic();
}

void TDTHeader::ChangeScale(int M, int D)
{
    // Only the font is scaled; MulDiv rounds, so size 8 with M 120 and D 96 becomes 10. The height
    // is left unchanged.
    FFont->SetSize(MulDiv(FFont->Size(), M, D));
}

bool TDTHeader::InHeader(TPoint P)
{
    if (!FTree->HandleAllocated())
        return false;
    // The header rect sits in coordinates offset from the client area by ClientOffset, so the
    // client point is shifted into them first.
    const TPoint Offset = ClientOffset(FTree);
    return PtInRect(FTree->HeaderRect(), TPoint{P.X + Offset.X, P.Y + Offset.Y});
}

// Walks the visible columns from right to left, starting at the right edge of the last column. An
// edge X is hit when P.X lies strictly between X-3 and X+5; an edge at 200 catches 198 to 204. The
// first edge hit decides: a non-resizable column ends the search with false. On a hit,
// FLeftTrackPos becomes that column's left edge, so a resize sets the width to the mouse X minus
// it.
bool TDTHeader::DetermineSplitterIndex(TPoint P)
{
    FColumns->FTrackIndex = NoColumn;
    if (FColumns->Count() == 0)
        return false;
    int X = FTree->OffsetX() + FColumns->TotalWidth();
    const auto& Positions = FColumns->FPositionToIndex;
    for (auto It = Positions.rbegin(); It != Positions.rend(); ++It) {
        TDataTreeColumn* Column = FColumns->FItems[*It];
        if (!Column->FOptions.Contains(coVisible))
            continue;
        if (X - 3 < P.X && P.X < X + 5) {
            if (!Column->FOptions.Contains(coResizable))
                return false;
            FColumns->FTrackIndex = *It;
            FLeftTrackPos = X - Column->FWidth;
            return true;
        }
        X -= Column->FWidth;
    }
    return false;
}

void TDTHeader::RecalculateHeader()
{
    if (!FTree->HandleAllocated())
        return;
    FTree->ComputeHeaderRect();
    // SWP_FRAMECHANGED makes the window recompute its frame with the new header rect; the other
    // flags keep its position, size and z-order.
    SetWindowPos(FTree->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
}

void TDTHeader::Invalidate(TDataTreeColumn* Column, bool ExpandToBorder)
{
    if (!FOptions.Contains(hoVisible) || !FTree->HandleAllocated())
        return;
    const TRect Header = FTree->HeaderRect();
    TRect R = Header;
    if (Column) {
        // A column rect is in unscrolled header coordinates, so the horizontal offset is added;
        // ExpandToBorder stretches it to the header's right edge.
        R = Column->GetRect();
        OffsetRect(R, FTree->OffsetX(), 0);
        if (ExpandToBorder)
            R.Right = Header.Right;
    }
    const TPoint Offset = ClientOffset(FTree);
    // Converted back to client coordinates for RedrawWindow, and RDW_FRAME reaches the non-client
    // area.
    OffsetRect(R, -Offset.X, -Offset.Y);
    const RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    RedrawWindow(FTree->Handle(), &Area, nullptr,
                 RDW_INVALIDATE | RDW_VALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN | RDW_FRAME);
}

// Shares the header's change in width equally among auto-spring columns and keeps each column's
// leftover fraction in FSpringRest. For example, going from 300 to 310 wide with 3 springs at rest
// 0 gives Part 3.33: each column gains 3 and keeps 0.33, so the next +10 yields 3.67 and again 3.
// A part below 1 changes nothing and only accumulates. The first call, while FLastWidth is 0, only
// records the width.
void TDTHeader::UpdateSpringColumns()
{
    const int Width = FTree->HeaderRect().Width();
    if (FOptions.Contains(hoAutoSpring) && FLastWidth != 0) {
        const double Difference = double(Width) - FLastWidth;
        const int Sign = Difference >= 0 ? 1 : -1;
        int Springs = 0;
        for (TDataTreeColumn* Column : FColumns->FItems)
            if (Column->FOptions.Contains(coAutoSpring))
                ++Springs;
        if (Difference != 0 && Springs > 0) {
            const double Part = std::fabs(Difference) / Springs;
            double Rest = std::fabs(Difference);
            // Each resize is reported to the caller's handlers, which may free the tree, this
            // header with it (the caller asks its own watch).
            const TLifeFlag::TWatch TreeAlive = FTree->LifeWatch();
            for (TDataTreeColumn* Column : FColumns->FItems) {
                if (!Column->FOptions.Contains(coAutoSpring))
                    continue;
                const double Value = Column->FSpringRest + Part;
                // A shrinking header subtracts the whole part, because Sign is -1.
                if (Value >= 1)
                    Column->SetWidth(Column->FWidth + Sign * static_cast<int>(Trunc(Value)));
                if (!TreeAlive())
                    return;
                Column->FSpringRest = static_cast<float>(Value - std::trunc(Value));
                Rest -= Part;
                if (Rest < 0)
                    break;
            }
        }
    }
    FLastWidth = Width;
}

void TDTHeader::Loaded()
{
    // With no columns, the two clamps below leave FMainColumn at -1: first raised to 0, then
    // lowered to Count-1.
    FColumns->FixPositions();
    if (FMainColumn < 0)
        FMainColumn = 0;
    if (FMainColumn > FColumns->Count() - 1)
        FMainColumn = FColumns->Count() - 1;
}

void TDTHeader::ParentFontChanged()
{
    if (FParentFont)
        FFont->Assign(FTree->Font());
}

void TDTHeader::Notification(TComponent* AComponent, TOperation Operation)
{
    // Only removals of components matter; the header drops any reference to the removed component.
    if (Operation != opRemove || !AComponent)
        return;
    if (AComponent == FImages)
        SetImages(nullptr);
    auto AsComponent = PopupMenuSupport().AsComponent;
    if (FPopupMenu && AsComponent && AsComponent(FPopupMenu) == AComponent)
        FPopupMenu = nullptr;
}

// --- header stream ---

void TDTHeader::SaveToStream(TStream* Stream)
{
    // Layout: marker, version, columns, then the header fields in the order LoadFromStream reads
    // them. Options keep only their low 16 bits and font styles their low 8 bits.
    headerstream::WriteInt(Stream, headerstream::Marker);
    headerstream::WriteInt(Stream, headerstream::Version);
    FColumns->SaveToStream(Stream);
    headerstream::WriteInt(Stream, FAutoSizeIndex);
    headerstream::WriteInt(Stream, FBackground);
    headerstream::WriteInt(Stream, FHeight);
    headerstream::WriteInt(Stream, static_cast<int32_t>(FOptions.Bits() & 0xFFFF));
    headerstream::WriteInt(Stream, FStyle);
    headerstream::WriteInt(Stream, FFont->Color());
    headerstream::WriteInt(Stream, FFont->Height());
    const std::string& Name = FFont->Name();
    // The font name is written as a length followed by its raw bytes, with no terminator.
    headerstream::WriteInt(Stream, static_cast<int32_t>(Name.size()));
    Stream->WriteBuffer(Name.data(), static_cast<int32_t>(Name.size()));
    headerstream::WriteInt(Stream, FFont->Pitch());
    headerstream::WriteInt(Stream, static_cast<int32_t>(FFont->Style().Bits() & 0xFF));
    // Through MainColumn(), so a header without columns writes NoColumn.
    headerstream::WriteInt(Stream, MainColumn());
    headerstream::WriteInt(Stream, FSortColumn);
    headerstream::WriteInt(Stream, FSortDirection);
}

void TDTHeader::LoadFromStream(TStream* Stream)
{
    // The column reads see no header options; the real ones come back before the read
    // options are applied, so that their reactions see the actual difference. A failed
    // read gives the header its options back.
    const TDTHeaderOptions Saved = FOptions;
    bool OptionsApplied = false;
    FStates.Include(hsLoading);
    FOptions = {};
    try {
        int32_t Version = headerstream::ReadInt(Stream);
        // A negative first value is taken as the marker and the version follows it. Otherwise the
        // stream has no marker: the value belongs to the column data, so the read goes back 4
        // bytes and the version becomes -1.
        if (Version < 0) {
            Version = headerstream::ReadInt(Stream);
        } else {
            Stream->Seek(-4, soCurrent);
            Version = -1;
        }
        FColumns->LoadFromStream(Stream, Version);
        SetAutoSizeIndex(headerstream::ReadInt(Stream));
        SetBackground(headerstream::ReadInt(Stream));
        SetHeight(headerstream::ReadInt(Stream));
        const int32_t Options = headerstream::ReadInt(Stream);
        FOptions = Saved;
        OptionsApplied = true;
        SetOptions(TDTHeaderOptions::FromBits(static_cast<uint32_t>(Options) & 0xFFFF));
        SetStyle(headerstream::ReadEnum(headerstream::ReadInt(Stream), hsXPStyle));

        const TColor FontColor = headerstream::ReadInt(Stream);
        const int32_t FontHeight = headerstream::ReadInt(Stream);
        std::string FontName(static_cast<size_t>(headerstream::ReadLength(Stream, 1)), '\0');
        Stream->ReadBuffer(FontName.data(), static_cast<int32_t>(FontName.size()));
        const TFontPitch Pitch = headerstream::ReadEnum(headerstream::ReadInt(Stream), fpFixed);
        // Only the low four style bits are kept from the eight that were saved.
        const TFontStyles Style = TFontStyles::FromBits(static_cast<uint32_t>(headerstream::ReadInt(Stream)) & 0x0F);
        FFont->SetColor(FontColor);
        FFont->SetHeight(FontHeight);
        FFont->SetName(FontName);
        FFont->SetPitch(Pitch);
        FFont->SetStyle(Style);

        // The main column, sort column and sort direction exist only from version 1 on; older
        // streams end before them.
        if (Version >= 1) {
            SetMainColumn(headerstream::ReadInt(Stream));
            SetSortColumn(headerstream::ReadInt(Stream));
            SetSortDirection(headerstream::ReadEnum(headerstream::ReadInt(Stream), sdDescending));
        }
    } catch (...) {
        // The options are restored through the setter only if the read options were already
        // applied, so that their reactions are reversed; the error is then rethrown.
        if (OptionsApplied)
            SetOptions(Saved);
        else
            FOptions = Saved;
        FStates.Exclude(hsLoading);
        throw;
    }
    FStates.Exclude(hsLoading);
}

// --- mouse handling ---

TPoint TDTHeader::ClientPoint(const TMessage& Message) const
{
    return FTree->ScreenToClient(MessagePoint(Message));
}

TPoint TDTHeader::CursorClientPoint() const
{
    POINT Cursor{};
    GetCursorPos(&Cursor);
    return FTree->ScreenToClient(TPoint{Cursor.x, Cursor.y});
}

bool TDTHeader::MouseOperationRunning() const
{
    return FStates.ContainsAny(MouseStates);
}

void TDTHeader::RestartHeaderTimer()
{
    KillTimer(FTree->Handle(), dtv::HeaderTimer);
    // Restarts the 50 ms poll that HeaderTimer uses to notice the cursor leaving the header.
    SetTimer(FTree->Handle(), dtv::HeaderTimer, 50, nullptr);
}

// Returns true when the header consumed the message; false lets the tree handle it as well.
bool TDTHeader::HandleMessage(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE:
        // hsAutoSizing prevents a nested resize from running the adjustment again; the message
        // still goes on to the tree.
        if (FOptions.Contains(hoAutoResize) && !FStates.Contains(hsAutoSizing) &&
            !FTree->HasState(tsWindowCreating)) {
            // The column's resize reaches the caller's handlers, which may free the tree and
            // this header with it: the size is then taken no further.
            const TLifeFlag::TWatch TreeAlive = FTree->LifeWatch();
            FColumns->AdjustAutoSize(InvalidColumn);
            if (!TreeAlive())
                return true;
            Invalidate(nullptr);
        }
        return false;
    case WM_KILLFOCUS:
        return CancelMouseOperation(Message);
    case WM_KEYDOWN:
        // Escape is consumed only while a mouse operation runs.
        return Message.WParam == VK_ESCAPE && CancelMouseOperation(Message);
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // The mouse taken away (the mode cancelled, another window took it): the operation
        // ends where it stands, and the tree hears the message as well.
        if (MouseOperationRunning() &&
            (Message.Msg == WM_CANCELMODE || TWMCaptureChanged{Message}.NewCapture() != FTree->Handle()))
            StopMouseOperation();
        return false;
    case WM_SETCURSOR:
        return SetHeaderCursor(Message);
    case WM_NCMOUSEMOVE:
        NCMouseMove(Message);
        return false;
    case WM_TIMER:
        return Message.WParam == dtv::HeaderTimer && HeaderTimer(Message);
    case WM_NCLBUTTONDOWN:
        return NCLButtonDown(Message);
    case WM_MOUSEMOVE:
        return MouseMove(Message);
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
        return LButtonUp(Message);
    case WM_NCLBUTTONDBLCLK:
        NCDoubleClick(Message, mbLeft);
        return false;
    case WM_NCRBUTTONDBLCLK:
        NCDoubleClick(Message, mbRight);
        return false;
    case WM_NCMBUTTONDBLCLK:
        NCDoubleClick(Message, mbMiddle);
        return false;
    case WM_NCRBUTTONDOWN:
        NCButtonDown(Message, mbRight);
        return false;
    case WM_NCMBUTTONDOWN:
        NCButtonDown(Message, mbMiddle);
        return false;
    case WM_NCRBUTTONUP:
        return NCRButtonUp(Message);
    case WM_NCMBUTTONUP: NCMButtonUp(Message); return false;
    case CM_BIDIMODECHANGED:
        // Columns marked to follow the parent take the tree's new BiDi mode.
        for (TDataTreeColumn* Column : FColumns->FItems)
            if (Column->FOptions.Contains(coParentBidiMode))
                Column->FBiDiMode = FTree->BiDiMode();
        return false;
    default:
        return false;
    }
}

bool TDTHeader::CancelMouseOperation(TMessage& Message)
{
    // A pending press ends too: once the capture is gone its release may never come, and
    // a later plain mouse move must not start a column drag or resize.
    if (!MouseOperationRunning())
        return false;
    StopMouseOperation();
    // Capture is released only if the tree still holds it.
    if (GetCapture() == FTree->Handle())
        ReleaseCapture();
    Message.Result = 0;
    return true;
}

// Ends a resize or column drag, or the press that may start one, without its release: no
// button stays pressed and no drop follows.
void TDTHeader::StopMouseOperation()
{
    if (FStates.Contains(hsDragging)) {
        FDragImage->EndDrag();
        FColumns->FDropTarget = NoColumn;
        Invalidate(nullptr);
    }
    FStates.Exclude(MouseStates);
    FColumns->InvalidateButton(FColumns->FTrackIndex);
    FColumns->InvalidateButton(FColumns->FDownIndex);
    FColumns->FTrackIndex = FColumns->FDownIndex = NoColumn;
}

bool TDTHeader::SetHeaderCursor(TMessage& Message)
{
    // During a resize or drag, result 1 keeps the current cursor.
    if (MouseOperationRunning()) {
        Message.Result = 1;
        return true;
    }
    const TPoint P = CursorClientPoint();
    if (!InHeader(P) || !FOptions.Contains(hoColumnResize))
        return false;
    const HCURSOR Default = CursorHandle(crDefault);
    HCURSOR Cursor = DetermineSplitterIndex(P) ? CursorHandle(dtv::crHeaderSplit) : Default;
    // A handler may change the cursor; if it stays the default, the tree sets its own.
    FTree->DoGetHeaderCursor(Cursor);
    if (Cursor == Default)
        return false;
    SetCursor(Cursor);
    Message.Result = 1;
    return true;
}

void TDTHeader::NCMouseMove(TMessage& Message)
{
    const TPoint P = ClientPoint(Message);
    // Every non-client move is reported, even outside the header.
    FTree->DoHeaderMouseMove(KeyboardStateToShiftState(), P.X, HeaderY(P));
    if (!InHeader(P))
        return;
    const bool HotChanged = FColumns->AdjustHoverColumn(P);
    // A press that is still held over a different button also restarts the poll, so the press is
    // dropped once the cursor leaves.
    const bool PressedElsewhere = FColumns->FDownIndex >= 0 && FColumns->FDownIndex != FColumns->FHoverIndex;
    if (!HotChanged && !PressedElsewhere)
        return;
    RestartHeaderTimer();
    if (FOptions.Contains(hoShowHint) && Application) {
        // A synthesized client mouse move lets the application update the hint for the header
        // point.
        TMessage Hint{WM_MOUSEMOVE, 0, MAKELPARAM(P.X, HeaderY(P)), 0};
        Application->HintMouseMessage(FTree, Hint);
    }
}

bool TDTHeader::HeaderTimer(TMessage& Message)
{
    const TColumnIndex Down = FColumns->FDownIndex;
    // The poll keeps running while the cursor stays in the header and no button is held elsewhere.
    if (InHeader(CursorClientPoint()) && (Down < 0 || Down == FColumns->FHoverIndex))
        return false;
    KillTimer(FTree->Handle(), dtv::HeaderTimer);
    // Clears hover, click and press together and repaints the whole strip.
    FColumns->FHoverIndex = FColumns->FClickIndex = FColumns->FDownIndex = NoColumn;
    Invalidate(nullptr);
    Message.Result = 0;
    return true;
}

bool TDTHeader::NCLButtonDown(TMessage& Message)
{
    if (Application)
        Application->CancelHint();
    // A header press cancels any pending scroll or edit in the tree.
    FTree->StopTimer(dtv::ScrollTimer);
    FTree->DoStateChange({}, {tsScrollPending, tsScrolling});
    FTree->StopTimer(dtv::EditTimer);
    FTree->DoStateChange({}, {tsEditPending});
    // Screen coordinates, as the non-client message supplies them; MouseMove compares the drag
    // threshold against this point.
    FDragStart = MessagePoint(Message);

    const TPoint P = ClientPoint(Message);
    if (!InHeader(P))
        return false;
    FTree->DoHeaderMouseDown(mbLeft, KeyboardStateToShiftState(), P.X, HeaderY(P));
    // A resizable splitter wins over the button underneath; otherwise the press records the down
    // column and arms a drag only if the header and the column allow dragging.
    if (DetermineSplitterIndex(P) && FOptions.Contains(hoColumnResize)) {
        FColumns->FHoverIndex = NoColumn;
        FTrackStart = P;
        FStates.Include(hsTrackPending);
    } else {
        const TColumnIndex Column = FColumns->AdjustDownColumn(P);
        if (!FOptions.Contains(hoDrag) || !FColumns->IsValidColumn(Column) ||
            !FColumns->FItems[Column]->FOptions.Contains(coDraggable))
            return false;
        FStates.Include(hsDragPending);
    }
    // Capture makes the following moves and the release arrive as client messages.
    SetCapture(FTree->Handle());
    Message.Result = 0;
    return true;
}

bool TDTHeader::MouseMove(TMessage& Message)
{
    const TPoint P = MessagePoint(Message);
    if (FStates.Contains(hsTrackPending)) {
        // The first move only switches to tracking; the width follows from the next move on.
        KillTimer(FTree->Handle(), dtv::HeaderTimer);
        FStates.Exclude(hsTrackPending).Include(hsTracking);
    } else if (FStates.Contains(hsTracking)) {
        if (TDataTreeColumn* Column = FColumns->Items(FColumns->FTrackIndex))
            Column->SetWidth(P.X - FLeftTrackPos);
    } else if (FStates.Contains(hsDragPending)) {
        const TPoint Screen = FTree->ClientToScreen(P);
        const int Threshold = Mouse ? Mouse->DragThreshold() : 5;
        const bool Moved = std::abs(Screen.X - FDragStart.X) > Threshold || std::abs(Screen.Y - FDragStart.Y) > Threshold;
        // A handler may refuse the drag through DoHeaderDragging.
        if (!FOptions.Contains(hoDrag) || !Moved || !FTree->DoHeaderDragging(FColumns->FDownIndex))
            return false;
        KillTimer(FTree->Handle(), dtv::HeaderTimer);
        FColumns->InvalidateButton(FColumns->FDownIndex);
        FColumns->FDownIndex = FColumns->FHoverIndex = NoColumn;
        // False means the tree was freed while painting, so no member is touched any more.
        if (!PrepareColumnDrag(Screen)) {
            Message.Result = 0;
            return true;
        }
        FStates.Exclude(hsDragPending).Include(hsDragging);
    } else if (FStates.Contains(hsDragging)) {
        FollowColumnDrag(FTree->ClientToScreen(P));
    } else {
        return false;
    }
    Message.Result = 0;
    return true;
}

bool TDTHeader::PrepareColumnDrag(TPoint ScreenPoint)
{
    FColumns->FDropTarget = NoColumn;
    const TPoint Start = FTree->ScreenToClient(FDragStart);
    // The dragged column is taken from the press point, not from the current point.
    FColumns->FDragIndex = FColumns->ColumnFromPosition(TPoint{Start.X, HeaderY(Start)});
    if (!FColumns->IsValidColumn(FColumns->FDragIndex))
        return true;
    TDataTreeColumn* Column = FColumns->FItems[FColumns->FDragIndex];
    const TRect Button = Column->GetRect();
    std::unique_ptr<TBitmap, TObjectDeleter> Image(New<TBitmap>());
    Image->SetPixelFormat(pf32bit);
    Image->SetSize(Button.Width(), Button.Height());
    Image->Canvas()->Brush()->SetColor(clBtnFace);
    Image->Canvas()->FillRect(TRect{0, 0, Button.Width(), Button.Height()});
    // The strip is painted shifted so that only the dragged button lands in the image. Its
    // drawing events may free the tree, and this header with it: no drag starts then.
    if (!FColumns->PaintHeader(Image->Canvas()->Handle(), TRect{0, 0, Button.Width(), Button.Height()}, -Column->FLeft,
                               -Button.Top))
        return false;
    FDragImage->SetRestriction(FOptions.Contains(hoRestrictDrag) ? mlHorizontalOnly : mlNone);
    // The button's left edge on the screen: its far end on a tree laid out right to left.
    const int Left = Column->FLeft + FTree->OffsetX();
    // The rect lies FHeight above the client origin, inside the header strip, and is mapped to
    // screen coordinates.
    const TPoint Position =
        FTree->ClientToScreenRect(TRect{Left, -FHeight, Left + Button.Width(), -FHeight + Button.Height()}).TopLeft();
    FDragImage->PrepareDrag(Image.get(), Position, ScreenPoint, nullptr);
    FDragImage->ShowDragImage();
    return true;
}

void TDTHeader::FollowColumnDrag(TPoint ScreenPoint)
{
    const TPoint Client = FTree->ScreenToClient(ScreenPoint);
    const TPoint Q{Client.X, HeaderY(Client)};
    const TColumnIndex Target = FColumns->ColumnFromPosition(Q);
    // Also repaints when the cursor moves into the other half of the same target; InvalidColumn
    // never triggers a repaint.
    bool NeedRepaint = Target != InvalidColumn && Target != FColumns->FDropTarget;
    if (FColumns->IsValidColumn(Target)) {
        int Left = 0;
        int Right = 0;
        FColumns->GetColumnBounds(nullptr, Target, Left, Right);
        // The left half of the target means dropping before it; with bounds 100-200, X 140 is
        // before.
        const bool Before = Q.X < (Left + Right) / 2;
        if (Before != FColumns->FDropBefore) {
            FColumns->FDropBefore = Before;
            NeedRepaint = true;
        }
    }
    if (NeedRepaint) {
        FColumns->InvalidateButton(FColumns->FDropTarget);
        FColumns->FDropTarget = FColumns->IsValidColumn(Target) ? Target : NoColumn;
        FColumns->InvalidateButton(FColumns->FDropTarget);
    }
    // The buttons under the image show their new drop mark when it repaints its background.
    FDragImage->DragTo(ScreenPoint, NeedRepaint);
}

void TDTHeader::DropColumn(TPoint ScreenPoint)
{
    RECT Window{};
    GetWindowRect(FTree->Handle(), &Window);
    const bool Inside = PtInRect(TRect{Window.left, Window.top, Window.right, Window.bottom}, ScreenPoint);
    const TColumnIndex Dragged = FColumns->FDragIndex;
    const TColumnIndex Target = FColumns->FDropTarget;
    // A release inside the tree beside every button, or on the dragged one, is no drag out.
    if (!Inside) {
        if (FColumns->IsValidColumn(Dragged))
            FTree->DoHeaderDraggedOut(Dragged, ScreenPoint);
    } else if (FColumns->IsValidColumn(Target) && FColumns->IsValidColumn(Dragged) && Target != Dragged) {
        TDataTreeColumn* Column = FColumns->FItems[Dragged];
        const TColumnPosition Old = Column->FPosition;
        const TColumnPosition At = FColumns->FItems[Target]->FPosition;
        TColumnPosition NewPosition;
        // Allows for the dragged column leaving its old place: Old 1 dropped before At 3 goes to
        // 2, after it to 3; Old 4 dropped before At 1 goes to 1, after it to 2.
        if (FColumns->FDropBefore)
            NewPosition = Old < At ? At - 1 : At;
        else
            NewPosition = Old < At ? At : At + 1;
        Column->SetPosition(NewPosition);
        // The handler receives the old position.
        FTree->DoHeaderDragged(Dragged, static_cast<int>(Old));
    }
    FColumns->FDropTarget = NoColumn;
    Invalidate(nullptr);
}

bool TDTHeader::LButtonUp(TMessage& Message)
{
    if (Application)
        Application->CancelHint();
    const bool Running = MouseOperationRunning();
    const bool NonClient = Message.Msg == WM_NCLBUTTONUP;
    if (Running) {
        // Left first: letting the mouse go here is no operation taken away.
        const bool Dragging = FStates.Contains(hsDragging);
        FStates.Exclude(MouseStates);
        ReleaseCapture();
        if (Dragging) {
            FDragImage->EndDrag();
            // A non-client release is already in screen coordinates; a captured client release is
            // converted to them.
            DropColumn(NonClient ? MessagePoint(Message) : FTree->ClientToScreen(MessagePoint(Message)));
        }
        Message.Result = 0;
    }
    if (NonClient) {
        const TPoint P = ClientPoint(Message);
        // A non-client release always completes any click on the button under it.
        FColumns->HandleClick(P, mbLeft, false, false);
        FTree->DoHeaderMouseUp(mbLeft, KeyboardStateToShiftState(), P.X, HeaderY(P));
    } else {
        const TPoint P = MessagePoint(Message);
        if (FColumns->FDownIndex >= 0)
            FColumns->HandleClick(P, mbLeft, false, false);
        // After a captured drag or resize the release reports client coordinates.
        if (Running)
            FTree->DoHeaderMouseUp(mbLeft, KeysToShiftState(Message.WParam), P.X, P.Y);
    }
    FColumns->InvalidateButton(FColumns->FTrackIndex);
    FColumns->InvalidateButton(FColumns->FDownIndex);
    FColumns->FTrackIndex = FColumns->FDownIndex = NoColumn;
    FStates.Exclude(MouseStates);
    // The release counts as consumed only if a resize or drag was pending or running.
    return Running;
}

void TDTHeader::NCDoubleClick(TMessage& Message, TMouseButton Button)
{
    const TPoint P = ClientPoint(Message);
    if (!InHeader(P))
        return;
    // FTrackIndex is the splitter found by the preceding press or cursor check; fitting never goes
    // below the column's minimum width.
    if (FOptions.Contains(hoDblClickResize) && FColumns->FTrackIndex >= 0) {
        const TColumnIndex Column = FColumns->FTrackIndex;
        TDataTreeColumn* Item = FColumns->FItems[Column];
        // Measuring the cells and the resize's report run the caller's handlers, which may
        // free the tree and this header with it.
        const TLifeFlag::TWatch TreeAlive = FTree->LifeWatch();
        const int Fitted = FTree->MeasureColumnWidth(Column);
        if (!TreeAlive())
            return;
        FColumns->AnimatedResize(Column, std::max(Item->FMinWidth, Fitted));
        if (!TreeAlive())
            return;
        // An edge is no button: a column clicked before must not be reported as double-clicked.
        FColumns->FClickIndex = NoColumn;
    } else {
        FColumns->HandleClick(P, Button, true, true);
    }
    // A double click is reported only for a valid clicked column.
    if (FColumns->IsValidColumn(FColumns->FClickIndex)) {
        TShiftState Shift = KeyboardStateToShiftState();
        Shift.Include(ssDouble);
        FTree->DoHeaderDblClick(FColumns->FClickIndex, Button, Shift, P.X, HeaderY(P));
    }
}

void TDTHeader::NCButtonDown(TMessage& Message, TMouseButton Button)
{
    const TPoint P = ClientPoint(Message);
    if (InHeader(P))
        FTree->DoHeaderMouseDown(Button, KeyboardStateToShiftState(), P.X, HeaderY(P));
}

bool TDTHeader::NCRButtonUp(TMessage& Message)
{
    // At design time the tree handles the right release itself.
    if (FTree->ComponentState().Contains(csDesigning))
        return false;
    if (Application)
        Application->CancelHint();
    const TPoint P = ClientPoint(Message);
    if (!InHeader(P))
        return false;
    FColumns->HandleClick(P, mbRight, true, false);
    FTree->DoHeaderMouseUp(mbRight, KeyboardStateToShiftState(), P.X, HeaderY(P));
    FColumns->FDownIndex = FColumns->FTrackIndex = NoColumn;
    // Without a menu, the release is not consumed and the tree may show its own menu.
    if (!FPopupMenu)
        return false;
    // Scrolling and the hover poll stop before the menu takes the mouse.
    FTree->StopTimer(dtv::ScrollTimer);
    KillTimer(FTree->Handle(), dtv::HeaderTimer);
    FColumns->FHoverIndex = NoColumn;
    FTree->DoStateChange({}, {tsScrollPending, tsScrolling});
    if (PopupMenuSupport().Popup)
        PopupMenuSupport().Popup(FPopupMenu, FTree, MessagePoint(Message));
    Message.Result = 0;
    return true;
}

void TDTHeader::NCMButtonUp(TMessage& Message)
{
    const TPoint P = ClientPoint(Message);
    if (!InHeader(P))
        return;
    FColumns->HandleClick(P, mbMiddle, true, false);
    FTree->DoHeaderMouseUp(mbMiddle, KeyboardStateToShiftState(), P.X, HeaderY(P));
    // Only the press is cleared; the track index and hover stay as they were.
    FColumns->FDownIndex = NoColumn;
}
