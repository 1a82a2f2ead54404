/*
 * Tests for the string data tree and the owner-drawn data tree: how cell texts come from handlers,
 * how they are measured, cached, shortened and painted, and how they are written to and read from
 * streams. Most tests use the StringTreeTest fixture. Its Texts map, keyed by node id and column,
 * answers the tree's text handler, and the tests read TextsAsked before and after a step to see
 * whether a width was measured again. Paint tests render the client area into a bitmap and look
 * for pixels of marker colours with ColumnsOf. The last four tests share TFreeing. Each case
 * builds its own form and tree and arms one handler that frees the tree or the form through
 * TFreeing::Run. The step then runs inside ExpectFreedBy, which watches freed memory and checks
 * that the handler fired and that the expected objects are gone.
 */
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ImageList.h"
#include "platform/core/Streams.h"
#include "platform/ui/HintWindow.h"

#include "tests/Components/DataTreeview/StringTreeFixture.h"
#include "tests/Components/DataTreeview/TreeStreamFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"

namespace {

TEST_F(StringTreeTest, CellsShowTheDefaultTextWithoutAHandler)
{
    // With the handler removed, GetText falls back to the tree's default text. It reads "Node" at
    // first and then follows SetDefaultText for any column asked, even column 2, which no header
    // column backs here.
    Tree->OnGetText = nullptr;
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    EXPECT_EQ(Tree->GetText(Node, NoColumn), L"Node");
    Tree->SetDefaultText(L"Item");
    EXPECT_EQ(Tree->GetText(Node, 2), L"Item");
    // A null node must raise the tree's assertion with exactly this message, so a caller that
    // passes nil learns the precondition instead of the tree reading through a null pointer.
    EXPECT_TREE_ASSERTION(Tree->GetText(nullptr, NoColumn), "Node must not be nil.");
}

TEST_F(StringTreeTest, EveryCellAsksTheHandlerForItsOwnText)
{
    // Three header columns make column indexes 0, 1 and 2 valid cells, so the handler can be asked
    // per column.
    AddColumns({80, 80, 80});
    // Two top-level nodes. The cases below reach them as Nodes[Node - 1], so ids 1 and 2 map to
    // positions 0 and 1.
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 2, 1);
    // Only three of the six cells get a handler text. The other three must keep the default
    // "Node", which shows the handler is asked once per node and column, not once per node.
    Texts = {{{1, 0}, L"One"}, {{1, 2}, L"One, third"}, {{2, 1}, L"Two, second"}};
    struct TCase {
        int Node;
        TColumnIndex Column;
        const wchar_t* Expected;
    };
    const TCase Cases[] = {
        {1, 0, L"One"}, {1, 1, L"Node"}, {1, 2, L"One, third"}, {2, 0, L"Node"}, {2, 1, L"Two, second"},
    };
    // Node and column are streamed into the failure message, so a mismatch names its cell, for
    // example "2/1".
    for (const TCase& C : Cases)
        EXPECT_EQ(Tree->GetText(Nodes[C.Node - 1], C.Column), C.Expected) << C.Node << "/" << C.Column;
}

TEST(DataStringTree, AnUninitialisedNodeIsInitialisedBeforeItsTextIsAsked)
{
    // Without a window nothing measures the node before the test asks.
    std::unique_ptr<TTestStringTree, TTreeFree> Tree(New<TTestStringTree>(nullptr));
    // Calls keeps the order in which the two handlers ran. The expectation needs "init" strictly
    // before "text", not only both present.
    std::vector<std::string> Calls;
    Tree->OnInitNode = [&](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates&) { Calls.push_back("init"); };
    Tree->OnGetText = [&](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType, std::wstring&) {
        Calls.push_back("text");
    };
    // SetRootNodeCount creates the root node without initialising it. GetFirstNoInit reaches it
    // without initialising it either, as the ASSERT_FALSE on nsInitialized confirms before the
    // real check starts.
    Tree->SetRootNodeCount(1);
    PDataNode Node = Tree->GetFirstNoInit();
    ASSERT_FALSE(Node->States.Contains(nsInitialized));
    // Asking for the text must first initialise the node, so OnInitNode runs, nsInitialized is
    // set, and only then is OnGetText asked.
    Tree->GetText(Node, NoColumn);
    EXPECT_EQ(Calls, (std::vector<std::string>{"init", "text"}));
    EXPECT_TRUE(Node->States.Contains(nsInitialized));
}

TEST_F(StringTreeTest, TheMainColumnWidthIsMeasuredOnceUntilTheTextChanges)
{
    // With no header columns, NoColumn is the cell this test measures as the main column, and node
    // 1 answers "Alpha" there.
    Texts[{1, NoColumn}] = L"Alpha";
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    std::vector<std::wstring> NewTexts;
    // The handler checks it got the right node and cell, records the new text, and writes it back
    // into Texts so the tree's next ask returns the changed caption.
    Tree->OnNewText = [&](TBaseDataTree*, PDataNode Changed, TColumnIndex Column, const std::wstring& Text) {
        EXPECT_EQ(Changed, Node);
        EXPECT_EQ(Column, NoColumn);
        NewTexts.push_back(Text);
        Texts[{1, NoColumn}] = Text;
    };
    // A width is the text's pixel width in the tree font plus one TextMargin on each side. For
    // example, a 30-pixel text with a margin of 4 gives 30 + 2 * 4 = 38.
    const int Margins = 2 * Tree->TextMargin();
    EXPECT_EQ(Tree->DoGetNodeWidth(Node, NoColumn), TextWidthIn(Tree->Font(), L"Alpha") + Margins);
    // The ask count is taken after the first measure. The second measure must leave it unchanged,
    // which proves the first width was kept.
    const int Asked = TextsAsked;
    EXPECT_EQ(Tree->DoGetNodeWidth(Node, NoColumn), TextWidthIn(Tree->Font(), L"Alpha") + Margins);
    EXPECT_EQ(TextsAsked, Asked);

    // SetText reports through OnNewText and must drop the kept width. The next measure then asks
    // exactly once more and gives the width of the longer caption.
    Tree->SetText(Node, NoColumn, L"A much longer caption");
    EXPECT_EQ(NewTexts, std::vector<std::wstring>{L"A much longer caption"});
    EXPECT_EQ(Tree->DoGetNodeWidth(Node, NoColumn), TextWidthIn(Tree->Font(), L"A much longer caption") + Margins);
    EXPECT_EQ(TextsAsked, Asked + 1);
}

TEST_F(StringTreeTest, AnEmptyTextIsAsWideAsBothMargins)
{
    // An empty caption still has both margins, so its width is 0 + 2 * TextMargin, not zero.
    Texts[{1, NoColumn}] = L"";
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    EXPECT_EQ(Tree->DoGetNodeWidth(Node, NoColumn), 2 * Tree->TextMargin());
}

TEST_F(StringTreeTest, OtherColumnsAreMeasuredEveryTime)
{
    // Two 80-pixel columns. This test treats column 0 as the main column and column 1 as another
    // column.
    AddColumns({80, 80});
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    Texts[{1, 1}] = L"Second";
    // The first measure of column 1 happens before the count is taken, so only the repeat is
    // counted.
    Tree->DoGetNodeWidth(Node, 1);
    const int Asked = TextsAsked;
    // A non-main column is asked every time, so measuring it again adds one ask.
    Tree->DoGetNodeWidth(Node, 1);
    EXPECT_EQ(TextsAsked, Asked + 1);
    // Column 0 was not measured before. Its first measure asks once and its repeat asks nothing,
    // so the total grows by two over both columns, not three.
    Tree->DoGetNodeWidth(Node, 0);
    Tree->DoGetNodeWidth(Node, 0);
    EXPECT_EQ(TextsAsked, Asked + 2);
}

TEST_F(StringTreeTest, AMultilineNodeIsAsWideAsItsColumn)
{
    AddColumns({80, 120});
    // Every node is flagged multiline through its init states, which the tree turns into the node
    // state nsMultiline.
    Tree->OnInitNode = [](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates& States) {
        States.Include(ivsMultiline);
    };
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    // Asking for the text initialises the node, and that is what copies ivsMultiline into
    // nsMultiline, as the ASSERT_TRUE checks.
    Tree->GetText(Node, 0);
    ASSERT_TRUE(Node->States.Contains(nsMultiline));
    // A multiline node reports the full width of the column it is measured in, 120 for column 1,
    // instead of its text width.
    EXPECT_EQ(Tree->DoGetNodeWidth(Node, 1), 120);
}

TEST_F(StringTreeTest, AMultilineNodeNeedsTheHeightOfItsWrappedText)
{
    AddColumns({80, 120});
    // Only the node with sibling index 0 is multiline. The second node is a single-line control
    // with the same long text.
    Tree->OnInitNode = [](TBaseDataTree*, PDataNode, PDataNode Node, TDataNodeInitStates& States) {
        if (Node->Index == 0)
            States.Include(ivsMultiline);
    };
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 2, 1);
    // Twenty words, far wider than 120 pixels on one line, so wrapping has to produce several
    // lines.
    const std::wstring Words = L"one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                               L"fifteen sixteen seventeen eighteen nineteen twenty";
    Texts[{1, 1}] = Words;
    Texts[{2, 1}] = Words;
    // GetText initialises both nodes, so the multiline state is set before any height is computed.
    for (PDataNode Node : Nodes)
        Tree->GetText(Node, 0);
    ASSERT_TRUE(Nodes[0]->States.Contains(nsMultiline));
    // The canvas is given the tree font so that TextHeight and the height computed below use the
    // same font.
    Tree->Canvas()->SetFont(Tree->Font());
    const int LineHeight = Tree->TextHeight();
    ASSERT_GT(LineHeight, 0);
    // The words need several lines across 120 pixels.
    EXPECT_GE(Tree->ComputeNodeHeight(Tree->Canvas(), Nodes[0], 1), 3 * LineHeight);
    // A single-line node's computed height is its stored NodeHeight, however long its text is.
    EXPECT_EQ(Tree->ComputeNodeHeight(Tree->Canvas(), Nodes[1], 1), int(Nodes[1]->NodeHeight));
}

TEST_F(StringTreeTest, EveryWayOfInvalidatingANodeForgetsItsWidth)
{
    AddColumns({80, 80});
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 2, 1);
    // Measures column 0 of both nodes. Widths that are already kept add nothing to TextsAsked, so
    // only what the case forgot is counted.
    auto MeasureAll = [&] {
        for (PDataNode Node : Nodes)
            Tree->DoGetNodeWidth(Node, 0);
    };
    struct TCase {
        const char* Name;
        std::function<void()> Invalidate;
        int Remeasured;
    };
    // Remeasured is how many of the two nodes must be asked again. It is one after invalidating or
    // reinitialising a single node, and both after the main column is switched away and back or
    // the font changes.
    const TCase Cases[] = {
        {"InvalidateNode", [&] { Tree->InvalidateNode(Nodes[0]); }, 1},
        {"ReinitNode", [&] { Tree->ReinitNode(Nodes[1], false); }, 1},
        {"main column", [&] { Tree->Header()->SetMainColumn(1); Tree->Header()->SetMainColumn(0); }, 2},
        {"font", [&] { Tree->Font()->SetSize(Tree->Font()->Size() + 4); }, 2},
    };
    // Each case first measures everything so all widths are kept, then invalidates and counts only
    // the fresh asks. The first case also fills the kept widths for the rest.
    for (const TCase& C : Cases) {
        MeasureAll();
        const int Asked = TextsAsked;
        C.Invalidate();
        MeasureAll();
        EXPECT_EQ(TextsAsked - Asked, C.Remeasured) << C.Name;
    }
}

TEST_F(StringTreeTest, InvalidatingANodeAsksForItsHeightAgain)
{
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    // The flag is set by hand, so the check below shows that InvalidateNode itself clears it and
    // the height will be asked again.
    Node->States.Include(nsHeightMeasured);
    Tree->InvalidateNode(Node);
    EXPECT_FALSE(Node->States.Contains(nsHeightMeasured));
}

TEST_F(StringTreeTest, AFontChangeMeasuresEveryNodeAnewInTheNewFont)
{
    Texts[{1, NoColumn}] = L"Measured";
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    // These values come from the old font and are compared after the size is doubled.
    const int Before = Tree->DoGetNodeWidth(Node, NoColumn);
    const int EllipsisBefore = Tree->EllipsisWidth();
    const int HeightBefore = Tree->TextHeight();
    // Doubling the font size must refresh three kept values: the node width, the ellipsis width
    // and the text height.
    Tree->Font()->SetSize(Tree->Font()->Size() * 2);
    // The new width must equal a fresh measurement of the same text in the new font plus both
    // margins. Growing is checked separately on the next line.
    EXPECT_EQ(Tree->DoGetNodeWidth(Node, NoColumn), TextWidthIn(Tree->Font(), L"Measured") + 2 * Tree->TextMargin());
    EXPECT_GT(Tree->DoGetNodeWidth(Node, NoColumn), Before);
    EXPECT_EQ(Tree->EllipsisWidth(), TextWidthIn(Tree->Font(), L"..."));
    EXPECT_GT(Tree->EllipsisWidth(), EllipsisBefore);
    EXPECT_GT(Tree->TextHeight(), HeightBefore);
}

TEST_F(StringTreeTest, APaintTextHandlerThatChangesTheFontChangesTheWidth)
{
    Texts[{1, NoColumn}] = L"Wide and bold";
    // A larger bold copy of the tree font, owned by the test. It must outlive the handler below,
    // which only lends it to the canvas.
    std::unique_ptr<TFont, TObjectDeleter> Bold(New<TFont>());
    Bold->Assign(Tree->Font());
    Bold->SetSize(Tree->Font()->Size() + 6);
    Bold->SetStyle({fsBold});
    // The handler swaps the canvas font while the width is measured. It is asked with ttNormal,
    // and the width must then come from this font.
    Tree->OnPaintText = [&](TBaseDataTree*, TCanvas* Canvas, PDataNode, TColumnIndex, TDSTTextType TextType) {
        EXPECT_EQ(TextType, ttNormal);
        Canvas->SetFont(Bold.get());
    };
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    // Width of the text in the bold font plus two margins, showing the handler's font, not the
    // tree's, was used for measuring.
    EXPECT_EQ(Tree->DoGetNodeWidth(Node, NoColumn), TextWidthIn(Bold.get(), L"Wide and bold") + 2 * Tree->TextMargin());
}

