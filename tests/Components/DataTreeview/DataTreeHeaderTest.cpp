/*
 * Exercises the tree header and its column collection through the HeaderTest fixture, which
 * supplies Tree, Header, Columns and helpers such as AddColumns, Order (the column index shown at
 * each display position) and Lefts (each column's left edge, listed by index). Most tests change
 * one thing, such as a width, a limit, a position, a deletion, an update or loading bracket, or an
 * option, and compare the resulting order, edges and header references with values worked out by
 * hand. Later groups cover wide-string streaming, auto-size and spring resizing, sorting through
 * the compare event, clicks, splitter zones, per-row layouts built from subclassed tree, header
 * and column classes, and copying header settings with Assign.
 */
#include "Components/DataTreeview/DataTreeHeader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/BaseDataTree.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/DataTreeview/HeaderFixture.h"
#include "tests/Components/DataTreeview/HexBytes.h"
#include "tests/Components/DataTreeview/ReversingColumns.h"

namespace {

// --- positions and widths ---

TEST_F(HeaderTest, NewColumnsAppearInCreationOrder)
{
    // Edges are running sums of the widths in display order: 0, then 0+40 = 40, then 40+60 = 100,
    // and the total is 100+80 = 180.
    AddColumns({40, 60, 80});
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1, 2}));
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Columns->Items(I)->Position(), TColumnPosition(I));
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 40, 100}));
    EXPECT_EQ(Columns->TotalWidth(), 180);
    EXPECT_TRUE(Header->UseColumns());
    // Once columns exist the header uses them, and the main column is the first one, index 0.
    EXPECT_EQ(Header->MainColumn(), 0);
}

TEST_F(HeaderTest, ColumnDefaults)
{
    // A column created with no arguments starts with these values, and its colour matches the
    // tree's own colour.
    TDataTreeColumn* Column = Columns->Add();
    EXPECT_EQ(Column->Width(), 50);
    EXPECT_EQ(Column->MinWidth(), 10);
    EXPECT_EQ(Column->MaxWidth(), 10000);
    EXPECT_EQ(Column->Options(), DefaultColumnOptions);
    EXPECT_EQ(Column->Margin(), 4);
    EXPECT_EQ(Column->Spacing(), 4);
    EXPECT_EQ(Column->ImageIndex(), -1);
    EXPECT_EQ(Column->Color(), Tree->Color());
}

// One row of the clamping table: the minimum and the maximum are set first, in that order, then
// Set is requested, and Expected is the width the column keeps.
struct TWidthCase {
    const char* Name;
    int MinWidth;
    int MaxWidth;
    int Set;
    int Expected;
};

// Parameterized over TWidthCase, so each row runs as its own test on a fresh fixture.
class ColumnWidthTest : public HeaderTest, public testing::WithParamInterface<TWidthCase> {};

TEST_P(ColumnWidthTest, IsClampedToTheLimits)
{
    const TWidthCase& C = GetParam();
    TDataTreeColumn* Column = AddColumn(L"A", 50);
    // The order matters for the last row: with the minimum already at 30, a maximum of 20 is
    // raised to 30, so a request for 100 ends at 30.
    Column->SetMinWidth(C.MinWidth);
    Column->SetMaxWidth(C.MaxWidth);
    Column->SetWidth(C.Set);
    EXPECT_EQ(Column->Width(), C.Expected);
}

// The name generator turns each row's Name into the test's suffix. Worked rows: BelowMinimum asks
// for 5 under a minimum of 20 and keeps 20, AboveMaximum asks for 500 over 100 and keeps 100, and
// a minimum of -5 acts as 0, so a width of 0 is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnWidthTest,
                         testing::Values(TWidthCase{"Inside", 10, 100, 70, 70},
                                         TWidthCase{"BelowMinimum", 20, 100, 5, 20},
                                         TWidthCase{"AboveMaximum", 10, 100, 500, 100},
                                         TWidthCase{"NegativeMinimumIsZero", -5, 100, 0, 0},
                                         TWidthCase{"MaximumNotBelowMinimum", 30, 20, 100, 30}),
                         [](const testing::TestParamInfo<TWidthCase>& Info) { return Info.param.Name; });

TEST_F(HeaderTest, ChangingALimitReappliesTheWidth)
{
    TDataTreeColumn* Column = AddColumn(L"A", 50);
    // Lowering the maximum below the current 50 pulls the width down to 30 at once, without
    // another SetWidth.
    Column->SetMaxWidth(30);
    EXPECT_EQ(Column->Width(), 30);
    // A minimum above the maximum is capped at the maximum, so 80 becomes 30, and the width stays
    // within both limits.
    Column->SetMinWidth(80);
    EXPECT_EQ(Column->MinWidth(), 30);
    EXPECT_EQ(Column->Width(), 30);
}

TEST_F(HeaderTest, WidthChangeMovesTheColumnsRightOfIt)
{
    AddColumns({40, 60, 80});
    // AddColumns already reported resizes, so clearing the record leaves only what this one width
    // change reports.
    Resized.clear();
    // Growing column 0 by 10 moves each column to its right by 10: 40 becomes 50 and 100 becomes
    // 110. LastWidth keeps the previous 40.
    Columns->Items(0)->SetWidth(50);
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 50, 110}));
    EXPECT_EQ(Columns->Items(0)->LastWidth(), 40);
    EXPECT_EQ(Resized, (std::vector<TColumnIndex>{0}));
    // Setting the same width again reports no further resize.
    Columns->Items(0)->SetWidth(50);
    EXPECT_EQ(Resized.size(), 1u) << "an unchanged width is no resize";
}

