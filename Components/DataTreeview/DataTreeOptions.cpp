/*
 * Implements the setters of the tree's option sets, colour table and scroll-bar settings. Each
 * setter stores the new value first. Most then tell the owning tree to repaint, recreate its
 * window, update its theme or drop target, clear its selection or move column focus, depending on
 * which members changed, and most of those reactions happen only once the tree reports IsReady. A
 * change is found as the symmetric difference of the old and new sets, built from two set
 * subtractions. AssignTo and Assign copy only between objects of the same kind and hand any other
 * type to the base class.
 */
#include "Components/DataTreeview/DataTreeOptions.h"

#include <algorithm>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeader.h"

namespace {

// Supplies the start value of each colour: clBtnShadow for the disabled, tree-line and header-hot
// colours, clBtnFace for grid lines, border and both unfocused selection colours, clWindowText for
// the hot colour, and clHighlight for every other index, such as the drop mark or focused
// selection.
TColor DefaultColor(TDTColorIndex Index)
{
    switch (Index) {
    case ciDisabledColor:
    case ciTreeLineColor:
    case ciHeaderHotColor:
        return clBtnShadow;
    case ciGridLineColor:
    case ciUnfocusedSelectionColor:
    case ciBorderColor:
    case ciUnfocusedSelectionBorderColor:
        return clBtnFace;
    case ciHotColor:
        return clWindowText;
    default:
        return clHighlight;
    }
}

}

TCustomDataTreeOptions::TCustomDataTreeOptions(TBaseDataTree* AOwner) : FOwner(AOwner)
{
}

void TCustomDataTreeOptions::SetAnimationOptions(TDTAnimationOptions Value)
{
    // Only stores the set, without an equality check; no repaint or other reaction follows.
    FAnimationOptions = Value;
}

void TCustomDataTreeOptions::SetAutoOptions(TDTAutoOptions Value)
{
    if (Value == FAutoOptions)
        return;
    // Symmetric difference: with old {toAutoScroll} and new {toAutoSpanColumns}, Value - old is
    // {toAutoSpanColumns} and old - Value is {toAutoScroll}, so the union contains
    // toAutoSpanColumns and SpanChanged is true. Changes to any other auto option are only stored.
    const bool SpanChanged = (Value - FAutoOptions + (FAutoOptions - Value)).Contains(toAutoSpanColumns);
    FAutoOptions = Value;
    if (SpanChanged && FOwner->IsReady())
        FOwner->Invalidate();
}

void TCustomDataTreeOptions::SetMiscOptions(TDTMiscOptions Value)
{
    if (Value == FMiscOptions)
        return;
    // Changed holds every option switched on or off; each reaction below tests one option of it.
    const TDTMiscOptions Changed = (Value - FMiscOptions) + (FMiscOptions - Value);
    FMiscOptions = Value;
    // Before the tree is ready only the new set is kept; no repaint or window work is attempted.
    if (!FOwner->IsReady())
        return;
    if (Changed.Contains(toCheckSupport))
        FOwner->Invalidate();
    // At design time the check-support repaint still happens, but window recreation and
    // drop-target updates are skipped.
    if (FOwner->ComponentState().Contains(csDesigning))
        return;
    if (Changed.Contains(toFullRepaintOnResize))
        FOwner->RecreateWnd();
    if (Changed.Contains(toAcceptOLEDrop))
        FOwner->UpdateOLEDropTarget();
}

void TCustomDataTreeOptions::SetPaintOptions(TDTPaintOptions Value)
{
    if (Value == FPaintOptions)
        return;
    const TDTPaintOptions ToBeSet = Value - FPaintOptions;
    const TDTPaintOptions Changed = ToBeSet + (FPaintOptions - Value);
    FPaintOptions = Value;
    if (!FOwner->IsReady())
        return;
    // A change that leaves toThemeAware alone only invalidates the client area.
    if (!Changed.Contains(toThemeAware)) {
        FOwner->Invalidate();
        return;
    }
    // Switching theme awareness updates the themed state first, then RedrawWindow with RDW_FRAME
    // repaints the non-client frame as well as the client area.
    FOwner->UpdateThemedState();
    RedrawWindow(FOwner->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_VALIDATE | RDW_FRAME);
}

void TCustomDataTreeOptions::SetSelectionOptions(TDTSelectionOptions Value)
{
    if (Value == FSelectionOptions)
        return;
    const TDTSelectionOptions ToBeSet = Value - FSelectionOptions;
    const TDTSelectionOptions ToBeCleared = FSelectionOptions - Value;
    FSelectionOptions = Value;
    // Toggling multi-select either way, or newly switching on a level or sibling constraint,
    // clears the selection; turning a constraint off keeps it. Unlike the other option setters
    // this runs whether or not the tree is ready.
    if ((ToBeSet + ToBeCleared).Contains(toMultiSelect) ||
        ToBeSet.ContainsAny({toLevelSelectConstraint, toSiblingSelectConstraint}))
        FOwner->ClearSelection();
    TDTHeader* Header = FOwner->Header();
    // Without a header there is no main column to move focus to, so column focus is left as it is.
    if (!Header)
        return;
    // Turning extended focus off while a column above 0 holds focus and the window exists moves
    // focus to the main column and repaints.
    if (ToBeCleared.Contains(toExtendedFocus) && FOwner->FocusedColumn() > 0 && FOwner->HandleAllocated()) {
        FOwner->MoveFocusedColumn(Header->MainColumn());
        FOwner->Invalidate();
    }
    // Runs whenever the new set lacks toExtendedFocus, even if the block above already moved focus
    // or the option was off before.
    if (!Value.Contains(toExtendedFocus))
        FOwner->MoveFocusedColumn(Header->MainColumn());
}

