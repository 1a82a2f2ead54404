// Fonts, pens, brushes, the canvas, bitmaps, icons and pictures, checked at the pixels
// they leave in small bitmaps.
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Streams.h"

namespace {

// Objects made with New<T> are held here and released through TObjectDeleter when the pointer goes
// out of scope, so no test frees them by hand.
template <class T>
using Owned = std::unique_ptr<T, TObjectDeleter>;

// The pixel format is set before the size so the surface is made in that format, then the brush
// fills the whole area; every test starts from a known background, white unless Fill says
// otherwise.
Owned<TBitmap> NewBitmap(int W, int H, TColor Fill = clWhite, TPixelFormat Format = pf32bit)
{
    Owned<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(Format);
    B->SetSize(W, H);
    B->Canvas()->Brush()->SetColor(Fill);
    B->Canvas()->FillRect(Rect(0, 0, W, H));
    return B;
}

// Reads one pixel back through the canvas, so each expectation compares a TColor with a TColor.
TColor At(TBitmap* B, int X, int Y)
{
    return B->Canvas()->Pixels(X, Y);
}

// A null module gives the path of the running program, so the folder is the one holding the test
// program.
std::filesystem::path ProgramFolder()
{
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    return std::filesystem::path(Path).parent_path();
}

// Copies the whole stream from Memory() for Size() bytes, whatever its position, so two streams
// can be compared byte for byte.
std::vector<uint8_t> Bytes(TMemoryStream* S)
{
    return std::vector<uint8_t>(S->Memory(), S->Memory() + S->Size());
}

// The handle of the running program, in whose resources the tests look for CROSS, SQUARE and
// SQUAREFILE.
HINSTANCE Self()
{
    return GetModuleHandleA(nullptr);
}

// The bytes of the icon file that the test resources also hold as an icon.
std::vector<uint8_t> SquareIconFile()
{
    // The resource is located, loaded and locked, and its bytes are copied out for SizeofResource
    // bytes, so callers hold a vector they own.
    HRSRC Info = FindResourceA(Self(), "SQUAREFILE", MAKEINTRESOURCEA(10));
    const auto* Data = static_cast<const uint8_t*>(LockResource(LoadResource(Self(), Info)));
    return std::vector<uint8_t>(Data, Data + SizeofResource(Self(), Info));
}

// One expected colour at one position of the painted bitmap.
struct TPixel {
    int X;
    int Y;
    TColor Color;
};

// Name becomes the test's name through the lambda at the end of the instantiation, Paint draws on
// the canvas, and Expected lists the pixels checked afterwards.
struct TPaintCase {
    const char* Name;
    std::function<void(TCanvas*)> Paint;
    std::vector<TPixel> Expected;
};

class Painting : public testing::TestWithParam<TPaintCase> {};

TEST_P(Painting, LeavesThePixels)
{
    // Each case paints on a fresh white 20 x 20 bitmap, so cases do not see each other's pens,
    // brushes or pixels.
    Owned<TBitmap> B = NewBitmap(20, 20);
    GetParam().Paint(B->Canvas());
    for (const TPixel& P : GetParam().Expected)
        EXPECT_EQ(At(B.get(), P.X, P.Y), P.Color) << "at " << P.X << "," << P.Y;
}

// Several cases check the last column or row of a shape: the right and bottom edges of a
// rectangle, and the end point of a line, are left unpainted.
INSTANTIATE_TEST_SUITE_P(
    Canvas, Painting,
    testing::Values(
        TPaintCase{"FillRectExcludesRightAndBottom",
                   [](TCanvas* C) {
                       C->Brush()->SetColor(clRed);
                       // Rect(2, 2, 6, 6) fills columns and rows 2 to 5: (5, 5) is red and (6, 6)
                       // stays white.
                       C->FillRect(Rect(2, 2, 6, 6));
                   },
                   {{2, 2, clRed}, {5, 5, clRed}, {6, 6, clWhite}, {1, 1, clWhite}}},
        TPaintCase{"FrameRectLeavesTheInside",
                   [](TCanvas* C) {
                       C->Brush()->SetColor(clBlue);
                       // The frame is one pixel wide on rows and columns 2 and 7; (4, 4) inside
                       // and (8, 8) outside stay white.
                       C->FrameRect(Rect(2, 2, 8, 8));
                   },
                   {{2, 2, clBlue}, {7, 7, clBlue}, {7, 2, clBlue}, {4, 4, clWhite}, {8, 8, clWhite}}},
        TPaintCase{"RectangleOutlinesWithPenFillsWithBrush",
                   [](TCanvas* C) {
                       C->Pen()->SetColor(clBlack);
                       C->Brush()->SetColor(clLime);
                       // The pen draws the border on 2 and 9 and the brush fills the inside, so
                       // (5, 5) is lime and (10, 10) is untouched.
                       C->Rectangle(2, 2, 10, 10);
                   },
                   {{2, 2, clBlack}, {9, 9, clBlack}, {5, 5, clLime}, {10, 10, clWhite}}},
        TPaintCase{"ClearBrushFillsNothing",
                   [](TCanvas* C) {
                       C->Brush()->SetStyle(bsClear);
                       C->Pen()->SetColor(clRed);
                       // A clear brush leaves the inside white while the pen still draws the red
                       // border.
                       C->Rectangle(2, 2, 10, 10);
                   },
                   {{2, 2, clRed}, {5, 5, clWhite}}},
        TPaintCase{"LineStopsBeforeItsEnd",
                   [](TCanvas* C) {
                       C->Pen()->SetColor(clRed);
                       C->MoveTo(0, 5);
                       // The line runs from x = 0 to x = 9; the end point (10, 5) is not painted.
                       C->LineTo(10, 5);
                   },
                   {{0, 5, clRed}, {9, 5, clRed}, {10, 5, clWhite}, {5, 6, clWhite}}},
        TPaintCase{"XorPenTwiceRestores",
                   [](TCanvas* C) {
                       // With the pen in pmXor mode the second identical line undoes the first, so
                       // (3, 5) ends white again.
                       C->Pen()->SetMode(pmXor);
                       C->Pen()->SetColor(clRed);
                       for (int I = 0; I < 2; ++I) {
                           C->MoveTo(0, 5);
                           C->LineTo(10, 5);
                       }
                   },
                   {{3, 5, clWhite}}},
        TPaintCase{"PolygonIsFilled",
                   [](TCanvas* C) {
                       C->Pen()->SetColor(clBlue);
                       C->Brush()->SetColor(clBlue);
                       // A triangle whose long side joins (12, 2) and (2, 12), where x + y = 14;
                       // (3, 3) lies inside and (11, 11) lies beyond that side.
                       C->Polygon({{2, 2}, {12, 2}, {2, 12}});
                   },
                   {{3, 3, clBlue}, {11, 11, clWhite}}},
        TPaintCase{"PolylineIsOpen",
                   [](TCanvas* C) {
                       C->Pen()->SetColor(clRed);
                       // The polyline is not closed: the segment back from (12, 12) to (2, 2)
                       // would pass (6, 6), which stays white.
                       C->Polyline({{2, 2}, {12, 2}, {12, 12}});
                   },
                   {{5, 2, clRed}, {12, 8, clRed}, {6, 6, clWhite}}},
        TPaintCase{"EllipseFillsItsMiddleNotItsCorners",
                   [](TCanvas* C) {
                       // With a clear pen only the brush paints, so the check sees the fill alone:
                       // red at the centre, white at the corners outside the circle.
                       C->Pen()->SetStyle(psClear);
                       C->Brush()->SetColor(clRed);
                       C->Ellipse(0, 0, 20, 20);
                   },
                   {{10, 10, clRed}, {0, 0, clWhite}, {19, 19, clWhite}}},
        TPaintCase{"RoundRectRoundsItsCorners",
                   [](TCanvas* C) {
                       C->Pen()->SetColor(clRed);
                       C->Brush()->SetColor(clRed);
                       // Corners rounded with a 10 x 10 ellipse leave (0, 0) white while the
                       // middle of the top edge is red.
                       C->RoundRect(0, 0, 20, 20, 10, 10);
                   },
                   {{0, 0, clWhite}, {10, 0, clRed}, {10, 10, clRed}}},
        TPaintCase{"HatchedBrushLeavesGaps",
                   [](TCanvas* C) {
                       // A cross-hatched brush paints only its hatch lines, and (1, 1) lies in a
                       // gap between them.
                       C->Brush()->SetStyle(bsCross);
                       C->Brush()->SetColor(clBlack);
                       C->FillRect(Rect(0, 0, 20, 20));
                   },
                   {{1, 1, clWhite}}},
        TPaintCase{"PixelsSetOnePoint",
                   [](TCanvas* C) { C->SetPixels(4, 7, clNavy); },
                   {{4, 7, clNavy}, {5, 7, clWhite}}},
        TPaintCase{"SolidBrushFillsTheTextBackground",
                   [](TCanvas* C) {
                       C->Brush()->SetColor(clBlack);
                       // Spaces draw no glyphs, so any colour at (1, 1) comes from the text
                       // background, painted with a solid brush.
                       C->TextOut(0, 0, "   ");
                   },
                   {{1, 1, clBlack}}},
        TPaintCase{"ClearBrushLeavesTheTextBackground",
                   [](TCanvas* C) {
                       C->Brush()->SetStyle(bsClear);
                       // With a clear brush the same spaces leave the background as it was.
                       C->TextOut(0, 0, "   ");
                   },
                   {{1, 1, clWhite}}},
        TPaintCase{"TextRectClipsAndFills",
                   [](TCanvas* C) {
                       C->Brush()->SetColor(clYellow);
                       // Even with empty text the rectangle is filled with the brush, clipped to
                       // 2..7: (8, 8) stays white.
                       C->TextRect(Rect(2, 2, 8, 8), 2, 2, "");
                   },
                   {{2, 2, clYellow}, {7, 7, clYellow}, {8, 8, clWhite}}},
        TPaintCase{"SystemColoursAreResolved",
                   [](TCanvas* C) {
                       // clBtnShadow is a system colour; the pixel must hold the colour the system
                       // gives for COLOR_BTNSHADOW, not the raw clBtnShadow value.
                       C->Brush()->SetColor(clBtnShadow);
                       C->FillRect(Rect(0, 0, 4, 4));
                   },
                   {{1, 1, static_cast<TColor>(GetSysColor(COLOR_BTNSHADOW))}}}),
    [](const testing::TestParamInfo<TPaintCase>& Info) { return std::string(Info.param.Name); });

TEST(Canvas, FocusRectIsDottedAndUndoneByASecondCall)
{
    Owned<TBitmap> B = NewBitmap(20, 20);
    TCanvas* C = B->Canvas();
    // A focus rectangle is dotted, so neighbouring pixels on its top edge differ, and its inside
    // (6, 6) is untouched.
    C->DrawFocusRect(Rect(2, 2, 12, 12));
    EXPECT_NE(At(B.get(), 2, 2), At(B.get(), 3, 2));
    EXPECT_NE(At(B.get(), 3, 2), At(B.get(), 4, 2));
    EXPECT_EQ(At(B.get(), 6, 6), clWhite);
    // Drawing the same focus rectangle again restores every pixel of its top edge to white.
    C->DrawFocusRect(Rect(2, 2, 12, 12));
    for (int X = 2; X < 12; ++X)
        EXPECT_EQ(At(B.get(), X, 2), clWhite);
}

TEST(Canvas, TextExtentsInAFixedFont)
{
    Owned<TBitmap> B = NewBitmap(10, 10);
    TCanvas* C = B->Canvas();
    // A fixed-pitch font gives every character the same advance, so narrow and wide letters
    // measure alike.
    C->Font()->SetName("Courier New");
    C->Font()->SetPitch(fpFixed);
    C->Font()->SetHeight(-13);
    const int W = C->TextWidth("i");
    EXPECT_GT(W, 0);
    // Four characters measure four times one: "MMMM" and "iiii" both give 4 * W.
    EXPECT_EQ(C->TextWidth("MMMM"), 4 * W);
    EXPECT_EQ(C->TextWidth("iiii"), 4 * W);
    TEXTMETRICA Tm{};
    GetTextMetricsA(C->Handle(), &Tm);
    // TextHeight must match the height reported by the font selected into the canvas handle.
    EXPECT_EQ(C->TextHeight("Xy"), Tm.tmHeight);
    EXPECT_EQ(C->TextExtent("ab"), (TSize{2 * W, Tm.tmHeight}));
}

TEST(Canvas, TextOutLeavesThePenAtTheEndOfTheText)
{
    Owned<TBitmap> B = NewBitmap(100, 20);
    TCanvas* C = B->Canvas();
    C->TextOut(3, 4, "abc");
    // After TextOut at (3, 4) the pen position is moved to the end of the text: x = 3 + the width
    // of "abc", y unchanged.
    EXPECT_EQ(C->PenPos(), Point(3 + C->TextWidth("abc"), 4));
}

TEST(Canvas, DrawTextMeasuresLines)
{
    Owned<TBitmap> B = NewBitmap(10, 10);
    TCanvas* C = B->Canvas();
    const int Line = C->TextHeight("A");
    // A rectangle 1000 wide and 0 high; DT_CALCRECT only measures and writes the needed size back
    // into R.
    TRect R = Rect(0, 0, 1000, 0);
    const int Height = C->DrawText("A\r\nB", R, DT_CALCRECT);
    // Two lines, "A" and "B", give twice the height of one line, both as the return value and as
    // R.Bottom.
    EXPECT_EQ(Height, 2 * Line);
    EXPECT_EQ(R.Bottom, 2 * Line);
    // Right shrinks from 1000 to the width of the wider of the two lines.
    EXPECT_EQ(R.Right, std::max(C->TextWidth("A"), C->TextWidth("B")));
}

TEST(Canvas, ChangingTheFontWhilePaintingTakesEffect)
{
    Owned<TBitmap> B = NewBitmap(10, 10);
    TCanvas* C = B->Canvas();
    C->Font()->SetHeight(-10);
    const int Small = C->TextHeight("X");
    // The font is changed after text was measured; the next measurement must already use the
    // taller font.
    C->Font()->SetHeight(-30);
    EXPECT_GT(C->TextHeight("X"), Small);
    LOGFONTA Lf{};
    // The font selected into the handle carries the new height -30.
    GetObjectA(GetCurrentObject(C->Handle(), OBJ_FONT), sizeof Lf, &Lf);
    EXPECT_EQ(Lf.lfHeight, -30);
}

TEST(Canvas, ItsHandleCarriesTheCurrentFontPenAndBrush)
{
    Owned<TBitmap> B = NewBitmap(10, 10);
    TCanvas* C = B->Canvas();
    C->Font()->SetHeight(-30);
    C->Font()->SetColor(clRed);
    C->Pen()->SetColor(clBlue);
    C->Pen()->SetWidth(3);
    C->Brush()->SetColor(clLime);
    // Taking the handle after all properties are set; the checks below read them back from the
    // device context itself.
    HDC DC = C->Handle();
    LOGFONTA Font{};
    GetObjectA(GetCurrentObject(DC, OBJ_FONT), sizeof Font, &Font);
    EXPECT_EQ(Font.lfHeight, -30);
    EXPECT_EQ(GetTextColor(DC), static_cast<COLORREF>(clRed));
    LOGPEN Pen{};
    GetObjectA(GetCurrentObject(DC, OBJ_PEN), sizeof Pen, &Pen);
    EXPECT_EQ(Pen.lopnColor, static_cast<COLORREF>(clBlue));
    EXPECT_EQ(Pen.lopnWidth.x, 3);
    LOGBRUSH Brush{};
    GetObjectA(GetCurrentObject(DC, OBJ_BRUSH), sizeof Brush, &Brush);
    EXPECT_EQ(Brush.lbColor, static_cast<COLORREF>(clLime));
    // The background colour of the context follows the brush colour, lime here.
    EXPECT_EQ(GetBkColor(DC), static_cast<COLORREF>(clLime));

    // A font changed after the handle was taken is in it at the next request, so text
    // measured directly on the handle uses it.
    C->Font()->SetHeight(-12);
    SIZE Extent{};
    GetTextExtentPoint32A(C->Handle(), "X", 1, &Extent);
    EXPECT_EQ(Extent.cy, C->TextHeight("X"));
    GetObjectA(GetCurrentObject(C->Handle(), OBJ_FONT), sizeof Font, &Font);
    EXPECT_EQ(Font.lfHeight, -12);
}

TEST(Canvas, WrapsAContextOfTheCaller)
{
    Owned<TBitmap> B = NewBitmap(8, 8);
    // The test creates the context and selects the bitmap into it; the canvas only draws through
    // it.
    HDC DC = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, B->Handle());
    {
        // The inner block ends the canvas before the test puts the old bitmap back and deletes the
        // context.
        Owned<TCanvas> C(New<TCanvas>());
        C->SetHandle(DC);
        C->Brush()->SetColor(clRed);
        C->FillRect(Rect(0, 0, 4, 4));
    }
    SelectObject(DC, Old);
    DeleteDC(DC);
    // Only the 4 x 4 corner filled through the wrapped context turned red; (5, 5) stays white.
    EXPECT_EQ(At(B.get(), 1, 1), clRed);
    EXPECT_EQ(At(B.get(), 5, 5), clWhite);
}

