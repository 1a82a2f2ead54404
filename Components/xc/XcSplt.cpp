/*
 * Implements a splitter panel that lays out up to MaxPanes child panes around one to three movable
 * bars, and stores its layout in an INI store. Bar items keep a pixel position, a whole percent of
 * their range, limits, width and grip settings; a change either repaints that one bar or runs
 * UpdateSplitter, which sets bar directions, then ranges, then positions, and realigns.
 * AlignControls hands the area left by the base to PlacePanes, which sizes each visible pane from
 * the bar positions. Mouse handling drags bars live or as an inverted outline, turns grip clicks
 * into jumps, and reports the splits once every bar has settled. FUpdating and streaming suspend
 * the layout, so Loaded reads the INI store first and lays out once afterwards.
 */
#include "Components/xc/XcSplt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "Components/xc/XcClass.h"
#include "Components/xc/core/XcStrUtils.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"

namespace {

// Saturates rather than wraps: 3000000000 becomes 2147483647, and -3000000000 becomes the int32
// minimum.
int32_t ClampToInt32(int64_t Value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Only spHorzDown and spHorzUp make the first bar horizontal; every other orientation, spCross
// included, makes it vertical.
bool IsHorizontalOrientation(TXcSplitterOrientation Value)
{
    return Value == spHorzDown || Value == spHorzUp;
}

// Copies the pieces that SplitBySeparator puts in a temporary string list into a vector; the
// unique_ptr frees the list on return and also when an exception is thrown.
std::vector<std::string> SpltSplit(const std::string& Text, char Sep)
{
    std::unique_ptr<TStringList, TObjectDeleter> List(New<TStringList>());
    xcstr::SplitBySeparator(Text, Sep, List.get());
    std::vector<std::string> Parts;
    for (int I = 0; I < List->Count(); ++I)
        Parts.push_back(List->Strings(I));
    return Parts;
}

// The inverse of SpltSplit, used for writing: the parts are joined with the one-character
// separator.
std::string SpltJoin(const std::vector<std::string>& Parts, char Sep)
{
    return xcstr::JoinWithSeparator(Parts, std::string(1, Sep));
}

// Every entry an integer within Low..High, else nothing.
std::optional<std::vector<int>> SpltIntegers(const std::vector<std::string>& Parts, int Low, int High)
{
    // An empty Parts gives an empty vector rather than nothing, so every caller also checks for an
    // empty list itself.
    std::vector<int> Values;
    for (const std::string& Part : Parts) {
        int32_t Value = 0;
        if (!TryStrToInt(Part, Value) || Value < Low || Value > High)
            return std::nullopt;
        Values.push_back(Value);
    }
    return Values;
}

// Takes the vector by value, so sorting leaves the caller's order intact; {2,0,1} sorts to {0,1,2}
// and passes, while {0,0,2} fails at the second entry.
bool SpltIsPermutation(std::vector<int> Values)
{
    std::sort(Values.begin(), Values.end());
    for (size_t I = 0; I < Values.size(); ++I)
        if (Values[I] != static_cast<int>(I))
            return false;
    return true;
}

// A color identifier is tried first, then StringToColor; a conversion error becomes nothing, which
// lets the caller reject the whole list.
std::optional<TColor> SpltColor(const std::string& Text)
{
    if (std::optional<TColor> Named = IdentToColor(Text))
        return Named;
    try {
        return StringToColor(Text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// Only a font text that converts as a whole reaches the font.
void SpltApplyFont(const std::string& Text, TFont* Font)
{
    // Scratch starts as a copy of the current font, so attributes the text does not set keep their
    // present values. Only EConvertError is caught here; any other exception propagates with Font
    // untouched.
    TFont Scratch;
    Scratch.Assign(Font);
    try {
        StringToFont(Text, &Scratch);
    } catch (const EConvertError&) {
        return;
    }
    Font->Assign(&Scratch);
}

}  // namespace

// ---- bar items ----

TXcSplitterBarItem::TXcSplitterBarItem(TXcSplitterBarItems* Collection) : FCollection(Collection) {}

// Copies position, limits, percent, color, width, range, direction, lock and transparency from
// another bar, then asks for a full splitter update. A source of any other class goes to the base
// Assign.
void TXcSplitterBarItem::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcSplitterBarItem*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    FPosition = Other->FPosition;
    FMin = Other->FMin;
    FMax = Other->FMax;
    FPosPercent = Other->FPosPercent;
    FColor = Other->FColor;
    FWidth = Other->FWidth;
    FRange = Other->FRange;
    FHorizontal = Other->FHorizontal;
    FLocked = Other->FLocked;
    FTransparent = Other->FTransparent;
    Changed(true);
}

// -1 when the item belongs to no collection.
int TXcSplitterBarItem::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

// A null item passed to Update means a full re-layout of the panel; passing this item repaints
// only this bar.
void TXcSplitterBarItem::Changed(bool AllItems)
{
    if (FCollection)
        FCollection->Update(AllItems ? nullptr : this);
}

// Rounds and clamps: position 75 in range 300 gives 25, and position 310 gives 103, which is
// clamped to 100. It is reached only after UpdatePosition has checked that FRange is above zero.
TXcPercent TXcSplitterBarItem::PercentOfRange() const
{
    const double Percent = std::nearbyint(static_cast<double>(FPosition) / FRange * 100.0);
    return static_cast<TXcPercent>(std::clamp(Percent, 0.0, 100.0));
}

void TXcSplitterBarItem::UpdatePosition(bool FromPercent)
{
    // No range yet, either before layout or when the bar is as wide as the extent: position and
    // percent are both left alone.
    if (FRange <= 0)
        return;
    // While dragging, the position rules and only the percent follows. A percent that differs from
    // the stored one means the bar has left the place a grip jump sent it to, so the remembered
    // return position is forgotten.
    if (FDragging) {
        const TXcPercent Q = PercentOfRange();
        if (FOldPosition != -1 && Q != FPosPercent)
            FOldPosition = -1;
        FPosPercent = Q;
        return;
    }
    // A position that was set (not -1) is kept and only the percent is refreshed; -1, or a call
    // from the percent side, derives the position instead.
    if (!FromPercent && FPosition != -1) {
        FPosPercent = PercentOfRange();
        return;
    }
    // Integer arithmetic: 40% of range 250 gives 100. The result is clamped to Min first and to
    // the far limit last, so the far limit wins when the two overlap.
    FPosition = FPosPercent * FRange / 100;
    if (FPosition < FMin)
        FPosition = FMin;
    if (FPosition > FarLimit())
        FPosition = FarLimit();
}

// The furthest position allowed, because Max is a distance kept from the far end: range 300 and
// Max 20 give 280.
int32_t TXcSplitterBarItem::FarLimit() const
{
    // A Max near the bottom of its type would wrap the subtraction round to a far negative.
    return ClampToInt32(static_cast<int64_t>(FRange) - FMax);
}

// Changed(true) runs the full layout, which rebuilds each position from its whole percent. With
// range 300, SetPosition(101) stores percent 34, and the layout then settles the bar at 102. This
// does not happen while layout is suspended or the bar is dragging. OnChange fires only when the
// value differed.
void TXcSplitterBarItem::SetPosition(int32_t Value)
{
    const bool Differs = Value != FPosition;
    FPosition = Value;
    UpdatePosition(false);
    if (Differs)
        Fire(OnChange, this);
    Changed(true);
}

void TXcSplitterBarItem::SetPosPercent(int Value)
{
    // Clamped to 0..100. An unchanged percent does nothing, not even fire OnChange; otherwise
    // UpdatePosition(true) derives the position from the new percent.
    const auto Percent = static_cast<TXcPercent>(std::clamp(Value, 0, 100));
    if (Percent == FPosPercent)
        return;
    FPosPercent = Percent;
    UpdatePosition(true);
    Fire(OnChange, this);
    Changed(true);
}

// Shared by Min, Max and Width. The position is kept and only the percent refreshed here; the full
// update then recomputes ranges and positions from the percents, and this is where a new Width
// changes the range.
void TXcSplitterBarItem::SetLimit(int32_t& Field, int32_t Value)
{
    if (Field == Value)
        return;
    Field = Value;
    UpdatePosition(false);
    Changed(true);
}

void TXcSplitterBarItem::SetMin(int32_t Value)
{
    SetLimit(FMin, Value);
}

void TXcSplitterBarItem::SetMax(int32_t Value)
{
    SetLimit(FMax, Value);
}

void TXcSplitterBarItem::SetWidth(int32_t Value)
{
    SetLimit(FWidth, Value);
}

void TXcSplitterBarItem::SetBorderStyle(TXcBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    Changed(true);
}

void TXcSplitterBarItem::SetLocked(bool Value)
{
    // Locking changes neither layout nor position, so only this bar is repainted.
    if (FLocked == Value)
        return;
    FLocked = Value;
    Changed(false);
}

void TXcSplitterBarItem::SetColor(TColor Value)
{
    // A color change repaints this bar alone.
    if (FColor == Value)
        return;
    FColor = Value;
    Changed(false);
}

void TXcSplitterBarItem::SetResizeButtonStyle(TXcResizeButtonStyle Value)
{
    if (FResizeButtonStyle == Value)
        return;
    FResizeButtonStyle = Value;
    Changed(true);
}

void TXcSplitterBarItem::SetResizeDirection(TXcSplitterJump Value)
{
    if (FResizeDirection == Value)
        return;
    FResizeDirection = Value;
    Changed(true);
}

void TXcSplitterBarItem::SetResizeColor(TColor Value)
{
    if (FResizeColor == Value)
        return;
    FResizeColor = Value;
    Changed(true);
}

void TXcSplitterBarItem::SetTransparent(bool Value)
{
    // Unlike the other look setters, this one also fires OnChange.
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Fire(OnChange, this);
    Changed(true);
}

void TXcSplitterBarItem::SetHot(bool Value)
{
    if (FHot == Value)
        return;
    FHot = Value;
    // Only the grip's look changes: a full update would settle a dropped bar on a whole
    // percent, so the bar moved as the pointer went over its grip.
    Changed(false);
}

// Maps an old boolean property: true becomes the flat grip with arrows, and false leaves the style
// as it is.
void TXcSplitterBarItem::ReadLegacyResizeButton(bool Value)
{
    if (Value)
        SetResizeButtonStyle(rbsFlatGripWithArrows);
}

void TXcSplitterBarItem::ToggleJump()
{
    // The remembered position is set first, so the repaint of the move shows the arrows
    // of the next click.
    if (FOldPosition == -1) {
        // First click: the current place is remembered, and the bar goes to 100% for sjDnRight and
        // to 0% for any other direction.
        FOldPosition = FPosition;
        SetPosPercent(FResizeDirection == sjDnRight ? 100 : 0);
        return;
    }
    // Second click: the remembered place is copied out before it is cleared, then the bar goes
    // back there.
    const int32_t Back = FOldPosition;
    FOldPosition = -1;
    SetPosition(Back);
}

// ---- the bar collection ----

TXcSplitterBarItem* TXcSplitterBarItems::Add()
{
    // The collection owns its items; a new bar starts with its default settings.
    FItems.emplace_back(New<TXcSplitterBarItem>(this));
    return FItems.back().get();
}

void TXcSplitterBarItems::DeleteLast()
{
    // Does nothing on an empty collection; otherwise a full re-layout follows the removal.
    if (FItems.empty())
        return;
    FItems.pop_back();
    Update(nullptr);
}

int TXcSplitterBarItems::IndexOf(const TXcSplitterBarItem* Item) const
{
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].get() == Item)
            return static_cast<int>(I);
    return -1;
}

void TXcSplitterBarItems::Update(TXcSplitterBarItem* Item)
{
    if (!Item) {
        FPanel->UpdateSplitter();
        return;
    }
    const int Index = IndexOf(Item);
    // Repaints only when the item belongs to this collection and the panel's window exists.
    if (Index >= 0 && FPanel->HandleAllocated())
        FPanel->PaintBar(Index);
}

// ---- panes ----

TXcSplitterPane::TXcSplitterPane(TComponent* AOwner) : TXcScrollBox(AOwner)
{
    // Panes start without the XP look and take their parent's color.
    SetCtlXP(false);
    SetParentColor(true);
}

void TXcSplitterPane::BeforeDestruction()
{
    // Leaves the panel before the base destruction runs, so the panel's list never holds a pane
    // that is being freed.
    if (FSplitterPanel)
        FSplitterPanel->RemovePane(this);
    inherited::BeforeDestruction();
}

// Leaves the old panel, reparents, then registers with the new one, and AddPane sets
// FSplitterPanel. If the new panel is already full, AddPane returns -1 and the pane stays parented
// there without being registered.
void TXcSplitterPane::SetSplitterPanel(TXcSplitterPanel* Panel)
{
    if (Panel == FSplitterPanel)
        return;
    if (FSplitterPanel)
        FSplitterPanel->RemovePane(this);
    SetParent(Panel);
    if (Panel)
        Panel->AddPane(this);
}

void TXcSplitterPane::SetParentCtlXP(bool Value)
{
    if (FParentCtlXP == Value)
        return;
    // The panel's XP setting is read again through the message only while this flag is on.
    FParentCtlXP = Value;
    if (FSplitterPanel)
        Perform(CM_XcPARENTCTLXPCHANGED, 0, 0);
}

void TXcSplitterPane::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_VISIBLECHANGED:
        // The base handles the change first, then the panel re-lays out its visible panes; nothing
        // happens while streaming.
        inherited::Dispatch(Message);
        if (!HasState(this, csLoading) && FSplitterPanel)
            FSplitterPanel->PaneVisibilityChanged();
        return;
    case CM_XcPARENTCTLXPCHANGED:
        // Follows the panel's XP setting only when ParentCtlXP is set, and the message goes no
        // further.
        if (!HasState(this, csLoading) && FSplitterPanel && FParentCtlXP)
            SetCtlXP(FSplitterPanel->GetCtlXP());
        return;
    default: inherited::Dispatch(Message);
    }
}

