// Text, glyph strips and button layout of kGraphUtils.
#include "Components/skins/engine/kGraphUtils.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/skins/engine/kCommonData.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/support/PrintedPixels.h"

using namespace skinfixture;

namespace {
constexpr TColor Paper = RGB(255, 255, 255);

std::set<TColor> ColoursOf(TBitmap* Bmp)
{
    std::set<TColor> Colours;
    for (int Y = 0; Y < Bmp->Height(); ++Y)
        for (int X = 0; X < Bmp->Width(); ++X)
            Colours.insert(At(Bmp, X, Y));
    return Colours;
}

struct TSkinTextTest : TSkinPaintFixture {
    TSkinTextTest()
    {
        TkGeneralData& Panel = Manager->Sections()[0];
        Panel.FontColor = {RGB(0, 0, 0), -1, RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
        Panel.HotFontColor = {RGB(0, 0, 128), RGB(128, 0, 0), -1, -1, -1};
    }
};
}

TEST_F(TSkinTextTest, ContourCopiesComeInTheirColoursBeforeTheText)
{
    struct TCase {
        int State;
        bool Enabled;
        std::set<TColor> Colours;
    };
    const TkGeneralData& Panel = Manager->Sections()[0];
    const TCase Cases[] = {
        {0, true, {Paper, RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}},
        {1, true, {Paper, RGB(0, 0, 128), RGB(128, 0, 0)}},
        {0, false, {Paper, BlendColors(Panel.FontColor[0], Panel.Color, 0.4)}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "state " << Case.State << (Case.Enabled ? "" : " disabled"));
        TBmpHolder Bmp(FilledBmp(80, 30, Paper));
        WriteSectionTextEx(Bmp->Canvas(), "Mill", Case.Enabled, Rect(5, 5, 75, 25), DT_SINGLELINE, 0, Case.State,
                           Manager);
        EXPECT_EQ(ColoursOf(Bmp.get()), Case.Colours);
    }
}

TEST_F(TSkinTextTest, ACustomFontKeepsTheControlsColourWithoutContour)
{
    TForm* Form = MakeForm(100, 60);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 80, 30);
    TkCommonData* Data = Box->SkinData();
    Data->SkinIndex = 0;
    Box->Font()->SetColor(RGB(0, 128, 0));
    for (bool Custom : {false, true}) {
        SCOPED_TRACE(Custom);
        Data->SetCustomFont(Custom);
        TBmpHolder Bmp(FilledBmp(80, 30, Paper));
        WriteControlTextEx(Bmp->Canvas(), "Mill", true, Rect(5, 5, 75, 25), DT_SINGLELINE, Data, 0);
        const std::set<TColor> Expected = Custom ? std::set<TColor>{Paper, RGB(0, 128, 0)}
                                                 : std::set<TColor>{Paper, RGB(0, 0, 0), RGB(255, 0, 0),
                                                                    RGB(0, 255, 0), RGB(0, 0, 255)};
        EXPECT_EQ(ColoursOf(Bmp.get()), Expected);
    }
    Form->Free();
}

TEST_F(TSkinTextTest, AfterAControlTextTheCanvasDrawsAsItsObjectsSay)
{
    TForm* Form = MakeForm(100, 60);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 80, 30);
    TkCommonData* Data = Box->SkinData();
    Data->SkinIndex = 0;
    TBmpHolder Bmp(FilledBmp(80, 60, Paper));
    TCanvas* Canvas = Bmp->Canvas();
    Canvas->Brush()->SetColor(RGB(0, 0, 255));
    Canvas->Handle();
    WriteControlTextEx(Canvas, "Mill", true, Rect(5, 5, 75, 25), DT_SINGLELINE, Data, 0);
    // The control text leaves the canvas with a clear brush: its next text has no background.
    ASSERT_EQ(Canvas->Brush()->Style(), bsClear);
    Canvas->Font()->SetColor(RGB(0, 128, 0));
    Canvas->TextOut(5, 35, "Mill");
    std::set<TColor> Below;
    for (int Y = 30; Y < 60; ++Y)
        for (int X = 0; X < 80; ++X)
            Below.insert(At(Bmp.get(), X, Y));
    EXPECT_EQ(Below, (std::set<TColor>{Paper, RGB(0, 128, 0)}));
    Form->Free();
}