TEST_F(HeaderTest, HiddenColumnTakesNoWidthAndIsNeverHit)
{
    AddColumns({40, 60, 80});
    TDataTreeColumn* Middle = Columns->Items(1);
    // Taking coVisible away hides the column without changing its display position.
    Middle->SetOptions(Middle->Options() - TDTColumnOptions{coVisible});
    EXPECT_EQ(Middle->Position(), 1u);
    // The hidden column counts as zero wide, so its left edge equals the next one's (0, 40, 40),
    // and the total is 40+80 = 120.
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 40, 40}));
    EXPECT_EQ(Columns->TotalWidth(), 120);
    int Left = 0;
    int Right = 0;
    // x = 45 lies past column 0's 0..40, skips the hidden column and lands in column 2, whose
    // bounds 40..120 come back through Left and Right.
    EXPECT_EQ(Columns->GetColumnAndBounds(nullptr, Point(45, 0), Left, Right), 2);
    EXPECT_EQ(Left, 40);
    EXPECT_EQ(Right, 120);
    EXPECT_EQ(Columns->ColumnFromPosition(Point(45, 5)), 2);
    EXPECT_EQ(Columns->GetNextVisibleColumn(0), 2);
    EXPECT_EQ(Columns->GetPreviousVisibleColumn(2), 0);
    // The plain next and previous searches ignore visibility, so column 1 still follows column 0
    // here, while the visible searches skip it.
    EXPECT_EQ(Columns->GetNextColumn(0), 1);
    EXPECT_EQ(Columns->GetVisibleColumns(), (std::vector<TDataTreeColumn*>{Columns->Items(0), Columns->Items(2)}));
}

TEST_F(HeaderTest, VisibleColumnSearchesAtTheEnds)
{
    AddColumns({40, 60});
    EXPECT_EQ(Columns->GetFirstVisibleColumn(), 0);
    EXPECT_EQ(Columns->GetLastVisibleColumn(), 1);
    // Stepping past either end, or starting from NoColumn, gives InvalidColumn rather than
    // wrapping around.
    EXPECT_EQ(Columns->GetNextColumn(1), InvalidColumn);
    EXPECT_EQ(Columns->GetPreviousColumn(0), InvalidColumn);
    EXPECT_EQ(Columns->GetNextColumn(NoColumn), InvalidColumn);
    EXPECT_EQ(Columns->GetNextVisibleColumn(1), InvalidColumn);
    // With every column hidden there is no first or last visible column, and nothing adds to the
    // total width.
    for (int I = 0; I < 2; ++I)
        Columns->Items(I)->SetOptions(Columns->Items(I)->Options() - TDTColumnOptions{coVisible});
    EXPECT_EQ(Columns->GetFirstVisibleColumn(), InvalidColumn);
    EXPECT_EQ(Columns->GetLastVisibleColumn(), InvalidColumn);
    EXPECT_EQ(Columns->TotalWidth(), 0);
}

TEST_F(HeaderTest, PointsOutsideTheTreeHitNoColumn)
{
    AddColumns({40});
    // A negative x or y, or a y below the tree's height, hits no column.
    EXPECT_EQ(Columns->ColumnFromPosition(Point(-1, 5)), InvalidColumn);
    EXPECT_EQ(Columns->ColumnFromPosition(Point(5, -1)), InvalidColumn);
    EXPECT_EQ(Columns->ColumnFromPosition(Point(5, Tree->Height() + 1)), InvalidColumn);
    // The right edge is exclusive: column 0 covers x = 0..39, so x = 40 already misses.
    EXPECT_EQ(Columns->ColumnFromPosition(Point(40, 5)), InvalidColumn);
    int Left = 0;
    int Right = 0;
    // Past the last column the result is InvalidColumn, but the bounds still come back, both set
    // to that column's right edge, 40.
    EXPECT_EQ(Columns->GetColumnAndBounds(nullptr, Point(45, 0), Left, Right), InvalidColumn);
    EXPECT_EQ(Left, 40);
    EXPECT_EQ(Right, 40);
}

// --- column order ---

TEST_F(HeaderTest, MovingAColumnRenumbersThePositions)
{
    AddColumns({40, 60, 80});
    // Moving column 2 to the front shifts the other two one place right. The display order becomes
    // 2, 0, 1, so column 2 starts at 0, column 0 at 80 and column 1 at 80+40 = 120.
    Columns->Items(2)->SetPosition(0);
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{2, 0, 1}));
    EXPECT_EQ(Columns->Items(0)->Position(), 1u);
    EXPECT_EQ(Lefts(), (std::vector<int>{80, 120, 0}));
    // Given a position instead of a point, the lookup returns the index shown there. Position 3 is
    // past the three columns and gives NoColumn.
    EXPECT_EQ(Columns->ColumnFromPosition(TColumnPosition(0)), 2);
    EXPECT_EQ(Columns->ColumnFromPosition(TColumnPosition(3)), NoColumn);
    // Hit tests answer indices, in display order.
    int Left = 0;
    int Right = 0;
    // x = 10 lies in column 2's 0..80, and x = 130 lies in column 1's 120..180.
    EXPECT_EQ(Columns->GetColumnAndBounds(nullptr, Point(10, 0), Left, Right), 2);
    EXPECT_EQ(Columns->GetColumnAndBounds(nullptr, Point(130, 0), Left, Right), 1);
    EXPECT_EQ(Left, 120);
    EXPECT_EQ(Right, 180);

    Columns->Items(2)->SetPosition(99);  // beyond the last: the last position
    // Column 2 ends up last again, so the order returns to creation order.
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{0, 1, 2}));
}

TEST_F(HeaderTest, PositionsInsideAnUpdateTakeEffectAtItsEnd)
{
    AddColumns({40, 60, 80});
    // Between BeginUpdate and EndUpdate, width changes are stored but edges are not recomputed.
    Columns->BeginUpdate();
    Columns->Items(0)->SetWidth(10);
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 40, 100})) << "no recomputation inside the update";
    Columns->EndUpdate();
    // EndUpdate recomputes once: a width of 10 gives edges 0, 10 and 10+60 = 70.
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 10, 70}));
}

