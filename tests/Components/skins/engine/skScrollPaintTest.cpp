/*
 * Tests how skinned scroll bars are painted. Each test builds a `TScrolledProbe` window, sets its
 * scroll info and resets the global `ScrollTracking`. It then paints a bar, both bars or one glyph
 * into a bitmap and reads single pixels at places worked out from the bar's own layout. Those
 * pixels are compared with the skin sections' Normal or Hot colours, or with blends of them.
 * `ScrollTracking` is reset before painting, and again after the tests that set it, so no hover or
 * mouse-window state carries from one case into the next.
 */
#include "Components/skins/engine/skScrollPaint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/skScrollBars.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::Info;
using subclasstest::ScrollSection;
using subclasstest::TScrolledProbe;
using subclasstest::TScrollSkin;

namespace {
using TBmp = std::unique_ptr<TBitmap, TObjectDeleter>;

// Where a bar's parts lie along it, from its own geometry.
struct TBarLayout {
    // Extent of the bar along its axis: its width when horizontal, its height when vertical.
    int Length;
    // Length of one arrow button along the bar, as `GetScrollBarMetric` reports it.
    int Arrow;
    // Thumb start and size come from `CalcThumb` over a rect at the origin, so they are in the
    // same coordinates as the bitmap `PaintedBar` returns.
    int ThumbStart;
    int ThumbSize;
};

// Measured again after any change to the bar, since both the arrow metric and the thumb depend on
// the bar's current fields.
TBarLayout LayoutOf(TskScrollBar* Bar, const TRect& R)
{
    TBarLayout L{};
    L.Length = Bar->BarKind == SB_HORZ ? R.Width() : R.Height();
    L.Arrow = GetScrollBarMetric(Bar, 0, true);
    CalcThumb(Bar, Rect(0, 0, R.Width(), R.Height()), L.ThumbSize, L.ThumbStart);
    return L;
}

// The bar painted alone into a bitmap of its size.
TBmp PaintedBar(TScrolledProbe& Fixture, int Kind, int PressedPart)
{
    // Only the size of the on-screen rect is used; the bar is painted at the bitmap's origin.
    const TRect Screen = Fixture.BarRect(Kind);
    TBmp Bmp(CreateBmp24(Screen.Width(), Screen.Height()));
    // `PressedPart` is the only state passed in; hover and mouse-window looks come from the global
    // `ScrollTracking` set beforehand.
    PaintScrollBar(Fixture.Scroll->Bar(Kind), Fixture.Probe->Handle, Bmp->Canvas()->Handle(),
                   Rect(0, 0, Screen.Width(), Screen.Height()), PressedPart);
    return Bmp;
}

// Samples on the centre line across the bar, so `Along` is a coordinate along the bar's axis for
// either kind.
TColor PixelAlong(TBitmap* Bmp, int Kind, int Along)
{
    return Kind == SB_HORZ ? Bmp->Canvas()->Pixels(Along, Bmp->Height() / 2)
                           : Bmp->Canvas()->Pixels(Bmp->Width() / 2, Along);
}

// Mixes each of the three low bytes separately and rounds to nearest, e.g. red 80 kept at 0.6 with
// red 200 added gives 48 + 80 = 128; the top byte of the result stays zero.
TColor Blend(TColor Kept, TColor Added, double KeptShare)
{
    auto Channel = [&](int Shift) {
        const int A = (Kept >> Shift) & 0xFF;
        const int B = (Added >> Shift) & 0xFF;
        return static_cast<TColor>(std::nearbyint(KeptShare * A + (1 - KeptShare) * B)) << Shift;
    };
    return Channel(0) | Channel(8) | Channel(16);
}

// Equal within one step per channel: the blends round their own way.
bool Near(TColor A, TColor B)
{
    // Allows a difference of at most one per channel: 128 against 129 passes, 127 against 129
    // fails.
    for (int Shift : {0, 8, 16})
        if (std::abs(static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF)) > 1)
            return false;
    return true;
}

void ResetTracking()
{
    // Assigns a default-constructed tracking record, clearing mouse window, hover bar and hover
    // part together.
    ScrollTracking = TskScrollTracking();
}
}