TEST(Canvas, WithoutAContextDoesNotDraw)
{
    Owned<TCanvas> C(New<TCanvas>());
    // A canvas with no context and no way to make one raises EInvalidOperation rather than
    // drawing.
    try {
        C->FillRect(Rect(0, 0, 1, 1));
        FAIL() << "drew without a context";
    } catch (const EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), "Canvas does not allow drawing");
    }
}

// A canvas that gets its context when first asked, as a control's canvas does.
class TOnDemandCanvas : public TCanvas {
public:
    // FDC is the context handed out by CreateHandle; Created counts how often the canvas asked for
    // one.
    explicit TOnDemandCanvas(HDC DC) : FDC(DC) {}
    int Created = 0;

protected:
    // Called by the canvas when it needs a context and has none; it must end by giving the canvas
    // a handle.
    void CreateHandle() override
    {
        ++Created;
        SetHandle(FDC);
    }

private:
    HDC FDC;
};

TEST(Canvas, SubclassMakesItsContextOnDemand)
{
    Owned<TBitmap> B = NewBitmap(8, 8);
    HDC DC = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, B->Handle());
    {
        TOnDemandCanvas C(DC);
        // Nothing asked for the context yet, so none was made.
        EXPECT_EQ(C.Created, 0);
        C.Brush()->SetColor(clBlue);
        C.FillRect(Rect(0, 0, 8, 8));
        C.FillRect(Rect(0, 0, 8, 8));
        // Two fills ask for a context only once: the first one makes it and the second reuses it.
        EXPECT_EQ(C.Created, 1);
        // Detaches the context before C goes out of scope; the test then restores the old bitmap
        // and deletes the context itself.
        C.SetHandle(nullptr);
    }
    SelectObject(DC, Old);
    DeleteDC(DC);
    EXPECT_EQ(At(B.get(), 3, 3), clBlue);
}