TEST_F(HeaderTest, MovingAColumnInTheCollectionKeepsTheDisplayOrder)
{
    // AddColumns names the columns C0 to C3 here, as the texts checked below show.
    AddColumns({10, 20, 30, 40});
    Columns->Items(3)->SetPosition(0);  // display: C3 C0 C1 C2
    // SetIndex moves a column within the collection and renumbers the indices after it, but each
    // column keeps its display position.
    Columns->Items(1)->SetIndex(3);     // collection: C0 C2 C3 C1
    std::vector<std::wstring> Shown;
    for (TColumnIndex Index : Order())
        Shown.push_back(Columns->Items(Index)->Text());
    EXPECT_EQ(Shown, (std::vector<std::wstring>{L"C3", L"C0", L"C1", L"C2"}));
    // After the move, index 3 holds C1, which comes after C3 (40) and C0 (10) on screen, so its
    // left edge is 50.
    EXPECT_EQ(Columns->Items(3)->Text(), L"C1");
    EXPECT_EQ(Columns->Items(3)->Left(), 50);
}

TEST_F(HeaderTest, DeletingColumnsKeepsTheHeaderReferences)
{
    AddColumns({10, 20, 30, 40});
    // The main and sort columns are set before the deletions, so the header has to keep both
    // pointing at the same columns as indices shift.
    Header->SetMainColumn(1);
    Header->SetSortColumn(3);
    Columns->Items(3)->SetPosition(0);
    // Deleting index 0 shifts later indices down by one: old 1 becomes 0 and old 3 becomes 2, so
    // main becomes 0 and sort becomes 2.
    Columns->Delete(0);
    EXPECT_EQ(Header->MainColumn(), 0);
    EXPECT_EQ(Header->SortColumn(), 2) << "the sort stays on the same column";
    // The display order old 3, 1, 2 reads as new indices 2, 0, 1. By new index, the 20-wide column
    // starts at 40, the 30-wide one at 60 and the 40-wide one at 0.
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{2, 0, 1}));
    EXPECT_EQ(Lefts(), (std::vector<int>{40, 60, 0}));

    Columns->Delete(0);  // the main column
    EXPECT_EQ(Header->MainColumn(), 0) << "the first remaining column";
    Columns->Delete(1);  // the sort column
    EXPECT_EQ(Header->SortColumn(), NoColumn);
    // Deleting the last column leaves neither a main column nor column use.
    Columns->Delete(0);
    EXPECT_EQ(Header->MainColumn(), NoColumn);
    EXPECT_FALSE(Header->UseColumns());
    // Delete on an empty collection throws EListError rather than doing nothing.
    EXPECT_THROW(Columns->Delete(0), EListError);
}

TEST_F(HeaderTest, MainAndSortColumnAreKeptInRange)
{
    // One row gives how many plain columns to create, the main and sort indices requested, and
    // what the header keeps.
    struct TCase {
        int Columns;
        TColumnIndex Main;
        TColumnIndex ExpectedMain;
        TColumnIndex Sort;
        TColumnIndex ExpectedSort;
    };
    // With 3 columns the main index is clamped into 0..2 (5 gives 2, -4 gives 0). The sort index
    // is clamped too, except that a negative one gives -1. With no columns both are -1.
    for (TCase C : {TCase{3, 5, 2, 7, 2}, TCase{3, -4, 0, -5, -1}, TCase{3, 1, 1, 1, 1}, TCase{0, 2, -1, 2, -1}}) {
        // Clear comes first, so each row starts from an empty collection.
        Columns->Clear();
        for (int I = 0; I < C.Columns; ++I)
            Columns->Add();
        Header->SetMainColumn(C.Main);
        Header->SetSortColumn(C.Sort);
        EXPECT_EQ(Header->MainColumn(), C.ExpectedMain) << C.Main;
        EXPECT_EQ(Header->SortColumn(), C.ExpectedSort) << C.Sort;
    }
}

TEST_F(HeaderTest, ColumnsReplacedInsideAnUpdateKeepAValidDisplayOrder)
{
    AddColumns({10, 20, 30, 40, 50});
    // The loop puts index 4 at position 0, 3 at 1, 2 at 2 and 1 at 3, leaving 0 at position 4,
    // which is a fully reversed order.
    for (int Index = 4; Index > 0; --Index)
        Columns->Items(Index)->SetPosition(static_cast<TColumnPosition>(4 - Index));
    ASSERT_EQ(Order(), (std::vector<TColumnIndex>{4, 3, 2, 1, 0}));
    Columns->BeginUpdate();
    // Clearing and adding fewer columns inside one update must not leave stale positions from the
    // five-column order when EndUpdate runs.
    Columns->Clear();
    AddColumns({10, 20, 30});
    Columns->EndUpdate();
    std::vector<TColumnIndex> Sorted = Order();
    std::sort(Sorted.begin(), Sorted.end());
    // Sorting the order shows each index 0..2 exactly once, and the loop below checks that each
    // column's Position matches where Order puts it.
    EXPECT_EQ(Sorted, (std::vector<TColumnIndex>{0, 1, 2})) << "each column shown once";
    for (TColumnPosition Position = 0; Position < 3; ++Position)
        EXPECT_EQ(Columns->Items(Order()[Position])->Position(), Position);
    // The three new widths sum to 10+20+30 = 60.
    EXPECT_EQ(Columns->TotalWidth(), 60);
}

