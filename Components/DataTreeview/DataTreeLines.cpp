// Everything of a cell that is not its content: the tree lines of each indent step, the
// expand button, the check image and the state and normal images, and where each of
// them stands in the row.
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstdint>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeGlobals.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/core/Numbers.h"

namespace {

// Buttons are square bitmaps of this many pixels on a side. RowVAlign also uses this as the image
// height when only buttons are shown, and ButtonOffset centres a button of this width within one
// indent step.
constexpr int ButtonSize = 9;
// Both button bitmaps are filled with this key colour before drawing and are marked transparent in
// it, so any pixel the drawing leaves untouched shows the row behind it.
constexpr TColor ButtonKeyColor = 0xFF00FF;

// 8 x 8 monochrome patterns in 16-bit rows: 0 bits take the line colour, 1 bits the gaps.
constexpr uint16_t DottedPattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
// Every bit is 0, so every pixel takes the line colour and the brush draws an unbroken line.
constexpr uint16_t SolidPattern[8] = {};

// CreateBitmap wants each monochrome scan line word-aligned, which is why the patterns store one
// 8-pixel row per 16-bit word.
HBRUSH MakePatternBrush(const void* Bits)
{
    HBITMAP Pattern = CreateBitmap(8, 8, 1, 1, Bits);
    // A brush from a monochrome bitmap paints 0 bits in the DC's text colour and 1 bits in its
    // background colour. PaintTreeLines sets both of these before drawing.
    HBRUSH Brush = CreatePatternBrush(Pattern);
    DeleteObject(Pattern);
    return Brush;
}

// The shaded look of the expand buttons: a box graded from white to the button face
// with a grey frame, and the stroke in the button text colour.
void DrawShadedButton(TBitmap* Bitmap, bool Plus)
{
    TCanvas* C = Bitmap->Canvas();
    const TColor Face = ColorToRGB(clBtnFace);
    // Rows 1 to 7 are filled and rows 0 and 8 are left for the frame. Weight climbs from 36 at the
    // top (Y=1, 1*256/7) to 256 at the bottom (Y=7), so each red, green and blue channel runs from
    // almost white to exactly the face colour. For example, at Y=1 a channel is (255*220 +
    // face*36)/256.
    for (int Y = 1; Y < ButtonSize - 1; ++Y) {
        const int Weight = Y * 256 / (ButtonSize - 2);
        auto Mix = [Weight](int Light, int Dark) { return (Light * (256 - Weight) + Dark * Weight) / 256; };
        // The channels are taken from the low byte upwards and put back in the same positions, so
        // the mixed colour keeps the face colour's byte order.
        const TColor Row = static_cast<TColor>(Mix(0xFF, Face & 0xFF) | Mix(0xFF, (Face >> 8) & 0xFF) << 8 |
                                               Mix(0xFF, (Face >> 16) & 0xFF) << 16);
        C->Brush()->SetColor(Row);
        C->FillRect(TRect{1, Y, ButtonSize - 1, Y + 1});
    }
    C->Brush()->SetColor(ColorToRGB(clBtnShadow));
    C->FrameRect(TRect{0, 0, ButtonSize, ButtonSize});
    C->Pen()->SetColor(ColorToRGB(clBtnText));
    // LineTo leaves out its end pixel, so the stroke covers x 2 to 6 on row 4: five pixels centred
    // in the 9-pixel box. The vertical stroke matches it on column 4.
    C->MoveTo(2, 4);
    C->LineTo(7, 4);
    if (Plus) {
        C->MoveTo(4, 2);
        C->LineTo(4, 7);
    }
}

}

// --- bitmaps and the line brush ---