// A caption whose last letter has no right bearing ("l"), its contour copies in the text's
// colour: written against either side of its rectangle, as it is or mirrored, it shows every
// column of ink it shows where nothing cuts it, the contour one pixel past the letters.
TEST_F(TSkinTextTest, AContouredCaptionKeepsItsInkAtEitherSideInEitherLayout)
{
    constexpr TColor Ink = RGB(0, 0, 0);
    Manager->Sections()[0].FontColor = {Ink, Ink, Ink, Ink, Ink};
    TForm* Form = MakeForm(100, 60);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 80, 30);
    TkCommonData* Data = Box->SkinData();
    Data->SkinIndex = 0;
    const std::string Text = "Hill";
    // Columns of ink from the first to the last, read from the left, or from the right.
    const auto InkColumns = [](TBitmap* Bmp, bool FromRight) {
        std::vector<int> Columns;
        for (int X = 0; X < Bmp->Width(); ++X) {
            int Count = 0;
            for (int Y = 0; Y < Bmp->Height(); ++Y)
                Count += At(Bmp, FromRight ? Bmp->Width() - 1 - X : X, Y) == Ink ? 1 : 0;
            Columns.push_back(Count);
        }
        while (!Columns.empty() && Columns.back() == 0)
            Columns.pop_back();
        Columns.erase(Columns.begin(), std::find_if(Columns.begin(), Columns.end(), [](int N) { return N > 0; }));
        return Columns;
    };
    TBmpHolder Uncut(FilledBmp(80, 30, Paper));
    Uncut->Canvas()->Font()->Assign(Box->Font());
    WriteSectionTextEx(Uncut->Canvas(), Text, true, Rect(20, 5, 60, 25), DT_SINGLELINE, 0, 0, Manager);
    const std::vector<int> Whole = InkColumns(Uncut.get(), false);
    ASSERT_FALSE(Whole.empty());
    for (const bool Mirrored : {false, true})
        for (const UINT Align : {UINT(DT_LEFT), UINT(DT_RIGHT)}) {
            SCOPED_TRACE(std::string(Mirrored ? "mirrored, " : "") + (Align == DT_LEFT ? "left" : "right"));
            TBmpHolder Bmp(FilledBmp(50, 30, Paper));
            Bmp->Canvas()->Font()->Assign(Box->Font());
            const TRect R = Rect(5, 5, 45, 25);
            if (Mirrored)
                WriteControlTextMirrored(Bmp.get(), Text, true, R, DT_SINGLELINE | Align, Data, 0);
            else
                WriteControlText(Bmp->Canvas(), Text, true, R, DT_SINGLELINE | Align, Data, 0);
            // The mirror image reads from the right.
            EXPECT_EQ(InkColumns(Bmp.get(), Mirrored), Whole);
            // Nothing past the contour's pixel around the rectangle.
            for (int Y = 0; Y < 30; ++Y)
                for (const int X : {3, 46})
                    EXPECT_NE(At(Bmp.get(), X, Y), Ink) << X << ", " << Y;
        }
    Form->Free();
}

