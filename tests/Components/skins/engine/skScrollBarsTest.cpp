/*
 * Tests the skinned scroll bars. Tables of bars built by MakeBar check the pure geometry helpers:
 * CalcThumb, GetPartAt, ThumbDragPosition and GetScrollBarMetric. TskScrollWnd is checked on probe
 * windows from TScrolledProbe and the print stage, by sending messages by hand, ticking the repeat
 * timers and driving the real pointer. The window tests read the shared ScrollTracking state
 * (pressed part, hover bar and rectangle, mouse window, repeat timer) to check that each press,
 * hover, capture change or free leaves it cleared. Requests, Codes and Heard read the probe's
 * message log, so a test clears Log before the step whose messages it counts.
 */
#include "Components/skins/engine/skScrollBars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/skEditWnds.h"
#include "tests/Components/skins/SubclassPrintStates.h"
#include "tests/Components/skins/SubclassTestWindows.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

using subclasstest::Info;
using subclasstest::TProbeWindow;
using subclasstest::TScrolledProbe;

namespace {
// A bar of the given kind with arrows of 10 pixels and the given scroll information.
TskScrollBar* MakeBar(int Kind, const SCROLLINFO& SI)
{
    // The caller owns the bar; the tests hold it in TBarHolder, a unique_ptr with TObjectDeleter,
    // so each case's bar goes when the case ends.
    auto* Bar = New<TskScrollBar>();
    Bar->BarKind = static_cast<uint16_t>(Kind);
    // Every table below relies on arrows of 10: in a bar 100 long the arrows take 0..9 and 90..99
    // and the track runs from 10 to 90, 80 pixels.
    Bar->ButtonLength = 10;
    Bar->ScrollInfo = SI;
    return Bar;
}

using TBarHolder = std::unique_ptr<TskScrollBar, TObjectDeleter>;

using TRequests = std::vector<std::pair<int, int>>;

// The same dragged by (DX, DY) in four steps.
void DragOnAnotherThread(POINT From, int DX, int DY)
{
    // DX * Step is computed before the division by 4, so with DX = 24 the points lie 6, 12, 18 and
    // 24 pixels on, and the last point is exactly From plus (DX, DY).
    std::vector<POINT> Path;
    for (int Step = 1; Step <= 4; ++Step)
        Path.push_back({From.x + DX * Step / 4, From.y + DY * Step / 4});
    DragAlongFromAnotherThread(From, Path);
}

// Skins a probe window that scrolls itself, with both bars over 20 places, 5 of them shown,
// at 5; the frame painted.
TskScrollWnd* SkinScrollingProbe(TProbeWindow& Probe, TkSkinManager* Manager)
{
    // Set before the subclass is made; the tests that use this helper expect a request to move the
    // position past 5.
    Probe.ScrollsItself = true;
    for (int Bar : {SB_HORZ, SB_VERT}) {
        // Info(0, 19, 5, 5) gives 20 places with a page of 5 at position 5. The last position is
        // then 19 - 5 + 1 = 15, so there is room to scroll both ways.
        SCROLLINFO SI = Info(0, 19, 5, 5);
        SetScrollInfo(Probe.Handle, Bar, &SI, FALSE);
    }
    // The caller frees the returned subclass with Free before its probe window goes.
    auto* Scroll = New<TskScrollWnd>(Probe.Handle, true, "EDIT", Manager, nullptr);
    // RDW_FRAME makes the non-client area, where the skinned bars stand, paint as well as the
    // client. Pump lets that painting happen before the caller reads the screen or a print.
    RedrawWindow(Probe.Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Pump();
    return Scroll;
}
}

TEST(ScrollBarGeometry, CalcThumbFollowsPageRangeAndPosition)
{
    // Size and Start are the thumb's length and its offset from the bar rectangle's start edge, in
    // pixels, as CalcThumb should give them.
    struct TCase {
        const char* Name;
        int Length;
        SCROLLINFO SI;
        int Size;
        int Start;
    };
    // Bars of the given length with arrows of 10: the track is Length - 20.
    const TCase Cases[] = {
        {"first position", 100, Info(0, 99, 10, 0), 10, 10},
        {"last position", 100, Info(0, 99, 10, 90), 10, 80},
        {"middle", 100, Info(0, 99, 50, 25), 40, 30},
        {"thumb smaller than the minimum", 100, Info(0, 999, 1, 0), 10, 10},
        {"no page: arrow-long thumb", 100, Info(0, 99, 0, 99), 10, 80},
        {"empty range", 100, Info(5, 4, 10, 5), 0, 10},
        {"minimum not 0", 100, Info(50, 149, 20, 130), 16, 74},
        {"position below the minimum", 100, Info(50, 149, 20, 0), 16, 10},
        {"arrows fill the bar", 15, Info(0, 99, 10, 50), 10, 10},
        {"page as large as the range", 100, Info(0, 99, 100, 0), 80, 10},
        {"largest range: start", 100, Info(0, INT_MAX, 1 << 30, 0), 40, 10},
        {"largest range: last page", 100, Info(0, INT_MAX, 1 << 30, 1 << 30), 40, 50},
        {"whole integer range", 100, Info(INT_MIN, INT_MAX, 1 << 30, 0), 20, 50},
    };
    // Worked cases on the 80-pixel track. In "middle", 100 places with a page of 50 give a thumb
    // of 80 * 50 / 100 = 40, and position 25 of the last position 50 puts it at 10 + (80 - 40) *
    // 25 / 50 = 30. In "last position", 80 * 10 / 100 = 8 is raised to the expected 10, at 10 + 70
    // * 90 / 90 = 80. In "minimum not 0", 100 places from 50 with a page of 20 give 16, and
    // position 130 is the last one, so the thumb starts at 10 + 64 = 74.
    for (int Kind : {SB_HORZ, SB_VERT})
        for (const TCase& Case : Cases) {
            // The trace names both the case and the kind, so a failure shows which of the 26 runs
            // broke.
            SCOPED_TRACE(std::string(Case.Name) + (Kind == SB_HORZ ? ", horizontal" : ", vertical"));
            TBarHolder Bar(MakeBar(Kind, Case.SI));
            // Only the long side changes with the kind, and the bar is 17 across either way, so
            // one table of expected numbers serves both kinds.
            const TRect R = Kind == SB_HORZ ? Rect(0, 0, Case.Length, 17) : Rect(0, 0, 17, Case.Length);
            // No case expects -1, so a starting value of -1 shows up if CalcThumb leaves an output
            // unwritten.
            int Size = -1;
            int Start = -1;
            // In the last three cases, 0..INT_MAX counts 2^31 places and INT_MIN..INT_MAX counts
            // 2^32, more than an int holds. With a page of 2^30 the thumb is half the track (40)
            // or a quarter (20). For the whole range, position 0 lies 2^31 above INT_MIN out of 3
            // * 2^30 positions up to the last page. That is two thirds of the 60 free pixels, so
            // the thumb starts at 10 + 40 = 50.
            CalcThumb(Bar.get(), R, Size, Start);
            EXPECT_EQ(Size, Case.Size);
            EXPECT_EQ(Start, Case.Start);
        }
}

TEST(ScrollBarGeometry, HitTestFindsArrowsTrackHalvesAndThumb)
{
    // Along and Across are the point's coordinates along and across the bar; the loop turns them
    // into X and Y for each kind.
    struct TCase {
        const char* Name;
        int Length;
        SCROLLINFO SI;
        int Along;
        int Across;
        int Part;
    };
    // A bar at 100..100+Length along, 50..67 across, arrows of 10.
    const TCase Cases[] = {
        {"first arrow", 100, Info(0, 99, 10, 40), 100, 55, sbpLineUp},
        {"second arrow", 100, Info(0, 99, 10, 40), 199, 55, sbpLineDown},
        {"track before the thumb", 100, Info(0, 99, 10, 40), 115, 55, sbpPageUp},
        {"thumb", 100, Info(0, 99, 10, 40), 145, 55, sbpThumb},
        {"track after the thumb", 100, Info(0, 99, 10, 40), 180, 55, sbpPageDown},
        {"beyond the end", 100, Info(0, 99, 10, 40), 200, 55, sbpNone},
        {"above the bar", 100, Info(0, 99, 10, 40), 145, 49, sbpNone},
        {"below the bar", 100, Info(0, 99, 10, 40), 145, 67, sbpNone},
        {"thumb fills the track", 100, Info(0, 99, 100, 0), 150, 55, sbpNone},
        {"no page: thumb of arrow length", 100, Info(0, 99, 0, 0), 115, 55, sbpThumb},
        {"empty range: no thumb", 100, Info(5, 4, 10, 5), 150, 55, sbpPageDown},
        {"minimum not 0", 100, Info(50, 149, 20, 130), 178, 55, sbpThumb},
        {"short bar: first half", 15, Info(0, 99, 10, 40), 106, 55, sbpLineUp},
        {"short bar: second half", 15, Info(0, 99, 10, 40), 108, 55, sbpLineDown},
        {"short bar: odd middle pixel", 15, Info(0, 99, 10, 40), 107, 55, sbpNone},
        {"largest range: thumb", 100, Info(0, INT_MAX, 1 << 30, 1 << 30), 160, 55, sbpThumb},
        {"whole integer range: thumb", 100, Info(INT_MIN, INT_MAX, 1 << 30, 0), 155, 55, sbpThumb},
    };
    // With a page of 10 at 40, the thumb is 10 long and starts near 10 + 70 * 40 / 90 = 41, at
    // about 141. So 145 is on it, 115 lies on the track before it and 180 on the track after it.
    // The right or bottom edge at 200 and the far edge across at 67 lie outside the bar.
    for (int Kind : {SB_HORZ, SB_VERT})
        for (const TCase& Case : Cases) {
            // Where the thumb fills the whole track, the point at 150 is expected to be neither
            // the thumb nor the track. Max below Min gives no thumb at all, so the middle is track
            // after it.
            SCOPED_TRACE(std::string(Case.Name) + (Kind == SB_HORZ ? ", horizontal" : ", vertical"));
            TBarHolder Bar(MakeBar(Kind, Case.SI));
            const bool Horz = Kind == SB_HORZ;
            // Both rectangles put the bar at 100..100+Length along and 50..67 across, so each
            // case's Along and Across name the same point in either kind.
            const TRect R = Horz ? Rect(100, 50, 100 + Case.Length, 67) : Rect(50, 100, 67, 100 + Case.Length);
            const int X = Horz ? Case.Along : Case.Across;
            const int Y = Horz ? Case.Across : Case.Along;
            // For the bar 15 long there is no track. The two arrows split it into 100..106 and
            // 108..114, and the odd pixel 107 between them belongs to neither.
            EXPECT_EQ(GetPartAt(Bar.get(), R, X, Y), Case.Part);
        }
    // BarKind 2 is neither SB_HORZ nor SB_VERT; GetPartAt gives sbpNone for it even at a point
    // where a horizontal bar has its track.
    TBarHolder Other(MakeBar(2, Info(0, 99, 10, 0)));
    EXPECT_EQ(GetPartAt(Other.get(), Rect(0, 0, 100, 17), 50, 5), sbpNone) << "no bar of another kind";
}

TEST(ScrollBarGeometry, MarginsSwitchedOnAreNoPartAndTheArrowsFollowThem)
{
    struct TCase {
        const char* Name;
        // BeforeOn and AfterOn are the switches; the margin values 6 and 4 are set in every case.
        bool BeforeOn, AfterOn;
        int Along;
        int Part;
    };
    // A bar at 100..200 along with margins of 6 and 4, arrows of 10, thumb of 10 at 40.
    const TCase Cases[] = {
        {"margin before", true, false, 103, sbpNone},
        {"first arrow after the margin", true, false, 106, sbpLineUp},
        {"first arrow without the switch", false, false, 100, sbpLineUp},
        {"margin after", true, true, 197, sbpNone},
        {"second arrow before the margin", true, true, 195, sbpLineDown},
        {"second arrow without the switch", true, false, 199, sbpLineDown},
        {"margin values alone change nothing", false, false, 199, sbpLineDown},
    };
    // With the margin of 6 before switched on, the first arrow moves to 106..115 and 100..105 is
    // no part. With the margin of 4 after, the second arrow moves to 186..195 and 196..199 is no
    // part. The last case keeps both values but neither switch, so the arrows stay at the ends:
    // the switches decide, not the values.
    for (int Kind : {SB_HORZ, SB_VERT})
        for (const TCase& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (Kind == SB_HORZ ? ", horizontal" : ", vertical"));
            TBarHolder Bar(MakeBar(Kind, Info(0, 99, 10, 40)));
            Bar->MarginBefore = 6;
            Bar->MarginAfter = 4;
            Bar->MarginBeforeOn = Case.BeforeOn;
            Bar->MarginAfterOn = Case.AfterOn;
            const bool Horz = Kind == SB_HORZ;
            const TRect R = Horz ? Rect(100, 50, 200, 67) : Rect(50, 100, 67, 200);
            // The point is 55 across in both kinds, inside the 50..67 band of the bar.
            EXPECT_EQ(GetPartAt(Bar.get(), R, Horz ? Case.Along : 55, Horz ? 55 : Case.Along), Case.Part);
        }
}