TEST(ScrollBarPainting, ABarIsComposedOfArrowsTracksAndThumbInTheirStates)
{
    struct TCase {
        const char* Name;
        int Pressed;
        int HoverPart;     // with the pointer over this bar of the window
        bool InMouseWnd;   // hot and pressed looks show only there
        bool HotBefore, HotTrack1, HotThumb, HotTrack2, HotAfter;
    };
    // Only the pressed arrows and tracks light up; a pressed thumb stays normal; hover lights the
    // part under the pointer; and with the pointer in another window neither pressed nor hover
    // looks show.
    const TCase Cases[] = {
        {"plain", sbpNone, sbpNone, true, false, false, false, false, false},
        {"first arrow pressed", sbpLineUp, sbpNone, true, true, false, false, false, false},
        {"second arrow pressed", sbpLineDown, sbpNone, true, false, false, false, false, true},
        {"track before the thumb pressed", sbpPageUp, sbpNone, true, false, true, false, false, false},
        {"track after the thumb pressed", sbpPageDown, sbpNone, true, false, false, false, true, false},
        {"thumb never drawn pressed here", sbpThumb, sbpNone, true, false, false, false, false, false},
        {"pointer over the first arrow", sbpNone, sbpLineUp, true, true, false, false, false, false},
        {"pointer over the thumb", sbpNone, sbpThumb, true, false, false, true, false, false},
        {"another window has the pointer", sbpLineUp, sbpLineDown, false, false, false, false, false, false},
    };
    for (int Kind : {SB_HORZ, SB_VERT}) {
        const bool Horz = Kind == SB_HORZ;
        const auto Before = ScrollSection(Horz ? "SCROLLBTNLEFT" : "SCROLLBTNTOP");
        const auto After = ScrollSection(Horz ? "SCROLLBTNRIGHT" : "SCROLLBTNBOTTOM");
        const auto Track1 = ScrollSection(Horz ? "SCROLLBAR1H" : "SCROLLBAR1V");
        const auto Track2 = ScrollSection(Horz ? "SCROLLBAR2H" : "SCROLLBAR2V");
        const auto Thumb = ScrollSection(Horz ? "SCROLLSLIDERH" : "SCROLLSLIDERV");
        for (const TCase& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (Horz ? ", horizontal" : ", vertical"));
            TScrolledProbe Fixture;
            // The same scroll info is used for every case, so the layout and thumb position stay
            // the same across the cases and only the looks change.
            SCROLLINFO SI = Info(0, 99, 10, 50);
            SetScrollInfo(Fixture.Probe->Handle, Kind, &SI, FALSE);
            ResetTracking();
            // Pointing `MouseWnd` at the form instead of the probe is what switches off every hot
            // and pressed look in the last case.
            ScrollTracking.MouseWnd = Case.InMouseWnd ? Fixture.Probe->Handle : Fixture.Form->Handle();
            // -1 marks no bar as hovered; otherwise the hover belongs to the bar being painted.
            ScrollTracking.HoverBar = Case.HoverPart == sbpNone ? -1 : Kind;
            ScrollTracking.HoverPart = Case.HoverPart;
            TBmp Bmp = PaintedBar(Fixture, Kind, Case.Pressed);
            const TBarLayout L = LayoutOf(Fixture.Scroll->Bar(Kind), Fixture.BarRect(Kind));
            auto Look = [](const subclasstest::TScrollSectionColor& Section, bool Hot) {
                return Hot ? Section.Hot : Section.Normal;
            };
            EXPECT_EQ(PixelAlong(Bmp.get(), Kind, L.Arrow / 2), Look(Before, Case.HotBefore));
            // `Arrow + 1` lies just inside the first track, and `Length - Arrow - 1` is the last
            // pixel of the second track before the far arrow.
            EXPECT_EQ(PixelAlong(Bmp.get(), Kind, L.Arrow + 1), Look(Track1, Case.HotTrack1));
            EXPECT_EQ(PixelAlong(Bmp.get(), Kind, L.ThumbStart + L.ThumbSize / 2), Look(Thumb, Case.HotThumb));
            EXPECT_EQ(PixelAlong(Bmp.get(), Kind, L.Length - L.Arrow - 1), Look(Track2, Case.HotTrack2));
            EXPECT_EQ(PixelAlong(Bmp.get(), Kind, L.Length - 1 - L.Arrow / 2), Look(After, Case.HotAfter));
        }
    }
    ResetTracking();
}

