// The three settings objects every tree owns: its option sets, its colours and its
// scroll-bar settings. Each holds plain values; a change made through a setter takes
// effect on the owning tree at once.
#pragma once

#include <array>
#include <cstdint>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Sets.h"
#include "platform/ui/UiTypes.h"

// Paint flags; in SetPaintOptions a change of toThemeAware updates the themed state and redraws
// the frame, while a change of any other flag only repaints the client area.
enum TDTPaintOption : uint8_t {
    toHideFocusRect,
    toHideSelection,
    toHotTrack,
    toPopupMode,
    toShowBackground,
    toShowButtons,
    toShowDropmark,
    toShowHorzGridLines,
    toShowRoot,
    toShowTreeLines,
    toShowVertGridLines,
    toThemeAware,
    toUseBlendedImages,
    toGhostedIfUnfocused,
    toFullVertGridLines,
    toAlwaysHideSelection,
    toUseBlendedSelection,
};
using TDTPaintOptions = TSet<TDTPaintOption>;

// A single option whose changes trigger no reaction from the options object.
enum TDTAnimationOption : uint8_t { toAnimatedToggle };
using TDTAnimationOptions = TSet<TDTAnimationOption>;

// Of these, only a change of toAutoSpanColumns makes SetAutoOptions repaint the tree; the rest are
// only stored.
enum TDTAutoOption : uint8_t {
    toAutoDropExpand,
    toAutoExpand,
    toAutoScroll,
    toAutoScrollOnExpand,
    toAutoSort,
    toAutoSpanColumns,
    toAutoTristateTracking,
    toAutoHideButtons,
    toAutoDeleteMovedNodes,
    toDisableAutoscrollOnFocus,
    toAutoChangeScale,
    toAutoFreeOnCollapse,
};
using TDTAutoOptions = TSet<TDTAutoOption>;

// Toggling toMultiSelect, or switching on toLevelSelectConstraint or toSiblingSelectConstraint,
// clears the selection; dropping toExtendedFocus moves column focus to the header's main column.
enum TDTSelectionOption : uint8_t {
    toDisableDrawSelection,
    toExtendedFocus,
    toFullRowSelect,
    toLevelSelectConstraint,
    toMiddleClickSelect,
    toMultiSelect,
    toRightClickSelect,
    toSiblingSelectConstraint,
    toCenterScrollIntoView,
    toSimpleDrawSelection,
};
using TDTSelectionOptions = TSet<TDTSelectionOption>;

// A change of toCheckSupport repaints, toFullRepaintOnResize recreates the window, and
// toAcceptOLEDrop updates the drop target; the last two reactions are skipped at design time.
enum TDTMiscOption : uint8_t {
    toAcceptOLEDrop,
    toCheckSupport,
    toEditable,
    toFullRepaintOnResize,
    toGridExtensions,
    toInitOnSave,
    toReportMode,
    toToggleOnDblClick,
    toWheelPanning,
    toReadOnly,
    toVariableNodeHeight,
    toFullRowDrag,
};
using TDTMiscOptions = TSet<TDTMiscOption>;

// Only a change of toShowStaticText makes SetStringOptions repaint.
enum TDTStringOption : uint8_t { toSaveCaptions, toShowStaticText, toAutoAcceptEditChange };
using TDTStringOptions = TSet<TDTStringOption>;

// Start values of the option sets; the animation and selection sets have no default and start
// empty.
constexpr TDTPaintOptions DefaultPaintOptions{toShowButtons,    toShowDropmark, toShowRoot,
                                              toShowTreeLines,  toThemeAware,   toUseBlendedImages};
constexpr TDTAutoOptions DefaultAutoOptions{toAutoDropExpand, toAutoScrollOnExpand, toAutoTristateTracking,
                                            toAutoDeleteMovedNodes};
constexpr TDTMiscOptions DefaultMiscOptions{toAcceptOLEDrop, toFullRepaintOnResize, toInitOnSave,
                                            toToggleOnDblClick, toWheelPanning};
constexpr TDTStringOptions DefaultStringOptions{toSaveCaptions, toAutoAcceptEditChange};

// Holds the five option sets of one tree. Each setter except SetAnimationOptions returns at once
// when the new set equals the stored one, so an unchanged assignment triggers no reaction on the
// owner.
class TCustomDataTreeOptions : public TPersistent {
    TARN_CLASS(TCustomDataTreeOptions, TPersistent)
public:
    explicit TCustomDataTreeOptions(TBaseDataTree* AOwner);