// A text written as its mirror image reads, where the picture is seen mirrored, as its
// left-to-right look does, at the mirror place: a text shown whole stands at the other side;
// one that its rectangle or the picture's edge cuts shows the part the left-to-right look
// shows (its start when aligned to the left, its end when aligned to the right), by the
// control's writer or any other. A text of several lines does so line by line: a line shown
// whole stands at the other side though another line is cut. Blanks at a line's ends show
// nothing: its letters stand at the mirror place of theirs.
TEST_F(TSkinTextTest, AMirroredTextShowsThePartItsLeftToRightLookShows)
{
    constexpr TColor Ink = RGB(0, 0, 0);
    Manager->Sections()[0].FontColor = {Ink, -1, -1, -1, -1};
    TForm* Form = MakeForm(100, 60);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 80, 30);
    TkCommonData* Data = Box->SkinData();
    Data->SkinIndex = 0;
    using TWriter = std::function<void(TBitmap*, const std::string&, const TRect&, uint32_t, bool)>;
    const auto ControlText = [&](TBitmap* Bmp, const std::string& Text, const TRect& R, uint32_t Flags, bool Mirrored) {
        WriteCachedControlText(Bmp, Mirrored, Text, true, R, Flags, Data, 0);
    };
    const auto SectionText = [&](TBitmap* Bmp, const std::string& Text, const TRect& R, uint32_t Flags, bool Mirrored) {
        const auto Write = [&](TCanvas* On, const TRect& Place, uint32_t Laid) {
            WriteSectionText(On, Text, true, Place, Laid, 0, 0, Manager);
        };
        if (Mirrored)
            WriteMirroredAt(Bmp, Text, R, Flags, Write);
        else
            Write(Bmp->Canvas(), R, Flags);
    };
    const std::pair<const char*, TWriter> Writers[] = {{"control text", ControlText}, {"section text", SectionText}};
    const std::pair<const char*, UINT> Aligns[] = {{"left", DT_LEFT}, {"right", DT_RIGHT}, {"centred", DT_CENTER}};
    // Each rectangle shows 60 columns of an 80-column picture, and three lines.
    const std::pair<const char*, TRect> Places[] = {{"inside", Rect(10, 2, 70, 48)},
                                                    {"past the right edge", Rect(20, 2, 110, 48)},
                                                    {"past the left edge", Rect(-30, 2, 60, 48)}};
    struct TText {
        const char* Name;
        std::string Text;
        uint32_t Flags;
        int Lines;
        bool Cut;
    };
    const TText Texts[] = {
        {"shown whole", "Mill.", DT_SINGLELINE | DT_VCENTER, 1, false},
        {"cut", "Millbrook Farm Road", DT_SINGLELINE | DT_VCENTER, 1, true},
        // Centred past the left edge, its place starts a column left of the picture: DrawText
        // halves a negative place towards 0.
        {"shown whole but for its bearing", "Mill Mill", DT_SINGLELINE | DT_VCENTER, 1, false},
        {"wrapped, the line between cut", "Mill MillbrookFarmRoad Mill", DT_WORDBREAK, 3, true},
        {"wrapped, the first line cut", "MillbrookFarmRoad Mill Mill", DT_WORDBREAK, 2, true},
        {"lines of their own, the last cut", "Mill.\nMill Mill\nMillbrookFarmRoad", 0, 3, true},
        // Blanks at a line's ends count in its place but show nothing: the letters stand at
        // the mirror place of theirs.
        {"blanks after it", "Mill Mill   ", DT_SINGLELINE | DT_VCENTER, 1, false},
        {"blanks before it", "   Mill Mill", DT_SINGLELINE | DT_VCENTER, 1, false},
        {"lines of their own, blanks after the first", "Mill   \nMill Mill", 0, 2, false},
        {"wrapped, the last line with blanks after it, cut", "MillbrookFarmRoad Mill   ", DT_WORDBREAK, 2, true},
        // A paragraph with a tab breaks around it by rules of its own: expanded, the tab starts
        // the line it is broken at; written as a letter, a line may break after it.
        {"wrapped at a tab, the word after the first tab cut", "Mill\tMillbrookFarmRoad\tMill",
         DT_WORDBREAK | DT_EXPANDTABS, 2, true},
        {"wrapped after a tab, the last line cut", "Mill\tMill MillbrookFarmRoad", DT_WORDBREAK | DT_EXPANDTABS, 2,
         true},
        {"wrapped after a tab written as a letter", "Mill\tMillbrookFarmRoad\tMill", DT_WORDBREAK, 2, true},
        // Of several blanks at a break only one goes: the others end the line before or start
        // the line after.
        {"wrapped at several blanks, the line before keeps some", "Mill   MillbrookFarmRoad", DT_WORDBREAK, 2, true},
        {"wrapped at several blanks, the line after starts with some", "MillbrookFarmRoad   Mill   ", DT_WORDBREAK, 2,
         true},
        {"wrapped at two blanks, both lines whole", "Mill  Mill  Mill  Mill  Mill", DT_WORDBREAK, 2, false},
        {"wrapped, the blanks after the last word on a line of their own", "Mill MillbrookFarmRoad   ", DT_WORDBREAK, 3,
         true},
        // A word cut at both sides, between lines keeping some of the blanks around it.
        {"wrapped, the word between cut at both sides, blanks around it", "Mill   MillbrookFarmRoadMill   Road  ",
         DT_WORDBREAK, 3, true},
        // A line holding a tab and broken at a blank measures a blank wider than it is placed.
        {"wrapped at a blank after a tab", "Mill Mill\tMill Mill Mill", DT_WORDBREAK | DT_EXPANDTABS, 2, false},
    };
    const auto Pixels = [](TBitmap* Bmp) {
        TPixels Shown{Bmp->Width(), Bmp->Height(), {}};
        for (int Y = 0; Y < Bmp->Height(); ++Y)
            for (int X = 0; X < Bmp->Width(); ++X)
                Shown.Bits.push_back(PixelOf(static_cast<COLORREF>(At(Bmp, X, Y))));
        return Shown;
    };
    for (const auto& [WriterName, Writer] : Writers)
        for (const auto& [AlignName, Align] : Aligns)
            for (const auto& [PlaceName, R] : Places)
                for (const TText& T : Texts) {
                    // A text written whole beyond the picture shows nothing to compare.
                    if (!T.Cut && ((Align == DT_LEFT && R.Left < 0) || (Align == DT_RIGHT && R.Right > 80)))
                        continue;
                    SCOPED_TRACE(std::string(WriterName) + ", " + AlignName + ", " + PlaceName + ", " + T.Name);
                    TPixels Shown[2];
                    int LineHeight = 0;
                    for (int Mirrored = 0; Mirrored < 2; ++Mirrored) {
                        TBmpHolder Bmp(FilledBmp(80, 50, Paper));
                        Bmp->Canvas()->Font()->Assign(Box->Font());
                        // The font lays each text out in the lines and width its case says.
                        RECT Needed{0, 0, R.Width(), 0};
                        LineHeight = DrawTextA(Bmp->Canvas()->Handle(), T.Text.c_str(), 1, &Needed, DT_CALCRECT);
                        Needed = {0, 0, R.Width(), 0};
                        DrawTextA(Bmp->Canvas()->Handle(), T.Text.c_str(), int(T.Text.size()), &Needed,
                                  (T.Flags & ~DT_VCENTER) | DT_CALCRECT);
                        ASSERT_EQ(Needed.bottom, T.Lines * LineHeight);
                        ASSERT_EQ(Needed.right > R.Width(), T.Cut);
                        Writer(Bmp.get(), T.Text, R, T.Flags | Align, Mirrored != 0);
                        // The screen shows the picture of a mirrored window flipped.
                        Shown[Mirrored] = Mirrored ? MirrorImage(Pixels(Bmp.get())) : Pixels(Bmp.get());
                    }
                    EXPECT_EQ(MirroredLinesDiffer(Shown[0], Shown[1], Ink, Box->Font()->Handle()), "");
                }
    Form->Free();
}