void TBaseDataTree::PrepareBitmaps(bool NeedButtons, bool NeedLines)
{
    if (NeedButtons) {
        // Bitmaps are created only once, but they are cleared to the key colour on every call, so
        // nothing of an earlier style survives a rebuild.
        for (auto* Field : {&FPlusBM, &FMinusBM}) {
            if (!*Field)
                Field->reset(New<TBitmap>());
            TBitmap* Bitmap = Field->get();
            Bitmap->SetPixelFormat(pf24bit);
            Bitmap->SetSize(ButtonSize, ButtonSize);
            Bitmap->SetTransparentColor(ButtonKeyColor);
            Bitmap->SetTransparent(true);
            Bitmap->Canvas()->Brush()->SetColor(ButtonKeyColor);
            Bitmap->Canvas()->FillRect(TRect{0, 0, ButtonSize, ButtonSize});
        }
        const bool Plus[2] = {true, false};
        TBitmap* Bitmaps[2] = {FPlusBM.get(), FMinusBM.get()};
        for (int I = 0; I < 2; ++I) {
            TCanvas* C = Bitmaps[I]->Canvas();
            // The triangle style draws no box: the closed glyph points right and the open glyph
            // points down.
            if (FButtonStyle == bsTriangle) {
                C->Brush()->SetColor(clBlack);
                C->Pen()->SetColor(clBlack);
                if (Plus[I])
                    C->Polygon({{2, 0}, {6, 4}, {2, 8}});
                else
                    C->Polygon({{0, 2}, {8, 2}, {4, 6}});
                continue;
            }
            if (FButtonFillMode == fmShaded) {
                DrawShadedButton(Bitmaps[I], Plus[I]);
                continue;
            }
            // Fill modes other than these two leave the brush at the key colour set above, so the
            // Rectangle's inside comes out transparent.
            switch (FButtonFillMode) {
            case fmTreeColor:
                C->Brush()->SetColor(Color());
                break;
            case fmWindowColor:
                C->Brush()->SetColor(clWindow);
                break;
            default:
                break;
            }
            C->Pen()->SetColor(FColors->TreeLineColor());
            C->Rectangle(0, 0, ButtonSize, ButtonSize);
            C->Pen()->SetColor(Font()->Color());
            C->MoveTo(2, 4);
            C->LineTo(7, 4);
            if (Plus[I]) {
                C->MoveTo(4, 2);
                C->LineTo(4, 7);
            }
        }
        // The theme's glyphs are painted over what the style just drew. Opening the theme needs
        // the window handle, so before the handle exists the style's own drawing stays.
        if (HasState(tsUseThemes) && HandleAllocated()) {
            if (HTHEME Theme = OpenThemeData(Handle(), L"TREEVIEW")) {
                RECT R{0, 0, ButtonSize, ButtonSize};
                DrawThemeBackground(Theme, FPlusBM->Canvas()->Handle(), TVP_GLYPH, GLPS_CLOSED, &R, nullptr);
                DrawThemeBackground(Theme, FMinusBM->Canvas()->Handle(), TVP_GLYPH, GLPS_OPENED, &R, nullptr);
                CloseThemeData(Theme);
            }
        }
        // The inputs the buttons were drawn from are recorded, so EnsureBitmaps can tell when they
        // go stale.
        FButtonSettings = CurrentButtonSettings();
    }
    if (NeedLines) {
        // Forgotten at once: a tree freed by the handler below deletes no brush twice.
        if (FDottedBrush)
            DeleteObject(FDottedBrush);
        FDottedBrush = nullptr;
        // Dotted is the default, and it is also what a custom handler gets if it leaves Bits
        // untouched.
        const void* Bits = DottedPattern;
        if (FLineStyle == lsSolid) {
            Bits = SolidPattern;
        } else if (FLineStyle == lsCustomStyle) {
            // The caller's handler may free the tree: the pattern is then nobody's.
            const TLifeFlag::TWatch Alive = LifeWatch();
            DoGetLineStyle(Bits);
            if (!Alive())
                return;
        }
        // Bits must still be readable here, so a handler's pattern has to outlive the call to
        // DoGetLineStyle.
        FDottedBrush = MakePatternBrush(Bits);
        // The style the brush was made for is recorded for EnsureBitmaps. It is not recorded if
        // the handler freed the tree.
        FBrushLineStyle = FLineStyle;
    }
}