TEST_F(HeaderTest, ColumnsAssignCopiesTheDisplayOrder)
{
    AddColumns({10, 20, 30});
    // Column 2 at the front and a changed text give the copy something beyond default values to
    // carry.
    Columns->Items(2)->SetPosition(0);
    Columns->Items(1)->SetText(L"Middle");
    // The second tree has no owner, so the unique_ptr with TObjectDeleter frees it when the test
    // ends.
    auto Other = std::unique_ptr<TBaseDataTree, TObjectDeleter>(New<TBaseDataTree>(nullptr));
    // Assign fills the other header's collection from this one, positions included.
    Other->Header()->Columns()->Assign(Columns);
    TDataTreeColumns* Copy = Other->Header()->Columns();
    EXPECT_TRUE(Copy->Equals(Columns));
    EXPECT_EQ(Copy->PositionToIndex(), Order());
    EXPECT_EQ(Copy->Items(1)->Text(), L"Middle");
    // Column 2 was moved to position 0, so in the copy its left edge is 0 as well.
    EXPECT_EQ(Copy->Items(2)->Left(), 0);
    // Equals compares widths too: once one width differs, the collections no longer match.
    Copy->Items(1)->SetWidth(21);
    EXPECT_FALSE(Copy->Equals(Columns));
}

TEST_F(HeaderTest, DisplayNameFallsBackToTheIndex)
{
    AddColumns({10, 20});
    // Text whose characters narrow unchanged is used as the display name, so é becomes the single
    // byte E9.
    Columns->Items(0)->SetText(L"Caf\x00E9");
    Columns->Items(1)->SetText(L"\x0416uk");
    EXPECT_EQ(Columns->Items(0)->GetDisplayName(), "Caf\xE9");
    // Text starting with the character 0x0416 is not used; the fallback "Column " plus the index
    // is used instead.
    EXPECT_EQ(Columns->Items(1)->GetDisplayName(), "Column 1");
}

// A stream holding Bytes, read from the start.
void Fill(TMemoryStream& Stream, const std::vector<uint8_t>& Bytes)
{
    // WriteBuffer leaves the position at the end, so rewinding is needed before anything reads the
    // bytes back.
    Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream.SetPosition(0);
}

std::vector<uint8_t> Written(TMemoryStream& Stream)
{
    // Copies every byte from the start of the stream's memory, whatever the current position is.
    return std::vector<uint8_t>(Stream.Memory(), Stream.Memory() + Stream.Size());
}

TEST_F(HeaderTest, TheWideTextAndHintAreStoredAsWideStrings)
{
    AddColumns({10});
    TDataTreeColumn* Column = Columns->Items(0);
    // Empty text is not stored in the wide form, and neither is the still-empty hint.
    Column->SetText(L"");
    EXPECT_FALSE(Column->StoresWideText());
    EXPECT_FALSE(Column->StoresWideHint());
    Column->SetText(L"Caf\x00E9");
    Column->SetHint(L"\x0416");
    // Text and hint holding the characters é and 0x0416 are both stored in the wide form.
    ASSERT_TRUE(Column->StoresWideText());
    ASSERT_TRUE(Column->StoresWideHint());
    TMemoryStream Text;
    Column->WriteWideText(&Text);
    // Each property writes its own stream, and the bytes are compared exactly as written.
    EXPECT_EQ(Written(Text), BytesFromHex("12 04000000 4300 6100 6600 E900"));
    TMemoryStream Hint;
    Column->WriteWideHint(&Hint);
    EXPECT_EQ(Written(Hint), BytesFromHex("12 01000000 1604"));

    // A fresh column reads the bytes back. The streams are rewound first because writing left them
    // at their end.
    TDataTreeColumn* Other = Columns->Add();
    Text.SetPosition(0);
    Hint.SetPosition(0);
    Other->ReadWideText(&Text);
    Other->ReadWideHint(&Hint);
    EXPECT_EQ(Other->Text(), L"Caf\x00E9");
    EXPECT_EQ(Other->Hint(), L"\x0416");
}

TEST_F(HeaderTest, TheWideTextAndHintAreReadFromAnsiStringsToo)
{
    AddColumns({10});
    TDataTreeColumn* Column = Columns->Items(0);
    TMemoryStream Text;
    // Fill rewinds the stream, so ReadWideText reads this second stored form from its first byte
    // and still yields the same text.
    Fill(Text, BytesFromHex("06 04 436166E9"));
    Column->ReadWideText(&Text);
    EXPECT_EQ(Column->Text(), L"Caf\x00E9");
    TMemoryStream Hint;
    // The hint reader also accepts this form and yields two wide characters.
    Fill(Hint, BytesFromHex("0C 02000000 8061"));
    Column->ReadWideHint(&Hint);
    EXPECT_EQ(Column->Hint(), L"\x20AC"
                              L"a");
    TMemoryStream Other;
    Fill(Other, BytesFromHex("02 05"));
    // A stream in a form neither reader accepts throws EReadError, and the text set earlier stays
    // untouched.
    EXPECT_THROW(Column->ReadWideText(&Other), EReadError);
    EXPECT_EQ(Column->Text(), L"Caf\x00E9");
}

TEST_F(HeaderTest, PositionsStoredWhileLoadingTakeEffectAtTheEnd)
{
    AddColumns({10, 20, 30});
    // Positions set between BeginLoading and Loaded take effect when Loaded runs.
    Tree->BeginLoading();
    Columns->Items(0)->SetPosition(2);
    Columns->Items(1)->SetPosition(0);
    Columns->Items(2)->SetPosition(1);
    Tree->Loaded();
    // Column 1 ends up at position 0, column 2 at 1 and column 0 at 2. The edges are: column 1 (20
    // wide) at 0, column 2 (30 wide) at 20, column 0 (10 wide) at 50.
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{1, 2, 0}));
    EXPECT_EQ(Lefts(), (std::vector<int>{50, 0, 20}));
}