TEST_F(StringTreeTest, ATreeWithoutAWindowStillMeasuresItsTexts)
{
    // A tree with no owner and no parent, so it has no window to get a handle from.
    std::unique_ptr<TTestStringTree, TTreeFree> Loose(New<TTestStringTree>(nullptr));
    // Each node carries pointer-sized data for the id that IdData stores.
    Loose->SetNodeDataSize(sizeof(void*));
    PDataNode Node = Loose->AddChild(nullptr, IdData(1));
    // There is no handle before measuring. The check after the measure shows that measuring and
    // reading TextHeight did not create one.
    EXPECT_FALSE(Loose->HandleAllocated());
    EXPECT_EQ(Loose->DoGetNodeWidth(Node, NoColumn), TextWidthIn(Loose->Font(), L"Node") + 2 * Loose->TextMargin());
    EXPECT_GT(Loose->TextHeight(), 0);
    EXPECT_FALSE(Loose->HandleAllocated());
}

TEST_F(StringTreeTest, ShortenedTextsComeFromTheHandlerWhenItIsDone)
{
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    const std::wstring Long = L"A caption that is much too long for its cell";
    // Shortening measures on the canvas, so the tree font is selected first.
    Tree->Canvas()->SetFont(Tree->Font());
    // With no handler the tree shortens by itself. The result must end in "..." and, ellipsis
    // included, fit in the 60 pixels.
    const std::wstring Shortened =
        Tree->DoShortenString(Tree->Canvas(), Node, NoColumn, Long, 60, false, Tree->EllipsisWidth());
    ASSERT_GE(Shortened.size(), 3u);
    EXPECT_EQ(Shortened.substr(Shortened.size() - 3), L"...");
    EXPECT_LE(TextWidthIn(Tree->Font(), Shortened), 60);

    // Once a handler sets Done, its Result is returned as given. Here that is the first three
    // characters plus a tilde, "A c~", while the space and direction passed in are checked.
    Tree->OnShortenString = [](TBaseDataTree*, TCanvas*, PDataNode, TColumnIndex, const std::wstring& S, int Space,
                               bool RightToLeft, std::wstring& Result, bool& Done) {
        EXPECT_EQ(Space, 60);
        EXPECT_FALSE(RightToLeft);
        Result = S.substr(0, 3) + L"~";
        Done = true;
    };
    EXPECT_EQ(Tree->DoShortenString(Tree->Canvas(), Node, NoColumn, Long, 60, false, Tree->EllipsisWidth()), L"A c~");
}

TEST_F(StringTreeTest, TheTextInfoIsTheCellTextCentredInItsFontHeight)
{
    AddColumns({120, 80});
    // Two rows. The second is made 40 pixels tall so that centring within the cell can be told
    // apart from top alignment.
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 2, 1);
    Tree->SetNodeHeight(Nodes[1], 40);
    Texts[{2, 0}] = L"Second";
    std::unique_ptr<TFont, TObjectDeleter> Big(New<TFont>());
    Big->Assign(Tree->Font());
    Big->SetSize(Tree->Font()->Size() + 8);
    // Only the second row gets the bigger font, so the two GetTextInfo calls compare a handler's
    // font with the tree's own.
    Tree->OnPaintText = [&](TBaseDataTree*, TCanvas* Canvas, PDataNode Node, TColumnIndex, TDSTTextType) {
        if (Node == Nodes[1])
            Canvas->SetFont(Big.get());
    };
    std::unique_ptr<TFont, TObjectDeleter> CellFont(New<TFont>());
    TRect R;
    std::wstring Text;
    // GetTextInfo fills in the font, rectangle and text the cell would paint with. The font must
    // take the handler font's height.
    Tree->GetTextInfo(Nodes[1], 0, CellFont.get(), R, Text);
    EXPECT_EQ(Text, L"Second");
    EXPECT_EQ(CellFont->Height(), Big->Height());
    // Horizontally, the text info spans the cell as GetDisplayRect reports it with both flags
    // true.
    const TRect Cell = Tree->GetDisplayRect(Nodes[1], 0, true, true);
    EXPECT_EQ(R.Left, Cell.Left);
    EXPECT_EQ(R.Right, Cell.Right);
    // Reads the big font's line height through GDI, independently of the tree, on a memory DC that
    // gets its old object back and is deleted right after.
    HDC DC = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Big->Handle());
    TEXTMETRICW Metrics{};
    GetTextMetricsW(DC, &Metrics);
    SelectObject(DC, Old);
    DeleteDC(DC);
    // The height must be within a pixel of the font's line height, and the centre within a pixel
    // of the cell's. Comparing Top + Bottom sums avoids halving and its rounding.
    EXPECT_LE(std::abs(R.Height() - Metrics.tmHeight), 1);
    EXPECT_LE(std::abs((R.Top + R.Bottom) - (Cell.Top + Cell.Bottom)), 1);

    // Without a font from the handler the tree's own text height applies.
    Tree->GetTextInfo(Nodes[0], 0, CellFont.get(), R, Text);
    EXPECT_EQ(Text, L"Node");
    EXPECT_EQ(CellFont->Height(), Tree->Font()->Height());
    EXPECT_LE(std::abs(R.Height() - Tree->TextHeight()), 1);
}

TEST_F(StringTreeTest, TheTreeViewItemQueryCopiesTheTextCutToTheBuffer)
{
    // A caption with one non-ASCII letter, so the ANSI message must convert the text before
    // copying it.
    Texts[{1, NoColumn}] = L"Caf\u00e9 crowd";
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    std::unique_ptr<TFont, TObjectDeleter> Big(New<TFont>());
    Big->Assign(Tree->Font());
    Big->SetSize(Tree->Font()->Size() + 8);
    // The handler swaps the canvas font on every ask. The last check shows this cell font does not
    // leak into the tree's Font.
    Tree->OnPaintText = [&](TBaseDataTree*, TCanvas* Canvas, PDataNode, TColumnIndex, TDSTTextType) {
        Canvas->SetFont(Big.get());
    };
    const int TreeFontHeight = Tree->Font()->Height();
    // BufferSize goes into cchTextMax, and every case answers 1. A size of 64 holds the whole
    // text, 5 keeps four characters plus the terminator, 1 leaves only the terminator, and 0 must
    // leave the buffer untouched.
    const struct {
        int BufferSize;
        const char* Expected;
        LRESULT Answer;
    } Cases[] = {
        {64, "Caf\xE9 crowd", 1},
        {5, "Caf\xE9", 1},
        {1, "", 1},
        {0, "untouched", 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.BufferSize);
        // The buffer is pre-filled so the zero-size case can show that nothing was written.
        char Buffer[64] = "untouched";
        TVITEMA Item{};
        Item.mask = TVIF_HANDLE | TVIF_TEXT;
        // The node pointer itself serves as the item handle of the message.
        Item.hItem = reinterpret_cast<HTREEITEM>(Node);
        Item.pszText = Buffer;
        Item.cchTextMax = Case.BufferSize;
        EXPECT_EQ(SendMessageA(Tree->Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Item)), Case.Answer);
        EXPECT_STREQ(Buffer, Case.Expected);
    }
    EXPECT_EQ(Tree->Font()->Height(), TreeFontHeight) << "the cell's font stays out of the tree's";
}

TEST_F(StringTreeTest, HintsAndTooltipsComeFromTheirHandlers)
{
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    Texts[{1, NoColumn}] = L"Cell";
    // With no OnGetHint the node's hint is the control's own Hint, returned as a wide string.
    Tree->SetHint("Tree hint");
    EXPECT_EQ(Tree->DoGetNodeHint(Node, NoColumn), L"Tree hint");
    // Once a handler gives a text, that text replaces the control's hint.
    Tree->OnGetHint = [](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType, std::wstring& Text) {
        Text = L"Node hint";
    };
    EXPECT_EQ(Tree->DoGetNodeHint(Node, NoColumn), L"Node hint");

    // Replaced tells whether OnGetToolHint changed the text. With no handler, or with one that
    // leaves the text as it was, the tooltip is the cell text and Replaced stays false.
    bool Replaced = false;
    EXPECT_EQ(Tree->DoGetNodeTooltip(Node, NoColumn, Replaced), L"Cell");
    EXPECT_FALSE(Replaced);
    Tree->OnGetToolHint = [](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType, std::wstring&) {};
    EXPECT_EQ(Tree->DoGetNodeTooltip(Node, NoColumn, Replaced), L"Cell");
    EXPECT_FALSE(Replaced);
    // Appending changes the text, so the tooltip becomes the handler's text and Replaced turns
    // true.
    Tree->OnGetToolHint = [](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType, std::wstring& Text) {
        Text += L" in full";
    };
    EXPECT_EQ(Tree->DoGetNodeTooltip(Node, NoColumn, Replaced), L"Cell in full");
    EXPECT_TRUE(Replaced);
}

TEST(DataStringTree, ThePublishedTreeHasStringOptionsWithTheirDefaults)
{
    std::unique_ptr<TDataStringTree, TTreeFree> Tree(New<TDataStringTree>(nullptr));
    ASSERT_NE(Tree->TreeOptions(), nullptr);
    // A new published tree starts with exactly toSaveCaptions and toAutoAcceptEditChange as its
    // string options.
    EXPECT_EQ(Tree->TreeOptions()->StringOptions(), (TDTStringOptions{toSaveCaptions, toAutoAcceptEditChange}));
    // A separately built options object with other values. SetTreeOptions must take over both its
    // string and misc options, as the two checks read them back from the tree.
    std::unique_ptr<TStringTreeOptions, TObjectDeleter> Other(New<TStringTreeOptions>(Tree.get()));
    Other->SetStringOptions({toShowStaticText});
    Other->SetMiscOptions({toEditable});
    Tree->SetTreeOptions(Other.get());
    EXPECT_EQ(Tree->TreeOptions()->StringOptions(), TDTStringOptions{toShowStaticText});
    EXPECT_EQ(Tree->TreeOptions()->MiscOptions(), TDTMiscOptions{toEditable});
}

