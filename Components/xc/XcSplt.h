// The splitter panel: a bevelled panel that divides its inner area into up to four panes
// separated by draggable bars. Each bar keeps its place as pixels and as a percentage of
// its travel, so the split follows the panel when it is resized; a bar may carry a grip
// that sends it to one end and back. Pane order, visibility, bar positions, colours and
// fonts can be kept in an INI control.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/xc/XcCustomPanel.h"
#include "Components/xc/XcCustomScrollBox.h"
#include "Components/xc/XcDrawing.h"
#include "Components/xc/XcIniCtrl.h"
#include "platform/core/Sets.h"

class TXcSplitterPanel;
class TXcSplitterBarItems;

enum TXcSplitterOrientation : uint8_t { spHorzDown, spHorzUp, spVertRight, spVertLeft, spCross };
enum TXcSplitterJump : uint8_t { sjUpLeft, sjDnRight };
enum TXcResizeButtonStyle : uint8_t {
    rbsNoButton,
    rbsGripOnly,
    rbsGripWithArrows,
    rbsFlatGripOnly,
    rbsFlatGripWithArrows
};
enum TXcSplitterIniSaveOption : uint8_t { ssOrderVisible, ssPosition, soColor, soFont };
using TXcSplitterIniSaveOptions = TSet<TXcSplitterIniSaveOption>;
using TXcPercent = uint8_t;

using TXcSplitterPanelEvent = std::function<void(TObject* Sender, int BarIndex)>;

class TXcSplitterBarItem : public TPersistent {
    TARN_CLASS(TXcSplitterBarItem, TPersistent)
public:
    explicit TXcSplitterBarItem(TXcSplitterBarItems* Collection = nullptr);

    // Copies position, limits, percentage, colour, width, range, direction, lock and
    // transparency; not the frame, grip, jump direction, grip colour or remembered position.
    void Assign(TPersistent* Source) override;

    int Index() const;

    int32_t Position() const { return FPosition; }
    // Settles on the nearest whole percent of the range (within Min and Max) unless dragged.
    void SetPosition(int32_t Value);
    TXcPercent PosPercent() const { return FPosPercent; }
    // Values above 100 count as 100.
    void SetPosPercent(int Value);
    int32_t Min() const { return FMin; }
    void SetMin(int32_t Value);
    // The distance the bar keeps from the far end.
    int32_t Max() const { return FMax; }
    void SetMax(int32_t Value);
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value);
    int32_t OldPosition() const { return FOldPosition; }
    void SetOldPosition(int32_t Value) { FOldPosition = Value; }
    TXcBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TXcBorderStyle Value);
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TXcResizeButtonStyle ResizeButtonStyle() const { return FResizeButtonStyle; }
    void SetResizeButtonStyle(TXcResizeButtonStyle Value);
    TXcSplitterJump ResizeDirection() const { return FResizeDirection; }
    void SetResizeDirection(TXcSplitterJump Value);
    TColor ResizeColor() const { return FResizeColor; }
    void SetResizeColor(TColor Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool Hot() const { return FHot; }
    void SetHot(bool Value);
    // The legacy form-stream property "ResizeButton": True gives the flat grip with
    // arrows; read, never written.
    void ReadLegacyResizeButton(bool Value);

    // Travel of the bar: the extent it moves along minus its width; 0 until laid out.
    int32_t Range() const { return FRange; }
    bool Horizontal() const { return FHorizontal; }
    bool Dragging() const { return FDragging; }
    bool Moved() const { return FMoved; }
    // Where the outline of a drag stands while the panes do not follow live.
    int32_t DragPos() const { return FDragPos; }
    // The grip as last painted; empty while the bar shows none.
    const TRect& ButtonRect() const { return FButtonRect; }

    // Position from the percentage (FromPercent, or no position yet) within Min and Max,
    // else the percentage from the position. A bar without travel keeps both.
    void UpdatePosition(bool FromPercent);
    // Sends the bar to its ResizeDirection end, or back to where it was.
    void ToggleJump();

    TNotifyEvent OnChange;

private:
    friend class TXcSplitterPanel;

    // The nearest whole percent of the range the position stands at.
    TXcPercent PercentOfRange() const;
    // The largest position the far end allows: Range - Max.
    int32_t FarLimit() const;
    // All items: the panel lays out and repaints; this item only: the bar is repainted.
    void Changed(bool AllItems);
    void SetLimit(int32_t& Field, int32_t Value);

    TXcSplitterBarItems* FCollection;
    TXcBorderStyle FBorderStyle = lsNone;
    int32_t FRange = 0;
    bool FMoved = false;
    TXcResizeButtonStyle FResizeButtonStyle = rbsNoButton;
    bool FTransparent = false;
    bool FHorizontal = false;
    bool FLocked = false;
    bool FDragging = false;
    int32_t FPosition = -1;
    int32_t FDragPos = 0;
    TXcPercent FPosPercent = 50;
    TXcSplitterJump FResizeDirection = sjUpLeft;
    int32_t FOldPosition = -1;
    int32_t FMin = 0;
    int32_t FMax = 0;
    TColor FResizeColor = clBtnFace;
    TColor FColor = clBtnFace;
    int32_t FWidth = 3;
    bool FHot = false;
    TRect FButtonRect{};
};