TEST_F(HeaderTest, ClashingPositionsStoredWhileLoadingStillGiveAValidOrder)
{
    AddColumns({10, 20, 30});
    Tree->BeginLoading();
    // Position 7 is past the end, and columns 1 and 2 both ask for 0. The result ranks column 1
    // before column 2 and puts column 0 last, each shown once, with a total of 10+20+30 = 60.
    Columns->Items(0)->SetPosition(7);
    Columns->Items(1)->SetPosition(0);
    Columns->Items(2)->SetPosition(0);
    Tree->Loaded();
    EXPECT_EQ(Order(), (std::vector<TColumnIndex>{1, 2, 0}));
    EXPECT_EQ(Columns->TotalWidth(), 60);
}

// --- auto size and spring resizing ---

TEST_F(HeaderTest, AutoSizeColumnFillsTheClientWidth)
{
    AddColumns({40, 60, 80});
    // Column 1 is the auto-size column; hoAutoResize then makes it fill the client width the
    // others leave.
    Header->SetAutoSizeIndex(1);
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoAutoResize});
    const int Client = Tree->ClientWidth();
    // The other columns take 40+80 = 120, so column 1 gets the client width minus 120.
    EXPECT_EQ(Columns->Items(1)->Width(), Client - 120);
    // A width set directly on the auto-size column is overridden at once.
    Columns->Items(1)->SetWidth(10);
    EXPECT_EQ(Columns->Items(1)->Width(), Client - 120) << "the automatic size wins";
    // Widening column 0 by 10 takes those 10 pixels from the auto-size column.
    Columns->Items(0)->SetWidth(50);
    EXPECT_EQ(Columns->Items(1)->Width(), Client - 130);
    Columns->Items(1)->SetMaxWidth(30);
    // AdjustAutoSize with InvalidColumn recomputes the auto size, and the result still respects
    // the MaxWidth of 30.
    Columns->AdjustAutoSize(InvalidColumn);
    EXPECT_EQ(Columns->Items(1)->Width(), 30) << "within its limits";
}

TEST_F(HeaderTest, OnlyColumnsRightOfTheResizedOneGiveWay)
{
    AddColumns({40, 60, 80});
    Header->SetAutoSizeIndex(0);
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoAutoResize});
    const int Client = Tree->ClientWidth();
    const int Auto = Columns->Items(0)->Width();
    // The other columns take 60+80 = 140.
    EXPECT_EQ(Auto, Client - 140);
    // Widening column 1 to 100 leaves the auto-size column 0 alone, since it lies to the left, and
    // column 2 shrinks so the three still fill the client width exactly.
    Columns->Items(1)->SetWidth(100);
    EXPECT_EQ(Columns->Items(0)->Width(), Auto);
    EXPECT_EQ(Columns->Items(2)->Width(), Client - Auto - 100);
}

TEST_F(HeaderTest, SpringColumnsShareAGrowthAndCarryTheRest)
{
    AddColumns({40, 60, 80, 20});
    // Columns 0 to 2 spring, while column 3 (20 wide) keeps its width.
    for (int I = 0; I < 3; ++I)
        Columns->Items(I)->SetOptions(Columns->Items(I)->Options() + TDTColumnOptions{coAutoSpring});
    Header->SetOptions(Header->Options() + TDTHeaderOptions{hoAutoSpring, hoVisible});
    // As the tree does when its size changes: the header rectangle first, then the springs.
    const auto Grow = [this](int Pixels) {
        // The tree's width changes first, ComputeHeaderRect updates the header rectangle, and only
        // then does UpdateSpringColumns spread the difference.
        Tree->SetWidth(Tree->Width() + Pixels);
        Tree->ComputeHeaderRect();
        Header->UpdateSpringColumns();
    };
    // A first call without growth brings the header rectangle and the springs in line with the
    // tree before any growth is measured.
    Grow(0);
    Grow(10);
    // 10 pixels shared by 3 springs give each 3, and each keeps 10/3 - 3 = 1/3 as SpringRest.
    EXPECT_EQ(Columns->Items(0)->Width(), 43);
    EXPECT_EQ(Columns->Items(1)->Width(), 63);
    EXPECT_EQ(Columns->Items(2)->Width(), 83);
    EXPECT_EQ(Columns->Items(3)->Width(), 20);
    EXPECT_NEAR(Columns->Items(0)->SpringRest(), 1.0 / 3, 1e-5);
    // 2 pixels give each spring 2/3, and with the carried 1/3 that makes one whole pixel: 43 + 1 =
    // 44.
    Grow(2);
    EXPECT_EQ(Columns->Items(0)->Width(), 44) << "the carried third completes a pixel";
}

// --- sorting ---

// A tree whose top-level nodes hold one number each and compare by it.
class SortedHeaderTest : public HeaderTest {
protected:
    // Three top-level nodes hold 2, 3 and 1 in that order, so any sort visibly moves them.
    void SetUp() override
    {
        HeaderTest::SetUp();
        // Node data holds one int, written through GetNodeData right after AddChild.
        Tree->SetNodeDataSize(sizeof(int));
        for (int Value : {2, 3, 1})
            *static_cast<int*>(Tree->GetNodeData(Tree->AddChild(nullptr))) = Value;
        // The compare handler counts calls and records the column it was asked about, so tests can
        // tell whether the tree sorted and by which column.
        Tree->OnCompareNodes = [this](TBaseDataTree*, PDataNode A, PDataNode B, TColumnIndex Column, int& Result) {
            ++Compares;
            SortedBy = Column;
            // Returns the difference of the two values, which is negative when A's value is
            // smaller; for example 2 - 3 = -1 puts 2 first in ascending order.
            Result = Value(A) - Value(B);
        };
        AddColumns({40, 60});
        // With toAutoSort set, a change of sort column or direction sorts the tree right away, as
        // the tests below check.
        Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoSort});
    }

    // Reads the int stored in Node's data.
    int Value(PDataNode Node) { return *static_cast<int*>(Tree->GetNodeData(Node)); }

    // Walks sibling links from the first top-level node, giving the tree's current order of
    // values.
    std::vector<int> Values()
    {
        std::vector<int> Result;
        for (PDataNode Node = Tree->GetFirstNoInit(); Node; Node = Node->NextSibling)
            Result.push_back(Value(Node));
        return Result;
    }

    // Compares counts compare calls; SortedBy holds the column of the latest call, or
    // InvalidColumn before the first.
    int Compares = 0;
    TColumnIndex SortedBy = InvalidColumn;
};

