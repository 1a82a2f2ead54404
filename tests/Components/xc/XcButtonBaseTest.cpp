/*
 * Checks the button-face helpers: the style tables for border width, flatness and older style
 * names, the strip of check glyphs, and the plain and themed face painters. Each face test paints
 * onto a 24x20 bitmap from FaceBitmap that is filled with a known colour. It then compares single
 * pixels, or whole bitmaps through SamePixels, along with the content rectangle the painter writes
 * back into the TRect it was given. Themed cases install a recording TFaceThemes, so the requested
 * part, state and rectangle can be compared as one text.
 */
#include "Components/xc/XcButtonBase.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/StubThemes.h"

namespace {

// Returns a 24x20 bitmap solidly filled with Fill, so any pixel a painter leaves untouched still
// reads back as Fill; the returned unique_ptr owns it through TObjectDeleter.
std::unique_ptr<TBitmap, TObjectDeleter> FaceBitmap(TColor Fill)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(24, 20);
    Bitmap->Canvas()->Brush()->SetColor(Fill);
    // The fill rectangle equals the bitmap size, so every pixel starts as Fill.
    Bitmap->Canvas()->FillRect(TRect{0, 0, 24, 20});
    return Bitmap;
}

// Stops at the first differing pixel and walks only A's dimensions, so B must be at least as large
// as A; the only caller passes two 24x20 bitmaps from FaceBitmap.
bool SamePixels(TBitmap* A, TBitmap* B)
{
    for (int Y = 0; Y < A->Height(); ++Y)
        for (int X = 0; X < A->Width(); ++X)
            if (A->Canvas()->Pixels(X, Y) != B->Canvas()->Pixels(X, Y))
                return false;
    return true;
}

TEST(XcButtonBase, StylesKnowTheirBorderWidthAndFlatness)
{
    struct TCase {
        TXcUserButtonStyle Style;
        int Border;
        bool Flat;
    };
    // Each row pairs a style with its expected border width in pixels and its flatness, e.g.
    // ubsWin31 is the only 3-pixel style, and ubsFlatUnColored has a 1-pixel border like ubsFlat
    // yet is not flat.
    const TCase Cases[] = {
        {ubsWin31, 3, false},       {ubsWin40, 2, false},    {ubsIde, 2, true},
        {ubsIdeFlat, 2, true},      {ubsFlat, 1, true},      {ubsFlatUnColored, 1, false},
        {ubsNavigator, 2, true},    {ubsExplorer, 1, true},  {ubsExplorerColored, 1, true},
        {ubsIntegrated, 2, false},  {ubsCombo, 1, false},    {ubsOffice, 1, true},
        {ubsOfficeTransp, 1, true}, {ubsWin40Ext, 2, false},
    };
    for (const TCase& Case : Cases) {
        // The style's numeric value labels a failure, since the loop would otherwise hide which
        // row failed.
        SCOPED_TRACE(static_cast<int>(Case.Style));
        EXPECT_EQ(ButtonStyleBorderWidth(Case.Style), Case.Border);
        EXPECT_EQ(IsFlatButtonStyle(Case.Style), Case.Flat);
    }
}