TEST(DataStringTree, TheDefaultTextIsStoredAsAWideStringUnlessItIsNode)
{
    std::unique_ptr<TDataStringTree, TTreeFree> Tree(New<TDataStringTree>(nullptr));
    // The initial default text needs no wide entry. After a change to a non-ASCII text it does,
    // and the written bytes are compared whole against the expected stream.
    EXPECT_FALSE(Tree->StoresWideDefaultText());
    Tree->SetDefaultText(L"\x0416");
    ASSERT_TRUE(Tree->StoresWideDefaultText());
    TStreamPtr Stream = NewStream();
    Tree->WriteWideDefaultText(Stream.get());
    EXPECT_EQ(BytesOf(Stream.get()), BytesFromHex("12 01000000 1604"));

    struct TCase {
        const char* Name;
        TBytes Stored;
        std::wstring Expected;
    };
    // ReadWideDefaultText accepts the wide form and both ANSI forms and turns each into the
    // expected wide text. Each case reads into a fresh tree so no earlier value can leak in.
    const TCase Cases[] = {
        {"wide string", BytesFromHex("12 01000000 1604"), L"\x0416"},
        {"ANSI string", BytesFromHex("06 03 4E6FE9"), L"No\x00E9"},
        {"long ANSI string", BytesFromHex("0C 04000000 4E6F6465"), L"Node"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<TDataStringTree, TTreeFree> Other(New<TDataStringTree>(nullptr));
        TStreamPtr In = NewStream(C.Stored);
        Other->ReadWideDefaultText(In.get());
        EXPECT_EQ(Other->DefaultText(), C.Expected);
    }
}

TEST(DataStringTree, TheLegacyStringOptionsSetGivesTheStringOptions)
{
    struct TCase {
        const char* Name;
        TBytes Stored;
        TDTStringOptions Expected;
    };
    // Only the two names the reader knows map to options, and other names are dropped. A stored
    // set replaces the defaults even when none of its names is known, which gives the empty set.
    // With no set the defaults stay.
    const TCase Cases[] = {
        {"both names", FormSetBytes({"soSaveCaptions", "soShowStaticText"}), {toSaveCaptions, toShowStaticText}},
        {"static text only", FormSetBytes({"soShowStaticText"}), {toShowStaticText}},
        {"other names", FormSetBytes({"soAutoAcceptEditChange", "soOther"}), {}},
        {"no set", BytesFromHex("08"), {toSaveCaptions, toAutoAcceptEditChange}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<TDataStringTree, TTreeFree> Tree(New<TDataStringTree>(nullptr));
        TStreamPtr In = NewStream(C.Stored);
        Tree->ReadLegacyStringOptions(In.get());
        EXPECT_EQ(Tree->TreeOptions()->StringOptions(), C.Expected);
        // Every case must consume the whole stored value, so whatever follows in the stream would
        // be read from the right place.
        EXPECT_EQ(In->Position(), In->Size());
    }
}

TEST(DataDrawTree, NodeWidthsComeFromTheApplication)
{
    std::unique_ptr<TCustomDataDrawTree, TTreeFree> Tree(New<TDataDrawTree>(nullptr));
    Tree->SetNodeDataSize(sizeof(void*));
    // A margin of 3 makes the width the handler starts from 2 * 3 = 6, which Started captures.
    Tree->SetTextMargin(3);
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    int Started = -1;
    // The handler sees the starting width and replaces it. The display rectangle must be exactly
    // 77 wide, with nothing added to the handler's answer.
    Tree->OnGetNodeWidth = [&](TBaseDataTree*, TCanvas*, PDataNode Asked, TColumnIndex Column, int& Width) {
        EXPECT_EQ(Asked, Node);
        EXPECT_EQ(Column, NoColumn);
        Started = Width;
        Width = 77;
    };
    const TRect R = Tree->GetDisplayRect(Node, NoColumn, true, true);
    EXPECT_EQ(Started, 6);
    EXPECT_EQ(R.Width(), 77);
}

TEST(DataDrawTree, WithoutAWindowTheApplicationMeasuresOnACanvasAllTheSame)
{
    std::unique_ptr<TCustomDataDrawTree, TTreeFree> Tree(New<TDataDrawTree>(nullptr));
    Tree->SetNodeDataSize(sizeof(void*));
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    int Expected = 0;
    // The handler measures on the canvas it is given, adding the text width to the starting 2 *
    // TextMargin. It also records the same sum computed separately through TextWidthIn.
    Tree->OnGetNodeWidth = [&](TBaseDataTree*, TCanvas* Canvas, PDataNode, TColumnIndex, int& Width) {
        ASSERT_NE(Canvas, nullptr);
        Width += Canvas->TextWidth("Measured");
        Expected = 2 * Tree->TextMargin() + TextWidthIn(Canvas->Font(), L"Measured");
    };
    const TRect R = Tree->GetDisplayRect(Node, NoColumn, true, true);
    // This guards against a handler that never ran or measured nothing, either of which would
    // leave Expected at or below the margins.
    ASSERT_GT(Expected, 2 * Tree->TextMargin());
    EXPECT_EQ(R.Width(), Expected);
    // The canvas for measuring was provided without creating a window handle.
    EXPECT_FALSE(Tree->HandleAllocated());
}
}

namespace {

// The columns x of the pixels of Color within R, left to right.
std::vector<int> ColumnsOf(TBitmap* Picture, const TRect& R, TColor Color)
{
    std::vector<int> Found;
    // Scans X outward from the clipped range, stopping at the first match in each column. Each X
    // is recorded at most once and in increasing order, so front() is the leftmost hit. For
    // example, R from -5 to 400 on a 300-pixel bitmap scans X from 0 to 299.
    for (int X = std::max(R.Left, 0); X < std::min(R.Right, Picture->Width()); ++X)
        for (int Y = std::max(R.Top, 0); Y < std::min(R.Bottom, Picture->Height()); ++Y)
            if (Picture->Canvas()->Pixels(X, Y) == Color) {
                Found.push_back(X);
                break;
            }
    return Found;
}

// Marker colours for the pixel searches. ColumnsOf compares colours exactly, so tinted edge pixels
// never count, and the bold text set in SetUp gives solid strokes to find.
constexpr TColor TextColor = 0x0000C0;
constexpr TColor StaticColor = 0x00A000;

// Paint fixture: a white background, bold text in TextColor, and theme-aware painting off, so the
// tree paints with its own colours and the exact-colour searches have something to match.
class StringTreePaintTest : public StringTreeTest {
protected:
    void SetUp() override
    {
        StringTreeTest::SetUp();
        Tree->SetColor(clWhite);
        Tree->Font()->SetColor(TextColor);
        Tree->Font()->SetStyle({fsBold});
        // Removes only toThemeAware and keeps every other paint option as the base fixture left
        // it.
        Tree->TreeOptions()->SetPaintOptions(Tree->TreeOptions()->PaintOptions() - TDTPaintOptions{toThemeAware});
    }

    // The cell rectangle that the paint tests search. Passing false distinguishes it from the text
    // rectangle that GetDisplayRect gives with true.
    TRect Cell(PDataNode Node, TColumnIndex Column) { return Tree->GetDisplayRect(Node, Column, false); }
};

TEST_F(StringTreePaintTest, EveryCellShowsItsOwnText)
{
    AddColumns({100, 100, 100});
    // The middle cell's text is empty, so no text pixels may appear between x 100 and 200.
    Texts = {{{1, 0}, L"WWW"}, {{1, 1}, L""}, {{1, 2}, L"MMM"}};
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    TBitmapPtr Picture = PaintClient(Tree);
    EXPECT_FALSE(ColumnsOf(Picture.get(), Cell(Node, 0), TextColor).empty());
    EXPECT_TRUE(ColumnsOf(Picture.get(), Cell(Node, 1), TextColor).empty());
    // The third cell starts at 100 + 100 = 200. Its text must begin about Margin + TextMargin
    // further right, allowing two pixels for where the glyph's ink starts.
    const std::vector<int> Third = ColumnsOf(Picture.get(), Cell(Node, 2), TextColor);
    ASSERT_FALSE(Third.empty());
    // The first glyph may start a pixel or two into its cell.
    EXPECT_NEAR(Third.front(), 200 + Tree->Margin() + Tree->TextMargin(), 2);
}

TEST_F(StringTreePaintTest, TheCellsTextColourFollowsItsState)
{
    // Hot tracking and popup mode are added to the paint options. Each row state below then gets
    // its own distinct text colour to look for.
    Tree->TreeOptions()->SetPaintOptions(Tree->TreeOptions()->PaintOptions() +
                                         TDTPaintOptions{toHotTrack, toPopupMode});
    Tree->Colors()->SetHotColor(0xC000C0);
    Tree->Colors()->SetDisabledColor(0x808080);
    // The selection fill and border share one colour. The selected row's text is expected in
    // black, not in TextColor.
    Tree->Colors()->SetFocusedSelectionColor(0xFFE0C0);
    Tree->Colors()->SetFocusedSelectionBorderColor(0xFFE0C0);
    // Row 2 is disabled through its init states, so its text must come out in the disabled colour.
    Tree->OnInitNode = [](TBaseDataTree* Sender, PDataNode, PDataNode Node, TDataNodeInitStates& States) {
        if (IdOf(Sender, Node) == 2)
            States.Include(ivsDisabled);
    };
    Texts = {{{1, NoColumn}, L"WWW"}, {{2, NoColumn}, L"WWW"}, {{3, NoColumn}, L"WWW"}, {{4, NoColumn}, L"WWW"}};
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 4, 1);
    // The hot node is set on the field directly, so no pointer has to move over the window.
    Tree->FCurrentHotNode = Nodes[2];
    Tree->SetSelected(Nodes[3], true);
    TBitmapPtr Picture = PaintClient(Tree);
    // Row 1 is normal, row 2 disabled, row 3 hot and row 4 selected. Each is expected in its own
    // colour, with the row number in the failure message.
    const TColor Expected[] = {TextColor, 0x808080, 0xC000C0, clBlack};
    for (int I = 0; I < 4; ++I)
        EXPECT_FALSE(ColumnsOf(Picture.get(), Cell(Nodes[I], NoColumn), Expected[I]).empty()) << I + 1;
}

TEST_F(StringTreePaintTest, ATextTooWideForItsColumnIsShortened)
{
    AddColumns({90, 100});
    // Column 1 is centred, to show that a shortened text gives up centring while a fitting one
    // keeps it.
    Tree->Header()->Columns()->Items(1)->SetAlignment(taCenter);
    Texts = {{{1, 0}, L"Short"},
             {{2, 0}, L"A text much too wide for the column"},
             {{1, 1}, L"WW"},
             {{2, 1}, L"WWWWWWWWWWWWWWWWWWWW"}};
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 2, 1);
    std::vector<std::string> Shortened;
    // Each shortening records node/column. The space offered is the column's width less the tree's
    // Margin and two TextMargins, and for column 0 also 18 pixels less.
    Tree->OnShortenString = [&](TBaseDataTree* Sender, TCanvas*, PDataNode Node, TColumnIndex Column,
                                const std::wstring&, int Space, bool, std::wstring&, bool&) {
        Shortened.push_back(std::to_string(IdOf(Sender, Node)) + "/" + std::to_string(Column));
        EXPECT_EQ(Space, Tree->Header()->Columns()->Items(Column)->Width() - (Column == 0 ? 18 : 0) -
                             Tree->Margin() - 2 * Tree->TextMargin());
    };
    TBitmapPtr Picture = PaintClient(Tree);
    // Only the two over-wide texts are shortened, in painting order: node 2's column 0, then its
    // column 1.
    EXPECT_EQ(Shortened, (std::vector<std::string>{"2/0", "2/1"}));

    // A centred text that fits stays centred; a shortened one starts at the left.
    const std::vector<int> Centred = ColumnsOf(Picture.get(), Cell(Nodes[0], 1), TextColor);
    const std::vector<int> Cut = ColumnsOf(Picture.get(), Cell(Nodes[1], 1), TextColor);
    ASSERT_FALSE(Centred.empty());
    ASSERT_FALSE(Cut.empty());
    // The fitting "WW" starts past x 120, well inside the 100-pixel column that begins at 90. The
    // cut text starts at the column's left edge plus Margin and TextMargin.
    EXPECT_GT(Centred.front(), 90 + 30);
    EXPECT_NEAR(Cut.front(), 90 + Tree->Margin() + Tree->TextMargin(), 2);
}

TEST_F(StringTreePaintTest, StaticTextFollowsTheNormalText)
{
    // Static text is painted in StaticColor, so its pixels can be told from the normal text's
    // TextColor.
    Tree->OnPaintText = [](TBaseDataTree*, TCanvas* Canvas, PDataNode, TColumnIndex, TDSTTextType TextType) {
        if (TextType == ttStatic)
            Canvas->Font()->SetColor(StaticColor);
    };
    // The fixture's handler is kept for normal text, and the wrapper answers only ttStatic itself
    // with "(static)".
    auto GetText = Tree->OnGetText;
    Tree->OnGetText = [GetText](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, TDSTTextType TextType,
                                std::wstring& Text) {
        if (TextType == ttStatic)
            Text = L"(static)";
        else
            GetText(Sender, Node, Column, TextType, Text);
    };
    // Node 2 is multiline. In no case may static text show for it.
    Tree->OnInitNode = [](TBaseDataTree* Sender, PDataNode, PDataNode Node, TDataNodeInitStates& States) {
        if (IdOf(Sender, Node) == 2)
            States.Include(ivsMultiline);
    };
    Texts = {{{1, NoColumn}, L"WWW"}, {{2, NoColumn}, L"WWW"}};
    std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 2, 1);
    // The multiline row is made 36 pixels tall.
    Tree->SetNodeHeight(Nodes[1], 36);
    struct TCase {
        const char* Name;
        TDTStringOptions Options;
        TAlignment Alignment;
        bool ShownOnSingleLine;
    };
    // Static text appears only when toShowStaticText is on and the tree is left-justified. With
    // centred alignment it does not appear even with the option on.
    const TCase Cases[] = {
        {"off", {}, taLeftJustify, false},
        {"on", {toShowStaticText}, taLeftJustify, true},
        {"centred tree", {toShowStaticText}, taCenter, false},
    };
    for (const TCase& C : Cases) {
        // Options and alignment are set per case on the same tree, and each case paints anew.
        Tree->TreeOptions()->SetStringOptions(C.Options);
        Tree->SetAlignment(C.Alignment);
        TBitmapPtr Picture = PaintClient(Tree);
        const std::vector<int> Static = ColumnsOf(Picture.get(), Cell(Nodes[0], NoColumn), StaticColor);
        EXPECT_EQ(!Static.empty(), C.ShownOnSingleLine) << C.Name;
        EXPECT_TRUE(ColumnsOf(Picture.get(), Cell(Nodes[1], NoColumn), StaticColor).empty()) << C.Name;
        // Where static text shows, it starts at or right of the end of the normal text's
        // rectangle, so it follows the caption instead of covering it.
        if (!Static.empty()) {
            const TRect Text = Tree->GetDisplayRect(Nodes[0], NoColumn, true, true);
            EXPECT_GE(Static.front(), Text.Right) << C.Name;
        }
    }
}

TEST_F(StringTreePaintTest, AnOpaqueBrushFromTheHandlerPaintsBehindTheText)
{
    constexpr TColor Behind = 0x40C0FF;
    Texts = {{{1, NoColumn}, L"Text"}};
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    // Before the handler is set, the marker colour appears nowhere in the cell.
    EXPECT_TRUE(ColumnsOf(PaintClient(Tree).get(), Cell(Node, NoColumn), Behind).empty());
    Tree->OnPaintText = [](TBaseDataTree*, TCanvas* Canvas, PDataNode, TColumnIndex, TDSTTextType) {
        // A solid brush set by the handler fills behind the text in its colour, so the marker then
        // appears in the cell.
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(Behind);
    };
    EXPECT_FALSE(ColumnsOf(PaintClient(Tree).get(), Cell(Node, NoColumn), Behind).empty());
}

TEST_F(StringTreePaintTest, WithAutoSpanATextRunsOnOverEmptyCells)
{
    // Columns of 60, 80 and 80 pixels. The asserts below pin the first text's width between 60 and
    // 120, so it overflows into the second column but not past it.
    AddColumns({60, 80, 80});
    Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoSpanColumns});
    Texts = {{{1, 0}, L"WWWWWWW"}, {{1, 1}, L""}, {{1, 2}, L"x"}};
    // The handler reports every cell empty. The tree still counts column 0 as not empty and column
    // 1 as empty, as the two checks show.
    Tree->OnGetCellIsEmpty = [](TBaseDataTree*, PDataNode, TColumnIndex, bool& IsEmpty) { IsEmpty = true; };
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    ASSERT_GT(Tree->DoGetNodeWidth(Node, 0), 60);
    ASSERT_LT(Tree->DoGetNodeWidth(Node, 0), 120);
    EXPECT_FALSE(Tree->ColumnIsEmpty(Node, 0));
    EXPECT_TRUE(Tree->ColumnIsEmpty(Node, 1));
    bool Shortened = false;
    // A spanned text is not shortened, so this handler must never be called.
    Tree->OnShortenString = [&](TBaseDataTree*, TCanvas*, PDataNode, TColumnIndex, const std::wstring&, int, bool,
                                std::wstring&, bool&) { Shortened = true; };
    TBitmapPtr Picture = PaintClient(Tree);
    EXPECT_FALSE(Shortened);
    // Text pixels must appear in the second column, x 60 to 140, where the first column's text
    // runs on.
    EXPECT_FALSE(ColumnsOf(Picture.get(), TRect{60, 0, 140, Tree->ClientHeight()}, TextColor).empty());
}