TEST_F(SortedHeaderTest, SortColumnAndDirectionSortTheTree)
{
    // Choosing a sort column sorts at once in ascending order: 2, 3, 1 becomes 1, 2, 3.
    Header->SetSortColumn(1);
    EXPECT_EQ(SortedBy, 1);
    EXPECT_EQ(Values(), (std::vector<int>{1, 2, 3}));
    // Changing only the direction sorts again, giving 3, 2, 1.
    Header->SetSortDirection(sdDescending);
    EXPECT_EQ(Values(), (std::vector<int>{3, 2, 1}));
}

TEST_F(SortedHeaderTest, NoSortInsideAnUpdate)
{
    // Inside a tree update, choosing a sort column makes no comparisons, so the original order
    // remains.
    Tree->BeginUpdate();
    Header->SetSortColumn(0);
    EXPECT_EQ(Compares, 0);
    EXPECT_EQ(Values(), (std::vector<int>{2, 3, 1}));
    // EndUpdate closes the bracket that BeginUpdate opened.
    Tree->EndUpdate();
}

TEST_F(SortedHeaderTest, ClickOnAColumnCanSortByIt)
{
    // The click handler makes the clicked column the sort column.
    Tree->OnHeaderClick = [](TDTHeader* Sender, TColumnIndex Column, TMouseButton, TShiftState, int, int) {
        Sender->SetSortColumn(Column);
    };
    // x = 50 is in column 1 (40..100), and y = -5 is above the client area, in the header. The
    // third argument forces the click.
    Columns->HandleClick(Point(50, -5), mbLeft, true, false);
    // ClickIndex records the clicked column, here 1.
    EXPECT_EQ(Columns->ClickIndex(), 1);
    EXPECT_EQ(Header->SortColumn(), 1);
    EXPECT_EQ(Values(), (std::vector<int>{1, 2, 3}));
}

// --- clicks ---

TEST_F(HeaderTest, ClickNeedsThePressedColumnUnlessForced)
{
    AddColumns({40, 60});
    std::vector<std::pair<TColumnIndex, TShiftState>> Clicks;
    // The handler records the column and shift state and checks the coordinates: x is passed
    // through, and y is measured from the header's top, so -5 becomes Height - 5.
    Tree->OnHeaderClick = [&](TDTHeader*, TColumnIndex Column, TMouseButton, TShiftState Shift, int X, int Y) {
        Clicks.push_back({Column, Shift});
        EXPECT_EQ(X, 50);
        EXPECT_EQ(Y, Header->Height() - 5);
    };
    // With no pressed column and no forcing, a release over column 1 reports no click.
    Columns->HandleClick(Point(50, -5), mbLeft, false, false);
    EXPECT_TRUE(Clicks.empty());
    EXPECT_EQ(Columns->ClickIndex(), NoColumn);
    // AdjustDownColumn marks column 1 as pressed, so the same unforced click now goes through.
    EXPECT_EQ(Columns->AdjustDownColumn(Point(50, -5)), 1);
    Columns->HandleClick(Point(50, -5), mbLeft, false, false);
    // The fourth argument makes it a double click, which the handler sees through ssDouble.
    Columns->HandleClick(Point(50, -5), mbLeft, true, true);
    ASSERT_EQ(Clicks.size(), 2u);
    EXPECT_FALSE(Clicks[0].second.Contains(ssDouble));
    EXPECT_TRUE(Clicks[1].second.Contains(ssDouble));
}

TEST_F(HeaderTest, ColumnsThatDoNotAllowClicksAreNotPressedOrClicked)
{
    AddColumns({40});
    // Without coAllowClick, the column cannot be pressed, and even a forced click on it reaches no
    // handler.
    Columns->Items(0)->SetOptions(Columns->Items(0)->Options() - TDTColumnOptions{coAllowClick});
    int Clicks = 0;
    Tree->OnHeaderClick = [&](TDTHeader*, TColumnIndex, TMouseButton, TShiftState, int, int) { ++Clicks; };
    Columns->AdjustDownColumn(Point(10, -5));
    EXPECT_EQ(Columns->DownIndex(), NoColumn);
    Columns->HandleClick(Point(10, -5), mbLeft, true, false);
    EXPECT_EQ(Clicks, 0);
}

// --- splitters ---

TEST_F(HeaderTest, SplitterZoneIsSevenPixelsAroundTheRightEdge)
{
    AddColumns({40, 60});
    struct TCase {
        int X;
        bool Hit;
        TColumnIndex Column;
    };
    // Column 0's right edge is at 40, and its zone runs from 38 to 44: 2 pixels left and 4 right
    // of the edge, 7 in all. Column 1's edge at 100 gives 98..104. Each miss also resets
    // TrackIndex to NoColumn.
    for (TCase C : {TCase{37, false, NoColumn}, TCase{38, true, 0}, TCase{44, true, 0}, TCase{45, false, NoColumn},
                    TCase{97, false, NoColumn}, TCase{98, true, 1}, TCase{104, true, 1},
                    TCase{105, false, NoColumn}}) {
        EXPECT_EQ(Header->DetermineSplitterIndex(Point(C.X, -5)), C.Hit) << C.X;
        EXPECT_EQ(Columns->TrackIndex(), C.Column) << C.X;
    }
    // x = 101 lies in column 1's zone, and LeftTrackPos is that column's left edge, 40.
    Header->DetermineSplitterIndex(Point(101, -5));
    EXPECT_EQ(Header->LeftTrackPos(), 40);
}

