// Button faces: the one routine through which every push-style button of the library
// paints its face in one of fourteen styles (classic, or through the theme when it is
// given one), the styles' border widths and flatness, the reader of style names of older
// form files, and the library's own check-box glyph strip.
#pragma once

#include <windows.h>

#include <uxtheme.h>

#include <cstdint>
#include <string>

#include "platform/core/Colors.h"
#include "platform/core/Types.h"

class TBitmap;
class TCanvas;
class TControl;

enum TXcUserButtonStyle : uint8_t {
    ubsWin31,
    ubsWin40,
    ubsIde,
    ubsIdeFlat,
    ubsFlat,
    ubsFlatUnColored,
    ubsNavigator,
    ubsExplorer,
    ubsExplorerColored,
    ubsIntegrated,
    ubsCombo,
    ubsOffice,
    ubsOfficeTransp,
    ubsWin40Ext,
};

// Face states the routines tell apart; every other value of 0..7 is the normal face.
constexpr int bfsDisabled = 1;
constexpr int bfsChecked = 3;
constexpr int bfsPressed = 4;
constexpr int bfsPressedToo = 6;
constexpr int bfsPressedDisabled = 7;

// Face flags.
constexpr uint16_t bffRounded = 0x0001;
constexpr uint16_t bffFocused = 0x0002;
constexpr uint16_t bffTwoStepBorder = 0x0004;
constexpr uint16_t bffPlainSunken = 0x0008;
constexpr uint16_t bffDefault = 0x0020;
constexpr uint16_t bffHot = 0x0040;
constexpr uint16_t bffSplit = 0x0080;
constexpr uint16_t bffSplitDropDown = 0x0100;
constexpr uint16_t bffUseTheme = 0x0200;

// Paints the face into R through the theme when asked and given one (answers True),
// else the Office styles here and the others classically (answers False). R becomes
// the content rectangle.
bool DrawThemedButtonFace(TControl* ParentControl, TCanvas* Canvas, bool Hot, TRect& R, TXcUserButtonStyle Style,
                          int State, uint16_t Flags, TColor Color, HTHEME Theme);
// The classic face; R becomes the content rectangle.
bool DrawButtonFace(TCanvas* Canvas, bool Hot, TRect& R, TXcUserButtonStyle Style, int State, uint16_t Flags,
                    TColor Color);
int ButtonStyleBorderWidth(TXcUserButtonStyle Style);
bool IsFlatButtonStyle(TXcUserButtonStyle Style);
// A style name of a form file: a style's own name, or one of the older themed names
// ("ubsWinXP", "ubsWinXPCombo", "ubsWinXPTool"), which set Themed. False for others.
bool ReadButtonStyleIdent(const std::string& Name, TXcUserButtonStyle& Style, bool& Themed);
// One 13x14 cell (1..8) of the library's check-box glyph strip, drawn here as the project's
// own image; any other index leaves the bitmap empty, having no cell to copy.
void LoadCheckGlyph(TBitmap* Bitmap, int Index);
// The whole strip: eight 13x14 cells, 104x14 pixels.
void DrawCheckGlyphStrip(TBitmap* Strip);
