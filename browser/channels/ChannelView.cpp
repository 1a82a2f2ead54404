/*
 * Presents DMX channels as cells drawn into an off-screen 32-bit bitmap, which Paint copies to the
 * window. Cells live in a numeric collection that the view builds itself or in a user collection,
 * and either one can carry an overlay collection. Settings, channel messages and scroll bars all
 * end in Relayout, ReplaceAll or RefreshAll, which rebuild, re-bound or repaint those cells. Mouse
 * input passes through press flags and a capture state: a right-button drag fades the selected
 * levels, and in layout edit mode a left drag moves or resizes the selected objects. Each drag
 * step goes out as an OM_DragDelta message that Dispatch routes back to the view.
 */
#include "browser/channels/ChannelView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Components/raster32/Rast32.h"
#include "browser/FrameFix.h"
#include "browser/InputBox.h"
#include "browser/channels/ChanColl.h"
#include "platform/ControlMessages.h"
#include "platform/core/CounterGuard.h"
#include "platform/stdctrls/StdCtrls.h"

TPoint TCursorSource::Pos()
{
    return Mouse->CursorPos();
}

void TCursorSource::SetPos(TPoint P)
{
    Mouse->SetCursorPos(P);
}

namespace {

// A press moves this far before a drag starts.
constexpr int ViewDragThreshold = 5;
// The bitmap's border is 3 pixels wide; the cells draw inside it.
constexpr int ViewBorder = 3;

// Limits a cursor step to what an int8_t field holds: 300 becomes 127, -400 becomes -127, and -5
// stays -5.
int8_t ClampedStep(int V)
{
    return static_cast<int8_t>(std::clamp(V, -127, 127));
}

// Maps the DragKind hit code to the cursor shown during a layout drag. Codes that share a case get
// the same sizing cursor, and any unlisted code gets the default arrow.
TCursor CaptureCursorOf(int Kind)
{
    switch (Kind) {
    case 2: return crSizeAll;
    case 3:
    case 7: return crSizeNWSE;
    case 4:
    case 8: return crSizeNS;
    case 5:
    case 9: return crSizeNESW;
    case 6:
    case 10: return crSizeWE;
    default: return crDefault;
    }
}

// An inclusive object area widened by the one-pixel outline the cells draw around it, as
// a right-and-bottom-exclusive rectangle.
TRect OutlinedArea(const TRect& R)
{
    // For the inclusive area {10,10,19,19} this gives {9,9,21,21}, which covers pixels 9 through
    // 20 and so takes in one outline pixel on each side.
    return TRect{R.Left - 1, R.Top - 1, R.Right + 2, R.Bottom + 2};
}

bool AreaEmpty(const TRect& R)
{
    // A zero or negative width or height counts as empty. MoveSelection relies on this for its
    // all-zero starting rectangle.
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

}  // namespace

// Scroll-bar handlers, the wheel handler and the message subscription are all wired here. The view
// owns the collection only when none is passed in, and the destructor reads that flag.
TChannelview::TChannelview(TObject* AFrame, uint16_t AChannelCount, TScrollBar* AHScroll, TScrollBar* AVScroll,
                           TActiveColl* Collection, const TRect& ABounds, TComponent* AOwner)
    : TCustomControl(AOwner), FFrame(AFrame), FVScroll(AVScroll), FHScroll(AHScroll), FChannelCount(AChannelCount),
      FNumericCells(New<TVChannelcoll>(1024, true, false, 256)), FBitmap(New<TRaster32>())
{
    IncludeControlStyle(csDisplayDragImage);
    IncludeControlStyle(csOpaque);
    SetColor(0);
    FBitmap->SetSize(ABounds.Width(), ABounds.Height());
    if (Collection) {
        SetActiveCollection(Collection);
    } else {
        FOwnsCollection = true;
        CreateOwnCollection();
    }
    // These lambdas capture this, so the destructor clears both handlers before the view goes
    // away.
    if (FVScroll)
        FVScroll->OnChange = [this](TObject*) { VScrollChanged(); };
    if (FHScroll)
        FHScroll->OnChange = [this](TObject*) { HScrollChanged(); };
    OnMouseWheel = [this](TObject*, TShiftState Shift, int Delta, TPoint Pos, bool& Handled) {
        Handled = MouseWheel(Shift, Delta, Pos);
    };
    SetBoundsRect(ABounds);
    FNumericCells->View = this;
    SetShowHint(true);
    InitViewSubscriptions();
    // The view listens for the six channel messages that Dispatch handles, and unsubscribes in the
    // destructor.
    SubscribeView(ViewSubscriptions, this,
                  {OM_ChanActivate, OM_ChanRepaint, OM_ChanSet, OM_ChanReset, OM_ChanSelection, OM_ChanNotice});
    SetAlign(alClient);
}

// Listeners hear that nothing is selected before any part of the view is torn down.
TChannelview::~TChannelview()
{
    Fire(OnSelectObject, nullptr);
    if (ViewSubscriptions)
        UnsubscribeView(ViewSubscriptions, this);
    // Deselects and frees the edit selection while the cells it refers to still exist.
    SetLayoutEdit(false);
    if (FVScroll)
        FVScroll->OnChange = nullptr;
    if (FHScroll)
        FHScroll->OnChange = nullptr;
    FNumericCells.reset();
    FUserCells.reset();
    FBitmap.reset();
    // A collection of the view's own belongs to no tree: it goes without a deletion notice.
    if (FOwnsCollection && FActiveCollection) {
        FActiveCollection->SetFreeStanding(true);
        FreeObject(FActiveCollection);
    }
}

// ---- what the cells read ----

int TChannelview::ViewWidth() const
{
    return Width();
}

int TChannelview::ViewHeight() const
{
    return Height();
}

TColor TChannelview::NumberTextColorOf(uint16_t)
{
    return FNumberTextColor;
}

TColor TChannelview::NumberBackColorOf(uint16_t)
{
    return FNumberBackColor;
}

TColor TChannelview::LevelTextColorOf(TVChannel*)
{
    return FLevelTextColor;
}

// User cells are shown only when a user layout (code above 0) is active and a user collection has
// been set; every other case falls back to the numeric cells.
TVChannelcoll* TChannelview::CurrentCells()
{
    return FLayout > 0 && FUserCells ? FUserCells.get() : FNumericCells.get();
}

// ---- settings ----

void TChannelview::SetActiveCollection(TActiveColl* Coll)
{
    // Setting the current collection again does nothing. Selection is announced only when the view
    // goes from no collection to one, and a replaced collection is freed only if the view owns it.
    if (Coll == FActiveCollection)
        return;
    TActiveColl* Previous = FActiveCollection;
    FActiveCollection = Coll;
    if (!Previous && Coll)
        Coll->AnnounceSelection();
    if (Previous && FOwnsCollection)
        FreeObject(Previous);
}

void TChannelview::CreateOwnCollection()
{
    SetActiveCollection(New<TActiveColl>(FChannelCount));
}

void TChannelview::SetChannelCount(uint16_t Value)
{
    // The collection's capacity follows every value, including 0. For 0 the method returns there,
    // leaving the cells, the bitmap and the layout unchanged.
    const bool CountChanged = Value != FChannelCount;
    FChannelCount = Value;
    if (FActiveCollection)
        FActiveCollection->SetCapacity(Value);
    if (Value == 0)
        return;
    ResetBitmap();
    // The cell width follows the new count, since CellNumberWidth widens from three to five digits
    // at 1000 channels.
    SetCellSize(TPoint{CellNumberWidth(), FCellH});
    Relayout(CountChanged, true);
}

void TChannelview::SetShowBars(bool Value)
{
    if (Value == FShowBars)
        return;
    FShowBars = Value;
    // The bars take two more text heights. Because the new height starts from CellHeightBase, a
    // size set with the wheel is dropped.
    const int Extra = Value ? 2 * FBitmap->TextHeight("100") : 0;
    SetCellSize(TPoint{FCellW, CellHeightBase() + Extra});
}

void TChannelview::SetCellSize(TPoint Size)
{
    // Scroll ranges and bringing a cell into view divide by the cell size.
    Size.X = std::max(Size.X, 1);
    Size.Y = std::max(Size.Y, 1);
    // An unchanged size skips the costly re-bounding and relayout.
    if (Size.X == FCellW && Size.Y == FCellH)
        return;
    FCellW = Size.X;
    FCellH = Size.Y;
    ReplaceAll();
    Relayout(false, true);
}

void TChannelview::SetLayout(int32_t Code)
{
    const bool Changed = Code != FLayout;
    FLayout = Code;
    // Horizontal scrolling exists only for user layouts; the built-in layouts wrap their cells to
    // the view's width.
    if (FHScroll)
        FHScroll->SetVisible(Code > 0);
    Relayout(true, true);
    if (Changed) {
        // The handler may free the view.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Fire(OnLayoutChanged, this);
        if (!Alive())
            return;
    }
    // Every call, whether or not the code changed, ends with the view scrolled back to its origin.
    ScrollTo(TPoint{0, 0});
}

void TChannelview::SetFormat(int Value)
{
    FFormat = Value;
    // The format changes what the cells show, so each one is re-bounded and painted again.
    ReplaceAll();
}

void TChannelview::SetLevelData(std::span<uint8_t> Levels)
{
    FLevelData = Levels;
    if (FActiveCollection)
        FActiveCollection->SetLevelArray(Levels);
    // Passes Rebuild as false: the Packed layout admits channels by level, but cells are only
    // re-placed here, not filtered again.
    Relayout(false, true);
}

void TChannelview::SetLevelReader(std::function<uint8_t(uint16_t)> Reader)
{
    // Once a reader is set, GetLevel always uses it ahead of the level span.
    FLevelReader = Reader;
    if (FActiveCollection)
        FActiveCollection->SetLevelReader(std::move(Reader));
}

void TChannelview::SetLevelWriter(std::function<void(uint16_t, uint8_t)> Writer)
{
    if (FActiveCollection)
        FActiveCollection->SetLevelWriter(std::move(Writer));
}

void TChannelview::SetCursorSource(TCursorSource* Source)
{
    // Passing null restores the view's own source, which works with the real mouse.
    FCursor = Source ? Source : &FDefaultCursor;
}

void TChannelview::SetUserCells(TVChannelcoll* Coll)
{
    // The view takes ownership, and reset frees any user collection set earlier.
    FUserCells.reset(Coll);
    if (Coll)
        Coll->SetView(this);
}

void TChannelview::SetActiveState(bool Value)
{
    if (Value == FActiveState)
        return;
    FActiveState = Value;
    // With an empty collection only the border colour changes.
    if (FActiveCollection && FActiveCollection->Count() > 0)
        RefreshAll();
    DrawBorder();
}

// Channels are 1-based: channel 1 reads byte 0. Channel 0, a channel above the count, or a channel
// past the end of the span reads 0.
uint8_t TChannelview::GetLevel(uint16_t Channel)
{
    if (FLevelReader)
        return FLevelReader(Channel);
    if (Channel >= 1 && Channel <= FChannelCount && Channel <= FLevelData.size())
        return FLevelData[Channel - 1u];
    return 0;
}

bool TChannelview::IsChannelSelected(uint16_t Channel) const
{
    return FActiveCollection && FActiveCollection->Contains(Channel);
}

uint16_t TChannelview::ChannelAtPoint(int X, int Y, bool RowOnly)
{
    // Client points become layout points by adding the scroll offsets. A frame or an empty spot
    // yields 0, since only TVChannel cells carry a channel.
    auto* Cell = dynamic_cast<TVChannel*>(CurrentCells()->FindAt(X + FScrollX, Y + FScrollY, RowOnly));
    return Cell ? Cell->Channel : 0;
}

void TChannelview::VisibleRange(uint16_t& First, uint16_t& Last)
{
    First = 0;
    Last = 0;
    // While Relayout holds FUpdateDepth, the cells may be half built, so the range reads 0 to 0.
    if (FUpdateDepth > 0)
        return;
    try {
        TVChannelcoll* Cells = CurrentCells();
        for (int32_t I = 0; I < Cells->Count(); ++I) {
            auto* Cell = dynamic_cast<TVChannel*>(Cells->ObjectAt(I));
            if (!Cell || !Cell->Visible)
                continue;
            // Channel 0 is never a cell's channel, so 0 in First means nothing has been recorded
            // yet.
            if (First == 0)
                First = Cell->Channel;
            Last = Cell->Channel;
        }
        if (Last < First)
            First = Last;
    } catch (...) {
        First = 0;
        Last = 0;
    }
}

// ---- layout and painting ----

int TChannelview::CellNumberWidth()
{
    // For 512 channels the cell fits "888"; from 1000 channels it fits "88888". Four pixels of
    // padding are added either way.
    return FBitmap->TextWidth(FChannelCount >= 1000 ? "88888" : "888") + 4;
}

int TChannelview::CellHeightBase()
{
    // Room for two text lines, the number and the level, plus two pixels.
    return 2 * FBitmap->TextHeight("100") + 2;
}

bool TChannelview::BuiltInLayout() const
{
    return FLayout == LayoutNumeric || FLayout == LayoutPacked || FLayout == LayoutSelectedOnly ||
           FLayout == LayoutFollowSelection;
}

bool TChannelview::Admits(uint16_t Channel)
{
    switch (FLayout) {
    case LayoutPacked:
        // A selected channel always shows. Without a filter every channel passes, so the filter
        // and the level test narrow the grid only when a filter is set.
        return IsChannelSelected(Channel) || !FChannelFilter || FChannelFilter(Channel) || GetLevel(Channel) > 0;
    case LayoutSelectedOnly:
        return IsChannelSelected(Channel);
    default:
        return true;
    }
}

// Lays admitted channels out left to right and wraps before a cell would cross the right edge.
// With Width 130 and FCellW 40, cells go at X 0, 40 and 80; the next X, 120, plus 40 exceeds 130,
// so the fourth cell starts a new row.
void TChannelview::BuildCells()
{
    int X = 0;
    int Y = 0;
    for (int32_t I = 1; I <= FChannelCount; ++I) {
        const auto Channel = static_cast<uint16_t>(I);
        if (!Admits(Channel))
            continue;
        FNumericCells->AddChannelCell(Channel, TPoint{X, Y});
        X += FCellW;
        if (X + FCellW > Width()) {
            X = 0;
            Y += FCellH;
        }
    }
}

void TChannelview::PlaceCells()
{
    // Re-places the existing cells in channel-number order with the same wrapping rule as
    // BuildCells, storing positions as 16 times the pixel value.
    TVNumSortColl* ByNumber = FNumericCells->NumberIndex;
    int X = 0;
    int Y = 0;
    for (int32_t I = 0; I < ByNumber->Count(); ++I) {
        auto* Cell = static_cast<TVChannel*>(ByNumber->At(I));
        Cell->X16 = 16 * X;
        Cell->Y16 = 16 * Y;
        Cell->SetZoom(1.0);
        X += FCellW;
        if (X + FCellW > Width()) {
            X = 0;
            Y += FCellH;
        }
    }
    // Positions changed, so the collection's own order is re-sorted to match.
    FNumericCells->Sort();
}

void TChannelview::Relayout(bool Rebuild, bool Repaint)
{
    // Relayout does nothing while it is already running, while the view is being destroyed,
    // without a parent, or while the parent is still loading. SetParent makes the first real call.
    if (FUpdateDepth > 0 || IsDestroying(this) || !Parent() || HasState(Parent(), csLoading))
        return;
    TCounterGuard Guard(FUpdateDepth);
    if (Rebuild) {
        // The Fixed layout keeps its cells across rebuilds. User layouts clear the numeric cells
        // and build none, since CurrentCells shows the user collection for them.
        if (FLayout != LayoutFixed) {
            FNumericCells->Clear();
            if (BuiltInLayout())
                BuildCells();
        }
    } else if (BuiltInLayout()) {
        // Without a rebuild, only the built-in layouts re-place their cells, for example after the
        // cell size changes.
        PlaceCells();
    }
    if (Repaint)
        FullRepaint();
    UpdateScrollBars();
}

void TChannelview::ResizeBitmap()
{
    FBitmap->SetSize(Width(), Height());
    // Clip rectangles are given as origin and size.
    FBitmap->SetClipRect(TRect{1, 1, 1 + (Width() - 2), 1 + (Height() - 2)});
    ResetBitmap();
}

void TChannelview::ResetBitmap()
{
    Font()->SetStyle(TFontStyles{});
    FBitmap->SetFont(Font());
    // Clearing to the background wipes everything, so the border is drawn again right after.
    FBitmap->Clear(ColorToColor32(FBackColor));
    DrawBorder();
}

void TChannelview::DrawBorder()
{
    const int W = FBitmap->Width();
    const int H = FBitmap->Height();
    // The border lies outside the cells' clip rectangle.
    FBitmap->ResetClipRect();
    const TColor32 Color = ColorToColor32(FActiveState ? clRed : clBlack);
    // Each outline ends one pixel short of the bitmap's right and bottom edge.
    for (int I = 0; I < ViewBorder; ++I)
        FBitmap->FrameRectClipped(I, I, W - I - 1, H - I - 1, Color);
    // A 100 by 60 bitmap gets the clip {3,3,97,57}, which keeps cell drawing off the three border
    // rings.
    FBitmap->SetClipRect(TRect{ViewBorder, ViewBorder, ViewBorder + (W - 2 * ViewBorder), ViewBorder + (H - 2 * ViewBorder)});
    Invalidate();
}

void TChannelview::ForEachObject(const std::function<void(TVXyObject*)>& Action)
{
    // Visits the shown collection first, then each overlay chained below it.
    for (TVChannelcoll* C = CurrentCells(); C; C = C->Overlay) {
        for (int32_t I = 0; I < C->Count(); ++I)
            Action(C->ObjectAt(I));
    }
}

void TChannelview::RepaintCells()
{
    // A full repaint starts from a cleared bitmap. Channel cells also pick up their current level,
    // while other objects only paint.
    ResetBitmap();
    BeforeCellsRepaint(false);
    ForEachObject([this](TVXyObject* O) {
        if (auto* Cell = dynamic_cast<TVChannel*>(O)) {
            Cell->Refresh();
            Cell->SetLevel(GetLevel(Cell->Channel));
        } else {
            O->Paint();
        }
    });
}

void TChannelview::FullRepaint()
{
    RepaintCells();
    Invalidate();
}

void TChannelview::RefreshAll()
{
    // Paints over the current bitmap without clearing it first, so it suits changes that do not
    // move any object.
    ForEachObject([](TVXyObject* O) { O->Paint(); });
    Invalidate();
}

void TChannelview::RefreshLevels()
{
    TVChannelcoll* Cells = CurrentCells();
    for (int32_t I = 0; I < Cells->Count(); ++I) {
        if (auto* Cell = dynamic_cast<TVChannel*>(Cells->ObjectAt(I)))
            Cell->SetLevel(GetLevel(Cell->Channel));
    }
}

void TChannelview::ReplaceAll()
{
    ResetBitmap();
    BeforeCellsRepaint(true);
    ForEachObject([](TVXyObject* O) {
        // Bounds are recomputed before painting, because cell size, format or scroll offsets feed
        // into them.
        O->UpdateBounds(1.0);
        O->Paint();
    });
    Invalidate();
}

void TChannelview::RedrawArea(const TRect& R, TVXyObject* Except)
{
    // Keeps the previous clip so that it can be restored afterwards; when the area misses it,
    // nothing is touched.
    const TRect Inner = FBitmap->ClipRect();
    TRect Clip;
    if (!IntersectRects(Clip, OutlinedArea(R), Inner))
        return;
    FBitmap->SetClipRect(Clip);
    FBitmap->Clear(ColorToColor32(FBackColor));
    auto PaintMeeting = [&](TVChannelcoll* C) {
        for (int32_t I = 0; C && I < C->Count(); ++I) {
            TVXyObject* O = C->ObjectAt(I);
            TRect Meet;
            if (O != Except && O->Visible && IntersectRects(Meet, OutlinedArea(O->GetArea(1)), Clip))
                O->Paint();
        }
    };
    TVChannelcoll* Cells = CurrentCells();
    // The overlay is painted first, so cells land on top of any frame they overlap.
    PaintMeeting(Cells->Overlay);
    PaintMeeting(Cells);
    FBitmap->SetClipRect(Inner);
    Invalidate();
}

void TChannelview::UpdateScrollBars()
{
    TVChannelcoll* Cells = CurrentCells();
    // With no extent (no cells), both bars collapse to an empty range.
    if (!Cells->ComputeExtent()) {
        for (TScrollBar* Bar : {FVScroll, FHScroll}) {
            if (Bar)
                SetScrollBarRange(Bar, 0, 0, 1, 0);
        }
        return;
    }
    const bool User = FLayout > 0;
    if (FVScroll) {
        // The page is a whole number of rows: with Height 230 and FCellH 50 it is 50 times 4, or
        // 200 pixels.
        const int Large = FCellH * (Height() / FCellH);
        FVScroll->SetSmallChange(FCellH);
        FVScroll->SetLargeChange(Large);
        // User layouts may scroll up to one view height above the topmost object; built-in layouts
        // start at the top of the cells.
        SetScrollBarRange(FVScroll, FVScroll->Position(), User ? Cells->ExtentTop - Height() : Cells->ExtentTop,
                          Cells->ExtentBottom, Large);
    }
    // The horizontal range is set only for user layouts, matching the bar's visibility in
    // SetLayout.
    if (FHScroll && User) {
        const int Large = FCellW * (Width() / FCellW);
        FHScroll->SetSmallChange(FCellW);
        FHScroll->SetLargeChange(Large);
        SetScrollBarRange(FHScroll, FHScroll->Position(), Cells->ExtentLeft - Width(), Cells->ExtentRight, Large);
    }
}

void TChannelview::ScrollTo(TPoint P)
{
    int NewY = P.Y;
    // Vertical offsets are kept within the bar's range: with Max 1000, PageSize 200 and Min 0, a
    // request for 900 becomes 800. The horizontal offset is taken as given.
    if (FVScroll)
        NewY = std::max(std::min(P.Y, FVScroll->Max() - FVScroll->PageSize()), FVScroll->Min());
    if (NewY == FScrollY && P.X == FScrollX)
        return;
    FScrollY = NewY;
    FScrollX = P.X;
    ReplaceAll();
    if (HandleAllocated())
        Update();
}

void TChannelview::Paint()
{
    // The whole bitmap is copied each time. Together with the WM_ERASEBKGND answer and csOpaque,
    // the window never shows an unpainted background.
    BitBlt(Canvas()->Handle(), 0, 0, FBitmap->Width(), FBitmap->Height(), FBitmap->Handle(), 0, 0, SRCCOPY);
}

void TChannelview::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    if (!AParent)
        return;
    // The parent is set to double buffering before the first cells are drawn.
    AParent->SetDoubleBuffered(true);
    ResetBitmap();
    // Resets the cell height to the font's base, since the font may have changed with the new
    // parent.
    FCellH = CellHeightBase();
    Relayout(true, true);
}

