/*
 * Tests how the browser keeps a column definition set for each object class and option word. Cells
 * are laid out, painted and hit-tested by their own row's set, while the header shows the focused
 * row's set. Header resizes are written back, unzoomed, into every set that shows the same field,
 * and the main column's width reaches all classes. The fixture helpers build a root with plain and
 * wide items, or with an item whose parameter query fails, and read column bounds, the column
 * under a point and the header widths. Failing objects are expected to paint with empty or "---"
 * cells and never to open a dialog.
 */
#include "browser/BrowserColumns.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/browser/BrowserFixture.h"
#include "tests/browser/BrowserTestAccess.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class BrowserColumnsTest : public BrowserFixture {
protected:
    // Root with a plain item, a wide item and another plain item, listed with columns.
    void BuildMixed()
    {
        Root = MakeItem("Root");
        Narrow = MakeItem("Narrow", Root);
        Wide = MakeItem<TWideItem>("Wide", Root);
        Narrow2 = MakeItem("Narrow2", Root);
        Narrow->Value = 7;
        Wide->Value = 9;
        ShowList(true);
    }
    // Root with a plain item and an item whose parameter query fails, listed with columns.
    TFaultyItem* BuildWithParamlessItem()
    {
        Root = MakeItem("Root");
        Narrow = MakeItem("Narrow", Root);
        auto* Faulty = MakeItem<TFaultyItem>("Faulty", Root);
        Faulty->FailTexts = false;
        Faulty->FailParams = true;
        ShowList(true);
        return Faulty;
    }
    std::pair<int, int> Bounds(TTarnObject* Obj, TColumnIndex Column)
    {
        int Left = 0;
        int Right = 0;
        // Bounds are taken in the row's own set, so two rows can give different bounds for the
        // same column index.
        Tree->Header()->Columns()->GetColumnBounds(Browser->FindNode(Obj), Column, Left, Right);
        return {Left, Right};
    }
    TColumnIndex ColumnAt(TTarnObject* Obj, int X)
    {
        int Left = 0;
        int Right = 0;
        // Only X matters for the lookup; Y is left at 0.
        return Tree->Header()->Columns()->GetColumnAndBounds(Browser->FindNode(Obj), TPoint{X, 0}, Left, Right, true);
    }
    std::vector<int> HeaderWidths()
    {
        std::vector<int> Result;
        TDataTreeColumns* Columns = Tree->Header()->Columns();
        for (int I = 0; I < Columns->Count(); ++I)
            Result.push_back(Columns->Items(I)->Width());
        return Result;
    }
    // The indent of a top-level row: the tree's margin.
    int Indent() { return Tree->Margin(); }

    TTestItem* Narrow = nullptr;
    TWideItem* Wide = nullptr;
    TTestItem* Narrow2 = nullptr;
};

TEST_F(BrowserColumnsTest, CellsShowTheObjectsParameters)
{
    BuildMixed();
    Narrow2->ZeroAsOne = 1;
    Narrow2->Value = 4;
    // With an empty name, column 0 falls back to the display name. With ZeroAsOne, Value 4 shows
    // as 5.
    Narrow2->SetName("");
    struct TCase {
        TTarnObject* Obj;
        TColumnIndex Column;
        std::string Text;
    };
    // Narrow's set has no column 2, so it reads "---", while Wide does have that column and shows
    // "0".
    for (const TCase& Case : {TCase{Narrow, 0, "Narrow"}, TCase{Narrow, 1, "7"}, TCase{Narrow, 2, "---"},
                              TCase{Wide, 2, "0"}, TCase{Wide, 1, "9"}, TCase{Narrow2, 1, "5"},
                              TCase{Narrow2, 0, Narrow2->GetDisplayName()}})
        EXPECT_EQ(Text(Case.Obj, Case.Column), Case.Text) << Case.Obj->GetDisplayName() << " " << Case.Column;
}

// An item that leaves its "Extra" cell empty, as a box leaves the settings of a port
// that carries no DMX.
class TBlankExtraItem : public TTestItem {
    TARN_CLASS(TBlankExtraItem, TTestItem)
public:
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override
    {
        // Only the Word field with id 2 (the Extra cell) comes back empty; every other field
        // answers as in the base item.
        if (FieldKind == FK_Word && FieldId == 2)
            return {};
        return inherited::GetFieldText(FieldKind, FieldId, Index, Number);
    }
};