TEST(DataDrawTree, TheApplicationDrawsEveryCell)
{
    TFormPtr Form = MakeHostForm();
    auto* Tree = New<TDataDrawTree>(Form.get());
    Tree->SetNodeDataSize(sizeof(void*));
    Tree->SetBounds(0, 0, 300, 200);
    Tree->SetParent(Form.get());
    // Two columns, at x 0 to 100 and 100 to 220.
    for (int Width : {100, 120})
        Tree->Header()->Columns()->Add()->SetWidth(Width);
    AddChildren(Tree, nullptr, 2, 1);
    std::vector<std::string> Drawn;
    // Records the node id, column and cell's left edge of each call. Two rows of two columns give
    // four calls in row order.
    Tree->OnDrawNode = [&](TBaseDataTree* Sender, const TDTPaintInfo& PaintInfo) {
        EXPECT_NE(PaintInfo.Canvas, nullptr);
        Drawn.push_back(std::to_string(IdOf(Sender, PaintInfo.Node)) + "/" + std::to_string(PaintInfo.Column) + " " +
                        std::to_string(PaintInfo.CellRect.Left));
    };
    PaintClient(Tree);
    EXPECT_EQ(Drawn, (std::vector<std::string>{"1/0 0", "1/1 100", "2/0 0", "2/1 100"}));
}

// Captions in tree streams: the caption chunk's bytes, type 3, the size in bytes, then
// the UTF-16 characters without a terminator.
std::vector<uint8_t> CaptionChunk(const std::wstring& Text)
{
    // Two bytes per UTF-16 unit. "Alpha" gives a size of 10, so its chunk is 3,0,0,0,10,0,0,0
    // followed by A,0,l,0,p,0,h,0,a,0.
    const uint32_t Size = static_cast<uint32_t>(2 * Text.size());
    std::vector<uint8_t> Bytes{3, 0, 0, 0, uint8_t(Size), uint8_t(Size >> 8), uint8_t(Size >> 16), uint8_t(Size >> 24)};
    for (wchar_t C : Text) {
        Bytes.push_back(uint8_t(C));
        Bytes.push_back(uint8_t(uint16_t(C) >> 8));
    }
    return Bytes;
}

int Occurrences(TMemoryStream* Stream, const std::vector<uint8_t>& Bytes)
{
    // Memory() gives the stream's bytes, and Size() bounds the search.
    const uint8_t* Begin = Stream->Memory();
    const uint8_t* End = Begin + Stream->Size();
    int Count = 0;
    // Each search restarts one byte after the last match, so overlapping matches count too.
    for (const uint8_t* Run = Begin; (Run = std::search(Run, End, Bytes.begin(), Bytes.end())) != End; ++Run)
        ++Count;
    return Count;
}

TEST_F(StringTreeTest, CaptionsTravelWithTheirNodesInTreeStreams)
{
    // Node 2's caption is empty and must not be written at all. Node 3's non-ASCII letter checks
    // the UTF-16 bytes.
    Texts = {{{1, NoColumn}, L"Alpha"}, {{2, NoColumn}, L""}, {{3, NoColumn}, L"G\u00e4mma"}};
    std::vector<PDataNode> Top = AddChildren(Tree, nullptr, 2, 1);
    // Node 3 becomes a child of node 1, and node 1 is expanded.
    Tree->AddChild(Top[0], IdData(3));
    Tree->SetExpanded(Top[0], true);
    std::unique_ptr<TMemoryStream, TObjectDeleter> Stream(New<TMemoryStream>());
    Tree->SaveToStream(Stream.get());
    // Each non-empty caption appears exactly once in the saved stream.
    EXPECT_EQ(Occurrences(Stream.get(), CaptionChunk(L"Alpha")), 1);
    EXPECT_EQ(Occurrences(Stream.get(), CaptionChunk(L"G\u00e4mma")), 1);
    EXPECT_EQ(Occurrences(Stream.get(), CaptionChunk(L"")), 0) << "no caption for an empty text";

    // A second tree loads the stream. OnNewText receives each caption as it is restored and checks
    // it belongs to a real node's main cell.
    std::unique_ptr<TTestStringTree, TTreeFree> Loaded(New<TTestStringTree>(nullptr));
    Loaded->SetNodeDataSize(sizeof(void*));
    std::vector<std::wstring> Received;
    Loaded->OnNewText = [&](TBaseDataTree*, PDataNode Node, TColumnIndex Column, const std::wstring& Text) {
        EXPECT_EQ(Column, NoColumn);
        EXPECT_NE(Node, nullptr);
        Received.push_back(Text);
    };
    // Rewinds the stream, since saving left its position at the end.
    Stream->SetPosition(0);
    Loaded->LoadFromStream(Stream.get());
    // A node's caption follows the records of its children.
    EXPECT_EQ(Received, (std::vector<std::wstring>{L"G\u00e4mma", L"Alpha"}));
    // The structure comes back too: two roots and one child, three nodes in all.
    EXPECT_EQ(Loaded->TotalCount(), 3u);
}

TEST_F(StringTreeTest, WithoutSaveCaptionsNoCaptionIsWritten)
{
    Texts = {{{1, NoColumn}, L"Alpha"}};
    Tree->AddChild(nullptr, IdData(1));
    // toSaveCaptions is taken out after the node exists. Saving must then write no caption chunk
    // for its text.
    Tree->TreeOptions()->SetStringOptions(Tree->TreeOptions()->StringOptions() - TDTStringOptions{toSaveCaptions});
    std::unique_ptr<TMemoryStream, TObjectDeleter> Stream(New<TMemoryStream>());
    Tree->SaveToStream(Stream.get());
    EXPECT_EQ(Occurrences(Stream.get(), CaptionChunk(L"Alpha")), 0);
}

// What a handler frees, and how often it did; reached through a pointer, so that the handler
// touches nothing of its own (the tree holds it) once it has freed.
struct TFreeing {
    // ExpectFreedBy expects this to be null once the handler has run, and a null Tree makes later
    // calls of Run do nothing.
    TBaseDataTree* Tree = nullptr;
    // The host form. Afterwards it must be null exactly when FreesTheForm is set; otherwise
    // ExpectFreedBy frees it.
    TForm* Form = nullptr;
    // Chooses whether the handler frees the form or only the tree. The tree must be gone in both
    // cases.
    bool FreesTheForm = false;
    // Kept contents let a freed window's handle read as none, as it does in the program.
    TFreedMemoryMode Memory = fmPoison;
    // Counted before freeing. The early return on a null Tree keeps later calls from counting, so
    // 1 means the handler fired.
    int Handled = 0;
    void Run()
    {
        // A handler raised again during the same step finds nothing to free and returns without
        // touching anything.
        if (!Tree)
            return;
        ++Handled;
        FreeTreeOrForm(Tree, Form, FreesTheForm);
    }
    // Takes the step with its handler armed, with freed memory watched: the handler ran once,
    // and the tree is gone, with the form when it frees that; what is left goes after.
    void ExpectFreedBy(const std::function<void()>& ArmAndAct)
    {
        {
            // The watch lasts only for the step and the message loop after it, so what it catches
            // belongs to this case.
            TFreedMemoryWatch Watch(Memory);
            ArmAndAct();
            // Messages the step left queued are handled while still under the watch.
            Application->ProcessMessages();
        }
        EXPECT_EQ(Handled, 1);
        EXPECT_EQ(Tree, nullptr);
        EXPECT_EQ(Form == nullptr, FreesTheForm);
        // A form that survived is freed here, so each case leaves no window behind for the next.
        FreeAndNil(Form);
    }
};

using TImageListPtr = std::unique_ptr<TImageList, TObjectDeleter>;

// One 16 x 16 image: a navy square.
TImageListPtr SquareImages()
{
    // A 16 by 16 list holding one image. Square fills 2 to 14 in navy, and white is the mask
    // colour.
    TImageListPtr Images(New<TImageList>(nullptr));
    Images->SetSize(16, 16);
    TBitmapPtr Square(New<TBitmap>());
    Square->SetSize(16, 16);
    Square->Canvas()->Brush()->SetColor(clNavy);
    Square->Canvas()->FillRect(TRect{2, 2, 14, 14});
    Images->AddMasked(Square.get(), clWhite);
    return Images;
}

// While its cells are painted a string tree asks the caller for their texts, fonts, widths,
// images and more, and a handler may free the tree or close its form (a paint that finds its
// data gone): the paint, on the screen or printed, ends with the handler that did it,
// touching neither the tree nor the form.
TEST(DataStringTree, ATreeFreedByAHandlerAskedWhilePaintingIsNotUsedAfterwards)
{
    using TArm = std::function<void(TBaseDataTree*, TFreeing*)>;
    // Casts for the two kinds of tree. Each event's DrawTree flag decides which kind Arm receives.
    const auto Strings = [](TBaseDataTree* T) { return static_cast<TDataStringTree*>(T); };
    const auto Drawn = [](TBaseDataTree* T) { return static_cast<TDataDrawTree*>(T); };
    // BeforeTheFirstPaint: armed on a tree whose window was never painted, for what only a
    // first paint asks.
    struct TEvent {
        const char* Name;
        bool DrawTree;
        TArm Arm;
        bool BeforeTheFirstPaint = false;
    };
    const TEvent Events[] = {
        {"OnGetText", false,
         [&](TBaseDataTree* T, TFreeing* F) { Strings(T)->OnGetText = [F](auto&&...) { F->Run(); }; }},
        {"OnGetText, the static text", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             auto* Tree = Strings(T);
             // Static text is turned on so the handler is also asked for ttStatic, and only that
             // ask frees.
             Tree->TreeOptions()->SetStringOptions(Tree->TreeOptions()->StringOptions() +
                                                   TDTStringOptions{toShowStaticText});
             Tree->OnGetText = [F](TBaseDataTree*, PDataNode, TColumnIndex, TDSTTextType Type, std::wstring&) {
                 if (Type == ttStatic)
                     F->Run();
             };
         }},
        {"OnPaintText", false,
         [&](TBaseDataTree* T, TFreeing* F) { Strings(T)->OnPaintText = [F](auto&&...) { F->Run(); }; }},
        {"OnPaintText, the widths measured anew", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             // Every node is invalidated so the paint measures widths again, and OnPaintText is
             // reached while measuring.
             Strings(T)->OnPaintText = [F](auto&&...) { F->Run(); };
             for (PDataNode Node = T->GetFirst(); Node; Node = T->GetNext(Node))
                 T->InvalidateNode(Node);
         }},
        {"OnShortenString", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             // A default text wider than the 100-pixel columns forces shortening during the paint.
             Strings(T)->SetDefaultText(L"a text far too wide for a column of a hundred pixels");
             Strings(T)->OnShortenString = [F](auto&&...) { F->Run(); };
         }},
        {"OnGetImageIndex", false,
         [&](TBaseDataTree* T, TFreeing* F) { T->OnGetImageIndex = [F](auto&&...) { F->Run(); }; }},
        {"OnGetImageIndex, the overlay", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             // Every ask gets image 0 from the list so there are images to draw, and only the
             // overlay ask frees.
             T->OnGetImageIndex = [F](TBaseDataTree*, PDataNode, TDTImageKind Kind, TColumnIndex, bool&, int& Index) {
                 Index = 0;
                 if (Kind == ikOverlay)
                     F->Run();
             };
         }},
        {"OnGetCellIsEmpty", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             auto* Tree = Strings(T);
             // An empty default text with auto spanning makes the paint ask whether cells are
             // empty.
             Tree->SetDefaultText(L"");
             Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() +
                                                 TDTAutoOptions{toAutoSpanColumns});
             Tree->OnGetCellIsEmpty = [F](auto&&...) { F->Run(); };
         }},
        {"OnGetCellIsEmpty, a grid line right to left", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             auto* Tree = Strings(T);
             Tree->SetDefaultText(L"");
             // Vertical grid lines with both columns right to left, so the emptiness question is
             // asked while grid lines are drawn.
             Tree->TreeOptions()->SetPaintOptions(Tree->TreeOptions()->PaintOptions() +
                                                  TDTPaintOptions{toShowVertGridLines});
             for (int Column = 0; Column < 2; ++Column)
                 Tree->Header()->Columns()->Items(Column)->SetBiDiMode(bdRightToLeft);
             Tree->OnGetCellIsEmpty = [F](auto&&...) { F->Run(); };
         }},
        {"OnGetCellVisible", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             // The handler frees and then answers false.
             T->OnGetCellVisible = [F](TBaseDataTree*, const TDTPaintInfo&) {
                 F->Run();
                 return false;
             };
         }},
        {"OnMeasureItem", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             auto* Tree = Strings(T);
             // Variable heights plus invalidated nodes make the paint ask OnMeasureItem.
             Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() +
                                                 TDTMiscOptions{toVariableNodeHeight});
             for (PDataNode Node = T->GetFirst(); Node; Node = T->GetNext(Node))
                 T->InvalidateNode(Node);
             Tree->OnMeasureItem = [F](auto&&...) { F->Run(); };
         }},
        {"OnInitNode", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             T->OnInitNode = [F](auto&&...) { F->Run(); };
             // A third node is added after arming. The handler fires on the first initialisation
             // it sees, whether for this node or another.
             T->AddChild(nullptr, IdData(3));
         }},
        {"OnInitChildren", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             // Expanded with its children still to be made, as a tree stream may leave a node:
             // the walk over the rows makes them.
             T->GetFirst()->States.Include({nsHasChildren, nsExpanded});
             // The handler fires when the paint's walk over the rows makes the node's children.
             T->OnInitChildren = [F](auto&&...) { F->Run(); };
         }},
        {"OnGetLineStyle", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             // A custom line style makes the tree ask OnGetLineStyle. This event is flagged to run
             // on a tree never painted before.
             T->SetLineStyle(lsCustomStyle);
             T->OnGetLineStyle = [F](auto&&...) { F->Run(); };
         },
         true},
        {"OnStateChange", false,
         [&](TBaseDataTree* T, TFreeing* F) {
             // Frees on entering tsPainting, at the start of the paint.
             T->OnStateChange = [F](TBaseDataTree*, TDataTreeStates Enter, TDataTreeStates) {
                 if (Enter.Contains(tsPainting))
                     F->Run();
             };
         }},
        {"OnDrawNode", true,
         [&](TBaseDataTree* T, TFreeing* F) { Drawn(T)->OnDrawNode = [F](auto&&...) { F->Run(); }; }},
        {"OnGetNodeWidth", true,
         [&](TBaseDataTree* T, TFreeing* F) { Drawn(T)->OnGetNodeWidth = [F](auto&&...) { F->Run(); }; }},
    };
    // A form not shown yet is shown first.
    const auto Paint = [](TFreeing* F) {
        // Cases armed before the first paint show the form here, and their paint happens inside
        // ProcessMessages. The Tree check afterwards skips RedrawWindow for a tree already freed.
        if (!F->Form->Visible()) {
            F->Form->Show();
            Application->ProcessMessages();
        }
        if (F->Tree)
            RedrawWindow(F->Tree->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    };
    const auto PaintToPicture = [](TFreeing* F) {
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetSize(320, 220);
        // PaintTo needs a window handle, so one is made before painting into the bitmap's DC.
        F->Tree->HandleNeeded();
        F->Tree->PaintTo(Picture->Canvas()->Handle(), 0, 0);
    };
    // WM_PRINTCLIENT with PRF_CLIENT asks the tree to paint its client area into the bitmap's DC.
    const auto Print = [](TFreeing* F) {
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetSize(320, 220);
        SendMessageA(F->Tree->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()),
                     PRF_CLIENT);
    };
    // Three ways to paint: on screen, into a picture through PaintTo, and through the print
    // message.
    const std::pair<const char*, std::function<void(TFreeing*)>> Steps[] = {{"painted", Paint},
                                                                            {"painted to a picture", PaintToPicture},
                                                                            {"printed", Print}};
    // One image list serves every case and outlives each tree built in the loops.
    const TImageListPtr Images = SquareImages();
    // Each of the 17 events runs with each of the 3 steps, freeing first the tree and then the
    // form: 102 cases in all.
    for (const TEvent& Event : Events) {
        for (const auto& [StepName, Step] : Steps) {
            for (const bool FreesTheForm : {false, true}) {
                SCOPED_TRACE(std::string(Event.Name) + ", " + StepName +
                             (FreesTheForm ? ", frees the form" : ", frees the tree"));
                // Each case on a tree of its own: two rows of two columns under a header,
                // with images, and room below the rows.
                TFreeing Freeing;
                // release hands the form to Freeing, because either the handler or ExpectFreedBy
                // frees it.
                Freeing.Form = MakeHostForm(300, 200).release();
                Freeing.FreesTheForm = FreesTheForm;
                TBaseDataTree* T = Event.DrawTree ? static_cast<TBaseDataTree*>(New<TDataDrawTree>(Freeing.Form))
                                                  : New<TDataStringTree>(Freeing.Form);
                Freeing.Tree = T;
                T->SetNodeDataSize(sizeof(void*));
                T->SetBounds(0, 0, 300, 200);
                T->SetParent(Freeing.Form);
                T->SetImages(Images.get());
                TDTHeader* Header = T->Header();
                // A visible header with two 100-pixel columns and column 0 as the main column.
                Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
                for (int Column = 0; Column < 2; ++Column)
                    Header->Columns()->Add()->SetWidth(100);
                Header->SetMainColumn(0);
                AddChildren(T, nullptr, 2, 1);
                // Most events show the form here, so the first paint happens before arming and
                // only the step's paint reaches the handler.
                if (!Event.BeforeTheFirstPaint) {
                    Freeing.Form->Show();
                    Application->ProcessMessages();
                }
                // Arming and the step both run inside ExpectFreedBy's watch.
                Freeing.ExpectFreedBy([&] {
                    Event.Arm(T, &Freeing);
                    Step(&Freeing);
                });
            }
        }
    }
}

