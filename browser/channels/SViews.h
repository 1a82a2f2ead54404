// The objects a channel view's layout is made of: the positioned object base, the channel
// cell, the free graphic (a frame or a text) and the sorted cell collection with its index
// by channel number; and the edit selection of layout editing. The objects paint
// themselves into the view's bitmap and read the view's state through TCellView; they
// never change it.
#pragma once

#include <cstdint>
#include <string>

#include "Components/raster32/core/Rast32_Types.h"
#include "platform/core/Colors.h"
#include "platform/core/Types.h"
#include "tarnobject/core/SObjects.h"

class TActiveColl;
class TRaster32;
class TVChannel;
class TVChannelcoll;
class TVXyObject;

// What cells read of the view that shows them (the channel view implements it).
class TCellView {
public:
    virtual ~TCellView() = default;
    virtual int ScrollX() const = 0;
    virtual int ScrollY() const = 0;
    // The visible area's size in layout pixels.
    virtual int ViewWidth() const = 0;
    virtual int ViewHeight() const = 0;
    virtual double Zoom() const = 0;
    virtual int CellW() const = 0;
    virtual int CellH() const = 0;
    // 0 decimal, 1 hexadecimal, 2 percent.
    virtual int Format() const = 0;
    virtual bool ShowBars() const = 0;
    virtual TColor BackColor() const = 0;
    virtual TColor CellFrameColor() const = 0;
    virtual TColor SelectedBackColor() const = 0;
    virtual TColor LevelBackColor() const = 0;
    virtual TColor NumberTextColorOf(uint16_t Channel) = 0;
    virtual TColor NumberBackColorOf(uint16_t Channel) = 0;
    virtual TColor LevelTextColorOf(TVChannel* Cell) = 0;
    virtual TActiveColl* ActiveCollection() const = 0;
    virtual TRaster32* Bitmap() const = 0;
    // Repaints every visible object meeting R (Except left out) and shows the result.
    virtual void RedrawArea(const TRect& R, TVXyObject* Except) = 0;
    virtual TVChannelcoll* CurrentCells() = 0;
};

// A level as a cell shows it: decimal, two hexadecimal digits, or the percentage.
std::string LevelDisplayText(uint8_t Level, int Format);

// Kinds of GetArea and answers of HitTest.
enum : int {
    HT_None = 0,
    HT_Body = 2,
    HT_TopLeft = 3,
    HT_TopRight = 5,
    HT_BottomRight = 7,
    HT_BottomLeft = 9,
};

class TVXyObject : public TSobject {
    TARN_CLASS(TVXyObject, TSobject)
public:
    TVXyObject() = default;
    TVXyObject(TPoint Pos, TVChannelcoll* AOwner);

    // In layout pixels at the current zoom, right and bottom inclusive.
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    // In sixteenths of a layout pixel at zoom 1.
    int32_t X16 = 0, Y16 = 0;
    int32_t Reserved1 = 0, Reserved2 = 0;
    bool Selected = false;
    bool ShowHandles = false;
    // Left..Bottom less the view's scroll offsets.
    TRect DevRect{};
    bool Visible = false;
    bool EraseNeeded = false;
    TVChannelcoll* Owner = nullptr;

    TCellView* View() const;

    virtual void SetVisible(bool Value) { Visible = Value; }
    // Only channel cells have a level.
    virtual void PaintLevel() {}
    virtual void CalcBounds(double Zoom) = 0;
    virtual void Paint() = 0;
    virtual void Resize(TPoint) {}

    void SetZoom(double Zoom);
    void UpdateBounds(double Zoom);
    void UpdateVisible();
    void MoveTo(TPoint P);
    void SetSelected(bool Value);
    void Invalidate();
    void InvalidateArea();
    TRect GetArea(int Kind) const;
    int HitTest(TPoint P) const;

    void Load(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;
};

class TVChannel : public TVXyObject {
    TARN_CLASS(TVChannel, TVXyObject)
public:
    TVChannel() = default;
    TVChannel(TPoint Pos, TVChannelcoll* AOwner, uint16_t AChannel);

    uint16_t Channel = 0;
    // Height of the bar last drawn and the level last shown.
    uint16_t BarHeight = 0;
    uint8_t Level = 0;

    virtual void SetChannel(uint16_t Value) { Channel = Value; }
    // Paints the cell when visible.
    virtual void Refresh();
    void SetLevel(uint8_t Value);
    bool IsSelected() const;
    void Erase();

