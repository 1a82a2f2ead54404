/*
 * Tests the tree's drawing helpers on real GDI objects: alpha blending and colour washing between
 * device contexts, reading a context's 32-bit pixel memory, drawing, measuring and shortening wide
 * text, trimming a window's frame, and mapping alignments and colours. Pixel checks fill 32-bit
 * bitmaps through their scan lines and read them back the same way after flushing GDI. The text
 * tests share a fixture whose canvas handle, selected font and measured line height are set up
 * together, so drawing and measuring use the same font.
 */
#include "Components/DataTreeview/DataTreeUtils.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {

// A 32-bit bitmap whose pixels all start as one value.
std::unique_ptr<TBitmap, TObjectDeleter> PixelBitmap(int Width, int Height, uint32_t Pixel)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    Bitmap->SetPixelFormat(pf32bit);
    Bitmap->SetSize(Width, Height);
    for (int Y = 0; Y < Height; ++Y) {
        // The cast to 32-bit words only holds because the format was set to pf32bit first; one
        // word is one pixel.
        auto* Row = static_cast<uint32_t*>(Bitmap->ScanLine(Y));
        for (int X = 0; X < Width; ++X)
            Row[X] = Pixel;
    }
    return Bitmap;
}

uint32_t PixelAt(TBitmap* Bitmap, int X, int Y)
{
    // GDI may batch drawing calls, so the flush makes pending drawing reach the pixel memory
    // before it is read.
    GdiFlush();
    return static_cast<const uint32_t*>(Bitmap->ScanLine(Y))[X];
}

TEST(AlphaBlendRect, BlendsBetweenTheBitmapsOfTwoContexts)
{
    auto Source = PixelBitmap(4, 4, 0xC8C8C8C8);
    auto Destination = PixelBitmap(4, 4, 0);
    // A 2 x 1 source rectangle placed at (1,2) covers only destination pixels (1,2) and (2,2); the
    // other checks confirm its neighbours stay 0.
    AlphaBlendRect(Source->Canvas()->Handle(), Destination->Canvas()->Handle(), Rect(0, 0, 2, 1), Point(1, 2),
                   tbmConstantAlpha, 128, 0);
    // At alpha 128 over a zero destination, each source byte of 200 (0xC8) is expected to arrive
    // as 100 (0x64).
    EXPECT_EQ(PixelAt(Destination.get(), 1, 2), 0x64646464u);
    EXPECT_EQ(PixelAt(Destination.get(), 2, 2), 0x64646464u);
    EXPECT_EQ(PixelAt(Destination.get(), 3, 2), 0u);
    EXPECT_EQ(PixelAt(Destination.get(), 1, 1), 0u);
    EXPECT_EQ(PixelAt(Destination.get(), 1, 3), 0u);
}

TEST(AlphaBlendRect, WashesWithTheBiasColour)
{
    auto Destination = PixelBitmap(2, 2, 0xC8C8C8C8);
    HDC DC = Destination->Canvas()->Handle();
    // No source context is passed for a wash. The expectations put the wash on the rectangle's own
    // pixels (0,0) and (0,1), not at the point, and leave (1,0) alone.
    AlphaBlendRect(nullptr, DC, Rect(0, 0, 1, 2), Point(1, 1), tbmColorWash, 128, clRed);
    // Red is washed in, blue and green fade, the alpha byte fades towards 0.
    EXPECT_EQ(PixelAt(Destination.get(), 0, 0), 0x64E36464u);
    EXPECT_EQ(PixelAt(Destination.get(), 0, 1), 0x64E36464u);
    EXPECT_EQ(PixelAt(Destination.get(), 1, 0), 0xC8C8C8C8u);
}

TEST(AlphaBlendRect, EmptyRectangleTouchesNoBitmap)
{
    auto Destination = PixelBitmap(2, 2, 7);
    // A rectangle whose left equals its right has zero width, so nothing may change even at full
    // alpha.
    AlphaBlendRect(nullptr, Destination->Canvas()->Handle(), Rect(1, 0, 1, 2), Point(0, 0), tbmConstantAlpha, 255,
                   0);
    EXPECT_EQ(PixelAt(Destination.get(), 0, 0), 7u);
}

