/*
 * Checks how the browser follows real-time objects on screen. Painting lists the rectangle of each
 * shown cell in the browser's visible-cell list and subscribes each shown object to status and
 * data changes. Changes delivered before the browser's timer fires are merged into one pending
 * rectangle, which the timer handler invalidates at once. Each test paints first and then delivers
 * changes through the status list. It calls Timer1Timer directly in place of a real timer tick and
 * reads the tree window's update region, which ValidateRect has emptied first.
 */
#include "browser/Browser.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "browser/VisibleCells.h"
#include "platform/Timer.h"
#include "tests/browser/BrowserFixture.h"

namespace {

// Bounding box of the two rectangles, not a pixel union: {0,0,40,18} and {40,0,100,18} give
// {0,0,100,18}, and two cells of one row merge into one strip.
TRect Union(const TRect& A, const TRect& B)
{
    return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
}

// Edges are inclusive, so equal rectangles cover each other. Used where the update region may hold
// more than the one cell being checked.
bool Covers(const TRect& Outer, const TRect& Inner)
{
    return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
           Outer.Bottom >= Inner.Bottom;
}

// An item whose data decides its columns: grown, it shows "Extra" beside its two.
class TGrowingItem : public TTestItem {
    TARN_CLASS(TGrowingItem, TTestItem)
public:
    bool Grown = false;

    // The extra column takes the index just past the inherited ones (Count++ uses Count, then
    // raises it), so the returned count grows by one only while Grown is set.
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override
    {
        uint16_t Count = inherited::GetParams(Arr, Opt);
        if (Grown)
            AddParam(Arr, Count++, FK_Word, 2, "Extra", 40, 0, 0, 0, nullptr);
        return Count;
    }
};

class BrowserRepaintTest : public BrowserFixture {
protected:
    // A list of real-time objects with columns, painted once.
    void BuildLive(int Count)
    {
        Root = MakeItem("Root");
        for (int I = 0; I < Count; ++I)
            Lives.push_back(MakeItem<TLiveItem>("Live " + std::to_string(I), Root));
        ShowList(true);
        // The visible-cell list and the subscriptions are built during painting, so a test that
        // starts right after this already has both.
        Paint();
    }
    // A cell as the tree lays it out (its display rectangle leaves out the last column).
    TRect CellRect(TTarnObject* Obj, TColumnIndex Column)
    {
        TRect R = Tree->GetDisplayRect(Browser->FindNode(Obj), Column, false);
        // Adds that pixel so the result compares equal to the rectangles the browser lists and
        // collects.
        ++R.Right;
        return R;
    }
    // Sorted by left edge so the result can be compared with cells given in column order, whatever
    // order the list holds them in; empty when the object has no cell listed.
    std::vector<TRect> ListedRects(TTarnObject* Obj)
    {
        std::vector<TRect> Result;
        TVisibleColl* Cells = Browser->VisibleCells();
        for (int32_t I = 0; I < Cells->Count(); ++I)
            if (Cells->Item(I)->Obj == Obj)
                Result.push_back(Cells->Item(I)->Rect);
        std::sort(Result.begin(), Result.end(), [](const TRect& L, const TRect& R) { return L.Left < R.Left; });
        return Result;
    }
    TRect UpdateRect()
    {
        // Bounding box of the tree window's pending update region, without erasing; after
        // ValidateRect it shows only what the code under test invalidated since.
        RECT R{};
        GetUpdateRect(Tree->Handle(), &R, FALSE);
        return TRect{R.left, R.top, R.right, R.bottom};
    }
    // Only nonzero masks are queued. Both kinds are handed to the browser in a single
    // DeliverToListener call, so a status and a data change given together arrive as one delivery.
    void Deliver(TTarnObject* Obj, uint32_t StatusBits, uint32_t DataBits)
    {
        if (StatusBits)
            TheStatusList->AddStatusChanges(Obj, StatusBits);
        if (DataBits)
            TheStatusList->AddDataChanges(Obj, DataBits);
        DeliverToListener(Browser);
    }