// Collects every value the button drawing reads, so that any change among them makes the stored
// settings differ.
TBaseDataTree::TButtonSettings TBaseDataTree::CurrentButtonSettings()
{
    return {FButtonStyle, FButtonFillMode, FColors->TreeLineColor(), Color(), Font()->Color(),
            HasState(tsUseThemes)};
}

// Rebuilds only what is missing or stale. A new font colour rebuilds the buttons but keeps the
// line brush; a new line style does the reverse.
void TBaseDataTree::EnsureBitmaps()
{
    const bool Buttons = !FPlusBM || !(FButtonSettings == CurrentButtonSettings());
    const bool Lines = !FDottedBrush || FBrushLineStyle != FLineStyle;
    if (Buttons || Lines)
        PrepareBitmaps(Buttons, Lines);
}

void TBaseDataTree::DoGetLineStyle(const void*& Bits)
{
    Fire(OnGetLineStyle, this, Bits);
}

// --- line images ---

int TBaseDataTree::IndentLevels(PDataNode Node) const
{
    // One extra step is added when toShowRoot is set, so top-level nodes get a connector in slot
    // 0.
    return static_cast<int>(GetNodeLevel(Node)) + (FOptions->PaintOptions().Contains(toShowRoot) ? 1 : 0);
}

// Fills one line type per indent step, with slot 0 the leftmost. It returns the number of selected
// ancestors below the root, which is counted even when no lines are drawn. Every slot starts as
// ltNone, so the early return leaves the image blank.
int TBaseDataTree::BuildLineImages(PDataNode Node, TLineImage& LineImage)
{
    const int Levels = IndentLevels(Node);
    LineImage.assign(static_cast<size_t>(Levels), ltNone);
    int SelectionLevel = 0;
    for (PDataNode Run = Node->Parent; Run && Run != FRoot; Run = Run->Parent)
        if (Run->States.Contains(nsSelected))
            ++SelectionLevel;
    const TDTPaintOptions Options = FOptions->PaintOptions();
    if (!Options.Contains(toShowTreeLines) || Levels == 0)
        return SelectionLevel;

    PDataNode TopLevel = Node;
    if (Node->Parent != FRoot) {
        // The last slot is the node's own connector: it continues downwards only when a visible
        // sibling follows it.
        LineImage[Levels - 1] = HasVisibleNextSibling(Node) ? ltTopDownRight : ltTopRight;
        // Ancestors are walked from the parent upwards, filling slots from right to left. An
        // ancestor with a later visible sibling gets a pass-through line because its branch
        // continues below this row. The top-level ancestor never gets a slot here; it is drawn
        // only in slot 0 under toShowRoot.
        int Index = Levels - 2;
        TopLevel = Node->Parent;
        while (TopLevel->Parent != FRoot) {
            LineImage[Index--] = HasVisibleNextSibling(TopLevel) ? ltTopDown : ltNone;
            TopLevel = TopLevel->Parent;
        }
    }
    if (Options.Contains(toShowRoot)) {
        if (TopLevel == Node) {
            const bool First = IsFirstVisibleChild(FRoot, Node);
            const bool Last = IsLastVisibleChild(FRoot, Node);
            // For a top-level node: a sole child gets only the stub, the last child gets a line
            // from above, the first child gets a line going down, and any other child gets both.
            LineImage[0] = First && Last ? ltRight : Last ? ltTopRight : First ? ltBottomRight : ltTopDownRight;
        } else {
            LineImage[0] = HasVisibleNextSibling(TopLevel) ? ltTopDown : ltNone;
        }
    }
    return SelectionLevel;
}

// Returns the height within the row where lines, buttons and images are centred. In proportional
// mode, Align is a percentage of the space that keeps the image inside the row. For example, with
// Height 20, ImageHeight 16 and Align 50 the result is MulDiv(4, 50, 100) + 8 = 10. Align 0 puts
// the image's top at the row top, and Align 100 puts its bottom at the row bottom.
int TBaseDataTree::RowVAlign(PDataNode Node)
{
    const int Height = static_cast<int>(NodeHeight(Node));
    switch (FNodeAlignment) {
    case naFromTop:
        return Node->Align;
    case naFromBottom:
        return Height - Node->Align;
    case naProportional:
        break;
    }
    int ImageHeight = 0;
    if (FImages)
        ImageHeight = FImages->Height();
    else if (FStateImages)
        ImageHeight = FStateImages->Height();
    else if (FOptions->PaintOptions().Contains(toShowButtons))
        ImageHeight = ButtonSize;
    else
        return MulDiv(Height, Node->Align, 100);
    return MulDiv(Height - ImageHeight, Node->Align, 100) + ImageHeight / 2;
}