// A thumb whose check length (the least thumb, or the page's share of the track) is longer
// than the track is left out; without a page a horizontal thumb is left out too, while a
// vertical one goes by its own length.
TEST(ScrollBarPainting, TheThumbIsDrawnOnlyWhenItsCheckLengthFitsTheTrack)
{
    struct TCase {
        const char* Name;
        SCROLLINFO SI;
        int MinThumb;
        bool PlusTrack;  // MinThumb is added to the track length
        bool HorzDrawn, VertDrawn;
    } Cases[] = {
        {"a page of a hundred", Info(0, 99, 10, 40), 10, false, true, true},
        {"a range from 50", Info(50, 149, 10, 90), 10, false, true, true},
        {"minimum the whole track", Info(0, 99, 10, 0), 0, true, true, true},
        {"minimum past the track", Info(0, 99, 10, 0), 1, true, false, false},
        {"no page and no minimum", Info(0, 99, 0, 0), 0, false, false, true},
    };
    for (int Kind : {SB_HORZ, SB_VERT}) {
        const auto Thumb = ScrollSection(Kind == SB_HORZ ? "SCROLLSLIDERH" : "SCROLLSLIDERV");
        for (const TCase& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (Kind == SB_HORZ ? ", horizontal" : ", vertical"));
            TScrolledProbe Fixture;
            ResetTracking();
            SCROLLINFO SI = Case.SI;
            SetScrollInfo(Fixture.Probe->Handle, Kind, &SI, FALSE);
            TskScrollBar* Bar = Fixture.Scroll->Bar(Kind);
            // The bar's own record is set to the same info, so the layout and the paint below see
            // what this case chose.
            Bar->ScrollInfo = SI;
            const TBarLayout Before = LayoutOf(Bar, Fixture.BarRect(Kind));
            // Track length between the two arrows, e.g. a 200-pixel bar with 17-pixel arrows gives
            // 166.
            const int W = Before.Length - 2 * Before.Arrow;
            // With `PlusTrack` the least thumb is the track length plus `MinThumb`: with
            // `MinThumb` 0 it just fits, with 1 it is one pixel too long and is left out.
            Bar->MinThumbSize = Case.MinThumb + (Case.PlusTrack ? W : 0);
            TBmp Bmp = PaintedBar(Fixture, Kind, sbpNone);
            const TBarLayout L = LayoutOf(Bar, Fixture.BarRect(Kind));
            // The thumb size is clipped to the track before taking its middle, so a thumb longer
            // than the track is still sampled inside the bar.
            const bool Drawn = PixelAlong(Bmp.get(), Kind, L.ThumbStart + std::min(L.ThumbSize, W) / 2) == Thumb.Normal;
            EXPECT_EQ(Drawn, Kind == SB_HORZ ? Case.HorzDrawn : Case.VertDrawn)
                << "thumb " << L.ThumbStart << "+" << L.ThumbSize << " track " << W;
        }
    }
    ResetTracking();
}

TEST(ScrollBarPainting, TheTracksMeetAtTheMiddleOfTheThumb)
{
    TScrolledProbe Fixture;
    ResetTracking();
    // The fixture's own scroll info is kept, so the thumb sits at the start of its range.
    TBmp Bmp = PaintedBar(Fixture, SB_VERT, sbpNone);
    const TBarLayout L = LayoutOf(Fixture.Scroll->VertBar.get(), Fixture.BarRect(SB_VERT));
    // Position 0: the thumb sits right after the arrow and covers the first track.
    EXPECT_EQ(L.ThumbStart, L.Arrow);
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_VERT, L.ThumbStart + L.ThumbSize - 1), ScrollSection("SCROLLSLIDERV").Normal);
    // With no first track visible, the pixel just past the thumb's last one already shows the
    // second track's colour.
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_VERT, L.ThumbStart + L.ThumbSize), ScrollSection("SCROLLBAR2V").Normal);
}

