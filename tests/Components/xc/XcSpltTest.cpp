/*
 * Tests a splitter panel that lays out up to four panes around up to three bars. They cover how
 * orientation places panes and bars, how a bar's pixel position and whole percent follow from each
 * other, resizing and bevel insets, the cross layout, dragging and grip clicks through mouse
 * messages, the cursor, painting, and INI and registry persistence. XcSpltTest gives each test a
 * fresh 500x800 form, and MakePanel builds a panel on it with Count attached panes. XcSpltDragTest
 * adds a 400x630 split with one horizontal bar and records each bar index passed to OnSplitChange.
 * XcSpltIniTest points an INI control at a temp file, which is deleted before and after each test.
 */
#include "Components/xc/XcSplt.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcDrawing.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {

// Indexed by a TXcSplitterOrientation value inside SCOPED_TRACE, so the order of these names must
// follow the order of the enum's values.
const char* const OrientationNames[] = {"spHorzDown", "spHorzUp", "spVertRight", "spVertLeft", "spCross"};

// A splitter panel that paints into a bitmap on request.
class TPaintableSplitter : public TXcSplitterPanel {
public:
    using TXcSplitterPanel::TXcSplitterPanel;

    // Returns a 24-bit bitmap the size of the client area, holding what Paint drew. Some callers
    // throw it away and paint only so that the bars compute their grip rectangles, which stay
    // empty until the first paint.
    std::unique_ptr<TBitmap, TObjectDeleter> PaintToBitmap()
    {
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(ClientWidth(), ClientHeight());
        // While OnDC is alive, the panel's control canvas draws on the bitmap's device context, so
        // the Paint call below lands in the bitmap instead of on the window.
        TCanvasOnDC OnDC(static_cast<TControlCanvas*>(Canvas()), Bitmap->Canvas()->Handle());
        Paint();
        return Bitmap;
    }
};

class XcSpltTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form.reset(New<TForm>(nullptr));
        // 500x800 leaves room for every panel size used below, including the 343x243 resize and
        // the 400x630 splits.
        Form->SetBounds(0, 0, 500, 800);
    }
    void TearDown() override
    {
        // The form goes first because it owns the panels and panes made on it, so they are
        // destroyed while the fixture is still set up.
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // A panel of the given size on the form with Count panes attached.
    TPaintableSplitter* MakePanel(int Width, int Height, int Count)
    {
        // The form owns both the panel and its panes, so a test that does not free a panel still
        // loses it at TearDown. Attaching Count panes gives Count - 1 bars, as the later
        // Bars()->Count() checks show (four panes, three bars).
        auto* Panel = New<TPaintableSplitter>(Form.get());
        Panel->SetParent(Form.get());
        Panel->SetBounds(0, 0, Width, Height);
        for (int I = 0; I < Count; ++I)
            New<TXcSplitterPane>(Form.get())->SetSplitterPanel(Panel);
        return Panel;
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
};

// With a 2-pixel raised bevel the 307x207 panel has the inner area given below. Take spHorzDown
// with three panes: bar 0 at 50 % of 200 lies at y 2 + 100 = 102..105. Bar 1 at 40 % of 300 lies
// at x 2 + 120 = 122..125 in the lower half, with pane 1 to its right and pane 2 to its left. In
// spCross, bar 0 runs the full height at x 152, bar 1 the full width at 40 % of 200 (y 82), and
// the third bar's rectangle is empty.
TEST_F(XcSpltTest, PanesAndBarsFollowTheOrientationTable)
{
    // Inner area (2, 2, 305, 205): bars of width 3 travel 300 pixels across and 200 down,
    // so bar 0 at 50 %, bar 1 at 40 % and bar 2 at 60 % give whole pixels.
    struct TCase {
        TXcSplitterOrientation Orientation;
        int Visible;
        std::vector<TRect> Panes;
        std::vector<TRect> Bars;
    };
    // Shared by spHorzDown and spHorzUp: with two panes the up and down variants give the same
    // layout. The same holds for the vertical pair and, further down, for the four-pane lists.
    const std::vector<TRect> HorizontalTwo{Rect(2, 2, 305, 102), Rect(2, 105, 305, 205)};
    const std::vector<TRect> VerticalTwo{Rect(2, 2, 152, 205), Rect(155, 2, 305, 205)};
    // With four panes the upper bar sits at 40 % (x 122) and the lower one at 60 % of 300 = 180 (x
    // 182). That is why pane 2 starts at x 185 while pane 3 ends at x 182.
    const std::vector<TRect> HorizontalFour{Rect(2, 2, 122, 102), Rect(125, 2, 305, 102), Rect(185, 105, 305, 205),
                                            Rect(2, 105, 182, 205)};
    const std::vector<TRect> HorizontalFourBars{Rect(2, 102, 305, 105), Rect(122, 2, 125, 102),
                                                Rect(182, 105, 185, 205)};
    const std::vector<TRect> VerticalFour{Rect(2, 2, 152, 82), Rect(155, 2, 305, 122), Rect(155, 125, 305, 205),
                                          Rect(2, 85, 152, 205)};
    const std::vector<TRect> VerticalFourBars{Rect(152, 2, 155, 205), Rect(2, 82, 152, 85), Rect(155, 122, 305, 125)};
    const TCase Cases[] = {
        {spHorzDown, 1, {Rect(2, 2, 305, 205)}, {}},
        {spVertLeft, 1, {Rect(2, 2, 305, 205)}, {}},
        {spHorzDown, 2, HorizontalTwo, {Rect(2, 102, 305, 105)}},
        {spHorzUp, 2, HorizontalTwo, {Rect(2, 102, 305, 105)}},
        {spVertRight, 2, VerticalTwo, {Rect(152, 2, 155, 205)}},
        {spVertLeft, 2, VerticalTwo, {Rect(152, 2, 155, 205)}},
        {spHorzDown,
         3,
         {Rect(2, 2, 305, 102), Rect(125, 105, 305, 205), Rect(2, 105, 122, 205)},
         {Rect(2, 102, 305, 105), Rect(122, 105, 125, 205)}},
        {spHorzUp,
         3,
         {Rect(2, 2, 122, 102), Rect(125, 2, 305, 102), Rect(2, 105, 305, 205)},
         {Rect(2, 102, 305, 105), Rect(122, 2, 125, 102)}},
        {spVertRight,
         3,
         {Rect(2, 2, 152, 205), Rect(155, 2, 305, 82), Rect(155, 85, 305, 205)},
         {Rect(152, 2, 155, 205), Rect(155, 82, 305, 85)}},
        {spVertLeft,
         3,
         {Rect(2, 2, 152, 82), Rect(155, 2, 305, 205), Rect(2, 85, 152, 205)},
         {Rect(152, 2, 155, 205), Rect(2, 82, 152, 85)}},
        {spHorzDown, 4, HorizontalFour, HorizontalFourBars},
        {spHorzUp, 4, HorizontalFour, HorizontalFourBars},
        {spVertRight, 4, VerticalFour, VerticalFourBars},
        {spVertLeft, 4, VerticalFour, VerticalFourBars},
        {spCross,
         4,
         {Rect(2, 2, 152, 82), Rect(155, 2, 305, 82), Rect(155, 85, 305, 205), Rect(2, 85, 152, 205)},
         {Rect(152, 2, 155, 205), Rect(2, 82, 305, 85), TRect{}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(OrientationNames[Case.Orientation]) + ", visible " + std::to_string(Case.Visible));
        // A fresh panel for each case, freed at the end of the loop, so no bar percent or hidden
        // pane carries over from one case to the next.
        TXcSplitterPanel* Panel = MakePanel(307, 207, 4);
        Panel->Bevel()->SetStyleOuter(TXcBevelStyle::bvRaised);
        Panel->Bevel()->SetWidthOuter(2);
        // Every expected rectangle assumes an inset of 2, so the layout checks are pointless if
        // the bevel width does not turn into the inset.
        ASSERT_EQ(Panel->Inset(), 2);
        Panel->Bars()->Items(1)->SetPosPercent(40);
        Panel->Bars()->Items(2)->SetPosPercent(60);
        // Panes from index Visible upward are hidden, so VisiblePane(K) below counts only the
        // shown ones, in list order.
        for (int I = Case.Visible; I < 4; ++I)
            Panel->Pane(I)->SetVisible(false);
        Panel->SetOrientation(Case.Orientation);
        ASSERT_EQ(Panel->Orientation(), Case.Orientation);
        ASSERT_EQ(Panel->VisiblePaneCount(), Case.Visible);
        for (int K = 0; K < Case.Visible; ++K)
            EXPECT_EQ(Panel->VisiblePane(K)->BoundsRect(), Case.Panes[static_cast<size_t>(K)]) << "pane " << K;
        // All three bar slots are checked: a slot beyond the case's list must give an empty TRect,
        // not a stale rectangle from an earlier layout.
        for (int I = 0; I < 3; ++I) {
            const TRect Expected = I < static_cast<int>(Case.Bars.size()) ? Case.Bars[static_cast<size_t>(I)] : TRect{};
            EXPECT_EQ(Panel->GetBarRect(I), Expected) << "bar " << I;
        }
        Panel->Free();
    }
}

// Two panes stacked with spHorzUp in 630 pixels leave 627 pixels of travel for a 3-pixel bar.
// SetPosPercent(52) gives 627 * 52 / 100 = 326.04, so 326. SetPosition(330) is 52.6 %, which
// settles on 53 %, and then 627 * 53 / 100 = 332.31 becomes 332. Going back, 326 is 51.99 %, which
// gives 52 % and 326 again.
TEST_F(XcSpltTest, ABarSettlesOnWholePercentsOfItsRange)
{
    TXcSplitterPanel* Panel = MakePanel(400, 630, 2);
    Panel->SetOrientation(spHorzUp);
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    ASSERT_EQ(Bar->Range(), 627);
    int Changes = 0;
    // Counts OnChange calls. The three setters below each fire it once, even the last, which
    // returns to the original position.
    Bar->OnChange = [&](TObject*) { ++Changes; };

    Bar->SetPosPercent(52);
    EXPECT_EQ(Bar->Position(), 326);
    Bar->SetPosition(330);
    EXPECT_EQ(Bar->PosPercent(), 53);
    EXPECT_EQ(Bar->Position(), 332);
    Bar->SetPosition(326);
    EXPECT_EQ(Bar->PosPercent(), 52);
    EXPECT_EQ(Bar->Position(), 326);
    EXPECT_EQ(Changes, 3);

    // With pane 0 hidden no bar is active: its rectangle is empty and pane 1 fills the panel.
    // Shown again, the bar comes back at its earlier 326, not at a position worked out again.
    Panel->Pane(0)->SetVisible(false);
    EXPECT_EQ(Panel->ActiveBarCount(), 0);
    EXPECT_EQ(Panel->GetBarRect(0), TRect{});
    EXPECT_EQ(Panel->Pane(1)->BoundsRect(), Rect(0, 0, 400, 630));
    Panel->Pane(0)->SetVisible(true);
    EXPECT_EQ(Bar->Position(), 326);
    EXPECT_EQ(Panel->GetBarRect(0), Rect(0, 326, 400, 329));
    EXPECT_EQ(Panel->Pane(1)->BoundsRect(), Rect(0, 329, 400, 630));
}

// Max is kept as a distance from the far end. A percent of 250 is clamped to 100, and the position
// stops at Range - 40. Min is a floor, so 0 % gives 50.
TEST_F(XcSpltTest, PercentStaysWithinAHundredAndABarWithoutTravelKeepsItsPlace)
{
    TXcSplitterPanel* Panel = MakePanel(400, 630, 2);
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    Bar->SetMax(40);
    Bar->SetPosPercent(250);
    EXPECT_EQ(Bar->PosPercent(), 100);
    EXPECT_EQ(Bar->Position(), Bar->Range() - 40);

    Bar->SetMin(50);
    Bar->SetPosPercent(0);
    EXPECT_EQ(Bar->Position(), 50);

    // A panel narrower than the bar: no travel, so nothing is derived either way.
    Panel->SetBounds(0, 0, 2, 630);
    // The default orientation places the bar across the width, so a 2-pixel-wide panel leaves no
    // travel. Position and percent are then stored separately, and neither is worked out from the
    // other.
    ASSERT_LE(Bar->Range(), 0);
    Bar->SetPosition(17);
    EXPECT_EQ(Bar->Position(), 17);
    EXPECT_EQ(Bar->PosPercent(), 0);
    Bar->SetPosPercent(30);
    EXPECT_EQ(Bar->Position(), 17);
    EXPECT_EQ(Bar->PosPercent(), 30);
}

// With AutoResizePanes the percent stays and the pixel follows: height 330 gives a travel of 327,
// and 327 * 52 / 100 = 170. Without it the pixel stays at 326 and the percent follows. Travel 327
// gives 99.7, so 100. Travel 227 would put the bar past the end, so the percent is clamped to 100.
// Travel 927 gives 35.2, so 35, and the bar is not moved to 35 % (324).
TEST_F(XcSpltTest, OnResizeABarKeepsItsPercentOrItsPixels)
{
    struct TCase {
        bool AutoResize;
        int Height;
        int Position;
        int Percent;
    };
    const TCase Cases[] = {
        {true, 330, 170, 52},
        {false, 330, 326, 100},
        {false, 230, 326, 100},
        {false, 930, 326, 35},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.AutoResize) + ", height " + std::to_string(Case.Height));
        TXcSplitterPanel* Panel = MakePanel(400, 630, 2);
        Panel->SetOrientation(spHorzUp);
        Panel->SetAutoResizePanes(Case.AutoResize);
        Panel->Bars()->Items(0)->SetPosPercent(52);
        Panel->SetBounds(0, 0, 400, Case.Height);
        EXPECT_EQ(Panel->Bars()->Items(0)->Position(), Case.Position);
        EXPECT_EQ(Panel->Bars()->Items(0)->PosPercent(), Case.Percent);
        Panel->Free();
    }
}