// ---- channel messages ----

void TChannelview::CheckCollection(TObject* Coll, bool Active)
{
    // A message about any other collection only clears the active state.
    const bool Own = Coll && Coll == FActiveCollection;
    if (Visible() && Own) {
        // These layouts pick cells by selection, so a selection change needs a rebuild; the other
        // layouts only repaint.
        if (FLayout == LayoutPacked || FLayout == LayoutSelectedOnly || FLayout == LayoutFollowSelection)
            Relayout(true, true);
        else
            RefreshAll();
    }
    // The view is active only after a set or activate message for its own collection; a reset, or
    // a message about another collection, makes it inactive.
    SetActiveState(Active && Own);
}

void TChannelview::BringCurrentIntoView()
{
    TVNumSortColl* ByNumber = CurrentCells()->NumberIndex;
    TVChannel* Cell = ByNumber && FActiveCollection ? ByNumber->CellOf(FActiveCollection->Current()) : nullptr;
    // Scrolls a hidden current cell to about half the view's height. With Height 230 and FCellH
    // 50, (115/50) is 2, so the bar goes to the cell's Top minus 100.
    if (Cell && !Cell->Visible && FVScroll)
        FVScroll->SetPosition(Cell->Top - FCellH * ((Height() / 2) / FCellH));
    else
        RefreshAll();
}

