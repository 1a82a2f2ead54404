// Caption measuring, 3D text layers and the glyph/text layout. Text is measured by a
// stand-in (6 pixels a character, 10 high) so that the geometry does not depend on fonts.
#include "Components/xc/XcCaptionText.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcFXCaption.h"
#include "platform/Graphics.h"

namespace {
// Owning pointer for objects made with New<T>; TObjectDeleter releases them when the test's scope
// ends, so a failed expectation leaks nothing.
template <class T>
using TCaptionOwned = std::unique_ptr<T, TObjectDeleter>;

// Each test runs with the global CaptionTextMeasure hook replaced by a fixed-size measure that
// also records what it was asked to measure.
class XcCaptionLayout : public testing::Test {
protected:
    void SetUp() override
    {
        // The old hook is kept so TearDown can put it back; otherwise later tests would call a
        // lambda holding this fixture's freed this pointer.
        FSavedMeasure = CaptionTextMeasure;
        // The text gets 6 pixels a character and 10 high from the rectangle's top-left corner, so
        // "ab" becomes 12 x 10 whatever font or format is passed.
        CaptionTextMeasure = [this](TFont*, const std::string& Text, TRect& R, uint32_t Format, int) {
            Measured = Text;
            MeasuredFormat = Format;
            // Read before R is overwritten: this is the width the caller offers for wrapping, not
            // the measured width.
            MeasuredWidth = R.Width();
            R = Bounds(R.Left, R.Top, 6 * static_cast<int>(Text.size()), 10);
        };
    }
    void TearDown() override { CaptionTextMeasure = FSavedMeasure; }

    // Measures in a 200-wide, zero-high rectangle at the origin; the result is the rectangle
    // MeasureCaptionText leaves behind.
    TRect Measure(const std::string& Text, TXc3DCaption* Caption, bool MultiLine = false, bool ShowAccel = true,
                  int Margin = 0)
    {
        TRect R = Rect(0, 0, 200, 0);
        MeasureCaptionText(Text, Caption, R, Font.get(), MultiLine, ShowAccel, Margin, 0);
        return R;
    }