TEST(ScrollBarPainting, AnInactiveBarIsBlendedWithItsBackground)
{
    struct TCase {
        const char* Name;
        int Kind;
        bool BitmapBackground;
    };
    const TCase Cases[] = {
        {"horizontal over a colour", SB_HORZ, false},
        {"vertical over a colour", SB_VERT, false},
        {"horizontal over a bitmap", SB_HORZ, true},
        {"vertical over a bitmap", SB_VERT, true},
    };
    const TColor Under = RGB(0, 40, 250);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TScrolledProbe Fixture;
        ResetTracking();
        // This bitmap is filled with `Under`; it is used as the probe's background only in the
        // bitmap cases.
        TBmp Background(CreateBmp24(400, 300));
        FillDC(Background->Canvas()->Handle(), Rect(0, 0, 400, 300), Under);
        if (Case.BitmapBackground)
            Fixture.Probe->Background = Background.get();
        // A page that holds the whole range leaves nothing to scroll: the bar stays, disabled.
        SCROLLINFO Whole = Info(0, 9, 10, 0);
        // `SIF_DISABLENOSCROLL` keeps the bar shown but disabled when nothing needs scrolling,
        // which is the inactive state under test.
        Whole.fMask |= SIF_DISABLENOSCROLL;
        SetScrollInfo(Fixture.Probe->Handle, Case.Kind, &Whole, FALSE);
        // The blends expected below assume an inactive bar, so a case stops here if the bar still
        // counts as active.
        ASSERT_FALSE(IsScrollBarActive(Fixture.Scroll->Bar(Case.Kind)));
        TBmp Bmp = PaintedBar(Fixture, Case.Kind, sbpNone);
        const TBarLayout L = LayoutOf(Fixture.Scroll->Bar(Case.Kind), Fixture.BarRect(Case.Kind));
        const bool Horz = Case.Kind == SB_HORZ;
        const TColor Arrow = ScrollSection(Horz ? "SCROLLBTNLEFT" : "SCROLLBTNTOP").Normal;
        const TColor Track = ScrollSection(Horz ? "SCROLLBAR2H" : "SCROLLBAR2V").Normal;
        // Over a colour the bar keeps 60 per cent and takes 40 of the window's colour (a
        // vertical bar: of its first track's colour); over a bitmap the bitmap keeps 60.
        TColor Colour = Horz ? TScrollSkin::EditColor : ScrollSection("SCROLLBAR1V").Normal;
        // The bar's own share of the blend: 0.6 over a colour, 0.4 over a bitmap, where the bitmap
        // keeps 0.6.
        const double BarShare = Case.BitmapBackground ? 0.4 : 0.6;
        if (Case.BitmapBackground)
            Colour = Under;
        const TColor GotArrow = PixelAlong(Bmp.get(), Case.Kind, L.Arrow / 2);
        // The middle of the thumb's place is read as track, since an inactive bar shows no thumb
        // there.
        const TColor GotTrack = PixelAlong(Bmp.get(), Case.Kind, L.ThumbStart + L.ThumbSize / 2);
        // Vertical over a colour: arrow (80, 30, 30) kept at 0.6 with track (200, 100, 10) gives
        // (128, 58, 22), within one of the mask result (128, 58, 21).
        EXPECT_TRUE(Near(GotArrow, Blend(Arrow, Colour, BarShare))) << std::hex << GotArrow;
        EXPECT_TRUE(Near(GotTrack, Blend(Track, Colour, BarShare))) << std::hex << GotTrack << ": no thumb";
    }
}

TEST(ScrollBarPainting, AnInactiveBarTakesItsColourThroughAnEvenMaskOfLevelSixty)
{
    // Mask level 153 (60 per cent of 255) mixed by the mask rule: red c - ((m (c - p) + 255)
    // shr 8), green and blue (c 256 + (p - c) m) shr 8, with the first track's colour
    // (200, 100, 10) as c.
    TScrolledProbe Fixture;
    ResetTracking();
    SCROLLINFO Whole = Info(0, 9, 10, 0);
    Whole.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(Fixture.Probe->Handle, SB_VERT, &Whole, FALSE);
    TBmp Bmp = PaintedBar(Fixture, SB_VERT, sbpNone);
    const TBarLayout L = LayoutOf(Fixture.Scroll->VertBar.get(), Fixture.BarRect(SB_VERT));
    // Red 200 - ((153 * 120 + 255) >> 8) = 200 - 72 = 128; green (25600 - 70 * 153) >> 8 = 58;
    // blue (2560 + 20 * 153) >> 8 = 21.
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_VERT, L.Arrow / 2), RGB(128, 58, 21)) << "the arrow (80, 30, 30)";
    // Red 200 - ((153 * 190 + 255) >> 8) = 86; green stays 100, as both colours have 100; blue
    // (2560 + 190 * 153) >> 8 = 123.
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_VERT, L.ThumbStart + L.ThumbSize / 2), RGB(86, 100, 123))
        << "the second track (10, 100, 200)";
}