// --- lines ---

void TBaseDataTree::DrawHorzLine(const TDTPaintInfo& PaintInfo, int Left, int Top, int Right)
{
    // The right edge is one past the larger end because FillRect excludes it, so both end pixels
    // are drawn whichever order they come in.
    const RECT R{std::min(Left, Right), Top, std::max(Left, Right) + 1, Top + 1};
    FillRect(PaintInfo.Canvas->Handle(), &R, FDottedBrush);
}

void TBaseDataTree::DrawVertLine(const TDTPaintInfo& PaintInfo, int Top, int Left, int Bottom)
{
    const RECT R{Left, std::min(Top, Bottom), Left + 1, std::max(Top, Bottom) + 1};
    FillRect(PaintInfo.Canvas->Handle(), &R, FDottedBrush);
}

// Draws one indent step's shape. The vertical line sits at the step's middle and the stub sits at
// height VAlign. In right-to-left layout the stub runs towards X, the side where the content lies.
void TBaseDataTree::DrawLineShape(const TDTPaintInfo& PaintInfo, int X, int Y, int H, int VAlign, TDTLineType Style,
                                  bool Reverse)
{
    const int Indent = static_cast<int>(FIndent);
    const int Mid = X + Indent / 2;
    const int Right = X + Indent;
    const int Y1 = Y + VAlign;
    const int Y2 = Y + H;
    const int HorizontalEnd = Reverse ? X : Right;
    switch (Style) {
    case ltBottomRight:
        DrawVertLine(PaintInfo, Y1, Mid, Y2);
        DrawHorzLine(PaintInfo, Mid, Y1, HorizontalEnd);
        break;
    case ltTopDown:
        DrawVertLine(PaintInfo, Y, Mid, Y2);
        break;
    case ltTopDownRight:
        DrawVertLine(PaintInfo, Y, Mid, Y2);
        DrawHorzLine(PaintInfo, Mid, Y1, HorizontalEnd);
        break;
    case ltRight:
        DrawHorzLine(PaintInfo, Mid, Y1, HorizontalEnd);
        break;
    case ltTopRight:
        DrawVertLine(PaintInfo, Y, Mid, Y1);
        DrawHorzLine(PaintInfo, Mid, Y1, HorizontalEnd);
        break;
    case ltLeft:
        DrawVertLine(PaintInfo, Y, Reverse ? Right : X, Y2);
        break;
    case ltLeftBottom:
        DrawVertLine(PaintInfo, Y, Reverse ? Right : X, Y2);
        // The closing line spans the whole step at the shape's bottom pixel, in either direction.
        DrawHorzLine(PaintInfo, X, Y2, X + Indent);
        break;
    case ltNone:
        break;
    }
}