// The panel's bars; it owns them.
class TXcSplitterBarItems : public TPersistent {
    TARN_CLASS(TXcSplitterBarItems, TPersistent)
public:
    explicit TXcSplitterBarItems(TXcSplitterPanel* Panel) : FPanel(Panel) {}

    TXcSplitterPanel* Panel() const { return FPanel; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TXcSplitterBarItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
    TXcSplitterBarItem* Add();
    // Frees the last item, then lets the panel lay out again.
    void DeleteLast();
    int IndexOf(const TXcSplitterBarItem* Item) const;
    // Item nil: the panel's full update; else the item's bar is repainted.
    void Update(TXcSplitterBarItem* Item);

private:
    TXcSplitterPanel* FPanel;
    std::vector<std::unique_ptr<TXcSplitterBarItem, TObjectDeleter>> FItems;
};

class TXcSplitterPane : public TXcScrollBox {
    TARN_CLASS(TXcSplitterPane, TXcScrollBox)
public:
    explicit TXcSplitterPane(TComponent* AOwner);

    void BeforeDestruction() override;

    // Makes the pane a child of Panel and registers it there (leaving its old panel).
    void SetSplitterPanel(TXcSplitterPanel* Panel);
    TXcSplitterPanel* SplitterPanel() const { return FSplitterPanel; }
    // Its place in the panel's list when it was added or last renumbered; -1 unattached.
    int32_t PaneIndex() const { return FPaneIndex; }
    bool ParentCtlXP() const { return FParentCtlXP; }
    // A change makes an attached pane take the panel's CtlXP again.
    void SetParentCtlXP(bool Value);
    // A pane's bounds are the panel's to set: its alignment stays alNone.
    void SetAlign(TAlign Value) = delete;

protected:
    void Dispatch(TMessage& Message) override;

private:
    friend class TXcSplitterPanel;

    int32_t FPaneIndex = -1;
    TXcSplitterPanel* FSplitterPanel = nullptr;
    bool FParentCtlXP = true;
};

class TXcSplitterPanel : public TXcCustomBevelPanel {
    TARN_CLASS(TXcSplitterPanel, TXcCustomBevelPanel)
public:
    static constexpr int MaxPanes = 4;

    explicit TXcSplitterPanel(TComponent* AOwner);
    ~TXcSplitterPanel() override;

    void BeforeDestruction() override;
    void Loaded() override;

    int PaneCount() const { return static_cast<int>(FPanes.size()); }
    int VisiblePaneCount() const;
    int ActiveBarCount() const;
    // Nil outside 0 .. PaneCount - 1.
    TXcSplitterPane* Pane(int Index) const;
    // The Index-th visible pane, nil when there is none.
    TXcSplitterPane* VisiblePane(int Index) const;
    TXcSplitterBarItems* Bars() const { return FBars.get(); }
    // The bar's rectangle in client coordinates; empty for a bar that takes no part.
    TRect GetBarRect(int Index);