// Where a wrapped text breaks, and which blanks each line keeps there, changes with the width,
// and where the picture's edge cuts a line, in a gap or in a letter's bearing, changes with
// its place: at every width the mirrored text shows each line at the mirror place of its
// left-to-right one, also where the picture's edge cuts the lines.
TEST_F(TSkinTextTest, AMirroredTextShowsEachLineAtItsMirrorPlaceAtEveryWidth)
{
    constexpr TColor Ink = RGB(0, 0, 0);
    Manager->Sections()[0].FontColor = {Ink, -1, -1, -1, -1};
    TForm* Form = MakeForm(100, 60);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 80, 30);
    TkCommonData* Data = Box->SkinData();
    Data->SkinIndex = 0;
    struct TText {
        const char* Name;
        std::string Text;
        UINT Flags;
    };
    // Around an expanded tab and at a word cut at both sides DrawText places a wrapped line
    // otherwise than the same line written alone.
    const TText Texts[] = {{"single blanks", "Mill Mill Mill Mill Mill Mill", DT_WORDBREAK},
                           {"double blanks", "Mill  Mill  Mill  Mill", DT_WORDBREAK},
                           {"triple blanks, a word cut", "Mill   Millbrook Farm   Road  ", DT_WORDBREAK},
                           {"a tab, then blanks", "Mill Mill\tMill Mill Mill", DT_WORDBREAK | DT_EXPANDTABS},
                           {"tabs between blanks", "Mill\tMill Mill\tMill", DT_WORDBREAK | DT_EXPANDTABS},
                           // Not wrapped: the picture's edge may fall in a letter's bearing, columns
                           // before the ink it lets show.
                           {"one line, not wrapped", "Mill Mill Mill Mill Mill Mill Mill Mill",
                            DT_SINGLELINE | DT_VCENTER},
                           {"lines of their own", "Mill Mill Mill\nMill Mill\nMill Mill Mill Mill Mill Mill Mill", 0}};
    const std::pair<const char*, UINT> Aligns[] = {{"left", DT_LEFT}, {"right", DT_RIGHT}, {"centred", DT_CENTER}};
    // Where the rectangle's left edge stands in the picture; past an edge, 12 of its columns.
    const std::pair<const char*, std::function<int(int)>> Places[] = {{"inside", [](int) { return 10; }},
                                                                      {"past the right edge",
                                                                       [](int Width) { return 130 + 12 - Width; }},
                                                                      {"past the left edge", [](int) { return -12; }}};
    const auto Pixels = [](TBitmap* Bmp) {
        TPixels Shown{Bmp->Width(), Bmp->Height(), {}};
        for (int Y = 0; Y < Bmp->Height(); ++Y)
            for (int X = 0; X < Bmp->Width(); ++X)
                Shown.Bits.push_back(PixelOf(static_cast<COLORREF>(At(Bmp, X, Y))));
        return Shown;
    };
    // A line of a text not wrapped that R cuts inside the picture, in a gap or a letter's
    // bearing, stands by its letters' room, as the one-line edit shows it on a mirrored form
    // (kMaskEdit's tests hold that), not by their ink: those cases are left out here.
    TBmpHolder Measuring(FilledBmp(1, 1, Paper));
    Measuring->Canvas()->Font()->Assign(Box->Font());
    const auto CutByRInside = [&](const std::string& Text, UINT Flags, const TRect& R) {
        for (size_t Start = 0; Start <= Text.size();) {
            const size_t End = std::min(Text.find('\n', Start), Text.size());
            RECT Needed{0, 0, 0, 0};
            DrawTextA(Measuring->Canvas()->Handle(), Text.c_str() + Start, static_cast<int>(End - Start), &Needed,
                      (Flags & DT_EXPANDTABS) | DT_SINGLELINE | DT_CALCRECT);
            const int Width = Needed.right;
            const int Left = (Flags & DT_CENTER)  ? (R.Left + R.Right - Width) / 2
                             : (Flags & DT_RIGHT) ? R.Right - Width
                                                  : R.Left;
            if ((Left < R.Left && R.Left > 0) || (Left + Width > R.Right && R.Right < 130))
                return true;
            Start = End + 1;
        }
        return false;
    };
    for (const auto& [TextName, Text, TextFlags] : Texts)
        for (const auto& [AlignName, Align] : Aligns)
            for (const auto& [PlaceName, LeftOf] : Places)
                for (int Width = 30; Width <= 110; ++Width) {
                    const TRect R = Rect(LeftOf(Width), 2, LeftOf(Width) + Width, 62);
                    if (!(TextFlags & DT_WORDBREAK) && CutByRInside(Text, TextFlags | Align, R))
                        continue;
                    SCOPED_TRACE(std::string(TextName) + ", " + AlignName + ", " + PlaceName + ", " +
                                 std::to_string(Width) + " wide");
                    TPixels Shown[2];
                    for (int Mirrored = 0; Mirrored < 2; ++Mirrored) {
                        TBmpHolder Bmp(FilledBmp(130, 64, Paper));
                        Bmp->Canvas()->Font()->Assign(Box->Font());
                        WriteCachedControlText(Bmp.get(), Mirrored != 0, Text, true, R, TextFlags | Align, Data, 0);
                        Shown[Mirrored] = Mirrored ? MirrorImage(Pixels(Bmp.get())) : Pixels(Bmp.get());
                    }
                    EXPECT_EQ(MirroredLinesDiffer(Shown[0], Shown[1], Ink, Box->Font()->Handle()), "");
                }
    Form->Free();
}