TEST_F(BrowserColumnsTest, AValuePlusOneShowsOnlyWhereTheObjectHasAText)
{
    Root = MakeItem("Root");
    TTestItem* Row = MakeItem("Row", Root);
    auto* Own = MakeItem<TBlankExtraItem>("Own", Root);
    Row->Value = 7;
    Own->Value = 4;
    Own->Extra = 9;
    Own->Long = 0xFFFFFFFF;
    struct TCase {
        const char* Name;
        TSFieldKind Kind;
        uint32_t Id;
        bool OwnObject;
        uint8_t ZeroAsOne;
        std::string Text;
    };
    // The largest long word plus one must show as 4294967296, so the one is added without wrapping
    // at 32 bits. With no object on the parameter, Row answers, and its Value 7 comes out as 7.
    const TCase Cases[] = {
        {"a value as it is", FK_Word, 1, true, 0, "4"},
        {"a value plus one", FK_Word, 1, true, 1, "5"},
        {"an empty cell plus one stays empty", FK_Word, 2, true, 1, ""},
        {"an empty cell stays empty", FK_Word, 2, true, 0, ""},
        {"a text is not counted", FK_Text, 0, true, 1, "Own"},
        {"the largest long word plus one", FK_LongWord, 4, true, 1, "4294967296"},
        {"without an object of its own the row's object answers", FK_Word, 1, false, 1, "7"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLParamDef Arr;
        // Each case builds a one-column definition, giving it Own as its object or none at all.
        AddParam(Arr, 0, C.Kind, C.Id, "Cell", 50, 0, 0, 0, C.OwnObject ? Own : nullptr);
        Arr[0].ZeroAsOne = C.ZeroAsOne;
        TParamsOpt Opt;
        EXPECT_EQ(ParamCellText(Row, Arr[0], Opt), C.Text);
    }
}

TEST_F(BrowserColumnsTest, EachClassHasItsOwnColumnSet)
{
    BuildMixed();
    TColumndefs* NarrowSet = Browser->NodeColumnSet(Browser->FindNode(Narrow));
    TColumndefs* WideSet = Browser->NodeColumnSet(Browser->FindNode(Wide));
    ASSERT_NE(NarrowSet, nullptr);
    ASSERT_NE(WideSet, nullptr);
    EXPECT_NE(NarrowSet, WideSet);
    EXPECT_EQ(NarrowSet, Browser->NodeColumnSet(Browser->FindNode(Narrow2)));
    // Narrow's class gets 2 columns and Wide's gets 4. Column 2's position is the sum of the
    // widths before it: 116 for the main column plus 60.
    EXPECT_EQ(NarrowSet->Count(), 2);
    EXPECT_EQ(WideSet->Count(), 4);
    EXPECT_EQ(WideSet->Def(2)->Position, 116 + 60);
    EXPECT_EQ(Browser->ColumnSets()->Count(), 2);

    // Another option word is another shape of the same class.
    Narrow2->Shape = 5;
    TColumndefs* Shaped = Browser->RefreshNodeColumnSet(Browser->FindNode(Narrow2));
    EXPECT_NE(Shaped, NarrowSet);
    // Setting Shape adds a third set with the same class, and the earlier set is kept rather than
    // replaced.
    EXPECT_EQ(Shaped->ObjClass(), NarrowSet->ObjClass());
    EXPECT_EQ(Browser->ColumnSets()->Count(), 3);
}

TEST_F(BrowserColumnsTest, EveryRowIsLaidOutByItsOwnSet)
{
    BuildMixed();
    Focus(Narrow);
    const int I = Indent();
    // The main column also covers the row's indent, so every later column is shifted by I. Column
    // 3 starts after 116 + 60 + 40 = 216 and is 30 wide.
    EXPECT_EQ(Bounds(Wide, 0), std::make_pair(0, 116 + I));
    EXPECT_EQ(Bounds(Wide, 1), std::make_pair(116 + I, 176 + I));
    EXPECT_EQ(Bounds(Wide, 3), std::make_pair(216 + I, 246 + I));
    EXPECT_EQ(Bounds(Wide, NoColumn), std::make_pair(0, Tree->ClientWidth()));
    EXPECT_EQ(ColumnAt(Wide, 230 + I), 3);
    // At 230+I Wide has column 3, but Narrow2's two-column set has nothing there.
    EXPECT_EQ(ColumnAt(Narrow2, 230 + I), InvalidColumn);
    EXPECT_EQ(ColumnAt(Narrow2, 120 + I), 1);
}

TEST_F(BrowserColumnsTest, EveryRowsColumnsFollowTheHorizontalScroll)
{
    BuildMixed();
    Focus(Narrow);
    // A 120-pixel client area is narrower than the columns, so the tree can scroll; the actual
    // offset is read back instead of assumed to be -40.
    Form->SetClientWidth(120);
    Paint();
    Tree->SetOffsetX(-40);
    const int X = Tree->OffsetX();
    ASSERT_LT(X, 0);
    const int I = Indent();
    // Both rows share columns 0 and 1, so each of them shifts column 1 by the same offset X.
    EXPECT_EQ(Bounds(Wide, 1), std::make_pair(116 + I + X, 176 + I + X));
    EXPECT_EQ(Bounds(Wide, 1), Bounds(Narrow, 1)) << "as the focused row, which the header lays out";
    EXPECT_EQ(ColumnAt(Wide, 120 + I + X), 1);
}

TEST_F(BrowserColumnsTest, TheHeaderFollowsTheFocusedRow)
{
    BuildMixed();
    Focus(Narrow);
    Paint();
    EXPECT_EQ(HeaderCaptions(), (std::vector<std::string>{"Name", "Value"}));
    EXPECT_EQ(HeaderWidths(), (std::vector<int>{116 + Indent(), 60}));

    Focus(Wide);
    Paint();
    EXPECT_EQ(HeaderCaptions(), (std::vector<std::string>{"Name", "Value", "Extra", "Flag"}));
    // The header widths are the set widths, with the indent added to the main column only.
    EXPECT_EQ(HeaderWidths(), (std::vector<int>{116 + Indent(), 60, 40, 30}));
    EXPECT_EQ(Tree->Header()->Columns()->Items(3)->Alignment(), taCenter);
    EXPECT_EQ(WideToAnsi(Tree->Header()->Columns()->Items(3)->Hint()), "Flag title");

    Tree->SetFocusedColumn(3);
    Focus(Narrow2);
    Paint();
    EXPECT_EQ(HeaderCaptions(), (std::vector<std::string>{"Name", "Value"}));
    // Column 3 does not exist in the narrow set, so the focused column is expected to fall back to
    // 1, its last column.
    EXPECT_EQ(Tree->FocusedColumn(), 1);
}

TEST_F(BrowserColumnsTest, CellsOutsideARowsSetAreNotPainted)
{
    BuildMixed();
    Focus(Wide);
    // The wide set is put in the header first, so the hooked paint can reach all four columns.
    Paint();
    std::set<std::pair<TTarnObject*, TColumnIndex>> Painted;
    Browser->OnPaintCell = [&](TTarnBrowser*, bool&, TTarnObject* S, TSFieldKind, uint32_t, TDTPaintInfo& Info) {
        Painted.insert({Browser->NodeObject(Info.Node), Info.Column});
        EXPECT_EQ(S, Browser->NodeObject(Info.Node));
    };
    Paint();
    for (TColumnIndex Column : {0, 1, 2, 3})
        EXPECT_TRUE(Painted.count({Wide, Column})) << Column;
    EXPECT_TRUE(Painted.count({Narrow, 1}));
    // Cells past a row's own set are not painted at all, not even as blanks.
    EXPECT_FALSE(Painted.count({Narrow, 2}));
    EXPECT_FALSE(Painted.count({Narrow, 3}));
}

TEST_F(BrowserColumnsTest, AColumnWidthIsSharedByTheSetsThatShowTheSameField)
{
    BuildMixed();
    Narrow2->Shape = 5;
    Focus(Narrow);
    Paint();
    TColumndefs* Shaped = Browser->NodeColumnSet(Browser->FindNode(Narrow2));
    TColumndefs* WideSet = Browser->NodeColumnSet(Browser->FindNode(Wide));
    Focus(Narrow);
    Paint();
    Tree->Header()->Columns()->Items(1)->SetWidth(90);
    // The resize goes to Narrow's set and to Narrow2's shaped set, because they are the same class
    // showing the same field.
    EXPECT_EQ(Browser->NodeColumnSet(Browser->FindNode(Narrow))->Def(1)->Param.Width, 90);
    EXPECT_EQ(Shaped->Def(1)->Param.Width, 90);
    // Another class keeps its own width of the column.
    EXPECT_EQ(WideSet->Def(1)->Param.Width, 60);
    // Column 2's position stays 116 + 60 = 176 because Wide's column 1 kept its width.
    EXPECT_EQ(WideSet->Def(2)->Position, 176);

    // The main column's width spreads to every class.
    Tree->Header()->Columns()->Items(0)->SetWidth(150 + Indent());
    // The header width includes the indent, but 150 is what gets stored. Wide's column 2 then
    // moves to 150 + 60 = 210.
    EXPECT_EQ(WideSet->Def(0)->Param.Width, 150);
    EXPECT_EQ(WideSet->Def(2)->Position, 210);
    EXPECT_EQ(Shaped->Def(0)->Param.Width, 150);
}

TEST_F(BrowserColumnsTest, TheMainColumnNeverKeepsLessThan16Pixels)
{
    BuildMixed();
    Focus(Narrow);
    Paint();
    TDataTreeColumn* Main = Tree->Header()->Columns()->Items(0);
    Main->SetMinWidth(0);
    // The minimum width is cleared so that the header really takes a width only 3 pixels past the
    // indent; the resize handler is then called directly.
    Main->SetWidth(Indent() + 3);
    TBrowserTestAccess::STreeView1ColumnResize(Browser, Tree->Header(), 0);
    EXPECT_EQ(Browser->NodeColumnSet(Browser->FindNode(Narrow))->Def(0)->Param.Width, 16);
}

TEST_F(BrowserColumnsTest, WidthsAreKeptUnzoomed)
{
    BuildMixed();
    Browser->SetZoom(150);
    Focus(Narrow);
    Paint();
    // At 150% zoom, 116 shows as 174 and 60 as 90.
    EXPECT_EQ(HeaderWidths(), (std::vector<int>{174 + Indent(), 90}));
    Tree->Header()->Columns()->Items(1)->SetWidth(300);
    // The stored width is unzoomed: 300 / 1.5 = 200.
    EXPECT_EQ(Browser->NodeColumnSet(Browser->FindNode(Narrow))->Def(1)->Param.Width, 200);
    // A resize of the main column comes back unchanged when the header takes the set again.
    Tree->Header()->Columns()->Items(0)->SetWidth(240 + Indent());
    EXPECT_EQ(Browser->NodeColumnSet(Browser->FindNode(Narrow))->Def(0)->Param.Width, 160);
    Paint();
    // 240 / 1.5 = 160 is stored and scales back to exactly 240, so a round trip keeps the width.
    EXPECT_EQ(HeaderWidths(), (std::vector<int>{240 + Indent(), 300}));
    const int I = Indent();
    EXPECT_EQ(Bounds(Narrow2, 1), std::make_pair(240 + I, 540 + I));
}

TEST_F(BrowserColumnsTest, AHeaderClickSortsOnlyBySortableColumns)
{
    BuildMixed();
    Focus(Narrow);
    Paint();
    TDTHeader* Header = Tree->Header();
    // Column 0 is not sortable, so the click only moves the focused column and sets no sort.
    TBrowserTestAccess::STreeView1HeaderClick(Browser, Header, 0, mbLeft, {}, 0, 0);
    EXPECT_EQ(Header->SortColumn(), NoColumn);
    EXPECT_EQ(Tree->FocusedColumn(), 0);
    EXPECT_EQ(Browser->SortKind(), FK_Undefined);

    TBrowserTestAccess::STreeView1HeaderClick(Browser, Header, 1, mbLeft, {}, 0, 0);
    EXPECT_EQ(Header->SortColumn(), 1);
    EXPECT_EQ(Header->SortDirection(), sdAscending);
    EXPECT_EQ(Tree->FocusedColumn(), 1);
    EXPECT_EQ(Browser->NodeColumnSet(Browser->FindNode(Narrow))->SortColumn, 1);
    TBrowserTestAccess::STreeView1HeaderClick(Browser, Header, 1, mbLeft, {}, 0, 0);
    EXPECT_EQ(Header->SortDirection(), sdDescending);
    // A click with Shift held leaves the direction unchanged.
    TBrowserTestAccess::STreeView1HeaderClick(Browser, Header, 1, mbLeft, {ssShift}, 0, 0);
    EXPECT_EQ(Header->SortDirection(), sdDescending);

    // The rows keep their order; the focused row's sort field is known.
    Paint();
    // Sorting changes only the header and the sort field; the test expects the row order to stay
    // as built.
    EXPECT_EQ(Rows(), (std::vector<TTarnObject*>{Narrow, Wide, Narrow2}));
    EXPECT_EQ(Browser->SortKind(), FK_Word);
    EXPECT_EQ(Browser->SortId(), 1u);
}

TEST_F(BrowserColumnsTest, AFailedParameterQueryLeavesNoOtherObjectsSetInPlace)
{
    TFaultyItem* Faulty = BuildWithParamlessItem();
    TColumnColl* Sets = Browser->ColumnSets();
    EXPECT_NE(Sets->GetColumnSet(0, Narrow, false), nullptr);
    EXPECT_EQ(Sets->GetColumnSet(1, Faulty, false), nullptr);
    // After the failed query, the last-set cache is empty instead of still pointing at Narrow's
    // set, so the second lookup for Faulty again gives null rather than Narrow's set.
    EXPECT_EQ(Sets->LastSet(), nullptr);
    EXPECT_EQ(Sets->GetColumnSet(1, Faulty, false), nullptr);
    EXPECT_EQ(Text(Faulty, 1), "---");
    Paint();
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(BrowserColumnsTest, AFocusedRowWithoutColumnSetTakesNoOtherObjectsHeader)
{
    TFaultyItem* Faulty = BuildWithParamlessItem();
    Focus(Narrow);
    Paint();
    TBrowserTestAccess::STreeView1HeaderClick(Browser, Tree->Header(), 1, mbLeft, {}, 0, 0);
    Paint();
    ASSERT_EQ(HeaderCaptions(), (std::vector<std::string>{"Name", "Value"}));
    ASSERT_EQ(Browser->SortKind(), FK_Word);

    Focus(Faulty);
    Paint();
    // Without a set, the header drops to one blank column and the sort and sort field are cleared.
    EXPECT_EQ(HeaderCaptions(), std::vector<std::string>{""});
    EXPECT_EQ(WideToAnsi(Tree->Header()->Columns()->Items(0)->Hint()), "");
    EXPECT_EQ(Tree->Header()->SortColumn(), NoColumn);
    EXPECT_EQ(Browser->SortKind(), FK_Undefined);
    EXPECT_EQ(Browser->SortId(), 0u);
    // A resize now concerns no set: the other class keeps its widths.
    const int32_t NarrowWidth = Browser->NodeColumnSet(Browser->FindNode(Narrow))->Def(0)->Param.Width;
    // No set is in the header now, so the resize must not write into Narrow's set.
    Tree->Header()->Columns()->Items(0)->SetWidth(300);
    EXPECT_EQ(Browser->NodeColumnSet(Browser->FindNode(Narrow))->Def(0)->Param.Width, NarrowWidth);
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(BrowserColumnsTest, AnObjectThatCannotGiveItsFieldsPaintsWithoutAnErrorBox)
{
    Root = MakeItem("Root");
    auto* Faulty = MakeItem<TFaultyItem>("Faulty", Root);
    Faulty->FailTexts = false;
    // The class id is set on purpose, because the hook comment ties cell style to the box class;
    // the same id is used in the unsaved-box test.
    Faulty->SetClassId(603);
    MakeItem("Fine", Root);
    // Every cell kind that reads a field while painting: level bar, colour, check image,
    // and the box's unsaved flag behind every cell's style.
    Browser->SetOnGetPDef([](TTarnObject* S, TLParamDef& Arr, TParamsOpt&, bool& DoDefault, uint32_t) -> uint16_t {
        DoDefault = false;
        AddParam(Arr, 0, FK_Text, 0, "Name", 80, 0, 0, 0, S);
        AddParam(Arr, 1, FK_Word, 1, "Level", 60, LP_LevelBar, 0, 0, S);
        AddParam(Arr, 2, FK_Color, 1, "Colour", 40, 0, 0, 0, S);
        AddParam(Arr, 3, FK_Bool, 3, "Flag", 30, LP_CheckImage, 0, 0, S);
        return 4;
    });
    ShowList(true);
    Focus(Faulty);
    Paint();
    // The fields start failing only after the first paint, so the header is already built with
    // four columns. Two repaint rounds then cover both the header and the client.
    Faulty->FailFields = true;
    for (int Repaint = 0; Repaint < 2; ++Repaint) {
        Tree->Header()->Invalidate(nullptr);
        Paint();
        PaintClient();
    }
    EXPECT_EQ(HeaderCaptions(), (std::vector<std::string>{"Name", "Level", "Colour", "Flag"}));
    for (TColumnIndex Column = 0; Column < 4; ++Column)
        EXPECT_EQ(Tree->Header()->Columns()->Items(Column)->ImageIndex(), -1) << Column;
    EXPECT_EQ(Text(Faulty, 0), "Faulty");
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(BrowserColumnsTest, ANewRootForgetsTheObjectAskedLast)
{
    BuildMixed();
    // Setting the root, or filling the tree without a node, both start a new tree.
    const std::pair<const char*, std::function<void()>> Ways[] = {
        {"SetRootObject", [this] { Browser->SetRootObject(Narrow); }},
        {"FillNode", [this] { Browser->FillNode(nullptr, Narrow, false); }},
    };
    for (const auto& [Name, NewRoot] : Ways) {
        SCOPED_TRACE(Name);
        Browser->SetRootObject(Root);
        // Asking for a cell text fills the cache of the last object and its set.
        Text(Wide, 1);
        ASSERT_EQ(Browser->ColumnSets()->LastObject(), Wide);
        NewRoot();
        EXPECT_EQ(Browser->ColumnSets()->LastObject(), nullptr);
        EXPECT_EQ(Browser->ColumnSets()->LastSet(), nullptr);
    }
}

TEST_F(BrowserColumnsTest, CellsWhoseObjectCannotGiveTheirTextStayEmpty)
{
    Root = MakeItem("Root");
    auto* Faulty = MakeItem<TFaultyItem>("Faulty", Root);
    MakeItem("Fine", Root);
    ShowList(true);
    Focus(Faulty);
    Paint();
    // The second paint checks that a failure during the first one leaves nothing that opens a
    // dialog later.
    Paint();
    EXPECT_EQ(Text(Faulty, 0), "");
    EXPECT_EQ(Text(Faulty, 1), "");
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(BrowserColumnsTest, ACheckCellShowsItsTitleAsHintAndAnImageForItsValue)
{
    BuildMixed();
    Focus(Narrow);
    PDataNode Row = Browser->FindNode(Wide);
    std::wstring Hint;
    TBrowserTestAccess::STreeView1GetHint(Browser, Tree, Row, 3, ttNormal, Hint);
    EXPECT_EQ(WideToAnsi(Hint), "Flag title");
    Hint.clear();
    TBrowserTestAccess::STreeView1GetHint(Browser, Tree, Row, 1, ttNormal, Hint);
    // Column 1 has no title, so it gives no hint.
    EXPECT_EQ(Hint, L"");
    // A titled cell shows its hint as a hint, any other its text as a tooltip.
    Tree->PrepareHint(Row, 3);
    EXPECT_EQ(Tree->HintMode(), hmHint);
    Tree->PrepareHint(Row, 1);
    EXPECT_EQ(Tree->HintMode(), hmTooltip);

    const TRect Cell = Tree->GetDisplayRect(Row, 3, false);
    auto CellPixels = [&] {
        TBitmapPtr Picture = PaintClient();
        std::vector<TColor> Pixels;
        for (int Y = Cell.Top; Y < Cell.Bottom; ++Y)
            for (int X = Cell.Left; X < Cell.Right - 1; ++X)
                Pixels.push_back(Picture->Canvas()->Pixels(X, Y));
        return Pixels;
    };
    const std::vector<TColor> Unchecked = CellPixels();
    Wide->Flag = 1;
    const std::vector<TColor> Checked = CellPixels();
    EXPECT_NE(Unchecked, Checked);
    // Even unchecked, the cell is not all white, so an image is drawn for both values.
    EXPECT_TRUE(std::count(Unchecked.begin(), Unchecked.end(), clWhite) < int(Unchecked.size()));
}

TEST_F(BrowserColumnsTest, ALevelCellOfARealTimeObjectShowsARedBar)
{
    Root = MakeItem("Root");
    auto* Live = MakeItem<TLiveItem>("Live", Root);
    ShowList(true);
    PDataNode Row = Browser->FindNode(Live);
    const TRect Cell = Tree->GetDisplayRect(Row, 2, false);
    auto RedInBottomRow = [&] {
        TBitmapPtr Picture = PaintClient();
        int Red = 0;
        for (int X = Cell.Left; X < Cell.Right; ++X)
            Red += Picture->Canvas()->Pixels(X, Cell.Bottom - 2) == clRed;
        return Red;
    };
    EXPECT_EQ(RedInBottomRow(), 0);
    Live->Data = 0xFFFF;
    const int Full = RedInBottomRow();
    // 0xFFFF fills the cell to within 2 pixels, and 0x8000 is about half of that, give or take 2.
    EXPECT_GE(Full, Cell.Width() - 2);
    Live->Data = 0x8000;
    EXPECT_NEAR(RedInBottomRow(), Full / 2, 2);
}

TEST_F(BrowserColumnsTest, WithoutColumnsTheHeaderIsHiddenAndTheTreeNotEditable)
{
    BuildMixed();
    EXPECT_TRUE(Tree->Header()->Options().Contains(hoVisible));
    EXPECT_TRUE(Tree->TreeOptions()->MiscOptions().Contains(toEditable));
    EXPECT_FALSE(Tree->TreeOptions()->AutoOptions().Contains(toDisableAutoscrollOnFocus));
    Browser->SetWithColumns(false);
    EXPECT_FALSE(Tree->Header()->Options().Contains(hoVisible));
    EXPECT_FALSE(Tree->TreeOptions()->MiscOptions().Contains(toEditable));
    EXPECT_TRUE(Tree->TreeOptions()->AutoOptions().Contains(toDisableAutoscrollOnFocus));
    EXPECT_EQ(Tree->Header()->Columns()->Count(), 0);
    // Without a column, the row text is the object's name.
    EXPECT_EQ(Text(Wide, NoColumn), "Wide");
}

TEST_F(BrowserColumnsTest, TheParameterHookReachesEverySet)
{
    BuildMixed();
    Browser->SetOnGetPDef([](TTarnObject* S, TLParamDef& Arr, TParamsOpt&, bool& DoDefault, uint32_t) -> uint16_t {
        DoDefault = false;
        AddParam(Arr, 0, FK_Text, 0, "Hooked", 80, 0, 0, 0, S);
        return 1;
    });
    // The hook's one-column set replaces the class sets, so Wide has no column 1 any more.
    EXPECT_EQ(Text(Wide, 0), "Wide");
    EXPECT_EQ(Text(Wide, 1), "---");
    Focus(Wide);
    Paint();
    EXPECT_EQ(HeaderCaptions(), std::vector<std::string>{"Hooked"});
}

TEST_F(BrowserColumnsTest, WithAParameterHookButNoColumnsARowKeepsItsTextOnceASetIsKnown)
{
    BuildMixed();
    Browser->SetOnGetPDef([](TTarnObject* S, TLParamDef& Arr, TParamsOpt&, bool& DoDefault, uint32_t) -> uint16_t {
        DoDefault = false;
        AddParam(Arr, 0, FK_Text, 0, "Hooked", 80, 0, 0, 0, S);
        return 1;
    });
    Browser->SetWithColumns(false);
    EXPECT_EQ(Text(Wide, NoColumn), "Wide");
    // Focusing a row makes its set known; the rows are asked without a column still.
    Focus(Wide);
    Paint();
    // Once the hooked set is known, rows asked without a column still show their names.
    EXPECT_EQ(Text(Wide, NoColumn), "Wide");
    EXPECT_EQ(Text(Narrow, NoColumn), "Narrow");
}

TEST_F(BrowserColumnsTest, AnUnsavedBoxPaintsRedWithABoldStatus)
{
    Root = MakeItem("Root");
    auto* Box = MakeItem("Box", Root);
    Box->SetClassId(603);
    ShowList(true);
    auto Style = [&](bool Unsaved, TSFieldKind Kind, uint32_t Id) {
        Box->Flag = Unsaved ? 1 : 0;
        TColumnDef* D = Browser->NodeColumnDef(Browser->FindNode(Box), 1);
        D->Param.FieldKind = Kind;
        D->Param.FieldId = Id;
        TCanvas* Canvas = Form->Canvas();
        // The font is reset before each paint, so any red or bold must come from PaintText.
        Canvas->Font()->SetColor(clBlack);
        Canvas->Font()->SetStyle({});
        TBrowserTestAccess::STreeView1PaintText(Browser, Tree, Canvas, Browser->FindNode(Box), 1, ttNormal);
        return std::make_pair(Canvas->Font()->Color(), Canvas->Font()->Style().Contains(fsBold));
    };
    EXPECT_EQ(Style(false, FK_Special, 3), std::make_pair(TColor(clBlack), false));
    EXPECT_EQ(Style(true, FK_Word, 1), std::make_pair(TColor(clRed), false));
    // Red follows the unsaved Flag for any field, but bold appears only for the special field 3.
    EXPECT_EQ(Style(true, FK_Special, 3), std::make_pair(TColor(clRed), true));
}

// Answers the image of a header column with what it was asked: the field kind in the
// thousands, the index in the hundreds and the number below.
class TImagedItem : public TTestItem {
    TARN_CLASS(TImagedItem, TTestItem)
public:
    TTarnObject* Other = nullptr;

    int32_t GetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override
    {
        // The answer encodes what was asked: FieldId in the thousands, Index in the hundreds and
        // Number below.
        if (FieldKind == FK_FieldImage)
            return static_cast<int32_t>(FieldId) * 1000 + Index * 100 + Number;
        return inherited::GetFieldValue(FieldKind, FieldId, Index, Number);
    }
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override
    {
        inherited::GetParams(Arr, Opt);
        // Column 2 shows another object's field, and column 3 opts out of a header image and has
        // no object.
        AddParam(Arr, 2, FK_Word, 2, "Other's", 40, 0, 0, 0, Other);
        AddParam(Arr, 3, FK_Word, 5, "Plain", 40, LP_NoHeaderImage, 0, 0, nullptr);
        return 4;
    }
};

TEST_F(BrowserColumnsTest, AHeaderColumnsImageIsAskedOfItsObjectWithTheFieldAsNumber)
{
    Root = MakeItem("Root");
    auto* Row = MakeItem<TImagedItem>("Row", Root);
    auto* Other = MakeItem<TImagedItem>("Other", Root);
    Row->Other = Other;
    ShowList(true);
    Focus(Row);
    Paint();
    auto Image = [this](TColumnIndex Column) { return Tree->Header()->Columns()->Items(Column)->ImageIndex(); };
    // Index 1: the column shows the row's own object; index 0: another object's field.
    EXPECT_EQ(Image(0), FK_Text * 1000 + 100 + 0);
    EXPECT_EQ(Image(1), FK_Word * 1000 + 100 + 1);
    // Column 2 is asked of Other, with index 0.
    EXPECT_EQ(Image(2), FK_Word * 1000 + 0 + 2);
    EXPECT_EQ(Image(3), -1);
}

}  // namespace