// Where a node lies is asked of the caller too: the node is initialised, the rows above it
// measured, and for the place of its text its images and its text are asked. A handler may
// free the tree or close its form; the step that asked (a text set, the focus moved, a click,
// an edit, ...) ends with it, touching neither the tree nor the form.
TEST(DataStringTree, ATreeFreedByAHandlerAskedWhereANodeLiesIsNotUsedAfterwards)
{
    using TArm = std::function<void(TDataStringTree*, TFreeing*)>;
    // The five handlers a node's place can ask: initialise, measure, image, text, and the text's
    // paint font.
    const std::pair<const char*, TArm> Events[] = {
        {"OnInitNode", [](TDataStringTree* T, TFreeing* F) { T->OnInitNode = [F](auto&&...) { F->Run(); }; }},
        {"OnMeasureItem",
         [](TDataStringTree* T, TFreeing* F) {
             T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
             T->OnMeasureItem = [F](auto&&...) { F->Run(); };
         }},
        {"OnGetImageIndex", [](TDataStringTree* T, TFreeing* F) { T->OnGetImageIndex = [F](auto&&...) { F->Run(); }; }},
        {"OnGetText", [](TDataStringTree* T, TFreeing* F) { T->OnGetText = [F](auto&&...) { F->Run(); }; }},
        {"OnPaintText", [](TDataStringTree* T, TFreeing* F) { T->OnPaintText = [F](auto&&...) { F->Run(); }; }},
    };
    using TAct = std::function<void(TDataStringTree*, PDataNode)>;
    const TAct Nothing = [](TDataStringTree*, PDataNode) {};
    // Reaches: the events the step asks of a node never initialised, measured or shown.
    // Settle: what comes before the node is added (the pointer brought to rest).
    struct TStep {
        const char* Name;
        std::vector<std::string> Reaches;
        TAct Prepare;
        TAct Act;
        TAct Settle = [](TDataStringTree*, PDataNode) {};
    };
    // All is the full list. RowOnly is for steps that only initialise and measure the row without
    // placing its text.
    const std::vector<std::string> All{"OnInitNode", "OnMeasureItem", "OnGetImageIndex", "OnGetText", "OnPaintText"};
    const std::vector<std::string> RowOnly{"OnInitNode", "OnMeasureItem"};
    // The fourth row's text, where the pointer rests before the row is there: its buttons
    // are the first to ask of the row.
    constexpr POINT OnTheRow{30, 63};
    // Brings the window to the front and rests the pointer on the fourth row before the row is
    // added.
    const TAct RestOnTheRow = [OnTheRow](TDataStringTree* T, PDataNode) {
        BringToFront(T->Handle());
        MoveTo(T->Handle(), OnTheRow);
    };
    // With the option that lets the button select; the row added is not painted before the
    // button comes, which is then the first to ask of it.
    const auto Selecting = [](TDTSelectionOption Option) {
        // Turns the selecting option on and validates the whole window, so no pending paint
        // reaches the new row before the step.
        return [Option](TDataStringTree* T, PDataNode) {
            T->TreeOptions()->SetSelectionOptions(T->TreeOptions()->SelectionOptions() + TDTSelectionOptions{Option});
            ValidateRect(T->Handle(), nullptr);
        };
    };
    // A press taken before the handler was armed, by the button that is let go in the step.
    const auto PressedBefore = [OnTheRow, Selecting](TDTSelectionOption Option, TMouseButton Button) {
        // Prepare selects the option, validates, and then presses the button on the row, so the
        // step's release is the first to ask of it.
        return [=](TDataStringTree* T, PDataNode N) {
            Selecting(Option)(T, N);
            PressAt(T->Handle(), OnTheRow, Button);
        };
    };
    // Heights asked of the caller, the rows above the node measured and the node not: what
    // the step measures first is the node (or what is below it).
    const auto MeasuredAbove = [](TDataStringTree* T, PDataNode N) {
        // With variable heights, invalidating only the node leaves the rows above it measured.
        T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
        T->InvalidateNode(N);
    };
    const auto Message = [OnTheRow](UINT Msg, WPARAM Keys) {
        return [=](TDataStringTree* T, PDataNode) {
            // The mouse message is sent straight to the window with OnTheRow packed as the
            // position.
            SendMessageA(T->Handle(), Msg, Keys, MAKELPARAM(OnTheRow.x, OnTheRow.y));
        };
    };
    const TStep Steps[] = {
        {"its text set", RowOnly, Nothing,
         [](TDataStringTree* T, PDataNode N) { T->SetText(N, NoColumn, L"Renamed"); }},
        {"focused", All, Nothing, [](TDataStringTree* T, PDataNode N) { T->SetFocusedNode(N); }},
        {"selected", RowOnly, Nothing, [](TDataStringTree* T, PDataNode N) { T->SetSelected(N, true); }},
        {"checked",
         {"OnMeasureItem"},
         [](TDataStringTree* T, PDataNode N) {
             // Check support and a check box on the node are set up in Prepare, before arming.
             // Only OnMeasureItem is expected to be reached.
             T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toCheckSupport});
             T->SetCheckType(N, ctCheckBox);
         },
         [](TDataStringTree* T, PDataNode N) { T->SetCheckState(N, csCheckedNormal); }},
        {"expanded", RowOnly, Nothing, [](TDataStringTree* T, PDataNode N) { T->SetExpanded(N, true); }},
        {"scrolled into view", All, Nothing,
         [](TDataStringTree* T, PDataNode N) { T->ScrollIntoView(N, false, true); }},
        {"edited",
         {"OnMeasureItem", "OnGetImageIndex", "OnGetText", "OnPaintText"},
         [](TDataStringTree* T, PDataNode N) {
             // Editing needs the option and the focused node. Focus is set in Prepare, before
             // arming, so focusing cannot be what frees.
             T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toEditable});
             T->SetFocusedNode(N);
         },
         [](TDataStringTree* T, PDataNode N) { T->EditNode(N, NoColumn); }},
        {"clicked", All, Nothing,
         [](TDataStringTree* T, PDataNode) {
             // On the fourth row's text.
             const HWND Wnd = T->Handle();
             // Press and release on the fourth row's text, at the same point as OnTheRow.
             SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 63));
             SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(30, 63));
         }},
        {"its hint asked", All,
         [](TDataStringTree* T, PDataNode) {
             // Tooltip hints with no animation.
             T->SetShowHint(true);
             T->SetHintMode(hmTooltip);
             T->SetHintAnimation(hatNone);
         },
         [](TDataStringTree* T, PDataNode) {
             // As the application asks when the pointer rests on the fourth row's text.
             THintInfo Info;
             Info.HintControl = T;
             Info.CursorPos = TPoint{30, 63};
             Info.CursorRect = T->ClientRect();
             Info.HintMaxWidth = 400;
             Info.HintWindowClass = HintWindowClass;
             // The hint request is sent straight to the tree with the filled-in info.
             T->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info));
         }},
        {"right clicked, selecting", All, Selecting(toRightClickSelect),
         [OnTheRow](TDataStringTree* T, PDataNode) { RightClickAt(T->Handle(), OnTheRow); }, RestOnTheRow},
        {"right released, selecting",
         {"OnGetImageIndex"},
         PressedBefore(toRightClickSelect, mbRight),
         [](TDataStringTree*, PDataNode) { ReleaseButton(mbRight); },
         RestOnTheRow},
        {"middle clicked, selecting", All, Selecting(toMiddleClickSelect),
         [OnTheRow](TDataStringTree* T, PDataNode) {
             // A middle press and release on the row, with the middle-click selection option set
             // in Prepare.
             PressAt(T->Handle(), OnTheRow, mbMiddle);
             ReleaseButton(mbMiddle);
         },
         RestOnTheRow},
        {"middle released, selecting",
         {"OnGetImageIndex"},
         PressedBefore(toMiddleClickSelect, mbMiddle),
         [](TDataStringTree*, PDataNode) { ReleaseButton(mbMiddle); },
         RestOnTheRow},
        {"painted", {"OnMeasureItem"}, Nothing, [](TDataStringTree* T, PDataNode) { UpdateWindow(T->Handle()); }},
        {"double clicked", All, Nothing, Message(WM_LBUTTONDBLCLK, MK_LBUTTON)},
        {"right double clicked, selecting", All, Selecting(toRightClickSelect), Message(WM_RBUTTONDBLCLK, MK_RBUTTON)},
        {"middle double clicked, selecting", All, Selecting(toMiddleClickSelect),
         Message(WM_MBUTTONDBLCLK, MK_MBUTTON)},
        {"the pointer moved onto it", All, Nothing,
         [OnTheRow](TDataStringTree* T, PDataNode) { MoveTo(T->Handle(), OnTheRow); },
         [](TDataStringTree* T, PDataNode) {
             // The pointer rests well below the three rows before the fourth is added, and the
             // step then moves it onto the new row.
             BringToFront(T->Handle());
             MoveTo(T->Handle(), {30, 150});
         }},
        {"expanded, its children scrolled into view", All,
         [MeasuredAbove](TDataStringTree* T, PDataNode N) {
             // Auto-scroll on expand, with two children added under the node and the rows above it
             // measured.
             T->TreeOptions()->SetAutoOptions(T->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoScrollOnExpand});
             AddChildren(T, N, 2, 5);
             MeasuredAbove(T, N);
         },
         [](TDataStringTree* T, PDataNode N) { T->SetExpanded(N, true); }},
        {"expanded, taller than the window, scrolled to its top",
         {"OnMeasureItem", "OnGetImageIndex", "OnGetText", "OnPaintText"},
         [MeasuredAbove](TDataStringTree* T, PDataNode N) {
             T->TreeOptions()->SetAutoOptions(T->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoScrollOnExpand});
             // Twelve children make the expanded node taller than the window, as the step's name
             // says.
             AddChildren(T, N, 12, 5);
             MeasuredAbove(T, N);
         },
         [](TDataStringTree* T, PDataNode N) { T->SetExpanded(N, true); }},
        {"expanded, taller than the window, its children scrolled under the resting pointer",
         {"OnInitNode"},
         [MeasuredAbove](TDataStringTree* T, PDataNode N) {
             T->TreeOptions()->SetAutoOptions(T->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoScrollOnExpand});
             AddChildren(T, N, 12, 5);
             MeasuredAbove(T, N);
         },
         [](TDataStringTree* T, PDataNode N) { T->SetExpanded(N, true); },
         [](TDataStringTree* T, PDataNode) {
             BringToFront(T->Handle());
             MoveTo(T->Handle(), {30, 150});
         }},
        {"expanded, animated",
         {"OnMeasureItem"},
         [MeasuredAbove](TDataStringTree* T, PDataNode N) {
             T->TreeOptions()->SetAnimationOptions(T->TreeOptions()->AnimationOptions() +
                                                   TDTAnimationOptions{toAnimatedToggle});
             AddChildren(T, N, 2, 5);
             // A further root after the node, so the animated expansion has a row below it.
             T->AddChild(nullptr, IdData(9));
             MeasuredAbove(T, N);
         },
         [](TDataStringTree* T, PDataNode N) { T->SetExpanded(N, true); }},
        {"collapsed, animated",
         {"OnMeasureItem"},
         [MeasuredAbove](TDataStringTree* T, PDataNode N) {
             AddChildren(T, N, 2, 5);
             // Expanded before the animation option is on, so only the step's collapse is
             // animated.
             T->SetExpanded(N, true);
             T->TreeOptions()->SetAnimationOptions(T->TreeOptions()->AnimationOptions() +
                                                   TDTAnimationOptions{toAnimatedToggle});
             MeasuredAbove(T, N);
         },
         [](TDataStringTree* T, PDataNode N) { T->SetExpanded(N, false); }},
        {"its place asked by message", All, Nothing,
         [](TDataStringTree* T, PDataNode N) {
             RECT R{};
             // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT and writes the
             // rectangle over it, so the node pointer is copied in as the handle.
             std::memcpy(&R, &N, sizeof(N));
             SendMessageA(T->Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&R));
         }},
    };
    const TImageListPtr Images = SquareImages();
    // Each step runs with each event it reaches, for both kinds of freeing. Pairs the step does
    // not ask are skipped by the Reaches check.
    for (const TStep& Step : Steps) {
        for (const auto& [EventName, Arm] : Events) {
            if (std::find(Step.Reaches.begin(), Step.Reaches.end(), EventName) == Step.Reaches.end())
                continue;
            for (const bool FreesTheForm : {false, true}) {
                SCOPED_TRACE(std::string(Step.Name) + ", " + EventName +
                             (FreesTheForm ? ", frees the form" : ", frees the tree"));
                // Three rows painted, and a fourth added below them since: with a column the
                // tree's width is the column's, and the new row is left as it came.
                TFreeing Freeing;
                Freeing.Form = MakeHostForm(300, 200).release();
                Freeing.FreesTheForm = FreesTheForm;
                auto* T = New<TDataStringTree>(Freeing.Form);
                Freeing.Tree = T;
                T->SetNodeDataSize(sizeof(void*));
                T->SetBounds(0, 0, 300, 200);
                T->SetParent(Freeing.Form);
                T->SetImages(Images.get());
                // One 250-pixel column as the main column.
                T->Header()->Columns()->Add()->SetWidth(250);
                T->Header()->SetMainColumn(0);
                AddChildren(T, nullptr, 3, 1);
                Freeing.Form->Show();
                Application->ProcessMessages();
                // Settle runs before the fourth row exists, so it gets no node.
                Step.Settle(T, nullptr);
                // The fourth row, with id 4, is added after the first paint.
                PDataNode Node = T->AddChild(nullptr, IdData(4));
                // Prepare runs before arming, so nothing it sets off can free the tree.
                Step.Prepare(T, Node);
                Freeing.ExpectFreedBy([&] {
                    Arm(T, &Freeing);
                    Step.Act(T, Node);
                });
            }
        }
    }
    // The pointer is moved away after all cases, because several cases left it resting on a tree's
    // row.
    RestAway();
}