// ---- the panel: panes, bars and layout ----

TXcSplitterPanel::TXcSplitterPanel(TComponent* AOwner)
    : TXcCustomBevelPanel(AOwner), FBars(New<TXcSplitterBarItems>(this))
{
    // The pane class is registered once, on the first panel built, so it can be found by its name.
    [[maybe_unused]] static const bool PaneClassRegistered = [] {
        RegisterClassByName(TXcSplitterPane::StaticClass());
        return true;
    }();
    // Layout stays suspended through the setup below.
    const TFlagGuard Constructing(FUpdating);
    SetCtlXP(false);
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csReplicatable});
    SetBounds(Left(), Top(), 200, 100);
    SetTabStop(false);
    // The bevel inset is read again in Loaded and whenever the bevel changes.
    FInset = GetFaceBevel()->InsetLeftTop();
}

TXcSplitterPanel::~TXcSplitterPanel() = default;

void TXcSplitterPanel::BeforeDestruction()
{
    // The panes are still there to be written; the base frees the children next.
    FUpdating = true;
    // Only outside design time does the panel write its INI entries.
    if (!Designing())
        WriteIniDataOnDestruction();
    // Each Free reaches RemovePane through the pane's BeforeDestruction and shrinks FPanes;
    // FUpdating keeps RemovePane from re-laying out.
    FreePanes();
    inherited::BeforeDestruction();
}