void TBaseDataTree::PaintTreeLines(const TDTPaintInfo& PaintInfo, int VAlign, const TLineImage& LineImage)
{
    // Level 0 starts at the cell's leading edge, and each further level is one indent further
    // towards the trailing side.
    const bool Reverse = PaintInfo.BidiMode != bdLeftToRight;
    const int Indent = static_cast<int>(FIndent);
    const int Step = Reverse ? -Indent : Indent;
    const int Start = Reverse ? PaintInfo.CellRect.Right - Indent : PaintInfo.CellRect.Left;
    const int Top = PaintInfo.CellRect.Top;
    const int Height = static_cast<int>(NodeHeight(PaintInfo.Node));
    const int Levels = static_cast<int>(LineImage.size());
    HDC DC = PaintInfo.Canvas->Handle();
    // The background colour fills the brush's 1 bits, the gaps between dots; the text colour set
    // below fills its 0 bits. Both colours are restored before returning.
    const COLORREF OldBack = SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(Color())));

    if (FLineMode == lmNormal) {
        const COLORREF OldText = SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(FColors->TreeLineColor())));
        for (int Level = 0; Level < Levels; ++Level)
            DrawLineShape(PaintInfo, Start + Level * Step, Top, Height, VAlign, LineImage[Level], Reverse);
        SetTextColor(DC, OldText);
    } else if (PaintInfo.PaintOptions.Contains(rpGridLines)) {
        // Bands: a line at the left of every level down the row, closed at the bottom
        // where a level ends.
        TLineImage Bands(LineImage.size(), ltNone);
        const bool Expanded = PaintInfo.Node->States.Contains(nsExpanded);
        // The walk goes from the deepest level outwards because a pass-through level may copy the
        // band of the level one deeper. For example, a collapsed row with [ltTopDown, ltTopRight]
        // closes both bands, while [ltTopDown, ltTopDownRight] closes only the inner one.
        for (int Level = Levels - 1; Level >= 0; --Level) {
            const TDTLineType Line = LineImage[Level];
            const TDTLineType Deeper = Level + 1 < Levels ? LineImage[Level + 1] : ltNone;
            const TDTLineType DeeperBand = Level + 1 < Levels ? Bands[Level + 1] : ltNone;
            if (Expanded)
                Bands[Level] = ltLeft;
            else if (Line == ltNone || Line == ltTopDown)
                Bands[Level] = Deeper != ltNone && Deeper != ltTopRight ? ltLeft : DeeperBand;
            else if (Line == ltLeft || Line == ltLeftBottom)
                Bands[Level] = ltNone;
            else
                Bands[Level] = ltLeftBottom;
        }
        const COLORREF OldText = SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(FColors->GridLineColor())));
        for (int Level = 0; Level < Levels; ++Level)
            DrawLineShape(PaintInfo, Start + Level * Step, Top, Height - 1, VAlign, Bands[Level], Reverse);
        SetTextColor(DC, OldText);
    }
    SetBkColor(DC, OldBack);
}

// --- buttons and images ---

void TBaseDataTree::PaintNodeButton(TCanvas* Canvas, PDataNode Node, const TRect& CellRect, int ButtonX, int ButtonY,
                                    TBiDiMode BidiMode)
{
    TBitmap* Bitmap = Node->States.Contains(nsExpanded) ? FMinusBM.get() : FPlusBM.get();
    // In right-to-left layout ButtonX counts from the cell's right edge, so the bitmap's width is
    // subtracted to put its right edge ButtonX pixels in.
    const int X = BidiMode != bdLeftToRight ? CellRect.Right - ButtonX - Bitmap->Width() : CellRect.Left + ButtonX;
    Canvas->Draw(X, CellRect.Top + ButtonY, Bitmap);
}

void TBaseDataTree::PaintCheckImage(const TDTPaintInfo& PaintInfo)
{
    const TDTImageInfo& Info = PaintInfo.ImageInfo[iiCheck];
    // Without themes, or with custom check images, the index is drawn from FCheckImages, and
    // nothing is drawn when there is no list.
    if (!HasState(tsUseThemes) || FCheckImageKind == ckCustom) {
        if (FCheckImages)
            FCheckImages->Draw(PaintInfo.Canvas, Info.XPos, Info.YPos, Info.Index);
        return;
    }
    HTHEME Theme = OpenThemeData(Handle(), L"BUTTON");
    if (!Theme)
        return;
    int Part = BP_PUSHBUTTON;
    int State = 0;
    // Indexes 1 to 8 become radio-button states 1 to 8, 9 to 20 become check-box states 1 to 12
    // (for example, 12 gives state 4), and 21 to 24 become push-button states 1 to 4. Any other
    // index draws a push button in state 0.
    if (Info.Index >= 1 && Info.Index <= 8) {
        Part = BP_RADIOBUTTON;
        State = Info.Index;
    } else if (Info.Index >= 9 && Info.Index <= 20) {
        Part = BP_CHECKBOX;
        State = Info.Index - 8;
    } else if (Info.Index >= 21 && Info.Index <= 24) {
        State = Info.Index - 20;
    }
    // The themed part is drawn in a 17 by 16 box that starts one pixel to the left of the image
    // position.
    RECT R{Info.XPos - 1, Info.YPos, Info.XPos + 16, Info.YPos + 16};
    DrawThemeBackground(Theme, PaintInfo.Canvas->Handle(), Part, State, &R, nullptr);
    CloseThemeData(Theme);
    if (Part == BP_PUSHBUTTON && State > 0)
        dtv::UtilityImages()->Draw(PaintInfo.Canvas, Info.XPos - 1, Info.YPos, 4);
}