// Widths 4 and then 1 make the inset grow from 0 and then shrink. With width 4 the travel is 630 -
// 8 - 3 = 619. The bar at 100 % sits at 619, its rectangle spans y 623..626, and pane 1 is left
// with zero height at y 626.
TEST_F(XcSpltTest, ABevelThatMovesTheInsetLaysTheBarsOutAgain)
{
    // A bar at the far end stays inside the bevel, whichever way the inset changed.
    TXcSplitterPanel* Panel = MakePanel(400, 630, 2);
    Panel->SetOrientation(spHorzUp);
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    Bar->SetPosPercent(100);
    ASSERT_EQ(Panel->Inset(), 0);
    ASSERT_EQ(Bar->Position(), 627);
    // Both widths run on the same panel and bar, so the second pass starts from the layout the
    // first one left.
    for (int Width : {4, 1}) {
        SCOPED_TRACE(Width);
        Panel->Bevel()->SetStyleOuter(TXcBevelStyle::bvRaised);
        Panel->Bevel()->SetWidthOuter(Width);
        ASSERT_EQ(Panel->Inset(), Width);
        const int Travel = 630 - 2 * Width - 3;
        EXPECT_EQ(Bar->Range(), Travel);
        EXPECT_EQ(Bar->Position(), Travel);
        EXPECT_EQ(Panel->GetBarRect(0), Rect(Width, Width + Travel, 400 - Width, 630 - Width));
        EXPECT_EQ(Panel->Pane(1)->BoundsRect(), Rect(Width, 630 - Width, 400 - Width, 630 - Width));
    }
}

// Pane 1 opts out before the panel's switch turns on, so only pane 0 takes the panel's value.
// Opting back in makes pane 1 take the panel's current value at once.
TEST_F(XcSpltTest, PanesTakeThePanelsThemeSwitchUnlessToldOtherwise)
{
    TXcSplitterPanel* Panel = MakePanel(303, 203, 2);
    EXPECT_FALSE(Panel->GetCtlXP());
    Panel->Pane(1)->SetParentCtlXP(false);
    Panel->SetCtlXP(true);
    EXPECT_TRUE(Panel->Pane(0)->CtlXP());
    EXPECT_FALSE(Panel->Pane(1)->CtlXP());
    Panel->Pane(1)->SetParentCtlXP(true);
    EXPECT_TRUE(Panel->Pane(1)->CtlXP());
}

// With three panes spCross is refused. The panel stays at spVertRight, its default, and later
// stays at whatever orientation it had before the refusal.
TEST_F(XcSpltTest, CrossNeedsFourPanesAndLeavesWhenAPaneChanges)
{
    TXcSplitterPanel* Panel = MakePanel(303, 203, 3);
    Panel->SetOrientation(spCross);
    EXPECT_EQ(Panel->Orientation(), spVertRight) << "refused with three panes";
    Panel->SetOrientation(spHorzUp);
    Panel->SetOrientation(spCross);
    EXPECT_EQ(Panel->Orientation(), spHorzUp);

    New<TXcSplitterPane>(Form.get())->SetSplitterPanel(Panel);
    Panel->SetOrientation(spCross);
    EXPECT_EQ(Panel->Orientation(), spCross);
    // Hiding one of the four panes drops the panel back to spVertRight. It does not go back to the
    // orientation that was set before spCross.
    Panel->Pane(3)->SetVisible(false);
    EXPECT_EQ(Panel->Orientation(), spVertRight) << "a hidden pane ends the crossing";

    Panel->Pane(3)->SetVisible(true);
    Panel->SetOrientation(spCross);
    ASSERT_EQ(Panel->Bars()->Count(), 3);
    // Freeing a pane leaves three panes and two bars, and renumbers the PaneIndex of the panes
    // after it so the indexes have no gap.
    Panel->Pane(1)->Free();
    EXPECT_EQ(Panel->Orientation(), spVertRight) << "a removed pane ends it too";
    EXPECT_EQ(Panel->PaneCount(), 3);
    EXPECT_EQ(Panel->Bars()->Count(), 2);
    EXPECT_EQ(Panel->Pane(1)->PaneIndex(), 1);
    EXPECT_EQ(Panel->Pane(2)->PaneIndex(), 2);
}