    void PaintLevel() override;
    void CalcBounds(double Zoom) override;
    void Paint() override;
    void Load(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;
};

// A frame (kinds 1 to 3) or a text (kind 0) on a user layout; lives in an overlay.
class TVGraphic : public TVXyObject {
    TARN_CLASS(TVGraphic, TVXyObject)
public:
    TVGraphic() = default;
    TVGraphic(TPoint Pos, TVChannelcoll* AOwner);

    int32_t W16 = 0, H16 = 0;
    uint8_t ReservedByte = 0;
    int32_t ReservedValue = 0;
    TColor32 BackColor = 0;
    uint8_t Kind = 0;
    TColor32 FrameColor = 0xFFFFFFFF;
    std::string Text;
    int32_t FontSize = -12;
    int32_t ScaledFontSize = 0;

    void SetKind(uint8_t Value);
    // "TEXT" while the text is empty.
    std::string GetText() const;

    void CalcBounds(double Zoom) override;
    void Paint() override;
    void Resize(TPoint Delta) override;
    void Load(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;

private:
    void PaintFrame();
};

// The cells keyed by channel number; refers to the cells, owns none.
class TVNumSortColl : public TSortedCollection {
    TARN_CLASS(TVNumSortColl, TSortedCollection)
public:
    TVNumSortColl(int32_t ALimit, int32_t ADelta);
    int Compare(TSortKey Key1, TSortKey Key2) override;
    TSortKey KeyOf(void* Item) override;
    // The first cell of Channel; nil when none.
    TVChannel* CellOf(uint16_t Channel);
};

// Objects in reading order (by Top, then Left), duplicates allowed; owns its objects.
class TVChannelcoll : public TSortedCollection {
    TARN_CLASS(TVChannelcoll, TSortedCollection)
public:
    TVChannelcoll();
    TVChannelcoll(int32_t ALimit, bool WithIndex, bool APartialVisible, int32_t ADelta);
    ~TVChannelcoll() override;

    // A stream deeper than this many overlays is refused.
    static constexpr int MaxOverlayDepth = 16;

    bool PartialVisible = false;
    bool Dirty = false;
    int32_t ExtentTop = 0, ExtentRight = 0, ExtentLeft = 0, ExtentBottom = 0;
    TVNumSortColl* NumberIndex = nullptr;
    TVChannelcoll* Overlay = nullptr;
    TCellView* View = nullptr;

    // The key of a layout point, as FindAt searches for it.
    static TSortKey PointKey(int32_t X, int32_t Y);
    int Compare(TSortKey Key1, TSortKey Key2) override;
    TSortKey KeyOf(void* Item) override;

    TVXyObject* ObjectAt(int32_t Index) { return static_cast<TVXyObject*>(At(Index)); }
    TVChannel* AddChannelCell(uint16_t Channel, TPoint Pos);
    void RemoveCell(TVXyObject* Obj);
    void SetCellChannel(TVXyObject* Cell, uint16_t Channel);
    bool MoveObject(TVXyObject* Obj, TPoint Delta, TSCollection* Others);
    // Goes down the overlay chain (made when missing) to its innermost collection.
    TVGraphic* AddGraphic(uint8_t Kind, TPoint Pos);
    void Clear();
    void SetDirty(bool Value) { Dirty = Value; }
    virtual void SetZoom(double Zoom);
    // Attaches the view to this collection and its overlays and re-bounds every object
    // at the view's zoom.
    void SetView(TCellView* Value);
    bool ComputeExtent();
    TVXyObject* FindAt(int32_t X, int32_t Y, bool RowOnly);

    void Load(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;
};

// The objects selected in layout edit mode; refers to them, owns none.
class TEdChanColl : public TSCollection {
    TARN_CLASS(TEdChanColl, TSCollection)
public:
    explicit TEdChanColl(TCellView* AView);

    TCellView* View;

    TVXyObject* ObjectAt(int32_t Index) { return static_cast<TVXyObject*>(At(Index)); }
    void Include(TVXyObject* Obj, bool WithContents);
    void Exclude(TVXyObject* Obj, bool WithContents);
    void DeselectAll();
    void DeleteSelected();
};

// Registers the layout classes with the object stream under their ids; running it again
// does nothing more.
constexpr uint32_t VChannelClassId = 8151;
constexpr uint32_t VGraphicClassId = 8152;
constexpr uint32_t VChannelcollClassId = 8153;
void RegisterChannelLayoutClasses();