void TXcSplitterPanel::Loaded()
{
    inherited::Loaded();
    FInset = GetFaceBevel()->InsetLeftTop();
    if (!Designing()) {
        // The INI read sets percents and visibility without a layout after each value; the three
        // calls below lay out once.
        const TFlagGuard Reading(FUpdating);
        ReadIniData();
    }
    UpdateBarDirections();
    UpdateBarRanges(true);
    Realign();
}

bool TXcSplitterPanel::Designing() const
{
    return HasState(this, csDesigning);
}

bool TXcSplitterPanel::LayoutSuspended() const
{
    // Suspended while FUpdating is set or while the panel is streaming.
    return FUpdating || HasState(this, csLoading);
}

int TXcSplitterPanel::VisiblePaneCount() const
{
    // At design time hidden panes count too, so they stay laid out.
    if (Designing())
        return PaneCount();
    return static_cast<int>(
        std::count_if(FPanes.begin(), FPanes.end(), [](TXcSplitterPane* P) { return P->Visible(); }));
}

int TXcSplitterPanel::ActiveBarCount() const
{
    // One bar per gap between visible panes, never more bars than exist: 3 visible panes with 2
    // bars give 2, and 1 visible pane gives 0.
    return std::clamp(VisiblePaneCount() - 1, 0, FBars->Count());
}

TXcSplitterPane* TXcSplitterPanel::Pane(int Index) const
{
    return Index >= 0 && Index < PaneCount() ? FPanes[static_cast<size_t>(Index)] : nullptr;
}

TXcSplitterPane* TXcSplitterPanel::VisiblePane(int Index) const
{
    // Index counts only visible panes (every pane at design time); the result is nullptr when
    // fewer exist.
    for (TXcSplitterPane* P : FPanes) {
        if (!Designing() && !P->Visible())
            continue;
        if (Index-- == 0)
            return P;
    }
    return nullptr;
}

int TXcSplitterPanel::AddPane(TXcSplitterPane* Pane)
{
    // A full panel returns -1 and does not record the pane.
    if (PaneCount() >= MaxPanes)
        return -1;
    FPanes.push_back(Pane);
    const int Index = PaneCount() - 1;
    Pane->FSplitterPanel = this;
    Pane->FPaneIndex = Index;
    // A bar is added only when the new pane leaves a gap without one.
    if (FBars->Count() < PaneCount() - 1)
        FBars->Add();
    if (!FUpdating) {
        UpdateBarRanges(true);
        if (!IsUpdating())
            Realign();
    }
    return Index;
}

void TXcSplitterPanel::RemovePane(TXcSplitterPane* Pane)
{
    auto It = std::find(FPanes.begin(), FPanes.end(), Pane);
    if (It == FPanes.end())
        return;
    // The pane is unlinked and the rest are renumbered. A cross needs four panes, so it falls back
    // to spVertRight.
    Pane->FSplitterPanel = nullptr;
    Pane->FPaneIndex = -1;
    FPanes.erase(It);
    for (int I = 0; I < PaneCount(); ++I)
        FPanes[static_cast<size_t>(I)]->FPaneIndex = I;
    if (FOrientation == spCross)
        FOrientation = spVertRight;
    if (FUpdating)
        return;
    // A surplus bar is removed, and that removal runs the update itself; otherwise the splitter
    // updates directly.
    if (PaneCount() - 1 < FBars->Count() && FBars->Count() > 0)
        FBars->DeleteLast();
    else
        UpdateSplitter();
}

void TXcSplitterPanel::FreePanes()
{
    // Each Free ends in RemovePane through the pane's BeforeDestruction, which empties the list
    // one pane at a time and so ends the loop.
    while (!FPanes.empty())
        FPanes.back()->Free();
}

void TXcSplitterPanel::PaneVisibilityChanged()
{
    // Hiding or showing a pane leaves the cross layout, as removing one does.
    if (FOrientation == spCross)
        FOrientation = spVertRight;
    UpdateSplitter();
}

void TXcSplitterPanel::UpdateBarDirections()
{
    if (HasState(this, csLoading) || IsDestroying(this))
        return;
    // Bar 0 follows the orientation and bar 1 crosses it. Bar 2 crosses bar 0 too, except in a
    // cross, so spHorzDown with four panes gives a horizontal bar 0 and vertical bars 1 and 2.
    const int Visible = VisiblePaneCount();
    if (Visible < 2 || FBars->Count() < Visible - 1)
        return;
    const bool First = IsHorizontalOrientation(FOrientation);
    FBars->Items(0)->FHorizontal = First;
    if (Visible >= 3)
        FBars->Items(1)->FHorizontal = !First;
    if (Visible == 4 && FOrientation != spCross)
        FBars->Items(2)->FHorizontal = !First;
}

int TXcSplitterPanel::ExtentAlong(bool Horizontal)
{
    // A horizontal bar moves up and down: its extent is the inner height.
    return Horizontal ? ClientHeight() - 2 * FInset : ClientWidth() - 2 * FInset;
}