    // Lets subclasses reach the tree, since FOwner is private to this class.
    TBaseDataTree* Owner() const { return FOwner; }

    TDTPaintOptions PaintOptions() const { return FPaintOptions; }
    void SetPaintOptions(TDTPaintOptions Value);
    TDTAnimationOptions AnimationOptions() const { return FAnimationOptions; }
    void SetAnimationOptions(TDTAnimationOptions Value);
    TDTAutoOptions AutoOptions() const { return FAutoOptions; }
    void SetAutoOptions(TDTAutoOptions Value);
    TDTSelectionOptions SelectionOptions() const { return FSelectionOptions; }
    void SetSelectionOptions(TDTSelectionOptions Value);
    TDTMiscOptions MiscOptions() const { return FMiscOptions; }
    void SetMiscOptions(TDTMiscOptions Value);

protected:
    // Writes the five sets into Dest through Dest's setters, so that Dest's tree reacts
    // as to a user change.
    void AssignTo(TPersistent* Dest) override;

private:
    // The tree that setters notify; it is dereferenced without a null check, so it must be valid
    // whenever a setter can react.
    TBaseDataTree* FOwner;
    TDTPaintOptions FPaintOptions = DefaultPaintOptions;
    TDTAnimationOptions FAnimationOptions;
    TDTAutoOptions FAutoOptions = DefaultAutoOptions;
    TDTSelectionOptions FSelectionOptions;
    TDTMiscOptions FMiscOptions = DefaultMiscOptions;
};

// Adds the string option set to the five common sets; it reaches the tree through Owner().
class TCustomStringTreeOptions : public TCustomDataTreeOptions {
    TARN_CLASS(TCustomStringTreeOptions, TCustomDataTreeOptions)
public:
    explicit TCustomStringTreeOptions(TBaseDataTree* AOwner) : TCustomDataTreeOptions(AOwner) {}

    TDTStringOptions StringOptions() const { return FStringOptions; }
    void SetStringOptions(TDTStringOptions Value);

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    TDTStringOptions FStringOptions = DefaultStringOptions;
};

// The option class of the string tree.
class TStringTreeOptions : public TCustomStringTreeOptions {
    TARN_CLASS(TStringTreeOptions, TCustomStringTreeOptions)
public:
    using TCustomStringTreeOptions::TCustomStringTreeOptions;
};

// The tree's configurable colours, one entry per index.
enum TDTColorIndex : uint8_t {
    ciDisabledColor,
    ciDropMarkColor,
    ciDropTargetColor,
    ciFocusedSelectionColor,
    ciGridLineColor,
    ciTreeLineColor,
    ciUnfocusedSelectionColor,
    ciBorderColor,
    ciHotColor,
    ciFocusedSelectionBorderColor,
    ciUnfocusedSelectionBorderColor,
    ciDropTargetBorderColor,
    ciSelectionRectangleBlendColor,
    ciSelectionRectangleBorderColor,
    // Must stay the last index: its value, 14, plus one gives DTColorCount.
    ciHeaderHotColor,
};
// Must equal the number of TDTColorIndex values, because it sizes FColors and bounds the
// constructor's fill loop.
constexpr int DTColorCount = 15;

// Keeps one TColor per TDTColorIndex in a fixed array. The named getters and setters are thin
// wrappers over GetColor and SetColor, so every change to one colour goes through SetColor's
// equality check and repaint logic. Assign replaces the whole array in one step and issues a
// single repaint.
class TDTColors : public TPersistent {
    TARN_CLASS(TDTColors, TPersistent)
public:
    explicit TDTColors(TBaseDataTree* AOwner);

    void Assign(TPersistent* Source) override;

    // Index is used unchecked; it must be a TDTColorIndex value below DTColorCount.
    TColor GetColor(TDTColorIndex Index) const { return FColors[Index]; }
    void SetColor(TDTColorIndex Index, TColor Value);