// The panel's OnResize, and a pane's as the panel lays its panes out, are the caller's code:
// either may free the panel, whose layout then ends there.
TEST_F(XcSpltTest, APanelFreedByItsOrAPanesOnResizeIsNotUsedAfterwards)
{
    // The first three cases free the panel from pane 0's OnResize in each kind of layout. The last
    // frees it from the panel's own OnResize.
    const struct {
        TXcSplitterOrientation Orientation;
        int Panes;
        bool ByThePanel;
    } Cases[] = {{spHorzDown, 2, false}, {spVertRight, 3, false}, {spCross, 4, false}, {spHorzDown, 2, true}};
    // A freed panel's flags kept as they were, so that the code after the handler takes the
    // path it takes in the program (poisoned, they all read as set).
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(OrientationNames[Case.Orientation]) +
                     (Case.ByThePanel ? ", the panel's" : ", a pane's"));
        // TPaintableSplitter is needed here because FreeingHandler is given this variable, and the
        // test expects it to be null once the handler has run.
        TPaintableSplitter* Panel = MakePanel(303, 203, Case.Panes);
        Panel->SetOrientation(Case.Orientation);
        // A window handle is created first, so the resize below goes through the panel's windowed
        // path with its panes.
        Panel->HandleNeeded();
        (Case.ByThePanel ? static_cast<TControl*>(Panel) : Panel->Pane(0))->OnResize = FreeingHandler(Panel);
        {
            // The watch covers only the resize, so any read or write of the freed panel during its
            // layout happens inside it.
            TFreedMemoryWatch Watch(fmKeepContents);
            Panel->SetBounds(0, 0, 343, 243);
        }
        EXPECT_EQ(Panel, nullptr);
        // Frees the panel if the handler never ran, so the next case starts without an extra panel
        // on the form.
        if (Panel)
            Panel->Free();
    }
}

// Four panes is the limit: a fifth is parented to the panel but gets index -1, no bar, and no
// layout. Its bounds of 9x10 at (7, 8) stay (7, 8, 16, 18) even after Realign, and AddPane returns
// -1 for it.
TEST_F(XcSpltTest, AFifthPaneStaysAChildButIsNotLaidOut)
{
    TXcSplitterPanel* Panel = MakePanel(303, 203, 4);
    auto* Fifth = New<TXcSplitterPane>(Form.get());
    Fifth->SetBounds(7, 8, 9, 10);
    Fifth->SetSplitterPanel(Panel);
    EXPECT_EQ(Panel->PaneCount(), 4);
    EXPECT_EQ(Fifth->Parent(), Panel);
    EXPECT_EQ(Fifth->PaneIndex(), -1);
    EXPECT_EQ(Panel->Bars()->Count(), 3);
    Panel->Realign();
    EXPECT_EQ(Fifth->BoundsRect(), Rect(7, 8, 16, 18));
    EXPECT_EQ(Panel->AddPane(Fifth), -1);
}

// The legacy flag maps true to rbsFlatGripWithArrows. False leaves rbsGripOnly, which is set first
// so that the false case shows the style is not changed.
TEST_F(XcSpltTest, TheLegacyResizeButtonFlagGivesTheFlatGripWithArrows)
{
    const struct {
        bool Flag;
        TXcResizeButtonStyle Expected;
    } Cases[] = {{false, rbsGripOnly}, {true, rbsFlatGripWithArrows}};
    for (const auto& Case : Cases) {
        // A bar made on its own, outside any panel or bar collection, is enough to read the legacy
        // flag.
        TXcSplitterBarItem Bar;
        Bar.SetResizeButtonStyle(rbsGripOnly);
        Bar.ReadLegacyResizeButton(Case.Flag);
        EXPECT_EQ(Bar.ResizeButtonStyle(), Case.Expected) << Case.Flag;
    }
}

// True when SetAlign(alClient) compiles for T. Used only in static_assert below.
template <class T>
concept CanSetAlign = requires(T& Control)
{
    Control.SetAlign(alClient);
};

TEST_F(XcSpltTest, APanesAlignmentIsNotForCallersToSet)
{
    static_assert(CanSetAlign<TXcScrollBox>);
    // A pane does not offer SetAlign to callers, although a scroll box does. The panel places
    // panes itself, and their Align stays alNone at runtime.
    static_assert(!CanSetAlign<TXcSplitterPane>);
    TXcSplitterPanel* Panel = MakePanel(303, 203, 2);
    EXPECT_EQ(Panel->Pane(0)->Align(), alNone);
}

// Built in code as the floating browser window builds its splitter: one bar at 52 % and
// the object pane hidden until an object is shown.
class TExploreForm : public TForm {
public:
    // The object pane is hidden before it is attached, so the bar is inactive while it is set up.
    // SetPosition(326) and then SetPosPercent(52) agree on a travel of 627, and OldPosition -1
    // marks that there is no position to jump back to.
    explicit TExploreForm(TComponent* AOwner) : TForm(AOwner)
    {
        SetClientSize(400, 630);
        Splitter = New<TXcSplitterPanel>(this);
        Splitter->SetParent(this);
        Splitter->SetAlign(alClient);
        Splitter->Bevel()->SetMode(bmCustom);
        Splitter->SetOrientation(spHorzUp);
        ObjectPanel = New<TXcSplitterPane>(this);
        ObjectPanel->SetName("ObjectPanel");
        ObjectPanel->SetVisible(false);
        ObjectPanel->SetSplitterPanel(Splitter);
        BrowserPane = New<TXcSplitterPane>(this);
        BrowserPane->SetSplitterPanel(Splitter);
        TXcSplitterBarItem* Bar = Splitter->Bars()->Items(0);
        Bar->SetOldPosition(-1);
        Bar->SetPosition(326);
        Bar->SetPosPercent(52);
    }

    // Filled in by the constructor. The form owns the panel and both panes through New(this).
    TXcSplitterPanel* Splitter = nullptr;
    TXcSplitterPane* ObjectPanel = nullptr;
    TXcSplitterPane* BrowserPane = nullptr;
};

// Two rounds of showing and hiding check that the bar goes back to 326 / 52 % each time rather
// than drifting. While the object pane is hidden, the browser pane fills all 400x630 and the bar's
// rectangle is empty.
TEST_F(XcSpltTest, TheExploreWindowShowsAndHidesItsObjectPane)
{
    std::unique_ptr<TExploreForm, TObjectDeleter> Explore(New<TExploreForm>(nullptr));
    TXcSplitterPanel* Splitter = Explore->Splitter;
    ASSERT_EQ(Splitter->ClientRect(), Rect(0, 0, 400, 630));
    EXPECT_EQ(Splitter->Bars()->Count(), 1);
    EXPECT_EQ(Explore->BrowserPane->BoundsRect(), Rect(0, 0, 400, 630));
    EXPECT_EQ(Splitter->GetBarRect(0), TRect{});

    for (int Round = 0; Round < 2; ++Round) {
        SCOPED_TRACE(Round);
        Explore->ObjectPanel->SetVisible(true);
        EXPECT_EQ(Splitter->Bars()->Items(0)->Position(), 326);
        EXPECT_EQ(Splitter->Bars()->Items(0)->PosPercent(), 52);
        EXPECT_EQ(Explore->ObjectPanel->BoundsRect(), Rect(0, 0, 400, 326));
        EXPECT_EQ(Splitter->GetBarRect(0), Rect(0, 326, 400, 329));
        EXPECT_EQ(Explore->BrowserPane->BoundsRect(), Rect(0, 329, 400, 630));
        Explore->ObjectPanel->SetVisible(false);
        EXPECT_EQ(Explore->BrowserPane->BoundsRect(), Rect(0, 0, 400, 630));
        EXPECT_EQ(Splitter->GetBarRect(0), TRect{});
    }
}

// ---- dragging, the cursor and painting ----

LPARAM At(TPoint P)
{
    // Packs client coordinates into the 16-bit halves of an LPARAM, as mouse messages expect.
    return MAKELPARAM(P.X, P.Y);
}

void Press(TControl* Control, TPoint P)
{
    // Perform calls the control's handler directly, so these helpers skip the message queue and
    // real mouse capture. Tests that need capture use SendMessageA on the handle instead.
    Control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, At(P));
}

void DragTo(TControl* Control, TPoint P)
{
    Control->Perform(WM_MOUSEMOVE, MK_LBUTTON, At(P));
}

void Release(TControl* Control, TPoint P)
{
    Control->Perform(WM_LBUTTONUP, 0, At(P));
}

class XcSpltDragTest : public XcSpltTest {
protected:
    // One horizontal bar at 52 % of a 627-pixel travel: position 326.
    TPaintableSplitter* MakeHorizontalSplit()
    {
        TPaintableSplitter* Panel = MakePanel(400, 630, 2);
        Panel->SetOrientation(spHorzUp);
        Panel->Bars()->Items(0)->SetPosPercent(52);
        Panel->HandleNeeded();
        // Records the index of each bar whose split change is reported, in the order reported.
        Panel->OnSplitChange = [this](TObject*, int Bar) { Splits.push_back(Bar); };
        return Panel;
    }

    std::vector<int> Splits;
};