    // In creation order, which is also row order: Lives.back() is the lowest row.
    std::vector<TLiveItem*> Lives;
};

TEST_F(BrowserRepaintTest, AfterAPaintEveryShownCellIsListedAndItsObjectSubscribed)
{
    BuildLive(2);
    // Repeated after a zoom change: the list must be rebuilt with the new cell geometry, and the
    // masks must not change.
    for (int Zoom : {100, 150}) {
        Browser->SetZoom(Zoom);
        Paint();
        for (TLiveItem* Live : Lives) {
            EXPECT_EQ(ListedRects(Live),
                      (std::vector<TRect>{CellRect(Live, 0), CellRect(Live, 1), CellRect(Live, 2)}))
                << Zoom;
            TStatusDirty* Entry = TheStatusList->Find(Browser, Live);
            ASSERT_NE(Entry, nullptr);
            EXPECT_EQ(Entry->StatusMask, TLiveItem::StatusBit);
            EXPECT_EQ(Entry->DataMask, TLiveItem::DataBit);
        }
    }
}

// A status change concerns column 1 and a data change column 2. The first change starts the timer,
// and later ones only widen the pending rectangle.
TEST_F(BrowserRepaintTest, ChangesWithin50msAreRepaintedOnceAsTheirUnion)
{
    BuildLive(2);
    TLiveItem* Live = Lives[1];
    Deliver(Live, TLiveItem::StatusBit, 0);
    EXPECT_EQ(Browser->PendingRect(), CellRect(Live, 1));
    EXPECT_TRUE(Browser->Timer1->Enabled());
    Deliver(Live, 0, TLiveItem::DataBit);
    // A repeated status change for an already collected cell leaves the pending area unchanged.
    Deliver(Live, TLiveItem::StatusBit, 0);
    const TRect Expected = Union(CellRect(Live, 1), CellRect(Live, 2));
    EXPECT_EQ(Browser->PendingRect(), Expected);

    // Empties the window's update region so that UpdateRect afterwards reports only what the timer
    // handler invalidated.
    ValidateRect(Tree->Handle(), nullptr);
    // The handler invalidates the collected area, stops the timer and empties the pending
    // rectangle.
    Browser->Timer1Timer(Browser->Timer1);
    EXPECT_FALSE(Browser->Timer1->Enabled());
    EXPECT_TRUE(Browser->RectEmpty());
    EXPECT_EQ(UpdateRect(), Expected);
}

TEST_F(BrowserRepaintTest, OnlyTheCellsAChangeConcernsAreRepainted)
{
    BuildLive(2);
    TLiveItem* Live = Lives[0];
    // Returns true because the object is listed, yet these masks collect no cell and start no
    // timer.
    EXPECT_TRUE(Browser->InvalidateObjectCells(Live, 0x80, true, 0x80));
    EXPECT_TRUE(Browser->RectEmpty());
    EXPECT_FALSE(Browser->Timer1->Enabled());

    // Every cell of the object, up to the window's right edge: the change may have given
    // the row more columns.
    Broadcast(OM_DataChanged, Live);
    TRect Row = Union(CellRect(Live, 0), CellRect(Live, 2));
    // The right edge is the client width, not the third cell's right edge.
    Row.Right = Tree->ClientWidth();
    EXPECT_EQ(Browser->PendingRect(), Row);
}

// With 40 rows the list ends at the window. An unlisted object is not subscribed,
// InvalidateObjectCells returns false for it, and a broadcast change for it collects nothing.
TEST_F(BrowserRepaintTest, RowsBelowTheWindowAreNeitherListedNorSubscribed)
{
    BuildLive(40);
    TLiveItem* Hidden = Lives.back();
    EXPECT_EQ(TheStatusList->Find(Browser, Hidden), nullptr);
    EXPECT_NE(TheStatusList->Find(Browser, Lives.front()), nullptr);
    EXPECT_LT(Browser->VisibleCells()->Count(), 3 * 40);
    EXPECT_FALSE(Browser->InvalidateObjectCells(Hidden, 0, false, 0));
    Broadcast(OM_DataChanged, Hidden);
    EXPECT_TRUE(Browser->RectEmpty());
}

TEST_F(BrowserRepaintTest, EveryRowThatCrossesTheWindowIsListedAtAnyScrollOffset)
{
    BuildLive(40);
    const int RowHeight = static_cast<int>(Tree->NodeHeight(Browser->FindNode(Lives[0])));
    // Scroll-bar arrows, page keys and the thumb move by pixels, not by rows: the window
    // may cut the top row and the bottom row.
    std::vector<std::string> Missed;
    // Four window heights, times every pixel offset within a row, past five whole rows: each mix
    // of a cut top row and a cut bottom row is tried.
    for (int Height : {158, 168, 178, 188})
        for (int Part = 0; Part < RowHeight; ++Part) {
            Form->SetClientSize(500, Height);
            Tree->SetOffsetY(-(5 * RowHeight + Part));
            Paint();
            for (TLiveItem* Live : Lives) {
                const TRect R = Tree->GetDisplayRect(Browser->FindNode(Live), NoColumn, false);
                // A row counts as on screen when any pixel of it is inside the client area.
                if (R.Bottom > 0 && R.Top < Tree->ClientHeight() && ListedRects(Live).empty())
                    Missed.push_back(Live->GetStoredName() + " at " + std::to_string(R.Top) + " in " +
                                     std::to_string(Tree->ClientHeight()));
            }
        }
    // The streamed message is built only on failure, so Missed.front() is never called on an empty
    // vector.
    EXPECT_TRUE(Missed.empty()) << Missed.size() << " rows on the screen unlisted, the first " << Missed.front();
}

TEST_F(BrowserRepaintTest, AChangeJustBeforeAScrollIsRepaintedWhereItsRowIsNow)
{
    BuildLive(40);
    TLiveItem* Live = Lives[5];
    Deliver(Live, 0, TLiveItem::DataBit);
    ASSERT_EQ(Browser->PendingRect(), CellRect(Live, 2));
    const int RowHeight = static_cast<int>(Tree->NodeHeight(Browser->FindNode(Live)));
    // The user scrolls before the repaint: the window's content moves, and the strip it
    // uncovers is painted at once.
    Tree->SetOffsetY(-2 * RowHeight);
    Tree->Update();
    // CellRect is measured after the scroll, so equality shows that the pending area moved up by
    // two rows with the content.
    EXPECT_EQ(Browser->PendingRect(), CellRect(Live, 2));
    // A change arriving before the repaint finds the row where it is now too.
    Deliver(Live, TLiveItem::StatusBit, 0);
    const TRect Expected = Union(CellRect(Live, 1), CellRect(Live, 2));
    EXPECT_EQ(Browser->PendingRect(), Expected);

    ValidateRect(Tree->Handle(), nullptr);
    Browser->Timer1Timer(Browser->Timer1);
    EXPECT_EQ(UpdateRect(), Expected);
}

// Each case starts at the top with nothing pending, collects a data change for one row, scrolls,
// and then checks the clipped pending area, the listing of every row on screen and a later change
// to the lowest fully shown row.
TEST_F(BrowserRepaintTest, AfterAScrollWithAChangeWaitingEveryRowOnTheScreenIsListedAndFollowed)
{
    BuildLive(60);
    const int RowHeight = static_cast<int>(Tree->NodeHeight(Browser->FindNode(Lives[0])));
    struct TCase {
        const char* Name;
        int Changed;   // the row whose change waits for the repaint
        int Scrolled;  // pixels
    };
    const TCase Cases[] = {
        {"the scroll carries the changed row out of the window", 1, 30 * RowHeight},
        {"the changed row stays in the window", 12, 5 * RowHeight},
        {"the window's top edge cuts the changed row", 6, 6 * RowHeight + RowHeight / 2},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Tree->SetOffsetY(0);
        Paint();
        ASSERT_TRUE(Browser->RectEmpty());
        TLiveItem* Changed = Lives[C.Changed];
        Deliver(Changed, 0, TLiveItem::DataBit);
        // The user scrolls before the repaint; the strip the scroll uncovers is painted at once.
        Tree->SetOffsetY(-C.Scrolled);
        Tree->Update();

        // Of the collected area only what is still on the screen waits for the repaint.
        TRect Shown;
        // The changed cell clipped to the client area: empty in the first case, where 30 rows of
        // scroll carry row 1 out of the window, and the lower half of the cell in the third case.
        IntersectRect(Shown, CellRect(Changed, 2), Tree->ClientRect());
        EXPECT_EQ(Browser->PendingRect(), Shown);
        TLiveItem* BroughtIn = nullptr;
        std::vector<std::string> Missed;
        for (TLiveItem* Live : Lives) {
            const TRect R = Tree->GetDisplayRect(Browser->FindNode(Live), NoColumn, false);
            if (R.Bottom <= 0 || R.Top >= Tree->ClientHeight())
                continue;
            if (ListedRects(Live).empty() || !TheStatusList->Find(Browser, Live))
                Missed.push_back(Live->GetStoredName());
            // Ends as the lowest row that lies fully inside the window.
            if (R.Bottom <= Tree->ClientHeight())
                BroughtIn = Live;
        }
        EXPECT_TRUE(Missed.empty()) << Missed.size() << " rows on the screen not followed, the first "
                                    << Missed.front();

        ValidateRect(Tree->Handle(), nullptr);
        Browser->Timer1Timer(Browser->Timer1);
        EXPECT_EQ(UpdateRect(), Shown);
        Tree->Update();
        // The bottom row, which the scroll brought in, is repainted when it changes.
        ASSERT_NE(BroughtIn, nullptr);
        Deliver(BroughtIn, TLiveItem::StatusBit, 0);
        EXPECT_EQ(Browser->PendingRect(), CellRect(BroughtIn, 1));
        // Fires the timer and paints, so the next case starts with nothing pending and a valid
        // window.
        Browser->Timer1Timer(Browser->Timer1);
        Tree->Update();
    }
}

TEST_F(BrowserRepaintTest, AChangeThatGivesARowMoreColumnsRepaintsThem)
{
    Root = MakeItem("Root");
    auto* Growing = MakeItem<TGrowingItem>("Growing", Root);
    TTestItem* Other = MakeItem("Other", Root);
    ShowList(true);
    // Another row is focused: the header does not follow the changed row.
    Focus(Other);
    Paint();
    // Grown is set before the broadcast, so the row's column set has changed by the time the
    // browser reacts.
    Growing->Grown = true;
    Growing->Extra = 77;
    Broadcast(OM_DataChanged, Growing);

    ValidateRect(Tree->Handle(), nullptr);
    // After the repaint the row's columns are refreshed. The third column, new since the last
    // paint, must lie inside the invalidated area.
    Browser->Timer1Timer(Browser->Timer1);
    Browser->RefreshNodeColumnSet(Browser->FindNode(Growing));
    EXPECT_TRUE(Covers(UpdateRect(), CellRect(Growing, 2)));
}

// While a change is queued, a paint keeps the visible-cell list instead of rebuilding it. The
// queued change still becomes a pending rectangle on column 1, and only the paint after the timer
// has fired rebuilds the list once.
TEST_F(BrowserRepaintTest, APaintWithChangesWaitingKeepsTheListForTheNextPaint)
{
    BuildLive(2);
    int Rebuilds = 0;
    Browser->OnVisibleChanged = [&](TObject*) { ++Rebuilds; };
    TheStatusList->AddStatusChanges(Lives[0], TLiveItem::StatusBit);
    Paint();
    EXPECT_EQ(Rebuilds, 0);
    EXPECT_EQ(Browser->PendingRect(), CellRect(Lives[0], 1));
    Browser->Timer1Timer(Browser->Timer1);
    Paint();
    EXPECT_EQ(Rebuilds, 1);
}

TEST_F(BrowserRepaintTest, CellsWithoutAnObjectOfTheirOwnAreOneAreaOfTheRow)
{
    Root = MakeItem("Root");
    TTestItem* Item = MakeItem("Item", Root);
    // DoDefault is cleared so only these two columns are shown; neither has an object of its own,
    // so both belong to the row's object.
    Browser->SetOnGetPDef([](TTarnObject*, TLParamDef& Arr, TParamsOpt&, bool& DoDefault, uint32_t) -> uint16_t {
        DoDefault = false;
        AddParam(Arr, 0, FK_Text, 0, "Name", 80, 0, 0, 0, nullptr);
        AddParam(Arr, 1, FK_Word, 1, "Value", 60, 0, 0, 0, nullptr);
        return 2;
    });
    ShowList(true);
    Paint();
    // The two cells of the row are listed as a single rectangle spanning both.
    EXPECT_EQ(ListedRects(Item), std::vector<TRect>{Union(CellRect(Item, 0), CellRect(Item, 1))});

    Browser->SetWithColumns(false);
    Paint();
    // Without columns the whole row's display rectangle is listed as it is, without the extra
    // pixel that CellRect adds.
    EXPECT_EQ(ListedRects(Item), std::vector<TRect>{Tree->GetDisplayRect(Browser->FindNode(Item), NoColumn, false)});
}

TEST_F(BrowserRepaintTest, NoSubscriptionOutlivesTheFrame)
{
    BuildLive(1);
    ASSERT_NE(TheStatusList->Find(Browser, Lives[0]), nullptr);
    // Kept only as a lookup key: after the free it is compared, never dereferenced.
    TObject* Gone = Browser;
    FreeObject(Form);
    Form = nullptr;
    EXPECT_EQ(TheStatusList->FindListener(Gone), nullptr);
}

}  // namespace