TEST(SkinText, CutTextKeepsTheLongestBeginningThatFitsWithAnEllipsis)
{
    auto Fixed = [](const std::string& S) { return 7 * static_cast<int>(S.size()); };
    struct TCase {
        int MaxWidth;
        std::string Expected;
    };
    const TCase Cases[] = {{70, "Skinned"}, {49, "Skinned"}, {48, "Ski..."}, {28, "S..."}, {27, ""}, {0, ""}, {-4, ""}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.MaxWidth);
        EXPECT_EQ(CutTextToWidth(Fixed, "Skinned", Case.MaxWidth), Case.Expected);
    }
}

TEST(SkinText, ALongTextIsCutWithAFewMeasurements)
{
    // A caption of many thousand characters: one measurement per character took seconds.
    int Measured = 0;
    auto Counted = [&Measured](const std::string& S) {
        ++Measured;
        return 7 * static_cast<int>(S.size());
    };
    EXPECT_EQ(CutTextToWidth(Counted, std::string(20000, 'W'), 48), "WWW...");
    EXPECT_LE(Measured, 40);
}

TEST(SkinText, CutTextOnACanvasMeasuresWithItsFont)
{
    TBmpHolder Bmp(FilledBmp(10, 10, Paper));
    TCanvas* Canvas = Bmp->Canvas();
    const std::string Text = "A longer caption";
    std::string Result;
    CutTextToWidth(Canvas, Text, Canvas->TextWidth(Text), Result);
    EXPECT_EQ(Result, Text);
    CutTextToWidth(Canvas, Text, Canvas->TextWidth(Text) - 1, Result);
    ASSERT_GE(Result.size(), 4u);
    EXPECT_EQ(Result.substr(Result.size() - 3), "...");
    EXPECT_LE(Canvas->TextWidth(Result), Canvas->TextWidth(Text) - 1);
    const std::string Longer = Text.substr(0, Result.size() - 2) + "...";
    EXPECT_GT(Canvas->TextWidth(Longer), Canvas->TextWidth(Text) - 1);
}