// Min 50 and Max 40 bound the drag to 50..587. An outline drag leaves Position at 326 and moves
// DragPos to the clamped 50. A live drag moves Position to 50 instead, and DragPos reads 0.
TEST_F(XcSpltDragTest, MinAndMaxHoldTheBarWhileDragging)
{
    struct TCase {
        bool Instant;
        int DraggedPosition;  // Position after the move upwards
        int DraggedOutline;   // DragPos after the move upwards
    };
    const TCase Cases[] = {{false, 326, 50}, {true, 50, 0}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Instant ? "live" : "outline");
        Splits.clear();
        TPaintableSplitter* Panel = MakeHorizontalSplit();
        Panel->SetInstantUpdate(Case.Instant);
        TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
        Bar->SetMin(50);
        Bar->SetMax(40);
        ASSERT_EQ(Bar->Position(), 326);

        // y 327 is inside the bar (326..328), one pixel below its top. That offset stays while
        // dragging.
        Press(Panel, {100, 327});
        EXPECT_TRUE(Panel->DragActive());
        EXPECT_TRUE(Bar->Dragging());
        DragTo(Panel, {100, 0});
        EXPECT_EQ(Bar->Position(), Case.DraggedPosition);
        EXPECT_EQ(Bar->DragPos(), Case.DraggedOutline);
        EXPECT_TRUE(Bar->Moved());
        DragTo(Panel, {100, 700});
        // Dragging to y 700 stops at 627 - 40 = 587, measured on whichever value the mode moves.
        EXPECT_EQ(Case.Instant ? Bar->Position() : Bar->DragPos(), 627 - 40);
        Release(Panel, {100, 700});

        EXPECT_FALSE(Panel->DragActive());
        EXPECT_FALSE(Bar->Dragging());
        EXPECT_FALSE(Bar->Moved());
        // The drop keeps its pixel, 587, rather than settling on a whole percent: 587 / 627 is
        // 93.6, reported as 94, and 94 % would be 589. Pane 1 starts below the bar at 590, and one
        // split change is reported for bar 0.
        EXPECT_EQ(Bar->Position(), 587);
        EXPECT_EQ(Bar->PosPercent(), 94);
        EXPECT_EQ(Panel->Pane(0)->BoundsRect(), Rect(0, 0, 400, 587));
        EXPECT_EQ(Panel->Pane(1)->BoundsRect(), Rect(0, 590, 400, 630));
        EXPECT_EQ(Splits, std::vector<int>{0});
        Panel->Free();
    }
}

// The grip is 50 pixels wide, centred on the 400-pixel bar (x 175..224). A click on it jumps to
// the far end that sjDnRight and Max 40 allow, 627 - 40 = 587, and remembers 326 in OldPosition. A
// second click jumps back and clears OldPosition to -1.
TEST_F(XcSpltDragTest, AGripClickJumpsToTheFarEndAndBack)
{
    TPaintableSplitter* Panel = MakeHorizontalSplit();
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    Bar->SetResizeButtonStyle(rbsGripOnly);
    Bar->SetResizeDirection(sjDnRight);
    Bar->SetMax(40);
    EXPECT_EQ(Bar->ButtonRect(), TRect{}) << "no grip before it is painted";
    // Painting computes the grip's rectangle, which the press below has to hit.
    Panel->PaintToBitmap();
    ASSERT_EQ(Bar->ButtonRect(), Rect(175, 326, 225, 329));

    // A short sideways move on the grip still counts as a click.
    Press(Panel, {200, 327});
    DragTo(Panel, {204, 327});
    Release(Panel, {204, 327});
    EXPECT_EQ(Bar->Position(), 587);
    EXPECT_EQ(Bar->OldPosition(), 326);
    EXPECT_EQ(Splits, std::vector<int>{0});

    Panel->PaintToBitmap();
    ASSERT_EQ(Bar->ButtonRect(), Rect(175, 587, 225, 590));
    Press(Panel, {200, 588});
    Release(Panel, {200, 588});
    EXPECT_EQ(Bar->Position(), 326);
    EXPECT_EQ(Bar->OldPosition(), -1);
    EXPECT_EQ(Splits, (std::vector<int>{0, 0}));

    Panel->PaintToBitmap();
    // A third click jumps to 587 again, so a way back exists. The drag below then starts off the
    // grip at x 10 and shows that a drag drops it.
    Press(Panel, {200, 327});
    Release(Panel, {200, 327});
    ASSERT_EQ(Bar->OldPosition(), 326);
    Press(Panel, {10, 588});
    DragTo(Panel, {10, 400});
    Release(Panel, {10, 400});
    // The press at 588 is one pixel into the bar at 587, so a drop at 400 gives 399.
    EXPECT_EQ(Bar->Position(), 399);
    EXPECT_EQ(Bar->OldPosition(), -1) << "a drag to another percentage forgets the way back";
}

// Each way is tried with an outline drag and with a live one. A live drag to y 200 from a press
// one pixel into the bar leaves 199 and one split change. An outline drag leaves 326 and reports
// nothing. Afterwards 30 % gives 627 * 30 / 100 = 188.1, so 188, and a fresh press at 189 dragged
// to 250 drops the bar at 249.
TEST_F(XcSpltDragTest, ADragWhoseCaptureIsLostEndsThere)
{
    // Without its release the drag ends where the capture goes: the outline is dropped, a
    // live drag keeps the split it made, and the bar follows code and presses again.
    HWND Other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    struct TWay {
        const char* Name;
        std::function<void(HWND)> LoseCapture;
    };
    const TWay Ways[] = {
        {"cancel mode", [](HWND Panel) { SendMessageA(Panel, WM_CANCELMODE, 0, 0); }},
        {"capture taken", [Other](HWND) { SetCapture(Other); }},
        {"capture released", [](HWND) { ReleaseCapture(); }},
    };
    for (const TWay& Way : Ways)
        for (bool Instant : {false, true}) {
            SCOPED_TRACE(std::string(Way.Name) + (Instant ? ", live" : ", outline"));
            Splits.clear();
            TPaintableSplitter* Panel = MakeHorizontalSplit();
            Panel->SetInstantUpdate(Instant);
            const HWND Window = Panel->Handle();
            TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
            // Sent through the window procedure, unlike Press, so the panel really takes the mouse
            // capture, which the assertion checks.
            SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, At({100, 327}));
            ASSERT_EQ(GetCapture(), Window);
            SendMessageA(Window, WM_MOUSEMOVE, MK_LBUTTON, At({100, 200}));
            Way.LoseCapture(Window);

            EXPECT_FALSE(Panel->DragActive());
            EXPECT_FALSE(Bar->Dragging());
            EXPECT_FALSE(Bar->Moved());
            EXPECT_EQ(Bar->Position(), Instant ? 199 : 326);
            EXPECT_EQ(Splits, Instant ? std::vector<int>{0} : std::vector<int>{});
            Bar->SetPosPercent(30);
            EXPECT_EQ(Bar->Position(), 188);
            // Clears whatever capture the previous way left, for example the popup's, before the
            // panel is pressed again.
            ReleaseCapture();
            SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, At({100, 189}));
            SendMessageA(Window, WM_MOUSEMOVE, MK_LBUTTON, At({100, 250}));
            SendMessageA(Window, WM_LBUTTONUP, 0, At({100, 250}));
            EXPECT_EQ(Bar->Position(), 249);
            Panel->Free();
        }
    DestroyWindow(Other);
}

// With the real pointer: a bar pressed whose mouse another window takes, or that the focus
// leaves, is dragged no more, by the pointer or a later release; one slid off the panel
// sideways ends with its release. The next drag moves the bar at once.
TEST_F(XcSpltDragTest, ADragEndedWithoutItsReleaseByTheRealPointerLeavesTheBar)
{
    // 300x300 with two stacked panes. For every way a press can end without its release, the bar
    // is first put back at 50 %. The second move starts one pixel into the bar, so dropping at
    // Place + 41 moves it by exactly 40.
    TPaintableSplitter* Panel = MakePanel(300, 300, 2);
    Panel->SetOrientation(spHorzUp);
    Form->Show();
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    TSecondWindow Second;
    for (const bool Instant : {false, true}) {
        SCOPED_TRACE(Instant ? "live" : "outline");
        Panel->SetInstantUpdate(Instant);
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Bar->SetPosPercent(50);
            const int Place = Bar->Position();
            const POINT OnBar{100, Place + 1};
            // The second point lies 20 pixels to the right of the panel, on the bar's line, for
            // the ways that slide the pointer sideways off the panel.
            Second.PressAndEnd(How, Panel->Handle(), OnBar, {Panel->Width() + 20, Place + 1});
            EXPECT_FALSE(Panel->DragActive());
            EXPECT_FALSE(Bar->Dragging());
            // After the drag has ended, the pointer moving 40 pixels above the bar must leave the
            // bar in place.
            MoveTo(Panel->Handle(), {100, Place - 40});
            EXPECT_EQ(Bar->Position(), Place);
            DragAt(Panel->Handle(), OnBar, {100, Place + 41}, [] {});
            EXPECT_EQ(Bar->Position(), Place + 40);
        }
    }
}