void TChannelview::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_ChanSet:
        CheckCollection(static_cast<TChanMessage&>(Message).Obj, true);
        return;
    case OM_ChanReset:
        CheckCollection(static_cast<TChanMessage&>(Message).Obj, false);
        return;
    case OM_ChanActivate: {
        TObject* Coll = static_cast<TChanMessage&>(Message).Obj;
        CheckCollection(Coll, true);
        if (Visible() && Coll && Coll == FActiveCollection)
            BringCurrentIntoView();
        return;
    }
    case OM_ChanRepaint:
        RefreshLevels();
        Invalidate();
        return;
    case OM_ChanSelection:
    case OM_ChanNotice:
        return;
    // Handles the drag steps that DragStep sends to the view itself.
    case OM_DragDelta:
        DragDelta(static_cast<TDragDeltaMessage&>(Message));
        return;
    case OM_Command:
        // Commands are handed on to the active collection, and without one they are dropped.
        if (FActiveCollection)
            FActiveCollection->Dispatch(Message);
        return;
    case CM_WANTSPECIALKEY: {
        // Claims the arrow keys so that they reach KeyDown instead of moving focus.
        const uint16_t Key = TWMKey{Message}.CharCode();
        if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) {
            Message.Result = 1;
            return;
        }
        break;
    }
    case WM_ERASEBKGND:
        Message.Result = 1;
        return;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // After the press state is reset, the message still goes on to the inherited handler.
        if (PressCancelled(Message))
            LosePress();
        break;
    }
    inherited::Dispatch(Message);
}