void TXcSplitterPanel::UpdateBarRanges(bool FromPercent)
{
    // The range is the inner extent less the bar's width: inner height 200 and width 4 give 196.
    // Bars beyond the active count keep their old range.
    if (LayoutSuspended())
        return;
    const int Visible = VisiblePaneCount();
    const int Active = ActiveBarCount();
    const bool FirstHorizontal = IsHorizontalOrientation(FOrientation);
    for (int I = 0; I < Active; ++I) {
        // In a cross, bar 2 gets no range, and with fewer than four visible panes no bar gets one.
        if (FOrientation == spCross && (Visible < 4 || I == 2))
            continue;
        TXcSplitterBarItem* Bar = FBars->Items(I);
        const bool Horizontal = I == 0 ? FirstHorizontal : !FirstHorizontal;
        Bar->FRange = ExtentAlong(Horizontal) - Bar->FWidth;
    }
    // Ranges are set first and positions after, because UpdatePosition reads FRange.
    for (int I = 0; I < Active; ++I)
        FBars->Items(I)->UpdatePosition(FromPercent);
}

void TXcSplitterPanel::UpdateSplitter()
{
    // Skipped inside BeginUpdate, while suspended and while destroying; otherwise it runs the same
    // sequence as Loaded, followed by a repaint.
    if (IsUpdating() || LayoutSuspended() || IsDestroying(this))
        return;
    UpdateBarDirections();
    UpdateBarRanges(true);
    Realign();
    if (HandleAllocated())
        Repaint();
}

void TXcSplitterPanel::SetOrientation(TXcSplitterOrientation Value)
{
    if (Value == FOrientation)
        return;
    // spCross is refused until the panel holds MaxPanes panes, except while streaming, where the
    // value is taken as it is.
    if (Value == spCross && PaneCount() < MaxPanes && !HasState(this, csLoading))
        return;
    FOrientation = Value;
    UpdateBarDirections();
    UpdateBarRanges(true);
    Realign();
}

TRect TXcSplitterPanel::GetBarRect(int Index)
{
    // Client coordinates inside the inset. The result is empty for too few panes, for an index
    // outside the active bars, and for the third bar of a cross.
    const int Visible = VisiblePaneCount();
    if (Visible < 2 || Index < 0 || Index >= ActiveBarCount())
        return TRect{};
    if (FOrientation == spCross && (Visible < 4 || Index == 2))
        return TRect{};
    const int E = FInset;
    const int IW = ClientWidth() - 2 * E;
    const int IH = ClientHeight() - 2 * E;
    auto P = [this](int I) { return FBars->Items(I)->FPosition; };
    auto W = [this](int I) { return FBars->Items(I)->FWidth; };
    // Bar I dividing the part above, below, left of or right of bar 0.
    auto Upper = [&](int I) { return Bounds(E + P(I), E, W(I), P(0)); };
    auto Lower = [&](int I) { return Bounds(E + P(I), E + P(0) + W(0), W(I), IH - P(0) - W(0)); };
    auto Left = [&](int I) { return Bounds(E, E + P(I), P(0), W(I)); };
    auto Right = [&](int I) { return Bounds(E + P(0) + W(0), E + P(I), IW - P(0) - W(0), W(I)); };
    const bool Horizontal = IsHorizontalOrientation(FOrientation);
    // Bar 0 spans the whole inner width or height. With inset 2, a client of 200 by 100, and a
    // horizontal bar at 50 with width 4, it gives Bounds(2, 52, 196, 4).
    if (Index == 0)
        return Horizontal ? Bounds(E, E + P(0), IW, W(0)) : Bounds(E + P(0), E, W(0), IH);
    // In a cross, bar 1 spans the full width across bar 0.
    if (FOrientation == spCross)
        return Bounds(E, E + P(1), IW, W(1));
    // With four panes, bars 1 and 2 each divide one side of bar 0.
    if (Visible == 4)
        return Horizontal ? (Index == 1 ? Upper(1) : Lower(2)) : (Index == 1 ? Left(1) : Right(2));
    // With three panes, bar 1 divides the side that the orientation names: spHorzDown takes the
    // part below bar 0, and any orientation not listed takes the part left of it.
    switch (FOrientation) {
    case spHorzDown: return Lower(1);
    case spHorzUp: return Upper(1);
    case spVertRight: return Right(1);
    default: return Left(1);
    }
}

void TXcSplitterPanel::AlignControls(TControl* AControl, TRect& Rect)
{
    // A child's OnResize may free this panel.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::AlignControls(AControl, Rect);
    if (Alive())
        PlacePanes(Rect);
}

void TXcSplitterPanel::PlacePanes(const TRect& R)
{
    // R is the area left by the base alignment, and the bar positions are offsets from its top
    // left.
    const int Visible = VisiblePaneCount();
    if (Visible == 0 || FBars->Count() < Visible - 1)
        return;
    // A cross with two or three visible panes has no layout here, so those panes keep their
    // bounds.
    if (FOrientation == spCross && (Visible == 2 || Visible == 3))
        return;
    const int L = R.Left;
    const int T = R.Top;
    const int Rr = R.Right;
    const int B = R.Bottom;
    auto P = [this](int I) { return FBars->Items(I)->FPosition; };
    auto W = [this](int I) { return FBars->Items(I)->FWidth; };
    std::vector<TRect> Places;
    const bool Horizontal = IsHorizontalOrientation(FOrientation);
    if (Visible == 1) {
        Places = {R};
    } else if (Visible == 2) {
        // With R from top 0 to 200 and a bar at 80 with width 5, the panes get rows 0..80 and
        // 85..200.
        if (Horizontal)
            Places = {Rect(L, T, Rr, T + P(0)), Rect(L, T + P(0) + W(0), Rr, B)};
        else
            Places = {Rect(L, T, L + P(0), B), Rect(L + P(0) + W(0), T, Rr, B)};
    } else if (Visible == 3) {
        // The first pane takes the undivided side and the next two share the side divided by bar
        // 1.
        switch (FOrientation) {
        case spHorzDown:
            Places = {Rect(L, T, Rr, T + P(0)), Rect(L + P(1) + W(1), T + P(0) + W(0), Rr, B),
                      Rect(L, T + P(0) + W(0), L + P(1), B)};
            break;
        case spHorzUp:
            Places = {Rect(L, T, L + P(1), T + P(0)), Rect(L + P(1) + W(1), T, Rr, T + P(0)),
                      Rect(L, T + P(0) + W(0), Rr, B)};
            break;
        case spVertRight:
            Places = {Rect(L, T, L + P(0), B), Rect(L + P(0) + W(0), T, Rr, T + P(1)),
                      Rect(L + P(0) + W(0), T + P(1) + W(1), Rr, B)};
            break;
        default:
            Places = {Rect(L, T, L + P(0), T + P(1)), Rect(L + P(0) + W(0), T, Rr, B),
                      Rect(L, T + P(1) + W(1), L + P(0), B)};
            break;
        }
    } else if (Horizontal) {
        // Four panes are listed clockwise from the top left: top left, top right, bottom right,
        // bottom left.
        Places = {Rect(L, T, L + P(1), T + P(0)), Rect(L + P(1) + W(1), T, Rr, T + P(0)),
                  Rect(L + P(2) + W(2), T + P(0) + W(0), Rr, B), Rect(L, T + P(0) + W(0), L + P(2), B)};
    } else if (FOrientation == spCross) {
        Places = {Rect(L, T, L + P(0), T + P(1)), Rect(L + P(0) + W(0), T, Rr, T + P(1)),
                  Rect(L + P(0) + W(0), T + P(1) + W(1), Rr, B), Rect(L, T + P(1) + W(1), L + P(0), B)};
    } else {
        // Vertical with four panes: bar 1 divides the left column and bar 2 the right one, again
        // listed clockwise.
        Places = {Rect(L, T, L + P(0), T + P(1)), Rect(L + P(0) + W(0), T, Rr, T + P(2)),
                  Rect(L + P(0) + W(0), T + P(2) + W(2), Rr, B), Rect(L, T + P(1) + W(1), L + P(0), B)};
    }
    // A pane's OnResize may free this panel: the panes left are not placed.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (int K = 0; K < Visible && Alive(); ++K)
        VisiblePane(K)->SetBoundsRect(Places[static_cast<size_t>(K)]);
}