// Dragged by the real pointer, the outline of the bar is drawn (inverted) under the pointer,
// the same pixels of it on a form laid out right to left as on one laid out left to right.
TEST_F(XcSpltDragTest, TheDraggedOutlineShowsUnderTheRealPointerInEitherLayout)
{
    // For each orientation, At maps a distance along the bar's travel to a point 60 pixels across
    // it. The press is one pixel into the 3-pixel bar and the drop is at Place + 41, so the
    // outline covers Target - 1..Target + 1. The pixels found inverted must therefore be steps -1,
    // 0 and 1, in both layouts.
    for (const TXcSplitterOrientation Orientation : {spHorzUp, spVertLeft}) {
        SCOPED_TRACE(OrientationNames[Orientation]);
        const bool Across = Orientation == spHorzUp;
        std::vector<int> Inverted[2];
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
            // The fixture's form is replaced each pass, so it can be mirrored before the panel is
            // made on it.
            Form.reset(New<TForm>(nullptr));
            Form->SetBounds(20, 20, 400, 400);
            Form->HandleNeeded();
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            TPaintableSplitter* Panel = MakePanel(300, 300, 2);
            Panel->SetOrientation(Orientation);
            TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
            Bar->SetPosPercent(40);
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            TakeThePointer();
            const auto At = [Across](int Along) { return Across ? POINT{60, Along} : POINT{Along, 60}; };
            const int Place = Bar->Position();
            const int Target = Place + 41;
            // The pixels along the bar's travel around the pointer, before and while dragging.
            std::vector<TColor> Before;
            // Thirteen pixels from Target - 6 to Target + 6, taken before the drag starts, to
            // compare against while it runs.
            for (int Step = -6; Step <= 6; ++Step)
                Before.push_back(ShownPixel(Panel->Handle(), At(Target + Step)));
            // The callback runs while the bar is still held. A pixel counts as inverted when it
            // equals its earlier colour with all 24 colour bits flipped.
            DragAt(Panel->Handle(), At(Place + 1), At(Target), [&] {
                ASSERT_TRUE(Bar->Dragging());
                for (int Step = -6; Step <= 6; ++Step)
                    if (ShownPixel(Panel->Handle(), At(Target + Step)) == (Before[Step + 6] ^ 0xFFFFFF))
                        Inverted[Mirrored].push_back(Step);
            });
            EXPECT_EQ(Bar->Position(), Place + 40);
        }
        EXPECT_EQ(Inverted[0], (std::vector<int>{-1, 0, 1}));
        EXPECT_EQ(Inverted[1], Inverted[0]);
    }
}

// The listeners of a finished drag are the caller's code: one may free the panel, which the
// rest of the release, or of the cancelled drag, then touches no more.
TEST_F(XcSpltDragTest, APanelFreedByAListenerOfItsFinishedDragIsNotUsedAfterwards)
{
    // Released and Cancelled use the standard split, pressed one pixel into the bar.
    // ReleasedAcross presses the crossing of a 303x203 cross layout at (151, 101), one pixel
    // inside both bars at 150 and 100. Cancelled uses a live drag, so the cancelled drag keeps its
    // split and still reports it.
    enum TEnd : uint8_t { Released, ReleasedAcross, Cancelled };
    const std::pair<const char*, TEnd> Cases[] = {{"a released drag", Released},
                                                  {"a released drag of two bars", ReleasedAcross},
                                                  {"a cancelled live drag", Cancelled}};
    for (const auto& [Name, End] : Cases) {
        SCOPED_TRACE(Name);
        TPaintableSplitter* Panel = End == ReleasedAcross ? MakePanel(303, 203, 4) : MakeHorizontalSplit();
        if (End == ReleasedAcross)
            Panel->SetOrientation(spCross);
        // Only the cancelled case is live: an outline drag that is cancelled leaves nothing to
        // report, so no listener would run.
        Panel->SetInstantUpdate(End == Cancelled);
        Panel->HandleNeeded();
        const HWND Window = Panel->Handle();
        const TPoint From = End == ReleasedAcross ? TPoint{151, 101} : TPoint{100, 327};
        const TPoint To{From.X + 20, From.Y + 20};
        SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, At(From));
        SendMessageA(Window, WM_MOUSEMOVE, MK_LBUTTON, At(To));
        {
            // The freeing handler is installed only after the move, so only the end of the drag
            // can free the panel, and the watch covers just that end.
            TFreedMemoryWatch Watch;
            Panel->OnSplitChange = FreeingHandler(Panel);
            if (End == Cancelled)
                SendMessageA(Window, WM_CANCELMODE, 0, 0);
            else
                SendMessageA(Window, WM_LBUTTONUP, 0, At(To));
        }
        EXPECT_EQ(Panel, nullptr);
        // The panel is gone, so capture left on its handle by the press is released here, before
        // the next case.
        ReleaseCapture();
    }
}

// Min and Max take the int32 extremes. Min Least sets no floor, so a drag 400 pixels up from 326
// gives DragPos -74. Max Least sets no far limit, and 627 - Least does not fit in int32, so the
// expected 1027 (627 + 400) shows the limit is worked out without wrapping. Min Most pins the bar
// at the far end, 627, whatever the drag or the percent.
TEST_F(XcSpltDragTest, LimitsAtTheEndsOfTheirTypeHoldTheBarWithoutOverflow)
{
    constexpr int32_t Least = std::numeric_limits<int32_t>::min();
    constexpr int32_t Most = std::numeric_limits<int32_t>::max();
    struct TCase {
        int32_t Min;
        int32_t Max;
        int Percent;
        int Position;
        int DraggedUp;    // DragPos after a move 400 pixels up
        int DraggedDown;  // DragPos after a move 400 pixels down
    };
    const TCase Cases[] = {
        {Least, 0, 52, 326, -74, 627},
        {0, Least, 100, 627, 227, 1027},
        {Least, Least, 52, 326, -74, 726},
        {Most, 0, 52, 627, 627, 627},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE("Min " + std::to_string(Case.Min) + ", Max " + std::to_string(Case.Max));
        TPaintableSplitter* Panel = MakeHorizontalSplit();
        TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
        Bar->SetMin(Case.Min);
        Bar->SetMax(Case.Max);
        Bar->SetPosPercent(Case.Percent);
        EXPECT_EQ(Bar->Position(), Case.Position);
        // The press is one pixel into the bar wherever the case put it, so it always lands on the
        // bar.
        const int Y = Case.Position + 1;
        Press(Panel, {100, Y});
        DragTo(Panel, {100, Y - 400});
        EXPECT_EQ(Bar->DragPos(), Case.DraggedUp);
        DragTo(Panel, {100, Y});
        DragTo(Panel, {100, Y + 400});
        EXPECT_EQ(Bar->DragPos(), Case.DraggedDown);
        Release(Panel, {100, Y});
        Panel->Free();
    }
}

// 303x203 in a cross gives a travel of 300 across and 200 down, so the bars start at 150 and 100
// and the crossing is at (150..152, 100..102).
TEST_F(XcSpltDragTest, PressingOnTheCrossingDragsBothBars)
{
    TPaintableSplitter* Panel = MakePanel(303, 203, 4);
    Panel->SetOrientation(spCross);
    Panel->HandleNeeded();
    Panel->OnSplitChange = [this](TObject*, int Bar) { Splits.push_back(Bar); };
    TXcSplitterBarItem* Across = Panel->Bars()->Items(0);
    TXcSplitterBarItem* Down = Panel->Bars()->Items(1);
    ASSERT_EQ(Across->Position(), 150);
    ASSERT_EQ(Down->Position(), 100);

    Press(Panel, {151, 101});
    EXPECT_TRUE(Across->Dragging());
    EXPECT_TRUE(Down->Dragging());
    // 171 and 120 are whole percents: the second bar's update settles the first on one.
    DragTo(Panel, {172, 121});
    EXPECT_EQ(Across->DragPos(), 171);
    EXPECT_EQ(Down->DragPos(), 120);
    Release(Panel, {172, 121});
    // Both bars keep the dropped pixels. Pane 2 starts past both bars at 171 + 3 = 174 and 120 + 3
    // = 123, and bar 0 is reported before bar 1.
    EXPECT_EQ(Across->Position(), 171);
    EXPECT_EQ(Down->Position(), 120);
    EXPECT_EQ(Splits, (std::vector<int>{0, 1}));
    EXPECT_EQ(Panel->Pane(2)->BoundsRect(), Rect(174, 123, 303, 203));

    // With the lying bar locked, a press on the crossing drags only the upright bar.
    Down->SetLocked(true);
    Press(Panel, {172, 121});
    EXPECT_TRUE(Across->Dragging());
    EXPECT_FALSE(Down->Dragging()) << "a locked bar stays";
    Release(Panel, {172, 121});
}

