/*
 * Models a channel layout drawn into a cell view's 32-bit bitmap: channel cells, text and frame
 * graphics, and the sorted collections that hold them. Positions are kept in sixteenths (X16,
 * Y16); SetZoom turns them into pixel Left and Top. UpdateBounds then derives Right and Bottom,
 * visibility against the scrolled view, and DevRect in view coordinates, which painting and hit
 * testing use. TVChannelcoll sorts by row, then column, can keep a second index by channel number,
 * and chains graphics into overlay collections. TEdChanColl holds the selection and shows handles
 * only while it has one member.
 */
#include "browser/channels/SViews.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Components/raster32/Rast32.h"
#include "browser/channels/ChanColl.h"
#include "platform/Graphics.h"

namespace {

// Rounds halves to the even neighbour.
int32_t RoundEven(double V)
{
    // nearbyint uses the current rounding mode; under the default round-to-nearest, 2.5 gives 2
    // and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(V));
}

// Both rectangles are right and bottom inclusive.
bool InclusiveRectsMeet(const TRect& A, const TRect& B)
{
    // Edges that only touch count as meeting: {0,0,10,10} and {10,10,20,20} meet.
    return A.Left <= B.Right && B.Left <= A.Right && A.Top <= B.Bottom && B.Top <= A.Bottom;
}

bool InclusiveRectHolds(const TRect& R, TPoint P)
{
    return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

// A handle square: 10 by 10, centred on the corner, right and bottom exclusive.
TRect HandleSquare(int32_t X, int32_t Y)
{
    // For a corner at (100,50) the square is {95,45,105,55}.
    return TRect{X - 5, Y - 5, X + 5, Y + 5};
}

bool HandleHolds(const TRect& R, TPoint P)
{
    // The right and bottom edges are outside: with the square above, X 105 misses.
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// An inclusive rectangle as the bitmap's fills take it.
TRect FillRectOf(const TRect& R)
{
    // Turns inclusive edges into the exclusive ones the fills expect: {0,0,9,9} fills 10 by 10
    // pixels.
    return TRect{R.Left, R.Top, R.Right + 1, R.Bottom + 1};
}

constexpr TColor BarColor = 0xFFFF;
// Channel number text longer than this is cut to its first five characters.
constexpr size_t MaxNumberChars = 5;

// The overlays being loaded on this thread: a deeper chain is refused.
thread_local int OverlayLoadDepth = 0;

}  // namespace

// Format 1 gives two hex digits, format 2 a rounded percentage, and any other value the decimal
// level. Level 255 gives "FF", "100" and "255"; level 128 gives 50.196, which rounds to "50" as a
// percentage. Eight bytes hold the longest text plus its terminator.
std::string LevelDisplayText(uint8_t Level, int Format)
{
    char Buf[8];
    switch (Format) {
    case 1: std::snprintf(Buf, sizeof Buf, "%02X", Level); break;
    case 2: std::snprintf(Buf, sizeof Buf, "%d", RoundEven(Level / 255.0 * 100)); break;
    default: std::snprintf(Buf, sizeof Buf, "%d", Level); break;
    }
    return Buf;
}

// ---- TVXyObject ----

TVXyObject::TVXyObject(TPoint Pos, TVChannelcoll* AOwner)
    : Left(Pos.X), Top(Pos.Y), X16(16 * Pos.X), Y16(16 * Pos.Y), Owner(AOwner)
{
}

TCellView* TVXyObject::View() const
{
    return Owner ? Owner->View : nullptr;
}

void TVXyObject::SetZoom(double Zoom)
{
    // With zoom 1.5 and Y16 160, Top is 160 * 1.5 / 16 = 15.
    Top = RoundEven(Y16 * Zoom / 16);
    Left = RoundEven(X16 * Zoom / 16);
    UpdateBounds(Zoom);
}

void TVXyObject::UpdateBounds(double Zoom)
{
    CalcBounds(Zoom);
    UpdateVisible();
    // DevRect is the layout rectangle shifted by the view's scroll offset; without a view there is
    // no shift.
    const int SX = View() ? View()->ScrollX() : 0;
    const int SY = View() ? View()->ScrollY() : 0;
    DevRect = TRect{Left - SX, Top - SY, Right - SX, Bottom - SY};
}

void TVXyObject::UpdateVisible()
{
    TCellView* V = View();
    if (!V)
        return;
    const int VL = V->ScrollX();
    const int VT = V->ScrollY();
    const int VR = VL + V->ViewWidth();
    const int VB = VT + V->ViewHeight();
    // Only the two corners are tested, and the view's right and bottom edges are exclusive.
    auto Inside = [&](int X, int Y) { return X >= VL && X < VR && Y >= VT && Y < VB; };
    const bool TopLeftIn = Inside(Left, Top);
    const bool BottomRightIn = Inside(Right, Bottom);
    bool Now = false;
    // In partial mode one corner inside is enough, and every update asks for an erase. Otherwise
    // both corners must be inside. A cell leaving the view asks for an erase only while one corner
    // is still inside; otherwise the flag is left as it was.
    if (Owner->PartialVisible) {
        Now = TopLeftIn || BottomRightIn;
        EraseNeeded = true;
    } else {
        Now = TopLeftIn && BottomRightIn;
        if (Visible && !Now)
            EraseNeeded = TopLeftIn || BottomRightIn;
    }
    if (Now != Visible)
        SetVisible(Now);
}

void TVXyObject::MoveTo(TPoint P)
{
    const double Zoom = View() ? View()->Zoom() : 1.0;
    // Takes pixels at the current zoom and converts them back to sixteenths. At zoom 2, X 30
    // becomes 240, and SetZoom then gives Left 30 again.
    X16 = RoundEven(16.0 * P.X / Zoom);
    Y16 = RoundEven(16.0 * P.Y / Zoom);
    SetZoom(Zoom);
}

void TVXyObject::SetSelected(bool Value)
{
    if (Value == Selected)
        return;
    Selected = Value;
    // Deselecting also hides the handles, so the next paint drops them.
    if (!Value)
        ShowHandles = false;
    Paint();
}

void TVXyObject::Invalidate()
{
    if (!View())
        return;
    Paint();
    // GetArea(1) includes the handle margin while handles are shown, so the redraw also covers the
    // handle squares.
    View()->RedrawArea(GetArea(1), nullptr);
}

void TVXyObject::InvalidateArea()
{
    if (View())
        View()->RedrawArea(GetArea(1), this);
}

TRect TVXyObject::GetArea(int Kind) const
{
    const TRect& D = DevRect;
    switch (Kind % 128) {
    case 1:
        // Kind 1 is the whole drawn area: DevRect itself, or DevRect grown by 5 on every side
        // while handles are shown.
        return ShowHandles ? TRect{D.Left - 5, D.Top - 5, D.Right + 5, D.Bottom + 5} : D;
    case HT_Body: return D;
    case HT_TopLeft: return HandleSquare(D.Left, D.Top);
    case HT_TopRight: return HandleSquare(D.Right, D.Top);
    case HT_BottomRight: return HandleSquare(D.Right, D.Bottom);
    case HT_BottomLeft: return HandleSquare(D.Left, D.Bottom);
    default: return TRect{};
    }
}

int TVXyObject::HitTest(TPoint P) const
{
    // Without handles the body is tested first. With handles the squares win over the body, and
    // bottom-right is tried first, so it wins where squares overlap on small objects.
    if (!ShowHandles && InclusiveRectHolds(DevRect, P))
        return HT_Body;
    for (int Kind : {HT_BottomRight, HT_TopLeft, HT_TopRight, HT_BottomLeft}) {
        if (HandleHolds(GetArea(Kind), P))
            return Kind;
    }
    return InclusiveRectHolds(DevRect, P) ? HT_Body : HT_None;
}

void TVXyObject::Load(TSReader& Reader)
{
    inherited::Load(Reader);
    // The read order must match Store field for field; the reserved values are carried through
    // unchanged.
    X16 = Reader.ReadInteger();
    Y16 = Reader.ReadInteger();
    Reserved1 = Reader.ReadInteger();
    Reserved2 = Reader.ReadInteger();
}

void TVXyObject::Store(TSWriter& Writer)
{
    inherited::Store(Writer);
    Writer.WriteInteger(X16);
    Writer.WriteInteger(Y16);
    Writer.WriteInteger(Reserved1);
    Writer.WriteInteger(Reserved2);
}

// ---- TVChannel ----

TVChannel::TVChannel(TPoint Pos, TVChannelcoll* AOwner, uint16_t AChannel) : TVXyObject(Pos, AOwner)
{
    // The channel is set before the bounds are computed. With a view present, bounds come from
    // zoom 1, where Left and Top are Pos itself.
    SetChannel(AChannel);
    if (View())
        UpdateBounds(1.0);
}

void TVChannel::Refresh()
{
    if (Visible)
        Paint();
}

void TVChannel::SetLevel(uint8_t Value)
{
    // An unchanged level repaints nothing.
    if (Value == Level)
        return;
    Level = Value;
    PaintLevel();
}

bool TVChannel::IsSelected() const
{
    TActiveColl* Coll = View() ? View()->ActiveCollection() : nullptr;
    // Selection here means the channel number is in the view's active collection, not the object's
    // Selected flag.
    return Coll && Coll->Contains(Channel);
}

void TVChannel::Erase()
{
    // Only DevRect is filled; the frame that Paint draws one pixel outside it stays on the bitmap.
    if (View())
        View()->Bitmap()->FillRectClippedRect(FillRectOf(DevRect), ColorToColor32(View()->BackColor()));
}

void TVChannel::CalcBounds(double)
{
    const int W = View() ? View()->CellW() : 1;
    const int H = View() ? View()->CellH() : 1;
    // The cell size comes from the view and ignores zoom, and the edges are inclusive: Left 10
    // with width 40 gives Right 49.
    Right = Left + W - 1;
    Bottom = Top + H - 1;
}

void TVChannel::Paint()
{
    TCellView* V = View();
    if (!V)
        return;
    if (!Visible) {
        if (EraseNeeded)
            Erase();
        return;
    }
    TRaster32* B = V->Bitmap();
    const TRect& D = DevRect;
    // The exclusive Right + 2 puts the frame one pixel outside the cell on every side.
    B->FrameRectClipped(D.Left - 1, D.Top - 1, D.Right + 2, D.Bottom + 2, ColorToColor32(V->CellFrameColor()));
    B->FillRectClippedRect(FillRectOf(D), ColorToColor32(V->BackColor()));
    const TColor Band = IsSelected() ? V->SelectedBackColor() : V->NumberBackColorOf(Channel);
    TActiveColl* Coll = V->ActiveCollection();
    // Uses the active collection's text for the channel, or else its decimal number, cut to five
    // characters.
    std::string Text = Coll ? Coll->ChannelText(Channel) : std::to_string(Channel);
    if (Text.size() > MaxNumberChars)
        Text.resize(MaxNumberChars);
    B->Font()->SetColor(V->NumberTextColorOf(Channel));
    const TSize Ext = B->TextExtent(Text);
    // The number band spans the full cell width at text height, and the number is centred over it.
    B->FillRectClipped(D.Left, D.Top, D.Right + 1, D.Top + Ext.cy, ColorToColor32(Band));
    B->TextOut(D.Left + (D.Right - D.Left + 1 - Ext.cx) / 2, D.Top, Text);
    // The background was just repainted, so no bar is left on the bitmap. Zeroing BarHeight makes
    // PaintLevel draw the whole bar instead of a difference.
    BarHeight = 0;
    PaintLevel();
}

void TVChannel::PaintLevel()
{
    TCellView* V = View();
    if (!V || !Visible)
        return;
    TRaster32* B = V->Bitmap();
    const TRect& D = DevRect;
    const int Width = D.Right - D.Left + 1;
    B->Font()->SetColor(V->LevelTextColorOf(this));
    // The level box is sized by the text "100" whatever the format, and sits centred on the bottom
    // edge of the cell.
    const TSize Box = B->TextExtent("100");
    const int X = D.Left + (Width - Box.cx) / 2;
    const int BoxTop = D.Bottom - Box.cy;
    B->FillRectClipped(X, BoxTop, X + Box.cx, D.Bottom, ColorToColor32(V->LevelBackColor()));
    if (V->ShowBars()) {
        // The bar can reach from the box top up to one text height below the cell top. With 60
        // pixels above the box and text 13 high the range is 47, so level 255 gives 47 and level
        // 128 gives 23.6, rounded to 24. The result is clamped to 0 in small cells.
        const uint16_t NewHeight =
            static_cast<uint16_t>(std::max(0, RoundEven((BoxTop - D.Top - Box.cy) * Level / 255.0)));
        // Only the difference is painted: a rise fills the new strip in the bar colour, and a fall
        // repaints the vacated strip with the background.
        if (NewHeight > BarHeight)
            B->FillRectClipped(X, BoxTop - NewHeight, X + Box.cx, BoxTop - BarHeight, ColorToColor32(BarColor));
        else if (NewHeight < BarHeight)
            B->FillRectClipped(X, BoxTop - BarHeight, X + Box.cx, BoxTop - NewHeight, ColorToColor32(V->BackColor()));
        BarHeight = NewHeight;
    }
    // Level 0 leaves the box empty.
    if (Level == 0)
        return;
    const std::string Text = LevelDisplayText(Level, V->Format());
    B->TextOut(D.Left + (Width - B->TextWidth(Text)) / 2, BoxTop, Text);
}

void TVChannel::Load(TSReader& Reader)
{
    inherited::Load(Reader);
    Channel = Reader.ReadWord();
}

void TVChannel::Store(TSWriter& Writer)
{
    inherited::Store(Writer);
    Writer.WriteWord(Channel);
}

// ---- TVGraphic ----

TVGraphic::TVGraphic(TPoint Pos, TVChannelcoll* AOwner) : TVXyObject(Pos, AOwner)
{
    // A graphic starts with the view's background colour as its fill.
    if (View())
        BackColor = ColorToColor32(View()->BackColor());
}

std::string TVGraphic::GetText() const
{
    // Empty text is drawn and measured as "TEXT", but Store writes the empty Text.
    return Text.empty() ? std::string("TEXT") : Text;
}

void TVGraphic::SetKind(uint8_t Value)
{
    if (Value == Kind)
        return;
    if (!View()) {
        Kind = Value;
        return;
    }
    // Switching to text kind 0 first redraws the old frame area. It then measures the text at the
    // zoom implied by the font sizes: 18 scaled over 12 stored gives 1.5.
    if (Value == 0) {
        InvalidateArea();
        Kind = 0;
        UpdateBounds(FontSize != 0 ? static_cast<double>(ScaledFontSize) / FontSize : 1.0);
    }
    Kind = Value;
    Invalidate();
}

void TVGraphic::CalcBounds(double Zoom)
{
    // Frame kinds take their size from W16 and H16: at zoom 1.5, W16 320 gives a width of 30. Text
    // kind 0 is sized by its measured text.
    if (Kind != 0) {
        Right = Left + RoundEven(Zoom * W16 / 16);
        Bottom = Top + RoundEven(Zoom * H16 / 16);
        return;
    }
    ScaledFontSize = RoundEven(Zoom * FontSize);
    // Without a view there is no bitmap to measure with, so the text's bounds collapse to its
    // corner.
    if (!View()) {
        Right = Left;
        Bottom = Top;
        return;
    }
    TRaster32* B = View()->Bitmap();
    B->Font()->SetSize(ScaledFontSize);
    const TSize Ext = B->TextExtent(GetText());
    Right = Left + Ext.cx;
    Bottom = Top + Ext.cy;
}

void TVGraphic::Resize(TPoint Delta)
{
    const double Zoom = View() ? View()->Zoom() : 1.0;
    // Two layout pixels at zoom 1 is the smallest size.
    W16 = std::max(W16 + RoundEven(16.0 * Delta.X / Zoom), 32);
    H16 = std::max(H16 + RoundEven(16.0 * Delta.Y / Zoom), 32);
    SetZoom(Zoom);
}

void TVGraphic::PaintFrame()
{
    TRaster32* B = View()->Bitmap();
    const TRect& D = DevRect;
    // An unselected graphic gets a solid frame; a selected one gets a stippled frame, plus handle
    // squares while ShowHandles is set.
    if (!Selected) {
        B->FrameRectClippedRect(FillRectOf(D), FrameColor);
        return;
    }
    B->SetStipple({0xFF000000, FrameColor});
    B->SetStippleStep(1);
    B->FrameRectStippled(D.Left, D.Top, D.Right, D.Bottom);
    if (!ShowHandles)
        return;
    for (int K : {HT_TopLeft, HT_TopRight, HT_BottomLeft, HT_BottomRight})
        B->FrameRectClippedRect(GetArea(K), 0x7F00FF00);
}

void TVGraphic::Paint()
{
    if (!View() || (!Visible && !EraseNeeded))
        return;
    // Frame graphics draw only their outline and leave the inside as it is.
    if (Kind != 0) {
        PaintFrame();
        return;
    }
    TRaster32* B = View()->Bitmap();
    B->FillRectClippedRect(FillRectOf(DevRect), BackColor);
    if (Selected)
        PaintFrame();
    // The text is drawn in the frame colour, converted from 32-bit, at the size CalcBounds
    // measured with.
    B->Font()->SetColor(Color32ToColor(FrameColor));
    B->Font()->SetSize(ScaledFontSize);
    B->TextOut(DevRect.Left, DevRect.Top, GetText());
}

void TVGraphic::Load(TSReader& Reader)
{
    inherited::Load(Reader);
    // The read order must match Store field for field.
    W16 = Reader.ReadInteger();
    H16 = Reader.ReadInteger();
    Text = Reader.ReadLongStr();
    Kind = Reader.ReadByte();
    FrameColor = Reader.ReadLongWord();
    BackColor = Reader.ReadLongWord();
    ReservedByte = Reader.ReadByte();
    FontSize = Reader.ReadInteger();
    ReservedValue = Reader.ReadInteger();
}

void TVGraphic::Store(TSWriter& Writer)
{
    inherited::Store(Writer);
    Writer.WriteInteger(W16);
    Writer.WriteInteger(H16);
    Writer.WriteLongStr(Text);
    Writer.WriteByte(Kind);
    Writer.WriteLongWord(FrameColor);
    Writer.WriteLongWord(BackColor);
    Writer.WriteByte(ReservedByte);
    Writer.WriteInteger(FontSize);
    Writer.WriteInteger(ReservedValue);
}

// ---- TVNumSortColl ----

TVNumSortColl::TVNumSortColl(int32_t ALimit, int32_t ADelta) : TSortedCollection(ALimit, ADelta)
{
    // Duplicates are allowed so that several cells can show the same channel number.
    SetDuplicates(true);
    SetKeepItems(true);
}

int TVNumSortColl::Compare(TSortKey Key1, TSortKey Key2)
{
    // Keys are compared as unsigned 16-bit channel numbers.
    const auto A = static_cast<uint16_t>(Key1);
    const auto B = static_cast<uint16_t>(Key2);
    return A < B ? -1 : A > B ? 1 : 0;
}

TSortKey TVNumSortColl::KeyOf(void* Item)
{
    return static_cast<TVChannel*>(Item)->Channel;
}

TVChannel* TVNumSortColl::CellOf(uint16_t Channel)
{
    int32_t Index = 0;
    // Returns null when no cell carries the channel.
    return Search(Channel, Index) ? static_cast<TVChannel*>(At(Index)) : nullptr;
}

// ---- TVChannelcoll ----

TVChannelcoll::TVChannelcoll()
{
    SetDuplicates(true);
}

TVChannelcoll::TVChannelcoll(int32_t ALimit, bool WithIndex, bool APartialVisible, int32_t ADelta)
    : TSortedCollection(ALimit, ADelta), PartialVisible(APartialVisible)
{
    SetDuplicates(true);
    if (WithIndex)
        NumberIndex = New<TVNumSortColl>(ALimit, ADelta);
}

TVChannelcoll::~TVChannelcoll()
{
    FreeObject(NumberIndex);
    FreeObject(Overlay);
}

TSortKey TVChannelcoll::PointKey(int32_t X, int32_t Y)
{
    // Y goes in the high 32 bits and X in the low 32 bits, so keys order by row, then column:
    // (3,2) is 0x0000000200000003.
    return static_cast<TSortKey>((static_cast<uint64_t>(static_cast<uint32_t>(Y)) << 32) | static_cast<uint32_t>(X));
}

int TVChannelcoll::Compare(TSortKey Key1, TSortKey Key2)
{
    // Both halves are read back as signed values, so negative coordinates sort before positive
    // ones.
    const auto Y1 = static_cast<int32_t>(static_cast<uint64_t>(Key1) >> 32);
    const auto Y2 = static_cast<int32_t>(static_cast<uint64_t>(Key2) >> 32);
    if (Y1 != Y2)
        return Y1 < Y2 ? -1 : 1;
    const auto X1 = static_cast<int32_t>(static_cast<uint32_t>(Key1));
    const auto X2 = static_cast<int32_t>(static_cast<uint32_t>(Key2));
    return X1 < X2 ? -1 : X1 > X2 ? 1 : 0;
}

TSortKey TVChannelcoll::KeyOf(void* Item)
{
    const auto* Obj = static_cast<TVXyObject*>(Item);
    return PointKey(Obj->Left, Obj->Top);
}

TVChannel* TVChannelcoll::AddChannelCell(uint16_t Channel, TPoint Pos)
{
    // The cell goes into the position order and, when there is one, the number index; the two must
    // stay in step.
    auto* Cell = New<TVChannel>(Pos, this, Channel);
    Insert(Cell);
    if (NumberIndex)
        NumberIndex->Insert(Cell);
    Dirty = true;
    return Cell;
}

void TVChannelcoll::RemoveCell(TVXyObject* Obj)
{
    // Dirty is set even when Obj turns out not to be a member.
    Dirty = true;
    if (IndexOf(Obj) < 0)
        return;
    // The cell leaves the number index before it is freed, so the index keeps no pointer to freed
    // memory.
    if (NumberIndex && Obj->InheritsFrom(TVChannel::StaticClass()))
        NumberIndex->Delete(Obj);
    Delete(Obj);
    Obj->Free();
}

void TVChannelcoll::SetCellChannel(TVXyObject* Cell, uint16_t Channel)
{
    auto* C = dynamic_cast<TVChannel*>(Cell);
    if (!C)
        return;
    // The channel is the number index's sort key, so the cell leaves the index before the change
    // and re-enters after it.
    if (NumberIndex)
        NumberIndex->Delete(C);
    C->SetChannel(Channel);
    if (NumberIndex)
        NumberIndex->Insert(C);
}

bool TVChannelcoll::MoveObject(TVXyObject* Obj, TPoint Delta, TSCollection* Others)
{
    // The position is the sort key, so each object is taken out, moved and inserted again to keep
    // the order.
    auto MoveOne = [Delta](TVChannelcoll* In, TVXyObject* O) {
        In->Delete(O);
        O->MoveTo(TPoint{O->Left + Delta.X, O->Top + Delta.Y});
        In->Insert(O);
    };
    // Obj is moved within its own owner, which may be an overlay. The other objects are moved only
    // when they belong to this collection.
    MoveOne(Obj->Owner ? Obj->Owner : this, Obj);
    for (int32_t I = 0; Others && I < Others->Count(); ++I) {
        auto* O = static_cast<TVXyObject*>(Others->At(I));
        if (O != Obj && IndexOf(O) >= 0)
            MoveOne(this, O);
    }
    Dirty = true;
    return true;
}

TVGraphic* TVChannelcoll::AddGraphic(uint8_t Kind, TPoint Pos)
{
    TVChannelcoll* Target = this;
    // Graphics go into the last overlay of the chain. Only a collection with no overlay creates
    // one, which shares its View.
    while (Target->Overlay)
        Target = Target->Overlay;
    if (Target == this) {
        Overlay = New<TVChannelcoll>(16, false, PartialVisible, 16);
        Overlay->View = View;
        Target = Overlay;
    }
    auto* G = New<TVGraphic>(Pos, Target);
    G->SetKind(Kind);
    G->W16 = 0;
    G->H16 = 0;
    Target->Insert(G);
    return G;
}

void TVChannelcoll::Clear()
{
    // Dirty is set only when something was actually removed.
    Dirty = Count() > 0;
    // The index points at the same cells, so it is emptied before FreeAll frees them.
    if (NumberIndex)
        NumberIndex->DeleteAll();
    FreeAll();
}

void TVChannelcoll::SetZoom(double Zoom)
{
    for (int32_t I = 0; I < Count(); ++I)
        ObjectAt(I)->SetZoom(Zoom);
}

void TVChannelcoll::SetView(TCellView* Value)
{
    // View and zoom pass down the overlay chain. Each collection is re-sorted, because zoom
    // changes Left and Top, which are the sort key.
    for (TVChannelcoll* C = this; C; C = C->Overlay) {
        C->View = Value;
        if (Value) {
            C->SetZoom(Value->Zoom());
            C->Sort();
        }
    }
}

bool TVChannelcoll::ComputeExtent()
{
    bool Any = Count() > 0;
    if (!Any) {
        ExtentTop = ExtentLeft = ExtentBottom = ExtentRight = 0;
    } else {
        // Starting at the integer extremes lets the first object set every bound.
        ExtentTop = ExtentLeft = 2147483647;
        ExtentBottom = ExtentRight = -2147483647;
        for (int32_t I = 0; I < Count(); ++I) {
            const TVXyObject* O = ObjectAt(I);
            ExtentTop = std::min(ExtentTop, O->Top);
            ExtentLeft = std::min(ExtentLeft, O->Left);
            ExtentBottom = std::max(ExtentBottom, O->Bottom);
            ExtentRight = std::max(ExtentRight, O->Right);
        }
    }
    // The recursive call folds in the whole overlay chain.
    if (Overlay && Overlay->ComputeExtent()) {
        // An empty collection's zeros are no extent: the overlay's stands alone.
        if (!Any) {
            ExtentTop = Overlay->ExtentTop;
            ExtentLeft = Overlay->ExtentLeft;
            ExtentBottom = Overlay->ExtentBottom;
            ExtentRight = Overlay->ExtentRight;
        } else {
            ExtentTop = std::min(ExtentTop, Overlay->ExtentTop);
            ExtentLeft = std::min(ExtentLeft, Overlay->ExtentLeft);
            ExtentBottom = std::max(ExtentBottom, Overlay->ExtentBottom);
            ExtentRight = std::max(ExtentRight, Overlay->ExtentRight);
        }
        Any = true;
    }
    return Any;
}

TVXyObject* TVChannelcoll::FindAt(int32_t X, int32_t Y, bool RowOnly)
{
    if (Count() == 0)
        return nullptr;
    int32_t I = 0;
    // Search gives the index where the key would go, which may be Count(). The walk then goes back
    // over earlier entries to rows at or above Y.
    Search(PointKey(X, Y), I);
    I = std::min(I, Count() - 1);
    while (I > 0 && Y < ObjectAt(I)->Top)
        --I;
    for (; I >= 0; --I) {
        TVXyObject* O = ObjectAt(I);
        if (O->Top > Y)
            return nullptr;
        // A row-only search returns the first object at or left of X. A full search needs X inside
        // the inclusive columns and Y above the exclusive bottom, and a hidden hit gives null
        // instead of a further search.
        if (RowOnly) {
            if (O->Left <= X)
                return O;
        } else if (O->Left <= X && X <= O->Right && Y < O->Bottom) {
            return O->Visible ? O : nullptr;
        }
    }
    return nullptr;
}

void TVChannelcoll::Load(TSReader& Reader)
{
    // Overlays load inside their owner's Load: the depth counts the chain above this one.
    if (OverlayLoadDepth > MaxOverlayDepth)
        throw EObjectStreamError("Stream read error");
    inherited::Load(Reader);
    for (int32_t I = 0; I < Count(); ++I) {
        // Every stored item must be a layout object, or the whole load fails.
        auto* O = dynamic_cast<TVXyObject*>(static_cast<TSobject*>(At(I)));
        if (!O)
            throw EObjectStreamError("Stream read error");
        // The owner is not stored, so it is attached again after reading.
        O->Owner = this;
    }
    PartialVisible = Reader.ReadByte() != 0;
    ++OverlayLoadDepth;
    // The depth counter is restored even when the overlay's load throws.
    try {
        Overlay = Reader.GetAs<TVChannelcoll>();
    } catch (...) {
        --OverlayLoadDepth;
        throw;
    }
    --OverlayLoadDepth;
    // The overlay takes its owner's flag, overriding the value it read itself.
    if (Overlay)
        Overlay->PartialVisible = PartialVisible;
    if (Reader.NetFlag())
        return;
    // The stored sixteenths are the layout's positions: bounds follow from them at zoom 1
    // until a view takes the layout (the stored values read as pixels would be 16 times off).
    for (int32_t I = 0; I < Count(); ++I)
        ObjectAt(I)->SetZoom(1.0);
    Sort();
}

void TVChannelcoll::Store(TSWriter& Writer)
{
    inherited::Store(Writer);
    Writer.WriteByte(PartialVisible ? 1 : 0);
    Writer.Put(Overlay);
}

// ---- TEdChanColl ----

TEdChanColl::TEdChanColl(TCellView* AView) : TSCollection(16, 16), View(AView)
{
    SetKeepItems(true);
}

namespace {

bool IsFrameGraphic(TVXyObject* Obj)
{
    auto* G = dynamic_cast<TVGraphic*>(Obj);
    // Kind 0 is text; any other kind is a frame.
    return G && G->Kind != 0;
}

}  // namespace

// Including a frame with its contents also selects every object of the current cells whose
// rectangle meets it. That step does not recurse, because the inner calls pass false.
void TEdChanColl::Include(TVXyObject* Obj, bool WithContents)
{
    if (IndexOf(Obj) < 0)
        Insert(Obj);
    TVChannelcoll* Cells = View ? View->CurrentCells() : nullptr;
    if (WithContents && Cells && IsFrameGraphic(Obj)) {
        for (int32_t I = 0; I < Cells->Count(); ++I) {
            TVXyObject* O = Cells->ObjectAt(I);
            if (IndexOf(O) < 0 && InclusiveRectsMeet(O->DevRect, Obj->DevRect))
                Include(O, false);
        }
    }
    // Handles show only while exactly one object is selected. When a second object arrives, every
    // shown handle is hidden and its area redrawn.
    if (Count() > 1) {
        for (int32_t I = 0; I < Count(); ++I) {
            TVXyObject* O = ObjectAt(I);
            if (!O->ShowHandles)
                continue;
            const TRect Area = O->GetArea(1);
            O->ShowHandles = false;
            if (View)
                View->RedrawArea(Area, nullptr);
        }
    } else if (Count() == 1) {
        ObjectAt(0)->ShowHandles = true;
    }
    // Selection comes after the handle state is decided, so the repaint shows it.
    Obj->SetSelected(true);
}

void TEdChanColl::Exclude(TVXyObject* Obj, bool WithContents)
{
    // The area is taken before deselecting, because SetSelected(false) clears ShowHandles and
    // shrinks GetArea(1).
    TRect Area = Obj->GetArea(1);
    Obj->SetSelected(false);
    Delete(Obj);
    TVChannelcoll* Cells = View ? View->CurrentCells() : nullptr;
    if (WithContents && Cells && IsFrameGraphic(Obj)) {
        Area = Obj->DevRect;
        for (int32_t I = 0; I < Cells->Count(); ++I) {
            TVXyObject* O = Cells->ObjectAt(I);
            if (IndexOf(O) >= 0 && InclusiveRectsMeet(O->DevRect, Area))
                Exclude(O, false);
        }
    }
    // An empty rectangle is not redrawn.
    if (View && (Area.Right > Area.Left || Area.Bottom > Area.Top))
        View->RedrawArea(Area, nullptr);
}

void TEdChanColl::DeselectAll()
{
    for (int32_t I = 0; I < Count(); ++I)
        ObjectAt(I)->SetSelected(false);
    // The objects stay in their layout; only the selection is emptied.
    DeleteAll();
}

void TEdChanColl::DeleteSelected()
{
    // Each owned object is removed and freed by its owner, and DeleteAll then drops the freed
    // pointers. Objects without an owner only leave the selection.
    for (int32_t I = 0; I < Count(); ++I) {
        TVXyObject* O = ObjectAt(I);
        if (O->Owner)
            O->Owner->RemoveCell(O);
    }
    DeleteAll();
}

void RegisterChannelLayoutClasses()
{
    InitSObjects();
    // Registration runs once: an ID already assigned to the channel class means all three classes
    // are in place.
    if (SobjClassId(TVChannel::StaticClass()) != 0)
        return;
    RegisterSobjClass<TVChannel>(VChannelClassId, "Channel cell");
    RegisterSobjClass<TVGraphic>(VGraphicClassId, "Layout graphic");
    RegisterSobjClass<TVChannelcoll>(VChannelcollClassId, "Channel layout");
}