TEST(XcButtonBase, OlderStyleNamesLoadAsThemedStyles)
{
    struct TCase {
        const char* Name;
        bool Known;
        TXcUserButtonStyle Style;
        bool Themed;
    };
    // The three WinXP names load as ubsWin40, ubsCombo and ubsExplorer with Themed set; current
    // names keep their style with Themed cleared; an unknown name returns false and still leaves
    // Themed false.
    const TCase Cases[] = {
        {"ubsWinXP", true, ubsWin40, true},
        {"ubsWinXPCombo", true, ubsCombo, true},
        {"ubsWinXPTool", true, ubsExplorer, true},
        {"ubsWin40Ext", true, ubsWin40Ext, false},
        {"ubsOfficeTransp", true, ubsOfficeTransp, false},
        {"ubsWinVista", false, ubsWin31, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Themed starts true so every row proves the reader clears it when the name is not a WinXP
        // name, the unknown one included.
        TXcUserButtonStyle Style = ubsWin31;
        bool Themed = true;
        EXPECT_EQ(ReadButtonStyleIdent(Case.Name, Style, Themed), Case.Known);
        EXPECT_EQ(Style, Case.Style);
        EXPECT_EQ(Themed, Case.Themed);
    }
}

TEST(XcButtonBase, CheckGlyphsAreCellsOfTheStripAndNothingOutsideIt)
{
    // DrawCheckGlyphStrip sizes the strip itself: 104x14 is eight 13-pixel cells side by side (8 *
    // 13 = 104).
    std::unique_ptr<TBitmap, TObjectDeleter> Strip(New<TBitmap>());
    DrawCheckGlyphStrip(Strip.get());
    EXPECT_EQ(Strip->Width(), 104);
    EXPECT_EQ(Strip->Height(), 14);
    struct TCase {
        int Index;
        TColor Centre;
    };
    // Indices are 1-based: cell Index starts at x = (Index - 1) * 13, so the centre sample (5,8)
    // of index 4 is strip pixel (44,8); each row gives the colour expected there.
    const TCase Cases[] = {{1, 0xFFFFFF}, {2, 0x000000}, {4, 0xC0C0C0}, {6, 0xFFFFFF}, {8, 0x000000}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Index);
        std::unique_ptr<TBitmap, TObjectDeleter> Glyph(New<TBitmap>());
        LoadCheckGlyph(Glyph.get(), Case.Index);
        EXPECT_EQ(Glyph->Width(), 13);
        EXPECT_EQ(Glyph->Height(), 14);
        // Every cell shares the colours at (0,0) and (6,13), while (5,8) is what tells the cells
        // apart.
        EXPECT_EQ(Glyph->Canvas()->Pixels(0, 0), TColor(0x808080));
        EXPECT_EQ(Glyph->Canvas()->Pixels(6, 13), TColor(0xFF00FF));
        EXPECT_EQ(Glyph->Canvas()->Pixels(5, 8), Case.Centre);
        // Ties LoadCheckGlyph to the strip: the loaded glyph's (5,8) must equal the strip pixel at
        // that cell's offset.
        EXPECT_EQ(Strip->Canvas()->Pixels((Case.Index - 1) * 13 + 5, 8), Case.Centre);
    }
    // Indices outside 1..8 must leave the target empty; pre-sizing it to 5x5 makes Empty prove the
    // call cleared it, not merely left it unsized.
    for (int Index : {0, 9, -1}) {
        SCOPED_TRACE(Index);
        std::unique_ptr<TBitmap, TObjectDeleter> Glyph(New<TBitmap>());
        Glyph->SetSize(5, 5);
        LoadCheckGlyph(Glyph.get(), Index);
        EXPECT_TRUE(Glyph->Empty());
    }
}

class XcButtonFaceTest : public XcApplicationFixture {};

TEST_F(XcButtonFaceTest, ComboFacesArePaintedLikeIntegratedOnes)
{
    // For states 0, 1, 3 and 4, ubsCombo must paint exactly like ubsIntegrated and narrow the
    // rectangle to the same content area; both bitmaps start lime, so untouched pixels are
    // compared too.
    for (int State : {0, 1, 3, 4}) {
        SCOPED_TRACE(State);
        auto Combo = FaceBitmap(clLime);
        auto Integrated = FaceBitmap(clLime);
        // Each call gets its own rectangle because DrawButtonFace narrows the TRect it is given to
        // the content area.
        TRect A{0, 0, 24, 20}, B{0, 0, 24, 20};
        DrawButtonFace(Combo->Canvas(), false, A, ubsCombo, State, bffFocused, clSilver);
        DrawButtonFace(Integrated->Canvas(), false, B, ubsIntegrated, State, bffFocused, clSilver);
        EXPECT_TRUE(SamePixels(Combo.get(), Integrated.get()));
        EXPECT_EQ(A, B);
    }
}

TEST_F(XcButtonFaceTest, AnIntegratedFaceShowsLightTopLeftLinesInsideItsFrame)
{
    auto Bitmap = FaceBitmap(clLime);
    TRect R{0, 0, 24, 20};
    DrawButtonFace(Bitmap->Canvas(), false, R, ubsIntegrated, 0, 0, clYellow);
    struct TCase {
        TPoint At;
        TColor Color;
    };
    // Along row 10 from the left: 0 black frame, 1 clBtnFace, 2 white; down column 12: 1
    // clBtnFace, 2 white; at the right 21 is still white and 22 is 0x808080, at the bottom 18 is
    // 0x808080; the centre takes the face colour clYellow.
    const TCase Cases[] = {
        {{0, 10}, clBlack},
        {{1, 10}, ColorToRGB(clBtnFace)},
        {{12, 1}, ColorToRGB(clBtnFace)},
        {{2, 10}, clWhite},
        {{12, 2}, clWhite},
        {{21, 10}, clWhite},
        {{22, 10}, 0x808080},
        {{12, 18}, 0x808080},
        {{12, 10}, clYellow},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.At.X) + "," + std::to_string(Case.At.Y));
        EXPECT_EQ(Bitmap->Canvas()->Pixels(Case.At.X, Case.At.Y), Case.Color);
    }
}