    TCaptionOwned<TFont> Font{New<TFont>()};
    TCaptionOwned<TBitmap> Area{New<TBitmap>()};
    std::string Measured;
    uint32_t MeasuredFormat = 0;
    int MeasuredWidth = 0;

private:
    decltype(CaptionTextMeasure) FSavedMeasure;
};

// Without a caption, two pixels are added to each side of the measured size; a 3D caption adds its
// own depth on top of that.
TEST_F(XcCaptionLayout, MeasuringAddsMarginsDepthAndMeasuresBlanksAsASpace)
{
    // Empty text is measured as a single space: 6 x 10 plus 2 each way gives 8 x 12.
    EXPECT_EQ(Measure("", nullptr), Rect(0, 0, 8, 12));
    EXPECT_EQ(Measured, " ");
    // With accelerators shown, a lone "&" has nothing to underline and is also measured as a
    // space.
    EXPECT_EQ(Measure("&", nullptr), Rect(0, 0, 8, 12));
    EXPECT_EQ(Measured, " ");
    // With accelerators hidden, the "&" reaches the measure unchanged.
    Measure("&", nullptr, false, false);
    EXPECT_EQ(Measured, "&");
    // "ab" is 12 x 10, plus 2 is 14 x 12, and a margin of 2 on each side gives 18 x 16.
    EXPECT_EQ(Measure("ab", nullptr, false, true, 2), Rect(0, 0, 18, 16));

    TCaptionOwned<TXc3DCaption> Caption(New<TXc3DCaption>());
    Caption->SetStyle(tdRaisedShadow);
    Caption->SetShadowDepth(2);
    // The raised shadow of depth 2 makes "ab" 17 x 15, three pixels more each way than the 14 x 12
    // it gets without a caption.
    EXPECT_EQ(Measure("ab", Caption.get()), Rect(0, 0, 17, 15));
}

// The draw-text flags follow the options: word breaks only for multi-line text, DT_NOPREFIX only
// when accelerators are hidden, and DT_CALCRECT with DT_EXPANDTABS always.
TEST_F(XcCaptionLayout, MeasuringFormatFollowsLinesAndAccelerators)
{
    const struct {
        bool MultiLine;
        bool ShowAccel;
        uint32_t Format;
    } Cases[] = {
        {false, true, DT_CALCRECT | DT_EXPANDTABS},
        {true, true, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK},
        {false, false, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX},
    };
    for (const auto& C : Cases) {
        Measure("x", nullptr, C.MultiLine, C.ShowAccel);
        EXPECT_EQ(MeasuredFormat, C.Format);
        // The width offered is the full 200 in every case, whatever flags are chosen.
        EXPECT_EQ(MeasuredWidth, 200);
    }
}

// Measuring an FX caption also sets its drawing origin to suit its angle.
TEST_F(XcCaptionLayout, MeasuringPositionsFxCaptions)
{
    TCaptionOwned<TXcFxCaption> Caption(New<TXcFxCaption>());
    // A nonzero start position shows that measuring at angle 0 writes the position back to (0, 0).
    Caption->SetPos(5, 5);
    Measure("abcde", Caption.get());
    EXPECT_EQ(Caption->PosX(), 0);
    EXPECT_EQ(Caption->PosY(), 0);

    // "abcde" is 30 x 10. At 90 degrees the bounds swap to 12 x 32 and the text starts at its
    // bottom, y 30; at 180 they stay 32 x 12 and it starts at the far corner, (30, 10).
    const struct {
        int Angle;
        TRect Bounds;
        uint16_t PosX, PosY;
    } Cases[] = {{90, {0, 0, 12, 32}, 0, 30}, {180, {0, 0, 32, 12}, 30, 10}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Angle);
        Caption->SetAngle(C.Angle);
        EXPECT_EQ(Measure("abcde", Caption.get()), C.Bounds);
        EXPECT_EQ(Caption->PosX(), C.PosX);
        EXPECT_EQ(Caption->PosY(), C.PosY);
    }
}

// The target is 100 wide, so the measure is offered 99. "abc" measures 18 x 10 plus 2, that is 20
// x 12, and aligned bottom right in (10, 10, 110, 60) it lands at (90, 48, 110, 60).
TEST_F(XcCaptionLayout, AlignedCaptionRectIsMeasuredWithinTheTargetLessOne)
{
    EXPECT_EQ(GetAlignedCaptionRect(agBottomRight, "abc", nullptr, Rect(10, 10, 110, 60), Font.get(), false, true, 0),
              Rect(90, 48, 110, 60));
    EXPECT_EQ(MeasuredWidth, 99);
}