TEST_F(HeaderTest, PressBetweenTwoColumnsResizesTheLeftOneUnlessItIsFixed)
{
    AddColumns({40, 60});
    // x = 41 lies within column 0's zone, so column 0 is tracked.
    EXPECT_TRUE(Header->DetermineSplitterIndex(Point(41, -5)));
    EXPECT_EQ(Columns->TrackIndex(), 0);
    // Once column 0 is not resizable, the press finds no splitter at all, and column 1 is not
    // tracked in its place.
    Columns->Items(0)->SetOptions(Columns->Items(0)->Options() - TDTColumnOptions{coResizable});
    EXPECT_FALSE(Header->DetermineSplitterIndex(Point(41, -5)));
    EXPECT_EQ(Columns->TrackIndex(), NoColumn);
}

// --- per-row layouts ---

// Rows with a user-data value of 1 show the columns in reverse order and twice as wide.
class TReversedColumns : public TReversingColumns {
    TARN_CLASS(TReversedColumns, TReversingColumns)
public:
    // The second argument is passed to TReversingColumns as given.
    explicit TReversedColumns(TDTHeader* AHeader) : TReversingColumns(AHeader, 2) {}

protected:
    bool Reversed(PDataNode Node) override
    {
        // Only a real node whose int data is 1 is reversed. A null node, as used for header layout
        // queries, is not.
        return Node && *static_cast<int*>(Tree()->GetNodeData(Node)) == 1;
    }
};

class TReversedHeader : public TDTHeader {
    TARN_CLASS(TReversedHeader, TDTHeader)
public:
    using TDTHeader::TDTHeader;
    // The header builds its column collection through this factory, so the collection is a
    // TReversedColumns.
    TDataTreeColumnsClass GetColumnsClass() override { return MakeDataTreeColumns<TReversedColumns>; }
};

class TReversedTree : public TBaseDataTree {
    TARN_CLASS(TReversedTree, TBaseDataTree)
public:
    using TBaseDataTree::TBaseDataTree;
    // The tree builds its header through this factory, giving a TReversedHeader.
    TDTHeaderClass GetHeaderClass() override { return MakeDTHeader<TReversedHeader>; }
};

class RowLayoutTest : public HeaderTest {
protected:
    // The fixture creates its tree through MakeTree, so every test here runs on a TReversedTree.
    TBaseDataTree* MakeTree() override { return New<TReversedTree>(Form.get()); }

    void SetUp() override
    {
        HeaderTest::SetUp();
        Tree->SetNodeDataSize(sizeof(int));
        Plain = Tree->AddChild(nullptr);
        // Only Reversed gets data 1, so only that row takes the reversed layout.
        Reversed = Tree->AddChild(nullptr);
        *static_cast<int*>(Tree->GetNodeData(Reversed)) = 1;
        AddColumns({40, 60});
    }

    PDataNode Plain = nullptr;
    PDataNode Reversed = nullptr;
};

TEST_F(RowLayoutTest, HeaderMakesItsColumnsThroughItsClass)
{
    // Is checks the dynamic class, which shows both factories were used.
    EXPECT_TRUE(Is<TReversedColumns>(Columns));
}

TEST_F(RowLayoutTest, EveryRowGetsItsOwnCells)
{
    int Left = 0;
    int Right = 0;
    // Cell bounds must not depend on which node has focus, so every check runs once with each
    // focus.
    for (PDataNode Focus : {Plain, Reversed}) {
        Tree->SetFocusedNode(Focus);
        // In the reversed row the widths double to 80 and 120 and the order reverses, so column 1
        // spans 0..120 and column 0 spans 120..200.
        Tree->GetCellBounds(Reversed, 0, Left, Right);
        EXPECT_EQ(Left, 120);
        EXPECT_EQ(Right, 200);
        // The plain row keeps the header layout, with column 0 at 0..40.
        Tree->GetCellBounds(Plain, 0, Left, Right);
        EXPECT_EQ(Left, 0);
        EXPECT_EQ(Right, 40);
        // x = 130 lies in the reversed row's column 0 but past the plain row's 100 pixels, so the
        // plain row gives InvalidColumn.
        EXPECT_EQ(Tree->GetColumnAtX(Reversed, 130, Left, Right, false), 0);
        EXPECT_EQ(Tree->GetColumnAtX(Plain, 130, Left, Right, false), InvalidColumn);
    }
    // A null node means no row, so the header's layout applies and column 1 starts at 40.
    Tree->GetCellBounds(nullptr, 1, Left, Right);
    EXPECT_EQ(Left, 40) << "no row: the header's layout";
}

