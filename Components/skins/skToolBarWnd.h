// The tool-button face of the skinned tool bars.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/ObjectModel.h"
#include "platform/ToolWin.h"

class TBitmap;
class TkSkinManager;
struct TskCacheInfo;

// The state of a tool button's skin images: 2 marked, indeterminate, selected or checked;
// 0 normal or only disabled; else 1 (hot).
int ToolButtonStateIndex(const TToolButton* Button, TCustomDrawState State);
// The state its image is drawn in, from the drawing state alone: 0 empty or only
// disabled, 2 selected or checked, else 1.
int ToolButtonImageState(TCustomDrawState State);

// What a tool button's face is painted from.
struct TToolButtonFace {
    TToolBar* Bar = nullptr;
    TToolButton* Button = nullptr;
    std::string Caption;
    int State = 0;                    // ToolButtonStateIndex
    TCustomDrawState DrawState;
    bool ImagePressed = false;        // the image moves by (1, 1)
    bool Dropped = false;             // the button's drop-down menu is open
    int TextHeight = 0;               // of "A" in the bar's font
    TkSkinManager* Manager = nullptr;
    // Draws the button's image at P; nil: PaintToolButtonImage.
    std::function<void(TBitmap* Work, TPoint P)> PaintImage;
};

// Paints the button's section, border, caption, image and drop-down arrow into Work (the
// button's size) over the bar's background CI, which then lies at the button's place. A
// skin without the "TOOLBUTTON" section leaves the bar's background under the button.
void PaintToolButtonFace(const TToolButtonFace& Face, TBitmap* Work, TskCacheInfo& CI);
// The button's image, of HotImages when its image state is not 0 and that list holds it,
// copied through the list's background colour (magenta when it has none).
void PaintToolButtonImage(TToolBar* Bar, TToolButton* Button, TBitmap* Work, TPoint P, TCustomDrawState DrawState);