// The upright bar at 20 % of 300 covers x 60..62 and the lying bar covers y 100..102. The lying
// bar's 50-pixel grip then sits at x 126..175, clear of the crossing. Each case sends a hit test
// with screen coordinates and then a cursor message. The message reports 1 and sets the cursor
// when a bar or grip is under the point. With the upright bar locked, the crossing shows only the
// lying bar's cursor, and the upright bar alone passes the message on.
TEST_F(XcSpltDragTest, TheCursorShowsWhatAPressWouldMove)
{
    // The upright bar at 20 % keeps the crossing off the lying bar's grip.
    TPaintableSplitter* Panel = MakePanel(303, 203, 4);
    Panel->SetOrientation(spCross);
    Panel->HandleNeeded();
    Panel->Bars()->Items(0)->SetPosPercent(20);
    Panel->Bars()->Items(1)->SetResizeButtonStyle(rbsGripOnly);
    Panel->PaintToBitmap();
    ASSERT_EQ(Panel->Bars()->Items(1)->ButtonRect(), Rect(126, 100, 176, 103));
    struct TCase {
        const char* Place;
        TPoint Point;
        bool AcrossLocked;
        bool Handled;  // else the window's default cursor handling answers
        TCursor Cursor;
    };
    const TCase Cases[] = {
        {"crossing", {61, 101}, false, true, crCross},
        {"upright bar", {61, 50}, false, true, crHSplit},
        {"lying bar", {30, 101}, false, true, crVSplit},
        {"grip", {130, 101}, false, true, crArrow},
        {"pane", {10, 10}, false, false, crArrow},
        {"crossing, upright bar locked", {61, 101}, true, true, crVSplit},
        {"upright bar, locked", {61, 50}, true, false, crArrow},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Place);
        Panel->Bars()->Items(0)->SetLocked(Case.AcrossLocked);
        ::SetCursor(nullptr);
        const TPoint Screen = Panel->ClientToScreen(Case.Point);
        Panel->Perform(WM_NCHITTEST, 0, MAKELPARAM(Screen.X, Screen.Y));
        const intptr_t Handled =
            Panel->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Panel->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(Handled, Case.Handled ? 1 : 0);
        EXPECT_EQ(GetCursor(), CursorHandle(Case.Cursor));
    }
    // The point is used once: the next cursor message without a hit test finds no bar.
    Panel->Bars()->Items(0)->SetLocked(false);
    const TPoint Screen = Panel->ClientToScreen({61, 50});
    Panel->Perform(WM_NCHITTEST, 0, MAKELPARAM(Screen.X, Screen.Y));
    Panel->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Panel->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ASSERT_EQ(GetCursor(), CursorHandle(crHSplit));
    // A second cursor message without a new hit test finds no stored point and leaves the arrow.
    Panel->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Panel->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), CursorHandle(crArrow));
    // A cursor message for the frame uses the point up as well.
    Panel->Perform(WM_NCHITTEST, 0, MAKELPARAM(Screen.X, Screen.Y));
    // The frame's cursor message consumes the point too, so the client message after it is not
    // handled.
    Panel->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Panel->Handle()), MAKELPARAM(HTBORDER, WM_MOUSEMOVE));
    EXPECT_EQ(Panel->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Panel->Handle()),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              0);
}

// Bar pixel (10, 327) is away from the grip and shows the bar's red in every case. Pixel (175,
// 326) is the grip's top-left corner: the flat grip fills it with the resize colour until the
// pointer is over it, and then draws a grey outline like the raised grip. With no grip the corner
// is plain bar.
TEST_F(XcSpltDragTest, BarsAndGripsPaintInTheirColoursAndTheGripLightsUpUnderThePointer)
{
    TPaintableSplitter* Panel = MakeHorizontalSplit();
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    Bar->SetColor(clRed);
    Bar->SetResizeColor(clLime);
    Bar->SetResizeButtonStyle(rbsFlatGripOnly);
    const TColor Outline = RGB(128, 128, 128);
    struct TCase {
        const char* Name;
        TXcResizeButtonStyle Style;
        bool PointerOnGrip;
        TColor GripCorner;
    };
    const TCase Cases[] = {
        {"flat, pointer away", rbsFlatGripOnly, false, clLime},
        {"flat, pointer on grip", rbsFlatGripOnly, true, Outline},
        {"raised, pointer away", rbsGripOnly, false, Outline},
        {"none", rbsNoButton, false, clRed},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Bar->SetResizeButtonStyle(Case.Style);
        // The first paint sets the grip's rectangle for this style, so the mouse move below can
        // hit-test it. The second paint shows the hot or cold look.
        Panel->PaintToBitmap();
        Panel->Perform(WM_MOUSEMOVE, 0, At(Case.PointerOnGrip ? TPoint{200, 327} : TPoint{10, 100}));
        EXPECT_EQ(Bar->Hot(), Case.PointerOnGrip);
        auto Bitmap = Panel->PaintToBitmap();
        EXPECT_EQ(Bitmap->Canvas()->Pixels(10, 327), clRed);
        EXPECT_EQ(Bitmap->Canvas()->Pixels(175, 326), Case.GripCorner);
    }
    // Leaving the panel clears Hot.
    Panel->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(Bar->Hot());
}

// Each way of leaving starts with the real pointer resting on the middle of the grip, one pixel
// into it. The grip must be lit while the pointer is there and unlit after it leaves, and each
// time the screen must show what the panel currently paints.
TEST_F(XcSpltDragTest, ARealPointerLightsTheGripOnlyWhileItRestsOnIt)
{
    TPaintableSplitter* Panel = MakeHorizontalSplit();
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    Bar->SetResizeButtonStyle(rbsFlatGripOnly);
    struct TCase {
        const char* Way;
        std::function<void()> Leave;
    };
    const TCase Cases[] = {
        {"onto a pane",
         [Panel] {
             RestOn(Panel, {200, 100});
         }},
        {"off the program", [] { RestAway(); }},
    };
    // The pointer is moved away before the form appears, so it does not start out resting on the
    // grip.
    RestAway();
    Form->SetBounds(20, 20, 500, 700);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Way);
        // The rectangle comes from the paints the shown form has already made, hence the check
        // that it is not empty.
        const TRect Grip = Bar->ButtonRect();
        ASSERT_GT(Grip.Width(), 0);
        RestOn(Panel, {(Grip.Left + Grip.Right) / 2, Grip.Top + 1});
        EXPECT_TRUE(Bar->Hot());
        EXPECT_TRUE(ShowsItsCurrentLook(Panel));
        C.Leave();
        EXPECT_FALSE(Bar->Hot());
        EXPECT_TRUE(ShowsItsCurrentLook(Panel));
    }
}

// ---- INI persistence ----

std::string TestIniFile()
{
    // The file name is fixed and lives in the temp directory, so SetUp and TearDown can delete
    // what an earlier run left.
    char Dir[MAX_PATH];
    GetTempPathA(MAX_PATH, Dir);
    return std::string(Dir) + "XcSpltTest.ini";
}

std::string RawIni(const std::string& Ident)
{
    char Buffer[512] = {};
    // "(none)" is returned when the key is absent, which tells a removed key apart from one
    // written with an empty value.
    GetPrivateProfileStringA("Common", Ident.c_str(), "(none)", Buffer, sizeof(Buffer), TestIniFile().c_str());
    return Buffer;
}

// Same order as the values in WriteGoodEntries. OptionNames and the Defaults and Good arrays are
// indexed by an option's value, so they follow that enum's order.
const char* const KeySuffixes[] = {"PaneO", "PaneV", "Bars", "BarsOld", "Colors", "Fonts"};
const char* const OptionNames[] = {"ssOrderVisible", "ssPosition", "soColor", "soFont"};
const TXcSplitterIniSaveOption AllOptions[] = {ssOrderVisible, ssPosition, soColor, soFont};

// One entry per pane, in pane order, separated by '|'.
const char* const StoredFonts = "Arial,9,clNavy,1,0,0,0|Arial,10,clBlack,0,0,0,0|Courier New,12,clMaroon,0,1,0,0";

class XcSpltIniTest : public XcSpltTest {
protected:
    void SetUp() override
    {
        XcSpltTest::SetUp();
        // Deleted before the control is made, so every test starts with no stored keys.
        DeleteFileA(TestIniFile().c_str());
        Ini.reset(New<TXcIniCtrl>(nullptr));
        Ini->SetTarget(itIniFile);
        Ini->SetIniPrefix(ppFixed);
        Ini->SetIniFile(TestIniFile());
    }
    void TearDown() override
    {
        // The form goes before the INI control, because panels with INI use write to it as they
        // are freed.
        Form.reset();
        Ini.reset();
        DeleteFileA(TestIniFile().c_str());
        XcSpltTest::TearDown();
    }

    // Three named panes side by side, kept in the test's INI file.
    TPaintableSplitter* MakeStoredPanel(TXcSplitterIniSaveOptions Options)
    {
        TPaintableSplitter* Panel = MakePanel(303, 203, 3);
        for (int I = 0; I < 3; ++I)
            Panel->Pane(I)->SetName("P" + std::to_string(I));
        Panel->SetIniUse(ioUseLink);
        Panel->SetIniLink(Ini.get());
        Panel->SetIniSaveOptions(Options);
        return Panel;
    }

    // What the panel shows of one option's settings, panes in list order.
    static std::string StateOf(TXcSplitterPanel* Panel, TXcSplitterIniSaveOption Option)
    {
        std::string Text;
        for (int I = 0; I < (Option == ssPosition ? Panel->Bars()->Count() : Panel->PaneCount()); ++I) {
            if (I > 0)
                Text += Option == soFont ? "|" : " ";
            TXcSplitterPane* Pane = Panel->Pane(I);
            switch (Option) {
            case ssOrderVisible: Text += Pane->Name() + (Pane->Visible() ? "+" : "-"); break;
            case ssPosition:
                Text += std::to_string(Panel->Bars()->Items(I)->PosPercent()) + "/" +
                        std::to_string(Panel->Bars()->Items(I)->OldPosition());
                break;
            case soColor: Text += ColorToString(Pane->Color()); break;
            case soFont: Text += FontToString(Pane->Font()); break;
            }
        }
        return Text;
    }