TEST_F(RowLayoutTest, CellRectanglesFollowTheRowAndTheScrollOffset)
{
    // Display rectangles end one pixel before the next cell: the reversed row's column 1 spans
    // 0..120, so its rectangle's Right is 119.
    EXPECT_EQ(Tree->GetDisplayRect(Plain, 1, false).Left, 40);
    EXPECT_EQ(Tree->GetDisplayRect(Reversed, 1, false).Right, 119);

    // Plain row: 0-400 and 400-460; reversed row: 0-120 and 120-920, scrolled by 50.
    Columns->Items(0)->SetWidth(400);
    // The content shifts 50 pixels left, and the assertion confirms the tree accepted that offset.
    Tree->SetOffsetX(-50);
    ASSERT_EQ(Tree->OffsetX(), -50);
    const TRect PlainCell = Tree->GetDisplayRect(Plain, 1, false);
    // The plain row's column 1 at 400..460, shifted by 50, gives Left 350 and Right 460 - 50 - 1 =
    // 409.
    EXPECT_EQ(PlainCell.Left, 350);
    EXPECT_EQ(PlainCell.Right, 409);
    const TRect ReversedCell = Tree->GetDisplayRect(Reversed, 0, false);
    // The reversed row's column 0 at 120..920, shifted by 50, gives 70 and 869.
    EXPECT_EQ(ReversedCell.Left, 70);
    EXPECT_EQ(ReversedCell.Right, 869);
    int Left = 0;
    int Right = 0;
    // With the last argument true, x = 60 counts as 60 + 50 = 110 within the row, inside column
    // 1's 0..120, and the bounds come back shifted to -50..70.
    EXPECT_EQ(Tree->GetColumnAtX(Reversed, 60, Left, Right, true), 1);
    EXPECT_EQ(Left, -50);
    EXPECT_EQ(Right, 70);
}

// --- header settings ---

TEST_F(HeaderTest, AssignCarriesTheSettingsIntoANewHeader)
{
    AddColumns({40, 60, 80});
    Header->SetHeight(21);
    Header->SetBackground(clRed);
    Header->SetStyle(hsPlates);
    Header->SetMainColumn(2);
    Header->SetSortColumn(1);
    Header->SetSortDirection(sdDescending);
    Header->SetOptions({hoColumnResize, hoShowSortGlyphs});
    Header->SetAutoSizeIndex(1);
    Header->Font()->SetName("Arial");
    // Column 2 is moved to the front, so the copied columns must carry positions for Equals to
    // hold.
    Columns->Items(2)->SetPosition(0);

    auto Other = std::unique_ptr<TBaseDataTree, TObjectDeleter>(New<TBaseDataTree>(nullptr));
    TDTHeader* Copy = Other->Header();
    // Assign copies every setting set above into the header of an unowned second tree.
    Copy->Assign(Header);
    EXPECT_EQ(Copy->Height(), 21);
    EXPECT_EQ(Copy->Background(), clRed);
    EXPECT_EQ(Copy->Style(), hsPlates);
    EXPECT_EQ(Copy->MainColumn(), 2);
    EXPECT_EQ(Copy->SortColumn(), 1);
    EXPECT_EQ(Copy->SortDirection(), sdDescending);
    EXPECT_EQ(Copy->Options(), (TDTHeaderOptions{hoColumnResize, hoShowSortGlyphs}));
    EXPECT_EQ(Copy->AutoSizeIndex(), 1) << "not lost when the columns are taken over";
    EXPECT_EQ(Copy->Font()->Name(), "Arial");
    EXPECT_TRUE(Copy->Columns()->Equals(Columns));
}

TEST_F(HeaderTest, AHeaderTakenOverByAnotherTreeLetsGoOfAFreedMenu)
{
    auto* Menu = New<TPopupMenu>(nullptr);
    // Only Header refers to the menu until Assign copies the reference into Copy.
    Header->SetPopupMenu(Menu);
    auto Other = std::unique_ptr<TBaseDataTree, TObjectDeleter>(New<TBaseDataTree>(nullptr));
    TDTHeader* Copy = Other->Header();
    Copy->Assign(Header);
    EXPECT_EQ(Copy->PopupMenu(), Menu);
    // Freeing the menu clears the reference in both headers, not only in the one it was first
    // given to.
    Menu->Free();
    EXPECT_EQ(Header->PopupMenu(), nullptr);
    EXPECT_EQ(Copy->PopupMenu(), nullptr);
}

TEST_F(HeaderTest, ReplacedHeaderKeepsTheSettings)
{
    AddColumns({40, 60});
    Header->SetMainColumn(1);
    // Replacement is owned by Tree, and ReplaceHeader installs it in place of the current header.
    TDTHeader* Replacement = New<TDTHeader>(Tree);
    Tree->ReplaceHeader(Replacement);
    EXPECT_EQ(Tree->Header(), Replacement);
    // The replacement takes over the columns and the main column of the header it replaces.
    EXPECT_EQ(Replacement->Columns()->Count(), 2);
    EXPECT_EQ(Replacement->MainColumn(), 1);
}

TEST_F(HeaderTest, TheHeaderFollowsTheFormsFontAndBidiModeWhereItTakesTheTrees)
{
    AddColumns({40, 60});
    // Column 1 stops following its parent's bidi mode, while column 0 still follows it.
    Columns->Items(1)->SetOptions(Columns->Items(1)->Options() - TDTColumnOptions{coParentBidiMode});
    // ParentFont makes the header font follow the tree, whose font follows the form.
    Header->SetParentFont(true);
    Form->Font()->SetSize(15);
    Form->SetBiDiMode(bdRightToLeft);
    // The form's new font size reaches the tree and, from there, the header.
    EXPECT_EQ(Tree->Font()->Size(), 15);
    EXPECT_EQ(Header->Font()->Size(), 15);
    EXPECT_EQ(Columns->Items(0)->BiDiMode(), bdRightToLeft);
    // Column 1 no longer follows its parent, so it keeps left to right.
    EXPECT_EQ(Columns->Items(1)->BiDiMode(), bdLeftToRight);
}

TEST_F(HeaderTest, ScalingScalesTheFont)
{
    Header->Font()->SetSize(8);
    // Scaling by 3/2 gives 8 * 3 / 2 = 12.
    Header->ChangeScale(3, 2);
    EXPECT_EQ(Header->Font()->Size(), 12);
}

}