    TColor DisabledColor() const { return GetColor(ciDisabledColor); }
    void SetDisabledColor(TColor Value) { SetColor(ciDisabledColor, Value); }
    TColor DropMarkColor() const { return GetColor(ciDropMarkColor); }
    void SetDropMarkColor(TColor Value) { SetColor(ciDropMarkColor, Value); }
    TColor DropTargetColor() const { return GetColor(ciDropTargetColor); }
    void SetDropTargetColor(TColor Value) { SetColor(ciDropTargetColor, Value); }
    TColor FocusedSelectionColor() const { return GetColor(ciFocusedSelectionColor); }
    void SetFocusedSelectionColor(TColor Value) { SetColor(ciFocusedSelectionColor, Value); }
    TColor GridLineColor() const { return GetColor(ciGridLineColor); }
    void SetGridLineColor(TColor Value) { SetColor(ciGridLineColor, Value); }
    TColor TreeLineColor() const { return GetColor(ciTreeLineColor); }
    void SetTreeLineColor(TColor Value) { SetColor(ciTreeLineColor, Value); }
    TColor UnfocusedSelectionColor() const { return GetColor(ciUnfocusedSelectionColor); }
    void SetUnfocusedSelectionColor(TColor Value) { SetColor(ciUnfocusedSelectionColor, Value); }
    TColor BorderColor() const { return GetColor(ciBorderColor); }
    void SetBorderColor(TColor Value) { SetColor(ciBorderColor, Value); }
    TColor HotColor() const { return GetColor(ciHotColor); }
    void SetHotColor(TColor Value) { SetColor(ciHotColor, Value); }
    TColor FocusedSelectionBorderColor() const { return GetColor(ciFocusedSelectionBorderColor); }
    void SetFocusedSelectionBorderColor(TColor Value) { SetColor(ciFocusedSelectionBorderColor, Value); }
    TColor UnfocusedSelectionBorderColor() const { return GetColor(ciUnfocusedSelectionBorderColor); }
    void SetUnfocusedSelectionBorderColor(TColor Value) { SetColor(ciUnfocusedSelectionBorderColor, Value); }
    TColor DropTargetBorderColor() const { return GetColor(ciDropTargetBorderColor); }
    void SetDropTargetBorderColor(TColor Value) { SetColor(ciDropTargetBorderColor, Value); }
    TColor SelectionRectangleBlendColor() const { return GetColor(ciSelectionRectangleBlendColor); }
    void SetSelectionRectangleBlendColor(TColor Value) { SetColor(ciSelectionRectangleBlendColor, Value); }
    TColor SelectionRectangleBorderColor() const { return GetColor(ciSelectionRectangleBorderColor); }
    void SetSelectionRectangleBorderColor(TColor Value) { SetColor(ciSelectionRectangleBorderColor, Value); }
    TColor HeaderHotColor() const { return GetColor(ciHeaderHotColor); }
    void SetHeaderHotColor(TColor Value) { SetColor(ciHeaderHotColor, Value); }

private:
    TBaseDataTree* FOwner;
    // Indexed directly by TDTColorIndex and filled from the defaults in the constructor.
    std::array<TColor, DTColorCount> FColors;
};

enum TScrollBarStyle : uint8_t { sbmRegular, sbmFlat, sbm3D };

// Scroll increments are 1..10000 pixels; other values are brought into that range.
constexpr int MinScrollIncrement = 1;
constexpr int MaxScrollIncrement = 10000;

// Scroll-bar settings of one tree: a change of visibility or of which bars exist recreates the
// tree's window once it is ready, the style is only stored, and both increments are clamped into
// the Min/MaxScrollIncrement range by their setters.
class TScrollBarOptions : public TPersistent {
    TARN_CLASS(TScrollBarOptions, TPersistent)
public:
    explicit TScrollBarOptions(TBaseDataTree* AOwner) : FOwner(AOwner) {}

    void Assign(TPersistent* Source) override;
    TBaseDataTree* Owner() const { return FOwner; }

    bool AlwaysVisible() const { return FAlwaysVisible; }
    void SetAlwaysVisible(bool Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    TScrollBarStyle ScrollBarStyle() const { return FScrollBarStyle; }
    // Only stores the style; unlike AlwaysVisible and ScrollBars it does not recreate the window.
    void SetScrollBarStyle(TScrollBarStyle Value) { FScrollBarStyle = Value; }
    int HorizontalIncrement() const { return FHorizontalIncrement; }
    void SetHorizontalIncrement(int Value);
    int VerticalIncrement() const { return FVerticalIncrement; }
    void SetVerticalIncrement(int Value);

private:
    TBaseDataTree* FOwner;
    bool FAlwaysVisible = false;
    TScrollStyle FScrollBars = ssBoth;
    TScrollBarStyle FScrollBarStyle = sbmRegular;
    // Both increments start at 20, inside the allowed range.
    int FHorizontalIncrement = 20;
    int FVerticalIncrement = 20;
};