    void WriteGoodEntries()
    {
        // Read with a panel of three panes: order P2, P0, P1; P0 hidden; bars at 30 % and 70 %;
        // OldPosition 12 for bar 0 only; the same three colours and fonts the write test stores.
        const char* const Good[] = {"2,0,1", "1,0,1", "30,70", "12,-1", "clRed,clLime,$00123456", StoredFonts};
        for (size_t I = 0; I < std::size(KeySuffixes); ++I)
            Ini->WriteString("Common", std::string("SplitPanel") + KeySuffixes[I], Good[I]);
    }

    std::unique_ptr<TXcIniCtrl, TObjectDeleter> Ini;
};

// Every key is first filled with "stale", so a key the option drops shows up as "(none)". Freeing
// the writer writes to the INI. A fresh reader then reads in Loaded, and only the option under
// test may differ from the reader's defaults. Hiding pane 1 makes the stored visibility "1,0,1".
TEST_F(XcSpltIniTest, EachOptionWritesItsKeysAndReadsThemBackWithAPaneHidden)
{
    struct TCase {
        TXcSplitterIniSaveOption Option;
        std::vector<std::pair<const char*, const char*>> Written;
    };
    const TCase Cases[] = {
        {ssOrderVisible, {{"PaneO", "0,1,2"}, {"PaneV", "1,0,1"}}},
        {ssPosition, {{"Bars", "30,70"}, {"BarsOld", "12,-1"}}},
        {soColor, {{"Colors", "clRed,clLime,$00123456"}}},
        {soFont, {{"Fonts", StoredFonts}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(OptionNames[Case.Option]);
        for (const char* Suffix : KeySuffixes)
            Ini->WriteString("Common", std::string("SplitPanel") + Suffix, "stale");

        TPaintableSplitter* Writer = MakeStoredPanel(TXcSplitterIniSaveOptions{Case.Option});
        const std::string DefaultFont = FontToString(Writer->Pane(0)->Font());
        Writer->Pane(1)->SetVisible(false);
        Writer->Bars()->Items(0)->SetPosPercent(30);
        Writer->Bars()->Items(1)->SetPosPercent(70);
        Writer->Bars()->Items(0)->SetOldPosition(12);
        const TColor Colors[] = {clRed, clLime, static_cast<TColor>(0x00123456)};
        std::vector<std::string> Fonts;
        for (const std::string& Font : {std::string("Arial,9,clNavy,1,0,0,0"), std::string("Arial,10,clBlack,0,0,0,0"),
                                        std::string("Courier New,12,clMaroon,0,1,0,0")})
            Fonts.push_back(Font);
        for (int I = 0; I < 3; ++I) {
            Writer->Pane(I)->SetColor(Colors[I]);
            StringToFont(Fonts[static_cast<size_t>(I)], Writer->Pane(I)->Font());
        }
        const std::string Expected = StateOf(Writer, Case.Option);
        TXcIniCtrl* WrittenTo = nullptr;
        Writer->OnIniWriteData = [&](TObject*, TXcIniCtrl* Store, const std::string& Section) {
            WrittenTo = Store;
            EXPECT_EQ(Section, "Common");
        };
        // Freeing the panel is what writes the store. The handler records which control it wrote
        // to.
        Writer->Free();
        EXPECT_EQ(WrittenTo, Ini.get());

        for (const auto& [Suffix, Value] : Case.Written)
            EXPECT_EQ(RawIni(std::string("SplitPanel") + Suffix), Value) << Suffix;
        for (const char* Suffix : KeySuffixes) {
            const bool Own = std::any_of(Case.Written.begin(), Case.Written.end(),
                                         [&](const auto& Entry) { return std::string(Entry.first) == Suffix; });
            // Switched off, an option's keys go; only the remembered positions stay.
            if (!Own) {
                EXPECT_EQ(RawIni(std::string("SplitPanel") + Suffix),
                          std::string(Suffix) == "BarsOld" ? "stale" : "(none)")
                    << Suffix;
            }
        }

        TPaintableSplitter* Reader = MakeStoredPanel(TXcSplitterIniSaveOptions{Case.Option});
        std::string Defaults[4];
        for (TXcSplitterIniSaveOption Other : AllOptions)
            Defaults[Other] = StateOf(Reader, Other);
        TXcIniCtrl* ReadFrom = nullptr;
        Reader->OnIniReadData = [&](TObject*, TXcIniCtrl* Store, const std::string&) { ReadFrom = Store; };
        // Loaded reads the keys for the chosen options and calls OnIniReadData with the store.
        Reader->Loaded();
        EXPECT_EQ(ReadFrom, Ini.get());
        for (TXcSplitterIniSaveOption Other : AllOptions)
            EXPECT_EQ(StateOf(Reader, Other), Other == Case.Option ? Expected : Defaults[Other]) << OptionNames[Other];
        // Makes sure the stored first font differs from the default one, so the font case would
        // notice a read that did nothing.
        EXPECT_NE(DefaultFont, Fonts[0]);
        Reader->Free();
    }
}

// The stored order 2,0,1 puts P2 first and hides P0, while each pane keeps its own PaneIndex. With
// two panes shown, the first stored percent, 30 % of a travel of 300, places the bar at 90. P2
// ends at x 90 and P1 starts at 93.
TEST_F(XcSpltIniTest, AStoredOrderRebuildsThePaneList)
{
    WriteGoodEntries();
    TPaintableSplitter* Panel = MakeStoredPanel(TXcSplitterIniSaveOptions{ssOrderVisible, ssPosition});
    Panel->Loaded();
    EXPECT_EQ(StateOf(Panel, ssOrderVisible), "P2+ P0- P1+");
    EXPECT_EQ(Panel->Pane(0)->PaneIndex(), 2) << "the stored order keeps the indexes";
    EXPECT_EQ(Panel->Pane(0)->BoundsRect(), Rect(0, 0, 90, 203));
    EXPECT_EQ(Panel->Pane(2)->BoundsRect(), Rect(93, 0, 303, 203));
}

// One key at a time is spoiled while the others stay good. A bad order (duplicate, too short, not
// a number, index out of range) is dropped as a whole, but the stored visibility still hides P1 in
// the default order. A bad visibility leaves all panes shown in the stored order. Bad bar percents
// fall back to 50 % but keep the old positions, and the reverse also holds. One bad colour drops
// all colours. Fonts are taken one pane at a time, but a list with too few entries is dropped.
TEST_F(XcSpltIniTest, MalformedEntriesAreIgnoredAsAWholeAndFontsOnePaneAtATime)
{
    struct TCase {
        const char* Suffix;
        const char* Value;
        TXcSplitterIniSaveOption Option;
        std::string Expected;  // "*" stands for the pane's font before reading
    };
    const std::string Loaded = "Arial,9,clNavy,1,0,0,0|Arial,10,clBlack,0,0,0,0|Courier New,12,clMaroon,0,1,0,0";
    const TCase Cases[] = {
        {"PaneO", "0,0,1", ssOrderVisible, "P0+ P1- P2+"},
        {"PaneO", "0,1", ssOrderVisible, "P0+ P1- P2+"},
        {"PaneO", "2,x,1", ssOrderVisible, "P0+ P1- P2+"},
        {"PaneO", "3,0,1", ssOrderVisible, "P0+ P1- P2+"},
        {"PaneV", "1,0", ssOrderVisible, "P2+ P0+ P1+"},
        {"PaneV", "1,x,1", ssOrderVisible, "P2+ P0+ P1+"},
        {"PaneV", "", ssOrderVisible, "P2+ P0+ P1+"},
        {"Bars", "30,101", ssPosition, "50/12 50/-1"},
        {"Bars", "30,abc", ssPosition, "50/12 50/-1"},
        {"Bars", "30", ssPosition, "50/12 50/-1"},
        {"BarsOld", "12,z", ssPosition, "30/-1 70/-1"},
        {"Colors", "clRed,clNoSuchColour,clBlue", soColor, "clBtnFace clBtnFace clBtnFace"},
        {"Colors", "clRed,clLime", soColor, "clBtnFace clBtnFace clBtnFace"},
        {"Fonts", "Arial,9,clNavy,1,0,0,0|Bad|Courier New,12,clMaroon,0,1,0,0", soFont,
         "Arial,9,clNavy,1,0,0,0|*|Courier New,12,clMaroon,0,1,0,0"},
        {"Fonts", "Arial,9,clNoSuchColour,1,0,0,0|Arial,10,clBlack,0,0,0,0|Courier New,12,clMaroon,x,1,0,0", soFont,
         "*|Arial,10,clBlack,0,0,0,0|*"},
        {"Fonts", "Arial,9,clNavy,1,0,0,0|Arial,10,clBlack,0,0,0,0", soFont, "*|*|*"},
    };
    const std::string Good[] = {"P2+ P0- P1+", "30/12 70/-1", "clRed clLime $00123456", Loaded};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Suffix) + "=" + Case.Value);
        WriteGoodEntries();
        Ini->WriteString("Common", std::string("SplitPanel") + Case.Suffix, Case.Value);
        TPaintableSplitter* Panel =
            MakeStoredPanel(TXcSplitterIniSaveOptions{ssOrderVisible, ssPosition, soColor, soFont});
        const std::string Before = FontToString(Panel->Pane(0)->Font());
        Panel->Loaded();
        std::string Expected = Case.Expected;
        // Each "*" becomes the font pane 0 had before reading, which is the default every pane
        // shares.
        for (size_t At = Expected.find('*'); At != std::string::npos; At = Expected.find('*'))
            Expected.replace(At, 1, Before);
        for (TXcSplitterIniSaveOption Option : AllOptions)
            EXPECT_EQ(StateOf(Panel, Option), Option == Case.Option ? Expected : Good[Option]) << OptionNames[Option];
        // Switches INI use off, so freeing this panel does not write the spoiled state back before
        // the next case.
        Panel->SetIniUse(ioNone);
        Panel->Free();
    }
}

}  // namespace