TEST_F(XcButtonFaceTest, FacesLeaveTheirContentRectangle)
{
    struct TCase {
        TXcUserButtonStyle Style;
        int State;
        uint16_t Flags;
        TRect Content;
    };
    // Content areas for a 24x20 face: ubsWin40 at rest insets 3 per side to {3,3,21,17}; pressed
    // (state 4) shifts that one pixel down-right to {4,4,22,18}; bffDefault insets one more pixel
    // to {4,4,20,16}, but pressed keeps {4,4,22,18}; ubsWin31 is one pixel deeper or further in
    // every matching row.
    const TCase Cases[] = {
        {ubsWin40, 0, 0, {3, 3, 21, 17}},          {ubsWin40, 4, 0, {4, 4, 22, 18}},
        {ubsWin40, 0, bffDefault, {4, 4, 20, 16}}, {ubsWin40, 4, bffDefault, {4, 4, 22, 18}},
        {ubsFlat, 3, bffFocused, {4, 4, 22, 18}},  {ubsWin31, 0, 0, {4, 4, 20, 16}},
        {ubsWin31, 4, 0, {5, 5, 21, 17}},          {ubsWin31, 0, bffDefault, {5, 5, 19, 15}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Style) + "/" + std::to_string(Case.State));
        auto Bitmap = FaceBitmap(clWhite);
        TRect R{0, 0, 24, 20};
        // DrawButtonFace must return true for every row.
        EXPECT_TRUE(DrawButtonFace(Bitmap->Canvas(), false, R, Case.Style, Case.State, Case.Flags, clSilver));
        EXPECT_EQ(R, Case.Content);
    }
}

TEST_F(XcButtonFaceTest, ACheckedFaceShowsTheDitherOfItsColourAndWhiteOverAnyBackground)
{
    // A checked face is a checkerboard of white and the face colour, whatever the background:
    // (10,10) and (11,11) have an even x+y and are white, (11,10) has an odd x+y and is clYellow.
    for (TColor Background : {clBlack, clSilver, clWhite}) {
        SCOPED_TRACE(Background);
        auto Bitmap = FaceBitmap(Background);
        TRect R{0, 0, 24, 20};
        DrawButtonFace(Bitmap->Canvas(), false, R, ubsWin40, bfsChecked, 0, clYellow);
        EXPECT_EQ(Bitmap->Canvas()->Pixels(10, 10), clWhite);
        EXPECT_EQ(Bitmap->Canvas()->Pixels(11, 10), clYellow);
        EXPECT_EQ(Bitmap->Canvas()->Pixels(11, 11), clWhite);
    }
}

TEST_F(XcButtonFaceTest, ADefaultFaceHasABlackFrameAndAPressedWin31FaceKeepsItsCorners)
{
    auto Default = FaceBitmap(clWhite);
    TRect R{0, 0, 24, 20};
    DrawButtonFace(Default->Canvas(), false, R, ubsWin40, 0, bffDefault, clSilver);
    // The default frame's outer pixel takes clWindowFrame, resolved through ColorToRGB, while the
    // centre keeps the face colour clSilver.
    EXPECT_EQ(Default->Canvas()->Pixels(0, 10), ColorToRGB(clWindowFrame));
    EXPECT_EQ(Default->Canvas()->Pixels(12, 10), clSilver);

    auto Pressed = FaceBitmap(clWhite);
    R = TRect{0, 0, 24, 20};
    // A pressed ubsWin31 face with bffRounded must paint all four corner pixels clBtnFace instead
    // of leaving the white background there.
    DrawButtonFace(Pressed->Canvas(), false, R, ubsWin31, 4, bffRounded, clSilver);
    for (TPoint Corner : {TPoint{0, 0}, TPoint{23, 0}, TPoint{0, 19}, TPoint{23, 19}})
        EXPECT_EQ(Pressed->Canvas()->Pixels(Corner.X, Corner.Y), ColorToRGB(clBtnFace));
}

