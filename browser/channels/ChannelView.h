// The channel view: a custom control that shows DMX channels as a grid of cells (number
// on top, level below, optionally a level bar between) drawn into its own 32-bit bitmap,
// which it copies to the window. The user selects channels with the mouse, fades the
// selected levels by dragging with the right button, scrolls, and changes the cell size
// with Shift and the wheel. A layout edit mode places, moves and resizes cells and frames
// of a user layout freely.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "browser/channels/SViews.h"
#include "platform/ui/Controls.h"

class TActiveColl;
class TRaster32;
class TScrollBar;

// Sent by the view to itself for each step of a captured drag: the cursor's step, clamped
// to -127..127 on each axis.
constexpr uint32_t OM_DragDelta = 0x8579;
struct TDragDeltaMessage : TMessage {
    int8_t StepX = 0;
    int8_t StepY = 0;
};

// Where the view reads the mouse cursor and puts it back while it pins it; tests give one
// of their own.
class TCursorSource {
public:
    virtual ~TCursorSource() = default;
    // Screen coordinates.
    virtual TPoint Pos();
    virtual void SetPos(TPoint P);
};

using TChannelFilter = std::function<bool(uint16_t Channel)>;
using TSelectObjectEvent = std::function<void(TVXyObject* Obj)>;

// Layout codes; codes above 0 are user layouts.
constexpr int32_t LayoutNumeric = 0;
constexpr int32_t LayoutPacked = -1;
constexpr int32_t LayoutSelectedOnly = -2;
constexpr int32_t LayoutFollowSelection = -3;
constexpr int32_t LayoutFixed = -5;

class TChannelview : public TCustomControl, public TCellView {
    TARN_CLASS(TChannelview, TCustomControl)
public:
    // Without Collection the view makes and owns one of ChannelCount channels.
    TChannelview(TObject* AFrame, uint16_t AChannelCount, TScrollBar* AHScroll, TScrollBar* AVScroll,
                 TActiveColl* Collection, const TRect& ABounds, TComponent* AOwner);
    ~TChannelview() override;

    // Taking a parent builds and paints the cells.
    void SetParent(TWinControl* AParent) override;

    // ---- what the cells read ----
    int ScrollX() const override { return FScrollX; }
    int ScrollY() const override { return FScrollY; }
    int ViewWidth() const override;
    int ViewHeight() const override;
    double Zoom() const override { return FZoom; }
    int CellW() const override { return FCellW; }
    int CellH() const override { return FCellH; }
    int Format() const override { return FFormat; }
    bool ShowBars() const override { return FShowBars; }
    TColor BackColor() const override { return FBackColor; }
    TColor CellFrameColor() const override { return FCellFrameColor; }
    TColor SelectedBackColor() const override { return FSelectedBackColor; }
    TColor LevelBackColor() const override { return FLevelBackColor; }
    TColor NumberTextColorOf(uint16_t Channel) override;
    TColor NumberBackColorOf(uint16_t Channel) override;
    TColor LevelTextColorOf(TVChannel* Cell) override;
    TActiveColl* ActiveCollection() const override { return FActiveCollection; }
    TRaster32* Bitmap() const override { return FBitmap.get(); }
    void RedrawArea(const TRect& R, TVXyObject* Except) override;
    TVChannelcoll* CurrentCells() override;

    // ---- settings ----
    uint16_t ChannelCount() const { return FChannelCount; }
    void SetChannelCount(uint16_t Value);
    void SetActiveCollection(TActiveColl* Coll);
    void CreateOwnCollection();
    void SetShowBars(bool Value);
    // Neither side goes below 1.
    virtual void SetCellSize(TPoint Size);
    int32_t Layout() const { return FLayout; }
    virtual void SetLayout(int32_t Code);
    void SetPacked() { SetLayout(LayoutPacked); }
    void SetFormat(int Value);
    // Channel c's level is byte c-1 of Levels, for the view and its collection alike.
    void SetLevelData(std::span<uint8_t> Levels);
    void SetLevelReader(std::function<uint8_t(uint16_t)> Reader);
    void SetLevelWriter(std::function<void(uint16_t, uint8_t)> Writer);
    void SetChannelFilter(TChannelFilter Filter) { FChannelFilter = std::move(Filter); }
    void SetCursorSource(TCursorSource* Source);
    void SetUserCells(TVChannelcoll* Coll);
    bool ActiveState() const { return FActiveState; }
    void SetActiveState(bool Value);
    TVChannelcoll* NumericCells() const { return FNumericCells.get(); }
    TVChannelcoll* UserCells() const { return FUserCells.get(); }
    TObject* Frame() const { return FFrame; }