TEST(ScrollBarPainting, MarginsSwitchedOnShowTheBackgroundBeforeTheFirstAndAfterTheLastArrow)
{
    TScrolledProbe Fixture;
    ResetTracking();
    TskScrollBar* Bar = Fixture.Scroll->HorzBar.get();
    // Both margin sizes are set, but only the one before is switched on, so only that one should
    // show.
    Bar->MarginBefore = 7;
    Bar->MarginAfter = 5;
    Bar->MarginBeforeOn = true;
    TBmp Bmp = PaintedBar(Fixture, SB_HORZ, sbpNone);
    const int Arrow = GetScrollBarMetric(Bar, 0, true);
    const int Length = Bmp->Width();
    // Pixels 0 to 6 form the 7-pixel margin and show the window's colour; the arrow begins at 7.
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_HORZ, 6), TScrollSkin::EditColor);
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_HORZ, 7), ScrollSection("SCROLLBTNLEFT").Normal);
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_HORZ, 7 + Arrow), ScrollSection("SCROLLSLIDERH").Normal)
        << "the thumb at position 0 follows the first arrow";
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_HORZ, Length - 1), ScrollSection("SCROLLBTNRIGHT").Normal)
        << "the margin after is switched off";

    // The same bar is repainted at the same size, so `Length` from the first bitmap still holds.
    Bar->MarginAfterOn = true;
    Bmp = PaintedBar(Fixture, SB_HORZ, sbpNone);
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_HORZ, Length - 1), TScrollSkin::EditColor);
    // The last five pixels are the margin after, so `Length - 6` is the arrow's last pixel.
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_HORZ, Length - 6), ScrollSection("SCROLLBTNRIGHT").Normal);
}

TEST(ScrollBarPainting, BothBarsAndTheCornerBoxGoToTheWindowAtTheirPlaces)
{
    TScrolledProbe Fixture;
    ResetTracking();
    RECT W{};
    GetWindowRect(Fixture.Probe->Handle, &W);
    // The bitmap covers the whole window and starts black, so any pixel the bars do not paint
    // stays black.
    TBmp Window(CreateBmp24(W.right - W.left, W.bottom - W.top));
    FillDC(Window->Canvas()->Handle(), Rect(0, 0, Window->Width(), Window->Height()), clBlack);
    Fixture.Scroll->PaintScrollBars(Fixture.Probe->Handle, Window->Canvas()->Handle());
    TRect V = Fixture.BarRect(SB_VERT);
    TRect H = Fixture.BarRect(SB_HORZ);
    // Bar rects are in screen coordinates; taking off the window's origin puts them in the
    // bitmap's coordinates.
    OffsetRect(V, -W.left, -W.top);
    OffsetRect(H, -W.left, -W.top);
    TCanvas* C = Window->Canvas();
    EXPECT_EQ(C->Pixels(V.Left + 2, V.Top + 2), ScrollSection("SCROLLBTNTOP").Normal);
    EXPECT_EQ(C->Pixels(V.Left + 2, V.Bottom - 2), ScrollSection("SCROLLBTNBOTTOM").Normal);
    EXPECT_EQ(C->Pixels(H.Left + 2, H.Top + 2), ScrollSection("SCROLLBTNLEFT").Normal);
    EXPECT_EQ(C->Pixels(H.Right - 2, H.Top + 2), ScrollSection("SCROLLBTNRIGHT").Normal);
    // Vertical bar's column crossed with horizontal bar's row is the corner box, which takes the
    // window's colour.
    EXPECT_EQ(C->Pixels(V.Left + 2, H.Top + 2), TScrollSkin::EditColor) << "the corner box shows the background";
    EXPECT_EQ(C->Pixels(V.Left - 2, V.Top + 2), clBlack) << "the client area is left alone";
}