TEST(Canvas, DrawingFiresChangingThenChangedAndChangesTheBitmap)
{
    Owned<TBitmap> B = NewBitmap(8, 8);
    std::vector<std::string> Seen;
    B->Canvas()->OnChanging = [&](TObject*) { Seen.push_back("changing"); };
    B->Canvas()->OnChange = [&](TObject*) { Seen.push_back("changed"); };
    B->OnChange = [&](TObject*) { Seen.push_back("bitmap"); };
    B->Canvas()->FillRect(Rect(0, 0, 2, 2));
    // One fill fires the canvas's OnChanging before drawing, its OnChange after, and then the
    // bitmap's own OnChange.
    EXPECT_EQ(Seen, (std::vector<std::string>{"changing", "changed", "bitmap"}));
}

TEST(Canvas, LockKeepsOtherThreadsOut)
{
    Owned<TCanvas> C(New<TCanvas>());
    // The lock counts per owner: the same thread may take it again (count 2), while another
    // thread's TryLock fails as long as it is held.
    C->Lock();
    EXPECT_EQ(C->LockCount(), 1);
    bool Other = true;
    std::thread([&] { Other = C->TryLock(); }).join();
    EXPECT_FALSE(Other);
    EXPECT_TRUE(C->TryLock());
    EXPECT_EQ(C->LockCount(), 2);
    // Two Unlocks balance the Lock and the TryLock; only then can the other thread take the lock,
    // and it releases it at once.
    C->Unlock();
    C->Unlock();
    std::thread([&] {
        Other = C->TryLock();
        if (Other)
            C->Unlock();
    }).join();
    EXPECT_TRUE(Other);
}

TEST(Canvas, CopyRectStretchesWithTheCopyMode)
{
    Owned<TBitmap> Source = NewBitmap(2, 2, clRed);
    Owned<TBitmap> B = NewBitmap(8, 8);
    // A 2 x 2 source stretched onto 4 x 4 fills pixels 0..3; (4, 4) stays white.
    B->Canvas()->CopyRect(Rect(0, 0, 4, 4), Source->Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(At(B.get(), 3, 3), clRed);
    EXPECT_EQ(At(B.get(), 4, 4), clWhite);
    // cmDstInvert ignores the source and inverts what is already there: the red area turns aqua.
    B->Canvas()->SetCopyMode(cmDstInvert);
    B->Canvas()->CopyRect(Rect(0, 0, 4, 4), Source->Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(At(B.get(), 1, 1), clAqua);
}

TEST(Canvas, BrushCopyPaintsTheKeyColourWithTheBrush)
{
    Owned<TBitmap> Source = NewBitmap(4, 4, clRed);
    Source->Canvas()->SetPixels(0, 0, clBlue);
    Owned<TBitmap> B = NewBitmap(8, 8);
    B->Canvas()->Brush()->SetColor(clLime);
    // The 4 x 4 source goes to 2..5 unscaled; source pixels in the key colour red are painted with
    // the brush colour lime, others are copied.
    B->Canvas()->BrushCopy(Rect(2, 2, 6, 6), Source.get(), Rect(0, 0, 4, 4), clRed);
    // Source pixel (0, 0) is blue, not the key, so it arrives unchanged at (2, 2).
    EXPECT_EQ(At(B.get(), 2, 2), clBlue);
    EXPECT_EQ(At(B.get(), 4, 4), clLime);
    // (6, 6) lies outside the target rectangle and stays white.
    EXPECT_EQ(At(B.get(), 6, 6), clWhite);
}

TEST(Colors, ColorToRGBResolvesSystemColoursOnly)
{
    // System colours are mapped to what GetSysColor gives; plain RGB colours, clNone and clDefault
    // come back unchanged.
    EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ColorToRGB(clHighlight), static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clDefault), clDefault);
}

