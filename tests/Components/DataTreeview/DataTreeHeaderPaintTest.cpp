/*
 * Checks how a data tree's header lays out and paints its buttons. The fixture shows the header
 * and adds two columns. PaintStrip renders the header strip into a bitmap through the columns'
 * PaintHeader, and the tests then find coloured ink in that bitmap to see where captions, glyphs
 * and sort arrows landed. The layout tests call ComputeHeaderLayout directly, with the header font
 * selected into the tree's DC, so their widths match TextWidth. Pressed and hover states are set
 * with AdjustDownColumn and AdjustHoverColumn before painting. The owner-draw tests hook the
 * tree's header events and record which columns reach them.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Components/DataTreeview/PaintFixture.h"

namespace {

// A visible header over a 300-pixel tree without a border: columns Name (100) and Kind (80).
class HeaderPaintTest : public PaintTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that Tree exists before its header is configured.
        PaintTest::SetUp();
        Header = Tree->Header();
        // hoVisible is added to the existing option set rather than replacing it, so the header's
        // other options are kept.
        Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
        Name = AddColumn(L"Name", 100);
        Kind = AddColumn(L"Kind", 80);
    }

    // The bitmap is sized to the strip's right and bottom edges, so strip coordinates can be used
    // directly as pixel coordinates. The tree's OffsetX is passed through as the horizontal scroll
    // of the painted buttons.
    TBitmapPtr PaintStrip()
    {
        const TRect Strip = Tree->HeaderRect();
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf32bit);
        Picture->SetSize(Strip.Right, Strip.Bottom);
        Header->Columns()->PaintHeader(Picture->Canvas()->Handle(), Strip, Tree->OffsetX(), 0);
        return Picture;
    }

    // The bounds of the pixels of Color between Left and Right inside the buttons' edges
    // (rows 2 to 14); empty (Right 0) when there is none.
    TRect InkBounds(TBitmap* Picture, int Left, int Right, TColor Color)
    {
        // The rectangle starts inverted, so the first matching pixel sets all four edges. When
        // nothing matches, Right stays 0, and the tests use that as "no ink found".
        TRect Ink{Right, Picture->Height(), 0, 0};
        for (int Y = 2; Y < 15; ++Y)
            for (int X = Left; X < Right; ++X)
                if (PixelAt(Picture, X, Y) == ColorToRGB(Color)) {
                    Ink.Left = std::min(Ink.Left, X);
                    Ink.Top = std::min(Ink.Top, Y);
                    // Right and Bottom are exclusive, one past the last matching pixel.
                    Ink.Right = std::max(Ink.Right, X + 1);
                    Ink.Bottom = std::max(Ink.Bottom, Y + 1);
                }
        return Ink;
    }

    // Measures Text in the header font on a 1x1 scratch bitmap. The font handle is also selected
    // into the DC directly before GetTextExtentPoint32W, as the layout tests do, and only the
    // width is returned.
    int TextWidth(const std::wstring& Text)
    {
        TBitmapPtr Scratch(New<TBitmap>());
        Scratch->SetSize(1, 1);
        Scratch->Canvas()->Font()->Assign(Header->Font());
        HDC DC = Scratch->Canvas()->Handle();
        SelectObject(DC, Header->Font()->Handle());
        SIZE Size{};
        GetTextExtentPoint32W(DC, Text.c_str(), static_cast<int>(Text.size()), &Size);
        return Size.cx;
    }

    TDTHeader* Header = nullptr;
    TDataTreeColumn* Name = nullptr;
    TDataTreeColumn* Kind = nullptr;
};

TEST_F(HeaderPaintTest, LayoutPlacesCaptionGlyphAndSortGlyphByAlignment)
{
    TImageListPtr Images = MakeImages();
    Header->SetImages(Images.get());
    // ComputeHeaderLayout's text bounds are expected to be two pixels wider than the measured
    // caption, so W includes those 2.
    const int W = TextWidth(L"Name") + 2;
    // The button 0..99 less its 2-pixel edge: 96 x 13 pixels from (2, 2). Margin and
    // spacing are 4; the glyphs are 16 pixels square.
    const struct {
        const char* What;
        TAlignment Alignment;
        TBiDiMode BiDi;
        bool Glyph;
        bool Sort;
        int TextLeft;
        int GlyphLeft;
        int SortLeft;
    } Cases[] = {
        {"left", taLeftJustify, bdLeftToRight, false, false, 6, 0, 0},
        {"right", taRightJustify, bdLeftToRight, false, false, 2 + 92 - W, 0, 0},
        {"centred", taCenter, bdLeftToRight, false, false, 2 + (96 - 4 - W) / 2, 0, 0},
        {"left with sort glyph", taLeftJustify, bdLeftToRight, false, true, 6, 0, 2 + 4 + W + 4},
        {"right with sort glyph", taRightJustify, bdLeftToRight, false, true, 2 + 72 - W, 0, 78},
        {"left with glyph", taLeftJustify, bdLeftToRight, true, false, 26, 6, 0},
        {"right to left with sort glyph", taLeftJustify, bdRightToLeft, false, true, 2 + 92 - W, 0,
         2 + 92 - W - 4 - 16},
    };
    // Selects the header font into the tree's DC so that ComputeHeaderLayout measures "Name" the
    // same way TextWidth did.
    HDC DC = Tree->Canvas()->Handle();
    SelectObject(DC, Header->Font()->Handle());
    // Every case sets both alignment and BiDi mode on the same column, so nothing from the
    // previous case leaks into the next.
    for (const auto& Case : Cases) {
        Name->SetAlignment(Case.Alignment);
        Name->SetBiDiMode(Case.BiDi);
        // Right alignment places the text's right edge at 98 - 4 = 94, which gives 2 + 92 - W.
        // With a sort glyph, the glyph sits at 98 - 4 - 16 = 78 and the text ends 4 pixels before
        // it, at 74. In right-to-left mode a left-justified caption is placed on the right, and
        // the sort glyph sits 4 + 16 pixels before the text.
        const TDTHeaderLayout Layout = Name->ComputeHeaderLayout(DC, TRect{2, 2, 98, 15}, Case.Glyph, Case.Sort);
        EXPECT_EQ(Layout.TextBounds.Left, Case.TextLeft) << Case.What;
        EXPECT_EQ(Layout.TextBounds.Width(), W) << Case.What;
        if (Case.Glyph) {
            // The glyph's top is 2 + (13 - 16) / 2. Integer division truncates -3/2 to -1, so the
            // top is 1 and the 16-pixel glyph overhangs the 13-pixel area by one row.
            EXPECT_EQ(Layout.GlyphPos, (TPoint{Case.GlyphLeft, 2 + (13 - 16) / 2})) << Case.What;
        }
        if (Case.Sort) {
            EXPECT_EQ(Layout.SortGlyphPos, (TPoint{Case.SortLeft, 2 + (13 - 16) / 2})) << Case.What;
        }
    }
}

TEST_F(HeaderPaintTest, LayoutKeepsANarrowButtonsSortGlyphAndCutsTheCaption)
{
    Name->SetText(L"Name and more");
    HDC DC = Tree->Canvas()->Handle();
    SelectObject(DC, Header->Font()->Handle());
    // A 40-pixel button: 36 pixels inside, the sort glyph pushed back to 36 - 4 - 16.
    const TDTHeaderLayout Narrow = Name->ComputeHeaderLayout(DC, TRect{2, 2, 38, 15}, false, true);
    // Inside 2..38 the sort glyph sits at 38 - 4 - 16 = 18. The caption keeps its left margin at 6
    // and is cut to end 4 pixels before the glyph, at 14.
    EXPECT_EQ(Narrow.SortGlyphPos.X, 2 + 16);
    EXPECT_EQ(Narrow.TextBounds.Left, 6);
    EXPECT_EQ(Narrow.TextBounds.Right, 2 + 12);
    // Only a sort glyph: centred.
    Name->SetText(std::wstring());
    const TDTHeaderLayout SortOnly = Name->ComputeHeaderLayout(DC, TRect{2, 2, 98, 15}, false, true);
    // With no caption, the glyph is centred in the 96-pixel area: 2 + (96 - 16) / 2 = 42.
    EXPECT_EQ(SortOnly.SortGlyphPos.X, 2 + 40);
}

TEST_F(HeaderPaintTest, CaptionsStandAfterTheMarginAndMoveWhenPressed)
{
    const TColor Ink = Header->Font()->Color();
    const int W = TextWidth(L"Name");
    TBitmapPtr Normal = PaintStrip();
    const TRect Caption = InkBounds(Normal.get(), 3, 97, Ink);
    // The first ink may fall on pixel 6 or one pixel later, depending on how the first letter
    // starts within its cell.
    EXPECT_GE(Caption.Left, 6);
    EXPECT_LE(Caption.Left, 7);
    EXPECT_LE(Caption.Right, 6 + W + 1);
    // Pixel (50, 8) lies right of the caption, so it shows the plain button face.
    EXPECT_EQ(PixelAt(Normal.get(), 50, 8), ColorToRGB(clBtnFace));

    // Presses the button under (10, -8). The assert confirms that column 0 became the down column
    // before the pressed strip is painted.
    Header->Columns()->AdjustDownColumn(TPoint{10, -8});
    ASSERT_EQ(Header->Columns()->DownIndex(), 0);
    TBitmapPtr Pressed = PaintStrip();
    const TRect Moved = InkBounds(Pressed.get(), 3, 97, Ink);
    // A pressed button shifts its caption one pixel right and one pixel down.
    EXPECT_EQ(Moved.Left, Caption.Left + 1);
    EXPECT_EQ(Moved.Top, Caption.Top + 1);
}

TEST_F(HeaderPaintTest, AGlyphGivesWayToTheSortGlyphAndBothMoveWhenPressed)
{
    TImageListPtr Images = MakeImages();
    Header->SetImages(Images.get());
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoShowImages, hoShowSortGlyphs});
    Header->SetSortColumn(0);
    Name->SetImageIndex(1);

    // 30 pixels leave no room for both: the sort glyph is kept.
    Name->SetWidth(30);
    TBitmapPtr Narrow = PaintStrip();
    // At width 30, no pixel of the image glyph appears anywhere in the button, but shadow ink from
    // the sort arrow does.
    EXPECT_EQ(InkBounds(Narrow.get(), 0, 30, NormalImageColor).Right, 0);
    EXPECT_GT(InkBounds(Narrow.get(), 3, 27, clBtnShadow).Right, 0);

    Name->SetWidth(100);
    TBitmapPtr Normal = PaintStrip();
    const TRect Glyph = InkBounds(Normal.get(), 3, 97, NormalImageColor);
    // The search for the sort arrow starts at 30 to skip the image glyph near the left margin. It
    // stops at 96 to stay clear of the button's right edge, which is also drawn in shadow colour.
    const TRect Sort = InkBounds(Normal.get(), 30, 96, clBtnShadow);
    ASSERT_LT(Glyph.Left, Glyph.Right);
    ASSERT_LT(Sort.Left, Sort.Right);
    Header->Columns()->AdjustDownColumn(TPoint{10, -8});
    ASSERT_EQ(Header->Columns()->DownIndex(), 0);
    TBitmapPtr Pressed = PaintStrip();
    const TRect MovedGlyph = InkBounds(Pressed.get(), 3, 97, NormalImageColor);
    const TRect MovedSort = InkBounds(Pressed.get(), 30, 96, clBtnShadow);
    // Both the image glyph and the sort arrow move by the same one-pixel offset as a pressed
    // caption.
    EXPECT_EQ((TPoint{MovedGlyph.Left, MovedGlyph.Top}), (TPoint{Glyph.Left + 1, Glyph.Top + 1}));
    EXPECT_EQ((TPoint{MovedSort.Left, MovedSort.Top}), (TPoint{Sort.Left + 1, Sort.Top + 1}));
}

TEST_F(HeaderPaintTest, DisabledCaptionsAreEmbossedAndIgnoreHotTracking)
{
    Name->SetOptions(Name->Options() - TDTColumnOptions{coEnabled});
    Tree->Colors()->SetHeaderHotColor(clRed);
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoHotTrack});
    // Hot tracking is on and column 0 is hovered with a red hot colour, so a disabled column would
    // show red if it ignored its disabled state.
    Header->Columns()->AdjustHoverColumn(TPoint{10, -8});
    TBitmapPtr Picture = PaintStrip();
    const TRect Shadow = InkBounds(Picture.get(), 3, 97, clBtnShadow);
    const TRect Light = InkBounds(Picture.get(), 3, 97, clBtnHighlight);
    ASSERT_LT(Shadow.Left, Shadow.Right);
    // The emboss draws the caption once in highlight and once in shadow, offset by a pixel, so the
    // light ink ends one column further right.
    EXPECT_EQ(Light.Right, Shadow.Right + 1);
    EXPECT_EQ(InkBounds(Picture.get(), 0, 100, clRed).Right, 0);
}

TEST_F(HeaderPaintTest, TheSortColumnShowsItsArrow)
{
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoShowSortGlyphs});
    Header->SetSortColumn(0);
    const int W = TextWidth(L"Name") + 2;
    TBitmapPtr Picture = PaintStrip();
    // The ascending arrow points up: its widest row is the lowest.
    const int SortLeft = 2 + 4 + W + 4;
    const TRect Arrow = InkBounds(Picture.get(), SortLeft, SortLeft + 16, clBtnShadow);
    // Within the 16-pixel glyph cell, the arrow's ink spans columns 3 through 11, nine pixels
    // wide.
    EXPECT_EQ(Arrow.Left, SortLeft + 3);
    EXPECT_EQ(Arrow.Right, SortLeft + 12);
}

TEST_F(HeaderPaintTest, PlainOwnerDrawPaintsOnlyOwnerDrawnColumns)
{
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoOwnerDraw});
    // hoOwnerDraw is on for the header, but only Kind has the owner-draw style, so only Kind is
    // handed to OnHeaderDraw.
    Kind->SetStyle(nsOwnerDraw);
    std::vector<TDataTreeColumn*> Drawn;
    Tree->OnHeaderDraw = [&](TDTHeader*, TCanvas* Canvas, TDataTreeColumn* Column, const TRect& R, bool, bool,
                             TDTDropMarkMode) {
        Drawn.push_back(Column);
        Canvas->Brush()->SetColor(clAqua);
        Canvas->FillRect(R);
    };
    TBitmapPtr Picture = PaintStrip();
    EXPECT_EQ(Drawn, std::vector<TDataTreeColumn*>{Kind});
    // x = 140 lies inside Kind's button (100..179), which the handler filled.
    EXPECT_EQ(PixelAt(Picture.get(), 140, 8), clAqua);
    // Name's caption is still painted by the library.
    EXPECT_GT(InkBounds(Picture.get(), 3, 97, Header->Font()->Color()).Right, 0);
}

TEST_F(HeaderPaintTest, AdvancedOwnerDrawPaintsTheAskedPartsOfEveryButton)
{
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoOwnerDraw});
    Tree->OnHeaderDrawQueryElements = [](TDTHeader*, THeaderPaintInfo& PaintInfo, THeaderPaintElements& Elements) {
        // Only calls that carry a column are asked for the text element. For other calls, Elements
        // is left as passed.
        if (PaintInfo.Column)
            Elements = THeaderPaintElements{hpeText};
    };
    std::vector<std::pair<TDataTreeColumn*, THeaderPaintElements>> Calls;
    Tree->OnAdvancedHeaderDraw = [&](TDTHeader*, THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements) {
        Calls.emplace_back(PaintInfo.Column, Elements);
        // The text rectangle starts one margin (4 pixels) inside the paint rectangle.
        EXPECT_EQ(PaintInfo.TextRectangle.Left, PaintInfo.PaintRectangle.Left + 4);
    };
    TBitmapPtr Picture = PaintStrip();
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0], std::make_pair(Name, THeaderPaintElements{hpeText}));
    EXPECT_EQ(Calls[1], std::make_pair(Kind, THeaderPaintElements{hpeText}));
    // The library still paints the buttons, but no caption.
    EXPECT_EQ(PixelAt(Picture.get(), 50, 8), ColorToRGB(clBtnFace));
    EXPECT_EQ(InkBounds(Picture.get(), 3, 97, Header->Font()->Color()).Right, 0);
    // The ranges 3..97 and 103..177 are the inner parts of the two buttons, excluding their
    // 2-pixel edges and a pixel more. No caption ink appears in either.
    EXPECT_EQ(InkBounds(Picture.get(), 103, 177, Header->Font()->Color()).Right, 0);
}

TEST_F(HeaderPaintTest, XPButtonsAreDrawnInTheirOwnColours)
{
    Header->SetStyle(hsXPStyle);
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoHotTrack});
    TBitmapPtr Normal = PaintStrip();
    // The expected colours are fixed RGB values, not system colours passed through ColorToRGB.
    // Rows 3, 14 and 16 sample different bands of the XP-style button.
    EXPECT_EQ(PixelAt(Normal.get(), 80, 3), TColor(RGB(235, 234, 219)));
    EXPECT_EQ(PixelAt(Normal.get(), 80, 16), TColor(RGB(203, 199, 184)));
    EXPECT_EQ(PixelAt(Normal.get(), 80, 14), TColor(RGB(224, 222, 207)));

    // Hovering column 0 with hoHotTrack on changes both the upper band and the pixel at (50, 14).
    Header->Columns()->AdjustHoverColumn(TPoint{10, -8});
    TBitmapPtr Hot = PaintStrip();
    EXPECT_EQ(PixelAt(Hot.get(), 80, 3), TColor(RGB(250, 248, 243)));
    EXPECT_EQ(PixelAt(Hot.get(), 50, 14), TColor(0x3CB4F8));
}

TEST_F(HeaderPaintTest, ACaptionWiderThanItsButtonIsCutToFit)
{
    Kind->SetText(L"A caption far wider than the button");
    TBitmapPtr Picture = PaintStrip();
    const TRect Caption = InkBounds(Picture.get(), 103, 177, Header->Font()->Color());
    ASSERT_LT(Caption.Left, Caption.Right);
    // Kind spans 100..179. Its caption must end before 100 + 80 - 2 - 4 = 174, the button's right
    // edge less the 2-pixel border and the 4-pixel margin.
    EXPECT_LE(Caption.Right, 100 + 80 - 2 - 4);
}

TEST_F(HeaderPaintTest, OnlyTheButtonsThatMeetThePaintedPartAreDrawn)
{
    // Address is the third column and occupies 180..259.
    AddColumn(L"Address", 80);
    std::vector<TDataTreeColumn*> Drawn;
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoOwnerDraw});
    // All three columns are owner-drawn, so every button that gets painted reaches the handler and
    // is recorded.
    for (int I = 0; I < 3; ++I)
        Header->Columns()->Items(I)->SetStyle(nsOwnerDraw);
    Tree->OnHeaderDraw = [&](TDTHeader*, TCanvas*, TDataTreeColumn* Column, const TRect&, bool, bool,
                             TDTDropMarkMode) { Drawn.push_back(Column); };
    const TRect Strip = Tree->HeaderRect();
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf32bit);
    Picture->SetSize(Strip.Right, Strip.Bottom);
    HDC DC = Picture->Canvas()->Handle();
    // A part ending inside the second button: the third starts beyond it.
    Header->Columns()->PaintHeader(DC, TRect{Strip.Left, Strip.Top, 150, Strip.Bottom}, 0, 0);
    EXPECT_EQ(Drawn, (std::vector<TDataTreeColumn*>{Name, Kind}));
    // Scrolled by 110 pixels: the first button lies left of the strip.
    Drawn.clear();
    // An offset of -110 moves Name to -110..-11, entirely left of the strip. Kind (-10..69) and
    // Address (70..149) are drawn.
    Header->Columns()->PaintHeader(DC, Strip, -110, 0);
    EXPECT_EQ(Drawn, (std::vector<TDataTreeColumn*>{Kind, Header->Columns()->Items(2)}));
}

}