TEST_F(XcCaptionLayout, GlyphAndTextArrangements)
{
    // Text 20 x 12 (18 x 10 measured plus 2), glyph 16 x 8, spacing 2, block at (0, 0);
    // the text moves one pixel right and down inside the block.
    const struct {
        TXcTextArrange Arrange;
        TRect Text;
        TRect Glyph;
    } Cases[] = {
        {taLeft, {1, 1, 21, 13}, {22, 2, 38, 10}},  {taLeftTop, {1, 1, 21, 13}, {22, 0, 38, 8}},
        {taRight, {19, 1, 39, 13}, {0, 2, 16, 10}}, {taRightTop, {19, 1, 39, 13}, {0, 1, 16, 9}},
        {taTop, {1, 1, 21, 13}, {2, 14, 18, 22}},   {taTopLeft, {1, 1, 21, 13}, {0, 14, 16, 22}},
        {taBottom, {1, 11, 21, 23}, {2, 0, 18, 8}}, {taBottomLeft, {1, 11, 21, 23}, {0, 0, 16, 8}},
    };
    // A single layout object is reused for every case; only its arrangement changes between
    // rounds.
    TCaptionOwned<TXcGlyphTextLayout> Layout(New<TXcGlyphTextLayout>());
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Arrange));
        Layout->SetAlignText2Glyph(C.Arrange);
        // GlyphRect goes in as the glyph's size and comes back as the whole block, so it is reset
        // every round.
        TRect GlyphRect = Rect(0, 0, 16, 8);
        TXcGlyphTextParts Parts;
        // With gtMeasureOnly the call is used only for the rectangles it returns in Parts and
        // through GlyphRect; gtReserveGlyph keeps room for the glyph in the block.
        DrawGlyphTextLayout(Area->Canvas(), "abc", nullptr, Rect(0, 0, 100, 50), nullptr, GlyphRect, nullptr, clNone,
                            Layout.get(), false, true, false, gtMeasureOnly | gtReserveGlyph, 0, Parts);
        EXPECT_EQ(Parts.Text, C.Text);
        EXPECT_EQ(Parts.Glyph, C.Glyph);
        TRect Union;
        UnionRect(Union, C.Text, C.Glyph);
        // For taLeft the text nominally spans 0 to 20; with spacing 2 the glyph starts at 22 and
        // is centred in the 12-high text, (12 - 8) / 2 = 2, giving (22, 2, 38, 10) and a block of
        // (1, 1, 38, 13).
        EXPECT_EQ(Parts.Block, Union);
        InflateRect(Union, 2, 2);
        // The rectangle handed back is the block grown by 2 on every side; for taLeft that is (-1,
        // -1, 40, 15).
        EXPECT_EQ(GlyphRect, Union);
    }
}