TEST_F(XcButtonFaceTest, OfficeFacesFillByStateAndTheTransparentOneDrawsNothingPlain)
{
    struct TCase {
        TXcUserButtonStyle Style;
        int State;
        bool Hot;
        TColor Centre;
        TColor Edge;
    };
    // Transparent office at rest and not hot leaves the lime background at both samples; plain
    // office at rest fills with the passed clSilver; pressed or hot rows expect the listed fill
    // colours, all with the same edge colour.
    const TCase Cases[] = {
        {ubsOfficeTransp, 0, false, clLime, clLime},        {ubsOffice, 0, false, clSilver, clSilver},
        {ubsOffice, 4, false, 0x00F7DFD6, 0x00C66931},      {ubsOfficeTransp, 0, true, 0x00EFD3C6, 0x00C66931},
        {ubsOfficeTransp, 3, true, 0x00E0A88D, 0x00C66931},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Style) + "/" + std::to_string(Case.State));
        auto Bitmap = FaceBitmap(clLime);
        TRect R{0, 0, 24, 20};
        // With a null theme handle and no bffUseTheme, DrawThemedButtonFace reports false in every
        // row while still painting the office face.
        EXPECT_FALSE(
            DrawThemedButtonFace(nullptr, Bitmap->Canvas(), Case.Hot, R, Case.Style, Case.State, 0, clSilver, nullptr));
        EXPECT_EQ(Bitmap->Canvas()->Pixels(12, 10), Case.Centre);
        EXPECT_EQ(Bitmap->Canvas()->Pixels(0, 10), Case.Edge);
    }
}

// Records the part, state and rectangle the face asks the theme to paint.
class TFaceThemes : public TStubThemes {
public:
    // Overwrites Log with "Part/State Left,Top,Right,Bottom", so only the last background request
    // is kept; it reports success.
    bool DrawThemeBackground(HTHEME, HDC, int Part, int State, const TRect& R, const TRect*) override
    {
        Log = std::to_string(Part) + "/" + std::to_string(State) + " " + std::to_string(R.Left) + "," +
              std::to_string(R.Top) + "," + std::to_string(R.Right) + "," + std::to_string(R.Bottom);
        return true;
    }
    // Parent-background requests return false and are not logged, so Log reflects only
    // DrawThemeBackground.
    bool DrawThemeParentBackground(HWND, HDC, const TRect*) override { return false; }

    std::string Log;
};

TEST_F(XcButtonFaceTest, ThemedFacesPickPartAndStateAndInflateOnlyPushButtons)
{
    TFaceThemes Themes;
    const TThemesInPlace InPlace(&Themes);
    struct TCase {
        TXcUserButtonStyle Style;
        int State;
        uint16_t Flags;
        bool Hot;
        const char* Log;
    };
    // Given {2,2,22,18}, only ubsWin40 is logged inflated by one pixel per side (1,1,23,19); every
    // other style keeps the rectangle. The logged state follows state, flags and Hot, e.g.
    // bffDefault at rest gives 5 and Hot with state 7 gives 4, while the split flags switch the
    // part to 3 or 4.
    const TCase Cases[] = {
        {ubsWin40, 0, 0, false, "1/1 1,1,23,19"},
        {ubsWin40, 0, bffDefault, false, "1/5 1,1,23,19"},
        {ubsWin40, 7, 0, true, "1/4 1,1,23,19"},
        {ubsCombo, 4, 0, false, "1/3 2,2,22,18"},
        {ubsExplorer, 3, 0, false, "1/5 2,2,22,18"},
        {ubsExplorer, 3, bffHot, false, "1/6 2,2,22,18"},
        {ubsExplorer, 6, bffSplit, false, "3/3 2,2,22,18"},
        {ubsFlat, 1, bffSplitDropDown, true, "4/4 2,2,22,18"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Log);
        auto Bitmap = FaceBitmap(clWhite);
        TRect R{2, 2, 22, 18};
        // Every row adds bffUseTheme and passes a non-null theme handle, and each call must return
        // true.
        EXPECT_TRUE(DrawThemedButtonFace(nullptr, Bitmap->Canvas(), Case.Hot, R, Case.Style, Case.State,
                                         Case.Flags | bffUseTheme, clSilver, reinterpret_cast<HTHEME>(1)));
        EXPECT_EQ(Themes.Log, Case.Log);
    }
    // Log is cleared first so a leftover entry cannot pass; without bffUseTheme the call returns
    // false and the theme is never asked to paint.
    Themes.Log.clear();
    auto Bitmap = FaceBitmap(clWhite);
    TRect R{2, 2, 22, 18};
    EXPECT_FALSE(DrawThemedButtonFace(nullptr, Bitmap->Canvas(), false, R, ubsWin40, 0, 0, clSilver,
                                      reinterpret_cast<HTHEME>(1)));
    EXPECT_EQ(Themes.Log, "");
}

}  // namespace