    uint8_t GetLevel(uint16_t Channel);
    bool IsChannelSelected(uint16_t Channel) const;
    // The channel of the cell at a client point; 0 when none.
    uint16_t ChannelAtPoint(int X, int Y, bool RowOnly);
    // The channels of the first and the last visible cell in reading order.
    void VisibleRange(uint16_t& First, uint16_t& Last);

    // ---- layout and painting ----
    int CellNumberWidth();
    int CellHeightBase();
    void Relayout(bool Rebuild, bool Repaint);
    void ResizeBitmap();
    void ResetBitmap();
    void RefreshAll();
    void RefreshLevels();
    void FullRepaint();
    void ReplaceAll();
    void UpdateScrollBars();
    void ScrollTo(TPoint P);

    // ---- mouse and keys, as the host passes them on ----
    void MouseDownAt(TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseUpAt(TMouseButton Button, TShiftState Shift, int X, int Y);
    // Answers whether the move was used (a drag under way).
    bool MouseMoveAt(TShiftState Shift, int X, int Y);
    bool MouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    bool Captured() const { return FCaptured; }
    bool DragStarted() const { return FDragStarted; }

    // ---- layout edit mode ----
    bool LayoutEdit() const { return FLayoutEdit; }
    void SetLayoutEdit(bool Value);
    TEdChanColl* EditSelection() const { return FEditSelection.get(); }
    int DragKind = HT_None;
    TVXyObject* ObjectAtPoint(int X, int Y);
    TVXyObject* ObjectUnderMouse(int X, int Y);
    int HitObject(TVXyObject* Obj, int X, int Y);
    TVGraphic* AddFrameAt(uint8_t Kind, int X, int Y);
    TVChannel* AddCellAt(uint16_t Channel, int X, int Y);
    void MoveSelection(int DX, int DY);
    void DeleteSelectedObjects();

    TSelectObjectEvent OnSelectObject;
    TNotifyEvent OnLayoutChanged;

protected:
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    virtual void BuildCells();
    // Called with False before every cell is repainted and with True before they are
    // re-bounded; nothing here.
    virtual void BeforeCellsRepaint(bool) {}

private:
    bool BuiltInLayout() const;
    bool Admits(uint16_t Channel);
    void PlaceCells();
    void RepaintCells();
    void DrawBorder();
    void ForEachObject(const std::function<void(TVXyObject*)>& Action);
    void CheckCollection(TObject* Coll, bool Active);
    void BringCurrentIntoView();
    void Click(TShiftState Shift, int X, int Y);
    void LayoutClick(TShiftState Shift, int X, int Y);
    void LayoutDrag(TShiftState Shift, int X, int Y);
    void StartDrag();
    void DragStep();
    void EndCapture();
    void LosePress();
    void DragDelta(const TDragDeltaMessage& Message);
    TPoint LayoutPoint(int X, int Y) const;
    void MoveBar(TScrollBar* Bar, int Delta);
    void VScrollChanged();
    void HScrollChanged();

    TObject* FFrame;
    std::unique_ptr<TVChannelcoll, TObjectDeleter> FUserCells;
    TActiveColl* FActiveCollection = nullptr;
    int FScrollX = 0;
    int FScrollY = 0;
    std::span<uint8_t> FLevelData;
    TScrollBar* FVScroll;
    TScrollBar* FHScroll;
    uint16_t FChannelCount;
    bool FShowBars = false;
    TColor FNumberTextColor = 0xFFFFFF;
    TColor FLevelBackColor = 0;
    TColor FCellFrameColor = 0xFFFFFF;
    TColor FNumberBackColor = 0x808080;
    TColor FLevelTextColor = 0xFFFF;
    TColor FBackColor = 0;
    TColor FSelectedBackColor = 0x8000;
    std::function<uint8_t(uint16_t)> FLevelReader;
    int FFormat = 2;
    int FUpdateDepth = 0;
    TChannelFilter FChannelFilter;
    bool FActiveState = false;
    bool FLayoutEdit = false;
    std::unique_ptr<TEdChanColl, TObjectDeleter> FEditSelection;
    double FZoom = 1.0;
    bool FRightDown = false;
    bool FLeftDown = false;
    bool FCaptured = false;
    bool FDragStarted = false;
    bool FCursorHidden = false;
    int FDownX = 0;
    int FDownY = 0;
    TPoint FLastCursor{};
    TPoint FPinnedCursor{};
    std::unique_ptr<TVChannelcoll, TObjectDeleter> FNumericCells;
    int FCellW = 40;
    int FCellH = 50;
    int32_t FLayout = LayoutNumeric;
    bool FOwnsCollection = false;
    std::unique_ptr<TRaster32, TObjectDeleter> FBitmap;
    TCursorSource FDefaultCursor;
    TCursorSource* FCursor = &FDefaultCursor;
};