// ---- mouse and keys ----

// Cancel mode or another window taking the mouse: the press ends without its click, a drag
// of the levels stops and the pointer shows again.
void TChannelview::LosePress()
{
    FLeftDown = false;
    FRightDown = false;
    FDragStarted = false;
    if (FCaptured)
        EndCapture();
}

void TChannelview::MouseDownAt(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (CanFocus())
        SetFocus();
    if (Button == mbRight) {
        FRightDown = true;
    } else if (Button == mbLeft) {
        // A double click is handled at once as a click and starts no press, so no drag can follow
        // it.
        if (Shift.Contains(ssDouble)) {
            Click(Shift, X, Y);
            return;
        }
        FLeftDown = true;
    } else {
        // Other buttons leave the press point unchanged.
        return;
    }
    FDownX = X;
    FDownY = Y;
}

void TChannelview::MouseUpAt(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Any button other than the left one ends a right press and any capture, even when a left
    // press is still held.
    if (Button != mbLeft) {
        FRightDown = false;
        if (FCaptured)
            EndCapture();
        return;
    }
    // A press that turned into a drag gives no click on release.
    if (FLeftDown && !FDragStarted) {
        // The click's selection handler may free the view.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Click(Shift, X, Y);
        if (!Alive())
            return;
    }
    FDragStarted = false;
    FLeftDown = false;
    if (FCaptured) {
        EndCapture();
        // A layout drag may have moved objects, so the scroll ranges are recomputed.
        UpdateScrollBars();
    }
}