// The button layout adds alignment within the target, offsets, an arrow and text limits to the
// glyph and text placement.
TEST_F(XcCaptionLayout, PlacementOffsetsArrowsAndLimits)
{
    TCaptionOwned<TXcButtonLayout> Layout(New<TXcButtonLayout>());
    Layout->SetAlignText2Glyph(taRight);
    struct TCase {
        const char* Name;
        std::function<void()> Setup;
        TRect Target;
        TXcGlyphTextFlags Flags;
        TRect GlyphSource;
        TRect Text;
        TRect Glyph;
    };
    // The cases run in order and each Setup changes only some properties, so a case inherits
    // earlier settings: "limited" turns the arrow off but keeps apRightGlyph and agTopLeft.
    const TCase Cases[] = {
        {"centred",
         [&] { Layout->SetAlignment(agCenter); },
         {0, 0, 100, 50},
         0,
         {0, 0, 16, 8},
         {50, 20, 70, 32},
         {31, 21, 47, 29}},
        {"offset",
         [&] {
             Layout->SetOffsetX(5);
             Layout->SetOffsetY(-3);
         },
         {0, 0, 100, 50},
         0,
         {0, 0, 16, 8},
         {55, 17, 75, 29},
         {36, 18, 52, 26}},
        {"relative",
         [&] {
             Layout->SetOffsetX(0);
             Layout->SetOffsetY(0);
         },
         {0, 0, 100, 50},
         gtRelative,
         {0, 0, 16, 8},
         {18, 0, 38, 12},
         {0, 2, 16, 10}},
        {"no glyph", [&] { Layout->SetAlignment(agTopLeft); }, {0, 0, 100, 50}, 0, {}, {1, 1, 21, 13}, {0, 6, 0, 6}},
        {"arrow right of text",
         [&] { Layout->SetArrow(true); },
         {0, 0, 100, 50},
         0,
         {0, 0, 16, 8},
         {19, 1, 47, 13},
         {0, 2, 16, 10}},
        {"arrow left of text",
         [&] { Layout->SetArrowPosition(apLeftText); },
         {0, 0, 100, 50},
         0,
         {0, 0, 16, 8},
         {27, 1, 55, 13},
         {0, 2, 16, 10}},
        {"arrow right of glyph",
         [&] { Layout->SetArrowPosition(apRightGlyph); },
         {0, 0, 100, 50},
         0,
         {0, 0, 16, 8},
         {27, 1, 47, 13},
         {0, 2, 24, 10}},
        {"limited",
         [&] { Layout->SetArrow(false); },
         {0, 0, 30, 50},
         gtLimitText,
         {0, 0, 16, 8},
         {19, 1, 30, 13},
         {0, 2, 16, 10}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Setup();
        // Copied because the call overwrites GlyphRect with the block.
        TRect GlyphRect = C.GlyphSource;
        TXcGlyphTextParts Parts;
        DrawGlyphTextLayout(Area->Canvas(), "abc", nullptr, C.Target, nullptr, GlyphRect, nullptr, clNone, Layout.get(),
                            false, true, false, gtMeasureOnly | gtReserveGlyph | C.Flags, 0, Parts);
        EXPECT_EQ(Parts.Text, C.Text);
        EXPECT_EQ(Parts.Glyph, C.Glyph);
    }
}

// The focus rectangle comes back through GlyphRect and depends on which focus flags are set.
TEST_F(XcCaptionLayout, FocusRectangleByFlags)
{
    TCaptionOwned<TXcGlyphTextLayout> Layout(New<TXcGlyphTextLayout>());
    // These calls pass gtEnabled without gtMeasureOnly, so the canvas is given a real size.
    Area->SetSize(100, 50);
    // Text (19, 1, 39, 13), glyph (0, 2, 16, 10).
    const struct {
        TXcGlyphTextFlags Flags;
        TRect GlyphSource;
        TRect Focus;
    } Cases[] = {
        {gtFocusText, {0, 0, 16, 8}, {18, 0, 40, 14}},
        {gtFocusGlyph, {0, 0, 16, 8}, {0, 2, 16, 10}},
        {gtFocusText | gtFocusGlyph, {0, 0, 16, 8}, {0, 2, 16, 10}},
        {gtFocusBoth, {0, 0, 16, 8}, {-1, 0, 40, 14}},
        {0, {0, 0, 16, 8}, {1, 1, 99, 49}},
        {gtFocusGlyph, {}, {1, 1, 99, 49}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Flags);
        TRect GlyphRect = C.GlyphSource;
        TXcGlyphTextParts Parts;
        DrawGlyphTextLayout(Area->Canvas(), "abc", nullptr, Rect(0, 0, 100, 50), nullptr, GlyphRect, nullptr, clNone,
                            Layout.get(), false, true, false, gtEnabled | gtReserveGlyph | C.Flags, 0, Parts);
        EXPECT_EQ(GlyphRect, C.Focus);
    }
}

// Both the control style and no focus at all map to no flags; only fcGlyphText maps to
// gtFocusBoth.
TEST(XcFocusStyle, FlagsOfEachStyle)
{
    EXPECT_EQ(FocusStyleToFlags(TXcGlyphTextFocusStyle::fcControl), 0);
    EXPECT_EQ(FocusStyleToFlags(TXcGlyphTextFocusStyle::fcText), gtFocusText);
    EXPECT_EQ(FocusStyleToFlags(TXcGlyphTextFocusStyle::fcGlyph), gtFocusGlyph);
    EXPECT_EQ(FocusStyleToFlags(TXcGlyphTextFocusStyle::fcGlyphText), gtFocusBoth);
    EXPECT_EQ(FocusStyleToFlags(TXcGlyphTextFocusStyle::fcNone), 0);
}

// ---- text layers, drawn with the screen font ----

int CountCaptionPixels(TBitmap* B, TColor Color, const TRect& Area)
{
    // Counts the pixels in Area that match the colour after ColorToRGB, so system colours such as
    // clGrayText can be counted too.
    int Count = 0;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
            Count += B->Canvas()->Pixels(X, Y) == ColorToRGB(Color);
    return Count;
}

// A white 60 x 40 canvas with a large bold blue font, big enough for "HH" to leave countable
// pixels in each colour drawn.
TCaptionOwned<TBitmap> CaptionArea()
{
    TCaptionOwned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf24bit);
    B->SetSize(60, 40);
    B->Canvas()->Brush()->SetColor(clWhite);
    B->Canvas()->FillRect(Rect(0, 0, 60, 40));
    B->Canvas()->Font()->SetName("Arial");
    B->Canvas()->Font()->SetHeight(-28);
    B->Canvas()->Font()->SetStyle({fsBold});
    B->Canvas()->Font()->SetColor(clBlue);
    return B;
}