TEST(ScrollBarPainting, TheDragLookShowsThePressedThumbWhereThePointerHoldsIt)
{
    TScrolledProbe Fixture;
    ResetTracking();
    const TRect Screen = Fixture.BarRect(SB_VERT);
    TBmp Bmp(CreateBmp24(Screen.Width(), Screen.Height()));
    PaintDraggedBar(Fixture.Scroll->VertBar.get(), Fixture.Probe->Handle, Bmp->Canvas()->Handle(),
                    Rect(0, 0, Screen.Width(), Screen.Height()), 40, 12);
    // The hot slider colour is expected at 45, between 40 and 40 + 12, with track colours at 38
    // and 53 on either side.
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_VERT, 45), ScrollSection("SCROLLSLIDERV").Hot);
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_VERT, 38), ScrollSection("SCROLLBAR1V").Normal);
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_VERT, 53), ScrollSection("SCROLLBAR2V").Normal);
    EXPECT_EQ(PixelAlong(Bmp.get(), SB_VERT, 2), ScrollSection("SCROLLBTNTOP").Normal);
}

// A glyph is its state's cell (the last one for a higher state) drawn centred in the area; an
// index the skin does not hold draws nothing.
TEST(ScrollBarPainting, AGlyphIsItsStatesCellCentredInTheArea)
{
    TScrollSkin Skin;
    TkSkinManager* Manager = Skin.Manager;
    // Three cells of 6 x 4 over mask rows, each cell in its own colour.
    const TColor Colours[] = {RGB(200, 10, 10), RGB(10, 200, 10), RGB(10, 10, 200)};
    TkMaskData Glyph;
    Glyph.Bmp = CreateBmp24(18, 8);
    for (int Cell = 0; Cell < 3; ++Cell)
        FillDC(Glyph.Bmp->Canvas()->Handle(), Rect(6 * Cell, 0, 6 * Cell + 6, 4), Colours[Cell]);
    // Rows 4 to 7 hold the mask under the cells and are filled black.
    FillDC(Glyph.Bmp->Canvas()->Handle(), Rect(0, 4, 18, 8), clBlack);
    Glyph.ImageCount = 3;
    Glyph.MaskType = 1;
    Glyph.R = Rect(0, 0, 18, 8);
    Glyph.Manager = Manager;
    Glyph.ClassName = "SCROLLBTNTOP";
    Glyph.PropertyName = "GLYPHMASK";
    Manager->Images().push_back(Glyph);
    // The new glyph's index is the last one in the manager's image list.
    const int Index = int(Manager->Images().size()) - 1;
    // A 20 x 15 area at (3, 2): the 6 x 4 cell at (3 + 7, 2 + 5).
    const TRect Area = Rect(3, 2, 23, 17);
    // Centring the 6 x 4 cell in the 20 x 15 area offsets it by (20 - 6) / 2 = 7 and (15 - 4) / 2
    // = 5.
    const TRect Cell = Rect(10, 7, 16, 11);
    auto Painted = [&](int ImageIndex, int State) {
        TBmp Bmp(CreateBmp24(30, 20));
        FillDC(Bmp->Canvas()->Handle(), Rect(0, 0, 30, 20), clWhite);
        PaintScrollGlyph(Bmp.get(), ImageIndex, State, Area, Manager);
        return Bmp;
    };
    // State 5 is past the three cells and is expected to draw the last one.
    for (int State : {0, 1, 2, 5}) {
        SCOPED_TRACE(State);
        TBmp Bmp = Painted(Index, State);
        // Starts inverted, so the first non-white pixel sets all four sides and the box then only
        // grows.
        TRect Drawn{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int Y = 0; Y < Bmp->Height(); ++Y)
            for (int X = 0; X < Bmp->Width(); ++X)
                if (Bmp->Canvas()->Pixels(X, Y) != clWhite)
                    Drawn = Rect(std::min(Drawn.Left, X), std::min(Drawn.Top, Y), std::max(Drawn.Right, X + 1),
                                 std::max(Drawn.Bottom, Y + 1));
        // A box equal to the cell means nothing outside it was drawn, the black mask rows
        // included.
        EXPECT_EQ(Drawn, Cell);
        EXPECT_EQ(Bmp->Canvas()->Pixels(Cell.Left, Cell.Top), Colours[std::min(State, 2)]);
    }
    // One index below the list and one past its end must both leave the area white.
    for (int Missing : {-1, Index + 1})
        EXPECT_EQ(Painted(Missing, 0)->Canvas()->Pixels(Cell.Left, Cell.Top), clWhite) << Missing;
}