bool TChannelview::MouseMoveAt(TShiftState Shift, int X, int Y)
{
    // A move without the right button: its release went to another window.
    if (FRightDown && !FCaptured && !Shift.Contains(ssRight))
        FRightDown = false;
    // A move counts once it goes more than 5 pixels on either axis: from a press at (10,10),
    // (16,10) counts and (15,15) does not.
    const bool Moved = std::abs(X - FDownX) > ViewDragThreshold || std::abs(Y - FDownY) > ViewDragThreshold;
    if (FRightDown) {
        if (FCaptured) {
            DragStep();
            return true;
        }
        if (!Moved)
            return false;
        StartDrag();
        return true;
    }
    // From here on the left button must still be held. A captured layout drag also passes this
    // check without FLeftDown.
    if (!(FLeftDown || FCaptured) || !Shift.Contains(ssLeft))
        return false;
    // In layout edit, any move starts or continues a layout drag at once, with no threshold.
    if (FLayoutEdit) {
        LayoutDrag(Shift, X, Y);
        return true;
    }
    if (!Moved)
        return false;
    // FLeftDown is cleared so that the release gives no click, and drag and drop takes over from
    // here.
    FDragStarted = true;
    FLeftDown = false;
    BeginDrag(true);
    return true;
}

bool TChannelview::MouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    // Shift with the wheel resizes the cells by one pixel per notch. Shrinking stops when either
    // side is at 1, and the event is handled even then.
    if (Shift.Contains(ssShift)) {
        if (WheelDelta > 0)
            SetCellSize(TPoint{FCellW + 1, FCellH + 1});
        else if (FCellW > 1 && FCellH > 1)
            SetCellSize(TPoint{FCellW - 1, FCellH - 1});
        return true;
    }
    if (!Shift.Empty())
        return false;
    // Wheel positions come in screen coordinates, so they are converted when a window handle
    // exists.
    const TPoint P = HandleAllocated() ? ScreenToClient(MousePos) : MousePos;
    if (P.X < 0 || P.Y < 0 || P.X >= Width() || P.Y >= Height())
        return false;
    // Turning the wheel toward the user (negative delta) scrolls down by one row.
    if (FVScroll)
        MoveBar(FVScroll, WheelDelta < 0 ? FVScroll->SmallChange() : -FVScroll->SmallChange());
    return true;
}