// A handler armed for the tree's state change that enters, or leaves, State.
std::function<void(TDataStringTree*, TFreeing*)> Entering(TDataTreeState State)
{
    // Frees on the first state change whose entered set holds State. Later changes find Tree null
    // and do nothing.
    return [State](TDataStringTree* T, TFreeing* F) {
        T->OnStateChange = [F, State](TBaseDataTree*, TDataTreeStates Enter, TDataTreeStates) {
            if (Enter.Contains(State))
                F->Run();
        };
    };
}

std::function<void(TDataStringTree*, TFreeing*)> Leaving(TDataTreeState State)
{
    // Frees on the first state change whose left set holds State.
    return [State](TDataStringTree* T, TFreeing* F) {
        T->OnStateChange = [F, State](TBaseDataTree*, TDataTreeStates, TDataTreeStates Leave) {
            if (Leave.Contains(State))
                F->Run();
        };
    };
}

void ButtonAt(TBaseDataTree* T, UINT Msg, WPARAM Keys, TPoint P)
{
    // Sends a mouse message with P packed into lParam as client coordinates.
    SendMessageA(T->Handle(), Msg, Keys, PointToLParam(P));
}

void ClickOn(TBaseDataTree* T, TPoint P)
{
    // Press then release at the same point, with no button held on the release.
    ButtonAt(T, WM_LBUTTONDOWN, MK_LBUTTON, P);
    ButtonAt(T, WM_LBUTTONUP, 0, P);
}

// The top-level row at Index, counted from 0.
PDataNode Row(TBaseDataTree* T, int Index)
{
    // Follows NextSibling from the first node. Index must be less than the number of top-level
    // rows.
    PDataNode Node = T->GetFirst();
    for (int I = 0; I < Index; ++I)
        Node = Node->NextSibling;
    return Node;
}