// Any other exception type escapes the catch and fails the test. A call that returns normally is
// recorded as a failure.
void ExpectAssertion(HDC DC, const std::string& Text)
{
    try {
        GetDCBitmapBits(DC);
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Text(), Text);
        EXPECT_EQ(E.Path(), "DataTreeview\\DataTrees");
    }
}

TEST(GetDCBitmapBits, AnswersThePixelMemory)
{
    auto Bitmap = PixelBitmap(3, 2, 0);
    const TBitmapBits Bits = GetDCBitmapBits(Bitmap->Canvas()->Handle());
    EXPECT_EQ(Bits.Width, 3);
    EXPECT_EQ(Bits.Height, 2);  // bottom-up
    // Ties ScanlineAddress's row 0 to the address the bitmap's own ScanLine(0) answers, so both
    // agree on the row order.
    EXPECT_EQ(ScanlineAddress(Bits.Bits, Bits.Width, Bits.Height, 0), Bitmap->ScanLine(0));
}

TEST(GetDCBitmapBits, RefusesOtherDepths)
{
    auto Bitmap = PixelBitmap(3, 2, 0);
    // The bitmap is converted after it was created, so the context now holds a 24-bit bitmap.
    Bitmap->SetPixelFormat(pf24bit);
    ExpectAssertion(Bitmap->Canvas()->Handle(), "Alpha blending error: bitmap must use 32 bpp.");
}

TEST(GetDCBitmapBits, RefusesABitmapWithoutPixelMemory)
{
    // A device-dependent bitmap of the right depth still has no pixel memory to blend.
    HDC DC = CreateCompatibleDC(nullptr);
    HBITMAP Device = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ Old = SelectObject(DC, Device);
    ExpectAssertion(DC, "Alpha blending DC error: no bitmap available.");
    // The old object is selected back before the bitmap is deleted, because a bitmap still
    // selected into a context must not be deleted.
    SelectObject(DC, Old);
    DeleteObject(Device);
    DeleteDC(DC);
}

// A canvas on a white bitmap with a fixed font, to draw and measure text on.
class WideTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        // White with a zero alpha byte; Ink masks the alpha off, so only the colour bytes count.
        Bitmap = PixelBitmap(120, 60, 0x00FFFFFF);
        Bitmap->Canvas()->Font()->SetName("Arial");
        Bitmap->Canvas()->Font()->SetHeight(-12);
        Bitmap->Canvas()->Font()->SetColor(clBlack);
        DC = Bitmap->Canvas()->Handle();
        // Selecting the font into the context makes GetTextMetricsW and Extent measure with the
        // font DrawWideText draws with.
        SelectObject(DC, Bitmap->Canvas()->Font()->Handle());
        // A transparent background leaves the white untouched except where glyphs fall.
        SetBkMode(DC, TRANSPARENT);
        TEXTMETRICW Metrics{};
        GetTextMetricsW(DC, &Metrics);
        LineHeight = Metrics.tmHeight;
    }

    int Extent(const std::wstring& Text)
    {
        SIZE Size{};
        GetTextExtentPoint32W(DC, Text.data(), static_cast<int>(Text.size()), &Size);
        return Size.cx;
    }

    // Whether any pixel of the rows Top..Bottom-1 and columns Left..Right-1 is not white.
    bool Ink(int Left, int Top, int Right, int Bottom)
    {
        for (int Y = Top; Y < Bottom; ++Y)
            for (int X = Left; X < Right; ++X)
                if ((PixelAt(Bitmap.get(), X, Y) & 0xFFFFFF) != 0xFFFFFF)
                    return true;
        return false;
    }

    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap;
    HDC DC = nullptr;
    int LineHeight = 0;
};