void TChannelview::MoveBar(TScrollBar* Bar, int Delta)
{
    Bar->SetPosition(Bar->Position() + Delta);
}

void TChannelview::KeyDown(uint16_t& Key, TShiftState Shift)
{
    inherited::KeyDown(Key, Shift);
    if (!FVScroll)
        return;
    const bool Fine = Shift.Contains(ssShift);
    switch (Key) {
    // Page keys move by a page of rows and arrow keys by a row; with Shift held, the arrows move
    // by one pixel.
    case VK_PRIOR: MoveBar(FVScroll, -FVScroll->LargeChange()); break;
    case VK_NEXT: MoveBar(FVScroll, FVScroll->LargeChange()); break;
    case VK_UP: MoveBar(FVScroll, Fine ? -1 : -FVScroll->SmallChange()); break;
    case VK_DOWN: MoveBar(FVScroll, Fine ? 1 : FVScroll->SmallChange()); break;
    case VK_LEFT:
        if (FHScroll && FHScroll->Visible())
            MoveBar(FHScroll, Fine ? -1 : -FHScroll->SmallChange());
        break;
    case VK_RIGHT:
        if (FHScroll && FHScroll->Visible())
            MoveBar(FHScroll, Fine ? 1 : FHScroll->SmallChange());
        break;
    }
}

void TChannelview::VScrollChanged()
{
    ScrollTo(TPoint{FScrollX, FVScroll->Position()});
}

void TChannelview::HScrollChanged()
{
    ScrollTo(TPoint{FHScroll->Position(), FScrollY});
}

void TChannelview::Click(TShiftState Shift, int X, int Y)
{
    if (FLayoutEdit) {
        LayoutClick(Shift, X, Y);
        return;
    }
    if (!FActiveCollection)
        return;
    const uint16_t Channel = ChannelAtPoint(X, Y, false);
    // A double click selects the channel under it, or clears the selection when no channel is
    // there.
    if (Shift.Contains(ssDouble)) {
        if (Channel)
            FActiveCollection->SelectChannel(Channel, false);
        else
            FActiveCollection->ClearSelection();
    } else if (!Channel) {
        return;
    } else if (Shift.Contains(ssShift)) {
        FActiveCollection->SelectThru(Channel, false, false);
    } else if (FActiveCollection->Contains(Channel)) {
        FActiveCollection->RemoveChannel(Channel, false);
    } else {
        FActiveCollection->AddChannel(Channel, false);
    }
}