void TXcSplitterPanel::Resize()
{
    // The caller's OnResize may free this panel.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::Resize();
    if (!Alive() || LayoutSuspended())
        return;
    // With AutoResizePanes, the bars keep their percent and move with the new size; without it,
    // they keep their pixel positions and only the percent is recomputed.
    UpdateBarRanges(FAutoResizePanes);
    Realign();
}

void TXcSplitterPanel::EndUpdate(bool Repaint)
{
    // Realign, not the base repaint, follows when a repaint is asked for.
    inherited::EndUpdate(false);
    if (Repaint)
        Realign();
}

void TXcSplitterPanel::SubObjectChanged(TObject* Sender)
{
    inherited::SubObjectChanged(Sender);
    const int32_t Old = std::exchange(FInset, GetFaceBevel()->InsetLeftTop());
    // The bars' travel is measured inside the inset: laid out with the old one, a bar at
    // the far end would stand in the bevel or beyond the panel until the next resize.
    if (FInset != Old)
        UpdateSplitter();
}

void TXcSplitterPanel::ThemeChanged()
{
    inherited::ThemeChanged();
    // The children hear of the theme change, so panes that follow the parent's XP setting apply it
    // again.
    NotifyControls(CM_XcPARENTCTLXPCHANGED);
}

void TXcSplitterPanel::DoMouseExit()
{
    // The pointer has left the panel, so every active grip loses its highlight.
    for (int I = 0; I < ActiveBarCount(); ++I)
        FBars->Items(I)->SetHot(false);
}

void TXcSplitterPanel::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // A linked INI control that goes away is dropped. At design time, with linking chosen and no
    // link set, the first INI control inserted becomes the link.
    if (Operation == opRemove && AComponent == FIniLink)
        FIniLink = nullptr;
    if (Operation == opInsert && Designing() && FIniUse == ioUseLink && !FIniLink)
        if (auto* Ini = dynamic_cast<TXcIniCtrl*>(AComponent))
            SetIniLink(Ini);
}

void TXcSplitterPanel::SetIniLink(TXcIniCtrl* Value)
{
    SetReference(FIniLink, Value);
}

// ---- painting ----

bool TXcSplitterPanel::ShowDesignFrame()
{
    // The design frame shows only while no pane is visible.
    return VisiblePaneCount() == 0 && inherited::ShowDesignFrame();
}

void TXcSplitterPanel::Paint()
{
    // Panes visible: the bevel is painted, then each active bar. Painting a bar also records its
    // grip rectangle, which clicks, hover and the cursor rely on.
    if (VisiblePaneCount() == 0 && inherited::ShowDesignFrame()) {
        inherited::Paint();
        if (Designing())
            Canvas()->TextOut(5, 5, "No Panes (use Context Menu to add Panes).");
        return;
    }
    TRect Inner;
    GetFaceBevel()->PaintBevel(Canvas(), ClientRect(), Inner, Transparent());
    for (int I = 0; I < ActiveBarCount(); ++I)
        PaintBar(I);
}

void TXcSplitterPanel::PaintBar(int Index)
{
    if (LayoutSuspended() || Index < 0 || Index >= FBars->Count())
        return;
    TXcSplitterBarItem* Bar = FBars->Items(Index);
    const TRect Whole = GetBarRect(Index);
    TRect R = Whole;
    TCanvas* C = Canvas();
    // The dot step in PaintResizeButton is taken from Inner, the bar as it stands after its border
    // is drawn. The extended border styles widen the fill by one pixel on one side.
    DrawBorderStyle(C, R, Bar->FBorderStyle, 0);
    const TRect Inner = R;
    if (Bar->FBorderStyle == lsLoweredExt) {
        ++R.Right;
        ++R.Bottom;
    } else if (Bar->FBorderStyle == lsRaisedExt) {
        --R.Left;
        --R.Top;
    }
    // A transparent bar shows the parent's background when that can be drawn; otherwise the bar is
    // filled with its own color.
    if (!(Bar->FTransparent && ShowsParentBackground() && DrawBackgroundPart(C, R, 0, TPoint{0, 0}))) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Bar->FColor);
        C->FillRect(R);
    }
    if (Bar->FResizeButtonStyle == rbsNoButton || R.Width() <= 0 || R.Height() <= 0) {
        // No grip shows: the one painted before is gone, else a click where it had been
        // still jumped the bar and the pointer there still lit it up.
        Bar->FButtonRect = TRect{};
        return;
    }
    // The grip is 50 pixels centred along the bar, then clipped to the bar: a fill running from 2
    // to 198 gives a grip from 75 to 125.
    TRect Grip = R;
    if (Bar->FHorizontal) {
        Grip.Left = R.Left + R.Width() / 2 - 25;
        Grip.Right = Grip.Left + 50;
    } else {
        Grip.Top = R.Top + R.Height() / 2 - 25;
        Grip.Bottom = Grip.Top + 50;
    }
    Grip = Rect(std::max(Grip.Left, Whole.Left), std::max(Grip.Top, Whole.Top), std::min(Grip.Right, Whole.Right),
                std::min(Grip.Bottom, Whole.Bottom));
    Bar->FButtonRect = Grip;
    PaintResizeButton(Bar, Grip, Inner);
}