TEST_F(WideTextTest, MeasuresOneLinePerBreak)
{
    const std::wstring Text = L"A\r\nBB";
    // The rectangle starts with zero height. Measuring grows Bottom by one line per break and sets
    // Right from the widest line, "BB".
    TRect R = Rect(5, 10, 100, 10);
    DrawWideText(DC, Text.c_str(), static_cast<int>(Text.size()), R, DT_CALCRECT, true);
    EXPECT_EQ(R.Bottom, 10 + 2 * LineHeight);
    EXPECT_EQ(R.Right, 5 + Extent(L"BB"));
}

TEST_F(WideTextTest, SingleLineKeepsTheControlCharacters)
{
    const std::wstring Text = L"A\r\nBB";
    TRect R = Rect(5, 10, 100, 10);
    // With DT_SINGLELINE the CR and LF stay in the line and are measured with it, so the width is
    // that of the whole string.
    DrawWideText(DC, Text.c_str(), static_cast<int>(Text.size()), R, DT_CALCRECT | DT_SINGLELINE, true);
    EXPECT_EQ(R.Bottom, 10 + LineHeight);
    EXPECT_EQ(R.Right, 5 + Extent(Text));
}

TEST_F(WideTextTest, MeasuringWithoutAdjustRightKeepsTheWidth)
{
    const std::wstring Text = L"AB";
    TRect R = Rect(5, 10, 100, 10);
    DrawWideText(DC, Text.c_str(), static_cast<int>(Text.size()), R, DT_CALCRECT, false);
    // Without the adjust-right flag, measuring leaves Right at its given 100.
    EXPECT_EQ(R.Right, 100);
}

TEST_F(WideTextTest, AlignsToTheRightEdge)
{
    const std::wstring Text = L"WW";
    TRect R = Rect(0, 0, 120, 30);
    DrawWideText(DC, Text.c_str(), static_cast<int>(Text.size()), R, DT_RIGHT | DT_SINGLELINE, false);
    const int Width = Extent(Text);
    EXPECT_TRUE(Ink(120 - Width, 0, 120, LineHeight));
    // One pixel is left out at the edge of the text's span before demanding clean white.
    EXPECT_FALSE(Ink(0, 0, 120 - Width - 1, 60));
}

TEST_F(WideTextTest, CentresVertically)
{
    const std::wstring Text = L"WW";
    TRect R = Rect(0, 0, 120, 60);
    DrawWideText(DC, Text.c_str(), static_cast<int>(Text.size()), R, DT_VCENTER | DT_SINGLELINE, false);
    // With a LineHeight of 14, for example, Top is (60 - 14) / 2 = 23.
    const int Top = (60 - LineHeight) / 2;
    EXPECT_TRUE(Ink(0, Top, 120, Top + LineHeight));
    EXPECT_FALSE(Ink(0, 0, 120, Top));
    EXPECT_FALSE(Ink(0, Top + LineHeight, 120, 60));
}

TEST_F(WideTextTest, StopsDrawingAtTheBottom)
{
    const std::wstring Text = L"W\nW\nW";
    // One pixel more than a line lets the second line start inside the rectangle and be drawn; the
    // third starts below it and is not.
    TRect R = Rect(0, 0, 120, LineHeight + 1);
    DrawWideText(DC, Text.c_str(), static_cast<int>(Text.size()), R, DT_LEFT, false);
    EXPECT_TRUE(Ink(0, 0, 120, LineHeight));
    EXPECT_TRUE(Ink(0, LineHeight, 120, 2 * LineHeight));
    EXPECT_FALSE(Ink(0, 2 * LineHeight, 120, 60));
}

TEST_F(WideTextTest, ClipsToTheRectangleUnlessNoClip)
{
    const std::wstring Text = L"WWWWWW";
    TRect R = Rect(0, 0, 10, LineHeight);
    DrawWideText(DC, Text.c_str(), static_cast<int>(Text.size()), R, DT_SINGLELINE, false);
    EXPECT_FALSE(Ink(10, 0, 120, 60));
    // The same text is drawn again over the first drawing; only DT_NOCLIP lets ink reach past
    // column 10.
    DrawWideText(DC, Text.c_str(), static_cast<int>(Text.size()), R, DT_SINGLELINE | DT_NOCLIP, false);
    EXPECT_TRUE(Ink(10, 0, 120, 60));
}