void TChannelview::StartDrag()
{
    SetMouseCapture(true);
    // A level fade hides the cursor and keeps it inside the client area. A layout drag shows the
    // sizing cursor for the handle that was hit.
    FCursorHidden = !FLayoutEdit;
    if (FCursorHidden) {
        SetCursor(crNone);
        TPoint P = FCursor->Pos();
        const TPoint Origin = HandleAllocated() ? ClientToScreen(TPoint{0, 0}) : TPoint{0, 0};
        // With the client origin at screen X 100 and Width 200, the cursor is held to X 100
        // through 299.
        P.X = std::clamp(P.X, Origin.X, Origin.X + std::max(Width() - 1, 0));
        P.Y = std::clamp(P.Y, Origin.Y, Origin.Y + std::max(Height() - 1, 0));
        FCursor->SetPos(P);
    } else {
        SetCursor(CaptureCursorOf(DragKind));
    }
    // Both points start at the same place, so the first step measures from where the capture
    // began.
    FPinnedCursor = FCursor->Pos();
    FLastCursor = FPinnedCursor;
    FCaptured = true;
}

void TChannelview::DragStep()
{
    const TPoint P = FCursor->Pos();
    TDragDeltaMessage Message;
    Message.Msg = OM_DragDelta;
    // A step is the distance from the last cursor point: moving from Y 300 to 296 gives StepY -4.
    Message.StepX = ClampedStep(P.X - FLastCursor.X);
    Message.StepY = ClampedStep(P.Y - FLastCursor.Y);
    if (FLayoutEdit) {
        FLastCursor = P;
    } else {
        // The cursor stays pinned while the levels fade; only vertical steps count.
        if (P.X != FPinnedCursor.X || P.Y != FPinnedCursor.Y)
            FCursor->SetPos(FPinnedCursor);
        if (Message.StepY == 0)
            return;
        // Measures from the pinned point each time, so every step is the distance moved since the
        // cursor was put back.
        FLastCursor = FPinnedCursor;
    }
    Dispatch(Message);
}

void TChannelview::EndCapture()
{
    SetMouseCapture(false);
    // A hidden cursor reappears where the fade began.
    if (FCursorHidden)
        FCursor->SetPos(FPinnedCursor);
    FCursorHidden = false;
    FCaptured = false;
    SetCursor(crDefault);
}

void TChannelview::DragDelta(const TDragDeltaMessage& Message)
{
    if (FLayoutEdit) {
        MoveSelection(Message.StepX, Message.StepY);
        return;
    }
    if (!FActiveCollection)
        return;
    // With StepY -4 the collection gets the wheel-level command with 4.
    TCmdMessage Cmd;
    // Moving up raises the levels.
    SendCmdMessage(Cmd, FActiveCollection, OM_Command, 1, CMD_WheelLevel, -Message.StepY);
}

// ---- layout edit mode ----

void TChannelview::SetLayoutEdit(bool Value)
{
    // Clears any selection before the mode changes, whether it is turning on or off.
    if (FEditSelection)
        FEditSelection->DeselectAll();
    if (!Value) {
        FEditSelection.reset();
        FLayoutEdit = false;
        return;
    }
    // Turning the mode on again keeps the existing edit selection object.
    if (!FEditSelection)
        FEditSelection.reset(New<TEdChanColl>(this));
    // Cells are placed at zoom 1; editing divides by the zoom.
    FZoom = 1.0;
    FLayoutEdit = true;
}

TPoint TChannelview::LayoutPoint(int X, int Y) const
{
    // Layout coordinates are scroll-adjusted and divided by the zoom: X 30 with FScrollX 10 at
    // zoom 2.0 gives 20.
    return TPoint{static_cast<int>(std::nearbyint((X + FScrollX) / FZoom)),
                  static_cast<int>(std::nearbyint((Y + FScrollY) / FZoom))};
}

TVXyObject* TChannelview::ObjectAtPoint(int X, int Y)
{
    TVChannelcoll* Cells = CurrentCells();
    TVXyObject* O = Cells->FindAt(X + FScrollX, Y + FScrollY, false);
    if (!O && Cells->Overlay)
        O = Cells->Overlay->FindAt(X + FScrollX, Y + FScrollY, false);
    return O;
}

TVXyObject* TChannelview::ObjectUnderMouse(int X, int Y)
{
    // Outside layout edit, or with nothing selected, no object counts as under the mouse.
    if (!FLayoutEdit || FEditSelection->Count() == 0)
        return nullptr;
    TVXyObject* First = FEditSelection->ObjectAt(0);
    // When the first selected object shows handles, it is returned wherever the pointer is, so its
    // handles can be grabbed even outside its area.
    return First->ShowHandles ? First : ObjectAtPoint(X, Y);
}

int TChannelview::HitObject(TVXyObject* Obj, int X, int Y)
{
    // Only a selected object yields a hit code. StartDrag and MoveSelection read the code stored
    // in DragKind.
    DragKind = Obj && Obj->Selected ? Obj->HitTest(TPoint{X, Y}) : HT_None;
    return DragKind;
}