void TBaseDataTree::PaintImage(TDTPaintInfo& PaintInfo, TDTImageInfoIndex ImageInfoIndex, bool DoOverlay,
                               TCustomImageList* Images)
{
    const TDTImageInfo& Info = PaintInfo.ImageInfo[ImageInfoIndex];
    // With DoOverlay false the index stays -1, so only the base image is drawn.
    int Overlay = -1;
    if (DoOverlay) {
        // The caller's handler may free the tree, the paint's canvas with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        bool Ghosted = false;
        Overlay = QueryImageIndex(PaintInfo.Node, ikOverlay, Ghosted, PaintInfo.Column);
        if (!Alive())
            return;
    }
    // The image is drawn as enabled only when both the node and the tree are enabled.
    const bool Enabled = !PaintInfo.Node->States.Contains(nsDisabled) && this->Enabled();
    Images->Draw(PaintInfo.Canvas, Info.XPos, Info.YPos, Info.Index, Enabled);
    // The overlay shows on enabled and disabled images alike.
    if (Overlay >= 0)
        Images->Draw(PaintInfo.Canvas, Info.XPos, Info.YPos, Overlay, Enabled);
    // After a disabled draw, the DC's text colour is set back to the canvas font's colour.
    if (!Enabled)
        SetTextColor(PaintInfo.Canvas->Handle(), static_cast<COLORREF>(ColorToRGB(PaintInfo.Canvas->Font()->Color())));
}

void TBaseDataTree::PlaceImage(TCustomImageList* Images, TBiDiMode BidiMode, int VAlign, TRect& R,
                               TDTImageInfo& ImageInfo)
{
    if (BidiMode == bdLeftToRight) {
        // The image takes its width plus a 2-pixel gap from the rectangle's leading side. For
        // example, with R.Left 40 and width 16, XPos is 40 and R.Left becomes 58. With R.Top 100,
        // VAlign 10 and height 16, YPos is 102.
        ImageInfo.XPos = R.Left;
        R.Left += Images->Width() + 2;
    } else {
        ImageInfo.XPos = R.Right - Images->Width();
        R.Right -= Images->Width() + 2;
    }
    ImageInfo.YPos = R.Top + VAlign - Images->Height() / 2;
}

void TBaseDataTree::ShiftByIndent(TDTPaintInfo& PaintInfo, int Levels)
{
    // With 3 levels and an indent of 18, the content's leading side and every image position move
    // 54 pixels towards the trailing side: right in left-to-right layout, left otherwise.
    const int Delta = Levels * static_cast<int>(FIndent);
    const int Signed = PaintInfo.BidiMode == bdLeftToRight ? Delta : -Delta;
    if (PaintInfo.BidiMode == bdLeftToRight)
        PaintInfo.ContentRect.Left += Delta;
    else
        PaintInfo.ContentRect.Right -= Delta;
    for (TDTImageInfo& Info : PaintInfo.ImageInfo)
        Info.XPos += Signed;
}

int TBaseDataTree::ButtonOffset(int Levels) const
{
    const int Indent = static_cast<int>(FIndent);
    // The button sits in the last indent step, centred in it. For example, with 3 levels and an
    // indent of 19 the offset is 2*19 + 5 = 43.
    return (Levels - 1) * Indent + static_cast<int>(Round((Indent - ButtonSize) / 2.0));
}