    // -1 when four panes are registered already (the pane is then never laid out).
    int AddPane(TXcSplitterPane* Pane);
    void RemovePane(TXcSplitterPane* Pane);
    void FreePanes();

    void UpdateBarDirections();
    void UpdateBarRanges(bool FromPercent);
    // Directions, ranges from the percentages, layout and painting.
    void UpdateSplitter();
    void PaintBar(int Index);

    TXcSplitterOrientation Orientation() const { return FOrientation; }
    // spCross is refused while fewer than four panes are registered.
    void SetOrientation(TXcSplitterOrientation Value);
    bool InstantUpdate() const { return FInstantUpdate; }
    void SetInstantUpdate(bool Value) { FInstantUpdate = Value; }
    bool AutoResizePanes() const { return FAutoResizePanes; }
    void SetAutoResizePanes(bool Value) { FAutoResizePanes = Value; }
    int32_t Inset() const { return FInset; }
    bool DragActive() const { return FDragActive; }

    TXcIniCtrl* IniLink() const { return FIniLink; }
    void SetIniLink(TXcIniCtrl* Value);
    TXcIniUse IniUse() const { return FIniUse; }
    void SetIniUse(TXcIniUse Value) { FIniUse = Value; }
    TXcSplitterIniSaveOptions IniSaveOptions() const { return FIniSaveOptions; }
    void SetIniSaveOptions(TXcSplitterIniSaveOptions Value) { FIniSaveOptions = Value; }
    const std::string& Section() const { return FSection; }
    void SetSection(const std::string& Value) { FSection = Value; }
    const std::string& IniKey() const { return FIniKey; }
    void SetIniKey(const std::string& Value) { FIniKey = Value; }

    // Reads at run time when the panel has been built, writes when it goes.
    virtual void ReadIniData();
    virtual void WriteIniData();

    void EndUpdate(bool Repaint) override;

    TXcSplitterPanelEvent OnSplitChange;
    TXcIniCtrlEvent OnIniReadData;
    TXcIniCtrlEvent OnIniWriteData;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Paint() override;
    void ThemeChanged() override;
    void SubObjectChanged(TObject* Sender) override;
    bool ShowDesignFrame() override;
    void DoMouseExit() override;
    void Resize() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    friend class TXcSplitterPane;

    bool Designing() const;
    bool LayoutSuspended() const;
    int ExtentAlong(bool Horizontal);
    void PlacePanes(const TRect& R);
    void PaneVisibilityChanged();
    void PaintResizeButton(TXcSplitterBarItem* Bar, const TRect& Grip, const TRect& Inner);
    TPoint ClampDragPoint(TPoint Old, TPoint New);
    void DrawDragLines();
    // These three answer false when a listener of the splits freed the panel.
    bool FinishDrag(TPoint P);
    bool CancelDrag();
    void StopDragging(TXcSplitterBarItem* Bar);
    void StopDraggingAll();
    bool ReportSplits(const std::vector<int>& Splits);
    void HitTest(TMessage& Message);
    bool SetSplitCursor();
    void DesignHitTest(TMessage& Message);
    TXcIniCtrl* IniStore();
    void WriteIniDataOnDestruction();
    void ReadIniEntries(TXcIniCtrl* Ini);
    void WriteIniEntries(TXcIniCtrl* Ini);
    std::string KeyOf(const char* Suffix) const { return FIniKey + Suffix; }

    std::vector<TXcSplitterPane*> FPanes;
    std::unique_ptr<TXcSplitterBarItems, TObjectDeleter> FBars;
    int32_t FInset = 0;
    TXcSplitterOrientation FOrientation = spVertRight;
    TPoint FLastPoint{-1, -1};
    TPoint FDragPoint{};
    bool FInstantUpdate = false;
    bool FUpdating = false;
    bool FDragActive = false;
    bool FAutoResizePanes = true;
    TXcIniCtrl* FIniLink = nullptr;
    TXcIniUse FIniUse = ioNone;
    TXcSplitterIniSaveOptions FIniSaveOptions{ssOrderVisible, ssPosition};
    std::string FSection = "Common";
    std::string FIniKey = "SplitPanel";
};