TEST(SkinText, AFontThatCannotBeSelectedMeasuresNothing)
{
    HFONT Real = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HFONT Deleted = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    DeleteObject(Deleted);
    TSize Size{-1, -1};
    TextExtentForFont(Real, "Hello", Size);
    EXPECT_GT(Size.cx, 0);
    EXPECT_GE(Size.cy, 18);
    TextExtentForFont(Real, "", Size);
    EXPECT_EQ(Size.cx, 0);
    for (HFONT Font : {static_cast<HFONT>(nullptr), Deleted}) {
        SCOPED_TRACE(Font == nullptr ? "no font" : "a deleted font");
        TextExtentForFont(Font, "Hello", Size);
        EXPECT_EQ(Size.cx, 0);
        EXPECT_EQ(Size.cy, 0);
    }
    DeleteObject(Real);
}

TEST(SkinText, TheGlyphOfAStateComesFromItsPlaceInTheStrip)
{
    struct TCase {
        int NumGlyphs, State;
        bool Enabled, Down;
        int Glyph;
    };
    const TCase Cases[] = {
        {5, 1, true, false, 4}, {3, 1, true, false, 0}, {4, 2, true, true, 3},
        {3, 2, true, true, 2},  {2, 2, true, false, 0}, {4, 0, false, false, 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.NumGlyphs << " glyphs, state " << Case.State);
        TBmpHolder Strip(FilledBmp(4 * Case.NumGlyphs, 4, Paper));
        for (int G = 0; G < Case.NumGlyphs; ++G)
            FillPixels(Strip.get(), Rect(4 * G, 0, 4 * G + 4, 3), RGB(40 * G, 10, 200));
        TBmpHolder Dst(FilledBmp(10, 10, RGB(9, 9, 9)));
        PaintGlyphBitmap(Strip.get(), Dst.get(), Rect(3, 2, 7, 6), Case.NumGlyphs, Case.Enabled, {}, Case.State, 0,
                         Case.Down);
        EXPECT_EQ(At(Dst.get(), 4, 3), RGB(40 * Case.Glyph, 10, 200));
        EXPECT_EQ(At(Dst.get(), 4, 5), RGB(9, 9, 9));   // the bottom row is the transparent colour
        EXPECT_EQ(At(Dst.get(), 7, 3), RGB(9, 9, 9));
    }
}