TEST(ScrollBarGeometry, ADraggedThumbGivesPositionsFromMinimumToTheLastPage)
{
    struct TCase {
        const char* Name;
        // Offset is the thumb's distance into the track, Track the track's length and Thumb the
        // thumb's length, all in pixels; Position is the scroll position expected back.
        SCROLLINFO SI;
        int Offset;
        int Track;
        int Thumb;
        int Position;
    };
    const TCase Cases[] = {
        {"start", Info(0, 99, 10, 0), 0, 80, 10, 0},
        {"end", Info(0, 99, 10, 0), 70, 80, 10, 90},
        {"middle", Info(0, 99, 10, 0), 35, 80, 10, 45},
        {"minimum not 0: start", Info(20, 119, 10, 0), 0, 80, 10, 20},
        {"minimum not 0: end", Info(20, 119, 10, 0), 70, 80, 10, 110},
        {"no page counts as one", Info(0, 99, 0, 0), 70, 80, 10, 99},
        {"thumb fills the track", Info(0, 99, 10, 0), 0, 80, 80, 0},
        {"beyond the end is held", Info(0, 99, 10, 0), 90, 80, 10, 90},
        {"empty range: pixels", Info(0, 0, 10, 0), 12, 80, 10, 12},
        {"largest range: end", Info(0, INT_MAX, 1 << 30, 0), 40, 80, 40, 1 << 30},
        {"whole integer range: start", Info(INT_MIN, INT_MAX, 1 << 30, 0), 0, 80, 20, INT_MIN},
        {"whole integer range: end", Info(INT_MIN, INT_MAX, 1 << 30, 0), 60, 80, 20, 1 << 30},
    };
    // ThumbDragPosition maps Offset 0 to the minimum and Offset Track - Thumb to the last page's
    // position, Max - Page + 1. With 100 places, a page of 10, a track of 80 and a thumb of 10,
    // offset 35 of 70 gives 90 * 35 / 70 = 45, and 90 beyond the end is held at 90. A page of 0
    // counts as one, so the end is 99. In the empty range the table expects the offset itself, 12,
    // back. In the whole integer range, offset 60 of 60 reaches 2^30, the last page.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(ThumbDragPosition(Case.SI, Case.Offset, Case.Track, Case.Thumb), Case.Position);
    }
}

TEST(ScrollBarGeometry, MetricsFollowTheSettingsOfTheBar)
{
    // The second argument picks the metric: 1 is the bar's width across and 0 the arrow's length;
    // the third says whether the skinned arrow length is asked for.
    TBarHolder Bar(MakeBar(SB_VERT, Info(0, 9, 1, 0)));
    Bar->BarWidth = -2;
    // A BarWidth of -2 asks for twice the system's vertical bar width.
    EXPECT_EQ(GetScrollBarMetric(Bar.get(), 1, false), 2 * GetSystemMetrics(SM_CXVSCROLL));
    Bar->BarWidth = 7;
    // A positive BarWidth is taken as it stands.
    EXPECT_EQ(GetScrollBarMetric(Bar.get(), 1, false), 7);
    Bar->ButtonLength = -2;
    // A ButtonLength of -2 doubles the arrow length; with no arrow image on this bare bar, that
    // length is DefaultScrollWidth.
    EXPECT_EQ(GetScrollBarMetric(Bar.get(), 0, true), 2 * DefaultScrollWidth) << "no skin: the default arrow";
    Bar->BarKind = 2;
    // A bar of kind 2 has no metric at all and gives 0.
    EXPECT_EQ(GetScrollBarMetric(Bar.get(), 0, false), 0);
}

// With the skin's arrow key set, a bar takes its arrow length from its own arrow image
// (left for a horizontal bar, top for a vertical one), never from the other bar's, and
// never shorter than the default.
TEST(ScrollBarGeometry, TheSkinnedArrowLengthComesOnlyFromTheBarsOwnArrowImage)
{
    // Wide is 8 pixels longer than the default, so an arrow that takes its length from the image
    // differs visibly from one that does not.
    const int Wide = DefaultScrollWidth + 8;
    // Reserved is the flag set on the SCROLLBTNLEFT section. CellLength is one cell's length in
    // the arrow image. Horz and Vert are the one-arrow lengths expected for each bar.
    struct TCase {
        const char* Name;
        bool Reserved;
        const char* ImageSection;  // nullptr: no arrow image
        int CellLength;
        int Horz, Vert;
    } Cases[] = {
        {"left image only", true, "SCROLLBTNLEFT", Wide, Wide, DefaultScrollWidth},
        {"top image only", true, "SCROLLBTNTOP", Wide, DefaultScrollWidth, Wide},
        {"no image", true, nullptr, Wide, DefaultScrollWidth, DefaultScrollWidth},
        {"key not set", false, "SCROLLBTNLEFT", Wide, DefaultScrollWidth, DefaultScrollWidth},
        {"smaller cell", true, "SCROLLBTNLEFT", 4, DefaultScrollWidth, DefaultScrollWidth},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TScrolledProbe Fixture;
        TkSkinManager* Manager = Fixture.Skin.Manager;
        // The flag sits only on the SCROLLBTNLEFT section, even in the case with the top image.
        // The table expects that one flag to decide for both bars.
        Manager->Sections()[static_cast<size_t>(Manager->GetSkinIndex("SCROLLBTNLEFT"))].ReservedBoolean =
            Case.Reserved;
        if (Case.ImageSection) {
            TkMaskData Arrow;
            Arrow.ClassName = Case.ImageSection;
            Arrow.PropertyName = "BORDERSMASK";
            Arrow.ImageCount = 3;
            Arrow.MaskType = 1;
            const bool Left = std::string(Case.ImageSection) == "SCROLLBTNLEFT";
            // The left image is a strip three cells wide and the top image two cells tall, each
            // cell CellLength long. The table expects one cell's length, Wide, only for the bar
            // whose own image it is; the "smaller cell" case, 4, falls back to the default.
            Arrow.R = Left ? Rect(0, 0, 3 * Case.CellLength, 10) : Rect(0, 0, 10, 2 * Case.CellLength);
            Arrow.Manager = Manager;
            Manager->Images().push_back(Arrow);
            // Called after the image is pushed and before any metric is read in the loop below.
            Manager->UpdateCommonIndexes();
        }
        for (int Kind : {SB_HORZ, SB_VERT}) {
            TskScrollBar* Bar = Fixture.Scroll->Bar(Kind);
            // -1 asks for one arrow length.
            Bar->ButtonLength = -1;
            EXPECT_EQ(GetScrollBarMetric(Bar, 0, true), Kind == SB_HORZ ? Case.Horz : Case.Vert) << Kind;
            // -2 asks for twice the length that -1 gives.
            Bar->ButtonLength = -2;
            EXPECT_EQ(GetScrollBarMetric(Bar, 0, true), 2 * (Kind == SB_HORZ ? Case.Horz : Case.Vert)) << Kind;
            // With the third argument false the image is not used, so -2 gives twice the default
            // in every case.
            EXPECT_EQ(GetScrollBarMetric(Bar, 0, false), 2 * DefaultScrollWidth) << Kind;
        }
    }
}

TEST(ScrollWnd, TheFrameReservesTheBarsAndTheSubclassAnswersForThem)
{
    TScrolledProbe Fixture;
    TskScrollWnd* Scroll = Fixture.Scroll;
    // GetWndSubclass and GetWndScrollBar find the subclass and its bars from the handle alone: 0
    // gives the horizontal bar, 1 the vertical and 2 nullptr.
    EXPECT_EQ(GetWndSubclass(Fixture.Probe->Handle), Scroll);
    EXPECT_EQ(GetWndScrollBar(Fixture.Probe->Handle, 0), Scroll->HorzBar.get());
    EXPECT_EQ(GetWndScrollBar(Fixture.Probe->Handle, 1), Scroll->VertBar.get());
    EXPECT_EQ(GetWndScrollBar(Fixture.Probe->Handle, 2), nullptr);
    EXPECT_EQ(Scroll->VertBar->MinThumbSize, DefaultMinThumbSize);
    EXPECT_TRUE(Scroll->HorzBar->Visible);
    EXPECT_TRUE(Scroll->VertBar->Visible);
    EXPECT_EQ(Fixture.Probe->Heard(WM_STYLECHANGED), 0) << "the style is taken away only for a moment";

    RECT Window{};
    RECT Client{};
    GetWindowRect(Fixture.Probe->Handle, &Window);
    GetClientRect(Fixture.Probe->Handle, &Client);
    const int Vert = GetScrollBarMetric(Scroll->VertBar.get(), 1, false);
    const int Horz = GetScrollBarMetric(Scroll->HorzBar.get(), 1, false);
    // The client area is the window less both frame edges and the bar's width on its side. For a
    // window 150 wide with edges of 2 and 2 and a bar 17 wide, say, the client is 129 wide.
    EXPECT_EQ(Client.right, Window.right - Window.left - Scroll->LeftEdge - Scroll->RightEdge - Vert);
    EXPECT_EQ(Client.bottom, Window.bottom - Window.top - Scroll->TopEdge - Scroll->BottomEdge - Horz);

    const TRect V = Fixture.BarRect(SB_VERT);
    const TRect H = Fixture.BarRect(SB_HORZ);
    EXPECT_EQ(V.Width(), Vert);
    EXPECT_EQ(H.Height(), Horz);
    // The vertical bar ends where the horizontal one begins across, so the corner box to the right
    // of the horizontal bar and below the vertical one belongs to neither.
    EXPECT_EQ(V.Bottom, H.Top);
    // The subclass answers WM_NCHITTEST itself over the bars and the corner; none of the three
    // reaches the probe's procedure, as the count below shows.
    EXPECT_EQ(Fixture.Probe->Send(WM_NCHITTEST, 0, MAKELPARAM(V.Left + 2, V.Top + 30)), HTVSCROLL);
    EXPECT_EQ(Fixture.Probe->Send(WM_NCHITTEST, 0, MAKELPARAM(H.Left + 30, H.Top + 2)), HTHSCROLL);
    EXPECT_EQ(Fixture.Probe->Send(WM_NCHITTEST, 0, MAKELPARAM(V.Left + 2, H.Top + 2)), HTBOTTOMRIGHT)
        << "the corner of a window that fills its form's corner";
    EXPECT_EQ(Fixture.Probe->Heard(WM_NCHITTEST), 0);

    // Clearing the log makes the counts below cover only the messages sent from here on.
    Fixture.Probe->Log.clear();
    // The right press over a bar returns 0 and stops at the subclass.
    EXPECT_EQ(Fixture.Probe->Send(WM_NCRBUTTONDOWN, HTVSCROLL, MAKELPARAM(V.Left + 2, V.Top + 30)), 0);
    EXPECT_EQ(Fixture.Probe->Heard(WM_NCRBUTTONDOWN), 0) << "no system menu of the bar";
    // A timer id other than the bars' own passes through to the probe unchanged: it hears exactly
    // one WM_TIMER, with id 77.
    Fixture.Probe->Send(WM_TIMER, 77, 0);
    ASSERT_EQ(Fixture.Probe->Heard(WM_TIMER), 1);
    for (const TMessage& Message : Fixture.Probe->Log) {
        if (Message.Msg == WM_TIMER) {
            EXPECT_EQ(Message.WParam, 77u);
        }
    }
    // With 1 only the vertical bar changes; the horizontal bar keeps DefaultMinThumbSize.
    EXPECT_TRUE(SetMinThumbSize(Fixture.Probe->Handle, 1, 14));
    EXPECT_EQ(Scroll->VertBar->MinThumbSize, 14);
    EXPECT_EQ(Scroll->HorzBar->MinThumbSize, DefaultMinThumbSize);
}