// A red light colour tells the 3D layer apart from the blue font and the grey disabled text.
TEST(XcThreeDText, LayersByStateAndDisabledStyle)
{
    TCaptionOwned<TXc3DCaption> Caption(New<TXc3DCaption>());
    Caption->SetLightColor(clRed);
    const struct {
        TXcDisabledStyle Disabled;
        TXcGlyphTextFlags Flags;
        bool Blue, Grey, Red;
    } Cases[] = {
        {dsAuto, gtEnabled, true, false, false},
        {dsAuto, gtAuto3D, false, true, true},
        {dsAuto, 0, false, true, false},
        {ds3d, 0, false, true, true},
        {dsStandard, gtAuto3D, false, true, false},
        {dsNone, 0, true, false, false},
    };
    for (const auto& C : Cases) {
        // Folds style and flags into one number so each case has a distinct trace.
        SCOPED_TRACE(int(C.Disabled) * 1000 + C.Flags);
        Caption->SetDisabledStyle(C.Disabled);
        auto B = CaptionArea();
        Draw3DText(B->Canvas(), "HH", Caption.get(), Rect(2, 2, 58, 38), DT_SINGLELINE, C.Flags, nullptr);
        const TRect All = Rect(0, 0, 60, 40);
        EXPECT_EQ(CountCaptionPixels(B.get(), clBlue, All) > 0, C.Blue);
        EXPECT_EQ(CountCaptionPixels(B.get(), clGrayText, All) > 0, C.Grey);
        EXPECT_EQ(CountCaptionPixels(B.get(), clRed, All) > 0, C.Red);
        // The canvas font colour is blue again after drawing, however the layers were coloured.
        EXPECT_EQ(B->Canvas()->Font()->Color(), clBlue);
    }
}

// The clip is 14 pixels wide, so only part of the text and its shadow fits; neither colour may
// show beyond it.
TEST(XcThreeDText, ClipKeepsEveryLayerInside)
{
    TCaptionOwned<TXc3DCaption> Caption(New<TXc3DCaption>());
    Caption->SetStyle(tdShadow);
    Caption->SetShadowDepth(3);
    Caption->SetShadowColor(clRed);
    auto B = CaptionArea();
    const TRect Clip = Rect(0, 0, 14, 40);
    Draw3DText(B->Canvas(), "HH", Caption.get(), Rect(2, 2, 58, 38), DT_SINGLELINE, gtEnabled | gtClipText, &Clip);
    EXPECT_GT(CountCaptionPixels(B.get(), clBlue, Clip), 0);
    EXPECT_GT(CountCaptionPixels(B.get(), clRed, Clip), 0);
    const TRect Outside = Rect(14, 0, 60, 40);
    EXPECT_EQ(CountCaptionPixels(B.get(), clBlue, Outside), 0);
    EXPECT_EQ(CountCaptionPixels(B.get(), clRed, Outside), 0);
}

// Empty text and a zero-width rectangle both leave all 60 x 40 = 2400 pixels white.
TEST(XcThreeDText, NothingForEmptyTextOrRectangle)
{
    auto B = CaptionArea();
    Draw3DText(B->Canvas(), "", nullptr, Rect(2, 2, 58, 38), 0, gtEnabled, nullptr);
    Draw3DText(B->Canvas(), "HH", nullptr, Rect(2, 2, 2, 38), 0, gtEnabled, nullptr);
    EXPECT_EQ(CountCaptionPixels(B.get(), clWhite, Rect(0, 0, 60, 40)), 2400);
    // The same call with text and room does draw, so the blank canvas above comes from the empty
    // inputs.
    Draw3DText(B->Canvas(), "HH", nullptr, Rect(2, 2, 58, 38), DT_SINGLELINE, gtEnabled, nullptr);
    EXPECT_GT(CountCaptionPixels(B.get(), clBlue, Rect(0, 0, 60, 40)), 0);
}
}