// The write at Free fails to open the key. The failure goes to Application->OnException exactly
// once, with a message starting "Failed to create key ", and Free itself does not throw.
TEST_F(XcSpltIniTest, AStoreThatFailsAsThePanelGoesIsReportedAndThePanelStillGoes)
{
    // A registry key longer than the registry allows cannot be opened for the write.
    Ini->SetTarget(itRegistry);
    Ini->SetRegPath("Software\\TarnXcSpltTest\\" + std::string(300, 'k'));
    TPaintableSplitter* Panel = MakeStoredPanel(TXcSplitterIniSaveOptions{ssPosition});
    std::vector<std::string> Reported;
    Application->OnException = [&](TObject*, const std::exception& E) { Reported.push_back(E.what()); };
    EXPECT_NO_THROW(Panel->Free());
    Application->OnException = nullptr;
    ASSERT_EQ(Reported.size(), 1u);
    // rfind with a start of 0 matches only at the beginning, so this checks the message's prefix.
    EXPECT_EQ(Reported[0].rfind("Failed to create key ", 0), 0u) << Reported[0];
}

TEST_F(XcSpltIniTest, AStoreThatFailsAfterTheApplicationHasGoneLetsThePanelGoQuietly)
{
    // At program end the forms are destroyed after the application object.
    Ini->SetTarget(itRegistry);
    Ini->SetRegPath("Software\\TarnXcSpltTest\\" + std::string(300, 'k'));
    TPaintableSplitter* Panel = MakeStoredPanel(TXcSplitterIniSaveOptions{ssPosition});
    // std::exchange clears the global application object and keeps it, so it can be put back
    // whatever Free does.
    TApplication* const Saved = std::exchange(Application, nullptr);
    EXPECT_NO_THROW(Panel->Free());
    Application = Saved;
}

// Three panes in the default layout. The upright bar 0 sits at 50 % of 397 = 198.5, so 198. Bar 1
// lies across the right-hand side at 50 % of 197 = 98.5, so 98. The press at (300, 99) grabs only
// bar 1, and pane 2 is hidden before the release.
TEST_F(XcSpltDragTest, ABarWhosePaneIsHiddenDuringItsDragStopsAtTheRelease)
{
    // Bar 0 vertical at 50 % of 397 = 198; bar 1 horizontal on the right at 50 % of 197 = 98.
    TPaintableSplitter* Panel = MakePanel(400, 200, 3);
    Panel->HandleNeeded();
    Panel->OnSplitChange = [this](TObject*, int Bar) { Splits.push_back(Bar); };
    TXcSplitterBarItem* Bar0 = Panel->Bars()->Items(0);
    TXcSplitterBarItem* Bar1 = Panel->Bars()->Items(1);
    ASSERT_EQ(Bar0->Position(), 198);
    ASSERT_EQ(Bar1->Position(), 98);
    Press(Panel, {300, 99});
    ASSERT_TRUE(Bar1->Dragging());
    DragTo(Panel, {300, 120});
    Panel->Pane(2)->SetVisible(false);
    Release(Panel, {300, 120});
    EXPECT_FALSE(Bar1->Dragging());
    EXPECT_FALSE(Bar1->Moved());

    // Shown again, the bar stays where it was and no longer goes along with another drag.
    Panel->Pane(2)->SetVisible(true);
    EXPECT_EQ(Bar1->Position(), 98);
    Press(Panel, {199, 50});
    DragTo(Panel, {150, 80});
    Release(Panel, {150, 80});
    EXPECT_EQ(Bar0->Position(), 149);
    EXPECT_EQ(Bar1->Position(), 98);
    EXPECT_EQ(Splits, std::vector<int>{0});
}

// With the style set to rbsNoButton, the next paint empties the grip rectangle, so a press where
// the grip was acts as a plain press on the bar. No jump happens, OldPosition stays -1, and the
// pointer there does not light anything.
TEST_F(XcSpltDragTest, ABarWhoseGripIsSwitchedOffNoLongerJumpsOrLightsUp)
{
    TPaintableSplitter* Panel = MakeHorizontalSplit();
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    Bar->SetResizeButtonStyle(rbsGripOnly);
    Bar->SetResizeDirection(sjDnRight);
    Panel->PaintToBitmap();
    ASSERT_EQ(Bar->ButtonRect(), Rect(175, 326, 225, 329));
    Bar->SetResizeButtonStyle(rbsNoButton);
    Panel->PaintToBitmap();
    EXPECT_EQ(Bar->ButtonRect(), TRect{});

    // A click where the grip was is an ordinary press on the bar.
    Press(Panel, {200, 327});
    Release(Panel, {200, 327});
    EXPECT_EQ(Bar->Position(), 326);
    EXPECT_EQ(Bar->OldPosition(), -1);
    Panel->Perform(WM_MOUSEMOVE, 0, At({200, 327}));
    EXPECT_FALSE(Bar->Hot());
}

TEST_F(XcSpltDragTest, ThePointerOnTheGripLightsItUpAndMovesNothing)
{
    // A drop keeps its pixel; lighting the grip up must not settle the bar on a whole percent.
    TPaintableSplitter* Panel = MakeHorizontalSplit();
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    Bar->SetResizeButtonStyle(rbsFlatGripOnly);
    Press(Panel, {10, 327});
    // Pressed one pixel in at 327 and dropped at 331, the bar settles at 330, which is 52.6 % and
    // not a whole percent.
    DragTo(Panel, {10, 331});
    Release(Panel, {10, 331});
    ASSERT_EQ(Bar->Position(), 330);
    Panel->PaintToBitmap();
    ASSERT_EQ(Bar->ButtonRect(), Rect(175, 330, 225, 333));

    // (177, 331) is inside the grip at x 175..224, y 330..332.
    Panel->Perform(WM_MOUSEMOVE, 0, At({177, 331}));
    EXPECT_TRUE(Bar->Hot());
    Panel->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(Bar->Hot());
    EXPECT_EQ(Bar->Position(), 330);
    EXPECT_EQ(Panel->Pane(0)->BoundsRect(), Rect(0, 0, 400, 330));
}

// In a cross layout the drag goes from (151, 101) to (172, 121), as in the crossing test. Whether
// the bar's OnChange or the split listener raises, as the release or cancel mode ends the drag,
// the exception must leave the handler, and neither bar may still be dragging or marked as moved.
// When the split listener raises at the release, both bars already hold the dropped 171 and 120.
TEST_F(XcSpltDragTest, AListenerThatFailsLeavesNoBarDragging)
{
    // Both bars of the crossing are dragged; a handler raises as the drag ends.
    struct TCase {
        const char* Name;
        bool Instant;
        bool BarHandler;   // the first bar's OnChange raises, else OnSplitChange does
        bool Cancel;       // the drag ends by cancel mode, else by the release
        int Across, Down;  // positions afterwards, -1 where not checked
    };
    const TCase Cases[] = {
        {"split listener at the release", false, false, false, 171, 120},
        {"bar handler at the release", false, true, false, -1, -1},
        {"split listener at cancel mode", true, false, true, -1, -1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPaintableSplitter* Panel = MakePanel(303, 203, 4);
        Panel->SetOrientation(spCross);
        Panel->SetInstantUpdate(Case.Instant);
        Panel->HandleNeeded();
        TXcSplitterBarItem* Across = Panel->Bars()->Items(0);
        TXcSplitterBarItem* Down = Panel->Bars()->Items(1);
        Press(Panel, {151, 101});
        DragTo(Panel, {172, 121});
        // Takes any arguments, so the same lambda fits both the bar's OnChange and the panel's
        // OnSplitChange.
        auto Fail = [](auto&&...) { throw Exception("the handler failed"); };
        if (Case.BarHandler)
            Across->OnChange = Fail;
        else
            Panel->OnSplitChange = Fail;
        if (Case.Cancel)
            EXPECT_THROW(Panel->Perform(WM_CANCELMODE, 0, 0), Exception);
        else
            EXPECT_THROW(Release(Panel, {172, 121}), Exception);
        for (TXcSplitterBarItem* Bar : {Across, Down}) {
            EXPECT_FALSE(Bar->Dragging());
            EXPECT_FALSE(Bar->Moved());
        }
        if (Case.Across >= 0) {
            EXPECT_EQ(Across->Position(), Case.Across);
            EXPECT_EQ(Down->Position(), Case.Down);
        }
        Panel->Free();
    }
}