void TXcSplitterPanel::PaintResizeButton(TXcSplitterBarItem* Bar, const TRect& Grip, const TRect& Inner)
{
    TCanvas* C = Canvas();
    TRect G = Grip;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Bar->FResizeColor);
    C->FillRect(G);
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(RGB(128, 128, 128));
    const TXcResizeButtonStyle Style = Bar->FResizeButtonStyle;
    const bool Raised = Style == rbsGripOnly || Style == rbsGripWithArrows;
    // Raised styles always get a box with a white highlight; flat styles get one only while hot.
    if (Raised || Bar->FHot) {
        C->Rectangle(G);
        C->Pen()->SetColor(clWhite);
        C->MoveTo(G.Left + 1, G.Bottom - 2);
        C->LineTo(G.Left + 1, G.Top + 1);
        C->LineTo(G.Right - 1, G.Top + 1);
        C->Pen()->SetColor(clBlack);
    }
    // A hot raised grip gets the application's pattern bitmap over its face.
    if (Raised && Bar->FHot && xc::LibraryApplication)
        PatternFillRect(C->Handle(), G, xc::LibraryApplication->GetPatternBitmap(clBlack));
    // The step is 4 unless the bar is narrow: inner width 6 gives 4, 5 gives 3, and 2 gives 1.
    int Step = 4;
    if (Inner.Width() < 8)
        Step = Inner.Width() < 3 ? 1 : Inner.Width() - 2;
    const bool Horizontal = Bar->FHorizontal;
    // The grip is inset by 3 only when its size across the bar exceeds 5.
    if ((Horizontal ? G.Height() : G.Width()) > 5)
        InflateRect(G, -3, -3);
    std::vector<TPoint> Dots;
    if (Horizontal) {
        const int Y = G.Top + G.Height() / 2;
        // Dots start two steps in and stop short of the last step: a grip running 78..122 with
        // step 4 gets dots at 86, 90, and so on up to 114.
        for (int X = G.Left + 2 * Step; X < G.Right - Step; X += Step)
            Dots.push_back(TPoint{X, Y});
    } else {
        const int X = G.Left + G.Width() / 2;
        for (int Y = G.Top + 2 * Step; Y < G.Bottom - Step; Y += Step)
            Dots.push_back(TPoint{X, Y});
    }
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(clBtnShadow);
    for (const TPoint& Dot : Dots) {
        C->Rectangle(Dot.X, Dot.Y, Dot.X + 2, Dot.Y + 2);
        C->SetPixels(Dot.X, Dot.Y, clWhite);
    }
    const bool Arrows = Style == rbsGripWithArrows || Style == rbsFlatGripWithArrows;
    // Arrows need an arrow style and at least one step of room along the grip.
    if (!Arrows || (Horizontal ? G.Width() : G.Height()) < Step)
        return;
    // The arrows show where the next grip click sends the bar.
    const bool TowardsStart = (Bar->FResizeDirection == sjUpLeft && Bar->FOldPosition == -1) ||
                              (Bar->FResizeDirection == sjDnRight && Bar->FOldPosition != -1);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBlack);
    const int Half = Step / 2;
    auto Triangle = [&](int Along, int Across) {
        // Along runs with the bar, Across over it; the point faces the travel.
        const int Tip = TowardsStart ? -Half : Half;
        if (Horizontal)
            C->Polygon(
                {TPoint{Along, Across - Tip}, TPoint{Along + Step, Across - Tip}, TPoint{Along + Half, Across + Tip}});
        else
            C->Polygon(
                {TPoint{Across - Tip, Along}, TPoint{Across - Tip, Along + Step}, TPoint{Across + Tip, Along + Half}});
    };
    // One triangle is drawn at each end of the grip.
    if (Horizontal) {
        const int Y = G.Top + G.Height() / 2;
        Triangle(G.Left, Y);
        Triangle(G.Right - Step, Y);
    } else {
        const int X = G.Left + G.Width() / 2;
        Triangle(G.Top, X);
        Triangle(G.Bottom - Step, X);
    }
}

// ---- dragging and the cursor ----

void TXcSplitterPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Every unlocked bar under the press starts dragging.
    if (Button == mbLeft) {
        FDragPoint = TPoint{X, Y};
        // The crossing of two bars takes both.
        for (int I = 0; I < ActiveBarCount(); ++I) {
            TXcSplitterBarItem* Bar = FBars->Items(I);
            if (Bar->FLocked || !PtInRect(GetBarRect(I), FDragPoint))
                continue;
            FDragActive = true;
            Bar->FDragging = true;
            // In outline mode, FDragPos tracks the outline, and the bar stays where it is until
            // the release.
            if (!FInstantUpdate)
                Bar->FDragPos = Bar->FPosition;
        }
        // Inverted drawing: this first call shows the outline, and the next call on the same spot
        // erases it.
        if (FDragActive)
            DrawDragLines();
    }
    inherited::MouseDown(Button, Shift, X, Y);
}

void TXcSplitterPanel::MouseMove(TShiftState Shift, int X, int Y)
{
    const TPoint P{X, Y};
    if (Shift.Contains(ssLeft) && FDragActive) {
        // The point is clamped so that no dragged bar passes its limits; the resulting delta then
        // moves each bar along its own axis.
        const TPoint New = ClampDragPoint(FDragPoint, P);
        const int DX = New.X - FDragPoint.X;
        const int DY = New.Y - FDragPoint.Y;
        FDragPoint = New;
        // Erases the old outline; the call after the loop draws the new one.
        DrawDragLines();
        for (int I = 0; I < ActiveBarCount(); ++I) {
            TXcSplitterBarItem* Bar = FBars->Items(I);
            if (!Bar->FDragging)
                continue;
            const int D = Bar->FHorizontal ? DY : DX;
            if (FInstantUpdate)
                Bar->SetPosition(Bar->FPosition + D);
            else
                Bar->FDragPos += D;
            Bar->FMoved = true;
        }
        DrawDragLines();
        return;
    }
    // With no drag running, grips light up under the pointer, except at design time.
    if (!Designing())
        for (int I = 0; I < ActiveBarCount(); ++I)
            FBars->Items(I)->SetHot(PtInRect(FBars->Items(I)->FButtonRect, P));
    inherited::MouseMove(Shift, X, Y);
}

void TXcSplitterPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A false result means a listener freed the panel, so nothing more runs on it.
    if (Button == mbLeft && FDragActive && !FinishDrag(TPoint{X, Y}))
        return;
    inherited::MouseUp(Button, Shift, X, Y);
}

bool TXcSplitterPanel::FinishDrag(TPoint P)
{
    // The outline is erased before any position changes.
    FDragActive = false;
    DrawDragLines();
    std::vector<int> Splits;
    try {
        const int Active = ActiveBarCount();
        for (int I = 0; I < FBars->Count(); ++I) {
            TXcSplitterBarItem* Bar = FBars->Items(I);
            if (!Bar->FDragging)
                continue;
            if (I >= Active) {
                // Its pane was hidden during the drag: the bar takes no part now and only
                // stops, else it stayed dragging and went along with every later drag.
                StopDragging(Bar);
                continue;
            }
            const bool OnGrip = PtInRect(Bar->FButtonRect, P);
            // A release on the grip within 5 pixels of the start counts as a grip click: with the
            // bar at 100 and the outline at 103, the bar jumps instead of moving.
            if (!FInstantUpdate && std::abs(Bar->FPosition - Bar->FDragPos) <= 5 && OnGrip) {
                Bar->FDragging = false;
                Bar->ToggleJump();
            } else {
                // Still dragging while the outline's place is taken: no snapping to a percent.
                if (!FInstantUpdate)
                    Bar->SetPosition(Bar->FDragPos);
                Bar->FDragging = false;
                // In live mode, a grip click that never moved the bar jumps as well.
                if (OnGrip && !Bar->FMoved)
                    Bar->ToggleJump();
            }
            Bar->FMoved = false;
            // A grip jump changes the split as much as a drag does: listeners hear of both.
            Splits.push_back(I);
        }
    } catch (...) {
        // A bar's change handler failed: the bars not settled yet stop where they are.
        StopDraggingAll();
        throw;
    }
    // The panes are placed once for all the bars, then the listeners are told.
    Realign();
    return ReportSplits(Splits);
}