TPoint LabelPoint(TBaseDataTree* T, PDataNode Node)
{
    // Centre of the node's text rectangle, so a click there lands on the row's text.
    const TRect R = T->GetDisplayRect(Node, NoColumn, true);
    return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

// A click on Node's text with the modifier keys of Keys (MK_SHIFT, MK_CONTROL) held.
void ClickWith(TBaseDataTree* T, WPARAM Keys, PDataNode Node)
{
    const TPoint P = LabelPoint(T, Node);
    // Keys are held on both messages, and MK_LBUTTON only on the press.
    ButtonAt(T, WM_LBUTTONDOWN, MK_LBUTTON | Keys, P);
    ButtonAt(T, WM_LBUTTONUP, Keys, P);
}

TPoint CheckBoxPoint(TBaseDataTree* T, PDataNode Node)
{
    // Hit-tests the row's vertical middle from left to right and returns the first point on Node's
    // check box. If there is none, it reports a failure and returns x 0.
    const TRect Row = T->GetDisplayRect(Node, NoColumn, false);
    const int Y = (Row.Top + Row.Bottom) / 2;
    for (int X = 0; X < T->ClientWidth(); ++X) {
        THitInfo Hit;
        T->GetHitTestInfoAt(X, Y, true, Hit);
        if (Hit.Node == Node && Hit.Positions.Contains(htOnItemCheckbox))
            return TPoint{X, Y};
    }
    ADD_FAILURE() << "no check box on the row";
    return TPoint{0, Y};
}

// A program's step on the tree (a node expanded, sorted, focused, checked, edited, scrolled
// into view, added or deleted; a click, a band drawn, the pointer come or gone) asks the
// caller's handlers before and after it, and a handler may free the tree or close its form;
// the step ends with it, touching neither.
TEST(DataStringTree, ATreeFreedByAHandlerOfAProgramsStepIsNotUsedAfterwards)
{
    using TArm = std::function<void(TDataStringTree*, TFreeing*)>;
    using TAct = std::function<void(TDataStringTree*)>;
    // Expands the first row, which has two children.
    const TAct Expanded = [](TDataStringTree* T) { T->SetExpanded(T->GetFirst(), true); };
    struct TCase {
        const char* Name;
        TAct Prepare;
        TArm Arm;
        TAct Act;
        TFreedMemoryMode Memory = fmPoison;
        // Rows this large go back to the system when freed, so a read of a freed row faults.
        int RowBytes = sizeof(void*);
    };
    // 2 << 20 is 2,097,152 bytes of data per row.
    constexpr int LargeRows = 2 << 20;
    const TAct Nothing = [](TDataStringTree*) {};
    const TAct Checkable = [](TDataStringTree* T) {
        T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toCheckSupport});
        // Check support with a check box on the first row.
        T->SetCheckType(T->GetFirst(), ctCheckBox);
    };
    const TAct Editable = [](TDataStringTree* T) {
        T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toEditable});
    };
    const TAct RightPressed = [](TDataStringTree* T) {
        // The right button is pressed before arming, so the step's release is what leaves
        // tsRightButtonDown.
        ButtonAt(T, WM_RBUTTONDOWN, MK_RBUTTON, LabelPoint(T, T->GetFirst()));
    };
    const TAct MiddlePressed = [](TDataStringTree* T) {
        // Likewise the middle button, for the tsMiddleButtonDown release case.
        ButtonAt(T, WM_MBUTTONDOWN, MK_MBUTTON, LabelPoint(T, T->GetFirst()));
    };
    const TAct MultiSelect = [](TDataStringTree* T) {
        T->TreeOptions()->SetSelectionOptions(T->TreeOptions()->SelectionOptions() +
                                              TDTSelectionOptions{toMultiSelect});
    };
    // The third row focused and selected, with the range's anchor there.
    const TAct MultiSelected = [MultiSelect](TDataStringTree* T) {
        MultiSelect(T);
        // A click on row index 2 makes it focused, selected and the anchor, and the shift-clicks
        // then reach row index 5.
        ClickOn(T, LabelPoint(T, Row(T, 2)));
    };
    // Another control on the form holds the focus.
    const TAct OtherFocused = [](TDataStringTree* T) {
        BringToFront(T->Handle());
        // A second tree on the same parent, in the bottom 10 pixels, takes the focus, so the click
        // in the step enters the first tree.
        auto* Other = New<TDataStringTree>(T->Parent());
        Other->SetBounds(0, 190, 300, 10);
        Other->SetParent(T->Parent());
        Other->SetFocus();
        Application->ProcessMessages();
    };
    // The first row's text wider than the window, and the second's as wide as given,
    // scrolled to the right end.
    const auto WideScrolledRight = [](int SecondLetters) {
        return [SecondLetters](TDataStringTree* T) {
            // The first row's text is 120 W's, wider than the 300-pixel window. With SecondLetters
            // 0 the second row's text is left as the handler received it.
            T->OnGetText = [SecondLetters](TBaseDataTree* Sender, PDataNode Node, TColumnIndex, TDSTTextType,
                                           std::wstring& Text) {
                if (Node == Sender->GetFirst())
                    Text = std::wstring(120, L'W');
                else if (Node == Sender->GetFirst()->NextSibling && SecondLetters > 0)
                    Text = std::wstring(SecondLetters, L'W');
            };
            // Both rows are invalidated so their widths are measured again with the new texts. The
            // scroll range is then updated before the tree is scrolled right.
            T->InvalidateNode(T->GetFirst());
            T->InvalidateNode(T->GetFirst()->NextSibling);
            T->UpdateScrollBars(true);
            T->SetOffsetX(-2000);
        };
    };
    // The window's own scroll bar sends its codes one by one.
    const auto BarMessages = [](UINT Msg, std::vector<int> Codes) {
        return [Msg, Codes](TDataStringTree* T) {
            // Each code goes out as its own message, with the position word zero.
            for (const int Code : Codes)
                SendMessageA(T->Handle(), Msg, MAKEWPARAM(Code, 0), 0);
        };
    };
    const TAct InsertedInAnUpdate = [](TDataStringTree* T) {
        // The insertion at the top sits between BeginUpdate and EndUpdate.
        T->BeginUpdate();
        T->InsertNode(T->GetFirst(), amInsertBefore, IdData(99));
        T->EndUpdate();
    };
    // A band pressed out right of the rows' text and drawn over the texts of four rows.
    const TAct BandOverRows = [](TDataStringTree* T) {
        // Press at x 250 near the top, right of the texts, then move with the button held to (40,
        // 60) across four rows.
        ButtonAt(T, WM_LBUTTONDOWN, MK_LBUTTON, TPoint{250, 5});
        ButtonAt(T, WM_MOUSEMOVE, MK_LBUTTON, TPoint{40, 60});
    };
    // A band pressed out right of the rows' text and drawn over nothing yet.
    const TAct BandStarted = [MultiSelect](TDataStringTree* T) {
        MultiSelect(T);
        T->TreeOptions()->SetAutoOptions(T->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoScroll});
        // Multi-select with auto-scroll on and no delay, then a short drag that covers no row.
        T->SetAutoScrollDelay(0);
        ButtonAt(T, WM_LBUTTONDOWN, MK_LBUTTON, TPoint{250, 5});
        ButtonAt(T, WM_MOUSEMOVE, MK_LBUTTON, TPoint{240, 30});
    };
    // Heights asked of the caller, and every row shown unmeasured and its width forgotten,
    // the window painted: what measures the rows next asks the handler first.
    const TAct Unmeasured = [](TDataStringTree* T) {
        T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
        // The change to variable heights is settled through the message loop before the rows are
        // invalidated.
        Application->ProcessMessages();
        // From the last up: finding a row's place measures the rows above it.
        for (PDataNode Node = T->GetLastVisible(); Node; Node = T->GetPreviousVisible(Node))
            T->InvalidateNode(Node);
        // The invalidations left the window needing a paint. Validating it keeps that paint from
        // measuring the rows before the step.
        ValidateRect(T->Handle(), nullptr);
    };
    // A second tree on the form, with one row.
    const TAct WithAnother = [](TDataStringTree* T) {
        // Built with T's owner and parented on the same form, in the bottom 10 pixels, with one
        // row of id 50.
        auto* Other = New<TDataStringTree>(T->Owner());
        Other->SetNodeDataSize(sizeof(void*));
        Other->SetBounds(0, 190, 300, 10);
        Other->SetParent(T->Parent());
        Other->AddChild(nullptr, IdData(50));
    };
    const auto Another = [](TDataStringTree* T) {
        // Finds the first other string tree among the parent's controls, or gives null.
        for (int I = 0; I < T->Parent()->ControlCount(); ++I)
            if (auto* Other = dynamic_cast<TDataStringTree*>(T->Parent()->Controls(I)); Other && Other != T)
                return Other;
        return static_cast<TDataStringTree*>(nullptr);
    };
    const TImageListPtr Images = SquareImages();
    // Captures the image list by reference; it lives until the test ends.
    const TAct WithImages = [&Images](TDataStringTree* T) { T->SetImages(Images.get()); };
    // Wheel panning begun by a press of the middle button.
    const TAct Panning = [](TDataStringTree* T) {
        T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toWheelPanning});
        // The middle button goes down in the middle of the window with wheel panning on.
        ButtonAt(T, WM_MBUTTONDOWN, MK_MBUTTON, TPoint{150, 100});
    };
    // A band drawn over the rows' texts down to the bottom edge, whose scroll waits for its
    // timer. The pointer is put there without the program taking the move: the timer must
    // not run before the step.
    const TAct BandAtTheBottom = [BandStarted](TDataStringTree* T) {
        BandStarted(T);
        BringToFront(T->Handle());
        // The real cursor is placed at client (40, 195), near the bottom edge. The move is sent as
        // a message, so no timer message is handled before the step.
        const TPoint P = T->ClientToScreen(TPoint{40, 195});
        SetCursorPos(P.X, P.Y);
        ButtonAt(T, WM_MOUSEMOVE, MK_LBUTTON, TPoint{40, 195});
    };
    // Sends the tree's scroll timer tick straight to the window.
    const TAct ScrollTimer = [](TDataStringTree* T) { SendMessageA(T->Handle(), WM_TIMER, dtv::ScrollTimer, 0); };
    // Two columns, 200 and 150 pixels wide, under a shown header.
    const TAct TwoColumns = [](TDataStringTree* T) {
        T->Header()->Columns()->Add()->SetWidth(200);
        T->Header()->Columns()->Add()->SetWidth(150);
        T->Header()->SetOptions(T->Header()->Options() + TDTHeaderOptions{hoVisible});
    };
    const TAct ColumnsScrolledRight = [TwoColumns](TDataStringTree* T) {
        TwoColumns(T);
        // The columns total 200 + 150 = 350 pixels in a 300-pixel window, so there is room to
        // scroll right.
        T->SetOffsetX(-1000);
    };
    const TAct LastColumnSizedByItself = [TwoColumns](TDataStringTree* T) {
        TwoColumns(T);
        T->Header()->SetOptions(T->Header()->Options() + TDTHeaderOptions{hoAutoResize});
    };
    // The second column shrinks from 150 to 50, leaving 250 pixels of columns, so the
    // right-scrolled offset no longer fits.
    const TAct SecondColumnWidthSet = [](TDataStringTree* T) { T->Header()->Columns()->Items(1)->SetWidth(50); };
    // The first two rows selected, and the tree's own data among the formats it offers.
    const TAct TwoSelected = [MultiSelect](TDataStringTree* T) {
        MultiSelect(T);
        // Adds the tree's own format, by name, to the formats it offers.
        T->ClipboardFormats()->Add("Data Tree Data");
        T->SetSelected(Row(T, 0), true);
        T->SetSelected(Row(T, 1), true);
    };
    const TAct TwoCopied = [TwoSelected](TDataStringTree* T) {
        TwoSelected(T);
        T->CopyToClipboard();
    };
    // The tree's data asked of Data, and what it gave let go.
    const auto AskTreeData = [](IDataObject* Data) {
        // Asks for the tree's data format. A medium obtained is released, and the object is
        // released either way.
        FORMATETC Format = TreeData();
        STGMEDIUM Medium{};
        if (SUCCEEDED(Data->GetData(&Format, &Medium)))
            ReleaseStgMedium(&Medium);
        Data->Release();
    };
    const TAct ClipboardRead = [AskTreeData](TDataStringTree*) {
        IDataObject* Clipboard = nullptr;
        if (SUCCEEDED(OleGetClipboard(&Clipboard)) && Clipboard)
            AskTreeData(Clipboard);
        // Clears the clipboard afterwards, so later cases start without this data.
        OleSetClipboard(nullptr);
    };
    const TAct DragDataRead = [AskTreeData](TDataStringTree* T) {
        // The drag manager's data object is asked for the tree's data without any drag taking
        // place.
        if (IDataObject* Data = T->GetDragManager()->QueryDataObject())
            AskTreeData(Data);
    };
    // A tree freed as its window is made ends the making with the silent exception.
    const TAct MadeAgain = [](TDataStringTree* T) {
        // The silent exception that ends RecreateWnd when the tree goes is caught here. Any other
        // exception still fails the test.
        try {
            T->RecreateWnd();
        } catch (const EAbort&) {
        }
    };
    // Shared by the save, clipboard and drag-data cases.
    const TArm SavingFrees = [](TDataStringTree* T, TFreeing* F) { T->OnSaveNode = [F](auto&&...) { F->Run(); }; };
    const TCase Cases[] = {
        {"OnExpanding, expanded", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnExpanding = [F](auto&&...) { F->Run(); }; }, Expanded},
        {"OnExpanded, expanded", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnExpanded = [F](auto&&...) { F->Run(); }; }, Expanded},
        {"OnExpanded, a child scrolled into view", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnExpanded = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->ScrollIntoView(T->GetFirst()->FirstChild, false, true); }},
        {"OnCollapsing, collapsed", Expanded,
         [](TDataStringTree* T, TFreeing* F) { T->OnCollapsing = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetExpanded(T->GetFirst(), false); }},
        {"OnCollapsed, collapsed", Expanded,
         [](TDataStringTree* T, TFreeing* F) { T->OnCollapsed = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetExpanded(T->GetFirst(), false); }},
        {"OnCompareNodes, sorted", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnCompareNodes = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SortTree(NoColumn, sdDescending); }},
        {"OnFocusChanging, focused", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnFocusChanging = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetFocusedNode(T->GetFirst()); }},
        {"OnChecking, checked", Checkable,
         [](TDataStringTree* T, TFreeing* F) { T->OnChecking = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetCheckState(T->GetFirst(), csCheckedNormal); }},
        {"OnEditing, edited", Editable,
         [](TDataStringTree* T, TFreeing* F) { T->OnEditing = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->EditNode(T->GetFirst(), NoColumn); }},
        {"OnCreateEditor, edited", Editable,
         [](TDataStringTree* T, TFreeing* F) { T->OnCreateEditor = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->EditNode(T->GetFirst(), NoColumn); }},
        {"OnScroll, the last node scrolled into view", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->ScrollIntoView(T->GetLast(), false, true); }},
        {"OnStructureChange, a node added", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnStructureChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->AddChild(nullptr, IdData(99)); }},
        {"OnStructureChange, a node deleted", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnStructureChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteNode(T->GetFirst(), true); }},
        {"OnChange, selected", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetSelected(T->GetFirst(), true); }},
        {"OnChange, clicked", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { ClickOn(T, LabelPoint(T, T->GetFirst())); }},
        {"OnChange, a selected node deleted, the reports delayed",
         [](TDataStringTree* T) {
             // A change delay of 200 with the first row selected, so the selection report is still
             // pending when the node is deleted.
             T->SetChangeDelay(200);
             T->SetSelected(T->GetFirst(), true);
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteNode(T->GetFirst(), true); }},
        {"OnChange, a key", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { SendMessageA(T->Handle(), WM_KEYDOWN, VK_DOWN, 1); }},
        {"OnChecking, checked by a click", Checkable,
         [](TDataStringTree* T, TFreeing* F) { T->OnChecking = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { ClickOn(T, CheckBoxPoint(T, T->GetFirst())); }},
        {"OnChecked, checked by a click", Checkable,
         [](TDataStringTree* T, TFreeing* F) { T->OnChecked = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { ClickOn(T, CheckBoxPoint(T, T->GetFirst())); }},
        {"OnChecked, checked by Space", Checkable,
         [](TDataStringTree* T, TFreeing* F) { T->OnChecked = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             // Space down and up on the focused row. The lParam 0xC0000001 is repeat count 1 with
             // the previous-state and transition bits a key release carries.
             T->SetFocusedNode(T->GetFirst());
             SendMessageA(T->Handle(), WM_KEYDOWN, VK_SPACE, 1);
             SendMessageA(T->Handle(), WM_KEYUP, VK_SPACE, 0xC0000001);
         }},
        {"OnStateChange, edited", Editable, Entering(tsEditing),
         [](TDataStringTree* T) { T->EditNode(T->GetFirst(), NoColumn); }},
        {"OnStateChange, the right button pressed", Nothing, Entering(tsRightButtonDown),
         [](TDataStringTree* T) { ButtonAt(T, WM_RBUTTONDOWN, MK_RBUTTON, LabelPoint(T, T->GetFirst())); }},
        {"OnStateChange, the right button released", RightPressed, Leaving(tsRightButtonDown),
         [](TDataStringTree* T) { ButtonAt(T, WM_RBUTTONUP, 0, LabelPoint(T, T->GetFirst())); }},
        {"OnStateChange, the middle button pressed", Nothing, Entering(tsMiddleButtonDown),
         [](TDataStringTree* T) { ButtonAt(T, WM_MBUTTONDOWN, MK_MBUTTON, LabelPoint(T, T->GetFirst())); }},
        {"OnStateChange, the middle button released", MiddlePressed, Leaving(tsMiddleButtonDown),
         [](TDataStringTree* T) { ButtonAt(T, WM_MBUTTONUP, 0, LabelPoint(T, T->GetFirst())); }},
        {"OnHotChange, the pointer moved onto a row",
         [](TDataStringTree* T) {
             // The pointer starts at (200, 9) on the first row's height, and the step moves it
             // onto the text at (40, 9).
             BringToFront(T->Handle());
             MoveTo(T->Handle(), {200, 9});
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnHotChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             MoveTo(T->Handle(), {40, 9});
         }},
        {"OnHotChange, the pointer left the tree",
         [](TDataStringTree* T) {
             BringToFront(T->Handle());
             // Two resting positions leave the pointer settled on the first row, so the step's
             // RestAway is what takes it off the tree.
             RestAt(T->Handle(), {200, 9});
             RestAt(T->Handle(), {40, 9});
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnHotChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree*) { RestAway(); }},
        {"OnChange, shift-clicked", MultiSelected,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { ClickWith(T, MK_SHIFT, Row(T, 5)); }},
        {"OnChange, ctrl-shift-clicked", MultiSelected,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { ClickWith(T, MK_SHIFT | MK_CONTROL, Row(T, 5)); }},
        {"OnChange, a band started", MultiSelect,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; }, BandOverRows},
        {"OnStateChange, a band started", MultiSelect, Entering(tsDrawSelecting), BandOverRows},
        {"OnChange, a band grown", BandStarted,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             // Grows the band over four rows' texts.
             ButtonAt(T, WM_MOUSEMOVE, MK_LBUTTON, TPoint{40, 60});
         }},
        {"OnStateChange, a band at the bottom edge", BandStarted, Entering(tsScrollPending),
         [](TDataStringTree* T) {
             // A move to the bottom edge enters tsScrollPending. This case keeps freed contents
             // instead of poisoning them.
             ButtonAt(T, WM_MOUSEMOVE, MK_LBUTTON, TPoint{240, 195});
         },
         fmKeepContents},
        {"OnFreeNode, a node deleted", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnFreeNode = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteNode(T->GetLast(), true); }},
        {"OnFreeNode, a node with children deleted", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnFreeNode = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteNode(T->GetFirst(), true); }},
        {"OnFreeNode, a node's children deleted", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnFreeNode = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteChildren(T->GetFirst(), false); }},
        {"OnInitNode, a node inserted at the top", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnInitNode = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->InsertNode(T->GetFirst(), amInsertBefore, IdData(99)); }},
        {"OnGetText, a node inserted at the top", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnGetText = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->InsertNode(T->GetFirst(), amInsertBefore, IdData(99)); }},
        {"OnEnter, clicked", OtherFocused,
         [](TDataStringTree* T, TFreeing* F) { T->OnEnter = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             // A real click on the first row's text while the other tree holds the focus.
             ClickAt(T->Handle(), {40, 9});
         }},
        {"OnChange, a node's selected children deleted",
         [](TDataStringTree* T) {
             // A selected child of the expanded first row, so deleting the children changes the
             // selection.
             T->SetExpanded(T->GetFirst(), true);
             T->SetSelected(T->GetFirst()->FirstChild, true);
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteChildren(T->GetFirst(), false); }},
        {"OnInitNode, a node deleted, the rows below moving up", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnInitNode = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteNode(Row(T, 1), true); }},
        {"OnScroll, the last node deleted, scrolled to the bottom",
         [](TDataStringTree* T) { T->ScrollIntoView(T->GetLast(), false, false); },
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteNode(T->GetLast(), true); }},
        {"OnScroll, the only wide node deleted, scrolled to the right", WideScrolledRight(0),
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteNode(T->GetFirst(), true); }},
        {"OnScroll, the widest node deleted, scrolled to the right", WideScrolledRight(80),
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteNode(T->GetFirst(), true); }},
        {"OnInitNode, a node inserted at the top in an update", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnInitNode = [F](auto&&...) { F->Run(); }; }, InsertedInAnUpdate},
        {"OnStructureChange, a node inserted in an update", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnStructureChange = [F](auto&&...) { F->Run(); }; },
         InsertedInAnUpdate},
        {"OnChange, selected in an update", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             T->BeginUpdate();
             T->SetSelected(T->GetFirst(), true);
             T->EndUpdate();
         }},
        {"OnCompareNodes, an update ended, sorted by itself",
         [](TDataStringTree* T) {
             // Auto-sort is on, so ending an empty update still asks OnCompareNodes.
             T->TreeOptions()->SetAutoOptions(T->TreeOptions()->AutoOptions() + TDTAutoOptions{toAutoSort});
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnCompareNodes = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             T->BeginUpdate();
             T->EndUpdate();
         }},
        {"OnStateChange, the vertical bar's thumb taken", Nothing, Entering(tsThumbTracking),
         BarMessages(WM_VSCROLL, {SB_THUMBTRACK})},
        {"OnStateChange, the vertical bar's thumb let go", Nothing, Leaving(tsThumbTracking),
         BarMessages(WM_VSCROLL, {SB_THUMBTRACK, SB_ENDSCROLL})},
        {"OnStateChange, the horizontal bar's thumb taken", Nothing, Entering(tsThumbTracking),
         BarMessages(WM_HSCROLL, {SB_THUMBTRACK})},
        {"OnStateChange, the horizontal bar's thumb let go", Nothing, Leaving(tsThumbTracking),
         BarMessages(WM_HSCROLL, {SB_THUMBTRACK, SB_ENDSCROLL})},
        {"OnStateChange, an update ended", Nothing, Leaving(tsUpdating),
         [](TDataStringTree* T) {
             T->BeginUpdate();
             T->EndUpdate();
         }},
        {"OnInitNode, children added to an expanded node",
         [](TDataStringTree* T) { T->SetExpanded(T->GetFirst(), true); },
         [](TDataStringTree* T, TFreeing* F) { T->OnInitNode = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetChildCount(T->GetFirst(), 4); }},
        {"OnScroll, the window made taller, scrolled to the bottom",
         [](TDataStringTree* T) { T->ScrollIntoView(T->GetLast(), false, false); },
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             // Makes the window 300 pixels tall while it is scrolled to the bottom.
             SetWindowPos(T->Handle(), nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        {"OnScroll, a node's children deleted, scrolled to the bottom",
         [](TDataStringTree* T) {
             T->SetExpanded(T->GetFirst(), true);
             // Expanded and then scrolled to the last row, so deleting the children shortens
             // content above the view.
             T->ScrollIntoView(T->GetLast(), false, false);
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->DeleteChildren(T->GetFirst(), false); }},
        {"OnMeasureItem, the indent set", Unmeasured,
         [](TDataStringTree* T, TFreeing* F) { T->OnMeasureItem = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetIndent(30); }},
        {"OnMeasureItem, the rows' default height set", Unmeasured,
         [](TDataStringTree* T, TFreeing* F) { T->OnMeasureItem = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetDefaultNodeHeight(24); }},
        {"OnStateChange, the rows' default height set", Nothing, Entering(tsNeedScale),
         [](TDataStringTree* T) { T->SetDefaultNodeHeight(24); }},
        {"OnMeasureItem, a row's height set", Unmeasured,
         [](TDataStringTree* T, TFreeing* F) { T->OnMeasureItem = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetNodeHeight(Row(T, 1), 30); }},
        {"OnNodeMoved, a node moved", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnNodeMoved = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->MoveTo(Row(T, 3), Row(T, 1), amInsertBefore, false); }},
        {"OnNodeMoved, a node's children moved", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnNodeMoved = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->MoveTo(T->GetFirst(), Row(T, 3), amAddChildLast, true); }},
        {"OnMeasureItem, a node moved", Unmeasured,
         [](TDataStringTree* T, TFreeing* F) { T->OnMeasureItem = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->MoveTo(Row(T, 3), Row(T, 1), amInsertBefore, false); }},
        {"OnNodeMoving, a node moved", Nothing,
         [](TDataStringTree* T, TFreeing* F) { T->OnNodeMoving = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->MoveTo(Row(T, 3), Row(T, 1), amInsertBefore, false); }},
        {"OnSaveNode, a node moved to another tree", WithAnother,
         [](TDataStringTree* T, TFreeing* F) { T->OnSaveNode = [F](auto&&...) { F->Run(); }; },
         [Another](TDataStringTree* T) { T->MoveTo(T->GetFirst(), Another(T)->GetFirst(), amInsertAfter, false); }},
        {"OnSaveNode, a node's children moved to another tree", WithAnother,
         [](TDataStringTree* T, TFreeing* F) { T->OnSaveNode = [F](auto&&...) { F->Run(); }; },
         [Another](TDataStringTree* T) { T->MoveTo(T->GetFirst(), Another(T)->GetFirst(), amInsertAfter, true); }},
        {"OnNodeMoved, a node moved to another tree", WithAnother,
         [](TDataStringTree* T, TFreeing* F) { T->OnNodeMoved = [F](auto&&...) { F->Run(); }; },
         [Another](TDataStringTree* T) { T->MoveTo(T->GetFirst(), Another(T)->GetFirst(), amInsertAfter, false); }},
        {"OnMeasureItem, a node moved to another tree",
         [Unmeasured, WithAnother](TDataStringTree* T) {
             WithAnother(T);
             Unmeasured(T);
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnMeasureItem = [F](auto&&...) { F->Run(); }; },
         [Another](TDataStringTree* T) { T->MoveTo(Row(T, 2), Another(T)->GetFirst(), amInsertAfter, false); }},
        {"OnGetImageIndex, a band grown",
         [WithImages, BandStarted](TDataStringTree* T) {
             WithImages(T);
             BandStarted(T);
             Application->ProcessMessages();
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnGetImageIndex = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { ButtonAt(T, WM_MOUSEMOVE, MK_LBUTTON, TPoint{40, 60}); }},
        {"OnStateChange, a band's scroll started by its timer", BandAtTheBottom, Entering(tsScrolling),
         ScrollTimer},
        {"OnScroll, a band scrolled by its timer", BandAtTheBottom,
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; }, ScrollTimer},
        {"OnChange, a band scrolled by its timer over new rows", BandAtTheBottom,
         [](TDataStringTree* T, TFreeing* F) { T->OnChange = [F](auto&&...) { F->Run(); }; }, ScrollTimer},
        {"OnStateChange, wheel panning begun", [](TDataStringTree* T) {
             T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toWheelPanning});
         },
         Entering(tsWheelPanning),
         [](TDataStringTree* T) { ButtonAt(T, WM_MBUTTONDOWN, MK_MBUTTON, TPoint{150, 100}); }},
        {"OnStateChange, the pointer moved off the wheel's anchor", Panning, Leaving(tsWheelScrolling),
         [](TDataStringTree* T) { ButtonAt(T, WM_MOUSEMOVE, MK_MBUTTON, TPoint{150, 160}); }},
        {"OnInitNode, a range selected over rows never shown", MultiSelect,
         [](TDataStringTree* T, TFreeing* F) { T->OnInitNode = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SelectNodes(Row(T, 2), T->GetLastNoInit(), false); }},
        {"OnStateChange, the window resized", Nothing, Entering(tsSizing),
         [](TDataStringTree* T) {
             SetWindowPos(T->Handle(), nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        {"OnScroll, the vertical bar hidden as rows went, scrolled to the bottom",
         [](TDataStringTree* T) { T->ScrollIntoView(T->GetLast(), false, false); },
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             T->BeginUpdate();
             // Deletes from the last row until one remains, inside an update, so the vertical bar
             // goes away at EndUpdate.
             while (T->GetFirst()->NextSibling)
                 T->DeleteNode(T->GetLast(), true);
             T->EndUpdate();
         }},
        {"OnMeasureItem, a row's height read", Unmeasured,
         [](TDataStringTree* T, TFreeing* F) { T->OnMeasureItem = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->NodeHeight(Row(T, 1)); }, fmPoison, LargeRows},
        {"OnScroll, a column made narrower, scrolled to the right", ColumnsScrolledRight,
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; }, SecondColumnWidthSet},
        {"OnMeasureItem, children added",
         [Unmeasured](TDataStringTree* T) {
             Unmeasured(T);
             T->SetExpanded(T->GetFirst(), true);
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnMeasureItem = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->SetChildCount(T->GetFirst(), 4); }},
        {"OnColumnResize, the window resized, the last column sized by itself", LastColumnSizedByItself,
         [](TDataStringTree* T, TFreeing* F) { T->OnColumnResize = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             SetWindowPos(T->Handle(), nullptr, 0, 0, 250, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        {"OnColumnResize, a column's width set, the last column sized by itself", LastColumnSizedByItself,
         [](TDataStringTree* T, TFreeing* F) { T->OnColumnResize = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->Header()->Columns()->Items(0)->SetWidth(150); }},
        {"OnColumnResize, the last column assigned a wider one",
         [LastColumnSizedByItself](TDataStringTree* T) {
             LastColumnSizedByItself(T);
             // Column 0 gets a minimum width of 400, and then column 1 is assigned from column 0.
             T->Header()->Columns()->Items(0)->SetMinWidth(400);
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnColumnResize = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             TDataTreeColumns* Columns = T->Header()->Columns();
             Columns->Items(1)->Assign(Columns->Items(0));
         }},
        {"OnColumnResize, a column deleted, the last column sized by itself", LastColumnSizedByItself,
         [](TDataStringTree* T, TFreeing* F) { T->OnColumnResize = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->Header()->Columns()->Items(0)->Free(); }},
        {"OnScroll, a column deleted, scrolled to the right", ColumnsScrolledRight,
         [](TDataStringTree* T, TFreeing* F) { T->OnScroll = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->Header()->Columns()->Items(1)->Free(); }},
        {"OnColumnResize, the last column set to size itself", TwoColumns,
         [](TDataStringTree* T, TFreeing* F) { T->OnColumnResize = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             T->Header()->SetOptions(T->Header()->Options() + TDTHeaderOptions{hoAutoResize});
         }},
        {"OnColumnResize, the window resized, the columns springing",
         [TwoColumns](TDataStringTree* T) {
             TwoColumns(T);
             for (int I = 0; I < 2; ++I) {
                 // Both columns spring, and the header's spring option is on, so resizing the
                 // window resizes them.
                 TDataTreeColumn* Column = T->Header()->Columns()->Items(I);
                 Column->SetOptions(Column->Options() + TDTColumnOptions{coAutoSpring});
             }
             T->Header()->SetOptions(T->Header()->Options() + TDTHeaderOptions{hoAutoSpring});
         },
         [](TDataStringTree* T, TFreeing* F) { T->OnColumnResize = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) {
             SetWindowPos(T->Handle(), nullptr, 0, 0, 250, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        {"OnColumnResize, the window made again, the last column sized by itself", LastColumnSizedByItself,
         [](TDataStringTree* T, TFreeing* F) { T->OnColumnResize = [F](auto&&...) { F->Run(); }; },
         MadeAgain},
        {"OnStateChange, the window made again", Nothing, Leaving(tsWindowCreating), MadeAgain},
        {"OnSaveNode, the tree saved to a stream", Nothing, SavingFrees,
         [](TDataStringTree* T) {
             // A stream that lives only for the save.
             std::unique_ptr<TMemoryStream, TObjectDeleter> Stream(New<TMemoryStream>());
             T->SaveToStream(Stream.get());
         }},
        {"OnSaveNode, the copied rows read from the clipboard", TwoCopied, SavingFrees, ClipboardRead},
        {"OnSaveNode, the selected rows' drag data read", TwoSelected, SavingFrees, DragDataRead},
        {"OnStateChange, the selection copied", TwoSelected, Entering(tsCopyPending),
         [](TDataStringTree* T) { T->CopyToClipboard(); }},
        {"OnStateChange, the selection cut", TwoSelected, Entering(tsCutPending),
         [](TDataStringTree* T) { T->CutToClipboard(); }},
        {"OnGetUserClipboardFormats, the selection copied", TwoSelected,
         [](TDataStringTree* T, TFreeing* F) { T->OnGetUserClipboardFormats = [F](auto&&...) { F->Run(); }; },
         [](TDataStringTree* T) { T->CopyToClipboard(); }},
    };
    // Each case runs twice, first freeing the tree and then the form.
    for (const TCase& Case : Cases) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Case.Name) + (FreesTheForm ? ", frees the form" : ", frees the tree"));
            // Twenty rows, more than the window shows; the first with two children.
            TFreeing Freeing;
            Freeing.Form = MakeHostForm(300, 200).release();
            Freeing.FreesTheForm = FreesTheForm;
            // The case's freed-memory mode and row data size. Most cases use poison and
            // pointer-sized rows.
            Freeing.Memory = Case.Memory;
            auto* T = New<TDataStringTree>(Freeing.Form);
            Freeing.Tree = T;
            T->SetNodeDataSize(Case.RowBytes);
            T->SetBounds(0, 0, 300, 200);
            T->SetParent(Freeing.Form);
            // Twenty rows with ids 1 to 20, and two children with ids 21 and 22 under the first.
            AddChildren(T, nullptr, 20, 1);
            AddChildren(T, T->GetFirst(), 2, 21);
            Freeing.Form->Show();
            Application->ProcessMessages();
            // Prepare runs before the handler is armed.
            Case.Prepare(T);
            Freeing.ExpectFreedBy([&] {
                Case.Arm(T, &Freeing);
                Case.Act(T);
            });
        }
    }
}

// A tree freed on its own reports its going to the caller's handlers (the edit cancelled,
// each node freed), and one may close the form that owns the tree: the tree is freed once,
// by its own call, and the form goes with nothing of either touched afterwards.
TEST(DataStringTree, ATreeWhoseGoingRunsAHandlerThatFreesItsFormIsFreedOnce)
{
    using TArm = std::function<void(TDataStringTree*, TForm*&)>;
    const struct {
        const char* Name;
        TArm Arm;
    } Cases[] = {
        {"OnFreeNode", [](TDataStringTree* T, TForm*& Form) { T->OnFreeNode = FreeingHandler(Form); }},
        {"OnEditCancelled, a node edited",
         [](TDataStringTree* T, TForm*& Form) {
             // The edit is started before the handler is armed, so freeing the tree is what
             // cancels it.
             T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toEditable});
             T->EditNode(T->GetFirst(), NoColumn);
             T->OnEditCancelled = FreeingHandler(Form);
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A raw form pointer that Arm receives by reference. The handler that frees the form is
        // expected to leave it null.
        TForm* Form = MakeHostForm(300, 200).release();
        auto* T = New<TDataStringTree>(Form);
        T->SetNodeDataSize(sizeof(void*));
        T->SetBounds(0, 0, 300, 200);
        T->SetParent(Form);
        AddChildren(T, nullptr, 3, 1);
        Form->Show();
        Application->ProcessMessages();
        Case.Arm(T, Form);
        {
            TFreedMemoryWatch Watch;
            // The test frees the tree itself, and the handler frees the form during that call.
            T->Free();
            Application->ProcessMessages();
        }
        // The form must have gone through the handler, so FreeAndNil has nothing left to free.
        EXPECT_EQ(Form, nullptr);
        FreeAndNil(Form);
    }
}
}