TEST(ScrollWnd, TheMinimumThumbGoesToTheChosenBarsOfAnySubclassedWindow)
{
    struct TCase {
        int Which;
        int Horz;
        int Vert;
    };
    // Which picks the bars: 0 the horizontal, 1 the vertical and 3 both. With 2 nothing is set,
    // yet the call still reports true because the window is subclassed.
    const TCase Cases[] = {
        {0, 12, DefaultMinThumbSize},
        {1, DefaultMinThumbSize, 12},
        {3, 12, 12},
        {2, DefaultMinThumbSize, DefaultMinThumbSize},  // no such choice: nothing is set
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Which);
        TScrolledProbe Fixture;
        EXPECT_TRUE(SetMinThumbSize(Fixture.Probe->Handle, Case.Which, 12));
        EXPECT_EQ(Fixture.Scroll->HorzBar->MinThumbSize, Case.Horz);
        EXPECT_EQ(Fixture.Scroll->VertBar->MinThumbSize, Case.Vert);
    }
    // A window whose subclass has no bars is subclassed all the same.
    TScrolledProbe Nested(true, true);
    // The panel has no subclass yet, so the call fails.
    EXPECT_FALSE(SetMinThumbSize(Nested.Panel->Handle, 3, 12)) << "not subclassed";
    // A TskMainWnd has no bars, so SetMinThumbSize has nothing to set, yet it reports true for
    // this window.
    auto* Plain = New<TskMainWnd>(Nested.Panel->Handle, false, "PANEL", Nested.Skin.Manager, nullptr);
    EXPECT_TRUE(SetMinThumbSize(Nested.Panel->Handle, 3, 12)) << "a subclass without bars";
    // Freed while Nested, and with it the panel, still exists.
    Plain->Free();
}