bool TXcSplitterPanel::CancelDrag()
{
    // A drag whose release never comes (cancel mode, another window taking the mouse)
    // would leave its bars dragging: they would ignore every later position and go along
    // with the next press elsewhere. The outline is dropped; a live drag has moved the
    // panes already, so its listeners hear of that split.
    if (!FDragActive)
        return true;
    FDragActive = false;
    DrawDragLines();
    std::vector<int> Splits;
    for (int I = 0; I < FBars->Count(); ++I) {
        TXcSplitterBarItem* Bar = FBars->Items(I);
        if (!Bar->FDragging)
            continue;
        // Only a live drag that actually moved changes the split; an outline drag never moved its
        // bars.
        if (FInstantUpdate && Bar->FMoved)
            Splits.push_back(I);
        StopDragging(Bar);
    }
    Realign();
    return ReportSplits(Splits);
}

void TXcSplitterPanel::StopDragging(TXcSplitterBarItem* Bar)
{
    Bar->FDragging = false;
    Bar->FMoved = false;
}

void TXcSplitterPanel::StopDraggingAll()
{
    for (int I = 0; I < FBars->Count(); ++I)
        StopDragging(FBars->Items(I));
}

bool TXcSplitterPanel::ReportSplits(const std::vector<int>& Splits)
{
    // Listeners hear of the splits once every bar has settled, not bar by bar: one that
    // fails then leaves no bar dragging. One that frees the panel ends the report.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (int I : Splits) {
        Fire(OnSplitChange, this, I);
        if (!Alive())
            return false;
    }
    return true;
}

TPoint TXcSplitterPanel::ClampDragPoint(TPoint Old, TPoint New)
{
    // With the bar at 100, Min 20 and the press at x=300, a move to x=150 asks for 150 pixels back
    // but only 80 remain, so x becomes 220.
    for (int I = 0; I < ActiveBarCount(); ++I) {
        TXcSplitterBarItem* Bar = FBars->Items(I);
        if (!Bar->FDragging)
            continue;
        // In 64 bits: limits at the ends of their type must not wrap the distances round.
        const int64_t C = FInstantUpdate ? Bar->FPosition : Bar->FDragPos;
        const int64_t From = Bar->FHorizontal ? Old.Y : Old.X;
        int& To = Bar->FHorizontal ? New.Y : New.X;
        if (From - To > C - Bar->FMin)
            To = ClampToInt32(From + Bar->FMin - C);
        if (To - From > Bar->FarLimit() - C)
            To = ClampToInt32(From - C + Bar->FarLimit());
    }
    return New;
}

void TXcSplitterPanel::DrawDragLines()
{
    if (FInstantUpdate || !HandleAllocated())
        return;
    // An inverting blit on the screen DC, so drawing the same outline twice restores the screen;
    // callers pair their calls around each change.
    HDC DC = GetDC(nullptr);
    if (!DC)
        return;
    for (int I = 0; I < ActiveBarCount(); ++I) {
        TXcSplitterBarItem* Bar = FBars->Items(I);
        if (!Bar->FDragging)
            continue;
        const TRect R = GetBarRect(I);
        // The outline sits at the drag position plus the inset and spans the bar's current extent
        // across.
        const int Near = FInset + Bar->FDragPos;
        const int Far = Near + Bar->FWidth;
        const TPoint TopLeft = ClientToScreen(Bar->FHorizontal ? TPoint{R.Left, Near} : TPoint{Near, R.Top});
        const TPoint BottomRight = ClientToScreen(Bar->FHorizontal ? TPoint{R.Right, Far} : TPoint{Far, R.Bottom});
        PatBlt(DC, TopLeft.X, TopLeft.Y, BottomRight.X - TopLeft.X, BottomRight.Y - TopLeft.Y, DSTINVERT);
    }
    ReleaseDC(nullptr, DC);
}

void TXcSplitterPanel::HitTest(TMessage& Message)
{
    inherited::Dispatch(Message);
    // The hit-test point is kept in client coordinates for the WM_SETCURSOR that follows.
    FLastPoint = ScreenToClient(TWMNCHitTest{Message}.Pos());
}

bool TXcSplitterPanel::SetSplitCursor()
{
    // When two bars lie under the point the cursor is a cross, over the first bar's grip it is an
    // arrow, and otherwise it is a split cursor across the bar. The result is false when no
    // unlocked bar is hit.
    TXcSplitterBarItem* First = nullptr;
    int Hits = 0;
    for (int I = 0; I < ActiveBarCount(); ++I) {
        TXcSplitterBarItem* Bar = FBars->Items(I);
        if (Bar->FLocked || !PtInRect(GetBarRect(I), FLastPoint))
            continue;
        if (!First)
            First = Bar;
        ++Hits;
    }
    if (!First)
        return false;
    TCursor Cursor = First->FHorizontal ? crVSplit : crHSplit;
    if (Hits == 2)
        Cursor = crCross;
    else if (First->FResizeButtonStyle != rbsNoButton && PtInRect(First->FButtonRect, FLastPoint))
        Cursor = crArrow;
    ::SetCursor(CursorHandle(Cursor));
    return true;
}

void TXcSplitterPanel::DesignHitTest(TMessage& Message)
{
    TWMMouse Mouse{Message};
    bool OverBar = false;
    for (int I = 0; I < ActiveBarCount(); ++I)
        OverBar = OverBar || PtInRect(GetBarRect(I), Mouse.Pos());
    // At design time the panel takes the mouse while the left button is down over a bar, or while
    // a drag runs.
    Message.Result = ((Mouse.Keys() & MK_LBUTTON) && OverBar) || FDragActive ? 1 : 0;
}

void TXcSplitterPanel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCHITTEST: HitTest(Message); return;
    case WM_SETCURSOR: {
        const bool Handled = TWMSetCursor{Message}.HitTest() == HTCLIENT && SetSplitCursor();
        // A hit-test point serves one cursor message, whatever its hit code.
        if (!Designing())
            FLastPoint = TPoint{-1, -1};
        if (Handled)
            Message.Result = 1;
        else
            inherited::Dispatch(Message);
        return;
    }
    case CM_DESIGNHITTEST: DesignHitTest(Message); return;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // The release lets go of the mouse before MouseUp finishes the drag: only a press
        // cancelled or whose mouse another window took ends it here. The listeners of a
        // cancelled drag may free the panel.
        if (PressCancelled(Message) && !CancelDrag())
            return;
        inherited::Dispatch(Message);
        return;
    default: inherited::Dispatch(Message);
    }
}

