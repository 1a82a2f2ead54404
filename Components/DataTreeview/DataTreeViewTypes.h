// The records and events of what the tree shows: the paint record every cell-painting
// operation receives, the parts of a row, the header's paint record, the answer of a
// hit test and the directions of automatic scrolling.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"

class TCanvas;

namespace dtv {
// A message some senders probe windows with; a tree answers it with 1.
constexpr uint32_t TreeProbeMessage = 0xB7D0;
}

// What a row paint does besides the cell content.
enum TDTRowPaintOption : uint8_t {
    rpBackground,    // the row background (colour or picture)
    rpColumnColor,   // cells take their column's colour
    rpFocusRect,     // the focus rectangle of the focused cell
    rpSelection,     // selection and drop-target fills
    rpDropMark,      // the drop mark of a drag over the tree
    rpGridLines,     // grid lines and the band lines of lmBands
    rpMainOnly,      // only the main column
    rpSelectedOnly,  // only selected nodes and their descendants
};
using TDTRowPaintOptions = TSet<TDTRowPaintOption>;
// What the window and printing paint: everything but the column colours and the filters.
constexpr TDTRowPaintOptions DefaultRowPaintOptions{rpBackground, rpFocusRect, rpSelection, rpDropMark, rpGridLines};

// How the band of a band selection is drawn: a dotted focus outline, or (where the
// processor blends) a blended area with a frame.
enum TDTDrawSelectionMode : uint8_t { smDottedRectangle, smBlendedRectangle };

// The three images of a cell, in the order they stand from the cell's edge: check, state,
// normal. The paint record keeps them by these indexes.
enum TDTImageInfoIndex : uint8_t { iiNormal, iiState, iiCheck };

struct TDTImageInfo {
    int32_t Index = -1;  // -1: no image
    int32_t XPos = 0;    // top left in buffer coordinates
    int32_t YPos = 0;
    bool Ghosted = false;
};

// One cell as the painting operations see it. Rectangles are in buffer coordinates:
// x in tree coordinates, y from 0 at the top of the row.
struct TDTPaintInfo {
    TCanvas* Canvas = nullptr;  // the row buffer's canvas
    TDTRowPaintOptions PaintOptions;
    PDataNode Node = nullptr;
    TColumnIndex Column = NoColumn;  // NoColumn when the tree has no columns
    int32_t Position = 0;            // the column's place in display order
    TRect CellRect;
    TRect ContentRect;  // the cell less margin, indent and images
    int32_t NodeWidth = 0;
    TAlignment Alignment = taLeftJustify;
    TBiDiMode BidiMode = bdLeftToRight;
    TPoint BrushOrigin;  // origin of the dotted-line brush
    std::array<TDTImageInfo, 3> ImageInfo;
};

// The line drawn in one indent step of a row.
enum TDTLineType : uint8_t {
    ltNone,
    ltBottomRight,
    ltTopDown,
    ltTopDownRight,
    ltRight,
    ltTopRight,
    ltLeft,
    ltLeftBottom,
};
// One line type per indent step of a row, from the outermost level inward.
using TLineImage = std::vector<TDTLineType>;

// How a row's background is erased; an OnBeforeItemErase handler chooses.
enum TItemEraseAction : uint8_t { eaColor, eaDefault, eaNone };

// Where a drag over the tree would drop, relative to the node under the pointer.
enum TDropMode : uint8_t { dmNowhere, dmAbove, dmOnNode, dmBelow };

// The side of a header button that shows the drop mark of a column drag.
enum TDTDropMarkMode : uint8_t { dmmNone, dmmLeft, dmmRight };

// One header button (or, with Column nil, the strip's background) as owner drawing sees it.
struct THeaderPaintInfo {
    TCanvas* TargetCanvas = nullptr;
    TDataTreeColumn* Column = nullptr;
    TRect PaintRectangle;
    TRect TextRectangle;
    bool IsHoverIndex = false;
    bool IsDownIndex = false;
    bool IsEnabled = false;
    bool ShowHeaderGlyph = false;
    bool ShowSortGlyph = false;
    bool ShowRightBorder = false;
    TDTDropMarkMode DropMark = dmmNone;
    TPoint GlyphPos;
    TPoint SortGlyphPos;
    // The button is the tree's focused column; the library leaves it unset, a tree that
    // wants its owner drawing to show the focused column sets it.
    bool IsFocusedColumn = false;
};

// The parts of a header button the application paints itself.
enum THeaderPaintElement : uint8_t { hpeBackground, hpeDropMark, hpeHeaderGlyph, hpeSortGlyph, hpeText };
using THeaderPaintElements = TSet<THeaderPaintElement>;

// The parts of a row (or the places around the tree) a point hits.
enum TDTHitPart : uint8_t {
    htAbove,
    htBelow,
    htNowhere,
    htOnItem,
    htOnItemButton,
    htOnItemCheckbox,
    htOnItemIndent,
    htOnItemLabel,
    htOnItemLeft,
    htOnItemRight,
    htOnNormalIcon,
    htOnStateIcon,
    htToLeft,
    htToRight,
};
using TDTHitParts = TSet<TDTHitPart>;

struct THitInfo {
    PDataNode Node = nullptr;
    TDTHitParts Positions;
    TColumnIndex Column = NoColumn;  // InvalidColumn when a row was hit but no column
};

// Directions of automatic scrolling and wheel panning.
enum TDTScrollDirection : uint8_t { adLeft, adUp, adRight, adDown };
using TDTScrollDirections = TSet<TDTScrollDirection>;

// Events of painting. Sender is the tree; header events get the header.
using TDTPaintEvent = std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas)>;
using TDTBeforeItemPaintEvent =
    std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, const TRect& ItemRect,
                       bool& CustomDraw)>;
using TDTAfterItemPaintEvent =
    std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, const TRect& ItemRect)>;
using TDTBeforeItemEraseEvent =
    std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, const TRect& ItemRect,
                       TColor& ItemColor, TItemEraseAction& EraseAction)>;
using TDTAfterItemEraseEvent =
    std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node, const TRect& ItemRect)>;
using TDTCellPaintEvent = std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node,
                                             TColumnIndex Column, const TRect& CellRect)>;
using TDTBackgroundPaintEvent =
    std::function<void(TBaseDataTree* Sender, TCanvas* TargetCanvas, const TRect& R, bool& Handled)>;
// Bits may be pointed at an 8 x 8 monochrome pattern of 16-bit rows for lsCustomStyle.
using TDTGetLineStyleEvent = std::function<void(TBaseDataTree* Sender, const void*& Bits)>;
using TDTGetCellIsEmptyEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, bool& IsEmpty)>;
// Whether a cell is shown in its row; asked for every painted cell.
using TDTGetCellVisibleEvent = std::function<bool(TBaseDataTree* Sender, const TDTPaintInfo& PaintInfo)>;

using TDTHeaderPaintEvent =
    std::function<void(TDTHeader* Sender, TCanvas* HeaderCanvas, TDataTreeColumn* Column, const TRect& R,
                       bool Hover, bool Pressed, TDTDropMarkMode DropMark)>;
using TDTHeaderPaintQueryElementsEvent =
    std::function<void(TDTHeader* Sender, THeaderPaintInfo& PaintInfo, THeaderPaintElements& Elements)>;
using TDTAdvancedHeaderPaintEvent =
    std::function<void(TDTHeader* Sender, THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements)>;