TEST(ScrollWnd, ANestedWindowHasNoSizeGripAndANarrowOneNoBar)
{
    TScrolledProbe Nested(true, true);
    const TRect V = Nested.BarRect(SB_VERT);
    const TRect H = Nested.BarRect(SB_HORZ);
    // In a window nested in a panel the corner box is no size grip: the subclass passes the hit
    // test on, so the probe hears it once.
    Nested.Probe->Send(WM_NCHITTEST, 0, MAKELPARAM(V.Left + 2, H.Top + 2));
    EXPECT_EQ(Nested.Probe->Heard(WM_NCHITTEST), 1) << "the corner goes to the window's own procedure";
    EXPECT_FALSE(SetMinThumbSize(Nested.Form->Handle(), 3, 12)) << "no scroll subclass there";

    // 12 pixels is narrower than the vertical bar; the subclass hides that bar, and the client
    // area takes all the width inside the edges.
    SetWindowPos(Nested.Probe->Handle, nullptr, 0, 0, 12, 110, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_FALSE(Nested.Scroll->VertBar->Visible);
    RECT Window{};
    RECT Client{};
    GetWindowRect(Nested.Probe->Handle, &Window);
    GetClientRect(Nested.Probe->Handle, &Client);
    EXPECT_EQ(Client.right, Window.right - Window.left - Nested.Scroll->LeftEdge - Nested.Scroll->RightEdge);
}

TEST(ScrollWnd, ALeftScrollBarMovesWithTheExtendedStyle)
{
    TScrolledProbe Fixture;
    const TRect Right = Fixture.BarRect(SB_VERT);
    SetWindowLongPtrA(Fixture.Probe->Handle, GWL_EXSTYLE,
                      GetWindowLongPtrA(Fixture.Probe->Handle, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
    // Changing the extended style does not redo the frame by itself. SWP_FRAMECHANGED makes the
    // system send WM_NCCALCSIZE, after which the subclass has picked up the new side.
    SetWindowPos(Fixture.Probe->Handle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_TRUE(Fixture.Scroll->LeftScrollBar);
    const TRect Left = Fixture.BarRect(SB_VERT);
    RECT Window{};
    GetWindowRect(Fixture.Probe->Handle, &Window);
    // On the left, the bar starts right inside the frame's left edge.
    EXPECT_EQ(Left.Left, Window.left + Fixture.Scroll->LeftEdge);
    EXPECT_LT(Left.Left, Right.Left);

    SetWindowLongPtrA(Fixture.Probe->Handle, GWL_EXSTYLE,
                      GetWindowLongPtrA(Fixture.Probe->Handle, GWL_EXSTYLE) & ~WS_EX_LEFTSCROLLBAR);
    SetWindowPos(Fixture.Probe->Handle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_FALSE(Fixture.Scroll->LeftScrollBar);
    // Taking the style off puts the bar back at exactly the rectangle it had on the right.
    EXPECT_EQ(Fixture.BarRect(SB_VERT), Right);
}

TEST(ScrollWnd, AnArrowPressRepeatsAfterADelayWhileThePointerStaysOnIt)
{
    TScrolledProbe Fixture;
    const TRect V = Fixture.BarRect(SB_VERT);
    const int X = V.Left + 3;
    // 3 pixels above the bar's bottom lies inside the down arrow.
    const int OnArrow = V.Bottom - 3;
    // The press takes the capture and sends its first SB_LINEDOWN at once.
    Fixture.Press(SB_VERT, X, OnArrow);
    EXPECT_EQ(GetCapture(), Fixture.Probe->Handle);
    EXPECT_EQ(Fixture.Requests(WM_VSCROLL), (TRequests{{SB_LINEDOWN, 0}})) << "one request at once";
    // The delay tick sends nothing; it only leads on to the repeat ticks.
    Fixture.Tick(sbRepeatDelayTimer);
    EXPECT_EQ(Fixture.Requests(WM_VSCROLL).size(), 1u) << "nothing for the delay";
    Fixture.Tick(sbRepeatTimer);
    Fixture.Tick(sbRepeatTimer);
    EXPECT_EQ(Fixture.Requests(WM_VSCROLL).size(), 3u);
    // Off the arrow, the press stays on but a tick sends nothing. Back on the arrow, the repeats
    // resume, giving four SB_LINEDOWN in all and then one SB_ENDSCROLL at the release.
    Fixture.MoveTo(X, V.Top + 40);
    Fixture.Tick(sbRepeatTimer);
    EXPECT_EQ(Fixture.Requests(WM_VSCROLL).size(), 3u) << "off the arrow the repeat pauses";
    Fixture.MoveTo(X, OnArrow);
    Fixture.Tick(sbRepeatTimer);
    Fixture.Release();
    EXPECT_EQ(Fixture.Requests(WM_VSCROLL),
              (TRequests{{SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetCapture(), nullptr);
    // The release frees the capture and clears the shared pressed part, so no later tick can
    // repeat.
    EXPECT_EQ(ScrollTracking.PressedPart, sbpNone);
}

TEST(ScrollWnd, APagePressStopsWhenTheThumbReachesThePointer)
{
    TScrolledProbe Fixture;
    Fixture.Probe->ScrollsItself = true;
    const TRect V = Fixture.BarRect(SB_VERT);
    const int X = V.Left + 3;
    // The middle of the bar lies below the thumb, so the press pages down.
    const int Y = V.Top + V.Height() / 2;
    Fixture.Press(SB_VERT, X, Y);
    Fixture.Tick(sbRepeatDelayTimer);
    for (int I = 0; I < 20; ++I)
        Fixture.Tick(sbRepeatTimer);
    Fixture.Release();
    const TRequests Requests = Fixture.Requests(WM_VSCROLL);
    ASSERT_GE(Requests.size(), 3u);
    // Twenty ticks would give twenty requests if the repeats went on. Fewer than 12 shows they
    // stopped once the thumb reached the pointer, and the release still adds SB_ENDSCROLL last.
    EXPECT_LT(Requests.size(), 12u) << "the repeats stop under the pointer";
    for (size_t I = 0; I + 1 < Requests.size(); ++I)
        EXPECT_EQ(Requests[I].first, SB_PAGEDOWN);
    EXPECT_EQ(Requests.back().first, SB_ENDSCROLL);
    int Size = 0;
    int Start = 0;
    // Called so that the bar's scroll information follows the window's before the thumb is
    // computed from it.
    Fixture.Scroll->UpdateScrollInfo(false);
    CalcThumb(Fixture.Scroll->VertBar.get(), V, Size, Start);
    EXPECT_LE(Start, Y);
    // The thumb, from Start to Start + Size, covers Y.
    EXPECT_GT(Start + Size, Y) << "the thumb stopped under the pointer";
}

TEST(ScrollWnd, ThumbDragsSendTheirPositionsAndEndWhereTheyWereLeft)
{
    struct TCase {
        const char* Name;
        int Kind;
        SCROLLINFO SI;
        // A bar's reach lets a pointer a little past its end still drag the thumb.
        int Move;  // 1 past the bar's end, -1 past its start (within the bar's reach); 0 no move at all
        TRequests Expected;
    };
    const TCase Cases[] = {
        {"vertical to the end",
         SB_VERT,
         Info(0, 99, 10, 0),
         1,
         {{SB_THUMBTRACK, 90}, {SB_THUMBPOSITION, 90}, {SB_ENDSCROLL, 90}}},
        {"horizontal to the end",
         SB_HORZ,
         Info(0, 99, 10, 0),
         1,
         {{SB_THUMBTRACK, 90}, {SB_THUMBPOSITION, 90}, {SB_ENDSCROLL, 90}}},
        {"vertical to the start",
         SB_VERT,
         Info(0, 99, 10, 50),
         -1,
         {{SB_THUMBTRACK, 0}, {SB_THUMBPOSITION, 0}, {SB_ENDSCROLL, 0}}},
        {"minimum not 0 to the end",
         SB_VERT,
         Info(20, 119, 10, 20),
         1,
         {{SB_THUMBTRACK, 110}, {SB_THUMBPOSITION, 110}, {SB_ENDSCROLL, 110}}},
        {"never moved", SB_HORZ, Info(0, 99, 10, 30), 0, {{SB_THUMBPOSITION, 30}, {SB_ENDSCROLL, 30}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TScrolledProbe Fixture;
        SCROLLINFO SI = Case.SI;
        SetScrollInfo(Fixture.Probe->Handle, Case.Kind, &SI, FALSE);
        // The window's information is set first and the bar brought up to date, so CalcThumb below
        // sees the case's position.
        Fixture.Scroll->UpdateScrollInfo(false);
        TskScrollBar* Bar = Fixture.Scroll->Bar(Case.Kind);
        const TRect R = Fixture.BarRect(Case.Kind);
        int Size = 0;
        int Start = 0;
        CalcThumb(Bar, R, Size, Start);
        const bool Horz = Case.Kind == SB_HORZ;
        // The middle of the thumb, so the press starts a thumb drag.
        const int Grab = Start + Size / 2;
        const int Across = Horz ? R.Top + 3 : R.Left + 3;
        Fixture.Press(Case.Kind, Horz ? Grab : Across, Horz ? Across : Grab);
        EXPECT_TRUE(Fixture.Scroll->ThumbTracking);
        if (Case.Move != 0) {
            // Past lies 10 pixels beyond the bar's end, or before its start, still within reach,
            // so the thumb is held at the last page or at the minimum. The second move, one pixel
            // further, lands on the same position, and the table expects only one SB_THUMBTRACK,
            // so such a move sends no request. In "minimum not 0", 20..119 with a page of 10 ends
            // at 110.
            const int Past = Case.Move > 0 ? (Horz ? R.Right : R.Bottom) + 10 : (Horz ? R.Left : R.Top) - 10;
            Fixture.MoveTo(Horz ? Past : Across, Horz ? Across : Past);
            Fixture.MoveTo(Horz ? Past + Case.Move : Across, Horz ? Across : Past + Case.Move);
        }
        // A release sends SB_THUMBPOSITION and then SB_ENDSCROLL at the drag's last position. With
        // no move, that is the starting position 30.
        Fixture.Release();
        EXPECT_FALSE(Fixture.Scroll->ThumbTracking);
        EXPECT_EQ(Fixture.Requests(Horz ? WM_HSCROLL : WM_VSCROLL), Case.Expected);
        // Every request of a case carries the same position, so the first request's value is the
        // drag's final one.
        EXPECT_EQ(GetScrollPos(Fixture.Probe->Handle, Case.Kind), Case.Expected.front().second)
            << "the window's own position follows the drag";
    }
}

TEST(ScrollWnd, APressWhoseCaptureGoesElsewhereEndsThere)
{
    struct TCase {
        const char* Name;
        bool OnThumb;
        TRequests Expected;
    };
    const TCase Cases[] = {
        {"arrow press", false, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
        {"thumb drag", true, {{SB_THUMBPOSITION, 0}, {SB_ENDSCROLL, 0}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TScrolledProbe Fixture;
        const TRect V = Fixture.BarRect(SB_VERT);
        const int X = V.Left + 3;
        int Size = 0;
        int Start = 0;
        CalcThumb(Fixture.Scroll->VertBar.get(), V, Size, Start);
        // The thumb's middle for the drag; otherwise 3 pixels above the bottom, on the down arrow.
        const int Y = Case.OnThumb ? Start + Size / 2 : V.Bottom - 3;
        Fixture.Press(SB_VERT, X, Y);
        ASSERT_EQ(GetCapture(), Fixture.Probe->Handle);
        // Taking the capture to the form sends WM_CAPTURECHANGED to the probe, and the subclass
        // ends the press there: PressedPart and ThumbTracking are cleared at once.
        SetCapture(Fixture.Form->Handle());
        EXPECT_EQ(Fixture.Probe->Heard(WM_CAPTURECHANGED), 1);
        EXPECT_EQ(ScrollTracking.PressedPart, sbpNone);
        EXPECT_FALSE(Fixture.Scroll->ThumbTracking);
        // A repeat tick and a move after the capture went must add nothing. The expected list
        // holds only the press's first request and one SB_ENDSCROLL, so for the thumb the drag
        // ends at its start, 0.
        Fixture.Tick(sbRepeatTimer);
        Fixture.MoveTo(X - 30, Y);
        EXPECT_EQ(Fixture.Requests(WM_VSCROLL), Case.Expected) << "no repeat and no second end";
        EXPECT_EQ(Fixture.Probe->Heard(WM_MOUSEMOVE), 1) << "mouse moves reach the window again";
        // The form still holds the capture; it is let go so the next case starts free.
        ReleaseCapture();
    }
}

TEST(ScrollWnd, AWindowThatLeavesTakesTheHoverWithIt)
{
    for (bool Destroyed : {true, false}) {
        SCOPED_TRACE(Destroyed ? "window destroyed" : "subclass taken off");
        TScrolledProbe First;
        const TRect V = First.BarRect(SB_VERT);
        // A non-client move over the vertical bar makes it the hovered bar in the shared
        // ScrollTracking.
        First.Probe->Send(WM_NCMOUSEMOVE, HTVSCROLL, MAKELPARAM(V.Left + 2, V.Top + 30));
        ASSERT_EQ(ScrollTracking.HoverBar, SB_VERT);
        if (Destroyed)
            DestroyWindow(First.Probe->Handle);
        else
            FreeAndNil(First.Scroll);
        // Either way of leaving, destroying the window or freeing the subclass, resets HoverBar
        // and MouseWnd, so the shared state names no window that has gone.
        EXPECT_EQ(ScrollTracking.HoverBar, -1);
        EXPECT_EQ(ScrollTracking.MouseWnd, nullptr);

        TScrolledProbe Second(true, true);
        const TRect Other = Second.BarRect(SB_VERT);
        Second.Probe->Send(WM_NCMOUSEMOVE, HTVSCROLL, MAKELPARAM(Other.Left + 2, Other.Top + 30));
        // The second window's hover rectangle must be its own bar's, not one left over from the
        // first window.
        EXPECT_EQ(ScrollTracking.HoverRect, Other) << "the next window's hover starts on its own bar";
        DestroyWindow(Second.Probe->Handle);
    }
}

TEST(ScrollWnd, OnlyAWindowThatAsksForItGetsThePositionInLParam)
{
    for (intptr_t Answer : {0, 1}) {
        SCOPED_TRACE(Answer);
        TScrolledProbe Fixture;
        Fixture.Probe->BeforeScrollAnswer = Answer;
        // SendScrollMessage first asks the window with SMC_BEFORESCROLL; BeforeScrollAnswer is the
        // probe's reply. Position 70000 does not fit the 16-bit high word of wParam, so the full
        // value goes in lParam only when the window answered 1.
        SendScrollMessage(Fixture.Probe->Handle, WM_VSCROLL, SB_THUMBTRACK, 70000);
        ASSERT_EQ(Fixture.Probe->Heard(WM_VSCROLL), 1);
        TMessage Request{};
        for (const TMessage& Message : Fixture.Probe->Log)
            if (Message.Msg == WM_VSCROLL)
                Request = Message;
        EXPECT_EQ(Request.LParam, Answer == 1 ? 70000 : 0);
        // wParam carries the position cut to 16 bits whatever the answer: 70000 as uint16_t is
        // 70000 - 65536 = 4464.
        EXPECT_EQ(Request.WParam, MAKEWPARAM(SB_THUMBTRACK, static_cast<uint16_t>(70000)));
        // When the answer is 0 the subclass sets the window's position itself, held to its range,
        // so 70000 ends at the last position, 90. When the answer is 1 the position is left alone
        // at 0.
        EXPECT_EQ(GetScrollPos(Fixture.Probe->Handle, SB_VERT), Answer == 1 ? 0 : 90)
            << "a window that does not ask has its position set (held to its range)";
        // One notice before and one after each request. The after-notice is the last message the
        // window hears, so it follows the request.
        EXPECT_EQ(Fixture.Probe->Heard(SM_SKINCMD, SMC_BEFORESCROLL), 1);
        EXPECT_EQ(Fixture.Probe->Heard(SM_SKINCMD, SMC_AFTERSCROLL), 1);
        EXPECT_EQ(Fixture.Probe->Log.back().Msg, SM_SKINCMD);
    }
}

// The window's own scroll handling is its owner's code, which may free the owner and with it
// the subclass (a scroll event whose handler frees the control), at any request of a press:
// the subclass touches itself no more, and the press ends with it.
TEST(ScrollWnd, ARequestWhoseHandlerFreesTheSubclassEndsThePressThere)
{
    // The moment at which the handler frees the subclass and destroys the window. SentRequest and
    // Wheel involve no press at all.
    enum TStep { AtPress, Repeat, ArrowRelease, ThumbMove, ThumbRelease, CaptureTaken, SentRequest, Wheel };
    struct TCase {
        const char* Name;
        bool OnThumb;
        TStep FreesAt;
    };
    const TCase Cases[] = {
        {"the press itself", false, AtPress},
        {"a repeat", false, Repeat},
        {"an arrow's release", false, ArrowRelease},
        {"a thumb's move", true, ThumbMove},
        {"a thumb's release", true, ThumbRelease},
        {"the capture taken", false, CaptureTaken},
        {"a request the program sends, no press", false, SentRequest},
        {"a wheel notch, no press", false, Wheel},
    };
    // Beneath the subclass, where the window's own procedure takes the request.
    struct THandler {
        // The handler acts once: it disarms itself before freeing, so messages sent during
        // DestroyWindow do not free a second time.
        bool Armed = false;
        // The message whose arrival frees: WM_VSCROLL, or WM_MOUSEWHEEL for the wheel case.
        UINT Msg = WM_VSCROLL;
        // Points at the fixture's Scroll pointer, so FreeAndNil leaves it nullptr, which each case
        // checks afterwards.
        TskScrollWnd** Subclass = nullptr;
        // Counts the frees; every case expects exactly one.
        int Freed = 0;
    };
    // Once armed, the procedure frees the subclass and destroys the window, then returns 0 without
    // passing the message on. Every other message goes on through DefSubclassProc.
    const SUBCLASSPROC Frees = [](HWND H, UINT Msg, WPARAM WP, LPARAM LP, UINT_PTR, DWORD_PTR Data) -> LRESULT {
        auto* Handler = reinterpret_cast<THandler*>(Data);
        if (Msg == Handler->Msg && Handler->Armed) {
            Handler->Armed = false;
            ++Handler->Freed;
            FreeAndNil(*Handler->Subclass);
            DestroyWindow(H);
            return 0;
        }
        return DefSubclassProc(H, Msg, WP, LP);
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TScrolledProbe Fixture;
        const HWND Wnd = Fixture.Probe->Handle;
        // The fixture's subclass is freed and made again after the handler is set, so the handler
        // lies beneath the new subclass.
        FreeAndNil(Fixture.Scroll);
        THandler Handler;
        Handler.Subclass = &Fixture.Scroll;
        SetWindowSubclass(Wnd, Frees, 1, reinterpret_cast<DWORD_PTR>(&Handler));
        Fixture.Scroll = New<TskScrollWnd>(Wnd, true, "EDIT", Fixture.Skin.Manager, nullptr);
        const TRect V = Fixture.BarRect(SB_VERT);
        int Size = 0;
        int Start = 0;
        CalcThumb(Fixture.Scroll->VertBar.get(), V, Size, Start);
        const int X = V.Left + 3;
        const int Y = Case.OnThumb ? Start + Size / 2 : V.Bottom - 3;
        {
            // The watch spans the press, the step and the pump: everything that runs around the
            // free.
            TFreedMemoryWatch Watch;
            // For AtPress the handler is armed before the press, so the press's first request
            // frees. In every other case it is armed only after the press, so the press itself
            // goes through.
            Handler.Armed = Case.FreesAt == AtPress;
            Handler.Msg = Case.FreesAt == Wheel ? WM_MOUSEWHEEL : WM_VSCROLL;
            // The sent request and the wheel need no press; every other case starts one on the
            // arrow or the thumb.
            if (Case.FreesAt != SentRequest && Case.FreesAt != Wheel)
                Fixture.Press(SB_VERT, X, Y);
            Handler.Armed = true;
            switch (Case.FreesAt) {
            case SentRequest: Fixture.Probe->Send(WM_VSCROLL, SB_LINEDOWN, 0); break;
            // One notch toward the user: WHEEL_DELTA, negated, in the high word of wParam.
            case Wheel: Fixture.Probe->Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0); break;
            case AtPress: break;
            case Repeat: Fixture.Tick(sbRepeatTimer); break;
            case ThumbMove: Fixture.MoveTo(X, Y + 20); break;
            case CaptureTaken: SetCapture(Fixture.Form->Handle()); break;
            case ArrowRelease:
            case ThumbRelease: Fixture.Release(); break;
            }
            // Pump lets posted and timer messages run after the free, so a press or timer left
            // over would act here.
            Pump();
        }
        EXPECT_EQ(Handler.Freed, 1);
        EXPECT_EQ(Fixture.Scroll, nullptr);
        EXPECT_FALSE(IsWindow(Wnd));
        EXPECT_EQ(ScrollTracking.PressedPart, sbpNone) << "no press is left over";
        EXPECT_EQ(ScrollTracking.MouseWnd, nullptr);
        // After CaptureTaken the form may still hold the capture; it is released for the next
        // case.
        EXPECT_NE(GetCapture(), Wnd);
        ReleaseCapture();
    }
}

TEST(ScrollWnd, WithoutAnActiveSkinEveryMessageGoesOnUnchanged)
{
    // Made with false; the cases below expect each message to reach the probe untouched.
    TScrolledProbe Fixture(false);
    const TRect V = Fixture.BarRect(SB_VERT);
    Fixture.Probe->Send(WM_NCRBUTTONDOWN, HTVSCROLL, MAKELPARAM(V.Left + 2, V.Top + 30));
    EXPECT_EQ(Fixture.Probe->Heard(WM_NCRBUTTONDOWN), 1);
    Fixture.Probe->Send(WM_NCHITTEST, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(Fixture.Probe->Heard(WM_NCHITTEST), 1);
    EXPECT_EQ(Fixture.Probe->Command(SMC_ISSKINNED), 0);

    // A window of the same style and size with no subclass gives the client size to compare: the
    // subclassed one must reserve just what the system itself reserves.
    TProbeWindow Plain(Fixture.Form->Handle(), WS_VSCROLL | WS_HSCROLL | WS_BORDER, 150, 110);
    RECT Subclassed{};
    RECT Unsubclassed{};
    GetClientRect(Fixture.Probe->Handle, &Subclassed);
    GetClientRect(Plain.Handle, &Unsubclassed);
    EXPECT_EQ(Subclassed.right, Unsubclassed.right);
    EXPECT_EQ(Subclassed.bottom, Unsubclassed.bottom);
}

TEST(ScrollWnd, DestroyingTheWindowDetachesTheSubclassAndItsBars)
{
    TScrolledProbe Fixture;
    // Destroying the window detaches the subclass and drops both bars. The probe still hears
    // WM_NCDESTROY through it.
    DestroyWindow(Fixture.Probe->Handle);
    EXPECT_TRUE(Fixture.Scroll->Detached);
    EXPECT_EQ(Fixture.Scroll->HorzBar, nullptr);
    EXPECT_EQ(Fixture.Scroll->VertBar, nullptr);
    EXPECT_EQ(Fixture.Probe->Heard(WM_NCDESTROY), 1);
}

TEST(ScrollWnd, ASkinnedAutoScrollFrameHasSkinnedBarsUntilTheSkinGoes)
{
    subclasstest::TScrollSkin Skin;
    TkGeneralData Group;
    Group.ClassName = "GROUPBOX";
    Skin.Manager->Sections().push_back(Group);
    // The manager, as an integer, is the argument sent with each command below.
    const auto Own = reinterpret_cast<intptr_t>(Skin.Manager);
    TForm* Form = MakeForm(200, 150);
    auto* Frame = New<TFrame>(Form);
    auto* Adapter = New<TkFrameAdapter>(Frame);
    Adapter->SkinData()->SetSkinManager(Skin.Manager);
    Frame->SetBounds(0, 0, 120, 90);
    Frame->SetParent(Form);
    Frame->HandleNeeded();
    // The scroll subclass is put only on a frame that auto-scrolls, as the end of the test shows.
    ASSERT_TRUE(Frame->AutoScroll());

    // SMC_REFRESH puts the scroll subclass on the frame and shares the adapter's skin data with
    // it.
    SendCommand(Frame, SMC_REFRESH, Own);
    TskScrollWnd* Scroll = Adapter->ScrollSubclass();
    ASSERT_NE(Scroll, nullptr);
    EXPECT_EQ(GetWndSubclass(Frame->Handle()), Scroll);
    EXPECT_EQ(Scroll->SkinData, Adapter->SkinData());
    // A second refresh keeps the same subclass rather than stacking another on the window.
    SendCommand(Frame, SMC_REFRESH, Own);
    EXPECT_EQ(Adapter->ScrollSubclass(), Scroll) << "one subclass per window";

    // SMC_REMOVESKIN takes the subclass off the window, and the adapter handles the frame's
    // messages again.
    SendCommand(Frame, SMC_REMOVESKIN, Own);
    EXPECT_EQ(Adapter->ScrollSubclass(), nullptr);
    EXPECT_EQ(GetWndSubclass(Frame->Handle()), nullptr);
    EXPECT_EQ(SendCommand(Frame, SMC_ISSKINNED), 1) << "the adapter has the frame's messages again";

    // Without AutoScroll a refresh puts no subclass on the frame.
    Frame->SetAutoScroll(false);
    SendCommand(Frame, SMC_REFRESH, Own);
    EXPECT_EQ(Adapter->ScrollSubclass(), nullptr) << "a frame without AutoScroll keeps its own bars";
    Form->Free();
}

// A popup's parent is its owner, as the system gives it: an owned popup is a size grip only
// in the corner of its owner's client area, an unowned one wherever it is.
TEST(ScrollWnd, AnOwnedPopupHasASizeGripOnlyInItsOwnersCorner)
{
    struct TCase {
        const char* Name;
        bool Owned;
        bool AtOwnersCorner;
        bool Grip;
    } Cases[] = {
        {"unowned", false, false, true},
        {"owned, elsewhere", true, false, false},
        {"owned, in the owner's corner", true, true, true},
    };
    subclasstest::TScrollSkin Skin;
    TProbeWindow Owner(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300);
    RECT Client{};
    GetClientRect(Owner.Handle, &Client);
    // The owner's client rectangle in screen coordinates, the same coordinates in which a popup is
    // placed.
    MapWindowPoints(Owner.Handle, nullptr, reinterpret_cast<POINT*>(&Client), 2);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TProbeWindow Popup(nullptr, WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_BORDER, 150, 110);
        if (Case.Owned)
            SetWindowLongPtrA(Popup.Handle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Owner.Handle));
        // The popup is 150 by 110, so at this point its bottom right meets the bottom right of the
        // owner's client area.
        const POINT At = Case.AtOwnersCorner ? POINT{Client.right - 150, Client.bottom - 110}
                                             : POINT{Client.left + 20, Client.top + 20};
        SetWindowPos(Popup.Handle, nullptr, At.x, At.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (int Bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO SI = Info(0, 99, 10, 0);
            // Both bars get 100 places with a page of 10, so both show and a corner box stands
            // between them.
            SetScrollInfo(Popup.Handle, Bar, &SI, FALSE);
        }
        auto* Scroll = New<TskScrollWnd>(Popup.Handle, true, "EDIT", Skin.Manager, nullptr);
        const TRect Box = Scroll->CornerBox(Popup.Handle);
        Popup.Log.clear();
        const intptr_t Answer = Popup.Send(WM_NCHITTEST, 0, MAKELPARAM(Box.Left + 2, Box.Top + 2));
        // HTBOTTOMRIGHT only where the corner box is a grip. Otherwise the hit test goes on to the
        // popup's own procedure, which hears it once.
        EXPECT_EQ(Answer == HTBOTTOMRIGHT, Case.Grip) << Answer;
        EXPECT_EQ(Popup.Heard(WM_NCHITTEST), Case.Grip ? 0 : 1);
        FreeAndNil(Scroll);
    }
}

// The corner box of a window that fills its form's corner is the form's size grip: the real
// pointer dragging it sizes the form from that corner, as the form's own corner would, in
// either layout, and leaves the window where it stands; a form of fixed size is not sized.
TEST(ScrollWnd, DraggingTheSizeGripInTheFormsCornerSizesTheForm)
{
    const struct {
        const char* Name;
        bool Mirrored;
        bool Sizeable;
    } Cases[] = {{"left to right", false, true}, {"mirrored", true, true}, {"fixed size", false, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The pointer is parked away from the form first, so no hover is under way before the drag
        // starts.
        RestAway();
        TScrolledProbe Fixture;
        TForm* Form = Fixture.Form;
        // The subclass is freed while the form's style and the probe's place change, then made
        // again on the moved probe.
        FreeAndNil(Fixture.Scroll);
        // The form's window holds the probe: its frame is made sizeable in place.
        if (Case.Sizeable) {
            // WS_THICKFRAME makes the form sizeable; SWP_FRAMECHANGED below applies the new frame.
            SetWindowLongPtrA(Form->Handle(), GWL_STYLE, GetWindowLongPtrA(Form->Handle(), GWL_STYLE) | WS_THICKFRAME);
            SetWindowPos(Form->Handle(), nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        }
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        if (Case.Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        const HWND Wnd = Fixture.Probe->Handle;
        RECT Client{};
        GetClientRect(Form->Handle(), &Client);
        // Moving the 150 by 110 probe so that its bottom right meets the form's client corner
        // makes its corner box the form's size grip, which IsSizeGripPos confirms.
        SetWindowPos(Wnd, nullptr, Client.right - 150, Client.bottom - 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Fixture.Scroll = New<TskScrollWnd>(Wnd, true, "EDIT", Fixture.Skin.Manager, nullptr);
        Pump();
        const TRect Box = Fixture.Scroll->CornerBox(Wnd);
        ASSERT_TRUE(Fixture.Scroll->IsSizeGripPos(Wnd));
        RECT FormBefore{};
        RECT WndBefore{};
        GetWindowRect(Form->Handle(), &FormBefore);
        GetWindowRect(Wnd, &WndBefore);
        // In a mirrored form the grip is the bottom left corner, so the drag goes 24 pixels left
        // instead of right.
        const int DX = Case.Mirrored ? -24 : 24;
        // From the middle of the corner box, 24 pixels down, in four steps of 6.
        DragOnAnotherThread({(Box.Left + Box.Right) / 2, (Box.Top + Box.Bottom) / 2}, DX, 24);
        RECT FormAfter{};
        RECT WndAfter{};
        GetWindowRect(Form->Handle(), &FormAfter);
        GetWindowRect(Wnd, &WndAfter);
        EXPECT_EQ(WndAfter.right - WndAfter.left, WndBefore.right - WndBefore.left) << "the window keeps its size";
        EXPECT_EQ(WndAfter.bottom - WndAfter.top, WndBefore.bottom - WndBefore.top);
        // Sizing from a bottom corner never moves the top, in any case.
        EXPECT_EQ(FormAfter.top, FormBefore.top);
        if (!Case.Sizeable) {
            EXPECT_TRUE(EqualRect(&FormAfter, &FormBefore)) << "a form of fixed size stays";
            continue;
        }
        EXPECT_GT(FormAfter.bottom, FormBefore.bottom) << "the form grows downwards";
        if (Case.Mirrored) {
            EXPECT_LT(FormAfter.left, FormBefore.left) << "and to the left, from its bottom left corner";
            EXPECT_EQ(FormAfter.right, FormBefore.right);
        } else {
            EXPECT_GT(FormAfter.right, FormBefore.right) << "and to the right, from its bottom right corner";
            EXPECT_EQ(FormAfter.left, FormBefore.left);
        }
    }
}

// A plain window with both bars shown, scrolled half-way, in every state (its thumb dragged
// too): each print gives the picture the screen shows, the skinned bars included. (Its frame is all bars: the
// system's print leaves a border of the system's out.)
TEST(ScrollWnd, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<> Stage;
    // Registers the window class that the kind below names.
    TProbeWindow::Register("TarnSubclassProbe");
    // The kind gives its name, window class and bar styles, the factory that puts the scroll
    // subclass on, and the filler that gives both bars 100 places with a page of 10 at 40.
    const subclasstest::TSubclassedKind Plain{"scrolled window", "TarnSubclassProbe", WS_VSCROLL | WS_HSCROLL,
                                              [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                  return New<TskScrollWnd>(W, true, "EDIT", M, nullptr);
                                              },
                                              [](HWND W) {
                                                  for (int Bar : {SB_HORZ, SB_VERT}) {
                                                      SCROLLINFO SI = Info(0, 99, 10, 40);
                                                      SetScrollInfo(W, Bar, &SI, FALSE);
                                                  }
                                              }};
    // Every state listed is compared, the hot arrow, the disabled window, mirroring, the left bar
    // and the dragged thumb among them.
    EXPECT_EQ(Stage.PrintsDiffer({Plain}, {TShownState::Still, TShownState::Hot, TShownState::Disabled,
                                           TShownState::RightToLeftScrolled, TShownState::LeftBarScrolled,
                                           TShownState::ThumbDragged}),
              "");
}

// A press on an arrow or on the track scrolls the window at once, and the bar held down shows
// the position the press gave, on the screen as in every print, before any repeat.
TEST(ScrollWnd, AHeldPressShowsThePositionItsFirstRequestGave)
{
    const struct {
        const char* Name;
        bool OnTrack;
    } Cases[] = {{"down arrow", false}, {"track after the thumb", true}};
    subclasstest::TPrintStage<> Stage;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TProbeWindow Probe(Stage.Form->Handle(), WS_VSCROLL | WS_HSCROLL, 150, 110);
        // Both bars have 20 places with 5 shown, at 5, and the frame is painted.
        auto* Scroll = SkinScrollingProbe(Probe, Stage.Skin.Manager);
        TRect V;
        Scroll->GetBarRect(SB_VERT, Probe.Handle, V);
        int Size = 0;
        int Start = 0;
        CalcThumb(Scroll->VertBar.get(), V, Size, Start);
        // On the track the point is 4 pixels past the thumb's end; on the arrow it is 3 above the
        // bar's bottom.
        const int Y = Case.OnTrack ? Start + Size + 4 : V.Bottom - 3;
        // A press sent by hand, with no repeat tick after it, so any change comes from the press's
        // first request.
        Probe.Send(WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(V.Left + 3, Y));
        ASSERT_GT(GetScrollPos(Probe.Handle, SB_VERT), 5) << "the press scrolled the window";
        EXPECT_EQ(PrintsDifferFromScreen(Probe.Handle), "");
        // The release ends the press and frees the capture before the subclass goes.
        Probe.Send(WM_LBUTTONUP, 0, 0);
        Scroll->Free();
    }
}

// A bar too short for a thumb between its arrows has no part between them: a click there,
// by the real pointer, scrolls nothing on either bar (the system's own tracking of a bar it
// does not show stays out).
TEST(ScrollWnd, AClickBetweenTheArrowsOfABarTooShortForAThumbScrollsNothing)
{
    const struct {
        const char* Name;
        int Kind;
    } Cases[] = {{"horizontal", SB_HORZ}, {"vertical", SB_VERT}};
    subclasstest::TPrintStage<> Stage;
    HWND Form = Stage.Form->Handle();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        RestAway();
        const bool Horz = Case.Kind == SB_HORZ;
        // Two arrows plus the minimum thumb long. The assert below checks that at this length the
        // middle point is no part, before the real click is made.
        const int Length = 2 * DefaultScrollWidth + DefaultMinThumbSize;
        // Only the bar under test is set; the other side is 60 pixels.
        TProbeWindow Probe(Form, Horz ? WS_HSCROLL : WS_VSCROLL, Horz ? Length : 60, Horz ? 60 : Length);
        SCROLLINFO SI = Info(0, 99, 10, 40);
        SetScrollInfo(Probe.Handle, Case.Kind, &SI, FALSE);
        auto* Scroll = New<TskScrollWnd>(Probe.Handle, true, "EDIT", Stage.Skin.Manager, nullptr);
        RedrawWindow(Probe.Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        TRect R;
        Scroll->GetBarRect(Case.Kind, Probe.Handle, R);
        POINT Middle{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
        ASSERT_EQ(GetPartAt(Scroll->Bar(Case.Kind), R, Middle.x, Middle.y), sbpNone);
        Probe.Log.clear();
        // ClickAt takes a point in the form's client area, so the middle is mapped from screen
        // coordinates.
        ScreenToClient(Form, &Middle);
        ClickAt(Form, Middle);
        Pump();
        EXPECT_EQ(Probe.Heard(Horz ? WM_HSCROLL : WM_VSCROLL), 0);
        // The position stays at the 40 set above.
        EXPECT_EQ(GetScrollPos(Probe.Handle, Case.Kind), 40);
        EXPECT_EQ(PrintsDifferFromScreen(Probe.Handle), "");
        RestAway();
        Scroll->Free();
    }
}

// A scroll request the program sends the window itself (not a press on the bar) scrolls it:
// the skinned bar then shows the new position, on the screen as in every print.
TEST(ScrollWnd, ARequestFromTheProgramLeavesTheBarShowingTheNewPosition)
{
    const struct {
        const char* Name;
        UINT Msg;
        int Kind;
        int Code;
    } Cases[] = {{"vertical page", WM_VSCROLL, SB_VERT, SB_PAGEDOWN},
                 {"horizontal line", WM_HSCROLL, SB_HORZ, SB_LINEDOWN}};
    subclasstest::TPrintStage<> Stage;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TProbeWindow Probe(Stage.Form->Handle(), WS_VSCROLL | WS_HSCROLL, 150, 110);
        auto* Scroll = SkinScrollingProbe(Probe, Stage.Skin.Manager);
        // The request goes straight to the window, not through a press; the bar must then be drawn
        // at the position the window set.
        Probe.Send(Case.Msg, Case.Code, 0);
        Pump();
        ASSERT_GT(GetScrollPos(Probe.Handle, Case.Kind), 5);
        EXPECT_EQ(PrintsDifferFromScreen(Probe.Handle), "");
        Scroll->Free();
    }
}

// A plain window's border, of each kind and together (a static edge outside the line border,
// a client edge inside it), stands around the skinned bars on the screen, in either layout and
// with the vertical bar on the left: its print shows it there too.
TEST(ScrollWnd, APrintShowsTheWindowsBorderAroundTheSkinnedBars)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<> Stage;
    TProbeWindow::Register("TarnSubclassProbe");
    const auto Make = [](HWND W, TkSkinManager* M) -> TskMainWnd* {
        return New<TskScrollWnd>(W, true, "EDIT", M, nullptr);
    };
    const auto Fill = [](HWND W) {
        for (int Bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO SI = Info(0, 99, 10, 40);
            SetScrollInfo(W, Bar, &SI, FALSE);
        }
    };
    const DWORD Bars = WS_VSCROLL | WS_HSCROLL;
    // Each border style alone and in every pairing, with and without WS_BORDER. All share the
    // class, the factory and the filler, so the border is the only difference.
    const std::vector<subclasstest::TSubclassedKind> Kinds{
        {"no border", "TarnSubclassProbe", Bars, Make, Fill},
        {"border", "TarnSubclassProbe", Bars | WS_BORDER, Make, Fill},
        {"client edge", "TarnSubclassProbe", Bars, Make, Fill, WS_EX_CLIENTEDGE},
        {"static edge", "TarnSubclassProbe", Bars, Make, Fill, WS_EX_STATICEDGE},
        {"border and client edge", "TarnSubclassProbe", Bars | WS_BORDER, Make, Fill, WS_EX_CLIENTEDGE},
        {"border and static edge", "TarnSubclassProbe", Bars | WS_BORDER, Make, Fill, WS_EX_STATICEDGE},
        {"static and client edge", "TarnSubclassProbe", Bars, Make, Fill, WS_EX_STATICEDGE | WS_EX_CLIENTEDGE},
        {"border, static and client edge", "TarnSubclassProbe", Bars | WS_BORDER, Make, Fill,
         WS_EX_STATICEDGE | WS_EX_CLIENTEDGE},
    };
    // Each kind is printed still, scrolled, mirrored and scrolled, and with its bar on the left.
    EXPECT_EQ(Stage.PrintsDiffer(Kinds, {TShownState::Still, TShownState::Scrolled, TShownState::RightToLeftScrolled,
                                         TShownState::LeftBarScrolled}),
              "");
}

// A right-to-left window, mirrored or with its bar on the left, scrolled: the screen shows
// both skinned bars where the frame reserves them, off the client area, each arrow at its
// own end; the real pointer's click on a shown arrow and drag of a shown thumb scroll the
// window the way the bar shows.
TEST(ScrollWnd, ARightToLeftWindowShowsItsBarsWhereThePointerActsOnThem)
{
    subclasstest::TPrintStage<> Stage;
    HWND Form = Stage.Form->Handle();
    // How the window is made and which subclass it gets: the probe takes TskScrollWnd, the edit
    // and the list box TskEditWnd, and the tree view TskTreeViewWnd.
    enum TMade { Plain, Edit, Tree };
    struct TKind {
        const char* Name;
        const char* Class;
        DWORD Style;
        TMade Made;
    };
    const DWORD Bars = WS_VSCROLL | WS_HSCROLL;
    const TKind Kinds[] = {
        {"scrolled window", "TarnSubclassProbe", Bars, Plain},
        {"memo", "EDIT", Bars | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, Edit},
        {"list box", "LISTBOX", Bars | LBS_NOINTEGRALHEIGHT, Edit},
        {"tree view", WC_TREEVIEWA, Bars | TVS_HASLINES, Tree},
    };
    const struct {
        const char* Name;
        DWORD ExStyle;
    } Layouts[] = {{"mirrored", WS_EX_LAYOUTRTL},
                   {"bar on the left, read right to left", WS_EX_LEFTSCROLLBAR | WS_EX_RTLREADING},
                   {"mirrored, bar on the left", WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR}};
    // A section's plain colour as the screen's pixels give it.
    const auto Shown = [](const char* Section) { return PixelOf(subclasstest::ScrollSection(Section).Normal); };
    // A screen point as a point of the form's client area, where the pointer is put.
    const auto OnForm = [Form](int X, int Y) {
        POINT P{X, Y};
        ScreenToClient(Form, &P);
        return P;
    };
    RECT FormClient{};
    GetClientRect(Form, &FormClient);
    for (const auto& Layout : Layouts)
        for (const TKind& Kind : Kinds) {
            SCOPED_TRACE(std::string(Kind.Name) + ", " + Layout.Name);
            // The pointer rests in the form's bottom right corner, away from where the window will
            // stand.
            MoveTo(Form, {FormClient.right - 3, FormClient.bottom - 3});
            std::unique_ptr<TProbeWindow> Probe;
            HWND Wnd = nullptr;
            if (Kind.Made == Plain) {
                Probe = std::make_unique<TProbeWindow>(Form, Kind.Style, 150, 90, Kind.Class, Layout.ExStyle);
                // Set so that the arrow clicks and thumb drags below change the probe's position.
                Probe->ScrollsItself = true;
                Wnd = Probe->Handle;
                for (int Bar : {SB_HORZ, SB_VERT}) {
                    SCROLLINFO SI = Info(0, 99, 10, 0);
                    SetScrollInfo(Wnd, Bar, &SI, FALSE);
                }
            } else {
                // System controls get a client edge; the font and the wide lines give them content
                // so both bars show.
                Wnd = CreateWindowExA(Layout.ExStyle | WS_EX_CLIENTEDGE, Kind.Class, "",
                                      WS_CHILD | WS_VISIBLE | Kind.Style, 10, 10, 150, 90, Form, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
                SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
                subclasstest::FillWithWideLines(Wnd);
            }
            TkSkinManager* Manager = Stage.Skin.Manager;
            TskScrollWnd* Scroll = Kind.Made == Plain  ? New<TskScrollWnd>(Wnd, true, "EDIT", Manager, nullptr)
                                   : Kind.Made == Edit ? New<TskEditWnd>(Wnd, true, "EDIT", Manager, nullptr)
                                                       : New<TskTreeViewWnd>(Wnd, true, "EDIT", Manager, nullptr);
            // One page down and right first, so each thumb stands away from its start and the
            // arrows on both ends have room to scroll.
            SendMessageA(Wnd, WM_VSCROLL, SB_PAGEDOWN, 0);
            SendMessageA(Wnd, WM_HSCROLL, SB_PAGERIGHT, 0);
            RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            Pump();
            ASSERT_TRUE(Scroll->VertBar->Visible && Scroll->HorzBar->Visible);
            EXPECT_EQ(Scroll->LeftScrollBar, (Layout.ExStyle & WS_EX_LEFTSCROLLBAR) != 0);

            RECT W{};
            GetWindowRect(Wnd, &W);
            RECT Client{};
            GetClientRect(Wnd, &Client);
            MapWindowPoints(Wnd, nullptr, reinterpret_cast<POINT*>(&Client), 2);
            TRect V;
            TRect H;
            Scroll->GetBarRect(SB_VERT, Wnd, V);
            Scroll->GetBarRect(SB_HORZ, Wnd, H);
            // With WS_EX_LEFTSCROLLBAR the vertical bar starts right inside the frame's left edge
            // and ends before the client area. Otherwise it ends right inside the right edge,
            // after the client area.
            EXPECT_TRUE(Scroll->LeftScrollBar ? V.Left == W.left + Scroll->LeftEdge && V.Right <= Client.left
                                              : V.Right == W.right - Scroll->RightEdge && V.Left >= Client.right)
                << "the vertical bar stands beside the client area, on its side";

            // A is the arrow length; A / 2 from a bar's end is the middle of its arrow.
            const int A = GetScrollBarMetric(Scroll->VertBar.get(), 0, true);
            int ThumbV = 0;
            int StartV = 0;
            CalcThumb(Scroll->VertBar.get(), V, ThumbV, StartV);
            int ThumbH = 0;
            int StartH = 0;
            CalcThumb(Scroll->HorzBar.get(), H, ThumbH, StartH);
            const TPixels Screen = ScreenPixels(Wnd, TPrintArea::Window);
            // Screen holds only the window's own pixels, so screen points are made relative to its
            // top left.
            const auto At = [&](int X, int Y) { return Screen.At(X - W.left, Y - W.top); };
            const int VX = (V.Left + V.Right) / 2;
            const int HY = (H.Top + H.Bottom) / 2;
            EXPECT_EQ(At(VX, V.Top + A / 2), Shown("SCROLLBTNTOP")) << "the up arrow at the top";
            EXPECT_EQ(At(VX, V.Bottom - A / 2), Shown("SCROLLBTNBOTTOM")) << "the down arrow at the bottom";
            EXPECT_EQ(At(VX, StartV + ThumbV / 2), Shown("SCROLLSLIDERV")) << "the thumb where it stands";
            EXPECT_EQ(At(H.Left + A / 2, HY), Shown("SCROLLBTNLEFT")) << "the left arrow at the left";
            EXPECT_EQ(At(H.Right - A / 2, HY), Shown("SCROLLBTNRIGHT")) << "the right arrow at the right";
            EXPECT_EQ(At(StartH + ThumbH / 2, HY), Shown("SCROLLSLIDERH")) << "the thumb where it stands";

            const auto Position = [Wnd](int Bar) {
                // Only SIF_POS is asked for, so only nPos is read back.
                SCROLLINFO SI{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
                GetScrollInfo(Wnd, Bar, &SI);
                return SI.nPos;
            };
            const int Down = Position(SB_VERT);
            ClickAt(Form, OnForm(VX, V.Bottom - A / 2));
            // The real click reaches the window through the input queue, so the wait pumps for up
            // to 2000 ms until the position changes.
            PumpUntil([&] { return Position(SB_VERT) != Down; }, 2000);
            EXPECT_GT(Position(SB_VERT), Down) << "the shown down arrow scrolls down";
            const int Left = Position(SB_HORZ);
            ClickAt(Form, OnForm(H.Left + A / 2, HY));
            PumpUntil([&] { return Position(SB_HORZ) != Left; }, 2000);
            EXPECT_LT(Position(SB_HORZ), Left) << "the shown left arrow scrolls left";

            // The arrow clicks moved the thumbs, so their places are computed again before one is
            // grabbed.
            CalcThumb(Scroll->VertBar.get(), V, ThumbV, StartV);
            const int Dragged = Position(SB_VERT);
            const POINT Grab = OnForm(VX, StartV + ThumbV / 2);
            // The thumb is dragged 12 pixels down from its middle.
            DragAt(Form, Grab, {Grab.x, Grab.y + 12}, [] {});
            EXPECT_GT(Position(SB_VERT), Dragged) << "the shown thumb dragged down scrolls down";
            CalcThumb(Scroll->HorzBar.get(), H, ThumbH, StartH);
            const int Slid = Position(SB_HORZ);
            const POINT Held = OnForm(StartH + ThumbH / 2, HY);
            DragAt(Form, Held, {Held.x - 12, Held.y}, [] {});
            EXPECT_LT(Position(SB_HORZ), Slid) << "the shown thumb dragged left scrolls left";

            // The subclass goes before its window. The probe is destroyed with its owner object,
            // and the system controls with DestroyWindow.
            Scroll->Free();
            if (Probe)
                Probe.reset();
            else
                DestroyWindow(Wnd);
        }
}

// The system keeps a hot look of its own for the bars it would draw: the real pointer
// passing over a skinned bar and leaving it must leave the skinned bar on the screen, in
// a window of the system's classes as in one of the program's.
TEST(ScrollWnd, ThePointerPassingOverABarLeavesTheSkinnedBarShown)
{
    subclasstest::TPrintStage<> Stage;
    HWND Form = Stage.Form->Handle();
    const struct {
        const char* Name;
        const char* Class;
        DWORD Style;
    } Kinds[] = {{"scrolled window", "TarnSubclassProbe", 0},
                 {"memo", "EDIT", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL},
                 {"list box", "LISTBOX", LBS_NOINTEGRALHEIGHT}};
    const auto Shown = [](const char* Section, bool Hot) {
        const auto Colors = subclasstest::ScrollSection(Section);
        return PixelOf(Hot ? Colors.Hot : Colors.Normal);
    };
    for (const auto& Kind : Kinds) {
        SCOPED_TRACE(Kind.Name);
        RestAway();
        const DWORD Style = WS_VSCROLL | WS_HSCROLL | Kind.Style;
        std::unique_ptr<TProbeWindow> Probe;
        HWND Wnd = nullptr;
        // A style of 0 marks the probe kind; the others are system controls.
        if (Kind.Style == 0) {
            Probe = std::make_unique<TProbeWindow>(Form, Style, 150, 90, Kind.Class);
            Wnd = Probe->Handle;
            for (int Bar : {SB_HORZ, SB_VERT}) {
                SCROLLINFO SI = Info(0, 99, 10, 0);
                SetScrollInfo(Wnd, Bar, &SI, FALSE);
            }
        } else {
            Wnd = CreateWindowExA(WS_EX_CLIENTEDGE, Kind.Class, "", WS_CHILD | WS_VISIBLE | Style, 10, 10, 150, 90,
                                  Form, nullptr, GetModuleHandleA(nullptr), nullptr);
            subclasstest::FillWithWideLines(Wnd);
        }
        TkSkinManager* Manager = Stage.Skin.Manager;
        TskScrollWnd* Scroll = Probe ? New<TskScrollWnd>(Wnd, true, "EDIT", Manager, nullptr)
                                     : New<TskEditWnd>(Wnd, true, "EDIT", Manager, nullptr);
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        ASSERT_TRUE(Scroll->VertBar->Visible);
        TRect V;
        Scroll->GetBarRect(SB_VERT, Wnd, V);
        RECT W{};
        GetWindowRect(Wnd, &W);
        const int A = GetScrollBarMetric(Scroll->VertBar.get(), 0, true);
        // The middle of the down arrow, in screen coordinates.
        const POINT Down{(V.Left + V.Right) / 2, V.Bottom - A / 2};
        const auto ShownAtDown = [&] {
            return ScreenPixels(Wnd, TPrintArea::Window).At(Down.x - W.left, Down.y - W.top);
        };
        // The window's own picture at once, before a hover tick could draw the bars again.
        const auto DrawnAtDown = [&] {
            HDC DC = GetWindowDC(Wnd);
            const COLORREF Pixel = GetPixel(DC, Down.x - W.left, Down.y - W.top);
            ReleaseDC(Wnd, DC);
            return PixelOf(Pixel);
        };
        // The first move sent by hand only marks the bar as entered; the arrow is still drawn
        // plain right after it.
        SendMessageA(Wnd, WM_NCMOUSEMOVE, HTVSCROLL, MAKELPARAM(Down.x, Down.y));
        EXPECT_EQ(DrawnAtDown(), Shown("SCROLLBTNBOTTOM", false)) << "the bar under the pointer as it enters";
        POINT OnBar = Down;
        ScreenToClient(Wnd, &OnBar);
        // The real pointer resting on the arrow makes the hover part sbpLineDown within 2000 ms.
        RestAt(Wnd, OnBar);
        PumpUntil([] { return ScrollTracking.HoverPart == sbpLineDown; }, 2000);
        // A further move while hovering draws the arrow hot, both in the window's DC and on the
        // screen.
        SendMessageA(Wnd, WM_NCMOUSEMOVE, HTVSCROLL, MAKELPARAM(Down.x, Down.y));
        EXPECT_EQ(DrawnAtDown(), Shown("SCROLLBTNBOTTOM", true)) << "the pointer moves on the arrow";
        EXPECT_EQ(ShownAtDown(), Shown("SCROLLBTNBOTTOM", true)) << "the pointer rests on the arrow";
        // The system tells the window that the pointer left its frame once it is in the
        // client area.
        int Left = 0;
        // Counts WM_NCMOUSELEAVE in Left and passes every message on.
        SetWindowSubclass(
            Wnd,
            [](HWND H, UINT Msg, WPARAM WP, LPARAM LP, UINT_PTR, DWORD_PTR Data) -> LRESULT {
                *reinterpret_cast<int*>(Data) += Msg == WM_NCMOUSELEAVE ? 1 : 0;
                return DefSubclassProc(H, Msg, WP, LP);
            },
            1, reinterpret_cast<DWORD_PTR>(&Left));
        // The pointer moves into the client area at (20, 20). Once the leave has been heard and
        // pumped, the arrow must show plain again.
        RestAt(Wnd, {20, 20});
        PumpUntil([&] { return Left > 0; }, 2000);
        Pump();
        EXPECT_GT(Left, 0);
        EXPECT_EQ(ShownAtDown(), Shown("SCROLLBTNBOTTOM", false)) << "the pointer left the bar";
        Scroll->Free();
        if (Probe)
            Probe.reset();
        else
            DestroyWindow(Wnd);
    }
}

// The pointer may jump in one move from one window's bar straight onto another window's bar
// of the same kind: the second window's bar under the pointer goes hot, the first's plain.
TEST(ScrollWnd, APointerThatJumpsFromOneWindowsBarToAnothersHoversTheSecond)
{
    subclasstest::TPrintStage<> Stage;
    HWND Form = Stage.Form->Handle();
    const auto Shown = [](const char* Section, bool Hot) {
        const auto Colors = subclasstest::ScrollSection(Section);
        return PixelOf(Hot ? Colors.Hot : Colors.Normal);
    };
    struct TBarWindow {
        std::unique_ptr<TProbeWindow> Probe;
        TskScrollWnd* Scroll = nullptr;
        // The vertical bar's rectangle in screen coordinates, as GetBarRect gives it.
        TRect V;
        // A screen point on an arrow as a point of the window's client area, where the pointer goes.
        POINT OnArrow(int Part, int A) const
        {
            // The middle of the up or the down arrow, mapped into the window's client coordinates
            // for RestAt.
            POINT P{(V.Left + V.Right) / 2, Part == sbpLineUp ? V.Top + A / 2 : V.Bottom - A / 2};
            ScreenToClient(Probe->Handle, &P);
            return P;
        }
        TPixels Screen() const { return ScreenPixels(Probe->Handle, TPrintArea::Window); }
    };
    RestAway();
    TBarWindow Windows[2];
    for (int I = 0; I < 2; ++I) {
        TBarWindow& W = Windows[I];
        // Two probes 90 wide placed 100 apart, so the pointer goes from the first one's down arrow
        // to the second one's up arrow in one move.
        W.Probe = std::make_unique<TProbeWindow>(Form, WS_VSCROLL, 90, 120);
        SetWindowPos(W.Probe->Handle, nullptr, 10 + 100 * I, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SCROLLINFO SI = Info(0, 99, 10, 40);
        SetScrollInfo(W.Probe->Handle, SB_VERT, &SI, FALSE);
        W.Scroll = New<TskScrollWnd>(W.Probe->Handle, true, "EDIT", Stage.Skin.Manager, nullptr);
        RedrawWindow(W.Probe->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        W.Scroll->GetBarRect(SB_VERT, W.Probe->Handle, W.V);
    }
    Pump();
    const int A = GetScrollBarMetric(Windows[0].Scroll->VertBar.get(), 0, true);
    // The colour the screen shows at the middle of an arrow of a window.
    const auto ArrowShown = [&](const TBarWindow& W, int Part) {
        RECT R{};
        GetWindowRect(W.Probe->Handle, &R);
        const int Y = Part == sbpLineUp ? W.V.Top + A / 2 : W.V.Bottom - A / 2;
        return W.Screen().At((W.V.Left + W.V.Right) / 2 - R.left, Y - R.top);
    };
    const TBarWindow& First = Windows[0];
    const TBarWindow& Second = Windows[1];
    RestAt(First.Probe->Handle, First.OnArrow(sbpLineDown, A));
    // The first window's down arrow is hovered and shows hot before the jump.
    ASSERT_TRUE(PumpUntil([&] { return ScrollTracking.HoverPart == sbpLineDown; }, 2000));
    ASSERT_EQ(ArrowShown(First, sbpLineDown), Shown("SCROLLBTNBOTTOM", true));

    RestAt(Second.Probe->Handle, Second.OnArrow(sbpLineUp, A));
    // The wait ends when the shared hover names the second bar's rectangle and its up arrow.
    PumpUntil([&] { return ScrollTracking.HoverRect == Second.V && ScrollTracking.HoverPart == sbpLineUp; }, 2000);
    EXPECT_EQ(ScrollTracking.HoverRect, Second.V) << "the second window's bar is hovered";
    EXPECT_EQ(ArrowShown(Second, sbpLineUp), Shown("SCROLLBTNTOP", true)) << "the arrow under the pointer";
    EXPECT_EQ(ArrowShown(Second, sbpLineDown), Shown("SCROLLBTNBOTTOM", false));
    // The first window's arrow must have gone plain, though the pointer never passed anywhere
    // between the two bars.
    EXPECT_EQ(ArrowShown(First, sbpLineDown), Shown("SCROLLBTNBOTTOM", false)) << "the first window's arrow";

    RestAway();
    // With the pointer away, the shared hover bar goes back to -1.
    PumpUntil([] { return ScrollTracking.HoverBar == -1; }, 2000);
    EXPECT_EQ(ArrowShown(Second, sbpLineUp), Shown("SCROLLBTNTOP", false)) << "the pointer went";
    for (TBarWindow& W : Windows) {
        W.Scroll->Free();
        W.Probe.reset();
    }
}

namespace {
// A scrolled window whose handling of a line request runs a loop of its own (a progress
// display, say), in which Inside acts once, at the request of the code Code numbered ActsAt.
struct TLoopingScroller {
    // The window procedure it replaced; every message is passed on to it after any looping.
    static inline WNDPROC Previous = nullptr;
    // Runs once, at the ActsAt-th request of code Code.
    static inline std::function<void()> Inside;
    // The request code watched for: SB_LINEDOWN for an arrow, SB_THUMBTRACK for a drag.
    static inline WORD Code = SB_LINEDOWN;
    // Counts requests of code Code; TLoopingProbe resets it for each case.
    static inline int LineRequests = 0;
    static inline int ActsAt = 1;
    static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
    {
        // The && stops at the first false test, so LineRequests grows only for WM_VSCROLL with the
        // watched code.
        if (Msg == WM_VSCROLL && LOWORD(WParam) == Code && ++LineRequests == ActsAt && Inside) {
            Inside();
            // After Inside, 150 ms of pumping stands for the loop: messages, timers among them,
            // are handled while the request is still running.
            const DWORD Start = GetTickCount();
            PumpUntil([&] { return GetTickCount() - Start >= 150; });
        }
        return CallWindowProcA(Previous, Wnd, Msg, WParam, LParam);
    }
};

// The fixture's probe handled by TLoopingScroller under its skin's subclass, for one case.
class TLoopingProbe {
public:
    // The statics are reset for each case, so counts and actions from the last case do not carry
    // over. The new subclass is made only after the swap.
    TLoopingProbe(TScrolledProbe& Fixture, WORD Code, int ActsAt, std::function<void()> Inside) : FFixture(Fixture)
    {
        const HWND Wnd = Fixture.Probe->Handle;
        FreeAndNil(Fixture.Scroll);
        TLoopingScroller::Previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TLoopingScroller::Proc)));
        TLoopingScroller::Code = Code;
        TLoopingScroller::LineRequests = 0;
        TLoopingScroller::ActsAt = ActsAt;
        TLoopingScroller::Inside = std::move(Inside);
        Fixture.Scroll = New<TskScrollWnd>(Wnd, true, "EDIT", Fixture.Skin.Manager, nullptr);
    }
    // Frees the subclass before putting the old procedure back, the reverse of the constructor's
    // order, and drops Inside so no later request runs it.
    ~TLoopingProbe()
    {
        FreeAndNil(FFixture.Scroll);
        SetWindowLongPtrA(FFixture.Probe->Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TLoopingScroller::Previous));
        TLoopingScroller::Inside = nullptr;
    }
    TLoopingProbe(const TLoopingProbe&) = delete;
    TLoopingProbe& operator=(const TLoopingProbe&) = delete;

private:
    TScrolledProbe& FFixture;
};
}

// A real press on an arrow whose first request runs a loop of the window's own, while the
// button is let go there, another window takes the capture, or the program disables or hides
// the window (at the end of its range, say): the press ends there. No repeat runs on, the
// mouse is free, and the next click elsewhere goes where it is given.
TEST(ScrollWnd, APressEndedWhileItsFirstRequestRunsALoopStaysEnded)
{
    const struct {
        const char* Name;
        std::function<void(HWND Wnd, HWND Other)> Inside;
        // The request at which it happens, the first or a repeat.
        int At;
    } Cases[] = {
        {"the button let go", [](HWND, HWND) { ReleaseButton(); }, 1},
        {"the capture taken by another window",
         [](HWND, HWND Other) {
             SetCapture(Other);
             ReleaseButton();
         },
         1},
        {"the window disabled", [](HWND Wnd, HWND) { EnableWindow(Wnd, FALSE); }, 1},
        {"the window hidden", [](HWND Wnd, HWND) { ShowWindow(Wnd, SW_HIDE); }, 1},
        {"the window disabled at a repeat", [](HWND Wnd, HWND) { EnableWindow(Wnd, FALSE); }, 2},
        {"the window hidden at a repeat", [](HWND Wnd, HWND) { ShowWindow(Wnd, SW_HIDE); }, 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TScrolledProbe Fixture;
        const HWND Wnd = Fixture.Probe->Handle;
        // Inside gets the probe's window and the form, the other window that takes the capture.
        TLoopingProbe Looping(Fixture, SB_LINEDOWN, Case.At, [&] { Case.Inside(Wnd, Fixture.Form->Handle()); });
        Fixture.Form->Show();
        BringToFront(Fixture.Form->Handle());
        Pump();
        const TRect V = Fixture.BarRect(SB_VERT);
        POINT OnArrow{V.Left + 3, V.Bottom - 3};
        ScreenToClient(Wnd, &OnArrow);
        Fixture.Probe->Log.clear();
        // PressAt presses the real button on the arrow and holds it. The 600 ms pump gives the
        // delay and repeat timers time to fire if the press had not ended.
        PressAt(Wnd, OnArrow);
        const DWORD Start = GetTickCount();
        PumpUntil([&] { return GetTickCount() - Start >= 600; });
        // Whatever the case left held, the button or the form's capture, is let go before the
        // checks and the click.
        if (GetAsyncKeyState(VK_LBUTTON) < 0)
            ReleaseButton();
        if (GetCapture() == Fixture.Form->Handle())
            ReleaseCapture();
        // LineRequests equals the request at which the case acted, so no repeat came after it.
        EXPECT_EQ(TLoopingScroller::LineRequests, Case.At) << "no repeat after it";
        EXPECT_EQ(ScrollTracking.PressedPart, sbpNone);
        EXPECT_EQ(ScrollTracking.RepeatTimerId, 0u);
        EXPECT_NE(GetCapture(), Wnd);
        // A real click at (5, 5) of the form lands away from the probe; the probe must hear no
        // WM_LBUTTONDOWN from it.
        ClickAt(Fixture.Form->Handle(), {5, 5});
        Pump();
        EXPECT_EQ(Fixture.Probe->Heard(WM_LBUTTONDOWN), 0) << "the click elsewhere reached the window";
    }
}

// A thumb drag whose first track request disables or hides the window ends there: the mouse
// is free, and later moves drag nothing.
TEST(ScrollWnd, AThumbDragWhoseRequestDisablesOrHidesTheWindowEndsThere)
{
    const struct {
        const char* Name;
        int Show;
        BOOL Enable;
    } Cases[] = {{"disabled", SW_SHOW, FALSE}, {"hidden", SW_HIDE, TRUE}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TScrolledProbe Fixture;
        const HWND Wnd = Fixture.Probe->Handle;
        // Acts at the first SB_THUMBTRACK, the request the first move sends.
        TLoopingProbe Looping(Fixture, SB_THUMBTRACK, 1, [&] {
            EnableWindow(Wnd, Case.Enable);
            ShowWindow(Wnd, Case.Show);
        });
        const TRect V = Fixture.BarRect(SB_VERT);
        int Size = 0;
        int Start = 0;
        CalcThumb(Fixture.Scroll->VertBar.get(), V, Size, Start);
        const int X = V.Left + 3;
        const int Grab = Start + Size / 2;
        Fixture.Press(SB_VERT, X, Grab);
        ASSERT_TRUE(Fixture.Scroll->ThumbTracking);
        // The first move sends the track request, whose handling disables or hides the window; the
        // drag must be over by the time it returns.
        Fixture.MoveTo(X, Grab + 20);
        EXPECT_NE(GetCapture(), Wnd);
        EXPECT_FALSE(Fixture.Scroll->ThumbTracking);
        EXPECT_EQ(ScrollTracking.PressedPart, sbpNone);
        // A second move after the end must send nothing more.
        Fixture.MoveTo(X, Grab + 40);
        // The track, then the drag's end; a disabled window hears the end within the track's
        // handling, so its log holds the end first.
        std::vector<UINT> Codes = Fixture.Probe->Codes(WM_VSCROLL);
        // The order differs between the cases, so the codes are compared sorted by value:
        // SB_THUMBPOSITION (4), SB_THUMBTRACK (5), SB_ENDSCROLL (8).
        std::sort(Codes.begin(), Codes.end());
        EXPECT_EQ(Codes, (std::vector<UINT>{SB_THUMBPOSITION, SB_THUMBTRACK, SB_ENDSCROLL}));
    }
}

// With the real pointer, on the plain bars (the system's) and the skinned ones alike: a thumb
// dragged and then slid far off its bar goes back to where the drag began, and a release there
// leaves the window where it was; brought back to the bar, the thumb follows the pointer again.
TEST(ScrollWnd, AThumbSlidFarOffItsBarGoesBackToItsStartAsThePlainBarsThumbDoes)
{
    const struct {
        const char* Name;
        bool Back;
    } Cases[] = {{"let go far off the bar", false}, {"brought back and let go on the bar", true}};
    for (const int Kind : {SB_VERT, SB_HORZ})
        for (const bool Skinned : {false, true})
            for (const auto& Case : Cases) {
                SCOPED_TRACE(std::string(Kind == SB_VERT ? "vertical, " : "horizontal, ") +
                             (Skinned ? "skinned, " : "plain, ") + Case.Name);
                TScrolledProbe Fixture(Skinned);
                Fixture.Form->Show();
                ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
                Pump();
                // The bar where the plain one shows too: beside the client, starting at its corner.
                const bool Vert = Kind == SB_VERT;
                RECT Client{};
                GetClientRect(Fixture.Probe->Handle, &Client);
                // The client's top right for the vertical bar and its bottom left for the
                // horizontal one: where the bar begins beside the client area.
                POINT Corner{Vert ? Client.right : 0, Vert ? 0 : Client.bottom};
                ClientToScreen(Fixture.Probe->Handle, &Corner);
                const int Thickness = GetSystemMetrics(Vert ? SM_CXVSCROLL : SM_CYHSCROLL);
                // Points by their distance along the bar from the thumb's start, and across it
                // from the bar's middle towards the client.
                const auto At = [&](int Along, int Across) {
                    // Thickness + 4 along passes the first arrow of the plain bar, as long as the
                    // bar is thick, and lands on the thumb at position 0. Across is measured from
                    // the bar's middle toward the client.
                    return Vert ? POINT{Corner.x + Thickness / 2 - Across, Corner.y + Thickness + 4 + Along}
                                : POINT{Corner.x + Thickness + 4 + Along, Corner.y + Thickness / 2 - Across};
                };
                // The path goes 10 and then 20 along the bar, then 12 thicknesses off it, and in
                // the back case returns to 20 on the bar.
                std::vector<POINT> Path{At(10, 0), At(20, 0), At(20, 12 * Thickness)};
                if (Case.Back)
                    Path.push_back(At(20, 0));
                Fixture.Probe->Log.clear();
                DragAlongFromAnotherThread(At(0, 0), Path);
                TRequests Tracks;
                int Ended = -1;
                for (const auto& Request : Fixture.Requests(Vert ? WM_VSCROLL : WM_HSCROLL)) {
                    if (Request.first == SB_THUMBTRACK)
                        Tracks.push_back(Request);
                    if (Request.first == SB_THUMBPOSITION)
                        Ended = Request.second;
                }
                ASSERT_GE(Tracks.size(), 2u);
                // The request made far off the bar: the last track when let go there, or the one
                // before the return in the back case.
                const int Dragged = Tracks[Tracks.size() - (Case.Back ? 2 : 1)].second;
                EXPECT_EQ(Dragged, 0) << "far off the bar the thumb is back at its start";
                // The request at 20 along, before the pointer left the bar, had moved the thumb
                // off 0.
                EXPECT_GT(Tracks[Tracks.size() - (Case.Back ? 3 : 2)].second, 0) << "the thumb had moved";
                if (Case.Back) {
                    EXPECT_GT(Ended, 0) << "brought back, the thumb follows the pointer again";
                    EXPECT_EQ(Ended, Tracks.back().second);
                } else {
                    EXPECT_EQ(Ended, 0) << "let go far off, the drag ends where it began";
                }
                // The skinned drag writes the window's position as it goes (the probe does not).
                if (Skinned) {
                    EXPECT_EQ(GetScrollPos(Fixture.Probe->Handle, Kind), Ended);
                }
                EXPECT_EQ(GetCapture(), nullptr);
            }
}

// With the real pointer, on the plain bars (the system's) and the skinned ones alike: an arrow
// press slid off, whose mouse another window takes and gives back, and brought back and let go
// on the arrow, ends with one SB_ENDSCROLL; the window hears no release of a press it never
// saw, and no window holds the mouse once the button is up.
TEST(ScrollWnd, AnArrowPressWhoseMouseIsTakenAndGivenBackEndsAtItsReleaseAsThePlainBarsDoes)
{
    TSecondWindow Other;
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        TScrolledProbe Fixture(Skinned);
        Fixture.Form->Show();
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        Pump();
        // The down arrow of the vertical bar, where the plain one shows it too.
        RECT Client{};
        GetClientRect(Fixture.Probe->Handle, &Client);
        POINT Corner{Client.right, Client.bottom};
        ClientToScreen(Fixture.Probe->Handle, &Corner);
        const int Thickness = GetSystemMetrics(SM_CXVSCROLL);
        // The down arrow's middle: half a thickness right of the client's edge and half a
        // thickness above its bottom, where the vertical bar's arrow ends.
        const POINT OnArrow{Corner.x + Thickness / 2, Corner.y - Thickness / 2};
        // 100 pixels left, in the client area, off the arrow.
        const POINT Off{OnArrow.x - 100, OnArrow.y};
        Fixture.Probe->Log.clear();
        bool TakenWhileHeld = false;
        // The callback runs while the button is held off the arrow; another window takes the mouse
        // and gives it back.
        DragAlongFromAnotherThread(OnArrow, {Off, OnArrow}, 0, [&] {
            TakenWhileHeld = GetKeyState(VK_LBUTTON) < 0;
            Other.TakeCapture();
            Other.GiveCaptureBack();
        });
        EXPECT_TRUE(TakenWhileHeld);
        const TRequests Requests = Fixture.Requests(WM_VSCROLL);
        ASSERT_FALSE(Requests.empty());
        EXPECT_EQ(Requests.front().first, SB_LINEDOWN);
        EXPECT_EQ(Requests.back().first, SB_ENDSCROLL);
        // Exactly one SB_ENDSCROLL, with position 0, in the whole list.
        EXPECT_EQ(std::count(Requests.begin(), Requests.end(), std::pair{SB_ENDSCROLL, 0}), 1);
        EXPECT_EQ(Fixture.Probe->Heard(WM_LBUTTONUP), 0);
        EXPECT_EQ(GetCapture(), nullptr);
        // The capture is let go here, so the next case starts free even if the check above failed.
        if (GetCapture())
            ReleaseCapture();
    }
}