TEST(Font, SizeAndHeightFollowThePixelsPerInch)
{
    Owned<TFont> F(New<TFont>());
    // The expected heights equal size x pixels per inch / 72, rounded and negated: 8 x 96 / 72 =
    // 10.67 gives -11.
    F->SetPixelsPerInch(96);
    F->SetSize(8);
    EXPECT_EQ(F->Height(), -11);
    // The other way: 16 x 72 / 96 = 12 points.
    F->SetHeight(-16);
    EXPECT_EQ(F->Size(), 12);
    F->SetPixelsPerInch(120);
    // At 120 pixels per inch 12 points need 12 x 120 / 72 = 20 pixels, so the height becomes -20.
    F->SetSize(12);
    EXPECT_EQ(F->Height(), -20);
}

TEST(Font, DefaultIsEightPointMsSansSerifInTheWindowTextColour)
{
    Owned<TFont> F(New<TFont>());
    EXPECT_EQ(F->Name(), "MS Sans Serif");
    EXPECT_EQ(F->Size(), 8);
    EXPECT_EQ(F->Color(), clWindowText);
    EXPECT_TRUE(F->Style().Empty());
}

TEST(Font, ChangesNotifyOnceAndMakeANewHandle)
{
    Owned<TFont> F(New<TFont>());
    int Changes = 0;
    // Every change must report the font itself as sender.
    F->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, F.get());
        ++Changes;
    };
    // Values equal to the current ones fire no change: the default name and an empty style.
    F->SetName("MS Sans Serif");
    F->SetStyle({});
    EXPECT_EQ(Changes, 0);
    LOGFONTA Lf{};
    GetObjectA(F->Handle(), sizeof Lf, &Lf);
    EXPECT_EQ(Lf.lfWeight, FW_NORMAL);
    // Two style flags set in one call fire a single change, and the handle taken afterwards
    // carries both bold and underline.
    F->SetStyle({fsBold, fsUnderline});
    EXPECT_EQ(Changes, 1);
    GetObjectA(F->Handle(), sizeof Lf, &Lf);
    EXPECT_EQ(Lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(Lf.lfUnderline);
    // A colour change also notifies, though only the colour moves.
    F->SetColor(clRed);
    EXPECT_EQ(Changes, 2);
}