TEST(SkinText, ASingleGlyphIsBlendedGreyedOrCopiedByItsStateAndDisabledKind)
{
    struct TCase {
        bool Enabled;
        TkDisabledGlyphKind Kind;
        int State, Blend;
        TColor Expected;
    };
    // The glyph RGB(30, 60, 90) over RGB(9, 9, 9); each channel Round(S - F x (S - D)) when blended.
    const TCase Cases[] = {
        {true, {}, 0, 0, RGB(30, 60, 90)},
        {true, {}, 0, 40, RGB(22, 40, 58)},
        {true, {}, 1, 40, RGB(30, 60, 90)},
        {false, {}, 0, 40, RGB(30, 60, 90)},
        {false, {dgGrayed}, 0, 0, RGB(60, 60, 60)},
        {false, {dgBlended}, 0, 0, RGB(20, 34, 50)},
        {false, {dgGrayed, dgBlended}, 0, 0, RGB(34, 34, 34)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << (Case.Enabled ? "enabled" : "disabled") << " state " << Case.State
                                        << " blend " << Case.Blend);
        TBmpHolder Glyph(FilledBmp(4, 4, Paper));
        FillPixels(Glyph.get(), Rect(0, 0, 4, 3), RGB(30, 60, 90));
        TBmpHolder Dst(FilledBmp(10, 10, RGB(9, 9, 9)));
        PaintGlyphBitmap(Glyph.get(), Dst.get(), Rect(3, 2, 7, 6), 1, Case.Enabled, Case.Kind, Case.State, Case.Blend,
                         false);
        EXPECT_EQ(At(Dst.get(), 4, 3), Case.Expected);
        EXPECT_EQ(At(Dst.get(), 4, 5), RGB(9, 9, 9));  // the bottom row is the transparent colour
    }
}

TEST(SkinText, ButtonLayoutPlacesGlyphAndCaption)
{
    struct TCase {
        TRect Client;
        TPoint Text;
        int Layout, Alignment, Margin, Spacing, BiDi;
        TPoint Glyph;
        TRect Bounds;
    };
    const TCase Cases[] = {
        {Rect(0, 0, 100, 20), {40, 13}, 0, 2, -1, 4, 0, {20, 2}, Rect(40, 4, 80, 17)},
        {Rect(0, 0, 100, 20), {40, 13}, 0, 2, -1, 4, 2, {64, 2}, Rect(20, 4, 60, 17)},
        {Rect(0, 0, 100, 20), {40, 13}, 0, 0, -1, -1, 0, {14, 2}, Rect(44, 4, 84, 17)},
        {Rect(0, 0, 100, 20), {40, 13}, 1, 1, 5, -1, 0, {79, 2}, Rect(20, 4, 60, 17)},
        {Rect(10, 5, 60, 65), {40, 13}, 2, 0, -1, 4, 0, {27, 18}, Rect(15, 38, 55, 51)},
        {Rect(10, 5, 60, 65), {40, 13}, 3, 0, -1, 4, 0, {27, 36}, Rect(15, 19, 55, 32)},
        {Rect(0, 0, 100, 20), {0, 0}, 0, 0, 3, 4, 0, {3, 2}, Rect(19, 10, 19, 10)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "layout " << Case.Layout << " alignment " << Case.Alignment << " bidi "
                                        << Case.BiDi);
        TPoint Glyph;
        TRect Bounds;
        CalcButtonLayout(Case.Client, Point(16, 16), Case.Text, Case.Layout, Case.Alignment, Case.Margin, Case.Spacing,
                         Glyph, Bounds, Case.BiDi);
        EXPECT_EQ(Glyph, Case.Glyph);
        EXPECT_EQ(Bounds, Case.Bounds);
    }
}

// Of a strip, the disabled glyph fades only when the button is up and a blend is asked for;
// an enabled glyph is always copied.
TEST(SkinText, ADisabledGlyphOfAStripIsBlendedOnlyInStateZeroWithABlend)
{
    struct TCase {
        bool Enabled;
        int State, Blend;
        TColor Expected;
    };
    const TCase Cases[] = {
        {false, 0, 40, RGB(22, 40, 58)},
        {false, 1, 40, RGB(30, 60, 90)},
        {false, 0, 0, RGB(30, 60, 90)},
        {true, 0, 40, RGB(200, 10, 10)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << (Case.Enabled ? "enabled" : "disabled") << " state " << Case.State
                                        << " blend " << Case.Blend);
        TBmpHolder Strip(FilledBmp(8, 4, Paper));
        FillPixels(Strip.get(), Rect(0, 0, 4, 3), RGB(200, 10, 10));
        FillPixels(Strip.get(), Rect(4, 0, 8, 3), RGB(30, 60, 90));
        TBmpHolder Dst(FilledBmp(10, 10, RGB(9, 9, 9)));
        PaintGlyphBitmap(Strip.get(), Dst.get(), Rect(3, 2, 7, 6), 2, Case.Enabled, {}, Case.State, Case.Blend, false);
        EXPECT_EQ(At(Dst.get(), 4, 3), Case.Expected);
        EXPECT_EQ(At(Dst.get(), 4, 5), RGB(9, 9, 9));
    }
}