void TCustomDataTreeOptions::AssignTo(TPersistent* Dest)
{
    auto* Options = dynamic_cast<TCustomDataTreeOptions*>(Dest);
    if (!Options) {
        inherited::AssignTo(Dest);
        return;
    }
    // Each of Dest's setters ignores a set equal to its own, so copying identical options triggers
    // no reaction on Dest's tree.
    Options->SetPaintOptions(FPaintOptions);
    Options->SetAnimationOptions(FAnimationOptions);
    Options->SetAutoOptions(FAutoOptions);
    Options->SetSelectionOptions(FSelectionOptions);
    Options->SetMiscOptions(FMiscOptions);
}

void TCustomStringTreeOptions::SetStringOptions(TDTStringOptions Value)
{
    if (Value == FStringOptions)
        return;
    // Only a change of toShowStaticText repaints; other string options are only stored.
    const bool StaticChanged = (Value - FStringOptions + (FStringOptions - Value)).Contains(toShowStaticText);
    FStringOptions = Value;
    if (StaticChanged && Owner()->IsReady())
        Owner()->Invalidate();
}

void TCustomStringTreeOptions::AssignTo(TPersistent* Dest)
{
    // String options are copied only into a string-tree options object; the base AssignTo then
    // copies the five common sets, or hands a Dest of an unrelated type to its own base class.
    if (auto* Options = dynamic_cast<TCustomStringTreeOptions*>(Dest))
        Options->SetStringOptions(FStringOptions);
    inherited::AssignTo(Dest);
}

TDTColors::TDTColors(TBaseDataTree* AOwner) : FOwner(AOwner)
{
    // Fills all DTColorCount entries in index order from DefaultColor.
    for (int I = 0; I < DTColorCount; ++I)
        FColors[I] = DefaultColor(static_cast<TDTColorIndex>(I));
}

void TDTColors::Assign(TPersistent* Source)
{
    auto* Colors = dynamic_cast<TDTColors*>(Source);
    if (!Colors) {
        inherited::Assign(Source);
        return;
    }
    // The whole array is copied at once, bypassing SetColor, so no separate frame redraw happens
    // for the border colour; the single Invalidate is skipped while the tree's UpdateCount is
    // above zero.
    FColors = Colors->FColors;
    if (FOwner->UpdateCount() == 0)
        FOwner->Invalidate();
}

void TDTColors::SetColor(TDTColorIndex Index, TColor Value)
{
    if (FColors[Index] == Value)
        return;
    FColors[Index] = Value;
    if (!FOwner->IsReady())
        return;
    // For the border colour RedrawWindow with RDW_FRAME repaints the non-client frame too, without
    // erasing and without touching child windows; every other colour only invalidates the client
    // area.
    if (Index == ciBorderColor)
        RedrawWindow(FOwner->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_FRAME);
    else
        FOwner->Invalidate();
}

void TScrollBarOptions::Assign(TPersistent* Source)
{
    auto* Options = dynamic_cast<TScrollBarOptions*>(Source);
    if (!Options) {
        inherited::Assign(Source);
        return;
    }
    // AlwaysVisible, ScrollBars and ScrollBarStyle go through their setters, so the first two may
    // recreate the window; the increments are copied directly, bypassing the clamping in their
    // setters.
    SetAlwaysVisible(Options->FAlwaysVisible);
    FHorizontalIncrement = Options->FHorizontalIncrement;
    SetScrollBars(Options->FScrollBars);
    SetScrollBarStyle(Options->FScrollBarStyle);
    FVerticalIncrement = Options->FVerticalIncrement;
}

void TScrollBarOptions::SetAlwaysVisible(bool Value)
{
    if (Value == FAlwaysVisible)
        return;
    FAlwaysVisible = Value;
    // A real change recreates the owner's window, but only once the tree is ready; before that the
    // value is just stored.
    if (FOwner->IsReady())
        FOwner->RecreateWnd();
}

void TScrollBarOptions::SetScrollBars(TScrollStyle Value)
{
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    if (FOwner->IsReady())
        FOwner->RecreateWnd();
}

void TScrollBarOptions::SetHorizontalIncrement(int Value)
{
    // Clamped into MinScrollIncrement..MaxScrollIncrement: 0 becomes 1, 20000 becomes 10000, 20
    // stays 20. The owner is not notified.
    FHorizontalIncrement = std::clamp(Value, MinScrollIncrement, MaxScrollIncrement);
}

void TScrollBarOptions::SetVerticalIncrement(int Value)
{
    // Same clamping as the horizontal increment, again without notifying the owner.
    FVerticalIncrement = std::clamp(Value, MinScrollIncrement, MaxScrollIncrement);
}