TEST_F(WideTextTest, ShortensToTheFontsWidths)
{
    const std::wstring Text = L"Shorten this caption";
    // The width fits "Shorten..." exactly. With the flag set, the end "...caption" is kept
    // instead, and a width that fits only the ellipsis yields an empty string.
    const int Width = Extent(L"Shorten...");
    EXPECT_EQ(ShortenWideText(DC, Text, Width, false, 0), L"Shorten...");
    EXPECT_EQ(ShortenWideText(DC, Text, Extent(L"...caption"), true, 0), L"...caption");
    EXPECT_EQ(ShortenWideText(DC, Text, Extent(L"..."), false, 0), L"");
}

TEST(InsideWindowFrame, TakesOffTheFrameTheStylesAdd)
{
    // X and Y are the inset the styles should take off each side; WS_THICKFRAME with WS_BORDER
    // expects the dialog frame sizes.
    const struct {
        DWORD Style;
        DWORD ExStyle;
        int X;
        int Y;
    } Cases[] = {
        {0, 0, 0, 0},
        {WS_BORDER, 0, 1, 1},
        {WS_THICKFRAME | WS_BORDER, 0, GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)},
        {WS_BORDER, WS_EX_CLIENTEDGE, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)},
    };
    for (const auto& Case : Cases) {
        // WS_POPUP makes a top-level window that needs no parent, and STATIC is a system class
        // that is always registered.
        HWND Wnd = CreateWindowExA(Case.ExStyle, "STATIC", "", WS_POPUP | Case.Style, 0, 0, 50, 40, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(Wnd, nullptr);
        EXPECT_EQ(InsideWindowFrame(TRect{0, 0, 50, 40}, Wnd), (TRect{Case.X, Case.Y, 50 - Case.X, 40 - Case.Y}))
            << Case.Style << " " << Case.ExStyle;
        // Each case destroys its window so the next starts afresh.
        DestroyWindow(Wnd);
    }
}

TEST(MirroredAlignment, SwapsLeftAndRightAndKeepsTheCentre)
{
    EXPECT_EQ(MirroredAlignment(taLeftJustify), taRightJustify);
    EXPECT_EQ(MirroredAlignment(taRightJustify), taLeftJustify);
    EXPECT_EQ(MirroredAlignment(taCenter), taCenter);
}

TEST(AlignedSpan, PlacesTheWidthAsTheAlignmentSays)
{
    const struct {
        TAlignment Alignment;
        int Width;
        TRect Expected;
    } Cases[] = {
        {taLeftJustify, 30, {10, 2, 40, 20}},  {taRightJustify, 30, {81, 2, 111, 20}},
        {taCenter, 30, {45, 2, 75, 20}},       {taCenter, 31, {45, 2, 76, 20}},
        {taLeftJustify, 0, {10, 2, 10, 20}},   {taRightJustify, 120, {-9, 2, 111, 20}},
    };
    for (const auto& Case : Cases) {
        // The span is 101 wide. Right-justified 30 gives Left 111 - 30 = 81. Centred 30 gives 10 +
        // (101 - 30) / 2 = 45, rounding down, and 31 also starts at 45. A width of 120 spills left
        // to -9. Top and Bottom never change.
        const TRect R = AlignedSpan(TRect{10, 2, 111, 20}, Case.Width, Case.Alignment);
        EXPECT_EQ(R, Case.Expected) << static_cast<int>(Case.Alignment) << " " << Case.Width;
    }
}

TEST(ColorToImageListColor, MapsTheSpecialColours)
{
    // The special colours map to fixed values, red maps with its low byte set, and a system colour
    // such as clWindow is resolved through ColorToRGB.
    EXPECT_EQ(ColorToImageListColor(clNone), 0xFFFFFFFFu);
    EXPECT_EQ(ColorToImageListColor(clDefault), 0xFF000000u);
    EXPECT_EQ(ColorToImageListColor(clRed), 0x000000FFu);
    EXPECT_EQ(ColorToImageListColor(clWindow), static_cast<uint32_t>(ColorToRGB(clWindow)));
}

}
