/*
 * Paints push-button faces in fourteen styles, either through a visual-styles theme or with
 * classic edges, frames and fills. It also answers each style's border width and flatness, looks
 * up style names, and draws a check-box glyph strip. DrawThemedButtonFace is the entry point: with
 * bffUseTheme and a theme handle it maps style, state and flags to a theme part and state.
 * Otherwise it paints the Office styles itself and hands the rest to DrawButtonFace.
 * DrawButtonFace fills the face, adds the focus or default frame, lets DrawFaceBorder draw the
 * family's border, then shrinks the caller's rectangle to the content area. The helpers keep no
 * state, and those that draw with the pen or brush set the properties they rely on.
 */
#include "Components/xc/XcButtonBase.h"

#include <vssym32.h>

#include <array>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcDrawing.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"

namespace {

constexpr TColor FaceGrey = 0x808080;

// Checked counts as pressed here, so a checked button is drawn sunken like a held one;
// bfsPressedDisabled is both pressed and disabled.
bool IsPressedFaceState(int State)
{
    return State == bfsChecked || State == bfsPressed || State == bfsPressedToo || State == bfsPressedDisabled;
}

// DrawEdge changes the rectangle only when BF_ADJUST is given, so the result is copied back into R
// only then. Callers chain calls on one R to nest rings inward.
void FaceEdge(TCanvas* Canvas, TRect& R, UINT Edge, UINT Flags)
{
    RECT Native{R.Left, R.Top, R.Right, R.Bottom};
    DrawEdge(Canvas->Handle(), &Native, Edge, Flags);
    if (Flags & BF_ADJUST)
        R = TRect{Native.left, Native.top, Native.right, Native.bottom};
}

// A negative By grows the rectangle, as the themed path does with -1.
TRect Deflated(const TRect& R, int By)
{
    return TRect{R.Left + By, R.Top + By, R.Right - By, R.Bottom - By};
}

// The brush is cleared so that Rectangle draws only the one-pixel outline and leaves the interior
// as painted.
void FrameInColor(TCanvas* Canvas, const TRect& R, TColor Color)
{
    Canvas->Pen()->SetColor(Color);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Rectangle(R);
}

void FaceLine(TCanvas* Canvas, TColor Color, std::initializer_list<TPoint> Points)
{
    Canvas->Pen()->SetColor(Color);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Polyline(std::vector<TPoint>(Points));
}

// DrawFocusRect draws by XOR, so drawing the same rectangle again erases it. The text color is
// forced to black only around the call and then restored, so the caller's text color survives.
void FaceFocusRect(TCanvas* Canvas, const TRect& R)
{
    Canvas->Brush()->SetStyle(bsSolid);
    COLORREF Old = SetTextColor(Canvas->Handle(), RGB(0, 0, 0));
    Canvas->DrawFocusRect(R);
    SetTextColor(Canvas->Handle(), Old);
}

// Resets the four corner pixels to clBtnFace, which gives a frame the look of rounded corners.
void CornerPixels(TCanvas* Canvas, const TRect& R)
{
    Canvas->SetPixels(R.Left, R.Top, clBtnFace);
    Canvas->SetPixels(R.Right - 1, R.Top, clBtnFace);
    Canvas->SetPixels(R.Left, R.Bottom - 1, clBtnFace);
    Canvas->SetPixels(R.Right - 1, R.Bottom - 1, clBtnFace);
}

// Groups styles that share one border painter. None covers the Office styles, for which
// DrawFaceBorder draws nothing.
enum class TFaceFamily { W31, W40, W40Plain, Del, Flat, Int, Ext, None };

TFaceFamily FamilyOf(TXcUserButtonStyle Style, uint16_t Flags)
{
    switch (Style) {
    case ubsWin31: return TFaceFamily::W31;
    // bffTwoStepBorder alone separates the two Win40 painters.
    case ubsWin40: return Flags & bffTwoStepBorder ? TFaceFamily::W40 : TFaceFamily::W40Plain;
    case ubsIde: return TFaceFamily::Del;
    case ubsIdeFlat:
    case ubsFlat:
    case ubsFlatUnColored:
    case ubsNavigator:
    case ubsExplorer:
    case ubsExplorerColored: return TFaceFamily::Flat;
    case ubsIntegrated:
    case ubsCombo: return TFaceFamily::Int;
    case ubsWin40Ext: return TFaceFamily::Ext;
    default: return TFaceFamily::None;
    }
}

bool IsExplorerStyle(TXcUserButtonStyle Style)
{
    return Style == ubsExplorer || Style == ubsExplorerColored;
}

void FillFace(TCanvas* Canvas, const TRect& R, TColor Color)
{
    Canvas->Brush()->SetColor(Color);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->FillRect(R);
}

// R is taken by value, so the border's BF_ADJUST shrinking never reaches the caller;
// DrawButtonFace computes the content rectangle itself.
void DrawFaceBorder(TCanvas* Canvas, TRect R, TXcUserButtonStyle Style, TFaceFamily Family, bool Pressed, bool Hot,
                    uint16_t Flags, TColor Color)
{
    switch (Family) {
    case TFaceFamily::W31: {
        const TRect Outer = R;
        FaceEdge(Canvas, R, BDR_SUNKENOUTER, BF_TOPLEFT | BF_SOFT);
        FaceEdge(Canvas, R, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        if (Flags & bffRounded)
            CornerPixels(Canvas, Outer);
        // The inner ring starts one pixel in from the outer edges just drawn.
        R = Deflated(R, 1);
        if (Pressed) {
            FaceEdge(Canvas, R, BDR_SUNKENINNER, BF_TOPLEFT);
        } else {
            // Drawn twice because each BF_ADJUST call moves R in by the edge width, so the two
            // inner rings lie one inside the other.
            FaceEdge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
            FaceEdge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
        break;
    }
    case TFaceFamily::W40:
        if (!Pressed)
            DrawBorderStyle(Canvas, R, lsRaisedspb, 0);
        else if (Flags & bffPlainSunken)
            FaceEdge(Canvas, R, EDGE_SUNKEN, BF_RECT);
        else
            DrawBorderStyle(Canvas, R, lsLowered, 0);
        break;
    // Pressed gives a two-colour flat frame, a focused button gets a soft raised edge, and
    // otherwise it gets the standard raised border.
    case TFaceFamily::W40Plain:
        if (Pressed) {
            FrameInColor(Canvas, R, clBlack);
            FrameInColor(Canvas, Deflated(R, 1), FaceGrey);
        } else if (Flags & bffFocused) {
            FaceEdge(Canvas, R, BDR_RAISEDOUTER, BF_RECT | BF_SOFT | BF_ADJUST);
            FaceEdge(Canvas, R, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_ADJUST);
        } else {
            DrawBorderStyle(Canvas, R, lsRaisedspb, 0);
        }
        break;
    case TFaceFamily::Flat:
        // Only Navigator and IdeFlat get an outer frame, and only while pressed or hot; the border
        // then lies one pixel inside it.
        if ((Style == ubsNavigator || Style == ubsIdeFlat) && (Pressed || Hot)) {
            FrameInColor(Canvas, R, clWindowFrame);
            R = Deflated(R, 1);
        }
        // Pressed sinks the face. An idle non-Explorer face is refilled, which wipes any earlier
        // edge. An idle Explorer face gets nothing, so it shows whatever lies beneath.
        if (Pressed)
            FaceEdge(Canvas, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        else if (!Hot && !IsExplorerStyle(Style))
            FillFace(Canvas, R, Color);
        else if (Hot)
            FaceEdge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        break;
    case TFaceFamily::Del:
        FrameInColor(Canvas, R, clBlack);
        if (Pressed) {
            // Pressed draws a FaceGrey line along the inside of the left and top edges, from
            // bottom-left up and across.
            FaceLine(Canvas, FaceGrey, {{R.Left + 1, R.Bottom - 2}, {R.Left + 1, R.Top + 1}, {R.Right - 1, R.Top + 1}});
        } else {
            TRect Inner = Deflated(R, 1);
            FaceEdge(Canvas, Inner, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
        break;
    case TFaceFamily::Int:
        // Pressed draws only a FaceGrey outline. Released draws a black frame, a light top-left
        // line, a white inner frame and a FaceGrey bottom-right line, in that order.
        if (Pressed) {
            FrameInColor(Canvas, R, FaceGrey);
        } else {
            FrameInColor(Canvas, R, clBlack);
            FaceLine(Canvas, clBtnFace,
                     {{R.Right - 2, R.Top + 1}, {R.Left + 1, R.Top + 1}, {R.Left + 1, R.Bottom - 1}});
            // Inside the light top and left lines, so that they stay visible.
            FrameInColor(Canvas, Deflated(R, 2), clWhite);
            FaceLine(Canvas, FaceGrey, {{R.Right - 2, R.Top + 1}, {R.Right - 2, R.Bottom - 2}, {R.Left, R.Bottom - 2}});
        }
        break;
    case TFaceFamily::Ext:
        if (Pressed)
            FaceEdge(Canvas, R, EDGE_SUNKEN, BF_RECT);
        else if (Hot)
            DrawBorderStyle(Canvas, R, lsRaisedspb, 0);
        else
            FaceEdge(Canvas, R, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        break;
    case TFaceFamily::None: break;
    }
}

// Maps style, state and flags to a theme part and state. Inflate tells the caller to grow R by one
// pixel before drawing.
void ThemedPartState(TXcUserButtonStyle Style, int State, uint16_t Flags, bool Hot, int& Part, int& ThemeState,
                     bool& Inflate)
{
    // Hot may come from the mouse (Hot) or from the flags (bffHot).
    const bool IsHot = Hot || (Flags & bffHot);
    const bool Disabled = State == bfsDisabled || State == bfsPressedDisabled;
    switch (Style) {
    case ubsWin31:
    case ubsWin40:
    case ubsIde:
    case ubsIntegrated:
    case ubsWin40Ext:
    case ubsCombo:
        // Push-button styles draw the Button theme's push part. All but Combo are grown one pixel
        // so the themed border reaches the control's edge.
        Inflate = Style != ubsCombo;
        Part = BP_PUSHBUTTON;
        // Later assignments win, giving the order defaulted < hot < pressed < disabled. For
        // example, bfsPressedDisabled sets pressed and then disabled, so it shows PBS_DISABLED.
        ThemeState = Flags & bffDefault ? PBS_DEFAULTED : PBS_NORMAL;
        if (IsHot)
            ThemeState = PBS_HOT;
        if (IsPressedFaceState(State))
            ThemeState = PBS_PRESSED;
        if (Disabled)
            ThemeState = PBS_DISABLED;
        return;
    default:
        Inflate = false;
        // The other styles use toolbar parts; bffSplitDropDown is tested before bffSplit.
        Part = Flags & bffSplitDropDown ? TP_SPLITBUTTONDROPDOWN : Flags & bffSplit ? TP_SPLITBUTTON : TP_BUTTON;
        ThemeState = TS_NORMAL;
        // A checked toolbar button keeps its checked look while hot; pressed and disabled then
        // override it.
        if (IsHot)
            ThemeState = State == bfsChecked ? TS_HOTCHECKED : TS_HOT;
        else if (State == bfsChecked)
            ThemeState = TS_CHECKED;
        if (State == bfsPressed || State == bfsPressedToo || State == bfsPressedDisabled)
            ThemeState = TS_PRESSED;
        if (Disabled)
            ThemeState = TS_DISABLED;
    }
}

// Each cell is 13 wide and 14 tall; the box fills the top 13x13, and the bottom row keeps the mask
// colour.
constexpr int CheckCellWidth = 13;
constexpr int CheckCellHeight = 14;
constexpr int CheckCells = 8;
// CheckMaskColor fills whatever the box does not cover, so a transparent draw keyed on it leaves
// only the box.
constexpr TColor CheckMaskColor = 0xFF00FF;
constexpr TColor CheckFrameColor = 0x808080;
constexpr TColor CheckPlainColor = 0xFFFFFF;
constexpr TColor CheckDimColor = 0xC0C0C0;
constexpr TColor CheckMarkColor = 0x000000;

// What one cell of the strip shows: the box's inside and its mark.
struct TCheckCell {
    TColor Inside;
    TColor Mark;
    bool Marked;
};

// Unchecked, checked, grayed; disabled unchecked, checked, grayed; pressed unchecked,
// checked.
constexpr std::array<TCheckCell, CheckCells> CheckCellLooks{{
    {CheckPlainColor, CheckMarkColor, false},
    {CheckPlainColor, CheckMarkColor, true},
    {CheckPlainColor, CheckFrameColor, true},
    {CheckDimColor, CheckFrameColor, false},
    {CheckDimColor, CheckFrameColor, true},
    {CheckDimColor, CheckPlainColor, true},
    {CheckDimColor, CheckMarkColor, false},
    {CheckDimColor, CheckMarkColor, true},
}};

void DrawCheckCell(TCanvas* Canvas, int Left, const TCheckCell& Look)
{
    Canvas->Brush()->SetStyle(bsSolid);
    // The full 13x14 cell is filled with the mask first. The 13x13 square in FrameColor then
    // leaves a 1-pixel outline once the 11x11 inside is filled.
    Canvas->Brush()->SetColor(CheckMaskColor);
    Canvas->FillRect(TRect{Left, 0, Left + CheckCellWidth, CheckCellHeight});
    Canvas->Brush()->SetColor(CheckFrameColor);
    Canvas->FillRect(TRect{Left, 0, Left + CheckCellWidth, CheckCellWidth});
    Canvas->Brush()->SetColor(Look.Inside);
    Canvas->FillRect(TRect{Left + 1, 1, Left + CheckCellWidth - 1, CheckCellWidth - 1});
    if (!Look.Marked)
        return;
    // A tick three pixels thick: down from (3, 5) to (5, 7), then up to (9, 3).
    for (int Row = 0; Row < 3; ++Row) {
        // With Row 0..2 the tick's lowest pixel is at y = 7 + 2 = 9, still inside the 11x11 box (y
        // 1..11).
        for (int X = 3; X <= 5; ++X)
            Canvas->SetPixels(Left + X, 5 + (X - 3) + Row, Look.Mark);
        for (int X = 6; X <= 9; ++X)
            Canvas->SetPixels(Left + X, 6 - (X - 6) + Row, Look.Mark);
    }
}

}  // namespace

// Returns true only on the themed path; the Office and classic paths return false. In every path R
// is narrowed to the area left for the glyph and caption.
bool DrawThemedButtonFace(TControl*, TCanvas* Canvas, bool Hot, TRect& R, TXcUserButtonStyle Style, int State,
                          uint16_t Flags, TColor Color, HTHEME Theme)
{
    // Both the flag and a theme handle are needed; without a handle the classic or Office drawing
    // is used even if bffUseTheme is set.
    if ((Flags & bffUseTheme) && Theme) {
        int Part = 0;
        int ThemeState = 0;
        bool Inflate = false;
        ThemedPartState(Style, State, Flags, Hot, Part, ThemeState, Inflate);
        // Grows by one pixel, e.g. {0,0,75,25} becomes {-1,-1,76,26}.
        if (Inflate)
            R = Deflated(R, -1);
        // R is given as both the drawing rectangle and the clip, so the theme cannot paint outside
        // it.
        ThemeService().DrawThemeBackground(Theme, Canvas->Handle(), Part, ThemeState, R, &R);
        // The themed content area is a fixed 3 pixels in from the (possibly grown) background, and
        // it is not shifted when pressed.
        R = Deflated(R, 3);
        if (Flags & bffFocused)
            FaceFocusRect(Canvas, R);
        return true;
    }
    // Only the two Office styles are drawn in this function; every other style gets the classic
    // face and the false result.
    if (Style != ubsOffice && Style != ubsOfficeTransp) {
        DrawButtonFace(Canvas, Hot, R, Style, State, Flags, Color);
        return false;
    }
    const bool Pressed = IsPressedFaceState(State);
    // A hot face overrides the pressed fill. A hot checked face takes a colour of its own.
    TColor Fill = Pressed ? TColor(0x00F7DFD6) : Color;
    if (Hot || (Flags & bffHot))
        Fill = State == bfsChecked ? TColor(0x00E0A88D) : TColor(0x00EFD3C6);
    // An outlined rectangle is drawn only when the state changed the fill. An idle ubsOffice face
    // is painted in Color, and an idle ubsOfficeTransp face is left untouched so the background
    // shows through.
    if (Fill != Color) {
        Canvas->Pen()->SetColor(0x00C66931);
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Brush()->SetColor(Fill);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Rectangle(R);
    } else if (Style == ubsOffice) {
        Canvas->Pen()->SetColor(Color);
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Brush()->SetColor(Color);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Rectangle(R);
    }
    R = Deflated(R, 3);
    if (Flags & bffFocused)
        FaceFocusRect(Canvas, R);
    // The pressed content shifts one pixel right and down, after the focus rectangle has been
    // placed.
    if (Pressed)
        R = TRect{R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
    return false;
}

// Example: ubsWin40, not pressed, focused, R {0,0,75,25}. A frame is drawn and R becomes
// {1,1,74,24}; the focus rect and the returned content are both {4,4,71,21}. Pressed instead, with
// no frame: {3,3,72,22} is shifted to {4,4,73,23}.
bool DrawButtonFace(TCanvas* Canvas, bool Hot, TRect& R, TXcUserButtonStyle Style, int State, uint16_t Flags,
                    TColor Color)
{
    const TFaceFamily Family = FamilyOf(Style, Flags);
    bool Pressed;
    // A checked face is filled with the application's pattern brush, or plainly when it is flat
    // and hot. Explorer styles get no fill. Without LibraryApplication nothing is filled.
    if (State == bfsChecked) {
        Pressed = true;
        if (!IsExplorerStyle(Style)) {
            if (Family == TFaceFamily::Flat && Hot) {
                FillFace(Canvas, R, Color);
            } else if (xc::LibraryApplication) {
                // Painted with the pattern brush, not ANDed over what the canvas held: over a
                // face of Color that would leave Color, over a dark one no pattern at all.
                Canvas->Brush()->SetBitmap(xc::LibraryApplication->GetPatternBitmap(Color));
                Canvas->FillRect(R);
                Canvas->Brush()->SetBitmap(nullptr);
            }
        }
    } else {
        // Only these states sink the face; every other state value is drawn as normal.
        Pressed = State == bfsPressed || State == bfsPressedToo || State == bfsPressedDisabled;
        if (!IsExplorerStyle(Style))
            FillFace(Canvas, R, Color);
    }
    // A focused or default button that is not pressed gets a one-pixel outer frame, and the border
    // moves inside it.
    if (!Pressed && (Flags & (bffFocused | bffDefault))) {
        FrameInColor(Canvas, R, clWindowFrame);
        if (Style == ubsWin31 && (Flags & bffRounded)) {
            CornerPixels(Canvas, R);
            // The corners were already patched on the outer frame. Clearing the flag stops
            // DrawFaceBorder from patching the inner rectangle's corners as well.
            Flags &= ~bffRounded;
        }
        R = Deflated(R, 1);
    }
    DrawFaceBorder(Canvas, R, Style, Family, Pressed, Hot, Flags, Color);
    // The focus rect sits one pixel deeper when pressed, matching the content's shift.
    if (Flags & bffFocused)
        FaceFocusRect(Canvas, Deflated(R, Pressed ? 4 : 3));
    // The Windows 3.1 face's border is a pixel wider than the others'.
    R = Deflated(R, Family == TFaceFamily::W31 ? 4 : 3);
    if (Pressed)
        R = TRect{R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
    return true;
}

// Widths used by callers; they are not derived from the painters here.
int ButtonStyleBorderWidth(TXcUserButtonStyle Style)
{
    switch (Style) {
    case ubsWin31: return 3;
    case ubsWin40:
    case ubsIde:
    case ubsIdeFlat:
    case ubsNavigator:
    case ubsIntegrated:
    case ubsWin40Ext: return 2;
    default: return 1;
    }
}

// A separate grouping from FamilyOf: ubsIde is flat here though its border comes from the Del
// painter, and the Office styles count as flat.
bool IsFlatButtonStyle(TXcUserButtonStyle Style)
{
    switch (Style) {
    case ubsIde:
    case ubsIdeFlat:
    case ubsFlat:
    case ubsNavigator:
    case ubsExplorer:
    case ubsExplorerColored:
    case ubsOffice:
    case ubsOfficeTransp: return true;
    default: return false;
    }
}

// Style and Themed are written only on a match; Themed is cleared first in every case.
bool ReadButtonStyleIdent(const std::string& Name, TXcUserButtonStyle& Style, bool& Themed)
{
    static const std::array<const char*, 14> Names{
        "ubsWin31",         "ubsWin40",     "ubsIde",          "ubsIdeFlat",         "ubsFlat",
        "ubsFlatUnColored", "ubsNavigator", "ubsExplorer",     "ubsExplorerColored", "ubsIntegrated",
        "ubsCombo",         "ubsOffice",    "ubsOfficeTransp", "ubsWin40Ext",
    };
    struct TOlderName {
        const char* Name;
        TXcUserButtonStyle Style;
    };
    static const TOlderName Older[] = {{"ubsWinXP", ubsWin40},
                                       {"ubsWinXPCombo", ubsCombo},
                                       {"ubsWinXPTool", ubsExplorer}};
    Themed = false;
    // The older names are checked first. Each maps onto a current style and sets Themed.
    for (const TOlderName& Entry : Older)
        if (Name == Entry.Name) {
            Style = Entry.Style;
            Themed = true;
            return true;
        }
    for (size_t I = 0; I < Names.size(); ++I)
        if (Name == Names[I]) {
            // Names lists the styles in enum order, so a position is the enum value; e.g.
            // "ubsCombo" at index 10 gives ubsCombo.
            Style = static_cast<TXcUserButtonStyle>(I);
            return true;
        }
    return false;
}

void DrawCheckGlyphStrip(TBitmap* Strip)
{
    Strip->SetPixelFormat(pf24bit);
    Strip->SetSize(CheckCellWidth * CheckCells, CheckCellHeight);
    for (int I = 0; I < CheckCells; ++I)
        DrawCheckCell(Strip->Canvas(), I * CheckCellWidth, CheckCellLooks[I]);
}

void LoadCheckGlyph(TBitmap* Bitmap, int Index)
{
    // Index is 1-based; outside 1..8 the bitmap is emptied and nothing is drawn.
    if (Index < 1 || Index > CheckCells) {
        Bitmap->SetSize(0, 0);
        return;
    }
    // The whole strip is drawn into the target, and the wanted cell is then copied to the first
    // position. Example: Index 3 copies {26,0,39,14} onto {0,0,13,14}.
    DrawCheckGlyphStrip(Bitmap);
    // Cell 1 already sits at the left, so no copy is needed.
    if (Index != 1) {
        const TRect Cell{(Index - 1) * CheckCellWidth, 0, Index * CheckCellWidth, CheckCellHeight};
        Bitmap->Canvas()->CopyRect(TRect{0, 0, CheckCellWidth, CheckCellHeight}, Bitmap->Canvas(), Cell);
    }
    // Cutting the width to one cell drops the rest of the strip.
    Bitmap->SetWidth(CheckCellWidth);
}
