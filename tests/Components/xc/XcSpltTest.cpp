#include "Components/xc/XcSplt.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "tests/Components/xc/XcApplicationFixture.h"

namespace {

const char* const OrientationNames[] = {"spHorzDown", "spHorzUp", "spVertRight", "spVertLeft", "spCross"};

// A splitter panel that paints into a bitmap on request.
class TPaintableSplitter : public TXcSplitterPanel {
public:
    using TXcSplitterPanel::TXcSplitterPanel;

    std::unique_ptr<TBitmap, TObjectDeleter> PaintToBitmap()
    {
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(ClientWidth(), ClientHeight());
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
        Form->SetBounds(0, 0, 500, 800);
    }
    void TearDown() override
    {
        Form.reset();
        XcApplicationFixture::TearDown();
    }

    // A panel of the given size on the form with Count panes attached.
    TPaintableSplitter* MakePanel(int Width, int Height, int Count)
    {
        auto* Panel = New<TPaintableSplitter>(Form.get());
        Panel->SetParent(Form.get());
        Panel->SetBounds(0, 0, Width, Height);
        for (int I = 0; I < Count; ++I)
            New<TXcSplitterPane>(Form.get())->SetSplitterPanel(Panel);
        return Panel;
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
};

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
    const std::vector<TRect> HorizontalTwo{Rect(2, 2, 305, 102), Rect(2, 105, 305, 205)};
    const std::vector<TRect> VerticalTwo{Rect(2, 2, 152, 205), Rect(155, 2, 305, 205)};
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
        TXcSplitterPanel* Panel = MakePanel(307, 207, 4);
        Panel->Bevel()->SetStyleOuter(TXcBevelStyle::bvRaised);
        Panel->Bevel()->SetWidthOuter(2);
        ASSERT_EQ(Panel->Inset(), 2);
        Panel->Bars()->Items(1)->SetPosPercent(40);
        Panel->Bars()->Items(2)->SetPosPercent(60);
        for (int I = Case.Visible; I < 4; ++I)
            Panel->Pane(I)->SetVisible(false);
        Panel->SetOrientation(Case.Orientation);
        ASSERT_EQ(Panel->Orientation(), Case.Orientation);
        ASSERT_EQ(Panel->VisiblePaneCount(), Case.Visible);
        for (int K = 0; K < Case.Visible; ++K)
            EXPECT_EQ(Panel->VisiblePane(K)->BoundsRect(), Case.Panes[static_cast<size_t>(K)]) << "pane " << K;
        for (int I = 0; I < 3; ++I) {
            const TRect Expected = I < static_cast<int>(Case.Bars.size()) ? Case.Bars[static_cast<size_t>(I)] : TRect{};
            EXPECT_EQ(Panel->GetBarRect(I), Expected) << "bar " << I;
        }
        Panel->Free();
    }
}

TEST_F(XcSpltTest, ABarSettlesOnWholePercentsOfItsRange)
{
    TXcSplitterPanel* Panel = MakePanel(400, 630, 2);
    Panel->SetOrientation(spHorzUp);
    TXcSplitterBarItem* Bar = Panel->Bars()->Items(0);
    ASSERT_EQ(Bar->Range(), 627);
    int Changes = 0;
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

    Panel->Pane(0)->SetVisible(false);
    EXPECT_EQ(Panel->ActiveBarCount(), 0);
    EXPECT_EQ(Panel->GetBarRect(0), TRect{});
    EXPECT_EQ(Panel->Pane(1)->BoundsRect(), Rect(0, 0, 400, 630));
    Panel->Pane(0)->SetVisible(true);
    EXPECT_EQ(Bar->Position(), 326);
    EXPECT_EQ(Panel->GetBarRect(0), Rect(0, 326, 400, 329));
    EXPECT_EQ(Panel->Pane(1)->BoundsRect(), Rect(0, 329, 400, 630));
}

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
    ASSERT_LE(Bar->Range(), 0);
    Bar->SetPosition(17);
    EXPECT_EQ(Bar->Position(), 17);
    EXPECT_EQ(Bar->PosPercent(), 0);
    Bar->SetPosPercent(30);
    EXPECT_EQ(Bar->Position(), 17);
    EXPECT_EQ(Bar->PosPercent(), 30);
}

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
    Panel->Pane(3)->SetVisible(false);
    EXPECT_EQ(Panel->Orientation(), spVertRight) << "a hidden pane ends the crossing";

    Panel->Pane(3)->SetVisible(true);
    Panel->SetOrientation(spCross);
    ASSERT_EQ(Panel->Bars()->Count(), 3);
    Panel->Pane(1)->Free();
    EXPECT_EQ(Panel->Orientation(), spVertRight) << "a removed pane ends it too";
    EXPECT_EQ(Panel->PaneCount(), 3);
    EXPECT_EQ(Panel->Bars()->Count(), 2);
    EXPECT_EQ(Panel->Pane(1)->PaneIndex(), 1);
    EXPECT_EQ(Panel->Pane(2)->PaneIndex(), 2);
}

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

// Built in code as the floating browser window builds its splitter: one bar at 52 % and
// the object pane hidden until an object is shown.
class TExploreForm : public TForm {
public:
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

    TXcSplitterPanel* Splitter = nullptr;
    TXcSplitterPane* ObjectPanel = nullptr;
    TXcSplitterPane* BrowserPane = nullptr;
};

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

} // namespace