TEST(Font, AssignKeepsThePointSizeAcrossResolutions)
{
    Owned<TFont> A(New<TFont>());
    A->SetPixelsPerInch(96);
    A->SetName("Arial");
    A->SetSize(10);
    A->SetStyle({fsItalic});
    A->SetColor(clRed);
    Owned<TFont> B(New<TFont>());
    B->SetPixelsPerInch(120);
    // Assign copies the size in points, so B keeps 10 points at its own 120 pixels per inch
    // instead of A's pixel height.
    B->Assign(A.get());
    EXPECT_EQ(B->Name(), "Arial");
    EXPECT_EQ(B->Size(), 10);
    EXPECT_EQ(B->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(B->Color(), clRed);
    // Assigning from an object that is not a font raises EConvertError.
    EXPECT_THROW(B->Assign(New<TPen>()), EConvertError);
}

TEST(Font, SetHandleTakesTheDescription)
{
    LOGFONTA Lf{};
    Lf.lfHeight = -17;
    Lf.lfWeight = FW_BOLD;
    Lf.lfItalic = TRUE;
    Lf.lfPitchAndFamily = FIXED_PITCH;
    std::strcpy(Lf.lfFaceName, "Courier New");
    HFONT Given = CreateFontIndirectA(&Lf);
    Owned<TFont> F(New<TFont>());
    // The font takes the description from the handle: name, height, bold and italic, and fixed
    // pitch.
    F->SetHandle(Given);
    // The given handle is deleted right away, and the font must still answer a handle of its own.
    DeleteObject(Given);
    EXPECT_EQ(F->Name(), "Courier New");
    EXPECT_EQ(F->Height(), -17);
    EXPECT_EQ(F->Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(F->Pitch(), fpFixed);
    EXPECT_NE(F->Handle(), nullptr);
}

TEST(PenAndBrush, AssignCopiesEveryProperty)
{
    Owned<TPen> P(New<TPen>());
    P->SetColor(clRed);
    P->SetWidth(3);
    P->SetStyle(psDot);
    P->SetMode(pmXor);
    Owned<TPen> Q(New<TPen>());
    // Every pen property arrives in the copy: colour, width, style and mode.
    Q->Assign(P.get());
    EXPECT_EQ(Q->Color(), clRed);
    EXPECT_EQ(Q->Width(), 3);
    EXPECT_EQ(Q->Style(), psDot);
    EXPECT_EQ(Q->Mode(), pmXor);
    Owned<TBrush> B(New<TBrush>());
    B->SetStyle(bsClear);
    Owned<TBrush> C(New<TBrush>());
    C->Assign(B.get());
    EXPECT_EQ(C->Style(), bsClear);
    // Setting a colour on a clear brush switches it to solid.
    C->SetColor(clBlue);
    EXPECT_EQ(C->Style(), bsSolid);
}

// A canvas whose brush was left clear (a caption written over a picture) fills again once
// a colour is set, the colour it already has too; a hatched brush keeps its hatch.
TEST(PenAndBrush, AColourSetOnAClearBrushFillsWhateverColourItHad)
{
    // Before is the style set after the brush was made red, Colour the colour set afterwards,
    // After the style expected then.
    struct TCase {
        const char* Name;
        TBrushStyle Before;
        TColor Colour;
        TBrushStyle After;
        bool Whole;  // every pixel in the colour; else some, between the hatch's lines
    };
    const TCase Cases[] = {
        {"clear, its own colour", bsClear, clRed, bsSolid, true},
        {"clear, another colour", bsClear, clBlue, bsSolid, true},
        {"solid, its own colour", bsSolid, clRed, bsSolid, true},
        {"hatched, its own colour", bsCross, clRed, bsCross, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // 24 bits per pixel, so a pixel read back compares exactly with the colour painted.
        Owned<TBitmap> B = NewBitmap(8, 8, clWhite, pf24bit);
        TCanvas* Canvas = B->Canvas();
        // The brush is red before its style is set, so "its own colour" sets a colour the brush
        // already has.
        Canvas->Brush()->SetColor(clRed);
        Canvas->Brush()->SetStyle(C.Before);
        Canvas->Brush()->SetColor(C.Colour);
        // A clear brush becomes solid whichever colour is set, even red again; a hatched brush
        // keeps bsCross.
        EXPECT_EQ(Canvas->Brush()->Style(), C.After);
        Canvas->FillRect(Rect(0, 0, 8, 8));
        int Filled = 0;
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                Filled += At(B.get(), X, Y) == C.Colour;
        // A solid fill paints all 8 x 8 = 64 pixels; a hatch paints some but not all.
        if (C.Whole)
            EXPECT_EQ(Filled, 64);
        else
            EXPECT_TRUE(Filled > 0 && Filled < 64) << Filled;
    }
}

TEST(PenAndBrush, PatternBrushPaintsItsBitsInTextAndBrushColours)
{
    // A one-bit pattern with its first column black and the rest white.
    Owned<TBitmap> Pattern = NewBitmap(8, 8, clWhite, pf1bit);
    for (int Y = 0; Y < 8; ++Y)
        Pattern->Canvas()->SetPixels(0, Y, clBlack);
    Owned<TBitmap> B = NewBitmap(8, 8);
    TCanvas* C = B->Canvas();
    C->Font()->SetColor(clRed);
    C->Brush()->SetBitmap(Pattern.get());
    C->Brush()->SetColor(clLime);
    // Drawing empty text at (100, 100) lies outside the bitmap and paints nothing there; the
    // handle of a canvas carries the font colour as its text colour, as the handle test above
    // shows.
    C->TextOut(100, 100, "");
    C->FillRect(Rect(0, 0, 8, 8));
    // The pattern's black bits came out in the font's colour and its white bits in the brush
    // colour.
    EXPECT_EQ(At(B.get(), 0, 3), clRed);
    EXPECT_EQ(At(B.get(), 1, 3), clLime);
    // The pattern is taken off the brush before the test ends.
    C->Brush()->SetBitmap(nullptr);
}

TEST(Bitmap, ResizingKeepsThePixelsThatStay)
{
    Owned<TBitmap> B = NewBitmap(2, 2, clRed);
    // Growing from 2 x 2 to 4 x 3 keeps the old pixels; the new area is black.
    B->SetSize(4, 3);
    EXPECT_EQ(B->Width(), 4);
    EXPECT_EQ(B->Height(), 3);
    EXPECT_EQ(At(B.get(), 1, 1), clRed);
    EXPECT_EQ(At(B.get(), 3, 2), clBlack);
    // A zero width empties the bitmap and leaves it without a handle, though the height is 3.
    B->SetSize(0, 3);
    EXPECT_TRUE(B->Empty());
    EXPECT_EQ(B->Handle(), nullptr);
}

// Tolerance is how far each colour byte may drift after conversion to Format.
struct TFormatCase {
    TPixelFormat Format;
    int Tolerance;
};

class PixelFormats : public testing::TestWithParam<TFormatCase> {};

TEST_P(PixelFormats, KeepTheStandardColours)
{
    // The four colours are drawn in 32 bits first, then converted.
    Owned<TBitmap> B = NewBitmap(4, 1);
    const TColor Colors[] = {clRed, clBlack, clWhite, clBlue};
    for (int X = 0; X < 4; ++X)
        B->Canvas()->SetPixels(X, 0, Colors[X]);
    B->SetPixelFormat(GetParam().Format);
    EXPECT_EQ(B->PixelFormat(), GetParam().Format);
    for (int X = 0; X < 4; ++X) {
        const TColor C = At(B.get(), X, 0);
        // Each of the three colour bytes is compared on its own: shifts 0, 8 and 16 pick one byte
        // each.
        for (int Shift : {0, 8, 16})
            EXPECT_NEAR((C >> Shift) & 0xFF, (Colors[X] >> Shift) & 0xFF, GetParam().Tolerance) << X;
    }
}

TEST_P(PixelFormats, TravelThroughAMemoryStream)
{
    Owned<TBitmap> B = NewBitmap(5, 3);
    B->Canvas()->SetPixels(0, 0, clRed);
    B->Canvas()->SetPixels(4, 2, clBlue);
    B->SetPixelFormat(GetParam().Format);
    Owned<TMemoryStream> S(New<TMemoryStream>());
    // Two images written one after the other into the same stream.
    B->SaveToStream(S.get());
    B->SaveToStream(S.get());
    S->SetPosition(0);
    Owned<TBitmap> First(New<TBitmap>());
    First->LoadFromStream(S.get());
    // Exactly one image was read: the second follows.
    Owned<TBitmap> Second(New<TBitmap>());
    // Reading stops at the end of each image: after the second load the stream is at its end.
    Second->LoadFromStream(S.get());
    EXPECT_EQ(S->Position(), S->Size());
    for (TBitmap* Copy : {First.get(), Second.get()}) {
        ASSERT_EQ(Copy->Width(), 5);
        ASSERT_EQ(Copy->Height(), 3);
        // A device-format bitmap comes back as pf32bit; every other format comes back as it was
        // saved.
        EXPECT_EQ(Copy->PixelFormat(), GetParam().Format == pfDevice ? pf32bit : GetParam().Format);
        for (int Y = 0; Y < 3; ++Y)
            EXPECT_EQ(std::memcmp(Copy->ScanLine(Y), B->ScanLine(Y), -B->ScanLineStride()), 0) << Y;
    }
}

// Tolerance 255 in pf1bit accepts any byte, so that case checks the format and the trip through
// the stream; 8 in pf15bit and pf16bit allows the low bits lost by their narrower channels.
INSTANTIATE_TEST_SUITE_P(Bitmap, PixelFormats,
                         testing::Values(TFormatCase{pf1bit, 255}, TFormatCase{pf4bit, 0}, TFormatCase{pf8bit, 0},
                                         TFormatCase{pf15bit, 8}, TFormatCase{pf16bit, 8}, TFormatCase{pf24bit, 0},
                                         TFormatCase{pf32bit, 0}, TFormatCase{pfDevice, 0}));

TEST(Bitmap, ScanLinesRunFromTheTopRow)
{
    Owned<TBitmap> B = NewBitmap(3, 2, clWhite, pf24bit);
    auto* Top = static_cast<uint8_t*>(B->ScanLine(0));
    // In 24 bits each pixel is three bytes in the order blue, green, red, so FF 00 00 at the start
    // of row 0 shows as blue at (0, 0).
    Top[0] = 0xFF;   // blue, green, red
    Top[1] = 0;
    Top[2] = 0;
    EXPECT_EQ(At(B.get(), 0, 0), clBlue);
    // The stride is the signed distance from row 0 to row 1.
    EXPECT_EQ(static_cast<uint8_t*>(B->ScanLine(1)) - Top, B->ScanLineStride());
    try {
        // Rows run 0 to Height - 1; row 2 of a two-row bitmap raises EInvalidGraphicOperation.
        B->ScanLine(2);
        FAIL();
    } catch (const EInvalidGraphicOperation& E) {
        EXPECT_EQ(E.Message(), "Scan line index out of range");
    }
}

TEST(Bitmap, TransparentColourIsTheBottomLeftPixelUnlessFixed)
{
    Owned<TBitmap> B = NewBitmap(4, 4, clRed);
    // (0, 3) is the bottom-left pixel of a 4 x 4 bitmap, so in tmAuto it decides the transparent
    // colour.
    B->Canvas()->SetPixels(0, 3, clLime);
    EXPECT_EQ(B->TransparentMode(), tmAuto);
    EXPECT_EQ(B->TransparentColor(), clLime);
    // Setting a colour fixes the mode; clDefault goes back to tmAuto and the bottom-left pixel
    // again.
    B->SetTransparentColor(clBlue);
    EXPECT_EQ(B->TransparentMode(), tmFixed);
    EXPECT_EQ(B->TransparentColor(), clBlue);
    B->SetTransparentColor(clDefault);
    EXPECT_EQ(B->TransparentMode(), tmAuto);
    EXPECT_EQ(B->TransparentColor(), clLime);
}

TEST(Bitmap, TransparentDrawingLeavesTheKeyColourOut)
{
    // A fuchsia glyph with a red 2 x 2 centre; its bottom-left pixel is fuchsia, so that is its
    // transparent colour.
    Owned<TBitmap> Glyph = NewBitmap(4, 4, clFuchsia);
    Glyph->Canvas()->Brush()->SetColor(clRed);
    Glyph->Canvas()->FillRect(Rect(1, 1, 3, 3));
    Glyph->SetTransparent(true);
    Owned<TBitmap> B = NewBitmap(8, 8, clGreen);
    // At (2, 2) the fuchsia corner is left out, so green shows; glyph pixel (1, 1) lands red at
    // (3, 3).
    B->Canvas()->Draw(2, 2, Glyph.get());
    EXPECT_EQ(At(B.get(), 2, 2), clGreen);
    EXPECT_EQ(At(B.get(), 3, 3), clRed);
    // Stretched from 4 x 4 to 8 x 8, the red centre 1..2 covers 2..5, so (4, 4) is red while the
    // corner stays green.
    B->Canvas()->StretchDraw(Rect(0, 0, 8, 8), Glyph.get());
    EXPECT_EQ(At(B.get(), 0, 0), clGreen);
    EXPECT_EQ(At(B.get(), 4, 4), clRed);
    // Without transparency the fuchsia corner is drawn like any other pixel.
    Glyph->SetTransparent(false);
    B->Canvas()->Draw(0, 0, Glyph.get());
    EXPECT_EQ(At(B.get(), 0, 0), clFuchsia);
}

TEST(Bitmap, MaskIsWhiteWhereTheColourWas)
{
    Owned<TBitmap> B = NewBitmap(4, 4, clRed);
    B->Canvas()->SetPixels(1, 1, clBlue);
    // Mask turns the bitmap monochrome: pixels that had the given colour become white, all others
    // black.
    B->Mask(clRed);
    EXPECT_TRUE(B->Monochrome());
    EXPECT_EQ(At(B.get(), 0, 0), clWhite);
    EXPECT_EQ(At(B.get(), 1, 1), clBlack);
}

TEST(Bitmap, AssignMakesAnIndependentCopy)
{
    Owned<TBitmap> A = NewBitmap(3, 3, clRed, pf8bit);
    A->SetTransparentColor(clRed);
    A->SetTransparent(true);
    Owned<TBitmap> B(New<TBitmap>());
    // B gets its own pixels: the blue pixel set on A afterwards does not show in B.
    B->Assign(A.get());
    A->Canvas()->SetPixels(1, 1, clBlue);
    EXPECT_EQ(B->PixelFormat(), pf8bit);
    EXPECT_EQ(At(B.get(), 1, 1), clRed);
    EXPECT_TRUE(B->Transparent());
    EXPECT_EQ(B->TransparentColor(), clRed);
    // Assigning nothing leaves the bitmap empty.
    B->Assign(nullptr);
    EXPECT_TRUE(B->Empty());
}

TEST(Bitmap, HandleChangesHands)
{
    Owned<TBitmap> B = NewBitmap(3, 2, clRed);
    // The bitmap gives up its handle and is empty; the handle stays valid for GetObjectA.
    HBITMAP H = B->ReleaseHandle();
    EXPECT_TRUE(B->Empty());
    BITMAP Bm{};
    ASSERT_EQ(GetObjectA(H, sizeof Bm, &Bm), static_cast<int>(sizeof Bm));
    EXPECT_EQ(Bm.bmWidth, 3);
    // Taking the handle back brings back the same 3 x 2 red image.
    B->SetHandle(H);
    EXPECT_EQ(B->Width(), 3);
    EXPECT_EQ(At(B.get(), 2, 1), clRed);

    HDC Screen = GetDC(nullptr);
    HBITMAP Device = CreateCompatibleBitmap(Screen, 5, 4);
    ReleaseDC(nullptr, Screen);
    // A bitmap made compatible with the screen is accepted too, and reported as pf32bit.
    B->SetHandle(Device);
    EXPECT_EQ(B->Width(), 5);
    EXPECT_EQ(B->Height(), 4);
    EXPECT_EQ(B->PixelFormat(), pf32bit);
}

TEST(Bitmap, LoadsBitmapResources)
{
    Owned<TBitmap> B(New<TBitmap>());
    // CROSS is an 8-pixel-wide 24-bit image: red at (3, 0) and (0, 3), white in the corner.
    B->LoadFromResourceName(Self(), "CROSS");
    EXPECT_EQ(B->Width(), 8);
    EXPECT_EQ(B->PixelFormat(), pf24bit);
    EXPECT_EQ(At(B.get(), 3, 0), clRed);
    EXPECT_EQ(At(B.get(), 0, 3), clRed);
    EXPECT_EQ(At(B.get(), 0, 0), clWhite);
    try {
        // A missing name raises EResNotFound with the name in its message.
        B->LoadFromResourceName(Self(), "NOPE");
        FAIL();
    } catch (const EResNotFound& E) {
        EXPECT_EQ(E.Message(), "Resource NOPE not found");
    }
    EXPECT_THROW(B->LoadFromResourceID(Self(), 4711), EResNotFound);
    // The failed loads left the image from CROSS in place.
    EXPECT_EQ(B->Width(), 8);
}

TEST(Bitmap, BrokenDataRaisesAndKeepsTheImage)
{
    Owned<TBitmap> Good = NewBitmap(4, 4, clRed);
    Owned<TMemoryStream> S(New<TMemoryStream>());
    Good->SaveToStream(S.get());
    // Cutting off the last byte makes the stored image invalid.
    S->SetSize(S->Size() - 1);
    S->SetPosition(0);
    Owned<TBitmap> B = NewBitmap(2, 2, clBlue);
    try {
        B->LoadFromStream(S.get());
        FAIL();
    } catch (const EInvalidGraphic& E) {
        EXPECT_EQ(E.Message(), "Bitmap image is not valid");
    }
    // After the failed load the bitmap still holds its own 2 x 2 blue image.
    EXPECT_EQ(B->Width(), 2);
    EXPECT_EQ(At(B.get(), 1, 1), clBlue);
}

// A 2 x 1 bitmap file of 8 bits per pixel whose colour table holds Colors (0x00RRGGBB).
Owned<TMemoryStream> EightBitFile(const std::vector<uint32_t>& Colors)
{
    // The bytes follow the BMP layout: a 14-byte file header, a 40-byte information header, the
    // colour table, then the pixels.
    std::vector<uint8_t> Bytes;
    // Writes the Size low bytes of Value, least significant first.
    auto Put = [&Bytes](uint32_t Value, int Size) {
        for (int I = 0; I < Size; ++I)
            Bytes.push_back(static_cast<uint8_t>(Value >> (8 * I)));
    };
    // The pixels start after both headers and the table: with three colours, 14 + 40 + 12 = 66,
    // and the file is 70 bytes.
    const uint32_t BitsAt = 14 + 40 + 4 * static_cast<uint32_t>(Colors.size());
    // The file signature, the total size (pixel offset plus four pixel bytes), a zero reserved
    // field and the pixel offset.
    Put(0x4D42, 2);
    Put(BitsAt + 4, 4);
    Put(0, 4);
    Put(BitsAt, 4);
    // Header size 40, width 2 and height 1, then one plane and 8 bits per pixel.
    for (uint32_t Value : {40u, 2u, 1u})
        Put(Value, 4);
    Put(1, 2);
    Put(8, 2);
    // No compression, four pixel bytes, zero resolutions, Colors.size() colours used, and zero for
    // important colours.
    for (uint32_t Value : {0u, 4u, 0u, 0u, static_cast<uint32_t>(Colors.size()), 0u})
        Put(Value, 4);
    for (uint32_t Color : Colors)
        Put(Color, 4);
    // Little-endian, 0x0100 gives the bytes 00 01 00 00: pixel 0 uses entry 0 and pixel 1 entry 1.
    Put(0x0100, 4);  // pixels 0 and 1, padded to four bytes
    Owned<TMemoryStream> S(New<TMemoryStream>());
    S->WriteBuffer(Bytes.data(), static_cast<int>(Bytes.size()));
    S->SetPosition(0);
    return S;
}

std::vector<uint32_t> PaletteColors(HPALETTE Palette)
{
    std::vector<uint32_t> Colors;
    // 256 entries are enough for any palette the tests ask for.
    PALETTEENTRY Entries[256];
    const UINT Count = GetPaletteEntries(Palette, 0, 256, Entries);
    for (UINT I = 0; I < Count; ++I)
        Colors.push_back((uint32_t(Entries[I].peRed) << 16) | (uint32_t(Entries[I].peGreen) << 8) | Entries[I].peBlue);
    return Colors;
}

TEST(Bitmap, AColourTableIsAnsweredAsALogicalPalette)
{
    Owned<TBitmap> B(New<TBitmap>());
    // An empty bitmap has no palette.
    EXPECT_EQ(B->Palette(), nullptr) << "empty";
    const std::vector<uint32_t> Loaded{0xFA00FA, 0x010203, 0x00FF00};
    B->LoadFromStream(EightBitFile(Loaded).get());
    ASSERT_EQ(B->PixelFormat(), pf8bit);
    HPALETTE First = B->Palette();
    ASSERT_NE(First, nullptr);
    // Asking twice without a change to the table returns the same palette handle.
    EXPECT_EQ(B->Palette(), First) << "kept while the table stays";
    // The table the file gives, filled up to the format's 256 entries.
    const std::vector<uint32_t> Colors = PaletteColors(First);
    ASSERT_EQ(Colors.size(), 256u);
    // The first three entries are the file's colours in their order.
    EXPECT_EQ(std::vector<uint32_t>(Colors.begin(), Colors.begin() + 3), Loaded);

    struct TCase {
        TPixelFormat Format;
        size_t Entries;
    };
    // For each format the expected palette size: 2 entries for 1 bit, 16 for 4 bits, none for
    // true-colour formats.
    for (const TCase& Case : {TCase{pf1bit, 2}, TCase{pf4bit, 16}, TCase{pf24bit, 0}, TCase{pf32bit, 0}}) {
        SCOPED_TRACE(static_cast<int>(Case.Format));
        B->SetPixelFormat(Case.Format);
        HPALETTE Palette = B->Palette();
        if (Case.Entries == 0) {
            EXPECT_EQ(Palette, nullptr);
            continue;
        }
        ASSERT_NE(Palette, nullptr);
        const std::vector<uint32_t> Colors = PaletteColors(Palette);
        EXPECT_EQ(Colors.size(), Case.Entries);
        // Each palette runs from black in its first entry to white in its last.
        EXPECT_EQ(Colors.front(), 0x000000u);
        EXPECT_EQ(Colors.back(), 0xFFFFFFu);
    }
}

TEST(Icon, LoadsDrawsAndKeepsItsSize)
{
    Owned<TIcon> I(New<TIcon>());
    // The size is set before loading, so the 16 x 16 image of the resource is the one taken.
    I->SetSize(16, 16);
    I->LoadFromResourceName(Self(), "SQUARE");
    EXPECT_EQ(I->Width(), 16);
    EXPECT_EQ(I->Height(), 16);
    EXPECT_TRUE(I->Transparent());
    Owned<TBitmap> B = NewBitmap(16, 16);
    B->Canvas()->Draw(0, 0, I.get());
    // The icon's blue middle is drawn and its transparent edge leaves the white below.
    EXPECT_EQ(At(B.get(), 8, 8), clBlue);
    EXPECT_EQ(At(B.get(), 1, 1), clWhite);
    try {
        // Once an icon is loaded its size cannot change.
        I->SetSize(32, 32);
        FAIL();
    } catch (const EInvalidGraphicOperation& E) {
        EXPECT_EQ(E.Message(), "Cannot change the size of an icon");
    }
}

TEST(Icon, StreamsKeepTheFileOrRebuildIt)
{
    const std::vector<uint8_t> Original = SquareIconFile();
    ASSERT_FALSE(Original.empty());
    Owned<TMemoryStream> S(New<TMemoryStream>());
    S->WriteBuffer(Original.data(), static_cast<int32_t>(Original.size()));
    S->SetPosition(0);
    Owned<TIcon> I(New<TIcon>());
    I->LoadFromStream(S.get());
    EXPECT_EQ(I->Width(), 16);
    Owned<TMemoryStream> Out(New<TMemoryStream>());
    I->SaveToStream(Out.get());
    // An icon loaded from a stream is saved back as exactly the bytes it was loaded from.
    EXPECT_EQ(Bytes(Out.get()), Original);

    // An icon known only by its handle is written as a new file that loads the same.
    Owned<TIcon> FromHandle(New<TIcon>());
    // The icon gets a copy of the handle, so it is known by its handle alone, without file bytes
    // to write back.
    FromHandle->SetHandle(CopyIcon(I->Handle()));
    Owned<TMemoryStream> Rebuilt(New<TMemoryStream>());
    FromHandle->SaveToStream(Rebuilt.get());
    Rebuilt->SetPosition(0);
    Owned<TIcon> Again(New<TIcon>());
    Again->SetSize(16, 16);
    // The rebuilt file must load and draw like the original: blue middle, white edge.
    Again->LoadFromStream(Rebuilt.get());
    Owned<TBitmap> B = NewBitmap(16, 16);
    B->Canvas()->Draw(0, 0, Again.get());
    EXPECT_EQ(At(B.get(), 8, 8), clBlue);
    EXPECT_EQ(At(B.get(), 1, 1), clWhite);
}

TEST(Icon, BrokenDataRaises)
{
    // Data that the icon loader must refuse.
    const uint8_t NotAnIcon[] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xFF, 0, 0, 0, 22, 0, 0, 0};
    Owned<TMemoryStream> S(New<TMemoryStream>());
    S->WriteBuffer(NotAnIcon, sizeof NotAnIcon);
    S->SetPosition(0);
    Owned<TIcon> I(New<TIcon>());
    try {
        I->LoadFromStream(S.get());
        FAIL();
    } catch (const EInvalidGraphic& E) {
        EXPECT_EQ(E.Message(), "Icon image is not valid");
    }
    // The failed load leaves the icon empty.
    EXPECT_TRUE(I->Empty());
}

// A graphic kind of the tests, registered for its own extension.
class TTestGraphic : public TBitmap {
    TARN_CLASS(TTestGraphic, TBitmap)
};

class Pictures : public testing::Test {
protected:
    // Each test gets the folder afresh, and TearDown removes it with every file written into it.
    void SetUp() override
    {
        Dir = std::filesystem::temp_directory_path() / "tarn-pictures";
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string PathOf(const char* Name) const { return (Dir / Name).string(); }

    std::filesystem::path Dir;
};

TEST_F(Pictures, LoadByTheFileExtension)
{
    Owned<TBitmap> B = NewBitmap(3, 3, clRed);
    // The extension is written in capitals, so the lookup must ignore case.
    B->SaveToFile(PathOf("red.BMP"));
    Owned<TPicture> P(New<TPicture>());
    int Changes = 0;
    P->OnChange = [&](TObject*) { ++Changes; };
    P->LoadFromFile(PathOf("red.BMP"));
    ASSERT_TRUE(Is<TBitmap>(P->Graphic()));
    EXPECT_EQ(P->Width(), 3);
    EXPECT_EQ(At(P->Bitmap(), 1, 1), clRed);
    // One load fires the picture's OnChange once.
    EXPECT_EQ(Changes, 1);
    // A change to the graphic inside the picture also reaches the picture's OnChange.
    P->Bitmap()->SetSize(5, 5);
    EXPECT_EQ(Changes, 2);

    const std::vector<uint8_t> Icon = SquareIconFile();
    Owned<TMemoryStream> S(New<TMemoryStream>());
    S->WriteBuffer(Icon.data(), static_cast<int32_t>(Icon.size()));
    // The same picture loads an icon when the extension says .ico, replacing the bitmap.
    S->SaveToFile(PathOf("square.ico"));
    P->LoadFromFile(PathOf("square.ico"));
    EXPECT_TRUE(Is<TIcon>(P->Graphic()));
    EXPECT_EQ(P->Width(), 16);
}

TEST_F(Pictures, UnknownExtensionRaisesAndKeepsTheGraphic)
{
    Owned<TPicture> P(New<TPicture>());
    // Gives the picture a 2 x 2 bitmap that every failed load below must leave in place.
    P->Bitmap()->SetSize(2, 2);
    for (const char* Name : {"image.xyz", "noext"}) {
        try {
            P->LoadFromFile(PathOf(Name));
            FAIL() << Name;
        } catch (const EInvalidGraphic& E) {
            // The message names the extension, and a name without one gives "(.)".
            EXPECT_EQ(E.Message(), std::string(Name) == "noext" ? "Unknown picture file extension (.)"
                                                                : "Unknown picture file extension (.xyz)");
        }
    }
    EXPECT_EQ(P->Width(), 2);
    // A known extension but no file raises EFOpenError, again keeping the graphic.
    EXPECT_THROW(P->LoadFromFile(PathOf("missing.bmp")), EFOpenError);
    EXPECT_EQ(P->Width(), 2);
}

TEST_F(Pictures, LatestRegistrationOfAnExtensionWins)
{
    NewBitmap(2, 2, clRed)->SaveToFile(PathOf("a.tst"));
    // Registrations are shared by every picture: extensions may be given with or without the dot
    // and in any case, and the later one wins.
    TPicture::RegisterFileFormat(".TST", "Test graphics", TBitmap::StaticClass());
    TPicture::RegisterFileFormat("tst", "Test graphics, later", TTestGraphic::StaticClass());
    Owned<TPicture> P(New<TPicture>());
    P->LoadFromFile(PathOf("a.tst"));
    EXPECT_TRUE(Is<TTestGraphic>(P->Graphic()));
    // Unregistering a class drops its extensions and brings back the earlier registration of .tst.
    TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
    EXPECT_EQ(TPicture::FileFormatClass("TST"), TBitmap::StaticClass());
    // Unregistering TBitmap drops every extension it had, .bmp included.
    TPicture::UnregisterGraphicClass(TBitmap::StaticClass());
    EXPECT_EQ(TPicture::FileFormatClass("tst"), nullptr);
    EXPECT_EQ(TPicture::FileFormatClass("bmp"), nullptr);
    // Registers bmp again, so later tests that load bitmap files still find it.
    TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass());
    // Only graphic classes may be registered; a pen raises EInvalidGraphic.
    EXPECT_THROW(TPicture::RegisterFileFormat("x", "not a graphic", TPen::StaticClass()), EInvalidGraphic);
}

TEST_F(Pictures, KeepACopyAndSwitchKinds)
{
    Owned<TBitmap> B = NewBitmap(3, 3, clRed);
    Owned<TPicture> P(New<TPicture>());
    // The picture keeps a copy, so resizing B afterwards leaves the picture 3 wide.
    P->SetGraphic(B.get());
    B->SetSize(1, 1);
    EXPECT_EQ(P->Width(), 3);
    // Asking for the icon switches the picture to an empty icon.
    P->Icon();
    EXPECT_TRUE(Is<TIcon>(P->Graphic()));
    EXPECT_TRUE(P->Graphic()->Empty());
    Owned<TPicture> Q(New<TPicture>());
    // Asking for the bitmap switches back; assigning B makes it 1 x 1 before Q copies the picture.
    P->Bitmap()->Assign(B.get());
    Q->Assign(P.get());
    EXPECT_EQ(Q->Width(), 1);
    Owned<TBitmap> Out(New<TBitmap>());
    // A bitmap can be assigned from a picture that holds a bitmap.
    Out->Assign(Q.get());
    EXPECT_EQ(Out->Width(), 1);
}

// A picture of the painting operations for a person to look at: graphics.bmp beside the
// test program.
TEST(Picture, WrittenForAPersonToLookAt)
{
    // 24 bits per pixel, so yellow read back from the file compares exactly.
    Owned<TBitmap> B = NewBitmap(160, 100, clBtnFace, pf24bit);
    TCanvas* C = B->Canvas();
    C->Pen()->SetColor(clNavy);
    C->Brush()->SetColor(clYellow);
    C->Rectangle(4, 4, 44, 44);
    C->Brush()->SetColor(clRed);
    C->Ellipse(50, 4, 90, 44);
    C->Brush()->SetColor(clLime);
    C->RoundRect(96, 4, 156, 44, 12, 12);
    C->Brush()->SetColor(clBlue);
    C->Polygon({{4, 96}, {24, 56}, {44, 96}});
    C->Brush()->SetColor(clBlack);
    C->FrameRect(Rect(50, 52, 90, 92));
    // The dotted focus rectangle sits inside the black frame.
    C->DrawFocusRect(Rect(54, 56, 86, 88));
    C->Font()->SetName("Courier New");
    C->Font()->SetHeight(-13);
    C->Font()->SetColor(clMaroon);
    // A clear brush writes the text without painting its background over the button-face fill.
    C->Brush()->SetStyle(bsClear);
    C->TextOut(96, 56, "Tarn");
    C->Pen()->SetStyle(psDash);
    C->MoveTo(96, 80);
    C->LineTo(156, 80);
    const std::filesystem::path Path = ProgramFolder() / "graphics.bmp";
    // The file is written, then read back, so a picture that cannot be loaded fails here.
    B->SaveToFile(Path.string());
    Owned<TBitmap> Back(New<TBitmap>());
    Back->LoadFromFile(Path.string());
    EXPECT_EQ(Back->Width(), 160);
    // (10, 10) lies inside the yellow rectangle drawn at 4..43.
    EXPECT_EQ(At(Back.get(), 10, 10), clYellow);
}

}  // namespace