// ---- INI persistence ----

TXcIniCtrl* TXcSplitterPanel::IniStore()
{
    // ioUseLink gives the linked control, ioUseGlobal gives the application's control, and any
    // other setting gives none.
    if (FIniUse == ioUseLink)
        return FIniLink;
    if (FIniUse == ioUseGlobal && xc::LibraryApplication)
        return xc::LibraryApplication->IniCtrl();
    return nullptr;
}

void TXcSplitterPanel::ReadIniData()
{
    TXcIniCtrl* Ini = IniStore();
    if (Ini)
        ReadIniEntries(Ini);
    // OnIniReadData fires even when there is no store, with a null control.
    Fire(OnIniReadData, this, Ini, FSection);
}

void TXcSplitterPanel::WriteIniData()
{
    TXcIniCtrl* Ini = IniStore();
    if (Ini)
        WriteIniEntries(Ini);
    Fire(OnIniWriteData, this, Ini, FSection);
}

void TXcSplitterPanel::WriteIniDataOnDestruction()
{
    // The panel goes whatever its store answers: a write that fails (a registry key that
    // cannot be opened) is reported, never carried out of the destruction. At program end
    // the forms go after the application object, and then there is no one to tell.
    try {
        WriteIniData();
    } catch (...) {
        if (Application)
            Application->HandleException(this);
    }
}

void TXcSplitterPanel::ReadIniEntries(TXcIniCtrl* Ini)
{
    // A list is taken only as a whole: the right count and every entry well-formed.
    auto Read = [&](const char* Suffix, char Sep) {
        return SpltSplit(Ini->ReadString(FSection, KeyOf(Suffix), ""), Sep);
    };
    const auto Panes = static_cast<size_t>(PaneCount());
    const auto BarCount = static_cast<size_t>(FBars->Count());
    if (FIniSaveOptions.Contains(ssOrderVisible)) {
        // PaneO holds, for each place, the old index of the pane to put there: "2,0,1" moves the
        // third pane to the front.
        const auto Order = SpltIntegers(Read("PaneO", ','), 0, PaneCount() - 1);
        if (Order && !Order->empty() && Order->size() == Panes && SpltIsPermutation(*Order)) {
            const std::vector<TXcSplitterPane*> Old = FPanes;
            for (size_t K = 0; K < Panes; ++K)
                FPanes[K] = Old[static_cast<size_t>((*Order)[K])];
        }
        // PaneV applies per place after the reordering: 1 shows the pane and 0 hides it.
        const auto Shown = SpltIntegers(Read("PaneV", ','), 0, 1);
        if (Shown && !Shown->empty() && Shown->size() == Panes)
            for (size_t K = 0; K < Panes; ++K)
                FPanes[K]->SetVisible((*Shown)[K] == 1);
    }
    if (FIniSaveOptions.Contains(ssPosition)) {
        // Whole percents in bar order go through SetPosPercent, so the positions follow the
        // current ranges.
        const auto Percents = SpltIntegers(Read("Bars", ','), 0, 100);
        if (Percents && !Percents->empty() && Percents->size() == BarCount)
            for (size_t K = 0; K < BarCount; ++K)
                FBars->Items(static_cast<int>(K))->SetPosPercent((*Percents)[K]);
        const auto Olds = SpltIntegers(Read("BarsOld", ','), std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max());
        if (Olds && !Olds->empty() && Olds->size() == BarCount)
            for (size_t K = 0; K < BarCount; ++K)
                FBars->Items(static_cast<int>(K))->SetOldPosition((*Olds)[K]);
    }
    if (FIniSaveOptions.Contains(soColor)) {
        // Every entry must convert and the count must match the panes, or no color changes.
        const std::vector<std::string> Entries = Read("Colors", ',');
        std::vector<TColor> Colors;
        for (const std::string& Entry : Entries)
            if (std::optional<TColor> Color = SpltColor(Entry))
                Colors.push_back(*Color);
        if (!Entries.empty() && Colors.size() == Entries.size() && Colors.size() == Panes)
            for (size_t K = 0; K < Panes; ++K)
                FPanes[K]->SetColor(Colors[K]);
    }
    if (FIniSaveOptions.Contains(soFont)) {
        // Fonts are separated by '|' and each applies on its own, so a font text that fails leaves
        // that pane's font while the others still apply.
        const std::vector<std::string> Fonts = Read("Fonts", '|');
        if (!Fonts.empty() && Fonts.size() == Panes)
            for (size_t K = 0; K < Panes; ++K)
                SpltApplyFont(Fonts[K], FPanes[K]->Font());
    }
}

void TXcSplitterPanel::WriteIniEntries(TXcIniCtrl* Ini)
{
    auto Write = [&](const char* Suffix, const std::vector<std::string>& Parts, char Sep) {
        Ini->WriteString(FSection, KeyOf(Suffix), SpltJoin(Parts, Sep));
    };
    auto Delete = [&](const char* Suffix) { Ini->DeleteKey(FSection, KeyOf(Suffix)); };
    auto PerPane = [&](auto Text) {
        std::vector<std::string> Parts;
        for (TXcSplitterPane* P : FPanes)
            Parts.push_back(Text(P));
        return Parts;
    };
    // Every bar is written, also one whose pane is hidden, so its place survives.
    auto PerBar = [&](auto Text) {
        std::vector<std::string> Parts;
        for (int I = 0; I < FBars->Count(); ++I)
            Parts.push_back(Text(FBars->Items(I)));
        return Parts;
    };
    // Turning an option off deletes its keys, so a later read finds nothing to apply.
    if (FIniSaveOptions.Contains(ssOrderVisible)) {
        // Each pane's index is written in list order.
        Write("PaneO", PerPane([](TXcSplitterPane* P) { return std::to_string(P->PaneIndex()); }), ',');
        Write("PaneV", PerPane([](TXcSplitterPane* P) { return std::string(P->Visible() ? "1" : "0"); }), ',');
    } else {
        Delete("PaneO");
        Delete("PaneV");
    }
    if (FIniSaveOptions.Contains(ssPosition)) {
        Write("Bars", PerBar([](TXcSplitterBarItem* B) { return std::to_string(B->PosPercent()); }), ',');
        Write("BarsOld", PerBar([](TXcSplitterBarItem* B) { return std::to_string(B->OldPosition()); }), ',');
    } else {
        Delete("Bars");
    }
    if (FIniSaveOptions.Contains(soColor))
        Write("Colors", PerPane([](TXcSplitterPane* P) { return ColorToString(P->Color()); }), ',');
    else
        Delete("Colors");
    if (FIniSaveOptions.Contains(soFont))
        Write("Fonts", PerPane([](TXcSplitterPane* P) { return FontToString(P->Font()); }), '|');
    else
        Delete("Fonts");
}