TVGraphic* TChannelview::AddFrameAt(uint8_t Kind, int X, int Y)
{
    // The new frame becomes the only selected object.
    FEditSelection->DeselectAll();
    TVGraphic* G = CurrentCells()->AddGraphic(Kind, LayoutPoint(X, Y));
    G->SetZoom(FZoom);
    FEditSelection->Include(G, false);
    Fire(OnSelectObject, G);
    return G;
}

TVChannel* TChannelview::AddCellAt(uint16_t Channel, int X, int Y)
{
    // Unlike AddFrameAt, this adds the new cell to the selection that already exists.
    TVChannel* Cell = CurrentCells()->AddChannelCell(Channel, LayoutPoint(X, Y));
    Cell->SetZoom(FZoom);
    FEditSelection->Include(Cell, false);
    return Cell;
}

void TChannelview::MoveSelection(int DX, int DY)
{
    TPoint Move{};
    TPoint Size{};
    // Each handle moves one edge or corner, and the opposite one stays put. For HT_TopLeft with DX
    // 3, an object moves right by 3 and loses 3 in width, so its right edge stays where it was.
    switch (DragKind) {
    case HT_Body: Move = {DX, DY}; break;
    case HT_TopLeft: Move = {DX, DY}; Size = {-DX, -DY}; break;
    case HT_TopRight: Move = {0, DY}; Size = {DX, -DY}; break;
    case HT_BottomRight: Size = {DX, DY}; break;
    case HT_BottomLeft: Move = {DX, 0}; Size = {-DX, DY}; break;
    default: return;
    }
    TRect Total{};
    for (int32_t I = 0; I < FEditSelection->Count(); ++I) {
        TVXyObject* O = FEditSelection->ObjectAt(I);
        const TRect Old = O->GetArea(1);
        O->Resize(Size);
        O->Owner->MoveObject(O, Move, nullptr);
        TRect Both;
        UnionRects(Both, Old, O->GetArea(1));
        RedrawArea(Both, nullptr);
        TRect Grown;
        UnionRects(Grown, Total, Both);
        // Total starts as an empty rectangle, so the first area replaces it instead of being
        // unioned with it.
        Total = AreaEmpty(Total) ? Both : Grown;
    }
    if (!AreaEmpty(Total))
        Invalidate();
}

void TChannelview::DeleteSelectedObjects()
{
    if (FEditSelection)
        FEditSelection->DeleteSelected();
    Fire(OnSelectObject, nullptr);
}

void TChannelview::LayoutClick(TShiftState Shift, int X, int Y)
{
    TVXyObject* O = ObjectAtPoint(X, Y);
    const bool LeftDouble = Shift.Contains(ssDouble);
    const bool IsCell = dynamic_cast<TVChannel*>(O) != nullptr;
    if (!O)
        FEditSelection->DeselectAll();
    auto TakeKeypadChannel = [&](uint16_t& Channel) {
        const int32_t N = InputAsInteger(true);
        if (!FActiveCollection || N < 0 || N > 0xFFFF || !FActiveCollection->IsValidChannel(static_cast<uint16_t>(N)))
            return false;
        Channel = FActiveCollection->MapChannel(static_cast<uint16_t>(N));
        // The next number is offered, not live: a further cell takes it only with Alt held.
        if (ActiveInputBox)
            ActiveInputBox->SetText(std::to_string(N + 1), false);
        return true;
    };
    uint16_t Channel = 0;
    // A left double click with text in the input box turns the number into a new cell on empty
    // ground, or gives that channel to the cell under the pointer.
    if (LeftDouble && !IsCell && InputHasText(Shift)) {
        if (TakeKeypadChannel(Channel))
            AddCellAt(Channel, X, Y);
    } else if (O && LeftDouble && IsCell && InputHasText(Shift)) {
        if (TakeKeypadChannel(Channel)) {
            O->Owner->SetCellChannel(O, Channel);
            O->Paint();
        }
    } else if (O && Shift.Contains(ssShift)) {
        if (FEditSelection->IndexOf(O) < 0)
            FEditSelection->Include(O, Shift.Contains(ssCtrl));
        else
            FEditSelection->Exclude(O, Shift.Contains(ssCtrl));
    } else if (O && !LeftDouble) {
        FEditSelection->DeselectAll();
        FEditSelection->Include(O, Shift.Contains(ssCtrl));
    }
    // The handler may free the view.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Listeners get the selected object only when exactly one is selected.
    Fire(OnSelectObject, FEditSelection->Count() == 1 ? FEditSelection->ObjectAt(0) : nullptr);
    if (Alive())
        Invalidate();
}

void TChannelview::LayoutDrag(TShiftState Shift, int X, int Y)
{
    if (FCaptured) {
        DragStep();
        return;
    }
    // With Ctrl held and no handle hit, a new frame starts at the press point and is hit-tested at
    // once, so the same drag sizes it.
    if (HitObject(ObjectUnderMouse(X, Y), X, Y) == HT_None && Shift.Contains(ssCtrl)) {
        // The new frame's selection handler may free the view.
        const TLifeFlag::TWatch Alive = LifeWatch();
        TVGraphic* Frame = AddFrameAt(1, X, Y);
        if (!Alive())
            return;
        HitObject(Frame, X, Y);
    }
    // Once the capture begins, later moves go to DragStep, and the release gives no click.
    FLeftDown = false;
    StartDrag();
}
